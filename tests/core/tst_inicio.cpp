// The start-up's date checks after the login, the record of the access and the posting-date audit.

#include "core/inicio.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/testdatabase.h"

#include <QTest>

class TstInicio : public QObject {
    Q_OBJECT

private slots:
    void init() { sessao().limpa(); }
    void cleanup() { sessao().limpa(); }
    void datas_data();
    void datas();
    void registraAcessoEAuditoria();
};

void TstInicio::datas_data() {
    QTest::addColumn<int>("deslocamentoHoje");  // workstation's today against the server's date
    QTest::addColumn<QString>("ultimoAcesso");  // SQL expression
    QTest::addColumn<QString>("recusa");
    QTest::newRow("tudo certo") << 0 << "current_date - 3" << "";
    QTest::newRow("nunca acessou") << 0 << "null" << "";
    QTest::newRow("mesmo dia") << 0 << "current_date" << "";
    QTest::newRow("estacao um dia adiante") << 1 << "null" << "Data do sistema diferente do Servidor de dados Verifique";
    QTest::newRow("estacao um dia atras") << -1 << "null" << "Data do sistema diferente do Servidor de dados Verifique";
    QTest::newRow("ultimo acesso amanha") << 0 << "current_date + 1"
                                          << "Data do sistema inferior a data do ultimo acesso do usuario !";
}

void TstInicio::datas() {
    QFETCH(int, deslocamentoHoje);
    QFETCH(QString, ultimoAcesso);
    QFETCH(QString, recusa);
    TestDatabase base;
    base.executa("insert into usuario (codempresa, codusuario, usuario, ativo, dt_ultimo_acesso) "
                 "values ('1', '3', 'CAIXA', 'S', " + ultimoAcesso + ")");
    TDM dm;
    dm.AbreConexoes(base.params());
    sessao().CodUsuario = "3";
    const QDate servidor = QDate::currentDate(); // embedded engine: the same clock
    QCOMPARE(ConfereDatasAcesso(dm, sessao(), servidor.addDays(deslocamentoHoje)), recusa);
    QCOMPARE(sessao().DataDigitacao, servidor);
}

void TstInicio::registraAcessoEAuditoria() {
    TestDatabase base;
    base.executa("insert into usuario (codempresa, codusuario, usuario, ativo) values ('1', '3', 'CAIXA', 'S')");
    TDM dm;
    dm.AbreConexoes(base.params());
    Sessao& s = sessao();
    s.CodUsuario = "3";
    s.CodEmpresa = "1";
    QVERIFY(RegistraUltimoAcesso(dm, "3"));
    {
        db::Transaction t(base.conexao());
        db::Query q(t, "select dt_ultimo_acesso from usuario where codusuario = '3'");
        q.execute();
        QVERIFY(q.next());
        QCOMPARE(q.asDate("DT_ULTIMO_ACESSO"), QDate::currentDate());
    }
    const QDate hoje(2026, 3, 10);
    s.DataLancamento = hoje;
    QVERIFY(!AuditaDataLancamento(dm, s, hoje));
    s.DataLancamento = QDate(2026, 3, 9);
    QVERIFY(AuditaDataLancamento(dm, s, hoje));
    db::Transaction t(base.conexao());
    db::Query q(t, "select conteudo, tabela from auditoria where operacao = 'DATA_LANCAMENTO'");
    q.execute();
    QVERIFY(q.next());
    QCOMPARE(q.asString("CONTEUDO"), QString("Acessou o Sistema com data de lançamento alterada, data atual "
                                             "10/03/2026 Data de lançamento 09/03/2026"));
    QCOMPARE(q.asString("TABELA"), QString("GERAL"));
    QVERIFY(!q.next());
}

QTEST_GUILESS_MAIN(TstInicio)
#include "tst_inicio.moc"
