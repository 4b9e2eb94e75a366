#pragma once
// TMyTask: runs one job of another screen a little after a save, off the user's way. The posting
// screen starts one after saving when its opener handed it a refresh method (the opener's
// AtualizaPesquisa); the task reports "Iniciado", "Executando" and "Finalizado" to the posting
// screen's status method.
//
// The job re-queries the opener's data on the main connection and moves its grid, which only the
// main thread may touch, so the task is a timer on the main thread, not a second thread: the
// statuses and the job run from the event loop, never while the main thread is inside a query.
//
//   auto* t = new TMyTask(opener);                 // created stopped; dies with the opener
//   t->Tarefa = [opener] { opener->AtualizaPesquisa(); };
//   t->DefineOnStatus(postingScreen, [postingScreen](const QString& s) { postingScreen->DefineStatus(s); });
//   t->Start();                                     // nobody waits for it
//
// Lifetimes: the task belongs to the opener (its parent) and is destroyed with it, so the job never
// runs for a closed opener. Statuses are delivered only while the object given to DefineOnStatus
// exists: a posting screen that closed right after the save receives nothing. The task deletes
// itself when it has ended.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QTimer;

class TMyTask : public QObject {
    Q_OBJECT

public:
    // The pause between the start and the job.
    static constexpr int EsperaMs = 2000;

    // `dono`: the screen whose job this is (may be null: the task then lives until it ends).
    explicit TMyTask(QObject* dono = nullptr);

    // The job; may be empty. An exception from it ends the task quietly (logged, nothing shown).
    std::function<void()> Tarefa;

    // The status method and the object it belongs to; statuses stop reaching it once `receptor` is
    // destroyed. A null receptor delivers as long as the task lives.
    void DefineOnStatus(QObject* receptor, std::function<void(const QString&)> status);

    // False while the task runs, true once it has ended (also after a failure).
    bool Finalizado() const { return finalizado_; }

    // Reports "Iniciado" and "Executando" from the event loop, runs the job EsperaMs later and
    // reports "Finalizado". Call once, on the main thread.
    void Start();

signals:
    // Emitted when the task has ended, just before it deletes itself.
    void terminou();

private:
    void status(const QString& texto);
    void executa();

    std::function<void(const QString&)> onStatus_;
    QPointer<QObject> receptor_;
    bool temReceptor_ = false;
    bool finalizado_ = false;
    bool iniciado_ = false;
    QTimer* timer_ = nullptr;
};
