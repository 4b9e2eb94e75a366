#pragma once
// The joint statement without widgets: a client's money debits and the gold credits of the account
// linked to it (FORNECEDOR_CODPESSOA) in one running money balance, opened, when the period has a
// start, by the linked account's signed balance before it (a row "A" dated the day before the
// start). Reversed rows ('S') are left out on both legs; rows without a reversal flag (null, as
// older databases hold them) are not reversed and stay, as they do in the opening row; reversing
// rows ('E') stay, so the reversing debit of a reversed client credit lowers the balance. The
// opening row takes every row of the linked account, from the sums the database keeps.
// Every value is bound.

#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/decimal.h"
#include "core/somasconta.h"

#include <QDate>
#include <QString>

class MemDataSet;

struct FiltroFichaConjunta {
    QString codEmpresa; // required
    QString cliente;    // required
    QString vinculada;  // the linked account; required
    QDate inicio, fim;  // invalid: no bound (no start: no opening row)
};

class ExtratoConjunto {
public:
    // The statement; the opening row (with a start date) holds `anterior` (VALOR and FINO).
    static QString Sql(const FiltroFichaConjunta& f, ParametrosSQL& params, const TotalSoma& anterior = {});
    // The rows into `bfdDados` (structure from the query the first time, plus DEBITO and CREDITO),
    // with DEBITO or CREDITO and SUBTOTAL, the running balance from 0 (rows other than "D" add
    // VALOR, "D" rows subtract it; the opening row "A" shows its balance in SUBTOTAL only). Answers the last
    // balance. Database errors are raised.
    static Decimal PesquisaFichaConjunta(db::Transaction& t, const FiltroFichaConjunta& f, MemDataSet& bfdDados);
    // The running balance over the rows of `bfdDados` in their stored order; answers the last one.
    static Decimal CalculaSaldos(MemDataSet& bfdDados);
};
