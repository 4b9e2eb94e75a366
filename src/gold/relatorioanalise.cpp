/*
 * Builds and runs the two assay reports over in-memory datasets. Each printer refuses an empty
 * main dataset and wraps the datasets for the report engine. It sets the price memos in a begin
 * handler and answers the layout's variables in a value handler. That handler tries the shared
 * ValorVariavelRelatorio before its own names, and leaves unknown names to the engine by answering
 * nullopt. executa then prints, to the editor, a PDF or a fixed file, and hands a produced PDF to
 * the WhatsApp callback.
 */
#include "gold/relatorioanalise.h"

#include "core/formato.h"
#include "core/memdataset.h"
#include "core/relatorios.h"
#include "core/report/reportengine.h"
#include "core/report/reporterror.h"
#include "core/report/reportmemdataset.h"
#include "core/ufuncoes.h"
#include "core/ui/paginakit.h"
#include "core/ui/urelatorio.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Variable names match ignoring surrounding blanks and case, so " nomerel " matches "NomeRel".
bool eh(const QString& n, const char* nome) {
    return n.trimmed().compare(QLatin1String(nome), Qt::CaseInsensitive) == 0;
}

// An invalid date, a filter without that bound, prints as empty text.
QString data(const QDate& d) {
    return d.isValid() ? ptbr::formataData(d) : QString();
}

// Runs the layout; the PDF for WhatsApp first, then the send. Errors come back as "Erro: ...".
bool executa(Report& r, const QString& layout, const QString& prefixoPdf, const OpcoesRelatorioAnalise& o) {
    try {
        // With a fixed file the report goes only there, never to the editor, and no send follows.
        if (!o.arquivoPdf.isEmpty())
            return ImprimeRelatorio(r, layout, false, o.arquivoPdf, true);
        const QString pdf = RelatorioPagina::pdf(prefixoPdf, o.whatsApp, o.editar);
        const bool rodou = ImprimeRelatorio(r, layout, o.editar, pdf);
        // The send needs all three: the report ran, a PDF path came back and a callback is set.
        if (rodou && !pdf.isEmpty() && o.enviaWhatsApp)
            o.enviaWhatsApp(pdf);
        return rodou;
    } catch (const std::exception& e) {
        // Every std::exception leaves as one std::runtime_error whose message starts with "Erro:
        // "; the original exception type is not kept.
        throw std::runtime_error((u"Erro: "_s + QString::fromUtf8(e.what())).toStdString());
    }
}

} // namespace

QString TituloPrecoAnalise(bool utilizaCotacao) {
    return utilizaCotacao ? u"Preço Fino"_s : u"Preço Mil"_s;
}

QString CampoPrecoAnalise(const QString& dataset, bool utilizaCotacao) {
    // Example: ("qrtickets", true) gives [qrtickets."PRECOFINO"], the field expression the value
    // memo shows.
    return u"[%1.\"%2\"]"_s.arg(dataset, utilizaCotacao ? u"PRECOFINO"_s : u"PRECOMIL"_s);
}

bool ImprimeAnalisesApagadas(const MemDataSet& qrtickets, const QDate& inicio, const QDate& fim,
                             const QString& usuarioApagou, const OpcoesRelatorioAnalise& o) {
    if (qrtickets.count() == 0) {
        MsgAtencao(textosanalise::SemDadosRelatorio, u"Atenção"_s);
        return false;
    }
    RelatorioMemDataSet dados(u"qrtickets"_s, qrtickets);
    dados.recarrega();
    Report r;
    r.addDataset(dados);
    // The handlers capture the options and the arguments by reference. This holds because executa
    // runs the report before this function returns.
    r.setBeginHandler([&o](Report& rep) {
        rep.setObjectText(u"Memo21"_s, TituloPrecoAnalise(o.utilizaCotacao));
        rep.setObjectText(u"Memo22"_s, CampoPrecoAnalise(u"qrtickets"_s, o.utilizaCotacao));
    });
    // Names found by ValorVariavelRelatorio take precedence over the report's own names below.
    r.setValueHandler([&](const QString& n) -> std::optional<QVariant> {
        QVariant v;
        if (ValorVariavelRelatorio(n, v))
            return v;
        if (eh(n, "NomeRel"))
            return u"Relatório de analise Apagados"_s;
        if (eh(n, "DataIniLanc"))
            return data(inicio);
        if (eh(n, "DataFinlanc"))
            return data(fim);
        if (eh(n, "UsuarioApagou"))
            return usuarioApagou;
        if (eh(n, "Local"))
            return sessao().EndCidadeEmp;
        return std::nullopt;
    });
    return executa(r, u"relanalisemovimentodel.lrf"_s, u"MOVIMENTO_ANALISE_APAGADO"_s, o);
}

