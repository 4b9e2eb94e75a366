// The posting dialog driven by the keyboard alone, offscreen: Enter through the fields, the
// account picker on an empty account field, the save question, what stays after a save, Esc on
// the type field, and the arithmetic triggered by leaving a field forwards or backwards.

#include "accounts/ulancclientes.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ui/regrasentrada.h"
#include "core/ufuncoes.h"
#include "shell/upesqcli.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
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
    void edicaoDeLancamentoGravado();
    void grupos_data();
    void grupos();
    void historicosAnteriores();
    void valorGuardaQuatroCasas();
    void digitadoAposEnter_data();
    void digitadoAposEnter();
    void recusasAoDigitar();
    void dataImpossivel();
    void escNoPrimeiroCampoAberto_data();
    void escNoPrimeiroCampoAberto();
    void tamanhoEstavel();
    void pontoEAltAoDigitar();
    void recusadoERedigitado_data();
    void recusadoERedigitado();
    void codigoDesconhecido_data();
    void codigoDesconhecido();
    void tabSegueAMoeda_data();
    void tabSegueAMoeda();

private:
    void enter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }
    void digita(const QString& texto) { QTest::keyClicks(QApplication::focusWidget(), texto); }
    // From the type field of a fresh dialog to the value: account 20 typed, the currency chosen
    // with the arrow keys.
    void ateOValor(bool ouro) {
        QCOMPARE(foco(), QString("cbtipo"));
        enter();
        digita("20");
        enter();
        QCOMPARE(foco(), QString("cbtipolanc"));
        if (ouro)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        enter();
        enter();
        QCOMPARE(foco(), QString("evalor"));
    }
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
    InstalaRegrasEntrada();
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
    // The account kept is selected: the next code typed replaces it ("20" + "30" is no "2030").
    QCOMPARE(d->ecodCliente->selectedText(), QString("20"));
    digita("30");
    QCOMPARE(d->ecodCliente->text(), QString("30"));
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
    QCOMPARE(d->valores().valor, D("5"));
    QCOMPARE(d->evalor->text(), QString("5,00"));
    // An account that no longer passes the lookup is never saved; the focus goes back to the
    // account field without starting a new entry: what was typed stays.
    d->ehistorico->setEditText("X");
    base_->executa("update pessoas set status = '1' where codpessoa = '20'");
    d->Gravar();
    QVERIFY(!d->Gravado);
    QCOMPARE(msg_->registros.last().texto, TextoComUsuario("Conta não localizada !"));
    QCOMPARE(contas(), 0);
    QCOMPARE(foco(), QString("ecodCliente"));
    QCOMPARE(d->valores().valor, D("5"));
    QCOMPARE(d->ehistorico->currentText(), QString("X"));
    QCOMPARE(d->edata->data(), QDate(2024, 3, 5));
    // Mended and saved as typed.
    base_->executa("update pessoas set status = '2' where codpessoa = '20'");
    d->Gravar();
    QVERIFY(d->Gravado);
    QCOMPARE(contas("where codigo = '20' and valor = 5 and historico = 'X'"), 1);
}

