/*
 * Builds the ribbon strip: a tab widget whose pages are scroll areas holding a row of RibbonGrupo
 * frames, each laying out its buttons in a grid. Each action button mirrors its QAction through
 * sincroniza, and its visibility combines the action's visibility with the button's own flag kept
 * as a dynamic property. Whenever a button is shown or hidden, its group re-runs reorganiza, which
 * picks one large row or two small rows and hides the group when nothing is left to show. Keyboard
 * use goes through event filters: tab mnemonics open a tab and focus its first button, arrows move
 * between buttons by screen position, Enter runs a button and Esc emits saiu.
 */
#include "shell/ribbon.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// Dynamic property holding the button's own visibility; a button without it reads as false, so
// every button gets it set to true before its first sincroniza.
constexpr char PropVisivelProprio[] = "visivelProprio";
// Holds the followed QAction so the static defineVisivelProprio can combine it in; drop-down
// buttons never get it and go by their own flag alone.
constexpr char PropAcao[] = "acaoRibbon";

// Written by reorganiza for every button of the group and read by sizeHint; it is the only link
// between the layout mode and a button's size.
constexpr char PropPequeno[] = "pequeno";

// A button of a group: large (at least 72x56) while the group has few buttons, small (one text
// line) when the group lays them out in two rows; never narrower than its caption.
class BotaoRibbon : public QToolButton {
public:
    using QToolButton::QToolButton;
    // A small button gets 8 extra pixels of width and at least AlturaBotaoPequeno of height, while
    // a large one is at least 72 by AlturaBotaoGrande.
    QSize sizeHint() const override {
        const QSize s = QToolButton::sizeHint();
        if (property(PropPequeno).toBool())
            return {s.width() + 8, std::max(s.height(), RibbonGrupo::AlturaBotaoPequeno)};
        return s.expandedTo(QSize(72, RibbonGrupo::AlturaBotaoGrande));
    }
    // Making the minimum equal to the hint stops the grid from squeezing a button below its
    // caption; the scroll area takes up the overflow instead.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// Relies on the build order in adicionaBotao: a button's parent is the group's area_, whose parent
// is the group; any other parentage yields nullptr.
RibbonGrupo* grupoDe(QToolButton* botao) {
    QWidget* area = botao->parentWidget();
    return area ? qobject_cast<RibbonGrupo*>(area->parentWidget()) : nullptr;
}

// Runs once on creation and again on every QAction::changed, copying caption, enabled state and
// tooltip; a disabled action gets a tooltip naming the missing permission.
void sincroniza(QToolButton* botao, QAction* acao, const QString& rotulo) {
    botao->setText(rotulo.isEmpty() ? acao->text() : rotulo);
    botao->setEnabled(acao->isEnabled());
    botao->setToolTip(acao->isEnabled() ? acao->text()
                                        : acao->text() + QStringLiteral(" (usuário sem permissão)"));
    const bool visivel = acao->isVisible() && RibbonGrupo::visivelProprio(botao);
    // Acts only when the state really changes, since visivel equal to isHidden means they
    // disagree; this keeps frequent changed signals from relaying out the group for nothing.
    if (visivel == botao->isHidden()) {
        botao->setVisible(visivel);
        if (RibbonGrupo* g = grupoDe(botao))
            g->reorganiza();
    }
}

} // namespace

// The group stacks the button area (stretch 1) above a centred title label; the label's object
// name is what the style sheet's QLabel#tituloGrupo rule matches.
RibbonGrupo::RibbonGrupo(const QString& titulo, int tag, QWidget* parent)
    : QFrame(parent), titulo_(titulo), tag_(tag) {
    setObjectName(QStringLiteral("grupoRibbon"));
    setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 2, 4, 2);
    v->setSpacing(2);
    area_ = new QWidget(this);
    auto* grade = new QGridLayout(area_);
    grade->setContentsMargins(0, 0, 0, 0);
    grade->setHorizontalSpacing(2);
    grade->setVerticalSpacing(2);
    v->addWidget(area_, 1);
    auto* rotulo = new QLabel(titulo, this);
    rotulo->setObjectName(QStringLiteral("tituloGrupo"));
    rotulo->setAlignment(Qt::AlignCenter);
    v->addWidget(rotulo);
}

