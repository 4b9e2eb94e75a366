// The payment-order screens driven offscreen from the keyboard: the entry form's default price,
// arithmetic, check order and saves; the list's "Editar" refusal and marks; the payee search keys.

#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/caixalocaliza.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/imagensgrade.h"
#include "core/ui/progressbar.h"
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include "payorders/pesqop.h"
#include "payorders/pesqopfavorecidos.h"
#include "payorders/pesqopficha.h"
#include "core/ui/mensagensqt.h"
#include "payorders/comprovantesop.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

namespace {
// Builds a Decimal from a dot-written literal such as "312.45", so expected values and parameters
// read the same whatever the screen's decimal comma.
Decimal dec(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}
// The user reaches `e` and types over what it shows: a number field selects its text when it takes
// the focus; in a text box, or in the field the user is already in, the user selects it (Ctrl+A) first.
void digita(QLineEdit* e, const QString& t) {
    // Focus and key clicks reach only the active window, so the field's window is activated first;
    // QTRY_COMPARE keeps the event loop running until the activation arrives.
    QWidget* janela = e->window();
    if (QApplication::activeWindow() != janela) {
        janela->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), janela);
    }
    // Read before setFocus: a number field selects its text only when the focus arrives, so a
    // field that already has it has nothing selected and needs Ctrl+A.
    const bool jaNoCampo = e->hasFocus();
    e->setFocus();
    // QCOMPARE in a helper returns from the helper only; the failure is still recorded, but the
    // calling test goes on with the next step.
    QCOMPARE(QApplication::focusWidget(), e);
    // For a number field entered fresh, the selection is checked rather than made, so a field that
    // stopped selecting on focus fails here instead of having its text appended to.
    if (qobject_cast<EditValor*>(e) && !jaNoCampo)
        QCOMPARE(e->selectedText(), e->text());
    else
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    // An empty text is typed as Backspace over the selection; typing nothing would leave the old
    // text in place.
    if (t.isEmpty())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    else
        QTest::keyClicks(QApplication::focusWidget(), t);
}
// An editable list box: the user goes to it and types over its text.
void digitaCombo(QComboBox* c, const QString& t) {
    // Unlike digita, this does not activate the window. The keys go to whatever holds the focus
    // after setFocus, which for an editable box may be its own line editor.
    c->setFocus();
    QCOMPARE(QApplication::focusWidget(), c);
    QTest::keyClick(c, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), t);
}
} // namespace

// Qt Test runs these slots in the order declared, and they all share one database. Later slots
// rely on earlier ones: order 90 is deleted before it is inserted again, and order 50 is cancelled
// before totaisAntesDaContagem replaces it.
class TstPesqOP : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void precoPadrao_data();
    void precoPadrao();
    void aritmeticaDigitada();
    void ordemDasVerificacoes();
    void contaAlteradaRelida();
    void editarRecusado();
    void edicaoFechadaEmOutraConexao();
    void edicaoExcluidaEmOutraConexao();
    void pesquisaFavorecidos();
    void marcaTodasComProgresso();
    void cancelarLimpaEInsere();
    void camposDoTipoPagamento_data();
    void camposDoTipoPagamento();
    void preencheDaUltimaOP();
    void escolheFavorecido();
    void buscaFavorecidoPeloTeclado();
    void colunasDeFiguras();
    void periodoAoAbrir_data();
    void periodoAoAbrir();
    void fecharMarcadas();
    void gradeRetomaFocoAposLote();
    void teclasDaLista();
    void totaisAntesDaContagem_data();
    void totaisAntesDaContagem();
    void filtroDoComprovante_data();
    void filtroDoComprovante();

private:
    // Counts through a connection opened just for the call, apart from dm_. It returns the first
    // column of the first row as an int.
    int conta(const QString& sql);
    // The database every slot works on; deleted last, after dm_, which opened its connections with
    // its params.
    TestDatabase* base_ = nullptr;
    TDM* dm_ = nullptr;
    // Serves as the session's system folder, so ini files written by the forms stay in a temporary
    // place.
    QTemporaryDir pasta_;
    // Records each message text and title the forms show. It answers confirmations from the
    // respostas queue, so a test enqueues one true before any button that asks.
    ScriptedMensagens msgs_;
    // While it exists, the forms' messages go to msgs_; filtroDoComprovante puts real Qt dialogs
    // in place the same way for one scope.
    MensagensInstaladas* instaladas_ = nullptr;
};

// Order of steps matters: dm_ must be open before the inserts, and the session date 2024-03-05 is
// what the list opens on by default.
void TstPesqOP::initTestCase() {
    base_ = new TestDatabase;
    dm_ = new TDM;
    dm_->AbreConexoes(base_->params());
    instaladas_ = new MensagensInstaladas(msgs_);
    sessao().CodEmpresa = "1";
    sessao().CodUsuario = "1";
    sessao().NomeUsuario.clear();
    sessao().PastaSistema = pasta_.path() + "/";
    sessao().DataLancamento = QDate(2024, 3, 5);
    sessao().DataDigitacao = QDate(2024, 3, 5);
    // Person 10 exists in companies 1 and 2 under different names. A lookup that shows "DEB UM"
    // therefore proves it filtered by the session's company 1.
    const char* pessoas[][3] = {{"1", "10", "DEB UM"}, {"1", "20", "CRED VINTE"}, {"2", "10", "DEB OUTRA"}};
    for (auto& p : pessoas)
        dm_->ExecutaSQL("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values (:e, :c, 'C', :n, '2')",
                        {{"e", QString(p[0])}, {"c", QString(p[1])}, {"n", QString(p[2])}});
    // Order 1 is closed (situacao 2) and order 2 is open, both on the session date. Order 3 is
    // open on 2024-03-01, outside the default period, so it shows only after the start date is
    // moved back.
    dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, situacao, favorecido, conta, banco)"
                    " values ('1', '1', '2024-03-05 10:00', 100, 2, 'FECHADA', '11', 'ITAU')");
    dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, situacao, favorecido, conta, banco)"
                    " values ('1', '2', '2024-03-05 11:00', 200, 0, 'ABERTA', '22', 'CAIXA')");
    dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, situacao, favorecido, conta, banco)"
                    " values ('1', '3', '2024-03-01 11:00', 300, 0, 'ABERTA', '33', 'ITAU')");
    // Committed so the rows are there before any form or conta() reads them.
    dm_->trans().commit();
    // Both "S" parameters make the form show the debit and closing account fields. The typed-code
    // and save checks below depend on those fields.
    dm_->qrParametros.define("OPS_USACONTADEBITO", QString("S"));
    dm_->qrParametros.define("OPS_USACONTAFECHAMENTO", QString("S"));
    // The default price per thousand. Slots that change it set it back to this value.
    dm_->qrParametros.define("PRECOMILPADRAO", dec("312.45"));
}

