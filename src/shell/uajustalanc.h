#pragma once
// "Ajusta lançamentos" (actK018, caption "Atualiza lançamentos"): every gold posting without a
// pair gets a counter-posting on the safe account (ManutencaoContas::AjustaFinoCofre), with the
// progress shown. "Executar" works only with "Fino cofre" ticked ("Dinheiro contabil" has no work);
// while it runs, "Executar" and "Sair" are disabled and nothing closes the window; otherwise "Sair",
// Esc (on the first box; elsewhere it moves back) and the window's close end it.

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

class TFAjustaLanc : public QDialog {
    Q_OBJECT
public:
    explicit TFAjustaLanc(QWidget* parent = nullptr);

    void bExecutarClick();
    void BSAIRClick();
    void chkFichaOuroClick();
    void chkFinaDinheiroClick();
    bool executando() const { return executando_; }

    QPushButton* bExecutar;
    QPushButton* BSAIR;
    QProgressBar* pb;
    QLabel* lbPosicao;
    QCheckBox* chkFichaOuro;
    QCheckBox* chkFinaDinheiro;

    // Tests: runs after each row, once the window has taken in the progress.
    std::function<void(int feitos, int total)> aoProgredir;

public slots:
    void reject() override;

private:
    void AjustaFinoCofre();
    void atualizaBotoes();
    bool executando_ = false;
};
