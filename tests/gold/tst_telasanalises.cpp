// The screens over stored assays driven by the keyboard, offscreen, on a real database: reprint
// (F3, consultations left out, "Editar Layout" for ADMIN only), deletion (the question, the button
// back on either answer), the deleted-assays search and its report, the melted-gold movement (the
// missing-quotation stop, "Cotação" then showing the rows, totals, retention, the report's second
// page only with deleted assays), the unmelted movement's "&Sair", the manual entry walked by Enter
// and the result check's difference field while typing, and the registry entry of the check.

#include "core/abretela.h"
#include "core/relatorios.h"
#include "core/report/reportrender.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/urelatorio.h"
#include "gold/UFanaliselacavulco.h"
#include "gold/UFanalize_movimento.h"
#include "gold/cotacaoanalise.h"
#include "gold/uconferencia_analize.h"
#include "gold/ureimprimeanalizeouro.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Parses text into an exact Decimal, so values such as 2307.454 or 9.3333 reach the screens and
// comparisons without binary floating-point error.
Decimal D(const QString& s) {
    return Decimal::fromString(s);
}

// Runs the external pdftotext tool with -layout and "-" as output, so the text comes back on
// standard output with columns kept. It waits at most 30 seconds; on failure or timeout it returns
// whatever was read, possibly an empty string. Each page ends with a form feed, which the movement
// report test counts as pages.
QString pdftotext(const QString& pdf) {
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Swaps the report output for one that only counts previews, and restores the earlier output when
// the test scope ends. The report is then neither shown nor handed to a real viewer.
struct SaidaFalsa {
    int previews = 0;
    SaidaRelatorio anterior;
    SaidaFalsa() {
        // InstalaSaidaRelatorio hands back the output it replaces, and that value is kept in
        // anterior. The lambda captures this, so the object must outlive every report made while
        // it is installed.
        anterior = InstalaSaidaRelatorio({[this](const RenderedDocument&) { ++previews; }, {}});
    }
    // Restoring in the destructor keeps the fake output from leaking into later tests, even when a
    // QVERIFY returns early.
    ~SaidaFalsa() { InstalaSaidaRelatorio(anterior); }
};

// Sends the key to whichever widget has focus at that moment. The screen must already be exposed
// or active, so the tests wait for the window before the first key.
void tecla(Qt::Key k) {
    QTest::keyClick(QApplication::focusWidget(), k);
}

// Evaluated once when the program starts, so every test and data row shares the same day, and the
// SQL date strings match the session's dates.
const QDate Hoje = QDate::currentDate();
const QDate Ontem = Hoje.addDays(-1);

} // namespace

// Each slot opens a real screen offscreen over a fresh test database. init and cleanup run around
// every test function and every data row.
class TstTelasAnalises : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reimpressao();
    void delecao();
    void apagadasERelatorio_data();
    void apagadasERelatorio();
    void movimentoSemCotacao();
    void movimentoTotaisERetencao();
    void movimentoRelatorio_data();
    void movimentoRelatorio();
    void naoQueimadoSair();
    void teclasDosFiltros_data();
    void teclasDosFiltros();
    void avulsoPeloTeclado();
    void avulsoDataEAtalho();
    void conferenciaPeloTeclado();

private:
    // Inserts one assay for company 1 with fixed weights and money: pesoreal 10, totalpago 2800,
    // pesofino 9.3333, teor 93.33, precomil 290. Only the id, day, fundido code, precofino and
    // user vary. preco goes into the SQL unquoted, as a number, so "0" stores a zero price.
    void analise(const QString& id, const QDate& dia, const char* fundido, const char* preco,
                 const char* usuario = "5") {
        base_->executa(
            u"insert into analizeouro (codempresa, idanalize, data, horario, codusuario, fundido, garimpo,"
            " cliente, precofino, precomil, pesoreal, totalpago, pesofino, teor) values ('1', '%1', '%2',"
            " '10:20:30', '%3', '%4', 'ALTA', 'JOAO', %5, 290, 10, 2800, 9.3333, 93.33)"_s.arg(
                id, dia.toString(u"yyyy-MM-dd"_s), QString::fromLatin1(usuario), QString::fromLatin1(fundido),
                QString::fromLatin1(preco)));
    }
    // Reads column N from the first row. Every query passed here aliases count(*) as n, and a
    // count always returns exactly one row.
    int conta(const QString& sql) { return int(base_->linhas(sql).first().inteiro(u"N"_s)); }
    // Changes one column of company 1's parameters, then reloads them into dm_ so the screens
    // built afterwards see the new value.
    void parametro(const QString& coluna, const QString& valor) {
        base_->executa(u"update parametros set %1 = '%2' where codempresa = '1'"_s.arg(coluna, valor));
        dm_->AbreParametros(u"1"_s);
    }

    // A fresh database for each test, created in init and destroyed in cleanup.
    std::unique_ptr<TestDatabase> base_;
    // The data module connected to base_. It is created after the base rows exist and reset before
    // base_, so its connections never outlive the database.
    std::unique_ptr<TDM> dm_;
    // registros records every message shown; respostas is a queue of answers that confirmation
    // questions take in order.
    ScriptedMensagens msg_;
    // The scripted messages stay active only while this object lives, so it is the first thing
    // dropped in cleanup.
    std::unique_ptr<MensagensInstaladas> instaladas_;
    // Temporary folder used as the system and PDF folders, so generated files are removed with it.
    std::unique_ptr<QTemporaryDir> pasta_;
};

