// The main window's own keys, typed where the keyboard is: Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDown
// and Ctrl+PgUp bring the pages of the tabbed area forward (a page's own tabbed control keeps
// Ctrl+Tab), the page brought forward gets the keyboard, Ctrl+F4 closes the current page; F10 and
// Alt + the menu's letter open the menu bar in ribbon mode (a page's own control on that key wins);
// the ribbon's arrow keys follow the buttons as they stand on the screen.

#include "shell/ribbon.h"
#include "support/digitacao.h"
#include "support/principaldeteste.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

QWidget* foco() {
    return QApplication::focusWidget();
}

void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QVERIFY(foco());
    QTest::keyClick(foco(), k, m);
}

QString nomeDoFoco() {
    QWidget* w = foco();
    return w ? w->metaObject()->className() + QString(" ") + w->objectName() : QString("nenhum");
}

// The menu shown as a popup, with its visible items.
QStringList itensDoMenuAberto() {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QStringList l;
    if (m)
        for (const QAction* a : m->actions())
            if (a->isVisible() && !a->isSeparator())
                l << a->text();
    return l;
}

} // namespace

class TstTeclasJanela : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void trocaDePaginas();
    void ctrlTabNasAbasDaPagina();
    void ctrlF4FechaPagina();
    void menuPeloTeclado();
    void letraDaPaginaPrimeiro();
    void setasDoRibbon_data();
    void setasDoRibbon();

private:
    TFprincipal& p() { return *j_.principal; }
    QWidget* abre(const char* acao);

    PrincipalDeTeste j_;
};

void TstTeclasJanela::initTestCase() {
    j_.abre();
}

void TstTeclasJanela::cleanupTestCase() {
    j_.fecha();
}

void TstTeclasJanela::init() {
    // Each case starts with the window active and the keyboard on the tabbed area.
    AtivaJanelaDe(&p());
    p().TDINoteBook1->setFocus();
    QVERIFY(foco());
}

void TstTeclasJanela::cleanup() {
    if (QWidget* m = QApplication::activePopupWidget())
        m->close();
    for (int i = p().TDINoteBook1->count() - 1; i > 0; --i)
        p().paginaNaAba(i)->close();
    QTRY_COMPARE(p().TDINoteBook1->count(), 1);
    j_.msg.limpa();
}

QWidget* TstTeclasJanela::abre(const char* acao) {
    p().executa(QString::fromLatin1(acao));
    QWidget* w = p().pagina(QString::fromLatin1(acao));
    if (w)
        QTest::qWait(20);
    return w;
}

void TstTeclasJanela::trocaDePaginas() {
    QWidget* ordens = abre("actL005");
    QWidget* caixa = abre("actP002");
    QWidget* clientes = abre("actC003");
    QVERIFY(ordens && caixa && clientes);
    QTabWidget* abas = p().TDINoteBook1;
    QCOMPARE(abas->currentIndex(), 3);
    QVERIFY(clientes->isAncestorOf(foco()));

    // The order list's keyboard is left on its second control: it is there again when the page
    // comes back.
    abas->setCurrentIndex(1);
    QVERIFY2(ordens->isAncestorOf(foco()), qPrintable(nomeDoFoco()));
    tecla(Qt::Key_Tab);
    QWidget* deixado = foco();
    QVERIFY(ordens->isAncestorOf(deixado));

    // Each key from where the last one left the keyboard: the page it brings forward, going round
    // through "Inicio".
    const struct {
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        int pagina;
    } passos[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 2},
        {Qt::Key_Tab, Qt::ControlModifier, 3},
        {Qt::Key_Tab, Qt::ControlModifier, 0},
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 3},
        {Qt::Key_PageDown, Qt::ControlModifier, 0},
        {Qt::Key_PageDown, Qt::ControlModifier, 1},
        {Qt::Key_PageUp, Qt::ControlModifier, 0},
        {Qt::Key_PageUp, Qt::ControlModifier, 3},
        {Qt::Key_PageUp, Qt::ControlModifier, 2},
        {Qt::Key_PageUp, Qt::ControlModifier, 1},
    };
    for (const auto& passo : passos) {
        tecla(passo.tecla, passo.mod);
        QCOMPARE(abas->currentIndex(), passo.pagina);
        if (passo.pagina > 0)
            QVERIFY2(p().paginaNaAba(passo.pagina)->isAncestorOf(foco()), qPrintable(nomeDoFoco()));
        else
            QVERIFY2(foco() == abas || foco() == static_cast<QWidget*>(abas->tabBar()), qPrintable(nomeDoFoco()));
    }
    QCOMPARE(foco(), deixado);
    // The register stayed on its search page: its hidden tabs are not the keys'.
    auto* paginasCadastro = clientes->findChild<QTabWidget*>("PageControl1");
    QVERIFY(paginasCadastro);
    QCOMPARE(paginasCadastro->currentIndex(), 0);
}

