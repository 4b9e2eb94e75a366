#include "shell/uprincipal.h"

#include "core/ui/codigocomnome.h"
#include "core/ui/teclasformulario.h"

#include "core/mensagens.h"
#include "core/somasconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/ribbon.h"
#include "shell/ureconectarrede.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyleOptionMenuItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char PropAcaoPagina[] = "acaoPagina";
constexpr char PropEspecial[] = "itemEspecial";

QHash<QString, TFprincipal::FabricaTela>& fabricas() {
    static QHash<QString, TFprincipal::FabricaTela> f;
    return f;
}

QHash<QString, TFprincipal::RotinaAcao>& rotinas() {
    static QHash<QString, TFprincipal::RotinaAcao> r;
    return r;
}

// The holder of one page in the tabbed area. A page whose content is wider or taller than the room
// the window has scrolls inside its tab; the window itself never grows past the screen for it.
class AreaPagina : public QScrollArea {
public:
    AreaPagina(QWidget* pagina, QWidget* parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("areaPagina"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setFocusPolicy(Qt::NoFocus);
        setWidget(pagina);
    }
    QSize minimumSizeHint() const override { return {64, 48}; }
};

// The widget that should take the keyboard when `pagina` comes up: its focus proxy when it names
// one, else its first control reached by Tab.
QWidget* primeiroFoco(QWidget* pagina) {
    if (pagina->focusProxy())
        return pagina;
    for (QWidget* w = pagina->nextInFocusChain(); w && w != pagina; w = w->nextInFocusChain())
        if (pagina->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabledTo(pagina) &&
            w->isVisibleTo(pagina) && !w->focusProxy())
            return w;
    return pagina;
}

// The menu bar draws each top menu's letter underlined (TFprincipal::letraMenu). The titles carry
// no mark of their own: the window takes Alt + the letter only when the page shows no control on
// that key, so a page's own key ("F4 | &Alterar" of the registers) never becomes ambiguous.
class EstiloLetrasMenu : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement elemento, const QStyleOption* opcao, QPainter* p,
                     const QWidget* w) const override {
        if (elemento == CE_MenuBarItem)
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(opcao))
                if (const QChar letra = TFprincipal::letraMenu(item->text); !letra.isNull()) {
                    QStyleOptionMenuItem marcado(*item);
                    const qsizetype pos = item->text.indexOf(letra, 0, Qt::CaseInsensitive);
                    marcado.text = item->text.left(pos) + u'&' + item->text.mid(pos);
                    QProxyStyle::drawControl(elemento, &marcado, p, w);
                    return;
                }
        QProxyStyle::drawControl(elemento, opcao, p, w);
    }
};

// The key `tecla` (Alt + a letter) is a mnemonic of a control of `pagina` that the user sees.
bool paginaUsaTecla(QWidget* pagina, const QKeySequence& tecla) {
    if (!pagina)
        return false;
    for (QAbstractButton* b : pagina->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == tecla)
            return true;
    for (QLabel* r : pagina->findChildren<QLabel*>())
        if (r->buddy() && r->isVisible() && r->buddy()->isEnabled() && QKeySequence::mnemonic(r->text()) == tecla)
            return true;
    return false;
}

// The keyboard is in a tabbed control of the page that shows its tabs: Ctrl+Tab is that
// control's.
bool emAbasDaPagina(QWidget* w, const QWidget* areaPaginas) {
    if (!areaPaginas->isAncestorOf(w))
        return false;
    for (; w && w != areaPaginas; w = w->parentWidget())
        if (auto* abas = qobject_cast<QTabWidget*>(w); abas && abas->count() > 1 && abas->tabBar()->isVisible())
            return true;
    return false;
}

} // namespace

QChar TFprincipal::letraMenu(const QString& titulo) {
    // "Arquivo" of the reduced menu: its A is free of the ribbon's tab keys (D, M, R, U).
    return titulo == QLatin1String("Arquivo") ? u'A' : QChar();
}

void TFprincipal::registraTela(const QString& acao, FabricaTela fabrica) {
    fabricas().insert(acao, std::move(fabrica));
}
void TFprincipal::registraRotina(const QString& nome, RotinaAcao rotina) {
    rotinas().insert(nome, std::move(rotina));
}

QStringList TFprincipal::telasRegistradas() {
    return fabricas().keys();
}

TFprincipal::FabricaTela TFprincipal::fabricaTela(const QString& acao) {
    return fabricas().value(acao);
}

void TFprincipal::limpaRegistros() {
    fabricas().clear();
    rotinas().clear();
}

