// Payment orders without widgets: the list's filters, typed searches, totals, marks, calculated
// columns and title-click cycle; the entry form's arithmetic, checks and saves; proof files; the
// payee search. Two companies share order, account and user codes.

#include "core/schema/atualizacaobd.h"
#include "core/ufuncoes.h"
#include "core/udm.h"
#include "payorders/comprovantesop.h"
#include "payorders/favorecidosop.h"
#include "payorders/gravacaoop.h"
#include "payorders/opsdados.h"
#include "core/ui/gradedados.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <set>

namespace {

// One seeded order, written as text and small integers so each entry reads like the row it
// becomes; the converters below turn the null markers into SQL NULL before binding.
struct Ordem {
    const char* empresa;
    const char* codops;
    const char* emissao;
    const char* valor;
    const char* taxa;
    int situacao; // -1: NULL
    int tipo;     // -1: NULL
    const char* sel; // nullptr: NULL
    const char* favorecido;
    const char* conta;
    const char* banco;
    const char* debito;
    const char* credito;
    int pixtipo; // -1: NULL
    const char* pixchave;
};

// Company 1 holds orders 1 to 8: 1, 2, 3, 4, 5 and 8 fall in March 2024, 6 sits at April 1 00:00
// and 7 at February 29 23:59, just outside the month on each side. Company 2 has order 1 with the
// same code, account 123 and debit 10, so a query or join that loses the company shows up in the
// counts.
const Ordem Ordens[] = {
    {"1", "1", "2024-03-05 10:00:00", "100", "1", -1, -1, nullptr, "ANA", "123", "BRADESCO", "10", "20", -1, nullptr},
    {"1", "2", "2024-03-10 23:59:00", "200", "2", 0, 3, "1", "O'BRIEN", nullptr, nullptr, nullptr, nullptr, 0,
     "12345678901"},
    {"1", "3", "2024-03-31 23:59:59", "300", "0", 1, 1, "1", "CARLOS", nullptr, "ITAU", nullptr, nullptr, -1, nullptr},
    {"1", "4", "2024-03-15 12:00:00", "400", "0", 2, 2, "0", "DORA", nullptr, nullptr, nullptr, nullptr, -1, nullptr},
    {"1", "5", "2024-03-20 12:00:00", "500", "5", 3, 3, nullptr, "EVA", nullptr, nullptr, nullptr, nullptr, 0,
     "12.345.678/0001-90"},
    {"1", "6", "2024-04-01 00:00:00", "600", "0", 0, 0, nullptr, "ANA MARIA", "999", "ITAU", nullptr, nullptr, -1,
     nullptr},
    {"1", "7", "2024-02-29 23:59:00", "700", "0", 0, 0, nullptr, "FABIO", nullptr, nullptr, nullptr, nullptr, -1,
     nullptr},
    {"1", "8", "2024-03-05 08:00:00", "800", "0", -1, 3, nullptr, "ANA", "456", "CAIXA", "11", "20", -1, "X"},
    {"2", "1", "2024-03-05 09:00:00", "9000", "9", 0, 0, nullptr, "OUTRA", "123", "ITAU", "10", nullptr, -1, nullptr},
};

// A null pointer gives an empty db::Value, which is bound as NULL; any other text is read as
// UTF-8, so the quote in O'BRIEN goes through unchanged.
db::Value texto(const char* s) {
    return s ? db::Value(QString::fromUtf8(s)) : db::Value{};
}
// Any negative number stands for NULL here, matching the -1 markers in Ordem; zero and up are
// bound as 64-bit integers.
db::Value inteiro(int v) {
    return v < 0 ? db::Value{} : db::Value(qint64(v));
}

// Reads CODOPS of every row as text into a set, so the comparisons check which orders appear, not
// how many rows carry each one.
std::set<QString> codigos(const MemDataSet& ds) {
    std::set<QString> r;
    for (int i = 0; i < ds.count(); ++i)
        r.insert(db::textoDe(ds.valor(i, "CODOPS")));
    return r;
}

// Sorts by toInt so "10" follows "9", which plain string order would not do; for example {"10",
// "2", "9"} gives "2,9,10".
QString juntos(const std::set<QString>& s) {
    QStringList l(s.begin(), s.end());
    std::sort(l.begin(), l.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return l.join(",");
}

Decimal dec(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

} // namespace

// Qt Test runs these slots in declaration order, and later ones depend on rows earlier ones leave
// behind: orders 9 and 10 from insereEAudita, the payee 'ALTERADO' and the reset marks, so
// reordering the slots changes the results.
class TstOpsDados : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void filtrar_data();
    void filtrar();
    void buscaDigitada();
    void totais();
    void listaDaOutraEmpresaPorCodigoCompartilhado();
    void cicloTitulo_data();
    void cicloTitulo();
    void camposCalculados_data();
    void camposCalculados();
    void marcaVistaPorOutraConexao();
    void marcaTodas();

    void precoPadrao_data();
    void precoPadrao();
    void aritmetica();
    void verificacoes_data();
    void verificacoes();
    void insereEAudita();
    void alteraEApagaCodigo();
    void alteracaoRecusadaDepoisDeFechada();
    void erroNaoGravaNada();
    void ultimaOPDaConta();

    void comprovanteSubstituido();
    void comprovanteNomeSeguro_data();
    void comprovanteNomeSeguro();
    void comprovanteSemAbridorParaSh();
    void comprovanteNomeLongoGuardaExtensao();

    void favorecidos();
    void indices();
    void indicesNumBancoSemEles();

private:
    // Count helper that reads through a separate connection; see its definition.
    int conta(const QString& sql);
    // Both are created in initTestCase and deleted in cleanupTestCase; dm_ holds the shared
    // transaction that the classes under test receive.
    TestDatabase* base_ = nullptr;
    TDM* dm_ = nullptr;
};

// Sets the session to company 1, user 1 and 2024-03-05, then seeds users, people and orders in the
// shared transaction.
void TstOpsDados::initTestCase() {
    base_ = new TestDatabase;
    dm_ = new TDM;
    dm_->AbreConexoes(base_->params());
    sessao().CodEmpresa = "1";
    sessao().CodUsuario = "1";
    sessao().NomeUsuario = "ANA";
    sessao().Terminal = "TESTE";
    sessao().DataLancamento = QDate(2024, 3, 5);
    sessao().DataDigitacao = QDate(2024, 3, 5);
    // User code '1' exists in both companies under different names, ANA and BIA, so the USUARIO
    // join can be checked per company.
    for (const char* e : {"1", "2"})
        dm_->ExecutaSQL("insert into usuario (codempresa, codusuario, usuario) values (:e, '1', :u)",
                        {{"e", QString(e)}, {"u", QString(QLatin1String(e) == "1" ? "ANA" : "BIA")}});
    // Accounts 10 and 20 exist in both companies with different names, which lets DEBITO_DESCRICAO
    // prove it joined on the order's own company.
    const char* pessoas[][3] = {{"1", "10", "DEB UM"}, {"1", "11", "DEB ONZE"}, {"1", "20", "CRED VINTE"},
                                {"2", "10", "DEB OUTRA"}, {"2", "20", "CRED OUTRA"}};
    for (auto& p : pessoas)
        dm_->ExecutaSQL("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values (:e, :c, 'C', :n, '2')",
                        {{"e", QString(p[0])}, {"c", QString(p[1])}, {"n", QString(p[2])}});
    // Every order is saved by user '1', the code both companies share.
    for (const Ordem& o : Ordens)
        dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, taxa, situacao, tipopagamento, sel,"
                        " favorecido, conta, banco, debito_codigo, credito_codigo, pixtipo, pixchave, codusuario)"
                        " values (:e, :c, :em, :v, :t, :s, :tp, :sel, :f, :co, :b, :d, :cr, :pt, :pc, '1')",
                        {{"e", texto(o.empresa)},
                         {"c", texto(o.codops)},
                         {"em", QDateTime::fromString(QString::fromLatin1(o.emissao), "yyyy-MM-dd hh:mm:ss")},
                         {"v", dec(o.valor)},
                         {"t", dec(o.taxa)},
                         {"s", inteiro(o.situacao)},
                         {"tp", inteiro(o.tipo)},
                         {"sel", texto(o.sel)},
                         {"f", texto(o.favorecido)},
                         {"co", texto(o.conta)},
                         {"b", texto(o.banco)},
                         {"d", texto(o.debito)},
                         {"cr", texto(o.credito)},
                         {"pt", inteiro(o.pixtipo)},
                         {"pc", texto(o.pixchave)}});
    // Committed so that conta(), which reads on its own connection, sees the seeded rows.
    dm_->trans().commit();
}

