// The gold-entry account file without widgets: the statement rules as one case table (opening row
// alone, "Media Fino?" with a half, "Valor Fino" with and without a last paid price, the "Ouro"
// filter leaving the panels alone), the locking panel of a gold client and of another kind, and
// the search against a real database (selection, opening sums, the company, the linked account,
// the SQL log, a failed search leaving nothing behind, re-pricing by "Replicar").

#include "accounts/extrato.h"
#include "core/memdataset.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "gold/entradaouro.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An empty text gives a default Decimal instead of a parse, so lanca can leave bruto, mil and the
// closing price as {} and monta can pass short fields through unchanged.
Decimal dec(const QString& s) {
    return s.isEmpty() ? Decimal() : Decimal::fromString(s);
}

// normalized() drops trailing zeros, so "2.50" prints as "2.5" and "3000.50" as "3000.5". That is
// the form every expected string in this file uses, such as "anteriorFino=-2.5".
QString txt(const Decimal& d) {
    return d.normalized().toString();
}

// Null prints "-", decimals go through the normalized form, dates print as ISO and any other value
// prints as trimmed text. So a column joined by coluna reads like "- 600 -1000 0", with "-" for
// the opening row's null cells.
QString txt(const db::Value& v) {
    if (db::isNull(v))
        return QStringLiteral("-");
    if (const auto* d = std::get_if<Decimal>(&v))
        return txt(*d);
    if (const auto* d = std::get_if<QDate>(&v))
        return d->toString(Qt::ISODate);
    return db::textoDe(v).trimmed();
}

// Flattens every panel figure to a short key. confere can then check any subset by name, and
// regras can compare two whole panels with one QCOMPARE of the maps.
QMap<QString, QString> mapa(const PaineisEntradaOuro& p) {
    return {{"anteriorFino", txt(p.saldoAnteriorFino)}, {"creditos", txt(p.creditos)},
            {"debitos", txt(p.debitos)},                {"periodo", txt(p.saldoPeriodo)},
            {"geral", txt(p.saldoGeral)},               {"bruto", txt(p.bruto)},
            {"gasto", txt(p.valorGasto)},               {"teor", txt(p.teorMedio)},
            {"lucro", txt(p.percentualLucro)},          {"valorFino", txt(p.valorFino)},
            {"precoPago", txt(p.ultimoPrecoPago)},      {"ultimoMil", txt(p.ultimoMil)},
            {"fechado", txt(p.valorFechado)},           {"entregue", txt(p.valorEntregue)},
            {"restante", txt(p.valorRestante)},         {"fichaGeral", txt(p.saldoFichaGeral)},
            {"fichaPeriodo", txt(p.saldoFichaPeriodo)}, {"resumo", txt(p.resumoFicha)}};
}

// "key=value" pairs checked against the panels.
void confere(const PaineisEntradaOuro& p, const QStringList& esperado) {
    // The map is built once per call, so a case checks only the keys it lists and ignores the
    // rest.
    const auto m = mapa(p);
    for (const QString& e : esperado) {
        const QString chave = e.section(u'=', 0, 0);
        // A key missing from mapa fails here with its name, instead of comparing against an empty
        // value.
        QVERIFY2(m.contains(chave), qPrintable(chave));
        // Comparing "key=value" as one string makes a failure print the key beside both values. A
        // failing QVERIFY or QCOMPARE returns only from this helper, not from the calling test.
        QCOMPARE(chave + "=" + m.value(chave), e);
    }
}

