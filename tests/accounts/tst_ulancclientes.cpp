// The posting dialog driven by the keyboard alone, offscreen: Enter through the fields, the
// account picker on an empty account field, the save question, what stays after a save, Esc on
// the type field, and the arithmetic triggered by leaving a field forwards or backwards.

#include "accounts/ulancclientes.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/upesqcli.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <memory>

namespace {

Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

} // namespace

class TstULancClientes : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tecladoGravaEFicaAberto();
    void tagUmFecha();
    void escNoTipoFecha();
    void gatilhosDoValor();
    void falhaDeVerificacaoMantemValores();

private:
    void enter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }
    QString foco() const {
        QWidget* w = QApplication::focusWidget();
        if (w && w->parentWidget() && qobject_cast<QComboBox*>(w->parentWidget()))
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    }
    std::unique_ptr<TFlancClientes> abre(int tag = 0) {
        auto d = std::make_unique<TFlancClientes>();
        d->cboperacao->setCurrentIndex(0);
        d->Tag = tag;
        d->show();
        d->activateWindow();
        if (!QTest::qWaitForWindowActive(d.get()))
            qWarning("window not active");
        return d;
    }
    int contas(const QString& where = {}) {
        db::Transaction t(base_->conexao());
        db::Query q(t, "select count(*) as n from conta " + where);
        q.execute();
        q.next();
        const int n = int(q.asInt("N"));
        q.close();
        t.commit();
        return n;
    }

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<ScriptedMensagens> msg_;
    std::unique_ptr<MensagensInstaladas> inst_;
    std::unique_ptr<PesquisaPessoasRoteirizada> picker_;
    std::unique_ptr<PesquisaPessoasInstalada> pickerInst_;
};

void TstULancClientes::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa("insert into parametros (codempresa, impticketconta) values ('1', 'N')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2, bloqueialimite, limite)"
                   " values ('1', '20', 'C', 'JOAO', '2', '2', '1', 0)");
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.DataLancamento = QDate(2024, 3, 5);
    s.DataDigitacao = QDate(2024, 3, 6);
    msg_ = std::make_unique<ScriptedMensagens>();
    inst_ = std::make_unique<MensagensInstaladas>(*msg_);
    picker_ = std::make_unique<PesquisaPessoasRoteirizada>();
    pickerInst_ = std::make_unique<PesquisaPessoasInstalada>(*picker_);
}

void TstULancClientes::cleanup() {
    pickerInst_.reset();
    picker_.reset();
    inst_.reset();
    msg_.reset();
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

void TstULancClientes::tecladoGravaEFicaAberto() {
    auto d = abre();
    QCOMPARE(foco(), QString("cbtipo"));
    PessoaEscolhida p;
    p.PesqCodPessoa = "20";
    p.PesqNome = "JOAO";
    picker_->respostas.enqueue(p);
    enter(); // type -> account
    QCOMPARE(foco(), QString("ecodCliente"));
    enter(); // empty: the picker
    QCOMPARE(picker_->tiposPedidos, QStringList{"L"});
    QCOMPARE(d->ecodCliente->text(), QString("20"));
    QCOMPARE(d->eNomeCliente->text(), QString("JOAO"));
    enter(); // -> currency
    QCOMPARE(foco(), QString("cbtipolanc"));
    enter(); // -> date
    QCOMPARE(foco(), QString("edata"));
    enter(); // -> value
    QCOMPARE(foco(), QString("evalor"));
    QTest::keyClicks(d->evalor, "150,255");
    enter(); // money: gross weight is off -> price
    QCOMPARE(foco(), QString("eouromil"));
    enter();
    QCOMPARE(foco(), QString("efino"));
    enter();
    QCOMPARE(foco(), QString("ehistorico"));
    QTest::keyClicks(QApplication::focusWidget(), "pagto");
    msg_->respostas << true;
    enter();
    QCOMPARE(msg_->registros.first().texto, TextoComUsuario("Deseja salvar o registro ?"));
    QVERIFY2(d->Gravado, qPrintable(msg_->registros.size() > 1 ? msg_->registros.last().texto : QString()));
    QCOMPARE(contas("where codigo = '20' and valor = 150.26 and historico = 'PAGTO' and tipo1 = 'D'"), 1);
    QVERIFY(!sessao().UltimoIdConta.isEmpty());
    // Tag 0: the dialog stays, with the account code, ready for the next posting.
    QVERIFY(d->isVisible());
    QCOMPARE(d->ecodCliente->text(), QString("20"));
    QCOMPARE(foco(), QString("ecodCliente"));
    QCOMPARE(d->evalor->text(), QString("0,00"));
}

void TstULancClientes::tagUmFecha() {
    auto d = abre(1);
    d->ecodCliente->setFocus();
    QTest::keyClicks(d->ecodCliente, "20");
    enter();
    enter();
    enter();
    QTest::keyClicks(d->evalor, "10");
    enter();
    enter();
    enter();
    QTest::keyClicks(QApplication::focusWidget(), "x");
    msg_->respostas << true;
    enter();
    QVERIFY(d->Gravado);
    QCOMPARE(d->Tag, 2);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(contas(), 1);
}

void TstULancClientes::escNoTipoFecha() {
    auto d = abre();
    d->ecodCliente->setFocus();
    QTest::keyClick(d->ecodCliente, Qt::Key_Escape); // back one field
    QCOMPARE(foco(), QString("cbtipo"));
    QVERIFY(d->isVisible());
    QTest::keyClick(d->cbtipo, Qt::Key_Escape);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Rejected));
}

