// The shared input fields: a number or date field entered other than by a click takes what is
// typed over it; number fields refuse what their kind cannot hold, as typed or pasted; a date box
// cannot be left with a text that is no date.

#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/teclasformulario.h"
#include "support/scriptedmensagens.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

Q_DECLARE_METATYPE(TipoValor)

namespace {

Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

const QList<QPair<const char*, TipoValor>> tipos{
    {"Dinheiro", TipoValor::Dinheiro}, {"Peso", TipoValor::Peso},       {"Pureza", TipoValor::Pureza},
    {"Preco", TipoValor::Preco},       {"Fino", TipoValor::Fino},       {"Percentual", TipoValor::Percentual}};

// A small form as the dialogs build them: a field before, the number field, a field after,
// Enter walking them.
struct Formulario {
    QDialog janela;
    QLineEdit* antes;
    EditValor* valor;
    QLineEdit* depois;
    explicit Formulario(TipoValor tipo, bool focoNoValor = false) {
        auto* l = new QVBoxLayout(&janela);
        antes = new QLineEdit(&janela);
        valor = new EditValor(tipo, &janela);
        depois = new QLineEdit(&janela);
        l->addWidget(antes);
        l->addWidget(valor);
        l->addWidget(depois);
        valor->setObjectName("valor");
        valor->defineValor(Decimal(0));
        new TeclasFormulario(&janela, antes);
        (focoNoValor ? static_cast<QWidget*>(valor) : antes)->setFocus();
        janela.show();
        QApplication::setActiveWindow(&janela);
    }
};

} // namespace

class TstCampos : public QObject {
    Q_OBJECT

private slots:
    void dataEntradaPeloTecladoSubstitui_data();
    void dataEntradaPeloTecladoSubstitui();
    void valorEntradaSubstitui_data();
    void valorEntradaSubstitui();
    void valorRecusaAoDigitar_data();
    void valorRecusaAoDigitar();
    void valorVirgulaDoTecladoNumerico();
    void valorColadoFiltrado_data();
    void valorColadoFiltrado();
    void valorDefinidoComFocoSelecionado();
    void dataInvalidaAoSair_data();
    void dataInvalidaAoSair();
    void dataConfere();
};

// Every kind, entered every way but a click, takes "8" typed over its "0,00" as 8.
void TstCampos::valorEntradaSubstitui_data() {
    QTest::addColumn<TipoValor>("tipo");
    QTest::addColumn<QString>("como");
    for (const auto& [nome, tipo] : tipos)
        for (const char* como : {"tab", "backtab", "enter", "programa", "janela"})
            QTest::newRow(QByteArray(nome) + " " + como) << tipo << QString::fromLatin1(como);
}

