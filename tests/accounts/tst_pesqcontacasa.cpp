// The employee and expense account pages on a real database: the rows, opening balance and totals
// of both searches (TIPO4 "C", "N" and empty rows; "Tipo" and "Moeda" leave the opening alone;
// posting ids 9, 10, 100 in numeric order; the employee search with and without a start date), the
// sort clause, the pages driven offscreen (restricted account, subtotal columns, title cycle, row
// actions with and without rights, the picker and Esc, the posting dialog), and the statements read
// back from their PDFs, including the employee layout on the account movement's rows.

#include "accounts/movimentoconta.h"
#include "accounts/pesqcontacasa.h"
#include "accounts/upesqcontaDespesas.h"
#include "accounts/upesqcontafuncionarios.h"
#include "core/mensagens.h"
#include "core/relatorios.h"
#include "core/report/reportmemdataset.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/urelatorio.h"
#include "shell/upesqcli.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Parses a decimal from an ASCII literal so test values such as "1000.00" or "2.00" become the
// same Decimal type the searches return, which lets QCOMPARE match totals exactly.
Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

// Runs the external pdftotext tool with -layout and "-" as the output, so the text arrives on
// standard output with columns kept on one line. The wait is capped at 30 seconds, and a missing
// tool or a timeout yields an empty or partial string, which then fails the contains checks.
QString pdftotext(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Splits on single spaces only, so the expected totals strings must use exactly one space between
// values; two spaces would yield an empty token.
QList<Decimal> decimais(const QString& lista) {
    QList<Decimal> l;
    for (const QString& s : lista.split(' '))
        l << Decimal::fromString(s);
    return l;
}

// Collects IDCONTA as text, row by row, so a comparison checks both which postings were returned
// and their order.
QStringList ids(const MemDataSet& ds) {
    QStringList l;
    for (int i = 0; i < ds.count(); ++i)
        l << db::textoDe(ds.valor(i, "IDCONTA"));
    return l;
}

} // namespace

// Each test gets a fresh database, data module, session and scripted message sink from init, and
// cleanup tears them down, so no test depends on another's postings or saved page state.
class TstPesqContaCasa : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void funcionario_data();
    void funcionario();
    void funcionarioOrdem_data();
    void funcionarioOrdem();
    void despesa_data();
    void despesa();
    void recusasDaBusca_data();
    void recusasDaBusca();
    void subtotaisOcultos();
    void layoutDasColunas();
    void pesquisarVoltaAOrdemPadrao();
    void acoes_data();
    void acoes();
    void teclado();
    void teclasDaBarra_data();
    void teclasDaBarra();
    void enterNosBotoes();
    void lancamentoComConta();
    void extratoFuncionarioPdf();
    void extratoDespesaPdf();
    void layoutNoMovimentoDaConta();

private:
    // Inserts one row into conta in its own committed transaction, with bruto 0, user 5 and the
    // history "LANC <id>". The PDF checks look rows up by that history.
    void lanca(const QString& emp, const QString& id, const QString& data, const QString& codigo, const QString& t1,
               const QString& t2, const QString& t3, const QVariant& t4, const char* valor, const char* fino = "0",
               const QString& estornado = "N");
    // Opens a page of type T, shown, sized and active, owned by the returned pointer.
    template <typename T> std::unique_ptr<T> abre();
    // Runs a query whose first row must have a column aliased N and returns it as an integer.
    // Every caller writes "count(*) as n" for this reason.
    int conta(const QString& sql) { return base_->linhas(sql).value(0).inteiro(QStringLiteral("N")); }

    // Rebuilt in each init, so every test row starts from the postings inserted there.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    // Records every message the pages show instead of displaying it; tests read registros and
    // ultimo() to check the text and title.
    std::unique_ptr<ScriptedMensagens> msg_;
    // Installs msg_ as the active message sink for as long as it lives; it is declared after msg_
    // and reset before it in cleanup because it refers to it.
    std::unique_ptr<MensagensInstaladas> inst_;
    // Lives as long as the test object, so it is shared by all tests; cleanup removes only its
    // Temp and PDF subfolders, which hold the user ini file and generated statements.
    QTemporaryDir pasta_;
};

