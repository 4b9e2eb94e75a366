/*
 * Changes the state of payment orders (OPS) and of their financial liquidations, and writes the
 * matching postings to CONTA. Each batch operation first keeps only the marked orders in an
 * allowed state, asks for confirmation, and then runs inside a ServicosConta unit. Inside that
 * unit, each update is guarded by the state it expects, so an order changed at another station
 * affects no row and the whole unit is refused with TextoOPAlterada. Closing writes payment and
 * fee rows through posta; cancelling or deleting a closed order with a debit account removes them.
 * For a liquidation, PreparaLiquidacao gathers the members, VerificaLiquidacao checks the required
 * fields, GravaLiquidacao claims the members and stores the header, and ConfirmaLiquidacao and
 * CancelaLiquidacao move its state.
 */
#include "payorders/servicosop.h"

#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/mensagens.h"
#include "core/precisaocolunas.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

#include <optional>

namespace {

constexpr int TamanhoHistorico = 100; // CONTA.HISTORICO VARCHAR(100)

const QString Atencao = QStringLiteral("Atenção");

// The stored order a guarded update returns.
struct OrdemGravada {
    // Debit and credit codes are trimmed by leOrdem, so an all-blank code counts as no account.
    QString codOps, remetente, favorecido, debito, credito;
    Decimal valor, taxa, fino, mil;
    // State before the guarded update, read through OLD.SITUACAO in ColunasRetorno.
    int situacaoAnterior = 0;
};

// Appended to each guarded OPS update so the same statement both changes the state and returns the
// stored values the postings need. Values come from the database, not from the marked list, which
// may be stale.
const QString ColunasRetorno =
    QStringLiteral(" RETURNING CODOPS, VALOR, TAXA, FINO, MIL, REMETENTE, FAVORECIDO, DEBITO_CODIGO,"
                   " CREDITO_CODIGO, OLD.SITUACAO AS SITUACAOANTERIOR");

OrdemGravada leOrdem(const db::Query& q) {
    OrdemGravada o;
    o.codOps = q.asString("CODOPS");
    o.valor = q.asDecimal("VALOR");
    o.taxa = q.asDecimal("TAXA");
    o.fino = q.asDecimal("FINO");
    o.mil = q.asDecimal("MIL");
    o.remetente = q.asString("REMETENTE");
    o.favorecido = q.asString("FAVORECIDO");
    o.debito = q.asString("DEBITO_CODIGO").trimmed();
    o.credito = q.asString("CREDITO_CODIGO").trimmed();
    o.situacaoAnterior = int(q.asInt("SITUACAOANTERIOR"));
    return o;
}

// One posting row of an order.
struct LinhaOP {
    // Defaults: tipo3 "C" and operacao "O". Fechar replaces tipo3 only on the fee-account row;
    // Ajustar uses operacao "L".
    QString tipo1, codigo, tipo3 = QStringLiteral("C"), historico, operacao = QStringLiteral("O");
    Decimal valor, mil, fino;
    QDate data, dataDigitacao;
};

} // namespace

QString SqlInsertContaOP() {
    return QStringLiteral(
        "insert into conta (TIPO1, DATA, TIPO2, TIPO3, TIPO4, VALOR, BRUTO, MIL, TEOR, FINO, HISTORICO,"
        " CODIGO, CODUSUARIO, CODEMPRESA, IDCONTA, DATADIGITACAO, HORARIO, DEBITO_IDCONTA, CODOPS,"
        " CREDITO_IDCONTA, OPERACAO) values (:TIPO1, :DATA, :TIPO2, :TIPO3, :TIPO4, :VALOR, :BRUTO,"
        " :MIL, :TEOR, :FINO, :HISTORICO, :CODIGO, :CODUSUARIO, :CODEMPRESA, :IDCONTA,"
        " :DATADIGITACAO, :HORARIO, :DEBITO_IDCONTA, :CODOPS, :CREDITO_IDCONTA, :OPERACAO)");
}

QString HistoricoOP(const QString& prefixo, const QString& remetente, const QString& favorecido,
                    const QString& codOps) {
    // Example: prefix "Pag. OP: ", remitter "A", payee "B" and order "12" give "Pag. OP: A / B
    // Nº:12". The result is cut to TamanhoHistorico characters so it fits the column.
    return (prefixo + remetente + QStringLiteral(" / ") + favorecido + QStringLiteral(" Nº:") + codOps)
        .left(TamanhoHistorico);
}

Decimal FinoTaxaOP(const Decimal& taxa, const Decimal& mil) {
    // A zero or negative mil gives a zero Decimal instead of dividing. Otherwise taxa is divided
    // by mil, so a fee of 5 over mil 100 gives 0.05.
    if (mil.sign() <= 0)
        return Decimal();
    return taxa.divide(mil, 2);
}

