#pragma once
// Tfanlizecotacao, the quotation dialog: one of the house's gold prices for a date (the closing
// price of the day's assays, the day's buying price, the sale closing price). The caller sets
// TipoCotacao (cotacaoanalise.h lists the modes), may preset eouromil, shows the dialog and reads
// the property "Tag": 1 after a save, else 0.
//
// Keys: Enter moves to the next control and saves in the value field; Esc closes unsaved in the
// date field and moves back elsewhere.

#include <QDialog>

class EditData;
class EditValor;
class QCheckBox;

class Tfanlizecotacao : public QDialog {
    Q_OBJECT
public:
    explicit Tfanlizecotacao(QWidget* parent = nullptr);

    int TipoCotacao = 0;
    int Tag() const;

    EditData* edtCotacao;
    EditValor* eouromil;
    QCheckBox* chkAtulizaLancto;

    // Enter in the value field. Shows its own messages; the dialog stays open on a failure.
    void eouromilKeyPress();
    bool ocupado() const { return ocupado_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormShow();
    bool ocupado_ = false;
};
