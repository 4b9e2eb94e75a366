#pragma once
// TFrmPesqOPFicha ("Inclusão de Ordem de Pagamento"): the modal form on which one payment order is
// typed. Checks and saving are GravacaoOP's (gravacaoop.h); this form holds the controls, the
// layout by payment type and the keyboard walk.
#include "payorders/gravacaoop.h"
#include <QDialog>

class QComboBox;
class EditData;
class EditValor;
class QLabel;
class QLineEdit;
class QPushButton;
class TFrmPesqOP;
class CodigoComNome;

// The lookup of an account-code box of a payment order (run when the box is left typed over, see
// CodigoComNome): fills the name box from the account, or warns "Cliente não localizado !",
// clears both and focuses the code; false then. An empty code clears the name (true).
bool SaiContaOP(QLineEdit* cod, QLineEdit* nome);

class TFrmPesqOPFicha : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPesqOPFicha(TFrmPesqOP& lista);

    int Tag = 2;         // 2 new order, 1 from the current order; after closing: 1 saved, 0 not
    bool Edicao = false; // saving updates the list's current order
    // The edited order was changed at another workstation: nothing was saved, the list re-searches.
    bool AlteradaEmOutraEstacao = false;

    QComboBox* cbtipoPagamento = nullptr;
    QLineEdit* EditFavorecido = nullptr;
    QLineEdit* editcpfcnpj = nullptr;
    QLineEdit* EditRemetente = nullptr;
    QLineEdit* EditConta = nullptr;
    QLineEdit* EditAgencia = nullptr;
    QComboBox* EditBanco = nullptr;
    QLineEdit* EditDocumento = nullptr;
    QComboBox* cbTipoChave = nullptr;
    QLineEdit* EditChavePix = nullptr;
    EditValor* editvalor = nullptr;
    EditValor* editTaxa = nullptr;
    EditValor* EditFino = nullptr;
    EditValor* EditMil = nullptr;
    QLineEdit* ecodDebito = nullptr;
    QLineEdit* enomeDebito = nullptr;
    QLineEdit* ecodCredito = nullptr;
    QLineEdit* enomeCredito = nullptr;
    QComboBox* editcidade = nullptr;
    QLineEdit* editEndereco = nullptr;
    QLineEdit* editbairro = nullptr;
    QComboBox* EditCompraOuro = nullptr;
    EditData* editemissao = nullptr;
    QLineEdit* editobservacao = nullptr;
    QPushButton* bGravar = nullptr;
    QPushButton* bLimpar = nullptr;
    QPushButton* bSair = nullptr;
    QPushButton* bLocGeral = nullptr; // general payee search

    // The form's fields as the save takes them.
    DadosOP dados() const;
    void bGravarClick();
    void bLimparClick();
    void cbtipoPagamentoChange();
    void CarregaOP();
    void PreencheDaUltimaOP();
    void blocFavorecidoClick(bool geral = false);
    void bLocGeralClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormShow();
    bool contasVisiveis_ = true;
    bool mostrado_ = false;
    TFrmPesqOP& lista_;
    QList<QWidget*> deposito_, boleto_, pix_, ouro_;
    Registro lidoOP_; // the edited order's saved columns as read
    CodigoComNome* vigiaDebito_ = nullptr;
    CodigoComNome* vigiaCredito_ = nullptr;
};
