/*
 * Builds and prints the cash statement. ImprimeExtratoCaixa passes the cash book's rows through a
 * report adapter that orders them by IDCONTA and skips rows where LinhaSintetica holds. It seeds
 * the running subtotals with the previous balance and answers the report's named variables from
 * the totals and the searched dates. TFextratocaixa is the options dialog: each print button reads
 * the radio choices and the checkbox into an OpcoesExtratoCaixa. It then hands the cash book's
 * sqlconta, totals and last search period to that function.
 */
#include "accounts/uFextratocaixa.h"

#include "accounts/caixadinheiro.h"
#include "accounts/upesqconta.h"
#include "core/formato.h"
#include "core/memdataset.h"
#include "core/relatorios.h"
#include "core/report/reportmemdataset.h"
#include "core/ufuncoes.h"
#include "core/ui/paginakit.h"
#include "core/ui/urelatorio.h"
#include "shell/trataexcecao.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Two choices give four layouts: mil with extendido gives extratocaixa4, mil alone extratocaixa2,
// extendido alone extratocaixa3, and neither gives extratocaixa.
QString LayoutExtratoCaixa(bool mil, bool extendido) {
    if (mil)
        return extendido ? QStringLiteral("extratocaixa4.lrf") : QStringLiteral("extratocaixa2.lrf");
    return extendido ? QStringLiteral("extratocaixa3.lrf") : QStringLiteral("extratocaixa.lrf");
}

bool ImprimeExtratoCaixa(const MemDataSet& linhas, const TotaisExtrato& totais, const QDate& inicio,
                         const QDate& fim, const OpcoesExtratoCaixa& opcoes,
                         const std::function<void(const QString& pdf)>& enviaWhatsApp) {
    // totalRegistros counts the whole result, so an empty search stops here before a PDF path is
    // made or a report is built.
    if (linhas.totalRegistros() == 0) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para impressão"), QStringLiteral("Atenção"));
        return false;
    }
    // This path decides two things later: a non-empty one makes the run write the file without
    // showing it, and it is the file handed to the WhatsApp send.
    const QString pdf = RelatorioPagina::pdf(QStringLiteral("REL_CAIXA"), opcoes.whatsApp, opcoes.editar);
    // The adapter reads linhas without changing it; order and exclusion are set first, and
    // recarrega runs after both so the subtotals below see the filtered, ordered rows.
    RelatorioMemDataSet dados(QStringLiteral("sqlconta"), linhas);
    dados.defineOrdem(QStringLiteral("IDCONTA"));
    dados.defineExclusao([](const MemDataSet& d, int r) { return LinhaSintetica(d, r); });
    dados.recarrega();
    PreencheSubtotaisRelatorio(dados, CaixaDinheiro::PoliticaRelatorio(), totais.anterior);
    // Computed once, outside the handler, so every lookup of SAtualR during the run returns the
    // same value.
    const SaldoExtrato atual = totais.atual();
    Report r;
    r.addDataset(dados);
    // Shared variables from ValorVariavelRelatorio are tried first; a name matched neither there
    // nor below answers nullopt and is left unresolved by this handler.
    r.setValueHandler([&](const QString& n) -> std::optional<QVariant> {
        QVariant v;
        if (ValorVariavelRelatorio(n, v))
            return v;
        // Names compare without case, so "DataFinlanc" also answers "DataFinLanc".
        const auto eh = [&](const char* nome) { return n.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0; };
        if (eh("NomeRel"))
            return QStringLiteral("Caixa Diario");
        // An invalid date prints as empty text instead of a formatted date.
        if (eh("DataIniLanc"))
            return inicio.isValid() ? ptbr::formataData(inicio) : QString();
        if (eh("DataFinlanc"))
            return fim.isValid() ? ptbr::formataData(fim) : QString();
        if (eh("SAnteriorR"))
            return QVariant::fromValue(totais.anterior.valor);
        if (eh("CreditosR"))
            return QVariant::fromValue(totais.creditos.valor);
        if (eh("DebitosR"))
            return QVariant::fromValue(totais.debitos.valor);
        if (eh("SAtualR"))
            return QVariant::fromValue(atual.valor);
        return std::nullopt;
    });
    const bool rodou = ImprimeRelatorio(r, LayoutExtratoCaixa(opcoes.mil, opcoes.extendido), opcoes.editar, pdf,
                                        !pdf.isEmpty());
    // The callback may be empty; the send runs only after a successful run that produced a file
    // path.
    if (rodou && !pdf.isEmpty() && enviaWhatsApp)
        enviaWhatsApp(pdf);
    return rodou;
}

