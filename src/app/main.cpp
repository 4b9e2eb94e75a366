// Start of the program: settings, the database, then the main window.
// The login and the company checks of a full start-up come in with their own screens; until then
// the window opens with no user, so only the actions open to every user are available.

#include "accounts/ulancclientes.h"
#include "core/configuracao.h"
#include "core/db/database.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/mensagensqt.h"
#include "core/ui/gerarplanilha.h"
#include "core/ui/uftpdownload.h"
#include "core/ui/uticketimp.h"
#include "shell/trataexcecao.h"
#include "shell/uContasrestritas.h"
#include "shell/uprincipal.h"
#include "whatsapp/enviorelatoriowhatsapp.h"
#include "whatsapp/uwappcontato.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString usuarioSistema()
{
    QString u = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
    u.remove(' ');
    return u.isEmpty() ? QStringLiteral("usuario") : u;
}

void preparaSessao(const QString& pasta, const Configuracao& configuracao, const ConfiguracaoBanco& banco)
{
    Sessao& s = sessao();
    s.PastaSistema = pasta;
    s.NomeConfiguracao = QFileInfo(configuracao.arquivoInstalacao()).completeBaseName();
    s.ArquivoConfiguracao = configuracao.arquivoInstalacao();
    s.ArquivoExecutavel = QCoreApplication::applicationFilePath();
    s.NomeExecutavel = QFileInfo(s.ArquivoExecutavel).fileName().toUpper();
    s.VersaoSistema = QStringLiteral("0.1.0.0");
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
        mensagens().mostra(Mensagens::Icone::Erro, QString::fromUtf8(e.what()), QStringLiteral("Erro"));
        return 1;
    }

    EnvioReciboWhatsApp envioRecibos;
    servicosTicket().whatsapp = &envioRecibos;
    EnvioPlanilhaWhatsApp envioPlanilhas;
    servicosPlanilha().whatsapp = &envioPlanilhas;

    TFprincipal::registraRotina(QStringLiteral("actK012"), [](TFprincipal& p) { AbreContatosWhatsApp(&p); });
    TFprincipal::registraTela(QStringLiteral("actK013"), [](TFprincipal& p) { return CriaContasRestritas(&p); });
    TFprincipal::registraTela(QStringLiteral("actL002"), [](TFprincipal& p) { return CriaLancamentoClientes(&p); });

    TFprincipal janela;
    janela.parametrosBanco = banco.params;
    DefinePermissaoContatosWhatsApp(
        [&janela] { return janela.direitosAplicados().habilita(QStringLiteral("actK012")); });
    janela.setWindowTitle(banco.embutido ? QStringLiteral("TarvoPDV - %1").arg(banco.params.database)
                                         : QStringLiteral("TarvoPDV - %1:%2 - %3")
                                               .arg(banco.params.host)
                                               .arg(banco.params.port)
                                               .arg(banco.params.database));
    janela.IniciaPrincipal();
    janela.showMaximized();
    const int rc = app.exec();
    sessao().limpa();
    return rc;
}
