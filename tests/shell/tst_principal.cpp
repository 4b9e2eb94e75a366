// The main window: pages of the tabbed area, rights applied to actions, ribbon and menus, the
// rights check inside the actions, the clock and the status bar, the five-button switch.

#include "core/db/database.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/ribbon.h"
#include "shell/uprincipal.h"
#include "shell/ureconectarrede.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Tests the main window TFprincipal against a test database, with message boxes answered by the
// scripted msg_ that is installed for the whole run. Screens are not real: init registers three
// factories for actC003, actC005 and actP002 that count their calls in criadas_, and tests replace
// or add others with registraTela and registraRotina. Each test starts as ADMIN (user code 1) in
// company 1; cleanup deletes every row of usuario_acessos, so a user holds only what concede
// grants in that test. Rights take effect when Menus_usuario runs, which tests call again after
// changing the user, the grants or session flags. contaAuditoria counts ACESSO audit rows with a
// given text on the audit connection, so paginaAbertaUmaVez can compare the count before and
// after.
int contaAuditoria(const QString& conteudo) {
    db::Transaction t(DM().ConAuditoria);
    db::Query q(t, "select count(*) as n from auditoria where operacao = 'ACESSO' and conteudo = :c");
    q.bind("c", conteudo);
    q.execute();
    q.next();
    return int(q.asInt("N"));
}

// A dialog that answers at once when run modally.
class DialogoAceita : public QDialog {
public:
    using QDialog::QDialog;

protected:
    // accept is queued instead of called inside showEvent, so it runs from the event loop after
    // showing is done, and a modal run ends Accepted with no input.
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

} // namespace

namespace {
// The classic menu bar's top menus the user is offered.
QStringList menusDeTopo(const TFprincipal& p) {
    // Texts of the visible top-level actions of MainMenu1, in menu order; hidden menus are left
    // out.
    QStringList r;
    for (const QAction* a : p.MainMenu1->actions())
        if (a->isVisible())
            r << a->text();
    return r;
}
} // namespace

class TstPrincipal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void paginaAbertaUmaVez();
    void fornecedoresFicaVisivel();
    void falhaAoAbrirMostraAcao();
    void direitoConferidoNaAcao();
    void sequenciasSoAdmin();
    void menuClassicoSemDireitos();
    void ribbonSemDireitos();
    void admin();
    void fichaOuroRecalculada();
    void auditoriaNoMenuClassico();
    void parametrosReaplicamDireitos();
    void sair();
    void sairDaReconexaoSemMaisMensagens();
    void saudacao_data();
    void saudacao();
    void barraDeStatus();
    void dataLancamento_data();
    void dataLancamento();
    void relogio();
    void alternaBotoes();
    void janelaEm1024();

private:
    // Only changes the session; the window reads it on the next Menus_usuario.
    void usuario(const QString& nome, const QString& cod = "7");
    void concede(const QStringList& menus);

    // instaladas_ keeps msg_ installed from initTestCase to the end of the run; msg_ is cleared in
    // each init.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    ScriptedMensagens msg_;
    std::unique_ptr<MensagensInstaladas> instaladas_;
    // Counts calls to the factories registered in init.
    int criadas_ = 0;
};

void TstPrincipal::initTestCase() {
    base_ = std::make_unique<TestDatabase>();
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    instaladas_ = std::make_unique<MensagensInstaladas>(msg_);
}

void TstPrincipal::init() {
    sessao().limpa();
    sessao().CodEmpresa = "1";
    sessao().Terminal = "TESTE";
    usuario("ADMIN", "1");
    msg_.limpa();
    // Registrations are static to TFprincipal, so init clears the previous test's factories and
    // routines before adding its own.
    criadas_ = 0;
    TFprincipal::limpaRegistros();
    for (const char* a : {"actC003", "actC005", "actP002"})
        TFprincipal::registraTela(a, [this, a](TFprincipal& p) {
            ++criadas_;
            // The fake page is parented to the window and named "tela_<action>".
            auto* w = new QWidget(&p);
            w->setObjectName(QString("tela_") + a);
            return w;
        });
}

