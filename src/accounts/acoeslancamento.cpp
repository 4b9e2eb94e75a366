/*
 * Checks a screen's posting actions before the account services run them. LinhaLancamento reads
 * the cursor row out of the in-memory dataset. permite() tests in a fixed order: a missing id,
 * then a reversed posting, then the session right, then the synthetic row, and only the middle two
 * show a message. apaga() and estorna() chain permite() and the service with &&, so the service is
 * called only when permite() passes.
 */
#include "accounts/acoeslancamento.h"

#include "accounts/extrato.h"
#include "core/memdataset.h"
#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/ufuncoes.h"

const QString TextoLancamentoEstornado = QStringLiteral("Lançamento já estornado");
const QString TituloLancamentoEstornado = QStringLiteral("Impossível continuar.");
const QString TituloAcessoNegado = QStringLiteral("Acesso Negado");

LinhaLancamento LinhaLancamento::de(const MemDataSet& ds, int linha) {
    LinhaLancamento l;
    l.idConta = ds.texto(linha, "IDCONTA");
    l.codigo = ds.texto(linha, "CODIGO");
    l.estornado = ds.texto(linha, "ESTORNADO");
    return l;
}

// With 3 rows, removing row 2 (the last) gives row 1's id, and removing row 0 gives row 1's; with
// one row or none the result is empty.
QString LinhaLancamento::idSeguinte(const MemDataSet& ds, int linha) {
    if (ds.count() <= 1)
        return {};
    return de(ds, linha + 1 < ds.count() ? linha + 1 : linha - 1).idConta;
}

QString TextoSemDireito(AcaoLancamento acao) {
    switch (acao) {
    case AcaoLancamento::Editar:
        return QStringLiteral("Usuário sem permissão para editar lançamento.");
    case AcaoLancamento::Apagar:
        return QStringLiteral("Usuário sem permissão para deleção");
    case AcaoLancamento::Estornar:
        return QStringLiteral("Usuário sem permissão para estorno");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

bool TemDireito(const Sessao& s, AcaoLancamento acao) {
    switch (acao) {
    case AcaoLancamento::Editar:
        return s.LibEditaLancConta;
    case AcaoLancamento::Apagar:
        return s.LibDelecaoLancConta;
    case AcaoLancamento::Estornar:
        return s.LibEstornoLanc;
    }
    return false;
}

AcoesLancamento::AcoesLancamento(Mensagens& msg, const Sessao& s) : msg_(msg), s_(s) {}

bool AcoesLancamento::permite(AcaoLancamento acao, const LinhaLancamento& l, bool checaEstorno) const {
    if (l.idConta.isEmpty())
        return false;
    // Anything but exactly "N" is refused, so an empty ESTORNADO (field absent) also counts as
    // reversed.
    if (checaEstorno && l.estornado != u"N") {
        msg_.mostra(Mensagens::Icone::Atencao, TextoComUsuario(s_, TextoLancamentoEstornado),
                    TituloLancamentoEstornado);
        return false;
    }
    // The right is checked after the reversal, so a reversed posting shows the reversal message
    // even to a user without the right.
    if (!TemDireito(s_, acao)) {
        msg_.mostra(Mensagens::Icone::Atencao, TextoComUsuario(s_, TextoSemDireito(acao)), TituloAcessoNegado);
        return false;
    }
    // The opening row exists only on the screen.
    return l.idConta != IdContaSintetica;
}

bool AcoesLancamento::apaga(ServicosConta& servicos, const LinhaLancamento& l, bool checaEstorno) const {
    // Deleting lets the caller skip the reversal check; reversing always uses the default and so
    // always refuses a reversed posting.
    return permite(AcaoLancamento::Apagar, l, checaEstorno) && servicos.ApagaConta(l.idConta);
}

bool AcoesLancamento::estorna(ServicosConta& servicos, const LinhaLancamento& l) const {
    return permite(AcaoLancamento::Estornar, l) && servicos.EstornaConta(l.idConta);
}
