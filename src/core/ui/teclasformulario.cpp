#include "core/ui/teclasformulario.h"

#include "core/ui/gruposexclusivos.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>
#include <QToolButton>

namespace {

const char* const PropEnterPassa = "enterPassaPeloBotao";

class EnterNosBotoes final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || (k->modifiers() & ~Qt::KeypadModifier))
            return false;
        // The focused button had the key first, with the screen's own filters on it (a screen may
        // give Enter more to do there); left unused, the key goes on to its parents, and the first
        // of them to get it presses the button instead of passing Enter on to the window.
        auto* b = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        auto* pai = qobject_cast<QWidget*>(o);
        if (!b || !pai || pai == b || !pai->isAncestorOf(b) || b->isCheckable() ||
            b->property(PropEnterPassa).toBool())
            return false;
        if (!b->isEnabled())
            return true;
        // A button that drops a menu opens it, as Space does.
        if (auto* t = qobject_cast<QToolButton*>(b); t && t->menu())
            t->showMenu();
        else
            b->click();
        return true;
    }
};

// The deepest focus proxy of `w` (nullptr when it has none).
QWidget* procuracaoFinal(QWidget* w) {
    QWidget* p = w->focusProxy();
    while (p && p->focusProxy())
        p = p->focusProxy();
    return p;
}

} // namespace

void InstalaEnterNosBotoes() {
    static QPointer<EnterNosBotoes> instalado;
    if (instalado || !qApp)
        return;
    instalado = new EnterNosBotoes(qApp);
    qApp->installEventFilter(instalado);
}

void EnterPassaPeloBotao(QAbstractButton* b) {
    b->setProperty(PropEnterPassa, true);
}

QWidget* ProximoNoEscopo(QWidget* escopo, QWidget* de, bool adiante) {
    if (!escopo || !de)
        return nullptr;
    QWidget* janela = escopo->window();
    // As the window's own walk decides a stop: a control whose focus goes to another (its proxy)
    // stands for that one, and Shift+Tab never stops on the control that holds the focused one.
    const auto parada = [&](QWidget* w) {
        if (!escopo->isAncestorOf(w) || !w->isEnabled() || !w->isVisibleTo(janela))
            return false;
        QWidget* proxy = procuracaoFinal(w);
        const QWidget* quem = proxy ? proxy : w;
        // A control whose focus goes to a part not shown (a tab widget whose tabs are hidden)
        // cannot take it.
        if (!quem->isEnabled() || !quem->isVisibleTo(janela) || (quem->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            return false;
        return !(proxy && (adiante ? proxy->isAncestorOf(w) : w->isAncestorOf(proxy)));
    };
    const auto focoDe = [](QWidget* w) {
        QWidget* p = procuracaoFinal(w);
        return p ? p : w;
    };
    // The stops of the scope in the order of the focus chain. The chain Qt keeps may come apart
    // when widgets holding child windows (a page's popup menus) are moved between windows: a walk
    // from a control can then run into a loop through other parts of the window and never come
    // back to the page's first control. So the chain is read in pieces: from each stop not yet
    // reached (in the order the controls were made) as far as it leads to controls not yet seen;
    // the pieces, one after the other, give every stop of the scope one place in the round.
    QList<QWidget*> ordem;
    QSet<QWidget*> vistos;
    const QList<QWidget*> filhos = escopo->findChildren<QWidget*>();
    for (QWidget* inicio : filhos) {
        if (vistos.contains(inicio) || !parada(inicio))
            continue;
        for (QWidget* w = inicio; w && !vistos.contains(w); w = w->nextInFocusChain()) {
            vistos.insert(w);
            if (parada(w))
                ordem << w;
        }
    }
    if (ordem.isEmpty())
        return nullptr;
    qsizetype i = -1;
    for (qsizetype k = 0; k < ordem.size() && i < 0; ++k)
        if (ordem[k] == de || focoDe(ordem[k]) == de)
            i = k;
    if (i < 0) {
        // The focus is on no stop of its own (a part of a control): the round goes on from the
        // first stop its chain leads to.
        QSet<QWidget*> passados;
        for (QWidget* w = de->nextInFocusChain(); w && w != de && !passados.contains(w); w = w->nextInFocusChain()) {
            passados.insert(w);
            if (const qsizetype k = ordem.indexOf(w); k >= 0) {
                if (adiante)
                    return ordem[k];
                i = k;
                break;
            }
        }
        if (i < 0)
            return adiante ? ordem.front() : ordem.back();
    }
    const qsizetype n = ordem.size();
    for (qsizetype passo = 1; passo < n; ++passo) {
        QWidget* w = ordem[((adiante ? i + passo : i - passo) % n + n) % n];
        if (w != de && focoDe(w) != de)
            return w;
    }
    return nullptr;
}

void MoveFoco(QWidget* foco, bool adiante) {
    if (!foco)
        return;
    // The key goes to the control's container: the window then walks its Tab chain from the focused
    // control, where a date or number box would take Tab itself as a step between its sections.
    QWidget* alvo = foco->isWindow() || !foco->parentWidget() ? foco : foco->parentWidget();
    QKeyEvent tab(QEvent::KeyPress, adiante ? Qt::Key_Tab : Qt::Key_Backtab,
                  adiante ? Qt::NoModifier : Qt::ShiftModifier);
    QCoreApplication::sendEvent(alvo, &tab);
}

bool TeclaEnter(QWidget* foco) {
    if (!foco)
        return false;
    if (auto* b = qobject_cast<QAbstractButton*>(foco); b && !b->isCheckable()) {
        if (b->isEnabled())
            b->click();
        return true;
    }
    if (qobject_cast<QPlainTextEdit*>(foco) || qobject_cast<QTextEdit*>(foco) ||
        qobject_cast<QAbstractItemView*>(foco))
        return false;
    MoveFoco(foco, true);
    return true;
}

QWidget* PrimeiroCampoAtivo(QWidget* primeiro) {
    if (!primeiro)
        return nullptr;
    QWidget* janela = primeiro->window();
    QWidget* w = primeiro;
    do {
        if (w->window() == janela && w->isEnabled() && w->isVisibleTo(janela) && (w->focusPolicy() & Qt::TabFocus))
            return w;
        w = w->nextInFocusChain();
    } while (w && w != primeiro);
    return nullptr;
}

TeclasFormulario::TeclasFormulario(QDialog* janela, QWidget* primeiro)
    : QObject(janela), janela_(janela), primeiro_(primeiro) {
    InstalaGruposExclusivos();
    InstalaEnterNosBotoes();
    for (QWidget* w : janela->findChildren<QWidget*>())
        w->installEventFilter(this);
}

bool TeclasFormulario::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QObject::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->modifiers() & ~Qt::KeypadModifier)
        return QObject::eventFilter(o, e);
    QWidget* foco = janela_->focusWidget();
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        return TeclaEnter(foco) || QObject::eventFilter(o, e);
    if (k->key() == Qt::Key_Escape) {
        if (foco && foco == PrimeiroCampoAtivo(primeiro_))
            janela_->reject();
        else
            MoveFoco(foco, false);
        return true;
    }
    return QObject::eventFilter(o, e);
}
