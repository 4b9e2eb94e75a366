/*
 * Works out what a closing posting proposes and checks, then writes it as one CONTA row through
 * the shared writer. HistoricoFechamento and PrecoFechamentoProposto hold no state and feed the
 * dialog while it is being filled. VerificacoesFechamento returns the save checks in their order,
 * and they must pass before grava is called. GravadorFechamento::grava hands the writer a unit
 * that draws the key and builds the row from ParametrosFechamento. The key reaches idGravado, and
 * the receipt is printed for it, only when the writer reports success.
 */
#include "gold/lancfechamento.h"

#include "core/buscapessoa.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

const QString TextoClienteNaoLocalizado = QStringLiteral("Cliente não localizado !");

// Only the operations "F" and "R" get a proposal; any other operation answers an empty string,
// meaning there is nothing to propose.
QString HistoricoFechamento(const QString& operacao, const ValoresLancamento& v) {
    if (operacao == u"F")
        return HistoricoProposto(QStringLiteral("TRAVA - "), v.fino, v.mil, v.valor);
    if (operacao == u"R")
        return HistoricoProposto(QStringLiteral("REMESSA - "), v.fino, v.mil, v.valor);
    return {};
}

// The last closing price overrides the parameter whenever it is not zero. With currency "1",
// client price 300, standard price 280 and last price 310 the answer is 310; with last price 0 it
// is 300. With currency "2", standard price 0 and last price 0 it is nullopt.
std::optional<Decimal> PrecoFechamentoProposto(const QString& moedaConta, const Decimal& precoMilClienteOuro,
                                               const Decimal& precoMilPadrao, const Decimal& ultimoMil) {
    std::optional<Decimal> preco;
    const Decimal parametro = moedaConta == u"1" ? precoMilClienteOuro : precoMilPadrao;
    if (parametro > Decimal())
        preco = parametro;
    if (!ultimoMil.isZero())
        preco = ultimoMil;
    return preco;
}

// The lambdas keep a reference to l, so the returned list must be run while l is still alive. An
// empty encontrada or restrita makes its check pass, so a caller without that lookup skips it.
QList<VerificacaoLanc> VerificacoesFechamento(const LancamentoFechamento& l, std::function<bool()> encontrada,
                                              std::function<bool()> restrita) {
    // The value check fails only when both figures are 0 or below: valor 0 with fino 1,5 passes,
    // while valor -10 with fino 0 fails.
    return {
        {QStringLiteral("Destino do lancamento e obrigatório"), QStringLiteral("ecod"), false,
         [&l] { return l.codigo.trimmed().isEmpty(); }},
        {QStringLiteral("Obrigatório definir se \"Credito\" ou \"Debito\""), QStringLiteral("cbtipo"), false,
         [&l] { return l.tipo != TipoLanc::Debito && l.tipo != TipoLanc::Credito; }},
        {QStringLiteral("Data e obrigatório"), QStringLiteral("edata"), false, [&l] { return !l.data.isValid(); }},
        // A closing of no money and no fine gold moves nothing on the account.
        {QStringLiteral("Valor e obrigatório"), QStringLiteral("evalor"), false,
         [&l] { return l.v.valor.sign() <= 0 && l.v.fino.sign() <= 0; }},
        {QStringLiteral("Histórico e obrigatório"), QStringLiteral("ehistorico"), false,
         [&l] { return l.historico.trimmed().isEmpty(); }},
        {TextoClienteNaoLocalizado, QStringLiteral("ecod"), false, [encontrada] { return encontrada && !encontrada(); }},
        {QStringLiteral("Conta restrita para esse usuário !"), QStringLiteral("ecod"), false,
         [restrita] { return restrita && restrita(); }},
    };
}

ParametrosSQL ParametrosFechamento(const LancamentoFechamento& l, const QString& id, const QString& usuario,
                                   const QString& empresa, const QDate& dataDigitacao, const QTime& horario) {
    const Decimal zero;
    // Gross weight, purity and fine gold at 0 or below are stored as 0, so fino -0,5 becomes 0.
    // VALOR and MIL are rounded with their sign kept.
    const auto positivo = [&](const Decimal& d, int casas) { return d > zero ? RoundABNT(d, casas) : zero; };
    // Any tipo other than Credito, Nenhum included, is written as "D". The checks reject Nenhum
    // before a save reaches this point.
    return {
        {QStringLiteral("TIPO1"), l.tipo == TipoLanc::Credito ? QStringLiteral("C") : QStringLiteral("D")},
        {QStringLiteral("DATA"), l.data},
        {QStringLiteral("TIPO2"), l.ouro ? QStringLiteral("O") : QStringLiteral("R")},
        {QStringLiteral("TIPO3"), QStringLiteral("O")},
        {QStringLiteral("TIPO4"), QStringLiteral("N")},
        {QStringLiteral("VALOR"), RoundABNT(l.v.valor, Casas::Dinheiro)},
        {QStringLiteral("BRUTO"), positivo(l.v.bruto, Casas::Fino)},
        {QStringLiteral("MIL"), RoundABNT(l.v.mil, Casas::Preco)},
        {QStringLiteral("TEOR"), positivo(l.v.teor, 4)},
        {QStringLiteral("FINO"), positivo(l.v.fino, Casas::Fino)},
        {QStringLiteral("HISTORICO"), l.historico.trimmed()},
        {QStringLiteral("CODIGO"), l.codigo.trimmed()},
        {QStringLiteral("CODUSUARIO"), usuario},
        {QStringLiteral("CODEMPRESA"), empresa},
        {QStringLiteral("IDCONTA"), id},
        {QStringLiteral("DATADIGITACAO"), dataDigitacao},
        {QStringLiteral("HORARIO"), horario},
        {QStringLiteral("DEBITO_IDCONTA"), db::Value{}},
        {QStringLiteral("CREDITO_IDCONTA"), db::Value{}},
        {QStringLiteral("OPERACAO"), l.operacao},
        {QStringLiteral("PRECOFECHAMENTO"), db::Value{}},
    };
}

GravadorFechamento::GravadorFechamento(TDM& dm, Mensagens& msg, Sessao& s) : GravadorContas(dm, msg, s) {}

bool GravadorFechamento::grava(const LancamentoFechamento& l) {
    // Cleared first, so that after a failed save idGravado is empty and never still holds the
    // previous posting's key.
    idGravado.clear();
    // Read once, before the unit, so every run of the unit writes the same HORARIO.
    const QTime horario = relogio().time();
    QString id;
    // id is captured by reference: proximoCodigo sets it inside the unit and it is read after the
    // writer returns.
    const bool ok = GravadorContas::grava([&](UnidadeLancamentos& u) {
        id = u.proximoCodigo(QStringLiteral("CONTA"));
        return QList<LinhaConta>{{SqlInsertConta(),
                                  ParametrosFechamento(l, id, s_.CodUsuario, s_.CodEmpresa, s_.DataDigitacao, horario),
                                  QStringLiteral("INCLUSAO"), FiltroPessoa::Fornecedor}};
    });
    if (!ok)
        return false;
    // The key is kept and the receipt printed only after the writer returned true, so a
    // rolled-back save leaves no key and prints nothing.
    idGravado = id;
    imprimeRecibo(id);
    return true;
}
