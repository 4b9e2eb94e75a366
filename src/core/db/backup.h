#pragma once
// Backup of a database through the engine's service manager (the same work as gbak -b), for a
// database file that the embedded engine of this process holds open: no other process can open
// that file while the program runs, so the backup has to run here.

#include "core/db/database.h"

#include <QString>
#include <atomic>
#include <functional>

namespace db {

// Backs up database `p.database` (a local file; `p.host` must be empty) into `arquivo` through
// the local service manager of the embedded engine. Each line the engine reports goes to `linha`
// (may be empty). The call returns when the backup ended. Once `parar` is set it passes no more
// lines on and, when the engine has finished with the file, raises Error "Cópia de segurança
// interrompida" (the engine cannot be cut short, and a file it writes after a detach would stay).
// A failure of the engine raises db::Error with its message. `arquivo` may be incomplete after an
// error: the caller removes it.
void BackupLocal(const ConnectionParams& p, const QString& arquivo,
                 const std::function<void(const QString&)>& linha, const std::atomic_bool& parar);

} // namespace db
