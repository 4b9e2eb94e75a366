// The joint statement against a real database: the opening row dated the day before the start with
// the linked account's balance, reversed rows ('S') and rows without a flag left out on both legs
// while the reversing rows ('E') stay, no opening row without a start date; the running balance,
// its red when negative in the grid and in the footer; the print loop and the layout written to
// PDF; the page walked by keyboard, its dates kept for the next opening.

#include "accounts/extratoconjunto.h"
#include "accounts/uExtratoConjunto.h"
#include "core/memdataset.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "support/scriptedmensagens.h"
#include "support/sessaodetela.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString pdftotext(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString n(const db::Value& v) {
    if (db::isNull(v))
        return QStringLiteral("-");
    if (const auto* d = std::get_if<Decimal>(&v))
        return d->normalized().toString();
    return db::textoDe(v).trimmed();
}

} // namespace

class TstExtratoConjunto : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void linhas_data();
    void linhas();
    void tela();
    void teclas();

private:
    TestDatabase* base_ = nullptr;
    int id_ = 0;
    void lanca(const QString& emp, const QString& data, const QString& codigo, const QString& t1, const QString& t2,
               const QString& valor, const QVariant& estornado);
};

void TstExtratoConjunto::lanca(const QString& emp, const QString& data, const QString& codigo, const QString& t1,
                               const QString& t2, const QString& valor, const QVariant& estornado) {
    db::Transaction t(base_->conexao());
    db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " historico, estornado) values (:e, :i, :d, :c, :t1, :t2, 'C', 'C', :v, 1, :h, :es)");
    const QString id = QString::number(++id_);
    q.bind("e", emp).bind("i", id).bind("d", QDate::fromString(data, Qt::ISODate)).bind("c", codigo);
    q.bind("t1", t1).bind("t2", t2).bind("v", Decimal::fromString(valor)).bind("h", QStringLiteral("HIST ") + id);
    q.bind("es", estornado.isValid() ? db::Value(estornado.toString()) : db::Value{});
    q.execute();
    t.commit();
}

void TstExtratoConjunto::initTestCase() {
    base_ = new TestDatabase;
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, fornecedor_codpessoa)"
                   " values ('1', '10', 'C', 'ANA', '2', '50')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '50', 'G', 'OURO ANA', '2')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '11', 'C', 'SEM VINCULO', '2')");
    lanca("1", "2024-02-10", "50", "C", "O", "300.00", "N");   // 1 opening +300
    lanca("1", "2024-02-11", "50", "D", "O", "100.00", "N");   // 2 opening -100
    lanca("2", "2024-02-11", "50", "C", "O", "9000.00", "N");  // 3 another company
    lanca("1", "2024-03-01", "10", "D", "R", "150.00", "N");   // 4 client debit
    lanca("1", "2024-03-02", "10", "D", "R", "10.00", QVariant()); // 5 no flag: not reversed, shown
    lanca("1", "2024-03-02", "10", "C", "R", "70.00", "S");    // 6 reversed client credit
    lanca("1", "2024-03-02", "10", "D", "R", "70.00", "E");    // 7 ... its reversing debit stays
    lanca("1", "2024-03-03", "50", "D", "O", "25.00", "S");    // 8 reversed linked debit
    lanca("1", "2024-03-03", "50", "C", "O", "25.00", "E");    // 9 ... its reversing credit stays
    lanca("1", "2024-03-03", "10", "D", "R", "40.00", "S");    // 10 reversed client debit
    lanca("1", "2024-03-04", "50", "C", "O", "1000.00", "N");  // 11 linked credit
    lanca("1", "2024-03-05", "10", "C", "R", "5.00", "N");     // 12 client credit: never shown
    lanca("1", "2024-03-05", "50", "D", "O", "7.00", "N");     // 13 linked debit: never shown
    lanca("1", "2024-03-06", "50", "C", "R", "8.00", "N");     // 14 linked money credit: never shown
    lanca("1", "2024-01-05", "10", "D", "R", "500.00", "N");   // 15 client debit long before
    lanca("1", "2024-03-05", "10", "C", "R", "1450.00", "S");  // 16 reversed client credit
    lanca("1", "2024-03-05", "10", "D", "R", "1450.00", "E");  // 17 ... its reversing debit stays
}

