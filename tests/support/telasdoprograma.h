#pragma once
// The dialogs the program's screens open (posting, closing, order entry, contacts...), made as
// their screens make them, for the sweeps that open every screen of the program. Each entry is
// made again on every call of its function, over the main window `principal`.

#include "accounts/ulancclientes.h"
#include "accounts/ulanczerarconta.h"
#include "accounts/ulistafechvenda.h"
#include "accounts/umovimentoprecovenda.h"
#include "core/ufuncoes.h"
#include "core/udm.h"
#include "core/mensagens.h"
#include "core/ui/gerarplanilha.h"
#include "core/ui/uftpdownload.h"
#include "gold/UFanaliselacavulco.h"
#include "gold/uanlizecotacao.h"
#include "gold/uconferencia_analize.h"
#include "gold/ucotacao.h"
#include "gold/ulancfechamento.h"
#include "gold/ulancmanutencaoconta.h"
#include "gold/ulanctickets.h"
#include "payorders/pesqopfavorecidos.h"
#include "payorders/pesqopliquidacao.h"
#include "payorders/servicosop.h"
#include "shell/udatalanc.h"
#include "shell/upesqcli.h"
#include "shell/uprincipal.h"
#include "whatsapp/uwappcontato.h"
#include "whatsapp/uwappcontatoincluir.h"
#include "whatsapp/uwappmensagem.h"

#include "app/registrotelas.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// What the sweeps open every screen on: a fresh database with one client (code 30), ADMIN of
// company 1, every screen registered, message boxes answered by `msg`.
struct AmbienteDasTelas {
    QTemporaryDir pasta;
    std::unique_ptr<TestDatabase> base;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<MensagensInstaladas> instaladas;

    void abre(ScriptedMensagens& msg) {
        base = std::make_unique<TestDatabase>();
        dm = std::make_unique<TDM>();
        dm->AbreConexoes(base->params());
        instaladas = std::make_unique<MensagensInstaladas>(msg);
        base->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, fisjur) values "
                      "('1', '30', 'C', 'CLIENTE 30', '2', '2')");
        // The optional controls shown: the day's quotation and the retention of the assays.
        base->executa("update or insert into parametros (codempresa, utilizacotacaoanalize, mostraretencaoanalise) "
                      "values ('1', 'S', 'S') matching (codempresa)");
        sessao().limpa();
        sessao().CodEmpresa = "1";
        sessao().Terminal = "TESTE";
        sessao().PastaSistema = pasta.path() + '/';
        // As the program starts: the user's settings in the folder's "Temp".
        QDir(pasta.path()).mkpath(QStringLiteral("Temp"));
        sessao().ArquivoIniUsuario = QStringLiteral("Temp/ADMIN.ini");
        sessao().NomeUsuario = "ADMIN";
        sessao().CodUsuario = "1";
        sessao().LibVisualizaRetencao = true;
        sessao().DataLancamento = QDate::currentDate();
        sessao().DataDigitacao = QDate::currentDate();
        dm->AbreEmpresa("1");
        dm->AbreParametros("1");
        TFprincipal::limpaRegistros();
        RegistraTelas();
    }

    void fecha() {
        TFprincipal::limpaRegistros();
        instaladas.reset();
        dm.reset();
        base.reset();
        sessao().limpa();
    }
};

using FabricaDialogo = std::function<QWidget*()>;

inline QList<QPair<QString, FabricaDialogo>> DialogosDasTelas(TFprincipal& principal) {
    return {
        {"TFlancClientes", [&] { return new TFlancClientes(&principal); }},
        {"TFlancClientes (ouro)",
         [&] {
             // A gold posting, as the cashier chooses it: gross weight and purity open.
             auto* d = new TFlancClientes(&principal);
             d->cbtipolanc->setCurrentIndex(1);
             return d;
         }},
        {"TFLancZerarConta", [&] { return new TFLancZerarConta(&principal); }},
        {"TFListaFechVenda", [&] { return new TFListaFechVenda(&principal); }},
        {"TFMovimentoPrecoVenda", [&] { return new TFMovimentoPrecoVenda(&principal); }},
        {"TFconferencia_analize", [&] { return new TFconferencia_analize(&principal); }},
        {"TFlancFechamento",
         [&] {
             // As the gold-entry file opens it: a money closing, gross weight and purity hidden.
             auto* d = new TFlancFechamento(&principal);
             d->OperacaoLanc = QStringLiteral("F");
             d->PreparaFichaOuro(QString(), QString());
             return d;
         }},
        {"Tfanlizecotacao", [&] { return new Tfanlizecotacao(&principal); }},
        {"TFlanctickets", [&] { return new TFlanctickets(&principal); }},
        {"TFCotacao", [&] { return new TFCotacao(&principal); }},
        {"TFLancManutencaoConta", [&] { return new TFLancManutencaoConta(&principal); }},
        {"TFanaliselacavulco", [&] { return new TFanaliselacavulco(&principal); }},
        {"TFdatalanc", [&] { return new TFdatalanc(&principal); }},
        {"TFPesqCli", [&] { return new TFPesqCli(&principal); }},
        {"TFcontaclientesLoc", [&] { return new TFcontaclientesLoc(&principal); }},
        {"TFrmPesqOPFavorecidos", [&] { return new TFrmPesqOPFavorecidos(&principal); }},
        {"TFrmPesqOPLiquidacao",
         [&] {
             static ServicosOP servicos(DM(), mensagens(), sessao());
             return new TFrmPesqOPLiquidacao(servicos, LiquidacaoOP{}, &principal);
         }},
        {"TFwappmensagem", [&] { return new TFwappmensagem(&principal); }},
        {"TFwappcontatoIncluir", [&] { return new TFwappcontatoIncluir(DM().Con, &principal); }},
        {"TFwappcontato", [&] { return new TFwappcontato(DM().Con, true, &principal); }},
        {"Tfftpdownload", [&] { return new Tfftpdownload(&principal); }},
        {"TfrmGerarPlanilha", [&] { return new TfrmGerarPlanilha(&principal); }},
    };
}
