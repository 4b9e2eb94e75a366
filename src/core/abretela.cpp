/*
 * Keeps a process-wide table from screen names to opener functions, which RegistraAbreTela fills
 * and AbreTela, TelaRegistrada and TelasRegistradas read.
 */
#include "core/abretela.h"

#include <QHash>

namespace {
// A function-local static, so the table exists on first use by any registration.
QHash<QString, AbridorTela>& abridores() {
    static QHash<QString, AbridorTela> h;
    return h;
}
} // namespace

void RegistraAbreTela(const QString& nome, AbridorTela abridor) {
    // Registering a name again replaces its opener.
    if (abridor)
        abridores().insert(nome, std::move(abridor));
    else
        abridores().remove(nome);
}

bool TelaRegistrada(const QString& nome) {
    return abridores().contains(nome);
}

QStringList TelasRegistradas() {
    return abridores().keys();
}

bool AbreTela(const QString& nome, QWidget* pai, const QVariantMap& argumentos) {
    const auto it = abridores().constFind(nome);
    if (it == abridores().constEnd())
        return false;
    // A copy: the opener may register or remove openers while it runs.
    const AbridorTela abridor = it.value();
    abridor(pai, argumentos);
    return true;
}
