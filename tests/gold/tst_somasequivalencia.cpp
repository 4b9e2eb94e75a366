// Every opening balance, balance list and balance panel read through the kept sums equals the
// statement the screen ran over the whole ledger before the sums existed (kept below as the
// reference). The ledger walks every column the sums keep apart: credits, debits and other kinds,
// money, gold and no currency, every holder kind, TIPO4 "C", "N", empty and null, reversal flags
// "N", "S", "E" and null, the id "0", null amounts and dates, postings dated in the future, a
// reversed pair, a transfer, excluded and remittance accounts, two companies sharing account
// codes; then deletions and edits that move a posting to another account, kind, date or value.
// Each database is checked with the sums never folded, folded halfway (before the edits) and
// folded at the end.

#include "accounts/caixadinheiro.h"
#include "accounts/caixaouro.h"
#include "accounts/estatisticacliente.h"
#include "accounts/extrato.h"
#include "accounts/extratoconjunto.h"
#include "accounts/gravalancamento.h"
#include "accounts/movimentoconta.h"
#include "accounts/pesqcontacasa.h"
#include "accounts/saldoclientes.h"
#include "core/memdataset.h"
#include "core/somasconta.h"
#include "gold/entradaouro.h"
#include "gold/frentecaixa.h"
#include "gold/saldosfornecedores.h"
#include "support/testdatabase.h"

#include <QRandomGenerator>
#include <QTest>
#include <memory>

namespace {

// When the kept sums are folded. Nunca never folds them. Parcial folds once, after the named cases
// and the first 500 random postings and before the edits. Total folds once, at the end.
enum class Dobra { Nunca, Parcial, Total };

// Taken once at start-up, so every date that leans on today moves with the day the test runs,
// while the three ledgers still agree with each other.
const QDate Hoje = QDate::currentDate();
const QDate InicioMes(Hoje.year(), Hoje.month(), 1);

// The dates a period may start at: before the first posting, month edges, a leap day, today,
// tomorrow and after the last future posting.
QList<QDate> datas() {
    // The 2020 start lies before every date umaData or casos can give, the earliest being
    // 2023-12-01. Today plus 800 lies past the furthest landmark (today plus 400), even after an
    // edit adds a month to it.
    return {QDate(2020, 1, 1),  QDate(2024, 1, 1),  QDate(2024, 2, 1),  QDate(2024, 2, 15),
            QDate(2024, 2, 29), QDate(2024, 3, 1),  QDate(2025, 1, 1),  InicioMes,
            InicioMes.addDays(-1), Hoje.addDays(-40), Hoje,            Hoje.addDays(1),
            Hoje.addDays(36),   Hoje.addDays(800)};
}

// One PESSOAS row to insert; an empty ligada is written as null by titulares.
struct Titular {
    const char* empresa;
    const char* codigo;
    const char* tipo;
    const char* tipo2;   // PESSOAS.TIPO2: "2" money, "1" gold
    const char* ligada;  // FORNECEDOR_CODPESSOA
};

// 13 is excluded from the client balances, 14 a gold-remittance client; 23 links to supplier 20 and
// 24 does too (a supplier with two linked holders); 21 and 31 have no postings.
const Titular Titulares[] = {
    {"1", "10", "C", "2", "11"}, {"1", "11", "G", "1", ""},   {"1", "12", "C", "1", "22"},
    {"1", "13", "C", "2", ""},   {"1", "14", "C", "1", ""},   {"1", "15", "C", "2", ""},
    {"1", "20", "O", "1", ""},   {"1", "21", "O", "1", ""},   {"1", "22", "O", "1", ""},
    {"1", "23", "A", "2", "20"}, {"1", "24", "G", "1", "20"}, {"1", "30", "D", "2", ""},
    {"1", "31", "D", "2", ""},   {"1", "32", "D", "2", ""},   {"1", "40", "F", "2", ""},
    {"1", "60", "B", "2", ""},   {"2", "10", "C", "2", "11"}, {"2", "11", "G", "1", ""},
    {"2", "20", "O", "1", ""},   {"2", "30", "D", "2", ""},   {"2", "12", "C", "2", ""},
};

// A null pointer binds SQL null; any other string binds as text.
db::Value texto(const char* s) {
    return s ? db::Value(QString::fromUtf8(s)) : db::Value{};
}

// Besides nulls and decimals, qint64 cells print as plain numbers; anything else is read as text
// and trimmed.
QString txt(const db::Value& v) {
    if (db::isNull(v))
        return QStringLiteral("-");
    if (const auto* d = std::get_if<Decimal>(&v))
        return d->normalized().toString();
    if (const auto* i = std::get_if<qint64>(&v))
        return QString::number(*i);
    return db::textoDe(v).trimmed();
}

QString txt(const Decimal& d) {
    return d.normalized().toString();
}

// Rows as "a|b|c" lines over the named columns, in their order.
QStringList linhas(const QList<Registro>& rs, const QStringList& campos) {
    QStringList out;
    for (const Registro& r : rs) {
        QStringList l;
        for (const QString& c : campos)
            l << txt(r.valor(c));
        out << l.join(u'|');
    }
    return out;
}

// Same line layout for a MemDataSet. Each column is found by name through campoObrigatorio, so the
// column order comes from campos and not from the data set.
QStringList linhas(const MemDataSet& ds, const QStringList& campos) {
    QStringList out;
    for (int r = 0; r < ds.totalRegistros(); ++r) {
        QStringList l;
        for (const QString& c : campos)
            l << txt(ds.celula(r, ds.campoObrigatorio(c)));
        out << l.join(u'|');
    }
    return out;
}

// The ledger and its changes, written straight to CONTA: the sums are kept by the database's own
// triggers whatever writes a posting.
class Razao {
public:
    explicit Razao(Dobra d);
    TestDatabase base;

private:
    // Every instance is seeded with the same 63, and folding draws no numbers. So the three
    // ledgers hold the same postings and edits and differ only in when the sums were folded.
    QRandomGenerator gen_{63};
    // Last id given out per company. novoId pre-increments, so ids start at "1" and never meet the
    // "0" that casos writes.
    QHash<QString, int> proximo_;
    void titulares();
    void lanca(db::Transaction& t, const QString& emp, const QString& id, const db::Value& data,
               const QString& codigo, const db::Value& t1, const db::Value& t2, const db::Value& t3,
               const db::Value& t4, const db::Value& valor, const db::Value& fino, const db::Value& bruto,
               const db::Value& estornado, const QString& operacao, const db::Value& debito = {},
               const db::Value& credito = {});
    QString novoId(const QString& emp);
    void aleatorios(int quantos);
    void casos();
    void alteracoes();
    void dobra();
    db::Value umValor();
    db::Value umaData();
    template <typename T>
    const T& um(const QList<T>& l) {
        return l.at(int(gen_.bounded(quint32(l.size()))));
    }
};

Razao::Razao(Dobra d) {
    // The order matters: holders before postings, and the edits run only over ids already written.
    // The two fold points give the three modes. ConfereSomasConta then returns each mismatch
    // between the kept sums and the ledger, and a failure here fails initTestCase, which builds
    // all three ledgers.
    titulares();
    casos();
    aleatorios(500);
    if (d != Dobra::Nunca)
        dobra();
    alteracoes();
    aleatorios(120);
    if (d == Dobra::Total)
        dobra();
    const QStringList diferencas = ConfereSomasConta(base.conexao());
    QVERIFY2(diferencas.isEmpty(), qPrintable(diferencas.join(u'\n')));
}

void Razao::dobra() {
    // Requires a positive result from DobraSomasConta each time a fold is asked for.
    QVERIFY(DobraSomasConta(base.conexao()) > 0);
}

void Razao::titulares() {
    // All holders go in one transaction. The name is "TITULAR company-code", so the same code in
    // both companies gets two names.
    db::Transaction t(base.conexao());
    for (const Titular& h : Titulares) {
        db::Query q(t, "insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2, fornecedor_codpessoa)"
                       " values (:e, :c, :t, :n, '2', :t2, :l)");
        q.bind("e", texto(h.empresa)).bind("c", texto(h.codigo)).bind("t", texto(h.tipo));
        q.bind("n", QStringLiteral("TITULAR %1-%2").arg(QLatin1String(h.empresa), QLatin1String(h.codigo)));
        q.bind("t2", texto(h.tipo2)).bind("l", *h.ligada ? texto(h.ligada) : db::Value{});
        q.execute();
    }
    t.commit();
}

QString Razao::novoId(const QString& emp) {
    return QString::number(++proximo_[emp]);
}

void Razao::lanca(db::Transaction& t, const QString& emp, const QString& id, const db::Value& data,
                  const QString& codigo, const db::Value& t1, const db::Value& t2, const db::Value& t3,
                  const db::Value& t4, const db::Value& valor, const db::Value& fino, const db::Value& bruto,
                  const db::Value& estornado, const QString& operacao, const db::Value& debito,
                  const db::Value& credito) {
    // mil, teor and precofechamento are the same on every row, so the summary's grouping by date
    // and mil comes down to grouping by date. HISTORICO carries the id.
    db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " bruto, mil, teor, precofechamento, estornado, operacao, historico, debito_idconta,"
                   " credito_idconta)"
                   " values (:e, :id, :d, :c, :t1, :t2, :t3, :t4, :v, :f, :b, :mil, :teor, :pf, :es, :op, :h,"
                   " :deb, :cred)");
    q.bind("e", emp).bind("id", id).bind("d", data).bind("c", codigo);
    q.bind("t1", t1).bind("t2", t2).bind("t3", t3).bind("t4", t4);
    q.bind("v", valor).bind("f", fino).bind("b", bruto);
    q.bind("mil", Decimal::fromString(QStringLiteral("310.25")));
    q.bind("teor", Decimal::fromString(QStringLiteral("91.5")));
    q.bind("pf", Decimal::fromString(QStringLiteral("402.10")));
    q.bind("es", estornado).bind("op", operacao).bind("h", QStringLiteral("LANCAMENTO ") + id);
    q.bind("deb", debito).bind("cred", credito);
    q.execute();
}