// Users 5 (CAIXA) and 6 (GERENTE) exist so that user codes turn into names on screen.
// conta_analize 900 becomes the code of the second entry booked by the result check.
void TstTelasAnalises::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa(u"insert into parametros (codempresa, conta_analize) values ('1', '900')"_s);
    base_->executa(
        u"insert into empresa (codempresa, fantasia, razao) values ('1', 'OURO FINO', 'OURO FINO LTDA')"_s);
    base_->executa(u"insert into usuario (codempresa, codusuario, usuario) values ('1', '5', 'CAIXA')"_s);
    base_->executa(u"insert into usuario (codempresa, codusuario, usuario) values ('1', '6', 'GERENTE')"_s);
    base_->executa(u"insert into analizeouro_garimpos (garimpo) values ('ALTA')"_s);
    base_->executa(u"insert into analizeouro_clientes (cliente) values ('JOAO')"_s);
    // The data module opens only after the rows above exist, because AbreParametros and
    // AbreEmpresa read them.
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros(u"1"_s);
    dm_->AbreEmpresa(u"1"_s);
    pasta_ = std::make_unique<QTemporaryDir>();
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = u"1"_s;
    s.CodUsuario = u"5"_s;
    s.NomeUsuario = u"CAIXA"_s;
    s.DataLancamento = Hoje;
    s.DataDigitacao = Hoje;
    s.MostraAvulsoFechamento = u"N"_s;
    s.MascaraFino = u",0.00"_s;
    s.PastaSistema = pasta_->path() + u"/"_s;
    s.PastaPDF = pasta_->path() + u"/PDF"_s;
    // Layouts come from the source tree named by TARVO_SOURCE_DIR, so PDF tests need that variable
    // set.
    s.PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + u"/layouts/"_s;
    msg_.registros.clear();
    msg_.respostas.clear();
    // Installed last, after the session is filled, and with both queues emptied so nothing carries
    // over from a previous row.
    instaladas_ = std::make_unique<MensagensInstaladas>(msg_);
}

// Teardown runs in the reverse order of init: messages unhooked, data module closed before its
// database, the folder removed, then the session cleared for the next test.
void TstTelasAnalises::cleanup() {
    instaladas_.reset();
    dm_.reset();
    base_.reset();
    pasta_.reset();
    sessao().limpa();
}

// Only assay 1 is today's and not a consultation, so the default range lists one row. Assay 3
// appears once the start date moves to yesterday.
void TstTelasAnalises::reimpressao() {
    analise(u"1"_s, Hoje, "2", "300");
    analise(u"2"_s, Hoje, "0", "300"); // a consultation: never offered
    analise(u"3"_s, Ontem, "1", "300");
    TFreimprimeanalizeouro t;
    QList<QPair<bool, QString>> impressos;
    // Replacing imprimeTicket records what would be printed, and whether for layout editing,
    // instead of printing.
    t.imprimeTicket = [&](bool edita, const QString& id) { impressos << qMakePair(edita, id); };
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    QCOMPARE(t.qrtickets.count(), 1);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.DBGrid1));
    tecla(Qt::Key_F3);
    // F3 on the grid prints the selected assay without editing the layout.
    QCOMPARE(impressos, (QList<QPair<bool, QString>>{{false, u"1"_s}}));
    QVERIFY(!t.editarlayout->isVisible());
    // Called directly while the button is hidden; the unchanged count shows the click itself also
    // refuses a non-ADMIN user.
    t.editarlayoutClick();
    QCOMPARE(impressos.size(), 1);
    // Yesterday too: the search by F2 over both dates.
    t.edtInicial->defineData(Ontem);
    tecla(Qt::Key_F2);
    QCOMPARE(t.qrtickets.count(), 2);
    tecla(Qt::Key_Escape);
    QVERIFY(!t.isVisible());

    // The session name is read when the screen is built, so a second screen is needed to see the
    // ADMIN behaviour.
    sessao().NomeUsuario = u"ADMIN"_s;
    TFreimprimeanalizeouro a;
    a.imprimeTicket = [&](bool edita, const QString& id) { impressos << qMakePair(edita, id); };
    a.show();
    QVERIFY(a.editarlayout->isVisible());
    a.editarlayoutClick();
    QCOMPARE(impressos.last(), qMakePair(true, u"1"_s));
}

