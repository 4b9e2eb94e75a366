// Receipts and tickets: the record of each document read from a real database, text or report,
// the print monitor and the receipt printer, the transfer layout, WhatsApp PDFs, assay copies,
// missing layouts and print failures. The printer, clipboard, report windows and WhatsApp are fakes.

#include "core/report/reporterror.h"
#include "core/report/reportoutput.h"
#include "core/report/reportpreview.h"
#include "core/tickets/configposprinter.h"
#include "core/tickets/escpos.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/editortemplate.h"
#include "core/ui/uticketimp.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

// Outputs are split and compared on this CR LF pair. A clipboard text starts with "[TERMPRINT]"
// plus this pair only when MonitorImp is "S", and printer text must not end with it.
const QString CRLF = QStringLiteral("\r\n");

// Records each text sent to the receipt printer in order. With falha set it throws ErroImpressora
// instead, which the code under test is expected to report as "Erro ao imprimir", CR LF, then the
// exception's text.
struct FakeImpressora final : ImpressoraTicket {
    QStringList textos;
    bool falha = false;
    void imprimeTexto(const QString& texto) override {
        // The throw comes before anything is recorded, so a failed print leaves textos unchanged.
        if (falha)
            throw ErroImpressora("Não foi possível abrir a porta COM1");
        textos << texto;
    }
};

// Keeps every clipboard copy in call order, so a test reads the Nth document by index
// (textoTransferenciaEContaSimples reads the transfer at 0 and the plain posting at 1).
struct FakeArea final : AreaTransferencia {
    QStringList textos;
    void copia(const QString& texto) override { textos << texto; }
};

// Records every report action instead of showing windows. The lists let a test tell a preview from
// a print, a PDF export or a layout edit, and eventos() sums them.
struct FakeRelatorio final : SaidaRelatorio {
    QStringList templatesEditados;
    QStringList layoutsEditados;
    QList<RenderedDocument> visualizados;
    QList<RenderedDocument> impressos;
    // Both visualiza and imprime append here in call order, so two previews with no printer chosen
    // leave {-1, -1}, and three printed copies on printer 1 leave {1, 1, 1}.
    QList<int> impressoras;
    QStringList pdfs;
    // The value visualiza returns: true means the user printed from the preview. In analiseCopias,
    // two copies then give one preview and one direct print carrying "Via 2".
    bool impressoNaVisualizacao = false;
    // When set, exportaPdf throws ReportError("Disco cheio") before writing a file or recording
    // the path.
    bool pdfFalha = false;

    void editaTemplate(const QString& caminho) override { templatesEditados << caminho; }
    void editaLayout(Report& r, const QString& caminho) override {
        // The layout must already be loaded when handed over. A failing QVERIFY returns from this
        // override, but it still fails the running test.
        QVERIFY(r.isLoaded());
        layoutsEditados << caminho;
    }
    bool visualiza(const RenderedDocument& doc, int impressora) override {
        visualizados << doc;
        impressoras << impressora;
        return impressoNaVisualizacao;
    }
    void imprime(const RenderedDocument& doc, int impressora) override {
        impressos << doc;
        impressoras << impressora;
    }
    void exportaPdf(const RenderedDocument& doc, const QString& caminho) override {
        if (pdfFalha)
            throw ReportError("Disco cheio");
        // A real PDF is written through report::exportPdf, so tests can read it back and check it
        // starts with "%PDF". The path is recorded only after the export returned.
        report::exportPdf(doc, caminho);
        pdfs << caminho;
    }
    // Sums every recorded action except impressoras, which only repeats the previews and prints. 0
    // therefore proves nothing was edited, previewed, printed or exported.
    int eventos() const {
        return int(templatesEditados.size() + layoutsEditados.size() + visualizados.size() +
                   impressos.size() + pdfs.size());
    }
};

struct FakeWhatsApp final : EnvioWhatsAppRecibo {
    QList<QPair<QString, QString>> envios;
    void envia(const QString& arquivo, const QString& mensagem) override {
        // The file must exist when the send is made, so the PDF has to be written before envia is
        // called.
        QVERIFY(QFile::exists(arquivo));
        envios.append({arquivo, mensagem});
    }
};

// Joins the texts of every page with newlines, for checks that a phrase appears anywhere in a
// document.
QString textos(const RenderedDocument& d) {
    QStringList l;
    for (const RenderedPage& p : d.pages)
        l << p.texts();
    return l.join(u'\n');
}

// Collects the text of every item with this object name, page by page. An object absent from the
// layout gives an empty list, which tests use to prove a field is missing.
QStringList textosDe(const RenderedDocument& d, const QString& objeto) {
    QStringList l;
    for (const RenderedPage& p : d.pages)
        for (const RenderedItem* i : p.itemsNamed(objeto))
            l << i->text;
    return l;
}

// Runs one statement inside t. Committing is left to the caller, so several statements can share
// one transaction.
void executa(db::Transaction& t, const QString& sql) {
    db::Query q(t, sql);
    q.execute();
}

} // namespace

class TstRecibos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void nadaSemChaveOuSemImpressao();
    void monitorImp_data();
    void monitorImp();
    void contrapartidaDaMesmaEmpresa();
    void textoTransferenciaEContaSimples();
    void relatorioTransferenciaEContaSimples();
    void whatsAppUsaORelatorioENomeiaOPdf_data();
    void whatsAppUsaORelatorioENomeiaOPdf();
    void falhaAoGerarPdf();
    void analiseCopias();
    void analiseVisualizaENaoEnvia();
    void analiseImpressaNaVisualizacaoDoPrograma();
    void analisePrecoGramaSemPeso();
    void reciboOpELiquidacao();
    void reciboOpSemTipo();
    void tipoDePagamentoNosRecibos_data();
    void tipoDePagamentoNosRecibos();
    void analiseFundido_data();
    void analiseFundido();
    void layoutAusente();
    void editaSemMostrarOForm();
    void falhaNaImpressaoNaoDesfazOTrabalho();
    void perguntaAntes();
    void carregaImagemCampo();
    void editorDeTemplate();

private:
    // The database and data module built in initTestCase. They live for the whole run and are torn
    // down in reverse order in cleanupTestCase.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    // Serves as the system folder. Exported PDFs are expected under its "PDF" subfolder, which
    // init empties before each test.
    QTemporaryDir programa_;
    // The fakes are members so their addresses stay fixed. servicos_ holds pointers to them, and
    // init resets them by assignment rather than replacing the objects.
    FakeImpressora impressora_;
    FakeArea area_;
    FakeRelatorio relatorio_;
    FakeWhatsApp whatsapp_;
    ScriptedMensagens msgs_;
    // While alive, it keeps the fakes installed as the ticket services for every test. A test may
    // build its own local ServicosTicketInstalados to override them within its scope.
    std::unique_ptr<ServicosTicketInstalados> servicos_;
    std::unique_ptr<MensagensInstaladas> mensagens_;
    // Captured before the fakes are installed, so it still points at the program's own report
    // output.
    SaidaRelatorio* relatorioPrograma_ = nullptr; // the program's own report windows
};

