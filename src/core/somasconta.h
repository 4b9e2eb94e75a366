#pragma once
// The sums of the postings (CONTA) that the database keeps, and how readers take them.
//
// Triggers on CONTA write every change, in its own transaction, as insert-only delta rows
// (CONTA_SOMA_DELTA); the fold (DobraSomasConta) moves them now and then into three kept levels:
// per company and day, per account and month, per account over every date. A read adds the
// kept sums, the deltas not yet folded and, for per-account reads at a date, the account's own
// rows between the kept month and that date read live from CONTA: the result is the same before
// and after any fold, for any date, and costs the groups and rows around the date, never the
// ledger's history.
//
// The groups keep apart every column the readers filter on (ChaveSoma), NULL apart from '':
// a reader translates its SQL condition into a predicate over the key with SQL's own meaning
// (`tipo2 in ('R')` is false for a NULL TIPO2; `coalesce(estornado, 'N') = 'N'` is true for it)
// and sums the groups it accepts. Accounts a reader leaves out are subtracted through
// SomasContaAntes. "Up to D inclusive" is "before D + 1 day".
//
// Amounts are exact Decimal sums of the stored two-place values; nothing rounds. Database
// errors are raised as db::Error.

#include "core/db/database.h"
#include "core/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

// The columns the kept sums keep apart.
struct ChaveSoma {
    std::optional<QString> tipo1, tipo2, tipo3, tipo4, estornado, operacao;
    bool idContaZero = false; // IDCONTA = '0'
    bool operator==(const ChaveSoma&) const = default;
};

// One group: plain column sums (NULL counted as 0; not signed by TIPO1) and its number of rows.
struct GrupoSoma {
    QString codigo; // the account; empty in company-wide reads
    ChaveSoma chave;
    Decimal valor, fino, bruto;
    qint64 linhas = 0;
};
using ListaSomas = std::vector<GrupoSoma>;

// Postings of the company dated before `antesDe` (DATA < antesDe; a NULL DATA never counts, as
// in SQL); an invalid date means every posting whatever its date (NULL included). Empty groups
// are left out. On `t` (started when inactive), which may hold the caller's own changes.
ListaSomas SomasEmpresaAntes(db::Transaction& t, const QString& codEmpresa, const QDate& antesDe);
// The same for one account (groups carry its code).
ListaSomas SomasContaAntes(db::Transaction& t, const QString& codEmpresa, const QString& codigo,
                           const QDate& antesDe);
// The same for every account of the company, `codigo` filled (postings without an account under
// an empty code).
ListaSomas SomasContasAntes(db::Transaction& t, const QString& codEmpresa, const QDate& antesDe);

// ---- Helpers for readers ----

// Whether a key is counted by a reader's condition; an empty predicate accepts every key.
using AceitaSoma = std::function<bool(const ChaveSoma&)>;

// `coluna in (valores...)` as SQL reads it: false for NULL.
bool SomaEm(const std::optional<QString>& coluna, std::initializer_list<const char*> valores);
bool SomaEm(const std::optional<QString>& coluna, const QStringList& valores);
// `coalesce(coluna, padrao)`.
QString SomaCoalesce(const std::optional<QString>& coluna, const QString& padrao);

struct TotalSoma {
    Decimal valor, fino, bruto;
    qint64 linhas = 0; // rows of the accepted groups, whatever their TIPO1
    TotalSoma& operator+=(const TotalSoma& o);
    TotalSoma& operator-=(const TotalSoma& o);
    bool operator==(const TotalSoma&) const = default;
};

// Sum of the accepted groups signed by TIPO1: 'C' adds, 'D' subtracts, any other value (NULL
// included) counts 0 in the amounts.
TotalSoma SomaComSinal(const ListaSomas& l, const AceitaSoma& aceita = {});
// Plain sum of the accepted groups.
TotalSoma SomaSimples(const ListaSomas& l, const AceitaSoma& aceita = {});
// The same per account (key: GrupoSoma::codigo).
std::map<QString, TotalSoma> SomaComSinalPorConta(const ListaSomas& l, const AceitaSoma& aceita = {});
std::map<QString, TotalSoma> SomaSimplesPorConta(const ListaSomas& l, const AceitaSoma& aceita = {});

// The latest DATA before `antesDe` (any date when invalid) among the company's postings, or the
// account's, whose key `aceita` accepts; an invalid date when there is none (a NULL DATA never
// counts, as in SQL's max).
QDate UltimaDataEmpresa(db::Transaction& t, const QString& codEmpresa, const AceitaSoma& aceita,
                        const QDate& antesDe = {});
QDate UltimaDataConta(db::Transaction& t, const QString& codEmpresa, const QString& codigo, const AceitaSoma& aceita,
                      const QDate& antesDe = {});

// ---- Keeping ----

// Folds the deltas committed so far into the kept sums, in a snapshot transaction of its own on
// `con`: the deltas it sees are summed, merged and deleted, those committed after it started
// stay for the next fold. Returns the number of deltas folded; 0 when there were none; -1 when
// another workstation's fold was at work (nothing done: that one folds them). Other database
// errors are raised.
qint64 DobraSomasConta(db::Connection& con);

// Empties the kept sums and the deltas and fills the sums again from CONTA, in one snapshot
// transaction (changes committed after it started keep their deltas). For a new set of kept
// sums and after a bulk load written with the triggers off.
void ReconstroiSomasConta(db::Connection& con);

// The kept sums (with the deltas not yet folded) compared with a recount of CONTA at every
// level, and the trigger that keeps them: one line per difference, empty when they agree.
QStringList ConfereSomasConta(db::Connection& con);

// Deltas waiting for a fold (committed ones, and `t`'s own).
qint64 DeltasPendentes(db::Transaction& t);
