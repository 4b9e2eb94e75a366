// The order statement and the financial liquidation on screen: the report values of an order
// (REFERENTE, address, amount and date in words), the six statement layouts written to PDF and
// read back, the statement dialog's WhatsApp send through the bot-service stand-in, and the
// liquidation from the list's "Liq.Financeira" to its page, driven offscreen from the keyboard.

#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/caixalocaliza.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/uwappapi.h"
#include "payorders/pesqop.h"
#include "payorders/pesqopliquidacao.h"
#include "payorders/pesqopsliquidacao.h"
#include "payorders/uFrelOps.h"
#include "support/digitacao.h"
#include "support/fakebotservice.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Builds a Decimal from text, so test amounts such as "1234.56" keep their exact cents instead of
// passing through a binary double.
Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

// Runs pdftotext with -layout and "-" as the output, so the text comes back on standard output. It
// waits at most 30 seconds. If the tool is missing or times out, the result is shorter or empty,
// so the callers' contains() checks fail instead of the test hanging.
QString pdftotext(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Whitespace runs as one blank (pdftotext spreads the columns).
QString simplificado(const QString& s) {
    // Newlines count as whitespace too, so a phrase that pdftotext wraps or pads across columns
    // still matches an expected string with single spaces.
    return s.simplified();
}

// Answers the WhatsApp send prompts without a user. Every contact prompt picks contact "1" and is
// counted in pedidos, and every message prompt answers "Extrato".
class DialogosRoteiro final : public DialogosEnvioWhatsApp {
public:
    // Number of contact prompts; whatsApp() expects exactly one for its single send.
    int pedidos = 0;
    std::optional<TArrayStr> escolheContatos() override {
        ++pedidos;
        return TArrayStr{"1"};
    }
    std::optional<QString> pedeMensagem(const QString&) override { return QStringLiteral("Extrato"); }
};

} // namespace

// Slots run in declaration order against one shared database, so a later slot can depend on rows
// written by an earlier one. The private fields are created in initTestCase and freed in
// cleanupTestCase.
class TstRelOps : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void referente_data();
    void referente();
    void valoresDoRelatorio();
    void seisLayouts_data();
    void seisLayouts();
    void whatsApp();
    void liquidacaoPelaLista();
    void teclasDaPaginaDeLiquidacoes();

private:
    TestDatabase* base_ = nullptr;
    TDM* dm_ = nullptr;
    // Holds the session's system and PDF folders; the folder is removed with the test object.
    QTemporaryDir pasta_;
    // Captures the messages the code under test would show. Tests clear it with limpa() and read
    // what was shown back.
    ScriptedMensagens msgs_;
    // Keeps msgs_ installed while it lives; it is deleted first in cleanupTestCase.
    MensagensInstaladas* instaladas_ = nullptr;
};

