#pragma once
// The widget-free half of the report runner: the system report variables, PDF file names, the
// layouts folder (finding a layout, refreshing the folder at start-up, fetching a missing layout)
// and the download of one file from the update server.
//
// The layouts folder is one folder, whatever the case of its name: the program folder's
// "LayOuts" and the configured PastaLayouts ("layouts/" by default) name the same folder, and
// layout files are found without regard to the case of their names.
//
// Layout names and server paths come from outside the program (screens, the server); they are
// reduced to safe characters before they form a path or an address, so no name reaches another
// folder. A downloaded layout is a data file that the report engine reads, never code.

#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QSaveFile;

// ---- System report variables

// The category and the thirteen variables every report declares, in their order.
inline constexpr char CategoriaVariaveisSistema[] = "Variaveis Sistema";
QStringList VariaveisSistemaRelatorio();

// The value of a system variable (name compared without regard to case): the session value of the
// same name (Usuario: NomeUsuario). nullopt for any other name, NomeRel included: the report's
// title is answered by each screen's own value handler.
std::optional<QVariant> ValorSistemaRelatorio(const QString& nome);
// The report value handler's call: sets `valor` for a system variable and answers true; leaves it
// alone (false) for any other name.
bool ValorVariavelRelatorio(const QString& nome, QVariant& valor);

// ---- File names

// `nome` reduced to letters, digits, '.', '-' and '_' (accents and other characters dropped,
// leading dots dropped), so it can only name a file inside the folder it is joined to. Empty
// when nothing is left.
QString NomeArquivoSeguro(const QString& nome);

// `nome` as a file name the user reads: letters keep their accents, blanks and punctuation stay;
// only what a file name cannot hold is dropped (control characters, the separators "/" and "\",
// and < > : " | ? *), with leading dots and blanks and trailing dots and blanks. It still names a
// file inside the folder it is joined to. Empty when nothing is left.
QString NomeArquivoLegivel(const QString& nome);

// prefix + "_" + DataDigitacao as ddmmyyyy + "_" + n + ".pdf", n the first number from 1 for which
// no file exists. The prefix is a folder and the start of a name ("\" read as "/"); its folder is
// created when missing and its name part is reduced to safe characters. Throws std::runtime_error
// when the folder cannot be created.
QString NomeArquivoPDF(const QString& prefixo);

// ---- The layouts folder

// `caminho` (a folder) with its last component replaced by an existing sibling folder of the same
// name in another case, when the path itself does not exist; otherwise `caminho` unchanged.
// Always with a trailing "/".
QString PastaSemCaixa(const QString& caminho);
// The layouts folder: PastaLayouts (default: the program folder + "LayOuts/"), matched without
// regard to case. Trailing "/".
QString PastaLayoutsAtual();
// The path of the file of `pasta` whose name equals `nome` (reduced to safe characters first)
// without regard to case, an exact match preferred; empty when there is none.
QString LocalizaArquivoSemCaixa(const QString& pasta, const QString& nome);

// Moves the ".lrf"/".lay" files found directly in the program folder into "LayOuts": an old
// "LayOuts_Old" is removed, "LayOuts" is renamed to "LayOuts_Old", the files are copied into a new
// "LayOuts" (keeping their times) and removed from the program folder once copied. Nothing is
// touched when there are no such files. Throws std::runtime_error("Diretório de Layouts já existe,
// porém está em uso") when the old folder cannot be moved aside. Answers false when a file could
// not be copied (it stays in the program folder for the next start), else true.
bool AtualizaLayoutsEm(const QString& pastaPrograma);
bool AtualizaLayouts();

// The path of layout `nome` (taken in lower case) in the layouts folder, fetched from the update
// server ("tarvopro/layouts/" + name) when missing. Empty when the name is not a safe file name,
// or the layout is missing and could not be fetched.
QString BaixaLayout(const QString& nome);

// ---- The update server and the download

// The update server's download folder: [ATUALIZACAO] URL of the installation file over the
// default-settings file.
QString EnderecoServidorAtualizacao();
// The address of `caminhoServidor` under `base`: each part of the path reduced to safe characters.
// Invalid (empty) when the base is not https (http only to 127.0.0.1 while allowed for tests), or
// the path has no file name.
QUrl UrlServidor(const QString& base, const QString& caminhoServidor);
// Tests run a plain-HTTP server on 127.0.0.1; the program never calls this.
void PermiteHttpLocal(bool permite);

// Fetches one file from the update server (EnderecoServidorAtualizacao + caminhoServidor) into
// `pastaDestino`, showing progress in the download dialog when `mostra` is set and a dialog is
// installed. Sets sessao().DownloadConcluido; true when the download completed.
bool BaixaArquivo(const QString& caminhoServidor, const QString& pastaDestino, const QString& titulo = {},
                  bool mostra = false);
// What BaixaArquivo runs (the widgets install the download dialog; without it the download runs
// without a window). Returns the previous one; an empty function restores the default.
using FuncaoBaixaArquivo =
    std::function<bool(const QUrl& url, const QString& pastaDestino, const QString& titulo, bool mostra)>;
FuncaoBaixaArquivo InstalaBaixaArquivo(FuncaoBaixaArquivo f);
// The download without a window, in a local event loop; true when completed.
bool BaixaArquivoSemJanela(const QUrl& url, const QString& pastaDestino);

// The status text of a transfer: received and total KB ("###,###,##0") joined by " / ", " KB  -  ",
// the speed ("0.00 KB/s"), "  -  " and the time left ("hh:mm:ss").
QString TextoProgressoDownload(qint64 recebidos, qint64 total, qint64 msDecorridos);

// One file fetched over HTTPS into a folder. The file is written under a temporary name and only
// takes its name when the whole body arrived with HTTP status 200; an error page, a redirect to
// another scheme or a broken transfer leave nothing behind.
class DownloadArquivo : public QObject {
    Q_OBJECT
public:
    explicit DownloadArquivo(QObject* parent = nullptr);
    ~DownloadArquivo() override;

    // Proxy (host empty: none), and the transfer time-out.
    QString proxyHost;
    int proxyPorta = 0;
    QString proxyUsuario;
    QString proxySenha;
    int limiteMs = 90000;
    qint64 tamanhoBuffer = 65536;

    // Starts fetching `url` into `pasta`/`arquivo` (the name reduced to safe characters). An
    // address that UrlServidor would refuse fails at once (finished is still emitted).
    void inicia(const QUrl& url, const QString& pasta, const QString& arquivo);
    void cancela();
    bool emAndamento() const { return reply_ != nullptr; }

    bool concluido() const { return concluido_; }
    QString erro() const { return erro_; }
    QString caminho() const { return caminho_; }

signals:
    void progresso(qint64 recebidos, qint64 total, qint64 msDecorridos);
    void terminou(bool concluido);

private:
    void leDados();
    void fim();
    void falha(const QString& mensagem);

    std::unique_ptr<QNetworkAccessManager> rede_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QSaveFile> arquivo_;
    QElapsedTimer relogio_;
    QString caminho_;
    QString erro_;
    bool concluido_ = false;
};
