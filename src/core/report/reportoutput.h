#pragma once
// Drawing rendered pages: on any QPainter, as an image (preview), into a PDF file (no window)
// and on a printer.

#include "core/report/reportrender.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace report {

// Draws `page` scaled into `target` (device coordinates of the painter, usually the whole page).
void paintPage(QPainter& painter, const RenderedPage& page, const QRectF& target);

// The page as a white image at `dpi` (preview, thumbnails).
QImage pageImage(const RenderedPage& page, double dpi);

// Paints pages `from`..`to` (1-based; `to` < 1: the last) on a paged device (a PDF writer, a
// printer), one device page per page at the page's own size, `copies` times. Throws ReportError.
void paintDocument(const RenderedDocument& doc, QPagedPaintDevice& device, int from = 1, int to = -1,
                   int copies = 1);

// Writes every page to a PDF file (each page at its own size). Throws ReportError when the file
// cannot be written; a document without pages writes nothing and throws too.
void exportPdf(const RenderedDocument& doc, const QString& path);

// Prints on a configured printer: its page range and copies are honoured (copies are repeated
// here when the printer cannot make them itself). Throws ReportError when printing fails.
void printDocument(const RenderedDocument& doc, QPrinter& printer);

// Shows the print dialog (printer, pages, copies) and prints; false when the user cancelled.
bool printWithDialog(const RenderedDocument& doc, QWidget* parent);

} // namespace report
