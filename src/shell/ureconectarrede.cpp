#include "shell/ureconectarrede.h"

#include "core/configuracao.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/trataexcecao.h"

#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QNetworkInformation>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <thread>

bool RedeDisponivel() {
    static const bool carregado =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation* info = carregado ? QNetworkInformation::instance() : nullptr;
    if (!info)
        return true;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return false;
    case QNetworkInformation::Reachability::Unknown:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return true;
    }
    return true;
}

std::function<bool()> SondaBanco() {
    const QString host = sessao().HostBanco.trimmed();
    int porta = 3050;
    try {
        porta = DM().Con.params().port;
    } catch (const std::exception&) {
        // no data module: the default port
    }
    return [host, porta] {
        if (host.isEmpty())
            return true;
        try {
            return ServidorResponde(host, porta, 5000);
        } catch (const std::exception&) {
            return false;
        }
    };
}

bool BancoResponde() {
    return SondaBanco()();
}

Tfreconectarrede::Tfreconectarrede(Sonda servidorResponde, Sonda redeViva, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), servidorResponde_(std::move(servidorResponde)),
      redeViva_(redeViva ? std::move(redeViva) : Sonda(&RedeDisponivel)) {
    setObjectName(QStringLiteral("freconectarrede"));
    setModal(true);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* painel = new QWidget(this);
    painel->setObjectName(QStringLiteral("Panel1"));
    painel->setStyleSheet(QStringLiteral("#Panel1 { background: white; }"));
    painel->setAutoFillBackground(true);
    fora->addWidget(painel);
    auto* v = new QVBoxLayout(painel);

    lblmsg = new QLabel(painel);
    lblmsg->setObjectName(QStringLiteral("lblmsg"));
    lblmsg->setAlignment(Qt::AlignCenter);
    lblmsg->setWordWrap(true);
    lblmsg->setText(
        QStringLiteral("FALHA NA CONEXÃO DE REDE, \nVERIFIQUE SUA PLACA DE REDE, \nCABO DE DADOS OU "
                       "SINAL WIFI.. \n\nAGUARDE RECONEXÃO AUTOMÁTICA!"));
    v->addWidget(lblmsg);

    GIFViewer1 = new QLabel(painel);
    GIFViewer1->setObjectName(QStringLiteral("GIFViewer1"));
    GIFViewer1->setAlignment(Qt::AlignCenter);
    GIFViewer1->setScaledContents(true);
    GIFViewer1->setFixedSize(64, 64);
    v->addWidget(GIFViewer1, 0, Qt::AlignHCenter);

    SpeedButton1 = new QPushButton(QStringLiteral("Sair"), painel);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFlat(true);
    SpeedButton1->setAutoDefault(false);
    v->addWidget(SpeedButton1, 0, Qt::AlignHCenter);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setSingleShot(false);

    connect(Timer1, &QTimer::timeout, this, Protege([this] { Timer1Timer(); }));
    connect(SpeedButton1, &QPushButton::clicked, this, Protege([this] { SpeedButton1Click(); }));
    resize(420, 260);
    FormCreate();
}

void Tfreconectarrede::FormCreate() {
    const QString gif = PastaPrograma() + QStringLiteral("loading.gif");
    if (QFile::exists(gif)) {
        auto* filme = new QMovie(gif, QByteArray(), this);
        GIFViewer1->setMovie(filme);
        filme->start();
    }
}

void Tfreconectarrede::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Timer1->start(); // FormActivate
}

void Tfreconectarrede::Timer1Timer() {
    Timer1->stop();
    if (sondando_)
        return;
    Sonda sonda = servidorResponde_ ? servidorResponde_ : SondaBanco();
    // The answer is posted to a go-between object of the main thread, which reaches the dialog
    // only if it still exists; the worker itself never touches the dialog.
    auto* entrega = new QObject;
    const QPointer<Tfreconectarrede> alvo(this);
    auto teste = [sonda = std::move(sonda), entrega, alvo] {
        bool servidor = false;
        try {
            servidor = sonda();
        } catch (...) {
            servidor = false;
        }
        QMetaObject::invokeMethod(
            entrega,
            [entrega, alvo, servidor] {
                entrega->deleteLater();
                if (alvo)
                    Protegido([&] { alvo->servidorRespondeu(servidor); });
            },
            Qt::QueuedConnection);
    };
    sondando_ = true;
    try {
        std::thread(std::move(teste)).detach();
    } catch (...) {
        sondando_ = false;
        delete entrega;
        Timer1->start();
        throw;
    }
}

void Tfreconectarrede::servidorRespondeu(bool servidor) {
    sondando_ = false;
    // Left by "Sair" (or no longer shown) while the test ran: no further tests.
    if (EncerrarSistema || !isVisible())
        return;
    if (servidor && redeViva_()) {
        accept();
        return;
    }
    Timer1->start();
}

void Tfreconectarrede::SpeedButton1Click() {
    Timer1->stop();
    EncerrarSistema = true;
    done(QDialog::Rejected);
}
