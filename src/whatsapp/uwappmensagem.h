#pragma once
// TFwappmensagem ("Mensagem"): asks the text sent with a WhatsApp file. "Enviar" closes with OK,
// "Cancelar" (or Esc, or closing the window) with cancel. The caller may put an initial text into
// the memo before showing it and reads the whole text afterwards. Enter in the memo starts a new
// line; Tab and Shift+Tab leave it (Ctrl+Tab types a tab); Enter on a button or Alt+E / Alt+C
// presses it.

#include <QDialog>

class QPlainTextEdit;
class QToolButton;

class TFwappmensagem : public QDialog {
    Q_OBJECT

public:
    explicit TFwappmensagem(QWidget* parent = nullptr);

    // The memo's text with its line breaks as CR LF (the form the caption and the log keep); the
    // initial text may come with CR LF or LF breaks.
    QString Texto() const;
    void DefineTexto(const QString& texto);

    QPlainTextEdit* Memo1 = nullptr;
    QToolButton* SpeedButton1 = nullptr; // "Enviar"
    QToolButton* SpeedButton2 = nullptr; // "Cancelar"

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private slots:
    void SpeedButton1Click();
    void SpeedButton2Click();
};
