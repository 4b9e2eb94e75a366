/*
 * Lays report bands out on pages and records what each page prints: positioned items in
 * millimetres, with flags for what did not fit. Report::render() runs a Renderer once, or up to
 * three times when an expression reads the total page count, giving each pass the previous pass's
 * count. The Renderer places the title, page and column headers and the page footer around the
 * body. It runs each master data band over its dataset rows with groups, details and totals, and
 * answers names and totals through EvalContext callbacks. Text is measured on a fixed image at 20
 * units per mm, so line breaks do not depend on the screen.
 */
#include "core/report/reportengine.h"

#include <QDate>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>
#include <QTime>
#include <limits>
#include <memory>
#include <unordered_map>

// ---------------------------------------------------------------------------------------------
// Rendered pages

std::vector<const RenderedItem*> RenderedPage::itemsNamed(const QString& name) const {
    // The pointers refer into items and stay valid only while that vector is not changed.
    std::vector<const RenderedItem*> r;
    for (const RenderedItem& it : items)
        if (it.name.compare(name, Qt::CaseInsensitive) == 0)
            r.push_back(&it);
    return r;
}

QString RenderFault::describe() const {
    const QString what = kind == Kind::TextClipped       ? QStringLiteral("texto cortado")
                         : kind == Kind::NumberOverflows ? QStringLiteral("número maior que a caixa")
                                                         : QStringLiteral("fora da área de impressão");
    // page is 1-based, as faults() numbers it.
    return QStringLiteral("página %1, objeto \"%2\": %3 (\"%4\")").arg(page).arg(object, what, text);
}

std::vector<RenderFault> RenderedDocument::faults() const {
    std::vector<RenderFault> r;
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (const RenderedItem& it : pages[p].items) {
            // One item can give up to three faults, always in the order past page, clipped, number
            // overflow.
            const auto add = [&](RenderFault::Kind k) { r.push_back({k, int(p) + 1, it.name, it.text}); };
            if (it.pastPage)
                add(RenderFault::Kind::PastPage);
            if (it.clipped)
                add(RenderFault::Kind::TextClipped);
            if (it.overflows)
                add(RenderFault::Kind::NumberOverflows);
        }
    return r;
}

QStringList RenderedPage::texts() const {
    // Only text items, in the order they were put on the page; empty texts are included.
    QStringList r;
    for (const RenderedItem& it : items)
        if (it.type == ReportObject::Type::Text)
            r << it.text;
    return r;
}

namespace report {

namespace {
// Text is measured on an image of this resolution, with unhinted glyphs, so that the measure does
// not depend on the screen; painting uses the same font at any device resolution.
constexpr double MeasureUnitsPerMm = 20;

// A 1x1 image is enough because only its resolution is used. 20 units per mm is 20000 dots per
// metre, about 508 dpi.
const QImage& measureDevice() {
    // Built once, on first use; the language makes the initialisation of a local static
    // thread-safe.
    static const QImage img = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(int(MeasureUnitsPerMm * 1000));
        i.setDotsPerMeterY(int(MeasureUnitsPerMm * 1000));
        return i;
    }();
    return img;
}
} // namespace

// The point size that makes glyphs f.size points tall on a device with unitsPerMm units per mm
// that reports deviceDpi. On the measure image (20 units per mm, 508 dpi) the size is unchanged: 9
// pt stays 9 pt. At 10 units per mm on a 96 dpi device, 9 pt becomes 9 × 254 / 96 ≈ 23.8.
QFont qtFont(const ReportFont& f, double unitsPerMm, double deviceDpi) {
    QFont q(f.family);
    q.setPointSizeF(f.size * 25.4 * unitsPerMm / deviceDpi);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setStyleStrategy(QFont::PreferOutline);
    return q;
}

namespace {
// Metrics of the fonts measured so far: every text of every row is measured at least once.
const QFontMetricsF& metricsOf(const ReportFont& f) {
    // One cache per thread, never evicted. The metrics sit on the heap, so the reference returned
    // stays valid when later insertions rehash the table.
    static thread_local QHash<QString, std::shared_ptr<QFontMetricsF>> cache;
    // The key joins family, size and the bold, italic and underline flags; for example, 9 pt bold
    // DejaVu Sans gives "DejaVu Sans|9|100".
    const QString key = QStringLiteral("%1|%2|%3%4%5")
                            .arg(f.family)
                            .arg(f.size)
                            .arg(int(f.bold))
                            .arg(int(f.italic))
                            .arg(int(f.underline));
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QImage& dev = measureDevice();
        it = cache.insert(key, std::make_shared<QFontMetricsF>(qtFont(f, MeasureUnitsPerMm, dev.logicalDpiY()), &dev));
    }
    return **it;
}
} // namespace

QTextOption textOption(Qt::Alignment align, bool wrap) {
    QTextOption o(align);
    // WrapAtWordBoundaryOrAnywhere breaks at spaces where it can, and inside a word only when that
    // word alone is wider than the line.
    o.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return o;
}

namespace {
// The box the painter fills with `text` laid out in `area` (measuring units), as drawText lays it.
QRectF layoutBounds(const ReportFont& f, const QRectF& area, Qt::Alignment align, bool wrap, const QString& text) {
    // The painter's own measure: the font metrics know no wrap mode but the word boundary one.
    static thread_local QImage img = measureDevice().copy();
    // Each call opens a painter on the thread's own copy of the measure image, which has the same
    // resolution.
    QPainter p(&img);
    p.setFont(qtFont(f, MeasureUnitsPerMm, img.logicalDpiY()));
    // An empty text is measured as one space, so it still takes one line's height.
    return p.boundingRect(area, text.isEmpty() ? QStringLiteral(" ") : text, textOption(align, wrap));
}

// True when every word of `text` fits `widthMm` on a line of its own, unbroken.
bool wordsFit(const ReportFont& f, const QString& text, double widthMm) {
    // The inner width in measuring units is the box less padding on both sides, and at least 1;
    // for a 30 mm box it is (30 - 2 × TextPadX) × 20.
    const double w = std::max(1.0, (widthMm - 2 * TextPadX) * MeasureUnitsPerMm);
    // With TextWordWrap the metrics break only between words, so the result is wider than w
    // exactly when some single word is.
    const QRectF r = metricsOf(f).boundingRect(QRectF(0, 0, w, 1e7), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                               text.isEmpty() ? QStringLiteral(" ") : text);
    return r.width() <= w + 1e-6;
}
} // namespace

bool textFits(const ReportFont& f, const QString& text, const QSizeF& boxMm, Qt::Alignment align, bool wrap) {
    // The text is laid out by the painter in an area 1e7 units tall, keeping only the horizontal
    // alignment, so the measured height is the text's own. It fits when that is no wider than the
    // inner width and its height plus top and bottom padding is within the box.
    const double w = std::max(1.0, (boxMm.width() - 2 * TextPadX) * MeasureUnitsPerMm);
    const QRectF r = layoutBounds(f, QRectF(0, 0, w, 1e7), (align & Qt::AlignHorizontal_Mask) | Qt::AlignTop, wrap, text);
    constexpr double eps = 1e-6;
    return r.width() <= w + eps && r.height() / MeasureUnitsPerMm + 2 * TextPadY <= boxMm.height() + eps;
}

ReportFont shrunkFont(ReportFont f, const QString& text, const QSizeF& boxMm, Qt::Alignment align, bool wrap) {
    // Steps down a quarter point at a time until the text fits or ShrinkMinimumPt is reached. For
    // example, 9 pt text that first fits at 8.25 pt takes three steps. At the minimum the text may
    // still not fit; callers check again.
    while (f.size > ShrinkMinimumPt && !textFits(f, text, boxMm, align, wrap))
        f.size = std::max(ShrinkMinimumPt, f.size - 0.25);
    return f;
}

double textHeight(const ReportFont& f, const QString& text, double widthMm, Qt::Alignment align, bool wrap) {
    // The height in mm the text needs at this width, padding included, from the same layout that
    // textFits uses.
    const double w = std::max(1.0, (widthMm - 2 * TextPadX) * MeasureUnitsPerMm);
    const QRectF r = layoutBounds(f, QRectF(0, 0, w, 1e7), (align & Qt::AlignHorizontal_Mask) | Qt::AlignTop, wrap, text);
    return r.height() / MeasureUnitsPerMm + 2 * TextPadY;
}

