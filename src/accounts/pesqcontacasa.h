#pragma once
// The searches of the house's own accounts, without widgets, as policies of the statement routine
// (extrato.h):
//   ContaFuncionario  one employee account (TIPO3 "F"): every row counts, credits add and any
//                     other kind subtracts, running SUBTOTALR / SUBTOTALO in the order listed; the
//                     opening balance only with a start date (without one the listing has no lower
//                     bound, so an opening "before today" would count those postings twice);
//   ContaDespesa      one expense account (TIPO3 "D") between two dates, listed by numeric posting
//                     id; only rows whose TIPO4 reads "C" count in the totals, while the opening
//                     balance takes every row before the start date.
// "Tipo" and "Moeda" filter the rows, never the opening balance. Every value is bound; the sort
// column reaches SQL only through a fixed map of the grid's columns.

#include "accounts/extrato.h"
#include "core/db/database.h"

#include <QDate>
#include <QString>

class MemDataSet;

struct ParametrosContaCasa {
    QString codEmpresa;
    QString codigo;
    QDate inicio; // invalid: no lower bound (employee); the expense search requires it
    QDate fim;    // invalid: no upper bound (employee); the expense search requires it
    QString tipo = QStringLiteral("Todos");  // "Todos", "Credito", "Debito"
    QString moeda = QStringLiteral("Todos"); // "Todos", "Real", "Ouro"
    QString campoIndex; // the grid's sort column (employee, subtotals by search)
    QString orderBy;    // "ASC", "DESC" or empty
    bool ordemSql = true; // employee: USASUBTOTALPESQUISA other than "N" (the order comes from SQL)
};

namespace ContaFuncionario {

QString SqlBase();
// " order by ..." for a grid column and direction; without ordemSql, without a direction, or for
// a column outside the map: date, then numeric id. Every other clause ends with that order.
QString ClausulaOrdem(const QString& campo, const QString& direcao, bool ordemSql = true);
// Titles whose click changes no order.
QStringList CamposSemOrdenacao();
// The filter of the listed rows (company, account, kind "F", "Tipo", "Moeda", id <> 0) and of the
// opening balance (the same without "Tipo" and "Moeda").
FiltroExtrato FiltroLinhas(const ParametrosContaCasa& p);
FiltroExtrato FiltroAnterior(const ParametrosContaCasa& p);
PoliticaExtrato Politica();
// The search into `ds` (structure from the query the first time, one index per field), the opening
// balance and the walk in the order listed. Runs on `t` (started when inactive); errors are raised.
TotaisExtrato Busca(db::Transaction& t, MemDataSet& ds, const ParametrosContaCasa& p);
// The statement's header row as TEMP_REL holds it, appended in memory to `ds` (structure from the
// table; nothing is written): code, name, labels, the employee's address of PESSOAS (same
// company), the dates given and the user.
void CabecalhoExtrato(db::Transaction& t, MemDataSet& ds, const QString& codEmpresa, const QString& codigo,
                      const QString& nome, const QDate& inicio, const QDate& fim, const QString& usuario);

} // namespace ContaFuncionario

namespace ContaDespesa {

QString SqlBase();
FiltroExtrato FiltroLinhas(const ParametrosContaCasa& p);
FiltroExtrato FiltroAnterior(const ParametrosContaCasa& p);
// The grid's totals: TIPO4 "C" only, any non-credit subtracts; no column written.
PoliticaExtrato Politica();
// The statement's SUBTOTALR / SUBTOTALO: TIPO4 "C" only, "C" adds, "D" subtracts.
PoliticaExtrato PoliticaRelatorio();
// The search in posting-id order (numeric) and the totals. Runs on `t` (started when inactive);
// errors are raised.
TotaisExtrato Busca(db::Transaction& t, MemDataSet& ds, const ParametrosContaCasa& p);

} // namespace ContaDespesa
