// Every page of the main window on the reference screen (1366x768): opening it never grows the
// window, its minimum size fits the room the window gives pages, it takes the keyboard, and no
// control of it answers to a key that opens a ribbon tab. The ribbon itself fits the screen: every
// group whole, without scrolling, and Alt + a tab's mnemonic opens the tab with the keyboard on it.

#include "shell/acoes.h"
#include "shell/ribbon.h"
#include "support/principaldeteste.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

const QSize Tela = PrincipalDeTeste::Tela;
constexpr int BarraTitulo = PrincipalDeTeste::BarraTitulo;

// The mnemonic keys of the shown buttons and labelled fields of `w`.
QList<QKeySequence> mnemonicos(QWidget* w) {
    QList<QKeySequence> l;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(w) && !QKeySequence::mnemonic(b->text()).isEmpty())
            l << QKeySequence::mnemonic(b->text());
    for (QLabel* r : w->findChildren<QLabel*>())
        if (r->buddy() && r->isVisibleTo(w) && !QKeySequence::mnemonic(r->text()).isEmpty())
            l << QKeySequence::mnemonic(r->text());
    return l;
}

} // namespace

class TstPaginas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pagina_data();
    void pagina();
    void ribbonCabe();
    void atalhosDoRibbon();
    void insertAoAbrirAsOrdens();
    void fechaComPaginasAbertas();
    void grupoSemBotaoSaiDoRibbon();

private:
    PrincipalDeTeste j_;
};

void TstPaginas::initTestCase() {
    j_.abre();
}

void TstPaginas::cleanupTestCase() {
    j_.fecha();
}

void TstPaginas::pagina_data() {
    LinhasDasPaginas();
}

void TstPaginas::pagina() {
    QFETCH(QString, acao);
    TFprincipal& p = *j_.principal;
    j_.msg.limpa();
    p.executa(acao);
    QWidget* pagina = p.pagina(acao);
    QVERIFY2(pagina, qPrintable(j_.msg.textosMostrados().join(" | ")));
    QTest::qWait(20);

    QCOMPARE(p.size(), Tela);
    QVERIFY2(p.minimumSizeHint().width() <= Tela.width() && p.minimumSizeHint().height() <= Tela.height(),
             qPrintable(QString("janela mínima %1x%2")
                            .arg(p.minimumSizeHint().width())
                            .arg(p.minimumSizeHint().height())));

    // The room the window gives a page: its tab's holder.
    auto* area = qobject_cast<QScrollArea*>(pagina->parentWidget()->parentWidget());
    QVERIFY(area);
    const QSize sala = area->maximumViewportSize() - QSize(0, BarraTitulo);
    const QSize minimo = pagina->minimumSizeHint().expandedTo(pagina->minimumSize());
    QVERIFY2(minimo.width() <= sala.width() && minimo.height() <= sala.height(),
             qPrintable(QString("página mínima %1x%2, espaço %3x%4")
                            .arg(minimo.width())
                            .arg(minimo.height())
                            .arg(sala.width())
                            .arg(sala.height())));

    QWidget* foco = QApplication::focusWidget();
    QVERIFY2(foco && (foco == pagina || pagina->isAncestorOf(foco)),
             qPrintable(foco ? foco->metaObject()->className() + QString(" ") + foco->objectName()
                             : QString("nenhum")));

    for (const QKeySequence& k : mnemonicos(pagina))
        for (int i = 0; i < p.RibbonMenu->quantidadeAbas(); ++i)
            QVERIFY2(k != p.RibbonMenu->atalhoAba(i),
                     qPrintable(k.toString() + " = " + p.RibbonMenu->tituloAba(i)));

    pagina->close();
    QTRY_VERIFY(!p.pagina(acao));
    QCOMPARE(p.size(), Tela);
}

void TstPaginas::ribbonCabe() {
    TFprincipal& p = *j_.principal;
    Ribbon* r = p.RibbonMenu;
    QVERIFY(r->isVisible());
    for (int i = 0; i < r->quantidadeAbas(); ++i) {
        r->abas()->setCurrentIndex(i);
        QTest::qWait(200);
        QScrollArea* rolagem = r->rolagemAba(i);
        QVERIFY2(rolagem->horizontalScrollBar()->maximum() == 0, qPrintable(r->tituloAba(i)));
        for (RibbonGrupo* g : r->grupos(i)) {
            if (!g->isVisible())
                continue;
            const QRect emRibbon(g->mapTo(r, QPoint(0, 0)), g->size());
            QVERIFY2(emRibbon.left() >= 0 && emRibbon.right() < r->width(),
                     qPrintable(QString("%1 > %2: %3..%4")
                                    .arg(r->tituloAba(i), g->titulo())
                                    .arg(emRibbon.left())
                                    .arg(emRibbon.right())));
            QVERIFY2(g->width() >= g->minimumSizeHint().width(),
                     qPrintable(QString("%1: %2 < %3")
                                    .arg(g->titulo())
                                    .arg(g->width())
                                    .arg(g->minimumSizeHint().width())));
            for (QToolButton* b : g->botoes()) {
                if (!b->isVisible())
                    continue;
                const int texto = b->fontMetrics().horizontalAdvance(b->text());
                QVERIFY2(b->width() >= texto,
                         qPrintable(QString("%1: %2 < %3").arg(b->text()).arg(b->width()).arg(texto)));
                QVERIFY2(g->rect().contains(QRect(b->mapTo(g, QPoint(0, 0)), b->size())),
                         qPrintable(b->text()));
            }
        }
    }
    QCOMPARE(p.size(), Tela);
}

