// Client statistics: the day engine as one case table over rows built in memory (one-day period,
// always in credit, a zero-balance day, debt days, accumulation 0, the average and the interest
// rounded once), the reading of the period's postings and the opening balance from a real
// database (company, client, all clients), the two layouts written to PDF, the screen's refusal
// of an end date before the start, and the screen walked by keyboard.

#include "accounts/estatisticacliente.h"
#include "accounts/ufestatiscacliente.h"
#include "core/memdataset.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/sessaodetela.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Parses the decimal text of the case table, which uses a dot as the separator, as in "133.33" or
// "-0.06".
Decimal dec(const QString& s) {
    return Decimal::fromString(s);
}

// Normalises before printing so a result compares against short text such as "200", "0.5" or
// "-1000", whatever scale the calculation left on it.
QString n(const Decimal& d) {
    return d.normalized().toString();
}

// Extracts a PDF's text with the external pdftotext tool, keeping the layout and writing to
// standard output. If the tool is absent or runs past the 30-second wait, the text comes back
// empty and every later contains() check on it fails.
QString pdftotext(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// The `dias` slot works only on rows built in memory. Every other slot reads the one database that
// initTestCase fills.
class TstEstatisticaCliente : public QObject {
    Q_OBJECT
private slots:
    void dias_data();
    void dias();
    void initTestCase();
    void cleanupTestCase();
    void busca();
    void relatorios();
    void telaDatas();
    void teclas();
    void sinteticoPeloTeclado();

private:
    // Created in initTestCase and deleted in cleanupTestCase. Every slot shares it, so the rows
    // inserted there are what each search and report sees.
    TestDatabase* base_ = nullptr;
    // Inserts one committed posting with tipo2 'R' and tipo4 'C'. tipo3 defaults to 'C'; the 'F'
    // rows are the ones the opening balance must leave out.
    void lanca(const QString& emp, const QString& id, const QString& data, const QString& codigo, const QString& t1,
               const QString& valor, const QString& fino, const QString& tipo3 = "C");
};

void TstEstatisticaCliente::dias_data() {
    QTest::addColumn<int>("diasPeriodo");
    QTest::addColumn<QString>("saldoAnterior");
    QTest::addColumn<QString>("lancamentos"); // "day:value" (day 1 = the start), signed
    QTest::addColumn<QString>("taxa");
    QTest::addColumn<QString>("dc");           // the days' "D"/"C"/"-" (empty)
    QTest::addColumn<int>("diasDevedor");
    QTest::addColumn<QString>("acumulado");
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("juros");
    // No postings and a zero opening balance: the single day has no D/C mark and every figure is
    // zero.
    QTest::newRow("one day") << 1 << "0" << "" << "2" << "-" << 0 << "0" << "0" << "0";
    // Balances 100, 150, 150 accumulate to 400. The average is 400 / 3 = 133.33, and the interest
    // is 2 x 400 / 3000 = 0.2667, which rounds to 0.27.
    QTest::newRow("always in credit") << 3 << "100" << "2:50" << "2" << "CCC" << 0 << "400" << "133.33" << "0.27";
    // Balances 10, 0, 0 accumulate to 10, and the zero days stay unmarked. The interest is 2 x 10
    // / 3000 = 0.0067, which rounds to 0.01.
    QTest::newRow("zero-balance days") << 3 << "0" << "1:10;2:-10" << "2" << "C--" << 0 << "10" << "3.33" << "0.01";
    // Balances -20, -20, -15 accumulate to -55 over three debt days. The interest is 3 x -55 /
    // 3000 = -0.055, which rounds to -0.06.
    QTest::newRow("debt days") << 3 << "-20" << "3:5" << "3" << "DDD" << 3 << "-55" << "-18.33" << "-0.06";
    // Balances -10 and +10 cancel out, so the accumulation is 0 and no interest is charged even
    // though one day was in debt.
    QTest::newRow("accumulation 0: no interest") << 2 << "-10" << "2:20" << "5" << "DC" << 1 << "0" << "0" << "0";
    // 150 / 7 = 21.428...; 2.5 x 150 / 3000 = 0.125 -> 0.12 (0.025 x 21.43 x 7 / 30 would give 0.13).
    QTest::newRow("average and interest rounded once") << 7 << "0" << "7:150" << "2.5" << "------C" << 0 << "150"
                                                       << "21.43" << "0.12";
}

// Each "day:value" entry becomes a row dated start + day - 1. The same amount goes into VALOR and
// FINO, so the real and fine interest must come out equal. The callback collects the progress
// texts so the first and last steps can be checked.
void TstEstatisticaCliente::dias() {
    QFETCH(int, diasPeriodo);
    QFETCH(QString, saldoAnterior);
    QFETCH(QString, lancamentos);
    QFETCH(QString, taxa);
    QFETCH(QString, dc);
    QFETCH(int, diasDevedor);
    QFETCH(QString, acumulado);
    QFETCH(QString, media);
    QFETCH(QString, juros);
    const QDate inicio(2024, 3, 1);
    MemDataSet linhas;
    EstatisticaCliente::EstruturaLancamentos(linhas);
    // SkipEmptyParts means the empty list of the one-day case builds no rows at all.
    for (const QString& l : lancamentos.split(u';', Qt::SkipEmptyParts)) {
        const int r = linhas.acrescenta();
        linhas.defineValor(r, "DATA", inicio.addDays(l.section(u':', 0, 0).toInt() - 1));
        linhas.defineValor(r, "VALOR", dec(l.section(u':', 1)));
        linhas.defineValor(r, "FINO", dec(l.section(u':', 1)));
    }
    ResultadoEstatistica r;
    r.saldoAnteriorReal = r.saldoAnteriorFino = dec(saldoAnterior);
    MemDataSet totais;
    QStringList passos;
    // The end date is inclusive: start + diasPeriodo - 1 must produce exactly diasPeriodo day
    // rows, numbered from 1.
    EstatisticaCliente::CalculaDias(linhas, inicio, inicio.addDays(diasPeriodo - 1), dec(taxa), totais, r,
                                    [&](const QString& t, int, int) { passos << t; });
    QCOMPARE(r.dias, diasPeriodo);
    QCOMPARE(totais.count(), diasPeriodo);
    QString d;
    for (int i = 0; i < totais.count(); ++i) {
        // An empty DC is written as "-" so that zero-balance days line up with the expected
        // pattern.
        const QString x = db::textoDe(totais.valor(i, "DC"));
        d += x.isEmpty() ? QStringLiteral("-") : x;
        QCOMPARE(db::textoDe(totais.valor(i, "DIA")), QString::number(i + 1));
    }
    QCOMPARE(d, dc);
    QCOMPARE(r.diasDevedor, diasDevedor);
    QCOMPARE(n(r.acumuladoReal), acumulado);
    QCOMPARE(n(r.mediaReal), media);
    QCOMPARE(n(r.jurosReal), juros);
    QCOMPARE(n(r.jurosFino), juros);
    QCOMPARE(passos.first(), QString("Calculando dia : 01/03/2024"));
    QCOMPARE(passos.last(), QString("Calculando média"));
}

void TstEstatisticaCliente::lanca(const QString& emp, const QString& id, const QString& data, const QString& codigo,
                                  const QString& t1, const QString& valor, const QString& fino, const QString& tipo3) {
    db::Transaction t(base_->conexao());
    db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino)"
                   " values (:e, :i, :d, :c, :t1, 'R', :t3, 'C', :v, :f)");
    // Dates are given as ISO text and bound as QDate.
    q.bind("e", emp).bind("i", id).bind("d", QDate::fromString(data, Qt::ISODate)).bind("c", codigo);
    q.bind("t1", t1).bind("t3", tipo3).bind("v", dec(valor)).bind("f", dec(fino));
    q.execute();
    t.commit();
}

