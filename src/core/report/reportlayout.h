#pragma once
// The layout of a report, read from a ".lrf" file (JSON; see docs/report-layout.md).
//
// Geometry is in millimetres. Objects sit inside bands, relative to the band's top-left corner
// (the page's left margin). Every object has a name; screens find objects by name to show, hide,
// move, resize or rewrite them before a run.

#include "core/report/reportexpression.h"

#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct ReportFont {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 9; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// The smallest font a shrinking text goes down to; below it the text is printed as it falls.
inline constexpr double ShrinkMinimumPt = 4;

class ReportObject {
public:
    enum class Type { Text, Line, Rect, Picture };
    enum Frame { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

    Type type = Type::Text;
    QString name;
    QRectF geometry; // mm, relative to the band
    bool visible = true;

    // Text
    QString format; // display format of the bracketed values
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = true;
    bool stretch = false;   // grows (and grows its band) to fit the text
    bool shrink = false;    // its font shrinks (down to ShrinkMinimumPt) until the text fits its box
    bool hideZeros = false; // a value that is numerically zero prints as nothing
    ReportFont font;
    QColor color = Qt::black;
    // Text, Rect and Picture frames; Line uses frameWidth and color.
    int frame = 0;
    double frameWidth = 0.2; // mm
    QColor frameColor = Qt::black;
    QColor fill; // invalid: transparent

    // Picture: a file (relative to the layout's folder) or an expression giving image bytes.
    QString file;
    QImage image; // loaded from `file`
    bool keepAspect = true;
    bool center = true;

    QString text() const { return text_; }
    // Replaces the text (or a picture's expression); throws ReportError for a bad expression.
    void setText(const QString& text);
    const report::TextTemplate& textTemplate() const { return *template_; }

private:
    QString text_;
    std::shared_ptr<const report::TextTemplate> template_ = std::make_shared<report::TextTemplate>();
};

class ReportBand {
public:
    enum class Type {
        ReportTitle,
        PageHeader,
        ColumnHeader,
        MasterData,
        DetailData,
        DataHeader, // "header" of a data band: before its rows
        DataFooter, // "footer" of a data band: after its rows
        GroupHeader,
        GroupFooter,
        Summary,
        PageFooter,
    };

    struct Group {
        QString expression;
        std::shared_ptr<const report::Expr> expr;
        std::unique_ptr<ReportBand> header;
        std::unique_ptr<ReportBand> footer;
    };

    Type type = Type::MasterData;
    QString name;
    double height = 0;   // mm
    bool visible = true; // a hidden data band skips its rows, details, groups, header and footer
    bool newPageBefore = false;
    bool printOnFirstPage = true; // page header
    bool printOnLastPage = true;  // page footer
    bool repeatOnNewPage = false; // group header: printed again at the top of each page its group continues on
    QString printIf;              // expression; the band prints only when true
    std::shared_ptr<const report::Expr> printIfExpr;
    std::vector<ReportObject> objects;

    // Data bands
    QString dataset;
    QString linkMaster; // detail: the master's field ...
    QString linkDetail; // ... equal to this field of the detail's dataset
    std::unique_ptr<ReportBand> header;
    std::unique_ptr<ReportBand> footer;
    std::vector<Group> groups; // outermost first
    std::vector<std::unique_ptr<ReportBand>> details;
    ReportBand* owner = nullptr; // the data band a header, footer or group band belongs to; a detail's master

    bool isData() const { return type == Type::MasterData || type == Type::DetailData; }
};

struct ReportPageSetup {
    QSizeF size{210, 297}; // mm, portrait; height 0: one page as tall as its content (receipts)
    QMarginsF margins{10, 10, 10, 10};
    bool autoHeight() const { return size.height() <= 0; }
};

class ReportLayout {
public:
    // Reads a layout; throws ReportError naming the file (`origin`), the place and the fault.
    static std::unique_ptr<ReportLayout> fromJson(const QByteArray& json, const QString& origin);
    static std::unique_ptr<ReportLayout> fromFile(const QString& path);

    QString origin;
    QString title;
    ReportPageSetup page;
    ReportFont font;                                // the objects' default font
    std::vector<std::unique_ptr<ReportBand>> bands; // top level, in printing order

    ReportObject* findObject(const QString& name);
    ReportBand* findBand(const QString& name);
    // Every band, nested ones included, parents before children.
    void forEachBand(const std::function<void(ReportBand&)>& fn);
    double contentWidth() const { return page.size.width() - page.margins.left() - page.margins.right(); }
};

// Names of the page number and page count (compared without regard to case).
bool isPageNumberName(const QString& name);
bool isTotalPagesName(const QString& name);
