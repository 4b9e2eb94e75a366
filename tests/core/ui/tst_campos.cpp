// The shared input fields: a number or date field entered other than by a click takes what is
// typed over it; number fields refuse what their kind cannot hold, as typed or pasted; a date box
// cannot be left with a text that is no date.

#include "core/formato.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/regrasentrada.h"
#include "core/ui/teclasformulario.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>
#include <functional>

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
        l->addWidget(new QLabel("&Valor:", &janela));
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

// A filter a screen puts on its own fields.
class FiltroDaTela : public QObject {
public:
    std::function<bool(QObject*, QEvent*)> trata;

protected:
    bool eventFilter(QObject* o, QEvent* e) override { return trata(o, e); }
};

// A screen built over the kit as the posting and closing dialogs are: "Fino" is reckoned from the
// value by the value's own Enter and F4 keys (a filter the screen puts on the field), by the
// focus leaving it, by the save button (Alt+G) and by a tool button that takes no focus.
struct TelaComFino {
    QDialog janela;
    QLineEdit* antes;
    EditValor* valor;
    QLineEdit* fino;
    QPushButton* gravar;
    QToolButton* ferramenta;
    FiltroDaTela filtro;
    int reckonings = 0;

    TelaComFino() {
        auto* l = new QVBoxLayout(&janela);
        antes = new QLineEdit(&janela);
        valor = new EditValor(TipoValor::Dinheiro, &janela);
        fino = new QLineEdit(&janela);
        gravar = new QPushButton("&Gravar", &janela);
        gravar->setAutoDefault(false);
        ferramenta = new QToolButton(&janela);
        ferramenta->setFocusPolicy(Qt::NoFocus);
        l->addWidget(antes);
        l->addWidget(new QLabel("&Valor:", &janela));
        l->addWidget(valor);
        l->addWidget(fino);
        l->addWidget(gravar);
        l->addWidget(ferramenta);
        new TeclasFormulario(&janela, antes);
        filtro.trata = [this](QObject*, QEvent* e) {
            if (e->type() != QEvent::KeyPress)
                return false;
            const int tecla = static_cast<QKeyEvent*>(e)->key();
            if (tecla != Qt::Key_Return && tecla != Qt::Key_F4)
                return false;
            reckona();
            fino->setFocus();
            return true;
        };
        valor->installEventFilter(&filtro);
        QObject::connect(qApp, &QApplication::focusChanged, &janela, [this](QWidget* de, QWidget* para) {
            if (de == valor && para != valor)
                reckona();
        });
        QObject::connect(gravar, &QPushButton::clicked, &janela, [this] { reckona(); });
        QObject::connect(ferramenta, &QToolButton::clicked, &janela, [this] { reckona(); });
        valor->defineValor(Decimal(500));
        fino->setText("1,67");
        antes->setFocus();
        janela.show();
        QApplication::setActiveWindow(&janela);
    }

    void reckona() {
        ++reckonings;
        try {
            fino->setText(ptbr::formata(valor->valor().divide(Decimal(300), 2), 2));
        } catch (const ValorIlegivel&) {
            fino->setText("lido ilegível");
        }
    }
};

// A screen that recomputes a field's neighbours only when the field is left changed, as the posting
// dialogs do: each leave inside the window notes whether the value differs from the value on entry.
struct TelaQueCompara {
    QDialog janela;
    QLineEdit* antes;
    EditValor* valor;
    QLineEdit* depois;
    int entradas = 0;   // entering rules the screen ran for the field
    QList<bool> saidas; // changed, on each leave

    explicit TelaQueCompara(bool escFechaNoValor = false) {
        auto* l = new QVBoxLayout(&janela);
        antes = new QLineEdit(&janela);
        valor = new EditValor(TipoValor::Dinheiro, &janela);
        depois = new QLineEdit(&janela);
        l->addWidget(antes);
        l->addWidget(new QLabel("&Valor:", &janela));
        l->addWidget(valor);
        l->addWidget(depois);
        new TeclasFormulario(&janela, escFechaNoValor ? static_cast<QWidget*>(valor) : antes);
        QObject::connect(valor, &EditValor::entrou, &janela, [this] { ++entradas; });
        QObject::connect(qApp, &QApplication::focusChanged, &janela, [this](QWidget* de, QWidget* para) {
            if (de == valor && para && para != valor && para->window() == &janela)
                saidas << valor->mudouDesdeEntrada();
        });
        valor->defineValor(Decimal(500));
        antes->setFocus();
        janela.show();
        QApplication::setActiveWindow(&janela);
    }
};

} // namespace

