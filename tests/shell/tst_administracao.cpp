// The key-counter editor and the audit viewer on a real database: counter checks and commits
// independent of the main transaction; the audit filters as a case table over seeded rows, and
// the archived posting or order shown for a deletion.

#include "core/schema/atualizacaobd.h"
#include "core/sequencias.h"
#include "core/login.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/modelotabela.h"
#include "shell/uauditoria.h"
#include "shell/ufsequencias.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The fixture shares one seeded database and one data module across all tests. Both are opened
// once in initTestCase, and init resets the session before each test. Rows that a test adds stay
// visible to the tests after it unless that test deletes them.
class TstAdministracao : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void contadorValidacao_data();
    void contadorValidacao();
    void contadorNovoPreenchido();
    void contadorAbaixoDoMaiorPergunta();
    void contadorSobreviveAoRollback();
    void telaContadores();
    void filtrosDaAuditoria_data();
    void filtrosDaAuditoria();
    void exclusaoMostraArquivo();
    void indiceDataAuditoria();
    void acessosNegadosComONomeDigitado();

private:
    // Reads the first column of the first row, trimmed. It returns an empty string when there are
    // no rows or no columns. This lets a test read the stored counters and counts straight from
    // the database, bypassing the screens under test.
    QString umValor(const QString& sql, const ParametrosSQL& p = {});

    // The database is created before the data module because AbreConexoes takes its connection
    // parameters from it. cleanupTestCase destroys them in the reverse order.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    // Installed as the message sink for the whole case. Answers to questions are queued in
    // respostas and consumed in order.
    ScriptedMensagens msg_;
};

void TstAdministracao::initTestCase() {
    base_ = std::make_unique<TestDatabase>();
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    // People 3, 40 and 12 make 40 the largest PESSOAS key. The counter tests rely on that: the
    // warning quotes "(40)", and saving 40 asks nothing.
    for (int c : {3, 40, 12})
        base_->executa(QString("insert into pessoas (codempresa, codpessoa, tipo, nome) values ('1', '%1', 'C', 'P%1')").arg(c));
    // User code 2 exists in two companies under different names: MARIA in company 1 and OUTRA in
    // company 2. The audit and archive expectations only hold if names are resolved with each
    // row's own company.
    base_->executa("insert into usuario (codempresa, codusuario, usuario) values ('1', '1', 'ADMIN')");
    base_->executa("insert into usuario (codempresa, codusuario, usuario) values ('1', '2', 'MARIA')");
    base_->executa("insert into usuario (codempresa, codusuario, usuario) values ('2', '2', 'OUTRA')");
    // Codes 5, 6, 99, 100 and 101 are expected in the order 101, 100, 99, 6, 5, which is
    // descending numeric order. As text, "99" would sort above "100". Both "ZE" contents and the
    // literal "50%" are there for the content filter.
    const char* aud[][9] = {
        // codauditoria, codusuario, data, horario, tabela, operacao, conteudo, codempresa, idconta
        {"99", "1", "2024-03-05", "10:00:00", "USUARIO", "ALTERACAO", "USUARIO = ZE , JOSE", "1", ""},
        {"100", "2", "2024-03-05", "15:30:00", "CONTA", "EXCLUSAO", "apagou 50% do saldo", "2", "7"},
        {"101", "1", "2024-03-04", "09:00:00", "CLIENTE", "INCLUSAO", "NOME = CLIENTE ZE", "1", ""},
        {"5", "1", "2024-03-06", "12:00:00", "CLIENTE", "EXCLUSAO", "NOME = REMOVIDO", "1", ""},
        {"6", "1", "2024-03-06", "18:00:00", "CONTA", "EXCLUSAO", "credito apagado", "1", "8"},
    };
    // An empty idconta is written as SQL null. Any other value is quoted.
    for (const auto& a : aud)
        base_->executa(QString("insert into auditoria (codauditoria, codusuario, data, horario, tabela, operacao,"
                               " conteudo, codempresa, idconta) values ('%1', '%2', '%3', '%4', '%5', '%6', '%7', '%8', %9)")
                           .arg(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                                QString(a[8]).isEmpty() ? QString("null") : QString("'%1'").arg(a[8])));
    // The archive rows: posting 7 of company 2 (the one deleted) and a posting 7 of company 1
    // that must not be shown in its place.
    base_->executa("insert into conta_apagados (codempresa, idconta, data, codigo, tipo1, tipo2, valor, fino,"
                   " historico, codusuario, codusuarioapagou, dataapagou) values ('2', '7', '2024-03-01', '3', 'D',"
                   " 'R', 1500, 2, '', '2', '2', '2024-03-05')");
    // A decoy posting 7 of company 1, so an archive lookup by idconta alone would return two rows.
    base_->executa("insert into conta_apagados (codempresa, idconta, data, codigo, tipo1, tipo2, valor, fino,"
                   " historico, codusuario, codusuarioapagou) values ('1', '7', '2024-03-01', '3', 'C', 'R', 999, 9, 'X', '1', '1')");
    // Company 1's posting 8 backs audit row 6: a credit of 20 with fine gold 1, deleted by user 2
    // of company 1, who is MARIA.
    base_->executa("insert into conta_apagados (codempresa, idconta, data, codigo, tipo1, tipo2, valor, fino,"
                   " historico, codusuario, codusuarioapagou) values ('1', '8', '2024-03-02', '3', 'C', 'O', 20, 1, 'ENTRADA', '1', '2')");
    // Routes every message box of the code under test into msg_ so a test can read it and script
    // answers.
    instalaMensagens(&msg_);
}