// The object name is "bt" plus the action's name, so a button can be looked up from its action's
// name.
QToolButton* RibbonGrupo::adicionaBotao(QAction* acao, const QString& rotulo) {
    auto* botao = new BotaoRibbon(area_);
    botao->setObjectName(QStringLiteral("bt") + acao->objectName());
    botao->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    botao->setAutoRaise(true);
    // Must come before sincroniza, which reads this property; without it the new button would be
    // hidden straight away.
    botao->setProperty(PropVisivelProprio, true);
    preparaBotao(botao);
    connect(botao, &QToolButton::clicked, acao, &QAction::trigger);
    // The lambda captures rotulo by value, so a custom caption still overrides the action's text
    // on every later change.
    connect(acao, &QAction::changed, botao, [botao, acao, rotulo] { sincroniza(botao, acao, rotulo); });
    botao->setProperty(PropAcao, QVariant::fromValue<QObject*>(acao));
    sincroniza(botao, acao, rotulo);
    return botao;
}

// Has no action behind it: caption and visibility are set only here and through
// defineVisivelProprio, and InstantPopup opens the menu on any click.
QToolButton* RibbonGrupo::adicionaDropDown(const QString& rotulo, QMenu* menu) {
    auto* botao = new BotaoRibbon(area_);
    botao->setObjectName(QStringLiteral("btDropDown") + menu->objectName());
    botao->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    botao->setAutoRaise(true);
    botao->setText(rotulo);
    botao->setMenu(menu);
    botao->setPopupMode(QToolButton::InstantPopup);
    botao->setProperty(PropVisivelProprio, true);
    preparaBotao(botao);
    return botao;
}

// TabFocus is required because botaoNaDirecao skips buttons without it; the filter gives each
// button the arrow and Enter handling, and reorganiza places it in the grid at once.
void RibbonGrupo::preparaBotao(QToolButton* botao) {
    botao->setFocusPolicy(Qt::TabFocus);
    botao->installEventFilter(this);
    botoes_ << botao;
    reorganiza();
}

bool RibbonGrupo::eventFilter(QObject* o, QEvent* e) {
    // Enter on a focused button runs it, as Space does.
    if (e->type() == QEvent::KeyPress) {
        // Left, Up, Right and Down are contiguous Qt key codes, so one range test catches all four
        // arrows when no modifier is held.
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        if (tecla >= Qt::Key_Left && tecla <= Qt::Key_Down &&
            static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
            if (auto* b = qobject_cast<QToolButton*>(o)) {
                if (QToolButton* destino = Ribbon::botaoNaDirecao(b, static_cast<Qt::Key>(tecla)))
                    destino->setFocus(Qt::TabFocusReason);
                // The arrow is consumed even when there is no button that way, so focus stays put
                // instead of going to the tool button's default key handling.
                return true;
            }
        }
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            // A disabled button falls through to the base filter; a drop-down opens its menu
            // instead of clicking.
            if (auto* b = qobject_cast<QToolButton*>(o); b && b->isEnabled()) {
                if (b->menu())
                    b->showMenu();
                else
                    b->click();
                return true;
            }
        }
    }
    return QFrame::eventFilter(o, e);
}

