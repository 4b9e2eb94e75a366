// The login window by keyboard on a real database.

#include "core/login.h"
#include "core/senhas.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/usenha.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TstUsenha : public QObject {
    Q_OBJECT

private slots:
    void init() { sessao().limpa(); }
    void cleanup() { sessao().limpa(); }
    void janelaNova();
    void teclas();
    void acessoPorTeclado();
};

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
    f.esenha->setText("  ");
    QVERIFY(!f.btAcessar->isEnabled());
    f.esenha->setText("a");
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
    f.cbusuario->setEditText(QString());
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

QTEST_MAIN(TstUsenha)
#include "tst_usenha.moc"