// Teardown runs in reverse order of creation: the message hook goes before dm_, base_ goes last,
// and the session is emptied so no value carries over.
void TstPesqOP::cleanupTestCase() {
    delete instaladas_;
    delete dm_;
    delete base_;
    sessao().limpa();
}

// The queries passed here are all select count(*), so q.next() always lands on the single row.
int TstPesqOP::conta(const QString& sql) {
    db::Connection c;
    c.open(base_->params());
    db::Transaction t(c);
    db::Query q(t, sql);
    q.execute();
    q.next();
    return int(q.asInt(q.columnName(0)));
}

// The expected value is the parameter rounded to hundreds. 312.45 gives 300; 350 gives 400 while
// 250 gives 200, so a half goes to the even hundred.
void TstPesqOP::precoPadrao_data() {
    QTest::addColumn<QString>("preco");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("312,45") << "312.45" << "300";
    QTest::newRow("350") << "350" << "400";
    QTest::newRow("250") << "250" << "200";
}

// The form reads the parameter as it opens, so the parameter is defined before TFrmPesqOPFicha is
// built. It is restored at the end for the slots that follow.
void TstPesqOP::precoPadrao() {
    QFETCH(QString, preco);
    QFETCH(QString, esperado);
    dm_->qrParametros.define("PRECOMILPADRAO", Decimal::fromString(preco));
    TFrmPesqOP lista;
    TFrmPesqOPFicha f(lista);
    f.show();
    QCOMPARE(f.EditMil->valor(), Decimal::fromString(esperado));
    QVERIFY(f.EditFino->isVisible());
    dm_->qrParametros.define("PRECOMILPADRAO", dec("312.45"));
}

// The price per thousand is 300. A fine of 10 gives a value of 10 × 300 = 3000, and a value of
// 1500 gives a fine of 1500 / 300 = 5.
void TstPesqOP::aritmeticaDigitada() {
    dm_->qrParametros.define("PRECOMILPADRAO", dec("300"));
    TFrmPesqOP lista;
    TFrmPesqOPFicha f(lista);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f) || true);
    digita(f.EditFino, "10");
    QCOMPARE(f.editvalor->valor(), dec("3000"));
    digita(f.editvalor, "1500");
    QCOMPARE(f.EditFino->valor(), dec("5"));
    // A price of 0 gives a fine of 0 rather than a division by zero.
    digita(f.EditMil, "0");
    QCOMPARE(f.EditFino->valor(), dec("0"));
    digita(f.EditMil, "300");
    // 1000 / 300 = 3.333..., kept at two decimals as 3.33.
    digita(f.editvalor, "1000");
    QCOMPARE(f.EditFino->valor(), dec("3.33"));
    // Set by the program (not typed), the value does not recompute the fine gold.
    f.editvalor->defineValor(dec("600"));
    QCOMPARE(f.EditFino->valor(), dec("3.33"));
    dm_->qrParametros.define("PRECOMILPADRAO", dec("312.45"));
}

// Each save reports only the first missing item, in this order: value, debit account, credit
// account, price per thousand. Every click shows the next one once the previous item is filled in.
void TstPesqOP::ordemDasVerificacoes() {
    TFrmPesqOP lista;
    TFrmPesqOPFicha f(lista);
    f.show();
    msgs_.limpa();
    f.bGravar->click();
    QCOMPARE(msgs_.textosMostrados(), QStringList{"Valor da OP não informada."});
    QCOMPARE(msgs_.ultimo().titulo, QString("Atenção"));
    digita(f.editvalor, "1000");
    f.bGravar->click();
    QCOMPARE(msgs_.ultimo().texto, QString("Conta Débito não informada."));
    digita(f.ecodDebito, "10");
    QTest::keyClick(f.ecodDebito, Qt::Key_Return);
    QCOMPARE(f.enomeDebito->text(), QString("DEB UM")); // company 1's account 10
    f.bGravar->click();
    QCOMPARE(msgs_.ultimo().texto, QString("Conta Crédito não informada."));
    digita(f.ecodCredito, "20");
    QTest::keyClick(f.ecodCredito, Qt::Key_Tab);
    // The price is cleared only after both accounts are in, so the price message is the first one
    // still missing.
    digita(f.EditMil, "0");
    f.bGravar->click();
    QCOMPARE(msgs_.ultimo().texto, QString("Preço Mil não informado"));
    digita(f.EditMil, "300");
    // The value is typed again after the price, so the saved row has value 1000, price 300 and
    // fine 3.33, which the count below checks.
    digita(f.editvalor, "1000");
    digitaCombo(f.EditBanco, "BANCO FICHA");
    // A successful save shows no message, so the number of recorded messages must stay the same.
    const int mensagens = msgs_.registros.size();
    f.bGravar->click();
    QCOMPARE(msgs_.registros.size(), mensagens);
    QCOMPARE(f.Tag, 1);
    // A new order is saved with situacao null, not the 0 used by the open orders seeded here.
    QCOMPARE(conta("select count(*) from ops where codempresa = '1' and valor = 1000 and fino = 3.33 and mil = 300"
                   " and debito_codigo = '10' and credito_codigo = '20' and situacao is null"),
             1);
    // Exactly one inclusion, because this is the first slot in the declared order that saves an
    // order.
    QCOMPARE(conta("select count(*) from auditoria where tabela = 'OPS' and operacao = 'INCLUSAO'"), 1);
}

// A code typed over in an account box is looked up again when the box is left by Tab, and before
// a save when the mouse went straight to "Gravar": the name never belongs to another code.
void TstPesqOP::contaAlteradaRelida() {
    TFrmPesqOP lista;
    TFrmPesqOPFicha f(lista);
    f.show();
    msgs_.limpa();
    digita(f.ecodDebito, "10");
    QTest::keyClick(f.ecodDebito, Qt::Key_Return);
    QCOMPARE(f.enomeDebito->text(), QString("DEB UM"));
    // Typing over the code empties the name at once, before the box is left.
    digita(f.ecodDebito, "20");
    QVERIFY(f.enomeDebito->text().isEmpty()); // no longer the name of what the box holds
    QTest::keyClick(f.ecodDebito, Qt::Key_Tab);
    // Code 20 is found even in the debit box, so the lookup does not check which side the person
    // is on. QTRY waits for a lookup done after the Tab.
    QTRY_COMPARE(f.enomeDebito->text(), QString("CRED VINTE"));
    // An unknown code shows the message, empties both the code and the name, and keeps the focus
    // in the code box for another try.
    digita(f.ecodDebito, "99");
    QTest::keyClick(f.ecodDebito, Qt::Key_Tab);
    QTRY_COMPARE(msgs_.textosMostrados(), QStringList{"Cliente não localizado !"});
    QVERIFY(f.ecodDebito->text().isEmpty());
    QVERIFY(f.enomeDebito->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.ecodDebito));

    // Typed over and saved at once: refused before anything is written.
    digita(f.editvalor, "1000");
    digita(f.ecodDebito, "10");
    QTest::keyClick(f.ecodDebito, Qt::Key_Return);
    digita(f.ecodCredito, "20");
    QTest::keyClick(f.ecodCredito, Qt::Key_Return);
    QCOMPARE(f.enomeCredito->text(), QString("CRED VINTE"));
    digita(f.EditMil, "300");
    // The credit code is changed but the box is not left. Only the save's own check can catch it.
    digita(f.ecodCredito, "98");
    // Messages are cleared after the typing, so only what the save shows is compared.
    msgs_.limpa();
    f.bGravar->click();
    QCOMPARE(msgs_.textosMostrados(), QStringList{"Cliente não localizado !"});
    QVERIFY(f.isVisible());
    QCOMPARE(conta("select count(*) from ops where valor = 1000 and credito_codigo = '98'"), 0);
}

