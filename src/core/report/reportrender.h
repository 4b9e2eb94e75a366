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
};

struct RenderedPage {
    QSizeF size; // mm
    std::vector<RenderedItem> items;

    // The items made from the object `name`, in drawing order (several on a page for data rows).
    std::vector<const RenderedItem*> itemsNamed(const QString& name) const;
    // Texts of the text items in drawing order.
    QStringList texts() const;
};

struct RenderedDocument {
    QString title;
    std::vector<RenderedPage> pages;
    int pageCount() const { return int(pages.size()); }
};

namespace report {
// Text geometry: inner padding of text objects, mm.
inline constexpr double TextPadX = 0.5;
inline constexpr double TextPadY = 0.2;
// The Qt font of a layout font for a device of `deviceDpi` whose painter maps one logical unit to
// 1/unitsPerMm millimetre.
QFont qtFont(const ReportFont& f, double unitsPerMm, double deviceDpi);
// True when `text` fits a box of `boxMm` (padding included): no line wider than the box, and no
// taller than it.
bool textFits(const ReportFont& f, const QString& text, const QSizeF& boxMm, Qt::Alignment align, bool wrap);
// `f`, made smaller by steps of a quarter point (not below ShrinkMinimumPt) until `text` fits the box.
ReportFont shrunkFont(ReportFont f, const QString& text, const QSizeF& boxMm, Qt::Alignment align, bool wrap);
// Height in mm that `text` needs when wrapped into `widthMm` (padding included).
double textHeight(const ReportFont& f, const QString& text, double widthMm, Qt::Alignment align, bool wrap);
} // namespace report
