// The statement routine: the walk over every policy, the opening row, the opening balance against a
// real database, the report adapter's print order and subtotals, and the row actions' refusals.

#include "accounts/acoeslancamento.h"
#include "accounts/extrato.h"
#include "core/buscapessoa.h"
#include "core/memdataset.h"
#include "core/report/reportmemdataset.h"
#include "core/ufuncoes.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QTest>

namespace {

// Empty text gives a default-constructed Decimal instead of a parse. This lets linhas pass
// p.value(5) for rows written without a bruto field, and lets lanca take its defaulted bruto.
Decimal dec(const QString& s) {
    return s.isEmpty() ? Decimal() : Decimal::fromString(s);
}

// Adds sixteen columns: ten text columns of width 100 and six decimals of precision 15 and scale
// 2. The three SUBTOTAL columns are here so PercorreExtrato and InsereSaldoAnterior have cells to
// write into.
void campos(MemDataSet& ds) {
    const auto texto = [&](const char* n) {
        Campo c;
        c.nome = QString::fromLatin1(n);
        c.tipo = TipoCampo::Texto;
        c.tamanho = 100;
        ds.adicionaCampo(c);
    };
    const auto numero = [&](const char* n) {
        Campo c;
        c.nome = QString::fromLatin1(n);
        c.tipo = TipoCampo::Decimal;
        c.precisao = 15;
        c.escala = 2;
        ds.adicionaCampo(c);
    };
    texto("IDCONTA");
    texto("CODIGO");
    texto("CODEMPRESA");
    texto("TIPO1");
    texto("TIPO2");
    texto("TIPO3");
    texto("TIPO4");
    texto("ESTORNADO");
    texto("LOOKHISTORICO");
    texto("TRANSFERENCIA");
    numero("VALOR");
    numero("FINO");
    numero("BRUTO");
    numero("SUBTOTALR");
    numero("SUBTOTALF");
    numero("SUBTOTALO");
}

// Rows "id:tipo1:tipo4:valor:fino:bruto"; "~" in tipo4 stands for NULL.
void linhas(MemDataSet& ds, const QStringList& rows) {
    // Every row string needs at least five colon-separated parts, because p[0] to p[4] are indexed
    // directly. A missing sixth part becomes an empty string, which dec turns into a default
    // Decimal.
    for (const QString& l : rows) {
        const QStringList p = l.split(u':');
        const int r = ds.acrescenta();
        ds.defineCelula(r, ds.indiceCampo("IDCONTA"), p[0]);
        ds.defineCelula(r, ds.indiceCampo("TIPO1"), p[1]);
        // Skipping the write leaves the cell null, so the mixtures below can hold both a null
        // TIPO4 ("~") and an empty one ("6:C::7:0").
        if (p[2] != u"~")
            ds.defineCelula(r, ds.indiceCampo("TIPO4"), p[2]);
        ds.defineCelula(r, ds.indiceCampo("VALOR"), dec(p[3]));
        ds.defineCelula(r, ds.indiceCampo("FINO"), dec(p[4]));
        ds.defineCelula(r, ds.indiceCampo("BRUTO"), dec(p.value(5)));
    }
}

// Returns "-" for an unwritten cell and normalized decimal text otherwise. Because percorre builds
// its expectations the same way, 15 and 15.00 compare equal.
QString sub(const MemDataSet& ds, int linha, const char* campo) {
    const db::Value& v = ds.valor(linha, QString::fromLatin1(campo));
    return db::isNull(v) ? QStringLiteral("-") : std::get<Decimal>(v).normalized().toString();
}

} // namespace

// Data-driven tests of the statement routines. The in-memory cases each build their own
// MemDataSet, while the opening-balance cases all read one TestDatabase that initTestCase fills
// once and cleanupTestCase destroys.
class TstExtrato : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void percorre_data();
    void percorre();
    void novaOrdemMudaSubtotaisNaoTotais();
    void saldoAnteriorLinha_data();
    void saldoAnteriorLinha();
    void saldoAnteriorBanco_data();
    void saldoAnteriorBanco();
    void listaExcluidaComTextoMalicioso();
    void relatorioEmOrdemDeIdSemLinhaSintetica();
    void acoes_data();
    void acoes();
    void variavelSaldo_data();
    void variavelSaldo();