// Person 51 is blocked for user 5, 61 is a client (type C) and 60 an expense (type D), so the
// pages' refusals can be reached. Company 2 also has a person 50, which must never leak into
// company 1 results.
void TstPesqContaCasa::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa("insert into parametros (codempresa) values ('1')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, endereco, bairro, cidade, estado)"
                   " values ('1', '50', 'F', 'JOAO DA SILVA', '2', 'RUA DAS FLORES 10', 'CENTRO', 'CUIABA', 'MT')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '51', 'F', 'ANA', '2')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '60', 'D', 'ALUGUEL', '2')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '61', 'C', 'CLIENTE', '2')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('2', '50', 'F', 'OUTRA', '2')");
    // User 5 named MARIA is the session user; every shown message is prefixed with "MARIA, \r\n",
    // which the message checks include.
    base_->executa("insert into usuario (codempresa, codusuario, usuario) values ('1', '5', 'MARIA')");
    base_->executa("insert into pessoabloqusuario (codpessoabloqusuario, codempresa, codusuario, codpessoa)"
                   " values ('1', '1', '5', '51')");
    // Employee 50: two postings before 01/03, three in March (one with TIPO4 "N", which counts).
    lanca("1", "1", "2024-02-20", "50", "C", "R", "F", "N", "1000.00");
    // A zero valor with fino 2.00 gives the opening its fino side: before 01/03 the employee has R
    // 1000 credit and F 2 debit, so the opening is 1000 / -2.
    lanca("1", "2", "2024-02-25", "50", "D", "O", "F", "N", "0", "2.00");
    lanca("1", "3", "2024-03-01", "50", "D", "R", "F", "N", "300.00");
    lanca("1", "4", "2024-03-05", "50", "C", "O", "F", "N", "0", "5.00");
    lanca("1", "5", "2024-03-10", "50", "C", "R", "F", "C", "200.00");
    lanca("2", "6", "2024-03-10", "50", "C", "R", "F", "N", "9999.00"); // another company
    lanca("1", "13", "2024-03-10", "50", "C", "R", "C", "N", "777.00");  // not an employee posting
    // Expense 60: before 01/03 an "N" and an empty TIPO4 row (both in the opening); in March ids 9,
    // 10, 12, 100 with empty, "N", "C" and "C".
    lanca("1", "8", "2024-02-01", "60", "C", "R", "D", "N", "50.00");
    lanca("1", "7", "2024-02-02", "60", "D", "R", "D", "", "5.00");
    lanca("1", "100", "2024-03-02", "60", "D", "R", "D", "C", "30.00");
    lanca("1", "10", "2024-03-03", "60", "C", "R", "D", "N", "100.00");
    // An invalid QVariant binds NULL, unlike the empty string given for id 7, so both a NULL and
    // an empty TIPO4 are covered.
    lanca("1", "9", "2024-03-04", "60", "D", "R", "D", QVariant(), "20.00");
    lanca("1", "12", "2024-03-05", "60", "C", "O", "D", "C", "0", "1.50");
    // The data module is opened after all inserts and then reads company 1's parameters. Tests
    // that change parametros call AbreParametros again so the change is seen.
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.NomeUsuario = "MARIA";
    s.PastaSistema = pasta_.path() + "/";
    s.ArquivoIniUsuario = "Temp/MARIA.ini";
    s.UsuarioWindows = "teste";
    s.PastaPDF = pasta_.path() + "/PDF";
    s.PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + "/layouts/";
    // The posting date 10/03/2024 falls inside the March period used by the tests, so a reversal
    // made on that date appears in a March search.
    s.DataLancamento = QDate(2024, 3, 10);
    s.DataDigitacao = QDate(2024, 3, 10);
    msg_ = std::make_unique<ScriptedMensagens>();
    inst_ = std::make_unique<MensagensInstaladas>(*msg_);
}

// Teardown runs in reverse order of setup: the installer before the sink it points to, and the
// data module before the database it is connected to.
void TstPesqContaCasa::cleanup() {
    inst_.reset();
    msg_.reset();
    dm_.reset();
    base_.reset();
    QDir(pasta_.path() + "/Temp").removeRecursively();
    QDir(pasta_.path() + "/PDF").removeRecursively();
    // Clearing the session leaves no company, user or rights set for the next test.
    sessao().limpa();
}

void TstPesqContaCasa::lanca(const QString& emp, const QString& id, const QString& data, const QString& codigo,
                             const QString& t1, const QString& t2, const QString& t3, const QVariant& t4,
                             const char* valor, const char* fino, const QString& estornado) {
    // The transaction is committed at once, so the data module, opened later in init on its own
    // connection, sees every row.
    db::Transaction t(base_->conexao());
    db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " bruto, estornado, historico, codusuario) values (:e, :i, :d, :c, :t1, :t2, :t3, :t4, :v, :f, 0,"
                   " :es, :h, '5')");
    q.bind("e", emp).bind("i", id).bind("d", QDate::fromString(data, Qt::ISODate)).bind("c", codigo);
    q.bind("t1", t1).bind("t2", t2).bind("t3", t3);
    // A valid QVariant, even an empty string, is stored as text; only an invalid one becomes NULL.
    q.bind("t4", t4.isValid() ? db::Value(t4.toString()) : db::Value{});
    q.bind("v", D(valor)).bind("f", D(fino)).bind("es", estornado).bind("h", "LANC " + id);
    q.execute();
    t.commit();
}

template <typename T> std::unique_ptr<T> TstPesqContaCasa::abre() {
    auto t = std::make_unique<T>();
    // The unique_ptr owns the page, so delete-on-close is turned off. Otherwise close() would
    // delete the widget and the pointer would delete it a second time when the test ends.
    t->setAttribute(Qt::WA_DeleteOnClose, false);
    t->resize(1300, 700);
    t->show();
    t->activateWindow();
    // The key-click tests need the page to hold focus. A page that never becomes active only logs
    // a warning, and the focus checks that follow then report the failure.
    if (!QTest::qWaitForWindowActive(t.get()))
        qWarning("window not active");
    return t;
}

// ---------------------------------------------------------------- searches

void TstPesqContaCasa::funcionario_data() {
    // A null start date asks for every posting with no opening, as the "sem data inicial" row
    // shows.
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("moeda");
    QTest::addColumn<QStringList>("esperados");
    QTest::addColumn<QString>("totais"); // anterior R/F, creditos R/F, debitos R/F
    QTest::addColumn<QStringList>("subtotais"); // SUBTOTALR/SUBTOTALO per row
    const QDate mar(2024, 3, 1);
    // The opening before 01/03 is 1000 / -2. Id 3 debits 300, giving 700 / -2; id 4 credits fino
    // 5, giving 700 / 3; id 5 credits 200, giving 900 / 3. Ids 6 (company 2) and 13 (TIPO3 "C")
    // are left out.
    QTest::newRow("periodo") << mar << "Todos" << "Todos" << QStringList{"3", "4", "5"}
                             << "1000.00 -2.00 200.00 5.00 300.00 0.00"
                             << QStringList{"700.00/-2.00", "700.00/3.00", "900.00/3.00"};
    // Without a start date every posting is listed and none counts twice: opening 0.
    QTest::newRow("sem data inicial") << QDate() << "Todos" << "Todos" << QStringList{"1", "2", "3", "4", "5"}
                                      << "0.00 0.00 1200.00 5.00 300.00 2.00"
                                      << QStringList{"1000.00/0.00", "1000.00/-2.00", "700.00/-2.00", "700.00/3.00",
                                                     "900.00/3.00"};
    // Only credits 4 and 5 are listed, and the running totals start from the unchanged opening:
    // 1000 / -2 plus fino 5 gives 1000 / 3, and plus 200 gives 1200 / 3. The debit totals are
    // zero.
    QTest::newRow("credito") << mar << "Credito" << "Todos" << QStringList{"4", "5"}
                             << "1000.00 -2.00 200.00 5.00 0.00 0.00"
                             << QStringList{"1000.00/3.00", "1200.00/3.00"};
    // "Ouro" keeps only TIPO2 "O" rows, so only id 4 is listed, its subtotal 1000 / 3.
    QTest::newRow("ouro") << mar << "Todos" << "Ouro" << QStringList{"4"} << "1000.00 -2.00 0.00 5.00 0.00 0.00"
                          << QStringList{"1000.00/3.00"};
}

