/*
 * Builds the wait window and runs work behind it. ExecutaComAguarde and ExecutaAtualizacaoBD show
 * a TFAguarde, start a thread and keep the main event loop turning in 10 ms slices until the
 * thread has finished, so the window keeps painting while the work goes on. TUpdBDThread opens its
 * own connection and runs AtualizadorBD. It reports through plain members (Alterou, MensagemErro
 * and the atomic AguardandoOutraEstacao), which the main thread reads while polling or once the
 * thread has ended. FormShow runs on every show and again when the message changes: it refreshes
 * the labels, centres the window and starts the animation only the first time.
 */
#include "core/ui/uaguarde.h"

#include "core/configuracao.h"
#include "core/estatisticasindices.h"
#include "core/mensagens.h"
#include "core/schema/atualizacaobd.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QMovie>
#include <QScreen>
#include <QVBoxLayout>
#include <mutex>

// Registers the embedded "aguarde" resources, whose :/recursos/LOADING is the picture FormShow
// falls back to.
static void registraRecursosAguarde() {
    Q_INIT_RESOURCE(aguarde);
}

TFAguarde::TFAguarde(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // std::call_once registers the resources once per process, however many wait windows are built
    // and from whichever thread.
    static std::once_flag feito;
    std::call_once(feito, registraRecursosAguarde);
    setObjectName(QStringLiteral("FAguarde"));
    setWindowTitle(QStringLiteral("Aguarde")); // never shown (no frame); names it to the system
    // Closing never deletes the window: ExecutaComAguarde keeps it on the stack and
    // ExecutaAtualizacaoBD deletes it itself in `encerra`.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* moldura = new QVBoxLayout(this);
    moldura->setContentsMargins(4, 4, 4, 4);
    auto* painel = new QFrame(this);
    painel->setObjectName(QStringLiteral("Panel1"));
    painel->setAutoFillBackground(true);
    QPalette pal = painel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    painel->setPalette(pal);
    moldura->addWidget(painel);

    auto* linha = new QHBoxLayout(painel);
    GIFViewer1 = new QLabel(painel);
    GIFViewer1->setObjectName(QStringLiteral("GIFViewer1"));
    GIFViewer1->setFixedSize(64, 64);
    GIFViewer1->setAlignment(Qt::AlignCenter);
    GIFViewer1->setScaledContents(true);
    linha->addWidget(GIFViewer1);

    auto* textos = new QVBoxLayout;
    lbmenssagem = new QLabel(QStringLiteral("Iniciando Sistema"), painel);
    lbmenssagem->setObjectName(QStringLiteral("lbmenssagem"));
    QFont grande(QStringLiteral("Tahoma"), 16, QFont::Bold);
    lbmenssagem->setFont(grande);
    lbversao = new QLabel(painel);
    lbversao->setObjectName(QStringLiteral("lbversao"));
    QFont menor(QStringLiteral("Tahoma"), 10, QFont::Bold);
    lbversao->setFont(menor);
    textos->addStretch();
    textos->addWidget(lbmenssagem);
    textos->addWidget(lbversao);
    textos->addStretch();
    linha->addLayout(textos, 1);
    resize(420, 110);
}

// FormShow runs after the base handling on each show, so the labels follow `mensagem` as it stands
// at that moment.
void TFAguarde::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FormShow();
}

void TFAguarde::FormShow() {
    lbmenssagem->setText(mensagem);
    lbversao->setText(QStringLiteral("Versão : ") + sessao().VersaoSistema);
    // The top-left is the screen's centre minus the window's own centre. For example, a 1920x1080
    // screen at the origin and the 420x110 size give (959,539) − (209,54) = (750,485).
    if (const QScreen* tela = screen())
        move(tela->geometry().center() - rect().center());
    // The animation is set up only once; later calls, after a changed message, only refresh the
    // texts and the position.
    if (GIFViewer1->movie())
        return;
    QString gif = PastaPrograma() + QStringLiteral("loading.gif");
    // When the file is missing, the code tries to write it from the resource into the program
    // folder; if that throws, the resource is played directly.
    if (!QFile::exists(gif)) {
        try {
            gif = TDM::ExtraiRecurso(QStringLiteral("loading.gif"), PastaPrograma());
        } catch (const std::exception&) {
            gif = QStringLiteral(":/recursos/LOADING"); // a read-only program folder: play it from memory
        }
    }
    auto* filme = new QMovie(gif, QByteArray(), this);
    GIFViewer1->setMovie(filme);
    filme->start();
}

TUpdBDThread::TUpdBDThread(const db::ConnectionParams& params, const QString& pastaPrograma, QObject* parent)
    : QThread(parent), params_(params), pasta_(pastaPrograma) {}

