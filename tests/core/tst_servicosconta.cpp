// Posting services: reversal, transfer and deletion as single units of work with their audit rows,
// refusals of postings already reversed or gone, two workstations on one posting, the closing
// recalculation, the last closing price and the grid marks.

#include "core/auditoria.h"
#include "core/memdataset.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <latch>
#include <memory>
#include <thread>

// QTest::addColumn and QFETCH need these types registered with the meta-type system.
Q_DECLARE_METATYPE(LinhaFechamento)
Q_DECLARE_METATYPE(ValoresFechamento)

namespace {

// Builds a Decimal from text, so literals keep their exact digits instead of passing through a
// binary double.
Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

// Fixed dates and clock: the session gets these dates and the service's clock returns Agora, so
// dates and times written by the services can be compared exactly.
const QDate DataLancamento(2024, 3, 5);
const QDate DataDigitacao(2024, 3, 6);
const QDateTime Agora(QDate(2024, 3, 6), QTime(14, 30, 15));

// A posting as the posting screen writes it (through SqlInsertConta), with the columns the
// insert leaves to their defaults set afterwards.
struct Lanc {
    QString id;
    QString codigo = "20";
    QString tipo1 = "C";
    QString tipo2 = "R";
    QString historico = "VENDA DE OURO";
    QString debito;  // DEBITO_IDCONTA
    QString credito; // CREDITO_IDCONTA
    QString operacao = "L";
    QString empresa = "1";
    Decimal valor = D("1234.56");
    Decimal fino = D("4.12");
    Decimal mil = D("300.00");
};

// An empty text becomes a NULL value, so unset link columns are stored as NULL and not as an empty
// string.
db::Value texto(const QString& s) {
    return s.isEmpty() ? db::Value{} : db::Value(s);
}

// Starts the data module's main transaction when none is active, inserts the row, then commits, so
// each posting is visible to Leitor's separate connection.
void insere(TDM& dm, const Lanc& l) {
    db::Transaction& t = dm.trans();
    if (!t.isActive())
        t.start();
    {
        db::Query q(t, SqlInsertConta());
        q.bind("TIPO1", l.tipo1)
            .bind("DATA", QDate(2024, 3, 1))
            .bind("TIPO2", l.tipo2)
            .bind("TIPO3", QString("C"))
            .bind("TIPO4", QString("C"))
            .bind("VALOR", l.valor)
            .bind("BRUTO", D("10.00"))
            .bind("MIL", l.mil)
            .bind("TEOR", D("41.2000"))
            .bind("FINO", l.fino)
            .bind("HISTORICO", l.historico)
            .bind("CODIGO", l.codigo)
            .bind("CODUSUARIO", QString("2"))
            .bind("CODEMPRESA", l.empresa)
            .bind("IDCONTA", l.id)
            .bind("DATADIGITACAO", QDate(2024, 3, 1))
            .bind("HORARIO", QTime(9, 0))
            .bind("DEBITO_IDCONTA", texto(l.debito))
            .bind("CREDITO_IDCONTA", texto(l.credito))
            .bind("OPERACAO", l.operacao)
            .bind("PRECOFECHAMENTO", D("310.00"));
        q.execute();
    }
    {
        // Columns the insert leaves out get distinct non-zero values here, so tests can tell which
        // columns a service copies (CODOPS, COTACAO, IDCONTA_ESTORNO "55") and which it zeroes
        // (the SUBTOTAL columns).
        db::Query q(t,
                    "update conta set codops = '77', idconta_estorno = '55', cotacao = 5.1, subtotalr = 9,"
                    " subtotalo = 8, idtransfsaldo = '12', subtotal = 1, subtotalf = 2, subtotalgeralr = 3,"
                    " subtotalgeralf = 4 where codempresa = :e and idconta = :id");
        q.bind("e", l.empresa).bind("id", l.id);
        q.execute();
    }
    t.commit();
}

// Two legs of a transfer: debit `idD` on account 20 and credit `idC` on account 30.
void inserePar(TDM& dm, const QString& idD, const QString& idC) {
    Lanc d;
    d.id = idD;
    d.tipo1 = "D";
    d.credito = idC;
    d.historico = "TRANSF. PARA 30";
    insere(dm, d);
    Lanc c;
    c.id = idC;
    c.codigo = "30";
    c.credito = {};
    c.debito = idD;
    c.historico = "TRANSF. DE 20";
    insere(dm, c);
}

// Reads committed rows through the fixture's own connection.
class Leitor {
public:
    explicit Leitor(TestDatabase& base) : base_(base) {}

    QList<Registro> linhas(const QString& sql, const ParametrosSQL& p = {}) { return base_.linhas(sql, p); }
    // Returns an empty Registro when the id is absent in that company; tests use isEmpty() to
    // prove a deletion.
    Registro conta(const QString& id, const QString& empresa = "1") {
        const auto l = linhas("select * from conta where codempresa = :e and idconta = :id",
                              {{"e", empresa}, {"id", id}});
        return l.isEmpty() ? Registro() : l.first();
    }
    // The query must name its single value N and return a row, as every count(*) does.
    int numero(const QString& sql, const ParametrosSQL& p = {}) {
        const auto l = linhas(sql, p);
        return int(l.first().inteiro("N"));
    }
    int contaLinhas() { return numero("select count(*) as n from conta"); }
    int auditorias(const QString& operacao = {}) {
        if (operacao.isEmpty())
            return numero("select count(*) as n from auditoria");
        return numero("select count(*) as n from auditoria where operacao = :o", {{"o", operacao}});
    }
    QList<Registro> estornos() {
        return linhas("select * from conta where estornado = 'E' order by idconta");
    }

    // The stored balance of an account against the sum of its postings.
    void confereSaldo(const QString& codigo, const QString& empresa = "1") {
        const auto soma = linhas(
            "select coalesce(sum(case tipo1 when 'C' then valor when 'D' then -valor else 0 end), 0) as r,"
            " coalesce(sum(case tipo1 when 'C' then fino when 'D' then -fino else 0 end), 0) as f"
            " from conta where codempresa = :e and codigo = :c and consolidado = 'S'",
            {{"e", empresa}, {"c", codigo}});
        const auto saldo = linhas("select saldoreal, saldofino from conta_saldo where codempresa = :e and "
                                  "codpessoa = :c",
                                  {{"e", empresa}, {"c", codigo}});
        QVERIFY2(saldo.size() == 1, qPrintable("sem linha de saldo para " + codigo));
        QCOMPARE(saldo.first().decimal("SALDOREAL"), soma.first().decimal("R"));
        QCOMPARE(saldo.first().decimal("SALDOFINO"), soma.first().decimal("F"));
    }
    // Company "1" only; with no balance row it returns a default Decimal.
    Decimal saldoReal(const QString& codigo) {
        const auto l = linhas("select saldoreal from conta_saldo where codempresa = '1' and codpessoa = :c",
                              {{"c", codigo}});
        return l.isEmpty() ? Decimal() : l.first().decimal("SALDOREAL");
    }

private:
    TestDatabase& base_;
};

// A workstation of its own (connections, session, messages), for work on another thread.
struct Estacao {
    TDM dm;
    Sessao sessao;
    ScriptedMensagens msg;
    std::unique_ptr<ServicosConta> srv;
    explicit Estacao(TestDatabase& base) {
        dm.AbreConexoes(base.params());
        sessao.CodEmpresa = "1";
        sessao.CodUsuario = "7";
        sessao.Terminal = "CAIXA-02";
        sessao.DataLancamento = DataLancamento;
        sessao.DataDigitacao = DataDigitacao;
        srv = std::make_unique<ServicosConta>(dm, msg, sessao);
    }
};

// A new posting of `valor` on account `codigo`, written as one unit of the retry routine.
bool lancaPelaUnidade(ServicosConta& srv, const QString& codigo, const Decimal& valor) {
    // The lambda returns an empty text; with that return GravaLancamentos is expected to report
    // success.
    return srv.GravaLancamentos([&](UnidadeLancamentos& u) -> QString {
        // The unit hands out the key; the concurrency test checks that a rerun of the unit does
        // not draw another one.
        const QString id = u.proximoCodigo("CONTA");
        db::Query q(u.trans(), SqlInsertConta());
        q.bind("TIPO1", QString("C"))
            .bind("DATA", QDate(2024, 3, 1))
            .bind("TIPO2", QString("R"))
            .bind("TIPO3", QString("C"))
            .bind("TIPO4", QString("C"))
            .bind("VALOR", valor)
            .bind("BRUTO", D("0"))
            .bind("MIL", D("0"))
            .bind("TEOR", D("0"))
            .bind("FINO", D("1.00"))
            .bind("HISTORICO", QString("PRIMEIRO"))
            .bind("CODIGO", codigo)
            .bind("CODUSUARIO", QString("7"))
            .bind("CODEMPRESA", QString("1"))
            .bind("IDCONTA", id)
            .bind("DATADIGITACAO", QDate(2024, 3, 1))
            .bind("HORARIO", QTime(9, 0))
            .bind("DEBITO_IDCONTA", db::Value{})
            .bind("CREDITO_IDCONTA", db::Value{})
            .bind("OPERACAO", QString("L"))
            .bind("PRECOFECHAMENTO", D("0"));
        q.execute();
        u.audita("Lançamento", "CONTA", "INCLUSAO", {}, id);
        return {};
    });
}

} // namespace

