// The account movement search against a real database: opening balance with the "Tipo" / "Moeda"
// choices and without the reversal filter, the reversal filter on the rows, retention to the cent,
// "M Grama", average purity, period and current balances, the order map and the summary.

#include "accounts/movimentoconta.h"
#include "core/buscapessoa.h"
#include "core/memdataset.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QTest>

namespace {

// Empty text gives a default-constructed Decimal, so optional numeric columns in lanca can be left
// out.
Decimal dec(const QString& s) {
    return s.isEmpty() ? Decimal() : Decimal::fromString(s);
}

// Values are compared in normalized form, so expected strings carry no trailing zeros: 1.50 reads
// "1.5" and 100.00 reads "100".
QString txt(const Decimal& d) {
    return d.normalized().toString();
}

// Null cells read "-", decimals use the normalized form, dates use ISO yyyy-MM-dd, and anything
// else is trimmed text, so a blank-padded id still matches.
QString txt(const db::Value& v) {
    if (db::isNull(v))
        return QStringLiteral("-");
    if (const auto* d = std::get_if<Decimal>(&v))
        return txt(*d);
    if (const auto* d = std::get_if<QDate>(&v))
        return d->toString(Qt::ISODate);
    return db::textoDe(v).trimmed();
}

// Linear search by IDCONTA text; returns -1 when the id is absent, which retencao turns into a
// failure before reading any cell.
int linhaDoId(const MemDataSet& ds, const QString& id) {
    for (int i = 0; i < ds.count(); ++i)
        if (txt(ds.valor(i, QStringLiteral("IDCONTA"))) == id)
            return i;
    return -1;
}

} // namespace

class TstMovimentoConta : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void busca_data();
    void busca();
    void retencao_data();
    void retencao();
    void mGrama_data();
    void mGrama();
    void estornoSemRetencao_data();
    void estornoSemRetencao();
    void ordem_data();
    void ordem();
    void resumo();
    void contaVinculada();
    void recusas_data();
    void recusas();

private:
    void lanca(const QString& emp, const QString& id, const QString& data, const QString& codigo,
               const QString& t1, const QString& t2, const QString& valor, const QString& fino,
               const QString& bruto = {}, const QString& preco = {}, const QString& op = QStringLiteral("L"),
               const QString& estornado = QStringLiteral("N"), const QString& credId = {},
               const QString& mil = {});
    ParametrosMovimentoConta param(const QString& codigo) const;
    TestDatabase* base_ = nullptr;
};

// Each posting is committed alone, with tipo3 and tipo4 fixed at 'C'; op defaults to "L" and
// estornado to "N". Empty bruto and mil go through dec, while an empty price or credit id binds a
// null value, so a missing closing price is null rather than a number.
void TstMovimentoConta::lanca(const QString& emp, const QString& id, const QString& data, const QString& codigo,
                              const QString& t1, const QString& t2, const QString& valor, const QString& fino,
                              const QString& bruto, const QString& preco, const QString& op,
                              const QString& estornado, const QString& credId, const QString& mil) {
    db::Transaction t(base_->conexao());
    db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " bruto, precofechamento, operacao, estornado, credito_idconta, mil)"
                   " values (:e, :i, :d, :c, :t1, :t2, 'C', 'C', :v, :f, :b, :p, :op, :es, :ci, :mil)");
    q.bind("e", emp).bind("i", id).bind("d", QDate::fromString(data, Qt::ISODate)).bind("c", codigo);
    q.bind("t1", t1).bind("t2", t2).bind("v", dec(valor)).bind("f", dec(fino)).bind("b", dec(bruto));
    q.bind("p", preco.isEmpty() ? db::Value{} : db::Value(dec(preco))).bind("op", op).bind("es", estornado);
    q.bind("ci", credId.isEmpty() ? db::Value{} : db::Value(credId));
    q.bind("mil", dec(mil));
    q.execute();
    t.commit();
}

