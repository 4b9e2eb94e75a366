/*
 * Exposes a MemDataSet to the report engine as a fixed list of stored row numbers plus added
 * columns. recarrega() builds that list from the dataset's visible rows, drops the excluded ones,
 * optionally sorts it and clears the added columns. defineColuna() then fills those columns per
 * printed row, and value() reads either an added column or the dataset's cell behind the printed
 * row.
 */
#include "core/report/reportmemdataset.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

RelatorioMemDataSet::RelatorioMemDataSet(QString nome, const MemDataSet& dados)
    : nome_(std::move(nome)), dados_(dados) {}

QStringList RelatorioMemDataSet::fieldNames() const {
    QStringList nomes;
    for (int i = 0; i < dados_.campoCount(); ++i)
        nomes << dados_.campo(i).nome;
    // An added column whose name the dataset already has is not listed again; instead it takes
    // over that field's values in value().
    for (const QString& e : extras_)
        if (dados_.indiceCampo(e) < 0)
            nomes << e;
    return nomes;
}

QVariant RelatorioMemDataSet::value(int row, int field) const {
    if (row < 0 || row >= rowCount() || field < 0)
        return {};
    QString nome;
    if (field < dados_.campoCount()) {
        nome = dados_.campo(field).nome.toUpper();
    } else {
        // Added-only columns are numbered after the dataset's fields, in extras_ order: with 3
        // fields and SUBTOTALR as the first such column, field 3 reads SUBTOTALR.
        int n = dados_.campoCount();
        for (const QString& e : extras_)
            if (dados_.indiceCampo(e) < 0 && n++ == field)
                nome = e;
    }
    const int extra = extras_.indexOf(nome);
    if (extra >= 0) {
        const QVariantList& v = valores_[extra];
        return row < v.size() ? v[row] : QVariant();
    }
    if (field >= dados_.campoCount())
        return {};
    return db::toVariant(dados_.celula(linhas_[size_t(row)], field));
}

namespace {

// Only text values are read, after trimming: " 10" gives 10, while "1a" or a non-text value gives
// nothing.
std::optional<qint64> inteiro(const db::Value& v) {
    if (const auto* s = std::get_if<QString>(&v)) {
        bool ok = false;
        const qint64 n = s->trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

} // namespace

void RelatorioMemDataSet::recarrega() {
    extras_.clear();
    valores_.clear();
    linhas_.clear();
    linhas_.reserve(size_t(dados_.count()));
    for (int i = 0; i < dados_.count(); ++i) {
        const int r = dados_.real(i);
        if (!exclusao_ || !exclusao_(dados_, r))
            linhas_.push_back(r);
    }
    if (ordem_.isEmpty())
        return;
    const int c = dados_.campoObrigatorio(ordem_);
    std::stable_sort(linhas_.begin(), linhas_.end(), [&](int a, int b) {
        const db::Value& x = dados_.celula(a, c);
        const db::Value& y = dados_.celula(b, c);
        const auto nx = inteiro(x);
        const auto ny = inteiro(y);
        if (nx && ny)
            return *nx < *ny;
        // When either cell is not a whole-number text, both cells fall back to the dataset's
        // general comparison.
        return MemDataSet::compara(x, y) < 0;
    });
}

void RelatorioMemDataSet::defineColuna(const QString& nome, QVariantList valores) {
    if (valores.size() > rowCount())
        throw std::invalid_argument("RelatorioMemDataSet: mais valores que linhas em " + nome.toStdString());
    const QString n = nome.toUpper();
    const int i = extras_.indexOf(n);
    if (i >= 0) {
        valores_[i] = std::move(valores);
    } else {
        extras_ << n;
        valores_ << std::move(valores);
    }
}
