#include "core/ui/posicaodialogos.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QGuiApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMargins>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// Set on a dialog once it was drawn while shown; cleared when it hides.
constexpr char PropDesenhado[] = "posicaoDialogosDesenhado";

bool ehDialogo(const QObject* o) {
    const auto* w = qobject_cast<const QWidget*>(o);
    return w && w->isWindow() && (w->windowType() == Qt::Dialog || w->windowType() == Qt::Sheet);
}

bool ehPopup(const QObject* o) {
    const auto* w = qobject_cast<const QWidget*>(o);
    return w && w->isWindow() && w->windowType() == Qt::Popup;
}

// Boxes sized by their text: centred, never given a remembered size.
bool tamanhoProprio(const QObject* o) {
    return qobject_cast<const QMessageBox*>(o) || qobject_cast<const QInputDialog*>(o);
}

// Where the inside of `w` stands on an X display, asked of the X server; nullopt elsewhere.
std::optional<QPoint> posicaoNoX(const QWidget* w) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !w->windowHandle())
        return std::nullopt;
    xcb_connection_t* c = x11->connection();
    const xcb_screen_t* tela = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!tela)
        return std::nullopt;
    const auto janela = static_cast<xcb_window_t>(w->winId());
    xcb_translate_coordinates_reply_t* resposta =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, janela, tela->root, 0, 0), nullptr);
    if (!resposta)
        return std::nullopt;
    const QPoint p(resposta->dst_x, resposta->dst_y);
    std::free(resposta);
    return p;
}

// Where `w` stands on the screen, with its frame. While the window manager reframes a window
// (another window of the program mapped over it) the geometry Qt keeps of it can be caught
// half-way: its frame 1 x 1, or its inside at the corner of the screen (a password dialog over the
// login window opened at the corner). So the inside's place is asked of the X server, and a frame
// smaller than the inside is left out.
QRect lugarNaTela(const QWidget* w) {
    const QRect dentro = w->geometry();
    QRect fora = w->frameGeometry();
    if (fora.width() < dentro.width() || fora.height() < dentro.height())
        fora = dentro;
    if (const auto p = posicaoNoX(w))
        fora.translate(*p - dentro.topLeft());
    return fora;
}

// What the window manager's frame adds on each side of `w`: known once `w` was on the screen,
// nothing before (and nothing where there is no window manager).
QMargins moldura(const QWidget* w) {
    const QRect dentro = w->geometry();
    const QRect fora = w->frameGeometry();
    const QMargins m(dentro.left() - fora.left(), dentro.top() - fora.top(), fora.right() - dentro.right(),
                     fora.bottom() - dentro.bottom());
    // A frame caught half-way (see lugarNaTela) tells nothing.
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return {};
    return m;
}

} // namespace

namespace {

int larguraTitulo(const QWidget* janela) {
    QFont f = janela->font();
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(janela->windowTitle()) + 140;
}

// Keeps the reserved width in step with the caption: a dialog built under one caption and shown
// under another ("Cotação de venda" opened as "Cotação de compra").
class AcompanhaTitulo : public QObject {
public:
    AcompanhaTitulo(QWidget* janela, QSpacerItem* espaco) : QObject(janela), espaco_(espaco) {
        janela->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::WindowTitleChange) {
            auto* janela = static_cast<QWidget*>(o);
            espaco_->changeSize(larguraTitulo(janela), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
            if (janela->layout())
                janela->layout()->invalidate();
        }
        return false;
    }

private:
    QSpacerItem* espaco_; // owned by the window's layout, which lives as long as the window
};

} // namespace