void TstPrincipal::cleanup() {
    TFprincipal::limpaRegistros();
    // The deletion is committed so the next test's grants start from an empty table.
    DM().ExecutaSQL("delete from usuario_acessos");
    DM().trans().commit();
}

void TstPrincipal::usuario(const QString& nome, const QString& cod) {
    sessao().NomeUsuario = nome;
    sessao().CodUsuario = cod;
}

void TstPrincipal::concede(const QStringList& menus) {
    for (const QString& m : menus)
        DM().ExecutaSQL("insert into usuario_acessos (codempresa, codusuario, menu, acesso)"
                        " values (:e, :u, :m, 'S')",
                        {{"e", sessao().CodEmpresa}, {"u", sessao().CodUsuario}, {"m", m}});
    // Committed so the window's rights query sees the new rows.
    DM().trans().commit();
}

void TstPrincipal::paginaAbertaUmaVez() {
    TFprincipal p;
    p.Menus_usuario();
    QAction* a = p.acao("actC003");
    // The audit count is taken before opening, since earlier tests may already have written the
    // same text.
    const int auditadas = contaAuditoria("Acessou o cadastro de Clientes");

    a->trigger();
    QCOMPARE(criadas_, 1);
    // Two tabs: "Inicio" plus the new page.
    QCOMPARE(p.TDINoteBook1->count(), 2);
    QWidget* pagina = p.pagina("actC003");
    QVERIFY(pagina);
    QCOMPARE(p.paginaAtual(), pagina);
    QCOMPARE(p.TDINoteBook1->tabText(1), QString("Clientes"));
    // While its page is open, actC003 and its classic-menu item are hidden.
    QVERIFY(!a->isVisible());
    QVERIFY(!p.itemMenu("MainMenu1", "actC003")->isVisible());
    QCOMPARE(contaAuditoria("Acessou o cadastro de Clientes"), auditadas + 1);

    // A second run (from another screen) brings the same page up.
    p.TDINoteBook1->setCurrentIndex(0);
    p.executa("actC003");
    // The factory is not called again, and no second tab appears.
    QCOMPARE(criadas_, 1);
    QCOMPARE(p.TDINoteBook1->count(), 2);
    QCOMPARE(p.paginaAtual(), pagina);

    // "Inicio" cannot be closed; closing the page frees it and shows the action again.
    emit p.TDINoteBook1->tabCloseRequested(0);
    QCOMPARE(p.TDINoteBook1->count(), 2);
    QPointer<QWidget> vigia(pagina);
    emit p.TDINoteBook1->tabCloseRequested(1);
    // The page is freed only after the close request returns, so the pointer is polled until it
    // turns null.
    QTRY_VERIFY(vigia.isNull());
    QCOMPARE(p.TDINoteBook1->count(), 1);
    QVERIFY(a->isVisible());
    QVERIFY(p.itemMenu("MainMenu1", "actC003")->isVisible());

    // The page's own close (its exit button) does the same.
    a->trigger();
    // A new page is built, since the old one was freed.
    QCOMPARE(criadas_, 2);
    vigia = p.pagina("actC003");
    vigia->close();
    QTRY_VERIFY(vigia.isNull());
    QVERIFY(a->isVisible());
}

void TstPrincipal::fornecedoresFicaVisivel() {
    TFprincipal p;
    p.Menus_usuario();
    QAction* a = p.acao("actC005");
    a->trigger();
    // Unlike actC003, actC005 stays visible while its page is open; a second trigger still reuses
    // that page.
    QVERIFY(a->isVisible());
    p.TDINoteBook1->setCurrentIndex(0);
    a->trigger();
    QCOMPARE(criadas_, 1);
    QCOMPARE(p.TDINoteBook1->count(), 2);
    QCOMPARE(p.paginaAtual(), p.pagina("actC005"));
}