// Any exception ends the thread with its text in MensagemErro instead of leaving run(). Alterou is
// assigned only after AtualizaBancoDados returns, so it stays false on a failure.
void TUpdBDThread::run() {
    try {
        db::Connection con;
        con.open(params_);
        AtualizadorBD atualizador(con, pasta_);
        // Indexes made or filled by the steps start with stale selectivity; a failure here costs
        // only speed and does not fail the upgrade.
        atualizador.aposAtualizar = [](db::Connection& c) {
            try {
                RecalculaEstatisticasIndices(c);
            } catch (const std::exception& e) {
                qWarning("Index statistics after the upgrade failed: %s", e.what());
            }
        };
        // The flag is atomic because the worker sets it while ExecutaAtualizacaoBD's loop reads it
        // on the main thread.
        atualizador.aoAguardarOutraEstacao = [this] { AguardandoOutraEstacao = true; };
        // The caller's hook runs after both callbacks are set, so it can replace them as well as
        // the steps.
        if (configura)
            configura(atualizador);
        Alterou = atualizador.AtualizaBancoDados();
        con.close();
    } catch (const db::Error& e) {
        MensagemErro = e.message();
    } catch (const std::exception& e) {
        MensagemErro = QString::fromUtf8(e.what());
    } catch (...) {
        MensagemErro = QStringLiteral("Erro desconhecido");
    }
}

void ExecutaComAguarde(const QString& mensagem, const std::function<void()>& trabalho, QWidget* dono) {
    TFAguarde aguarde(dono);
    aguarde.mensagem = mensagem;
    aguarde.show();
    // repaint() draws the window at once, before the first processEvents, so it is not blank while
    // the thread starts.
    aguarde.repaint();
    std::exception_ptr erro;
    // The lambda holds `trabalho` and `erro` by reference. This holds because the polling loop and
    // the final wait() keep this frame alive until the thread has ended.
    std::unique_ptr<QThread> thread(QThread::create([&trabalho, &erro] {
        try {
            trabalho();
        } catch (...) {
            erro = std::current_exception();
        }
    }));
    thread->start();
    while (!thread->isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        thread->wait(10);
    }
    // Joins the thread before `erro` is read and the QThread is destroyed by the unique_ptr.
    thread->wait();
    aguarde.hide();
    // The worker's exception, kept as an exception_ptr, is raised again on the caller's thread
    // after the window is hidden.
    if (erro)
        std::rethrow_exception(erro);
}

void ExecutaAtualizacaoBD(const db::ConnectionParams& params, QWidget* principal, const OpcoesAtualizacaoBD& opcoes) {
    auto* aguarde = new TFAguarde(principal);
    TUpdBDThread* thread = nullptr;
    // `encerra` captures by reference, so it sees `thread` once it is assigned; deleting a
    // still-null `thread` does nothing.
    auto encerra = [&] {
        if (principal)
            principal->setEnabled(true);
        aguarde->hide();
        delete aguarde;
        delete thread;
    };
    try {
        aguarde->show();
        aguarde->repaint();
        QElapsedTimer pausa;
        pausa.start();
        // A fixed pause with events flowing before the upgrade starts (2000 ms by default); a
        // pausaMs of 0 or less skips it.
        while (pausa.elapsed() < opcoes.pausaMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        thread = new TUpdBDThread(params, opcoes.pastaPrograma.isEmpty() ? PastaPrograma() : opcoes.pastaPrograma);
        thread->configura = opcoes.configura;
        thread->start();
        QElapsedTimer frente;
        frente.start();
        while (!thread->isFinished()) {
            // Comparing with the current message makes the text change, the resize and the
            // recentring happen once, not on every 10 ms slice.
            if (thread->AguardandoOutraEstacao && aguarde->mensagem != TextoOutraEstacaoPreparando) {
                aguarde->mensagem = TextoOutraEstacaoPreparando;
                aguarde->lbmenssagem->setText(aguarde->mensagem);
                aguarde->adjustSize();
                aguarde->FormShow(); // centred again at its new width
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            aguarde->show();
            if (frente.elapsed() >= 500) { // kept in front of anything that opened meanwhile
                aguarde->raise();
                frente.restart();
            }
            QThread::msleep(10);
        }
        // The loop ends on isFinished; wait() joins the thread before MensagemErro is read.
        thread->wait();
        if (!thread->MensagemErro.isEmpty())
            mensagens().mostra(Mensagens::Icone::Nenhum,
                               QStringLiteral("Erro ao atualizar banco de dados:\r\n") + thread->MensagemErro, QString());
    } catch (...) {
        // An exception from the pause, the event handling or the message box still frees the
        // window and the thread and re-enables `principal`, then propagates.
        encerra();
        throw;
    }
    encerra();
}