// Every search here uses company 1 and the period from 1 February to 31 March 2024; the tests
// change only the account, or clear the start.
ParametrosMovimentoConta TstMovimentoConta::param(const QString& codigo) const {
    ParametrosMovimentoConta p;
    p.codEmpresa = QStringLiteral("1");
    p.codigo = codigo;
    p.inicio = QDate(2024, 2, 1);
    p.fim = QDate(2024, 3, 31);
    return p;
}

// Person 10 is a client whose supplier link is person 20. Person 20 exists in both companies, with
// kinds G and O, which contaVinculada reads. Account 10 gets 13 postings; accounts 30, 31 and 20
// serve mGrama and resumo.
void TstMovimentoConta::initTestCase() {
    base_ = new TestDatabase;
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, fornecedor_codpessoa)"
                   " values ('1', '10', 'C', 'CLIENTE DEZ', '2', '20')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status)"
                   " values ('1', '20', 'G', 'OURO DO DEZ', '2')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status)"
                   " values ('2', '20', 'O', 'OUTRA EMPRESA', '2')");
    // Account 10: before the start date
    lanca("1", "1", "2024-01-05", "10", "C", "R", "100.00", "0");
    lanca("1", "2", "2024-01-06", "10", "D", "O", "0", "2.00", "2.50");
    lanca("1", "13", "2024-01-07", "10", "C", "O", "0", "7.50", "10.00");
    // in the period: money debits with a closing price (two halves, a zero price), other operations
    lanca("1", "3", "2024-02-01", "10", "D", "R", "700.00", "2.50", {}, "300.25", "L");
    lanca("1", "4", "2024-02-02", "10", "D", "R", "700.00", "2.50", {}, "300.35", "R");
    lanca("1", "5", "2024-02-03", "10", "D", "R", "40.00", "0", {}, "0", "L");
    lanca("1", "6", "2024-02-04", "10", "D", "R", "10.00", "1.00", {}, "5.00", "F");
    lanca("1", "7", "2024-02-05", "10", "D", "R", "10.00", "1.00", {}, "5.00", "");
    // a reversed pair of gold, a transfer, a gold credit; one after the end; another company's
    lanca("1", "8", "2024-02-06", "10", "C", "O", "0", "4.00", "5.00", {}, "L", "S");
    lanca("1", "9", "2024-02-06", "10", "D", "O", "0", "4.00", "5.00", {}, "L", "E");
    lanca("1", "10", "2024-02-07", "10", "C", "R", "25.00", "0", {}, {}, "L", "N", "99");
    lanca("1", "11", "2024-03-01", "10", "C", "O", "0", "3.00", "4.00");
    lanca("1", "12", "2024-04-01", "10", "C", "R", "999.00", "0");
    lanca("2", "14", "2024-02-10", "10", "C", "R", "5000.00", "50.00", "60.00");
    // "M Grama" accounts
    lanca("1", "30", "2024-02-10", "30", "D", "R", "7.00", "8.00", {}, "1.00");
    lanca("1", "31", "2024-02-10", "31", "D", "R", "10.00", "1.00", {}, "0");
    // the linked account 20: before, in the period (one reversed)
    lanca("1", "40", "2024-01-10", "20", "C", "R", "50.00", "1.50");
    lanca("1", "41", "2024-02-10", "20", "C", "O", "0", "6.00", "8.00", {}, "L", "N", {}, "900.00");
    lanca("1", "42", "2024-02-10", "20", "C", "O", "0", "1.00", "2.00", {}, "L", "S", {}, "900.00");
}

void TstMovimentoConta::cleanupTestCase() {
    delete base_;
}

