#pragma once
// The user search TFPesqOperador ("Pesquisa de Usuários"): picks a user of the session's company
// by name (prefix) or code. On a choice it sets PesqCodUsuario and PesqCodEmpresa ("Filial") and
// DialogoConfirmado, and closes.
//
// Keys: F1 "F-1 Descrição", F2 "F-2 Código", F3 the search box, F4 the list; Enter on an option
// moves to the search box; Enter in the search box searches; Esc there closes; in the list Enter
// or a double click chooses, Esc goes back to the search box.
//
// The long-lived window of the program is made once after the login through CriaFPesqOperador and
// reached with FPesqOperador(). Other screens pick through PesquisaOperador(), which runs the
// installed picker (a fresh window by default; tests install PesquisaOperadoresRoteirizada).

#include <QDialog>
#include <QPair>
#include <QQueue>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class TFPesqOperador : public QDialog {
    Q_OBJECT
public:
    explicit TFPesqOperador(QWidget* parent = nullptr);

    // Runs the search with the text and option shown, fills the list and focuses it.
    void Buscarusuario();
    // Chooses the first selected row (nothing without one).
    void escolhe();

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* epesquisa;
    QRadioButton* rbDescricao;
    QRadioButton* rbCodigo;
    QPushButton* BitBtn1;
    QTreeWidget* ListView1;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// The long-lived window (nullptr before CriaFPesqOperador and after LiberaFPesqOperador).
TFPesqOperador* FPesqOperador();
TFPesqOperador* CriaFPesqOperador(QWidget* parent = nullptr);
void LiberaFPesqOperador();

class PesquisaOperadores {
public:
    virtual ~PesquisaOperadores() = default;
    // True when a user was chosen (PesqCodUsuario, PesqCodEmpresa and DialogoConfirmado set).
    virtual bool escolhe() = 0;
};

// A fresh window, shown modally and freed.
class PesquisaOperadoresJanela final : public PesquisaOperadores {
public:
    bool escolhe() override;
};

// For tests: answers from a queue of (user code, company code); nullopt: left with Esc.
class PesquisaOperadoresRoteirizada final : public PesquisaOperadores {
public:
    QQueue<std::optional<QPair<QString, QString>>> respostas;
    int chamadas = 0;
    bool escolhe() override;
};

PesquisaOperadores& pesquisaOperadores();
PesquisaOperadores* instalaPesquisaOperadores(PesquisaOperadores* p);

// Clears DialogoConfirmado, picks through pesquisaOperadores(), returns DialogoConfirmado.
bool PesquisaOperador();