void TstEstatisticaCliente::initTestCase() {
    // Client 10 carries the address the report header must show. Of the rows before March, only
    // the company-1, kind-'C' posting forms the opening balance.
    base_ = new TestDatabase;
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, endereco, bairro, cidade, estado)"
                   " values ('1', '10', 'C', 'ANA', '2', 'RUA A, 1', 'CENTRO', 'CUIABA', 'MT')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '11', 'C', 'BIA', '2')");
    lanca("1", "1", "2024-02-20", "10", "D", "1000.00", "1.00");   // before: opening -1000
    lanca("2", "2", "2024-02-20", "10", "C", "5000.00", "0");      // another company: not in the opening
    lanca("1", "3", "2024-02-25", "10", "C", "99.00", "0", "F");   // another kind
    lanca("1", "4", "2024-03-01", "10", "C", "1234.56", "2.00");
    lanca("1", "5", "2024-03-02", "10", "D", "34.56", "0.50");
    lanca("1", "6", "2024-03-02", "11", "C", "10.00", "0");
    lanca("1", "7", "2024-03-05", "10", "C", "1.00", "0");         // after the period
}

void TstEstatisticaCliente::cleanupTestCase() {
    delete base_;
}

// For 1–3 March, the opening is -1000 real and -1 fine. The first subtotal is -1000 + 1234.56 =
// 234.56, and the debit shown as -34.56 takes it to 200. The fine subtotal goes -1 + 2 - 0.5 =
// 0.5.
void TstEstatisticaCliente::busca() {
    FiltroEstatistica f;
    f.codEmpresa = "1";
    f.cliente = "10";
    f.inicio = QDate(2024, 3, 1);
    f.fim = QDate(2024, 3, 3);
    db::Transaction t(base_->conexao());
    MemDataSet linhas;
    ResultadoEstatistica r;
    EstatisticaCliente::BuscaLancamentos(t, f, linhas, r);
    QCOMPARE(n(r.saldoAnteriorReal), QString("-1000"));
    QCOMPARE(n(r.saldoAnteriorFino), QString("-1"));
    QCOMPARE(linhas.count(), 2);
    QCOMPARE(n(std::get<Decimal>(linhas.valor(1, "VALOR"))), QString("-34.56"));
    QCOMPARE(n(std::get<Decimal>(linhas.valor(0, "SUBTOTAL"))), QString("234.56"));
    QCOMPARE(n(std::get<Decimal>(linhas.valor(1, "SUBTOTAL"))), QString("200"));
    QCOMPARE(n(std::get<Decimal>(linhas.valor(1, "SUBTOTALF"))), QString("0.5"));

    // Every client together.
    f.cliente.clear();
    // Without a client, client 11's +10 joins the list, giving 200 + 10 = 210. The count of 3
    // rather than 5 shows that the call refills `linhas` instead of appending to it.
    EstatisticaCliente::BuscaLancamentos(t, f, linhas, r);
    t.commit();
    QCOMPARE(linhas.count(), 3);
    QCOMPARE(n(std::get<Decimal>(linhas.valor(2, "SUBTOTAL"))), QString("210"));
}

