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

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

using FabricaDialogo = std::function<QWidget*()>;

inline QList<QPair<QString, FabricaDialogo>> DialogosDasTelas(TFprincipal& principal) {
    return {
        {"TFlancClientes", [&] { return new TFlancClientes(&principal); }},
        {"TFLancZerarConta", [&] { return new TFLancZerarConta(&principal); }},
        {"TFListaFechVenda", [&] { return new TFListaFechVenda(&principal); }},
        {"TFMovimentoPrecoVenda", [&] { return new TFMovimentoPrecoVenda(&principal); }},
        {"TFconferencia_analize", [&] { return new TFconferencia_analize(&principal); }},
        {"TFlancFechamento", [&] { return new TFlancFechamento(&principal); }},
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
