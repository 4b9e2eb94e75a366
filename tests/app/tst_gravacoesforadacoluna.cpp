// The saves that store computed amounts, each against a real database: an amount beyond its
// column's declared NUMERIC size is refused naming the column and nothing is written; the
// widest amount the column holds is stored. Also the posting writer's second reading of the
// accounts it stores.

#include "accounts/gravalancamento.h"
#include "accounts/lancamentoscasa.h"
#include "core/precisaocolunas.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "gold/gravaanalise.h"
#include "gold/lanctickets.h"
#include "payorders/gravacaoop.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QTest>
#include <memory>

namespace {

// Amounts come into the writers through this helper from text, so a data row can carry digits such
// as 9999999999999.995 that are read as text rather than typed as a number literal.
Decimal D(const QString& s) {
    return Decimal::fromString(s);
}

// Picks the writer a data row drives. Rows store it as int and valorCalculado casts it back, so
// the order here is the meaning of each row's first column.
enum Caminho { Lancamento, LancamentoCasa_, Analise, Ordem, Fechamento, Ticket_ };

} // namespace

class TstGravacoesForaDaColuna : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void precisaoLida();
    void valorCalculado_data();
    void valorCalculado();
    void contaRelidaAoGravar();

private:
    // Each caller aliases count(*) as n and reads it back here as N; the query must return a row,
    // since first() is taken without a check.
    int conta(const QString& sql) { return int(base_->linhas(sql).first().inteiro("N")); }

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    ScriptedMensagens msg_;
    std::unique_ptr<MensagensInstaladas> inst_;
};

// Rows are inserted before TDM opens its connections, so the writers find the parameters, client
// 20 and account 100 already there.
void TstGravacoesForaDaColuna::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa("insert into parametros (codempresa, impticketconta) values ('1', 'N')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2) "
                   "values ('1', '20', 'C', 'JOAO', '2', '2')");
    // Account 100 is the fixed row: the insert counts skip it with idconta <> '100', and the
    // Fechamento path updates it, so its valor of 10 is what that path compares against to tell
    // whether anything was written.
    base_->executa("insert into conta (codempresa, idconta, codigo, tipo1, tipo2, tipo3, data, valor, fino, mil,"
                   " historico) values ('1', '100', '20', 'D', 'R', 'C', '2024-03-01', 10, 1, 10, 'TRAVA')");
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    // The session is cleared and set again for each test, so every writer posts under company 1
    // and user 5 on the same date.
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.DataLancamento = QDate(2024, 3, 5);
    s.DataDigitacao = QDate(2024, 3, 5);
    msg_.limpa();
    inst_ = std::make_unique<MensagensInstaladas>(msg_);
}

