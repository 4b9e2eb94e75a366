// Two workstations changing one stored posting: an edit saved against a row that another
// workstation edited, reversed or deleted meanwhile is refused with nothing written; neither side
// of a reversal is ever deleted alone, from any screen's path; a save cut by a lost connection is given
// again without storing the posting twice. After each race the ledger holds together: every
// account's balance row and the kept sums equal a recount of its postings and every reversed
// posting has its one reversing row.

#include "accounts/acoeslancamento.h"
#include "accounts/gravalancamento.h"
#include "accounts/movimentoconta.h"
#include "core/servicosconta.h"
#include "core/somasconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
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

// A workstation: its own connections, session and message boxes.
struct Estacao {
    TDM dm;
    Sessao s;
    ScriptedMensagens msg;
    Estacao(TestDatabase& base, const QString& usuario) {
        dm.AbreConexoes(base.params());
        s.CodEmpresa = "1";
        s.CodUsuario = usuario;
        s.Terminal = "CAIXA-" + usuario;
        s.DataLancamento = DataLancamento;
        s.DataDigitacao = DataDigitacao;
        s.LibDelecaoLancConta = true;
    }
    ServicosConta servicos() { return ServicosConta(dm, msg, s); }
    Registro le(const QString& id) {
        db::Transaction& t = dm.trans();
        if (!t.isActive())
            t.start();
        db::Query q(t, "select * from conta where codempresa = '1' and idconta = :id");
        q.bind("id", id);
        q.execute();
        Registro r;
        if (q.next())
            r = Registro::daConsulta(q);
        q.close();
        t.commit();
        return r;
    }
};

// A money debit on client account 20, or a transfer from 20 to bank account 30.
LancamentoConta lancamento(const char* valor, bool transferencia) {
    LancamentoConta l;
    l.tipo = transferencia ? TipoLanc::Transferencia : TipoLanc::Debito;
    l.operacao = OperacaoLanc::Caixa;
    l.v.valor = D(valor);
    l.data = DataLancamento;
    l.historico = "pagamento";
    l.codCliente = "20";
    l.tipoDebito = "C";
    if (transferencia) {
        l.codCredito = "30";
        l.tipoCredito = "B";
    }
    return l;
}

// The posting `l` as the dialog loads it at workstation `e` for an edit.
LancamentoConta carrega(Estacao& e, const LancamentoConta& l) {
    LancamentoConta r = l;
    r.edicao = true;
    r.anteriorDebito = e.le(l.idDebito);
    if (!l.idCredito.isEmpty())
        r.anteriorCredito = e.le(l.idCredito);
    r.usuario = r.anteriorDebito.texto("CODUSUARIO");
    r.dataDigitacao = r.anteriorDebito.data("DATADIGITACAO");
    r.horario = r.anteriorDebito.hora("HORARIO");
    return r;
}

bool grava(Estacao& e, LancamentoConta& l) {
    GravadorLancamento g(e.dm, e.msg, e.s);
    g.recibo = {};
    return g.grava(l);
}

class Leitor {
public:
    explicit Leitor(TestDatabase& base) : base_(base) {}
    Registro conta(const QString& id) {
        const auto l = base_.linhas("select * from conta where codempresa = '1' and idconta = :id", {{"id", id}});
        return l.isEmpty() ? Registro() : l.first();
    }
    int numero(const QString& sql) { return int(base_.linhas(sql).first().inteiro("N")); }
    int contas() { return numero("select count(*) as n from conta"); }
    int auditorias() { return numero("select count(*) as n from auditoria"); }

