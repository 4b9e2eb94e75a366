// The shared input fields: a date box entered from the keyboard takes a new date typed over it.

#include "core/ui/campos.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

class TstCampos : public QObject {
    Q_OBJECT

private slots:
    void dataEntradaPeloTecladoSubstitui_data();
    void dataEntradaPeloTecladoSubstitui();
};

void TstCampos::dataEntradaPeloTecladoSubstitui_data() {
    QTest::addColumn<QString>("como");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QDate>("esperada");
    QTest::newRow("Tab") << "tab" << "15022024" << QDate(2024, 2, 15);
    QTest::newRow("Shift+Tab") << "backtab" << "01122023" << QDate(2023, 12, 1);
    QTest::newRow("pelo programa") << "programa" << "31012025" << QDate(2025, 1, 31);
    // A click leaves the cursor where it falls: typing at the end of a full date changes nothing.
    QTest::newRow("clique no fim") << "clique" << "15022024" << QDate(2024, 3, 10);
}

void TstCampos::dataEntradaPeloTecladoSubstitui() {
    QFETCH(QString, como);
    QFETCH(QString, digitado);
    QFETCH(QDate, esperada);
    QWidget janela;
    auto* antes = new QLineEdit(&janela);
    auto* data = new EditData(&janela);
    auto* depois = new QLineEdit(&janela);
    auto* l = new QVBoxLayout(&janela);
    l->addWidget(antes);
    l->addWidget(data);
    l->addWidget(depois);
    data->defineData(QDate(2024, 3, 10));
    janela.show();
    QApplication::setActiveWindow(&janela);
    QVERIFY(QTest::qWaitForWindowActive(&janela));

    if (como == u"tab") {
        antes->setFocus();
        QTest::keyClick(antes, Qt::Key_Tab);
    } else if (como == u"backtab") {
        depois->setFocus();
        QTest::keyClick(depois, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (como == u"programa") {
        antes->setFocus();
        data->setFocus();
    } else {
        antes->setFocus();
        QTest::mouseClick(data, Qt::LeftButton, {}, QPoint(data->width() - 3, data->height() / 2));
    }
    QTRY_VERIFY(data->hasFocus());
    QTest::keyClicks(data, digitado);
    QCOMPARE(data->data(), esperada);
}

QTEST_MAIN(TstCampos)
#include "tst_campos.moc"
