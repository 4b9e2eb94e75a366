// The account movement screen offscreen: the search's refusals, the totals it shows, and what the
// posting buttons hand to the posting dialog.

#include "accounts/umovimentoconta.h"
#include "core/inifile.h"
#include "core/udm.h"
#include "core/ui/campos.h"
#include "core/ufuncoes.h"
#include "shell/upesqcli.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include "accounts/movimentoconta.h"
#include "core/ui/gradedados.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QStackedWidget>
#include <QTest>
#include <memory>

// Test fixture for the account movement screen. Each test gets, from init, a fresh database, data
// module, session, scripted message boxes and a scripted person picker. cleanup removes them in
// reverse order, so no installation outlives the object it refers to.
class TstUMovimentoConta : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void buscaSemConta();
    void buscaMostraTotais();
    void botoes();
    void extratoSemConta();
    void tabSaiDaGrade();
    void localizarComDataNaColunaData();
    void localizarNaAbertura_data();
    void localizarNaAbertura();
    void localizarDataRecusada_data();
    void localizarDataRecusada();
    void teclasDosBotoes();
    void colunasCaixaEOperacao();
    void dataImpossivelNaoPesquisa();
    void cabeNaTela();

private:
    // The database the screen reads. It is filled before the data module opens its connections to
    // it.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    // Records every message box the screen raises and supplies scripted answers. inst_ points the
    // program's message calls at it for as long as inst_ lives.
    std::unique_ptr<ScriptedMensagens> msg_;
    std::unique_ptr<MensagensInstaladas> inst_;
    // Stands in for the person picker the screen opens when a code is not found. tiposPedidos
    // records the search type asked for on each opening.
    std::unique_ptr<PesquisaPessoasRoteirizada> picker_;
    std::unique_ptr<PesquisaPessoasInstalada> pickerInst_;
    // Created once with the test object, not per test. Files written here, such as the user ini
    // holding the saved sort column, stay for the tests that run after.
    QTemporaryDir pasta_;
};

void TstUMovimentoConta::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa("insert into parametros (codempresa) values ('1')");
    // Client 10 names person 20 as its fornecedor_codpessoa. buscaMostraTotais reads person 20's
    // type "G" through this link, and Fechamento in botoes hands 20 over as the client.
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, fornecedor_codpessoa)"
                   " values ('1', '10', 'C', 'CLIENTE DEZ', '2', '20')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status)"
                   " values ('1', '20', 'G', 'OURO DO DEZ', '2')");
    // A January credit of 100, before the February range searched in buscaMostraTotais.
    base_->executa("insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino)"
                   " values ('1', '1', '2024-01-05', '10', 'C', 'R', 'C', 'C', 100.00, 0)");
    // The February debit of 700 carries a closing price and a fino value, which feed the retention
    // total.
    base_->executa("insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " precofechamento, operacao) values ('1', '2', '2024-02-01', '10', 'D', 'R', 'C', 'C', 700.00,"
                   " 2.50, 300.25, 'L')");
    // The data module opens only after the rows exist. Parameters are read for company 1 once the
    // connections are open.
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    // Lets the totals that need profit permission be shown.
    s.LibVisualizaLucro = true;
    // The system folder and user ini point into the temporary directory, so no real settings are
    // read or written.
    s.PastaSistema = pasta_.path() + "/";
    s.ArquivoIniUsuario = pasta_.filePath("u.ini");
    msg_ = std::make_unique<ScriptedMensagens>();
    inst_ = std::make_unique<MensagensInstaladas>(*msg_);
    picker_ = std::make_unique<PesquisaPessoasRoteirizada>();
    pickerInst_ = std::make_unique<PesquisaPessoasInstalada>(*picker_);
}

