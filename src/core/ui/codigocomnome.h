#pragma once
// CodigoComNome: an account-code box with the name of its account shown beside it. The name
// stands for the code last looked up: typing in the box empties it (it no longer names what the
// box holds), and leaving the box with a changed code (by any key, a click, or the program moving
// the focus) looks the new code up once the focus has settled, so a code and a name of two
// accounts are never shown together. A blank box only empties the name. Before a save the screen
// calls confere(), which looks up a code still changed; the save itself reads the account again.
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
    // error. Returns the previous one.
    using TratadorErro = std::function<void(const std::exception&)>;
    static TratadorErro defineTratadorErro(TratadorErro tratador);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QPointer<QLineEdit> codigo_;
    QPointer<QLineEdit> nome_;
    std::function<bool()> localiza_;
    bool alterado_ = false;
    bool localizando_ = false;
};
