// State changes of payment orders against a real database holding two companies that share order
// codes: the closing postings column by column, cancel and delete with their guards, the
// administrator's adjustment, two workstations on one order and a failure in the middle of a batch.

#include "core/udm.h"
#include "core/ufuncoes.h"
#include "payorders/liquidacaodados.h"
#include "payorders/servicosop.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QTest>
#include <memory>

namespace {

Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

const QDate DataLancamento(2024, 3, 5);
const QDate DataDigitacao(2024, 3, 6);
const QDateTime Agora(QDate(2024, 3, 7), QTime(14, 30, 15));

// Stored order fixture. The defaults give an open order (situacao 0) of company 1 with value
// 1500.00, no fee, FINO 5.00, MIL 300.00 and the history "JOAO / MARIA Nº:<cod>". The amounts are
// C strings so designated initializers can take literals, and a caller building one from a QString
// must keep the backing bytes alive.
struct Ordem {
    QString cod;
    QString empresa = "1";
    int situacao = 0;
    QString debito = {};
    QString credito = {};
    const char* valor = "1500.00";
    const char* taxa = "0";
    const char* fino = "5.00";
    const char* mil = "300.00";
    QString remetente = "JOAO";
    QString favorecido = "MARIA";
};

// Maps an empty account code to a null value, so an order without a debit or credit account stores
// NULL in that column instead of an empty string.
db::Value txt(const QString& s) {
    return s.isEmpty() ? db::Value{} : db::Value(s);
}

// Inserts one order, already marked (sel '1') and issued on a fixed day, in its own committed
// transaction. The service therefore sees it through its own, separate connection.
void insereOrdem(TestDatabase& b, const Ordem& o) {
    db::Transaction t(b.conexao());
    db::Query q(t, "insert into ops (codempresa, codops, situacao, debito_codigo, credito_codigo, valor, taxa,"
                   " fino, mil, remetente, favorecido, sel, emissao) values (:e, :c, :s, :d, :k, :v, :t, :f, :m,"
                   " :r, :fa, '1', '2024-03-01')");
    q.bind("e", o.empresa).bind("c", o.cod).bind("s", o.situacao).bind("d", txt(o.debito)).bind("k", txt(o.credito));
    q.bind("v", D(o.valor)).bind("t", D(o.taxa)).bind("f", D(o.fino)).bind("m", D(o.mil));
    q.bind("r", o.remetente).bind("fa", o.favorecido);
    q.execute();
    t.commit();
}

// Builds the list row the service receives, standing for what the screen cached when it read the
// list. Tests set situacao or the GEROULIQUIDACAO flag here to match what is stored, or to
// mismatch it on purpose.
MarcadaOP marcada(const Ordem& o, const QString& geroLiquidacao = {}) {
    return {o.cod, o.situacao, o.debito, D(o.fino), geroLiquidacao, D(o.valor), o.remetente};
}

// A workstation: its connections, session and scripted messages.
struct Estacao {
    // Owns the station's connections and the transaction returned by trans().
    TDM dm;
    Sessao s;
    ScriptedMensagens msg;
    std::unique_ptr<ServicosOP> srv;
    // Each station opens its own connections from the same parameters, so two instances act as
    // separate sessions whose transactions can block or conflict. The session is company 1 and
    // user 5, named ADMIN, with the right to delete.
    explicit Estacao(TestDatabase& b) {
        dm.AbreConexoes(b.params());
        s.CodEmpresa = "1";
        s.CodUsuario = "5";
        s.NomeUsuario = "ADMIN";
        s.Terminal = "CAIXA-01";
        s.DataLancamento = DataLancamento;
        s.DataDigitacao = DataDigitacao;
        s.LibDelecaoLancOps = true;
        srv = std::make_unique<ServicosOP>(dm, msg, s);
        // Freezes the service clock, so every timestamp it writes equals Agora.
        srv->relogio = [] { return Agora; };
        // Every question is answered yes unless an answer was queued in respostas.
        msg.respostaPadrao = true;
    }
};

// The CONTA rows of an order as "TIPO1 CODIGO VALOR MIL FINO TIPO3 OPERACAO | HISTORICO", by IDCONTA.
QStringList postagens(TestDatabase& b, const QString& cod, const QString& empresa = "1") {
    QStringList l;
    // IDCONTA is cast to a number, so the rows come back in key order even when keys differ in
    // digit count.
    for (const Registro& r : b.linhas("select * from conta where codops = :c and codempresa = :e"
                                      " order by cast(idconta as bigint)",
                                      {{"c", cod}, {"e", empresa}}))
        l << QStringList{r.texto("TIPO1"), r.texto("CODIGO"), db::textoDe(r.valor("VALOR")), db::textoDe(r.valor("MIL")),
                         db::textoDe(r.valor("FINO")),
                         r.texto("TIPO3"), r.texto("OPERACAO")}
                     .join(' ') +
                 " | " + r.texto("HISTORICO");
    return l;
}

// Reads one order's stored state. Codes repeat across the two companies, so the company filter is
// required.
int situacao(TestDatabase& b, const QString& cod, const QString& empresa = "1") {
    return b.linhas("select situacao from ops where codops = :c and codempresa = :e", {{"c", cod}, {"e", empresa}})
        .value(0)
        .texto("SITUACAO")
        .toInt();
}

// Returns the single count of a query that aliases it as N, e.g. "select count(*) as n from
// conta".
int conta(TestDatabase& b, const QString& sql) {
    return b.linhas(sql).value(0).texto("N").toInt();
}

} // namespace