void TstPrincipal::falhaAoAbrirMostraAcao() {
    TFprincipal::registraTela("actC003",
                              [](TFprincipal&) -> QWidget* { throw std::runtime_error("tela quebrada"); });
    TFprincipal p;
    p.Menus_usuario();
    QAction* a = p.acao("actC003");
    // The factory's exception becomes one "Erro" box carrying its text, no tab is added and the
    // action stays visible.
    a->trigger(); // the error reaches the window's handler, not the event loop
    QVERIFY(a->isVisible());
    QCOMPARE(p.TDINoteBook1->count(), 1);
    QCOMPARE(msg_.registros.size(), 1);
    QCOMPARE(msg_.ultimo().titulo, QString("Erro"));
    QVERIFY(msg_.ultimo().texto.contains("tela quebrada"));

    // A screen that is not part of the build opens nothing and leaves its action alone.
    p.executa("actC006");
    QVERIFY(p.acao("actC006")->isVisible());
    QCOMPARE(p.TDINoteBook1->count(), 1);
}

void TstPrincipal::direitoConferidoNaAcao() {
    usuario("MARIA");
    concede({"C003", "P002"}); // class 0 rows: granted in the table, still refused
    TFprincipal p;
    p.Menus_usuario();
    QVERIFY(!p.acao("actC003")->isEnabled());
    p.executa("actC003"); // a direct call, as another screen's menu would make
    // Neither the direct executa nor actC002Execute opens anything; each one shows a refusal,
    // which makes two boxes.
    p.actC002Execute();
    QCOMPARE(criadas_, 0);
    QCOMPARE(p.TDINoteBook1->count(), 1);
    QCOMPARE(msg_.registros.size(), 2);
    QCOMPARE(msg_.ultimo().titulo, QString("Acesso Negado"));
}

void TstPrincipal::sequenciasSoAdmin() {
    usuario("MARIA");
    concede({"K005"});
    bool aberta = false;
    TFprincipal::registraTela("actK005", [&](TFprincipal& p) -> QWidget* {
        aberta = true;
        return new DialogoAceita(&p);
    });
    TFprincipal p;
    p.Menus_usuario();
    // K005 is enabled by the grant, but the action itself refuses anyone who is not ADMIN.
    QVERIFY(p.acao("actK005")->isEnabled());
    p.acao("actK005")->trigger();
    QVERIFY(!aberta);
    QCOMPARE(msg_.ultimo().titulo, QString("Atenção"));
    QVERIFY(msg_.ultimo().texto.endsWith("Usuário não e administrador."));

    usuario("ADMIN", "1");
    // Rights are applied again for ADMIN; the factory then runs, and DialogoAceita closes itself.
    p.Menus_usuario();
    p.acao("actK005")->trigger();
    QVERIFY(aberta);
}

