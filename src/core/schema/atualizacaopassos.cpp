// The upgrade steps 2 to 59 (there is no step 26). Objects that a new database also has
// (tables, keys, triggers and procedures) are created from the text of the baseline script, so
// an upgraded database and a new one cannot drift apart.

#include "core/schema/atualizacaobd.h"
#include "core/udm.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace {

using A = AtualizadorBD;

const QString V1 = QStringLiteral("varchar(1)");
const QString V12 = QStringLiteral("VARCHAR(12)");

// Fills a column just added with its first value, on the rows that have none yet.
void preenche(A& a, const QString& tabela, const QString& campo, const QString& valor) {
    // The WHERE clause limits the fill to rows still NULL, so a rerun leaves values already set
    // untouched. It runs through ExecutaScript, so a refusal is logged and the step goes on. For
    // example, step 21 sets 'S' only on PARAMETROS rows whose MOSTRAAVULSOFECHAMENTO is NULL.
    a.ExecutaScript(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 IS NULL").arg(tabela, campo, valor));
}

// The sequence is created only when the catalogue lacks it, so running the step again does not
// issue a CREATE that the server would refuse.
void criaGerador(A& a, const QString& nome) {
    if (!a.ExisteGerador(nome))
        a.ExecutaScript(QStringLiteral("CREATE SEQUENCE %1 START WITH 0 INCREMENT BY 1").arg(nome));
}

// The second lookup turns a refused CREATE into a stop. CriaDoBaseline only logs a refusal, and
// the statements after it in the step need the table to exist.
void criaTabelaBaseline(A& a, const QString& tabela) {
    if (!a.ExisteTabela(tabela)) {
        a.CriaDoBaseline(QStringLiteral("TABLE"), tabela);
        if (!a.ExisteTabela(tabela))
            throw std::runtime_error(QStringLiteral("Não foi possível criar a tabela %1.").arg(tabela).toStdString());
    }
}

// The constraint is looked up by name only. When a constraint with that name exists, nothing runs,
// whatever its definition is.
void criaConstraint(A& a, const QString& nome, const QString& tabela, const QString& definicao) {
    if (!a.ExisteConstraint(nome))
        a.ExecutaScript(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3").arg(tabela, nome, definicao));
}

// Widens to VARCHAR(60) the text columns of `tabela` made on the domain `dominio`.
void alargaDominio(A& a, const QString& dominio, const QString& tabela) {
    // The column names are read first, in a read-only transaction that ends with the inner block.
    // Each ALTER after that commits on its own through ExecutaScript.
    QStringList campos;
    {
        db::Transaction t(a.conexao(), {.readOnly = true});
        db::Query q(t, QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) AS CAMPO FROM RDB$RELATION_FIELDS RF "
                                      "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                      "WHERE RF.RDB$FIELD_SOURCE = :D AND RF.RDB$RELATION_NAME = :T "
                                      "AND F.RDB$FIELD_TYPE = 37 AND F.RDB$CHARACTER_LENGTH < 60"));
        // The domain and table names are bound as given. They must match the catalogue's stored
        // text, upper case included.
        q.bind("D", dominio);
        q.bind("T", tabela);
        q.execute();
        while (q.next())
            campos << q.asString("CAMPO");
    }
    // Only columns shorter than 60 pass the query. A rerun after a partial widening therefore
    // finds just the columns still pending.
    for (const QString& c : campos)
        a.ExecutaScript(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE VARCHAR(60)").arg(tabela, c));
}

// Steps 11 and 12: the old document, ticket and bank columns go. A document column that is
// already text keeps its values (it becomes VARCHAR(200) at step 29).
void trocaDocumento(A& a, const QString& tabela) {
    // TipoCampo returns empty text for a missing column, so nothing is dropped then. A VARCHAR
    // column is kept. Any other type, such as INTEGER, is dropped with its values before the
    // varchar(20) column is added.
    const QString tipo = a.TipoCampo(tabela, QStringLiteral("DOCUMENTO"));
    if (!tipo.isEmpty() && !tipo.startsWith(QLatin1String("VARCHAR")))
        a.ApagaCampo(tabela, QStringLiteral("DOCUMENTO"));
    a.ApagaCampo(tabela, QStringLiteral("TICKET"));
    a.ApagaCampo(tabela, QStringLiteral("CODBANCO"));
    a.CriaCampo(tabela, QStringLiteral("DOCUMENTO"), QStringLiteral("varchar(20)"));
}

// VARCHAR(n) -> VARCHAR(200) in place; any other type through a copy column.
void alargaDocumento(A& a, const QString& tabela) {
    // Traced: "VARCHAR(20)" matches and 20 < 200, so the column is widened in place.
    // "VARCHAR(250)" is left alone. "INTEGER" goes through the DOCNEW copy. An empty type with
    // DOCNEW present resumes a conversion that stopped after the drop. An empty type and no DOCNEW
    // does nothing.
    const QString tipo = a.TipoCampo(tabela, QStringLiteral("DOCUMENTO"));
    // The pattern is anchored at the start of the type text and captures the length digits. Being
    // static, it is compiled once for all three tables.
    static const QRegularExpression re(QStringLiteral(R"(^VARCHAR\((\d+)\))"));
    const auto m = re.match(tipo);
    if (m.hasMatch()) {
        if (m.captured(1).toInt() < 200)
            a.ExecutaScript(QStringLiteral("ALTER TABLE %1 ALTER COLUMN DOCUMENTO TYPE VARCHAR(200)").arg(tabela));
    } else if (!tipo.isEmpty() || a.ExisteCampo(tabela, QStringLiteral("DOCNEW"))) {
        // Position 0 leaves the rebuilt column last, and true drops DOCNEW once the values are
        // checked.
        a.Converte(tabela, {{QStringLiteral("DOCUMENTO"), QStringLiteral("DOCNEW"), QStringLiteral("VARCHAR(200)"), 0, true}});
    }
}

// This is the step 47 CONTA trigger. It gives a posting its IDCONTA from GEN_CONTA_ID when none is
// set. It also adds a non-empty HISTORICO to CONTA_HISTORICO when that text is not there yet, so
// the table holds each history once.
const char* const TriggerConta47 = R"(CREATE OR ALTER TRIGGER CONTA_BI0 FOR CONTA
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  IF (NEW.IDCONTA IS NULL) THEN
    NEW.IDCONTA = GEN_ID(GEN_CONTA_ID, 1);
  IF (NEW.HISTORICO <> '' AND
      NOT EXISTS(SELECT 1 FROM CONTA_HISTORICO WHERE HISTORICO = NEW.HISTORICO)) THEN
    INSERT INTO CONTA_HISTORICO (HISTORICO) VALUES (NEW.HISTORICO);
END)";

