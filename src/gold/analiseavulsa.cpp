/*
 * Works out the manual melted-gold entry and saves it. CalculaTotaisAvulso and CalculaTeorAvulso
 * fill the derived fields from what was typed, and VerificaAvulso refuses a row by its rounded
 * values. GravadorAvulso::grava runs that check again before inserting, so a refused row never
 * reaches the database. LimpaAposGravarAvulso and CancelaAvulso reset the values after a save or a
 * cancel.
 */
#include "gold/analiseavulsa.h"

#include "core/udm.h"
#include "core/ufuncoes.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Places of the three stored weights: PESOREAL, PESOSECO and PESOMOLHADO.
constexpr int CasasPeso = 2;
constexpr int CasasTeorGravado = 2;  // TEOR NUMERIC(15,2)
constexpr int CasasPesoFino = 4;     // PESOFINO NUMERIC(15,4)

} // namespace

void CalculaTotaisAvulso(ValoresAvulso& v) {
    // Example: Preço Fino 300 and Peso real 2 give Total Pago 600; with Preço mil 400, Total Fino
    // is 600 / 400 = 1.5.
    v.totalPago = v.precoFino * v.pesoReal;
    if (v.totalPago.sign() > 0 && v.precoMil.sign() > 0)
        v.totalFino = v.totalPago.divide(v.precoMil, Casas::Trabalho);
}

void CalculaTeorAvulso(ValoresAvulso& v, const Decimal& parametro1, const Decimal& parametro2) {
    if (v.pesoLiquido.sign() > 0 && v.pesoSolido.sign() > 0)
        v.teor = v.pesoLiquido.divide(v.pesoSolido, Casas::Trabalho) * parametro1 - parametro2;
}

QString VerificaAvulso(const ValoresAvulso& v) {
    // Checked after rounding to the stored places, so a Peso real of 0.004 counts as 0 and is
    // refused although it is positive.
    if (RoundABNT(v.pesoReal, CasasPeso).sign() <= 0)
        return textosanalise::AvulsoRealZero;
    if (RoundABNT(v.totalPago, Casas::Dinheiro).sign() <= 0)
        return textosanalise::AvulsoPagoZero;
    return {};
}

void LimpaAposGravarAvulso(ValoresAvulso& v, const QDate& hoje) {
    v.data = hoje;
    v.precoFino = v.precoMil = v.pesoReal = v.totalFino = v.totalPago = Decimal(0);
}

void CancelaAvulso(ValoresAvulso& v, const QDate& hoje) {
    // Rebuilt from the default values; the date is set afterwards because a default-constructed
    // QDate is invalid.
    v = ValoresAvulso{};
    v.data = hoje;
}

QString GravadorAvulso::grava(const ValoresAvulso& v) {
    const QString recusa = VerificaAvulso(v);
    // The refusal is raised before the transaction is touched, so nothing is started or rolled
    // back for it.
    if (!recusa.isEmpty())
        throw std::invalid_argument(recusa.toStdString());
    db::Transaction& t = dm_.trans();
    try {
        // Reuses the main transaction when it is already open; the commit below ends it either
        // way.
        if (!t.isActive())
            t.start();
        // No IDANALIZE: the insert trigger takes it from GEN_ANALIZEOURO_ID, the same source as
        // the assay screen, so neither takes the other's next number.
        db::Query q(t, u"insert into analizeouro (codempresa, pesoreal, data, totalpago, precomil, pesofino,"
                       " precofino, pesoseco, pesomolhado, teor, cliente, garimpo, codusuario, fundido)"
                       " values (:codempresa, :pesoreal, :data, :totalpago, :precomil, :pesofino, :precofino,"
                       " :pesoseco, :pesomolhado, :teor, :cliente, :garimpo, :codusuario, '2')"
                       " returning idanalize"_s);
        q.bind(u"codempresa"_s, s_.CodEmpresa)
            .bind(u"pesoreal"_s, RoundABNT(v.pesoReal, CasasPeso))
            .bind(u"data"_s, v.data)
            .bind(u"totalpago"_s, RoundABNT(v.totalPago, Casas::Dinheiro))
            .bind(u"precomil"_s, RoundABNT(v.precoMil, Casas::Preco))
            .bind(u"pesofino"_s, RoundABNT(v.totalFino, CasasPesoFino))
            .bind(u"precofino"_s, RoundABNT(v.precoFino, Casas::Preco))
            .bind(u"pesoseco"_s, RoundABNT(v.pesoSolido, CasasPeso))
            .bind(u"pesomolhado"_s, RoundABNT(v.pesoLiquido, CasasPeso))
            .bind(u"teor"_s, RoundABNT(v.teor, CasasTeorGravado))
            .bind(u"cliente"_s, v.cliente)
            .bind(u"garimpo"_s, v.garimpo)
            .bind(u"codusuario"_s, s_.CodUsuario);
        q.execute();
        const QString id = q.asString(u"IDANALIZE"_s).trimmed();
        q.close();
        t.commit();
        return id;
    } catch (...) {
        // A failing rollback is swallowed so that the error that caused it is the one rethrown.
        try {
            if (t.isActive())
                t.rollback();
        } catch (...) {
        }
        throw;
    }
}
