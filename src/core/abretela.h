#pragma once
// Screens that a library below opens without linking the library that builds them (the gold
// cash book opens the assay result check of the gold library, which links the accounts library):
// the building library registers an opener under a name at start-up, the caller asks for it by
// name with its arguments. Main thread only.
//
//   RegistraAbreTela("TFconferencia_analize", [](QWidget* pai, const QVariantMap& a) {
//       TFconferencia_analize d(pai); d.abre(a["CODEMPRESA"].toString(), a["IDCONTA"].toString());
//       d.exec();
//   });
//   AbreTela("TFconferencia_analize", this, {{"CODEMPRESA", emp}, {"IDCONTA", id}});

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QWidget;

using AbridorTela = std::function<void(QWidget* pai, const QVariantMap& argumentos)>;

// Registers (or, with an empty function, removes) the opener of `nome`.
void RegistraAbreTela(const QString& nome, AbridorTela abridor);
bool TelaRegistrada(const QString& nome);
QStringList TelasRegistradas();
// Runs the opener of `nome`; false when none is registered (nothing opens).
bool AbreTela(const QString& nome, QWidget* pai, const QVariantMap& argumentos = {});
