#pragma once
// The rights engine: which actions of the main window a user may run, the rights flags copied into
// the session, and what of the ribbon stays visible. No widgets: the main window applies the result.

#include "core/db/database.h"
#include "core/ufuncoes.h"
#include "shell/acoes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace direitos {

// The superuser: holds every right.
inline constexpr char UsuarioAdmin[] = "ADMIN";
bool EhAdmin(const QString& nomeUsuario);

// One action for one user. `acesso` is the ACESSO of the user's USUARIO_ACESSOS row for the action,
// nullopt when there is no row. Class 99 is always enabled; "ADMIN" holds everything; class 0 only
// "ADMIN"; classes 2 and 30 need a row holding exactly "S".
bool AcaoHabilitada(int classe, bool admin, const std::optional<QString>& acesso);

// MENU -> ACESSO of one user's rows.
using Acessos = QHash<QString, QString>;
// The user's rows for the company ("select menu, acesso from usuario_acessos where codusuario = ...
// and codempresa = ..."), values bound. Throws db::Error.
Acessos LeAcessos(db::Transaction& t, const QString& codEmpresa, const QString& codUsuario);

// The enabled state of every action of the list.
struct Direitos {
    bool admin = false;
    QHash<QString, bool> habilitada; // action name -> enabled

    // False for an unknown name.
    bool habilita(const QString& acao) const { return habilitada.value(acao, false); }
};

Direitos CalculaDireitos(bool admin, const Acessos& acessos);
// Reads the session's user rows when the user is not "ADMIN".
Direitos CarregaDireitos(db::Transaction& t, const Sessao& s);

// Copies the rights-only actions' states into the seventeen session flags.
void CopiaLiberacoes(const Direitos& d, Sessao& s);

// What of the ribbon is visible after the rights are applied, by position in acoes::LayoutRibbon().
// For "ADMIN" the design state. Otherwise a plain button is shown when shown at design and its action
// is enabled; a drop-down button is hidden when it has no menu or is of class 30, else kept as designed
// and usable when one item of its menu has an enabled action. A group is shown when one of its
// buttons is shown and usable (and its action not hidden by `acaoOculta`); a tab when one of its
// groups is shown.
struct VisibilidadeRibbon {
    QList<bool> abas;
    QList<QList<bool>> grupos;        // [aba][grupo]
    QList<QList<QList<bool>>> botoes; // [aba][grupo][botao]
};
VisibilidadeRibbon CalculaRibbon(const Direitos& d,
                                 const std::function<bool(const QString& acao)>& acaoOculta = {});

// Whether an item of the classic menu is shown: items with an action and a tag other than 99 and 30
// follow their action's enabled state (for users other than "ADMIN"); the rest keep their design
// (a tag-30 item the user may not run stays, greyed). The "Auditoria" item (K004) alone is shown
// exactly when the logged user's AUDITORIA flag (`usuarioAuditoria`) is "S", "ADMIN" included; for
// anyone but "ADMIN" it shows greyed, its action being ADMIN-only.
bool ItemClassicoVisivel(const acoes::ItemMenu& item, const Direitos& d, const QString& usuarioAuditoria);

// A top menu of the classic bar is offered when at least one of its items is visible, greyed
// items included; `itensVisiveis` holds the visibility of its items (separators left out).
bool MenuTopoClassicoVisivel(const QList<bool>& itensVisiveis);

} // namespace direitos