// The day number: yyyymmdd followed by the posting's number within its day (7 digits). A
// posting without a date gets none (the day table needs a date).
const char* const TriggerConta56 = R"(CREATE OR ALTER TRIGGER CONTA_BI0 FOR CONTA
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
  DECLARE VARIABLE V_ITEM BIGINT;
BEGIN
  IF (NEW.IDCONTA IS NULL) THEN
    NEW.IDCONTA = GEN_ID(GEN_CONTA_ID, 1);
  IF (COALESCE(NEW.HISTORICO, '') <> '' AND
      NOT EXISTS(SELECT 1 FROM CONTA_HISTORICO WHERE HISTORICO = NEW.HISTORICO)) THEN
    INSERT INTO CONTA_HISTORICO (HISTORICO) VALUES (NEW.HISTORICO);
  IF (NEW.DATAITEM IS NULL AND NEW.DATA IS NOT NULL) THEN
  BEGIN
    V_ITEM = NULL;
    SELECT MAX(ITEM) FROM CONTA_DATAID WHERE DTEMISSAO = NEW.DATA INTO :V_ITEM;
    V_ITEM = COALESCE(V_ITEM, 0) + 1;
    UPDATE CONTA_DATAID SET ITEM = :V_ITEM WHERE DTEMISSAO = NEW.DATA;
    IF (ROW_COUNT = 0) THEN
      INSERT INTO CONTA_DATAID (CODIGO, DTEMISSAO, ITEM)
      VALUES (GEN_ID(GEN_CONTA_DATAID_ID, 1), NEW.DATA, :V_ITEM);
    NEW.DATAITEM = CAST(EXTRACT(YEAR FROM NEW.DATA) AS BIGINT) * 100000000000
                 + CAST(EXTRACT(MONTH FROM NEW.DATA) AS BIGINT) * 1000000000
                 + CAST(EXTRACT(DAY FROM NEW.DATA) AS BIGINT) * 10000000
                 + V_ITEM;
  END
END)";

// The order matters. FINO_DOUBLE must exist before oversized FINO values move into it, and the
// move must come before CONTA is converted, so the conversion's copy never meets them. For
// example, a FINO of -2000000000000000 has ABS above 999999999999999. It goes whole to
// FINO_DOUBLE, and FINO becomes 0.
void passo34(A& a) {
    a.ConverteCamposFloat(QStringLiteral("ANALIZEOURO"));
    a.ConverteCamposFloat(QStringLiteral("ANALIZEOURO_APAGADOS"));
    for (const QString& t : {QStringLiteral("CONTA"), QStringLiteral("CONTA_APAGADOS")})
        a.CriaCampo(t, QStringLiteral("FINO_DOUBLE"), QStringLiteral("DOUBLE PRECISION"));
    for (const QString& c : {QStringLiteral("TAXA"), QStringLiteral("FINO"), QStringLiteral("MIL")})
        a.CriaCampo(QStringLiteral("OPS_APAGADOS"), c, QStringLiteral("DOUBLE PRECISION"));
    // Fine gold beyond NUMERIC(15,2), of either sign, moves whole into FINO_DOUBLE.
    for (const QString& t : {QStringLiteral("CONTA"), QStringLiteral("CONTA_APAGADOS")})
        a.ExecutaObrigatorio(
            QStringLiteral("UPDATE %1 SET FINO_DOUBLE = FINO, FINO = 0 WHERE ABS(FINO) > 999999999999999").arg(t));
    a.ConverteCamposFloat(QStringLiteral("CONTA"));
    a.ConverteCamposFloat(QStringLiteral("CONTA_APAGADOS"));
    // OPS_IDX5 is dropped before the OPS columns are rebuilt and made again on VALOR afterwards,
    // so no index of it stands on OPS during the conversion.
    a.ApagaIndice(QStringLiteral("OPS_IDX5"));
    // A row whose FINO, cast to text, contains '+' (as an exponent form like 1E+20 does) gets
    // TAXA, FINO and MIL all set to 0 before the conversion. This runs through ExecutaObrigatorio,
    // so a failure stops the step before any column is dropped.
    for (const QString& t : {QStringLiteral("OPS"), QStringLiteral("OPS_APAGADOS")})
        a.ExecutaObrigatorio(QStringLiteral("UPDATE %1 SET TAXA = 0, FINO = 0, MIL = 0 "
                                            "WHERE position('+' in cast(FINO as varchar(50))) > 0")
                                 .arg(t));
    a.ConverteCamposFloat(QStringLiteral("OPS"));
    a.ConverteCamposFloat(QStringLiteral("OPS_APAGADOS"));
    a.CriaIndice(QStringLiteral("OPS_IDX5"), QStringLiteral("OPS"), QStringLiteral("VALOR"));
}