    // Every balance row equals the recount of its account's postings, and every reversed posting
    // ("S") has exactly one reversing row ("E") of the same account, amount and history.
    void confereIntegridade() {
        const auto saldos = base_.linhas(
            "select s.codpessoa, s.saldoreal,"
            " (select coalesce(sum(case c.tipo1 when 'C' then c.valor when 'D' then -c.valor else 0 end), 0)"
            "  from conta c where c.codempresa = s.codempresa and c.codigo = s.codpessoa"
            "  and c.consolidado = 'S') as recontado"
            " from conta_saldo s where s.codempresa = '1'");
        for (const Registro& r : saldos)
            QVERIFY2(r.decimal("SALDOREAL") == r.decimal("RECONTADO"),
                     qPrintable("saldo da conta " + r.texto("CODPESSOA") + " difere da recontagem"));
        // The kept sums of the postings too, with their unfolded deltas and after a fold.
        QStringList somas = ConfereSomasConta(base_.conexao());
        QVERIFY2(somas.isEmpty(), qPrintable(somas.join("\n")));
        DobraSomasConta(base_.conexao());
        somas = ConfereSomasConta(base_.conexao());
        QVERIFY2(somas.isEmpty(), qPrintable(somas.join("\n")));
        QCOMPARE(numero("select count(*) as n from conta s where s.estornado = 'S' and"
                        " (select count(*) from conta e where e.codempresa = s.codempresa and e.estornado = 'E'"
                        "  and e.codigo = s.codigo and e.valor is not distinct from s.valor and e.tipo1 <> s.tipo1"
                        "  and e.historico = substring('** ESTORNO ** ' || s.historico from 1 for 100)) <> 1"),
                 0);
        // Nor is any reversing row left without the posting it reverses.
        QCOMPARE(numero("select count(*) as n from conta e where e.estornado = 'E' and"
                        " (select count(*) from conta s where s.codempresa = e.codempresa and s.estornado = 'S'"
                        "  and s.codigo = e.codigo and s.valor is not distinct from e.valor and s.tipo1 <> e.tipo1"
                        "  and e.historico = substring('** ESTORNO ** ' || s.historico from 1 for 100)) <> 1"),
                 0);
    }

private:
    TestDatabase& base_;
};

} // namespace

class TstEdicaoConcorrente : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void edicaoContraOutraEstacao_data();
    void edicaoContraOutraEstacao();
    void edicaoJaGravadaNaoRecusa();
    void apagarEstornoRecusado_data();
    void apagarEstornoRecusado();
    void conexaoPerdidaNaoGravaDuasVezes();

private:
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<Estacao> a_;
    std::unique_ptr<Estacao> b_;
    std::unique_ptr<Leitor> ler_;
};

void TstEdicaoConcorrente::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa("insert into parametros (codempresa, impticketconta) values ('1', 'N')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2) "
                   "values ('1', '20', 'C', 'JOAO', '2', '2')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2) "
                   "values ('1', '30', 'B', 'BANCO', '2', '2')");
    sessao().limpa();
    a_ = std::make_unique<Estacao>(*base_, "5");
    b_ = std::make_unique<Estacao>(*base_, "6");
    a_->dm.AbreParametros("1");
    ler_ = std::make_unique<Leitor>(*base_);
}

void TstEdicaoConcorrente::cleanup() {
    ler_.reset();
    b_.reset();
    a_.reset();
    base_.reset();
    sessao().limpa();
}

void TstEdicaoConcorrente::edicaoContraOutraEstacao_data() {
    QTest::addColumn<QString>("outra"); // what workstation A does while B's dialog is open
    QTest::addColumn<bool>("transferencia");
    QTest::newRow("edita") << "edita" << false;
    QTest::newRow("edita transferencia") << "edita" << true;
    QTest::newRow("estorna") << "estorna" << false;
    QTest::newRow("estorna transferencia") << "estorna" << true;
    QTest::newRow("apaga") << "apaga" << false;
    QTest::newRow("apaga transferencia") << "apaga" << true;
}

