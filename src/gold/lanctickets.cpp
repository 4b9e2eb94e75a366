/*
 * Computes a gold ticket's purity, fine gold and total, lists its save checks, and writes the
 * ticket as two linked CONTA rows. One row goes on the client's account and one on the bank or
 * cash account. GravadorTicket keeps both ids across saves. grava draws any missing id, reads the
 * clock once, then runs one unit of GravaLancamentos. That unit checks every amount of both legs
 * against its column before writing leg 0 (client) and then leg 1 (bank or cash). existe decides,
 * per id, whether that leg is updated or inserted.
 */
#include "gold/lanctickets.h"

#include "core/mensagens.h"
#include "core/precisaocolunas.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

namespace {

// Both the key generator and the column-size check are asked for this table.
const QString Tabela = QStringLiteral("CONTA");

// True when a row with this id already exists for the company; grava then updates it instead of
// inserting a second row under the same id.
bool existe(db::Transaction& t, const QString& empresa, const QString& id) {
    db::Query q(t, QStringLiteral("select idconta from conta where idconta = :IDCONTA and codempresa = :CODEMPRESA"));
    q.bind(QStringLiteral("IDCONTA"), id).bind(QStringLiteral("CODEMPRESA"), empresa);
    q.execute();
    const bool achou = q.next();
    q.close();
    return achou;
}

} // namespace

// Example with grama 300, mil 350, bruto 10: teor = 30000 / 350 = 85,714... rounded to 85,71. fino
// = 10 x 85,71 / 100 = 8,571 before rounding to Casas::Fino, taken from the rounded teor. total =
// 10 x 300 = 3000.
ValoresTicket CalculaTicket(const Decimal& grama, const Decimal& mil, const Decimal& bruto) {
    const Decimal zero(0), cem(100);
    ValoresTicket v{zero, zero, zero};
    // Any of the three at 0 or below gives three zeros, so a zero mil never reaches the division.
    if (!(grama > zero && mil > zero && bruto > zero))
        return v;
    v.teor = RoundABNT((grama * cem).divide(mil, Casas::Trabalho), 2);
    v.fino = RoundABNT((bruto * v.teor).divide(cem, Casas::Trabalho), Casas::Fino);
    v.total = RoundABNT(bruto * grama, Casas::Dinheiro);
    return v;
}

// The lambdas hold a reference to d, so the list must be run while d lives. The last check fails
// exactly when CalculaTicket would answer zeros.
QList<VerificacaoLanc> VerificacoesTicket(const DadosTicket& d) {
    const Decimal zero(0);
    return {
        {QStringLiteral("Conta Cliente não informada!"), QStringLiteral("ecodCliente"), false,
         [&d] { return d.codCliente.trimmed().isEmpty(); }},
        {QStringLiteral("Conta Banco/Caixa não informada!"), QStringLiteral("ecodCredito"), false,
         [&d] { return d.codCredito.trimmed().isEmpty(); }},
        {QStringLiteral("Histórico não informado!"), QStringLiteral("eHistorico"), false,
         [&d] { return d.historico.trimmed().isEmpty(); }},
        {QStringLiteral("Valores não informados"), QStringLiteral("rbruto"), false,
         [&d, zero] { return !(d.grama > zero) || !(d.mil > zero) || !(d.bruto > zero); }},
    };
}

GravadorTicket::GravadorTicket(TDM& dm, Mensagens& msg, Sessao& s) : dm_(dm), msg_(msg), s_(s) {}

