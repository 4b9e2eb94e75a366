#pragma once
// TFrmPesqOPLiquidacao ("Ordem de Liquidação Financeira"): the modal form of a new financial
// liquidation over the marked orders of the payment-order list. The form edits a LiquidacaoOP;
// ServicosOP checks and stores it.
#include "payorders/servicosop.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

class TFrmPesqOPLiquidacao : public QDialog {
    Q_OBJECT
public:
    // `servicos` stores the liquidation; `liquidacao` holds the members, total and remitter.
    TFrmPesqOPLiquidacao(ServicosOP& servicos, LiquidacaoOP liquidacao, QWidget* parent = nullptr);

    // Fills the names of earlier liquidations and the new row's values (name, CPF/CNPJ and RG/IE
    // of the remitter's earlier liquidation, when there is one).
    void CarregaOpsLiquidacao();
    // The liquidation as stored (its key set) after the form closed with OK.
    const LiquidacaoOP& liquidacao() const { return l_; }

    QComboBox* edNome = nullptr;
    QLineEdit* edCpfCnpj = nullptr;
    QLineEdit* edRgIe = nullptr;
    QLineEdit* edNotaFiscal = nullptr;
    QLineEdit* edData = nullptr;
    QLineEdit* edTotal = nullptr;
    QPushButton* bGravar = nullptr;
    QPushButton* Bsair = nullptr;

    void bGravarClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void edNomeSelect(int indice);
    void mostraValores();
    ServicosOP& srv_;
    LiquidacaoOP l_;
    // Parallel to edNome's items.
    QStringList cpfs_, rgs_;
};