private:
    // Owned by the fixture. It must exist before the first lanca call in initTestCase and is
    // deleted in cleanupTestCase.
    TestDatabase* base_ = nullptr;
    void lanca(const QString& emp, const QString& id, const QString& data, const QString& codigo,
               const QString& t1, const QString& t2, const QString& t3, const QVariant& t4, const QString& valor,
               const QString& fino, const QString& bruto = "0");
};

void TstExtrato::initTestCase() {
    base_ = new TestDatabase;
    // Money (TIPO2 R) and gold (O) postings of company 1 around 2024-03-10, and one of company 2.
    lanca("1", "1", "2024-03-01", "10", "C", "R", "C", "C", "100.00", "1.00", "2.00");
    lanca("1", "2", "2024-03-05", "10", "D", "R", "C", "C", "30.50", "0.25", "0.50");
    lanca("1", "3", "2024-03-09", "11", "C", "O", "A", "C", "0", "5.00", "6.00");
    lanca("1", "4", "2024-03-09", "12", "C", "R", "O", "C", "999.00", "9.00");   // gold kind: never
    lanca("1", "5", "2024-03-09", "13", "C", "R", "C", QVariant(), "50.00", "0"); // TIPO4 null
    lanca("1", "6", "2024-03-09", "13", "C", "R", "C", "", "60.00", "0");         // TIPO4 empty
    lanca("1", "7", "2024-03-09", "14", "C", "R", "F", "N", "70.00", "7.00");    // outside the cash
    lanca("1", "8", "2024-03-09", "77", "C", "R", "C", "C", "800.00", "8.00");   // remittance account
    lanca("1", "9", "2024-03-10", "10", "C", "R", "C", "C", "1000.00", "0");     // on the start date
    lanca("1", "10", "2024-03-20", "10", "D", "R", "C", "C", "1.00", "0");       // after
    lanca("2", "11", "2024-03-01", "10", "C", "R", "C", "C", "5000.00", "0");    // another company
    lanca("1", "12", "2024-03-02", "10", "X", "R", "C", "C", "3.00", "0");       // neither C nor D
}

// The shared session is cleared after the database goes, so later test classes start without state
// left by this one.
void TstExtrato::cleanupTestCase() {
    delete base_;
    sessao().limpa();
}

void TstExtrato::lanca(const QString& emp, const QString& id, const QString& data, const QString& codigo,
                       const QString& t1, const QString& t2, const QString& t3, const QVariant& t4,
                       const QString& valor, const QString& fino, const QString& bruto) {
    // Each posting commits in its own transaction, so every later slot sees all twelve rows
    // regardless of run order.
    db::Transaction t(base_->conexao());
    db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " bruto, estornado) values (:e, :i, :d, :c, :t1, :t2, :t3, :t4, :v, :f, :b, 'N')");
    q.bind("e", emp).bind("i", id).bind("d", QDate::fromString(data, Qt::ISODate)).bind("c", codigo);
    q.bind("t1", t1).bind("t2", t2).bind("t3", t3);
    // An invalid QVariant binds SQL null, while an empty string is bound as text. That is the only
    // thing separating ids 5 and 6.
    q.bind("t4", t4.isValid() ? db::Value(t4.toString()) : db::Value{});
    q.bind("v", dec(valor)).bind("f", dec(fino)).bind("b", dec(bruto));
    q.execute();
    t.commit();
}