void TstUMovimentoConta::cleanup() {
    // Installations go first, then the objects they point at, then the data module before the
    // database it is connected to.
    pickerInst_.reset();
    picker_.reset();
    inst_.reset();
    msg_.reset();
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

void TstUMovimentoConta::buscaSemConta() {
    TFMovimentoConta t;
    // With no code typed, the search only warns. Nothing is looked up.
    t.BuscaConta(true);
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->registros[0].texto, QStringLiteral("Cliente não selecionado para a pesquisa !"));
    QCOMPARE(msg_->registros[0].titulo, QStringLiteral("Atenção"));
    t.ecodigo->setText("77");
    // Code 77 does not exist: a "not found" box, then the picker opens with type "L". The scripted
    // picker returns nothing, so the query stays empty.
    t.BuscaConta(true);
    QCOMPARE(msg_->registros.last().texto, QStringLiteral("Conta não localizada !"));
    // The picker follows; cancelled, nothing is searched.
    QCOMPARE(picker_->tiposPedidos, QStringList{"L"});
    QCOMPARE(t.sqlconta.count(), 0);
}

void TstUMovimentoConta::buscaMostraTotais() {
    TFMovimentoConta t;
    t.ecodigo->setText("10");
    // Only February is searched, so the January credit does not show as its own row.
    t.dtinicio->defineData(QDate(2024, 2, 1));
    t.dtfinal->defineData(QDate(2024, 2, 28));
    t.BuscaConta(true);
    QVERIFY(msg_->registros.isEmpty());
    QCOMPARE(t.enome->text(), QStringLiteral("CLIENTE DEZ"));
    QCOMPARE(t.conta().FornecedorTipo, QStringLiteral("G"));
    // Two rows: the opening row and the February debit. The January credit falls before the start
    // date.
    QCOMPARE(t.lblRegistros->text(), QStringLiteral("Regs: 2"));
    QCOMPARE(t.sqlconta.count(), 2);
    // Matches 100 − 700: the January credit carried into the opening balance, less the February
    // debit.
    QCOMPARE(t.resultado().totais.atual().valor, Decimal::fromString(u"-600"));
    QCOMPARE(t.resultado().totalRetencao, Decimal::fromString(u"50.62"));
    QVERIFY(!t.eSaldoR->text().isEmpty());
}

void TstUMovimentoConta::botoes() {
    TFMovimentoConta t;
    QList<TFMovimentoConta::AberturaLancamento> abertos;
    // Replaces the opening of the posting dialog, so each request is only recorded.
    t.abreLancamento = [&](TFMovimentoConta&, const TFMovimentoConta::AberturaLancamento& a) { abertos << a; };
    t.Fechamento();
    QCOMPARE(msg_->registros.last().texto, QStringLiteral("Cliente não selecionado para o fechamento !"));
    t.ecodigo->setText("10");
    // LocalizaConta loads account 10 without running the search. This is enough for Fechamento.
    t.LocalizaConta();
    t.Fechamento();
    QCOMPARE(abertos.size(), 1);
    // Fechamento opens with type 4. Client 10 goes to the credit side and its linked person 20
    // becomes the client.
    QCOMPARE(abertos[0].tipoConta, 4);
    QCOMPARE(abertos[0].codCliente, QStringLiteral("20"));
    QCOMPARE(abertos[0].codCredito, QStringLiteral("10"));
    t.Remessa();
    // Client 10 is refused for a remittance, so nothing is opened.
    QCOMPARE(msg_->registros.last().texto, QStringLiteral("Cliente não permite remessa !"));
    // podeLancar decides whether Lancamento opens anything. With false, the count stays at 1.
    t.podeLancar = [] { return false; };
    t.Lancamento();
    QCOMPARE(abertos.size(), 1);
    t.podeLancar = [] { return true; };
    t.Lancamento();
    QCOMPARE(abertos.size(), 2);
    QCOMPARE(abertos[1].tipoConta, 0);
    QCOMPARE(abertos[1].codigoConta, QStringLiteral("10"));
    QCOMPARE(abertos[1].titulo, QStringLiteral("Lancamento de Contas"));
}

