#pragma once
// Two rules of typing that hold in every window of the program, installed once on the application
// (the program's start, the test fixtures that open screens):
//
// - A key pressed with Alt (AltGr aside) inserts nothing into a text, number, date or combo box
//   (QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QAbstractSpinBox): the box gets the key
//   without its text, so mnemonics, shortcuts and the screens' own Alt keys work as before, and
//   an Alt+S that is no shortcut of the window types no "S".
// - A line box (a QLineEdit, an editable combo's, a spin or date box) the focus lands on other
//   than by a click or a closing popup selects its whole text, whoever moved the focus (Tab, the
//   program's setFocus after a save or a refusal, the window coming back after a message box), so
//   what is typed next replaces it. A text the program puts into it then, before a key is pressed
//   or a click made (a history proposed as the focus arrives), is selected as well.

#include <QLineEdit>
#include <QObject>
#include <QPointer>

class RegrasEntrada : public QObject {
    Q_OBJECT
public:
    explicit RegrasEntrada(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The line box entered and still untouched: a text the program puts into it is selected.
    void marcaEntrada(QLineEdit* l);
    QPointer<QLineEdit> entrada_;
};

// Installs the rules on the running application once (later calls do nothing); nothing without
// a QApplication.
void InstalaRegrasEntrada();

// Focus gained other than by a click, or by a popup (a context menu, a list) closing over the
// box: the box selects its text, so what is typed replaces it.
bool SelecionaAoEntrar(Qt::FocusReason r);
