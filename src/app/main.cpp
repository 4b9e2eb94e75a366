// Start of the program: settings, the database, then the main window.
// The login and the company checks of a full start-up come in with their own screens; until then
// the window opens with no user, so only the actions open to every user are available.

#include "accounts/upesqcaixaouro.h"
#include "accounts/upesqconta.h"
#include "accounts/ucontaclientes.h"
#include "accounts/uapuracaocontas.h"
#include "accounts/ulancclientes.h"
#include "core/configuracao.h"
#include "core/configuracaolocal.h"
#include "core/db/database.h"
#include "core/estatisticasindices.h"
#include "core/inicio.h"
#include "core/mensagens.h"
#include "core/parametrosempresa.h"
#include "core/senhas.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/mensagensqt.h"
#include "core/ui/carregaimagem.h"
#include "core/ui/focusmanager.h"
#include "core/ui/gerarplanilha.h"
#include "core/ui/uaguarde.h"
#include "core/ui/uftpdownload.h"
#include "core/ui/uticketimp.h"
#include "accounts/udespesa.h"
#include "payorders/pesqop.h"
#include "shell/uauditoria.h"
#include "shell/udatalanc.h"
#include "shell/uempresa.h"
#include "shell/ufsequencias.h"
#include "shell/uoperador.h"
#include "shell/backupatualizacao.h"
#include "shell/parametros.h"
#include "shell/sinaisencerramento.h"
#include "shell/trataexcecao.h"
#include "shell/uajustalanc.h"
#include "shell/uatualizafechvenda.h"
#include "shell/umanutencaotipoconta.h"
#include "shell/uContasrestritas.h"
#include "shell/uconfigurar.h"
#include "shell/upessoa.h"
#include "shell/uprincipal.h"
#include "shell/usenha.h"
#include "shell/ureconectarrede.h"
#include "whatsapp/enviorelatoriowhatsapp.h"
#include "whatsapp/uwappcontato.h"
#include "whatsapp/uwappqrcode.h"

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