void TstEdicaoConcorrente::edicaoContraOutraEstacao() {
    QFETCH(QString, outra);
    QFETCH(bool, transferencia);
    LancamentoConta l = lancamento("500.00", transferencia);
    QVERIFY(grava(*a_, l));

    // Both open "Editar" on the posting; A's change is stored first.
    LancamentoConta deA = carrega(*a_, l);
    LancamentoConta deB = carrega(*b_, l);
    if (outra == "edita") {
        deA.v.valor = D("510.00");
        QVERIFY(grava(*a_, deA));
    } else {
        ServicosConta srv = a_->servicos();
        QVERIFY(outra == "estorna" ? srv.EstornaConta(l.idDebito) : srv.ApagaConta(l.idDebito));
    }
    QCOMPARE(a_->msg.registros.size(), 0);
    const Registro depoisDeA = ler_->conta(l.idDebito);
    const int contas = ler_->contas();
    const int auditorias = ler_->auditorias();

    // B, its dialog still showing 500,00, saves 520,00: refused, told, nothing written.
    deB.v.valor = D("520.00");
    GravadorLancamento g(b_->dm, b_->msg, b_->s);
    g.recibo = {};
    QVERIFY(!g.grava(deB));
    QVERIFY(g.alteradoEmOutraEstacao);
    QCOMPARE(b_->msg.registros.size(), 1);
    QCOMPARE(b_->msg.ultimo().texto, TextoLancamentoAlterado);
    QCOMPARE(b_->msg.ultimo().titulo, QString("Atenção"));
    QCOMPARE(ler_->contas(), contas);
    QCOMPARE(ler_->auditorias(), auditorias);
    const Registro agora = ler_->conta(l.idDebito);
    QCOMPARE(agora.isEmpty(), depoisDeA.isEmpty());
    if (!agora.isEmpty()) {
        QCOMPARE(agora.decimal("VALOR"), outra == "edita" ? D("510.00") : D("500.00"));
        QCOMPARE(agora.texto("ESTORNADO"), outra == "estorna" ? QString("S") : QString("N"));
    }
    if (transferencia && outra != "apaga")
        QCOMPARE(ler_->conta(l.idCredito).decimal("VALOR"), agora.decimal("VALOR"));
    if (outra == "edita") {
        // The one audit row of the edit names the value the row really held before.
        const auto a = base_->linhas("select conteudo from auditoria where operacao = 'ALTERACAO'");
        QCOMPARE(a.size(), transferencia ? 2 : 1);
        QVERIFY2(a.first().texto("CONTEUDO").contains("VALOR = 510,00 , 500,00"), qPrintable(a.first().texto("CONTEUDO")));
    }
    ler_->confereIntegridade();
}

void TstEdicaoConcorrente::edicaoJaGravadaNaoRecusa() {
    // A save given again after its first run reached the server (the answer was lost with the
    // connection): the rows already hold what it writes, so it stands, with no second audit row.
    LancamentoConta l = lancamento("500.00", true);
    QVERIFY(grava(*a_, l));
    LancamentoConta e = carrega(*a_, l);
    e.v.valor = D("600.00");
    LancamentoConta repetida = e;
    QVERIFY(grava(*a_, e));
    const int auditorias = ler_->auditorias();
    QVERIFY(grava(*a_, repetida));
    QCOMPARE(a_->msg.registros.size(), 0);
    QCOMPARE(ler_->auditorias(), auditorias);
    QCOMPARE(ler_->conta(l.idDebito).decimal("VALOR"), D("600.00"));
    ler_->confereIntegridade();
}

void TstEdicaoConcorrente::apagarEstornoRecusado_data() {
    // The paths by which the screens delete: the money cash book, movement and employee screens
    // (reversal checked first), the gold cash book (no reversal check of its own), the gold-entry
    // file and the cash desk (the service alone), and the account's "Limpar Ficha". Either side
    // of a reversal: its reversing row ("E"), or the reversed posting ("S"), which the deleting
    // workstation still shows as "N" (reversed at the other one after its search) so that only
    // the service stands in the way.
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<QString>("lado");
    QTest::addColumn<bool>("transferencia");
    QTest::newRow("caixa dinheiro estorno") << "acoes" << "E" << false;
    QTest::newRow("caixa ouro estorno") << "acoesSemChecagem" << "E" << false;
    QTest::newRow("servico estorno") << "servico" << "E" << false;
    QTest::newRow("caixa dinheiro estornado") << "acoes" << "S" << false;
    QTest::newRow("caixa ouro estornado") << "acoesSemChecagem" << "S" << false;
    QTest::newRow("servico estornado") << "servico" << "S" << false;
    QTest::newRow("servico perna estornada") << "servico" << "S" << true;
    QTest::newRow("limpar ficha") << "ficha" << "S" << false;
    QTest::newRow("limpar ficha transferencia") << "ficha" << "S" << true;
}