// Both layouts print from the same searched and calculated figures into a temporary folder. The
// layouts are read from the source tree named by the environment. The session is cleared at the
// end so later screens do not inherit this user and these folders.
void TstEstatisticaCliente::relatorios() {
    QTemporaryDir pasta;
    TDM dm;
    dm.AbreConexoes(base_->params());
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.NomeUsuario = "MARIA";
    s.PastaSistema = pasta.path() + "/";
    s.PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + "/layouts/";
    FiltroEstatistica f;
    f.codEmpresa = "1";
    f.cliente = "10";
    f.inicio = QDate(2024, 3, 1);
    f.fim = QDate(2024, 3, 3);
    db::Transaction t(base_->conexao());
    MemDataSet linhas, totais, rodape, cab;
    ResultadoEstatistica r;
    EstatisticaCliente::BuscaLancamentos(t, f, linhas, r);
    EstatisticaCliente::CalculaDias(linhas, f.inicio, f.fim, dec("2.5"), totais, r);
    EstatisticaCliente::PreencheRodape(rodape, r, dec("2.5"));
    for (bool sintetico : {false, true}) {
        EstatisticaCliente::PreencheCabecalho(t, cab, "1", "10", "ANA", f.inicio, f.fim, "MARIA", sintetico);
        const QString pdf = pasta.path() + (sintetico ? "/s.pdf" : "/a.pdf");
        QVERIFY(ImprimeEstatisticaCliente(linhas, totais, rodape, cab, sintetico, false, pdf));
        const QString texto = pdftotext(pdf);
        QVERIFY2(texto.contains(sintetico ? "Estatistica de cliente Sintetica" : "Estatistica de cliente Analitica"),
                 qPrintable(texto));
        QVERIFY(texto.contains("Cliente: 10 - ANA"));
        QVERIFY(texto.contains("RUA A, 1"));
        QVERIFY(texto.contains("CUIABA"));
        QVERIFY(texto.contains("01/03/2024"));
        QVERIFY(texto.contains("200,00"));   // the running balance of the 2nd and 3rd days
        // The three day balances are 234,56, 200 and 200.
        QVERIFY(texto.contains("634,56"));   // accumulated: 234,56 + 200 + 200
        QVERIFY(texto.contains("Dias calc: 0"));
        QVERIFY(texto.contains("Páginas : 1 / 1"));
        QVERIFY(texto.contains("1.234,56"));
        QCOMPARE(texto.contains("Histórico padrão"), !sintetico); // the postings only in the analytic model
    }
    t.commit();
    s.limpa();
}

// An end date before the start is refused with a message and leaves no day rows, and "Pesquisar"
// is left usable. A valid period then gives three days and an average of (234,56 + 200 + 200) / 3
// = 211,52.
void TstEstatisticaCliente::telaDatas() {
    SessaoDeTela tela(*base_);
    ScriptedMensagens& msg = tela.msg;
    TFESTATISCACLIENTE w;
    w.show();
    w.ecod->setText("10");
    w.dtinicio->defineData(QDate(2024, 3, 3));
    w.dtfinal->defineData(QDate(2024, 3, 1));
    w.buscaconta();
    QVERIFY(msg.ultimo().texto.endsWith("A data data atual não pode ser menor que a data inicial"));
    QCOMPARE(w.totais.count(), 0);
    QVERIFY(w.bPesquisar->isEnabled());
    w.dtfinal->defineData(QDate(2024, 3, 3));
    w.dtinicio->defineData(QDate(2024, 3, 1));
    w.buscaconta();
    QCOMPARE(w.totais.count(), 3);
    QCOMPARE(w.medianegativar->text().trimmed(), QString("211,52"));
    QVERIFY(w.bPesquisar->isEnabled());
    QVERIFY(w.bExtrato->isEnabled());
    QVERIFY(w.pn1->isHidden());
}

