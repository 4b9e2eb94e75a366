// A new database made from the baseline schema: its tables, columns and types as the column
// catalogue reads them, the version row, and the stored account balances (CONTA_SALDO) kept by
// the triggers equal to what the recalculation procedure computes.

#include "core/db/script.h"
#include "core/schema/esquema.h"
#include "core/udm.h"
#include "support/testdatabase.h"

#include <QFile>
#include <QTest>

namespace {

// What the catalogue holds of a schema: relations and their columns with their domains' types,
// indexes and their segments, constraints, triggers and procedures with their source, generators,
// and the version row.
QStringList catalogo(db::Connection& c) {
    // Seven catalogue queries, each giving one text column X per row. They cover: user columns
    // with their domain's type, length, scale, precision, subtype, null flag, position, charset,
    // collation and default; indexes with each segment, where the left join keeps an index that
    // has no segments; named constraints, skipping the engine-generated INTEG_ names; triggers and
    // procedures with their source cast to varchar so it can be concatenated; generators; and the
    // CONFIGURACOES row as codigo:versaodb.
    const char* consultas[] = {
        "select trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name) || ':' || f.rdb$field_type || "
        "','"
        " || coalesce(f.rdb$field_length, 0) || ',' || coalesce(f.rdb$field_scale, 0) || ','"
        " || coalesce(f.rdb$field_precision, 0) || ',' || coalesce(f.rdb$field_sub_type, 0) || ','"
        " || coalesce(rf.rdb$null_flag, 0) || ',' || coalesce(rf.rdb$field_position, -1) || ','"
        " || coalesce(f.rdb$character_set_id, -1) || ',' || coalesce(f.rdb$collation_id, -1) || ','"
        " || coalesce(cast(rf.rdb$default_source as varchar(200)), '') as x"
        " from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
        " where coalesce(rf.rdb$system_flag, 0) = 0",
        "select trim(i.rdb$index_name) || ':' || trim(i.rdb$relation_name) || ',' || "
        "coalesce(i.rdb$unique_flag, 0)"
        " || ',' || coalesce(i.rdb$index_type, 0) || ',' || coalesce(trim(s.rdb$field_name), '') || ','"
        " || coalesce(s.rdb$field_position, -1) as x"
        " from rdb$indices i left join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name"
        " where coalesce(i.rdb$system_flag, 0) = 0",
        "select trim(rdb$constraint_name) || ':' || trim(rdb$constraint_type) || ',' || "
        "trim(rdb$relation_name)"
        " || ',' || coalesce(trim(rdb$index_name), '') as x from rdb$relation_constraints"
        " where rdb$constraint_name not starting with 'INTEG_'",
        "select trim(rdb$trigger_name) || ':' || coalesce(trim(rdb$relation_name), '') || ',' || "
        "rdb$trigger_type"
        " || ',' || coalesce(rdb$trigger_sequence, 0) || ',' || coalesce(rdb$trigger_inactive, 0) || ','"
        " || cast(rdb$trigger_source as varchar(8000)) as x"
        " from rdb$triggers where coalesce(rdb$system_flag, 0) = 0",
        "select trim(rdb$procedure_name) || ':' || cast(rdb$procedure_source as varchar(8000)) as x"
        " from rdb$procedures where coalesce(rdb$system_flag, 0) = 0",
        "select trim(rdb$generator_name) as x from rdb$generators where coalesce(rdb$system_flag, 0) = 0",
        "select codigo || ':' || versaodb as x from configuracoes",
    };
    // All results go into one list, read in a read-only transaction, and the list is sorted. So
    // two catalogues compare equal whatever the order of queries or rows.
    QStringList l;
    db::Transaction t(c, {.readOnly = true});
    for (const char* sql : consultas) {
        db::Query q(t, QString::fromLatin1(sql));
        q.execute();
        while (q.next())
            l << q.asString(QStringLiteral("X"));
    }
    l.sort();
    return l;
}

// Keys a table's columns by FIELD_NAME. A table with no columns gives an empty hash, which
// tabelas() reports as a missing table.
QHash<QString, CampoTabela> camposPorNome(db::Transaction& t, const QString& tabela) {
    QHash<QString, CampoTabela> r;
    for (const CampoTabela& c : CamposTabela(t, tabela))
        r.insert(c.FIELD_NAME, c);
    return r;
}

// Runs a statement without reading any result. Its changes stay inside t and are undone by
// t.rollback().
void executa(db::Transaction& t, const QString& sql) {
    db::Query q(t, sql);
    q.execute();
}

// One CONTA_SALDO row as text, for comparisons and readable failures.
struct Saldo {
    // Amounts are kept as Decimal::toString() text, so the defaulted == compares the exact
    // rendering, scale included.
    QString debitoReal, creditoReal, debitoFino, creditoFino, saldoReal, saldoFino, flag;
    bool operator==(const Saldo&) const = default;
    // True when all six amounts are zero and the flag is "N". semZeradas uses it to find rows that
    // stand for no balance at all.
    bool zerada() const {
        for (const QString* v :
             {&debitoReal, &creditoReal, &debitoFino, &creditoFino, &saldoReal, &saldoFino})
            if (Decimal::fromString(*v) != Decimal())
                return false;
        return flag == "N";
    }
    QString texto() const {
        return QStringList{debitoReal, creditoReal, debitoFino, creditoFino, saldoReal, saldoFino, flag}.join(
            ' ');
    }
};

// Keys are "codempresa/codpessoa", for example "1/100", the same shape contasComLancamentos builds
// from conta's codempresa and codigo. The QMap keeps keys sorted, so descreve() lists accounts in
// order.
QMap<QString, Saldo> saldos(db::Transaction& t) {
    QMap<QString, Saldo> r;
    db::Query q(t, "select * from conta_saldo order by codempresa, codpessoa");
    q.execute();
    while (q.next())
        r.insert(q.asString("CODEMPRESA") + "/" + q.asString("CODPESSOA"),
                 {q.asDecimal("DEBITOREAL").toString(), q.asDecimal("CREDITOREAL").toString(),
                  q.asDecimal("DEBITOFINO").toString(), q.asDecimal("CREDITOFINO").toString(),
                  q.asDecimal("SALDOREAL").toString(), q.asDecimal("SALDOFINO").toString(),
                  q.asString("TEM_CONSOLIDACAO")});
    return r;
}

// Rows of zeros left by deletions stand for "no row" (the recalculation only makes rows for
// accounts that have postings).
QMap<QString, Saldo> semZeradas(QMap<QString, Saldo> m, const QSet<QString>& comLancamentos) {
    // erase() returns the next iterator, which keeps the loop valid while it removes entries. A
    // zeroed row is dropped only when its account has no credit or debit posting, so accounts that
    // still have postings are compared even when all their amounts are zero.
    for (auto it = m.begin(); it != m.end();)
        it = (it->zerada() && !comLancamentos.contains(it.key())) ? m.erase(it) : std::next(it);
    return m;
}

// Only tipo1 C and D count. Posting 8 in saldoIncrementalIgualAoRecalculo uses X and gets no
// balance row.
QSet<QString> contasComLancamentos(db::Transaction& t) {
    QSet<QString> r;
    db::Query q(t, "select distinct codempresa, codigo from conta where tipo1 in ('C', 'D')");
    q.execute();
    while (q.next())
        r.insert(q.asString("CODEMPRESA") + "/" + q.asString("CODIGO"));
    return r;
}

// Renders a whole balance map as "key: amounts flag; ..." for the failure message.
QString descreve(const QMap<QString, Saldo>& m) {
    QStringList l;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        l << it.key() + ": " + it->texto();
    return l.join("; ");
}

} // namespace

