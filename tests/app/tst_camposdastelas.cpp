// Every screen the program can open, opened offscreen on a fresh database: each editable line edit
// is a field of the kit (numbers EditValor, dates EditData) or a text box limited to its column's
// size (or marked as saved into no column). A screen built with a plain box for a number, a date
// or an unlimited text fails here, named by screen and object name. Each editable box is also
// typed into: Alt+S types no "S" into it, and a number field holding a value keeps the point typed
// on the main keyboard ("9.2" is never shown or read as 92) and refuses Enter and Tab itself, with
// its warning, before any handler of the screen changes another box; the focus coming back from
// the warning leaves the refused text as typed; and the value retyped then leaves the screen as
// the same value typed plainly does. A minus typed is kept where the field takes negatives and
// refused with its warning elsewhere, never dropped. Every number box shown is wide enough for
// the widest value of its column.

#include "app/registrotelas.h"
#include "core/abretela.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/regrasentrada.h"
#include "accounts/ulancclientes.h"
#include "accounts/ulanczerarconta.h"
#include "accounts/ulistafechvenda.h"
#include "accounts/umovimentoprecovenda.h"
#include "core/ui/gerarplanilha.h"
#include "core/ui/uftpdownload.h"
#include "gold/UFanaliselacavulco.h"
#include "gold/uanlizecotacao.h"
#include "gold/uconferencia_analize.h"
#include "gold/ucotacao.h"
#include "gold/ulancfechamento.h"
#include "gold/ulancmanutencaoconta.h"
#include "gold/ulanctickets.h"
#include "payorders/pesqop.h"
#include "payorders/pesqopfavorecidos.h"
#include "payorders/pesqopficha.h"
#include "payorders/pesqopliquidacao.h"
#include "payorders/servicosop.h"
#include "shell/udatalanc.h"
#include "shell/upesqcli.h"
#include "shell/uprincipal.h"
#include "whatsapp/uwappcontato.h"
#include "whatsapp/uwappcontatoincluir.h"
#include "whatsapp/uwappmensagem.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/telasdoprograma.h"
#include "support/testdatabase.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QSize TelaDeReferencia{1366, 768};

// The path of object names from the screen down to `w`, for a reader to find the box.
QString caminho(const QWidget* w, const QWidget* tela) {
    QStringList nomes;
    for (const QWidget* p = w; p && p != tela; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(u"qt_"))
            nomes.prepend(p->objectName());
    return nomes.isEmpty() ? QStringLiteral("(sem nome, %1)").arg(QString::fromLatin1(w->metaObject()->className()))
                           : nomes.join(u'/');
}

// What is wrong with `e` as an entry field, or an empty text.
QString falhaDoCampo(const QLineEdit* e) {
    if (e->isReadOnly())
        return {};
    // Date, time and spin boxes check and bound their own text.
    if (qobject_cast<const QAbstractSpinBox*>(e->parentWidget()))
        return {};
    if (qobject_cast<const EditValor*>(e) || qobject_cast<const EditData*>(e) || SemColuna(e))
        return {};
    if (e->inputMask().contains(u'/'))
        return QStringLiteral("data numa caixa de texto (use EditData)");
    static const QRegularExpression numero(QStringLiteral(R"(^-?[0-9.]*,[0-9]+$)"));
    if (numero.match(e->text()).hasMatch())
        return QStringLiteral("número numa caixa de texto (use EditValor)");
    if (e->maxLength() == QLineEdit().maxLength())
        return QStringLiteral("texto sem o tamanho da coluna (LimitaAoCampo, setMaxLength ou MarcaSemColuna)");
    return {};
}

} // namespace

class TstCamposDasTelas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void camposDoKit();

private:
    void examina(QWidget* tela, const QString& nome);
    void digitaNasCaixas(QWidget* tela, const QString& qual);
    void examinaJanelasNovas(const QString& nome);

    ScriptedMensagens msg_;
    AmbienteDasTelas ambiente_; // after msg_: its message boxes are msg_'s
    QStringList falhas_;
    QStringList naoAbertas_;
    QSet<QWidget*> vistas_;
    int sinaisTentados_ = 0;
};

void TstCamposDasTelas::initTestCase() {
    InstalaRegrasEntrada();
    ambiente_.abre(msg_);
}

void TstCamposDasTelas::cleanupTestCase() {
    ambiente_.fecha();
}