TFprincipal::TFprincipal(QWidget* parent) : QMainWindow(parent) {
    setObjectName(u"Fprincipal"_s);
    setWindowTitle(u"TarvoPDV"_s);

    criaAcoes();

    PopupLiberacoes = new QMenu(this);
    PopupLiberacoes->setObjectName(u"PopupLiberacoes"_s);
    for (const acoes::ItemMenu& i : acoes::LayoutPopupLiberacoes())
        ligaItem(PopupLiberacoes, i, u"PopupLiberacoes"_s);

    // Menu bars: the classic one and the reduced one used with the ribbon; one of them is shown.
    auto* areaMenus = new QWidget(this);
    auto* vm = new QVBoxLayout(areaMenus);
    vm->setContentsMargins(0, 0, 0, 0);
    vm->setSpacing(0);
    MainMenu1 = criaMenu(acoes::LayoutMainMenu1(), u"MainMenu1"_s);
    MainMenu2 = criaMenu(acoes::LayoutMainMenu2(), u"MainMenu2"_s);
    MainMenu1->setParent(areaMenus);
    MainMenu2->setParent(areaMenus);
    vm->addWidget(MainMenu1);
    vm->addWidget(MainMenu2);
    MainMenu2->hide();
    setMenuWidget(areaMenus);

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    Panel2 = new QFrame(central);
    Panel2->setObjectName(u"Panel2"_s);
    Panel2->setStyleSheet(u"#Panel2 { background: #87CEEB; }"_s);
    Panel2->setAutoFillBackground(true);
    auto* hp = new QHBoxLayout(Panel2);
    hp->setContentsMargins(8, 2, 8, 2);
    lblEmpresa = new QLabel(Panel2);
    lblEmpresa->setObjectName(u"lblEmpresa"_s);
    QFont f = lblEmpresa->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    lblEmpresa->setFont(f);
    hp->addWidget(lblEmpresa);
    v->addWidget(Panel2);

    RibbonMenu = new Ribbon(central);
    criaRibbon();
    connect(RibbonMenu, &Ribbon::saiu, this, [this] {
        if (TDINoteBook1->currentIndex() > 0)
            focaPagina(paginaAtual());
        else
            TDINoteBook1->setFocus(Qt::OtherFocusReason);
    });
    RibbonMenu->hide();
    v->addWidget(RibbonMenu);

    TDINoteBook1 = new QTabWidget(central);
    TDINoteBook1->setObjectName(u"TDINoteBook1"_s);
    TDINoteBook1->setTabsClosable(true);
    TDINoteBook1->setMovable(false);
    auto* inicio = new QWidget(TDINoteBook1);
    inicio->setObjectName(u"Inicio"_s);
    inicio->setStyleSheet(u"#Inicio { background: white; }"_s);
    inicio->setAutoFillBackground(true);
    auto* vi = new QVBoxLayout(inicio);
    logoempresa = new QLabel(inicio);
    logoempresa->setObjectName(u"logoempresa"_s);
    logoempresa->setAlignment(Qt::AlignCenter);
    vi->addWidget(logoempresa);
    TDINoteBook1->addTab(inicio, u"Inicio"_s);
    for (auto lado : {QTabBar::LeftSide, QTabBar::RightSide})
        if (QWidget* b = TDINoteBook1->tabBar()->tabButton(0, lado)) {
            TDINoteBook1->tabBar()->setTabButton(0, lado, nullptr);
            b->deleteLater();
        }
    connect(TDINoteBook1, &QTabWidget::tabCloseRequested, this, Protege([this](int i) { fechaAba(i); }));
    // A page brought to the front takes the keyboard, as one just opened does.
    connect(TDINoteBook1, &QTabWidget::currentChanged, this, [this](int i) {
        if (i > 0)
            focaPagina(paginaNaAba(i));
    });
    v->addWidget(TDINoteBook1, 1);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);
    // The panels take their widths when the window has room and shrink together (in proportion)
    // when it has not, so the window fits a 1024-pixel screen.
    const int larguras[] = {88, 150, 188, 375, 250, 200};
    for (int i = 0; i < 6; ++i) {
        auto* p = new QLabel(StatusBar1);
        p->setObjectName(u"Panel%1"_s.arg(i + 1));
        p->setMinimumWidth(24);
        p->setMaximumWidth(larguras[i]);
        p->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        if (i == 1)
            p->setAlignment(Qt::AlignCenter);
        StatusBar1->addWidget(p, larguras[i]);
        Panels << p;
    }
    Panels[0]->setText(u"Usuário:"_s);
    setStatusBar(StatusBar1);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(u"Timer2"_s);
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, Protege([this] { Timer2Timer(); }));
    TimerSomas = new QTimer(this);
    TimerSomas->setObjectName(u"TimerSomas"_s);
    TimerSomas->setInterval(5 * 60 * 1000);
    connect(TimerSomas, &QTimer::timeout, this, [this] { DobraSomas(); });

    encerraPrograma = [] { QCoreApplication::exit(0); };

    ::TrataExcecao::Operacoes op;
    op.aguardaReconexao = [this] {
        if (parametrosBanco.database.isEmpty()) {
            try {
                parametrosBanco = DM().Con.params();
            } catch (const std::logic_error&) {
                // no data module: nothing to reopen, the wait still ends by "Sair"
            }
        }
        const db::ConnectionParams p = parametrosBanco;
        // The attachments are opened on the dialog's worker thread (each bounded by the connect
        // timeout); the data module takes them over on this thread.
        Tfreconectarrede::Reabertura reabre = [p]() -> Tfreconectarrede::Conclusao {
            auto novas = std::make_shared<TDM::ConexoesNovas>(TDM::AbreConexoesNovas(p));
            return [novas] { DM().AssumeConexoes(std::move(*novas)); };
        };
        Tfreconectarrede dlg(sondaServidor ? sondaServidor : SondaBanco(p.host, p.port), sondaRede,
                             std::move(reabre));
        dialogoReconexao_ = &dlg;
        dlg.exec();
        dialogoReconexao_ = nullptr;
        return dlg.EncerrarSistema;
    };
    op.encerraPrograma = [this] { encerraPrograma(); };
    op.desfazTransacao = [this] { desfazTransacao(); };
    tratador_ = std::make_unique<::TrataExcecao>(std::move(op));
    tratadorAnterior_ = DefineTratadorExcecao([this](const std::exception& e) { TrataExcecao(e); });
    // A code box's lookup on leaving it: a lost connection goes to the reconnection as well.
    tratadorCodigoAnterior_ = CodigoComNome::defineTratadorErro(MostraOuReconecta);

    // Until the user's rights are applied only the class-99 actions run.
    aplicaDireitos(direitos::CalculaDireitos(false, {}));

    // The window's keys are seen before the control that has the keyboard, which may use them
    // for itself (a field moving on Tab whatever the modifiers).
    qApp->installEventFilter(this);
}

