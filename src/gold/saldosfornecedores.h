#pragma once
// Supplier balances and profit (TFpesquisaentradaourosaldos) without widgets: every gold supplier of
// the company (and the gold-remittance clients of ContaRemessaOuro) once, with the totals of its
// gold-side postings (TIPO3 "O") over the whole history, from the sums the database keeps (the
// search costs the holders listed, not their postings): money closed and fine credits of its money
// postings, money spent, gross weight and fine debits of its gold postings, the money and fine
// balances, the average purity and the profit. Postings whose TIPO1 is neither "C" nor "D" count
// nowhere. Every value is bound.

#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/decimal.h"

#include <QList>
#include <QString>
#include <QStringList>

class MemDataSet;

// The signed sums of one supplier's postings (debits negative), as the query gives them.
struct SomasFornecedor {
    Decimal valorDinheiro; // V over money postings (TIPO2 "R"): money closed
    Decimal finoDinheiro;  // F over money postings: fine credits
    Decimal valorOuro;     // V over the other postings
    Decimal brutoOuro;     // B over the other postings
    Decimal finoOuro;      // F over the other postings
};

// One row of QRSALDOS.
struct SaldoFornecedor {
    Decimal lucro;        // LUCRO: 100 - G / A x 100 (G, A not 0), RoundABNT 2 places
    Decimal teor;         // TEOR: Df / Q x 100 (Q, Df above 0), at the working scale
    Decimal quantidade;   // QUANTIDADE: Q = -gold B
    Decimal creditos;     // CREDITOS: Cf
    Decimal debitos;      // DEBITOS: Df = -gold F
    Decimal fino;         // FINO: Cf - Df
    Decimal valorFechado; // VALORFECHADO: A
    Decimal valorGasto;   // VALORGASTO: G = -gold V
    Decimal valor;        // VALOR: A - G
    bool operator==(const SaldoFornecedor&) const = default;
};

// The bottom panel.
struct TotaisSaldosFornecedores {
    Decimal valorGasto, valorFechado, valorSaldo, saldoBruto, creditoFino, debitoFino, saldoFino;
    Decimal teorMedio;       // ΣDf / ΣQ x 100 (both above 0)
    Decimal percentualLucro; // 100 - ΣG / ΣA x 100 (both not 0), not rounded
    bool operator==(const TotaisSaldosFornecedores&) const = default;
};

namespace SaldosFornecedores {

SaldoFornecedor Calcula(const SomasFornecedor& s);
// Adds one row to the totals (their derived figures recomputed).
void Acumula(TotaisSaldosFornecedores& t, const SaldoFornecedor& l);

// The holders' statement (suppliers and the remittance clients, by name); parameters appended to
// `params`. `contasRemessaOuro` as CodigosContaLista gives.
QString Sql(const QString& codEmpresa, const QStringList& contasRemessaOuro, ParametrosSQL& params);
// The structure of QRSALDOS (rows emptied), with the display formats of its columns.
void Estrutura(MemDataSet& ds);
// The search on `t` (started when inactive): the rows into `ds` and the totals. On an error the rows
// are emptied and the error raised.
TotaisSaldosFornecedores Busca(db::Transaction& t, MemDataSet& ds, const QString& codEmpresa,
                               const QStringList& contasRemessaOuro);

} // namespace SaldosFornecedores
