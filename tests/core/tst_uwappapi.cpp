// The WhatsApp bot-service client against a scripted local service.

#include "core/inifile.h"
#include "core/ufuncoes.h"
#include "core/uwappapi.h"
#include "support/certificadostls.h"
#include "support/fakebotservice.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <memory>

using namespace uwappapi;

namespace {

// Test account sent by configura; every send body must carry it verbatim as its "user" member.
const QString Email = QStringLiteral("conta@exemplo.com.br");
// Holds a double quote and a backslash, so the exact login body shows both escaped: the quote
// becomes \" and the backslash becomes \\.
const QString Senha = QStringLiteral("s3\"cr\\t");
// The default bot id. IdBot() returns it after init clears the state, and the QR-code paths are
// built from it.
const QString IdPadrao = QString::fromLatin1(IdBotPadrao);

// Ends with a slash, because initTestCase stores the folder that way, so file names are appended
// directly.
QString raiz() {
    return sessao().PastaSistema;
}

// Positions of the members in the raw body, to check their order.
QList<qsizetype> posicoes(const QByteArray& corpo, const QList<QByteArray>& nomes) {
    // Each entry is the offset of `"name":` in the raw body, or -1 when the member is missing. In
    // the exact-body test, a sorted list whose first entry is 1 means the members come in the
    // given order and the first one starts right after the opening brace.
    QList<qsizetype> p;
    for (const QByteArray& n : nomes)
        p.append(corpo.indexOf('"' + n + "\":"));
    return p;
}

} // namespace

// Every test starts from the state init builds. The API file is removed and the in-memory state is
// cleared. A new fake service then has its answers queued by the test and records each request it
// receives. cleanup destroys that service and forgets the service configuration, so queued answers
// and recorded requests never carry over into the next test.
class TstUwappapi : public QObject {
    Q_OBJECT

    QTemporaryDir pasta_;
    // Rebuilt in init and reset in cleanup. A second FakeBotService made inside a test stays
    // separate and is only used as another origin.
    std::unique_ptr<FakeBotService> servico_;

    void configura(const QUrl& base, int conexaoMs = 3000, int totalMs = 5000, bool httpLocal = true) {
        ConfiguraClienteWhatsApp(base, Email, Senha, conexaoMs, totalMs, httpLocal);
    }

    // A call that must fail by an ErroApi; gives its message and how long it took.
    template <typename F> static QString falha(F&& chamada, qint64* ms = nullptr) {
        // The timer starts before the call, so the time stored covers the whole network wait. A
        // call that returns normally gives an empty string, which is why tests check !isEmpty() to
        // assert a failure. Exceptions other than ErroApi are not caught here.
        QElapsedTimer t;
        t.start();
        try {
            chamada();
        } catch (const ErroApi& e) {
            // Written only on the failure path, so callers set their variable to zero first.
            if (ms)
                *ms = t.elapsed();
            return e.mensagem();
        }
        return {};
    }

private slots:
    // Runs once for the whole run: all API and configuration files then go into the temporary
    // folder rather than a real program folder.
    void initTestCase() {
        QVERIFY(pasta_.isValid());
        sessao().PastaSistema = pasta_.path() + u'/';
    }

    void init() {
        // The file is removed before the state is cleared, so a later LeConfigApi finds no file
        // and falls back to the defaults.
        QFile::remove(ArquivoConfigApi());
        LimpaEstadoApi();
        servico_ = std::make_unique<FakeBotService>();
        configura(servico_->url());
    }

    void cleanup() {
        // The service goes first, then the configuration that points at it.
        servico_.reset();
        EsqueceConfigServico();
    }

    // Reads the shipped defaults from the source tree named by TARVO_SOURCE_DIR. A local file that
    // does not exist means only the defaults apply.
    void configuracaoDoServico() {
        // The shipped defaults carry the service address and the account.
        const QString padroes =
            qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/config/Padroes.ini");
        QVERIFY(QFile::exists(padroes));
        const ConfigServico enviada = LeConfigServico(padroes, raiz() + QStringLiteral("naoexiste.ini"));
        QCOMPARE(enviada.base.scheme(), QStringLiteral("https"));
        QVERIFY(enviada.base.path().endsWith(u'/'));
        QVERIFY(!enviada.email.isEmpty());
        QCOMPARE(enviada.senha, QStringLiteral("817qqzw"));
        // The shipped limits are 3000 ms to connect and 30000 ms in total, and plain http is not
        // allowed.
        QCOMPARE(enviada.limiteConexaoMs, 3000);
        QCOMPARE(enviada.limiteTotalMs, 30000);
        QVERIFY(!enviada.permiteHttpLocal);

        // The local configuration overrides only the keys it has.
        IniFile locais(raiz() + QStringLiteral("Locais.ini"));
        // Only SENHA is written under WHATSAPP, so email and base must still come from the
        // defaults.
        locais.gravaTexto(QStringLiteral("WHATSAPP"), QStringLiteral("SENHA"), QStringLiteral("outra"));
        QVERIFY(locais.salva(true));
        const ConfigServico c = LeConfigServico(padroes, locais.path());
        QCOMPARE(c.senha, QStringLiteral("outra"));
        QCOMPARE(c.email, enviada.email);
        QCOMPARE(c.base, enviada.base);

        // Read from the program folder when none was given.
        EsqueceConfigServico();
        QVERIFY(QFile::copy(padroes, raiz() + QStringLiteral("Padroes.ini")));
        sessao().NomeConfiguracao = QStringLiteral("Locais"); // the installation file Locais.ini
        QCOMPARE(ConfigAtual().senha, QStringLiteral("outra"));
        QCOMPARE(ConfigAtual().base, enviada.base);
        // Undone so that later tests do not read these files.
        sessao().NomeConfiguracao.clear();
        QFile::remove(raiz() + QStringLiteral("Padroes.ini"));
    }

