// The login window by keyboard on a real database; the wrong-password limit through the real
// message boxes, each closed by Enter as the user closes it.

#include "core/login.h"
#include "core/senhas.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/mensagensqt.h"
#include "core/ui/regrasentrada.h"
#include "shell/usenha.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Answers every modal message box that opens with Enter, as the cashier does, and keeps what
// each one said.
class FechaCaixas : public QObject {
public:
    QStringList textos;
    QStringList titulos;
    FechaCaixas() {
        timer_.setInterval(30);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == ultima_)
                return;
            ultima_ = box;
            textos << box->text();
            titulos << box->windowTitle();
            QWidget* alvo = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(alvo, Qt::Key_Return);
        });
        timer_.start();
    }

private:
    QTimer timer_;
    QPointer<QMessageBox> ultima_;
};

} // namespace

class TstUsenha : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstalaRegrasEntrada(); }
    void init() { sessao().limpa(); }
    void cleanup() { sessao().limpa(); }
    void janelaNova();
    void teclas();
    void acessoPorTeclado();
    void tresSenhasErradasEncerram();
    void duasErradasEACerta();
    void nomeDesconhecidoNaoEncerra();
    void novaAtivacaoReiniciaContagem();
    void senhaRedigitadaSubstitui();
    void nomeRedigitadoSubstitui();

private:
    struct Login {
        TestDatabase base;
        TDM dm;
        MensagensQt msg;
        QTemporaryDir pasta;
        std::unique_ptr<ServicoLogin> servico;
        std::unique_ptr<TFsenha> janela;
        int encerrou = 0;
    };
    // The login window of a database with CAIXA1 (password "certa"), shown and active.
    void abreLogin(Login& l);
    // Types the name and the password into the focused fields and presses Enter on "Acessar".
    void tenta(TFsenha& f, const QString& nome, const QString& senha);
};

void TstUsenha::abreLogin(Login& l) {
    l.base.executa(QString("insert into usuario (codempresa, codusuario, usuario, senha, ativo) "
                           "values ('1', '5', 'CAIXA1', '%1', 'S')").arg(HashSenha("certa")));
    l.dm.AbreConexoes(l.base.params());
    l.servico = std::make_unique<ServicoLogin>(l.dm, l.msg, l.pasta.filePath("ConfLocais.ini"), "AURUM");
    l.janela = std::make_unique<TFsenha>(*l.servico);
    l.janela->encerraPrograma = [&l] { ++l.encerrou; };
    l.janela->show();
    QVERIFY(QTest::qWaitForWindowActive(l.janela.get()));
    QTRY_VERIFY(l.janela->cbusuario->hasFocus());
}

void TstUsenha::tenta(TFsenha& f, const QString& nome, const QString& senha) {
    f.cbusuario->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.cbusuario));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QTest::keyClicks(QApplication::focusWidget(), nome);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.esenha));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), senha);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.btAcessar));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // the box opens and is answered
    // The window manager hands the activation back to the window once its box is gone (the
    // offscreen platform has none to do it).
    if (f.isVisible()) {
        f.activateWindow();
        QTRY_VERIFY(f.isActiveWindow());
    }
}

void TstUsenha::janelaNova() {
    TestDatabase base;
    TDM dm;
    dm.AbreConexoes(base.params());
    ScriptedMensagens msg;
    QTemporaryDir pasta;
    ServicoLogin servico(dm, msg, pasta.filePath("ConfLocais.ini"), "AURUM");
    TFsenha f(servico);
    f.lversao->setText("Tarvo Pro Versão : 1.2.3.4");
    QCOMPARE(f.windowTitle(), QString("Acesso ao sistema"));
    QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.esenha->maxLength(), 50);
    QCOMPARE(f.esenha->echoMode(), QLineEdit::Password);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.cbusuario->count(), 1);
    QCOMPARE(f.cbusuario->itemText(0), QString("ADMIN"));
    QVERIFY(f.btAcessar->isEnabled()); // before any typing, so an empty password can enter
    Digita(f.esenha, "  ");
    QVERIFY(!f.btAcessar->isEnabled());
    Digita(f.esenha, "a");
    QVERIFY(f.btAcessar->isEnabled());
}

