// The repair tools: closing prices by period, times and accounts; the linked-account lookup; the
// kind change in every company, all or nothing; the counter-postings on the safe account, keyed
// by company, all or nothing.

#include "core/auditoria.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/manutencao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QTest>
#include <memory>

namespace {

// Builds a Decimal from a Latin-1 literal. The closing price "1234.5" built here is later matched
// in SQL as 1234.50.
Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

} // namespace

// Tests the repair service against a real database. Each case inserts its own rows through the
// fixture, calls one ManutencaoContas method, and reads the outcome back with SQL.
class TstManutencao : public QObject {
    Q_OBJECT

private slots:
    // These four run in Qt Test order: initTestCase once, then init and cleanup around every case,
    // then cleanupTestCase once.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void fechamentos_data();
    void fechamentos();
    void fechamentoRecusado_data();
    void fechamentoRecusado();
    void codigosDeConta_data();
    void codigosDeConta();
    void contaVinculada();

    void tipoContaEmTodasAsEmpresas();
    void tipoContaFalhaDesfazTudo();

    void contraPartidaExemplo();
    void contraPartidaSemCofre();
    void contraPartidaSemRegistros();
    void contraPartidaDuasEmpresasMesmoId();
    void contraPartidaFalhaNoMeioNaoDeixaNada();

private:
    // A posting row of company `empresa` (plain insert: the fixture, not the code under test).
    void conta(const QString& empresa, const QString& id, const QString& codigo, const QString& data,
               const QString& hora, const QString& tipo1 = "D", const QString& tipo2 = "O",
               const QString& credito = {}, const QString& debito = {});
    // Inserts a person row whose name is "NOME " plus its code. An empty fornecedor is stored as
    // SQL null; otherwise it holds the code of the linked account.
    void pessoa(const QString& empresa, const QString& codigo, const QString& tipo,
                const QString& fornecedor = {});
    // Each query must name its count column N, because numero reads column "N" of the first row.
    QList<Registro> linhas(const QString& sql);
    int numero(const QString& sql) { return int(linhas(sql).first().inteiro("N")); }

    // Fixture database used for setup and for reading results, independent of the connection under
    // test.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<ScriptedMensagens> msg_;
    // Depends on dm_, msg_ and the session. It is rebuilt in every init, so its message log starts
    // empty for each case.
    std::unique_ptr<ManutencaoContas> srv_;
};

// One database for the whole program, emptied before each case.
void TstManutencao::initTestCase() {
    base_ = std::make_unique<TestDatabase>();
    // Failures on demand: a posting's kind set to "H", a counter-posting on account 66.
    base_->executa("create exception e_falha_teste 'falha de teste'");
    base_->executa("create trigger t_falha_upd for conta active before update position 10 as "
                   "begin if (new.tipo3 = 'H') then exception e_falha_teste; end");
    base_->executa("create trigger t_falha_ins for conta active before insert position 10 as "
                   "begin if (new.codigo = '66') then exception e_falha_teste; end");
    // This connection is the one the code under test writes through; results are read back through
    // base_.
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
}

// The connection under test is released before the fixture that owns the database.
void TstManutencao::cleanupTestCase() {
    dm_.reset();
    base_.reset();
}

void TstManutencao::init() {
    // Empties every table the cases touch. Clearing sequencias means a case that needs new posting
    // ids must insert its own counter row first.
    for (const char* t : {"conta", "conta_saldo", "pessoas", "sequencias", "auditoria"})
        base_->executa(QString("delete from %1").arg(t));
    Sessao& s = sessao();
    s.limpa();
    // Company 1 and user 5 for the session. ContaCofre stays empty unless a case sets it.
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    msg_ = std::make_unique<ScriptedMensagens>();
    srv_ = std::make_unique<ManutencaoContas>(*dm_, *msg_, sessao());
}

void TstManutencao::cleanup() {
    // The service goes first because it holds a reference to the message log.
    srv_.reset();
    msg_.reset();
    // A case that failed partway could leave a transaction open on dm_. Rolling it back keeps that
    // state out of the next case.
    if (dm_->trans().isActive())
        dm_->trans().rollback();
    sessao().limpa();
}

