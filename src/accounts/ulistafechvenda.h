#pragma once
// TFListaFechVenda ("Fechamentos"): the sale closings of the accounts marked for accounting
// closing over a period (FechamentosVenda, fechamentosvenda.h). The period is kept in section
// "MovPesFechamento" of the user's INI file; a date never saved starts at the posting date.

#include "core/memdataset.h"

#include <QDialog>

class EditData;
class QPushButton;
class TGradeDados;

class TFListaFechVenda : public QDialog {
    Q_OBJECT
public:
    explicit TFListaFechVenda(QWidget* parent = nullptr);
    ~TFListaFechVenda() override;

    MemDataSet qryFechamentos;
    EditData* edtDataIni = nullptr;
    EditData* edtDataFin = nullptr;
    QPushButton* BitBtn1 = nullptr; // "Pesquisar"
    TGradeDados* DBGrid1 = nullptr;

    // Runs the query for the dates shown; a failure is shown ("Erro: " and the cause).
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormClose();
    bool mostrado_ = false;
    bool fechado_ = false;
};