// Two of today's assays are listed. Each F3 asks the confirmation question and takes the next
// queued answer.
void TstTelasAnalises::delecao() {
    analise(u"1"_s, Hoje, "2", "300");
    analise(u"2"_s, Hoje, "1", "300");
    TFdeletaticket t;
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    QCOMPARE(t.qrtickets.count(), 2);
    // Answer "no": both rows stay, and the button comes back enabled.
    msg_.respostas.enqueue(false);
    tecla(Qt::Key_F3);
    QCOMPARE(msg_.ultimo().titulo, u"Confirmação"_s);
    QVERIFY(msg_.ultimo().texto.endsWith(u"Confirma apagar ticket?"_s));
    QVERIFY(t.breimpresssao->isEnabled());
    QCOMPARE(conta(u"select count(*) as n from analizeouro"_s), 2);
    // Answer "yes": assay 1, the selected row, moves to analizeouro_apagados with the session user
    // 5 as the one who deleted it.
    msg_.respostas.enqueue(true);
    tecla(Qt::Key_F3);
    QVERIFY(t.breimpresssao->isEnabled());
    QCOMPARE(conta(u"select count(*) as n from analizeouro"_s), 1);
    QCOMPARE(
        conta(
            u"select count(*) as n from analizeouro_apagados where idanalize = '1' and codusuarioapagou = '5'"_s),
        1);
    QCOMPARE(t.qrtickets.count(), 1);
    // Gone meanwhile (another workstation): told so, nothing archived twice.
    base_->executa(u"delete from analizeouro"_s);
    msg_.respostas.enqueue(true);
    tecla(Qt::Key_F3);
    QVERIFY(msg_.ultimo().texto.contains(u"já foi apagada"_s));
    QVERIFY(t.breimpresssao->isEnabled());
    QCOMPARE(t.qrtickets.count(), 0);
    QCOMPARE(conta(u"select count(*) as n from analizeouro_apagados"_s), 1);
}

// The quotation parameter decides which price column the report titles: N gives "Preço Mil", S
// gives "Preço Fino".
void TstTelasAnalises::apagadasERelatorio_data() {
    QTest::addColumn<QString>("cotacao");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("preço mil") << "N"
                               << "Preço Mil";
    QTest::newRow("preço fino") << "S"
                                << "Preço Fino";
}

