/*
 * Prints the receipts and tickets of postings, payment orders, liquidations and gold assays, as a
 * text ticket or through a report layout. An entry point builds the form, sets one document key
 * and either shows it or calls bimprimirClick at once. imprime then loads the rows
 * (carregaRegistro), picks and fetches the layout (nomeLayout, BaixaLayout), and goes to the text
 * path or the report path. Every outside effect (receipt printer, clipboard, preview, printer,
 * PDF, WhatsApp) passes through the ServicosTicket returned by servicosTicket(), so tests can swap
 * them. While a report renders, relatorio_ and via_ carry the current row and copy number to the
 * value handler.
 */
#include "core/ui/uticketimp.h"

#include "core/configuracao.h"
#include "core/relatorios.h"
#include "core/report/reportdataset.h"
#include "core/report/reportdesigner.h"
#include "core/report/reporterror.h"
#include "core/report/reportoutput.h"
#include "core/report/reportpreview.h"
#include "core/tickets/configposprinter.h"
#include "core/tickets/escpos.h"
#include "core/tickets/portaimpressora.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/editortemplate.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The dataset name the receipt layouts read their fields from; frReport1GetValue also asks the
// engine for its current row under this name.
const QString NomeDataset = QStringLiteral("qrimpressao");
// Line break used to join a text ticket's lines and to put a cause on the second line of error
// boxes.
const QString QuebraLinha = QStringLiteral("\r\n");

// ---- The program's own services

