// The upgrade at start-up: the wait window shows its texts and picture while a slow step runs
// on the worker's own connection and is gone afterwards; a failure comes out as one box and
// the start goes on.

#include "core/schema/atualizacaobd.h"
#include "core/ufuncoes.h"
#include "core/ui/uaguarde.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QFile>
#include <QMovie>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

namespace {

// Gathers every top-level widget that is a TFAguarde; the tests use it both to look at the wait
// window while it is up and to prove that none is left afterwards.
QList<TFAguarde*> janelasAguarde() {
    QList<TFAguarde*> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<TFAguarde*>(w))
            r << a;
    return r;
}

} // namespace

class TstUAguarde : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(pasta_.isValid());
        sessao().PastaSistema = pasta_.path() + '/';
        sessao().VersaoSistema = QStringLiteral("2.3.4.5");
    }

    void janelaDuranteUmPassoLento() {
        TestDatabase banco(true);
        {
            AtualizadorBD a(banco.conexao(), pasta_.path());
            // With the database at 58, the single step 59 configured below is the only one
            // pending.
            a.GravaVersaoBD(58);
        }
        ScriptedMensagens caixas;
        MensagensInstaladas instaladas(caixas);

        QStringList visto;
        bool animando = false;
        // Atomic because the step sets it and the timer on the main thread reads it.
        std::atomic<bool> noPasso = false;
        QTimer sonda;
        sonda.setInterval(20);
        connect(&sonda, &QTimer::timeout, this, [&] {
            // Samples only once the step has started and only the first time, so visto holds
            // exactly one reading of the two labels.
            if (!noPasso || !visto.isEmpty())
                return;
            const auto janelas = janelasAguarde();
            // Exactly one visible wait window is required; none, or two at once, leaves visto
            // empty and fails the comparison below.
            if (janelas.size() == 1 && janelas.first()->isVisible()) {
                visto << janelas.first()->lbmenssagem->text() << janelas.first()->lbversao->text();
                animando = janelas.first()->GIFViewer1->movie() &&
                           janelas.first()->GIFViewer1->movie()->state() == QMovie::Running;
            }
        });
        sonda.start();

        QWidget principal;
        // Disabled here so the check after the run shows that ExecutaAtualizacaoBD enables it
        // again.
        principal.setEnabled(false);
        OpcoesAtualizacaoBD o;
        o.pausaMs = 50;
        o.pastaPrograma = pasta_.path();
        // Replaces the step list with one step 59 that sleeps 400 ms, giving the 20 ms probe many
        // chances to find the window while the step runs.
        o.configura = [&](AtualizadorBD& a) {
            a.passos = {{59, [&](AtualizadorBD&) {
                             noPasso = true;
                             std::this_thread::sleep_for(std::chrono::milliseconds(400));
                         }}};
        };
        // visto can only be filled if events keep being handled while this call has not yet
        // returned.
        ExecutaAtualizacaoBD(banco.params(), &principal, o);
        sonda.stop();

        QCOMPARE(visto, (QStringList{"Atualizando Base de dados", "Versão : 2.3.4.5"}));
        QVERIFY(animando);
        // After the run the program folder holds loading.gif, the file behind the window's
        // picture.
        QVERIFY(QFile::exists(pasta_.filePath("loading.gif")));
        QVERIFY(janelasAguarde().isEmpty());
        QVERIFY(principal.isEnabled());
        QVERIFY(caixas.registros.isEmpty());
        AtualizadorBD a(banco.conexao(), pasta_.path());
        // Read back on a fresh connection: step 59 was recorded as the database version.
        QCOMPARE(a.LeVersaoBD(), 59);
    }

    // Another workstation holds the upgrade's lock (it prepares the same database): the window says
    // so while this one waits, and the start goes on without a box once it is done.
    void outraEstacaoPreparando() {
        TestDatabase banco(true);
        {
            AtualizadorBD a(banco.conexao(), pasta_.path());
            a.GravaVersaoBD(58);
        }
        // Gives the upgrade's lock a row to take; the other connection locks it next.
        banco.executa("INSERT INTO CONFIGURACOES (CODIGO) VALUES ('ATUALIZACAO')");
        db::Connection outra;
        outra.open(banco.params());
        // A second connection with an open transaction stands for the other workstation; the no-op
        // update below takes the row lock and keeps it until rollback.
        db::Transaction trava(outra);
        {
            db::Query q(trava, "UPDATE CONFIGURACOES SET VERSAODB = VERSAODB WHERE CODIGO = 'ATUALIZACAO'");
            q.execute();
        }
        ScriptedMensagens caixas;
        MensagensInstaladas instaladas(caixas);
        QString visto;
        QTimer sonda;
        sonda.setInterval(20);
        connect(&sonda, &QTimer::timeout, this, [&] {
            for (TFAguarde* a : janelasAguarde())
                if (a->isVisible() && a->lbmenssagem->text() == TextoOutraEstacaoPreparando && visto.isEmpty()) {
                    visto = a->lbmenssagem->text();
                    trava.rollback(); // the other workstation is done
                }
        });
        sonda.start();
        // Never a test that hangs: the lock goes after a while in any case.
        QTimer::singleShot(5000, this, [&] {
            if (trava.isActive())
                trava.rollback();
        });
        OpcoesAtualizacaoBD o;
        o.pausaMs = 0;
        o.pastaPrograma = pasta_.path();
        o.configura = [](AtualizadorBD& a) { a.passos = {{59, [](AtualizadorBD&) {}}}; };
        // No main window is given here; the run still completes.
        ExecutaAtualizacaoBD(banco.params(), nullptr, o);
        sonda.stop();
        QCOMPARE(visto, TextoOutraEstacaoPreparando);
        QVERIFY(caixas.registros.isEmpty());
        QVERIFY(janelasAguarde().isEmpty());
        AtualizadorBD a(banco.conexao(), pasta_.path());
        QCOMPARE(a.LeVersaoBD(), 59);
        // Closed last, after the version is read back, so the rolled-back transaction is done with
        // before the connection goes.
        outra.close();
    }

    void trabalhoComAguarde() {
        // The new database is made off the main thread while the window says so; an error of the
        // work comes back to the caller.
        QString visto;
        std::atomic<bool> trabalhando = false;
        QTimer sonda;
        sonda.setInterval(10);
        connect(&sonda, &QTimer::timeout, this, [&] {
            if (trabalhando && visto.isEmpty())
                for (TFAguarde* a : janelasAguarde())
                    if (a->isVisible())
                        visto = a->lbmenssagem->text();
        });
        sonda.start();
        // The window shows the given text while the lambda runs; the probe reads it only after the
        // work has begun.
        ExecutaComAguarde("Criando Base de dados", [&] {
            trabalhando = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        });
        QCOMPARE(visto, QString("Criando Base de dados"));
        QVERIFY(janelasAguarde().isEmpty());
        // The work's exception reaches the caller unchanged, and the next check shows that the
        // window is gone on that path too.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ExecutaComAguarde("Criando Base de dados", [] {
                                     throw std::runtime_error("disco cheio");
                                 }));
        QVERIFY(janelasAguarde().isEmpty());
    }

    void falhaMostraUmaCaixa() {
        TestDatabase banco(true);
        {
            AtualizadorBD a(banco.conexao(), pasta_.path());
            // At 57, both configured steps are pending: 58 succeeds and 59 throws.
            a.GravaVersaoBD(57);
        }
        ScriptedMensagens caixas;
        MensagensInstaladas instaladas(caixas);
        OpcoesAtualizacaoBD o;
        o.pausaMs = 0;
        o.pastaPrograma = pasta_.path();
        o.configura = [](AtualizadorBD& a) {
            a.passos = {{58, [](AtualizadorBD&) {}},
                        {59, [](AtualizadorBD&) { throw db::Error(QStringLiteral("tabela ocupada")); }}};
        };
        ExecutaAtualizacaoBD(banco.params(), nullptr, o);
        QCOMPARE(caixas.registros.size(), 1);
        // The box text is the fixed prefix, a CR LF, then the db::Error message; the box has no
        // caption.
        QCOMPARE(caixas.ultimo().texto, QStringLiteral("Erro ao atualizar banco de dados:\r\ntabela ocupada"));
        QCOMPARE(caixas.ultimo().titulo, QString());
        QVERIFY(janelasAguarde().isEmpty());
        AtualizadorBD a(banco.conexao(), pasta_.path());
        // The version stays at 58: the step that succeeded is kept although the next one failed.
        QCOMPARE(a.LeVersaoBD(), 58);
    }

private:
    QTemporaryDir pasta_;
};

QTEST_MAIN(TstUAguarde)
#include "tst_uaguarde.moc"