// Opens the connection, installs the captured messages and fills the session. The launch and
// typing dates are fixed to 2024-03-05, the same day as every order inserted below.
void TstRelOps::initTestCase() {
    base_ = new TestDatabase;
    dm_ = new TDM;
    dm_->AbreConexoes(base_->params());
    instaladas_ = new MensagensInstaladas(msgs_);
    Sessao& s = sessao();
    s.CodEmpresa = "1";
    s.CodUsuario = "1";
    s.NomeUsuario = "ADMIN";
    s.PastaSistema = pasta_.path() + "/";
    s.PastaPDF = pasta_.path() + "/PDF";
    // Layouts are read from the source tree named by TARVO_SOURCE_DIR. If the variable is unset,
    // the path becomes "/layouts/".
    s.PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + "/layouts/";
    s.DataLancamento = QDate(2024, 3, 5);
    s.DataDigitacao = QDate(2024, 3, 5);
    // Three orders of the day in company 1 (one a long way from the others in the list's order),
    // one of company 2 with the same code.
    dm_->ExecutaSQL(
        "insert into ops (codempresa, codops, emissao, valor, taxa, situacao, tipopagamento, favorecido,"
        " remetente, conta, agencia, banco, endereco, bairro, cidade, cpfcnpjfavorecido, sel)"
        " values ('1', '1', '2024-03-05 10:00', 1500, 0, 0, 0, 'XYZ', '', '4455-6', '0123', 'ITAU',"
        " 'RUA A, 10', 'CENTRO', 'CUIABA', '123.456.789-01', '1')");
    // Order 2 is a boleto (tipopagamento 1) with taxa 2.5. Its remetente ABC and documento 123
    // give the boleto REFERENTE line that the extended layouts check.
    dm_->ExecutaSQL(
        "insert into ops (codempresa, codops, emissao, valor, taxa, situacao, tipopagamento, favorecido,"
        " remetente, documento, banco, sel) values ('1', '2', '2024-03-05 11:00', 10, 2.5, 1, 1, 'XYZ',"
        " 'ABC', '123', 'BB', '1')");
    // Order 3 is paid by Pix with value 250.75 and taxa 1. Company 1's three orders add up to 1500
    // + 10 + 250.75 = 1760.75, the total that the statement, the liquidation form and the
    // liquidation page all expect.
    dm_->ExecutaSQL(
        "insert into ops (codempresa, codops, emissao, valor, taxa, situacao, tipopagamento, favorecido,"
        " remetente, pixtipo, pixchave, sel) values ('1', '3', '2024-03-05 12:00', 250.75, 1, 2, 3,"
        " 'MARIA', 'JOAO', 1, 'maria@exemplo.com', '1')");
    // Uses code 1 like order 1 but belongs to company 2 and has no sel, so it must stay out of
    // company 1's list and statement.
    dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, situacao, favorecido, remetente)"
                    " values ('2', '1', '2024-03-05 10:00', 777, 0, 'OUTRA EMPRESA', 'X')");
    // Commits so the rows persist for every later slot and for the lists those slots open.
    dm_->trans().commit();
}

// Frees in reverse order of creation, then clears the session.
void TstRelOps::cleanupTestCase() {
    delete instaladas_;
    delete dm_;
    delete base_;
    sessao().limpa();
}

// Each row gives tipopagamento, remetente, valor, taxa and the expected REFERENTE text. An invalid
// QVariant stands for a null tipo.
void TstRelOps::referente_data() {
    QTest::addColumn<QVariant>("tipo");
    QTest::addColumn<QString>("remetente");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("taxa");
    QTest::addColumn<QString>("esperado");
    // The first and the boleto rows are the worked examples, word for word.
    QTest::newRow("depósito sem remetente") << QVariant(0) << "" << "1500" << "0" << "OP: XYZ Valor 1.500,00";
    // A null TIPOPAGAMENTO yields the same text as 0, so the deposit form is the default.
    QTest::newRow("tipo nulo é depósito") << QVariant() << "" << "1500" << "0" << "OP: XYZ Valor 1.500,00";
    QTest::newRow("depósito com banco")
        << QVariant(0) << "Ana" << "1500" << "3"
        << "OP:  Rem. Ana / Fav. XYZ Bco: Itaú Ag: 12 C/C: 9-9 Valor 1.500,00 + Taxa 3,00";
    QTest::newRow("boleto") << QVariant(1) << "ABC" << "10" << "2.5"
                            << "OP:  Rem.ABC / Fav.XYZ Boleto: 123 Valor 10,00 + Taxa 2,50";
    QTest::newRow("em mãos") << QVariant(2) << "" << "1500" << "0"
                             << "OP: XYZ Entregue em mãos ao Favorecido  Valor 1.500,00";
    QTest::newRow("pix") << QVariant(3) << "ABC" << "1500" << "0"
                         << "OP:  Rem. ABC / Fav. XYZ Chave Pix E-Mail : xyz@Exemplo.com Valor 1.500,00";
}

