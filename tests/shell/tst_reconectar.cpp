// Uncaught errors and the reconnection after a lost database connection: classification by code,
// the handler with fake probes and operations, the wait dialog, the guards of slots and events, and
// a real reopening of the data module's connections.

#include "core/db/database.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/teclasformulario.h"
#include "shell/sinaisencerramento.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"
#include "shell/ureconectarrede.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <csignal>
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
    int encerramentos = 0;
    int desfeitas = 0;
    QList<bool> respostasSair;     // what each wait answers ("Sair" when true); default false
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
    void encerradoDuranteAEspera();
    void semConexaoAtiva();
    void outroErroDesfazEMostra();
    void guardas();
    void dialogoSondas();
    void dialogoSair();
    void dialogoSairSoDeliberado_data();
    void dialogoSairSoDeliberado();
    void dialogoSondaLentaForaDaLinhaPrincipal();
    void dialogoModalFechaQuandoResponde();
    void dialogoReaberturaFalhaEspera();
    void portaQueNaoResponde();
    void principalReabreConexoes();
    void encerraPorSinalDesfaz();
    void sinaisChegamPeloLaco();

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
    QVERIFY(!sessao().ConexaoAtiva);
    QVERIFY(msg_.registros.isEmpty()); // no further message
}

void TstReconectar::encerradoDuranteAEspera() {
    MensagensInstaladas m(msg_);
    Falso f;
    TrataExcecao t(f.operacoes());
    sessao().ConexaoAtiva = true;
    // The system asks the program to end while the dialog waits: its loop is left without "Sair".
    f.durante = [&] { t.encerra(); };
    t.trata(erroRede());
    QCOMPARE(f.esperas, 1);
    QCOMPARE(f.encerramentos, 0);
    QVERIFY(!sessao().ConexaoAtiva); // not taken for a reconnection
    t.trata(std::runtime_error("depois do fim"));
    QCOMPARE(f.desfeitas, 0);
    QVERIFY(msg_.registros.isEmpty()); // only logged
}

void TstReconectar::dialogoReaberturaFalhaEspera() {
    // The host answers but the database does not take us back at once: the same dialog waits and
    // tries again every second, on its worker thread; a conclusion that fails waits too.
    std::atomic<int> tentativas{0};
    int conclusoes = 0;
    const auto principal = std::this_thread::get_id();
    std::atomic<bool> reabriuNaLinhaPrincipal{false};
    Tfreconectarrede d([] { return true; }, [] { return true; }, [&]() -> Tfreconectarrede::Conclusao {
        if (std::this_thread::get_id() == principal)
            reabriuNaLinhaPrincipal = true;
        if (++tentativas <= 2)
            throw erroRede(db::gds::net_read_err);
        return [&] {
            if (++conclusoes == 1)
                throw std::runtime_error("a base caiu de novo");
        };
    });
    QTimer seguranca;
    seguranca.setSingleShot(true);
    connect(&seguranca, &QTimer::timeout, &d, [&] { d.SpeedButton1Click(); });
    seguranca.start(15000);
    d.exec();
    QVERIFY(!d.EncerrarSistema);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(tentativas.load(), 4);
    QCOMPARE(conclusoes, 2);
    QCOMPARE(d.falhasReabertura(), 3);
    QVERIFY(!reabriuNaLinhaPrincipal);
}

void TstReconectar::portaQueNaoResponde() {
    // A database host whose port accepts the connection and never answers: every reopening ends at
    // the connect timeout, on the worker thread; the window keeps working, one dialog waits the
    // whole time, and "Sair" ends the program at once.
    MensagensInstaladas m(msg_);
    TestDatabase base;
    TDM dm;
    dm.AbreConexoes(base.params());
    sessao().ConexaoAtiva = true;
    QTcpServer escuta; // the system completes the connections; nobody ever reads or answers
    QVERIFY(escuta.listen(QHostAddress::LocalHost, 0));

    TFprincipal p;
    db::ConnectionParams params = base.params();
    params.host = "127.0.0.1";
    params.port = escuta.serverPort();
    params.connectTimeout = 1;
    p.parametrosBanco = params;
    p.sondaRede = [] { return true; }; // the host test is the real one (a TCP connection)
    QElapsedTimer relogio;
    qint64 encerradoEm = -1;
    p.encerraPrograma = [&] { encerradoEm = relogio.elapsed(); };

    QSet<Tfreconectarrede*> dialogos;
    qint64 maiorIntervalo = 0, ultimo = -1, sairEm = -1, primeiraFalhaEm = -1;
    QTimer batida;
    batida.setInterval(20);
    connect(&batida, &QTimer::timeout, &batida, [&] {
        const qint64 agora = relogio.elapsed();
        if (ultimo >= 0)
            maiorIntervalo = std::max(maiorIntervalo, agora - ultimo);
        ultimo = agora;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<Tfreconectarrede*>(w);
            if (!d || !d->isVisible())
                continue;
            dialogos.insert(d);
            if (primeiraFalhaEm < 0 && d->falhasReabertura() >= 1)
                primeiraFalhaEm = agora;
            // After a failed reopening, "Sair" while the next one is waiting on the port.
            if (sairEm < 0 && d->falhasReabertura() >= 1 && d->reabrindo()) {
                sairEm = agora;
                QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
            }
        }
        if (relogio.elapsed() > 20000) // the test itself must not hang
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<Tfreconectarrede*>(w))
                    d->SpeedButton1Click();
    });
    relogio.start();
    batida.start();
    Protegido([] { throw erroRede(); }); // waits in the dialog until "Sair"
    batida.stop();

    QVERIFY2(sairEm > 0, "no reopening was seen failing and running again");
    QVERIFY2(primeiraFalhaEm < 6000, qPrintable(QString::number(primeiraFalhaEm))); // 1 s timeout
    QCOMPARE(dialogos.size(), 1);
    QVERIFY(encerradoEm >= sairEm);
    QVERIFY2(encerradoEm - sairEm < 500, qPrintable(QString::number(encerradoEm - sairEm)));
    QVERIFY2(maiorIntervalo < 500, qPrintable(QString::number(maiorIntervalo)));
    QVERIFY(!sessao().ConexaoAtiva);
    QVERIFY(msg_.registros.isEmpty());
    // The reopening still waiting on the port gives up within the connect timeout.
    QElapsedTimer fim;
    fim.start();
    QVERIFY(AguardaTrabalhosReconexao(5000));
    QVERIFY2(fim.elapsed() < 2500, qPrintable(QString::number(fim.elapsed())));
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
    // Said in Portuguese; the client's English text only in the log.
    QVERIFY2(msg_.ultimo().texto.startsWith("A conexão com o servidor de banco de dados foi perdida"),
             qPrintable(msg_.ultimo().texto));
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