// The print dialog opened on `info`; false when the user cancelled.
bool imprimeComDialogo(const RenderedDocument& doc, const QPrinterInfo& info, QWidget* pai) {
    // A document with no pages keeps the printer's own page size; otherwise the first page's size
    // in millimetres is matched to the nearest standard size.
    QPrinter printer(info, QPrinter::HighResolution);
    if (!doc.pages.empty())
        printer.setPageSize(
            QPageSize(doc.pages.front().size, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    printer.setDocName(doc.title);
    QPrintDialog dialogo(&printer, pai);
    // The range is never below 1, so an empty document still gives the dialog a valid range.
    dialogo.setMinMax(1, qMax(1, doc.pageCount()));
    dialogo.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialogo.exec() != QDialog::Accepted)
        return false;
    report::printDocument(doc, printer);
    return true;
}

// Sends a text ticket to the thermal printer using the settings file in the program folder.
class ImpressoraPosPrinter final : public ImpressoraTicket {
public:
    void imprimeTexto(const QString& texto) override {
        // Read at every print, so a changed settings file counts at once.
        const ConfigPosPrinter config =
            leConfigPosPrinter(PastaPrograma() + QString::fromLatin1(NomeArquivoPosPrinter));
        imprimeTextoPosPrinter(config, texto);
    }
};

// Puts the ticket text on the system clipboard for the print monitor.
class AreaTransferenciaQt final : public AreaTransferencia {
public:
    void copia(const QString& texto) override { QGuiApplication::clipboard()->setText(texto); }
};

// The default report side: modal editor windows, the preview, the direct printer and PDF export.
class SaidaRelatorioQt final : public SaidaRelatorio {
public:
    void editaTemplate(const QString& caminho) override {
        EditorTemplateTicket editor(caminho, QApplication::activeWindow());
        editor.exec();
    }
    void editaLayout(Report& relatorio, const QString& caminho) override {
        ReportDesigner designer(relatorio, caminho, QApplication::activeWindow());
        designer.exec();
    }
    bool visualiza(const RenderedDocument& doc, int impressora) override {
        // The preview prints through its print dialog, which opens on the printer chosen for
        // these documents (the user may still pick another); the caller learns whether the user
        // printed (the assay ticket's further copies follow). A print routine someone else
        // installed (tests) is left in place.
        ReportPreview::PrintRoutine anterior = ReportPreview::setPrintRoutine({});
        // Reading the installed routine means swapping in an empty one, so the previous routine is
        // put straight back here.
        ReportPreview::setPrintRoutine(anterior);
        // The destructor puts the previous routine back even if the preview throws, so the dialog
        // routine bound to `info` never outlives this call.
        struct Restaura {
            ReportPreview::PrintRoutine rotina;
            ~Restaura() { ReportPreview::setPrintRoutine(std::move(rotina)); }
        } restaura{anterior};
        const QList<QPrinterInfo> lista = QPrinterInfo::availablePrinters();
        // A routine is installed only when none was there and the index names a listed printer. An
        // index of -1 or out of range leaves the preview's own printing in place.
        if (!anterior && impressora >= 0 && impressora < lista.size()) {
            const QPrinterInfo info = lista.at(impressora);
            ReportPreview::setPrintRoutine(
                [info](const RenderedDocument& d, QWidget* pai) { return imprimeComDialogo(d, info, pai); });
        }
        ReportPreview preview(doc, QApplication::activeWindow());
        preview.exec();
        return preview.printed();
    }
    void imprime(const RenderedDocument& doc, int impressora) override {
        const QList<QPrinterInfo> lista = QPrinterInfo::availablePrinters();
        // An index outside the printer list, -1 included, falls back to the system default
        // printer.
        const QPrinterInfo info = impressora >= 0 && impressora < lista.size()
                                      ? lista.at(impressora)
                                      : QPrinterInfo::defaultPrinter();
        // With no printers installed the default is null, so the failure is raised as a
        // ReportError that bimprimirClick shows.
        if (info.isNull())
            throw ReportError(QStringLiteral("Nenhuma impressora instalada"));
        QPrinter printer(info, QPrinter::HighResolution);
        report::printDocument(doc, printer);
    }
    void exportaPdf(const RenderedDocument& doc, const QString& caminho) override {
        report::exportPdf(doc, caminho);
    }
};

// Shows a print failure as "Erro ao imprimir" with its cause on the next line.
void erroImpressao(const QString& causa) {
    MsgErro(QStringLiteral("Erro ao imprimir") + QuebraLinha + causa, QStringLiteral("Erro"));
}

// The rows of `q` as records and as the report's dataset.
void carregaLinhas(db::Query& q, QList<Registro>& registros, std::unique_ptr<TabelaRelatorio>& tabela) {
    QStringList campos;
    for (int i = 0; i < q.columnCount(); ++i)
        campos << q.columnName(i);
    // Each call builds a new dataset with the query's column names and clears the earlier records,
    // so a second print never mixes in older rows.
    tabela = std::make_unique<TabelaRelatorio>(NomeDataset, campos);
    registros.clear();
    // Code sets where an empty column reads as 0: the payment type (0 deposit) and the Pix key type.
    QList<int> zeroQuandoNulo;
    // Names are matched without regard to case, so a column "tipopagamento" also counts.
    for (int i = 0; i < campos.size(); ++i)
        if (campos.at(i).compare(QLatin1String("TIPOPAGAMENTO"), Qt::CaseInsensitive) == 0 ||
            campos.at(i).compare(QLatin1String("PIXTIPO"), Qt::CaseInsensitive) == 0)
            zeroQuandoNulo << i;
    while (q.next()) {
        Registro r = Registro::daConsulta(q);
        QVariantList linha;
        for (int i = 0; i < q.columnCount(); ++i) {
            db::Value v = q.value(i);
            // The 0 goes into both the record and the dataset row, so a text template and a layout
            // read the same value. Example: a null TIPOPAGAMENTO prints as 0 in both.
            if (db::isNull(v) && zeroQuandoNulo.contains(i)) {
                v = qint64(0);
                r.define(campos.at(i), v);
            }
            linha << db::toVariant(v);
        }
        registros << r;
        tabela->adicionaLinha(linha);
    }
}

// The company row for the layouts' header ("[qrempresas.FANTASIA]", the logo).
std::unique_ptr<TabelaRelatorio> tabelaEmpresa(const RegistroEmpresa& e) {
    // The column list and the values on the next line go by position, so a column added to one
    // must be added to the other at the same place.
    auto t = std::make_unique<TabelaRelatorio>(QStringLiteral("qrempresas"),
                                               QStringList{"CODEMPRESA", "FANTASIA", "RAZAO", "CNPJ", "IE",
                                                           "ENDERECO", "NUMERO", "BAIRRO", "CIDADE", "UF",
                                                           "CEP", "FONE1", "FONE2", "FONE3", "FONE4", "EMAIL",
                                                           "RESPONSAVEL", "ESLOGAN", "LOGO"});
    // The table always has exactly one row. An empty LOGO becomes a null value, so the layout
    // shows no picture in place of a broken one.
    t->adicionaLinha({e.CODEMPRESA, e.FANTASIA, e.RAZAO, e.CNPJ, e.IE, e.ENDERECO, e.NUMERO, e.BAIRRO,
                      e.CIDADE, e.UF, e.CEP, e.FONE1, e.FONE2, e.FONE3, e.FONE4, e.EMAIL, e.RESPONSAVEL,
                      e.ESLOGAN, e.LOGO.isEmpty() ? QVariant() : QVariant(e.LOGO)});
    return t;
}

// Returns nullptr when DM() raises std::logic_error. Callers then leave out the company dataset,
// the logo and the company values.
const RegistroEmpresa* empresaAtual() {
    try {
        return &DM().qrempresas;
    } catch (const std::logic_error&) {
        return nullptr; // no data module: a report without the company header
    }
}

// The folder of the PDF files sent by WhatsApp: PastaPDF, else the program's "PDF" folder.
QString pastaPdf() {
    // Example: a blank PastaPDF gives PastaPrograma() + "PDF". A relative "pdf\recibos" becomes
    // "pdf/recibos" and is then placed under PastaPrograma().
    QString pasta = sessao().PastaPDF;
    if (pasta.trimmed().isEmpty())
        pasta = PastaPrograma() + QStringLiteral("PDF");
    pasta.replace(u'\\', u'/');
    if (QDir::isRelativePath(pasta))
        pasta = PastaPrograma() + pasta;
    return pasta;
}

// One row per payment order of the liquidation, ordered by order code. The inner join means a
// liquidation with no linked orders returns no rows, and imprime then warns that the record was
// not found.
const QString SqlLiquidacao = QStringLiteral(
    "select a.*, c.usuario, d.favorecido, d.cpfcnpjfavorecido, d.obser1, d.valor, d.banco, d.agencia,"
    " d.conta, d.tipopagamento, d.documento, d.taxa"
    " from ops_liquidacao a"
    " inner join ops_liquidacao_ops b on b.codempresa = a.codempresa and b.codopliquidacao = "
    "a.codopliquidacao"
    " left join usuario c on c.codempresa = a.codempresa and c.codusuario = a.codusuario"
    " left join ops d on d.codops = b.codops and d.codempresa = a.codempresa"
    " where a.codempresa = :codempresa and a.codopliquidacao = :chave"
    " order by b.codops");

// The price per gram when none was stored: paid / real weight, left empty for a weight of 0.
const QString SqlAnalise = QStringLiteral(
    "select a.codempresa, a.idanalize, a.horario, a.data, a.pesoreal, a.pesoseco, a.pesomolhado,"
    " coalesce(a.precograma, a.totalpago / nullif(a.pesoreal, 0)) as precograma, a.totalpago, a.precomil,"
    " a.cliente, a.garimpo, a.codusuario, a.teor, a.pesofino, a.precofino, coalesce(a.fundido, '0') as "
    "fundido,"
    " a.precofechamento, b.usuario"
    " from analizeouro a"
    " left join usuario b on b.codempresa = a.codempresa and b.codusuario = a.codusuario"
    " where a.codempresa = :codempresa and a.idanalize = :chave");

// The left join keeps the order's row even when its user no longer exists; only the user name is
// then empty.
const QString SqlOrdemPagamento =
    QStringLiteral("select a.*, b.usuario from ops a"
                   " left join usuario b on b.codempresa = a.codempresa and b.codusuario = a.codusuario"
                   " where a.codempresa = :codempresa and a.codops = :chave");

// The counterpart leg is the credit leg of a debit and the debit leg of a credit, in the same company.
const QString SqlConta = QStringLiteral(
    "select a.*, b.usuario, a.codigo as codigo1, c.nome as nome1, c.razao as razao1,"
    " d.idconta as idconta2, d.codigo as codigo2, e.nome as nome2, e.razao as razao2"
    " from conta a"
    " left join conta d on d.codempresa = a.codempresa"
    "  and d.idconta = case when a.tipo1 = 'D' then a.credito_idconta else a.debito_idconta end"
    " left join usuario b on b.codempresa = a.codempresa and b.codusuario = a.codusuario"
    " left join pessoas c on c.codempresa = a.codempresa and c.codpessoa = a.codigo"
    " left join pessoas e on e.codempresa = d.codempresa and e.codpessoa = d.codigo"
    " where a.codempresa = :codempresa and a.idconta = :chave");

} // namespace

