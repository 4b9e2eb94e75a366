#include "shell/ureconectarrede.h"

#include "core/configuracao.h"
#include "core/udm.h"
#include "core/ui/teclasjanelas.h"
#include "core/ufuncoes.h"
#include "shell/trataexcecao.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QNetworkInformation>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

namespace {

// The host tests and reopenings running on their threads. Never destroyed: a thread still running
// when the program ends must not find it gone.
struct Trabalhos {
    std::mutex m;
    std::condition_variable cv;
    int ativos = 0;
};

Trabalhos& trabalhos() {
    static auto* t = new Trabalhos;
    return *t;
}

// Runs `trabalho` on a thread of its own, counted until it ends.
void emSegundoPlano(std::function<void()> trabalho) {
    Trabalhos& t = trabalhos();
    {
        std::lock_guard l(t.m);
        ++t.ativos;
    }
    try {
        std::thread([trabalho = std::move(trabalho)] {
            try {
                trabalho();
            } catch (...) {
                // the work reports its own failures; nothing may escape the thread
            }
            Trabalhos& t = trabalhos();
            {
                std::lock_guard l(t.m);
                --t.ativos;
            }
            t.cv.notify_all();
        }).detach();
    } catch (...) {
        {
            std::lock_guard l(t.m);
            --t.ativos;
        }
        t.cv.notify_all();
        throw;
    }
}

// Delivers `resposta` on the main thread to the dialog `alvo` when it still exists.
void entrega(const QPointer<Tfreconectarrede>& alvo, std::function<void(Tfreconectarrede&)> resposta) {
    auto* portador = new QObject;
    portador->moveToThread(QCoreApplication::instance()->thread());
    QMetaObject::invokeMethod(
        portador,
        [portador, alvo, resposta = std::move(resposta)] {
            portador->deleteLater();
            if (alvo)
                Protegido([&] { resposta(*alvo); });
        },
        Qt::QueuedConnection);
}

} // namespace

bool AguardaTrabalhosReconexao(int ms) {
    Trabalhos& t = trabalhos();
    std::unique_lock l(t.m);
    return t.cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return t.ativos == 0; });
}

std::function<bool()> SondaBanco() {
    const QString host = sessao().HostBanco.trimmed();
    int porta = 3050;
    try {
        porta = DM().Con.params().port;
    } catch (const std::exception&) {
        // no data module: the default port
    }
    return SondaBanco(host, porta);
}

std::function<bool()> SondaBanco(const QString& hostDado, int porta) {
    const QString host = hostDado.trimmed();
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

Tfreconectarrede::Tfreconectarrede(Sonda servidorResponde, Sonda redeViva, Reabertura reabre, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), servidorResponde_(std::move(servidorResponde)),
      redeViva_(redeViva ? std::move(redeViva) : Sonda(&RedeDisponivel)), reabre_(std::move(reabre)) {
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

    // A key typed while the save that lost the connection seemed slow (Enter pressed again) must not
    // press "Sair" and end the program: it is pressed by a key only once the window has been up a
    // moment, or after Tab moved to it.
    InstalaTeclasJanelas();
    ExigeTeclasDeliberadas(this, EsperaTeclasMs);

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
    const QPointer<Tfreconectarrede> alvo(this);
    sondando_ = true;
    try {
        // The worker never touches the dialog: its answer is delivered through the event loop.
        emSegundoPlano([sonda = std::move(sonda), alvo] {
            bool servidor = false;
            try {
                servidor = sonda();
            } catch (...) {
                servidor = false;
            }
            entrega(alvo, [servidor](Tfreconectarrede& d) { d.servidorRespondeu(servidor); });
        });
    } catch (...) {
        sondando_ = false;
        Timer1->start();
        throw;
    }
}

void Tfreconectarrede::servidorRespondeu(bool servidor) {
    sondando_ = false;
    // Left by "Sair" (or no longer shown) while the test ran: no further tests.
    if (EncerrarSistema || !isVisible())
        return;
    if (!servidor || !redeViva_()) {
        Timer1->start();
        return;
    }
    if (!reabre_) {
        accept();
        return;
    }
    const QPointer<Tfreconectarrede> alvo(this);
    sondando_ = reabrindo_ = true;
    try {
        emSegundoPlano([reabre = reabre_, alvo] {
            Conclusao conclusao;
            QString erro;
            try {
                conclusao = reabre();
                if (!conclusao)
                    erro = QStringLiteral("reabertura sem conclusão");
            } catch (const std::exception& e) {
                erro = TextoExcecao(e);
            } catch (...) {
                erro = QStringLiteral("erro desconhecido");
            }
            // Dropped with the dialog gone: the new connections are then closed.
            entrega(alvo, [conclusao = std::move(conclusao), erro](Tfreconectarrede& d) {
                d.reabriu(conclusao, erro);
            });
        });
    } catch (...) {
        sondando_ = reabrindo_ = false;
        Timer1->start();
        throw;
    }
}

void Tfreconectarrede::reabriu(const Conclusao& conclusao, const QString& erro) {
    sondando_ = reabrindo_ = false;
    if (EncerrarSistema || !isVisible())
        return;
    QString falha = erro;
    if (conclusao) {
        try {
            conclusao();
            accept();
            return;
        } catch (const std::exception& e) {
            falha = TextoExcecao(e);
        }
    }
    // The host answered but the database did not take us back yet: wait for the next second.
    ++falhas_;
    qWarning().noquote() << "Falha ao reabrir as conexões:" << falha;
    Timer1->start();
}

void Tfreconectarrede::SpeedButton1Click() {
    Timer1->stop();
    EncerrarSistema = true;
    done(QDialog::Rejected);
}