TFextratocaixa::TFextratocaixa(TFpesqConta& caixa, QWidget* parent) : QDialog(parent), caixa_(caixa) {
    setObjectName(QStringLiteral("Fextratocaixa"));
    setWindowTitle(QStringLiteral("Extrato de Caixa"));
    auto* raiz = new QVBoxLayout(this);
    const auto grupo = [&](const QString& titulo, const QString& nome, QRadioButton*& a, const QString& ta,
                           QRadioButton*& b, const QString& tb) {
        auto* g = new QGroupBox(titulo, this);
        g->setObjectName(nome);
        auto* l = new QHBoxLayout(g);
        a = new QRadioButton(ta, g);
        b = new QRadioButton(tb, g);
        l->addWidget(a);
        l->addWidget(b);
        raiz->addWidget(g);
    };
    grupo(QStringLiteral("Mostra preço do mil ?"), QStringLiteral("rgMil"), rbMilSim, QStringLiteral("Sim"), rbMilNao,
          QStringLiteral("Não"));
    grupo(QStringLiteral("Estilo impressão ?"), QStringLiteral("rgEstilo"), rbNormal, QStringLiteral("Normal"),
          rbExtendido, QStringLiteral("Extendido"));
    rbMilNao->setChecked(true);
    rbNormal->setChecked(true);
    cbWhatsApp = new QCheckBox(QStringLiteral("Enviar WhatsApp?"), this);
    cbWhatsApp->setObjectName(QStringLiteral("cbWhatsApp"));
    raiz->addWidget(cbWhatsApp);
    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    bImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    bImprimir->setObjectName(QStringLiteral("bImprimir"));
    bEditar = new QPushButton(QStringLiteral("Editar"), this);
    bEditar->setObjectName(QStringLiteral("bEditar"));
    // Only the user named ADMIN can click Editar; Imprime checks the name again, so an editor
    // request from anyone else does nothing.
    bEditar->setEnabled(sessao().NomeUsuario == u"ADMIN");
    if (!bEditar->isEnabled())
        bEditar->setToolTip(QStringLiteral("Somente o usuário ADMIN edita o layout."));
    bSair = new QPushButton(QStringLiteral("&Sair"), this);
    bSair->setObjectName(QStringLiteral("bSair"));
    // No button is auto-default, so Enter triggers only bImprimir, made the default below.
    for (QPushButton* b : {bImprimir, bEditar, bSair}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    bImprimir->setDefault(true);
    // The default send passes no message text and uses this dialog as parent.
    enviaWhatsApp = [this](const QString& pdf) { EnviaRelatorioWhatsApp(pdf, QString(), this); };
    // Both print buttons share Imprime; only the editor flag differs.
    connect(bImprimir, &QPushButton::clicked, this, Protege([this] { Imprime(false); }));
    connect(bEditar, &QPushButton::clicked, this, Protege([this] { Imprime(true); }));
    connect(bSair, &QPushButton::clicked, this, &QDialog::reject);
}

void TFextratocaixa::Imprime(bool editar) {
    if (editar && sessao().NomeUsuario != u"ADMIN")
        return;
    OpcoesExtratoCaixa o;
    o.mil = rbMilSim->isChecked();
    o.extendido = rbExtendido->isChecked();
    o.whatsApp = cbWhatsApp->isChecked();
    o.editar = editar;
    // The result is ignored and nothing closes the dialog, so several prints can follow one
    // another.
    ImprimeExtratoCaixa(caixa_.sqlconta, caixa_.totais(), caixa_.inicioBusca(), caixa_.fimBusca(), o, enviaWhatsApp);
}
