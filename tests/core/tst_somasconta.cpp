// The kept sums of the postings: every read (company-wide, one account, every account, latest
// date) equals the same question asked of CONTA itself, for dates before, inside and after the
// ledger, with the deltas not folded, folded, partly folded and rebuilt; the fold leaves no delta
// it summed and none it did not see; two folds at once do the work once.

#include "core/somasconta.h"
#include "support/testdatabase.h"

#include <QTest>
#include <map>

namespace {

// A group as text: account and key, NULL written apart from ''.
QString texto(const std::optional<QString>& v) {
    // Present values are wrapped in quotes and absent ones become a bare NULL, so a NULL column
    // and an empty string '' give different keys and never merge in the comparison.
    return v ? QLatin1Char('\'') + *v + QLatin1Char('\'') : QStringLiteral("NULL");
}

// Joins the account code and every field of ChaveSoma into one space-separated string, with
// idContaZero written as "id0" or "-". Groups whose text matches are treated as the same group by
// normal().
QString chaveTexto(const QString& codigo, const ChaveSoma& c) {
    return QStringList{codigo, texto(c.tipo1), texto(c.tipo2), texto(c.tipo3), texto(c.tipo4), texto(c.estornado),
                       texto(c.operacao), c.idContaZero ? QStringLiteral("id0") : QStringLiteral("-")}
        .join(QLatin1Char(' '));
}

// The groups summed by text key (a key read twice adds up), empty groups dropped.
std::map<QString, QString> normal(const ListaSomas& l) {
    // Summing into a map keyed by text merges list entries that share a key. A reader may then
    // split one group across several entries, for example a kept sum plus a pending delta, and
    // still compare equal to the single row of the recount.
    std::map<QString, TotalSoma> m;
    for (const GrupoSoma& g : l) {
        TotalSoma& t = m[chaveTexto(g.codigo, g.chave)];
        t += TotalSoma{g.valor, g.fino, g.bruto, g.linhas};
    }
    std::map<QString, QString> r;
    // A group whose row count and all three sums are zero is dropped. A group that nets to nothing
    // on one side can then match its absence on the other.
    for (const auto& [k, t] : m)
        if (t.linhas != 0 || !t.valor.isZero() || !t.fino.isZero() || !t.bruto.isZero())
            r[k] = QStringLiteral("%1 %2 %3 x%4").arg(t.valor.toString(), t.fino.toString(), t.bruto.toString()).arg(t.linhas);
    return r;
}

// Turns a database NULL into nullopt and anything else into its text, the same way ChaveSoma holds
// absent key fields.
std::optional<QString> opcional(const Registro& r, const QString& c) {
    if (db::isNull(r.valor(c)))
        return std::nullopt;
    return r.texto(c);
}

// Company "2" gets a single posting, which checks that company filters keep the two ledgers apart.
const QStringList Empresas{"1", "2"};
// No test posts to account "99", so every read for it must come out empty. Account 40 holds only
// the posting whose TIPO1 is neither C nor D.
const QStringList Contas{"10", "20", "30", "40", "99"};

// The invalid QDate means no bound at all: recontagem then drops its date filter. The other dates
// sit before the first posting, on posting dates (so `data < :D` must exclude the day itself), on
// month edges, and around and after the 2099 posting.
QList<QDate> datas() {
    return {QDate(),           QDate(2023, 12, 31), QDate(2024, 1, 1),  QDate(2024, 1, 10), QDate(2024, 1, 31),
            QDate(2024, 2, 1), QDate(2024, 2, 15),  QDate(2024, 2, 16), QDate(2024, 2, 28), QDate(2024, 3, 31),
            QDate(2024, 4, 1), QDate(2099, 1, 15),  QDate(2099, 1, 16), QDate(2100, 1, 1)};
}

// Pairs an SQL filter over CONTA with a predicate over ChaveSoma that must pick the same groups.
// confereTudo compares the latest date each one yields.
struct Condicao {
    const char* nome;
    const char* sql; // over CONTA, as the readers write it
    AceitaSoma aceita;
};

// The predicates mirror their SQL term for term. SomaEm stands for the IN list and SomaCoalesce
// for coalesce, so a NULL estornado counts as 'N'. "nenhuma" matches no row, so max(data) is NULL
// and the reader must return the same empty date.
QList<Condicao> condicoes() {
    return {
        {"todas", "1 = 1", {}},
        {"debito em dinheiro", "tipo1 = 'D' and tipo2 || '' in ('R')",
         [](const ChaveSoma& c) { return c.tipo1 == QStringLiteral("D") && SomaEm(c.tipo2, {"R"}); }},
        {"fechamento", "operacao = 'F' and tipo1 = 'D' and tipo2 = 'R' and tipo3 = 'C'",
         [](const ChaveSoma& c) {
             return c.operacao == QStringLiteral("F") && c.tipo1 == QStringLiteral("D") &&
                    c.tipo2 == QStringLiteral("R") && c.tipo3 == QStringLiteral("C");
         }},
        {"caixa sem estornos", "idconta <> '0' and tipo4 = 'C' and coalesce(estornado, 'N') = 'N'",
         [](const ChaveSoma& c) {
             // idContaZero is the key's form of idconta = '0', so its negation matches `idconta <>
             // '0'` for the synthetic id.
             return !c.idContaZero && c.tipo4 == QStringLiteral("C") && SomaCoalesce(c.estornado, "N") == u"N";
         }},
        {"nenhuma", "1 = 0", [](const ChaveSoma&) { return false; }},
    };
}

} // namespace

