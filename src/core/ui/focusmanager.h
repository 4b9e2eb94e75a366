#pragma once
// TFocusManager: paints the control that holds the keyboard focus in a highlight colour,
// program-wide. Line edits, combo boxes (an editable combo's inner edit counts as the combo),
// spin boxes and the editors built on them (currency, date and time edits) take the colour, and so
// do tool buttons (the small "..." and page buttons, whose own focus frame is a few pixels): a
// flat one stands raised while it holds the focus, so its face shows the colour. Multi-line
// editors and push buttons never do, nor a control whose look a style sheet decides (the ribbon
// marks its own focus). The control's own palette (and flatness) is put back when the focus
// leaves it; a control destroyed while highlighted is simply forgotten. Every window shows the
// style's focus frame on the focused control (a push button's included), however the focus came;
// a flat push button, which the style draws with no face and no frame, stands raised while it
// holds the focus.

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QWidget>

class QPushButton;

class TFocusManager : public QObject {
    Q_OBJECT
public:
    // The start-up uses light yellow, QColor(0xFF, 0xFF, 0xA8).
    TFocusManager(QObject* owner, const QColor& destaque);
    ~TFocusManager() override;

    QWidget* destacado() const { return destacado_.data(); }
    QColor cor() const { return destaque_; }

    // The control that takes the colour when `w` has the focus; nullptr when none does.
    static QWidget* controleDestacavel(QWidget* w);

private:
    void focoMudou(QWidget* antigo, QWidget* novo);
    void restaura();

    QColor destaque_;
    QPointer<QWidget> destacado_;
    QPointer<QPushButton> levantado_; // a flat push button raised while it holds the focus
    QPalette paletaOriginal_;
    bool tinhaPaletaPropria_ = false;
    bool eraPlano_ = false;
};
