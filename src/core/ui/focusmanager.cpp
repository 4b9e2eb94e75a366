#include "core/ui/focusmanager.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// True when a style sheet (the widget's, an ancestor's or the application's) may decide its look.
bool temFolhaDeEstilo(const QWidget* w) {
    if (!qApp->styleSheet().isEmpty())
        return true;
    for (; w; w = w->parentWidget())
        if (!w->styleSheet().isEmpty())
            return true;
    return false;
}

} // namespace

TFocusManager::TFocusManager(QObject* owner, const QColor& destaque) : QObject(owner), destaque_(destaque) {
    connect(qApp, &QApplication::focusChanged, this, &TFocusManager::focoMudou);
}

TFocusManager::~TFocusManager() {
    restaura();
    if (levantado_)
        levantado_->setFlat(true);
}

QWidget* TFocusManager::controleDestacavel(QWidget* w) {
    if (!w)
        return nullptr;
    if (qobject_cast<QLineEdit*>(w)) {
        // The edit inside an editable combo or a spin box stands for its owner.
        QWidget* pai = w->parentWidget();
        if (qobject_cast<QComboBox*>(pai) || qobject_cast<QAbstractSpinBox*>(pai))
            return pai;
        return w;
    }
    if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
        return w;
    if (qobject_cast<QToolButton*>(w) && !temFolhaDeEstilo(w))
        return w;
    return nullptr;
}

void TFocusManager::restaura() {
    if (destacado_) {
        if (tinhaPaletaPropria_)
            destacado_->setPalette(paletaOriginal_);
        else
            destacado_->setPalette(QPalette());
        if (auto* b = qobject_cast<QToolButton*>(destacado_.data()); b && eraPlano_)
            b->setAutoRaise(true);
    }
    destacado_.clear();
    eraPlano_ = false;
}

void TFocusManager::focoMudou(QWidget*, QWidget* novo) {
    // The style draws the focus frame (a button's among them) only in a window where the focus was
    // moved by the keyboard's Tab; the program's own moves (Enter to the next field, the focus a
    // window opens with) count as well, so the focus is always seen.
    if (novo && !novo->window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        novo->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        novo->update();
    }
    if (levantado_ && levantado_.data() != novo) {
        levantado_->setFlat(true);
        levantado_.clear();
    }
    if (auto* b = qobject_cast<QPushButton*>(novo); b && b->isFlat()) {
        b->setFlat(false);
        levantado_ = b;
    }
    QWidget* alvo = controleDestacavel(novo);
    if (alvo && alvo == destacado_.data())
        return;
    restaura();
    if (!alvo)
        return;
    tinhaPaletaPropria_ = alvo->testAttribute(Qt::WA_SetPalette);
    paletaOriginal_ = alvo->palette();
    QPalette p = alvo->palette();
    p.setColor(QPalette::Base, destaque_);
    // A closed list is drawn with the button colour, not the text-box one.
    if (auto* c = qobject_cast<QComboBox*>(alvo); c && !c->isEditable())
        p.setColor(QPalette::Button, destaque_);
    if (auto* b = qobject_cast<QToolButton*>(alvo)) {
        p.setColor(QPalette::Button, destaque_);
        // A flat tool button draws no face until the mouse is over it.
        eraPlano_ = b->autoRaise();
        b->setAutoRaise(false);
    }
    alvo->setPalette(p);
    destacado_ = alvo;
}
