// The cash desk's refresh against a real database: the last closing, the money since then, the grid
// rows and the purchase figures under both ways of closing the cash, with and without gold rows;
// no closing yet; the account-code lists bound; the row the grid lands on after a deletion.

#include "core/memdataset.h"
#include "core/somasconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "gold/frentecaixa.h"
#include "support/testdatabase.h"

#include <QTest>
#include <memory>

namespace {

// Unlike dec in the gold-entry tests, there is no check for empty text, so every call passes a
// real number.
Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

} // namespace

// init builds a fresh database and TDM for every test function, and cleanup removes them, so no
// fixture row leaks between tests.
class TstFrenteCaixa : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void atualiza_data();
    void atualiza();
    void semFechamento();
    void listaComAspasNaoChegaAoSql();
    void compraComTeorZeroOuCem();
    void linhaAposApagar_data();
    void linhaAposApagar();
    void mediaFechamentos();
    void figurasDoHistoricoComoOsComandos_data();
    void figurasDoHistoricoComoOsComandos();

private:
    // Values are pasted into the SQL with arg, so callers pass only fixed literals. status and
    // tipo2 are both '2', and fechamento_contabil defaults to N.
    void pessoa(const char* codigo, const char* tipo, const char* fechamentoContabil = "N") {
        base_->executa(QString("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2, "
                               "fechamento_contabil) values ('1', '%1', '%2', 'CONTA %1', '2', '2', '%3')")
                           .arg(codigo, tipo, fechamentoContabil));
    }
    // One posting of company 1; empty texts for the numbers leave them null.
    void conta(const char* id, const char* codigo, const char* data, const char* t1, const char* t2, const char* t3,
               const char* t4, const char* valor, const char* op = "L", const char* fino = "", const char* bruto = "",
               const char* teor = "", const char* preco = "") {
        // Empty text becomes the unquoted SQL keyword null. Other values go in unquoted as numeric
        // literals.
        const auto n = [](const char* v) { return *v ? QString::fromLatin1(v) : QStringLiteral("null"); };
        // arg with several strings fills the lowest placeholders first: the first call fills %1 to
        // %9 and the second fills %10 to %13. codusuario '5' is MARIA, which the grid's USUARIO
        // column shows.
        base_->executa(QString("insert into conta (codempresa, idconta, codigo, data, tipo1, tipo2, tipo3, tipo4, "
                               "valor, operacao, fino, bruto, teor, precofechamento, codusuario, historico) values "
                               "('1', '%1', '%2', '%3', '%4', '%5', '%6', '%7', %8, '%9', %10, %11, %12, %13, '5', "
                               "'H%1')")
                           .arg(id, codigo, data, t1, t2, t3, t4, n(valor), op)
                           .arg(n(fino), n(bruto), n(teor), n(preco)));
    }
    void parametros(const QString& mostraOuro, const QString& remessa) {
        // The table name is kept exactly as written, column conta_remesssa_ouro included.
        dm_->ExecutaSQL("update parametros set mostraouro_caixa_dh = :m, conta_remesssa_ouro = :r where codempresa = '1'",
                        {{"m", mostraOuro}, {"r", remessa}});
        // Commits on dm_'s transaction and then rereads the parameters, so ConfigCaixa::daSessao
        // sees the new values through qrParametros.
        dm_->trans().commit();
        dm_->AbreParametros("1");
    }
    void fixture();

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
};

void TstFrenteCaixa::init() {
    base_ = std::make_unique<TestDatabase>();
    // The company's closing price is 400.
    base_->executa("insert into parametros (codempresa, preco_fechamento) values ('1', 400)");
    base_->executa("insert into usuario (codempresa, codusuario, usuario) values ('1', '5', 'MARIA')");
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    // Account 60 is the one whose credits count as closings when closing by account.
    s.ContaFechamento = "60";
}