// Most slots read base_, which is built once for the whole run; agrupadoIgualAComandoAComando
// builds its own two databases instead.
class TstSchema : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void tabelas_data();
    void tabelas();
    void colunasETipos();
    void colunasDaListaDeReferencia();
    void versao();
    void saldoIncrementalIgualAoRecalculo();
    void agrupadoIgualAComandoAComando();

private:
    std::unique_ptr<TestDatabase> base_;
};

// Builds one database by running the baseline script one statement at a time and another by
// running it grouped, then compares their sorted catalogues.
void TstSchema::agrupadoIgualAComandoAComando() {
    // A new database is built with its definitions in one transaction: it must come out as the
    // script run statement by statement builds it.
    TestDatabase umAUm(false), agrupado(false);
    db::executaScript(umAUm.conexao(), esquema::baselineSql());
    db::executaScriptAgrupado(agrupado.conexao(), esquema::baselineSql());
    // The size check and the "000001:59" check make sure the reference catalogue was filled with
    // the whole schema and the version row, so two empty catalogues cannot pass as equal.
    const QStringList esperado = catalogo(umAUm.conexao());
    QVERIFY(esperado.size() > 500);
    QVERIFY(esperado.contains(QStringLiteral("000001:59")));
    QCOMPARE(catalogo(agrupado.conexao()), esperado);
}