void TstCamposDasTelas::examina(QWidget* tela, const QString& nome) {
    if (!tela || vistas_.contains(tela))
        return;
    vistas_.insert(tela);
    // A later window may be made at the same address.
    connect(tela, &QObject::destroyed, this, [this, tela] { vistas_.remove(tela); });
    const QString qual = QStringLiteral("%1 (%2)").arg(nome, tela->objectName());
    for (QLineEdit* e : tela->findChildren<QLineEdit*>())
        if (const QString f = falhaDoCampo(e); !f.isEmpty())
            falhas_ << QStringLiteral("%1: %2: %3").arg(qual, caminho(e, tela), f);
    // A maximised screen is measured on the reference screen (the offscreen one is smaller). With
    // its number boxes as wide as their values, every window still fits that screen.
    if (tela->isWindow() && tela->isMaximized()) {
        tela->showNormal();
        tela->setGeometry(QRect(QPoint(0, 0), TelaDeReferencia));
        QApplication::processEvents();
    }
    if (const int minimo = tela->minimumSizeHint().width();
        tela->isWindow() && minimo > TelaDeReferencia.width())
        falhas_ << QStringLiteral("%1: mais larga que a tela (%2 px)").arg(qual).arg(minimo);
    for (EditValor* v : tela->findChildren<EditValor*>())
        if (const int precisa = LarguraParaTexto(v, v->textoMaisLargo());
            v->isVisible() && precisa > v->width())
            falhas_ << QStringLiteral("%1: %2: corta \"%3\" (%4 px de %5)")
                           .arg(qual, caminho(v, tela), v->textoMaisLargo())
                           .arg(v->width())
                           .arg(precisa);
    digitaNasCaixas(tela, qual);
}

namespace {

// The text a box shows, whatever its kind.
QString textoDaCaixa(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->displayText();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return t->toPlainText();
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return s->text();
    return {};
}

bool caixaEditavel(const QWidget* w) {
    if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
        return false;
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return !e->isReadOnly() && !qobject_cast<const QComboBox*>(e->parentWidget()) &&
               !qobject_cast<const QAbstractSpinBox*>(e->parentWidget());
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->isEditable();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return !p->isReadOnly();
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return !t->isReadOnly();
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return !s->isReadOnly();
    return false;
}

} // namespace

// What every box of `tela` but `exceto` shows, to tell whether a handler of the screen ran.
QStringList textosDasCaixas(const QWidget* tela, const QWidget* exceto) {
    QStringList l;
    for (const QWidget* w : tela->findChildren<QWidget*>())
        if (w != exceto && (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
                            qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPlainTextEdit*>(w)))
            l << caminho(w, tela) + u'=' + textoDaCaixa(w);
    return l;
}

