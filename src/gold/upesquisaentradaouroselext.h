#pragma once
// TFpesquisaentradaouroselext ("Modelo Extrato"): the options of the gold-entry file's statement.
// Each button closes the dialog and leaves its choice in Tag: 1 print, 3 export to PDF, 2 edit the
// layout (enabled only for "ADMIN"), 0 leave.

#include <QDialog>

class GrupoOpcoes;
class QCheckBox;
class QPushButton;

class TFpesquisaentradaouroselext : public QDialog {
    Q_OBJECT
public:
    explicit TFpesquisaentradaouroselext(QWidget* parent = nullptr);

    GrupoOpcoes* rdestilo;
    QCheckBox* chkWhatsApp;
    QPushButton* BREIMPRIMIR;
    QPushButton* bExportPDF;
    QPushButton* beditar;
    QPushButton* BSAIR;
    int Tag = 0;

    bool saldoEntregue() const;
};
