// The parameters screen: the account buttons through the account picker, the code lists, the
// save of two changed fields, "Sair", the refused values and the two maintenance buttons, and the
// screen on its action with the reload after OK.

#include "core/parametrosempresa.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/parametros.h"
#include "shell/upesqcli.h"
#include "shell/uprincipal.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Opens a transaction on the main connection and returns the first column of the first row as
// text, or an empty QString when the query yields no row; the tests use it to read what a save
// actually stored.
QString texto(const QString& sql) {
    db::Transaction t(DM().Con);
    db::Query q(t, sql);
    q.execute();
    return q.next() ? db::textoDe(q.value(0)) : QString();
}

// Reads the audit rows of table PARAMETROS from the separate audit connection, oldest first, each
// as "operacao: conteudo"; tests compare its size against the single row that every test starts
// with.
QStringList auditoria() {
    db::Transaction t(DM().ConAuditoria);
    db::Query q(t, "select operacao || ': ' || conteudo from auditoria where tabela = 'PARAMETROS' "
                   "order by codauditoria");
    q.execute();
    QStringList l;
    while (q.next())
        l << db::textoDe(q.value(0));
    return l;
}

// Returns the row texts of a list widget in display order, so whole lists can be compared with one
// QCOMPARE.
QStringList itens(const QListWidget* l) {
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

// Builds a picker answer whose code is the given text; the tests check only the code, which the
// dialog copies into the account box.
PessoaEscolhida pessoa(const QString& codigo) {
    PessoaEscolhida p;
    p.PesqCodPessoa = codigo;
    p.PesqNome = "CONTA " + codigo;
    return p;
}

} // namespace

// Every slot shares one test database, one data module and the scripted message and picker doubles
// created in initTestCase; init resets session, queues and tables, so each test starts from
// freshly loaded parameters.
class TstParametros : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void botoesDeContaUsamOPicker();
    void listas();
    void gravaDoisCampos();
    void alteradosEmOutraEstacao();
    void sairNaoMudaNada();
    void recusaValores_data();
    void recusaValores();
    void numeroRecusaLetrasAoDigitar();
    void limparContasApagadas();
    void acaoRecarregaAposGravar();
    void dataDoSistemaOPS_data();
    void dataDoSistemaOPS();

private:
    // Owned database and data module; declared first, but cleanupTestCase resets them explicitly
    // after the installers.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    // Scripted message double: answers come from its respostas queue and each shown message is
    // kept in registros.
    ScriptedMensagens msg_;
    std::unique_ptr<MensagensInstaladas> instaladas_;
    // Scripted picker: pops one queued answer per request and records the requested type letter in
    // tiposPedidos.
    PesquisaPessoasRoteirizada picker_;
    std::unique_ptr<PesquisaPessoasInstalada> pickerInstalado_;
};

// Order matters: the database must exist before the data module opens its connections on it, and
// the installers wrap the doubles that outlive them.
void TstParametros::initTestCase() {
    base_ = std::make_unique<TestDatabase>();
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    instaladas_ = std::make_unique<MensagensInstaladas>(msg_);
    pickerInstalado_ = std::make_unique<PesquisaPessoasInstalada>(picker_);
}

// The session fields are fixed so company "1" drives company-specific queries such as the
// conta_apagados delete below.
void TstParametros::init() {
    sessao().limpa();
    sessao().CodEmpresa = "1";
    sessao().CodUsuario = "1";
    sessao().NomeUsuario = "ADMIN";
    sessao().Terminal = "TESTE";
    msg_.limpa();
    msg_.respostas.clear();
    picker_.respostas.clear();
    picker_.tiposPedidos.clear();
    // Both tables are emptied before CarregaParametros, so the load's own insert is the only audit
    // row at the start of each test.
    base_->executa("delete from parametros");
    base_->executa("delete from auditoria");
    parametros::CarregaParametros(DM(), sessao());
}