void TstPrincipal::menuClassicoSemDireitos() {
    usuario("JOAO");
    // The session was cleared in init and the ribbon was not asked for, so the classic menu is
    // shown.
    TFprincipal p;
    p.Menus_usuario();
    QVERIFY(p.MainMenu1->isVisibleTo(&p));
    QVERIFY(!p.RibbonMenu->isVisibleTo(&p));
    // Tag-30 items stay, greyed; plain items disappear; class 99 stays usable.
    for (const char* a : {"actP006", "actP011"}) {
        QAction* i = p.itemMenu("MainMenu1", a);
        QVERIFY2(i->isVisible(), a);
        QVERIFY2(!i->isEnabled(), a);
    }
    QVERIFY(!p.itemMenu("MainMenu1", "actP002")->isVisible());
    // actK015 has no item in the classic menu at all, so itemMenu returns null.
    QVERIFY(!p.itemMenu("MainMenu1", "actK015"));
    QVERIFY(p.itemMenu("MainMenu1", "actK002")->isVisible());
    QVERIFY(p.itemMenu("MainMenu1", "actK002")->isEnabled());
    QVERIFY(p.itemMenu("MainMenu1", "actSair")->isEnabled());
    // Without "Altera Data Lançamento Conta" neither "Data Lançamento" item shows.
    QVERIFY(!p.itemEspecial("MenuItem27")->isVisible());
    QVERIFY(!p.itemEspecial("MenuItem28")->isVisible());
    // The deletion right is also written into the session when rights are applied.
    QVERIFY(!sessao().LibDelecaoLancConta);
    // A top menu whose items are all hidden is not offered; greyed items keep "Pesquisas".
    QCOMPARE(menusDeTopo(p), QStringList({"Pesquisas", "Utilitários"}));

    concede({"L008", "L007", "K003"});
    // L008, L007 and K003 are granted, and rights are applied again on the same window.
    p.Menus_usuario();
    // L007 and L008 are rights, not menu items
    QCOMPARE(menusDeTopo(p), QStringList({"Pesquisas", "Utilitários"}));
    concede({"R003"});
    p.Menus_usuario();
    // Only R003 adds a top menu, "Rendimento".
    QCOMPARE(menusDeTopo(p), QStringList({"Pesquisas", "Rendimento", "Utilitários"}));
    QVERIFY(p.itemEspecial("MenuItem27")->isVisible());
    QVERIFY(p.itemMenu("MainMenu1", "actK003")->isVisible());
    QVERIFY(p.itemMenu("MainMenu1", "actK003")->isEnabled());
    // After these grants both session flags are set.
    QVERIFY(sessao().LibDelecaoLancConta);
    QVERIFY(sessao().LibAlteraDataLancConta);
}

void TstPrincipal::ribbonSemDireitos() {
    usuario("JOAO");
    sessao().UtilizaMenuRibbon = "S";
    // StyleRibbon is passed on to the ribbon's estilo.
    sessao().StyleRibbon = 3;
    TFprincipal p;
    p.Menus_usuario();
    QVERIFY(p.RibbonMenu->isVisibleTo(&p));
    // The ribbon comes with the reduced menu MainMenu2 instead of MainMenu1.
    QVERIFY(p.MainMenu2->isVisibleTo(&p));
    QVERIFY(!p.MainMenu1->isVisibleTo(&p));
    QCOMPARE(p.RibbonMenu->estilo(), 3);
    Ribbon* r = p.RibbonMenu;
    QStringList abas;
    for (int i = 0; i < r->quantidadeAbas(); ++i)
        if (r->abaVisivel(i))
            abas << r->tituloAba(i);
    QCOMPARE(abas, QStringList({"Utilitários"}));
    QStringList grupos, botoes;
    // Group list 3 is read here; among its groups only "Segurança", with its one button "Trocar
    // Senha", stays visible.
    for (RibbonGrupo* g : r->grupos(3))
        if (!g->isHidden()) {
            grupos << g->titulo();
            for (QToolButton* b : g->botoes())
                if (!b->isHidden())
                    botoes << b->text();
        }
    QCOMPARE(grupos, QStringList({"Segurança"}));
    QCOMPARE(botoes, QStringList({"Trocar Senha"}));
    // The reduced menu greys what the user may not use.
    QVERIFY(!p.itemMenu("MainMenu2", "actK003")->isEnabled());
    // In MainMenu2 a refused item stays visible but greyed.
    QVERIFY(p.itemMenu("MainMenu2", "actK003")->isVisible());

    // Rights come back: the tab and its group come back too.
    concede({"R003"});
    p.Menus_usuario();
    QVERIFY(r->abaVisivel(2));
    QVERIFY(!r->grupos(2)[0]->isHidden());
    // R003 shows tab 2 and its first group; the second group stays hidden.
    QVERIFY(r->grupos(2)[1]->isHidden());
}

