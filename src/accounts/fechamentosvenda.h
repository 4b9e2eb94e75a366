#pragma once
// The sale closings of the accounts marked for accounting closing (PESSOAS.FECHAMENTO_CONTABIL
// "S"), without widgets: closing postings (OPERACAO "F") not reversed, over a period given by
// either date, both or neither, oldest first. The holder is joined on its company as well as its
// code, so a posting is listed once even when several companies hold that code. Dates are bound.

#include "core/db/database.h"

#include <QDate>
#include <QString>

class MemDataSet;

namespace FechamentosVenda {

// The statement for the dates given (an invalid date sets no bound); parameters :DATA1, :DATA2.
QString Sql(const QDate& inicio, const QDate& fim);
// Runs it on `t` (started when inactive) into `ds` (structure from the query): DATA, HORARIO,
// MIL, FINO, VALOR, CODIGO, NOME. Database errors reach the caller.
void Consulta(db::Transaction& t, MemDataSet& ds, const QDate& inicio, const QDate& fim);

} // namespace FechamentosVenda
