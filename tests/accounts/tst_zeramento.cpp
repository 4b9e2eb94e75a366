// Zeroing an account against a real database: the rows of each pair of balances with and without
// the company's zeroing account, their links, kinds and keys, committed (read back on the
// fixture's own connection); a failure on the second row leaves none; the dialog by keyboard.

#include "accounts/ulanczerarconta.h"
#include "accounts/zeramento.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>

namespace {

// Parses a decimal from a Latin-1 literal, so sums read back as text can be compared with Decimal
// arithmetic.
Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

// Gives "<null>" for an absent value, so an expected row can show an unset link; the text is
// trimmed, so surrounding blanks never take part in a comparison.
QString texto(const Registro& r, const char* campo) {
    const db::Value v = r.valor(QString::fromLatin1(campo));
    return db::isNull(v) ? QStringLiteral("<null>") : db::textoDe(v).trimmed();
}

} // namespace

class TstZeramento : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void linhas_data();
    void linhas();
    void falhaNaSegundaLinha();
    void dialogoPorTeclado();
    void dialogoSemSaldo();

private:
    // Rows are ordered by the numeric key, so they come in creation order; as text, "100" would
    // sort before "41".
    QList<Registro> contas() { return base_->linhas("select * from conta order by cast(idconta as integer)"); }

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<ScriptedMensagens> msg_;
    std::unique_ptr<MensagensInstaladas> inst_;
};

// Each test gets a fresh database and session; the sequence row is why the expected keys start at
// 41.
void TstZeramento::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa("insert into parametros (codempresa, impticketconta) values ('1', 'N')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2) "
                   "values ('1', '20', 'C', 'CLIENTE', '2', '2')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2) "
                   "values ('1', '36', 'O', 'ZERAMENTOS', '2', '2')");
    // The counter continues from the keys already used.
    base_->executa("insert into sequencias (codempresa, tabela, campo, proximo) values ('1', 'CONTA', 'IDCONTA', '40')");
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    // Commits what opening the parameters did, so a later isActive check sees only what the code
    // under test leaves open.
    dm_->trans().commit();
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.NomeUsuario = "ANA";
    msg_ = std::make_unique<ScriptedMensagens>();
    // Routes the program's messages into msg_ for the test's lifetime; cleanup undoes this before
    // msg_ goes.
    inst_ = std::make_unique<MensagensInstaladas>(*msg_);
}

