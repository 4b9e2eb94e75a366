#pragma once
// Client statistics without widgets: the money and fine-gold balance of one client (or of every
// client together) day by day over a period, the days in debt, the average daily balance and the
// interest it would earn at a monthly rate.
//
// The period's postings are read once (BuscaLancamentos) into `tmp_cc_cliente` with their running
// subtotals from the opening balance; the day engine (CalculaDias) groups those rows by date in one
// pass and walks the days, so the work grows with rows plus days. Every amount is Decimal; the
// averages and the interest are exact quotients rounded once by ABNT to 2 places:
//   average  = accumulated / N
//   interest = rate / 100 x (accumulated / N) x N / 30 = rate x accumulated / 3000
// (the average is not rounded on the way to the interest).

#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/decimal.h"

#include <QDate>
#include <QString>
#include <functional>

class MemDataSet;

struct FiltroEstatistica {
    QString codEmpresa; // required
    QString cliente;    // empty: every client (kind C) together
    QDate inicio, fim;  // required
};

struct ResultadoEstatistica {
    int dias = 0;        // "Dias corridos:" N
    int diasDevedor = 0; // "Dias calc:" days whose money balance is negative
    Decimal saldoAnteriorReal, saldoAnteriorFino;
    Decimal acumuladoReal, acumuladoFino; // "Acumulado negativo:"
    Decimal mediaReal, mediaFino;         // "Média negativa:"
    Decimal jurosReal, jurosFino;         // "Total Juros:"
};

class EstatisticaCliente {
public:
    // Progress: a text ("Filtrando dados", "Calculando dia : 05/03/2024", "Calculando média"), the
    // step and the number of steps.
    using Progresso = std::function<void(const QString& texto, int passo, int total)>;

    // The days from `inicio` to `fim` plus one. Throws std::invalid_argument with DiferencaDatas's
    // text ("A data data atual não pode ser menor que a data inicial") when `fim` is earlier.
    static int DiasPeriodo(const QDate& inicio, const QDate& fim);

    // The structures of the three memory datasets (Decimal amounts).
    static void EstruturaLancamentos(MemDataSet& tmp_cc_cliente);
    static void EstruturaTotais(MemDataSet& totais);
    static void EstruturaRodape(MemDataSet& rodape);

    // The postings of the period (kind C, the company, the client when chosen), ordered by date and
    // id, each with VALOR, FINO and BRUTO signed (a debit negative), copied into `tmp_cc_cliente`
    // with SUBTOTAL and SUBTOTALF running from the opening balance; answers the opening balance
    // (the signed sums before the start date under the same conditions) in `r`. Database errors are
    // raised.
    static void BuscaLancamentos(db::Transaction& t, const FiltroEstatistica& f, MemDataSet& tmp_cc_cliente,
                                 ResultadoEstatistica& r, const Progresso& progresso = {});

    // The day engine over the copied rows: one `totais` row per day of the period (its sums, the
    // running balances from the opening balance in `r`, "D"/"C"/empty), the accumulation, the days
    // in debt, the averages and the interest at the monthly `taxa` (percent). Throws as DiasPeriodo.
    static void CalculaDias(const MemDataSet& tmp_cc_cliente, const QDate& inicio, const QDate& fim,
                            const Decimal& taxa, MemDataSet& totais, ResultadoEstatistica& r,
                            const Progresso& progresso = {});

    // The report footer row from the screen's values.
    static void PreencheRodape(MemDataSet& rodape, const ResultadoEstatistica& r, const Decimal& taxa);

    // The report header row (the columns of TEMP_REL), built in memory: the client, the address read
    // from PESSOAS of the company, the period, the user and the title by model.
    static void PreencheCabecalho(db::Transaction& t, MemDataSet& temp_rel, const QString& codEmpresa,
                                  const QString& cliente, const QString& nome, const QDate& inicio,
                                  const QDate& fim, const QString& usuario, bool sintetico);
};