class TstSomasConta : public QObject {
    Q_OBJECT

private slots:
    // Each test starts from a fresh TestDatabase and cleanup drops it, so no posting, delta or
    // kept sum carries over between tests.
    void init();
    void cleanup();

    void leiturasIguaisARecontagem();
    void dobraDeixaOQueNaoViu();
    void duasDobrasAoMesmoTempo();
    void alteracaoSemEfeitoNaoGeraDelta();

private:
    // The same question asked of CONTA: groups by key of the postings dated before `antes`.
    ListaSomas recontagem(const QString& empresa, const QString* codigo, bool porConta, const QDate& antes);
    void confereTudo(const char* estado);
    // Numeric defaults are "0", estornado defaults to "N" and operacao to "L". A nullptr for a
    // text or number column stores NULL.
    void insere(const QString& empresa, const QString& id, const char* data, const char* codigo, const char* tipo1,
                const char* tipo2, const char* tipo3, const char* tipo4, const char* valor, const char* fino = "0",
                const char* bruto = "0", const char* estornado = "N", const char* operacao = "L");
    std::unique_ptr<TestDatabase> base_;
};

void TstSomasConta::init() {
    base_ = std::make_unique<TestDatabase>();
}

void TstSomasConta::cleanup() {
    base_.reset();
}

void TstSomasConta::insere(const QString& empresa, const QString& id, const char* data, const char* codigo,
                           const char* tipo1, const char* tipo2, const char* tipo3, const char* tipo4,
                           const char* valor, const char* fino, const char* bruto, const char* estornado,
                           const char* operacao) {
    // Every insert commits its own transaction, so the posting is visible to the next fold, reader
    // or other connection.
    db::Transaction t(base_->conexao());
    db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " bruto, estornado, operacao, historico) values (:E, :I, :D, :C, :T1, :T2, :T3, :T4, :V, :F, :B,"
                   " :ES, :OP, 'x')");
    // A null pointer becomes an empty db::Value, which is NULL in the column. operacao is bound
    // straight from its text, so it is never NULL.
    const auto txt = [](const char* s) { return s ? db::Value(QString::fromLatin1(s)) : db::Value{}; };
    const auto num = [](const char* s) { return s ? db::Value(Decimal::fromString(QString::fromLatin1(s))) : db::Value{}; };
    // An empty data string yields an invalid QDate. The dateless posting in
    // leiturasIguaisARecontagem relies on this, and the check that follows confirms the column
    // ends up NULL.
    q.bind("E", empresa).bind("I", id).bind("D", QDate::fromString(QString::fromLatin1(data), Qt::ISODate));
    q.bind("C", txt(codigo)).bind("T1", txt(tipo1)).bind("T2", txt(tipo2)).bind("T3", txt(tipo3));
    q.bind("T4", txt(tipo4)).bind("V", num(valor)).bind("F", num(fino)).bind("B", num(bruto));
    q.bind("ES", txt(estornado)).bind("OP", QString::fromLatin1(operacao));
    q.execute();
    t.commit();
}