void TstZeramento::cleanup() {
    // Torn down in reverse order of creation: the messages are uninstalled before their target
    // dies, and the data module closes before its database is removed.
    inst_.reset();
    msg_.reset();
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

// Each expected row: "account:TIPO1:VALOR:FINO:TIPO3:DEBITO_IDCONTA:CREDITO_IDCONTA", keys from 41.
void TstZeramento::linhas_data() {
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("fino");
    QTest::addColumn<QString>("contaZerar");
    QTest::addColumn<QStringList>("esperado");
    // Client 20 has a balance of 150 and gets a debit row 150 (key 41), while account 36 gets the
    // matching credit (key 42); row 41's CREDITO_IDCONTA points to 42 and row 42's DEBITO_IDCONTA
    // points to 41.
    QTest::newRow("money only, zeroing account")
        << "150" << "0" << "36" << QStringList{"20:D:150.00:0.00:C:<null>:42", "36:C:150.00:0.00:O:41:<null>"};
    QTest::newRow("money only, alone") << "150" << "0" << "" << QStringList{"20:D:150.00:0.00:C:<null>:<null>"};
    // With opposite signs, money and fine are zeroed as separate pairs: money first (keys 41 and
    // 42), then fine (43 and 44), each linked within its pair.
    QTest::newRow("opposite signs, zeroing account")
        << "-150" << "2.5" << "36"
        << QStringList{"20:C:150.00:0.00:C:42:<null>", "36:D:150.00:0.00:O:<null>:41",
                       "20:D:0.00:2.50:C:<null>:44", "36:C:0.00:2.50:O:43:<null>"};
    QTest::newRow("opposite signs, alone")
        << "-150" << "2.5" << "" << QStringList{"20:C:150.00:0.00:C:<null>:<null>", "20:D:0.00:2.50:C:<null>:<null>"};
    // With the same sign, one row carries both the money and the fine.
    QTest::newRow("same sign, zeroing account")
        << "100" << "3" << "36" << QStringList{"20:D:100.00:3.00:C:<null>:42", "36:C:100.00:3.00:O:41:<null>"};
    QTest::newRow("same sign, alone") << "100" << "3" << "" << QStringList{"20:D:100.00:3.00:C:<null>:<null>"};
    QTest::newRow("fine only, negative, zeroing account")
        << "0" << "-2.0" << "36" << QStringList{"20:C:0.00:2.00:C:42:<null>", "36:D:0.00:2.00:O:<null>:41"};
    QTest::newRow("fine only, negative, alone") << "0" << "-2.0" << "" << QStringList{"20:C:0.00:2.00:C:<null>:<null>"};
    // Nothing to zero: no rows and no keys, yet GravaZeramento still succeeds.
    QTest::newRow("both zero") << "0" << "0" << "36" << QStringList{};
}

void TstZeramento::linhas() {
    QFETCH(QString, valor);
    QFETCH(QString, fino);
    QFETCH(QString, contaZerar);
    QFETCH(QStringList, esperado);
    // An empty zeroing account leaves only the client's rows, with both links null.
    sessao().ContaZerar = contaZerar;
    DadosZeramento d;
    d.codigo = "20";
    d.tipoPessoa = "C";
    d.valor = Decimal::fromString(valor);
    d.fino = Decimal::fromString(fino);
    d.data = QDate(2024, 5, 31);
    // A blank history is stored as HistoricoZeramento, as checked below.
    d.historico = "  ";
    GravadorContas g(DM(), mensagens(), sessao());
    QStringList ids;
    // The typing moment fixes DATADIGITACAO, while DATA comes from d.data.
    const QDateTime momento(QDate(2024, 6, 3), QTime(10, 11, 12));
    QVERIFY(GravaZeramento(g, d, sessao(), ids, momento));
    QVERIFY(msg_->registros.isEmpty());

    // Read on the fixture's connection: only committed rows are seen there.
    const QList<Registro> r = contas();
    QStringList obtido;
    for (const Registro& c : r) {
        obtido << QStringList{texto(c, "CODIGO"), texto(c, "TIPO1"), texto(c, "VALOR"), texto(c, "FINO"),
                              texto(c, "TIPO3"), texto(c, "DEBITO_IDCONTA"), texto(c, "CREDITO_IDCONTA")}
                      .join(':');
        QCOMPARE(texto(c, "OPERACAO"), QString("Z"));
        QCOMPARE(texto(c, "TIPO2"), QString("R"));
        QCOMPARE(texto(c, "TIPO4"), QString("N"));
        QCOMPARE(texto(c, "HISTORICO"), HistoricoZeramento);
        QCOMPARE(std::get<QDate>(c.valor("DATA")), QDate(2024, 5, 31));
        QCOMPARE(std::get<QDate>(c.valor("DATADIGITACAO")), QDate(2024, 6, 3));
        QCOMPARE(texto(c, "CODUSUARIO"), QString("5"));
        QCOMPARE(texto(c, "BRUTO"), QString("0.00"));
        QCOMPARE(texto(c, "PRECOFECHAMENTO"), QString("0.00"));
    }
    QCOMPARE(obtido, esperado);
    QStringList chaves;
    for (int i = 0; i < esperado.size(); ++i)
        chaves << QString::number(41 + i);
    // One key is returned per row, in creation order: 41, 42, and so on.
    QCOMPARE(ids, chaves);
    // After the zeroing the account's balance is zero in both currencies.
    if (!esperado.isEmpty()) {
        // Credits count positive and debits negative. In "opposite signs", money gives +150 from
        // the credit row, and adding the balance of -150 gives 0; the fine gives -2.5 from the
        // debit row, and adding 2.5 gives 0.
        const QList<Registro> s = base_->linhas(
            "select sum(case when tipo1 = 'C' then valor else -valor end) as v, "
            "sum(case when tipo1 = 'C' then fino else -fino end) as f from conta where codigo = '20'");
        QCOMPARE(D(texto(s.first(), "V").toLatin1()) + d.valor, D("0"));
        QCOMPARE(D(texto(s.first(), "F").toLatin1()) + d.fino, D("0"));
    }
}

void TstZeramento::falhaNaSegundaLinha() {
    sessao().ContaZerar = "36";
    TFLancZerarConta dlg;
    dlg.CodigoConta = "20";
    dlg.TipoPessoa = "C";
    dlg.SaldoValor = D("-150");
    dlg.SaldoFino = D("2.5");
    dlg.DataZeramento = QDate(2024, 5, 31);
    // The hook runs after each row is written; throwing after the second one (index 1) checks that
    // the first, already written, is rolled back with it.
    dlg.aposLinha = [](int linha) {
        if (linha == 1)
            throw std::runtime_error("disco cheio");
    };
    dlg.FormShow();
    dlg.bGravarClick();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(contas().isEmpty());
    // The failure leaves no transaction open, so the retry below starts a new one.
    QVERIFY(!DM().trans().isActive());
    // Exactly one error message is shown, and it carries the exception's text.
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->ultimo().titulo, QString("Erro salvando dados"));
    QVERIFY(msg_->ultimo().texto.contains("disco cheio"));
    // A second try without the fault stores the whole zeroing.
    dlg.aposLinha = {};
    dlg.bGravarClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(contas().size(), 4);
}

