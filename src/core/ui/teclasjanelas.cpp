#include "core/ui/teclasjanelas.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace {

const char* const PropMostradaEm = "teclasJanelasMostradaEm";
const char* const PropEspera = "teclasJanelasEsperaMs";
const char* const PropDeliberada = "teclasJanelasDeliberada";

// A key stamped this much later than the earliest delivery seen is taken as a display whose clock
// started again (a new X server, its 32-bit clock wrapping): the stamps are read afresh.
constexpr qint64 SaltoDoRelogio = 10 * 60 * 1000;

qint64 agora() {
    static const QElapsedTimer relogio = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return relogio.elapsed();
}

bool teclaDeBotao(const QKeyEvent* k) {
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space;
}

class TeclasJanelas final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Show:
            if (o->isWidgetType())
                mostrada(static_cast<QWidget*>(o));
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            acerta(static_cast<QInputEvent*>(e));
            porTeclado_ = false;
            return false;
        case QEvent::ContextMenu:
            porTeclado_ = static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard;
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (o->isWidgetType())
                return tecla(static_cast<QWidget*>(o), static_cast<QKeyEvent*>(e));
            return false;
        default:
            return false;
        }
    }

private:
    void mostrada(QWidget* w) {
        if (!w->isWindow())
            return;
        w->setProperty(PropMostradaEm, agora());
        w->setProperty(PropDeliberada, false);
        if (auto* menu = qobject_cast<QMenu*>(w); menu && porTeclado_ && !menu->activeAction())
            ativaPrimeiro(menu);
    }

    static void ativaPrimeiro(QMenu* menu) {
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
                menu->setActiveAction(a);
                return;
            }
    }

    // The time of `e` on this program's clock: when it was typed or clicked, as far as the display
    // tells (its stamp, on the display's own clock, placed on ours by the quickest delivery seen);
    // without a stamp, now.
    qint64 acerta(const QInputEvent* e) {
        const qint64 chegada = agora();
        const auto carimbo = qint64(e->timestamp());
        if (carimbo == 0)
            return chegada;
        const qint64 desvio = chegada - carimbo;
        if (!calibrado_ || desvio < desvio_ || desvio > desvio_ + SaltoDoRelogio) {
            desvio_ = desvio;
            calibrado_ = true;
        }
        return carimbo + desvio_;
    }

    // True when the key is dropped.
    bool tecla(QWidget* w, QKeyEvent* k) {
        const qint64 digitada = acerta(k);
        if (k->type() == QEvent::KeyPress)
            porTeclado_ = true;
        QWidget* janela = w->window();
        const QVariant mostradaEm = janela->property(PropMostradaEm);
        if (!mostradaEm.isValid())
            return false;
        const qint64 inicio = mostradaEm.toLongLong();
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && k->type() == QEvent::KeyPress) {
            if (digitada >= inicio)
                janela->setProperty(PropDeliberada, true);
            return false;
        }
        if (!teclaDeBotao(k) || !qobject_cast<QAbstractButton*>(w))
            return false;
        qint64 limite = inicio;
        if (!janela->property(PropDeliberada).toBool())
            limite += janela->property(PropEspera).toLongLong();
        return digitada < limite;
    }

    bool porTeclado_ = false; // the last input was a key (or the display's menu request for one)
    bool calibrado_ = false;
    qint64 desvio_ = 0; // our clock minus the display's, as the quickest delivery showed it
};

} // namespace

void InstalaTeclasJanelas() {
    static QPointer<TeclasJanelas> instalado;
    if (!qApp)
        return;
    if (!instalado)
        instalado = new TeclasJanelas(qApp);
    // Again when already installed: in front of the filters installed since, which may press a
    // focused button on Enter.
    qApp->installEventFilter(instalado);
}

void ExigeTeclasDeliberadas(QWidget* janela, int ms) {
    janela->setProperty(PropEspera, qint64(ms));
}
