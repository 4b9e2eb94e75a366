/*
 * Loads the pt-BR qtbase catalogue from Qt's translations folder into a translator owned by `app`
 * and installs it; a failed load deletes it and returns false.
 */
#include "core/ui/traducaoqt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstalaTraducaoQt(QCoreApplication& app) {
    auto* traducao = new QTranslator(&app);
    if (!traducao->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traducao;
        return false;
    }
    return QCoreApplication::installTranslator(traducao);
}
