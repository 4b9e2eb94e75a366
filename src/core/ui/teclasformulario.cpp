#include "core/ui/teclasformulario.h"

#include "core/ui/gruposexclusivos.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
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
        if (!quem->isEnabled() || (quem->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            return false;
        if (proxy && (adiante ? proxy->isAncestorOf(w) : w->isAncestorOf(proxy)))
            return false;
        return proxy != de;
    };
    QWidget* achado = nullptr;
    for (QWidget* w = de->nextInFocusChain(); w && w != de; w = w->nextInFocusChain()) {
        if (!parada(w))
            continue;
        achado = w;
        // Forward: the first stop after `de`; backward: the last one before coming back to it.
        if (adiante)
            break;
    }
    return achado;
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