// The instances are function-local statics created on first use. `s` is returned by reference, so
// ServicosTicketInstalados can overwrite it and restore it. `whatsapp` stays null until the
// program installs a sender.
ServicosTicket& servicosTicket() {
    static ImpressoraPosPrinter impressora;
    static AreaTransferenciaQt area;
    static SaidaRelatorioQt relatorio;
    static ServicosTicket s{&impressora, &area, &relatorio, nullptr};
    return s;
}

// Each marker character is replaced by the single guillemet U+2039 or U+203A. Other characters,
// the template's own tags among them, are left as they are.
QString TextoParaMonitor(const QString& texto) {
    QString r = texto;
    r.replace(QChar(MarcaMenorQue), QChar(0x2039));
    r.replace(QChar(MarcaMaiorQue), QChar(0x203A));
    return r;
}

// ---- The print form

Tfticketimp::Tfticketimp(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("fticketimp"));
    setWindowTitle(QStringLiteral("Impressão de Tickets"));

    auto* painel = new QFrame(this);
    painel->setObjectName(QStringLiteral("Panel1"));
    painel->setFrameShape(QFrame::StyledPanel);
    // Borderless, the form shows its caption itself, so the question ("Imprimir Recibo?") is
    // read before Enter prints.
    lblTitulo = new QLabel(windowTitle(), painel);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setAlignment(Qt::AlignCenter);
    QFont fonteTitulo = lblTitulo->font();
    fonteTitulo.setBold(true);
    fonteTitulo.setPointSizeF(fonteTitulo.pointSizeF() * 1.25);
    lblTitulo->setFont(fonteTitulo);
    // Keeps the inner caption in step with later setWindowTitle calls, such as the "Imprimir
    // Recibo?" set by ImprimeReciboOP.
    connect(this, &QWidget::windowTitleChanged, lblTitulo, &QLabel::setText);
    Image1 = new QLabel(painel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(160, 80);
    bimprimir = new QPushButton(QStringLiteral("Imprimir"), painel);
    bimprimir->setObjectName(QStringLiteral("bimprimir"));
    bcancelar = new QPushButton(QStringLiteral("Cancelar"), painel);
    bcancelar->setObjectName(QStringLiteral("bcancelar"));

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(bimprimir);
    botoes->addWidget(bcancelar);
    auto* conteudo = new QVBoxLayout(painel);
    conteudo->addWidget(lblTitulo);
    conteudo->addWidget(Image1);
    conteudo->addLayout(botoes);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(painel);

    connect(bimprimir, &QPushButton::clicked, this, &Tfticketimp::bimprimirClick);
    // Cancelar only closes the form; nothing is loaded or printed.
    connect(bcancelar, &QPushButton::clicked, this, &QDialog::reject);

    // With no data module the logo label stays empty.
    if (const RegistroEmpresa* e = empresaAtual()) {
        Registro logo;
        logo.define(QStringLiteral("LOGO"), e->LOGO.isEmpty() ? db::Value{} : db::Value{db::Blob{e->LOGO}});
        CarregaImagemCampo(logo, QStringLiteral("LOGO"), Image1);
    }
}

