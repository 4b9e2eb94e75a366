/*
 * Computes a posting's amounts (valor, bruto, teor, fino, mil) in five modes, picks the mode to
 * run when a field is left, maps operations to one-letter codes, chooses the TIPO4 flags of a
 * posting's rows from the account kinds, names the posting to report, proposes a history text and
 * runs the dialog's validation list. Every calculation goes through a CalculoLancamento whose
 * policy p_ rounds each result with aplica to its own number of places, and whose fechamento flag
 * changes several modes. GatilhoSaida's chosen mode is what calcula is meant to receive. Verifica
 * stops at the first failing check, so the order VerificacoesLancamento builds is the order
 * messages appear in.
 */
#include "accounts/lancamento.h"

#include "core/formato.h"

#include <QDate>

namespace {

// Every input passes through this, so a negative amount counts as zero in all the formulas below.
Decimal positivo(const Decimal& d) {
    return d > Decimal(0) ? d : Decimal(0);
}

// a / b at the working scale (b > 0).
Decimal quociente(const Decimal& a, const Decimal& b) {
    // Precondition b > 0: the callers either divide by the constant 100 or return zero before
    // dividing by an amount that is not positive.
    return a.divide(b, Casas::Trabalho);
}

} // namespace

// fino = teor × bruto / 100; for example teor 75 and bruto 10 give 7.5, then rounded to casasFino.
Decimal CalculoLancamento::fino(const Decimal& teor, const Decimal& bruto) const {
    return p_.aplica(quociente(positivo(teor) * positivo(bruto), Decimal(100)), p_.casasFino);
}

// fino = valor / mil, zero unless both are positive; for example valor 3000 and mil 300 give 10.
Decimal CalculoLancamento::finoDoValor(const Decimal& valor, const Decimal& mil) const {
    const Decimal zero(0);
    if (!(valor > zero) || !(mil > zero))
        return zero;
    return p_.aplica(quociente(valor, mil), p_.casasFino);
}

// No division here, so no guard: a zero mil or weight simply gives zero.
Decimal CalculoLancamento::valor(const Decimal& mil, const Decimal& peso) const {
    return p_.aplica(positivo(mil) * positivo(peso), p_.casasValor);
}

Decimal CalculoLancamento::teor(const Decimal& parte, const Decimal& todo) const {
    const Decimal zero(0);
    if (!(parte > zero) || !(todo > zero))
        return zero;
    return p_.aplica(quociente(parte * Decimal(100), todo), p_.casasTeor);
}

Decimal CalculoLancamento::preco(const Decimal& valor, const Decimal& fino) const {
    const Decimal zero(0);
    if (!(valor > zero) || !(fino > zero))
        return zero;
    return p_.aplica(quociente(valor, fino), p_.casasPreco);
}

// Arredonda::ABNT picks the ABNT policy, any other value the unrounded one; a fresh calculator is
// built per call.
ResultadoCalculo CalculoLancamento::calcula(int modo, const ValoresLancamento& e, bool ouro, Arredonda arr) {
    const CalculoLancamento c(arr == Arredonda::ABNT ? PoliticaCalculo::ABNT() : PoliticaCalculo::SemArredondamento());
    return c.calculaModo(modo, e, ouro);
}