void TstParametros::cleanupTestCase() {
    // Teardown runs in reverse of initTestCase: the installers go before the data module and
    // database they were used with.
    pickerInstalado_.reset();
    instaladas_.reset();
    dm_.reset();
    base_.reset();
    TFprincipal::limpaRegistros();
    sessao().limpa();
}

// Button4 to Button11 map in order to the eight columns, so the i-th queued answer 100+i lands in
// colunas[i].
void TstParametros::botoesDeContaUsamOPicker() {
    TFparametros f;
    const QStringList colunas = {"CONTA_FECHAMEMENTO", "CONTA_TRANSITO", "CONTA_ANALIZE", "CONTA_COFRE",
                                 "CONTA_TICKET",       "CONTA_TAXAOPS",  "CONTA_SALARIO", "CONTA_ZERAR"};
    for (int i = 0; i < colunas.size(); ++i)
        picker_.respostas.enqueue(pessoa(QString::number(100 + i)));
    picker_.respostas.enqueue(std::nullopt); // the user leaves the picker: the field keeps its value
    for (int i = 0; i < colunas.size(); ++i)
        f.findChild<QPushButton*>(QString("Button%1").arg(i + 4))->click();
    // Button7 (CONTA_COFRE) is asked a second time; its ninth recorded type "O" equals its first
    // one.
    f.findChild<QPushButton*>("Button7")->click();

    QCOMPARE(picker_.tiposPedidos, QStringList({"C", "O", "O", "O", "C", "D", "D", "T", "O"}));
    for (int i = 0; i < colunas.size(); ++i)
        QCOMPARE(f.findChild<QLineEdit*>(colunas[i])->text(), QString::number(100 + i));

    // "Localizar Conta" of each list fills its entry box, with "L" and "C".
    picker_.respostas.enqueue(pessoa("200"));
    picker_.respostas.enqueue(pessoa("201"));
    f.findChild<QPushButton*>("btnLocContraPartida1")->click();
    f.findChild<QPushButton*>("btnLocContraPartida2")->click();
    QCOMPARE(f.edContaRemessa->text(), QString("200"));
    QCOMPARE(f.edContaExcluida->text(), QString("201"));
    // mid(9) skips the nine requests made by the account buttons.
    QCOMPARE(picker_.tiposPedidos.mid(9), QStringList({"L", "C"}));

    f.btnGravar->click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    // Only columns 0, 1 and 7 are concatenated: "100" + "101" + "107".
    QCOMPARE(texto("select conta_fechamemento || conta_transito || conta_zerar from parametros"),
             QString("100101107"));
}

void TstParametros::listas() {
    // The SQL '' escapes store 1500 in quotes beside the bad entry 150x; the load drops 150x and
    // strips the quotes.
    base_->executa("update parametros set conta_remesssa_ouro = '''1500'',150x,1501'");
    TFparametros f;
    QCOMPARE(itens(f.lbContaRemessa), QStringList({"1500", "1501"}));
    QPushButton* add = f.findChild<QPushButton*>("btnAddConta1");

    Digita(f.edContaRemessa, "1500"); // already listed
    add->click();
    QCOMPARE(itens(f.lbContaRemessa), QStringList({"1500", "1501"}));
    QVERIFY(msg_.ultimo().texto.contains("já está na lista"));
    Digita(f.edContaRemessa, "12a");
    add->click();
    QCOMPARE(itens(f.lbContaRemessa), QStringList({"1500", "1501"}));
    QVERIFY(msg_.ultimo().texto.contains("inválido"));
    // Surrounding spaces are trimmed before the check, and a successful add empties the entry box.
    Digita(f.edContaRemessa, " 1502 ");
    add->click();
    QCOMPARE(itens(f.lbContaRemessa), QStringList({"1500", "1501", "1502"}));
    QVERIFY(f.edContaRemessa->text().isEmpty());

    f.lbContaRemessa->item(0)->setSelected(true);
    // Only the selected row, 1500, is removed.
    f.findChild<QPushButton*>("btnDelContraPartida2")->click(); // "Excluir"
    QCOMPARE(itens(f.lbContaRemessa), QStringList({"1501", "1502"}));

    Digita(f.edContaExcluida, "7");
    f.findChild<QPushButton*>("btnAddConta2")->click();
    // "Limpar" empties the whole list, including the 7 just added.
    f.findChild<QPushButton*>("btnDelContraPartida5")->click(); // "Limpar"
    QCOMPARE(f.lbContaExcluida->count(), 0);
    Digita(f.edContaExcluida, "8");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // Enter adds too
    QCOMPARE(itens(f.lbContaExcluida), QStringList({"8"}));

    f.btnGravar->click();
    QCOMPARE(texto("select conta_remesssa_ouro || '|' || conta_cliente_excluida from parametros"),
             QString("1501,1502|8"));
}

