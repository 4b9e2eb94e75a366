// The preview window and the layout editor, driven offscreen.

#include "core/report/reportdesigner.h"
#include "core/report/reporterror.h"
#include "core/report/reportpreview.h"
#include "support/scriptedmensagens.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The layout under test is an A5 page with a page header carrying the page counter and one 10 mm
// data row per record of "itens". With 60 rows it runs to several pages, which the navigation
// tests need.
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

// Builds the "itens" dataset with its one column NUM holding 1 to n in order. With n = 0 the table
// has no rows.
std::unique_ptr<TabelaRelatorio> itens(int n) {
    auto t = std::make_unique<TabelaRelatorio>(QStringLiteral("itens"), QStringList{"NUM"});
    for (int i = 1; i <= n; ++i)
        t->adicionaLinha({i});
    return t;
}

// The listing over `n` rows, rendered.
RenderedDocument listagemRenderizada(int n) {
    // t is declared before r, so it is destroyed after r and is still alive while r.render() reads
    // it.
    auto t = itens(n);
    Report r;
    r.loadText(listagem, "listagem.lrf");
    r.addDataset(*t);
    return r.render();
}

} // namespace

// QtTest runs each private slot as a test case, in the order declared here.
class TstReportWindows : public QObject {
    Q_OBJECT
private slots:
    void previewNavigatesAndZooms();
    void previewSavesPdf();
    void previewTellsWhetherPrinted();
    void previewOpensAtPageWidth();
    void previewEnterRunsTheFocusedButton();
    void designerPreviewsWhileEditing();
    void designerSavesAndAsksBeforeDiscarding();
};

// currentPage() counts from 0 while the spin box counts from 1. After btnUltima, currentPage is
// pages - 1 and the box shows pages. Next on the last page stays there, and setting the box to 2
// selects index 1.
void TstReportWindows::previewNavigatesAndZooms() {
    ReportPreview w(listagemRenderizada(60));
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
    // setCurrentIndex does not emit activated, which QComboBox sends only for user choices, so the
    // test emits it itself to make the window apply the zoom.
    emit zoom->activated(4);
    QCOMPARE(w.zoom(), 1.0);
    // Dividing by devicePixelRatio gives logical pixels. A5 is 148 mm wide, and 148 / 25.4 × 96 ≈
    // 559.4, which rounds to 559.
    const QPixmap pm = w.findChild<QLabel*>("lblPagina")->pixmap();
    // A5 at 96 dpi.
    QCOMPARE(qRound(pm.width() / pm.devicePixelRatio()), 559);
    // The plus key steps the zoom from 1.0 to the next level, 1.25.
    QTest::keyClick(&w, Qt::Key_Plus);
    QCOMPARE(w.zoom(), 1.25);
}

void TstReportWindows::previewOpensAtPageWidth() {
    ReportPreview w(listagemRenderizada(60));
    w.show();
    // The viewport has its real width only once the window is exposed. Before that, the fit would
    // be measured against a wrong size.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* scroll = w.findChild<QScrollArea*>();
    QVERIFY(scroll);
    const auto larguraDaPagina = [&] {
        const QPixmap pm = w.findChild<QLabel*>("lblPagina")->pixmap();
        return pm.width() / pm.devicePixelRatio();
    };
    const auto confere = [&] {
        // Events are processed first so that a refit queued by the last resize has run before the
        // widths are compared.
        QCoreApplication::processEvents();
        const int vista = scroll->viewport()->width();
        // Page width: the page fills the view, less the small allowance for the scroll bar.
        QVERIFY2(larguraDaPagina() <= vista && larguraDaPagina() >= vista - 30,
                 qPrintable(QStringLiteral("página %1 px numa vista de %2 px (zoom %3)")
                                .arg(larguraDaPagina()).arg(vista).arg(w.zoom())));
    };
    confere();
    QVERIFY(w.zoom() > 1.0); // an A5 page at 900 px is larger than its real size
    // It stays fitted when the window changes size.
    w.resize(600, 500);
    confere();
    w.resize(1200, 800);
    confere();
}