void TstMovimentoConta::busca_data() {
    QTest::addColumn<bool>("comInicio");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("moeda");
    QTest::addColumn<bool>("estornos");
    QTest::addColumn<int>("registros");
    // anterior R/F, creditos R/F, debitos R/F, periodo R/F, saldo R/F
    QTest::addColumn<QStringList>("valores");

    // Worked for account 10. Opening: money 100 (posting 1) and gold 7.5 - 2 = 5.5. Credits: 25
    // (posting 10) and gold 4 + 3 (8, 11). Debits: 700 + 700 + 40 + 10 + 10 = 1460 and gold 2.5 +
    // 2.5 + 1 + 1 + 4 = 11. Period: -1435 and -4. Current: -1335 and 1.5. Rows: the opening row
    // plus postings 3 to 11, ten in all.
    QTest::newRow("periodo") << true << "Todos" << "Todos" << true << 10
                             << QStringList{"100", "5.5", "25", "7", "1460", "11", "-1435", "-4", "-1335", "1.5"};
    // Dropping the reversed pair 8 and 9 takes 4 from both gold credits and gold debits, so the
    // period and current totals stay put while the row count falls to 8.
    QTest::newRow("sem estornos: the opening keeps them")
        << true << "Todos" << "Todos" << false << 8
        << QStringList{"100", "5.5", "25", "3", "1460", "7", "-1435", "-4", "-1335", "1.5"};
    // Without a start, postings 1, 2 and 13 join the period. That gives 13 rows, credits of 100 +
    // 25 and 7.5 + 4 + 3, and an extra gold debit of 2; the opening row still leads, with zeros.
    QTest::newRow("sem data inicial: no opening, whole history")
        << false << "Todos" << "Todos" << true << 13
        << QStringList{"0", "0", "125", "14.5", "1460", "13", "-1335", "1.5", "-1335", "1.5"};
    // Only credits, on the opening too: posting 2 leaves the opening, whose gold becomes 7.5. The
    // rows are the opening plus postings 8, 10 and 11.
    QTest::newRow("Credito: also on the opening")
        << true << "Credito" << "Todos" << true << 4
        << QStringList{"100", "7.5", "25", "7", "0", "0", "25", "7", "125", "14.5"};
    QTest::newRow("Debito") << true << "Debito" << "Todos" << true << 7
                            << QStringList{"0", "-2", "0", "0", "1460", "11", "-1460", "-11", "-1460", "-13"};
    // Only gold rows (tipo2 O): an opening gold of 5.5, then postings 8, 9 and 11, with all money
    // columns zero.
    QTest::newRow("Ouro: also on the opening")
        << true << "Todos" << "Ouro" << true << 4
        << QStringList{"0", "5.5", "0", "7", "0", "4", "0", "3", "0", "8.5"};
    // Real keeps money rows only, yet their fino still counts: the gold debits are 2.5 + 2.5 + 1 +
    // 1 = 7.
    QTest::newRow("Real") << true << "Todos" << "Real" << true << 7
                          << QStringList{"100", "0", "25", "0", "1460", "7", "-1435", "-7", "-1335", "-7"};
}

void TstMovimentoConta::busca() {
    QFETCH(bool, comInicio);
    QFETCH(QString, tipo);
    QFETCH(QString, moeda);
    QFETCH(bool, estornos);
    QFETCH(int, registros);
    QFETCH(QStringList, valores);
    ParametrosMovimentoConta p = param(QStringLiteral("10"));
    // A null date stands for no start date.
    if (!comInicio)
        p.inicio = QDate();
    p.tipo = tipo;
    p.moeda = moeda;
    p.mostraEstornos = estornos;
    db::Transaction t(base_->conexao());
    MemDataSet ds;
    const ResultadoMovimentoConta r = MovimentoConta::Busca(t, ds, p);
    t.commit();
    QCOMPARE(r.registros, registros);
    // The returned count must equal the rows in the data set, opening row included.
    QCOMPARE(ds.count(), registros);
    const TotaisExtrato& x = r.totais;
    const QStringList obtidos{txt(x.anterior.valor), txt(x.anterior.fino), txt(x.creditos.valor),
                              txt(x.creditos.fino),  txt(x.debitos.valor),  txt(x.debitos.fino),
                              txt(x.periodo().valor), txt(x.periodo().fino), txt(x.atual().valor),
                              txt(x.atual().fino)};
    QCOMPARE(obtidos, valores);
    // The opening row first, with the opening balances; the last row carries the balance.
    QCOMPARE(txt(ds.valor(0, QStringLiteral("HISTORICO"))), TextoSaldoAnterior);
    QCOMPARE(txt(ds.valor(0, QStringLiteral("LOOKTIPO4"))), QStringLiteral("A"));
    QCOMPARE(txt(ds.valor(0, QStringLiteral("SUBTOTALR"))), valores[0]);
    QCOMPARE(txt(ds.valor(0, QStringLiteral("SUBTOTALO"))), valores[1]);
    // The opening row is marked D only when the opening money is negative, so "0" reads as C.
    QCOMPARE(txt(ds.valor(0, QStringLiteral("TIPO1"))), valores[0].startsWith(u'-') ? QString("D") : QString("C"));
    QCOMPARE(txt(ds.valor(ds.count() - 1, QStringLiteral("SUBTOTALR"))), valores[8]);
    QCOMPARE(txt(ds.valor(ds.count() - 1, QStringLiteral("SUBTOTALO"))), valores[9]);
    // Average purity over every gold posting of the account, whatever the filters: 8.5 / 11.5.
    QCOMPARE(txt(r.mediaFino), QStringLiteral("0.7391"));
}

