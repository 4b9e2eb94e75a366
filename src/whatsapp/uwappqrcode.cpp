/*
 * Runs the QR-code window and the thread that polls the bot service for it. The window seeds a
 * shared ModoQr with 2 and starts TMyThread. At each due minute the thread takes the mode from
 * ModoQr, runs one pass of service calls, computes the next due time from the resulting state and
 * emits the published QR code, state and failure over a queued connection. The window's handler
 * swaps between the waiting animation and the picture and sets the label, and "Gerar" sets mode 3.
 * Closing the window stops and deletes the thread before the dialog finishes.
 */
#include "whatsapp/uwappqrcode.h"

#include "core/ui/teclasformulario.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/uwappapi.h"

#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// Q_INIT_RESOURCE must be used outside any namespace.
static void iniciaRecursosWhatsApp() {
    Q_INIT_RESOURCE(recursos);
}

using namespace Qt::StringLiterals;

namespace {

// File names looked up in the program folder and extracted from the resources when absent.
const QString ArquivoEspera = u"QR-CODE.GIF"_s;
const QString ArquivoLogado = u"QRCODELOGADO.PNG"_s;

// Gives the session's system folder, or the executable's folder with a trailing slash when the
// session has none; callers append file names to the result directly.
QString pastaPrograma() {
    QString p = sessao().PastaSistema;
    if (p.isEmpty())
        p = QCoreApplication::applicationDirPath() + u'/';
    return p;
}

} // namespace

// ---- ModoQr

int ModoQr::proximo() {
    QMutexLocker l(&mutex_);
    // Returns the mode as it was before the move. A 3 is handed out once and becomes 1, and a 1
    // once and becomes 2. A 2 or any other value stays.
    const int modo = modo_;
    if (modo_ == 3)
        modo_ = 1;
    else if (modo_ == 1)
        modo_ = 2;
    return modo;
}

void ModoQr::define(int modo) {
    QMutexLocker l(&mutex_);
    modo_ = modo;
}

int ModoQr::atual() const {
    QMutexLocker l(&mutex_);
    return modo_;
}

// ---- TMyThread

TMyThread::TMyThread(std::shared_ptr<ModoQr> modo, Relogio relogio, int intervaloMs, QObject* parent)
    : QThread(parent), modoJanela_(std::move(modo)), relogio_(std::move(relogio)), intervaloMs_(intervaloMs) {
    // An empty clock falls back to the system time, so the window's default empty relogio works.
    if (!relogio_)
        relogio_ = [] { return QDateTime::currentDateTime(); };
    // The first pass falls at the start of the clock minute after the window opened.
    vencimento_ = PrimeiroVencimento(relogio_());
}

TMyThread::~TMyThread() {
    para();
}

QDateTime TMyThread::PrimeiroVencimento(const QDateTime& agora) {
    // Seconds and milliseconds are dropped: 10:07:42 becomes 10:07:00, giving a first due time of
    // 10:08:00.
    const QDateTime minuto(agora.date(), QTime(agora.time().hour(), agora.time().minute()));
    return minuto.addSecs(60);
}

QDateTime TMyThread::ProximoVencimento(const QDateTime& agora, const QString& estado) {
    const QString u = estado.toUpper();
    // The state is compared upper-cased, and the empty state passed after a failure gives 2
    // minutes. For example, a pass ending at 10:07:42 with "successchat" is next due at 10:12:00.
    const int minutos = (u == u"SUCCESSCHAT"_s || u == u"WAITFORLOGIN"_s) ? 5 : 2;
    const QDateTime minuto(agora.date(), QTime(agora.time().hour(), agora.time().minute()));
    return minuto.addSecs(60 * minutos);
}

QDateTime TMyThread::vencimento() const {
    QMutexLocker l(&mutex_);
    return vencimento_;
}

int TMyThread::modo() const {
    QMutexLocker l(&mutex_);
    return modo_;
}

