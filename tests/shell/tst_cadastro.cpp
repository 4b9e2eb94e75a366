// The register kit's service against a real database: keys drawn, kept or replaced; the audit
// row stored with its change and never without it; deletions refused, or taking the holder's
// postings (archived, transfer legs included) in one transaction; the lists by kind and company
// with odd codes.

#include "core/memdataset.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/cadastro.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {

// Register of people of one TIPO. With the last flag true, a typed code is kept, as the chaves
// rows with mantem show. "PESSOA" is what its audit rows carry in their tabela column.
// STATUSDESCRICAO is computed by the listing's SQL: STATUS '2' reads 'Sim', anything else 'Não'.
DefCadastro defPessoa(const QString& tipo = "C") {
    return {{tipo}, {"TIPO", "NOME", "RAZAO", "STATUS", "CODUSUARIO", "DT_CAD", "FECHAMENTO_CONTABIL"},
            {{"STATUSDESCRICAO", "CAST(CASE STATUS WHEN '2' THEN 'Sim' ELSE 'Não' END AS VARCHAR(30))"}},
            "PESSOA", true};
}

// Account register over the same pessoas rows, limited to the TIPO values given. Its false flag
// makes a typed code be replaced by a drawn one, and its audit rows are tagged DESPESA.
DefCadastro defConta(const QStringList& tipos) {
    return {tipos, {"CODUSUARIO", "DT_CAD", "NOME", "STATUS", "TIPO"}, {}, "DESPESA", false};
}

// An empty codigo leaves CODPESSOA null, so the service draws the key. An empty second argument to
// grava then makes the record an inclusion.
Registro novo(const QString& tipo, const QString& nome, const QString& codigo = {}) {
    Registro r;
    r.define("CODPESSOA", codigo.isEmpty() ? db::Value{} : db::Value(codigo));
    r.define("TIPO", tipo);
    r.define("NOME", nome);
    r.define("STATUS", QString("2"));
    r.define("CODUSUARIO", QString("1"));
    r.defineCalculado("USUARIO", QString("JOAO")); // shown on the screen, never described
    return r;
}

} // namespace

// Every slot runs on the single database opened in initTestCase. init empties the tables and
// resets the session before each slot, so the rows a slot inserts are the only ones it sees.
class TstCadastro : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void chaves_data();
    void chaves();
    void auditoria_data();
    void auditoria();
    void gravacaoQueFalhaNaoDeixaNada();
    void inclusaoCortadaGravaUmaVez();
    void alteracaoDeRegistroApagadoFalha();
    void exclusaoRecusadaComLancamentos_data();
    void exclusaoRecusadaComLancamentos();
    void exclusaoComLancamentos();
    void exclusaoQueFalhaNoTerceiroLancamento();
    void listas();
    void codigosEstranhosNaoQuebramALista();

private:
    void pessoa(const QString& codigo, const QString& tipo, const QString& nome, const QString& empresa = "1");
    void lancamento(const QString& id, const QString& codigo, const QString& outraPerna = {}, bool credito = false);
    QString umValor(const QString& sql);
    QStringList coluna(const QString& sql);

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    // Records the messages the service would show. init installs it as the global sink, and it is
    // removed again before the members are destroyed.
    ScriptedMensagens msg_;
};

void TstCadastro::initTestCase() {
    base_ = std::make_unique<TestDatabase>();
    dm_ = std::make_unique<TDM>();
    // Every ServicoCadastro here works through dm_'s connections, while the checks read through
    // connections of their own.
    dm_->AbreConexoes(base_->params());
}

void TstCadastro::cleanupTestCase() {
    // Removing the sink first leaves no global pointer to msg_. The data module and its
    // connections go before the database they are open on.
    instalaMensagens(nullptr);
    dm_.reset();
    base_.reset();
}