void TstCampos::valorEntradaSubstitui() {
    QFETCH(TipoValor, tipo);
    QFETCH(QString, como);
    Formulario f(tipo, como == u"janela");
    QVERIFY(QTest::qWaitForWindowActive(&f.janela));
    if (como == u"tab") {
        QTest::keyClick(f.antes, Qt::Key_Tab);
    } else if (como == u"backtab") {
        f.depois->setFocus();
        QTest::keyClick(f.depois, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (como == u"enter") {
        QTest::keyClick(f.antes, Qt::Key_Return);
    } else if (como == u"programa") {
        f.valor->setFocus();
    }
    QTRY_COMPARE(QApplication::focusWidget(), f.valor);
    QTest::keyClicks(QApplication::focusWidget(), "8");
    QCOMPARE(f.valor->valor(), Decimal(8));
    QTest::keyClick(f.valor, Qt::Key_Tab);
    QCOMPARE(f.valor->valor(), Decimal(8));
}

// What the kind cannot hold is refused at the key, the rest of what is typed stays.
void TstCampos::valorRecusaAoDigitar_data() {
    QTest::addColumn<TipoValor>("tipo");
    QTest::addColumn<bool>("comSinal");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("valor");
    for (const auto& [nome, tipo] : tipos) {
        const QByteArray n(nome);
        const RegraValor r = regraValor(tipo);
        QTest::newRow(n + " letras") << tipo << false << "a5b0c" << "50" << "50";
        QTest::newRow(n + " menos") << tipo << false << "-50" << "50" << "50";
        QTest::newRow(n + " segunda virgula") << tipo << false << "1,2,3" << "1,23" << "1.23";
        const QString muitos(r.digitosInteiros + 1, u'9');
        QTest::newRow(n + " acima do maximo")
            << tipo << false << muitos << muitos.left(r.digitosInteiros) << muitos.left(r.digitosInteiros);
    }
    QTest::newRow("com sinal: menos no inicio") << TipoValor::Dinheiro << true << "-50" << "-50" << "-50";
    QTest::newRow("com sinal: menos no meio") << TipoValor::Dinheiro << true << "5-0" << "50" << "50";
    // Thousands points are shown, never typed: "9.2" is seen as 92 while typing, never read so in silence.
    QTest::newRow("ponto digitado") << TipoValor::Fino << false << "9.2" << "92" << "92";
}

// The keypad's decimal key types the decimal comma.
void TstCampos::valorVirgulaDoTecladoNumerico() {
    Formulario f(TipoValor::Fino);
    QVERIFY(QTest::qWaitForWindowActive(&f.janela));
    QTest::keyClick(f.antes, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_9, Qt::KeypadModifier);
    QTest::keyClick(QApplication::focusWidget(), '.', Qt::KeypadModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::KeypadModifier);
    QCOMPARE(f.valor->text(), QString("9,2"));
    QCOMPARE(f.valor->valor(), D("9.2"));
}

void TstCampos::valorRecusaAoDigitar() {
    QFETCH(TipoValor, tipo);
    QFETCH(bool, comSinal);
    QFETCH(QString, digitado);
    QFETCH(QString, texto);
    QFETCH(QString, valor);
    Formulario f(tipo);
    f.valor->defineComSinal(comSinal);
    QVERIFY(QTest::qWaitForWindowActive(&f.janela));
    QTest::keyClick(f.antes, Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), digitado);
    QCOMPARE(f.valor->text(), texto);
    QCOMPARE(f.valor->valor(), Decimal::fromString(valor));
}

// Pasted text loses what cannot be typed; what is still wrong is refused whole.
void TstCampos::valorColadoFiltrado_data() {
    QTest::addColumn<TipoValor>("tipo");
    QTest::addColumn<QString>("colado");
    QTest::addColumn<QString>("valor"); // empty: refused, the field keeps 0
    for (const auto& [nome, tipo] : tipos) {
        const QByteArray n(nome);
        QTest::newRow(n + " moeda e letras") << tipo << "R$ -1.234,5x" << "1234.5";
        QTest::newRow(n + " duas virgulas") << tipo << "1,2,3" << "";
        QTest::newRow(n + " longo demais") << tipo << QString(regraValor(tipo).digitosInteiros + 1, u'7') << "";
        QTest::newRow(n + " so letras") << tipo << "abc" << "";
        QTest::newRow(n + " ponto como decimal") << tipo << "9.2" << "";
        QTest::newRow(n + " milhares") << tipo << "12.345" << "12345";
    }
}

void TstCampos::valorColadoFiltrado() {
    QFETCH(TipoValor, tipo);
    QFETCH(QString, colado);
    QFETCH(QString, valor);
    Formulario f(tipo);
    QVERIFY(QTest::qWaitForWindowActive(&f.janela));
    QTest::keyClick(f.antes, Qt::Key_Tab);
    QApplication::clipboard()->setText(colado);
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Paste);
    QTest::keyClick(f.valor, Qt::Key_Tab);
    QVERIFY(!f.valor->hasFocus());
    QCOMPARE(f.valor->valor(), valor.isEmpty() ? Decimal(0) : Decimal::fromString(valor));
}

// A screen that fills the focused field (a looked-up price, the next entry's default) leaves it
// selected: the cashier's digits replace it.
void TstCampos::valorDefinidoComFocoSelecionado() {
    Formulario f(TipoValor::Preco);
    QVERIFY(QTest::qWaitForWindowActive(&f.janela));
    QTest::keyClick(f.antes, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.valor);
    f.valor->defineValor(D("312.5"));
    QTest::keyClicks(QApplication::focusWidget(), "300");
    QTest::keyClick(f.valor, Qt::Key_Return);
    QCOMPARE(f.valor->valor(), Decimal(300));
}

// A date box left with a text that is no date says so, takes the focus back with its text
// selected; an empty box may be left.
void TstCampos::dataInvalidaAoSair_data() {
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("como");
    QTest::addColumn<bool>("recusada");
    QTest::newRow("impossivel, Tab") << "31022026" << "tab" << true;
    QTest::newRow("impossivel, Enter") << "31022026" << "enter" << true;
    QTest::newRow("impossivel, Shift+Tab") << "31022026" << "backtab" << true;
    QTest::newRow("parcial, Tab") << "1203" << "tab" << true;
    QTest::newRow("vazia, Tab") << "" << "tab" << false;
    QTest::newRow("valida, Enter") << "28022026" << "enter" << false;
}

