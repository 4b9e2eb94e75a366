// The deferred job: statuses, the 2-second pause, the job on the main thread, and screens that
// close before it runs.

#include "core/uthread.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <stdexcept>

namespace {

// What a posting screen's DefineStatus receives.
struct Statuses {
    // Status texts in the order they arrived.
    QStringList recebidos;
    void ligar(TMyTask* t, QObject* tela) {
        // The callback is tied to tela; once tela is destroyed, nothing more is delivered to it.
        t->DefineOnStatus(tela, [this](const QString& s) { recebidos << s; });
    }
};

} // namespace

class TstMyTask : public QObject {
    Q_OBJECT

private slots:
    void executaUmaVezDepoisDaPausaNaThreadPrincipal();
    void semTarefaReportaOsTresStatus();
    void telaDeLancamentoFechadaNaoRecebeNada();
    void abridorFechadoNaoExecuta();
    void falhaNaTarefaEncerraSemFinalizado();
    void duasTarefasIndependentes();
};

void TstMyTask::executaUmaVezDepoisDaPausaNaThreadPrincipal() {
    QObject abridor;
    QObject telaLancamento;
    Statuses st;
    int execucoes = 0;
    qint64 aposMs = -1;
    QThread* thread = nullptr;
    QElapsedTimer relogio;

    // The task is a child of abridor; QPointer turns null when the task deletes itself.
    QPointer<TMyTask> t = new TMyTask(&abridor);
    t->Tarefa = [&] {
        ++execucoes;
        aposMs = relogio.elapsed();
        thread = QThread::currentThread();
        // The statuses before the job have already arrived.
        QCOMPARE(st.recebidos, (QStringList{"Iniciado", "Executando"}));
        QVERIFY(!t->Finalizado());
    };
    st.ligar(t, &telaLancamento);
    QVERIFY(!t->Finalizado());
    relogio.start();
    t->Start();
    // Nothing is delivered inside Start: the caller has returned before the first status.
    QVERIFY(st.recebidos.isEmpty());

    QTRY_COMPARE(st.recebidos, (QStringList{"Iniciado", "Executando"}));
    QTest::qWait(1500);
    // 1500 ms is still inside the pause, so the job has not run yet.
    QCOMPARE(execucoes, 0);
    QTRY_COMPARE_WITH_TIMEOUT(st.recebidos.size(), 3, 5000);
    QCOMPARE(st.recebidos.last(), QString("Finalizado"));
    QCOMPARE(execucoes, 1);
    // The job ran no sooner than EsperaMs after Start.
    QVERIFY2(aposMs >= TMyTask::EsperaMs, qPrintable(QString::number(aposMs)));
    QCOMPARE(thread, QThread::currentThread());
    QCOMPARE(thread, qApp->thread());
    QTRY_VERIFY(t.isNull()); // it freed itself
    QTest::qWait(100);
    // After finishing and deleting itself, the task never runs the job a second time.
    QCOMPARE(execucoes, 1);
}

void TstMyTask::semTarefaReportaOsTresStatus() {
    QObject tela;
    Statuses st;
    bool terminou = false;
    // Without a Tarefa the task still goes through all three statuses and emits terminou.
    auto* t = new TMyTask;
    st.ligar(t, &tela);
    connect(t, &TMyTask::terminou, this, [&] {
        terminou = true;
        // Finalizado is already true when terminou is emitted.
        QVERIFY(t->Finalizado());
    });
    t->Start();
    QTRY_VERIFY_WITH_TIMEOUT(terminou, 5000);
    QCOMPARE(st.recebidos, (QStringList{"Iniciado", "Executando", "Finalizado"}));
}

void TstMyTask::telaDeLancamentoFechadaNaoRecebeNada() {
    QObject abridor;
    Statuses st;
    int execucoes = 0;
    auto* tela = new QObject;
    auto* t = new TMyTask(&abridor);
    t->Tarefa = [&] { ++execucoes; };
    st.ligar(t, tela);
    t->Start();
    delete tela; // the posting screen closes right after the save
    // The job still runs even though nobody receives its statuses.
    QTRY_COMPARE_WITH_TIMEOUT(execucoes, 1, 5000);
    QTest::qWait(50);
    QVERIFY(st.recebidos.isEmpty());
}

void TstMyTask::abridorFechadoNaoExecuta() {
    QObject tela;
    Statuses st;
    int execucoes = 0;
    auto* abridor = new QObject;
    QPointer<TMyTask> t = new TMyTask(abridor);
    t->Tarefa = [&] { ++execucoes; };
    st.ligar(t, &tela);
    t->Start();
    QTRY_COMPARE(st.recebidos.size(), 2);
    delete abridor; // the screen the job refreshes closes during the pause
    // Deleting the parent deletes the task at once, so the job waiting in the pause never runs.
    QVERIFY(t.isNull());
    QTest::qWait(TMyTask::EsperaMs + 500);
    QCOMPARE(execucoes, 0);
    QCOMPARE(st.recebidos, (QStringList{"Iniciado", "Executando"}));
}

void TstMyTask::falhaNaTarefaEncerraSemFinalizado() {
    QObject abridor;
    QObject tela;
    Statuses st;
    bool terminou = false;
    bool finalizado = false;
    QPointer<TMyTask> t = new TMyTask(&abridor);
    // The exception is caught and logged as a warning with its message; terminou is still emitted
    // with Finalizado true, but no "Finalizado" status is sent.
    t->Tarefa = [] { throw std::runtime_error("conexão perdida"); };
    st.ligar(t, &tela);
    connect(t, &TMyTask::terminou, this, [&] {
        terminou = true;
        finalizado = t->Finalizado();
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("conexão perdida"));
    t->Start();
    QTRY_VERIFY_WITH_TIMEOUT(terminou, 5000);
    QVERIFY(finalizado);
    QCOMPARE(st.recebidos, (QStringList{"Iniciado", "Executando"}));
    QTRY_VERIFY(t.isNull());
}

void TstMyTask::duasTarefasIndependentes() {
    QObject abridor;
    QObject tela;
    int atualizacoes = 0;
    for (int i = 0; i < 2; ++i) {
        // Both tasks share one parent; each runs its own job once, and each removes itself from
        // abridor's children when done.
        auto* t = new TMyTask(&abridor);
        t->Tarefa = [&] { ++atualizacoes; };
        t->DefineOnStatus(&tela, [](const QString&) {});
        t->Start();
    }
    QTRY_COMPARE_WITH_TIMEOUT(atualizacoes, 2, 5000);
    QTest::qWait(100);
    QCOMPARE(atualizacoes, 2);
    QTRY_VERIFY(abridor.findChildren<TMyTask*>().isEmpty());
}

QTEST_GUILESS_MAIN(TstMyTask)
#include "tst_uthread.moc"