void TstMovimentoConta::retencao_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("venda");
    QTest::addColumn<QString>("retencao");
    // The sale value is fino times closing price kept to cents, and retention is sale minus value.
    // Posting 3: 2.50 x 300.25 = 750.625 is kept as 750.62, so 750.62 - 700 = 50.62. Posting 4:
    // 750.875 is kept as 750.88, so 50.88.
    QTest::newRow("300,25 x 2,50: half to even down") << "3" << "750.62" << "50.62";
    QTest::newRow("300,35 x 2,50: half to even up, remittance") << "4" << "750.88" << "50.88";
    // A zero price yields no sale, so the whole 40 reads as a retention of -40. Closing (F) and
    // empty operations, credits and gold debits get 0 for both columns.
    QTest::newRow("closing price 0") << "5" << "0" << "-40";
    QTest::newRow("closing operation") << "6" << "0" << "0";
    QTest::newRow("empty operation") << "7" << "0" << "0";
    QTest::newRow("credit") << "10" << "0" << "0";
    QTest::newRow("gold debit") << "9" << "0" << "0";
}

void TstMovimentoConta::retencao() {
    QFETCH(QString, id);
    QFETCH(QString, venda);
    QFETCH(QString, retencao);
    db::Transaction t(base_->conexao());
    MemDataSet ds;
    const ResultadoMovimentoConta r = MovimentoConta::Busca(t, ds, param(QStringLiteral("10")));
    t.commit();
    const int l = linhaDoId(ds, id);
    QVERIFY(l >= 0);
    QCOMPARE(txt(ds.valor(l, QStringLiteral("VALORVENDA"))), venda);
    QCOMPARE(txt(ds.valor(l, QStringLiteral("RETENCAO"))), retencao);
    // These totals hold in every data row: 50.62 + 50.88 - 40 = 61.5 over the fino 2.5 + 2.5 = 5
    // of the retained rows, and 61.5 / 5 = 12.3 for mGrama.
    QCOMPARE(txt(r.totalRetencao), QStringLiteral("61.5"));
    QCOMPARE(txt(r.finoRetencao), QStringLiteral("5"));
    QCOMPARE(txt(r.mGrama), QStringLiteral("12.3"));
}

void TstMovimentoConta::mGrama_data() {
    QTest::addColumn<QString>("conta");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("mGrama");
    // Account 30: 8 x 1.00 = 8 against a value of 7 leaves 1, and 1 / 8 = 0.125 is kept as 0.12.
    // Account 31 has a zero price, giving -10, and a negative total gives an mGrama of 0.
    QTest::newRow("1,00 / 8,00") << "30" << "1" << "0.12";
    QTest::newRow("negative total") << "31" << "-10" << "0";
}

void TstMovimentoConta::mGrama() {
    QFETCH(QString, conta);
    QFETCH(QString, total);
    QFETCH(QString, mGrama);
    db::Transaction t(base_->conexao());
    MemDataSet ds;
    const ResultadoMovimentoConta r = MovimentoConta::Busca(t, ds, param(conta));
    t.commit();
    QCOMPARE(txt(r.totalRetencao), total);
    QCOMPARE(txt(r.mGrama), mGrama);
    QCOMPARE(txt(r.mediaFino), QStringLiteral("0")); // no gold postings
}