// Each test gets a fresh database, data module, message recorder, service and reader from init(),
// and cleanup() drops them all.
class TstServicosConta : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void textosDeInsercaoEAlteracao();
    void outraPerna_data();
    void outraPerna();

    void estornoSimples();
    void idsInvalidosNaoFazemNada_data();
    void idsInvalidosNaoFazemNada();
    void estornoDeTransferencia_data();
    void estornoDeTransferencia();
    void transferencia_data();
    void transferencia();
    void transferenciaRecusada();
    void exclusao();
    void falhaNoMeioNaoGravaNada();
    void duasEstacoesNoMesmoLancamento();
    void apagaEstornoDeTransferencia();
    void duasEstacoesNaMesmaConta_data();
    void duasEstacoesNaMesmaConta();
    void recusaPreservaPendenteDoChamador_data();
    void recusaPreservaPendenteDoChamador();
    void mudancaEAuditoriaJuntas();
    void conflitoQueNaoPassaMostraTexto();

    void calculaFechamento_data();
    void calculaFechamento();
    void recalculaNoBanco();
    void ultimoMilFechamento();
    void selecao();

private:
    // Stays null for the rows of outraPerna and calculaFechamento, which never touch the database.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<ScriptedMensagens> msg_;
    std::unique_ptr<ServicosConta> srv_;
    std::unique_ptr<Leitor> ler_;
};

// currentTestFunction() is the slot name, so every data row of the two pure-calculation tests
// skips the database setup.
void TstServicosConta::init() {
    // The calculations alone need no database (a fresh one per row costs a second each).
    const QByteArray funcao = QTest::currentTestFunction();
    if (funcao == "outraPerna" || funcao == "calculaFechamento")
        return;
    base_ = std::make_unique<TestDatabase>();
    // Failures on demand, for the all-or-nothing checks: a reversing row of a leg of posting 3001,
    // a transferred row whose history starts "TRANSF. FALHA", and deleting posting 3004.
    base_->conexao().executeImmediate("create exception e_falha_teste 'falha de teste'");
    base_->conexao().executeImmediate(
        "create trigger t_falha_ins for conta active before insert position 10 as "
        "begin if (new.idconta_estorno = '3001' or new.historico starting with "
        "'TRANSF. FALHA') then exception e_falha_teste; end");
    base_->conexao().executeImmediate(
        "create trigger t_falha_del for conta active before delete position 10 as "
        "begin if (old.idconta = '3004') then exception e_falha_teste; end");
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.Terminal = "CAIXA-01";
    s.DataLancamento = DataLancamento;
    s.DataDigitacao = DataDigitacao;
    msg_ = std::make_unique<ScriptedMensagens>();
    // Built without a session, this service takes its company, user and dates from sessao(),
    // filled just above.
    srv_ = std::make_unique<ServicosConta>(*dm_, *msg_);
    // A fixed clock makes HORARIO and the deletion time predictable.
    srv_->relogio = [] { return Agora; };
    // A conflict that does not pass is reported after this long (3 s in the program).
    srv_->limiteEspera = std::chrono::milliseconds(400);
    ler_ = std::make_unique<Leitor>(*base_);
}

// Drops the reader and the service before the data module and database they refer to, then clears
// the global session so the next test starts blank.
void TstServicosConta::cleanup() {
    ler_.reset();
    srv_.reset();
    msg_.reset();
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

void TstServicosConta::textosDeInsercaoEAlteracao() {
    Lanc l;
    l.id = "1001";
    insere(*dm_, l);

    db::Transaction& t = dm_->trans();
    t.start();
    db::Query ins(t, SqlInsertConta());
    // The insert's named parameters, in order, are the columns a posting screen fills.
    QCOMPARE(ins.paramNames(),
             QStringList({"TIPO1",          "DATA",           "TIPO2",           "TIPO3",
                          "TIPO4",          "VALOR",          "BRUTO",           "MIL",
                          "TEOR",           "FINO",           "HISTORICO",       "CODIGO",
                          "CODUSUARIO",     "CODEMPRESA",     "IDCONTA",         "DATADIGITACAO",
                          "HORARIO",        "DEBITO_IDCONTA", "CREDITO_IDCONTA", "OPERACAO",
                          "PRECOFECHAMENTO"}));

    // The update names every column but ESTORNADO; the row stays reversed-or-not as it was.
    {
        db::Query q(t, "update conta set estornado = 'S' where idconta = '1001'");
        q.execute();
    }
    Registro r;
    {
        db::Query q(t, "select * from conta where idconta = '1001'");
        q.execute();
        QVERIFY(q.next());
        r = Registro::daConsulta(q);
        q.close();
    }
    // The update has 23 parameters: 21 columns and the two key columns last.
    db::Query up(t, SqlUpdateConta());
    QCOMPARE(up.paramNames().size(), 23);
    // The update names its columns in this order, then the key.
    QCOMPARE(up.paramNames(),
             QString("DATA CODIGO TIPO1 TIPO2 TIPO3 TIPO4 VALOR MIL BRUTO FINO TEOR HISTORICO "
                     "CODUSUARIO HORARIO DATADIGITACAO DEBITO_IDCONTA PRECOFECHAMENTO "
                     "CREDITO_IDCONTA CODOPS IDCONTA_ESTORNO OPERACAO CODEMPRESA IDCONTA")
                 .split(' '));
    QVERIFY(!up.sql().contains("ESTORNADO"));
    // Every parameter is bound from the row just read, so only HISTORICO changes; rowsAffected of
    // 1 shows the key matched.
    for (const QString& p : up.paramNames())
        up.bind(p, r.valor(p));
    up.bind("HISTORICO", QString("ALTERADO"));
    up.execute();
    QCOMPARE(up.rowsAffected(), 1);
    t.commit();
    const Registro depois = ler_->conta("1001");
    QCOMPARE(depois.texto("HISTORICO"), QString("ALTERADO"));
    // ESTORNADO stays "S" because the update never names it, and CODOPS keeps "77" because it was
    // bound from the row.
    QCOMPARE(depois.texto("ESTORNADO"), QString("S"));
    QCOMPARE(depois.texto("CODOPS"), QString("77"));
}

// CREDITO_IDCONTA wins over DEBITO_IDCONTA, blanks count as empty, and a link naming the row
// itself is ignored; with id 16, credit 16 and debit 10, the self link is skipped and the result
// is "10".
void TstServicosConta::outraPerna_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("credito");
    QTest::addColumn<QString>("debito");
    QTest::addColumn<QString>("perna");
    QTest::newRow("debito nomeia o credito") << "10"
                                             << "11"
                                             << ""
                                             << "11";
    QTest::newRow("credito nomeia o debito") << "11"
                                             << ""
                                             << "10"
                                             << "10";
    QTest::newRow("nenhuma") << "12"
                             << ""
                             << ""
                             << "";
    QTest::newRow("brancos") << "12"
                             << "  "
                             << " "
                             << "";
    QTest::newRow("credito tem precedencia") << "12"
                                             << "13"
                                             << "14"
                                             << "13";
    QTest::newRow("apontando para si mesmo") << "15"
                                             << "15"
                                             << ""
                                             << "";
    QTest::newRow("credito aponta para si, debito para a outra") << "16"
                                                                 << "16"
                                                                 << "10"
                                                                 << "10";
    QTest::newRow("debito aponta para si") << "17"
                                           << ""
                                           << "17"
                                           << "";
}

void TstServicosConta::outraPerna() {
    QFETCH(QString, id);
    QFETCH(QString, credito);
    QFETCH(QString, debito);
    QFETCH(QString, perna);
    // A pure function of the three texts; it needs no database.
    QCOMPARE(OutraPernaConta(id, credito, debito), perna);
}

