// The schema upgrade: a database of the first version brought to the current one keeps every
// posting, price and purity and ends with the catalogue of a new database; the runner over test
// steps (versions, logs, stops and resumes, two workstations at once); the column-type
// conversion.

#include "core/db/script.h"
#include "core/schema/atualizacaobd.h"
#include "core/schema/esquema.h"
#include "core/somasconta.h"
#include "core/udm.h"
#include "support/servidorfirebird.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <functional>
#include <thread>

namespace {

// Reads the whole file as UTF-8. A file that cannot be opened gives an empty string rather than an
// error, so each caller decides what empty means: versao1ChegaAoBaseline stops with its own
// message, and the file comparisons of converteTipoCampos simply fail.
QString leArquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The script is found through the TARVO_SOURCE_DIR environment variable. When the file is not
// there, the result is empty and versao1ChegaAoBaseline reports the missing script instead of
// running an empty one.
QString scriptVersao1() {
    return leArquivo(qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/tests/core/data/versao1.sql"));
}

// Every row of a query as "v1|v2|...", in the query's order.
QStringList linhas(db::Connection& c, const QString& sql) {
    // Each call opens a read-only transaction of its own on the connection, so the helper can be
    // used between the updates a test makes without the caller holding a transaction.
    db::Transaction t(c, {.readOnly = true});
    db::Query q(t, sql);
    q.execute();
    QStringList r;
    while (q.next()) {
        QStringList v;
        // Each value goes through db::textoDe and is trimmed, so padded CHAR values compare by
        // their text alone. A NULL shows as an empty field, as in the expected
        // "2|-0.01|||-0.0100|" of converteTipoCampos.
        for (int i = 0; i < q.columnCount(); ++i)
            v << db::textoDe(q.value(i)).trimmed();
        r << v.join('|');
    }
    return r;
}

// Gives the first row only, empty when the query returns no rows. With a single column this is the
// plain value, as in the version checks against "59".
QString umValor(db::Connection& c, const QString& sql) {
    const QStringList l = linhas(c, sql);
    return l.isEmpty() ? QString() : l.first();
}

// The catalogue as sorted lines: tables, columns (type, nullability, default, computed source),
// indexes that back no constraint, keys by their columns, generators, triggers, procedures.
QStringList catalogo(db::Connection& c) {
    // Every query keeps only user objects: COALESCE(RDB$SYSTEM_FLAG, 0) = 0 counts a NULL flag as
    // a user object.
    QStringList r;
    r << linhas(c, "SELECT 'TABLE ' || TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    // A column line holds its type codes, subtype, precision, scale, length and charset id. It
    // also holds nullability and the default, where the column's own flag or default wins over the
    // domain's, and the computed source. simplified().toUpper() folds whitespace and case, so text
    // that differs only in layout or case still matches.
    for (const QString& l :
         linhas(c, "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
                   "F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, F.RDB$CHARACTER_LENGTH, "
                   "F.RDB$CHARACTER_SET_ID, COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
                   "COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE), F.RDB$COMPUTED_SOURCE "
                   "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                   "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                   "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"))
        r << QStringLiteral("COLUMN ") + l.simplified().toUpper();
    // Only indexes that back no constraint are listed here, with their unique and inactive flags
    // and their columns in segment order. Constraint indexes appear through the KEY lines by their
    // columns, so their names never enter the comparison.
    r << linhas(c, "SELECT 'INDEX ' || TRIM(I.RDB$INDEX_NAME) || ' ' || TRIM(I.RDB$RELATION_NAME) || ' U' || "
                   "COALESCE(I.RDB$UNIQUE_FLAG, 0) || ' I' || COALESCE(I.RDB$INDEX_INACTIVE, 0) || ' (' || "
                   "(SELECT LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM (SELECT S2.RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS S2 "
                   "WHERE S2.RDB$INDEX_NAME = I.RDB$INDEX_NAME ORDER BY S2.RDB$FIELD_POSITION) S) || ')' "
                   "FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS "
                   "(SELECT 1 FROM RDB$RELATION_CONSTRAINTS RC WHERE RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME)");
    // Template for one index's columns: %1 is the SQL expression naming the index, and the result
    // is a comma list in RDB$FIELD_POSITION order. It is filled twice below: for the key's own
    // index and for the index of the key a foreign key refers to.
    const QString colunas = QStringLiteral(
        "(SELECT LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM (SELECT S2.RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS S2 "
        "WHERE S2.RDB$INDEX_NAME = %1 ORDER BY S2.RDB$FIELD_POSITION) S)");
    // A key line holds its type, table and columns; a foreign key adds the referenced table and
    // columns, and other keys add ''. Constraint names are left out, so keys on the same columns
    // under different names match. CHECK and NOT NULL constraints are outside the IN list.
    r << linhas(c, QStringLiteral("SELECT 'KEY ' || TRIM(RC.RDB$CONSTRAINT_TYPE) || ' ' || TRIM(RC.RDB$RELATION_NAME) "
                                  "|| ' (' || %1 || ') ' || COALESCE((SELECT TRIM(U.RDB$RELATION_NAME) || ' (' || %2 || ')' "
                                  "FROM RDB$REF_CONSTRAINTS F JOIN RDB$RELATION_CONSTRAINTS U ON "
                                  "U.RDB$CONSTRAINT_NAME = F.RDB$CONST_NAME_UQ WHERE F.RDB$CONSTRAINT_NAME = "
                                  "RC.RDB$CONSTRAINT_NAME), '') FROM RDB$RELATION_CONSTRAINTS RC "
                                  "WHERE RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY')")
                       .arg(colunas.arg("RC.RDB$INDEX_NAME"), colunas.arg("U.RDB$INDEX_NAME")));
    // Generators are compared by name only; their current values are not part of the catalogue.
    r << linhas(c, "SELECT 'GENERATOR ' || TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    // A trigger line holds its table, type code, sequence, inactive flag and source. Whitespace is
    // folded but, unlike columns, case is kept.
    for (const QString& l : linhas(c, "SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE, "
                                      "RDB$TRIGGER_SEQUENCE, COALESCE(RDB$TRIGGER_INACTIVE, 0), RDB$TRIGGER_SOURCE "
                                      "FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        r << QStringLiteral("TRIGGER ") + l.simplified();
    for (const QString& l : linhas(c, "SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                                      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        r << QStringLiteral("PROCEDURE ") + l.simplified();
    // Sorting makes the result independent of the order the system tables return rows in, so two
    // catalogues can be compared as plain lists.
    r.sort();
    return r;
}

// The differences an upgraded database keeps on purpose: the copies of the conversions and
// the money columns of PESSOAS that no step converts.
QStringList semDiferencasPermitidas(QStringList cat) {
    // Drops column lines of any table whose column name ends in _OLD or is FINO_DOUBLE, plus five
    // PESSOAS columns. The \| after the name anchors the whole name: "COLUMN CONTA.VALOR_OLD|..."
    // matches, while "COLUMN CONTA.VALOR|..." and a name such as FINO_DOUBLE_X do not.
    static const QRegularExpression permitida(
        QStringLiteral("^COLUMN [A-Z_]+\\.([A-Z0-9_]+_OLD|FINO_DOUBLE)\\||"
                       "^COLUMN PESSOAS\\.(RENDAMENSAL|LIMITE|DESC_AUTOMATICO|CREDITO1|CREDITO2)\\|"));
    // The list arrives by value, so the caller's catalogue is left intact; both sides of a
    // comparison are filtered the same way.
    cat.removeIf([](const QString& l) { return permitida.match(l).hasMatch(); });
    return cat;
}

// The values that must survive, the same query before and after (four decimals; a fine-gold
// value beyond NUMERIC(15,2) counts as 0, as it moves to FINO_DOUBLE).
const char* const ValoresConta =
    "SELECT IDCONTA, CAST(VALOR AS NUMERIC(18,4)), CAST(IIF(ABS(FINO) > 999999999999999, 0, FINO) AS NUMERIC(18,4)), "
    "CAST(TEOR AS NUMERIC(18,4)), CAST(MIL AS NUMERIC(18,4)), CAST(BRUTO AS NUMERIC(18,4)), HISTORICO, DATA "
    "FROM %1 ORDER BY IDCONTA";
// %1 is the table, so one query reads both a live table and its _APAGADOS twin. Casting every
// number to NUMERIC(18,4) makes a DOUBLE before the upgrade and a NUMERIC after it print alike:
// 10.25 reads 10.2500 in both.
const char* const ValoresAnalise =
    "SELECT IDANALIZE, CAST(PESOFINO AS NUMERIC(18,4)), CAST(TEOR AS NUMERIC(18,4)), CAST(TOTALPAGO AS NUMERIC(18,4)), "
    "CAST(PESOREAL AS NUMERIC(18,4)), CAST(PRECOFINO AS NUMERIC(18,4)) FROM %1 ORDER BY IDANALIZE";
// Has no %1 and is passed to linhas as it is.
const char* const ValoresParametros =
    "SELECT CAST(MILMINIMOCLIENTEOURO AS NUMERIC(18,4)), CAST(PRECOMILPADRAO AS NUMERIC(18,4)), "
    "CAST(PRECOMILCLIENTEOURO AS NUMERIC(18,4)), CAST(PRECO_FECHAMENTO AS NUMERIC(18,4)), TEORMINIMO FROM PARAMETROS";
// OPS rows come out ordered by CODOPS, so the before and after lists line up row by row.
const char* const ValoresOps = "SELECT CODOPS, CAST(VALOR AS NUMERIC(18,4)) FROM %1 ORDER BY CODOPS";

// Each Pasta is a fresh temporary folder handed to an AtualizadorBD, removed when it goes out of
// scope. caminho() ends in '/' so file names append directly.
struct Pasta {
    QTemporaryDir dir;
    QString caminho() const { return dir.path() + '/'; }
    // Lists only the file names in SqlLog. A folder that was never made gives an empty list, which
    // mensagemWhatsAppEmUtf8 takes as nothing logged.
    QStringList logs() const { return QDir(caminho() + "SqlLog").entryList(QDir::Files); }
};

// Runs `estacao` as two workstations at once, each on a thread of its own; the error each met
// (empty when none).
QStringList duasAoMesmoTempo(const std::function<void(QString*)>& estacao) {
    // Each thread writes only to its own string, so no lock is needed. Both threads are started
    // before either is joined, which makes the two runs overlap, and joining before returning
    // keeps the strings alive while the threads use them.
    QString erro1, erro2;
    std::thread t1(estacao, &erro1);
    std::thread t2(estacao, &erro2);
    t1.join();
    t2.join();
    return {erro1, erro2};
}

} // namespace

// Each slot builds its own databases through TestDatabase or ServidorFirebird, so the slots share
// no state and can run in any order.
class TstAtualizacaoBD : public QObject {
    Q_OBJECT

private slots:
    void versao1ChegaAoBaseline();
    void runner_data();
    void runner();
    void duasEstacoesAoMesmoTempo();
    void duasEstacoesNumBancoNovo_data();
    void duasEstacoesNumBancoNovo();
    void travaNaoPrendeVersoesAntigas();
    void reparosNumBanco59();
    void mensagemWhatsAppEmUtf8_data();
    void mensagemWhatsAppEmUtf8();
    void converteTipoCampos();
};

void TstAtualizacaoBD::versao1ChegaAoBaseline() {
    const QString script = scriptVersao1();
    QVERIFY2(!script.isEmpty(), "tests/core/data/versao1.sql not found");
    // false, as in the runner's empty-database case, gives a database without the schema, which
    // the version-1 script then creates and fills.
    TestDatabase antigo(false);
    db::executaScript(antigo.conexao(), script);
    db::Connection& c = antigo.conexao();

    // Snapshots of every value that must survive, taken before any step runs, for the comparisons
    // after the upgrade.
    const QStringList contaAntes = linhas(c, QString::fromLatin1(ValoresConta).arg("CONTA"));
    const QStringList apagadosAntes = linhas(c, QString::fromLatin1(ValoresConta).arg("CONTA_APAGADOS"));
    const QStringList analiseAntes = linhas(c, QString::fromLatin1(ValoresAnalise).arg("ANALIZEOURO"));
    const QStringList analiseApagAntes = linhas(c, QString::fromLatin1(ValoresAnalise).arg("ANALIZEOURO_APAGADOS"));
    const QStringList parametrosAntes = linhas(c, ValoresParametros);
    const QStringList opsAntes = linhas(c, QString::fromLatin1(ValoresOps).arg("OPS"));
    // Eight postings in CONTA make sure the before-and-after comparisons are not over an empty
    // table.
    QCOMPARE(contaAntes.size(), 8);

    Pasta pasta;
    {
        // Up to version 17 first: the order columns of fine gold exist from there, and an order
        // whose fine gold prints with an exponent is written as the old program could.
        AtualizadorBD ate17(c, pasta.caminho());
        // passos is keyed by version, so removing every entry above 17 makes this first run stop
        // at version 17.
        std::erase_if(ate17.passos, [](const auto& p) { return p.first > 17; });
        QVERIFY(ate17.AtualizaBancoDados());
        QCOMPARE(ate17.LeVersaoBD(), 17);
        // These writes happen at version 17, where the order's fine-gold columns exist. Row 4
        // holds 1.5e20, a value too large for the later NUMERIC conversion.
        antigo.executa("UPDATE OPS SET FINO = 12.5, MIL = 300.25, TAXA = 1.99 WHERE CODOPS = '1'");
        antigo.executa("INSERT INTO OPS (CODEMPRESA, CODOPS, FAVORECIDO, VALOR, FINO, MIL, TAXA) "
                       "VALUES ('1', '4', 'EXPOENTE', 50, 1.5e20, 2, 3)");
    }
    const QStringList opsAntes2 = linhas(c, QString::fromLatin1(ValoresOps).arg("OPS"));

    int estatisticas = 0;
    AtualizadorBD atualizador(c, pasta.caminho());
    // The hook must run once for the whole upgrade, not once per step, as the count of 1 checks.
    atualizador.aposAtualizar = [&](db::Connection&) { ++estatisticas; };
    QVERIFY(atualizador.AtualizaBancoDados());
    QCOMPARE(atualizador.LeVersaoBD(), esquema::VersaoAtual);
    QCOMPARE(estatisticas, 1);

    // Values unchanged.
    QCOMPARE(linhas(c, QString::fromLatin1(ValoresConta).arg("CONTA")), contaAntes);
    QCOMPARE(linhas(c, QString::fromLatin1(ValoresConta).arg("CONTA_APAGADOS")), apagadosAntes);
    QCOMPARE(linhas(c, QString::fromLatin1(ValoresAnalise).arg("ANALIZEOURO")), analiseAntes);
    QCOMPARE(linhas(c, QString::fromLatin1(ValoresAnalise).arg("ANALIZEOURO_APAGADOS")), analiseApagAntes);
    QCOMPARE(linhas(c, ValoresParametros), parametrosAntes);
    QCOMPARE(linhas(c, QString::fromLatin1(ValoresOps).arg("OPS")), opsAntes2);
    QCOMPARE(opsAntes2.mid(0, 3), opsAntes);
    // Fine-gold values too large for NUMERIC(15,2) move to FINO_DOUBLE and leave FINO at 0.
    // Dividing by 1e15 gives readable numbers: 2.5e16 becomes 25.00 and -3.1e17 becomes -310.00.
    // ValoresConta counts these as 0, so its before and after lists still agree.
    QCOMPARE(linhas(c, "SELECT IDCONTA, FINO, CAST(FINO_DOUBLE / 1e15 AS NUMERIC(18,2)) FROM CONTA "
                       "WHERE FINO_DOUBLE IS NOT NULL ORDER BY IDCONTA"),
             (QStringList{"5|0.00|25.00", "6|0.00|-310.00"}));
    // Order 4's 1.5e20 ends as 0, with MIL and TAXA at 0 as well. Order 1 keeps the values written
    // at version 17, now shown with two decimals.
    QCOMPARE(linhas(c, "SELECT CODOPS, TAXA, FINO, MIL FROM OPS WHERE CODOPS IN ('1', '4') ORDER BY CODOPS"),
             (QStringList{"1|1.99|12.50|300.25", "4|0.00|0.00|0.00"}));
    // The _OLD copies stay in place after conversion: for posting 3, VALOR_OLD reads 0 and
    // FINO_OLD holds 11.47.
    QCOMPARE(linhas(c, "SELECT VALOR_OLD, CAST(FINO_OLD AS NUMERIC(18,4)) FROM CONTA WHERE IDCONTA = '3'"),
             QStringList{"0|11.4700"});
    QCOMPARE(umValor(c, "SELECT SENHA FROM USUARIO"), QStringLiteral("JKLMNOPQ"));
    QCOMPARE(linhas(c, "SELECT CODOPS, DOCUMENTO FROM OPS WHERE DOCUMENTO IS NOT NULL"), QStringList{"1|DOC-1"});

    // Balances: what the recalculation gives, and by hand (the posting of 2099 stays out).
    const QStringList saldos = linhas(c, "SELECT * FROM CONTA_SALDO ORDER BY CODEMPRESA, CODPESSOA");
    QCOMPARE(saldos, (QStringList{"1|10|262.55|1000.50|0.00|0.00|737.95|0.00|S",
                                  "1|11|0.00|0.00|4.50|11.47|0.00|6.97|N"}));
    // Running the recalculation procedure over the upgraded data must give exactly the balances
    // the upgrade produced.
    antigo.executa("EXECUTE PROCEDURE SP_RECALCULA_CONTA_SALDO");
    QCOMPARE(linhas(c, "SELECT * FROM CONTA_SALDO ORDER BY CODEMPRESA, CODPESSOA"), saldos);

    // Day numbers: yyyymmdd and the posting's number within its day, 1 to n.
    QCOMPARE(linhas(c, "SELECT DATA, COUNT(*), MIN(MOD(DATAITEM, 10000000)), MAX(MOD(DATAITEM, 10000000)) FROM CONTA "
                       "WHERE DATAITEM / 10000000 = EXTRACT(YEAR FROM DATA) * 10000 + EXTRACT(MONTH FROM DATA) * 100 "
                       "+ EXTRACT(DAY FROM DATA) GROUP BY DATA ORDER BY DATA"),
             (QStringList{"2020-03-01|2|1|2", "2020-03-02|3|1|3", "2020-03-03|2|1|2", "2099-12-31|1|1|1"}));
    // CONTA_DATAID keeps, per date, the last number used, which equals the daily count above.
    QCOMPARE(linhas(c, "SELECT DTEMISSAO, ITEM FROM CONTA_DATAID ORDER BY DTEMISSAO"),
             (QStringList{"2020-03-01|2", "2020-03-02|3", "2020-03-03|2", "2099-12-31|1"}));
    QCOMPARE(linhas(c, "SELECT HISTORICO FROM CONTA_HISTORICO ORDER BY HISTORICO"),
             (QStringList{"DEPOSITO", "ERRO DE DIGITACAO", "ERRO NEGATIVO", "OURO", "SAQUE"}));

    // Fills of the steps.
    QCOMPARE(umValor(c, "SELECT MOSTRAAVULSOFECHAMENTO || USASUBTOTALPESQUISA || CONTALANCOUROSEMTEOR || ANLZTRUCVLRGR "
                        "|| ANLZTRUCFINO || ANLZPORUSUARIO || ANLZUUSACONSULTA FROM PARAMETROS"),
             QStringLiteral("SSNNNNS"));
    // IS DISTINCT FROM treats two NULLs as equal, so only real differences between TOTALINFORMADO
    // and TOTALPAGO are counted.
    QCOMPARE(linhas(c, "SELECT COUNT(*) FROM ANALIZEOURO WHERE TOTALINFORMADO IS DISTINCT FROM TOTALPAGO"),
             QStringList{"0"});
    QCOMPARE(linhas(c, "SELECT BANCO FROM OPS_BANCO"), QStringList{"BANCO A"});
    QCOMPARE(linhas(c, "SELECT CIDADE FROM OPS_CIDADES ORDER BY 1"), (QStringList{"ITAITUBA", "SANTAREM"}));
    QCOMPARE(linhas(c, "SELECT COMPRAOURO FROM OPS_COMPRAOURO ORDER BY 1"), (QStringList{"FECHAMENTO 1", "FECHAMENTO 2"}));
    QCOMPARE(linhas(c, "SELECT COUNT(*) FROM CONTA WHERE ESTORNADO = 'N' AND OPERACAO = 'L'"), QStringList{"8"});
    QVERIFY(!umValor(c, "SELECT DATA_ULTIMAALTERACAO FROM EMPRESA").isEmpty());

    // The kept sums made and filled from the converted postings.
    QCOMPARE(ConfereSomasConta(c), QStringList());

    // The catalogue of a new database.
    TestDatabase novo(true);
    // Both catalogues pass through the same filter. Missing and extra lines are gathered
    // separately, so the warning shows which side each difference is on.
    const QStringList esperado = semDiferencasPermitidas(catalogo(novo.conexao()));
    const QStringList obtido = semDiferencasPermitidas(catalogo(c));
    QStringList falta, sobra;
    for (const QString& l : esperado)
        if (!obtido.contains(l))
            falta << l;
    for (const QString& l : obtido)
        if (!esperado.contains(l))
            sobra << l;
    if (!falta.isEmpty() || !sobra.isEmpty())
        qWarning().noquote() << "missing:\n " << falta.join("\n  ") << "\nextra:\n " << sobra.join("\n  ");
    QVERIFY(falta.isEmpty() && sobra.isEmpty());
    // More than 500 lines, and at least one line of each kind, guard against a catalogue query
    // that silently returns nothing on both sides and compares equal.
    QVERIFY(esperado.size() > 500);
    for (const char* prefixo : {"TABLE ", "COLUMN ", "INDEX ", "KEY ", "GENERATOR ", "TRIGGER ", "PROCEDURE "})
        QVERIFY2(std::any_of(obtido.begin(), obtido.end(), [&](const QString& l) { return l.startsWith(prefixo); }),
                 prefixo);
    // Nothing refused on the way but the catalogue write of step 3 (not applicable).
    const QStringList logs = pasta.logs();
    // The logs are printed only when the count is off, to show what was refused.
    if (logs.size() != 1)
        for (const QString& l : logs)
            qWarning().noquote() << leArquivo(pasta.caminho() + "SqlLog/" + l);
    // Exactly one log file is allowed: the refusal of step 3's catalogue write.
    QCOMPARE(logs.size(), 1);

    // A second start changes nothing.
    AtualizadorBD denovo(c, pasta.caminho());
    // false means there was nothing left to do on a second start.
    QVERIFY(!denovo.AtualizaBancoDados());
}

namespace {

// The scenario of one runner case.
enum class Caso { Baseline, De25, RecusaInofensiva, FalhaNaCopia, FalhaNoPreenchimento, FalhaNaConsulta, Vazio, Passo28 };

} // namespace
// Lets QFETCH carry the enum through the data table.
Q_DECLARE_METATYPE(Caso)

void TstAtualizacaoBD::runner_data() {
    QTest::addColumn<Caso>("caso");
    QTest::newRow("baseline runs nothing") << Caso::Baseline;
    QTest::newRow("stored 25 runs 27 next") << Caso::De25;
    QTest::newRow("harmless refusal logged, version advances") << Caso::RecusaInofensiva;
    QTest::newRow("copy failure stops before the drop") << Caso::FalhaNaCopia;
    QTest::newRow("fill failure keeps the copy, resumes") << Caso::FalhaNoPreenchimento;
    QTest::newRow("failing lookup stops, next run resumes") << Caso::FalhaNaConsulta;
    QTest::newRow("empty database gets the baseline") << Caso::Vazio;
    QTest::newRow("step 28 over an existing column") << Caso::Passo28;
}

void TstAtualizacaoBD::runner() {
    QFETCH(Caso, caso);
    TestDatabase banco(caso != Caso::Vazio);
    db::Connection& c = banco.conexao();
    Pasta pasta;
    QList<int> rodados;
    // Makes a step that records its own number. n is captured by value, so each step records its
    // own version, and rodados by reference.
    auto registra = [&](int n) { return [&rodados, n](AtualizadorBD&) { rodados << n; }; };
    AtualizadorBD a(c, pasta.caminho());

    switch (caso) {
    case Caso::Baseline: {
        // A new database is already at 59, so steps at or below it never run and the call returns
        // false.
        a.passos = {{2, registra(2)}, {30, registra(30)}, {59, registra(59)}};
        QVERIFY(!a.AtualizaBancoDados());
        QVERIFY(rodados.isEmpty());
        QCOMPARE(a.LeVersaoBD(), 59);
        break;
    }
    case Caso::De25: {
        // Steps numbered at or below the stored 25 are skipped and the rest run in ascending
        // order. The stored version becomes the last step run, 30, not esquema::VersaoAtual.
        a.GravaVersaoBD(25);
        a.passos = {{24, registra(24)}, {25, registra(25)}, {27, registra(27)}, {30, registra(30)}};
        QVERIFY(a.AtualizaBancoDados());
        QCOMPARE(rodados, (QList<int>{27, 30}));
        QCOMPARE(a.LeVersaoBD(), 30);
        break;
    }
    case Caso::RecusaInofensiva: {
        a.GravaVersaoBD(40);
        // Creating a table or column that already exists returns false instead of throwing. The
        // step still completes and the version advances to 41. The two refusals leave a single log
        // file, named with a 17-digit prefix and the suffix checked below, that contains the
        // refused SQL.
        a.passos = {{41, [](AtualizadorBD& x) {
                         QVERIFY(!x.ExecutaSQLParse("CREATE TABLE CONTA (X INTEGER)"));
                         QVERIFY(!x.CriaCampo("CONTA", "VALOR", "INTEGER"));
                     }}};
        QVERIFY(a.AtualizaBancoDados());
        QCOMPARE(a.LeVersaoBD(), 41);
        const QStringList logs = pasta.logs();
        QCOMPARE(logs.size(), 1);
        QVERIFY(logs.first().endsWith("_Erro_Try_Executa_SQL.txt"));
        QVERIFY(QRegularExpression("^_\\d{17}_").match(logs.first()).hasMatch());
        QVERIFY(leArquivo(pasta.caminho() + "SqlLog/" + logs.first()).contains("CREATE TABLE CONTA (X INTEGER)"));
        break;
    }
    // The BEFORE UPDATE trigger raises E_FALHA while FALHA has a row, so the update that copies V
    // fails. The exception propagates, the version stays at 33, and V keeps its type and values.
    // Once FALHA is emptied, a second run converts V to NUMERIC(15, 2) and keeps the double in
    // V_OLD: 7.5 reads 7.50 in V and 7.5 in V_OLD.
    case Caso::FalhaNaCopia: {
        // A trigger refuses the copy while FALHA has a row.
        banco.executa("CREATE TABLE T (ID INTEGER, V DOUBLE PRECISION)");
        banco.executa("CREATE TABLE FALHA (X INTEGER)");
        banco.executa("CREATE EXCEPTION E_FALHA 'copia recusada'");
        banco.executa("INSERT INTO T VALUES (1, 10.25)");
        banco.executa("INSERT INTO T VALUES (2, 7.5)");
        banco.executa("INSERT INTO FALHA VALUES (1)");
        banco.executa("CREATE TRIGGER T_BU FOR T BEFORE UPDATE AS BEGIN "
                      "IF (EXISTS(SELECT 1 FROM FALHA)) THEN EXCEPTION E_FALHA; END");
        a.GravaVersaoBD(33);
        a.passos = {{34, [](AtualizadorBD& x) { x.ConverteCamposFloat("T"); }}};
        QVERIFY_THROWS_EXCEPTION(db::Error, a.AtualizaBancoDados());
        QCOMPARE(a.LeVersaoBD(), 33);
        QCOMPARE(a.TipoCampo("T", "V"), QStringLiteral("DOUBLE PRECISION"));
        QCOMPARE(linhas(c, "SELECT ID, V FROM T ORDER BY ID"), (QStringList{"1|10.25", "2|7.5"}));
        banco.executa("DELETE FROM FALHA");
        QVERIFY(a.AtualizaBancoDados());
        QCOMPARE(a.LeVersaoBD(), 34);
        QCOMPARE(a.TipoCampo("T", "V"), QStringLiteral("NUMERIC(15, 2)"));
        QCOMPARE(linhas(c, "SELECT ID, V, V_OLD FROM T ORDER BY ID"), (QStringList{"1|10.25|10.25", "2|7.50|7.5"}));
        break;
    }
    // 1e30 cannot fit NUMERIC(15,2), so filling the new V fails after the old one was dropped.
    // V_COPIA still holds both values and the version stays at 42. After the value is changed to
    // 99.99, the next run finishes the fill and drops V_COPIA.
    case Caso::FalhaNoPreenchimento: {
        // A value beyond the new type: the fill fails after the drop; the copy keeps it.
        banco.executa("CREATE TABLE T (ID INTEGER, V DOUBLE PRECISION)");
        banco.executa("INSERT INTO T VALUES (1, 10.25)");
        banco.executa("INSERT INTO T VALUES (2, 1e30)");
        a.GravaVersaoBD(42);
        a.passos = {{43, [](AtualizadorBD& x) {
                         x.Converte("T", {{"V", "V_COPIA", "NUMERIC(15,2)", 0, true}});
                     }}};
        QVERIFY_THROWS_EXCEPTION(db::Error, a.AtualizaBancoDados());
        QCOMPARE(a.LeVersaoBD(), 42);
        QCOMPARE(linhas(c, "SELECT ID, V_COPIA FROM T ORDER BY ID"), (QStringList{"1|10.25", "2|1e+30"}));
        banco.executa("UPDATE T SET V_COPIA = 99.99 WHERE ID = 2"); // the user mends the value
        QVERIFY(a.AtualizaBancoDados());
        QCOMPARE(a.LeVersaoBD(), 43);
        QVERIFY(!a.ExisteCampo("T", "V_COPIA"));
        QCOMPARE(linhas(c, "SELECT ID, V FROM T ORDER BY ID"), (QStringList{"1|10.25", "2|99.99"}));
        break;
    }
    // Step 52 throws only on its first call. The version is written as each step finishes, so it
    // ends at 51, and the next run starts at 52 and runs 52 and 53 once each.
    case Caso::FalhaNaConsulta: {
        a.GravaVersaoBD(50);
        int tentativas = 0;
        a.passos = {{51, registra(51)},
                    {52, [&](AtualizadorBD&) {
                         if (tentativas++ == 0)
                             throw db::Error("lookup failed");
                         rodados << 52;
                     }},
                    {53, registra(53)}};
        QVERIFY_THROWS_EXCEPTION(db::Error, a.AtualizaBancoDados());
        QCOMPARE(a.LeVersaoBD(), 51);
        QCOMPARE(rodados, QList<int>{51});
        QVERIFY(a.AtualizaBancoDados());
        QCOMPARE(rodados, (QList<int>{51, 52, 53}));
        QCOMPARE(a.LeVersaoBD(), 53);
        break;
    }
    // A database without the schema gets the version-59 baseline directly: step 2 never runs, yet
    // the call returns true.
    case Caso::Vazio: {
        a.passos = {{2, registra(2)}};
        QVERIFY(a.AtualizaBancoDados());
        QVERIFY(rodados.isEmpty());
        QCOMPARE(a.LeVersaoBD(), 59);
        QVERIFY(a.ExisteTabela("CONTA_SALDO"));
        break;
    }
    // The real step 28 from passosPadrao runs over a PARAMETROS that already has
    // CONTALANCOUROSEMTEOR set to 'S'. The value is kept, the call returns false, and the version
    // stays at 27.
    case Caso::Passo28: {
        banco.executa("INSERT INTO PARAMETROS (CODEMPRESA, CONTALANCOUROSEMTEOR) VALUES ('1', 'S')");
        a.GravaVersaoBD(27);
        const auto padrao = AtualizadorBD::passosPadrao();
        a.passos = {{28, padrao.at(28)}};
        QVERIFY(!a.AtualizaBancoDados());
        QCOMPARE(umValor(c, "SELECT CONTALANCOUROSEMTEOR FROM PARAMETROS"), QStringLiteral("S"));
        QCOMPARE(a.LeVersaoBD(), 27);
        break;
    }
    }
}

void TstAtualizacaoBD::duasEstacoesAoMesmoTempo() {
    TestDatabase banco(true);
    // PASSOS_RODADOS records every step execution across both workstations, so a step run twice
    // shows as a count of 2.
    banco.executa("CREATE TABLE PASSOS_RODADOS (NUMERO INTEGER)");
    {
        // An empty folder is enough just to write the version. The scope closes before the threads
        // start, so neither thread shares this updater.
        AtualizadorBD a(banco.conexao(), QString());
        a.GravaVersaoBD(55);
    }
    auto estacao = [&](QString* erro) {
        try {
            db::Connection c;
            c.open(banco.params());
            Pasta pasta;
            AtualizadorBD a(c, pasta.caminho());
            // Only the four test steps remain. Each sleeps 30 ms to widen the window in which the
            // two runs overlap.
            a.passos.clear();
            for (int n : {56, 57, 58, 59})
                a.passos[n] = [n](AtualizadorBD& x) {
                    x.ExecutaObrigatorio(QStringLiteral("INSERT INTO PASSOS_RODADOS VALUES (%1)").arg(n));
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                };
            // The result is ignored, because whichever workstation comes second may find nothing
            // to do.
            a.AtualizaBancoDados();
            c.close();
        } catch (const std::exception& e) {
            *erro = QString::fromUtf8(e.what());
        }
    };
    // An exception leaving a std::thread function would call std::terminate, so each workstation
    // stores its error in its own string, and every string must come back empty.
    for (const QString& erro : duasAoMesmoTempo(estacao))
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
    // One row per step with a count of 1 means no step ran twice.
    QCOMPARE(linhas(banco.conexao(), "SELECT NUMERO, COUNT(*) FROM PASSOS_RODADOS GROUP BY NUMERO ORDER BY NUMERO"),
             (QStringList{"56|1", "57|1", "58|1", "59|1"}));
    QCOMPARE(umValor(banco.conexao(), "SELECT VERSAODB FROM CONFIGURACOES WHERE CODIGO = '000001'"), QStringLiteral("59"));
}

// Two workstations started at the same moment on a server database that is empty (as the
// administrator makes it) or of the first version, each on its own connection as the start's
// upgrade thread: one waits for the other, neither fails, and the database ends as one start alone
// leaves it, every old row kept.
void TstAtualizacaoBD::duasEstacoesNumBancoNovo_data() {
    QTest::addColumn<bool>("versao1");
    QTest::newRow("vazio") << false;
    QTest::newRow("versão 1") << true;
}

void TstAtualizacaoBD::duasEstacoesNumBancoNovo() {
    QFETCH(bool, versao1);
    // The test needs an installed Firebird server and is skipped without one.
    if (!ServidorFirebird::disponivel())
        QSKIP("servidor Firebird não instalado");
    ServidorFirebird servidor;
    // Creates a database file on the server and, for the version-1 row, loads the script into it.
    // It returns the parameters each connection opens with.
    const auto prepara = [&](const QString& nome) {
        const QString arquivo = servidor.criaBanco(nome, false);
        if (versao1) {
            db::Connection c;
            c.open(servidor.params(arquivo));
            db::executaScript(c, scriptVersao1());
            c.close();
        }
        return servidor.params(arquivo);
    };
    const db::ConnectionParams sozinho = prepara("sozinho.fdb");
    const db::ConnectionParams juntos = prepara("juntos.fdb");
    {
        db::Connection c;
        c.open(sozinho);
        Pasta pasta;
        AtualizadorBD a(c, pasta.caminho());
        QVERIFY(a.AtualizaBancoDados());
        c.close();
    }

    // Each thread raises prontas only after its connection and updater exist, then spins until
    // both are ready, so the two AtualizaBancoDados calls start together. esperas counts calls of
    // aoAguardarOutraEstacao, and at least one proves a workstation waited. Both counters are
    // atomic because both threads and the main thread touch them.
    std::atomic<int> prontas = 0;
    std::atomic<int> esperas = 0;
    auto estacao = [&](QString* erro) {
        try {
            db::Connection c;
            c.open(juntos);
            Pasta pasta;
            AtualizadorBD a(c, pasta.caminho());
            a.aoAguardarOutraEstacao = [&] { ++esperas; };
            ++prontas;
            while (prontas < 2)
                std::this_thread::yield();
            a.AtualizaBancoDados();
            c.close();
        } catch (const db::Error& e) {
            *erro = e.message();
        } catch (const std::exception& e) {
            *erro = QString::fromUtf8(e.what());
        }
    };
    for (const QString& erro : duasAoMesmoTempo(estacao))
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
    QVERIFY(esperas > 0);

    db::Connection a, b;
    a.open(sozinho);
    b.open(juntos);
    // The concurrent database must match the single-start one in catalogue, in configuration rows
    // and, for version 1, in the values kept.
    QCOMPARE(catalogo(b), catalogo(a));
    QCOMPARE(linhas(b, "SELECT CODIGO, VERSAODB FROM CONFIGURACOES ORDER BY CODIGO"),
             linhas(a, "SELECT CODIGO, VERSAODB FROM CONFIGURACOES ORDER BY CODIGO"));
    QCOMPARE(umValor(b, "SELECT VERSAODB FROM CONFIGURACOES WHERE CODIGO = '000001'"),
             QString::number(esquema::VersaoAtual));
    if (versao1) {
        QCOMPARE(linhas(b, QString::fromLatin1(ValoresConta).arg("CONTA")),
                 linhas(a, QString::fromLatin1(ValoresConta).arg("CONTA")));
        QCOMPARE(linhas(b, QString::fromLatin1(ValoresAnalise).arg("ANALIZEOURO")),
                 linhas(a, QString::fromLatin1(ValoresAnalise).arg("ANALIZEOURO")));
    }
    a.close();
    b.close();
}

// The lock is taken per step, not held for the whole run: the oldest active transaction moves on
// between steps, so the engine can collect the record versions each step's updates leave behind
// (a run holding it from the start grew a 50,000-posting ledger to four times its size).
void TstAtualizacaoBD::travaNaoPrendeVersoesAntigas() {
    TestDatabase banco(true);
    // Each step stores MON$OLDEST_ACTIVE at the moment it runs.
    banco.executa("CREATE TABLE OAT_PASSOS (NUMERO INTEGER, OAT BIGINT)");
    {
        AtualizadorBD a(banco.conexao(), QString());
        a.GravaVersaoBD(55);
    }
    Pasta pasta;
    AtualizadorBD a(banco.conexao(), pasta.caminho());
    a.passos.clear();
    for (int n : {56, 57, 58, 59})
        a.passos[n] = [n](AtualizadorBD& x) {
            x.ExecutaObrigatorio(
                QStringLiteral("INSERT INTO OAT_PASSOS SELECT %1, MON$OLDEST_ACTIVE FROM MON$DATABASE").arg(n));
        };
    QVERIFY(a.AtualizaBancoDados());
    const qint64 primeiro = umValor(banco.conexao(), "SELECT OAT FROM OAT_PASSOS WHERE NUMERO = 56").toLongLong();
    const qint64 ultimo = umValor(banco.conexao(), "SELECT OAT FROM OAT_PASSOS WHERE NUMERO = 59").toLongLong();
    // The oldest active transaction at step 59 must be later than at step 56, which means no
    // transaction stayed open from one step to the next.
    QVERIFY2(ultimo > primeiro, qPrintable(QStringLiteral("%1 -> %2").arg(primeiro).arg(ultimo)));
    QCOMPARE(umValor(banco.conexao(), "SELECT VERSAODB FROM CONFIGURACOES WHERE CODIGO = '000001'"), QStringLiteral("59"));
}

// A database at 59 made by the older program, or by an earlier baseline: archived purity with
// two decimals, the short password column, an index and a procedure body of later baselines.
void TstAtualizacaoBD::reparosNumBanco59() {
    TestDatabase banco(true);
    TestDatabase novo(true);
    db::Connection& c = banco.conexao();
    // TEOR is rebuilt with two decimals and moved back into its place. ALTER COLUMN POSITION
    // counts from 1, while RDB$FIELD_POSITION counts from 0.
    banco.executa("ALTER TABLE CONTA_APAGADOS DROP TEOR");
    banco.executa("ALTER TABLE CONTA_APAGADOS ADD TEOR NUMERIC(15,2)");
    banco.executa("ALTER TABLE CONTA_APAGADOS ALTER COLUMN TEOR POSITION 13");
    banco.executa("INSERT INTO CONTA_APAGADOS (CODEMPRESA, IDCONTA, TEOR) VALUES ('1', '7', 91.96)");
    // SENHA is rebuilt at the short length, holding a value that must survive the repair.
    banco.executa("ALTER TABLE USUARIO DROP SENHA");
    banco.executa("ALTER TABLE USUARIO ADD SENHA VARCHAR(50)");
    banco.executa("INSERT INTO USUARIO (CODEMPRESA, CODUSUARIO, SENHA) VALUES ('1', '1', 'JKLMNOPQ')");
    banco.executa("DROP INDEX CONTA_IDX16");
    banco.executa("CREATE OR ALTER PROCEDURE SP_CONSOLIDA_CONTA (P_CODEMPRESA VARCHAR(12)) AS BEGIN END");
    // Kept sums not there yet, with postings already in the ledger: made and filled from them.
    banco.executa("DROP TRIGGER CONTA_SOMA_AIUD");
    for (const char* t : {"CONTA_SOMA_DELTA", "CONTA_SOMA_DIA", "CONTA_SOMA_MES", "CONTA_SOMA_TOTAL", "CONTA_SOMA_ESTADO"})
        banco.executa(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
    banco.executa("DROP SEQUENCE GEN_CONTA_SOMA_DELTA_ID");
    // A posting of 100 with TIPO1 'C' and one of 30.5 with 'D' for the same CODIGO net to 69.50,
    // the kept sum checked below.
    banco.executa("INSERT INTO CONTA (CODEMPRESA, IDCONTA, DATA, CODIGO, TIPO1, TIPO2, TIPO3, VALOR)"
                  " VALUES ('1', '1', '2024-03-01', '10', 'C', 'R', 'C', 100)");
    banco.executa("INSERT INTO CONTA (CODEMPRESA, IDCONTA, DATA, CODIGO, TIPO1, TIPO2, TIPO3, VALOR)"
                  " VALUES ('1', '2', '2024-04-01', '10', 'D', 'R', 'C', 30.5)");
    // The position is read from a new database, so the repaired column must land where the
    // baseline puts it.
    const QString posicaoTeor = umValor(novo.conexao(), "SELECT RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS "
                                                        "WHERE RDB$RELATION_NAME = 'CONTA_APAGADOS' AND RDB$FIELD_NAME = 'TEOR'");
    Pasta pasta;
    AtualizadorBD a(c, pasta.caminho());
    QVERIFY(a.AtualizaBancoDados());
    QCOMPARE(a.TipoCampo("CONTA_APAGADOS", "TEOR"), QStringLiteral("NUMERIC(15, 4)"));
    QCOMPARE(umValor(c, "SELECT TEOR FROM CONTA_APAGADOS"), QStringLiteral("91.9600"));
    QCOMPARE(umValor(c, "SELECT RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS "
                        "WHERE RDB$RELATION_NAME = 'CONTA_APAGADOS' AND RDB$FIELD_NAME = 'TEOR'"),
             posicaoTeor);
    // A value with four decimals must now be accepted by the repaired column.
    banco.executa("INSERT INTO CONTA_APAGADOS (CODEMPRESA, IDCONTA, TEOR) VALUES ('1', '8', 91.9675)");
    QCOMPARE(a.TipoCampo("USUARIO", "SENHA"), QStringLiteral("VARCHAR(200)"));
    QCOMPARE(umValor(c, "SELECT SENHA FROM USUARIO"), QStringLiteral("JKLMNOPQ"));
    QVERIFY(a.ExisteIndice("CONTA_IDX16"));
    QCOMPARE(catalogo(c), catalogo(novo.conexao()));
    QCOMPARE(ConfereSomasConta(c), QStringList());
    {
        db::Transaction t(c);
        // The sums made from the existing postings must be complete, with no deltas still waiting.
        QCOMPARE(SomaComSinal(SomasContaAntes(t, "1", "10", {})).valor, Decimal::fromString(u"69.50"));
        QCOMPARE(DeltasPendentes(t), 0);
    }
    // The repairs must leave nothing for a second start to do.
    QVERIFY(!a.AtualizaBancoDados());
    // The next posting goes through the new trigger.
    banco.executa("INSERT INTO CONTA (CODEMPRESA, IDCONTA, DATA, CODIGO, TIPO1, TIPO2, TIPO3, VALOR)"
                  " VALUES ('1', '3', '2024-04-02', '10', 'C', 'R', 'C', 1)");
    QCOMPARE(ConfereSomasConta(c), QStringList());
}

// A database at 59 whose messages to send are still WIN1252 text: the column becomes UTF8 in
// its place with every message as it was, and takes an emoji afterwards. Also from where an
// earlier start stopped: after the old column was dropped (only the copy holds the messages),
// and with the new column beside its copy, partly filled (the column is not rebuilt again).
enum class EstadoMensagem { Antiga, SoCopia, NovaParcial };
// Lets QFETCH carry the enum through the data table.
Q_DECLARE_METATYPE(EstadoMensagem)

void TstAtualizacaoBD::mensagemWhatsAppEmUtf8_data() {
    QTest::addColumn<EstadoMensagem>("estado");
    QTest::newRow("coluna WIN1252") << EstadoMensagem::Antiga;
    QTest::newRow("parou depois de apagar a coluna") << EstadoMensagem::SoCopia;
    QTest::newRow("parou no preenchimento") << EstadoMensagem::NovaParcial;
}

void TstAtualizacaoBD::mensagemWhatsAppEmUtf8() {
    QFETCH(EstadoMensagem, estado);
    TestDatabase banco(true);
    TestDatabase novo(true);
    db::Connection& c = banco.conexao();
    const QString sqlPosicao = QStringLiteral("SELECT RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS "
                                              "WHERE RDB$RELATION_NAME = 'WBOTMENSAGEMAENVIAR' AND RDB$FIELD_NAME = 'MENSAGEM'");
    // Dropping and re-adding MENSAGEM moves it to the end, so it is put back at the new database's
    // position. The +1 is there because ALTER POSITION counts from 1 and RDB$FIELD_POSITION from
    // 0.
    const QString posicao = umValor(novo.conexao(), sqlPosicao);
    banco.executa("ALTER TABLE WBOTMENSAGEMAENVIAR DROP MENSAGEM");
    banco.executa("ALTER TABLE WBOTMENSAGEMAENVIAR ADD MENSAGEM BLOB SUB_TYPE 1 CHARACTER SET WIN1252");
    banco.executa(QStringLiteral("ALTER TABLE WBOTMENSAGEMAENVIAR ALTER COLUMN MENSAGEM POSITION %1").arg(posicao.toInt() + 1));
    const QStringList mensagens{QStringLiteral("Olá! Sua análise está pronta — preço R$ 1.234,56 ‰ “ouro” ç"),
                                QStringLiteral("SEM ACENTO"), QString(), QStringLiteral("Linha 1\nLinha 2: ÀÉÎÕÜ ñ")};
    for (int i = 0; i < mensagens.size(); ++i) {
        db::Transaction t(c);
        db::Query q(t, "INSERT INTO WBOTMENSAGEMAENVIAR (TELEFONE, ENVIADA, MENSAGEM) VALUES (:T, 'N', :M)");
        q.bind("T", QString::number(i));
        // The message at index 2 is bound as an empty db::Value, which stores a NULL.
        q.bind("M", i == 2 ? db::Value{} : db::Value{mensagens.at(i)});
        q.execute();
        t.commit();
    }
    banco.executa("INSERT INTO WBOTMENSAGEMAENVIAR (TELEFONE, ENVIADA, MENSAGEM) VALUES ('9', 'N', '')");
    const QString sqlMensagens = QStringLiteral("SELECT TELEFONE, MENSAGEM, IIF(MENSAGEM IS NULL, 'NULO', 'X') "
                                                "FROM WBOTMENSAGEMAENVIAR ORDER BY TELEFONE");
    const QStringList antes = linhas(c, sqlMensagens);
    QCOMPARE(antes.size(), 5);
    QCOMPARE(antes.at(0), QStringLiteral("0|") + mensagens.at(0) + QStringLiteral("|X"));
    // The old column cannot take an emoji.
    QVERIFY_THROWS_EXCEPTION(db::Error, banco.executa(QStringLiteral(
        "INSERT INTO WBOTMENSAGEMAENVIAR (TELEFONE, ENVIADA, MENSAGEM) VALUES ('8', 'N', 'Ouro \U0001F947')")));
    // Recreates what an interrupted start leaves behind. SoCopia has only MENSAGEM_W1252;
    // NovaParcial also has the UTF8 column, filled for phone '0' alone.
    if (estado != EstadoMensagem::Antiga) {
        banco.executa("ALTER TABLE WBOTMENSAGEMAENVIAR ADD MENSAGEM_W1252 BLOB SUB_TYPE 1 CHARACTER SET WIN1252");
        banco.executa("UPDATE WBOTMENSAGEMAENVIAR SET MENSAGEM_W1252 = MENSAGEM");
        banco.executa("ALTER TABLE WBOTMENSAGEMAENVIAR DROP MENSAGEM");
    }
    if (estado == EstadoMensagem::NovaParcial) {
        banco.executa("ALTER TABLE WBOTMENSAGEMAENVIAR ADD MENSAGEM BLOB SUB_TYPE 1 CHARACTER SET UTF8");
        banco.executa("UPDATE WBOTMENSAGEMAENVIAR SET MENSAGEM = CAST(MENSAGEM_W1252 AS BLOB SUB_TYPE 1 "
                      "CHARACTER SET UTF8) WHERE TELEFONE = '0'");
    }

    Pasta pasta;
    AtualizadorBD a(c, pasta.caminho());
    int apagaMensagem = 0;
    // Counts statements ending in DROP MENSAGEM. Only the original column may be dropped, once;
    // when the new column already exists it must not be rebuilt.
    a.aoExecutar = [&](const QString& sql) {
        apagaMensagem += sql.simplified().endsWith(QLatin1String("DROP MENSAGEM"), Qt::CaseInsensitive);
    };
    QVERIFY(a.AtualizaBancoDados());
    QCOMPARE(apagaMensagem, estado == EstadoMensagem::Antiga ? 1 : 0);
    {
        db::Transaction t(c, {.readOnly = true});
        const QList<CampoTabela> campos = CamposTabela(t, "WBOTMENSAGEMAENVIAR");
        const auto m = std::find_if(campos.begin(), campos.end(),
                                    [](const CampoTabela& f) { return f.FIELD_NAME == QLatin1String("MENSAGEM"); });
        QVERIFY(m != campos.end());
        QCOMPARE(m->FIELD_TYPE.trimmed(), QStringLiteral("BLOB SUB_TYPE 1"));
        QCOMPARE(m->FIELD_CHARSET, QStringLiteral("UTF8"));
    }
    // Every message, its position and the catalogue must match the baseline, the copy must be
    // gone, and no refusal may be logged.
    QCOMPARE(linhas(c, sqlMensagens), antes);
    QCOMPARE(umValor(c, sqlPosicao), posicao);
    QVERIFY(!a.ExisteCampo("WBOTMENSAGEMAENVIAR", "MENSAGEM_W1252"));
    QCOMPARE(catalogo(c), catalogo(novo.conexao()));
    QVERIFY(pasta.logs().isEmpty());

    // Both emoji lie outside the Basic Multilingual Plane, which the WIN1252 column refused. They
    // must now round-trip unchanged.
    const QString emoji = QStringLiteral("Ouro \U0001F947 pronto 😀");
    {
        db::Transaction t(c);
        db::Query q(t, "INSERT INTO WBOTMENSAGEMAENVIAR (TELEFONE, ENVIADA, MENSAGEM) VALUES ('8', 'N', :M)");
        q.bind("M", emoji);
        q.execute();
        t.commit();
    }
    QCOMPARE(umValor(c, "SELECT MENSAGEM FROM WBOTMENSAGEMAENVIAR WHERE TELEFONE = '8'"), emoji);

    // A second start changes nothing.
    const QStringList depois = linhas(c, sqlMensagens);
    // A second start returns false and leaves the messages as they were.
    QVERIFY(!a.AtualizaBancoDados());
    QCOMPARE(linhas(c, sqlMensagens), depois);
    QCOMPARE(catalogo(c), catalogo(novo.conexao()));
}

void TstAtualizacaoBD::converteTipoCampos() {
    TestDatabase banco(false);
    banco.executa("CREATE TABLE TT (ID INTEGER, A DOUBLE PRECISION, B FLOAT, NOME VARCHAR(10), "
                  "C_DOUBLE DOUBLE PRECISION, D_OLD_OLD DOUBLE PRECISION, E NUMERIC(15,2))");
    banco.executa("INSERT INTO TT VALUES (1, 1234.56, 2.5, 'X', 1e20, 9, 3.25)");
    banco.executa("INSERT INTO TT VALUES (2, -0.01, NULL, 'Y', NULL, NULL, NULL)");
    Pasta pasta;
    AtualizadorBD a(banco.conexao(), pasta.caminho());
    // The conversion runs without the version runner, straight on the table.
    a.ConverteCamposFloat("TT");

    db::Connection& c = banco.conexao();
    QList<CampoTabela> campos;
    {
        db::Transaction t(c, {.readOnly = true});
        campos = CamposTabela(t, "TT");
    }
    QStringList tipos;
    for (const CampoTabela& f : campos)
        tipos << f.FIELD_NAME + ' ' + f.FIELD_TYPE.trimmed();
    // A and B become NUMERIC(15, 2), with their old types kept in A_OLD and B_OLD added at the
    // end. C_DOUBLE and E keep their types, and D_OLD_OLD no longer appears.
    QCOMPARE(tipos, (QStringList{"ID INTEGER", "A NUMERIC(15, 2)", "B NUMERIC(15, 2)", "NOME VARCHAR(10)",
                                 "C_DOUBLE DOUBLE PRECISION", "E NUMERIC(15, 2)", "A_OLD DOUBLE PRECISION",
                                 "B_OLD FLOAT"}));
    // Values round to two decimals in the new columns (2.5 reads 2.50), the copies keep the
    // originals, and NULLs stay NULL.
    QCOMPARE(linhas(c, "SELECT ID, A, B, C_DOUBLE, CAST(A_OLD AS NUMERIC(18,4)), B_OLD FROM TT ORDER BY ID"),
             (QStringList{"1|1234.56|2.50|1e+20|1234.5600|2.5", "2|-0.01|||-0.0100|"}));
    // The conversion writes the statements that drop its copies and the statements that add them,
    // one file each, into the folder given to the updater.
    QCOMPARE(leArquivo(pasta.caminho() + "Sql_Drop_TT.txt"),
             QStringLiteral("ALTER TABLE TT DROP A_OLD;\nALTER TABLE TT DROP B_OLD;\n"));
    QCOMPARE(leArquivo(pasta.caminho() + "Sql_Add_TT.txt"),
             QStringLiteral(" ALTER TABLE TT ADD A_OLD DOUBLE PRECISION;\n ALTER TABLE TT ADD B_OLD FLOAT;\n"));
}

QTEST_GUILESS_MAIN(TstAtualizacaoBD)
#include "tst_atualizacaobd.moc"