// The tests observe these stored order states: Confirmar turns 0 into 1, Fechar turns 0 or 1 into
// 2, and Cancelar turns a closed 2 into 3.
class TstServicosOP : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fechar_data();
    void fechar();
    void fecharSemFinoBloqueia();
    void fecharIgnoraFechadasECanceladas();
    void cancelarEApagar();
    void apagarGuardas();
    void ajustar();
    void duasEstacoes();
    void falhaNoMeioNaoGravaNada();
    void historico();
    void liquidacao();
    void liquidacaoVerificacoes();
    void liquidacaoDuasEstacoes();
    void consultaLiquidacao();

private:
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<Estacao> e_;
};

// Builds a fresh database for every test and registers person 90 of kind 'D', which the fee rows
// use as a registered fee account.
void TstServicosOP::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome) values ('1', '90', 'D', 'TAXAS')");
    e_ = std::make_unique<Estacao>(*base_);
}

// Drops the station first, because its connections were opened on this database, and only then the
// database.
void TstServicosOP::cleanup() {
    e_.reset();
    base_.reset();
}

// Each row gives order 10's debit and credit accounts, its fee, the session's fee account and the
// expected CONTA rows in key order. Fee rows appear only for a non-zero fee. Without a fee account
// only the debit-side fee row is written. An account with no person record (91) gets TIPO3 "C".
void TstServicosOP::fechar_data() {
    QTest::addColumn<QString>("debito");
    QTest::addColumn<QString>("credito");
    QTest::addColumn<QString>("taxa");
    QTest::addColumn<QString>("contaTaxa");
    QTest::addColumn<QStringList>("linhas");
    // The history joins remitter and beneficiary, then adds the order code.
    const QString h = "JOAO / MARIA Nº:10";
    QTest::newRow("debito") << "20" << "" << "0" << "90"
                            << QStringList{"D 20 1500.00 300.00 5.00 C O | Pag. OP: " + h};
    QTest::newRow("credito") << "" << "30" << "0" << "90"
                             << QStringList{"C 30 1500.00 300.00 5.00 C O | Pag. OP: " + h};
    QTest::newRow("ambos") << "20" << "30" << "0" << ""
                           << QStringList{"D 20 1500.00 300.00 5.00 C O | Pag. OP: " + h,
                                          "C 30 1500.00 300.00 5.00 C O | Pag. OP: " + h};
    // Fee 1,25 at 50: fine gold 0,025 -> 0,02 (ABNT); the fee account's own kind "D".
    QTest::newRow("taxa com conta") << "20" << "30" << "1.25" << "90"
                                    << QStringList{"D 20 1500.00 300.00 5.00 C O | Pag. OP: " + h,
                                                   "D 20 1.25 300.00 0.00 C O | Taxa OP: " + h,
                                                   "C 90 1.25 300.00 0.00 D O | Taxa OP: " + h,
                                                   "C 30 1500.00 300.00 5.00 C O | Pag. OP: " + h};
    // At MIL 300, a fee of 1.25 gives about 0.004 of fine gold, so these fee rows carry FINO 0.00.
    QTest::newRow("taxa sem conta") << "20" << "" << "1.25" << ""
                                    << QStringList{"D 20 1500.00 300.00 5.00 C O | Pag. OP: " + h,
                                                   "D 20 1.25 300.00 0.00 C O | Taxa OP: " + h};
    // At MIL 300, a fee of 3.00 matches FINO 0.01 (3.00 / 300).
    QTest::newRow("conta de taxa sem cadastro") << "20" << "" << "3.00" << "91"
                                                << QStringList{"D 20 1500.00 300.00 5.00 C O | Pag. OP: " + h,
                                                               "D 20 3.00 300.00 0.01 C O | Taxa OP: " + h,
                                                               "C 91 3.00 300.00 0.01 C O | Taxa OP: " + h};
}

// Closes order 10 of company 1 while company 2 holds an order with the same code, then checks the
// rows, both states and the columns every row shares.
void TstServicosOP::fechar() {
    QFETCH(QString, debito);
    QFETCH(QString, credito);
    QFETCH(QString, taxa);
    QFETCH(QString, contaTaxa);
    QFETCH(QStringList, linhas);
    // Kept in a named QByteArray because Ordem stores only the pointer. A temporary would be
    // destroyed before insereOrdem reads it.
    const QByteArray t = taxa.toLatin1();
    Ordem o{.cod = "10", .debito = debito, .credito = credito, .taxa = t.constData()};
    insereOrdem(*base_, o);
    Ordem outra = o;
    outra.empresa = "2";
    insereOrdem(*base_, outra);
    e_->s.ContaTaxaOps = contaTaxa;
    // Expects one question, one result message and true once the batch is stored.
    QVERIFY(e_->srv->Fechar({marcada(o)}));
    QCOMPARE(e_->msg.textosMostrados(), (QStringList{"Confirma Fechar 1 OPS Marcadas?", "1 OPS Fechada(s)"}));
    QCOMPARE(postagens(*base_, "10"), linhas);
    QCOMPARE(situacao(*base_, "10"), 2);
    // The twin in company 2 stays open, so the update is limited to the session company.
    QCOMPARE(situacao(*base_, "10", "2"), 0);
    // Every row: dates, user, company, time, empty links, keys from the counters.
    const auto rows = base_->linhas("select * from conta where codops = '10' order by cast(idconta as bigint)");
    // Keys start wherever the counter stands, so only consecutive values are checked.
    int id = rows.value(0).texto("IDCONTA").toInt();
    for (const Registro& r : rows) {
        QCOMPARE(r.texto("IDCONTA").toInt(), id++);
        QCOMPARE(std::get<QDate>(r.valor("DATA")), DataLancamento);
        QCOMPARE(std::get<QDate>(r.valor("DATADIGITACAO")), DataDigitacao);
        QCOMPARE(std::get<QTime>(r.valor("HORARIO")), Agora.time());
        QCOMPARE(r.texto("TIPO2"), QString("R"));
        QCOMPARE(r.texto("TIPO4"), QString("C"));
        QCOMPARE(r.texto("CODUSUARIO"), QString("5"));
        QCOMPARE(r.texto("CODEMPRESA"), QString("1"));
        QVERIFY(r.texto("DEBITO_IDCONTA").isEmpty());
        QVERIFY(r.texto("CREDITO_IDCONTA").isEmpty());
        QCOMPARE(std::get<Decimal>(r.valor("BRUTO")), Decimal());
    }
}

