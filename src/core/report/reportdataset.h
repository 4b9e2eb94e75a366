#pragma once
// Data that reports print: named tables of rows, read by row and field.
//
// Amounts are QVariant::fromValue<Decimal>; dates QDate, timestamps QDateTime, texts QString;
// a null value is an invalid QVariant. The memory datasets of the screens adapt to this interface;
// TabelaRelatorio is the plain in-memory table for tests and simple screens.

#include "core/decimal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class ReportDataset {
public:
    virtual ~ReportDataset() = default;

    // The name layouts use: "[qrconta.VALOR]", bands' "dataset". Compared without regard to case.
    virtual QString name() const = 0;
    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    // Value of `field` (an index into fieldNames()) at `row` (0-based); both in range.
    virtual QVariant value(int row, int field) const = 0;

    // Index of a field by name without regard to case; -1 when there is none.
    virtual int fieldIndex(const QString& field) const;
    // By name; an invalid QVariant for an unknown field or a row out of range.
    QVariant value(int row, const QString& field) const;
};

// Rows held in memory, in the order they were added.
class TabelaRelatorio final : public ReportDataset {
public:
    TabelaRelatorio(QString nome, QStringList campos);

    QString name() const override { return nome_; }
    QStringList fieldNames() const override { return campos_; }
    int rowCount() const override { return int(linhas_.size()); }
    QVariant value(int row, int field) const override { return linhas_[row][field]; }
    using ReportDataset::value;

    // Appends a row; values by field order. Missing trailing values are null; throws
    // std::invalid_argument when there are more values than fields.
    void adicionaLinha(const QVariantList& valores);
    // Sets one value; throws std::out_of_range for an unknown field or row.
    void defineValor(int linha, const QString& campo, const QVariant& valor);
    void limpa() { linhas_.clear(); }

private:
    QString nome_;
    QStringList campos_;
    QList<QVariantList> linhas_;
};
