/*
 * Talks to a WhatsApp bot service over HTTP(S). It keeps the sign-in state (token, bot id, QR
 * code, sign-in date, auth flag) in process-wide values, mirrored to Apiw.ini and guarded by one
 * mutex. JSON bodies are built with a fixed member order, and every request goes through
 * RequisicaoPainel, which blocks in a local event loop under a connect limit and a total limit.
 * Service settings are read lazily by ConfigAtual unless DefineConfigServico set them first.
 * AutenticaPainel stores the token that every later request carries; network and TLS failures
 * become ErroApi with text for the user, and an unanswered but fully sent request becomes
 * ErroSemConfirmacao.
 */
#include "core/uwappapi.h"

#include "core/configuracao.h"
#include "core/decimal.h"
#include "core/inifile.h"
#include "core/ubase64.h"
#include "core/ufuncoes.h"

#include <QBuffer>
#include <QDebug>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace uwappapi {

// Keeps the QString message next to the std::string given to runtime_error, so callers can show
// the text without converting what() back.
ErroApi::ErroApi(const QString& mensagem) : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem) {}

namespace {

// Section of Apiw.ini that holds QrCode, Token, IdBot, Data and Auth.
const QString SecaoApi = QStringLiteral("GERAL");
// Section of the session configuration that holds the service's URL, EMAIL and SENHA.
const QString SecaoServico = QStringLiteral("WHATSAPP");

// In-memory sign-in state. A default-built Estado (IdBotPadrao, everything else empty or false) is
// also what LimpaEstadoApi restores.
struct Estado {
    QString token;
    QString idBot = QString::fromLatin1(IdBotPadrao);
    QString qrCode;
    QDateTime data;
    bool auth = false;
};

// One mutex for the values and for Apiw.ini: the QR-code screen's thread writes QrCode while a
// send on the main thread may be writing the sign-in keys.
QMutex& trava() {
    // Function-local statics are built on first use, and C++ makes that first construction
    // thread-safe.
    static QMutex m;
    return m;
}

Estado& estado() {
    static Estado e;
    return e;
}

// Stays empty until ConfigAtual reads the session settings or DefineConfigServico sets them.
// EsqueceConfigServico empties it, so the next ConfigAtual reads again.
std::optional<ConfigServico>& configDefinida() {
    static std::optional<ConfigServico> c;
    return c;
}

// ---- Dates as stored by the older program: days since 30/12/1899 (local time) with a fraction.
const QDateTime& origemDatas() {
    // Day 0 is this midnight. For example, 31/12/1899 00:00 is 1.0, and noon of the origin day is
    // 0.5.
    static const QDateTime origem(QDate(1899, 12, 30), QTime(0, 0));
    return origem;
}

constexpr qint64 MsPorDia = 86400000;

Decimal diasDesdeOrigem(const QDateTime& momento) {
    // Divides the milliseconds by MsPorDia to 8 decimal places. For example, 36 hours (129600000
    // ms) gives 1.5.
    return Decimal(origemDatas().msecsTo(momento)).divide(Decimal(MsPorDia), 8);
}

QDateTime momentoDeDias(const Decimal& dias) {
    // Multiplies back to milliseconds. Eight decimals of a day are steps of 0.864 ms, so a stored
    // date comes back within about a millisecond.
    return origemDatas().addMSecs((dias * Decimal(MsPorDia)).toInt64());
}

// Turns a failed save into an ErroApi that names the file, so callers need no return check.
void salvaOuFalha(IniFile& ini) {
    if (!ini.salva(true))
        throw ErroApi(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(ini.path()));
}

// ---- JSON.
// One value as JSON text, escaped by Qt's writer.
QByteArray valorJson(const QJsonValue& v) {
    // Wraps the value in a one-element array because a document cannot hold a bare scalar, then
    // drops the brackets. For example, a"b becomes ["a\"b"] and then "a\"b".
    const QByteArray t = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return t.mid(1, t.size() - 2);
}

// An object whose members keep the order given ("name": value, separated by ","). QJsonObject
// would sort them; the service's bodies list them in a fixed order.
QByteArray objetoJson(std::initializer_list<std::pair<const char*, QJsonValue>> membros) {
    // For example, {{"id", "x"}} gives {"id": "x"}, and an empty list gives {}.
    QByteArray t = "{";
    bool primeiro = true;
    for (const auto& [nome, valor] : membros) {
        if (!primeiro)
            t += ',';
        primeiro = false;
        // Names are read as Latin-1 and escaped by the same writer as the values.
        t += valorJson(QString::fromLatin1(nome)) + ": " + valorJson(valor);
    }
    return t + '}';
}

// Parses any JSON text, a top-level scalar included (QJsonDocument takes only objects and arrays).
std::optional<QJsonValue> parseValor(const QString& texto) {
    QJsonParseError erro;
    // Exactly one element is required. So "1,2" is rejected as two elements, and an empty text is
    // rejected as "[]" with none.
    const QJsonDocument d = QJsonDocument::fromJson("[" + texto.toUtf8() + "]", &erro);
    if (erro.error != QJsonParseError::NoError || !d.isArray() || d.array().size() != 1)
        return std::nullopt;
    return d.array().at(0);
}

// Throws rather than returning an empty object, so a malformed answer stops the caller.
QJsonObject objetoResposta(const QString& texto) {
    const std::optional<QJsonValue> v = parseValor(texto);
    if (!v || !v->isObject())
        throw ErroApi(QStringLiteral("Resposta do serviço do WhatsApp em formato inesperado."));
    return v->toObject();
}

// A member as text: strings as they are, null as empty, other values as their JSON text.
QString membroTexto(const QJsonObject& o, const QString& nome) {
    // A missing member throws. A present null gives an empty string, and a number 5 or true gives
    // "5" or "true".
    if (!o.contains(nome))
        throw ErroApi(QStringLiteral("Resposta do serviço do WhatsApp sem o campo \"%1\".").arg(nome));
    const QJsonValue v = o.value(nome);
    if (v.isString())
        return v.toString();
    if (v.isNull())
        return {};
    return QString::fromUtf8(valorJson(v));
}

// The picture's base64 text from the service's data URI: the 22-character head of a PNG data URI
// ("data:image/png;base64,") is dropped.
QString semCabecalhoPng(const QString& dataUri) {
    // Nothing checks that the head is really there, and a text of 22 characters or fewer gives an
    // empty string.
    return dataUri.mid(22);
}

// The value is set in memory before the file is saved, so it stays set even when salvaOuFalha
// throws.
void guardaQrCode(const QString& qr) {
    QMutexLocker l(&trava());
    estado().qrCode = qr;
    IniFile ini(ArquivoConfigApi());
    ini.gravaTexto(SecaoApi, QStringLiteral("QrCode"), qr);
    salvaOuFalha(ini);
}

// A time limit in the user's words: whole seconds as seconds, else milliseconds.
QString duracao(int ms) {
    // For example, 30000 gives "30 segundos", while 1500 and 500 give "1500 ms" and "500 ms".
    if (ms >= 1000 && ms % 1000 == 0)
        return QStringLiteral("%1 segundos").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

QUrl urlDe(const ConfigServico& c, const QString& caminho) {
    // Only https passes, or plain http when permiteHttpLocal is set and the host is literally
    // 127.0.0.1. A host named "localhost" is refused.
    const QUrl& base = c.base;
    if (!base.isValid() || base.host().isEmpty())
        throw ErroApi(QStringLiteral("O endereço do serviço do WhatsApp não está configurado."));
    const bool https = base.scheme() == u"https";
    const bool httpLocal = c.permiteHttpLocal && base.scheme() == u"http" && base.host() == u"127.0.0.1";
    if (!https && !httpLocal)
        throw ErroApi(QStringLiteral("O endereço do serviço do WhatsApp deve começar com https://."));
    QString raiz = base.toString(QUrl::FullyEncoded);
    if (!raiz.endsWith(u'/'))
        raiz += u'/';
    // StrictMode makes a malformed path yield an invalid URL instead of being silently corrected.
    return QUrl(raiz + caminho, QUrl::StrictMode);
}

} // namespace

// ---- Settings.

ConfigServico LeConfigServico(const QString& padroes, const QString& locais) {
    // Builds a Configuracao from the two files and reads the service keys from it.
    return LeConfigServico(Configuracao::DosArquivos(locais, padroes));
}

ConfigServico LeConfigServico(const Configuracao& config) {
    // Only URL, EMAIL and SENHA are read here; every other ConfigServico member keeps its default.
    const auto le = [&](const QString& chave) { return config.valor(SecaoServico, chave); };
    ConfigServico c;
    const QString url = le(QStringLiteral("URL"));
    // An empty URL leaves base invalid, which urlDe later reports as "not configured".
    if (!url.isEmpty())
        c.base = QUrl(url, QUrl::StrictMode);
    c.email = le(QStringLiteral("EMAIL"));
    c.senha = le(QStringLiteral("SENHA"));
    return c;
}

ConfigServico ConfigAtual() {
    // The lazy read happens under the lock, so concurrent first callers read the settings once.
    // The copy returned holds no reference past the lock.
    QMutexLocker l(&trava());
    if (!configDefinida())
        configDefinida() = LeConfigServico(ConfiguracaoSessao());
    return *configDefinida();
}

void DefineConfigServico(const ConfigServico& config) {
    QMutexLocker l(&trava());
    configDefinida() = config;
}

void EsqueceConfigServico() {
    QMutexLocker l(&trava());
    configDefinida().reset();
}

// ---- Sign-in state.

QString Token() {
    // Each getter takes the lock and returns a copy, so a value can change right after it is read.
    QMutexLocker l(&trava());
    return estado().token;
}

QString IdBot() {
    QMutexLocker l(&trava());
    return estado().idBot;
}

QString QrCode() {
    QMutexLocker l(&trava());
    return estado().qrCode;
}

QDateTime Data() {
    QMutexLocker l(&trava());
    return estado().data;
}

bool Auth() {
    QMutexLocker l(&trava());
    return estado().auth;
}

QString ArquivoConfigApi() {
    // The file lives in the program folder.
    return PastaPrograma() + QStringLiteral("Apiw.ini");
}

void LeConfigApi() {
    // The whole read is under the lock, so no thread sees old and new values mixed.
    QMutexLocker l(&trava());
    const IniFile ini(ArquivoConfigApi());
    const QString& s = SecaoApi;
    Estado& e = estado();
    e.qrCode = ini.leTexto(s, QStringLiteral("QrCode"));
    e.token = ini.leTexto(s, QStringLiteral("Token"));
    e.idBot = ini.leTexto(s, QStringLiteral("IdBot"), QString::fromLatin1(IdBotPadrao));
    const QDateTime agora = QDateTime::currentDateTime();
    // Without a Data key the sign-in date is now. With one, the stored day count is read, and now
    // is the fallback when it can't be read.
    e.data = ini.contem(s, QStringLiteral("Data"))
                 ? momentoDeDias(ini.leReal(s, QStringLiteral("Data"), diasDesdeOrigem(agora)))
                 : agora;
    // A missing Auth key counts as signed out.
    e.auth = ini.leLogico(s, QStringLiteral("Auth"), false);
}

// Writes false both in memory and in the file. Only AutenticaPainel sets the flag to true.
void GravaAutenticado() {
    QMutexLocker l(&trava());
    estado().auth = false;
    IniFile ini(ArquivoConfigApi());
    ini.gravaLogico(SecaoApi, QStringLiteral("Auth"), false);
    salvaOuFalha(ini);
}

void GravaQrCode(const QString& qr) {
    guardaQrCode(qr);
}

void LimpaEstadoApi() {
    QMutexLocker l(&trava());
    // Resets memory only. Apiw.ini is untouched, so a later LeConfigApi brings the saved values
    // back.
    estado() = Estado{};
}

// ---- Requests.

RespostaApi RequisicaoPainel(const QByteArray& metodo, const QString& caminho, const QByteArray& corpo) {
    // The settings are taken anew on each request, so DefineConfigServico applies from the next
    // call.
    const ConfigServico config = ConfigAtual();
    const QUrl url = urlDe(config, caminho);

    QNetworkRequest req(url);
    req.setRawHeader("User-Agent", "Mozilla 5.0 (compatible ct)");
    // The token is read under its own lock. AutenticaPainel's request carries whatever token is
    // held, possibly an empty one.
    req.setRawHeader("Authorization", "Bearer " + Token().toUtf8());
    req.setRawHeader("Content-Type", "application/json; charset=utf-8");
    // Follow redirects only within the service's own origin, so the token never leaves it.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    req.setMaximumRedirectsAllowed(16);

    // A manager per request: the QR-code screen calls from its own thread, and a manager belongs to
    // the thread that made it.
    QNetworkAccessManager nam;
    // The reply is deleted by `dono` when the function returns. It is declared after `nam`, so the
    // reply is destroyed before its manager.
    nam.setAutoDeleteReplies(false);
    QNetworkReply* reply = nullptr;
    // GET and POST use their own calls; any other verb, such as "DELETE", goes through
    // sendCustomRequest with the body.
    if (metodo == "GET")
        reply = nam.get(req);
    else if (metodo == "POST")
        reply = nam.post(req, corpo);
    else
        reply = nam.sendCustomRequest(req, metodo, corpo);
    std::unique_ptr<QNetworkReply> dono(reply);

    // Records which limit fired, because both abort the reply and leave the same cancelled error.
    enum class Limite { Nenhum, Conexao, Total } estourou = Limite::Nenhum;
    QEventLoop loop;
    QTimer conexao;
    conexao.setSingleShot(true);
    QTimer total;
    total.setSingleShot(true);
    // The reply is the context object, so these handlers can't run once the reply is gone.
    QObject::connect(&conexao, &QTimer::timeout, reply, [&] {
        estourou = Limite::Conexao;
        reply->abort();
    });
    QObject::connect(&total, &QTimer::timeout, reply, [&] {
        estourou = Limite::Total;
        reply->abort();
    });
    // The connect limit ends once the request is on its way: handshake done, request written or an
    // answer begun.
    const auto conectado = [&] { conexao.stop(); };
    QObject::connect(reply, &QNetworkReply::encrypted, &conexao, conectado);
    QObject::connect(reply, &QNetworkReply::requestSent, &conexao, conectado);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &conexao, conectado);
    QObject::connect(reply, &QNetworkReply::readyRead, &conexao, conectado);
    // Whether the whole request went out: from then on the service may act on it even when its
    // answer never arrives.
    bool pedidoInteiro = false;
    QObject::connect(reply, &QNetworkReply::uploadProgress, &conexao,
                     [&](qint64 enviados, qint64 totalBytes) {
                         // The first uploaded byte also ends the connect limit.
                         if (enviados > 0)
                             conexao.stop();
                         if (totalBytes > 0 && enviados >= totalBytes)
                             pedidoInteiro = true;
                     });
    // A request without a body counts as fully sent once requestSent arrives. With a body, only
    // uploadProgress reaching the total sets the flag.
    QObject::connect(reply, &QNetworkReply::requestSent, &conexao, [&] {
        if (corpo.isEmpty())
            pedidoInteiro = true;
    });
    // The certificate faults of a failed handshake, named to the user in place of Qt's text.
    QList<QSslError> errosSsl;
    QObject::connect(reply, &QNetworkReply::sslErrors, &conexao,
                     [&](const QList<QSslError>& erros) { errosSsl += erros; });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // Both limits start together. The signals above stop the connect limit, while the total limit
    // runs until the reply finishes.
    conexao.start(config.limiteConexaoMs);
    total.start(config.limiteTotalMs);
    // Skips the loop when the reply has already finished, since exec would then wait until a timer
    // fired.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    conexao.stop();
    total.stop();

