// The windows of the repair tools: the account list with linked accounts and refused codes, the
// kind change's unknown account and picker, the counter-posting window's buttons while it runs.

#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "shell/uajustalanc.h"
#include "shell/uatualizafechvenda.h"
#include "shell/umanutencaotipoconta.h"
#include "shell/upesqcli.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

// Each test function gets its own database, data module and session, built in init and dropped in
// cleanup, so no rows or window state carry from one test to the next.
class TstManutencaoJanelas : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listaDeContas();
    void fechamentoPeloFormulario();
    void tipoContaNaoLocalizadaAbrePesquisa();
    void ajusteBloqueiaDuranteExecucao();

private:
    // Returns column "N" of the first row of a count query, so every query passed here must alias
    // its count as n; it runs in its own transaction and commits, and the result of next() is not
    // checked, so a query with no rows is not caught here.
    int numero(const QString& sql) {
        db::Transaction t(base_->conexao());
        db::Query q(t, sql);
        q.execute();
        q.next();
        const int n = int(q.asInt("N"));
        t.commit();
        return n;
    }

    // Created in init before the data module, whose connections are opened with its parameters,
    // and dropped after it in cleanup.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    ScriptedMensagens msg_;
    // Held for the whole test so that the windows' messages land in msg_, where the checks read
    // them back with ultimo().
    std::unique_ptr<MensagensInstaladas> instaladas_;
    PesquisaPessoasRoteirizada picker_;
    // Same role for the person search: answers come from picker_.respostas in order, and each kind
    // asked for is recorded in picker_.tiposPedidos.
    std::unique_ptr<PesquisaPessoasInstalada> pickerInstalado_;
};

void TstManutencaoJanelas::init() {
    base_ = std::make_unique<TestDatabase>();
    // Person 10 points to person 20 through fornecedor_codpessoa; this link is why adding 10 to
    // the account list in listaDeContas also brings in 20.
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, fornecedor_codpessoa)"
                   " values ('1', '10', 'O', 'OURO 10', '20')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome) values ('1', '20', 'A', 'DH 20')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome) values ('1', '30', 'C', 'CLIENTE 30')");
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    sessao().limpa();
    sessao().CodEmpresa = "1";
    // The date windows start from this session date: 2024-03-05 shows as "05/03/2024" in both date
    // boxes.
    sessao().DataLancamento = QDate(2024, 3, 5);
    msg_.limpa();
    instaladas_ = std::make_unique<MensagensInstaladas>(msg_);
    picker_.respostas.clear();
    picker_.tiposPedidos.clear();
    pickerInstalado_ = std::make_unique<PesquisaPessoasInstalada>(picker_);
}