// All five inputs are clamped first; res.escritos marks the fields the mode set, so the caller
// writes back only those. An unknown mode returns the clamped inputs with no field marked.
ResultadoCalculo CalculoLancamento::calculaModo(int modo, const ValoresLancamento& e, bool ouro) const {
    ResultadoCalculo res;
    ValoresLancamento& v = res.valores;
    v.valor = positivo(e.valor);
    v.bruto = positivo(e.bruto);
    v.mil = positivo(e.mil);
    v.teor = positivo(e.teor);
    v.fino = positivo(e.fino);
    CamposCalculados& w = res.escritos;
    const Decimal zero(0);
    const Decimal cem(100);

    switch (modo) {
    // Mode 0 derives fino from valor and mil; bruto then follows fino for gold (with teor 100 when
    // not closing and fino is positive) and is zero otherwise.
    case 0:
        v.fino = finoDoValor(v.valor, v.mil);
        if (p_.fechamento) {
            v.bruto = ouro ? v.fino : zero;
            if (!ouro)
                v.teor = zero;
        } else if (ouro && v.fino > zero) {
            v.bruto = v.fino;
            v.teor = cem;
        } else {
            v.bruto = zero;
        }
        // Both branches above end here, so a posting that is not gold always leaves mode 0 with
        // teor zero.
        if (!ouro)
            v.teor = zero;
        w.fino = w.valor = w.bruto = w.teor = true;
        break;
    case 1:
        // Without a teor the whole gross counts as fine: bruto 10, teor 0 and mil 300 give fino 10
        // and valor 3000.
        v.fino = v.teor > zero ? fino(v.teor, v.bruto) : v.bruto;
        v.valor = valor(v.mil, v.fino);
        w.fino = w.valor = true;
        break;
    case 2:
        // The teor is derived from the typed fino and the old bruto before bruto is overwritten
        // with fino below; swapping these steps would give teor 100.
        if (!p_.fechamento && ouro && v.bruto > zero && v.fino > zero && v.teor == zero)
            v.teor = teor(v.fino, v.bruto);
        v.valor = valor(v.mil, v.fino);
        v.bruto = ouro ? v.fino : zero;
        if (!ouro)
            v.teor = zero;
        w.fino = w.valor = w.bruto = w.teor = true;
        break;
    case 3:
        // For gold, teor becomes fino/bruto × 100 only when it is blank and both weights are
        // positive; any other case sets it to zero.
        if (ouro) {
            if (v.bruto > zero && v.fino > zero && v.teor == zero)
                v.teor = teor(v.fino, v.bruto);
            else
                v.teor = zero;
        }
        // mil = valor / fino, zero when either is not positive.
        v.mil = preco(v.valor, v.fino);
        w.mil = w.teor = true;
        break;
    case 4:
        // Under the closing policy mode 4 changes nothing and marks no field.
        if (p_.fechamento)
            break;
        v.fino = finoDoValor(v.valor, v.mil);
        v.bruto = v.fino;
        w.fino = w.bruto = true;
        if (v.fino > zero) {
            v.teor = cem;
            w.teor = true;
        }
        break;
    default:
        break;
    }
    return res;
}

// Decides, when focus leaves a field, whether and how to recalculate; s.modo is left as
// constructed when nothing should run.
SaidaCampo GatilhoSaida(CampoLancamento campo, bool mudou, bool paraTras, bool paraData, bool ouro,
                        const ValoresLancamento& e) {
    SaidaCampo s;
    const Decimal zero(0);
    const Decimal B = positivo(e.bruto), F = positivo(e.fino), M = positivo(e.mil), V = positivo(e.valor);
    switch (campo) {
    case CampoLancamento::Valor:
        // Leaving Valor towards the date or backwards does nothing, not even resetting the entry.
        if (paraData || paraTras)
            return s;
        s.reiniciaEntrada = true;
        if (mudou)
            s.modo = 0;
        return s;
    case CampoLancamento::Bruto:
        if (mudou && !paraTras)
            s.modo = 1;
        return s;
    case CampoLancamento::Teor:
        if (mudou)
            s.modo = 1;
        return s;
    case CampoLancamento::Fino:
        // With a mil known the typed fino yields the valor (mode 2); without one the mil is
        // derived from it (mode 3).
        if (mudou)
            s.modo = M > zero ? 2 : 3;
        return s;
    case CampoLancamento::Mil:
        // Gold cases in order: only mil and valor typed (B=0, F=0, M=300, V=3000) gives mode 4; a
        // bruto without fino gives mode 1; anything else mode 2.
        if (!mudou || paraTras)
            return s;
        if (!ouro)
            s.modo = 0;
        else if (B == zero && F == zero && M > zero && V > zero)
            s.modo = 4;
        else if (B > zero && F == zero && M > zero)
            s.modo = 1;
        else
            s.modo = 2;
        return s;
    }
    return s;
}

