// The audit trail: the describers' texts, and audit rows that outlive a rolled-back save.

#include "core/auditoria.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/testdatabase.h"

#include <QTest>

// Tests the audit helpers and audit rows. DescreveRegistro, ComparaCampos and DescreveParametros
// turn records and SQL parameters into text, and the tests compare that text exactly: comma
// decimals, dd/MM/yyyy dates, " ; " between fields and " , " between new and old values. The
// database tests open a TDM on a TestDatabase and fill the session fields that each audit row
// copies. They write rows with GravaAuditoria or AuditaRegistro, read them back on a separate
// transaction, and clear the session at the end. Declaring Registro as a metatype lets it be a
// QTest data column.
Q_DECLARE_METATYPE(Registro)

namespace {

// A holder's record as the register loads it.
Registro pessoaCarregada() {
    // The record mixes text, a null, a decimal, a date and one calculated field, so the rows below
    // can show which kinds of value each operation lists.
    Registro r;
    r.define("CODEMPRESA", QString("1"))
        .define("CODPESSOA", QString("12"))
        .define("NOME", QString("JOSE DA SILVA"))
        .define("OBS", QString("cliente antigo"))
        .define("FONE", db::Value{})
        .define("LIMITE", Decimal::fromString(u"1500.50"))
        .define("DT_CAD", QDate(2024, 3, 5));
    r.defineCalculado("SALDO", Decimal::fromString(u"99.00"));
    return r;
}

} // namespace

class TstAuditoria : public QObject {
    Q_OBJECT

private slots:
    void descreve_data();
    void descreve();
    void senhaNuncaNoTexto();
    void comparaCampos();
    void descreveParametros();

    void auditoriaSobreviveAoRollback();
    void auditaRegistroDeAlteracao();
    void falhaDesfazEGastaAChave();
};

void TstAuditoria::descreve_data() {
    QTest::addColumn<Registro>("registro");
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<QString>("esperado");

    const Registro antes = pessoaCarregada();

    // FONE is null and SALDO is calculated, so neither appears. 1500.50 prints as 1500,50 and the
    // date prints as 05/03/2024.
    QTest::newRow("inclusao lista os campos com valor, sem os calculados")
        << antes << "INCLUSAO"
        << "CODEMPRESA = 1 ; CODPESSOA = 12 ; NOME = JOSE DA SILVA ; OBS = cliente antigo ; "
           "LIMITE = 1500,50 ; DT_CAD = 05/03/2024";

    Registro editado = antes;
    editado.define("NOME", QString("JOAO DA SILVA")).define("LIMITE", Decimal::fromString(u"2000.00"));
    // Only NOME and LIMITE differ from the loaded record, so only they are listed, each with the
    // new value first and the old one after the comma.
    QTest::newRow("alteracao lista so o que mudou, novo e antigo")
        << Registro::alteracao(antes, editado) << "ALTERACAO"
        << "NOME = JOAO DA SILVA , JOSE DA SILVA ; LIMITE = 2000,00 , 1500,50";

    QTest::newRow("alteracao sem mudanca") << Registro::alteracao(antes, antes) << "ALTERACAO"
                                           << "Não teve alterações";

    Registro limpo = antes;
    limpo.define("OBS", db::Value{}).define("FONE", QString(""));
    // OBS goes from text to null and is listed with an empty new value, hence the two spaces. FONE
    // goes from null to an empty string and is not listed, so those two count as equal.
    QTest::newRow("campo esvaziado na alteracao aparece") << Registro::alteracao(antes, limpo) << "ALTERACAO"
                                                          << "OBS =  , cliente antigo";

    Registro preenchido = antes;
    preenchido.define("FONE", QString("3222-1000"));
    // FONE goes from null to text here, so the old side is empty and the text ends in " , ".
    QTest::newRow("campo preenchido na alteracao") << Registro::alteracao(antes, preenchido) << "ALTERACAO"
                                                   << "FONE = 3222-1000 , ";

    // The same altered record described as an exclusion lists only its current non-empty values:
    // OBS (now null) and FONE (now empty) drop out, and no old values are shown.
    QTest::newRow("exclusao descreve sem valores antigos")
        << Registro::alteracao(antes, limpo) << "EXCLUSAO"
        << "CODEMPRESA = 1 ; CODPESSOA = 12 ; NOME = JOSE DA SILVA ; LIMITE = 1500,50 ; DT_CAD = 05/03/2024";

    // An empty record gives the no-changes text even for an inclusion.
    QTest::newRow("registro vazio") << Registro() << "INCLUSAO"
                                    << "Não teve alterações";

    Registro novo;
    novo.define("CODIGO", qint64(7))
        .define("HORA", QTime(9, 5, 0))
        .define("QUANDO", QDateTime(QDate(2025, 1, 2), QTime(23, 59, 1)));
    // Times keep their seconds, and a date-time joins the two formats with one space.
    QTest::newRow("inteiro, hora e data-hora")
        << novo << "INCLUSAO"
        << "CODIGO = 7 ; HORA = 09:05:00 ; QUANDO = 02/01/2025 23:59:01";

    // A double keeps 15 significant digits (the machine text has 17) and takes the comma.
    Registro real;
    real.define("COTACAO", 0.1).define("FATOR", -1234.5);
    QTest::newRow("real com 15 digitos e virgula") << real << "INCLUSAO"
                                                   << "COTACAO = 0,1 ; FATOR = -1234,5";
}

