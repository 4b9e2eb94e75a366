// Dialogs open centred on their window every time (no drift when one is shown again), a dialog
// without a parent opens over the window the user works in, a message box opens over the window
// that asked, centred at its final size however long its text, a dialog keeps the size it was
// closed with for the rest of the run, unless it was refused before it was ever drawn, and a
// drop-down list opens under its box.

#include "core/ui/mensagensqt.h"
#include "core/ui/posicaodialogos.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class DialogoTeste : public QDialog {
public:
    explicit DialogoTeste(QWidget* parent = nullptr) : QDialog(parent) {
        setObjectName("DialogoTeste");
        auto* v = new QVBoxLayout(this);
        v->addWidget(new QLineEdit(this));
    }
};

// The centre of `w` against the centre of `base` (frames included).
QPoint desvio(const QWidget* w, const QWidget* base) {
    return w->frameGeometry().center() - base->frameGeometry().center();
}

// Within half a frame: before its first showing a dialog's frame is not known yet.
bool centrado(const QWidget* w, const QWidget* base) {
    const QPoint d = desvio(w, base);
    return std::abs(d.x()) <= 12 && std::abs(d.y()) <= 12;
}

// A dialog that fills its content as it opens (an account's name) and may refuse to open: the
// check runs while it is being shown and closes it before it was ever drawn. Refused, it is left
// at whatever size it had on the way (on X the window manager had made it 147 pixels wide).
class DialogoRecusavel : public QDialog {
public:
    explicit DialogoRecusavel(bool recusa, QWidget* parent = nullptr) : QDialog(parent), recusa_(recusa) {
        setObjectName("DialogoRecusavel");
        auto* v = new QVBoxLayout(this);
        nome_ = new QLineEdit(this);
        nome_->setReadOnly(true);
        v->addWidget(nome_);
        v->addWidget(new QLineEdit(this));
    }

protected:
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        if (recusa_) {
            resize(minimumSizeHint());
            QTimer::singleShot(0, this, &QDialog::reject);
            return;
        }
        nome_->setText("00337 - GILBERTO ABRAÃO DA SILVA COMÉRCIO DE METAIS");
    }

private:
    bool recusa_;
    QLineEdit* nome_;
};

} // namespace

class TstPosicaoDialogos : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void centradoNoPaiSemDeriva();
    void semPaiSobreAJanelaAtiva();
    void caixaDeMensagemSobreQuemPerguntou();
    void guardaOTamanho();
    void listaSobASuaCaixa();
    void mensagemLongaCentrada();
    void recusadoAntesDeMostrarNaoGuardaTamanho();

private:
    std::unique_ptr<PosicaoDialogos> posicao_;
    std::unique_ptr<QWidget> janela_;
};

void TstPosicaoDialogos::init() {
    posicao_ = std::make_unique<PosicaoDialogos>();
    janela_ = std::make_unique<QWidget>();
    janela_->setGeometry(200, 150, 700, 500);
    janela_->show();
    janela_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(janela_.get()));
}

void TstPosicaoDialogos::cleanup() {
    janela_.reset();
    posicao_.reset();
}

void TstPosicaoDialogos::centradoNoPaiSemDeriva() {
    DialogoTeste d(janela_.get());
    QList<QPoint> posicoes;
    for (int vez = 0; vez < 4; ++vez) {
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(centrado(&d, janela_.get()));
        posicoes << d.pos();
        d.hide();
    }
    // The first showing too: before it the dialog's frame is not known yet, and a window manager
    // that frames it put it a half title bar higher than every later showing.
    QCOMPARE(posicoes[1], posicoes[0]);
    QCOMPARE(posicoes[2], posicoes[0]);
    QCOMPARE(posicoes[3], posicoes[0]);
    // The window moved: the dialog follows it.
    janela_->move(20, 10);
    // On an X display the window manager moves it a moment later.
    QTRY_COMPARE(janela_->frameGeometry().topLeft(), QPoint(20, 10));
    QTest::qWait(200);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY(centrado(&d, janela_.get()));
}

void TstPosicaoDialogos::semPaiSobreAJanelaAtiva() {
    DialogoTeste d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY(centrado(&d, janela_.get()));
}

void TstPosicaoDialogos::caixaDeMensagemSobreQuemPerguntou() {
    MensagensQt m;
    QWidget* pai = nullptr;
    bool noCentro = false;
    auto* t = new QTimer(this);
    t->setInterval(10);
    connect(t, &QTimer::timeout, this, [&, t] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            t->stop();
            pai = box->parentWidget();
            noCentro = centrado(box, janela_.get());
            box->accept();
        }
    });
    t->start();
    m.mostra(Mensagens::Icone::Atencao, "Senha Inválida", "Atenção");
    delete t;
    QCOMPARE(pai, janela_.get());
    QVERIFY(noCentro);
}