// An account searched, then its code typed over with one that does not exist and the picker left
// with Esc: "Extrato" asks for an account instead of printing the previous one.
void TstUMovimentoConta::extratoSemConta() {
    TFMovimentoConta t;
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    int dialogos = 0;
    // Stands in for running the statement options dialog. It counts each call and answers
    // Rejected, so nothing is printed.
    t.exibeDialogoExtrato = [&](QDialog&) {
        ++dialogos;
        return int(QDialog::Rejected);
    };
    t.ecodigo->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "10");
    // Enter on the code box looks up 10. The explicit BuscaConta then fills the rows.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    t.BuscaConta(true);
    QCOMPARE(t.sqlconta.count(), 2);
    QTest::mouseClick(t.bExtrato, Qt::LeftButton);
    QCOMPARE(dialogos, 1); // the client statement's options dialog
    t.ecodigo->setFocus();
    t.ecodigo->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), "77");
    // The unknown code 77 clears the box after the picker is left, so no account is selected any
    // more.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // not found; the picker is left with Esc
    QCOMPARE(t.ecodigo->text(), QString());
    msg_->limpa();
    QTest::mouseClick(t.bExtrato, Qt::LeftButton);
    // The previous account's statement is not reused. The warning is shown instead of the options
    // dialog, and the focus goes back to the code box.
    QCOMPARE(msg_->textosMostrados(), QStringList{"Para emitir extrato e obrigatório escolher uma conta"});
    QCOMPARE(msg_->ultimo().titulo, QString("Atenção"));
    QCOMPARE(dialogos, 1);
    QCOMPARE(QApplication::focusWidget(), t.ecodigo);
}

// A search run by keyboard leaves the focus on the grid; Tab and Shift+Tab leave it (the current
// cell stays) and Shift+Tab walks back over the buttons to "Extrato", which Enter runs.
void TstUMovimentoConta::tabSaiDaGrade() {
    TFMovimentoConta t;
    t.show();
    t.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t));
    int dialogos = 0;
    t.exibeDialogoExtrato = [&](QDialog&) {
        ++dialogos;
        return int(QDialog::Rejected);
    };
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.ecodigo));
    QTest::keyClicks(QApplication::focusWidget(), "10");
    // Each Enter moves one step: code, then start date, then end date. The third Enter runs the
    // search with the default dates.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // the account -> start date
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // -> end date
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // the search
    QCOMPARE(t.sqlconta.count(), 2);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.DBGrid1));
    // The current cell is kept so the test can check that Tab and Shift+Tab leave it unchanged.
    const QModelIndex celula = t.DBGrid1->currentIndex();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != t.DBGrid1);
    QCOMPARE(t.DBGrid1->currentIndex(), celula);
    t.DBGrid1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    // Shift+Tab from the grid goes straight to "Sair", the last button.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.bSair));
    QCOMPARE(t.DBGrid1->currentIndex(), celula);
    // The loop also stops at the code box, so it ends even if the backward walk never reaches
    // "Extrato".
    while (QApplication::focusWidget() != t.bExtrato && QApplication::focusWidget() != t.ecodigo)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.bExtrato));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dialogos, 1);
}

// Sorted by "Data", the search leaves the date box under "Localizar:"; a text column brings the
// text box back.
void TstUMovimentoConta::localizarComDataNaColunaData() {
    TFMovimentoConta t;
    t.show();
    t.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t));
    // With no saved sort column, the grid opens sorted by DATA.
    QCOMPARE(t.DBGrid1->campoIndex(), QString("DATA"));
    QTest::keyClicks(QApplication::focusWidget(), "10");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // the search
    QCOMPARE(t.sqlconta.count(), 2);
    // The "Localizar:" stack shows the date box while the sort field is a date.
    QCOMPARE(t.caixaLocaliza->currentWidget(), static_cast<QWidget*>(t.elocData));
    QVERIFY(t.elocData->isVisible());
    QVERIFY(!t.elocTexto->isVisible());
    // Clicking a text column's title switches the stack to the text box. Clicking DATA again
    // switches it back.
    t.DBGrid1->clicaTitulo(t.DBGrid1->colunaDoCampo("HISTORICO"));
    QCOMPARE(t.caixaLocaliza->currentWidget(), static_cast<QWidget*>(t.elocTexto));
    t.DBGrid1->clicaTitulo(t.DBGrid1->colunaDoCampo("DATA"));
    QCOMPARE(t.caixaLocaliza->currentWidget(), static_cast<QWidget*>(t.elocData));
}

