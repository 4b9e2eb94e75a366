// The report runner: PDF names, the layouts folder and its refresh, fetching a missing layout
// from a local HTTP server, the download dialog, running a report into the preview, a PDF file
// or the layout editor, and a whole report written to PDF and read back with pdftotext.

#include "core/formato.h"
#include "core/relatorios.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/uftpdownload.h"
#include "core/ui/urelatorio.h"
#include "support/scriptedmensagens.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

void grava(const QString& caminho, const QByteArray& conteudo) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(caminho));
    f.write(conteudo);
}

// A file that cannot be opened reads as an empty array, so a comparison with an expected body
// fails instead of throwing.
QByteArray le(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists files and subfolders without "." and "..", sorted by name with case counting, so "LayOuts"
// comes before "leiame.txt" and comparisons with fixed lists do not depend on directory order. A
// missing folder lists nothing.
QStringList arquivosEm(const QString& pasta) {
    return QDir(pasta).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// A one-band layout printing the system variables.
const QByteArray layoutVariaveis = R"({
  "title": "Teste",
  "bands": [
    {"type": "pageHeader", "height": 6, "objects": [
      {"name": "Cab", "width": 190, "height": 5, "text": "[EmpFantasia]|[Usuario]|[NomeRel]|[EndCidadeEmp]"}]},
    {"type": "masterData", "dataset": "itens", "height": 5, "objects": [
      {"name": "N", "width": 60, "height": 5, "text": "[NUM]"}]}
  ]
})";

// A small HTTP server on 127.0.0.1 serving files from a map; records the paths asked for.
class ServidorHttp : public QObject {
public:
    QMap<QString, QByteArray> arquivos; // path -> body
    // Request paths in arrival order, recorded even when segura holds the answer back.
    QStringList pedidos;
    bool segura = false; // takes the request and never answers
    bool corta = false;  // announces the whole body, sends half of it and hangs up