// One deleted assay, deleted by user 6 today, with distinct prices 312.5 (fine) and 287.25 (mil).
// This shows which column the report picked.
void TstTelasAnalises::apagadasERelatorio() {
    QFETCH(QString, cotacao);
    QFETCH(QString, titulo);
    parametro(u"UTILIZACOTACAOANALIZE"_s, cotacao);
    base_->executa(
        u"insert into analizeouro_apagados (codempresa, idanalize, data, horario, codusuario, fundido,"
        " cliente, garimpo, precofino, precomil, pesoreal, totalpago, pesofino, teor, codusuarioapagou,"
        " dataapagou, horarioapagou) values ('1', '7', '%1', '08:00:00', '5', '2', 'MARIA', 'ALTA', 312.5,"
        " 287.25, 10, 1234.5, 3.95, 90, '6', '%1', '11:12:13')"_s.arg(Hoje.toString(u"yyyy-MM-dd"_s)));
    TFanalizedeletado t;
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    // The first item is "Nenhum", so no user filter applies when the screen opens.
    QCOMPARE(t.cbusuario->itemText(0), u"Nenhum"_s);
    QCOMPARE(t.qrtickets.count(), 1);
    // The deleting user's code 6 is shown by name through the usuario table filled in init.
    QCOMPARE(t.lUsuarioApagou->text(), u"GERENTE"_s);
    QCOMPARE(t.lHorarioApagou->text(), u"11:12:13"_s);
    QCOMPARE(t.lHorarioLancamento->text(), u"08:00:00"_s);
    QVERIFY(!t.beditar->isVisible());
    // Another user chosen: nothing; the report then warns.
    t.cbusuario->setCurrentIndex(t.cbusuario->findText(u"CAIXA"_s));
    tecla(Qt::Key_F2);
    QCOMPARE(t.qrtickets.count(), 0);
    t.brelatorioClick();
    QVERIFY(msg_.ultimo().texto.endsWith(u"Não há dados para relatório"_s));
    t.cbusuario->setCurrentIndex(t.cbusuario->findText(u"GERENTE"_s));
    tecla(Qt::Key_F2);
    QCOMPARE(t.qrtickets.count(), 1);

    // With arquivoPdf set, the report is written to that file, which pdftotext then reads back.
    t.arquivoPdf = pasta_->filePath(u"apagadas.pdf"_s);
    t.brelatorioClick();
    const QString texto = pdftotext(t.arquivoPdf);
    QVERIFY2(texto.contains(u"Relatório de analise Apagados"_s), qPrintable(texto));
    QVERIFY2(texto.contains(titulo), qPrintable(texto));
    // The row shows 312,50 only under the fine-price parameter and 287,25 otherwise; 1234.5
    // appears with a thousands dot as 1.234,50.
    QVERIFY(texto.contains(cotacao == u"S" ? u"312,50"_s : u"287,25"_s));
    QVERIFY(texto.contains(u"1.234,50"_s));
    QVERIFY(texto.contains(u"MARIA"_s));
    QVERIFY(texto.contains(u"GERENTE"_s));

    // WhatsApp: the PDF under its prefix, previewed, then handed on.
    SaidaFalsa saida;
    // With no file given and WhatsApp checked, the report builds its own PDF name. It is previewed
    // once through SaidaFalsa and then passed to the enviaWhatsApp hook.
    t.arquivoPdf.clear();
    t.chWhatsApp->setChecked(true);
    QString enviado;
    t.enviaWhatsApp = [&](const QString& pdf) { enviado = pdf; };
    t.brelatorioClick();
    QCOMPARE(saida.previews, 1);
    QVERIFY2(QFileInfo(enviado).fileName().startsWith(u"MOVIMENTO_ANALISE_APAGADO"_s), qPrintable(enviado));
    QVERIFY(QFileInfo::exists(enviado));
}

// Prices come from quotations here. Today's assays have precofino 0 while yesterday's has 300, and
// assay 3 belongs to user 6.
void TstTelasAnalises::movimentoSemCotacao() {
    parametro(u"UTILIZACOTACAOANALIZE"_s, u"S"_s);
    analise(u"1"_s, Ontem, "2", "300");
    analise(u"2"_s, Hoje, "2", "0");
    analise(u"3"_s, Hoje, "2", "0", "6"); // someone else's
    TFanalize_movimento t;
    int cotacoes = 0;
    // The hook stands in for the quotation dialog: it stores a price of 310 for today in the mode
    // it is given and reports success.
    t.abreCotacao = [&](int modo) {
        ++cotacoes;
        // The dialog of mode 0 for today's assays (the user's own, when limited to them).
        GravaCotacao(DM(), sessao(), modo, Hoje, D(u"310"_s), false);
        return true;
    };
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    QVERIFY(t.bCotacao->isVisible());
    t.edtInicial->defineData(Ontem);
    // The search stops at the first unpriced day and names it. Only today lacks a price, so the
    // message ends with today's date and the grid stays empty.
    QVERIFY(!t.BitBtn2Click());
    QVERIFY(
        msg_.ultimo().texto.endsWith(u"Lançamentos sem cotação\rData: "_s + Hoje.toString(u"dd/MM/yyyy"_s)));
    QCOMPARE(t.qrtickets.count(), 0);
    // A user limited to the own assays, who can only price those.
    Sessao& s = sessao();
    // Limited to the user's own assays, the quotation prices assay 2 but not user 6's assay 3. The
    // refreshed grid then holds yesterday's and today's own assays, and one row stays unpriced.
    s.AnlzPorUsuario = u"S"_s;
    t.bCotacaoClick();
    QCOMPARE(cotacoes, 1);
    QCOMPARE(t.qrtickets.count(), 2);
    QCOMPARE(conta(u"select count(*) as n from analizeouro where coalesce(precofino, 0) = 0"_s), 1);
    // A missing date stops the search.
    t.edtFinal->clear();
    QVERIFY(!t.BitBtn2Click());
    QVERIFY(msg_.ultimo().texto.endsWith(u"Data não informada !"_s));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.edtFinal));
}

