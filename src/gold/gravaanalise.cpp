/*
 * Turns the figures of a gold analysis into the values stored in ANALIZEOURO, checks them before
 * saving, and writes one row. ValoresGravados rounds each figure to its column's scale. validacao
 * settles the amount paid and refuses the first bad weight, purity or price, naming the field to
 * focus. GravadorAnalise::CarregaPrecoFinoDia puts the day's fine price into the session. grava
 * builds its values from that price, checks they fit the columns, records the day's default MIL
 * price once per day, then inserts and commits. Any failure rolls back and rethrows, and the
 * session changes only after a commit.
 */
#include "gold/gravaanalise.h"

#include "core/precisaocolunas.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

using namespace Qt::StringLiterals;

namespace {

// Scale of PESOREAL, PESOSECO and PESOMOLHADO.
constexpr int CasasPeso = 2;
constexpr int CasasPesoFino = 4; // PESOFINO NUMERIC(15,4)
constexpr int CasasTeorGravado = 2; // TEOR NUMERIC(15,2)

// Never throws, so the exception grava rethrows is not replaced by a failing rollback.
void desfaz(db::Transaction& t) noexcept {
    try {
        if (t.isActive())
            t.rollback();
    } catch (...) {
    }
}

} // namespace

// "0" is kept as it is. Any other state is set by the liquid weight: positive gives "2", zero or
// negative gives "1". Example: state "1" with 3.5 gives "2".
QString EstadoFundido(const QString& estado, const Decimal& pesoLiquido) {
    if (estado == QLatin1String("0"))
        return u"0"_s;
    return pesoLiquido.sign() > 0 ? u"2"_s : u"1"_s;
}

LinhaAnalise ValoresGravados(const ValoresAnalise& v, const Decimal& totalInformado, const QString& estado,
                             const Decimal& precoFinoDia) {
    LinhaAnalise l;
    l.PESOREAL = RoundABNT(v.pesoReal, CasasPeso);
    l.PESOSECO = RoundABNT(v.pesoSolido, CasasPeso);
    l.PESOMOLHADO = RoundABNT(v.pesoLiquido, CasasPeso);
    l.PRECOGRAMA = RoundABNT(v.grama, Casas::Preco);
    // The amount shown (two decimals) is the amount stored.
    l.TOTALPAGO = RoundABNT(v.total, Casas::Dinheiro);
    l.PRECOMIL = RoundABNT(v.ouroMil, Casas::Preco);
    l.TEOR = RoundABNT(v.teor, CasasTeorGravado);
    // Computed from the unrounded real weight and purity, so it does not carry the rounding of
    // PESOREAL and TEOR.
    l.PESOFINO = RoundABNT(Centesimo(v.pesoReal * v.teor), CasasPesoFino);
    l.PRECOFINO = RoundABNT(precoFinoDia, Casas::Preco);
    l.FUNDIDO = EstadoFundido(estado, v.pesoLiquido);
    l.TOTALINFORMADO = RoundABNT(totalInformado, Casas::Dinheiro);
    return l;
}

ValidacaoAnalise validacao(const ValoresAnalise& v, bool informaPago,
                           const std::function<std::optional<Decimal>(const Decimal&)>& pedeValorPago) {
    using namespace textosanalise;
    ValidacaoAnalise r;
    Decimal pago;
    // The amount is asked for only when the screen wants it and a callback exists. A missing
    // answer, zero or a negative amount falls back to the computed total. Example: a total of 1500
    // with an answer of 0 gives a pago of 1500.
    if (informaPago && pedeValorPago)
        if (const auto p = pedeValorPago(v.total))
            pago = *p;
    if (pago.sign() <= 0)
        pago = v.total;
    // Set before the checks, so a refused result also carries the amount.
    r.pago = pago;
    // Records the first failing check and returns a copy of the result. The order of the checks
    // below therefore decides which message and focus the user gets.
    auto falha = [&r](const QString& texto, const QString& titulo, CampoAnalise foco) {
        r.mensagem = texto;
        r.titulo = titulo;
        r.foco = foco;
        return r;
    };
    if (v.pesoReal.sign() <= 0)
        return falha(RealZeroGravar, Atencao, CampoAnalise::PesoReal);
    if (v.pesoSolido.sign() <= 0)
        return falha(SolidoZeroGravar, TituloSolido, CampoAnalise::PesoSolido);
    // The walk refuses it on leaving P. Real, but F2 saves from any field: never pay for weight
    // that was not weighed.
    if (v.pesoReal > v.pesoSolido)
        return falha(RealMaiorSolido, Atencao, CampoAnalise::PesoReal);
    if (v.teor.sign() <= 0)
        return falha(TeorZeroGravar, Atencao, CampoAnalise::PesoLiquido);
    if (v.grama.sign() <= 0)
        return falha(GramaZeroGravar, Atencao, CampoAnalise::OuroMil);
    r.ok = true;
    return r;
}

