// The Esc key of the small tool windows: it walks back and closes on the first field that can take
// the focus, also when the window's fixed first field is disabled or the next one hidden.

#include "core/ui/teclasformulario.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

class TstTeclasFormulario : public QObject {
    Q_OBJECT
private slots:
    void escFechaNoPrimeiroAtivo_data();
    void escFechaNoPrimeiroAtivo();
    void enterSaiDaCaixaDeData();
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

QTEST_MAIN(TstTeclasFormulario)
#include "tst_teclasformulario.moc"
