#pragma once
// The schema upgrade at start-up: the wait window TFAguarde, the worker thread TUpdBDThread
// and the runner ExecutaAtualizacaoBD that shows the one while the other works.
//
// The worker opens a connection of its own with the parameters it is given (never the main
// connection), so the main thread keeps painting the window and does no database work.

#include "core/db/database.h"

#include <QLabel>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <functional>

class AtualizadorBD;

// Borderless window centred on the screen: the animated picture at the left and, to its right,
// the message "Atualizando Base de dados" over "Versão : " + the program version.
class TFAguarde : public QWidget {
    Q_OBJECT
public:
    explicit TFAguarde(QWidget* parent = nullptr);

    QLabel* GIFViewer1 = nullptr;
    QLabel* lbmenssagem = nullptr;
    QLabel* lbversao = nullptr;
    // What is being done, shown when the window shows.
    QString mensagem = QStringLiteral("Atualizando Base de dados");

    // Sets the texts and starts the picture ("loading.gif" of the program folder, written
    // there from the embedded resource LOADING when missing).
    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;
};

class TUpdBDThread : public QThread {
    Q_OBJECT
public:
    TUpdBDThread(const db::ConnectionParams& params, const QString& pastaPrograma, QObject* parent = nullptr);

    // Empty when the upgrade ran to its end, else the message that stopped it.
    QString MensagemErro;
    bool Alterou = false;
    // Set once the upgrade has waited for another workstation preparing the same database.
    std::atomic_bool AguardandoOutraEstacao{false};
    // Lets a caller adjust the upgrade before it runs (tests replace the steps).
    std::function<void(AtualizadorBD&)> configura;

protected:
    void run() override;

private:
    db::ConnectionParams params_;
    QString pasta_;
};

struct OpcoesAtualizacaoBD {
    int pausaMs = 2000;                               // the pause after the window shows
    QString pastaPrograma;                            // empty: the program folder
    std::function<void(AtualizadorBD&)> configura;    // see TUpdBDThread::configura
};

// Runs `trabalho` on a worker thread while the wait window shows `mensagem`, and returns when it
// has ended; an exception it raised is raised again here. The work touches no window.
void ExecutaComAguarde(const QString& mensagem, const std::function<void()>& trabalho,
                       QWidget* dono = nullptr);

// What the wait window says while another workstation prepares the database (an empty or an
// older one, started at the same moment): this one waits for it, then starts normally.
inline const QString TextoOutraEstacaoPreparando =
    QStringLiteral("Outra estação está preparando\no banco de dados. Aguarde...");

// Runs the whole upgrade and returns when it has ended. A failure is shown in the box
// "Erro ao atualizar banco de dados:" with the message, and the start goes on. `principal`
// (may be null) is enabled again at the end.
void ExecutaAtualizacaoBD(const db::ConnectionParams& params, QWidget* principal = nullptr,
                          const OpcoesAtualizacaoBD& opcoes = {});
