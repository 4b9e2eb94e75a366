// Dialogs open centred on their window every time (no drift when one is shown again), a dialog
// without a parent opens over the window the user works in, a message box opens over the window
// that asked, a dialog keeps the size it was closed with for the rest of the run, and a drop-down
// list opens under its box.

#include "core/ui/mensagensqt.h"
#include "core/ui/posicaodialogos.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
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
    QCOMPARE(posicoes[3], posicoes[1]);
    QCOMPARE(posicoes[2], posicoes[1]);
    // The window moved: the dialog follows it.
    janela_->move(20, 10);
    d.show();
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
        primeiro = d.size();
        d.resize(primeiro + QSize(120, 80));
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

QTEST_MAIN(TstPosicaoDialogos)
#include "tst_posicaodialogos.moc"
