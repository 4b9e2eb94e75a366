#pragma once
// TFpesqcontaDespesas ("Pesquisa Lancamentos de Plano de Contas"): one expense account's postings
// between two required dates, in posting-id order, with totals of the rows that move the cash
// (TIPO4 "C") (ContaDespesa of pesqcontacasa.h), a page of the main window. A title click sorts the
// loaded rows; the third click returns to the id order by searching again.

#include "accounts/telacontacasa.h"

class TFpesqcontaDespesas : public TelaContaCasa {
    Q_OBJECT
public:
    explicit TFpesqcontaDespesas(QWidget* parent = nullptr);
    ~TFpesqcontaDespesas() override;

protected:
    QList<ColunaGrade> colunas() const override;
    bool validaBusca() override;
    TotaisExtrato busca(db::Transaction& t, const ParametrosContaCasa& p) override;
    bool imprime(bool editar, const QString& pdf) override;
    QString prefixoPdf() const override;
    void depoisDaBusca() override;
};

// Plugs the page into "Plano de Contas" (actP005); "Lançamento" opens the expense posting dialog
// while actL004 is enabled.
void RegistraTelaContaDespesas();
