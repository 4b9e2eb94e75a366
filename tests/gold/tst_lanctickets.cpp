// Ticket postings: the arithmetic of Valor Grama, Mil and Bruto; the save checks in their order;
// against a real database the two legs with every column and their links, a failure on the second
// leg that leaves nothing and a retry under the same ids; the quotation's audit row.

#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "gold/lanctickets.h"
#include "gold/ucotacao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QTest>
#include <memory>

namespace {

// Parses a literal with Decimal::fromString, so the expected values are exact decimals and not
// doubles.
Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

// The posting date stored in the session, which both legs are expected to carry in DATA and
// DATADIGITACAO.
const QDate DataLancamento(2024, 3, 5);
// The fixed instant that the save tests hand to the writer's relogio hook, so HORARIO can be
// checked as 14:30:15.
const QDateTime Agora(QDate(2024, 3, 6), QTime(14, 30, 15));

// Builds the ticket the database tests save: client account 20 and bank account 40, which init()
// seeds in pessoas.
Ticket ticket() {
    Ticket t;
    t.codCliente = "20";
    t.codCredito = "40";
    t.historico = "TICKET";
    t.bruto = D("10.3");
    t.grama = D("300.05");
    // These inputs match the "meio impar" row of calcula_data, so the legs should hold teor 75.01,
    // fino 7.73 and total 3090.52.
    t.valores = CalculaTicket(D("300.05"), D("400"), D("10.3"));
    return t;
}

} // namespace

// The first four slots need no database. The last three run with init() and cleanup() around each
// one, so every save starts from a fresh database and session.
class TstLancTickets : public QObject {
    Q_OBJECT

private slots:
    void calcula_data();
    void calcula();
    void verificacoes_data();
    void verificacoes();

    void init();
    void cleanup();
    void gravaDuasPernas();
    void falhaNaSegundaPernaETentaDeNovo();
    void cotacao();

private:
    // Recreated by init() for each test slot and released by cleanup().
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    // Collects the messages the writer and services show, so a test can read their count, title
    // and text.
    ScriptedMensagens msg_;
};

// The non-zero rows fit teor = grama / mil × 100 and total = grama × bruto. Fino uses the teor
// already rounded to two places: bruto × teor / 100.
void TstLancTickets::calcula_data() {
    QTest::addColumn<QString>("grama");
    QTest::addColumn<QString>("mil");
    QTest::addColumn<QString>("bruto");
    QTest::addColumn<QString>("teor");
    QTest::addColumn<QString>("fino");
    QTest::addColumn<QString>("total");
    // 300 / 400 × 100 = 75; 10 × 75 / 100 = 7.5; 300 × 10 = 3000.
    QTest::newRow("redondos") << "300" << "400" << "10" << "75.00" << "7.50" << "3000.00";
    // 287.5 / 301.25 × 100 = 95.436… gives 95.44; 12.34 × 95.44 / 100 = 11.777… gives 11.78; 287.5
    // × 12.34 = 3547.75 exactly.
    QTest::newRow("quebrados") << "287.5" << "301.25" << "12.34" << "95.44" << "11.78" << "3547.75";
    // 75,005 and 7,725: exact halves go to the even digit.
    QTest::newRow("meio par") << "300.02" << "400" << "10.3" << "75.00" << "7.72" << "3090.21";
    // 3.090,515 goes up to the even 3.090,52.
    QTest::newRow("meio impar") << "300.05" << "400" << "10.3" << "75.01" << "7.73" << "3090.52";
    // When any input is zero, or mil is negative as in the last row, all three results are
    // expected to be zero and no partial figure is kept.
    QTest::newRow("sem mil") << "300" << "0" << "10" << "0" << "0" << "0";
    QTest::newRow("sem grama") << "0" << "400" << "10" << "0" << "0" << "0";
    QTest::newRow("sem bruto") << "300" << "400" << "0" << "0" << "0" << "0";
    QTest::newRow("negativo") << "300" << "-400" << "10" << "0" << "0" << "0";
}