    const QString servico = QStringLiteral("O serviço do WhatsApp (%1)").arg(url.host());
    // The connect limit is checked first; a total-limit timeout is split by whether the whole
    // request went out.
    if (estourou == Limite::Conexao)
        throw ErroApi(servico +
                      QStringLiteral(" não aceitou a conexão em %1 ms.").arg(config.limiteConexaoMs));
    // The request may already have been carried out (for example, a file sent), so resending it
    // could repeat it.
    if (estourou == Limite::Total && pedidoInteiro)
        throw ErroSemConfirmacao(servico +
                                 QStringLiteral(" recebeu o pedido, mas não respondeu em %1: não há "
                                                "confirmação de que foi atendido.")
                                     .arg(duracao(config.limiteTotalMs)));
    if (estourou == Limite::Total)
        throw ErroApi(servico + QStringLiteral(" não respondeu em %1.").arg(duracao(config.limiteTotalMs)));

    const QVariant atributo = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status is 0 when no HTTP answer arrived.
    const int status = atributo.isValid() ? atributo.toInt() : 0;
    // Errors below 200 are those of the connection, TLS, proxy and redirects; from 200 on they only
    // name the HTTP status, whose body is an answer like any other.
    const QNetworkReply::NetworkError erro = reply->error();
    // A 404 sets error 203 with status 404, so it falls through and returns status 404 with its
    // body. A refused connection sets error 1 with status 0 and throws.
    if (erro != QNetworkReply::NoError && (status <= 0 || erro < 200)) {
        qWarning().noquote() << "Falha de rede no serviço do WhatsApp:" << url.host() << int(erro)
                             << reply->errorString();
        for (const QSslError& e : errosSsl)
            qWarning().noquote() << "  certificado:" << e.errorString();
        if (erro == QNetworkReply::SslHandshakeFailedError)
            throw ErroApi(TextoFalhaTls(errosSsl, servico));
        throw ErroApi(TextoFalhaRede(int(erro), servico));
    }