// A statement table with the opening row and rows "T1 T2 valor fino bruto mil" (signed, as the
// query gives them).
void monta(MemDataSet& ds, const SaldoExtrato& anterior, const QStringList& linhas) {
    // The statement columns must exist before rows are appended, because campoObrigatorio below
    // looks each field up by name.
    EntradaOuro::EstruturaFicha(ds);
    // Ids run from 1 in the order of linhas, one per posting row.
    int id = 1;
    for (const QString& l : linhas) {
        // Each row needs at least six fields separated by single spaces. Fewer fields make at() go
        // out of range, and a double space creates an empty field that dec turns into a default
        // Decimal.
        const QStringList c = l.split(u' ');
        const int r = ds.acrescenta();
        const auto def = [&](const char* campo, const db::Value& v) {
            ds.defineCelula(r, ds.campoObrigatorio(QString::fromLatin1(campo)), v);
        };
        def("IDCONTA", QString::number(id++));
        def("CODIGO", QStringLiteral("20"));
        def("TIPO1", c.at(0));
        def("TIPO2", c.at(1));
        def("VALOR", dec(c.at(2)));
        def("FINO", dec(c.at(3)));
        def("BRUTO", dec(c.at(4)));
        def("MIL", dec(c.at(5)));
        // MIL and MILLANC start equal. With "Media Fino?" on, the cases expect the MIL column to
        // change (111 becomes 300.05), while MILLANC still holds the row's own figure.
        def("MILLANC", dec(c.at(5)));
    }
    // The expectations in regras show this row first in the table with a null VALOR. Its subtotals
    // are seeded from anterior, so SUBTOTALGERALR starts at 3000.5 in the half-cent case.
    InsereSaldoAnterior(ds, anterior, QStringLiteral("HISTORICO"),
                        {{QStringLiteral("TIPO2"), QStringLiteral("O")},
                         {QStringLiteral("SUBTOTALGERALR"), anterior.valor},
                         {QStringLiteral("SUBTOTALGERALF"), anterior.fino}});
}

// Reads one named field from every row, the opening row included, and joins the values with single
// spaces.
QString coluna(const MemDataSet& ds, const char* campo) {
    QStringList l;
    for (int r = 0; r < ds.totalRegistros(); ++r)
        l << txt(ds.celula(r, ds.campoObrigatorio(QString::fromLatin1(campo))));
    return l.join(u' ');
}

} // namespace

// The search tests share the database filled in initTestCase. regras, travamento and recusa work
// only on in-memory tables, and repreco builds a database of its own for each data row.
class TstEntradaOuro : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void regras_data();
    void regras();
    void travamento_data();
    void travamento();
    void recusa_data();
    void recusa();
    void buscaBanco();
    void buscaFalhaEsvazia();
    void repreco_data();
    void repreco();

private:
    void lanca(const QString& emp, const QString& id, const QString& data, const QString& codigo, const QString& t1,
               const QString& t2, const QString& valor, const QString& fino, const QString& bruto = {},
               const QString& mil = {}, const QString& op = QStringLiteral("L"), const QString& preco = {});
    TestDatabase* base_ = nullptr;
    TDM* dm_ = nullptr;
};

// Inserts one conta row with tipo3 'O', tipo4 'N', user '1' and history "LANC <id>". buscaBanco's
// HISTORICO check depends on that text, and the default operation is "L".
void TstEntradaOuro::lanca(const QString& emp, const QString& id, const QString& data, const QString& codigo,
                           const QString& t1, const QString& t2, const QString& valor, const QString& fino,
                           const QString& bruto, const QString& mil, const QString& op, const QString& preco) {
    // Each posting commits in its own transaction, so the TDM connections opened afterwards see
    // it.
    db::Transaction t(base_->conexao());
    db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " bruto, mil, operacao, precofechamento, historico, codusuario)"
                   " values (:e, :i, :d, :c, :t1, :t2, 'O', 'N', :v, :f, :b, :m, :op, :p, :h, '1')");
    q.bind("e", emp).bind("i", id).bind("d", QDate::fromString(data, Qt::ISODate)).bind("c", codigo);
    q.bind("t1", t1).bind("t2", t2).bind("v", dec(valor)).bind("f", dec(fino)).bind("b", dec(bruto));
    q.bind("m", dec(mil)).bind("op", op).bind("p", dec(preco));
    q.bind("h", QStringLiteral("LANC ") + id);
    q.execute();
    t.commit();
}

