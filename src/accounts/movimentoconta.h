#pragma once
// The account movement search without widgets: one holder's postings in a period with the
// "Tipo" / "Moeda" / reversal filters, the opening balance (the same "Tipo" and "Moeda", never the
// reversal filter), the opening row, the retention of money debits against their closing price,
// the running money and fine subtotals, the average purity of the account's gold and the summary
// of payments and gold entries the spreadsheet export reads. Every value is bound.

#include "accounts/extrato.h"
#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

class MemDataSet;
class ServicosConta;

struct ParametrosMovimentoConta {
    QString codEmpresa;
    QString codigo;         // the account
    QString contaVinculada; // its linked account; empty: none
    QDate inicio;           // invalid: from the first posting, no opening balance
    QDate fim;              // invalid: up to the last posting
    QString tipo = QStringLiteral("Todos");  // "Todos", "Credito", "Debito"
    QString moeda = QStringLiteral("Todos"); // "Todos", "Real", "Ouro"
    bool mostraEstornos = true;
    QString campoIndex; // sort column of the grid
    QString orderBy;    // "ASC", "DESC" or empty
};

struct ResultadoMovimentoConta {
    TotaisExtrato totais;
    Decimal mediaFino;     // average purity of the account's gold postings
    Decimal totalRetencao; // sum of RETENCAO
    Decimal finoRetencao;  // sum of FINO over the rows carrying a retention
    Decimal mGrama;        // totalRetencao / finoRetencao (2 places), 0 unless both are above 0
    int registros = 0;     // rows walked, the opening row included
};

namespace MovimentoConta {

// The row query up to "where a.idconta <> 0" (conditions follow as " and ...").
QString SqlBase();
// " order by ..." for the grid's sort column and direction; a column outside the fixed map, an
// empty or unknown direction and the column DATA give the default order, which also ends every
// other clause.
QString ClausulaOrdem(const QString& campo, const QString& direcao);
// The direction as stored in the settings: "ASC", "DESC" or empty for anything else.
QString DirecaoValida(const QString& valor);
// Titles whose click changes no order.
bool TituloIgnorado(const QString& campo);
// The captions the grid shows for the coded columns: "Caixa" (LOOKTIPO4: "C" CAIXA, "R" REMESSA,
// "N" SALARIO) and "OPE" (LOOKOPERACAO: "L" LCT, "R" RMA, "F" FCH); any other code (the opening
// row's "A") shows nothing.
QHash<QString, QString> TextosCaixa();
QHash<QString, QString> TextosOperacao();
// The opening's filter (company, account, "Tipo", "Moeda").
FiltroExtrato Filtro(const ParametrosMovimentoConta& p);
// The walk: every row counts, credits add and any other kind subtracts; SUBTOTALR and SUBTOTALO.
PoliticaExtrato Politica();
// Average purity: signed fine / signed gross over the account's gold postings of the company (no
// date; a row that is no credit subtracts), from the kept sums; 0 unless both sums are above 0 or
// when the read fails.
Decimal MediaFino(db::Transaction& t, const QString& codEmpresa, const QString& codigo);
// The retention of one row: for OPERACAO "L" or "R" on a money debit, VALORVENDA is
// PRECOFECHAMENTO x FINO rounded to cents and RETENCAO = VALORVENDA - VALOR; false otherwise.
bool Retencao(const QString& operacao, const QString& tipo1, const QString& tipo2, const Decimal& precoFechamento,
              const Decimal& fino, const Decimal& valor, Decimal& valorVenda, Decimal& retencao);
// The summary (qrResumoPagEnt): 'A' the linked account's balance before the start date (only
// with a start date and a linked account), 'P' the account's money debits per date and MIL in the
// period, 'E' the linked account's gold credits per date and MIL. 'P' and 'E' take the reversal
// filter of the rows the file lists: with "Mostrar Estornos?" every row, without it only the rows
// not reversed (ESTORNADO "N" or null), so a reversed posting and its reversing row are both in
// or both out and the summary adds up the file's own rows. Columns TIPO, DATA, VALOR, FINO, MIL
// ordered by DATA. The 'A' row's balance (credits add, any other row subtracts) comes from the
// kept sums.
void ResumoPagEnt(db::Transaction& t, const ParametrosMovimentoConta& p, MemDataSet& ds);
// Its statement and parameters, the 'A' row holding `anteriorVinculada` (VALOR and FINO).
QString SqlResumoPagEnt(const ParametrosMovimentoConta& p, const SaldoExtrato& anteriorVinculada,
                        ParametrosSQL& params);
// The row query of a search and its parameters (the account, period, "Tipo", "Moeda" and reversal
// filters and the order clause).
QString SqlLinhas(const ParametrosMovimentoConta& p, ParametrosSQL& params);
// Writes `sql` to "_" + the digits of `momento` + "_sqlconta.txt" in folder `pasta` (made when
// missing): the trace a failed search leaves. Returns the file written, empty when it could not be.
QString GravaSqlLog(const QString& pasta, const QString& sql, const QDateTime& momento);
// The search: rows into `ds` (its structure taken from the query when it has none), the opening
// row, retention and subtotals. Runs on `t` (started when inactive); database errors are raised.
ResultadoMovimentoConta Busca(db::Transaction& t, MemDataSet& ds, const ParametrosMovimentoConta& p);

// Why "Fechamento" is refused for account `codigo` of kind `tipo` linked to `vinculada` of kind
// `tipoVinculada`; empty when it may open. A client ("C") closes against a gold account ("G"), any
// other kind against a gold supplier ("O").
QString RecusaFechamento(const QString& codigo, const QString& tipo, const QString& vinculada,
                         const QString& tipoVinculada);
// Why "Remessa" is refused for an account of kind `tipo`; empty when it may open.
QString RecusaRemessa(const QString& tipo);

// What "Zerar Fichar" hands the zeroing: the account's money and fine balance over all its
// postings of the company dated up to `fim` (whatever the screen's "Tipo", "Moeda", reversal or
// "Localizar" filters show), and the latest of those postings' dates (null when none), from the
// kept sums. Read when the action runs, so postings of other workstations count. Errors reach the
// caller.
struct SaldoZeramento {
    Decimal valor;
    Decimal fino;
    QDate ultimaData;
};
SaldoZeramento SaldoAte(db::Transaction& t, const QString& codEmpresa, const QString& codigo, const QDate& fim);

// How far a quotation action applies its price.
enum class ReplicaCotacao { Selecionado, Marcados, Todos };
// The quotation actions on the rows of `ds` as one unit of the posting services, committed, all
// or nothing: "Selecionado" recalculates visible row `linha` (nothing for the opening row or no
// row), "Marcados" the marked rows (row `linha` alone when none is marked), "Todos" every visible
// row; `preco` is the price per gram (purchase quotation) and `precoFechamento` the closing price
// (sale quotation), 0 for the one not given. A failure is rolled back and shown by `srv`. True
// when stored.
bool AplicaCotacao(ServicosConta& srv, const MemDataSet& ds, int linha, ReplicaCotacao replica,
                   const Decimal& preco, const Decimal& precoFechamento);

// "Limpar Ficha": deletes, one by one through ApagaConta (archive copy, transfer leg, audit row),
// every posting of account `codigo` that belongs to company `codEmpresa`, oldest key first; a leg
// already deleted with its pair is passed over. The first refusal or failure (shown by the
// service) stops it. Returns the number of postings deleted.
int LimpaFicha(ServicosConta& srv, db::Transaction& t, const QString& codEmpresa, const QString& codigo,
               bool* completo = nullptr);

} // namespace MovimentoConta