void TstPrincipal::admin() {
    sessao().UsaContaFechamento = "N";
    sessao().UtilizaMenuRibbon = "S";
    TFprincipal p;
    p.Menus_usuario();
    for (QAction* a : p.ActionList1()) {
        // For ADMIN every action is allowed, and every one is either enabled or hidden.
        QVERIFY2(p.direitosAplicados().habilita(a->objectName()), qPrintable(a->objectName()));
        QVERIFY2(a->isEnabled() || !a->isVisible(), qPrintable(a->objectName()));
    }
    QVERIFY(p.acao("actC009")->isVisible());
    // actP004 stays hidden even for ADMIN.
    QVERIFY(!p.acao("actP004")->isVisible()); // hidden at design
    QCOMPARE(menusDeTopo(p), QStringList({"Cadastro", "Lancamentos", "Pesquisas", "Rendimento", "Utilitários"}));
    QVERIFY(p.itemEspecial("MenuItem27")->isVisible());
    for (int i = 0; i < p.RibbonMenu->quantidadeAbas(); ++i)
        QVERIFY(p.RibbonMenu->abaVisivel(i));
    // Both session flags are set for ADMIN.
    QVERIFY(sessao().LibZerarConta);
    QVERIFY(sessao().LibVisualizaAnaliseUsuarios);
}

void TstPrincipal::fichaOuroRecalculada() {
    usuario("JOAO");
    sessao().UsaContaFechamento = "N";
    TFprincipal p;
    p.Menus_usuario();
    // For JOAO, actC009 follows UsaContaFechamento, which is read again on each Menus_usuario.
    QVERIFY(!p.acao("actC009")->isVisible());
    sessao().UsaContaFechamento = "S";
    p.Menus_usuario();
    QVERIFY(p.acao("actC009")->isVisible());
}

void TstPrincipal::auditoriaNoMenuClassico() {
    sessao().UsuarioAuditoria = "N";
    TFprincipal::registraTela("actK003", [](TFprincipal& p) -> QWidget* { return new DialogoAceita(&p); });
    TFprincipal::registraRotina("CarregaParametros", [](TFprincipal&) {
        // Flips UsaContaFechamento each time the parameters are loaded, so any loading changes the
        // session between rights runs.
        sessao().UsaContaFechamento = sessao().UsaContaFechamento == "S" ? "N" : "S";
    });
    TFprincipal p;
    p.Menus_usuario();
    QAction* item = p.itemMenu("MainMenu1", "actK004");
    // With UsuarioAuditoria "N", ADMIN's K004 item is hidden although the action itself is
    // enabled.
    QVERIFY(!item->isVisible());
    QVERIFY(p.acao("actK004")->isEnabled());
    // The parameters dialog applies the rights again: the item stays hidden.
    p.actK003Execute();
    QVERIFY(!item->isVisible());

    sessao().UsuarioAuditoria = "S";
    p.Menus_usuario();
    QVERIFY(item->isVisible());
    QVERIFY(item->isEnabled());

    // A user marked for auditing sees the item too, greyed: its action is ADMIN's alone.
    usuario("JOAO");
    concede({"K004", "K003"});
    sessao().UsuarioAuditoria = "S";
    p.Menus_usuario();
    QVERIFY(item->isVisible());
    // JOAO holds K004, yet the item is greyed.
    QVERIFY(!item->isEnabled());
    sessao().UsuarioAuditoria = "N";
    p.Menus_usuario();
    QVERIFY(!item->isVisible());
}