void TMyThread::para() {
    // A thread never started or already finished needs no stopping, so a repeated call returns at
    // once.
    if (!isRunning())
        return;
    // Interruption is requested before the wake, and espera checks it under the same mutex, so the
    // loop cannot begin a new wait after missing the wake.
    requestInterruption();
    {
        QMutexLocker l(&mutex_);
        acorda_.wakeAll();
    }
    // Ends the event loop of a request in flight at once (and any later one before it starts).
    exit();
    // Blocks until run returns; the destructor and paraThread rely on this before the object is
    // deleted.
    wait();
}

void TMyThread::espera() {
    QMutexLocker l(&mutex_);
    // The check and the wait run under mutex_, paired with para's wakeAll, so the pause of
    // intervaloMs_ ends early only on a stop.
    if (!isInterruptionRequested())
        acorda_.wait(&mutex_, QDeadlineTimer(intervaloMs_));
}

void TMyThread::passo(int modo) {
    const QString id = uwappapi::IdBot();
    switch (modo) {
    case 1:
        qrTrabalho_.clear();
        // Mode 1 starts the bot. When no state comes back it pauses the bot and asks again, and
        // only then are the QR code and state published.
        uwappapi::SolicitaInicioBot(qrTrabalho_, estadoTrabalho_, id);
        if (estadoTrabalho_.isEmpty()) {
            uwappapi::PausaBot(id);
            uwappapi::SolicitaInicioBot(qrTrabalho_, estadoTrabalho_, id);
            qrPublicado_ = qrTrabalho_;
            estadoPublicado_ = estadoTrabalho_;
        }
        break;
    case 2:
        // Mode 2 always publishes the fetched QR code, even an empty one, but keeps the last
        // published state when the service returns none.
        uwappapi::BuscaQrCodeBot(qrTrabalho_, estadoTrabalho_, id);
        qrPublicado_ = qrTrabalho_;
        if (!estadoTrabalho_.isEmpty() && estadoTrabalho_ != estadoPublicado_)
            estadoPublicado_ = estadoTrabalho_;
        break;
    case 3:
        qrTrabalho_.clear();
        // Mode 3 sets the working state to NOTLOGGED without publishing it, which gives the
        // two-minute wait before the next pass.
        uwappapi::RemoveBot(id);
        estadoTrabalho_ = u"NOTLOGGED"_s;
        break;
    default:
        break;
    }
}

void TMyThread::run() {
    QString qrEmitido;
    QString estadoEmitido;
    QString falhaEmitida;
    bool primeira = true;
    while (!isInterruptionRequested()) {
        bool passou = false;
        if (relogio_() >= vencimento()) {
            // The mode is taken only when a pass falls due, so a "Gerar" click acts at the next
            // due minute, not at once.
            const int m = modoJanela_->proximo();
            {
                QMutexLocker l(&mutex_);
                modo_ = m;
            }
            bool falhou = false;
            try {
                passo(m);
                // A pass that completes clears the failure left by an earlier one.
                falha_.clear();
            } catch (const std::exception& e) {
                // An ErroApi supplies its own message and any other std::exception its what()
                // text; exceptions outside std::exception are not caught here.
                const auto* api = dynamic_cast<const uwappapi::ErroApi*>(&e);
                falha_ = api ? api->mensagem() : QString::fromUtf8(e.what());
                falhou = true;
            }
            // After a stop no due time is computed and no signal is emitted.
            if (isInterruptionRequested())
                break;
            QMutexLocker l(&mutex_);
            vencimento_ = ProximoVencimento(relogio_(), falhou ? QString() : estadoTrabalho_);
            passou = true;
        }
        // The window hears of every pass and of every change.
        if (primeira || passou || qrPublicado_ != qrEmitido || estadoPublicado_ != estadoEmitido ||
            falha_ != falhaEmitida) {
            // The emitted values are remembered so later ticks emit only after a pass or a change.
            // The first tick always emits, so the window leaves its initial state.
            qrEmitido = qrPublicado_;
            estadoEmitido = estadoPublicado_;
            falhaEmitida = falha_;
            primeira = false;
            emit OnSituacaoQr(qrPublicado_, estadoPublicado_, falha_);
        }
        espera();
    }
}

