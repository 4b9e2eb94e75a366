// The focus highlight and pictures loaded from blobs.

#include "core/ui/carregaimagem.h"
#include "core/ui/focusmanager.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor Amarelo(0xFF, 0xFF, 0xA8);

QColor base(QWidget* w) { return w->palette().color(QPalette::Base); }

QByteArray imagem(const char* formato, QColor cor) {
    QImage i(4, 3, QImage::Format_RGB32);
    i.fill(cor);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    i.save(&buf, formato);
    return b;
}

} // namespace

class TstFocusManager : public QObject {
    Q_OBJECT

private slots:
    void destaque();
    void listaFechadaPintada();
    void botaoDeFerramentaPintado();
    void controleApagado();
    void molduraDoBotaoFocado();
    void botaoPlanoLevantado();
    void imagemDoBlob();
};

void TstFocusManager::destaque() {
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* edit = new QLineEdit;
    auto* combo = new QComboBox;
    combo->setEditable(true);
    auto* valor = new QDoubleSpinBox;
    auto* data = new QDateEdit;
    auto* memo = new QPlainTextEdit;
    auto* texto = new QTextEdit;
    auto* botao = new QPushButton("OK");
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo), static_cast<QWidget*>(valor),
                       static_cast<QWidget*>(data), static_cast<QWidget*>(memo), static_cast<QWidget*>(texto),
                       static_cast<QWidget*>(botao)})
        l->addWidget(w);
    edit->setObjectName("edit");
    QPalette propria = valor->palette();
    propria.setColor(QPalette::Text, Qt::darkBlue);
    valor->setPalette(propria); // a control with a palette of its own gets it back
    const QColor original = base(edit);

    TFocusManager fm(&janela, Amarelo);
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));

    edit->setFocus();
    QCOMPARE(fm.destacado(), edit);
    QCOMPARE(base(edit), Amarelo);

    botao->setFocus(); // to a button: the edit gets its colour back, nothing is painted
    QCOMPARE(fm.destacado(), nullptr);
    QCOMPARE(base(edit), original);
    QCOMPARE(base(botao), original);
    QVERIFY(!edit->testAttribute(Qt::WA_SetPalette));

    combo->lineEdit()->setFocus(); // the combo's own edit stands for the combo
    QCOMPARE(fm.destacado(), combo);
    QCOMPARE(base(combo), Amarelo);

    valor->setFocus();
    QCOMPARE(fm.destacado(), valor);
    QCOMPARE(base(combo), original);
    data->setFocus();
    QCOMPARE(fm.destacado(), data);
    QCOMPARE(valor->palette().color(QPalette::Text), QColor(Qt::darkBlue));
    QCOMPARE(base(valor), propria.color(QPalette::Base));

    for (QWidget* m : {static_cast<QWidget*>(memo), static_cast<QWidget*>(texto)}) {
        m->setFocus();
        QCOMPARE(fm.destacado(), nullptr);
        QVERIFY(base(m) != Amarelo);
    }
}

// A closed list (a combo the user cannot type in, such as a posting's "Tipo") is drawn with the
// button colour: the highlight must show on screen there too, and go when the focus leaves.
void TstFocusManager::listaFechadaPintada() {
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* lista = new QComboBox;
    lista->addItems({"Debito", "Credito"});
    auto* edit = new QLineEdit;
    l->addWidget(lista);
    l->addWidget(edit);
    TFocusManager fm(&janela, Amarelo);
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    // A point inside the box, right of the text and left of the arrow.
    const auto corNaTela = [lista] {
        const QImage img = lista->grab().toImage();
        return img.pixelColor(img.width() * 2 / 3, img.height() / 2);
    };
    const auto amarelado = [](QColor c) { return c.red() > 235 && c.green() > 235 && c.blue() < c.red() - 25; };

    lista->setFocus();
    QCOMPARE(fm.destacado(), lista);
    QVERIFY2(amarelado(corNaTela()), qPrintable(corNaTela().name()));
    edit->setFocus();
    QVERIFY2(!amarelado(corNaTela()), qPrintable(corNaTela().name()));
}

