/*
 * Holds the main window's fixed catalogue of actions and the layouts that place them: the ribbon
 * tabs, two main-menu variants and the "Liberações" popup. Each accessor builds its list once, on
 * its first call, into a function-local static. Layout entries refer to actions only by name
 * string, so a name the catalogue lacks makes Acao return nullptr. Actions are made by four
 * builders that share pagina as their base and differ in their Execucao kind.
 */
#include "shell/acoes.h"

using namespace Qt::StringLiterals;

namespace acoes {

namespace {

// The base builder. It fills name, caption, category, class and the optional audit text and table,
// with execution Pagina. The other builders start from it and override execucao. Names and
// categories are Latin-1 C strings.
DefAcao pagina(const char* nome, const QString& caption, const char* categoria, int classe,
               const QString& auditoria = {}, const QString& tabela = {}) {
    DefAcao a;
    a.nome = QString::fromLatin1(nome);
    a.caption = caption;
    a.categoria = QString::fromLatin1(categoria);
    a.classe = classe;
    a.execucao = Execucao::Pagina;
    a.textoAuditoria = auditoria;
    a.tabelaAuditoria = tabela;
    return a;
}

// Same fields as pagina, with no audit text or table, run as Modal.
DefAcao modal(const char* nome, const QString& caption, const char* categoria, int classe) {
    DefAcao a = pagina(nome, caption, categoria, classe);
    a.execucao = Execucao::Modal;
    return a;
}

// Same fields as pagina, with no audit text or table, run as Rotina.
DefAcao rotina(const char* nome, const QString& caption, const char* categoria, int classe) {
    DefAcao a = pagina(nome, caption, categoria, classe);
    a.execucao = Execucao::Rotina;
    return a;
}

// Always uses category "Liberacoes" and stores a pointer to one bool member of Sessao as the
// permission it stands for. Passing visivel false hides the action at design time, as is done for
// actL007 to actL013.
DefAcao liberacao(const char* nome, const QString& caption, int classe, bool Sessao::*flag,
                  bool visivel = true) {
    DefAcao a = pagina(nome, caption, "Liberacoes", classe);
    a.execucao = Execucao::Liberacao;
    a.liberacao = flag;
    a.visivelDesign = visivel;
    return a;
}

// The order of this list is the order Acoes returns and Acao searches. If a name were repeated,
// the first entry would win.
QList<DefAcao> montaAcoes() {
    QList<DefAcao> l;
    l << pagina("actC002", u"Usuários"_s, "Cadastros", 0, u"Acessou o cadastro de usuários"_s, u"USUARIO"_s)
      << pagina("actC003", u"Clientes"_s, "Cadastros", 0, u"Acessou o cadastro de Clientes"_s, u"CLIENTE"_s)
      << pagina("actC004", u"Funcionários"_s, "Cadastros", 0, u"Acessou o cadastro de Funcionários"_s,
                u"FUNCIONARIO"_s);
    // Fornecedores is the only action built with visivelComPagina set to true.
    DefAcao fornecedores = pagina("actC005", u"Fornecedores"_s, "Cadastros", 0,
                                  u"Acessou o cadastro de Fornecedores"_s, u"FORNECEDOR"_s);
    fornecedores.visivelComPagina = true;
    l << fornecedores
      << pagina("actC006", u"Empresas"_s, "Cadastros", 0, u"Acessou o cadastro de Empresas"_s, u"EMPRESA"_s)
      << pagina("actC007", u"Despesas"_s, "Cadastros", 0, u"Acessou o cadastro de Despesas"_s, u"DESPESA"_s)
      << pagina("actC008", u"Bancos"_s, "Cadastros", 0, u"Acessou o cadastro de Conta Corrente"_s,
                u"CCORRENTE"_s)
      << pagina("actC009", u"Ficha Ouro"_s, "Cadastros", 0, u"Acessou o cadastro de Conta Corrente"_s,
                u"CCORRENTE"_s);

    l << modal("actL002", u"Conta Corrente"_s, "Lancamentos", 0)
      << modal("actL003", u"Funcionários"_s, "Lancamentos", 99)
      << modal("actL004", u"Despesas"_s, "Lancamentos", 99)
      << pagina("actL005", u"Ordem de Pagamento"_s, "Lancamentos", 0)
      << modal("actL006", u"Remessa de Ouro"_s, "Lancamentos", 99)
      << pagina("actL014", u"Frente de Caixa"_s, "Lancamentos", 0)
      << modal("actL018", u"Cotação Venda"_s, "Lancamentos", 0);

    // actP004 and actP005 are hidden at design time here, and are also passed hidden to the
    // ribbon.
    DefAcao p004 = pagina("actP004", u"Conta Corrente Funcionário"_s, "Pesquisas", 99);
    p004.visivelDesign = false;
    DefAcao p005 = pagina("actP005", u"Plano de Contas"_s, "Pesquisas", 0);
    p005.visivelDesign = false;
    l << pagina("actP002", u"Caixa Dinheiro"_s, "Pesquisas", 0)
      << pagina("actP003", u"Conta corrente"_s, "Pesquisas", 0) << p004 << p005
      << pagina("actP006", u"Caixa Ouro"_s, "Pesquisas", 0)
      << pagina("actP007", u"Saldo Geral de Clientes"_s, "Pesquisas", 0)
      << pagina("actP008", u"Apuração de Contas"_s, "Pesquisas", 0)
      << pagina("actP009", u"Estatistica de Cliente"_s, "Pesquisas", 0)
      << pagina("actP010", u"OP. Liquidação Financeira"_s, "Pesquisas", 0)
      << pagina("actP011", u"Ficha Conjunta"_s, "Pesquisas", 0);

    l << modal("actR002", u"Cotação"_s, "Rentabilidade", 2)
      << modal("actR003", u"Analise"_s, "Rentabilidade", 2)
      << modal("actR004", u"Reimprimir Analise"_s, "Rentabilidade", 2)
      << modal("actR005", u"Apagar Analise"_s, "Rentabilidade", 2)
      << modal("actR007", u"Movimento Analise"_s, "Rentabilidade", 2)
      << modal("actR008", u"Analises Apagadas"_s, "Rentabilidade", 2)
      << modal("actR006", u"Lançamento Avulso"_s, "Rentabilidade", 2)
      << modal("actR011", u"Movimento não Queimado"_s, "Rentabilidade", 2)
      << pagina("actR009", u"Ouro comprado"_s, "Rentabilidade", 2)
      << pagina("actR010", u"Saldo Fornecedores"_s, "Rentabilidade", 2);

    // modal takes no audit arguments, so actK014's audit text and table are set afterwards.
    DefAcao k014 = modal("actK014", u"Contas Apagadas"_s, "Utilitarios", 0);
    k014.textoAuditoria = u"Acessou o pesquisa contas apagadas"_s;
    k014.tabelaAuditoria = u"CONTA APAGADO"_s;
    l << modal("actK002", u"Trocar Senha"_s, "Utilitarios", 99)
      << modal("actK003", u"Parâmetros"_s, "Utilitarios", 2)
      << pagina("actK004", u"Auditoria"_s, "Utilitarios", 0)
      << modal("actK005", u"Sequencias"_s, "Utilitarios", 2)
      << modal("actK006", u"Lançamentos x Data"_s, "Utilitarios", 0)
      << modal("actK008", u"Configurações Locais"_s, "Utilitarios", 2)
      << rotina("actK009", u"Back-Up"_s, "Utilitarios", 2)
      << rotina("actK010", u"Procurar atualizações"_s, "Utilitarios", 2)
      << modal("actK012", u"Contatos WhatsApp"_s, "Utilitarios", 0)
      << modal("actK013", u"Contas Restritas"_s, "Utilitarios", 0) << k014
      << modal("actK015", u"WhatsApp Qr-Code"_s, "Utilitarios", 0)
      << modal("actK016", u"Atualizar Fechamentos"_s, "Utilitarios", 0)
      << modal("actK017", u"Manutenção tipo conta"_s, "Utilitarios", 0)
      << modal("actK018", u"Ajusta lançamentos"_s, "Utilitarios", 0)
      << rotina("actSair", u"Sair"_s, "Utilitarios", 99);

    // Most liberations use class 30. actL024 and actL025 use class 0.
    l << liberacao("actL007", u"Deleção Lançamento de Conta"_s, 30, &Sessao::LibDelecaoLancConta, false)
      << liberacao("actL008", u"Altera Data Lançamento Conta"_s, 30, &Sessao::LibAlteraDataLancConta, false)
      << liberacao("actL009", u"Altera Data Lançamento OPS"_s, 30, &Sessao::LibAlteraDataLancOps, false)
      << liberacao("actL010", u"Deleção Lançamento de OPS"_s, 30, &Sessao::LibDelecaoLancOps, false)
      << liberacao("actL011", u"Cliente Ouro - Lança mil abaixo do mínimo"_s, 30, &Sessao::LibMilAbaixoMinimo,
                   false)
      << liberacao("actL012", u"Lançamento em conta sem limite"_s, 30, &Sessao::LibLancSemLimite, false)
      << liberacao("actL013", u"Altera confidencial do cliente"_s, 30, &Sessao::LibAlteraConfidencial, false)
      << liberacao("actL015", u"Bloquear Contato Bot WhatsApp"_s, 30, &Sessao::LibBloqueiaContatoBot)
      << liberacao("actL016", u"Estono de Lançamento"_s, 30, &Sessao::LibEstornoLanc)
      << liberacao("actL017", u"Visutualiza retenção analise"_s, 30, &Sessao::LibVisualizaRetencao)
      << liberacao("actL019", u"Editar Laçamento Conta"_s, 30, &Sessao::LibEditaLancConta)
      << liberacao("actL020", u"Edita cotação de venda"_s, 30, &Sessao::LibEditaCotacaoVenda)
      << liberacao("actL021", u"Visualiza cotação de venda"_s, 30, &Sessao::LibVisualizaCotacaoVenda)
      << liberacao("actL022", u"Visualiza lucro"_s, 30, &Sessao::LibVisualizaLucro)
      << liberacao("actL023", u"Limpar Movimento de Conta"_s, 30, &Sessao::LibLimpaMovimento)
      << liberacao("actL024", u"Visualiza análise usuários"_s, 0, &Sessao::LibVisualizaAnaliseUsuarios)
      << liberacao("actL025", u"Zerar Conta"_s, 0, &Sessao::LibZerarConta);
    return l;
}

// Builds a ribbon button from an action name, its design-time visibility and an optional label
// that is left empty unless given.
BotaoRibbon b(const char* acao, bool visivel = true, const QString& rotulo = {}) {
    BotaoRibbon x;
    x.acao = QString::fromLatin1(acao);
    x.visivelDesign = visivel;
    x.rotulo = rotulo;
    return x;
}

// Builds a menu item for an action. The tag defaults to 0, and nomeObjeto is set only when one is
// passed.
ItemMenu m(const char* acao, int tag = 0, bool visivel = true, const char* nomeObjeto = nullptr) {
    ItemMenu i;
    i.acao = QString::fromLatin1(acao);
    i.tag = tag;
    i.visivelDesign = visivel;
    if (nomeObjeto)
        i.nomeObjeto = QString::fromLatin1(nomeObjeto);
    return i;
}

// Builds a menu item with no action: a text and an ItemEspecial kind, with a fixed object name.
ItemMenu especial(const QString& texto, ItemEspecial e, const char* nomeObjeto) {
    ItemMenu i;
    i.texto = texto;
    i.especial = e;
    i.nomeObjeto = QString::fromLatin1(nomeObjeto);
    return i;
}

QList<AbaRibbon> montaRibbon() {
    // The "Liberações" button has no action. It opens the PopupLiberacoes dropdown, takes
    // ClasseLiberacao and is hidden at design time.
    BotaoRibbon liberacoes;
    liberacoes.rotulo = u"Liberações"_s;
    liberacoes.menuDropDown = u"PopupLiberacoes"_s;
    liberacoes.classe = ClasseLiberacao;
    liberacoes.visivelDesign = false;

    // Each tab is caption, an int, and groups; each group is caption, an int, and buttons. actC005
    // appears twice: under Contas and under Fechamento. actC009 gets the label override
    // Ficha_Ouro.
    return {
        {u"Cadastros"_s,
         0,
         {{u"Geral"_s, 0, {b("actC006"), b("actC002")}},
          {u"Contas"_s,
           2,
           {b("actC003"), b("actC005"), b("actC004"), b("actC007"), b("actC008"),
            b("actC009", true, u"Ficha_Ouro"_s)}}}},
        {u"Movimentação"_s,
         0,
         {{u"Lançamentos"_s,
           0,
           {b("actL002"), b("actL003", false), b("actL004", false), b("actL005"), b("actL006", false),
            b("actL014"), liberacoes, b("actL018")}},
          {u"Pesquisas"_s,
           0,
           {b("actP002"), b("actP006"), b("actP003"), b("actP011"), b("actP004", false), b("actP005", false),
            b("actP007"), b("actP008"), b("actP009", false), b("actP010")}}}},
        {u"Rendimento"_s,
         2,
         {{u"Análise"_s,
           0,
           {b("actR002"), b("actR003"), b("actR004"), b("actR005"), b("actR007"), b("actR008"), b("actR006"),
            b("actR011")}},
          {u"Fechamento"_s, 0, {b("actC005"), b("actR009"), b("actR010")}}}},
        {u"Utilitários"_s,
         2,
         {{u"Segurança"_s, 0, {b("actK002"), b("actK004"), b("actK006"), b("actK013"), b("actK014")}},
          {u"Parametros"_s, 0, {b("actK003"), b("actK008"), b("actK005")}},
          {u"Diversos"_s,
           0,
           {b("actK009"), b("actK010"), b("actK012"), b("actK015"), b("actK016"), b("actK017"),
            b("actK018")}}}},
    };
}

QList<MenuTopo> montaMainMenu1() {
    MenuTopo cadastro{u"Cadastro"_s, {}};
    for (const char* a :
         {"actC002", "actC003", "actC004", "actC005", "actC006", "actC007", "actC008", "actC009"})
        cadastro.itens << m(a);

    // actL003, actL004 and actL006 are hidden here with tag 30. The seven permission actions
    // actL007 to actL013 are then appended, each with tag 30.
    MenuTopo lancamentos{u"Lancamentos"_s,
                         {m("actL002"), m("actL003", 30, false), m("actL004", 30, false), m("actL005"),
                          m("actL006", 30, false), m("actL014"), m("actL018")}};
    for (const char* a : {"actL007", "actL008", "actL009", "actL010", "actL011", "actL012", "actL013"})
        lancamentos.itens << m(a, 30);

    MenuTopo pesquisas{u"Pesquisas"_s,
                       {m("actP002"), m("actP003"), m("actP004", 30), m("actP005", 30), m("actP006", 30),
                        m("actP011", 30), m("actP007"), m("actP008"), m("actP009"), m("actP010")}};

    MenuTopo rendimento{u"Rendimento"_s, {}};
    for (const char* a :
         {"actR002", "actR003", "actR004", "actR005", "actR008", "actR007", "actR006", "actR011", "actR009",
          "actR010"})
        rendimento.itens << m(a);

    // Regular actions are mixed with the two special items MenuItem20 and MenuItem27. actK004 and
    // actK010 get explicit object names, and actK002, actK009, actK010 and actSair take tag 99.
    MenuTopo utilitarios{u"Utilitários"_s,
                         {m("actK002", 99), m("actK003"), m("actK004", 0, true, "K004"), m("actK005"),
                          m("actK006"), m("actK014"), m("actK012"), m("actK013"), m("actK008"),
                          m("actK009", 99), m("actK010", 99, true, "K010"),
                          especial(u"Dados Servidor"_s, ItemEspecial::DadosServidor, "MenuItem20"),
                          especial(u"Data Lançamento"_s, ItemEspecial::DataLancamento, "MenuItem27"),
                          m("actK016"), m("actK017"), m("actK018"), m("actSair", 99)}};
    return {cadastro, lancamentos, pesquisas, rendimento, utilitarios};
}

QList<MenuTopo> montaMainMenu2() {
    // A single "Arquivo" menu. It ends with a FechaJanela special item rather than the actSair
    // action.
    return {{u"Arquivo"_s,
             {m("actK002"), m("actK003"), m("actK005"), m("actK004"), m("actK006"), m("actK008"),
              m("actK009"), m("actK010"),
              especial(u"Data Lançamento"_s, ItemEspecial::DataLancamento, "MenuItem28"), m("actK016"),
              m("actK017"), m("actK018"), especial(u"Sair"_s, ItemEspecial::FechaJanela, "MenuItem2")}}};
}

QList<ItemMenu> montaPopup() {
    QList<ItemMenu> l;
    // The popup lists only liberation actions. actL016 is added hidden, and actL018 (a modal, not
    // a liberation) is skipped between actL017 and actL019.
    for (const char* a :
         {"actL007", "actL008", "actL009", "actL010", "actL011", "actL012", "actL013", "actL015"})
        l << m(a);
    l << m("actL016", 0, false) << m("actL017");
    for (const char* a : {"actL019", "actL020", "actL021", "actL022", "actL023", "actL024", "actL025"})
        l << m(a);
    return l;
}

} // namespace

// Built once on the first call and kept for the rest of the program. This is why the pointers Acao
// returns into it stay valid.
const QList<DefAcao>& Acoes() {
    static const QList<DefAcao> lista = montaAcoes();
    return lista;
}

// A linear search with an exact, case-sensitive name comparison. It returns nullptr when no action
// has that name.
const DefAcao* Acao(QStringView nome) {
    for (const DefAcao& a : Acoes())
        if (a.nome == nome)
            return &a;
    return nullptr;
}

// Built once on the first call, like Acoes.
const QList<AbaRibbon>& LayoutRibbon() {
    static const QList<AbaRibbon> l = montaRibbon();
    return l;
}

// Built once on the first call.
const QList<MenuTopo>& LayoutMainMenu1() {
    static const QList<MenuTopo> l = montaMainMenu1();
    return l;
}

// Built once on the first call.
const QList<MenuTopo>& LayoutMainMenu2() {
    static const QList<MenuTopo> l = montaMainMenu2();
    return l;
}

// Built once on the first call.
const QList<ItemMenu>& LayoutPopupLiberacoes() {
    static const QList<ItemMenu> l = montaPopup();
    return l;
}

} // namespace acoes
