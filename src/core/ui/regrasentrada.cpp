#include "core/ui/regrasentrada.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// The boxes text is typed into. The inner edit of a combo or spin box gets its keys from its
// owner, which is the one watched.
bool caixaDeTexto(const QObject* o) {
    return qobject_cast<const QLineEdit*>(o) || qobject_cast<const QTextEdit*>(o) ||
           qobject_cast<const QPlainTextEdit*>(o) || qobject_cast<const QComboBox*>(o) ||
           qobject_cast<const QAbstractSpinBox*>(o);
}

// Alt held, and not as AltGr (which X11 reports as a group switch and other systems as Ctrl+Alt).
bool comAlt(const QKeyEvent* k) {
    const Qt::KeyboardModifiers m = k->modifiers();
    return (m & Qt::AltModifier) && !(m & Qt::GroupSwitchModifier) && !(m & Qt::ControlModifier);
}

bool textoDigitavel(const QString& t) {
    for (const QChar c : t)
        if (c.isPrint())
            return true;
    return false;
}

// The line edit whose text is selected when `w` takes the focus; nullptr for other widgets.
QLineEdit* linhaDe(QObject* o) {
    if (auto* c = qobject_cast<QComboBox*>(o))
        return c->isEditable() ? c->lineEdit() : nullptr;
    if (auto* s = qobject_cast<QAbstractSpinBox*>(o))
        return s->findChild<QLineEdit*>();
    auto* e = qobject_cast<QLineEdit*>(o);
    // The inner edit of a combo or spin box: its owner decides.
    if (e && (qobject_cast<QComboBox*>(e->parentWidget()) || qobject_cast<QAbstractSpinBox*>(e->parentWidget())))
        return nullptr;
    return e;
}

QPointer<RegrasEntrada>& instalada() {
    static QPointer<RegrasEntrada> r;
    return r;
}

} // namespace

RegrasEntrada::RegrasEntrada(QObject* parent) : QObject(parent) {}

bool RegrasEntrada::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && caixaDeTexto(o)) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (comAlt(k) && textoDigitavel(k->text())) {
            // The same key without its text: the box (and its own filters, and the windows above
            // it when it ignores the key) still see Alt+key, but nothing is typed.
            QKeyEvent semTexto(k->type(), k->key(), k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(),
                               k->nativeModifiers(), QString(), k->isAutoRepeat(), ushort(k->count()), k->device());
            QCoreApplication::sendEvent(o, &semTexto);
            // Passed up the windows already, if no one took it.
            k->accept();
            return true;
        }
    }
    switch (e->type()) {
    case QEvent::FocusIn:
        if (SelecionaAoEntrar(static_cast<QFocusEvent*>(e)->reason()))
            if (QLineEdit* l = linhaDe(o)) {
                l->selectAll();
                marcaEntrada(l);
            }
        break;
    // The cashier's own hand: what the program puts in the box from now on is placed as it says.
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::InputMethod:
    case QEvent::Drop:
        entrada_.clear();
        break;
    default: break;
    }
    return QObject::eventFilter(o, e);
}

void RegrasEntrada::marcaEntrada(QLineEdit* l) {
    entrada_ = l;
    if (l->property("regrasEntradaVigia").toBool())
        return;
    l->setProperty("regrasEntradaVigia", true);
    connect(l, &QLineEdit::textChanged, this, [this, l] {
        if (entrada_ == l && l->hasFocus() && !l->text().isEmpty())
            l->selectAll();
    });
}

void InstalaRegrasEntrada() {
    if (instalada() || !qApp)
        return;
    instalada() = new RegrasEntrada(qApp);
    qApp->installEventFilter(instalada());
}

bool SelecionaAoEntrar(Qt::FocusReason r) {
    return r != Qt::MouseFocusReason && r != Qt::PopupFocusReason;
}
