// Saving postings against a real database: the rows of a posting, a transfer and an edit, their
// audit rows in the same transaction, all or nothing, the closing-price question, the receipt
// after the commit, and two workstations on one account.

#include "accounts/gravalancamento.h"
#include "core/servicosconta.h"
#include "core/somasconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

// Builds a Decimal from a dot-separated literal with Decimal::fromString; every money value in
// these tests goes through it, e.g. "100.0049" for the typed amount that must come back as 100.00.
Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

// The posting date and the typing date are a day apart, so each check can tell whether DATA or
// DATADIGITACAO received a value; the session is given both in init.
const QDate DataLancamento(2024, 3, 5);
const QDate DataDigitacao(2024, 3, 6);
// Fed to each writer through relogio, so HORARIO is fixed: lancamentoSimples expects 14:30:15 from
// this clock, not from the wall time.
const QDateTime Agora(QDate(2024, 3, 6), QTime(14, 30, 15));

// Reads rows back through the test database's own queries rather than through the writer's TDM, so
// the checks see what the save left in the tables.
class Leitor {
public:
    explicit Leitor(TestDatabase& base) : base_(base) {}
    QList<Registro> linhas(const QString& sql, const ParametrosSQL& p = {}) { return base_.linhas(sql, p); }
    // Returns an empty Registro when no row has that id; reciboAposGravar turns that into 0 or 1
    // to learn whether the posting was visible.
    Registro conta(const QString& id) {
        const auto l = linhas("select * from conta where codempresa = '1' and idconta = :id", {{"id", id}});
        return l.isEmpty() ? Registro() : l.first();
    }
    // The query must alias its count as n, read back as "N"; first() needs a row, which count(*)
    // always returns.
    int numero(const QString& sql) { return int(linhas(sql).first().inteiro("N")); }
    int contas() { return numero("select count(*) as n from conta"); }
    int auditorias(const QString& op) {
        return int(linhas("select count(*) as n from auditoria where operacao = :o", {{"o", op}}).first().inteiro("N"));
    }
    // An account with no conta_saldo row reads as zero, so a first posting can be compared like
    // any other; debits lower it, e.g. one debit of 100 gives -100.00.
    Decimal saldoReal(const QString& codigo) {
        const auto l = linhas("select saldoreal from conta_saldo where codempresa = '1' and codpessoa = :c",
                              {{"c", codigo}});
        return l.isEmpty() ? Decimal(0) : l.first().decimal("SALDOREAL");
    }

private:
    TestDatabase& base_;
};

// A money debit of 100,00 on client account 20.
LancamentoConta debito() {
    // The 4-place value is stored rounded to 100.00 and the lower-case history stored in capitals
    // on a single posting; the tests change type, accounts and operation from this base.
    LancamentoConta l;
    l.tipo = TipoLanc::Debito;
    l.operacao = OperacaoLanc::Caixa;
    l.v.valor = D("100.0049");
    l.data = DataLancamento;
    l.historico = "pagamento";
    l.codCliente = "20";
    l.tipoDebito = "C";
    l.precoFechamento = D("310.5");
    return l;
}

