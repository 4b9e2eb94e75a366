#include "gold/manutencaoconta.h"

#include "accounts/acoeslancamento.h"
#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/ufuncoes.h"

const QString TextoSemPermissaoEditar = QStringLiteral("Usuário sem permissão para editar lançamento.");

QString RecusaMoveLancamento(const Sessao& s, bool destinoRestrito) {
    if (!s.LibEditaLancConta)
        return TextoSemPermissaoEditar;
    if (destinoRestrito)
        return QStringLiteral("Conta restrita para esse usuário !");
    return {};
}

bool MoveLancamentoConta(ServicosConta& servicos, Mensagens& msg, const Sessao& s, const QString& idConta,
                         const QString& novoCodigo, bool destinoRestrito) {
    const QString recusa = RecusaMoveLancamento(s, destinoRestrito);
    if (!recusa.isEmpty()) {
        msg.mostra(Mensagens::Icone::Atencao, TextoComUsuario(s, recusa),
                   s.LibEditaLancConta ? QStringLiteral("Atenção") : TituloAcessoNegado);
        return false;
    }
    const QString novo = novoCodigo.trimmed();
    return servicos.GravaLancamentos([&](UnidadeLancamentos& u) -> QString {
        QString antigo;
        {
            db::Query q(u.trans(), QStringLiteral("select codigo from conta where codempresa = :codempresa"
                                                  " and idconta = :idconta"));
            q.bind("codempresa", s.CodEmpresa).bind("idconta", idConta);
            q.execute();
            if (!q.next())
                return QStringLiteral("Lançamento não localizado !");
            antigo = db::textoDe(q.value(0)).trimmed();
            q.close();
        }
        db::Query up(u.trans(), QStringLiteral("update conta set codigo = :codigo where codempresa = :codempresa"
                                               " and idconta = :idconta"));
        up.bind("codigo", novo).bind("codempresa", s.CodEmpresa).bind("idconta", idConta);
        up.execute();
        u.audita(QStringLiteral("CODIGO = ") + novo + QStringLiteral(" , ") + antigo, QStringLiteral("CONTA"),
                 QStringLiteral("ALTERACAO"), {}, idConta);
        return {};
    });
}