db::Value Razao::umValor() {
    // One call in 12 gives null. Otherwise it gives 0 to 1999999 cents (0.00 to 19999.99) at scale
    // 2, made negative one time in 25.
    if (gen_.bounded(12) == 0)
        return {};
    // Now and then a negative amount, as a correction posting holds.
    const qint64 centavos = qint64(gen_.bounded(2000000)) * (gen_.bounded(25) == 0 ? -1 : 1);
    return Decimal::fromScaled(centavos, 2);
}

db::Value Razao::umaData() {
    static const QList<QDate> marcos{QDate(2024, 1, 31), QDate(2024, 2, 1),  QDate(2024, 2, 29),
                                     QDate(2024, 3, 1),  QDate(2025, 1, 1),  InicioMes,
                                     InicioMes.addDays(-1), Hoje.addDays(-1), Hoje,
                                     Hoje.addDays(1),    Hoje.addDays(35),   Hoje.addDays(400)};
    // Out of 100 draws: 0 and 1 give null, 2 to 34 one of the landmarks, and the rest a uniform
    // day from 2023-12-01 up to today plus 9, since bounded excludes its upper end.
    const quint32 r = gen_.bounded(100);
    if (r < 2)
        return {};
    if (r < 35)
        return um(marcos);
    const QDate primeiro(2023, 12, 1);
    return primeiro.addDays(gen_.bounded(int(primeiro.daysTo(Hoje.addDays(10)))));
}

void Razao::aleatorios(int quantos) {
    // Repeating entries weights the draw, for example "C" and "D" three times each against one
    // "X". The db::Value{} entries give nulls, and the QString() entries give the empty case
    // beside the null one.
    static const QList<db::Value> tipos1{QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("C"),
                                         QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("D"),
                                         QStringLiteral("X"), db::Value{}};
    static const QList<db::Value> tipos2{QStringLiteral("R"), QStringLiteral("O"), QStringLiteral("R"),
                                         QStringLiteral("O"), QStringLiteral("R"), QString(), db::Value{}};
    static const QList<db::Value> tipos3{QStringLiteral("C"), QStringLiteral("G"), QStringLiteral("O"),
                                         QStringLiteral("D"), QStringLiteral("F"), QStringLiteral("A"),
                                         db::Value{}};
    static const QList<db::Value> tipos4{QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("N"),
                                         QString(), db::Value{}, QStringLiteral("R")};
    static const QList<db::Value> estornos{QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
                                           QStringLiteral("S"), QStringLiteral("E"), db::Value{}};
    // "F" is among the operations, and the cash desk's closing reads the debits of operation "F".
    static const QStringList operacoes{QStringLiteral("L"), QStringLiteral("L"), QStringLiteral("R"),
                                       QStringLiteral("F"), QStringLiteral("Z"), QStringLiteral("O"), QString()};
    db::Transaction t(base.conexao());
    for (int i = 0; i < quantos; ++i) {
        // The holder is drawn from both companies, so codes shared between them take postings in
        // each.
        const Titular& h = Titulares[gen_.bounded(quint32(std::size(Titulares)))];
        const QString emp = QString::fromLatin1(h.empresa);
        // A code with no holder now and then, and now and then a kind other than the holder's.
        const QString codigo = gen_.bounded(40) == 0 ? QStringLiteral("999") : QString::fromLatin1(h.codigo);
        const db::Value t3 = gen_.bounded(6) == 0 ? um(tipos3) : db::Value(QString::fromLatin1(h.tipo));
        // The three amounts are drawn apart, so valor, fino and bruto can each be null on its own.
        lanca(t, emp, novoId(emp), umaData(), codigo, um(tipos1), um(tipos2), t3, um(tipos4), umValor(), umValor(),
              umValor(), um(estornos), um(operacoes));
    }
    t.commit();
}

// Named shapes the random rows might miss.
void Razao::casos() {
    const auto d = [](const QString& s) { return Decimal::fromString(s); };
    // All the named cases go in one transaction.
    db::Transaction t(base.conexao());
    // A reversed money debit of client 10 and its reversing credit.
    lanca(t, "1", novoId("1"), QDate(2024, 2, 10), "10", "D", "R", "C", "C", d("1500.00"), d("3.20"), d("3.50"),
          "S", "L");
    // The reversed debit carries flag "S" and its reversing credit "E". The joint statement drops
    // only "S", while the summary with reversals hidden keeps only "N", so this pair lands
    // differently in each.
    lanca(t, "1", novoId("1"), QDate(2024, 2, 12), "10", "C", "R", "C", "C", d("1500.00"), d("3.20"), d("3.50"),
          "E", "L");
    // A transfer from client 12 to client 15, legs naming each other.
    const QString debito = novoId("1");
    const QString credito = novoId("1");
    lanca(t, "1", debito, QDate(2024, 3, 1), "12", "D", "R", "C", "C", d("800.00"), d("0"), d("0"), "N", "L", {},
          credito);
    lanca(t, "1", credito, QDate(2024, 3, 1), "15", "C", "R", "C", "C", d("800.00"), d("0"), d("0"), "N", "L",
          debito, {});
    // The id "0" that older databases hold, a posting without a date, and postings of the future.
    lanca(t, "1", "0", QDate(2024, 2, 29), "12", "C", "R", "C", "C", d("77.00"), d("1.00"), d("1.10"), "N", "L");
    // With a null date this row drops out of every sum bounded by date, but still counts where no
    // date bounds the sum. Its TIPO4 and reversal flag are null as well.
    lanca(t, "1", novoId("1"), {}, "10", "C", "O", "C", {}, d("12.00"), d("2.00"), d("2.20"), {}, "L");
    // A gold credit of holder 11 dated tomorrow with no money. Then a company 2 money debit 35
    // days ahead with null fine and gross, TIPO4 'N' and operation "F".
    lanca(t, "1", novoId("1"), Hoje.addDays(1), "11", "C", "O", "G", "C", d("0"), d("9.99"), d("10.50"), "N", "R");
    lanca(t, "2", novoId("2"), Hoje.addDays(35), "10", "D", "R", "C", "N", d("45.10"), {}, {}, "N", "F");
    t.commit();
}