// Under the closing policy the rules are simpler: Valor recalculates even when unchanged, and
// reiniciaEntrada is never set.
SaidaCampo GatilhoSaida(const PoliticaCalculo& p, CampoLancamento campo, bool mudou, bool paraTras, bool paraData,
                        bool ouro, const ValoresLancamento& v) {
    if (!p.fechamento)
        return GatilhoSaida(campo, mudou, paraTras, paraData, ouro, v);
    SaidaCampo s;
    switch (campo) {
    case CampoLancamento::Valor:
        if (!paraData && !paraTras)
            s.modo = 0;
        return s;
    case CampoLancamento::Bruto:
    case CampoLancamento::Teor:
        if (mudou)
            s.modo = 1;
        return s;
    case CampoLancamento::Fino:
        if (mudou)
            s.modo = positivo(v.mil) > Decimal(0) ? 2 : 3;
        return s;
    case CampoLancamento::Mil:
        // A changed mil recalculates the valor from the weights for gold (mode 1) and from valor
        // and mil otherwise (mode 0).
        if (mudou)
            s.modo = ouro ? 1 : 0;
        return s;
    }
    return s;
}

// A name missing from the order counts as moving forward.
bool FocoParaTras(const QStringList& ordem, const QString& de, const QString& para) {
    const int i = ordem.indexOf(de);
    const int j = ordem.indexOf(para);
    return i >= 0 && j >= 0 && j < i;
}

// The three codes are read back by OperacaoDoCodigo; any other operation has no code.
QString CodigoOperacao(OperacaoLanc o) {
    switch (o) {
    case OperacaoLanc::Caixa:
        return QStringLiteral("L");
    case OperacaoLanc::Remessa:
        return QStringLiteral("R");
    case OperacaoLanc::Travamento:
        return QStringLiteral("F");
    default:
        return {};
    }
}

// Case and surrounding spaces are ignored; "L", empty and any unknown code all give Caixa.
OperacaoLanc OperacaoDoCodigo(const QString& codigo) {
    const QString c = codigo.trimmed().toUpper();
    if (c == QLatin1String("R"))
        return OperacaoLanc::Remessa;
    if (c == QLatin1String("F"))
        return OperacaoLanc::Travamento;
    return OperacaoLanc::Caixa;
}

namespace {

// One table entry: debit kind d, credit kind k, and the flags of the first and second row.
struct LinhaTipo4 {
    const char* d;
    const char* k;
    const char* primeira;
    const char* segunda;
};

// The first entry matching both kinds wins; nullopt when none matches.
std::optional<Tipo4Linhas> procura(std::initializer_list<LinhaTipo4> linhas, const QString& d, const QString& k) {
    for (const LinhaTipo4& l : linhas)
        if (d == QLatin1String(l.d) && k == QLatin1String(l.k))
            return Tipo4Linhas{QString::fromLatin1(l.primeira), QString::fromLatin1(l.segunda)};
    return std::nullopt;
}

} // namespace

// Returns the TIPO4 flags of the first and second row; the second is empty for a single-row
// posting. Checks run in order, so the first table wins over the salary-account rule: d "B" and k
// "A" give {N, C} even when the destination is the salary account.
Tipo4Linhas Tipo4Conta(OperacaoLanc o, TipoLanc tipo, bool ouro, const QString& d, const QString& k,
                       const QString& destino, const QString& contaSalario) {
    const QString C = QStringLiteral("C"), N = QStringLiteral("N");
    const bool transf = tipo == TipoLanc::Transferencia;
    switch (o) {
    case OperacaoLanc::Caixa:
        if (transf) {
            if (auto r = procura({{"B", "A", "N", "C"}, {"A", "B", "C", "N"}, {"C", "B", "C", "N"}, {"B", "C", "N", "C"}},
                                 d, k))
                return *r;
            // A transfer from the salary account, when one is set, into an account of kind F flags
            // neither row.
            if (!contaSalario.trimmed().isEmpty() && destino.trimmed() == contaSalario.trimmed() && k == QLatin1String("F"))
                return {N, N};
            if (auto r = procura({{"F", "B", "C", "N"}, {"B", "F", "N", "C"}, {"D", "B", "C", "N"}, {"B", "D", "N", "C"}},
                                 d, k))
                return *r;
            return {C, C};
        }
        // A non-transfer credit on an account of kind F gets "N"; every other single posting gets
        // "C".
        if (d == QLatin1String("F") && tipo == TipoLanc::Credito)
            return {N, {}};
        return {C, {}};
    case OperacaoLanc::Remessa:
        if (ouro) {
            if (!transf)
                return {C, {}};
            if (auto r = procura({{"H", "G", "N", "C"},
                                  {"G", "H", "C", "N"},
                                  {"G", "O", "C", "N"},
                                  {"O", "G", "N", "C"},
                                  {"H", "O", "N", "C"},
                                  {"O", "H", "C", "N"}},
                                 d, k))
                return *r;
            return {C, C};
        }
        // Money remittance: pairs not in the table get {N, C}, not {C, C} as in the other cases.
        if (auto r = procura({{"B", "A", "N", "C"}, {"A", "B", "C", "N"}, {"C", "B", "C", "N"}, {"B", "C", "N", "C"}}, d,
                             k))
            return *r;
        return {N, C};
    case OperacaoLanc::Travamento:
        // A Travamento always flags both rows "N", even for a single-row posting.
        return {N, N};
    default:
        return {};
    }
}