void TstPrincipal::parametrosReaplicamDireitos() {
    usuario("JOAO");
    concede({"K003"});
    sessao().UsaContaFechamento = "N";
    int carregados = 0;
    TFprincipal::registraTela("actK003", [](TFprincipal& p) -> QWidget* { return new DialogoAceita(&p); });
    // Counts loads and turns UsaContaFechamento on, so a new rights run would show actC009.
    TFprincipal::registraRotina("CarregaParametros", [&](TFprincipal&) {
        ++carregados;
        sessao().UsaContaFechamento = "S";
    });
    TFprincipal p;
    p.Menus_usuario();
    QVERIFY(!p.acao("actC009")->isVisible());
    p.actK003Execute();
    QCOMPARE(carregados, 1);
    // One accepted parameters dialog means one load, after which rights are applied again with the
    // new flag.
    QVERIFY(p.acao("actC009")->isVisible());
}

void TstPrincipal::sair() {
    TFprincipal p;
    int encerrado = 0;
    // encerraPrograma is replaced so that a "yes" counts instead of ending the test process.
    p.encerraPrograma = [&] { ++encerrado; };
    p.Timer2->start();
    // Each answer is taken by the next question box in order; false means "no".
    msg_.respostas.enqueue(false);
    p.acao("actSair")->trigger();
    QCOMPARE(encerrado, 0);
    // Saying no leaves the clock running.
    QVERIFY(p.Timer2->isActive());
    QCOMPARE(msg_.ultimo().texto, TextoComUsuario("Deseja sair o sistema"));
    msg_.respostas.enqueue(true);
    p.acao("actSair")->trigger();
    QCOMPARE(encerrado, 1);
    // Saying yes stops the clock and ends the program once.
    QVERIFY(!p.Timer2->isActive());
}

void TstPrincipal::sairDaReconexaoSemMaisMensagens() {
    sessao().ConexaoAtiva = true;
    TFprincipal p;
    int encerrado = 0;
    p.encerraPrograma = [&] { ++encerrado; };
    // Both probes fail, so reconnection can never succeed, and the only way out of the dialog is
    // its exit button.
    p.sondaServidor = [] { return false; };
    p.sondaRede = [] { return false; };
    // The user leaves the wait dialog with "Sair" as soon as it shows.
    int dialogos = 0;
    QTimer usuario;
    usuario.setInterval(20);
    connect(&usuario, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<Tfreconectarrede*>(w); d && d->isVisible() && !d->EncerrarSistema) {
                ++dialogos;
                QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
            }
    });
    usuario.start();
    // A network-error database error with code -902, as a lost connection would raise.
    const db::Error perdida("Unable to complete network request to host \"srv\".", -902,
                            {db::gds::network_error});
    // Protegido catches the error and runs the reconnection dialog, from which the timer's click
    // leaves the program.
    Protegido([&] { throw perdida; });
    QCOMPARE(dialogos, 1);
    QCOMPARE(encerrado, 1);
    QVERIFY(!sessao().ConexaoAtiva);

    // What still runs until the program is gone fails on the dead connections: no dialog, no box.
    Protegido([&] { throw perdida; });
    Protegido([] { throw std::runtime_error("consulta sem conexão"); });
    // The wait gives the 20 ms timer several ticks to find a second dialog, if one appeared.
    QTest::qWait(100);
    QCOMPARE(dialogos, 1);
    QCOMPARE(encerrado, 1);
    QVERIFY(msg_.registros.isEmpty());
}

void TstPrincipal::saudacao_data() {
    QTest::addColumn<QTime>("hora");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("00:00") << QTime(0, 0) << "Bom dia!";
    // Exactly noon is still "Bom dia!"; one second later it is afternoon.
    QTest::newRow("12:00:00") << QTime(12, 0, 0) << "Bom dia!";
    QTest::newRow("12:00:01") << QTime(12, 0, 1) << "Boa tarde!";
    QTest::newRow("18:00:30") << QTime(18, 0, 30) << "Boa tarde!";
    QTest::newRow("18:00:34") << QTime(18, 0, 34) << "Boa tarde!";
    // The switch to "Boa noite!" falls between 18:00:34 and 18:00:35.
    QTest::newRow("18:00:35") << QTime(18, 0, 35) << "Boa noite!";
    QTest::newRow("23:59:59") << QTime(23, 59, 59) << "Boa noite!";
}