// Dates are typed as bare ddmmyyyy digits. The window lives on the stack, so delete-on-close is
// turned off; otherwise closing it with Esc would delete a stack object.
void TstEstatisticaCliente::teclas() {
    SessaoDeTela tela(*base_);
    ScriptedMensagens& msg = tela.msg;
    {
        TFESTATISCACLIENTE w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(QApplication::focusWidget(), w.ecod);
        w.dtinicio->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), "01032024");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.dtfinal);
        QTest::keyClicks(QApplication::focusWidget(), "03032024");
        // Esc on the end date goes back to the start date; Enter walks on to "Pesquisar", which Enter runs.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), w.dtinicio);
        for (QWidget* proximo : QList<QWidget*>{w.dtfinal, w.taxamenssal, w.rdAnalitico, w.bPesquisar}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), proximo);
        }
        // The day count is shown as soon as both dates are valid, before any search runs.
        QCOMPARE(w.diasperiodo->text(), QString("Dias 3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w.totais.count(), 3);
        // "Extrato" without a client sends the user to the client box.
        w.bExtrato->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(msg.ultimo().texto.endsWith("Para emitir extrato e obrigatório escolher um cliente"));
        QCOMPARE(QApplication::focusWidget(), w.ecod);
        // Enter on a client's code looks it up and searches for that client at once.
        QTest::keyClicks(QApplication::focusWidget(), "10");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w.Edit1->text(), QString("ANA"));
        QCOMPARE(w.medianegativar->text().trimmed(), QString("211,52"));
        QCOMPARE(QApplication::focusWidget(), w.dtinicio);
        // Esc walks back to the client box and closes the page there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), w.ecod);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }
    // A window opened afterwards starts with the period last entered, 1 to 3 March, so the dates
    // outlive the window.
    TFESTATISCACLIENTE outra;
    QCOMPARE(outra.dtinicio->data(), QDate(2024, 3, 1));
    QCOMPARE(outra.dtfinal->data(), QDate(2024, 3, 3));
}

// The synthetic model worked by keys: Enter and Tab go from the chosen option to "Pesquisar",
// Enter there searches and stands on "Extrato"; a period or a client changed afterwards drops the
// figures, so "Extrato" cannot print the new header over the old days.
void TstEstatisticaCliente::sinteticoPeloTeclado() {
    // Tab on the client code fills in the client's name. The Right arrow moves the choice from the
    // analytic option to the synthetic one.
    SessaoDeTela tela(*base_);
    ScriptedMensagens& msg = tela.msg;
    TFESTATISCACLIENTE w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    Digita(w.ecod, "10");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(w.Edit1->text(), QString("ANA"));
    Digita(w.dtinicio, "01032024");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Digita(w.dtfinal, "03032024");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.taxamenssal);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.rdAnalitico);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QVERIFY(w.rdSintetico->isChecked());
    QCOMPARE(QApplication::focusWidget(), w.rdSintetico);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.bPesquisar);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), w.rdSintetico);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.bPesquisar);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(w.totais.count(), 3);
    QCOMPARE(w.medianegativar->text().trimmed(), QString("211,52"));
    QCOMPARE(QApplication::focusWidget(), w.bExtrato);

    // A new start date drops the days searched from the old one, and "Extrato" has nothing to print.
    Digita(w.dtinicio, "02032024");
    // The visible average falls back to zero along with the dropped days and client rows.
    QCOMPARE(w.totais.count(), 0);
    QCOMPARE(w.tmp_cc_cliente.count(), 0);
    QVERIFY(w.medianegativar->text().trimmed().endsWith("0,00"));
    msg.limpa();
    w.bExtrato->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Exactly one message is shown, the one saying there is nothing to print.
    QCOMPARE(msg.textosMostrados().size(), 1);
    QVERIFY(msg.ultimo().texto.endsWith("Não existem dados filtrados para emitir extrato"));
    // Searched again, the figures are the new period's; a client changed drops them as well.
    w.bPesquisar->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The new period, 2–3 March, gives two days.
    QCOMPARE(w.totais.count(), 2);
    Digita(w.ecod, "11");
    QCOMPARE(w.totais.count(), 0);
}

// Supplies main, which creates the application object the widget slots need and runs each private
// slot in turn.
QTEST_MAIN(TstEstatisticaCliente)
#include "tst_estatisticacliente.moc"