// Another workstation: its own connection, on its own thread, inserting a posting on an account
// and committing after `esperaMs` (never when negative).
class OutraEstacao : public QThread {
public:
    // A negative esperaMs holds the row uncommitted until solta is set, then rolls it back instead
    // of committing.
    OutraEstacao(const db::ConnectionParams& p, QString codigo, int esperaMs)
        : p_(p), codigo_(std::move(codigo)), espera_(esperaMs) {}
    // Set once the insert has run but before commit or rollback; the test thread spins on it so
    // its own save starts while this row is still pending.
    std::atomic<bool> pronta{false};
    std::atomic<bool> solta{false};

protected:
    // Opens its own connection and transaction, starting the transaction only when opening the
    // connection did not already leave one active.
    void run() override {
        db::Connection c;
        c.open(p_);
        db::Transaction t(c);
        if (!t.isActive())
            t.start();
        // Binds every column itself with a fixed id 777777 and value 40.00 and writes no audit
        // row, which is why outraEstacaoComitaDepois counts one INCLUSAO fewer than postings and
        // expects -140 or -240.
        db::Query q(t, SqlInsertConta());
        q.bind("TIPO1", QString("D")).bind("DATA", DataLancamento).bind("TIPO2", QString("R"));
        q.bind("TIPO3", QString("C")).bind("TIPO4", QString("C")).bind("VALOR", D("40.00"));
        q.bind("BRUTO", D("0")).bind("MIL", D("0")).bind("TEOR", db::Value{}).bind("FINO", db::Value{});
        q.bind("HISTORICO", QString("OUTRA")).bind("CODIGO", codigo_).bind("CODUSUARIO", QString("9"));
        q.bind("CODEMPRESA", QString("1")).bind("IDCONTA", QString("777777"));
        q.bind("DATADIGITACAO", DataDigitacao).bind("HORARIO", QTime(10, 0));
        q.bind("DEBITO_IDCONTA", db::Value{}).bind("CREDITO_IDCONTA", db::Value{});
        q.bind("OPERACAO", QString("L")).bind("PRECOFECHAMENTO", D("0"));
        q.execute();
        pronta = true;
        // Committing after a delay makes the main save overlap the pending row; in the other
        // branch nothing from this thread remains, so outraEstacaoNuncaComita finds only its first
        // posting.
        if (espera_ >= 0) {
            QThread::msleep(espera_);
            t.commit();
        } else {
            while (!solta)
                QThread::msleep(20);
            t.rollback();
        }
        c.close();
    }

private:
    db::ConnectionParams p_;
    QString codigo_;
    int espera_;
};

// `p` with column `coluna` set to `v`.
ParametrosSQL com(ParametrosSQL p, const QString& coluna, const db::Value& v) {
    for (auto& [nome, valor] : p)
        if (nome == coluna)
            valor = v;
    return p;
}

} // namespace

class TstGravaLancamento : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lancamentoSimples();
    void transferenciaCaixa();
    void salarioParaFuncionario();
    void edicao();
    void falhaNaSegundaPerna();
    void atualizaCotacao();
    void reciboAposGravar();
    void outraEstacaoComitaDepois_data();
    void outraEstacaoComitaDepois();
    void outraEstacaoNuncaComita();
    void doisDebitosNoLimite();
    void operacaoSemCodigo();
    void gravadorDeOutrosDialogos();

private:
    // Each call replaces the previous writer, built over the shared TDM, script and session, with
    // its clock pinned to Agora; a test that sets relogio afterwards, as edicao does, changes only
    // that writer.
    GravadorLancamento& novo() {
        g_ = std::make_unique<GravadorLancamento>(*dm_, *msg_, sessao());
        g_->relogio = [] { return Agora; };
        return *g_;
    }
    // Holder with the given account type; bloqueia and limite default to "1" and 0, while
    // doisDebitosNoLimite passes "2" and 50. The limit is unquoted, so it must be numeric text.
    void pessoa(const char* codigo, const char* tipo, const char* bloqueia = "1", const char* limite = "0") {
        base_->executa(QString("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2, "
                               "bloqueialimite, limite) values ('1', '%1', '%2', 'CONTA %1', '2', '2', '%3', %4)")
                           .arg(codigo, tipo, bloqueia, limite));
    }

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<ScriptedMensagens> msg_;
    // Owned here so the reference novo returns lives until the next novo or cleanup.
    std::unique_ptr<GravadorLancamento> g_;
    std::unique_ptr<Leitor> ler_;
};