Tfticketimp::~Tfticketimp() = default;

void Tfticketimp::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // When the session's ImpPadraoNao is "S", Cancelar becomes the default button, so Enter
    // cancels instead of printing.
    QPushButton* foco = sessao().ImpPadraoNao == u"S" ? bcancelar : bimprimir;
    foco->setDefault(true);
    foco->setFocus();
    // The frameless form is centred on the available area of its screen, because it has no title
    // bar to drag.
    if (const QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
}

void Tfticketimp::bimprimirClick() {
    // Whatever fails here is the print's own failure: shown, and kept from the application's
    // handler, which would roll back the work the receipt shows.
    try {
        imprime();
    } catch (const ErroImpressora& e) {
        erroImpressao(e.mensagem());
    } catch (const ReportError& e) {
        erroImpressao(e.mensagem());
    } catch (const db::Error& e) {
        erroImpressao(e.message());
    } catch (const std::exception& e) {
        erroImpressao(QString::fromUtf8(e.what()));
    }
    // The Report that relatorio_ pointed to was local to imprime and is gone by now, so the
    // pointer is cleared before any later value lookup.
    relatorio_ = nullptr;
}

void Tfticketimp::imprime() {
    // A WhatsApp send forces report mode even when the session asked for text tickets.
    if (WhatsApp)
        ModoTexto = QStringLiteral("N"); // the PDF needs the report layout
    carregaRegistro();
    // In edit mode an empty result still goes on, so a layout or template can be edited without a
    // matching record.
    if (registros_.isEmpty() && !Edita) {
        MsgAtencao(QStringLiteral("Registro não encontrado para impressão"), QStringLiteral("Atenção"));
        return;
    }
    const QString nome = nomeLayout();
    const QString caminho = BaixaLayout(nome);
    // An empty path from BaixaLayout and a path whose file does not exist are both treated as a
    // missing layout.
    if (caminho.isEmpty() || !QFileInfo::exists(caminho)) {
        MsgAtencao(QStringLiteral("Layout \"") + nome + QStringLiteral("\" não encontrado"),
                   QStringLiteral("Atenção"));
        return;
    }
    ServicosTicket& s = servicosTicket();
    if (ModoTexto == u"S") {
        if (Edita)
            s.relatorio->editaTemplate(caminho);
        else
            imprimeTexto(caminho);
        return;
    }
    // `r` lives only for this call, and preparaRelatorio points relatorio_ at it, so relatorio_ is
    // valid only until imprime returns.
    Report r;
    preparaRelatorio(r, caminho);
    if (Edita) {
        s.relatorio->editaLayout(r, caminho);
        return;
    }
    if (tipo_ == TipoDocumentoTicket::Analise)
        relatorioAnalise(r, caminho);
    else
        relatorioDocumento(r, caminho);
}