// Each editable box of `tela` in turn, as the cashier reaches it: Alt+S (the registers' "Sair",
// no shortcut on most screens) types no "S"; a number field holding a value (12,34, typed over
// and left with Tab first, to see what the screen makes of it), typed "9.2", shows the point and
// refuses Enter and Tab itself: its warning (a box that takes the activation, as on a desktop),
// the focus and the text stay selected as the focus comes back, and no other box of the screen
// changes (no handler of the screen read it as 0, as no value or as its readable start "9", and
// none took the focus coming back for a new entry). Then 12,34 retyped and left with Tab leaves
// every box as the same value typed plainly did. A box the screen moves away from as it is
// entered, and a screen that Alt+S or Tab closes, are left.
void TstCamposDasTelas::digitaNasCaixas(QWidget* tela, const QString& qual) {
    QPointer<QWidget> janela(tela);
    QList<QPointer<QWidget>> caixas;
    for (QWidget* w : tela->findChildren<QWidget*>())
        if (caixaEditavel(w))
            caixas << w;
    if (caixas.isEmpty())
        return;
    tela->activateWindow();
    QApplication::setActiveWindow(tela);
    for (const QPointer<QWidget>& w : std::as_const(caixas)) {
        if (!janela || !janela->isVisible() || !w || !caixaEditavel(w))
            continue;
        if (QApplication::activeWindow() != tela->window())
            QApplication::setActiveWindow(tela->window());
        w->setFocus(Qt::OtherFocusReason);
        QWidget* foco = QApplication::focusWidget();
        if (!foco || (foco != w && foco->parentWidget() != w))
            continue;
        const QString antes = textoDaCaixa(w);
        QTest::keyClick(foco, Qt::Key_S, Qt::AltModifier);
        if (!w)
            continue;
        const QString depois = textoDaCaixa(w);
        if (depois.count(u's', Qt::CaseInsensitive) > antes.count(u's', Qt::CaseInsensitive))
            falhas_ << QStringLiteral("%1: %2: Alt+S digitou \"%3\" (era \"%4\")").arg(qual, caminho(w, tela), depois, antes);
        auto* valor = qobject_cast<EditValor*>(w.data());
        if (!valor || QApplication::focusWidget() != valor)
            continue;
        valor->defineValor(Decimal::fromString(QStringLiteral("12.34")));
        // Typed plainly and left, twice: the second time what the screen does on the way back into
        // the field (leaving the one Tab reached) is done as it will be before the refusal.
        QStringList simples;
        for (int vez = 0; vez < 2 && valor && janela && janela->isVisible() && valor->hasFocus(); ++vez) {
            QTest::keyClick(valor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(valor, "12,34");
            QTest::keyClick(valor, Qt::Key_Tab);
            if (!valor || !janela || !janela->isVisible())
                break;
            simples = textosDasCaixas(tela, nullptr);
            if (QApplication::activeWindow() != tela->window())
                QApplication::setActiveWindow(tela->window());
            valor->setFocus(Qt::OtherFocusReason);
        }
        if (!valor || !janela || !janela->isVisible() || QApplication::focusWidget() != valor)
            continue;
        // What the screen works out as "9.2" is typed is what the value held gives, never "9" of it.
        QStringList outras = textosDasCaixas(tela, valor);
        QTest::keyClick(valor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(valor, "9.2");
        if (valor && valor->text() != u"9.2")
            falhas_ << QStringLiteral("%1: %2: \"9.2\" digitado mostra \"%3\"").arg(qual, caminho(valor, tela), valor->text());
        bool recusado = true;
        for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Tab}) {
            recusado = false;
            if (!valor || !janela || !valor->hasFocus() || valor->text() != u"9.2")
                break;
            const QString como = tecla == Qt::Key_Tab ? QStringLiteral("Tab") : QStringLiteral("Enter");
            const qsizetype avisos = msg_.registros.size();
            {
                // The key goes to the active window: activations the platform still owes come first.
                QCoreApplication::processEvents();
                if (QApplication::activeWindow() != tela->window())
                    QApplication::setActiveWindow(tela->window());
                CaixasTomamOFoco caixas(msg_, tela->window());
                QTest::keyClick(valor, tecla);
                // The window is active again and its focus back, whenever the activation comes.
                (void)QTest::qWaitFor([&] { return !valor || QApplication::focusWidget() == valor; }, 300);
            }
            if (!valor || !janela) {
                falhas_ << QStringLiteral("%1: \"9.2\" e %2 fecharam a tela").arg(qual, como);
                break;
            }
            const bool avisou = msg_.registros.size() == avisos + 1 &&
                                msg_.ultimo().texto.endsWith(u"valor inválido, use a vírgula para os decimais");
            recusado = avisou && valor->text() == u"9.2" && valor->selectedText() == u"9.2" &&
                       QApplication::focusWidget() == valor;
            if (!recusado)
                falhas_ << QStringLiteral("%1: %2: \"9.2\" e %3: mostra \"%4\", %5, foco em %6")
                               .arg(qual, caminho(valor, tela), como, valor->text(),
                                    avisou ? QStringLiteral("com o aviso") : QStringLiteral("sem o aviso"),
                                    QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                : QStringLiteral("nada"));
            else if (textosDasCaixas(tela, valor) != outras)
                falhas_ << QStringLiteral("%1: %2: \"9.2\" e %3 mudou outras caixas da tela")
                               .arg(qual, caminho(valor, tela), como);
            outras = textosDasCaixas(tela, valor);
        }
        if (!recusado)
            continue;
        // Retyped over the refused text, the value held: left as the value typed plainly was.
        QTest::keyClicks(valor, "12,34");
        QTest::keyClick(valor, Qt::Key_Tab);
        if (!valor || !janela || !janela->isVisible())
            continue;
        const QStringList redigitado = textosDasCaixas(tela, nullptr);
        if (redigitado != simples) {
            QStringList diferentes;
            for (qsizetype i = 0; i < std::min(simples.size(), redigitado.size()); ++i)
                if (simples[i] != redigitado[i])
                    diferentes << QStringLiteral("%1 (era %2)").arg(redigitado[i], simples[i]);
            falhas_ << QStringLiteral("%1: %2: recusado e redigitado deixa %3")
                           .arg(qual, caminho(valor, tela), diferentes.join(u", "));
        }
        // A minus before a value: kept where the field takes negatives, else refused with its
        // warning and the value left as it was.
        if (valor && janela && janela->isVisible()) {
            if (QApplication::activeWindow() != tela->window())
                QApplication::setActiveWindow(tela->window());
            valor->setFocus(Qt::OtherFocusReason);
        }
        if (valor && janela && valor->hasFocus()) {
            ++sinaisTentados_;
            valor->defineValor(Decimal(5));
            QTest::keyClick(valor, Qt::Key_Home);
            const QString antesDoSinal = valor->text();
            const qsizetype avisos = msg_.registros.size();
            QTest::keyClicks(valor, "-");
            if (valor && janela) {
                const bool avisou = msg_.registros.size() == avisos + 1 &&
                                    msg_.ultimo().texto.endsWith(u"não aceita valor negativo");
                if (valor->regra().comSinal && (valor->text() != u'-' + antesDoSinal || avisou))
                    falhas_ << QStringLiteral("%1: %2: \"-\" num campo com sinal mostra \"%3\"%4")
                                   .arg(qual, caminho(valor, tela), valor->text(),
                                        avisou ? QStringLiteral(", com aviso") : QString());
                else if (!valor->regra().comSinal &&
                         (!avisou || valor->text() != antesDoSinal || QApplication::focusWidget() != valor))
                    falhas_ << QStringLiteral("%1: %2: \"-\" num campo sem sinal mostra \"%3\", %4")
                                   .arg(qual, caminho(valor, tela), valor->text(),
                                        avisou ? QStringLiteral("com o aviso")
                                               : QStringLiteral("sem o aviso"));
            }
        }
        if (valor && valor->hasFocus()) {
            QTest::keyClick(valor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(valor, Qt::Key_Backspace);
        }
    }
}

// Windows a screen opened by itself (a search window, a modal dialog): examined and closed.
void TstCamposDasTelas::examinaJanelasNovas(const QString& nome) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !vistas_.contains(w) && !w->inherits("TFprincipal")) {
            examina(w, nome + " > " + w->objectName());
            w->close();
        }
}