// Inserts a gold purchase posting with fixed amounts, tipo3 'C' and tipo4 'N'. datadigitacao
// repeats the posting date. precofechamento starts at 100.00, which the closing-price cases count
// as "unchanged".
void TstManutencao::conta(const QString& empresa, const QString& id, const QString& codigo, const QString& data,
                          const QString& hora, const QString& tipo1, const QString& tipo2, const QString& credito,
                          const QString& debito) {
    // Empty link ids become SQL null; other values are quoted without escaping, so they must
    // contain no quote.
    auto lit = [](const QString& v) { return v.isEmpty() ? QString("null") : "'" + v + "'"; };
    base_->executa(QString("insert into conta (codempresa, idconta, codigo, data, horario, tipo1, tipo2, tipo3,"
                           " tipo4, valor, bruto, mil, teor, fino, historico, codusuario, datadigitacao,"
                           " precofechamento, credito_idconta, debito_idconta, operacao)"
                           " values ('%1', '%2', '%3', '%4', '%5', '%6', '%7', 'C', 'N', 1500.00, 10.50,"
                           " 300.00, 95.5000, 5.00, 'COMPRA OURO', '2', '%4', 100.00, %8, %9, 'L')")
                       .arg(empresa, id, codigo, data, hora, tipo1, tipo2, lit(credito), lit(debito)));
}

void TstManutencao::pessoa(const QString& empresa, const QString& codigo, const QString& tipo,
                           const QString& fornecedor) {
    base_->executa(QString("insert into pessoas (codempresa, codpessoa, tipo, nome, fornecedor_codpessoa)"
                           " values ('%1', '%2', '%3', 'NOME %2', %4)")
                       .arg(empresa, codigo, tipo, fornecedor.isEmpty() ? "null" : "'" + fornecedor + "'"));
}

// Runs the query in its own transaction on the fixture connection and commits. It therefore sees
// only what the code under test has committed.
QList<Registro> TstManutencao::linhas(const QString& sql) {
    db::Transaction t(base_->conexao());
    db::Query q(t, sql);
    q.execute();
    QList<Registro> r;
    while (q.next())
        r << Registro::daConsulta(q);
    t.commit();
    return r;
}

// Dataset for these rows: ids 1 to 4 of company 1 fall in the 1 to 5 March range, while id 5 (10
// March) and company 2's row do not. Examples: a start time of 08:00 drops id 1 (07:30). Adding an
// end time of 13:00 also drops id 3 (17:00), leaving 2 and 4. Cash account 30 plus list {20} gives
// ids 3 and 4, so the two filters add up rather than narrow.
void TstManutencao::fechamentos_data() {
    QTest::addColumn<QString>("horaInicial");
    QTest::addColumn<QString>("horaFinal");
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QStringList>("lista");
    QTest::addColumn<QStringList>("esperados");

    QTest::newRow("datas") << "" << "" << "" << QStringList() << QStringList{"1", "2", "3", "4"};
    QTest::newRow("horario inicial") << "08:00" << "" << "" << QStringList() << QStringList{"2", "3", "4"};
    QTest::newRow("dois horarios") << "08:00" << "13:00" << "" << QStringList() << QStringList{"2", "4"};
    QTest::newRow("caixa") << "" << "" << "10" << QStringList() << QStringList{"1", "2"};
    QTest::newRow("lista") << "" << "" << "" << QStringList{"20", "30"} << QStringList{"3", "4"};
    QTest::newRow("caixa e lista") << "" << "" << "30" << QStringList{"20"} << QStringList{"3", "4"};
    // Cash 10 with list 20 and 30 would cover ids 1 to 4. The 08:00 start time then removes id 1.
    QTest::newRow("caixa e lista com horario")
        << "08:00" << "" << "10" << QStringList{"20", "30"} << QStringList{"2", "3", "4"};
}

