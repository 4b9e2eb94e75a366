// Uncaught errors and the reconnection after a lost database connection: classification by code,
// the handler with fake probes and operations, the wait dialog, the guards of slots and events, and
// a real reopening of the data module's connections.

#include "core/db/database.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"
#include "shell/ureconectarrede.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

db::Error erroRede(long codigo = db::gds::network_error) {
    return db::Error("Unable to complete network request to host \"srv\".", -902, {codigo});
}

// Fake operations of the handler, counting what was asked.
struct Falso {
    int esperas = 0;
    int reaberturas = 0;
    int encerramentos = 0;
    int desfeitas = 0;
    QList<bool> respostasSair;     // what each wait answers ("Sair" when true); default false
    int falhasReabertura = 0;      // reopenings that fail before one succeeds
    std::function<void()> durante; // run inside the wait (a second error, for one)
    bool desfazFalha = false;

    TrataExcecao::Operacoes operacoes() {
        TrataExcecao::Operacoes op;
        op.aguardaReconexao = [this] {
            ++esperas;
            if (durante)
                durante();
            return respostasSair.isEmpty() ? false : respostasSair.takeFirst();
        };
        op.reabreConexoes = [this] {
            ++reaberturas;
            if (falhasReabertura > 0) {
                --falhasReabertura;
                throw erroRede(db::gds::net_read_err);
            }
        };
        op.encerraPrograma = [this] { ++encerramentos; };
        op.desfazTransacao = [this] {
            ++desfeitas;
            if (desfazFalha)
                throw std::runtime_error("rollback failed");
        };
        return op;
    }
};

// An object whose event handler throws.
class Explode : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw std::runtime_error("falha no evento");
        return QObject::event(e);
    }
};

} // namespace

class TstReconectar : public QObject {
    Q_OBJECT

private slots:
    void init();

    void classificacao_data();
    void classificacao();
    void abreUmaVezEReconecta();
    void sairEncerra();
    void reaberturaFalhaContinua();
    void semConexaoAtiva();
    void outroErroDesfazEMostra();
    void guardas();
    void dialogoSondas();
    void dialogoSair();
    void dialogoSondaLentaForaDaLinhaPrincipal();
    void dialogoModalFechaQuandoResponde();
    void principalReabreConexoes();

private:
    ScriptedMensagens msg_;
};

void TstReconectar::init() {
    sessao().limpa();
    msg_.limpa();
}

