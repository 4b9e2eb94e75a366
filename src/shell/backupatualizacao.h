#pragma once
// "Back-Up" (actK009) and "Procurar atualizações" (actK010, K010Click): the database backup into
// the program folder's "backup" folder and the start of the update launcher.
//
// Backup, "backup/bkp" + date and time + ".fbk" with its log beside it (".log"):
//  - a database on a server: Firebird's gbak, started and not waited for, with an argument list;
//    the password reaches it only through ISC_PASSWORD in its own environment (never on its
//    command line, never in a file);
//  - the database file of this workstation: the embedded engine of this process holds it, so no
//    other process can open it; the backup runs here, through the engine's service manager, on a
//    worker thread. It is written under a temporary name and renamed when complete; leaving the
//    program stops it and removes the incomplete file.
// Update: the program folder's "TarvoPro", started with the single argument "S", then the
// program ends. A failed start is shown and the program keeps running.

#include "core/db/database.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

class Mensagens;
class TFprincipal;

// Starts outside programs without waiting for them (the main window's launcher).
class LancadorProgramas {
public:
    virtual ~LancadorProgramas() = default;
    // Starts `programa` with `argumentos` (no shell) and the variables of `ambiente` added to this
    // process's environment. Empty when started, else the reason.
    virtual QString inicia(const QString& programa, const QStringList& argumentos,
                           const QProcessEnvironment& ambiente = {}) = 0;
};

// The launcher in use (the operating system's, until a test installs another).
LancadorProgramas& lancadorProgramas();
LancadorProgramas* instalaLancadorProgramas(LancadorProgramas* l);

// ---- Backup
// `pastaSistema` + "backup/", created when missing.
QString PastaBackup(const QString& pastaSistema);
// PastaBackup + "bkp" + yyyyMMdd_HHmmss + ".fbk".
QString ArquivoBackup(const QString& pastaSistema, const QDateTime& momento);

struct ComandoBackup {
    QString programa;
    QStringList argumentos;
    QProcessEnvironment ambiente; // only the variables added (ISC_PASSWORD)
};
// gbak for a database on a server: -b -v -y <log> -user <user> <host>/<port>:<database> <file>.
// Port 3050 when `p.port` is not positive.
ComandoBackup ComandoGbak(const QString& gbak, const db::ConnectionParams& p, const QString& arquivo);
// Where gbak is on $PATH (Debian's firebird3.0-utils puts it in /usr/bin); empty when not found.
QString ProgramaGbak();

// Runs "Back-Up" for the database of `p`. Shows what failed to start (caption "Erro"); gbak's start
// is shown with the file it writes and its log (caption "Back-Up"); a backup in the program
// reports its end later (DefineAvisoBackup). True when a backup was started.
bool ExecutaBackup(const db::ConnectionParams& p, const QString& pastaSistema, Mensagens& msg,
                   const QDateTime& momento = QDateTime::currentDateTime());

// Backups running inside the program.
int BackupsEmAndamento();
// Waits for them (up to `ms`); true when none is left.
bool AguardaBackups(int ms);
// Asks every one of them to stop and waits until they have (program end).
void EncerraBackups();
// Called on the main thread when a backup inside the program ended: the file (empty on failure)
// and the failure text (empty on success). By default the end is shown through mensagens(): the
// file written (caption "Back-Up") or the failure (caption "Erro").
void DefineAvisoBackup(std::function<void(const QString& arquivo, const QString& erro)> aviso);

// ---- Update launcher
// `pastaSistema` + "TarvoPro".
QString ProgramaAtualizador(const QString& pastaSistema);
// Starts the launcher with ["S"]. True when started; otherwise the failure is shown (caption
// "Erro") and false.
bool IniciaAtualizador(const QString& pastaSistema, Mensagens& msg);

// Plugs both into the main window (actK009, actK010): the update ends the program through the
// window's encerraPrograma.
void RegistraBackupAtualizacao();
