#pragma once
// The wait dialog shown while the connection to the database server is lost: it asks every second
// whether the network is up and the database host answers, and closes itself when both hold. "Sair"
// closes it with EncerrarSistema set (the program is to end).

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

class Tfreconectarrede : public QDialog {
    Q_OBJECT
public:
    using Sonda = std::function<bool()>;

    // Without probes the real ones above are used.
    explicit Tfreconectarrede(Sonda servidorResponde = {}, Sonda redeViva = {}, QWidget* parent = nullptr);

    QLabel* lblmsg;
    QLabel* GIFViewer1;
    QPushButton* SpeedButton1;
    QTimer* Timer1;
    bool EncerrarSistema = false;

    void Timer1Timer();
    void SpeedButton1Click();

    // The dialog is left only by the probes or by "Sair", never by Esc.
    void reject() override {}

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    Sonda servidorResponde_;
    Sonda redeViva_;
};