// A single order without FINO stops the whole batch. Nothing is posted, not even order 12, which
// has FINO, and the message lists each blocked code on its own line.
void TstServicosOP::fecharSemFinoBloqueia() {
    Ordem a{.cod = "11", .debito = "20", .fino = "0"};
    Ordem b{.cod = "12", .debito = "20"};
    Ordem c{.cod = "13", .debito = "20", .fino = "0"};
    for (const auto& o : {a, b, c})
        insereOrdem(*base_, o);
    QVERIFY(!e_->srv->Fechar({marcada(a), marcada(b), marcada(c)}));
    QCOMPARE(e_->msg.textosMostrados(), QStringList{"OPS sem Valor de Mil Informado\n11\n13\n"});
    QCOMPARE(conta(*base_, "select count(*) as n from conta"), 0);
    QCOMPARE(situacao(*base_, "12"), 0);
    // The stored order decides, not the cached row: FINO cleared elsewhere after the list read it.
    e_->msg.limpa();
    // Reuses b under code 14: its mark still carries FINO 5.00 while the stored value becomes 0.
    b.cod = "14";
    insereOrdem(*base_, b);
    base_->executa("update ops set fino = 0 where codops = '14'");
    QVERIFY(!e_->srv->Fechar({marcada(b)}));
    QVERIFY(e_->msg.ultimo().texto.contains("14"));
    QCOMPARE(situacao(*base_, "14"), 0);
    QCOMPARE(conta(*base_, "select count(*) as n from conta"), 0);
}

// Orders in states 0 to 3. Fechar takes the first two and skips the closed and cancelled ones
// without complaint, counting only what it closes.
void TstServicosOP::fecharIgnoraFechadasECanceladas() {
    Ordem a{.cod = "1", .debito = "20"};
    Ordem b{.cod = "2", .situacao = 1, .debito = "20"};
    Ordem f{.cod = "3", .situacao = 2, .debito = "20"};
    Ordem x{.cod = "4", .situacao = 3, .debito = "20"};
    for (const auto& o : {a, b, f, x})
        insereOrdem(*base_, o);
    QVERIFY(e_->srv->Fechar({marcada(a), marcada(b), marcada(f), marcada(x)}));
    QCOMPARE(e_->msg.textosMostrados(), (QStringList{"Confirma Fechar 2 OPS Marcadas?", "2 OPS Fechada(s)"}));
    // One debit row per closed order, since neither has a credit account or a fee.
    QCOMPARE(conta(*base_, "select count(*) as n from conta"), 2);
    QCOMPARE(situacao(*base_, "4"), 3);
    e_->msg.limpa();
    // When every mark is skipped, Fechar returns false and shows only the no-orders message, with
    // no question asked.
    QVERIFY(!e_->srv->Fechar({marcada(f), marcada(x)}));
    QCOMPARE(e_->msg.textosMostrados(), QStringList{"Não existem OPS a serem Fechadas"});
    // "Confirmar" takes open orders only.
    e_->msg.limpa();
    Ordem n{.cod = "5"};
    insereOrdem(*base_, n);
    // n moves from 0 to 1, and the closed mark f is left out of the count. The result message ends
    // with a space.
    QVERIFY(e_->srv->Confirmar({marcada(n), marcada(f)}));
    QCOMPARE(e_->msg.textosMostrados(),
             (QStringList{"Confirmar envio das 1 OP(S) Marcada(s)?", "1 OPS Confirmada(s) "}));
    QCOMPARE(situacao(*base_, "5"), 1);
}