void TstManutencao::fechamentos() {
    QFETCH(QString, horaInicial);
    QFETCH(QString, horaFinal);
    QFETCH(QString, caixa);
    QFETCH(QStringList, lista);
    QFETCH(QStringList, esperados);

    conta("1", "1", "10", "2024-03-01", "07:30");
    conta("1", "2", "10", "2024-03-02", "09:00");
    conta("1", "3", "20", "2024-03-02", "17:00", "C", "R");
    conta("1", "4", "30", "2024-03-05", "12:00");
    conta("1", "5", "10", "2024-03-10", "09:00");
    // Shares id 2 with company 1's row but must never change, which shows the update is keyed by
    // company as well as id.
    conta("2", "2", "10", "2024-03-02", "09:00"); // another company, same id

    FiltroFechamento f;
    f.inicial = QDate(2024, 3, 1);
    f.final = QDate(2024, 3, 5);
    if (!horaInicial.isEmpty())
        f.horaInicial = QTime::fromString(horaInicial, "hh:mm");
    if (!horaFinal.isEmpty())
        f.horaFinal = QTime::fromString(horaFinal, "hh:mm");
    f.preco = D("1234.5");
    f.contaCaixa = caixa;
    f.contas = lista;
    // Returns the number of postings changed.
    const int n = srv_->AtualizaFechamentos(f);

    QStringList mudados;
    for (const Registro& r : linhas("select codempresa, idconta from conta where precofechamento = 1234.50"
                                    " order by codempresa, idconta"))
        mudados << r.texto("CODEMPRESA") + "/" + r.texto("IDCONTA");
    QStringList esperadosEmp;
    for (const QString& e : esperados)
        esperadosEmp << "1/" + e;
    QCOMPARE(mudados, esperadosEmp);
    QCOMPARE(n, int(esperados.size()));
    // Six rows in all. For example, "dois horarios" changes two, so four keep 100.00.
    QCOMPARE(numero("select count(*) as n from conta where precofechamento = 100.00"), 6 - int(esperados.size()));
    QCOMPARE(msg_->ultimo().texto, QString("Registros alterados %1").arg(esperados.size()));
    // The audit row is read through the fixture connection, so finding it also proves the run was
    // committed.
    QCOMPARE(msg_->ultimo().titulo, QString("Resultado de operação"));
    // Committed with one audit row that describes the run (read through the fixture's own connection).
    QCOMPARE(numero("select count(*) as n from auditoria where tabela = 'CONTA' and operacao = 'ALTERACAO'"
                    " and conteudo containing 'Atualizar Fechamentos'"),
             1);
}

// Each row breaks one rule, and campo is the field the service reports through its out-parameter.
void TstManutencao::fechamentoRecusado_data() {
    QTest::addColumn<QString>("inicial");
    QTest::addColumn<QString>("final");
    QTest::addColumn<QString>("preco");
    QTest::addColumn<QStringList>("lista");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("campo");

    using C = ManutencaoContas::Campo;
    // An empty string gives an invalid QDate, which the service reports as the missing date.
    QTest::newRow("sem data inicial") << "" << "2024-03-05" << "10" << QStringList() << "Data inicial não informada !"
                                      << int(C::DataInicial);
    QTest::newRow("sem data final") << "2024-03-01" << "" << "10" << QStringList() << "Data final não informada !"
                                    << int(C::DataFinal);
    // Both zero and -1 give the same "not informed" text, so any price not above zero is refused.
    QTest::newRow("preco zero") << "2024-03-01" << "2024-03-05" << "0" << QStringList() << "Valor não informado !"
                                << int(C::Preco);
    QTest::newRow("preco negativo") << "2024-03-01" << "2024-03-05" << "-1" << QStringList()
                                    << "Valor não informado !" << int(C::Preco);
    // A quote in a listed account code is refused before anything runs.
    QTest::newRow("conta com aspas") << "2024-03-01" << "2024-03-05" << "10" << QStringList{"12'x"}
                                     << "Conta inválida !" << int(C::Conta);
}

void TstManutencao::fechamentoRecusado() {
    QFETCH(QString, inicial);
    QFETCH(QString, final);
    QFETCH(QString, preco);
    QFETCH(QStringList, lista);
    QFETCH(QString, texto);
    QFETCH(int, campo);

    conta("1", "1", "10", "2024-03-02", "09:00");
    FiltroFechamento f;
    f.inicial = QDate::fromString(inicial, Qt::ISODate);
    f.final = QDate::fromString(final, Qt::ISODate);
    f.preco = Decimal::fromString(preco);
    f.contas = lista;
    // Zero-initialised so the comparison below shows the service actually wrote the field.
    ManutencaoContas::Campo onde{};
    // -1 means refused, as opposed to a count of changed rows.
    QCOMPARE(srv_->AtualizaFechamentos(f, &onde), -1);
    QCOMPARE(int(onde), campo);
    QCOMPARE(msg_->textosMostrados(), QStringList{texto});
    QCOMPARE(msg_->ultimo().titulo, QString("Atenção"));
    // The one posting keeps its price, and no audit row is written on refusal.
    QCOMPARE(numero("select count(*) as n from conta where precofechamento = 100.00"), 1);
    QCOMPARE(numero("select count(*) as n from auditoria"), 0);
}

