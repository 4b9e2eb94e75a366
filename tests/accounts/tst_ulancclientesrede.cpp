// The posting dialog against other workstations and a lost connection: "Editar" on a posting
// deleted elsewhere does not open; an edit refused because another workstation changed the posting
// shows it as it is now; and, through a TCP proxy between the data module and a Firebird server of
// the test's own, a lookup and a save cut by the connection go to the wait window, reconnect, keep
// what was typed (the lookup made again, its name shown) and store the posting once, with no
// English text shown; an Enter pressed again during the cut save never ends the program; the
// preset account's lookup and the account picker's search are made again after a cut.

#include "accounts/gravalancamento.h"
#include "accounts/ulancclientes.h"
#include "core/servicosconta.h"
#include "core/buscapessoa.h"
#include "core/udm.h"
#include "core/ui/codigocomnome.h"
#include "core/ui/teclasformulario.h"
#include "core/ufuncoes.h"
#include "shell/upesqcli.h"
#include "shell/uprincipal.h"
#include "shell/ureconectarrede.h"
#include "support/scriptedmensagens.h"
#include "support/servidorfirebird.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

void preparaSessao() {
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.DataLancamento = QDate(2024, 3, 5);
    s.DataDigitacao = QDate(2024, 3, 6);
    s.LibEditaLancConta = true;
}

void dadosIniciais(const std::function<void(const QString&)>& executa) {
    executa("insert into parametros (codempresa, impticketconta) values ('1', 'N')");
    executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2, bloqueialimite, limite)"
            " values ('1', '20', 'C', 'JOAO', '2', '2', '1', 0)");
}

// A money debit of `valor` on account 20, stored through the posting writer.
LancamentoConta gravaDebito(const char* valor) {
    LancamentoConta l;
    l.tipo = TipoLanc::Debito;
    l.operacao = OperacaoLanc::Caixa;
    l.v.valor = D(valor);
    l.data = QDate(2024, 3, 1);
    l.historico = "ORIGINAL";
    l.codCliente = "20";
    l.tipoDebito = "C";
    GravadorLancamento g(DM(), mensagens(), sessao());
    g.recibo = {};
    if (!g.grava(l))
        qWarning("posting not stored");
    return l;
}

void enter() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

QString foco() {
    QWidget* w = QApplication::focusWidget();
    if (w && w->parentWidget() && qobject_cast<QComboBox*>(w->parentWidget()))
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

std::unique_ptr<TFlancClientes> mostra(const QString& idEdicao = {}) {
    auto d = std::make_unique<TFlancClientes>();
    d->cboperacao->setCurrentIndex(0);
    d->IdContaEdicao = idEdicao;
    d->show();
    d->activateWindow();
    if (!QTest::qWaitForWindowActive(d.get()))
        qWarning("window not active");
    return d;
}

// No box shows the database client's English text.
void semIngles(const ScriptedMensagens& m) {
    for (const auto& r : m.registros)
        for (const char* palavra : {"Error", "error", "connection", "network"})
            QVERIFY2(!r.texto.contains(QLatin1String(palavra)), qPrintable(r.texto));
}

} // namespace

class TstULancClientesRede : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void editarApagadoNaoAbre_data();
    void editarApagadoNaoAbre();
    void edicaoRecusadaMostraOAtual();
    void reconexaoNaConsultaENaGravacao();

private:
    int contas(const QString& where = {}) {
        return int(base_->linhas("select count(*) as n from conta " + where).first().inteiro("N"));
    }

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    ScriptedMensagens msg_;
};

void TstULancClientesRede::init() {
    msg_.limpa();
    msg_.respostas.clear();
    if (QByteArray(QTest::currentTestFunction()) == "reconexaoNaConsultaENaGravacao")
        return; // a server of its own
    base_ = std::make_unique<TestDatabase>();
    dadosIniciais([this](const QString& sql) { base_->executa(sql); });
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    preparaSessao();
}