void TstPesqContaCasa::funcionario() {
    QFETCH(QDate, inicio);
    QFETCH(QString, tipo);
    QFETCH(QString, moeda);
    QFETCH(QStringList, esperados);
    QFETCH(QString, totais);
    QFETCH(QStringList, subtotais);
    ParametrosContaCasa p;
    p.codEmpresa = "1";
    p.codigo = "50";
    p.inicio = inicio;
    p.fim = QDate(2024, 3, 31);
    p.tipo = tipo;
    p.moeda = moeda;
    MemDataSet ds;
    // Busca fills ds with the listed rows and returns the opening, credit and debit totals in one
    // pass. The test reads both to check that they agree.
    const TotaisExtrato t = ContaFuncionario::Busca(dm_->trans(), ds, p);
    QCOMPARE(ids(ds), esperados);
    const QList<Decimal> tot{t.anterior.valor, t.anterior.fino, t.creditos.valor,
                             t.creditos.fino,  t.debitos.valor, t.debitos.fino};
    QCOMPARE(tot, decimais(totais));
    QStringList sub;
    for (int i = 0; i < ds.count(); ++i)
        sub << std::get<Decimal>(ds.valor(i, "SUBTOTALR")).toString() + "/" +
                   std::get<Decimal>(ds.valor(i, "SUBTOTALO")).toString();
    QCOMPARE(sub, subtotais);
}

void TstPesqContaCasa::funcionarioOrdem_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("direcao");
    QTest::addColumn<bool>("ordemSql");
    QTest::addColumn<QString>("clausula");
    // The fallback used whenever the requested field or direction is not accepted: date order,
    // then the numeric value of idconta, so id 9 sorts before 10 and 100.
    const QString padrao = " order by a.data asc, cast(a.idconta as bigint) asc";
    // An accepted field and direction go first, with the default keys kept as tie-breakers so the
    // order stays stable among equal values.
    QTest::newRow("valor desc") << "VALOR" << "DESC" << true
                                << " order by a.valor desc, a.data asc, cast(a.idconta as bigint) asc";
    // The field name is matched without case and mapped to its table alias (u.usuario); the
    // direction is written in lowercase as it was given.
    QTest::newRow("usuario") << "usuario" << "asc" << true
                             << " order by u.usuario asc, a.data asc, cast(a.idconta as bigint) asc";
    QTest::newRow("sem direcao") << "VALOR" << "" << true << padrao;
    // With ordemSql false the sort is done in memory, so the SQL keeps the default order even for
    // a valid field.
    QTest::newRow("ordem em memoria") << "VALOR" << "DESC" << false << padrao;
    // SUBTOTALR is computed after the query and has no SQL column, so it falls back to the
    // default.
    QTest::newRow("subtotal") << "SUBTOTALR" << "ASC" << true << padrao;
    // Any field text that is not one of the accepted names is dropped and the default clause is
    // returned.
    QTest::newRow("injecao") << "a.valor; drop table conta" << "ASC" << true << padrao;
    QTest::newRow("direcao estranha") << "VALOR" << "DESC; delete" << true << padrao;
}

void TstPesqContaCasa::funcionarioOrdem() {
    QFETCH(QString, campo);
    QFETCH(QString, direcao);
    QFETCH(bool, ordemSql);
    QFETCH(QString, clausula);
    QCOMPARE(ContaFuncionario::ClausulaOrdem(campo, direcao, ordemSql), clausula);
}

void TstPesqContaCasa::despesa_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("moeda");
    QTest::addColumn<QStringList>("esperados");
    // For expenses the opening takes every earlier row, whatever its TIPO4, while in the period
    // only TIPO4 "C" rows move the totals. The period therefore has debit 30 (id 100) and fino
    // credit 1.50 (id 12), and the balance is 45 - 30 = 15 / 1.50.
    QTest::addColumn<QString>("totais"); // anterior R, creditos R F, debitos R, saldo R F
    // The opening takes every row before 01/03 (TIPO4 "N" and empty too): 50 - 5. In the period only
    // 12 and 100 (TIPO4 "C") count.
    QTest::newRow("todos") << "Todos" << "Todos" << QStringList{"9", "10", "12", "100"} << "45 0 1.50 30 15 1.50";
    // Only debits 9 and 100 are listed; id 12's fino credit is gone, so the fino totals are 0.
    QTest::newRow("debito") << "Debito" << "Todos" << QStringList{"9", "100"} << "45 0 0 30 15 0";
    // "Real" drops id 12, the only TIPO2 "O" row, which removes the 1.50 fino.
    QTest::newRow("real") << "Todos" << "Real" << QStringList{"9", "10", "100"} << "45 0 0 30 15 0";
}

