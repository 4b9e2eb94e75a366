#pragma once
// CodigoComNome: an account-code box with the name of its account shown beside it. The name
// stands for the code last looked up: typing in the box empties it (it no longer names what the
// box holds), and leaving the box with a changed code (by a key, a click, or the program moving
// the focus) looks the new code up once the focus has settled, so a code and a name of two
// accounts are never shown together. Leaving it back towards the fields before it (Shift+Tab, Esc,
// a click on a field earlier in the tab order) looks nothing up: the way back out of a window is
// never barred by a code not yet found. A blank box only empties the name. Before a save the
// screen calls confere(), which looks up a code still changed; the save itself reads the account
// again. A screen whose own handler looks the code up as the box is left says so with
// marcaLocalizado() before it does, so the code is looked up (and refused) once.
//
//   auto* v = new CodigoComNome(ecod, enome, [this] { return LocalizaContaCasa(ecod, enome, "F", aviso); });
//   ...
//   if (!v->confere()) return;          // in the save, before anything is written
//
// The lookup says itself when a code is refused (normally emptying the box and putting the focus
// back in it); the box's window losing the focus to that message is no leaving of the box.

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>

#include <QLineEdit>

class CodigoComNome : public QObject {
    Q_OBJECT
public:
    // `localiza`: looks the box's code up and shows the name; true when the code stands.
    CodigoComNome(QLineEdit* codigo, QLineEdit* nome, std::function<bool()> localiza);

    QLineEdit* codigo() const { return codigo_; }
    QLineEdit* nome() const { return nome_; }
    // Typed over since the last lookup.
    bool alterado() const { return alterado_; }
    // Looks the code up when it was typed over (or when `sempre`): true when the box is blank
    // or its code stands.
    bool confere(bool sempre = false);
    // The program showed a code with its name (a picker, a preset account): nothing to look up.
    void marcaLocalizado() { alterado_ = false; }

    // Where an error of a lookup made on leaving the box goes, called inside the catch block (the
    // main window sends a lost connection to its reconnection); without one it is shown as an
    // error. It answers true when the lookup may be made again (the connection was lost and is
    // back), and the lookup is then made again, so no code goes on without its name. Returns the
    // previous one.
    using TratadorErro = std::function<bool(const std::exception&)>;
    static TratadorErro defineTratadorErro(TratadorErro tratador);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void localizaAoSair();
    QPointer<QLineEdit> codigo_;
    QPointer<QLineEdit> nome_;
    std::function<bool()> localiza_;
    bool alterado_ = false;
    bool localizando_ = false;
    bool porEsc_ = false; // an Esc is being handled: the focus it moves is a way back
    int edicoes_ = 0;     // typings so far
};
