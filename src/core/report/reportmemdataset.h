#pragma once
// A MemDataSet printed by a report, without touching the grid that shows it: the adapter takes a
// snapshot of the visible rows (recarrega), in their visible order or ordered by one field, leaves
// out the rows a predicate names (the synthetic opening row of the statements), and adds columns
// of its own whose values are given per printed row (running subtotals filled once, in print
// order, before the render). The dataset's own order, filter, values and marks stay as they are.
//
// Report expressions read a column of the band's dataset at the current row, so a running
// subtotal held here prints the same value on every render pass (the engine renders twice when a
// layout prints the page count); a counter kept in the value handler would not.
//
//   RelatorioMemDataSet rel("qrconta", dados);
//   rel.defineOrdem("IDCONTA");
//   rel.defineExclusao([](const MemDataSet& d, int r) { return LinhaSintetica(d, r); });
//   rel.recarrega();
//   rel.defineColuna("SUBTOTALR", valores);   // one value per rowCount() row

#include "core/memdataset.h"
#include "core/report/reportdataset.h"

#include <functional>
#include <vector>

class RelatorioMemDataSet final : public ReportDataset {
public:
    RelatorioMemDataSet(QString nome, const MemDataSet& dados);

    QString name() const override { return nome_; }
    QStringList fieldNames() const override;
    int rowCount() const override { return int(linhas_.size()); }
    // Decimal as QVariant::fromValue<Decimal>, dates QDate, texts QString; NULL an invalid QVariant.
    QVariant value(int row, int field) const override;
    using ReportDataset::value;

    // Rows ordered ascending by `campo` (stable; whole-number texts compare as numbers, so an id
    // "10" follows "9"); empty: the dataset's visible order. Applies at the next recarrega().
    void defineOrdem(const QString& campo) { ordem_ = campo; }
    // Stored rows for which `exclui` answers true are left out. Applies at the next recarrega().
    using Exclusao = std::function<bool(const MemDataSet& dados, int linhaReal)>;
    void defineExclusao(Exclusao exclui) { exclusao_ = std::move(exclui); }
    // Takes the rows again from the dataset; the added columns are cleared (throws
    // std::invalid_argument for an unknown order field).
    void recarrega();

    // The stored row of the dataset behind a printed row.
    int linhaReal(int row) const { return linhas_.at(size_t(row)); }
    const std::vector<int>& linhasReais() const { return linhas_; }
    const MemDataSet& dados() const { return dados_; }

    // A column of this adapter, one value per printed row (missing values read as null). A name of
    // the dataset's own field replaces that field in the print. Throws std::invalid_argument when
    // there are more values than rows.
    void defineColuna(const QString& nome, QVariantList valores);

private:
    QString nome_;
    const MemDataSet& dados_;
    QString ordem_;
    Exclusao exclusao_;
    std::vector<int> linhas_;
    QStringList extras_;           // added column names, upper case, in order
    QList<QVariantList> valores_;  // one list per added column
};
