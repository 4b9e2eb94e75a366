#pragma once
// The save of the quotation dialog without widgets: one of the house's gold prices for a date.
//
//   mode 0  closing price of the date's assays (ANALIZEOURO.PRECOFINO), consultations included;
//           only the user's own assays when AnlzPorUsuario is "S"
//   mode 1  the day's buying price (PARAMETROS.PRECOMILPADRAO, DATAMILPADRAO = the posting date)
//   mode 2  the sale closing price (PARAMETROS.PRECO_FECHAMENTO)
//   mode 3  as mode 2 and, when asked, PRECOFECHAMENTO of every posting of the date (CONTA)

#include "core/decimal.h"

#include <QDate>

class TDM;
struct Sessao;

// Writes `valor` (rounded to the columns' two places) by `tipo` in one transaction on the main
// transaction and commits it. Database errors are raised after the transaction was rolled back;
// an unknown mode writes nothing. Session values are not changed here.
void GravaCotacao(TDM& dm, const Sessao& s, int tipo, const QDate& data, const Decimal& valor,
                  bool atualizaLancamentos);
