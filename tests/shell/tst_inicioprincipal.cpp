// The start-up end to end on the real screens: a fresh program folder, the login window driven by
// the keyboard, a stand-in company register, then the main window with its caption.

#include "core/abretela.h"
#include "core/inicio.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/inicioprincipal.h"
#include "shell/upesqcli.h"
#include "shell/uprincipal.h"
#include "shell/usenha.h"
#include "support/scriptedmensagens.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Runs `passo` on the login window as soon as it is shown modally.
void quandoLogin(std::function<void(TFsenha&)> passo) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    auto espera = std::make_shared<QElapsedTimer>(); // from the login window's first sight
    QObject::connect(timer, &QTimer::timeout, [timer, passo, espera] {
        auto* f = qobject_cast<TFsenha*>(QApplication::activeModalWidget());
        if (f && !espera->isValid())
            espera->start();
        if (f && espera->elapsed() > 30000) { // never ready: leave the login instead of hanging
            qWarning("login window: user list %d, focus %s", int(f->cbusuario->count()),
                     QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "none");
            timer->stop();
            timer->deleteLater();
            f->reject();
            return;
        }
        if (!f || !f->isVisible() || f->cbusuario->count() == 0)
            return;
        // A window shown while others come and go (the upgrade's wait window) may not be made
        // active by the offscreen platform on its own.
        if (QApplication::activeWindow() != f)
            QApplication::setActiveWindow(f);
        if (!f->cbusuario->hasFocus())
            return;
        timer->stop();
        timer->deleteLater();
        passo(*f);
        if (f->isVisible()) // a step went wrong: leave instead of hanging
            f->reject();
    });
    timer->start();
}

void escreveConf(const QString& pasta) {
    QFile f(pasta + "/ConfLocais.ini");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[BASEDADOS]\nIP=\nBASE=Dados.FDB\n");
}

// The control holding the focus (the combo's own edit counts as the combo).
QString foco(TFsenha& f) {
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return "none";
    if (w == f.cbusuario || w == f.cbusuario->lineEdit())
        return "cbusuario";
    return w->objectName();
}

AmbienteInicio ambiente(const QString& pasta) {
    AmbienteInicio a;
    a.pasta = pasta;
    a.usuarioSistema = "joana";
    a.terminal = "CAIXA01";
    a.executavel = pasta + "/TarvoPDV";
    a.versao = "9.8.7.6";
    return a;
}

} // namespace

class TstInicioPrincipal : public QObject {
    Q_OBJECT

private slots:
    void init() { sessao().limpa(); }
    void cleanup() {
        sessao().limpa();
        TFprincipal::limpaRegistros();
        RegistraCadastroEmpresaInicio({});
        RegistraAbreTela("FPesqOperador", {});
        RegistraAbreTela("Fcotacaomedia", {});
        RegistraAbreTela("SomenteAnalise", {});
    }
    void pastaNova_data();
    void pastaNova();
    void loginAbandonado();
};

void TstInicioPrincipal::pastaNova_data() {
    QTest::addColumn<QStringList>("argumentos");
    QTest::newRow("normal") << QStringList{};
    QTest::newRow("somente analise") << QStringList{"-SomenteAnalise"};
}

