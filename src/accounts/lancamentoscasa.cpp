/*
 * Holds the house postings' arithmetic, stored values, audit texts, check lists and write. A row
 * is clamped and rounded to its columns' places once (armazenado), and that same set feeds both
 * the SQL parameters and the audit text, so the audit describes what is stored. The check lists
 * are built by verif from lambdas that capture the DadosCasa by reference, so they read its values
 * when Verifica runs them. GravaLancamentosCasa draws the keys inside the unit's row callback,
 * then audits with those keys in the after-callback, and hands them to the caller only when the
 * write succeeds.
 */
#include "accounts/lancamentoscasa.h"

#include "core/formato.h"
#include "core/servicosconta.h"
#include "core/ufuncoes.h"

namespace {

const Decimal Zero(0);

// Zero and anything below it give Zero; every input to the arithmetic and storage passes through
// here.
Decimal positivo(const Decimal& d) {
    return d > Zero ? d : Zero;
}

// Blank or whitespace-only text gives a null value, so TIPO3, TIPO4 and the pair links are stored
// as NULL rather than as an empty string.
db::Value textoOuNulo(const QString& s) {
    return s.trimmed().isEmpty() ? db::Value{} : db::Value(s);
}

// Stored values of a row, as the columns keep them.
struct Armazenado {
    Decimal valor, bruto, mil, teor, fino;
};

// Gross weight takes the fine-gold places, as fine gold does; each amount is clamped to 0 before
// rounding.
Armazenado armazenado(const LancamentoCasa& l) {
    return {RoundABNT(positivo(l.v.valor), Casas::Dinheiro), RoundABNT(positivo(l.v.bruto), Casas::Fino),
            RoundABNT(positivo(l.v.mil), Casas::Preco), RoundABNT(positivo(l.v.teor), Casas::Teor),
            RoundABNT(positivo(l.v.fino), Casas::Fino)};
}

// One audit pair, e.g. item("MIL", "7,5") gives " MIL = 7,5 ; ".
QString item(const QString& nome, const QString& valor) {
    return QStringLiteral(" %1 = %2 ; ").arg(nome, valor);
}

// BRUTO, TEOR and FINO enter the audit only when their stored value is not zero; MIL always does,
// in finais.
QString opcionais(const Armazenado& a) {
    QString t;
    if (a.bruto != Zero)
        t += item(QStringLiteral("BRUTO"), NumeroGeral(a.bruto));
    if (a.teor != Zero)
        t += item(QStringLiteral("TEOR"), NumeroGeral(a.teor));
    if (a.fino != Zero)
        t += item(QStringLiteral("FINO"), NumeroGeral(a.fino));
    return t;
}

// The account code is trimmed here as in the parameters, so audit and row agree.
QString finais(const LancamentoCasa& l, const Armazenado& a, const QString& usuario, const QString& empresa) {
    return item(QStringLiteral("MIL"), NumeroGeral(a.mil)) + item(QStringLiteral("HISTORICO"), l.historico) +
           item(QStringLiteral("CODUSUARIO"), usuario) + item(QStringLiteral("CODIGO"), l.codigo.trimmed()) +
           item(QStringLiteral("NOME"), l.nome) + item(QStringLiteral("CODEMPRESA"), empresa);
}

// Every check of these dialogs is non-quiet: each has a message to show.
VerificacaoLanc verif(const QString& msg, const QString& campo, std::function<bool()> falha) {
    return VerificacaoLanc{msg, campo, false, std::move(falha)};
}

} // namespace

const QString TextoTipoObrigatorio = QStringLiteral("Obrigatório definir se \"Credito\" ou \"Debito\"");

