#pragma once
// The payee search without widgets: the distinct payees of earlier orders (any company) with their
// payment means, searched in the column the grid is sorted by.
#include "core/db/database.h"
#include "core/memdataset.h"
#include <QString>

// The SQL column of a payee-search field, or empty when the field cannot be searched
// ("CONTA / PIX / DOC" shows CONTA but is no search column of its own; "TIPO PGTO." searches
// TIPOPAGAMENTO).
QString ColunaFavorecido(const QString& campo);

class PesquisaFavorecidosOP {
public:
    explicit PesquisaFavorecidosOP(db::Transaction& t);
    // The statement for a search on `campo` (an unknown field searches FAVORECIDO); the text is
    // bound as :TEXTO.
    static QString SqlPesquisa(const QString& campo);
    // Reads into `ds` (structure copied, one index per field) the payees whose `campo` holds `texto`.
    void pesquisa(MemDataSet& ds, const QString& campo, const QString& texto);

private:
    db::Transaction& t_;
};
