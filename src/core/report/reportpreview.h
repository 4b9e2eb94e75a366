#pragma once
// The preview window of a rendered report: page navigation, zoom, print and save as PDF.

#include "core/report/reportrender.h"

#include <QDialog>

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

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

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
};
