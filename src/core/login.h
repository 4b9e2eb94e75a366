#pragma once
// The login's work without widgets: making sure the superuser "ADMIN" exists, the list of active
// users, checking a typed name and password, the one-time replacement of an old scrambled password
// by a hash, the new password a user without one must choose, and the installation's recovery code.
//
// Every failed attempt (unknown name, wrong password, the last one) leaves an audit row naming the
// name typed, never the password, on the audit connection (committed at once).

#include "core/mensagens.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class TDM;

// The installation's recovery code, kept only as a hash under [SEGURANCA] CODIGORECUPERACAO of the
// installation file (ConfLocais.ini), which is then written readable by its owner only. An empty
// code clears it. False when the file could not be written.
bool DefineCodigoRecuperacao(const QString& arquivoConfiguracao, const QString& codigo);
// Whether a recovery code is configured in the file.
bool CodigoRecuperacaoConfigurado(const QString& arquivoConfiguracao);
// Checks `codigo` against the configured code (always false when none is configured) and, when it
// is right, writes the audit row of its use ("onde" tells where it was used) on the audit
// connection, under `codUsuario` (the user the code let in; empty: the session's user). The login
// and the assay screen's supervisor prompt both use it.
bool ConfereCodigoRecuperacao(TDM& dm, const QString& arquivoConfiguracao, const QString& codigo,
                              const QString& onde, const QString& codUsuario = {});

class ServicoLogin {
public:
    enum class Resultado {
        Entrou,   // the session holds the user; DialogoConfirmado is true
        Continua, // a message was shown; the window stays open
        SenhaInvalida, // as Continua, the password field takes the focus
        Encerra,  // the login failed for good (third wrong password, new password refused)
    };

    // `arquivoConfiguracao`: the installation file holding the recovery code; `chaveSenha`: the key
    // of the old scrambled passwords.
    ServicoLogin(TDM& dm, Mensagens& m, QString arquivoConfiguracao, QString chaveSenha);

    // The day the session starts with (DataLancamento); today by default.
    std::function<QDate()> hoje = [] { return QDate::currentDate(); };

    // Sets CodEmpresa to "1", creates "ADMIN" (empty password) when no user of that name exists in
    // any case, active or not, and returns the names of the active users in key order. A failure
    // creating ADMIN rolls the main transaction back and raises std::runtime_error "Erro: " + the
    // message.
    QStringList carregausuarios();

    // The counter of wrong passwords back to 0 (each activation of the login window).
    void reiniciaTentativas() { tentativas_ = 0; }
    int tentativas() const { return tentativas_; }

    // One press of "Acessar" with the name and password typed.
    Resultado acessa(const QString& nome, const QString& senha);

private:
    struct Usuario {
        QString empresa;
        QString codigo;
        QString nome;
        QString senha;
        QString auditoria;
    };
    bool localiza(const QString& nome, bool somenteAtivos, Usuario& u);
    enum class NovaSenha { Gravada, Cancelada, DefinidaEmOutraEstacao };
    bool senhaConfere(const Usuario& u, const QString& senha, bool& antiga);
    // Stores the hash of `senha` only while the row still holds the password read into `u`
    // (false, nothing written, when another workstation changed it since).
    bool gravaSenha(const Usuario& u, const QString& senha, const QString& textoAuditoria);
    NovaSenha pedeNovaSenha(const Usuario& u);
    Resultado aposNovaSenha(NovaSenha r);
    void entra(const Usuario& u, const QString& nomeDigitado);
    // Undoes entra: no user logged in.
    void sai();
    void auditaFalha(const QString& texto);

    TDM& dm_;
    Mensagens& msg_;
    QString arquivoConfiguracao_;
    QString chaveSenha_;
    int tentativas_ = 0;
};
