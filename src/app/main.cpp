// Start of the program: the screens plug into the main window, the start-up (SequenciaInicio:
// settings, database, upgrade, login, company and date checks) runs, and only when it went through
// does the event loop run.

#include "app/registrotelas.h"
#include "core/configuracao.h"
#include "core/db/database.h"
#include "core/estatisticasindices.h"
#include "core/fusohorario.h"
#include "core/inicio.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/focusmanager.h"
#include "core/ui/regrasentrada.h"
#include "core/ui/gerarplanilha.h"
#include "core/ui/gruposexclusivos.h"
#include "core/ui/mensagensqt.h"
#include "core/ui/posicaodialogos.h"
#include "core/ui/teclasformulario.h"
#include "core/ui/teclasjanelas.h"
#include "core/ui/traducaoqt.h"
#include "core/ui/uftpdownload.h"
#include "core/ui/uticketimp.h"
#include "shell/backupatualizacao.h"
#include "shell/inicioprincipal.h"
#include "shell/sinaisencerramento.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"
#include "shell/ureconectarrede.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// The system login name, reduced to letters, digits, ".", "-" and "_" (it names per-user files).
QString usuarioSistema()
{
    QString nome;
    if (const passwd* pw = getpwuid(geteuid()))
        nome = QString::fromLocal8Bit(pw->pw_name);
    if (nome.isEmpty())
        nome = qEnvironmentVariable("USER");
    QString u;
    for (const QChar c : nome)
        if (c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_')
            u += c;
    return u.isEmpty() || u.startsWith(u'.') ? QStringLiteral("usuario") : u;
}

// Receipts sent by WhatsApp go through the same contact picker and message dialog as reports.
class EnvioReciboWhatsApp final : public EnvioWhatsAppRecibo {
public:
    void envia(const QString& arquivo, const QString& mensagemInicial) override
    {
        EnviaRelatorioWhatsApp(arquivo, mensagemInicial);
    }
};

// Spreadsheets too; a cancelled picker or message also skips opening the file.
class EnvioPlanilhaWhatsApp final : public EnvioWhatsAppPlanilha {
public:
    bool envia(const QString& arquivo, const QString& mensagemInicial, QWidget* parent) override
    {
        return EnviaRelatorioWhatsApp(arquivo, mensagemInicial, parent).resultado !=
               ResultadoEnvioRelatorio::Cancelado;
    }
};

} // namespace

int main(int argc, char** argv)
{
    FixaFusoHorarioLocal();
    AplicacaoProtegida app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarvoPDV"));
    InstalaTraducaoQt(app);

    // Every dialog opens centred on its window and keeps its size between openings.
    PosicaoDialogos posicaoDialogos;
    MensagensQt caixas;
    MensagensInstaladas instaladas(caixas);

    const QString pasta = QApplication::applicationDirPath() + '/';
    // The folder settings the download window and the layouts need before the start-up runs.
    sessao().PastaSistema = pasta;
    InstalaJanelaDownload();

    // Logout, shutdown or Ctrl+C: the program ends cleanly through its event loop (the main window
    // rolls back its open work; before it exists, a box of the start-up is simply left).
    int sinalPendente = 0;
    std::function<void(int)> aoSinal = [&sinalPendente](int s) {
        sinalPendente = s;
        QCoreApplication::exit(0);
    };
    db::prepareClientLibrary();
    SinaisEncerramento sinais([&aoSinal](int s) { aoSinal(s); });

    TDM dm;

    EnvioReciboWhatsApp envioRecibos;
    servicosTicket().whatsapp = &envioRecibos;
    EnvioPlanilhaWhatsApp envioPlanilhas;
    servicosPlanilha().whatsapp = &envioPlanilhas;

    RegistraTelas();

    // The main window exists from the start (hidden): the start-up writes its caption, company
    // label, logo and status bar, and its handler takes the errors no screen catches.
    auto janela = std::make_unique<TFprincipal>();
    TFprincipal* const principal = janela.get();
    // The control holding the keyboard focus is painted light yellow, program-wide, from the login on.
    new TFocusManager(principal, QColor(0xFF, 0xFF, 0xA8));
    // Alt+key types nothing into a box, and a box the focus lands on selects its text.
    InstalaRegrasEntrada();
    // Radio groups are entered on their checked option and the arrows check the option reached.
    InstalaGruposExclusivos();
    // Enter on a focused button presses it, whatever screen the button is on.
    InstalaEnterNosBotoes();
    // Keys typed before a window showed never press its buttons; a popup opened by a key opens on
    // its first item. Installed after the filter above, so it sees the keys first.
    InstalaTeclasJanelas();
    DefinePermissaoContatosWhatsApp(
        [principal] { return principal->direitosAplicados().habilita(QStringLiteral("actK012")); });

    // The start-up; the program ends here when it was refused or failed, or after the
    // analysis-only mode.
    AmbienteInicio ambiente;
    ambiente.pasta = pasta;
    ambiente.argumentos = QApplication::arguments().mid(1);
    ambiente.usuarioSistema = usuarioSistema();
    ambiente.terminal = NomeComputador();
    ambiente.executavel = QCoreApplication::applicationFilePath();
    ambiente.versao = QString::fromLatin1(TARVO_VERSAO);
    ambiente.contatoEmpresa = ConfiguracaoSessao(pasta).valor(QStringLiteral("SUPORTE"), QStringLiteral("CONTATO"));
    TelasPrincipal telas(*principal);
    SequenciaInicio inicio(dm, telas, ambiente);
    sinais.instala();
    if (inicio.executa() != SequenciaInicio::Resultado::Principal || sinalPendente != 0) {
        aoSinal = [](int) {};
        janela.reset();
        dm.FechaConexoes();
        sessao().limpa();
        return sinalPendente != 0 ? 0 : inicio.codigoSaida();
    }
    janela->parametrosBanco = inicio.parametrosBanco();

    // Index statistics go stale as the ledger grows: recomputed once a day, off the user's way.
    TarefaEstatisticasIndices estatisticas;
    estatisticas.inicia(inicio.parametrosBanco(), pasta + QStringLiteral("EstatisticasIndices.ini"));

    aoSinal = [principal](int s) { principal->EncerraPorSinal(s); };
    // Without a window manager to maximise it, the window still opens over the whole screen.
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        janela->setGeometry(tela->availableGeometry());
    janela->showMaximized();
    const int rc = app.exec();
    aoSinal = [](int) {};
    // The screens go before the connections they read through.
    janela.reset();
    // A backup still running in the program stops here and leaves no incomplete file.
    EncerraBackups();
    dm.FechaConexoes();
    // A reopening still running on its thread is bounded by the connect timeout.
    if (!AguardaTrabalhosReconexao((inicio.parametrosBanco().connectTimeout + 6) * 1000)) {
        // Our connections are closed; leave without waiting for the client library's threads.
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    sessao().limpa();
    return rc;
}
