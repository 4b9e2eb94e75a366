/*
 * Implements the start-up sequence's screen hooks on the main window: each override forwards to a
 * TFprincipal member or to a dialog or helper (configuration, database creation under the wait
 * window, schema upgrade, login). The company register for a company without CNPJ is one
 * process-wide callable; RegistraCadastroEmpresaInicio replaces it, and cadastroEmpresa calls it
 * or returns false when none is set. The constructor registers the wait picture's resources once
 * per process, however many objects are built.
 */
#include "shell/inicioprincipal.h"

#include "core/abretela.h"
#include "core/login.h"
#include "core/senhas.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/carregaimagem.h"
#include "shell/uconfigurar.h"
#include "shell/upesqcli.h"
#include "shell/uprincipal.h"
#include "shell/usenha.h"

#include <QDebug>
#include <QLabel>
#include <QTimer>
#include <mutex>

// The wait picture is written from the embedded resources before the first wait window exists.
// Q_INIT_RESOURCE must be used outside any namespace.
static void registraRecursosInicio() {
    Q_INIT_RESOURCE(aguarde);
}

namespace {

// A function-local static is built on first use, so a registration made from main() does not
// depend on the order in which translation units initialise.
CadastroEmpresaInicio& cadastroEmpresaRegistrado() {
    static CadastroEmpresaInicio c;
    return c;
}

} // namespace

void RegistraCadastroEmpresaInicio(CadastroEmpresaInicio cadastro) {
    // A later registration replaces the earlier one; only the last one is called.
    cadastroEmpresaRegistrado() = std::move(cadastro);
}

TelasPrincipal::TelasPrincipal(TFprincipal& principal) : principal_(principal) {
    // call_once registers the resources exactly once, even when several TelasPrincipal objects are
    // constructed or construction races between threads.
    static std::once_flag feito;
    std::call_once(feito, registraRecursosInicio);
}

void TelasPrincipal::configuracao() {
    AbreConfigurarSemPrincipal();
}

void TelasPrincipal::criaBanco(const std::function<void()>& cria) {
    ExecutaComAguarde(QStringLiteral("Criando Base de dados"), cria);
}

void TelasPrincipal::atualizaBanco(const db::ConnectionParams& params) {
    ExecutaAtualizacaoBD(params, nullptr, opcoesAtualizacao);
}

bool TelasPrincipal::login() {
    ServicoLogin servico(DM(), mensagens(), sessao().ArquivoConfiguracao, ChaveSenhaConfigurada());
    TFsenha janela(servico);
    janela.lversao->setText(QStringLiteral("Tarvo Pro Versão : ") + sessao().VersaoSistema);
    // The result is read from the session's DialogoConfirmado after the modal dialog returns, not
    // from exec().
    janela.exec();
    return sessao().DialogoConfirmado;
}

bool TelasPrincipal::cadastroEmpresa(const QString& codEmpresa) {
    const CadastroEmpresaInicio& c = cadastroEmpresaRegistrado();
    // An empty std::function counts as a cancelled register, so the start-up treats the company as
    // still lacking its CNPJ.
    return c ? c(principal_, codEmpresa) : false;
}

void TelasPrincipal::titulo(const QString& caption) {
    principal_.setWindowTitle(caption);
}

void TelasPrincipal::empresa(const QString& nome) {
    principal_.lblEmpresa->setText(nome);
}

void TelasPrincipal::logo(const std::optional<QByteArray>& imagem) {
    LoadPictureFromBlob(imagem, *principal_.logoempresa);
}

void TelasPrincipal::menusUsuario() {
    principal_.Menus_usuario();
}

bool TelasPrincipal::podeAlterarDataLancamento() {
    // The right is taken from the main window's applied rights, looked up by that action name.
    return principal_.direitosAplicados().habilita(QStringLiteral("actL008"));
}

void TelasPrincipal::mostraDataLancamento() {
    principal_.MostraDataLancamento();
}

void TelasPrincipal::iniciaPrincipal() {
    principal_.IniciaPrincipal();
}

void TelasPrincipal::criaJanelas() {
    // The account picker is built first, then the two windows registered by name; a name with no
    // registration creates nothing.
    CriaFPesqCli(&principal_);
    AbreTela(QStringLiteral("FPesqOperador"), &principal_);
    AbreTela(QStringLiteral("Fcotacaomedia"), &principal_);
}

void TelasPrincipal::iniciaRelogio() {
    principal_.Timer2->start();
}

void TelasPrincipal::somenteAnalise() {
    // A missing analysis screen is only logged; this method still returns normally to the
    // start-up.
    if (!AbreTela(QStringLiteral("SomenteAnalise"), &principal_))
        qWarning("Modo somente análise: a tela de análise não está disponível.");
}
