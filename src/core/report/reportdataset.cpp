/*
 * Adds lookup by field name to every dataset, on top of its index-based value(). Also implements
 * the in-memory table, whose rows are variant lists padded to the field count. Name lookups ignore
 * case; a miss gives -1, an invalid QVariant, or an exception from the table's setter.
 */
#include "core/report/reportdataset.h"

#include <stdexcept>

int ReportDataset::fieldIndex(const QString& field) const {
    const QStringList nomes = fieldNames();
    // The first match wins, so when two names differ only in case the later one can never be
    // found.
    for (int i = 0; i < nomes.size(); ++i)
        if (nomes[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportDataset::value(int row, const QString& field) const {
    const int f = fieldIndex(field);
    if (f < 0 || row < 0 || row >= rowCount())
        return {};
    return value(row, f);
}

TabelaRelatorio::TabelaRelatorio(QString nome, QStringList campos)
    : nome_(std::move(nome)), campos_(std::move(campos)) {}

void TabelaRelatorio::adicionaLinha(const QVariantList& valores) {
    if (valores.size() > campos_.size())
        throw std::invalid_argument("TabelaRelatorio: mais valores que campos em " + nome_.toStdString());
    QVariantList linha = valores;
    // Pads short rows so value(row, field) can index any field: with fields {A, B, C} and values
    // {1}, the stored row is {1, null, null}.
    while (linha.size() < campos_.size())
        linha.append(QVariant());
    linhas_.append(linha);
}

void TabelaRelatorio::defineValor(int linha, const QString& campo, const QVariant& valor) {
    const int f = fieldIndex(campo);
    if (f < 0 || linha < 0 || linha >= linhas_.size())
        throw std::out_of_range("TabelaRelatorio: campo ou linha inexistente: " + campo.toStdString());
    linhas_[linha][f] = valor;
}
