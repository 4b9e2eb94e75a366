/*
 * Builds the "Relatório de OPS" dialog and runs the order statement over the list's TbOp_temp
 * rows. The dialog's two radio groups choose a layout name through LayoutExtratoOps. Each report
 * button then calls ImprimeExtratoOps, which wraps the rows in a report dataset, adds four
 * computed columns per row from CalculaValoresRelatorioOP, and gives the report a handler for
 * variable names. When "Enviar WhatsApp?" is ticked, the output is PDF only, and the file goes to
 * enviaWhatsApp once the report has run.
 */
#include "payorders/uFrelOps.h"

#include "core/extenso.h"
#include "core/memdataset.h"
#include "core/relatorios.h"
#include "core/report/reportmemdataset.h"
#include "core/tickets/templateticket.h"
#include "core/ufuncoes.h"
#include "core/ui/paginakit.h"
#include "core/ui/urelatorio.h"
#include "payorders/pesqop.h"
#include "shell/trataexcecao.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

QString LayoutExtratoOps(int modelo, bool extendido) {
    // Any modelo outside 0..2 falls back to layout 1. So modelo 5 with extendido gives
    // "rel1_extendido.lrf", and modelo 2 without it gives "rel3.lrf".
    const int n = modelo >= 0 && modelo <= 2 ? modelo + 1 : 1;
    return QStringLiteral("rel") + QString::number(n) +
           (extendido ? QStringLiteral("_extendido.lrf") : QStringLiteral(".lrf"));
}

ValoresRelatorioOP CalculaValoresRelatorioOP(const Registro& op) {
    ValoresRelatorioOP v;
    // A NULL VALOR leaves vlrExtenso empty instead of spelling out zero.
    if (!db::isNull(op.valor(QStringLiteral("VALOR"))))
        v.vlrExtenso = ValorPorExtenso(op.decimal(QStringLiteral("VALOR")));
    const QDate emissao = op.dataHora(QStringLiteral("EMISSAO")).date();
    // A NULL or unreadable EMISSAO gives an invalid date, which leaves dataExtenso empty.
    if (emissao.isValid())
        v.dataExtenso = DataPorExtenso(emissao);
    v.referente = ReferenteOrdemPagamento(op);
    v.enderecoCompleto = EnderecoCompletoOrdemPagamento(op);
    return v;
}

Registro RegistroDaLinha(const MemDataSet& ds, int linha) {
    Registro r;
    // Copies every column of row `linha` under its own name, so the helpers can read fields such
    // as VALOR and EMISSAO by name.
    for (int c = 0; c < ds.campoCount(); ++c)
        r.define(ds.campo(c).nome, ds.valor(linha, c));
    return r;
}