// Before any search the rows have no fields, yet the page opens with the box of its saved sort
// column: the date box for a date column.
void TstUMovimentoConta::localizarNaAbertura_data() {
    QTest::addColumn<QString>("salva");
    QTest::addColumn<bool>("data");
    // An empty value writes nothing to the ini, so the default DATA column applies.
    QTest::newRow("nothing saved: Data") << QString() << true;
    QTest::newRow("Data Dig.") << QString("DATADIGITACAO") << true;
    QTest::newRow("Histórico") << QString("HISTORICO") << false;
    QTest::newRow("Usuário") << QString("USUARIO") << false;
}

void TstUMovimentoConta::localizarNaAbertura() {
    QFETCH(QString, salva);
    QFETCH(bool, data);
    // The ini is written before the screen is created, so the saved column is there when the
    // screen opens.
    if (!salva.isEmpty()) {
        IniFile ini(CaminhoIni(sessao().ArquivoIniUsuario));
        ini.gravaTexto(u"Mov", u"CampoIndex", salva);
        QVERIFY(ini.salva());
    }
    TFMovimentoConta t;
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    // The grid takes the saved column as its sort, or DATA when nothing was saved.
    QCOMPARE(t.DBGrid1->campoIndex(), salva.isEmpty() ? QString("DATA") : salva);
    QCOMPARE(t.elocData->isVisible(), data);
    QCOMPARE(t.elocTexto->isVisible(), !data);
    // Tab from the end date walks into the box shown.
    t.dtfinal->setFocus();
    // Four Tabs from the end date go through cbTipo, cbMoeda and ckEstornos into the "Localizar:"
    // box. This is the same order teclasDosBotoes walks with Enter.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), data ? static_cast<QWidget*>(t.elocData) : t.elocTexto);
}

// Enter on a button runs it once ("Fechamento" and "Remessa" too), Esc on a button goes back to
// the code box; Enter moves on from the lists, the check box and the "Localizar:" box.
void TstUMovimentoConta::teclasDosBotoes() {
    // Created on the heap and watched through a QPointer, because "Sair" closes and deletes the
    // window. A stack object would then be destroyed a second time.
    auto* t = new TFMovimentoConta;
    QPointer<TFMovimentoConta> vivo(t);
    t->show();
    t->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(t));
    QList<TFMovimentoConta::AberturaLancamento> abertos;
    t->abreLancamento = [&](TFMovimentoConta&, const TFMovimentoConta::AberturaLancamento& a) { abertos << a; };
    // Esc on any of the six buttons sends the focus back to the code box.
    for (QPushButton* b : {t->bPesquisar, t->bExtrato, t->bLancamento, t->bFechamento, t->bRemessa, t->bSair}) {
        b->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY2(QApplication::focusWidget() == t->ecodigo, qPrintable(b->objectName()));
    }
    // Enter on "Lancamento" runs it once, with the default podeLancar, and opens one dialog.
    t->bLancamento->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(abertos.size(), 1);
    t->bPesquisar->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(msg_->textosMostrados(), QStringList{"Cliente não selecionado para a pesquisa !"});
    msg_->limpa();
    t->bExtrato->setFocus();
    // The keypad Enter runs a button just as Return does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(msg_->textosMostrados(), QStringList{"Para emitir extrato e obrigatório escolher uma conta"});
    msg_->limpa();
    // With no account, each of these raises exactly one refusal. This shows one key press runs the
    // button once.
    for (QPushButton* b : {t->bFechamento, t->bRemessa}) {
        b->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(msg_->registros.size(), 1);
        msg_->limpa();
    }
    // The "Localizar:" widget is the one current when the list is built.
    const QList<QPair<QWidget*, QWidget*>> passos{{t->cbTipo, t->cbMoeda}, {t->cbMoeda, t->ckEstornos},
                                                  {t->ckEstornos, t->caixaLocaliza->currentWidget()},
                                                  {t->caixaLocaliza->currentWidget(), t->bPesquisar}};
    for (const auto& [de, para] : passos) {
        de->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY2(QApplication::focusWidget() == para, qPrintable(de->objectName()));
    }
    // The Enter walk raised no box and opened no dialog.
    QVERIFY(msg_->registros.isEmpty());
    QCOMPARE(abertos.size(), 1);
    t->bSair->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Polls until the window has been destroyed, as the deletion may come after the key event
    // returns.
    QTRY_VERIFY(!vivo);
}