void TstPosicaoDialogos::guardaOTamanho() {
    QSize primeiro;
    {
        DialogoTeste d(janela_.get());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        primeiro = d.size();
        d.resize(primeiro + QSize(120, 80));
        QTest::qWait(20);
        d.hide();
    }
    DialogoTeste d(janela_.get());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.size(), primeiro + QSize(120, 80));
    QVERIFY(centrado(&d, janela_.get()));
    // A box sized by its text keeps its own size.
    QMessageBox box(QMessageBox::Information, "Atenção", "Curto", QMessageBox::Ok, janela_.get());
    box.show();
    const QSize natural = box.size();
    box.resize(natural + QSize(300, 200));
    box.hide();
    QMessageBox outra(QMessageBox::Information, "Atenção", "Curto", QMessageBox::Ok, janela_.get());
    outra.show();
    QCOMPARE(outra.size(), natural);
}

void TstPosicaoDialogos::listaSobASuaCaixa() {
    // A borderless box centred on the screen, as the login: Alt+Down opens the user list under its
    // box.
    QDialog d;
    d.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto* v = new QVBoxLayout(&d);
    v->setContentsMargins(120, 40, 20, 60);
    auto* combo = new QComboBox(&d);
    combo->setEditable(true);
    combo->addItems({"ADMIN", "MARIA"});
    v->addWidget(combo);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    combo->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    QWidget* lista = QApplication::activePopupWidget();
    QVERIFY(lista);
    const QRect caixa(combo->mapToGlobal(QPoint(0, 0)), combo->size());
    QCOMPARE(lista->geometry().left(), caixa.left());
    QVERIFY2(std::abs(lista->geometry().top() - caixa.bottom()) <= 2,
             qPrintable(QString("lista em %1, caixa embaixo em %2").arg(lista->geometry().top()).arg(caixa.bottom())));
    QVERIFY(d.geometry().contains(lista->geometry().topLeft()));

    // Where the window manager put the box somewhere else than Qt knows (an X display catches Qt
    // behind), the list follows the box, on the screen.
    const QPoint antes = lista->pos();
    PosicaoDialogos::acompanhaJanela(lista, &d, d.geometry().topLeft() + QPoint(40, -30));
    QCOMPARE(lista->pos(), antes + QPoint(40, -30));
    PosicaoDialogos::acompanhaJanela(lista, &d, d.geometry().topLeft());
    QCOMPARE(lista->pos(), antes + QPoint(40, -30));
    const QRect tela = d.screen()->availableGeometry();
    PosicaoDialogos::acompanhaJanela(lista, &d, tela.bottomRight());
    QVERIFY(tela.contains(lista->geometry()));
    lista->close();
}

void TstPosicaoDialogos::mensagemLongaCentrada() {
    // A long text makes the box wrap it narrower than it was first made: it stands centred over a
    // maximised window all the same.
    janela_->setGeometry(0, 0, 1366, 768);
    QTest::qWait(20);
    MensagensQt m;
    QString texto;
    while (texto.size() < 200)
        texto += "Falha ao gravar o back-up na pasta escolhida; ";
    texto.truncate(200);
    QPoint desvioFinal(9999, 9999);
    int largura = 0;
    auto* t = new QTimer(this);
    t->setInterval(10);
    connect(t, &QTimer::timeout, this, [&, t] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            t->stop();
            desvioFinal = desvio(box, janela_.get());
            largura = box->width();
            box->accept();
        }
    });
    t->start();
    m.mostra(Mensagens::Icone::Erro, texto, "Back-Up");
    delete t;
    QVERIFY2(largura < 1366, qPrintable(QString::number(largura)));
    QVERIFY2(std::abs(desvioFinal.x()) <= 12 && std::abs(desvioFinal.y()) <= 12,
             qPrintable(QString("%1,%2").arg(desvioFinal.x()).arg(desvioFinal.y())));
}

void TstPosicaoDialogos::recusadoAntesDeMostrarNaoGuardaTamanho() {
    // The size a dialog opens with when nothing is remembered.
    QSize cheio;
    {
        DialogoRecusavel d(false, janela_.get());
        d.setObjectName("DialogoRecusavelReferencia");
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::qWait(20);
        cheio = d.size();
    }
    {
        DialogoRecusavel d(true, janela_.get());
        QCOMPARE(d.exec(), int(QDialog::Rejected));
    }
    DialogoRecusavel d(false, janela_.get());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::qWait(20);
    QCOMPARE(d.size(), cheio);
}

// On the reference screen, 1366x768: the offscreen platform's own screen is 800x600, narrower
// than the window a message box is centred over.
int main(int argc, char** argv) {
    QTemporaryDir pasta;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QFile f(pasta.filePath("tela.json"));
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens": [{"name": "Tela", "x": 0, "y": 0, "width": 1366, "height": 768,
                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        f.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + f.fileName().toUtf8());
    }
    QApplication app(argc, argv);
    TstPosicaoDialogos t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_posicaodialogos.moc"
