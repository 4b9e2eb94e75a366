// The cash desk and its ticket window driven by the keyboard, as a cashier works: F2 opens the
// ticket window, a ticket typed with Enter and saved with F4 reopens it, Esc closes it and the
// summary shows the posting; the save checks with their caption and focused field; "Apagar".

#include "core/memdataset.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "gold/ufrentecaixa.h"
#include "gold/ulanctickets.h"
#include "shell/upesqcli.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

// Test case for the cash desk (TFfrentecaixa) and its ticket dialog (TFlanctickets); init and
// cleanup give every slot its own database, data module, scripted messages and scripted person
// picker.
class TstUFrenteCaixa : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ticketPeloTeclado();
    void verificacoesDaJanela_data();
    void verificacoesDaJanela();
    void contaDoBancoDigitadaEBuscada();
    void nomeLongoPeloInicio();
    void falhaMantemAJanela();
    void apagar();

private:
    // Returns the objectName of the focused widget, or an empty string when nothing has focus, so
    // the focus checks compare against object names set in the forms.
    static QString foco() {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    // Both helpers send keys to whatever widget has focus at that moment, so every step relies on
    // where the previous key moved the focus.
    static void tecla(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    static void digita(const QString& s) { QTest::keyClicks(QApplication::focusWidget(), s); }
    // Returns false if the window never becomes active; callers wrap it in QVERIFY or turn it into
    // a Rejected result.
    static bool ativa(QWidget* w) {
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            return false;
        // A window opened from inside a key press (F2) becomes the application's active one a
        // little later.
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 2000);
    }
    // Counts the rows of conta for every company; the tests use it to see that a save wrote both
    // legs (2) or nothing (0).
    int contas() {
        return int(base_->linhas("select count(*) as n from conta").first().inteiro("N"));
    }

    // Declared in dependency order; cleanup resets them in the reverse order.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<ScriptedMensagens> msg_;
    std::unique_ptr<MensagensInstaladas> inst_;
    std::unique_ptr<PesquisaPessoasRoteirizada> picker_;
    std::unique_ptr<PesquisaPessoasInstalada> pickerInst_;
};

// Seeds a closing price of 310.5 (shown as "310,50" by the desk), client 20 of type C and account
// 40 of type B, which the picker and the bank field accept. The session's own closing price is
// 310, which the retention check uses.
void TstUFrenteCaixa::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa("insert into parametros (codempresa, preco_fechamento, mostraouro_caixa_dh) values ('1', 310.5, 'N')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '20', 'C', 'JOAO', '2')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '40', 'B', 'CAIXA', '2')");
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.DataLancamento = QDate::currentDate();
    s.DataDigitacao = QDate::currentDate();
    s.PrecoFechamento = Decimal(310);
    s.UsaContaFechamento = "N";
    msg_ = std::make_unique<ScriptedMensagens>();
    // With the scripted objects installed, the messages and person searches of the forms are
    // recorded in msg_ and picker_, and answered from their queues, for the tests to read back.
    inst_ = std::make_unique<MensagensInstaladas>(*msg_);
    picker_ = std::make_unique<PesquisaPessoasRoteirizada>();
    pickerInst_ = std::make_unique<PesquisaPessoasInstalada>(*picker_);
}