// Runs once: builds the database, fills the rows every test reads, opens company 1 and only then
// installs the fakes and the scripted messages.
void TstRecibos::initTestCase() {
    base_ = std::make_unique<TestDatabase>();
    dm_ = std::make_unique<TDM>();
    // The data module connects to the test database, so the code under test reads the rows
    // inserted below through its own connections.
    dm_->AbreConexoes(base_->params());
    {
        db::Transaction t(base_->conexao());
        // Person 30's name carries a literal drawer tag, to test escaping. Company 2's posting 102
        // tests that a counterpart is looked up within the company. Assay 4512 pays 3255,00 for
        // 10,50 of real weight, giving 310,00 a gram. Assay 4513 has zero weight, and 4514 has a
        // different fundido code. Order 82 is the only order in liquidation 6, so one test can
        // change its type alone.
        for (
            const char* sql : {
                "insert into empresa (codempresa, fantasia, razao, cnpj) values ('1', 'OURO FINO', 'OURO "
                "FINO LTDA',"
                " '12.345.678/0001-95')",
                "insert into usuario (codempresa, codusuario, usuario) values ('1', '3', 'ANA')",
                "insert into pessoas (codempresa, codpessoa, nome, razao) values ('1', '10', 'CLIENTE "
                "ORIGEM', 'ORIGEM"
                " LTDA')",
                "insert into pessoas (codempresa, codpessoa, nome, razao) values ('1', '20', 'CLIENTE "
                "DESTINO', "
                "'DESTINO SA')",
                "insert into pessoas (codempresa, codpessoa, nome) values ('1', '30', 'JOSE </abre_gaveta>')",
                "insert into pessoas (codempresa, codpessoa, nome) values ('2', '20', 'OUTRA EMPRESA')",
                // A transfer: 101 debits account 10, 102 credits account 20, linked both ways.
                "insert into conta (codempresa, idconta, data, horario, codigo, tipo1, valor, fino, "
                "historico,"
                " codusuario, credito_idconta) values ('1', '101', '2024-03-05', '10:20:30', '10', 'D', "
                "1500.00,"
                " 0, 'TRANSFERENCIA', '3', '102')",
                "insert into conta (codempresa, idconta, data, horario, codigo, tipo1, valor, fino, "
                "historico,"
                " codusuario, debito_idconta) values ('1', '102', '2024-03-05', '10:20:30', '20', 'C', "
                "1500.00,"
                " 0, 'TRANSFERENCIA', '3', '101')",
                // A posting of another company under the counterpart's id.
                "insert into conta (codempresa, idconta, codigo, tipo1, valor) values ('2', '102', '20', "
                "'C', 9)",
                // A plain posting.
                "insert into conta (codempresa, idconta, data, codigo, tipo1, valor, historico, codusuario)"
                " values ('1', '103', '2024-03-06', '30', 'C', 2.50, 'DEPOSITO', '3')",
                "insert into ops (codempresa, codops, favorecido, remetente, valor, taxa, tipopagamento, "
                "pixtipo,"
                " pixchave, emissao, codusuario, endereco, cidade, documento, obser1) values ('1', '77', "
                "'MARIA', 'JOAO', 1234.50, 5,"
                " 3, 2, '65999990000', '2024-02-29 09:30:00', '3', 'RUA A', 'CUIABA', '23790.0001', "
                "'URGENTE')",
                "insert into ops (codempresa, codops, favorecido, valor, taxa, tipopagamento, banco)"
                " values ('1', '78', 'PEDRO', 100, 0, 0, 'ITAU')",
                // Orders written before the payment type existed: no type (a deposit), no Pix key type.
                "insert into ops (codempresa, codops, favorecido, valor, taxa, banco, agencia)"
                " values ('1', '80', 'CARLOS', 250, 0, 'BRADESCO', '0042')",
                "insert into ops (codempresa, codops, favorecido, valor, taxa, tipopagamento, pixchave)"
                " values ('1', '81', 'LUCIA', 90, 0, 3, '123.456.789-01')",
                // One order alone in its liquidation: its payment type is set by each case.
                "insert into ops (codempresa, codops, favorecido, valor, taxa, banco)"
                " values ('1', '82', 'RITA', 40, 0, 'CAIXA')",
                "insert into ops_liquidacao (codopliquidacao, codempresa, nome, remetente, codusuario, total)"
                " values ('6', '1', 'RITA', 'JOAO', '3', 40)",
                "insert into ops_liquidacao_ops (codopliquidacao, codops, codempresa) values ('6', '82', '1')",
                "insert into ops_liquidacao (codopliquidacao, codempresa, nome, remetente, codusuario, total)"
                " values ('5', '1', 'JOAO LIQUIDANTE', 'JOAO', '3', 1334.50)",
                "insert into ops_liquidacao_ops (codopliquidacao, codops, codempresa) values ('5', '77', "
                "'1')",
                "insert into ops_liquidacao_ops (codopliquidacao, codops, codempresa) values ('5', '78', "
                "'1')",
                // The first assay of a database takes its id from the key generator; later ones keep theirs.
                "insert into analizeouro (codempresa, cliente) values ('1', 'PRIMEIRA')",
                "insert into analizeouro (codempresa, idanalize, data, horario, pesoreal, pesoseco, "
                "pesomolhado,"
                " totalpago, precomil, cliente, garimpo, codusuario, teor, pesofino, precofino, fundido)"
                " values ('1', '4512', '2024-03-01', '10:05:00', 10.50, 10.40, 9.80, 3255.00, 350, 'JOSE',"
                " 'RIO VERDE', '3', 92.50, 9.7125, 335.14, '2')",
                "insert into analizeouro (codempresa, idanalize, pesoreal, totalpago, cliente)"
                " values ('1', '4513', 0, 100, 'SEM PESO')",
                "insert into analizeouro (codempresa, idanalize, pesoreal, totalpago, cliente, fundido)"
                " values ('1', '4514', 5, 100, 'SEM AGUA', '1')",
            })
            executa(t, QString::fromUtf8(sql));
        // Committed before AbreEmpresa, so the rows are visible outside this transaction, to the
        // data module's own connections.
        t.commit();
    }
    dm_->AbreEmpresa("1");
    // Read before servicos_ exists. At this point servicosTicket() still returns the program's
    // services, whose preview window analiseImpressaNaVisualizacaoDoPrograma reaches through this
    // pointer.
    relatorioPrograma_ = servicosTicket().relatorio;
    servicos_ = std::make_unique<ServicosTicketInstalados>(
        ServicosTicket{&impressora_, &area_, &relatorio_, &whatsapp_});
    // Message boxes go to msgs_, which records them instead of showing them, so tests compare
    // texts, titles and icons.
    mensagens_ = std::make_unique<MensagensInstaladas>(msgs_);
}

