#include "accounts/paginasconta.h"

ColunaGrade ColunaTeorMilesimos() {
    return {QStringLiteral("TEOR"), QStringLiteral("Teor"), 60, QStringLiteral(",0.000")};
}

void MostraSaldosRealFino(const TotaisExtrato& t, const std::array<QLineEdit*, 4>& reais,
                          const std::array<QLineEdit*, 4>& finos) {
    MostraSaldosExtrato(t, &SaldoExtrato::valor, QStringLiteral("R$ ,0.00;-R$ ,0.00"), reais[0], reais[1], reais[2],
                        reais[3]);
    MostraSaldosExtrato(t, &SaldoExtrato::fino, QStringLiteral("KG ,0.00;-KG ,0.00"), finos[0], finos[1], finos[2],
                        finos[3]);
}