// The comma-decimal text is stored as typed, and the audit row names only the two changed columns,
// separated by " ; ".
void TstParametros::gravaDoisCampos() {
    TFparametros f;
    Digita(f.findChild<QLineEdit*>("PARAMETRO1"), "2310,5");
    f.findChild<QCheckBox*>("ATUALIZAPRECOMILPADRAO")->setChecked(true);
    f.btnGravar->click();
    QCOMPARE(f.result(), int(QDialog::Accepted));

    QCOMPARE(texto("select parametro1 || '|' || atualizaprecomilpadrao from parametros"), QString("2310,5|2"));
    const QStringList a = auditoria();
    QCOMPARE(a.size(), 2); // the load's insert, then the edit
    QCOMPARE(a[1], QString("ALTERACAO: ATUALIZAPRECOMILPADRAO = 2 ,  ; PARAMETRO1 = 2310,5 , "));
}

// Another workstation saves the parameters while this dialog is open: a column changed only there
// keeps its value beside the one saved here; a column changed at both is refused here.
void TstParametros::alteradosEmOutraEstacao() {
    {
        // The first dialog lives in an inner block so it is destroyed before the second one opens.
        TFparametros f;
        base_->executa("update parametros set parametro2 = '5'");
        Digita(f.findChild<QLineEdit*>("PARAMETRO1"), "2310,5");
        f.btnGravar->click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(texto("select parametro1 || '|' || parametro2 from parametros"), QString("2310,5|5"));
    }
    const int auditorias = auditoria().size();
    TFparametros f;
    // parametro1 changes outside while this dialog edits the same column, so the save must be
    // refused.
    base_->executa("update parametros set parametro1 = '1000'");
    Digita(f.findChild<QLineEdit*>("PARAMETRO1"), "99");
    f.btnGravar->click();
    QCOMPARE(f.result(), int(QDialog::Rejected));
    QCOMPARE(msg_.registros.size(), 1);
    QVERIFY2(msg_.registros.first().texto.contains("alterados em outra estação"), qPrintable(msg_.registros.first().texto));
    QVERIFY(msg_.registros.first().texto.contains("Nada foi gravado"));
    // The outside value 1000 survives and the earlier parametro2 value is untouched.
    QCOMPARE(texto("select parametro1 || '|' || parametro2 from parametros"), QString("1000|5"));
    QCOMPARE(auditoria().size(), auditorias);
}

void TstParametros::sairNaoMudaNada() {
    // The session is copied before the dialog so the check can show that "Sair" did not reload it.
    const Sessao antes = sessao();
    TFparametros f;
    Digita(f.findChild<QLineEdit*>("PARAMETRO1"), "2000");
    f.findChild<QCheckBox*>("CONTA_USACONTAFECHAMENTO")->setChecked(true);
    f.cbCasasFino->setCurrentIndex(2);
    // Button3 is "Sair"; three edited controls are discarded.
    f.Button3->click();
    QCOMPARE(f.result(), int(QDialog::Rejected));
    QCOMPARE(texto("select coalesce(parametro1, '') || conta_usacontafechamento || qtdcasasfinoanalise "
                   "from parametros"),
             QString("N0"));
    QCOMPARE(auditoria().size(), 1);
    QCOMPARE(sessao().Parametro1, antes.Parametro1);
    QCOMPARE(sessao().UsaContaFechamento, antes.UsaContaFechamento);
    QCOMPARE(sessao().MascaraFino, antes.MascaraFino);
}