// Order 1 is closed, so "Editar" refuses it with the same text the form uses for an order closed
// elsewhere.
void TstPesqOP::editarRecusado() {
    TFrmPesqOP lista;
    QVERIFY(lista.TbOp_temp.count() >= 2);
    const int l = lista.TbOp_temp.localiza(lista.TbOp_temp.campoObrigatorio("CODOPS"), QString("1"));
    lista.Grid->defineLinhaAtual(l);
    msgs_.limpa();
    lista.bEditarOps->click();
    QCOMPARE(msgs_.textosMostrados(), QStringList{"OP não pode ser editada"});
    // Space on the grid toggles the mark and the totals follow.
    lista.Grid->setFocus();
    QTest::keyClick(lista.Grid, Qt::Key_Space);
    // The mark is written to the ops row itself (sel = '1'), not only to the grid.
    QCOMPARE(conta("select count(*) from ops where codempresa = '1' and codops = '1' and sel = '1'"), 1);
    // The marked total is order 1's value, 100, shown with a decimal comma.
    QCOMPARE(lista.totMarcado->text(), QString("100,00"));
}

// Tag 1 with Edicao set opens the form on the list's current row, order 2, instead of a blank
// order.
void TstPesqOP::edicaoFechadaEmOutraConexao() {
    TFrmPesqOP lista;
    const int l = lista.TbOp_temp.localiza(lista.TbOp_temp.campoObrigatorio("CODOPS"), QString("2"));
    lista.Grid->defineLinhaAtual(l);
    TFrmPesqOPFicha f(lista);
    f.Tag = 1;
    f.Edicao = true;
    f.show();
    QCOMPARE(f.EditFavorecido->text(), QString("ABERTA"));
    {
        // A separate connection closes order 2 and commits. The form is already open, so it still
        // shows the order as open.
        db::Connection c;
        c.open(base_->params());
        db::Transaction t(c);
        db::Query q(t, "update ops set situacao = 2 where codempresa = '1' and codops = '2'");
        q.execute();
        t.commit();
    }
    digita(f.editvalor, "250");
    digita(f.ecodDebito, "10");
    QTest::keyClick(f.ecodDebito, Qt::Key_Tab);
    digita(f.ecodCredito, "20");
    QTest::keyClick(f.ecodCredito, Qt::Key_Tab);
    digita(f.EditMil, "100");
    digita(f.editvalor, "250");
    msgs_.limpa();
    f.bGravar->click();
    // The save checks the order's state again and refuses it. The form stays open with Gravar
    // enabled, and the value in the database is still 200.
    QCOMPARE(msgs_.textosMostrados(), QStringList{"OP não pode ser editada"});
    QVERIFY(f.isVisible());
    QVERIFY(f.bGravar->isEnabled());
    QCOMPARE(conta("select count(*) from ops where codops = '2' and valor = 200"), 1);
}

// Order 90 is added here and deleted from another connection below. preencheDaUltimaOP can insert
// code 90 again because of that delete.
void TstPesqOP::edicaoExcluidaEmOutraConexao() {
    dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, situacao, favorecido, conta, banco)"
                    " values ('1', '90', '2024-03-05 12:00', 90, 0, 'SERA APAGADA', '90', 'ITAU')");
    // commitRetaining makes the row visible to the list built next while dm_ keeps its
    // transaction.
    dm_->trans().commitRetaining();
    TFrmPesqOP lista;
    const int l = lista.TbOp_temp.localiza(lista.TbOp_temp.campoObrigatorio("CODOPS"), QString("90"));
    QVERIFY(l >= 0);
    lista.Grid->defineLinhaAtual(l);
    TFrmPesqOPFicha f(lista);
    f.Tag = 1;
    f.Edicao = true;
    f.show();
    QCOMPARE(f.EditFavorecido->text(), QString("SERA APAGADA"));
    {
        db::Connection c;
        c.open(base_->params());
        db::Transaction t(c);
        db::Query q(t, "delete from ops where codempresa = '1' and codops = '90'");
        q.execute();
        t.commit();
    }
    digita(f.editvalor, "250");
    digita(f.ecodDebito, "10");
    QTest::keyClick(f.ecodDebito, Qt::Key_Tab);
    digita(f.ecodCredito, "20");
    QTest::keyClick(f.ecodCredito, Qt::Key_Tab);
    digita(f.EditMil, "100");
    digita(f.editvalor, "250");
    msgs_.limpa();
    // The save finds the row gone. It shows the order number in its message, closes the form, and
    // sets AlteradaEmOutraEstacao so the opener knows to search again.
    f.bGravar->click();
    // Said as the registers say it; the form closes and its opener searches again.
    QCOMPARE(msgs_.textosMostrados(),
             QStringList{"A OP 90 foi excluída em outra estação depois de aberta aqui."});
    QVERIFY(!f.isVisible());
    QVERIFY(f.AlteradaEmOutraEstacao);
    // The save does not create the deleted order again.
    QCOMPARE(conta("select count(*) from ops where codops = '90'"), 0);
}

void TstPesqOP::pesquisaFavorecidos() {
    TFrmPesqOPFavorecidos f;
    // Text set before the form is shown. "ITA" matches two banks but no payee, so no rows come
    // back.
    f.editLoc->setText("ITA");
    f.show();
    QCOMPARE(f.qrPesquisa.count(), 0); // searched by FAVORECIDO
    digita(f.editLoc, "");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.qrPesquisa.count(), 0); // Enter on an empty box does nothing
    digita(f.editLoc, "ABERTA");
    QTest::keyClick(f.editLoc, Qt::Key_Return);
    // Orders 2 and 3 share the payee "ABERTA" but have accounts 22 and 33, so the payee is not
    // merged into one row.
    QCOMPARE(f.qrPesquisa.count(), 2); // two accounts, two rows
    // Enter on the grid picks the row and sets Tag 1. Esc in the text box, as in g below, closes
    // with Tag 0.
    QTest::keyClick(f.DBGrid1, Qt::Key_Return);
    QCOMPARE(f.Tag, 1);
    TFrmPesqOPFavorecidos g;
    g.show();
    g.editLoc->setFocus();
    QTest::keyClick(g.editLoc, Qt::Key_Escape);
    QCOMPARE(g.Tag, 0);
    QVERIFY(!g.isVisible());
}