// Retention needs the parameter, the user's right and a closing price of 320. bCotacao stays
// hidden because quotations are not enabled in this test.
void TstTelasAnalises::movimentoTotaisERetencao() {
    parametro(u"MOSTRARETENCAOANALISE"_s, u"S"_s);
    parametro(u"PRECO_FECHAMENTO"_s, u"320"_s);
    analise(u"1"_s, Hoje, "2", "300");
    sessao().LibVisualizaRetencao = true;
    TFanalize_movimento t;
    int modos = 0;
    // modos keeps the last mode requested, so the test can tell that bFechamento asks for mode 2.
    t.abreCotacao = [&](int modo) {
        modos = modo;
        GravaCotacao(DM(), sessao(), modo, Hoje, D(u"330"_s), false);
        return true;
    };
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    QVERIFY(t.eRetencao->isVisible() && t.bFechamento->isVisible() && t.lbRetencao->isVisible());
    QVERIFY(!t.bCotacao->isVisible());
    QVERIFY(t.BitBtn2Click());
    // With one assay, the average fine price is its own precofino 300, and the total paid is its
    // 2800.
    QCOMPARE(t.eFinoMedio->text(), u"R$ 300,00"_s);
    QCOMPARE(t.eTotalPago->text(), u"R$ 2.800,00"_s);
    QCOMPARE(t.eRetencao->text(), u"R$ 186,66"_s); // 320 x 9,3333 - 2800
    // The closing price changed by bFechamento is read again before the search.
    t.bFechamentoClick();
    QCOMPARE(modos, 2);
    QCOMPARE(t.eRetencao->text(), u"R$ 279,99"_s); // 330 x 9,3333 - 2800
    // A period without assays: every total back to 0.
    t.edtInicial->defineData(Hoje.addDays(5));
    t.edtFinal->defineData(Hoje.addDays(5));
    QVERIFY(t.BitBtn2Click());
    QCOMPARE(t.eFinoMedio->text(), u"R$ 0,00"_s);
    QCOMPARE(t.eTotalPago->text(), u"R$ 0,00"_s);
    QCOMPARE(t.eRetencao->text(), u"R$ 0,00"_s);

    // Without the right, the retention stays hidden.
    sessao().LibVisualizaRetencao = false;
    // The right is read when the screen is built, so a new screen is needed after clearing it.
    TFanalize_movimento sem;
    sem.show();
    QVERIFY(!sem.eRetencao->isVisible() && !sem.bFechamento->isVisible());
}

// Runs the report with and without a deleted assay on the same day.
void TstTelasAnalises::movimentoRelatorio_data() {
    QTest::addColumn<bool>("comApagadas");
    QTest::newRow("sem apagadas") << false;
    QTest::newRow("com apagadas") << true;
}

// Two identical assays give totals of 2 × 2800 = 5600 and 2 × 9.3333 = 18.6666, shown as 18,67.
void TstTelasAnalises::movimentoRelatorio() {
    QFETCH(bool, comApagadas);
    analise(u"1"_s, Hoje, "2", "300");
    analise(u"2"_s, Hoje, "2", "300");
    // The deleted row has only the columns the report's second page shows; its name marks whether
    // that page was printed.
    if (comApagadas)
        base_->executa(
            u"insert into analizeouro_apagados (codempresa, idanalize, data, fundido, cliente, precomil,"
            " totalpago, codusuarioapagou) values ('1', '9', '%1', '2', 'APAGADO SILVA', 111, 999, '6')"_s
                .arg(Hoje.toString(u"yyyy-MM-dd"_s)));
    TFanalize_movimento t;
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    QVERIFY(t.BitBtn2Click());
    t.arquivoPdf = pasta_->filePath(u"movimento.pdf"_s);
    t.brelatorioClick();
    const QString texto = pdftotext(t.arquivoPdf);
    QVERIFY2(texto.contains(u"Relatório de analise"_s), qPrintable(texto));
    QVERIFY(texto.contains(u"Preço Mil"_s));
    QVERIFY(texto.contains(u"5.600,00"_s)); // total paid
    QVERIFY(texto.contains(u"18,67"_s));    // total fine gold
    // pdftotext ends every page with a form feed. One page means no deleted section, and two means
    // the deleted assays got their own page.
    QCOMPARE(texto.count(u'\f'), comApagadas ? 2 : 1);
    QCOMPARE(texto.contains(u"APAGADO SILVA"_s), comApagadas);
}