Decimal GravadorAnalise::CarregaPrecoFinoDia() {
    // Reset first, so a day with no melted analysis, or only null prices, leaves 0 rather than an
    // earlier day's price.
    s_.PrecoFinoDia = Decimal(0);
    db::Transaction& t = dm_.trans();
    if (!t.isActive())
        t.start();
    db::Query q(t, u"select max(precofino) as precofino from analizeouro where codempresa = :codempresa "
                   "and fundido <> '0' and data = :data"_s);
    q.bind(u"codempresa"_s, s_.CodEmpresa).bind(u"data"_s, s_.DataLancamento);
    q.execute();
    if (q.next() && !q.isNull(u"PRECOFINO"_s))
        s_.PrecoFinoDia = q.asDecimal(u"PRECOFINO"_s);
    return s_.PrecoFinoDia;
}

QString GravadorAnalise::grava(const ValoresAnalise& v, const QString& cliente, const QString& garimpo,
                               const QString& estado, const Decimal& totalInformado) {
    // Uses the session's fine price as it stands, so CarregaPrecoFinoDia must have run for the
    // launch date.
    const LinhaAnalise l = ValoresGravados(v, totalInformado, estado, s_.PrecoFinoDia);
    const QDateTime momento = agora();
    // The session's default-MIL date is not the launch date, so this save may set the day's price.
    const bool primeiraDoDia = s_.DataLancamento != s_.DataMilPadrao;
    db::Transaction& t = dm_.trans();
    QString id;
    std::optional<std::pair<Decimal, QDate>> cotacaoGravada;
    try {
        if (!t.isActive())
            t.start();
        // What the weights and prices give must fit the columns, or nothing is written.
        ConfereValoresColunas(t, u"ANALIZEOURO"_s,
                              {{u"PESOREAL"_s, l.PESOREAL},
                               {u"PESOSECO"_s, l.PESOSECO},
                               {u"PESOMOLHADO"_s, l.PESOMOLHADO},
                               {u"PRECOGRAMA"_s, l.PRECOGRAMA},
                               {u"TOTALPAGO"_s, l.TOTALPAGO},
                               {u"PRECOMIL"_s, l.PRECOMIL},
                               {u"TEOR"_s, l.TEOR},
                               {u"PESOFINO"_s, l.PESOFINO},
                               {u"PRECOFINO"_s, l.PRECOFINO},
                               {u"TOTALINFORMADO"_s, l.TOTALINFORMADO}});
        if (primeiraDoDia) {
            // Only while the stored date is another one: of two counters starting the day, one
            // writes the price. A counter that finds the row held by the other leaves it to it.
            bool gravou = false;
            // The savepoint limits a lock conflict to undoing this update, so the insert still
            // goes ahead. Any other error leaves through the outer catch.
            t.savepoint(u"PRECOMILPADRAO"_s);
            try {
                db::Query q(t, u"update PARAMETROS set PRECOMILPADRAO = :PRECOMILPADRAO, "
                               "DATAMILPADRAO = :DATAMILPADRAO where CODEMPRESA = :CODEMPRESA "
                               "and (DATAMILPADRAO is null or DATAMILPADRAO <> :DATAMILPADRAO)"_s);
                q.bind(u"PRECOMILPADRAO"_s, l.PRECOMIL)
                    .bind(u"DATAMILPADRAO"_s, s_.DataLancamento)
                    .bind(u"CODEMPRESA"_s, s_.CodEmpresa);
                q.execute();
                // No row changed means another counter already stored today's date, or the update
                // lost the lock.
                gravou = q.rowsAffected() > 0;
                t.releaseSavepoint(u"PRECOMILPADRAO"_s);
            } catch (const db::Error& e) {
                if (!e.isLockConflict())
                    throw;
                t.rollbackToSavepoint(u"PRECOMILPADRAO"_s);
            }
            if (gravou) {
                cotacaoGravada = std::pair(v.ouroMil, s_.DataLancamento);
            } else {
                // Takes the stored price only when it is dated today, so the session follows the
                // counter that wrote it.
                db::Query q(t, u"select PRECOMILPADRAO, DATAMILPADRAO from PARAMETROS where CODEMPRESA = :CODEMPRESA"_s);
                q.bind(u"CODEMPRESA"_s, s_.CodEmpresa);
                q.execute();
                if (q.next() && q.asDate(u"DATAMILPADRAO"_s) == s_.DataLancamento)
                    cotacaoGravada = std::pair(q.asDecimal(u"PRECOMILPADRAO"_s), s_.DataLancamento);
            }
        }
        if (antesDoInsert)
            antesDoInsert();
        db::Query q(t, u"insert into ANALIZEOURO (CODEMPRESA, DATA, HORARIO, PESOREAL, PESOSECO, PESOMOLHADO, "
                       "PRECOGRAMA, TOTALPAGO, PRECOMIL, CLIENTE, GARIMPO, CODUSUARIO, TEOR, PESOFINO, PRECOFINO, "
                       "FUNDIDO, TOTALINFORMADO) values (:CODEMPRESA, :DATA, :HORARIO, :PESOREAL, :PESOSECO, "
                       ":PESOMOLHADO, :PRECOGRAMA, :TOTALPAGO, :PRECOMIL, :CLIENTE, :GARIMPO, :CODUSUARIO, :TEOR, "
                       ":PESOFINO, :PRECOFINO, :FUNDIDO, :TOTALINFORMADO) RETURNING IDANALIZE"_s);
        q.bind(u"CODEMPRESA"_s, s_.CodEmpresa)
            .bind(u"DATA"_s, momento.date())
            .bind(u"HORARIO"_s, QTime(momento.time().hour(), momento.time().minute(), momento.time().second()))
            .bind(u"PESOREAL"_s, l.PESOREAL)
            .bind(u"PESOSECO"_s, l.PESOSECO)
            .bind(u"PESOMOLHADO"_s, l.PESOMOLHADO)
            .bind(u"PRECOGRAMA"_s, l.PRECOGRAMA)
            .bind(u"TOTALPAGO"_s, l.TOTALPAGO)
            .bind(u"PRECOMIL"_s, l.PRECOMIL)
            .bind(u"CLIENTE"_s, cliente)
            .bind(u"GARIMPO"_s, garimpo)
            .bind(u"CODUSUARIO"_s, s_.CodUsuario)
            .bind(u"TEOR"_s, l.TEOR)
            .bind(u"PESOFINO"_s, l.PESOFINO)
            .bind(u"PRECOFINO"_s, l.PRECOFINO)
            .bind(u"FUNDIDO"_s, l.FUNDIDO)
            .bind(u"TOTALINFORMADO"_s, l.TOTALINFORMADO);
        q.execute();
        id = q.asString(u"IDANALIZE"_s).trimmed();
        q.close();
        t.commit();
    } catch (...) {
        desfaz(t);
        throw;
    }
    // Updated only after the commit, so a failed save leaves the session on the previous date and
    // the next save tries again.
    if (cotacaoGravada) {
        s_.PrecoMilPadrao = cotacaoGravada->first;
        s_.DataMilPadrao = cotacaoGravada->second;
    }
    return id;
}
