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
    // The same layering over two files named in full.
    static Configuracao DosArquivos(QString arquivoInstalacao, QString arquivoPadroes);

    QString arquivoInstalacao() const;
    QString arquivoPadroes() const;

    // The value of a key: the installation file's when it holds the key (even empty), else the
    // shipped default's, else `padrao`.
    QString valor(const QString& secao, const QString& chave, const QString& padrao = {}) const;
    // The same read as a whole number; `padrao` when the value found is not one.
    int valorInteiro(const QString& secao, const QString& chave, int padrao) const;
    bool temNaInstalacao(const QString& secao, const QString& chave) const;

private:
    Configuracao() = default;

    QString instalacao_;
    QString padroes_;
};

// The program folder, with a trailing "/": the session's PastaSistema, else the executable's folder.
QString PastaPrograma();
// The settings of this session: the installation file named by the session (NomeConfiguracao,
// "ConfLocais" when unset) over Padroes.ini, both in `pastaPrograma` (default: PastaPrograma()).
Configuracao ConfiguracaoSessao();
Configuracao ConfiguracaoSessao(const QString& pastaPrograma);

// Where the database is and how to reach it, from section BASEDADOS.
struct ConfiguracaoBanco {
    db::ConnectionParams params;
    // An empty IP means this workstation alone: the embedded engine on the file BASE.
    bool embutido = false;
};

ConfiguracaoBanco LeConfiguracaoBanco(const Configuracao& c);

// Seconds a server attachment may take to be established: key TEMPOCONEXAO of section BASEDADOS,
// TempoConexaoPadrao when missing or not a positive number.
inline constexpr int TempoConexaoPadrao = 5;
int LeTempoConexao(const Configuracao& c);

// What the user reads when the database cannot be opened (start-up, reconnection): a pt-BR text
// saying what failed and where. The client library's own text (English) goes to the log only.
QString TextoFalhaConexao(const std::exception& e, const db::ConnectionParams& p);

// Opens `con` on the configured database. An embedded database whose file does not exist yet
// is created from the baseline schema. Throws db::Error.
void AbreBancoConfigurado(db::Connection& con, const ConfiguracaoBanco& cfg);
// Whether opening `cfg` creates the database (an embedded one whose file does not exist yet).
bool BancoACriar(const ConfiguracaoBanco& cfg);
