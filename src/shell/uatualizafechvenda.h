#pragma once
// "Atualizar Fechamentos" (actK016): one closing price written into every posting of the company
// in a date range, optionally narrowed by time of day and by accounts (an account added brings its
// linked account with it). The work is ManutencaoContas::AtualizaFechamentos.

#include <QDialog>

class EditData;
class EditValor;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFAtualizaFechVenda : public QDialog {
    Q_OBJECT
public:
    explicit TFAtualizaFechVenda(QWidget* parent = nullptr);

    void bExecutarClick();
    void btnLocContraPartidaClick();
    void btnAddContaClick();
    void btnDelContraPartidaClick();
    void btnDelContraPartida1Click();

    QStringList contas() const;

    EditData* edtInicial;
    EditData* edtFinal;
    QLineEdit* ehrInicial;
    QLineEdit* ehrFInal;
    EditValor* ePrecoFechamento;
    QLineEdit* ecodconta;
    QPushButton* btnLocContraPartida;
    QPushButton* btnAddConta;
    QListWidget* lstContas;
    QPushButton* btnDelContraPartida;
    QPushButton* btnDelContraPartida1;
    QPushButton* bExecutar;
    QPushButton* BSAIR;
};