QString TextoOPAlterada(const QString& codOps) {
    return QStringLiteral("OP ") + codOps + QStringLiteral(" foi alterada ou excluída em outra estação.");
}

ServicosOP::ServicosOP(TDM& dm, Mensagens& msg, const Sessao& s) : dm_(dm), msg_(msg), s_(s) {}

namespace {

// Writes one posting row of order `o` through the statement `ins` (reused for every row).
void posta(UnidadeLancamentos& u, db::Query& ins, const Sessao& s, const QDateTime& agora,
           const OrdemGravada& o, const LinhaOP& l) {
    // All three amounts are rounded to two places before being checked against the CONTA columns
    // and bound, so the checked values are the ones stored.
    const Decimal valor = RoundABNT(l.valor, 2), mil = RoundABNT(l.mil, 2), fino = RoundABNT(l.fino, 2);
    ConfereValoresColunas(u.trans(), QStringLiteral("CONTA"),
                          {{QStringLiteral("VALOR"), valor}, {QStringLiteral("MIL"), mil}, {QStringLiteral("FINO"), fino}});
    ins.bind("TIPO1", l.tipo1)
        .bind("DATA", l.data)
        .bind("TIPO2", QStringLiteral("R"))
        .bind("TIPO3", l.tipo3)
        .bind("TIPO4", QStringLiteral("C"))
        .bind("VALOR", valor)
        .bind("BRUTO", Decimal())
        .bind("MIL", mil)
        .bind("TEOR", Decimal())
        .bind("FINO", fino)
        .bind("HISTORICO", l.historico)
        .bind("CODIGO", l.codigo)
        .bind("CODUSUARIO", s.CodUsuario)
        .bind("CODEMPRESA", s.CodEmpresa)
        .bind("IDCONTA", u.proximoCodigo(QStringLiteral("CONTA")))
        .bind("DATADIGITACAO", l.dataDigitacao)
        .bind("HORARIO", agora.time())
        .bind("DEBITO_IDCONTA", db::Value{})
        .bind("CODOPS", o.codOps)
        .bind("CREDITO_IDCONTA", db::Value{})
        .bind("OPERACAO", l.operacao);
    ins.execute();
}

// The kind of the fee account (its PESSOAS.TIPO), "C" when the account is not found or blank.
QString tipoConta(db::Transaction& t, const QString& empresa, const QString& codigo) {
    db::Query q(t, QStringLiteral("select TIPO from PESSOAS where CODEMPRESA = :e and CODPESSOA = :c"));
    q.bind("e", empresa).bind("c", codigo);
    q.execute();
    // A missing person, or one with a blank TIPO, falls through to "C".
    if (q.next()) {
        const QString tipo = q.asString("TIPO").trimmed();
        if (!tipo.isEmpty())
            return tipo;
    }
    return QStringLiteral("C");
}

void apagaPostagens(db::Transaction& t, const QString& empresa, const QString& codOps) {
    // Removes every posting of the order in that company, whatever its kind.
    db::Query d(t, QStringLiteral("delete from CONTA where CODOPS = :c and CODEMPRESA = :e"));
    d.bind("c", codOps).bind("e", empresa);
    d.execute();
}

// A refusal raised from a step: undoes the whole unit.
struct Recusa {
    QString texto;
};

} // namespace

bool ServicosOP::lote(const QList<MarcadaOP>& qualificadas, const Passo& passo, const QString& fim) {
    ServicosConta sc(dm_, msg_, s_);
    const int n = int(qualificadas.size());
    // Steps run in the order of the list. The first Recusa stops the loop, and its text becomes
    // the unit's refusal. progresso receives the 1-based count and the total after each step that
    // succeeds.
    const bool ok = sc.GravaLancamentos([&](UnidadeLancamentos&) -> QString {
        int i = 0;
        try {
            for (const MarcadaOP& m : qualificadas) {
                passo(m.codOps);
                if (progresso)
                    progresso(++i, n);
            }
        } catch (const Recusa& r) {
            return r.texto;
        }
        return {};
    });
    // gravado and the "n + fim" message only follow a unit that succeeded. The count is the number
    // of qualifying orders, not the number marked.
    if (ok) {
        if (gravado)
            gravado();
        msg_.mostra(Mensagens::Icone::Atencao, QString::number(n) + fim, Atencao);
    }
    return ok;
}

