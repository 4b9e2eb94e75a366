/*
 * Checks computed Decimal values against the NUMERIC(precision, scale) declared for their table
 * columns before a save. colunasDe reads a table's column types once through CamposTabela and
 * keeps them in a process-wide cache keyed by the upper-cased table name. PrecisaoDaColuna and
 * ValorForaDaColuna both read through that cache, and EsquecePrecisoesColunas empties it so the
 * next call reads the catalogue again. ConfereValoresColunas turns a refusal text into an
 * ErroValorForaDaColuna.
 */
#include "core/precisaocolunas.h"

#include "core/decimal.h"
#include "core/formato.h"
#include "core/udm.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Function-local static built on first use; outer keys are upper-case table names, inner keys
// upper-case column names.
QHash<QString, QHash<QString, PrecisaoColuna>>& precisoes() {
    static QHash<QString, QHash<QString, PrecisaoColuna>> p;
    return p;
}

const QHash<QString, PrecisaoColuna>& colunasDe(db::Transaction& t, const QString& tabela) {
    auto it = precisoes().find(tabela);
    if (it != precisoes().end())
        return *it;
    // Only types starting with NUMERIC(p,s) are recorded, e.g. "NUMERIC(15, 2)" gives 15 and 2;
    // other columns are absent, so value() later yields the zero precision that means nothing to
    // check.
    static const QRegularExpression numerico(QStringLiteral(R"(^NUMERIC\((\d+),\s*(\d+)\))"));
    QHash<QString, PrecisaoColuna> colunas;
    for (const CampoTabela& c : CamposTabela(t, tabela)) {
        const auto m = numerico.match(c.FIELD_TYPE.trimmed());
        if (m.hasMatch())
            colunas.insert(c.FIELD_NAME.toUpper(), {m.captured(1).toInt(), m.captured(2).toInt()});
    }
    // A table with no NUMERIC column is cached too, as an empty hash, so its catalogue is not read
    // again.
    return *precisoes().insert(tabela, colunas);
}

// 10^n as the mantissa type (n <= 38).
Decimal::Int potencia10(int n) {
    Decimal::Int p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace

PrecisaoColuna PrecisaoDaColuna(db::Transaction& t, const QString& tabela, const QString& coluna) {
    return colunasDe(t, tabela.toUpper()).value(coluna.toUpper());
}

QString ValorForaDaColuna(db::Transaction& t, const QString& tabela, const ParametrosSQL& valores) {
    const QHash<QString, PrecisaoColuna>* colunas = nullptr;
    for (const auto& [nome, valor] : valores) {
        const auto* d = std::get_if<Decimal>(&valor);
        if (!d)
            continue;
        // The catalogue is read only once a Decimal value turns up, so a call without one touches
        // no database.
        if (!colunas)
            colunas = &colunasDe(t, tabela.toUpper());
        const PrecisaoColuna p = colunas->value(nome.toUpper());
        if (p.precisao <= 0)
            continue;
        // Checked as stored, after rounding to the column's scale: for NUMERIC(15,2) the mantissa
        // must stay below 10^15, so 1234567890123.45 (15 digits) fits.
        const Decimal guardado = RoundABNT(*d, p.escala);
        // Absolute value, so a negative amount meets the same bound.
        const Decimal::Int m = guardado.mantissa() < 0 ? -guardado.mantissa() : guardado.mantissa();
        if (m < potencia10(p.precisao))
            continue;
        return QStringLiteral("O valor calculado de %1 (%2) não cabe no campo (NUMERIC(%3,%4)). Nada foi gravado.")
            .arg(nome.toUpper(), ptbr::formata(guardado, p.escala))
            .arg(p.precisao)
            .arg(p.escala);
    }
    return {};
}

void ConfereValoresColunas(db::Transaction& t, const QString& tabela, const ParametrosSQL& valores) {
    if (const QString recusa = ValorForaDaColuna(t, tabela, valores); !recusa.isEmpty())
        throw ErroValorForaDaColuna(recusa);
}

void EsquecePrecisoesColunas() {
    precisoes().clear();
}