class TstCampos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstalaRegrasEntrada(); }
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
    void valorPontoDoTeclado_data();
    void valorPontoDoTeclado();
    void valorIlegivelNaoSai_data();
    void valorIlegivelNaoSai();
    void valorIlegivelAoGravar();
    void valorEntradaNaoVoltaComOFoco_data();
    void valorEntradaNaoVoltaComOFoco();
    void valorIlegivelEscDesfaz_data();
    void valorIlegivelEscDesfaz();
    void altNaoDigita_data();
    void altNaoDigita();
    void focoSelecionaTexto_data();
    void focoSelecionaTexto();
    void textoPostoAoEntrarSelecionado();
    void dataCliqueNoInicio();
    void valorMostradoInteiro_data();
    void valorMostradoInteiro();
    void totalMostraTextoInteiro();
    void nomeMostradoDoInicio();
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
// A minus where the kind takes no negative is said, once, and goes no further: the digits after
// it are typed over the field's text, selected again after the warning.
void TstCampos::valorRecusaAoDigitar_data() {
    QTest::addColumn<TipoValor>("tipo");
    QTest::addColumn<bool>("comSinal");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<bool>("avisaSinal");
    for (const auto& [nome, tipo] : tipos) {
        const QByteArray n(nome);
        const RegraValor r = regraValor(tipo);
        QTest::newRow(n + " letras") << tipo << false << "a5b0c" << "50" << "50" << false;
        QTest::newRow(n + " menos") << tipo << false << "-50" << "50" << "50" << true;
        QTest::newRow(n + " segunda virgula") << tipo << false << "1,2,3" << "1,23" << "1.23" << false;
        const QString muitos(r.digitosInteiros + 1, u'9');
        QTest::newRow(n + " acima do maximo")
            << tipo << false << muitos << muitos.left(r.digitosInteiros) << muitos.left(r.digitosInteiros) << false;
    }
    QTest::newRow("menos depois dos digitos") << TipoValor::Fino << false << "5-" << "5" << "5" << true;
    QTest::newRow("com sinal: menos no inicio") << TipoValor::Dinheiro << true << "-50" << "-50" << "-50" << false;
    QTest::newRow("com sinal: menos no meio") << TipoValor::Dinheiro << true << "5-0" << "50" << "50" << false;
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
    // The keypad's minus is a minus: refused with its warning where no negative goes.
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::KeypadModifier);
    QCOMPARE(msg.textosMostrados(), QStringList{TextoComUsuario("Valor: não aceita valor negativo")});
    QCOMPARE(f.valor->text(), QString("9,2"));
}

void TstCampos::valorRecusaAoDigitar() {
    QFETCH(TipoValor, tipo);
    QFETCH(bool, comSinal);
    QFETCH(QString, digitado);
    QFETCH(QString, texto);
    QFETCH(QString, valor);
    QFETCH(bool, avisaSinal);
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    Formulario f(tipo);
    f.valor->defineComSinal(comSinal);
    QVERIFY(QTest::qWaitForWindowActive(&f.janela));
    QTest::keyClick(f.antes, Qt::Key_Tab);
    const qsizetype menos = digitado.indexOf(u'-');
    QTest::keyClicks(QApplication::focusWidget(), digitado.left(menos < 0 ? digitado.size() : menos + 1));
    if (avisaSinal) {
        QCOMPARE(msg.textosMostrados(), QStringList{TextoComUsuario("Valor: não aceita valor negativo")});
        QCOMPARE(msg.ultimo().titulo, QString("Atenção"));
        QCOMPARE(QApplication::focusWidget(), f.valor);
        QCOMPARE(f.valor->selectedText(), f.valor->text());
        // The cashier, told, types the amount again.
        QTest::keyClicks(QApplication::focusWidget(), texto);
    } else {
        QVERIFY(msg.registros.isEmpty());
        if (menos >= 0)
            QTest::keyClicks(QApplication::focusWidget(), digitado.mid(menos + 1));
    }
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
        QTest::newRow(n + " moeda e letras") << tipo << "R$ 1.234,5x" << "1234.5";
        // Never stored without its sign: refused whole, with the warning of a minus typed.
        QTest::newRow(n + " negativo") << tipo << "R$ -1.234,5" << "";
        QTest::newRow(n + " duas virgulas") << tipo << "1,2,3" << "";
        QTest::newRow(n + " longo demais") << tipo << QString(regraValor(tipo).digitosInteiros + 1, u'7') << "";
        QTest::newRow(n + " so letras") << tipo << "abc" << "";
        QTest::newRow(n + " milhares") << tipo << "12.345" << "12345";
    }
}