void TstMovimentoConta::estornoSemRetencao_data() {
    QTest::addColumn<QString>("conta");
    QTest::addColumn<QString>("tipo1");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("fino");
    QTest::addColumn<QString>("preco");
    QTest::addColumn<QString>("antes"); // the retention before the reversal
    // Its reversing row is a money debit without closing price: it would read as a loss of 100.
    QTest::newRow("credito em dinheiro") << "93" << "C" << "100.00" << "0" << "" << "0";
    // These are posting 3's numbers, so before the reversal the retention is 50.62.
    QTest::newRow("debito com preco de fechamento") << "94" << "D" << "700.00" << "2.50" << "300.25" << "50.62";
}

// A posting reversed through the service: the pair adds nothing to the result panel, whichever
// side is the money debit.
void TstMovimentoConta::estornoSemRetencao() {
    QFETCH(QString, conta);
    QFETCH(QString, tipo1);
    QFETCH(QString, valor);
    QFETCH(QString, fino);
    QFETCH(QString, preco);
    QFETCH(QString, antes);
    // The posting id is the account code plus "00" (9300, 9400), so each of these accounts holds
    // only this posting and its reversal.
    const QString id = conta + QStringLiteral("00");
    lanca("1", id, "2024-02-12", conta, tipo1, "R", valor, fino, {}, preco, "L");
    const auto busca = [&](MemDataSet& ds) {
        db::Transaction t(base_->conexao());
        const ResultadoMovimentoConta r = MovimentoConta::Busca(t, ds, param(conta));
        t.commit();
        return r;
    };
    MemDataSet antesDoEstorno;
    // The first search checks the retention the posting had on its own, so the later zero comes
    // from the reversal.
    QCOMPARE(txt(busca(antesDoEstorno).totalRetencao), antes);

    // The reversal goes through ServicosConta with its own session for company 1, dated 20
    // February inside the period; it must raise no message.
    TDM dm;
    dm.AbreConexoes(base_->params());
    Sessao s;
    s.CodEmpresa = QStringLiteral("1");
    s.CodUsuario = QStringLiteral("1");
    s.DataLancamento = QDate(2024, 2, 20);
    s.DataDigitacao = QDate(2024, 2, 20);
    ScriptedMensagens msg;
    QVERIFY(ServicosConta(dm, msg, s).EstornaConta(id));
    QCOMPARE(msg.registros.size(), 0);

    MemDataSet ds;
    const ResultadoMovimentoConta r = busca(ds);
    QCOMPARE(r.registros, 3); // the opening row, the posting and its reversing row
    // Row 0 is the opening row, so the loop starts at 1.
    for (int l = 1; l < ds.count(); ++l) {
        QCOMPARE(txt(ds.valor(l, QStringLiteral("RETENCAO"))), QStringLiteral("0"));
        QCOMPARE(txt(ds.valor(l, QStringLiteral("VALORVENDA"))), QStringLiteral("0"));
    }
    QCOMPARE(txt(r.totalRetencao), QStringLiteral("0"));
    QCOMPARE(txt(r.finoRetencao), QStringLiteral("0"));
    QCOMPARE(txt(r.mGrama), QStringLiteral("0"));
}