    // Each row is refused before any request goes out. An empty URL with httpLocal false stands
    // for the fake service's own http address; see the test body.
    void enderecoSemHttpsRecusado_data() {
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<bool>("httpLocal");
        QTest::newRow("http sem a chave de teste") << QUrl() << false;
        QTest::newRow("http fora de 127.0.0.1") << QUrl(QStringLiteral("http://localhost:1/")) << true;
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://127.0.0.1/")) << true;
        QTest::newRow("vazio") << QUrl(QStringLiteral("")) << true;
    }
    void enderecoSemHttpsRecusado() {
        QFETCH(QUrl, base);
        QFETCH(bool, httpLocal);
        // For the "http sem a chave de teste" row this swaps in the real http address of the fake
        // service, so only the missing httpLocal key can cause the refusal. The "vazio" row keeps
        // its empty URL.
        configura(base.isEmpty() && !httpLocal ? servico_->url() : base, 3000, 5000, httpLocal);
        QVERIFY(!falha([] { PausaBot(IdBot()); }).isEmpty());
        // No recorded request proves the check happens before connecting.
        QVERIFY(servico_->requisicoes().isEmpty());
    }

    void autenticaGuardaToken() {
        // A bot id is stored beforehand to show that saving the login keeps it.
        QVERIFY(GravaApiw({{QStringLiteral("IdBot"), QStringLiteral("0123456789abcdef01234567")}}));
        LeConfigApi();
        servico_->enfileira("auth/painel", 200, FakeBotService::corpoLogin(QStringLiteral("tok-123"), true));

        QStringList mensagens;
        // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture. The
        // list is reached through this static pointer instead, set just before the handler is
        // installed.
        static QStringList* destino = nullptr;
        destino = &mensagens;
        const QtMessageHandler anterior = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { destino->append(m); });
        const bool ok = AutenticaPainel(Email, Senha);
        // The previous handler comes back right after the call, so only the login's own log lines
        // are checked.
        qInstallMessageHandler(anterior);

        QVERIFY(ok);
        QCOMPARE(Token(), QStringLiteral("tok-123"));
        QVERIFY(Auth());
        // The login time is stored as now, within 5 s.
        QVERIFY(qAbs(Data().secsTo(QDateTime::currentDateTime())) < 5);
        // No log line may carry the password or the token.
        for (const QString& m : std::as_const(mensagens)) {
            QVERIFY2(!m.contains(Senha) && !m.contains(QStringLiteral("tok-123")), qPrintable(m));
        }

        const auto reqs = servico_->requisicoes();
        QCOMPARE(reqs.size(), 1);
        const auto& r = reqs.first();
        QCOMPARE(r.metodo, QByteArray("POST"));
        QCOMPARE(r.caminho, QStringLiteral("auth/painel"));
        // The exact raw body: email before password, one blank after each colon, none after the
        // comma, and the quote and backslash of Senha escaped.
        QCOMPARE(r.corpo,
                 QByteArray("{\"email\": \"conta@exemplo.com.br\",\"password\": \"s3\\\"cr\\\\t\"}"));
        QCOMPARE(r.objeto().value("password").toString(), Senha);
        QCOMPARE(r.cabecalho("authorization"), QByteArray("Bearer")); // "Bearer " with the blank trimmed
        QCOMPARE(r.cabecalho("user-agent"), QByteArray("Mozilla 5.0 (compatible ct)"));
        QCOMPARE(r.cabecalho("content-type"), QByteArray("application/json; charset=utf-8"));

        // Stored for the next run, readable by its owner only; the bot id is never written.
        QCOMPARE(QFile::permissions(ArquivoConfigApi()),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(LeApiw(QStringLiteral("Token")), QStringLiteral("tok-123"));
        QCOMPARE(LeApiw(QStringLiteral("Auth")), QStringLiteral("1"));
        // The date is stored with a comma, the same day-count form leConfigApi reads from the
        // older file. Reading it back gives the same instant within 5 ms.
        QVERIFY(LeApiw(QStringLiteral("Data")).contains(u','));
        QCOMPARE(LeApiw(QStringLiteral("IdBot")), QStringLiteral("0123456789abcdef01234567"));
        const QDateTime assinado = Data();
        // Clearing memory and reading again proves token, Auth and date come from the file, not
        // from leftover state.
        LimpaEstadoApi();
        LeConfigApi();
        QCOMPARE(Token(), QStringLiteral("tok-123"));
        QVERIFY(Auth());
        QVERIFY(qAbs(Data().msecsTo(assinado)) < 5);

        // The token goes as Bearer with the next request.
        servico_->enfileira("pause-bot", 200, FakeBotService::corpoErro(false));
        PausaBot(IdBot());
        // The stored token now rides on the next request. The fake service's header lookup is used
        // here with "Authorization", elsewhere with the lower-case name.
        QCOMPARE(servico_->requisicoes("pause-bot").first().cabecalho("Authorization"),
                 QByteArray("Bearer tok-123"));
    }