void TstAdministracao::cleanupTestCase() {
    instalaMensagens(nullptr);
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

// The entry date 2024-03-05 is the day the audit viewer opens on, and the filter test checks that
// default. Leftover queued answers are dropped so one test's unused answers cannot answer another
// test's question.
void TstAdministracao::init() {
    sessao().limpa();
    sessao().CodEmpresa = "1";
    sessao().CodUsuario = "1";
    sessao().NomeUsuario = "ADMIN";
    sessao().DataDigitacao = QDate(2024, 3, 5);
    msg_.limpa();
    msg_.respostas.clear();
}

QString TstAdministracao::umValor(const QString& sql, const ParametrosSQL& p) {
    const QList<Registro> l = base_->linhas(sql, p);
    if (l.isEmpty() || l.first().campos().isEmpty())
        return {};
    return db::textoDe(l.first().campos().first().valor).trimmed();
}

// A counter row is accepted only for a known table and a next value of 1 to 12 digits. Letters, 13
// digits, an empty value and a minus sign are refused. Lower-case table names are accepted.
void TstAdministracao::contadorValidacao_data() {
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("proximo");
    QTest::addColumn<bool>("aceito");
    QTest::newRow("letra") << "PESSOAS" << "12a" << false;
    QTest::newRow("13 dígitos") << "PESSOAS" << "1234567890123" << false;
    QTest::newRow("vazio") << "PESSOAS" << "" << false;
    QTest::newRow("negativo") << "PESSOAS" << "-1" << false;
    QTest::newRow("tabela desconhecida") << "XPTO" << "5" << false;
    QTest::newRow("minúsculas") << "pessoas" << "5" << true;
    QTest::newRow("12 dígitos") << "CONTA" << "123456789012" << true;
}

void TstAdministracao::contadorValidacao() {
    QFETCH(QString, tabela);
    QFETCH(QString, proximo);
    QFETCH(bool, aceito);
    // valida returns an empty result when the row is acceptable.
    QCOMPARE(ServicoSequencias::valida({"1", tabela, {}, proximo}).isEmpty(), aceito);
    if (!aceito) {
        // Every refused row is also rejected by grava itself with std::invalid_argument, not only
        // by the screen that calls valida first.
        ServicoSequencias s(dm_->TransSequencia(), "1");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, s.grava({"1", tabela, {}, proximo}, std::nullopt));
    }
}

// The row leaves company and field empty. The service fills the company with its own "9", trims
// and upper-cases " opS " to OPS, and derives the field CODOPS.
void TstAdministracao::contadorNovoPreenchido() {
    ServicoSequencias s(dm_->TransSequencia(), "9");
    const LinhaSequencia l = s.grava({{}, " opS ", {}, "41"}, std::nullopt);
    QCOMPARE(l.codEmpresa, QString("9"));
    QCOMPARE(l.tabela, QString("OPS"));
    QCOMPARE(l.campo, QString("CODOPS"));
    // Concatenating the four columns checks every stored column in a single value.
    QCOMPARE(umValor("select codempresa || tabela || campo || proximo from sequencias where codempresa = '9'"),
             QString("9OPSCODOPS41"));
    // With 41 stored, proximoCodigo hands out 42: the stored value is the last code given, and the
    // next one is one above it.
    QCOMPARE(dm_->sequencia().proximoCodigo("OPS", "9"), QString("42"));
}