// ---- Texts

QString TextoSituacaoQr(const QString& estado) {
    // An empty state reads "Aguardando"; unknown states come back as given, in their original
    // case.
    const QString u = estado.toUpper();
    if (u == u"SUCCESSCHAT"_s)
        return u"Conectado"_s;
    if (u == u"INITWHATSAPP"_s)
        return u"Iniciando"_s;
    if (u == u"NOTLOGGED"_s)
        return u"Desconectado"_s;
    if (u == u"ISLOGGED"_s)
        return u"Conectando"_s;
    if (u == u"OPENBROWSER"_s)
        return u"Iniciando sessão"_s;
    if (u == u"SUCCESSPAGEWHATSAPP"_s)
        return u"Sessão criada"_s;
    if (u == u"WAITFORLOGIN"_s || u == u"QRCODEOK"_s)
        return u"Aguardando login"_s;
    if (u.isEmpty())
        return u"Aguardando"_s;
    if (u == u"INVALIDQRCODE"_s)
        return u"Qr-Code Inválido"_s;
    return estado;
}

// ---- TFwappqrcode

TFwappqrcode::TFwappqrcode(QWidget* parent, TMyThread::Relogio relogio, int intervaloMs, bool iniciaThread)
    : QDialog(parent), modo_(std::make_shared<ModoQr>()) {
    // The resources are registered before any picture is extracted below.
    iniciaRecursosWhatsApp();
    setObjectName(u"Fwappqrcode"_s);
    setWindowTitle(u"Qr-Code"_s);
    // Only the system menu: no minimise, maximise or help buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    // The pictures live in the program folder; missing ones come from the program's resources.
    const QString pasta = pastaPrograma();
    // Only missing files are extracted, so pictures already in the folder are used instead of the
    // built-in ones.
    for (const QString& arquivo : {ArquivoEspera, ArquivoLogado})
        if (!QFile::exists(pasta + arquivo))
            TDM::ExtraiRecurso(arquivo, pasta);
    uwappapi::LeConfigApi();

    areaImagem = new QStackedWidget(this);
    areaImagem->setObjectName(u"areaImagem"_s);
    areaImagem->setFixedSize(312, 312);
    animacao = new QLabel(areaImagem);
    animacao->setObjectName(u"animacao"_s);
    animacao->setAlignment(Qt::AlignCenter);
    filme = new QMovie(pasta + ArquivoEspera, QByteArray(), animacao);
    animacao->setMovie(filme);
    Image1 = new QLabel(areaImagem);
    Image1->setObjectName(u"Image1"_s);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setScaledContents(true);
    areaImagem->addWidget(animacao);
    areaImagem->addWidget(Image1);

    lbSituacao = new QLabel(u"Aguardando"_s, this);
    lbSituacao->setObjectName(u"lbSituacao"_s);
    lbSituacao->setAlignment(Qt::AlignCenter);
    lbSituacao->setWordWrap(true);
    QFont f = lbSituacao->font();
    f.setBold(true);
    lbSituacao->setFont(f);
    corRotulo(CorAzul);

    BitBtn1 = new QPushButton(u"Gerar"_s, this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setEnabled(false);
    BitBtn2 = new QPushButton(u"Fechar"_s, this);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    BitBtn2->setAutoDefault(false);
    BitBtn1->setAutoDefault(false);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(areaImagem, 0, Qt::AlignHCenter);
    layout->addWidget(lbSituacao);
    layout->addLayout(botoes);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtn1, &QPushButton::clicked, this, &TFwappqrcode::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFwappqrcode::BitBtn2Click);
    // Enter presses the focused button; Esc walks back and closes on the first one.
    new TeclasFormulario(this, BitBtn1);

    mostraImagem(false);
    filme->start();
    qrMostrado_.clear();
    // The window starts in polling mode, and the thread reads it when its first pass falls due.
    modo_->define(2);

    // The thread has no Qt parent; paraThread stops and deletes it.
    thread_ = new TMyThread(modo_, std::move(relogio), intervaloMs);
    // Queued, so the handler runs in the window's thread, never in the polling thread.
    connect(thread_, &TMyThread::OnSituacaoQr, this, &TFwappqrcode::recebeSituacao, Qt::QueuedConnection);
    if (iniciaThread)
        thread_->start();
}