    RespostaApi r;
    r.status = status;
    // The body is decoded as UTF-8 whatever charset the answer declares.
    r.texto = QString::fromUtf8(reply->readAll());
    return r;
}

QString TextoFalhaRede(int erro, const QString& servico) {
    // Turns the number back into the enum. An unlisted code gets the generic text with the number.
    switch (QNetworkReply::NetworkError(erro)) {
    case QNetworkReply::HostNotFoundError:
        return servico + QStringLiteral(" não foi encontrado na rede.\nVerifique a conexão com a internet e o "
                                        "endereço do serviço.");
    case QNetworkReply::ConnectionRefusedError:
        return servico + QStringLiteral(" recusou a conexão.\nO serviço pode estar fora do ar; tente mais tarde.");
    case QNetworkReply::RemoteHostClosedError:
        return servico + QStringLiteral(" encerrou a conexão antes de responder.");
    case QNetworkReply::TimeoutError:
    // Cancellations by the two limits were already reported by the caller, so this text covers
    // other cancellations.
    case QNetworkReply::OperationCanceledError:
        return servico + QStringLiteral(" não respondeu a tempo.");
    case QNetworkReply::SslHandshakeFailedError:
        return TextoFalhaTls({}, servico);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return servico + QStringLiteral(" não pôde ser acessado: a rede não está disponível.");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return servico + QStringLiteral(" redirecionou a conexão para um endereço não permitido.");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return servico + QStringLiteral(" não pôde ser acessado: o proxy da rede falhou.");
    default:
        return servico + QStringLiteral(" não pôde ser acessado (erro de rede %1).").arg(erro);
    }
}