void TstAdministracao::contadorAbaixoDoMaiorPergunta() {
    // With PESSOAS keys up to 40, this first request stores 41.
    dm_->sequencia().proximoCodigo("PESSOAS", "1"); // the counter row exists now (41)
    Tfsequencias f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Finds the grid row whose first column shows the table name, or returns -1.
    const auto linhaDe = [&](const QString& tabela) {
        for (int i = 0; i < f.grade->rowCount(); ++i)
            if (f.grade->item(i, 0)->text() == tabela)
                return i;
        return -1;
    };
    const int l = linhaDe("PESSOAS");
    QVERIFY(l >= 0);
    f.grade->setCurrentCell(l, 1);
    f.grade->item(l, 1)->setText("10");
    QVERIFY(f.emEdicao());
    // Answering "no" to the below-the-largest-key question makes salvar return false and leaves
    // the stored counter at 41.
    msg_.respostas.enqueue(false);
    QVERIFY(!f.salvar());
    QCOMPARE(msg_.registros.size(), 1);
    QCOMPARE(msg_.ultimo().icone, Mensagens::Icone::Pergunta);
    QVERIFY(msg_.ultimo().texto.contains("(40)"));
    QCOMPARE(umValor("select proximo from sequencias where codempresa = '1' and tabela = 'PESSOAS'"), QString("41"));
    // Answering "yes" stores 10 even though it is below the largest key.
    msg_.respostas.enqueue(true);
    QVERIFY(f.salvar());
    QCOMPARE(umValor("select proximo from sequencias where codempresa = '1' and tabela = 'PESSOAS'"), QString("10"));
    // At or above the largest key nothing is asked.
    msg_.limpa();
    f.grade->item(l, 1)->setText("40");
    QVERIFY2(f.salvar(), qPrintable(msg_.textosMostrados().join("|")));
    QVERIFY(msg_.registros.isEmpty());
    // "12a" is refused with its message; the row stays in edit.
    f.grade->item(l, 1)->setText("12a");
    QVERIFY(!f.salvar());
    QCOMPARE(msg_.ultimo().texto, TextoComUsuario("O código deve ter de 1 a 12 dígitos."));
    QVERIFY(f.emEdicao());
    // Cancelling puts back the last saved value, 40, not the refused text.
    f.cancelar();
    QCOMPARE(f.grade->item(l, 1)->text(), QString("40"));
}

// A pending insert in the main transaction and a counter saved through TransSequencia. Rolling
// back the main transaction removes the person but keeps counter 77, so the counter was committed
// on its own.
void TstAdministracao::contadorSobreviveAoRollback() {
    db::Transaction& t = dm_->trans();
    // The shared main transaction may already be running from an earlier test.
    if (!t.isActive())
        t.start();
    {
        db::Query q(t, "insert into pessoas (codempresa, codpessoa, tipo, nome) values ('1', '900', 'C', 'PENDENTE')");
        q.execute();
    }
    ServicoSequencias s(dm_->TransSequencia(), "1");
    s.grava({{}, "CONTA", {}, "77"}, std::nullopt);
    t.rollback();
    QCOMPARE(umValor("select count(*) from pessoas where codpessoa = '900'"), QString("0"));
    QCOMPARE(umValor("select proximo from sequencias where codempresa = '1' and tabela = 'CONTA'"), QString("77"));
}