void TstOpsDados::cleanupTestCase() {
    delete dm_;
    delete base_;
    sessao().limpa();
}

// Opens a new connection and transaction on each call, so it sees only committed data; it takes
// the first column of the first row, so the query must return exactly one row.
int TstOpsDados::conta(const QString& sql) {
    db::Connection c;
    c.open(base_->params());
    db::Transaction t(c);
    db::Query q(t, sql);
    q.execute();
    q.next();
    return int(q.asInt(q.columnName(0)));
}

// marcadas is 0 for all, 1 for marked and 2 for unmarked; situacao and tipo are the stored code
// plus one, with 0 meaning all; for example situacao 4 matches stored 3 (order 5) and tipo 4
// matches stored 3, Pix (orders 2, 5 and 8).
void TstOpsDados::filtrar_data() {
    QTest::addColumn<int>("marcadas");
    QTest::addColumn<int>("situacao");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QDate>("de");
    QTest::addColumn<QDate>("ate");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("busca");
    QTest::addColumn<QString>("debito");
    QTest::addColumn<QString>("credito");
    QTest::addColumn<QString>("esperado");
    const QDate d1(2024, 3, 1), d31(2024, 3, 31);
    // March alone gives orders 1, 2, 3, 4, 5 and 8; orders 6 and 7 sit just outside the period.
    QTest::newRow("marco") << 0 << 0 << 0 << d1 << d31 << "EMISSAO" << "" << "" << "" << "1,2,3,4,5,8";
    QTest::newRow("marcadas") << 1 << 0 << 0 << d1 << d31 << "EMISSAO" << "" << "" << "" << "2,3";
    // Unmarked takes sel '0' and NULL alike: order 4 holds '0', while 1, 5 and 8 hold NULL.
    QTest::newRow("desmarcadas") << 2 << 0 << 0 << d1 << d31 << "EMISSAO" << "" << "" << "" << "1,4,5,8";
    // Open matches stored 0 and NULL: order 2 holds 0, while 1 and 8 hold NULL.
    QTest::newRow("abertas com nulas") << 0 << 1 << 0 << d1 << d31 << "EMISSAO" << "" << "" << "" << "1,2,8";
    QTest::newRow("canceladas") << 0 << 4 << 0 << d1 << d31 << "EMISSAO" << "" << "" << "" << "5";
    // Deposit matches stored 0 or NULL; orders 6 and 7 hold 0 but lie outside March, which leaves
    // only order 1 with its NULL.
    QTest::newRow("deposito com nulo") << 0 << 0 << 1 << d1 << d31 << "EMISSAO" << "" << "" << "" << "1";
    QTest::newRow("pix") << 0 << 0 << 4 << d1 << d31 << "EMISSAO" << "" << "" << "" << "2,5,8";
    // The final date covers its whole day, so order 3 at 23:59:59 is included when the period
    // starts and ends on March 31.
    QTest::newRow("23:59:59 do ultimo dia") << 0 << 0 << 0 << d31 << d31 << "EMISSAO" << "" << "" << "" << "3";
    QTest::newRow("um dia 23:59") << 0 << 0 << 0 << QDate(2024, 3, 10) << QDate(2024, 3, 10) << "EMISSAO" << ""
                                  << "" << "" << "2";
    // Two invalid dates drop the period altogether, bringing in orders 6 and 7.
    QTest::newRow("sem datas") << 0 << 0 << 0 << QDate() << QDate() << "EMISSAO" << "" << "" << ""
                               << "1,2,3,4,5,6,7,8";
    QTest::newRow("debito") << 0 << 0 << 0 << d1 << d31 << "EMISSAO" << "" << "10" << "" << "1";
    // Credit 20 matches orders 1 and 8; company 2's order 1 has no credit and belongs to another
    // company.
    QTest::newRow("credito") << 0 << 0 << 0 << d1 << d31 << "EMISSAO" << "" << "" << "20" << "1,8";
    // The quote is matched literally, both with letters after it and on its own.
    QTest::newRow("aspa no texto") << 0 << 0 << 0 << d1 << d31 << "FAVORECIDO" << "O'B" << "" << "" << "2";
    QTest::newRow("so aspa") << 0 << 0 << 0 << d1 << d31 << "FAVORECIDO" << "'" << "" << "" << "2";
    // With EMISSAO as the search column, the search text is not applied.
    QTest::newRow("texto com EMISSAO ignorado") << 0 << 0 << 0 << d1 << d31 << "EMISSAO" << "zzz" << "" << ""
                                                << "1,2,3,4,5,8";
    // A column name outside the search map, here one carrying SQL text, is ignored, and the rows
    // equal the plain March list.
    QTest::newRow("coluna sem mapa ignorada") << 0 << 0 << 0 << d1 << d31 << "USUARIO) or (1=1" << "zzz" << ""
                                              << "" << "1,2,3,4,5,8";
    QTest::newRow("banco") << 0 << 0 << 0 << d1 << d31 << "BANCO" << "ITA" << "" << "" << "3";
    // Marked, stored situacao 1 and stored tipo 1 hold together only for order 3.
    QTest::newRow("combinado") << 1 << 2 << 2 << d1 << d31 << "EMISSAO" << "" << "" << "" << "3";
}