void TstRelOps::referente() {
    QFETCH(QVariant, tipo);
    QFETCH(QString, remetente);
    QFETCH(QString, valor);
    QFETCH(QString, taxa);
    QFETCH(QString, esperado);
    Registro op;
    // An invalid tipo becomes a null db::Value, not 0. tipo.toInt() still returns 0 for it below,
    // so the branches treat it as a deposit.
    op.define("TIPOPAGAMENTO", tipo.isValid() ? db::Value(qint64(tipo.toInt())) : db::Value{})
        .define("REMETENTE", remetente)
        .define("FAVORECIDO", QString("XYZ"))
        .define("VALOR", Decimal::fromString(valor))
        .define("TAXA", Decimal::fromString(taxa));
    // Bank fields are added only for a deposit that has a remetente. The deposit row without a
    // remetente expects no bank text at all.
    if (tipo.toInt() == 0 && !remetente.isEmpty())
        op.define("BANCO", QString("Itaú")).define("AGENCIA", QString("12")).define("CONTA", QString("9-9"));
    if (tipo.toInt() == 1)
        op.define("DOCUMENTO", QString("123"));
    if (tipo.toInt() == 3)
        op.define("PIXTIPO", qint64(1)).define("PIXCHAVE", QString("xyz@Exemplo.com"));
    // The statement prints the text as written; only the ticket tag upper-cases it.
    QCOMPARE(CalculaValoresRelatorioOP(op).referente, esperado);
}

// Checks the three derived texts for one order, then the same texts with nulls, then how layout
// file names are built.
void TstRelOps::valoresDoRelatorio() {
    Registro op;
    op.define("VALOR", D("1234.56"))
        .define("EMISSAO", QDateTime(QDate(2024, 3, 5), QTime(10, 0)))
        .define("ENDERECO", QString("RUA A, 10"))
        .define("BAIRRO", QString("  "))
        .define("CIDADE", QString("CUIABA"))
        .define("FAVORECIDO", QString("X"));
    ValoresRelatorioOP v = CalculaValoresRelatorioOP(op);
    QCOMPARE(v.vlrExtenso, QString("mil, duzentos e trinta e quatro Reais e cinquenta e seis Centavos"));
    QCOMPARE(v.dataExtenso, QString("Terça-feira, 05 de Março de 2024"));
    QCOMPARE(v.enderecoCompleto, QString("RUA A, 10, CUIABA"));
    // With null value, date and street, both word forms come out empty and the address shrinks to
    // the city alone.
    op.define("VALOR", db::Value{}).define("EMISSAO", db::Value{}).define("ENDERECO", db::Value{});
    v = CalculaValoresRelatorioOP(op);
    QVERIFY(v.vlrExtenso.isEmpty());
    QVERIFY(v.dataExtenso.isEmpty());
    QCOMPARE(v.enderecoCompleto, QString("CUIABA"));
    // The file number is the model plus one: model 0 plain gives rel1.lrf, and model 2 extended
    // gives rel3_extendido.lrf.
    QCOMPARE(LayoutExtratoOps(0, false), QString("rel1.lrf"));
    QCOMPARE(LayoutExtratoOps(2, true), QString("rel3_extendido.lrf"));
}

// Builds six rows, three models times plain and extended, each named after its layout file.
void TstRelOps::seisLayouts_data() {
    QTest::addColumn<int>("modelo");
    QTest::addColumn<bool>("extendido");
    for (int m = 0; m < 3; ++m)
        for (bool e : {false, true})
            QTest::newRow(qPrintable(LayoutExtratoOps(m, e))) << m << e;
}

