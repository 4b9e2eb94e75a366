/*
 * Implements the assay screen's walk. enter, esc, alterado, entrou and saiu decide, for the
 * focused field, what opens, what closes and what is refused, and they route every recalculation
 * through calculatudo and calculatotalapagar. The open fields live in editaveis and are switched
 * by defineEditavel. saiu remembers the last purity and Ouro Mil in teorSaida and ouroMilSaida,
 * and calculatudo reads them. cancelartudo resets all of this state at once, and it is also the
 * answer when a weighed purity is not gold.
 */
#include "gold/calculoanalise.h"

namespace {

const Decimal Cem(100);

bool positivo(const Decimal& d) {
    return d.sign() > 0;
}

// Products keep every decimal; trailing zeros are dropped so that chained products stay well
// inside Decimal's scale.
Decimal exato(const Decimal& d) {
    return d.normalized();
}

// a / b x 100 at the working scale.
Decimal razaoCem(const Decimal& a, const Decimal& b) {
    return exato(a.divide(b, Casas::Trabalho) * Cem);
}

} // namespace

Decimal Centesimo(const Decimal& x) {
    // Example: 808.6376 becomes 8.086376.
    return exato(x * Decimal::fromScaled(1, 2));
}

bool FluxoAnalise::editavel(CampoAnalise campo) const {
    switch (campo) {
    case CampoAnalise::OuroMil: return editaveis.ouroMil;
    case CampoAnalise::PesoSolido: return editaveis.pesoSolido;
    case CampoAnalise::PesoLiquido: return editaveis.pesoLiquido;
    case CampoAnalise::PesoReal: return editaveis.pesoReal;
    case CampoAnalise::Teor: return editaveis.teor;
    case CampoAnalise::Grama: return editaveis.grama;
    case CampoAnalise::Garimpo:
    case CampoAnalise::Nome: return true;
    case CampoAnalise::Nenhum: break;
    }
    return false;
}

void FluxoAnalise::defineEditavel(CampoAnalise campo, bool sim) {
    switch (campo) {
    case CampoAnalise::OuroMil: editaveis.ouroMil = sim; break;
    case CampoAnalise::PesoSolido: editaveis.pesoSolido = sim; break;
    case CampoAnalise::PesoLiquido: editaveis.pesoLiquido = sim; break;
    case CampoAnalise::PesoReal: editaveis.pesoReal = sim; break;
    case CampoAnalise::Teor: editaveis.teor = sim; break;
    case CampoAnalise::Grama: editaveis.grama = sim; break;
    default: break;
    }
}

void FluxoAnalise::aplicaTruncamento() {
    // Example with trucVlrGr: a price per gram of 242.59128 becomes 242.
    if (config.trucVlrGr)
        v.grama = Decimal(v.grama.toInt64());
    // Example with trucFino: fine gold 8.086376 becomes 80.86376, is cut to 80 and is scaled back
    // to 8.0.
    if (config.trucFino)
        v.fino = exato(Decimal::fromScaled((v.fino * Decimal(10)).toInt64(), 1));
}

RespostaAnalise FluxoAnalise::calculatudo(CampoAnalise focado, bool aviso) {
    RespostaAnalise r;
    const bool s = positivo(v.pesoSolido);
    if (s && positivo(v.pesoLiquido)) {
        // Weighed parcel with the default parameters: L / S = 0.94 gives Teor 0.94 x 2307.454 -
        // 2088.143 = 80.86376; with S = 10 and M = 300, Fino is 8.086376 and G is 242.59128.
        v.teor = exato(v.pesoLiquido.divide(v.pesoSolido, Casas::Trabalho) * config.parametro1 - config.parametro2);
        v.fino = Centesimo(v.pesoSolido * v.teor);
        v.grama = positivo(v.ouroMil) ? Centesimo(v.ouroMil * v.teor) : Decimal(0);
        if (aviso && (v.teor < Decimal(30) || v.teor > Decimal(100))) {
            // The computed values are lost to cancelartudo, which also closes every field and
            // answers the focus on Garimpo.
            r = cancelartudo();
            r.mensagem = textosanalise::NaoOuro;
            r.titulo = textosanalise::Atencao;
            r.cancela = true;
            return r;
        }
    } else if (positivo(v.grama) && s && focado == CampoAnalise::Grama) {
        // The price typed is the one paid. The purity it stands for is the one typed before it
        // (remembered as Teor was left: entering an empty price has cleared the one shown), else
        // the price's share of the Ouro Mil; with neither there is no purity to show, and the
        // price still pays.
        if (positivo(teorSaida))
            v.teor = teorSaida;
        else if (positivo(v.ouroMil))
            v.teor = razaoCem(v.grama, v.ouroMil);
        else
            v.teor = Decimal(0);
        // Price per gram typed without a typed Ouro Mil: Ouro Mil follows from the purity.
        if (!positivo(ouroMilSaida) && positivo(v.teor))
            v.ouroMil = razaoCem(v.grama, v.teor);
        // Example: G 240 and Ouro Mil 300 with no remembered purity give Teor 80, and with S = 10
        // Fino is 8; with teorSaida 80 instead and no Ouro Mil typed, Ouro Mil becomes 240 / 80 x
        // 100 = 300.
        v.fino = Centesimo(v.pesoSolido * v.teor);
    } else if (positivo(v.teor) && s && focado == CampoAnalise::Teor) {
        // Purity typed for an unweighed parcel: G and Fino follow from it, and G is 0 when Ouro
        // Mil is 0.
        v.grama = Centesimo(v.ouroMil * v.teor);
        v.fino = Centesimo(v.pesoSolido * v.teor);
    } else if (!positivo(v.grama) && s && focado == CampoAnalise::Grama) {
        // An empty price or purity in the focused field clears only the values derived from it;
        // any other case clears all of them.
        v.fino = v.teor = v.total = Decimal(0);
    } else if (!positivo(v.teor) && s && focado == CampoAnalise::Teor) {
        v.grama = v.fino = v.total = Decimal(0);
    } else {
        v.fino = v.grama = v.teor = v.total = Decimal(0);
    }
    // Runs on every path except the not-gold cancel, so the cuts apply however the values were
    // reached.
    aplicaTruncamento();
    return r;
}

