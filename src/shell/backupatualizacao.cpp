/*
 * Starts database backups and the update launcher for the main window. A database on a server is
 * backed up by gbak, started through the replaceable launcher and left running. A local database
 * (empty host) is copied on a worker thread, tracked in a mutex-guarded task list, and its end is
 * reported on the main thread through the replaceable notice function. Threads of ended tasks are
 * joined by recolhe, which runs from the queued notice, from AguardaBackups, and from
 * EncerraBackups for every task after each one is asked to stop. RegistraBackupAtualizacao must
 * run once to plug both routines into the main window.
 */
#include "shell/backupatualizacao.h"

#include "core/db/backup.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/uprincipal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The default launcher. startDetached leaves the started program running on its own, so nothing
// here waits for it or ends with the local QProcess.
class LancadorSistema final : public LancadorProgramas {
public:
    QString inicia(const QString& programa, const QStringList& argumentos, const QProcessEnvironment& ambiente) override {
        QProcess p;
        p.setProgram(programa);
        p.setArguments(argumentos);
        // An environment is set only when variables were given: the system environment with the
        // given ones inserted on top, so the child keeps PATH and the rest.
        if (!ambiente.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(ambiente);
            p.setProcessEnvironment(env);
        }
        if (p.startDetached())
            return {};
        const QString motivo = p.errorString();
        // An empty result means "started", so a failure with no error text still gets a reason.
        return motivo.isEmpty() ? u"o programa não pôde ser iniciado"_s : motivo;
    }
};

LancadorSistema lancadorSistema;
// Points to the system launcher until instalaLancadorProgramas replaces it; it is never null.
LancadorProgramas* lancadorAtual = &lancadorSistema;

// The log written beside a backup file.
QString logDoBackup(const QString& arquivo) {
    // Only the last suffix is dropped: "/a/backup/bkpX.fbk" gives "/a/backup/bkpX.log".
    return QFileInfo(arquivo).path() + u'/' + QFileInfo(arquivo).completeBaseName() + u".log"_s;
}

// A backup holds all of the house's data: its files are readable and writable by their owner only.
constexpr QFileDevice::Permissions SoDoDono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// ---- Backups running in the program
struct Tarefa {
    // These are read across threads. parar is set by EncerraBackups and passed to the engine's
    // backup; terminada is set by the worker when it has finished.
    std::atomic_bool parar{false};
    std::atomic_bool terminada{false};
    std::thread thread;
};

QMutex mutexTarefas;
// Shared pointers keep a task alive while its thread runs, even after recolhe has taken it out of
// the list.
std::vector<std::shared_ptr<Tarefa>> tarefas;

void avisoPadrao(const QString& arquivo, const QString& erro) {
    if (!erro.isEmpty())
        mensagens().mostra(Mensagens::Icone::Erro, TextoComUsuario(u"Erro no Back-Up: "_s + erro), u"Erro"_s);
    else
        mensagens().mostra(Mensagens::Icone::Informacao,
                           TextoComUsuario(u"Back-Up concluído: "_s + QDir::toNativeSeparators(arquivo)),
                           u"Back-Up"_s);
}
// Replaced through DefineAvisoBackup; always called on the main thread.
std::function<void(const QString&, const QString&)> avisoBackup = avisoPadrao;

