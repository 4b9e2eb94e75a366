#pragma once
// Receipts and tickets handed out after a transaction: the receipt of a posting (or of both legs of a
// transfer), of a payment order, of a financial liquidation and the ticket of a gold assay. Each is
// a report layout (".lrf": preview, printer, designer, PDF for WhatsApp) and, but for the liquidation
// receipt, a text template (".LAY", templateticket.h) for the thermal receipt printer or the print
// monitor. Per-user switches of the session choose text or report, printers, preview and copies.
//
//   document               report layout               text template
//   posting                "reciboconta.lrf"           "TICKETCONTA.LAY"
//   posting of a transfer  "recibocontatransf.lrf"     "TICKETCONTATRANSF.LAY"
//   payment order          "reciboops.lrf"             "TICKETOPS.LAY"
//   liquidation            "reciboopsliquidacao.lrf"   none
//   assay                  "ticket.lrf"                "TICKET.LAY"
//
// Callers print after their save has been committed. A failure while printing (the record, the
// layout, the printer, the PDF) is shown as "Erro ao imprimir" with its cause and goes no further:
// it never reaches the application's handler, so it never rolls back the caller's work.
//
// Text tickets go by MonitorImp: "S" the clipboard with a first line "[TERMPRINT]" (a separate
// print monitor picks it up), "N" the receipt printer ("PosPrinterTeste.ini"), anything else the
// clipboard as it is. Values from records reach the printer as text, never as printer tags; on
// the clipboard their "<" and ">" become "‹" and "›" so the monitor cannot take them for tags.

#include "core/auditoria.h"
#include "core/report/reportengine.h"
#include "core/tickets/templateticket.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class TabelaRelatorio;

// ---- What the print form reaches outside itself (the program's own by default; tests fake them)

// The thermal receipt printer: the whole text of a ticket, one copy. Throws ErroImpressora.
class ImpressoraTicket {
public:
    virtual ~ImpressoraTicket() = default;
    virtual void imprimeTexto(const QString& texto) = 0;
};

// The clipboard the print monitor reads.
class AreaTransferencia {
public:
    virtual ~AreaTransferencia() = default;
    virtual void copia(const QString& texto) = 0;
};

// Windows and printers of the report side.
class SaidaRelatorio {
public:
    virtual ~SaidaRelatorio() = default;
    // The text editor window on a template file (modal; returns when closed).
    virtual void editaTemplate(const QString& caminho) = 0;
    // The layout designer on the report's layout (modal).
    virtual void editaLayout(Report& relatorio, const QString& caminho) = 0;
    // The preview; `impressora` is the index in the system's printer list (-1: the default).
    // True when the user printed from it.
    virtual bool visualiza(const RenderedDocument& doc, int impressora) = 0;
    // Prints every page once on the printer `impressora` (-1: the default). Throws ReportError.
    virtual void imprime(const RenderedDocument& doc, int impressora) = 0;
    // Writes the PDF file. Throws ReportError.
    virtual void exportaPdf(const RenderedDocument& doc, const QString& caminho) = 0;
};

// The WhatsApp send of a receipt's PDF: contact picker, message dialog (preset with
// `mensagemInicial`), the sends and the result box.
class EnvioWhatsAppRecibo {
public:
    virtual ~EnvioWhatsAppRecibo() = default;
    virtual void envia(const QString& arquivo, const QString& mensagemInicial) = 0;
};

struct ServicosTicket {
    ImpressoraTicket* impressora = nullptr;
    AreaTransferencia* areaTransferencia = nullptr;
    SaidaRelatorio* relatorio = nullptr;
    // Installed by the program (the WhatsApp library sits above this one); while none is
    // installed a WhatsApp receipt ends with an error box after its PDF is written.
    EnvioWhatsAppRecibo* whatsapp = nullptr;
};

// The services in use: the receipt printer, the system clipboard and the report windows of the
// program unless replaced.
ServicosTicket& servicosTicket();

