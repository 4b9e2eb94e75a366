// The WhatsApp send entry of the data module against a scripted bot service and a real database.

#include "core/enviawhatsapp.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/uwappapi.h"
#include "support/fakebotservice.h"
#include "support/testdatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace uwappapi;

namespace {

// Credentials handed to the client by configura; the sign-in request must carry them in its email
// and password fields.
const QString Email = QStringLiteral("envios@exemplo.com.br");
const QString Senha = QStringLiteral("s3nh4");
// Bytes of the test file: a PDF header, 3000 filler bytes and an EOF marker; the send must carry
// them base64-encoded, and the log row must store them unchanged.
const QByteArray Pdf = QByteArray("%PDF-1.4\n") + QByteArray(3000, '\x9c') + QByteArray("\n%%EOF");

// One row of wbotmensagemaenviar as read back by log(); contato stays a db::Value so a null
// contact id can be told apart from a number.
struct LinhaLog {
    QByteArray arquivo;
    QString arquivoNome;
    QString enviada;
    QString mensagem;
    QString telefone;
    db::Value contato;
};

} // namespace

// Fixture sharing one temporary folder, one test database and one data module across the whole
// run, with a fresh scripted bot service for each test function.
class TstEnviaWhatsApp : public QObject {
    Q_OBJECT

    QTemporaryDir pasta_;
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<FakeBotService> servico_;
    // Full path of the PDF that initTestCase writes once.
    QString pdf_;

    // Points the client at base with the test credentials; the two limits are in milliseconds,
    // default to 3000 and 5000, and limites passes shorter ones.
    void configura(const QUrl& base, int conexaoMs = 3000, int totalMs = 5000) {
        ConfiguraClienteWhatsApp(base, Email, Senha, conexaoMs, totalMs);
    }

    // Reads the stored Auth flag back from the API settings; the tests expect "1" or "0", matching
    // Auth() in memory.
    static QString authNoArquivo() {
        return LeApiw(QStringLiteral("Auth"));
    }

    void executa(const QString& sql) { base_->executa(sql); }

    // Reads the log table in its own transaction on the test database's connection, ordered by id;
    // naoMexeNaTransacaoDaTela relies on this read being separate from the data module's main
    // transaction.
    QList<LinhaLog> log() {
        db::Transaction t(base_->conexao());
        db::Query q(t, QStringLiteral("select * from wbotmensagemaenviar order by id"));
        q.execute();
        QList<LinhaLog> l;
        while (q.next())
            l.append({q.asBlob("ARQUIVO"), q.asString("ARQUIVONOME"), q.asString("ENVIADA"),
                      q.asString("MENSAGEM"), q.asString("TELEFONE"), q.value("WBOTCONTATO_ID")});
        q.close();
        t.commit();
        return l;
    }

private slots:
    void initTestCase() {
        QVERIFY(pasta_.isValid());
        // The session's system folder is set to the temporary folder, trailing slash included,
        // before the data module is created.
        sessao().PastaSistema = pasta_.path() + u'/';
        base_ = std::make_unique<TestDatabase>();
        dm_ = std::make_unique<TDM>();
        // The data module connects to the same database that the checks read from.
        dm_->AbreConexoes(base_->params());
        // The upper-case .PDF extension lets requisicaoDoEnvio check that the sent name drops it
        // while the logged name keeps it.
        pdf_ = pasta_.filePath(QStringLiteral("Extrato_Cliente_12.PDF"));
        QFile f(pdf_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Pdf);
    }

    void cleanupTestCase() {
        // The data module is released before the database it is connected to.
        dm_.reset();
        base_.reset();
    }