void preparaSessao(const QString& pasta, const Configuracao& configuracao, const ConfiguracaoBanco& banco)
{
    Sessao& s = sessao();
    s.PastaSistema = pasta;
    s.NomeConfiguracao = QFileInfo(configuracao.arquivoInstalacao()).completeBaseName();
    s.ArquivoConfiguracao = configuracao.arquivoInstalacao();
    s.ArquivoExecutavel = QCoreApplication::applicationFilePath();
    s.NomeExecutavel = QFileInfo(s.ArquivoExecutavel).fileName().toUpper();
    s.VersaoSistema = QString::fromLatin1(TARVO_VERSAO);
    s.Terminal = NomeComputador();
    s.UsuarioWindows = usuarioSistema();
    s.ArquivoIniUsuario = QStringLiteral("Temp/") + s.UsuarioWindows + QStringLiteral(".ini");
    s.FormatoDataSQL = QStringLiteral("yyyy-mm-dd");
    s.HostBanco = banco.embutido ? QString() : banco.params.host;
    s.CodEmpresa = QStringLiteral("1");
    s.DataLancamento = QDate::currentDate();
    s.DataDigitacao = QDate::currentDate();
    s.PastaLayouts = pasta + QStringLiteral("LayOuts/");
    s.PastaPDF = pasta + QStringLiteral("PDF/");
    s.PastaSqlLog = pasta + QStringLiteral("SqlLog/");
    for (const char* sub : {"Temp", "SqlLog", "PDF", "backup", "LayOuts"})
        QDir(pasta).mkpath(QString::fromLatin1(sub));

    // The per-user switches (a new file starts with assay tickets on the text printer) and FTP.
    PreparaConfiguracaoUsuario(ArquivoConfiguracaoUsuario(pasta, s.UsuarioWindows));
    CarregaConfiguracaoLocal(configuracao, s);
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
    AplicacaoProtegida app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarvoPDV"));

    MensagensQt caixas;
    MensagensInstaladas instaladas(caixas);

    // An optional first argument names an alternative installation file in the program folder.
    QString nomeConfiguracao = QStringLiteral("ConfLocais");
    const QStringList args = QApplication::arguments();
    const QString pasta = QApplication::applicationDirPath() + '/';
    if (args.size() > 1 && !args.at(1).startsWith('-') && QFile::exists(pasta + args.at(1) + ".ini"))
        nomeConfiguracao = args.at(1);

    const Configuracao configuracao(pasta, nomeConfiguracao);
    const ConfiguracaoBanco banco = LeConfiguracaoBanco(configuracao);
    preparaSessao(pasta, configuracao, banco);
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
    try {
        {
            // Creates the local database from the baseline when it does not exist yet.
            db::Connection primeira;
            AbreBancoConfigurado(primeira, banco);
        }
        dm.AbreConexoes(banco.params);
        sessao().ConexaoAtiva = true;
    } catch (const std::exception& e) {
        // The settings may be wrong: offer the configuration dialog, then end; the next start
        // uses the corrected settings.
        const QString mensagem = TextoFalhaConexao(e, banco.params);
        MsgAtencao(QStringLiteral("Problema de configuração com banco de dados, Verifique") + mensagem,
                   QStringLiteral("Atenção"));
        AbreConfigurarSemPrincipal();
        mensagens().mostra(Mensagens::Icone::Erro, mensagem, QStringLiteral("Erro"));
        return 1;
    }
    sinais.instala();

    // Brings an older shared database to the current schema version (its own connection).
    ExecutaAtualizacaoBD(banco.params);

    // The control holding the keyboard focus is painted light yellow, program-wide, from the login on.
    TFocusManager destaque(nullptr, QColor(0xFF, 0xFF, 0xA8));

    // The login: without a user logged in the program ends here.
    sessao().DialogoConfirmado = false;
    {
        ServicoLogin servico(dm, mensagens(), sessao().ArquivoConfiguracao, ChaveSenhaConfigurada());
        TFsenha login(servico);
        login.lversao->setText(QStringLiteral("Tarvo Pro Versão : ") + sessao().VersaoSistema);
        login.exec();
    }
    if (!sessao().DialogoConfirmado) {
        sessao().limpa();
        return 0;
    }
    // The workstation's date against the server's and the user's last access; then the access is recorded.
    try {
        const QString recusa = ConfereDatasAcesso(dm, sessao(), QDate::currentDate());
        if (!recusa.isEmpty()) {
            MsgAtencao(recusa, QStringLiteral("Data inválida"));
            sessao().limpa();
            return 0;
        }
    } catch (const std::exception& e) {
        MsgErro(TextoExcecao(e), QStringLiteral("Erro"));
        sessao().limpa();
        return 1;
    }
    RegistraUltimoAcesso(dm, sessao().CodUsuario);

    // Index statistics go stale as the ledger grows: recomputed once a day, off the user's way.
    TarefaEstatisticasIndices estatisticas;
    estatisticas.inicia(banco.params, pasta + QStringLiteral("EstatisticasIndices.ini"));

    EnvioReciboWhatsApp envioRecibos;
    servicosTicket().whatsapp = &envioRecibos;
    EnvioPlanilhaWhatsApp envioPlanilhas;
    servicosPlanilha().whatsapp = &envioPlanilhas;

    RegistraTelasCadastro();
    RegistraTelaDespesa();
    TFprincipal::registraRotina(QStringLiteral("actK012"), [](TFprincipal& p) { AbreContatosWhatsApp(&p); });
    TFprincipal::registraTela(QStringLiteral("actK015"), [](TFprincipal& p) { return new TFwappqrcode(&p); });
    RegistraBackupAtualizacao();
    TFprincipal::registraTela(QStringLiteral("actK016"), [](TFprincipal& p) { return new TFAtualizaFechVenda(&p); });
    TFprincipal::registraTela(QStringLiteral("actK017"), [](TFprincipal& p) { return new TFManutencaoTipoConta(&p); });
    TFprincipal::registraTela(QStringLiteral("actK018"), [](TFprincipal& p) { return new TFAjustaLanc(&p); });
    TFprincipal::registraTela(QStringLiteral("actK013"), [](TFprincipal& p) { return CriaContasRestritas(&p); });
    TFprincipal::registraTela(QStringLiteral("actL005"), [](TFprincipal& p) { return CriaPesqOP(&p); });
    TFprincipal::registraTela(QStringLiteral("actL002"), [](TFprincipal& p) { return CriaLancamentoClientes(&p); });
    RegistraTelaPesqConta();
    RegistraTelaContaClientes();
    RegistraTelaApuracaoContas();
    RegistraTelaPesqCaixaOuro();
    RegistraParametros();
    RegistraConfigurar();
    RegistraTelasUsuarios();
    RegistraTelaEmpresa();
    RegistraSequencias();
    RegistraAuditoria();
    RegistraDataLancamento();
    try {
        parametros::CarregaParametros(dm, sessao());
    } catch (const std::exception& e) {
        MsgErro(TextoExcecao(e), QStringLiteral("Parametros do Sistema"));
    }

    auto janela = std::make_unique<TFprincipal>();
    janela->parametrosBanco = banco.params;
    TFprincipal* const principal = janela.get();
    DefinePermissaoContatosWhatsApp(
        [principal] { return principal->direitosAplicados().habilita(QStringLiteral("actK012")); });
    janela->setWindowTitle(QStringLiteral("Tarvo PDV (Análise de Ouro) Versão : ") + sessao().VersaoSistema);
    aoSinal = [principal](int s) { principal->EncerraPorSinal(s); };
    if (sinalPendente != 0) // asked to end during the start-up: end as soon as the loop runs
        QTimer::singleShot(0, principal, [principal, s = sinalPendente] { principal->EncerraPorSinal(s); });
    janela->IniciaPrincipal();
    try {
        AuditaDataLancamento(dm, sessao(), QDate::currentDate());
    } catch (const std::exception& e) {
        MsgErro(TextoExcecao(e), QStringLiteral("Erro"));
    }
    try {
        dm.AbreEmpresa(sessao().CodEmpresa);
        LoadPictureFromBlob(dm.qrempresas.encontrada ? std::optional<QByteArray>(dm.qrempresas.LOGO) : std::nullopt,
                            *principal->logoempresa);
    } catch (const std::exception& e) {
        qWarning("company logo: %s", e.what());
    }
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
    if (!AguardaTrabalhosReconexao((banco.params.connectTimeout + 6) * 1000)) {
        // Our connections are closed; leave without waiting for the client library's threads.
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    sessao().limpa();
    return rc;
}
