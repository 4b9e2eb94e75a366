#pragma once
// TFcontaclientes ("Saldo Clientes"): every client's money and fine-gold balance up to a date,
// the totals and the general client statement ("Extrato Geral de Clientes"). A page of the main
// window (actP007). The query and the totals are SaldoClientes's (saldoclientes.h).

#include "accounts/saldoclientes.h"
#include "core/memdataset.h"
#include "core/ui/paginakit.h"

#include <QWidget>
#include <functional>

class EditData;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TGradeDados;

// What the statement prints besides the rows.
struct OpcoesExtratoGeralClientes {
    QString dataCaixa;      // the date text as typed
    QString tipoFechamento; // the chosen item's caption
    bool saldoDifZero = false;
    bool editar = false;   // "Editar Layout"
    bool exportaPdf = false; // "Exportar PDF": the report run asks for the file
    bool whatsApp = false;
};

// Prints "extratogeralclientes.lrf" from `linhas` with the totals `t`: nothing to print warns
// "Não existem dados filtrados para emitir extrato" and answers false. With WhatsApp (and not the
// editor) the PDF "SALDO_GERAL_CLIENTES_..." is written to PastaPDF and handed to `enviaWhatsApp`.
// `arquivoPdf` (tests) writes that file and shows nothing.
bool ImprimeExtratoGeralClientes(const MemDataSet& linhas, const TotaisSaldoClientes& t,
                                 const OpcoesExtratoGeralClientes& o,
                                 const std::function<void(const QString& pdf)>& enviaWhatsApp = {},
                                 const QString& arquivoPdf = {});

class TFcontaclientes : public PaginaAbrivel<QWidget> {
    Q_OBJECT
public:
    explicit TFcontaclientes(QWidget* parent = nullptr);

    MemDataSet sqlconta;
    TGradeDados* DBGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // Pesquisar
    QPushButton* BitBtn2 = nullptr; // Localizar
    QCheckBox* chsaldozero = nullptr;
    QRadioButton* rbTodos = nullptr;
    QRadioButton* rbReal = nullptr;
    QRadioButton* rbOuro = nullptr;
    EditData* datacaixa = nullptr;
    QPushButton* Button1 = nullptr; // Extrato
    QPushButton* bExportPDF = nullptr;
    QCheckBox* chkWhatsApp = nullptr;
    QPushButton* BEDITAR = nullptr;
    QPushButton* bSair = nullptr;
    QLineEdit *debitoreal = nullptr, *creditoreal = nullptr, *saldoreal = nullptr;
    QLineEdit *debitomil = nullptr, *creditomil = nullptr, *saldomil = nullptr;
    QLineEdit *eclientecreditor = nullptr, *eclientecreditof = nullptr;
    QLineEdit *eclientedebitor = nullptr, *eclientedebitof = nullptr;

    void BuscaConta();
    void Button1Click(QPushButton* origem);
    const TotaisSaldoClientes& totais() const { return totais_; }
    std::function<void(const QString& pdf)> enviaWhatsApp;

protected:
    void FormShow() override;

private:
    void Localizar();
    void mostraTotais();
    QString tipoFechamentoTexto() const;
    TotaisSaldoClientes totais_;
};

// Plugs the screen into the main window's "Saldo Geral de Clientes" (actP007).
void RegistraTelaContaClientes();