void TstCampos::dataInvalidaAoSair() {
    QFETCH(QString, digitado);
    QFETCH(QString, como);
    QFETCH(bool, recusada);
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    QDialog janela;
    auto* l = new QVBoxLayout(&janela);
    auto* antes = new QLineEdit(&janela);
    auto* data = new EditData(&janela);
    auto* depois = new QLineEdit(&janela);
    l->addWidget(antes);
    l->addWidget(data);
    l->addWidget(depois);
    new TeclasFormulario(&janela, antes);
    data->setFocus();
    janela.show();
    QApplication::setActiveWindow(&janela);
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    QCOMPARE(QApplication::focusWidget(), data);
    QTest::keyClicks(QApplication::focusWidget(), digitado);
    if (como == u"tab")
        QTest::keyClick(data, Qt::Key_Tab);
    else if (como == u"backtab")
        QTest::keyClick(data, Qt::Key_Backtab, Qt::ShiftModifier);
    else
        QTest::keyClick(data, Qt::Key_Return);
    QTest::qWait(20);
    if (!recusada) {
        QVERIFY(msg.registros.isEmpty());
        QVERIFY(!data->hasFocus());
        return;
    }
    QCOMPARE(msg.registros.size(), 1);
    QCOMPARE(msg.ultimo().texto, TextoComUsuario("Data inválida"));
    QCOMPARE(msg.ultimo().titulo, QString("Atenção"));
    QTRY_COMPARE(QApplication::focusWidget(), data);
    QCOMPARE(data->selectedText(), data->displayText());
    QVERIFY(data->invalida());
    QVERIFY(!data->data().isValid());
}

// Before a search or a save a screen asks the box: empty or a date passes, anything else is
// refused with the message and the box focused.
void TstCampos::dataConfere() {
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    EditData d;
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QVERIFY(d.vazio());
    QVERIFY(d.confere());
    QCOMPARE(QApplication::focusWidget(), &d);
    QTest::keyClicks(QApplication::focusWidget(), "31022026");
    QVERIFY(d.invalida());
    QVERIFY(!d.confere());
    QCOMPARE(msg.registros.size(), 1);
    // Refused, the box keeps the focus with its text selected: what is typed replaces it.
    QCOMPARE(d.selectedText(), d.displayText());
    QTest::keyClicks(QApplication::focusWidget(), "28022026");
    QVERIFY(d.confere());
    QCOMPARE(d.data(), QDate(2026, 2, 28));
    QCOMPARE(msg.registros.size(), 1);
}

void TstCampos::dataEntradaPeloTecladoSubstitui_data() {
    QTest::addColumn<QString>("como");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QDate>("esperada");
    QTest::newRow("Tab") << "tab" << "15022024" << QDate(2024, 2, 15);
    QTest::newRow("Shift+Tab") << "backtab" << "01122023" << QDate(2023, 12, 1);
    QTest::newRow("pelo programa") << "programa" << "31012025" << QDate(2025, 1, 31);
    // A click leaves the cursor where it falls: typing at the end of a full date changes nothing.
    QTest::newRow("clique no fim") << "clique" << "15022024" << QDate(2024, 3, 10);
}

void TstCampos::dataEntradaPeloTecladoSubstitui() {
    QFETCH(QString, como);
    QFETCH(QString, digitado);
    QFETCH(QDate, esperada);
    QWidget janela;
    auto* antes = new QLineEdit(&janela);
    auto* data = new EditData(&janela);
    auto* depois = new QLineEdit(&janela);
    auto* l = new QVBoxLayout(&janela);
    l->addWidget(antes);
    l->addWidget(data);
    l->addWidget(depois);
    data->defineData(QDate(2024, 3, 10));
    janela.show();
    QApplication::setActiveWindow(&janela);
    QVERIFY(QTest::qWaitForWindowActive(&janela));

    if (como == u"tab") {
        antes->setFocus();
        QTest::keyClick(antes, Qt::Key_Tab);
    } else if (como == u"backtab") {
        depois->setFocus();
        QTest::keyClick(depois, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (como == u"programa") {
        antes->setFocus();
        data->setFocus();
    } else {
        antes->setFocus();
        QTest::mouseClick(data, Qt::LeftButton, {}, QPoint(data->width() - 3, data->height() / 2));
    }
    QTRY_VERIFY(data->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), digitado);
    QCOMPARE(data->data(), esperada);
}

QTEST_MAIN(TstCampos)
#include "tst_campos.moc"