TFprincipal::~TFprincipal() {
    encerrando_ = true;
    qApp->removeEventFilter(this);
    Timer2->stop();
    TimerSomas->stop();
    DefineTratadorExcecao(std::move(tratadorAnterior_));
    CodigoComNome::defineTratadorErro(std::move(tratadorCodigoAnterior_));
    // Pages go first, while the window's own state still exists.
    while (TDINoteBook1->count() > 1) {
        QWidget* area = TDINoteBook1->widget(1);
        delete paginaNaAba(1); // its holder leaves the tabs with it
        if (TDINoteBook1->count() > 1 && TDINoteBook1->widget(1) == area) {
            TDINoteBook1->removeTab(1);
            delete area;
        }
    }
}

void TFprincipal::criaAcoes() {
    for (const acoes::DefAcao& def : acoes::Acoes()) {
        auto* a = new QAction(def.caption, this);
        a->setObjectName(def.nome);
        a->setProperty("tag", def.classe);
        a->setProperty("categoria", def.categoria);
        a->setVisible(def.visivelDesign);
        const QString nome = def.nome;
        connect(a, &QAction::triggered, this, Protege([this, nome] { executa(nome); }));
        acoes_ << a;
        estado_.insert(def.nome, EstadoAcao{&def, false, false});
    }
}

void TFprincipal::criaRibbon() {
    // Alt + these letters open the ribbon's tabs. They are kept apart from the letters the pages use
    // on their own buttons ("&Cancelar", "&Alterar", "&Incluir", "&Gravar", "&Sair" of the registers),
    // so each key in the window means one thing.
    static const QHash<QString, QChar> mnemonicos{
        {u"Cadastros"_s, u'd'}, {u"Movimentação"_s, u'M'}, {u"Rendimento"_s, u'R'}, {u"Utilitários"_s, u'U'}};
    for (const acoes::AbaRibbon& aba : acoes::LayoutRibbon()) {
        const int i = RibbonMenu->adicionaAba(aba.titulo, aba.tag);
        if (const QChar letra = mnemonicos.value(aba.titulo); !letra.isNull())
            RibbonMenu->defineMnemonico(i, letra);
        for (const acoes::GrupoRibbon& g : aba.grupos) {
            RibbonGrupo* grupo = RibbonMenu->adicionaGrupo(i, g.titulo, g.tag);
            for (const acoes::BotaoRibbon& b : g.botoes) {
                QToolButton* botao = b.dropDown() ? grupo->adicionaDropDown(b.rotulo, PopupLiberacoes)
                                                  : grupo->adicionaBotao(acao(b.acao), b.rotulo);
                botao->setProperty("tag", b.dropDown() ? b.classe : acoes::Acao(b.acao)->classe);
                RibbonGrupo::defineVisivelProprio(botao, b.visivelDesign);
            }
        }
    }
}

