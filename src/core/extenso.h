#pragma once
// Amounts of money in Brazilian Portuguese words, for receipts and payment orders.

#include "core/decimal.h"

#include <QString>

struct MoedaExtenso {
    QString singular = QStringLiteral("Real");
    QString plural = QStringLiteral("Reais");
    QString centavo = QStringLiteral("Centavo");
    QString centavos = QStringLiteral("Centavos");
};

// The amount rounded (RoundABNT) to centavos, in words: the numbers in lower case, the currency
// words as given ("Real", "Reais", "Centavo", "Centavos" by default; callers upper-case the whole
// text where their layout wants it).
//   0,01 -> "um Centavo"; 1,00 -> "um Real"; 2,50 -> "dois Reais e cinquenta Centavos";
//   1.000.000,00 -> "um milhão de Reais";
//   1.200,00 -> "mil e duzentos Reais"; 1.234,00 -> "mil, duzentos e trinta e quatro Reais".
// Groups are joined by " e " when the following group is under one hundred or a whole number of
// hundreds, otherwise by ", ". Zero is "zero Reais"; a negative amount starts with "menos ".
// Throws std::out_of_range from one quintillion (10^18) up.
QString ValorPorExtenso(const Decimal& valor, const MoedaExtenso& moeda = {});

// A whole number in words, masculine ("mil, duzentos e trinta e quatro"); 0 gives "zero".
// Throws std::out_of_range for negatives and from 10^18 up.
QString NumeroPorExtenso(long long n);
