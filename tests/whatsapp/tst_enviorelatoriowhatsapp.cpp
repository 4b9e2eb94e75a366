// The WhatsApp sending flow of the report screens: scripted dialogs, a scripted bot service and a
// real database.

#include "core/memdataset.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/gradedados.h"
#include "core/uwappapi.h"
#include "support/fakebotservice.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"
#include "whatsapp/enviorelatoriowhatsapp.h"
#include "whatsapp/uwappcontato.h"
#include "whatsapp/uwappmensagem.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using namespace uwappapi;

namespace {

class DialogosRoteiro final : public DialogosEnvioWhatsApp {
public:
    std::optional<TArrayStr> contatos;
    std::optional<QString> mensagem;
    int pedidosContatos = 0;
    int pedidosMensagem = 0;
    QString mensagemInicial;

    // Counts the call so tests can check whether the picker was reached, and returns the preset
    // ids in the order given. Ids are not checked here; the send itself skips invalid ones.
    std::optional<TArrayStr> escolheContatos() override {
        ++pedidosContatos;
        return contatos;
    }
    std::optional<QString> pedeMensagem(const QString& inicial) override {
        ++pedidosMensagem;
        mensagemInicial = inicial;
        return mensagem;
    }
};

} // namespace

// The database, TDM, contacts, PDF and message capture are built once per case. Each test function
// gets a fresh fake bot service and an empty send log from init, so queued answers and recorded
// requests never carry over between tests.
class TstEnvioRelatorioWhatsApp : public QObject {
    Q_OBJECT

    QTemporaryDir pasta_;
    // Declared in the order cleanupTestCase reverses: instaladas_, then dm_, then base_, so the
    // connections close before the test database goes away.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<FakeBotService> servico_;
    ScriptedMensagens msgs_;
    // Built over msgs_ in initTestCase. Every box the send shows is then read back from
    // msgs_.registros instead of appearing on screen.
    std::unique_ptr<MensagensInstaladas> instaladas_;
    // Path of the small file written in initTestCase that every send attaches; arquivoAusente
    // passes a different, nonexistent path instead.
    QString pdf_;

    void executa(const QString& sql) { base_->executa(sql); }

    // Counts the log rows in wbotmensagemaenviar in a transaction of its own, committed before
    // returning. Because init deletes every row, the count is always the number logged by the
    // current test.
    qint64 registrados() {
        db::Transaction t(base_->conexao());
        db::Query q(t, QStringLiteral("select count(*) N from wbotmensagemaenviar"));
        q.execute();
        q.next();
        const qint64 n = q.asInt("N");
        q.close();
        t.commit();
        return n;
    }

    // Queues n accepted answers for send-file-64; each contact that is sent consumes one. For
    // example, two ticked contacts need aceita(2).
    void aceita(int n = 1) {
        for (int i = 0; i < n; ++i)
            servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
    }