// One database for the program (making one is slow); every case starts from empty tables.
void TstCadastro::init() {
    // A slot that failed mid-save can leave dm_'s transaction open. Rolling it back keeps its
    // uncommitted work out of the next slot.
    if (dm_->trans().isActive())
        dm_->trans().rollback();
    // Clearing sequencias also resets the key counters, so a blank-code insert draws from the
    // codes the slot itself inserts.
    for (const char* sql : {"delete from auditoria", "delete from conta_apagados", "delete from conta",
                            "delete from conta_saldo", "delete from pessoas", "delete from sequencias"})
        base_->executa(sql);
    sessao().limpa();
    // Company '1' matches pessoa's default, so listas' company-2 row is left out. Terminal and
    // CodUsuario come back in the audit rows and in conta_apagados.
    sessao().CodEmpresa = "1";
    sessao().CodUsuario = "1";
    sessao().NomeUsuario = "JOAO";
    sessao().Terminal = "CAIXA1";
    sessao().DataDigitacao = QDate(2024, 3, 5);
    // Reinstalled and cleared each time, so messages from one slot never reach the next.
    instalaMensagens(&msg_);
    msg_.limpa();
}


// Writes straight to the table, past the service. It adds no audit row, does not touch the
// counter, and always sets STATUS to '2'.
void TstCadastro::pessoa(const QString& codigo, const QString& tipo, const QString& nome, const QString& empresa) {
    base_->executa(QString("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('%1', '%2', '%3', "
                           "'%4', '2')")
                       .arg(empresa, codigo, tipo, nome));
}

// A posting of account `codigo`; with `outraPerna`, one leg of a transfer naming it.
void TstCadastro::lancamento(const QString& id, const QString& codigo, const QString& outraPerna, bool credito) {
    // With credito false the row is a debit ('D' in tipo1), and its credito_idconta names the
    // other leg. With credito true it is a credit, and debito_idconta names the other leg. Without
    // outraPerna that column is null. Example: lancamento("101", "5", "201") is a debit on account
    // 5 pointing at posting 201.
    base_->executa(QString("insert into conta (codempresa, idconta, codigo, data, tipo1, tipo2, tipo3, valor, fino,"
                           " historico, %1) values ('1', '%2', '%3', '2024-03-01', '%4', 'R', 'C', 10, 0, 'X', %5)")
                       .arg(credito ? "debito_idconta" : "credito_idconta", id, codigo, credito ? "C" : "D",
                            outraPerna.isEmpty() ? "null" : "'" + outraPerna + "'"));
}

// Returns the first value of the first column, or an empty string when no row comes back.
QString TstCadastro::umValor(const QString& sql) {
    const QStringList l = coluna(sql);
    return l.isEmpty() ? QString() : l.first();
}

// Uses a fresh connection and transaction apart from dm_, so the checks see the database as
// another workstation would. Values are trimmed so fixed-width text compares as plain text.
QStringList TstCadastro::coluna(const QString& sql) {
    db::Connection c;
    c.open(base_->params());
    db::Transaction t(c);
    db::Query q(t, sql);
    q.execute();
    QStringList l;
    while (q.next())
        l << db::textoDe(q.value(0)).trimmed();
    return l;
}

// Each row holds whether typed codes are kept, the typed code (empty for a blank insert), the code
// grava must return, and the code a second blank insert gets.
void TstCadastro::chaves_data() {
    QTest::addColumn<bool>("mantem");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QString>("seguinte"); // a blank-code insert after it
    // The fixture holds codes 1, 7 and 40 (and "A1", which no key counts).
    QTest::newRow("pessoa: em branco sorteia") << true << "" << "41" << "42";
    // 500 is above the largest stored number, 40, so it raises the counter and the next blank
    // insert draws 501.
    QTest::newRow("pessoa: digitado fica e eleva o contador") << true << "500" << "500" << "501";
    // 3 is free and below 40. It is stored as typed and leaves the counter alone, so the next draw
    // is still 41.
    QTest::newRow("pessoa: digitado abaixo do contador fica") << true << "3" << "3" << "41";
    // The account register ignores the typed 500 and draws 41, the same as a blank insert would.
    QTest::newRow("conta: digitado é substituído") << false << "500" << "41" << "42";
}

