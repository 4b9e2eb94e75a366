#pragma once
// Settings of the installation: the installation file (ConfLocais.ini or the alternative
// named on the command line) over the default-settings file shipped beside the program
// (Padroes.ini), over the defaults written in the code. Built-in credentials live in
// Padroes.ini, never in the code.

#include "core/db/database.h"

#include <QString>

class Configuracao {
public:
    // pastaSistema: the program folder; nomeConfiguracao: installation file name without ".ini".
    explicit Configuracao(QString pastaSistema, QString nomeConfiguracao = QStringLiteral("ConfLocais"));

    QString arquivoInstalacao() const;
    QString arquivoPadroes() const;

    // The value of a key: the installation file's when it holds the key (even empty), else the
    // shipped default's, else `padrao`.
    QString valor(const QString& secao, const QString& chave, const QString& padrao = {}) const;
    bool temNaInstalacao(const QString& secao, const QString& chave) const;

private:
    QString pasta_;
    QString nome_;
};

// Where the database is and how to reach it, from section BASEDADOS.
struct ConfiguracaoBanco {
    db::ConnectionParams params;
    // An empty IP means this workstation alone: the embedded engine on the file BASE.
    bool embutido = false;
};

ConfiguracaoBanco LeConfiguracaoBanco(const Configuracao& c);

// Opens `con` on the configured database. An embedded database whose file does not exist yet
// is created from the baseline schema. Throws db::Error.
void AbreBancoConfigurado(db::Connection& con, const ConfiguracaoBanco& cfg);
