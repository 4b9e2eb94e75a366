#pragma once
// The program's real start-up, for the benchmarks that time it in a child process: the start-up
// screens up to the login window, announced on standard output as "LOGIN", then on as ADMIN of
// company "1" to the main window.

#include "core/inicio.h"
#include "core/login.h"
#include "core/senhas.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/inicioprincipal.h"
#include "shell/uprincipal.h"
#include "shell/usenha.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace benchinicio {

class TelasBench final : public TelasPrincipal {
public:
    using TelasPrincipal::TelasPrincipal;
    bool login() override {
        ServicoLogin servico(DM(), mensagens(), sessao().ArquivoConfiguracao, ChaveSenhaConfigurada());
        TFsenha janela(servico);
        janela.show();
        while (janela.cbusuario->count() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::printf("LOGIN\n");
        std::fflush(stdout);
        janela.hide();
        Sessao& s = sessao();
        s.NomeUsuario = QStringLiteral("ADMIN");
        s.CodUsuario = QStringLiteral("1");
        s.CodEmpresa = QStringLiteral("1");
        s.DialogoConfirmado = true;
        return true;
    }
};

// The child process: starts the program on the folder `pasta`; `aoEntrar` runs once the main
// window is reached. Exit code 0 when it was reached, 1 when the start-up failed.
inline int filho(int argc, char** argv, const QString& pasta, const std::function<void(TDM&)>& aoEntrar = {}) {
    QApplication app(argc, argv);
    db::prepareClientLibrary();
    TDM dm;
    TFprincipal principal;
    TelasBench telas(principal);
    telas.opcoesAtualizacao.pausaMs = 0;
    AmbienteInicio amb;
    amb.pasta = pasta;
    amb.usuarioSistema = QStringLiteral("bench");
    amb.terminal = QStringLiteral("BENCH");
    amb.executavel = QCoreApplication::applicationFilePath();
    amb.versao = QStringLiteral("0.0.0.0");
    SequenciaInicio inicio(dm, telas, amb);
    const bool ok = inicio.executa() == SequenciaInicio::Resultado::Principal;
    if (ok && aoEntrar)
        aoEntrar(dm);
    principal.Timer2->stop();
    dm.FechaConexoes();
    return ok ? 0 : 1;
}

} // namespace benchinicio