void TstEntradaOuro::initTestCase() {
    base_ = new TestDatabase;
    // Person 20 is the gold supplier whose name fills the NOME column of account 20's postings.
    // Its fornecedor_codpessoa names person 30, the account buscaBanco passes as contaVinculada.
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, fornecedor_codpessoa)"
                   " values ('1', '20', 'O', 'FORNECEDOR VINTE', '2', '30')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status)"
                   " values ('1', '30', 'C', 'CLIENTE DO VINTE', '2')");
    base_->executa("insert into usuario (codempresa, codusuario, usuario) values ('1', '1', 'MARIA')");
    // Account 20: before the start, in the period (money and gold), after the end.
    lanca("1", "1", "2024-01-05", "20", "C", "O", "3000.50", "10.00", "12.00", "300.05");
    // Postings 1 and 2 fall before 2024-02-01, the start buscaBanco uses, so they only feed the
    // opening row.
    lanca("1", "2", "2024-01-06", "20", "D", "R", "500.00", "0", {}, "0");
    lanca("1", "3", "2024-02-01", "20", "C", "O", "600.00", "2.50", "3.00", "240.00");
    // Posting 4 is a closing (operation F) with MIL 330 and closing price 340. buscaBanco expects
    // precoPago=330, so the price paid comes from MIL, and the general fine balance of 8 gives 8 x
    // 330 = 2640.
    lanca("1", "4", "2024-02-02", "20", "D", "R", "1000.00", "3.00", {}, "330.00", "F", "340.00");
    lanca("1", "5", "2024-02-03", "20", "D", "O", "0", "1.50", "2.00", "0");
    // Dated after 2024-03-31, so it stays out of the searched period.
    lanca("1", "6", "2024-04-01", "20", "C", "O", "9999.00", "50.00", "60.00", "200.00");
    // Another company's posting on the same code and date range.
    lanca("2", "7", "2024-02-05", "20", "C", "O", "7777.00", "77.00", "80.00", "100.00");
    // The linked account 30: money before and in the period, a gold posting left out.
    lanca("1", "10", "2024-01-10", "30", "C", "R", "200.00", "0");
    // Posting 10 falls before the period and gives the linked account's opening of 200. Postings
    // 11 and 12 are its period rows, and posting 13 is gold (tipo2 O), which the delivery table
    // leaves out.
    lanca("1", "11", "2024-02-10", "30", "D", "R", "400.00", "0", {}, "310.00");
    lanca("1", "12", "2024-02-11", "30", "C", "R", "1000.00", "0", {}, "320.00");
    lanca("1", "13", "2024-02-12", "30", "C", "O", "0", "5.00", "5.00");
    // An account with postings only after the end.
    lanca("1", "20", "2024-01-01", "40", "C", "R", "100.00", "1.00");
    lanca("1", "21", "2024-05-01", "40", "C", "O", "0", "4.00", "4.00");
    // The person row only has to exist before the search runs, so it can follow its postings.
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status)"
                   " values ('1', '40', 'O', 'SO DEPOIS', '2')");

    // The session is reset and filled before TDM opens, so company 1 and user 1 apply to every
    // search below.
    sessao().limpa();
    sessao().CodEmpresa = QStringLiteral("1");
    sessao().CodUsuario = QStringLiteral("1");
    sessao().NomeUsuario = QStringLiteral("MARIA");
    sessao().DataDigitacao = QDate(2024, 3, 1);
    sessao().DataLancamento = QDate(2024, 3, 1);
    // Opened last, after every fixture row is committed.
    dm_ = new TDM;
    dm_->AbreConexoes(base_->params());
}

void TstEntradaOuro::cleanupTestCase() {
    // dm_ goes first because its connections were opened on base_'s parameters.
    delete dm_;
    delete base_;
    sessao().limpa();
}