// Each row goes through CalculaTicket once, and its three outputs are compared as Decimals, not as
// strings.
void TstLancTickets::calcula() {
    QFETCH(QString, grama);
    QFETCH(QString, mil);
    QFETCH(QString, bruto);
    QFETCH(QString, teor);
    QFETCH(QString, fino);
    QFETCH(QString, total);
    const ValoresTicket v = CalculaTicket(Decimal::fromString(grama), Decimal::fromString(mil), Decimal::fromString(bruto));
    QCOMPARE(v.teor, Decimal::fromString(teor));
    QCOMPARE(v.fino, Decimal::fromString(fino));
    QCOMPARE(v.total, Decimal::fromString(total));
}

// Each row fills one more field than the row before. The expected message is therefore the first
// check that fails, which pins down the order: client, bank account, history, then values.
void TstLancTickets::verificacoes_data() {
    QTest::addColumn<QString>("cliente");
    QTest::addColumn<QString>("credito");
    QTest::addColumn<QString>("historico");
    QTest::addColumn<QString>("grama");
    QTest::addColumn<QString>("mil");
    QTest::addColumn<QString>("bruto");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("campo");
    QTest::newRow("nada") << "" << "" << "" << "0" << "0" << "0" << "Conta Cliente não informada!" << "ecodCliente";
    QTest::newRow("sem banco") << "20" << "" << "" << "0" << "0" << "0" << "Conta Banco/Caixa não informada!"
                               << "ecodCredito";
    // A history of blanks only counts as not informed.
    QTest::newRow("historico em branco") << "20" << "40" << "   " << "0" << "0" << "0" << "Histórico não informado!"
                                         << "eHistorico";
    // A zero in any one of grama, mil or bruto gives the same message and the same focus field,
    // rbruto.
    QTest::newRow("sem grama") << "20" << "40" << "TICKET" << "0" << "400" << "10" << "Valores não informados"
                               << "rbruto";
    QTest::newRow("sem mil") << "20" << "40" << "TICKET" << "300" << "0" << "10" << "Valores não informados"
                             << "rbruto";
    QTest::newRow("sem bruto") << "20" << "40" << "TICKET" << "300" << "400" << "0" << "Valores não informados"
                               << "rbruto";
    QTest::newRow("completo") << "20" << "40" << "TICKET" << "300" << "400" << "10" << "" << "";
}

void TstLancTickets::verificacoes() {
    QFETCH(QString, cliente);
    QFETCH(QString, credito);
    QFETCH(QString, historico);
    QFETCH(QString, grama);
    QFETCH(QString, mil);
    QFETCH(QString, bruto);
    QFETCH(QString, texto);
    QFETCH(QString, campo);
    const DadosTicket d{cliente, credito, historico, Decimal::fromString(grama), Decimal::fromString(mil),
                        Decimal::fromString(bruto)};
    // Verifica returns an empty optional when every check passes, as the "completo" row expects.
    const auto f = Verifica(VerificacoesTicket(d));
    QCOMPARE(f.has_value(), !texto.isEmpty());
    if (f) {
        QCOMPARE(f->mensagem, texto);
        QCOMPARE(f->campo, campo);
        // Every failing check here is expected to be shown to the user, never quiet.
        QVERIFY(!f->quieta);
    }
}

void TstLancTickets::init() {
    base_ = std::make_unique<TestDatabase>();
    // The closing price 310.5 seeded here comes back as PRECOFECHAMENTO 310.50 on the saved legs.
    base_->executa("insert into parametros (codempresa, preco_fechamento) values ('1', 310.5)");
    // Account 20 has tipo 'C' and account 40 has tipo 'B', the two codes the ticket uses.
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '20', 'C', 'A', '2')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '40', 'B', 'B', '2')");
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.Terminal = "CAIXA-01";
    s.DataLancamento = DataLancamento;
    // The typing date differs from DataLancamento. Even so, gravaDuasPernas expects DATADIGITACAO
    // to equal the posting date.
    s.DataDigitacao = QDate(2024, 3, 6);
    s.PrecoFechamento = D("310.5");
    s.LibEstornoLanc = true;
    msg_.limpa();
}