void TstFrenteCaixa::cleanup() {
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

// Closings: account 60 credits on 01/03 and 10/03 (closing by account); a closing posting (operation
// F, debit) on 08/03 (closing by closing postings). Money: a bank credit and a client debit on 05/03,
// an expense on 09/03 and 11/03, purchases, a bank and an employee credit, a gold row, a remittance
// client's debit and a credit on a holder kept out by FECHAMENTO_CONTABIL on 12/03.
void TstFrenteCaixa::fixture() {
    pessoa("10", "C");
    pessoa("11", "C");
    pessoa("20", "B");
    pessoa("30", "D");
    pessoa("40", "F");
    // Person 50 is the holder marked 'S' in fechamento_contabil. Its posting 20 never reaches the
    // grid in either mode.
    pessoa("50", "C", "S");
    pessoa("60", "C");
    // The last closing by account, on 10/03, gives the "por conta" texts 500,00 closed and 2,0000
    // fine.
    conta("1", "60", "2024-03-10", "C", "R", "C", "N", "500", "L", "2");
    conta("2", "60", "2024-03-01", "C", "R", "C", "N", "100", "L", "1");
    // The only closing posting (operation F) gives 08/03, 300,00 and 1,5000 when closing by
    // closing postings.
    conta("3", "10", "2024-03-08", "D", "R", "C", "N", "300", "F", "1.5");
    conta("10", "20", "2024-03-05", "C", "R", "B", "C", "1000");
    conta("11", "10", "2024-03-05", "D", "R", "C", "C", "1200");
    conta("12", "30", "2024-03-09", "D", "R", "D", "C", "50");
    conta("23", "30", "2024-03-11", "D", "R", "D", "C", "25");
    // The three purchases (13 to 15) carry fino, bruto, teor and a closing price. Posting 15 has a
    // null teor and bruto 0.
    conta("13", "10", "2024-03-12", "D", "R", "C", "C", "3000", "L", "7.5", "10", "75", "400");
    conta("14", "10", "2024-03-12", "D", "R", "C", "C", "1000", "L", "2", "2", "100", "400");
    conta("15", "10", "2024-03-12", "D", "R", "C", "C", "500", "L", "1.25", "0", "", "410.5");
    conta("16", "20", "2024-03-12", "C", "R", "B", "C", "700");
    conta("17", "40", "2024-03-12", "C", "R", "F", "C", "80");
    // Gold row 18 reaches the grid only when gold is shown and closing is by account.
    conta("18", "10", "2024-03-12", "D", "O", "C", "C", "0", "L", "3", "3");
    // Person 11 is the remittance client named in ContaRemessaOuro.
    conta("19", "11", "2024-03-12", "D", "R", "C", "C", "900");
    conta("20", "50", "2024-03-12", "C", "R", "C", "C", "60");
}

void TstFrenteCaixa::atualiza_data() {
    QTest::addColumn<QString>("usaFechamento");
    QTest::addColumn<QString>("mostraOuro");
    QTest::addColumn<QStringList>("textos"); // the labels in the order of `rotulos` below
    QTest::addColumn<QString>("ids");

    // Debits 4525,00 are 25 + 3000 + 1000 + 500 since 10/03, and the balance is -250 - 4525 + 840
    // = -3935. The value spent, 4500, covers the three purchases.
    const QStringList porConta = {"10/03/2024", "500,00", "2,0000", "-250,00", "4.525,00", "840,00", "-3.935,00",
                                  "10,7500", "10,0000", "75,0000", "300,00", "461,5385", "4.500,00",
                                  "-186,8800"};
    // Showing gold adds row 18's 3 of fine, 10,75 + 3 = 13,75, and changes the average price per
    // fine gram. No other text changes.
    QStringList comOuro = porConta;
    comOuro[7] = "13,7500";
    comOuro[11] = "240,0000";
    // Closing postings: the closed value and the opening balance below zero are shown positive.
    const QStringList porFechamento = {"08/03/2024", "300,00", "1,5000", "200,00", "5.475,00", "840,00",
                                       "-4.435,00", "10,7500", "10,0000", "75,0000", "300,00", "738,4615",
                                       "5.400,00", "-1.086,8800"};
    // Ids follow the grid's order. Row 12 (09/03) falls before the 10/03 closing.
    QTest::newRow("conta, so dinheiro") << "N" << "N" << porConta << "23,13,14,15,16,17";
    QTest::newRow("conta, com ouro") << "N" << "S" << comOuro << "23,13,14,15,16,17,18";
    // Closing on 08/03 brings in row 12 and the remittance client's row 19, so debits become 4525
    // + 50 + 900 = 5475. Showing gold changes nothing in this mode.
    QTest::newRow("fechamento, so dinheiro") << "S" << "N" << porFechamento << "12,23,13,14,15,17,19";
    QTest::newRow("fechamento, com ouro") << "S" << "S" << porFechamento << "12,23,13,14,15,17,19";
}

void TstFrenteCaixa::atualiza() {
    QFETCH(QString, usaFechamento);
    QFETCH(QString, mostraOuro);
    QFETCH(QStringList, textos);
    QFETCH(QString, ids);
    fixture();
    Sessao& s = sessao();
    s.UsaContaFechamento = usaFechamento;
    // The session holds the list quoted, while the parameter holds it bare.
    s.ContaRemessaOuro = "'11'";
    parametros(mostraOuro, "11");

    MemDataSet grade;
    // daSessao merges the session with the company parameters into the refresh's settings.
    const ResumoCaixa r = AtualizaCaixa(dm_->trans(), ConfigCaixa::daSessao(s, dm_->qrParametros), grade);
    // The texts use comma decimals and point thousands, keyed by label name.
    const QHash<QString, QString> t = TextosCaixa(r);
    const QStringList rotulos = {"lbDataFechado", "lbvalorfechado", "lbfinofechado",  "lbsaldoanterior", "lbdebitos",
                                 "lbcreditos",    "lbsaldo",        "lbcompradofino", "lbcompradobruto", "lbteormedio",
                                 "lbmediagramab", "lbmediagramaf",  "lbvalorgasto",   "lbretencao"};
    QStringList obtidos;
    for (const QString& r : rotulos)
        obtidos << t.value(r);
    QCOMPARE(obtidos, textos);

    QStringList lidos;
    for (int i = 0; i < grade.count(); ++i)
        lidos << db::textoDe(grade.valor(i, "IDCONTA"));
    QCOMPARE(lidos.join(','), ids);

    // The grid's computed columns.
    const int l13 = grade.localiza(grade.campoObrigatorio("IDCONTA"), QString("13"));
    // DESTINO_CONTA joins the code and the person's name with " - ".
    QCOMPARE(db::textoDe(grade.valor(l13, "DESTINO_CONTA")), QString("10 - CONTA 10"));
    QCOMPARE(db::textoDe(grade.valor(l13, "USUARIO")), QString("MARIA"));
    // DEBITO holds the signed value, and CREDITO reads 0 rather than null.
    QCOMPARE(std::get<Decimal>(grade.valor(l13, "DEBITO")), D("-3000"));
    QCOMPARE(std::get<Decimal>(grade.valor(l13, "CREDITO")), D("0"));
    QCOMPARE(grade.campo(grade.campoObrigatorio("VALOR")).mascara, QString("#,##0.00"));
    const int l15 = grade.localiza(grade.campoObrigatorio("IDCONTA"), QString("15"));
    // The null teor stored on posting 15 shows as 0 in the grid.
    QCOMPARE(std::get<Decimal>(grade.valor(l15, "TEOR")), D("0"));
}

void TstFrenteCaixa::semFechamento() {
    pessoa("10", "C");
    conta("13", "10", "2024-03-12", "D", "R", "C", "C", "3000", "L", "7.5", "10", "75", "400");
    // Dated after the database's today: nothing before "today" exists.
    base_->executa("update conta set data = current_date + 1");
    for (const QString usa : {"N", "S"}) {
        sessao().UsaContaFechamento = usa;
        MemDataSet grade;
        const ResumoCaixa r = AtualizaCaixa(dm_->trans(), ConfigCaixa::daSessao(sessao(), dm_->qrParametros), grade);
        const auto l = base_->linhas("select current_date as hoje from rdb$database");
        // With no closing, the closing date is the database's current date in both modes.
        QCOMPARE(r.dataFechamento, l.first().data("HOJE"));
        QCOMPARE(r.valorFechado, D("0"));
        QCOMPARE(r.finoFechado, D("0"));
        QCOMPARE(r.saldoAnterior, D("0"));
        // The posting dated tomorrow still counts in debits and in the grid.
        QCOMPARE(r.debitos, D("3000"));
        QCOMPARE(grade.count(), 1);
        QCOMPARE(TextosCaixa(r).value("lbvalorfechado"), QString("0,00"));
    }
}

void TstFrenteCaixa::listaComAspasNaoChegaAoSql() {
    fixture();
    Sessao& s = sessao();
    s.UsaContaFechamento = "N";
    // Both lists carry quotes and SQL fragments, and daSessao keeps only the code 11 from each.
    s.ContaRemessaOuro = "11,'12') or ('1'='1";
    parametros("N", "11,x' or 'a'='a");
    const ConfigCaixa c = ConfigCaixa::daSessao(s, dm_->qrParametros);
    QCOMPARE(c.contaRemessaOuro, QStringList{"11"});
    QCOMPARE(c.remessaOuroLinha, QStringList{"11"});
    for (const ComandoCaixa& k : ComandosCaixa(c, QDate(2024, 3, 10))) {
        // No statement contains even "11", so the codes travel as bound parameters and never as
        // SQL text.
        QVERIFY2(!k.sql.contains("'1'") && !k.sql.contains("'a'") && !k.sql.contains("11"), qPrintable(k.sql));
        // A list must never produce an empty "not in ()".
        QVERIFY(!k.sql.contains("not in ()"));
    }
    MemDataSet grade;
    const ResumoCaixa r = AtualizaCaixa(dm_->trans(), c, grade);
    // Same debits as the "por conta" rows of atualiza.
    QCOMPARE(r.debitos, D("4525")); // the remittance client's 900 is left out
    // An empty list adds no condition.
    s.ContaRemessaOuro.clear();
    parametros("N", "");
    const ConfigCaixa vazio = ConfigCaixa::daSessao(s, dm_->qrParametros);
    for (const ComandoCaixa& k : ComandosCaixa(vazio, QDate(2024, 3, 10)))
        QVERIFY(!k.sql.contains("not in"));
    // With no list, the remittance client's 900 counts again: 4525 + 900 = 5425.
    QCOMPARE(AtualizaCaixa(dm_->trans(), vazio, grade).debitos, D("5425"));
}

void TstFrenteCaixa::compraComTeorZeroOuCem() {
    pessoa("10", "C");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '60', 'C', 'F', '2')");
    // The only closing is on 10/03, for 1.
    conta("1", "60", "2024-03-10", "C", "R", "C", "N", "1");
    conta("13", "10", "2024-03-12", "D", "R", "C", "C", "1000", "L", "2", "2", "100", "400");
    conta("14", "10", "2024-03-12", "D", "R", "C", "C", "600", "L", "3", "3", "0", "401.5");
    sessao().UsaContaFechamento = "N";
    MemDataSet grade;
    const ResumoCaixa r = AtualizaCaixa(dm_->trans(), ConfigCaixa::daSessao(sessao(), dm_->qrParametros), grade);
    const auto t = TextosCaixa(r);
    QCOMPARE(t.value("lbteormedio"), QString("0,00"));
    QCOMPARE(t.value("lbmediagramab"), QString("0,00"));
    QCOMPARE(t.value("lbcompradobruto"), QString("0,0000"));
    // The average price per fine gram of the two purchases (400 and 200 per gram): 1600 / 5.
    QCOMPARE(t.value("lbmediagramaf"), QString("320,0000"));
    QCOMPARE(t.value("lbcompradofino"), QString("5,0000"));
    // 401,5 x 3 = 1204,50; 400 x 2 = 800,00
    QCOMPARE(r.valorFechamento, D("2004.50"));
    // Retention is the closing value less what was paid: 2004,50 - (1000 + 600) = 404,50.
    QCOMPARE(t.value("lbretencao"), QString("404,5000"));
    QCOMPARE(ValorFechamentoCompra(D("410.5"), D("1.25")), D("513.12")); // 513,125: half to even
    QCOMPARE(ValorFechamentoCompra(D("410.5"), D("1.27")), D("521.34")); // 521,335
}

