#pragma once
// Ends the program cleanly when the system asks it to (SIGTERM at logout or shutdown, SIGHUP when its
// terminal goes, SIGINT for Ctrl+C). The signal handler only writes the signal's number to a pipe;
// the main thread reads it through a QSocketNotifier and runs the routine given, so the end is an
// ordinary event: open work rolled back, connections closed, the event loop left with code 0.
//
// The database client library installs handlers of its own for SIGINT and SIGTERM at its first
// attachment (they would only drop the connections): the program has it do so first
// (db::prepareClientLibrary) and installs these afterwards; instala() takes the signals back again
// should anything have replaced them.

#include <QObject>
#include <functional>

class QSocketNotifier;

class SinaisEncerramento : public QObject {
    Q_OBJECT
public:
    using Rotina = std::function<void(int sinal)>;

    // One instance at a time (the handlers write to its pipe). Installs the handlers.
    explicit SinaisEncerramento(Rotina aoSinal, QObject* parent = nullptr);
    // Restores the default action of the signals.
    ~SinaisEncerramento() override;

    // (Re)installs the handlers of SIGTERM, SIGINT and SIGHUP.
    void instala();
    // Signals received so far (the routine runs once, at the first).
    int recebidos() const { return recebidos_; }

private:
    void le();

    Rotina aoSinal_;
    QSocketNotifier* notificador_ = nullptr;
    int recebidos_ = 0;
};