void TstServicosOP::cancelarEApagar() {
    // Order 10 closed in both companies; the credit-only order 11 too.
    Ordem a{.cod = "10", .debito = "20", .credito = "30"};
    Ordem a2 = a;
    a2.empresa = "2";
    Ordem k{.cod = "11", .credito = "30"};
    Ordem k2 = k;
    k2.empresa = "2";
    for (const auto& o : {a, a2, k, k2})
        insereOrdem(*base_, o);
    // Fechar works on the session company, so company 2 closes its own twins after CodEmpresa is
    // switched.
    QVERIFY(e_->srv->Fechar({marcada(a), marcada(k)}));
    e_->s.CodEmpresa = "2";
    QVERIFY(e_->srv->Fechar({marcada(a2), marcada(k2)}));
    e_->s.CodEmpresa = "1";
    // Two rows for order 10 and one for order 11, in each company.
    QCOMPARE(conta(*base_, "select count(*) as n from conta"), 6);
    // The marks follow the stored state 2. A mark still saying 0 is refused as changed elsewhere,
    // as duasEstacoes shows.
    a.situacao = 2;
    k.situacao = 2;
    e_->msg.limpa();
    QVERIFY(e_->srv->Cancelar({marcada(a), marcada(k)}));
    QCOMPARE(e_->msg.textosMostrados(),
             (QStringList{"Confirmar Cancelamento de 2 OP(S) Marcada(s)?", "2 OPS Cancelada(s)"}));
    QCOMPARE(situacao(*base_, "10"), 3);
    QCOMPARE(situacao(*base_, "11"), 3);
    // The order with both accounts loses both rows; the credit-only order keeps its credit row.
    QCOMPARE(postagens(*base_, "10"), QStringList{});
    QCOMPARE(postagens(*base_, "11"), QStringList{"C 30 1500.00 300.00 5.00 C O | Pag. OP: JOAO / MARIA Nº:11"});
    // Company 2's three rows are untouched by company 1's cancel.
    QCOMPARE(conta(*base_, "select count(*) as n from conta where codempresa = '2'"), 3);
    // Deleting company 2's closed credit-only order 11 keeps its credit row, copies and audits it.
    e_->s.CodEmpresa = "2";
    e_->msg.limpa();
    // Deletion goes by code within the session company and asks one question.
    QVERIFY(e_->srv->Apagar("11"));
    QCOMPARE(e_->msg.textosMostrados(), QStringList{"Confirma exclusão da Ordem de Pagamento"});
    QCOMPARE(postagens(*base_, "11", "2"),
             QStringList{"C 30 1500.00 300.00 5.00 C O | Pag. OP: JOAO / MARIA Nº:11"});
    // Only company 1's order 11 remains in ops.
    QCOMPARE(conta(*base_, "select count(*) as n from ops where codops = '11'"), 1);
    const auto copia = base_->linhas("select * from ops_apagados");
    QCOMPARE(copia.size(), 1);
    QCOMPARE(copia[0].texto("CODEMPRESA"), QString("2"));
    QCOMPARE(copia[0].texto("CREDITO_CODIGO"), QString("30"));
    // The copy keeps the state at deletion time (2), the deleting user and the clock's date and
    // time.
    QCOMPARE(copia[0].texto("SITUACAO"), QString("2"));
    QCOMPARE(copia[0].texto("CODUSUARIOAPAGOU"), QString("5"));
    QCOMPARE(std::get<QDate>(copia[0].valor("HORAAPAGOU")), Agora.date());
    QCOMPARE(std::get<QTime>(copia[0].valor("HORARIOAPAGOU")), Agora.time());
    // Exactly one audit row, keyed by order code and company.
    const auto aud = base_->linhas("select * from auditoria where tabela = 'OPS'");
    QCOMPARE(aud.size(), 1);
    QCOMPARE(aud[0].texto("OPERACAO"), QString("EXCLUSAO"));
    QCOMPARE(aud[0].texto("CODOPS"), QString("11"));
    QCOMPARE(aud[0].texto("CODEMPRESA"), QString("2"));
    // Deleting company 2's closed order 10, with both accounts, removes both rows.
    QVERIFY(e_->srv->Apagar("10"));
    QCOMPARE(postagens(*base_, "10", "2"), QStringList{});
    QCOMPARE(postagens(*base_, "11", "2").size(), 1);
}

// Missing right, a "no" answer and liquidation membership each make Apagar return false and write
// nothing. A code that no longer exists returns true with only the changed-elsewhere message.
void TstServicosOP::apagarGuardas() {
    Ordem a{.cod = "10", .debito = "20"};
    insereOrdem(*base_, a);
    // No right.
    e_->s.LibDelecaoLancOps = false;
    QVERIFY(!e_->srv->Apagar("10"));
    QCOMPARE(e_->msg.ultimo().titulo, QString("Acesso Negado"));
    QCOMPARE(e_->msg.ultimo().texto, QString("Usuário sem permissão para deleção"));
    e_->s.LibDelecaoLancOps = true;
    // "No" to the question.
    e_->msg.limpa();
    // Queued answers are used before respostaPadrao, so this one question gets "no".
    e_->msg.respostas.enqueue(false);
    QVERIFY(!e_->srv->Apagar("10"));
    // A member of a liquidation, even a cancelled one.
    base_->executa("insert into ops_liquidacao (codopliquidacao, codempresa, nome, remetente, codusuario,"
                   " situacao) values ('1', '1', 'X', '', '5', 2)");
    base_->executa("insert into ops_liquidacao_ops (codopliquidacao, codops, codempresa) values ('1', '10', '1')");
    e_->msg.limpa();
    QVERIFY(!e_->srv->Apagar("10"));
    QCOMPARE(e_->msg.ultimo().texto, QString("OP vinculada a movimento de Líquidação financeira"));
    // Neither the order, the deletion copy nor the audit table changed.
    QCOMPARE(conta(*base_, "select count(*) as n from ops"), 1);
    QCOMPARE(conta(*base_, "select count(*) as n from ops_apagados"), 0);
    QCOMPARE(conta(*base_, "select count(*) as n from auditoria"), 0);
    // Gone elsewhere.
    e_->msg.limpa();
    // The order is absent, so Apagar reports it as changed elsewhere, returns true and audits
    // nothing.
    QVERIFY(e_->srv->Apagar("99"));
    QVERIFY(e_->msg.ultimo().texto.endsWith(TextoOPAlterada("99")));
    QCOMPARE(conta(*base_, "select count(*) as n from auditoria"), 0);
}