void TstTeclasJanela::ctrlTabNasAbasDaPagina() {
    QWidget* ordens = abre("actL005");
    QWidget* clientes = abre("actC003");
    QVERIFY(ordens && clientes);
    tecla(Qt::Key_F3); // a new client: the record page with its own tabs
    auto* abasCliente = clientes->findChild<QTabWidget*>("PageControl2");
    QVERIFY(abasCliente);
    for (int i = 0; i < 10 && !abasCliente->isAncestorOf(foco()); ++i)
        tecla(Qt::Key_Tab);
    QVERIFY2(abasCliente->isAncestorOf(foco()), qPrintable(nomeDoFoco()));
    const int abaCliente = abasCliente->currentIndex();
    const int pagina = p().TDINoteBook1->currentIndex();

    tecla(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(p().TDINoteBook1->currentIndex(), pagina);
    QVERIFY(abasCliente->currentIndex() != abaCliente);

    // Ctrl+PgUp leaves the page from anywhere.
    tecla(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(p().paginaAtual(), ordens);
    QVERIFY(ordens->isAncestorOf(foco()));
}

void TstTeclasJanela::ctrlF4FechaPagina() {
    QPointer<QWidget> ordens = abre("actL005");
    QPointer<QWidget> caixa = abre("actP002");
    QVERIFY(ordens && caixa);
    QCOMPARE(p().paginaAtual(), caixa.data());
    tecla(Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(caixa.isNull());
    QCOMPARE(p().paginaAtual(), ordens.data());
    QVERIFY2(ordens->isAncestorOf(foco()), qPrintable(nomeDoFoco()));
    QVERIFY(p().acao("actP002")->isVisible());

    // "Inicio" stays.
    tecla(Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(ordens.isNull());
    QCOMPARE(p().TDINoteBook1->count(), 1);
    QVERIFY2(p().TDINoteBook1->isAncestorOf(foco()) || foco() == p().TDINoteBook1, qPrintable(nomeDoFoco()));
    tecla(Qt::Key_F4, Qt::ControlModifier);
    QCOMPARE(p().TDINoteBook1->count(), 1);
}

void TstTeclasJanela::menuPeloTeclado() {
    QVERIFY(p().MainMenu2->isVisible());
    QVERIFY(!p().MainMenu1->isVisible());
    // The menu's letter is none of the ribbon's tab keys.
    const QChar letra = TFprincipal::letraMenu("Arquivo");
    QCOMPARE(letra, QChar('A'));
    for (int i = 0; i < p().RibbonMenu->quantidadeAbas(); ++i)
        QVERIFY(p().RibbonMenu->atalhoAba(i) != QKeySequence(Qt::ALT | Qt::Key_A));

    QWidget* ordens = abre("actL005");
    QVERIFY(ordens);
    for (const auto& [k, mod] : {std::pair{Qt::Key_A, Qt::AltModifier}, std::pair{Qt::Key_F10, Qt::NoModifier}}) {
        tecla(k, mod);
        QTRY_VERIFY(QApplication::activePopupWidget());
        const QStringList itens = itensDoMenuAberto();
        QVERIFY2(itens.contains("Data Lançamento") && itens.contains("Sair"), qPrintable(itens.join(", ")));
        // Walked by the keyboard: Up goes round to the last item, "Sair".
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QTest::keyClick(menu, Qt::Key_Up);
        QVERIFY(menu->activeAction());
        QCOMPARE(menu->activeAction()->text(), QString("Sair"));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        tecla(Qt::Key_Escape); // out of the menu bar, back to the page
        QTRY_VERIFY2(ordens->isAncestorOf(foco()), qPrintable(nomeDoFoco()));
    }
    // From "Inicio" too.
    p().TDINoteBook1->setCurrentIndex(0);
    p().TDINoteBook1->setFocus();
    tecla(Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(itensDoMenuAberto().contains("Sair"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TstTeclasJanela::letraDaPaginaPrimeiro() {
    // The registers' search page shows "F4 | &Alterar": there Alt+A is the page's.
    QWidget* clientes = abre("actC003");
    QVERIFY(clientes);
    QVERIFY(clientes->isAncestorOf(foco()));
    auto* alterar = clientes->findChild<QPushButton*>("balterar2");
    QVERIFY(alterar && alterar->isVisible());
    QSignalSpy clicado(alterar, &QPushButton::clicked);
    tecla(Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(clicado.count(), 1);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    // F10 still opens the menu.
    tecla(Qt::Key_F10);
    QTRY_VERIFY(itensDoMenuAberto().contains("Sair"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TstTeclasJanela::setasDoRibbon_data() {
    // Movimentação, as ADMIN sees it: "Lançamentos" in two rows (Conta Corrente over Ordem de
    // Pagamento, Frente de Caixa over Cotação Venda), then "Pesquisas" in two rows (Caixa
    // Dinheiro over Caixa Ouro, Conta corrente over Ficha Conjunta, ...). Cadastros: "Geral" in
    // one row of large buttons, then "Contas" in two rows (Clientes over Fornecedores, ...).
    QTest::addColumn<int>("aba");
    QTest::addColumn<QString>("de");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("para");
    QTest::newRow("Conta Corrente, Right") << 1 << "actL002" << int(Qt::Key_Right) << "actL014";
    QTest::newRow("Conta Corrente, Down") << 1 << "actL002" << int(Qt::Key_Down) << "actL005";
    QTest::newRow("Conta Corrente, Left (first)") << 1 << "actL002" << int(Qt::Key_Left) << "actL002";
    QTest::newRow("Conta Corrente, Up (top)") << 1 << "actL002" << int(Qt::Key_Up) << "actL002";
    QTest::newRow("Ordem de Pagamento, Up") << 1 << "actL005" << int(Qt::Key_Up) << "actL002";
    QTest::newRow("Ordem de Pagamento, Right") << 1 << "actL005" << int(Qt::Key_Right) << "actL018";
    QTest::newRow("Frente de Caixa, Left") << 1 << "actL014" << int(Qt::Key_Left) << "actL002";
    QTest::newRow("Frente de Caixa, Right (next group)") << 1 << "actL014" << int(Qt::Key_Right) << "actP002";
    QTest::newRow("Cotação Venda, Right (next group)") << 1 << "actL018" << int(Qt::Key_Right) << "actP006";
    QTest::newRow("Caixa Dinheiro, Left (group before)") << 1 << "actP002" << int(Qt::Key_Left) << "actL014";
    QTest::newRow("Usuários, Right (into two rows)") << 0 << "actC002" << int(Qt::Key_Right) << "actC003";
    QTest::newRow("Fornecedores, Left (large button)") << 0 << "actC005" << int(Qt::Key_Left) << "actC002";
    QTest::newRow("Usuários, Down (nothing below)") << 0 << "actC002" << int(Qt::Key_Down) << "actC002";
    QTest::newRow("Clientes, Down") << 0 << "actC003" << int(Qt::Key_Down) << "actC005";
}

void TstTeclasJanela::setasDoRibbon() {
    QFETCH(int, aba);
    QFETCH(QString, de);
    QFETCH(int, tecla);
    QFETCH(QString, para);
    Ribbon* r = p().RibbonMenu;
    const QKeySequence k = r->atalhoAba(aba);
    ::tecla(k[0].key(), k[0].keyboardModifiers());
    QCOMPARE(r->abas()->currentIndex(), aba);
    auto* inicio = r->paginaAba(aba)->findChild<QToolButton*>("bt" + de);
    QVERIFY(inicio && inicio->isVisible());
    inicio->setFocus(Qt::TabFocusReason);
    ::tecla(Qt::Key(tecla));
    QCOMPARE(nomeDoFoco(), "QToolButton bt" + para);
    QTest::keyClick(foco(), Qt::Key_Escape);
}

QTEST_MAIN(TstTeclasJanela)
#include "tst_teclasjanela.moc"