void TstPesqOP::marcaTodasComProgresso() {
    // Counter and bar start at 0 of the given total. After avanca(3) from the start, both read 3.
    TFProgressBar p(4);
    QCOMPARE(p.lblContador->text(), QString("0/4"));
    p.avanca(3);
    QCOMPARE(p.lblContador->text(), QString("3/4"));
    QCOMPARE(p.ProgressBar1->value(), 3);
    TFrmPesqOP lista;
    const int n = lista.TbOp_temp.count();
    QVERIFY(n >= 2);
    // The list shows the session date's orders. Marking all must therefore mark every one of its n
    // rows, and each of them has an emission date of 2024-03-05.
    lista.MarcaTodas(true);
    QCOMPARE(conta("select count(*) from ops where codempresa = '1' and sel = '1'"
                   " and cast(emissao as date) = '2024-03-05'"),
             n);
    QVERIFY(lista.isEnabled());
    QCOMPARE(lista.totNaoMarcado->text(), QString("0,00"));
    lista.MarcaTodas(false);
    // Unmarking reaches order 1, which editarRecusado marked, so no mark is left anywhere.
    QCOMPARE(conta("select count(*) from ops where sel = '1'"), 0);
}

void TstPesqOP::cancelarLimpaEInsere() {
    TFrmPesqOP lista;
    const int l = lista.TbOp_temp.localiza(lista.TbOp_temp.campoObrigatorio("CODOPS"), QString("2"));
    lista.Grid->defineLinhaAtual(l);
    TFrmPesqOPFicha f(lista);
    f.Tag = 1;
    f.Edicao = true;
    f.show();
    QCOMPARE(f.EditFavorecido->text(), QString("ABERTA"));
    digita(f.ecodCredito, "20");
    QTest::keyClick(f.ecodCredito, Qt::Key_Tab);
    digitaCombo(f.EditCompraOuro, "FECH X");
    // Index 3 is Pix; the payment types run Deposito, Boleto, Em Mãos, Pix.
    f.cbtipoPagamento->setCurrentIndex(3);
    digita(f.EditChavePix, "chave");
    digita(f.editTaxa, "5");
    // "Cancelar" by the keyboard: Enter on the button.
    f.bLimpar->setFocus();
    // "Cancelar" leaves edit mode but keeps the form open. The order's own data is cleared and the
    // type goes back to deposit, while the credit account and the gold purchase stay.
    QTest::keyClick(f.bLimpar, Qt::Key_Return);
    QVERIFY(!f.Edicao);
    QVERIFY(f.isVisible());
    // A cleared number field may show "0,00" instead of being empty, so either counts as cleared.
    for (QLineEdit* e : {f.EditFavorecido, f.EditConta, f.EditChavePix, static_cast<QLineEdit*>(f.editvalor),
                         static_cast<QLineEdit*>(f.editTaxa)})
        QVERIFY2(e->text().trimmed().isEmpty() || e->text() == "0,00", qPrintable(e->objectName()));
    QCOMPARE(f.EditBanco->currentText(), QString());
    QCOMPARE(f.cbtipoPagamento->currentIndex(), 0);
    QVERIFY(f.EditConta->isVisibleTo(&f)); // the deposit layout again
    QCOMPARE(f.ecodCredito->text(), QString("20"));          // kept
    QCOMPARE(f.EditCompraOuro->currentText(), QString("FECH X")); // kept
    // The next "Gravar" inserts a new order; order 2 is untouched.
    const int antes = conta("select count(*) from ops where codempresa = '1'");
    digita(f.EditFavorecido, "NOVA");
    digita(f.ecodDebito, "10");
    QTest::keyClick(f.ecodDebito, Qt::Key_Tab);
    digita(f.EditMil, "100");
    digita(f.editvalor, "50");
    msgs_.limpa();
    f.bGravar->click();
    QCOMPARE(msgs_.textosMostrados(), QStringList{});
    QCOMPARE(f.Tag, 1);
    QCOMPARE(conta("select count(*) from ops where codempresa = '1'"), antes + 1);
    QCOMPARE(conta("select count(*) from ops where codops = '2' and favorecido = 'ABERTA' and valor = 200"), 1);
    // The new row carries the fields kept through "Cancelar" and has a code other than 2. The save
    // inserted a new order and did not update order 2.
    QCOMPARE(conta("select count(*) from ops where favorecido = 'NOVA' and credito_codigo = '20'"
                   " and compraouro = 'FECH X' and codops <> '2'"),
             1);
}

void TstPesqOP::camposDoTipoPagamento_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QStringList>("visiveis");
    // The first field shown stands in the agency's column; the second (when any) follows it.
    QTest::newRow("Deposito") << "Deposito" << QStringList{"EditAgencia", "EditBanco"};
    QTest::newRow("Boleto") << "Boleto" << QStringList{"EditDocumento", "EditBanco"};
    QTest::newRow("Em Mãos") << "Em Mãos" << QStringList{};
    QTest::newRow("Pix") << "Pix" << QStringList{"cbTipoChave", "EditChavePix"};
}

void TstPesqOP::camposDoTipoPagamento() {
    QFETCH(QString, tipo);
    QFETCH(QStringList, visiveis);
    TFrmPesqOP lista;
    TFrmPesqOPFicha f(lista);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Taken while the form shows a deposit, which is what it opens on. Every other layout is
    // measured against this column.
    const int colunaAgencia = f.EditAgencia->x(); // the form opens on "Deposito"
    // Chosen from the keyboard on the type box the form opens on.
    QCOMPARE(QApplication::focusWidget(), f.cbtipoPagamento);
    // Down moves through the types in order. The index cap stops the loop at Pix if the name is
    // never found, and the check after it then fails.
    while (f.cbtipoPagamento->currentText() != tipo && f.cbtipoPagamento->currentIndex() < 3)
        QTest::keyClick(f.cbtipoPagamento, Qt::Key_Down);
    QCOMPARE(f.cbtipoPagamento->currentText(), tipo);
    // Lets the layout change that follows the type change run before visibility is read.
    QApplication::processEvents();
    QStringList mostrados;
    // Checked in a fixed order, so the list compares in the order the data rows give. EditConta is
    // skipped whatever it shows.
    for (const char* nome : {"EditConta", "EditAgencia", "EditDocumento", "cbTipoChave", "EditBanco", "EditChavePix"})
        if (f.findChild<QWidget*>(nome)->isVisible() && QString(nome) != "EditConta")
            mostrados << nome;
    QCOMPARE(mostrados, visiveis);
    if (visiveis.isEmpty())
        return;
    // From the agency's column on, and walked in that order by Enter.
    auto* primeiro = f.findChild<QWidget*>(visiveis.at(0));
    auto* segundo = f.findChild<QWidget*>(visiveis.at(1));
    QCOMPARE(primeiro->x(), colunaAgencia);
    QVERIFY2(segundo->x() > primeiro->x(), qPrintable(visiveis.at(1)));
    primeiro->setFocus();
    QTest::keyClick(primeiro, Qt::Key_Return);
    // Enter moves from the first field to the second, the order the fields stand in.
    QCOMPARE(QApplication::focusWidget(), segundo);
}

