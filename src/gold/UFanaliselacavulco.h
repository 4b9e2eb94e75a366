#pragma once
// TFanaliselacavulco ("Lacamento avulço de ouro fundido"): records by hand a purchase of melted
// gold that did not pass through the assay screen, as one melted assay (GravadorAvulso), so that
// the parcel counts in the melted-gold movement. Opened modally by the analysis group's
// "Lançamento Avulso" (actR006). Nothing is printed.
//
// Keys: Enter moves to the next control (on a button: presses it), Esc to the previous one.
// Leaving "Peso real:", "Preço Fino:" or "Preço mil:" works out the totals, leaving a weight the
// purity.

#include "gold/analiseavulsa.h"

#include <QDialog>

class EditData;
class EditValor;
class QLineEdit;
class QPushButton;

class TFanaliselacavulco : public QDialog {
    Q_OBJECT
public:
    explicit TFanaliselacavulco(QWidget* parent = nullptr);

    EditData* emissao;
    QLineEdit* egarimpo;
    QLineEdit* enome;
    EditValor* epesosolido;
    EditValor* epesoliquido;
    EditValor* eteor;
    EditValor* pesobruto;
    EditValor* precofino;
    EditValor* precomil;
    EditValor* totalpago;
    EditValor* totalfino;
    QPushButton* BGRAVAR;
    QPushButton* BCANCELAR;
    QPushButton* BSAIR;

    void pesobrutoExit();
    void epesosolidoExit();
    // Saves the parcel; true when stored (UltimaAnalise names it).
    bool BGRAVARClick();
    void BCANCELARClick();

    QString UltimaAnalise;
    // The dialog's values as they stand.
    ValoresAvulso valores() const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostra(const ValoresAvulso& v);
    QList<QWidget*> ordem_;
};

void RegistraTelaAnaliseAvulsa();
