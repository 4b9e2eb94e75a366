#pragma once
// Client of the WhatsApp bot service: a REST interface with JSON bodies over HTTPS and a bearer
// token. Signs the installation's service account in, sends one file with a caption to one phone,
// starts, pauses and removes the bot and reads its QR code and connection state.
//
// - The sign-in state (Token, IdBot, QrCode, Data, Auth) is process-wide, loaded from and saved to
//   "Apiw.ini" beside the program (section GERAL, readable by its owner only). It is guarded by a
//   mutex: sends run on the main thread, the QR-code screen polls from a thread of its own.
// - The service's address, account e-mail and password are settings of the installation
//   ([WHATSAPP] URL, EMAIL, SENHA of "Padroes.ini" beside the program, overridden by the local
//   configuration file). The address must be https://.
// - Each routine is synchronous: it runs a local event loop until the answer came or a time limit
//   passed. Transport failures (refused, time-out, TLS, a redirect to another origin) and answers
//   whose shape cannot be read are thrown as uwappapi::ErroApi; a request that went out whole and
//   got no answer in time as uwappapi::ErroSemConfirmacao. Neither the token nor the password ever
//   appears in a message.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSslError>
#include <QString>
#include <QUrl>
#include <stdexcept>

class Configuracao;

namespace uwappapi {

class ErroApi : public std::runtime_error {
public:
    explicit ErroApi(const QString& mensagem);
    const QString& mensagem() const { return mensagem_; }

private:
    QString mensagem_;
};

// The request reached the service whole, but its answer did not come within the time limit: what
// was asked may have been done (a file sent may have arrived), so it is neither success nor a plain
// failure.
class ErroSemConfirmacao : public ErroApi {
public:
    using ErroApi::ErroApi;
};

// What a transport failure of a request to the service means, in the user's words: `erro` is the
// QNetworkReply::NetworkError code (host not found, connection refused, timed out, TLS, proxy...),
// `servico` the text naming the service. The technical text stays in the log.
QString TextoFalhaRede(int erro, const QString& servico);
// What a failed secure connection means: each fault of the service's certificate named (expired or
// not yet valid, with the advice to check the computer's date and time; self-signed; issued by an
// unknown authority; issued for another name; revoked), from the QSslError codes of the handshake.
// Without a certificate fault, the secure connection itself failed.
QString TextoFalhaTls(const QList<QSslError>& errosSsl, const QString& servico);

// ---- Settings of the service.
struct ConfigServico {
    QUrl base;     // ends in "/"; request paths are appended to it
    QString email; // the service account; also sent as "user" with every file
    QString senha;
    int limiteConexaoMs = 3000; // name lookup, TCP connect and TLS handshake
    int limiteTotalMs = 30000;  // the whole request, from sending to the last byte of the answer
    // Tests only: accept a plain http:// base address on 127.0.0.1.
    bool permiteHttpLocal = false;
};

// Reads [WHATSAPP] URL, EMAIL and SENHA of the installation's settings: a key present in the
// installation file (`locais`) overrides the default-settings file (`padroes`). Missing files give
// empty values.
ConfigServico LeConfigServico(const Configuracao& config);
ConfigServico LeConfigServico(const QString& padroes, const QString& locais);
// The settings in use: the last ones given to DefineConfigServico, else read once from the
// session's settings (ConfiguracaoSessao: its installation file over the program folder's
// "Padroes.ini").
ConfigServico ConfigAtual();
void DefineConfigServico(const ConfigServico& config);
// Forgets the settings in use, so the next request reads the files again.
void EsqueceConfigServico();

// ---- Module-wide sign-in state.
inline constexpr char IdBotPadrao[] = "a1b2c3d4e5f6a7b8c9d0e1f2";

QString Token();
QString IdBot();
QString QrCode();
QDateTime Data();
bool Auth();

// Path of "Apiw.ini": the program folder (PastaSistema) followed by "Apiw.ini".
QString ArquivoConfigApi();
// Loads the five values from Apiw.ini (defaults: empty texts, IdBotPadrao, now, false).
void LeConfigApi();
// Auth := false, in memory and in Apiw.ini (the next send signs in again).
void GravaAutenticado();
// QrCode := qr, in memory and in Apiw.ini.
void GravaQrCode(const QString& qr);
// Clears the five values in memory (program end, tests); Apiw.ini is not touched.
void LimpaEstadoApi();

// ---- Requests.
struct RespostaApi {
    int status = 0; // HTTP status
    QString texto;  // the body as text, whatever the status
    bool statusOk() const { return status >= 200 && status < 300; }
};

// One request to the service's base address followed by `caminho`. `corpo` goes as it stands
// (UTF-8; empty for GET). Headers: User-Agent, "Authorization: Bearer <Token>", Content-Type JSON.
// Every HTTP status is an answer; transport failures throw ErroApi, and the total time limit passed
// after the whole request was written throws ErroSemConfirmacao.
RespostaApi RequisicaoPainel(const QByteArray& metodo, const QString& caminho, const QByteArray& corpo = {});

// Signs in with the account; true when a token was stored (Token, Data, Auth in memory and in
// Apiw.ini). An answer without "result", an empty token or "auth" false stores nothing.
bool AutenticaPainel(const QString& email, const QString& senha);

// Sends `conteudo` as a file named `nomeArquivo` with `legenda` as its caption to `fone`.
// The caption keeps CR LF as a line break and loses lone CR and LF characters.
RespostaApi EnviaArquivoBot(const QString& fone, const QString& idBot, const QString& usuario,
                            const QString& legenda, const QString& nomeArquivo, const QByteArray& conteudo);

// Starts the bot. `qr` and `status` are kept when the answer does not carry them; a QR code that
// came is stored (QrCode, Apiw.ini) and handed back without its data-URI head.
void IniciaBot(QString& qr, QString& status, const QString& idBot);
void SolicitaInicioBot(QString& qr, QString& status, const QString& idBot);
RespostaApi PausaBot(const QString& idBot);
RespostaApi RemoveBot(const QString& idBot);
// Reads the bot's QR code and state: `status` is cleared first and set when the answer has one;
// true (and `qr`, QrCode, Apiw.ini set) when a QR code came; `qr` is left as it was otherwise.
bool BuscaQrCodeBot(QString& qr, QString& status, const QString& idBot);

// ---- Answers.
// Non-empty, begins with "[", "{" or "\"{", and is valid JSON (a top-level string included).
bool EhJson(const QString& texto);
// False when the text is not JSON; otherwise the negation of the boolean member "error". Throws
// ErroApi for JSON that is not an object or has no boolean "error".
bool RespostaOk(const QString& texto);
// As above, and false for any status outside 2xx (an unauthorised or failed request is never
// taken for an acknowledged one).
bool RespostaOk(const RespostaApi& resposta);

// ---- Pieces of the file request, public for the screens and tests.
// The caption's line breaks: CR LF becomes LF, every other CR or LF is dropped.
QString QuebrasLegenda(const QString& legenda);
// "data:<kind>/<ext>;base64," for the file name (extension lower-cased, without its dot).
QString CabecalhoDataUri(const QString& nomeArquivo);
// The file name without its last dot and extension.
QString NomeSemExtensao(const QString& nomeArquivo);

// The picture bytes of a base64 QR code, empty when they are 3000 bytes or fewer (the service's
// placeholder for "no picture"). The screen loads them into its image.
QByteArray BytesImagemQrCode(const QString& base64);

} // namespace uwappapi