void TstPesqContaCasa::despesa() {
    QFETCH(QString, tipo);
    QFETCH(QString, moeda);
    QFETCH(QStringList, esperados);
    QFETCH(QString, totais);
    ParametrosContaCasa p;
    p.codEmpresa = "1";
    p.codigo = "60";
    p.inicio = QDate(2024, 3, 1);
    p.fim = QDate(2024, 3, 31);
    p.tipo = tipo;
    p.moeda = moeda;
    MemDataSet ds;
    const TotaisExtrato t = ContaDespesa::Busca(dm_->trans(), ds, p);
    QCOMPARE(ids(ds), esperados);
    // atual() derives the closing balance from the opening, credits and debits; the test checks it
    // rather than a stored field.
    const SaldoExtrato atual = t.atual();
    const QList<Decimal> tot{t.anterior.valor, t.creditos.valor, t.creditos.fino, t.debitos.valor, atual.valor,
                             atual.fino};
    QCOMPARE(tot, decimais(totais));
}

// ---------------------------------------------------------------- pages

void TstPesqContaCasa::recusasDaBusca_data() {
    QTest::addColumn<bool>("despesa");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<QDate>("fim");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("foco");
    const QDate a(2024, 3, 1), b(2024, 3, 31);
    QTest::newRow("funcionario sem codigo") << false << "" << a << b << "Funcionário não selecionado !" << "ecod";
    QTest::newRow("funcionario restrito") << false << "51" << a << b << "Conta restrita para esse usuário !"
                                          << "ecod";
    QTest::newRow("funcionario de outro tipo") << false << "61" << a << b << "Cliente não localizado !" << "ecod";
    QTest::newRow("despesa sem codigo") << true << "" << a << b << "Cliente não selecionado para a pesquisa !"
                                        << "ecod";
    QTest::newRow("despesa sem inicio") << true << "60" << QDate() << b
                                        << "Data inicial para a pesquisa não selecionada !" << "dtinicio";
    QTest::newRow("despesa sem fim") << true << "60" << a << QDate() << "Data final para a pesquisa não selecionada !"
                                     << "dtfinal";
    QTest::newRow("despesa de outro tipo") << true << "50" << a << b << "Conta não localizada !" << "ecod";
}

void TstPesqContaCasa::recusasDaBusca() {
    QFETCH(bool, despesa);
    QFETCH(QString, codigo);
    QFETCH(QDate, inicio);
    QFETCH(QDate, fim);
    QFETCH(QString, texto);
    QFETCH(QString, foco);
    // Both pages share the TelaContaCasa base, so one test body drives either page through the
    // same widgets.
    std::unique_ptr<TelaContaCasa> t;
    if (despesa)
        t = abre<TFpesqcontaDespesas>();
    else
        t = abre<TFpesqcontafuncionarios>();
    t->ecod->setText(codigo);
    t->dtinicio->defineData(inicio);
    t->dtfinal->defineData(fim);
    msg_->limpa();
    t->bPesquisar->setFocus();
    // Pressing Return on the focused button must run the search exactly as a click would, so the
    // refusal path is reached through the keyboard.
    QTest::keyClick(t->bPesquisar, Qt::Key_Return);
    QCOMPARE(msg_->registros.size(), 1);
    // Each refusal shows exactly one "Atenção" message and moves focus to the field at fault: the
    // code box, or the missing date.
    QCOMPARE(msg_->ultimo().texto, "MARIA, \r\n" + texto);
    QCOMPARE(msg_->ultimo().titulo, QString("Atenção"));
    QCOMPARE(QApplication::focusWidget()->objectName(), foco);
    // A refused search leaves the result set empty; no partial query is run.
    QCOMPARE(t->sqlconta.count(), 0);
}

void TstPesqContaCasa::subtotaisOcultos() {
    // Subtotals are turned off in the parameters and reloaded before the page opens, because the
    // page reads the flag when it is built.
    base_->executa("update parametros set usasubtotalpesquisa = 'N'");
    dm_->AbreParametros("1");
    auto t = abre<TFpesqcontafuncionarios>();
    QVERIFY(!t->usaSubtotal());
    QVERIFY(t->Grid->isColumnHidden(t->Grid->colunaDoCampo("SUBTOTALR")));
    QVERIFY(t->Grid->isColumnHidden(t->Grid->colunaDoCampo("SUBTOTALO")));
    t->ecod->setText("50");
    t->dtinicio->defineData(QDate(2024, 3, 1));
    t->dtfinal->defineData(QDate(2024, 3, 31));
    t->BuscaConta(true);
    // Closing balance for March: opening 1000 / -2, plus 200 - 300 in money and +5 in fino, gives
    // R$ 900,00 and KG 3,00.
    QCOMPARE(t->eSaldoR->text(), QString("R$ 900,00"));
    QCOMPARE(t->eSaldoF->text(), QString("KG 3,00"));
    // A click sorts the loaded rows in memory; the totals stay, the third step searches again.
    const int col = t->Grid->colunaDoCampo("VALOR");
    // The first click sorts ascending by valor in memory: 4 (0), 5 (200), 3 (300). The second
    // click sorts descending.
    t->Grid->clicaTitulo(col);
    QCOMPARE(ids(t->sqlconta), (QStringList{"4", "5", "3"}));
    t->Grid->clicaTitulo(col);
    QCOMPARE(ids(t->sqlconta), (QStringList{"3", "5", "4"}));
    QCOMPARE(t->eSaldoR->text(), QString("R$ 900,00"));
    // The database is changed behind the page. Only a new search can see the change, so the third
    // click is shown to query again.
    base_->executa("update conta set valor = 250 where idconta = '5'");
    t->Grid->clicaTitulo(col);
    QCOMPARE(t->Grid->orderBy(), QString());
    // The third click clears the order and searches again in the default order. The total now uses
    // 250 for id 5: 1000 - 300 + 250 = 950.
    QCOMPARE(ids(t->sqlconta), (QStringList{"3", "4", "5"}));
    QCOMPARE(t->eSaldoR->text(), QString("R$ 950,00"));
}