bool ServicosOP::Confirmar(const QList<MarcadaOP>& marcadas) {
    QList<MarcadaOP> q;
    // Only open orders (state 0) qualify; all others are dropped without a message.
    for (const MarcadaOP& m : marcadas)
        if (m.situacao == 0)
            q << m;
    if (q.isEmpty()) {
        msg_.mostra(Mensagens::Icone::Atencao,
                    QStringLiteral("Não existem OPS marcadas passiveis de serem confirmadas."), Atencao);
        return false;
    }
    if (!msg_.pergunta(QStringLiteral("Confirmar envio das ") + QString::number(q.size()) +
                           QStringLiteral(" OP(S) Marcada(s)?"),
                       Atencao))
        return false;
    db::Transaction& t = dm_.trans();
    return lote(
        q,
        [&](const QString& cod) {
            // The state guard turns an order already confirmed, closed or cancelled elsewhere into
            // zero affected rows, which refuses the whole batch.
            db::Query u(t, QStringLiteral("update OPS set SITUACAO = 1 where CODEMPRESA = :e and CODOPS = :c"
                                          " and COALESCE(SITUACAO, 0) = 0"));
            u.bind("e", s_.CodEmpresa).bind("c", cod);
            u.execute();
            if (u.rowsAffected() != 1)
                throw Recusa{TextoOPAlterada(cod)};
        },
        QStringLiteral(" OPS Confirmada(s) "));
}

bool ServicosOP::Fechar(const QList<MarcadaOP>& marcadas) {
    QList<MarcadaOP> q;
    QString semMil;
    for (const MarcadaOP& m : marcadas) {
        // Open and confirmed orders (0 and 1) qualify. Any qualifying order with a debit account
        // and no positive fino blocks the whole close before the confirmation question, and every
        // such order is listed.
        if (m.situacao != 0 && m.situacao != 1)
            continue;
        q << m;
        if (!EstaVazio(m.debitoCodigo) && m.fino.sign() <= 0)
            semMil += m.codOps + QLatin1Char('\n');
    }
    if (q.isEmpty()) {
        msg_.mostra(Mensagens::Icone::Atencao, QStringLiteral("Não existem OPS a serem Fechadas"), Atencao);
        return false;
    }
    const QString TextoSemMil = QStringLiteral("OPS sem Valor de Mil Informado\n");
    if (!semMil.isEmpty()) {
        msg_.mostra(Mensagens::Icone::Atencao, TextoSemMil + semMil, Atencao);
        return false;
    }
    if (!msg_.pergunta(QStringLiteral("Confirma Fechar ") + QString::number(q.size()) +
                           QStringLiteral(" OPS Marcadas?"),
                       Atencao))
        return false;
    db::Transaction& t = dm_.trans();
    std::optional<db::Query> ins;
    QString tipoTaxa;
    const QDateTime agora = relogio();
    ServicosConta sc(dm_, msg_, s_);
    const int n = int(q.size());
    // The insert statement is built inside the unit and reused for every row. The fee account's
    // kind is looked up once per unit, and only when a fee account is set.
    const bool ok = sc.GravaLancamentos([&](UnidadeLancamentos& u) -> QString {
        ins.emplace(t, SqlInsertContaOP());
        if (!EstaVazio(s_.ContaTaxaOps))
            tipoTaxa = tipoConta(t, s_.CodEmpresa, s_.ContaTaxaOps.trimmed());
        int i = 0;
        for (const MarcadaOP& m : q) {
            db::Query upd(t, QStringLiteral("update OPS set SITUACAO = 2 where CODEMPRESA = :e and CODOPS = :c"
                                            " and COALESCE(SITUACAO, 0) in (0, 1)") +
                                 ColunasRetorno);
            upd.bind("e", s_.CodEmpresa).bind("c", m.codOps);
            upd.execute();
            if (upd.rowsAffected() != 1)
                return TextoOPAlterada(m.codOps);
            const OrdemGravada o = leOrdem(upd);
            upd.close();
            // The stored values are checked again after the update, since the marked list may be
            // older than the database. The text matches the earlier list message.
            if (!o.debito.isEmpty() && o.fino.sign() <= 0)
                return TextoSemMil + o.codOps + QLatin1Char('\n');
            LinhaOP pag;
            pag.data = s_.DataLancamento;
            pag.dataDigitacao = s_.DataDigitacao;
            pag.valor = o.valor;
            pag.mil = o.mil;
            pag.fino = o.fino;
            pag.historico = HistoricoOP(QStringLiteral("Pag. OP: "), o.remetente, o.favorecido, o.codOps);
            // The fee row is copied from the payment row before tipo1 and codigo are set, so it
            // carries the same dates and mil. Its value, fino and history are then replaced.
            LinhaOP taxa = pag;
            taxa.valor = o.taxa;
            taxa.fino = FinoTaxaOP(o.taxa, o.mil);
            taxa.historico = HistoricoOP(QStringLiteral("Taxa OP: "), o.remetente, o.favorecido, o.codOps);
            // With a debit account and positive fino, the payment is debited to that account. When
            // the fee is positive, it is also debited there and credited to the session's fee
            // account, using that account's kind as tipo3. A credit account always gets the
            // payment as a credit, with or without a debit.
            if (!o.debito.isEmpty() && o.fino.sign() > 0) {
                pag.tipo1 = QStringLiteral("D");
                pag.codigo = o.debito;
                posta(u, *ins, s_, agora, o, pag);
                if (o.taxa.sign() > 0) {
                    taxa.tipo1 = QStringLiteral("D");
                    taxa.codigo = o.debito;
                    posta(u, *ins, s_, agora, o, taxa);
                    if (!EstaVazio(s_.ContaTaxaOps)) {
                        taxa.tipo1 = QStringLiteral("C");
                        taxa.codigo = s_.ContaTaxaOps.trimmed();
                        taxa.tipo3 = tipoTaxa;
                        posta(u, *ins, s_, agora, o, taxa);
                    }
                }
            }
            if (!o.credito.isEmpty()) {
                pag.tipo1 = QStringLiteral("C");
                pag.codigo = o.credito;
                posta(u, *ins, s_, agora, o, pag);
            }
            if (progresso)
                progresso(++i, n);
        }
        return {};
    });
    // The insert statement is released once the unit is over, whether or not it succeeded.
    ins.reset();
    if (ok) {
        if (gravado)
            gravado();
        msg_.mostra(Mensagens::Icone::Atencao, QString::number(n) + QStringLiteral(" OPS Fechada(s)"), Atencao);
    }
    return ok;
}

