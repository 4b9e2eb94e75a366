#pragma once
// Where the program's dialogs open, decided once for all of them: installed on the application,
// it centres every dialog over the window it belongs to (its parent's window; without one, the
// window the user works in; without that, the screen) each time it is shown, and gives a dialog
// the size it had when it was last closed in this run (per dialog class and name). Only a dialog
// that was on the screen with its content (drawn at least once) leaves its size: one refused while
// it was being shown (a check before its first drawing) leaves none. Message boxes are centred
// with the size of their text, after they sized themselves to it.
// Popups (drop-down lists, popup menus, completions) open where their window really stands: on an
// X display the place Qt keeps of a window can lag behind the one the window manager gave it (a
// login box centred on the screen taken for one at its corner), and a list placed by it would
// open detached from its box.

#include <QHash>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QSize>

class QWidget;

// The window manager draws a window's caption beside its icon and its buttons and cuts it
// ("Extrado... cliente") when the window is narrow: this keeps `janela` (a dialog with a box or
// grid layout) at least as wide as its whole caption in a bold title font, also after the caption
// changes.
void ReservaLarguraTitulo(QWidget* janela);

class PosicaoDialogos : public QObject {
    Q_OBJECT
public:
    explicit PosicaoDialogos(QObject* parent = nullptr);
    ~PosicaoDialogos() override;

    // The window a dialog without a visible parent window opens over: the active window, else the
    // modal dialog on top, else the window holding the keyboard; nullptr when none is shown.
    static QWidget* janelaAtual(const QWidget* exceto = nullptr);

    // Centres `dialogo` with its frame over `base` (the screen's available area when null), kept on
    // that screen. Before its first showing its frame is not known: `molduraProvavel` (else the
    // frame of `base`) stands for it.
    static void centraliza(QWidget* dialogo, const QWidget* base, const QMargins& molduraProvavel = {});

    // Moves `popup`, placed from the place Qt maps the window `dono` to (its inside's top-left as
    // mapToGlobal gives it), by as much as `dono` really stands elsewhere (`dentroReal`: the
    // top-left of its inside on the screen), kept on the screen.
    static void acompanhaJanela(QWidget* popup, const QWidget* dono, const QPoint& dentroReal);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    static QString chave(const QWidget* dialogo);
    // The window a dialog is centred over: its parent's window when shown, else janelaAtual.
    static const QWidget* base(const QWidget* dialogo);
    QHash<QString, QSize> tamanhos_;
    QMargins moldura_; // the frame of the last framed dialog seen hiding
};