void TstInicioPrincipal::pastaNova() {
    QFETCH(QStringList, argumentos);
    const bool analise = !argumentos.isEmpty();
    db::prepareClientLibrary();
    QTemporaryDir pasta;
    escreveConf(pasta.path());
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    msg.textos << QString("segredo1") << QString("segredo1"); // ADMIN's first password, twice

    QStringList chamadas;
    RegistraCadastroEmpresaInicio([&](TFprincipal&, const QString& cod) {
        chamadas << "cadastro:" + cod;
        TDM& dm = DM();
        dm.ExecutaSQL("insert into empresa (codempresa, fantasia, razao, cnpj) "
                      "values (:c, 'LOJA TESTE', 'Loja Teste Ltda', '11.222.333/0001-81')",
                      {{"c", db::Value(cod)}});
        dm.trans().commit();
        return true;
    });
    RegistraAbreTela("FPesqOperador", [&](QWidget* pai, const QVariantMap&) {
        QVERIFY(qobject_cast<TFprincipal*>(pai));
        chamadas << "FPesqOperador";
    });
    RegistraAbreTela("Fcotacaomedia", [&](QWidget*, const QVariantMap&) { chamadas << "Fcotacaomedia"; });
    RegistraAbreTela("SomenteAnalise", [&](QWidget* pai, const QVariantMap&) {
        chamadas << QString("SomenteAnalise:") + (pai->isVisible() ? "principal visivel" : "principal oculta");
    });
    TFprincipal::registraRotina("MostraDataLancamento", [&](TFprincipal&) { chamadas << "MostraDataLancamento"; });

    QString titulo, versao;
    QStringList focos;
    quandoLogin([&](TFsenha& f) {
        titulo = f.windowTitle();
        versao = f.lversao->text();
        QTest::keyClicks(QApplication::focusWidget(), "AD"); // completed from the list
        focos << f.cbusuario->currentText();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        focos << foco(f);
        QTest::keyClick(f.esenha, Qt::Key_Return); // no password yet: Enter goes to "Acessar"
        focos << foco(f);
        QTest::keyClick(f.btAcessar, Qt::Key_Return);
    });

    TDM dm;
    {
        TFprincipal p;
        TelasPrincipal telas(p);
        telas.opcoesAtualizacao.pausaMs = 0;
        AmbienteInicio amb = ambiente(pasta.path());
        amb.argumentos = argumentos;
        SequenciaInicio inicio(dm, telas, amb);
        QCOMPARE(inicio.executa(),
                 analise ? SequenciaInicio::Resultado::Encerra : SequenciaInicio::Resultado::Principal);
        QCOMPARE(focos, (QStringList{"ADMIN", "esenha", "btAcessar"}));
        QCOMPARE(titulo, QString("Acesso ao sistema"));
        QCOMPARE(versao, QString("Tarvo Pro Versão : 9.8.7.6"));
        QCOMPARE(p.windowTitle(), QString("Tarvo PDV (Análise de Ouro) Versão : 9.8.7.6"));
        QCOMPARE(p.lblEmpresa->text(), QString("LOJA TESTE"));
        QCOMPARE(p.Panels[1]->text(), QString("ADMIN"));
        QVERIFY(p.Timer2->isActive());
        QVERIFY(FPesqCli() != nullptr);
        QCOMPARE(FPesqCli()->parent(), &p);
        QStringList esperadas{"cadastro:1", "MostraDataLancamento", "FPesqOperador", "Fcotacaomedia"};
        if (analise)
            esperadas << "SomenteAnalise:principal oculta";
        QCOMPARE(chamadas, esperadas);
        QCOMPARE(inicio.codigoSaida(), 0);
        QVERIFY(QFile::exists(pasta.filePath("Dados.FDB")));
        QVERIFY(QFile::exists(pasta.filePath("loading.gif")));
        QCOMPARE(sessao().NomeUsuario, QString("ADMIN"));
        QCOMPARE(msg.registros.size(), 2); // the new password and its confirmation, nothing else
        QCOMPARE(msg.registros[0].titulo, QString("Nova senha"));
        QCOMPARE(msg.registros[1].titulo, QString("Confirmação"));
    }
    QCOMPARE(FPesqCli(), nullptr); // went with the main window
    dm.FechaConexoes();
}

// Esc in the password field, then Esc in the user combo: the program ends without a box.
void TstInicioPrincipal::loginAbandonado() {
    db::prepareClientLibrary();
    QTemporaryDir pasta;
    escreveConf(pasta.path());
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    QStringList focos;
    quandoLogin([&](TFsenha& f) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        focos << foco(f);
        QTest::keyClick(f.esenha, Qt::Key_Escape);
        focos << foco(f);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        focos << (f.isVisible() ? "aberta" : "fechada");
    });
    TDM dm;
    TFprincipal p;
    TelasPrincipal telas(p);
    telas.opcoesAtualizacao.pausaMs = 0;
    SequenciaInicio inicio(dm, telas, ambiente(pasta.path()));
    QCOMPARE(inicio.executa(), SequenciaInicio::Resultado::Encerra);
    QCOMPARE(focos, (QStringList{"esenha", "cbusuario", "fechada"}));
    QCOMPARE(inicio.codigoSaida(), 0);
    QVERIFY(msg.registros.isEmpty());
    QVERIFY(!p.Timer2->isActive());
    QVERIFY(!sessao().DialogoConfirmado);
    dm.FechaConexoes();
}

QTEST_MAIN(TstInicioPrincipal)
#include "tst_inicioprincipal.moc"