void TstOpsDados::filtrar() {
    QFETCH(int, marcadas);
    QFETCH(int, situacao);
    QFETCH(int, tipo);
    QFETCH(QDate, de);
    QFETCH(QDate, ate);
    QFETCH(QString, campo);
    QFETCH(QString, busca);
    QFETCH(QString, debito);
    QFETCH(QString, credito);
    QFETCH(QString, esperado);
    // The second argument is the company whose orders are listed.
    ConsultaOP c(dm_->trans(), "1");
    MemDataSet ds;
    FiltroOP f;
    f.marcadas = marcadas;
    f.situacao = situacao;
    f.tipoPagamento = tipo;
    f.dataInicial = de;
    f.dataFinal = ate;
    f.campoBusca = campo;
    f.textoBusca = busca;
    f.codDebito = debito;
    f.codCredito = credito;
    c.filtra(ds, f);
    QCOMPARE(juntos(codigos(ds)), esperado);
}

// Typed searches, which replace the rows in the data set with each call.
void TstOpsDados::buscaDigitada() {
    ConsultaOP c(dm_->trans(), "1");
    MemDataSet ds;
    // The typed search ignores the period and every other filter.
    c.localizaTexto(ds, "FAVORECIDO", "ANA");
    // ANA, ANA MARIA and ANA again; order 6 is dated April 1, which shows the period is not
    // applied.
    QCOMPARE(juntos(codigos(ds)), QString("1,6,8"));
    // An empty text on CODOPS lists all eight orders of company 1 and none of company 2.
    c.localizaTexto(ds, "CODOPS", "");
    QCOMPARE(juntos(codigos(ds)), QString("1,2,3,4,5,6,7,8"));
    // Dates are read day first; a timestamp is compared by its day.
    QVERIFY(c.localizaData(ds, "EMISSAO", "05/03/2024"));
    QCOMPARE(juntos(codigos(ds)), QString("1,8"));
    QVERIFY(c.localizaData(ds, "EMISSAO", "31/03/2024"));
    QCOMPARE(juntos(codigos(ds)), QString("3"));
    // A bad date reads nothing: the rows stay as they were.
    QVERIFY(!c.localizaData(ds, "EMISSAO", "31/02/2024"));
    QVERIFY(!c.localizaData(ds, "EMISSAO", "abc"));
    // The data set still holds order 3 from the last good date.
    QCOMPARE(juntos(codigos(ds)), QString("3"));
}

// Totals over March for company 1; order 5, stored situacao 3, counts as cancelled and is left out
// of every sum.
void TstOpsDados::totais() {
    ConsultaOP c(dm_->trans(), "1");
    const TotaisOP t = c.totais(QDate(2024, 3, 1), QDate(2024, 3, 31), {}, {});
    // Marked is orders 2 and 3: 200 + 300.
    QCOMPARE(t.marcado, dec("500"));
    QCOMPARE(t.naoMarcado, dec("1300")); // cancelled 5 out, NULL mark counts as unmarked
    QCOMPARE(t.totalGeral(), dec("1800"));
    // Open takes stored 0 and NULL alike: orders 1, 2 and 8 give 100 + 200 + 800.
    QCOMPARE(t.aberto, dec("1100"));
    QCOMPARE(t.confirmado, dec("300"));
    QCOMPARE(t.fechado, dec("400"));
    // Fees of the orders that count: 1 + 2 + 0 + 0 + 0; order 5's fee of 5 leaves with its value.
    QCOMPARE(t.taxa, dec("3"));
    const TotaisOP d = c.totais(QDate(2024, 3, 1), QDate(2024, 3, 31), "10", {});
    QCOMPARE(d.totalGeral(), dec("100")); // company 2's order on account 10 stays out
    const TotaisOP cr = c.totais(QDate(2024, 3, 1), QDate(2024, 3, 31), {}, "20");
    // Credit 20 keeps orders 1 and 8, 100 + 800, and both are open.
    QCOMPARE(cr.totalGeral(), dec("900"));
    QCOMPARE(cr.aberto, dec("900"));
}

void TstOpsDados::listaDaOutraEmpresaPorCodigoCompartilhado() {
    // Company 2 shares the order, user and account codes: the joins keep to each company.
    ConsultaOP c(dm_->trans(), "2");
    MemDataSet ds;
    c.localizaTexto(ds, "CODOPS", "");
    QCOMPARE(ds.count(), 1);
    QCOMPARE(db::textoDe(ds.valor(0, "USUARIO")), QString("BIA"));
    QCOMPARE(db::textoDe(ds.valor(0, "DEBITO_DESCRICAO")), QString("10-DEB OUTRA"));
    // VALOR comes back as text with two decimals, 9000 as "9000.00".
    QCOMPARE(db::textoDe(ds.valor(0, "VALOR")), QString("9000.00"));
    ConsultaOP c1(dm_->trans(), "1");
    c1.localizaTexto(ds, "CODOPS", "");
    // localiza gives the row index of order 1 within company 1's full list.
    const int l = ds.localiza(ds.campoObrigatorio("CODOPS"), QString("1"));
    QCOMPARE(db::textoDe(ds.valor(l, "USUARIO")), QString("ANA"));
    QCOMPARE(db::textoDe(ds.valor(l, "DEBITO_DESCRICAO")), QString("10-DEB UM"));
    QCOMPARE(db::textoDe(ds.valor(l, "CREDITO_NOME")), QString("CRED VINTE"));
    QCOMPARE(db::textoDe(ds.valor(l, "COMPROVANTE")), QString("1"));
}