QString UltimoIdContaLanc(int tipoConta, TipoLanc tipo, const QString& codigoConta, const QString& codigoCredito,
                          const QString& idDebito, const QString& idCredito) {
    // For an opener of group 3, a plain debit or credit always names the first row.
    if (tipoConta == 3 && (tipo == TipoLanc::Debito || tipo == TipoLanc::Credito))
        return idDebito;
    // Without a credit leg there is nothing else to name (an empty opener's account would
    // otherwise match the empty credit code and name no posting).
    if (!codigoCredito.trimmed().isEmpty() && !idCredito.isEmpty() && codigoConta.trimmed() == codigoCredito.trimmed())
        return idCredito;
    return idDebito;
}

// Builds prefix + "F. " fino " X " mil " = " valor, each amount formatted with mask ",0.00".
QString HistoricoProposto(const QString& prefixo, const Decimal& fino, const Decimal& mil, const Decimal& valor) {
    const QString m = QStringLiteral(",0.00");
    return prefixo + QStringLiteral("F. ") + ptbr::formataMascara(fino, m) + QStringLiteral(" X ") +
           ptbr::formataMascara(mil, m) + QStringLiteral(" = ") + ptbr::formataMascara(valor, m);
}

// Checks without a falha are skipped; later checks do not run, which matters because one of them
// reloads the accounts.
std::optional<FalhaVerificacao> Verifica(const QList<VerificacaoLanc>& verificacoes) {
    for (const VerificacaoLanc& v : verificacoes)
        if (v.falha && v.falha())
            return FalhaVerificacao{v.mensagem, v.campo, v.quieta};
    return std::nullopt;
}

// The carriage return splits the message over two lines.
const QString TextoLimiteEstourado = QStringLiteral("Usuário sem permissão,\rConta com limite estourado");

// Only a debit, on an account with bloqueiaLimite "2", by a user without libLancSemLimite, can
// exceed: available 100 against valor 150 is exceeded; with moedaSaldo 1 the fine gold is compared
// instead.
bool LimiteEstourado(const DadosVerificacao& d) {
    if (d.tipo != TipoLanc::Debito || d.bloqueiaLimite != QLatin1String("2") || d.libLancSemLimite)
        return false;
    if (d.moedaSaldo == 1)
        return d.disponivel < positivo(d.v.fino);
    return d.disponivel < positivo(d.v.valor);
}

