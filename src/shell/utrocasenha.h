#pragma once
// Tftrocasenha ("Alteração de Senha"): the logged user changes the password. Enter in "Senha
// Atual:" checks it (a hash, or the older scrambled form); Enter in "Nova Senha" moves on; Enter
// in "Confirmação" compares the two, refuses an empty one, asks and stores the hash. Esc closes.
// A failed update shows its cause under "Erro salvando dados" and the window stays.

#include "shell/operadores.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;

class Tftrocasenha : public QDialog {
    Q_OBJECT
public:
    explicit Tftrocasenha(QWidget* parent = nullptr);
    ~Tftrocasenha() override;

    QLabel* Label4;
    QLineEdit* esenhaatual;
    QLineEdit* enovasenha1;
    QLineEdit* enovasenha2;

    bool senhaConferida() const { return SenhaConferida; }
    void ConfereSenhaAtual();
    void confirma();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::unique_ptr<ServicoTrocaSenha> servico_;
    bool SenhaConferida = false;
};
