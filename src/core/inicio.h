#pragma once
// The program's start-up (SequenciaInicio, below) and the checks and records it makes once a user
// has logged in: the workstation's date against the database server's, the user's last access, the
// record of this access and the audit row of a posting date other than today.

#include "core/configuracao.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TDM;
struct Sessao;

// Reads the server's date into s.DataDigitacao and the user's last access (DT_ULTIMO_ACESSO of
// s.CodUsuario; none reads as a null date) into s.DataUltimoAcesso. Returns the refusal text, or an
// empty text when the start may go on:
//   the server's date differs from `hoje`: "Data do sistema diferente do Servidor de dados Verifique";
//   the server's date is earlier than the last access:
//     "Data do sistema inferior a data do ultimo acesso do usuario !".
QString ConfereDatasAcesso(TDM& dm, Sessao& s, const QDate& hoje);

// Records the access (DT_ULTIMO_ACESSO = the server's date) in a transaction of its own. A failure
// is logged and does not stop the start. True when the row was written.
bool RegistraUltimoAcesso(TDM& dm, const QString& codUsuario) noexcept;

// When s.DataLancamento is not `hoje`, writes the audit row "DATA_LANCAMENTO" of table "GERAL".
// True when a row was written.
bool AuditaDataLancamento(TDM& dm, const Sessao& s, const QDate& hoje);

// ---- The whole start-up, without widgets.
//
// SequenciaInicio runs the program's start in its fixed order: the session's folders and names,
// the installation file (the first argument may name another one), the three connections, the
// layouts refresh, the caption, the wait picture, the schema upgrade, the per-user switches, the
// login, the company's CNPJ, the company row, the parameters, the logo, the user's rights, the
// dates, the posting-date dialog, the access record, the status bar, the posting-date audit, the
// analysis-only switch, the long-lived windows and the clock; in analysis-only mode the assay
// screen, then the end. Every screen and every part of the main window it touches is reached
// through TelasInicio, so the program hands it the real ones and tests hand it stand-ins.
//
// Failures: an error opening the connections shows "Problema de configuração com banco de dados,
// Verifique" and, on the next line, the message (caption "Atenção"), opens the configuration dialog, then the message
// again under "Erro", and the start ends. Any other error of the steps from the connections to
// the posting-date audit rolls the main transaction back and ends the start after showing its
// message under "Erro". A refused login, a missing CNPJ and the two date refusals end the start
// with their own message only. The schema upgrade's error never ends it.

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <optional>

// What the start-up shows or asks of the main window.
class TelasInicio {
public:
    virtual ~TelasInicio() = default;

    // The local configuration dialog, modal, after the connections could not be opened.
    virtual void configuracao() = 0;
    // Creates the new local database (`cria`), showing what happens meanwhile; raises what `cria`
    // raised.
    virtual void criaBanco(const std::function<void()>& cria) { cria(); }
    // The schema upgrade with its wait window; it shows its own error and returns.
    virtual void atualizaBanco(const db::ConnectionParams& params) = 0;
    // The login window, modal; true when a user logged in (the session holds the user).
    virtual bool login() = 0;
    // The company register, modal, opened on `codEmpresa`; true when it saved the company.
    virtual bool cadastroEmpresa(const QString& codEmpresa) = 0;

    // The main window.
    virtual void titulo(const QString& caption) = 0;
    virtual void empresa(const QString& nome) = 0;                   // the top label lblEmpresa
    virtual void logo(const std::optional<QByteArray>& imagem) = 0; // the start page's picture
    virtual void menusUsuario() = 0;                                 // applies the user's rights
    virtual bool podeAlterarDataLancamento() = 0;                    // "Altera Data Lançamento Conta"
    virtual void mostraDataLancamento() = 0;                         // the posting-date dialog
    virtual void iniciaPrincipal() = 0;                              // user and posting-date panels
    virtual void criaJanelas() = 0;      // the account picker, the user search, the average quotation
    virtual void iniciaRelogio() = 0;    // the one-second clock
    virtual void somenteAnalise() = 0;   // the assay screen, modal (analysis-only mode)
};

// What the start-up reads from outside.
struct AmbienteInicio {
    QString pasta;                // the program folder, with a trailing "/"
    QStringList argumentos;       // the command-line arguments, the program's name left out
    std::function<QDate()> hoje = [] { return QDate::currentDate(); };
    QString usuarioSistema;       // the system login name (already reduced to a file-name-safe text)
    QString terminal;             // the computer's name
    QString executavel;           // the program file
    QString versao;               // four numbers
    QString contatoEmpresa;       // the support line
};

class SequenciaInicio {
public:
    enum class Resultado {
        Principal, // the main window is ready: run the event loop
        Encerra,   // the start was refused or failed, or analysis-only mode ended: leave
    };

    SequenciaInicio(TDM& dm, TelasInicio& telas, AmbienteInicio ambiente);

    Resultado executa();
    // The exit code the program leaves with after Encerra: 1 after a shown error, else 0.
    int codigoSaida() const { return codigoSaida_; }
    // The database settings the connections were opened with (once read).
    const db::ConnectionParams& parametrosBanco() const { return banco_.params; }

    // Whether `argumento` may name an installation file: a plain file name, no folder, no "..".
    static bool NomeConfiguracaoValido(const QString& argumento);
    // A CNPJ that counts as not given: no digits, or only zeros.
    static bool CnpjAusente(const QString& cnpj);

private:
    bool executaProtegido();
    void preparaPastas();
    void abreConexoes();
    bool confereEmpresa();
    void copiaEmpresa();

    TDM& dm_;
    TelasInicio& telas_;
    AmbienteInicio amb_;
    ConfiguracaoBanco banco_;
    QString erro_;
    bool erroConexao_ = false;
    int codigoSaida_ = 0;
};