void TstULancClientes::gatilhosDoValor() {
    auto d = abre();
    // Gold: price 250, then the value.
    d->cbtipolanc->setCurrentIndex(1);
    d->cbtipolanc->setFocus();
    d->eouromil->setFocus();
    d->eouromil->selectAll();
    QTest::keyClicks(d->eouromil, "250");
    d->evalor->setFocus();
    d->evalor->selectAll();
    QTest::keyClicks(d->evalor, "1000");
    // To the date (backwards, and named): nothing computed.
    d->edata->setFocus();
    QCOMPARE(d->valores().fino, D("0"));
    // Back into the value unchanged and out forwards: nothing changed, nothing computed.
    d->evalor->setFocus();
    d->ebruto->setFocus();
    QCOMPARE(d->valores().fino, D("0"));
    // Changed, forwards: mode 0.
    d->evalor->setFocus();
    d->evalor->selectAll();
    QTest::keyClicks(d->evalor, "10000");
    d->ebruto->setFocus();
    QCOMPARE(d->valores().fino, D("40.00"));
    QCOMPARE(d->valores().bruto, D("40.00"));
    QCOMPARE(d->valores().teor, D("100"));
    QVERIFY(d->ReiniciaEntrada);
    // Gross weight left backwards: nothing; purity left backwards: mode 1.
    d->ebruto->selectAll();
    QTest::keyClicks(d->ebruto, "10");
    d->evalor->setFocus();
    QCOMPARE(d->valores().fino, D("40.00"));
    d->eteor->setFocus();
    d->eteor->selectAll();
    QTest::keyClicks(d->eteor, "75,5");
    d->evalor->setFocus();
    QCOMPARE(d->valores().fino, D("7.55"));
    QCOMPARE(d->valores().valor, D("1887.50"));
}

void TstULancClientes::falhaDeVerificacaoMantemValores() {
    auto d = abre();
    d->ecodCliente->setFocus();
    QTest::keyClicks(d->ecodCliente, "20");
    d->cbtipolanc->setFocus();
    d->evalor->setFocus();
    d->evalor->selectAll();
    QTest::keyClicks(d->evalor, "5");
    d->ehistorico->setFocus();
    d->ehistorico->setEditText(QString());
    // No history: refused, nothing stored, the value stays.
    d->Gravar();
    QVERIFY(!d->Gravado);
    QCOMPARE(msg_->registros.last().texto, TextoComUsuario("Histórico e obrigatório"));
    QCOMPARE(contas(), 0);
    // An account that no longer passes the lookup is never saved.
    d->ehistorico->setEditText("X");
    base_->executa("update pessoas set status = '1' where codpessoa = '20'");
    d->Gravar();
    QVERIFY(!d->Gravado);
    QCOMPARE(msg_->registros.last().texto, TextoComUsuario("Conta não localizada !"));
    QCOMPARE(contas(), 0);
}

QTEST_MAIN(TstULancClientes)
#include "tst_ulancclientes.moc"
