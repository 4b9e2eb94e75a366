#pragma once
// The keyboard of the small tool windows: Enter runs the button that has the focus and otherwise
// moves to the next control (TeclaEnter); Esc closes the window when the first field has the focus and
// otherwise moves back to the previous control. The first field is the first one that can take
// the focus (PrimeiroCampoAtivo): a window whose fixed first field is disabled still closes.

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QDialog;
class QWidget;

// The field where Esc closes a form: `primeiro` when it can take the focus, else the first control
// after it in its window's focus chain that can (enabled, shown, reached by Tab). Without this a
// form whose first field is shown disabled (a fixed account) would have no key that closes it.
// nullptr when `primeiro` is nullptr or nothing can take the focus.
QWidget* PrimeiroCampoAtivo(QWidget* primeiro);

// Moves the focus from `foco` as Tab (`adiante`) or Shift+Tab would, also out of a date or number
// box (which takes Tab itself to step between its sections).
void MoveFoco(QWidget* foco, bool adiante);

// The Enter of the program's forms and pages, decided once: on a button that is no check box or
// option it presses the button; in a multi-line text box it stays a new line, and in a grid or a
// list it stays the row's (false: the key is left to the control); elsewhere it moves the focus on
// (MoveFoco). True when the key was used.
bool TeclaEnter(QWidget* foco);

// Enter on a focused button presses it, program-wide: a key the button and the screen's filters on
// it left unused is taken by one application filter before any parent (a page, a dialog's default
// button) can pass it on, so no screen can leave Enter dead on a button or let it walk past one.
// Check boxes, options and toggle buttons keep their keys (Space ticks them). Installed at start;
// the kit's pages and the dialogs' keys (TeclasFormulario) install it too (again: no effect).
void InstalaEnterNosBotoes();
// The one exception: a button that Enter walks past to the next control (a search button that the
// walk through a form must not open), run by Space, a click or its shortcut alone.
void EnterPassaPeloBotao(QAbstractButton* b);

// The control Tab (`adiante`) or Shift+Tab moves to from `de` when the walk stays within `escopo`
// (a page of the main window), going round at its ends: the same controls the window's own walk
// would stop at, but none outside `escopo`. nullptr when no other control of `escopo` takes the
// focus.
QWidget* ProximoNoEscopo(QWidget* escopo, QWidget* de, bool adiante);

class TeclasFormulario : public QObject {
    Q_OBJECT
public:
    // Watches every control of `janela` that exists now; `primeiro` is the field where Esc closes
    // (nullptr: Esc only moves back).
    TeclasFormulario(QDialog* janela, QWidget* primeiro);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QDialog* janela_;
    QPointer<QWidget> primeiro_;
};