void TstCampos::valorColadoFiltrado() {
    QFETCH(TipoValor, tipo);
    QFETCH(QString, colado);
    QFETCH(QString, valor);
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    Formulario f(tipo);
    QVERIFY(QTest::qWaitForWindowActive(&f.janela));
    QTest::keyClick(f.antes, Qt::Key_Tab);
    QApplication::clipboard()->setText(colado);
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Paste);
    const QStringList aviso{TextoComUsuario("Valor: não aceita valor negativo")};
    QCOMPARE(msg.textosMostrados(), colado.contains(u'-') ? aviso : QStringList{});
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

// A point typed on the main keyboard or pasted is read as pt-BR reads it: a thousands mark before
// a group of three digits; any other point leaves the text unreadable, refused when the field is
// left (named by its label), never read with its digits joined.
void TstCampos::valorPontoDoTeclado_data() {
    QTest::addColumn<TipoValor>("tipo");
    QTest::addColumn<bool>("colado");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("valor"); // empty: unreadable
    for (const bool colado : {false, true}) {
        const QByteArray c = colado ? "colado " : "digitado ";
        QTest::newRow(c + "9.2") << TipoValor::Dinheiro << colado << "9.2" << "";
        QTest::newRow(c + "1.234,56") << TipoValor::Dinheiro << colado << "1.234,56" << "1234.56";
        QTest::newRow(c + "1.234") << TipoValor::Fino << colado << "1.234" << "1234";
        QTest::newRow(c + "1.23") << TipoValor::Fino << colado << "1.23" << "";
    }
    QTest::newRow("digitado 12.3456 pureza") << TipoValor::Pureza << false << "12.3456" << "";
    QTest::newRow("digitado 1.234.567,8") << TipoValor::Dinheiro << false << "1.234.567,8" << "1234567.8";
    QTest::newRow("digitado ponto depois da virgula") << TipoValor::Dinheiro << false << "1,5.3" << "";
}

void TstCampos::valorPontoDoTeclado() {
    QFETCH(TipoValor, tipo);
    QFETCH(bool, colado);
    QFETCH(QString, texto);
    QFETCH(QString, valor);
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    Formulario f(tipo);
    QVERIFY(QTest::qWaitForWindowActive(&f.janela));
    QTest::keyClick(f.antes, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.valor);
    if (colado) {
        QApplication::clipboard()->setText(texto);
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::Paste);
    } else {
        QTest::keyClicks(QApplication::focusWidget(), texto);
    }
    QCOMPARE(f.valor->text(), texto);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(20);
    if (!valor.isEmpty()) {
        QVERIFY(msg.registros.isEmpty());
        QCOMPARE(QApplication::focusWidget(), f.depois);
        QCOMPARE(f.valor->valor(), Decimal::fromString(valor));
        return;
    }
    QCOMPARE(msg.textosMostrados(),
             QStringList{TextoComUsuario("Valor: valor inválido, use a vírgula para os decimais")});
    QTRY_COMPARE(QApplication::focusWidget(), f.valor);
    QCOMPARE(f.valor->text(), texto);
    QCOMPARE(f.valor->selectedText(), texto);
    // No screen reads a value out of it: a save is refused with the same words.
    QVERIFY(f.valor->ilegivel());
    try {
        (void)f.valor->valor();
        QFAIL("um texto ilegível foi lido como valor");
    } catch (const ValorIlegivel& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QString("Valor: valor inválido, use a vírgula para os decimais"));
    }
    // The comma typed over it is read, and the field is left without a word.
    QTest::keyClicks(QApplication::focusWidget(), QString(texto).replace(u'.', u','));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(20);
    QCOMPARE(QApplication::focusWidget(), f.depois);
    QCOMPARE(msg.registros.size(), 1);
    QVERIFY(!f.valor->ilegivel());
}