// Each row gives a policy name, an opening balance and the expected credits, debits, current
// balance and SUBTOTALR column after one walk.
void TstExtrato::percorre_data() {
    QTest::addColumn<QString>("politica");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("anterior");
    // Expected: credits/debits/current of VALOR, then the subtotal column per row ("-" unwritten).
    QTest::addColumn<QString>("creditos");
    QTest::addColumn<QString>("debitos");
    QTest::addColumn<QString>("atual");
    QTest::addColumn<QStringList>("subtotais");

    // The row with id 0 and TIPO4 A stands in for the opening row in every case that uses this
    // mixture, and it is never written to.
    const QStringList mistura{"0:C:A:0:0", "1:C:C:10:1", "2:D:C:3:0.5", "3:X:C:2:0", "4:C:N:100:0",
                              "5:C:~:1000:0", "6:C::7:0", "7:D:C:1.5:0"};
    // Money cash book: TIPO4 "C" counts, any non-credit subtracts; the opening row never counts.
    QTest::newRow("caixa") << "tipo4" << mistura << "5" << "10" << "6.5" << "8.5"
                           << QStringList{"-", "15", "12", "10", "-", "-", "-", "8.5"};
    // The cash report: only "D" subtracts, so "X" keeps the running value.
    QTest::newRow("so debito") << "tipo4-sod" << mistura << "5" << "10" << "4.5" << "10.5"
                               << QStringList{"-", "15", "12", "12", "-", "-", "-", "10.5"};
    // Every row counts (gold cash book), the opening row still not.
    QTest::newRow("todas") << "todas" << mistura << "0" << "1117" << "6.5" << "1110.5"
                           << QStringList{"-", "10", "7", "5", "105", "1105", "1112", "1110.5"};
    // Only TIPO1 "C"/"D".
    QTest::newRow("tipo1") << "tipo1" << mistura << "0" << "1117" << "4.5" << "1112.5"
                           << QStringList{"-", "10", "7", "-", "107", "1107", "1114", "1112.5"};
    // Starting at 0 although the opening is 100.
    QTest::newRow("inicia em zero") << "zero" << QStringList{"1:C:C:10:0", "2:D:C:4:0"} << "100" << "10" << "4"
                                    << "106" << QStringList{"10", "6"};
    // Signed values (gold cash book): the debit arrives negative, debits still positive.
    QTest::newRow("com sinal") << "sinal" << QStringList{"1:C:C:10:0", "2:D:C:-4:0", "3:D:C:-1:0"} << "2" << "10"
                               << "5" << "7" << QStringList{"12", "8", "7"};
}

// Builds the rows, maps the policy name onto PoliticaExtrato flags and walks once. It then checks
// the totals and, cell by cell, only the SUBTOTALR column. SUBTOTALF is written but not checked
// here.
void TstExtrato::percorre() {
    QFETCH(QString, politica);
    QFETCH(QStringList, rows);
    QFETCH(QString, anterior);
    QFETCH(QString, creditos);
    QFETCH(QString, debitos);
    QFETCH(QString, atual);
    QFETCH(QStringList, subtotais);
    MemDataSet ds;
    campos(ds);
    linhas(ds, rows);
    PoliticaExtrato p;
    p.subtotalValor = "SUBTOTALR";
    p.subtotalFino = "SUBTOTALF";
    // "caixa" matches no branch, so it runs with the default flags.
    if (politica == u"tipo4-sod")
        p.soDebitoSubtrai = true;
    else if (politica == u"todas")
        p.contaSoTipo4C = false;
    else if (politica == u"tipo1") {
        p.contaSoTipo4C = false;
        p.contaSoTipo1CD = true;
    } else if (politica == u"zero")
        p.iniciaNoAnterior = false;
    else if (politica == u"sinal") {
        p.valoresComSinal = true;
        p.contaSoTipo4C = false;
    }
    // Only the valor part of the opening is given; fino and bruto stay default.
    const TotaisExtrato t = PercorreExtrato(ds, p, SaldoExtrato{dec(anterior), {}, {}});
    QCOMPARE(t.creditos.valor, dec(creditos));
    QCOMPARE(t.debitos.valor, dec(debitos));
    QCOMPARE(t.atual().valor, dec(atual));
    // The period figure is credits minus debits and does not include the opening balance.
    QCOMPARE(t.periodo().valor, dec(creditos) - dec(debitos));
    QStringList obtidos;
    for (int i = 0; i < ds.count(); ++i)
        obtidos << sub(ds, i, "SUBTOTALR");
    QStringList esperados;
    for (const QString& s : subtotais)
        esperados << (s == u"-" ? s : dec(s).normalized().toString());
    QCOMPARE(obtidos, esperados);
}