// Builds the reference answer straight from CONTA. It groups by the ChaveSoma fields, plus codigo
// when porConta is set, sums amounts with NULL taken as zero, and counts rows. With a valid date,
// `data < :D` also leaves out postings with a NULL date, so the dateless posting only shows up in
// unbounded reads.
ListaSomas TstSomasConta::recontagem(const QString& empresa, const QString* codigo, bool porConta, const QDate& antes) {
    QString sql = QStringLiteral(
        "select %1 tipo1, tipo2, tipo3, tipo4, estornado, operacao, iif(idconta = '0', 1, 0) as idzero,"
        " sum(coalesce(valor, 0)) as valor, sum(coalesce(fino, 0)) as fino, sum(coalesce(bruto, 0)) as bruto,"
        " count(*) as linhas from conta where codempresa = :E");
    // The same "codigo," or empty prefix is written into both select and group by, so the grouped
    // columns are exactly the selected ones.
    sql = sql.arg(porConta ? QStringLiteral("codigo,") : QString());
    ParametrosSQL p{{"E", empresa}};
    if (codigo) {
        sql += " and codigo = :C";
        p.append({"C", *codigo});
    }
    if (antes.isValid()) {
        sql += " and data < :D";
        p.append({"D", antes});
    }
    sql += QStringLiteral(" group by %1 tipo1, tipo2, tipo3, tipo4, estornado, operacao, iif(idconta = '0', 1, 0)")
               .arg(porConta ? QStringLiteral("codigo,") : QString());
    ListaSomas l;
    for (const Registro& r : base_->linhas(sql, p)) {
        GrupoSoma g;
        if (porConta)
            g.codigo = r.texto("CODIGO");
        // Field order follows ChaveSoma: tipo1 to tipo4, estornado, operacao, then the idconta =
        // '0' flag that iif computed.
        g.chave = {opcional(r, "TIPO1"), opcional(r, "TIPO2"), opcional(r, "TIPO3"), opcional(r, "TIPO4"),
                   opcional(r, "ESTORNADO"), opcional(r, "OPERACAO"), r.inteiro("IDZERO") != 0};
        g.valor = r.decimal("VALOR");
        g.fino = r.decimal("FINO");
        g.bruto = r.decimal("BRUTO");
        g.linhas = r.inteiro("LINHAS");
        l.push_back(g);
    }
    return l;
}

// First runs ConfereSomasConta, then reads inside one transaction. For each company and date it
// compares the company-wide, all-accounts and per-account reads with recontagem, and the latest
// date under each condition, company-wide and for account "10", with max(data) from CONTA. Nothing
// is written, so the transaction is rolled back.
void TstSomasConta::confereTudo(const char* estado) {
    const QStringList falhas = ConfereSomasConta(base_->conexao());
    QVERIFY2(falhas.isEmpty(), qPrintable(QString::fromLatin1(estado) + ": " + falhas.join("\n")));
    db::Transaction t(base_->conexao());
    for (const QString& e : Empresas)
        for (const QDate& d : datas()) {
            const QString onde = QStringLiteral("%1, empresa %2, antes de %3")
                                     .arg(QString::fromLatin1(estado), e, d.isValid() ? d.toString(Qt::ISODate) : "sempre");
            QVERIFY2(normal(SomasEmpresaAntes(t, e, d)) == normal(recontagem(e, nullptr, false, d)),
                     qPrintable("empresa: " + onde));
            QVERIFY2(normal(SomasContasAntes(t, e, d)) == normal(recontagem(e, nullptr, true, d)),
                     qPrintable("contas: " + onde));
            for (const QString& c : Contas)
                QVERIFY2(normal(SomasContaAntes(t, e, c, d)) == normal(recontagem(e, &c, true, d)),
                         qPrintable("conta " + c + ": " + onde));
            for (const Condicao& k : condicoes()) {
                ParametrosSQL p{{"E", e}};
                QString filtro = QStringLiteral(" and (%1)").arg(QString::fromLatin1(k.sql));
                if (d.isValid()) {
                    filtro += " and data < :D";
                    p.append({"D", d});
                }
                const QDate esperadoEmpresa =
                    base_->linhas("select max(data) as m from conta where codempresa = :E" + filtro, p).first().data("M");
                QCOMPARE(UltimaDataEmpresa(t, e, k.aceita, d), esperadoEmpresa);
                // Parameters are bound by name, so appending C after D has no effect on the
                // company query, which is already done.
                p.append({"C", QString("10")});
                const QDate esperadoConta =
                    base_->linhas("select max(data) as m from conta where codempresa = :E and codigo = :C" + filtro, p)
                        .first()
                        .data("M");
                QVERIFY2(UltimaDataConta(t, e, "10", k.aceita, d) == esperadoConta,
                         qPrintable(QStringLiteral("ultima data da conta, %1: %2").arg(QString::fromLatin1(k.nome), onde)));
            }
        }
    t.rollback();
}