// A stored transfer opened for editing by its credit leg: the type, operation and currency are
// fixed, both accounts loaded read-only, the values shown; the save rewrites both rows in place
// and closes the dialog.
void TstULancClientes::edicaoDeLancamentoGravado() {
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2, bloqueialimite, limite)"
                   " values ('1', '40', 'B', 'BANCO', '2', '2', '1', 0)");
    LancamentoConta l;
    l.tipo = TipoLanc::Transferencia;
    l.operacao = OperacaoLanc::Caixa;
    l.v.valor = D("120.5");
    l.data = QDate(2024, 3, 1);
    l.historico = "ORIGINAL";
    l.codCliente = "40";
    l.tipoDebito = "B";
    l.codCredito = "20";
    l.tipoCredito = "C";
    {
        GravadorLancamento g(DM(), mensagens(), sessao());
        g.recibo = {};
        QVERIFY(g.grava(l));
    }
    sessao().CodUsuario = "9"; // another user edits

    auto d = std::make_unique<TFlancClientes>();
    d->IdContaEdicao = l.idCredito;
    d->show();
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    QVERIFY(d->EmEdicao);
    QCOMPARE(d->Tag, 1);
    QCOMPARE(d->IdLancDebito, l.idDebito);
    QCOMPARE(d->IdLancCredito, l.idCredito);
    QCOMPARE(d->CodigoConta, QString("20"));
    QCOMPARE(d->cbtipo->currentIndex(), 2);
    QVERIFY(!d->cbtipo->isEnabled());
    QVERIFY(!d->cboperacao->isEnabled());
    QVERIFY(!d->cbtipolanc->isEnabled());
    QCOMPARE(d->cbtipolanc->currentIndex(), 0);
    QCOMPARE(d->ecodCliente->text(), QString("40"));
    QCOMPARE(d->eNomeCliente->text(), QString("BANCO"));
    QVERIFY(d->ecodCliente->isReadOnly());
    QCOMPARE(d->ecodCredito->text(), QString("20"));
    QCOMPARE(d->enomeCredito->text(), QString("JOAO"));
    QVERIFY(d->ecodCredito->isReadOnly());
    QCOMPARE(d->edata->data(), QDate(2024, 3, 1));
    QCOMPARE(d->evalor->text(), QString("120,50"));
    QCOMPARE(d->ehistorico->currentText(), QString("ORIGINAL"));

    // The keyboard starts on the value (the date is closed to this user), which takes the new
    // amount over the old one; then saved from the history.
    QCOMPARE(foco(), QString("evalor"));
    digita("130");
    d->ehistorico->setFocus();
    d->ehistorico->lineEdit()->selectAll();
    QTest::keyClicks(d->ehistorico->lineEdit(), "corrigido");
    msg_->respostas << true;
    enter();
    QVERIFY2(d->Gravado, qPrintable(msg_->registros.isEmpty() ? QString() : msg_->registros.last().texto));
    QCOMPARE(d->Tag, 2);
    QVERIFY(!d->isVisible());
    QCOMPARE(contas(), 2);
    QCOMPARE(contas("where valor = 130 and historico = 'CORRIGIDO' and codusuario = '5'"
                    " and data = '2024-03-01' and (idconta = '" + l.idDebito + "' or idconta = '" + l.idCredito + "')"),
             2);
    QCOMPARE(sessao().UltimoIdConta, l.idCredito);
}

// The set-up of each account group: type, operation and currency fixed or free, fields shown,
// the opener's accounts preset, and the first focus.
void TstULancClientes::grupos_data() {
    QTest::addColumn<int>("grupo");
    QTest::addColumn<QString>("cofre");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<bool>("tipoLivre");
    QTest::addColumn<int>("operacao");
    QTest::addColumn<int>("moeda");
    QTest::addColumn<bool>("brutoVisivel");
    QTest::addColumn<QString>("cliente");
    QTest::addColumn<QString>("credito");
    QTest::addColumn<QString>("foco");

    QTest::newRow("0") << 0 << "" << 0 << true << 0 << 0 << true << "" << "" << "cbtipo";
    QTest::newRow("2 remessa") << 2 << "" << 2 << false << 1 << 0 << false << "" << "" << "ecodCliente";
    QTest::newRow("3 ouro") << 3 << "" << 1 << true << 1 << 1 << true << "60" << "" << "cbtipo";
    QTest::newRow("3 ouro com cofre") << 3 << "61" << 2 << true << 1 << 1 << true << "61" << "60" << "ecodCliente";
    QTest::newRow("4 fechamento cliente") << 4 << "" << 2 << false << 2 << 0 << false << "" << "" << "evalor";
    QTest::newRow("5 fechamento") << 5 << "" << 2 << false << 2 << 0 << false << "" << "" << "evalor";
}