void TstMovimentoConta::ordem_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("direcao");
    QTest::addColumn<QString>("esperado");
    // Every expected clause ends with the default order by date and numeric id, which also settles
    // ties after the chosen column.
    const QString padrao = QStringLiteral("a.data asc, cast(a.idconta as integer) asc");
    const QList<QPair<QString, QString>> mapa{
        {"TIPO1", "a.tipo1"},          {"HISTORICO", "a.historico"},   {"CREDITO", "a.valor"},
        {"DEBITO", "a.valor"},         {"FINO", "a.fino"},             {"BRUTO", "a.bruto"},
        {"MIL", "a.mil"},              {"TEOR", "a.teor"},             {"USUARIO", "u.usuario"},
        {"DATADIGITACAO", "a.datadigitacao"}, {"HORARIO", "a.horario"}, {"IDCONTA", "cast(a.idconta as integer)"},
        {"ESTORNADO", "a.estornado"},  {"LOOKTIPO4", "a.tipo4"},       {"LOOKOPERACAO", "a.operacao"},
        {"PRECOFECHAMENTO", "a.precofechamento"}, {"TIPO2", "a.tipo2"},
        {"TRANSFERENCIA",
         "iif((char_length(a.debito_idconta) > 0) or (char_length(a.credito_idconta) > 0),'S','N')"},
    };
    // Each known field yields its column with the direction lower-cased. CREDITO and DEBITO both
    // sort by a.valor, and TRANSFERENCIA sorts on an expression that gives S when either link id
    // is non-empty.
    for (const auto& [c, e] : mapa)
        for (const QString& d : {QStringLiteral("ASC"), QStringLiteral("DESC")})
            QTest::newRow(qPrintable(c + ' ' + d))
                << c << d << QStringLiteral(" order by %1 %2, %3").arg(e, d.toLower(), padrao);
    // Fields outside the map, DATA and text carrying SQL among them, leave only the default order;
    // the given text never reaches the clause.
    for (const QString& c : {QStringLiteral("DATA"), QStringLiteral("ORIGEM_CONTA"), QStringLiteral("CODORIGEMCONTA"),
                            QStringLiteral("NOMEORIGEMCONTA"), QStringLiteral("X; drop table conta")})
        for (const QString& d : {QStringLiteral("ASC"), QStringLiteral("DESC")})
            QTest::newRow(qPrintable(c + ' ' + d)) << c << d << QStringLiteral(" order by ") + padrao;
    // An empty or unknown direction also falls back to the default order, dropping even a known
    // field.
    for (const QString& d : {QString(), QStringLiteral("asc; --"), QStringLiteral("DESCENDING")})
        QTest::newRow(qPrintable("FINO [" + d + "]")) << "FINO" << d << QStringLiteral(" order by ") + padrao;
    // Both field and direction are matched regardless of case.
    QTest::newRow("lower-case direction") << "fino" << "desc"
                                          << QStringLiteral(" order by a.fino desc, ") + padrao;
}

void TstMovimentoConta::ordem() {
    QFETCH(QString, campo);
    QFETCH(QString, direcao);
    QFETCH(QString, esperado);
    QCOMPARE(MovimentoConta::ClausulaOrdem(campo, direcao), esperado);
    // Every clause runs.
    ParametrosMovimentoConta p = param(QStringLiteral("10"));
    p.campoIndex = campo;
    p.orderBy = direcao;
    db::Transaction t(base_->conexao());
    MemDataSet ds;
    QCOMPARE(MovimentoConta::Busca(t, ds, p).registros, 10);
    t.commit();
}