void TstAdministracao::telaContadores() {
    Tfsequencias f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QStringList dicas;
    // The navigator's buttons are compared in their order, by tooltip.
    for (QToolButton* b : f.navegador)
        dicas << b->toolTip();
    QCOMPARE(dicas, (QStringList{"Primeiro", "Anterior", "Próximo", "Último", "Novo", "Apagar", "Editar", "Salvar",
                                 "Cancelar", "Atualizar"}));
    const int antes = f.grade->rowCount();
    // novo appends the new row at index antes, the old row count.
    f.novo();
    QCOMPARE(f.grade->rowCount(), antes + 1);
    f.grade->item(antes, 0)->setText("ops_historico");
    f.grade->item(antes, 1)->setText("3");
    QVERIFY(f.salvar());
    // For OPS_HISTORICO the derived field is CODHISTORICO, not COD followed by the whole table
    // name.
    QCOMPARE(umValor("select campo || proximo from sequencias where codempresa = '1' and tabela = 'OPS_HISTORICO'"),
             QString("CODHISTORICO3"));
    // The typed lower-case name is shown upper-cased after the save.
    QCOMPARE(f.grade->item(antes, 0)->text(), QString("OPS_HISTORICO"));
}

// An invalid QDate is typed as empty text, which clears that date bound. Both times at 00:00 set
// no time window. Each expected list is in descending numeric code order.
void TstAdministracao::filtrosDaAuditoria_data() {
    QTest::addColumn<QDate>("data1");
    QTest::addColumn<QDate>("data2");
    QTest::addColumn<QTime>("hora1");
    QTest::addColumn<QTime>("hora2");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<QString>("conteudo");
    QTest::addColumn<QStringList>("codigos");
    const QDate d5(2024, 3, 5);
    // Rows 99 and 100 both fall on 2024-03-05; 100 comes first.
    QTest::newRow("um dia: 100 acima de 99") << d5 << d5 << QTime(0, 0) << QTime(0, 0) << "Todos" << "Todos"
                                             << "Todos" << "" << QStringList{"100", "99"};
    QTest::newRow("tudo") << QDate() << QDate() << QTime(0, 0) << QTime(0, 0) << "Todos" << "Todos" << "Todos" << ""
                          << QStringList{"101", "100", "99", "6", "5"};
    QTest::newRow("a partir de") << QDate(2024, 3, 6) << QDate() << QTime(0, 0) << QTime(0, 0) << "Todos" << "Todos"
                                 << "Todos" << "" << QStringList{"6", "5"};
    // The 10:00 to 12:00 window keeps 99 at 10:00 and 5 at 12:00, so both ends are included.
    QTest::newRow("janela de horário") << QDate() << QDate() << QTime(10, 0) << QTime(12, 0) << "Todos" << "Todos"
                                       << "Todos" << "" << QStringList{"99", "5"};
    // OUTRA is user 2 of company 2 and matches only row 100.
    QTest::newRow("usuário") << QDate() << QDate() << QTime(0, 0) << QTime(0, 0) << "OUTRA" << "Todos" << "Todos" << ""
                             << QStringList{"100"};
    QTest::newRow("tabela") << QDate() << QDate() << QTime(0, 0) << QTime(0, 0) << "Todos" << "CLIENTE" << "Todos" << ""
                            << QStringList{"101", "5"};
    // The operation item is matched with its trailing space by findText.
    QTest::newRow("ALTERACAO com espaço") << QDate() << QDate() << QTime(0, 0) << QTime(0, 0) << "Todos" << "Todos"
                                          << "ALTERACAO " << "" << QStringList{"99"};
    QTest::newRow("conteúdo") << QDate() << QDate() << QTime(0, 0) << QTime(0, 0) << "Todos" << "Todos" << "Todos"
                              << "ZE" << QStringList{"101", "99"};
    // A lone "%" finds all five rows.
    QTest::newRow("% digitado") << QDate() << QDate() << QTime(0, 0) << QTime(0, 0) << "Todos" << "Todos" << "Todos"
                                << "%" << QStringList{"101", "100", "99", "6", "5"};
    QTest::newRow("50%") << QDate() << QDate() << QTime(0, 0) << QTime(0, 0) << "Todos" << "Todos" << "Todos" << "50%"
                         << QStringList{"100"};
    // No seeded content contains this text, so nothing is found.
    QTest::newRow("aspas") << QDate() << QDate() << QTime(0, 0) << QTime(0, 0) << "Todos" << "Todos" << "Todos"
                           << "o' or '1'='1" << QStringList{};
}