// cliques is a comma list of clicked columns; lembrado is the column the grid remembers, direcao
// its ASC or DESC, and caixa the search box chosen for that column.
void TstOpsDados::cicloTitulo_data() {
    QTest::addColumn<QString>("cliques");
    QTest::addColumn<bool>("usaFechamento");
    QTest::addColumn<bool>("ordena");
    QTest::addColumn<QString>("campoOrdem");
    QTest::addColumn<bool>("ascendente");
    QTest::addColumn<QString>("lembrado");
    QTest::addColumn<QString>("direcao");
    QTest::addColumn<int>("caixa");
    const int texto = int(CaixaBuscaOP::Texto), data = int(CaixaBuscaOP::Data), lista = int(CaixaBuscaOP::Lista);
    // A first click on a new column sorts the data set by it, ascending.
    QTest::newRow("um clique") << "FAVORECIDO" << false << true << "FAVORECIDO" << true << "FAVORECIDO" << "ASC" << texto;
    QTest::newRow("dois cliques") << "FAVORECIDO,FAVORECIDO" << false << true << "FAVORECIDO" << false << "FAVORECIDO"
                                  << "DESC" << texto;
    // A third click clears the sort: the data set has no sort field, the remembered column falls
    // back to CONTA and the direction is empty.
    QTest::newRow("terceiro clique volta a CONTA") << "FAVORECIDO,FAVORECIDO,FAVORECIDO" << false << true << ""
                                                   << true << "CONTA" << "" << texto;
    // EMISSAO is already the remembered column from the starting state, so its first click flips
    // straight to DESC.
    QTest::newRow("EMISSAO ja lembrada desce") << "EMISSAO" << false << true << "EMISSAO" << false << "EMISSAO"
                                               << "DESC" << data;
    // The data set sorts by DEBITO_DESCRICAO but the grid remembers DEBITO_CODIGO, and a second
    // click still leaves it ascending.
    QTest::newRow("conta debito sempre sobe") << "DEBITO_DESCRICAO,DEBITO_DESCRICAO" << false << true
                                              << "DEBITO_DESCRICAO" << true << "DEBITO_CODIGO" << "ASC" << texto;
    // With the closing account in use, COMPRAOURO is remembered as CREDITO_CODIGO, ascending after
    // two clicks, with the text box; without it, the column keeps its own name and gets the list
    // box.
    QTest::newRow("fechamento com conta") << "COMPRAOURO,COMPRAOURO" << true << true << "COMPRAOURO" << true
                                          << "CREDITO_CODIGO" << "ASC" << texto;
    QTest::newRow("fechamento sem conta") << "COMPRAOURO" << false << true << "COMPRAOURO" << true << "COMPRAOURO"
                                          << "ASC" << lista;
    QTest::newRow("cidade") << "CIDADE" << false << true << "CIDADE" << true << "CIDADE" << "ASC" << lista;
    // Clicking USUARIO or a calculated column sorts nothing and leaves EMISSAO ascending
    // remembered.
    QTest::newRow("usuario nao ordena") << "USUARIO" << false << false << "" << true << "EMISSAO" << "ASC" << data;
    QTest::newRow("calculado nao ordena") << "CALCTIPOPAGAMENTO" << false << false << "" << true << "EMISSAO"
                                          << "ASC" << data;
}

void TstOpsDados::cicloTitulo() {
    QFETCH(QString, cliques);
    QFETCH(bool, usaFechamento);
    QFETCH(bool, ordena);
    QFETCH(QString, campoOrdem);
    QFETCH(bool, ascendente);
    QFETCH(QString, lembrado);
    QFETCH(QString, direcao);
    QFETCH(int, caixa);
    ConsultaOP c(dm_->trans(), "1");
    MemDataSet ds;
    c.localizaTexto(ds, "CODOPS", "");
    TGradeDados grade;
    QList<ColunaGrade> colunas;
    for (const char* f : {"SEL", "IMGSITUACAO", "CODOPS", "EMISSAO", "CALCTIPOPAGAMENTO", "FAVORECIDO", "CIDADE",
                          "USUARIO", "COMPRAOURO", "DEBITO_DESCRICAO", "CONTA"})
        colunas << ColunaGrade(QString::fromLatin1(f), QString::fromLatin1(f));
    // The grid is bound to this data set, with only the listed columns shown.
    grade.defineDados(&ds, colunas);
    // Installs the title-click rules for the chosen mode; the starting state, EMISSAO ascending,
    // is set after them, before any click.
    ConfiguraOrdenacaoOP(grade, usaFechamento);
    grade.defineOrdem("EMISSAO", "ASC");
    for (const QString& k : cliques.split(','))
        grade.clicaTitulo(grade.colunaDoCampo(k));
    QCOMPARE(grade.campoIndex(), lembrado);
    QCOMPARE(grade.orderBy(), direcao);
    // When no sort applies, a column that does not sort leaves the data set in the EMISSAO order
    // from the starting state, while the clearing third click leaves it with no sort field at all,
    // a negative campoOrdem.
    if (!ordena || campoOrdem.isEmpty()) {
        QCOMPARE(ds.campoOrdem() < 0 ? QString() : ds.campo(ds.campoOrdem()).nome,
                 ordena ? QString() : QString("EMISSAO"));
    } else {
        QCOMPARE(ds.campo(ds.campoOrdem()).nome, campoOrdem);
        QCOMPARE(ds.ordemAscendente(), ascendente);
    }
    // The search box is derived from the remembered column, not from the one clicked.
    QCOMPARE(int(CaixaParaCampo(grade.campoIndex(), usaFechamento)), caixa);
}

// The integer columns use -1 for NULL, passed through inteiro.
void TstOpsDados::camposCalculados_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("pixtipo");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<int>("situacao");
    QTest::addColumn<QString>("tipoTexto");
    QTest::addColumn<QString>("pixTexto");
    QTest::addColumn<QString>("doc");
    QTest::addColumn<QString>("img");
    QTest::addColumn<QString>("rel");
    // A NULL payment type is read as a deposit, and a NULL situation gives image "0"; the deposit
    // texts use the first three text fields, C1, A1 and B1.
    QTest::newRow("deposito nulo") << -1 << -1 << "" << -1 << "Depósito" << "" << "C1" << "0" << "Dep. C1 / A1 / B1";
    QTest::newRow("boleto") << 1 << -1 << "" << 2 << "Boleto" << "" << "D1" << "2" << "Boleto: D1 Bco B1";
    QTest::newRow("em maos") << 2 << -1 << "" << 3 << "Em Mãos" << "" << "Em Mãos" << "3" << "Em Mãos";
    // After punctuation is dropped, 11 digits mean CPF and 14 mean CNPJ, while the key is shown as
    // it was given.
    QTest::newRow("pix 11 digitos") << 3 << 0 << "123.456.789-01" << 1 << "Pix" << "CPF" << "123.456.789-01" << "1"
                                    << "Pix CPF : 123.456.789-01";
    QTest::newRow("pix 14 digitos") << 3 << 0 << "12345678000190" << 0 << "Pix" << "CNPJ" << "12345678000190" << "0"
                                    << "Pix CNPJ : 12345678000190";
    QTest::newRow("pix email") << 3 << 1 << "a@b" << 0 << "Pix" << "E-Mail" << "a@b" << "0" << "Pix E-Mail : a@b";
    QTest::newRow("pix celular") << 3 << 2 << "119" << 0 << "Pix" << "Celular" << "119" << "0" << "Pix Celular : 119";
    // The report text shortens the random-key label to "Chave Ale".
    QTest::newRow("pix aleatoria") << 3 << 3 << "k" << 0 << "Pix" << "Chave Aleatória" << "k" << "0"
                                   << "Pix Chave Ale : k";
    // A Pix order with a NULL key type gets no Pix label and an empty report text, while the
    // document still shows the key.
    QTest::newRow("pix tipo nulo") << 3 << -1 << "k" << 0 << "Pix" << "" << "k" << "0" << "";
    // Unknown type 9 falls back to deposit and ignores the Pix fields, and situation 7, out of
    // range, gives image "0".
    QTest::newRow("tipo fora") << 9 << 1 << "k" << 7 << "Depósito" << "" << "C1" << "0" << "Dep. C1 / A1 / B1";
}

