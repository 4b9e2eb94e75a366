#pragma once
// Typing into a screen as the cashier does, for offscreen screen tests: the window in front, the
// field focused, its text selected, then the keys. Nothing is put into a field with setText.

#include "core/ui/campos.h"
#include "support/scriptedmensagens.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

// Brings the window of `w` to the front, as the user's click on it would (the user types into a
// window on the screen: a window the test has not shown yet is shown).
inline void AtivaJanelaDe(QWidget* w) {
    QWidget* janela = w->window();
    if (QApplication::activeWindow() == janela)
        return;
    if (!janela->isVisible())
        janela->show();
    janela->activateWindow();
    // The offscreen platform keeps a hidden window as the focus window and does not announce it again
    // when it comes back: the application is told directly.
    QApplication::setActiveWindow(janela);
    QTRY_COMPARE(QApplication::activeWindow(), janela);
}

// Types `texto` where the focus is; QTest::keyClicks knows ASCII keys only, so an accented letter
// comes as the text of a key event.
inline void Teclas(const QString& texto) {
    QWidget* w = QApplication::focusWidget();
    QVERIFY(w);
    bool ascii = true;
    for (const QChar c : texto)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(w, texto);
        return;
    }
    for (const QChar c : texto) {
        if (c.unicode() < 128)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The user goes to `campo` and types `texto` over what it shows (an empty text clears it). A number
// or date field entered selects its text by itself, and that is checked; in a text box, or in the
// field the user is already in, the user selects the text (Ctrl+A) first.
inline void Digita(QLineEdit* campo, const QString& texto) {
    AtivaJanelaDe(campo);
    // A field on a page not shown: the user clicks the page's tab first.
    for (QWidget* p = campo; p && !p->isWindow(); p = p->parentWidget())
        if (auto* pilha = qobject_cast<QStackedWidget*>(p->parentWidget())) {
            if (auto* abas = qobject_cast<QTabWidget*>(pilha->parentWidget()))
                abas->setCurrentWidget(p);
            else
                pilha->setCurrentWidget(p);
        }
    const bool jaNoCampo = campo->hasFocus();
    campo->setFocus();
    QCOMPARE(QApplication::focusWidget(), campo);
    const bool doKit = qobject_cast<EditValor*>(campo) || qobject_cast<EditData*>(campo);
    if (doKit && !jaNoCampo && !campo->displayText().trimmed().isEmpty())
        QCOMPARE(campo->selectedText(), campo->displayText());
    else
        QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
    if (texto.isEmpty())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    else
        Teclas(texto);
}

// Boxes that take the activation as a desktop's message boxes do: while a box is up the window
// behind it is not the active one and its field has lost the focus; it gets the focus back only
// once the window is made active again, after the box has closed (the field gains it anew, with the
// reason ActiveWindowFocusReason). No window is shown for the box: the platform's own activation
// events would come late and out of turn. `janela`: the window the box comes up over (nullptr:
// the active one). For the life of the object.
class CaixasTomamOFoco {
public:
    explicit CaixasTomamOFoco(ScriptedMensagens& msg, QWidget* janela = nullptr) : msg_(msg) {
        msg_.aoMostrar = [janela = QPointer<QWidget>(janela)](const ScriptedMensagens::Registro&) {
            QPointer<QWidget> atras = janela ? janela : QPointer<QWidget>(QApplication::activeWindow());
            QApplication::setActiveWindow(nullptr);
            QTimer::singleShot(0, qApp, [atras] {
                if (atras)
                    QApplication::setActiveWindow(atras);
            });
        };
    }
    ~CaixasTomamOFoco() { msg_.aoMostrar = nullptr; }
    CaixasTomamOFoco(const CaixasTomamOFoco&) = delete;
    CaixasTomamOFoco& operator=(const CaixasTomamOFoco&) = delete;

private:
    ScriptedMensagens& msg_;
};