bool ServicosOP::Cancelar(const QList<MarcadaOP>& marcadas) {
    QList<MarcadaOP> q;
    // States 0 to 2 qualify; cancelled orders (3) and any other value are dropped.
    for (const MarcadaOP& m : marcadas)
        if (m.situacao >= 0 && m.situacao <= 2)
            q << m;
    if (q.isEmpty()) {
        msg_.mostra(Mensagens::Icone::Atencao, QStringLiteral("Não existem OPS passiveis de cancelamento"),
                    Atencao);
        return false;
    }
    if (!msg_.pergunta(QStringLiteral("Confirmar Cancelamento de ") + QString::number(q.size()) +
                           QStringLiteral(" OP(S) Marcada(s)?"),
                       Atencao))
        return false;
    db::Transaction& t = dm_.trans();
    return lote(
        q,
        [&](const QString& cod) {
            db::Query u(t, QStringLiteral("update OPS set SITUACAO = 3 where CODEMPRESA = :e and CODOPS = :c"
                                          " and COALESCE(SITUACAO, 0) in (0, 1, 2)") +
                               ColunasRetorno);
            u.bind("e", s_.CodEmpresa).bind("c", cod);
            u.execute();
            if (u.rowsAffected() != 1)
                throw Recusa{TextoOPAlterada(cod)};
            // Both values are read from the RETURNING row before it is closed. The postings are
            // only removed for an order that was already closed (2).
            const int anterior = int(u.asInt("SITUACAOANTERIOR"));
            const bool temDebito = !u.asString("DEBITO_CODIGO").trimmed().isEmpty();
            u.close();
            // A credit-only order's posting is the payee's money: it stays when the order is dropped.
            if (anterior == 2 && temDebito)
                apagaPostagens(t, s_.CodEmpresa, cod);
        },
        QStringLiteral(" OPS Cancelada(s)"));
}

