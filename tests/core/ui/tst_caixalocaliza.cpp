// The "Localizar:" box of the search screens: which box shows, what it reports, and the keys.

#include "core/ui/caixalocaliza.h"
#include "core/ufuncoes.h"
#include "support/scriptedmensagens.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

class TstCaixaLocaliza : public QObject {
    Q_OBJECT
private slots:
    void caixasETextos();
    void teclas();
    void dataRecusadaNaoBusca_data();
    void dataRecusadaNaoBusca();
};

void TstCaixaLocaliza::caixasETextos() {
    TCaixaLocaliza c;
    c.show();
    QCOMPARE(c.tipo(), TCaixaLocaliza::Tipo::Texto);
    c.elocTexto->setFocus();
    QTest::keyClicks(c.elocTexto, "banco x");
    QCOMPARE(c.texto(), QString("BANCO X")); // typed text goes upper-case
    c.mostraData();
    QCOMPARE(c.tipo(), TCaixaLocaliza::Tipo::Data);
    QVERIFY(c.elocData->isVisible() && !c.elocTexto->isVisible());
    QCOMPARE(c.texto(), QString()); // an empty mask is no text
    c.elocData->setFocus();
    c.elocData->setCursorPosition(0);
    QTest::keyClicks(c.elocData, "05032024");
    QCOMPARE(c.texto(), QString("05/03/2024"));
    // The list comes with its values, nothing chosen; each showing starts empty.
    c.mostraLista({"BRADESCO", "ITAU"});
    QCOMPARE(c.tipo(), TCaixaLocaliza::Tipo::Lista);
    QCOMPARE(c.eLocLista->count(), 2);
    QCOMPARE(c.texto(), QString());
    c.eLocLista->setCurrentIndex(1);
    QCOMPARE(c.texto(), QString("ITAU"));
    c.mostra(TCaixaLocaliza::Tipo::Lista, {"CAIXA"});
    QCOMPARE(c.texto(), QString());
    QCOMPARE(c.eLocLista->count(), 1);
    c.limpa();
    QCOMPARE(c.texto(), QString());
    c.mostraTexto();
    QCOMPARE(c.texto(), QString("BANCO X")); // the text box keeps its text while hidden
    c.limpa();
    QCOMPARE(c.texto(), QString());
    QCOMPARE(c.objectName(), QString("caixaLocaliza"));
    QCOMPARE(c.elocTexto->objectName(), QString("elocTexto"));
    QCOMPARE(c.elocData->objectName(), QString("elocData"));
    QCOMPARE(c.eLocLista->objectName(), QString("eLocLista"));
}

void TstCaixaLocaliza::teclas() {
    TCaixaLocaliza c;
    c.show();
    QSignalSpy busca(&c, &TCaixaLocaliza::localizar);
    QSignalSpy limpou(&c, &TCaixaLocaliza::limpou);
    QSignalSpy desce(&c, &TCaixaLocaliza::desceParaGrade);
    c.focaCaixa();
    QTest::keyClicks(c.elocTexto, "ana");
    QTest::keyClick(c.elocTexto, Qt::Key_Return);
    QCOMPARE(busca.count(), 1);
    QTest::keyClick(c.elocTexto, Qt::Key_Down);
    QCOMPARE(desce.count(), 1);
    QTest::keyClick(c.elocTexto, Qt::Key_Escape);
    QCOMPARE(limpou.count(), 1);
    QCOMPARE(c.elocTexto->text(), QString());
    c.mostraData();
    c.focaCaixa();
    QCOMPARE(c.focusWidget(), c.elocData);
    QTest::keyClick(c.elocData, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(busca.count(), 2);
    QTest::keyClick(c.elocData, Qt::Key_Escape);
    QCOMPARE(limpou.count(), 2);
    // The list: Enter searches; Esc and Down are the list's own (no clear, no grid).
    c.mostraLista({"ITAU"});
    c.focaCaixa();
    QTest::keyClick(c.eLocLista, Qt::Key_Return);
    QCOMPARE(busca.count(), 3);
    QTest::keyClick(c.eLocLista, Qt::Key_Down);
    QCOMPARE(desce.count(), 1);
    QCOMPARE(limpou.count(), 2);
}

// Enter in the date box with an impossible or partial date says "Data inválida" and searches
// nothing; the box keeps the focus with the date selected.
void TstCaixaLocaliza::dataRecusadaNaoBusca_data() {
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<bool>("busca");
    QTest::newRow("impossivel") << "31022026" << false;
    QTest::newRow("parcial") << "1203" << false;
    QTest::newRow("valida") << "28022026" << true;
}

void TstCaixaLocaliza::dataRecusadaNaoBusca() {
    QFETCH(QString, digitado);
    QFETCH(bool, busca);
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    TCaixaLocaliza c;
    c.mostraData();
    c.show();
    QApplication::setActiveWindow(&c);
    QVERIFY(QTest::qWaitForWindowActive(&c));
    QSignalSpy buscas(&c, &TCaixaLocaliza::localizar);
    c.focaCaixa();
    QTest::keyClicks(QApplication::focusWidget(), digitado);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(buscas.count(), busca ? 1 : 0);
    QCOMPARE(msg.textosMostrados(), busca ? QStringList() : QStringList{TextoComUsuario("Data inválida")});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.elocData));
    if (!busca)
        QCOMPARE(c.elocData->selectedText(), c.elocData->displayText());
}

QTEST_MAIN(TstCaixaLocaliza)
#include "tst_caixalocaliza.moc"