// Each row gives the stored text and whether the box must show checked.
void TstParametros::dataDoSistemaOPS_data() {
    QTest::addColumn<QString>("guardado");
    QTest::addColumn<bool>("marcada");
    QTest::newRow("S") << "S" << true;
    QTest::newRow("N") << "N" << false;
    QTest::newRow("older 1: the parameter period") << "1" << false;
    QTest::newRow("empty") << "" << true;
}

// "Data do sistema ?" shows what the payment-order list does with the stored value, and a change
// stores "S"/"N".
void TstParametros::dataDoSistemaOPS() {
    QFETCH(QString, guardado);
    QFETCH(bool, marcada);
    // The empty row writes SQL null rather than an empty string.
    base_->executa(QStringLiteral("update parametros set datadosistema_ops = %1")
                       .arg(guardado.isEmpty() ? QStringLiteral("null") : "'" + guardado + "'"));
    TFparametros f;
    auto* c = f.findChild<QCheckBox*>("DATADOSISTEMA_OPS");
    QCOMPARE(c->isChecked(), marcada);
    // The dialog and parametros::DataDoSistemaOPS must read the stored value the same way.
    QCOMPARE(parametros::DataDoSistemaOPS(guardado), marcada);
    // Flipping the box forces a change, so a box that was checked must store "N" and one that was
    // unchecked "S".
    c->setChecked(!marcada);
    f.btnGravar->click();
    QCOMPARE(texto("select datadosistema_ops from parametros"), QString(marcada ? "N" : "S"));
}

// Each row gives the edit's objectName, the text typed and the full expected message.
void TstParametros::recusaValores_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("mensagem");
    // Shared endings appended after the field label in the rows below.
    const QString indiceTexto = ": índice inválido, informe um número com vírgula decimal, por exemplo 2307,454.";
    const QString numeroTexto = ": valor inválido, informe um número, por exemplo 1234,56.";
    QTest::newRow("parametro com ponto") << "PARAMETRO1" << "2307.454" << "Parametro 1" + indiceTexto;
    QTest::newRow("parametro texto") << "PARAMETRO2" << "abc" << "Parametro 2" + indiceTexto;
    QTest::newRow("parametro zero") << "PARAMETRO1" << "0" << "Parametro 1: índice inválido, deve ser maior que zero.";
    QTest::newRow("numero zero") << "PRECOMILCLIENTEOURO" << "0,00"
                                 << "Mil Padrão Cliente Ouro: valor inválido, deve ser maior que zero.";
    QTest::newRow("data") << "DATAINICIALOPS" << "31/02/2024"
                          << "Data Inicial: data inválida, informe a data como dd/mm/aaaa.";
    QTest::newRow("conta") << "CONTA_COFRE" << "12a"
                           << "Cofre: código de conta inválido, informe somente números (até 12 dígitos).";
}