// Replaces the services for the life of a scope (tests), restoring the previous ones afterwards.
class ServicosTicketInstalados {
public:
    explicit ServicosTicketInstalados(const ServicosTicket& s) : anterior_(servicosTicket()) {
        servicosTicket() = s;
    }
    ~ServicosTicketInstalados() { servicosTicket() = anterior_; }
    ServicosTicketInstalados(const ServicosTicketInstalados&) = delete;
    ServicosTicketInstalados& operator=(const ServicosTicketInstalados&) = delete;

private:
    ServicosTicket anterior_;
};

// ---- The print form

class Tfticketimp : public QDialog {
    Q_OBJECT

public:
    explicit Tfticketimp(QWidget* parent = nullptr);
    ~Tfticketimp() override;

    // The document's key (exactly one is set by the entry point), as stored.
    QString IdAnalize;
    QString CodOps;
    QString IdConta;
    QString CodLiquidacao;
    QString ModoTexto = QStringLiteral("N"); // "S": text template, "N": report layout
    bool Edita = false;
    bool WhatsApp = false;
    QString MensagemWhatsApp;
    QString ArquivoPDF; // the PDF written for WhatsApp
    bool Impresso = false;

    // The print action ("Imprimir").
    void bimprimirClick();
    // The report values of the receipt layouts (nullopt: not one of ours).
    std::optional<QVariant> frReport1GetValue(const QString& nome);

    // The record loaded by the last print action (one row; several for a liquidation).
    const QList<Registro>& qrimpressao() const { return registros_; }
    TipoDocumentoTicket tipoDocumento() const { return tipo_; }

    QLabel* Image1 = nullptr;
    // The caption, shown inside the form: it has no title bar to show it in.
    QLabel* lblTitulo = nullptr;
    QPushButton* bimprimir = nullptr;
    QPushButton* bcancelar = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void imprime();
    void carregaRegistro();
    QString nomeLayout() const;
    void imprimeTexto(const QString& caminho);
    void preparaRelatorio(Report& r, const QString& caminho);
    void relatorioAnalise(Report& r, const QString& caminho);
    void relatorioDocumento(Report& r, const QString& caminho);
    bool exportaPdf(const RenderedDocument& doc, const QString& nomeArquivo);
    void enviaWhatsApp(const QString& mensagemInicial);
    ValoresTicket valores(int linha) const;

    TipoDocumentoTicket tipo_ = TipoDocumentoTicket::Nenhum;
    QList<Registro> registros_;
    std::unique_ptr<TabelaRelatorio> tabela_;
    std::unique_ptr<TabelaRelatorio> empresa_;
    Report* relatorio_ = nullptr; // while a report runs
    int via_ = 0;                 // the copy being printed (report mode)
};

// ---- Entry points. Nothing happens unless `imprime` is set and the key is not empty. With
// `edita` the template editor or the layout designer opens at once; otherwise, with `pergunta` the
// form asks first ("Imprimir" / "Cancelar"), without it the document prints at once.

void ImprimeReciboConta(bool imprime, bool edita, bool pergunta, const QString& idConta, bool whatsApp,
                        const QString& mensagemWhatsApp = {});
void ImprimeReciboOP(bool imprime, bool edita, bool pergunta, const QString& codOps, bool whatsApp);
void ImprimeReciboLiquidacao(bool imprime, bool edita, bool pergunta, const QString& codLiquidacao,
                             bool whatsApp);
void ImprimeTicketAnalise(bool imprime, bool edita, bool pergunta, const QString& idAnalize, bool whatsApp);

// The picture stored in a blob column shown in `imagem`: cleared when the record is empty (no row)
// or the column is null or not a picture; otherwise loaded, and the control made visible.
void CarregaImagemCampo(const Registro& registro, const QString& coluna, QLabel* imagem);

// A ticket's text as it goes to the print monitor: the "<" and ">" that came from record values
// (escapaValorTicket) shown as "‹" and "›", so only the template's own tags reach the monitor.
QString TextoParaMonitor(const QString& texto);