QString TextoFalhaTls(const QList<QSslError>& errosSsl, const QString& servico) {
    // The order of these values sets the order of the sentences, because the list is sorted below.
    enum Falha { Vencido, AindaNaoValido, AutoAssinado, EmissorDesconhecido, OutroNome, Revogado, Invalido };
    QList<Falha> falhas;
    for (const QSslError& e : errosSsl) {
        // Unlisted error kinds count as Invalido, and NoError entries are skipped.
        Falha f = Invalido;
        switch (e.error()) {
        case QSslError::NoError:
            continue;
        case QSslError::CertificateExpired:
            f = Vencido;
            break;
        case QSslError::CertificateNotYetValid:
            f = AindaNaoValido;
            break;
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
            f = AutoAssinado;
            break;
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::InvalidCaCertificate:
        case QSslError::CertificateUntrusted:
            f = EmissorDesconhecido;
            break;
        case QSslError::HostNameMismatch:
            f = OutroNome;
            break;
        case QSslError::CertificateRevoked:
            f = Revogado;
            break;
        default:
            break;
        }
        // Each kind is named once: two expired certificates in the chain give one sentence.
        if (!falhas.contains(f))
            falhas.append(f);
    }
    std::sort(falhas.begin(), falhas.end());

    const QString inicio = servico + QStringLiteral(" não pôde ser acessado com segurança: ");
    // The list is empty when no certificate faults were reported, or when every entry was NoError.
    if (falhas.isEmpty())
        return inicio + QStringLiteral("a conexão segura (TLS) falhou.");
    QStringList textos;
    for (const Falha f : falhas) {
        switch (f) {
        case Vencido:
            textos << QStringLiteral("o certificado do serviço está vencido");
            break;
        case AindaNaoValido:
            textos << QStringLiteral("o certificado do serviço ainda não é válido");
            break;
        case AutoAssinado:
            textos << QStringLiteral("o certificado do serviço é auto-assinado e não é confiável");
            break;
        case EmissorDesconhecido:
            textos << QStringLiteral("o certificado do serviço foi emitido por uma autoridade desconhecida");
            break;
        case OutroNome:
            textos << QStringLiteral("o certificado do serviço foi emitido para outro endereço");
            break;
        case Revogado:
            textos << QStringLiteral("o certificado do serviço foi revogado");
            break;
        case Invalido:
            textos << QStringLiteral("o certificado do serviço não é válido");
            break;
        }
    }
    // For example, expired plus host mismatch gives "...: o certificado do serviço está vencido; o
    // certificado do serviço foi emitido para outro endereço." followed by the date-and-time hint.
    QString t = inicio + textos.join(QStringLiteral("; ")) + u'.';
    if (falhas.contains(Vencido) || falhas.contains(AindaNaoValido))
        t += QStringLiteral("\nVerifique a data e a hora do computador.");
    return t;
}