// A field holding a value, "9.2" typed over it: every way of leaving it is refused by the field
// itself, before any handler of the screen runs. The warning, the focus and the text stay, and
// "Fino" is not reckoned from a value nobody typed.
void TstCampos::valorIlegivelNaoSai_data() {
    QTest::addColumn<QString>("como");
    for (const char* como : {"enter", "tab", "backtab", "f4", "alt+g", "clique em outro campo",
                             "clique no botao", "clique sem foco", "programa"})
        QTest::newRow(como) << QString::fromLatin1(como);
}

void TstCampos::valorIlegivelNaoSai() {
    QFETCH(QString, como);
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    TelaComFino t;
    QVERIFY(QTest::qWaitForWindowActive(&t.janela));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), t.valor);
    QTest::keyClicks(QApplication::focusWidget(), "9.2");
    QCOMPARE(t.valor->text(), QString("9.2"));
    QWidget* foco = QApplication::focusWidget();
    if (como == u"enter")
        QTest::keyClick(foco, Qt::Key_Return);
    else if (como == u"tab")
        QTest::keyClick(foco, Qt::Key_Tab);
    else if (como == u"backtab")
        QTest::keyClick(foco, Qt::Key_Backtab, Qt::ShiftModifier);
    else if (como == u"f4")
        QTest::keyClick(foco, Qt::Key_F4);
    else if (como == u"alt+g")
        QTest::keyClick(foco, Qt::Key_G, Qt::AltModifier);
    else if (como == u"clique em outro campo")
        QTest::mouseClick(t.fino, Qt::LeftButton);
    else if (como == u"clique no botao")
        QTest::mouseClick(t.gravar, Qt::LeftButton);
    else if (como == u"clique sem foco")
        QTest::mouseClick(t.ferramenta, Qt::LeftButton);
    else
        t.fino->setFocus();
    QTest::qWait(20);
    QCOMPARE(msg.textosMostrados(),
             QStringList{TextoComUsuario("Valor: valor inválido, use a vírgula para os decimais")});
    QCOMPARE(msg.ultimo().titulo, QString("Atenção"));
    QCOMPARE(msg.ultimo().icone, Mensagens::Icone::Atencao);
    QCOMPARE(QApplication::focusWidget(), t.valor);
    QCOMPARE(t.valor->text(), QString("9.2"));
    QCOMPARE(t.valor->selectedText(), QString("9.2"));
    QCOMPARE(t.reckonings, 0);
    QCOMPARE(t.fino->text(), QString("1,67"));
    QVERIFY(t.janela.isVisible());
    // Typed with the comma, the same way leaves it and "Fino" follows.
    QTest::keyClicks(QApplication::focusWidget(), "900");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(msg.registros.size(), 1);
    QCOMPARE(t.fino->text(), QString("3,00"));
}