void TstRelOps::seisLayouts() {
    QFETCH(int, modelo);
    QFETCH(bool, extendido);
    // A cancelled order is listed with its state but stays out of every total, as in the list.
    dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, taxa, situacao, tipopagamento, favorecido,"
                    " remetente) values ('1', '9', '2024-03-05 13:00', 260, 4, 3, 2, 'CANCELADO', 'R')");
    dm_->trans().commit();
    // Deletes order 9 and commits when the slot exits, including on an early return from a failed
    // QVERIFY. This lets the next data row insert code 9 again.
    struct Remove {
        TDM* dm;
        ~Remove() {
            dm->ExecutaSQL("delete from ops where codops = '9'");
            dm->trans().commit();
        }
    } remove{dm_};
    TFrmPesqOP lista;
    // The list holds four rows: company 1's three orders plus the cancelled one. Company 2's order
    // is not listed.
    QCOMPARE(lista.TbOp_temp.count(), 4);
    const QString pdf = pasta_.path() + "/" + LayoutExtratoOps(modelo, extendido) + ".pdf";
    // Clears captured messages so that any message raised while printing fails the next check and
    // appears in its text.
    msgs_.limpa();
    QVERIFY(ImprimeExtratoOps(lista.TbOp_temp, LayoutExtratoOps(modelo, extendido), false, pdf, true));
    QVERIFY2(msgs_.registros.isEmpty(), qPrintable(msgs_.textosMostrados().join('|')));
    const QString texto = simplificado(pdftotext(pdf));
    QVERIFY2(texto.contains("Extrato OPS"), qPrintable(texto));
    QVERIFY(texto.contains("XYZ"));
    QVERIFY(texto.contains("MARIA"));
    QVERIFY(texto.contains("1.500,00"));
    QVERIFY(texto.contains("250,75"));
    QVERIFY(!texto.contains("OUTRA EMPRESA"));
    QVERIFY(texto.contains("CANCELADO"));
    for (const char* estado : {"Aberta", "Enviada", "Fechada", "Cancelada"})
        QVERIFY2(texto.contains(estado), estado);
    // The totals skip the cancelled order's 260 and taxa 4. Value is 1500 + 10 + 250.75 = 1760.75,
    // taxa is 0 + 2.5 + 1 = 3.50, and together they make 1764.25. The quantity of 4 still counts
    // the cancelled order.
    QVERIFY2(texto.contains("Total Valor (sem canceladas): 1.760,75"), qPrintable(texto));
    QVERIFY(texto.contains("Total Taxa (sem canceladas): 3,50"));
    QVERIFY(texto.contains("Total Valor + Taxa (sem canceladas): 1.764,25"));
    QVERIFY(texto.contains("Canceladas: 1, fora dos totais"));
    QVERIFY(texto.contains("Quantidade de OPS: 4"));
    QVERIFY(!texto.contains("Total Geral"));
    // Order 1's deposit line joins conta, agencia and banco.
    QVERIFY(texto.contains("Dep. 4455-6 / 0123 / ITAU"));
    // Only the third model prints the amount in words.
    if (modelo == 2)
        QVERIFY(texto.contains("mil e quinhentos Reais"));
    if (extendido) {
        QVERIFY(texto.contains("RUA A, 10, CENTRO, CUIABA"));
        QVERIFY(texto.contains("123.456.789-01"));
        QVERIFY2(texto.contains("OP: Rem.ABC / Fav.XYZ Boleto: 123 Valor 10,00 + Taxa 2,50"),
                 qPrintable(texto));
    } else {
        QVERIFY(!texto.contains("CENTRO"));
    }
    // The rows print in the list's order: sorted descending by code now.
    lista.Grid->defineOrdem("CODOPS", "DESC");
    QVERIFY(ImprimeExtratoOps(lista.TbOp_temp, LayoutExtratoOps(modelo, extendido), false, pdf, true));
    const QString invertido = pdftotext(pdf);
    QVERIFY(invertido.indexOf("MARIA") < invertido.indexOf("1.500,00"));
}

// Saves a token in the session and points the WhatsApp client at the local fake service. One
// success reply is queued for send-file-64, so exactly one upload is expected.
void TstRelOps::whatsApp() {
    base_->executa(
        "insert into wbotcontato (id, nome, nome_agenda, telefone) values (1, 'ANA', '', '5565999990001')");
    uwappapi::LimpaEstadoApi();
    QVERIFY(GravaApiwSessao("tok", true));
    FakeBotService servico;
    ConfiguraClienteWhatsApp(servico.url(), "envios@exemplo.com.br", "x");
    servico.enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
    TFrmPesqOP lista;
    TFrelOps dialogo(lista);
    DialogosRoteiro dialogos;
    QString enviado;
    // Replaces the dialog's send step. The PDF path is recorded, and the file is sent through the
    // scripted prompts instead of interactive ones.
    dialogo.enviaWhatsApp = [&](const QString& pdf) {
        enviado = pdf;
        EnviaRelatorioWhatsApp(dm_->Con, pdf, {}, dialogos);
    };
    QVERIFY(dialogo.beditar->isVisibleTo(&dialogo));
    // Selects the second model. Space toggles the checkbox the way a keyboard user would.
    dialogo.rdmodelo[1]->setChecked(true);
    QTest::keyClick(dialogo.chkWhatsApp, Qt::Key_Space);
    QVERIFY(dialogo.chkWhatsApp->isChecked());
    msgs_.limpa();
    QTest::mouseClick(dialogo.BREIMPRIMIR, Qt::LeftButton);
    // The PDF goes into the session's PDF folder under a name that carries the launch date.
    QCOMPARE(QFileInfo(enviado).fileName(), QString("OPS_05032024_1.pdf"));
    QCOMPARE(QFileInfo(enviado).absolutePath(), QDir(sessao().PastaPDF).absolutePath());
    QVERIFY(pdftotext(enviado).contains("1.500,00"));
    QCOMPARE(dialogos.pedidos, 1);
    QCOMPARE(servico.requisicoes("send-file-64").size(), 1);
    QCOMPARE(msgs_.ultimo().texto.contains("Mensagem WhatsApp enviada com sucesso"), true);
    // Drops the service configuration, since servico is destroyed when this slot ends.
    uwappapi::EsqueceConfigServico();
    // Only the administrator edits the layouts.
    sessao().NomeUsuario = "CAIXA";
    TFrelOps outro(lista);
    QVERIFY(!outro.beditar->isVisibleTo(&outro));
    sessao().NomeUsuario = "ADMIN";
}