// The step adds the plain columns first. It then builds the tables from the baseline, then the
// generators and triggers, and finally the keys. A key or trigger naming a table not yet made
// would be refused.
void passo36(A& a) {
    a.CriaCampo(QStringLiteral("ANALIZEOURO_APAGADOS"), QStringLiteral("PRECOFECHAMENTO"), QStringLiteral("NUMERIC(15,2)"));
    a.CriaCampo(QStringLiteral("ANALIZEOURO_APAGADOS"), QStringLiteral("PRECOFECHAMENTO_OLD"), QStringLiteral("FLOAT"));
    a.CriaCampo(QStringLiteral("OPS"), QStringLiteral("DATADIGITACAO"), QStringLiteral("DATE DEFAULT current_date"));
    for (const QString& c : {QStringLiteral("CODUSUARIO"), QStringLiteral("DEBITO_IDCONTA"), QStringLiteral("CREDITO_IDCONTA")})
        a.CriaCampo(QStringLiteral("OPS_APAGADOS"), c, V12);
    a.CriaCampo(QStringLiteral("OPS_APAGADOS"), QStringLiteral("GEROULIQUIDACAO"), QStringLiteral("VARCHAR(1)"));
    a.CriaCampo(QStringLiteral("OPS_APAGADOS"), QStringLiteral("DATADIGITACAO"), QStringLiteral("DATE DEFAULT current_date"));

    // The first table's key column is CODPESSOABLOQUSUARIO. The five after it all use ID, which is
    // why the loop below skips only the first entry.
    const QStringList tabelas = {QStringLiteral("PESSOABLOQUSUARIO"),   QStringLiteral("WBOTATENDIMENTO"),
                                 QStringLiteral("WBOTATENDIMENTOPARAM"), QStringLiteral("WBOTCONTATO"),
                                 QStringLiteral("WBOTCONVERSACONTATO"),  QStringLiteral("WBOTMENSAGEMAENVIAR")};
    for (const QString& t : tabelas)
        criaTabelaBaseline(a, t);
    for (const QString& g : {QStringLiteral("GEN_ANALIZEOURO_ID"), QStringLiteral("GEN_PESSOABLOQUSUARIO_ID"),
                             QStringLiteral("GEN_WBOTATENDIMENTO_ID"), QStringLiteral("GEN_WBOTATENDIMENTOPARAM_ID"),
                             QStringLiteral("GEN_WBOTCONTATO_ID"), QStringLiteral("GEN_WBOTCONVERSACONTATO_ID"),
                             QStringLiteral("GEN_WBOTMENSAGEMAENVIAR_ID")})
        criaGerador(a, g);
    // The baseline trigger texts are CREATE OR ALTER statements, so a rerun replaces them rather
    // than failing on an existing trigger.
    for (const QString& t : {QStringLiteral("ANALIZEOURO_BI0"), QStringLiteral("PESSOABLOQUSUARIO_BI0"),
                             QStringLiteral("WBOTATENDIMENTO_BI"), QStringLiteral("WBOTATENDIMENTO_BU0"),
                             QStringLiteral("WBOTATENDIMENTOPARAM_BI"), QStringLiteral("WBOTCONTATO_BI"),
                             QStringLiteral("WBOTCONVERSACONTATO_BI"), QStringLiteral("WBOTMENSAGEMAENVIAR_BI")})
        a.CriaDoBaseline(QStringLiteral("TRIGGER"), t);

    // Keys of tables that an older program made without them (a new table has them already).
    criaConstraint(a, QStringLiteral("PK_PESSOABLOQUSUARIO"), QStringLiteral("PESSOABLOQUSUARIO"),
                   QStringLiteral("PRIMARY KEY (CODPESSOABLOQUSUARIO)"));
    for (const QString& t : tabelas.mid(1))
        criaConstraint(a, QStringLiteral("PK_") + t, t, QStringLiteral("PRIMARY KEY (ID)"));
    // This key points at OPS (CODEMPRESA, CODOPS), so it is refused if OPS_LIQUIDACAO_OPS holds
    // orders missing from OPS. The refusal is logged and the step goes on.
    criaConstraint(a, QStringLiteral("FK_OPS_LIQUIDACAO_OPS_2"), QStringLiteral("OPS_LIQUIDACAO_OPS"),
                   QStringLiteral("FOREIGN KEY (CODEMPRESA, CODOPS) REFERENCES OPS (CODEMPRESA, CODOPS)"));
    criaConstraint(a, QStringLiteral("FK_PESSOABLOQUSUARIO_1"), QStringLiteral("PESSOABLOQUSUARIO"),
                   QStringLiteral("FOREIGN KEY (CODPESSOA, CODEMPRESA) REFERENCES PESSOAS (CODPESSOA, CODEMPRESA)"));
    criaConstraint(a, QStringLiteral("FK_WBOTCONVERSACONTATO_1"), QStringLiteral("WBOTCONVERSACONTATO"),
                   QStringLiteral("FOREIGN KEY (WBOTCONTATO_ID) REFERENCES WBOTCONTATO (ID)"));
    criaConstraint(a, QStringLiteral("FK_WBOTMENSAGEMAENVIAR_1"), QStringLiteral("WBOTMENSAGEMAENVIAR"),
                   QStringLiteral("FOREIGN KEY (WBOTCONTATO_ID) REFERENCES WBOTCONTATO (ID)"));
    criaConstraint(a, QStringLiteral("UNQ1_WBOTATENDIMENTOPARAM"), QStringLiteral("WBOTATENDIMENTOPARAM"),
                   QStringLiteral("UNIQUE (WBOTATENDIMENTO_ID, ITEM)"));
}