bool ImprimeMovimentoAnalise(const MemDataSet& qrtickets, const MemDataSet& qrticketsApagados,
                             const DadosRelatorioMovimento& d, const OpcoesRelatorioAnalise& o) {
    if (qrtickets.count() == 0) {
        MsgAtencao(textosanalise::SemDadosRelatorio, u"Atenção"_s);
        return false;
    }
    RelatorioMemDataSet dados(u"qrtickets"_s, qrtickets);
    dados.recarrega();
    RelatorioMemDataSet apagados(u"qrticketsApagados"_s, qrticketsApagados);
    apagados.recarrega();
    Report r;
    r.addDataset(dados);
    r.addDataset(apagados);
    // Computed once before the run and captured by value, so the "Apagados" band is hidden
    // whenever the archive dataset has no rows.
    const bool comApagados = apagados.rowCount() > 0;
    r.setBeginHandler([&o, comApagados](Report& rep) {
        rep.setObjectText(u"Memo21"_s, TituloPrecoAnalise(o.utilizaCotacao));
        rep.setObjectText(u"Memo59"_s, TituloPrecoAnalise(o.utilizaCotacao));
        rep.setObjectText(u"Memo22"_s, CampoPrecoAnalise(u"qrtickets"_s, o.utilizaCotacao));
        rep.setObjectText(u"Memo68"_s, CampoPrecoAnalise(u"qrticketsApagados"_s, o.utilizaCotacao));
        rep.setBandVisible(u"Apagados"_s, comApagados);
    });
    // All money and weight totals share this two-decimal mask; the purity below uses its own mask
    // with a percent sign.
    const QString dois = u" ,#0.00"_s;
    r.setValueHandler([&](const QString& n) -> std::optional<QVariant> {
        QVariant v;
        if (ValorVariavelRelatorio(n, v))
            return v;
        if (eh(n, "NomeRel"))
            return u"Relatório de analise"_s;
        if (eh(n, "DataIniLanc"))
            return data(d.inicio);
        if (eh(n, "DataFinlanc"))
            return data(d.fim);
        if (eh(n, "Cliente"))
            return d.cliente;
        if (eh(n, "Garimpo"))
            return d.garimpo;
        if (eh(n, "UtlCotacao"))
            return d.utlCotacao;
        if (eh(n, "FinoMedio"))
            return ptbr::formataMascara(d.finoMedio, dois);
        if (eh(n, "TotalFino"))
            return ptbr::formataMascara(d.totalFino, dois);
        if (eh(n, "PesoTotal"))
            return ptbr::formataMascara(d.pesoTotal, dois);
        if (eh(n, "TotalPago"))
            return ptbr::formataMascara(d.totalPago, dois);
        if (eh(n, "TeorMedio"))
            return ptbr::formataMascara(d.teorMedio, u"% ,#0.00"_s);
        if (eh(n, "Local"))
            return sessao().EndCidadeEmp;
        return std::nullopt;
    });
    // Layout and PDF prefix differ from the deleted-assays report; the error handling and the send
    // are the same.
    return executa(r, u"relanalisemovimento.lrf"_s, u"MOVIMENTO_ANALISE"_s, o);
}
