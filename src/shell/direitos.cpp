/*
 * Decides which main-window actions a user may run, and from that which ribbon tabs, groups and
 * buttons and which classic menu items are shown. CarregaDireitos reads the user's USUARIO_ACESSOS
 * rows, unless the user is the superuser. CalculaDireitos turns those rows into one enabled flag
 * per action of acoes::Acoes(). The remaining functions read only the resulting Direitos:
 * CopiaLiberacoes writes flags into the Sessao, and CalculaRibbon and ItemClassicoVisivel decide
 * what is shown. The admin flag inside Direitos short-circuits most checks.
 */
#include "shell/direitos.h"

namespace direitos {

bool EhAdmin(const QString& nomeUsuario) {
    // Exact, case-sensitive comparison: "admin" or "ADMIN " is not the superuser.
    return nomeUsuario == QLatin1String(UsuarioAdmin);
}

bool AcaoHabilitada(int classe, bool admin, const std::optional<QString>& acesso) {
    // The free class and the superuser pass first. Classes below ClasseDireito are then refused
    // even when a row reads "S". The rest need a row reading exactly "S", so "s", "N" and a
    // missing row all give false.
    if (classe == acoes::ClasseLivre || admin)
        return true;
    if (classe < acoes::ClasseDireito)
        return false;
    return acesso.has_value() && *acesso == QLatin1String("S");
}

Acessos LeAcessos(db::Transaction& t, const QString& codEmpresa, const QString& codUsuario) {
    // The caller's transaction is started when needed and left running; nothing here commits it.
    if (!t.isActive())
        t.start();
    db::Query q(t, QStringLiteral("select menu, acesso from usuario_acessos"
                                  " where codusuario = :codusuario and codempresa = :codempresa"));
    q.bind(QStringLiteral("codusuario"), codUsuario);
    q.bind(QStringLiteral("codempresa"), codEmpresa);
    q.execute();
    Acessos a;
    // When MENU repeats, the last row read wins, because QHash::insert replaces the value.
    while (q.next())
        a.insert(q.asString(QStringLiteral("MENU")), q.asString(QStringLiteral("ACESSO")));
    return a;
}

Direitos CalculaDireitos(bool admin, const Acessos& acessos) {
    Direitos d;
    d.admin = admin;
    for (const acoes::DefAcao& a : acoes::Acoes()) {
        const auto linha = acessos.constFind(a.menu());
        // A missing row becomes nullopt, not an empty string.
        const std::optional<QString> acesso =
            linha == acessos.constEnd() ? std::nullopt : std::optional<QString>(*linha);
        d.habilitada.insert(a.nome, AcaoHabilitada(a.classe, admin, acesso));
    }
    return d;
}

Direitos CarregaDireitos(db::Transaction& t, const Sessao& s) {
    const bool admin = EhAdmin(s.NomeUsuario);
    // For the superuser no query runs; the empty Acessos makes no difference because admin enables
    // every action.
    return CalculaDireitos(admin, admin ? Acessos{} : LeAcessos(t, s.CodEmpresa, s.CodUsuario));
}

void CopiaLiberacoes(const Direitos& d, Sessao& s) {
    // Only actions that carry a `liberacao` member pointer write their enabled state into that
    // Sessao field.
    for (const acoes::DefAcao& a : acoes::Acoes())
        if (a.liberacao)
            s.*a.liberacao = d.habilita(a.nome);
}

namespace {

bool dropDownUsavel(const acoes::BotaoRibbon& b, const Direitos& d) {
    // Only the "PopupLiberacoes" drop-down can be usable. Any other drop-down counts as unusable,
    // so its group shows only through another button.
    if (b.menuDropDown != QLatin1String("PopupLiberacoes"))
        return false;
    for (const acoes::ItemMenu& i : acoes::LayoutPopupLiberacoes())
        if (!i.acao.isEmpty() && d.habilita(i.acao))
            return true;
    return false;
}

} // namespace

VisibilidadeRibbon CalculaRibbon(const Direitos& d, const std::function<bool(const QString&)>& acaoOculta) {
    VisibilidadeRibbon v;
    for (const acoes::AbaRibbon& aba : acoes::LayoutRibbon()) {
        QList<bool> grupos;
        QList<QList<bool>> botoesAba;
        for (const acoes::GrupoRibbon& g : aba.grupos) {
            QList<bool> botoes;
            bool algumUsavel = false;
            for (const acoes::BotaoRibbon& b : g.botoes) {
                if (d.admin) {
                    botoes << b.visivelDesign;
                    continue;
                }
                bool visivel = b.visivelDesign;
                bool usavel = false;
                if (b.dropDown()) {
                    if (b.classe == acoes::ClasseLiberacao)
                        visivel = false;
                    else
                        usavel = dropDownUsavel(b, d);
                } else {
                    const acoes::DefAcao* a = acoes::Acao(b.acao);
                    // An action name that acoes::Acao does not know hides the button.
                    visivel = visivel && a && d.habilita(b.acao);
                    // Usability is separate from visibility. A shown button whose action
                    // `acaoOculta` hides stays visible but cannot by itself make its group
                    // visible.
                    usavel = a && a->visivelDesign && !(acaoOculta && acaoOculta(b.acao));
                }
                botoes << visivel;
                algumUsavel = algumUsavel || (visivel && usavel);
            }
            grupos << (d.admin || algumUsavel);
            botoesAba << botoes;
        }
        bool algumGrupo = false;
        for (bool g : grupos)
            algumGrupo = algumGrupo || g;
        // A tab is shown when any of its groups is. The three lists stay parallel by position with
        // LayoutRibbon().
        v.abas << algumGrupo;
        v.grupos << grupos;
        v.botoes << botoesAba;
    }
    return v;
}

bool ItemClassicoVisivel(const acoes::ItemMenu& item, const Direitos& d, const QString& usuarioAuditoria) {
    // K004 is checked first, so its visibility depends only on the flag, even for the superuser.
    if (item.nomeObjeto == QLatin1String("K004"))
        return usuarioAuditoria == QLatin1String("S");
    if (d.admin || item.acao.isEmpty() || item.tag == acoes::ClasseLivre ||
        item.tag == acoes::ClasseLiberacao)
        return item.visivelDesign;
    // Here the action's enabled state alone decides, whatever the item's design visibility.
    return d.habilita(item.acao);
}

bool MenuTopoClassicoVisivel(const QList<bool>& itensVisiveis) {
    return itensVisiveis.contains(true);
}

} // namespace direitos