void Tfticketimp::carregaRegistro() {
    QString sql;
    QString chave;
    // The keys are checked in a fixed order (liquidation, assay, payment order, then posting). If
    // no key is set, the posting query runs with IdConta.
    if (!CodLiquidacao.isEmpty()) {
        tipo_ = TipoDocumentoTicket::Liquidacao;
        sql = SqlLiquidacao;
        chave = CodLiquidacao;
    } else if (!IdAnalize.isEmpty()) {
        tipo_ = TipoDocumentoTicket::Analise;
        sql = SqlAnalise;
        chave = IdAnalize;
    } else if (!CodOps.isEmpty()) {
        tipo_ = TipoDocumentoTicket::OrdemPagamento;
        sql = SqlOrdemPagamento;
        chave = CodOps;
    } else {
        tipo_ = TipoDocumentoTicket::Conta;
        sql = SqlConta;
        chave = IdConta;
    }
    // The query runs in the data module's transaction and starts it when it is not already active.
    db::Transaction& t = DM().trans();
    if (!t.isActive())
        t.start();
    db::Query q(t, sql);
    q.bind(QStringLiteral("codempresa"), sessao().CodEmpresa);
    q.bind(QStringLiteral("chave"), chave);
    q.execute();
    carregaLinhas(q, registros_, tabela_);
    const RegistroEmpresa* e = empresaAtual();
    // Without a data module empty_ is cleared, and preparaRelatorio then declares no company
    // dataset.
    empresa_ = e ? tabelaEmpresa(*e) : nullptr;
}

QString Tfticketimp::nomeLayout() const {
    // The liquidation receipt has no text template, so it returns the report layout even in text
    // mode.
    const bool texto = ModoTexto == u"S";
    switch (tipo_) {
    case TipoDocumentoTicket::Liquidacao:
        return QStringLiteral("reciboopsliquidacao.lrf");
    case TipoDocumentoTicket::Analise:
        return texto ? QStringLiteral("TICKET.LAY") : QStringLiteral("ticket.lrf");
    case TipoDocumentoTicket::OrdemPagamento:
        return texto ? QStringLiteral("TICKETOPS.LAY") : QStringLiteral("reciboops.lrf");
    case TipoDocumentoTicket::Conta:
    case TipoDocumentoTicket::Nenhum:
        break;
    }
    // A posting counts as a transfer when the first row's IDCONTA2 is not blank, that is, when
    // SqlConta found the counterpart leg.
    const bool transferencia =
        !registros_.isEmpty() && !registros_.first().texto(QStringLiteral("IDCONTA2")).trimmed().isEmpty();
    if (texto)
        return transferencia ? QStringLiteral("TICKETCONTATRANSF.LAY") : QStringLiteral("TICKETCONTA.LAY");
    return transferencia ? QStringLiteral("recibocontatransf.lrf") : QStringLiteral("reciboconta.lrf");
}