void TstUsenha::teclas() {
    TestDatabase base;
    TDM dm;
    dm.AbreConexoes(base.params());
    ScriptedMensagens msg;
    QTemporaryDir pasta;
    ServicoLogin servico(dm, msg, pasta.filePath("ConfLocais.ini"), "AURUM");
    TFsenha f(servico);
    int encerrou = 0;
    f.encerraPrograma = [&] { ++encerrou; };
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTRY_VERIFY(f.cbusuario->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(f.esenha->hasFocus());
    QTest::keyClick(f.esenha, Qt::Key_Escape);
    QVERIFY(f.cbusuario->hasFocus());
    f.esenha->setFocus();
    QTest::keyClick(f.esenha, Qt::Key_Space);
    QTest::keyClick(f.esenha, Qt::Key_Return); // blank field: Enter does not reach "Acessar"
    QVERIFY(f.esenha->hasFocus());
    QTest::keyClick(f.esenha, Qt::Key_Escape);
    QVERIFY(f.cbusuario->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Rejected));
    QCOMPARE(encerrou, 1);
    QVERIFY(!sessao().DialogoConfirmado);
}

void TstUsenha::acessoPorTeclado() {
    TestDatabase base;
    base.executa(QString("insert into usuario (codempresa, codusuario, usuario, senha, ativo) "
                         "values ('1', '9', 'ADMIN', '%1', 'S')").arg(HashSenha("abc")));
    base.executa("insert into usuario (codempresa, codusuario, usuario, senha, ativo) "
                 "values ('1', '10', 'BEATRIZ', null, 'S')");
    TDM dm;
    dm.AbreConexoes(base.params());
    ScriptedMensagens msg;
    QTemporaryDir pasta;
    ServicoLogin servico(dm, msg, pasta.filePath("ConfLocais.ini"), "AURUM");
    TFsenha f(servico);
    int encerrou = 0;
    f.encerraPrograma = [&] { ++encerrou; };
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QCOMPARE(f.cbusuario->count(), 2);
    QTRY_VERIFY(f.cbusuario->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "ADM");
    QCOMPARE(f.cbusuario->currentText(), QString("ADMIN")); // completed from the list
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(f.esenha, "xyz");
    QTest::keyClick(f.esenha, Qt::Key_Return);
    QVERIFY(f.btAcessar->hasFocus());
    QTest::keyClick(f.btAcessar, Qt::Key_Return);
    QCOMPARE(msg.ultimo().texto, QString("Senha Inválida"));
    QVERIFY(f.esenha->hasFocus());
    QCOMPARE(f.esenha->text(), QString("xyz")); // the text stays
    f.esenha->clear();
    QTest::keyClicks(f.esenha, "abc");
    QTest::keyClick(f.esenha, Qt::Key_Return);
    QTest::keyClick(f.btAcessar, Qt::Key_Return);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QVERIFY(sessao().DialogoConfirmado);
    QCOMPARE(sessao().CodUsuario, QString("9"));
    QCOMPARE(encerrou, 0);
}

void TstUsenha::tresSenhasErradasEncerram() {
    Login l;
    abreLogin(l);
    FechaCaixas caixas;
    TFsenha& f = *l.janela;
    tenta(f, "CAIXA1", "errada1");
    tenta(f, "CAIXA1", "errada2");
    QVERIFY(f.isVisible());
    QCOMPARE(l.encerrou, 0);
    tenta(f, "CAIXA1", "errada3");
    QCOMPARE(caixas.textos, QStringList({"Senha Inválida", "Senha Inválida", "Acesso negado ao Sistema"}));
    QCOMPARE(caixas.titulos.last(), QString("Senha inválida"));
    QVERIFY(!f.isVisible());
    QCOMPARE(l.encerrou, 1);
    QVERIFY(!sessao().DialogoConfirmado);
}