// dm_ goes first because its connections were opened with base_'s parameters.
void TstLancTickets::cleanup() {
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

// Saves one ticket and checks both rows column by column, their cross links and that no audit row
// is written. It then checks that reversing either leg of a ticket marks both legs as reversed.
void TstLancTickets::gravaDuasPernas() {
    GravadorTicket g(*dm_, msg_, sessao());
    g.relogio = [] { return Agora; };
    QVERIFY(g.grava(ticket()));
    QVERIFY(msg_.registros.isEmpty());
    const auto linhas = base_->linhas("select * from conta order by idconta");
    QCOMPARE(linhas.size(), 2);
    // Looks a row up by IDCONTA. A default Registro means no match, which the isEmpty check below
    // catches.
    const auto porId = [&](const QString& id) {
        for (const Registro& r : linhas)
            if (r.texto("IDCONTA") == id)
                return r;
        return Registro();
    };
    const Registro c = porId(g.idCliente), b = porId(g.idCredito);
    QVERIFY(!c.isEmpty() && !b.isEmpty());
    struct Esperado {
        const char* coluna;
        const char* cliente;
        const char* banco;
    };
    // Each entry gives a column and its expected text on the client leg and on the bank leg. The
    // legs share OPERACAO, HISTORICO, user, company and ESTORNADO, and differ in the TIPO columns
    // and CODIGO.
    const Esperado textos[] = {{"TIPO1", "D", "C"},        {"TIPO2", "R", "R"},       {"TIPO3", "C", "B"},
                               {"TIPO4", "C", "N"},        {"OPERACAO", "L", "L"},    {"HISTORICO", "TICKET", "TICKET"},
                               {"CODIGO", "20", "40"},     {"CODUSUARIO", "5", "5"},  {"CODEMPRESA", "1", "1"},
                               {"ESTORNADO", "N", "N"}};
    for (const Esperado& e : textos) {
        QCOMPARE(c.texto(e.coluna), QString(e.cliente));
        QCOMPARE(b.texto(e.coluna), QString(e.banco));
    }
    for (const Registro& r : {c, b}) {
        QCOMPARE(r.decimal("VALOR"), D("3090.52"));
        QCOMPARE(r.decimal("BRUTO"), D("10.30"));
        QCOMPARE(r.decimal("TEOR"), D("75.01"));
        QCOMPARE(r.decimal("FINO"), D("7.73"));
        // MIL holds the ticket's grama (300.05), not its mil input of 400. VALOR holds the
        // computed total.
        QCOMPARE(r.decimal("MIL"), D("300.05"));
        QCOMPARE(r.decimal("PRECOFECHAMENTO"), D("310.50"));
        QCOMPARE(r.data("DATA"), DataLancamento);
        QCOMPARE(r.data("DATADIGITACAO"), DataLancamento);
        QCOMPARE(r.hora("HORARIO"), QTime(14, 30, 15));
    }
    // The client leg links forward to the bank leg through CREDITO_IDCONTA, and the bank leg links
    // back through DEBITO_IDCONTA. The other link column is expected at variant index 0.
    QCOMPARE(c.texto("CREDITO_IDCONTA"), g.idCredito);
    QVERIFY(c.valor("DEBITO_IDCONTA").index() == 0);
    QCOMPARE(b.texto("DEBITO_IDCONTA"), g.idCliente);
    QVERIFY(b.valor("CREDITO_IDCONTA").index() == 0);
    // No audit row for a ticket.
    QCOMPARE(base_->linhas("select count(*) as n from auditoria").first().inteiro("N"), 0);

    // Reversing either leg reverses both.
    ServicosConta srv(*dm_, msg_, sessao());
    // Only the bank leg's id is passed in, yet two rows end up reversed.
    QVERIFY(srv.EstornaConta(g.idCredito));
    const auto estornados = base_->linhas("select idconta from conta where estornado = 'S' order by idconta");
    QCOMPARE(estornados.size(), 2);
    // This second ticket leaves relogio unset, since only its links and the reversal are checked.
    // Starting from the client leg this time covers the other direction.
    GravadorTicket outro(*dm_, msg_, sessao());
    QVERIFY(outro.grava(ticket()));
    QVERIFY(srv.EstornaConta(outro.idCliente));
    const auto l = base_->linhas("select count(*) as n from conta where estornado = 'S' and idconta in (:a, :b)",
                                 {{"a", outro.idCliente}, {"b", outro.idCredito}});
    QCOMPARE(l.first().inteiro("N"), 2);
}

void TstLancTickets::falhaNaSegundaPernaETentaDeNovo() {
    GravadorTicket g(*dm_, msg_, sessao());
    g.relogio = [] { return Agora; };
    bool falha = true;
    // perna counts from zero, so the throw happens after the first leg's row, while the second leg
    // is being written.
    g.aposLinha = [&](int perna) {
        if (perna == 1 && falha)
            throw std::runtime_error("disco cheio");
    };
    // A longer money value: MIL typed with 4 places is stored with 2.
    Ticket t = ticket();
    t.grama = D("300.0450");
    QVERIFY(!g.grava(t));
    // No row survives, so the first leg was undone along with the failed second.
    QCOMPARE(base_->linhas("select count(*) as n from conta").first().inteiro("N"), 0);
    QCOMPARE(msg_.registros.size(), 1);
    QCOMPARE(msg_.ultimo().titulo, QString("Erro salvando dados"));
    QVERIFY(msg_.ultimo().texto.contains("disco cheio"));
    // The ids drawn before the failure stay on the writer and are expected to be reused by the
    // retry.
    const QString idC = g.idCliente, idB = g.idCredito;
    QVERIFY(!idC.isEmpty() && !idB.isEmpty());
    // Reads the next key for CONTA from sequencias, so the test can show that the retry drew no
    // new key.
    const auto contador = [&] {
        return base_->linhas("select proximo from sequencias where tabela = 'CONTA'").first().texto("PROXIMO");
    };
    const QString antes = contador();

    falha = false;
    QVERIFY(g.grava(t));
    QCOMPARE(g.idCliente, idC);
    QCOMPARE(g.idCredito, idB);
    QCOMPARE(contador(), antes); // no new key drawn
    const auto l = base_->linhas("select idconta, mil from conta order by idconta");
    QCOMPARE(l.size(), 2);
    // The ids are sorted on both sides, so the comparison does not depend on which leg received
    // the smaller key.
    QStringList ids{l.at(0).texto("IDCONTA"), l.at(1).texto("IDCONTA")};
    ids.sort();
    QStringList esperados{idC, idB};
    esperados.sort();
    QCOMPARE(ids, esperados);
    QCOMPARE(l.at(0).decimal("MIL"), D("300.04")); // 300,045: half to even
}

// Writes the quotation twice on one company: first with no parametros row, then over the row that
// the first write created. Each write is expected to leave exactly one audit row with its own
// operation.
void TstLancTickets::cotacao() {
    // With the table empty, the first GravaCotacao must insert and return "INCLUSSAO".
    base_->executa("delete from parametros");
    dm_->AbreParametros("1");
    QCOMPARE(GravaCotacao(*dm_, sessao(), dm_->qrParametros, D("0")), QString("INCLUSSAO"));
    auto a = base_->linhas("select operacao, tabela from auditoria");
    QCOMPARE(a.size(), 1);
    QCOMPARE(a.first().texto("OPERACAO"), QString("INCLUSSAO"));
    QCOMPARE(a.first().texto("TABELA"), QString("PARAMETROS"));
    QCOMPARE(base_->linhas("select count(*) as n from parametros where codempresa = '1'").first().inteiro("N"), 1);

    // Reopened after the insert, so the second write finds a row and returns "ALTERACAO".
    dm_->AbreParametros("1");
    QCOMPARE(GravaCotacao(*dm_, sessao(), dm_->qrParametros, D("412.5")), QString("ALTERACAO"));
    a = base_->linhas("select operacao, conteudo from auditoria where operacao = 'ALTERACAO'");
    QCOMPARE(a.size(), 1);
    // The audit content of the update names the changed column. The stored price then reads back
    // as 412.50.
    QVERIFY(a.first().texto("CONTEUDO").contains("PRECO_FECHAMENTO"));
    QCOMPARE(base_->linhas("select preco_fechamento from parametros").first().decimal("PRECO_FECHAMENTO"),
             D("412.50"));
}

// QTEST_MAIN creates the application object and runs every private slot, each *_data slot feeding
// the slot of the same name.
QTEST_MAIN(TstLancTickets)
#include "tst_lanctickets.moc"
