#include "core/ui/teclasformulario.h"

#include "core/ui/gruposexclusivos.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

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