QMenuBar* TFprincipal::criaMenu(const QList<acoes::MenuTopo>& layout, const QString& nome) {
    auto* barra = new QMenuBar(this);
    barra->setObjectName(nome);
    barra->setNativeMenuBar(false);
    auto* estilo = new EstiloLetrasMenu;
    estilo->setParent(barra);
    barra->setStyle(estilo);
    for (const acoes::MenuTopo& topo : layout) {
        QMenu* menu = barra->addMenu(topo.titulo);
        for (const acoes::ItemMenu& i : topo.itens)
            ligaItem(menu, i, nome);
        if (nome == QLatin1String("MainMenu1")) {
            // A classic top menu whose items are all hidden is not offered (it would open an
            // empty list); greyed items keep it, as they show what the user may not run.
            const auto atualizaTopo = [menu] {
                QList<bool> itens;
                for (const QAction* a : menu->actions())
                    if (!a->isSeparator())
                        itens << a->isVisible();
                menu->menuAction()->setVisible(direitos::MenuTopoClassicoVisivel(itens));
            };
            for (QAction* item : menu->actions())
                connect(item, &QAction::changed, menu, atualizaTopo);
            atualizaTopo();
        }
    }
    if (nome == QLatin1String("MainMenu2")) {
        // The tabbed area's window menu.
        QMenu* janelas = barra->addMenu(u"Tabs"_s);
        QMenu* lista = janelas->addMenu(u"Tabs"_s);
        connect(lista, &QMenu::aboutToShow, this, [this, lista] {
            lista->clear();
            for (int i = 0; i < TDINoteBook1->count(); ++i) {
                QWidget* w = TDINoteBook1->widget(i);
                lista->addAction(TDINoteBook1->tabText(i), this,
                                 [this, w] { TDINoteBook1->setCurrentWidget(w); });
            }
        });
        janelas->addAction(u"Close Tab"_s, this, Protege([this] { fechaAba(TDINoteBook1->currentIndex()); }));
        janelas->addAction(u"Close All Tabs"_s, this, Protege([this] {
                               for (int i = TDINoteBook1->count() - 1; i > 0; --i)
                                   fechaAba(i);
                           }));
    }
    return barra;
}

QAction* TFprincipal::ligaItem(QMenu* menu, const acoes::ItemMenu& def, const QString& nomeMenu) {
    auto* item = new QAction(menu);
    menu->addAction(item);
    if (def.acao.isEmpty()) {
        item->setText(def.texto);
        item->setObjectName(def.nomeObjeto);
        item->setProperty(PropEspecial, static_cast<int>(def.especial));
        item->setVisible(def.visivelDesign);
        switch (def.especial) {
        case acoes::ItemEspecial::DadosServidor:
            connect(item, &QAction::triggered, this, Protege([this] { MenuItem20Click(); }));
            break;
        case acoes::ItemEspecial::DataLancamento:
            connect(item, &QAction::triggered, this, Protege([this] { MenuItem27Click(); }));
            break;
        case acoes::ItemEspecial::FechaJanela:
            connect(item, &QAction::triggered, this, [this] { close(); });
            break;
        case acoes::ItemEspecial::Nenhum:
            break;
        }
        itensPorNome_.insert(def.nomeObjeto, item);
        return item;
    }
    QAction* a = acao(def.acao);
    item->setObjectName(def.nomeObjeto.isEmpty() ? nomeMenu + u'_' + def.acao : def.nomeObjeto);
    item->setProperty("tag", def.tag);
    itensPorNome_.insert(nomeMenu + u'_' + def.acao, item);
    ItemLigado l{item, a, def.visivelDesign};
    itens_.insert(item, l);
    connect(item, &QAction::triggered, a, &QAction::trigger);
    connect(a, &QAction::changed, item, [this, item] { sincronizaItem(itens_.value(item)); });
    sincronizaItem(l);
    return item;
}

void TFprincipal::sincronizaItem(const ItemLigado& l) {
    if (!l.item)
        return;
    l.item->setText(l.acao->text());
    l.item->setEnabled(l.acao->isEnabled());
    l.item->setVisible(l.acao->isVisible() && l.proprio);
}

void TFprincipal::defineItemProprio(QAction* item, bool visivel) {
    auto it = itens_.find(item);
    if (it == itens_.end())
        return;
    it->proprio = visivel;
    sincronizaItem(*it);
}

QAction* TFprincipal::acao(const QString& nome) const {
    for (QAction* a : acoes_)
        if (a->objectName() == nome)
            return a;
    return nullptr;
}

QAction* TFprincipal::itemMenu(const QString& menu, const QString& acao) const {
    return itensPorNome_.value(menu + u'_' + acao);
}

QAction* TFprincipal::itemEspecial(const QString& nomeObjeto) const {
    return itensPorNome_.value(nomeObjeto);
}

void TFprincipal::atualizaVisibilidade(const QString& nome) {
    const EstadoAcao e = estado_.value(nome);
    if (!e.def)
        return;
    const bool escondidaPorPagina = e.paginaAberta && !e.def->visivelComPagina;
    acao(nome)->setVisible(e.def->visivelDesign && !e.ocultaRegra && !escondidaPorPagina);
}

// ---- rights

void TFprincipal::Menus_usuario() {
    Sessao& s = sessao();
    const bool ribbon = s.UtilizaMenuRibbon == QLatin1String("S");
    RibbonMenu->defineEstilo(s.StyleRibbon);
    RibbonMenu->setVisible(ribbon);
    MainMenu2->setVisible(ribbon);
    MainMenu1->setVisible(!ribbon);

    if (direitos::EhAdmin(s.NomeUsuario)) {
        aplicaDireitos(direitos::CalculaDireitos(true, {}));
        return;
    }
    db::Transaction& t = DM().trans();
    aplicaDireitos(direitos::CarregaDireitos(t, s));
}