// The objects are made in this order: the CONTA_SALDO table, the CONSOLIDADO column, the two
// SP_ATUALIZA procedures, the five CONTA triggers, then the recalculation and consolidation
// procedures. The rebuild below needs all of them in place.
void passo59(A& a) {
    criaTabelaBaseline(a, QStringLiteral("CONTA_SALDO"));
    // NOT NULL with DEFAULT 'N' gives the new column a value the server can apply to every
    // existing CONTA row.
    a.CriaCampo(QStringLiteral("CONTA"), QStringLiteral("CONSOLIDADO"), QStringLiteral("VARCHAR(1) DEFAULT 'N' NOT NULL"));
    a.CriaDoBaseline(QStringLiteral("PROCEDURE"), QStringLiteral("SP_ATUALIZA_CONTA_SALDO"));
    a.CriaDoBaseline(QStringLiteral("PROCEDURE"), QStringLiteral("SP_ATUALIZA_FLAG_CONTA_SALDO"));
    for (const QString& t : {QStringLiteral("CONTA_BI0"), QStringLiteral("CONTA_AI0"), QStringLiteral("CONTA_BU0"),
                             QStringLiteral("CONTA_AU0"), QStringLiteral("CONTA_AD0")})
        a.CriaDoBaseline(QStringLiteral("TRIGGER"), t);
    a.CriaDoBaseline(QStringLiteral("PROCEDURE"), QStringLiteral("SP_RECALCULA_CONTA_SALDO"));
    a.CriaDoBaseline(QStringLiteral("PROCEDURE"), QStringLiteral("SP_CONSOLIDA_CONTA"));

    // The balances rebuilt once with the update triggers off; each switch committed before
    // the recalculation sees it, and the triggers come back on whatever happens.
    a.ExecutaObrigatorio(QStringLiteral("ALTER TRIGGER CONTA_BU0 INACTIVE"));
    a.ExecutaObrigatorio(QStringLiteral("ALTER TRIGGER CONTA_AU0 INACTIVE"));
    // Each ALTER TRIGGER above is committed on its own, so the recalculation already runs with
    // both update triggers inactive.
    try {
        a.ExecutaObrigatorio(QStringLiteral("EXECUTE PROCEDURE SP_RECALCULA_CONTA_SALDO"));
    } catch (...) {
        // These run through ExecutaScript, which logs a refusal instead of raising. The
        // recalculation's own error is therefore the one rethrown. Step 59's number is not
        // written, so the next start runs the whole step again.
        a.ExecutaScript(QStringLiteral("ALTER TRIGGER CONTA_BU0 ACTIVE"));
        a.ExecutaScript(QStringLiteral("ALTER TRIGGER CONTA_AU0 ACTIVE"));
        throw;
    }
    // On success the triggers are switched back through ExecutaObrigatorio, so a refusal here
    // stops the upgrade before the step's number is written.
    a.ExecutaObrigatorio(QStringLiteral("ALTER TRIGGER CONTA_BU0 ACTIVE"));
    a.ExecutaObrigatorio(QStringLiteral("ALTER TRIGGER CONTA_AU0 ACTIVE"));
}

} // namespace

