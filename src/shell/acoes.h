#pragma once
// The action list of the main window as data: every function of the program with its name, caption,
// category, class and how it runs, and where it appears (ribbon tabs, groups and buttons, the classic
// menu, the reduced menu and the rights drop-down). The main window, the rights engine and the rights
// tree of the user register are all built from these tables, so a function is declared once.
//
// Classes (the action's tag):
//   99  always available, never looked up
//   2   available when the user's USUARIO_ACESSOS row for the action holds "S"
//   30  a rights-only action (category "Liberacoes"): same test as 2, no screen of its own
//   0   available to "ADMIN" only

#include "core/ufuncoes.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace acoes {

inline constexpr int ClasseAdmin = 0;
inline constexpr int ClasseDireito = 2;
inline constexpr int ClasseLiberacao = 30;
inline constexpr int ClasseLivre = 99;

enum class Execucao {
    Pagina,    // a page of the tabbed area: created on first use, brought to the front afterwards
    Modal,     // a dialog owned by the main window, shown modally and freed
    Liberacao, // rights only: nothing runs
    Rotina,    // a routine of the main window (exit, backup, update)
};

struct DefAcao {
    QString nome;    // "actC002"
    QString caption; // "Usuários"
    QString
        categoria; // "Cadastros", "Lancamentos", "Pesquisas", "Rentabilidade", "Utilitarios", "Liberacoes"
    int classe = ClasseAdmin;
    Execucao execucao = Execucao::Rotina;
    bool visivelDesign = true;
    // Session flag filled from the action's enabled state (rights-only actions).
    bool Sessao::*liberacao = nullptr;
    // Audit row written before the screen opens (operation "ACESSO"); empty: none.
    QString textoAuditoria;
    QString tabelaAuditoria;
    // A page action that stays visible while its page is open (a second click brings the page up).
    bool visivelComPagina = false;

    // The name as stored in USUARIO_ACESSOS.MENU: without the leading "act".
    QString menu() const { return nome.mid(3); }
};

// Every action, in list order (68 of them).
const QList<DefAcao>& Acoes();
// The action named `nome`, or nullptr.
const DefAcao* Acao(QStringView nome);

// ---- Ribbon
struct BotaoRibbon {
    QString acao;   // empty for a drop-down button
    QString rotulo; // empty: the action's caption
    bool visivelDesign = true;
    // Drop-down button: the menu it opens ("PopupLiberacoes") and its own class.
    QString menuDropDown;
    int classe = ClasseAdmin;
    bool dropDown() const { return !menuDropDown.isEmpty(); }
};

struct GrupoRibbon {
    QString titulo;
    int tag = 0;
    QList<BotaoRibbon> botoes;
};

struct AbaRibbon {
    QString titulo;
    int tag = 0;
    QList<GrupoRibbon> grupos;
};

const QList<AbaRibbon>& LayoutRibbon();

// ---- Menus
enum class ItemEspecial { Nenhum, DadosServidor, DataLancamento, FechaJanela };

struct ItemMenu {
    QString acao;  // empty for an item without action (see especial)
    QString texto; // items without action
    int tag = 0;
    bool visivelDesign = true;
    ItemEspecial especial = ItemEspecial::Nenhum;
    QString nomeObjeto; // object name of the item, when it has its own
};

struct MenuTopo {
    QString titulo;
    QList<ItemMenu> itens;
};

// The classic menu bar.
const QList<MenuTopo>& LayoutMainMenu1();
// The reduced menu used with the ribbon.
const QList<MenuTopo>& LayoutMainMenu2();
// The drop-down of the rights-only actions.
const QList<ItemMenu>& LayoutPopupLiberacoes();

} // namespace acoes