// Walks the same rows twice in two orders. Running subtotals follow row order, while the credit
// and debit totals do not.
void TstExtrato::novaOrdemMudaSubtotaisNaoTotais() {
    MemDataSet ds;
    campos(ds);
    linhas(ds, {"1:C:C:10:1", "2:D:C:3:0.5", "3:C:C:7:2"});
    PoliticaExtrato p;
    p.subtotalValor = "SUBTOTALR";
    p.subtotalFino = "SUBTOTALF";
    const TotaisExtrato a = PercorreExtrato(ds, p, {});
    QCOMPARE(sub(ds, 0, "SUBTOTALR"), dec("10").normalized().toString());
    // After the descending sort the rows are 10, 7, 3(D). Row 1 is 10+7=17, and row 2's SUBTOTALF
    // is 1+2-0.5=2.5.
    ds.ordena("VALOR", false); // 10, 7, 3
    const TotaisExtrato b = PercorreExtrato(ds, p, {});
    QCOMPARE(sub(ds, 1, "SUBTOTALR"), dec("17").normalized().toString());
    QCOMPARE(sub(ds, 2, "SUBTOTALF"), dec("2.5").normalized().toString());
    QCOMPARE(a.creditos, b.creditos);
    QCOMPARE(a.debitos, b.debitos);
    // With an empty opening, 10+7-3=14.
    QCOMPARE(b.atual().valor, dec("14"));
}

void TstExtrato::saldoAnteriorLinha_data() {
    QTest::addColumn<QString>("anterior");
    QTest::addColumn<QString>("tipo1");
    QTest::newRow("zero") << "0" << "C";
    QTest::newRow("positivo") << "12.34" << "C";
    QTest::newRow("um centavo negativo") << "-0.01" << "D";
}

// Inserts the opening row into a one-posting set and checks every fixed column it fills.
void TstExtrato::saldoAnteriorLinha() {
    QFETCH(QString, anterior);
    QFETCH(QString, tipo1);
    MemDataSet ds;
    campos(ds);
    linhas(ds, {"5:C:C:10:1"});
    // The returned 0 is the index of the new row, which goes in above the existing posting. The
    // map sets extra columns, here TRANSFERENCIA.
    QCOMPARE(InsereSaldoAnterior(ds, {dec(anterior), dec("3"), {}}, "LOOKHISTORICO",
                                 {{"TRANSFERENCIA", QStringLiteral("N")}}),
             0);
    QCOMPARE(ds.count(), 2);
    // TIPO1 is C for zero and positive openings and D for -0.01, so the sign alone picks the case.
    QCOMPARE(std::get<QString>(ds.valor(0, "TIPO1")), tipo1);
    QCOMPARE(std::get<QString>(ds.valor(0, "IDCONTA")), QString("0"));
    QCOMPARE(std::get<QString>(ds.valor(0, "CODIGO")), QString("0"));
    QCOMPARE(std::get<QString>(ds.valor(0, "CODEMPRESA")), QString("SA"));
    QCOMPARE(std::get<QString>(ds.valor(0, "TIPO2")), QString("R"));
    QCOMPARE(std::get<QString>(ds.valor(0, "TIPO3")), QString("A"));
    QCOMPARE(std::get<QString>(ds.valor(0, "TIPO4")), QString("A"));
    QCOMPARE(std::get<QString>(ds.valor(0, "LOOKHISTORICO")), QString("S A L D O   A N T E R I O R"));
    QCOMPARE(std::get<QString>(ds.valor(0, "TRANSFERENCIA")), QString("N"));
    // The opening valor lands in SUBTOTALR while VALOR stays null, so the row shows the balance
    // only in the running column.
    QCOMPARE(std::get<Decimal>(ds.valor(0, "SUBTOTALR")), dec(anterior));
    QVERIFY(db::isNull(ds.valor(0, "VALOR")));
    QVERIFY(db::isNull(ds.valor(0, "ESTORNADO")));
    // LinhaSintetica recognises the inserted row and not the posting below it.
    QVERIFY(LinhaSintetica(ds, 0));
    QVERIFY(!LinhaSintetica(ds, 1));
}