void FluxoAnalise::calculatotalapagar() {
    // Example: G 242.59128 and R 9.5 give 2304.61716.
    v.total = positivo(v.grama) && positivo(v.pesoReal) ? exato(v.grama * v.pesoReal) : Decimal(0);
}

RespostaAnalise FluxoAnalise::cancelartudo() {
    v = ValoresAnalise{};
    // Every step of the walk closed again; only the purity stays open for typing.
    editaveis = EditaveisAnalise{};
    ouroMilSaida = teorSaida = Decimal(0);
    // Prefilled only when a positive default price was set for the very posting date; an invalid
    // posting date never matches.
    if (config.dataLancamento.isValid() && config.dataLancamento == config.dataMilPadrao &&
        positivo(config.precoMilPadrao))
        v.ouroMil = config.precoMilPadrao;
    RespostaAnalise r;
    r.foco = CampoAnalise::Garimpo;
    return r;
}

RespostaAnalise FluxoAnalise::enter(CampoAnalise focado) {
    using namespace textosanalise;
    RespostaAnalise r;
    auto recusa = [&r, focado](const QString& texto) {
        r.mensagem = texto;
        r.titulo = Atencao;
        r.foco = focado;
        return r;
    };
    auto abre = [this, &r](CampoAnalise campo) {
        defineEditavel(campo, true);
        r.foco = campo;
    };
    switch (focado) {
    case CampoAnalise::Garimpo:
        v.total = Decimal(0);
        r.foco = CampoAnalise::Nome;
        return r;
    case CampoAnalise::Nome:
        abre(CampoAnalise::OuroMil);
        v.total = Decimal(0);
        return r;
    case CampoAnalise::OuroMil:
        // An Ouro Mil of 0 passes when the price per gram is typed later (editaGramaFundido).
        if (!positivo(v.ouroMil) && !config.editaGramaFundido) {
            v.total = Decimal(0);
            return recusa(MilInvalido);
        }
        if (v.ouroMil > config.precoMilPadrao && positivo(config.precoMilPadrao) &&
            config.dataLancamento == config.dataMilPadrao && config.utilizaCotacao) {
            v.total = Decimal(0);
            return recusa(MilAcimaCotacao);
        }
        defineEditavel(CampoAnalise::OuroMil, false);
        abre(CampoAnalise::PesoSolido);
        return r;
    case CampoAnalise::PesoSolido:
        if (!positivo(v.pesoSolido))
            return recusa(SolidoInvalido);
        defineEditavel(CampoAnalise::PesoSolido, false);
        abre(CampoAnalise::PesoLiquido);
        v.total = Decimal(0);
        return r;
    case CampoAnalise::PesoLiquido:
        if (!positivo(v.pesoLiquido)) {
            // Not weighed in water: the purity or the price per gram is typed.
            v.total = v.grama = v.fino = v.teor = Decimal(0);
            defineEditavel(CampoAnalise::PesoLiquido, false);
            // The whole dry weight is paid for, and Peso real is skipped.
            v.pesoReal = v.pesoSolido;
            abre(config.editaTeor ? CampoAnalise::Teor : CampoAnalise::Grama);
            return r;
        }
        defineEditavel(CampoAnalise::PesoLiquido, false);
        abre(CampoAnalise::PesoReal);
        v.total = Decimal(0);
        // A cancelled answer already holds the message and the Garimpo focus from cancelartudo.
        if (RespostaAnalise c = calculatudo(CampoAnalise::PesoReal, true); c.cancela) {
            calculatotalapagar();
            return c;
        }
        calculatotalapagar();
        return r;
    case CampoAnalise::PesoReal:
        if (v.pesoReal > v.pesoSolido)
            return recusa(RealMaiorSolido);
        if (!positivo(v.pesoReal))
            return recusa(RealZero);
        calculatotalapagar();
        // With an editable price per gram the walk continues there; otherwise the assay is ready
        // to save.
        if (config.editaGramaFundido)
            abre(CampoAnalise::Grama);
        else
            r.grava = true;
        return r;
    case CampoAnalise::Grama:
        if (!editaveis.grama)
            return r;
        if (!positivo(v.grama))
            return recusa(GramaZero);
        calculatotalapagar();
        r.grava = true;
        return r;
    case CampoAnalise::Teor:
        if (!editaveis.teor)
            return r;
        if (!positivo(v.teor))
            return recusa(TeorZero);
        calculatotalapagar();
        if (config.editaGramaFundido)
            abre(CampoAnalise::Grama);
        else
            r.grava = true;
        return r;
    case CampoAnalise::Nenhum:
        break;
    }
    return r;
}