// Deletions and edits of the account, kinds, date and amounts, and an edit of nothing the sums
// keep, spread over the rows already there.
void Razao::alteracoes() {
    // Walks ids 1 up to the last given in each company, so the "0" row is never edited, and picks
    // the change by id mod 13. Residues 8 to 12 stay untouched. The same ids exist in both
    // companies, so each change hits one posting in each.
    static const QStringList codigos{QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                                     QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("999")};
    db::Transaction t(base.conexao());
    for (const QString& emp : {QStringLiteral("1"), QStringLiteral("2")}) {
        // At this point proximo_ counts the named cases and the first 500 random postings; the 120
        // written afterwards are never edited.
        for (int n = 1; n <= proximo_.value(emp); ++n) {
            const QString id = QString::number(n);
            QString sql;
            ParametrosSQL p{{QStringLiteral("E"), emp}, {QStringLiteral("ID"), id}};
            // For example, ids 13 and 26 are deleted, id 14 moves to another code, and id 16 gets
            // a new date.
            switch (n % 13) {
            case 0:
                sql = QStringLiteral("delete from conta");
                break;
            case 1:
                sql = QStringLiteral("update conta set codigo = :X");
                p.append({QStringLiteral("X"), um(codigos)});
                break;
            case 2:
                // "C" becomes "D", "D" becomes null, and anything else, null and "X" included,
                // becomes "C", since a simple CASE matches no branch on null.
                sql = QStringLiteral("update conta set tipo1 = case tipo1 when 'C' then 'D' when 'D' then null"
                                     " else 'C' end");
                break;
            case 3:
                sql = QStringLiteral("update conta set data = :X");
                p.append({QStringLiteral("X"), umaData()});
                break;
            case 4:
                sql = QStringLiteral("update conta set valor = :X, fino = :Y, bruto = :Z");
                p.append({QStringLiteral("X"), umValor()});
                p.append({QStringLiteral("Y"), umValor()});
                p.append({QStringLiteral("Z"), umValor()});
                break;
            case 5:
                // A null in the iif test counts as false: a null TIPO4 becomes 'C', a null
                // ESTORNADO 'N', and a null or empty TIPO2 'R'.
                sql = QStringLiteral("update conta set tipo4 = iif(tipo4 = 'C', null, 'C'),"
                                     " estornado = iif(estornado = 'N', 'S', 'N'),"
                                     " tipo2 = iif(tipo2 = 'R', 'O', 'R')");
                break;
            case 6:
                // Only the text changes, and the constructor's check then confirms such an edit
                // leaves the kept sums as they were.
                sql = QStringLiteral("update conta set historico = 'SO O TEXTO'");
                break;
            case 7:
                // Swaps the client and gold-holder kinds, any other kind becoming "C", and moves
                // the date a month on, so one edit moves a posting in kind and period at once. A
                // null date stays null.
                sql = QStringLiteral("update conta set tipo3 = iif(tipo3 = 'C', 'G', 'C'), data = dateadd(month, 1,"
                                     " data)");
                break;
            default:
                continue;
            }
            // The where clause limits each change to one posting of one company.
            db::Query q(t, sql + QStringLiteral(" where codempresa = :E and idconta = :ID"));
            ligaParametros(q, p);
            q.execute();
        }
    }
    t.commit();
}

// The joint statement as the screen ran it: the linked account's opening row ("A", every kind
// but a debit adding), the client's money debits and the linked account's gold credits.
QString SqlFichaConjuntaReferencia(const FiltroFichaConjunta& f, ParametrosSQL& params) {
    // The opening row is dated the day before the start with IDCONTA 0 and ignores the reversal
    // flag and the id. The period rows drop only flag "S", so "E" and null reversal flags still
    // list. Ordering by date puts the opening row first.
    params = {{QStringLiteral("EMPRESA"), f.codEmpresa},
              {QStringLiteral("CLIENTE"), f.cliente},
              {QStringLiteral("VINCULADA"), f.vinculada},
              {QStringLiteral("DATAINI"), f.inicio},
              {QStringLiteral("DATAFIM"), f.fim},
              {QStringLiteral("DIAANTERIOR"), f.inicio.addDays(-1)}};
    const QString periodo = QStringLiteral(" and data >= :DATAINI and data <= :DATAFIM");
    return QStringLiteral(
               "select * from ("
               " select 0 as IDCONTA, cast(:DIAANTERIOR as date) as DATA, cast('A' as char(1)) as TIPO,"
               " coalesce(sum(iif(tipo1 = 'D', -valor, valor)), 0) as VALOR,"
               " coalesce(sum(iif(tipo1 = 'D', -fino, fino)), 0) as FINO"
               " from conta where codempresa = :EMPRESA and codigo = :VINCULADA and data < :DATAINI"
               " union all"
               " select cast(idconta as integer), data, cast('D' as char(1)), cast(valor as numeric(18,2)),"
               " cast(fino as numeric(18,2))"
               " from conta where codempresa = :EMPRESA and tipo1 = 'D' and tipo2 = 'R'"
               " and coalesce(estornado, 'N') <> 'S' and codigo = :CLIENTE%1"
               " union all"
               " select cast(idconta as integer), data, cast('C' as char(1)), cast(valor as numeric(18,2)),"
               " cast(fino as numeric(18,2))"
               " from conta where codempresa = :EMPRESA and tipo1 = 'C' and tipo2 = 'O'"
               " and coalesce(estornado, 'N') <> 'S' and codigo = :VINCULADA%1"
               ") order by data, idconta asc")
        .arg(periodo);
}

// The movement page's summary as it ran: the linked account's balance before the start ("A"), the
// account's money debits ("P") and the linked account's gold credits ("E") per date and price.
QString SqlResumoReferencia(const ParametrosMovimentoConta& p, ParametrosSQL& params) {
    // Here anything but a credit subtracts, unlike the joint statement's opening. The opening row
    // has the fixed date 1899-12-30 and mil 0, and sorts first by column 2 and then by kind. It
    // ignores mostraEstornos, while hidden reversals keep only flag "N", a null counting as "N".
    QString periodo = QStringLiteral(" and data >= :dataini and data <= :datafim");
    if (!p.mostraEstornos)
        periodo += QStringLiteral(" and coalesce(estornado, 'N') = 'N'");
    const QString sinal = QStringLiteral("coalesce(sum(case when tipo1 = 'C' then %1 else -%1 end), 0)");
    const QString colunas = QStringLiteral("%1 as valor, %2 as fino").arg(sinal.arg(u"valor"), sinal.arg(u"fino"));
    params = {{QStringLiteral("codigo"), p.codigo},
              {QStringLiteral("codempresa"), p.codEmpresa},
              {QStringLiteral("vinculada"), p.contaVinculada},
              {QStringLiteral("dataini"), p.inicio},
              {QStringLiteral("datafim"), p.fim}};
    return QStringLiteral("select cast('A' as varchar(1)) as tipo, cast('1899-12-30' as date) as data, %1,"
                          " cast(0 as numeric(15,2)) as mil from conta"
                          " where codigo = :vinculada and codempresa = :codempresa and data < :dataini"
                          " union all"
                          " select cast('P' as varchar(1)) as tipo, data, %1, mil from conta"
                          " where codigo = :codigo and codempresa = :codempresa and tipo1 = 'D' and tipo2 = 'R'"
                          "%2 group by data, mil"
                          " union all"
                          " select cast('E' as varchar(1)) as tipo, data, %1, mil from conta"
                          " where codigo = :vinculada and codempresa = :codempresa and tipo1 = 'C'"
                          " and tipo2 = 'O'%2 group by data, mil"
                          " order by 2, 1")
        .arg(colunas, periodo);
}

} // namespace

// Each slot's data function only adds the three ledger modes; the loops inside walk companies,
// codes, filters and dates themselves.
class TstSomasEquivalencia : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void saldoAnterior_data();
    void saldoAnterior();
    void saldoClientes_data();
    void saldoClientes();
    void apuracao_data();
    void apuracao();
    void saldosFornecedores_data();
    void saldosFornecedores();
    void movimento_data();
    void movimento();
    void extratoConjunto_data();
    void extratoConjunto();
    void estatistica_data();
    void estatistica();
    void paineis_data();
    void paineis();

