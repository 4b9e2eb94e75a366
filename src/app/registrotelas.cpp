/*
 * Fills the name-keyed tables that the main window and the named-screen registry read later;
 * nothing opens here. Each registraTela pairs an action name with a factory that builds its window
 * on the main window. Each registraRotina runs code instead of returning a window. The Registra*
 * calls do the same inside the libraries that build those screens. The last part fills the
 * start-up hooks and the named openers that AbreTela looks up.
 */
#include "app/registrotelas.h"

#include "accounts/uExtratoConjunto.h"
#include "accounts/uapuracaocontas.h"
#include "accounts/ucontaclientes.h"
#include "accounts/udespesa.h"
#include "accounts/ufestatiscacliente.h"
#include "accounts/ulanccasa.h"
#include "accounts/ulancclientes.h"
#include "accounts/umovimentoconta.h"
#include "accounts/upesqcaixaouro.h"
#include "accounts/upesqconta.h"
#include "accounts/upesqcontaDespesas.h"
#include "accounts/upesqcontaapagada.h"
#include "accounts/upesqcontafuncionarios.h"
#include "accounts/urelcontalancdata.h"
#include "core/abretela.h"
#include "gold/UFanaliselacavulco.h"
#include "gold/UFanalize_movimento.h"
#include "gold/uanalize.h"
#include "gold/uconferencia_analize.h"
#include "gold/ucotacaomedia.h"
#include "gold/ufrentecaixa.h"
#include "gold/upesquisaentradaouro.h"
#include "gold/upesquisaentradaourosaldos.h"
#include "gold/ureimprimeanalizeouro.h"
#include "payorders/pesqop.h"
#include "payorders/pesqopsliquidacao.h"
#include "shell/backupatualizacao.h"
#include "shell/inicioprincipal.h"
#include "shell/parametros.h"
#include "shell/uContasrestritas.h"
#include "shell/uajustalanc.h"
#include "shell/uatualizafechvenda.h"
#include "shell/uauditoria.h"
#include "shell/uconfigurar.h"
#include "shell/udatalanc.h"
#include "shell/uempresa.h"
#include "shell/ufsequencias.h"
#include "shell/umanutencaotipoconta.h"
#include "shell/uoperador.h"
#include "shell/upesqoperador.h"
#include "shell/upessoa.h"
#include "shell/uprincipal.h"
#include "whatsapp/uwappcontato.h"
#include "whatsapp/uwappqrcode.h"

void RegistraTelas() {
    RegistraTelasCadastro();
    RegistraTelaDespesa();
    RegistraFrenteCaixa();
    RegistraTelaMovimentoConta();
    // actK012 is a routine rather than a screen: it opens the WhatsApp contacts over the main
    // window and returns nothing. main checks rights on this same action name to allow the
    // contacts.
    TFprincipal::registraRotina(QStringLiteral("actK012"), [](TFprincipal& p) { AbreContatosWhatsApp(&p); });
    // Each factory receives the main window and returns a new window with it as parent.
    TFprincipal::registraTela(QStringLiteral("actK015"), [](TFprincipal& p) { return new TFwappqrcode(&p); });
    RegistraBackupAtualizacao();
    TFprincipal::registraTela(QStringLiteral("actK016"),
                              [](TFprincipal& p) { return new TFAtualizaFechVenda(&p); });
    TFprincipal::registraTela(QStringLiteral("actK017"),
                              [](TFprincipal& p) { return new TFManutencaoTipoConta(&p); });
    TFprincipal::registraTela(QStringLiteral("actK018"), [](TFprincipal& p) { return new TFAjustaLanc(&p); });
    // Some factories go through a Cria* function of their library instead of constructing the
    // window directly.
    TFprincipal::registraTela(QStringLiteral("actK013"),
                              [](TFprincipal& p) { return CriaContasRestritas(&p); });
    TFprincipal::registraTela(QStringLiteral("actL005"), [](TFprincipal& p) { return CriaPesqOP(&p); });
    TFprincipal::registraTela(QStringLiteral("actP010"),
                              [](TFprincipal& p) { return CriaPesqOpsLiquidacao(&p); });
    TFprincipal::registraTela(QStringLiteral("actL002"),
                              [](TFprincipal& p) { return CriaLancamentoClientes(&p); });
    RegistraTelaPesqConta();
    RegistraTelaContaClientes();
    RegistraTelaApuracaoContas();
    // This registers the "Lançamentos x Data" report (actK006).
    RegistraTelaLancamentosData();
    RegistraTelaContasApagadas();
    RegistraTelaEstatisticaCliente();
    RegistraTelaExtratoConjunto();
    RegistraTelaPesqCaixaOuro();
    RegistraTelaEntradaOuro();
    RegistraTelaSaldosFornecedores();
    RegistraLancamentosCasa();
    RegistraTelaContaFuncionarios();
    RegistraTelaContaDespesas();
    RegistraParametros();
    RegistraConfigurar();
    RegistraTelasUsuarios();
    RegistraTelaEmpresa();
    RegistraSequencias();
    RegistraAuditoria();
    RegistraDataLancamento();
    RegistraTelasAnalise();
    RegistraTelasAnalisesGravadas();
    RegistraTelaAnaliseAvulsa();
    RegistraTelasMovimentoAnalise();
    RegistraConferenciaAnalise();
    // The start-up's hooks: the company register for a company without CNPJ, the long-lived user
    // search and average-quotation windows, and the assay screen of the analysis-only mode.
    RegistraCadastroEmpresaInicio(
        [](TFprincipal& p, const QString& codEmpresa) { return AbreEmpresa(codEmpresa, &p); });
    // The user search is created only while FPesqOperador() returns null, so later requests leave
    // the one existing window in place. The arguments are ignored.
    RegistraAbreTela(QStringLiteral("FPesqOperador"), [](QWidget* pai, const QVariantMap&) {
        if (FPesqOperador() == nullptr)
            CriaFPesqOperador(pai);
    });
    // Unlike the user search, the average-quotation window is created on every request.
    RegistraAbreTela(QStringLiteral("Fcotacaomedia"),
                     [](QWidget* pai, const QVariantMap&) { CriaCotacaoMedia(pai); });
    // This acts only when the parent is the main window; with any other parent nothing opens.
    RegistraAbreTela(QStringLiteral("SomenteAnalise"), [](QWidget* pai, const QVariantMap&) {
        if (auto* p = qobject_cast<TFprincipal*>(pai))
            AbreAnaliseSomente(*p);
    });
}