void TstSchema::initTestCase() {
    base_ = std::make_unique<TestDatabase>();
}

void TstSchema::cleanupTestCase() {
    base_.reset();
}

// Each row is a table plus the columns that must exist in it. Extra columns are allowed here,
// unlike in colunasETipos.
void TstSchema::tabelas_data() {
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QStringList>(
        "colunas"); // columns that must be there (keys and the ones screens rely on)

    // Each data row is named after its table, so a failure shows which table it concerns.
    const auto linha = [](const char* t, QStringList c) { QTest::newRow(t) << QString(t) << c; };
    // accounts and postings
    linha("PESSOAS",
          {"CODEMPRESA", "CODPESSOA", "TIPO", "NOME", "RAZAO", "CPF_CNPJ", "LIMITE", "BLOQUEIALIMITE",
           "STATUS", "TIPO2", "CODUSUARIO", "FORNECEDOR_CODPESSOA", "FECHAMENTO_CONTABIL"});
    linha("PESSOABLOQUSUARIO", {"CODPESSOABLOQUSUARIO", "CODEMPRESA", "CODPESSOA", "CODUSUARIO"});
    linha("CONTA", {"CODEMPRESA",
                    "IDCONTA",
                    "DATA",
                    "CODIGO",
                    "TIPO1",
                    "TIPO2",
                    "TIPO3",
                    "TIPO4",
                    "VALOR",
                    "MIL",
                    "BRUTO",
                    "FINO",
                    "TEOR",
                    "HISTORICO",
                    "CODUSUARIO",
                    "HORARIO",
                    "DATADIGITACAO",
                    "DEBITO_IDCONTA",
                    "COTACAO",
                    "CREDITO_IDCONTA",
                    "ESTORNADO",
                    "SUBTOTALR",
                    "SUBTOTALO",
                    "CODOPS",
                    "IDCONTA_ESTORNO",
                    "OPERACAO",
                    "TRANSFERENCIA_IDCONTA",
                    "PRECOFECHAMENTO",
                    "IDTRANSFSALDO",
                    "DATAITEM",
                    "CONSOLIDADO"});
    linha("CONTA_APAGADOS", {"CODEMPRESA", "CODIGO", "IDCONTA", "DATA", "TIPO1", "TIPO4", "OPERACAO", "VALOR",
                             "FINO", "CODUSUARIOAPAGOU", "DATAAPAGOU", "HORARIOAPAGOU", "IDTRANSFSALDO",
                             "ESTORNADO", "PRECOFECHAMENTO"});
    linha("CONTA_HISTORICO", {"HISTORICO"});
    linha("CONTA_DATAID", {"CODIGO", "DTEMISSAO", "ITEM"});
    linha("CONTA_SALDO", {"CODEMPRESA", "CODPESSOA", "DEBITOREAL", "CREDITOREAL", "DEBITOFINO", "CREDITOFINO",
                          "SALDOREAL", "SALDOFINO", "TEM_CONSOLIDACAO"});
    // company, users, parameters, system
    linha("EMPRESA", {"CODEMPRESA", "FANTASIA", "RAZAO", "CNPJ", "LOGO", "ESLOGAN", "DATA_ULTIMAALTERACAO"});
    linha("USUARIO", {"CODEMPRESA", "CODUSUARIO", "USUARIO", "SENHA", "ATIVO", "DT_ULTIMO_ACESSO",
                      "AUDITORIA", "PRIMEIROACESSO"});
    linha("USUARIO_ACESSOS", {"CODEMPRESA", "CODUSUARIO", "MENU", "NOME_MENU", "ACESSO", "GRUPO", "VALOR"});
    linha("PARAMETROS",
          {"CODEMPRESA", "CODCONTACAIXA", "CONTA_CLIENTE_EXCLUIDA", "CONTA_REMESSSA_OURO", "PRECOMILPADRAO",
           "PARAMETRO1", "CONTA_FECHAMEMENTO", "PRECO_FECHAMENTO", "DATAMILPADRAO", "QTDCASASFINOANALISE",
           "CONTA_SALARIO", "CONTA_ZERAR", "ANLZUUSACONSULTA", "CONTA_TAXAOPS", "CONTA_TRANSFSALDO"});
    linha("SEQUENCIAS", {"CODEMPRESA", "TABELA", "CAMPO", "PROXIMO"});
    linha("AUDITORIA", {"CODAUDITORIA", "CODUSUARIO", "DATA", "HORARIO", "TERMINAL", "TABELA", "CONTEUDO",
                        "OPERACAO", "CODEMPRESA", "IDCONTA", "CODOPS"});
    linha("CONFIGURACOES", {"CODIGO", "VERSAODB"});
    linha("TEMP_REL", {"NOME", "CODIGO", "DESCRICAO", "DATA1", "DATA2", "TEXTO1", "TEXTO17"});
    // payment orders
    linha("OPS", {"CODEMPRESA", "CODOPS", "FAVORECIDO", "VALOR", "EMISSAO", "TAXA", "DEBITO_IDCONTA",
                  "CREDITO_IDCONTA", "SITUACAO", "TIPOPAGAMENTO", "FINO", "MIL", "PIXTIPO", "PIXCHAVE",
                  "DATADIGITACAO", "GEROULIQUIDACAO"});
    linha("OPS_APAGADOS", {"CODEMPRESA", "CODOPS", "CODUSUARIOAPAGOU", "HORAAPAGOU", "HORARIOAPAGOU", "TAXA",
                           "GEROULIQUIDACAO", "DATADIGITACAO"});
    linha("OPS_HISTORICO", {"CODEMPRESA", "CODHISTORICO", "DOCUMENTO"});
    linha("OPS_COMPROVANTE", {"CODIGO", "CODOPS", "CODEMPRESA", "COMPROVANTE", "NOMEARQUIVO"});
    linha("OPS_BANCO", {"BANCO"});
    linha("OPS_COMPRAOURO", {"COMPRAOURO"});
    linha("OPS_CIDADES", {"CIDADE"});
    linha("OPS_LIQUIDACAO", {"CODOPLIQUIDACAO", "CODEMPRESA", "NOME", "REMETENTE", "CPFCNPJ", "RGIE", "DATA",
                             "HORA", "CODUSUARIO", "NOTAFISCAL", "SITUACAO", "TOTAL"});
    linha("OPS_LIQUIDACAO_OPS", {"CODOPLIQUIDACAO", "CODOPS", "CODEMPRESA"});
    // assays and WhatsApp
    linha("ANALIZEOURO", {"CODEMPRESA", "IDANALIZE", "DATA", "HORARIO", "PESOREAL"});
    linha("ANALIZEOURO_APAGADOS",
          {"CODEMPRESA", "IDANALIZE", "CODUSUARIOAPAGOU", "DATAAPAGOU", "HORARIOAPAGOU"});
    linha("ANALIZEOURO_CLIENTES", {"CLIENTE"});
    linha("ANALIZEOURO_GARIMPOS", {"GARIMPO"});
    linha("WBOTCONTATO", {"ID"});
    linha("WBOTMENSAGEMAENVIAR", {"ID"});
    // An empty list only checks that the table exists.
    linha("WBOTATENDIMENTO", {});
    linha("WBOTATENDIMENTOPARAM", {});
    linha("WBOTCONVERSACONTATO", {});
}

