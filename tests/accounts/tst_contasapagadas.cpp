// Deleted postings against a real database: which archive rows enter the totals (TIPO4 "C", null
// and empty do; "N" and "R" do not), a gold row's VALOR in the money totals, the deletion-date
// filter, the running subtotals of the statement, the statement written to PDF, and the screen's
// refusals: "Apagar" on an archived id that a live posting has taken again, the receipts, and the
// statement after a search without an account.

#include "accounts/contasapagadas.h"
#include "accounts/upesqcontaapagada.h"
#include "core/memdataset.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "shell/upesqcli.h"
#include "support/scriptedmensagens.h"
#include "support/sessaodetela.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs pdftotext with -layout, writing to standard output, and waits up to 30 seconds. When the
// tool is absent or fails the text is empty, and the contains checks that follow fail.
QString pdftotext(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Renders one subtotal: an invalid QVariant, meaning no subtotal on that row, as "-", otherwise
// the normalized decimal, so 100.00 reads 100.
QString txt(const QVariant& v) {
    if (!v.isValid())
        return QStringLiteral("-");
    return v.value<Decimal>().normalized().toString();
}

} // namespace

class TstContasApagadas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void busca_data();
    void busca();
    void subtotais();
    void extratoPdf();
    void tela();

private:
    TestDatabase* base_ = nullptr;
    void arquiva(const QString& emp, const QString& id, const QString& data, const QString& apagou,
                 const QString& codigo, const QString& t1, const QString& t2, const QVariant& t4,
                 const QString& valor, const QString& fino);
    // subtotais fills ds_ and extratoPdf prints it, so extratoPdf depends on subtotais running
    // first.
    MemDataSet ds_;
};

// Inserts one archived posting in its own committed transaction. TIPO3 is always 'C', user '1'
// posted it and user '2' deleted it, and HISTORICO is "APAGADO " plus the id.
void TstContasApagadas::arquiva(const QString& emp, const QString& id, const QString& data, const QString& apagou,
                                const QString& codigo, const QString& t1, const QString& t2, const QVariant& t4,
                                const QString& valor, const QString& fino) {
    db::Transaction t(base_->conexao());
    db::Query q(t, "insert into conta_apagados (codempresa, idconta, data, dataapagou, codigo, tipo1, tipo2, tipo3,"
                   " tipo4, valor, fino, codusuario, codusuarioapagou, historico)"
                   " values (:e, :i, :d, :da, :c, :t1, :t2, 'C', :t4, :v, :f, '1', '2', :h)");
    q.bind("e", emp).bind("i", id).bind("d", QDate::fromString(data, Qt::ISODate));
    q.bind("da", QDate::fromString(apagou, Qt::ISODate)).bind("c", codigo).bind("t1", t1).bind("t2", t2);
    // An invalid QVariant binds NULL and an empty string binds '', so the rows can cover both
    // cases.
    q.bind("t4", t4.isValid() ? db::Value(t4.toString()) : db::Value{});
    q.bind("v", Decimal::fromString(valor)).bind("f", Decimal::fromString(fino));
    q.bind("h", QStringLiteral("APAGADO ") + id);
    q.execute();
    t.commit();
}

void TstContasApagadas::initTestCase() {
    base_ = new TestDatabase;
    // Two users and two clients, codes 10 and 11, that the archived rows refer to.
    base_->executa("insert into usuario (codempresa, codusuario, usuario, ativo) values ('1', '1', 'JOAO', 'S')");
    base_->executa("insert into usuario (codempresa, codusuario, usuario, ativo) values ('1', '2', 'MARIA', 'S')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '10', 'C', 'ANA', '2')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '11', 'C', 'BIA', '2')");
    // For company 1 and code 10, TIPO4 takes the values C, null, N, R and empty; code 11 gives a
    // second account, and the company 2 row must stay out of company 1's searches.
    arquiva("1", "101", "2024-03-01", "2024-03-21", "10", "C", "R", "C", "100.00", "1.00");
    arquiva("1", "102", "2024-03-02", "2024-03-05", "10", "D", "R", QVariant(), "30.00", "0");
    arquiva("1", "103", "2024-03-03", "2024-03-20", "10", "C", "O", "N", "999.00", "5.00");
    arquiva("1", "104", "2024-03-04", "2024-03-21", "10", "D", "O", "R", "888.00", "4.00");
    arquiva("1", "105", "2024-03-05", "2024-03-06", "10", "C", "O", "", "50.00", "2.00"); // gold row with a value
    arquiva("1", "106", "2024-03-06", "2024-03-06", "11", "C", "R", "C", "7.00", "0");
    arquiva("1", "0", "2024-03-07", "2024-03-07", "10", "C", "R", "C", "5000.00", "0"); // id 0: never listed
    arquiva("2", "107", "2024-03-01", "2024-03-06", "10", "C", "R", "C", "9999.00", "0");
    // A live posting that took id 105 again after its counter restarted.
    base_->executa("insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino)"
                   " values ('1', '105', '2024-04-01', '11', 'C', 'R', 'C', 'C', 42, 0)");
}