    // Each new connection gets its own readyRead handler, and the socket deletes itself once the
    // peer disconnects. listen is given no port, so the system picks a free one.
    ServidorHttp() {
        QObject::connect(&servidor_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = servidor_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { atende(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        servidor_.listen(QHostAddress::LocalHost);
    }
    QString endereco() const {
        return QStringLiteral("http://127.0.0.1:%1/download/").arg(servidor_.serverPort());
    }

private:
    // readyRead may deliver the headers in pieces, so bytes pile up per socket until the blank
    // line that ends them. The request line "GET /path HTTP/1.1" is split on spaces and element 1
    // is the path; value(1) gives an empty path if it is missing. Any request body is ignored.
    void atende(QTcpSocket* s) {
        QByteArray& buf = buffers_[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> linha = buf.left(buf.indexOf("\r\n")).split(' ');
        const QString caminho = QString::fromLatin1(linha.value(1));
        pedidos << caminho;
        // The buffer is kept and nothing is written, so the client waits until it gives up or is
        // cancelled.
        if (segura)
            return;
        QByteArray resposta;
        if (arquivos.contains(caminho)) {
            const QByteArray corpo = arquivos.value(caminho);
            // Content-Length always announces the full body; with corta only the first half
            // follows, so for 100000 bytes the client is promised 100000, receives 50000, and then
            // the connection closes.
            resposta = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                       QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" +
                       (corta ? corpo.left(corpo.size() / 2) : corpo);
        } else {
            // A 404 with a real HTML body, so a client that ignored the status would save this
            // page as the file; tests check that no such file appears.
            const QByteArray corpo = "<html>não encontrado</html>";
            resposta = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " +
                       QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo;
        }
        // The buffer is dropped before answering; disconnectFromHost waits for pending data to be
        // written, so the whole response goes out before the close.
        buffers_.remove(s);
        s->write(resposta);
        s->disconnectFromHost();
    }

    QTcpServer servidor_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// What the runner sent to the preview and the layout editor.
struct SaidaFalsa {
    int previews = 0;
    int edicoes = 0;
    // What texts() gives for every page of every preview, appended across all previews made while
    // this object lives, so tests use first(), last() or contains().
    QStringList textosPreview;
    // A copy of the most recently previewed document, so tests can look up items by name on its
    // pages.
    RenderedDocument ultimo;
    QString layoutEditado;
    // The output pair that was installed before; the destructor puts it back, so one test's
    // capture does not outlive it.
    SaidaRelatorio anterior;

    SaidaFalsa() {
        // The first callback stands for the preview, the second for the layout editor, which
        // receives the layout's path.
        anterior = InstalaSaidaRelatorio({[this](const RenderedDocument& d) {
                                              ++previews;
                                              ultimo = d;
                                              for (const RenderedPage& p : d.pages)
                                                  textosPreview << p.texts();
                                          },
                                          [this](Report&, const QString& caminho) {
                                              ++edicoes;
                                              layoutEditado = caminho;
                                          }});
    }
    ~SaidaFalsa() { InstalaSaidaRelatorio(anterior); }
};

// -layout keeps each printed line together, for example "Total da conta 1: ..." on one line, and
// "-" sends the text to standard output. Pages come separated by form feeds. A timeout after 60 s
// or a nonzero exit gives an empty string, which the caller checks.
QString pdftotext(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TstRelatorios : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void nomeArquivoPdfNumeraNoMesmoDia();
    void layoutSemCaixaNumaSoPasta();
    void atualizaLayoutsSemArquivosNaoMexe();
    void atualizaLayoutsMoveETrocaCopiaAntiga();
    void atualizaLayoutsPastaAntigaNoCaminho();
    void baixaLayout_data();
    void baixaLayout();
    void baixaLayoutSoPorHttps();
    void janelaDownload();
    void downloadCortadoNaoGrava();
    void textoProgresso_data();
    void textoProgresso();
    void imprimeRelatorio_data();
    void imprimeRelatorio();
    void modoDesignerRespondeFalso();
    void layoutAusenteAvisa();
    void variaveisSistema();
    void empresaNoRelatorio();
    void relatorioCompletoEmPdf();

private:
    // Recreated by init for each test and reset last in cleanup, which deletes the folder and
    // everything written into it.
    std::unique_ptr<QTemporaryDir> dir_;
    // registros records the messages shown; arquivos queues the answers given to file dialogs,
    // taken one per dialog.
    ScriptedMensagens msgs_;
    std::unique_ptr<MensagensInstaladas> instaladas_;
    // Always ends with '/', so names are appended directly.
    QString programa_;
    // Spelled "LayOuts", while the session is given "layouts/", so the tests also check
    // case-insensitive folder lookup.
    QString layouts_;
};

void TstRelatorios::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    programa_ = dir_->path() + u'/';
    layouts_ = programa_ + QStringLiteral("LayOuts/");
    sessao().limpa();
    sessao().PastaSistema = programa_;
    sessao().PastaLayouts = programa_ + QStringLiteral("layouts/"); // the program's default, in its own case
    // The fixed date makes PDF names carry "05032024".
    sessao().DataDigitacao = QDate(2024, 3, 5);
    msgs_.registros.clear();
    msgs_.arquivos.clear();
    instaladas_ = std::make_unique<MensagensInstaladas>(msgs_);
    PermiteHttpLocal(false);
    // Sets the same empty download hook that cleanup leaves behind.
    InstalaBaixaArquivo({});
}

void TstRelatorios::cleanup() {
    // Removed first, while msgs_ still exists, so no message box can reach a destroyed object.
    instaladas_.reset();
    PermiteHttpLocal(false);
    InstalaBaixaArquivo({});
    sessao().limpa();
    dir_.reset();
}

// Backslashes in the prefix come back as '/', the date is written ddMMyyyy, and the number is the
// first one not yet taken that day. The call also creates the PDF folder.
void TstRelatorios::nomeArquivoPdfNumeraNoMesmoDia() {
    const QString prefixo = programa_ + QStringLiteral("PDF\\REL_CAIXA");
    const QString primeiro = NomeArquivoPDF(prefixo);
    QCOMPARE(primeiro, programa_ + QStringLiteral("PDF/REL_CAIXA_05032024_1.pdf"));
    QVERIFY(QFileInfo(programa_ + QStringLiteral("PDF")).isDir());
    // Once _1 exists, the next call moves on to _2.
    grava(primeiro, "%PDF");
    QCOMPARE(NomeArquivoPDF(prefixo), programa_ + QStringLiteral("PDF/REL_CAIXA_05032024_2.pdf"));

    // Characters a file name cannot hold are dropped from the name part.
    QCOMPARE(NomeArquivoPDF(programa_ + QStringLiteral("PDF/CONTA_1*2?:")),
             programa_ + QStringLiteral("PDF/CONTA_12_05032024_1.pdf"));
    // The PDF folder with its own trailing separator, then "\" and the screen's word.
    QCOMPARE(NomeArquivoPDF(programa_ + QStringLiteral("PDF/\\OPS")),
             programa_ + QStringLiteral("PDF/OPS_05032024_1.pdf"));
}

void TstRelatorios::layoutSemCaixaNumaSoPasta() {
    // The build ships "LayOuts"; PastaLayouts says "layouts": the same folder, names in any case.
    grava(layouts_ + QStringLiteral("ExtratoCliente.LRF"), "{}");
    // Returns the folder as it is spelled on disk, not the session's "layouts/".
    QCOMPARE(PastaLayoutsAtual(), layouts_);
    // Any case in the request gives the file's real name on disk.
    QCOMPARE(BaixaLayout(QStringLiteral("extratocliente.lrf")),
             layouts_ + QStringLiteral("ExtratoCliente.LRF"));
    QCOMPARE(BaixaLayout(QStringLiteral("EXTRATOCLIENTE.lrf")),
             layouts_ + QStringLiteral("ExtratoCliente.LRF"));

    // A name cannot reach a file outside the layouts folder (nothing is fetched: no server set).
    grava(programa_ + QStringLiteral("segredo.lrf"), "{}");
    // Both the parent-relative name and ".." alone give an empty path and leave DownloadConcluido
    // false.
    QCOMPARE(BaixaLayout(QStringLiteral("../segredo.lrf")), QString());
    QCOMPARE(BaixaLayout(QStringLiteral("..")), QString());
    QVERIFY(!sessao().DownloadConcluido);
}

// No layout files sit at the top of the program folder, so the update returns true and moves
// nothing; the .txt file is not a layout.
void TstRelatorios::atualizaLayoutsSemArquivosNaoMexe() {
    grava(layouts_ + QStringLiteral("a.lrf"), "atual");
    grava(programa_ + QStringLiteral("LayOuts_Old/b.lrf"), "velho");
    grava(programa_ + QStringLiteral("leiame.txt"), "x");
    QVERIFY(AtualizaLayouts());
    QCOMPARE(arquivosEm(layouts_), QStringList{"a.lrf"});
    QCOMPARE(arquivosEm(programa_ + QStringLiteral("LayOuts_Old")), QStringList{"b.lrf"});
    QCOMPARE(arquivosEm(programa_), (QStringList{"LayOuts", "LayOuts_Old", "leiame.txt"}));
}

// Files named .LRF and .lay at the top of the program folder move into LayOuts, and what LayOuts
// held moves to LayOuts_Old. The .txt file and the file inside the subfolder stay where they are.
void TstRelatorios::atualizaLayoutsMoveETrocaCopiaAntiga() {
    grava(layouts_ + QStringLiteral("antigo.lrf"), "antigo");
    grava(programa_ + QStringLiteral("Extrato.LRF"), "novo extrato");
    grava(programa_ + QStringLiteral("ticket.lay"), "novo ticket");
    grava(programa_ + QStringLiteral("leiame.txt"), "x");
    grava(programa_ + QStringLiteral("sub/fora.lrf"), "subpasta");
    const QDateTime hora(QDate(2023, 1, 2), QTime(3, 4, 5));
    {
        QFile f(programa_ + QStringLiteral("Extrato.LRF"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(hora, QFileDevice::FileModificationTime));
    }

    QVERIFY(AtualizaLayouts());
    QCOMPARE(arquivosEm(layouts_), (QStringList{"Extrato.LRF", "ticket.lay"}));
    QCOMPARE(le(layouts_ + QStringLiteral("Extrato.LRF")), QByteArray("novo extrato"));
    // The move keeps the file's modification time.
    QCOMPARE(QFileInfo(layouts_ + QStringLiteral("Extrato.LRF")).lastModified(), hora);
    QCOMPARE(arquivosEm(programa_ + QStringLiteral("LayOuts_Old")), QStringList{"antigo.lrf"});
    QCOMPARE(arquivosEm(programa_), (QStringList{"LayOuts", "LayOuts_Old", "leiame.txt", "sub"}));

    // The next update: the copy kept last time makes way.
    grava(programa_ + QStringLiteral("ticket.lay"), "ticket 2");
    // Before this call LayOuts holds {Extrato.LRF, ticket.lay} and LayOuts_Old holds {antigo.lrf}.
    // Afterwards LayOuts_Old holds exactly the former LayOuts and antigo.lrf is gone, and LayOuts
    // holds only the new ticket.lay, so the folders are replaced rather than merged.
    QVERIFY(AtualizaLayouts());
    QCOMPARE(arquivosEm(layouts_), QStringList{"ticket.lay"});
    QCOMPARE(le(layouts_ + QStringLiteral("ticket.lay")), QByteArray("ticket 2"));
    QCOMPARE(arquivosEm(programa_ + QStringLiteral("LayOuts_Old")),
             (QStringList{"Extrato.LRF", "ticket.lay"}));
    // The layout was moved, not copied.
    QVERIFY(!QFileInfo::exists(programa_ + QStringLiteral("ticket.lay")));
}

void TstRelatorios::atualizaLayoutsPastaAntigaNoCaminho() {
    grava(layouts_ + QStringLiteral("a.lrf"), "atual");
    // A plain file named LayOuts_Old sits where the old-copies folder would go.
    grava(programa_ + QStringLiteral("LayOuts_Old"), "um arquivo no caminho");
    grava(programa_ + QStringLiteral("novo.lrf"), "novo");
    try {
        AtualizaLayouts();
        // Reached only if the update returns instead of throwing.
        QFAIL("no error raised");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString::fromStdString(e.what()),
                 QStringLiteral("Diretório de Layouts já existe, porém está em uso"));
    }
    // Nothing was lost: the layouts and the new file are where they were.
    QCOMPARE(arquivosEm(layouts_), QStringList{"a.lrf"});
    QVERIFY(QFileInfo::exists(programa_ + QStringLiteral("novo.lrf")));
}

// pedido is the name asked for, caminhoPedido the one request path the server must see, arquivo
// the name expected in LayOuts (empty means no file) and janela whether the download dialog is
// installed.
void TstRelatorios::baixaLayout_data() {
    QTest::addColumn<QString>("pedido");
    QTest::addColumn<bool>("servidorTem");
    QTest::addColumn<QString>("caminhoPedido");
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<bool>("janela");

    const QString base = QStringLiteral("/download/tarvopro/layouts/");
    QTest::newRow("found") << "extrato.lrf" << true << base + "extrato.lrf"
                           << "extrato.lrf" << false;
    QTest::newRow("found, in the dialog") << "extrato.lrf" << true << base + "extrato.lrf"
                                          << "extrato.lrf" << true;
    // The request and the saved file are both lower-case.
    QTest::newRow("capitals") << "EXTRATO.LRF" << true << base + "extrato.lrf"
                              << "extrato.lrf" << false;
    QTest::newRow("missing (404)") << "nada.lrf" << false << base + "nada.lrf"
                                   << "" << false;
    QTest::newRow("missing, in the dialog") << "nada.lrf" << false << base + "nada.lrf"
                                            << "" << true;
    // Dots and separators are stripped, so "../../etc/extrato.lrf" asks for "etcextrato.lrf". The
    // server only has extrato.lrf and etc/extrato.lrf, so it answers 404 and nothing is saved.
    QTest::newRow("path in the name") << "../../etc/extrato.lrf" << true << base + "etcextrato.lrf"
                                      << "" << false;
}

void TstRelatorios::baixaLayout() {
    QFETCH(QString, pedido);
    QFETCH(bool, servidorTem);
    QFETCH(QString, caminhoPedido);
    QFETCH(QString, arquivo);
    QFETCH(bool, janela);

    ServidorHttp http;
    const QByteArray corpo = R"({"bands": []})";
    if (servidorTem) {
        http.arquivos.insert(QStringLiteral("/download/tarvopro/layouts/extrato.lrf"), corpo);
        http.arquivos.insert(QStringLiteral("/download/tarvopro/layouts/etc/extrato.lrf"), "fora");
    }
    // The installation file's [ATUALIZACAO] URL points at the local server; BaixaLayout appends
    // "tarvopro/layouts/" and the name.
    grava(programa_ + QStringLiteral("ConfLocais.ini"),
          "[ATUALIZACAO]\nURL=" + http.endereco().toUtf8() + "\n");
    PermiteHttpLocal(true);
    // With janela set, the same fetch runs with InstalaJanelaDownload in effect, and every check
    // below must still hold.
    if (janela)
        InstalaJanelaDownload();

    const QString caminho = BaixaLayout(pedido);
    // Exactly one request per row, including the 404 rows.
    QCOMPARE(http.pedidos, QStringList{caminhoPedido});
    if (arquivo.isEmpty()) {
        QCOMPARE(caminho, QString());
        QVERIFY(!sessao().DownloadConcluido);
        QCOMPARE(arquivosEm(layouts_), QStringList()); // no error page, no half file
    } else {
        QCOMPARE(caminho, layouts_ + arquivo);
        QVERIFY(sessao().DownloadConcluido);
        QCOMPARE(le(caminho), corpo);
        // Now it is there: no second request.
        QCOMPARE(BaixaLayout(pedido), caminho);
        QCOMPARE(http.pedidos.size(), 1);
    }
}

void TstRelatorios::baixaLayoutSoPorHttps() {
    ServidorHttp http;
    http.arquivos.insert(QStringLiteral("/download/tarvopro/layouts/extrato.lrf"), "{}");
    grava(programa_ + QStringLiteral("ConfLocais.ini"),
          "[ATUALIZACAO]\nURL=" + http.endereco().toUtf8() + "\n");
    // Without the test switch, plain http is refused before any request.
    QCOMPARE(BaixaLayout(QStringLiteral("extrato.lrf")), QString());
    QCOMPARE(http.pedidos, QStringList());

    PermiteHttpLocal(true);
    // Even with the switch on, http is accepted only for the local host, and ftp is refused even
    // for 127.0.0.1.
    QVERIFY(!UrlServidor(QStringLiteral("http://example.com/d/"), QStringLiteral("a.lrf")).isValid());
    QVERIFY(!UrlServidor(QStringLiteral("ftp://127.0.0.1/d/"), QStringLiteral("a.lrf")).isValid());
    // The backslash becomes '/', the ".." segment is dropped rather than resolved (so "layouts"
    // stays), and the base gets its missing trailing '/'.
    QCOMPARE(
        UrlServidor(QStringLiteral("https://example.com/d"), QStringLiteral("tarvopro\\layouts/../x.lrf")),
        QUrl(QStringLiteral("https://example.com/d/tarvopro/layouts/x.lrf")));

    // The shipped default-settings file names an https server; the installation file overrides it.
    QFile::copy(qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/config/Padroes.ini"),
                programa_ + QStringLiteral("Padroes.ini"));
    // Without ConfLocais.ini, only the default-settings file supplies the URL.
    QFile::remove(programa_ + QStringLiteral("ConfLocais.ini"));
    QVERIFY(EnderecoServidorAtualizacao().startsWith(QStringLiteral("https://")));
    grava(programa_ + QStringLiteral("ConfLocais.ini"), "[ATUALIZACAO]\nURL=https://outro.example/\n");
    QCOMPARE(EnderecoServidorAtualizacao(), QStringLiteral("https://outro.example/"));
}

void TstRelatorios::janelaDownload() {
    ServidorHttp http;
    QByteArray corpo(200000, 'x');
    http.arquivos.insert(QStringLiteral("/download/arq/dados.bin"), corpo);
    PermiteHttpLocal(true);

    // The dialog's URL, file-name and destination-folder fields are filled directly before executa
    // runs it.
    Tfftpdownload d;
    d.edurl->setText(http.endereco() + QStringLiteral("arq/dados.bin"));
    d.edArq->setText(QStringLiteral("dados.bin"));
    d.edfile->setText(programa_ + QStringLiteral("destino/"));
    QVERIFY(d.executa(true));
    QVERIFY(sessao().DownloadConcluido);
    QCOMPARE(d.lbarquivo->text(), QStringLiteral("Baixando dados.bin"));
    // The progress bar's maximum is the announced size, 200000 bytes.
    QCOMPARE(d.ProgressBar1->maximum(), corpo.size());
    // 200000 / 1024 = 195.3, shown as "195 / 195 KB".
    QVERIFY(d.lConnectionInfo->text().startsWith(QStringLiteral("195 / 195 KB  -  ")));
    QVERIFY(!d.isVisible());
    QCOMPARE(le(programa_ + QStringLiteral("destino/dados.bin")), corpo);

    Tfftpdownload falha;
    falha.edurl->setText(http.endereco() + QStringLiteral("arq/outro.bin"));
    falha.edArq->setText(QStringLiteral("outro.bin"));
    falha.edfile->setText(programa_ + QStringLiteral("destino/"));
    // A 404 gives false, resets the progress and writes nothing, so destino still holds only the
    // first file.
    QVERIFY(!falha.executa(false));
    QVERIFY(!sessao().DownloadConcluido);
    QCOMPARE(falha.lConnectionInfo->text(), QStringLiteral("Download Encerrado..."));
    QCOMPARE(falha.ProgressBar1->value(), 0);
    QCOMPARE(arquivosEm(programa_ + QStringLiteral("destino")), QStringList{"dados.bin"});

    // Esc stops a transfer that hangs.
    http.segura = true;
    Tfftpdownload parado;
    parado.edurl->setText(http.endereco() + QStringLiteral("arq/dados.bin"));
    parado.edArq->setText(QStringLiteral("parado.bin"));
    parado.edfile->setText(programa_ + QStringLiteral("destino/"));
    // Fires 200 ms into executa's wait and sends Esc to the dialog, while the server holds the
    // request unanswered.
    QTimer::singleShot(200, &parado, [&parado] { QTest::keyClick(&parado, Qt::Key_Escape); });
    QVERIFY(!parado.executa(true));
    QCOMPARE(parado.lConnectionInfo->text(), QStringLiteral("Download Encerrado..."));
    // The cancelled transfer leaves no parado.bin behind.
    QCOMPARE(arquivosEm(programa_ + QStringLiteral("destino")), QStringList{"dados.bin"});
}

void TstRelatorios::downloadCortadoNaoGrava() {
    // The server hangs up half way through the announced body: no file takes the name.
    ServidorHttp http;
    http.corta = true;
    http.arquivos.insert(QStringLiteral("/download/arq/dados.bin"), QByteArray(100000, 'x'));
    PermiteHttpLocal(true);
    const QUrl url(http.endereco() + QStringLiteral("arq/dados.bin"));
    // The short body makes the call return false.
    QVERIFY(!BaixaArquivoSemJanela(url, programa_ + QStringLiteral("destino/")));
    // Neither a partial file nor any temporary file is left in destino.
    QCOMPARE(arquivosEm(programa_ + QStringLiteral("destino")), QStringList());
}

void TstRelatorios::textoProgresso_data() {
    QTest::addColumn<qint64>("recebidos");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("texto");
    // 2097152 bytes is 2048 KB of 4096 KB in 2000 ms, so 1024 KB/s; the remaining 2048 KB take 2
    // s. Thousands use "." and decimals ",".
    QTest::newRow("half way") << qint64(2097152) << qint64(4194304) << qint64(2000)
                              << "2.048 / 4.096 KB  -  1024,00 KB/s  -  00:00:02";
    // 1 KB per second leaves 102399 KB, that is 102399 s = 28 h 26 min 39 s; hours run past 24.
    QTest::newRow("hours left") << qint64(1024) << qint64(104857600) << qint64(1000)
                                << "1 / 102.400 KB  -  1,00 KB/s  -  28:26:39";
    // An unknown total (-1) shows as 0, and zero elapsed time gives speed 0 and 00:00:00 instead
    // of a division error.
    QTest::newRow("not started") << qint64(0) << qint64(-1) << qint64(0)
                                 << "0 / 0 KB  -  0,00 KB/s  -  00:00:00";
}

void TstRelatorios::textoProgresso() {
    QFETCH(qint64, recebidos);
    QFETCH(qint64, total);
    QFETCH(qint64, ms);
    QFETCH(QString, texto);
    QCOMPARE(TextoProgressoDownload(recebidos, total, ms), texto);
}

void TstRelatorios::imprimeRelatorio_data() {
    QTest::addColumn<bool>("comCaminho");
    QTest::addColumn<bool>("somentePdf");
    QTest::addColumn<QString>("escolhido"); // the save dialog's answer ("" = cancelled)
    QTest::addColumn<QString>("gravado");   // the PDF expected, relative to the program folder
    QTest::addColumn<bool>("preview");

    QTest::newRow("path, flag clear: file and preview") << true << false << ""
                                                        << "PDF/REL_05032024_1.pdf" << true;
    QTest::newRow("path, PDF only") << true << true << ""
                                    << "PDF/REL_05032024_1.pdf" << false;
    QTest::newRow("no path, PDF only, cancelled") << false << true << ""
                                                  << "" << false;
    // A chosen name without an extension gets ".PDF" appended; the next row keeps an existing
    // ".pdf".
    QTest::newRow("no path, PDF only, chosen") << false << true << "escolhido"
                                               << "escolhido.PDF" << false;
    QTest::newRow("no path, PDF only, chosen .pdf") << false << true << "b.pdf"
                                                    << "b.pdf" << false;
    // "nunca" is queued only to prove the save dialog is never asked; it stays in the queue.
    QTest::newRow("preview only") << false << false << "nunca"
                                  << "" << true;
}

void TstRelatorios::imprimeRelatorio() {
    QFETCH(bool, comCaminho);
    QFETCH(bool, somentePdf);
    QFETCH(QString, escolhido);
    QFETCH(QString, gravado);
    QFETCH(bool, preview);

    grava(layouts_ + QStringLiteral("teste.lrf"), layoutVariaveis);
    // One dataset "itens" with a single row, printed by the layout's masterData band.
    TabelaRelatorio itens(QStringLiteral("itens"), {"NUM"});
    itens.adicionaLinha({1});
    Report r;
    r.addDataset(itens);
    SaidaFalsa saida;
    // The dialog answer is a full path in the program folder.
    if (!escolhido.isEmpty())
        msgs_.arquivos.enqueue(programa_ + escolhido);
    const QString pdf = comCaminho ? NomeArquivoPDF(programa_ + QStringLiteral("PDF/REL")) : QString();

    // The third argument is false, so no layout editor is involved; the designer case is tested
    // below.
    QVERIFY(ImprimeRelatorio(r, QStringLiteral("teste.lrf"), false, pdf, somentePdf));
    QCOMPARE(saida.previews, preview ? 1 : 0);
    QCOMPARE(saida.edicoes, 0);
    QStringList pdfs;
    // Both folders are searched, because a chosen name lands in the program folder while
    // NomeArquivoPDF names land in PDF/.
    for (const QString& pasta : {programa_, programa_ + QStringLiteral("PDF/")})
        for (const QString& a : QDir(pasta).entryList({"*.pdf"}, QDir::Files))
            pdfs << QDir(programa_).relativeFilePath(pasta + a);
    QCOMPARE(pdfs, gravado.isEmpty() ? QStringList() : QStringList{gravado});
    if (!gravado.isEmpty())
        QVERIFY(le(programa_ + gravado).startsWith("%PDF"));
    // The save dialog is asked only in PDF mode without a path.
    QCOMPARE(msgs_.arquivos.isEmpty(), escolhido != QStringLiteral("nunca"));
    // No message box was shown in any row.
    QVERIFY(msgs_.registros.isEmpty());
}

void TstRelatorios::modoDesignerRespondeFalso() {
    grava(layouts_ + QStringLiteral("teste.lrf"), layoutVariaveis);
    Report r;
    SaidaFalsa saida;
    // The third argument true sends the report to the layout editor, which gives false, no preview
    // and no PDF even though a path is given. "Teste.lrf" differs in case from the file on disk.
    QVERIFY(
        !ImprimeRelatorio(r, QStringLiteral("Teste.lrf"), true, NomeArquivoPDF(programa_ + "REL"), false));
    QCOMPARE(saida.edicoes, 1);
    // The editor receives the file's name as spelled on disk.
    QCOMPARE(saida.layoutEditado, layouts_ + QStringLiteral("teste.lrf"));
    QCOMPARE(saida.previews, 0);
    QVERIFY(r.isLoaded());
    QCOMPARE(QDir(programa_).entryList({"*.pdf"}, QDir::Files), QStringList());
}

void TstRelatorios::layoutAusenteAvisa() {
    // The update server answers 404: the layout is neither present nor fetched.
    ServidorHttp http;
    grava(programa_ + QStringLiteral("ConfLocais.ini"),
          "[ATUALIZACAO]\nURL=" + http.endereco().toUtf8() + "\n");
    PermiteHttpLocal(true);
    sessao().NomeUsuario = QStringLiteral("MARIA");
    Report r;
    SaidaFalsa saida;
    QVERIFY(!ImprimeRelatorio(r, QStringLiteral("sumido.lrf"), false, QString(), true));
    // The missing layout is asked for once from the server before the warning.
    QCOMPARE(http.pedidos, QStringList{"/download/tarvopro/layouts/sumido.lrf"});
    QCOMPARE(msgs_.registros.size(), 1);
    QCOMPARE(msgs_.ultimo().icone, Mensagens::Icone::Atencao);
    // The warning text goes through TextoComUsuario, using the user name set above.
    QCOMPARE(msgs_.ultimo().texto,
             TextoComUsuario(QStringLiteral("Layout de relatório sumido.lrf não encontrado")));
    QCOMPARE(msgs_.ultimo().titulo, QStringLiteral("Atenção"));
    QCOMPARE(saida.previews + saida.edicoes, 0);
}

void TstRelatorios::variaveisSistema() {
    // The declared names in this exact order, 13 in all.
    QCOMPARE(VariaveisSistemaRelatorio(),
             (QStringList{"EmpFantasia", "EmpRazaoSocial", "Usuario", "NomeRel", "ContatoEmpresa",
                          "EndLogradouroEmp", "EndNumeroEmp", "EndBairroEmp", "EndCepEmp", "EndCidadeEmp",
                          "FoneEmp", "FrequenciaEmp", "TotalPaginas"}));
    sessao().EmpFantasia = QStringLiteral("Ouro Fino");
    sessao().NomeUsuario = QStringLiteral("MARIA");
    sessao().EndCidadeEmp = QStringLiteral("Itaituba - PA");

    QVariant v = QStringLiteral("intocado");
    // Lookup ignores case, and "usuario" finds the session's user name.
    QVERIFY(ValorVariavelRelatorio(QStringLiteral("usuario"), v));
    QCOMPARE(v.toString(), QStringLiteral("MARIA"));
    v = QStringLiteral("intocado");
    // NomeRel is declared but has no value here, so the call returns false; like an unknown name,
    // it leaves v as it was.
    QVERIFY(!ValorVariavelRelatorio(QStringLiteral("NomeRel"), v));
    QVERIFY(!ValorVariavelRelatorio(QStringLiteral("SAnterior"), v));
    QCOMPARE(v.toString(), QStringLiteral("intocado"));

    grava(layouts_ + QStringLiteral("teste.lrf"), layoutVariaveis);
    TabelaRelatorio itens(QStringLiteral("itens"), {"NUM"});
    itens.adicionaLinha({1});
    SaidaFalsa saida;
    // A handler that answers only the title: the declared variables answer the rest.
    Report r;
    r.addDataset(itens);
    r.setValueHandler([](const QString& n) -> std::optional<QVariant> {
        if (n.compare(u"NomeRel", Qt::CaseInsensitive) == 0)
            return QStringLiteral("Extrato");
        return std::nullopt;
    });
    QVERIFY(ImprimeRelatorio(r, QStringLiteral("teste.lrf")));
    // The first text is the page header: NomeRel comes from the handler, the other three from the
    // session.
    QCOMPARE(saida.textosPreview.first(), QStringLiteral("Ouro Fino|MARIA|Extrato|Itaituba - PA"));
    QVERIFY(r.warnings().isEmpty());

    // Without any handler the title is declared and empty, never unknown.
    Report semHandler;
    semHandler.addDataset(itens);
    QVERIFY(ImprimeRelatorio(semHandler, QStringLiteral("teste.lrf")));
    // textosPreview holds both runs, so last() is the second run's data row.
    QCOMPARE(saida.textosPreview.last(), QStringLiteral("1"));
    QVERIFY(saida.textosPreview.contains(QStringLiteral("Ouro Fino|MARIA||Itaituba - PA")));
    QVERIFY(semHandler.warnings().isEmpty());
}

// The layout reads FANTASIA qualified by the company dataset, CIDADE unqualified, and the picture
// from [LOGO].
void TstRelatorios::empresaNoRelatorio() {
    grava(layouts_ + QStringLiteral("empresa.lrf"), R"({
      "bands": [
        {"type": "reportTitle", "height": 20, "objects": [
          {"name": "Nome", "width": 100, "height": 5, "text": "[qrempresas.FANTASIA] - [CIDADE]"},
          {"type": "picture", "name": "Logo", "x": 150, "width": 20, "height": 20, "expression": "[LOGO]"}]}
      ]
    })");
    // An 8x8 red image saved as PNG into memory, so the picture's decoded colour can be checked.
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    QVERIFY(logo.save(&buf, "PNG"));

    SaidaFalsa saida;
    {
        // Without a data module the company dataset is empty: the texts print blank.
        Report r;
        QVERIFY(ImprimeRelatorio(r, QStringLiteral("empresa.lrf")));
        QCOMPARE(saida.ultimo.pages.at(0).itemsNamed("Nome").at(0)->text, QStringLiteral(" - "));
    }
    // The same layout run again while a TDM exists with its qrempresas filled and marked as found.
    TDM dm;
    dm.qrempresas.encontrada = true;
    dm.qrempresas.FANTASIA = QStringLiteral("Ouro Fino");
    dm.qrempresas.CIDADE = QStringLiteral("Itaituba");
    dm.qrempresas.LOGO = png;
    Report r;
    QVERIFY(ImprimeRelatorio(r, QStringLiteral("empresa.lrf")));
    const RenderedPage& p = saida.ultimo.pages.at(0);
    QCOMPARE(p.itemsNamed("Nome").at(0)->text, QStringLiteral("Ouro Fino - Itaituba"));
    // The centre pixel of the printed picture is the logo's red.
    QCOMPARE(p.itemsNamed("Logo").at(0)->image.pixelColor(4, 4), QColor(Qt::red));
}

void TstRelatorios::relatorioCompletoEmPdf() {
    // Skipped, not failed, when the PDF reader is absent.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; scripts/setup.sh installs it");
    grava(layouts_ + QStringLiteral("extratocontas.lrf"), R"({
      "title": "Extrato de contas",
      "page": {"size": "A4", "margins": [10, 10, 10, 10]},
      "font": {"family": "DejaVu Sans", "size": 8},
      "bands": [
        {"type": "pageHeader", "height": 10, "objects": [
          {"name": "Empresa", "width": 120, "height": 5, "text": "[EmpFantasia] - [NomeRel]"},
          {"name": "Paginas", "x": 130, "width": 60, "height": 5, "align": "right",
           "text": "Página [PAGE#] de [TotalPaginas]"}]},
        {"type": "masterData", "name": "Linhas", "dataset": "lanc", "height": 5,
         "groups": [{"expression": "[CONTA]",
                     "footer": {"height": 6, "objects": [
                       {"name": "TotConta", "width": 190, "height": 5, "format": "#,##0.00", "align": "right",
                        "text": "Total da [CONTA]: [SUM([VALOR])]"}]}}],
         "objects": [
           {"name": "Hist", "width": 80, "height": 5, "text": "[HISTORICO]"},
           {"name": "Valor", "x": 140, "width": 50, "height": 5, "format": "#,##0.00", "align": "right",
            "text": "[VALOR]"}]},
        {"type": "summary", "height": 8, "objects": [
          {"name": "TotGeral", "width": 190, "height": 6, "format": "#,##0.00", "align": "right",
           "text": "Total geral: [SUM([VALOR])]"}]}
      ]
    })");
    sessao().EmpFantasia = QStringLiteral("Ouro Fino");

    TabelaRelatorio lanc(QStringLiteral("lanc"), {"CONTA", "HISTORICO", "VALOR"});
    // One sum per account: 120 rows in groups of 30 give 4 accounts.
    Decimal somas[4];
    Decimal total;
    for (int i = 1; i <= 120; ++i) {
        // Row 1 is 1234.56, checked below as "1.234,56"; row i otherwise is i*100037 in cents, so
        // row 2 is 2000.74 and row 120 is 120044.40.
        const Decimal valor = i == 1 ? Decimal::fromString(u"1234.56") : Decimal::fromScaled(i * 100037, 2);
        // Rows 1–30 go to account 0, 31–60 to 1, 61–90 to 2 and 91–120 to 3.
        const int conta = (i - 1) / 30;
        // Zero-padded to three digits, "Lançamento 001", so "Lançamento 03" cannot match inside
        // "Lançamento 030".
        lanc.adicionaLinha({QStringLiteral("conta %1").arg(conta + 1),
                            QStringLiteral("Lançamento %1").arg(i, 3, 10, QLatin1Char('0')),
                            QVariant::fromValue(valor)});
        somas[conta] = somas[conta] + valor;
        total = total + valor;
    }
    Report r;
    r.addDataset(lanc);
    // System variables are answered first, then the title; anything else falls to the layout's own
    // names.
    r.setValueHandler([](const QString& n) -> std::optional<QVariant> {
        QVariant v;
        if (ValorVariavelRelatorio(n, v))
            return v;
        if (n.compare(u"NomeRel", Qt::CaseInsensitive) == 0)
            return QStringLiteral("Extrato de contas");
        return std::nullopt;
    });
    const QString pdf = NomeArquivoPDF(programa_ + QStringLiteral("PDF/EXTRATO"));
    QVERIFY(ImprimeRelatorio(r, QStringLiteral("extratocontas.lrf"), false, pdf, true));

    const QString texto = pdftotext(pdf);
    QVERIFY2(!texto.isEmpty(), "pdftotext read nothing");
    // pdftotext ends each page with a form feed, so splitting leaves an empty last piece, which is
    // removed.
    QStringList paginas = texto.split(u'\f');
    if (paginas.last().trimmed().isEmpty())
        paginas.removeLast();
    // 120 rows, four group footers and the summary take three A4 pages at this font size.
    QCOMPARE(paginas.size(), 3);
    for (int p = 0; p < 3; ++p) {
        QVERIFY2(paginas[p].contains(QStringLiteral("Ouro Fino - Extrato de contas")),
                 qPrintable(paginas[p]));
        // TotalPaginas must equal the real count of 3 on every page, so it is resolved after
        // layout.
        QVERIFY2(paginas[p].contains(QStringLiteral("Página %1 de 3").arg(p + 1)), qPrintable(paginas[p]));
    }
    QVERIFY(paginas[0].contains(QStringLiteral("1.234,56")));
    QVERIFY(paginas[0].contains(QStringLiteral("Lançamento 001")));
    QVERIFY(paginas[2].contains(QStringLiteral("Lançamento 120")));

    // Each account's sum after its last row and before the next account's first.
    for (int c = 0; c < 4; ++c) {
        const QString soma =
            QStringLiteral("Total da conta %1: %2").arg(c + 1).arg(ptbr::formata(somas[c], 2));
        const qsizetype em = texto.indexOf(soma);
        QVERIFY2(em >= 0, qPrintable(soma));
        QVERIFY(em >
                texto.indexOf(QStringLiteral("Lançamento %1").arg((c + 1) * 30, 3, 10, QLatin1Char('0'))));
        if (c < 3)
            QVERIFY(em < texto.indexOf(
                             QStringLiteral("Lançamento %1").arg((c + 1) * 30 + 1, 3, 10, QLatin1Char('0'))));
    }
    const QString geral = QStringLiteral("Total geral: ") + ptbr::formata(total, 2);
    QVERIFY2(paginas[2].contains(geral), qPrintable(geral));
    // The grand total follows the last account's footer on the last page.
    QVERIFY(paginas[2].indexOf(geral) > paginas[2].indexOf(QStringLiteral("Total da conta 4")));
}

// QTEST_MAIN supplies main and the application object that the dialogs, timers and sockets run in.
QTEST_MAIN(TstRelatorios)
#include "tst_relatorios.moc"