void TstPaginas::atalhosDoRibbon() {
    TFprincipal& p = *j_.principal;
    Ribbon* r = p.RibbonMenu;
    QSet<QKeySequence> vistos;
    for (int i = 0; i < r->quantidadeAbas(); ++i) {
        const QKeySequence k = r->atalhoAba(i);
        QVERIFY2(!k.isEmpty(), qPrintable(r->tituloAba(i)));
        QVERIFY2(!vistos.contains(k), qPrintable(k.toString()));
        vistos << k;
    }
    // From a page: the tab opens and its first button takes the keyboard; Enter runs it.
    p.executa("actL005");
    QWidget* pagina = p.pagina("actL005");
    QVERIFY(pagina);
    QTRY_VERIFY(pagina->isAncestorOf(QApplication::focusWidget()));
    for (int i = r->quantidadeAbas() - 1; i >= 0; --i) {
        const QKeySequence k = r->atalhoAba(i);
        QTest::keyClick(QApplication::focusWidget(), k[0].key(), k[0].keyboardModifiers());
        QCOMPARE(r->abas()->currentIndex(), i);
        auto* botao = qobject_cast<QToolButton*>(QApplication::focusWidget());
        QVERIFY2(botao && r->grupos(i).first()->isAncestorOf(botao), qPrintable(r->tituloAba(i)));
        QCOMPARE(botao, r->grupos(i).first()->botoes().first());
    }
    // Esc gives the keyboard back to the page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(pagina->isAncestorOf(QApplication::focusWidget()));
    // Tab walks the tab's buttons; Enter runs the one with the keyboard.
    const int cadastros = 0;
    const QKeySequence k = r->atalhoAba(cadastros);
    QTest::keyClick(QApplication::focusWidget(), k[0].key(), k[0].keyboardModifiers());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* usuarios = qobject_cast<QToolButton*>(QApplication::focusWidget());
    QVERIFY(usuarios);
    QCOMPARE(usuarios->text(), QString("Usuários"));
    QTest::keyClick(usuarios, Qt::Key_Return);
    QVERIFY(p.pagina("actC002"));
    p.pagina("actC002")->close();
    pagina->close();
    QTRY_VERIFY(!p.pagina("actL005"));
}

void TstPaginas::insertAoAbrirAsOrdens() {
    // Opened from the ribbon by the keyboard, the order list takes the keyboard at once: Insert
    // enters a new order.
    TFprincipal& p = *j_.principal;
    Ribbon* r = p.RibbonMenu;
    const QKeySequence k = r->atalhoAba(1);
    QTest::keyClick(QApplication::focusWidget(), k[0].key(), k[0].keyboardModifiers());
    QToolButton* ordens = p.findChild<QToolButton*>("btactL005");
    QVERIFY(ordens);
    while (QApplication::focusWidget() != ordens) {
        QVERIFY(r->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QTest::keyClick(ordens, Qt::Key_Return);
    QWidget* lista = p.pagina("actL005");
    QVERIFY(lista);
    QVERIFY(lista->isAncestorOf(QApplication::focusWidget()));
    QString titulo;
    QTimer observador;
    observador.setInterval(5);
    connect(&observador, &QTimer::timeout, this, [&] {
        if (QWidget* d = QApplication::activeModalWidget()) {
            observador.stop();
            titulo = d->windowTitle();
            QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape);
        }
    });
    observador.start();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    QCOMPARE(titulo, QString("Inclusão de Ordem de Pagamento"));
    lista->close();
    QTRY_VERIFY(!p.pagina("actL005"));
}

void TstPaginas::fechaComPaginasAbertas() {
    // The window goes with its pages open: each page and its holder exactly once.
    auto p = std::make_unique<TFprincipal>();
    p->Menus_usuario();
    QList<QPointer<QWidget>> paginas;
    for (const char* a : {"actC003", "actL005", "actP002"}) {
        p->executa(a);
        paginas << p->pagina(a);
        QVERIFY(paginas.last());
    }
    QCOMPARE(p->TDINoteBook1->count(), 4);
    p.reset();
    for (const QPointer<QWidget>& w : paginas)
        QVERIFY(w.isNull());
}

void TstPaginas::grupoSemBotaoSaiDoRibbon() {
    // "Geral" holds the buttons of two pages: with both open it leaves the ribbon, and comes back
    // with the first page closed.
    TFprincipal& p = *j_.principal;
    RibbonGrupo* geral = nullptr;
    for (RibbonGrupo* g : p.RibbonMenu->grupos(0))
        if (g->titulo() == u"Geral")
            geral = g;
    QVERIFY(geral);
    p.RibbonMenu->abreAba(0);
    QVERIFY(geral->isVisible());
    p.executa("actC006");
    QVERIFY(geral->isVisible());
    p.executa("actC002");
    QVERIFY(!geral->isVisible());
    p.pagina("actC002")->close();
    QTRY_VERIFY(!p.pagina("actC002"));
    QVERIFY(geral->isVisible());
    p.pagina("actC006")->close();
    QTRY_VERIFY(!p.pagina("actC006"));
}

QTEST_MAIN(TstPaginas)
#include "tst_paginas.moc"