// The unmelted movement lists only the fundido "1" assay. Its totals come from that single row:
// pesoreal 10 and pesofino 9.3333, shown with two places.
void TstTelasAnalises::naoQueimadoSair() {
    analise(u"1"_s, Hoje, "1", "300");
    analise(u"2"_s, Hoje, "2", "300");
    TFanalize_movourinho t;
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    tecla(Qt::Key_F2);
    QCOMPARE(t.qrtickets.count(), 1);
    QCOMPARE(t.ePesoTotal->text(), u"KG 10,00"_s);
    QCOMPARE(t.eTotalFino->text(), u"9,33"_s);
    // Return on the focused BitBtn3 runs it like a click, and the screen closes.
    t.BitBtn3->setFocus();
    tecla(Qt::Key_Return);
    QVERIFY(!t.isVisible());
}

// apagadas picks the deleted-assays screen over the movement. campo is the objectName that gets
// the focus, apertada is the key pressed, and mensagem is the last line of the last message, empty
// when none was shown.
void TstTelasAnalises::teclasDosFiltros_data() {
    QTest::addColumn<bool>("apagadas");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("apertada");
    QTest::addColumn<QString>("foco"); // empty: the screen closed
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("enter na data") << false << "edtInicial" << int(Qt::Key_Return) << "edtFinal" << "";
    QTest::newRow("enter na data final") << false << "edtFinal" << int(Qt::Key_Return) << "cbgarimpo" << "";
    // Enter on the end date leads to a different field on each screen: cbgarimpo on the movement,
    // cbusuario on the deleted assays.
    QTest::newRow("enter na data final (apagadas)") << true << "edtFinal" << int(Qt::Key_Return) << "cbusuario" << "";
    QTest::newRow("enter no garimpo") << false << "cbgarimpo" << int(Qt::Key_Return) << "cbnome" << "";
    QTest::newRow("enter no cliente") << false << "cbnome" << int(Qt::Key_Return) << "chWhatsApp" << "";
    QTest::newRow("esc no garimpo fecha") << false << "cbgarimpo" << int(Qt::Key_Escape) << "" << "";
    QTest::newRow("esc no whatsapp fecha") << true << "chWhatsApp" << int(Qt::Key_Escape) << "" << "";
    QTest::newRow("esc no botão fecha") << true << "BitBtn2" << int(Qt::Key_Escape) << "" << "";
    // Enter runs the report button with no rows listed. The warning appears and the focus stays on
    // the button.
    QTest::newRow("enter no relatório") << true << "brelatorio" << int(Qt::Key_Return) << "brelatorio"
                                        << "Não há dados para relatório";
}

// Enter walks the filters and runs the focused button; Esc closes the screen from any of them.
void TstTelasAnalises::teclasDosFiltros() {
    QFETCH(bool, apagadas);
    QFETCH(QString, campo);
    QFETCH(int, apertada);
    QFETCH(QString, foco);
    QFETCH(QString, mensagem);
    // Both screens share TelaAnalises, so one body drives either of them through findChild by
    // objectName.
    std::unique_ptr<TelaAnalises> t;
    if (apagadas)
        t = std::make_unique<TFanalizedeletado>();
    else
        t = std::make_unique<TFanalize_movimento>();
    t->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.get()));
    QWidget* w = t->findChild<QWidget*>(campo);
    QVERIFY(w);
    w->setFocus();
    tecla(Qt::Key(apertada));
    QCOMPARE(t->isVisible(), !foco.isEmpty());
    if (!foco.isEmpty())
        QCOMPARE(QApplication::focusWidget()->objectName(), foco);
    // section('\n', -1) keeps only the text after the last line break, so any heading before it is
    // ignored.
    QCOMPARE(msg_.registros.isEmpty() ? QString() : msg_.ultimo().texto.section(u'\n', -1), mensagem);
}

