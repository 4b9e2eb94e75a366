#pragma once
// The statement routine every cash book and account statement shares, without widgets:
//
//  - the row filter of a statement as fixed SQL fragments with every value bound (company,
//    kinds, cash flag, one account, the excluded account codes as NOT IN (?, ...));
//  - the opening balance: the signed sums (credit +, debit -, 0 when no row) of VALOR, FINO and
//    BRUTO over that filter before the start date;
//  - the walk over the rows in a given order, driven by a policy, returning credits, debits,
//    period and current balance per quantity and writing the running subtotals;
//  - InsereSaldoAnterior, the synthetic first row "S A L D O   A N T E R I O R".
//
// Amounts are Decimal: sums are exact and nothing here rounds (the stored values already carry
// their two places).

#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/decimal.h"
#include "core/somasconta.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class MemDataSet;
class RelatorioMemDataSet;

// Money (VALOR), fine gold (FINO) and gross weight (BRUTO) side by side.
struct SaldoExtrato {
    Decimal valor;
    Decimal fino;
    Decimal bruto;
    bool operator==(const SaldoExtrato&) const = default;
};

struct TotaisExtrato {
    SaldoExtrato anterior; // opening balance
    SaldoExtrato creditos; // sums of the counted credit rows (positive)
    SaldoExtrato debitos;  // sums of the counted subtracting rows (positive)
    SaldoExtrato periodo() const; // creditos - debitos
    SaldoExtrato atual() const;   // anterior + creditos - debitos
};

class QLineEdit;
// One footer row of the statement pages: opening balance, debits, credits and balance of one part
// of the totals (`&SaldoExtrato::valor`, `fino` or `bruto`), shown with `mascara`.
void MostraSaldosExtrato(const TotaisExtrato& t, Decimal SaldoExtrato::*parte, const QString& mascara,
                         QLineEdit* anterior, QLineEdit* debitos, QLineEdit* creditos, QLineEdit* saldo);
// The same balances as a statement layout names them: "SAnterior", "Creditos", "Debitos" and
// "SAtual" followed by `sufixo` (any case); nullopt for another name.
std::optional<QVariant> VariavelSaldoExtrato(const QString& nome, const TotaisExtrato& t,
                                             Decimal SaldoExtrato::*parte, const QString& sufixo);

// The row filter of a statement; every value is bound.
struct FiltroExtrato {
    QString codEmpresa;          // required
    QStringList tipo1;           // TIPO1 IN (...); empty: any
    QStringList tipo2;           // TIPO2 IN (...); empty: any
    QStringList tipo3;           // TIPO3 IN (...); empty: any
    QStringList tipo4;           // TIPO4 IN (...); empty: any (a null TIPO4 never matches a list)
    QString codigo;              // one account; empty: any
    QStringList contasExcluidas; // CODIGO NOT IN (...); empty: no clause. Codes as CodigosContaLista gives
    bool semIdZero = false;      // IDCONTA <> '0'
};

// The fragments of `f` over alias `alias` (" and a.codempresa = :FE0 and a.tipo2 in (:FE1) ..."),
// their values appended to `params` (names :FE0, :FE1, ... from the next free number).
QString ClausulaFiltroExtrato(const FiltroExtrato& f, ParametrosSQL& params, const QString& alias = QStringLiteral("a"));
// " and a.data >= :DATAINI" (when `inicio` is valid) and " and a.data <= :DATAFIM" (when `fim` is).
QString ClausulaPeriodoExtrato(const QDate& inicio, const QDate& fim, ParametrosSQL& params,
                               const QString& alias = QStringLiteral("a"));

// The opening balance of `f` before `inicio` on `t` (started when inactive): credits add,
// debits subtract, other TIPO1 values count nothing; 0 when no row. An invalid `inicio` gives 0.
// Read from the sums the database keeps (the same figure as the filter's rows summed in CONTA),
// so its cost does not grow with the ledger's history. Database errors are raised.
SaldoExtrato SaldoAnteriorExtrato(db::Transaction& t, const FiltroExtrato& f, const QDate& inicio);
// The filter's conditions on the kept sums' key (the company, account and excluded accounts are
// the caller's to read).
AceitaSoma FiltroExtratoAceita(const FiltroExtrato& f);

