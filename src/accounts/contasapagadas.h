#pragma once
// The archive of deleted postings (CONTA_APAGADOS) without widgets: the search by account, kind,
// currency and posting or deletion date, its totals, and the running subtotals of the statement.
// Every value is bound.
//
// The totals count only the rows whose TIPO4 is "C" (an empty or null TIPO4 reads "C"): a credit
// adds its VALOR and FINO to the credits, any other TIPO1 to the debits, whatever the row's
// currency (a gold row's VALOR is money). The statement has no opening balance: its running
// subtotals start at 0.

#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/decimal.h"

#include <QDate>
#include <QString>
#include <QVariantList>

class MemDataSet;

struct FiltroContasApagadas {
    QString codEmpresa;  // required
    QString codigo;      // empty: every account
    QDate inicio, fim;   // invalid: no bound
    int tipo = 0;        // 0 "Todos", 1 "Credito", 2 "Debito"
    int moeda = 0;       // 0 "Todos", 1 "Real", 2 "Ouro"
    bool exclusao = false; // "Data Filtro": false "Emissão" (DATA), true "Exclusão" (DATAAPAGOU)
};

struct TotaisContasApagadas {
    int registros = 0; // rows listed
    Decimal creditosReal, debitosReal, creditosFino, debitosFino;
    Decimal saldoReal() const { return creditosReal - debitosReal; }
    Decimal saldoFino() const { return creditosFino - debitosFino; }
    // "Regs: " and the count; an empty result reads -1.
    QString textoRegistros() const;
};

class ContasApagadas {
public:
    // The select list over CONTA_APAGADOS with its where clause (archive rows of id 0 are never
    // listed); `filtro` conditions follow with " and ...".
    static QString SqlBase();
    // The statement with the filter's conditions and the order (posting date, id); parameter
    // values appended to `params`. Throws std::invalid_argument without a company.
    static QString Sql(const FiltroContasApagadas& f, ParametrosSQL& params);
    // The rows into `ds` (structure from the query the first time, one index per field) and their
    // totals. Database errors are raised.
    static TotaisContasApagadas Busca(db::Transaction& t, MemDataSet& ds, const FiltroContasApagadas& f);
    // The totals over every stored row of `ds`.
    static TotaisContasApagadas Totais(const MemDataSet& ds);
    // The running money (`fino` false) or fine-gold subtotal of each of the stored rows `linhas`,
    // in that order, from 0: a "C" row of TIPO4 "C" adds, "D" subtracts; rows of another TIPO4 get
    // none (null) and leave the running value alone.
    static QVariantList SubTotais(const MemDataSet& ds, const std::vector<int>& linhas, bool fino);
};
