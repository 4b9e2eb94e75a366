// The Esc key of the small tool windows: it walks back and closes on the first field that can take
// the focus, also when the window's fixed first field is disabled or the next one hidden. The keys
// of every window: a key typed before a window showed never presses its buttons, and a popup opened
// by a key opens on its first item.

#include "core/ui/teclasformulario.h"
#include "core/ui/teclasjanelas.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

class TstTeclasFormulario : public QObject {
    Q_OBJECT
private slots:
    void escFechaNoPrimeiroAtivo_data();
    void escFechaNoPrimeiroAtivo();
    void enterSaiDaCaixaDeData();
    void teclaDigitadaAntesDaJanela_data();
    void teclaDigitadaAntesDaJanela();
    void popupAbertoPorTecla_data();
    void popupAbertoPorTecla();
};

namespace {

struct Janela {
    QDialog d;
    QLineEdit* a = new QLineEdit(&d);
    QLineEdit* b = new QLineEdit(&d);
    QLineEdit* c = new QLineEdit(&d);
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), &d);
    Janela() {
        a->setObjectName("a");
        b->setObjectName("b");
        c->setObjectName("c");
        auto* l = new QVBoxLayout(&d);
        for (QWidget* w : std::initializer_list<QWidget*>{a, b, c, ok})
            l->addWidget(w);
    }
    void mostra() {
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
    }
};

QString foco() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

} // namespace

void TstTeclasFormulario::escFechaNoPrimeiroAtivo_data() {
    QTest::addColumn<bool>("aDesabilitado");
    QTest::addColumn<bool>("bOculto");
    QTest::addColumn<QString>("fecha"); // the field where Esc closes
    QTest::newRow("primeiro habilitado") << false << false << "a";
    QTest::newRow("primeiro desabilitado") << true << false << "b";
    QTest::newRow("desabilitado e o seguinte oculto") << true << true << "c";
}

void TstTeclasFormulario::escFechaNoPrimeiroAtivo() {
    QFETCH(bool, aDesabilitado);
    QFETCH(bool, bOculto);
    QFETCH(QString, fecha);
    Janela j;
    j.a->setEnabled(!aDesabilitado);
    j.b->setVisible(!bOculto);
    new TeclasFormulario(&j.d, j.a);
    j.mostra();
    QCOMPARE(PrimeiroCampoAtivo(j.a)->objectName(), fecha);
    QCOMPARE(PrimeiroCampoAtivo(nullptr), nullptr);
    j.c->setFocus();
    // Esc walks back until the first field that takes the focus, and closes there.
    for (int i = 0; i < 3 && foco() != fecha; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(j.d.isVisible());
    }
    QCOMPARE(foco(), fecha);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!j.d.isVisible());
    QCOMPARE(j.d.result(), int(QDialog::Rejected));
}