QRectF textInkRect(const RenderedItem& it) {
    // Non-text items and empty texts have no ink.
    if (it.type != ReportObject::Type::Text || it.text.isEmpty())
        return {};
    // Lays the text out inside the padded box at the item's own alignment and wrapping. The result
    // is then shifted by the item's corner plus the padding and scaled back to mm.
    const QRectF inner(0, 0, std::max(1.0, (it.rect.width() - 2 * TextPadX) * MeasureUnitsPerMm),
                       std::max(1.0, (it.rect.height() - 2 * TextPadY) * MeasureUnitsPerMm));
    const QRectF r = layoutBounds(it.font, inner, it.align, it.wrap, it.text);
    const QRectF ink(it.rect.left() + TextPadX + r.left() / MeasureUnitsPerMm,
                     it.rect.top() + TextPadY + r.top() / MeasureUnitsPerMm, r.width() / MeasureUnitsPerMm,
                     r.height() / MeasureUnitsPerMm);
    // Only a number that does not fit is drawn past its box; the painter cuts anything else at it.
    return it.overflows ? ink : ink.intersected(it.rect);
}

std::vector<int> textLineStarts(const RenderedItem& it) {
    // Character offsets where each laid-out line begins, used to split a text between pages. With
    // wrapping off, only explicit newlines start new lines.
    const QImage& dev = measureDevice();
    QString text = it.text;
    // Replaced one character for one, so QTextLayout breaks where drawText does and the offsets
    // still index it.text.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, qtFont(it.font, MeasureUnitsPerMm, dev.logicalDpiY()), &dev);
    // Left alignment, because alignment moves lines but does not change where they break.
    layout.setTextOption(textOption(Qt::AlignLeft, it.wrap));
    const double w = std::max(1.0, (it.rect.width() - 2 * TextPadX) * MeasureUnitsPerMm);
    std::vector<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(w);
        starts.push_back(line.textStart());
    }
    layout.endLayout();
    return starts;
}

// Matches an optional "R$" before or after a sign, then a digit followed by digits, dots and
// commas, with nothing else but spaces. "R$ -1.234,50" and "-R$ 10" match; "12 kg" does not.
bool looksNumeric(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^\\s*(R\\$\\s*)?[-+]?\\s*(R\\$\\s*)?[0-9][0-9.,]*\\s*$"));
    return number.match(text).hasMatch();
}

// ---------------------------------------------------------------------------------------------
// One rendering pass.

class Renderer final : public EvalContext {
public:
    // One rendering pass over the report's layout and datasets. totalPages is the previous pass's
    // page count, 0 on the first pass. Each dataset starts at row 0, or -1 when empty, so a name
    // read outside any data band sees the first row.
    Renderer(Report& r, int totalPages) : r_(r), L_(*r.layout_), totalPages_(totalPages) {
        curRow_.resize(r.datasets_.size());
        for (std::size_t i = 0; i < r.datasets_.size(); ++i)
            curRow_[i] = r.datasets_[i]->rowCount() > 0 ? 0 : -1;
    }

    RenderedDocument run() {
        // Remembers the single bands of each kind; when a kind appears more than once the last
        // wins. For master data the first is kept, as the default band for totals.
        for (auto& b : L_.bands) {
            switch (b->type) {
            case ReportBand::Type::ReportTitle:
                title_ = b.get();
                break;
            case ReportBand::Type::PageHeader:
                pageHeader_ = b.get();
                break;
            case ReportBand::Type::ColumnHeader:
                columnHeader_ = b.get();
                break;
            case ReportBand::Type::PageFooter:
                pageFooter_ = b.get();
                break;
            case ReportBand::Type::MasterData:
                if (!firstMaster_)
                    firstMaster_ = b.get();
                break;
            default:
                break;
            }
        }
        // The first page opens before any body band. Each master data band then runs over all its
        // rows in dataset order, and summaries print where they stand among them.
        startPage();
        for (auto& b : L_.bands) {
            if (b->type == ReportBand::Type::MasterData) {
                const int ds = slot(*b);
                std::vector<int> rows(std::size_t(r_.datasets_[ds]->rowCount()));
                for (std::size_t i = 0; i < rows.size(); ++i)
                    rows[i] = int(i);
                runData(*b, std::move(rows));
            } else if (b->type == ReportBand::Type::Summary) {
                if (b->newPageBefore && body_)
                    newPage();
                // Built with no data context, so its totals default to the first master data band,
                // over all of that band's printing rows.
                emitBand(*b, nullptr, -1, 0);
            }
        }
        // The last page gets a footer only when the footer asks to print on the last page.
        finishPage(true);
        RenderedDocument doc;
        doc.title = L_.title;
        doc.pages = std::move(pages_);
        return doc;
    }

    int currentRow(const QString& dataset) const {
        // -1 for an unknown dataset; used by Report's queries while a pass is running.
        const int s = slotByName(dataset);
        return s < 0 ? -1 : curRow_[s];
    }
    QVariant currentValue(const QString& dataset, const QString& field) const {
        const int s = slotByName(dataset);
        if (s < 0 || curRow_[s] < 0)
            return {};
        return r_.datasets_[s]->value(curRow_[s], field);
    }
    int pageNumber() const { return pageNo_; }

    // -- EvalContext

    QVariant nameValue(const Expr& e) override {
        // The binding is cached per expression node, so each name is resolved once per pass;
        // operator[] creates an Unresolved entry on first use.
        Binding& b = names_[&e];
        if (b.kind == Binding::Unresolved)
            resolve(e, b);
        switch (b.kind) {
        case Binding::PageNo:
            return QVariant::fromValue(Decimal(pageNo_));
        case Binding::TotalPages:
            return QVariant::fromValue(Decimal(totalPages_));
        case Binding::Line:
            return QVariant::fromValue(Decimal(lineNumber()));
        case Binding::Date:
            return QDate::currentDate();
        case Binding::Time:
            return QTime::currentTime();
        case Binding::Field:
            return fieldAt(b.ds, b.field);
        case Binding::Other:
            break;
        case Binding::Unresolved:
            break;
        }
        // A name that is neither built in nor a field of the context band goes to the value
        // handler on every read. Only when the handler gives nothing are datasets searched for a
        // field of that name.
        if (r_.valueHandler_) {
            if (auto v = r_.valueHandler_(e.name))
                return *v;
        }
        if (!b.searched) {
            b.searched = true;
            // Datasets are searched in the order they were added, stopping at the first that has
            // the field. The result is kept in the binding, so later rows skip the search.
            for (std::size_t i = 0; i < r_.datasets_.size() && b.ds < 0; ++i) {
                const int f = r_.datasets_[i]->fieldIndex(e.name);
                if (f >= 0) {
                    b.ds = int(i);
                    b.field = f;
                }
            }
        }
        if (b.ds >= 0)
            return fieldAt(b.ds, b.field);
        // An unknown name reads as an invalid value and is listed once among the warnings,
        // compared without regard to case.
        if (!r_.warnings_.contains(e.name, Qt::CaseInsensitive))
            r_.warnings_ << e.name;
        return {};
    }