void TstCadastro::chaves() {
    QFETCH(bool, mantem);
    QFETCH(QString, digitado);
    QFETCH(QString, esperado);
    QFETCH(QString, seguinte);
    pessoa("1", "C", "UM");
    pessoa("7", "B", "SETE");
    pessoa("40", "C", "QUARENTA");
    // A code with letters is stored like any other but never counts toward the largest number.
    pessoa("A1", "C", "LETRA");
    ServicoCadastro s(*dm_, sessao(), mantem ? defPessoa() : defConta({"B"}));
    // An empty previous record marks an inclusion; grava returns the code the row was stored
    // under.
    QCOMPARE(s.grava(novo(mantem ? "C" : "B", "NOVO", digitado), {}), esperado);
    QCOMPARE(s.grava(novo(mantem ? "C" : "B", "OUTRO"), {}), seguinte);
    QCOMPARE(umValor("select nome from pessoas where codpessoa = '" + esperado + "'"), QString("NOVO"));
    QVERIFY(s.codigoExiste(esperado));
    QVERIFY(!s.codigoExiste("999"));
}

void TstCadastro::auditoria_data() {
    QTest::addColumn<bool>("pessoaDef");
    QTest::addColumn<QString>("tabela");
    QTest::newRow("pessoa") << true << "PESSOA";
    QTest::newRow("conta banco") << false << "DESPESA";
}

void TstCadastro::auditoria() {
    QFETCH(bool, pessoaDef);
    QFETCH(QString, tabela);
    ServicoCadastro s(*dm_, sessao(), pessoaDef ? defPessoa("B") : defConta({"B"}));
    const QString codigo = s.grava(novo("B", "BANCO A"), {});
    Registro lido = s.carrega(codigo);
    QCOMPARE(lido.texto("NOME"), QString("BANCO A"));
    QCOMPARE(lido.texto("USUARIO"), QString()); // no USUARIO row in the fixture: null, never described

    Registro editado = lido;
    editado.define("NOME", QString("BANCO B"));
    // The second argument is the record as it was read. The audit text of an alteration is built
    // from what differs between the two records.
    s.grava(editado, lido);
    lido = s.carrega(codigo);
    s.grava(lido, lido); // saved without a change
    // With false, the holder is deleted only if it has no postings. It has none here, so the
    // result is Apagado and carrega then returns an empty record.
    QCOMPARE(s.apaga(s.carrega(codigo), false), ServicoCadastro::Exclusao::Apagado);
    QVERIFY(s.carrega(codigo).isEmpty());

    // codauditoria is text, so it is cast to integer for ordering. As text, '10' would sort before
    // '2'.
    const QStringList ops = coluna("select operacao || '|' || tabela || '|' || terminal from auditoria order by "
                                   "cast(codauditoria as integer)");
    QCOMPARE(ops, QStringList({"INCLUSAO|" + tabela + "|CAIXA1", "ALTERACAO|" + tabela + "|CAIXA1",
                               "ALTERACAO|" + tabela + "|CAIXA1", "EXCLUSAO|" + tabela + "|CAIXA1"}));
    const QStringList conteudos = coluna("select conteudo from auditoria order by cast(codauditoria as integer)");
    // An inclusion lists the described fields as 'NAME = value', including the drawn key.
    QVERIFY2(conteudos.at(0).contains("NOME = BANCO A"), qPrintable(conteudos.at(0)));
    QVERIFY2(conteudos.at(0).contains("CODPESSOA = " + codigo), qPrintable(conteudos.at(0)));
    // The pattern anchors on the start or on a '; ' separator. A plain search for 'USUARIO ='
    // would also match inside 'CODUSUARIO = 1'.
    QVERIFY(!conteudos.at(0).contains(QRegularExpression("(^|; )USUARIO =")));
    // An alteration names only the changed field, new value first and old value second.
    QCOMPARE(conteudos.at(1), QString("NOME = BANCO B , BANCO A"));
    QCOMPARE(conteudos.at(2), QString("Não teve alterações"));
    // The deletion records the last stored values, so the name is the edited one.
    QVERIFY2(conteudos.at(3).contains("NOME = BANCO B"), qPrintable(conteudos.at(3)));
}