void TstReconectar::classificacao_data() {
    QTest::addColumn<int>(
        "tipo"); // 0 db::Error with the code, 1 db::Error without codes, 2 std::runtime_error
    QTest::addColumn<qint64>("codigo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("perdida");

    QTest::newRow("network_error") << 0 << qint64(db::gds::network_error) << "x" << true;
    QTest::newRow("net_read_err") << 0 << qint64(db::gds::net_read_err) << "x" << true;
    QTest::newRow("net_write_err") << 0 << qint64(db::gds::net_write_err) << "x" << true;
    QTest::newRow("conn_lost") << 0 << qint64(db::gds::conn_lost) << "x" << true;
    QTest::newRow("lost_db_connection") << 0 << qint64(db::gds::lost_db_connection) << "x" << true;
    QTest::newRow("att_shutdown") << 0 << qint64(db::gds::att_shutdown) << "x" << true;
    QTest::newRow("lock_conflict") << 0 << qint64(db::gds::lock_conflict) << "x" << false;
    QTest::newRow("unique key") << 0 << qint64(db::gds::unique_key_violation) << "violation of PRIMARY"
                                << false;
    // The codes decide over the text.
    QTest::newRow("codigo vence texto")
        << 0 << qint64(db::gds::lock_conflict) << "Unable to complete network request to host" << false;
    // A screen that re-raised the message as text ("Erro:" + message) keeps it recognisable.
    QTest::newRow("texto relancado") << 2 << qint64(0)
                                     << "Erro: Unable to complete network request to host \"10.0.0.1\"."
                                     << true;
    QTest::newRow("texto minusculo") << 2 << qint64(0) << "error reading data from the connection." << true;
    QTest::newRow("sem codigos") << 1 << qint64(0) << "Error writing data to the connection." << true;
    QTest::newRow("outro texto") << 2 << qint64(0) << "Campo obrigatório" << false;
}

void TstReconectar::classificacao() {
    QFETCH(int, tipo);
    QFETCH(qint64, codigo);
    QFETCH(QString, texto);
    QFETCH(bool, perdida);
    if (tipo == 0)
        QCOMPARE(ConexaoPerdida(db::Error(texto, -902, {long(codigo)})), perdida);
    else if (tipo == 1)
        QCOMPARE(ConexaoPerdida(db::Error(texto)), perdida);
    else
        QCOMPARE(ConexaoPerdida(std::runtime_error(texto.toStdString())), perdida);
}

void TstReconectar::abreUmaVezEReconecta() {
    MensagensInstaladas m(msg_);
    Falso f;
    TrataExcecao t(f.operacoes());
    sessao().ConexaoAtiva = true;
    f.durante = [&] {
        QVERIFY(t.aguardando());
        QVERIFY(!sessao().ConexaoAtiva);
        t.trata(erroRede(db::gds::net_write_err)); // a second failing query behind the dialog
    };
    t.trata(erroRede());
    QCOMPARE(f.esperas, 1);
    QCOMPARE(f.reaberturas, 1);
    QCOMPARE(f.encerramentos, 0);
    QCOMPARE(f.desfeitas, 0);
    QVERIFY(sessao().ConexaoAtiva);
    QVERIFY(!t.aguardando());
    QVERIFY(msg_.registros.isEmpty());

    // A later loss opens the dialog again.
    f.durante = {};
    t.trata(erroRede(db::gds::conn_lost));
    QCOMPARE(f.esperas, 2);
}

void TstReconectar::sairEncerra() {
    MensagensInstaladas m(msg_);
    Falso f;
    f.respostasSair = {true};
    TrataExcecao t(f.operacoes());
    sessao().ConexaoAtiva = true;
    t.trata(erroRede());
    QCOMPARE(f.esperas, 1);
    QCOMPARE(f.encerramentos, 1);
    QCOMPARE(f.reaberturas, 0);
    QVERIFY(!sessao().ConexaoAtiva);
    QVERIFY(msg_.registros.isEmpty()); // no further message
}

void TstReconectar::reaberturaFalhaContinua() {
    MensagensInstaladas m(msg_);
    Falso f;
    f.falhasReabertura = 2;
    TrataExcecao t(f.operacoes());
    sessao().ConexaoAtiva = true;
    t.trata(erroRede());
    QCOMPARE(f.esperas, 3);
    QCOMPARE(f.reaberturas, 3);
    QCOMPARE(t.falhasReabertura(), 2);
    QVERIFY(sessao().ConexaoAtiva);

    // Failing, then "Sair": the program ends and the connection stays down.
    f.falhasReabertura = 5;
    f.respostasSair = {false, true};
    f.esperas = f.reaberturas = 0;
    t.trata(erroRede());
    QCOMPARE(f.esperas, 2);
    QCOMPARE(f.reaberturas, 1);
    QCOMPARE(f.encerramentos, 1);
    QVERIFY(!sessao().ConexaoAtiva);
    QVERIFY(msg_.registros.isEmpty());
}

void TstReconectar::semConexaoAtiva() {
    MensagensInstaladas m(msg_);
    Falso f;
    TrataExcecao t(f.operacoes());
    sessao().ConexaoAtiva = false; // the start-up never had all its connections
    t.trata(erroRede());
    QCOMPARE(f.esperas, 0);
    QCOMPARE(msg_.registros.size(), 1);
    QCOMPARE(msg_.ultimo().titulo, QString("Erro"));
}

void TstReconectar::outroErroDesfazEMostra() {
    MensagensInstaladas m(msg_);
    Falso f;
    TrataExcecao t(f.operacoes());
    sessao().ConexaoAtiva = true;
    sessao().NomeUsuario = "JOAO";
    t.trata(db::Error("violation of FOREIGN KEY constraint \"FK_CONTA\"", -530, {335544466}));
    QCOMPARE(f.desfeitas, 1);
    QCOMPARE(f.esperas, 0);
    QCOMPARE(msg_.registros.size(), 1);
    QCOMPARE(msg_.ultimo().titulo, QString("Erro"));
    QCOMPARE(msg_.ultimo().texto, TextoComUsuario("violation of FOREIGN KEY constraint \"FK_CONTA\""));

    // A rollback that fails too still lets the user see the first error.
    f.desfazFalha = true;
    t.trata(std::runtime_error("Erro: valor inválido"));
    QCOMPARE(f.desfeitas, 2);
    QCOMPARE(msg_.registros.size(), 2);
    QVERIFY(msg_.ultimo().texto.endsWith("Erro: valor inválido"));
}

void TstReconectar::guardas() {
    QStringList recebidos;
    TratadorExcecao anterior =
        DefineTratadorExcecao([&](const std::exception& e) { recebidos << QString::fromUtf8(e.what()); });

    QVERIFY(Protegido([] {}));
    QVERIFY(!Protegido([] { throw std::runtime_error("no slot"); }));
    QVERIFY(!Protegido([] { throw 42; }));

    // A slot connected through Protege: the exception stops at the guard.
    QPushButton botao;
    connect(&botao, &QPushButton::clicked, this, Protege([] { throw std::runtime_error("no botao"); }));
    botao.click();

    // An event handler: the application's notify takes it.
    Explode alvo;
    QEvent ev(QEvent::User);
    QCoreApplication::sendEvent(&alvo, &ev);

    DefineTratadorExcecao(std::move(anterior));
    QCOMPARE(recebidos, QStringList({"no slot", "Erro desconhecido", "no botao", "falha no evento"}));
}

void TstReconectar::dialogoSondas() {
    bool servidor = false, rede = false;
    int perguntas = 0;
    Tfreconectarrede d(
        [&] {
            ++perguntas;
            return servidor;
        },
        [&] { return rede; });
    QVERIFY(d.lblmsg->text().startsWith("FALHA NA CONEXÃO DE REDE, \n"));
    QVERIFY(d.lblmsg->text().endsWith("\n\nAGUARDE RECONEXÃO AUTOMÁTICA!"));
    QCOMPARE(d.Timer1->interval(), 1000);
    QVERIFY(!d.Timer1->isActive());
    d.show();
    QVERIFY(d.Timer1->isActive());

    // Each test runs on a worker thread; its answer comes back through the event loop.
    d.Timer1Timer();
    QTRY_VERIFY(!d.sondando());
    QVERIFY(d.isVisible());
    QVERIFY(d.Timer1->isActive());
    servidor = true; // the host answers but the network is still down
    d.Timer1Timer();
    QTRY_VERIFY(!d.sondando());
    QVERIFY(d.isVisible());
    servidor = false;
    rede = true;
    d.Timer1Timer();
    QTRY_VERIFY(!d.sondando());
    QVERIFY(d.isVisible());
    QTest::keyClick(&d, Qt::Key_Escape); // not a way out
    QVERIFY(d.isVisible());

    servidor = true;
    d.Timer1Timer();
    QTRY_VERIFY(!d.sondando());
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(!d.EncerrarSistema);
    QVERIFY(!d.Timer1->isActive());
    QCOMPARE(perguntas, 4);
}

void TstReconectar::dialogoSair() {
    Tfreconectarrede d([] { return false; }, [] { return false; });
    d.show();
    QCOMPARE(d.SpeedButton1->text(), QString("Sair"));
    QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
    QVERIFY(d.EncerrarSistema);
    QVERIFY(!d.isVisible());
    QVERIFY(!d.Timer1->isActive());
}

void TstReconectar::dialogoSondaLentaForaDaLinhaPrincipal() {
    // A host that drops packets: its test lasts until the test below lets it answer. The state is
    // shared with the worker threads and outlives every dialog.
    struct Host {
        std::mutex m;
        std::condition_variable cv;
        bool responde = false; // let the running tests answer
        std::atomic<int> perguntas{0};
        std::atomic<int> respostas{0};
        std::atomic<bool> naLinhaPrincipal{false};
        void libera() { define(true); }
        void prende() { define(false); }
        void define(bool r) {
            std::lock_guard l(m);
            responde = r;
            cv.notify_all();
        }
    };
    const auto host = std::make_shared<Host>();
    const auto sonda = [host, principal = std::this_thread::get_id()] {
        ++host->perguntas;
        if (std::this_thread::get_id() == principal) {
            host->naLinhaPrincipal = true; // waiting here would freeze the test
            return false;
        }
        std::unique_lock l(host->m);
        host->cv.wait(l, [&] { return host->responde; });
        ++host->respostas;
        return true;
    };

    // The answer arrives while the dialog waits: it closes.
    {
        Tfreconectarrede d(sonda, [] { return true; });
        d.show();
        QElapsedTimer relogio;
        relogio.start();
        d.Timer1Timer();
        QVERIFY(relogio.elapsed() < 1000); // the dialog is not held by the test
        QVERIFY(d.sondando());
        QVERIFY(!d.Timer1->isActive());
        d.Timer1Timer(); // a tick while a test runs starts no second one
        QTest::qWait(100);
        QCOMPARE(host->perguntas.load(), 1);
        QVERIFY(d.isVisible());
        host->libera();
        QTRY_VERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(!d.sondando());
        QVERIFY(!host->naLinhaPrincipal);
    }

    // "Sair" while a test runs: the late answer neither reopens nor restarts anything.
    {
        host->prende(); // no test is running
        Tfreconectarrede d(sonda, [] { return true; });
        d.show();
        d.Timer1Timer();
        QTRY_COMPARE(host->perguntas.load(), 2);
        QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
        QVERIFY(d.EncerrarSistema);
        QVERIFY(!d.isVisible());
        host->libera();
        QTRY_VERIFY(!d.sondando());
        QVERIFY(!d.isVisible());
        QVERIFY(!d.Timer1->isActive());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // The dialog goes while a test runs: the answer finds no dialog and is dropped.
    {
        host->prende();
        auto* d = new Tfreconectarrede(sonda, [] { return true; });
        d->show();
        d->Timer1Timer();
        QTRY_COMPARE(host->perguntas.load(), 3);
        delete d;
        host->libera();
        QTRY_COMPARE(host->respostas.load(), 3);
        QTest::qWait(100); // the posted answer is delivered to nobody
    }
    QCOMPARE(host->perguntas.load(), 3);
}

void TstReconectar::dialogoModalFechaQuandoResponde() {
    int perguntas = 0;
    Tfreconectarrede d([&] { return ++perguntas >= 2; }, [] { return true; });
    QTimer seguranca;
    seguranca.setSingleShot(true);
    connect(&seguranca, &QTimer::timeout, &d, [&] { d.SpeedButton1Click(); });
    seguranca.start(10000);
    QElapsedTimer relogio;
    relogio.start();
    d.exec();
    QVERIFY(!d.EncerrarSistema);
    QCOMPARE(perguntas, 2);
    QVERIFY(relogio.elapsed() >= 1500);
}

void TstReconectar::principalReabreConexoes() {
    MensagensInstaladas m(msg_);
    TestDatabase base;
    TDM dm;
    dm.AbreConexoes(base.params());
    sessao().ConexaoAtiva = true;

    TFprincipal p;
    p.sondaServidor = [] { return true; };
    p.sondaRede = [] { return true; };
    int encerrado = 0;
    p.encerraPrograma = [&] { ++encerrado; };

    // Pending work on the main transaction; the connection is then lost.
    dm.ExecutaSQL(
        "insert into usuario_acessos (codempresa, codusuario, menu, acesso) values ('1', '1', 'C002', 'S')");
    Protegido([] { throw erroRede(); });
    QCOMPARE(encerrado, 0);
    QVERIFY(sessao().ConexaoAtiva);
    QVERIFY(dm.Conectado());
    QCOMPARE(dm.ExecutaSQL("delete from usuario_acessos"), 0); // the new attachment works
    QVERIFY(!dm.GravaAuditoria("depois da reconexão", "GERAL", "ACESSO").isEmpty());
    dm.trans().commit();
    QVERIFY(msg_.registros.isEmpty());

    // Any other uncaught error: the pending work is rolled back and shown.
    dm.ExecutaSQL(
        "insert into usuario_acessos (codempresa, codusuario, menu, acesso) values ('1', '1', 'C002', 'S')");
    Protegido([] {
        throw db::Error("violation of PRIMARY or UNIQUE KEY constraint", -803,
                        {db::gds::unique_key_violation});
    });
    QCOMPARE(msg_.ultimo().titulo, QString("Erro"));
    QVERIFY(dm.trans().isActive()); // retaining
    QCOMPARE(dm.ExecutaSQL("delete from usuario_acessos"), 0);
}

int main(int argc, char** argv) {
    AplicacaoProtegida app(argc, argv);
    TstReconectar t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reconectar.moc"
