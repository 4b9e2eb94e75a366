#pragma once
// TFcotacaomedia (caption "Cotação média"): made at start-up and kept for the whole run, never
// shown. It holds a grid with the columns "Data", "Conta", "Mil", "Fino", "Valor", "Horário", a
// period ("Período", two dates), a further date and a "Pesquisar" button that does nothing; no
// data stands behind the grid. Its two handlers are called by no control of the form.

#include <QDialog>

class EditData;
class QPushButton;
class QTableWidget;

class TFcotacaomedia : public QDialog {
    Q_OBJECT
public:
    explicit TFcotacaomedia(QWidget* parent = nullptr);

    QTableWidget* DBGrid1;
    EditData* edataini;
    EditData* edatafim;
    EditData* edata;
    QPushButton* bpesquisar;
    int Tag = 0;

    // Tag 1 and close / Tag 0 and close.
    void BGRAVARClick();
    void BCANCELARClick();
};

// The start-up's long-lived window (its Fcotacaomedia hook): made once with `parent` as owner.
TFcotacaomedia* CriaCotacaoMedia(QWidget* parent);