void TFprincipal::aplicaDireitos(const direitos::Direitos& d) {
    Sessao& s = sessao();
    direitos_ = d;
    for (QAction* a : acoes_) {
        a->setEnabled(d.habilita(a->objectName()));
        estado_[a->objectName()].ocultaRegra = false;
    }
    direitos::CopiaLiberacoes(d, s);
    if (!d.admin && s.UsaContaFechamento != QLatin1String("S"))
        estado_[u"actC009"_s].ocultaRegra = true;
    for (QAction* a : acoes_)
        atualizaVisibilidade(a->objectName());

    // Ribbon: buttons, groups and tabs.
    const direitos::VisibilidadeRibbon v =
        direitos::CalculaRibbon(d, [this](const QString& a) { return estado_.value(a).ocultaRegra; });
    for (int i = 0; i < RibbonMenu->quantidadeAbas(); ++i) {
        const QList<RibbonGrupo*> grupos = RibbonMenu->grupos(i);
        for (int g = 0; g < grupos.size(); ++g) {
            const QList<QToolButton*> botoes = grupos[g]->botoes();
            for (int b = 0; b < botoes.size(); ++b)
                RibbonGrupo::defineVisivelProprio(botoes[b], v.botoes[i][g][b]);
            grupos[g]->defineVisivel(v.grupos[i][g]);
        }
        RibbonMenu->defineAbaVisivel(i, v.abas[i]);
    }

    // Menus: the classic items follow the rights; the reduced menu and the drop-down keep their design.
    auto aplicaMenu = [this, &d, &s](const QList<acoes::MenuTopo>& layout, const QString& nome,
                                     bool classico) {
        for (const acoes::MenuTopo& topo : layout)
            for (const acoes::ItemMenu& i : topo.itens)
                if (!i.acao.isEmpty())
                    defineItemProprio(itemMenu(nome, i.acao),
                                      classico ? direitos::ItemClassicoVisivel(i, d, s.UsuarioAuditoria)
                                               : i.visivelDesign);
    };
    aplicaMenu(acoes::LayoutMainMenu1(), u"MainMenu1"_s, true);
    aplicaMenu(acoes::LayoutMainMenu2(), u"MainMenu2"_s, false);
    for (const acoes::ItemMenu& i : acoes::LayoutPopupLiberacoes())
        defineItemProprio(itemMenu(u"PopupLiberacoes"_s, i.acao), i.visivelDesign);

    const bool dataLancamento = d.admin || d.habilita(u"actL008"_s);
    for (const char* n : {"MenuItem27", "MenuItem28"})
        if (QAction* item = itemEspecial(QString::fromLatin1(n)))
            item->setVisible(dataLancamento);
}

// ---- running the actions

void TFprincipal::executa(const QString& nome) {
    QAction* a = acao(nome);
    const acoes::DefAcao* def = acoes::Acao(nome);
    if (!a || !def)
        return;
    // The right itself, not the action's enabled state (a hidden action reads as disabled).
    if (!direitos_.habilita(nome)) {
        MsgAtencao(u"Usuário sem permissão para acessar \"%1\"."_s.arg(def->caption), u"Acesso Negado"_s);
        return;
    }
    if (nome == QLatin1String("actK005") && !direitos::EhAdmin(sessao().NomeUsuario)) {
        MsgAtencao(u"Usuário não e administrador."_s, u"Atenção"_s);
        return;
    }
    if (nome == QLatin1String("actSair")) {
        if (Confirma(u"Deseja sair o sistema"_s, u"Atenção"_s)) {
            Timer2->stop();
            encerraPrograma();
        }
        return;
    }
    if (const auto r = rotinas().constFind(nome); r != rotinas().constEnd()) {
        (*r)(*this);
        return;
    }
    switch (def->execucao) {
    case acoes::Execucao::Pagina:
        abrePagina(*def, a);
        break;
    case acoes::Execucao::Modal:
        abreModal(*def);
        break;
    case acoes::Execucao::Liberacao:
    case acoes::Execucao::Rotina:
        break;
    }
}

QWidget* TFprincipal::pagina(const QString& acao) const {
    for (int i = 1; i < TDINoteBook1->count(); ++i)
        if (QWidget* w = paginaNaAba(i); w && w->property(PropAcaoPagina).toString() == acao)
            return w;
    return nullptr;
}

QWidget* TFprincipal::paginaNaAba(int indice) const {
    auto* area = qobject_cast<QScrollArea*>(TDINoteBook1->widget(indice));
    return area && indice > 0 ? area->widget() : TDINoteBook1->widget(indice);
}

QWidget* TFprincipal::paginaAtual() const {
    return paginaNaAba(TDINoteBook1->currentIndex());
}

void TFprincipal::focaPagina(QWidget* pagina) {
    if (!pagina)
        return;
    // A page that already put the focus on one of its controls (its own show) keeps that choice.
    if (QWidget* atual = focusWidget(); atual && pagina->isAncestorOf(atual) && atual->isVisible())
        return;
    // A page brought forward again gets back the control that had the keyboard in it.
    if (QWidget* ultimo = pagina->focusWidget();
        ultimo && ultimo != pagina && pagina->isAncestorOf(ultimo) && ultimo->isVisible() && ultimo->isEnabled()) {
        ultimo->setFocus(Qt::OtherFocusReason);
        return;
    }
    primeiroFoco(pagina)->setFocus(Qt::OtherFocusReason);
}