// Accepted codes: digits, surrounding blanks and up to twelve characters. Thirteen digits, a
// quote, a comma and an empty code are refused.
void TstManutencao::codigosDeConta_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<bool>("valido");
    QTest::newRow("digitos") << "123" << true;
    QTest::newRow("com brancos") << " 42 " << true;
    QTest::newRow("doze") << "123456789012" << true;
    QTest::newRow("treze") << "1234567890123" << false;
    QTest::newRow("aspas") << "12'x" << false;
    QTest::newRow("vazio") << "" << false;
    QTest::newRow("virgula") << "1,2" << false;
}

void TstManutencao::codigosDeConta() {
    QFETCH(QString, codigo);
    QFETCH(bool, valido);
    QCOMPARE(CodigoContaValido(codigo), valido);
}

// Company 1 links 10 to 20 only through 10's fornecedor field, while company 2 links 50 to 40.
void TstManutencao::contaVinculada() {
    pessoa("1", "10", "O", "20");
    pessoa("1", "20", "A");
    pessoa("1", "30", "C");
    pessoa("2", "40", "O");
    pessoa("2", "50", "A", "40");
    QCOMPARE(srv_->BuscaContaVinculada("10"), QString("20"));
    // The link is found from either side: 20 has no fornecedor of its own, yet resolves to 10.
    QCOMPARE(srv_->BuscaContaVinculada("20"), QString("10"));
    QCOMPARE(srv_->BuscaContaVinculada("30"), QString());
    // Company 2's pair is found although the session is company 1, so the lookup is not limited to
    // the current company.
    QCOMPARE(srv_->BuscaContaVinculada("40"), QString("50"));
    // A code containing quotes finds no account.
    QCOMPARE(srv_->BuscaContaVinculada("1' or '1'='1"), QString());
    // NomeConta gives std::nullopt for an unknown code and the stored name otherwise.
    QCOMPARE(srv_->NomeConta("30"), std::optional<QString>("NOME 30"));
    QCOMPARE(srv_->NomeConta("99"), std::nullopt);
}

// Code 10 exists in companies 1 and 2, and code 11 only in company 1; only code 10 must change.
void TstManutencao::tipoContaEmTodasAsEmpresas() {
    pessoa("1", "10", "C");
    pessoa("2", "10", "C");
    pessoa("1", "11", "C");
    conta("1", "1", "10", "2024-03-01", "09:00", "D", "O");
    conta("2", "1", "10", "2024-03-01", "09:00", "C", "R");
    conta("1", "2", "11", "2024-03-01", "09:00", "C", "R");

    // The new kind goes into pessoas.tipo and conta.tipo3 in both companies.
    QVERIFY(srv_->MudaTipoConta("10", "G"));
    QCOMPARE(msg_->ultimo().texto, QString("Mudanca efetuado com sucesso."));
    QCOMPARE(msg_->ultimo().titulo, QString("Informacao"));
    QCOMPARE(numero("select count(*) as n from pessoas where codpessoa = '10' and tipo = 'G'"), 2);
    QCOMPARE(numero("select count(*) as n from conta where codigo = '10' and tipo3 = 'G'"), 2);
    QCOMPARE(numero("select count(*) as n from conta where codigo = '11' and tipo3 = 'C'"), 1);
    QCOMPARE(numero("select count(*) as n from pessoas where codpessoa = '11' and tipo = 'C'"), 1);
    // TIPO2 (gold or money) stays.
    QCOMPARE(numero("select count(*) as n from conta where codigo = '10' and tipo2 = 'O'"), 1);
    QCOMPARE(numero("select count(*) as n from conta where codigo = '10' and tipo2 = 'R'"), 1);
    // One audit row for the whole change, although two person rows changed.
    QCOMPARE(numero("select count(*) as n from auditoria where tabela = 'PESSOAS' and operacao = 'ALTERACAO'"), 1);
}

// The update trigger refuses tipo3 'H' on the posting. The person row, though written by the same
// call, must also keep 'C', which shows both updates share one transaction.
void TstManutencao::tipoContaFalhaDesfazTudo() {
    pessoa("1", "10", "C");
    conta("1", "1", "10", "2024-03-01", "09:00");
    QVERIFY(!srv_->MudaTipoConta("10", "H")); // the fixture's trigger refuses the postings' update
    QCOMPARE(msg_->ultimo().titulo, QString("Erro"));
    QVERIFY(msg_->ultimo().texto.contains("falha de teste"));
    QCOMPARE(numero("select count(*) as n from pessoas where codpessoa = '10' and tipo = 'C'"), 1);
    QCOMPARE(numero("select count(*) as n from conta where tipo3 = 'C'"), 1);
    QCOMPARE(numero("select count(*) as n from auditoria"), 0);
}