void TstMovimentoConta::resumo() {
    db::Transaction t(base_->conexao());
    ParametrosMovimentoConta p = param(QStringLiteral("10"));
    p.contaVinculada = QStringLiteral("20");
    MemDataSet ds;
    // P rows are the period money debits of account 10 as negatives. A is the opening of linked
    // account 20 (posting 40: 50 and 1.5). E sums the period gold credits of account 20, 6 + 1 on
    // 10 February, with mil 900.
    MovimentoConta::ResumoPagEnt(t, p, ds);
    QStringList linhas;
    for (int i = 0; i < ds.count(); ++i)
        linhas << QStringList{txt(ds.valor(i, "TIPO")), ds.valor(i, "DATA") == db::Value(QDate(1899, 12, 30))
                                                            ? QStringLiteral("0")
                                                            : txt(ds.valor(i, "DATA")),
                              txt(ds.valor(i, "VALOR")), txt(ds.valor(i, "FINO")), txt(ds.valor(i, "MIL"))}
                      .join(u'|');
    QCOMPARE(linhas, (QStringList{"A|0|50|1.5|0", "P|2024-02-01|-700|-2.5|0", "P|2024-02-02|-700|-2.5|0",
                                  "P|2024-02-03|-40|0|0", "P|2024-02-04|-10|-1|0", "P|2024-02-05|-10|-1|0",
                                  "E|2024-02-10|0|7|900"})); // reversals shown: 42 ("S") counts
    // Without a start date no 'A' row; without a linked account neither 'A' nor 'E'.
    p.inicio = QDate();
    // ds is passed again; the count of 5 below shows each call refills it rather than adding rows.
    MovimentoConta::ResumoPagEnt(t, p, ds);
    QVERIFY(ds.localiza(ds.campoObrigatorio("TIPO"), QStringLiteral("A")) < 0);
    p.inicio = QDate(2024, 2, 1);
    p.contaVinculada.clear();
    MovimentoConta::ResumoPagEnt(t, p, ds);
    QCOMPARE(ds.count(), 5);
    t.commit();

    // Reversals and postings without a flag (null, as older databases hold them): the summary
    // takes the rows the file lists, a reversed posting and its reversing row both in (reversals
    // shown) or both out, and a posting without a flag always.
    lanca("1", "301", "2024-02-10", "70", "D", "R", "100.00", "0");
    lanca("1", "302", "2024-02-11", "70", "D", "R", "60.00", "0", {}, {}, "L", "S");
    lanca("1", "303", "2024-02-11", "70", "C", "R", "60.00", "0", {}, {}, "L", "E");
    lanca("1", "304", "2024-02-12", "70", "C", "R", "40.00", "0", {}, {}, "L", "S");
    lanca("1", "305", "2024-02-12", "70", "D", "R", "40.00", "0", {}, {}, "L", "E");
    lanca("1", "306", "2024-02-13", "71", "C", "O", "0", "5.00", {}, {}, "L", "S");
    lanca("1", "307", "2024-02-14", "71", "D", "O", "0", "5.00", {}, {}, "L", "E");
    lanca("1", "308", "2024-02-15", "70", "D", "R", "33.33", "0");
    lanca("1", "309", "2024-02-16", "71", "C", "O", "0", "2.00");
    // lanca always binds a flag, so postings 308 and 309 get their null flag afterwards.
    base_->executa("update conta set estornado = null where idconta in ('308', '309')");
    // Account 70 with linked account 71 and no start date, so every posting counts and the summary
    // has no opening row.
    p = param(QStringLiteral("70"));
    p.inicio = QDate();
    p.contaVinculada = QStringLiteral("71");
    const auto resumo = [&](bool mostraEstornos) {
        p.mostraEstornos = mostraEstornos;
        db::Transaction t2(base_->conexao());
        MemDataSet r;
        MovimentoConta::ResumoPagEnt(t2, p, r);
        QStringList l;
        Decimal pagos;
        for (int i = 0; i < r.count(); ++i) {
            l << QStringList{txt(r.valor(i, "TIPO")), txt(r.valor(i, "DATA")), txt(r.valor(i, "VALOR")),
                             txt(r.valor(i, "FINO"))}
                     .join(u'|');
            // Only P rows are added up, as Decimal values.
            if (txt(r.valor(i, "TIPO")) == u"P")
                pagos += std::get<Decimal>(r.valor(i, "VALOR"));
        }
        // The money paid out adds up to the debits of the file's own rows.
        MemDataSet linhas;
        MovimentoConta::Busca(t2, linhas, p);
        Decimal debitos;
        for (int i = 0; i < linhas.count(); ++i)
            if (txt(linhas.valor(i, "IDCONTA")) != u"0" && txt(linhas.valor(i, "TIPO1")) == u"D" &&
                txt(linhas.valor(i, "TIPO2")) == u"R")
                debitos += std::get<Decimal>(linhas.valor(i, "VALOR"));
        t2.commit();
        // Wrapped in its own lambda because QCOMPARE returns on failure, and the enclosing lambda
        // must return a QStringList.
        [&] { QCOMPARE(txt(pagos), txt(Decimal(0) - debitos)); }();
        return l;
    };
    // With reversals shown, postings 302 and 305 are the money debits (-60, -40), while 303 and
    // 304 are credits and 307 is a gold debit. Postings 306 and 309 are gold entries of 71. The
    // paid total, -233.33, matches the debits 100 + 60 + 40 + 33.33.
    QCOMPARE(resumo(true), (QStringList{"P|2024-02-10|-100|0", "P|2024-02-11|-60|0", "P|2024-02-12|-40|0",
                                        "E|2024-02-13|0|5", "P|2024-02-15|-33.33|0", "E|2024-02-16|0|2"}));
    // Without reversals, both pairs and 306/307 drop out, while 308 and 309 with a null flag stay.
    QCOMPARE(resumo(false), (QStringList{"P|2024-02-10|-100|0", "P|2024-02-15|-33.33|0", "E|2024-02-16|0|2"}));
}