void TFprincipal::mudaPagina(int passo) {
    const int n = TDINoteBook1->count();
    if (n < 2)
        return;
    const int i = ((TDINoteBook1->currentIndex() + passo) % n + n) % n;
    TDINoteBook1->setCurrentIndex(i);
    if (i == 0)
        TDINoteBook1->setFocus(Qt::TabFocusReason);
}

bool TFprincipal::teclaDaJanela(QWidget* alvo, const QKeyEvent& k) {
    const Qt::KeyboardModifiers mod = k.modifiers() & ~Qt::KeypadModifier;
    const int tecla = k.key();
    if (mod == Qt::ControlModifier || mod == (Qt::ControlModifier | Qt::ShiftModifier)) {
        const bool shift = mod & Qt::ShiftModifier;
        if (tecla == Qt::Key_Tab || tecla == Qt::Key_Backtab) {
            if (emAbasDaPagina(alvo, TDINoteBook1))
                return false;
            mudaPagina(shift || tecla == Qt::Key_Backtab ? -1 : 1);
            return true;
        }
        if (!shift && (tecla == Qt::Key_PageDown || tecla == Qt::Key_PageUp)) {
            mudaPagina(tecla == Qt::Key_PageDown ? 1 : -1);
            return true;
        }
        if (!shift && tecla == Qt::Key_F4) {
            fechaAba(TDINoteBook1->currentIndex());
            return true;
        }
        return false;
    }
    QMenuBar* barra = MainMenu2->isVisible() ? MainMenu2 : MainMenu1;
    // A menu opened from the keyboard shows its first item chosen, as Alt and the arrows do.
    const auto abre = [barra](QAction* topo) {
        barra->setActiveAction(topo);
        if (QMenu* m = topo->menu())
            for (QAction* item : m->actions())
                if (item->isVisible() && item->isEnabled() && !item->isSeparator()) {
                    m->setActiveAction(item);
                    break;
                }
    };
    if (mod == Qt::NoModifier && tecla == Qt::Key_F10) {
        for (QAction* topo : barra->actions())
            if (topo->isVisible() && topo->isEnabled()) {
                abre(topo);
                break;
            }
        return true;
    }
    if (mod == Qt::AltModifier && tecla >= Qt::Key_A && tecla <= Qt::Key_Z) {
        const QKeySequence atalho(Qt::ALT | Qt::Key(tecla));
        for (QAction* topo : barra->actions()) {
            const QChar letra = letraMenu(topo->text());
            if (letra.isNull() || QKeySequence(Qt::ALT | Qt::Key(letra.toUpper().unicode())) != atalho ||
                !topo->isVisible() || !topo->isEnabled())
                continue;
            // The page's own control on the key had it first (a shortcut); one the page shows but
            // that could not take it (a label whose field is away) keeps the key from the menu.
            if (TDINoteBook1->currentIndex() > 0 && paginaUsaTecla(paginaAtual(), atalho))
                return false;
            abre(topo);
            return true;
        }
    }
    return false;
}

bool TFprincipal::eventFilter(QObject* o, QEvent* e) {
    // A key comes here before the control that has the keyboard (propagated to its parents, it
    // comes again: only the first delivery counts). Keys of other windows (dialogs, menus) are
    // theirs.
    if (e->type() == QEvent::KeyPress && o->isWidgetType() &&
        (o == QApplication::focusWidget() || (!QApplication::focusWidget() && o == this))) {
        auto* w = static_cast<QWidget*>(o);
        if (w->window() == this && teclaDaJanela(w, *static_cast<QKeyEvent*>(e)))
            return true;
    }
    return QMainWindow::eventFilter(o, e);
}