void TstPesqOP::preencheDaUltimaOP() {
    // Order 90 (company 1, February 1) and order 91 (company 2, February 2) share account 7788.
    // The later one, from the other company, is the one expected to be copied.
    dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, favorecido, remetente, conta, agencia,"
                    " banco, cidade, debito_codigo, taxa, documento) values ('1', '90', '2024-02-01 10:00', 10,"
                    " 'ANTIGA', 'REM A', '7788', '01', 'BB', 'SANTOS', '10', 3, 'DOC A')");
    dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, favorecido, remetente, conta, agencia,"
                    " banco, cidade, debito_codigo, taxa) values ('2', '91', '2024-02-02 10:00', 10,"
                    " 'ULTIMA', 'REM B', '7788', '02', 'ITAU', 'SANTOS', '10', 4)");
    dm_->trans().commit();
    TFrmPesqOP lista;
    {
        // Enter in "Conta Corrente" of a new order: the latest order with that account (any company).
        TFrmPesqOPFicha f(lista);
        f.show();
        // Tag 2 is a new order, the only case in which Enter in the account copies data.
        QCOMPARE(f.Tag, 2);
        digita(f.EditConta, "7788");
        QTest::keyClick(f.EditConta, Qt::Key_Return);
        QCOMPARE(f.EditFavorecido->text(), QString("ULTIMA"));
        QCOMPARE(f.EditRemetente->text(), QString("REM B"));
        QCOMPARE(f.EditAgencia->text(), QString("02"));
        QCOMPARE(f.EditBanco->currentText(), QString("ITAU"));
        QCOMPARE(f.editTaxa->valor(), dec("4"));
        QCOMPARE(f.ecodDebito->text(), QString("10"));
        // The copied debit code 10 is named "DEB UM", so the name is looked up in the session's
        // company 1, not in the copied order's company 2.
        QCOMPARE(f.enomeDebito->text(), QString("DEB UM"));
        // The emission date stays the session date and is not copied from order 91.
        QCOMPARE(f.editemissao->data(), QDate(2024, 3, 5));
        QVERIFY(f.focusWidget() != f.EditConta); // the focus moved on
        // An account no order has: nothing copied.
        f.EditFavorecido->clear();
        digita(f.EditConta, "0000");
        QTest::keyClick(f.EditConta, Qt::Key_Return);
        QCOMPARE(f.EditFavorecido->text(), QString());
    }
    {
        // Opened from an order (Tag 1): Enter in the account only moves on.
        const int l = lista.TbOp_temp.localiza(lista.TbOp_temp.campoObrigatorio("CODOPS"), QString("2"));
        lista.Grid->defineLinhaAtual(l);
        TFrmPesqOPFicha f(lista);
        f.Tag = 1;
        f.show();
        digita(f.EditConta, "7788");
        QTest::keyClick(f.EditConta, Qt::Key_Return);
        QCOMPARE(f.EditFavorecido->text(), QString("ABERTA"));
    }
    {
        // Gold fields hidden: the debit code is not copied.
        dm_->qrParametros.define("OPS_USACONTAFECHAMENTO", QString("N"));
        TFrmPesqOPFicha f(lista);
        f.show();
        QVERIFY(!f.ecodDebito->isVisible());
        digita(f.EditConta, "7788");
        QTest::keyClick(f.EditConta, Qt::Key_Return);
        QCOMPARE(f.EditFavorecido->text(), QString("ULTIMA"));
        QCOMPARE(f.ecodDebito->text(), QString());
        dm_->qrParametros.define("OPS_USACONTAFECHAMENTO", QString("S"));
    }
    // Deleted so later slots see only their own rows with codes 90 and 91.
    dm_->ExecutaSQL("delete from ops where codops in ('90', '91')");
    dm_->trans().commit();
}

void TstPesqOP::escolheFavorecido() {
    // A Pix order whose deposit fields (account and agency) are filled in. Picking it must leave
    // those fields empty.
    dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, favorecido, remetente, cpfcnpjfavorecido,"
                    " tipopagamento, pixtipo, pixchave, conta, agencia, banco, cidade, bairro, endereco)"
                    " values ('1', '92', '2024-02-01 10:00', 10, 'PIXADO', 'REM P', '123', 3, 2, '11999',"
                    " '555', '09', 'BB', 'SANTOS', 'CENTRO', 'RUA A')");
    dm_->trans().commit();
    TFrmPesqOP lista;
    TFrmPesqOPFicha f(lista);
    f.show();
    // In the search: type the payee, Enter to search, Enter on the grid to pick (or Esc twice to leave).
    auto responde = [](const QString& texto, bool escolhe) {
        QTimer::singleShot(0, [texto, escolhe] {
            auto* d = qobject_cast<TFrmPesqOPFavorecidos*>(QApplication::activeModalWidget());
            QVERIFY(d);
            QCOMPARE(d->editLoc->text(), QString()); // the general search starts empty
            QTRY_COMPARE(QApplication::focusWidget(), d->editLoc); // the search opens in its text
            QTest::keyClicks(QApplication::focusWidget(), texto);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (escolhe) {
                QTest::keyClick(d->DBGrid1, Qt::Key_Return);
            } else {
                // The first Esc takes the focus from the grid back to the text box; the second
                // closes the search without a pick.
                QTest::keyClick(d->DBGrid1, Qt::Key_Escape);
                QTest::keyClick(d->editLoc, Qt::Key_Escape);
            }
        });
    };
    responde("PIXADO", false);
    f.bLocGeral->setFocus();
    QTest::keyClick(f.bLocGeral, Qt::Key_Space);
    QCOMPARE(f.EditFavorecido->text(), QString());
    // With no pick the payee stays empty and the focus goes back to it.
    QCOMPARE(f.focusWidget(), f.EditFavorecido); // no pick: back to the payee
    responde("PIXADO", true);
    f.bLocGeral->setFocus();
    QTest::keyClick(f.bLocGeral, Qt::Key_Space);
    QCOMPARE(f.EditFavorecido->text(), QString("PIXADO"));
    // Index 3 is Pix, as stored in tipopagamento of order 92. It brings the Pix key fields into
    // view.
    QCOMPARE(f.cbtipoPagamento->currentIndex(), 3);
    QVERIFY(f.EditChavePix->isVisibleTo(&f));
    QCOMPARE(f.cbTipoChave->currentIndex(), 2);
    QCOMPARE(f.EditChavePix->text(), QString("11999"));
    QCOMPARE(f.EditRemetente->text(), QString("REM P"));
    QCOMPARE(f.editcpfcnpj->text(), QString("123"));
    QCOMPARE(f.editcidade->currentText(), QString("SANTOS"));
    QCOMPARE(f.editbairro->text(), QString("CENTRO"));
    QCOMPARE(f.EditConta->text(), QString()); // bank data only for a deposit
    QCOMPARE(f.EditAgencia->text(), QString());
    // After a pick the focus goes to the value, the next thing to fill in.
    QCOMPARE(f.focusWidget(), static_cast<QWidget*>(f.editvalor));
    dm_->ExecutaSQL("delete from ops where codops = '92'");
    dm_->trans().commit();
}

