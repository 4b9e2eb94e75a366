#pragma once
// The keyboard of the small tool windows: Enter runs the button that has the focus and otherwise
// moves to the next control; Esc closes the window when the first field has the focus and
// otherwise moves back to the previous control.

#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

class TeclasFormulario : public QObject {
    Q_OBJECT
public:
    // Watches every control of `janela` that exists now; `primeiro` is the field where Esc closes
    // (nullptr: Esc only moves back).
    TeclasFormulario(QDialog* janela, QWidget* primeiro);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QDialog* janela_;
    QPointer<QWidget> primeiro_;
};
