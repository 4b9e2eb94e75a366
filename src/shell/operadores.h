#pragma once
// The users' work without widgets: the rights tree's shape (from the action registry), one user's
// rights rows, the users register's table work, the user search statement and the password change.
//
// Passwords are never kept in a form field bound to the stored value: a register save takes the
// typed password apart (empty on an edit keeps the stored one) and stores its hash; the audit text
// shows that it changed, never a value (the audit masks SENHA).

#include "core/db/database.h"
#include "shell/cadastro.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TDM;
struct Sessao;

// ---- The rights tree.

// One node: a folder (a ribbon tab, a drop-down button or a category: `menu` empty) or an action
// (MENU code, caption without "&", class).
struct NoAcesso {
    QString titulo;
    QString menu;
    int classe = 0;
    QList<NoAcesso> filhos;
    bool pasta() const { return menu.isEmpty(); }
};

// Every action that a right governs (classes 2 and 30), under its ribbon tab (inside the node of
// its drop-down button when it sits in one), or under its category when it is on no tab. Folders
// without actions are left out.
const QList<NoAcesso>& ArvoreAcessos();

// One USUARIO_ACESSOS row as the register holds it.
struct LinhaAcesso {
    QString menu;
    QString nomeMenu;
    QString acesso; // "S" / "N"
    int grupo = 0;
};

// The rights rows of the user being edited, in memory until the register saves them.
class AcessosUsuario {
public:
    // Reads the rows of `codUsuario` in `codEmpresa` (empty code: none) and adds, refused, every
    // action of the tree that has no row. What it read is the user's rights as this screen saw
    // them: a save writes only the rights changed since.
    void carrega(db::Transaction& t, const QString& codEmpresa, const QString& codUsuario);
    // The rights of another user, held for the one loaded: a save writes those that differ from
    // what was loaded.
    void copia(db::Transaction& t, const QString& codEmpresa, const QString& codUsuario);
    // Adds a refused row for each action of the tree without one.
    void completa();
    void limpa() { linhas_.clear(); }

    const QList<LinhaAcesso>& linhas() const { return linhas_; }
    int indice(const QString& menu) const; // -1 when absent
    // "S" or "N" of the action; empty when absent.
    QString acesso(const QString& menu) const;
    // Flips the action's right; returns the new value, or an empty text when the MENU has no row.
    QString alterna(const QString& menu);
    void defineTodos(const QString& acesso);

    // The rights changed here that differ from those stored for `codUsuario` (an action without a
    // stored row counts as refused): "Acesso <caption> (<MENU>) = <new value>", joined by " ; ",
    // in the rows' order; empty when none differs.
    QString descreveAlteracoes(db::Transaction& t, const QString& codEmpresa,
                               const QString& codUsuario) const;

    // Writes under the saved user's own code (UPDATE OR INSERT ... MATCHING the key) every row of
    // a new user, and of a stored one the rows changed since they were loaded: a right changed
    // meanwhile at another workstation, and not here, stands.
    void grava(db::Transaction& t, const QString& codEmpresa, const QString& codUsuario) const;

private:
    bool alteradaAqui(const LinhaAcesso& l) const;

    QList<LinhaAcesso> linhas_;
    QHash<QString, QString> lidos_; // the loaded user's stored rights, by menu
    bool novo_ = true;              // loaded for a user not saved yet: every row is written
};

// ---- The register.

DefCadastro DefinicaoUsuarios();

class ServicoUsuarios : public ServicoCadastro {
public:
    ServicoUsuarios(TDM& dm, const Sessao& s);

    // The users of every company whose ATIVO is not "E", by name.
    void lista(MemDataSet& ds, const QString& campo = {}, const QString& direcao = {}) override;
    bool codigoExiste(const QString&) override { return false; } // codes are always drawn
    // The user of that code, the session's company first; empty when gone or deleted.
    Registro carrega(const QString& codigo) override;

    // Rows of USUARIO holding `nome` (every company and state), leaving out the row of
    // `codEmpresa`/`codUsuario` when given. The database's collation makes the comparison ignore
    // case and accents ("admin" is "ADMIN").
    int contaNome(const QString& nome, const QString& codEmpresa = {}, const QString& codUsuario = {});
    int contaNome(db::Transaction& t, const QString& nome, const QString& codEmpresa, const QString& codUsuario);

    // What the next grava() stores besides the row: the password typed (empty on an edit keeps
    // the stored one; required for a new user) and the rights rows.
    QString senhaDigitada;
    const AcessosUsuario* acessos = nullptr;

    // The row, its audit row (table "USUARIO", SENHA masked, followed by the rights that changed)
    // and the rights rows under the user's own code, in one transaction; the name checked again
    // inside it. Raises db::Error (the transaction rolled back) or std::invalid_argument for a
    // refused save ("ADMIN", a name in use, a missing password).
    QString grava(const Registro& r, const Registro& anterior) override;

    int contaLancamentos(const QString&) override { return 0; }
    // Marks the user deleted (ATIVO "E") with its audit row "EXCLUSAO"; "ADMIN" is refused
    // (std::invalid_argument). The row stays, so its name stays taken.
    Exclusao apaga(const Registro& anterior, bool levaLancamentos = false, int* apagados = nullptr) override;

    static bool ehAdmin(const Registro& r);
};

// ---- The user search.

// "F-1 Descrição": names beginning with the text ("%" and "_" typed are plain characters);
// "F-2 Código": that code; an empty text lists all. Only users of `codEmpresa`. Columns
// CODUSUARIO, USUARIO, ATIVO, CODEMPRESA.
struct ConsultaOperadores {
    QString sql;
    ParametrosSQL parametros;
};
ConsultaOperadores SqlPesquisaOperadores(const QString& texto, bool porCodigo, const QString& codEmpresa);

// ---- The password change of the logged user.

class ServicoTrocaSenha {
public:
    ServicoTrocaSenha(TDM& dm, const Sessao& s, QString chaveSenha);
    // The current password typed against the stored one (a hash, or the older scrambled form);
    // an empty text, or an empty stored password, never matches.
    bool confereSenhaAtual(const QString& senha);
    // Stores the hash of `nova` (not empty) and its audit row in the main transaction, committed.
    // Raises db::Error with the transaction rolled back, std::invalid_argument for an empty one.
    void grava(const QString& nova);

private:
    TDM& dm_;
    const Sessao& s_;
    QString chave_;
};