    // Computes COUNT, SUM-like, AVG, MIN, MAX and RUNSUM over the rows chosen by scopeFor(),
    // evaluating the value expression on each of them. A per-call cache means repeated evaluation
    // only processes rows added since the last call.
    QVariant aggregate(const Expr& call) override {
        const QString& f = call.name;
        const Expr* valueExpr = nullptr;
        const Expr* bandArg = nullptr;
        if (f == u"COUNT") {
            if (call.args.size() > 2)
                throw ReportError(QStringLiteral("COUNT() aceita no máximo dois argumentos"));
            // With one argument, COUNT takes it as the band when it names a data band, and as the
            // value otherwise. With none it counts every row in scope.
            if (call.args.size() == 1) {
                if (dataBandNamed(call.args[0].get()))
                    bandArg = call.args[0].get();
                else
                    valueExpr = call.args[0].get();
            } else if (call.args.size() == 2) {
                valueExpr = call.args[0].get();
                bandArg = call.args[1].get();
            }
        } else {
            if (call.args.empty() || call.args.size() > 2)
                throw ReportError(
                    QStringLiteral("%1() precisa de um valor e, opcionalmente, da banda").arg(f));
            valueExpr = call.args[0].get();
            if (call.args.size() == 2)
                bandArg = call.args[1].get();
        }
        const ReportBand* D = nullptr;
        if (bandArg) {
            D = dataBandNamed(bandArg);
            if (!D)
                throw ReportError(QStringLiteral("%1(): banda de dados não encontrada").arg(f));
        } else {
            // Without a band argument, totals run over the data band being built, or the first
            // master data band when there is none.
            D = ctxData_ ? ctxData_ : firstMaster_;
            if (!D)
                throw ReportError(QStringLiteral("%1() num relatório sem banda de dados").arg(f));
        }
        // RUNSUM is the only running total: it covers printing rows up to the current one, even
        // inside group and header bands.
        const Scope s = scopeFor(*D, f == u"RUNSUM");
        AggCache& c = aggs_[&call];
        // The cache holds a result over scope positions [begin, processed) for one key. A new key
        // or begin, or a scope that shrank, starts over; otherwise only new rows are added. For
        // example, RUNSUM on the sixth printing row adds just that row to the five already summed.
        if (c.key != s.key || c.begin != s.begin || s.end < c.processed) {
            c = AggCache{};
            c.key = s.key;
            c.begin = s.begin;
            c.processed = s.begin;
        }
        if (c.processed < s.end) {
            const int ds = slot(*D);
            // Each row is evaluated with the band's dataset moved to it and the band as context;
            // both are put back afterwards, so the band being built still sees its own row.
            const int savedRow = curRow_[ds];
            const ReportBand* savedCtx = ctxData_;
            ctxData_ = D;
            for (int i = c.processed; i < s.end; ++i) {
                curRow_[ds] = (*s.rows)[i];
                if (!valueExpr) {
                    ++c.count;
                    continue;
                }
                const QVariant v = evaluate(*valueExpr, *this);
                // Null and invalid values are skipped and not counted, so COUNT(value) counts
                // non-null values and AVG divides by them alone: 10, null and 20 average 15.
                if (!v.isValid() || v.isNull())
                    continue;
                ++c.count;
                if (f == u"MIN" || f == u"MAX") {
                    // compareValues orders any comparable values, so MIN and MAX also work on
                    // dates and texts.
                    if (!c.extreme.isValid() ||
                        (f == u"MIN" ? compareValues(v, c.extreme) < 0 : compareValues(v, c.extreme) > 0))
                        c.extreme = v;
                } else if (f != u"COUNT") {
                    // Any other function needs numbers; a value toDecimal cannot read stops the
                    // rendering with an error that names the value.
                    const auto d = toDecimal(v);
                    if (!d)
                        throw ReportError(
                            QStringLiteral("%1() de valor não numérico: \"%2\"").arg(f, toText(v)));
                    c.sum += *d;
                }
            }
            curRow_[ds] = savedRow;
            ctxData_ = savedCtx;
            c.processed = s.end;
        }
        if (f == u"COUNT")
            return QVariant::fromValue(Decimal(c.count));
        if (f == u"MIN" || f == u"MAX")
            return c.extreme;
        if (f == u"AVG")
            return QVariant::fromValue(c.count ? c.sum.divide(Decimal(c.count), DivisionPlaces) : Decimal(0));
        return QVariant::fromValue(c.sum);
    }

private:
    // How a name expression is read. kind comes from resolve(); ds and field locate a field;
    // searched records that nameValue's search over all datasets has already run.
    struct Binding {
        enum Kind { Unresolved, PageNo, TotalPages, Line, Date, Time, Field, Other } kind = Unresolved;
        int ds = -1;
        int field = -1;
        bool searched = false;
    };
    // One run of a data band over its rows. rows holds dataset row indexes in print order and pos
    // is the position being printed. serial tells runs apart in total caches. groupStart and
    // groupEnd give each level's current group as the position range [start, end).
    struct Run {
        const ReportBand* band = nullptr;
        int ds = -1;
        std::vector<int> rows;
        int pos = -1;
        int serial = 0;
        std::vector<int> groupStart, groupEnd;
        // Totals count the rows the band prints (its printIf true): those rows in order, and
        // for each position how many of them come before it (size rows + 1).
        std::vector<int> counted;
        // For example, rows {7, 8, 9} with row 8 filtered out give counted {7, 9} and
        // countedBefore {0, 1, 1, 2}.
        std::vector<int> countedBefore;
        // Set while the band's own printIf filters the run; totals read inside it then use a cache
        // key of their own.
        bool prefiltering = false;
        // The last position placed on a page (-1 none): what page footers and headers see.
        int lastPlaced = -1;
        std::vector<char> groupOpen; // a group header was printed and its footer not yet
    };
    // Positions [begin, end) of a row list; key names that list in the aggregate cache.
    struct Scope {
        const std::vector<int>* rows = nullptr;
        int begin = 0;
        int end = 0;
        QString key;
    };
    // The partial total of one aggregate call, kept between evaluations of the same expression
    // node.
    struct AggCache {
        QString key;
        int begin = -1;
        int processed = 0;
        Decimal sum;
        long long count = 0;
        QVariant extreme;
    };
    // A built band: items in band coordinates (mm from the band's left and top) and its height
    // including any growth.
    struct Instance {
        double height = 0;
        std::vector<RenderedItem> items;
    };

    Report& r_;
    ReportLayout& L_;
    int totalPages_;
    const ReportBand* title_ = nullptr;
    const ReportBand* pageHeader_ = nullptr;
    const ReportBand* columnHeader_ = nullptr;
    const ReportBand* pageFooter_ = nullptr;
    const ReportBand* firstMaster_ = nullptr;

    std::vector<RenderedPage> pages_;
    // The next free position on the current page, in mm from the page top.
    double y_ = 0;
    // Body bands must end above this line: the bottom margin less the page footer's designed
    // height. It is unlimited when the page height follows its content.
    double limit_ = 0;
    bool body_ = false; // the page holds something besides its headers
    int pageNo_ = 0;
    int pageSerial_ = 0;
    int runSerial_ = 0;

    std::vector<int> curRow_;
    // The innermost active run of each band; runData saves and restores an outer run of the same
    // band.
    std::unordered_map<const ReportBand*, Run*> activeRun_;
    std::vector<Run*> runStack_; // active runs, outermost first
    double bodyTop_ = 0;         // where the body of the current page starts
    // The data row being placed: counted on the page where its band starts.
    Run* pendingRun_ = nullptr;
    int pendingRow_ = -1;
    // Progress of filtering a master band's whole dataset for totals read outside its run: absent
    // means not started, false means its printIf is being evaluated, true means done.
    std::unordered_map<const ReportBand*, bool> allFiltered_;
    // The rows of each data band placed so far in this pass, in order.
    std::unordered_map<const ReportBand*, std::vector<int>> printedRows_;
    // The rows of each data band placed on the current page; cleared on every new page.
    std::unordered_map<const ReportBand*, std::vector<int>> pageRows_;
    std::unordered_map<const ReportBand*, std::vector<int>> allRows_;
    // For each detail band, its rows grouped by link-key text; built once per pass and reused for
    // every master row.
    std::unordered_map<const ReportBand*, QHash<QString, std::vector<int>>> linkIndex_;

    // The band being built, the data band whose row is current, and the group level of a group
    // band (-1 otherwise). Together they decide how names and totals resolve.
    const ReportBand* evalBand_ = nullptr;
    const ReportBand* ctxData_ = nullptr;
    int groupLevel_ = -1;

    std::unordered_map<const Expr*, Binding> names_;
    std::unordered_map<const Expr*, AggCache> aggs_;

    // -- datasets