void TstCadastro::gravacaoQueFalhaNaoDeixaNada() {
    pessoa("5", "C", "EXISTE");
    ServicoCadastro s(*dm_, sessao(), defPessoa());
    // A code taken meanwhile by another workstation: the key refuses the insert.
    QVERIFY_THROWS_EXCEPTION(db::Error, s.grava(novo("C", "DUPLICADO", "5"), {}));
    // A name the column cannot hold.
    QVERIFY_THROWS_EXCEPTION(db::Error, s.grava(novo("C", QString(101, 'X')), {}));
    // A typed code that is not all digits is refused as std::invalid_argument, not as a database
    // error.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, s.grava(novo("C", "LETRAS", "12A"), {}));
    QCOMPARE(umValor("select count(*) from auditoria"), QString("0"));
    QCOMPARE(coluna("select nome from pessoas"), QStringList{"EXISTE"});
    // Each failure ends the service's transaction, so none is left open for the next save.
    QVERIFY(!dm_->trans().isActive());
    // The register goes on working after the failures (key 6 was drawn for the failed insert
    // and stays used).
    QCOMPARE(s.grava(novo("C", "DEPOIS"), {}), QString("7"));
    QCOMPARE(umValor("select count(*) from auditoria"), QString("1"));
}

// An inclusion whose save was cut by a lost connection keeps the code it drew: tried again, it is
// stored once under that code, whether or not the cut try reached the server.
void TstCadastro::inclusaoCortadaGravaUmaVez() {
    ServicoCadastro s(*dm_, sessao(), defPessoa());
    // The cut try drew 900 and its commit reached the server.
    s.codigoReservado = "900";
    // The row the cut try committed is already there when the retry runs.
    pessoa("900", "C", "CORTADO");
    // The retry finds its own committed row and returns its code; the count shows no second row
    // was stored.
    QCOMPARE(s.grava(novo("C", "CORTADO"), {}), QString("900"));
    QCOMPARE(umValor("select count(*) from pessoas where nome = 'CORTADO'"), QString("1"));
    // Cleared once the inclusion succeeds, so the next inclusion draws again.
    QVERIFY(s.codigoReservado.isEmpty());
    // The cut try drew 901 and never reached the server.
    s.codigoReservado = "901";
    QCOMPARE(s.grava(novo("C", "NAO CHEGOU"), {}), QString("901"));
    QCOMPARE(umValor("select count(*) from pessoas where codpessoa = '901' and nome = 'NAO CHEGOU'"), QString("1"));
    QVERIFY(s.codigoReservado.isEmpty());
    // Another failure lets the code go: the next inclusion draws its own.
    s.codigoReservado = "902";
    // The too-long name fails in the database. The reserved code is dropped, and nothing is stored
    // under it.
    QVERIFY_THROWS_EXCEPTION(db::Error, s.grava(novo("C", QString(101, 'X')), {}));
    QVERIFY(s.codigoReservado.isEmpty());
    QCOMPARE(umValor("select count(*) from pessoas where codpessoa = '902'"), QString("0"));
}

void TstCadastro::alteracaoDeRegistroApagadoFalha() {
    pessoa("5", "C", "EXISTE");
    ServicoCadastro s(*dm_, sessao(), defPessoa());
    const Registro lido = s.carrega("5");
    base_->executa("delete from pessoas where codpessoa = '5'");
    Registro r = lido;
    r.define("NOME", QString("MUDOU"));
    // A vanished row is refused with the same exception as one changed elsewhere, and no audit row
    // is written.
    QVERIFY_THROWS_EXCEPTION(RegistroAlteradoEmOutraEstacao, s.grava(r, lido));
    QCOMPARE(umValor("select count(*) from auditoria"), QString("0"));
    // Deleting the vanished row reports NaoEncontrado instead of throwing.
    QCOMPARE(s.apaga(lido, false), ServicoCadastro::Exclusao::NaoEncontrado);
    QCOMPARE(umValor("select count(*) from auditoria"), QString("0"));

    // Changed at another workstation after this one read it: refused, the other change stands.
    pessoa("6", "C", "LIDO");
    const Registro lido6 = s.carrega("6");
    base_->executa("update pessoas set nome = 'OUTRA ESTACAO' where codpessoa = '6'");
    Registro r6 = lido6;
    r6.define("NOME", QString("ESTA ESTACAO"));
    // The stored NOME no longer matches the one read, so the save is refused and the other
    // station's value stays.
    QVERIFY_THROWS_EXCEPTION(RegistroAlteradoEmOutraEstacao, s.grava(r6, lido6));
    QCOMPARE(coluna("select nome from pessoas where codpessoa = '6'"), QStringList{"OUTRA ESTACAO"});
    QCOMPARE(umValor("select count(*) from auditoria"), QString("0"));
    // Read again, it saves, and the audit names the value it replaced.
    const Registro relido = s.carrega("6");
    r6 = relido;
    r6.define("NOME", QString("ESTA ESTACAO"));
    s.grava(r6, relido);
    // The old value in the audit is the one read back, not the one this station first read.
    QCOMPARE(umValor("select conteudo from auditoria"), QString("NOME = ESTA ESTACAO , OUTRA ESTACAO"));
}

