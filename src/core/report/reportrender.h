#pragma once
// The rendered report: pages of positioned items (texts, lines, rectangles, pictures) in
// millimetres from the page's top-left corner. Rendering fills it; painting, PDF, printing and
// the preview draw it; tests read it.

#include "core/report/reportlayout.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextOption>
#include <vector>

struct RenderedItem {
    ReportObject::Type type = ReportObject::Type::Text;
    QString name; // the layout object's name
    QRectF rect;  // mm on the page; a line runs from topLeft() to bottomRight()
    QString text;
    ReportFont font;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = true;
    int frame = 0;
    double frameWidth = 0.2;
    QColor frameColor = Qt::black;
    QColor fill;
    QImage image;
    bool keepAspect = true;
    bool center = true;
    // Texts that do not fit their box even after shrinking and growing: a number is drawn whole
    // past its box (`overflows`), any other text is cut at its box (`clipped`).
    bool overflows = false;
    bool clipped = false;
    // The layout placed the object (partly) outside the printable page; it was drawn cut to it.
    bool pastPage = false;
};

struct RenderedPage {
    QSizeF size; // mm
    std::vector<RenderedItem> items;

    // The items made from the object `name`, in drawing order (several on a page for data rows).
    std::vector<const RenderedItem*> itemsNamed(const QString& name) const;
    // Texts of the text items in drawing order.
    QStringList texts() const;
};

// Something the layout could not print as designed (see RenderedItem): what the report sweeps and
// the layout editor ask for.
struct RenderFault {
    enum class Kind { TextClipped, NumberOverflows, PastPage };
    Kind kind = Kind::TextClipped;
    int page = 0; // 1-based
    QString object;
    QString text;
    QString describe() const;
};

struct RenderedDocument {
    QString title;
    std::vector<RenderedPage> pages;
    int pageCount() const { return int(pages.size()); }
    // Every text cut or run past its box, and every object cut at the page's margins, in page order.
    std::vector<RenderFault> faults() const;
};

namespace report {
// Text geometry: inner padding of text objects, mm.
inline constexpr double TextPadX = 0.5;
inline constexpr double TextPadY = 0.2;
// The Qt font of a layout font for a device of `deviceDpi` whose painter maps one logical unit to
// 1/unitsPerMm millimetre.
QFont qtFont(const ReportFont& f, double unitsPerMm, double deviceDpi);
// How a text box lays its lines out, for measuring and painting alike: a wrapping box breaks at
// blanks and, for a word longer than the box (a boleto line, an e-mail key), inside the word, so
// no character is ever cut off at the box's edge; a box that does not wrap keeps its lines whole.
QTextOption textOption(Qt::Alignment align, bool wrap);
// True when `text` fits a box of `boxMm` (padding included): no line wider than the box, and no
// taller than it.
bool textFits(const ReportFont& f, const QString& text, const QSizeF& boxMm, Qt::Alignment align, bool wrap);
// `f`, made smaller by steps of a quarter point (not below ShrinkMinimumPt) until `text` fits the box.
ReportFont shrunkFont(ReportFont f, const QString& text, const QSizeF& boxMm, Qt::Alignment align, bool wrap);
// Height in mm that `text` needs when wrapped into `widthMm` (padding included).
double textHeight(const ReportFont& f, const QString& text, double widthMm, Qt::Alignment align, bool wrap);
// Where the lines of a text item are drawn on its page (mm): inside its box, or past it for a
// number that does not fit (`overflows`). Empty for an empty text.
QRectF textInkRect(const RenderedItem& it);
// The text of `it` broken as the painter breaks it: where each line starts (0 for the first).
std::vector<int> textLineStarts(const RenderedItem& it);
// True when the text reads as a number: a figure, a code or an amount ("700001", "-1.234,56",
// "R$ 10,00"). The engine never cuts such a text.
bool looksNumeric(const QString& text);
} // namespace report