void TstEntradaOuro::regras_data() {
    QTest::addColumn<QString>("anteriorValor");
    QTest::addColumn<QString>("anteriorFino");
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<bool>("media");
    QTest::addColumn<QString>("subtotaisR");
    QTest::addColumn<QString>("mil");
    QTest::addColumn<QStringList>("esperado");

    // With no postings, only the opening row exists: its MIL is null ("-"). With no price paid,
    // valorFino is the last money subtotal, 120.
    QTest::newRow("abertura sozinha") << "120.00" << "-2.50" << QStringList{} << false << "120" << "-"
                                      << QStringList{"anteriorFino=-2.5", "creditos=0", "debitos=0", "geral=-2.5",
                                                     "teor=0", "lucro=0", "valorFino=120"};
    // 3.000,50 / 10 = 300,05 a grama; 2,5 x 300,05 = 750,125, which goes to the even cent.
    QTest::newRow("media fino com meio centavo")
        << "3000.50" << "10.00" << QStringList{"C O 999.00 2.50 3.00 111.00"} << true << "3000.5 3750.62"
        << "- 300.05" << QStringList{"creditos=2.5", "geral=12.5", "bruto=3", "gasto=0", "valorFino=3750.62"};
    // Without the average, the row keeps its own MIL of 111 and its value of 999, giving 3000.5 +
    // 999 = 3999.5, which is also valorFino. With the average on, the subtotal takes the repriced
    // 750.12 instead: 3000.5 + 750.12 = 3750.62.
    QTest::newRow("media fino nao: valor proprio")
        << "3000.50" << "10.00" << QStringList{"C O 999.00 2.50 3.00 111.00"} << false << "3000.5 3999.5"
        << "- 111" << QStringList{"valorFino=3999.5"};
    // Nothing before and no money yet: the row's own MIL is the price.
    QTest::newRow("media fino sem saldo usa mil da linha")
        << "0" << "0" << QStringList{"C O 0 2.00 2.00 300.00", "D O 0 -1.00 -1.00 0"} << true << "0 600 300"
        << "- 300 300" << QStringList{"creditos=2", "debitos=-1", "periodo=1", "lucro=50"};
    // The last money debit's price values the general fine balance: (10 + 2 - 3) x 330.
    QTest::newRow("valor fino com ultimo preco pago")
        << "100.00" << "10.00"
        << QStringList{"C O 600.00 2.00 2.50 300.00", "D R -1000.00 -3.00 0 330.00", "C R 50.00 0 0 310.00"}
        << false << "100 700 -300 -250" << "- 300 330 310"
        << QStringList{"creditos=2", "debitos=-3", "periodo=-1", "geral=9", "bruto=2.5", "gasto=-950",
                       "teor=80", "lucro=-50", "precoPago=330", "valorFino=2970", "ultimoMil=310"};
    // With no money debit there is no price paid, so valorFino falls back to the last money
    // subtotal: 100 + 600 + 50 = 750.
    QTest::newRow("valor fino sem preco pago: subtotal final")
        << "100.00" << "10.00" << QStringList{"C O 600.00 2.00 2.50 300.00", "C R 50.00 0 0 310.00"} << false
        << "100 700 750" << "- 300 310" << QStringList{"precoPago=0", "valorFino=750"};
    // TIPO1 "X" is neither credit nor debit, so creditos, debitos and bruto stay 0. Its value
    // still adds to the running subtotal (0 + 10), and valorFino follows that subtotal.
    QTest::newRow("tipo fora de C e D soma so o corrente")
        << "0" << "0" << QStringList{"X O 10.00 1.00 1.00 10.00"} << false << "0 10" << "- 10"
        << QStringList{"creditos=0", "debitos=0", "bruto=0", "valorFino=10"};
}

void TstEntradaOuro::regras() {
    QFETCH(QString, anteriorValor);
    QFETCH(QString, anteriorFino);
    QFETCH(QStringList, linhas);
    QFETCH(bool, media);
    QFETCH(QString, subtotaisR);
    QFETCH(QString, mil);
    QFETCH(QStringList, esperado);
    // The third member of the opening balance is left default.
    const SaldoExtrato anterior{dec(anteriorValor), dec(anteriorFino), {}};
    MemDataSet ds;
    // Only CalculaFicha runs between monta and the column checks, so the posting rows'
    // SUBTOTALGERALR and MIL come from it.
    monta(ds, anterior, linhas);
    // "Moeda" filters the grid only: the panels are the same under "Ouro".
    MemDataSet filtrado;
    monta(filtrado, anterior, linhas);
    // Leaves only the gold rows visible. The final QCOMPARE of the maps requires the same panels
    // as the unfiltered table.
    filtrado.filtra(QStringLiteral("TIPO2"), QStringLiteral("O"));
    const PaineisEntradaOuro p = EntradaOuro::CalculaFicha(ds, anterior, media);
    const PaineisEntradaOuro pf = EntradaOuro::CalculaFicha(filtrado, anterior, media);
    QCOMPARE(coluna(ds, "SUBTOTALGERALR"), subtotaisR);
    QCOMPARE(coluna(ds, "MIL"), mil);
    confere(p, esperado);
    // Every figure must match, not just the keys listed in esperado.
    QCOMPARE(mapa(pf), mapa(p));
    // "Media Fino?" never touches the posting's own value.
    QStringList valores;
    for (const QString& l : linhas)
        valores << txt(dec(l.split(u' ').at(2)));
    // VALOR reads null on the opening row and then each posting's value as given, in order.
    QCOMPARE(coluna(ds, "VALOR"), (QStringList{"-"} + valores).join(u' '));
    // Every row, the opening row included, reads SEL "N" after the calculation, hence
    // linhas.size() + 1 entries.
    QCOMPARE(coluna(ds, "SEL"), QStringList(linhas.size() + 1, QStringLiteral("N")).join(u' '));
}

