#pragma once
// TFrelOps ("Relatório de OPS"): the order statement ("Extrato OPS") of the payment-order list,
// printed over the list's rows as they stand (filter, search and sort included) in one of six
// layouts, to the preview, a PDF file or WhatsApp contacts.
//
// The rows reach the report through the memory-dataset adapter as the dataset "TbOp_temp", with
// four columns of their own per row: VLR_EXTENSO (VALOR in words), DATA_EXTENSO (EMISSAO written
// out), REFERENTE (the order's description as the receipt gives it, not upper-cased) and
// ENDERECOCOMPLETO.
#include "core/auditoria.h"

#include <QDialog>
#include <functional>

class MemDataSet;
class QCheckBox;
class QPushButton;
class QRadioButton;
class TFrmPesqOP;

// "rel1.lrf" .. "rel3_extendido.lrf": `modelo` 0..2 ("Modelo 1".."Modelo 3"), Normal or Extendido.
QString LayoutExtratoOps(int modelo, bool extendido);

// The four report values of one order (its columns as the list holds them).
struct ValoresRelatorioOP {
    QString vlrExtenso;  // ValorPorExtenso of VALOR ("Real"/"Reais", "Centavo"/"Centavos"); empty for NULL
    QString dataExtenso; // DataPorExtenso of EMISSAO; empty for NULL
    QString referente;   // ReferenteOrdemPagamento (an empty TIPOPAGAMENTO reads as 0)
    QString enderecoCompleto; // ENDERECO, BAIRRO, CIDADE, those not blank, joined by ", "
};
ValoresRelatorioOP CalculaValoresRelatorioOP(const Registro& op);
// The visible row `linha` of the list's dataset as a record.
Registro RegistroDaLinha(const MemDataSet& ds, int linha);

// Runs the statement over the visible rows of `linhas` with layout `layout`: the layout editor
// when `editar`; the PDF file `pdf` when given (only it when `somentePdf`); else the preview. True
// when the report ran. Report errors reach the caller.
bool ImprimeExtratoOps(const MemDataSet& linhas, const QString& layout, bool editar, const QString& pdf,
                       bool somentePdf);

class TFrelOps : public QDialog {
    Q_OBJECT
public:
    TFrelOps(TFrmPesqOP& lista, QWidget* parent = nullptr);

    QRadioButton* rdmodelo[3] = {};   // "Modelo de impressão ?"
    QRadioButton* rdNormal = nullptr; // "Estilo de impressão ?"
    QRadioButton* rdExtendido = nullptr;
    QCheckBox* chkWhatsApp = nullptr;
    QPushButton* BREIMPRIMIR = nullptr;
    QPushButton* bExportPDF = nullptr;
    QPushButton* beditar = nullptr;
    QPushButton* BSAIR = nullptr;

    // The WhatsApp send of the PDF (tests replace it); by default the program's send flow.
    std::function<void(const QString& pdf)> enviaWhatsApp;

    enum class Botao { Imprimir, ExportarPdf, Editar };
    // The three report buttons: the layout of the two choices; "Enviar WhatsApp?" ticked writes
    // the PDF "OPS_<date>_<n>.pdf" of the PDF folder and sends it.
    void BREIMPRIMIRClick(Botao botao);

private:
    TFrmPesqOP& lista_;
};