    // Uses the overload that takes the connection and the dialogs. dialogosDoPrograma calls the
    // other overloads, which open the program's own windows.
    EnvioRelatorioWhatsApp envia(DialogosRoteiro& d, const QString& inicial = {}) {
        return EnviaRelatorioWhatsApp(dm_->Con, pdf_, inicial, d);
    }

private slots:
    // Contacts 1 to 3 are inserted once for the whole case. Contact 2 has an empty nome_agenda, so
    // boxes name it BRUNO COSTA. Contact 1's nickname "Aninha" is what the log-failure and
    // missing-file boxes show.
    void initTestCase() {
        QVERIFY(pasta_.isValid());
        sessao().PastaSistema = pasta_.path() + u'/';
        sessao().EmpFantasia = QStringLiteral("OURO FINO");
        base_ = std::make_unique<TestDatabase>();
        dm_ = std::make_unique<TDM>();
        dm_->AbreConexoes(base_->params());
        instaladas_ = std::make_unique<MensagensInstaladas>(msgs_);
        pdf_ = pasta_.filePath(QStringLiteral("Saldos.pdf"));
        QFile f(pdf_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 saldos");
        executa(QStringLiteral("insert into wbotcontato (id, nome, nome_agenda, telefone) values "
                               "(1, 'ANA', 'Aninha', '5565999990001')"));
        executa(QStringLiteral("insert into wbotcontato (id, nome, nome_agenda, telefone) values "
                               "(2, 'BRUNO COSTA', '', '5565988880002')"));
        executa(QStringLiteral("insert into wbotcontato (id, nome, nome_agenda, telefone) values "
                               "(3, 'CARLOS', 'Carlão', '5565977770003')"));
    }

    void cleanupTestCase() {
        instaladas_.reset();
        dm_.reset();
        base_.reset();
    }

    // GravaApiwSessao must succeed before any send. The service is recreated after LimpaEstadoApi,
    // and ConfiguraClienteWhatsApp points the client at the new service's url.
    void init() {
        msgs_.limpa();
        LimpaEstadoApi();
        QVERIFY(GravaApiwSessao(QStringLiteral("tok"), true));
        servico_ = std::make_unique<FakeBotService>();
        ConfiguraClienteWhatsApp(servico_->url(), QStringLiteral("envios@exemplo.com.br"), QStringLiteral("x"));
        executa(QStringLiteral("delete from wbotmensagemaenviar"));
    }

    // Clearing the permission callback lets dialogosDoPrograma start from a state in which
    // PermissaoContatosWhatsApp() is false.
    void cleanup() {
        servico_.reset();
        EsqueceConfigServico();
        DefinePermissaoContatosWhatsApp({});
    }

    // Ticking 3 then 1 checks that requests follow the ticking order, not the id order. The CR LF
    // in the message comes out as LF at the end of the caption. A full success shows exactly one
    // box, titled Sucesso.
    void todosEnviados() {
        DialogosRoteiro d;
        d.contatos = TArrayStr{"3", "1"};
        d.mensagem = QStringLiteral("Saldos\r\nem anexo");
        aceita(2);
        const EnvioRelatorioWhatsApp e = envia(d, QStringLiteral("Ficha Vrb"));
        QCOMPARE(e.resultado, ResultadoEnvioRelatorio::Enviado);
        QCOMPARE(e.enviados, 2);
        QCOMPARE(d.mensagemInicial, QStringLiteral("Ficha Vrb"));
        const auto reqs = servico_->requisicoes("send-file-64");
        QCOMPARE(reqs.size(), 2);
        // In the order ticked.
        QCOMPARE(reqs[0].objeto().value("fone").toString(), QStringLiteral("5565977770003"));
        QCOMPARE(reqs[1].objeto().value("fone").toString(), QStringLiteral("5565999990001"));
        QVERIFY(reqs[0].objeto().value("caption").toString().endsWith(QStringLiteral("\nSaldos\nem anexo")));
        QCOMPARE(registrados(), qint64(2));
        QCOMPARE(msgs_.registros.size(), 1);
        QCOMPARE(msgs_.ultimo().icone, Mensagens::Icone::Atencao);
        QCOMPARE(msgs_.ultimo().texto, QStringLiteral("Mensagem WhatsApp enviada com sucesso"));
        QCOMPARE(msgs_.ultimo().titulo, QStringLiteral("Sucesso"));
    }

    // The second of three fails and the third succeeds: the error box leads with what was sent and
    // names the second.
    void umFalhaNoMeio() {
        DialogosRoteiro d;
        d.contatos = TArrayStr{"1", "2", "3"};
        d.mensagem = QStringLiteral("x");
        // Answers are queued per route and consumed in order: first an acceptance, then a refusal
        // carrying the reason "numero invalido".
        servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
        servico_->enfileira("send-file-64", 200,
                            FakeBotService::corpoErro(true, QStringLiteral("numero invalido")));
        // Between the refusal and the third send the client signs in to auth/painel again, so a
        // login answer must be queued there. Otherwise the third contact would not get its
        // acceptance.
        servico_->enfileira("auth/painel", 200, FakeBotService::corpoLogin(QStringLiteral("novo"), true));
        servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false));

        const EnvioRelatorioWhatsApp e = envia(d);
        QCOMPARE(e.resultado, ResultadoEnvioRelatorio::Falhou);
        // Two of three contacts are sent and logged. Only contact 2, refused by the service, is in
        // falharam.
        QCOMPARE(e.enviados, 2);
        QCOMPARE(e.falharam.size(), 1);
        QCOMPARE(servico_->requisicoes("send-file-64").size(), 3);
        QCOMPARE(servico_->requisicoes("auth/painel").size(), 1); // signed in again after the refusal
        QCOMPARE(registrados(), qint64(2));