bool AutenticaPainel(const QString& email, const QString& senha) {
    // Sends the body {"email": ..., "password": ...}.
    const QByteArray corpo = objetoJson({{"email", email}, {"password", senha}});
    const RespostaApi r = RequisicaoPainel("POST", QStringLiteral("auth/painel"), corpo);
    // An unexpected answer returns false instead of throwing, and the HTTP status is not checked.
    // Network failures still throw from RequisicaoPainel.
    if (r.texto.isEmpty() || !EhJson(r.texto))
        return false;
    const std::optional<QJsonValue> v = parseValor(r.texto);
    if (!v || !v->isObject())
        return false;
    const QJsonValue resultado = v->toObject().value(QStringLiteral("result"));
    if (!resultado.isObject())
        return false;
    const QJsonObject o = resultado.toObject();
    const QString token = o.value(QStringLiteral("token")).toString();
    const bool auth = o.value(QStringLiteral("auth")).toBool(false);
    // Sign-in counts only when the token is non-empty and auth is true.
    if (token.isEmpty() || !auth)
        return false;

    // The lock is taken only after the request. Taking it earlier would deadlock, because
    // RequisicaoPainel's Token() locks the same non-recursive mutex, and it would also block other
    // threads during the network wait.
    QMutexLocker l(&trava());
    Estado& e = estado();
    e.token = token;
    e.data = QDateTime::currentDateTime();
    e.auth = true;
    IniFile ini(ArquivoConfigApi());
    const QString& s = SecaoApi;
    ini.gravaTexto(s, QStringLiteral("Token"), e.token);
    // Stored as a day count, which LeConfigApi turns back into a date with momentoDeDias.
    ini.gravaReal(s, QStringLiteral("Data"), diasDesdeOrigem(e.data));
    ini.gravaLogico(s, QStringLiteral("Auth"), true);
    salvaOuFalha(ini);
    return true;
}