void TstEntradaOuro::travamento_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("anterior");
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<QStringList>("esperado");
    // For a gold client (G), credits are the closed amount and debits, shown positive, are the
    // delivered amount: 1000 closed, 400 delivered, 600 left. resumo 650 is fichaGeral 600 plus
    // the valorFino of 50 preset in travamento.
    QTest::newRow("cliente ouro") << "G" << "0" << QStringList{"C 1000.00", "D -400.00"}
                                  << QStringList{"fechado=1000", "entregue=400", "restante=600", "fichaGeral=600",
                                                 "fichaPeriodo=600", "resumo=650"};
    // For another kind the roles swap, so restante turns negative. fichaGeral is still 0 + 1000 -
    // 400 = 600.
    QTest::newRow("outro tipo") << "O" << "0" << QStringList{"C 1000.00", "D -400.00"}
                                << QStringList{"fechado=400", "entregue=1000", "restante=-600", "fichaGeral=600"};
    // The opening of 200 joins the delivered side (300 + 200 = 500) against 900 closed, giving 400
    // left. fichaGeral is 200 + 300 - 900 = -400, and resumo is -400 + 50 = -350.
    QTest::newRow("entregue parte do saldo anterior")
        << "O" << "200.00" << QStringList{"C 300.00", "D -900.00"}
        << QStringList{"fechado=900", "entregue=500", "restante=400", "fichaGeral=-400", "resumo=-350"};
    // An opening of -100 and a debit of -50 give 150 delivered, shown positive, and nothing
    // closed.
    QTest::newRow("cliente ouro entregue negativo vira positivo")
        << "G" << "-100.00" << QStringList{"D -50.00"}
        << QStringList{"fechado=0", "entregue=150", "restante=-150", "fichaGeral=-150"};
}

void TstEntradaOuro::travamento() {
    QFETCH(QString, tipo);
    QFETCH(QString, anterior);
    QFETCH(QStringList, linhas);
    QFETCH(QStringList, esperado);
    MemDataSet ds;
    // Builds the delivery table's columns before rows are added.
    EntradaOuro::EstruturaEntrega(ds);
    for (const QString& l : linhas) {
        const int r = ds.acrescenta();
        ds.defineCelula(r, ds.campoObrigatorio("TIPO1"), l.section(u' ', 0, 0));
        ds.defineCelula(r, ds.campoObrigatorio("TIPO2"), QStringLiteral("R"));
        ds.defineCelula(r, ds.campoObrigatorio("VALOR"), dec(l.section(u' ', 1, 1)));
    }
    PaineisEntradaOuro p;
    // Preset because resumo adds valorFino to the account balance.
    p.valorFino = dec("50.00");
    EntradaOuro::CalculaTravamento(ds, tipo, dec(anterior), p);
    // Every case expects the locking panel to be switched on.
    QVERIFY(p.travamento);
    confere(p, esperado);
    // After the calculation, VALOR2 must hold the same value as VALOR on every row.
    QCOMPARE(coluna(ds, "VALOR2"), coluna(ds, "VALOR"));
}

void TstEntradaOuro::recusa_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<QDate>("fim");
    QTest::addColumn<bool>("restrita");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("campo");
    const QDate d(2024, 1, 1);
    // A single space counts as no account. campo names the field the refusal points at.
    QTest::newRow("sem conta") << " " << d << d << false << "Cliente não selecionado para a pesquisa !" << "ecod";
    QTest::newRow("sem inicio") << "20" << QDate() << d << false << "Data inicial para a pesquisa não selecionada !"
                                << "dtinicio";
    QTest::newRow("sem fim") << "20" << d << QDate() << false << "Data final para a pesquisa não selecionada !"
                             << "dtfinal";
    // Everything else is valid, so the refusal comes from the restriction alone.
    QTest::newRow("restrita") << "20" << d << d << true << "Conta restrita para esse usuário !" << "ecod";
    // An accepted search returns an empty text and an empty field.
    QTest::newRow("pode") << "20" << d << d << false << "" << "";
}

