/*
 * Computes the movement screen's totals in one pass over the dataset's rows, then derives the
 * averages, the total of fine gold and the retention from those sums. Cells are read through a
 * local converter that accepts Decimal or integer values.
 */
#include "gold/movimentoanalise.h"

#include "core/memdataset.h"

using namespace Qt::StringLiterals;

namespace {

// Any other variant, such as a null cell, gives a zero Decimal, so a null PESOFINO adds nothing.
Decimal numero(const db::Value& v) {
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return Decimal(static_cast<long long>(*i));
    return {};
}

} // namespace

TotaisMovimento CalculaTotaisMovimento(const MemDataSet& ds, bool utilizaCotacao, const Decimal& precoFechamento) {
    TotaisMovimento t;
    t.linhas = ds.count();
    if (t.linhas == 0)
        return t;
    const int real = ds.campoObrigatorio(u"PESOREAL"_s);
    const int pago = ds.campoObrigatorio(u"TOTALPAGO"_s);
    const int fino = ds.campoObrigatorio(u"PESOFINO"_s);
    const int teor = ds.campoObrigatorio(u"TEOR"_s);
    const int precoFino = ds.campoObrigatorio(u"PRECOFINO"_s);
    // TOTALINFORMADO is optional. Without it the index is negative and every row falls back to
    // TOTALPAGO, while the other five fields are required.
    const int informado = ds.indiceCampo(u"TOTALINFORMADO"_s);
    Decimal precoVezesFino;
    Decimal somaPrecos;
    for (int l = 0; l < t.linhas; ++l) {
        const Decimal p = numero(ds.valor(l, pago));
        const Decimal f = numero(ds.valor(l, fino));
        const Decimal preco = numero(ds.valor(l, precoFino));
        t.pesoTotal += numero(ds.valor(l, real));
        t.totalPago += p;
        t.fino += f;
        t.somaTeor += numero(ds.valor(l, teor));
        const Decimal inf = informado >= 0 ? numero(ds.valor(l, informado)) : Decimal(0);
        // An informed total of 0 or less counts as the paid total: TOTALPAGO 500 with
        // TOTALINFORMADO 0 adds 500.
        t.totalInformado += inf.sign() > 0 ? inf : p;
        precoVezesFino += preco * f;
        somaPrecos += preco;
    }
    // Example: prices 300 and 330 with fine 1 and 2 give (300 + 660) / 3 = 320.
    if (utilizaCotacao)
        t.mediaFechamento = t.fino.isZero() ? somaPrecos.divide(Decimal(t.linhas), Casas::Trabalho)
                                            : precoVezesFino.divide(t.fino, Casas::Trabalho);

    t.finoMedio = t.fino.isZero() ? Decimal(0) : t.totalPago.divide(t.fino, Casas::Trabalho);
    // With one row, the stored TEOR is used rather than recomputed from weight and fine.
    if (t.linhas == 1)
        t.teorMedio = t.somaTeor;
    else
        t.teorMedio = t.pesoTotal.isZero() ? Decimal(0) : (t.fino * Decimal(100)).divide(t.pesoTotal, Casas::Trabalho);
    t.totalDeFino = t.fino;
    if (utilizaCotacao && t.linhas > 1 && t.mediaFechamento.sign() > 0)
        t.totalDeFino = t.totalPago.divide(t.mediaFechamento, Casas::Trabalho);
    if (precoFechamento.sign() > 0)
        t.retencao = RoundABNT(precoFechamento * t.fino - t.totalPago, Casas::Dinheiro);
    return t;
}
