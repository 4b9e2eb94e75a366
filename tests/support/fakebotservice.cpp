#include "fakebotservice.h"

#include "core/inifile.h"
#include "core/uwappapi.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonParseError>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Reason phrase for the status line. Any code not listed is written with "Status", so 503 goes out
// as "HTTP/1.1 503 Status".
QByteArray textoStatus(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// Port 0 lets the system choose a free port, which url() and porta() read back. A failed listen
// ends the test process through qFatal.
FakeBotService::FakeBotService(QObject* parent) : QObject(parent) {
    connect(&servidor_, &QTcpServer::newConnection, this, &FakeBotService::novaConexao);
    if (!servidor_.listen(QHostAddress::LocalHost, 0))
        qFatal("FakeBotService: cannot listen on 127.0.0.1: %s", qPrintable(servidor_.errorString()));
}

// Each socket is disconnected from this object before abort, so its disconnected handler can't
// remove entries from conexoes_ while this loop walks it.
FakeBotService::~FakeBotService() {
    servidor_.close();
    for (auto it = conexoes_.keyBegin(); it != conexoes_.keyEnd(); ++it) {
        (*it)->disconnect(this);
        (*it)->abort();
    }
}

QUrl FakeBotService::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(servidor_.serverPort()));
}

quint16 FakeBotService::porta() const {
    return servidor_.serverPort();
}

// Removes every leading slash, so "//auth/painel" becomes "auth/painel". A trailing slash is kept,
// so "a/" and "a" are different keys. Queued and recorded paths both pass through here so they
// match as hash keys.
QString FakeBotService::normaliza(const QString& caminho) {
    QString c = caminho;
    while (c.startsWith(u'/'))
        c.remove(0, 1);
    return c;
}

void FakeBotService::enfileira(const QString& caminho, int status, const QByteArray& corpo, int atrasoMs) {
    Resposta r;
    r.status = status;
    r.corpo = corpo;
    r.atrasoMs = atrasoMs;
    enfileira(caminho, r);
}

// Answers for one path are served in the order they were queued, one per request.
void FakeBotService::enfileira(const QString& caminho, const Resposta& resposta) {
    roteiro_[normaliza(caminho)].enqueue(resposta);
}

// Sends an empty body with the Location header and a text/plain type.
void FakeBotService::enfileiraRedirecionamento(const QString& caminho, const QUrl& destino, int status) {
    Resposta r;
    r.status = status;
    r.tipo = "text/plain";
    r.cabecalhos.append({"Location", destino.toEncoded()});
    enfileira(caminho, r);
}

void FakeBotService::enfileiraQueda(const QString& caminho) {
    Resposta r;
    r.derruba = true;
    enfileira(caminho, r);
}

// Goes through every recorded request, so the result keeps their arrival order.
QList<FakeBotService::Requisicao> FakeBotService::requisicoes(const QString& caminho) const {
    const QString c = normaliza(caminho);
    QList<Requisicao> lista;
    for (const Requisicao& r : requisicoes_)
        if (r.caminho == c)
            lista.append(r);
    return lista;
}

// Connections still open are left alone. A request finished after this call finds no queued answer
// and gets the 404.
void FakeBotService::limpa() {
    roteiro_.clear();
    requisicoes_.clear();
}

// Counts requests to all paths, including those made before the call unless limpa ran. With 2
// already recorded, n = 3 waits for one more. Each pass handles events for at most 20 ms.
bool FakeBotService::esperaRequisicoes(int n, int ms) {
    QDeadlineTimer prazo(ms);
    while (requisicoes_.size() < n && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return requisicoes_.size() >= n;
}

QUrl FakeBotService::urlRecusada() {
    // Take a free port from the system and let it go again: nothing listens there afterwards.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 porta = s.serverPort();
    s.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(porta));
}

// A single newConnection signal can stand for several sockets, so the loop drains them all.
void FakeBotService::novaConexao() {
    while (QTcpSocket* socket = servidor_.nextPendingConnection()) {
        conexoes_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { leDados(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            conexoes_.remove(socket);
            // deleteLater is used because this runs inside the socket's own signal.
            socket->deleteLater();
        });
    }
}

