/*
 * Loads a posting under check, counts its earlier result rows, and builds and writes the two rows
 * of an assay result. carrega and resultadosLancados only read on the session's main transaction,
 * starting it when idle and leaving it open. grava runs the refusals, asks when resultadosLancados
 * finds earlier results, then hands the rows from linhas to GravadorContas inside one unit,
 * drawing both keys there. idResultado and idDiferenca are cleared on every grava call and set
 * only after a successful write.
 */
#include "gold/conferenciaanalise.h"

#include "accounts/gravalancamento.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

using namespace Qt::StringLiterals;

// Only rounds R to FINO's places; grava compares this value with F and linhas stores it, so the
// check and the stored row agree.
Decimal ResultadoConferencia(const Decimal& r) {
    return RoundABNT(r, Casas::Fino);
}

// Worked: F 5,00 with R 3,50 gives 1,50; R 6,00 gives 1,00; R 0 or below gives 0 whatever F is.
// The result is exact, with no rounding.
Decimal DiferencaConferencia(const Decimal& r, const Decimal& f) {
    if (r.sign() <= 0)
        return Decimal(0);
    if (r < f)
        return f - r;
    if (r > f)
        return r - f;
    return Decimal(0);
}

std::optional<LancamentoConferido> ConferenciaAnalise::carrega(const QString& codEmpresa,
                                                               const QString& idConta) {
    // Reads on the main transaction, starting it when idle; nothing here commits or ends it.
    db::Transaction& t = dm_.trans();
    if (!t.isActive())
        t.start();
    // The company condition sits in the join, so a posting whose CODIGO has no matching person
    // still loads, with NOME read from a null column.
    db::Query q(t, u"select a.*, b.nome from conta a"
                   " left outer join pessoas b on (b.codpessoa = a.codigo and b.codempresa = :codempresa)"
                   " where a.idconta = :idconta and a.codempresa = :codempresa"_s);
    q.bind(u"codempresa"_s, codEmpresa).bind(u"idconta"_s, idConta);
    q.execute();
    if (!q.next())
        return std::nullopt;
    LancamentoConferido l;
    // The trimmed idConta is what resultadosLancados and linhas append to the history texts;
    // HISTORICO itself is kept as stored.
    l.codEmpresa = q.asString(u"CODEMPRESA"_s).trimmed();
    l.idConta = q.asString(u"IDCONTA"_s).trimmed();
    l.codigo = q.asString(u"CODIGO"_s).trimmed();
    l.nome = q.asString(u"NOME"_s).trimmed();
    l.historico = q.asString(u"HISTORICO"_s);
    l.data = q.asDate(u"DATA"_s);
    l.bruto = q.asDecimal(u"BRUTO"_s);
    l.mil = q.asDecimal(u"MIL"_s);
    l.teor = q.asDecimal(u"TEOR"_s);
    l.fino = q.asDecimal(u"FINO"_s);
    return l;
}

int ConferenciaAnalise::resultadosLancados(const LancamentoConferido& l) {
    db::Transaction& t = dm_.trans();
    if (!t.isActive())
        t.start();
    db::Query q(
        t, u"select count(*) as qtd from conta where codempresa = :codempresa and historico = :historico"_s);
    // Counts rows whose HISTORICO is exactly the result prefix plus this posting's id, the text
    // linhas writes in the result row, so each earlier save adds one. Difference rows carry
    // another prefix and are not counted.
    q.bind(u"codempresa"_s, l.codEmpresa).bind(u"historico"_s, textosanalise::HistoricoResultado + l.idConta);
    q.execute();
    return q.next() ? int(q.asInt(u"QTD"_s)) : 0;
}

