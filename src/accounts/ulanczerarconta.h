#pragma once
// TFLancZerarConta ("Zerar Conta"): brings an account's money and fine-gold balances to zero.
// The opener hands it the account, its kind, the two balances and the date of the account's last
// movement, shows it modally and refreshes itself when it closes with OK. The rows are
// GravaZeramento's (zeramento.h): committed before the dialog closes with OK; a failure is shown
// and the dialog stays open with nothing written.

#include "accounts/zeramento.h"

#include <QDateTime>
#include <QDialog>
#include <functional>

class EditValor;
class QLineEdit;
class QPushButton;

class TFLancZerarConta : public QDialog {
    Q_OBJECT
public:
    explicit TFLancZerarConta(QWidget* parent = nullptr);

    // Set by the opener before showing.
    QString CodigoConta;
    QString TipoPessoa; // the account's kind (TIPO3 of its rows)
    Decimal SaldoValor;
    Decimal SaldoFino;
    QDate DataZeramento;

    QLineEdit* eFino = nullptr;
    QLineEdit* eValor = nullptr;
    QLineEdit* eData = nullptr;
    QLineEdit* eHistorico = nullptr;
    QPushButton* bGravar = nullptr;
    QPushButton* BSAIR = nullptr;

    void FormShow();
    void bGravarClick();
    void BSAIRClick();

    // The keys of the rows written by the last save, in the order drawn.
    QStringList IdsGravados;
    // Called inside the save after each row is written (tests force failures here).
    std::function<void(int linha)> aposLinha;
    // The workstation's clock (DATADIGITACAO and HORARIO of the rows); tests replace it.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};