private:
    // One ledger per mode, indexed by the modo column that modos adds.
    std::unique_ptr<Razao> razoes_[3];
    static void modos();
    Razao& razao();
};

// All three ledgers are built once, before any slot runs, and every data row of every slot picks
// one of them.
void TstSomasEquivalencia::initTestCase() {
    razoes_[0] = std::make_unique<Razao>(Dobra::Nunca);
    razoes_[1] = std::make_unique<Razao>(Dobra::Parcial);
    razoes_[2] = std::make_unique<Razao>(Dobra::Total);
}

void TstSomasEquivalencia::cleanupTestCase() {
    for (auto& r : razoes_)
        r.reset();
}

void TstSomasEquivalencia::modos() {
    // Values 0, 1 and 2 follow Dobra's order and index razoes_.
    QTest::addColumn<int>("modo");
    QTest::newRow("nunca dobrado") << 0;
    QTest::newRow("dobrado antes das alteracoes") << 1;
    QTest::newRow("dobrado no fim") << 2;
}

Razao& TstSomasEquivalencia::razao() {
    // Reads modo from the current data row, so it works only inside a slot whose data function
    // called modos.
    QFETCH(int, modo);
    return *razoes_[modo];
}

// The opening balance every statement, cash book, movement page and gold-entry file shows.
void TstSomasEquivalencia::saldoAnterior_data() {
    modos();
}

void TstSomasEquivalencia::saldoAnterior() {
    // Gathers the filters each screen builds, turns each into a clause with ClausulaFiltroExtrato,
    // and compares SaldoAnteriorExtrato against a plain sum over the same clause at every date of
    // datas().
    Razao& r = razao();
    QList<QPair<QString, FiltroExtrato>> filtros;
    for (const QString& emp : {QStringLiteral("1"), QStringLiteral("2")}) {
        // Code 999 has no holder, and 20 is the supplier with two linked holders.
        for (const QString& codigo : {QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                                     QStringLiteral("20"), QStringLiteral("999")})
            for (const QString& tipo : {QStringLiteral("Todos"), QStringLiteral("Credito"), QStringLiteral("Debito")})
                for (const QString& moeda : {QStringLiteral("Todos"), QStringLiteral("Real"), QStringLiteral("Ouro")}) {
                    ParametrosMovimentoConta p;
                    p.codEmpresa = emp;
                    p.codigo = codigo;
                    p.tipo = tipo;
                    p.moeda = moeda;
                    filtros.append({QStringLiteral("movimento %1/%2 %3 %4").arg(emp, codigo, tipo, moeda),
                                    MovimentoConta::Filtro(p)});
                }
        for (const bool ouro : {true, false}) {
            ParametrosCaixaDinheiro p;
            p.codEmpresa = emp;
            p.contasExcluidas = {QStringLiteral("14"), QStringLiteral("11")};
            // mostraOuro toggles the gold rows of the money cash book; 14 and 11 are left out
            // either way.
            p.mostraOuro = ouro;
            filtros.append({QStringLiteral("caixa dinheiro %1 ouro %2").arg(emp).arg(ouro), CaixaDinheiro::Filtro(p)});
        }
        // The gold cash book with no exclusions, then with 14 and 24 left out.
        for (const QStringList& fora : {QStringList{}, QStringList{QStringLiteral("14"), QStringLiteral("24")}}) {
            ParametrosCaixaOuro p;
            p.codEmpresa = emp;
            p.contasExcluidas = fora;
            filtros.append({QStringLiteral("caixa ouro %1 fora %2").arg(emp, fora.join(u',')),
                            CaixaOuro::FiltroSaldo(p)});
        }
        // Codes 30 (kind D), 40 (kind F) and client 10 each go through both the employee and the
        // expense filter.
        for (const QString& codigo : {QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("10")}) {
            ParametrosContaCasa p;
            p.codEmpresa = emp;
            p.codigo = codigo;
            filtros.append({QStringLiteral("funcionario %1/%2").arg(emp, codigo), ContaFuncionario::FiltroAnterior(p)});
            filtros.append({QStringLiteral("despesa %1/%2").arg(emp, codigo), ContaDespesa::FiltroAnterior(p)});
        }
        // The gold-entry file: the account, and its linked account's money.
        for (const QString& codigo : {QStringLiteral("20"), QStringLiteral("11"), QStringLiteral("14")}) {
            FiltroExtrato f;
            f.codEmpresa = emp;
            f.codigo = codigo;
            filtros.append({QStringLiteral("ficha %1/%2").arg(emp, codigo), f});
            // Setting tipo2 to "R" narrows the same filter to the linked account's money rows.
            f.tipo2 = {QStringLiteral("R")};
            filtros.append({QStringLiteral("ficha vinculada %1/%2").arg(emp, codigo), f});
        }
    }
    db::Transaction t(r.base.conexao());
    for (const auto& [nome, f] : filtros) {
        ParametrosSQL params;
        const QString filtro = ClausulaFiltroExtrato(f, params);
        // DATAANT goes last so the date loop can set it through params.last(). The filter clause
        // is appended after the date test in the statement below.
        params.append({QStringLiteral("DATAANT"), QDate()});
        // The ELSE 0 makes a TIPO1 "X" or null count 0, and the outer coalesce turns an empty set
        // into 0.
        const QString soma =
            QStringLiteral("coalesce(sum(case a.tipo1 when 'C' then a.%1 when 'D' then -a.%1 else 0 end), 0)");
        const QString sql =
            QStringLiteral("select %1 as valor, %2 as fino, %3 as bruto from conta a where a.data < :DATAANT")
                .arg(soma.arg(u"valor"), soma.arg(u"fino"), soma.arg(u"bruto")) +
            filtro;
        for (const QDate& d : datas()) {
            params.last().second = d;
            // value(0) takes the single aggregate row.
            const Registro ref = r.base.linhas(sql, params).value(0);
            const SaldoExtrato s = SaldoAnteriorExtrato(t, f, d);
            const QString onde = nome + QStringLiteral(" antes de ") + d.toString(Qt::ISODate);
            // The label is joined to both sides so a failing comparison names the filter and the
            // date.
            QCOMPARE(txt(s.valor) + u' ' + onde, txt(ref.valor(QStringLiteral("VALOR"))) + u' ' + onde);
            QCOMPARE(txt(s.fino) + u' ' + onde, txt(ref.valor(QStringLiteral("FINO"))) + u' ' + onde);
            QCOMPARE(txt(s.bruto) + u' ' + onde, txt(ref.valor(QStringLiteral("BRUTO"))) + u' ' + onde);
        }
    }
    t.commit();
}

