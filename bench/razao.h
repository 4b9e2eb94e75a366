#pragma once
// The ledger generator every benchmark shares: a fresh database's PESSOAS and CONTA filled with
// a fixed pseudo-random ledger (the same on every run). Two companies; accounts of every holder
// kind A to H (TIPO3 the account's kind); TIPO4 mostly "C" with a tenth "N"; money and gold
// postings; transfers (two legs linked both ways) and reversals (a row "S" and its reversing row
// "E"); one busy account ("1" of company 1) with a fixed share of the postings.
//
// The ledger is written as a bulk load: the triggers of CONTA and its indexes that back no key are
// made inactive, the rows go through one prepared statement (CONSOLIDADO written by the triggers'
// own date rule) committed in batches, then the indexes are rebuilt, CONTA_SALDO is rebuilt by
// SP_RECALCULA_CONTA_SALDO and the kept sums (CONTA_SOMA_*) by ReconstroiSomasConta, the triggers
// are made active again, the key counters (SEQUENCIAS and
// GEN_CONTA_ID) are put past the largest keys and every index's statistics are recomputed. The
// database then opens as any other: balances equal to a recount of the postings.

#include "core/auditoria.h"
#include "core/db/database.h"

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

namespace razao {

inline const QString Empresa = QStringLiteral("1");
inline const QString Empresa2 = QStringLiteral("2");
inline const QString ContaMovimentada = QStringLiteral("1");

struct Opcoes {
    int total = 100000;            // postings of the ledger, both companies
    int contas = 500;              // accounts of company 1 (company 2 has a tenth)
    int lancamentosMovimentada = 0; // postings of the busy account; 0: a twentieth of the total
    QDate inicio{2022, 1, 1};
    QDate fim{2024, 12, 31};
    int loteCommit = 50000; // rows per commit while filling
    // A database as the first version of the program left it: only the columns that version had
    // (no transfer links or reversal marks: those rows are written as plain postings with the
    // same history), holders already present kept, and posting ids prefixed so they cannot meet
    // the rows the database already holds.
    bool primeiraVersao = false;
    QString prefixoId;
    // The kind of each account by its code modulo 8 (TIPO of PESSOAS and TIPO3 of its postings).
    QString tipos = QStringLiteral("ABCDEFGH");
    // The busy account's kind (empty: by the table above) and its linked account
    // (FORNECEDOR_CODPESSOA; empty: none).
    QString tipoMovimentada;
    QString vinculadaMovimentada;
};

struct Resultado {
    int lancamentos = 0;
    double msInsercao = 0; // the whole fill, up to a database ready for use
    // Its parts: the rows, the indexes rebuilt, CONTA_SALDO rebuilt, the index statistics.
    double msLinhas = 0;
    double msIndices = 0;
    double msSaldos = 0;
    double msEstatisticas = 0;
    // The check of the result (Confere), after the fill and outside msInsercao.
    double msConferencia = 0;
    // Rows per second over the first and the last tenth of the fill.
    double taxaInicio = 0;
    double taxaFim = 0;
};

// Creates the throwaway database `params` names (forced writes off) with the baseline schema,
// attached on `con`.
void CriaBase(db::Connection& con, const db::ConnectionParams& params);

// The database of a benchmark that may be kept between runs: with `modelo` naming an existing
// file, `params` is a copy of it, attached on `con`, and false is returned (nothing generated);
// otherwise the database is created (CriaBase), `gera` fills it and, with `modelo` named, the
// filled file is copied there for the next runs; true is returned. The runs work on the copy,
// so the kept file stays as generated.
bool BaseGuardada(db::Connection& con, const db::ConnectionParams& params, const QString& modelo,
                  const std::function<void()>& gera);

// Writes the holders and the ledger; ids 1..total. Errors are raised (a database left half
// loaded, with its triggers and indexes inactive, is to be thrown away).
Resultado GeraRazao(db::Connection& con, const Opcoes& opcoes);

// Writes `n` payment orders (OPS) over the ledger's years: payees from a pool of a few thousand,
// every payment type, states 0-3 and NULL; a tenth in company 2; a tenth of company 1's with a
// proof file (OPS_COMPROVANTE). Committed every `loteCommit` orders.
void GeraOrdens(db::Connection& con, int n, const Opcoes& opcoes);

// What keeps a loaded ledger from being used as any other database: triggers or indexes of CONTA
// left inactive, index statistics never computed, CONSOLIDADO off the date rule, a CONTA_SALDO
// row different from a recount of the account's postings (where the balances exist), kept sums
// (with their unfolded deltas) different from a recount (ConfereSomasConta), and with
// `contadores` the key counters (SEQUENCIAS of CONTA and PESSOAS, GEN_CONTA_ID) behind the
// largest keys. Empty when none. GeraRazao raises the ones it finds.
QStringList Confere(db::Connection& con, bool contadores);

// An account of company 1 with about the average number of postings.
QString ContaPequena(const Opcoes& opcoes);

// The measuring helpers the benchmarks share: one line "name: value unit" on standard output,
// the milliseconds a timer has run, the median of several rounds (0 of none), the median wall
// time of running `f` `vezes` times, and a reader that fetches every column of every row.
QTextStream& saida();
void mede(const QString& nome, double valor, const char* unidade);
double ms(const QElapsedTimer& t);
double mediana(std::vector<double> v);
double medianaDe(int vezes, const std::function<void()>& f);
int leTudo(db::Transaction& t, const QString& sql, const ParametrosSQL& params);

} // namespace razao
