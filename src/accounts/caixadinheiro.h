#pragma once
// The money cash book's search without widgets: the postings of one period that move the house's
// cash (money-kind accounts A, B, C, D, F, stored TIPO4 "C", gold postings only when the company
// shows them), the opening balance over the same filter, the opening row and the running
// subtotals in the order shown. The order clause comes from a fixed map of grid columns; every
// clause ends with the default order (date, then numeric id), so the subtotals are reproducible.

#include "accounts/extrato.h"

#include <QDate>
#include <QString>
#include <QStringList>

class MemDataSet;

struct ParametrosCaixaDinheiro {
    QString codEmpresa;
    QStringList contasExcluidas; // ContaRemessaOuro through CodigosContaLista
    bool mostraOuro = true;      // MOSTRAOURO_CAIXA_DH other than "N"
};

class CaixaDinheiro {
public:
    // The row query without period, company and order clauses.
    static QString SqlBase();
    // The order clause of a grid column and direction ("ASC", "DESC"; empty: the default order).
    // Columns outside the map (SUBTOTALR, TRANSFERENCIA, ORIGEM_CONTA, unknown names) give the
    // default order.
    static QString ClausulaOrdem(const QString& campo, const QString& direcao);
    // Whether a title click on `campo` sorts (false: the click is ignored).
    static bool Ordenavel(const QString& campo);
    // Columns whose title ignores clicks.
    static QStringList CamposSemOrdenacao();

    // The row filter (also the opening balance's).
    static FiltroExtrato Filtro(const ParametrosCaixaDinheiro& p);
    // The grid's walk: TIPO4 "C" counts, any non-credit subtracts, from the opening balance,
    // writing SUBTOTALR and SUBTOTALF.
    static PoliticaExtrato PoliticaGrade();
    // The cash statement's "SubTotalR": TIPO4 "C"; "C" adds, "D" subtracts, from the opening money.
    static PoliticaExtrato PoliticaRelatorio();

    // The search: the rows of [inicio, fim] (no upper bound for an invalid `fim`) in the order of
    // `campo`/`direcao` into `ds` (its structure made from the query the first time), the opening
    // balance, the opening row (history in LOOKHISTORICO, TRANSFERENCIA "N") and the walk over
    // every row. Runs on `t` (started when inactive). Database errors are raised.
    static TotaisExtrato Busca(db::Transaction& t, MemDataSet& ds, const ParametrosCaixaDinheiro& p,
                               const QDate& inicio, const QDate& fim, const QString& campo = {},
                               const QString& direcao = {});
};