ValoresTicket Tfticketimp::valores(int linha) const {
    ValoresTicket v;
    v.tipo = tipo_;
    // A row outside the loaded records leaves the record empty; the company and user values are
    // still filled in.
    if (linha >= 0 && linha < registros_.size())
        v.registro = registros_.at(linha);
    if (const RegistroEmpresa* e = empresaAtual()) {
        v.fantasia = e->FANTASIA;
        v.razao = e->RAZAO;
        v.cnpj = e->CNPJ;
    }
    v.nomeUsuario = sessao().NomeUsuario;
    v.via = via_;
    return v;
}

void Tfticketimp::imprimeTexto(const QString& caminho) {
    ValoresTicket v = valores(0);
    const auto linhas = InterpretaTicket(caminho, v);
    // When the template cannot be interpreted (nullopt), nothing is printed or copied.
    if (!linhas)
        return;
    const QString texto = linhas->join(QuebraLinha);
    ServicosTicket& s = servicosTicket();
    const QString monitor = sessao().MonitorImp;
    // Only the clipboard paths pass through TextoParaMonitor; the printer gets the text as it is.
    if (monitor == u"S")
        s.areaTransferencia->copia(QStringLiteral("[TERMPRINT]") + QuebraLinha + TextoParaMonitor(texto));
    else if (monitor == u"N")
        s.impressora->imprimeTexto(texto);
    else
        s.areaTransferencia->copia(TextoParaMonitor(texto));
}

std::optional<QVariant> Tfticketimp::frReport1GetValue(const QString& nome) {
    QVariant sistema;
    // System report variables are answered first, so they take precedence over the receipt tags
    // below.
    if (ValorVariavelRelatorio(nome, sistema))
        return sistema;
    static const QStringList tags{"VLR_EXTENSO", "DATA_EXTENSO", "REFERENTE", "ENDERECOCOMPLETO", "PESOREAL",
                                  "PESOSECO",    "PESOMOLHADO",  "PESOFINO",  "PRECOGRAMA",       "PRECOFINO",
                                  "PRECOMIL",    "TOTALPAGO",    "TEOR"};
    // Names are compared trimmed and in upper case, so " vian" and "VIAN" both match.
    const QString n = nome.trimmed().toUpper();
    // The copy number of the report being printed: counted per copy, so a layout may show it
    // more than once and the engine may read it on every pass.
    if (n == u"VIAN")
        return QString::number(via_);
    if (!tags.contains(n))
        return std::nullopt;
    // The engine's current row of the receipt dataset picks the record, so a liquidation's tags
    // follow the row being printed. A negative row and the absence of a running report both use
    // row 0.
    const int linha = relatorio_ ? std::max(relatorio_->currentRow(NomeDataset), 0) : 0;
    return valores(linha).TagValor(n).texto;
}

void Tfticketimp::preparaRelatorio(Report& r, const QString& caminho) {
    // The layout is loaded before the datasets are added. tabela_ must already exist, which
    // carregaRegistro guarantees.
    r.load(caminho);
    r.addDataset(*tabela_);
    if (empresa_)
        r.addDataset(*empresa_);
    relatorio_ = &r;
    // The handler captures `this`, so the form must outlive every render of `r`.
    r.setValueHandler([this](const QString& nome) { return frReport1GetValue(nome); });
}

