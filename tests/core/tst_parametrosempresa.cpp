// Company parameters on a real database: the new row, the session values of a stored row, values
// that cannot be read, the save of an edit with its audit row, the account-code lists and the two
// maintenance routines.

#include "core/buscapessoa.h"
#include "core/formato.h"
#include "core/parametrosempresa.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QTest>

namespace {

// One AUDITORIA row as auditoria() reads it back: the operation name, the table it refers to and
// the free-text content that lists the columns touched.
struct LinhaAuditoria {
    QString operacao;
    QString tabela;
    QString conteudo;
};

// Reads the audit rows for one table through DM().ConAuditoria rather than DM().Con, in a
// transaction of its own. Rows are ordered by codauditoria, so index 0 is the oldest. Tests count
// these rows before and after a call to see whether that call wrote one.
QList<LinhaAuditoria> auditoria(const QString& tabela) {
    db::Transaction t(DM().ConAuditoria);
    db::Query q(t, "select operacao, tabela, conteudo from auditoria where tabela = :t order by codauditoria");
    q.bind("t", tabela);
    q.execute();
    QList<LinhaAuditoria> l;
    while (q.next())
        l.append({q.asString("OPERACAO"), q.asString("TABELA"), q.asString("CONTEUDO")});
    return l;
}

// Meant for count(*) queries on DM().Con. The first column of the first row is read as a qint64,
// and the result of next() is not checked, so the statement must return one row.
int conta(const QString& sql) {
    db::Transaction t(DM().Con);
    db::Query q(t, sql);
    q.execute();
    q.next();
    return int(std::get<qint64>(q.value(0)));
}

// Unlike conta(), an empty result gives an empty string here. So isEmpty() holds both for a
// missing row and for a column whose text is empty.
QString texto(const QString& sql) {
    db::Transaction t(DM().Con);
    db::Query q(t, sql);
    q.execute();
    return q.next() ? db::textoDe(q.value(0)) : QString();
}

} // namespace

// The slots run in declaration order against one database opened in initTestCase. init() runs
// before each slot and resets the session and the parametros and auditoria tables, so no test
// relies on rows left by another.
class TstParametrosEmpresa : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void empresaSemLinhaGanhaUma();
    void valoresDaSessao_data();
    void valoresDaSessao();
    void valorIlegivelMantemPadrao_data();
    void valorIlegivelMantemPadrao();
    void gravaSoOsCamposAlterados();
    void gravaNadaSemAlteracao();
    void codigosDasListas_data();
    void codigosDasListas();
    void listaGuardadaLigaSoCodigos();
    void limpaContasApagadasDaEmpresa();
    void refazHistoricos();

private:
    // Created first and destroyed last; the connections in dm_ are opened with its params.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    // Collects the messages the code under test raises; the tests read msg_.registros and
    // msg_.ultimo().
    ScriptedMensagens msg_;
    // Built over msg_ and held for the whole run, so messages raised during the tests end up in
    // msg_.
    std::unique_ptr<MensagensInstaladas> instaladas_;
};

// The order matters: the database must exist before TDM opens connections with its parameters, and
// messages reach msg_ only once instaladas_ is built.
void TstParametrosEmpresa::initTestCase() {
    base_ = std::make_unique<TestDatabase>();
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    instaladas_ = std::make_unique<MensagensInstaladas>(msg_);
}

// Every test starts as company "1", user "1" and terminal TESTE, with no recorded messages, no
// parametros row and an empty audit table. So the first load in a test takes the insert path, and
// audit counts start at zero.
void TstParametrosEmpresa::init() {
    sessao().limpa();
    sessao().CodEmpresa = "1";
    sessao().CodUsuario = "1";
    sessao().Terminal = "TESTE";
    msg_.limpa();
    base_->executa("delete from parametros");
    base_->executa("delete from auditoria");
}