// Every check captures a pointer to d, so d must outlive the list and each check reads d's values
// when it runs, including what releContas stored.
QList<VerificacaoLanc> VerificacoesLancamento(DadosVerificacao& d, std::function<void()> releContas) {
    auto vazio = [](const QString& s) { return s.trimmed().isEmpty(); };
    const QString cliente = QStringLiteral("ecodCliente");
    const QString credito = QStringLiteral("ecodCredito");
    const Decimal zero(0);
    DadosVerificacao* p = &d;
    QList<VerificacaoLanc> l;
    l << VerificacaoLanc{QStringLiteral("Destino do lancamento e obrigatório"), {}, false,
                         [p, vazio] { return p->tipo != TipoLanc::Transferencia && vazio(p->codCliente); }}
      << VerificacaoLanc{QStringLiteral("Conta de Débito do lancamento e obrigatório"), cliente, true,
                         [p, vazio] { return p->tipo == TipoLanc::Transferencia && vazio(p->codCliente); }}
      << VerificacaoLanc{QStringLiteral("Conta de Crédito do lancamento e obrigatório"), credito, false,
                         [p, vazio] { return p->tipo == TipoLanc::Transferencia && vazio(p->codCredito); }}
      << VerificacaoLanc{QStringLiteral("Obrigatório definir se Crédito, Débito ou Transferência."), {}, false,
                         [p] { return p->tipo == TipoLanc::Nenhum; }}
      << VerificacaoLanc{QStringLiteral("Conta de Crédito e Débito não podem ser iguais."), credito, true,
                         [p] {
                             // Codes are compared trimmed, so "12 " and "12" count as the same
                             // account.
                             return p->tipo == TipoLanc::Transferencia &&
                                    p->codCliente.trimmed() == p->codCredito.trimmed();
                         }}
      // The accounts are looked up again: a code changed without a lookup is never saved with
      // another account's kind. The lookup shows "Conta não localizada !" itself.
      << VerificacaoLanc{{}, {}, true,
                         [p, vazio, releContas] {
                             // Runs only once every earlier check passed; the message is empty and
                             // quiet because the lookup reports its own failure.
                             if (releContas)
                                 releContas();
                             // Fails when the debit kind is blank, or a credit code was typed but
                             // its kind was not found.
                             return vazio(p->tipoDebito) || (!vazio(p->codCredito) && vazio(p->tipoCredito));
                         }}
      << VerificacaoLanc{QStringLiteral("Data e obrigatório"), {}, false,
                         [p] { return p->dataVazia || !p->data.isValid(); }}
      << VerificacaoLanc{QStringLiteral("Valor e obrigatório"), {}, false,
                         [p, zero] { return !(p->v.valor > zero) && p->operacao != OperacaoLanc::Remessa && p->ouro; }}
      // A posting of no money and no fine gold moves no balance: a value not typed, never one meant.
      << VerificacaoLanc{QStringLiteral("Valor e obrigatório"), QStringLiteral("evalor"), false,
                         [p, zero] { return !(p->v.valor > zero) && !(p->v.fino > zero); }}
      << VerificacaoLanc{QStringLiteral("Histórico e obrigatório"), {}, false, [p, vazio] { return vazio(p->historico); }}
      << VerificacaoLanc{QStringLiteral("Conta Crédito não permite remessa !"), credito, true,
                         [p] {
                             // A money remittance transfer requires a credit account of kind "A".
                             return p->operacao == OperacaoLanc::Remessa && p->tipo == TipoLanc::Transferencia &&
                                    !p->ouro && p->tipoCredito.trimmed() != QLatin1String("A");
                         }}
      << VerificacaoLanc{QStringLiteral("Bruto e obrigatório"), {}, false,
                         [p, zero] { return p->tipoDebito == QLatin1String("C") && p->ouro && !(p->v.bruto > zero); }}
      << VerificacaoLanc{QStringLiteral("Teor e obrigatório"), {}, false,
                         [p, zero] {
                             // contaLancOuroSemTeor waives the teor for gold postings on kind C
                             // accounts.
                             return p->tipoDebito == QLatin1String("C") && p->ouro && !(p->v.teor > zero) &&
                                    !p->contaLancOuroSemTeor;
                         }}
      << VerificacaoLanc{QStringLiteral("Usuário sem permissão para lancamento de preço do mil abaixo do mil mínimo "
                                        "para Cliente Ouro!"),
                         {}, false,
                         [p, zero] {
                             // Applies only to a destination with moedaDebito "1" and a positive
                             // minimum, unless the user holds libMilAbaixoMinimo.
                             return p->moedaDebito == QLatin1String("1") && p->milMinimoClienteOuro > zero &&
                                    p->v.mil < p->milMinimoClienteOuro && !p->libMilAbaixoMinimo;
                         }}
      << VerificacaoLanc{TextoLimiteEstourado, {}, false, [p] { return LimiteEstourado(*p); }}
      << VerificacaoLanc{QStringLiteral("Data inválida"), {}, false,
                         [p] { return p->data.isValid() && p->data < QDate(2000, 1, 1); }};
    return l;
}