// Compares the readers with the recount in five states: nothing folded, all folded, edits left
// unfolded over folded sums, folded again, and rebuilt.
void TstSomasConta::leiturasIguaisARecontagem() {
    // Money and gold, credits, debits and a TIPO1 that is neither; TIPO4 "C", "N", NULL and '';
    // a reversed pair and a NULL reversal flag; a closing; a synthetic id '0'; a posting without
    // an account; a posting years ahead; the same codes in a second company.
    insere("1", "1", "2024-01-10", "10", "C", "R", "C", "C", "100.00");
    insere("1", "2", "2024-01-31", "10", "D", "R", "C", nullptr, "30.00");
    insere("1", "3", "2024-02-01", "10", "C", "O", "C", "", "0", "2.50", "3.00");
    insere("1", "4", "2024-02-15", "20", "D", "R", "B", "C", "40.00", "0", "0", "S");
    insere("1", "5", "2024-02-15", "20", "C", "R", "B", "C", "40.00", "0", "0", "E");
    insere("1", "6", "2024-03-20", "30", "C", "R", "D", "N", "12.34", nullptr, nullptr, nullptr);
    insere("1", "7", "2099-01-15", "10", "D", "R", "C", "C", "5.00");
    insere("1", "0", "2024-02-10", "10", "C", "R", "C", "C", "1.00");
    insere("1", "8", "2024-03-05", "40", "X", "R", "C", "C", "9.99");
    insere("1", "9", "2024-03-05", nullptr, "X", "R", "C", "C", "1.00");
    insere("1", "10", "2024-02-20", "10", "D", "R", "C", "C", "7.00", "0", "0", "N", "F");
    insere("2", "1", "2024-02-15", "10", "C", "R", "C", "C", "1000.00");
    // A posting without a date, as an old database may hold one (the insert trigger would date it).
    base_->executa("alter trigger conta_bi0 inactive");
    insere("1", "11", "", "10", "C", "R", "C", "C", "3.00");
    base_->executa("alter trigger conta_bi0 active");
    QVERIFY(base_->linhas("select data from conta where idconta = '11'").first().valor("DATA") == db::Value{});

    confereTudo("nada dobrado");
    // DobraSomasConta returns a positive count when it folded something, 0 when nothing was
    // pending, and -1 when it gave way. The tests below show each case.
    QVERIFY(DobraSomasConta(base_->conexao()) > 0);
    {
        db::Transaction t(base_->conexao());
        QCOMPARE(DeltasPendentes(t), 0);
    }
    confereTudo("tudo dobrado");

    // Edits that move a posting's account, date, type and value, and a deletion, over folded sums.
    base_->executa("update conta set valor = 150 where codempresa = '1' and idconta = '1'");
    base_->executa("update conta set codigo = '30' where codempresa = '1' and idconta = '4'");
    base_->executa("update conta set data = '2024-01-05' where codempresa = '1' and idconta = '6'");
    base_->executa("update conta set tipo1 = 'D', tipo4 = null where codempresa = '1' and idconta = '3'");
    base_->executa("delete from conta where codempresa = '1' and idconta = '5'");
    insere("1", "12", "2024-02-15", "20", "C", "O", "C", "C", "0", "1.25", "1.50");
    confereTudo("parte dobrada");
    QVERIFY(DobraSomasConta(base_->conexao()) > 0);
    confereTudo("dobrado de novo");

    // This change is never folded. ReconstroiSomasConta must rebuild sums that agree with CONTA by
    // itself.
    base_->executa("update conta set estornado = null where codempresa = '1' and idconta = '4'");
    ReconstroiSomasConta(base_->conexao());
    confereTudo("reconstruido");
}