// "Caixa" and "OPE" show their captions, not the stored codes; the opening row shows neither.
void TstUMovimentoConta::colunasCaixaEOperacao() {
    // Rows 3 and 4 add the other caixa codes (N and R) and operation codes (F and R), next to row
    // 2's C and L.
    base_->executa("insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " operacao) values ('1', '3', '2024-02-02', '10', 'C', 'O', 'C', 'N', 0, 1, 'F')");
    base_->executa("insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " operacao) values ('1', '4', '2024-02-03', '10', 'C', 'O', 'C', 'R', 0, 1, 'R')");
    TFMovimentoConta t;
    t.ecodigo->setText("10");
    t.dtinicio->defineData(QDate(2024, 2, 1));
    t.BuscaConta(true);
    const QAbstractItemModel* m = t.DBGrid1->model();
    // Columns are found by field name, so the test does not depend on the order of the columns.
    const int cCaixa = t.DBGrid1->colunaDoCampo("LOOKTIPO4"), cOpe = t.DBGrid1->colunaDoCampo("LOOKOPERACAO");
    const int cId = t.DBGrid1->colunaDoCampo("IDCONTA");
    QMap<QString, QString> vistos;
    for (int r = 0; r < m->rowCount(); ++r)
        vistos[m->data(m->index(r, cId)).toString()] =
            m->data(m->index(r, cCaixa)).toString() + "/" + m->data(m->index(r, cOpe)).toString();
    // The opening row has IDCONTA "0" and no caption in either column.
    QCOMPARE(vistos.value("0"), QString("/")); // the opening row ("A", "A")
    // Row 2, caixa C and operation L, shows CAIXA and LCT. Rows 3 and 4 map N/F to SALARIO/FCH and
    // R/R to REMESSA/RMA.
    QCOMPARE(vistos.value("2"), QString("CAIXA/LCT"));
    QCOMPARE(vistos.value("3"), QString("SALARIO/FCH"));
    QCOMPARE(vistos.value("4"), QString("REMESSA/RMA"));
    QCOMPARE(MovimentoConta::TextosCaixa().value("C"), QString("CAIXA"));
}

void TstUMovimentoConta::dataImpossivelNaoPesquisa() {
    // "Data inicial" 31/02: the search must not run without the start date while the box shows it.
    TFMovimentoConta t;
    t.show();
    QVERIFY(QTest::qWaitForWindowActive(&t));
    // Focusing the page itself hands the focus to the code box.
    t.setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.ecodigo));
    QTest::keyClicks(QApplication::focusWidget(), "10");
    t.dtfinal->defineData(QDate(2024, 2, 28));
    t.dtinicio->setFocus(Qt::OtherFocusReason);
    // "31022024" types 31/02/2024 into the start date, a day that does not exist.
    QTest::keyClicks(QApplication::focusWidget(), "31022024");
    t.bPesquisar->click();
    QCOMPARE(t.sqlconta.count(), 0);
    // ultimaBusca keeps the parameters of the last search that ran. An empty code shows that no
    // search ran.
    QVERIFY(t.ultimaBusca().codigo.isEmpty());
    QVERIFY(msg_->registros.last().texto.endsWith(QStringLiteral("Data inválida")));
    // The refusal puts the focus back on the start date, so the retyping below goes into it.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.dtinicio));
    // Nor does the statement print with it.
    t.bExtrato->click();
    // Either the date is refused again or the statement finds nothing to print. No statement is
    // printed with the impossible date.
    QVERIFY(msg_->registros.last().texto.endsWith(QStringLiteral("Data inválida")) ||
            msg_->registros.last().texto.contains(QStringLiteral("Não existem dados")));
    // The date typed again, the search runs with it.
    msg_->limpa();
    // The focus is still on the start date, since click() does not move it.
    QTest::keyClicks(QApplication::focusWidget(), "01022024");
    t.bPesquisar->click();
    QVERIFY(msg_->registros.isEmpty());
    QCOMPARE(t.ultimaBusca().inicio, QDate(2024, 2, 1));
    QCOMPARE(t.sqlconta.count(), 2);
}

