#pragma once
// TFextratocliente ("Extrado conta cliente"): the options of a client's statement. "Modelo" picks
// the layout ("Geral", "Real", "Ouro"); "Sub-Total em ?" (shown only for "Geral") the currency of
// the general model's subtotal column; "Mostra preço do mil ?" the price-per-gram column. The
// dialog keeps its choices between prints; "&Imprimir" closes with OK, "&Sair" with Cancel.

#include "accounts/uextratoconta.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

class TFextratocliente : public QDialog {
    Q_OBJECT
public:
    explicit TFextratocliente(QWidget* parent = nullptr);

    QGroupBox* rgModelo = nullptr;
    QRadioButton* rbGeral = nullptr;
    QRadioButton* rbReal = nullptr;
    QRadioButton* rbOuro = nullptr;
    QGroupBox* rgSubTotal = nullptr;
    QRadioButton* rbSubReal = nullptr;
    QRadioButton* rbSubFino = nullptr;
    QGroupBox* rgMil = nullptr;
    QRadioButton* rbMilSim = nullptr;
    QRadioButton* rbMilNao = nullptr;
    QCheckBox* cbWhatsApp = nullptr;
    QCheckBox* cbPDF = nullptr;
    QCheckBox* cbEditar = nullptr;
    QPushButton* bImprimir = nullptr;
    QPushButton* bSair = nullptr;

    // The choices as statement options of client `codigo` / `nome`.
    OpcoesExtrato opcoes(const QString& codigo, const QString& nome) const;

private:
    int modelo() const;
};