void RibbonGrupo::reorganiza() {
    // Hidden buttons stay in botoes_ but get no grid cell; they still receive the size property
    // below, so they come back at the right size.
    QList<QToolButton*> visiveis;
    for (QToolButton* b : botoes_)
        if (!b->isHidden())
            visiveis << b;
    // A crowded group folds its buttons into two rows of small ones, so every group of the ribbon
    // fits a 1366-pixel screen whole.
    const bool duasLinhas = visiveis.size() > MaximoBotoesGrandes;
    auto* grade = static_cast<QGridLayout*>(area_->layout());
    // Every button is taken out of the grid first, so a button that became hidden loses its old
    // cell and the remaining ones are packed without gaps.
    for (QToolButton* b : botoes_)
        grade->removeWidget(b);
    for (QToolButton* b : botoes_) {
        b->setProperty(PropPequeno, duasLinhas);
        b->setToolButtonStyle(duasLinhas ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
        // Needed because sizeHint depends on the property just set; without it the layout would
        // keep the previous size hint.
        b->updateGeometry();
    }
    for (int i = 0; i < visiveis.size(); ++i) {
        // Fills by column: with 5 shown buttons, rows are 0,1,0,1,0 and columns 0,0,1,1,2, giving
        // three columns with one button alone in the last.
        const int linha = duasLinhas ? i % 2 : 0;
        const int coluna = duasLinhas ? i / 2 : i;
        grade->addWidget(visiveis[i], linha, coluna,
                         duasLinhas ? Qt::AlignLeft | Qt::AlignVCenter : Qt::Alignment());
    }
    // A group is shown only while its own flag is on and at least one button is shown, and
    // setVisible is called only when that differs from the current state.
    const bool mostra = visivelProprio_ && !visiveis.isEmpty();
    if (mostra == isHidden())
        setVisible(mostra);
}

void RibbonGrupo::defineVisivel(bool visivel) {
    visivelProprio_ = visivel;
    reorganiza();
}

// Also used for drop-down buttons: with no stored action, only the own flag counts.
void RibbonGrupo::defineVisivelProprio(QToolButton* botao, bool visivel) {
    botao->setProperty(PropVisivelProprio, visivel);
    auto* acao = qobject_cast<QAction*>(botao->property(PropAcao).value<QObject*>());
    const bool mostra = visivel && (!acao || acao->isVisible());
    if (mostra == botao->isHidden()) {
        botao->setVisible(mostra);
        if (RibbonGrupo* g = grupoDe(botao))
            g->reorganiza();
    }
}

bool RibbonGrupo::visivelProprio(const QToolButton* botao) {
    return botao->property(PropVisivelProprio).toBool();
}

// Neither the tab widget nor its bar takes focus, so the keyboard lands on buttons; the bar's
// filter catches its mnemonic shortcut events. Style 0 is applied at once, replacing the initial
// -1.
Ribbon::Ribbon(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RibbonMenu"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    abas_ = new QTabWidget(this);
    abas_->setDocumentMode(true);
    abas_->setFocusPolicy(Qt::NoFocus);
    abas_->tabBar()->setFocusPolicy(Qt::NoFocus);
    abas_->tabBar()->installEventFilter(this);
    v->addWidget(abas_);
    defineEstilo(0);
}

// Builds from the plain caption in titulos_, so calling it again moves the mark instead of adding
// a second one. Example: "Cadastros" with 'c' gives "&Cadastros"; a letter that is not in the
// caption leaves the tab without a mnemonic.
void Ribbon::defineMnemonico(int aba, QChar letra) {
    const QString titulo = titulos_.value(aba);
    const qsizetype pos = titulo.indexOf(letra, 0, Qt::CaseInsensitive);
    abas_->setTabText(aba, pos < 0 ? titulo : titulo.left(pos) + u'&' + titulo.mid(pos));
}

QKeySequence Ribbon::atalhoAba(int aba) const {
    return QKeySequence::mnemonic(abas_->tabText(aba));
}

// Focus goes to the first shown, enabled button, taking groups left to right and buttons in
// insertion order; a tab with none only becomes current.
void Ribbon::abreAba(int aba) {
    abas_->setCurrentIndex(aba);
    for (RibbonGrupo* g : grupos_.value(aba))
        if (!g->isHidden())
            for (QToolButton* b : g->botoes())
                if (!b->isHidden() && b->isEnabled()) {
                    b->setFocus(Qt::ShortcutFocusReason);
                    return;
                }
}

QToolButton* Ribbon::botaoNaDirecao(QToolButton* de, Qt::Key tecla) {
    // The buttons of the tab page that holds `de`, as they stand on the screen.
    QWidget* pagina = de->parentWidget();
    // Walks up to the page built by adicionaAba, named "paginaAba"; a button outside any such page
    // has no neighbour.
    while (pagina && pagina->objectName() != QLatin1String("paginaAba"))
        pagina = pagina->parentWidget();
    if (!pagina)
        return nullptr;
    // Maps positions into page coordinates so buttons of different groups can be compared.
    const auto lugar = [pagina](const QWidget* w) { return QRect(w->mapTo(pagina, QPoint(0, 0)), w->size()); };
    const QRect atual = lugar(de);
    const bool horizontal = tecla == Qt::Key_Left || tecla == Qt::Key_Right;
    // How far a button stands in the direction of the key (-1 when it is not wholly on that side)
    // and how far it stands across (0 when the two overlap there). Going left the distance is
    // taken between left edges: the small buttons of a column stand at its left, narrower or wider.
    const auto distancias = [&](const QRect& r) -> std::pair<int, int> {
        // The gap between two intervals, 0 when they overlap. Example: tops and bottoms 0 to 25
        // against 30 to 55 give max(0, 5, -55) = 5.
        const auto separacao = [](int a1, int a2, int b1, int b2) {
            return std::max({0, b1 - a2, a1 - b2});
        };
        int adiante = -1;
        switch (tecla) {
        case Qt::Key_Right: adiante = r.left() >= atual.right() ? r.left() - atual.right() : -1; break;
        case Qt::Key_Left: adiante = r.right() <= atual.left() ? atual.left() - r.left() : -1; break;
        case Qt::Key_Down: adiante = r.top() >= atual.bottom() ? r.top() - atual.bottom() : -1; break;
        case Qt::Key_Up: adiante = r.bottom() <= atual.top() ? atual.top() - r.bottom() : -1; break;
        default: break;
        }
        const int atravessado = horizontal ? separacao(atual.top(), atual.bottom(), r.top(), r.bottom())
                                           : separacao(atual.left(), atual.right(), r.left(), r.right());
        return {adiante, atravessado};
    };
    QToolButton* melhor = nullptr;
    std::pair<int, int> melhorNota;
    for (QToolButton* b : pagina->findChildren<QToolButton*>()) {
        if (b == de || !b->isVisibleTo(pagina) || !b->isEnabled() || !(b->focusPolicy() & Qt::TabFocus))
            continue;
        const QRect r = lugar(b);
        const auto [adiante, atravessado] = distancias(r);
        // Up and Down keep to the column. Left and Right go to the nearest button on that side, a
        // button a row off counting farther than one in the row; of two as near, the upper one.
        if (adiante < 0 || (!horizontal && atravessado > 0))
            continue;
        // Pairs compare lexicographically, and the weight 3 favours the row. Example, Right key: a
        // button 10 pixels ahead in the same row scores 10, while one 4 ahead but 5 pixels off the
        // row scores 4 + 15 = 19, so the first wins.
        const std::pair<int, int> nota{adiante + 3 * atravessado, horizontal ? r.top() : r.left()};
        if (!melhor || nota < melhorNota) {
            melhor = b;
            melhorNota = nota;
        }
    }
    return melhor;
}

bool Ribbon::eventFilter(QObject* o, QEvent* e) {
    // Alt + a tab's mnemonic opens the tab and puts the keyboard on its first button.
    if (o == abas_->tabBar() && e->type() == QEvent::Shortcut) {
        const QKeySequence tecla = static_cast<QShortcutEvent*>(e)->key();
        for (int i = 0; i < abas_->count(); ++i)
            if (abas_->isTabVisible(i) && abas_->isTabEnabled(i) && atalhoAba(i) == tecla) {
                abreAba(i);
                return true;
            }
    }
    return QWidget::eventFilter(o, e);
}

void Ribbon::keyPressEvent(QKeyEvent* e) {
    // Esc leaves the ribbon for the page the user works on.
    if (e->key() == Qt::Key_Escape) {
        emit saiu();
        return;
    }
    QWidget::keyPressEvent(e);
}

// The page gets a trailing stretch that keeps groups packed to the left; adicionaGrupo inserts
// before it. The name "paginaAba" is relied on by botaoNaDirecao and by the style sheet.
int Ribbon::adicionaAba(const QString& titulo, int tag) {
    // The groups keep their full width (every caption readable); a window narrower than the tab
    // scrolls it sideways instead of squeezing the buttons.
    auto* rolagem = new QScrollArea(abas_);
    rolagem->setObjectName(QStringLiteral("rolagemAba"));
    rolagem->setFocusPolicy(Qt::NoFocus);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* pagina = new QWidget(rolagem);
    pagina->setObjectName(QStringLiteral("paginaAba"));
    auto* h = new QHBoxLayout(pagina);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(4);
    h->addStretch(1);
    rolagem->setWidget(pagina);
    // grupos_, tags_ and titulos_ are appended in step with addTab, so they are indexed by the tab
    // index that is returned.
    grupos_.append(QList<RibbonGrupo*>());
    tags_ << tag;
    titulos_ << titulo;
    return abas_->addTab(rolagem, titulo);
}

QWidget* Ribbon::paginaAba(int aba) const {
    // QTabWidget::widget gives nullptr for an index out of range, so both accessors return nullptr
    // then.
    auto* rolagem = qobject_cast<QScrollArea*>(abas_->widget(aba));
    return rolagem ? rolagem->widget() : nullptr;
}

QScrollArea* Ribbon::rolagemAba(int aba) const {
    return qobject_cast<QScrollArea*>(abas_->widget(aba));
}

QSize Ribbon::minimumSizeHint() const {
    // As narrow as the tab bar allows; as tall as the highest tab plus a scroll bar.
    int altura = 0;
    // The height covers the tallest page, so switching tabs never changes the ribbon's height.
    for (int i = 0; i < abas_->count(); ++i)
        if (QWidget* p = paginaAba(i))
            altura = std::max(altura, p->sizeHint().height());
    const QScrollArea* r = rolagemAba(0);
    // Room for the horizontal scroll bar is always kept (measured on tab 0, 0 with no tabs), so
    // the bar appearing in a narrow window never covers the buttons.
    const int barra = r ? r->horizontalScrollBar()->sizeHint().height() : 0;
    return {abas_->tabBar()->minimumSizeHint().width(), abas_->tabBar()->sizeHint().height() + altura + barra + 4};
}

QSize Ribbon::sizeHint() const {
    return minimumSizeHint();
}

// aba must be a tab built by adicionaAba: the page and its layout are used without a check.
RibbonGrupo* Ribbon::adicionaGrupo(int aba, const QString& titulo, int tag) {
    QWidget* pagina = paginaAba(aba);
    auto* g = new RibbonGrupo(titulo, tag, pagina);
    auto* h = static_cast<QHBoxLayout*>(pagina->layout());
    h->insertWidget(h->count() - 1, g);
    grupos_[aba] << g;
    return g;
}

int Ribbon::quantidadeAbas() const {
    return abas_->count();
}
// QList::value keeps these lookups from failing on a bad index: an empty caption or a tag of 0.
QString Ribbon::tituloAba(int aba) const {
    return titulos_.value(aba);
}
int Ribbon::tagAba(int aba) const {
    return tags_.value(aba);
}
QList<RibbonGrupo*> Ribbon::grupos(int aba) const {
    return grupos_.value(aba);
}
void Ribbon::defineAbaVisivel(int aba, bool visivel) {
    abas_->setTabVisible(aba, visivel);
}
bool Ribbon::abaVisivel(int aba) const {
    return abas_->isTabVisible(aba);
}

// Example: estilo 7 is stored and applied as 0. The sheet is set on the Ribbon, so its rules reach
// every tab, group and button beneath it.
void Ribbon::defineEstilo(int estilo) {
    if (estilo < 0 || estilo >= QuantidadeEstilos)
        estilo = 0;
    estilo_ = estilo;
    setStyleSheet(folhaEstilo(estilo));
}

QString Ribbon::folhaEstilo(int estilo) {
    struct Cores {
        const char* fundo;
        const char* grupo;
        const char* borda;
        const char* texto;
        const char* realce;
    };
    static constexpr Cores cores[QuantidadeEstilos] = {
        {"#f3f6fb", "#ffffff", "#b7c7de", "#1f2d3d", "#d6e6fb"}, // office blue
        {"#f4f4f4", "#fbfbfb", "#c6c6c6", "#222222", "#e2e2e2"}, // silver
        {"#2b2b2b", "#383838", "#555555", "#f0f0f0", "#4a4a4a"}, // dark
        {"#eef6ee", "#ffffff", "#a9cfa9", "#1d3b1d", "#d3ecd3"}, // green
        {"#fbf4e8", "#fffdf8", "#e0c28f", "#3d2c10", "#f6e2bd"}, // gold
    };
    // Clamps again because this static function can be called without defineEstilo.
    const Cores& c = cores[(estilo < 0 || estilo >= QuantidadeEstilos) ? 0 : estilo];
    // Placeholders: %1 background, %2 group and selected tab, %3 border, %4 text, %5 hover and
    // focus highlight.
    return QStringLiteral("Ribbon, Ribbon QTabWidget::pane { background: %1; color: %4; }"
                          "Ribbon QScrollArea#rolagemAba, Ribbon QWidget#paginaAba { background: %1; }"
                          "Ribbon QTabBar::tab { background: %1; color: %4; padding: 4px 12px; }"
                          "Ribbon QTabBar::tab:selected { background: %2; border: 1px solid %3;"
                          " border-bottom: none; }"
                          "RibbonGrupo { background: %2; border: 1px solid %3; border-radius: 3px; }"
                          "RibbonGrupo QLabel#tituloGrupo { color: %4; font-size: 8pt; }"
                          "RibbonGrupo QToolButton { color: %4; border: none; padding: 3px; }"
                          "RibbonGrupo QToolButton:hover { background: %5; }"
                          "RibbonGrupo QToolButton:focus { background: %5; border: 1px dotted %4; }"
                          "RibbonGrupo QToolButton:disabled { color: gray; }")
        .arg(QLatin1String(c.fundo), QLatin1String(c.grupo), QLatin1String(c.borda), QLatin1String(c.texto),
             QLatin1String(c.realce));
}
