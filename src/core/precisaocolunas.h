#pragma once
// The declared size of the NUMERIC columns, for the saves that store computed amounts. The engine
// keeps a NUMERIC(15,2) in a 64-bit integer and does not enforce its precision, so an amount
// computed from typed values (a value times a price, a weight times a purity) could be stored
// with more integer digits than the column declares. Every save that stores such an amount
// checks its values here first and stores nothing when one does not fit.
//
//   const QString recusa = ValorForaDaColuna(t, "CONTA", parametros);  // before any statement
//   if (!recusa.isEmpty()) { show it; write nothing; }
//
// The precision and scale of a table's columns are read once per table from the catalogue
// (RDB$RELATION_FIELDS / RDB$FIELDS, through CamposTabela) and kept.

#include "core/auditoria.h"

#include <QString>
#include <stdexcept>

namespace db {
class Transaction;
}

struct PrecisaoColuna {
    int precisao = 0; // digits in all; 0: not a NUMERIC or DECIMAL column (nothing to check)
    int escala = 0;   // of them, after the comma
};

// The declared precision of column `coluna` of `tabela`, read on `t` the first time the table is
// asked for. Database errors are raised.
PrecisaoColuna PrecisaoDaColuna(db::Transaction& t, const QString& tabela, const QString& coluna);

// The refusal for the first Decimal value of `valores` (by column name) that, rounded to its
// column's scale (RoundABNT, as it is stored), has more integer digits than the column declares:
// "O valor calculado de FINO (999.999.999.999.900,00) não cabe no campo (NUMERIC(15,2)). Nada foi
// gravado." Empty when every value fits; values of other types and unknown columns are passed
// over. Database errors are raised.
QString ValorForaDaColuna(db::Transaction& t, const QString& tabela, const ParametrosSQL& valores);

// ValorForaDaColuna raised as an error, for the saves whose failures reach their caller.
class ErroValorForaDaColuna : public std::runtime_error {
public:
    explicit ErroValorForaDaColuna(const QString& texto) : std::runtime_error(texto.toStdString()) {}
};
void ConfereValoresColunas(db::Transaction& t, const QString& tabela, const ParametrosSQL& valores);

// Forgets what was read (a database of another layout was opened).
void EsquecePrecisoesColunas();
