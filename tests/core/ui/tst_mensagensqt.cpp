/*
 * Tests the Qt message service by driving its modal dialogs from a timer. Each test arms
 * quandoAbrir before the blocking call. The callback inspects the dialog that becomes active,
 * records its buttons, title, text, icon or echo mode, and closes it by a click, Escape, accept or
 * reject. Once the call returns, the test compares its result and the recorded values.
 */
#include "core/ui/mensagensqt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs `acao` on the modal dialog once it is shown.
void quandoAbrir(std::function<void(QWidget*)> acao) {
    // The timer has no parent; it deletes itself through deleteLater once it has found a dialog.
    // The 10 ms polling only fires while an event loop runs, which here is the modal loop of the
    // blocking call armed after it.
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, acao] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopping before the action runs means each quandoAbrir call acts on exactly one
            // dialog, even if the action closes it and another opens later.
            t->stop();
            t->deleteLater();
            acao(w);
        }
    });
    t->start();
}

// Collects the captions in the order QMessageBox::buttons returns them, so callers check
// membership and count rather than position.
QStringList textosDosBotoes(QMessageBox* box) {
    QStringList l;
    for (QAbstractButton* b : box->buttons())
        l << b->text();
    return l;
}

} // namespace

class TstMensagensQt : public QObject {
    Q_OBJECT

private slots:
    // An empty button name means the dialog is dismissed with Escape, which must count as "no",
    // the same as clicking "Não".
    void perguntaSimNao_data() {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("Sim") << "Sim" << true;
        QTest::newRow("Não") << "Não" << false;
        QTest::newRow("Esc") << QString() << false;
    }
    void perguntaSimNao() {
        QFETCH(QString, botao);
        QFETCH(bool, esperado);
        MensagensQt m;
        QStringList botoes;
        QString titulo, texto;
        QMessageBox::Icon icone = QMessageBox::NoIcon;
        // Captured by reference: the lambda runs inside pergunta's modal loop, so every local is
        // filled before pergunta returns. A QVERIFY failure in it only leaves the lambda, but the
        // failure is still recorded.
        quandoAbrir([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            botoes = textosDosBotoes(box);
            titulo = box->windowTitle();
            texto = box->text();
            icone = box->icon();
            if (botao.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == botao)
                    b->click();
        });
        QCOMPARE(m.pergunta("Confirma a exclusão?", "Atenção"), esperado);
        QCOMPARE(botoes.size(), 2);
        QVERIFY(botoes.contains("Sim"));
        QVERIFY(botoes.contains("Não"));
        QCOMPARE(titulo, QString("Atenção"));
        QCOMPARE(texto, QString("Confirma a exclusão?"));
        QCOMPARE(icone, QMessageBox::Question);
    }

    void mostraComIcone_data() {
        QTest::addColumn<int>("icone");
        QTest::addColumn<int>("esperado");
        QTest::newRow("erro") << int(Mensagens::Icone::Erro) << int(QMessageBox::Critical);
        QTest::newRow("atenção") << int(Mensagens::Icone::Atencao) << int(QMessageBox::Warning);
        QTest::newRow("informação") << int(Mensagens::Icone::Informacao) << int(QMessageBox::Information);
    }
    void mostraComIcone() {
        QFETCH(int, icone);
        QFETCH(int, esperado);
        MensagensQt m;
        // -1 matches no QMessageBox::Icon value, so the comparison fails if the dialog was never
        // seen.
        int visto = -1;
        QStringList botoes;
        quandoAbrir([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            visto = box->icon();
            botoes = textosDosBotoes(box);
            // mostra shows a single button (checked below), so clicking the first one closes it.
            box->buttons().first()->click();
        });
        m.mostra(Mensagens::Icone(icone), "Texto", "");
        QCOMPARE(visto, esperado);
        QCOMPARE(botoes.size(), 1);
    }

    // A short text must not make the box so narrow that the window manager cuts its caption: room
    // for the caption in a bold title font plus the title bar's icon and three buttons.
    void tituloInteiro_data() {
        QTest::addColumn<bool>("pergunta");
        QTest::newRow("aviso") << false;
        QTest::newRow("pergunta") << true;
    }
    void tituloInteiro() {
        QFETCH(bool, pergunta);
        MensagensQt m;
        int largura = 0, precisa = 0;
        quandoAbrir([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            QFont f = box->font();
            f.setBold(true);
            // The extra 120 px covers the title bar's icon and three buttons, on top of the
            // caption's width in bold.
            precisa = QFontMetrics(f).horizontalAdvance(box->windowTitle()) + 120;
            largura = box->width();
            // Escape closes both the warning and the yes/no box; only the width matters here.
            QTest::keyClick(box, Qt::Key_Escape);
        });
        if (pergunta)
            m.pergunta("Ok?", "Atenção");
        else
            m.mostra(Mensagens::Icone::Atencao, "Data inválida", "Atenção");
        QVERIFY2(largura >= precisa, qPrintable(QString("%1 < %2").arg(largura).arg(precisa)));
    }

    void pedeTexto() {
        MensagensQt m;
        QLineEdit::EchoMode modo = QLineEdit::Normal;
        quandoAbrir([&](QWidget* w) {
            auto* d = qobject_cast<QInputDialog*>(w);
            QVERIFY(d);
            modo = d->textEchoMode();
            d->setTextValue("segredo");
            d->accept();
        });
        QCOMPARE(m.pedeTexto("Senha", "Digite a senha", {}, true), std::optional<QString>("segredo"));
        QCOMPARE(modo, QLineEdit::Password);

        quandoAbrir([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        // Rejecting yields nullopt even though an initial text "x" was given, so cancelling is
        // distinguishable from an empty answer.
        QCOMPARE(m.pedeTexto("Nome", "Nome", "x"), std::nullopt);
    }
};

QTEST_MAIN(TstMensagensQt)
#include "tst_mensagensqt.moc"