bool TFprincipal::focusNextPrevChild(bool next) {
    QWidget* foco = QApplication::focusWidget();
    QWidget* aba = TDINoteBook1 ? TDINoteBook1->currentWidget() : nullptr;
    if (!foco || !aba || !aba->isAncestorOf(foco))
        return QMainWindow::focusNextPrevChild(next);
    if (QWidget* w = ProximoNoEscopo(aba, foco, next))
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TFprincipal::abrePagina(const acoes::DefAcao& def, QAction* a) {
    Q_UNUSED(a);
    const auto fabrica = fabricas().value(def.nome);
    if (!fabrica)
        return; // the screen is not part of this build
    const QString nome = def.nome;
    estado_[nome].paginaAberta = true;
    atualizaVisibilidade(nome);
    QWidget* existente = pagina(nome);
    try {
        if (!def.textoAuditoria.isEmpty())
            DM().GravaAuditoria(def.textoAuditoria, def.tabelaAuditoria, u"ACESSO"_s);
        if (existente) {
            TDINoteBook1->setCurrentWidget(existente->parentWidget()->parentWidget());
            focaPagina(existente);
            return;
        }
        QWidget* w = fabrica(*this);
        if (!w)
            throw std::runtime_error("A tela não pôde ser criada.");
        w->setProperty(PropAcaoPagina, nome);
        w->setAttribute(Qt::WA_DeleteOnClose);
        auto* area = new AreaPagina(w, TDINoteBook1);
        connect(w, &QObject::destroyed, this, [this, nome] { paginaFechada(nome); });
        // The holder leaves the tabs with its page (it goes later: the page is still its child now).
        connect(w, &QObject::destroyed, area, [this, area] {
            TDINoteBook1->removeTab(TDINoteBook1->indexOf(area));
            area->deleteLater();
            // The last page gone, the keyboard goes to the tabbed area ("Inicio"), not to
            // whatever control followed the page.
            if (!encerrando_ && TDINoteBook1->currentIndex() == 0 && isActiveWindow())
                TDINoteBook1->setFocus(Qt::OtherFocusReason);
        });
        const int i = TDINoteBook1->addTab(area, w->windowTitle().isEmpty() ? def.caption : w->windowTitle());
        TDINoteBook1->setCurrentIndex(i);
        focaPagina(w);
    } catch (...) {
        if (!existente) {
            estado_[nome].paginaAberta = false;
            atualizaVisibilidade(nome);
        }
        throw;
    }
}

void TFprincipal::paginaFechada(const QString& nome) {
    if (encerrando_)
        return;
    estado_[nome].paginaAberta = false; // one page per action
    atualizaVisibilidade(nome);
}

void TFprincipal::fechaAba(int indice) {
    if (indice <= 0 || indice >= TDINoteBook1->count())
        return; // "Inicio" stays
    paginaNaAba(indice)->close();
}

void TFprincipal::abreModal(const acoes::DefAcao& def) {
    const auto fabrica = fabricas().value(def.nome);
    if (!fabrica)
        return;
    Sessao& s = sessao();
    const QString usaContaFechamento = s.UsaContaFechamento;
    if (!def.textoAuditoria.isEmpty())
        DM().GravaAuditoria(def.textoAuditoria, def.tabelaAuditoria, u"ACESSO"_s);
    std::unique_ptr<QWidget> w(fabrica(*this));
    if (!w)
        return;
    int resultado = QDialog::Rejected;
    if (auto* d = qobject_cast<QDialog*>(w.get()))
        resultado = d->exec();
    if (def.nome == QLatin1String("actK003") && resultado == QDialog::Accepted) {
        chamaGancho("CarregaParametros");
        if (s.UsaContaFechamento != usaContaFechamento)
            Menus_usuario();
    } else if (def.nome == QLatin1String("actL018") && w->property("Tag").toInt() == 1) {
        chamaGancho("CarregaParametros");
    }
}

namespace {
// Closes the window that holds a page's screen when the screen closes itself.
class FechaComTela : public QObject {
public:
    FechaComTela(QDialog* janela, QObject* parent) : QObject(parent), janela_(janela) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Close)
            janela_->reject();
        return QObject::eventFilter(o, e);
    }

private:
    QDialog* janela_;
};
} // namespace

void TFprincipal::executaComoAdmin(const QString& nome, QWidget* dono) {
    const acoes::DefAcao* def = acoes::Acao(nome);
    if (!def)
        return;
    if (const auto r = rotinas().constFind(nome); r != rotinas().constEnd()) {
        (*r)(*this);
        return;
    }
    const auto fabrica = fabricas().value(nome);
    if (!fabrica)
        return;
    if (!def->textoAuditoria.isEmpty())
        DM().GravaAuditoria(def->textoAuditoria, def->tabelaAuditoria, u"ACESSO"_s);
    std::unique_ptr<QWidget> w(fabrica(*this));
    if (!w)
        return;
    int resultado = QDialog::Rejected;
    if (auto* d = qobject_cast<QDialog*>(w.get())) {
        d->setParent(dono, d->windowFlags());
        resultado = d->exec();
    } else {
        QDialog janela(dono);
        janela.setWindowTitle(w->windowTitle().isEmpty() ? def->caption : w->windowTitle());
        auto* layout = new QVBoxLayout(&janela);
        layout->setContentsMargins(0, 0, 0, 0);
        w->setParent(&janela);
        layout->addWidget(w.get());
        w->installEventFilter(new FechaComTela(&janela, &janela));
        if (dono)
            janela.resize(dono->size() * 9 / 10);
        janela.exec();
        w.reset();
    }
    if (nome == QLatin1String("actK003") && resultado == QDialog::Accepted)
        chamaGancho("CarregaParametros");
}

void TFprincipal::chamaGancho(const char* nome) {
    if (const auto r = rotinas().constFind(QString::fromLatin1(nome)); r != rotinas().constEnd())
        (*r)(*this);
}

void TFprincipal::MenuItem20Click() {
    const db::ConnectionParams& p = DM().Con.params();
    mensagens().mostra(Mensagens::Icone::Informacao, u"Servidor = %1 : %2"_s.arg(p.host, p.database),
                       u"Dados do sistema"_s);
}

void TFprincipal::MenuItem27Click() {
    MostraDataLancamento();
}

void TFprincipal::MostraDataLancamento() {
    chamaGancho("MostraDataLancamento");
}


// ---- status bar and clock