void TstAuditoria::descreve() {
    QFETCH(Registro, registro);
    QFETCH(QString, operacao);
    QFETCH(QString, esperado);
    // Each row passes its record and operation name to DescreveRegistro and must match the
    // expected text exactly.
    QCOMPARE(DescreveRegistro(registro, operacao), esperado);
}

void TstAuditoria::senhaNuncaNoTexto() {
    Registro antes;
    antes.define("USUARIO", QString("MARIA")).define("SENHA", QString("pbkdf2$abc$segredo-antigo"));
    Registro depois = antes;
    depois.define("SENHA", QString("pbkdf2$def$segredo-novo"));

    const QString inclusao = DescreveRegistro(depois, "INCLUSAO");
    // The password field is replaced by six asterisks whatever its content.
    QCOMPARE(inclusao, QString("USUARIO = MARIA ; SENHA = ******"));

    const QString alteracao = DescreveRegistro(Registro::alteracao(antes, depois), "ALTERACAO");
    // The two hashes differ, so the field is listed, but both the new and the old side are masked.
    QCOMPARE(alteracao, QString("SENHA = ****** , ******"));

    // An unchanged password is not listed at all.
    QCOMPARE(DescreveRegistro(Registro::alteracao(antes, antes), "ALTERACAO"),
             QString("Não teve alterações"));

    // A parameter named NOVASENHA is masked as well, while USUARIO is printed. Each name-value
    // pair ends in CR LF.
    QCOMPARE(DescreveParametros({{"USUARIO", QString("MARIA")}, {"NOVASENHA", QString("x1")}}),
             QString("USUARIO : MARIA\r\nNOVASENHA : ******\r\n"));
    // ComparaCampos is checked separately, so the secret must not leak through that path either.
    QVERIFY(!ComparaCampos(depois, antes).contains("segredo"));
}

void TstAuditoria::comparaCampos() {
    Registro carregado;
    carregado.define("IDCONTA", QString("40"))
        .define("VALOR", Decimal::fromString(u"10.00"))
        .define("HISTORICO", QString("PAGTO"))
        .define("DATA", QDate(2025, 6, 1));
    Registro editado = carregado;
    editado.define("VALOR", Decimal::fromString(u"12.50")).define("DATA", QDate(2025, 6, 2));

    // The first argument is the edited record and the second the loaded one; the output keeps that
    // new-then-old order.
    QCOMPARE(ComparaCampos(editado, carregado),
             QString("VALOR = 12,50 , 10,00 ; DATA = 02/06/2025 , 01/06/2025"));
    QCOMPARE(ComparaCampos(carregado, carregado), QString("Não teve alterações"));
    QCOMPARE(ComparaCampos(Registro(), Registro()), QString("Não teve alterações"));

    // Two pictures of the same size are still told apart.
    Registro a, b;
    // Both blobs are 9 bytes long and differ only in content, so the comparison must look beyond
    // the size.
    a.define("LOGO", db::Blob{QByteArray("\x89PNG-aaaa", 9)});
    b.define("LOGO", db::Blob{QByteArray("\x89PNG-bbbb", 9)});
    QVERIFY(ComparaCampos(a, b) != QString("Não teve alterações"));
}

void TstAuditoria::descreveParametros() {
    const ParametrosSQL p{{"IDCONTA", QString("58")},
                          {"VALOR", Decimal::fromString(u"-1234.50")},
                          {"DATA", QDate(2025, 12, 31)},
                          {"CODOPS", db::Value{}}};
    // A null parameter prints nothing after " : " but still takes its line.
    QCOMPARE(DescreveParametros(p),
             QString("IDCONTA : 58\r\nVALOR : -1234,50\r\nDATA : 31/12/2025\r\nCODOPS : \r\n"));
    // No parameters give an empty string, not the no-changes text.
    QCOMPARE(DescreveParametros({}), QString());
}