void TstRecibos::cleanupTestCase() {
    // The services and messages are uninstalled before the connections close and the database is
    // dropped. The session is cleared last, so no later state points at closed objects.
    mensagens_.reset();
    servicos_.reset();
    dm_->FechaConexoes();
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

// Every test starts from graphic reports (all text flags "N"), no default graphic printer (-1),
// assay printer 0, one assay copy and MonitorImp "S", with empty fakes and messages.
void TstRecibos::init() {
    // Reset by assignment: servicos_ keeps the same addresses, so the installed services see the
    // cleared fakes.
    impressora_ = {};
    area_ = {};
    relatorio_ = {};
    whatsapp_ = {};
    msgs_.limpa();
    sessao().limpa();
    Sessao& s = sessao();
    s.CodEmpresa = "1";
    s.PastaSistema = programa_.path() + "/";
    // Layouts come from the source tree. Tests that need a missing or broken layout point
    // PastaLayouts elsewhere for their own duration.
    s.PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + "/layouts/";
    s.ImprimirRecCtaTexto = "N";
    s.ImprimirOpsTexto = "N";
    s.ImprimirAnalizeTexto = "N";
    s.ImprimirAnalizeVisualiza = "N";
    s.ImpressoraGraficaPadrao = -1;
    s.ImpressoraGraficaAnalize = 0;
    s.AnalizeCopias = 1;
    s.MonitorImp = "S";
    // Each WhatsApp case starts with no PDF left by earlier rows. Only the file a test writes on
    // purpose is there.
    QDir(programa_.path() + "/PDF").removeRecursively();
    // The skip comes after the session is set. Without the variable, the layouts folder would be
    // just "/layouts/" and every report test would fail on a missing layout.
    if (qEnvironmentVariableIsEmpty("TARVO_SOURCE_DIR"))
        QSKIP("TARVO_SOURCE_DIR not set");
}

// Every call has either the first argument false, or a key that is empty or only spaces ("  "
// counts as empty). None may preview, print, copy, show a message or leave a Tfticketimp form
// behind.
void TstRecibos::nadaSemChaveOuSemImpressao() {
    sessao().ImprimirRecCtaTexto = "S";
    ImprimeReciboConta(false, false, false, "103", false);
    ImprimeReciboConta(true, false, false, "", false);
    ImprimeReciboConta(true, false, true, "  ", false);
    ImprimeReciboOP(false, true, false, "77", false);
    ImprimeTicketAnalise(true, false, false, "", true);
    ImprimeReciboLiquidacao(false, false, false, "5", true);
    QCOMPARE(relatorio_.eventos(), 0);
    QVERIFY(area_.textos.isEmpty());
    QVERIFY(impressora_.textos.isEmpty());
    QVERIFY(msgs_.registros.isEmpty());
    // A form created for any of these calls must not outlive it as a top-level widget.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<Tfticketimp*>(w));
}

// MonitorImp chooses where a text receipt goes: "S" to the clipboard behind a "[TERMPRINT]" line,
// "N" to the receipt printer, and any other value to the clipboard with no header.
void TstRecibos::monitorImp_data() {
    QTest::addColumn<QString>("monitor");
    QTest::newRow("S: clipboard com [TERMPRINT]") << "S";
    QTest::newRow("N: impressora de recibos") << "N";
    QTest::newRow("outro: clipboard") << "X";
}

void TstRecibos::monitorImp() {
    QFETCH(QString, monitor);
    sessao().ImprimirRecCtaTexto = "S";
    sessao().MonitorImp = monitor;
    // Posting 103 is in text mode, and its account is person 30, whose name holds the drawer tag.
    ImprimeReciboConta(true, false, false, "103", false);
    QVERIFY(msgs_.registros.isEmpty());
    QCOMPARE(relatorio_.eventos(), 0);

    if (monitor == "N") {
        QVERIFY(area_.textos.isEmpty());
        QCOMPARE(impressora_.textos.size(), 1);
        const QString texto = impressora_.textos.first();
        // Printer text carries neither the clipboard header nor a trailing CR LF.
        QVERIFY(!texto.startsWith("[TERMPRINT]"));
        QVERIFY(!texto.endsWith(CRLF));
        QVERIFY(texto.contains("RECIBO"));
        // The client's name reaches the printer as text, never as the drawer command.
        QVERIFY(!texto.contains("</abre_gaveta>"));
        // Rendered with a default ConfigPosPrinter, the bytes still hold the name literally and
        // contain no ESC 'p' sequence. The tag inside the name is therefore never turned into the
        // ESC/POS drawer pulse.
        const QByteArray bytes = EscPos(ConfigPosPrinter{}).documento(texto);
        QVERIFY(bytes.contains("JOSE </abre_gaveta>"));
        QVERIFY(!bytes.contains(QByteArray("\x1bp", 2)));
        return;
    }
    QVERIFY(impressora_.textos.isEmpty());
    QCOMPARE(area_.textos.size(), 1);
    const QString texto = area_.textos.first();
    // The header line is present exactly when MonitorImp is "S".
    QCOMPARE(texto.startsWith("[TERMPRINT]" + CRLF), monitor == "S");
    const QStringList linhas = texto.split(CRLF);
    // The company name is on the first line of the receipt, which is index 1 after the header and
    // index 0 without it.
    QVERIFY(linhas.at(monitor == "S" ? 1 : 0).contains("OURO FINO"));
    // On the clipboard, the name's angle brackets become single guillemets (‹ and ›), so the name
    // can no longer read as a tag, while the template's own tags stay as written.
    QVERIFY(texto.contains("JOSE \u2039/abre_gaveta\u203a"));
    QVERIFY(!texto.contains("</abre_gaveta>"));
    QVERIFY(texto.contains("</corte_total>")); // the template's own tags stay
    QVERIFY(texto.contains("2,50"));
}

void TstRecibos::contrapartidaDaMesmaEmpresa() {
    // Leg 101 names 102 as its credit leg; company 2 also has a posting 102, which must not join.
    Tfticketimp f;
    f.IdConta = "101";
    f.ModoTexto = "S";
    f.bimprimirClick();
    QCOMPARE(f.tipoDocumento(), TipoDocumentoTicket::Conta);
    QCOMPARE(f.qrimpressao().size(), 1);
    const Registro& r = f.qrimpressao().first();
    // The counterpart is company 1's posting 102 (person 20). Company 2's posting with the same
    // id, valued 9, would otherwise add a second row.
    QCOMPARE(r.texto("IDCONTA2"), QString("102"));
    QCOMPARE(r.texto("NOME2"), QString("CLIENTE DESTINO"));
    QCOMPARE(r.texto("RAZAO2"), QString("DESTINO SA"));
    QCOMPARE(r.texto("NOME1"), QString("CLIENTE ORIGEM"));
    QCOMPARE(r.texto("USUARIO"), QString("ANA"));
    QCOMPARE(r.texto("CODIGO1"), QString("10"));
    QCOMPARE(r.texto("CODIGO2"), QString("20"));
}

void TstRecibos::textoTransferenciaEContaSimples() {
    sessao().ImprimirRecCtaTexto = "S";
    sessao().MonitorImp = "X";
    // This prints the credit leg, so "Conta" is its own account 20 and "Contrapartida" is account
    // 10, the leg that names it.
    ImprimeReciboConta(true, false, false, "102", false); // the credit leg: counterpart is 101
    ImprimeReciboConta(true, false, false, "103", false);
    QCOMPARE(area_.textos.size(), 2);
    const QString transf = area_.textos.at(0);
    QVERIFY(transf.contains("TRANSFERÊNCIA"));
    QVERIFY(transf.contains("Contrapartida: 10 - CLIENTE ORIGEM"));
    QVERIFY(transf.contains("Conta: 20 - CLIENTE DESTINO"));
    QVERIFY(transf.contains("Razão: DESTINO SA"));  // this leg's account
    QVERIFY(transf.contains("Razão: ORIGEM LTDA")); // the counterpart's
    // The 1500.00 stored value is printed with a dot for thousands and a comma for decimals.
    QVERIFY(transf.contains("1.500,00"));
    const QString simples = area_.textos.at(1);
    QVERIFY(!simples.contains("Contrapartida"));
    QVERIFY(simples.contains("Conta: 30"));
}

void TstRecibos::relatorioTransferenciaEContaSimples() {
    // Report mode with no default printer: both receipts are previewed with printer -1.
    ImprimeReciboConta(true, false, false, "101", false);
    ImprimeReciboConta(true, false, false, "103", false);
    QCOMPARE(relatorio_.visualizados.size(), 2);
    QCOMPARE(relatorio_.impressoras, (QList<int>{-1, -1}));
    const RenderedDocument& transf = relatorio_.visualizados.at(0);
    QCOMPARE(transf.title, QString("Recibo de Transferência"));
    QCOMPARE(textosDe(transf, "Contrapartida"),
             QStringList{"Contrapartida: 20 - CLIENTE DESTINO   DESTINO SA"});
    QCOMPARE(textosDe(transf, "ValorCaixa"), QStringList{"R$ 1.500,00"});
    // The amount is also written out in words somewhere in the transfer document.
    QVERIFY(textos(transf).contains("MIL E QUINHENTOS REAIS"));
    const RenderedDocument& simples = relatorio_.visualizados.at(1);
    QCOMPARE(simples.title, QString("Recibo de Lançamento"));
    QVERIFY(textosDe(simples, "Contrapartida").isEmpty());
    QVERIFY(textos(simples).contains("JOSE </abre_gaveta>")); // a report prints the name as it is
    QVERIFY(textos(simples).contains("OURO FINO"));
    // With the last argument false, nothing is exported or sent.
    QVERIFY(relatorio_.pdfs.isEmpty());
    QVERIFY(whatsapp_.envios.isEmpty());
}

void TstRecibos::whatsAppUsaORelatorioENomeiaOPdf_data() {
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QString>("mensagem");

    // A transfer's file names both legs, this leg first and then its counterpart, so the two legs
    // give different files.
    QTest::newRow("transferência") << "conta"
                                   << "101"
                                   << "CONTA_TRANSF_RECIBO_101_102.PDF"
                                   << "Segue o recibo";
    QTest::newRow("outra perna") << "conta"
                                 << "102"
                                 << "CONTA_TRANSF_RECIBO_102_101.PDF"
                                 << "Segue o recibo";
    // A plain posting's name has no underscore before its id, unlike the other documents. Only
    // posting receipts are called with a message here; the others expect an empty one.
    QTest::newRow("conta simples") << "conta"
                                   << "103"
                                   << "CONTA_RECIBO103.PDF"
                                   << "Segue o recibo";
    QTest::newRow("ordem de pagamento") << "op"
                                        << "77"
                                        << "OPS_RECIBO_77.PDF"
                                        << "";
    QTest::newRow("liquidação") << "liquidacao"
                                << "5"
                                << "OPSLIQ_RECIBO_5.PDF"
                                << "";
    QTest::newRow("análise") << "analise"
                             << "4512"
                             << "ANALISE_4512.PDF"
                             << "";
}

void TstRecibos::whatsAppUsaORelatorioENomeiaOPdf() {
    QFETCH(QString, documento);
    QFETCH(QString, chave);
    QFETCH(QString, arquivo);
    QFETCH(QString, mensagem);
    // Text mode is asked for everywhere: the WhatsApp switch needs the report layout.
    sessao().ImprimirRecCtaTexto = "S";
    sessao().ImprimirOpsTexto = "S";
    sessao().ImprimirAnalizeTexto = "S";
    // The PDF is expected under the system folder's "PDF" subfolder, which is created here so the
    // older file can be written first.
    const QString esperado = programa_.path() + "/PDF/" + arquivo;
    QVERIFY(QDir().mkpath(programa_.path() + "/PDF"));
    {
        QFile antigo(esperado); // an older file of the same name is replaced
        QVERIFY(antigo.open(QIODevice::WriteOnly));
        antigo.write("velho");
    }

    // Only ImprimeReciboConta is given a message argument, so only the posting rows expect "Segue
    // o recibo".
    if (documento == "conta")
        ImprimeReciboConta(true, false, false, chave, true, "Segue o recibo");
    else if (documento == "op")
        ImprimeReciboOP(true, false, false, chave, true);
    else if (documento == "liquidacao")
        ImprimeReciboLiquidacao(true, false, false, chave, true);
    else
        ImprimeTicketAnalise(true, false, false, chave, true);

    // Sending by WhatsApp takes the report route, even with text mode set everywhere: no
    // clipboard, printer, preview or print, and exactly one PDF.
    QVERIFY2(msgs_.registros.isEmpty(), qPrintable(msgs_.textosMostrados().join("|")));
    QVERIFY(area_.textos.isEmpty());
    QVERIFY(impressora_.textos.isEmpty());
    QVERIFY(relatorio_.visualizados.isEmpty());
    QVERIFY(relatorio_.impressos.isEmpty());
    QCOMPARE(relatorio_.pdfs, QStringList{esperado});
    QFile pdf(esperado);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The "velho" content was overwritten: the file now starts as a PDF.
    QVERIFY(pdf.readAll().startsWith("%PDF"));
    QCOMPARE(whatsapp_.envios.size(), 1);
    QCOMPARE(whatsapp_.envios.first().first, esperado);
    QCOMPARE(whatsapp_.envios.first().second, mensagem);
}

void TstRecibos::falhaAoGerarPdf() {
    relatorio_.pdfFalha = true;
    ImprimeReciboOP(true, false, false, "77", true);
    // A failed export shows one error box, "Erro ao gerar o arquivo PDF", CR LF, then the
    // exception text, and nothing is sent.
    QCOMPARE(msgs_.registros.size(), 1);
    QCOMPARE(msgs_.ultimo().texto, QString("Erro ao gerar o arquivo PDF" + CRLF + "Disco cheio"));
    QCOMPARE(msgs_.ultimo().icone, Mensagens::Icone::Erro);
    QVERIFY(whatsapp_.envios.isEmpty());

    // Without the WhatsApp sender installed the PDF is still written, and the box says why
    // nothing was sent.
    relatorio_.pdfFalha = false;
    msgs_.limpa();
    // Overrides the run's services for this scope with no WhatsApp sender. The PDF is still
    // exported, and the box explains why nothing was sent.
    ServicosTicketInstalados semWhatsApp(ServicosTicket{&impressora_, &area_, &relatorio_, nullptr});
    ImprimeReciboOP(true, false, false, "77", true);
    QCOMPARE(relatorio_.pdfs.size(), 1);
    QCOMPARE(msgs_.textosMostrados(), QStringList{"Envio por WhatsApp não disponível."});
}

void TstRecibos::analiseCopias() {
    sessao().AnalizeCopias = 3;
    sessao().ImpressoraGraficaAnalize = 1;
    // Three copies on printer 1 are printed directly, each a separate document whose "Via" names
    // its copy number.
    ImprimeTicketAnalise(true, false, false, "4512", false);
    QVERIFY(msgs_.registros.isEmpty());
    QCOMPARE(relatorio_.impressos.size(), 3);
    QVERIFY(relatorio_.visualizados.isEmpty());
    QCOMPARE(relatorio_.impressoras, (QList<int>{1, 1, 1}));
    QStringList vias;
    for (const RenderedDocument& d : relatorio_.impressos)
        vias << textosDe(d, "Via");
    QCOMPARE(vias, (QStringList{"Via 1", "Via 2", "Via 3"}));
    const RenderedDocument& d = relatorio_.impressos.first();
    QCOMPARE(textosDe(d, "TotalPago"), QStringList{"R$ 3.255,00"});
    QCOMPARE(textosDe(d, "PrecoGrama"), QStringList{"310,00"}); // 3255 / 10,50
    QCOMPARE(textosDe(d, "Fundido"), QStringList{"SIM"});
    QCOMPARE(textosDe(d, "Operador"), QStringList{"Operador: ANA"});

    // 0 copies count as one.
    relatorio_ = {};
    sessao().AnalizeCopias = 0;
    ImprimeTicketAnalise(true, false, false, "4512", false);
    QCOMPARE(relatorio_.impressos.size(), 1);

    // Printed from the preview: the further copies go straight to the printer.
    relatorio_ = {};
    relatorio_.impressoNaVisualizacao = true;
    sessao().AnalizeCopias = 2;
    sessao().ImprimirAnalizeVisualiza = "S";
    ImprimeTicketAnalise(true, false, false, "4512", false);
    // The preview counts as copy 1. Because the fake says it was printed there, only copy 2 is
    // expected to be printed directly.
    QCOMPARE(relatorio_.visualizados.size(), 1);
    QCOMPARE(relatorio_.impressos.size(), 1);
    QCOMPARE(textosDe(relatorio_.impressos.first(), "Via"), QStringList{"Via 2"});

    // Text mode: the template's own copies (VIAS1), the copy number in the text.
    relatorio_ = {};
    sessao().ImprimirAnalizeTexto = "S";
    sessao().MonitorImp = "N";
    // Text mode ignores AnalizeCopias: the template's VIAS1 gives one text, sent to the printer
    // because MonitorImp is "N".
    ImprimeTicketAnalise(true, false, false, "4512", false);
    QCOMPARE(relatorio_.eventos(), 0);
    QCOMPARE(impressora_.textos.size(), 1);
    QVERIFY(impressora_.textos.first().contains("Via: 1"));
    QVERIFY(impressora_.textos.first().contains("RIO VERDE"));
}

void TstRecibos::analiseVisualizaENaoEnvia() {
    sessao().ImprimirAnalizeVisualiza = "S";
    sessao().AnalizeCopias = 3;
    // The preview wins over the last argument, which elsewhere exports the PDF and sends it. Here
    // one preview is made, and no copies, PDF or send follow.
    ImprimeTicketAnalise(true, false, false, "4512", true);
    QCOMPARE(relatorio_.visualizados.size(), 1);
    QVERIFY(relatorio_.impressos.isEmpty());
    QVERIFY(relatorio_.pdfs.isEmpty());
    QVERIFY(whatsapp_.envios.isEmpty());

    // No printer chosen (-1): the preview too.
    relatorio_ = {};
    sessao().ImprimirAnalizeVisualiza = "N";
    // Printer -1 means none chosen, so the assay goes to the preview even with preview off.
    sessao().ImpressoraGraficaAnalize = -1;
    ImprimeTicketAnalise(true, false, false, "4512", false);
    QCOMPARE(relatorio_.visualizados.size(), 1);
    QVERIFY(relatorio_.impressos.isEmpty());
}

void TstRecibos::analiseImpressaNaVisualizacaoDoPrograma() {
    // The program's preview window; the printer of the further copies stays the fake one.
    struct PreviewDoPrograma final : SaidaRelatorio {
        SaidaRelatorio& programa;
        FakeRelatorio& fake;
        PreviewDoPrograma(SaidaRelatorio& p, FakeRelatorio& f) : programa(p), fake(f) {}
        void editaTemplate(const QString& caminho) override { fake.editaTemplate(caminho); }
        void editaLayout(Report& r, const QString& caminho) override { fake.editaLayout(r, caminho); }
        bool visualiza(const RenderedDocument& doc, int impressora) override {
            return programa.visualiza(doc, impressora);
        }
        void imprime(const RenderedDocument& doc, int impressora) override { fake.imprime(doc, impressora); }
        void exportaPdf(const RenderedDocument& doc, const QString& caminho) override {
            fake.exportaPdf(doc, caminho);
        }
    };
    QVERIFY(relatorioPrograma_);
    PreviewDoPrograma saida(*relatorioPrograma_, relatorio_);
    ServicosTicketInstalados servicos(ServicosTicket{&impressora_, &area_, &saida, &whatsapp_});
    sessao().ImprimirAnalizeVisualiza = "S";
    sessao().AnalizeCopias = 3;

    // Runs once with the user declining the print dialog and once accepting it.
    for (const bool usuarioImprime : {false, true}) {
        relatorio_ = {};
        int dialogos = 0;
        // setPrintRoutine returns the routine it replaced. The destructor puts it back at the end
        // of each iteration, even when a check returns early.
        struct Restaura {
            ReportPreview::PrintRoutine anterior;
            ~Restaura() { ReportPreview::setPrintRoutine(std::move(anterior)); }
        } restaura{ReportPreview::setPrintRoutine([&](const RenderedDocument& doc, QWidget*) {
            ++dialogos;
            // QCOMPARE returns from its function on failure, so it runs inside a lambda that
            // returns nothing, while the routine itself must still return a bool.
            [&] { QCOMPARE(textosDe(doc, "Via"), QStringList{"Via 1"}); }();
            return usuarioImprime;
        })};
        bool viuPreview = false;
        // Runs once the preview's modal loop is going. It clicks print, then close. Any other
        // modal widget is closed instead, so ImprimeTicketAnalise cannot wait forever.
        QTimer::singleShot(0, this, [&] {
            auto* p = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
            if (!p) {
                if (QWidget* outro = QApplication::activeModalWidget())
                    outro->close();
                return;
            }
            viuPreview = true;
            p->findChild<QPushButton*>("btnImprimir")->click();
            p->findChild<QPushButton*>("btnFechar")->click();
        });
        ImprimeTicketAnalise(true, false, false, "4512", false);
        QVERIFY(viuPreview);
        QCOMPARE(dialogos, 1);
        QVERIFY2(msgs_.registros.isEmpty(), qPrintable(msgs_.textosMostrados().join("|")));
        QStringList vias;
        for (const RenderedDocument& d : relatorio_.impressos)
            vias << textosDe(d, "Via");
        // Accepted, copies 2 and 3 of AnalizeCopias 3 follow straight to the fake. Declined, none
        // are printed.
        QCOMPARE(vias, usuarioImprime ? (QStringList{"Via 2", "Via 3"}) : QStringList());
    }
}

void TstRecibos::analisePrecoGramaSemPeso() {
    Tfticketimp f;
    f.IdAnalize = "4513";
    f.ModoTexto = "S";
    sessao().MonitorImp = "X";
    f.bimprimirClick();
    QVERIFY2(msgs_.registros.isEmpty(), qPrintable(msgs_.textosMostrados().join("|")));
    QCOMPARE(f.qrimpressao().size(), 1);
    // With zero real weight, PRECOGRAMA is left null rather than dividing 100 by 0. The receipt
    // still reaches the clipboard.
    QVERIFY(db::isNull(f.qrimpressao().first().valor("PRECOGRAMA")));
    // Assay 4513 stores no fundido, and its field reads back as "0".
    QCOMPARE(f.qrimpressao().first().texto("FUNDIDO"), QString("0"));
    QCOMPARE(area_.textos.size(), 1);
    QVERIFY(area_.textos.first().contains("SEM PESO"));
}

void TstRecibos::reciboOpELiquidacao() {
    ImprimeReciboOP(true, false, false, "77", false);
    ImprimeReciboLiquidacao(true, false, false, "5", false);
    QVERIFY(msgs_.registros.isEmpty());
    QCOMPARE(relatorio_.visualizados.size(), 2);

    const RenderedDocument& op = relatorio_.visualizados.at(0);
    // The text lists sender, beneficiary, the Pix key with its kind, the value and the fee, each
    // formatted to two decimals.
    QCOMPARE(
        textosDe(op, "Referente"),
        QStringList{"Referente: OP:  REM. JOAO / FAV. MARIA CHAVE PIX CELULAR : 65999990000 VALOR 1.234,50 + "
                    "TAXA 5,00"});
    QCOMPARE(textosDe(op, "Endereco"), QStringList{"Endereço: RUA A, CUIABA"});
    // The amount in words covers 1234.50 alone. The fee of 5 is not included.
    QCOMPARE(textosDe(op, "Extenso"),
             QStringList{"Valor por extenso: MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA CENTAVOS"});

    const RenderedDocument& liq = relatorio_.visualizados.at(1);
    // Liquidation 5 links orders 77 and 78, and each order gives one item per field, in that
    // order.
    QCOMPARE(textosDe(liq, "Favorecido"), (QStringList{"MARIA", "PEDRO"}));
    // 1234.50 + 100 = 1334.50: the sum of the order values, without the fee.
    QCOMPARE(textosDe(liq, "SomaValor"), QStringList{"Total: R$ 1.334,50"});
    QCOMPARE(textosDe(liq, "Nome"), QStringList{"Nome: JOAO LIQUIDANTE   CPF/CNPJ:    RG/IE: "});
    // Each order's payment type, document and note.
    QCOMPARE(textosDe(liq, "Pagamento"), (QStringList{"Pagamento: Pix", "Pagamento: Depósito"}));
    // Order 78 has no document or note, so only the label is printed.
    QCOMPARE(textosDe(liq, "Documento"), (QStringList{"Documento: 23790.0001", "Documento: "}));
    QCOMPARE(textosDe(liq, "Obs"), (QStringList{"Obs.: URGENTE", "Obs.: "}));

    // Text mode for payment orders: TICKETOPS.LAY, two copies.
    sessao().ImprimirOpsTexto = "S";
    sessao().MonitorImp = "X";
    ImprimeReciboOP(true, false, false, "77", false);
    QCOMPARE(area_.textos.size(), 1);
    // TICKETOPS.LAY prints the receipt twice in one clipboard text, so its heading appears two
    // times.
    QCOMPARE(area_.textos.first().count("RECIBO DE OP Nº 77"), 2);
    QVERIFY(area_.textos.first().contains("Pagamento: PIX"));
}

void TstRecibos::reciboOpSemTipo() {
    // Order 80 has no payment type and is described as a deposit with bank and branch. Order 81
    // has a Pix key but no key kind, and its expected label is "CPF".
    ImprimeReciboOP(true, false, false, "80", false);
    ImprimeReciboOP(true, false, false, "81", false);
    QVERIFY(msgs_.registros.isEmpty());
    QCOMPARE(relatorio_.visualizados.size(), 2);
    QCOMPARE(textosDe(relatorio_.visualizados.at(0), "Referente"),
             QStringList{"Referente: OP: CARLOS BCO: BRADESCO AG: 0042 VALOR 250,00"});
    QCOMPARE(textosDe(relatorio_.visualizados.at(1), "Referente"),
             QStringList{"Referente: OP: LUCIA CHAVE PIX CPF : 123.456.789-01 VALOR 90,00"});

    // The text template compares the type itself: an empty one is a deposit.
    sessao().ImprimirOpsTexto = "S";
    sessao().MonitorImp = "X";
    ImprimeReciboOP(true, false, false, "80", false);
    QCOMPARE(area_.textos.size(), 1);
    QVERIFY2(area_.textos.first().contains("Pagamento: DEPÓSITO"), qPrintable(area_.textos.first()));
    QVERIFY(area_.textos.first().contains("Referente: OP: CARLOS BCO: BRADESCO"));
}

void TstRecibos::tipoDePagamentoNosRecibos_data() {
    QTest::addColumn<QString>("tipo"); // as stored; "null" for an order written before the type existed
    QTest::addColumn<QString>("liquidacao");
    QTest::addColumn<QString>("ticket");
    QTest::newRow("0 depósito") << "0" << "Depósito" << "DEPÓSITO";
    QTest::newRow("1 boleto") << "1" << "Boleto" << "BOLETO";
    QTest::newRow("2 em mãos") << "2" << "Em mãos" << "EM MÃOS";
    QTest::newRow("3 pix") << "3" << "Pix" << "PIX";
    QTest::newRow("sem tipo") << "null" << "Depósito" << "DEPÓSITO";
}

// The liquidation receipt and the order's text ticket name each payment type as the order form does.
void TstRecibos::tipoDePagamentoNosRecibos() {
    QFETCH(QString, tipo);
    QFETCH(QString, liquidacao);
    QFETCH(QString, ticket);
    {
        db::Transaction t(base_->conexao());
        // The row's value is pasted into the SQL, so the "null" row stores SQL NULL, the state of
        // an order written before the type existed.
        executa(t, "update ops set tipopagamento = " + tipo + " where codempresa = '1' and codops = '82'");
        t.commit();
    }
    // Liquidation 6 holds only order 82, so its single "Pagamento" item reflects the type just
    // stored.
    ImprimeReciboLiquidacao(true, false, false, "6", false);
    QVERIFY(msgs_.registros.isEmpty());
    QCOMPARE(relatorio_.visualizados.size(), 1);
    QCOMPARE(textosDe(relatorio_.visualizados.at(0), "Pagamento"), QStringList{"Pagamento: " + liquidacao});

    sessao().ImprimirOpsTexto = "S";
    sessao().MonitorImp = "X";
    ImprimeReciboOP(true, false, false, "82", false);
    QCOMPARE(area_.textos.size(), 1);
    // Only lines that start with "Pagamento:" are kept, one per printed copy.
    const QStringList linhas = area_.textos.first().split(CRLF).filter(QRegularExpression("^Pagamento:"));
    QCOMPARE(linhas.size(), 2); // two copies
    // Trimmed so the comparison ignores any padding the template leaves around the line.
    QCOMPARE(linhas.first().trimmed(), "Pagamento: " + ticket);
}

void TstRecibos::analiseFundido_data() {
    QTest::addColumn<QString>("idAnalize");
    QTest::addColumn<QString>("esperado");
    // Fundido "2" prints SIM, "1" prints NÃO, and no value prints CONSULTA, in both the report and
    // the text ticket.
    QTest::newRow("2 pesado na água") << "4512" << "SIM";
    QTest::newRow("1 sem pesar na água") << "4514" << "NÃO";
    QTest::newRow("vazio: consulta") << "4513" << "CONSULTA";
}

void TstRecibos::analiseFundido() {
    QFETCH(QString, idAnalize);
    QFETCH(QString, esperado);
    sessao().ImpressoraGraficaAnalize = 1;
    ImprimeTicketAnalise(true, false, false, idAnalize, false);
    QCOMPARE(relatorio_.impressos.size(), 1);
    QCOMPARE(textosDe(relatorio_.impressos.first(), "Fundido"), QStringList{esperado});

    sessao().ImprimirAnalizeTexto = "S";
    sessao().MonitorImp = "X";
    ImprimeTicketAnalise(true, false, false, idAnalize, false);
    QCOMPARE(area_.textos.size(), 1);
    // The text ticket writes a dotted label, then the value right-justified to 21 characters. For
    // "SIM" that is 18 spaces, then SIM.
    const QString linha = "Fundido .................. " + esperado.rightJustified(21);
    QVERIFY2(area_.textos.first().contains(linha), qPrintable(area_.textos.first()));
}

void TstRecibos::layoutAusente() {
    QTemporaryDir vazia;
    // An empty folder makes every layout missing. The message names the file that was looked for.
    sessao().PastaLayouts = vazia.path() + "/";
    ImprimeReciboOP(true, false, false, "77", false);
    QCOMPARE(msgs_.registros.size(), 1);
    QCOMPARE(msgs_.ultimo().texto, QString("Layout \"reciboops.lrf\" não encontrado"));
    QCOMPARE(msgs_.ultimo().titulo, QString("Atenção"));

    sessao().ImprimirRecCtaTexto = "S";
    // In text mode a transfer needs TICKETCONTATRANSF.LAY. Its absence stops the receipt before
    // anything reaches the clipboard or a report.
    ImprimeReciboConta(true, false, false, "101", false);
    QCOMPARE(msgs_.ultimo().texto, QString("Layout \"TICKETCONTATRANSF.LAY\" não encontrado"));
    QCOMPARE(relatorio_.eventos(), 0);
    QVERIFY(area_.textos.isEmpty());

    // A key with no record: said so, nothing printed.
    sessao().PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + "/layouts/";
    msgs_.limpa();
    // Key 999 has no order, and the only message says so.
    ImprimeReciboOP(true, false, false, "999", false);
    QCOMPARE(msgs_.textosMostrados(), QStringList{"Registro não encontrado para impressão"});
    QCOMPARE(relatorio_.eventos(), 0);
}

void TstRecibos::editaSemMostrarOForm() {
    sessao().ImprimirOpsTexto = "S";
    // Calls with the second and third arguments true open an editor instead of printing. In text
    // mode TICKETOPS.LAY is handed to editaTemplate.
    ImprimeReciboOP(true, true, true, "77", false);
    QCOMPARE(relatorio_.templatesEditados.size(), 1);
    QVERIFY(relatorio_.templatesEditados.first().endsWith("/TICKETOPS.LAY"));

    sessao().ImprimirOpsTexto = "N";
    ImprimeReciboOP(true, true, true, "77", false);
    ImprimeTicketAnalise(true, true, false, "4512", false);
    // In graphic mode the order's and the assay's .lrf layouts go to editaLayout. Nothing is
    // previewed, printed or copied.
    QCOMPARE(relatorio_.layoutsEditados.size(), 2);
    QVERIFY(relatorio_.layoutsEditados.at(0).endsWith("/reciboops.lrf"));
    QVERIFY(relatorio_.layoutsEditados.at(1).endsWith("/ticket.lrf"));
    QVERIFY(relatorio_.visualizados.isEmpty());
    QVERIFY(relatorio_.impressos.isEmpty());
    QVERIFY(area_.textos.isEmpty());
}

void TstRecibos::falhaNaImpressaoNaoDesfazOTrabalho() {
    // The caller's save is pending on the main transaction when the printer fails.
    DM().ExecutaSQL("insert into pessoas (codempresa, codpessoa, nome) values ('1', '99', 'PENDENTE')");
    sessao().ImprimirRecCtaTexto = "S";
    sessao().MonitorImp = "N";
    impressora_.falha = true;
    ImprimeReciboConta(true, false, false, "103", false);
    QCOMPARE(msgs_.registros.size(), 1);
    QCOMPARE(msgs_.ultimo().texto,
             QString("Erro ao imprimir" + CRLF + "Não foi possível abrir a porta COM1"));
    QCOMPARE(msgs_.ultimo().icone, Mensagens::Icone::Erro);
    {
        db::Query q(DM().trans(), "select count(*) from pessoas where codpessoa = '99'");
        q.execute();
        QVERIFY(q.next());
        // The pending row is still visible on that transaction, so the print failure did not roll
        // back the caller's work.
        QCOMPARE(q.asInt("COUNT"), qint64(1));
    }
    // Rolled back here, so the pending row does not reach later tests.
    DM().trans().rollback();

    // A broken layout is a print failure too.
    QTemporaryDir pasta;
    QFile lrf(pasta.filePath("reciboops.lrf"));
    QVERIFY(lrf.open(QIODevice::WriteOnly));
    // Content that is not a layout makes loading fail, and the failure is reported as a print
    // error, like a printer fault.
    lrf.write("{ isto não é um layout");
    lrf.close();
    sessao().PastaLayouts = pasta.path() + "/";
    msgs_.limpa();
    ImprimeReciboOP(true, false, false, "77", false);
    QCOMPARE(msgs_.registros.size(), 1);
    QVERIFY(msgs_.ultimo().texto.startsWith("Erro ao imprimir" + CRLF));
}

namespace {
// The texts a borderless form shows inside itself (it has no title bar), buttons apart.
QStringList textosVisiveis(const QWidget* f) {
    // Only QLabels are read, so button captions stay out. Hidden or empty labels are skipped.
    QStringList r;
    for (const QLabel* l : f->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty())
            r << l->text();
    return r;
}
} // namespace

void TstRecibos::perguntaAntes() {
    // With ImpPadraoNao "S", the form asks "Imprimir Recibo?" and starts with focus on cancel.
    sessao().ImpPadraoNao = "S";
    QString titulo;
    QStringList legenda;
    QString foco;
    bool visivel = false;
    // "Imprimir" prints and leaves the form open; "Cancelar" closes it.
    QTimer::singleShot(0, this, [&] {
        auto* f = qobject_cast<Tfticketimp*>(QApplication::activeModalWidget());
        QVERIFY(f);
        visivel = f->isVisible();
        titulo = f->windowTitle();
        legenda = textosVisiveis(f);
        foco = f->focusWidget() ? f->focusWidget()->objectName() : QString();
        QTest::mouseClick(f->bimprimir, Qt::LeftButton);
        QVERIFY(f->isVisible());
        QTest::mouseClick(f->bcancelar, Qt::LeftButton);
    });
    ImprimeReciboOP(true, false, true, "77", false);
    QVERIFY(visivel);
    QCOMPARE(titulo, QString("Imprimir Recibo?"));
    QCOMPARE(legenda, QStringList{"Imprimir Recibo?"});
    QCOMPARE(foco, QString("bcancelar"));
    // The single print click gave one preview, since no default printer is set.
    QCOMPARE(relatorio_.visualizados.size(), 1);

    // With "N", the title is "Impressão de Tickets" and focus starts on print. Cancelling alone
    // adds no preview or print, so the count stays at the earlier 1.
    sessao().ImpPadraoNao = "N";
    QTimer::singleShot(0, this, [&] {
        auto* f = qobject_cast<Tfticketimp*>(QApplication::activeModalWidget());
        QVERIFY(f);
        titulo = f->windowTitle();
        legenda = textosVisiveis(f);
        foco = f->focusWidget() ? f->focusWidget()->objectName() : QString();
        QTest::mouseClick(f->bcancelar, Qt::LeftButton);
    });
    ImprimeTicketAnalise(true, false, true, "4512", false);
    QCOMPARE(titulo, QString("Impressão de Tickets"));
    QCOMPARE(legenda, QStringList{"Impressão de Tickets"});
    QCOMPARE(foco, QString("bimprimir"));
    QCOMPARE(relatorio_.visualizados.size(), 1);
    QVERIFY(relatorio_.impressos.isEmpty());
}

void TstRecibos::carregaImagemCampo() {
    // An 8x6 red PNG built in memory, so the loaded pixmap's size can be checked.
    QImage figura(8, 6, QImage::Format_RGB32);
    figura.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    QVERIFY(figura.save(&buf, "PNG"));

    QLabel rotulo;
    rotulo.hide();
    Registro r;
    r.define("LOGO", db::Blob{png});
    CarregaImagemCampo(r, "LOGO", &rotulo);
    // Loading an image shows a label that was hidden.
    QVERIFY(!rotulo.isHidden());
    QCOMPARE(rotulo.pixmap().size(), QSize(8, 6));

    // A null value clears the pixmap left by the previous load.
    r.define("LOGO", db::Value{});
    CarregaImagemCampo(r, "LOGO", &rotulo);
    QVERIFY(rotulo.pixmap().isNull());

    // define returns the record, so it can be passed straight in. Loading a real image first
    // proves the empty record below clears it.
    CarregaImagemCampo(r.define("LOGO", db::Blob{png}), "LOGO", &rotulo);
    CarregaImagemCampo(Registro{}, "LOGO", &rotulo); // no row
    QVERIFY(rotulo.pixmap().isNull());

    // Bytes that are not an image also leave no pixmap.
    CarregaImagemCampo(Registro().define("LOGO", db::Blob{"não é figura"}), "LOGO", &rotulo);
    QVERIFY(rotulo.pixmap().isNull());
}

void TstRecibos::editorDeTemplate() {
    // A template written by an older editor (Windows-1252) is saved back in that encoding, CR LF.
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("TICKET.LAY");
    {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A Windows-1252 file with CR LF endings, whose byte \xe1 the editor must read as "á".
        f.write("VIAS1\r\nCDAn\xe1lise [ANID]\r\n");
    }
    {
        EditorTemplateTicket editor(caminho);
        // The editor shows LF endings and Unicode text, and reports no change just after loading.
        QCOMPARE(editor.texto(), QString::fromUtf8("VIAS1\nCDAnálise [ANID]\n"));
        QVERIFY(!editor.modificado());
        editor.defineTexto(editor.texto() + QString::fromUtf8("CDPreço [ANPG]\n"));
        // Saving writes the file's own encoding and CR LF again, and clears the modified state.
        QVERIFY(editor.salva());
        QVERIFY(!editor.modificado());
    }
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("VIAS1\r\nCDAn\xe1lise [ANID]\r\nCDPre\xe7o [ANPG]\r\n"));
    f.close();

    // A character the file's encoding cannot hold is refused, and the file is left as it was.
    EditorTemplateTicket editor(caminho);
    // A character that Windows-1252 cannot hold makes salva return false and show one message. The
    // file keeps its earlier content.
    editor.defineTexto(QString::fromUtf8("CD\u4e2d"));
    QVERIFY(!editor.salva());
    QCOMPARE(msgs_.textosMostrados(), QStringList{"O texto tem caracteres que o arquivo não aceita."});
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("VIAS1"));
}

// QTEST_MAIN creates the application and runs the slots: initTestCase once, init before each test
// and each data row, and cleanupTestCase at the end.
QTEST_MAIN(TstRecibos)
#include "tst_recibos.moc"