// An empty column map means the table is absent, and the test fails before any column is checked.
// Otherwise each listed column must be present.
void TstSchema::tabelas() {
    QFETCH(QString, tabela);
    QFETCH(QStringList, colunas);
    db::Transaction t(base_->conexao());
    const auto campos = camposPorNome(t, tabela);
    QVERIFY2(!campos.isEmpty(), qPrintable("no table " + tabela));
    for (const QString& c : colunas)
        QVERIFY2(campos.contains(c), qPrintable(tabela + "." + c + " missing"));
}

// Here the layout must match exactly. The column count must be equal, so an added or dropped
// column fails. Each column is compared by position for its name, its type text as CamposTabela
// formats it, and its nullability.
void TstSchema::colunasETipos() {
    // Whole tables whose layout the services depend on, column by column, in order.
    struct Coluna {
        const char* nome;
        const char* tipo;
        bool notNull;
    };
    const QList<QPair<QString, QList<Coluna>>> tabelas{
        {"SEQUENCIAS",
         {{"CODEMPRESA", "VARCHAR(12)", true},
          {"TABELA", "VARCHAR(20)", true},
          {"CAMPO", "VARCHAR(20)", false},
          {"PROXIMO", "VARCHAR(12)", false}}},
        {"CONTA_SALDO",
         {{"CODEMPRESA", "VARCHAR(12)", true},
          {"CODPESSOA", "VARCHAR(12)", true},
          {"DEBITOREAL", "NUMERIC(15, 2)", true},
          {"CREDITOREAL", "NUMERIC(15, 2)", true},
          {"DEBITOFINO", "NUMERIC(15, 2)", true},
          {"CREDITOFINO", "NUMERIC(15, 2)", true},
          {"SALDOREAL", "NUMERIC(15, 2)", true},
          {"SALDOFINO", "NUMERIC(15, 2)", true},
          {"TEM_CONSOLIDACAO", "VARCHAR(1)", true}}},
        {"CONFIGURACOES", {{"CODIGO", "VARCHAR(12)", true}, {"VERSAODB", "INTEGER", false}}},
        {"OPS_LIQUIDACAO",
         {{"CODOPLIQUIDACAO", "VARCHAR(12)", true},
          {"CODEMPRESA", "VARCHAR(12)", true},
          {"NOME", "VARCHAR(120)", true},
          {"REMETENTE", "VARCHAR(120)", true},
          {"CPFCNPJ", "VARCHAR(20)", false},
          {"RGIE", "VARCHAR(20)", false},
          {"DATA", "DATE", true},
          {"HORA", "TIME", true},
          {"CODUSUARIO", "VARCHAR(12)", true},
          {"NOTAFISCAL", "VARCHAR(30)", false},
          {"SITUACAO", "INTEGER", true},
          {"TOTAL", "NUMERIC(15, 2)", true}}},
    };
    db::Transaction t(base_->conexao());
    for (const auto& [tabela, esperadas] : tabelas) {
        const QList<CampoTabela> campos = CamposTabela(t, tabela);
        // Fails before the loop when the counts differ, which keeps esperadas[i] in range inside
        // it.
        QCOMPARE(campos.size(), esperadas.size());
        for (int i = 0; i < campos.size(); ++i) {
            const QString onde = tabela + "." + esperadas[i].nome;
            QCOMPARE(campos[i].FIELD_NAME, QString(esperadas[i].nome));
            QVERIFY2(campos[i].FIELD_TYPE == esperadas[i].tipo,
                     qPrintable(onde + ": " + campos[i].FIELD_TYPE));
            // Nullability is compared as a bool: FIELD_NULL equal to "NOT NULL" must match
            // notNull, and any other text counts as nullable.
            QVERIFY2((campos[i].FIELD_NULL == "NOT NULL") == esperadas[i].notNull, qPrintable(onde));
        }
    }

    // EMPRESA: the widths the company row is read with, and the picture as a binary blob.
    const auto empresa = camposPorNome(t, "EMPRESA");
    // Only the listed EMPRESA columns are checked, so other columns may be added freely. BLOB
    // SUB_TYPE 0 is a binary blob.
    const QList<QPair<QString, QString>> larguras{{"CODEMPRESA", "VARCHAR(12)"},
                                                  {"FANTASIA", "VARCHAR(100)"},
                                                  {"RAZAO", "VARCHAR(100)"},
                                                  {"CNPJ", "VARCHAR(20)"},
                                                  {"UF", "VARCHAR(2)"},
                                                  {"FONE4", "VARCHAR(20)"},
                                                  {"EMAIL", "VARCHAR(50)"},
                                                  {"USB", "VARCHAR(15)"},
                                                  {"LOGO", "BLOB SUB_TYPE 0"},
                                                  {"ESLOGAN", "VARCHAR(50)"},
                                                  {"DATA_ULTIMAALTERACAO", "TIMESTAMP"}};
    for (const auto& [coluna, tipo] : larguras)
        QCOMPARE(empresa.value(coluna).FIELD_TYPE, tipo);

    // AUDITORIA: the description must hold the longest record description.
    QCOMPARE(camposPorNome(t, "AUDITORIA").value("CONTEUDO").FIELD_TYPE, QString("BLOB SUB_TYPE 1"));

    // The WhatsApp log keeps the message as sent, emoji included: a UTF8 text blob.
    const CampoTabela mensagem = camposPorNome(t, "WBOTMENSAGEMAENVIAR").value("MENSAGEM");
    // SUB_TYPE 1 is a text blob. The charset name is trimmed because the catalogue may return it
    // padded with blanks.
    QCOMPARE(mensagem.FIELD_TYPE, QString("BLOB SUB_TYPE 1"));
    QCOMPARE(mensagem.FIELD_CHARSET.trimmed(), QString("UTF8"));
}

