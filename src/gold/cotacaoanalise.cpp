/*
 * Writes one price, chosen by mode, into ANALIZEOURO, PARAMETROS or CONTA on the main transaction
 * and commits it; modes outside 0 to 3 return before the transaction is touched.
 */
#include "gold/cotacaoanalise.h"

#include "core/udm.h"
#include "core/ufuncoes.h"

using namespace Qt::StringLiterals;

void GravaCotacao(TDM& dm, const Sessao& s, int tipo, const QDate& data, const Decimal& valor,
                  bool atualizaLancamentos) {
    if (tipo < 0 || tipo > 3)
        return;
    // Rounded once up front, so every statement of the mode writes the same value.
    const Decimal preco = RoundABNT(valor, Casas::Preco);
    db::Transaction& t = dm.trans();
    try {
        if (!t.isActive())
            t.start();
        switch (tipo) {
        case 0: {
            QString sql = u"update analizeouro set precofino = :precofino where codempresa = :codempresa "
                          "and data = :data"_s;
            // The user condition and its bind are guarded by the same flag, keeping the named
            // parameters and the binds in step.
            const bool porUsuario = s.AnlzPorUsuario == QLatin1String("S");
            if (porUsuario)
                sql += u" and codusuario = :codusuario"_s;
            db::Query q(t, sql);
            q.bind(u"precofino"_s, preco).bind(u"codempresa"_s, s.CodEmpresa).bind(u"data"_s, data);
            if (porUsuario)
                q.bind(u"codusuario"_s, s.CodUsuario);
            q.execute();
            break;
        }
        case 1: {
            db::Query q(t, u"update PARAMETROS set PRECOMILPADRAO = :PRECOMILPADRAO, DATAMILPADRAO = :DATAMILPADRAO "
                           "where CODEMPRESA = :CODEMPRESA"_s);
            // DATAMILPADRAO takes the session's posting date, not the date argument.
            q.bind(u"PRECOMILPADRAO"_s, preco)
                .bind(u"DATAMILPADRAO"_s, s.DataLancamento)
                .bind(u"CODEMPRESA"_s, s.CodEmpresa);
            q.execute();
            break;
        }
        default: {
            db::Query q(t, u"update PARAMETROS set PRECO_FECHAMENTO = :PRECO_FECHAMENTO where CODEMPRESA = :CODEMPRESA"_s);
            q.bind(u"PRECO_FECHAMENTO"_s, preco).bind(u"CODEMPRESA"_s, s.CodEmpresa);
            q.execute();
            // Mode 2, or mode 3 without atualizaLancamentos, only sets the company parameter; the
            // date's CONTA rows change only for mode 3 when asked, in the same transaction.
            if (tipo == 3 && atualizaLancamentos) {
                db::Query c(t, u"update CONTA set PRECOFECHAMENTO = :PRECOFECHAMENTO where CODEMPRESA = :CODEMPRESA "
                               "and DATA = :DATA"_s);
                c.bind(u"PRECOFECHAMENTO"_s, preco).bind(u"CODEMPRESA"_s, s.CodEmpresa).bind(u"DATA"_s, data);
                c.execute();
            }
            break;
        }
        }
        t.commit();
    } catch (...) {
        // The rollback has its own catch so a failure there cannot replace the original exception,
        // which is rethrown.
        try {
            if (t.isActive())
                t.rollback();
        } catch (...) {
        }
        throw;
    }
}