void TstCamposDasTelas::camposDoKit() {
    TFprincipal principal;
    // The rights of ADMIN, as after the login: every screen shows all it can.
    principal.Menus_usuario();
    principal.resize(1366, 768);
    vistas_.insert(&principal);

    // A modal dialog opened on the way is examined and closed, so the opening returns.
    QString atual;
    QTimer vigia;
    vigia.setInterval(30);
    connect(&vigia, &QTimer::timeout, this, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            examina(m, atual + " > " + m->objectName());
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            else
                m->close();
        }
    });
    vigia.start();

    QStringList acoes = TFprincipal::telasRegistradas();
    acoes.sort();
    QVERIFY(acoes.size() > 30);
    for (const QString& acao : acoes) {
        atual = acao;
        QPointer<QWidget> w;
        try {
            w = TFprincipal::fabricaTela(acao)(principal);
        } catch (const std::exception& e) {
            naoAbertas_ << acao + ": " + QString::fromUtf8(e.what());
            continue;
        }
        if (!w)
            continue;
        w->show();
        QTest::qWait(20);
        if (w)
            examina(w, acao);
        examinaJanelasNovas(acao);
        delete w.data();
    }

    QStringList nomes = TelasRegistradas();
    nomes.sort();
    for (const QString& nome : nomes) {
        // The analysis-only mode is the assay screen (examined above) run as the whole program.
        if (nome == u"SomenteAnalise")
            continue;
        atual = nome;
        try {
            AbreTela(nome, &principal, {});
        } catch (const std::exception& e) {
            naoAbertas_ << nome + ": " + QString::fromUtf8(e.what());
        }
        QTest::qWait(20);
        examinaJanelasNovas(nome);
    }

    // Dialogs the screens open (posting, closing, order entry, contacts...), made as their
    // screens make them.
    const auto dialogos = DialogosDasTelas(principal);
    for (const auto& [nome, cria] : dialogos) {
        atual = nome;
        QPointer<QWidget> w;
        try {
            w = cria();
        } catch (const std::exception& e) {
            naoAbertas_ << nome + ": " + QString::fromUtf8(e.what());
            continue;
        }
        w->show();
        QTest::qWait(20);
        if (w)
            examina(w, nome);
        examinaJanelasNovas(nome);
        delete w.data();
    }
    // The order entry form belongs to the order list.
    {
        atual = "TFrmPesqOPFicha";
        std::unique_ptr<QWidget> lista(CriaPesqOP(&principal));
        if (auto* l = qobject_cast<TFrmPesqOP*>(lista.get())) {
            auto* ficha = new TFrmPesqOPFicha(*l);
            ficha->show();
            QTest::qWait(20);
            examina(ficha, atual);
            delete ficha;
        } else {
            naoAbertas_ << atual;
        }
    }
    vigia.stop();

    // The minus was tried in the number fields of the screens, not skipped.
    QVERIFY2(sinaisTentados_ > 30, qPrintable(QString::number(sinaisTentados_)));
    if (!naoAbertas_.isEmpty())
        qWarning("Telas que não abriram sem dados: %s", qPrintable(naoAbertas_.join(u"; ")));
    for (const QString& f : std::as_const(falhas_))
        qWarning("%s", qPrintable(f));
    QVERIFY2(falhas_.isEmpty(), qPrintable(QStringLiteral("%1 campos fora do kit (listados acima)").arg(falhas_.size())));
}

QTEST_MAIN(TstCamposDasTelas)
#include "tst_camposdastelas.moc"