// Trace: the fold counts only the committed 100 credit and returns 1. After the other connection
// commits its 25 debit, one delta is pending. The signed read gives 100 - 25 = 75, kept sum plus
// unfolded delta. A second fold takes that delta and returns 1.
void TstSomasConta::dobraDeixaOQueNaoViu() {
    insere("1", "1", "2024-01-10", "10", "C", "R", "C", "C", "100.00");
    // Another workstation's posting not yet committed when the fold runs: the fold neither counts
    // nor deletes its delta.
    db::Connection outra;
    outra.open(base_->params());
    db::Transaction t(outra);
    {
        db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, valor)"
                       " values ('1', '2', '2024-01-11', '10', 'D', 'R', 25)");
        q.execute();
    }
    // The other transaction's delta is not committed yet, so the fold must neither count it nor
    // delete it.
    QCOMPARE(DobraSomasConta(base_->conexao()), 1);
    t.commit();
    QVERIFY2(ConfereSomasConta(base_->conexao()).isEmpty(), qPrintable(ConfereSomasConta(base_->conexao()).join("\n")));
    db::Transaction l(base_->conexao());
    QCOMPARE(DeltasPendentes(l), 1);
    QCOMPARE(SomaComSinal(SomasContaAntes(l, "1", "10", {})).valor, Decimal::fromString(u"75.00"));
    l.rollback();
    QCOMPARE(DobraSomasConta(base_->conexao()), 1);
    QVERIFY(ConfereSomasConta(base_->conexao()).isEmpty());
    outra.close();
}

// The other connection holds an uncommitted update on the generation row. The fold returns -1 and
// the one delta stays pending. Then a snapshot transaction opened before a successful fold cannot
// bump the row afterwards, and a final fold finds nothing to do.
void TstSomasConta::duasDobrasAoMesmoTempo() {
    insere("1", "1", "2024-01-10", "10", "C", "R", "C", "C", "100.00");
    // Another workstation's fold at work holds the generation row: this one gives way untouched.
    db::Connection outra;
    outra.open(base_->params());
    db::Transaction t(outra);
    {
        db::Query q(t, "update conta_soma_estado set geracao = geracao + 1 where codigo = 1");
        q.execute();
    }
    QCOMPARE(DobraSomasConta(base_->conexao()), -1);
    t.commit();
    {
        db::Transaction l(base_->conexao());
        QCOMPARE(DeltasPendentes(l), 1);
    }
    // A fold that started before the other one committed loses on the generation row too.
    db::Transaction antiga(base_->conexao(), {.snapshot = true});
    QCOMPARE(DobraSomasConta(base_->conexao()), 1);
    {
        db::Query q(antiga, "update conta_soma_estado set geracao = geracao + 1 where codigo = 1");
        QVERIFY_THROWS_EXCEPTION(db::Error, q.execute());
    }
    antiga.rollback();
    QVERIFY(ConfereSomasConta(base_->conexao()).isEmpty());
    QCOMPARE(DobraSomasConta(base_->conexao()), 0);
    outra.close();
}

// The update has no where clause, but it touches only historico, horario and consolidado on the
// single row. No delta is recorded for it.
void TstSomasConta::alteracaoSemEfeitoNaoGeraDelta() {
    insere("1", "1", "2024-01-10", "10", "C", "R", "C", "C", "100.00");
    QCOMPARE(DobraSomasConta(base_->conexao()), 1);
    // Text, time and the balance flag change nothing the sums keep.
    base_->executa("update conta set historico = 'outro', horario = '10:00', consolidado = 'S'");
    db::Transaction t(base_->conexao());
    QCOMPARE(DeltasPendentes(t), 0);
}

QTEST_GUILESS_MAIN(TstSomasConta)
#include "tst_somasconta.moc"
