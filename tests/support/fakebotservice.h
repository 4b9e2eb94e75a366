#pragma once
// A stand-in for the WhatsApp bot service: a small HTTP/1.1 server on 127.0.0.1 that records
// every request and answers from a script, one queue of answers per path.
//
//   FakeBotService servico;                       // listens on a free port at once
//   servico.enfileira("auth/painel", 200, FakeBotService::corpoLogin("tok", true));
//   ... point the client at servico.url() ...
//   QCOMPARE(servico.requisicoes().size(), 1);
//
// Paths are given without the leading "/" (as the client's routines name them); a request's path
// is recorded without its query and percent-decoded. A path with nothing queued answers 404 with a JSON error
// body. Every answer closes its connection, so each request of the client arrives on a connection of its own.

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <initializer_list>
#include <utility>

class QTcpSocket;

class FakeBotService : public QObject {
    Q_OBJECT
public:
    struct Requisicao {
        QByteArray metodo;                        // "GET", "POST"
        QString caminho;                          // decoded, without the leading "/" and the query
        QHash<QByteArray, QByteArray> cabecalhos; // names lower-cased
        QByteArray corpo;
        QJsonDocument json; // null when the body is empty or not JSON
        bool jsonValido = false;

        QByteArray cabecalho(const QByteArray& nome) const { return cabecalhos.value(nome.toLower()); }
        QJsonObject objeto() const { return json.object(); }
    };

    struct Resposta {
        int status = 200;
        QByteArray corpo;
        int atrasoMs = 0;                                // wait this long before answering
        QList<QPair<QByteArray, QByteArray>> cabecalhos; // extra headers (Location, ...)
        QByteArray tipo = "application/json; charset=utf-8";
        bool derruba = false; // close the connection without answering
    };

    explicit FakeBotService(QObject* parent = nullptr);
    ~FakeBotService() override;

    // Base address of the service, "http://127.0.0.1:PORT/" (always ending in "/").
    QUrl url() const;
    quint16 porta() const;

    // Queues one answer for the next request to `caminho`.
    void enfileira(const QString& caminho, int status, const QByteArray& corpo, int atrasoMs = 0);
    void enfileira(const QString& caminho, const Resposta& resposta);
    // A redirect (302 by default) to `destino`.
    void enfileiraRedirecionamento(const QString& caminho, const QUrl& destino, int status = 302);
    // The connection is closed without any answer (a service that drops the request).
    void enfileiraQueda(const QString& caminho);

    QList<Requisicao> requisicoes() const { return requisicoes_; }
    // The requests made to `caminho`, in order.
    QList<Requisicao> requisicoes(const QString& caminho) const;
    // Forgets the recorded requests and every queued answer.
    void limpa();

    // Blocks (spinning the event loop) until `n` requests arrived or `ms` passed.
    bool esperaRequisicoes(int n, int ms = 5000);

    // A base address on 127.0.0.1 where nothing listens (connection refused).
    static QUrl urlRecusada();

    // Answers shaped like the service's.
    static QByteArray corpoLogin(const QString& token, bool auth);
    static QByteArray corpoErro(bool erro, const QString& mensagem = {});
    // The start answer: {"qrcode": ..., "qrcode_status": ...}; an empty `qrcode` member when qr is empty.
    static QByteArray corpoInicio(const QString& qrDataUri, const QString& status);
    // The QR-code answer: {"data": {"qrcode": ..., "qrcode_status": ...}}.
    static QByteArray corpoQrCode(const QString& qrDataUri, const QString& status);
    // "data:image/png;base64," followed by `base64`.
    static QString dataUriPng(const QByteArray& base64);

private:
    struct Conexao {
        QByteArray buffer;
        bool atendida = false;
    };

    void novaConexao();
    void leDados(QTcpSocket* socket);
    void responde(QTcpSocket* socket, const Resposta& resposta);
    static QString normaliza(const QString& caminho);

    QTcpServer servidor_;
    QHash<QString, QQueue<Resposta>> roteiro_;
    QList<Requisicao> requisicoes_;
    QHash<QTcpSocket*, Conexao> conexoes_;
};

// ---- The client's side of a test: its service settings and its sign-in file Apiw.ini.

// Points the bot-service client at `base` (uwappapi::DefineConfigServico) with the account given and
// the time limits given; a plain http:// base on 127.0.0.1 is accepted unless `httpLocal` is false.
void ConfiguraClienteWhatsApp(const QUrl& base, const QString& email, const QString& senha, int conexaoMs = 3000,
                              int totalMs = 5000, bool httpLocal = true);
// Writes the keys given, as text, into section GERAL of Apiw.ini (readable by its owner only).
// False when the file could not be saved.
[[nodiscard]] bool GravaApiw(std::initializer_list<std::pair<QString, QString>> chaves);
// A client signed in (`auth`) or out with `token`: the keys Token and Auth ("1" / "0").
[[nodiscard]] bool GravaApiwSessao(const QString& token, bool auth);
// A key of section GERAL of Apiw.ini as stored ("" when absent).
QString LeApiw(const QString& chave);