void TstExtratoConjunto::cleanupTestCase() {
    delete base_;
}

void TstExtratoConjunto::linhas_data() {
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fim");
    QTest::addColumn<QStringList>("esperado"); // "id type date credit debit balance"
    QTest::newRow("opening row the day before the start")
        << "2024-03-01" << "2024-03-31"
        << QStringList{"0 A 2024-02-29 - - 200", "4 D 2024-03-01 - 150 50",  "5 D 2024-03-02 - 10 40",
                       "7 D 2024-03-02 - 70 -30",  "9 C 2024-03-03 25 - -5",    "11 C 2024-03-04 1000 - 995",
                       "17 D 2024-03-05 - 1450 -455"};
    QTest::newRow("no start date: no opening row, from 0")
        << "" << "2024-03-02"
        << QStringList{"15 D 2024-01-05 - 500 -500", "1 C 2024-02-10 300 - -200", "4 D 2024-03-01 - 150 -350",
                       "5 D 2024-03-02 - 10 -360", "7 D 2024-03-02 - 70 -430"};
    QTest::newRow("empty period keeps the opening row")
        << "2025-01-01" << "2025-01-31" << QStringList{"0 A 2024-12-31 - - 1201"};
}

void TstExtratoConjunto::linhas() {
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    QFETCH(QStringList, esperado);
    FiltroFichaConjunta f;
    f.codEmpresa = "1";
    f.cliente = "10";
    f.vinculada = "50";
    f.inicio = QDate::fromString(inicio, Qt::ISODate);
    f.fim = QDate::fromString(fim, Qt::ISODate);
    db::Transaction t(base_->conexao());
    MemDataSet ds;
    const Decimal saldo = ExtratoConjunto::PesquisaFichaConjunta(t, f, ds);
    t.commit();
    QStringList l;
    for (int i = 0; i < ds.count(); ++i)
        l << QStringLiteral("%1 %2 %3 %4 %5 %6")
                 .arg(n(ds.valor(i, "IDCONTA")), n(ds.valor(i, "TIPO")),
                      std::get<QDate>(ds.valor(i, "DATA")).toString(Qt::ISODate), n(ds.valor(i, "CREDITO")),
                      n(ds.valor(i, "DEBITO")), n(ds.valor(i, "SUBTOTAL")));
    QCOMPARE(l, esperado);
    QCOMPARE(saldo.normalized().toString(), esperado.last().section(u' ', -1));
}