void FakeBotService::leDados(QTcpSocket* socket) {
    auto it = conexoes_.find(socket);
    if (it == conexoes_.end())
        return;
    Conexao& c = it.value();
    // Once a connection has been answered, later bytes are buffered but never parsed, so only the
    // first request on a connection is served.
    c.buffer += socket->readAll();
    if (c.atendida)
        return;

    // Anything that is not an HTTP request (a TLS hello, say) never completes a head, so the
    // connection just hangs: the client's own time limits have to end it.
    const qsizetype fimCabecalho = c.buffer.indexOf("\r\n\r\n");
    if (fimCabecalho < 0)
        return;

    const QList<QByteArray> linhas = c.buffer.left(fimCabecalho).split('\n');
    // "POST /auth/painel?x=1 HTTP/1.1" splits into three parts. A line with fewer parts aborts the
    // connection and nothing is recorded.
    const QList<QByteArray> inicio = linhas.value(0).trimmed().split(' ');
    if (inicio.size() < 3) {
        socket->abort();
        return;
    }
    Requisicao req;
    req.metodo = inicio.at(0);
    QByteArray alvo = inicio.at(1);
    // The query is cut off before decoding, so "/a%2Fb?x=1" is recorded as "a/b".
    const qsizetype consulta = alvo.indexOf('?');
    if (consulta >= 0)
        alvo.truncate(consulta);
    req.caminho = normaliza(QUrl::fromPercentEncoding(alvo));
    // Lines without a name before a colon are skipped. A repeated header name keeps its last
    // value.
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QByteArray linha = linhas.at(i).trimmed();
        const qsizetype p = linha.indexOf(':');
        if (p > 0)
            req.cabecalhos.insert(linha.left(p).trimmed().toLower(), linha.mid(p + 1).trimmed());
    }
    // A missing or non-numeric Content-Length counts as 0.
    const qsizetype tamanho = req.cabecalhos.value("content-length", "0").toLongLong();
    // If the head ends at offset 100, the buffer holds 150 bytes and Content-Length is 60, then
    // 150 - 104 = 46 < 60 and the request waits.
    if (c.buffer.size() - (fimCabecalho + 4) < tamanho)
        return; // wait for the rest of the body
    req.corpo = c.buffer.mid(fimCabecalho + 4, tamanho);
    if (!req.corpo.isEmpty()) {
        QJsonParseError erro;
        req.json = QJsonDocument::fromJson(req.corpo, &erro);
        req.jsonValido = erro.error == QJsonParseError::NoError;
    }
    // The request is recorded before its answer is sent, so it counts even if the answer is
    // delayed or dropped.
    c.atendida = true;
    requisicoes_.append(req);

    Resposta resposta;
    auto fila = roteiro_.find(req.caminho);
    if (fila != roteiro_.end() && !fila->isEmpty()) {
        resposta = fila->dequeue();
    } else {
        // Content type stays the JSON default.
        resposta.status = 404;
        resposta.corpo = corpoErro(true, QStringLiteral("no scripted answer for ") + req.caminho);
    }

    if (resposta.atrasoMs <= 0) {
        responde(socket, resposta);
        return;
    }
    // The socket may be closed and deleted before the timer fires. The guard and the state check
    // skip the answer then, and the timer's context drops it if the service is destroyed.
    QPointer<QTcpSocket> guarda(socket);
    QTimer::singleShot(resposta.atrasoMs, this, [this, guarda, resposta] {
        if (guarda && guarda->state() == QAbstractSocket::ConnectedState)
            responde(guarda, resposta);
    });
}

void FakeBotService::responde(QTcpSocket* socket, const Resposta& resposta) {
    if (resposta.derruba) {
        socket->abort();
        return;
    }
    // For example "HTTP/1.1 201 Created". Connection: close matches closing after every answer,
    // and the extra headers follow the fixed ones.
    QByteArray saida =
        "HTTP/1.1 " + QByteArray::number(resposta.status) + ' ' + textoStatus(resposta.status) + "\r\n";
    saida += "Content-Type: " + resposta.tipo + "\r\n";
    saida += "Content-Length: " + QByteArray::number(resposta.corpo.size()) + "\r\n";
    saida += "Connection: close\r\n";
    for (const auto& [nome, valor] : resposta.cabecalhos)
        saida += nome + ": " + valor + "\r\n";
    saida += "\r\n";
    saida += resposta.corpo;
    socket->write(saida);
    // Bytes already written are sent before the connection closes, and the disconnected handler
    // then cleans up.
    socket->disconnectFromHost();
}

// Gives {"result":{"token":...,"auth":...}} in compact form.
QByteArray FakeBotService::corpoLogin(const QString& token, bool auth) {
    QJsonObject resultado{{QStringLiteral("token"), token}, {QStringLiteral("auth"), auth}};
    return QJsonDocument(QJsonObject{{QStringLiteral("result"), resultado}}).toJson(QJsonDocument::Compact);
}

QByteArray FakeBotService::corpoErro(bool erro, const QString& mensagem) {
    QJsonObject o{{QStringLiteral("error"), erro}};
    // An empty message leaves the member out, so the body is just {"error":true}.
    if (!mensagem.isEmpty())
        o.insert(QStringLiteral("message"), mensagem);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray FakeBotService::corpoInicio(const QString& qrDataUri, const QString& status) {
    QJsonObject o{{QStringLiteral("qrcode"), qrDataUri}, {QStringLiteral("qrcode_status"), status}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Same members as corpoInicio, but nested under "data".
QByteArray FakeBotService::corpoQrCode(const QString& qrDataUri, const QString& status) {
    QJsonObject dados{{QStringLiteral("qrcode"), qrDataUri}, {QStringLiteral("qrcode_status"), status}};
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), dados}}).toJson(QJsonDocument::Compact);
}

QString FakeBotService::dataUriPng(const QByteArray& base64) {
    // The base64 text is taken as Latin-1 and is not checked.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(base64);
}

// ---- The client's side of a test.

void ConfiguraClienteWhatsApp(const QUrl& base, const QString& email, const QString& senha, int conexaoMs,
                              int totalMs, bool httpLocal) {
    uwappapi::ConfigServico c;
    c.base = base;
    c.email = email;
    c.senha = senha;
    c.limiteConexaoMs = conexaoMs;
    c.limiteTotalMs = totalMs;
    c.permiteHttpLocal = httpLocal;
    uwappapi::DefineConfigServico(c);
}

// Each pair is written under section GERAL, and the result of saving is returned.
bool GravaApiw(std::initializer_list<std::pair<QString, QString>> chaves) {
    IniFile ini(uwappapi::ArquivoConfigApi());
    for (const auto& [chave, valor] : chaves)
        ini.gravaTexto(QStringLiteral("GERAL"), chave, valor);
    return ini.salva(true);
}

bool GravaApiwSessao(const QString& token, bool auth) {
    // Auth is stored as "1" or "0".
    return GravaApiw({{QStringLiteral("Token"), token},
                      {QStringLiteral("Auth"), auth ? QStringLiteral("1") : QStringLiteral("0")}});
}

QString LeApiw(const QString& chave) {
    return IniFile(uwappapi::ArquivoConfigApi()).leTexto(QStringLiteral("GERAL"), chave);
}