void TstServicosConta::estornoSimples() {
    Lanc l;
    l.id = "1001";
    // A 95-character history with a distinct start: "** ESTORNO ** " is 14 characters, so the
    // reversing row keeps the first 86 and reaches exactly 100.
    l.historico = QString(95, u'H').replace(0, 5, "ABCDE");
    insere(*dm_, l);
    const Registro original = ler_->conta("1001");
    // The user name is put at the start of refusal messages.
    sessao().NomeUsuario = "MARIA";

    QVERIFY(srv_->EstornaConta("1001"));
    QCOMPARE(msg_->registros.size(), 0);

    const Registro marcado = ler_->conta("1001");
    QCOMPARE(marcado.texto("ESTORNADO"), QString("S"));
    // The original row is unchanged apart from ESTORNADO.
    for (const CampoRegistro& c : original.campos())
        if (c.nome != "ESTORNADO")
            QVERIFY2(marcado.valor(c.nome) == c.valor, qPrintable(c.nome));

    const QList<Registro> e = ler_->estornos();
    QCOMPARE(e.size(), 1);
    const Registro& r = e.first();
    // The reversing row gets a freshly drawn positive key.
    QVERIFY(r.texto("IDCONTA") != "1001");
    QVERIFY(r.inteiro("IDCONTA") > 0);
    // Every column of the reversing row: changed ones first, then the copied ones.
    QCOMPARE(r.texto("TIPO1"), QString("D"));
    QCOMPARE(r.texto("ESTORNADO"), QString("E"));
    QCOMPARE(r.texto("HISTORICO"), "** ESTORNO ** " + l.historico.left(86));
    QCOMPARE(r.texto("HISTORICO").size(), 100);
    QCOMPARE(r.texto("CODUSUARIO"), QString("5"));
    // Date and entry date come from the session and the time from the service clock, not from the
    // original row.
    QCOMPARE(r.data("DATA"), DataLancamento);
    QCOMPARE(r.hora("HORARIO"), QTime(14, 30, 15));
    QCOMPARE(r.data("DATADIGITACAO"), DataDigitacao);
    // The subtotals set to 1..4 by insere are zeroed and DATAITEM is left NULL.
    for (const char* c : {"SUBTOTAL", "SUBTOTALF", "SUBTOTALGERALR", "SUBTOTALGERALF"})
        QCOMPARE(r.decimal(c), Decimal(0));
    QVERIFY(db::isNull(r.valor("DATAITEM")));
    QCOMPARE(r.texto("CONSOLIDADO"), QString("S"));
    for (const char* c : {"CODEMPRESA",
                          "CODIGO",
                          "TIPO2",
                          "TIPO3",
                          "TIPO4",
                          "VALOR",
                          "MIL",
                          "BRUTO",
                          "FINO",
                          "TEOR",
                          "DEBITO_IDCONTA",
                          "COTACAO",
                          "CREDITO_IDCONTA",
                          "SUBTOTALR",
                          "SUBTOTALO",
                          "CODOPS",
                          "IDCONTA_ESTORNO",
                          "OPERACAO",
                          "PRECOFECHAMENTO",
                          "IDTRANSFSALDO"})
        QVERIFY2(r.valor(c) == original.valor(c), c);
    // For a single posting, IDCONTA_ESTORNO is copied from the original ("55"), not set to the
    // reversed id.
    QCOMPARE(r.texto("IDCONTA_ESTORNO"), QString("55"));

    // The audit row, written after the commit.
    const auto a = ler_->linhas("select * from auditoria");
    QCOMPARE(a.size(), 1);
    QCOMPARE(a.first().texto("OPERACAO"), QString("ESTORNO"));
    QCOMPARE(a.first().texto("TABELA"), QString("CONTA"));
    QCOMPARE(a.first().texto("IDCONTA"), QString("1001"));
    QCOMPARE(a.first().texto("CODUSUARIO"), QString("5"));
    QCOMPARE(a.first().texto("CONTEUDO"), QString("Estorno de registro de conta"));

    // Neither the reversed posting nor its reversing row is reversed again.
    QVERIFY(!srv_->EstornaConta("1001"));
    QVERIFY(!srv_->EstornaConta(r.texto("IDCONTA")));
    QCOMPARE(msg_->registros.size(), 2);
    // With a name in the session the refusal starts with it and a CRLF.
    QCOMPARE(msg_->ultimo().texto, QString("MARIA, \r\nLançamento já estornado"));
    QCOMPARE(msg_->ultimo().titulo, QString("Impossível continuar."));
    QCOMPARE(ler_->estornos().size(), 1);
    QCOMPARE(ler_->auditorias(), 1);

    // A short history is not padded; an id of another company is not found.
    Lanc outra;
    outra.id = "1002";
    outra.empresa = "2";
    insere(*dm_, outra);
    // The session company is "1", so posting 1002 of company "2" is not found and keeps its "N".
    QVERIFY(!srv_->EstornaConta("1002"));
    QCOMPARE(ler_->conta("1002", "2").texto("ESTORNADO"), QString("N"));
    QCOMPARE(msg_->ultimo().titulo, QString("Impossível continuar."));
}

// Ids that cannot be a posting key: empty, blanks, letters, zero, a decimal fraction and 13
// digits.
void TstServicosConta::idsInvalidosNaoFazemNada_data() {
    QTest::addColumn<QString>("id");
    QTest::newRow("vazio") << "";
    QTest::newRow("brancos") << "   ";
    QTest::newRow("texto") << "abc";
    QTest::newRow("zero") << "0";
    QTest::newRow("fracao") << "1,5";
    QTest::newRow("maior que a coluna") << "1000000000001";
}

void TstServicosConta::idsInvalidosNaoFazemNada() {
    QFETCH(QString, id);
    Lanc l;
    l.id = "1001";
    insere(*dm_, l);
    QVERIFY(!srv_->EstornaConta(id));
    QVERIFY(!srv_->TransfereConta(id, "30"));
    QVERIFY(!srv_->ApagaConta(id));
    // Such ids are dropped silently: no message, no row written, archived or audited.
    QCOMPARE(msg_->registros.size(), 0);
    QCOMPARE(ler_->contaLinhas(), 1);
    QCOMPARE(ler_->numero("select count(*) as n from conta_apagados"), 0);
    QCOMPARE(ler_->auditorias(), 0);
    // An empty sequencias table shows that no key was drawn before the id was rejected.
    QCOMPARE(ler_->numero("select count(*) as n from sequencias"), 0); // no key drawn
}

// "par" is a pair from the posting screen, "servico" a transfer made by TransfereConta, "antiga" a
// pair whose credit leg also links to itself.
void TstServicosConta::estornoDeTransferencia_data() {
    QTest::addColumn<QString>("feitaPor"); // "par" written by the posting screen, or "servico"
    QTest::addColumn<bool>("estornaDebito");
    QTest::newRow("par, estorna o debito") << "par" << true;
    QTest::newRow("par, estorna o credito") << "par" << false;
    QTest::newRow("transferencia de um credito, estorna a nova") << "servico" << true;
    QTest::newRow("transferencia de um credito, estorna a origem") << "servico" << false;
    // Written by an earlier version: the credit leg also names itself in CREDITO_IDCONTA.
    QTest::newRow("antiga, estorna o debito") << "antiga" << true;
    QTest::newRow("antiga, estorna o credito") << "antiga" << false;
}

void TstServicosConta::estornoDeTransferencia() {
    QFETCH(QString, feitaPor);
    QFETCH(bool, estornaDebito);
    QString idD, idC;
    // Reversing either leg must find the other one in every layout.
    if (feitaPor == "par" || feitaPor == "antiga") {
        inserePar(*dm_, "2001", "2002");
        if (feitaPor == "antiga") {
            // ExecutaSQL leaves the main transaction open, so the change is committed before the
            // service reads it.
            dm_->ExecutaSQL("update conta set credito_idconta = '2002' where idconta = '2002'");
            dm_->trans().commit();
        }
        idD = "2001";
        idC = "2002";
    } else {
        // Transferring a credit writes the new debit leg, whose id is read back from the source's
        // DEBITO_IDCONTA.
        Lanc l;
        l.id = "2002"; // a credit moved to account 40: the new row is the debit leg
        insere(*dm_, l);
        QVERIFY(srv_->TransfereConta("2002", "40"));
        idC = "2002";
        idD = ler_->conta("2002").texto("DEBITO_IDCONTA");
        QVERIFY(!idD.isEmpty());
    }
    const QString alvo = estornaDebito ? idD : idC;
    const QString outra = estornaDebito ? idC : idD;

    QVERIFY(srv_->EstornaConta(alvo));
    QCOMPARE(msg_->registros.size(), 0);
    QCOMPARE(ler_->conta(idD).texto("ESTORNADO"), QString("S"));
    QCOMPARE(ler_->conta(idC).texto("ESTORNADO"), QString("S"));

    // One reversing row per leg, each the mirror of its leg.
    const QList<Registro> e = ler_->estornos();
    QCOMPARE(e.size(), 2);
    // The two legs are on different accounts, so CODIGO tells the two reversing rows apart.
    QMap<QString, Registro> porConta;
    for (const Registro& r : e)
        porConta.insert(r.texto("CODIGO"), r);
    const Registro legD = ler_->conta(idD);
    const Registro legC = ler_->conta(idC);
    const Registro eD = porConta.value(legD.texto("CODIGO"));
    const Registro eC = porConta.value(legC.texto("CODIGO"));
    // Each reversing row reverses its leg: the debit leg's is a credit, the credit leg's a debit,
    // with the same values.
    QCOMPARE(eD.texto("TIPO1"), QString("C"));
    QCOMPARE(eC.texto("TIPO1"), QString("D"));
    QCOMPARE(eD.decimal("VALOR"), legD.decimal("VALOR"));
    QCOMPARE(eC.decimal("FINO"), legC.decimal("FINO"));
    // The leg's reversing row names the posting the user reversed.
    const Registro& eOutra = estornaDebito ? eC : eD;
    QCOMPARE(eOutra.texto("IDCONTA_ESTORNO"), alvo);

    // Reversing the other leg now is refused: both were reversed once.
    QVERIFY(!srv_->EstornaConta(outra));
    // With no user name in the session the refusal text has no prefix.
    QCOMPARE(msg_->ultimo().texto, QString("Lançamento já estornado"));
    QCOMPARE(ler_->estornos().size(), 2);
    // One reversal of both legs writes one audit row.
    QCOMPARE(ler_->auditorias("ESTORNO"), 1);
}