// Ajustar re-posts orders for the administrator with OPERACAO "L". Rows are dated on the session's
// typing date and stamped with the clock's date, and the order's MIL and FINO are rewritten.
void TstServicosOP::ajustar() {
    // Order 10 is closed with FINO 0 and a fee of 5.00. Order c is only confirmed.
    Ordem a{.cod = "10", .situacao = 2, .debito = "20", .valor = "1234.50", .taxa = "5.00", .fino = "0"};
    Ordem b{.cod = "11", .situacao = 2, .debito = "20"};
    Ordem c{.cod = "12", .situacao = 1, .debito = "20", .fino = "0"};
    for (const auto& o : {a, b, c})
        insereOrdem(*base_, o);
    QVERIFY(e_->srv->Ajustar({marcada(a), marcada(b), marcada(c)}));
    QCOMPARE(e_->msg.textosMostrados(), (QStringList{"Confirma Reajustar 2 OPS Marcadas?", "2 OPS Fechada(s)"}));
    const QString h = "JOAO / MARIA Nº:10";
    // Expected FINO matches VALOR / MIL rounded to two places: 1234.50 / 100 = 12.345 gives 12.34,
    // and the fee 5.00 / 100 gives 0.05.
    QCOMPARE(postagens(*base_, "10"), (QStringList{"D 20 1234.50 100.00 12.34 C L | Pag. OP: " + h,
                                                   "D 20 5.00 100.00 0.05 C L | Taxa OP: " + h}));
    const auto r = base_->linhas("select * from conta where codops = '10'");
    QCOMPARE(std::get<QDate>(r[0].valor("DATA")), DataDigitacao);
    QCOMPARE(std::get<QDate>(r[0].valor("DATADIGITACAO")), Agora.date());
    const auto o = base_->linhas("select mil, fino from ops where codops = '10'");
    QCOMPARE(db::textoDe(o[0].valor("MIL")), QString("100.00"));
    QCOMPARE(db::textoDe(o[0].valor("FINO")), QString("12.34"));
    // Order 11 ends without CONTA rows, although it was closed and marked.
    QCOMPARE(postagens(*base_, "11"), QStringList{});
    // Only the administrator.
    e_->msg.limpa();
    // Same user code but another name is denied, so the check rests on NomeUsuario.
    e_->s.NomeUsuario = "CAIXA";
    QVERIFY(!e_->srv->Ajustar({marcada(b)}));
    QCOMPARE(e_->msg.ultimo().titulo, QString("Acesso Negado"));
}

// Two stations race on one order through the service's progress callback, which runs while the
// first Fechar's transaction is still open.
void TstServicosOP::duasEstacoes() {
    Ordem a{.cod = "10", .debito = "20", .credito = "30"};
    insereOrdem(*base_, a);
    Estacao outra(*base_);
    // The first closes and keeps its transaction pending while the second tries.
    bool pendente = true;
    e_->srv->progresso = [&](int, int) {
        if (!pendente)
            return;
        pendente = false;
        // The other station fails while the first holds the order. A failing QVERIFY here only
        // returns from the lambda after recording the failure.
        QVERIFY(!outra.srv->Fechar({marcada(a)}));
    };
    QVERIFY(e_->srv->Fechar({marcada(a)}));
    // Only the first station's two rows exist.
    QCOMPARE(conta(*base_, "select count(*) as n from conta"), 2);
    // After the first committed: refused as changed elsewhere.
    outra.msg.limpa();
    // The other station's mark still says 0, while the store now says 2.
    QVERIFY(!outra.srv->Fechar({marcada(a)}));
    QVERIFY(outra.msg.ultimo().texto.endsWith(TextoOPAlterada("10")));
    QVERIFY(!outra.srv->Confirmar({marcada(a)}));
    QCOMPARE(conta(*base_, "select count(*) as n from conta"), 2);
    // Cancel on both: one wins.
    a.situacao = 2;
    QVERIFY(e_->srv->Cancelar({marcada(a)}));
    outra.msg.limpa();
    // The second cancel is refused because the stored state is already 3.
    QVERIFY(!outra.srv->Cancelar({marcada(a)}));
    QVERIFY(outra.msg.ultimo().texto.endsWith(TextoOPAlterada("10")));
    QCOMPARE(situacao(*base_, "10"), 3);
    // Cancelling the order with both accounts removed both of its rows.
    QCOMPARE(conta(*base_, "select count(*) as n from conta"), 0);
}

// A trigger rejects any CONTA insert for order 12, so the batch fails after order 11 was already
// handled. Fechar must then discard the whole transaction.
void TstServicosOP::falhaNoMeioNaoGravaNada() {
    // The DDL runs directly on the test database's own connection before the station posts.
    base_->conexao().executeImmediate("create exception e_falha_teste 'falha de teste'");
    base_->conexao().executeImmediate("create trigger t_falha for conta active before insert position 10 as "
                                      "begin if (new.codops = '12') then exception e_falha_teste; end");
    Ordem a{.cod = "11", .debito = "20"};
    Ordem b{.cod = "12", .debito = "20"};
    insereOrdem(*base_, a);
    insereOrdem(*base_, b);
    QVERIFY(!e_->srv->Fechar({marcada(a), marcada(b)}));
    QCOMPARE(e_->msg.ultimo().titulo, QString("Erro salvando dados"));
    // Order 11, handled first, is still open and has no rows.
    QCOMPARE(situacao(*base_, "11"), 0);
    QCOMPARE(conta(*base_, "select count(*) as n from conta"), 0);
}