void TstEntradaOuro::recusa() {
    QFETCH(QString, codigo);
    QFETCH(QDate, inicio);
    QFETCH(QDate, fim);
    QFETCH(bool, restrita);
    QFETCH(QString, texto);
    QFETCH(QString, campo);
    const auto r = EntradaOuro::Recusa(codigo, inicio, fim, restrita);
    QCOMPARE(r.texto, texto);
    QCOMPARE(r.campo, campo);
}

void TstEntradaOuro::buscaBanco() {
    QTemporaryDir pasta;
    BuscaEntradaOuro b;
    // The log folder sits inside the temporary directory, with a trailing slash.
    b.pastaSqlLog = pasta.path() + QStringLiteral("/SqlLog/");
    // A fixed clock makes the log file name predictable for the check further down.
    b.relogio = [] { return QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 40)); };
    ParametrosEntradaOuro p;
    p.codEmpresa = QStringLiteral("1");
    p.codigo = QStringLiteral("20");
    // Kind "O" is not a gold client, so the delivery panel uses the swapped roles from travamento.
    p.tipoPessoa = QStringLiteral("O");
    p.contaVinculada = QStringLiteral("30");
    p.inicio = QDate(2024, 2, 1);
    p.fim = QDate(2024, 3, 31);
    MemDataSet ficha, entrega;
    // One call fills the statement and the delivery tables and returns the panels.
    const PaineisEntradaOuro pn = b.busca(dm_->trans(), ficha, entrega, p);
    // The opening row, then the period's postings of company 1 in date order.
    QCOMPARE(coluna(ficha, "IDCONTA"), QStringLiteral("0 3 4 5"));
    QCOMPARE(coluna(ficha, "HISTORICO"), TextoSaldoAnterior + QStringLiteral(" LANC 3 LANC 4 LANC 5"));
    QCOMPARE(coluna(ficha, "TIPO1"), QStringLiteral("C C D D"));
    QCOMPARE(coluna(ficha, "VALOR"), QStringLiteral("- 600 -1000 0"));
    // FINO is signed, with debits negative. CREDITO and DEBITO below split it by sign and leave
    // the other cell null.
    QCOMPARE(coluna(ficha, "FINO"), QStringLiteral("- 2.5 -3 -1.5"));
    QCOMPARE(coluna(ficha, "CREDITO"), QStringLiteral("- 2.5 - -"));
    QCOMPARE(coluna(ficha, "DEBITO"), QStringLiteral("- - -3 -1.5"));
    // Opening: 3000,50 - 500 of money and 10 of fine gold.
    QCOMPARE(coluna(ficha, "SUBTOTALGERALR"), QStringLiteral("2500.5 3100.5 2100.5 2100.5"));
    // Fine subtotal: 10 + 2.5 = 12.5, then - 3 = 9.5, then - 1.5 = 8.
    QCOMPARE(coluna(ficha, "SUBTOTALGERALF"), QStringLiteral("10 12.5 9.5 8"));
    // The opening row reads SDA, operation L reads LCT and F reads FCH.
    QCOMPARE(coluna(ficha, "LOOKOPERACAO"), QStringLiteral("SDA LCT FCH LCT"));
    QCOMPARE(coluna(ficha, "LOOKTIPO4"), QStringLiteral("SDA NÃO NÃO NÃO"));
    QCOMPARE(coluna(ficha, "NOME"), QStringLiteral("- FORNECEDOR VINTE FORNECEDOR VINTE FORNECEDOR VINTE"));
    QCOMPARE(coluna(ficha, "USUARIO"), QStringLiteral("- MARIA MARIA MARIA"));
    // Only posting 4 carries a closing price. The other postings read 0 and the opening row reads
    // null.
    QCOMPARE(coluna(ficha, "PRECOFECHAMENTO"), QStringLiteral("- 0 340 0"));
    // valorFino is the general fine balance times the price paid: 8 x 330 = 2640, taken from
    // posting 4's MIL rather than its closing price of 340.
    confere(pn, {"anteriorFino=10", "creditos=2.5", "debitos=-4.5", "geral=8", "gasto=-1000", "precoPago=330",
                 "valorFino=2640"});
    // The linked account's money rows of the period, after its opening of 200.
    QCOMPARE(coluna(entrega, "IDCONTA"), QStringLiteral("11 12"));
    // The delivery subtotals cover only the period rows, -400 then -400 + 1000 = 600. The opening
    // of 200 is reported separately as saldoFichaAnterior.
    QCOMPARE(coluna(entrega, "SUBTOTALGERALR"), QStringLiteral("-400 600"));
    // Other kind: debits of 400 are closed and credits of 1000 plus the opening of 200 are
    // delivered (1200), leaving -800. fichaGeral is 200 - 400 + 1000 = 800, and resumo is 800 +
    // 2640 = 3440.
    confere(pn, {"fechado=400", "entregue=1200", "restante=-800", "fichaGeral=800", "resumo=3440",
                 "ultimoMil=320"});
    QCOMPARE(pn.saldoFichaAnterior, dec("200.00"));
    // The linked statement and its values in the SQL log.
    const QString arquivo = EntradaOuro::ArquivoSqlLog(b.pastaSqlLog, b.relogio());
    // The file name puts the clock's time in front as year to milliseconds, 20240301102030040.
    QVERIFY(arquivo.endsWith(QStringLiteral("/_20240301102030040_SqlEntradaOuro.txt")));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    // The log holds the bound values, so the linked search's code and start date appear in it.
    QVERIFY(log.contains(QStringLiteral(":CODIGO = 30")));
    QVERIFY(log.contains(QStringLiteral(":DATAINI = 2024-02-01")));
    QVERIFY(log.contains(QStringLiteral("a.tipo2 = 'R'")));

    // Postings only after the end: the opening row alone, with what came before the start.
    p.codigo = QStringLiteral("40");
    // With no linked account the delivery table stays empty and locking stays off.
    p.contaVinculada.clear();
    // Reuses the tables filled by the first search, so busca must replace their rows: one row left
    // in the statement and none in the delivery table.
    const PaineisEntradaOuro so = b.busca(dm_->trans(), ficha, entrega, p);
    QCOMPARE(coluna(ficha, "IDCONTA"), QStringLiteral("0"));
    QCOMPARE(coluna(ficha, "SUBTOTALGERALF"), QStringLiteral("1"));
    QCOMPARE(entrega.totalRegistros(), 0);
    QVERIFY(!so.travamento);
    // valorFino 100 is the opening money, because nothing in the period set a price paid.
    confere(so, {"anteriorFino=1", "geral=1", "valorFino=100"});
}

