#pragma once
// The program's handler of exceptions that no screen catches, and the guards that bring every
// exception raised in a slot or event handler to it (no exception crosses the event loop).
//
// A lost database connection opens the wait dialog, which polls the network and the database host
// until both answer and then reopens the connections; a failed reopening waits again in the same
// dialog, until it succeeds or the user leaves with "Sair" (which ends the program, so every error
// raised after that is only logged). Any other error rolls the main transaction back (retaining) and
// is shown to the user with the caption "Erro".

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// A lost connection to the database: a db::Error carrying one of the client's network codes, or an
// error re-raised as text by a screen whose text still holds the client's network message.
bool ConexaoPerdida(const std::exception& e);
// The text of an exception as the user sees it (db::Error: the Firebird message).
QString TextoExcecao(const std::exception& e);

class TrataExcecao {
public:
    struct Operacoes {
        // Shows the wait dialog modally until the network and the host answer and the database
        // connections are reopened; true when the user chose "Sair" instead.
        std::function<bool()> aguardaReconexao;
        // Ends the program.
        std::function<void()> encerraPrograma;
        // Rolls the main transaction back, retaining, when it is active.
        std::function<void()> desfazTransacao;
    };

    explicit TrataExcecao(Operacoes op) : op_(std::move(op)) {}

    void trata(const std::exception& e);
    // True while the wait dialog is open (network errors raised meanwhile are ignored).
    bool aguardando() const { return aguardando_; }
    // True once the user left the wait dialog with "Sair", or the program was asked to end: every
    // error raised after that is only logged.
    bool encerrando() const { return encerrando_; }
    // The program is ending (a signal of the system): a wait in progress is not taken for a
    // reconnection, and later errors are only logged.
    void encerra() { encerrando_ = true; }

private:
    void reconecta();

    Operacoes op_;
    bool aguardando_ = false;
    bool encerrando_ = false;
};

// ---- The program-wide entry: every guard below ends here.
using TratadorExcecao = std::function<void(const std::exception&)>;
// Installs the handler and returns the previous one. Without one, errors are logged and shown with
// the caption "Erro".
TratadorExcecao DefineTratadorExcecao(TratadorExcecao tratador);
// To be called inside a catch block: hands the exception being handled to the installed handler.
// Never throws.
void TrataExcecaoCorrente() noexcept;
// To be called inside a catch block where the work goes on after an error (a step of a dialog, a
// destructor): a lost connection goes to the installed handler (its reconnection); any other
// error is shown as an error. True when the connection was lost and is back, so a lookup or a
// search that it cut can be made again.
bool MostraOuReconecta(const std::exception& e) noexcept;
// How many times a lost connection was brought back since the program started.
int Reconexoes();

// Runs `f` and hands any exception to the installed handler. Returns false when one was raised.
template <typename F> bool Protegido(F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        TrataExcecaoCorrente();
        return false;
    }
}

// Runs a lookup or a search `f` (work that only reads and shows what it read) and hands any
// exception to the installed handler; when the handler brought a lost connection back, `f` runs
// again (a few times at most), so what it was to show is shown and no code goes on without its
// name. Never for a save: a save cut by the connection is tried again by the cashier. Returns false
// when `f` did not run to its end.
template <typename F> bool ConsultaProtegida(F&& f) noexcept {
    for (int tentativa = 0;; ++tentativa) {
        const int antes = Reconexoes();
        try {
            f();
            return true;
        } catch (...) {
            TrataExcecaoCorrente();
            if (Reconexoes() == antes || tentativa >= 2)
                return false;
        }
    }
}

// A slot body wrapped so that its exceptions reach the handler: connect(b, &X::clicked, this,
// Protege([this] { ... })). The signal's arguments are passed on when the body takes them.
template <typename F> auto Protege(F f) {
    return [f = std::move(f)](auto&&... args) {
        if constexpr (std::is_invocable_v<const F&, decltype(args)...>)
            Protegido([&] { f(std::forward<decltype(args)>(args)...); });
        else
            Protegido([&] { f(); });
    };
}

// A slot body that looks up or searches, wrapped as Protege does, through ConsultaProtegida.
template <typename F> auto ProtegeConsulta(F f) {
    return [f = std::move(f)](auto&&... args) {
        if constexpr (std::is_invocable_v<const F&, decltype(args)...>)
            ConsultaProtegida([&] { f(args...); });
        else
            ConsultaProtegida([&] { f(); });
    };
}

// The application object of the program: an exception escaping an event handler is taken to the
// installed handler instead of crossing the event loop.
class AplicacaoProtegida : public QApplication {
public:
    AplicacaoProtegida(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receptor, QEvent* evento) override;
};
