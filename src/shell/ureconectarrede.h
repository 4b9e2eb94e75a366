#pragma once
// The wait dialog shown while the connection to the database server is lost: it asks every second
// whether the network is up and the database host answers, and closes itself when both hold. "Sair"
// closes it with EncerrarSistema set (the program is to end).
//
// The host test may take seconds (a host that drops packets), so it runs on a thread of its own and
// its answer comes back to the dialog through the event loop; the dialog stays live meanwhile. One
// test at a time: the next second is counted from the answer. The test holds nothing of the dialog,
// so the dialog may go (by "Sair") while a test is still running; its late answer is dropped.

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

class Tfreconectarrede : public QDialog {
    Q_OBJECT
public:
    using Sonda = std::function<bool()>;

    // Without probes the real ones above are used. The host probe runs on a worker thread (a copy of
    // it, so it must not reach the dialog, widgets or the session); the network probe runs on the
    // main thread once the host answered.
    explicit Tfreconectarrede(Sonda servidorResponde = {}, Sonda redeViva = {}, QWidget* parent = nullptr);

    QLabel* lblmsg;
    QLabel* GIFViewer1;
    QPushButton* SpeedButton1;
    QTimer* Timer1;
    bool EncerrarSistema = false;

    // Starts a host test unless one is running (the timer stays stopped until its answer).
    void Timer1Timer();
    void SpeedButton1Click();
    // A host test is running.
    bool sondando() const { return sondando_; }

    // The dialog is left only by the probes or by "Sair", never by Esc.
    void reject() override {}

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    // The answer of the host test, on the main thread.
    void servidorRespondeu(bool servidor);

    Sonda servidorResponde_; // empty: SondaBanco() at each test
    Sonda redeViva_;
    bool sondando_ = false;
};