// Uses the three open orders of company 1 left by initTestCase.
void TstRelOps::liquidacaoPelaLista() {
    TFrmPesqOP lista;
    QStringList recibos;
    // Collects receipt codes instead of printing receipts.
    lista.imprimeReciboLiquidacao = [&](const QString& cod) { recibos << cod; };
    // The form: type the name and CPF, Enter through the fields, Enter on "Gravar".
    bool viuForm = false;
    // The form opens modally from the click below and blocks there. This zero-delay timer fires
    // inside the form's event loop and drives it from the keyboard.
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TFrmPesqOPLiquidacao*>(QApplication::activeModalWidget());
        QVERIFY(f);
        // A failed check must not leave the form waiting.
        struct Fecha {
            TFrmPesqOPLiquidacao* f;
            ~Fecha() {
                if (f->isVisible())
                    f->reject();
            }
        } fecha{f};
        viuForm = true;
        // The total is the three orders' 1.760,75. The date is fixed to the launch date and cannot
        // be edited.
        QCOMPARE(f->edTotal->text(), QString("1.760,75"));
        QCOMPARE(f->edData->text(), QString("05/03/2024"));
        QVERIFY(!f->edData->isEnabled());
        f->edNome->lineEdit()->setFocus();
        QTest::keyClicks(f->edNome->lineEdit(), "joao da silva");
        QTest::keyClick(f->edNome, Qt::Key_Return); // the combo takes the key on a real display
        QCOMPARE(f->focusWidget(), f->edCpfCnpj);
        QTest::keyClicks(f->edCpfCnpj, "123.456.789-01");
        // Three Returns move focus from the CPF field through the remaining fields to the save
        // button. Adding or removing a field changes this count.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(f->focusWidget(), Qt::Key_Return);
        QCOMPARE(f->focusWidget(), f->bGravar);
        QTest::keyClick(f->bGravar, Qt::Key_Return);
    });
    msgs_.limpa();
    QTest::mouseClick(lista.findChild<QPushButton*>("SpeedButton1"), Qt::LeftButton);
    QVERIFY(viuForm);
    // One save prints one receipt, and its code is the key of the new liquidation row.
    QCOMPARE(recibos.size(), 1);
    const auto liq =
        base_->linhas("select * from ops_liquidacao where codopliquidacao = :k", {{"k", recibos[0]}});
    QCOMPARE(liq.size(), 1);
    // The name typed in lower case is stored upper-cased.
    QCOMPARE(liq[0].texto("NOME"), QString("JOAO DA SILVA"));
    QCOMPARE(liq[0].texto("REMETENTE"), QString("JOAO"));
    // TOTAL is compared as plain text with a dot and no thousands separator.
    QCOMPARE(db::textoDe(liq[0].valor("TOTAL")), QString("1760.75"));
    // The first list row is flagged as settled with "S".
    QCOMPARE(db::textoDe(lista.TbOp_temp.valor(0, "GEROULIQUIDACAO")), QString("S"));
    // Again: nothing left to settle.
    msgs_.limpa();
    // A second click finds nothing left to settle, so only the message appears and no form opens.
    // The timer above has already fired once and will not run again.
    QTest::mouseClick(lista.findChild<QPushButton*>("SpeedButton1"), Qt::LeftButton);
    QCOMPARE(msgs_.textosMostrados(),
             QStringList{"Não existem OPS marcadas passiveis de serem confirmadas."});

    // The page lists it; confirming from the popup keeps the cursor on it.
    Tfrmpesqopsliquidacao pagina;
    // Filtering March 2024 finds the one liquidation, still open, with its total in totAberto and
    // the cursor on it.
    Digita(pagina.datainicial, "01032024");
    Digita(pagina.datafinal, "31032024");
    QTest::mouseClick(pagina.BFILTRAR, Qt::LeftButton);
    QCOMPARE(pagina.qrOpsLiquidacao.count(), 1);
    QCOMPARE(pagina.totAberto->text(), QString("1.760,75"));
    QCOMPARE(pagina.codigoAtual(), recibos[0]);
    QStringList impressos;
    // Records "I" or "E" plus the code instead of printing. The print button passes edita false.
    pagina.imprimeRecibo = [&](bool edita, const QString& cod) { impressos << (edita ? "E" : "I") + cod; };
    QTest::mouseClick(pagina.bImprimir, Qt::LeftButton);
    QCOMPARE(impressos, QStringList{"I" + recibos[0]});
    // The first popup action confirms. Its total moves to totConfirmado and the cursor stays on
    // the same row.
    QAction* confirmar = pagina.PopupMenu1->actions().at(0);
    QCOMPARE(confirmar->text(), QString("Confirmar"));
    confirmar->trigger();
    QCOMPARE(pagina.totConfirmado->text(), QString("1.760,75"));
    QCOMPARE(pagina.codigoAtual(), recibos[0]);
    msgs_.limpa();
    // Confirming the same liquidation a second time is refused with a message.
    confirmar->trigger();
    QCOMPARE(msgs_.textosMostrados(), QStringList{"Liquidação não pode ser confirmada"});
    // The second popup action moves the total to totFechado.
    pagina.PopupMenu1->actions().at(1)->trigger();
    QCOMPARE(pagina.totFechado->text(), QString("1.760,75"));
    QCOMPARE(base_->linhas("select count(*) as n from ops where GEROULIQUIDACAO = 'N'").value(0).texto("N"),
             QString("3"));
}

