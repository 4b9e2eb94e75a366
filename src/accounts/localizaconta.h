#pragma once
// The lookup behind the account code box of the house's account pages and posting dialogs.

#include <QString>

class QLineEdit;

// Looks up the active account of exactly kind `tipo` (of the session's company) whose code the box
// `codigo` holds, and shows its name in `nome`. Not found: both boxes are emptied, then the warning
// `aviso` (caption "Atenção"), then the focus returns to the code box; false. A blank code only
// empties the name; false, without a warning.
// The boxes are emptied BEFORE the warning because the warning takes the focus: a code box that
// still held the code would look it up again on that focus-out and stack a second warning on the
// first, and the next code typed would go into the box left hidden behind.
bool LocalizaContaCasa(QLineEdit* codigo, QLineEdit* nome, const QString& tipo, const QString& aviso);