// Joins the tasks that have ended; with `todas`, waits for every one.
void recolhe(bool todas) {
    // Tasks are moved out under the lock and joined after it is released, so BackupsEmAndamento
    // and new backups are not blocked while a running thread is waited for.
    std::vector<std::shared_ptr<Tarefa>> prontas;
    {
        QMutexLocker l(&mutexTarefas);
        for (auto it = tarefas.begin(); it != tarefas.end();) {
            if (todas || (*it)->terminada.load()) {
                prontas.push_back(*it);
                it = tarefas.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& t : prontas)
        if (t->thread.joinable())
            t->thread.join();
}

// The worker body. It opens the log, creates the temporary file owner-only, runs the engine
// backup, checks the result and renames it. Any failure removes the temporary file and appends an
// "ERRO:" line to the log.
void executaBackupLocal(const std::shared_ptr<Tarefa>& tarefa, const db::ConnectionParams& p,
                        const QString& arquivo) {
    const QString temporario = arquivo + u".tmp"_s;
    const QString log = logDoBackup(arquivo);
    QFile arquivoLog(log);
    // A log that cannot be opened does not stop the backup; the engine's lines are then dropped.
    const bool comLog = arquivoLog.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate);
    if (comLog)
        arquivoLog.setPermissions(SoDoDono);
    QTextStream saida(&arquivoLog);
    QString erro;
    try {
        // A leftover from an earlier run is removed, so the file is created fresh with the
        // owner-only mode.
        QFile::remove(temporario);
        {
            // Made owner-only before the engine writes into it (it keeps the mode of a file it finds).
            QFile vazio(temporario);
            if (!vazio.open(QIODevice::WriteOnly) || !vazio.setPermissions(SoDoDono))
                throw std::runtime_error(qPrintable(u"não foi possível criar "_s + temporario));
        }
        db::BackupLocal(
            p, temporario,
            [&](const QString& linha) {
                if (comLog)
                    saida << linha << '\n';
            },
            tarefa->parar);
        // A missing or empty result counts as a failure even when the engine raised none.
        if (!QFileInfo(temporario).isFile() || QFileInfo(temporario).size() == 0)
            throw std::runtime_error("o arquivo de cópia não foi gravado");
        // QFile::rename does not overwrite, so an existing file of the same name is removed first.
        QFile::remove(arquivo);
        if (!QFile::rename(temporario, arquivo))
            throw std::runtime_error(qPrintable(u"não foi possível renomear a cópia para "_s + arquivo));
    } catch (const db::Error& e) {
        erro = e.message();
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    if (!erro.isEmpty()) {
        QFile::remove(temporario);
        if (comLog)
            saida << u"ERRO: "_s << erro << '\n';
    }
    if (comLog) {
        saida.flush();
        arquivoLog.close();
    }
    // This is read before terminada is set. A task stopped by EncerraBackups posts no notice,
    // because the program is ending and is already joining it.
    const bool interrompida = tarefa->parar.load();
    tarefa->terminada = true;
    if (!interrompida) {
        // Without an application object there is no main thread to notify.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            const QString pronto = erro.isEmpty() ? arquivo : QString();
            // Queued so the join and the notice run on the main thread. recolhe then finds this
            // task already marked terminada and joins its thread.
            QMetaObject::invokeMethod(
                app,
                [pronto, erro] {
                    recolhe(false);
                    if (avisoBackup)
                        avisoBackup(pronto, erro);
                },
                Qt::QueuedConnection);
        }
    }
}

// Host "::1", port 0 and database "/d/x.fdb" give "[::1]/3050:/d/x.fdb". The IPv6 address is
// bracketed so its colons are not read as the one before the database.
QString hostPorta(const db::ConnectionParams& p) {
    QString host = p.host;
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    const int porta = p.port > 0 ? p.port : 3050;
    return host + u'/' + QString::number(porta) + u':' + p.database;
}

} // namespace

LancadorProgramas& lancadorProgramas() {
    return *lancadorAtual;
}

// Null restores the system launcher. The previous launcher is returned, or nullptr when it was the
// system's, so a test can put back what it replaced.
LancadorProgramas* instalaLancadorProgramas(LancadorProgramas* l) {
    LancadorProgramas* anterior = lancadorAtual;
    lancadorAtual = l ? l : &lancadorSistema;
    return anterior == &lancadorSistema ? nullptr : anterior;
}