void TstContasApagadas::cleanupTestCase() {
    delete base_;
}

void TstContasApagadas::busca_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fim");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("moeda");
    QTest::addColumn<bool>("exclusao");
    QTest::addColumn<QString>("ids");
    // "credits debits" money, then fine, then the count label.
    QTest::addColumn<QString>("totais");
    // Code 10 in March. Credits are 100 from 101 plus 50 from 105 (gold, empty TIPO4), giving 150,
    // and debits are 30 from 102. Rows 103 and 104 are listed, but their TIPO4 of N and R keeps
    // them out of the sums. Fine credits are 1 + 2 = 3.
    QTest::newRow("account, N and R listed but not summed; gold VALOR in money")
        << "10" << "2024-03-01" << "2024-03-31" << 0 << 0 << false << "101,102,103,104,105" << "150 30 | 3 0 | Regs: 5";
    // Code 11's row 106 adds 7 to the credits, giving 157.
    QTest::newRow("every account of the company") << "" << "2024-03-01" << "2024-03-31" << 0 << 0 << false
                                                   << "101,102,103,104,105,106" << "157 30 | 3 0 | Regs: 6";
    // With exclusao the dates filter the deletion date, so rows deleted on the 20th or 21st are
    // listed: 101, 103 and 104. Only 101 enters the totals, and the listing order stays by posting
    // date.
    QTest::newRow("deletion date, still by posting date")
        << "10" << "2024-03-20" << "2024-03-21" << 0 << 0 << true << "101,103,104" << "100 0 | 1 0 | Regs: 3";
    // Empty dates apply no date filter. moeda 2 keeps the TIPO2 'O' rows 103, 104 and 105; only
    // 105 is summed, giving 50 in money and 2 in fine.
    QTest::newRow("gold") << "10" << "" << "" << 0 << 2 << false << "103,104,105" << "50 0 | 2 0 | Regs: 3";
    // tipo 2 keeps the TIPO1 'D' rows 102 and 104. TIPO4 R keeps 104 out of the sums, so 102's 30
    // and 0 fine remain.
    QTest::newRow("debits") << "10" << "" << "" << 2 << 0 << false << "102,104" << "0 30 | 0 0 | Regs: 2";
    // With no rows, the count label is expected to read "Regs: -1".
    QTest::newRow("empty period") << "10" << "2025-01-01" << "2025-01-31" << 0 << 0 << false << ""
                                  << "0 0 | 0 0 | Regs: -1";
}

void TstContasApagadas::busca() {
    QFETCH(QString, codigo);
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    QFETCH(int, tipo);
    QFETCH(int, moeda);
    QFETCH(bool, exclusao);
    QFETCH(QString, ids);
    QFETCH(QString, totais);
    FiltroContasApagadas f;
    f.codEmpresa = "1";
    f.codigo = codigo;
    f.inicio = QDate::fromString(inicio, Qt::ISODate);
    f.fim = QDate::fromString(fim, Qt::ISODate);
    f.tipo = tipo;
    f.moeda = moeda;
    f.exclusao = exclusao;
    db::Transaction t(base_->conexao());
    MemDataSet ds;
    const TotaisContasApagadas r = ContasApagadas::Busca(t, ds, f);
    t.commit();
    QStringList l;
    // The IDCONTA of each row in listing order, joined with commas for comparison.
    for (int i = 0; i < ds.count(); ++i)
        l << db::textoDe(ds.valor(i, "IDCONTA"));
    QCOMPARE(l.join(u','), ids);
    const auto n = [](const Decimal& d) { return d.normalized().toString(); };
    // All four totals and the count label go into one string, matched against the totais column.
    QCOMPARE(QStringLiteral("%1 %2 | %3 %4 | %5")
                 .arg(n(r.creditosReal), n(r.debitosReal), n(r.creditosFino), n(r.debitosFino), r.textoRegistros()),
             totais);
}