// What the walk counts and writes.
struct PoliticaExtrato {
    // A row counts only when its TIPO4 column reads "C".
    bool contaSoTipo4C = true;
    // A row counts only when its TIPO1 column reads "C" or "D".
    bool contaSoTipo1CD = false;
    // A counted row that is not a credit subtracts; with soDebitoSubtrai only "D" does (a counted
    // row of another TIPO1 changes nothing and keeps the running value).
    bool soDebitoSubtrai = false;
    // The running values start at the opening balance, else at 0.
    bool iniciaNoAnterior = true;
    // The rows hold FINO and BRUTO (and VALOR) already signed (negative for a debit): the running
    // value adds the signed amount, credits take it, debits take its negation.
    bool valoresComSinal = false;
    // Whether the walk reads BRUTO (gold); VALOR and FINO are always read.
    bool comBruto = false;
    // Money of gold rows at the average price (the gold file's "Media Fino?"; needs valoresComSinal):
    // a row whose TIPO2 reads "O" adds to the running money, in place of its VALOR, its signed fine
    // gold x the average price, rounded by RoundABNT to money places. The average price is the
    // running money / the running fine gold before the row when both are non-zero, else the row's
    // own MIL (taken exactly, at Casas::Trabalho places). The price used is handed to the walk's
    // price writer (the stored VALOR of the row is never changed).
    bool valorOuroPeloPrecoMedio = false;
    // Columns that take the running value of each counted row; empty: not written.
    QString subtotalValor;
    QString subtotalFino;
    QString subtotalBruto;
};

// The opening row's id: such a row is never counted, never printed and never handed to a service.
inline const QString IdContaSintetica = QStringLiteral("0");
bool LinhaSintetica(const MemDataSet& ds, int linhaReal);

// The walk over the stored rows `linhasReais` of `ds`, in that order. A row with IDCONTA "0" is
// never counted. For each counted row `escreve` receives its position in `linhasReais` and the
// running values after it. Returns the totals (anterior = `anterior`).
using EscreveSubtotalExtrato = std::function<void(int posicao, const SaldoExtrato& corrente)>;
// With valorOuroPeloPrecoMedio: the average price of each gold row, before `escreve` of that row.
using EscrevePrecoMedioExtrato = std::function<void(int posicao, const Decimal& preco)>;
TotaisExtrato PercorreExtrato(const MemDataSet& ds, const std::vector<int>& linhasReais, const PoliticaExtrato& p,
                              const SaldoExtrato& anterior, const EscreveSubtotalExtrato& escreve = {},
                              const EscrevePrecoMedioExtrato& escrevePreco = {});
// The walk over the visible rows of `ds` in the order shown (with `todasLinhas`, over every stored
// row in the default order, also those a filter hides), writing the policy's subtotal columns into
// the rows (one reset of the views at the end). With valorOuroPeloPrecoMedio and `campoPrecoMedio`
// named, each gold row's average price is written into that column.
TotaisExtrato PercorreExtrato(MemDataSet& ds, const PoliticaExtrato& p, const SaldoExtrato& anterior,
                              bool todasLinhas = false, const QString& campoPrecoMedio = {});

// The opening row as the first stored row of `ds`: CODIGO "0", IDCONTA "0", CODEMPRESA "SA",
// TIPO1 "C" when the opening money is 0 or more, else "D", TIPO2 "R", TIPO3 and TIPO4 "A", the
// history column `campoHistorico` "S A L D O   A N T E R I O R", SUBTOTALR the opening money;
// every field of `extras` set as given (the money cash book's TRANSFERENCIA "N"). Fields the
// dataset lacks are skipped. Returns the stored position (0).
extern const QString TextoSaldoAnterior;
int InsereSaldoAnterior(MemDataSet& ds, const SaldoExtrato& anterior, const QString& campoHistorico,
                        const QList<QPair<QString, db::Value>>& extras = {});

// The walk over the printed rows of `rel` (in print order), its running values written as the
// adapter's columns (the policy's subtotal names: the grid's own subtotals stay as they are).
TotaisExtrato PreencheSubtotaisRelatorio(RelatorioMemDataSet& rel, const PoliticaExtrato& p,
                                         const SaldoExtrato& anterior);