void TstULancClientes::grupos() {
    QFETCH(int, grupo);
    QFETCH(QString, cofre);
    QFETCH(int, tipo);
    QFETCH(bool, tipoLivre);
    QFETCH(int, operacao);
    QFETCH(int, moeda);
    QFETCH(bool, brutoVisivel);
    QFETCH(QString, cliente);
    QFETCH(QString, credito);
    QFETCH(QString, foco);
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2, bloqueialimite, limite)"
                   " values ('1', '60', 'O', 'OURO', '2', '1', '1', 0)");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2, bloqueialimite, limite)"
                   " values ('1', '61', 'H', 'COFRE', '2', '1', '1', 0)");
    sessao().ContaCofre = cofre;
    sessao().UsaContaFechamento = "N";
    auto d = std::make_unique<TFlancClientes>();
    d->TipoConta = grupo;
    d->CodigoConta = grupo == 3 ? "60" : "";
    d->show();
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    QCOMPARE(d->cbtipo->currentIndex(), tipo);
    QCOMPARE(d->cbtipo->isEnabled(), tipoLivre);
    QCOMPARE(d->cboperacao->currentIndex(), operacao);
    QVERIFY(!d->cboperacao->isEnabled());
    QCOMPARE(d->cbtipolanc->currentIndex(), moeda);
    QCOMPARE(d->cbtipolanc->isEnabled(), grupo == 0);
    QCOMPARE(d->LancDinheiro, moeda == 0 ? 1 : 0);
    QCOMPARE(d->ebruto->isVisible(), brutoVisivel);
    QCOMPARE(d->eteor->isVisible(), brutoVisivel);
    QCOMPARE(d->lbbruto->isVisible(), brutoVisivel);
    QVERIFY(d->evalor->isVisible());
    QCOMPARE(d->ecodCredito->isVisible(), tipo == 2);
    QCOMPARE(d->Label1->text(), tipo == 2 ? QString("Débito:") : QString("Destino:"));
    QCOMPARE(d->ecodCliente->text(), cliente);
    QCOMPARE(d->ecodCredito->text(), credito);
    if (!cliente.isEmpty())
        QVERIFY(!d->eNomeCliente->text().isEmpty());
    QCOMPARE(this->foco(), foco);
    // No lookup failed.
    for (const auto& r : msg_->registros)
        QVERIFY2(!r.texto.contains("não localizada"), qPrintable(r.texto));
    // Remittances and closings never show the balance.
    if (grupo == 3)
        QVERIFY(d->pnlTampaSaldo->isVisible());
}

// The history combo lists the histories saved before, the latest first; the field starts empty.
void TstULancClientes::historicosAnteriores() {
    auto d = abre();
    for (const char* h : {"primeiro", "segundo", "primeiro"}) {
        d->ecodCliente->setText("20");
        d->ChecaCliente();
        d->ehistorico->setEditText(h);
        d->evalor->defineValor(D("10"));
        d->Gravar();
        QVERIFY(d->Gravado);
    }
    QCOMPARE(d->ehistorico->currentText(), QString());
    QVERIFY(d->ehistorico->count() >= 2);
    QCOMPARE(d->ehistorico->itemText(0), QString("PRIMEIRO"));
    QCOMPARE(d->ehistorico->itemText(1), QString("SEGUNDO"));
    int vezes = 0;
    for (int i = 0; i < d->ehistorico->count(); ++i)
        vezes += d->ehistorico->itemText(i) == QLatin1String("PRIMEIRO");
    QCOMPARE(vezes, 1);
    // A new dialog lists them too.
    auto e = abre();
    QCOMPARE(e->ehistorico->itemText(0), QString("PRIMEIRO"));
    QCOMPARE(e->ehistorico->currentText(), QString());
    // Typed in upper case.
    e->ehistorico->setFocus();
    QTest::keyClicks(e->ehistorico->lineEdit(), "abc");
    QVERIFY(e->ehistorico->currentText().startsWith("ABC"));
}

// The value field keeps 4 decimals and shows 2; typing over it takes what is typed.
void TstULancClientes::valorGuardaQuatroCasas() {
    auto d = abre();
    d->evalor->defineValor(D("978.0775"));
    QCOMPARE(d->evalor->text(), QString("978,08"));
    QCOMPARE(d->valores().valor, D("978.0775"));
    // Passing through the field unchanged keeps the kept places.
    d->evalor->setFocus();
    d->ehistorico->setFocus();
    QCOMPARE(d->valores().valor, D("978.0775"));
    d->evalor->setFocus();
    d->evalor->selectAll();
    QTest::keyClicks(d->evalor, "12,34567");
    QCOMPARE(d->valores().valor, D("12.3457"));
    d->ehistorico->setFocus();
    QCOMPARE(d->evalor->text(), QString("12,35"));
    QCOMPARE(d->valores().valor, D("12.3457"));
}