void TstUsenha::duasErradasEACerta() {
    Login l;
    abreLogin(l);
    FechaCaixas caixas;
    TFsenha& f = *l.janela;
    tenta(f, "CAIXA1", "errada1");
    tenta(f, "CAIXA1", "errada2");
    tenta(f, "CAIXA1", "certa");
    QCOMPARE(caixas.textos, QStringList({"Senha Inválida", "Senha Inválida"}));
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QVERIFY(sessao().DialogoConfirmado);
    QCOMPARE(sessao().CodUsuario, QString("5"));
    QCOMPARE(l.encerrou, 0);
}

void TstUsenha::nomeDesconhecidoNaoEncerra() {
    Login l;
    abreLogin(l);
    FechaCaixas caixas;
    TFsenha& f = *l.janela;
    for (int i = 0; i < 4; ++i)
        tenta(f, "NINGUEM", "qualquer");
    // Unknown names leave the count of wrong passwords alone: two wrong ones still do not end it.
    tenta(f, "CAIXA1", "errada1");
    tenta(f, "CAIXA1", "errada2");
    QCOMPARE(caixas.textos, QStringList({"Usuário inválido", "Usuário inválido", "Usuário inválido",
                                         "Usuário inválido", "Senha Inválida", "Senha Inválida"}));
    QVERIFY(f.isVisible());
    QCOMPARE(l.encerrou, 0);
}

// The user leaving the window for another program and coming back starts the count again.
void TstUsenha::novaAtivacaoReiniciaContagem() {
    Login l;
    abreLogin(l);
    FechaCaixas caixas;
    TFsenha& f = *l.janela;
    tenta(f, "CAIXA1", "errada1");
    tenta(f, "CAIXA1", "errada2");
    QEvent sai(QEvent::WindowDeactivate);
    QApplication::sendEvent(&f, &sai);
    QEvent volta(QEvent::WindowActivate);
    QApplication::sendEvent(&f, &volta);
    tenta(f, "CAIXA1", "errada3");
    QCOMPARE(caixas.textos, QStringList({"Senha Inválida", "Senha Inválida", "Senha Inválida"}));
    QVERIFY(f.isVisible());
    QCOMPARE(l.encerrou, 0);
}

// After "Senha Inválida" the password box comes back with the wrong password selected: the right
// one typed again replaces it (appended, it would be refused too, and count towards the lockout).
void TstUsenha::senhaRedigitadaSubstitui() {
    Login l;
    abreLogin(l);
    FechaCaixas caixas;
    TFsenha& f = *l.janela;
    QTest::keyClicks(QApplication::focusWidget(), "CAIXA1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.esenha));
    QTest::keyClicks(QApplication::focusWidget(), "cerat");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // "Acessar": refused, the box closed by Enter
    QCOMPARE(caixas.textos, QStringList{"Senha Inválida"});
    f.activateWindow();
    QTRY_VERIFY(f.isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.esenha));
    QCOMPARE(f.esenha->selectedText(), QString("cerat"));
    QTest::keyClicks(QApplication::focusWidget(), "certa");
    QCOMPARE(f.esenha->text(), QString("certa"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(caixas.textos.size(), 1);
}

// After "Usuário inválido" the name box comes back with the refused name selected: the name typed
// again replaces it, and Enter goes on to the password (on "Acessar" it would only repeat the refusal).
void TstUsenha::nomeRedigitadoSubstitui() {
    Login l;
    abreLogin(l);
    FechaCaixas caixas;
    TFsenha& f = *l.janela;
    QTest::keyClicks(QApplication::focusWidget(), "CAIXA9");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), "certa");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // "Acessar": refused, the box closed by Enter
    QCOMPARE(caixas.textos, QStringList{"Usuário inválido"});
    f.activateWindow();
    QTRY_VERIFY(f.isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.cbusuario));
    QCOMPARE(f.cbusuario->lineEdit()->selectedText(), QString("CAIXA9"));
    QTest::keyClicks(QApplication::focusWidget(), "CAIXA1");
    QCOMPARE(f.cbusuario->currentText(), QString("CAIXA1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.esenha));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // the password kept: on to "Acessar"
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(caixas.textos.size(), 1);
}

QTEST_MAIN(TstUsenha)
#include "tst_usenha.moc"