void TstUMovimentoConta::cabeNaTela() {
    // The page never asks the main window for more than a 1366x768 screen, and its bar of filters
    // and buttons fits that width with the tab's frame: "Sair" needs no scrolling.
    TFMovimentoConta t;
    // The hint is the smallest size the page asks of the main window.
    QVERIFY(t.minimumSizeHint().width() <= 1366);
    QVERIFY(t.minimumSizeHint().height() <= 768);
    const QWidget* conteudo = t.findChild<QWidget*>(QStringLiteral("conteudoPagina"));
    QVERIFY(conteudo);
    // 20 pixels of the screen width are left for the tab's frame.
    QVERIFY2(conteudo->minimumSizeHint().width() <= 1366 - 20,
             qPrintable(QString::number(conteudo->minimumSizeHint().width())));
}

// Sorted by "Data", a date under "Localizar:" that is impossible or partial is refused with
// "Data inválida" as Enter leaves it, and filters nothing; a whole date filters the rows.
void TstUMovimentoConta::localizarDataRecusada_data() {
    QTest::addColumn<QString>("digitado");
    // −1 marks a refused date: one box, and the row count is left as it was.
    QTest::addColumn<int>("linhas"); // -1: refused
    QTest::newRow("impossivel") << "31022026" << -1;
    QTest::newRow("parcial") << "1203" << -1;
    QTest::newRow("valida") << "01022024" << 1;
}

void TstUMovimentoConta::localizarDataRecusada() {
    QFETCH(QString, digitado);
    QFETCH(int, linhas);
    TFMovimentoConta t;
    t.show();
    t.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t));
    QTest::keyClicks(QApplication::focusWidget(), "10");
    // Three Enters take the code through both dates and run the search, as in tabSaiDaGrade.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    const int todas = t.sqlconta.count();
    QVERIFY(todas >= 2);
    // A sort column saved in the shared ini by an earlier test may be current, so DATA is chosen
    // explicitly.
    if (t.DBGrid1->campoIndex() != u"DATA")
        t.DBGrid1->clicaTitulo(t.DBGrid1->colunaDoCampo("DATA"));
    QCOMPARE(t.caixaLocaliza->currentWidget(), static_cast<QWidget*>(t.elocData));
    t.ckEstornos->setFocus();
    // Enter on the check box moves into the date box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.elocData));
    QTest::keyClicks(QApplication::focusWidget(), digitado);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Lets events queued by the Enter run before the checks.
    QTest::qWait(20);
    if (linhas < 0) {
        QCOMPARE(msg_->registros.size(), 1);
        QVERIFY(msg_->ultimo().texto.endsWith(QStringLiteral("Data inválida")));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.elocData));
        // After a refusal the whole date text is selected, ready to be typed over.
        QCOMPARE(t.elocData->selectedText(), t.elocData->displayText());
        QCOMPARE(t.sqlconta.count(), todas);
    } else {
        QVERIFY(msg_->registros.isEmpty());
        // Only one row of the search is dated 01/02/2024, so the filter leaves one.
        QCOMPARE(t.sqlconta.count(), linhas);
    }
}

QTEST_MAIN(TstUMovimentoConta)
#include "tst_umovimentoconta.moc"