void TstOpsDados::camposCalculados() {
    QFETCH(int, tipo);
    QFETCH(int, pixtipo);
    QFETCH(QString, chave);
    QFETCH(int, situacao);
    // Fields in order: type, Pix key type, situation, four texts and the key; the boleto rows show
    // D1 as the document and B1 as its bank.
    PagamentoOP p{inteiro(tipo), inteiro(pixtipo), inteiro(situacao), "C1", "A1", "B1", "D1", chave};
    const CamposCalculadosOP c = CalculaCamposOP(p);
    QTEST(c.calctipopagamento, "tipoTexto");
    QTEST(c.calcpixtipo, "pixTexto");
    QTEST(c.calcdocpagamento, "doc");
    QTEST(c.imgsituacao, "img");
    QTEST(c.calcdocpagamentorel, "rel");
}

// Marking a row writes to the database at once: the checks read through a separate connection.
void TstOpsDados::marcaVistaPorOutraConexao() {
    ConsultaOP c(dm_->trans(), "1");
    MemDataSet ds;
    c.localizaTexto(ds, "CODOPS", "");
    const int l = ds.localiza(ds.campoObrigatorio("CODOPS"), QString("1"));
    QVERIFY(l >= 0);
    // alternaMarca returns the new state: true after marking order 1, which was NULL.
    QVERIFY(c.alternaMarca(ds, l));
    QCOMPARE(conta("select count(*) from ops where codempresa = '1' and codops = '1' and sel = '1'"), 1);
    // Company 2's order 1, with the same code, is left untouched.
    QCOMPARE(conta("select count(*) from ops where codempresa = '2' and codops = '1' and sel = '1'"), 0);
    // A second toggle unmarks the order and stores '0', not NULL.
    QVERIFY(!c.alternaMarca(ds, l));
    QCOMPARE(conta("select count(*) from ops where codempresa = '1' and codops = '1' and sel = '0'"), 1);
    // Puts back the seeded NULL so that later tests see the original marks.
    dm_->ExecutaSQL("update ops set sel = null where codempresa = '1' and codops = '1'");
    dm_->trans().commit();
}

void TstOpsDados::marcaTodas() {
    ConsultaOP c(dm_->trans(), "1");
    MemDataSet ds;
    FiltroOP f;
    // Only March 5, which selects orders 1 and 8.
    f.dataInicial = f.dataFinal = QDate(2024, 3, 5);
    c.filtra(ds, f);
    QCOMPARE(ds.count(), 2);
    int chamadas = 0;
    // The callback runs once per row, with a 1-based position and the row count.
    c.marcaTodas(ds, true, [&](int i, int n) {
        ++chamadas;
        QCOMPARE(n, 2);
        QVERIFY(i >= 1 && i <= 2);
    });
    QCOMPARE(chamadas, 2);
    // Orders 2 and 3 were already marked, so marking 1 and 8 makes four across the whole table.
    QCOMPARE(conta("select count(*) from ops where sel = '1'"), 4);
    c.marcaTodas(ds, false);
    // Unmarking touches only the listed rows, which leaves orders 2 and 3 marked.
    QCOMPARE(conta("select count(*) from ops where sel = '1'"), 2);
    // Back to NULL, as seeded, since unmarking stored '0'.
    dm_->ExecutaSQL("update ops set sel = null where codempresa = '1' and codops in ('1', '8')");
    dm_->trans().commit();
}

// The default price per thousand is the nearest hundred, with exact ties going to the even
// hundred: 350 gives 400 and 250 gives 200.
void TstOpsDados::precoPadrao_data() {
    QTest::addColumn<QString>("preco");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("312,45") << "312.45" << "300";
    QTest::newRow("350 par acima") << "350" << "400";
    QTest::newRow("250 par abaixo") << "250" << "200";
    // Just past the tie, 350.01 goes up and 249.99 goes down, whatever the parity.
    QTest::newRow("350,01") << "350.01" << "400";
    QTest::newRow("249,99") << "249.99" << "200";
    QTest::newRow("zero") << "0" << "0";
}

void TstOpsDados::precoPadrao() {
    QFETCH(QString, preco);
    QFETCH(QString, esperado);
    QCOMPARE(PrecoMilPadraoOP(Decimal::fromString(preco)), Decimal::fromString(esperado));
}

// Value is fine times price, rounded to two decimals.
void TstOpsDados::aritmetica() {
    QCOMPARE(CalculaValorOP(dec("10"), dec("300")).toString(), QString("3000.00"));
    // Fine is value divided by price: 1500 / 300 = 5.00.
    QCOMPARE(CalculaFinoOP(dec("1500"), dec("300")).toString(), QString("5.00"));
    // A zero price yields 0.00 rather than a division error.
    QCOMPARE(CalculaFinoOP(dec("1500"), dec("0")).toString(), QString("0.00"));
    // 1000 / 300 = 3.333…, shown as 3.33.
    QCOMPARE(CalculaFinoOP(dec("1000"), dec("300")).toString(), QString("3.33"));
    // 2.50 × 300.25 = 750.625, which comes out as 750.62.
    QCOMPARE(CalculaValorOP(dec("2.50"), dec("300.25")).toString(), QString("750.62"));
    QCOMPARE(CalculaValorOP(dec("0"), dec("300")).toString(), QString("0.00"));
}

// The expected message and field name are those of the first failing check, both empty when the
// form passes.
void TstOpsDados::verificacoes_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("campo");
    QTest::newRow("sem data") << "data" << "Data emissão não informada." << "editemissao";
    QTest::newRow("sem valor") << "valor" << "Valor da OP não informada." << "editvalor";
    QTest::newRow("sem debito") << "debito" << "Conta Débito não informada." << "ecodDebito";
    QTest::newRow("sem credito") << "credito" << "Conta Crédito não informada." << "ecodCredito";
    QTest::newRow("sem preco") << "mil" << "Preço Mil não informado" << "EditMil";
    QTest::newRow("sem fino") << "fino" << "Quantidade em fino não informada." << "EditFino";
    QTest::newRow("sem fechamento, debito copiado exige fino") << "copiado" << "Quantidade em fino não informada."
                                                             << "EditFino";
    QTest::newRow("completo") << "ok" << "" << "";
}