// The installed wrappers go before the scripted objects they hold, the data module before the
// database, and the session is cleared so the next slot starts empty.
void TstUFrenteCaixa::cleanup() {
    pickerInst_.reset();
    picker_.reset();
    inst_.reset();
    msg_.reset();
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

void TstUFrenteCaixa::ticketPeloTeclado() {
    TFfrentecaixa caixa;
    QVERIFY(ativa(&caixa));
    QCOMPARE(caixa.sqlconta->count(), 0);
    QCOMPARE(caixa.lbcotacao->text(), QString("310,50"));
    QCOMPARE(caixa.lbdebitos->text(), QString("0,00"));

    // The executa hook runs in place of the dialog's modal run, so the test drives the dialog from
    // inside it; aberturas counts the runs, and two are expected, the second being the reopen
    // after F4 saves.
    int aberturas = 0;
    QStringList passos;
    caixa.executa = [&](QDialog& d) {
        ++aberturas;
        auto* t = qobject_cast<TFlanctickets*>(&d);
        // Anything other than an active ticket dialog is rejected at once, which leaves the step
        // list short and fails the comparison below.
        if (!t || !ativa(&d))
            return int(QDialog::Rejected);
        if (aberturas == 1) {
            passos << foco();
            digita("20");
            tecla(Qt::Key_Return); // looked up on leaving
            passos << t->eNomeCliente->text() << foco();
            // The answer is queued before Enter on the empty bank field opens the picker;
            // tiposPedidos then records the type it was asked for, "B".
            PessoaEscolhida p;
            p.PesqCodPessoa = "40";
            p.PesqNome = "CAIXA";
            picker_->respostas.enqueue(p);
            tecla(Qt::Key_Return); // empty: the picker, then on
            passos << picker_->tiposPedidos.join(',') << t->enomeCredito->text() << foco();
            // The three values and Enters leave the focus on eHistorico, which fills in "TICKET";
            // the expected 75,000, 7,50 and 3.000,00 agree with 300 / 400 = 75 %, 10 x 0,75 = 7,50
            // and 7,50 x 400 = 3.000,00.
            digita("10");
            tecla(Qt::Key_Return);
            digita("300");
            tecla(Qt::Key_Return);
            digita("400");
            tecla(Qt::Key_Return);
            passos << foco() << t->eHistorico->text() << t->rteor->text() << t->rfino->text()
                   << t->rtotalpagar->text();
            tecla(Qt::Key_F4);
        } else {
            // On the reopened dialog the focus is back on an empty client field, so Esc there
            // closes it without saving.
            passos << foco() << t->ecodCliente->text();
            tecla(Qt::Key_Escape); // from the client field: closes
        }
        // The dialog is hidden by hand because nothing here leaves a modal loop; its result tells
        // the desk whether the ticket was saved.
        d.hide();
        return d.result();
    };
    // The grid takes the focus so that F2 reaches the desk rather than an input field.
    caixa.DBGrid1->setFocus();
    tecla(Qt::Key_F2);
    // On failure, the steps recorded and every message shown are printed.
    QVERIFY2(aberturas == 2, qPrintable(passos.join('|') + " / " + msg_->textosMostrados().join('|')));
    QCOMPARE(passos, (QStringList{"ecodCliente", "JOAO", "ecodCredito", "B", "CAIXA", "rbruto", "eHistorico",
                                  "TICKET", "75,000", "7,50", "3.000,00", "ecodCliente", ""}));
    QVERIFY2(msg_->registros.isEmpty(), qPrintable(msg_->textosMostrados().join('|')));
    // Two rows: the client leg and the bank leg of the one ticket.
    QCOMPARE(contas(), 2);
    // The summary: the client leg is the cash's, the bank leg (TIPO4 "N") is not.
    QCOMPARE(caixa.sqlconta->count(), 1);
    QCOMPARE(caixa.lbdebitos->text(), QString("3.000,00"));
    QCOMPARE(caixa.lbcompradofino->text(), QString("7,5000"));
    QCOMPARE(caixa.lbvalorgasto->text(), QString("3.000,00"));
    QCOMPARE(caixa.lbretencao->text(), QString("-675,0000")); // 310 x 7,5 - 3000
}

// Each row fills one field fewer; the first check that fails decides the message and the field
// that gets the focus.
void TstUFrenteCaixa::verificacoesDaJanela_data() {
    QTest::addColumn<QString>("cliente");
    QTest::addColumn<QString>("banco");
    QTest::addColumn<QString>("bruto");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("campo");
    QTest::newRow("cliente") << "" << "" << "" << "Conta Cliente não informada!" << "ecodCliente";
    QTest::newRow("banco") << "20" << "" << "" << "Conta Banco/Caixa não informada!" << "ecodCredito";
    QTest::newRow("valores") << "20" << "40" << "" << "Valores não informados" << "rbruto";
}

void TstUFrenteCaixa::verificacoesDaJanela() {
    QFETCH(QString, cliente);
    QFETCH(QString, banco);
    QFETCH(QString, bruto);
    QFETCH(QString, texto);
    QFETCH(QString, campo);
    TFlanctickets t;
    QVERIFY(ativa(&t));
    t.ecodCliente->setText(cliente);
    t.ecodCredito->setText(banco);
    // Focusing the history fills in "TICKET", so the history check passes and the missing account
    // or values are what get reported.
    t.eHistorico->setFocus(); // entering an empty history gives "TICKET"
    QCOMPARE(t.eHistorico->text(), QString("TICKET"));
    tecla(Qt::Key_F4);
    // One warning, the dialog stays open, and no row is written.
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->ultimo().texto, texto);
    QCOMPARE(msg_->ultimo().titulo, QString("Atenção"));
    QCOMPARE(foco(), campo);
    QVERIFY(t.isVisible());
    QCOMPARE(contas(), 0);
    // The history left empty is refused before the values.
    if (campo == "rbruto") {
        msg_->limpa();
        t.eHistorico->setText("  ");
        tecla(Qt::Key_F4);
        QCOMPARE(msg_->ultimo().texto, QString("Histórico não informado!"));
        QCOMPARE(foco(), QString("eHistorico"));
    }
}

void TstUFrenteCaixa::nomeLongoPeloInicio() {
    const QString longo = "MARIA APARECIDA DOS SANTOS GUIMARAES ALBUQUERQUE DE OLIVEIRA E MAGALHAES";
    // The name is put straight into the SQL text; it holds no quote.
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '21', 'C', '" +
                   longo + "', '2')");
    TFlanctickets t;
    QVERIFY(ativa(&t));
    QCOMPARE(foco(), QString("ecodCliente"));
    digita("21");
    tecla(Qt::Key_Return);
    QCOMPARE(t.eNomeCliente->text(), longo);
    // The name is wider than the box, so cursor position 0 is what makes its start the visible
    // part.
    QVERIFY(t.eNomeCliente->fontMetrics().horizontalAdvance(longo) > t.eNomeCliente->width());
    // The box shows the name from its start, as it is read.
    QCOMPARE(t.eNomeCliente->cursorPosition(), 0);
}