// Builds the default step table, keyed by step number, which AtualizaBancoDados runs in ascending
// order. Each lambda captures only values, such as the PARAMETROS name P, so the map can be copied
// into `passos` and outlive this call.
std::map<int, AtualizadorBD::Passo> AtualizadorBD::passosPadrao() {
    std::map<int, Passo> p;
    const QString P = QStringLiteral("PARAMETROS");
    p[2] = [](A& a) { a.CriaCampo(QStringLiteral("PESSOAS"), QStringLiteral("CODUSUARIO"), V12); };
    // No statement runs here. The catalogue statement is only saved to a per-try file in SqlLog
    // with its note, and the step then counts as done.
    p[3] = [](A& a) {
        // The server's catalogue is not written by hand: the domain's sub-type stays as it is.
        a.RegistraErro(QStringLiteral("UPDATE RDB$FIELDS SET RDB$FIELD_SUB_TYPE = 0 WHERE RDB$FIELD_NAME = 'RDB$375'"),
                       QStringLiteral("Não aplicável: o catálogo do servidor não é alterado diretamente."), true);
    };
    p[4] = [](A& a) { a.ApagaCampo(QStringLiteral("USUARIO"), QStringLiteral("EDITACODIGOEMPRESA")); };
    p[5] = [P](A& a) { a.CriaCampo(P, QStringLiteral("DATAMILPADRAO"), QStringLiteral("DATE")); };
    // CriaCampo's result says whether the column was made on this run. Version 6 is written as
    // soon as the column exists, before the default and the fill.
    p[6] = [](A& a) {
        const bool novo =
            a.CriaCampo(QStringLiteral("EMPRESA"), QStringLiteral("DATA_ULTIMAALTERACAO"), QStringLiteral("TIMESTAMP"));
        a.GravaVersaoBD(6);
        a.ExecutaSQLParse(QStringLiteral("ALTER TABLE EMPRESA ALTER COLUMN DATA_ULTIMAALTERACAO SET DEFAULT current_timestamp"));
        // The timestamp fill happens only on the run that created the column, so dates already
        // recorded in EMPRESA are never overwritten.
        if (novo)
            preenche(a, QStringLiteral("EMPRESA"), QStringLiteral("DATA_ULTIMAALTERACAO"), QStringLiteral("current_timestamp"));
    };
    p[7] = [P](A& a) {
        a.CriaCampo(P, QStringLiteral("EDITATEORANALIZE"), V1);
        a.CriaCampo(P, QStringLiteral("UTILIZACOTACAOANALIZE"), V1);
    };
    p[8] = [](A& a) {
        a.CriaCampo(QStringLiteral("CONTA"), QStringLiteral("DEBITO_IDCONTA"), QStringLiteral("varchar(12)"));
        a.CriaCampo(QStringLiteral("CONTA"), QStringLiteral("CREDITO_IDCONTA"), QStringLiteral("varchar(12)"));
    };
    p[9] = [](A& a) {
        a.CriaCampo(QStringLiteral("OPS"), QStringLiteral("TAXA"), QStringLiteral("DOUBLE PRECISION"));
        for (const QString& c : {QStringLiteral("DEBITO_IDCONTA"), QStringLiteral("CREDITO_IDCONTA"),
                                 QStringLiteral("DEBITO_CODIGO"), QStringLiteral("CREDITO_CODIGO")})
            a.CriaCampo(QStringLiteral("OPS"), c, QStringLiteral("varchar(12)"));
    };
    // The domain is named by its catalogue name as it stands. Only OPS columns on that domain,
    // shorter than 60, are widened.
    p[10] = [](A& a) { alargaDominio(a, QStringLiteral("RDB$6"), QStringLiteral("OPS")); };
    // The order's document column is replaced first, then the address, situation and payment-type
    // columns are added.
    p[11] = [](A& a) {
        trocaDocumento(a, QStringLiteral("OPS"));
        a.CriaCampo(QStringLiteral("OPS"), QStringLiteral("ENDERECO"), QStringLiteral("varchar(60)"));
        a.CriaCampo(QStringLiteral("OPS"), QStringLiteral("SITUACAO"), QStringLiteral("integer"));
        a.CriaCampo(QStringLiteral("OPS"), QStringLiteral("TIPOPAGAMENTO"), QStringLiteral("integer"));
    };
    // OPS_APAGADOS follows the same changes as OPS in steps 9 to 11, on its own domain name.
    p[12] = [](A& a) {
        const QString t = QStringLiteral("OPS_APAGADOS");
        alargaDominio(a, QStringLiteral("RDB$309"), t);
        a.CriaCampo(t, QStringLiteral("TAXA"), QStringLiteral("DOUBLE PRECISION"));
        a.CriaCampo(t, QStringLiteral("DEBITO_CODIGO"), QStringLiteral("varchar(12)"));
        a.CriaCampo(t, QStringLiteral("CREDITO_CODIGO"), QStringLiteral("varchar(12)"));
        trocaDocumento(a, t);
        a.CriaCampo(t, QStringLiteral("SITUACAO"), QStringLiteral("integer"));
        a.CriaCampo(t, QStringLiteral("TIPOPAGAMENTO"), QStringLiteral("integer"));
        a.CriaCampo(t, QStringLiteral("ENDERECO"), QStringLiteral("varchar(60)"));
    };
    p[13] = [](A& a) { a.CriaCampo(QStringLiteral("CONTA"), QStringLiteral("COTACAO"), QStringLiteral("FLOAT")); };
    p[14] = [](A& a) {
        // Each table comes from the baseline text, and the step stops if one still does not exist
        // after the attempt.
        criaTabelaBaseline(a, QStringLiteral("OPS_BANCO"));
        criaTabelaBaseline(a, QStringLiteral("OPS_COMPRAOURO"));
        criaTabelaBaseline(a, QStringLiteral("OPS_CIDADES"));
    };
    // The INSERT seeds each list with the distinct non-blank values OPS already uses. NOT EXISTS
    // skips values the list holds, so a rerun adds nothing twice. For example, BANCO values 'X',
    // 'X' and ' ' give one row, 'X'.
    p[15] = [](A& a) {
        // The lists offered by the order screens start with the values the orders already use.
        for (const auto& [lista, campo] : {std::pair{QStringLiteral("OPS_COMPRAOURO"), QStringLiteral("COMPRAOURO")},
                                           std::pair{QStringLiteral("OPS_BANCO"), QStringLiteral("BANCO")},
                                           std::pair{QStringLiteral("OPS_CIDADES"), QStringLiteral("CIDADE")}})
            a.ExecutaScript(QStringLiteral("INSERT INTO %1 (%2) SELECT DISTINCT O.%2 FROM OPS O "
                                           "WHERE O.%2 IS NOT NULL AND TRIM(O.%2) <> '' "
                                           "AND NOT EXISTS (SELECT 1 FROM %1 L WHERE L.%2 = O.%2)")
                                .arg(lista, campo));
    };
    p[16] = [P](A& a) { a.CriaCampo(P, QStringLiteral("OPS_USACONTADEBITO"), V1); };
    p[17] = [](A& a) {
        a.CriaCampo(QStringLiteral("OPS"), QStringLiteral("FINO"), QStringLiteral("FLOAT"));
        a.CriaCampo(QStringLiteral("OPS"), QStringLiteral("MIL"), QStringLiteral("FLOAT"));
    };
    p[18] = [](A& a) { a.CriaCampo(QStringLiteral("CONTA"), QStringLiteral("CODOPS"), V12); };
    p[19] = [](A& a) { a.CriaCampo(QStringLiteral("OPS"), QStringLiteral("BAIRRO"), QStringLiteral("varchar(60)")); };
    p[20] = [](A& a) { a.CriaCampo(QStringLiteral("OPS_APAGADOS"), QStringLiteral("BAIRRO"), QStringLiteral("varchar(60)")); };
    p[21] = [P](A& a) {
        a.CriaCampo(P, QStringLiteral("MOSTRAAVULSOFECHAMENTO"), V1);
        preenche(a, P, QStringLiteral("MOSTRAAVULSOFECHAMENTO"), QStringLiteral("'S'"));
    };
    p[22] = [P](A& a) {
        a.CriaCampo(P, QStringLiteral("IMPTICKETOPS"), V1);
        a.CriaCampo(P, QStringLiteral("IMPTICKETCONTA"), V1);
    };
    p[23] = [](A& a) { a.CriaCampo(QStringLiteral("PESSOAS"), QStringLiteral("FORNECEDOR_CODPESSOA"), QStringLiteral("varchar(12)")); };
    p[24] = [P](A& a) { a.CriaCampo(P, QStringLiteral("EDITAGRAMAFUNDIDOANALIZE"), V1); };
    p[25] = [P](A& a) {
        a.CriaCampo(P, QStringLiteral("USASUBTOTALPESQUISA"), V1);
        preenche(a, P, QStringLiteral("USASUBTOTALPESQUISA"), QStringLiteral("'S'"));
    };
    // Both tables are checked before either is dropped, so a filled table stops the step with
    // nothing lost. The step number stays unwritten until the tables are emptied.
    p[27] = [](A& a) {
        // The liquidation tables are made anew; rows in them are never thrown away.
        for (const QString& t : {QStringLiteral("OPS_LIQUIDACAO_OPS"), QStringLiteral("OPS_LIQUIDACAO")})
            if (a.ExisteTabela(t) && a.ContaLinhas(t) > 0)
                throw std::runtime_error(
                    QStringLiteral("A tabela %1 tem registros e não pode ser recriada. Esvazie-a ou copie-a e "
                                   "inicie o sistema novamente.")
                        .arg(t)
                        .toStdString());
        // OPS_LIQUIDACAO_OPS is dropped before OPS_LIQUIDACAO and is made again after it, the
        // reverse order.
        a.ApagaTabela(QStringLiteral("OPS_LIQUIDACAO_OPS"));
        a.ApagaTabela(QStringLiteral("OPS_LIQUIDACAO"));
        criaTabelaBaseline(a, QStringLiteral("OPS_LIQUIDACAO"));
        criaTabelaBaseline(a, QStringLiteral("OPS_LIQUIDACAO_OPS"));
    };
    p[28] = [P](A& a) {
        // The fill and the version write happen only when the column is new. A column already
        // present leaves its rows and the step's number to the normal end of the step.
        if (a.CriaCampo(P, QStringLiteral("CONTALANCOUROSEMTEOR"), V1)) {
            preenche(a, P, QStringLiteral("CONTALANCOUROSEMTEOR"), QStringLiteral("'N'"));
            a.GravaVersaoBD(28);
        }
    };
    p[29] = [](A& a) {
        // These are grid layout files in the program folder. Their removal result is ignored, so a
        // file that is not there is no error.
        for (const char* f : {"GridPesqOPFavorecidos.ini", "GridPesqOPFavorecidosOri.ini", "GridPesqOP.ini",
                              "GridPesqOPOri.ini"})
            QFile::remove(a.pastaPrograma() + QString::fromLatin1(f));
        for (const QString& t : {QStringLiteral("OPS"), QStringLiteral("OPS_APAGADOS"), QStringLiteral("OPS_HISTORICO")})
            alargaDocumento(a, t);
        // VALOR is rebuilt as DOUBLE PRECISION through the VALORNEW copy and moved to position 9
        // among CONTA's columns.
        a.Converte(QStringLiteral("CONTA"),
                   {{QStringLiteral("VALOR"), QStringLiteral("VALORNEW"), QStringLiteral("DOUBLE PRECISION"), 9, true}});
        a.CriaCampo(QStringLiteral("OPS"), QStringLiteral("PIXTIPO"), QStringLiteral("INTEGER"));
        a.CriaCampo(QStringLiteral("OPS"), QStringLiteral("PIXCHAVE"), QStringLiteral("varchar(200)"));
    };
    p[30] = [](A& a) { a.ConverteParametrosNumeric(); };
    p[31] = [](A& a) {
        a.CriaCampo(QStringLiteral("CONTA"), QStringLiteral("SUBTOTALR"), QStringLiteral("DOUBLE PRECISION"));
        a.CriaCampo(QStringLiteral("CONTA"), QStringLiteral("SUBTOTALO"), QStringLiteral("DOUBLE PRECISION"));
    };
    p[32] = [](A& a) {
        criaTabelaBaseline(a, QStringLiteral("OPS_COMPROVANTE"));
        criaGerador(a, QStringLiteral("GEN_OPS_COMPROVANTE_ID"));
        if (!a.ExisteTrigger(QStringLiteral("OPS_COMPROVANTE_BI")))
            a.CriaDoBaseline(QStringLiteral("TRIGGER"), QStringLiteral("OPS_COMPROVANTE_BI"));
    };
    p[33] = [P](A& a) {
        // The column list is read in a read-only transaction that is rolled back before the
        // conversion. The conversion then runs its own statements, each in its own transaction.
        db::Transaction t(a.conexao(), {.readOnly = true});
        bool decimal = false;
        for (const CampoTabela& c : CamposTabela(t, P))
            decimal = decimal || c.FIELD_TYPE.contains(QLatin1String("DECIMAL"));
        t.rollback();
        if (decimal)
            a.ConverteParametrosNumeric();
    };
    p[34] = passo34;
    // The DEFAULT covers new rows. The fill sets 'N' on the existing rows left NULL.
    p[35] = [](A& a) {
        a.CriaCampo(QStringLiteral("CONTA"), QStringLiteral("IDCONTA_ESTORNO"), V12);
        a.CriaCampo(QStringLiteral("CONTA"), QStringLiteral("ESTORNADO"), QStringLiteral("VARCHAR(1) DEFAULT 'N'"));
        preenche(a, QStringLiteral("CONTA"), QStringLiteral("ESTORNADO"), QStringLiteral("'N'"));
    };
    p[36] = passo36;
    p[37] = [P](A& a) {
        for (const QString& t : {QStringLiteral("ANALIZEOURO"), QStringLiteral("ANALIZEOURO_APAGADOS")}) {
            // TOTALINFORMADO is copied from TOTALPAGO only on the run that created it, and through
            // ExecutaObrigatorio, so a failed copy stops the step.
            if (a.CriaCampo(t, QStringLiteral("TOTALINFORMADO"), QStringLiteral("NUMERIC(15,2)")))
                a.ExecutaObrigatorio(QStringLiteral("UPDATE %1 SET TOTALINFORMADO = TOTALPAGO").arg(t));
            // PESOFINO becomes NUMERIC(15,4) through PESOFINO_2C, kept at the end of the table.
            a.Converte(t, {{QStringLiteral("PESOFINO"), QStringLiteral("PESOFINO_2C"), QStringLiteral("NUMERIC(15,4)"), 0, true}});
        }
        a.CriaCampo(P, QStringLiteral("QTDCASASFINOANALISE"), QStringLiteral("INTEGER DEFAULT 0"));
        a.CriaCampo(P, QStringLiteral("INFTOTALPAGOANALISE"), QStringLiteral("VARCHAR(1) DEFAULT 'N'"));
    };
    p[38] = [P](A& a) { a.CriaCampo(P, QStringLiteral("MOSTRARETENCAOANALISE"), QStringLiteral("VARCHAR(1) DEFAULT 'N'")); };
    // Each table gets a NOT NULL column with a default, then a fill of rows still NULL. TIPO4 is
    // moved to position 8 of CONTA and of CONTA_APAGADOS.
    p[39] = [](A& a) {
        a.CriaCampo(QStringLiteral("PESSOAS"), QStringLiteral("FECHAMENTO_CONTABIL"), QStringLiteral("VARCHAR(1) DEFAULT 'N' NOT NULL"));
        preenche(a, QStringLiteral("PESSOAS"), QStringLiteral("FECHAMENTO_CONTABIL"), QStringLiteral("'N'"));
        for (const QString& t : {QStringLiteral("CONTA"), QStringLiteral("CONTA_APAGADOS")}) {
            a.CriaCampo(t, QStringLiteral("OPERACAO"), QStringLiteral("VARCHAR(1) DEFAULT 'L' NOT NULL"));
            preenche(a, t, QStringLiteral("OPERACAO"), QStringLiteral("'L'"));
            a.PosicionaCampo(t, QStringLiteral("TIPO4"), 8);
        }
    };
    p[40] = [](A& a) {
        // The computed column holds DEBITO_IDCONTA when CREDITO_IDCONTA is NULL or empty, and
        // CREDITO_IDCONTA otherwise. For example, CREDITO '' with DEBITO 'A1' gives 'A1'.
        if (!a.ExisteCampo(QStringLiteral("CONTA"), QStringLiteral("TRANSFERENCIA_IDCONTA")))
            a.ExecutaScript(QStringLiteral(
                "ALTER TABLE CONTA ADD TRANSFERENCIA_IDCONTA COMPUTED BY (\n"
                "                          CASE\n"
                "                            WHEN CREDITO_IDCONTA IS NULL OR CREDITO_IDCONTA = '' THEN DEBITO_IDCONTA\n"
                "                            ELSE CREDITO_IDCONTA\n"
                "                          END)"));
    };
    p[41] = [](A& a) { a.CriaIndice(QStringLiteral("OPS_IDX6"), QStringLiteral("OPS"), QStringLiteral("CODOPS")); };
    p[42] = [P](A& a) {
        a.CriaCampo(P, QStringLiteral("CONTA_TAXAOPS"), V12);
        a.CriaCampo(P, QStringLiteral("OPS_USACONTAFECHAMENTO"), QStringLiteral("VARCHAR(1) DEFAULT 'N'"));
    };
    p[43] = [](A& a) {
        // TEOR is rebuilt as NUMERIC(15,4) through TEOR_NUM152 and placed at position 13 of CONTA.
        a.Converte(QStringLiteral("CONTA"),
                   {{QStringLiteral("TEOR"), QStringLiteral("TEOR_NUM152"), QStringLiteral("NUMERIC(15,4)"), 13, true}});
    };
    p[44] = [P](A& a) {
        a.CriaIndice(QStringLiteral("IDX_CONTA_3"), QStringLiteral("CONTA"), QStringLiteral("DATA"));
        a.CriaIndice(QStringLiteral("IDX_CONTA_4"), QStringLiteral("CONTA"), QStringLiteral("CODIGO"));
        a.CriaIndice(QStringLiteral("OPS_IDX7"), QStringLiteral("OPS"), QStringLiteral("SEL"));
        a.CriaCampo(P, QStringLiteral("CONTA_USACONTAFECHAMENTO"), QStringLiteral("VARCHAR(1) DEFAULT 'N'"));
    };
    p[45] = [](A& a) { a.CriaCampo(QStringLiteral("CONTA"), QStringLiteral("PRECOFECHAMENTO"), QStringLiteral("NUMERIC(15,2)")); };
    p[46] = [P](A& a) { a.CriaCampo(P, QStringLiteral("CONTA_SALARIO"), V12); };
    p[47] = [](A& a) {
        // The table, its index and the trigger come first. The list is then emptied, and every
        // CONTA row is updated onto itself so the trigger's insert rebuilds CONTA_HISTORICO from
        // the postings. Emptying first lets a rerun rebuild it again without stale rows.
        criaTabelaBaseline(a, QStringLiteral("CONTA_HISTORICO"));
        a.CriaIndice(QStringLiteral("CONTA_HISTORICO_IDX1"), QStringLiteral("CONTA_HISTORICO"), QStringLiteral("HISTORICO"));
        a.ExecutaSQLParse(QString::fromUtf8(TriggerConta47));
        a.ExecutaScript(QStringLiteral("DELETE FROM CONTA_HISTORICO"));
        a.ExecutaScript(QStringLiteral("UPDATE CONTA SET HISTORICO = HISTORICO"));
    };
    p[48] = [P](A& a) {
        a.CriaCampo(P, QStringLiteral("CONTA_ZERAR"), V12);
        a.CriaCampo(P, QStringLiteral("CONTA_TRANSFSALDO"), V12);
        a.CriaCampo(QStringLiteral("CONTA"), QStringLiteral("IDTRANSFSALDO"), V12);
        a.CriaCampo(QStringLiteral("CONTA_APAGADOS"), QStringLiteral("IDTRANSFSALDO"), V12);
    };
    // These drop the two foreign keys that step 36 added, each only when the catalogue still shows
    // it.
    p[49] = [](A& a) {
        for (const auto& [t, c] : {std::pair{QStringLiteral("WBOTCONVERSACONTATO"), QStringLiteral("FK_WBOTCONVERSACONTATO_1")},
                                   std::pair{QStringLiteral("WBOTMENSAGEMAENVIAR"), QStringLiteral("FK_WBOTMENSAGEMAENVIAR_1")}})
            if (a.ExisteConstraint(c))
                a.ExecutaScript(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(t, c));
    };
    p[50] = [](A& a) {
        // Indexes 1 to 7 are dropped under both naming forms. Eleven indexes are then made,
        // CONTA_IDX1 to CONTA_IDX11, one per entry of the column list. For example, entry 4 gives
        // CONTA_IDX5 on CODEMPRESA, CODIGO.
        for (int i = 1; i <= 7; ++i) {
            a.ApagaIndice(QStringLiteral("CONTA_IDX%1").arg(i));
            a.ApagaIndice(QStringLiteral("IDX_CONTA_%1").arg(i));
        }
        const char* const colunas[] = {"IDCONTA", "CODIGO", "DATA", "CODEMPRESA", "CODEMPRESA, CODIGO", "HISTORICO",
                                       "TIPO1", "TIPO2", "TIPO3", "TIPO4", "OPERACAO"};
        for (int i = 0; i < 11; ++i)
            a.CriaIndice(QStringLiteral("CONTA_IDX%1").arg(i + 1), QStringLiteral("CONTA"), QString::fromLatin1(colunas[i]));
    };
    // This step has no work. Its number is still recorded, so the later steps can follow it.
    p[51] = [](A&) {};
    // Steps 52 to 55 each add one PARAMETROS flag and set its first value. For example, step 55
    // sets ANLZUUSACONSULTA to 'S' on rows where it is NULL.
    const std::pair<int, std::pair<const char*, const char*>> sinais[] = {
        {52, {"ANLZTRUCVLRGR", "'N'"}}, {53, {"ANLZTRUCFINO", "'N'"}}, {54, {"ANLZPORUSUARIO", "'N'"}},
        {55, {"ANLZUUSACONSULTA", "'S'"}}};
    for (const auto& [n, cv] : sinais) {
        const QString campo = QString::fromLatin1(cv.first);
        const QString valor = QString::fromLatin1(cv.second);
        // Each lambda captures its own copies of the column and value, since the loop's locals end
        // with each iteration.
        p[n] = [P, campo, valor](A& a) {
            a.CriaCampo(P, campo, QStringLiteral("VARCHAR(1)"));
            preenche(a, P, campo, valor);
        };
    }
    p[56] = [](A& a) {
        // The generator, the day table and its unique index on DTEMISSAO are made before the
        // trigger that uses them. This keeps one counter row per day.
        criaGerador(a, QStringLiteral("GEN_CONTA_DATAID_ID"));
        criaTabelaBaseline(a, QStringLiteral("CONTA_DATAID"));
        a.CriaIndice(QStringLiteral("CONTA_DATAID_IDX1"), QStringLiteral("CONTA_DATAID"), QStringLiteral("DTEMISSAO"), true);
        a.CriaCampo(QStringLiteral("CONTA"), QStringLiteral("DATAITEM"), QStringLiteral("BIGINT"));
        a.ApagaIndice(QStringLiteral("CONTA_IDX5"));
        a.CriaIndice(QStringLiteral("CONTA_IDX5"), QStringLiteral("CONTA"), QStringLiteral("CODEMPRESA, CODIGO"));
        a.CriaIndice(QStringLiteral("CONTA_IDX12"), QStringLiteral("CONTA"), QStringLiteral("CODEMPRESA, DATA"));
        a.CriaIndice(QStringLiteral("CONTA_IDX13"), QStringLiteral("CONTA"), QStringLiteral("CODIGO, CODEMPRESA"));
        a.CriaIndice(QStringLiteral("CONTA_IDX14"), QStringLiteral("CONTA"), QStringLiteral("CODEMPRESA, DATA, IDCONTA"));
        // The unique index on DATAITEM lets each day number appear on only one posting.
        a.CriaIndice(QStringLiteral("CONTA_IDX15"), QStringLiteral("CONTA"), QStringLiteral("DATAITEM"), true);
        // The day number is built as year × 10^11 + month × 10^9 + day × 10^7 + item. For year
        // 2000, month 1, day 2 and item 7, that is 200000000000000 + 1000000000 + 20000000 + 7 =
        // 200001020000007.
        a.ExecutaSQLParse(QString::fromUtf8(TriggerConta56));
        // The self-assignment fires the new trigger on every CONTA row, so each dated row still
        // without DATAITEM receives its day number. Items within a day are numbered in the order
        // the update visits the rows.
        a.ExecutaScript(QStringLiteral("UPDATE CONTA SET CODEMPRESA = CODEMPRESA"));
    };
    p[57] = [](A& a) {
        // These columns are added to CONTA_APAGADOS to match the ones CONTA gained in earlier
        // steps.
        const QString t = QStringLiteral("CONTA_APAGADOS");
        a.CriaCampo(t, QStringLiteral("ESTORNADO"), QStringLiteral("VARCHAR(1)"));
        a.CriaCampo(t, QStringLiteral("IDCONTA_ESTORNO"), V12);
        a.CriaCampo(t, QStringLiteral("CREDITO_IDCONTA"), V12);
        a.CriaCampo(t, QStringLiteral("DEBITO_IDCONTA"), V12);
        a.CriaCampo(t, QStringLiteral("HORARIO"), QStringLiteral("TIME"));
        a.CriaCampo(t, QStringLiteral("PRECOFECHAMENTO"), QStringLiteral("NUMERIC(15,2)"));
    };
    p[58] = [](A& a) {
        // These two are composite indexes on CONTA, made after step 56's index set.
        a.CriaIndice(QStringLiteral("CONTA_IDX16"), QStringLiteral("CONTA"), QStringLiteral("CODEMPRESA, CODIGO, TIPO3, DATA"));
        a.CriaIndice(QStringLiteral("CONTA_IDX17"), QStringLiteral("CONTA"), QStringLiteral("CODEMPRESA, IDCONTA"));
    };
    // Step 59 is the last entry, so a database upgraded to the end reaches version 59 through this
    // table.
    p[59] = passo59;
    return p;
}