void TstPrincipal::saudacao() {
    QFETCH(QTime, hora);
    QFETCH(QString, esperado);
    QCOMPARE(TFprincipal::Saudacao(hora), esperado);
}

void TstPrincipal::barraDeStatus() {
    sessao().NomeUsuario = "ADMIN";
    sessao().EmpFantasia = "OURO FINO";
    sessao().DataLancamento = QDate(2024, 2, 1);
    TFprincipal p;
    // IniciaPrincipal starts the one-second clock and fills the company label and the six status
    // panels.
    p.IniciaPrincipal();
    QVERIFY(p.Timer2->isActive());
    QCOMPARE(p.Timer2->interval(), 1000);
    QCOMPARE(p.lblEmpresa->text(), QString("OURO FINO"));
    QCOMPARE(p.Panels.size(), 6);
    QCOMPARE(p.Panels[0]->text(), QString("Usuário:"));
    QCOMPARE(p.Panels[1]->text(), QString("ADMIN"));
    // At start panel 5 shows the launch date.
    QCOMPARE(p.Panels[5]->text(), QString("Data Lanc. 01/02/2024"));
    // A tick with a given time fills panel 2 with the greeting, panel 3 with the long date and
    // panel 4 with the launch date.
    p.AtualizaStatus(QDateTime(QDate(2024, 3, 5), QTime(18, 0, 35)));
    QCOMPARE(p.Panels[2]->text(), QString("Boa noite!"));
    QCOMPARE(p.Panels[3]->text(), QString("Terça-feira 05 de Março de 2024"));
    QCOMPARE(p.Panels[4]->text(), QString("Data Lanc. 01/02/2024"));
    p.AtualizaStatus(QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
    QCOMPARE(p.Panels[3]->text(), QString("Domingo 10 de Março de 2024"));
}

void TstPrincipal::dataLancamento_data() {
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<bool>("libOps");
    QTest::addColumn<QDate>("data");
    QTest::addColumn<QDate>("esperada");
    const QDate hoje(2024, 5, 20);
    QTest::newRow("ontem volta a hoje") << "JOAO" << false << hoje.addDays(-1) << hoje;
    QTest::newRow("amanha volta a hoje") << "JOAO" << false << hoje.addDays(1) << hoje;
    QTest::newRow("sem data") << "JOAO" << false << QDate() << hoje;
    QTest::newRow("com direito fica") << "JOAO" << true << hoje.addDays(-1) << hoje.addDays(-1);
    QTest::newRow("ADMIN fica") << "ADMIN" << false << hoje.addDays(-1) << hoje.addDays(-1);
}

void TstPrincipal::dataLancamento() {
    QFETCH(QString, usuario);
    QFETCH(bool, libOps);
    QFETCH(QDate, data);
    QFETCH(QDate, esperada);
    Sessao s;
    s.NomeUsuario = usuario;
    s.LibAlteraDataLancOps = libOps;
    s.DataLancamento = data;
    // RedefineDataLancamento returns whether it changed the date; a user without
    // LibAlteraDataLancOps who is not ADMIN is moved to today from a past, future or null date.
    QCOMPARE(TFprincipal::RedefineDataLancamento(s, QDate(2024, 5, 20)), esperada != data);
    QCOMPARE(s.DataLancamento, esperada);
}

void TstPrincipal::relogio() {
    usuario("JOAO");
    sessao().DataLancamento = QDate::currentDate().addDays(-1);
    TFprincipal p;
    p.Timer2->start();
    // One tick comes each second, so within 2.5 s the clock must have moved yesterday's launch
    // date to today.
    QTRY_COMPARE_WITH_TIMEOUT(sessao().DataLancamento, QDate::currentDate(), 2500);
    QTRY_COMPARE(p.Panels[4]->text(), "Data Lanc. " + QDate::currentDate().toString("dd/MM/yyyy"));
    QVERIFY(p.Timer2->isActive());
}

void TstPrincipal::alternaBotoes() {
    QPushButton incluir, gravar, cancelar, excluir, sairB;
    gravar.setEnabled(false);
    cancelar.setEnabled(false);
    auto estado = [&] {
        return QList<bool>{incluir.isEnabled(), gravar.isEnabled(), cancelar.isEnabled(), excluir.isEnabled(),
                           sairB.isEnabled()};
    };
    // With incluir enabled, a call enables gravar and cancelar and disables the other three.
    TFprincipal::AlternaBotoes(&incluir, &gravar, &cancelar, &excluir, &sairB);
    QCOMPARE(estado(), QList<bool>({false, true, true, false, false}));
    // With gravar enabled, the next call swaps back to incluir, excluir and sair.
    TFprincipal::AlternaBotoes(&incluir, &gravar, &cancelar, &excluir, &sairB);
    QCOMPARE(estado(), QList<bool>({true, false, false, true, true}));
    incluir.setEnabled(false);
    // With neither incluir nor gravar enabled, a call leaves all five as they were.
    TFprincipal::AlternaBotoes(&incluir, &gravar, &cancelar, &excluir, &sairB);
    QCOMPARE(estado(), QList<bool>({false, false, false, true, true}));
}

void TstPrincipal::janelaEm1024() {
    // A 1024x768 screen: the window fits, every ribbon caption is whole and the status bar is inside.
    sessao().UtilizaMenuRibbon = "S";
    sessao().EmpFantasia = "OURO FINO COMERCIO DE METAIS";
    TFprincipal p;
    p.IniciaPrincipal();
    // The clock is stopped so its ticks do not change panel texts while widths are measured.
    p.Timer2->stop();
    // The message shows the actual minimum width when it is over 1024.
    QVERIFY2(p.minimumSizeHint().width() <= 1024, qPrintable(QString::number(p.minimumSizeHint().width())));
    p.resize(1024, 768);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QCOMPARE(p.width(), 1024);
    Ribbon* r = p.RibbonMenu;
    int rolam = 0;
    for (int i = 0; i < r->quantidadeAbas(); ++i) {
        // Each tab is made current and laid out before its buttons are measured.
        r->abas()->setCurrentIndex(i);
        QApplication::processEvents();
        for (RibbonGrupo* g : r->grupos(i))
            for (QToolButton* b : g->botoes())
                if (b->isVisible())
                    QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(b->text()),
                             qPrintable(QString("%1: %2 < %3")
                                            .arg(b->text())
                                            .arg(b->width())
                                            .arg(b->fontMetrics().horizontalAdvance(b->text()))));
        QScrollArea* rolagem = r->rolagemAba(i);
        QVERIFY(rolagem);
        // A tab whose content overflows shows a horizontal scroll range.
        if (rolagem->horizontalScrollBar()->maximum() > 0)
            ++rolam;
        QVERIFY(r->geometry().right() < p.width());
    }
    QVERIFY(rolam >= 1); // "Utilitários" is wider than 1024 pixels: it scrolls
    for (QLabel* painel : p.Panels) {
        QVERIFY(painel->isVisible());
        // The right edge of each panel, mapped into the window, must not pass the window's width.
        QVERIFY2(painel->mapTo(&p, QPoint(painel->width(), 0)).x() <= p.width(),
                 qPrintable(painel->objectName()));
        QVERIFY(painel->width() > 0);
    }
    // With room, the panels keep their widths.
    p.resize(1366, 768);
    QApplication::processEvents();
    // Relayout after the resize can be deferred, so the width is polled until it settles.
    QTRY_COMPARE(p.Panels[3]->width(), 375);
}

QTEST_MAIN(TstPrincipal)
#include "tst_principal.moc"