void TstFrenteCaixa::linhaAposApagar_data() {
    QTest::addColumn<int>("linha");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("esperada");
    // The expectations read: the next row when linha + 1 < total, otherwise total - 2. So deleting
    // the only row gives -1, and deleting the last row or beyond gives 1 when total is 3.
    QTest::newRow("unica") << 0 << 1 << -1;
    QTest::newRow("primeira") << 0 << 3 << 1;
    QTest::newRow("meio") << 1 << 3 << 2;
    QTest::newRow("ultima") << 2 << 3 << 1;
    QTest::newRow("alem do fim") << 3 << 3 << 1;
}

void TstFrenteCaixa::linhaAposApagar() {
    QFETCH(int, linha);
    QFETCH(int, total);
    QFETCH(int, esperada);
    QCOMPARE(LinhaAposApagar(linha, total), esperada);
}

void TstFrenteCaixa::mediaFechamentos() {
    fixture();
    // A second credit on account 60 on 10/03 makes two closings on the last date.
    conta("4", "60", "2024-03-10", "C", "R", "C", "N", "20", "L", "0.5");
    sessao().UsaContaFechamento = "N";
    const MediaFechamentos m = LeMediaFechamentos(dm_->trans(), ConfigCaixa::daSessao(sessao(), dm_->qrParametros));
    QCOMPARE(m.ultima, QDate(2024, 3, 10));
    QCOMPARE(m.quantidade, qint64(2));
    QCOMPARE(m.anterior, QDate(2024, 3, 1));
    // The sums of that date: 500 + 20 and 2 + 0.5. anterior is the earlier closing date, 01/03.
    QCOMPARE(m.valor, D("520"));
    QCOMPARE(m.fino, D("2.5"));
}