        QCOMPARE(msgs_.registros.size(), 1);
        const auto& box = msgs_.ultimo();
        QCOMPARE(box.icone, Mensagens::Icone::Erro);
        QCOMPARE(box.titulo, QStringLiteral("Erro"));
        // The failed contact is named by nome and phone, not by nickname. That is why neither
        // Aninha nor Carlão, both sent, appears in the text.
        QVERIFY2(box.texto.startsWith(QStringLiteral("Mensagem WhatsApp enviada para 2 de 3 contatos.\r\n\r\n"
                                                     "Não enviada para:\r\nBRUNO COSTA (5565988880002): ")),
                 qPrintable(box.texto));
        QVERIFY(box.texto.contains(QStringLiteral("numero invalido")));
        QVERIFY(!box.texto.contains(QStringLiteral("Mensagem WhatsApp não enviada.")));
        QVERIFY(box.texto.endsWith(QStringLiteral("\r\n\r\nContate o suporte.")));
        QVERIFY(!box.texto.contains(QStringLiteral("Aninha")));
        QVERIFY(!box.texto.contains(QStringLiteral("Carlão")));
    }

    // The second of two gets no answer in time: while it waits a window says which contact is being
    // sent; the box leads with the one sent and warns that the second may have arrived.
    void semConfirmacao() {
        // The extra arguments set the client's timings. The 600 is the wait the error box later
        // reports as "não respondeu em 600 ms".
        ConfiguraClienteWhatsApp(servico_->url(), QStringLiteral("envios@exemplo.com.br"),
                                 QStringLiteral("x"), 3000, 600);
        DialogosRoteiro d;
        d.contatos = TArrayStr{"1", "2"};
        d.mensagem = QStringLiteral("x");
        aceita();
        // The second answer is queued with 3000, far beyond the 600 ms wait, so contact 2 gets no
        // reply in time.
        servico_->enfileira("send-file-64", 200, FakeBotService::corpoErro(false), 3000);
        QStringList avisos;
        // The send blocks while it waits, yet this timer still fires every 20 ms. It records each
        // distinct label of the visible progress dialog named AvisoEnvioWhatsApp, so the window's
        // text can be checked during the wait.
        QTimer olha;
        connect(&olha, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<QProgressDialog*>(w);
                    p && p->isVisible() && p->objectName() == QStringLiteral("AvisoEnvioWhatsApp"))
                    if (!avisos.contains(p->labelText()))
                        avisos << p->labelText();
        });
        olha.start(20);
        const EnvioRelatorioWhatsApp e = envia(d);
        olha.stop();
        QVERIFY2(!avisos.isEmpty() &&
                     avisos.last().startsWith(QStringLiteral("Enviando mensagem WhatsApp: contato 2 de 2.")),
                 qPrintable(avisos.join(" | ")));
        // Once the send returns, no progress dialog may be left visible.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QProgressDialog*>(w) || !w->isVisible());

        QCOMPARE(e.resultado, ResultadoEnvioRelatorio::Falhou);
        QCOMPARE(e.enviados, 1);
        // A contact with no reply is not counted as failed; it goes to semConfirmacao, and nothing
        // is logged for it. Auth() staying true shows the timeout keeps the session.
        QVERIFY(e.falharam.isEmpty());
        QCOMPARE(e.semConfirmacao.size(), 1);
        QCOMPARE(registrados(), qint64(1));
        QVERIFY(Auth());
        const auto& box = msgs_.ultimo();
        QCOMPARE(box.icone, Mensagens::Icone::Erro);
        QVERIFY2(box.texto.startsWith(QStringLiteral("Mensagem WhatsApp enviada para 1 de 2 contatos.\r\n\r\n"
                                                     "Sem confirmação (a mensagem pode ter chegado;")),
                 qPrintable(box.texto));
        QVERIFY(box.texto.contains(QStringLiteral("BRUNO COSTA (5565988880002): ")));
        QVERIFY(box.texto.contains(QStringLiteral("não respondeu em 600 ms")));
        QVERIFY(!box.texto.contains(QStringLiteral("Não enviada para")));
    }

    // Both rows leave no usable id. The second row holds only zero, negative, non-numeric and
    // empty ids.
    void nenhumContato_data() {
        QTest::addColumn<TArrayStr>("ids");
        QTest::newRow("vazio") << TArrayStr{};
        QTest::newRow("zero, negativo e texto") << TArrayStr{"0", "-4", "abc", ""};
    }
    void nenhumContato() {
        QFETCH(TArrayStr, ids);
        DialogosRoteiro d;
        d.contatos = ids;
        d.mensagem = QStringLiteral("x");
        aceita();
        const EnvioRelatorioWhatsApp e = envia(d);
        QCOMPARE(e.resultado, ResultadoEnvioRelatorio::NadaEnviado);
        // The message dialog is never asked for, no request reaches the service, nothing is
        // logged, and a single box says the message was not sent.
        QCOMPARE(d.pedidosMensagem, 0);
        QVERIFY(servico_->requisicoes().isEmpty());
        QCOMPARE(registrados(), qint64(0));
        for (const auto& r : msgs_.registros)
            QVERIFY(r.titulo != QStringLiteral("Sucesso"));
        QCOMPARE(msgs_.registros.size(), 1);
        QVERIFY(msgs_.ultimo().texto.contains(QStringLiteral("não foi enviada")));
    }

    // "abc" and "0" are skipped, and the one valid id still makes a full send to contact 2's
    // phone.
    void idsInvalidosSaoIgnorados() {
        DialogosRoteiro d;
        d.contatos = TArrayStr{"abc", "0", "2"};
        d.mensagem = QStringLiteral("x");
        aceita();
        QCOMPARE(envia(d).resultado, ResultadoEnvioRelatorio::Enviado);
        QCOMPARE(servico_->requisicoes("send-file-64").size(), 1);
        QCOMPARE(servico_->requisicoes("send-file-64").first().objeto().value("fone").toString(),
                 QStringLiteral("5565988880002"));
    }

    void cancelado_data() {
        QTest::addColumn<bool>("cancelaContatos");
        QTest::newRow("contatos") << true;
        QTest::newRow("mensagem") << false;
    }
    // With cancelaContatos true, contatos stays unset, so the picker cancels. With false, only
    // mensagem is unset, so the message dialog cancels after one request. Either way nothing is
    // sent or logged and no box appears.
    void cancelado() {
        QFETCH(bool, cancelaContatos);
        DialogosRoteiro d;
        if (!cancelaContatos)
            d.contatos = TArrayStr{"1"};
        aceita();
        const EnvioRelatorioWhatsApp e = envia(d);
        QCOMPARE(e.resultado, ResultadoEnvioRelatorio::Cancelado);
        QCOMPARE(d.pedidosMensagem, cancelaContatos ? 0 : 1);
        QVERIFY(servico_->requisicoes().isEmpty());
        QVERIFY(msgs_.registros.isEmpty());
        QCOMPARE(registrados(), qint64(0));
    }

    // The service took it, the log row failed: a success, then the log failure said apart.
    void enviadaSemRegistro() {
        DialogosRoteiro d;
        d.contatos = TArrayStr{"1"};
        d.mensagem = QStringLiteral("ok");
        aceita();
        // The database refuses the log row (a test trigger).
        executa(QStringLiteral("create trigger teste_recusa_log for wbotmensagemaenviar"
                               " active before insert position 99 as begin new.enviada = null; end"));
        const EnvioRelatorioWhatsApp e = envia(d);
        // Dropped right after the send and before any check, so later tests log normally even if a
        // check below fails.
        executa(QStringLiteral("drop trigger teste_recusa_log"));
        QCOMPARE(e.resultado, ResultadoEnvioRelatorio::Enviado);
        QCOMPARE(registrados(), qint64(0));
        // Two boxes, in order: the success box, then a warning naming the contact by nickname
        // whose log row was not written.
        QCOMPARE(msgs_.registros.size(), 2);
        QCOMPARE(msgs_.registros[0].titulo, QStringLiteral("Sucesso"));
        QCOMPARE(msgs_.registros[1].icone, Mensagens::Icone::Atencao);
        QVERIFY(msgs_.registros[1].texto.contains(QStringLiteral("Aninha")));
    }

    // No answer is queued because a missing attachment ends the send before any request. The box
    // names both the contact and the missing file.
    void arquivoAusente() {
        DialogosRoteiro d;
        d.contatos = TArrayStr{"1"};
        d.mensagem = QStringLiteral("x");
        const EnvioRelatorioWhatsApp e =
            EnviaRelatorioWhatsApp(dm_->Con, pasta_.filePath(QStringLiteral("sumiu.pdf")), {}, d);
        QCOMPARE(e.resultado, ResultadoEnvioRelatorio::Falhou);
        QVERIFY(servico_->requisicoes().isEmpty());
        QVERIFY(msgs_.ultimo().texto.contains(QStringLiteral("Aninha")));
        QVERIFY(msgs_.ultimo().texto.contains(QStringLiteral("sumiu.pdf")));
    }

    // The program's own dialogs: the picker without the register's right, then the message preset.
    void dialogosDoPrograma() {
        QVERIFY(!PermissaoContatosWhatsApp());
        aceita();
        bool semManutencao = false;
        QString inicial;
        // singleShot(0) runs once the picker's modal loop is spinning, so activeModalWidget() is
        // the picker.
        QTimer::singleShot(0, this, [&] {
            auto* picker = qobject_cast<TFwappcontato*>(QApplication::activeModalWidget());
            QVERIFY(picker);
            semManutencao = !picker->PermiteManutencao() && !picker->btnNovo->isEnabled();
            QTRY_COMPARE(QApplication::activeWindow(), picker);
            QVERIFY(picker->edtFiltro->hasFocus());
            // Typing "costa" and pressing Enter searches at once, which leaves BRUNO COSTA as row
            // 0 to be ticked.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("costa"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            picker->RxDBGrid1->defineLinhaAtual(0);
            picker->AlternaMarca();
            // Queued before btnEnviar is clicked, so it fires inside the message dialog's modal
            // loop, once that dialog is the active modal widget.
            QTimer::singleShot(0, this, [&] {
                auto* m = qobject_cast<TFwappmensagem*>(QApplication::activeModalWidget());
                QVERIFY(m);
                inicial = m->Texto();
                m->Memo1->setPlainText(QStringLiteral("Segue\nanexo"));
                m->SpeedButton1->click();
            });
            picker->btnEnviar->click();
        });
        // The overload without connection and dialogs opens TFwappcontato and TFwappmensagem
        // itself. The second argument arrives unchanged as the message dialog's text.
        const EnvioRelatorioWhatsApp e =
            EnviaRelatorioWhatsApp(pdf_, QStringLiteral("Ficha Vrb\r\nCliente 2"));
        QVERIFY(semManutencao);
        QCOMPARE(inicial, QStringLiteral("Ficha Vrb\r\nCliente 2"));
        QCOMPARE(e.resultado, ResultadoEnvioRelatorio::Enviado);
        const auto reqs = servico_->requisicoes("send-file-64");
        QCOMPARE(reqs.size(), 1);
        QCOMPARE(reqs[0].objeto().value("fone").toString(), QStringLiteral("5565988880002"));
        QVERIFY(reqs[0].objeto().value("caption").toString().endsWith(QStringLiteral("\nSegue\nanexo")));

        // With the right installed by the main window, the picker offers maintenance.
        DefinePermissaoContatosWhatsApp([] { return true; });
        QVERIFY(PermissaoContatosWhatsApp());
        bool comManutencao = false;
        // With the right in place the picker enables btnNovo. Rejecting it makes the send end as
        // Cancelado.
        QTimer::singleShot(0, this, [&] {
            auto* picker = qobject_cast<TFwappcontato*>(QApplication::activeModalWidget());
            QVERIFY(picker);
            comManutencao = picker->PermiteManutencao() && picker->btnNovo->isEnabled();
            picker->reject();
        });
        QCOMPARE(EnviaRelatorioWhatsApp(pdf_).resultado, ResultadoEnvioRelatorio::Cancelado);
        QVERIFY(comManutencao);
    }
};

// QTEST_MAIN creates the QApplication the dialogs and timers need and runs every private slot.
QTEST_MAIN(TstEnvioRelatorioWhatsApp)
#include "tst_enviorelatoriowhatsapp.moc"