// The employee page keeps its column layout between openings, the expense page none; with the
// subtotals off their columns stay hidden whatever layout was saved.
void TstPesqContaCasa::layoutDasColunas() {
    // Looks a column up by its field name, so the test does not depend on column positions.
    const auto oculta = [](TelaContaCasa& t, const char* campo) {
        return t.Grid->isColumnHidden(t.Grid->colunaDoCampo(campo));
    };
    {
        auto t = abre<TFpesqcontafuncionarios>();
        t->Grid->setColumnHidden(t->Grid->colunaDoCampo("MIL"), true);
        // Closing the page is what saves its layout, so the hidden MIL column is written out
        // before the second opening.
        t->close();
        auto d = abre<TFpesqcontaDespesas>();
        d->Grid->setColumnHidden(d->Grid->colunaDoCampo("MIL"), true);
        d->close();
    }
    {
        auto t = abre<TFpesqcontafuncionarios>();
        QVERIFY(oculta(*t, "MIL"));
        QVERIFY(!oculta(*t, "SUBTOTALR"));
        t->close();
        auto d = abre<TFpesqcontaDespesas>();
        QVERIFY(!oculta(*d, "MIL"));
    }
    base_->executa("update parametros set usasubtotalpesquisa = 'N'");
    dm_->AbreParametros("1");
    auto t = abre<TFpesqcontafuncionarios>();
    QVERIFY(oculta(*t, "MIL"));
    QVERIFY(oculta(*t, "SUBTOTALR"));
    QVERIFY(oculta(*t, "SUBTOTALO"));
    // Reading a saved layout together with the subtotal flag must raise no message.
    QVERIFY(msg_->registros.isEmpty());
}

void TstPesqContaCasa::pesquisarVoltaAOrdemPadrao() {
    auto t = abre<TFpesqcontafuncionarios>();
    QVERIFY(t->usaSubtotal());
    t->ecod->setText("50");
    t->dtinicio->defineData(QDate(2024, 3, 1));
    t->dtfinal->defineData(QDate(2024, 3, 31));
    t->BuscaConta(true);
    const auto subtotais = [&] {
        QStringList l;
        for (int i = 0; i < t->sqlconta.count(); ++i)
            l << std::get<Decimal>(t->sqlconta.valor(i, "SUBTOTALR")).toString();
        return l;
    };
    // With subtotals the click searches again in the new order, so the subtotals follow it.
    t->Grid->clicaTitulo(t->Grid->colunaDoCampo("VALOR"));
    t->Grid->clicaTitulo(t->Grid->colunaDoCampo("VALOR"));
    QCOMPARE(t->Grid->orderBy(), QString("DESC"));
    QCOMPARE(ids(t->sqlconta), (QStringList{"3", "5", "4"}));
    QCOMPARE(subtotais(), (QStringList{"700.00", "900.00", "900.00"}));
    // Clicking the subtotal header changes nothing, because that column cannot be sorted in SQL.
    t->Grid->clicaTitulo(t->Grid->colunaDoCampo("SUBTOTALR")); // ignored
    QCOMPARE(t->Grid->orderBy(), QString("DESC"));
    // A new search resets the grid to the default order, so the subtotals return to 700, 700, 900,
    // and the VALOR header loses its sort color and goes back to black.
    t->bPesquisar->click();
    QCOMPARE(t->Grid->orderBy(), QString());
    QCOMPARE(ids(t->sqlconta), (QStringList{"3", "4", "5"}));
    QCOMPARE(subtotais(), (QStringList{"700.00", "700.00", "900.00"}));
    QCOMPARE(t->Grid->model()->headerData(t->Grid->colunaDoCampo("VALOR"), Qt::Horizontal, Qt::ForegroundRole)
                 .value<QColor>(),
             QColor(0, 0, 0));
    // The state is kept for the next opening; a column read from the file that names no column of the
    // grid is not used.
    t->close();
    QCOMPARE(LeIniTexto("PesqContaFuncionarios", sessao().ArquivoIniUsuario, "CampoIndex"), QString("VALOR"));
    QCOMPARE(LeIniData("PesqContaFuncionarios", sessao().ArquivoIniUsuario, "dtinicio"), QDate(2024, 3, 1));
    // A saved sort field that names no grid column is replaced by the default DATA when the page
    // opens, while the saved start date is still restored.
    GravaIniTexto("PesqContaFuncionarios", sessao().ArquivoIniUsuario, "CampoIndex", "a.valor; drop table conta");
    auto t2 = abre<TFpesqcontafuncionarios>();
    QCOMPARE(t2->Grid->campoIndex(), QString("DATA"));
    QCOMPARE(t2->dtinicio->data(), QDate(2024, 3, 1));
}

void TstPesqContaCasa::acoes_data() {
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("direito");
    QTest::addColumn<QString>("texto"); // empty: done
    QTest::newRow("apagar") << "Apagar" << "3" << true << "";
    QTest::newRow("estornar") << "Estornar" << "3" << true << "";
    QTest::newRow("apagar sem direito") << "Apagar" << "3" << false << "Usuário sem permissão para deleção";
    QTest::newRow("estornar sem direito") << "Estornar" << "3" << false << "Usuário sem permissão para estorno";
    QTest::newRow("apagar estornado") << "Apagar" << "4" << true << "Lançamento já estornado";
    QTest::newRow("estornar estornado") << "Estornar" << "4" << true << "Lançamento já estornado";
}