// Every number field reached by Enter takes what is typed in place of the "0,00" it shows: the
// row stores the typed value, price, gross weight and purity (with the fine gold worked out of
// them).
void TstULancClientes::digitadoAposEnter_data() {
    QTest::addColumn<bool>("ouro");
    QTest::addColumn<QStringList>("digitado"); // typed into each field from the value on
    QTest::addColumn<QStringList>("campos");   // the field that had the focus for each
    QTest::addColumn<QString>("linha");        // the row stored
    QTest::newRow("dinheiro: valor 5, mil 8")
        << false << QStringList{"5", "8", ""} << QStringList{"evalor", "eouromil", "efino"}
        << "valor = 5 and mil = 8 and fino = 0.62 and tipo2 = 'R'" /* 0,625: the even digit */;
    QTest::newRow("ouro: valor 0, bruto 10, mil 300, teor 75")
        << true << QStringList{"0", "10", "300", "75", ""}
        << QStringList{"evalor", "ebruto", "eouromil", "eteor", "efino"}
        << "valor = 2250 and bruto = 10 and mil = 300 and teor = 75 and fino = 7.5 and tipo2 = 'O'";
}

void TstULancClientes::digitadoAposEnter() {
    QFETCH(bool, ouro);
    QFETCH(QStringList, digitado);
    QFETCH(QStringList, campos);
    QFETCH(QString, linha);
    auto d = abre();
    ateOValor(ouro);
    for (int i = 0; i < digitado.size(); ++i) {
        QCOMPARE(foco(), campos[i]);
        digita(digitado[i]);
        enter();
    }
    QCOMPARE(foco(), QString("ehistorico"));
    digita("x");
    msg_->respostas << true;
    enter();
    QVERIFY2(d->Gravado, qPrintable(msg_->registros.last().texto));
    QCOMPARE(contas(), 1);
    QCOMPARE(contas("where codigo = '20' and tipo1 = 'D' and " + linha), 1);
}