// Safe account 99 with the id counter of company 1 at 554. Only the gold posting (tipo2 'O') gets
// a counter-posting, and the money posting is skipped.
void TstManutencao::contraPartidaExemplo() {
    sessao().ContaCofre = "99";
    conta("1", "100", "10", "2024-03-01", "09:00", "D", "O");
    conta("1", "101", "10", "2024-03-01", "09:00", "D", "R"); // money: not touched
    base_->executa("insert into sequencias (codempresa, tabela, campo, proximo) values ('1', 'CONTA', 'IDCONTA', '554')");

    QList<int> passos;
    // The progress callback received (1, 1): one posting done out of one.
    QCOMPARE(srv_->AjustaFinoCofre([&](int feitos, int total) { passos << feitos << total; }), 1);
    QCOMPARE(passos, (QList<int>{1, 1}));
    QCOMPARE(msg_->ultimo().texto, QString("Operação finalizada"));
    QCOMPARE(msg_->ultimo().titulo, QString("Informação"));

    const Registro origem = linhas("select * from conta where idconta = '100'").first();
    // The links cross. The original debit points to the new posting 555 through credito_idconta,
    // and the new credit on account 99 points back through debito_idconta.
    QCOMPARE(origem.texto("CREDITO_IDCONTA"), QString("555"));
    QVERIFY(origem.texto("DEBITO_IDCONTA").isEmpty());
    const QList<Registro> novas = linhas("select * from conta where idconta = '555'");
    QCOMPARE(novas.size(), 1);
    const Registro& n = novas.first();
    QCOMPARE(n.texto("CODIGO"), QString("99"));
    QCOMPARE(n.texto("TIPO1"), QString("C"));
    QCOMPARE(n.texto("DEBITO_IDCONTA"), QString("100"));
    QVERIFY(n.texto("CREDITO_IDCONTA").isEmpty());
    for (const char* c : {"VALOR", "BRUTO", "MIL", "TEOR", "FINO", "PRECOFECHAMENTO"})
        QCOMPARE(n.decimal(c), origem.decimal(c));
    for (const char* c : {"DATA", "TIPO2", "TIPO3", "TIPO4", "HISTORICO", "CODUSUARIO", "CODEMPRESA", "HORARIO",
                          "DATADIGITACAO", "OPERACAO"})
        QCOMPARE(db::textoDe(n.valor(c)), db::textoDe(origem.valor(c)));
    // Two original rows plus one counter-posting.
    QCOMPARE(numero("select count(*) as n from conta"), 3);
    QCOMPARE(numero("select count(*) as n from auditoria where conteudo containing 'contrapartidas'"), 1);

    // Again: the pair is left alone, only marked.
    QCOMPARE(srv_->AjustaFinoCofre(), 1);
    QCOMPARE(numero("select count(*) as n from conta"), 3);
    QCOMPARE(linhas("select * from conta where idconta = '100'").first().texto("TIPO4"), QString("C"));
    QCOMPARE(linhas("select * from conta where idconta = '100'").first().texto("CREDITO_IDCONTA"), QString("555"));
}

// ContaCofre is empty here because init cleared the session. Both gold postings are counted and
// get tipo4 'C', but no counter-posting is inserted and no link is written.
void TstManutencao::contraPartidaSemCofre() {
    conta("1", "100", "10", "2024-03-01", "09:00", "D", "O");
    conta("2", "7", "10", "2024-03-01", "09:00", "C", "O");
    conta("1", "101", "10", "2024-03-01", "09:00", "D", "R");
    QCOMPARE(srv_->AjustaFinoCofre(), 2);
    QCOMPARE(numero("select count(*) as n from conta"), 3);
    QCOMPARE(numero("select count(*) as n from conta where tipo2 = 'O' and tipo4 = 'C'"), 2);
    QCOMPARE(numero("select count(*) as n from conta where tipo2 = 'R' and tipo4 = 'N'"), 1);
    QCOMPARE(numero("select count(*) as n from conta where credito_idconta is not null or debito_idconta is not null"),
             0);
}