void TstAdministracao::filtrosDaAuditoria() {
    QFETCH(QDate, data1);
    QFETCH(QDate, data2);
    QFETCH(QTime, hora1);
    QFETCH(QTime, hora2);
    QFETCH(QString, usuario);
    QFETCH(QString, tabela);
    QFETCH(QString, operacao);
    QFETCH(QString, conteudo);
    QFETCH(QStringList, codigos);
    TFauditoria f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.CBUSUARIO->itemText(0), QString("Todos"));
    // The starting date comes from the session's entry date set in init.
    QCOMPARE(f.data1->data(), QDate(2024, 3, 5)); // today
    Digita(f.data1, data1.isValid() ? data1.toString("ddMMyyyy") : QString());
    Digita(f.data2, data2.isValid() ? data2.toString("ddMMyyyy") : QString());
    f.hora1->setTime(hora1);
    f.hora2->setTime(hora2);
    // Checking currentText proves the user name exists in the combo box, since setCurrentText on a
    // non-editable box changes nothing for an unknown text.
    f.CBUSUARIO->setCurrentText(usuario);
    QCOMPARE(f.CBUSUARIO->currentText(), usuario);
    f.CBTABELAS->setCurrentText(tabela);
    f.CBOPERACAO->setCurrentIndex(f.CBOPERACAO->findText(operacao));
    Digita(f.edconteudo, conteudo);
    // Return on the focused widget, the content field just typed into, runs the search.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QStringList achados;
    for (int i = 0; i < f.tauditoria.count(); ++i)
        achados << db::textoDe(f.tauditoria.valor(i, "CODAUDITORIA"));
    QCOMPARE(achados, codigos);
}

void TstAdministracao::exclusaoMostraArquivo() {
    TFauditoria f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Clearing both dates lists every seeded row.
    Digita(f.data1, "");
    Digita(f.data2, "");
    f.Button1Click();
    // Finds the grid row holding an audit code, or returns -1.
    const auto linha = [&](const QString& codigo) {
        for (int i = 0; i < f.tauditoria.count(); ++i)
            if (db::textoDe(f.tauditoria.valor(i, "CODAUDITORIA")) == codigo)
                return i;
        return -1;
    };
    // A posting of company 2, read with the audit row's own company: a debit shown negative.
    f.grade->defineLinhaAtual(linha("100"));
    QVERIFY(f.pgdeletados->isVisible());
    QCOMPARE(f.pgdeletados->currentIndex(), 0);
    // The memo shows the audit row's content verbatim, including the "%".
    QCOMPARE(f.memo->toPlainText(), QString("apagou 50% do saldo"));
    // Exactly one archived posting: company 2's posting 7, not company 1's decoy.
    QCOMPARE(f.sqlconta_apagada.count(), 1);
    QCOMPARE(db::textoDe(f.sqlconta_apagada.valor(0, "USUARIO_APAGOU")), QString("OUTRA"));
    // The empty historico is shown as "Histórico padrão".
    QCOMPARE(db::textoDe(f.sqlconta_apagada.valor(0, "HISTORICO")), QString("Histórico padrão"));
    QVERIFY(db::isNull(f.sqlconta_apagada.valor(0, "CREDITO")));
    const QAbstractItemModel* m = f.gradeConta->model();
    // Reads the display text of the archive grid's first row in the column bound to a field.
    const auto celula = [&](const QString& campo) {
        return m->data(m->index(0, f.gradeConta->colunaDoCampo(campo)), Qt::DisplayRole).toString();
    };
    // A debit of 1500 with fine gold 2 is shown as -1.500,00 and -2,00, and the credit is left
    // null.
    QCOMPARE(celula("DEBITO"), QString("-1.500,00"));
    QCOMPARE(celula("FINO"), QString("-2,00"));
    // A credit: positive, its fine gold positive.
    f.grade->defineLinhaAtual(linha("6"));
    QVERIFY(f.pgdeletados->isVisible());
    QCOMPARE(celula("CREDITO"), QString("20,00"));
    QCOMPARE(celula("FINO"), QString("1,00"));
    // Posting 8 was deleted by user 2 of company 1, so the name is MARIA, where company 2 gives
    // OUTRA.
    QCOMPARE(celula("USUARIO_APAGOU"), QString("MARIA"));
    // The deletion of a register row hides the panel; so does any other operation.
    f.grade->defineLinhaAtual(linha("5"));
    QVERIFY(!f.pgdeletados->isVisible());
    f.grade->defineLinhaAtual(linha("100"));
    QVERIFY(f.pgdeletados->isVisible());
    f.grade->defineLinhaAtual(linha("99"));
    QVERIFY(!f.pgdeletados->isVisible());
}