void TstReconectar::dialogoSairSoDeliberado_data() {
    // The keys typed on the window once shown, and how long after it showed.
    QTest::addColumn<QList<int>>("teclas");
    QTest::addColumn<int>("aposMs");
    QTest::addColumn<bool>("sai");
    QTest::newRow("Enter logo") << QList<int>{Qt::Key_Return} << 250 << false;
    QTest::newRow("Espaço logo") << QList<int>{Qt::Key_Space} << 250 << false;
    QTest::newRow("Enter com a janela já vista") << QList<int>{Qt::Key_Return} << 1000 << true;
    QTest::newRow("Tab até Sair e Enter") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << 0 << true;
}

void TstReconectar::dialogoSairSoDeliberado() {
    // "Sair" has the focus, and Enter on a focused button presses it program-wide; still a key typed
    // as the window appears (Enter pressed again on a save that seemed slow) does not end the program.
    QFETCH(QList<int>, teclas);
    QFETCH(int, aposMs);
    QFETCH(bool, sai);
    InstalaEnterNosBotoes();
    Tfreconectarrede d([] { return false; }, [] { return false; });
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(QApplication::focusWidget(), d.SpeedButton1);
    QTest::qWait(aposMs);
    for (int t : teclas)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(t));
    QCOMPARE(d.EncerrarSistema, sai);
    QCOMPARE(d.isVisible(), !sai);
    if (!sai) {
        // Once it has been up a moment, one Enter leaves.
        QTest::qWait(Tfreconectarrede::EsperaTeclasMs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(d.EncerrarSistema);
    }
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

void TstReconectar::encerraPorSinalDesfaz() {
    // The system asks the program to end: no question, the open work is rolled back, the
    // connections are closed and the event loop is left.
    MensagensInstaladas m(msg_);
    TestDatabase base;
    {
        TDM dm;
        dm.AbreConexoes(base.params());
        sessao().ConexaoAtiva = true;
        TFprincipal p;
        int encerrado = 0;
        p.encerraPrograma = [&] { ++encerrado; };
        dm.ExecutaSQL("insert into usuario_acessos (codempresa, codusuario, menu, acesso)"
                      " values ('1', '1', 'C002', 'S')");
        p.EncerraPorSinal(SIGTERM);
        QCOMPARE(encerrado, 1);
        QVERIFY(!dm.trans().isActive()); // rolled back, not kept
        QVERIFY(!sessao().ConexaoAtiva);
        QVERIFY(p.tratadorExcecao().encerrando());
        QVERIFY(!Confirma("Deseja sair o sistema", "Atenção")); // nothing asks any more
        QVERIFY(msg_.registros.isEmpty());
        Protegido([] { throw std::runtime_error("depois do fim"); }); // only logged
        QVERIFY(msg_.registros.isEmpty());
        dm.trans().start();
        db::Query q(dm.trans(), "select count(*) as n from usuario_acessos");
        q.execute();
        QVERIFY(q.next());
        QCOMPARE(q.asInt("N"), qint64(0));
    }
}

void TstReconectar::sinaisChegamPeloLaco() {
    // The handler only writes to a pipe; the routine runs on the main thread, once.
    QList<int> recebidos;
    SinaisEncerramento s([&](int sinal) { recebidos << sinal; });
    ::raise(SIGHUP);
    ::raise(SIGTERM);
    QTRY_COMPARE(recebidos, QList<int>{SIGHUP});
    QVERIFY(s.recebidos() >= 1);
}

int main(int argc, char** argv) {
    AplicacaoProtegida app(argc, argv);
    TstReconectar t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reconectar.moc"