// A fresh database per test: receipts switched on with impticketconta 'S' (reciboAposGravar turns
// them off) and a closing price of 300, which atualizaCotacao expects to survive a "no".
void TstGravaLancamento::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa("insert into parametros (codempresa, impticketconta, preco_fechamento) values ('1', 'S', 300)");
    pessoa("20", "C");
    pessoa("30", "A");
    pessoa("40", "B");
    pessoa("50", "F");
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    dm_->trans().commit();
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.Terminal = "CAIXA-01";
    s.DataLancamento = DataLancamento;
    s.DataDigitacao = DataDigitacao;
    // Account 40 is also the debit account salarioParaFuncionario uses.
    s.ContaSalario = "40";
    msg_ = std::make_unique<ScriptedMensagens>();
    ler_ = std::make_unique<Leitor>(*base_);
}

// The writer goes first because it holds references to the TDM, the script and the session; the
// database goes last, after everything that used it.
void TstGravaLancamento::cleanup() {
    g_.reset();
    ler_.reset();
    msg_.reset();
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

// Single debit on client 20: only idDebito is set, the receipt runs once with it, one INCLUSAO
// audit row names it, and the balance drops to -100.00.
void TstGravaLancamento::lancamentoSimples() {
    auto& g = novo();
    QStringList recibos;
    g.recibo = [&](const QString& id) { recibos << id; };
    LancamentoConta l = debito();
    // A negative teor and a zero fino are not stored as numbers: both columns come back as the
    // value's first alternative.
    l.v.teor = D("-1");
    l.v.fino = D("0");
    QVERIFY(g.grava(l));
    QVERIFY(!l.idDebito.isEmpty());
    QVERIFY(l.idCredito.isEmpty());
    QCOMPARE(g.ultimoIdConta, l.idDebito);
    QCOMPARE(sessao().UltimoIdConta, l.idDebito);
    QCOMPARE(recibos, QStringList{l.idDebito});
    const Registro r = ler_->conta(l.idDebito);
    QCOMPARE(r.texto("TIPO1"), QString("D"));
    QCOMPARE(r.data("DATA"), DataLancamento);
    QCOMPARE(r.texto("TIPO2"), QString("R"));
    QCOMPARE(r.texto("TIPO3"), QString("C"));
    QCOMPARE(r.texto("TIPO4"), QString("C"));
    QCOMPARE(r.texto("OPERACAO"), QString("L"));
    QCOMPARE(r.decimal("VALOR"), D("100.00")); // typed with 4 places, stored with 2
    QCOMPARE(r.decimal("BRUTO"), D("0"));
    QVERIFY(r.valor("TEOR").index() == 0);
    QVERIFY(r.valor("FINO").index() == 0);
    QCOMPARE(r.decimal("PRECOFECHAMENTO"), D("310.50"));
    QCOMPARE(r.texto("HISTORICO"), QString("PAGAMENTO"));
    QCOMPARE(r.texto("CODIGO"), QString("20"));
    QCOMPARE(r.texto("CODUSUARIO"), QString("5"));
    QCOMPARE(r.texto("CODEMPRESA"), QString("1"));
    QCOMPARE(r.data("DATADIGITACAO"), DataDigitacao);
    QCOMPARE(r.hora("HORARIO"), QTime(14, 30, 15));
    QVERIFY(r.texto("CREDITO_IDCONTA").isEmpty());
    QVERIFY(r.texto("DEBITO_IDCONTA").isEmpty());
    QCOMPARE(ler_->auditorias("INCLUSAO"), 1);
    const auto a = ler_->linhas("select * from auditoria");
    QVERIFY(a.first().texto("CONTEUDO").contains("IDCONTA : " + l.idDebito));
    QCOMPARE(a.first().texto("TABELA"), QString("CONTA"));
    QCOMPARE(ler_->saldoReal("20"), D("-100.00"));
}

// Transfer from bank 40 to supplier 30: two rows whose link columns point at each other, TIPO4 N
// on the debit and C on the credit, and one audit row per leg.
void TstGravaLancamento::transferenciaCaixa() {
    auto& g = novo();
    g.recibo = {};
    LancamentoConta l = debito();
    l.tipo = TipoLanc::Transferencia;
    l.codCliente = "40"; // bank
    l.tipoDebito = "B";
    l.codCredito = "30"; // supplier
    l.tipoCredito = "A";
    // Setting codigoConta to the credit account makes the credit leg the one reported in
    // ultimoIdConta.
    l.codigoConta = "30";
    QVERIFY(g.grava(l));
    // The credit leg's key is drawn first.
    QVERIFY(l.idCredito.toLongLong() < l.idDebito.toLongLong());
    const Registro d = ler_->conta(l.idDebito);
    const Registro c = ler_->conta(l.idCredito);
    QCOMPARE(d.texto("TIPO1"), QString("D"));
    QCOMPARE(d.texto("TIPO4"), QString("N"));
    QCOMPARE(d.texto("CODIGO"), QString("40"));
    QCOMPARE(d.texto("CREDITO_IDCONTA"), l.idCredito);
    QVERIFY(d.texto("DEBITO_IDCONTA").isEmpty());
    QCOMPARE(c.texto("TIPO1"), QString("C"));
    QCOMPARE(c.texto("TIPO4"), QString("C"));
    QCOMPARE(c.texto("TIPO3"), QString("A"));
    QCOMPARE(c.texto("CODIGO"), QString("30"));
    QCOMPARE(c.texto("DEBITO_IDCONTA"), l.idDebito);
    QVERIFY(c.texto("CREDITO_IDCONTA").isEmpty());
    QCOMPARE(c.texto("HISTORICO"), QString("pagamento")); // the second row as typed
    QCOMPARE(ler_->auditorias("INCLUSAO"), 2);
    // The opener's account is the credit account: that leg is the one named.
    QCOMPARE(g.ultimoIdConta, l.idCredito);
}

// A transfer from the salary account to a type F holder: both legs get TIPO4 N, unlike the
// supplier transfer where the credit leg gets C.
void TstGravaLancamento::salarioParaFuncionario() {
    auto& g = novo();
    g.recibo = {};
    LancamentoConta l = debito();
    l.tipo = TipoLanc::Transferencia;
    l.codCliente = "40"; // the salary account
    l.tipoDebito = "B";
    l.codCredito = "50";
    l.tipoCredito = "F";
    QVERIFY(g.grava(l));
    QCOMPARE(ler_->conta(l.idDebito).texto("TIPO4"), QString("N"));
    QCOMPARE(ler_->conta(l.idCredito).texto("TIPO4"), QString("N"));
}

// Editing a saved transfer updates both rows in place: the row count stays, VALOR and history
// change on each leg, two ALTERACAO audit rows are written, and account 30's balance becomes
// 250.00, replacing the 100.
void TstGravaLancamento::edicao() {
    auto& g = novo();
    g.recibo = {};
    LancamentoConta l = debito();
    l.tipo = TipoLanc::Transferencia;
    l.codCliente = "40";
    l.tipoDebito = "B";
    l.codCredito = "30";
    l.tipoCredito = "A";
    QVERIFY(g.grava(l));
    // Columns written behind the writer's back, to prove an edit leaves columns it does not handle
    // as they were.
    base_->executa("update conta set codops = '77', idconta_estorno = '55' where idconta = '" + l.idDebito + "'");
    const int contasAntes = ler_->contas();

    // Loaded as the dialog loads it, changed, saved by another user on another day.
    LancamentoConta e = l;
    e.edicao = true;
    e.anteriorDebito = ler_->conta(l.idDebito);
    e.anteriorCredito = ler_->conta(l.idCredito);
    e.usuario = e.anteriorDebito.texto("CODUSUARIO");
    e.dataDigitacao = e.anteriorDebito.data("DATADIGITACAO");
    e.horario = e.anteriorDebito.hora("HORARIO");
    e.v.valor = D("250");
    e.historico = "corrigido";
    // Changed after the first save so the checks show that user, typing date and time come from
    // the loaded row, not from the session or the new clock.
    sessao().CodUsuario = "8";
    sessao().DataDigitacao = QDate(2024, 4, 1);
    auto& g2 = novo();
    g2.relogio = [] { return QDateTime(QDate(2024, 4, 1), QTime(8, 0)); };
    g2.recibo = {};
    QVERIFY(g2.grava(e));
    QCOMPARE(e.idDebito, l.idDebito);
    QCOMPARE(e.idCredito, l.idCredito);
    QCOMPARE(ler_->contas(), contasAntes);
    const Registro d = ler_->conta(l.idDebito);
    QCOMPARE(d.decimal("VALOR"), D("250.00"));
    QCOMPARE(d.texto("HISTORICO"), QString("CORRIGIDO"));
    QCOMPARE(d.texto("CODUSUARIO"), QString("5"));
    QCOMPARE(d.data("DATADIGITACAO"), DataDigitacao);
    QCOMPARE(d.hora("HORARIO"), QTime(14, 30, 15));
    QCOMPARE(d.texto("CODOPS"), QString("77"));
    QCOMPARE(d.texto("IDCONTA_ESTORNO"), QString("55"));
    QCOMPARE(d.texto("CREDITO_IDCONTA"), l.idCredito);
    QCOMPARE(ler_->conta(l.idCredito).decimal("VALOR"), D("250.00"));
    QCOMPARE(ler_->auditorias("ALTERACAO"), 2);
    const auto a = ler_->linhas("select conteudo from auditoria where operacao = 'ALTERACAO'");
    QVERIFY(a.first().texto("CONTEUDO").contains("VALOR = 250"));
    QCOMPARE(ler_->saldoReal("30"), D("250.00"));
}

// aposLinha runs after each row with its index; throwing on index 1 fails the second leg, and the
// whole unit is undone: no rows, no audit, an "Erro: " message, and idDebito left empty.
void TstGravaLancamento::falhaNaSegundaPerna() {
    auto& g = novo();
    g.recibo = {};
    g.aposLinha = [](int linha) {
        if (linha == 1)
            throw std::runtime_error("falha de teste");
    };
    LancamentoConta l = debito();
    l.tipo = TipoLanc::Transferencia;
    l.codCliente = "40";
    l.tipoDebito = "B";
    l.codCredito = "30";
    l.tipoCredito = "A";
    QVERIFY(!g.grava(l));
    QCOMPARE(ler_->contas(), 0);
    QCOMPARE(ler_->numero("select count(*) as n from auditoria"), 0);
    QCOMPARE(msg_->registros.last().texto, QString("Erro: falha de teste"));
    QVERIFY(l.idDebito.isEmpty());
    // The typed posting saves when tried again.
    g.aposLinha = {};
    // With ids left empty the same posting is inserted afresh and both legs are stored.
    QVERIFY(g.grava(l));
    QCOMPARE(ler_->contas(), 2);
}

// A price lock on account 30 with mil 333.45; the question comes only for a posting on the
// session's posting date, and each answer is taken in order from respostas.
void TstGravaLancamento::atualizaCotacao() {
    auto fechamento = [] {
        LancamentoConta l = debito();
        l.operacao = OperacaoLanc::Travamento;
        l.codCliente = "30";
        l.tipoDebito = "A";
        l.v.mil = D("333.45");
        return l;
    };
    auto& g = novo();
    g.recibo = {};
    // Dated another day: no question.
    LancamentoConta outroDia = fechamento();
    outroDia.data = DataLancamento.addDays(-1);
    QVERIFY(g.grava(outroDia));
    QCOMPARE(msg_->registros.size(), 0);
    // No: nothing changes.
    msg_->respostas << false;
    LancamentoConta l = fechamento();
    QVERIFY(g.grava(l));
    QCOMPARE(msg_->registros.last().texto, TextoComUsuario("Atualizar cotação?"));
    QCOMPARE(ler_->linhas("select preco_fechamento from parametros").first().decimal("PRECO_FECHAMENTO"), D("300"));
    // Yes: the company's and the session's closing price.
    msg_->respostas << true;
    LancamentoConta m = fechamento();
    // On "yes" both the company parameter and the session's PrecoFechamento take the mil value,
    // 333.45.
    QVERIFY(g.grava(m));
    QCOMPARE(ler_->linhas("select preco_fechamento from parametros").first().decimal("PRECO_FECHAMENTO"), D("333.45"));
    QCOMPARE(sessao().PrecoFechamento, D("333.45"));
    QCOMPARE(ler_->conta(m.idDebito).texto("TIPO4"), QString("N"));
}

// vistas starts at -1 so the checks tell apart "callback never ran" (-1), "ran but row not
// visible" (0) and "ran and saw the row" (1).
void TstGravaLancamento::reciboAposGravar() {
    auto& g = novo();
    int vistas = -1;
    g.recibo = [&](const QString& id) {
        // Printed after the commit: another connection sees the posting.
        vistas = ler_->conta(id).isEmpty() ? 0 : 1;
    };
    LancamentoConta l = debito();
    QVERIFY(g.grava(l));
    QCOMPARE(vistas, 1);

    // A failing receipt does not undo the posting: both rows stay and the error is only shown.
    g.recibo = [](const QString&) { throw std::runtime_error("impressora desligada"); };
    LancamentoConta m = debito();
    QVERIFY(g.grava(m));
    QCOMPARE(ler_->contas(), 2);
    QCOMPARE(msg_->registros.last().texto, QString("Erro: impressora desligada"));

    // No receipts when the company does not print them.
    base_->executa("update parametros set impticketconta = 'N'");
    // Parameters are read again so the writer sees impticketconta 'N'; the callback then never
    // runs and vistas stays -1.
    dm_->AbreParametros("1");
    dm_->trans().commit();
    vistas = -1;
    g.recibo = [&](const QString&) { vistas = 5; };
    LancamentoConta n = debito();
    QVERIFY(g.grava(n));
    QCOMPARE(vistas, -1);
}

void TstGravaLancamento::outraEstacaoComitaDepois_data() {
    QTest::addColumn<bool>("comSaldo");
    QTest::newRow("conta com saldo") << true;
    QTest::newRow("primeiro lancamento da conta") << false;
}

// With comSaldo a balance row already exists before the other workstation writes; without it both
// saves create the account's first figures. Either way this save waits out the 300 ms hold and
// still succeeds.
void TstGravaLancamento::outraEstacaoComitaDepois() {
    QFETCH(bool, comSaldo);
    auto& g = novo();
    g.recibo = {};
    if (comSaldo) {
        LancamentoConta a = debito();
        QVERIFY(g.grava(a));
    }
    OutraEstacao outra(base_->params(), "20", 300);
    outra.start();
    while (!outra.pronta)
        QThread::msleep(5);
    LancamentoConta l = debito();
    QVERIFY2(g.grava(l), qPrintable(g.erro));
    outra.wait();
    QCOMPARE(ler_->numero("select count(*) as n from conta where codigo = '20'"), comSaldo ? 3 : 2);
    QCOMPARE(ler_->saldoReal("20"), comSaldo ? D("-240.00") : D("-140.00"));
    // Both postings in the kept sums, as the balance panel reads them.
    QCOMPARE(ConfereSomasConta(base_->conexao()), QStringList());
    {
        db::Transaction t(base_->conexao());
        QCOMPARE(SaldoContaLancamento(t, "1", "20", false), comSaldo ? D("-240.00") : D("-140.00"));
    }
    QCOMPARE(ler_->auditorias("INCLUSAO"), comSaldo ? 2 : 1);
}

// limiteEsperaMs bounds the wait on the pending row; since the other thread is released only after
// this save returns, the save must fail within 500 ms and leave only the first posting and its
// audit row.
void TstGravaLancamento::outraEstacaoNuncaComita() {
    auto& g = novo();
    g.recibo = {};
    g.limiteEsperaMs = 500;
    LancamentoConta a = debito();
    QVERIFY(g.grava(a));
    OutraEstacao outra(base_->params(), "20", -1);
    outra.start();
    while (!outra.pronta)
        QThread::msleep(5);
    LancamentoConta l = debito();
    QVERIFY(!g.grava(l));
    outra.solta = true;
    outra.wait();
    QVERIFY(msg_->registros.last().texto.startsWith("Erro:"));
    QCOMPARE(ler_->contas(), 1);
    QCOMPARE(ler_->auditorias("INCLUSAO"), 1);
    QVERIFY(l.idDebito.isEmpty());
}

// Limit 50 on a credit of 100: one debit of 80 leaves 20, the second would reach -60, past the
// limit.
void TstGravaLancamento::doisDebitosNoLimite() {
    // Balance 100 and limit 50: each debit of 80 passes alone, both together do not.
    pessoa("60", "C", "2", "50");
    base_->executa("insert into conta (idconta, codempresa, codigo, tipo1, tipo2, tipo3, data, valor, operacao)"
                   " values ('1', '1', '60', 'C', 'R', 'C', '2024-03-01', 100, 'L')");
    // A second TDM and writer act as the other workstation, each with its own message script.
    TDM dm2;
    dm2.AbreConexoes(base_->params());
    ScriptedMensagens msg2;
    GravadorLancamento g2(dm2, msg2, sessao());
    g2.recibo = {};
    auto& g = novo();
    g.recibo = {};
    auto lanc = [] {
        LancamentoConta l = debito();
        l.codCliente = "60";
        l.v.valor = D("80");
        l.verificaLimite = true;
        l.limite = D("50");
        return l;
    };
    // The other workstation's save holds the balance row (its unit has written, not yet committed)
    // when this one saves on its own thread: this one waits, then finds the limit gone.
    LancamentoConta l2 = lanc();
    LancamentoConta l1 = lanc();
    std::atomic<int> primeiroGravou{-1};
    std::unique_ptr<QThread> esta;
    // Runs after g2's row is written and before its commit: it starts this workstation's save on a
    // new thread and sleeps 150 ms, so that save is underway against the held balance.
    g2.aposLinha = [&](int) {
        esta.reset(QThread::create([&] { primeiroGravou = g.grava(l1) ? 1 : 0; }));
        esta->start();
        QThread::msleep(150);
    };
    QVERIFY(g2.grava(l2));
    // esta is set only inside the callback, so it exists once g2.grava has run it; the refused
    // save leaves the credit row plus l2, two rows for account 60.
    esta->wait();
    QCOMPARE(int(primeiroGravou), 0);
    QCOMPARE(msg_->registros.last().texto, TextoComUsuario(TextoLimiteEstourado));
    QCOMPARE(ler_->numero("select count(*) as n from conta where codigo = '60'"), 2);
    // Now the limit is checked against the stored balance: refused with its message.
    LancamentoConta l3 = lanc();
    QVERIFY(!g.grava(l3));
    QCOMPARE(msg_->registros.last().texto, TextoComUsuario(TextoLimiteEstourado));
    QCOMPARE(ler_->numero("select count(*) as n from conta where codigo = '60'"), 2);
}

// "Salário" and the empty operation item: no TIPO4 on either row; OPERACAO, which may not be
// null, gets the column's default "L".
void TstGravaLancamento::operacaoSemCodigo() {
    // A new writer for each operation; both legs must carry OPERACAO L and a null TIPO4.
    for (OperacaoLanc o : {OperacaoLanc::Salario, OperacaoLanc::Vazia}) {
        auto& g = novo();
        g.recibo = {};
        LancamentoConta l = debito();
        l.operacao = o;
        l.tipo = TipoLanc::Transferencia;
        l.codCliente = "40";
        l.tipoDebito = "B";
        l.codCredito = "30";
        l.tipoCredito = "A";
        QVERIFY2(g.grava(l), qPrintable(g.erro));
        for (const QString& id : {l.idDebito, l.idCredito}) {
            const Registro r = ler_->conta(id);
            QVERIFY(!r.isEmpty());
            QCOMPARE(r.texto("OPERACAO"), QString("L"));
            QVERIFY(db::isNull(r.valor("TIPO4")));
        }
    }
}

// The writer as the other posting dialogs use it: their own rows (here a pair linked both ways
// under ids reserved before the save, as the ticket does), one audit row of their own, their
// error caption; a failure on the second row leaves neither row nor audit, and the retry stores
// both under the same ids.
void TstGravaLancamento::gravadorDeOutrosDialogos() {
    // Ids reserved before the save, so the linked pair can name each other and a retry reuses the
    // same ids.
    const QString id1 = DM().ProximoCodigo("CONTA");
    const QString id2 = DM().ProximoCodigo("CONTA");
    GravadorLancamento modelo(*dm_, *msg_, sessao());
    LancamentoConta l = debito();
    l.usuario = "5";
    l.dataDigitacao = DataDigitacao;
    l.horario = QTime(9, 0);
    // Only the parameter list is taken from this writer; p1 becomes a credit row on id1 pointing
    // both link columns at id2, p2 the row on account 30 pointing both at id1.
    const ParametrosSQL base = modelo.parametros(l, false);
    ParametrosSQL p1 = com(com(base, "IDCONTA", id1), "CREDITO_IDCONTA", id2);
    p1 = com(com(p1, "DEBITO_IDCONTA", id2), "TIPO1", QString("C"));
    ParametrosSQL p2 = com(com(base, "IDCONTA", id2), "CODIGO", QString("30"));
    p2 = com(com(p2, "DEBITO_IDCONTA", id1), "CREDITO_IDCONTA", id1);

    // The generic writer: grava takes a function giving the rows and one run after them in the
    // same unit; an empty text lets the commit go on, any other text is a refusal.
    GravadorContas g(*dm_, *msg_, sessao());
    g.tituloErro = "Erro salvando dados";
    g.aposLinha = [](int linha) {
        if (linha == 1)
            throw std::runtime_error("falha de teste");
    };
    const auto linhas = [&](UnidadeLancamentos&) {
        return QList<LinhaConta>{{SqlInsertConta(), p1, {}}, {SqlInsertConta(), p2, {}}};
    };
    const auto depois = [&](UnidadeLancamentos& u) {
        u.audita("IDCONTA = " + id1 + " ; IDCONTA = " + id2, "CONTA", "INCLUSAO");
        return QString();
    };
    // The throw on the second row undoes both rows and the audit written after them, and shows the
    // message under tituloErro.
    QVERIFY(!g.grava(linhas, depois));
    QCOMPARE(ler_->contas(), 0);
    QCOMPARE(ler_->numero("select count(*) as n from auditoria"), 0);
    QCOMPARE(msg_->registros.last().titulo, QString("Erro salvando dados"));
    QCOMPARE(g.erro, QString("Erro: falha de teste"));

    g.aposLinha = {};
    QVERIFY2(g.grava(linhas, depois), qPrintable(g.erro));
    QCOMPARE(ler_->contas(), 2);
    QCOMPARE(ler_->conta(id1).texto("DEBITO_IDCONTA"), id2);
    QCOMPARE(ler_->conta(id2).texto("CREDITO_IDCONTA"), id1);
    QCOMPARE(ler_->conta(id1).texto("TIPO1"), QString("C"));
    QCOMPARE(ler_->auditorias("INCLUSAO"), 1);

    // A refusal from inside the unit undoes the rows and is shown with "Atenção".
    const QString id3 = DM().ProximoCodigo("CONTA");
    const auto uma = [&](UnidadeLancamentos&) {
        return QList<LinhaConta>{{SqlInsertConta(), com(p1, "IDCONTA", id3), "INCLUSAO"}};
    };
    // The refusal text "recusado" undoes id3's row: the count stays 2 and the INCLUSAO count stays
    // 1.
    QVERIFY(!g.grava(uma, [](UnidadeLancamentos&) { return QString("recusado"); }));
    QCOMPARE(ler_->contas(), 2);
    QCOMPARE(msg_->registros.last().titulo, QString("Atenção"));
    QCOMPARE(ler_->auditorias("INCLUSAO"), 1);
}

QTEST_MAIN(TstGravaLancamento)
#include "tst_gravalancamento.moc"