void TstAdministracao::indiceDataAuditoria() {
    // The viewer opens on today's rows: the day is looked up by index on a new database, and the
    // upgrade's catalogue repairs give it to one made before it (a second run changes nothing).
    QCOMPARE(umValor("select count(*) from rdb$index_segments s join rdb$indices i"
                     " on i.rdb$index_name = s.rdb$index_name where i.rdb$relation_name = 'AUDITORIA'"
                     " and s.rdb$field_name = 'DATA' and s.rdb$field_position = 0"),
             QString("1"));
    // A second database, separate from the shared one, so dropping the index leaves other tests
    // untouched.
    TestDatabase banco(true);
    banco.executa("DROP INDEX AUDITORIA_IDX1");
    // The temporary folder is handed to the updater and removed with the test.
    QTemporaryDir pasta;
    AtualizadorBD a(banco.conexao(), pasta.path());
    QVERIFY(!a.ExisteIndice("AUDITORIA_IDX1"));
    // AtualizaBancoDados returns true when it changed the database. The second run finds the index
    // and returns false.
    QVERIFY(a.AtualizaBancoDados());
    QVERIFY(a.ExisteIndice("AUDITORIA_IDX1"));
    QVERIFY(!a.AtualizaBancoDados());
}

// The viewer opens on the day's rows; a refused login shows the name typed in the user column
// (none is logged in when it is written) and is found by that user's filter; "ACESSO_NEGADO" fits
// its column.
void TstAdministracao::acessosNegadosComONomeDigitado() {
    // Gives MARIA in company 1 a password and marks her active, so a wrong password is refused as
    // invalid rather than for a missing user.
    base_->executa("update usuario set senha = 'x', ativo = 'S' where codusuario = '2' and codempresa = '1'");
    // No user is logged in while the refused attempts are written.
    sessao().CodUsuario.clear();
    ScriptedMensagens caixas;
    // The login gets its own message sink so its boxes do not land in msg_.
    ServicoLogin login(*dm_, caixas, {}, "AURUM");
    QCOMPARE(login.acessa("NINGUEM", "a"), ServicoLogin::Resultado::Continua);
    QCOMPARE(login.acessa("MARIA", "errada"), ServicoLogin::Resultado::SenhaInvalida);
    sessao().CodUsuario = "1";
    // The viewer opens on the entry date, so it is set to the real date for the day's refused
    // logins to be listed.
    sessao().DataDigitacao = QDate::currentDate();

    TFauditoria f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QStringList usuarios;
    for (int i = 0; i < f.tauditoria.count(); ++i)
        if (db::textoDe(f.tauditoria.valor(i, "OPERACAO")) == "ACESSO_NEGADO")
            usuarios << db::textoDe(f.tauditoria.valor(i, "USUARIO"));
    // Each refused row carries the typed name in the user column, the existing name and the
    // unknown one alike.
    QCOMPARE(usuarios, QStringList({"MARIA", "NINGUEM"}));
    const int coluna = f.grade->colunaDoCampo("OPERACAO");
    // The OPERACAO column is wider than the text "ACESSO_NEGADO" in the grid's font.
    QVERIFY(f.grade->columnWidth(coluna) > f.grade->fontMetrics().horizontalAdvance("ACESSO_NEGADO"));

    f.CBUSUARIO->setCurrentText("MARIA");
    f.Button1->click();
    // Company 1 has no other audit row under MARIA, so this single row is the refused login, found
    // by the typed name.
    QCOMPARE(f.tauditoria.count(), 1);
    QCOMPARE(db::textoDe(f.tauditoria.valor(0, "USUARIO")), QString("MARIA"));
    // The database is shared by every test, so the refused-login rows are removed.
    base_->executa("delete from auditoria where operacao = 'ACESSO_NEGADO'");
}

QTEST_MAIN(TstAdministracao)
#include "tst_administracao.moc"