// "com ouro" drops the TIPO2 condition, so id 3 adds fino 5 and bruto 6 to the remittance-excluded
// figures: 0.75+5=5.75 and 1.50+6=7.50. "sem tipo4" adds ids 5, 6 and 7 for valor
// 69.50+50+60+70=249.50 and fino 0.75+7=7.75.
void TstExtrato::saldoAnteriorBanco_data() {
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QStringList>("tipo2");
    QTest::addColumn<QStringList>("tipo4");
    QTest::addColumn<QString>("excluidas");
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("fino");
    QTest::addColumn<QString>("bruto");
    // For the first case, fino is 1-0.25+8=8.75 and bruto is 2-0.50+0=1.50. Id 8 takes lanca's
    // default bruto of 0.
    const QDate d10(2024, 3, 10);
    // Cash money: ids 1, 2, 8 (100 - 30.50 + 800); X (id 12) counts nothing; null/empty TIPO4, the
    // gold kind, the posting on the start date and after it stay out.
    QTest::newRow("caixa so dinheiro") << "1" << QStringList{"R"} << QStringList{"C"} << "" << d10 << "869.50"
                                       << "8.75" << "1.50";
    // Excluding id 8's code 77 gives valor 869.50-800=69.50 and fino 8.75-8=0.75, with bruto
    // unchanged. The quoted, comma-separated form is accepted here, and the plain "77" form in the
    // later rows.
    QTest::newRow("remessa excluida") << "1" << QStringList{"R"} << QStringList{"C"} << "'77', '99'" << d10
                                      << "69.50" << "0.75" << "1.50";
    // MOSTRAOURO_CAIXA_DH other than "N": the gold posting of kind A counts too.
    QTest::newRow("com ouro") << "1" << QStringList{} << QStringList{"C"} << "77" << d10 << "69.50" << "5.75"
                              << "7.50";
    // Only id 11 belongs to company 2, so its values come back unchanged.
    QTest::newRow("outra empresa") << "2" << QStringList{"R"} << QStringList{"C"} << "" << d10 << "5000.00"
                                   << "0" << "0";
    // An invalid start date gives all zeros rather than every posting.
    QTest::newRow("sem data") << "1" << QStringList{"R"} << QStringList{"C"} << "" << QDate() << "0" << "0"
                              << "0";
    // The gold cash book's opening has no TIPO4 condition: "N" (id 7) counts.
    QTest::newRow("sem tipo4") << "1" << QStringList{"R"} << QStringList{} << "77" << d10 << "249.50" << "7.75"
                               << "1.50";
}

// The TIPO3 list is the same in every case, and it keeps id 4 (TIPO3 O) out of all results.
void TstExtrato::saldoAnteriorBanco() {
    QFETCH(QString, empresa);
    QFETCH(QStringList, tipo2);
    QFETCH(QStringList, tipo4);
    QFETCH(QString, excluidas);
    QFETCH(QDate, inicio);
    QFETCH(QString, valor);
    QFETCH(QString, fino);
    QFETCH(QString, bruto);
    FiltroExtrato f;
    f.codEmpresa = empresa;
    f.tipo2 = tipo2;
    f.tipo3 = QStringList{"A", "B", "C", "D", "F"};
    f.tipo4 = tipo4;
    f.contasExcluidas = CodigosContaLista(excluidas);
    db::Transaction t(base_->conexao());
    const SaldoExtrato s = SaldoAnteriorExtrato(t, f, inicio);
    QCOMPARE(s.valor, dec(valor));
    QCOMPARE(s.fino, dec(fino));
    QCOMPARE(s.bruto, dec(bruto));
}

// Checks that text shaped like SQL neither widens nor narrows the opening-balance query.
void TstExtrato::listaExcluidaComTextoMalicioso() {
    FiltroExtrato f;
    f.codEmpresa = "1";
    f.tipo2 = {"R"};
    f.tipo4 = {"C"};
    f.tipo3 = {"A", "B", "C", "D", "F"};
    db::Transaction t(base_->conexao());
    const SaldoExtrato limpo = SaldoAnteriorExtrato(t, f, QDate(2024, 3, 10));
    // CodigosContaLista rejects this text as a whole and yields an empty list, so the result
    // equals the unfiltered one.
    f.contasExcluidas = CodigosContaLista("1') or (1=1");
    QVERIFY(f.contasExcluidas.isEmpty());
    QCOMPARE(SaldoAnteriorExtrato(t, f, QDate(2024, 3, 10)), limpo);
    // Even when handed in as a code, the text is a bound value that names no account.
    f.contasExcluidas = QStringList{"1') or (1=1"};
    QCOMPARE(SaldoAnteriorExtrato(t, f, QDate(2024, 3, 10)), limpo);
    ParametrosSQL params;
    // The clause carries the excluded codes as named parameters prefixed FE, and never as the
    // codes' text.
    const QString sql = ClausulaFiltroExtrato(f, params);
    QVERIFY(!sql.contains("1=1"));
    QVERIFY(sql.contains("a.codigo not in (:FE"));
}

