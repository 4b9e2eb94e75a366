/*
 * Reads the database baseline script from the Qt resources linked into the program, registering
 * those resources once per process before the first read.
 */
#include "core/schema/esquema.h"

#include <QFile>
#include <mutex>
#include <stdexcept>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registraRecursosSchema() {
    Q_INIT_RESOURCE(schema);
}

namespace esquema {

void inicializaRecursos() {
    // std::call_once keeps the registration to a single run even when several threads ask for the
    // script at the same time.
    static std::once_flag feito;
    std::call_once(feito, registraRecursosSchema);
}

QString baselineSql() {
    inicializaRecursos();
    QFile arquivo(QStringLiteral(":/schema/baseline.sql"));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error("baseline schema resource :/schema/baseline.sql not found");
    return QString::fromUtf8(arquivo.readAll());
}

} // namespace esquema
