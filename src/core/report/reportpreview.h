#pragma once
// The preview window of a rendered report: page navigation, zoom, print and save as PDF.

#include "core/report/reportrender.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(RenderedDocument doc, QWidget* parent = nullptr);

    const RenderedDocument& document() const { return doc_; }
    int currentPage() const { return page_; } // 0-based
    void showPage(int index);                 // clamped to the pages
    // 1.0 is the page's real size on a 96-dpi screen.
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    // Saves the document as PDF at `path` (".pdf" appended when missing); errors are shown
    // through Mensagens. True when written.
    bool savePdf(const QString& path);
    // True once the document was printed from this window (the print dialog accepted and the
    // pages sent); a cancelled dialog or a failed print leaves it false.
    bool printed() const { return printed_; }

    // What the "Imprimir" button runs: shows the print dialog and prints, answering false when
    // the user cancelled; throws ReportError. By default report::printWithDialog. Tests replace
    // it (an empty routine restores the default); the previous one is returned.
    using PrintRoutine = std::function<bool(const RenderedDocument& doc, QWidget* parent)>;
    static PrintRoutine setPrintRoutine(PrintRoutine routine);

signals:
    // The document was printed from this window.
    void documentPrinted();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void zoomChosen(int index);
    void refreshImage();
    void print();
    void askAndSavePdf();

    RenderedDocument doc_;
    int page_ = 0;
    double zoom_ = 1.0;
    QScrollArea* scroll_ = nullptr;
    QLabel* image_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageCount_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    bool printed_ = false;
    bool fitting_ = false;
};