void TstPesqContaCasa::acoes() {
    QFETCH(QString, acao);
    QFETCH(QString, id);
    QFETCH(bool, direito);
    QFETCH(QString, texto);
    // Id 4 is marked as already reversed before the page opens, so the refusal rows "apagar
    // estornado" and "estornar estornado" can pick it.
    base_->executa("update conta set estornado = 'S' where idconta = '4'");
    Sessao& s = sessao();
    // One flag grants or denies both deleting and reversing, so each data row tests one action
    // against one right.
    s.LibDelecaoLancConta = s.LibEstornoLanc = direito;
    auto t = abre<TFpesqcontafuncionarios>();
    t->ecod->setText("50");
    t->dtinicio->defineData(QDate(2024, 3, 1));
    t->dtfinal->defineData(QDate(2024, 3, 31));
    t->BuscaConta(true);
    // Selects the target by its position in the loaded rows, since the menu actions work on the
    // current row.
    t->Grid->defineLinhaAtual(ids(t->sqlconta).indexOf(id));
    msg_->limpa();
    // Each menu action is found by its object name, which must equal the text in the acao column.
    t->PopupMenu1->findChild<QAction*>(acao)->trigger();
    if (texto.isEmpty()) {
        if (acao == u"Apagar") {
            QCOMPARE(conta("select count(*) as n from conta_apagados where idconta = '3'"), 1);
            // The deleted row is copied to conta_apagados and dropped from the list, and the
            // search runs again: 1000 (opening) + 200 (id 5) = R$ 1.200,00.
            QCOMPARE(ids(t->sqlconta), (QStringList{"4", "5"}));
            QCOMPARE(t->eSaldoR->text(), QString("R$ 1.200,00"));
        } else {
            QCOMPARE(conta("select count(*) as n from conta where idconta = '3' and estornado = 'S'"), 1);
            // The reversing credit is dated on the posting date and listed.
            QCOMPARE(t->sqlconta.count(), 4);
            // The reversal is a credit of 300 that cancels id 3's debit: 1000 - 300 + 300 + 200 =
            // R$ 1.200,00.
            QCOMPARE(t->eSaldoR->text(), QString("R$ 1.200,00"));
        }
        return;
    }
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->ultimo().texto, "MARIA, \r\n" + texto);
    // After a refusal nothing is written: the six TIPO3 "F" rows (ids 1 to 6, company 2 included)
    // remain, and only id 4 is reversed.
    QCOMPARE(conta("select count(*) as n from conta where tipo3 = 'F'"), 6);
    QCOMPARE(conta("select count(*) as n from conta where estornado <> 'N'"), 1);
}

void TstPesqContaCasa::teclado() {
    // A scripted picker replaces the person search dialog; it answers with the queued choice and
    // records the person type each call asks for.
    PesquisaPessoasRoteirizada picker;
    PessoaEscolhida escolha;
    escolha.PesqCodPessoa = "60";
    escolha.PesqNome = "ALUGUEL";
    picker.respostas.enqueue(escolha);
    PesquisaPessoasInstalada instalada(picker);
    auto t = abre<TFpesqcontaDespesas>();
    t->dtinicio->defineData(QDate(2024, 3, 1));
    t->dtfinal->defineData(QDate(2024, 3, 31));
    t->ecod->setFocus();
    QTest::keyClick(t->ecod, Qt::Key_Return); // empty code: the picker
    // The expense page asks the picker only for type "D" people.
    QCOMPARE(picker.tiposPedidos, QStringList{"D"});
    QCOMPARE(t->ecod->text(), QString("60"));
    QCOMPARE(t->enome->text(), QString("ALUGUEL"));
    QCOMPARE(QApplication::focusWidget(), t->dtinicio);
    // Esc on the start date moves focus back to the code box instead of closing the page.
    QTest::keyClick(t->dtinicio, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), t->ecod);
    t->bPesquisar->setFocus();
    QTest::keyClick(t->bPesquisar, Qt::Key_Return);
    QCOMPARE(ids(t->sqlconta), (QStringList{"9", "10", "12", "100"}));
    // The labels show the opening and closing from the expense search: R$ 45,00 and R$ 15,00.
    QCOMPARE(t->eSaldoAnteriorR->text(), QString("R$ 45,00"));
    QCOMPARE(t->eSaldoR->text(), QString("R$ 15,00"));
    // A sort in memory, then the third step returns to the id order.
    const int col = t->Grid->colunaDoCampo("VALOR");
    // Ascending by valor in memory: 12 (0), 9 (20), 100 (30), 10 (100). After the descending step,
    // the third click returns to the id order.
    t->Grid->clicaTitulo(col);
    QCOMPARE(ids(t->sqlconta), (QStringList{"12", "9", "100", "10"}));
    t->Grid->clicaTitulo(col);
    t->Grid->clicaTitulo(col);
    QCOMPARE(ids(t->sqlconta), (QStringList{"9", "10", "12", "100"}));
    // A typed code is looked up on leaving the box; Esc on it closes the page.
    t->ecod->setFocus();
    t->ecod->setText("61");
    // Person 61 is a client, not an expense, so the lookup refuses it and clears the code.
    QTest::keyClick(t->ecod, Qt::Key_Return);
    QCOMPARE(msg_->ultimo().texto, QString("MARIA, \r\nConta não localizada !"));
    QVERIFY(t->ecod->text().isEmpty());
    // With focus on the code box, Esc closes the page, and closing saves the dates to the user's
    // ini file.
    QTest::keyClick(t->ecod, Qt::Key_Escape);
    QVERIFY(!t->isVisible());
    QCOMPARE(LeIniData("PesqContaDespesas", sessao().ArquivoIniUsuario, "dtfinal"), QDate(2024, 3, 31));
}