// "/opt/p" gives "/opt/p/backup/"; an empty folder gives "backup/", relative to the current
// directory.
QString PastaBackup(const QString& pastaSistema) {
    QString pasta = pastaSistema;
    if (!pasta.isEmpty() && !pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta + u"backup/"_s;
}

QString ArquivoBackup(const QString& pastaSistema, const QDateTime& momento) {
    return PastaBackup(pastaSistema) + u"bkp"_s + momento.toString(u"yyyyMMdd_HHmmss"_s) + u".fbk"_s;
}

ComandoBackup ComandoGbak(const QString& gbak, const db::ConnectionParams& p, const QString& arquivo) {
    ComandoBackup c;
    c.programa = gbak;
    const QString log = logDoBackup(arquivo);
    // The user falls back to SYSDBA when empty. The log follows -y, and the password is never
    // among the arguments.
    c.argumentos = {u"-b"_s, u"-v"_s, u"-y"_s, log, u"-user"_s, p.user.isEmpty() ? u"SYSDBA"_s : p.user,
                    hostPorta(p), arquivo};
    if (!p.password.isEmpty())
        c.ambiente.insert(u"ISC_PASSWORD"_s, p.password);
    return c;
}

QString ProgramaGbak() {
    return QStandardPaths::findExecutable(u"gbak"_s);
}

bool ExecutaBackup(const db::ConnectionParams& p, const QString& pastaSistema, Mensagens& msg,
                   const QDateTime& momento) {
    // Shows the failure and returns false, so each failed step is a single return.
    auto erro = [&](const QString& texto) {
        msg.mostra(Mensagens::Icone::Erro, TextoComUsuario(texto), u"Erro"_s);
        return false;
    };
    const QString pasta = PastaBackup(pastaSistema);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(pasta))
        return erro(u"Não foi possível criar a pasta de back-up "_s + pasta);
    const QString arquivo = ArquivoBackup(pastaSistema, momento);

    // Empty host means the local database. The task is listed before its thread starts, so
    // BackupsEmAndamento counts it at once.
    if (p.host.isEmpty()) {
        auto tarefa = std::make_shared<Tarefa>();
        {
            QMutexLocker l(&mutexTarefas);
            tarefas.push_back(tarefa);
        }
        // The lambda copies the task pointer, the parameters and the file name, so the thread does
        // not depend on this call's frame.
        tarefa->thread = std::thread([tarefa, p, arquivo] { executaBackupLocal(tarefa, p, arquivo); });
        return true;
    }

    const QString gbak = ProgramaGbak();
    if (gbak.isEmpty())
        return erro(u"Programa de back-up (gbak) não encontrado."_s);
    const ComandoBackup c = ComandoGbak(gbak, p, arquivo);
    // gbak creates the backup and its log itself: it inherits a mask that leaves them owner-only.
    const mode_t mascaraAnterior = ::umask(S_IRWXG | S_IRWXO);
    const QString motivo = lancadorProgramas().inicia(c.programa, c.argumentos, c.ambiente);
    ::umask(mascaraAnterior);
    if (!motivo.isEmpty())
        return erro(u"Não foi possível iniciar o back-up: "_s + motivo);
    // gbak runs on its own; its log is where the outcome is read.
    msg.mostra(Mensagens::Icone::Informacao,
               TextoComUsuario(u"Back-Up iniciado: o arquivo será gravado em "_s +
                               QDir::toNativeSeparators(arquivo) + u"; o andamento e os erros ficam em "_s +
                               QDir::toNativeSeparators(logDoBackup(arquivo)) + u"."_s),
               u"Back-Up"_s);
    return true;
}

int BackupsEmAndamento() {
    QMutexLocker l(&mutexTarefas);
    int n = 0;
    for (const auto& t : tarefas)
        n += t->terminada.load() ? 0 : 1;
    return n;
}

// Events are pumped while waiting so the queued notices of ending tasks can run. It polls about
// every 20 ms, then runs a last event pass and joins the ended tasks before counting again.
bool AguardaBackups(int ms) {
    QDeadlineTimer prazo(ms);
    while (BackupsEmAndamento() > 0 && !prazo.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    QCoreApplication::processEvents();
    recolhe(false);
    return BackupsEmAndamento() == 0;
}

// The stop flag is set under the lock; the tasks are then joined, running ones included.
void EncerraBackups() {
    {
        QMutexLocker l(&mutexTarefas);
        for (auto& t : tarefas)
            t->parar = true;
    }
    recolhe(true);
}

void DefineAvisoBackup(std::function<void(const QString&, const QString&)> aviso) {
    // A null function restores the default notice.
    avisoBackup = aviso ? std::move(aviso) : std::function<void(const QString&, const QString&)>(avisoPadrao);
}

QString ProgramaAtualizador(const QString& pastaSistema) {
    QString pasta = pastaSistema;
    if (!pasta.isEmpty() && !pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta + u"TarvoPro"_s;
}

bool IniciaAtualizador(const QString& pastaSistema, Mensagens& msg) {
    const QString programa = ProgramaAtualizador(pastaSistema);
    QString motivo;
    // A missing file is reported without trying to start it.
    if (!QFileInfo(programa).isFile())
        motivo = u"arquivo não encontrado: "_s + programa;
    else
        motivo = lancadorProgramas().inicia(programa, {u"S"_s});
    if (motivo.isEmpty())
        return true;
    msg.mostra(Mensagens::Icone::Erro, TextoComUsuario(u"Não foi possível iniciar a atualização: "_s + motivo),
               u"Erro"_s);
    return false;
}

void RegistraBackupAtualizacao() {
    // Routines are attached by action name. The update ends the program only when the launcher
    // started.
    TFprincipal::registraRotina(u"actK009"_s, [](TFprincipal&) {
        ExecutaBackup(DM().Con.params(), sessao().PastaSistema, mensagens());
    });
    TFprincipal::registraRotina(u"actK010"_s, [](TFprincipal& p) {
        if (IniciaAtualizador(sessao().PastaSistema, mensagens()))
            p.encerraPrograma();
    });
}
