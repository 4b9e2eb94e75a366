/*
 * Archives and then deletes one assay inside the shared main transaction. It answers false instead
 * of throwing when the row is already gone or is locked by another workstation.
 */
#include "gold/apagaanalise.h"

#include "core/udm.h"
#include "core/ufuncoes.h"

using namespace Qt::StringLiterals;

bool ApagadorAnalise::apaga(const QString& codEmpresa, const QString& idAnalize) {
    // Read once so that the stored date and time come from the same instant; the time keeps whole
    // seconds only.
    const QDateTime momento = agora();
    db::Transaction& t = dm_.trans();
    try {
        if (!t.isActive())
            t.start();
        db::Query copia(
            t, u"insert into analizeouro_apagados (codempresa, idanalize, data, horario, pesoreal, pesoseco,"
               " pesomolhado, precograma, totalpago, totalinformado, precomil, cliente, garimpo, codusuario, teor,"
               " pesofino, precofino, fundido, precofechamento, codusuarioapagou, dataapagou, horarioapagou)"
               " select codempresa, idanalize, data, horario, pesoreal, pesoseco, pesomolhado, precograma,"
               " totalpago, totalinformado, precomil, cliente, garimpo, codusuario, teor, pesofino, precofino,"
               " fundido, precofechamento, :codusuarioapagou, :dataapagou, :horarioapagou"
               " from analizeouro where codempresa = :codempresa and idanalize = :idanalize"_s);
        copia.bind(u"codusuarioapagou"_s, s_.CodUsuario)
            .bind(u"dataapagou"_s, momento.date())
            .bind(u"horarioapagou"_s, QTime(momento.time().hour(), momento.time().minute(), momento.time().second()))
            .bind(u"codempresa"_s, codEmpresa)
            .bind(u"idanalize"_s, idAnalize);
        copia.execute();
        // With the assay already gone, the copy inserts 0 rows and the delete removes 0; either
        // count other than 1 rolls both back.
        const int copiadas = copia.rowsAffected();
        copia.close();
        // Called between the archive and the delete, so a failure here exercises the rollback of
        // an archive row that was already written.
        if (aposArquivo)
            aposArquivo();
        db::Query apaga(t, u"delete from analizeouro where codempresa = :codempresa and idanalize = :idanalize"_s);
        apaga.bind(u"codempresa"_s, codEmpresa).bind(u"idanalize"_s, idAnalize);
        apaga.execute();
        const int apagadas = apaga.rowsAffected();
        apaga.close();
        if (copiadas != 1 || apagadas != 1) {
            t.rollback();
            return false;
        }
        t.commit();
        return true;
    } catch (const db::Error& e) {
        // Another workstation holds the row in its own deletion: that one goes through.
        try {
            if (t.isActive())
                t.rollback();
        } catch (...) {
        }
        // A lock conflict is answered like an assay that is already deleted; other database errors
        // propagate.
        if (e.isLockConflict())
            return false;
        throw;
    } catch (...) {
        // Any other exception: rollback errors are swallowed so the original one is rethrown.
        try {
            if (t.isActive())
                t.rollback();
        } catch (...) {
        }
        throw;
    }
}