// Enter moves to the next control and Esc to the previous one over the lists, the check box and the
// buttons; the dates keep their own steps.
void TstPesqContaCasa::teclasDaBarra_data() {
    QTest::addColumn<QString>("de");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("para");
    QTest::newRow("Enter on Tipo") << "cbTipo" << int(Qt::Key_Return) << "cbMoeda";
    QTest::newRow("Enter on Moeda") << "cbMoeda" << int(Qt::Key_Enter) << "ckWhatsApp";
    QTest::newRow("Enter on WhatsApp") << "ckWhatsApp" << int(Qt::Key_Return) << "bPesquisar";
    QTest::newRow("Enter on the start date") << "dtinicio" << int(Qt::Key_Return) << "dtfinal";
    QTest::newRow("Esc on WhatsApp") << "ckWhatsApp" << int(Qt::Key_Escape) << "cbMoeda";
    QTest::newRow("Esc on Tipo") << "cbTipo" << int(Qt::Key_Escape) << "dtfinal";
    QTest::newRow("Esc on Extrato") << "bExtrato" << int(Qt::Key_Escape) << "bLancamento";
    QTest::newRow("Esc on the end date") << "dtfinal" << int(Qt::Key_Escape) << "dtinicio";
}

void TstPesqContaCasa::teclasDaBarra() {
    QFETCH(QString, de);
    QFETCH(int, tecla);
    QFETCH(QString, para);
    auto t = abre<TFpesqcontaDespesas>();
    // The widgets are found by object name, so the data rows must use the names the page gives its
    // controls.
    auto* w = t->findChild<QWidget*>(de);
    QVERIFY(w);
    w->setFocus();
    // The key goes to whichever widget holds focus after setFocus, to check the page's own Enter
    // and Esc handling on that control.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(tecla));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), para);
    QVERIFY(msg_->registros.isEmpty());
}

// Enter on a button runs it once, as its click does.
void TstPesqContaCasa::enterNosBotoes() {
    auto t = abre<TFpesqcontafuncionarios>();
    int aberturas = 0;
    // Replacing the hook counts openings without showing the posting dialog. One count per Return
    // shows the key does not also fire a second click.
    t->abreLancamento = [&](TelaContaCasa&, const QString&, const QString&) { ++aberturas; };
    t->bLancamento->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(aberturas, 1);
    t->bExtrato->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(msg_->textosMostrados(),
             QStringList{"MARIA, \r\nPara emitir extrato e obrigatório escolher um Funcionário."});
    t->bSair->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!t->isVisible());
}

void TstPesqContaCasa::lancamentoComConta() {
    auto t = abre<TFpesqcontafuncionarios>();
    QStringList aberturas;
    // The hook receives the current code and name, so an empty code gives "|".
    t->abreLancamento = [&](TelaContaCasa&, const QString& c, const QString& n) { aberturas << c + "|" + n; };
    bool habilitado = false;
    // When podeLancar returns false, the button does nothing at all.
    t->podeLancar = [&] { return habilitado; };
    t->bLancamento->click();
    QVERIFY(aberturas.isEmpty());
    habilitado = true;
    t->bLancamento->click();
    t->ecod->setFocus();
    t->ecod->setText("50");
    // Return on the code box looks up 50 and fills the name, which the next click passes on.
    QTest::keyClick(t->ecod, Qt::Key_Return);
    t->bLancamento->click();
    QCOMPARE(aberturas, (QStringList{"|", "50|JOAO DA SILVA"}));
    QCOMPARE(t->bLancamento->text(), QString("Laçamento"));
    QVERIFY(!t->bEditarLayout->isVisible()); // only for ADMIN
}

// ---------------------------------------------------------------- statements

void TstPesqContaCasa::extratoFuncionarioPdf() {
    auto t = abre<TFpesqcontafuncionarios>();
    QStringList enviados;
    // Replacing the WhatsApp hook captures the path of the PDF that would be sent, so the file can
    // be read back.
    t->enviaWhatsApp = [&](const QString& pdf) { enviados << pdf; };
    t->ecod->setText("50");
    msg_->limpa();
    // Extrato with nothing loaded refuses even though a code is typed.
    t->bExtrato->click(); // nothing searched yet
    QCOMPARE(msg_->ultimo().texto, QString("MARIA, \r\nNão existem dados filtrados para emitir extrato"));
    t->dtinicio->defineData(QDate(2024, 3, 1));
    t->dtfinal->defineData(QDate(2024, 3, 31));
    t->BuscaConta(true);
    t->ckWhatsApp->setChecked(true);
    t->bExtrato->setFocus();
    QTest::keyClick(t->bExtrato, Qt::Key_Return);
    QCOMPARE(enviados.size(), 1);
    // The employee statement's PDF carries no account code.
    QVERIFY2(QFileInfo(enviados[0]).fileName().startsWith("CONTA_FUNCIONARIO_"), qPrintable(enviados[0]));
    QVERIFY(!QFileInfo(enviados[0]).fileName().contains("50"));
    const QString texto = pdftotext(enviados[0]);
    // The header comes from the person's record (name, address, city), the period from the dates,
    // and the balances from the search: opening R$ 1.000,00 / -KG 2,00, closing R$ 900,00 / KG
    // 3,00.
    for (const char* s : {"Extrato de Funcionário", "Funcionário: 50 - JOAO DA SILVA", "RUA DAS FLORES 10", "CUIABA",
                          "Período: 01/03/2024 a 31/03/2024", "R$ 1.000,00", "R$ 900,00", "-KG 2,00", "KG 3,00",
                          "Usuário: MARIA"})
        QVERIFY2(texto.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + "\n" + texto));
    // Rows in the order shown with their running money: 700, 700, 900.
    const int i3 = texto.indexOf("LANC 3"), i4 = texto.indexOf("LANC 4"), i5 = texto.indexOf("LANC 5");
    // The statement lists the rows in the page's order: 3, 4 and then 5.
    QVERIFY2(i3 >= 0 && i3 < i4 && i4 < i5, qPrintable(texto));
    // Takes the single line that holds LANC 5 and checks its running money: 1000 - 300 + 200 =
    // 900.
    QVERIFY(texto.mid(i5).section('\n', 0, 0).contains("900,00"));
    QVERIFY(!texto.contains("LANC 13"));
}

