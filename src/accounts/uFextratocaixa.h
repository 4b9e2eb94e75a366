#pragma once
// TFextratocaixa ("Extrato de Caixa"): the options of the cash statement printed from the money
// cash book. The rows go to the report through their own adapter, in posting-id order and without
// the opening row, with the running "SubTotalR" filled once per print; the cash book's grid keeps
// its order, subtotals and opening row, also when the print fails. The printed period is the last
// search's.

#include "accounts/extrato.h"

#include <QDate>
#include <QDialog>
#include <functional>

class MemDataSet;
class QCheckBox;
class QPushButton;
class QRadioButton;
class TFpesqConta;

struct OpcoesExtratoCaixa {
    bool mil = false;       // "Mostra preço do mil ?" "Sim"
    bool extendido = false; // "Estilo impressão ?" "Extendido"
    bool whatsApp = false;  // "Enviar WhatsApp?"
    bool editar = false;    // the layout editor ("ADMIN")
};

// The layout of the options: "extratocaixa.lrf" to "extratocaixa4.lrf".
QString LayoutExtratoCaixa(bool mil, bool extendido);

// Prints the cash statement of `linhas` (the cash book's result). An empty result: the warning
// "Não existem dados filtrados para impressão" and false. With WhatsApp the report goes to a PDF
// file of the PDF folder ("REL_CAIXA") and `enviaWhatsApp` sends it (the send flow shows its own
// success or failure). True when the report ran. Report errors reach the caller.
bool ImprimeExtratoCaixa(const MemDataSet& linhas, const TotaisExtrato& totais, const QDate& inicio,
                         const QDate& fim, const OpcoesExtratoCaixa& opcoes,
                         const std::function<void(const QString& pdf)>& enviaWhatsApp);

class TFextratocaixa : public QDialog {
    Q_OBJECT
public:
    TFextratocaixa(TFpesqConta& caixa, QWidget* parent = nullptr);

    QRadioButton* rbMilSim = nullptr;
    QRadioButton* rbMilNao = nullptr;
    QRadioButton* rbNormal = nullptr;
    QRadioButton* rbExtendido = nullptr;
    QCheckBox* cbWhatsApp = nullptr;
    QPushButton* bImprimir = nullptr;
    QPushButton* bEditar = nullptr;
    QPushButton* bSair = nullptr;

    // The WhatsApp send of the PDF (tests replace it); by default the program's send flow.
    std::function<void(const QString& pdf)> enviaWhatsApp;

    void Imprime(bool editar);

private:
    TFpesqConta& caixa_;
};