void TstULancClientesRede::cleanup() {
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

void TstULancClientesRede::editarApagadoNaoAbre_data() {
    QTest::addColumn<QString>("outra"); // what another workstation did after the list was read
    QTest::addColumn<QString>("texto");
    QTest::newRow("apagado") << "apaga" << TextoLancamentoNaoLocalizado;
    QTest::newRow("estornado") << "estorna" << "Lançamento já estornado";
}

void TstULancClientesRede::editarApagadoNaoAbre() {
    QFETCH(QString, outra);
    QFETCH(QString, texto);
    MensagensInstaladas m(msg_);
    const LancamentoConta l = gravaDebito("150.00");
    {
        TDM outraEstacao;
        outraEstacao.AbreConexoes(base_->params());
        ScriptedMensagens msgOutra;
        ServicosConta srv(outraEstacao, msgOutra, sessao());
        QVERIFY(outra == "apaga" ? srv.ApagaConta(l.idDebito) : srv.EstornaConta(l.idDebito));
    }
    const int auditorias = int(base_->linhas("select count(*) as n from auditoria").first().inteiro("N"));

    TFlancClientes d;
    d.IdContaEdicao = l.idDebito;
    int atualizou = 0;
    d.OnAtualiza = [&] { ++atualizou; };
    QCOMPARE(d.exec(), int(QDialog::Rejected));
    QVERIFY(!d.isVisible());
    QVERIFY(!d.EmEdicao);
    QCOMPARE(msg_.registros.size(), 1);
    QCOMPARE(msg_.ultimo().texto, texto);
    QCOMPARE(msg_.ultimo().titulo, QString("Impossível continuar."));
    QCOMPARE(atualizou, 1); // the opener's list shows what is stored now
    QCOMPARE(int(base_->linhas("select count(*) as n from auditoria").first().inteiro("N")), auditorias);
}

void TstULancClientesRede::edicaoRecusadaMostraOAtual() {
    MensagensInstaladas m(msg_);
    const LancamentoConta l = gravaDebito("500.00");
    auto d = mostra(l.idDebito);
    QVERIFY(d->EmEdicao);
    QCOMPARE(d->evalor->text(), QString("500,00"));
    // The refresh also runs a while after a save (a deferred task that may outlive this test).
    auto atualizou = std::make_shared<int>(0);
    d->OnAtualiza = [atualizou] { ++*atualizou; };

    // Another workstation stores 510,00 while this dialog shows 500,00.
    base_->executa("update conta set valor = 510 where idconta = '" + l.idDebito + "'");

    d->evalor->setFocus();
    d->evalor->selectAll();
    QTest::keyClicks(d->evalor, "520");
    d->ehistorico->setFocus();
    msg_.respostas << true;
    enter();
    QVERIFY(!d->Gravado);
    QCOMPARE(msg_.ultimo().texto, TextoComUsuario(TextoLancamentoAlterado));
    QCOMPARE(contas("where valor = 510"), 1);
    QCOMPARE(contas("where valor = 520"), 0);
    // Still open, showing the posting as stored now; the opener refreshed.
    QVERIFY(d->isVisible());
    QCOMPARE(d->evalor->text(), QString("510,00"));
    QCOMPARE(*atualizou, 1);

    // Saved again on what it now shows: stored.
    d->evalor->setFocus();
    d->evalor->selectAll();
    QTest::keyClicks(d->evalor, "520");
    d->ehistorico->setFocus();
    msg_.respostas << true;
    enter();
    QVERIFY(d->Gravado);
    QCOMPARE(contas("where valor = 520"), 1);
    QCOMPARE(contas(), 1);
}

void TstULancClientesRede::reconexaoNaConsultaENaGravacao() {
    if (!ServidorFirebird::disponivel())
        QSKIP("servidor Firebird não instalado");
    ServidorFirebird servidor;
    const QString arquivo = servidor.criaBanco("rede.fdb");
    {
        db::Connection c;
        c.open(servidor.params(arquivo));
        dadosIniciais([&](const QString& sql) { c.executeImmediate(sql); });
        c.close();
    }
    ProxyTcp proxy(servidor.porta());
    const db::ConnectionParams viaProxy = servidor.params(arquivo, proxy.porta());
    MensagensInstaladas m(msg_);
    InstalaEnterNosBotoes(); // as the program does: Enter on a focused button presses it
    TDM dm;
    dm.AbreConexoes(viaProxy);
    dm.AbreParametros("1");
    preparaSessao();
    sessao().HostBanco = viaProxy.host;
    sessao().ConexaoAtiva = true;

    // The program's handler of uncaught errors, with its wait window and reopening of the data
    // module's connections; the host test is the real one (a TCP connection to the proxy).
    TFprincipal principal;
    principal.parametrosBanco = viaProxy;
    principal.sondaRede = [] { return true; };
    int encerrado = 0;
    principal.encerraPrograma = [&] { ++encerrado; };
    QSet<Tfreconectarrede*> janelas;
    int esperas = 0;
    QTimer vigia;
    vigia.setInterval(50);
    connect(&vigia, &QTimer::timeout, &vigia, [&] {
        bool aberta = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* j = qobject_cast<Tfreconectarrede*>(w); j && j->isVisible()) {
                aberta = true;
                if (!janelas.contains(j)) {
                    janelas.insert(j);
                    ++esperas;
                    QVERIFY(j->lblmsg->text().startsWith("FALHA NA CONEXÃO"));
                }
            }
        if (!aberta)
            janelas.clear(); // the next window may take the address of the last one
    });
    vigia.start();
    // The connection comes back a while after each cut.
    const auto cortaEVolta = [&] {
        proxy.corta();
        QTimer::singleShot(1500, [&proxy] { proxy.restaura(); });
    };

    auto d = mostra();
    QCOMPARE(foco(), QString("cbtipo"));
    enter();
    QTest::keyClicks(QApplication::focusWidget(), "20");
    // The account lookup on a cut connection: the wait window, not the client's English box.
    cortaEVolta();
    enter();
    QCOMPARE(esperas, 1);
    QVERIFY(sessao().ConexaoAtiva);
    QCOMPARE(encerrado, 0);
    QVERIFY(d->isVisible());
    QCOMPARE(d->ecodCliente->text(), QString("20"));
    // The lookup the cut interrupted was made again: the account's name and balance are shown.
    QCOMPARE(d->eNomeCliente->text(), QString("JOAO"));
    QVERIFY(!d->pnlTampaSaldo->isVisible());
    QCOMPARE(d->lbsituacao->text(), QString("Bloqueado"));
    semIngles(msg_);

    // The posting typed to the end; the connection cut again before "Sim".
    const auto volta = [&] { // the dialog active again once the wait window closed
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
    };
    volta();
    d->evalor->setFocus();
    QTest::keyClicks(d->evalor, "100");
    d->ehistorico->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "caixa");
    cortaEVolta();
    msg_.respostas << true;
    // Nothing seems to happen, so the cashier presses Enter again 300 ms later: it reaches the wait
    // window, whose "Sair" has the focus, and must not end the program.
    QString segundoEnterEm;
    QTimer::singleShot(300, [&] {
        QWidget* f = QApplication::focusWidget();
        segundoEnterEm = f ? f->objectName() : QString();
        if (f)
            QTest::keyClick(f, Qt::Key_Return);
    });
    enter();
    QCOMPARE(segundoEnterEm, QString("SpeedButton1"));
    QCOMPARE(encerrado, 0);
    QCOMPARE(esperas, 2);
    QVERIFY(!d->Gravado);
    QVERIFY(d->isVisible());
    QCOMPARE(d->evalor->text(), QString("100,00"));
    QCOMPARE(d->ehistorico->currentText(), QString("CAIXA"));
    semIngles(msg_);

    // Saved again once the connection is back: stored once.
    volta();
    d->ehistorico->setFocus();
    msg_.respostas << true;
    enter();
    QVERIFY2(d->Gravado, qPrintable(msg_.registros.isEmpty() ? QString() : msg_.ultimo().texto));
    semIngles(msg_);
    {
        db::Connection c;
        c.open(servidor.params(arquivo));
        db::Transaction t(c);
        db::Query q(t, "select count(*) as n from conta where codigo = '20' and valor = 100 and historico = 'CAIXA'");
        q.execute();
        QVERIFY(q.next());
        QCOMPARE(q.asInt("N"), 1);
        q.close();
        t.commit();
    }
    QCOMPARE(esperas, 2);

    // The reset for the next posting reads the day's closing price: cut, it is read again once the
    // connection is back, never passed over.
    {
        db::Connection c;
        c.open(servidor.params(arquivo));
        c.executeImmediate("update parametros set preco_fechamento = 321.45 where codempresa = '1'");
        c.close();
    }
    cortaEVolta();
    d->Incluir();
    QCOMPARE(esperas, 3);
    QCOMPARE(sessao().PrecoFechamento, D("321.45"));
    semIngles(msg_);
    d.reset();

    // A dialog opened on a preset account (as the account movement screen opens it) while the
    // connection is cut: the account is looked up again once it is back, its name shown.
    {
        TFlancClientes comConta;
        comConta.cboperacao->setCurrentIndex(0);
        comConta.ecodCliente->setText("20");
        cortaEVolta();
        comConta.show();
        QTRY_COMPARE_WITH_TIMEOUT(esperas, 4, 10000);
        QCOMPARE(comConta.eNomeCliente->text(), QString("JOAO"));
        QCOMPARE(encerrado, 0);
        semIngles(msg_);
    }

    // The account picker's own search, cut: made again, the accounts listed.
    {
        TFPesqCli picker;
        picker.SetTipoPesquisa("T");
        cortaEVolta();
        picker.BitBtn1->click();
        QCOMPARE(esperas, 5);
        QCOMPARE(picker.Tpessoas.count(), 1);
        semIngles(msg_);
    }

    // A code box of the kit, left with a new code while the connection is cut: the name once the
    // connection is back.
    {
        QWidget janela;
        auto* codigo = new QLineEdit(&janela);
        auto* nome = new QLineEdit(&janela);
        auto* depois = new QLineEdit(&janela);
        auto* layout = new QVBoxLayout(&janela);
        for (QWidget* w : {static_cast<QWidget*>(codigo), static_cast<QWidget*>(nome), static_cast<QWidget*>(depois)})
            layout->addWidget(w);
        new CodigoComNome(codigo, nome, [&] {
            TRetPessoa p;
            BuscaPessoa(DM(), codigo->text().trimmed(), FiltroPessoa::Todos, p);
            nome->setText(p.Nome);
            return !p.CodPessoa.isEmpty();
        });
        janela.show();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        codigo->setFocus();
        QTest::keyClicks(codigo, "20");
        cortaEVolta();
        QTest::keyClick(codigo, Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(esperas, 6, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(nome->text(), QString("JOAO"), 10000);
        semIngles(msg_);
    }
    dm.FechaConexoes();
    QVERIFY(AguardaTrabalhosReconexao(10000));
}

QTEST_MAIN(TstULancClientesRede)
#include "tst_ulancclientesrede.moc"