void TstServicosOP::historico() {
    const QString longo(120, 'A');
    // The history is cut to 100 characters.
    QCOMPARE(HistoricoOP("Pag. OP: ", longo, "B", "1").size(), 100);
    QCOMPARE(FinoTaxaOP(D("1.25"), D("50")), D("0.02"));
    // A zero divisor gives a zero Decimal instead of an error.
    QCOMPARE(FinoTaxaOP(D("1.25"), D("0")), Decimal());
}

void TstServicosOP::liquidacao() {
    // Open, confirmed, closed, cancelled and already settled orders marked; company 2 holds the
    // same codes.
    Ordem a{.cod = "1", .valor = "100.00", .remetente = "ANA"};
    Ordem b{.cod = "2", .situacao = 1, .valor = "250.50", .remetente = "BIA"};
    Ordem f{.cod = "3", .situacao = 2, .valor = "49.50", .remetente = "CAIO"};
    Ordem x{.cod = "4", .situacao = 3, .valor = "999.00", .remetente = "DORA"};
    Ordem s{.cod = "5", .valor = "77.00", .remetente = "EVA"};
    for (const auto& o : {a, b, f, x, s}) {
        insereOrdem(*base_, o);
        Ordem outra = o;
        outra.empresa = "2";
        insereOrdem(*base_, outra);
    }
    // Only company 1's order 5 is flagged as settled, and its mark carries "S" too.
    base_->executa("update ops set GEROULIQUIDACAO = 'S' where codops = '5' and codempresa = '1'");
    // An earlier liquidation of the remitter CAIO gives the name and documents.
    base_->executa("insert into ops_liquidacao (codopliquidacao, codempresa, nome, cpfcnpj, rgie, remetente,"
                   " codusuario, situacao) values ('900', '2', 'CAIO LTDA', '12.345.678/0001-95', 'ISENTO', 'CAIO',"
                   " '5', 0)");
    const QList<MarcadaOP> marcadas{marcada(a), marcada(b), marcada(f), marcada(x), marcada(s, "S")};
    // Picks the unsettled orders in states 0, 1 and 2: 100.00 + 250.50 + 49.50 = 400.00. The
    // cancelled order 4 and the settled order 5 are left out.
    auto l = e_->srv->PreparaLiquidacao(marcadas);
    QVERIFY(l);
    QCOMPARE(l->membros, (QStringList{"1", "2", "3"}));
    QCOMPARE(l->total, D("400.00"));
    QCOMPARE(l->remetente, QString("CAIO"));
    QCOMPARE(l->data, DataLancamento);
    PreencheDoRemetente(*l, NomesLiquidacaoOP(e_->dm.trans()));
    QCOMPARE(l->nome, QString("CAIO LTDA"));
    QCOMPARE(l->cpfCnpj, QString("12.345.678/0001-95"));
    QCOMPARE(l->rgIe, QString("ISENTO"));
    l->notaFiscal = "NF 12";
    // The stored VALOR counts, not the list's copy.
    base_->executa("update ops set valor = 110 where codops = '1' and codempresa = '1'");
    // Saving reads stored values, gives 110 + 250.50 + 49.50 = 410.00 and writes it back to
    // l->total. It also assigns the liquidation its code.
    QVERIFY(e_->srv->GravaLiquidacao(*l));
    QVERIFY(!l->codigo.isEmpty());
    QCOMPARE(l->total, D("410.00"));
    const auto liq = base_->linhas("select * from ops_liquidacao where codopliquidacao = :k and codempresa = '1'",
                                   {{"k", l->codigo}});
    QCOMPARE(liq.size(), 1);
    QCOMPARE(liq[0].texto("SITUACAO"), QString("0"));
    QCOMPARE(db::textoDe(liq[0].valor("TOTAL")), QString("410.00"));
    QCOMPARE(liq[0].texto("REMETENTE"), QString("CAIO"));
    QCOMPARE(liq[0].texto("NOME"), QString("CAIO LTDA"));
    QCOMPARE(liq[0].texto("NOTAFISCAL"), QString("NF 12"));
    QCOMPARE(liq[0].texto("CODUSUARIO"), QString("5"));
    QCOMPARE(std::get<QDate>(liq[0].valor("DATA")), DataLancamento);
    QCOMPARE(std::get<QTime>(liq[0].valor("HORA")), Agora.time());
    QCOMPARE(base_->linhas("select codops from ops_liquidacao_ops where codopliquidacao = :k and codempresa = '1'"
                           " order by codops",
                           {{"k", l->codigo}})
                 .size(),
             3);
    // The three members plus order 5 carry 'S' in company 1, and company 2's twins are untouched.
    QCOMPARE(conta(*base_, "select count(*) as n from ops where codempresa = '1' and GEROULIQUIDACAO = 'S'"), 4);
    QCOMPARE(conta(*base_, "select count(*) as n from ops where codempresa = '2' and GEROULIQUIDACAO = 'S'"), 0);
    // The audit row's CODOPS holds the liquidation code, not an order code.
    const auto aud = base_->linhas("select * from auditoria where tabela = 'OPS_LIQUIDACAO'");
    QCOMPARE(aud.size(), 1);
    QCOMPARE(aud[0].texto("OPERACAO"), QString("INCLUSAO"));
    QCOMPARE(aud[0].texto("CODOPS"), l->codigo);

    // Settled now: the same marks find nothing.
    e_->msg.limpa();
    QVERIFY(!e_->srv->PreparaLiquidacao({marcada(a, "S"), marcada(x)}));
    QCOMPARE(e_->msg.textosMostrados(), QStringList{"Não existem OPS marcadas passiveis de serem confirmadas."});

    // Confirm, then cancel: the members are free again ("N") and settle once more.
    e_->msg.limpa();
    // Confirm and cancel take the code, the company and the state the caller expects. A mismatch
    // with the stored state is refused. Confirming moves 0 to 1, and cancelling from 1 moves to 2.
    QVERIFY(!e_->srv->ConfirmaLiquidacao(l->codigo, "1", 1));
    QCOMPARE(e_->msg.ultimo().texto, QString("Liquidação não pode ser confirmada"));
    QVERIFY(e_->srv->ConfirmaLiquidacao(l->codigo, "1", 0));
    QVERIFY(!e_->srv->ConfirmaLiquidacao(l->codigo, "1", 0)); // stored state 1 now
    QVERIFY(e_->srv->CancelaLiquidacao(l->codigo, "1", 1));
    QVERIFY(!e_->srv->CancelaLiquidacao(l->codigo, "1", 2));
    QCOMPARE(e_->msg.ultimo().texto, QString("Liquidação não pode ser Cancelada"));
    QCOMPARE(base_->linhas("select situacao from ops_liquidacao where codopliquidacao = :k", {{"k", l->codigo}})
                 .value(0)
                 .texto("SITUACAO"),
             QString("2"));
    // Cancelling frees the members back to "N" but keeps their link rows. Order 5 stays "S".
    QCOMPARE(conta(*base_, "select count(*) as n from ops where codempresa = '1' and GEROULIQUIDACAO = 'N'"), 3);
    QCOMPARE(conta(*base_, "select count(*) as n from ops where codempresa = '1' and GEROULIQUIDACAO = 'S'"), 1);
    QCOMPARE(conta(*base_, "select count(*) as n from ops_liquidacao_ops"), 3);
    // The marks now carry "N", matching what is stored.
    auto de_novo = e_->srv->PreparaLiquidacao({marcada(a, "N"), marcada(b, "N")});
    QVERIFY(de_novo);
    de_novo->nome = "ANA";
    de_novo->cpfCnpj = "123";
    QVERIFY(e_->srv->GravaLiquidacao(*de_novo));
    QVERIFY(de_novo->codigo != l->codigo);
    // 110 + 250.50, a new liquidation with its own code.
    QCOMPARE(de_novo->total, D("360.50"));
    // A member of a liquidation is not deleted, not even after that liquidation was cancelled.
    e_->msg.limpa();
    QVERIFY(!e_->srv->Apagar("3"));
    QCOMPARE(e_->msg.ultimo().texto, QString("OP vinculada a movimento de Líquidação financeira"));
}