void ReservaLarguraTitulo(QWidget* janela) {
    auto* espaco = new QSpacerItem(larguraTitulo(janela), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    if (auto* g = qobject_cast<QGridLayout*>(janela->layout()))
        g->addItem(espaco, g->rowCount(), 0, 1, g->columnCount());
    else if (auto* b = qobject_cast<QBoxLayout*>(janela->layout()))
        b->addSpacerItem(espaco);
    else {
        delete espaco;
        return;
    }
    new AcompanhaTitulo(janela, espaco);
}

PosicaoDialogos::PosicaoDialogos(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

PosicaoDialogos::~PosicaoDialogos() {
    if (qApp)
        qApp->removeEventFilter(this);
}

QString PosicaoDialogos::chave(const QWidget* dialogo) {
    return QString::fromLatin1(dialogo->metaObject()->className()) + u'/' + dialogo->objectName();
}

QWidget* PosicaoDialogos::janelaAtual(const QWidget* exceto) {
    auto serve = [exceto](QWidget* w) { return w && w != exceto && w->isVisible() ? w->window() : nullptr; };
    if (QWidget* w = serve(QApplication::activeWindow()))
        return w;
    if (QWidget* w = serve(QApplication::activeModalWidget()))
        return w;
    if (QWidget* f = QApplication::focusWidget(); f && serve(f->window()))
        return f->window();
    return nullptr;
}

void PosicaoDialogos::centraliza(QWidget* dialogo, const QWidget* base, const QMargins& molduraProvavel) {
    QScreen* tela = base ? base->screen() : nullptr;
    if (!tela)
        tela = dialogo->screen() ? dialogo->screen() : QGuiApplication::primaryScreen();
    const QRect area = tela ? tela->availableGeometry() : QRect();
    const QRect sobre = base ? lugarNaTela(base) : area;
    if (!sobre.isValid())
        return;
    // The frame is known once the dialog was shown; before its first showing it is taken as the
    // frame of the dialogs shown before (one window manager frames them alike), or of the window
    // it opens over, so the first showing stands where every later one does. A borderless dialog
    // has none.
    QMargins m = moldura(dialogo);
    if (m.isNull() && !dialogo->windowFlags().testFlag(Qt::FramelessWindowHint))
        m = !molduraProvavel.isNull() ? molduraProvavel : base ? moldura(base) : QMargins();
    QRect r(QPoint(0, 0), dialogo->size().grownBy(m));
    r.moveCenter(sobre.center());
    if (area.isValid()) {
        // Kept whole on the screen: a dialog over a window near an edge moves in.
        r.moveRight(std::min(r.right(), area.right()));
        r.moveBottom(std::min(r.bottom(), area.bottom()));
        r.moveLeft(std::max(r.left(), area.left()));
        r.moveTop(std::max(r.top(), area.top()));
    }
    // Placed by its inside: a move() counts the frame only once the frame is known, so before the
    // first showing it would put the inside where the frame was meant to start. Only its place is
    // decided here: a dialog not given a size still fits itself to its content when shown again.
    const bool dimensionado = dialogo->testAttribute(Qt::WA_Resized);
    dialogo->setGeometry(r.marginsRemoved(m));
    dialogo->setAttribute(Qt::WA_Resized, dimensionado);
}

void PosicaoDialogos::acompanhaJanela(QWidget* popup, const QWidget* dono, const QPoint& dentroReal) {
    // The popup was placed by mapping its box to the screen, which goes through the place the
    // window system side of Qt keeps of `dono`; on an X display that one can stay at the corner of
    // the screen (a borderless window placed before it was shown) while the widget's own geometry
    // is right. So the popup is moved by the distance from the place it was really mapped from.
    const QPoint desvio = dentroReal - dono->mapToGlobal(QPoint(0, 0));
    if (desvio.isNull())
        return;
    QRect r = popup->geometry().translated(desvio);
    if (const QScreen* tela = dono->screen()) {
        const QRect area = tela->availableGeometry();
        r.moveRight(std::min(r.right(), area.right()));
        r.moveBottom(std::min(r.bottom(), area.bottom()));
        r.moveLeft(std::max(r.left(), area.left()));
        r.moveTop(std::max(r.top(), area.top()));
    }
    popup->move(r.topLeft());
}

const QWidget* PosicaoDialogos::base(const QWidget* dialogo) {
    const QWidget* pai = dialogo->parentWidget() ? dialogo->parentWidget()->window() : nullptr;
    return pai && pai->isVisible() ? pai : janelaAtual(dialogo);
}

bool PosicaoDialogos::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::Show && !e->spontaneous() && ehPopup(o)) {
        // Placed by now (a combo box's list under its box, a menu at the point asked for), not yet
        // on the screen.
        auto* popup = static_cast<QWidget*>(o);
        const QWidget* dono = popup->parentWidget() ? popup->parentWidget()->window() : nullptr;
        if (dono && dono != popup && dono->isVisible())
            if (const auto real = posicaoNoX(dono))
                acompanhaJanela(popup, dono, *real);
        return false;
    }
    const QEvent::Type tipo = e->type();
    if (tipo != QEvent::Show && tipo != QEvent::Hide && tipo != QEvent::Paint && tipo != QEvent::Resize)
        return false;
    if (!ehDialogo(o))
        return false;
    auto* d = static_cast<QWidget*>(o);
    if (tipo == QEvent::Paint) {
        // On the screen with its content: its size may be kept when it closes.
        if (d->isVisible() && !d->property(PropDesenhado).toBool())
            d->setProperty(PropDesenhado, true);
        return false;
    }
    if (tipo == QEvent::Resize) {
        // A message box sizes itself to its text while it is being shown (a long text is wrapped
        // narrower than the box was first made): centred again at its final size.
        if (!e->spontaneous() && d->isVisible() && tamanhoProprio(d))
            centraliza(d, base(d), moldura_);
        return false;
    }
    if (!e->spontaneous()) {
        if (tipo == QEvent::Hide) {
            if (!tamanhoProprio(d) && d->property(PropDesenhado).toBool())
                tamanhos_.insert(chave(d), d->size());
            if (const QMargins m = moldura(d); !m.isNull() && !d->windowFlags().testFlag(Qt::FramelessWindowHint))
                moldura_ = m;
            d->setProperty(PropDesenhado, false);
            return false;
        }
        if (!tamanhoProprio(d) && d->minimumSize() != d->maximumSize())
            if (const auto t = tamanhos_.constFind(chave(d)); t != tamanhos_.constEnd()) {
                QSize s = t->expandedTo(d->minimumSizeHint()).expandedTo(d->minimumSize());
                if (const QScreen* tela = d->screen())
                    s = s.boundedTo(tela->availableGeometry().size());
                d->resize(s);
            }
        centraliza(d, base(d), moldura_);
    }
    return false;
}