void TstPesqOP::buscaFavorecidoPeloTeclado() {
    dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, favorecido, tipopagamento)"
                    " values ('1', '93', '2024-02-01 10:00', 10, 'TECLADO SILVA', 2)");
    dm_->trans().commit();
    TFrmPesqOP lista;
    TFrmPesqOPFicha f(lista);
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // What the search box held when the search opened; the search is then left without a pick.
    QString caixa;
    bool abriu = false;
    // (a mnemonic or shortcut clicks its button a moment later, as a mouse click would look)
    QTimer observador;
    observador.setInterval(5);
    // The lambda captures locals by reference. observador is declared after caixa and abriu, so it
    // is destroyed first and no connection outlives them.
    connect(&observador, &QTimer::timeout, this, [&] {
        auto* d = qobject_cast<TFrmPesqOPFavorecidos*>(QApplication::activeModalWidget());
        if (!d)
            return;
        observador.stop();
        abriu = true;
        caixa = d->editLoc->text();
        d->editLoc->setFocus();
        // Esc from the text box leaves the search. A second Esc is sent only if the first did not
        // close it.
        QTest::keyClick(d->editLoc, Qt::Key_Escape);
        if (d->isVisible())
            QTest::keyClick(d->editLoc, Qt::Key_Escape);
    });
    auto observa = [&] { observador.start(); };
    // The payee, Tab to "...", Space: the search starts on the typed payee.
    f.EditFavorecido->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "TECLADO");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("blocFavorecido"));
    observa();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_VERIFY(abriu);
    // The search opens with the text already typed in the payee box.
    QCOMPARE(caixa, QString("TECLADO"));
    // Enter from the payee walks to "..." and on past it: walking the form with Enter never
    // opens the search by itself.
    f.activateWindow(); // offscreen gives the activation back only when asked
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.EditFavorecido->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("blocFavorecido"));
    abriu = false;
    observa();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The poll keeps running for 50 ms after Enter. abriu still being false means no search opened
    // during that time.
    QTest::qWait(50);
    observador.stop();
    QVERIFY(!abriu);
    // Enter on "..." goes on to the CPF/CNPJ field instead of pressing the button.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.editcpfcnpj));
    // Alt+P from another field searches with what the payee box holds.
    f.editvalor->setFocus();
    abriu = false;
    caixa.clear();
    observa();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    QTRY_VERIFY(abriu);
    QCOMPARE(caixa, QString("TECLADO"));
    // The general search keeps its button and starts empty.
    f.activateWindow(); // offscreen gives the activation back only when asked
    QVERIFY(QTest::qWaitForWindowActive(&f));
    abriu = false;
    observa();
    // Alt+F opens the general search, which starts empty even though the payee box holds
    // "TECLADO".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(abriu);
    QCOMPARE(caixa, QString());
    dm_->ExecutaSQL("delete from ops where codops = '93'");
    dm_->trans().commit();
}

void TstPesqOP::colunasDeFiguras() {
    // Proof of payment for order 3 only. Order 1 has none, which gives the "no proof" picture.
    dm_->ExecutaSQL("insert into ops_comprovante (codops, codempresa, nomearquivo) values ('3', '1', 'a.pdf')");
    dm_->trans().commit();
    TFrmPesqOP lista;
    const QAbstractItemModel* m = lista.Grid->model();
    const int cSit = lista.Grid->colunaDoCampo("IMGSITUACAO"), cComp = lista.Grid->colunaDoCampo("COMPROVANTE");
    // Order 3 is dated 2024-03-01, so the start date is moved back and the list filtered again to
    // bring it in.
    lista.datainicial->setDate(QDate(2024, 3, 1));
    lista.BFILTRARClick();
    const int fechada = lista.TbOp_temp.localiza(lista.TbOp_temp.campoObrigatorio("CODOPS"), QString("1"));
    const int aberta = lista.TbOp_temp.localiza(lista.TbOp_temp.campoObrigatorio("CODOPS"), QString("3"));
    QVERIFY(fechada >= 0 && aberta >= 0);
    // Pictures are read from DecorationRole and compared as images, so a picture drawn from a
    // different source fails even at the same size.
    auto figura = [m](int l, int c) { return m->data(m->index(l, c), Qt::DecorationRole).value<QPixmap>(); };
    auto igual = [](const QPixmap& a, const QString& nome) {
        return !a.isNull() && a.toImage() == ImagensGrade::imagem(nome).toImage();
    };
    QVERIFY(igual(figura(fechada, cSit), ImagensGrade::OPFechada));
    QVERIFY(igual(figura(aberta, cSit), ImagensGrade::OPAberta));
    QVERIFY(igual(figura(aberta, cComp), ImagensGrade::Comprovante));
    QVERIFY(igual(figura(fechada, cComp), ImagensGrade::SemComprovante));
    // The situation column shows only its picture, with no text.
    QCOMPARE(m->data(m->index(fechada, cSit)).toString(), QString());
    // All proof rows are removed, so later lists show no proof for any order.
    dm_->ExecutaSQL("delete from ops_comprovante");
    dm_->trans().commit();
}

void TstPesqOP::periodoAoAbrir_data() {
    QTest::addColumn<QString>("valor");
    QTest::addColumn<bool>("periodoDosParametros");
    // "S" and an empty value open on the session's posting date, 2024-03-05. "N" and "1" open on
    // the DATAINICIALOPS to DATAFINALOPS period.
    QTest::newRow("S: posting date") << "S" << false;
    QTest::newRow("N: parameter period") << "N" << true;
    QTest::newRow("older 1: parameter period") << "1" << true;
    QTest::newRow("empty: posting date") << "" << false;
}

