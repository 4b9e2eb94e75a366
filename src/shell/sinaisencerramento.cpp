/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call of the given routine on the main thread. The
 * handler writes the signal's number as one byte into a file-scope pipe. A socket notifier on the
 * pipe's read end runs le(), which drains the pipe and calls the routine only at the first signal
 * received.
 */
#include "shell/sinaisencerramento.h"

#include "shell/trataexcecao.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

int tubo[2] = {-1, -1};
constexpr int Sinais[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void aoSinalSistema(int sinal) {
    // errno is saved and restored so the code the signal interrupted never sees the write's errno.
    const int erroSalvo = errno;
    const unsigned char b = static_cast<unsigned char>(sinal);
    if (tubo[1] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(tubo[1], &b, 1);
    }
    errno = erroSalvo;
}

} // namespace

SinaisEncerramento::SinaisEncerramento(Rotina aoSinal, QObject* parent)
    : QObject(parent), aoSinal_(std::move(aoSinal)) {
    if (tubo[0] >= 0)
        throw std::logic_error("Só um tratador de sinais de encerramento por vez.");
    // Non-blocking: the handler never waits on a full pipe, and le() stops reading once the pipe
    // is empty.
    if (::pipe2(tubo, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("Não foi possível criar o canal dos sinais de encerramento.");
    notificador_ = new QSocketNotifier(tubo[0], QSocketNotifier::Read, this);
    connect(notificador_, &QSocketNotifier::activated, this, Protege([this] { le(); }));
    instala();
}

SinaisEncerramento::~SinaisEncerramento() {
    for (int s : Sinais)
        std::signal(s, SIG_DFL);
    delete notificador_;
    ::close(tubo[0]);
    ::close(tubo[1]);
    tubo[0] = tubo[1] = -1;
}

void SinaisEncerramento::instala() {
    struct sigaction acao {};
    acao.sa_handler = aoSinalSistema;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    for (int s : Sinais)
        ::sigaction(s, &acao, nullptr);
}

void SinaisEncerramento::le() {
    unsigned char b = 0;
    int sinal = 0;
    while (::read(tubo[0], &b, 1) == 1)
        if (sinal == 0)
            sinal = b; // the first one counts
    if (sinal == 0)
        return;
    if (++recebidos_ > 1)
        return; // already ending
    aoSinal_(sinal);
}