// A date box takes Tab itself to step from the day to the month: Enter and Esc still leave it.
void TstTeclasFormulario::enterSaiDaCaixaDeData() {
    Janela j;
    auto* data = new QDateEdit(QDate(2026, 12, 15), &j.d);
    data->setObjectName("data");
    j.d.layout()->addWidget(data);
    QWidget::setTabOrder(j.a, data);
    QWidget::setTabOrder(data, j.b);
    TeclasFormulario teclas(&j.d, j.a);
    j.mostra();
    data->setFocus();
    QTRY_COMPARE(foco(), QString("data"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(foco(), QString("b"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(foco(), QString("data"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(foco(), QString("a"));
    QVERIFY(j.d.isVisible());
}

void TstTeclasFormulario::teclaDigitadaAntesDaJanela_data() {
    // When the key was typed, in ms after the key that came before the window (as the display
    // stamps its keys; the window shows about 100 ms after that key).
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("digitadaEm");
    QTest::addColumn<int>("cliques");
    QTest::newRow("Enter antes") << int(Qt::Key_Return) << 40 << 0;
    QTest::newRow("Enter do teclado numérico antes") << int(Qt::Key_Enter) << 40 << 0;
    QTest::newRow("Enter depois") << int(Qt::Key_Return) << 400 << 1;
    QTest::newRow("Espaço antes") << int(Qt::Key_Space) << 40 << 0;
    QTest::newRow("Espaço depois") << int(Qt::Key_Space) << 400 << 1;
}

void TstTeclasFormulario::teclaDigitadaAntesDaJanela() {
    QFETCH(int, tecla);
    QFETCH(int, digitadaEm);
    QFETCH(int, cliques);
    InstalaEnterNosBotoes();
    InstalaTeclasJanelas();
    // The keys reach the program late (its thread was busy): a key stamped at `base` arrives now,
    // the window shows, then the keys typed meanwhile arrive.
    QLineEdit campo;
    campo.show();
    // The display's clock runs with ours, from an origin of its own.
    static QElapsedTimer relogio;
    if (!relogio.isValid())
        relogio.start();
    const ulong base = 50000000 + ulong(relogio.elapsed());
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    a.setTimestamp(base);
    QApplication::sendEvent(&campo, &a);
    QTest::qWait(100);
    Janela j;
    int clicado = 0;
    connect(j.ok, &QPushButton::clicked, &j.d, [&] { ++clicado; });
    j.mostra();
    j.ok->setFocus();
    QTest::qWait(400);
    const auto envia = [&](QEvent::Type tipo) {
        QKeyEvent k(tipo, tecla, Qt::NoModifier, tecla == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"));
        k.setTimestamp(base + ulong(digitadaEm) + (tipo == QEvent::KeyRelease ? 30 : 0));
        QApplication::sendEvent(QApplication::focusWidget(), &k);
    };
    envia(QEvent::KeyPress);
    envia(QEvent::KeyRelease);
    QCOMPARE(clicado, cliques);
    // A key without a stamp is taken as typed when it arrives: the window is up by then.
    QTest::keyClick(j.ok, Qt::Key_Return);
    QCOMPARE(clicado, cliques + 1);
}

void TstTeclasFormulario::popupAbertoPorTecla_data() {
    QTest::addColumn<bool>("porTeclado");
    QTest::addColumn<bool>("primeiroAtivo"); // else the first item disabled, after a separator
    QTest::addColumn<QString>("ativo");
    QTest::newRow("tecla") << true << true << "Apagar";
    QTest::newRow("tecla, primeiro desabilitado") << true << false << "Editar";
    QTest::newRow("mouse") << false << true << "";
}

void TstTeclasFormulario::popupAbertoPorTecla() {
    QFETCH(bool, porTeclado);
    QFETCH(bool, primeiroAtivo);
    QFETCH(QString, ativo);
    InstalaTeclasJanelas();
    QWidget dono;
    dono.resize(100, 40);
    dono.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dono));
    QMenu menu(&dono);
    menu.addSeparator();
    QAction* apagar = menu.addAction("Apagar");
    apagar->setEnabled(primeiroAtivo);
    menu.addAction("Editar");
    int apagou = 0;
    connect(apagar, &QAction::triggered, &menu, [&] { ++apagou; });
    if (porTeclado)
        QTest::keyClick(&dono, Qt::Key_Menu);
    else
        QTest::mouseClick(&dono, Qt::RightButton);
    menu.popup(dono.mapToGlobal(QPoint(5, 5)));
    QTRY_COMPARE(QApplication::activePopupWidget(), &menu);
    QCOMPARE(menu.activeAction() ? menu.activeAction()->text() : QString(), ativo);
    // Menu, Enter acts on the first item.
    QTest::keyClick(&menu, Qt::Key_Return);
    QCOMPARE(apagou, porTeclado && primeiroAtivo ? 1 : 0);
    menu.close();
}

QTEST_MAIN(TstTeclasFormulario)
#include "tst_teclasformulario.moc"