// A save that meets an unreadable field (a menu's command, which leaves no field) is refused with
// the field's warning, never an error box; while the field is typed into, what the screen reckons
// sees what can be read, and for an unreadable text the value on entry: never 0, nor the readable
// start "9" of "9.2".
void TstCampos::valorIlegivelAoGravar() {
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    TelaComFino t;
    QVERIFY(QTest::qWaitForWindowActive(&t.janela));
    QStringList lidos;
    QObject::connect(t.valor, &QLineEdit::textEdited, &t.janela, [&] {
        const auto v = t.valor->valorOpcional();
        lidos << (v ? ptbr::formata(*v, 2) : QString("nenhum"));
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "9.2");
    QCOMPARE(lidos, (QStringList{"9,00", "500,00", "500,00"}));
    try {
        (void)t.valor->valor();
        QFAIL("um texto ilegível foi lido como valor");
    } catch (const std::exception& e) {
        QVERIFY(MostraValorIlegivel(e));
    }
    QCOMPARE(msg.textosMostrados(),
             QStringList{TextoComUsuario("Valor: valor inválido, use a vírgula para os decimais")});
    QCOMPARE(msg.ultimo().titulo, QString("Atenção"));
    QCOMPARE(msg.ultimo().icone, Mensagens::Icone::Atencao);
    QTRY_COMPARE(QApplication::focusWidget(), t.valor);
    QCOMPARE(t.valor->selectedText(), QString("9.2"));
    QVERIFY(!MostraValorIlegivel(std::runtime_error("outro")));
}

// The field's value on entry is the value it held when the cashier entered it (500): the focus
// coming back to it from its own warning (a box that takes the activation, as on a desktop), or
// with its window, is no new entry: no entering rule runs, the refused text stays selected, and
// the value retyped is compared with 500 as the field is left.
void TstCampos::valorEntradaNaoVoltaComOFoco_data() {
    QTest::addColumn<QString>("recusa");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<bool>("mudou");
    for (const char* recusa : {"tab", "enter", "clique"}) {
        QTest::newRow(QByteArray(recusa) + ", o mesmo valor") << recusa << "500" << false;
        QTest::newRow(QByteArray(recusa) + ", outro valor") << recusa << "9" << true;
    }
    QTest::newRow("caixa da tela, sem recusa, outro valor") << "caixa" << "600" << true;
}

void TstCampos::valorEntradaNaoVoltaComOFoco() {
    QFETCH(QString, recusa);
    QFETCH(QString, digitado);
    QFETCH(bool, mudou);
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    CaixasTomamOFoco caixas(msg);
    TelaQueCompara t;
    QVERIFY(QTest::qWaitForWindowActive(&t.janela));
    QTest::keyClick(t.antes, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), t.valor);
    QCOMPARE(t.entradas, 1);
    QVERIFY(t.valor->entrouAgora());
    if (recusa == u"caixa") {
        // A box of the screen's own comes up over the field being typed into.
        QTest::keyClicks(t.valor, digitado);
        MsgAtencao("Aviso", "Atenção");
        QTRY_COMPARE(QApplication::activeWindow(), &t.janela);
    } else {
        QTest::keyClicks(t.valor, "9.2");
        if (recusa == u"tab")
            QTest::keyClick(t.valor, Qt::Key_Tab);
        else if (recusa == u"enter")
            QTest::keyClick(t.valor, Qt::Key_Return);
        else
            QTest::mouseClick(t.depois, Qt::LeftButton);
        QTRY_COMPARE(QApplication::activeWindow(), &t.janela);
        QCOMPARE(msg.registros.size(), 1);
        QCOMPARE(t.valor->text(), QString("9.2"));
        QCOMPARE(t.valor->selectedText(), QString("9.2"));
    }
    QTRY_COMPARE(QApplication::focusWidget(), t.valor);
    QTest::qWait(20);
    QCOMPARE(t.entradas, 1);
    QVERIFY(!t.valor->entrouAgora());
    QCOMPARE(t.valor->valorEntrada(), std::optional<Decimal>(Decimal(500)));
    QVERIFY(t.saidas.isEmpty());
    if (recusa != u"caixa")
        QTest::keyClicks(t.valor, digitado);
    QTest::keyClick(t.valor, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), t.depois);
    QCOMPARE(t.valor->valor(), Decimal::fromString(digitado));
    QCOMPARE(t.saidas, QList<bool>{mudou});
    QCOMPARE(msg.registros.size(), 1);
    // Entered again, the value it now holds is the one compared with.
    QTest::keyClick(t.depois, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(t.entradas, 2);
    QCOMPARE(t.valor->valorEntrada(), std::optional<Decimal>(Decimal::fromString(digitado)));
}

// Esc over an unreadable text is the cashier's cancel: no warning, the value on entry is shown
// again, and the key does what Esc does there (back one field, or close the window on its first).
void TstCampos::valorIlegivelEscDesfaz_data() {
    QTest::addColumn<bool>("fecha");
    QTest::newRow("volta um campo") << false;
    QTest::newRow("fecha a janela") << true;
}