void TstUFrenteCaixa::contaDoBancoDigitadaEBuscada() {
    TFlanctickets t;
    QVERIFY(ativa(&t));
    t.ecodCredito->setFocus();
    // Code 20 is a type C client, which the bank field refuses: warning, field emptied, focus
    // handed back.
    digita("20"); // a client, not a bank or cash account
    tecla(Qt::Key_Return);
    QCOMPARE(msg_->textosMostrados(), QStringList{"Conta não localizada !"});
    QCOMPARE(msg_->ultimo().titulo, QString("Atenção"));
    QCOMPARE(t.ecodCredito->text(), QString());
    // The focus returns after the message, hence the retrying compare.
    QTRY_COMPARE(foco(), QString("ecodCredito"));
    digita("40");
    tecla(Qt::Key_Return);
    QCOMPARE(t.enomeCredito->text(), QString("CAIXA"));
    // ContaCredito keeps the account found, not only its name.
    QCOMPARE(t.ContaCredito.CodPessoa, QString("40"));
}

void TstUFrenteCaixa::falhaMantemAJanela() {
    TFlanctickets t;
    QVERIFY(ativa(&t));
    bool falha = true;
    // The write hook throws after leg 1 while falha is set, so the first save fails partway
    // through.
    t.gravador().aposLinha = [&](int perna) {
        if (perna == 1 && falha)
            throw std::runtime_error("sem espaco");
    };
    // The same keystrokes as the full ticket, with 40 typed into the bank field instead of being
    // picked.
    digita("20");
    tecla(Qt::Key_Return);
    digita("40");
    tecla(Qt::Key_Return);
    digita("10");
    tecla(Qt::Key_Return);
    digita("300");
    tecla(Qt::Key_Return);
    digita("400");
    tecla(Qt::Key_Return);
    tecla(Qt::Key_F4);
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->ultimo().titulo, QString("Erro salvando dados"));
    QVERIFY(t.isVisible());
    QCOMPARE(t.result(), int(QDialog::Rejected));
    // No row stays after the failure, not even the first leg.
    QCOMPARE(contas(), 0);
    // The ids are taken after the failure; the retry must reuse them rather than take new ones.
    const QString ids = t.gravador().idCliente + "," + t.gravador().idCredito;
    falha = false;
    tecla(Qt::Key_F4);
    QCOMPARE(t.result(), int(QDialog::Accepted));
    QCOMPARE(t.gravador().idCliente + "," + t.gravador().idCredito, ids);
    QCOMPARE(contas(), 2);
}

void TstUFrenteCaixa::apagar() {
    const QString hoje = QDate::currentDate().toString("yyyy-MM-dd");
    // Three postings of client 20 dated today; only id 9 is marked reversed ('S').
    for (const char* id : {"7", "8", "9"})
        base_->executa(QString("insert into conta (codempresa, idconta, codigo, data, tipo1, tipo2, tipo3, tipo4, "
                               "valor, operacao, estornado) values ('1', '%1', '20', '%2', 'D', 'R', 'C', 'C', 10, "
                               "'L', '%3')")
                           .arg(id, hoje, QString(id) == "9" ? "S" : "N"));
    TFfrentecaixa caixa;
    QVERIFY(ativa(&caixa));
    QCOMPARE(caixa.sqlconta->count(), 3);
    // The desk opens on the last row, id 9, the reversed one, so the first delete is refused.
    QCOMPARE(caixa.DBGrid1->linhaAtual(), 2); // the last row
    caixa.actApagar->trigger();
    QCOMPARE(msg_->textosMostrados(), QStringList{"Lançamento já estornado"});
    QCOMPARE(msg_->ultimo().titulo, QString("Impossível continuar."));
    caixa.DBGrid1->defineLinhaAtual(0);
    msg_->limpa();
    caixa.actApagar->trigger();
    // On id 7, without LibDelecaoLancConta, the delete is denied and the count stays at 3.
    QCOMPARE(msg_->ultimo().texto, QString("Usuário sem permissão para deleção"));
    QCOMPARE(msg_->ultimo().titulo, QString("Acesso Negado"));
    QCOMPARE(contas(), 3);
    sessao().LibDelecaoLancConta = true;
    msg_->limpa();
    caixa.actApagar->trigger();
    // Once allowed, the delete goes through without any message or confirmation.
    QVERIFY2(msg_->registros.isEmpty(), qPrintable(msg_->textosMostrados().join('|')));
    QCOMPARE(contas(), 2);
    QCOMPARE(caixa.sqlconta->count(), 2);
    // After the first row goes, the grid stands on the row that followed it.
    QCOMPARE(db::textoDe(caixa.DBGrid1->valorAtual("IDCONTA")), QString("8")); // the next row
}

QTEST_MAIN(TstUFrenteCaixa)
#include "tst_ufrentecaixa.moc"
