#pragma once
// The gold-entry account file (the "ficha") without widgets: one gold account's postings over a
// period as a statement with an opening row and running money and fine-gold subtotals, the panels
// of fine-gold figures, average purity, profit and "Valor Fino", and, for an account with a linked
// account, the locking panel over that account's money postings. Every value is bound, the company
// in every query. A failed search leaves both tables empty and the panels at zero: a partial
// statement never looks complete.
//
//   ParametrosEntradaOuro p;  p.codEmpresa = "1"; p.codigo = "20"; p.inicio = ...; p.fim = ...;
//   BuscaEntradaOuro b;                 // b.pastaSqlLog = sessao().PastaSqlLog;
//   PaineisEntradaOuro pn = b.busca(DM().trans(), ficha, entrega, p);   // raises on failure
//
// Amounts are Decimal. Nothing rounds but the "Media Fino?" money of gold rows and "Valor Fino"
// (RoundABNT, 2 places).

#include "accounts/extrato.h"
#include "core/db/database.h"
#include "core/decimal.h"
#include "core/servicosconta.h"

#include <QDate>
#include <QString>
#include <functional>

class MemDataSet;
class Mensagens;
class ServicosConta;

struct ParametrosEntradaOuro {
    QString codEmpresa;
    QString codigo;         // the account searched
    QString tipoPessoa;     // its kind ("G" gold client turns the locking panel's sides)
    QString contaVinculada; // its linked account; empty: no locking panel
    QDate inicio;
    QDate fim;
    bool mediaFino = false; // "Media Fino?" = "Sim"
};

struct PaineisEntradaOuro {
    Decimal saldoAnteriorFino;  // "S. anterior Fino"
    Decimal saldoAnteriorValor; // the opening money balance (first row's money subtotal)
    Decimal creditos;           // "Créditos": fine gold of the credits
    Decimal debitos;            // "Debitos": fine gold of the debits (negative)
    Decimal saldoPeriodo;       // "Saldo Período:"
    Decimal saldoGeral;         // "Saldo Geral Fino"
    Decimal bruto;              // "Qtd Bruto": signed gross weights of credits and debits
    Decimal valorGasto;         // "Valor Gasto": signed money of the money postings
    Decimal teorMedio;          // "Teor Médio:"
    Decimal percentualLucro;    // "P. Lucro:"
    Decimal valorFino;          // "Valor Fino"
    Decimal ultimoPrecoPago;    // MIL of the last money debit (0: none)
    Decimal ultimoMil;          // MIL of the last row read (the linked account's when it was read)

    bool travamento = false;    // the locking panel was computed (a linked account)
    Decimal saldoFichaAnterior; // "Saldo Anterior:"
    Decimal saldoFichaPeriodo;  // "Período:"
    Decimal saldoFichaGeral;    // "Geral :"
    Decimal valorFechado;       // "Fechado"
    Decimal valorEntregue;      // "Entregue"
    Decimal valorRestante;      // "Restante"
    Decimal resumoFicha;        // "Resumo Ficha:"
    bool operator==(const PaineisEntradaOuro&) const = default;
};

namespace EntradaOuro {

// The statement table TMP_CC_CLIENTE (its rows emptied): the columns of the file plus
// DEBITO_IDCONTA, CREDITO_IDCONTA and MILLANC (the posting's stored MIL, which "Media Fino?" never
// touches), which the re-pricing reads. SEL is its mark field.
void EstruturaFicha(MemDataSet& ds);
// The linked account's money rows TMP_CC_ENTREGA (rows emptied).
void EstruturaEntrega(MemDataSet& ds);

// The statement query: the account's postings of the company from :DATAINI to :DATAFIM (both
// bound; with `soDinheiro` only TIPO2 "R"), VALOR, FINO and BRUTO negated for debits, ordered by
// date and the key as a number. Parameters :CODEMPRESA, :CODIGO, :DATAINI, :DATAFIM.
QString SqlFicha(bool soDinheiro);

// The rules over the rows of `ficha` (opening row first, then the postings as read, VALOR, FINO and
// BRUTO signed): SEL "N", CREDITO/DEBITO, the running subtotals from the opening balance
// `anterior` (money by the average price of "Media Fino?" for gold rows, that price in MIL), and
// the panels of the fine-gold side and "Valor Fino". The locking panel is left as it is.
PaineisEntradaOuro CalculaFicha(MemDataSet& ficha, const SaldoExtrato& anterior, bool mediaFino);

// The locking panel over the linked account's money rows in `entrega` (VALOR signed) with its money
// balance `anterior` before the start: fills CREDITO/DEBITO, VALOR2, MIL, the running SUBTOTALGERALR
// and the panel fields of `p` (kind "G": credits closed and debits delivered; other kinds the
// reverse), "Resumo Ficha:" from p.valorFino.
void CalculaTravamento(MemDataSet& entrega, const QString& tipoPessoa, const Decimal& anterior,
                       PaineisEntradaOuro& p);

// Why the search may not run (the warning text, caption "Atenção"), and the control to focus
// ("ecod", "dtinicio", "dtfinal"); empty when it may.
struct RecusaBusca {
    QString texto;
    QString campo;
};
RecusaBusca Recusa(const QString& codigo, const QDate& inicio, const QDate& fim, bool contaRestrita);

// The statement text and its bound values as written to the SQL log.
QString TextoSqlLog(const QString& sql, const ParametrosSQL& params);
// The log file: `pasta` + "_" + digits of `momento` (yyyyMMddhhmmsszzz) + "_SqlEntradaOuro.txt".
QString ArquivoSqlLog(const QString& pasta, const QDateTime& momento);

// How "Cotação de venda" / "Cotação de compra" applies a price ("Replicar").
enum class Replicar { Selecionado = 0, Marcados = 1, Todos = 2 };

// The postings of `ficha` to re-price, as the services read them (VALOR and FINO as stored, never
// signed; MIL the posting's own): the current visible row `linhaAtual`, the marked visible rows, or
// every visible row; the opening row never. "Marcados" with none marked takes the current row.
void LinhasRepreco(const MemDataSet& ficha, int linhaAtual, Replicar escopo, MemDataSet& destino);

// Re-prices the postings LinhasRepreco gives at price per gram `preco` (closing price 0) or closing
// price `precoFechamento` (price 0) through the services' retry routine on `t`, then commits
// (retaining). A failure is rolled back and shown (caption "Erro salvando dados"); true when stored.
// Nothing to re-price answers true and writes nothing.
bool Reprecifica(ServicosConta& servicos, db::Transaction& t, Mensagens& msg, const MemDataSet& ficha,
                 int linhaAtual, Replicar escopo, const Decimal& preco, const Decimal& precoFechamento);

} // namespace EntradaOuro

// The search (BuscaConta) on `t`: the statement of p.codigo, its opening balance, the rules, the
// linked account's money rows and the locking panel; committed (retaining) at the end. On any
// error the transaction is rolled back (retaining), both tables are emptied and the error raised.
class BuscaEntradaOuro {
public:
    // The SqlLog folder (trailing "/"); empty: no log written.
    QString pastaSqlLog;
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };
    // Runs just before the linked account is read (tests force failures here).
    std::function<void()> antesVinculada;
    // The text last written to the SQL log (empty when none).
    QString ultimoSqlLog;

    PaineisEntradaOuro busca(db::Transaction& t, MemDataSet& ficha, MemDataSet& entrega,
                             const ParametrosEntradaOuro& p);
};