bool ServicosOP::Ajustar(const QList<MarcadaOP>& marcadas) {
    // Only the user named ADMIN may run this; the comparison trims and ignores case.
    if (s_.NomeUsuario.trimmed().toUpper() != QLatin1String("ADMIN")) {
        msg_.mostra(Mensagens::Icone::Atencao, QStringLiteral("Usuário sem permissão"),
                    QStringLiteral("Acesso Negado"));
        return false;
    }
    QList<MarcadaOP> q;
    for (const MarcadaOP& m : marcadas)
        if (m.situacao == 2)
            q << m;
    if (q.isEmpty()) {
        msg_.mostra(Mensagens::Icone::Atencao, QStringLiteral("Não existem OPS a serem Fechadas"), Atencao);
        return false;
    }
    if (!msg_.pergunta(QStringLiteral("Confirma Reajustar ") + QString::number(q.size()) +
                           QStringLiteral(" OPS Marcadas?"),
                       Atencao))
        return false;
    db::Transaction& t = dm_.trans();
    const QDateTime agora = relogio();
    ServicosConta sc(dm_, msg_, s_);
    const int n = int(q.size());
    const bool ok = sc.GravaLancamentos([&](UnidadeLancamentos& u) -> QString {
        db::Query ins(t, SqlInsertContaOP());
        int i = 0;
        for (const MarcadaOP& m : q) {
            // The update keeps state 2. It serves as a guard that the order is still closed, and
            // it returns the stored values.
            db::Query upd(t, QStringLiteral("update OPS set SITUACAO = 2 where CODEMPRESA = :e and CODOPS = :c"
                                            " and COALESCE(SITUACAO, 0) = 2") +
                                 ColunasRetorno);
            upd.bind("e", s_.CodEmpresa).bind("c", m.codOps);
            upd.execute();
            if (upd.rowsAffected() != 1)
                return TextoOPAlterada(m.codOps);
            OrdemGravada o = leOrdem(upd);
            upd.close();
            // Only closed orders with a debit account and no positive fino are changed; all others
            // are left untouched but still counted. mil is set to 100 and fino to valor divided by
            // it, so a value of 2500 gives fino 25. The second update is guarded by FINO still
            // being zero or less.
            if (!o.debito.isEmpty() && o.fino.sign() <= 0) {
                o.mil = Decimal::fromString(u"100");
                o.fino = o.valor.divide(o.mil, 2);
                db::Query f(t, QStringLiteral("update OPS set MIL = :m, FINO = :f where CODEMPRESA = :e"
                                              " and CODOPS = :c and COALESCE(FINO, 0) <= 0"));
                f.bind("m", o.mil).bind("f", o.fino).bind("e", s_.CodEmpresa).bind("c", o.codOps);
                f.execute();
                if (f.rowsAffected() != 1)
                    return TextoOPAlterada(m.codOps);
                LinhaOP pag;
                pag.tipo1 = QStringLiteral("D");
                pag.codigo = o.debito;
                // The late posting uses operacao "L" and the session's typing date as its posting
                // date, and takes today as its typing date.
                pag.operacao = QStringLiteral("L");
                pag.data = s_.DataDigitacao;
                pag.dataDigitacao = agora.date();
                pag.valor = o.valor;
                pag.mil = o.mil;
                pag.fino = o.fino;
                pag.historico = HistoricoOP(QStringLiteral("Pag. OP: "), o.remetente, o.favorecido, o.codOps);
                posta(u, ins, s_, agora, o, pag);
                // Unlike in Fechar, no credit row is written: neither the fee account nor the
                // order's credit account receives anything here.
                if (o.taxa.sign() > 0 && o.fino.sign() > 0) {
                    LinhaOP taxa = pag;
                    taxa.valor = o.taxa;
                    taxa.fino = FinoTaxaOP(o.taxa, o.mil);
                    taxa.historico =
                        HistoricoOP(QStringLiteral("Taxa OP: "), o.remetente, o.favorecido, o.codOps);
                    posta(u, ins, s_, agora, o, taxa);
                }
            }
            if (progresso)
                progresso(++i, n);
        }
        return {};
    });
    if (ok) {
        if (gravado)
            gravado();
        msg_.mostra(Mensagens::Icone::Atencao, QString::number(n) + QStringLiteral(" OPS Fechada(s)"), Atencao);
    }
    return ok;
}