// Required fields are checked in the order date, name, CPF/CNPJ. Each case shows exactly one
// message, so the first missing field stops the save.
void TstServicosOP::liquidacaoVerificacoes() {
    Ordem a{.cod = "1"};
    insereOrdem(*base_, a);
    auto l = e_->srv->PreparaLiquidacao({marcada(a)});
    QVERIFY(l);
    for (const auto& [campo, texto] : {std::pair{0, "Data não informada."}, std::pair{1, "Nome/Razão não informado."},
                                       std::pair{2, "CPF/CNPJ não informado."}}) {
        // Works on a copy, so l stays intact for the valid save afterwards.
        LiquidacaoOP v = *l;
        v.data = campo == 0 ? QDate() : v.data;
        // For campo 0 the name is set to "ANA" below, so only the date is missing. For campo 1 the
        // name is only spaces, which counts as missing. For campo 2 only CPF/CNPJ is missing.
        v.nome = campo <= 1 ? "  " : "ANA";
        v.cpfCnpj = "";
        if (campo == 0)
            v.nome = "ANA";
        e_->msg.limpa();
        QVERIFY(!e_->srv->GravaLiquidacao(v));
        // fromUtf8 because the expected literals contain accented characters.
        QCOMPARE(e_->msg.textosMostrados(), QStringList{QString::fromUtf8(texto)});
    }
    QCOMPARE(conta(*base_, "select count(*) as n from ops_liquidacao"), 0);
    QCOMPARE(conta(*base_, "select count(*) as n from ops where GEROULIQUIDACAO = 'S'"), 0);
    // An order without a remitter: the liquidation stores an empty remitter (the column takes no NULL).
    l->remetente = QString();
    l->nome = "ANA";
    l->cpfCnpj = "1";
    QVERIFY(e_->srv->GravaLiquidacao(*l));
    QCOMPARE(conta(*base_, "select count(*) as n from ops_liquidacao where remetente = ''"), 1);
}

