#pragma once
// The wait dialog shown while the connection to the database server is lost: it asks every second
// whether the network is up and the database host answers; when both hold it reopens the database
// connections and closes itself. A failed reopening (the host answers but the database does not take
// us back yet) only waits for the next second: one dialog for the whole wait. "Sair" closes it with
// EncerrarSistema set (the program is to end).
//
// The host test and the reopening may take seconds (a host that drops packets, a port that accepts
// and never answers, bounded by the connect timeout), so they run on a thread of their own and their
// answer comes back to the dialog through the event loop; the dialog stays live meanwhile. One test
// at a time: the next second is counted from the answer. The work holds nothing of the dialog, so the
// dialog may go (by "Sair") while it is still running; its late answer is dropped.

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The network is up (local network or internet). When the system offers no way to tell, it is taken
// as up and the host test alone decides.
bool RedeDisponivel();
// The session's database host answers on the database port (within the 5-second limit). An empty
// host (the embedded engine on a local file) always answers; any failure of the test is no answer.
bool BancoResponde();
// The same test with the host and port read now (on the main thread, from the session and the data
// module), to be run later on any thread.
std::function<bool()> SondaBanco();
// The same test of a given host and port (an empty host always answers).
std::function<bool()> SondaBanco(const QString& host, int porta);
// Waits up to `ms` for the host tests and reopenings still running on their threads (the program
// waits for them before it ends); true when none is left.
bool AguardaTrabalhosReconexao(int ms);

class Tfreconectarrede : public QDialog {
    Q_OBJECT
public:
    using Sonda = std::function<bool()>;
    // Finishes a reopening on the main thread (takes the new connections over); throws on failure.
    using Conclusao = std::function<void()>;
    // Reopens the connections on a worker thread and returns what finishes it; throws on failure.
    using Reabertura = std::function<Conclusao()>;

    // Without probes the real ones above are used. The host probe runs on a worker thread (a copy of
    // it, so it must not reach the dialog, widgets or the session); the network probe runs on the
    // main thread once the host answered. Without a reopening the dialog closes as soon as both
    // answer and the caller reopens.
    explicit Tfreconectarrede(Sonda servidorResponde = {}, Sonda redeViva = {}, Reabertura reabre = {},
                              QWidget* parent = nullptr);

    // How long after the window shows a key may press "Sair" (a click always does).
    static constexpr int EsperaTeclasMs = 700;

    QLabel* lblmsg;
    QLabel* GIFViewer1;
    QPushButton* SpeedButton1;
    QTimer* Timer1;
    bool EncerrarSistema = false;

    // Starts a host test unless one is running (the timer stays stopped until its answer).
    void Timer1Timer();
    void SpeedButton1Click();
    // A host test or a reopening is running.
    bool sondando() const { return sondando_; }
    // A reopening is running.
    bool reabrindo() const { return reabrindo_; }
    // Reopenings that failed during this wait.
    int falhasReabertura() const { return falhas_; }

    // The dialog is left only by the probes or by "Sair", never by Esc.
    void reject() override {}

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    // The answer of the host test, on the main thread.
    void servidorRespondeu(bool servidor);
    // The end of a reopening, on the main thread: `conclusao` empty when it failed.
    void reabriu(const Conclusao& conclusao, const QString& erro);

    Sonda servidorResponde_; // empty: SondaBanco() at each test
    Sonda redeViva_;
    Reabertura reabre_;
    bool sondando_ = false;
    bool reabrindo_ = false;
    int falhas_ = 0;
};
