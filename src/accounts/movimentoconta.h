#pragma once
// The account movement search without widgets: one holder's postings in a period with the
// "Tipo" / "Moeda" / reversal filters, the opening balance (the same "Tipo" and "Moeda", never the
// reversal filter), the opening row, the retention of money debits against their closing price,
// the running money and fine subtotals, the average purity of the account's gold and the summary
// of payments and gold entries the spreadsheet export reads. Every value is bound.

#include "accounts/extrato.h"
#include "core/db/database.h"
#include "core/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

class MemDataSet;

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
// The opening's filter (company, account, "Tipo", "Moeda").
FiltroExtrato Filtro(const ParametrosMovimentoConta& p);
// The walk: every row counts, credits add and any other kind subtracts; SUBTOTALR and SUBTOTALO.
PoliticaExtrato Politica();
// Average purity: signed fine / signed gross over the account's gold postings of the company (no
// date); 0 unless both sums are above 0 or when the query fails.
Decimal MediaFino(db::Transaction& t, const QString& codEmpresa, const QString& codigo);
// The retention of one row: for OPERACAO "L" or "R" on a money debit, VALORVENDA is
// PRECOFECHAMENTO x FINO rounded to cents and RETENCAO = VALORVENDA - VALOR; false otherwise.
bool Retencao(const QString& operacao, const QString& tipo1, const QString& tipo2, const Decimal& precoFechamento,
              const Decimal& fino, const Decimal& valor, Decimal& valorVenda, Decimal& retencao);
// The summary (qrResumoPagEnt): 'A' the linked account's balance before the start date (only
// with a start date and a linked account), 'P' the account's money debits per date and MIL in the
// period, 'E' the linked account's gold credits per date and MIL; reversed and reversing rows left
// out of 'P' and 'E'. Columns TIPO, DATA, VALOR, FINO, MIL ordered by DATA.
void ResumoPagEnt(db::Transaction& t, const ParametrosMovimentoConta& p, MemDataSet& ds);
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

} // namespace MovimentoConta