// Every type, the client included, is refused when the caller does not ask for the postings to be
// taken.
void TstCadastro::exclusaoRecusadaComLancamentos_data() {
    QTest::addColumn<QString>("tipo");
    QTest::newRow("banco") << "B";
    QTest::newRow("ouro") << "G";
    QTest::newRow("despesa") << "D";
    QTest::newRow("cliente sem levar lançamentos") << "C";
}

void TstCadastro::exclusaoRecusadaComLancamentos() {
    QFETCH(QString, tipo);
    pessoa("5", tipo, "COM MOVIMENTO");
    lancamento("100", "5");
    ServicoCadastro s(*dm_, sessao(), defConta({tipo}));
    QCOMPARE(s.contaLancamentos("5"), 1);
    // With postings and no leave to take them, apaga answers TemLancamentos and leaves the holder,
    // the posting and the audit untouched.
    QCOMPARE(s.apaga(s.carrega("5"), false), ServicoCadastro::Exclusao::TemLancamentos);
    QCOMPARE(umValor("select count(*) from pessoas"), QString("1"));
    QCOMPARE(umValor("select count(*) from conta"), QString("1"));
    QCOMPARE(umValor("select count(*) from auditoria"), QString("0"));
}

// Account 5 has three postings; one is a transfer leg whose other leg, 201, sits on account 6.
// Account 6 also has an unrelated posting, 300.
void TstCadastro::exclusaoComLancamentos() {
    pessoa("5", "C", "SAI");
    pessoa("6", "C", "FICA");
    lancamento("100", "5");
    lancamento("101", "5", "201");       // debit leg on 5 ...
    lancamento("201", "6", "101", true); // ... its credit leg on 6
    lancamento("102", "5");
    lancamento("300", "6");
    ServicoCadastro s(*dm_, sessao(), defPessoa());
    int apagados = -1;
    // With true, the holder's postings go with it in one transaction, and the pointer receives how
    // many were removed.
    QCOMPARE(s.apaga(s.carrega("5"), true, &apagados), ServicoCadastro::Exclusao::Apagado);
    // 3 counts only 100, 101 and 102. The other leg, 201, is moved too but not counted.
    QCOMPARE(apagados, 3);
    QCOMPARE(coluna("select codpessoa from pessoas"), QStringList{"6"});
    // Only 300 stays, because posting 201 left with its leg even though it is on account 6.
    QCOMPARE(coluna("select idconta from conta"), QStringList{"300"});
    // Each removed posting is archived with its own account code and the session user as the one
    // who deleted it.
    QCOMPARE(coluna("select idconta || '/' || codigo || '/' || codusuarioapagou from conta_apagados order by idconta"),
             QStringList({"100/5/1", "101/5/1", "102/5/1", "201/6/1"}));
    // There is one audit row, for the holder; the postings add none.
    QCOMPARE(coluna("select operacao || '|' || tabela from auditoria"), QStringList{"EXCLUSAO|PESSOA"});
}