RespostaApi EnviaArquivoBot(const QString& fone, const QString& idBot, const QString& usuario,
                            const QString& legenda, const QString& nomeArquivo, const QByteArray& conteudo) {
    // Wraps the bytes in a read-only device so StreamParaBase64 can read them as a stream.
    QBuffer origem;
    origem.setData(conteudo);
    origem.open(QIODevice::ReadOnly);
    // For example, "nota.pdf" gives the head "data:application/pdf;base64," followed by the base64
    // text.
    const QString arquivo = CabecalhoDataUri(nomeArquivo) + StreamParaBase64(origem);
    const QByteArray corpo = objetoJson({{"fone", fone},
                                         {"bot_id", idBot},
                                         {"user", usuario},
                                         {"caption", QuebrasLegenda(legenda)},
                                         {"file", arquivo},
                                         {"name", NomeSemExtensao(nomeArquivo)},
                                         {"type", QStringLiteral("document")}});
    // The answer is returned unchecked; callers judge it, for example with RespostaOk.
    return RequisicaoPainel("POST", QStringLiteral("send-file-64"), corpo);
}

void IniciaBot(QString& qr, QString& status, const QString& idBot) {
    const RespostaApi r = RequisicaoPainel("POST", QStringLiteral("start-bot"), objetoJson({{"id", idBot}}));
    // These checks search the raw text. Without "qrcode_status" anywhere, qr and status stay as
    // they were; with it present but not as a member, membroTexto throws.
    if (r.texto.isEmpty() || !EhJson(r.texto) || !r.texto.contains(u"qrcode_status"))
        return;
    const QJsonObject o = objetoResposta(r.texto);
    status = membroTexto(o, QStringLiteral("qrcode_status"));
    const QString lido = membroTexto(o, QStringLiteral("qrcode"));
    // An empty or null qrcode updates status only: qr is unchanged and nothing is stored.
    if (lido.isEmpty())
        return;
    const QString semCabecalho = semCabecalhoPng(lido);
    guardaQrCode(semCabecalho);
    qr = semCabecalho;
}