void TstOpsDados::verificacoes() {
    QFETCH(QString, caso);
    // Starts from a form that passes every check; each case breaks only what it names.
    DadosOP d;
    d.emissao = QDate(2024, 3, 5);
    d.valor = dec("10");
    d.codDebito = "10";
    d.codCredito = "20";
    d.mil = dec("300");
    d.fino = dec("1");
    // The second field is usaContaFechamento; with "S" the credit account is required.
    ParametrosOP p{"S", "S"};
    if (caso == "data") {
        d.emissao = QDate();
        d.valor = Decimal(0); // the date is checked first
    } else if (caso == "valor")
        d.valor = Decimal(0);
    else if (caso == "debito") {
        // With both accounts cleared the debit message comes first, so debit is checked before
        // credit.
        d.codDebito.clear();
        d.codCredito.clear();
    } else if (caso == "credito")
        d.codCredito = "  ";
    else if (caso == "mil") {
        // With price and fine both zero the price message wins, so price is checked before fine.
        d.mil = Decimal(0);
        d.fino = Decimal(0);
    } else if (caso == "fino")
        d.fino = Decimal(0);
    else if (caso == "copiado") {
        // With "N" an empty credit raises no message, yet the zero fine is still reported.
        p.usaContaFechamento = "N";
        d.codCredito.clear();
        d.fino = Decimal(0);
    }
    // Holds nothing when every check passes, otherwise the message and field of the first failure.
    const auto f = VerificaOP(d, p);
    QTEST(f ? f->mensagem : QString(), "mensagem");
    QTEST(f ? f->campo : QString(), "campo");
}

void TstOpsDados::insereEAudita() {
    // Company 1, user 1, and an entry date of 2024-03-06, which is stored as datadigitacao.
    GravacaoOP g(dm_->trans(), "1", "1", QDate(2024, 3, 6));
    DadosOP d;
    d.emissao = QDate(2024, 3, 5);
    d.valor = CalculaValorOP(dec("2.50"), dec("300.25"));
    d.fino = dec("2.50");
    d.mil = dec("300.25");
    d.favorecido = "NOVO";
    d.banco = "SANTANDER";
    d.cidade = "SAO PAULO";
    d.compraOuro = "FECH 1";
    d.codDebito = "10";
    // Key 9 is one past company 1's highest code, 8; company 2's codes play no part.
    const QString k1 = g.insere(d);
    QCOMPARE(k1, QString("9"));
    const QString k2 = g.insere(d); // a copy: a new key
    QCOMPARE(k2, QString("10"));
    // A new order starts with NULL situation and mark, and its value is the 750.62 from
    // CalculaValorOP.
    QCOMPARE(conta("select count(*) from ops where codempresa = '1' and codops = '9' and situacao is null"
                   " and sel is null and valor = 750.62 and datadigitacao = '2024-03-06' and codusuario = '1'"),
             1);
    // Each insert writes one audit row, so both inserts show up.
    QCOMPARE(conta("select count(*) from auditoria where tabela = 'OPS' and operacao = 'INCLUSAO'"
                   " and codops in ('9', '10')"),
             2);
    // Two inserts with the same bank and city leave a single lookup row for each.
    QCOMPARE(conta("select count(*) from ops_banco where banco = 'SANTANDER'"), 1);
    QCOMPARE(conta("select count(*) from ops_cidades where cidade = 'SAO PAULO'"), 1);
    // Reads a lookup table by name; a name outside the known tables, here one carrying SQL text,
    // gives an empty list.
    QCOMPARE(ValoresDistintosOP(dm_->trans(), "OPS_COMPRAOURO"), QStringList{"FECH 1"});
    QCOMPARE(ValoresDistintosOP(dm_->trans(), "OPS) or (1=1"), QStringList{});
}

void TstOpsDados::alteraEApagaCodigo() {
    GravacaoOP g(dm_->trans(), "1", "1", QDate(2024, 3, 6));
    DadosOP d;
    d.emissao = QDate(2024, 3, 7);
    d.valor = dec("123.45");
    d.favorecido = "ALTERADO";
    // An empty debit code is stored as NULL.
    d.codDebito = "";
    d.codCredito = "20";
    d.documento = "DOC GUARDADO";
    d.tipoPagamento = 2;
    // Without a record from the form, no concurrent-change check runs and the update goes straight
    // through.
    g.altera("9", d);
    QCOMPARE(conta("select count(*) from ops where codempresa = '1' and codops = '9' and debito_codigo is null"
                   " and credito_codigo = '20' and favorecido = 'ALTERADO' and documento = 'DOC GUARDADO'"),
             1);
    QCOMPARE(conta("select count(*) from auditoria where tabela = 'OPS' and operacao = 'ALTERACAO'"
                   " and codops = '9'"),
             1);

    // The form read the order, then another workstation changed it: refused, nothing written.
    const auto lido = [&] {
        const Registro linha = base_->linhas("select * from ops where codempresa = '1' and codops = '9'").first();
        Registro r;
        for (const QString& c : GravacaoOP::ColunasFormulario())
            r.define(c, linha.valor(c));
        return r;
    };
    const Registro antes = lido();
    base_->executa("update ops set favorecido = 'OUTRA ESTACAO' where codempresa = '1' and codops = '9'");
    d.favorecido = "ESTA ESTACAO";
    QVERIFY_THROWS_EXCEPTION(OPAlteradaEmOutraEstacao, g.altera("9", d, antes));
    // The other station's value stays, and the audit count is still the one row from the first
    // change.
    QCOMPARE(conta("select count(*) from ops where codops = '9' and favorecido = 'OUTRA ESTACAO'"), 1);
    QCOMPARE(conta("select count(*) from auditoria where operacao = 'ALTERACAO' and codops = '9'"), 1);
    // Read again, it saves; the audit row names the value it replaced.
    g.altera("9", d, lido());
    QCOMPARE(conta("select count(*) from ops where codops = '9' and favorecido = 'ESTA ESTACAO'"), 1);
    // The audit content holds the value the change replaced.
    QCOMPARE(conta("select count(*) from auditoria where operacao = 'ALTERACAO' and codops = '9'"
                   " and conteudo containing 'OUTRA ESTACAO'"),
             1);
    d.favorecido = "ALTERADO"; // as the tests after this one expect it
    g.altera("9", d, lido());
}

void TstOpsDados::alteracaoRecusadaDepoisDeFechada() {
    {
        db::Connection c;
        c.open(base_->params());
        db::Transaction t(c);
        db::Query q(t, "update ops set situacao = 2 where codempresa = '1' and codops = '10'");
        q.execute();
        t.commit();
    }
    GravacaoOP g(dm_->trans(), "1", "1", QDate(2024, 3, 6));
    DadosOP d;
    d.emissao = QDate(2024, 3, 7);
    d.valor = dec("1");
    // Situation 2 refuses any change, and a code that does not exist, such as 404, is refused the
    // same way.
    QVERIFY_THROWS_EXCEPTION(OPNaoEditavel, g.altera("10", d));
    QVERIFY_THROWS_EXCEPTION(OPNaoEditavel, g.altera("404", d));
    // Refused changes leave no audit row.
    QCOMPARE(conta("select count(*) from auditoria where operacao = 'ALTERACAO' and codops = '10'"), 0);
}

