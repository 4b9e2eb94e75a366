#pragma once
// TFpesquisaentradaourosaldos ("Apuração de Saldos e Lucro"): every gold supplier's balances and
// profit over its whole history, with grand totals, and its report "Saldo de Fornecedores". A page
// of the main window ("Saldo Fornecedores", actR010). The query and the figures are
// SaldosFornecedores's (saldosfornecedores.h); nothing is written to the database.

#include "core/memdataset.h"
#include "gold/saldosfornecedores.h"
#include "core/ui/paginakit.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TGradeDados;

// Prints "entradadeourosaldo.lrf" over `linhas` with the totals: nothing to print warns "Não
// existem dados filtrados para emitir extrato" and answers false. `pdf` non-empty writes that file
// (with `somentePdf`, only the file); `designer` opens the layout editor.
bool ImprimeSaldosFornecedores(const MemDataSet& linhas, const TotaisSaldosFornecedores& t, bool designer,
                               const QString& pdf, bool somentePdf);

class TFpesquisaentradaourosaldos : public PaginaAbrivel<QWidget> {
    Q_OBJECT
public:
    explicit TFpesquisaentradaourosaldos(QWidget* parent = nullptr);

    MemDataSet QRSALDOS;
    TGradeDados* DBGrid1 = nullptr;
    QPushButton* bpesquisar = nullptr;
    QPushButton* bextrato = nullptr;
    QPushButton* bExportPDF = nullptr;
    QPushButton* beditar = nullptr;
    QPushButton* BSAIR = nullptr;
    QCheckBox* chkWhatsApp = nullptr;
    QLineEdit *edpercentuallucro = nullptr, *edteormedio = nullptr, *edbruto = nullptr, *edcreditomil = nullptr,
              *eddebitomil = nullptr, *edsaldoperiodo = nullptr, *edvalorgasto = nullptr, *edvalorfechado = nullptr,
              *edvalorsaldo = nullptr;

    void BuscaConta();
    // "Extrato", "Exportar PDF" and "Editar Layout" (the sender tells which).
    void bextratoClick(QPushButton* origem);
    const TotaisSaldosFornecedores& totais() const { return totais_; }

    // The WhatsApp sending of a written PDF (tests replace it).
    std::function<void(const QString& pdf)> enviaWhatsApp;

protected:
    void FormShow() override;

private:
    void mostraTotais();
    TotaisSaldosFornecedores totais_;
};

// Plugs the screen into the main window's "Saldo Fornecedores" (actR010).
void RegistraTelaSaldosFornecedores();