    // Every row is a login the client must reject with status 200, except the 401 row. The cases
    // are: result missing, empty token, auth false or missing, result as a JSON string instead of
    // an object, HTML, an empty body, and a top-level array.
    void autenticaRecusada_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        QTest::newRow("sem result") << 200 << QByteArray("{\"token\":\"novo\",\"auth\":true}");
        QTest::newRow("token vazio") << 200 << FakeBotService::corpoLogin({}, true);
        QTest::newRow("auth falso") << 200 << FakeBotService::corpoLogin(QStringLiteral("novo"), false);
        QTest::newRow("auth ausente") << 200 << QByteArray("{\"result\":{\"token\":\"novo\"}}");
        QTest::newRow("result texto")
            << 200 << QByteArray("{\"result\":\"{\\\"token\\\":\\\"novo\\\",\\\"auth\\\":true}\"}");
        QTest::newRow("nao json") << 200 << QByteArray("<html>erro</html>");
        QTest::newRow("vazia") << 200 << QByteArray();
        QTest::newRow("lista") << 200 << QByteArray("[{\"result\":{\"token\":\"novo\",\"auth\":true}}]");
        QTest::newRow("401") << 401 << QByteArray("{\"message\":\"Unauthenticated.\"}");
    }
    void autenticaRecusada() {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        // Token "antigo" with Auth 0 is stored first. A rejected login must leave both memory and
        // file exactly as they were.
        QVERIFY(GravaApiw({{QStringLiteral("Token"), QStringLiteral("antigo")},
                   {QStringLiteral("Auth"), QStringLiteral("0")}}));
        LeConfigApi();
        servico_->enfileira("auth/painel", status, corpo);
        QVERIFY(!AutenticaPainel(Email, Senha));
        QCOMPARE(Token(), QStringLiteral("antigo"));
        QVERIFY(!Auth());
        QCOMPARE(LeApiw(QStringLiteral("Token")), QStringLiteral("antigo"));
        QCOMPARE(LeApiw(QStringLiteral("Auth")), QStringLiteral("0"));
    }

    void enviaArquivoCorpoExato() {
        QVERIFY(GravaApiw({{QStringLiteral("Token"), QStringLiteral("tok-9")},
                   {QStringLiteral("Auth"), QStringLiteral("1")}}));
        LeConfigApi();
        servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false, QStringLiteral("enviado")));

        // Quote, backslash and #IDBOT# are sent as given; the phone is not expanded or escaped
        // into other text.
        const QString fone = QStringLiteral("55\"11\\9#IDBOT#");
        // The traced result is in the comparison below. Each CRLF becomes LF, and any other lone
        // CR or LF is dropped. So "um\nsó" becomes "umsó", "só\rfim" becomes "sófim", and "\r\r\n"
        // becomes a single "\n". Braces and #FONE# or #CAPTION# stay literal.
        const QString legenda =
            QStringLiteral("Empresa: *Ouro \"Fino\"*\r\nC:\\pasta\\x {{nome}} #FONE# \"#CAPTION#\"\r\n"
                           "um\nsó\rfim\r\r\nção");
        // 5000 bytes of 0xFF are not valid UTF-8, so the base64 must be taken from the raw bytes.
        QByteArray conteudo("%PDF-1.4\n");
        conteudo.append(QByteArray(5000, '\xff'));
        const RespostaApi r =
            EnviaArquivoBot(fone, IdBot(), Email, legenda, QStringLiteral("Extrato_12.PDF"), conteudo);
        QCOMPARE(r.status, 200);
        QVERIFY(RespostaOk(r));

        const auto reqs = servico_->requisicoes("send-file-64");
        QCOMPARE(reqs.size(), 1);
        const auto& q = reqs.first();
        QCOMPARE(q.metodo, QByteArray("POST"));
        QCOMPARE(q.cabecalho("authorization"), QByteArray("Bearer tok-9"));
        QVERIFY(q.jsonValido);
        const QJsonObject o = q.objeto();
        // Exactly seven members, no more.
        QCOMPARE(o.keys().size(), 7);
        QCOMPARE(o.value("fone").toString(), fone);
        QCOMPARE(o.value("bot_id").toString(), IdPadrao);
        QCOMPARE(o.value("user").toString(), Email);
        QCOMPARE(o.value("caption").toString(),
                 QStringLiteral(
                     "Empresa: *Ouro \"Fino\"*\nC:\\pasta\\x {{nome}} #FONE# \"#CAPTION#\"\numsófim\nção"));
        QCOMPARE(o.value("file").toString(),
                 QStringLiteral("data:application/pdf;base64,") + QString::fromLatin1(conteudo.toBase64()));
        // "Extrato_12.PDF" loses its extension for name. The upper-case PDF still gives the
        // application/pdf header and type "document".
        QCOMPARE(o.value("name").toString(), QStringLiteral("Extrato_12"));
        QCOMPARE(o.value("type").toString(), QStringLiteral("document"));
        const auto p = posicoes(q.corpo, {"fone", "bot_id", "user", "caption", "file", "name", "type"});
        // The first 200 bytes of the body are printed when the order check fails.
        QVERIFY2(std::is_sorted(p.begin(), p.end()) && p.first() == 1, q.corpo.left(200).constData());
    }

    // Known extensions map to fixed MIME types whatever their case, and only the last dot counts
    // ("rel.2024.pdf" keeps "rel.2024"). An unknown one goes under application/, as in xlsx. A dot
    // inside a folder part is not an extension: those paths get "application/" with an empty
    // subtype and keep their full name.
    void cabecalhoENome_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("cabecalho");
        QTest::addColumn<QString>("nome");
        QTest::newRow("pdf") << "extrato.pdf"
                             << "data:application/pdf;base64,"
                             << "extrato";
        QTest::newRow("PDF maiusculo") << "EXTRATO.PDF"
                                       << "data:application/pdf;base64,"
                                       << "EXTRATO";
        QTest::newRow("dois pontos") << "rel.2024.pdf"
                                     << "data:application/pdf;base64,"
                                     << "rel.2024";
        QTest::newRow("mp3") << "a.mp3"
                             << "data:audio/mp3;base64,"
                             << "a";
        QTest::newRow("ogg") << "a.Ogg"
                             << "data:audio/ogg;base64,"
                             << "a";
        QTest::newRow("avi") << "v.avi"
                             << "data:video/avi;base64,"
                             << "v";
        QTest::newRow("mpeg") << "v.mpeg"
                              << "data:video/mpeg;base64,"
                              << "v";
        QTest::newRow("png") << "q.png"
                             << "data:image/png;base64,"
                             << "q";
        QTest::newRow("jpeg") << "foto.jpeg"
                              << "data:image/jpeg;base64,"
                              << "foto";
        QTest::newRow("outro") << "planilha.xlsx"
                               << "data:application/xlsx;base64,"
                               << "planilha";
        QTest::newRow("sem extensao") << "c:\\dir.v\\arquivo"
                                      << "data:application/;base64,"
                                      << "c:\\dir.v\\arquivo";
        QTest::newRow("ponto na pasta") << "pdf.d/arquivo"
                                        << "data:application/;base64,"
                                        << "pdf.d/arquivo";
    }
    void cabecalhoENome() {
        QFETCH(QString, arquivo);
        QFETCH(QString, cabecalho);
        QFETCH(QString, nome);
        QCOMPARE(CabecalhoDataUri(arquivo), cabecalho);
        QCOMPARE(NomeSemExtensao(arquivo), nome);
    }

    // A text is JSON only if it parses whole with no leading blank. It is a good answer only when
    // it is JSON and its error member is false; HTML, empty, truncated and plain text are simply
    // not OK.
    void ehJsonERespostaOk_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("ok") << "{\"error\":false,\"message\":\"x\"}" << true << true;
        QTest::newRow("erro") << "{\"error\":true}" << true << false;
        QTest::newRow("html") << "<html></html>" << false << false;
        QTest::newRow("vazio") << "" << false << false;
        QTest::newRow("branco antes") << " {\"error\":false}" << false << false;
        QTest::newRow("quebrado") << "{\"error\":false" << false << false;
        QTest::newRow("texto nao json") << "ok" << false << false;
    }
    void ehJsonERespostaOk() {
        QFETCH(QString, texto);
        QFETCH(bool, json);
        QFETCH(bool, ok);
        QCOMPARE(EhJson(texto), json);
        QCOMPARE(RespostaOk(texto), ok);
        // A 200 answer is judged by its body just like the bare text.
        QCOMPARE(RespostaOk(RespostaApi{200, texto}), ok);
    }

    void respostaOkExigeStatusEErro() {
        // A JSON string that begins with "{ counts as JSON, but no answer of the service.
        QVERIFY(EhJson(QStringLiteral("\"{abc}\"")));
        QVERIFY(!EhJson(QStringLiteral("\"abc\"")));
        for (const QString& t : {QStringLiteral("\"{abc}\""), QStringLiteral("[1]"), QStringLiteral("{}"),
                                 QStringLiteral("{\"error\":\"false\"}")}) {
            // Unlike the non-JSON texts, these make RespostaOk throw instead of returning false: a
            // JSON string, an array, an object without error, and error given as the string
            // "false".
            QVERIFY2(!falha([&] { RespostaOk(t); }).isEmpty(), qPrintable(t));
        }
        // An unauthorised or failed request is never an acknowledged send, whatever its body.
        QVERIFY(!RespostaOk(RespostaApi{401, QStringLiteral("{\"error\":false}")}));
        QVERIFY(!RespostaOk(RespostaApi{500, QStringLiteral("{\"error\":false}")}));
        QVERIFY(!RespostaOk(RespostaApi{401, QStringLiteral("{\"message\":\"Unauthenticated.\"}")}));
    }

    // Rows where the send is refused by the service or cannot be read. EnviaArquivoBot returns the
    // status and body unchanged instead of throwing.
    void falhaDeEnvio_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        QTest::newRow("error true") << 200
                                    << FakeBotService::corpoErro(true, QStringLiteral("numero invalido"));
        QTest::newRow("401") << 401 << QByteArray("{\"message\":\"Unauthenticated.\"}");
        QTest::newRow("500 sem corpo") << 500 << QByteArray();
        QTest::newRow("nao json") << 200 << QByteArray("<html>Bad gateway</html>");
    }
    void falhaDeEnvio() {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        servico_->enfileira("send-file-64", status, corpo);
        const RespostaApi r = EnviaArquivoBot("5511", IdBot(), Email, "oi", "a.pdf", "x");
        QCOMPARE(r.status, status);
        // The body comes back byte for byte, the empty one included.
        QCOMPARE(r.texto.toUtf8(), corpo);
        QVERIFY(!RespostaOk(r));
    }

    void falhasDeTransporte() {
        qint64 ms = 0;
        // Nothing listens.
        configura(FakeBotService::urlRecusada(), 3000, 5000);
        const QString recusada = falha([] { AutenticaPainel(Email, Senha); }, &ms);
        QVERIFY2(recusada.startsWith(QStringLiteral("O serviço do WhatsApp (127.0.0.1) recusou a conexão.")),
                 qPrintable(recusada));
        QVERIFY2(!recusada.contains(QStringLiteral("refused"), Qt::CaseInsensitive), qPrintable(recusada));
        QVERIFY(ms < 3000);

        // The service takes the whole request and never answers in time: not confirmed, as it may
        // have been done.
        configura(servico_->url(), 3000, 400);
        servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false), 3000);
        bool semConfirmacao = false;
        const QString lenta = falha(
            [&] {
                try {
                    EnviaArquivoBot("55", IdBot(), Email, "x", "a.pdf", "x");
                } catch (const ErroSemConfirmacao&) {
                    semConfirmacao = true;
                    throw;
                }
            },
            &ms);
        QVERIFY2(lenta.contains(QStringLiteral("recebeu o pedido, mas não respondeu em 400 ms")),
                 qPrintable(lenta));
        QVERIFY(semConfirmacao);
        // The failure comes near the 400 ms limit, not after the service's 3000 ms delay.
        QVERIFY(ms >= 350 && ms < 2500);
        // The send that timed out is not repeated.
        QCOMPARE(servico_->requisicoes("send-file-64").size(), 1);

        // The connection is dropped without an answer.
        configura(servico_->url(), 3000, 5000);
        // (Qt sends a request once more when the connection closes before any answer.)
        servico_->enfileiraQueda("start-bot");
        // Both drops are used up: the two requests recorded below are the first try and Qt's
        // resend.
        servico_->enfileiraQueda("start-bot");
        QString qr, status;
        QVERIFY(!falha([&] { IniciaBot(qr, status, IdBot()); }).isEmpty());
        // On failure neither out value is filled in.
        QVERIFY(qr.isEmpty() && status.isEmpty());
        QCOMPARE(servico_->requisicoes("start-bot").size(), 2);
    }

    // Network failures read in Portuguese, whatever Qt's own text says.
    void textoFalhaRede_data() {
        QTest::addColumn<int>("erro");
        QTest::addColumn<QString>("inicio");
        QTest::newRow("host") << int(QNetworkReply::HostNotFoundError) << "S não foi encontrado na rede.";
        QTest::newRow("recusada") << int(QNetworkReply::ConnectionRefusedError) << "S recusou a conexão.";
        QTest::newRow("tempo") << int(QNetworkReply::TimeoutError) << "S não respondeu a tempo.";
        QTest::newRow("tls") << int(QNetworkReply::SslHandshakeFailedError) << "S não pôde ser acessado com segurança";
        QTest::newRow("proxy") << int(QNetworkReply::ProxyNotFoundError) << "S não pôde ser acessado: o proxy";
        QTest::newRow("rede") << int(QNetworkReply::TemporaryNetworkFailureError)
                              << "S não pôde ser acessado: a rede não está disponível.";
        QTest::newRow("outro") << int(QNetworkReply::ProtocolFailure) << "S não pôde ser acessado (erro de rede 399).";
    }
    void textoFalhaRede() {
        QFETCH(int, erro);
        QFETCH(QString, inicio);
        QVERIFY2(TextoFalhaRede(erro, "S").startsWith(inicio), qPrintable(TextoFalhaRede(erro, "S")));
    }

    // Each fault of the certificate named; the date advice only for a date fault.
    void textoFalhaTls_data() {
        QTest::addColumn<QList<int>>("erros");
        QTest::addColumn<QString>("falhas");
        QTest::addColumn<bool>("conselhoData");
        QTest::newRow("vencido") << QList<int>{QSslError::CertificateExpired}
                                 << "o certificado do serviço está vencido." << true;
        QTest::newRow("ainda nao valido") << QList<int>{QSslError::CertificateNotYetValid}
                                          << "o certificado do serviço ainda não é válido." << true;
        QTest::newRow("auto-assinado")
            << QList<int>{QSslError::SelfSignedCertificate}
            << "o certificado do serviço é auto-assinado e não é confiável." << false;
        QTest::newRow("emissor desconhecido")
            << QList<int>{QSslError::UnableToGetLocalIssuerCertificate,
                          QSslError::UnableToVerifyFirstCertificate}
            << "o certificado do serviço foi emitido por uma autoridade desconhecida." << false;
        QTest::newRow("outro nome") << QList<int>{QSslError::HostNameMismatch}
                                    << "o certificado do serviço foi emitido para outro endereço." << false;
        QTest::newRow("auto-assinado e vencido")
            << QList<int>{QSslError::SelfSignedCertificate, QSslError::CertificateExpired}
            << "o certificado do serviço está vencido; o certificado do serviço é auto-assinado e não é "
               "confiável."
            << true;
        QTest::newRow("sem falha de certificado")
            << QList<int>{} << "a conexão segura (TLS) falhou." << false;
    }
    void textoFalhaTls() {
        QFETCH(QList<int>, erros);
        QFETCH(QString, falhas);
        QFETCH(bool, conselhoData);
        QList<QSslError> lista;
        // The errors carry no certificate; only the codes matter to the text.
        for (const int e : erros)
            lista << QSslError(QSslError::SslError(e));
        const QString t = TextoFalhaTls(lista, "S");
        // The date advice comes once, at the very end, after all faults.
        const QString data = QStringLiteral("\nVerifique a data e a hora do computador.");
        QCOMPARE(t, QStringLiteral("S não pôde ser acessado com segurança: ") + falhas +
                        (conselhoData ? data : QString()));
    }

    // Real handshakes with certificates made now: the box names what is wrong with the certificate.
    void certificadoNoHandshake_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("inicio");
        QTest::addColumn<int>("fim");
        // Signed by an authority the client trusts, else self-signed and untrusted.
        QTest::addColumn<bool>("confiavel");
        QTest::addColumn<QString>("defeito");
        const QString data = QStringLiteral("\nVerifique a data e a hora do computador.");
        QTest::newRow("auto-assinado") << "127.0.0.1" << -3600 << 86400 << false
                                       << "o certificado do serviço é auto-assinado e não é confiável.";
        QTest::newRow("vencido") << "127.0.0.1" << -864000 << -86400 << true
                                 << "o certificado do serviço está vencido." + data;
        QTest::newRow("ainda nao valido") << "127.0.0.1" << 86400 << 864000 << true
                                          << "o certificado do serviço ainda não é válido." + data;
        QTest::newRow("outro endereco") << "bot.exemplo.com.br" << -3600 << 86400 << true
                                        << "o certificado do serviço foi emitido para outro endereço.";
    }
    void certificadoNoHandshake() {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QFETCH(QString, nome);
        QFETCH(int, inicio);
        QFETCH(int, fim);
        QFETCH(bool, confiavel);
        QFETCH(QString, defeito);
        const CertificadoTeste autoridade =
            CriaCertificadoTeste({"Autoridade de Teste"}, -3600, 86400, nullptr, true);
        const CertificadoTeste c =
            CriaCertificadoTeste({nome}, inicio, fim, confiavel ? &autoridade : nullptr);
        QVERIFY(autoridade.valido() && c.valido());
        QSslServer servidor;
        // Starts from the default configuration so only the certificate and key change.
        QSslConfiguration doServidor = QSslConfiguration::defaultConfiguration();
        doServidor.setLocalCertificate(c.certificado);
        doServidor.setPrivateKey(c.chave);
        servidor.setSslConfiguration(doServidor);
        QVERIFY(servidor.listen(QHostAddress::LocalHost, 0));

        const QSslConfiguration padrao = QSslConfiguration::defaultConfiguration();
        // Restores the default SSL configuration even when a check fails and returns early, so
        // later tests do not trust the test authority.
        const auto restaura = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(padrao); });
        if (confiavel) {
            QSslConfiguration comAutoridade = padrao;
            comAutoridade.addCaCertificate(autoridade.certificado);
            QSslConfiguration::setDefaultConfiguration(comAutoridade);
        }
        // Real https, so the local-http exception is switched off.
        configura(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(servidor.serverPort())), 3000, 5000,
                  false);
        const QString m = falha([] { RemoveBot(IdBot()); });
        QCOMPARE(m,
                 QStringLiteral("O serviço do WhatsApp (127.0.0.1) não pôde ser acessado com segurança: ") +
                     defeito);
    }

    // The fake service speaks plain HTTP, so a TLS client never completes the handshake. The 300
    // ms connection limit, far below the 10000 ms total, must end the call and be named in the
    // message. No HTTP request reaches the service.
    void limiteDeConexao() {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        // A peer that takes the connection but never completes the TLS handshake.
        QUrl base = servico_->url();
        base.setScheme(QStringLiteral("https"));
        configura(base, 300, 10000, false);
        qint64 ms = 0;
        const QString m = falha([] { RemoveBot(IdBot()); }, &ms);
        QVERIFY2(m.contains(QStringLiteral("não aceitou a conexão em 300 ms")), qPrintable(m));
        QVERIFY(ms >= 250 && ms < 3000);
        QVERIFY(servico_->requisicoes().isEmpty());
    }

    // The 307 points at another fake service on a different port. It is not followed, and the
    // error text does not leak the token.
    void redirecionamento() {
        // To another origin: not followed, so the token never reaches it.
        FakeBotService outro;
        QVERIFY(GravaApiw({{QStringLiteral("Token"), QStringLiteral("segredo")}}));
        LeConfigApi();
        QUrl destino = outro.url();
        destino.setPath(QStringLiteral("/send-file-64"));
        servico_->enfileiraRedirecionamento("send-file-64", destino, 307);
        outro.enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
        const QString m = falha([] { EnviaArquivoBot("55", IdBot(), Email, "x", "a.pdf", "x"); });
        QVERIFY(!m.isEmpty());
        QVERIFY(!m.contains(QStringLiteral("segredo")));
        // Gives any stray request time to arrive before checking that none did.
        QTest::qWait(100);
        QVERIFY(outro.requisicoes().isEmpty());

        // Within the service's origin: followed.
        QUrl mesma = servico_->url();
        mesma.setPath(QStringLiteral("/v2/bot-get-qrcode/") + IdPadrao);
        // A redirect inside the same origin to /v2/... is followed, and the Authorization header
        // goes with it.
        servico_->enfileiraRedirecionamento("bot-get-qrcode/" + IdPadrao, mesma);
        servico_->enfileira("v2/bot-get-qrcode/" + IdPadrao, 200,
                            FakeBotService::corpoQrCode({}, QStringLiteral("SUCCESSCHAT")));
        QString qr = QStringLiteral("anterior"), status;
        // False because the answer carries no picture, yet the state is still updated.
        QVERIFY(!BuscaQrCodeBot(qr, status, IdBot()));
        QCOMPARE(status, QStringLiteral("SUCCESSCHAT"));
        QCOMPARE(servico_->requisicoes("v2/bot-get-qrcode/" + IdPadrao).first().cabecalho("authorization"),
                 QByteArray("Bearer segredo"));
    }

    void iniciaPausaRemove() {
        // 4000 decoded bytes, above the 3000-byte size BytesImagemQrCode needs before it returns
        // an image.
        const QByteArray png = QByteArray(4000, 'P').toBase64();
        servico_->enfileira(
            "start-bot", 200,
            FakeBotService::corpoInicio(FakeBotService::dataUriPng(png), QStringLiteral("WAITFORLOGIN")));
        servico_->enfileira("pause-bot", 200, FakeBotService::corpoErro(false));
        servico_->enfileira("remove-bot", 500, QByteArray("falhou"));

        QString qr = QStringLiteral("velho"), status = QStringLiteral("velho");
        // The returned QR code is the base64 after the data URI prefix. It is kept in memory and
        // in the file.
        SolicitaInicioBot(qr, status, IdBot());
        QCOMPARE(status, QStringLiteral("WAITFORLOGIN"));
        QCOMPARE(qr, QString::fromLatin1(png));
        QCOMPARE(QrCode(), qr);
        QCOMPARE(LeApiw(QStringLiteral("QrCode")), qr);
        QCOMPARE(BytesImagemQrCode(qr).size(), 4000);

        QVERIFY(RespostaOk(PausaBot(IdBot())));
        // The 500 comes back as a response, not an exception, and the quote in the id is escaped
        // in the body.
        const RespostaApi rem = RemoveBot(QStringLiteral("id\"x"));
        QCOMPARE(rem.status, 500);
        QCOMPARE(rem.texto, QStringLiteral("falhou"));

        const auto reqs = servico_->requisicoes();
        QCOMPARE(reqs.size(), 3);
        const QByteArray id = IdPadrao.toLatin1();
        QCOMPARE(reqs.at(0).caminho, QStringLiteral("start-bot"));
        // Each bot call sends `{"id": "<id>"}` with one blank after the colon.
        QCOMPARE(reqs.at(0).corpo, "{\"id\": \"" + id + "\"}");
        QCOMPARE(reqs.at(1).caminho, QStringLiteral("pause-bot"));
        QCOMPARE(reqs.at(1).corpo, "{\"id\": \"" + id + "\"}");
        QCOMPARE(reqs.at(2).caminho, QStringLiteral("remove-bot"));
        QCOMPARE(reqs.at(2).corpo, QByteArray("{\"id\": \"id\\\"x\"}"));
        for (const auto& r : reqs)
            QCOMPARE(r.metodo, QByteArray("POST"));
    }

    void iniciaBotMantemOQueNaoVeio() {
        // No state in the answer: both kept.
        servico_->enfileira("start-bot", 200, FakeBotService::corpoErro(false));
        // A state without a picture: the state changes, the QR code is kept.
        servico_->enfileira("start-bot", 200, FakeBotService::corpoInicio({}, QStringLiteral("SUCCESSCHAT")));
        // Not JSON.
        servico_->enfileira("start-bot", 502, "<html>qrcode_status</html>");
        // Three answers are queued and used in order, one per call.
        QString qr = QStringLiteral("q0"), status = QStringLiteral("s0");
        IniciaBot(qr, status, IdBot());
        QCOMPARE(qr, QStringLiteral("q0"));
        QCOMPARE(status, QStringLiteral("s0"));
        IniciaBot(qr, status, IdBot());
        QCOMPARE(qr, QStringLiteral("q0"));
        QCOMPARE(status, QStringLiteral("SUCCESSCHAT"));
        // The 502 HTML answer does not throw and leaves the state alone. The stored QR code is
        // still empty, as init left it.
        IniciaBot(qr, status, IdBot());
        QCOMPARE(status, QStringLiteral("SUCCESSCHAT"));
        QVERIFY(QrCode().isEmpty());

        // The state named but the picture member missing: the answer cannot be read.
        servico_->enfileira("start-bot", 200, "{\"qrcode_status\":\"x\"}");
        QVERIFY(!falha([&] { IniciaBot(qr, status, IdBot()); }).isEmpty());
    }

    // Every row answers 200. A data URI with no payload still counts as came, with an empty QR
    // code. A non-JSON or empty body returns false, keeps the QR code and empties the state. The
    // "sem data" row uses the start-bot answer shape and is still read.
    void buscaQrCode_data() {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<bool>("veio");
        QTest::addColumn<QString>("qr");     // the out QR code afterwards (was "anterior")
        QTest::addColumn<QString>("status"); // the out state afterwards
        const QByteArray png = QByteArray(3500, 'Q').toBase64();
        QTest::newRow("com qr") << FakeBotService::corpoQrCode(FakeBotService::dataUriPng(png),
                                                               "WAITFORLOGIN")
                                << true << QString::fromLatin1(png) << "WAITFORLOGIN";
        QTest::newRow("sem qr") << FakeBotService::corpoQrCode({}, "SUCCESSCHAT") << false << "anterior"
                                << "SUCCESSCHAT";
        QTest::newRow("so estado") << QByteArray("{\"data\":{\"qrcode_status\":\"NOTLOGGED\"}}") << false
                                   << "anterior"
                                   << "NOTLOGGED";
        QTest::newRow("qr curto") << FakeBotService::corpoQrCode("data:image/png;base64,", "WAITFORLOGIN")
                                  << true << ""
                                  << "WAITFORLOGIN";
        QTest::newRow("sem data") << FakeBotService::corpoInicio("data:image/png;base64,QUJD", "X") << true
                                  << "QUJD"
                                  << "X";
        QTest::newRow("nao json") << QByteArray("Service Unavailable") << false << "anterior"
                                  << "";
        QTest::newRow("vazia") << QByteArray() << false << "anterior"
                               << "";
    }
    void buscaQrCode() {
        QFETCH(QByteArray, corpo);
        QFETCH(bool, veio);
        QFETCH(QString, qr);
        QFETCH(QString, status);
        // A QR code is stored first, so the test can see whether the answer replaces it. When
        // nothing came, memory and file both keep "guardado".
        GravaQrCode(QStringLiteral("guardado"));
        servico_->enfileira("bot-get-qrcode/" + IdPadrao, 200, corpo);
        QString q = QStringLiteral("anterior"), s = QStringLiteral("velho");
        QCOMPARE(BuscaQrCodeBot(q, s, IdBot()), veio);
        QCOMPARE(q, qr);
        QCOMPARE(s, status);
        QCOMPARE(QrCode(), veio ? qr : QStringLiteral("guardado"));
        QCOMPARE(LeApiw(QStringLiteral("QrCode")), QrCode());

        const auto reqs = servico_->requisicoes();
        QCOMPARE(reqs.size(), 1);
        // The QR code is fetched with GET and no body.
        QCOMPARE(reqs.first().metodo, QByteArray("GET"));
        QCOMPARE(reqs.first().caminho, "bot-get-qrcode/" + IdPadrao);
        QVERIFY(reqs.first().corpo.isEmpty());
    }

    void buscaQrCodeDeOutraThread() {
        // The QR-code screen polls from a thread of its own while the main thread goes on.
        const QByteArray png = QByteArray(3200, 'T').toBase64();
        servico_->enfileira("bot-get-qrcode/" + IdPadrao, 200,
                            FakeBotService::corpoQrCode(FakeBotService::dataUriPng(png), "WAITFORLOGIN"), 50);
        bool veio = false;
        QString q, s, erro;
        // The lambda writes to these locals, which stay alive because the thread is waited for
        // before the function returns.
        std::unique_ptr<QThread> t(QThread::create([&] {
            try {
                veio = BuscaQrCodeBot(q, s, IdPadrao);
            } catch (const ErroApi& e) {
                erro = e.mensagem();
            }
        }));
        t->start();
        QDeadlineTimer prazo(5000);
        while (!t->isFinished() && !prazo.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Fails if the deadline passed with the thread still running.
        QVERIFY(t->wait(1000));
        QCOMPARE(erro, QString());
        QVERIFY(veio);
        QCOMPARE(q, QString::fromLatin1(png));
        QCOMPARE(s, QStringLiteral("WAITFORLOGIN"));
        QCOMPARE(QrCode(), q);
    }

    // The service records the id whole inside the path. "../" was not resolved to a parent folder
    // and "?y=1" was not split off as a query. The string "data" in the answer then makes the call
    // throw.
    void buscaQrCodeIdNoCaminho() {
        // A bot id edited by hand cannot reach another path or add a query.
        const QString id = QStringLiteral("../x?y=1");
        servico_->enfileira("bot-get-qrcode/" + id, 200, "{\"data\":\"texto\"}");
        QString q, s;
        QVERIFY(!falha([&] { BuscaQrCodeBot(q, s, id); }).isEmpty());
        QCOMPARE(servico_->requisicoes().first().caminho, "bot-get-qrcode/" + id);
    }

    void leConfigApi() {
        // No file: the defaults.
        LeConfigApi();
        QCOMPARE(Token(), QString());
        QCOMPARE(QrCode(), QString());
        QCOMPARE(IdBot(), IdPadrao);
        QVERIFY(!Auth());
        // With no file the date defaults to now.
        QVERIFY(qAbs(Data().secsTo(QDateTime::currentDateTime())) < 5);

        // A file of the older program: the date as days since 30/12/1899 with a decimal comma.
        QVERIFY(GravaApiw({{QStringLiteral("Token"), QStringLiteral("t")},
                   {QStringLiteral("Data"), QStringLiteral("45292,75")},
                   {QStringLiteral("Auth"), QStringLiteral("1")},
                   {QStringLiteral("IdBot"), QStringLiteral("ffffffffffffffffffffffff")}}));
        LeConfigApi();
        // Worked example: day 45292 counted from 30/12/1899 is 1 January 2024, and ,75 of a day is
        // 18 hours, hence 18:00.
        QCOMPARE(Data(), QDateTime(QDate(2024, 1, 1), QTime(18, 0)));
        QVERIFY(Auth());
        QCOMPARE(IdBot(), QStringLiteral("ffffffffffffffffffffffff"));

        // Afterwards Auth reads false in memory and again after reloading, while the token
        // survives. The file stays closed to group and others.
        GravaAutenticado();
        QVERIFY(!Auth());
        LeConfigApi();
        QVERIFY(!Auth());
        QCOMPARE(Token(), QStringLiteral("t"));
        QCOMPARE(QFile::permissions(ArquivoConfigApi()) & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
    }

    void imagemQrCode() {
        // 3000 decoded bytes give no image and 3001 give the bytes, so only images larger than
        // 3000 bytes come back. An empty string gives empty bytes.
        QCOMPARE(BytesImagemQrCode(QString::fromLatin1(QByteArray(3000, 'a').toBase64())), QByteArray());
        QCOMPARE(BytesImagemQrCode(QString::fromLatin1(QByteArray(3001, 'a').toBase64())),
                 QByteArray(3001, 'a'));
        QCOMPARE(BytesImagemQrCode(QString()), QByteArray());
    }
};

// Runs the tests with a QCoreApplication and no GUI. The .moc include follows because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TstUwappapi)
#include "tst_uwappapi.moc"
