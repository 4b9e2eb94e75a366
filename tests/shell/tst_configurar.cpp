// The local configuration dialog: the FTP and text-ticket rules, the database file chooser, the
// refused port, passwords never shown and kept, and the menu switch applied to the main window.

#include "core/configuracaolocal.h"
#include "core/inifile.h"
#include "core/login.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/ribbon.h"
#include "shell/uconfigurar.h"
#include "core/ui/paginakit.h"
#include "shell/uprincipal.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Each slot gets a fresh folder with ConfLocais.ini holding a server, both passwords and the
// maker's FTP switch turned off. Slots that need the database open their own.
class TstConfigurar : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void regrasDasCaixas();
    void escolheBancoEGrava();
    void ftpAusenteDesmarcado();
    void recusaPorta();
    void dicasInteiras();
    void ribbonParaClassico();
    void codigoRecuperacao();

private:
    std::unique_ptr<QTemporaryDir> pasta_;
    ScriptedMensagens msg_;
    // Keeps msg_ installed as the message sink while it lives. cleanup resets it before clearing
    // the session.
    std::unique_ptr<MensagensInstaladas> instaladas_;
};

void TstConfigurar::init() {
    pasta_ = std::make_unique<QTemporaryDir>();
    QFile f(pasta_->filePath("ConfLocais.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The passwords are in the file so the slots can check that they are neither shown nor lost.
    f.write("[BASEDADOS]\nIP=10.0.0.5\nSENHA=guardada\n[FTP]\nENVIAFTPMONDREL=0\nSENHA=ftpguardada\n");
    f.close();
    sessao().limpa();
    sessao().PastaSistema = pasta_->path() + "/";
    // The Windows user names the per-user configuration file that the save writes.
    sessao().UsuarioWindows = "caixa";
    sessao().UtilizaMenuRibbon = "S";
    msg_.limpa();
    instaladas_ = std::make_unique<MensagensInstaladas>(msg_);
}

void TstConfigurar::cleanup() {
    instaladas_.reset();
    sessao().limpa();
}

void TstConfigurar::regrasDasCaixas() {
    TFconfigurar f;
    f.show();
    // Stored passwords are never shown.
    QVERIFY(f.edSenha->text().isEmpty());
    QVERIFY(f.edFtpSenha->text().isEmpty());
    QCOMPARE(f.edSenha->echoMode(), QLineEdit::Password);
    QCOMPARE(f.edServidor->text(), QString("10.0.0.5"));

    // FTP: the maker's account disables the own FTP fields and shows the client folder.
    QVERIFY(!f.chftpmondrel->isChecked());
    QVERIFY(f.edFtpServidor->isEnabled());
    QVERIFY(f.edPastaCliente->isHidden());
    // click() takes the user's signal path. Ticking the maker's account disables the own FTP
    // server and password and shows the client folder with its label.
    f.chftpmondrel->click();
    QVERIFY(!f.edFtpServidor->isEnabled());
    QVERIFY(!f.edFtpSenha->isEnabled());
    QVERIFY(!f.edPastaCliente->isHidden());
    QVERIFY(!f.lbPastaCliente->isHidden());
    f.chftpmondrel->click();
    QVERIFY(f.edFtpServidor->isEnabled());
    QVERIFY(f.edPastaCliente->isHidden());

    // Text tickets: no preview, no printer list, the print monitor offered.
    f.chTicketAnalizeTexto->setChecked(false);
    // Ticked first, so the check after the switch shows it cleared, not merely disabled.
    f.chVisualizar->setChecked(true);
    QVERIFY(f.chVisualizar->isEnabled());
    QVERIFY(f.cbImpressoraAnalize->isEnabled());
    QVERIFY(!f.chMonitorImp->isEnabled());
    // Text tickets untick and disable preview and the printer list, and enable the print monitor.
    f.chTicketAnalizeTexto->click();
    QVERIFY(!f.chVisualizar->isChecked());
    QVERIFY(!f.chVisualizar->isEnabled());
    QVERIFY(!f.cbImpressoraAnalize->isEnabled());
    QVERIFY(f.chMonitorImp->isEnabled());
}

void TstConfigurar::escolheBancoEGrava() {
    TFconfigurar f;
    // The queued path answers the file dialog that the chooser button opens.
    msg_.arquivos.enqueue("/dados/Loja.fdb");
    f.BitBtn3->click();
    QCOMPARE(f.edBanco->text(), QString("/dados/Loja.fdb"));
    // The client folder is shown for the maker's FTP only.
    QVERIFY(!f.chftpmondrel->isChecked());
    f.chftpmondrel->click();
    // Typed with slashes; the stored value read back below is 'loja'.
    Digita(f.edPastaCliente, "/loja/");
    f.chIniciaBot->setChecked(true);
    f.bGravar->click();
    QCOMPARE(f.result(), int(QDialog::Accepted));

    const Configuracao c(pasta_->path());
    const ConfiguracaoBanco b = LeConfiguracaoBanco(c);
    QCOMPARE(b.params.database, QString("/dados/Loja.fdb"));
    QCOMPARE(b.params.password, QString("guardada")); // the empty field kept it
    QCOMPARE(LeConfiguracaoFtp(c).Senha, QString("ftpguardada"));
    QCOMPARE(LeConfiguracaoFtp(c).PastaCliente, QString("loja"));
    // The installation file is left readable by neither group nor others.
    QVERIFY(!QFile::permissions(c.arquivoInstalacao()).testAnyFlags(QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The per-user switches went to the file and into the session at once.
    QCOMPARE(sessao().IniciaBotWhatsApp, QString("S"));
    QCOMPARE(IniFile(ArquivoConfiguracaoUsuario(pasta_->path(), "caixa")).leTexto(u"GERAL", u"INICIABOTWHATSAPP"),
             QString("S"));
}

void TstConfigurar::ftpAusenteDesmarcado() {
    // A file without the FTP switches: the dialog shows them unticked and a save keeps them off.
    QFile f(pasta_->filePath("ConfLocais.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Only the server is given in the FTP section.
    f.write("[BASEDADOS]\nIP=10.0.0.5\n[FTP]\nSERVIDOR=ftp.loja\n");
    f.close();
    TFconfigurar d;
    d.show();
    QVERIFY(!d.chEnviaFtp->isChecked());
    QVERIFY(!d.chftpmondrel->isChecked());
    d.bGravar->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const Configuracao c(pasta_->path());
    QVERIFY(!LeConfiguracaoFtp(c).EnviaFTP);
    QVERIFY(!LeConfiguracaoFtp(c).EnviaFTPMondrel);
    QVERIFY(!sessao().EnviaFTP);
    QVERIFY(!sessao().EnviaFTPMondrel);
    // The FTP server is still read into the session.
    QCOMPARE(sessao().FTPServidor, QString("ftp.loja"));
}

void TstConfigurar::recusaPorta() {
    TFconfigurar f;
    f.show();
    const QByteArray antes = IniFile(pasta_->filePath("ConfLocais.ini")).texto().toUtf8();
    // 70000 is above 65535, the largest TCP port.
    Digita(f.edPorta, "70000");
    f.bGravar->click();
    // One message refuses the port. The dialog stays open, focus goes back to the port field, and
    // the file is unchanged byte for byte.
    QCOMPARE(msg_.registros.size(), 1);
    QVERIFY(f.isVisible());
    // QTRY_COMPARE lets the event loop run until focus moves.
    QTRY_COMPARE(QApplication::focusWidget(), f.edPorta);
    QCOMPARE(IniFile(pasta_->filePath("ConfLocais.ini")).texto().toUtf8(), antes);
}

void TstConfigurar::ribbonParaClassico() {
    TestDatabase base;
    TDM dm;
    dm.AbreConexoes(base.params());
    sessao().CodEmpresa = "1";
    sessao().NomeUsuario = "ADMIN";
    sessao().ConexaoAtiva = true;

    TFprincipal p;
    p.show();
    // With UtilizaMenuRibbon 'S' from init, the ribbon shows and the classic menu is hidden.
    p.Menus_usuario();
    QVERIFY(p.RibbonMenu->isVisible());
    QVERIFY(!p.MainMenu1->isVisible());

    int chamadas = 0;
    // The dialog calls the first callback after a menu switch. The second is called for a style
    // change and fails the slot, since none happens here.
    TFconfigurar f(
        &p,
        [&] {
            ++chamadas;
            p.Menus_usuario();
        },
        [](int) { QFAIL("style change without a style change"); });
    f.chMenuRibbon->setChecked(false);
    f.bGravar->click();
    // The switch is applied exactly once, and the main window now shows the classic menu.
    QCOMPARE(chamadas, 1);
    QCOMPARE(sessao().UtilizaMenuRibbon, QString("N"));
    QVERIFY(p.MainMenu1->isVisible());
    QVERIFY(!p.RibbonMenu->isVisible());
}

void TstConfigurar::dicasInteiras() {
    TestDatabase base;
    TDM dm;
    dm.AbreConexoes(base.params());
    sessao().CodEmpresa = "1";
    sessao().NomeUsuario = "ADMIN";
    {
        TFconfigurar f; // a recovery code set: its longest hint
        f.show();
        Digita(f.edCodigoRecuperacao, "Rec-2026");
        f.bGravar->click();
    }
    TFconfigurar f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The dialog fits a screen 1366 pixels wide.
    QVERIFY(f.width() <= 1366);
    for (QLineEdit* e : {f.edServidor, f.edSenha, f.edCodigoRecuperacao}) {
        QVERIFY2(!e->placeholderText().isEmpty(), qPrintable(e->objectName()));
        // Each hint must fit its field's width, measured with the field's own font.
        QVERIFY2(LarguraParaTexto(e, e->placeholderText()) <= e->width(),
                 qPrintable(e->objectName() + ": " + QString::number(e->width())));
    }
    // The FTP password is on the second page. processEvents lets that page be laid out before its
    // width is read.
    f.PageControl1->setCurrentIndex(1);
    QApplication::processEvents();
    QVERIFY(!f.edFtpSenha->placeholderText().isEmpty());
    QVERIFY(LarguraParaTexto(f.edFtpSenha, f.edFtpSenha->placeholderText()) <= f.edFtpSenha->width());
}

void TstConfigurar::codigoRecuperacao() {
    TestDatabase base;
    TDM dm;
    dm.AbreConexoes(base.params());
    sessao().CodEmpresa = "1";
    const QString ini = pasta_->filePath("ConfLocais.ini");
    {
        sessao().NomeUsuario = "CAIXA";
        TFconfigurar f;
        f.show();
        QVERIFY(!f.edCodigoRecuperacao->isVisible()); // ADMIN only
    }
    sessao().NomeUsuario = "ADMIN";
    {
        TFconfigurar f;
        f.show();
        QVERIFY(f.edCodigoRecuperacao->isVisible());
        QCOMPARE(f.edCodigoRecuperacao->echoMode(), QLineEdit::Password);
        Digita(f.edCodigoRecuperacao, "Rec-2026");
        f.bGravar->click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
    }
    QVERIFY(CodigoRecuperacaoConfigurado(ini));
    // The stored form never contains the typed text.
    QVERIFY(!IniFile(ini).texto().contains("Rec-2026"));
    // Checking the code writes the 'used' audit row counted below.
    QVERIFY(ConfereCodigoRecuperacao(dm, ini, "Rec-2026", "teste"));
    {
        TFconfigurar f; // an empty field keeps the code
        f.bGravar->click();
    }
    QVERIFY(CodigoRecuperacaoConfigurado(ini));
    {
        TFconfigurar f; // blanks only switch it off
        Digita(f.edCodigoRecuperacao, "  ");
        f.bGravar->click();
    }
    QVERIFY(!CodigoRecuperacaoConfigurado(ini));
    db::Transaction t(base.conexao());
    db::Query q(t, "select count(*) as n from auditoria where operacao = 'CODIGO_RECUPERACAO'");
    q.execute();
    QVERIFY(q.next());
    QCOMPARE(q.asInt("N"), 3); // set, used, switched off
}

// The dialogs need a full QApplication.
QTEST_MAIN(TstConfigurar)
#include "tst_configurar.moc"