void TstServicosConta::transferencia_data() {
    QTest::addColumn<QString>("tipo1");
    QTest::newRow("de um credito") << "C";
    QTest::newRow("de um debito") << "D";
}

// A transfer is tried from a credit and from a debit; the new row takes the opposite type.
void TstServicosConta::transferencia() {
    QFETCH(QString, tipo1);
    Lanc l;
    l.id = "1001";
    l.tipo1 = tipo1;
    // 97 characters of history: "TRANSF. " adds 8, so the first 92 are kept to stay at 100.
    l.historico = QString(97, u'x');
    insere(*dm_, l);
    const Registro origem = ler_->conta("1001");

    QVERIFY(srv_->TransfereConta("1001", "30"));
    QCOMPARE(msg_->registros.size(), 0);
    const auto novas = ler_->linhas("select * from conta where idconta <> '1001'");
    QCOMPARE(novas.size(), 1);
    const Registro n = novas.first();
    const QString idN = n.texto("IDCONTA");
    const Registro o = ler_->conta("1001");

    const bool deCredito = tipo1 == "C";
    QCOMPARE(n.texto("CODIGO"), QString("30"));
    QCOMPARE(n.texto("TIPO1"), QString(deCredito ? "D" : "C"));
    // Linked both ways, each on its own side, never to itself.
    QCOMPARE(o.texto(deCredito ? "DEBITO_IDCONTA" : "CREDITO_IDCONTA"), idN);
    QVERIFY(db::isNull(o.valor(deCredito ? "CREDITO_IDCONTA" : "DEBITO_IDCONTA")));
    QCOMPARE(n.texto(deCredito ? "CREDITO_IDCONTA" : "DEBITO_IDCONTA"), QString("1001"));
    QVERIFY(db::isNull(n.valor(deCredito ? "DEBITO_IDCONTA" : "CREDITO_IDCONTA")));
    // TRANSFERENCIA_IDCONTA links the two rows both ways as well.
    QCOMPARE(n.texto("TRANSFERENCIA_IDCONTA"), QString("1001"));
    QCOMPARE(o.texto("TRANSFERENCIA_IDCONTA"), idN);

    QCOMPARE(n.texto("HISTORICO"), "TRANSF. " + l.historico.left(92));
    QCOMPARE(n.texto("CODUSUARIO"), QString("5"));
    QCOMPARE(n.data("DATA"), DataLancamento);
    QCOMPARE(n.hora("HORARIO"), QTime(14, 30, 15));
    QCOMPARE(n.data("DATADIGITACAO"), DataDigitacao);
    for (const char* c : {"SUBTOTAL", "SUBTOTALF", "SUBTOTALGERALR", "SUBTOTALGERALF"})
        QCOMPARE(n.decimal(c), Decimal(0));
    // ESTORNADO is copied too, so the new row starts not reversed like its source.
    for (const char* c : {"CODEMPRESA", "TIPO2", "TIPO3", "TIPO4", "VALOR", "MIL", "BRUTO", "FINO", "TEOR",
                          "COTACAO", "ESTORNADO", "SUBTOTALR", "SUBTOTALO", "CODOPS", "IDCONTA_ESTORNO",
                          "OPERACAO", "PRECOFECHAMENTO", "IDTRANSFSALDO"})
        QVERIFY2(n.valor(c) == origem.valor(c), c);
    QCOMPARE(ler_->auditorias("TRANSFERENCIA"), 1);

    // Reversing the new row reverses the source leg too, once each.
    QVERIFY(srv_->EstornaConta(idN));
    QCOMPARE(ler_->conta("1001").texto("ESTORNADO"), QString("S"));
    QCOMPARE(ler_->conta(idN).texto("ESTORNADO"), QString("S"));
    QCOMPARE(ler_->estornos().size(), 2);

    // Neither leg of the reversed transfer is deleted: the reversing rows would stay, counted.
    for (const QString& id : {idN, QString("1001")}) {
        QVERIFY(!srv_->ApagaConta(id));
        QCOMPARE(msg_->ultimo().texto, QString("Lançamento já estornado"));
    }
    QCOMPARE(ler_->contaLinhas(), 4);
    QCOMPARE(ler_->numero("select count(*) as n from conta_apagados"), 0);

    // Nothing to transfer any more.
    QVERIFY(!srv_->TransfereConta("1001", "30"));
    QCOMPARE(msg_->ultimo().titulo, QString("Impossível continuar."));
    QVERIFY(!srv_->TransfereConta(idN, "  "));
    QCOMPARE(ler_->contaLinhas(), 4);
    QCOMPARE(ler_->auditorias("TRANSFERENCIA"), 1);
}

void TstServicosConta::transferenciaRecusada() {
    // Moved once; the screen is not reloaded and asks again: refused, nothing more written.
    Lanc l;
    l.id = "1001";
    insere(*dm_, l);
    QVERIFY(srv_->TransfereConta("1001", "30"));
    const QString idN = ler_->conta("1001").texto("DEBITO_IDCONTA");
    // The source of a transfer already made is refused as a transfer; so is the new leg.
    QVERIFY(!srv_->TransfereConta("1001", "40"));
    QCOMPARE(msg_->ultimo().texto, QString("Lançamento é uma transferência"));
    QCOMPARE(msg_->ultimo().titulo, QString("Impossível continuar."));
    QVERIFY(!srv_->TransfereConta(idN, "40"));
    QCOMPARE(ler_->conta("1001").texto("DEBITO_IDCONTA"), idN);
    QCOMPARE(ler_->contaLinhas(), 2);

    // A pair written by the posting screen, and a reversed posting with its reversing row.
    inserePar(*dm_, "2001", "2002");
    // A leg of a pair from the posting screen is a transfer too.
    QVERIFY(!srv_->TransfereConta("2002", "40"));
    QCOMPARE(msg_->ultimo().texto, QString("Lançamento é uma transferência"));
    Lanc e;
    e.id = "3001";
    insere(*dm_, e);
    // Posting 3001 alone reverses: its reversing row copies IDCONTA_ESTORNO "55", so the fixture's
    // trigger does not fire.
    QVERIFY(srv_->EstornaConta("3001"));
    const QString idE = ler_->estornos().first().texto("IDCONTA");
    for (const QString& id : {QString("3001"), idE}) {
        QVERIFY(!srv_->TransfereConta(id, "40"));
        QCOMPARE(msg_->ultimo().texto, QString("Lançamento já estornado"));
    }
    // Five refusals: two for the moved posting, one for the pair leg, two for the reversed posting
    // and its reversing row.
    QCOMPARE(msg_->registros.size(), 5);
    // Six rows: 1001 and its new leg, the pair, and 3001 with its reversing row.
    QCOMPARE(ler_->contaLinhas(), 6);
    QCOMPARE(ler_->numero("select count(*) as n from conta where codigo = '40'"), 0);
    QCOMPARE(ler_->auditorias("TRANSFERENCIA"), 1);
    QVERIFY(!dm_->trans().isActive());
}