void TstCadastro::exclusaoQueFalhaNoTerceiroLancamento() {
    pessoa("5", "C", "SAI");
    lancamento("100", "5");
    lancamento("101", "5");
    lancamento("102", "5");
    // A database exception and a before-delete trigger make the third delete, posting 102, fail
    // after 100 and 101 went through.
    base_->executa("create exception falha_teste 'falha forçada'");
    base_->executa("create trigger conta_falha for conta before delete as begin"
                   " if (old.idconta = '102') then exception falha_teste; end");
    ServicoCadastro s(*dm_, sessao(), defPessoa());
    const Registro lido = s.carrega("5");
    QVERIFY(!lido.isEmpty());
    int apagados = -1;
    try {
        s.apaga(lido, true, &apagados);
        QFAIL("a exclusão devia falhar");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains("falha forçada"), qPrintable(e.message()));
    }
    // 0, not 2: the deletes that went through were rolled back with the rest.
    QCOMPARE(apagados, 0);
    QCOMPARE(coluna("select codpessoa from pessoas"), QStringList{"5"});
    QCOMPARE(coluna("select idconta from conta order by idconta"), QStringList({"100", "101", "102"}));
    QCOMPARE(umValor("select count(*) from conta_apagados"), QString("0"));
    QCOMPARE(umValor("select count(*) from auditoria"), QString("0"));
    // init does not drop these, so they are dropped here to let later slots delete from conta.
    base_->executa("drop trigger conta_falha");
    base_->executa("drop exception falha_teste");
}

void TstCadastro::listas() {
    pessoa("1", "C", "CLIENTE UM");
    pessoa("2", "O", "FORNECEDOR OURO");
    pessoa("3", "G", "CLIENTE OURO");
    pessoa("4", "H", "ESTOQUE");
    pessoa("5", "B", "BANCO");
    pessoa("6", "C", "OUTRA EMPRESA", "2");
    MemDataSet ds;
    ServicoCadastro clientes(*dm_, sessao(), defPessoa("C"));
    // lista fills the dataset with the rows of the register's types for the session's company
    // only.
    clientes.lista(ds);
    QCOMPARE(ds.count(), 1);
    QCOMPARE(db::textoDe(ds.valor(0, "NOME")), QString("CLIENTE UM"));
    QCOMPARE(db::textoDe(ds.valor(0, "STATUSDESCRICAO")), QString("Sim"));

    // One register covers three types, and the computed column names each type.
    DefCadastro ouro = defConta({"O", "G", "H"});
    ouro.calculadas = {{"TIPODESCRICAO", "CAST(CASE TIPO WHEN 'O' THEN 'Fornecedor' WHEN 'H' THEN 'Estoque'"
                                         " WHEN 'G' THEN 'Cliente' ELSE 'Outros' END AS VARCHAR(10))"}};
    ServicoCadastro contasOuro(*dm_, sessao(), ouro);
    MemDataSet ds2;
    contasOuro.lista(ds2);
    QStringList linhas;
    for (int i = 0; i < ds2.count(); ++i)
        linhas << db::textoDe(ds2.valor(i, "NOME")) + "=" + db::textoDe(ds2.valor(i, "TIPODESCRICAO"));
    // Rows come in name order, not code order; the codes are 3, 4 and 2.
    QCOMPARE(linhas, QStringList({"CLIENTE OURO=Cliente", "ESTOQUE=Estoque", "FORNECEDOR OURO=Fornecedor"}));
}

void TstCadastro::codigosEstranhosNaoQuebramALista() {
    // The codes mix small numbers, a non-numeric code and one above the 32-bit signed range
    // (2147483647).
    for (const char* c : {"10", "2", "A1", "3000000000", "9"})
        pessoa(c, "C", QString("P") + c);
    ServicoCadastro s(*dm_, sessao(), defPessoa());
    const auto ordem = [&](const QString& campo, const QString& direcao) {
        MemDataSet ds;
        s.lista(ds, campo, direcao);
        QStringList l;
        for (int i = 0; i < ds.count(); ++i)
            l << db::textoDe(ds.valor(i, "CODPESSOA"));
        return l;
    };
    // ID sorts codes as numbers, smallest first, with the non-numeric A1 after them.
    QCOMPARE(ordem("ID", "ASC"), QStringList({"2", "9", "10", "3000000000", "A1"}));
    // Descending by CODPESSOA is also numeric, and A1 still comes last.
    QCOMPARE(ordem("CODPESSOA", "DESC"), QStringList({"3000000000", "10", "9", "2", "A1"}));
    // Name order is text order, so P10 comes before P2 and P3000000000 before P9.
    QCOMPARE(ordem("NOME", "ASC"), QStringList({"10", "2", "3000000000", "9", "A1"}));
    // A blank-code insert still draws past the largest number.
    QCOMPARE(s.grava(novo("C", "NOVO"), {}), QString("3000000001"));
}

// The service needs no widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(TstCadastro)
#include "tst_cadastro.moc"
