#pragma once
// The financial-liquidation search without widgets: the list of liquidations (every company's, as
// the search screen shows them) with its state, period and typed-search filters, and its totals.
// Typed values are bound; the searched column comes from a fixed field-to-column map.
#include "core/db/database.h"
#include "core/decimal.h"
#include "core/memdataset.h"

#include <QDate>
#include <QString>

struct FiltroLiquidacaoOP {
    int situacao = 0;   // 0 all, k > 0: SITUACAO k-1
    QDate dataInicial;  // null: no lower bound
    QDate dataFinal;    // null: no upper bound
    QString campoBusca; // the sort column; searched when not DATA and texto is not blank
    QString textoBusca;
};

struct TotaisLiquidacaoOP {
    Decimal aberto, confirmado, fechado; // "Fechado:" sums the cancelled ones (state 2)
};

// The SQL column of field `campo` (upper case) for a typed search; empty when not searchable.
QString ColunaBuscaLiquidacaoOP(const QString& campo);

class ConsultaLiquidacaoOP {
public:
    explicit ConsultaLiquidacaoOP(db::Transaction& t) : t_(t) {}
    // The structure of the list (every OPS_LIQUIDACAO column and USUARIO), one index per field.
    void preparaEstrutura(MemDataSet& ds);
    void filtra(MemDataSet& ds, const FiltroLiquidacaoOP& f);
    TotaisLiquidacaoOP totais(const QDate& dataInicial, const QDate& dataFinal);
    // The distinct names of the liquidations, for the list box of the search.
    QStringList nomes();

private:
    db::Transaction& t_;
};