void TstServicosConta::exclusao() {
    Lanc l;
    l.id = "1001";
    insere(*dm_, l);
    const Registro original = ler_->conta("1001");

    QVERIFY(srv_->ApagaConta("1001"));
    QCOMPARE(msg_->registros.size(), 0);
    QVERIFY(ler_->conta("1001").isEmpty());
    const auto arq = ler_->linhas("select * from conta_apagados");
    QCOMPARE(arq.size(), 1);
    const Registro& a = arq.first();
    // The archive keeps the posting's own columns and zeroes the subtotals.
    for (const char* c :
         {"CODEMPRESA", "CODIGO", "IDCONTA", "DATA", "TIPO1", "TIPO2", "TIPO3", "TIPO4", "OPERACAO", "VALOR",
          "MIL", "BRUTO", "FINO", "TEOR", "HISTORICO", "CODUSUARIO", "HORARIO", "DATADIGITACAO"})
        QVERIFY2(a.valor(c) == original.valor(c), c);
    for (const char* c : {"SUBTOTAL", "SUBTOTALF", "SUBTOTALGERALR", "SUBTOTALGERALF"})
        QCOMPARE(a.decimal(c), Decimal(0));
    // Who deleted it comes from the session user, when from the service clock.
    QCOMPARE(a.texto("CODUSUARIOAPAGOU"), QString("5"));
    QCOMPARE(a.data("DATAAPAGOU"), Agora.date());
    QCOMPARE(a.hora("HORARIOAPAGOU"), Agora.time());
    QCOMPARE(ler_->auditorias("EXCLUSAO"), 1);
    QCOMPARE(ler_->linhas("select conteudo from auditoria").first().texto("CONTEUDO"),
             QString("Exclusão de registro de conta"));

    // Gone already (another workstation, or the other leg's deletion): refused, nothing written.
    QVERIFY(!srv_->ApagaConta("1001"));
    QCOMPARE(msg_->ultimo().titulo, QString("Impossível continuar."));
    QCOMPARE(ler_->numero("select count(*) as n from conta_apagados"), 1);
    QCOMPARE(ler_->auditorias(), 1);

    // A transfer: both legs archived and deleted.
    inserePar(*dm_, "2001", "2002");
    QVERIFY(srv_->ApagaConta("2002"));
    QVERIFY(ler_->conta("2001").isEmpty());
    QVERIFY(ler_->conta("2002").isEmpty());
    QCOMPARE(ler_->numero("select count(*) as n from conta_apagados where idconta in ('2001', '2002')"), 2);

    // A leg that no longer exists is skipped.
    Lanc orfa;
    orfa.id = "2003";
    orfa.tipo1 = "D";
    orfa.credito = "9999";
    insere(*dm_, orfa);
    QVERIFY(srv_->ApagaConta("2003"));
    QVERIFY(ler_->conta("2003").isEmpty());
    // Four archived rows: 1001, the two legs and the lone leg; three EXCLUSAO audits, one per
    // successful call.
    QCOMPARE(ler_->numero("select count(*) as n from conta_apagados"), 4);
    QCOMPARE(ler_->auditorias("EXCLUSAO"), 3);
    // The only message is the refusal of the repeated deletion.
    QCOMPARE(msg_->registros.size(), 1);
}

void TstServicosConta::falhaNoMeioNaoGravaNada() {
    // Reversal: the first leg is marked and its reversing row written before the other leg fails.
    inserePar(*dm_, "3001", "3002");
    // The trigger rejects the other leg's reversing row; the whole reversal is undone and the
    // trigger's text is shown.
    QVERIFY(!srv_->EstornaConta("3001"));
    QCOMPARE(msg_->registros.size(), 1);
    QVERIFY(msg_->ultimo().texto.contains("falha de teste"));
    QCOMPARE(msg_->ultimo().titulo, QString("Erro salvando dados"));
    QCOMPARE(ler_->conta("3001").texto("ESTORNADO"), QString("N"));
    QCOMPARE(ler_->conta("3002").texto("ESTORNADO"), QString("N"));
    QCOMPARE(ler_->contaLinhas(), 2);

    // Transfer: the source is linked before the new row fails.
    Lanc l;
    l.id = "3003";
    // The new row's history becomes "TRANSF. FALHA NA TRANSFERENCIA", which the insert trigger
    // rejects.
    l.historico = "FALHA NA TRANSFERENCIA";
    insere(*dm_, l);
    QVERIFY(!srv_->TransfereConta("3003", "30"));
    QCOMPARE(msg_->registros.size(), 2);
    // The link already written on the source is undone with the rest.
    QVERIFY(db::isNull(ler_->conta("3003").valor("DEBITO_IDCONTA")));
    QCOMPARE(ler_->contaLinhas(), 3);

    // Deletion: the posting's deletion is written before the leg's deletion fails.
    inserePar(*dm_, "3004", "3005");
    // 3005 is deleted first, then deleting its leg 3004 fails; both rows stay and nothing is
    // archived.
    QVERIFY(!srv_->ApagaConta("3005"));
    QCOMPARE(msg_->registros.size(), 3);
    QVERIFY(!ler_->conta("3004").isEmpty());
    QVERIFY(!ler_->conta("3005").isEmpty());
    QCOMPARE(ler_->numero("select count(*) as n from conta_apagados"), 0);

    // No audit row claims any of them; the main transaction was rolled back.
    QCOMPARE(ler_->auditorias(), 0);
    QVERIFY(!dm_->trans().isActive());
}

void TstServicosConta::duasEstacoesNoMesmoLancamento() {
    Lanc l;
    l.id = "1001";
    insere(*dm_, l);

    // A second workstation with its own connections and message recorder, on the same database.
    TDM outra;
    outra.AbreConexoes(base_->params());
    ScriptedMensagens msgOutra;
    ServicosConta srvOutra(outra, msgOutra);

    // The other workstation is reversing it and has not committed yet: this one fails, writes nothing.
    QCOMPARE(outra.ExecutaSQL("update conta set estornado = 'S' where idconta = '1001' and estornado = 'N'"),
             1);
    QVERIFY(!srv_->EstornaConta("1001"));
    QCOMPARE(msg_->ultimo().titulo, QString("Erro salvando dados"));
    // The failure ends with the common conflict text, shown after the service's short wait.
    QVERIFY(msg_->ultimo().texto.endsWith(TextoConflitoLancamentos));
    QCOMPARE(ler_->estornos().size(), 0);
    QCOMPARE(ler_->auditorias(), 0);
    outra.trans().rollback();

    // One after the other: exactly one succeeds.
    QVERIFY(srvOutra.EstornaConta("1001"));
    // Once the other workstation has committed, this one sees the posting reversed and refuses.
    QVERIFY(!srv_->EstornaConta("1001"));
    QCOMPARE(msg_->ultimo().texto, QString("Lançamento já estornado"));
    QCOMPARE(msgOutra.registros.size(), 0);
    QCOMPARE(ler_->estornos().size(), 1);
    QCOMPARE(ler_->auditorias("ESTORNO"), 1);

    // Deleted at the other workstation: reversal and transfer refused, nothing written.
    Lanc m;
    m.id = "9001";
    insere(*dm_, m);
    QVERIFY(srvOutra.ApagaConta("9001"));
    QVERIFY(!srv_->EstornaConta("9001"));
    // Reversal of a deleted posting starts with "Lançamento não localizado".
    QVERIFY(msg_->ultimo().texto.startsWith("Lançamento não localizado"));
    QVERIFY(!srv_->TransfereConta("9001", "30"));
    QVERIFY(!srv_->ApagaConta("9001"));
    // Two rows remain, 1001 and its reversing row, and two audit rows: the reversal and the
    // deletion.
    QCOMPARE(ler_->contaLinhas(), 2);
    QCOMPARE(ler_->auditorias(), 2);
}