void TstGravacoesForaDaColuna::cleanup() {
    // Torn down in the reverse order of init: the installed messages go before the scripted ones,
    // and the connections close before their database.
    inst_.reset();
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

// Declared size is read from the database itself. FINO is NUMERIC(15,2), so it holds 13 integer
// digits, and a text column such as HISTORICO reports precision 0.
void TstGravacoesForaDaColuna::precisaoLida() {
    db::Transaction& t = dm_->trans();
    const PrecisaoColuna fino = PrecisaoDaColuna(t, "CONTA", "FINO");
    QCOMPARE(fino.precisao, 15);
    QCOMPARE(fino.escala, 2);
    QCOMPARE(PrecisaoDaColuna(t, "ANALIZEOURO", "PESOFINO").escala, 4);
    QCOMPARE(PrecisaoDaColuna(t, "CONTA", "HISTORICO").precisao, 0);
}

void TstGravacoesForaDaColuna::valorCalculado_data() {
    QTest::addColumn<int>("caminho");
    QTest::addColumn<QString>("valor");
    // Beyond an empty value meaning stored, a non-empty one is the column the refusal must name.
    QTest::addColumn<QString>("campo"); // empty: stored
    // Worked limits for a (15,2) column: 999999999999900 has 15 integer digits and is refused,
    // while 9999999999999.99 has 13 and fits. 9999999999999.995, rounded to 2 places, becomes
    // 10000000000000.00, which has 14 digits and so is refused.
    QTest::newRow("lancamento, fino") << int(Lancamento) << "999999999999900" << "FINO";
    QTest::newRow("lancamento, o maior que cabe") << int(Lancamento) << "9999999999999.99" << "";
    QTest::newRow("lancamento arredonda para fora") << int(Lancamento) << "9999999999999.995" << "FINO";
    QTest::newRow("casa, valor") << int(LancamentoCasa_) << "10000000000000" << "VALOR";
    // The minus sign takes no digit: -10000000000000 is refused for its 14 integer digits, like
    // the positive row for the household save.
    QTest::newRow("fechamento, negativo") << int(Fechamento) << "-10000000000000" << "VALOR";
    QTest::newRow("analise, total pago") << int(Analise) << "345679009234440" << "TOTALPAGO";
    QTest::newRow("analise cabe") << int(Analise) << "2800" << "";
    QTest::newRow("ordem, fino") << int(Ordem) << "100000000000000" << "FINO";
    QTest::newRow("fechamento, valor") << int(Fechamento) << "2799999999999720" << "VALOR";
    QTest::newRow("ticket, valor") << int(Ticket_) << "10000000000000" << "VALOR";
    QTest::newRow("ticket cabe") << int(Ticket_) << "9999999999999.99" << "";
}

// Each branch builds the smallest input its writer accepts, with the amount under test in one
// computed field. It then collects the refusal text and a count of rows the save could have
// written.
void TstGravacoesForaDaColuna::valorCalculado() {
    QFETCH(int, caminho);
    QFETCH(QString, valor);
    QFETCH(QString, campo);
    const Decimal v = D(valor);
    QString recusa;
    int gravados = 0;
    switch (Caminho(caminho)) {
    case Lancamento: {
        LancamentoConta l;
        l.tipo = TipoLanc::Debito;
        l.operacao = OperacaoLanc::Caixa;
        l.ouro = true;
        l.v.fino = v;
        l.data = QDate(2024, 3, 5);
        l.historico = "X";
        l.codCliente = "20";
        l.tipoDebito = "C";
        GravadorLancamento g(*dm_, msg_, sessao());
        // This writer reports through its return value and its erro field: true is expected
        // exactly when the row should be stored.
        QCOMPARE(g.grava(l), campo.isEmpty());
        recusa = g.erro;
        gravados = conta("select count(*) as n from conta where idconta <> '100'");
        break;
    }
    case LancamentoCasa_: {
        LancamentoCasa l;
        l.tipo1 = "D";
        l.tipo3 = "D";
        l.tipo4 = "C";
        l.v.valor = v;
        l.data = QDate(2024, 3, 5);
        l.historico = "X";
        l.codigo = "20";
        GravadorContas g(*dm_, msg_, sessao());
        QStringList ids;
        QCOMPARE(GravaLancamentosCasa(g, {l}, [](const QStringList&) { return QString("A"); }, ids, QTime(10, 0)),
                 campo.isEmpty());
        recusa = g.erro;
        // Audit rows are counted too, so a refused household save must leave no audit entry
        // either.
        gravados = conta("select count(*) as n from conta where idconta <> '100'") +
                   conta("select count(*) as n from auditoria");
        break;
    }
    case Analise: {
        ValoresAnalise a;
        a.ouroMil = D("300");
        a.pesoSolido = D("10");
        a.pesoReal = D("10");
        a.teor = D("93.33");
        a.grama = D("280");
        a.total = v;
        GravadorAnalise g(*dm_, sessao());
        // The assay writer reports by throwing instead of returning, so the refusal is taken from
        // the exception text.
        try {
            g.grava(a, "JOAO", "ALTA", "1", Decimal(0));
        } catch (const ErroValorForaDaColuna& e) {
            recusa = QString::fromUtf8(e.what());
        }
        gravados = conta("select count(*) as n from analizeouro");
        break;
    }
    case Ordem: {
        DadosOP d;
        d.valor = D("1000");
        d.mil = D("300");
        d.fino = v;
        d.favorecido = "FAVORECIDO";
        d.emissao = QDate(2024, 3, 5);
        GravacaoOP g(dm_->trans(), "1", "5", QDate(2024, 3, 5));
        try {
            g.insere(d);
        } catch (const RecusaOP& e) {
            recusa = QString::fromUtf8(e.what());
            // The order's refusal also names the form field it belongs to, not only the column.
            QCOMPARE(e.campo, QString("EditFino"));
        }
        gravados = conta("select count(*) as n from ops");
        break;
    }
    case Fechamento: {
        ServicosConta sc(*dm_, msg_, sessao());
        try {
            // The update runs on the shared transaction: it is committed when it succeeds and
            // rolled back on refusal. The count below then checks whether account 100's valor
            // moved off 10.
            sc.AtualizaValoresConta("100", "TRAVA", v, D("1"), D("10"), D("10"));
            dm_->trans().commit();
        } catch (const ErroValorForaDaColuna& e) {
            recusa = QString::fromUtf8(e.what());
            dm_->trans().rollback();
        }
        gravados = conta("select count(*) as n from conta where idconta = '100' and valor <> 10");
        break;
    }
    case Ticket_: {
        // The credit account 40 exists only for the ticket path.
        base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2) "
                       "values ('1', '40', 'B', 'BANCO', '2', '2')");
        Ticket t;
        t.codCliente = "20";
        t.codCredito = "40";
        t.historico = "TICKET";
        t.bruto = D("10");
        t.grama = D("280");
        t.valores = {D("93.33"), D("9.33"), v};
        GravadorTicket g(*dm_, msg_, sessao());
        QCOMPARE(g.grava(t), campo.isEmpty());
        // Tickets report through the message log rather than an erro field; the last message shown
        // is taken as the refusal.
        if (!msg_.registros.isEmpty())
            recusa = msg_.registros.last().texto;
        gravados = conta("select count(*) as n from conta where idconta <> '100'");
        break;
    }
    }
    if (campo.isEmpty()) {
        QVERIFY2(recusa.isEmpty(), qPrintable(recusa));
        QVERIFY(gravados > 0);
        return;
    }
    // All the writers must word the refusal alike, starting with the column name, and must leave
    // the count at zero.
    QVERIFY2(recusa.startsWith("O valor calculado de " + campo + " ("), qPrintable(recusa));
    QVERIFY(recusa.contains("Nada foi gravado."));
    QCOMPARE(gravados, 0);
}