void TFprincipal::IniciaPrincipal() {
    const Sessao& s = sessao();
    lblEmpresa->setText(s.EmpFantasia.trimmed().isEmpty() ? s.EmpRazaoSocial : s.EmpFantasia);
    Panels[1]->setText(s.NomeUsuario);
    Panels[5]->setText(u"Data Lanc. "_s + s.DataLancamento.toString(u"dd/MM/yyyy"_s));
    Menus_usuario();
    // The ribbon opens on its first tab the user may use (the rights may have hidden others
    // meanwhile).
    for (int i = 0; i < RibbonMenu->quantidadeAbas(); ++i)
        if (RibbonMenu->abaVisivel(i)) {
            RibbonMenu->abas()->setCurrentIndex(i);
            break;
        }
    AtualizaStatus();
    Timer2->start();
    DobraSomas();
    TimerSomas->start();
}

void TFprincipal::DobraSomas() {
    // Housekeeping of the kept sums: a reader is exact whether it ran or not, so a failure here
    // (another workstation's fold, a connection lost meanwhile) waits for the next round.
    try {
        if (DM().Con.isOpen())
            DobraSomasConta(DM().Con);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Dobra das somas:" << TextoExcecao(e);
    }
}

QString TFprincipal::Saudacao(const QTime& hora) {
    // Fractions of a day compared exactly: 0.5 is 12:00:00, 0.7504 is 18:00:34.56.
    const qint64 ms = hora.msecsSinceStartOfDay();
    constexpr qint64 dia = 86400000;
    if (ms * 10000 <= 5000 * dia)
        return u"Bom dia!"_s;
    if (ms * 10000 <= 7504 * dia)
        return u"Boa tarde!"_s;
    return u"Boa noite!"_s;
}

bool TFprincipal::RedefineDataLancamento(Sessao& s, const QDate& hoje) {
    if (direitos::EhAdmin(s.NomeUsuario) || s.LibAlteraDataLancOps)
        return false;
    const QString formato = u"dd/MM/yyyy"_s;
    if (s.DataLancamento.isValid() && s.DataLancamento.toString(formato) == hoje.toString(formato))
        return false;
    s.DataLancamento = hoje;
    return true;
}

void TFprincipal::AtualizaStatus(const QDateTime& agora) {
    const QDate d = agora.date();
    Panels[2]->setText(Saudacao(agora.time()));
    Panels[3]->setText(NomeDiaSemana(d.dayOfWeek() % 7 + 1) + u' ' +
                       u"%1"_s.arg(d.day(), 2, 10, QLatin1Char('0')) + u" de "_s + NomeMes(d.month()) +
                       u" de "_s + QString::number(d.year()));
    Panels[4]->setText(u"Data Lanc. "_s + sessao().DataLancamento.toString(u"dd/MM/yyyy"_s));
}

void TFprincipal::Timer2Timer() {
    Timer2->stop();
    try {
        RedefineDataLancamento(sessao(), QDate::currentDate());
    } catch (const std::exception& e) {
        qWarning().noquote() << "Relógio:" << TextoExcecao(e);
    }
    AtualizaStatus();
    Timer2->start();
}

void TFprincipal::AlternaBotoes(QWidget* incluir, QWidget* gravar, QWidget* cancelar, QWidget* excluir,
                                QWidget* sair) {
    if (incluir->isEnabled()) {
        incluir->setEnabled(false);
        excluir->setEnabled(false);
        sair->setEnabled(false);
        gravar->setEnabled(true);
        cancelar->setEnabled(true);
    } else if (gravar->isEnabled()) {
        incluir->setEnabled(true);
        excluir->setEnabled(true);
        sair->setEnabled(true);
        gravar->setEnabled(false);
        cancelar->setEnabled(false);
    }
}

// ---- errors and reconnection

void TFprincipal::TrataExcecao(const std::exception& e) {
    tratador_->trata(e);
}

void TFprincipal::EncerraPorSinal(int sinal) {
    qWarning("Encerrando pelo sinal %d do sistema.", sinal);
    encerrando_ = true;
    tratador_->encerra();
    Timer2->stop();
    TimerSomas->stop();
    // No question or box may hold the end: what is still open answers No / cancel.
    instalaMensagens(nullptr);
    if (dialogoReconexao_) {
        dialogoReconexao_->Timer1->stop();
        dialogoReconexao_->EncerrarSistema = true;
    }
    // Open work is undone, not kept. The connections are closed as the program unwinds, after the
    // screens that read through them.
    try {
        TDM& dm = DM();
        if (dm.Conectado())
            for (db::Transaction* t : {&dm.trans(), &dm.TransAuditoria(), &dm.TransSequencia()})
                try {
                    if (t->isActive())
                        t->rollback();
                } catch (const std::exception& e) {
                    qWarning().noquote() << "Falha ao desfazer o trabalho aberto:" << TextoExcecao(e);
                }
    } catch (const std::logic_error&) {
        // no data module
    }
    sessao().ConexaoAtiva = false;
    encerraPrograma();
}

void TFprincipal::desfazTransacao() {
    TDM& dm = DM();
    if (dm.Conectado() && dm.trans().isActive())
        dm.trans().rollbackRetaining();
}
