/*
 * Spells whole numbers and money amounts in Brazilian Portuguese words. NumeroPorExtenso splits
 * the number into groups of three digits, has grupo spell each group from 1 to 999, appends the
 * scale word in singular or plural, and joins the groups with " e " or ", ". ValorPorExtenso
 * rounds to centavos, spells the whole part and the centavos separately through NumeroPorExtenso,
 * and attaches the currency words of MoedaExtenso.
 */
#include "core/extenso.h"

#include <QStringList>
#include <stdexcept>

namespace {

// Indexed directly by 0..19 because each number below twenty has its own word; index 0 is never
// read.
const char* const unidades[] = {"",         "um",     "dois",      "três",      "quatro",  "cinco",   "seis",
                                "sete",     "oito",   "nove",      "dez",       "onze",    "doze",    "treze",
                                "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
// Indexed by the tens digit; entries 0 and 1 stay empty because values below 20 are read from
// unidades.
const char* const dezenas[] = {"",          "",         "vinte",   "trinta",  "quarenta",
                               "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const char* const centenas[] = {"",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
                                "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

struct Escala {
    const char* singular;
    const char* plural;
};
// Index 1 = thousands, 2 = millions, ...
const Escala escalas[] = {{"", ""},
                          {"mil", "mil"},
                          {"milhão", "milhões"},
                          {"bilhão", "bilhões"},
                          {"trilhão", "trilhões"},
                          {"quatrilhão", "quatrilhões"}};
// 10^18, that is six groups of three digits, matching the six entries of escalas and the six-slot
// grupos array; it also fits in a long long.
constexpr long long limite = 1'000'000'000'000'000'000LL;

QString grupo(int n) // 1..999
{
    // A bare hundred is "cem"; 101 to 199 use "cento" from the table.
    if (n == 100)
        return QStringLiteral("cem");
    QStringList partes;
    if (n >= 100)
        partes << QString::fromUtf8(centenas[n / 100]);
    const int resto = n % 100;
    // Example 345: "trezentos", then 45 gives "quarenta" and "cinco", so the result is "trezentos
    // e quarenta e cinco".
    if (resto >= 20) {
        partes << QString::fromUtf8(dezenas[resto / 10]);
        if (resto % 10)
            partes << QString::fromUtf8(unidades[resto % 10]);
    } else if (resto > 0) {
        partes << QString::fromUtf8(unidades[resto]);
    }
    return partes.join(QStringLiteral(" e "));
}

} // namespace

QString NumeroPorExtenso(long long n) {
    if (n < 0 || n >= limite)
        throw std::out_of_range("NumeroPorExtenso: valor fora da faixa");
    if (n == 0)
        return QStringLiteral("zero");

    int grupos[6] = {};
    // Least significant group first: 1234567 gives {567, 234, 1, 0, 0, 0}.
    for (int i = 0; n > 0; ++i, n /= 1000)
        grupos[i] = int(n % 1000);

    QString texto;
    for (int i = 5; i >= 0; --i) {
        const int g = grupos[i];
        if (g == 0)
            continue;
        QString parte;
        // Applies to any number whose thousands group is 1, so 1001000 also gives "um milhão e
        // mil".
        if (i == 1 && g == 1)
            parte = QStringLiteral("mil"); // "mil", not "um mil"
        else if (i == 0)
            parte = grupo(g);
        else
            parte = grupo(g) + QLatin1Char(' ') +
                    QString::fromUtf8(g == 1 ? escalas[i].singular : escalas[i].plural);
        if (!texto.isEmpty())
            texto += (g < 100 || g % 100 == 0) ? QStringLiteral(" e ") : QStringLiteral(", ");
        texto += parte;
    }
    return texto;
}

QString ValorPorExtenso(const Decimal& valor, const MoedaExtenso& moeda) {
    // Rounding the absolute value makes negative amounts round like positive ones; the sign is
    // added back only at the end.
    const Decimal centavos = RoundABNT(valor.abs(), 2);
    const Decimal::Int total = centavos.mantissa(); // in centavos
    // Checked on the Decimal::Int value, before it is narrowed to long long.
    if (total / 100 >= limite)
        throw std::out_of_range("ValorPorExtenso: valor fora da faixa");
    const long long inteiro = static_cast<long long>(total / 100);
    const int cent = static_cast<int>(total % 100);

    QString texto;
    if (inteiro > 0) {
        texto = NumeroPorExtenso(inteiro);
        // "um milhão de Reais", "dois bilhões de Reais": a round million or more takes "de".
        if (inteiro >= 1'000'000 && inteiro % 1'000'000 == 0)
            texto += QStringLiteral(" de");
        texto += QLatin1Char(' ') + (inteiro == 1 ? moeda.singular : moeda.plural);
    }
    if (cent > 0) {
        if (!texto.isEmpty())
            texto += QStringLiteral(" e ");
        texto += NumeroPorExtenso(cent) + QLatin1Char(' ') + (cent == 1 ? moeda.centavo : moeda.centavos);
    }
    // Reached when the amount rounds to 0,00; no "menos " is added in this case.
    if (texto.isEmpty())
        return QStringLiteral("zero ") + moeda.plural;
    return valor.isNegative() ? QStringLiteral("menos ") + texto : texto;
}