void TstEdicaoConcorrente::apagarEstornoRecusado() {
    QFETCH(QString, caminho);
    QFETCH(QString, lado);
    QFETCH(bool, transferencia);
    LancamentoConta l = lancamento("150.00", transferencia);
    QVERIFY(grava(*a_, l));
    QVERIFY(a_->servicos().EstornaConta(l.idDebito));
    const QString estorno =
        base_->linhas("select idconta from conta where estornado = 'E' and codigo = '20'").first().texto("IDCONTA");
    const int contas = ler_->contas();
    const int auditorias = ler_->auditorias();

    // The reversing row, the reversed posting or (a transfer) its other leg, in account 30.
    const QString alvo = lado == "E" ? estorno : transferencia ? l.idCredito : l.idDebito;
    LinhaLancamento linha{alvo, transferencia ? "30" : "20", lado == "E" ? "E" : "N"};
    ServicosConta srv = b_->servicos();
    AcoesLancamento acoes(b_->msg, b_->s);
    if (caminho == "ficha") {
        // The whole file goes, the reversal with the posting it reverses; a reversed leg stays
        // in its own account beside its reversing row.
        db::Transaction& t = b_->dm.trans();
        bool completo = false;
        QCOMPARE(MovimentoConta::LimpaFicha(srv, t, "1", "20", &completo), 2);
        QVERIFY(completo);
        QCOMPARE(ler_->numero("select count(*) as n from conta where codigo = '20'"), 0);
        QCOMPARE(ler_->contas(), transferencia ? 2 : 0);
        QCOMPARE(b_->msg.registros.size(), 0);
        ler_->confereIntegridade();
        return;
    }
    const bool apagou = caminho == "acoes"              ? acoes.apaga(srv, linha)
                        : caminho == "acoesSemChecagem" ? acoes.apaga(srv, linha, false)
                                                        : srv.ApagaConta(alvo);
    QVERIFY(!apagou);
    QCOMPARE(b_->msg.registros.size(), 1);
    QVERIFY(b_->msg.ultimo().texto.endsWith("Lançamento já estornado"));
    QCOMPARE(b_->msg.ultimo().titulo, QString("Impossível continuar."));
    QCOMPARE(ler_->contas(), contas);
    QCOMPARE(ler_->auditorias(), auditorias);
    QCOMPARE(ler_->numero("select count(*) as n from conta_apagados"), 0);
    ler_->confereIntegridade();
}

void TstEdicaoConcorrente::conexaoPerdidaNaoGravaDuasVezes() {
    // The connection is lost while the rows are written: nothing is shown (the reconnection
    // takes the error), nothing stays, and the keys drawn come back with the posting.
    LancamentoConta l = lancamento("100.00", true);
    {
        GravadorLancamento g(a_->dm, a_->msg, a_->s);
        g.recibo = {};
        g.aposLinha = [](int linha) {
            if (linha == 1)
                throw db::Error("Error reading data from the connection.", -902, {db::gds::net_read_err});
        };
        QVERIFY_THROWS_EXCEPTION(db::Error, g.grava(l));
    }
    QCOMPARE(a_->msg.registros.size(), 0);
    QCOMPARE(ler_->contas(), 0);
    QVERIFY(!l.idDebito.isEmpty());
    QVERIFY(!l.idCredito.isEmpty());
    const QString idDebito = l.idDebito;

    // Given again: stored once, under the same keys.
    LancamentoConta segunda = l;
    QVERIFY(grava(*a_, segunda));
    QCOMPARE(segunda.idDebito, idDebito);
    QCOMPARE(ler_->contas(), 2);
    QCOMPARE(ler_->numero("select count(*) as n from auditoria where operacao = 'INCLUSAO'"), 2);

    // Given a third time, as after a commit whose answer was lost: found stored, not written again.
    LancamentoConta terceira = l;
    QVERIFY(grava(*a_, terceira));
    QCOMPARE(ler_->contas(), 2);
    QCOMPARE(ler_->numero("select count(*) as n from auditoria where operacao = 'INCLUSAO'"), 2);
    QCOMPARE(a_->msg.registros.size(), 1);
    QVERIFY(a_->msg.ultimo().texto.contains("já estava gravado"));
    QCOMPARE(terceira.idDebito, idDebito);
    ler_->confereIntegridade();
}

QTEST_MAIN(TstEdicaoConcorrente)
#include "tst_edicaoconcorrente.moc"