void TstServicosConta::calculaFechamento_data() {
    QTest::addColumn<LinhaFechamento>("linha");
    QTest::addColumn<Decimal>("preco");
    QTest::addColumn<Decimal>("precoFechamento");
    QTest::addColumn<ValoresFechamento>("esperado");

    // Every row starts with MIL 280.00 and closing price 310.00, so the expected values show what
    // was recalculated.
    auto linha = [](const char* tipo2, const char* operacao, const char* hist, const char* valor,
                    const char* fino) {
        LinhaFechamento l;
        l.IDCONTA = "1";
        l.TIPO2 = tipo2;
        l.OPERACAO = operacao;
        l.HISTORICO = hist;
        l.VALOR = D(valor);
        l.FINO = D(fino);
        l.MIL = D("280.00");
        l.PRECOFECHAMENTO = D("310.00");
        return l;
    };
    // Expected history, value, fine gold, price (MIL) and closing price.
    auto v = [](const QString& h, const char* valor, const char* fino, const char* mil, const char* pf) {
        return ValoresFechamento{h, D(valor), D(fino), D(mil), D(pf)};
    };

    // Gold (TIPO2 "O"): value = fine × unrounded price, 2.50 × 300.255 = 750.6375 → 750.64, while
    // MIL is stored rounded as 300.26; a closing ("F") whose history has "trava" in any case gets
    // a new history in Brazilian number format.
    QTest::newRow("ouro: valor = fino x preco, trava reescrita")
        << linha("O", "F", "Trava de ouro", "0", "2.50") << D("300.255") << D("0")
        << v("TRAVA - F. 2,50 X 300,26 = 750,64", "750.64", "2.50", "300.26", "310.00");
    // Money: fine = value ÷ price, 1000.00 ÷ 250 = 4.00.
    QTest::newRow("dinheiro: fino = valor / preco")
        << linha("R", "F", "TRAVA", "1000.00", "0") << D("250") << D("0")
        << v("TRAVA - F. 4,00 X 250,00 = 1.000,00", "1000.00", "4.00", "250.00", "310.00");
    // Halves round to the even cent: 0.50 × 2.25 = 1.125 → 1.12, 0.50 × 2.35 = 1.175 → 1.18.
    QTest::newRow("ouro: meio exato vai ao par (abaixo)")
        << linha("O", "L", "x", "0", "0.50") << D("2.25") << D("0")
        << v("x", "1.12", "0.50", "2.25", "310.00");
    QTest::newRow("ouro: meio exato vai ao par (acima)")
        << linha("O", "L", "x", "0", "0.50") << D("2.35") << D("0")
        << v("x", "1.18", "0.50", "2.35", "310.00");
    // The same for division: 1.25 ÷ 2 = 0.625 → 0.62, 1.35 ÷ 2 = 0.675 → 0.68.
    QTest::newRow("dinheiro: meio exato vai ao par (abaixo)")
        << linha("R", "L", "x", "1.25", "0") << D("2") << D("0") << v("x", "1.25", "0.62", "2.00", "310.00");
    QTest::newRow("dinheiro: meio exato vai ao par (acima)")
        << linha("R", "L", "x", "1.35", "0") << D("2") << D("0") << v("x", "1.35", "0.68", "2.00", "310.00");
    // A repeating decimal: 100 ÷ 3 = 33.333… → 33.33.
    QTest::newRow("dinheiro: dizima") << linha("R", "L", "x", "100.00", "0") << D("3") << D("0")
                                      << v("x", "100.00", "33.33", "3.00", "310.00");
    // A gold remittance ("R") is rewritten under REMESSA with a thousands separator: 1234.50 × 100
    // = 123450.00; the given closing price 320 replaces 310.
    QTest::newRow("remessa de ouro reescrita com milhar")
        << linha("O", "R", "remessa cliente", "0", "1234.50") << D("100") << D("320")
        << v("REMESSA - F. 1.234,50 X 100,00 = 123.450,00", "123450.00", "1234.50", "100.00", "320.00");
    // A money remittance keeps its history, but its fine gold is still recalculated: 500 ÷ 250 =
    // 2.00.
    QTest::newRow("remessa em dinheiro nao reescreve")
        << linha("R", "R", "REMESSA", "500.00", "0") << D("250") << D("0")
        << v("REMESSA", "500.00", "2.00", "250.00", "310.00");
    // Values are recalculated but the history is kept unless the operation is "F" and the history
    // has TRAVA.
    QTest::newRow("fechamento sem TRAVA nao reescreve")
        << linha("O", "F", "FECHAMENTO", "0", "1.00") << D("300") << D("0")
        << v("FECHAMENTO", "300.00", "1.00", "300.00", "310.00");
    QTest::newRow("lancamento com TRAVA nao reescreve")
        << linha("O", "L", "TRAVA", "0", "1.00") << D("300") << D("0")
        << v("TRAVA", "300.00", "1.00", "300.00", "310.00");
    // Price 0 leaves value, fine gold and MIL alone.
    QTest::newRow("preco 0 sem preco de fechamento: nada muda")
        << linha("O", "F", "TRAVA", "99.00", "1.00") << D("0") << D("0")
        << v("TRAVA", "99.00", "1.00", "280.00", "310.00");
    // Only the closing price changes, rounded half-even: 320.125 → 320.12.
    QTest::newRow("preco 0 com preco de fechamento: so ele muda")
        << linha("O", "F", "TRAVA", "99.00", "1.00") << D("0") << D("320.125")
        << v("TRAVA", "99.00", "1.00", "280.00", "320.12");
    // Negative prices are treated as 0.
    QTest::newRow("preco negativo vale como 0") << linha("R", "F", "TRAVA", "99.00", "1.00") << D("-5")
                                                << D("-1") << v("TRAVA", "99.00", "1.00", "280.00", "310.00");
    // Negative amounts round like positive ones: −0.50 × 2.25 = −1.125 → −1.12, and the history is
    // written in capitals.
    QTest::newRow("negativos simetricos")
        << linha("O", "F", "trava", "0", "-0.50") << D("2.25") << D("0")
        << v("TRAVA - F. -0,50 X 2,25 = -1,12", "-1.12", "-0.50", "2.25", "310.00");
}

void TstServicosConta::calculaFechamento() {
    QFETCH(LinhaFechamento, linha);
    QFETCH(Decimal, preco);
    QFETCH(Decimal, precoFechamento);
    QFETCH(ValoresFechamento, esperado);
    const ValoresFechamento r = CalculaFechamento(linha, preco, precoFechamento);
    QCOMPARE(r.historico, esperado.historico);
    // Comparing text at two decimals checks that the result also has scale 2, not just an equal
    // value.
    QCOMPARE(r.valor.toString(), esperado.valor.withScale(2).toString());
    QCOMPARE(r.fino.toString(), esperado.fino.withScale(2).toString());
    QCOMPARE(r.mil.toString(), esperado.mil.withScale(2).toString());
    QCOMPARE(r.precoFechamento.toString(), esperado.precoFechamento.withScale(2).toString());
}

void TstServicosConta::recalculaNoBanco() {
    // A closing transfer (gold on 20, its leg on 30), a plain posting, and the same id in company 2.
    Lanc a;
    a.id = "4001";
    a.tipo1 = "D";
    a.tipo2 = "O";
    a.operacao = "F";
    a.historico = "TRAVA ANTIGA";
    a.credito = "4002";
    a.fino = D("2.50");
    insere(*dm_, a);
    Lanc b = a;
    b.id = "4002";
    b.tipo1 = "C";
    b.codigo = "30";
    b.credito = {};
    b.debito = "4001";
    insere(*dm_, b);
    Lanc c;
    c.id = "4003";
    c.tipo2 = "R";
    c.valor = D("1000.00");
    insere(*dm_, c);
    Lanc outra = a;
    outra.empresa = "2";
    outra.credito = {};
    insere(*dm_, outra);

    // The grid holds only the columns the recalculation reads, plus SEL for the mark.
    MemDataSet ds;
    for (const char* n :
         {"IDCONTA", "HISTORICO", "OPERACAO", "TIPO2", "DEBITO_IDCONTA", "CREDITO_IDCONTA", "SEL"})
        ds.adicionaCampo(Campo{n, n, TipoCampo::Texto, 100});
    for (const char* n : {"VALOR", "FINO", "MIL", "PRECOFECHAMENTO"})
        ds.adicionaCampo(Campo{n, n, TipoCampo::Decimal, 0, 15, 2});
    auto poe = [&](const Lanc& l, const char* sel) {
        const int i = ds.count();
        ds.acrescenta();
        ds.defineValor(i, "IDCONTA", l.id);
        ds.defineValor(i, "HISTORICO", l.historico);
        ds.defineValor(i, "OPERACAO", l.operacao);
        ds.defineValor(i, "TIPO2", l.tipo2);
        ds.defineValor(i, "DEBITO_IDCONTA", texto(l.debito));
        ds.defineValor(i, "CREDITO_IDCONTA", texto(l.credito));
        ds.defineValor(i, "SEL", QString(sel));
        ds.defineValor(i, "VALOR", l.valor);
        ds.defineValor(i, "FINO", l.fino);
        ds.defineValor(i, "MIL", l.mil);
        ds.defineValor(i, "PRECOFECHAMENTO", D("310.00"));
    };
    // Only 4001 and 4003 are in the grid; 4002 is reached through 4001's link.
    poe(a, "S");
    poe(c, "N");

    // Only rows marked "S" are recalculated; the price gives the same figures as the first
    // calculation row.
    srv_->AtualizaFechamentosSelecionados(ds, D("300.255"), D("0"));
    // The commit is the caller's: nothing is visible elsewhere yet.
    QCOMPARE(ler_->conta("4001").texto("HISTORICO"), QString("TRAVA ANTIGA"));
    // The main transaction is left open for the caller to commit.
    QVERIFY(dm_->trans().isActive());
    dm_->trans().commit();

    for (const char* id : {"4001", "4002"}) {
        const Registro r = ler_->conta(id);
        QCOMPARE(r.texto("HISTORICO"), QString("TRAVA - F. 2,50 X 300,26 = 750,64"));
        QCOMPARE(r.decimal("VALOR"), D("750.64"));
        QCOMPARE(r.decimal("FINO"), D("2.50"));
        QCOMPARE(r.decimal("MIL"), D("300.26"));
        QCOMPARE(r.decimal("PRECOFECHAMENTO"), D("310.00"));
    }
    // The unmarked row and the other company's row with the same id are untouched.
    QCOMPARE(ler_->conta("4003").decimal("FINO"), D("4.12")); // not marked: untouched
    QCOMPARE(ler_->conta("4001", "2").texto("HISTORICO"), QString("TRAVA ANTIGA"));

    // Every row; price 0 changes only the closing price.
    srv_->AtualizaFechamentos(ds, D("0"), D("315"));
    dm_->trans().commit();
    QCOMPARE(ler_->conta("4003").decimal("PRECOFECHAMENTO"), D("315.00"));
    QCOMPARE(ler_->conta("4003").decimal("VALOR"), D("1000.00"));
    QCOMPARE(ler_->conta("4002").decimal("PRECOFECHAMENTO"), D("315.00"));
    QCOMPARE(ler_->conta("4001", "2").decimal("PRECOFECHAMENTO"), D("310.00"));

    // Errors reach the caller: a dataset without the columns.
    MemDataSet vazio;
    vazio.adicionaCampo(Campo{"IDCONTA", "IDCONTA", TipoCampo::Texto, 12});
    vazio.acrescenta();
    // A grid without the needed columns throws std::invalid_argument to the caller, and no message
    // is shown.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, srv_->AtualizaFechamentos(vazio, D("1"), D("0")));
    QCOMPARE(msg_->registros.size(), 0);
}