void SolicitaInicioBot(QString& qr, QString& status, const QString& idBot) {
    // Same results and exceptions as IniciaBot.
    IniciaBot(qr, status, idBot);
}

RespostaApi PausaBot(const QString& idBot) {
    return RequisicaoPainel("POST", QStringLiteral("pause-bot"), objetoJson({{"id", idBot}}));
}

RespostaApi RemoveBot(const QString& idBot) {
    return RequisicaoPainel("POST", QStringLiteral("remove-bot"), objetoJson({{"id", idBot}}));
}

bool BuscaQrCodeBot(QString& qr, QString& status, const QString& idBot) {
    // Cleared first, so an early false leaves status empty.
    status.clear();
    // The id goes into the path: encoded, so no text in Apiw.ini can reach another path.
    const QString caminho =
        QStringLiteral("bot-get-qrcode/") + QString::fromLatin1(QUrl::toPercentEncoding(idBot));
    const RespostaApi r = RequisicaoPainel("GET", caminho);
    if (r.texto.isEmpty() || !EhJson(r.texto))
        return false;
    QJsonObject o = objetoResposta(r.texto);
    // The fields may come wrapped in "data". A "data" member that is not an object throws.
    if (o.contains(QStringLiteral("data"))) {
        const QJsonValue dados = o.value(QStringLiteral("data"));
        if (!dados.isObject())
            throw ErroApi(QStringLiteral("Resposta do serviço do WhatsApp em formato inesperado."));
        o = dados.toObject();
    }
    // This search is in the whole answer text, not just in the object chosen above.
    if (!r.texto.contains(u"qrcode_status"))
        return false;
    status = membroTexto(o, QStringLiteral("qrcode_status"));
    // The quotes keep "qrcode_status" alone from satisfying this check.
    if (!r.texto.contains(u"\"qrcode\""))
        return false;
    const QString lido = membroTexto(o, QStringLiteral("qrcode"));
    if (lido.isEmpty())
        return false;
    const QString semCabecalho = semCabecalhoPng(lido);
    guardaQrCode(semCabecalho);
    qr = semCabecalho;
    return true;
}

// ---- Answers.