void TstZeramento::dialogoPorTeclado() {
    sessao().ContaZerar = "";
    TFLancZerarConta dlg;
    dlg.CodigoConta = "20";
    dlg.TipoPessoa = "C";
    dlg.SaldoValor = D("1234.5");
    dlg.SaldoFino = D("0");
    dlg.DataZeramento = QDate(2024, 5, 31);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // The balance is shown with a thousands dot and a decimal comma, and the date as
    // day/month/year; the focus starts on the history.
    QCOMPARE(dlg.eValor->text(), QString("1.234,50"));
    QCOMPARE(dlg.eData->text(), QString("31/05/2024"));
    QCOMPARE(QApplication::focusWidget(), dlg.eHistorico);
    QTest::keyClicks(dlg.eHistorico, "ACERTO FINAL");
    // Return in the history field saves and accepts the dialog.
    QTest::keyClick(dlg.eHistorico, Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const QList<Registro> r = contas();
    QCOMPARE(r.size(), 1);
    QCOMPARE(texto(r.first(), "HISTORICO"), QString("ACERTO FINAL"));
    // The stored value uses a point and two decimals, whatever the screen shows.
    QCOMPARE(texto(r.first(), "VALOR"), QString("1234.50"));
    QCOMPARE(dlg.IdsGravados, QStringList{"41"});
}

// With no balance set, saving writes nothing but is still accepted, and a cleared history is
// refilled with HistoricoZeramento.
void TstZeramento::dialogoSemSaldo() {
    TFLancZerarConta dlg;
    dlg.CodigoConta = "20";
    dlg.DataZeramento = QDate(2024, 5, 31);
    dlg.FormShow();
    dlg.eHistorico->clear();
    dlg.bGravarClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(contas().isEmpty());
    QCOMPARE(dlg.eHistorico->text(), HistoricoZeramento);
    // Esc walks back to the fine-gold field, where it closes the dialog.
    TFLancZerarConta d2;
    d2.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d2));
    d2.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d2));
    // Each Escape moves the focus back one field; three of them reach eFino, and only there does
    // the next one close the dialog, rejected.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), d2.eFino);
    QVERIFY(d2.isVisible());
    QTest::keyClick(d2.eFino, Qt::Key_Escape);
    QVERIFY(!d2.isVisible());
    QCOMPARE(d2.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TstZeramento)
#include "tst_zeramento.moc"