void TstServicosConta::ultimoMilFechamento() {
    auto fecha = [&](const char* id, const char* empresa, const char* operacao, const char* mil) {
        Lanc l;
        l.id = id;
        l.empresa = empresa;
        l.operacao = operacao;
        l.mil = D(mil);
        insere(*dm_, l);
    };
    // All four are on account 20: closings "F" of company 1 plus a later "L" and a company-2
    // closing, which must be skipped.
    fecha("99", "1", "F", "10.00");
    fecha("100", "1", "F", "20.00"); // "100" < "99" as text, larger as a number
    fecha("101", "1", "L", "30.00");
    fecha("102", "2", "F", "40.00");
    // The newest closing by numeric id is 100, so its 20.00 wins.
    QCOMPARE(srv_->UltimoMilFechamento("20"), D("20.00"));
    QCOMPARE(srv_->UltimoMilFechamento("21"), Decimal(0));
    // An unknown account and a code longer than the column both give 0.
    QCOMPARE(srv_->UltimoMilFechamento("1234567890123"), Decimal(0));
    dm_->ExecutaSQL("update conta set mil = null where idconta = '100'");
    // When the newest closing has no MIL the result is 0; the older 10.00 is not used.
    QCOMPARE(srv_->UltimoMilFechamento("20"), Decimal(0));
    // ExecutaSQL left the change uncommitted; the rollback discards it.
    dm_->trans().rollback();
}

void TstServicosConta::selecao() {
    MemDataSet ds;
    ds.adicionaCampo(Campo{"IDCONTA", "IDCONTA", TipoCampo::Texto, 12});
    ds.adicionaCampo(Campo{"SEL", "SEL", TipoCampo::Texto, 1});
    auto carrega = [&](const QList<QPair<QString, QString>>& linhas) {
        ds.limpa();
        for (const auto& l : linhas) {
            const int i = ds.count();
            ds.acrescenta();
            ds.defineValor(i, "IDCONTA", l.first);
            ds.defineValor(i, "SEL", l.second);
        }
    };
    carrega({{"1", "N"}, {"2", "S"}, {"3", ""}, {"4", "S"}});
    TListaMovContaSel lista{{"velho", "S"}};
    // GuardaSelecao replaces the list's contents ("velho" disappears) with every grid row in grid
    // order, blanks included.
    GuardaSelecao(ds, lista);
    QCOMPARE(lista, TListaMovContaSel({{"1", "N"}, {"2", "S"}, {"3", ""}, {"4", "S"}}));
    // Only exact "S" counts: two of four.
    QCOMPARE(ContaSelecionados(lista), 2);

    // Re-queried: another order, row 2 gone, row 5 new.
    carrega({{"4", "N"}, {"5", "N"}, {"1", "N"}, {"3", "N"}});
    // Marks are matched by IDCONTA, not position: 4 gets its "S" back, 2 is ignored because it is
    // gone, and the new 5 stays "N".
    RestauraSelecao(ds, lista);
    TListaMovContaSel depois;
    GuardaSelecao(ds, depois);
    QCOMPARE(depois, TListaMovContaSel({{"4", "S"}, {"5", "N"}, {"1", "N"}, {"3", "N"}}));

    // The match is case-sensitive, so "s" is not counted, and an empty list gives 0.
    QCOMPARE(ContaSelecionados({{"1", "N"}, {"2", ""}, {"3", "s"}}), 0);
    QCOMPARE(ContaSelecionados({}), 0);
}


void TstServicosConta::apagaEstornoDeTransferencia() {
    // A transfer from account 20 to 30, then reversed: each leg gets a reversing row that carries a
    // copy of the leg's links.
    Lanc l;
    l.id = "5001";
    insere(*dm_, l);
    QVERIFY(srv_->TransfereConta("5001", "30"));
    QVERIFY(srv_->EstornaConta("5001"));
    const auto estornos = ler_->estornos();
    QCOMPARE(estornos.size(), 2);
    // The reversing row of the source is the one on account 20, and it carries the source's link
    // to the new leg.
    const Registro& estornoOrigem = estornos.at(0).texto("CODIGO") == "20" ? estornos.at(0) : estornos.at(1);
    const QString idNovo = ler_->conta("5001").texto("DEBITO_IDCONTA");
    QVERIFY(!idNovo.isEmpty());
    QCOMPARE(estornoOrigem.texto("DEBITO_IDCONTA"), idNovo);
    const Decimal saldo30 = ler_->saldoReal("30");
    const int contas = ler_->contaLinhas();

    // A reversing row is not deleted on its own from a screen: the reversal would be half undone.
    QVERIFY(!srv_->ApagaConta(estornoOrigem.texto("IDCONTA")));
    QCOMPARE(msg_->ultimo().texto, QString("Lançamento já estornado"));
    QCOMPARE(msg_->ultimo().titulo, QString("Impossível continuar."));
    QCOMPARE(ler_->contaLinhas(), contas);
    QCOMPARE(ler_->numero("select count(*) as n from conta_apagados"), 0);
    // Clears the recorded messages so the next check reads a new one.
    msg_->limpa();

    // The reversed posting is never deleted alone either.
    QVERIFY(!srv_->ApagaConta("5001"));
    QCOMPARE(msg_->ultimo().texto, QString("Lançamento já estornado"));
    QCOMPARE(ler_->contaLinhas(), contas);
    msg_->limpa();

    // Clearing the account's file, from the reversing row it meets: the reversed transfer goes
    // whole, both legs and both reversing rows, and neither account's balance moves.
    const Decimal saldo20 = ler_->saldoReal("20");
    // With the second argument true, deleting from a reversing row removes the whole reversed
    // transfer.
    QVERIFY(srv_->ApagaConta(estornoOrigem.texto("IDCONTA"), true));
    QCOMPARE(msg_->registros.size(), 0);
    // Four rows go: two legs and two reversing rows, all archived.
    QCOMPARE(ler_->contaLinhas(), contas - 4);
    for (const QString& id : {QString("5001"), idNovo, estornos.at(0).texto("IDCONTA"), estornos.at(1).texto("IDCONTA")})
        QVERIFY2(ler_->conta(id).isEmpty(), qPrintable(id));
    QCOMPARE(ler_->numero("select count(*) as n from conta_apagados"), 4);
    // Each leg and its reversing row cancel, so neither balance moves, and the stored balances
    // still match the postings.
    QCOMPARE(ler_->saldoReal("20"), saldo20);
    QCOMPARE(ler_->saldoReal("30"), saldo30);
    ler_->confereSaldo("20");
    ler_->confereSaldo("30");
}

void TstServicosConta::duasEstacoesNaMesmaConta_data() {
    QTest::addColumn<bool>("primeiros");
    QTest::newRow("estornos de uma conta com saldo") << false;
    QTest::newRow("primeiros lancamentos, sem linha de saldo") << true;
}

