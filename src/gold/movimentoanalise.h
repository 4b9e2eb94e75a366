#pragma once
// The totals of the assay movement screens without widgets, over the rows ListaAnalises gave.
//
// Sums: PESOREAL, TOTALPAGO, PESOFINO, TEOR, the informed total (TOTALINFORMADO when above 0, else
// TOTALPAGO) and the average closing price. Shown:
//   Fino Médio       total paid / fine gold (0 without fine gold)
//   Teor Médio       fine gold / weight x 100; for one row its own purity
//   Peso Total       the weight
//   Total de Fino    the fine gold or, when the company prices assays by the day's closing
//                    (UtilizaCotacaoAnalize "S"), total paid / average closing price
//   Total Pago, Total Informado
//   Retenção         closing price x fine gold - total paid, when the closing price is above 0
// No rows: every total 0.
//
// The average closing price is weighted by the fine gold: sum(PRECOFINO x PESOFINO) /
// sum(PESOFINO), so one price for the whole period gives that price; without fine gold it is the
// plain mean of the rows' prices.

#include "core/decimal.h"

class MemDataSet;

struct TotaisMovimento {
    int linhas = 0;
    Decimal pesoTotal;
    Decimal totalPago;
    Decimal fino;     // sum of PESOFINO
    Decimal somaTeor;
    Decimal totalInformado;
    Decimal mediaFechamento;

    Decimal finoMedio;
    Decimal teorMedio;
    Decimal totalDeFino;
    Decimal retencao;
};

// `utilizaCotacao`: UtilizaCotacaoAnalize "S"; `precoFechamento`: the company's PRECO_FECHAMENTO
// (the retention is 0 when it is not above 0). Values are exact; Total de Fino and the average
// carry Casas::Trabalho places, the retention is rounded to money.
TotaisMovimento CalculaTotaisMovimento(const MemDataSet& ds, bool utilizaCotacao, const Decimal& precoFechamento);