    int slotByName(const QString& name) const {
        // The first dataset with that name wins; -1 when none has it.
        for (std::size_t i = 0; i < r_.datasets_.size(); ++i)
            if (r_.datasets_[i]->name().compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    int slot(const ReportBand& b) const {
        const int s = slotByName(b.dataset);
        if (s < 0)
            throw ReportError(QStringLiteral("Conjunto de dados \"%1\" não informado ao relatório %2")
                                  .arg(b.dataset, L_.origin));
        return s;
    }
    QVariant fieldAt(int ds, int field) const {
        // A row out of range, such as -1 for an empty dataset, reads as null.
        const int row = curRow_[ds];
        if (row < 0 || row >= r_.datasets_[ds]->rowCount())
            return {};
        return r_.datasets_[ds]->value(row, field);
    }
    int lineNumber() const {
        // LINE# is the 1-based position in the context band's run, and 0 outside one. Filtered
        // rows still advance it.
        if (!ctxData_)
            return 0;
        auto it = activeRun_.find(ctxData_);
        return it == activeRun_.end() ? 0 : it->second->pos + 1;
    }

    // A qualified name must name an existing dataset and field, or rendering stops. Unqualified
    // names are tried in order: page number, total pages, LINE#, DATE, TIME, then a field of the
    // current data band. Anything else is Other and is read through the handler each time.
    void resolve(const Expr& e, Binding& b) {
        if (!e.dataset.isEmpty()) {
            b.ds = slotByName(e.dataset);
            if (b.ds < 0)
                throw ReportError(
                    QStringLiteral("Conjunto de dados \"%1\" não informado ao relatório").arg(e.dataset));
            b.field = r_.datasets_[b.ds]->fieldIndex(e.name);
            if (b.field < 0)
                throw ReportError(QStringLiteral("Campo \"%1\" não existe em \"%2\"").arg(e.name, e.dataset));
            b.kind = Binding::Field;
            return;
        }
        if (isPageNumberName(e.name)) {
            b.kind = Binding::PageNo;
        } else if (isTotalPagesName(e.name)) {
            b.kind = Binding::TotalPages;
        } else if (e.name.compare(u"LINE#", Qt::CaseInsensitive) == 0) {
            b.kind = Binding::Line;
        } else if (e.name.compare(u"DATE", Qt::CaseInsensitive) == 0) {
            b.kind = Binding::Date;
        } else if (e.name.compare(u"TIME", Qt::CaseInsensitive) == 0) {
            b.kind = Binding::Time;
        } else if (ctxData_) {
            const int ds = slot(*ctxData_);
            const int f = r_.datasets_[ds]->fieldIndex(e.name);
            if (f >= 0) {
                b.kind = Binding::Field;
                b.ds = ds;
                b.field = f;
            } else {
                b.kind = Binding::Other;
            }
        } else {
            b.kind = Binding::Other;
        }
    }

    const ReportBand* dataBandNamed(const Expr* e) const {
        // A band argument may be a string literal or a bare unqualified name; it counts only when
        // it names a data band.
        QString name;
        if (e->kind == Expr::Kind::Literal && e->literal.typeId() == QMetaType::QString)
            name = e->literal.toString();
        else if (e->kind == Expr::Kind::Name && e->dataset.isEmpty())
            name = e->name;
        if (name.isEmpty())
            return nullptr;
        ReportBand* b = L_.findBand(name);
        return b && b->isData() ? b : nullptr;
    }

    // Chooses the rows a total over D covers. A group band of D covers the current group, and D's
    // header or footer covers the whole run. Page and column headers and footers cover D's rows on
    // this page. Inside a run, the printing rows up to the current one are covered. A master band
    // that is not running covers its whole filtered dataset; anything else covers D's rows printed
    // so far.
    Scope scopeFor(const ReportBand& D, bool running) {
        Scope s;
        auto it = activeRun_.find(&D);
        Run* run = it == activeRun_.end() ? nullptr : it->second;
        const auto runKey = [&] {
            return QStringLiteral("run%1%2").arg(run->serial).arg(run->prefiltering ? "pre" : "");
        };
        const bool pageBand = evalBand_ && (evalBand_->type == ReportBand::Type::PageFooter ||
                                            evalBand_->type == ReportBand::Type::PageHeader ||
                                            evalBand_->type == ReportBand::Type::ColumnHeader);
        // Converts a run position into the number of printing rows before it.
        const auto before = [&](int pos) { return run->countedBefore[std::size_t(pos)]; };
        if (run && !running && evalBand_ && evalBand_->owner == &D && groupLevel_ >= 0) {
            // For example, a level-0 group footer whose group spans positions 3 to 6 totals the
            // printing rows among those positions.
            s = {&run->counted, before(run->groupStart[groupLevel_]), before(run->groupEnd[groupLevel_]),
                 runKey()};
        } else if (run && !running && evalBand_ && evalBand_->owner == &D &&
                   (evalBand_->type == ReportBand::Type::DataHeader ||
                    evalBand_->type == ReportBand::Type::DataFooter)) {
            s = {&run->counted, 0, int(run->counted.size()), runKey()};
        } else if (pageBand && !running) {
            // The page serial in the key restarts the cache on each new page.
            s = {&pageRows_[&D], 0, int(pageRows_[&D].size()), QStringLiteral("page%1").arg(pageSerial_)};
        } else if (run) {
            s = {&run->counted, 0, before(run->pos + 1), runKey()};
        } else if (D.type == ReportBand::Type::MasterData && !running) {
            auto& all = allRows_[&D];
            // A total read inside the band's own printIf while this list is built sees every
            // dataset row. It uses the key "allpre", so that result is not reused once the list is
            // filtered.
            const bool filtering = allFiltered_.count(&D) && !allFiltered_[&D];
            if (!allFiltered_.count(&D)) {
                all.resize(std::size_t(r_.datasets_[slot(D)]->rowCount()));
                for (std::size_t i = 0; i < all.size(); ++i)
                    all[i] = int(i);
                allFiltered_[&D] = false;
                std::vector<int> shown = rowsPrinting(D, all);
                all = std::move(shown);
                allFiltered_[&D] = true;
            }
            s = {&all, 0, int(all.size()), filtering ? QStringLiteral("allpre") : QStringLiteral("all")};
        } else {
            s = {&printedRows_[&D], 0, int(printedRows_[&D].size()), QStringLiteral("printed")};
        }
        return s;
    }

    // -- pages

    void startPage() {
        RenderedPage p;
        p.size = L_.page.size;
        pages_.push_back(std::move(p));
        ++pageNo_;
        ++pageSerial_;
        pageRows_.clear();
        y_ = L_.page.margins.top();
        // Fixed pages keep room for the page footer's designed height.
        limit_ = L_.page.autoHeight() ? std::numeric_limits<double>::max()
                                      : L_.page.size.height() - L_.page.margins.bottom() -
                                            (pageFooter_ ? pageFooter_->height : 0);
        body_ = false;
        // The report title prints only on page 1 and counts as body, so a band with newPageBefore
        // right after it still breaks the page.
        if (pageNo_ == 1 && title_) {
            if (auto inst = build(*title_, nullptr, -1)) {
                put(*inst, y_);
                y_ += inst->height;
                body_ = true;
            }
        }
        // The page header prints on page 1 only when it asks to.
        if (pageHeader_ && (pageNo_ > 1 || pageHeader_->printOnFirstPage)) {
            if (auto inst = build(*pageHeader_, nullptr, -1)) {
                put(*inst, y_);
                y_ += inst->height;
            }
        }
        if (columnHeader_) {
            if (auto inst = build(*columnHeader_, nullptr, -1)) {
                put(*inst, y_);
                y_ += inst->height;
            }
        }
        // place() uses limit_ minus this value as the room that a whole new page offers.
        bodyTop_ = y_;
    }

    void finishPage(bool last) {
        if (pageFooter_ && (!last || pageFooter_->printOnLastPage)) {
            if (auto inst = build(*pageFooter_, nullptr, -1)) {
                // On fixed pages the footer sits at its designed place above the bottom margin,
                // however short the body is. On auto-height pages it follows the body, and the
                // page then ends at the bottom margin.
                const double fy = L_.page.autoHeight() ? y_
                                                       : L_.page.size.height() - L_.page.margins.bottom() -
                                                             pageFooter_->height;
                put(*inst, fy);
                if (L_.page.autoHeight())
                    y_ += inst->height;
            }
        }
        if (L_.page.autoHeight())
            pages_.back().size.setHeight(y_ + L_.page.margins.bottom());
    }

    void newPage() {
        // The page footer and the next page's headers see the rows placed so far, not the row
        // that did not fit: each active run steps back to its last placed row meanwhile.
        struct Saved {
            Run* run;
            int pos;
            int row;
        };
        std::vector<Saved> saved;
        for (Run* run : runStack_) {
            saved.push_back({run, run->pos, curRow_[std::size_t(run->ds)]});
            if (run->lastPlaced >= 0) {
                run->pos = run->lastPlaced;
                curRow_[std::size_t(run->ds)] = run->rows[std::size_t(run->lastPlaced)];
            }
        }
        finishPage(false);
        startPage();
        // Restored in reverse, so that when two runs share a dataset the value saved first, before
        // any step-back, is the one left in curRow_.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            it->run->pos = it->pos;
            curRow_[std::size_t(it->run->ds)] = it->row;
        }
        // Groups that go on across the page break repeat their headers when asked to.
        for (Run* run : runStack_) {
            const ReportBand& D = *run->band;
            for (std::size_t l = 0; l < D.groups.size(); ++l) {
                const auto& gh = D.groups[l].header;
                // Only for groups whose header printed and whose footer has not. Each header is
                // built with its band's data context and level, so its totals see the group.
                if (!gh || !gh->repeatOnNewPage || !run->groupOpen[l])
                    continue;
                if (auto inst = build(*gh, &D, int(l))) {
                    put(*inst, y_);
                    y_ += inst->height;
                }
            }
        }
        bodyTop_ = y_;
    }

    void put(Instance& inst, double top) {
        // Moves band coordinates onto the page: x by the left margin, y to top.
        const double left = L_.page.margins.left();
        auto& items = pages_.back().items;
        for (RenderedItem& it : inst.items) {
            it.rect.translate(left, top);
            items.push_back(std::move(it));
        }
    }

    void putBody(Instance& inst) {
        put(inst, y_);
        y_ += inst.height;
        body_ = true;
        // Only body placement records the pending data row. Page totals and newPage's step-back
        // therefore count a row on the page where its band starts; a continuation of a split band
        // records nothing more.
        if (pendingRun_) {
            pendingRun_->lastPlaced = pendingRun_->pos;
            pageRows_[pendingRun_->band].push_back(pendingRow_);
            printedRows_[pendingRun_->band].push_back(pendingRow_);
            pendingRun_ = nullptr;
        }
    }

    // Places a body band. One that does not fit here (with `keepNext` mm after it) goes to the
    // next page; one taller than a whole page is split at its text lines and goes on over as many
    // pages as it needs.
    void place(Instance& inst, double keepNext) {
        constexpr double eps = 1e-6;
        // The band fits here, keep-with-next room included.
        if (y_ + inst.height + keepNext <= limit_ + eps) {
            putBody(inst);
            return;
        }
        // Otherwise, when the page already holds body and the band fits on an empty page, it moves
        // whole. With bodyTop_ 30 and limit_ 277 (capacity 247), a 50 mm band at y_ 250 moves to
        // the next page, while a 300 mm band is split.
        const double capacity = limit_ - bodyTop_;
        if (body_ && inst.height <= capacity + eps) {
            newPage();
            putBody(inst);
            return;
        }
        // Each round keeps what fits above limit_ on this page and carries the rest over. When
        // nothing fits below y_, the page changes first.
        while (y_ + inst.height > limit_ + eps) {
            Instance rest;
            if (!split(inst, limit_ - y_, rest)) {
                if (!body_)
                    break; // nothing of it fits even on an empty page: print it as it is
                newPage();
                continue;
            }
            putBody(inst);
            newPage();
            inst = std::move(rest);
        }
        putBody(inst);
    }


    // Splits a band instance `avail` mm below its top: what fits stays in `inst` (as tall as
    // `avail`), the rest moves to `rest`, its top at 0. Texts crossing the cut are split between
    // lines; frames and rectangles are cut in two; pictures move whole. False when nothing fits.
    static bool split(Instance& inst, double avail, Instance& rest) {
        constexpr double eps = 1e-6;
        // A copy, so the instance can be put back whole when nothing stays above the cut.
        const std::vector<RenderedItem> original = inst.items;
        std::vector<RenderedItem> keep;
        rest = Instance{};
        for (RenderedItem& it : inst.items) {
            const QRectF r = it.rect;
            const bool isLine = it.type == ReportObject::Type::Line;
            // A line's rect can run upwards (negative height), so its lower end is the larger of
            // top and bottom.
            const double bottom = isLine ? std::max(r.top(), r.bottom()) : r.bottom();
            if (bottom <= avail + eps) {
                keep.push_back(std::move(it));
                continue;
            }
            // An item wholly below the cut moves to rest, shifted up so the cut becomes its top.
            if (r.top() >= avail - eps) {
                it.rect.translate(0, -avail);
                rest.items.push_back(std::move(it));
                continue;
            }
            if (it.type == ReportObject::Type::Text && !it.text.isEmpty()) {
                const std::vector<int> starts = textLineStarts(it);
                const double room = avail - r.top();
                // Tries the most lines first and drops one at a time until the lines before the
                // cut, with trailing spaces trimmed, fit the room above it. With five lines and
                // room for three, k goes 5, 4, 3.
                int k = int(starts.size());
                QString first;
                while (k > 0) {
                    first = k < int(starts.size()) ? it.text.left(starts[std::size_t(k)]) : it.text;
                    while (!first.isEmpty() && first.back().isSpace())
                        first.chop(1);
                    if (textHeight(it.font, first, r.width(), it.align, it.wrap) <= room + eps)
                        break;
                    --k;
                }
                // Not even the first line fits, so the whole text goes to the top of the rest.
                if (k == 0) {
                    it.rect.moveTop(0);
                    rest.items.push_back(std::move(it));
                    continue;
                }
                RenderedItem tail = it;
                // The tail starts at line k. When every line fits (k equals the count), only the
                // box crosses the cut and there is no tail.
                tail.text = it.text.mid(starts[std::size_t(std::min<std::size_t>(k, starts.size() - 1))]);
                if (k == int(starts.size()))
                    tail.text.clear();
                it.text = first;
                // The kept part ends exactly at the cut, so its box does not reach past the page.
                it.rect.setHeight(room);
                keep.push_back(std::move(it));
                if (!tail.text.isEmpty()) {
                    const double h = textHeight(tail.font, tail.text, r.width(), tail.align, tail.wrap);
                    // The tail keeps the box height that was below the cut, or more when its lines
                    // need it.
                    tail.rect = QRectF(r.left(), 0, r.width(), std::max(h, r.bottom() - avail));
                    rest.items.push_back(std::move(tail));
                }
                continue;
            }
            if (it.type == ReportObject::Type::Picture) {
                it.rect.moveTop(0);
                rest.items.push_back(std::move(it));
                continue;
            }
            // Frames, rectangles and vertical lines: cut at the page end.
            RenderedItem tail = it;
            if (isLine && r.top() > r.bottom()) {
                keep.push_back(std::move(it)); // upward lines stay whole
                continue;
            }
            // A frame from 20 to 80 mm cut at 50 keeps 20 to 50 here, and 0 to 30 goes to rest.
            it.rect.setBottom(avail);
            tail.rect = QRectF(r.left(), 0, r.width(), r.bottom() - avail);
            keep.push_back(std::move(it));
            rest.items.push_back(std::move(tail));
        }
        if (keep.empty()) {
            inst.items = original; // nothing fits: the instance stays whole
            rest = Instance{};
            return false;
        }
        inst.items = std::move(keep);
        // The kept part is exactly avail tall, so the next page starts where the cut was. The rest
        // is as tall as its lowest item that is not a line.
        inst.height = avail;
        for (const RenderedItem& it : rest.items)
            if (it.type != ReportObject::Type::Line)
                rest.height = std::max(rest.height, it.rect.bottom());
        return true;
    }

    // Builds and places one band; false when it is hidden or its printIf is false. Data bands are
    // left out of newPageBefore here because runData breaks the page once before the whole run,
    // not before each row.
    bool emitBand(const ReportBand& b, const ReportBand* ctx, int level, double keepNext) {
        auto inst = build(b, ctx, level);
        if (!inst)
            return false;
        if (b.newPageBefore && body_ && !b.isData())
            newPage();
        place(*inst, keepNext);
        return true;
    }

    // -- data

    static QString keyText(const QVariant& v) {
        // Link keys are compared as text. Numbers of any variant type are keyed by their
        // normalized Decimal text; other values use toText.
        if (auto d =
                v.metaType() == QMetaType::fromType<Decimal>() || isNumeric(v) ? toDecimal(v) : std::nullopt)
            return d->normalized().toString();
        return toText(v);
    }

    // The detail's rows for the master's current row. Without a link these are all rows;
    // otherwise, the rows whose linkDetail key equals the master's linkMaster key. Both come in
    // dataset order, and a key with no match gives no rows.
    std::vector<int> detailRows(const ReportBand& det, int masterDs) {
        const int ds = slot(det);
        const int n = r_.datasets_[ds]->rowCount();
        std::vector<int> rows;
        if (det.linkMaster.isEmpty()) {
            rows.resize(std::size_t(n));
            for (int i = 0; i < n; ++i)
                rows[std::size_t(i)] = i;
            return rows;
        }
        auto idx = linkIndex_.find(&det);
        if (idx == linkIndex_.end()) {
            const int f = r_.datasets_[ds]->fieldIndex(det.linkDetail);
            if (f < 0)
                throw ReportError(QStringLiteral("Campo de ligação \"%1\" não existe em \"%2\"")
                                      .arg(det.linkDetail, det.dataset));
            QHash<QString, std::vector<int>> h;
            for (int i = 0; i < n; ++i)
                h[keyText(r_.datasets_[ds]->value(i, f))].push_back(i);
            idx = linkIndex_.emplace(&det, std::move(h)).first;
        }
        const int mf = r_.datasets_[masterDs]->fieldIndex(det.linkMaster);
        if (mf < 0)
            throw ReportError(QStringLiteral("Campo de ligação \"%1\" não existe em \"%2\"")
                                  .arg(det.linkMaster, r_.datasets_[masterDs]->name()));
        return idx->second.value(keyText(fieldAt(masterDs, mf)));
    }

    // The rows of `rows` for which the data band prints (its printIf holds); all of them when it
    // has none. Totals count these rows, wherever they stand.
    std::vector<int> rowsPrinting(const ReportBand& D, const std::vector<int>& rows) {
        // Evaluates printIf on each row with D as both the band being built and the data context,
        // and no group level. Names and totals in it therefore resolve as they do when the band
        // prints.
        if (!D.printIfExpr)
            return rows;
        const int ds = slot(D);
        const int savedRow = curRow_[std::size_t(ds)];
        const ReportBand* savedBand = evalBand_;
        const ReportBand* savedCtx = ctxData_;
        const int savedLevel = groupLevel_;
        evalBand_ = &D;
        ctxData_ = &D;
        groupLevel_ = -1;
        // Puts the saved state back on every exit, exceptions included.
        struct Back {
            Renderer* s;
            int ds, row;
            const ReportBand *band, *ctx;
            int level;
            ~Back() {
                s->curRow_[std::size_t(ds)] = row;
                s->evalBand_ = band;
                s->ctxData_ = ctx;
                s->groupLevel_ = level;
            }
        } back{this, ds, savedRow, savedBand, savedCtx, savedLevel};
        auto it = activeRun_.find(&D);
        Run* run = it == activeRun_.end() ? nullptr : it->second;
        std::vector<int> shown;
        for (std::size_t p = 0; p < rows.size(); ++p) {
            curRow_[std::size_t(ds)] = rows[p];
            // With an active run, pos follows the row so that LINE# in the condition is that row's
            // position; it is set to -1 afterwards.
            if (run)
                run->pos = int(p);
            try {
                if (isTrue(evaluate(*D.printIfExpr, *this)))
                    shown.push_back(rows[p]);
            } catch (const ReportError& e) {
                throw ReportError(QStringLiteral("Relatório %1, condição \"%2\" da banda %3: %4")
                                      .arg(L_.origin, D.printIf, D.name, e.mensagem()));
            }
        }
        if (run)
            run->pos = -1;
        return shown;
    }

    // Prints one run of a data band. The header comes first. For each row come the group footers
    // that close, the headers that open, the row itself and its details. The last group footers
    // and the footer come at the end. The dataset is checked first, so an unknown dataset fails
    // even with no rows. With no rows, or a hidden band, nothing prints, header and footer
    // included.
    void runData(const ReportBand& D, std::vector<int> rows) {
        const int ds = slot(D);
        if (rows.empty() || !D.visible)
            return;
        Run run;
        run.band = &D;
        run.ds = ds;
        run.rows = std::move(rows);
        run.serial = ++runSerial_;
        const int n = int(run.rows.size());
        const int levels = int(D.groups.size());
        run.groupStart.assign(std::size_t(levels), 0);
        run.groupEnd.assign(std::size_t(levels), n);
        run.groupOpen.assign(std::size_t(levels), 0);
        auto prev = activeRun_.find(&D);
        Run* previous = prev != activeRun_.end() ? prev->second : nullptr;
        activeRun_[&D] = &run;
        runStack_.push_back(&run);
        // Pops the run and puts back any outer run of the same band on every exit, exceptions
        // included.
        struct Restore {
            Renderer* self;
            const ReportBand* band;
            Run* previous;
            ~Restore() {
                self->runStack_.pop_back();
                if (previous)
                    self->activeRun_[band] = previous;
                else
                    self->activeRun_.erase(band);
            }
        };
        Restore restore{this, &D, previous};

        // The rows that print, for every total over this run.
        run.counted = run.rows;
        run.countedBefore.resize(std::size_t(n) + 1);
        for (int p = 0; p <= n; ++p)
            run.countedBefore[std::size_t(p)] = p;
        // While filtering, counted still holds every row and countedBefore is the identity. A
        // total inside printIf therefore sees the whole run, under a "pre" key that is not reused
        // afterwards.
        if (D.printIfExpr) {
            run.prefiltering = true;
            std::vector<int> shown = rowsPrinting(D, run.rows);
            run.prefiltering = false;
            std::size_t k = 0;
            for (int p = 0; p < n; ++p) {
                run.countedBefore[std::size_t(p)] = int(k);
                if (k < shown.size() && shown[k] == run.rows[std::size_t(p)])
                    ++k;
            }
            run.countedBefore[std::size_t(n)] = int(k);
            run.counted = std::move(shown);
        }

        // Where each row starts new groups: the outermost level whose value changed.
        std::vector<int> breakLevel(static_cast<std::size_t>(n), 0);
        // A row's break level is the outermost level whose key differs from the previous row. It
        // is levels when none differs, and 0 for the first row. With groups on state then city,
        // the rows (SP, A), (SP, B), (RJ, B) get 0, 1, 0.
        if (levels > 0) {
            std::vector<QVariant> prevKeys(static_cast<std::size_t>(levels));
            const ReportBand* savedCtx = ctxData_;
            ctxData_ = &D;
            for (int p = 0; p < n; ++p) {
                curRow_[ds] = run.rows[std::size_t(p)];
                int brk = p == 0 ? 0 : levels;
                for (int l = 0; l < levels; ++l) {
                    QVariant k;
                    try {
                        k = evaluate(*D.groups[std::size_t(l)].expr, *this);
                    } catch (const ReportError& e) {
                        throw ReportError(
                            QStringLiteral("Relatório %1, grupo \"%2\": %3")
                                .arg(L_.origin, D.groups[std::size_t(l)].expression, e.mensagem()));
                    }
                    if (p > 0 && brk == levels && compareValues(k, prevKeys[std::size_t(l)]) != 0)
                        brk = l;
                    prevKeys[std::size_t(l)] = k;
                }
                breakLevel[std::size_t(p)] = brk;
            }
            ctxData_ = savedCtx;
        }

        if (D.newPageBefore && body_)
            newPage();
        if (D.header)
            emitBand(*D.header, &D, -1, 0);
        for (int p = 0; p < n; ++p) {
            const int brk = breakLevel[std::size_t(p)];
            // Closing groups print their footers from the innermost out, on the last row of the
            // group, so their values and totals are that group's.
            if (p > 0 && brk < levels) {
                run.pos = p - 1;
                curRow_[ds] = run.rows[std::size_t(p - 1)];
                for (int l = levels - 1; l >= brk; --l) {
                    if (const auto& gf = D.groups[std::size_t(l)].footer)
                        emitBand(*gf, &D, l, 0);
                    run.groupOpen[std::size_t(l)] = 0;
                }
            }
            run.pos = p;
            curRow_[ds] = run.rows[std::size_t(p)];
            if (brk < levels) {
                // Each new group extends while later rows break only at deeper levels. In the
                // example above, at row 0 the level-0 group ends at 2 and the level-1 group at 1.
                for (int l = brk; l < levels; ++l) {
                    run.groupStart[std::size_t(l)] = p;
                    int e = p + 1;
                    while (e < n && breakLevel[std::size_t(e)] > l)
                        ++e;
                    run.groupEnd[std::size_t(l)] = e;
                }
                // Headers keep with the first row at its real (stretched) height; a row taller
                // than a page is split anyway, so they then keep with its designed height.
                double next = 0;
                // Built only to measure the first row, with its printIf applied, so a filtered row
                // keeps nothing after the headers.
                if (auto first = build(D, &D, -1))
                    next = first->height;
                if (next > limit_ - bodyTop_)
                    next = D.height;
                // keep[l] is the height that must follow the header of level l: the visible deeper
                // headers plus the first row. With two 5 mm headers and an 8 mm row, the level-0
                // header keeps 13 mm after it and the level-1 header keeps 8 mm.
                std::vector<double> keep(std::size_t(levels) + 1, next);
                for (int l = levels - 1; l >= brk; --l) {
                    const auto& gh = D.groups[std::size_t(l)].header;
                    keep[std::size_t(l)] = keep[std::size_t(l) + 1] + (gh && gh->visible ? gh->height : 0);
                }
                for (int l = brk; l < levels; ++l) {
                    if (const auto& gh = D.groups[std::size_t(l)].header)
                        emitBand(*gh, &D, l, keep[std::size_t(l) + 1]);
                    run.groupOpen[std::size_t(l)] = 1;
                }
            }
            // The row is recorded only when putBody places it, so a filtered row is never
            // recorded.
            pendingRun_ = &run;
            pendingRow_ = curRow_[ds];
            emitBand(D, &D, -1, 0);
            pendingRun_ = nullptr;
            // Each detail runs over the rows linked to this row, after the row itself has printed.
            for (const auto& det : D.details)
                runData(*det, detailRows(*det, ds));
            // A detail may have moved this dataset's row (a detail over the same dataset).
            curRow_[ds] = run.rows[std::size_t(p)];
        }
        // The closing footers are built on the run's last row.
        run.pos = n - 1;
        curRow_[ds] = run.rows[std::size_t(n - 1)];
        for (int l = levels - 1; l >= 0; --l) {
            if (const auto& gf = D.groups[std::size_t(l)].footer)
                emitBand(*gf, &D, l, 0);
            run.groupOpen[std::size_t(l)] = 0;
        }
        if (D.footer)
            emitBand(*D.footer, &D, -1, 0);
    }

    // -- band instances

    // The object's text; `numeric` tells whether any bracketed value printed in it is a number.
    QString objectText(const ReportObject& o, bool& numeric) {
        const TextTemplate& t = o.textTemplate();
        QString out;
        numeric = false;
        for (const auto& seg : t.segments) {
            if (!seg.expr) {
                out += seg.literal;
                continue;
            }
            const QVariant v = evaluate(*seg.expr, *this);
            // With hideZeros, a zero number prints nothing. A number toDecimal cannot read is
            // kept, since value_or(1) is not zero.
            if (o.hideZeros && isNumeric(v) && toDecimal(v).value_or(Decimal(1)).isZero())
                continue;
            const QString text = toText(v, o.format);
            // Only a number that prints non-empty marks the text numeric; the literals around it
            // do not matter.
            if (isNumeric(v) && !text.isEmpty())
                numeric = true;
            out += text;
        }
        return out;
    }

    // Fits a text item into its box. A name that asks for it, and any text showing a number,
    // first gets a smaller font; a text that is then only too short grows downwards (its band
    // grows with it); a number still too wide is drawn whole past its box, never cut.
    static void fitText(const ReportObject& o, RenderedItem& it, bool numeric) {
        if (it.text.isEmpty())
            return;
        numeric = numeric || looksNumeric(it.text);
        // A text showing a number stays on one line whatever its layout says: wrapped, a narrow
        // box would split the figure itself ("9." above "999.999.999,99").
        if (numeric)
            it.wrap = false;
        // First tried exactly as designed.
        bool fits = textFits(it.font, it.text, it.rect.size(), it.align, it.wrap);
        if (!fits && (o.shrink || numeric)) {
            const ReportFont small = shrunkFont(it.font, it.text, it.rect.size(), it.align, it.wrap);
            fits = textFits(small, it.text, it.rect.size(), it.align, it.wrap);
            // A wrapping text that does not fit even at the smallest font grows instead, on more
            // lines, in its font ...
            if (!it.wrap || fits) {
                it.font = small;
            } else {
                // ... a little smaller (7 pt becomes about 5), and as small as lets its longest word
                // fit the width unbroken; a word too long even then is broken over lines.
                it.font.size = std::max(ShrinkMinimumPt, std::round(it.font.size * 0.7 * 4) / 4);
                while (it.font.size > ShrinkMinimumPt && !wordsFit(it.font, it.text, it.rect.width()))
                    it.font.size = std::max(ShrinkMinimumPt, it.font.size - 0.25);
            }
        }
        // A stretching object grows to its text's height and never shrinks below its designed
        // height.
        if (o.stretch) {
            const double h = textHeight(it.font, it.text, it.rect.width(), it.align, it.wrap);
            if (h > it.rect.height())
                it.rect.setHeight(h);
            fits = textFits(it.font, it.text, it.rect.size(), it.align, it.wrap);
        }
        if (fits)
            return;
        const double h = textHeight(it.font, it.text, it.rect.width(), it.align, it.wrap);
        if (textFits(it.font, it.text, QSizeF(it.rect.width(), std::max(h, it.rect.height())), it.align,
                     it.wrap)) {
            it.rect.setHeight(std::max(h, it.rect.height()));
            return;
        }
        // A number that is still too wide is flagged to be drawn past its box, and any other text
        // is flagged as clipped. Both are reported by RenderedDocument::faults().
        if (numeric)
            it.overflows = true;
        else
            it.clipped = true;
        if (h > it.rect.height())
            it.rect.setHeight(h); // at least its lines stay whole
    }

    // Keeps an object inside the printable width of the page (the band's 0 .. content width).
    void keepInsidePage(RenderedItem& it) const {
        // With a content width of 190, an object from 180 to 200 mm becomes 180 to 190 and is
        // flagged pastPage.
        constexpr double eps = 1e-6;
        const double right = L_.contentWidth();
        // Normalized, so a line drawn leftwards is checked by its real extent.
        QRectF r = it.rect.normalized();
        if (r.left() >= -eps && r.right() <= right + eps)
            return;
        it.pastPage = true;
        const double l = std::clamp(r.left(), 0.0, right);
        const double rr = std::clamp(r.right(), 0.0, right);
        if (it.type == ReportObject::Type::Line) {
            // A line keeps its direction; only its horizontal reach is cut.
            const bool forward = it.rect.width() >= 0;
            it.rect.setLeft(forward ? l : rr);
            it.rect.setRight(forward ? rr : l);
            return;
        }
        it.rect.setLeft(l);
        it.rect.setRight(rr);
    }

    // A string is read as an image file path and a byte array as encoded image data. Anything
    // else, or an image that cannot be read, gives a null image.
    static QImage toImage(const QVariant& v) {
        if (v.typeId() == QMetaType::QImage)
            return v.value<QImage>();
        if (v.typeId() == QMetaType::QPixmap)
            return v.value<QPixmap>().toImage();
        if (v.typeId() == QMetaType::QByteArray)
            return QImage::fromData(v.toByteArray());
        if (v.typeId() == QMetaType::QString && !v.toString().isEmpty())
            return QImage(v.toString());
        return {};
    }

    // Instantiates a band in the current evaluation state, or nullopt when it is hidden or its
    // printIf is false. Items copy each visible object's style and geometry; texts are evaluated
    // and fitted. Pictures take the loaded file image or a bracketed value. The height is at least
    // the designed one and reaches the lowest item that is not a line.
    std::optional<Instance> build(const ReportBand& b, const ReportBand* ctx, int level) {
        if (!b.visible)
            return std::nullopt;
        const ReportBand* savedBand = evalBand_;
        const ReportBand* savedCtx = ctxData_;
        const int savedLevel = groupLevel_;
        evalBand_ = &b;
        ctxData_ = ctx;
        groupLevel_ = level;
        // Puts the evaluation state back on every exit, exceptions included.
        struct Back {
            Renderer* s;
            const ReportBand *band, *ctx;
            int level;
            ~Back() {
                s->evalBand_ = band;
                s->ctxData_ = ctx;
                s->groupLevel_ = level;
            }
        } back{this, savedBand, savedCtx, savedLevel};

        if (b.printIfExpr) {
            bool print = false;
            try {
                print = isTrue(evaluate(*b.printIfExpr, *this));
            } catch (const ReportError& e) {
                throw ReportError(QStringLiteral("Relatório %1, condição \"%2\" da banda %3: %4")
                                      .arg(L_.origin, b.printIf, b.name, e.mensagem()));
            }
            if (!print)
                return std::nullopt;
        }
        Instance inst;
        inst.height = b.height;
        inst.items.reserve(b.objects.size());
        std::vector<const ReportObject*> from;
        from.reserve(b.objects.size());
        for (const ReportObject& o : b.objects) {
            if (!o.visible)
                continue;
            RenderedItem it;
            it.type = o.type;
            it.name = o.name;
            it.rect = o.geometry;
            it.frame = o.frame;
            it.frameWidth = o.frameWidth;
            it.frameColor = o.frameColor;
            it.fill = o.fill;
            it.color = o.color;
            try {
                // Clamped before measuring, so a text is fitted to the width it will really have.
                keepInsidePage(it);
                if (o.type == ReportObject::Type::Text) {
                    bool numeric = false;
                    it.text = objectText(o, numeric);
                    it.font = o.font;
                    it.align = o.align;
                    it.wrap = o.wrap;
                    fitText(o, it, numeric);
                } else if (o.type == ReportObject::Type::Picture) {
                    it.keepAspect = o.keepAspect;
                    it.center = o.center;
                    if (!o.file.isEmpty()) {
                        it.image = o.image;
                    } else {
                        const auto& t = o.textTemplate();
                        // With several bracketed values, the last one evaluated gives the image.
                        for (const auto& seg : t.segments)
                            if (seg.expr)
                                it.image = toImage(evaluate(*seg.expr, *this));
                    }
                }
            } catch (const ReportError& e) {
                throw ReportError(
                    QStringLiteral("Relatório %1, objeto \"%2\": %3").arg(L_.origin, o.name, e.mensagem()));
            } catch (const std::exception& e) {
                throw ReportError(QStringLiteral("Relatório %1, objeto \"%2\": %3")
                                      .arg(L_.origin, o.name, QString::fromStdString(e.what())));
            }
            // Lines do not grow the band.
            if (o.type != ReportObject::Type::Line)
                inst.height = std::max(inst.height, it.rect.bottom());
            inst.items.push_back(std::move(it));
            from.push_back(&o);
        }
        shiftBelowGrown(b, inst, from);
        return inst;
    }

    // A text that grew pushes down what the band has below it (a row's second line, its rule),
    // by as much as it grew, so that nothing below is drawn through it; the band keeps the room
    // it had under its lowest object.
    static void shiftBelowGrown(const ReportBand& b, Instance& inst, const std::vector<const ReportObject*>& from) {
        // Items are taken in order of designed top. Each is pushed down by the most that any item
        // ending above its top was itself pushed plus grew. A 5 mm text at 0 that grows to 12 mm
        // pushes a rule at 6 mm, and a text at 10 mm below it, down by 7 mm each.
        constexpr double eps = 1e-6;
        const std::size_t n = inst.items.size();
        std::vector<double> growth(n, 0);
        bool any = false;
        for (std::size_t i = 0; i < n; ++i) {
            growth[i] = inst.items[i].rect.height() - from[i]->geometry.height();
            any = any || growth[i] > eps;
        }
        if (!any)
            return;
        const auto top = [&](std::size_t i) { return from[i]->geometry.normalized().top(); };
        const auto bottom = [&](std::size_t i) { return from[i]->geometry.normalized().bottom(); };
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t c) { return top(a) < top(c); });
        std::vector<double> shift(n, 0);
        double lowest = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = order[k];
            for (std::size_t m = 0; m < k; ++m) {
                const std::size_t a = order[m];
                // Horizontal position is not considered: any item ending above this one's top
                // pushes it.
                if (bottom(a) <= top(i) + eps && top(a) < top(i) - eps)
                    shift[i] = std::max(shift[i], shift[a] + std::max(0.0, growth[a]));
            }
            lowest = std::max(lowest, bottom(i));
        }
        // The band keeps its designed gap under the lowest object. With a 15 mm band whose lowest
        // object ends at 12, 3 mm stays below any moved or grown item.
        const double room = std::max(0.0, b.height - lowest);
        for (std::size_t i = 0; i < n; ++i) {
            RenderedItem& it = inst.items[i];
            it.rect.translate(0, shift[i]);
            if (shift[i] > eps || growth[i] > eps)
                inst.height = std::max(inst.height, it.rect.normalized().bottom() + room);
        }
    }
};

} // namespace report