void TstPesqContaCasa::extratoDespesaPdf() {
    auto t = abre<TFpesqcontaDespesas>();
    QStringList enviados;
    t->enviaWhatsApp = [&](const QString& pdf) { enviados << pdf; };
    t->ecod->setText("60");
    t->dtinicio->defineData(QDate(2024, 3, 1));
    t->dtfinal->defineData(QDate(2024, 3, 31));
    t->BuscaConta(true);
    t->ckWhatsApp->setChecked(true);
    t->bExtrato->click();
    QCOMPARE(enviados.size(), 1);
    // Unlike the employee statement, the expense PDF name includes the account code.
    QVERIFY2(QFileInfo(enviados[0]).fileName().startsWith("CONTA_DESPESA_60"), qPrintable(enviados[0]));
    const QString texto = pdftotext(enviados[0]);
    for (const char* s : {"Extrato de Conta", "Conta: 60 - ALUGUEL", "R$ 45,00", "R$ 15,00", "KG 1,50"})
        QVERIFY2(texto.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + "\n" + texto));
    // Id order; the running money moves only on the TIPO4 "C" rows: 45, 45, 45, 15.
    const QStringList linhas = texto.split('\n');
    QStringList ordem;
    for (const QString& l : linhas)
        if (l.contains("LANC "))
            ordem << l.section("LANC ", 1).section(' ', 0, 0) + "=" + l.section("R$", 0, 0).simplified().section(' ', -3);
    QCOMPARE(ordem.size(), 4);
    QVERIFY2(ordem[0].startsWith("9=") && ordem[1].startsWith("10=") && ordem[2].startsWith("12=") &&
                 ordem[3].startsWith("100="),
             qPrintable(ordem.join(" | ")));
    // The TIPO4 "N" row 10 leaves the running money at the opening 45; row 100 (TIPO4 "C") brings
    // it to 45 - 30 = 15.
    QVERIFY2(linhas.filter("LANC 10 ").value(0).contains("45,00"), qPrintable(texto));
    QVERIFY2(linhas.filter("LANC 100").value(0).contains("15,00"), qPrintable(texto));
}

void TstPesqContaCasa::layoutNoMovimentoDaConta() {
    // The account movement's rows (the account statement's data) on both layouts: every name the
    // layouts read is answered.
    ParametrosMovimentoConta p;
    p.codEmpresa = "1";
    p.codigo = "50";
    p.inicio = QDate(2024, 3, 1);
    p.fim = QDate(2024, 3, 31);
    MemDataSet ds;
    // Uses the account movement search instead of the employee search, to show that its rows
    // satisfy both layouts.
    const ResultadoMovimentoConta res = MovimentoConta::Busca(dm_->trans(), ds, p);
    RelatorioMemDataSet dados("sqlconta", ds);
    // Rows LinhaSintetica flags for a row are left out of the report dataset; recarrega must run
    // after the exclusion is set so the exclusion applies.
    dados.defineExclusao([](const MemDataSet& d, int r) { return LinhaSintetica(d, r); });
    dados.recarrega();
    // Fills the report's running subtotals from the opening balance, following the movement's own
    // policy.
    PreencheSubtotaisRelatorio(dados, MovimentoConta::Politica(), res.totais.anterior);
    MemDataSet cab;
    ContaFuncionario::CabecalhoExtrato(dm_->trans(), cab, "1", "50", "JOAO DA SILVA", p.inicio, p.fim, "MARIA");
    RelatorioMemDataSet temprel("TEMP_REL", cab);
    temprel.recarrega();
    for (const QString& layout : {QString("extratofuncionario.lrf"), QString("extratolanccontas.lrf")}) {
        Report r;
        r.addDataset(dados);
        r.addDataset(temprel);
        // Answers, without case, every variable name the layouts ask for; the values only need to
        // exist. Names not listed here go to ValorVariavelRelatorio, and anything still unknown
        // returns nullopt.
        r.setValueHandler([&](const QString& n) -> std::optional<QVariant> {
            if (n.compare("NomeRel", Qt::CaseInsensitive) == 0)
                return QStringLiteral("Extrato de Funcionário");
            if (n.compare("CodConta", Qt::CaseInsensitive) == 0)
                return QStringLiteral("50");
            if (n.compare("NomeConta", Qt::CaseInsensitive) == 0)
                return QStringLiteral("JOAO DA SILVA");
            for (const char* v : {"DataIniLanc", "DataFinlanc"})
                if (n.compare(QLatin1String(v), Qt::CaseInsensitive) == 0)
                    return QStringLiteral("01/03/2024");
            for (const char* v : {"SAnteriorR", "CreditosR", "DebitosR", "SAtualR", "SAnteriorO", "CreditosO",
                                  "DebitosO", "SAtualO"})
                if (n.compare(QLatin1String(v), Qt::CaseInsensitive) == 0)
                    return QVariant::fromValue(res.totais.anterior.valor);
            QVariant v;
            if (ValorVariavelRelatorio(n, v))
                return v;
            return std::nullopt;
        });
        const QString pdf = pasta_.path() + "/" + layout + ".pdf";
        QVERIFY(ImprimeRelatorio(r, layout, false, pdf, true));
        // Any name a layout cannot resolve shows up as a warning, so an empty list means every
        // field the layout reads was answered.
        QVERIFY2(r.warnings().isEmpty(), qPrintable(layout + ": " + r.warnings().join("; ")));
        const QString texto = pdftotext(pdf);
        // Both layouts must print the movement's rows, including LANC 5, and the 900,00 money
        // value.
        QVERIFY2(texto.contains("900,00") && texto.contains("LANC 5"), qPrintable(texto));
    }
}

QTEST_MAIN(TstPesqContaCasa)
#include "tst_pesqcontacasa.moc"