// The client balances' statement as the screen ran it.
const char* const SqlClientesReferencia =
    "WITH CONTADN AS (SELECT A.CODIGO, A.CODEMPRESA,"
    " SUM(CASE A.TIPO1 WHEN 'C' THEN A.VALOR WHEN 'D' THEN -A.VALOR ELSE 0 END) AS SALDOREAL,"
    " SUM(CASE A.TIPO1 WHEN 'C' THEN A.FINO WHEN 'D' THEN -A.FINO ELSE 0 END) AS SALDOFINO,"
    " SUM(CASE A.TIPO1 WHEN 'D' THEN A.VALOR ELSE 0 END) AS DEBITOREAL,"
    " SUM(CASE A.TIPO1 WHEN 'C' THEN A.VALOR ELSE 0 END) AS CREDITOREAL,"
    " SUM(CASE A.TIPO1 WHEN 'D' THEN A.FINO ELSE 0 END) AS DEBITOFINO,"
    " SUM(CASE A.TIPO1 WHEN 'C' THEN A.FINO ELSE 0 END) AS CREDITOFINO"
    " FROM CONTA A WHERE A.TIPO3 = 'C' /*WHERE1*/ GROUP BY A.CODIGO, A.CODEMPRESA),"
    " CONTAAU AS (SELECT A.CODIGO, A.CODEMPRESA,"
    " SUM(CASE A.TIPO1 WHEN 'C' THEN A.VALOR WHEN 'D' THEN -A.VALOR ELSE 0 END) AS SALDOREAL,"
    " SUM(CASE A.TIPO1 WHEN 'C' THEN A.FINO WHEN 'D' THEN -A.FINO ELSE 0 END) AS SALDOFINO"
    " FROM CONTA A WHERE A.TIPO3 = 'G' /*WHERE1*/ GROUP BY A.CODIGO, A.CODEMPRESA)"
    " SELECT A.CODPESSOA, A.NOME, B.CODPESSOA AS CODPESSOAAU,"
    " C.SALDOREAL, C.SALDOFINO AS SALDOFINOCLIENTE, C.DEBITOREAL, C.CREDITOREAL, C.DEBITOFINO, C.CREDITOFINO,"
    " IIF(B.CODPESSOA IS NULL, C.SALDOFINO, D.SALDOFINO) AS SALDOFINO"
    " FROM PESSOAS A"
    " LEFT JOIN PESSOAS B ON B.CODEMPRESA = A.CODEMPRESA AND B.CODPESSOA = A.FORNECEDOR_CODPESSOA"
    " LEFT JOIN CONTADN C ON C.CODEMPRESA = A.CODEMPRESA AND C.CODIGO = A.CODPESSOA"
    " LEFT JOIN CONTAAU D ON D.CODEMPRESA = B.CODEMPRESA AND D.CODIGO = B.CODPESSOA"
    " WHERE A.TIPO = 'C' /*WHERE2*/"
    " ORDER BY A.CODPESSOA, A.NOME";

void TstSomasEquivalencia::saldoClientes_data() {
    modos();
}

void TstSomasEquivalencia::saldoClientes() {
    // The reference is SqlClientesReferencia with its markers filled. WHERE1 lands in both CTEs,
    // because QString::replace changes every occurrence, and WHERE2 lands in the outer query. A
    // client with a linked holder takes its fine balance from the holder's TIPO3 "G" sums,
    // otherwise from its own.
    Razao& r = razao();
    const QStringList campos{"CODPESSOA",  "NOME",        "CODPESSOAAU", "SALDOREAL",   "SALDOFINOCLIENTE",
                             "DEBITOREAL", "CREDITOREAL", "DEBITOFINO",  "CREDITOFINO", "SALDOFINO"};
    QList<QDate> cortes = datas();
    // The invalid date comes first and means no cut date, so the first pass sums the whole ledger,
    // null dates included.
    cortes.prepend(QDate());
    for (const QString& emp : {QStringLiteral("1"), QStringLiteral("2")})
        for (const QDate& d : cortes)
            for (const TipoFechamento tf : {TipoFechamento::Todos, TipoFechamento::Real, TipoFechamento::Ouro})
                for (const bool zero : {false, true})
                    for (const bool listas : {true, false}) {
                        FiltroSaldoClientes f;
                        f.codEmpresa = emp;
                        f.dataCaixa = d;
                        f.fechamento = tf;
                        f.somenteDiferenteZero = zero;
                        if (listas) {
                            // 13 is the excluded client and 14 the gold-remittance client; the
                            // reference leaves both out of the listing.
                            f.contasExcluidas = {QStringLiteral("13")};
                            f.contasRemessaOuro = {QStringLiteral("14")};
                        }
                        ParametrosSQL params;
                        QString sql = QString::fromLatin1(SqlClientesReferencia);
                        QString where1 = QStringLiteral(" AND A.CODEMPRESA = :EMPRESA");
                        params.append({QStringLiteral("EMPRESA"), emp});
                        if (d.isValid()) {
                            where1 += QStringLiteral(" AND A.DATA <= :DATACAIXA");
                            params.append({QStringLiteral("DATACAIXA"), d});
                        }
                        QString where2 = QStringLiteral(" AND A.CODEMPRESA = :EMPRESA");
                        if (listas)
                            where2 += QStringLiteral(" AND A.CODPESSOA NOT IN ('13') AND A.CODPESSOA NOT IN ('14')");
                        // Fechamento narrows by the person's TIPO2, '2' for money clients and '1'
                        // for gold ones.
                        if (tf == TipoFechamento::Real)
                            where2 += QStringLiteral(" AND A.TIPO2 = '2' ");
                        else if (tf == TipoFechamento::Ouro)
                            where2 += QStringLiteral(" AND A.TIPO2 = '1' ");
                        // With zero set, a client stays only when its money balance, or the fine
                        // balance chosen by the same IIF, differs from 0, a null counting as 0.
                        if (zero)
                            where2 += QStringLiteral(" AND ((COALESCE(C.SALDOREAL,0) <> 0) OR "
                                                     " (COALESCE(IIF(B.CODPESSOA IS NULL, C.SALDOFINO,D.SALDOFINO),0)"
                                                     " <> 0)) ");
                        sql.replace(QStringLiteral("/*WHERE1*/"), where1);
                        sql.replace(QStringLiteral("/*WHERE2*/"), where2);
                        const QList<Registro> ref = r.base.linhas(sql, params);

                        db::Transaction t(r.base.conexao());
                        MemDataSet ds;
                        // Besides filling ds, Busca returns the panel totals checked below.
                        const TotaisSaldoClientes tot = SaldoClientes::Busca(t, ds, f);
                        t.commit();
                        const QString onde = QStringLiteral("empresa %1 ate %2 fechamento %3 zero %4 listas %5")
                                                 .arg(emp, d.toString(Qt::ISODate))
                                                 .arg(int(tf))
                                                 .arg(zero)
                                                 .arg(listas);
                        QCOMPARE(linhas(ds, campos) << onde, linhas(ref, campos) << onde);
                        // The panel adds the rows as listed.
                        Decimal sr, sf;
                        for (const Registro& x : ref) {
                            sr += x.decimal(QStringLiteral("SALDOREAL"));
                            sf += x.decimal(QStringLiteral("SALDOFINO"));
                        }
                        QCOMPARE(txt(tot.saldoReal) + onde, txt(sr) + onde);
                        QCOMPARE(txt(tot.saldoFino) + onde, txt(sf) + onde);
                    }
}

void TstSomasEquivalencia::apuracao_data() {
    modos();
}