void Tfticketimp::relatorioAnalise(Report& r, const QString&) {
    ServicosTicket& s = servicosTicket();
    const Sessao& se = sessao();
    const int impressora = se.ImpressoraGraficaAnalize;
    // A stored copy count of 0 or less is treated as 1.
    const int copias = std::max(se.AnalizeCopias, 1);
    via_ = 0;
    Impresso = false;
    bool pdf = false;

    via_ = 1;
    // With the preview, Impresso is true only if the user printed from it; a printer index of -1
    // always takes this path.
    if (se.ImprimirAnalizeVisualiza == u"S" || impressora == -1) {
        Impresso = s.relatorio->visualiza(r.render(), impressora);
    } else {
        const RenderedDocument doc = r.render();
        // The WhatsApp path writes a PDF and leaves Impresso false.
        if (WhatsApp) {
            pdf = exportaPdf(doc, QStringLiteral("ANALISE_") + IdAnalize + QStringLiteral(".PDF"));
        } else {
            s.relatorio->imprime(doc, impressora);
            Impresso = true;
        }
    }
    // Extra copies go straight to the printer with no dialog, each rendered again so VIAN reads
    // its own number. Example: 3 copies after a printed preview prints copies 2 and 3 with via_ 2
    // and 3. Nothing follows a cancelled preview or a WhatsApp send.
    if (copias > 1 && Impresso && !WhatsApp) {
        for (int via = 2; via <= copias; ++via) {
            via_ = via;
            s.relatorio->imprime(r.render(), impressora);
        }
    }
    if (WhatsApp && pdf)
        enviaWhatsApp(QString());
}

void Tfticketimp::relatorioDocumento(Report& r, const QString&) {
    ServicosTicket& s = servicosTicket();
    via_ = 1;
    // The preview's result is not used here; receipts other than the assay have no extra copies.
    if (!WhatsApp) {
        s.relatorio->visualiza(r.render(), sessao().ImpressoraGraficaPadrao);
        return;
    }
    const RenderedDocument doc = r.render();
    QString nome;
    QString mensagem;
    switch (tipo_) {
    case TipoDocumentoTicket::OrdemPagamento:
        nome = QStringLiteral("OPS_RECIBO_") + CodOps;
        break;
    case TipoDocumentoTicket::Liquidacao:
        nome = QStringLiteral("OPSLIQ_RECIBO_") + CodLiquidacao;
        break;
    default: {
        // registros_ is not empty here, because imprime returns earlier on no rows unless Edita,
        // and Edita returns before reaching this method.
        const QString contraparte = registros_.first().texto(QStringLiteral("IDCONTA2")).trimmed();
        // Example: IdConta "15" with counterpart "16" gives "CONTA_TRANSF_RECIBO_15_16"; with no
        // counterpart it gives "CONTA_RECIBO15".
        nome = contraparte.isEmpty() ? QStringLiteral("CONTA_RECIBO") + IdConta
                                     : QStringLiteral("CONTA_TRANSF_RECIBO_") + IdConta + u'_' + contraparte;
        // Only the posting receipt presets the WhatsApp message; the other documents start with an
        // empty one.
        mensagem = MensagemWhatsApp;
        break;
    }
    }
    if (exportaPdf(doc, nome + QStringLiteral(".PDF")))
        enviaWhatsApp(mensagem);
}

bool Tfticketimp::exportaPdf(const RenderedDocument& doc, const QString& nomeArquivo) {
    const QString pasta = pastaPdf();
    // When NomeArquivoSeguro leaves nothing usable, the name requested is shown as the cause.
    const QString nome = NomeArquivoSeguro(nomeArquivo);
    auto falha = [](const QString& causa) {
        MsgErro(QStringLiteral("Erro ao gerar o arquivo PDF") + QuebraLinha + causa, QStringLiteral("Erro"));
        return false;
    };
    if (nome.isEmpty())
        return falha(nomeArquivo);
    if (!QDir().mkpath(pasta))
        return falha(QStringLiteral("Não foi possível criar a pasta ") + pasta);
    // ArquivoPDF is set before the export, and enviaWhatsApp sends whatever file it names.
    ArquivoPDF = QDir(pasta).filePath(nome);
    // An earlier file of the same name that cannot be deleted stops the export before anything is
    // written.
    if (QFileInfo::exists(ArquivoPDF) && !QFile::remove(ArquivoPDF))
        return falha(QStringLiteral("Não foi possível apagar ") + ArquivoPDF);
    // Only ReportError is turned into a message box here; other exceptions pass up to
    // bimprimirClick.
    try {
        servicosTicket().relatorio->exportaPdf(doc, ArquivoPDF);
    } catch (const ReportError& e) {
        return falha(e.mensagem());
    }
    return true;
}

