#pragma once
// The client balances and the account reckoning without widgets.
//
// Client balances: every client (PESSOAS kind "C") of the company with its money and fine-gold
// balance up to a date, read from the sums the database keeps (core/somasconta.h), so a search
// costs the holders listed, not the postings behind them. The money balance and the debit/credit sums come from the client's own
// postings of kind C; the gold balance shown (SALDOFINO) is the linked gold account's kind-G
// balance when the client has one (FORNECEDOR_CODPESSOA), else the client's own (kept as
// SALDOFINOCLIENTE). The "≠ 0" filter, the totals and the split read that same SALDOFINO.
//
// Account reckoning: the expense accounts (kind "D") with money postings in a period, their credits,
// debits and balances in money and fine gold, from the kept sums at the period's two ends.
//
// Every value is bound; the excluded account lists arrive as validated codes (CodigosContaLista).

#include "core/db/database.h"
#include "core/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

class MemDataSet;

enum class TipoFechamento { Todos = 0, Real = 1, Ouro = 2 };

struct FiltroSaldoClientes {
    QString codEmpresa;               // required
    QDate dataCaixa;                  // invalid: every posting counts
    QStringList contasExcluidas;      // CONTA_CLIENTE_EXCLUIDA, as CodigosContaLista gives
    QStringList contasRemessaOuro;    // CONTA_REMESSSA_OURO, likewise
    TipoFechamento fechamento = TipoFechamento::Todos;
    bool somenteDiferenteZero = false;
};

// The bottom panel of the client balances (money and fine gold).
struct TotaisSaldoClientes {
    Decimal debitoReal, creditoReal, saldoReal;
    Decimal debitoFino, creditoFino, saldoFino;
    // Positive balances summed, and the absolute values of the negative ones, rounded to 2 places
    // by RoundABNT.
    Decimal clienteCreditoReal, clienteCreditoFino;
    Decimal clienteDebitoReal, clienteDebitoFino;
};

class SaldoClientes {
public:
    // The holders' statement (the clients chosen, their linked account, the balance columns
    // empty) with its parameter values appended to `params`.
    static QString Sql(const FiltroSaldoClientes& f, QList<QPair<QString, db::Value>>& params);
    // Runs the holders' statement on `t` (started when inactive), fills the balances from the kept
    // sums (NULL where the client, or its linked account, has no posting of its kind up to the
    // date), applies the "≠ 0" filter, copies the rows into `ds` (its structure from the statement
    // the first time) and answers the totals. Database errors are raised.
    static TotaisSaldoClientes Busca(db::Transaction& t, MemDataSet& ds, const FiltroSaldoClientes& f);
    // The totals over every stored row of `ds` (NULL counts 0).
    static TotaisSaldoClientes Totais(const MemDataSet& ds);
};

struct FiltroApuracao {
    QString codEmpresa; // required
    QDate inicio;       // invalid: no lower bound
    QDate fim;          // invalid: no upper bound
    bool somenteDiferenteZero = false;
};

struct TotaisApuracao {
    Decimal creditoReal, debitoReal, creditoFino, debitoFino, saldoReal, saldoFino;
};

class ApuracaoContas {
public:
    // The expense accounts' statement (code, name, the sum columns empty, in numeric code order);
    // parameter values appended to `params`.
    static QString Sql(const FiltroApuracao& f, QList<QPair<QString, db::Value>>& params);
    // The accounts with money postings (TIPO2 "R") in the period, their sums from the kept sums,
    // into `ds` (structure from the statement the first time, one index per field), and the
    // totals of those rows. Database errors are raised.
    static TotaisApuracao Busca(db::Transaction& t, MemDataSet& ds, const FiltroApuracao& f);
    // The first and last day of the month of `dia`.
    static QPair<QDate, QDate> MesDe(const QDate& dia);
};