void TstCampos::valorIlegivelEscDesfaz() {
    QFETCH(bool, fecha);
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    TelaQueCompara t(fecha);
    QVERIFY(QTest::qWaitForWindowActive(&t.janela));
    QTest::keyClick(t.antes, Qt::Key_Tab);
    QTest::keyClicks(t.valor, "1.5");
    QTest::keyClick(t.valor, Qt::Key_Escape);
    QVERIFY(msg.registros.isEmpty());
    QCOMPARE(t.valor->valor(), Decimal(500));
    QVERIFY(!t.valor->ilegivel());
    QCOMPARE(t.janela.isVisible(), !fecha);
    if (fecha) {
        QCOMPARE(t.janela.result(), int(QDialog::Rejected));
        return;
    }
    QCOMPARE(QApplication::focusWidget(), t.antes);
    QCOMPARE(t.valor->text(), QString("500,00"));
    QCOMPARE(t.saidas, QList<bool>{false});
}

// A key pressed with Alt inserts nothing into any box; a mnemonic of the window still works.
void TstCampos::altNaoDigita_data() {
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("texto") << "texto" << "ABC" << "ABC";
    QTest::newRow("maiusculas") << "maiusculo" << "JOSE" << "JOSE";
    QTest::newRow("valor") << "valor" << "12" << "12";
    QTest::newRow("data") << "data" << "1203" << "12/03/____";
    QTest::newRow("varias linhas") << "linhas" << "ABC" << "ABC";
    QTest::newRow("lista editavel") << "combo" << "SILVA" << "SILVA";
    QTest::newRow("numero") << "spin" << "12" << "12";
}

void TstCampos::altNaoDigita() {
    QFETCH(QString, caixa);
    QFETCH(QString, digitado);
    QFETCH(QString, esperado);
    QDialog janela;
    auto* l = new QVBoxLayout(&janela);
    QWidget* w = nullptr;
    std::function<QString()> texto;
    if (caixa == u"texto" || caixa == u"maiusculo") {
        auto* e = caixa == u"texto" ? new QLineEdit(&janela) : new EditMaiusculo(&janela);
        w = e;
        texto = [e] { return e->text(); };
    } else if (caixa == u"valor") {
        auto* e = new EditValor(TipoValor::Dinheiro, &janela);
        w = e;
        texto = [e] { return e->text(); };
    } else if (caixa == u"data") {
        auto* e = new EditData(&janela);
        w = e;
        texto = [e] { return e->displayText(); };
    } else if (caixa == u"linhas") {
        auto* e = new QPlainTextEdit(&janela);
        w = e;
        texto = [e] { return e->toPlainText(); };
    } else if (caixa == u"combo") {
        auto* c = new QComboBox(&janela);
        c->setEditable(true);
        w = c;
        texto = [c] { return c->currentText(); };
    } else {
        auto* sp = new QSpinBox(&janela);
        sp->setRange(0, 99999);
        sp->clear();
        w = sp;
        texto = [sp] { return sp->text(); };
    }
    l->addWidget(w);
    auto* sair = new QPushButton("&Sair", &janela);
    sair->setAutoDefault(false);
    l->addWidget(sair);
    int saidas = 0;
    connect(sair, &QPushButton::clicked, &janela, [&saidas] { ++saidas; });
    janela.show();
    QApplication::setActiveWindow(&janela);
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    w->setFocus();
    QTRY_VERIFY(w->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), digitado);
    QCOMPARE(texto(), esperado);
    // Alt+X and Alt+5 are no shortcut here: typed nothing.
    QTest::keyClick(QApplication::focusWidget(), 'x', Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), '5', Qt::AltModifier);
    QCOMPARE(texto(), esperado);
    // Alt+S is the button's mnemonic: pressed (the button's click animates first), nothing typed.
    QTest::keyClick(QApplication::focusWidget(), 's', Qt::AltModifier);
    QTRY_COMPARE(saidas, 1);
    QCOMPARE(texto(), esperado);
}

// A line box the focus lands on by the program or by its window coming back (a message box
// closed) selects its whole text: the code typed next replaces the old one. A click does not.
void TstCampos::focoSelecionaTexto_data() {
    QTest::addColumn<bool>("combo");
    QTest::addColumn<QString>("como");
    QTest::addColumn<QString>("esperado");
    for (const bool combo : {false, true}) {
        const QByteArray n = combo ? "lista editavel " : "texto ";
        QTest::newRow(n + "pelo programa") << combo << "programa" << "1002";
        QTest::newRow(n + "janela de volta") << combo << "janela" << "1002";
        QTest::newRow(n + "clique") << combo << "clique" << "10031002";
    }
}