void TstContasApagadas::subtotais() {
    FiltroContasApagadas f;
    f.codEmpresa = "1";
    f.codigo = "10";
    db::Transaction t(base_->conexao());
    // Code 10 across all dates; extratoPdf later prints this same dataset.
    ContasApagadas::Busca(t, ds_, f);
    t.commit();
    QCOMPARE(ds_.count(), 5);
    // TIPO4 null and empty read "C"; the others are listed as they are.
    QCOMPARE(db::textoDe(ds_.valor(1, "TIPO4")), QString("C"));
    QCOMPARE(db::textoDe(ds_.valor(2, "TIPO4")), QString("N"));
    QCOMPARE(db::textoDe(ds_.valor(1, "HISTORICO")), QString("APAGADO 102"));
    std::vector<int> linhas;
    for (int i = 0; i < ds_.count(); ++i)
        linhas.push_back(ds_.real(i));
    QStringList real, fino;
    for (const QVariant& v : ContasApagadas::SubTotais(ds_, linhas, false))
        real << txt(v);
    for (const QVariant& v : ContasApagadas::SubTotais(ds_, linhas, true))
        fino << txt(v);
    // Each row has a running subtotal or "-". 101 gives 100, 102's debit of 30 brings it to 70,
    // 103 and 104 (N and R) get none, and 105's 50 brings it to 120. The fine line runs 1, 1, -,
    // -, 3.
    QCOMPARE(real.join(u' '), QString("100 70 - - 120"));
    QCOMPARE(fino.join(u' '), QString("1 1 - - 3"));
}

void TstContasApagadas::extratoPdf() {
    QTemporaryDir pasta;
    // Opens a TDM on the test database and clears the session. The system and PDF folders point
    // into the temporary directory and the layouts into the source tree.
    TDM dm;
    dm.AbreConexoes(base_->params());
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.NomeUsuario = "MARIA";
    s.PastaSistema = pasta.path() + "/";
    s.PastaPDF = pasta.path() + "/PDF";
    s.PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + "/layouts/";
    s.DataDigitacao = QDate(2024, 3, 10);
    // Totals of the rows that subtotais left in ds_.
    const TotaisContasApagadas t = ContasApagadas::Totais(ds_);
    OpcoesExtratoApagado o;
    o.codConta = "10";
    o.nomeConta = "ANA";
    o.dataIni = "01/03/2024";
    o.dataFin = "31/03/2024";
    const QString pdf = pasta.path() + "/apagado.pdf";
    QVERIFY(ImprimeExtratoContaApagada(ds_, t, o, {}, pdf));
    QString texto = pdftotext(pdf);
    QVERIFY2(texto.contains("Extrato de conta apagado"), qPrintable(texto));
    QVERIFY(texto.contains("Cliente: 10 - ANA"));
    QVERIFY(texto.contains("APAGADO 103"));
    QVERIFY(texto.contains("Sub-Total Real"));
    // 120,00 is the last money subtotal and 150,00 the money credit total.
    QVERIFY(texto.contains("120,00"));
    QVERIFY(texto.contains("150,00"));
    QVERIFY(texto.contains("Fino"));
    QVERIFY(texto.contains("Preço"));
    QVERIFY(texto.contains("Páginas : 1 / 1"));

    // Totals "Ouro": the fine sub-totals, no money line; no price column.
    o.totais = 2;
    o.preco = false;
    QVERIFY(ImprimeExtratoContaApagada(ds_, t, o, {}, pdf));
    texto = pdftotext(pdf);
    QVERIFY2(texto.contains("Sub-Total Fino"), qPrintable(texto));
    QVERIFY(!texto.contains("Real"));
    QVERIFY(!texto.contains("Preço"));
    // Without a money line, the credit total 150,00 no longer appears.
    QVERIFY(!texto.contains("150,00"));

    // Totals "Real" with the fine sub-total choice still prints money sub-totals.
    o.totais = 1;
    o.subTotal = 1;
    QVERIFY(ImprimeExtratoContaApagada(ds_, t, o, {}, pdf));
    texto = pdftotext(pdf);
    QVERIFY(texto.contains("Sub-Total Real"));

    o.whatsApp = true;
    QString enviado;
    // With whatsApp set and no file name given, the callback receives the written file's path,
    // checked below by its name and existence.
    QVERIFY(ImprimeExtratoContaApagada(ds_, t, o, [&](const QString& p) { enviado = p; }));
    QVERIFY2(QFileInfo(enviado).fileName().startsWith("CONTA_APAGADO_10"), qPrintable(enviado));
    QVERIFY(QFileInfo::exists(enviado));
    // The session is cleared so later tests do not see its folders.
    s.limpa();
}