void Tfticketimp::enviaWhatsApp(const QString& mensagemInicial) {
    EnvioWhatsAppRecibo* envio = servicosTicket().whatsapp;
    // With no sender installed, the PDF is already written and only the error box follows.
    if (!envio) {
        MsgErro(QStringLiteral("Envio por WhatsApp não disponível."), QStringLiteral("Erro"));
        return;
    }
    envio->envia(ArquivoPDF, mensagemInicial);
}

// ---- Entry points

namespace {

template <typename Prepara>
void executaImpressao(bool imprime, bool edita, bool pergunta, const QString& chave, Prepara prepara) {
    // A blank key, spaces only included, does nothing, just like `imprime` false.
    if (!imprime || chave.trimmed().isEmpty())
        return;
    Tfticketimp form(QApplication::activeWindow());
    // The caller's lambda sets the key and modes before Edita, and before any load, since loading
    // happens only inside bimprimirClick.
    prepara(form);
    form.Edita = edita;
    // Edit mode and the no-question mode run the print action directly, and the form is never
    // shown. Otherwise the form is shown modally and printing waits for Imprimir.
    if (edita || !pergunta)
        form.bimprimirClick();
    else
        form.exec();
}

} // namespace

void ImprimeReciboConta(bool imprime, bool edita, bool pergunta, const QString& idConta, bool whatsApp,
                        const QString& mensagemWhatsApp) {
    executaImpressao(imprime, edita, pergunta, idConta, [&](Tfticketimp& f) {
        f.IdConta = idConta;
        f.WhatsApp = whatsApp;
        f.MensagemWhatsApp = mensagemWhatsApp;
        // Any session value other than "S" becomes "N", so ModoTexto only ever holds "S" or "N".
        f.ModoTexto = sessao().ImprimirRecCtaTexto == u"S" ? QStringLiteral("S") : QStringLiteral("N");
    });
}

void ImprimeReciboOP(bool imprime, bool edita, bool pergunta, const QString& codOps, bool whatsApp) {
    executaImpressao(imprime, edita, pergunta, codOps, [&](Tfticketimp& f) {
        f.CodOps = codOps;
        f.WhatsApp = whatsApp;
        f.ModoTexto = sessao().ImprimirOpsTexto == u"S" ? QStringLiteral("S") : QStringLiteral("N");
        // This title is also the question shown inside the frameless form.
        f.setWindowTitle(QStringLiteral("Imprimir Recibo?"));
    });
}

void ImprimeReciboLiquidacao(bool imprime, bool edita, bool pergunta, const QString& codLiquidacao,
                             bool whatsApp) {
    executaImpressao(imprime, edita, pergunta, codLiquidacao, [&](Tfticketimp& f) {
        f.CodLiquidacao = codLiquidacao;
        f.WhatsApp = whatsApp;
        // Always report mode, because the liquidation has no text template.
        f.ModoTexto = QStringLiteral("N");
    });
}

void ImprimeTicketAnalise(bool imprime, bool edita, bool pergunta, const QString& idAnalize, bool whatsApp) {
    executaImpressao(imprime, edita, pergunta, idAnalize, [&](Tfticketimp& f) {
        f.IdAnalize = idAnalize;
        f.WhatsApp = whatsApp;
        f.ModoTexto = sessao().ImprimirAnalizeTexto == u"S" ? QStringLiteral("S") : QStringLiteral("N");
    });
}

void CarregaImagemCampo(const Registro& registro, const QString& coluna, QLabel* imagem) {
    if (!imagem)
        return;
    // An empty record and a null column both clear the label, so no earlier picture is left
    // showing.
    if (registro.isEmpty() || db::isNull(registro.valor(coluna))) {
        imagem->clear();
        return;
    }
    QPixmap figura;
    // Bytes that are not a loadable image also clear the label and do not raise an error.
    if (!figura.loadFromData(registro.blob(coluna))) {
        imagem->clear();
        return;
    }
    // A label hidden elsewhere is shown again once it has a picture.
    if (imagem->isHidden())
        imagem->show();
    imagem->setPixmap(figura);
}