void TstEntradaOuro::buscaFalhaEsvazia() {
    BuscaEntradaOuro b;
    ParametrosEntradaOuro p;
    p.codEmpresa = QStringLiteral("1");
    p.codigo = QStringLiteral("20");
    p.contaVinculada = QStringLiteral("30");
    p.inicio = QDate(2024, 2, 1);
    p.fim = QDate(2024, 3, 31);
    MemDataSet ficha, entrega;
    // A successful first search fills both tables, so the emptiness checked later comes from the
    // failure.
    b.busca(dm_->trans(), ficha, entrega, p);
    QVERIFY(ficha.totalRegistros() > 0);
    QVERIFY(entrega.totalRegistros() > 0);
    // The hook runs during busca, and throwing from it makes the search fail there.
    b.antesVinculada = [] { throw std::runtime_error("falha forçada"); };
    // The exception leaves busca unchanged in type.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, b.busca(dm_->trans(), ficha, entrega, p));
    // After the failure, neither table keeps the first search's rows.
    QCOMPARE(ficha.totalRegistros(), 0);
    QCOMPARE(entrega.totalRegistros(), 0);
}

void TstEntradaOuro::repreco_data() {
    // The int is converted to EntradaOuro::Replicar in repreco. Rows in the table are the opening
    // row at index 0, then postings 3, 4 and 5.
    QTest::addColumn<int>("escopo");
    QTest::addColumn<QStringList>("marcados");
    QTest::addColumn<int>("atual");
    QTest::addColumn<QString>("alterados");
    // Scope 0 reprices the current row (index 2, posting 4) and ignores marks.
    QTest::newRow("selecionado") << 0 << QStringList{"3"} << 2 << "4";
    // With nothing marked, scope 1 falls back to the current row.
    QTest::newRow("marcados nenhum: a linha atual") << 1 << QStringList{} << 2 << "4";
    QTest::newRow("marcados dois") << 1 << QStringList{"3", "5"} << 2 << "3 5";
    // Scope 2 reprices every posting but never the opening row.
    QTest::newRow("todos sem a abertura") << 2 << QStringList{} << 0 << "3 4 5";
    // When the current row is the opening row, scope 0 changes nothing.
    QTest::newRow("abertura sozinha nada") << 0 << QStringList{} << 0 << "";
}