// The only gold posting is on the safe account itself, so nothing qualifies and the service
// returns 0 with a notice.
void TstManutencao::contraPartidaSemRegistros() {
    sessao().ContaCofre = "99";
    conta("1", "100", "10", "2024-03-01", "09:00", "D", "R");
    conta("1", "101", "99", "2024-03-01", "09:00", "D", "O"); // the safe account itself
    QCOMPARE(srv_->AjustaFinoCofre(), 0);
    QCOMPARE(msg_->textosMostrados(), QStringList{"Não existem registros"});
    QCOMPARE(numero("select count(*) as n from conta"), 2);
}

// Both companies use id 100 and have their own counter at 554. Each gets its own 555, and company
// 2's credit gets a debit counter-posting, the opposite kind.
void TstManutencao::contraPartidaDuasEmpresasMesmoId() {
    sessao().ContaCofre = "99";
    conta("1", "100", "10", "2024-03-01", "09:00", "D", "O");
    conta("2", "100", "20", "2024-03-01", "09:00", "C", "O");
    base_->executa("insert into sequencias (codempresa, tabela, campo, proximo) values ('1', 'CONTA', 'IDCONTA', '554')");
    base_->executa("insert into sequencias (codempresa, tabela, campo, proximo) values ('2', 'CONTA', 'IDCONTA', '554')");

    QCOMPARE(srv_->AjustaFinoCofre(), 2);
    QCOMPARE(msg_->ultimo().titulo, QString("Informação"));
    const Registro a = linhas("select * from conta where codempresa = '1' and idconta = '100'").first();
    const Registro b = linhas("select * from conta where codempresa = '2' and idconta = '100'").first();
    QCOMPARE(a.texto("CREDITO_IDCONTA"), QString("555"));
    QVERIFY(a.texto("DEBITO_IDCONTA").isEmpty());
    QCOMPARE(b.texto("DEBITO_IDCONTA"), QString("555"));
    QVERIFY(b.texto("CREDITO_IDCONTA").isEmpty());
    const Registro na = linhas("select * from conta where codempresa = '1' and idconta = '555'").first();
    const Registro nb = linhas("select * from conta where codempresa = '2' and idconta = '555'").first();
    QCOMPARE(na.texto("TIPO1"), QString("C"));
    QCOMPARE(na.texto("DEBITO_IDCONTA"), QString("100"));
    QCOMPARE(nb.texto("TIPO1"), QString("D"));
    QCOMPARE(nb.texto("CREDITO_IDCONTA"), QString("100"));
    QCOMPARE(nb.texto("CODIGO"), QString("99"));
    QCOMPARE(numero("select count(*) as n from conta"), 4);
}

// The callback throws after the second posting. The result is -1, an error message carrying the
// exception text, and no marks or links left on any row.
void TstManutencao::contraPartidaFalhaNoMeioNaoDeixaNada() {
    sessao().ContaCofre = "99";
    conta("1", "100", "10", "2024-03-01", "09:00", "D", "O");
    conta("1", "101", "10", "2024-03-01", "09:00", "C", "O", {}, "5");
    conta("1", "102", "10", "2024-03-01", "09:00", "C", "O");

    QCOMPARE(srv_->AjustaFinoCofre([](int feitos, int) {
                 if (feitos == 2)
                     throw std::runtime_error("interrompido");
             }),
             -1);
    QCOMPARE(msg_->ultimo().titulo, QString("Erro"));
    QCOMPARE(msg_->ultimo().texto, QString("Erro: interrompido"));
    QCOMPARE(numero("select count(*) as n from conta"), 3);
    QCOMPARE(numero("select count(*) as n from conta where tipo4 = 'C'"), 0);
    QCOMPARE(numero("select count(*) as n from conta where credito_idconta is not null"), 0);

    // A failing insert (the fixture refuses counter-postings on account 66) leaves nothing either.
    sessao().ContaCofre = "66";
    QCOMPARE(srv_->AjustaFinoCofre(), -1);
    QVERIFY(msg_->ultimo().texto.contains("falha de teste"));
    QCOMPARE(numero("select count(*) as n from conta"), 3);
    QCOMPARE(numero("select count(*) as n from conta where tipo4 = 'C' or credito_idconta is not null"), 0);
    QCOMPARE(numero("select count(*) as n from auditoria"), 0);
}

// These cases need no widgets, so the test runs with a core application only.
QTEST_GUILESS_MAIN(TstManutencao)
#include "tst_manutencao.moc"