// Checks that the report adapter prints in its own order, skips the opening row and computes its
// own subtotals, without touching the grid it reads.
void TstExtrato::relatorioEmOrdemDeIdSemLinhaSintetica() {
    MemDataSet ds;
    campos(ds);
    linhas(ds, {"10:C:C:5:0", "9:D:C:2:0", "100:C:C:1:0"});
    InsereSaldoAnterior(ds, {dec("20"), {}, {}}, "LOOKHISTORICO");
    PoliticaExtrato grade;
    grade.subtotalValor = "SUBTOTALR";
    PercorreExtrato(ds, grade, {dec("20"), {}, {}});
    // Ascending with null first gives the opening row, then id 100 (1), id 9 (2) and id 10 (5).
    // That is why row 2 is id 9 below.
    ds.ordena("VALOR", true); // the grid sorted by value: 2, 1, 5 after the opening row (null first)
    const QStringList antes{sub(ds, 0, "SUBTOTALR"), sub(ds, 1, "SUBTOTALR"), sub(ds, 2, "SUBTOTALR"),
                            sub(ds, 3, "SUBTOTALR")};

    RelatorioMemDataSet rel("qrconta", ds);
    // The expected order 9, 10, 100 is numeric; ordering as text would put "9" last.
    rel.defineOrdem("IDCONTA");
    rel.defineExclusao([](const MemDataSet& d, int r) { return LinhaSintetica(d, r); });
    rel.recarrega();
    QCOMPARE(rel.rowCount(), 3);
    QStringList ids;
    for (int i = 0; i < rel.rowCount(); ++i)
        ids << rel.value(i, "IDCONTA").toString();
    QCOMPARE(ids, (QStringList{"9", "10", "100"}));
    PoliticaExtrato impressao;
    impressao.soDebitoSubtrai = true;
    impressao.subtotalValor = "SUBTOTALR";
    // Trace: 20-2=18, 18+5=23, 23+1=24. Under soDebitoSubtrai only the D row subtracts.
    const TotaisExtrato t = PreencheSubtotaisRelatorio(rel, impressao, {dec("20"), {}, {}});
    QCOMPARE(rel.value(0, "SUBTOTALR").value<Decimal>(), dec("18"));
    QCOMPARE(rel.value(1, "SUBTOTALR").value<Decimal>(), dec("23"));
    QCOMPARE(rel.value(2, "SUBTOTALR").value<Decimal>(), dec("24"));
    QCOMPARE(t.atual().valor, dec("24"));
    // The grid keeps its order, subtotals and opening row.
    QCOMPARE(ds.count(), 4);
    QCOMPARE((QStringList{sub(ds, 0, "SUBTOTALR"), sub(ds, 1, "SUBTOTALR"), sub(ds, 2, "SUBTOTALR"),
                          sub(ds, 3, "SUBTOTALR")}),
             antes);
    QCOMPARE(std::get<QString>(ds.valor(2, "IDCONTA")), QString("9"));
    // Reading a value twice gives the same (a second render pass prints the same subtotals).
    QCOMPARE(rel.value(1, "SUBTOTALR"), rel.value(1, "SUBTOTALR"));
}

// Each row gives an action, the ESTORNADO flag, whether the user holds the right, the row id and
// the expected outcome. The last two columns are the expected message text and title; empty text
// means no message at all.
void TstExtrato::acoes_data() {
    QTest::addColumn<int>("acao");
    QTest::addColumn<QString>("estornado");
    QTest::addColumn<bool>("direito");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("permitido");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("titulo");
    const int e = int(AcaoLancamento::Editar), a = int(AcaoLancamento::Apagar), s = int(AcaoLancamento::Estornar);
    QTest::newRow("editar ok") << e << "N" << true << "7" << true << "" << "";
    QTest::newRow("editar sem direito") << e << "N" << false << "7" << false
                                        << "Usuário sem permissão para editar lançamento." << "Acesso Negado";
    QTest::newRow("apagar sem direito") << a << "N" << false << "7" << false << "Usuário sem permissão para deleção"
                                        << "Acesso Negado";
    QTest::newRow("estornar sem direito") << s << "N" << false << "7" << false
                                          << "Usuário sem permissão para estorno" << "Acesso Negado";
    QTest::newRow("estornado S") << a << "S" << true << "7" << false << "Lançamento já estornado"
                                 << "Impossível continuar.";
    QTest::newRow("estorno E") << s << "E" << true << "7" << false << "Lançamento já estornado"
                               << "Impossível continuar.";
    // An empty ESTORNADO is refused like S and E; only N passes.
    QTest::newRow("estornado vazio") << e << "" << true << "7" << false << "Lançamento já estornado"
                                     << "Impossível continuar.";
    // Id "0" is the id InsereSaldoAnterior gives the opening row, and "" means no row. Both are
    // refused without a message.
    QTest::newRow("linha sintetica") << a << "N" << true << "0" << false << "" << "";
    QTest::newRow("sem linha") << a << "N" << true << "" << false << "" << "";
}