QList<ParametrosSQL> ConferenciaAnalise::linhas(const LancamentoConferido& l, const Decimal& r,
                                                const Decimal& d, const QString& contaAnalize,
                                                const QString& idResultado,
                                                const QString& idDiferenca) const {
    const Decimal rr = ResultadoConferencia(r);
    // One side for both rows: D when the stored result is below F, C when above. grava never gets
    // here with the two equal, as it returns NadaAGravar first.
    const QString tipo1 = rr < l.fino ? u"D"_s : u"C"_s;
    const QDateTime agora = relogio();
    // Milliseconds are dropped from the injected clock so HORARIO holds whole seconds.
    const QTime horario(agora.time().hour(), agora.time().minute(), agora.time().second());
    const auto linha = [&](const QString& codigo, const Decimal& bruto, const Decimal& fino,
                           const QString& historico, const QString& id) {
        return ParametrosSQL{
            {u"TIPO1"_s, tipo1},
            {u"DATA"_s, s_.DataDigitacao},
            {u"TIPO2"_s, u"O"_s},
            {u"TIPO3"_s, u"C"_s},
            {u"TIPO4"_s, u"C"_s},
            {u"VALOR"_s, Decimal(0)},
            {u"BRUTO"_s, bruto},
            {u"MIL"_s, l.mil},
            {u"TEOR"_s, l.teor},
            {u"FINO"_s, fino},
            {u"HISTORICO"_s, historico + l.idConta},
            {u"CODIGO"_s, codigo},
            {u"CODUSUARIO"_s, s_.CodUsuario},
            {u"CODEMPRESA"_s, l.codEmpresa},
            {u"IDCONTA"_s, id},
            {u"DATADIGITACAO"_s, s_.DataDigitacao},
            {u"HORARIO"_s, horario},
            {u"DEBITO_IDCONTA"_s, db::Value{}},
            {u"CREDITO_IDCONTA"_s, db::Value{}},
            {u"OPERACAO"_s, u"L"_s},
            {u"PRECOFECHAMENTO"_s, db::Value{}},
        };
    };
    // Fixed order: the result row on the posting's own CODIGO with its BRUTO and rounded R, then
    // the difference row on the trimmed assay account with BRUTO 0 and D rounded to FINO's places.
    // Both share side, MIL, TEOR and time.
    return {linha(l.codigo, l.bruto, rr, textosanalise::HistoricoResultado, idResultado),
            linha(contaAnalize.trimmed(), Decimal(0), RoundABNT(d, Casas::Fino),
                  textosanalise::HistoricoDiferenca, idDiferenca)};
}

ConferenciaAnalise::Resultado ConferenciaAnalise::grava(const LancamentoConferido& l, const Decimal& r,
                                                        const Decimal& d, const QString& contaAnalize) {
    // Cleared first so a refused, unchanged, declined or failed save leaves no keys of an earlier
    // save.
    idResultado.clear();
    idDiferenca.clear();
    if (contaAnalize.trimmed().isEmpty()) {
        msg_.mostra(Mensagens::Icone::Atencao, TextoComUsuario(s_, textosanalise::ContaAnalizeFalta),
                    QStringLiteral("Atenção"));
        return Resultado::Recusado;
    }
    const auto recusa = [this](const QString& texto) {
        msg_.mostra(Mensagens::Icone::Atencao, TextoComUsuario(s_, texto), QStringLiteral("Atenção"));
        return Resultado::Recusado;
    };
    const Decimal rr = ResultadoConferencia(r);
    if (r.isNegative())
        return recusa(textosanalise::ResultadoNegativo);
    if (d.isNegative())
        return recusa(textosanalise::DiferencaNegativa);
    // Some gold typed that the stored two places would turn into none.
    if (r.sign() > 0 && rr.sign() == 0)
        return recusa(textosanalise::ResultadoArredondaZero.arg(ptbr::formata(r, 4)));
    // Compared after rounding: with F 5,00, a typed R of 5,004 stores as 5,00 and nothing is
    // written.
    if (rr == l.fino)
        return Resultado::NadaAGravar;
    // Asked only once every refusal has passed; a no answer returns before anything is written.
    if (resultadosLancados(l) > 0 &&
        !msg_.pergunta(TextoComUsuario(s_, textosanalise::JaConferido), QStringLiteral("Confirmação")))
        return Resultado::Desistiu;

    GravadorContas g(dm_, msg_, s_);
    g.prefixoErro.clear();
    g.tituloErro = QStringLiteral("Erro salvando dados");
    g.aposLinha = aposLinha;
    QString idR, idD;
    // Both keys are drawn inside the writer's unit, result first, with the inserts; linhas
    // receives the raw R and D and rounds them itself.
    const bool ok = g.grava([&](UnidadeLancamentos& u) {
        idR = u.proximoCodigo(u"CONTA"_s);
        idD = u.proximoCodigo(u"CONTA"_s);
        QList<LinhaConta> rows;
        for (const ParametrosSQL& p : linhas(l, r, d, contaAnalize, idR, idD))
            rows << LinhaConta{SqlInsertConta(), p, QString()};
        return rows;
    });
    // The writer has already shown the error; the keys stay cleared.
    if (!ok)
        return Resultado::Falhou;
    idResultado = idR;
    idDiferenca = idD;
    return Resultado::Gravado;
}