void TstMovimentoConta::contaVinculada() {
    db::Transaction t(base_->conexao());
    TRetPessoa r;
    // Looks up person 20 per company: company 1 holds kind G and company 2 kind O.
    QVERIFY(BuscaContaVinculada(t, "1", "20", r));
    QCOMPARE(r.FornecedorNome, QStringLiteral("OURO DO DEZ"));
    QCOMPARE(r.FornecedorTipo, QStringLiteral("G"));
    QVERIFY(BuscaContaVinculada(t, "2", "20", r));
    QCOMPARE(r.FornecedorTipo, QStringLiteral("O"));
    // A code with quotes matches nothing, and the failed call leaves the supplier fields of r
    // empty even after the earlier success filled them. A blank code also fails.
    QVERIFY(!BuscaContaVinculada(t, "1", "20' or '1'='1", r));
    QVERIFY(r.FornecedorCodPessoa.isEmpty() && r.FornecedorNome.isEmpty());
    QVERIFY(!BuscaContaVinculada(t, "1", " ", r));
    t.commit();
}

void TstMovimentoConta::recusas_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("vinculada");
    QTest::addColumn<QString>("tipoVinculada");
    QTest::addColumn<QString>("fechamento");
    QTest::addColumn<QString>("remessa");
    const QString semConta = QStringLiteral("Cliente não selecionado para o fechamento !");
    const QString semVinculo = QStringLiteral("Cliente não possui conta fornecedor connfigurado !");
    const QString naoPermite = QStringLiteral("Conta não permite Fechamento !");
    const QString semRemessa = QStringLiteral("Cliente não permite remessa !");
    QTest::newRow("no account") << "" << "" << "" << "" << semConta << semRemessa;
    QTest::newRow("no link") << "10" << "C" << "" << "" << semVinculo << semRemessa;
    QTest::newRow("client linked to a gold account") << "10" << "C" << "20" << "G" << "" << semRemessa;
    QTest::newRow("client linked to a supplier") << "10" << "C" << "20" << "O" << naoPermite << semRemessa;
    QTest::newRow("supplier-side account to a supplier") << "11" << "F" << "21" << "O" << "" << semRemessa;
    QTest::newRow("other kind to a gold account") << "11" << "F" << "21" << "G" << naoPermite << semRemessa;
    QTest::newRow("remittance client") << "12" << "A" << "21" << "O" << "" << "";
}

void TstMovimentoConta::recusas() {
    QFETCH(QString, codigo);
    QFETCH(QString, tipo);
    QFETCH(QString, vinculada);
    QFETCH(QString, tipoVinculada);
    QFETCH(QString, fechamento);
    QFETCH(QString, remessa);
    // An empty result means the closing is allowed. An account must be chosen and linked; then C
    // with G, F with O, and A with O pass, and the other pairs shown are refused.
    QCOMPARE(MovimentoConta::RecusaFechamento(codigo, tipo, vinculada, tipoVinculada), fechamento);
    // RecusaRemessa looks only at the kind; among these rows only A is accepted.
    QCOMPARE(MovimentoConta::RecusaRemessa(tipo), remessa);
}

QTEST_GUILESS_MAIN(TstMovimentoConta)
#include "tst_movimentoconta.moc"