// Reads idCliente and idCredito, so both must already be drawn, as grava does before calling this.
ParametrosSQL GravadorTicket::parametros(const Ticket& t, bool segunda, const QTime& horario) const {
    const auto txt = [](const char* s) { return db::Value(QString::fromLatin1(s)); };
    // The client leg is TIPO1 "D", with CODIGO codCliente and CREDITO_IDCONTA set to idCredito.
    // The bank or cash leg is TIPO1 "C", with CODIGO codCredito and DEBITO_IDCONTA set to
    // idCliente, so each row names the other. DATA and DATADIGITACAO both take the posting date,
    // and TEOR is passed as it stands in t.valores.
    return {
        {QStringLiteral("TIPO1"), segunda ? txt("C") : txt("D")},
        {QStringLiteral("DATA"), s_.DataLancamento},
        {QStringLiteral("TIPO2"), txt("R")},
        {QStringLiteral("TIPO3"), segunda ? txt("B") : txt("C")},
        {QStringLiteral("TIPO4"), segunda ? txt("N") : txt("C")},
        {QStringLiteral("VALOR"), RoundABNT(t.valores.total, Casas::Dinheiro)},
        {QStringLiteral("BRUTO"), RoundABNT(t.bruto, Casas::Fino)},
        {QStringLiteral("MIL"), RoundABNT(t.grama, Casas::Preco)},
        {QStringLiteral("TEOR"), t.valores.teor},
        {QStringLiteral("FINO"), RoundABNT(t.valores.fino, Casas::Fino)},
        {QStringLiteral("HISTORICO"), t.historico},
        {QStringLiteral("CODIGO"), segunda ? t.codCredito.trimmed() : t.codCliente.trimmed()},
        {QStringLiteral("CODUSUARIO"), s_.CodUsuario},
        {QStringLiteral("CODEMPRESA"), s_.CodEmpresa},
        {QStringLiteral("IDCONTA"), segunda ? idCredito : idCliente},
        {QStringLiteral("DATADIGITACAO"), s_.DataLancamento},
        {QStringLiteral("HORARIO"), horario},
        {QStringLiteral("DEBITO_IDCONTA"), segunda ? db::Value(idCliente) : db::Value{}},
        {QStringLiteral("CREDITO_IDCONTA"), segunda ? db::Value{} : db::Value(idCredito)},
        {QStringLiteral("OPERACAO"), txt("L")},
        {QStringLiteral("PRECOFECHAMENTO"), RoundABNT(s_.PrecoFechamento, Casas::Preco)},
    };
}

bool GravadorTicket::grava(const Ticket& t) {
    ServicosConta srv(dm_, msg_, s_);
    // A limit of 0 or below keeps the services' own wait limit.
    if (limiteEsperaMs > 0)
        srv.limiteEspera = std::chrono::milliseconds(limiteEsperaMs);
    // If the second draw fails, the first id stays in its member and is reused on the next
    // attempt.
    try {
        // Drawn once for the window: a save tried again writes the same rows.
        if (idCliente.isEmpty())
            idCliente = dm_.ProximoCodigo(Tabela);
        if (idCredito.isEmpty())
            idCredito = dm_.ProximoCodigo(Tabela);
    } catch (const std::exception& e) {
        // A lost connection is rethrown untouched so the caller can reconnect. Any other error is
        // shown, with the database's own message when it is a db::Error, and grava answers false.
        if (ConexaoBancoPerdida(e))
            throw; // for the reconnection: what was typed stays
        const auto* d = dynamic_cast<const db::Error*>(&e);
        msg_.mostra(Mensagens::Icone::Atencao,
                    TextoComUsuario(s_, d ? d->message() : QString::fromUtf8(e.what())),
                    QStringLiteral("Erro salvando dados"));
        return false;
    }
    // Read once, so both legs and any rerun of the unit share one HORARIO.
    const QTime horario = relogio().time();
    // The unit refuses the save by returning a non-empty message and answers an empty string once
    // both legs are written. The size checks run first, so the first amount that does not fit ends
    // the unit with no row written.
    return srv.GravaLancamentos([&](UnidadeLancamentos& u) -> QString {
        // Each computed amount against its column's declared size, before either leg is written.
        for (int perna = 0; perna < 2; ++perna)
            if (QString fora = ValorForaDaColuna(u.trans(), Tabela, parametros(t, perna == 1, horario));
                !fora.isEmpty())
                return fora;
        for (int perna = 0; perna < 2; ++perna) {
            const bool segunda = perna == 1;
            const QString id = segunda ? idCredito : idCliente;
            // Checked inside the unit's transaction, so a row written by an earlier run of this
            // unit is updated rather than duplicated.
            const bool edita = existe(u.trans(), s_.CodEmpresa, id);
            db::Query q(u.trans(), edita ? SqlUpdateConta() : SqlInsertConta());
            ligaParametros(q, parametros(t, segunda, horario));
            q.execute();
            // Called after each leg's execute and before the next one, so a failure forced on leg
            // 0 happens with the client row already written in the open transaction.
            if (aposLinha)
                aposLinha(perna);
        }
        return {};
    });
}
