/*
 * Small helpers shared by the account pages: a purity column shown in thousandths, the footer
 * balances in money and fine gold, a row lookup by posting id, and the fixed setup of a plain
 * posting dialog.
 */
#include "accounts/paginasconta.h"

#include "core/ui/paginakit.h"

#include <QComboBox>

ColunaGrade ColunaTeorMilesimos() {
    return {QStringLiteral("TEOR"), QStringLiteral("Teor"), 60, QStringLiteral(",0.000")};
}

void MostraSaldosRealFino(const TotaisExtrato& t, const std::array<QLineEdit*, 4>& reais,
                          const std::array<QLineEdit*, 4>& finos) {
    MostraSaldosExtrato(t, &SaldoExtrato::valor, QStringLiteral("R$ ,0.00;-R$ ,0.00"), reais[0], reais[1], reais[2],
                        reais[3]);
    MostraSaldosExtrato(t, &SaldoExtrato::fino, MascaraTotalFino, finos[0], finos[1], finos[2], finos[3]);
}

int LinhaDoIdConta(const MemDataSet& ds, const QString& idConta) {
    const int c = ds.indiceCampo(QStringLiteral("IDCONTA"));
    const QString id = idConta.trimmed();
    if (c < 0 || id.isEmpty())
        return -1;
    // A linear scan that compares each cell's text exactly; only the argument is trimmed, and the
    // first matching row wins.
    for (int i = 0; i < ds.count(); ++i)
        if (ds.texto(i, c) == id)
            return i;
    return -1;
}

void LancamentoSimples(TFlancClientes& d) {
    // The operation is set to its first item and then locked, so the user cannot change the kind
    // of posting.
    d.cboperacao->setCurrentIndex(0);
    d.cboperacao->setEnabled(false);
    d.setWindowTitle(QStringLiteral("Lancamento de Contas"));
}
