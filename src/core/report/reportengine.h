#pragma once
// Runs a report: a layout, the datasets it prints and the value handler for report variables,
// rendered into pages (RenderedDocument) ready for the preview, the printer or a PDF file.
//
//   Report r;
//   r.load(pathOfLayout);                      // throws ReportError
//   r.addDataset(tabela);                      // not owned; must outlive render()
//   r.setValueHandler([&](const QString& n) -> std::optional<QVariant> { ... });
//   r.setBeginHandler([&](Report& rep) { rep.setObjectVisible("Memo7", precoVisivel); });
//   RenderedDocument doc = r.render();         // throws ReportError
//
// Names in expressions resolve in this order: the built-ins (PAGE#, TotalPaginas/TOTALPAGES,
// LINE#, DATE, TIME), a field of the band's own dataset, the value handler, then a field of any
// other dataset at its current row (a dataset no band runs over stays at its first row). A name
// nothing answers prints empty and is listed in warnings().
//
// When any text reads the page count, the report is rendered twice: the begin handler runs before
// each pass, so running values kept by a screen must restart there. The engine's own aggregates
// (SUM, RUNSUM...) restart by themselves.

#include "core/report/reportdataset.h"
#include "core/report/reportlayout.h"
#include "core/report/reportrender.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace report {
class Renderer;
}

class Report {
public:
    using ValueHandler = std::function<std::optional<QVariant>(const QString& name)>;
    using BeginHandler = std::function<void(Report&)>;

    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Loads a layout file; throws ReportError (the previous layout stays when it fails).
    void load(const QString& path);
    // Loads layout text; `origin` names it in errors and anchors relative picture files.
    void loadText(const QByteArray& json, const QString& origin);
    void clear();
    bool isLoaded() const { return layout_ != nullptr; }
    QString layoutPath() const { return layout_ ? layout_->origin : QString(); }
    // The loaded layout; throws ReportError when none is loaded.
    ReportLayout& layout();

    // Datasets are not owned and are found by name without regard to case; adding one with the
    // name of another replaces it.
    void addDataset(const ReportDataset& ds);
    void clearDatasets() { datasets_.clear(); }
    const ReportDataset* dataset(const QString& name) const;

    void setValueHandler(ValueHandler h) { valueHandler_ = std::move(h); }
    void setBeginHandler(BeginHandler h) { beginHandler_ = std::move(h); }

    // Objects by name (without regard to case); false / null when the layout has no such object.
    ReportObject* findObject(const QString& name);
    bool setObjectVisible(const QString& name, bool visible);
    // Throws ReportError for a bad expression in the new text, and when called while rendering
    // (change texts before render() or in the begin handler).
    bool setObjectText(const QString& name, const QString& text);
    bool setBandVisible(const QString& name, bool visible);
    bool setObjectGeometry(const QString& name, const QRectF& mm);
    bool setObjectWidth(const QString& name, double mm);

    // Renders every page. Throws ReportError for a layout/data fault (unknown dataset or field,
    // a value of the wrong kind, a division by zero), naming the object.
    RenderedDocument render();

    // While rendering (from the value or begin handler): the current row of a dataset (-1 when
    // unknown or empty), the value of a field at it, and the page being filled (1-based).
    int currentRow(const QString& dataset) const;
    QVariant currentValue(const QString& dataset, const QString& field) const;
    int pageNumber() const;

    // Names no one answered during the last render.
    QStringList warnings() const { return warnings_; }

private:
    friend class report::Renderer;
    std::unique_ptr<ReportLayout> layout_;
    std::vector<const ReportDataset*> datasets_;
    ValueHandler valueHandler_;
    BeginHandler beginHandler_;
    report::Renderer* active_ = nullptr;
    QStringList warnings_;
};