// Teardown runs in the reverse order of init: the search and message hooks are removed before the
// data module and the database they might reach.
void TstManutencaoJanelas::cleanup() {
    pickerInstalado_.reset();
    instaladas_.reset();
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

void TstManutencaoJanelas::listaDeContas() {
    TFAtualizaFechVenda j;
    QCOMPARE(j.edtInicial->text(), QString("05/03/2024"));
    QCOMPARE(j.edtFinal->text(), QString("05/03/2024"));

    // Typing 10 lists both 10 and its linked account 20, in that order, and the box is emptied
    // after each add.
    Digita(j.ecodconta, "10");
    j.btnAddContaClick();
    QCOMPARE(j.contas(), (QStringList{"10", "20"}));
    QVERIFY(j.ecodconta->text().isEmpty());
    Digita(j.ecodconta, "20");
    j.btnAddContaClick(); // already listed: only the box is cleared
    QCOMPARE(j.contas(), (QStringList{"10", "20"}));
    QVERIFY(j.ecodconta->text().isEmpty());
    Digita(j.ecodconta, "30");
    j.btnAddContaClick();
    QCOMPARE(j.contas(), (QStringList{"10", "20", "30"}));

    // Typed: the box takes digits only.
    Digita(j.ecodconta, "12'x");
    QCOMPARE(j.ecodconta->text(), QString("12"));
    // Set by other means: refused by the list.
    j.ecodconta->setText("12'x");
    j.btnAddContaClick();
    QCOMPARE(j.contas(), (QStringList{"10", "20", "30"}));
    QCOMPARE(msg_.ultimo().texto, QString("Conta inválida !"));

    // Row 1 is "20". The first delete removes only the selected row; the second empties the whole
    // list.
    j.lstContas->item(1)->setSelected(true);
    j.btnDelContraPartidaClick();
    QCOMPARE(j.contas(), (QStringList{"10", "30"}));
    j.btnDelContraPartida1Click();
    QCOMPARE(j.contas(), QStringList());

    // The picker fills the box.
    picker_.respostas.enqueue(PessoaEscolhida{"C", "30", "CLIENTE 30", {}, "1", {}, {}});
    j.btnLocContraPartidaClick();
    QCOMPARE(picker_.tiposPedidos, QStringList{"T"});
    QCOMPARE(j.ecodconta->text(), QString("30"));
}

void TstManutencaoJanelas::fechamentoPeloFormulario() {
    // Two postings for account 30 on the same day, at 09:00 and 07:00. With a start time of 08:00,
    // only row 1 falls inside the range, which gives "Registros alterados 1".
    base_->executa("insert into conta (codempresa, idconta, codigo, data, horario, tipo1, tipo2, valor, operacao,"
                   " precofechamento) values ('1', '1', '30', '2024-03-05', '09:00', 'D', 'O', 1, 'L', 5)");
    base_->executa("insert into conta (codempresa, idconta, codigo, data, horario, tipo1, tipo2, valor, operacao,"
                   " precofechamento) values ('1', '2', '30', '2024-03-05', '07:00', 'D', 'O', 1, 'L', 5)");
    TFAtualizaFechVenda j;
    // A price of zero counts as not given.
    Digita(j.ePrecoFechamento, "0");
    j.bExecutarClick();
    QCOMPARE(msg_.ultimo().texto, QString("Valor não informado !"));
    // The price is typed with a decimal comma; the query below finds it stored as 1234.50.
    Digita(j.ePrecoFechamento, "1234,50");
    // Four digits typed into the time box come out masked as "08:00".
    Digita(j.ehrInicial, "0800");
    QCOMPARE(j.ehrInicial->text(), QString("08:00"));
    j.bExecutarClick();
    QCOMPARE(msg_.ultimo().texto, QString("Registros alterados 1"));
    QCOMPARE(numero("select count(*) as n from conta where precofechamento = 1234.50 and idconta = '1'"), 1);
    // A half-typed time is refused, not sent.
    Digita(j.ehrInicial, "8");
    j.bExecutarClick();
    QCOMPARE(msg_.ultimo().texto, QString("Horário inicial inválido !"));
    // An impossible date is named as such, never run as a missing one.
    Digita(j.ehrInicial, "0800");
    // 31/02/2024 does not exist. It must be reported as an invalid date, not treated like the
    // empty date checked next.
    Digita(j.edtInicial, "31022024");
    j.bExecutarClick();
    QCOMPARE(msg_.ultimo().texto, TextoComUsuario("Data inválida"));
    Digita(j.edtInicial, "");
    j.bExecutarClick();
    QCOMPARE(msg_.ultimo().texto, QString("Data inicial não informada !"));
}

void TstManutencaoJanelas::tipoContaNaoLocalizadaAbrePesquisa() {
    TFManutencaoTipoConta j;
    // Eight kind options, and the first is checked from the start, so a kind is always chosen.
    QCOMPARE(j.opcoes.size(), 8);
    QVERIFY(j.opcoes.first()->isChecked());
    j.bExecutarClick();
    QCOMPARE(msg_.ultimo().texto, QString("Conta não informada!"));

    // A code that exists fills the name directly, without opening the search, as the empty
    // tiposPedidos shows.
    Digita(j.ecod, "30");
    j.btnLocContraPartidaClick();
    QCOMPARE(j.edNome->text(), QString("CLIENTE 30"));
    QVERIFY(picker_.tiposPedidos.isEmpty());

    // Queued before the unknown code is typed, because leaving the box with Tab warns and then
    // opens the search, which takes this answer.
    picker_.respostas.enqueue(PessoaEscolhida{"O", "10", "OURO 10", {}, "1", {}, {}});
    // Leaving "Conta" by the keyboard looks it up.
    Digita(j.ecod, "77");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(msg_.ultimo().texto, QString("Conta não localizada !"));
    QCOMPARE(msg_.ultimo().titulo, QString("Atenção"));
    QCOMPARE(picker_.tiposPedidos, QStringList{"T"});
    QCOMPARE(j.ecod->text(), QString("10"));
    QCOMPARE(j.edNome->text(), QString("OURO 10"));

    // Option 3 stands for letter "G"; running it changes person 10's tipo from 'O' to 'G' in the
    // table.
    j.opcoes.at(3)->setChecked(true); // "Cliente AU"
    QCOMPARE(j.LetraEscolhida(), QString("G"));
    j.bExecutarClick();
    QCOMPARE(msg_.ultimo().texto, QString("Mudanca efetuado com sucesso."));
    QCOMPARE(numero("select count(*) as n from pessoas where codpessoa = '10' and tipo = 'G'"), 1);

    // Leaving the picker without a choice empties both.
    j.ecod->clear();
    j.ecodExit();
    QVERIFY(j.ecod->text().isEmpty());
    QVERIFY(j.edNome->text().isEmpty());
}

void TstManutencaoJanelas::ajusteBloqueiaDuranteExecucao() {
    // The vault account set here is where the counter-postings go: after the run, two new rows
    // have codigo 99.
    sessao().ContaCofre = "99";
    base_->executa("insert into conta (codempresa, idconta, codigo, data, tipo1, tipo2, valor, fino, operacao)"
                   " values ('1', '100', '10', '2024-03-01', 'D', 'O', 1, 2, 'L')");
    base_->executa("insert into conta (codempresa, idconta, codigo, data, tipo1, tipo2, valor, fino, operacao)"
                   " values ('1', '101', '10', '2024-03-01', 'C', 'O', 1, 2, 'L')");
    TFAjustaLanc j;
    j.show();
    // Nothing has run yet, and the run button stays off until chkFichaOuro is checked. Checking
    // chkFichaOuro also unchecks chkFinaDinheiro.
    QCOMPARE(j.lbPosicao->text(), QString("0/0"));
    QVERIFY(!j.chkFichaOuro->isChecked());
    QVERIFY(!j.chkFinaDinheiro->isChecked());
    QVERIFY(!j.bExecutar->isEnabled());
    QTest::mouseClick(j.chkFinaDinheiro, Qt::LeftButton);
    QVERIFY(!j.bExecutar->isEnabled());
    QTest::mouseClick(j.chkFichaOuro, Qt::LeftButton);
    QVERIFY(!j.chkFinaDinheiro->isChecked());
    QVERIFY(j.bExecutar->isEnabled());

    int chamadas = 0;
    // Called once for each posting handled, two in all. Inside it the run is still going, so the
    // position label reads feitos/2 and both buttons are disabled.
    j.aoProgredir = [&](int feitos, int total) {
        ++chamadas;
        QCOMPARE(total, 2);
        QCOMPARE(j.lbPosicao->text(), QString("%1/2").arg(feitos));
        QVERIFY(!j.bExecutar->isEnabled());
        QVERIFY(!j.BSAIR->isEnabled());
        // A second click and Esc while it runs change nothing.
        QTest::mouseClick(j.bExecutar, Qt::LeftButton);
        j.bExecutarClick();
        QTest::keyClick(&j, Qt::Key_Escape);
        QVERIFY(j.isVisible());
    };
    j.bExecutar->setFocus();
    // Return on the focused button starts the run, just as a click would.
    QTest::keyClick(j.bExecutar, Qt::Key_Return);
    QCOMPARE(chamadas, 2);
    QCOMPARE(msg_.ultimo().texto, QString("Operação finalizada"));
    // The two postings plus one counter-posting for each under account 99 make four rows.
    QCOMPARE(numero("select count(*) as n from conta"), 4);
    QCOMPARE(numero("select count(*) as n from conta where codigo = '99'"), 2);
    QVERIFY(j.bExecutar->isEnabled());
    QVERIFY(j.BSAIR->isEnabled());
    // Once it ended, Esc walks back to the first box and closes there; so does the window's close.
    j.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&j));
    j.bExecutar->setFocus();
    QTest::keyClick(j.bExecutar, Qt::Key_Escape);
    QVERIFY(j.isVisible());
    // At most three more Esc presses are needed to walk focus back to the first box and close the
    // window from there.
    for (int i = 0; i < 3 && j.isVisible(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!j.isVisible());
    j.show();
    // close() returns true once no run is in progress.
    QVERIFY(j.close());
    QVERIFY(!j.isVisible());
}

QTEST_MAIN(TstManutencaoJanelas)
#include "tst_manutencaojanelas.moc"
