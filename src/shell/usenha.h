#pragma once
// TFsenha, the login window "Acesso ao sistema": the active users in a completing combo, the
// password echoed as "#", "Acessar" and "Sair". The checks themselves are ServicoLogin's. The
// window closes with a logged user (DialogoConfirmado true) or without one; the caller ends the
// program in the second case (encerraPrograma is called when it closes without a login).

#include "core/login.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFsenha : public QDialog {
    Q_OBJECT
public:
    TFsenha(ServicoLogin& servico, QWidget* parent = nullptr);
    ~TFsenha() override;

    // Called from the close without a login; the program sets it to end the run.
    std::function<void()> encerraPrograma;

    // Ensures "ADMIN" and fills cbusuario (on the first activation).
    void carregausuarios();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Image1;
    QComboBox* cbusuario;
    QLineEdit* esenha;
    QPushButton* btAcessar;
    QPushButton* btCancelar;
    QLabel* lversao;

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void btacessarClick();
    void esenhaChange(const QString& texto);

    bool janelaPropria(const QWidget* w) const;

    ServicoLogin& servico_;
    bool carregarUsuarios_ = true;
    bool fechado_ = false;
    // While "Acessar" runs, every box or question shown is the login's own.
    bool emAcesso_ = false;
    // The last deactivation went to a box the window raised itself: its return is no new activation.
    bool perdeuParaPropria_ = false;
};
