#pragma once
// TFwappcontatoIncluir ("Contato"): edits one WhatsApp contact. The caller sets Tag (1 new, 0 edit),
// IdContato and the three edits, shows it modally and, on OK, saves through the contact window.
//
// "Gravar" in edit mode closes with OK. In new mode it first looks the phone's digits up among the
// stored contacts: a phone already stored asks "Contato já cadastro." / "Deseja Visualizar?" and, on
// Yes, turns the dialog into the edit of that contact (staying open); on No it stays as it was.
// Enter moves to the next field (on a button it presses it) and Esc to the previous one; "Cancelar",
// or Esc on the first field, closes with cancel.

#include "core/db/database.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFwappcontatoIncluir : public QDialog {
    Q_OBJECT

public:
    explicit TFwappcontatoIncluir(db::Connection& con, QWidget* parent = nullptr);

    int Tag = 1; // 1 new, 0 edit
    int IdContato = 0;

    QLineEdit* edtNome = nullptr;
    QLineEdit* edtNomeAgenda = nullptr;
    QLineEdit* edtTelefone = nullptr;
    QLabel* lbDDI = nullptr;
    QPushButton* BitBtn1 = nullptr; // "Gravar"
    QPushButton* BitBtn2 = nullptr; // "Cancelar"

public slots:
    void BitBtn1Click();

private:
    db::Connection& con_;
};