void TstCampos::focoSelecionaTexto() {
    QFETCH(bool, combo);
    QFETCH(QString, como);
    QFETCH(QString, esperado);
    QDialog janela;
    auto* l = new QVBoxLayout(&janela);
    auto* outro = new QLineEdit(&janela);
    QWidget* codigo = nullptr;
    QLineEdit* linha = nullptr;
    if (combo) {
        auto* c = new QComboBox(&janela);
        c->setEditable(true);
        codigo = c;
        linha = c->lineEdit();
    } else {
        codigo = linha = new QLineEdit(&janela);
    }
    l->addWidget(outro);
    l->addWidget(codigo);
    linha->setText("1003");
    janela.show();
    QApplication::setActiveWindow(&janela);
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    if (como == u"programa") {
        outro->setFocus();
        codigo->setFocus();
    } else if (como == u"janela") {
        // The box held the focus, the cursor after its text, when a message box came up.
        codigo->setFocus();
        linha->deselect();
        linha->end(false);
        QDialog caixa;
        caixa.show();
        QApplication::setActiveWindow(&caixa);
        QVERIFY(QTest::qWaitForWindowActive(&caixa));
        caixa.close();
        QApplication::setActiveWindow(&janela);
        QVERIFY(QTest::qWaitForWindowActive(&janela));
    } else {
        outro->setFocus();
        QTest::mouseClick(linha, Qt::LeftButton, {}, QPoint(linha->width() - 3, linha->height() / 2));
    }
    QTRY_VERIFY(codigo->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), "1002");
    QCOMPARE(linha->text(), esperado);
}

// A text the screen puts into the box the focus has just entered (a history proposed from the
// amounts) is selected: what the cashier types replaces it. Once a key was typed there, a text the
// screen puts stays as it is placed.
void TstCampos::textoPostoAoEntrarSelecionado() {
    QDialog janela;
    auto* l = new QVBoxLayout(&janela);
    auto* antes = new QLineEdit(&janela);
    auto* historico = new QLineEdit(&janela);
    l->addWidget(antes);
    l->addWidget(historico);
    QObject::connect(qApp, &QApplication::focusChanged, &janela, [&](QWidget*, QWidget* para) {
        if (para == historico && historico->text().isEmpty())
            historico->setText("TRAVA - F. 2,00");
    });
    antes->setFocus();
    janela.show();
    QApplication::setActiveWindow(&janela);
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), historico);
    QCOMPARE(historico->selectedText(), QString("TRAVA - F. 2,00"));
    QTest::keyClicks(QApplication::focusWidget(), "SEGUNDO");
    QCOMPARE(historico->text(), QString("SEGUNDO"));
    historico->setText("X");
    QTest::keyClicks(QApplication::focusWidget(), "Y");
    QCOMPARE(historico->text(), QString("XY"));
}

// A click anywhere in an empty date box puts the cursor at its start: the date typed is whole.
void TstCampos::dataCliqueNoInicio() {
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* antes = new QLineEdit(&janela);
    auto* data = new EditData(&janela);
    l->addWidget(antes);
    l->addWidget(data);
    janela.show();
    QApplication::setActiveWindow(&janela);
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    for (const int x : {data->width() - 3, 12}) {
        data->clear();
        antes->setFocus();
        QTest::mouseClick(data, Qt::LeftButton, {}, QPoint(x, data->height() / 2));
        QTRY_VERIFY(data->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), "03102025");
        QCOMPARE(data->data(), QDate(2025, 10, 3));
    }
}

// Where a line edit draws its text: its contents less the style's frame, its text margins and the
// 2 pixels it keeps each side.
static int larguraDoTexto(const QLineEdit* e) {
    QStyleOptionFrame op;
    op.initFrom(e);
    op.rect = e->rect();
    op.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &op, e) : 0;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &op, e);
    const QMargins m = e->textMargins();
    return r.width() - m.left() - m.right() - 4;
}