    void init() {
        // Deleting the API settings file and clearing the in-memory state makes each test start
        // with no token and Auth false, unless the test writes a session itself.
        QFile::remove(ArquivoConfigApi());
        LimpaEstadoApi();
        // A new service per test starts with no queued replies and no recorded requests.
        servico_ = std::make_unique<FakeBotService>();
        configura(servico_->url());
        Sessao& s = sessao();
        // Company fields from which the caption header is built.
        s.EmpFantasia = QStringLiteral("OURO FINO");
        s.EmpRazaoSocial = QStringLiteral("OURO FINO COMERCIO LTDA");
        s.ResponsavelEmp = QStringLiteral("Ana");
        s.FoneEmp = QStringLiteral("(65) 3333-4444");
        executa(QStringLiteral("delete from wbotmensagemaenviar"));
        executa(QStringLiteral("delete from wbotcontato"));
        // Contact 1 supplies the phone and agenda name that the sends and their log rows are
        // checked against.
        executa(QStringLiteral("insert into wbotcontato (id, nome, nome_agenda, telefone) "
                               "values (1, 'Fulano de Tal', 'Fulano', '5565999990001')"));
    }

    void cleanup() {
        // A test that leaves the main transaction open has it rolled back, so its pending rows do
        // not reach the next test.
        if (dm_->trans().isActive())
            dm_->trans().rollback();
        servico_.reset();
        EsqueceConfigServico();
    }

