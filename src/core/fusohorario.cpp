/*
 * Points TZ at the default zone file unless TZ is set, then reloads it with tzset.
 */
#include "core/fusohorario.h"

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

void FixaFusoHorarioLocal() noexcept {
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
}
