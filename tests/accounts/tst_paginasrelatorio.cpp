// Where the account report pages write a report's PDF: the test's file, a new file of the PDF
// folder for WhatsApp or an export, and none for the layout editor or the preview.

#include "accounts/paginasrelatorio.h"
#include "core/ufuncoes.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TstPaginasRelatorio : public QObject {
    Q_OBJECT

private slots:
    void pdf_data();
    void pdf();
};

void TstPaginasRelatorio::pdf_data() {
    QTest::addColumn<bool>("gera");
    QTest::addColumn<bool>("editar");
    QTest::addColumn<QString>("arquivoPdf");
    QTest::addColumn<QString>("esperado"); // "*" a new file of the PDF folder
    QTest::newRow("whatsapp or export") << true << false << QString() << "*";
    QTest::newRow("layout editor") << true << true << QString() << "";
    QTest::newRow("preview") << false << false << QString() << "";
    QTest::newRow("test's file wins") << false << true << "/tmp/t.pdf" << "/tmp/t.pdf";
}

void TstPaginasRelatorio::pdf() {
    QFETCH(bool, gera);
    QFETCH(bool, editar);
    QFETCH(QString, arquivoPdf);
    QFETCH(QString, esperado);
    QTemporaryDir pasta;
    Sessao& s = sessao();
    s.limpa();
    s.PastaPDF = pasta.filePath("PDF");
    s.DataDigitacao = QDate(2024, 3, 10);
    const QString pdf = PdfDoRelatorio("FICHA_CONJUNTA_10", gera, editar, arquivoPdf);
    if (esperado == u"*") {
        QCOMPARE(QFileInfo(pdf).absolutePath(), QFileInfo(s.PastaPDF).absoluteFilePath());
        QCOMPARE(QFileInfo(pdf).fileName(), QString("FICHA_CONJUNTA_10_10032024_1.pdf"));
    } else {
        QCOMPARE(pdf, esperado);
    }
    s.limpa();
}

QTEST_MAIN(TstPaginasRelatorio)
#include "tst_paginasrelatorio.moc"
