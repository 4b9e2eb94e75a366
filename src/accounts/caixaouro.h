#pragma once
// The gold cash book's search without widgets: the gold postings of one period that count in the
// cash (TIPO2 "O", stored TIPO4 "C"), never those of the remittance list, the closing, ticket or
// safe account, optionally only those whose gross weight or fine gold, written as text, begins
// with a typed value; FINO and BRUTO signed (negative for a debit); the opening balance of gross
// and fine gold (only with a start date; gold postings outside the cash count there too) and the
// running fine gold in SUBTOTALGERALF.

#include "accounts/extrato.h"

#include <QDate>
#include <QString>
#include <QStringList>

class MemDataSet;

struct ParametrosCaixaOuro {
    QString codEmpresa;
    QStringList contasExcluidas; // the remittance list (CodigosContaLista) and the closing, ticket and
                                 // safe accounts that are not empty
};

struct FiltroCaixaOuro {
    QDate inicio; // invalid: no lower bound and no opening balance
    QDate fim;    // invalid: no upper bound
    Decimal bruto; // above 0: gross weight as text begins with it
    Decimal fino;  // above 0: fine gold likewise
};

class CaixaOuro {
public:
    static QString SqlBase();
    // The excluded accounts of the session's parameters.
    static QStringList ContasExcluidas(const QString& contaRemessaOuro, const QString& contaFechamento,
                                       const QString& contaTicket, const QString& contaCofre);
    static FiltroExtrato FiltroSaldo(const ParametrosCaixaOuro& p);
    // The grid: every row counts, signed values, from the opening, SUBTOTALGERALF the running fine.
    static PoliticaExtrato PoliticaGrade();
    // The statement: TIPO4 "C" and TIPO1 "C" or "D", signed; SUBTOTALO gross, SUBTOTALF fine.
    static PoliticaExtrato PoliticaRelatorio();
    // The search into `ds` (structure from the query the first time; the marks kept by IDCONTA).
    // Runs on `t` (started when inactive); database errors are raised.
    static TotaisExtrato Busca(db::Transaction& t, MemDataSet& ds, const ParametrosCaixaOuro& p,
                               const FiltroCaixaOuro& f);
};