void TstExtrato::acoes() {
    QFETCH(int, acao);
    QFETCH(QString, estornado);
    QFETCH(bool, direito);
    QFETCH(QString, id);
    QFETCH(bool, permitido);
    QFETCH(QString, texto);
    QFETCH(QString, titulo);
    Sessao s;
    s.NomeUsuario = "JOSE";
    // One flag grants or withholds all three rights, so each case tests only the right its action
    // needs.
    s.LibEditaLancConta = s.LibDelecaoLancConta = s.LibEstornoLanc = direito;
    ScriptedMensagens msg;
    AcoesLancamento acoes(msg, s);
    QCOMPARE(acoes.permite(AcaoLancamento(acao), LinhaLancamento{id, "10", estornado}), permitido);
    if (texto.isEmpty()) {
        QVERIFY(msg.registros.isEmpty());
    } else {
        QCOMPARE(msg.registros.size(), 1);
        // The message text starts with the user name, a comma and CRLF before the fixed text.
        QCOMPARE(msg.ultimo().texto, "JOSE, \r\n" + texto);
        QCOMPARE(msg.ultimo().titulo, titulo);
    }
}

// A name is a balance word followed by a one-letter suffix, matched regardless of case. It
// resolves only when the suffix equals the one passed in, and it reads the SaldoExtrato part
// chosen by the member pointer.
void TstExtrato::variavelSaldo_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("parte"); // V valor, F fino, B bruto
    QTest::addColumn<QString>("sufixo");
    QTest::addColumn<QString>("esperado"); // "-": not a balance of that part
    QTest::newRow("anterior real") << "SAnteriorR" << "V" << "R" << "10";
    QTest::newRow("qualquer caixa") << "creditosr" << "V" << "R" << "20";
    QTest::newRow("debitos bruto") << "DEBITOSO" << "B" << "O" << "50";
    // Current is opening plus credits minus debits on fino: 1+2-0.5=2.5.
    QTest::newRow("atual = anterior + creditos - debitos") << "SAtualF" << "F" << "F" << "2.5";
    // The name ends in R but the suffix passed is F, so nothing resolves.
    QTest::newRow("outro sufixo") << "SAtualR" << "F" << "F" << "-";
    QTest::newRow("outro nome") << "Saldo" << "V" << "R" << "-";
}

void TstExtrato::variavelSaldo() {
    QFETCH(QString, nome);
    QFETCH(QString, parte);
    QFETCH(QString, sufixo);
    QFETCH(QString, esperado);
    TotaisExtrato t;
    t.anterior = {dec("10"), dec("1"), dec("100")};
    t.creditos = {dec("20"), dec("2"), dec("200")};
    t.debitos = {dec("5"), dec("0.5"), dec("50")};
    // A pointer to member selects which part of each SaldoExtrato VariavelSaldoExtrato reads.
    Decimal SaldoExtrato::*campo = parte == u"V" ? &SaldoExtrato::valor
                                   : parte == u"F" ? &SaldoExtrato::fino
                                                   : &SaldoExtrato::bruto;
    const std::optional<QVariant> v = VariavelSaldoExtrato(nome, t, campo, sufixo);
    // An empty optional is shown as "-" to match the expectation column.
    QCOMPARE(v ? v->value<Decimal>().normalized().toString() : QStringLiteral("-"), esperado);
}

QTEST_GUILESS_MAIN(TstExtrato)
#include "tst_extrato.moc"