void TstReportWindows::previewSavesPdf() {
    ScriptedMensagens m;
    MensagensInstaladas inst(m);
    ReportPreview w(listagemRenderizada(3));
    QTemporaryDir dir;
    // The queued path answers the file dialog that the click opens. It has no extension, and the
    // test expects the file as "saida.pdf".
    m.arquivos.enqueue(dir.filePath("saida"));
    w.findChild<QPushButton*>("btnSalvarPdf")->click();
    QFile f(dir.filePath("saida.pdf"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("%PDF"));
    QVERIFY(m.registros.isEmpty());

    // This calls savePdf directly, skipping the dialog. A folder that does not exist must fail and
    // give exactly one error message naming the path.
    QVERIFY(!w.savePdf("/nao/existe/x.pdf"));
    QCOMPARE(m.registros.size(), 1);
    QCOMPARE(m.ultimo().icone, Mensagens::Icone::Erro);
    QVERIFY(m.ultimo().texto.contains("/nao/existe/x.pdf"));
}

// Opened on "Imprimir"; Enter runs the button that has the focus and nothing else: on "Salvar PDF"
// it saves, on a page button it turns the page, in the page box it prints nothing.
void TstReportWindows::previewEnterRunsTheFocusedButton() {
    ScriptedMensagens m;
    MensagensInstaladas inst(m);
    int impressoes = 0;
    // setPrintRoutine returns the routine it replaces. The destructor puts that routine back even
    // when a check returns early, so later tests print normally.
    struct Restaura {
        ReportPreview::PrintRoutine anterior;
        ~Restaura() { ReportPreview::setPrintRoutine(std::move(anterior)); }
    } restaura{ReportPreview::setPrintRoutine([&](const RenderedDocument&, QWidget*) {
        ++impressoes;
        return false;
    })};
    ReportPreview w(listagemRenderizada(60));
    QVERIFY(w.document().pageCount() > 1);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The window opens with focus on btnImprimir, so Enter there prints.
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("btnImprimir"));

    auto* pagina = w.findChild<QSpinBox*>("spnPagina");
    pagina->setFocus();
    // Enter inside the page box must not fall through to the print button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(impressoes, 0);

    w.findChild<QToolButton*>("btnProxima")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(impressoes, 0);
    // Enter on btnProxima turns from page 1 to page 2, and the spin box follows.
    QCOMPARE(pagina->value(), 2);

    QTemporaryDir dir;
    m.arquivos.enqueue(dir.filePath("saida"));
    w.findChild<QPushButton*>("btnImprimir")->setFocus();
    // Tab order puts btnSalvarPdf right after btnImprimir. The save then consumes the file name
    // queued above.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("btnSalvarPdf"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(impressoes, 0);
    QVERIFY(QFile::exists(dir.filePath("saida.pdf")));

    w.findChild<QPushButton*>("btnImprimir")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(impressoes, 1);
}

void TstReportWindows::previewTellsWhetherPrinted() {
    ScriptedMensagens m;
    MensagensInstaladas inst(m);
    ReportPreview w(listagemRenderizada(3));
    // The spy counts documentPrinted emissions, so the test can check that the signal fires once
    // at most.
    QSignalSpy impresso(&w, &ReportPreview::documentPrinted);
    QPushButton* imprimir = w.findChild<QPushButton*>("btnImprimir");

    // The print dialog stands in for the user: cancelled, failing, then accepted.
    enum class Resposta { Cancela, Falha, Imprime } resposta = Resposta::Cancela;
    int chamadas = 0;
    struct Restaura {
        ReportPreview::PrintRoutine anterior;
        ~Restaura() { ReportPreview::setPrintRoutine(std::move(anterior)); }
    } restaura{ReportPreview::setPrintRoutine([&](const RenderedDocument& doc, QWidget* pai) {
        ++chamadas;
        // QCOMPARE returns without a value when it fails. Inside this lambda that returns bool,
        // that would not compile, so the checks sit in a void lambda called in place.
        [&] {
            QCOMPARE(pai, static_cast<QWidget*>(&w));
            QCOMPARE(doc.pageCount(), w.document().pageCount());
        }();
        // The window is expected to catch the ReportError and show its text as an error message,
        // without marking the document printed.
        if (resposta == Resposta::Falha)
            throw ReportError("Impressora desligada");
        return resposta == Resposta::Imprime;
    })};

    QVERIFY(!w.printed());
    imprimir->click();
    QCOMPARE(chamadas, 1);
    QVERIFY(!w.printed());
    QCOMPARE(impresso.count(), 0);
    QVERIFY(m.registros.isEmpty());

    resposta = Resposta::Falha;
    imprimir->click();
    QVERIFY(!w.printed());
    QCOMPARE(impresso.count(), 0);
    QCOMPARE(m.registros.size(), 1);
    QCOMPARE(m.ultimo().icone, Mensagens::Icone::Erro);
    QCOMPARE(m.ultimo().texto, QStringLiteral("Impressora desligada"));

    resposta = Resposta::Imprime;
    imprimir->click();
    QVERIFY(w.printed());
    QCOMPARE(impresso.count(), 1);

    // Printing once is enough: a later cancelled dialog does not take it back.
    resposta = Resposta::Cancela;
    imprimir->click();
    // The routine is still called after a successful print. Four clicks mean four calls.
    QCOMPARE(chamadas, 4);
    QVERIFY(w.printed());
    QCOMPARE(impresso.count(), 1);
}

