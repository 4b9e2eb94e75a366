#pragma once
// TFpesqcontafuncionarios ("Conta Corrente Funcionário"): one employee account's postings with the
// opening balance, running subtotals and totals (ContaFuncionario of pesqcontacasa.h), a page of
// the main window. With the company parameter USASUBTOTALPESQUISA other than "N" a title click
// searches again in the new order, so the subtotals follow the rows shown; with "N" the subtotal
// columns are hidden and a click sorts the loaded rows. The popup deletes and reverses postings
// through the row actions, and configures the columns (grid layout "GridPesqContaFuncionario.ini").

#include "accounts/acoeslancamento.h"
#include "accounts/telacontacasa.h"

class QMenu;

class TFpesqcontafuncionarios : public TelaContaCasa {
    Q_OBJECT
public:
    explicit TFpesqcontafuncionarios(QWidget* parent = nullptr);
    ~TFpesqcontafuncionarios() override;

    QMenu* PopupMenu1 = nullptr;
    bool usaSubtotal() const { return usaSubtotal_; }

    void DeletaConta();
    void EstonaConta();
    void ConfigurarColunas();

protected:
    QList<ColunaGrade> colunas() const override;
    void ordena(const QString& campo, const QString& direcao) override;
    TotaisExtrato busca(db::Transaction& t, const ParametrosContaCasa& p) override;
    bool imprime(bool editar, const QString& pdf) override;
    QString prefixoPdf() const override;

private:
    // "Apagar" or "Estornar" on the posting under the cursor; a new search when it ran.
    void acaoNaLinha(AcaoLancamento acao);
    bool usaSubtotal_ = true;
};

// Plugs the page into "Conta Corrente Funcionário" (actP004); "Laçamento" opens the employee
// posting dialog while actL003 is enabled.
void RegistraTelaContaFuncionarios();