void TstFrenteCaixa::figurasDoHistoricoComoOsComandos_data() {
    QTest::addColumn<QString>("usaFechamento");
    QTest::addColumn<QString>("mostraOuro");
    QTest::newRow("conta, so dinheiro") << "N" << "N";
    QTest::newRow("conta, com ouro") << "N" << "S";
    QTest::newRow("fechamento, so dinheiro") << "S" << "N";
    QTest::newRow("fechamento, com ouro") << "S" << "S";
}

// The closing date, the opening balance and the closing before the last, read from the kept sums,
// are what the refresh's own statements give over the whole ledger: with cash rows whose TIPO4 is
// NULL or empty, a synthetic id "0", a closing posting of another kind, before and after a fold.
void TstFrenteCaixa::figurasDoHistoricoComoOsComandos() {
    QFETCH(QString, usaFechamento);
    QFETCH(QString, mostraOuro);
    fixture();
    // Edge rows: cash rows before every closing, a row with id "0", a cash row with null TIPO4, an
    // older gold row, a closing posting on account 40, and a gold credit on account 60.
    conta("30", "10", "2024-02-20", "C", "R", "C", "C", "44");
    conta("0", "10", "2024-02-21", "C", "R", "C", "C", "1");
    conta("31", "20", "2024-02-22", "D", "R", "B", "", "7");
    base_->executa("update conta set tipo4 = null where idconta = '31'");
    conta("32", "10", "2024-02-23", "D", "O", "C", "C", "3");
    conta("33", "40", "2024-03-09", "D", "R", "F", "C", "9", "F");
    conta("34", "60", "2024-02-28", "C", "O", "C", "N", "11");
    Sessao& s = sessao();
    s.UsaContaFechamento = usaFechamento;
    s.ContaRemessaOuro = "'11'";
    parametros(mostraOuro, "11,20");
    const ConfigCaixa c = ConfigCaixa::daSessao(s, dm_->qrParametros);
    for (bool dobrado : {false, true}) {
        if (dobrado)
            QVERIFY(DobraSomasConta(base_->conexao()) > 0);
        MemDataSet grade;
        const ResumoCaixa r = AtualizaCaixa(dm_->trans(), c, grade);
        const QList<ComandoCaixa> k = ComandosCaixa(c, r.dataFechamento);
        // The refresh's first statement returns the closing date, and its third returns the
        // opening balance.
        QCOMPARE(base_->linhas(k[0].sql, k[0].parametros).first().data("DATA"), r.dataFechamento);
        Decimal anterior = base_->linhas(k[2].sql, k[2].parametros).first().decimal("VALOR");
        // When closing by postings, a negative opening is shown positive, as in atualiza.
        if (c.usaFechamento() && anterior < Decimal(0))
            anterior = -anterior;
        QCOMPARE(r.saldoAnterior, anterior);
        const MediaFechamentos m = LeMediaFechamentos(dm_->trans(), c);
        QCOMPARE(m.ultima, r.dataFechamento);
        ParametrosSQL p = k[0].parametros;
        p.append({"ULTIMA", m.ultima});
        QString sql = k[0].sql;
        // Without coalesce, an empty range returns null instead of today. The added condition then
        // finds the closing before the last one.
        sql.replace("coalesce(max(a.data), current_date)", "max(a.data)");
        QCOMPARE(m.anterior, base_->linhas(sql + " and a.data < :ULTIMA", p).first().data("DATA"));
    }
}

QTEST_GUILESS_MAIN(TstFrenteCaixa)
#include "tst_frentecaixa.moc"