TFwappqrcode::~TFwappqrcode() {
    paraThread();
}

void TFwappqrcode::paraThread() {
    if (!thread_)
        return;
    TMyThread* t = thread_;
    // Clearing thread_ before stopping makes a later call, such as the destructor after done,
    // return at once.
    thread_ = nullptr;
    disconnect(t, nullptr, this, nullptr);
    t->para();
    delete t;
}

void TFwappqrcode::done(int r) {
    // Closing by "Fechar", Esc or the title bar: polling stops before the window goes.
    paraThread();
    QDialog::done(r);
}

void TFwappqrcode::ProximoModoQr(int& modo) {
    modo = modo_->proximo();
}

void TFwappqrcode::BitBtn1Click() {
    // "Gerar" stays disabled until a new QR code or a connected state enables it again.
    modo_->define(3);
    BitBtn1->setEnabled(false);
}

void TFwappqrcode::BitBtn2Click() {
    close();
}

bool TFwappqrcode::ImagemVisivel() const {
    return areaImagem->currentWidget() == Image1;
}

void TFwappqrcode::mostraImagem(bool imagem) {
    areaImagem->setCurrentWidget(imagem ? static_cast<QWidget*>(Image1) : static_cast<QWidget*>(animacao));
}

void TFwappqrcode::corRotulo(const char* cor) {
    QPalette p = lbSituacao->palette();
    p.setColor(QPalette::WindowText, QColor(QString::fromLatin1(cor)));
    lbSituacao->setPalette(p);
}

void TFwappqrcode::MostraSituacaoQr(const QString& qrCode, const QString& estado) {
    const QString u = estado.toUpper();
    // A QR code is redrawn only when it differs from the one shown, so repeated polls with the
    // same code do not reload the picture.
    if (!qrCode.isEmpty() && qrCode != qrMostrado_) {
        qrMostrado_ = qrCode;
        // A picture of 3000 bytes or less is the service's placeholder: the picture stays empty.
        QPixmap figura;
        const QByteArray bytes = uwappapi::BytesImagemQrCode(qrCode);
        if (!bytes.isEmpty())
            figura.loadFromData(bytes);
        Image1->setPixmap(figura);
        mostraImagem(true);
        BitBtn1->setEnabled(true);
    } else if (qrCode.isEmpty() && qrMostrado_.isEmpty() && u != u"SUCCESSCHAT"_s) {
        mostraImagem(false);
        BitBtn1->setEnabled(false);
    } else if (qrCode.isEmpty() && u == u"SUCCESSCHAT"_s) {
        if (!qrMostrado_.isEmpty())
            Image1->setPixmap(QPixmap());
        else
            Image1->setPixmap(QPixmap(pastaPrograma() + ArquivoLogado));
        mostraImagem(true);
        BitBtn1->setEnabled(true);
    }

    lbSituacao->setText(TextoSituacaoQr(estado));
    if (u == u"SUCCESSCHAT"_s)
        corRotulo(CorVerde);
    else if (u == u"NOTLOGGED"_s)
        corRotulo(CorVermelha);
    else
        corRotulo(CorAzul);
}

void TFwappqrcode::recebeSituacao(const QString& qrCode, const QString& estado, const QString& falha) {
    MostraSituacaoQr(qrCode, estado);
    // A failure text replaces the state text and turns the label red; the picture has already been
    // updated from the state.
    if (!falha.isEmpty()) {
        lbSituacao->setText(falha);
        corRotulo(CorVermelha);
    }
}