void TstReportWindows::designerPreviewsWhileEditing() {
    ScriptedMensagens m;
    MensagensInstaladas inst(m);
    auto t = itens(5);
    Report r;
    r.addDataset(*t);
    QTemporaryDir dir;
    // No file exists at this path, so the designer starts from its built-in skeleton.
    ReportDesigner d(r, dir.filePath("novo.lrf"));
    // A new layout starts from the skeleton, which renders.
    QVERIFY(d.text().contains("tarvo-report-1"));
    QVERIFY2(d.status().startsWith("1 página(s)"), qPrintable(d.status()));
    QVERIFY(d.status().contains("NomeRel"));

    d.setText(listagem);
    // Five rows of 10 mm fit on the single A5 page.
    QVERIFY(d.refresh());
    QCOMPARE(d.preview().pageCount(), 1);
    QCOMPARE(d.preview().pages[0].itemsNamed("N").size(), std::size_t(5));

    // Turning "[NUM]" into "[NUM" leaves an open bracket, so refresh() fails and the status
    // reports the missing "]".
    d.setText(QString::fromLatin1(listagem).replace("[NUM]", "[NUM"));
    QVERIFY(!d.refresh());
    QVERIFY2(d.status().contains("sem \"]\""), qPrintable(d.status()));
    // The last good preview stays.
    QCOMPARE(d.preview().pageCount(), 1);

    // Edits re-render by themselves after a short pause.
    d.findChild<QPlainTextEdit*>("edLayout")
        ->setPlainText(QString::fromLatin1(listagem).replace("[NUM]", "<[NUM]>"));
    // QTRY_COMPARE keeps polling until its timeout, which gives the delayed re-render triggered by
    // the edit time to run.
    QTRY_COMPARE(d.preview().pages[0].itemsNamed("N")[0]->text, QStringLiteral("<1>"));

    // What cannot print as designed is listed whole, every fault in its own words.
    d.setText(R"({"page": {"width": 100, "height": 100, "margins": 10}, "bands": [
        {"type": "reportTitle", "height": 10, "objects": [
          {"name": "Fino", "width": 3, "height": 5, "text": "[NUM]", "format": "#,##0.00"},
          {"name": "Nome", "x": 10, "width": 8, "height": 5, "text": "CONCEIÇÃO ABRAÃO", "wrap": false},
          {"name": "Fora", "x": 75, "width": 10, "height": 5, "text": "x"}]}]})");
    // This layout has no dataset, so [NUM] goes to this handler, which answers the same 13-digit
    // amount for every name. The handler is set on r after d was built, and the next refresh is
    // expected to use it.
    r.setValueHandler([](const QString&) -> std::optional<QVariant> {
        return QVariant::fromValue(Decimal::fromString(QStringLiteral("9999999999.99")));
    });
    // Faults do not fail the render, so refresh() still returns true. Fino is 3 mm wide, Nome is
    // cut without wrap, and Fora ends at x 85, past the 80 mm between 10 mm margins.
    QVERIFY(d.refresh());
    QVERIFY2(d.status().contains("não cabe: 3"), qPrintable(d.status()));
    QCOMPARE(d.faults(), (QStringList{
                             "página 1, objeto \"Fino\": número maior que a caixa (\"9.999.999.999,99\")",
                             "página 1, objeto \"Nome\": texto cortado (\"CONCEIÇÃO ABRAÃO\")",
                             "página 1, objeto \"Fora\": fora da área de impressão (\"x\")",
                         }));
    QVERIFY(!d.findChild<QWidget*>("lstNaoCabe")->isHidden());
}

void TstReportWindows::designerSavesAndAsksBeforeDiscarding() {
    ScriptedMensagens m;
    MensagensInstaladas inst(m);
    QTemporaryDir dir;
    // The "LayOuts" folder does not exist yet, and saving is expected to create the file there.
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
    // The saved file must hold exactly the text that was typed, read back as UTF-8.
    QCOMPARE(QString::fromUtf8(f.readAll()), QString::fromLatin1(listagem));
    f.close();

    ReportDesigner d(r, path);
    QCOMPARE(d.text(), QString::fromLatin1(listagem));
    // appendPlainText starts a new paragraph, so the text gains "\n " and the designer becomes
    // modified.
    d.findChild<QPlainTextEdit*>("edLayout")->appendPlainText(" ");
    // The queued answer replies to the single question asked on close. The test then expects one
    // message naming extrato.lrf and the edit written to disk.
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