// The account reckoning's statement as the screen ran it: rows and the summing query over them.
void TstSomasEquivalencia::apuracao() {
    // The WHERE requires A.TIPO2 = 'R', so a kind-D holder with no money postings in range gets no
    // row despite the LEFT JOIN. Rows come ordered by the code read as an integer.
    Razao& r = razao();
    const QString somaC = QStringLiteral("SUM(CASE WHEN A.TIPO1 = 'C' THEN COALESCE(A.%1, 0) ELSE 0 END)");
    const QString somaD = QStringLiteral("SUM(CASE WHEN A.TIPO1 = 'D' THEN COALESCE(A.%1, 0) ELSE 0 END)");
    const QString somaS = QStringLiteral("SUM(CASE WHEN A.TIPO1 = 'C' THEN COALESCE(A.%1, 0)"
                                         " WHEN A.TIPO1 = 'D' THEN -COALESCE(A.%1, 0) ELSE 0 END)");
    const QString base = QStringLiteral("SELECT A.CODIGO AS CODPESSOA, COALESCE(B.NOME, B.RAZAO) AS NOME,"
                                        " %1 AS CREDITOREAL, %2 AS DEBITOREAL, %3 AS CREDITOFINO, %4 AS DEBITOFINO,"
                                        " %5 AS SALDOREAL, %6 AS SALDOFINO"
                                        " FROM PESSOAS B"
                                        " LEFT OUTER JOIN CONTA A ON (B.CODEMPRESA = A.CODEMPRESA AND"
                                        " B.CODPESSOA = A.CODIGO)"
                                        " WHERE B.TIPO = 'D' AND A.tipo2 = 'R' /*WHERE*/"
                                        " GROUP BY A.CODIGO, COALESCE(B.NOME, B.RAZAO) /*HAVING*/")
                             .arg(somaC.arg(u"VALOR"), somaD.arg(u"VALOR"), somaC.arg(u"FINO"), somaD.arg(u"FINO"),
                                  somaS.arg(u"VALOR"), somaS.arg(u"FINO"));
    const QStringList campos{"CODPESSOA",  "NOME",      "CREDITOREAL", "DEBITOREAL",
                             "CREDITOFINO", "DEBITOFINO", "SALDOREAL",  "SALDOFINO"};
    // Both ends open, each end open alone, February with its leap day, a span across a month edge,
    // the current month, a single day, a year before any posting, and a span past the furthest
    // future posting.
    const QList<QPair<QDate, QDate>> periodos{{{}, {}},
                                              {QDate(2024, 2, 1), QDate(2024, 2, 29)},
                                              {QDate(2024, 2, 15), QDate(2024, 3, 10)},
                                              {{}, QDate(2024, 3, 1)},
                                              {QDate(2024, 3, 1), {}},
                                              {InicioMes, InicioMes.addMonths(1).addDays(-1)},
                                              {Hoje, Hoje},
                                              {QDate(2019, 1, 1), QDate(2020, 1, 1)},
                                              {QDate(2023, 1, 1), Hoje.addDays(500)}};
    for (const QString& emp : {QStringLiteral("1"), QStringLiteral("2")})
        for (const auto& [ini, fim] : periodos)
            for (const bool zero : {false, true}) {
                ParametrosSQL params{{QStringLiteral("EMPRESA"), emp}};
                QString where = QStringLiteral(" and a.codempresa = :EMPRESA");
                if (ini.isValid()) {
                    where += QStringLiteral(" and a.data >= :DATAINI");
                    params.append({QStringLiteral("DATAINI"), ini});
                }
                if (fim.isValid()) {
                    where += QStringLiteral(" and a.data <= :DATAFIM");
                    params.append({QStringLiteral("DATAFIM"), fim});
                }
                QString sql = base;
                sql.replace(QStringLiteral("/*WHERE*/"), where);
                // With zero set, HAVING keeps only codes whose money or fine balance differs from
                // 0.
                sql.replace(QStringLiteral("/*HAVING*/"),
                            zero ? QStringLiteral(" HAVING (%1 <> 0 OR %2 <> 0)").arg(somaS.arg(u"VALOR"), somaS.arg(u"FINO"))
                                 : QString());
                const QList<Registro> ref =
                    r.base.linhas(sql + QStringLiteral(" ORDER BY CAST(A.codigo AS INTEGER)"), params);
                // The totals wrap the grouped statement, HAVING included, as a subquery, so they
                // add exactly the listed rows.
                const Registro totRef =
                    r.base
                        .linhas(QStringLiteral("SELECT SUM(CREDITOREAL) AS CREDITOREAL, SUM(DEBITOREAL) AS DEBITOREAL,"
                                               " SUM(CREDITOFINO) AS CREDITOFINO, SUM(DEBITOFINO) AS DEBITOFINO,"
                                               " SUM(SALDOREAL) AS SALDOREAL, SUM(SALDOFINO) AS SALDOFINO FROM (") +
                                    sql + QStringLiteral(") X"),
                                params)
                        .value(0);

                FiltroApuracao f;
                f.codEmpresa = emp;
                f.inicio = ini;
                f.fim = fim;
                f.somenteDiferenteZero = zero;
                db::Transaction t(r.base.conexao());
                MemDataSet ds;
                const TotaisApuracao tot = ApuracaoContas::Busca(t, ds, f);
                t.commit();
                const QString onde = QStringLiteral("empresa %1 de %2 a %3 zero %4")
                                         .arg(emp, ini.toString(Qt::ISODate), fim.toString(Qt::ISODate))
                                         .arg(zero);
                QCOMPARE(linhas(ds, campos) << onde, linhas(ref, campos) << onde);
                const QStringList obtidos{txt(tot.creditoReal), txt(tot.debitoReal), txt(tot.creditoFino),
                                          txt(tot.debitoFino),  txt(tot.saldoReal),  txt(tot.saldoFino), onde};
                QStringList esperados;
                for (const char* c : {"CREDITOREAL", "DEBITOREAL", "CREDITOFINO", "DEBITOFINO", "SALDOREAL", "SALDOFINO"})
                    esperados << txt(totRef.decimal(QString::fromLatin1(c)));
                QCOMPARE(obtidos, esperados << onde);
            }
}

void TstSomasEquivalencia::saldosFornecedores_data() {
    modos();
}

// Supplier balances: per supplier the signed sums of its gold-side postings (TIPO3 "O", TIPO1 "C" or
// "D", id other than 0) over the whole history, money rows apart from the others.
void TstSomasEquivalencia::saldosFornecedores() {
    // The remittance list adds 14 and 12. Each enters only through an "or" tied to kind C, so a
    // listed code of another kind would add no row.
    Razao& r = razao();
    for (const QString& emp : {QStringLiteral("1"), QStringLiteral("2")})
        for (const QStringList& remessa : {QStringList{}, QStringList{QStringLiteral("14"), QStringLiteral("12")}}) {
            ParametrosSQL params{{QStringLiteral("E"), emp}};
            QString clientes;
            for (int i = 0; i < remessa.size(); ++i) {
                clientes += QStringLiteral(" or (p.tipo = 'C' and p.codpessoa = :R%1)").arg(i);
                params.append({QStringLiteral("R%1").arg(i), remessa.at(i)});
            }
            // %1 picks the side: "=" keeps TIPO2 'R', and "<>" takes every other TIPO2, null and
            // empty included through the coalesce. %2 is the column and %3 the alias. Each sum is
            // a subquery per person, so holders linked to a supplier can't multiply its row.
            const QString soma = QStringLiteral("coalesce((select sum(case c.tipo1 when 'D' then -coalesce(c.%2, 0)"
                                                " else coalesce(c.%2, 0) end) from conta c"
                                                " where c.codempresa = p.codempresa and c.codigo = p.codpessoa"
                                                " and c.tipo3 = 'O' and c.idconta <> 0 and c.tipo1 in ('C', 'D')"
                                                " and coalesce(c.tipo2, '') %1 'R'), 0) as %3");
            // Ordered by name and then code, the order Busca's rows are compared in.
            const QList<Registro> ref = r.base.linhas(
                QStringLiteral("select p.codpessoa, p.nome, %1, %2, %3, %4, %5 from pessoas p"
                               " where p.codempresa = :E and ((p.tipo = 'O')%6) order by p.nome, p.codpessoa")
                    .arg(soma.arg(u"=", u"valor", u"valordinheiro"), soma.arg(u"=", u"fino", u"finodinheiro"),
                         soma.arg(u"<>", u"valor", u"valorouro"), soma.arg(u"<>", u"bruto", u"brutoouro"),
                         soma.arg(u"<>", u"fino", u"finoouro"), clientes),
                params);
            QStringList esperado;
            TotaisSaldosFornecedores totRef;
            // The expected lines run the reference sums through Calcula and Acumula, so this slot
            // checks the sums Busca reads rather than Calcula's arithmetic.
            for (const Registro& x : ref) {
                SomasFornecedor s;
                s.valorDinheiro = x.decimal(QStringLiteral("VALORDINHEIRO"));
                s.finoDinheiro = x.decimal(QStringLiteral("FINODINHEIRO"));
                s.valorOuro = x.decimal(QStringLiteral("VALOROURO"));
                s.brutoOuro = x.decimal(QStringLiteral("BRUTOOURO"));
                s.finoOuro = x.decimal(QStringLiteral("FINOOURO"));
                const SaldoFornecedor l = SaldosFornecedores::Calcula(s);
                SaldosFornecedores::Acumula(totRef, l);
                esperado << QStringList{x.texto(QStringLiteral("CODPESSOA")).trimmed(), txt(l.lucro), txt(l.teor),
                                        txt(l.quantidade), txt(l.creditos), txt(l.debitos), txt(l.fino),
                                        txt(l.valorFechado), txt(l.valorGasto), txt(l.valor)}
                                .join(u'|');
            }
            db::Transaction t(r.base.conexao());
            MemDataSet ds;
            const TotaisSaldosFornecedores tot = SaldosFornecedores::Busca(t, ds, emp, remessa);
            t.commit();
            const QString onde = QStringLiteral("empresa %1 remessa %2").arg(emp, remessa.join(u','));
            QCOMPARE(linhas(ds, {"CODPESSOA", "LUCRO", "TEOR", "QUANTIDADE", "CREDITOS", "DEBITOS", "FINO",
                                 "VALORFECHADO", "VALORGASTO", "VALOR"})
                         << onde,
                     esperado << onde);
            // The totals struct is compared whole with ==.
            QVERIFY2(tot == totRef, qPrintable(onde));
        }
}