bool ServicosOP::Apagar(const QString& codOps) {
    // The permission check comes before the empty-code check and before the question.
    if (!s_.LibDelecaoLancOps) {
        msg_.mostra(Mensagens::Icone::Atencao, QStringLiteral("Usuário sem permissão para deleção"),
                    QStringLiteral("Acesso Negado"));
        return false;
    }
    if (codOps.isEmpty())
        return false;
    if (!msg_.pergunta(QStringLiteral("Confirma exclusão da Ordem de Pagamento"), Atencao))
        return false;
    db::Transaction& t = dm_.trans();
    const QDateTime agora = relogio();
    const QString TextoLiquidacao = QStringLiteral("OP vinculada a movimento de Líquidação financeira");
    ServicosConta sc(dm_, msg_, s_);
    bool vinculada = false;
    const QString motivo = [&] {
        try {
            return sc.ExecutaUnidade([&](UnidadeLancamentos& u) -> QString {
                // A member of any liquidation cannot be deleted. vinculada tells this refusal
                // apart from the changed-elsewhere one once the unit ends.
                vinculada = false;
                {
                    db::Query l(t, QStringLiteral("select first 1 1 from OPS_LIQUIDACAO_OPS where CODOPS = :c"
                                                  " and CODEMPRESA = :e"));
                    l.bind("c", codOps).bind("e", s_.CodEmpresa);
                    l.execute();
                    if (l.next()) {
                        vinculada = true;
                        return TextoLiquidacao;
                    }
                }
                db::Query d(t, QStringLiteral("delete from OPS where CODEMPRESA = :e and CODOPS = :c returning"
                                              " CODEMPRESA, CODOPS, FAVORECIDO, VALOR, TAXA, CONTA, AGENCIA,"
                                              " BANCO, CIDADE, ESTADO, REMETENTE, COMPRAOURO, EMISSAO,"
                                              " DATADIGITACAO, DOCUMENTO, OBSER1, CPFCNPJFAVORECIDO, SEL,"
                                              " CODUSUARIO, DEBITO_IDCONTA, CREDITO_IDCONTA, DEBITO_CODIGO,"
                                              " CREDITO_CODIGO, ENDERECO, SITUACAO, TIPOPAGAMENTO, FINO, MIL,"
                                              " BAIRRO, GEROULIQUIDACAO"));
                d.bind("e", s_.CodEmpresa).bind("c", codOps);
                d.execute();
                if (d.rowsAffected() != 1)
                    return TextoOPAlterada(codOps);
                // The deleted row is captured in full from RETURNING and then copied, column for
                // column, into OPS_APAGADOS. Three columns are added: who deleted it, the date and
                // the time.
                Registro r = Registro::daConsulta(d);
                const int situacao = int(d.asInt("SITUACAO"));
                const bool temDebito = !d.asString("DEBITO_CODIGO").trimmed().isEmpty();
                d.close();
                u.audita(QStringLiteral("Exclusão de registro de OPS"), QStringLiteral("OPS"),
                         QStringLiteral("EXCLUSAO"), codOps);
                QStringList cols;
                for (const CampoRegistro& c : r.campos())
                    cols << c.nome;
                cols << QStringLiteral("CODUSUARIOAPAGOU") << QStringLiteral("HORAAPAGOU")
                     << QStringLiteral("HORARIOAPAGOU");
                db::Query a(t, QStringLiteral("insert into OPS_APAGADOS (%1) values (:%2)")
                                   .arg(cols.join(QStringLiteral(", ")), cols.join(QStringLiteral(", :"))));
                for (const CampoRegistro& c : r.campos())
                    a.bind(c.nome, c.valor);
                a.bind("CODUSUARIOAPAGOU", s_.CodUsuario)
                    .bind("HORAAPAGOU", agora.date())
                    .bind("HORARIOAPAGOU", agora.time());
                a.execute();
                // Same rule as Cancelar: postings are only removed for a closed order with a debit
                // account.
                if (situacao == 2 && temDebito)
                    apagaPostagens(t, s_.CodEmpresa, codOps);
                return {};
            });
        } catch (const std::exception& e) {
            // A lost connection is rethrown after the rollback. Any other error is shown and
            // becomes "-", a marker that is kept apart from the refusal texts.
            if (t.isActive())
                t.rollback();
            if (ConexaoBancoPerdida(e))
                throw; // for the reconnection: what was typed stays
            const auto* d = dynamic_cast<const db::Error*>(&e);
            msg_.mostra(Mensagens::Icone::Erro, d ? d->message() : QString::fromUtf8(e.what()),
                        QStringLiteral("Erro salvando dados"));
            return QStringLiteral("-");
        }
    }();
    if (motivo == QLatin1String("-"))
        return false;
    if (!motivo.isEmpty()) {
        msg_.mostra(Mensagens::Icone::Atencao, motivo, Atencao);
        return !vinculada;
    }
    // The deletion is committed here, only after the unit returned no reason.
    t.commit();
    return true;
}

// ---- Financial liquidation.

QList<NomeLiquidacaoOP> NomesLiquidacaoOP(db::Transaction& t) {
    // Opens the transaction when it is not active, so the page can call this right after it is
    // built.
    if (!t.isActive())
        t.start();
    // One row per distinct combination of remitter and personal data. A remitter who has used
    // different names appears several times.
    db::Query q(t, QStringLiteral("select REMETENTE, NOME, CPFCNPJ, RGIE from OPS_LIQUIDACAO"
                                  " group by REMETENTE, NOME, CPFCNPJ, RGIE"));
    q.execute();
    QList<NomeLiquidacaoOP> l;
    while (q.next())
        l << NomeLiquidacaoOP{q.asString("REMETENTE"), q.asString("NOME"), q.asString("CPFCNPJ"),
                              q.asString("RGIE")};
    return l;
}

void PreencheDoRemetente(LiquidacaoOP& l, const QList<NomeLiquidacaoOP>& nomes) {
    // The first stored combination for the remitter wins. When none matches, the fields stay as
    // they were.
    for (const NomeLiquidacaoOP& n : nomes) {
        if (n.remetente == l.remetente) {
            l.nome = n.nome;
            l.cpfCnpj = n.cpfCnpj;
            l.rgIe = n.rgIe;
            return;
        }
    }
}