// Torn down in the reverse order of initTestCase, so the message hook and the connections go
// before the database they point at.
void TstParametrosEmpresa::cleanupTestCase() {
    instaladas_.reset();
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

// With no row for company 1, CarregaParametros inserts one and fills the session from it. The
// seven concatenated flags check the values that insert writes, one character per column.
void TstParametrosEmpresa::empresaSemLinhaGanhaUma() {
    parametros::CarregaParametros(DM(), sessao());

    QCOMPARE(conta("select count(*) from parametros"), 1);
    QCOMPARE(texto("select mostraavulsofechamento || usasubtotalpesquisa || anlzuusaconsulta || "
                   "contalancourosemteor || anlztrucvlrgr || anlztrucfino || anlzporusuario "
                   "from parametros where codempresa = '1'"),
             QString("SSSNNNN"));
    // The column defaults give the rest.
    QCOMPARE(texto("select qtdcasasfinoanalise || inftotalpagoanalise from parametros"), QString("0N"));
    // PARAMETRO1 stays empty in the stored row, yet the session below still gets 2307.454 from its
    // default.
    QVERIFY(texto("select parametro1 from parametros").isEmpty());

    // The insert writes exactly one INCLUSAO audit row, whose content names each column with its
    // value.
    const auto linhas = auditoria("PARAMETROS");
    QCOMPARE(linhas.size(), 1);
    QCOMPARE(linhas[0].operacao, QString("INCLUSAO"));
    QVERIFY(linhas[0].conteudo.contains("ANLZUUSACONSULTA = S"));

    QCOMPARE(sessao().Parametro1, Decimal::fromString(u"2307.454"));
    QCOMPARE(sessao().Parametro2, Decimal::fromString(u"2088.143"));
    QCOMPARE(sessao().MostraAvulsoFechamento, QString("S"));
    QVERIFY(!sessao().ContaLancOuroSemTeor);
    // With QTDCASASFINOANALISE at its default of 0, the mask ends in two decimal places.
    QCOMPARE(sessao().MascaraFino, QString("###,###,##,0.00"));
    // A load of readable values raises no message; messages come only from refused values, as
    // valorIlegivelMantemPadrao shows.
    QVERIFY(msg_.registros.isEmpty());

    // A second load finds the row: no second insert, no second audit row.
    parametros::CarregaParametros(DM(), sessao());
    QCOMPARE(conta("select count(*) from parametros"), 1);
    QCOMPARE(auditoria("PARAMETROS").size(), 1);
}

// Each row stores one column for company 1 and names the session field that should carry it.
// valorSql is spliced into the SQL as written, so text values carry their own quotes and numbers
// do not.
void TstParametrosEmpresa::valoresDaSessao_data() {
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("valorSql"); // as written into the insert statement
    QTest::addColumn<QString>("campo");    // the session value, as text
    QTest::addColumn<QString>("esperado");

    QTest::newRow("ContaSalario") << "CONTA_SALARIO" << "'31'" << "ContaSalario" << "31";
    QTest::newRow("ContaCofre") << "CONTA_COFRE" << "'32'" << "ContaCofre" << "32";
    QTest::newRow("ContaTaxaOps") << "CONTA_TAXAOPS" << "'33'" << "ContaTaxaOps" << "33";
    QTest::newRow("ContaTicket") << "CONTA_TICKET" << "'34'" << "ContaTicket" << "34";
    QTest::newRow("ContaFechamento") << "CONTA_FECHAMEMENTO" << "'35'" << "ContaFechamento" << "35";
    QTest::newRow("ContaZerar") << "CONTA_ZERAR" << "'36'" << "ContaZerar" << "36";
    QTest::newRow("UsaContaFechamento") << "CONTA_USACONTAFECHAMENTO" << "'S'" << "UsaContaFechamento" << "S";
    QTest::newRow("ContaRemessaOuro") << "CONTA_REMESSSA_OURO" << "'10,11'" << "ContaRemessaOuro" << "10,11";
    QTest::newRow("ContaClienteExcluida") << "CONTA_CLIENTE_EXCLUIDA" << "'12'" << "ContaClienteExcluida" << "12";
    QTest::newRow("UtilizaCotacaoAnalize") << "UTILIZACOTACAOANALIZE" << "'S'" << "UtilizaCotacaoAnalize" << "S";
    QTest::newRow("MostraAvulsoFechamento") << "MOSTRAAVULSOFECHAMENTO" << "'N'" << "MostraAvulsoFechamento" << "N";
    QTest::newRow("InfTotalPagoAnalise") << "INFTOTALPAGOANALISE" << "'S'" << "InfTotalPagoAnalise" << "S";
    QTest::newRow("AnlzTrucVlrGr") << "ANLZTRUCVLRGR" << "'S'" << "AnlzTrucVlrGr" << "S";
    QTest::newRow("AnlzTrucFino") << "ANLZTRUCFINO" << "'S'" << "AnlzTrucFino" << "S";
    QTest::newRow("AnlzPorUsuario") << "ANLZPORUSUARIO" << "'S'" << "AnlzPorUsuario" << "S";
    QTest::newRow("AnlzUUsaConsulta") << "ANLZUUSACONSULTA" << "'N'" << "AnlzUUsaConsulta" << "N";
    // Parametro values are text with a decimal comma. '2300,5' reads as 2300.5, and '2.088,15'
    // treats the dot as a thousands separator to give 2088.15. An empty text falls back to the
    // default 2307.454.
    QTest::newRow("Parametro1") << "PARAMETRO1" << "'2300,5'" << "Parametro1" << "2300.5";
    QTest::newRow("Parametro2 milhar") << "PARAMETRO2" << "'2.088,15'" << "Parametro2" << "2088.15";
    QTest::newRow("Parametro1 vazio") << "PARAMETRO1" << "''" << "Parametro1" << "2307.454";
    QTest::newRow("PrecoFechamento") << "PRECO_FECHAMENTO" << "312.45" << "PrecoFechamento" << "312.45";
    QTest::newRow("PrecoMilPadrao") << "PRECOMILPADRAO" << "299.9" << "PrecoMilPadrao" << "299.90";
    // The date is stored as an ISO literal and compared in dd/MM/yyyy form, so day and month come
    // back in the opposite order.
    QTest::newRow("DataMilPadrao") << "DATAMILPADRAO" << "'2024-03-05'" << "DataMilPadrao" << "05/03/2024";
    QTest::newRow("ContaLancOuroSemTeor S") << "CONTALANCOUROSEMTEOR" << "'S'" << "ContaLancOuroSemTeor" << "1";
    QTest::newRow("ContaLancOuroSemTeor N") << "CONTALANCOUROSEMTEOR" << "'N'" << "ContaLancOuroSemTeor" << "0";
    // The mask gains one decimal place per unit of QTDCASASFINOANALISE: 0 gives two places, 1
    // gives three and 2 gives four.
    QTest::newRow("MascaraFino 0") << "QTDCASASFINOANALISE" << "0" << "MascaraFino" << "###,###,##,0.00";
    QTest::newRow("MascaraFino 1") << "QTDCASASFINOANALISE" << "1" << "MascaraFino" << "###,###,##,0.000";
    QTest::newRow("MascaraFino 2") << "QTDCASASFINOANALISE" << "2" << "MascaraFino" << "###,###,##,0.0000";
    QTest::newRow("QtdCasasFinoAnalise") << "QTDCASASFINOANALISE" << "2" << "QtdCasasFinoAnalise" << "2";
}

// Inserts a row with only codempresa and the one column, so every other column takes its table
// default. It then loads, and looks the named field up in a text rendering of the whole session.
void TstParametrosEmpresa::valoresDaSessao() {
    QFETCH(QString, coluna);
    QFETCH(QString, valorSql);
    QFETCH(QString, campo);
    QFETCH(QString, esperado);
    base_->executa("insert into parametros (codempresa, " + coluna + ") values ('1', " + valorSql + ")");

    parametros::CarregaParametros(DM(), sessao());
    const Sessao& s = sessao();
    // Every field becomes text so that one data column can hold all the expectations. Decimals go
    // through toString(), the date becomes dd/MM/yyyy, the bool becomes "1" or "0", and the
    // decimal count goes through QString::number.
    const QHash<QString, QString> valores = {
        {"ContaSalario", s.ContaSalario},
        {"ContaCofre", s.ContaCofre},
        {"ContaTaxaOps", s.ContaTaxaOps},
        {"ContaTicket", s.ContaTicket},
        {"ContaFechamento", s.ContaFechamento},
        {"ContaZerar", s.ContaZerar},
        {"UsaContaFechamento", s.UsaContaFechamento},
        {"ContaRemessaOuro", s.ContaRemessaOuro},
        {"ContaClienteExcluida", s.ContaClienteExcluida},
        {"UtilizaCotacaoAnalize", s.UtilizaCotacaoAnalize},
        {"MostraAvulsoFechamento", s.MostraAvulsoFechamento},
        {"InfTotalPagoAnalise", s.InfTotalPagoAnalise},
        {"AnlzTrucVlrGr", s.AnlzTrucVlrGr},
        {"AnlzTrucFino", s.AnlzTrucFino},
        {"AnlzPorUsuario", s.AnlzPorUsuario},
        {"AnlzUUsaConsulta", s.AnlzUUsaConsulta},
        {"Parametro1", s.Parametro1.toString()},
        {"Parametro2", s.Parametro2.toString()},
        {"PrecoFechamento", s.PrecoFechamento.toString()},
        {"PrecoMilPadrao", s.PrecoMilPadrao.toString()},
        {"DataMilPadrao", s.DataMilPadrao.toString("dd/MM/yyyy")},
        {"ContaLancOuroSemTeor", s.ContaLancOuroSemTeor ? "1" : "0"},
        {"MascaraFino", s.MascaraFino},
        {"QtdCasasFinoAnalise", QString::number(s.QtdCasasFinoAnalise)},
    };
    // A data row naming a field that is not in this hash fails here with the field's name, instead
    // of comparing against an empty value.
    QVERIFY2(valores.contains(campo), qPrintable(campo));
    QCOMPARE(valores.value(campo), esperado);
    QVERIFY(msg_.registros.isEmpty());
}

// Values the load must refuse: a Parametro written with a decimal point instead of a comma,
// non-numeric text, a zero PARAMETRO2, and a decimal count of 5 where valoresDaSessao shows 0, 1
// and 2 accepted.
void TstParametrosEmpresa::valorIlegivelMantemPadrao_data() {
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("valorSql");
    QTest::newRow("ponto decimal") << "PARAMETRO1" << "'2307.454'";
    QTest::newRow("texto") << "PARAMETRO1" << "'abc'";
    QTest::newRow("zero") << "PARAMETRO2" << "'0'";
    QTest::newRow("casas fora da faixa") << "QTDCASASFINOANALISE" << "5";
}

void TstParametrosEmpresa::valorIlegivelMantemPadrao() {
    QFETCH(QString, coluna);
    QFETCH(QString, valorSql);
    // Starts from a row where every column involved is readable, then breaks only the one under
    // test. That way the checks below can tell which value fell back to its default.
    base_->executa("insert into parametros (codempresa, parametro1, parametro2, conta_cofre) "
                   "values ('1', '2000,1', '2000,2', '77')");
    base_->executa("update parametros set " + coluna + " = " + valorSql);
    // Whatever the session held before, the column's default is kept.
    sessao().Parametro1 = Decimal(1);
    sessao().Parametro2 = Decimal(1);

    // Per case: the broken Parametro takes its default (2307.454 or 2088.143) while the other
    // keeps its row value. A bad decimal count gives 0 and the two-place mask.
    parametros::CarregaParametros(DM(), sessao());
    const Sessao& s = sessao();
    if (coluna == "PARAMETRO1") {
        QCOMPARE(s.Parametro1, Decimal::fromString(u"2307.454"));
        QCOMPARE(s.Parametro2, Decimal::fromString(u"2000.2"));
    } else if (coluna == "PARAMETRO2") {
        QCOMPARE(s.Parametro1, Decimal::fromString(u"2000.1"));
        QCOMPARE(s.Parametro2, Decimal::fromString(u"2088.143"));
    } else {
        QCOMPARE(s.QtdCasasFinoAnalise, 0);
        QCOMPARE(s.MascaraFino, QString("###,###,##,0.00"));
    }
    QCOMPARE(s.ContaCofre, QString("77")); // the other columns still load
    // Exactly one warning is raised, with the Atencao icon, and its text names the refused column.
    QCOMPARE(msg_.registros.size(), 1);
    QCOMPARE(msg_.ultimo().icone, Mensagens::Icone::Atencao);
    QVERIFY2(msg_.ultimo().texto.contains(coluna), qPrintable(msg_.ultimo().texto));
}

// Changes two columns and writes a third with the value it already holds. Grava must update the
// row and add one ALTERACAO audit row that lists only the two columns that differ.
void TstParametrosEmpresa::gravaSoOsCamposAlterados() {
    parametros::CarregaParametros(DM(), sessao());
    // antes is a copy of the row the load left in qrParametros. depois starts equal to it, so only
    // the define() calls below make them differ.
    const Registro antes = DM().qrParametros;
    Registro depois = antes;
    depois.define("PARAMETRO1", QString("2310,5"));
    depois.define("PRECOMILPADRAO", Decimal::fromString(u"301.25"));
    depois.define("MOSTRAAVULSOFECHAMENTO", QString("S")); // unchanged value written again

    parametros::Grava(DM(), antes, depois);

    // PARAMETRO1 is stored as text exactly as given, comma included, while the numeric
    // PRECOMILPADRAO comes back with a decimal point.
    QCOMPARE(texto("select parametro1 || '|' || precomilpadrao from parametros where codempresa = '1'"),
             QString("2310,5|301.25"));
    const auto linhas = auditoria("PARAMETROS");
    QCOMPARE(linhas.size(), 2);
    QCOMPARE(linhas[1].operacao, QString("ALTERACAO"));
    // Audit entries are separated by " ; ", each shaped "COLUMN = new , old". Here the numeric
    // 301.25 is written with a decimal comma, and both old values are empty.
    const QStringList partes = linhas[1].conteudo.split(" ; ");
    QCOMPARE(partes.size(), 2);
    // In column order, each with its old value (empty before).
    QCOMPARE(partes[0], QString("PRECOMILPADRAO = 301,25 , "));
    QCOMPARE(partes[1], QString("PARAMETRO1 = 2310,5 , "));

    // A save that fails leaves no audit row behind: both go in one transaction.
    base_->executa("delete from parametros");
    Registro outra = depois;
    outra.define("PARAMETRO2", QString("2000,5"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, parametros::Grava(DM(), depois, outra));
    QCOMPARE(auditoria("PARAMETROS").size(), 2);

    // A column outside the table's list never reaches a statement.
    Registro estranho = depois;
    // A field name that carries SQL text is refused with invalid_argument.
    estranho.define("PARAMETRO1 = 1, CODEMPRESA", QString("x"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, parametros::Grava(DM(), depois, estranho));
}

// Saving a record against an identical copy writes no ALTERACAO row.
void TstParametrosEmpresa::gravaNadaSemAlteracao() {
    parametros::CarregaParametros(DM(), sessao());
    const Registro antes = DM().qrParametros;
    parametros::Grava(DM(), antes, antes);
    QCOMPARE(auditoria("PARAMETROS").size(), 1); // only the insert of the load
}

// Per these rows, CodigoConta trims blanks and accepts only digits, up to twelve of them. Letters,
// quotes, the empty string and a thirteenth digit are refused.
void TstParametrosEmpresa::codigosDasListas_data() {
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("codigo"); // empty: refused
    QTest::newRow("codigo") << "1500" << "1500";
    QTest::newRow("com brancos") << " 17 " << "17";
    QTest::newRow("letra") << "12a" << "";
    QTest::newRow("aspa") << "1'" << "";
    QTest::newRow("vazio") << "" << "";
    QTest::newRow("doze digitos") << "123456789012" << "123456789012";
    QTest::newRow("treze digitos") << "1234567890123" << "";
}

// value_or turns a refused entry, an empty optional, into an empty string to match the empty
// codigo column. JuntaCodigos joins the codes with a bare comma.
void TstParametrosEmpresa::codigosDasListas() {
    QFETCH(QString, digitado);
    QFETCH(QString, codigo);
    const auto c = parametros::CodigoConta(digitado);
    QCOMPARE(c.value_or(QString()), codigo);
    QCOMPARE(parametros::JuntaCodigos({"1500", "1501"}), QString("1500,1501"));
}

void TstParametrosEmpresa::listaGuardadaLigaSoCodigos() {
    // The doubled quotes in the SQL literal store the text '1500',150x,1501, with the first code
    // wrapped in single quotes.
    base_->executa("insert into parametros (codempresa, conta_remesssa_ouro) values ('1', '''1500'',150x,1501')");
    parametros::CarregaParametros(DM(), sessao());
    // Reading the list back keeps only codes: the quoted entry gives 1500, 150x is dropped and
    // 1501 stays.
    QCOMPARE(CodigosContaLista(sessao().ContaRemessaOuro), QStringList({"1500", "1501"}));
}

// Three deleted-posting rows, two for company 1 and one for company 2. The subquery numbers their
// idconta 1, 2 and 3 from the running row count.
void TstParametrosEmpresa::limpaContasApagadasDaEmpresa() {
    for (const char* e : {"1", "1", "2"})
        base_->executa(QString("insert into conta_apagados (codempresa, idconta, valor) values ('%1', "
                               "(select count(*) + 1 from conta_apagados), 10)")
                           .arg(e));
    // Returns the number of rows removed, 2, and touches only company 1. The whole cleanup is
    // recorded as a single EXCLUSAO audit row whose content carries that count.
    QCOMPARE(parametros::LimpaContasApagadas(DM(), "1"), 2);
    QCOMPARE(conta("select count(*) from conta_apagados where codempresa = '1'"), 0);
    QCOMPARE(conta("select count(*) from conta_apagados where codempresa = '2'"), 1);
    const auto linhas = auditoria("CONTA_APAGADOS");
    QCOMPARE(linhas.size(), 1);
    QCOMPARE(linhas[0].operacao, QString("EXCLUSAO"));
    QVERIFY(linhas[0].conteudo.contains("2 lançamento"));
}

// Empties the tables first, so the history list can only come from the postings inserted here.
// conta_historico is seeded with VELHO to show that the old list is replaced, not added to.
void TstParametrosEmpresa::refazHistoricos() {
    base_->executa("delete from conta");
    base_->executa("delete from conta_saldo");
    base_->executa("delete from conta_historico");
    base_->executa("insert into conta_historico (historico) values ('VELHO')");
    int id = 0;
    // Five postings with ids 1 to 5: COMPRA twice, VENDA, an empty history and a blank one. One
    // more, id 99, has no history at all.
    for (const char* h : {"COMPRA", "VENDA", "COMPRA", "", "   "})
        base_->executa(QString("insert into conta (codempresa, idconta, codigo, tipo1, tipo2, valor, historico) "
                               "values ('1', '%1', '5', 'C', 'R', 10, '%2')")
                           .arg(++id)
                           .arg(h));
    base_->executa("insert into conta (codempresa, idconta, codigo, tipo1, tipo2, valor) values ('1', '99', '5', "
                   "'D', 'R', 3)");
    // Snapshots of conta and conta_saldo, taken with the list() aggregate, so the checks below can
    // show the rebuild changes neither table.
    const QString contaAntes = texto("select list(idconta || historico || valor, ';') from conta");
    const QString saldoAntes = texto("select list(codpessoa || saldoreal || debitoreal || creditoreal, ';') "
                                     "from conta_saldo");

    // Returns 2, the number of distinct non-blank histories. Duplicate, empty, blank and missing
    // histories add nothing, and VELHO is gone from the rebuilt list.
    QCOMPARE(parametros::RefazHistoricos(DM()), 2);
    QCOMPARE(texto("select list(historico, ',') from (select historico from conta_historico order by historico)"),
             QString("COMPRA,VENDA"));
    QCOMPARE(texto("select list(idconta || historico || valor, ';') from conta"), contaAntes);
    QCOMPARE(texto("select list(codpessoa || saldoreal || debitoreal || creditoreal, ';') from conta_saldo"),
             saldoAntes);
}

// Creates a QCoreApplication and runs the slots. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstParametrosEmpresa)
#include "tst_parametrosempresa.moc"