void TstServicosConta::duasEstacoesNaMesmaConta() {
    // Two workstations, each on its own thread and connections, write on one account at once
    // while a third holds the account's balance row for a moment: both units wait it out, run
    // again with the same keys and are stored.
    QFETCH(bool, primeiros);
    // Account 40 has no postings or balance row; account 20 gets two postings to reverse.
    const QString conta = primeiros ? "40" : "20";
    if (!primeiros) {
        for (const char* id : {"6001", "6002"}) {
            Lanc l;
            l.id = id;
            insere(*dm_, l);
        }
    }
    // The counter starts at 100, so two draws end at 102 however often the units rerun.
    base_->executa("insert into sequencias (codempresa, tabela, campo, proximo) values ('1', 'CONTA', 'IDCONTA', '100')");

    Estacao a(*base_);
    Estacao b(*base_);
    // Ten seconds is far longer than the 300 ms hold below, so both units must wait it out.
    a.srv->limiteEspera = b.srv->limiteEspera = std::chrono::milliseconds(10000);

    // The third workstation writes a posting on the account and keeps it uncommitted.
    TDM terceira;
    terceira.AbreConexoes(base_->params());
    Lanc l;
    l.id = "6900";
    l.codigo = conta;
    {
        db::Transaction& t = terceira.trans();
        if (!t.isActive())
            t.start();
        db::Query q(t, SqlInsertConta());
        // Every parameter is bound to NULL and only the needed ones are set; the row has a fixed
        // key, so it draws none.
        for (const QString& p : q.paramNames())
            q.bind(p, db::Value{});
        q.bind("TIPO1", QString("D")).bind("DATA", QDate(2024, 3, 1)).bind("VALOR", D("3.00"));
        q.bind("FINO", D("0.50")).bind("CODIGO", conta).bind("CODEMPRESA", QString("1"));
        q.bind("IDCONTA", QString("6900")).bind("OPERACAO", QString("L"));
        q.execute();
    }

    // Three arrivals: both threads and this one, so both services start together while the third
    // workstation's row is still uncommitted.
    std::latch largada(3);
    // Written on the threads and read after join().
    std::atomic<bool> okA = false, okB = false;
    std::thread ta([&] {
        largada.arrive_and_wait();
        okA = primeiros ? lancaPelaUnidade(*a.srv, conta, D("10.00")) : a.srv->EstornaConta("6001");
    });
    std::thread tb([&] {
        largada.arrive_and_wait();
        okB = primeiros ? lancaPelaUnidade(*b.srv, conta, D("20.00")) : b.srv->EstornaConta("6002");
    });
    largada.arrive_and_wait();
    QThread::msleep(300);
    terceira.trans().commit();
    ta.join();
    tb.join();

    // On failure the last message of that workstation is shown.
    QVERIFY2(okA, a.msg.registros.isEmpty() ? "" : qPrintable(a.msg.registros.last().texto));
    QVERIFY2(okB, b.msg.registros.isEmpty() ? "" : qPrintable(b.msg.registros.last().texto));
    // The balance includes both units' rows and the third workstation's debit of 3.00.
    ler_->confereSaldo(conta);
    if (primeiros) {
        // Three rows on account 40: one from each thread and 6900.
        QCOMPARE(ler_->numero("select count(*) as n from conta where codigo = '40'"), 3);
    } else {
        QCOMPARE(ler_->estornos().size(), 2);
        QCOMPARE(ler_->auditorias("ESTORNO"), 2);
    }
    // Each unit drew its keys once, however many times it ran: one posting key each.
    const qint64 chaves =
        ler_->linhas("select max(cast(proximo as bigint)) as n from sequencias where tabela = 'CONTA'")
            .first()
            .inteiro("N");
    QCOMPARE(chaves, qint64(102));
}

void TstServicosConta::recusaPreservaPendenteDoChamador_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("recusa") << "7001"
                            << "Impossível continuar.";
    // 7001 is refused as already reversed; 3001 fails through the fixture's trigger.
    QTest::newRow("falha") << "3001"
                           << "Erro salvando dados";
}

void TstServicosConta::recusaPreservaPendenteDoChamador() {
    QFETCH(QString, id);
    QFETCH(QString, titulo);
    Lanc r;
    r.id = "7001";
    insere(*dm_, r);
    // Reversed here so that reversing it in the test is refused.
    QVERIFY(srv_->EstornaConta("7001")); // reversing it again is refused
    inserePar(*dm_, "3001", "3002");     // reversing 3001 fails (a trigger of the fixture)
    // Counted before the pending row, which is expected to add exactly one.
    const int antes = ler_->contaLinhas();

    // A screen has a row pending on the main transaction when the service is refused or fails.
    Lanc pendente;
    pendente.id = "7777";
    pendente.codigo = "50";
    db::Transaction& t = dm_->trans();
    {
        // The pending posting stays uncommitted on the main transaction while the service runs.
        if (!t.isActive())
            t.start();
        db::Query q(t, SqlInsertConta());
        for (const QString& p : q.paramNames())
            q.bind(p, db::Value{});
        q.bind("TIPO1", QString("C")).bind("CODIGO", QString("50")).bind("CODEMPRESA", QString("1"));
        q.bind("IDCONTA", QString("7777")).bind("VALOR", D("1.00")).bind("OPERACAO", QString("L"));
        q.execute();
    }
    QVERIFY(!srv_->EstornaConta(id));
    QCOMPARE(msg_->ultimo().titulo, titulo);

    // The service undid its own statements only: the caller's row is still pending, and stored
    // when the caller commits.
    QVERIFY(t.isActive());
    {
        db::Query q(t, "select count(*) as n from conta where idconta = '7777'");
        q.execute();
        QVERIFY(q.next());
        QCOMPARE(q.asInt("N"), qint64(1));
    }
    t.commit();
    // One more row, 3001 not reversed, and account 50's balance matches its postings with the
    // pending one included.
    QCOMPARE(ler_->contaLinhas(), antes + 1);
    QCOMPARE(ler_->conta("3001").texto("ESTORNADO"), QString("N"));
    ler_->confereSaldo("50");
}

void TstServicosConta::mudancaEAuditoriaJuntas() {
    Lanc l;
    l.id = "8001";
    insere(*dm_, l);
    Lanc m;
    m.id = "8002";
    insere(*dm_, m);

    // The audit row fails after the reversal was written: neither is stored.
    base_->conexao().executeImmediate(
        "create trigger t_falha_aud for auditoria active before insert position 10 as "
        "begin if (new.idconta = '8001') then exception e_falha_teste; end");
    QVERIFY(!srv_->EstornaConta("8001"));
    QCOMPARE(msg_->ultimo().titulo, QString("Erro salvando dados"));
    // Neither the mark nor the reversing row nor the audit survives, so the change and its audit
    // are one unit.
    QCOMPARE(ler_->conta("8001").texto("ESTORNADO"), QString("N"));
    QCOMPARE(ler_->estornos().size(), 0);
    QCOMPARE(ler_->auditorias(), 0);

    // When it works, the change and its row are one commit.
    QVERIFY(srv_->EstornaConta("8002"));
    QCOMPARE(ler_->estornos().size(), 1);
    QCOMPARE(ler_->auditorias("ESTORNO"), 1);

    // The data module's form on a given transaction: the row goes with the transaction.
    db::Transaction& t = dm_->trans();
    if (!t.isActive())
        t.start();
    // GravaAuditoria writes on the given transaction, so the rollback drops the row.
    dm_->GravaAuditoria(t, "desfeita", "CONTA", "ALTERACAO");
    t.rollback();
    QCOMPARE(ler_->auditorias("ALTERACAO"), 0);
    t.start();
    Registro r;
    r.define("NOME", QString("NOVO"));
    // AuditaRegistro stores the record's fields as "NAME = value" text.
    dm_->AuditaRegistro(t, r, "PESSOAS", "INCLUSAO");
    QCOMPARE(ler_->auditorias("INCLUSAO"), 0); // not committed yet
    t.commit();
    QCOMPARE(ler_->linhas("select conteudo from auditoria where operacao = 'INCLUSAO'").first().texto("CONTEUDO"),
             QString("NOME = NOVO"));
}

void TstServicosConta::conflitoQueNaoPassaMostraTexto() {
    // Another workstation keeps the balance row of account 20 for longer than the routine waits:
    // the unit is undone, the reason shown in Portuguese, the caller's transaction clean.
    Lanc l;
    l.id = "9101";
    insere(*dm_, l);
    TDM outra;
    outra.AbreConexoes(base_->params());
    // A no-op update on one row holds the account's balance row in an open transaction.
    QCOMPARE(outra.ExecutaSQL("update conta_saldo set saldoreal = saldoreal where codpessoa = '20'"), 1);

    QElapsedTimer relogio;
    relogio.start();
    QVERIFY(!srv_->EstornaConta("9101"));
    // The service waits at least its limit of 400 ms before giving up.
    QVERIFY(relogio.elapsed() >= 400);
    QCOMPARE(msg_->ultimo().titulo, QString("Erro salvando dados"));
    QVERIFY(msg_->ultimo().texto.endsWith(TextoConflitoLancamentos));
    // The database's own English conflict text is replaced by the Portuguese one.
    QVERIFY(!msg_->ultimo().texto.contains("concurrent"));
    QVERIFY(!dm_->trans().isActive());
    QCOMPARE(ler_->estornos().size(), 0);
    // Ending the other transaction releases the balance row.
    outra.trans().rollback();

    // Once it is free the same reversal goes through.
    QVERIFY(srv_->EstornaConta("9101"));
}

// Runs the test object without a GUI application.
QTEST_GUILESS_MAIN(TstServicosConta)
#include "tst_servicosconta.moc"