void TstSomasEquivalencia::movimento_data() {
    modos();
}

// The movement page beyond its opening: the average purity of the account's gold, the balance the
// zeroing takes up to the end date, and the summary's opening row of the linked account.
void TstSomasEquivalencia::movimento() {
    Razao& r = razao();
    // In these reference sums any TIPO1 but "C" subtracts.
    const QString sinal = QStringLiteral("coalesce(sum(case when tipo1 = 'C' then %1 else -%1 end), 0)");
    for (const QString& emp : {QStringLiteral("1"), QStringLiteral("2")})
        for (const QString& codigo : {QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("20"),
                                     QStringLiteral("12"), QStringLiteral("999")}) {
            const ParametrosSQL pc{{QStringLiteral("C"), codigo}, {QStringLiteral("E"), emp}};
            db::Transaction t(r.base.conexao());
            // Average purity over the code's TIPO2 'O' rows of every date and id, the "0" row
            // included.
            const Registro media = r.base
                                       .linhas(QStringLiteral("select %1 as f, %2 as b from conta"
                                                              " where codigo = :C and codempresa = :E and tipo2 = 'O'")
                                                   .arg(sinal.arg(u"fino"), sinal.arg(u"bruto")),
                                               pc)
                                       .value(0);
            const Decimal f = media.decimal(QStringLiteral("F")), b = media.decimal(QStringLiteral("B"));
            // When both sums are positive, the result is fine / gross at 4 places, so 3 over 4
            // gives 0.75; otherwise it is 0.
            const Decimal esperada = f > Decimal() && b > Decimal() ? f.divide(b, 4) : Decimal();
            QCOMPARE(txt(MovimentoConta::MediaFino(t, emp, codigo)) + codigo, txt(esperada) + codigo);

            for (const QDate& d : datas()) {
                ParametrosSQL p = pc;
                p.append({QStringLiteral("D"), d});
                // The zeroing balance skips the "0" row and takes postings up to and including the
                // date; ULTIMA is the latest such date.
                const Registro ate =
                    r.base
                        .linhas(QStringLiteral("select %1 as valor, %2 as fino, max(data) as ultima from conta"
                                               " where codigo = :C and codempresa = :E and idconta <> '0'"
                                               " and data <= :D")
                                    .arg(sinal.arg(u"valor"), sinal.arg(u"fino")),
                                p)
                        .value(0);
                const MovimentoConta::SaldoZeramento z = MovimentoConta::SaldoAte(t, emp, codigo, d);
                const QString onde = QStringLiteral(" %1/%2 ate %3").arg(emp, codigo, d.toString(Qt::ISODate));
                QCOMPARE(QStringList({txt(z.valor), txt(z.fino), z.ultimaData.toString(Qt::ISODate), onde}),
                         QStringList({txt(ate.valor(QStringLiteral("VALOR"))), txt(ate.valor(QStringLiteral("FINO"))),
                                      ate.data(QStringLiteral("ULTIMA")).toString(Qt::ISODate), onde}));

                // The summary always reads client 12's own rows and takes each code in turn as the
                // linked account, over 40 days from the date, once with reversals shown and once
                // hidden.
                ParametrosMovimentoConta pm;
                pm.codEmpresa = emp;
                pm.codigo = QStringLiteral("12");
                pm.contaVinculada = codigo;
                pm.inicio = d;
                pm.fim = d.addDays(40);
                for (const bool estornos : {true, false}) {
                    pm.mostraEstornos = estornos;
                    ParametrosSQL pr;
                    const QString sqlRef = SqlResumoReferencia(pm, pr);
                    MemDataSet resumo;
                    MovimentoConta::ResumoPagEnt(t, pm, resumo);
                    const QStringList campos{"TIPO", "DATA", "VALOR", "FINO", "MIL"};
                    QCOMPARE(linhas(resumo, campos) << onde, linhas(r.base.linhas(sqlRef, pr), campos) << onde);
                }
            }
            t.commit();
        }
}

void TstSomasEquivalencia::extratoConjunto_data() {
    modos();
}

// The joint statement's opening row: the linked account's signed balance before the start (a kind
// other than debit adds), and the period's rows after it.
void TstSomasEquivalencia::extratoConjunto() {
    Razao& r = razao();
    // The pairs are 10 with its linked 11, 12 with its linked 22, and 12 with 10, a pairing
    // PESSOAS does not hold.
    for (const QString& emp : {QStringLiteral("1"), QStringLiteral("2")})
        for (const auto& [cliente, vinculada] :
             QList<QPair<QString, QString>>{{QStringLiteral("10"), QStringLiteral("11")},
                                            {QStringLiteral("12"), QStringLiteral("22")},
                                            {QStringLiteral("12"), QStringLiteral("10")}})
            for (const QDate& d : datas()) {
                FiltroFichaConjunta f;
                f.codEmpresa = emp;
                f.cliente = cliente;
                f.vinculada = vinculada;
                f.inicio = d;
                // The period runs 60 days from each start date.
                f.fim = d.addDays(60);
                ParametrosSQL params;
                const QList<Registro> ref = r.base.linhas(SqlFichaConjuntaReferencia(f, params), params);
                db::Transaction t(r.base.conexao());
                MemDataSet ds;
                ExtratoConjunto::PesquisaFichaConjunta(t, f, ds);
                t.commit();
                const QString onde =
                    QStringLiteral("%1 %2/%3 desde %4").arg(emp, cliente, vinculada, d.toString(Qt::ISODate));
                const QStringList campos{"IDCONTA", "DATA", "TIPO", "VALOR", "FINO"};
                QCOMPARE(linhas(ds, campos) << onde, linhas(ref, campos) << onde);
            }
}

void TstSomasEquivalencia::estatistica_data() {
    modos();
}

// Client statistics' opening balance: one client's or every client's (kind C) signed sums before the
// start.
void TstSomasEquivalencia::estatistica() {
    Razao& r = razao();
    // A TIPO1 other than C or D counts 0 through the coalesce. An empty cliente drops the code
    // test and sums every TIPO3 'C' posting of the company. The "0" row is left out, and the end
    // date three days on plays no part in the reference.
    const QString sinal = QStringLiteral("coalesce(case a.tipo1 when 'D' then -a.%1 when 'C' then a.%1 end, 0)");
    for (const QString& emp : {QStringLiteral("1"), QStringLiteral("2")})
        for (const QString& cliente : {QString(), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("999")})
            for (const QDate& d : datas()) {
                ParametrosSQL p{{QStringLiteral("E"), emp}, {QStringLiteral("D"), d}};
                QString sql = QStringLiteral("select sum(%1) as VALOR, sum(%2) as FINO from conta a"
                                             " where a.idconta <> '0' and a.tipo3 = 'C'")
                                  .arg(sinal.arg(u"valor"), sinal.arg(u"fino"));
                if (!cliente.isEmpty()) {
                    sql += QStringLiteral(" and a.codigo = :C");
                    p.append({QStringLiteral("C"), cliente});
                }
                const Registro ref =
                    r.base.linhas(sql + QStringLiteral(" and a.codempresa = :E and a.data < :D"), p).value(0);
                FiltroEstatistica f;
                f.codEmpresa = emp;
                f.cliente = cliente;
                f.inicio = d;
                f.fim = d.addDays(3);
                db::Transaction t(r.base.conexao());
                MemDataSet ds;
                ResultadoEstatistica res;
                EstatisticaCliente::BuscaLancamentos(t, f, ds, res);
                t.commit();
                const QString onde = QStringLiteral(" %1/%2 antes de %3").arg(emp, cliente, d.toString(Qt::ISODate));
                QCOMPARE(txt(res.saldoAnteriorReal) + onde, txt(ref.decimal(QStringLiteral("VALOR"))) + onde);
                QCOMPARE(txt(res.saldoAnteriorFino) + onde, txt(ref.decimal(QStringLiteral("FINO"))) + onde);
            }
}

