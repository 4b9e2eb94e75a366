#pragma once
// TFCotacao (caption "Cotação"): the company's closing quotation (PRECO_FECHAMENTO of the live
// parameters row, DM().qrParametros), shown in a field the form leaves disabled, and "&Gravar",
// which writes the parameters row with its audit row. The cash desk reloads the session's
// parameters (CarregaParametros) after OK.

#include "core/auditoria.h"
#include "core/decimal.h"

#include <QDialog>

class EditValor;
class QPushButton;
class TDM;
struct Sessao;

// Writes the company's parameters row `linha` (the live row; empty when the company has none)
// with PRECO_FECHAMENTO = `preco`, on dm.trans() (started when inactive) with its audit row (table
// "PARAMETROS") in the same transaction: an update audited "ALTERACAO" (only the changes named),
// or a new row for the company (parametros::NovoRegistro) audited "INCLUSSAO"; then commits.
// Errors are raised after the transaction was rolled back. Returns the operation audited.
QString GravaCotacao(TDM& dm, const Sessao& s, const Registro& linha, const Decimal& preco);

class TFCotacao : public QDialog {
    Q_OBJECT
public:
    explicit TFCotacao(QWidget* parent = nullptr);

    EditValor* preco_fechamento;
    QPushButton* BGRAVAR;
    QPushButton* BCANCELAR;

    // Whether the company had no parameters row when the window opened (a row is then appended).
    bool Inserindo = false;

    void BGRAVARClick();
    void BCANCELARClick();

private:
    Registro linha_;
};