// Letters, the minus sign, a second comma and a 14th integer digit never reach the value; a
// posting of no value and no fine gold is refused with a message and stores nothing.
void TstULancClientes::recusasAoDigitar() {
    auto d = abre();
    ateOValor(false);
    digita("abc-5x0");
    QCOMPARE(d->evalor->text(), QString("50"));
    digita(",2,5");
    QCOMPARE(d->valores().valor, D("50.25"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    digita("99999999999999");
    QCOMPARE(d->valores().valor, D("9999999999999"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    digita("-0");
    QCOMPARE(d->valores().valor, D("0"));
    enter();
    enter();
    enter();
    QCOMPARE(foco(), QString("ehistorico"));
    digita("nada");
    msg_->respostas << true;
    enter();
    QVERIFY(!d->Gravado);
    QCOMPARE(msg_->registros.last().texto, TextoComUsuario("Valor e obrigatório"));
    QCOMPARE(foco(), QString("evalor"));
    QCOMPARE(contas(), 0);
}

// 31/02/2026 is refused when the date box is left, and a save with it never stores the posting.
void TstULancClientes::dataImpossivel() {
    sessao().LibAlteraDataLancConta = true;
    auto d = abre();
    ateOValor(false);
    digita("10");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(foco(), QString("edata"));
    digita("31022026");
    enter();
    QTRY_COMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->registros.last().texto, TextoComUsuario("Data inválida"));
    QCOMPARE(msg_->registros.last().titulo, QString("Atenção"));
    QCOMPARE(foco(), QString("edata"));
    // Saved straight away with the date still wrong: refused, nothing stored.
    d->ehistorico->setEditText("X");
    d->Gravar();
    QVERIFY(!d->Gravado);
    QCOMPARE(msg_->registros.last().texto, TextoComUsuario("Data inválida"));
    QCOMPARE(contas(), 0);
    // Mended, it saves on the typed date.
    QCOMPARE(foco(), QString("edata"));
    digita("28022026");
    enter();
    d->Gravar();
    QVERIFY(d->Gravado);
    QCOMPARE(contas("where data = '2026-02-28' and valor = 10"), 1);
}

// Where the opener fixed the type (remittance, closings), Esc walks back to the first field that
// takes the focus and closes the dialog there.
void TstULancClientes::escNoPrimeiroCampoAberto_data() {
    QTest::addColumn<int>("grupo");
    QTest::newRow("2 remessa") << 2;
    QTest::newRow("4 fechamento cliente") << 4;
    QTest::newRow("5 fechamento") << 5;
}

void TstULancClientes::escNoPrimeiroCampoAberto() {
    QFETCH(int, grupo);
    auto d = std::make_unique<TFlancClientes>();
    d->TipoConta = grupo;
    d->show();
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    QVERIFY(!d->cbtipo->isEnabled());
    QString ultimo;
    for (int n = 0; n < 8 && d->isVisible(); ++n) {
        ultimo = foco();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    QVERIFY(!d->isVisible());
    QCOMPARE(ultimo, QString("ecodCliente"));
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(contas(), 0);
}

// The dialog keeps its width while histories are remembered, and its height after a transfer is
// switched back to a debit.
void TstULancClientes::tamanhoEstavel() {
    auto d = abre();
    const QSize inicial = d->size();
    d->ecodCliente->setText("20");
    d->ChecaCliente();
    d->evalor->defineValor(D("10"));
    d->ehistorico->setEditText(QString(100, QLatin1Char('W')));
    d->Gravar();
    QVERIFY(d->Gravado);
    d->close();
    auto e = abre();
    QCOMPARE(e->ehistorico->itemText(0), QString(100, QLatin1Char('W')));
    QCOMPARE(e->size(), inicial);
    e->cbtipo->setCurrentIndex(2);
    QTRY_VERIFY(e->height() > inicial.height());
    e->cbtipo->setCurrentIndex(0);
    QTRY_COMPARE(e->size(), inicial);
}

// "9.2" in the value is refused when left, named by its label, and stores nothing; "1.234,56" is
// read with its thousands point. Alt+S in the history types no "S".
void TstULancClientes::pontoEAltAoDigitar() {
    auto d = abre();
    ateOValor(false);
    // The message box takes the activation while it is up, as on a desktop: the dialog gets the
    // focus back only when it is active again.
    QDialog caixa;
    msg_->aoMostrar = [&](const ScriptedMensagens::Registro&) {
        caixa.show();
        QApplication::setActiveWindow(&caixa);
        caixa.hide();
    };
    digita("9.2");
    QCOMPARE(d->evalor->text(), QString("9.2"));
    enter();
    QTRY_COMPARE(msg_->registros.size(), 1);
    d->activateWindow();
    QApplication::setActiveWindow(d.get());
    QTRY_COMPARE(foco(), QString("evalor"));
    QTest::qWait(20);
    msg_->aoMostrar = nullptr;
    QCOMPARE(msg_->textosMostrados(),
             QStringList{TextoComUsuario("Valor: valor inválido, use a vírgula para os decimais")});
    QCOMPARE(d->evalor->selectedText(), QString("9.2"));
    digita("1.234,56");
    enter();
    enter();
    enter();
    QCOMPARE(foco(), QString("ehistorico"));
    digita("ABC");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
    QCOMPARE(d->ehistorico->currentText(), QString("ABC"));
    msg_->respostas << true;
    enter();
    QVERIFY2(d->Gravado, qPrintable(msg_->textosMostrados().join(" | ")));
    QCOMPARE(msg_->registros.size(), 2);
    QCOMPARE(contas("where codigo = '20' and valor = 1234.56 and historico = 'ABC'"), 1);
    QCOMPARE(contas(), 1);
}

// A field left with a point its warning refuses, then retyped: the neighbours follow the value
// retyped as they follow a value typed plainly, compared with the value the field held when the
// cashier entered it (never with what could be read of the refused text, nor with the focus coming
// back from the warning taken as a new entry). The value held retyped changes nothing; another
// value (the readable start of the refused text) is worked out. Typed along the Enter walk first
// (1.000,00 at 300,00 gives 3,33 of fine gold, an amount that does not divide evenly), then the
// field is reached again with Shift+Tab.
void TstULancClientes::recusadoERedigitado_data() {
    QTest::addColumn<bool>("ouro");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("recusado");
    QTest::addColumn<QString>("redigitado");
    QTest::addColumn<QString>("linha"); // the row stored
    const QString dinheiro = "valor = 1000 and mil = 300 and fino = 3.33";
    QTest::newRow("dinheiro, Valor, o mesmo") << false << "evalor" << "9.2" << "1000" << dinheiro;
    QTest::newRow("dinheiro, Valor, outro") << false << "evalor" << "1200.5" << "1200"
                                            << "valor = 1200 and mil = 300 and fino = 4";
    QTest::newRow("dinheiro, Ouro Mil, o mesmo") << false << "eouromil" << "9.2" << "300" << dinheiro;
    QTest::newRow("dinheiro, Ouro Mil, outro") << false << "eouromil" << "250.00" << "250"
                                               << "valor = 1000 and mil = 250 and fino = 4";
    QTest::newRow("dinheiro, Fino, o mesmo") << false << "efino" << "9.2" << "3,33" << dinheiro;
    QTest::newRow("dinheiro, Fino, outro") << false << "efino" << "5.5" << "5"
                                           << "valor = 1500 and mil = 300 and fino = 5";
    const QString ouro = "valor = 1000 and bruto = 3.33 and mil = 300 and teor = 100 and fino = 3.33";
    QTest::newRow("ouro, Valor, o mesmo") << true << "evalor" << "9.2" << "1000" << ouro;
    QTest::newRow("ouro, Valor, outro") << true << "evalor" << "1200.5" << "1200"
                                        << "valor = 1200 and bruto = 4 and mil = 300 and teor = 100 and fino = 4";
    QTest::newRow("ouro, Bruto, o mesmo") << true << "ebruto" << "9.2" << "3,33" << ouro;
    QTest::newRow("ouro, Bruto, outro") << true << "ebruto" << "5.5" << "5"
                                        << "valor = 1500 and bruto = 5 and mil = 300 and teor = 100 and fino = 5";
    QTest::newRow("ouro, Ouro Mil, o mesmo") << true << "eouromil" << "9.2" << "300" << ouro;
    QTest::newRow("ouro, Ouro Mil, outro")
        << true << "eouromil" << "250.00" << "250"
        << "valor = 832.5 and bruto = 3.33 and mil = 250 and teor = 100 and fino = 3.33";
    QTest::newRow("ouro, Teor, o mesmo") << true << "eteor" << "9.2" << "100" << ouro;
    QTest::newRow("ouro, Teor, outro") << true << "eteor" << "75.5" << "75"
                                       << "valor = 750 and bruto = 3.33 and mil = 300 and teor = 75 and fino = 2.5";
    QTest::newRow("ouro, Fino, o mesmo") << true << "efino" << "9.2" << "3,33" << ouro;
    QTest::newRow("ouro, Fino, outro") << true << "efino" << "4.5" << "4"
                                       << "valor = 1200 and bruto = 4 and mil = 300 and teor = 100 and fino = 4";
}

void TstULancClientes::recusadoERedigitado() {
    QFETCH(bool, ouro);
    QFETCH(QString, campo);
    QFETCH(QString, recusado);
    QFETCH(QString, redigitado);
    QFETCH(QString, linha);
    auto d = abre();
    CaixasTomamOFoco caixas(*msg_);
    ateOValor(ouro);
    // Gold: the value, no gross weight, the price (which works out fine gold, gross weight and a
    // purity of 100); money: the value and the price.
    for (const QString& texto : ouro ? QStringList{"1000", "", "300", "", ""} : QStringList{"1000", "300", ""}) {
        digita(texto);
        enter();
    }
    QCOMPARE(foco(), QString("ehistorico"));
    auto* e = d->findChild<EditValor*>(campo);
    QVERIFY(e);
    const auto vizinhos = [&] {
        QStringList l;
        for (EditValor* v : {d->evalor, d->ebruto, d->eouromil, d->eteor, d->efino})
            if (v != e)
                l << v->objectName() + "=" + v->text();
        return l;
    };
    const QStringList antes = vizinhos();
    while (foco() != campo)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    digita(recusado);
    enter();
    QTRY_COMPARE(QApplication::activeWindow(), d.get());
    QTRY_COMPARE(foco(), campo);
    QTest::qWait(20);
    QCOMPARE(msg_->textosMostrados().size(), 1);
    QVERIFY(msg_->ultimo().texto.endsWith("valor inválido, use a vírgula para os decimais"));
    QCOMPARE(e->text(), recusado);
    QCOMPARE(e->selectedText(), recusado);
    QCOMPARE(vizinhos(), antes);
    digita(redigitado);
    while (foco() != "ehistorico")
        enter();
    digita("x");
    msg_->respostas << true;
    enter();
    QVERIFY2(d->Gravado, qPrintable(msg_->textosMostrados().join(" | ")));
    QCOMPARE(contas(), 1);
    QCOMPARE(contas("where codigo = '20' and " + linha), 1);
}

// A code of no account in the destination, left forward (Tab, Enter), is refused once, with the
// message box's own event loop running as a real box runs it, and the focus comes back to it; left
// back towards the type (Shift+Tab, Esc) it is not looked up. Esc always reaches the type, and Esc
// there closes the dialog.
void TstULancClientes::codigoDesconhecido_data() {
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("modificador");
    QTest::addColumn<bool>("avisa");
    QTest::newRow("tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << true;
    QTest::newRow("enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("shift+tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << false;
    QTest::newRow("esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
}

void TstULancClientes::codigoDesconhecido() {
    QFETCH(int, tecla);
    QFETCH(int, modificador);
    QFETCH(bool, avisa);
    auto d = abre();
    msg_->aoMostrar = [](const ScriptedMensagens::Registro&) { QCoreApplication::processEvents(); };
    enter();
    QCOMPARE(foco(), QString("ecodCliente"));
    digita("20");
    enter();
    QCOMPARE(d->eNomeCliente->text(), QString("JOAO"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(foco(), QString("ecodCliente"));
    digita("9999"); // over the code shown
    QVERIFY(d->eNomeCliente->text().isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(tecla), Qt::KeyboardModifiers(modificador));
    QTest::qWait(50); // whatever the leave queued has run
    QCOMPARE(msg_->textosMostrados(), avisa ? QStringList{"Conta não localizada !"} : QStringList{});
    QCOMPARE(foco(), QString(avisa ? "ecodCliente" : "cbtipo"));
    QCOMPARE(d->ecodCliente->text(), QString("9999"));
    QVERIFY(d->eNomeCliente->text().isEmpty());
    if (avisa) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::qWait(50);
        QCOMPARE(foco(), QString("cbtipo"));
        QCOMPARE(msg_->registros.size(), 1);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(contas(), 0);
}

// Tab walks the fields the currency opens: gross weight and purity for gold only, also when the
// dialog was reset for the next posting after a save.
void TstULancClientes::tabSegueAMoeda_data() {
    QTest::addColumn<bool>("ouro");
    QTest::addColumn<bool>("aposGravar");
    QTest::addColumn<QStringList>("caminho");
    const QStringList dinheiro{"cbtipolanc", "edata", "evalor", "eouromil", "efino", "ehistorico"};
    const QStringList ouro{"cbtipolanc", "edata", "evalor", "ebruto", "eouromil", "eteor", "efino", "ehistorico"};
    QTest::newRow("dinheiro") << false << false << dinheiro;
    QTest::newRow("ouro") << true << false << ouro;
    QTest::newRow("dinheiro depois de gravar") << false << true << dinheiro;
    QTest::newRow("ouro depois de gravar") << true << true << ouro;
}

void TstULancClientes::tabSegueAMoeda() {
    QFETCH(bool, ouro);
    QFETCH(bool, aposGravar);
    QFETCH(QStringList, caminho);
    auto d = abre();
    if (aposGravar) {
        ateOValor(false);
        digita("10");
        enter();
        enter();
        enter();
        digita("x");
        msg_->respostas << true;
        enter();
        QVERIFY(d->Gravado);
    } else {
        QCOMPARE(foco(), QString("cbtipo"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        digita("20");
    }
    QCOMPARE(foco(), QString("ecodCliente"));
    // The currency shows "Dinheiro": nothing of gold is open, not even to a click.
    QCOMPARE(d->cbtipolanc->currentText(), QString("Dinheiro"));
    QVERIFY(!d->ebruto->isEnabled());
    QVERIFY(!d->eteor->isEnabled());
    QStringList andou;
    for (int i = 0; i < 12 && foco() != "ehistorico"; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        andou << foco();
        if (ouro && foco() == "cbtipolanc")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    QCOMPARE(andou, caminho);
    QCOMPARE(d->ebruto->isEnabled(), ouro);
    QCOMPARE(d->eteor->isEnabled(), ouro);
}

QTEST_MAIN(TstULancClientes)
#include "tst_ulancclientes.moc"
