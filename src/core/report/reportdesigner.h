#pragma once
// The layout editor for "ADMIN": the layout text beside a live preview rendered with the
// report's own datasets and value handler; "Salvar" writes the file back.

#include "core/report/reportengine.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    // `report` (not owned) supplies datasets and handlers and receives the edited layout;
    // `path` is the layout file (a new one starts from a small skeleton).
    ReportDesigner(Report& report, const QString& path, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // Loads the text into the report and renders it now; false (with the message in status())
    // when the layout is broken or fails to render.
    bool refresh();
    QString status() const;
    // What the preview could not print as designed, one line each.
    QStringList faults() const;
    const RenderedDocument& preview() const { return doc_; }
    bool isModified() const { return modified_; }
    // Writes the text to the layout file; errors go through Mensagens. True when written.
    bool save();

    static QString skeleton();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void showPreviewPage();
    bool confirmDiscard();

    Report& report_;
    QString path_;
    QPlainTextEdit* editor_ = nullptr;
    QLabel* image_ = nullptr;
    QLabel* status_ = nullptr;
    QListWidget* faults_ = nullptr; // what the preview could not print as designed
    QSpinBox* page_ = nullptr;
    QTimer debounce_;
    RenderedDocument doc_;
    bool modified_ = false;
};
