#include "core/ui/teclasformulario.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>

namespace {

// As Tab or Shift+Tab would.
void moveFoco(QWidget* foco, bool adiante) {
    if (!foco)
        return;
    QKeyEvent tab(QEvent::KeyPress, adiante ? Qt::Key_Tab : Qt::Key_Backtab,
                  adiante ? Qt::NoModifier : Qt::ShiftModifier);
    QCoreApplication::sendEvent(foco, &tab);
}

} // namespace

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
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        if (auto* b = qobject_cast<QAbstractButton*>(foco); b && !b->isCheckable()) {
            b->click();
            return true;
        }
        moveFoco(foco, true);
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        if (foco && foco == PrimeiroCampoAtivo(primeiro_))
            janela_->reject();
        else
            moveFoco(foco, false);
        return true;
    }
    return QObject::eventFilter(o, e);
}