RespostaAnalise FluxoAnalise::esc(CampoAnalise focado) {
    RespostaAnalise r;
    auto volta = [this, &r, focado](CampoAnalise para) {
        defineEditavel(focado, false);
        defineEditavel(para, true);
        r.foco = para;
    };
    switch (focado) {
    case CampoAnalise::Nome:
        r.foco = CampoAnalise::Garimpo;
        break;
    case CampoAnalise::OuroMil:
        defineEditavel(CampoAnalise::OuroMil, false);
        r.foco = CampoAnalise::Nome;
        break;
    case CampoAnalise::PesoSolido: volta(CampoAnalise::OuroMil); break;
    case CampoAnalise::PesoLiquido: volta(CampoAnalise::PesoSolido); break;
    case CampoAnalise::PesoReal: volta(CampoAnalise::PesoLiquido); break;
    case CampoAnalise::Grama:
        // Clears the price and its total, then goes back past Peso real to the water weight.
        v.grama = Decimal(0);
        volta(CampoAnalise::PesoLiquido);
        v.total = Decimal(0);
        break;
    default:
        break;
    }
    return r;
}

RespostaAnalise FluxoAnalise::alterado(CampoAnalise campo) {
    RespostaAnalise r;
    switch (campo) {
    case CampoAnalise::PesoLiquido:
        v.pesoReal = v.pesoSolido;
        r = calculatudo(campo, false);
        break;
    case CampoAnalise::PesoReal: r = calculatudo(campo, false); break;
    case CampoAnalise::Teor: r = calculatudo(campo, true); break;
    // With a water weight, calculatudo would recompute G from M x T and drop the typed price, so
    // only an unweighed parcel is recomputed; the total follows in both cases.
    case CampoAnalise::Grama:
        if (!positivo(v.pesoLiquido))
            r = calculatudo(campo, true);
        break;
    default:
        return r;
    }
    calculatotalapagar();
    return r;
}

void FluxoAnalise::entrou(CampoAnalise campo) {
    if (campo != CampoAnalise::Grama)
        return;
    // The price per gram is edited as the two decimals it is stored with.
    v.grama = RoundABNT(v.grama, Casas::Preco);
    // Recomputes so that the purity and the total follow the rounded price.
    alterado(CampoAnalise::Grama);
}

RespostaAnalise FluxoAnalise::saiu(CampoAnalise campo, CampoAnalise destino) {
    RespostaAnalise r;
    switch (campo) {
    // calculatudo reads this to tell a typed Ouro Mil from one derived from the price per gram.
    case CampoAnalise::OuroMil: ouroMilSaida = v.ouroMil; break;
    case CampoAnalise::Teor:
        teorSaida = v.teor;
        calculatotalapagar();
        break;
    case CampoAnalise::Grama: calculatotalapagar(); break;
    case CampoAnalise::PesoReal:
        // Only while it can still be corrected: Esc closes the field before leaving it.
        if (editaveis.pesoReal && v.pesoReal > v.pesoSolido) {
            r.mensagem = textosanalise::RealMaiorSolido;
            r.titulo = textosanalise::Atencao;
            r.foco = CampoAnalise::PesoReal;
        }
        break;
    case CampoAnalise::PesoSolido:
        // A zero dry weight keeps the focus unless the focus goes back to an earlier field.
        if (v.pesoSolido.isZero() && destino != CampoAnalise::OuroMil && destino != CampoAnalise::Garimpo &&
            destino != CampoAnalise::Nome)
            r.foco = CampoAnalise::PesoSolido;
        break;
    default: break;
    }
    return r;
}