// Each refusal names its field and says why; nothing is saved and the field takes the focus.
void TstParametros::recusaValores() {
    QFETCH(QString, campo);
    QFETCH(QString, valor);
    QFETCH(QString, mensagem);
    TFparametros f;
    f.show();
    QLineEdit* e = f.findChild<QLineEdit*>(campo);
    // Walks up from the edit to the page that PageControl1 holds directly and selects it, so the
    // field is visible and can take focus.
    for (QWidget* w = e; w; w = w->parentWidget())
        if (f.PageControl1->indexOf(w) >= 0)
            f.PageControl1->setCurrentWidget(w);
    e->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), e);
    // Ctrl+A selects the current text so the typed value replaces it instead of being appended.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), valor);
    // Checks that the input filter let the text through, so the refusal comes from the save.
    QCOMPARE(e->text(), valor);
    f.btnGravar->click();
    // The expected text goes through TextoComUsuario, as the shown one does.
    QCOMPARE(msg_.textosMostrados(), QStringList{TextoComUsuario(mensagem)});
    QCOMPARE(msg_.ultimo().icone, Mensagens::Icone::Atencao);
    // The dialog stays open after a refusal.
    QVERIFY(f.isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), e);
    // Still only the load's audit row: nothing was saved.
    QCOMPARE(auditoria().size(), 1);
}

// A price box refuses letters as they are typed, and a minus with a warning; what was meant is
// stored.
void TstParametros::numeroRecusaLetrasAoDigitar() {
    TFparametros f;
    f.show();
    // The window must be active, or the key clicks do not reach the focused edit.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.findChild<QLineEdit*>("PRECOMILPADRAO")->setFocus();
    // "a" is dropped silently and "-" is dropped with a single warning, leaving "12,5".
    QTest::keyClicks(QApplication::focusWidget(), "12a,5-");
    QCOMPARE(f.findChild<QLineEdit*>("PRECOMILPADRAO")->text(), QString("12,5"));
    QCOMPARE(msg_.registros.size(), 1);
    QVERIFY(msg_.ultimo().texto.endsWith(u"não aceita valor negativo"));
    // Clears the typing warning so the check below sees only messages raised by the save.
    msg_.limpa();
    f.btnGravar->click();
    QVERIFY(msg_.registros.isEmpty());
    // The numeric column reads back with a dot and two decimals.
    QCOMPARE(texto("select precomilpadrao from parametros"), QString("12.50"));
}

void TstParametros::limparContasApagadas() {
    // One row for the session's company "1" and one for company "2".
    base_->executa("insert into conta_apagados (codempresa, idconta) values ('1', '1')");
    base_->executa("insert into conta_apagados (codempresa, idconta) values ('2', '1')");
    TFparametros f;
    // A "no" answer deletes nothing, so both rows remain.
    msg_.respostas.enqueue(false);
    f.BitBtn1->click();
    QCOMPARE(texto("select count(*) from conta_apagados"), QString("2"));
    msg_.respostas.enqueue(true);
    f.BitBtn1->click();
    // After "yes" only company 1's row is gone.
    QCOMPARE(texto("select list(codempresa) from conta_apagados"), QString("2"));
    QCOMPARE(msg_.registros.at(0).icone, Mensagens::Icone::Pergunta);
}

void TstParametros::acaoRecarregaAposGravar() {
    // Registers the parameters action before the menus are built, so actK003 exists.
    RegistraParametros();
    TFprincipal p;
    p.Menus_usuario();
    QVERIFY(sessao().UsaContaFechamento != "S");

    // trigger() blocks in the modal dialog's event loop, so this zero-delay timer runs inside it
    // and drives the active modal dialog.
    QTimer::singleShot(0, [] {
        auto* f = qobject_cast<TFparametros*>(QApplication::activeModalWidget());
        QVERIFY(f);
        f->findChild<QCheckBox*>("CONTA_USACONTAFECHAMENTO")->setChecked(true);
        Digita(f->findChild<QLineEdit*>("PARAMETRO2"), "2100,25");
        f->btnGravar->click();
    });
    p.acao("actK003")->trigger();

    // After OK the session is reloaded: the comma-typed "2100,25" compares equal to the decimal
    // 2100.25.
    QCOMPARE(sessao().UsaContaFechamento, QString("S"));
    QCOMPARE(sessao().Parametro2, Decimal::fromString(u"2100.25"));
    // Removes what RegistraParametros added so later tests see no extra registrations.
    TFprincipal::limpaRegistros();
}

QTEST_MAIN(TstParametros)
#include "tst_parametros.moc"
