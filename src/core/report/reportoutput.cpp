/*
 * Draws rendered pages, whose items are in millimetres, by scaling a painter so one millimetre is
 * UnitsPerMm logical units and the page width fills the target. paintPage is the single drawing
 * routine: pageImage runs it on a white image, and paintDocument runs it once per page on a paged
 * device. exportPdf (a file-backed PDF writer) and printDocument (a printer, with its range and
 * copies) both go through paintDocument. Device failures surface as ReportError, which the callers
 * wrap again with the file or printer name.
 */
#include "core/report/reportoutput.h"

#include "core/report/reporterror.h"

#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace report {

namespace {
// Logical units per millimetre of the painter while a page is drawn.
constexpr double UnitsPerMm = 20;

// Converts millimetres to painter units; for example, a 10 mm wide box becomes 200 units.
QRectF units(const QRectF& mm) {
    return {mm.x() * UnitsPerMm, mm.y() * UnitsPerMm, mm.width() * UnitsPerMm, mm.height() * UnitsPerMm};
}

// The fill is painted first so the frame lines sit on top; a frame of zero, or a width that is not
// positive, leaves only the fill.
void drawFrame(QPainter& p, const RenderedItem& it, const QRectF& r) {
    if (it.fill.isValid())
        p.fillRect(r, it.fill);
    if (!it.frame || it.frameWidth <= 0)
        return;
    QPen pen(it.frameColor);
    pen.setWidthF(it.frameWidth * UnitsPerMm);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    if (it.frame == ReportObject::FrameAll) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        return;
    }
    if (it.frame & ReportObject::FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (it.frame & ReportObject::FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (it.frame & ReportObject::FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (it.frame & ReportObject::FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}
} // namespace

void paintPage(QPainter& p, const RenderedPage& page, const QRectF& target) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // One scale serves both axes and comes from the width, so the target's height is never
    // consulted: a 210 mm page drawn into a 794-pixel target gives 794 / 4200 ≈ 0.189.
    const double s = target.width() / (page.size.width() * UnitsPerMm);
    p.translate(target.topLeft());
    p.scale(s, s);
    // The device's vertical dpi lets qtFont size fonts for this painter; 96 is assumed when the
    // painter has no device.
    const double dpi = p.device() ? p.device()->logicalDpiY() : 96;
    QString lastFamily;
    for (const RenderedItem& it : page.items) {
        const QRectF r = units(it.rect);
        switch (it.type) {
        case ReportObject::Type::Line: {
            QPen pen(it.frameColor);
            pen.setWidthF(it.frameWidth * UnitsPerMm);
            p.setPen(pen);
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case ReportObject::Type::Rect:
            drawFrame(p, it, r);
            break;
        case ReportObject::Type::Picture: {
            if (!it.image.isNull()) {
                QSizeF sz = it.image.size();
                if (it.keepAspect)
                    sz.scale(r.size(), Qt::KeepAspectRatio);
                else
                    sz = r.size();
                QRectF dst(r.topLeft(), sz);
                if (it.center)
                    dst.moveCenter(r.center());
                p.drawImage(dst, it.image);
            }
            drawFrame(p, it, r);
            break;
        }
        case ReportObject::Type::Text: {
            if (it.fill.isValid())
                p.fillRect(r, it.fill);
            if (!it.text.isEmpty()) {
                p.setFont(qtFont(it.font, UnitsPerMm, dpi));
                p.setPen(it.color);
                const QRectF inner = r.adjusted(TextPadX * UnitsPerMm, TextPadY * UnitsPerMm,
                                                -TextPadX * UnitsPerMm, -TextPadY * UnitsPerMm);
                // A number too wide for its box runs past it whole rather than losing digits (a
                // number keeps to one line); any other text is laid out as it was measured.
                if (it.overflows)
                    p.drawText(inner, int(it.align) | Qt::TextDontClip, it.text);
                else
                    p.drawText(inner, it.text, report::textOption(it.align, it.wrap));
            }
            // The frame is drawn after the text with its fill cleared, so the fill painted above
            // is not laid again over the text.
            QRectF fr = r;
            RenderedItem frameOnly = it;
            frameOnly.fill = QColor();
            drawFrame(p, frameOnly, fr);
            break;
        }
        }
    }
    p.restore();
}

QImage pageImage(const RenderedPage& page, double dpi) {
    // Pixels come from millimetres at dpi: 210 mm at 96 dpi is 210 / 25.4 * 96 ≈ 793.7, rounded to
    // 794, and never less than one pixel.
    const QSize px(qMax(1, qRound(page.size.width() / 25.4 * dpi)),
                   qMax(1, qRound(page.size.height() / 25.4 * dpi)));
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    // Resolution is stored in dots per metre, the unit QImage keeps: 96 dpi gives 3780.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page, QRectF(QPointF(0, 0), QSizeF(px)));
    p.end();
    return img;
}

void paintDocument(const RenderedDocument& doc, QPagedPaintDevice& device, int from, int to, int copies) {
    if (doc.pages.empty())
        return;
    from = qMax(1, from);
    // A `to` below 1 means the last page, and a larger value is cut to the page count; when `from`
    // is past `to`, the loop paints nothing.
    to = to < 1 ? doc.pageCount() : qMin(to, doc.pageCount());
    const auto pageSize = [](const RenderedPage& pg) {
        return QPageSize(pg.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    };
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The first page's size is set before begin(), which opens that page; each later page sets its
    // own size before newPage().
    device.setPageSize(pageSize(doc.pages[std::size_t(from - 1)]));
    QPainter p;
    if (!p.begin(&device))
        throw ReportError(QStringLiteral("Não foi possível iniciar o desenho das páginas"));
    bool first = true;
    // Copies repeat the whole range, so pages come out collated: 1..n, then 1..n again.
    for (int c = 0; c < qMax(1, copies); ++c) {
        for (int i = from; i <= to; ++i) {
            const RenderedPage& pg = doc.pages[std::size_t(i - 1)];
            if (!first) {
                device.setPageSize(pageSize(pg));
                if (!device.newPage())
                    throw ReportError(QStringLiteral("Não foi possível começar a página %1").arg(i));
            }
            first = false;
            // Each page is scaled to the device page's full width in pixels, and its height
            // follows the rendered page's proportions.
            const QRectF full = device.pageLayout().fullRectPixels(device.logicalDpiX());
            paintPage(p, pg,
                      QRectF(full.topLeft(),
                             QSizeF(full.width(), full.width() * pg.size.height() / pg.size.width())));
        }
    }
    if (!p.end())
        throw ReportError(QStringLiteral("Falha ao terminar o desenho das páginas"));
}

void exportPdf(const RenderedDocument& doc, const QString& path) {
    if (doc.pages.empty())
        throw ReportError(QStringLiteral("O relatório não tem páginas para gravar em %1").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ReportError(
            QStringLiteral("Não foi possível gravar o PDF %1: %2").arg(path, file.errorString()));
    {
        // The writer lives in its own block, so it is destroyed before the file's error state is
        // read and the file is closed.
        QPdfWriter w(&file);
        // At 600 dots per inch, the pixel page rectangles that paintDocument draws into are laid
        // out at this resolution.
        w.setResolution(600);
        w.setTitle(doc.title);
        w.setCreator(QStringLiteral("TarvoPDV"));
        try {
            paintDocument(doc, w);
        } catch (const ReportError& e) {
            throw ReportError(QStringLiteral("Erro ao gravar o PDF %1: %2").arg(path, e.mensagem()));
        }
    }
    if (file.error() != QFileDevice::NoError)
        throw ReportError(QStringLiteral("Erro ao gravar o PDF %1: %2").arg(path, file.errorString()));
    file.close();
}

void printDocument(const RenderedDocument& doc, QPrinter& printer) {
    int from = 1, to = doc.pageCount();
    // The printer's range is used only for a page-range print with a from page set; a to page of 0
    // means the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage();
        to = printer.toPage() > 0 ? printer.toPage() : doc.pageCount();
    }
    // Copies the printing system cannot make are repeated here.
    const int copies = printer.supportsMultipleCopies() ? 1 : qMax(1, printer.copyCount());
    // Full-page mode puts the origin at the paper's corner, which matches the zero margins that
    // paintDocument sets.
    printer.setFullPage(true);
    try {
        paintDocument(doc, printer, from, to, copies);
    } catch (const ReportError& e) {
        throw ReportError(
            QStringLiteral("A impressão em %1 falhou: %2").arg(printer.printerName(), e.mensagem()));
    }
}

bool printWithDialog(const RenderedDocument& doc, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    // Fuzzy matching lets the dialog preselect the nearest standard paper; paintDocument later
    // sets each page's exact size.
    if (!doc.pages.empty())
        printer.setPageSize(
            QPageSize(doc.pages.front().size, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    printer.setDocName(doc.title);
    QPrintDialog dlg(&printer, parent);
    dlg.setMinMax(1, qMax(1, doc.pageCount()));
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    printDocument(doc, printer);
    return true;
}

} // namespace report
