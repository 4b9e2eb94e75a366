#include "shell/trataexcecao.h"

#include "core/db/database.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"

#include <QDebug>
#include <stdexcept>

namespace {

// What the user reads of a lost connection that no reconnection follows (the client's text is logged).
const QString TextoConexaoPerdida =
    QStringLiteral("A conexão com o servidor de banco de dados foi perdida e não pode ser refeita agora. "
                   "O que não foi gravado precisa ser feito de novo quando a conexão voltar.");

int reconexoes = 0;

} // namespace

int Reconexoes() {
    return reconexoes;
}

bool ConexaoPerdida(const std::exception& e) {
    if (const auto* erro = dynamic_cast<const db::Error*>(&e); erro && !erro->gdsCodes().empty())
        return erro->isConnectionLost();
    // A screen that re-raises a database error as text keeps the client's message but not its codes.
    const QString texto = TextoExcecao(e).toUpper();
    static const char* const mensagens[] = {
        "UNABLE TO COMPLETE NETWORK REQUEST TO HOST",
        "ERROR READING DATA FROM THE CONNECTION",
        "ERROR WRITING DATA TO THE CONNECTION",
        "CONNECTION LOST TO DATABASE",
    };
    for (const char* m : mensagens)
        if (texto.contains(QLatin1String(m)))
            return true;
    return false;
}

QString TextoExcecao(const std::exception& e) {
    if (const auto* erro = dynamic_cast<const db::Error*>(&e))
        return erro->message();
    return QString::fromUtf8(e.what());
}

void TrataExcecao::trata(const std::exception& e) {
    if (encerrando_) {
        // The user chose to leave: what is still unwinding fails on dead connections, and no box is
        // to follow the wait dialog.
        qWarning().noquote() << "Erro durante o encerramento:" << TextoExcecao(e);
        return;
    }
    if (ConexaoPerdida(e)) {
        if (aguardando_)
            return; // the wait dialog is already open; it reconnects for everyone
        if (sessao().ConexaoAtiva) {
            reconecta();
            return;
        }
        // The start-up never had all its connections: there is nothing to wait for, so say what failed
        // (the client's own text goes to the log).
        qWarning().noquote() << "Conexão perdida sem conexão ativa:" << TextoExcecao(e);
        MsgErro(TextoConexaoPerdida, QStringLiteral("Erro"));
        return;
    }
    const bool valorIlegivel = dynamic_cast<const ValorIlegivel*>(&e) != nullptr;
    if (!valorIlegivel)
        qWarning().noquote() << "Erro não tratado:" << TextoExcecao(e);
    try {
        if (op_.desfazTransacao)
            op_.desfazTransacao();
    } catch (const std::exception& f) {
        qWarning().noquote() << "Falha ao desfazer a transação:" << TextoExcecao(f);
    }
    // A number typed with a point the field cannot read: the field's own warning, as when it is left.
    if (!MostraValorIlegivel(e))
        MsgErro(TextoExcecao(e), QStringLiteral("Erro"));
}

void TrataExcecao::reconecta() {
    sessao().ConexaoAtiva = false;
    aguardando_ = true;
    struct Fim {
        bool& a;
        ~Fim() { a = false; }
    } fim{aguardando_};
    const bool sair = op_.aguardaReconexao();
    if (encerrando_)
        return; // the program was asked to end while waiting
    if (sair) {
        encerrando_ = true;
        op_.encerraPrograma();
        return;
    }
    sessao().ConexaoAtiva = true;
    ++reconexoes;
}

// ---- program-wide entry

namespace {

TratadorExcecao& tratadorInstalado() {
    static TratadorExcecao t;
    return t;
}

void tratadorPadrao(const std::exception& e) {
    if (MostraValorIlegivel(e))
        return;
    qWarning().noquote() << "Erro não tratado:" << TextoExcecao(e);
    MsgErro(TextoExcecao(e), QStringLiteral("Erro"));
}

} // namespace

TratadorExcecao DefineTratadorExcecao(TratadorExcecao tratador) {
    return std::exchange(tratadorInstalado(), std::move(tratador));
}

void TrataExcecaoCorrente() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            if (tratadorInstalado())
                tratadorInstalado()(e);
            else
                tratadorPadrao(e);
        } catch (...) {
            const std::runtime_error desconhecido("Erro desconhecido");
            if (tratadorInstalado())
                tratadorInstalado()(desconhecido);
            else
                tratadorPadrao(desconhecido);
        }
    } catch (...) {
        // The handler itself failed (a message box that could not open): nothing is left to show it.
        qCritical("Falha no tratamento de um erro não tratado");
    }
}

bool MostraOuReconecta(const std::exception& e) noexcept {
    if (ConexaoPerdida(e)) {
        const int antes = reconexoes;
        TrataExcecaoCorrente();
        return reconexoes != antes;
    }
    try {
        if (!MostraValorIlegivel(e))
            MsgErro(TextoExcecao(e));
    } catch (...) {
        qWarning().noquote() << "Erro:" << TextoExcecao(e);
    }
    return false;
}

bool AplicacaoProtegida::notify(QObject* receptor, QEvent* evento) {
    try {
        return QApplication::notify(receptor, evento);
    } catch (...) {
        TrataExcecaoCorrente();
        return false;
    }
}