void TstExtratoConjunto::tela() {
    QTemporaryDir pasta;
    TDM dm;
    dm.AbreConexoes(base_->params());
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.NomeUsuario = "MARIA";
    s.PastaSistema = pasta.path() + "/";
    s.PastaPDF = pasta.path() + "/PDF";
    s.PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + "/layouts/";
    s.ArquivoIniUsuario = "Temp/MARIA.ini";
    QDir(pasta.path()).mkpath("Temp");
    s.DataDigitacao = QDate(2024, 3, 10);
    ScriptedMensagens msg;
    MensagensInstaladas inst(msg);

    TFExtratoConjunto w;
    w.show();
    w.ecod->setText("11");
    w.LocalizaConta();
    w.bPesquisarClick();
    QVERIFY(msg.ultimo().texto.endsWith("Cliente não possui conta Ouro/Fornecedor vinculada !"));

    w.ecod->setText("10");
    w.LocalizaConta();
    QCOMPARE(w.vinculada(), QString("50"));
    w.edtDataIni->defineData(QDate());
    w.edtDataFin->defineData(QDate(2024, 3, 2));
    w.bPesquisarClick();
    QCOMPARE(w.bfdDados.count(), 5);
    // A negative balance is red, in the rows and in the footer.
    const int col = w.RxDBGrid1->colunaDoCampo("SUBTOTAL");
    QCOMPARE(w.RxDBGrid1->model()->index(1, col).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QCOMPARE(w.RxDBGrid1->corRodape("SUBTOTAL"), QColor(Qt::red));
    QCOMPARE(w.RxDBGrid1->textoRodape("SUBTOTAL"), QString("-430,00"));

    w.edtDataIni->defineData(QDate(2024, 3, 1));
    w.edtDataFin->defineData(QDate(2024, 3, 4));
    w.bPesquisarClick();
    QCOMPARE(w.RxDBGrid1->model()->index(0, col).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    QCOMPARE(w.RxDBGrid1->corRodape("SUBTOTAL"), QColor(Qt::black));

    // The options come back after each print until the dialog is left.
    int pedidos = 0;
    w.pedeOpcoes = [&]() -> std::optional<OpcoesFichaConjunta> {
        if (++pedidos > 2)
            return std::nullopt;
        OpcoesFichaConjunta o;
        o.whatsApp = pedidos == 2;
        o.pdf = true;
        return o;
    };
    QStringList enviados, mensagens;
    w.enviaWhatsApp = [&](const QString& pdf, const QString& m) {
        enviados << pdf;
        mensagens << m;
    };
    w.bExtratoClick();
    QCOMPARE(pedidos, 3);
    QCOMPARE(enviados.size(), 1);
    QVERIFY2(QFileInfo(enviados.first()).fileName().startsWith("FICHA_CONJUNTA_10"), qPrintable(enviados.first()));
    QCOMPARE(mensagens.first(), QString("Ficha conjunta \r\nConta Cliente  10 - ANA"));
    const QString texto = pdftotext(enviados.first());
    QVERIFY2(texto.contains("Saldo geral clientes"), qPrintable(texto));
    QVERIFY(texto.contains("SALDO ANTERIOR")); // the spaced letters as the text tool reads them
    QVERIFY(texto.contains("29/02/2024"));
    QVERIFY(texto.contains("995,00"));
    QVERIFY(texto.contains("Cliente: 10 - ANA"));
    QVERIFY(texto.contains("Data Inicial: 01/03/2024"));
    QVERIFY(texto.contains("Páginas : 1 / 1"));
    s.limpa();
}

void TstExtratoConjunto::teclas() {
    SessaoDeTela tela(*base_);
    ScriptedMensagens& msg = tela.msg;

    {
        TFExtratoConjunto w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        int pedidos = 0;
        w.pedeOpcoes = [&]() -> std::optional<OpcoesFichaConjunta> {
            ++pedidos;
            return std::nullopt;
        };
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(QApplication::focusWidget(), w.ecod);
        // Enter on the code looks it up and moves on; Enter walks the dates onto "Pesquisar".
        QTest::keyClicks(QApplication::focusWidget(), "10");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w.edNome->text(), QString("ANA"));
        QCOMPARE(QApplication::focusWidget(), w.edtDataIni);
        QTest::keyClicks(QApplication::focusWidget(), "01032024");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.edtDataFin);
        QTest::keyClicks(QApplication::focusWidget(), "31032024");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), w.bPesquisar);
        // Enter on "Pesquisar" searches and leads on to "Extrato", which Enter runs.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w.bfdDados.count(), 7);
        QCOMPARE(QApplication::focusWidget(), w.bExtrato);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(pedidos, 1);
        QCOMPARE(QApplication::focusWidget(), w.bExtrato);
        // Esc walks back; on the code box it closes the page.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), w.bPesquisar);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), w.edtDataFin);
        w.ecod->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QVERIFY(msg.registros.isEmpty());
    }
    TFExtratoConjunto outra;
    outra.show();
    QCOMPARE(outra.edtDataIni->data(), QDate(2024, 3, 1));
    QCOMPARE(outra.edtDataFin->data(), QDate(2024, 3, 31));
}

QTEST_MAIN(TstExtratoConjunto)
#include "tst_extratoconjunto.moc"