// ---------------------------------------------------------------------------------------------
// Report

Report::Report() = default;
Report::~Report() = default;

// If reading throws, the assignment does not happen and the previous layout stays loaded.
void Report::load(const QString& path) {
    layout_ = ReportLayout::fromFile(path);
}

void Report::loadText(const QByteArray& json, const QString& origin) {
    layout_ = ReportLayout::fromJson(json, origin);
}

void Report::clear() {
    layout_.reset();
}

// Throws when no layout has been loaded or after clear().
ReportLayout& Report::layout() {
    if (!layout_)
        throw ReportError(QStringLiteral("Nenhum layout de relatório carregado"));
    return *layout_;
}

// Only the address is kept, so the dataset must stay alive while render() uses it. A dataset with
// the name of one already added replaces it in the same slot, keeping the search order nameValue
// uses.
void Report::addDataset(const ReportDataset& ds) {
    for (auto& d : datasets_)
        if (d->name().compare(ds.name(), Qt::CaseInsensitive) == 0) {
            d = &ds;
            return;
        }
    datasets_.push_back(&ds);
}

const ReportDataset* Report::dataset(const QString& name) const {
    for (auto* d : datasets_)
        if (d->name().compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

// Null when there is no layout, like the setters below, which then return false.
ReportObject* Report::findObject(const QString& name) {
    return layout_ ? layout_->findObject(name) : nullptr;
}

bool Report::setObjectVisible(const QString& name, bool visible) {
    ReportObject* o = findObject(name);
    if (o)
        o->visible = visible;
    return o != nullptr;
}

bool Report::setObjectText(const QString& name, const QString& text) {
    // The texts being evaluated would be freed under the renderer's feet.
    if (active_)
        throw ReportError(
            QStringLiteral("O texto do objeto \"%1\" só pode mudar antes da impressão").arg(name));
    ReportObject* o = findObject(name);
    if (o)
        o->setText(text);
    return o != nullptr;
}

bool Report::setBandVisible(const QString& name, bool visible) {
    ReportBand* b = layout_ ? layout_->findBand(name) : nullptr;
    if (b)
        b->visible = visible;
    return b != nullptr;
}

// Millimetres relative to the object's band; the change applies from the next render().
bool Report::setObjectGeometry(const QString& name, const QRectF& mm) {
    ReportObject* o = findObject(name);
    if (o)
        o->geometry = mm;
    return o != nullptr;
}

// setWidth keeps the left edge and moves the right one.
bool Report::setObjectWidth(const QString& name, double mm) {
    ReportObject* o = findObject(name);
    if (o)
        o->geometry.setWidth(mm);
    return o != nullptr;
}

namespace {
// Walks the expression tree through every argument.
bool readsTotalPages(const report::Expr& e) {
    if (e.kind == report::Expr::Kind::Name && e.dataset.isEmpty() && isTotalPagesName(e.name))
        return true;
    for (const auto& a : e.args)
        if (readsTotalPages(*a))
            return true;
    return false;
}
} // namespace

RenderedDocument Report::render() {
    ReportLayout& L = layout();
    warnings_.clear();
    bool twoPasses = false;
    // Scans every band's printIf and object texts; any read of the total page count makes the
    // layout render in up to three passes.
    L.forEachBand([&](ReportBand& b) {
        if (b.printIfExpr && readsTotalPages(*b.printIfExpr))
            twoPasses = true;
        for (const ReportObject& o : b.objects)
            for (const auto& seg : o.textTemplate().segments)
                if (seg.expr && readsTotalPages(*seg.expr))
                    twoPasses = true;
    });
    RenderedDocument doc;
    int total = 0;
    // Pass 0 sees a total of 0. Each later pass gets the previous pass's page count and stops once
    // it produces the count it was given. Passes giving 4 and then 4 stop after the second; a
    // count that keeps changing ends after the third, whose document is returned.
    for (int pass = 0; pass < (twoPasses ? 3 : 1); ++pass) {
        // The begin handler is called before every pass, not once per render().
        if (beginHandler_)
            beginHandler_(*this);
        // Every pass starts a new renderer, so name bindings, total caches and link indexes are
        // rebuilt. The warnings, cleared once above, collect across passes without duplicates.
        report::Renderer renderer(*this, total);
        active_ = &renderer;
        // active_ points at the running renderer only during run(), exceptions included; outside
        // it, the queries below return their defaults.
        struct Clear {
            Report* r;
            ~Clear() { r->active_ = nullptr; }
        } clear{this};
        doc = renderer.run();
        if (pass > 0 && doc.pageCount() == total)
            break;
        total = doc.pageCount();
    }
    return doc;
}

int Report::currentRow(const QString& dataset) const {
    return active_ ? active_->currentRow(dataset) : -1;
}

QVariant Report::currentValue(const QString& dataset, const QString& field) const {
    return active_ ? active_->currentValue(dataset, field) : QVariant();
}

int Report::pageNumber() const {
    return active_ ? active_->pageNumber() : 0;
}