void TstServicosOP::liquidacaoDuasEstacoes() {
    Ordem a{.cod = "1"};
    Ordem b{.cod = "2"};
    insereOrdem(*base_, a);
    insereOrdem(*base_, b);
    Estacao outra(*base_);
    // Both stations prepare from the same stored orders, and order 2 is in both.
    auto l1 = e_->srv->PreparaLiquidacao({marcada(a), marcada(b)});
    auto l2 = outra.srv->PreparaLiquidacao({marcada(b)});
    l1->nome = l2->nome = "ANA";
    l1->cpfCnpj = l2->cpfCnpj = "1";
    // The second settles order 2 and keeps its transaction pending: the first meets its claim and
    // stores nothing, not even order 1.
    {
        // Opens the other station's transaction by hand (only if not already active). It flags
        // order 2 there without committing, which stands for that station's claim in progress.
        db::Transaction& t = outra.dm.trans();
        if (!t.isActive())
            t.start();
        db::Query q(t, "update ops set GEROULIQUIDACAO = 'S' where codops = '2' and codempresa = '1'");
        q.execute();
        // The first station fails on order 2 and stores nothing of order 1 either. The rollback
        // then releases the claim.
        QVERIFY(!e_->srv->GravaLiquidacao(*l1));
        t.rollback();
    }
    QCOMPARE(conta(*base_, "select count(*) as n from ops_liquidacao"), 0);
    QCOMPARE(conta(*base_, "select count(*) as n from ops where GEROULIQUIDACAO = 'S'"), 0);
    // Committed first by the other workstation: refused as changed elsewhere, nothing stored.
    QVERIFY(outra.srv->GravaLiquidacao(*l2));
    e_->msg.limpa();
    QVERIFY(!e_->srv->GravaLiquidacao(*l1));
    QCOMPARE(e_->msg.ultimo().texto, TextoOPAlterada("2"));
    QCOMPARE(conta(*base_, "select count(*) as n from ops_liquidacao"), 1);
    QCOMPARE(conta(*base_, "select count(*) as n from ops_liquidacao_ops"), 1);
    QCOMPARE(conta(*base_, "select count(*) as n from ops where GEROULIQUIDACAO = 'S'"), 1);
    // Both cancel it: one wins.
    QVERIFY(outra.srv->CancelaLiquidacao(l2->codigo, "1", 0));
    QVERIFY(!e_->srv->CancelaLiquidacao(l2->codigo, "1", 0));
    QCOMPARE(e_->msg.ultimo().texto, QString("Liquidação não pode ser Cancelada"));
}

void TstServicosOP::consultaLiquidacao() {
    // Four liquidations: three in March across both companies and one in February, in states 0, 1,
    // 2 and 0 with totals 10, 20, 40 and 80.
    base_->executa("insert into ops_liquidacao (codopliquidacao, codempresa, nome, remetente, codusuario, situacao,"
                   " total, data) values ('1', '1', 'ANA', '', '5', 0, 10, '2024-03-05')");
    base_->executa("insert into ops_liquidacao (codopliquidacao, codempresa, nome, remetente, codusuario, situacao,"
                   " total, data) values ('1', '2', 'BRUNO', '', '5', 1, 20, '2024-03-05')");
    base_->executa("insert into ops_liquidacao (codopliquidacao, codempresa, nome, remetente, codusuario, situacao,"
                   " total, data) values ('2', '1', 'CARLA', '', '5', 2, 40, '2024-03-06')");
    base_->executa("insert into ops_liquidacao (codopliquidacao, codempresa, nome, remetente, codusuario, situacao,"
                   " total, data) values ('3', '1', 'DIVA', '', '5', 0, 80, '2024-02-01')");
    // BRUNO's liquidation, of company 2, shows BETO through this user record.
    base_->executa("insert into usuario (codusuario, codempresa, usuario) values ('5', '2', 'BETO')");
    db::Transaction& t = e_->dm.trans();
    ConsultaLiquidacaoOP c(t);
    MemDataSet ds;
    FiltroLiquidacaoOP f;
    f.dataInicial = QDate(2024, 3, 1);
    f.dataFinal = QDate(2024, 3, 31);
    c.filtra(ds, f);
    // The date range spans both companies: three rows, with February's left out.
    QCOMPARE(ds.count(), 3);
    // Totals by state over the same range. The 80 in February is not counted.
    const TotaisLiquidacaoOP tot = c.totais(f.dataInicial, f.dataFinal);
    QCOMPARE(tot.aberto, D("10"));
    QCOMPARE(tot.confirmado, D("20"));
    QCOMPARE(tot.fechado, D("40"));
    // The filter value is offset from the stored state: 2 selects BRUNO's stored state 1, and 0
    // applies no state filter.
    f.situacao = 2; // "Confirmado"
    c.filtra(ds, f);
    QCOMPARE(ds.count(), 1);
    QCOMPARE(db::textoDe(ds.valor(0, "NOME")), QString("BRUNO"));
    QCOMPARE(db::textoDe(ds.valor(0, "USUARIO")), QString("BETO"));
    f.situacao = 0;
    f.campoBusca = "NOME";
    // The quote and comment marker are matched as plain name text, so no row matches.
    f.textoBusca = "AR' or 1=1 --";
    c.filtra(ds, f);
    QCOMPARE(ds.count(), 0);
    // Among the March rows only CARLA contains "AR".
    f.textoBusca = "AR";
    c.filtra(ds, f);
    QCOMPARE(ds.count(), 1);
    f.campoBusca = "DATA"; // the date column is not searched by text
    // Three rows again: the search text is ignored for this column.
    c.filtra(ds, f);
    QCOMPARE(ds.count(), 3);
    QCOMPARE(c.nomes().size(), 4);
}

// Runs the test class with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TstServicosOP)
#include "tst_servicosop.moc"