// Checks each column listed in the reference file, found under the directory named by
// TARVO_SOURCE_DIR. If that variable is unset, the path starts at "/tests/...", and the open fails
// with that path in the message.
void TstSchema::colunasDaListaDeReferencia() {
    const QString arquivo = qEnvironmentVariable("TARVO_SOURCE_DIR") + "/tests/core/data/schema_columns.tsv";
    QFile f(arquivo);
    QVERIFY2(f.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(arquivo));
    db::Transaction t(base_->conexao());
    QHash<QString, QHash<QString, CampoTabela>> cache;
    int verificadas = 0;
    // Each data line is TABLE, COLUMN and TYPE separated by tabs. Blank lines, '#' comments, lines
    // with fewer than three fields and the header row whose first field is TABELA are skipped.
    while (!f.atEnd()) {
        const QString linha = QString::fromUtf8(f.readLine()).trimmed();
        if (linha.isEmpty() || linha.startsWith('#'))
            continue;
        const QStringList partes = linha.split('\t');
        if (partes.size() < 3 || partes[0] == "TABELA") // the header
            continue;
        const QString tabela = partes[0].trimmed();
        const QString coluna = partes[1].trimmed();
        const QString tipo = partes[2].trimmed();
        // Each table's columns are read once and cached, so the file costs one catalogue query per
        // table, not one per line.
        if (!cache.contains(tabela))
            cache.insert(tabela, camposPorNome(t, tabela));
        const auto& campos = cache[tabela];
        QVERIFY2(campos.contains(coluna), qPrintable(tabela + "." + coluna + " missing"));
        // The catalogue writes "NUMERIC(15, 2)"; the list may leave out the blank.
        QCOMPARE(campos[coluna].FIELD_TYPE.trimmed().replace(", ", ","), QString(tipo).replace(", ", ","));
        // Counts the lines checked; at least 20 are required, so an empty or cut-short file cannot
        // pass.
        ++verificadas;
    }
    QVERIFY(verificadas >= 20);
}