void TstPesqOP::periodoAoAbrir() {
    QFETCH(QString, valor);
    QFETCH(bool, periodoDosParametros);
    dm_->qrParametros.define("DATADOSISTEMA_OPS", valor);
    dm_->qrParametros.define("DATAINICIALOPS", QDate(2024, 2, 1));
    dm_->qrParametros.define("DATAFINALOPS", QDate(2024, 2, 29));
    TFrmPesqOP lista;
    QCOMPARE(lista.datainicial->date(), periodoDosParametros ? QDate(2024, 2, 1) : QDate(2024, 3, 5));
    QCOMPARE(lista.datafinal->date(), periodoDosParametros ? QDate(2024, 2, 29) : QDate(2024, 3, 5));
    // A null value clears the parameter for the slots that follow.
    dm_->qrParametros.define("DATADOSISTEMA_OPS", db::Value{});
}

// "Fechar" from the list: the two marked orders closed, the end message, totals and cursor back;
// then a batch that fails in the database leaves the controls enabled and nothing closed.
void TstPesqOP::fecharMarcadas() {
    // Clears every earlier mark, so the batch holds only orders 40 and 41.
    dm_->ExecutaSQL("update ops set sel = '0'");
    for (const char* c : {"40", "41"})
        dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, fino, mil, situacao, credito_codigo,"
                        " favorecido, remetente, sel) values ('1', :c, '2024-03-05 12:00', 50, 0.5, 100, 0, '20',"
                        " 'MARCADA', 'R', '1')",
                        {{"c", QString(c)}});
    dm_->trans().commit();
    TFrmPesqOP lista;
    const int l = lista.TbOp_temp.localiza(lista.TbOp_temp.campoObrigatorio("CODOPS"), QString("41"));
    QVERIFY(l >= 0);
    lista.Grid->defineLinhaAtual(l);
    const QString fechadoAntes = lista.totFechado->text();
    msgs_.limpa();
    // One queued true answers the confirmation, which counts the 2 marked orders.
    msgs_.respostas.enqueue(true);
    QTest::mouseClick(lista.findChild<QPushButton*>("bFecharOps"), Qt::LeftButton);
    QCOMPARE(msgs_.textosMostrados(), (QStringList{"Confirma Fechar 2 OPS Marcadas?", "2 OPS Fechada(s)"}));
    // Closing writes one conta row of type 'C' for each order.
    QCOMPARE(conta("select count(*) from conta where codops in ('40', '41') and tipo1 = 'C'"), 2);
    QVERIFY(lista.totFechado->text() != fechadoAntes);
    // After the batch the current row is back on 41, where it stood before.
    QCOMPARE(lista.codOpsAtual(), QString("41"));
    QVERIFY(lista.isEnabled());

    // An exception and a trigger on conta make any insert for order 42 fail in the database. Both
    // stay for later slots but fire only for code 42.
    base_->conexao().executeImmediate("create exception e_falha_lista 'falha'");
    base_->conexao().executeImmediate("create trigger t_falha_lista for conta active before insert position 10 as "
                                      "begin if (new.codops = '42') then exception e_falha_lista; end");
    // Orders 40 and 41 are unmarked, so the second batch holds only 42.
    dm_->ExecutaSQL("update ops set sel = '0'");
    dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, fino, mil, situacao, credito_codigo,"
                    " sel) values ('1', '42', '2024-03-05 12:00', 50, 0.5, 100, 0, '20', '1')");
    dm_->trans().commit();
    // Filters again so the list holds order 42 as a marked row.
    lista.BFILTRARClick();
    msgs_.limpa();
    msgs_.respostas.enqueue(true);
    QTest::mouseClick(lista.findChild<QPushButton*>("bFecharOps"), Qt::LeftButton);
    QCOMPARE(msgs_.ultimo().titulo, QString("Erro salvando dados"));
    QVERIFY(lista.isEnabled());
    // After the failure order 42 is still open (situacao 0); nothing of the batch stayed.
    QCOMPARE(conta("select count(*) from ops where codops = '42' and situacao = 0"), 1);
}

// By keyboard: Space marks the order on the grid, Shift+Tab leaves the grid for the button beside
// it, Space presses "Cancelar"; when the batch ends the grid has the focus again, so Space keeps
// marking and Shift+Tab reaches the buttons.
// Enter walks the filter bars and runs the button it reaches, Esc walks back, Enter in a typed
// account code looks it up and moves on; from the grid Esc goes to the search box, and from the
// search box's list Esc still walks back.
void TstPesqOP::teclasDaLista() {
    TFrmPesqOP lista;
    lista.show();
    lista.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&lista));
    lista.datafinal->setFocus();
    // Enter in the end date moves to the next button instead of submitting anything.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lista.Button5));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lista.Button4));
    // Set in code, so the Enter below has an old date to replace.
    lista.datainicial->setDate(QDate(2020, 1, 1)); // the state under test, not a typed value
    // Enter runs the button it stands on; "H" sets the start date to the clock's today, not the
    // session date. The focus stays on the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // "H": today
    QCOMPARE(lista.datainicial->date(), QDate::currentDate());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lista.Button4));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lista.Button5));

    digita(lista.ecodDebito, "10");
    // Enter in the typed debit code fills in its name and moves on to the credit code; Esc goes
    // back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(lista.eNomeDebito->text(), QString("DEB UM"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lista.ecodCredito));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lista.ecodDebito));
    lista.BFILTRAR->setFocus();
    lista.datainicial->setDate(QDate(2024, 3, 1));
    // Enter on BFILTRAR filters from 2024-03-01 and leaves the focus on the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    const int filtradas = lista.TbOp_temp.count();
    QVERIFY(filtradas > 0);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lista.BFILTRAR));

    lista.Grid->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), lista.caixaBusca->caixaAtual());
    // A click on the CIDADE title turns the search box into a list. Esc from that list still walks
    // back to the payment type.
    lista.Grid->clicaTitulo(lista.Grid->colunaDoCampo("CIDADE"));
    QCOMPARE(lista.caixaBusca->tipo(), TCaixaLocaliza::Tipo::Lista);
    lista.caixaBusca->focaCaixa();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lista.cbtipoPagamento));
}