// Parametro1 and Parametro2 enter the purity formula in the comment below, so they are set before
// the screen is built.
void TstTelasAnalises::avulsoPeloTeclado() {
    sessao().Parametro1 = D(u"2307.454"_s);
    sessao().Parametro2 = D(u"2088.143"_s);
    TFanaliselacavulco t;
    t.show();
    QVERIFY(QTest::qWaitForWindowActive(&t));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.emissao));
    QCOMPARE(t.emissao->data(), Hoje);
    const auto digita = [](const QString& texto) {
        QTest::keyClicks(QApplication::focusWidget(), texto);
        tecla(Qt::Key_Return);
    };
    // An empty entry with Enter keeps today's date and moves on. The lower-case garimpo and client
    // are stored upper case, as the row check shows.
    digita(QString());
    digita(u"alta"_s);
    digita(u"joao"_s);
    digita(u"20"_s);
    digita(u"18,9"_s);
    QCOMPARE(RoundABNT(t.eteor->valor(), 2).toString(), u"92.40"_s); // 18,9 / 20 x 2307,454 - 2088,143
    digita(u"10"_s);
    digita(u"280"_s);
    // After 10 is typed, 280 gives a total paid of 10 × 280 = 2800.
    QCOMPARE(t.totalpago->valor(), Decimal(2800));
    digita(u"300"_s);
    // The last entry, a price of 300, moves the focus to Gravar, and the fine total is 2800 / 300
    // = 9.3333.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.BGRAVAR));
    QCOMPARE(RoundABNT(t.totalfino->valor(), 4), D(u"9.3333"_s));
    tecla(Qt::Key_Return);
    // This is the first assay in an empty table, so its id is 1. The stored row takes fundido "2"
    // and the session user 5.
    QCOMPARE(t.UltimaAnalise, u"1"_s);
    const Registro r = base_->linhas(u"select * from analizeouro"_s).first();
    QCOMPARE(r.texto(u"FUNDIDO"_s), u"2"_s);
    QCOMPARE(r.texto(u"GARIMPO"_s), u"ALTA"_s);
    QCOMPARE(r.texto(u"CODUSUARIO"_s), u"5"_s);
    QCOMPARE(r.decimal(u"TOTALPAGO"_s), Decimal(2800));
    QCOMPARE(r.decimal(u"PESOFINO"_s), D(u"9.3333"_s));
    // Ready for the next parcel: weights and purity kept, the rest cleared; Esc walks back.
    QCOMPARE(t.epesosolido->valor(), Decimal(20));
    QVERIFY(t.pesobruto->valor().isZero() && t.totalpago->valor().isZero());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.emissao));
    tecla(Qt::Key_Return);
    tecla(Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.emissao));
    // Saving with nothing paid is refused.
    t.BGRAVAR->setFocus();
    // With the paid fields cleared, saving is refused with the weight message, and the table still
    // holds one row.
    tecla(Qt::Key_Return);
    QVERIFY(msg_.ultimo().texto.endsWith(u"Peso real não pode ser igual a 0 ou negativo !"_s));
    QCOMPARE(conta(u"select count(*) as n from analizeouro"_s), 1);
    // Cancel clears what saving kept, the solid weight, along with the typed texts.
    t.BCANCELAR->click();
    QVERIFY(t.epesosolido->valor().isZero() && t.egarimpo->text().isEmpty());
}

// The manual entry refuses 31/02/2026 when the date box is left and keeps the focus there; after
// "Preço mil:" the focused "Gravar" shows its focus, and Alt+G (no label shares its letter) saves.
void TstTelasAnalises::avulsoDataEAtalho() {
    TFanaliselacavulco t;
    t.show();
    QVERIFY(QTest::qWaitForWindowActive(&t));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.emissao));
    // The date is typed as digits only. 31 February is refused when Enter leaves the box, and the
    // whole text is selected so the next typing replaces it.
    QTest::keyClicks(QApplication::focusWidget(), u"31022026"_s);
    tecla(Qt::Key_Return);
    QTRY_COMPARE(msg_.registros.size(), 1);
    QVERIFY(msg_.ultimo().texto.endsWith(u"Data inválida"_s));
    QCOMPARE(msg_.ultimo().titulo, u"Atenção"_s);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.emissao));
    QCOMPARE(t.emissao->selectedText(), t.emissao->text());
    // Alt+G with the date still wrong: refused, nothing stored.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
    QTRY_COMPARE(msg_.registros.size(), 2);
    QVERIFY(msg_.ultimo().texto.endsWith(u"Data inválida"_s));
    QCOMPARE(conta(u"select count(*) as n from analizeouro"_s), 0);
    // These digits replace the selected wrong date. The loop's first empty entry is just the Enter
    // that leaves the date box.
    QTest::keyClicks(QApplication::focusWidget(), u"28022026"_s);
    for (const QString& texto :
         {u""_s, u"alta"_s, u"joao"_s, u"20"_s, u"18,9"_s, u"10"_s, u"280"_s, u"300"_s}) {
        QTest::keyClicks(QApplication::focusWidget(), texto);
        tecla(Qt::Key_Return);
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.BGRAVAR));
    // The focus reached Gravar by keyboard, so the window carries the attribute that makes the
    // button show its focus.
    QVERIFY(t.testAttribute(Qt::WA_KeyboardFocusChange));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
    QTRY_COMPARE(t.UltimaAnalise, u"1"_s);
    // Saving with a valid date adds no message, so the count stays at the two date warnings.
    QCOMPARE(msg_.registros.size(), 2);
    const Registro r = base_->linhas(u"select * from analizeouro"_s).first();
    QCOMPARE(r.data(u"DATA"_s), QDate(2026, 2, 28));
    QCOMPARE(r.decimal(u"TOTALPAGO"_s), Decimal(2800));
}