void TstOpsDados::erroNaoGravaNada() {
    GravacaoOP g(dm_->trans(), "1", "1", QDate(2024, 3, 6));
    DadosOP d;
    d.emissao = QDate(2024, 3, 7);
    d.valor = dec("1");
    d.favorecido = QString(61, 'X'); // longer than the column
    d.banco = "BANCO NOVO";
    // The audit count before the failing saves, to show they add nothing.
    const int antes = conta("select count(*) from auditoria");
    // The insert fails as a whole: no audit row and no new bank lookup row remain afterwards.
    QVERIFY_THROWS_EXCEPTION(db::Error, g.insere(d));
    QCOMPARE(conta("select count(*) from auditoria"), antes);
    QCOMPARE(conta("select count(*) from ops_banco where banco = 'BANCO NOVO'"), 0);
    QVERIFY_THROWS_EXCEPTION(db::Error, g.altera("9", d));
    // Order 9 keeps the payee 'ALTERADO' left by alteraEApagaCodigo.
    QCOMPARE(conta("select count(*) from ops where codops = '9' and favorecido = 'ALTERADO'"), 1);
    // The transaction stays usable after the failure.
    d.favorecido = "CURTO";
    g.altera("9", d);
    QCOMPARE(conta("select count(*) from ops where codops = '9' and favorecido = 'CURTO'"), 1);
}

void TstOpsDados::ultimaOPDaConta() {
    GravacaoOP g(dm_->trans(), "1", "1", QDate(2024, 3, 6));
    // Any company: the latest order by numeric key.
    auto r = g.UltimaOPDaConta("12");
    QVERIFY(r.has_value());
    QCOMPARE(r->texto("FAVORECIDO"), QString("ANA"));
    QVERIFY(!g.UltimaOPDaConta("'").has_value());
    // NomeConta gives the account holder's name, or an empty string for an unknown code such as
    // 77.
    QCOMPARE(g.NomeConta("10"), QString("DEB UM"));
    QCOMPARE(g.NomeConta("77"), QString());
}

void TstOpsDados::comprovanteSubstituido() {
    QTemporaryDir dir;
    const QString a = dir.filePath("primeiro.pdf"), b = dir.filePath("segundo.png");
    // Each file holds its own path as content, so the later read shows which file was stored.
    for (const QString& p : {a, b}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(p.toUtf8());
    }
    ComprovantesOP c(dm_->trans(), "1");
    c.grava("2", a);
    // A second proof for the same order replaces the first, leaving one row named segundo.png.
    c.grava("2", b);
    QCOMPARE(conta("select count(*) from ops_comprovante where codops = '2' and codempresa = '1'"
                   " and nomearquivo = 'segundo.png'"),
             1);
    QCOMPARE(conta("select count(*) from ops_comprovante where codops = '2'"), 1);
    // A .sh file is refused with an exception, and the stored proof stays in place.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, c.grava("2", dir.filePath("x.sh")));
    QVERIFY(c.existe("2"));
    ComprovantesOP outra(dm_->trans(), "2");
    // The proof belongs to company 1: company 2's order 2 reports none.
    QVERIFY(!outra.existe("2"));
    // The list shows it.
    ConsultaOP lista(dm_->trans(), "1");
    MemDataSet ds;
    lista.localizaTexto(ds, "CODOPS", "2");
    QCOMPARE(db::textoDe(ds.valor(ds.localiza(ds.campoObrigatorio("CODOPS"), QString("2")), "COMPROVANTE")),
             QString("2"));
    // Viewing writes the copy and opens it through the opener.
    QUrl aberto;
    // The test sets abridor to record the URL and report success, so nothing is opened during the
    // run.
    c.abridor = [&](const QUrl& u) {
        aberto = u;
        return true;
    };
    // abre writes a copy into the given folder's Comprovantes subfolder and passes its local-file
    // URL to abridor.
    QVERIFY(c.abre("2", dir.path()));
    QCOMPARE(aberto.toLocalFile(), QDir(dir.path()).filePath("Comprovantes/segundo.png"));
    QFile copia(aberto.toLocalFile());
    QVERIFY(copia.open(QIODevice::ReadOnly));
    QCOMPARE(copia.readAll(), b.toUtf8());
    copia.close();
    // The user's file name is stored as it is; only the viewing copy takes the safe name.
    const QString acentuado = dir.filePath("comprovante pix ação.pdf");
    {
        QFile f(acentuado);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("pdf");
    }
    c.grava("2", acentuado);
    QCOMPARE(conta("select count(*) from ops_comprovante where codops = '2'"
                   " and nomearquivo = 'comprovante pix ação.pdf'"),
             1);
    // The viewing copy drops the spaces and the accented letters: "comprovante pix ação.pdf"
    // becomes "comprovantepixao.pdf".
    QCOMPARE(c.extrai("2", dir.path()), QDir(dir.path()).filePath("Comprovantes/comprovantepixao.pdf"));
    c.apaga("2");
    QCOMPARE(conta("select count(*) from ops_comprovante where codops = '2'"), 0);
    // After apaga, extrai finds nothing and returns an empty string.
    QCOMPARE(c.extrai("2", dir.path()), QString());
}

// NomeComprovante keeps only the last path part, then drops leading dots, spaces and symbols, and
// falls back to "comprovante" when nothing is left.
void TstOpsDados::comprovanteNomeSeguro_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("simples") << "recibo 1.pdf" << "recibo1.pdf";
    QTest::newRow("subindo") << "../../x.pdf" << "x.pdf";
    QTest::newRow("barra invertida") << "..\\..\\win.ini" << "win.ini";
    QTest::newRow("absoluto") << "/etc/passwd" << "passwd";
    // ".." leaves nothing after the dots go, so the fallback name is used.
    QTest::newRow("so pontos") << ".." << "comprovante";
    QTest::newRow("oculto") << ".bashrc" << "bashrc";
    QTest::newRow("caracteres") << "a;b|c$d.pdf" << "abcd.pdf";
    QTest::newRow("vazio") << "" << "comprovante";
}

