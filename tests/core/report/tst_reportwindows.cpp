// The preview window and the layout editor, driven offscreen.

#include "core/report/reportdesigner.h"
#include "core/report/reportpreview.h"
#include "support/scriptedmensagens.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

const char* listagem = R"({
  "title": "Listagem",
  "page": {"size": "A5"},
  "bands": [
    {"type": "pageHeader", "height": 6, "objects": [
      {"name": "P", "width": 60, "height": 5, "text": "[PAGE#] de [TOTALPAGES]"}]},
    {"type": "masterData", "dataset": "itens", "height": 10, "objects": [
      {"name": "N", "width": 60, "height": 5, "text": "[NUM]"}]}
  ]
})";

std::unique_ptr<TabelaRelatorio> itens(int n) {
    auto t = std::make_unique<TabelaRelatorio>(QStringLiteral("itens"), QStringList{"NUM"});
    for (int i = 1; i <= n; ++i)
        t->adicionaLinha({i});
    return t;
}

} // namespace

class TstReportWindows : public QObject {
    Q_OBJECT
private slots:
    void previewNavigatesAndZooms();
    void previewSavesPdf();
    void designerPreviewsWhileEditing();
    void designerSavesAndAsksBeforeDiscarding();
};

void TstReportWindows::previewNavigatesAndZooms() {
    auto t = itens(60);
    Report r;
    r.loadText(listagem, "listagem.lrf");
    r.addDataset(*t);
    ReportPreview w(r.render());
    w.show();
    const int pages = w.document().pageCount();
    QVERIFY(pages >= 3);
    QCOMPARE(w.findChild<QLabel*>("lblPaginas")->text(), QStringLiteral("de %1").arg(pages));
    w.findChild<QToolButton*>("btnUltima")->click();
    QCOMPARE(w.currentPage(), pages - 1);
    QCOMPARE(w.findChild<QSpinBox*>("spnPagina")->value(), pages);
    w.findChild<QToolButton*>("btnProxima")->click();
    QCOMPARE(w.currentPage(), pages - 1);
    w.findChild<QToolButton*>("btnAnterior")->click();
    QCOMPARE(w.currentPage(), pages - 2);
    QTest::keyClick(&w, Qt::Key_Home);
    QCOMPARE(w.currentPage(), 0);
    w.findChild<QSpinBox*>("spnPagina")->setValue(2);
    QCOMPARE(w.currentPage(), 1);

    QComboBox* zoom = w.findChild<QComboBox*>("cbZoom");
    zoom->setCurrentIndex(4); // 100%
    emit zoom->activated(4);
    QCOMPARE(w.zoom(), 1.0);
    const QPixmap pm = w.findChild<QLabel*>("lblPagina")->pixmap();
    // A5 at 96 dpi.
    QCOMPARE(qRound(pm.width() / pm.devicePixelRatio()), 559);
    QTest::keyClick(&w, Qt::Key_Plus);
    QCOMPARE(w.zoom(), 1.25);
}

void TstReportWindows::previewSavesPdf() {
    ScriptedMensagens m;
    MensagensInstaladas inst(m);
    auto t = itens(3);
    Report r;
    r.loadText(listagem, "listagem.lrf");
    r.addDataset(*t);
    ReportPreview w(r.render());
    QTemporaryDir dir;
    m.arquivos.enqueue(dir.filePath("saida"));
    w.findChild<QPushButton*>("btnSalvarPdf")->click();
    QFile f(dir.filePath("saida.pdf"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("%PDF"));
    QVERIFY(m.registros.isEmpty());

    QVERIFY(!w.savePdf("/nao/existe/x.pdf"));
    QCOMPARE(m.registros.size(), 1);
    QCOMPARE(m.ultimo().icone, Mensagens::Icone::Erro);
    QVERIFY(m.ultimo().texto.contains("/nao/existe/x.pdf"));
}

void TstReportWindows::designerPreviewsWhileEditing() {
    ScriptedMensagens m;
    MensagensInstaladas inst(m);
    auto t = itens(5);
    Report r;
    r.addDataset(*t);
    QTemporaryDir dir;
    ReportDesigner d(r, dir.filePath("novo.lrf"));
    // A new layout starts from the skeleton, which renders.
    QVERIFY(d.text().contains("tarvo-report-1"));
    QVERIFY2(d.status().startsWith("1 página(s)"), qPrintable(d.status()));
    QVERIFY(d.status().contains("NomeRel"));

    d.setText(listagem);
    QVERIFY(d.refresh());
    QCOMPARE(d.preview().pageCount(), 1);
    QCOMPARE(d.preview().pages[0].itemsNamed("N").size(), std::size_t(5));

    d.setText(QString::fromLatin1(listagem).replace("[NUM]", "[NUM"));
    QVERIFY(!d.refresh());
    QVERIFY2(d.status().contains("sem \"]\""), qPrintable(d.status()));
    // The last good preview stays.
    QCOMPARE(d.preview().pageCount(), 1);

    // Edits re-render by themselves after a short pause.
    d.findChild<QPlainTextEdit*>("edLayout")
        ->setPlainText(QString::fromLatin1(listagem).replace("[NUM]", "<[NUM]>"));
    QTRY_COMPARE(d.preview().pages[0].itemsNamed("N")[0]->text, QStringLiteral("<1>"));
}

void TstReportWindows::designerSavesAndAsksBeforeDiscarding() {
    ScriptedMensagens m;
    MensagensInstaladas inst(m);
    QTemporaryDir dir;
    const QString path = dir.filePath("LayOuts/extrato.lrf");
    Report r;
    {
        ReportDesigner d(r, path);
        d.findChild<QPlainTextEdit*>("edLayout")->setPlainText(listagem);
        QVERIFY(d.isModified());
        d.findChild<QPushButton*>("btnSalvar")->click();
        QVERIFY(!d.isModified());
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), QString::fromLatin1(listagem));
    f.close();

    ReportDesigner d(r, path);
    QCOMPARE(d.text(), QString::fromLatin1(listagem));
    d.findChild<QPlainTextEdit*>("edLayout")->appendPlainText(" ");
    m.respostas.enqueue(true); // save the changes
    d.show();
    d.close();
    QCOMPARE(m.registros.size(), 1);
    QVERIFY(m.ultimo().texto.contains("extrato.lrf"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().endsWith("\n "));
}

QTEST_MAIN(TstReportWindows)
#include "tst_reportwindows.moc"