// Commits only when the step returns no reason. A reason is shown as a warning and gives false
// without a commit here. A lost connection is rethrown after the rollback; any other error is
// shown and gives false.
bool ServicosOP::unidade(const std::function<QString(UnidadeLancamentos&)>& unidade) {
    db::Transaction& t = dm_.trans();
    ServicosConta sc(dm_, msg_, s_);
    QString motivo;
    try {
        motivo = sc.ExecutaUnidade(unidade);
        if (motivo.isEmpty())
            t.commit();
    } catch (const std::exception& e) {
        if (t.isActive())
            t.rollback();
        if (ConexaoBancoPerdida(e))
            throw; // for the reconnection: what was typed stays
        const auto* d = dynamic_cast<const db::Error*>(&e);
        msg_.mostra(Mensagens::Icone::Erro, d ? d->message() : QString::fromUtf8(e.what()),
                    QStringLiteral("Erro salvando dados"));
        return false;
    }
    if (!motivo.isEmpty()) {
        msg_.mostra(Mensagens::Icone::Atencao, motivo, Atencao);
        return false;
    }
    return true;
}

std::optional<LiquidacaoOP> ServicosOP::PreparaLiquidacao(const QList<MarcadaOP>& marcadas) {
    LiquidacaoOP l;
    for (const MarcadaOP& m : marcadas) {
        // Cancelled orders and orders already in a liquidation ('S', trimmed) are skipped. The
        // remitter is the last member's. Example: A (open, 100), B (cancelled) and C (open, 50,
        // 'S') give members [A], total 100 and A's remitter.
        if (m.situacao == 3 || m.geroLiquidacao.trimmed() == QLatin1String("S"))
            continue;
        l.membros << m.codOps;
        l.total = l.total + m.valor;
        l.remetente = m.remetente;
    }
    if (l.membros.isEmpty()) {
        msg_.mostra(Mensagens::Icone::Atencao,
                    QStringLiteral("Não existem OPS marcadas passiveis de serem confirmadas."), Atencao);
        return std::nullopt;
    }
    // Date and time are set only after at least one member qualified; the form may change them
    // before saving.
    l.data = s_.DataLancamento;
    l.hora = relogio().time();
    return l;
}

ServicosOP::FaltaLiquidacao ServicosOP::VerificaLiquidacao(const LiquidacaoOP& l) {
    // Fields are checked in a fixed order (date, name, CPF/CNPJ), and only the first missing one
    // is reported.
    const auto falta = [&](const char* texto, FaltaLiquidacao f) {
        msg_.mostra(Mensagens::Icone::Atencao, QString::fromUtf8(texto), Atencao);
        return f;
    };
    if (!l.data.isValid())
        return falta("Data não informada.", FaltaLiquidacao::Data);
    if (l.nome.trimmed().isEmpty())
        return falta("Nome/Razão não informado.", FaltaLiquidacao::Nome);
    if (l.cpfCnpj.trimmed().isEmpty())
        return falta("CPF/CNPJ não informado.", FaltaLiquidacao::CpfCnpj);
    return FaltaLiquidacao::Nada;
}

bool ServicosOP::GravaLiquidacao(LiquidacaoOP& l) {
    if (VerificaLiquidacao(l) != FaltaLiquidacao::Nada)
        return false;
    db::Transaction& t = dm_.trans();
    QString codigo;
    Decimal total;
    const bool ok = unidade([&](UnidadeLancamentos& u) -> QString {
        // The key is taken inside the unit, so codigo and total only describe a unit that
        // succeeded; the caller's l is updated only after that.
        codigo = u.proximoCodigo(QStringLiteral("OPS_LIQUIDACAO"));
        total = Decimal();
        // Claims each member by setting 'S', guarded against members already claimed or cancelled,
        // so two stations cannot put the same order into two liquidations. The total is rebuilt
        // from the stored VALOR values, not from the one the form shows.
        db::Query claim(t, QStringLiteral("update OPS set GEROULIQUIDACAO = 'S' where CODEMPRESA = :e and CODOPS = :c"
                                          " and COALESCE(GEROULIQUIDACAO, '') <> 'S' and COALESCE(SITUACAO, 0) <> 3"
                                          " returning VALOR"));
        for (const QString& cod : l.membros) {
            claim.bind("e", s_.CodEmpresa).bind("c", cod);
            claim.execute();
            if (claim.rowsAffected() != 1)
                return TextoOPAlterada(cod);
            total = total + claim.asDecimal("VALOR");
            claim.close();
        }
        // Clears any member links already stored under the new key before the new ones are
        // inserted.
        db::Query del(t, QStringLiteral("delete from OPS_LIQUIDACAO_OPS where CODOPLIQUIDACAO = :k"
                                        " and CODEMPRESA = :e"));
        del.bind("k", codigo).bind("e", s_.CodEmpresa);
        del.execute();
        Registro r;
        r.define(QStringLiteral("CODOPLIQUIDACAO"), codigo)
            .define(QStringLiteral("CODEMPRESA"), s_.CodEmpresa)
            .define(QStringLiteral("CODUSUARIO"), s_.CodUsuario)
            .define(QStringLiteral("NOME"), l.nome.trimmed())
            .define(QStringLiteral("CPFCNPJ"), l.cpfCnpj.trimmed())
            .define(QStringLiteral("RGIE"), l.rgIe.trimmed())
            .define(QStringLiteral("NOTAFISCAL"), l.notaFiscal.trimmed())
            .define(QStringLiteral("DATA"), l.data)
            .define(QStringLiteral("HORA"), l.hora)
            .define(QStringLiteral("REMETENTE"), l.remetente.isNull() ? QStringLiteral("") : l.remetente)
            .define(QStringLiteral("SITUACAO"), qint64(0))
            .define(QStringLiteral("TOTAL"), RoundABNT(total, 2));
        QStringList cols;
        for (const CampoRegistro& c : r.campos())
            cols << c.nome;
        db::Query ins(t, QStringLiteral("insert into OPS_LIQUIDACAO (%1) values (:%2)")
                             .arg(cols.join(QStringLiteral(", ")), cols.join(QStringLiteral(", :"))));
        for (const CampoRegistro& c : r.campos())
            ins.bind(c.nome, c.valor);
        ins.execute();
        db::Query membro(t, QStringLiteral("insert into OPS_LIQUIDACAO_OPS (CODOPLIQUIDACAO, CODOPS, CODEMPRESA)"
                                           " values (:k, :c, :e)"));
        for (const QString& cod : l.membros) {
            membro.bind("k", codigo).bind("c", cod).bind("e", s_.CodEmpresa);
            membro.execute();
        }
        u.auditaRegistro(r, QStringLiteral("OPS_LIQUIDACAO"), QStringLiteral("INCLUSAO"), codigo);
        return {};
    });
    if (ok) {
        l.codigo = codigo;
        l.total = RoundABNT(total, 2);
    }
    return ok;
}