void TstSomasEquivalencia::paineis_data() {
    modos();
}

// The posting dialog's balance of a client, and the cash desk's closing, opening balance and
// movement since the closing, as their statements gave them.
void TstSomasEquivalencia::paineis() {
    Razao& r = razao();
    // With no ELSE, any other TIPO1 yields null, which sum skips.
    const QString sinal = QStringLiteral("coalesce(sum(case when a.tipo1 = 'C' then %1 when a.tipo1 = 'D' then -%1 end), 0)");
    for (const QString& emp : {QStringLiteral("1"), QStringLiteral("2")}) {
        // The posting dialog's balance sums the code's TIPO3 'C' postings, skipping the "0" row,
        // as money or fine by the flag, with no date bound.
        for (const QString& codigo : {QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("11"), QStringLiteral("999")})
            for (const bool fino : {false, true}) {
                const Registro ref =
                    r.base
                        .linhas(QStringLiteral("select %1 as saldo from conta a where a.idconta <> 0 and a.tipo3 = 'C'"
                                               " and a.codigo = :C and a.codempresa = :E")
                                    .arg(sinal.arg(fino ? u"a.fino" : u"a.valor")),
                                {{QStringLiteral("C"), codigo}, {QStringLiteral("E"), emp}})
                        .value(0);
                db::Transaction t(r.base.conexao());
                const QString onde = QStringLiteral(" %1/%2 fino %3").arg(emp, codigo).arg(fino);
                QCOMPARE(txt(SaldoContaLancamento(t, emp, codigo, fino)) + onde,
                         txt(ref.valor(QStringLiteral("SALDO"))) + onde);
            }

        // Eight desk configurations: closing postings used or not, a closing account or none, and
        // gold hidden ("N") or not.
        for (const bool fechamento : {false, true})
            for (const QString& contaFechamento : {QString(), QStringLiteral("10")})
                for (const QString& mostraOuro : {QStringLiteral("N"), QString()}) {
                    ConfigCaixa c;
                    c.codEmpresa = emp;
                    c.usaContaFechamento = fechamento ? QStringLiteral("S") : QStringLiteral("N");
                    c.contaFechamento = contaFechamento;
                    c.mostraOuroCaixaDH = mostraOuro;
                    c.contaRemessaOuro = {QStringLiteral("14")};
                    c.remessaOuroLinha = {QStringLiteral("14"), QStringLiteral("11")};
                    ParametrosSQL pf{{QStringLiteral("E"), emp}};
                    QString filtro = QStringLiteral(" where a.codempresa = :E");
                    // Without closing postings but with a closing account, the closing day is the
                    // last credit of that account. In every other case it is the last debit of
                    // operation "F". Either way the row must be TIPO2 'R' and TIPO3 'C', and with
                    // no match the day falls back to the database's current date.
                    if (!fechamento && !contaFechamento.isEmpty()) {
                        filtro += QStringLiteral(" and a.codigo = :CF and a.tipo1 = 'C'");
                        pf.append({QStringLiteral("CF"), contaFechamento});
                    } else {
                        filtro += QStringLiteral(" and a.operacao = 'F' and a.tipo1 = 'D'");
                    }
                    filtro += QStringLiteral(" and a.tipo2 = 'R' and a.tipo3 = 'C'");
                    const QDate data =
                        r.base.linhas(QStringLiteral("select coalesce(max(a.data), current_date) as data from conta a") +
                                          filtro,
                                      pf)
                            .value(0)
                            .data(QStringLiteral("DATA"));
                    ParametrosSQL pd = pf;
                    pd.append({QStringLiteral("D"), data});
                    // The closing figures are the signed sums of the matching rows on that very
                    // day.
                    const Registro fechado =
                        r.base
                            .linhas(QStringLiteral("select %1 as valor, %2 as fino from conta a")
                                            .arg(sinal.arg(u"a.valor"), sinal.arg(u"a.fino")) +
                                        filtro + QStringLiteral(" and a.data = :D"),
                                    pd)
                            .value(0);
                    QString escopo = QStringLiteral(" and a.codempresa = :E");
                    ParametrosSQL pe{{QStringLiteral("E"), emp}, {QStringLiteral("D"), data}};
                    // The opening balance and the movement share one scope. Without closing
                    // postings it is TIPO4 'C' rows, money only when gold is hidden, outside codes
                    // 14 and 11. With closing postings it is TIPO4 'C' rows of kinds C, D, F and
                    // B. The opening takes what lies before the day, skipping the "0" row; the
                    // movement takes the day and after.
                    if (!fechamento) {
                        escopo += mostraOuro == u"N" ? QStringLiteral(" and a.tipo2 = 'R' and a.tipo4 = 'C'")
                                                     : QStringLiteral(" and a.tipo4 = 'C'");
                        escopo += QStringLiteral(" and a.codigo not in ('14', '11')");
                    } else {
                        escopo += QStringLiteral(" and a.tipo4 = 'C' and a.tipo3 in ('C', 'D', 'F', 'B')");
                    }
                    const Registro anterior =
                        r.base
                            .linhas(QStringLiteral("select %1 as valor from conta a where a.idconta <> '0'")
                                            .arg(sinal.arg(u"a.valor")) +
                                        escopo + QStringLiteral(" and a.data < :D"),
                                    pe)
                            .value(0);
                    const Registro movimento =
                        r.base
                            .linhas(QStringLiteral("select coalesce(sum(case when a.tipo1 = 'D' then a.valor end), 0)"
                                                   " as debitos, coalesce(sum(case when a.tipo1 = 'C' then a.valor"
                                                   " end), 0) as creditos from conta a where 1 = 1") +
                                        escopo + QStringLiteral(" and a.data >= :D"),
                                    pe)
                            .value(0);
                    Decimal valorFechado = fechado.decimal(QStringLiteral("VALOR"));
                    Decimal finoFechado = fechado.decimal(QStringLiteral("FINO"));
                    // With closing postings, a negative closing flips value and fine together, so
                    // -500 and -2 become 500 and 2.
                    if (fechamento && valorFechado < Decimal()) {
                        valorFechado = -valorFechado;
                        finoFechado = -finoFechado;
                    }
                    // With closing postings the screen shows the closing and the opening as positive.
                    Decimal saldoAnterior = anterior.decimal(QStringLiteral("VALOR"));
                    if (fechamento && saldoAnterior < Decimal())
                        saldoAnterior = -saldoAnterior;
                    db::Transaction t(r.base.conexao());
                    MemDataSet grade;
                    // AtualizaCaixa fills the grid and returns the panel's figures compared below.
                    const ResumoCaixa rc = AtualizaCaixa(t, c, grade);
                    const QString onde = QStringLiteral("%1 fechamento %2 conta '%3' ouro '%4'")
                                             .arg(emp)
                                             .arg(fechamento)
                                             .arg(contaFechamento, mostraOuro);
                    QCOMPARE(QStringList({rc.dataFechamento.toString(Qt::ISODate), txt(rc.valorFechado),
                                          txt(rc.finoFechado), txt(rc.saldoAnterior), txt(rc.debitos),
                                          txt(rc.creditos), onde}),
                             QStringList({data.toString(Qt::ISODate), txt(valorFechado), txt(finoFechado),
                                          txt(saldoAnterior), txt(movimento.decimal(QStringLiteral("DEBITOS"))),
                                          txt(movimento.decimal(QStringLiteral("CREDITOS"))), onde}));
                }
    }
}

QTEST_GUILESS_MAIN(TstSomasEquivalencia)
#include "tst_somasequivalencia.moc"