// The writer reads each account it stores again, under the kinds the dialog allows: one gone
// inactive since the screen showed it, or of another kind, is refused and nothing is written.
void TstGravacoesForaDaColuna::contaRelidaAoGravar() {
    // Every call builds the same debit of 10 to client 20, and only the filter the writer rereads
    // the account under changes.
    const auto grava = [&](const QString& filtro) {
        LancamentoConta l;
        l.tipo = TipoLanc::Debito;
        l.operacao = OperacaoLanc::Caixa;
        l.v.valor = D("10");
        l.data = QDate(2024, 3, 5);
        l.historico = "X";
        l.codCliente = "20";
        l.tipoDebito = "C";
        l.filtroCliente = filtro;
        GravadorLancamento g(*dm_, msg_, sessao());
        g.grava(l);
        return g.erro;
    };
    // Client 20 is active here but refused under filter F.
    QCOMPARE(grava("F"), QString("Conta 20 não localizada ! Nada foi gravado."));
    base_->executa("update pessoas set status = '1' where codpessoa = '20'");
    QCOMPARE(grava("L"), QString("Conta 20 não localizada ! Nada foi gravado."));
    // Neither refused save left a posting behind.
    QCOMPARE(conta("select count(*) as n from conta where idconta <> '100'"), 0);
    base_->executa("update pessoas set status = '2' where codpessoa = '20'");
    // With status 2 restored, the same save under L goes through with an empty error and writes
    // exactly one posting.
    QCOMPARE(grava("L"), QString());
    QCOMPARE(conta("select count(*) as n from conta where idconta <> '100'"), 1);
}

QTEST_MAIN(TstGravacoesForaDaColuna)
#include "tst_gravacoesforadacoluna.moc"