bool ServicosOP::ConfirmaLiquidacao(const QString& codigo, const QString& empresa, int situacao) {
    const QString naoPode = QStringLiteral("Liquidação não pode ser confirmada");
    if (codigo.isEmpty()) {
        msg_.mostra(Mensagens::Icone::Atencao, QStringLiteral("Não existem Liquidações a serem confirmadas"),
                    Atencao);
        return false;
    }
    if (situacao != 0) {
        msg_.mostra(Mensagens::Icone::Atencao, naoPode, Atencao);
        return false;
    }
    db::Transaction& t = dm_.trans();
    // Moves the liquidation from 0 to 1. The state guard makes a liquidation changed elsewhere
    // affect no row, which becomes the refusal.
    return unidade([&](UnidadeLancamentos&) -> QString {
        db::Query u(t, QStringLiteral("update OPS_LIQUIDACAO set SITUACAO = 1 where CODOPLIQUIDACAO = :k"
                                      " and CODEMPRESA = :e and COALESCE(SITUACAO, 0) = 0"));
        u.bind("k", codigo).bind("e", empresa);
        u.execute();
        return u.rowsAffected() == 1 ? QString() : naoPode;
    });
}

bool ServicosOP::CancelaLiquidacao(const QString& codigo, const QString& empresa, int situacao) {
    const QString naoPode = QStringLiteral("Liquidação não pode ser Cancelada");
    if (codigo.isEmpty()) {
        msg_.mostra(Mensagens::Icone::Atencao, QStringLiteral("Não existem Liquidações a serem confirmadas"),
                    Atencao);
        return false;
    }
    // Only state 2 is refused before the query; the update itself allows only 0 and 1.
    if (situacao == 2) {
        msg_.mostra(Mensagens::Icone::Atencao, naoPode, Atencao);
        return false;
    }
    db::Transaction& t = dm_.trans();
    return unidade([&](UnidadeLancamentos&) -> QString {
        db::Query u(t, QStringLiteral("update OPS_LIQUIDACAO set SITUACAO = 2 where CODOPLIQUIDACAO = :k"
                                      " and CODEMPRESA = :e and COALESCE(SITUACAO, 0) in (0, 1)"));
        u.bind("k", codigo).bind("e", empresa);
        u.execute();
        if (u.rowsAffected() != 1)
            return naoPode;
        // Sets the members' flag back to 'N', so PreparaLiquidacao and the claim in
        // GravaLiquidacao accept them again for a new liquidation. The member links themselves are
        // kept.
        db::Query m(t, QStringLiteral("update OPS set GEROULIQUIDACAO = 'N' where CODEMPRESA = :e and CODOPS in"
                                      " (select L.CODOPS from OPS_LIQUIDACAO_OPS L where L.CODOPLIQUIDACAO = :k"
                                      " and L.CODEMPRESA = :e2)"));
        m.bind("e", empresa).bind("k", codigo).bind("e2", empresa);
        m.execute();
        return {};
    });
}