// A tool button ("...", a preview's page buttons) reached by Tab shows the highlight on its face,
// a flat one too; leaving it gives back the very same look. Push buttons keep their own frame, and
// a button under a style sheet (the ribbon) keeps the look the sheet gives it.
void TstFocusManager::botaoDeFerramentaPintado() {
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* edit = new QLineEdit;
    auto* reticencias = new QToolButton;
    reticencias->setText("...");
    auto* plano = new QToolButton;
    plano->setText("Carregar logo");
    plano->setAutoRaise(true);
    auto* ok = new QPushButton("OK");
    auto* folha = new QWidget;
    folha->setStyleSheet("QToolButton:focus { border: 1px dotted black; }");
    auto* daFolha = new QToolButton(folha);
    daFolha->setText("Aba");
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(reticencias),
                       static_cast<QWidget*>(plano), static_cast<QWidget*>(ok), folha})
        l->addWidget(w);
    for (QToolButton* b : {reticencias, plano, daFolha})
        b->setFocusPolicy(Qt::StrongFocus);
    TFocusManager fm(&janela, Amarelo);
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    // The face left of the text (a flat button's face is the window behind it until it stands raised).
    // The style tints a focused tool button's face with its focus frame: the yellow shows paler there.
    const auto corNaFace = [](QWidget* b) {
        const QImage img = b->grab().toImage();
        return img.pixelColor(4, img.height() / 2);
    };
    const auto amarelado = [](QColor c) {
        return c.red() > 215 && c.green() > 215 && c.blue() + 12 < qMin(c.red(), c.green());
    };

    edit->setFocus();
    const QImage reticenciasSemFoco = reticencias->grab().toImage();
    const QImage planoSemFoco = plano->grab().toImage();
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), reticencias);
    QCOMPARE(fm.destacado(), reticencias);
    QVERIFY2(amarelado(corNaFace(reticencias)), qPrintable(corNaFace(reticencias).name()));
    QTest::keyClick(reticencias, Qt::Key_Tab);
    QCOMPARE(fm.destacado(), plano);
    QVERIFY2(amarelado(corNaFace(plano)), qPrintable(corNaFace(plano).name()));
    QCOMPARE(reticencias->grab().toImage(), reticenciasSemFoco);

    QTest::keyClick(plano, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ok);
    QCOMPARE(fm.destacado(), nullptr);
    QVERIFY(plano->autoRaise());
    QCOMPARE(plano->grab().toImage(), planoSemFoco);
    QVERIFY(!amarelado(corNaFace(ok)));

    QTest::keyClick(ok, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), daFolha);
    QCOMPARE(fm.destacado(), nullptr);
    QVERIFY(!amarelado(corNaFace(daFolha)));
}

// A push button given the focus by the program (the login's password field hands it to "Acessar"
// on Enter), never by Tab or a click, shows the style's focus frame all the same.
void TstFocusManager::molduraDoBotaoFocado() {
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* senha = new QLineEdit;
    auto* acessar = new QPushButton("Acessar");
    l->addWidget(senha);
    l->addWidget(acessar);
    TFocusManager fm(&janela, Amarelo);
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    senha->setFocus(Qt::OtherFocusReason);
    const QImage semFoco = acessar->grab().toImage();
    acessar->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), acessar);
    QVERIFY(acessar->grab().toImage() != semFoco);
    senha->setFocus(Qt::OtherFocusReason);
    QCOMPARE(acessar->grab().toImage(), semFoco);
}

void TstFocusManager::controleApagado() {
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* edit = new QLineEdit;
    auto* outro = new QLineEdit;
    l->addWidget(edit);
    l->addWidget(outro);
    auto* fm = new TFocusManager(&janela, Amarelo);
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    edit->setFocus();
    QCOMPARE(fm->destacado(), edit);
    delete edit;
    QCOMPARE(fm->destacado(), nullptr);
    outro->setFocus();
    QCOMPARE(fm->destacado(), outro);
    delete fm; // the manager going first gives the colour back
    QVERIFY(base(outro) != Amarelo);
}

// A flat push button on a panel painted by a style sheet (the reconnection wait's "Sair") shows
// that it holds the focus: it stands raised, and flat again once the focus leaves.
void TstFocusManager::botaoPlanoLevantado() {
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* painel = new QWidget;
    painel->setObjectName("Panel1");
    painel->setStyleSheet("#Panel1 { background: white; }");
    auto* lp = new QVBoxLayout(painel);
    auto* outro = new QLineEdit;
    auto* sair = new QPushButton("Sair");
    sair->setFlat(true);
    lp->addWidget(outro);
    lp->addWidget(sair);
    l->addWidget(painel);
    TFocusManager fm(&janela, Amarelo);
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    outro->setFocus(Qt::OtherFocusReason);
    const QImage semFoco = sair->grab().toImage();
    QTest::keyClick(outro, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), sair);
    QVERIFY(!sair->isFlat());
    QVERIFY(sair->grab().toImage() != semFoco);
    QTest::keyClick(sair, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), outro);
    QVERIFY(sair->isFlat());
    QCOMPARE(sair->grab().toImage(), semFoco);
}

void TstFocusManager::imagemDoBlob() {
    QLabel rotulo;
    const QByteArray png = imagem("PNG", Qt::red);
    QVERIFY(png.startsWith("\x89PNG"));
    QVERIFY(LoadPictureFromBlob(png, rotulo));
    QCOMPARE(rotulo.pixmap().size(), QSize(4, 3));
    QCOMPARE(rotulo.pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));

    const QByteArray jpeg = imagem("JPEG", Qt::blue);
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    QVERIFY(LoadPictureFromBlob(jpeg, rotulo));
    QVERIFY(rotulo.pixmap().toImage().pixelColor(1, 1).blue() > 200);

    // A GIF and damaged bytes leave the picture as it was.
    const qint64 antes = rotulo.pixmap().cacheKey();
    QVERIFY(!LoadPictureFromBlob(QByteArray("GIF89a\x04\x00\x03\x00", 10), rotulo));
    QVERIFY(!LoadPictureFromBlob(QByteArray("\xFF\xD8garbage", 9), rotulo));
    QCOMPARE(rotulo.pixmap().cacheKey(), antes);

    QVERIFY(!LoadPictureFromBlob(QByteArray(), rotulo)); // empty: cleared
    QVERIFY(rotulo.pixmap().isNull());
    QVERIFY(LoadPictureFromBlob(png, rotulo));
    QVERIFY(!LoadPictureFromBlob(std::nullopt, rotulo)); // NULL or no row: cleared
    QVERIFY(rotulo.pixmap().isNull());
}

QTEST_MAIN(TstFocusManager)
#include "tst_focusmanager.moc"
