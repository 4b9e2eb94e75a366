#include "core/uthread.h"

#include <QDebug>
#include <QTimer>
#include <exception>

TMyTask::TMyTask(QObject* dono) : QObject(dono) {}

void TMyTask::DefineOnStatus(QObject* receptor, std::function<void(const QString&)> status) {
    receptor_ = receptor;
    temReceptor_ = receptor != nullptr;
    onStatus_ = std::move(status);
}

void TMyTask::Start() {
    if (iniciado_)
        return;
    iniciado_ = true;
    finalizado_ = false;
    // The statuses go through the event loop, as a worker's reports would: the screen that
    // started the task has returned (and may have closed) before they arrive.
    QTimer::singleShot(0, this, [this] {
        status(QStringLiteral("Iniciado"));
        status(QStringLiteral("Executando"));
    });
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &TMyTask::executa);
    timer_->start(EsperaMs);
}

void TMyTask::status(const QString& texto) {
    if (!onStatus_ || (temReceptor_ && !receptor_))
        return;
    try {
        onStatus_(texto);
    } catch (const std::exception& e) {
        qWarning() << "TMyTask: status" << texto << "falhou:" << e.what();
    } catch (...) {
        qWarning() << "TMyTask: status" << texto << "falhou";
    }
}

void TMyTask::executa() {
    try {
        if (Tarefa)
            Tarefa();
        status(QStringLiteral("Finalizado"));
    } catch (const std::exception& e) {
        // The opener keeps its former data; the failure is for the log, not for the user.
        qWarning() << "TMyTask: a tarefa falhou:" << e.what();
    } catch (...) {
        qWarning() << "TMyTask: a tarefa falhou";
    }
    finalizado_ = true;
    emit terminou();
    deleteLater();
}