void TstOpsDados::comprovanteNomeSeguro() {
    QFETCH(QString, nome);
    QTEST(NomeComprovante(nome), "esperado");
    // A stored name that tries to leave the folder is written inside it.
    QTemporaryDir dir;
    // Cleared first because the body runs again for each data row, all on order 3.
    dm_->ExecutaSQL("delete from ops_comprovante where codops = '3'");
    dm_->ExecutaSQL("insert into ops_comprovante (codops, codempresa, comprovante, nomearquivo)"
                    " values ('3', '1', :b, :n)",
                    {{"b", db::Blob{QByteArray("x")}}, {"n", nome}});
    dm_->trans().commit();
    ComprovantesOP c(dm_->trans(), "1");
    const QString p = c.extrai("3", dir.path());
    // The copy lands directly in Comprovantes whatever the stored name holds.
    QCOMPARE(QFileInfo(p).absolutePath(), QDir(dir.path()).absoluteFilePath("Comprovantes"));
    QVERIFY(QFileInfo::exists(p));
}

void TstOpsDados::comprovanteSemAbridorParaSh() {
    QTemporaryDir dir;
    dm_->ExecutaSQL("delete from ops_comprovante where codops = '4'");
    // Stored directly, since grava would refuse the .sh name.
    dm_->ExecutaSQL("insert into ops_comprovante (codops, codempresa, comprovante, nomearquivo)"
                    " values ('4', '1', :b, 'roda.sh')",
                    {{"b", db::Blob{QByteArray("echo x")}}});
    dm_->trans().commit();
    ComprovantesOP c(dm_->trans(), "1");
    int chamadas = 0;
    c.abridor = [&](const QUrl&) {
        ++chamadas;
        return true;
    };
    // abre refuses a stored .sh proof: it returns false and never calls the opener.
    QVERIFY(!c.abre("4", dir.path()));
    QCOMPARE(chamadas, 0);
}

// A name past the column's 120 characters is stored and copied with its extension, so that
// "Visualizar" writes a file the system knows how to open, and opens it.
void TstOpsDados::comprovanteNomeLongoGuardaExtensao() {
    // 150 letters plus ".pdf" is cut to a 116-letter stem and ".pdf", 120 characters in all.
    QCOMPARE(NomeComprovante(QString(150, u'r') + ".pdf"), QString(116, u'r') + ".pdf");
    // The space is removed before the cut: 1 + 115 letters make the 116-character stem.
    QCOMPARE(NomeComprovante("a " + QString(130, u'b') + ".png"), "a" + QString(115, u'b') + ".png");
    QTemporaryDir dir;
    const QString nome = "comprovante de pagamento " + QString(130, u'9') + ".pdf";
    QFile f(dir.filePath(nome));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4");
    f.close();
    ComprovantesOP c(dm_->trans(), "1");
    // grava stores the name cut to 120 characters, keeping its extension.
    c.grava("5", f.fileName());
    {
        // Read through a separate connection, which shows grava's row is committed.
        db::Connection con;
        con.open(base_->params());
        db::Transaction t(con);
        db::Query q(t, "select nomearquivo from ops_comprovante where codops = '5'");
        q.execute();
        QVERIFY(q.next());
        QCOMPARE(q.asString("NOMEARQUIVO"), nome.left(116) + ".pdf");
    }
    QUrl aberto;
    c.abridor = [&](const QUrl& u) {
        aberto = u;
        return true;
    };
    QVERIFY(c.abre("5", dir.path()));
    // The stored 116-character stem, "comprovante de pagamento " plus 91 nines, loses its three
    // spaces: 22 + 91 = 113 characters, then ".pdf".
    QCOMPARE(QFileInfo(aberto.toLocalFile()).fileName(), "comprovantedepagamento" + QString(91, u'9') + ".pdf");
    QFile copia(aberto.toLocalFile());
    QVERIFY(copia.open(QIODevice::ReadOnly));
    QCOMPARE(copia.readAll(), QByteArray("%PDF-1.4"));
    // Removes the proof so order 5 starts without one on the next run.
    c.apaga("5");
}

void TstOpsDados::favorecidos() {
    // Payee search over the orders, which unlike the list spans both companies.
    PesquisaFavorecidosOP p(dm_->trans());
    MemDataSet ds;
    p.pesquisa(ds, "FAVORECIDO", "ANA");
    // ANA with two accounts gives two rows; ANA MARIA one more.
    QCOMPARE(ds.count(), 3);
    p.pesquisa(ds, "BANCO", "ITAU");
    QCOMPARE(ds.count(), 3); // orders 3 and 6 of company 1 and the order of company 2
    // The BANCO search returns rows in non-decreasing bank order.
    for (int i = 1; i < ds.count(); ++i)
        QVERIFY(db::textoDe(ds.valor(i - 1, "BANCO")) <= db::textoDe(ds.valor(i, "BANCO")));
    // The search by stored type code 3 shows every row with the text "Pix".
    p.pesquisa(ds, "DESCTIPOPAGAMENTO", "3");
    QVERIFY(ds.count() >= 2);
    for (int i = 0; i < ds.count(); ++i)
        QCOMPARE(db::textoDe(ds.valor(i, "DESCTIPOPAGAMENTO")), QString("Pix"));
    p.pesquisa(ds, "FAVORECIDO", "O'B");
    QCOMPARE(ds.count(), 1);
    // For a Pix order DOCPAGAMENTO carries the Pix key.
    QCOMPARE(db::textoDe(ds.valor(0, "DOCPAGAMENTO")), QString("12345678901"));
    // A column outside the search map still gives SQL ordered by FAVORECIDO.
    QVERIFY(PesquisaFavorecidosOP::SqlPesquisa("BANCO) or (1=1").contains("order by FAVORECIDO"));
}

void TstOpsDados::indices() {
    // The three indexes must exist in the database the tests start from.
    QCOMPARE(conta("select count(*) from rdb$indices where rdb$index_name in"
                   " ('CONTA_IDX18', 'OPS_IDX8', 'OPS_COMPROVANTE_IDX1')"),
             3);
}

void TstOpsDados::indicesNumBancoSemEles() {
    // A database at the current version made before these indexes: the upgrade's catalogue repairs
    // add them at the next start; a second run changes nothing.
    TestDatabase banco(true);
    for (const char* i : {"CONTA_IDX18", "OPS_IDX8", "OPS_COMPROVANTE_IDX1"})
        banco.executa(QStringLiteral("DROP INDEX %1").arg(QLatin1String(i)));
    QTemporaryDir pasta;
    AtualizadorBD a(banco.conexao(), pasta.path());
    QVERIFY(!a.ExisteIndice("CONTA_IDX18"));
    // AtualizaBancoDados returns true when it changed something; the second run, with nothing left
    // to add, returns false.
    QVERIFY(a.AtualizaBancoDados());
    for (const char* i : {"CONTA_IDX18", "OPS_IDX8", "OPS_COMPROVANTE_IDX1"})
        QVERIFY2(a.ExisteIndice(QLatin1String(i)), i);
    QVERIFY(!a.AtualizaBancoDados());
}

QTEST_MAIN(TstOpsDados)
#include "tst_opsdados.moc"