    // Signed out and the sign-in refused: the file still goes, with "Bearer " and no token.
    void requisicaoDoEnvio() {
        // Replies are queued per path and consumed in order: the sign-in answers with an empty
        // token and a false flag, and the send answers with error false.
        servico_->enfileira("auth/painel", 200, FakeBotService::corpoLogin({}, false));
        servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
        const QString mensagem = QStringLiteral("Ficha Vrb\r\nCliente 12 - JOSÉ \"ZÉ\"");
        // The public entry returns true although the sign-in failed, because the service accepted
        // the file.
        QVERIFY(EnviaArquivoWhatsApp(1, mensagem, pdf_));

        const auto reqs = servico_->requisicoes();
        // Exactly two requests reach the service: the sign-in and the send.
        QCOMPARE(reqs.size(), 2);
        QCOMPARE(reqs[0].caminho, QStringLiteral("auth/painel"));
        QCOMPARE(reqs[0].objeto().value("email").toString(), Email);
        QCOMPARE(reqs[0].objeto().value("password").toString(), Senha);

        const auto& r = reqs[1];
        QCOMPARE(r.caminho, QStringLiteral("send-file-64"));
        QCOMPARE(r.metodo, QByteArray("POST"));
        QCOMPARE(r.cabecalho("authorization"),
                 QByteArray("Bearer")); // "Bearer " + empty token, blank trimmed
        QCOMPARE(r.cabecalho("user-agent"), QByteArray("Mozilla 5.0 (compatible ct)"));
        QCOMPARE(r.cabecalho("content-type"), QByteArray("application/json; charset=utf-8"));
        QVERIFY(r.jsonValido);
        const QJsonObject o = r.objeto();
        // The body has exactly seven keys, so any extra field fails the test.
        QCOMPARE(o.keys().size(), 7);
        QCOMPARE(o.value("fone").toString(), QStringLiteral("5565999990001"));
        QCOMPARE(o.value("bot_id").toString(), QString::fromLatin1(IdBotPadrao));
        QCOMPARE(o.value("user").toString(), Email);
        // The caption is the header lines built from the session followed by the message, with
        // every CR LF turned into LF.
        QCOMPARE(o.value("caption").toString(),
                 QStringLiteral("Empresa: *OURO FINO*\nResponsável: *Ana*\nTelefone: *(65) 3333-4444*\n"
                                "Ficha Vrb\nCliente 12 - JOSÉ \"ZÉ\""));
        // The file travels as a data URL: the PDF media type followed by the base64 of the bytes
        // written by initTestCase.
        QCOMPARE(o.value("file").toString(),
                 QStringLiteral("data:application/pdf;base64,") + QString::fromLatin1(Pdf.toBase64()));
        // name is the file name without its folder or extension.
        QCOMPARE(o.value("name").toString(), QStringLiteral("Extrato_Cliente_12"));
        QCOMPARE(o.value("type").toString(), QStringLiteral("document"));

        // Logged: the message as typed, not the caption; the file under its name without folder.
        const auto l = log();
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].arquivo, Pdf);
        QCOMPARE(l[0].arquivoNome, QStringLiteral("Extrato_Cliente_12.PDF"));
        // ENVIADA is "N" in the new row even though the service accepted the file.
        QCOMPARE(l[0].enviada, QStringLiteral("N"));
        QCOMPARE(l[0].mensagem, mensagem);
        QCOMPARE(l[0].telefone, QStringLiteral("5565999990001"));
        // The contact id comes back as a 64-bit integer.
        QCOMPARE(std::get<qint64>(l[0].contato), qint64(1));
    }

    // Text outside the database's own character set (an emoji) is sent and logged as typed.
    void mensagemComEmoji() {
        // Stores token tok with Auth true and reloads the settings, so the send goes out without a
        // sign-in request.
        QVERIFY(GravaApiwSessao(QStringLiteral("tok"), true));
        LeConfigApi();
        servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
        const QString mensagem = QStringLiteral("Segue o extrato \U0001F44D obrigado \u2714 (ação)");
        // Arguments go connection, contact, phone, file, message; with contact 1 and an empty
        // phone, the contact's own phone is used.
        const ResultadoEnvioWhatsApp r =
            EnviaArquivoWhatsAppResultado(dm_->Con, 1, {}, pdf_, mensagem);
        // On failure, the error text is printed with the check.
        QVERIFY2(r.enviado, qPrintable(r.erro));
        QVERIFY(r.erro.isEmpty());
        // The caption ends with the message, after the header lines.
        QVERIFY(servico_->requisicoes().last().objeto().value("caption").toString().endsWith(mensagem));
        const auto l = log();
        QCOMPARE(l.size(), 1);
        // The emoji and the check mark come back from the database unchanged.
        QCOMPARE(l[0].mensagem, mensagem);
    }

    void respostas_data() {
        // caso selects what the service does and contato the contact id; the rest is expected:
        // whether the file was sent, how many send requests reached the service, Auth afterwards,
        // and the phone in the log row.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("contato");
        QTest::addColumn<bool>("enviado");
        QTest::addColumn<int>("requisicoes");
        QTest::addColumn<bool>("authDepois");
        QTest::addColumn<QString>("telefoneLog");

        QTest::newRow("aceita") << "aceita" << 1 << true << 1 << true << "5565999990001";
        // A refusal, a body that is not JSON and an HTTP 401 all clear Auth; a transport failure
        // and a file that does not exist send nothing and keep it.
        QTest::newRow("error true") << "error" << 1 << false << 1 << false << "";
        QTest::newRow("nao json") << "naojson" << 1 << false << 1 << false << "";
        QTest::newRow("401 json") << "401" << 1 << false << 1 << false << "";
        QTest::newRow("erro de transporte") << "transporte" << 1 << false << 0 << true << "";
        QTest::newRow("arquivo ausente") << "semarquivo" << 1 << false << 0 << true << "";
        // No row for the id: sent with an empty phone, as the service decides.
        QTest::newRow("contato desconhecido") << "aceita" << 77 << true << 1 << true << "";
    }
    void respostas() {
        QFETCH(QString, caso);
        QFETCH(int, contato);
        QFETCH(bool, enviado);
        QFETCH(int, requisicoes);
        QFETCH(bool, authDepois);
        QFETCH(QString, telefoneLog);

        // The token written here means no case expects a sign-in request; only the send reply is
        // scripted.
        QVERIFY(GravaApiwSessao(QStringLiteral("tok"), true));
        LeConfigApi();
        QString arquivo = pdf_;
        if (caso == u"aceita")
            servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
        else if (caso == u"error")
            servico_->enfileira("send-file-64", 200,
                                FakeBotService::corpoErro(true, QStringLiteral("fone invalido")));
        else if (caso == u"naojson")
            servico_->enfileira("send-file-64", 200, QByteArray("<html>Bad gateway</html>"));
        else if (caso == u"401")
            servico_->enfileira("send-file-64", 401,
                                QByteArray("{\"error\":false,\"message\":\"Unauthenticated.\"}"));
        else if (caso == u"transporte")
            configura(FakeBotService::urlRecusada());
        else if (caso == u"semarquivo")
            arquivo = pasta_.filePath(QStringLiteral("nao-existe.pdf"));

        const ResultadoEnvioWhatsApp r =
            EnviaArquivoWhatsAppResultado(dm_->Con, contato, {}, arquivo, QStringLiteral("oi"));
        QCOMPARE(r.enviado, enviado);
        // An error text appears exactly when the send failed, and no case here fails to write the
        // log row.
        QCOMPARE(r.erro.isEmpty(), enviado);
        QVERIFY(r.erroRegistro.isEmpty());
        QCOMPARE(servico_->requisicoes("send-file-64").size(), requisicoes);
        QVERIFY(servico_->requisicoes("auth/painel").isEmpty());
        // After every case, Auth in memory and the stored flag must agree.
        QCOMPARE(Auth(), authDepois);
        QCOMPARE(authNoArquivo(), authDepois ? QStringLiteral("1") : QStringLiteral("0"));
        // r.contato carries the agenda name of contact 1 and stays empty for an id that has no
        // row.
        QCOMPARE(r.contato, contato == 1 ? QStringLiteral("Fulano") : QString());

        const auto l = log();
        // A log row is written only for an accepted send.
        QCOMPARE(l.size(), enviado ? 1 : 0);
        if (enviado) {
            QCOMPARE(l[0].telefone, telefoneLog);
            QCOMPARE(std::get<qint64>(l[0].contato), qint64(contato));
            // idMensagem is positive once the row exists.
            QCOMPARE(r.idMensagem > 0, true);
        }
        // The public routine answers the same.
        if (caso == u"semarquivo" || caso == u"transporte")
            QCOMPARE(EnviaArquivoWhatsApp(contato, QStringLiteral("oi"), arquivo), false);
    }

    // A phone given and no contact: the row keeps the phone and a null contact id.
    void semContato() {
        QVERIFY(GravaApiwSessao(QStringLiteral("tok"), true));
        servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
        // Contact 0 with an explicit phone: the phone goes to the service exactly as given.
        QVERIFY(EnviaArquivoWhatsAppTelefone(0, QStringLiteral("5511988887777"), pdf_, QStringLiteral("x")));
        QCOMPARE(servico_->requisicoes("send-file-64").first().objeto().value("fone").toString(),
                 QStringLiteral("5511988887777"));
        const auto l = log();
        QCOMPARE(l.size(), 1);
        // The contact id column is null, not 0.
        QVERIFY(db::isNull(l[0].contato));
        QCOMPARE(l[0].telefone, QStringLiteral("5511988887777"));
    }

    void legenda_data() {
        // Expected captions: one header line for each non-empty field, EmpRazaoSocial when
        // EmpFantasia is empty, lines joined by CR LF, and the message last.
        QTest::addColumn<QString>("fantasia");
        QTest::addColumn<QString>("responsavel");
        QTest::addColumn<QString>("fone");
        QTest::addColumn<QString>("esperada");
        QTest::newRow("completa") << "OURO FINO"
                                  << "Ana"
                                  << "3333"
                                  << "Empresa: *OURO FINO*\r\nResponsável: *Ana*\r\nTelefone: *3333*\r\nmsg";
        QTest::newRow("sem responsavel nem fone") << "OURO FINO"
                                                  << ""
                                                  << ""
                                                  << "Empresa: *OURO FINO*\r\nmsg";
        QTest::newRow("sem responsavel") << "OURO FINO"
                                         << ""
                                         << "3333"
                                         << "Empresa: *OURO FINO*\r\nTelefone: *3333*\r\nmsg";
        // With EmpFantasia empty, the Empresa line takes the EmpRazaoSocial value set in init.
        QTest::newRow("sem fantasia") << ""
                                      << "Ana"
                                      << ""
                                      << "Empresa: *OURO FINO COMERCIO LTDA*\r\nResponsável: *Ana*\r\nmsg";
    }
    void legenda() {
        QFETCH(QString, fantasia);
        QFETCH(QString, responsavel);
        QFETCH(QString, fone);
        QFETCH(QString, esperada);
        Sessao& s = sessao();
        s.EmpFantasia = fantasia;
        s.ResponsavelEmp = responsavel;
        s.FoneEmp = fone;
        // LegendaWhatsApp builds the caption from the session alone, with CR LF line breaks.
        QCOMPARE(LegendaWhatsApp(s, QStringLiteral("msg")), esperada);

        // As it reaches the service: CR LF as a line break.
        QVERIFY(GravaApiwSessao(QStringLiteral("tok"), true));
        servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
        QVERIFY(EnviaArquivoWhatsApp(1, QStringLiteral("msg"), pdf_));
        QCOMPARE(servico_->requisicoes("send-file-64").first().objeto().value("caption").toString(),
                 QString(esperada).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }

    // A refused send clears Auth; the next send signs in first and goes with the new token.
    void recusaExigeNovoLogin() {
        // The stored token velho is used first, and the refusal then clears Auth both in memory
        // and in the stored settings.
        QVERIFY(GravaApiwSessao(QStringLiteral("velho"), true));
        servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(true));
        QVERIFY(!EnviaArquivoWhatsApp(1, QStringLiteral("a"), pdf_));
        QVERIFY(!Auth());
        QCOMPARE(authNoArquivo(), QStringLiteral("0"));

        // With Auth false, the next send signs in first, and the token from that reply replaces
        // the old one.
        servico_->enfileira("auth/painel", 200, FakeBotService::corpoLogin(QStringLiteral("novo"), true));
        servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
        QVERIFY(EnviaArquivoWhatsApp(1, QStringLiteral("b"), pdf_));
        const auto reqs = servico_->requisicoes();
        // Three requests in all: the refused send, the sign-in and the accepted send.
        QCOMPARE(reqs.size(), 3);
        QCOMPARE(reqs[0].cabecalho("authorization"), QByteArray("Bearer velho"));
        QCOMPARE(reqs[1].caminho, QStringLiteral("auth/painel"));
        QCOMPARE(reqs[2].caminho, QStringLiteral("send-file-64"));
        QCOMPARE(reqs[2].cabecalho("authorization"), QByteArray("Bearer novo"));
        QVERIFY(Auth());
        // Only the accepted send leaves a log row.
        QCOMPARE(log().size(), 1);
    }

    // A service that refuses the connection ends as a failed send, one that never answers as an
    // unconfirmed one, both within the limits.
    void limites() {
        QVERIFY(GravaApiwSessao(QStringLiteral("tok"), true));
        QElapsedTimer t;

        // A refused connection fails quickly, under the 3000 ms connection limit, is not counted
        // as unconfirmed, and its error starts with "Erro: ".
        configura(FakeBotService::urlRecusada(), 3000, 5000);
        t.start();
        ResultadoEnvioWhatsApp r = EnviaArquivoWhatsAppResultado(dm_->Con, 1, {}, pdf_, QStringLiteral("x"));
        QVERIFY(!r.enviado);
        QVERIFY(!r.naoConfirmado);
        QVERIFY2(r.erro.startsWith(QStringLiteral("Erro: ")), qPrintable(r.erro));
        QVERIFY(t.elapsed() < 3000);

        // A total limit of 400 ms against a reply delayed by 3000 ms: the request goes out, but
        // the answer cannot arrive in time.
        configura(servico_->url(), 3000, 400);
        servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false), 3000);
        t.restart();
        r = EnviaArquivoWhatsAppResultado(dm_->Con, 1, {}, pdf_, QStringLiteral("x"));
        // The service had the file: not sent, but not confirmed either, and no log row.
        QVERIFY(!r.enviado);
        QVERIFY(r.naoConfirmado);
        // The error names the 400 ms limit, and the call returns well before the delayed reply.
        QVERIFY2(r.erro.contains(QStringLiteral("400 ms")), qPrintable(r.erro));
        QVERIFY(t.elapsed() < 2500);
        QCOMPARE(servico_->requisicoes("send-file-64").size(), 1);
        QCOMPARE(log().size(), 0);
        // A transport failure is no refusal: the sign-in stays.
        QVERIFY(Auth());

        // A sign-in that gets no answer in time is a plain failure: no file went out.
        QVERIFY(GravaApiwSessao(QStringLiteral("tok"), false));
        servico_->enfileira("auth/painel", 200, FakeBotService::corpoLogin(QStringLiteral("novo"), true),
                            3000);
        r = EnviaArquivoWhatsAppResultado(dm_->Con, 1, {}, pdf_, QStringLiteral("x"));
        QVERIFY(!r.enviado);
        QVERIFY(!r.naoConfirmado);
        // The send count stays at the one request made earlier.
        QCOMPARE(servico_->requisicoes("send-file-64").size(), 1);
    }

    // The send neither commits nor rolls back what the screen has pending in the main transaction.
    void naoMexeNaTransacaoDaTela() {
        QVERIFY(GravaApiwSessao(QStringLiteral("tok"), true));
        // A row left pending in the data module's main transaction.
        DM().ExecutaSQL(
            QStringLiteral("insert into wbotcontato (id, nome, telefone) values (900, 'Pendente', '1')"));
        servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
        QVERIFY(EnviaArquivoWhatsApp(1, QStringLiteral("x"), pdf_));
        // The send leaves that transaction open.
        QVERIFY(DM().trans().isActive());
        // Rolling it back must remove row 900; the separate read then shows it was never
        // committed, while the log row was.
        DM().trans().rollback();

        db::Transaction t(base_->conexao());
        db::Query q(t, QStringLiteral("select count(*) N from wbotcontato where id = 900"));
        q.execute();
        QVERIFY(q.next());
        QCOMPARE(q.asInt("N"), qint64(0));
        q.close();
        t.commit();
        QCOMPARE(log().size(), 1);
    }

    // The service took the message but the database refuses the log row: still sent, the log
    // failure reported apart.
    void registroFalhaNaoDesfazEnvio() {
        QVERIFY(GravaApiwSessao(QStringLiteral("tok"), true));
        servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
        // The trigger nulls ENVIADA before each insert into the log table, and the test expects
        // that to make the log insert fail.
        executa(QStringLiteral("create trigger teste_recusa_log for wbotmensagemaenviar"
                               " active before insert position 99 as begin new.enviada = null; end"));
        const ResultadoEnvioWhatsApp r =
            EnviaArquivoWhatsAppResultado(dm_->Con, 1, {}, pdf_, QStringLiteral("Recebido"));
        // The trigger is dropped right after the call, before any check can end the test and leave
        // it in place.
        executa(QStringLiteral("drop trigger teste_recusa_log"));
        QVERIFY(r.enviado);
        QVERIFY(r.erro.isEmpty());
        QVERIFY2(!r.erroRegistro.isEmpty(), "the log row should have failed");
        QCOMPARE(log().size(), 0);
        // The service accepted the file, so the sign-in stays.
        QVERIFY(Auth());
    }
};

// Runs the fixture without creating a GUI application object.
QTEST_GUILESS_MAIN(TstEnviaWhatsApp)
#include "tst_enviawhatsapp.moc"