// CONFIGURACOES must hold exactly one row, code 000001, at esquema::VersaoAtual. Because that
// constant is pinned to 59, a schema version change must also update this test and the "000001:59"
// check in agrupadoIgualAComandoAComando.
void TstSchema::versao() {
    db::Transaction t(base_->conexao());
    db::Query q(t, "select codigo, versaodb from configuracoes");
    q.execute();
    QVERIFY(q.next());
    QCOMPARE(q.asString("CODIGO"), QString("000001"));
    QCOMPARE(q.asInt("VERSAODB"), qint64(esquema::VersaoAtual));
    QCOMPARE(esquema::VersaoAtual, 59);
    QVERIFY(!q.next());
}

// All writes happen in one transaction that is rolled back at the end, so base_ stays as built for
// the other slots. The triggers update CONTA_SALDO as each statement runs, and the last step
// checks that result against sp_recalcula_conta_saldo.
void TstSchema::saldoIncrementalIgualAoRecalculo() {
    db::Transaction t(base_->conexao());
    // Inserts one posting dated today plus dias, with tipo2, tipo3 and tipo4 fixed. A null valor
    // or fino is bound as an empty db::Value.
    const auto insere = [&](const QString& emp, const QString& id, int dias, const QString& conta,
                            const QString& tipo1, const char* valor, const char* fino) {
        db::Query q(
            t,
            "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
            " historico) values (:e, :id, current_date + cast(:dias as integer), :c, :t1, 'R', 'C', 'C',"
            " :v, :f, 'teste')");
        q.bind("e", emp).bind("id", id).bind("dias", qint64(dias)).bind("c", conta).bind("t1", tipo1);
        q.bind("v", valor ? db::Value(Decimal::fromString(QString(valor))) : db::Value{});
        q.bind("f", fino ? db::Value(Decimal::fromString(QString(fino))) : db::Value{});
        q.execute();
    };

    // Today and tomorrow, credit and debit, money and gold, two companies.
    insere("1", "1", 0, "100", "C", "1000.00", nullptr);
    insere("1", "2", 0, "100", "D", "250.50", nullptr);
    insere("1", "3", 0, "200", "C", nullptr, "12.34");
    insere("1", "4", 0, "200", "D", "0", "2.00");
    insere("2", "1", 0, "100", "C", "7.00", "0");
    insere("1", "5", 1, "100", "C", "500.00", nullptr);

    // Traced: 1/100 has a 1000.00 credit less a 250.50 debit today, giving 749.50. Tomorrow's
    // 500.00 credit stays out of the balance and only sets the flag. 1/200 has 12.34 gold credit
    // less 2.00 debit, giving 10.34. Company 2 is kept apart at 7.00.
    QMap<QString, Saldo> s = saldos(t);
    QCOMPARE(s.value("1/100").saldoReal, QString("749.50"));
    QCOMPARE(s.value("1/100").flag, QString("S")); // tomorrow's credit is waiting
    QCOMPARE(s.value("1/200").saldoFino, QString("10.34"));
    QCOMPARE(s.value("2/100").saldoReal, QString("7.00"));

    // Value changed, account changed, dates moved both ways, a change that touches no balance.
    executa(t, "update conta set valor = 300.00 where codempresa = '1' and idconta = '2'");
    executa(t, "update conta set codigo = '300' where codempresa = '1' and idconta = '4'");
    executa(t, "update conta set data = current_date + 1 where codempresa = '1' and idconta = '1'");
    executa(t, "update conta set data = current_date - 1 where codempresa = '1' and idconta = '5'");
    // Matches no row, because of 1 = 0; the next statement rewrites every company 1 row without
    // changing any amount. Neither may change a balance.
    executa(t, "update conta set tipo1 = 'C' where codempresa = '1' and idconta = '2' and 1 = 0");
    executa(t, "update conta set historico = historico where codempresa = '1'");
    s = saldos(t);
    // Traced: posting 5 moved to yesterday brings its 500.00, posting 2 now debits 300.00, and
    // posting 1 moved to tomorrow leaves the balance, giving 200.00. Posting 4, moved to account
    // 300, takes its 2.00 gold debit there, giving -2.00.
    QCOMPARE(s.value("1/100").saldoReal, QString("200.00"));
    QCOMPARE(s.value("1/300").saldoFino, QString("-2.00"));

    // Debit turned into credit, then deletions (a consolidated posting and the only future one).
    insere("1", "6", 0, "400", "D", "40.00", "1.50");
    executa(t, "update conta set tipo1 = 'C' where codempresa = '1' and idconta = '6'");
    executa(t, "delete from conta where codempresa = '1' and idconta = '3'");
    executa(t, "delete from conta where codempresa = '1' and idconta = '1'");
    insere("1", "7", 30, "200", "D", "0", "1.00");
    insere("1", "8", 0, "600", "X", "99.00", nullptr); // neither credit nor debit: no balance

    s = saldos(t);
    // Posting 6, turned from debit into credit, leaves 1/400 at +40.00 and +1.50. Deleting posting
    // 1, then the only future posting on 100, clears that account's flag. Posting 7, thirty days
    // ahead, is now 200's only posting, so 1/200 holds zeros flagged S. Posting 8, with tipo1 X,
    // makes no 1/600 row.
    QCOMPARE(s.value("1/100").flag, QString("N"));
    QCOMPARE(s.value("1/200").flag, QString("S"));
    QCOMPARE(s.value("1/400").saldoReal, QString("40.00"));
    QCOMPARE(s.value("1/400").saldoFino, QString("1.50"));
    QVERIFY(!s.contains("1/600"));

    // Every posting's CONSOLIDADO agrees with its date.
    {
        // CONSOLIDADO must be N for postings dated after today and S for the rest, on every row
        // after all the moves and inserts.
        db::Query q(t, "select count(*) as n from conta"
                       " where consolidado <> case when data > current_date then 'N' else 'S' end");
        q.execute();
        QVERIFY(q.next());
        QCOMPARE(q.asInt("N"), qint64(0));
    }

    // Balances as the triggers left them, minus leftover zero rows of accounts without postings,
    // are compared with what the procedure recomputes from the same postings in the same
    // transaction.
    const QSet<QString> comLancamentos = contasComLancamentos(t);
    const QMap<QString, Saldo> incremental = semZeradas(saldos(t), comLancamentos);
    executa(t, "execute procedure sp_recalcula_conta_saldo");
    const QMap<QString, Saldo> recalculado = semZeradas(saldos(t), comLancamentos);
    QVERIFY2(incremental == recalculado, qPrintable("incremental: " + descreve(incremental) +
                                                    "\nrecalculated: " + descreve(recalculado)));
    // 1/100, 1/200 (only a future posting left: zeros, flagged), 1/300, 1/400 and 2/100.
    QCOMPARE(recalculado.size(), 5);
    // Undoes the postings and every balance change, the recalculation included.
    t.rollback();
}

// Creates a QCoreApplication and runs the slots. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
