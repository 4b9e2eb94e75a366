#pragma once
// TFapuracaocontas ("Apuração de Contas"): the expense accounts' credits, debits and balances in
// money and fine gold over a period, with the totals. A page of the main window (actP008). The
// query and the totals are ApuracaoContas's (saldoclientes.h). Title clicks sort the loaded rows
// (ascending, then descending by the field's index); the third click searches again.

#include "accounts/saldoclientes.h"
#include "core/memdataset.h"

#include <QWidget>

class EditData;
class QCheckBox;
class QLineEdit;
class QPushButton;
class TGradeDados;

class TFapuracaocontas : public QWidget {
    Q_OBJECT
public:
    explicit TFapuracaocontas(QWidget* parent = nullptr);

    MemDataSet sqlconta;
    TGradeDados* DBGrid1 = nullptr;
    EditData* dtinicio = nullptr;
    EditData* dtfinal = nullptr;
    QCheckBox* chsaldozero = nullptr;
    QPushButton* bPesquisar = nullptr;
    QPushButton* Button1 = nullptr; // Extrato
    QPushButton* bSair = nullptr;
    QLineEdit *debitoreal = nullptr, *creditoreal = nullptr, *saldoreal = nullptr;
    QLineEdit *debitomil = nullptr, *creditomil = nullptr, *saldomil = nullptr;

    void BuscaConta();
    void Button1Click();
    const TotaisApuracao& totais() const { return totais_; }

private:
    void DBGrid1TitleClick(const QString& campo, const QString& direcao);
    TotaisApuracao totais_;
};

// Prints "apuracaodecontas.lrf" from `linhas` (the editor for ADMIN, then the preview). Nothing to
// print warns "Não existem dados filtrados para emitir extrato" and answers false. `arquivoPdf`
// (tests) writes that file and shows nothing.
bool ImprimeApuracaoContas(const MemDataSet& linhas, const QDate& inicio, const QDate& fim,
                           const QString& arquivoPdf = {});

// Plugs the screen into the main window's "Apuração de Contas" (actP008).
void RegistraTelaApuracaoContas();