// A number box left with the widest value of its column shows it whole, plain or through a mask,
// however narrow the layout would have made it: its first digit and its sign are never out of sight.
void TstCampos::valorMostradoInteiro_data() {
    QTest::addColumn<TipoValor>("tipo");
    QTest::addColumn<QString>("mascara");
    for (const auto& [nome, tipo] : tipos) {
        QTest::newRow(nome) << tipo << QString();
        QTest::newRow(QByteArray(nome) + " com mascara") << tipo << QStringLiteral("R$ ,0.00;-R$ ,0.00");
    }
}

void TstCampos::valorMostradoInteiro() {
    QFETCH(TipoValor, tipo);
    QFETCH(QString, mascara);
    QDialog janela;
    auto* l = new QHBoxLayout(&janela);
    auto* antes = new QLineEdit(&janela);
    auto* valor = new EditValor(tipo, &janela);
    valor->defineComSinal(true);
    valor->defineMascara(mascara);
    l->addWidget(antes);
    l->addWidget(valor);
    janela.resize(10, 10); // as narrow as the layout lets it
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    const RegraValor r = valor->regra();
    const Decimal maior = -Decimal::fromScaled(QString(r.digitosInteiros + r.casas, u'9').toLongLong(), r.casas);
    valor->setFocus();
    valor->defineValor(maior);
    antes->setFocus();
    QApplication::processEvents();
    const QString mostrado = valor->displayText();
    QVERIFY2(mostrado.startsWith(u'-'), qPrintable(mostrado));
    QVERIFY2(valor->fontMetrics().horizontalAdvance(mostrado) <= larguraDoTexto(valor),
             qPrintable(QStringLiteral("%1: %2 > %3")
                            .arg(mostrado)
                            .arg(valor->fontMetrics().horizontalAdvance(mostrado))
                            .arg(larguraDoTexto(valor))));
}

// A total shows the whole of whatever it is given, its minus sign first: a text wider than the box
// is drawn smaller, the box keeps its height, and a text that fits again has the box's own font.
void TstCampos::totalMostraTextoInteiro() {
    QWidget janela;
    auto* l = new QHBoxLayout(&janela);
    QLineEdit* total = CampoTotal("edvalorsaldo", &janela, 0);
    const QFont fonte = total->font();
    total->setFixedWidth(LarguraParaTexto(total, "- 9.999.999.999,99"));
    l->addWidget(total);
    total->setText("0,00");
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    const int altura = total->height();
    for (const QString t : {"- 10.000.000.000.099,99", "-% 9.999.999.999.899,99"}) {
        total->setText(t);
        QApplication::processEvents();
        QVERIFY2(total->fontMetrics().horizontalAdvance(t) <= larguraDoTexto(total),
                 qPrintable(QStringLiteral("%1: %2 > %3")
                                .arg(t)
                                .arg(total->fontMetrics().horizontalAdvance(t))
                                .arg(larguraDoTexto(total))));
        QVERIFY(total->font().pointSizeF() < fonte.pointSizeF());
        QCOMPARE(total->height(), altura);
        QCOMPARE(total->text(), t);
    }
    total->setText("- 1,00");
    QCOMPARE(total->font(), fonte);

    // Past the floor of the smaller font, the box grows.
    const QString enorme = QString(60, u'9');
    total->setMaximumWidth(QWIDGETSIZE_MAX);
    total->setMinimumWidth(0);
    total->setText(enorme);
    QApplication::processEvents();
    QTRY_VERIFY(total->fontMetrics().horizontalAdvance(enorme) <= larguraDoTexto(total));
}

// A name filled in by the program shows from its start, also when the same name is put again
// (a code box left a second time looks its code up again).
void TstCampos::nomeMostradoDoInicio() {
    QWidget janela;
    auto* l = new QHBoxLayout(&janela);
    auto* codigo = new QLineEdit(&janela);
    auto* nome = MostraInicio(new QLineEdit(&janela));
    nome->setFixedWidth(120);
    l->addWidget(codigo);
    l->addWidget(nome);
    codigo->setFocus();
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    const QString longo = "MARIA APARECIDA DOS SANTOS GUIMARÃES ALBUQUERQUE DE OLIVEIRA";
    for (int vez = 0; vez < 2; ++vez) {
        nome->setText(longo);
        QCOMPARE(nome->cursorPosition(), 0);
    }
}

QTEST_MAIN(TstCampos)
#include "tst_campos.moc"