bool EhJson(const QString& texto) {
    // Accepts only texts beginning with [, { or "{ (a JSON string holding an object's text).
    // Leading spaces, "5" or true are rejected even though parseValor would take them.
    if (texto.isEmpty())
        return false;
    if (!texto.startsWith(u'[') && !texto.startsWith(u'{') && !texto.startsWith(u"\"{"))
        return false;
    return parseValor(texto).has_value();
}

bool RespostaOk(const QString& texto) {
    // Text that is not JSON gives false. JSON that is not an object, or lacks a boolean "error",
    // throws.
    if (!EhJson(texto))
        return false;
    const QJsonObject o = objetoResposta(texto);
    const QJsonValue erro = o.value(QStringLiteral("error"));
    if (!erro.isBool())
        throw ErroApi(QStringLiteral("Resposta do serviço do WhatsApp sem o campo \"error\"."));
    return !erro.toBool();
}

bool RespostaOk(const RespostaApi& resposta) {
    // When statusOk is false the body is not parsed, so the call returns false without throwing.
    return resposta.statusOk() && RespostaOk(resposta.texto);
}

// ---- Pieces of the file request.

QString QuebrasLegenda(const QString& legenda) {
    // A CR LF pair becomes a line feed, and a lone CR or LF is dropped. For example,
    // "a\r\nb\nc\rd" gives "a\nbcd".
    QString t;
    t.reserve(legenda.size());
    for (qsizetype i = 0; i < legenda.size(); ++i) {
        const QChar c = legenda.at(i);
        if (c == u'\r' && i + 1 < legenda.size() && legenda.at(i + 1) == u'\n') {
            t += u'\n';
            ++i;
        } else if (c != u'\r' && c != u'\n') {
            t += c;
        }
    }
    return t;
}

namespace {

// Position of the extension's dot: the last "." after the last folder delimiter; -1 when none.
qsizetype pontoExtensao(const QString& nome) {
    // For example, "C:\docs.v2\arq" gives -1, and "arq.tar.gz" gives the last dot, so the
    // extension is "gz". ".bashrc" gives 0, leaving an empty base name.
    const qsizetype ponto = nome.lastIndexOf(u'.');
    const qsizetype barra = std::max(nome.lastIndexOf(u'/'), nome.lastIndexOf(u'\\'));
    return ponto > barra ? ponto : -1;
}

} // namespace

QString CabecalhoDataUri(const QString& nomeArquivo) {
    const qsizetype ponto = pontoExtensao(nomeArquivo);
    // The extension is lowercased for both the lists and the head. "Foto.JPG" gives
    // "data:image/jpg;base64,", and a name without an extension gives "data:application/;base64,".
    const QString ext = ponto < 0 ? QString() : nomeArquivo.mid(ponto + 1).toLower();
    static const QStringList audio{QStringLiteral("mp3"), QStringLiteral("ogg")};
    static const QStringList video{QStringLiteral("avi"), QStringLiteral("mpeg")};
    static const QStringList imagem{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"),
                                    QStringLiteral("ico"), QStringLiteral("bmp"),  QStringLiteral("png"),
                                    QStringLiteral("raw")};
    QString tipo = QStringLiteral("application");
    if (audio.contains(ext))
        tipo = QStringLiteral("audio");
    else if (video.contains(ext))
        tipo = QStringLiteral("video");
    else if (imagem.contains(ext))
        tipo = QStringLiteral("image");
    return QStringLiteral("data:%1/%2;base64,").arg(tipo, ext);
}

QString NomeSemExtensao(const QString& nomeArquivo) {
    const qsizetype ponto = pontoExtensao(nomeArquivo);
    // For example, "rel.pdf" gives "rel", while "a.b/c" has no extension and comes back whole.
    return ponto < 0 ? nomeArquivo : nomeArquivo.left(ponto);
}

QByteArray BytesImagemQrCode(const QString& base64) {
    QBuffer destino;
    destino.open(QIODevice::WriteOnly);
    Base64ParaStream(base64, destino, ModoBase64::Tolerante);
    const QByteArray bytes = destino.data();
    // A decoded image of 3000 bytes or fewer comes back empty.
    return bytes.size() > 3000 ? bytes : QByteArray();
}

} // namespace uwappapi
