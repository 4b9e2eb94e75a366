#pragma once
// Qt's own windows (print and file dialogs, the buttons of message boxes, the context menus of text
// boxes) speak the users' language: the pt-BR translation that Qt ships is installed in the
// application at start.

class QCoreApplication;

// Installs Qt's pt-BR translation (qtbase_pt_BR from Qt's translations folder) in `app`; false,
// leaving Qt's English texts, when that file is not installed.
bool InstalaTraducaoQt(QCoreApplication& app);