// Person 50 and account row 100 give a remittance of fine gold 10. RegistraConferenciaAnalise
// makes the screen known by name, and abre loads the row by company and id.
void TstTelasAnalises::conferenciaPeloTeclado() {
    base_->executa(
        u"insert into pessoas (codempresa, codpessoa, tipo, nome) values ('1', '50', 'A', 'FORNECEDOR X')"_s);
    base_->executa(
        u"insert into conta (codempresa, idconta, codigo, tipo1, tipo2, tipo3, data, valor, bruto, mil, teor,"
        " fino, historico) values ('1', '100', '50', 'C', 'O', 'C', '2024-03-01', 0, 12, 300, 83.33, 10,"
        " 'REMESSA')"_s);
    RegistraConferenciaAnalise();
    QVERIFY(TelaRegistrada(u"TFconferencia_analize"_s));
    TFconferencia_analize t;
    QVERIFY(t.abre(u"1"_s, u"100"_s));
    t.show();
    QVERIFY(QTest::qWaitForWindowActive(&t));
    QCOMPARE(t.nome->text(), u"FORNECEDOR X"_s);
    QCOMPARE(t.fino->text(), u"10,00"_s);
    // The dialog opens on "Resultado Fino": what is typed replaces its 0,0000.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.rresultado));
    QTest::keyClicks(QApplication::focusWidget(), u"1"_s);
    // A result of 1 against fine 10 gives a difference of 9. Typing 2 makes the result 12, and the
    // field reads 2, not -2.
    QCOMPARE(t.rdiferencafino->valor(), Decimal(9));
    QTest::keyClicks(QApplication::focusWidget(), u"2"_s);
    QCOMPARE(t.rdiferencafino->valor(), Decimal(2));
    // Some gold that would be stored as 0,00: the difference is worked from what is shown, and
    // "Gravar" says the result would be 0,00, books nothing and goes back to the result.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), u"0,004"_s);
    QCOMPARE(t.rdiferencafino->valor(), D(u"9.996"_s));
    tecla(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.rdiferencafino));
    QCOMPARE(t.rresultado->text(), u" 0,0040"_s);
    tecla(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.BGRAVAR));
    QVERIFY(t.testAttribute(Qt::WA_KeyboardFocusChange)); // the button shows its focus
    QCOMPARE(t.rdiferencafino->text(), u" 9,9960"_s);
    // Saving is refused because 0,0040 would be stored with two places as 0,00. The dialog stays
    // open, no row is added to conta, and the focus returns to the result with its text
    // replaceable.
    tecla(Qt::Key_Return);
    QVERIFY(t.isVisible());
    QVERIFY(msg_.ultimo().texto.contains(u"Resultado fino 0,0040 é gravado com 2 casas e fica 0,00."_s));
    QCOMPARE(conta(u"select count(*) as n from conta"_s), 1);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.rresultado));
    // Four places: D = F - R exactly; only the stored rows are rounded.
    QTest::keyClicks(QApplication::focusWidget(), u"9,2345"_s);
    QCOMPARE(t.rresultado->valor(), D(u"9.2345"_s));
    QCOMPARE(t.rdiferencafino->valor(), D(u"0.7655"_s));
    tecla(Qt::Key_Return);
    QCOMPARE(t.rdiferencafino->text(), u"0,7655"_s);
    tecla(Qt::Key_Return);
    tecla(Qt::Key_Return);
    QVERIFY(!t.isVisible());
    // The check books two new rows besides row 100. The result, 9.2345 → 9.23, goes as a TIPO1 D
    // entry, and the difference, 0.7655 → 0.77, goes under code 900, the conta_analize parameter
    // set in init.
    const QList<Registro> n = base_->linhas(u"select * from conta where idconta <> '100' order by idconta"_s);
    QCOMPARE(n.size(), 2);
    QCOMPARE(n.at(0).decimal(u"FINO"_s), D(u"9.23"_s));
    QCOMPARE(n.at(0).texto(u"TIPO1"_s), u"D"_s);
    QCOMPARE(n.at(1).decimal(u"FINO"_s), D(u"0.77"_s));
    QCOMPARE(n.at(1).texto(u"CODIGO"_s), u"900"_s);
    // An id with no row makes abre return false.
    QVERIFY(!t.abre(u"1"_s, u"555"_s));
}

// Builds the QApplication and runs every private slot, calling init and cleanup around each test
// and each data row.
QTEST_MAIN(TstTelasAnalises)
#include "tst_telasanalises.moc"