// Enter walks the filter bar and runs the button it reaches, Esc walks back; from the grid Esc goes
// to the search box, and from the search box's list Esc still walks back.
void TstRelOps::teclasDaPaginaDeLiquidacoes() {
    // Relies on the liquidation written by liquidacaoPelaLista, which is why the filter below
    // finds exactly one row.
    Tfrmpesqopsliquidacao pagina;
    QStringList impressos;
    pagina.imprimeRecibo = [&](bool edita, const QString& cod) { impressos << (edita ? "E" : "I") + cod; };
    // The page is shown and activated so that key clicks follow the real focus chain. The test
    // waits until the window is active.
    pagina.show();
    pagina.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&pagina));
    Digita(pagina.datainicial, "01032024");
    // Return on the initial date moves focus to the final date.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pagina.datafinal));
    QTest::keyClicks(QApplication::focusWidget(), "31032024");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pagina.cbsituacao));
    // Esc on the status combo walks back one field to the final date.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pagina.datafinal));
    // Return on the focused filter button runs the filter.
    pagina.BFILTRAR->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(pagina.qrOpsLiquidacao.count(), 1);
    // Tab from the filter goes to the print button. Return there prints the current row as "I",
    // not as an edit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pagina.bImprimir));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(impressos, QStringList{"I" + pagina.codigoAtual()});

    pagina.Grid->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), pagina.caixaBusca->caixaAtual());
    // Clicking the NOME column title switches the search box to list mode. Esc from it must still
    // walk back to cbsituacao.
    pagina.Grid->clicaTitulo(pagina.Grid->colunaDoCampo("NOME"));
    QCOMPARE(pagina.caixaBusca->tipo(), TCaixaLocaliza::Tipo::Lista);
    pagina.caixaBusca->focaCaixa();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pagina.cbsituacao));

    // Return on the exit button closes the page.
    pagina.bSair->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!pagina.isVisible());
}

// QTEST_MAIN creates the QApplication and runs every private slot in declaration order, so the
// ordering dependencies between slots noted above hold.
QTEST_MAIN(TstRelOps)
#include "tst_relops.moc"