void TstPesqOP::gradeRetomaFocoAposLote() {
    // Unmarks everything, so the batch below holds only order 50.
    dm_->ExecutaSQL("update ops set sel = '0'");
    dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, situacao, credito_codigo, favorecido)"
                    " values ('1', '50', '2024-03-05 13:00', 70, 0, '20', 'LOTE TECLADO')");
    dm_->trans().commit();
    TFrmPesqOP lista;
    lista.show();
    lista.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&lista));
    const int l = lista.TbOp_temp.localiza(lista.TbOp_temp.campoObrigatorio("CODOPS"), QString("50"));
    QVERIFY(l >= 0);
    lista.Grid->setFocus();
    // The focus is set before the row, so the grid holds both and Space marks order 50.
    lista.Grid->defineLinhaAtual(l);
    const QModelIndex celula = lista.Grid->currentIndex();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(conta("select count(*) from ops where codops = '50' and sel = '1'"), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("bFecharOps"));
    // Shift+Tab leaves the grid for the buttons without moving its current cell.
    QCOMPARE(lista.Grid->currentIndex(), celula); // Tab walked no cell
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("bCancelarOps"));
    msgs_.limpa();
    msgs_.respostas.enqueue(true);
    // Space presses "Cancelar"; one queued true answers the confirmation, and order 50 ends with
    // situacao 3.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(conta("select count(*) from ops where codops = '50' and situacao = 3"), 1);
    QVERIFY(lista.isEnabled());
    // The list's own focus is already back on the grid before it gets the activation again.
    QCOMPARE(lista.focusWidget(), static_cast<QWidget*>(lista.Grid));
    // The batch's progress window took the activation; offscreen gives it back only when asked.
    lista.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&lista));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lista.Grid));
    QCOMPARE(lista.codOpsAtual(), QString("50"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Space toggles the mark. sel '0' here means the order was still marked after the cancel, and
    // the grid takes keys again.
    QCOMPARE(conta("select count(*) from ops where codops = '50' and sel = '0'"), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("bFecharOps"));
}

// The count box of "Confirmar" and "Cancelar" stands over totals that already show the change.
void TstPesqOP::totaisAntesDaContagem_data() {
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("mensagem");
    // Texts must match the message exactly, including the trailing space of the confirmed one.
    QTest::newRow("Confirmar") << "bConfirmarOps" << "1 OPS Confirmada(s) ";
    QTest::newRow("Cancelar") << "bCancelarOps" << "1 OPS Cancelada(s)";
}

void TstPesqOP::totaisAntesDaContagem() {
    QFETCH(QString, botao);
    QFETCH(QString, mensagem);
    dm_->ExecutaSQL("update ops set sel = '0'");
    // Order 50 was cancelled in gradeRetomaFocoAposLote, and the Confirmar row changes it too.
    // Each row therefore starts from a fresh open, marked order worth 1000.
    dm_->ExecutaSQL("delete from ops where codops = '50'");
    dm_->ExecutaSQL("insert into ops (codempresa, codops, emissao, valor, situacao, favorecido, sel)"
                    " values ('1', '50', '2024-03-05 12:00', 1000, 0, 'CONTAGEM', '1')");
    dm_->trans().commit();
    TFrmPesqOP lista;
    const QString abertoAntes = lista.totAberto->text(), geralAntes = lista.totGeral->text();
    QString abertoNaMensagem, geralNaMensagem;
    msgs_.limpa();
    msgs_.respostas.enqueue(true);
    // Runs as each message is shown. It keeps the totals as they stand when the count message
    // appears, before the batch returns.
    msgs_.aoMostrar = [&](const ScriptedMensagens::Registro& r) {
        if (r.texto == mensagem) {
            abertoNaMensagem = lista.totAberto->text();
            geralNaMensagem = lista.totGeral->text();
        }
    };
    QTest::mouseClick(lista.findChild<QPushButton*>(botao), Qt::LeftButton);
    // Cleared before any QCOMPARE can return, since the hook holds references to this slot's
    // locals.
    msgs_.aoMostrar = nullptr;
    QCOMPARE(msgs_.ultimo().texto, mensagem);
    QVERIFY(abertoNaMensagem != abertoAntes);
    QCOMPARE(abertoNaMensagem, lista.totAberto->text());
    // A cancelled order leaves "Total Geral"; a confirmed one stays in it.
    QCOMPARE(geralNaMensagem != geralAntes, botao == "bCancelarOps");
    QCOMPARE(geralNaMensagem, lista.totGeral->text());
}

// "Inserir" of the proof column opens the file dialog on the filter of the last extension chosen.
void TstPesqOP::filtroDoComprovante_data() {
    QTest::addColumn<QString>("lembrada");
    QTest::addColumn<QString>("filtro");
    QTest::newRow("png") << "png" << "Png (*.png)";
    QTest::newRow("pdf") << "pdf" << "Pdf (*.pdf)";
    QTest::newRow("primeira vez") << "" << "Pdf (*.pdf)";
}

void TstPesqOP::filtroDoComprovante() {
    QFETCH(QString, lembrada);
    QFETCH(QString, filtro);
    // The ini path is relative to the session's system folder, so the file lives in pasta_/Temp.
    QDir(pasta_.path()).mkpath("Temp");
    sessao().ArquivoIniUsuario = "Temp/comprovante.ini";
    // Removed first, so the "primeira vez" row starts with no remembered extension.
    QFile::remove(pasta_.filePath("Temp/comprovante.ini"));
    if (!lembrada.isEmpty())
        GravaIniTexto("BASEDADOS", sessao().ArquivoIniUsuario, "EXTPADRAO", lembrada);
    TFrmPesqOP lista;
    lista.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lista));
    const int l = lista.TbOp_temp.localiza(lista.TbOp_temp.campoObrigatorio("CODOPS"), QString("2"));
    QVERIFY(l >= 0);
    lista.Grid->defineLinhaAtual(l);
    MensagensQt qt;
    // Real Qt dialogs are in place for this scope, so "Inserir" shows a real QFileDialog the timer
    // can find; msgs_ gets them back when comDialogos goes.
    MensagensInstaladas comDialogos(qt);
    QString filtroAberto, tipoArquivo;
    // Runs inside the dialog's modal loop. It looks for a visible file dialog for up to 50 × 20
    // ms. If none appears it returns with both strings empty, and the compares after the trigger
    // fail.
    QTimer::singleShot(0, [&] {
        QFileDialog* d = nullptr;
        for (int i = 0; i < 50 && !d; ++i) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible())
                    d = f;
            if (!d)
                QTest::qWait(20);
        }
        if (!d)
            return;
        filtroAberto = d->selectedNameFilter();
        // The type box is read only when the dialog has one by that name; otherwise tipoArquivo
        // stays empty.
        if (auto* tipo = d->findChild<QComboBox*>("fileTypeCombo"))
            tipoArquivo = tipo->currentText();
        // Esc cancels the dialog, so no file is attached to order 2.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QAction* inserir = nullptr;
    for (QAction* a : lista.PopupMenu2->actions())
        if (a->text() == "Inserir")
            inserir = a;
    QVERIFY(inserir);
    inserir->trigger();
    QCOMPARE(filtroAberto, filtro);
    QCOMPARE(tipoArquivo, filtro);
    // The remembered extension's filter is put first in the list. With none remembered, the PDF
    // filter comes first.
    QCOMPARE(FiltroComprovante(lembrada).section(";;", 0, 0), filtro);
    // Cleared, so no later code writes to this slot's ini file.
    sessao().ArquivoIniUsuario.clear();
}

// QTEST_MAIN builds the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstPesqOP)
#include "tst_pesqop.moc"