void TstAuditoria::auditoriaSobreviveAoRollback() {
    TestDatabase base;
    TDM dm;
    dm.AbreConexoes(base.params());
    // GravaAuditoria copies these session values into the row, as checked below.
    sessao().CodEmpresa = "1";
    sessao().CodUsuario = "3";
    sessao().Terminal = "CAIXA-02";

    // A save on the main transaction that writes its audit row and then fails.
    db::Transaction& t = dm.trans();
    dm.ExecutaSQL("insert into pessoas (codempresa, codpessoa, nome) values (:e, :c, :n)",
                  {{"e", QString("1")}, {"c", QString("900")}, {"n", QString("CLIENTE")}});
    // The arguments are content, table, operation, CODOPS and IDCONTA. The empty CODOPS is stored
    // as null, and the returned key is "1" on an empty table.
    const QString cod = dm.GravaAuditoria("CODPESSOA = 900", "PESSOAS", "INCLUSAO", "", "77");
    // The insert and this rollback share one transaction, yet the audit row must still be there
    // afterwards.
    t.rollback();

    QCOMPARE(cod, QString("1"));
    // A fresh transaction on the test connection sees only what was committed.
    db::Transaction leitura(base.conexao());
    db::Query p(leitura, "select count(*) as n from pessoas where codpessoa = '900'");
    p.execute();
    QVERIFY(p.next());
    QCOMPARE(p.asInt("N"), qint64(0));

    db::Query q(leitura, "select * from auditoria");
    q.execute();
    QVERIFY(q.next());
    QCOMPARE(q.asString("CODAUDITORIA"), QString("1"));
    QCOMPARE(q.asString("CODEMPRESA"), QString("1"));
    QCOMPARE(q.asString("CODUSUARIO"), QString("3"));
    QCOMPARE(q.asString("TERMINAL"), QString("CAIXA-02"));
    QCOMPARE(q.asString("TABELA"), QString("PESSOAS"));
    QCOMPARE(q.asString("OPERACAO"), QString("INCLUSAO"));
    QCOMPARE(q.asString("CONTEUDO"), QString("CODPESSOA = 900"));
    QCOMPARE(q.asString("IDCONTA"), QString("77"));
    QVERIFY(q.isNull("CODOPS"));
    QCOMPARE(q.asDate("DATA"), QDate::currentDate());
    QVERIFY(!q.next());

    // The next row draws the next audit key.
    QCOMPARE(dm.GravaAuditoria("outra", "OPS", "EXCLUSAO", "15", ""), QString("2"));
    // The session is shared by the whole process, so it is cleared to keep later tests from
    // inheriting company, user or terminal.
    sessao().limpa();
}

void TstAuditoria::auditaRegistroDeAlteracao() {
    TestDatabase base;
    TDM dm;
    dm.AbreConexoes(base.params());
    sessao().CodEmpresa = "1";
    sessao().CodUsuario = "1";

    // A long description (every field of a large record) fits the audit row.
    Registro antes;
    antes.define("USUARIO", QString("MARIA")).define("SENHA", QString("hash-antigo-secreto"));
    antes.define("OBS", QString(3000, QLatin1Char('x')));
    Registro depois = antes;
    depois.define("SENHA", QString("hash-novo-secreto")).define("OBS", QString(3000, QLatin1Char('y')));
    // AuditaRegistro describes the record itself and writes the row with table USUARIO. Without an
    // account, IDCONTA stays null.
    dm.AuditaRegistro(Registro::alteracao(antes, depois), "USUARIO", "ALTERACAO");

    db::Transaction leitura(base.conexao());
    db::Query q(leitura, "select conteudo, idconta from auditoria");
    q.execute();
    QVERIFY(q.next());
    const QString conteudo = q.asString("CONTEUDO");
    QVERIFY(conteudo.startsWith("SENHA = ****** , ****** ; OBS = yyy"));
    QVERIFY(!conteudo.contains("secreto"));
    // The expected length is the 35-character prefix with both empty values, plus 3000 y's and
    // 3000 x's, so neither side was cut.
    QCOMPARE(conteudo.size(), QString("SENHA = ****** , ****** ; OBS =  , ").size() + 6000);
    QVERIFY(q.isNull("IDCONTA"));
    sessao().limpa();
}

void TstAuditoria::falhaDesfazEGastaAChave() {
    TestDatabase base;
    TDM dm;
    dm.AbreConexoes(base.params());
    sessao().CodEmpresa = "1";
    sessao().CodUsuario = "1";

    // A table name longer than the column: the row is refused, the error reaches the caller as
    // the database layer raised it, and the audit transaction is left clean.
    try {
        // A 60-character table name with only three arguments, so the remaining parameters take
        // their defaults.
        dm.GravaAuditoria("conteudo", QString(60, QLatin1Char('T')), "INCLUSAO");
        QFAIL("an audit row that does not fit was written");
    } catch (const db::Error& e) {
        // The error must not be the sequence-drawing message, so the failure is the one raised
        // when the row is inserted.
        QVERIFY2(!e.message().startsWith("Erro ao gerar sequência"), qPrintable(e.message()));
    }
    // After the failure the audit transaction is no longer active, so later writes start a new
    // one.
    QVERIFY(!dm.TransAuditoria().isActive());

    // The key drawn for the failed row stays used; the next row takes the next one.
    QCOMPARE(dm.GravaAuditoria("depois", "PESSOAS", "EXCLUSAO"), QString("2"));
    db::Transaction leitura(base.conexao());
    db::Query q(leitura, "select codauditoria, conteudo from auditoria");
    q.execute();
    QVERIFY(q.next());
    // Key 1 was consumed by the failed row and no row holds it; the only row is the one with key
    // 2.
    QCOMPARE(q.asString("CODAUDITORIA"), QString("2"));
    QCOMPARE(q.asString("CONTEUDO"), QString("depois"));
    QVERIFY(!q.next());
    sessao().limpa();
}

QTEST_GUILESS_MAIN(TstAuditoria)
#include "tst_auditoria.moc"