void TstContasApagadas::tela() {
    SessaoDeTela tela(*base_);
    // With the deletion right on, Apagar gets past the permission check to the posting lookup.
    sessao().LibDelecaoLancConta = true;
    ScriptedMensagens& msg = tela.msg;
    PesquisaPessoasRoteirizada picker; // leaving the code box empty asks it: cancelled
    PesquisaPessoasInstalada pickerInstalado(picker);

    TFpesqcontaapagada w;
    // Before any search, the count label reads "Regs: 0.00".
    QCOMPARE(w.lblRegistros->text(), QString("Regs: 0.00"));
    int extratos = 0;
    w.abreExtrato = [&](TFpesqcontaapagada&) { ++extratos; };
    w.dtinicio->defineData(QDate(2024, 3, 1));
    w.dtfinal->defineData(QDate(2024, 3, 31));
    // A search without a code lists all six company 1 rows of March, with credits of 157,00 as in
    // busca.
    w.BuscaConta(true);
    QCOMPARE(w.sqlconta.count(), 6);
    QCOMPARE(w.lblRegistros->text(), QString("Regs: 6"));
    QCOMPARE(w.eCreditosR->text().trimmed(), QString("157,00"));

    // A code typed after a search without one does not make a statement of every account.
    w.ecod->setText("10");
    // The search behind the grid had no code, so Extrato refuses and abreExtrato is not called.
    w.Extrato();
    QCOMPARE(extratos, 0);
    QVERIFY(msg.ultimo().texto.endsWith("Para emitir extrato e obrigatório escolher um cliente"));
    // Searching again with code 10 in the box lets the statement open.
    w.BuscaConta(true);
    w.Extrato();
    QCOMPARE(extratos, 1);

    // Row 105 is archived; CONTA holds another posting under that id now.
    w.DBGrid1->defineLinhaAtual(4);
    QCOMPARE(db::textoDe(w.DBGrid1->valorAtual("IDCONTA")), QString("105"));
    // Apagar refuses with the not-found message; the two counts below show that the live row and
    // the archived row both remain.
    w.Apagar();
    QVERIFY(msg.ultimo().texto.endsWith("Lançamento não localizado. Ele pode ter sido excluído em outra estação."));
    QCOMPARE(base_->linhas("select idconta from conta where codempresa = '1' and idconta = '105'").size(), 1);
    QCOMPARE(base_->linhas("select idconta from conta_apagados where idconta = '105'").size(), 1);
    // The receipt for that row is refused as well.
    w.ImprimeRecibo();
    QVERIFY(msg.ultimo().texto.endsWith("Registro não encontrado para impressão"));
    sessao().LibDelecaoLancConta = false;
    // Without the right, Apagar stops at the permission check under the title "Acesso Negado".
    w.Apagar();
    QVERIFY(msg.ultimo().texto.endsWith("Usuário sem permissão para deleção"));
    QCOMPARE(msg.ultimo().titulo, QString("Acesso Negado"));

    // Sorting keeps the totals; the third click searches again in the default order.
    const QString creditos = w.eCreditosR->text();
    const int col = w.DBGrid1->colunaDoCampo("VALOR");
    // Among code 10's values, the first click puts 102 (30) first, the second puts 103 (999)
    // first, and the third restores posting order with 101.
    w.DBGrid1->clicaTitulo(col);
    QCOMPARE(db::textoDe(w.sqlconta.valor(0, "IDCONTA")), QString("102"));
    w.DBGrid1->clicaTitulo(col);
    QCOMPARE(db::textoDe(w.sqlconta.valor(0, "IDCONTA")), QString("103"));
    QCOMPARE(w.eCreditosR->text(), creditos);
    w.DBGrid1->clicaTitulo(col);
    QCOMPARE(db::textoDe(w.sqlconta.valor(0, "IDCONTA")), QString("101"));

    // Enter on a button runs it as its click does; Esc on it goes back to the code box.
    w.show();
    // The window must be shown and active so key clicks reach the focused widget.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.ecod->clear();
    w.bPesquisar->setFocus();
    // Enter on Pesquisar with the code box empty searches every account again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(w.sqlconta.count(), 6);
    QVERIFY(w.ultimaBusca().codigo.isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), w.ecod);
    w.bExtrato->setFocus();
    msg.limpa();
    // Enter on Extrato after the code-less search shows exactly one refusal and opens no
    // statement.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(extratos, 1);
    QCOMPARE(msg.registros.size(), 1);
    QVERIFY(msg.ultimo().texto.endsWith("Para emitir extrato e obrigatório escolher um cliente"));
    w.bPesquisar->setFocus();
    w.hide();
}

QTEST_MAIN(TstContasApagadas)
#include "tst_contasapagadas.moc"
