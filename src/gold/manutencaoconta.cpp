/*
 * Decides whether a posting may move to another account and performs the move inside one unit of
 * the posting services. RecusaMoveLancamento checks the right and the target before anything is
 * read again, and MoveLancamentoConta shows any refusal. Otherwise it runs a unit whose update
 * matches only the row still holding the account the dialog read and not reversed. When the update
 * misses, LeLancamentoMovido reads the row again in the same transaction to tell deletion,
 * reversal and a move elsewhere apart, and the captured `resultado` carries that answer out of the
 * unit.
 */
#include "gold/manutencaoconta.h"

#include "accounts/acoeslancamento.h"
#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/ufuncoes.h"

const QString TextoSemPermissaoEditar = QStringLiteral("Usuário sem permissão para editar lançamento.");

// The right is checked before the target, so a user without the right hears about the right even
// when the target is also restricted.
QString RecusaMoveLancamento(const Sessao& s, bool destinoRestrito) {
    if (!s.LibEditaLancConta)
        return TextoSemPermissaoEditar;
    if (destinoRestrito)
        return QStringLiteral("Conta restrita para esse usuário !");
    return {};
}

// Only the first matching row is read, so an empty Registro means the posting is gone.
Registro LeLancamentoMovido(db::Transaction& t, const QString& codEmpresa, const QString& idConta) {
    db::Query q(t, QStringLiteral("select codigo, estornado from conta where codempresa = :codempresa"
                                  " and idconta = :idconta"));
    q.bind("codempresa", codEmpresa).bind("idconta", idConta.trimmed());
    q.execute();
    Registro r;
    if (q.next())
        r = Registro::daConsulta(q);
    q.close();
    return r;
}

ResultadoMove MoveLancamentoConta(ServicosConta& servicos, Mensagens& msg, const Sessao& s, const Registro& lido,
                                  const QString& idConta, const QString& novoCodigo, bool destinoRestrito) {
    const QString recusa = RecusaMoveLancamento(s, destinoRestrito);
    if (!recusa.isEmpty()) {
        // The caption follows the same order as RecusaMoveLancamento: with the right granted, the
        // refusal can only be the restricted target, so "Atenção"; otherwise the access-denied
        // caption.
        msg.mostra(Mensagens::Icone::Atencao, TextoComUsuario(s, recusa),
                   s.LibEditaLancConta ? QStringLiteral("Atenção") : TituloAcessoNegado);
        return ResultadoMove::Recusado;
    }
    const QString novo = novoCodigo.trimmed();
    const QString id = idConta.trimmed();
    // What the unit found; a failure (shown by the service) leaves nothing to show again.
    ResultadoMove resultado = ResultadoMove::Recusado;
    // The unit may run again on a retry, so each run first sets the result to NaoLocalizado and
    // never keeps the previous attempt's answer.
    const bool movido = servicos.GravaLancamentos([&](UnidadeLancamentos& u) -> QString {
        resultado = ResultadoMove::NaoLocalizado;
        if (lido.isEmpty())
            return TextoLancamentoNaoLocalizado;
        // Only the row as the dialog read it, and only while it is not reversed as stored: a
        // reversed posting moved alone would leave its reversing row in the old account.
        const CondicaoComoLido confere = ComoLido({QStringLiteral("CODIGO")}, lido);
        // The ComoLido condition is appended to the where clause, so the update touches zero rows
        // when CODIGO no longer equals the value in `lido`, the row is reversed or the row is
        // gone.
        db::Query up(u.trans(), QStringLiteral("update conta set codigo = :codigo where codempresa = :codempresa"
                                               " and idconta = :idconta and estornado = 'N'") +
                                    confere.sql);
        up.bind("codigo", novo).bind("codempresa", s.CodEmpresa).bind("idconta", id);
        ligaParametros(up, confere.parametros);
        up.execute();
        // Any count other than one is classified by reading the row again: no row stays
        // NaoLocalizado, ESTORNADO other than "N" is Estornado, and anything else means the
        // account changed meanwhile.
        if (up.rowsAffected() != 1) {
            const Registro agora = LeLancamentoMovido(u.trans(), s.CodEmpresa, id);
            if (agora.isEmpty())
                return TextoLancamentoNaoLocalizado;
            if (agora.texto(QStringLiteral("ESTORNADO")) != QStringLiteral("N")) {
                resultado = ResultadoMove::Estornado;
                return TextoLancamentoEstornado;
            }
            resultado = ResultadoMove::Alterado;
            return TextoLancamentoAlterado;
        }
        // After a written row the result returns to Recusado, so if the service still reports
        // failure, the caller reads nothing again.
        resultado = ResultadoMove::Recusado;
        // The audit text carries the new code first and the old one second. Moving from "10" to
        // "25" writes "CODIGO = 25 , 10".
        u.audita(QStringLiteral("CODIGO = ") + novo + QStringLiteral(" , ") +
                     lido.texto(QStringLiteral("CODIGO")).trimmed(),
                 QStringLiteral("CONTA"), QStringLiteral("ALTERACAO"), {}, id);
        return {};
    });
    // Movido only when the service reports the unit written; otherwise the value the last run of
    // the unit left.
    return movido ? ResultadoMove::Movido : resultado;
}
