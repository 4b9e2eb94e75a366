#include "core/ui/gruposexclusivos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>

namespace {

// The other options of `b`'s exclusive group (empty when `b` is in none).
QList<QAbstractButton*> grupoDe(QAbstractButton* b) {
    QList<QAbstractButton*> l;
    if (!b->isCheckable())
        return l;
    if (QButtonGroup* g = b->group()) {
        if (g->exclusive())
            l = g->buttons();
    } else if (b->autoExclusive() && b->parentWidget()) {
        for (QAbstractButton* o : b->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            if (o->autoExclusive() && o->isCheckable() && !o->group())
                l << o;
    }
    l.removeAll(b);
    return l;
}

bool alcancavel(const QWidget* w) {
    return w->isEnabled() && w->isVisibleTo(w->window());
}

class GruposExclusivos final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusIn)
            return focoEntrou(o, static_cast<QFocusEvent*>(e));
        if (e->type() == QEvent::KeyPress)
            return tecla(o, static_cast<QKeyEvent*>(e));
        return false;
    }

private:
    bool focoEntrou(QObject* o, QFocusEvent* e) {
        auto* b = qobject_cast<QRadioButton*>(o);
        if (!b || b->isChecked())
            return false;
        if (seta_) {
            // The arrow moved here: this option becomes the checked one.
            if (grupoDe(b).contains(seta_.data()))
                b->click();
            return false;
        }
        if (e->reason() != Qt::TabFocusReason && e->reason() != Qt::BacktabFocusReason &&
            e->reason() != Qt::ActiveWindowFocusReason)
            return false;
        for (QAbstractButton* outro : grupoDe(b))
            if (outro->isChecked() && alcancavel(outro) && (outro->focusPolicy() & Qt::ClickFocus)) {
                // The unchecked option never takes this focus: its own focus-in would make it the
                // group's stop again.
                outro->setFocus(e->reason());
                return true;
            }
        return false;
    }

    bool tecla(QObject* o, QKeyEvent* e) {
        auto* b = qobject_cast<QRadioButton*>(o);
        if (!b || seta_ || (e->modifiers() & ~Qt::KeypadModifier))
            return false;
        switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: break;
        default: return false;
        }
        if (grupoDe(b).isEmpty())
            return false;
        // The button moves the focus itself; the option it lands on is checked on its focus-in.
        seta_ = b;
        static_cast<QObject*>(b)->event(e);
        seta_.clear();
        // Not taken (no option that way): the event goes on to the parent as usual.
        return e->isAccepted();
    }

    QPointer<QAbstractButton> seta_;
};

} // namespace

void InstalaGruposExclusivos() {
    static QPointer<GruposExclusivos> instalado;
    if (instalado || !qApp)
        return;
    instalado = new GruposExclusivos(qApp);
    qApp->installEventFilter(instalado);
}