// Trailing zeros are stripped only when there is a point, so "2250.00" gives "2250" and "7.50"
// gives "7,5", while an integer "2250" keeps its zeros; "-0.00" ends as "-0" and is then shown as
// "0".
QString NumeroGeral(const Decimal& d) {
    QString s = d.toString();
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

// Only fino and valor change; mil, bruto and teor come back as given, even when negative. Example:
// T 75, B 10, M 300 give F = 7.5 and V = 2250.
ValoresLancamento CalculoRemessa(ValoresLancamento v) {
    const CalculoLancamento c(PoliticaCalculo::SemArredondamento());
    v.fino = c.fino(positivo(v.teor), positivo(v.bruto));
    v.valor = c.valor(positivo(v.mil), v.fino);
    return v;
}

// Only fino is written; a value or price of 0 gives F = 0 through the building block's quotient
// rule.
ValoresLancamento CalculoFuncionario(ValoresLancamento v) {
    const CalculoLancamento c(PoliticaCalculo::SemArredondamento());
    v.fino = c.finoDoValor(positivo(v.valor), positivo(v.mil));
    return v;
}

// The branches are tried in order: gold always uses the gross weight; money prefers the value
// route when the value field is enabled, falls back to the gross weight, and otherwise zeroes F
// while leaving V as typed. Example, money with the value field disabled: B 2, M 300 give V = 600,
// F = 2.
ValoresLancamento CalculoDespesa(ValoresLancamento v, int moeda, bool valorHabilitado) {
    const CalculoLancamento c(PoliticaCalculo::SemArredondamento());
    const Decimal b = positivo(v.bruto), m = positivo(v.mil), val = positivo(v.valor), t = positivo(v.teor);
    if (moeda == 0) {
        v.fino = c.fino(t, b);
        v.valor = c.valor(m, v.fino);
    } else if (val > Zero && m > Zero && valorHabilitado) {
        v.fino = c.finoDoValor(val, m);
    } else if (b > Zero && m > Zero) {
        v.valor = c.valor(m, b);
        v.fino = b;
    } else {
        v.fino = Zero;
    }
    return v;
}

// VALOR and MIL are always stored as numbers; with brutoNulo a zero BRUTO, TEOR or FINO becomes
// NULL, otherwise 0 is stored. PRECOFECHAMENTO is always 0.
ParametrosSQL ParametrosLancamentoCasa(const LancamentoCasa& l, const QString& id, const QString& usuario,
                                       const QString& empresa, const QDate& dataDigitacao, const QTime& horario,
                                       const QString& debitoId, const QString& creditoId) {
    const Armazenado a = armazenado(l);
    const auto naoZero = [](const Decimal& d) { return d != Zero ? db::Value(d) : db::Value{}; };
    return ParametrosSQL{
        {QStringLiteral("TIPO1"), l.tipo1},
        {QStringLiteral("DATA"), l.data},
        {QStringLiteral("TIPO2"), l.tipo2},
        {QStringLiteral("TIPO3"), textoOuNulo(l.tipo3)},
        {QStringLiteral("TIPO4"), textoOuNulo(l.tipo4)},
        {QStringLiteral("VALOR"), a.valor},
        {QStringLiteral("BRUTO"), l.brutoNulo ? naoZero(a.bruto) : db::Value(a.bruto)},
        {QStringLiteral("MIL"), a.mil},
        {QStringLiteral("TEOR"), l.brutoNulo ? naoZero(a.teor) : db::Value(a.teor)},
        {QStringLiteral("FINO"), l.brutoNulo ? naoZero(a.fino) : db::Value(a.fino)},
        {QStringLiteral("HISTORICO"), l.historico},
        {QStringLiteral("CODIGO"), l.codigo.trimmed()},
        {QStringLiteral("CODUSUARIO"), usuario},
        {QStringLiteral("CODEMPRESA"), empresa},
        {QStringLiteral("IDCONTA"), id},
        {QStringLiteral("DATADIGITACAO"), dataDigitacao},
        {QStringLiteral("HORARIO"), horario},
        {QStringLiteral("DEBITO_IDCONTA"), textoOuNulo(debitoId)},
        {QStringLiteral("CREDITO_IDCONTA"), textoOuNulo(creditoId)},
        // The insert of these dialogs leaves OPERACAO to the column's default.
        {QStringLiteral("OPERACAO"), QStringLiteral("L")},
        {QStringLiteral("PRECOFECHAMENTO"), Zero},
    };
}

// The four type codes are written as fixed text, not read from l; the amounts are the stored,
// rounded ones.
QString AuditoriaRemessa(const LancamentoCasa& l, const QString& id, const QString& usuario, const QString& empresa) {
    const Armazenado a = armazenado(l);
    return QStringLiteral("IDCONTA = ") + id + QStringLiteral(" ; ") + item(QStringLiteral("VALOR"), NumeroGeral(a.valor)) +
           item(QStringLiteral("DATA"), ptbr::formataData(l.data)) + QStringLiteral(" TIPO1 = D ; ") +
           QStringLiteral(" TIPO2 = O ; ") + QStringLiteral(" TIPO3 = D ; ") + QStringLiteral(" TIPO4 = N ; ") +
           opcionais(a) + finais(l, a, usuario, empresa);
}

// Here TIPO1 and TIPO2 come last, and the TIPO2 pair ends without the " ; " that item adds.
QString AuditoriaLancamentoCasa(const LancamentoCasa& l, const QString& id, const QString& usuario,
                                const QString& empresa) {
    const Armazenado a = armazenado(l);
    return QStringLiteral("IDCONTA = ") + id + QStringLiteral(" ; ") + item(QStringLiteral("VALOR"), NumeroGeral(a.valor)) +
           item(QStringLiteral("DATA"), ptbr::formataData(l.data)) + item(QStringLiteral("TIPO3"), l.tipo3) +
           item(QStringLiteral("TIPO4"), l.tipo4) + opcionais(a) + finais(l, a, usuario, empresa) +
           item(QStringLiteral("TIPO1"), l.tipo1) + QStringLiteral(" TIPO2 = ") + l.tipo2;
}

// Verifica stops at the first failing check, so this order decides which message shows. A value,
// price, gross weight or purity of 0 or below fails, because each test is "not above Zero".
QList<VerificacaoLanc> VerificacoesRemessa(const DadosCasa& d) {
    return {
        verif(QStringLiteral("Data e obrigatório"), QStringLiteral("edata"), [&d] { return d.dataVazia; }),
        verif(QStringLiteral("Valor e obrigatório"), QStringLiteral("evalor"), [&d] { return !(d.v.valor > Zero); }),
        verif(QStringLiteral("Histórico e obrigatório"), QStringLiteral("ehistorico"),
              [&d] { return d.historico.trimmed().isEmpty(); }),
        verif(QStringLiteral("Ouro mil e obrigatório"), QStringLiteral("eouromil"), [&d] { return !(d.v.mil > Zero); }),
        verif(QStringLiteral("Bruto e obrigatório"), QStringLiteral("ebruto"), [&d] { return !(d.v.bruto > Zero); }),
        verif(QStringLiteral("Teor e obrigatório"), QStringLiteral("eteor"), [&d] { return !(d.v.teor > Zero); }),
    };
}

// The destination and type are checked before the date, so a posting without both shows the
// destination message first.
QList<VerificacaoLanc> VerificacoesFuncionario(const DadosCasa& d) {
    return {
        verif(QStringLiteral("Destino do lancamento e obrigatório"), QStringLiteral("ecod"),
              [&d] { return d.codigo.trimmed().isEmpty(); }),
        verif(TextoTipoObrigatorio, QStringLiteral("cbtipo"), [&d] { return d.tipo < 0; }),
        verif(QStringLiteral("Data e obrigatório"), QStringLiteral("edata"), [&d] { return d.dataVazia; }),
        verif(QStringLiteral("Valor e obrigatório"), QStringLiteral("evalor"), [&d] { return !(d.v.valor > Zero); }),
        verif(QStringLiteral("Histórico e obrigatório"), QStringLiteral("ehistorico"),
              [&d] { return d.historico.trimmed().isEmpty(); }),
        verif(QStringLiteral("Ouro mil e obrigatório"), QStringLiteral("eouromil"), [&d] { return !(d.v.mil > Zero); }),
    };
}

// A single expense and a pair both point at ecod for a missing account, with different messages;
// only one of the first two checks can fail for a given par. The gross weight and purity checks
// apply only to kind "D" in gold, and purity is skipped when the account may be posted without it.
QList<VerificacaoLanc> VerificacoesDespesa(const DadosCasa& d) {
    return {
        verif(QStringLiteral("Destino do lancamento e obrigatório"), QStringLiteral("ecod"),
              [&d] { return !d.par && d.codigo.trimmed().isEmpty(); }),
        verif(QStringLiteral("Conta de Crédito do lancamento e obrigatório"), QStringLiteral("ecod"),
              [&d] { return d.par && d.codigo.trimmed().isEmpty(); }),
        verif(QStringLiteral("Conta de Débito do lancamento e obrigatório"), QStringLiteral("ecodDebito"),
              [&d] { return d.par && d.codigoDebito.trimmed().isEmpty(); }),
        verif(TextoTipoObrigatorio, QStringLiteral("cbtipo"), [&d] { return d.tipo < 0; }),
        verif(QStringLiteral("Conta de Crédito e Débito não podem ser iguais."), QStringLiteral("ecodDebito"),
              [&d] { return d.par && d.codigo.trimmed() == d.codigoDebito.trimmed(); }),
        verif(QStringLiteral("Data e obrigatório"), QStringLiteral("edata"), [&d] { return d.dataVazia; }),
        verif(QStringLiteral("Valor e obrigatório"), QStringLiteral("evalor"), [&d] { return !(d.v.valor > Zero); }),
        verif(QStringLiteral("Histórico e obrigatório"), QStringLiteral("ehistorico"),
              [&d] { return d.historico.trimmed().isEmpty(); }),
        verif(QStringLiteral("Ouro mil e obrigatório"), QStringLiteral("eouromil"), [&d] { return !(d.v.mil > Zero); }),
        verif(QStringLiteral("Bruto e obrigatório"), QStringLiteral("ebruto"),
              [&d] { return d.tipo3 == QLatin1String("D") && d.moeda == 0 && !(d.v.bruto > Zero); }),
        verif(QStringLiteral("Teor e obrigatório"), QStringLiteral("eteor"), [&d] {
            return d.tipo3 == QLatin1String("D") && d.moeda == 0 && !d.contaLancOuroSemTeor && !(d.v.teor > Zero);
        }),
    };
}

bool GravaLancamentosCasa(GravadorContas& g, const QList<LancamentoCasa>& linhas, const TextoAuditoriaCasa& auditoria,
                          QStringList& ids, const QTime& horario) {
    Sessao& s = sessao();
    // Kept outside the callbacks so that depois and the caller see the keys of the latest run of
    // rows.
    QStringList chaves;
    const bool par = linhas.size() == 2;
    // The keys are cleared and drawn afresh each time the unit calls this, one per row in row
    // order, before any row is built.
    const auto rows = [&](UnidadeLancamentos& u) {
        chaves.clear();
        for (int i = 0; i < linhas.size(); ++i)
            chaves << u.proximoCodigo(QStringLiteral("CONTA"));
        QList<LinhaConta> r;
        for (int i = 0; i < linhas.size(); ++i) {
            // For a single row both links are empty, and textoOuNulo stores them as NULL.
            const QString debito = par && i == 0 ? chaves.at(1) : QString();
            const QString credito = par && i == 1 ? chaves.at(0) : QString();
            r.append({SqlInsertConta(),
                      ParametrosLancamentoCasa(linhas.at(i), chaves.at(i), s.CodUsuario, s.CodEmpresa, s.DataDigitacao,
                                               horario, debito, credito),
                      QString(), linhas.at(i).filtroConta});
        }
        return r;
    };
    // The audit text is built from the same keys the rows were written with; the empty return adds
    // nothing to the unit's result.
    const auto depois = [&](UnidadeLancamentos& u) -> QString {
        u.audita(auditoria(chaves), QStringLiteral("CONTA"), QStringLiteral("INCLUSAO"));
        return {};
    };
    // On a failed write `ids` is left as it was.
    if (!g.grava(rows, depois))
        return false;
    ids = chaves;
    return true;
}