bool ImprimeExtratoOps(const MemDataSet& linhas, const QString& layout, bool editar, const QString& pdf,
                       bool somentePdf) {
    RelatorioMemDataSet dados(QStringLiteral("TbOp_temp"), linhas);
    // Reloads before rowCount is read, so the loop and the four columns cover the same rows.
    dados.recarrega();
    QVariantList extenso, data, referente, endereco;
    for (int i = 0; i < dados.rowCount(); ++i) {
        // Report row i is mapped through linhaReal and then visivel to the index RegistroDaLinha
        // reads. The four lists are appended in report-row order, so each defineColuna below lines
        // up value i with report row i.
        const int visivel = linhas.visivel(dados.linhaReal(i));
        const ValoresRelatorioOP v = CalculaValoresRelatorioOP(RegistroDaLinha(linhas, visivel));
        extenso << v.vlrExtenso;
        data << v.dataExtenso;
        referente << v.referente;
        endereco << v.enderecoCompleto;
    }
    dados.defineColuna(QStringLiteral("VLR_EXTENSO"), extenso);
    dados.defineColuna(QStringLiteral("DATA_EXTENSO"), data);
    dados.defineColuna(QStringLiteral("REFERENTE"), referente);
    dados.defineColuna(QStringLiteral("ENDERECOCOMPLETO"), endereco);
    Report r;
    r.addDataset(dados);
    // Program-wide report variables come first. Only a name that ValorVariavelRelatorio does not
    // know is compared, case-insensitively, with NomeRel. Any other name returns nullopt and is
    // left to the report.
    r.setValueHandler([](const QString& n) -> std::optional<QVariant> {
        QVariant v;
        if (ValorVariavelRelatorio(n, v))
            return v;
        if (n.compare(QLatin1String("NomeRel"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Extrato OPS");
        return std::nullopt;
    });
    return ImprimeRelatorio(r, layout, editar, pdf, somentePdf);
}

TFrelOps::TFrelOps(TFrmPesqOP& lista, QWidget* parent) : QDialog(parent), lista_(lista) {
    setObjectName(QStringLiteral("FrelOps"));
    setWindowTitle(QStringLiteral("Relatório de OPS"));
    setWindowFlag(Qt::FramelessWindowHint);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(OpcoesPagina(QStringLiteral("rdmodelo"), QStringLiteral("Modelo de impressão ?"),
                                 {{&rdmodelo[0], QStringLiteral("Modelo 1"), QStringLiteral("rdmodelo1")},
                                  {&rdmodelo[1], QStringLiteral("Modelo 2"), QStringLiteral("rdmodelo2")},
                                  {&rdmodelo[2], QStringLiteral("Modelo 3"), QStringLiteral("rdmodelo3")}},
                                 this));
    raiz->addWidget(OpcoesPagina(QStringLiteral("rdtipo"), QStringLiteral("Estilo de impressão ?"),
                                 {{&rdNormal, QStringLiteral("Normal"), QStringLiteral("rdNormal")},
                                  {&rdExtendido, QStringLiteral("Extendido"), QStringLiteral("rdExtendido")}},
                                 this));
    chkWhatsApp = new QCheckBox(QStringLiteral("Enviar WhatsApp?"), this);
    chkWhatsApp->setObjectName(QStringLiteral("chkWhatsApp"));
    raiz->addWidget(chkWhatsApp);
    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    BREIMPRIMIR = new QPushButton(QStringLiteral("&Imprimir"), this);
    BREIMPRIMIR->setObjectName(QStringLiteral("BREIMPRIMIR"));
    bExportPDF = new QPushButton(QStringLiteral("Exportar PDF"), this);
    bExportPDF->setObjectName(QStringLiteral("bExportPDF"));
    beditar = new QPushButton(QStringLiteral("Editar Layout"), this);
    beditar->setObjectName(QStringLiteral("beditar"));
    // "Editar Layout" is shown only when the session user is ADMIN, compared without case.
    beditar->setVisible(sessao().NomeUsuario.compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0);
    BSAIR = new QPushButton(QStringLiteral("&Sair"), this);
    BSAIR->setObjectName(QStringLiteral("BSAIR"));
    for (QPushButton* b : {BREIMPRIMIR, bExportPDF, beditar, BSAIR}) {
        b->setAutoDefault(true);
        botoes->addWidget(b);
    }
    BREIMPRIMIR->setDefault(true);
    // The default sender, set before the connections so a click always finds one unless it is
    // replaced.
    enviaWhatsApp = [this](const QString& pdf) { EnviaRelatorioWhatsApp(pdf, QString(), this); };
    // The three report buttons share one handler and differ only in the Botao they pass. Each runs
    // inside Protege.
    connect(BREIMPRIMIR, &QPushButton::clicked, this, Protege([this] { BREIMPRIMIRClick(Botao::Imprimir); }));
    connect(bExportPDF, &QPushButton::clicked, this,
            Protege([this] { BREIMPRIMIRClick(Botao::ExportarPdf); }));
    connect(beditar, &QPushButton::clicked, this, Protege([this] { BREIMPRIMIRClick(Botao::Editar); }));
    connect(BSAIR, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrelOps::BREIMPRIMIRClick(Botao botao) {
    int modelo = 0;
    // With no model checked, modelo stays 0 ("Modelo 1").
    for (int i = 0; i < 3; ++i)
        if (rdmodelo[i]->isChecked())
            modelo = i;
    const QString layout = LayoutExtratoOps(modelo, rdExtendido->isChecked());
    const bool editar = botao == Botao::Editar;
    // The ADMIN check is repeated here, so a direct Editar call refuses a non-ADMIN user even
    // though the button is hidden.
    if (editar && sessao().NomeUsuario.compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) != 0)
        return;
    // Opening the layout editor never sends to WhatsApp, even with the box ticked.
    const bool whatsApp = chkWhatsApp->isChecked() && !editar;
    const QString pdf = RelatorioPagina::pdf(QStringLiteral("OPS"), whatsApp, editar);
    // somentePdf is true for a WhatsApp send or for "Exportar PDF", so only "Imprimir" without
    // WhatsApp reaches the preview.
    const bool rodou =
        ImprimeExtratoOps(lista_.TbOp_temp, layout, editar, pdf, whatsApp || botao == Botao::ExportarPdf);
    // The PDF is sent only when the report actually ran and a sender is set.
    if (rodou && whatsApp && enviaWhatsApp)
        enviaWhatsApp(pdf);
}