void TstEntradaOuro::repreco() {
    QFETCH(int, escopo);
    QFETCH(QStringList, marcados);
    QFETCH(int, atual);
    QFETCH(QString, alterados);
    // A fresh copy of the account's period for each row of the table.
    TestDatabase base;
    const auto lancaAqui = [&](const QString& id, const QString& t1, const QString& t2, const QString& valor,
                               const QString& fino, const QString& mil, const QString& op) {
        db::Transaction t(base.conexao());
        db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor,"
                       " fino, bruto, mil, operacao, precofechamento, historico)"
                       " values ('1', :i, '2024-02-01', '20', :t1, :t2, 'O', 'N', :v, :f, 0, :m, :op, 0, 'TRAVA')");
        q.bind("i", id).bind("t1", t1).bind("t2", t2).bind("v", dec(valor)).bind("f", dec(fino));
        q.bind("m", dec(mil)).bind("op", op);
        q.execute();
        t.commit();
    };
    lancaAqui("3", "C", "O", "600.00", "2.00", "300.00", "F");
    lancaAqui("4", "D", "R", "1000.00", "4.00", "250.00", "F");
    lancaAqui("5", "D", "O", "0", "1.00", "0", "L");
    TDM dm;
    dm.AbreConexoes(base.params());
    ParametrosEntradaOuro p;
    p.codEmpresa = QStringLiteral("1");
    p.codigo = QStringLiteral("20");
    p.inicio = QDate(2024, 1, 1);
    p.fim = QDate(2024, 12, 31);
    p.mediaFino = true; // the averaged MIL of the grid never reaches the database
    MemDataSet ficha, entrega;
    // The year-long period takes in all three postings.
    BuscaEntradaOuro().busca(dm.trans(), ficha, entrega, p);
    // Rows are marked by IDCONTA, so the order of rows in the table does not matter.
    for (int i = 0; i < ficha.count(); ++i)
        if (marcados.contains(txt(ficha.valor(i, QStringLiteral("IDCONTA")))))
            ficha.marca(i, true);
    ScriptedMensagens msg;
    ServicosConta servicos(dm, msg, sessao());
    // Repricing to 350 must succeed.
    QVERIFY(EntradaOuro::Reprecifica(servicos, dm.trans(), msg, ficha, atual,
                                     EntradaOuro::Replicar(escopo), Decimal(), dec("350.00")));
    // The repricing must raise no message.
    QVERIFY(msg.registros.isEmpty());
    // Committed: another connection sees the closing price on exactly those rows, values as stored.
    QStringList mudou;
    // Read through the test database's own connection, so only committed changes are visible.
    for (const Registro& r : base.linhas("select idconta, valor, fino, mil, precofechamento from conta"
                                         " order by cast(idconta as integer)")) {
        if (r.decimal(QStringLiteral("PRECOFECHAMENTO")) == dec("350.00"))
            mudou << r.texto(QStringLiteral("IDCONTA"));
        // The table shows debits negative, but the stored values stay unsigned, so no sign is
        // written back.
        QVERIFY(!r.decimal(QStringLiteral("VALOR")).isNegative());
        QVERIFY(!r.decimal(QStringLiteral("FINO")).isNegative());
    }
    QCOMPARE(mudou.join(u' '), alterados);
    // Row 5 shows the average price 200 under "Media Fino?"; its stored price stays 0.
    QCOMPARE(txt(ficha.valor(3, QStringLiteral("MIL"))), QStringLiteral("200"));
    // The average shown in the grid is never written back, so the stored MIL stays at its default.
    const auto mil = base.linhas("select mil from conta where idconta = '5'");
    QCOMPARE(mil.first().decimal(QStringLiteral("MIL")), Decimal());
}

QTEST_GUILESS_MAIN(TstEntradaOuro)
#include "tst_entradaouro.moc"
