// Every screen and dialog the program can open, worked by the keyboard alone (offscreen, on a fresh
// database): Tab reaches every visible, enabled control, goes round within a page (never out of it
// to the ribbon) and walks the controls of one container as they stand, left to right, top to
// bottom; Enter on a focused button presses it; no window carries one mnemonic letter twice; a
// dialog with a cancel or exit button closes on Esc. A failure names the screen and the control.

#include "app/registrotelas.h"
#include "core/abretela.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/gruposexclusivos.h"
#include "core/ui/teclasformulario.h"
#include "payorders/pesqop.h"
#include "payorders/pesqopficha.h"
#include "shell/uprincipal.h"
#include "shell/ureconectarrede.h"
#include "support/scriptedmensagens.h"
#include "support/telasdoprograma.h"
#include "support/testdatabase.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Buttons where the screen gives Enter another meaning than pressing them ("screen:button").
const QSet<QString> EnterComOutroSentido{
    // The order form: Enter runs only "Gravar", "Cancelar" and "Sair"; on its search buttons it
    // walks on, so walking the form never opens a search.
    u"TFrmPesqOPFicha:bLocGeral"_s,
    u"TFrmPesqOPFicha:blocFavorecido"_s,
};

// Controls that stand out of the reading order on purpose ("screen:control"): the order form's
// general search stands first on the button row but comes last, so that Enter walks from the notes
// straight to "Gravar".
const QSet<QString> ForaDaOrdem{u"TFrmPesqOPFicha:bLocGeral"_s};

// Dialogs that Esc does not close: the reconnection wait is left by the reconnection or by "Sair".
const QSet<QString> SemEsc{u"Tfreconectarrede"_s};
// Dialogs whose buttons take a key only once the dialog has been up a moment (a key typed ahead must
// not press "Sair" of the reconnection wait): Enter is pressed after that moment.
const QHash<QString, int> TeclaDepoisDe{{u"Tfreconectarrede"_s, Tfreconectarrede::EsperaTeclasMs}};

// Controls Tab passes by on purpose, each with its own key ("screen:control", or "*:control" on
// every screen): the lookup buttons beside a code box (Enter in the empty box opens the picker, in
// the box with a text it searches) and the assay counter, which swallows Tab and is walked by Enter
// and Esc alone (its big buttons answer F3 to F6).
const QSet<QString> ForaDoTab{
    // The cash desk's buttons of its F2 to F6 options and "Sair", run by their keys or a click.
    u"actL014:bTickets"_s, u"actL014:bConta"_s, u"actL014:bMedia"_s, u"actL014:bCofre"_s, u"actL014:bOuro"_s,
    u"actL014:bSair"_s,
    u"*:btnLocContraPartida"_s,  u"*:btnLocContraPartida1"_s, u"*:btnLocContraPartida2"_s,
    u"*:Image2"_s,               u"actR003:bCancelar"_s,      u"actR003:bReimprimir"_s,
    u"actR003:bImprimir"_s,      u"actR003:bSair"_s,          u"actR003:cbnome"_s,
    u"actR003:eteor"_s,
};

// Captions of the buttons that end a dialog without its work.
const QSet<QString> TextosDeSaida{u"cancelar"_s, u"sair"_s, u"fechar"_s, u"voltar"_s};

QString semMnemonico(QString t) {
    t.replace(u"&&"_s, u"\x01"_s);
    t.remove(u'&');
    t.replace(u'\x01', u'&');
    return t.trimmed();
}

// The mnemonic letter of `texto` (upper case), or a null char.
QChar mnemonico(const QString& texto) {
    for (qsizetype i = 0; i + 1 < texto.size(); ++i) {
        if (texto[i] != u'&')
            continue;
        if (texto[i + 1] == u'&') {
            ++i;
            continue;
        }
        return texto[i + 1].toUpper();
    }
    return {};
}

QString caminho(const QWidget* w, const QWidget* tela) {
    QStringList nomes;
    for (const QWidget* p = w; p && p != tela; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(u"qt_"))
            nomes.prepend(p->objectName());
    QString texto;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        texto = u" \"%1\""_s.arg(semMnemonico(b->text()));
    return (nomes.isEmpty() ? QStringLiteral("(sem nome, %1)").arg(QString::fromLatin1(w->metaObject()->className()))
                            : nomes.join(u'/')) +
           texto;
}

// A control the user works with: shown and enabled within `tela`, not a part of another control.
bool ehControle(QWidget* w, QWidget* tela) {
    if (!w->isVisibleTo(tela) || !w->isEnabledTo(tela) || w->objectName().startsWith(u"qt_"))
        return false;
    // A scroll area's viewport holds the page it scrolls (the kit's pages stand in one), and a tab
    // widget's stack its pages: what they hold is the screen's own; any other part named by Qt is a
    // part of its control.
    for (QWidget* p = w->parentWidget(); p && p != tela; p = p->parentWidget())
        if (qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractItemView*>(p) ||
            qobject_cast<QTabBar*>(p) ||
            (p->objectName().startsWith(u"qt_") && p->objectName() != u"qt_scrollarea_viewport" &&
             p->objectName() != u"qt_tabwidget_stackedwidget"))
            return false;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // A button captioned with its function key ("F4 | &Gravar" of the registers) and kept out
        // of the focus is run by that key or a click; Tab passes it.
        static const QRegularExpression teclaNoTitulo(u"^F\\d+ \\|"_s);
        if (b->focusPolicy() == Qt::NoFocus && teclaNoTitulo.match(semMnemonico(b->text())).hasMatch())
            return false;
        // Of a group of exclusive options Tab reaches the chosen one; the arrows choose another.
        if (qobject_cast<QRadioButton*>(b) && b->autoExclusive() && !b->isChecked())
            return false;
        if (b->group() && b->group()->exclusive() && !b->isChecked())
            return false;
        return true;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return !e->isReadOnly();
    return qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
           qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

// Of a group of options none chosen: any of them counts as reached.
bool alcancado(QWidget* w, const QSet<QWidget*>& focados) {
    if (focados.contains(w))
        return true;
    if (w->focusProxy() && focados.contains(w->focusProxy()))
        return true;
    // A control whose inner edit took the focus.
    for (QWidget* f : focados)
        if (w->isAncestorOf(f))
            return true;
    return false;
}

} // namespace

class TstTecladoDasTelas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tecladoDasTelas();

private:
    using Fabrica = std::function<QWidget*()>;
    QWidget* abre(const Fabrica& cria);
    void fecha(QWidget* tela);
    void examina(const QString& nome, const Fabrica& cria);
    QList<QWidget*> percorreTab(QWidget* tela, const QString& qual, bool doFocoAtual = false);
    void examinaFicha(const QString& nome, const Fabrica& cria, Qt::Key tecla, const QString& modo);
    void mnemonicos(QWidget* tela, const QString& qual);
    void enterNosBotoes(const QString& nome, const Fabrica& cria, const QStringList& botoes);
    void escFecha(const QString& nome, const Fabrica& cria);
    void ordemDaTela(QWidget* tela, const QString& nome, const QList<QWidget*>& ordem, const QString& qual);

    ScriptedMensagens msg_;
    AmbienteDasTelas ambiente_; // after msg_: its message boxes are msg_'s
    std::unique_ptr<TFprincipal> principal_;
    QPointer<QWidget> emTeste_;
    QStringList falhas_;
    QStringList naoAbertas_;
};

void TstTecladoDasTelas::initTestCase() {
    ambiente_.abre(msg_);
    // The program-wide keys the program installs at start.
    InstalaGruposExclusivos();
    InstalaEnterNosBotoes();
}

void TstTecladoDasTelas::cleanupTestCase() {
    principal_.reset();
    ambiente_.fecha();
}

// Makes the screen and puts it before the user: a dialog in its own window, a page in a tab of
// the main window. nullptr when it could not be made.
QWidget* TstTecladoDasTelas::abre(const Fabrica& cria) {
    QPointer<QWidget> w;
    try {
        w = cria();
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!w)
        return nullptr;
    emTeste_ = w;
    if (!w->isWindow()) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        principal_->TDINoteBook1->setCurrentIndex(principal_->TDINoteBook1->addTab(w, w->objectName()));
        principal_->show();
        principal_->activateWindow();
        QApplication::setActiveWindow(principal_.get());
    } else {
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
    }
    QTest::qWait(20);
    if (w && !w->isWindow() && !w->isAncestorOf(QApplication::focusWidget()))
        principal_->focaPagina(w);
    return w;
}

void TstTecladoDasTelas::fecha(QWidget* tela) {
    QPointer<QWidget> w(tela);
    if (w && !w->isWindow()) {
        principal_->TDINoteBook1->removeTab(principal_->TDINoteBook1->indexOf(w));
    }
    delete w.data();
    // Windows the screen left open (a search window, a modal it opened).
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible() && t != principal_.get())
            t->close();
    QTest::qWait(5);
}

// Tab from the first control (or from the control that has the focus), as far as the chain stays
// in the screen: the controls focused. A walk that never comes round to where it started is stuck.
QList<QWidget*> TstTecladoDasTelas::percorreTab(QWidget* tela, const QString& qual, bool doFocoAtual) {
    QList<QWidget*> ordem;
    QWidget* inicio = nullptr;
    if (QWidget* f = QApplication::focusWidget(); doFocoAtual && f && tela->isAncestorOf(f))
        inicio = f;
    for (QWidget* w = tela->nextInFocusChain(); !inicio && w && w != tela; w = w->nextInFocusChain())
        if (tela->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabledTo(tela) &&
            w->isVisibleTo(tela) && !w->focusProxy()) {
            inicio = w;
            break;
        }
    // A page whose own place in the chain was cut off from its controls (a popup menu made on it
    // starts a chain of its own): its first control that takes Tab.
    if (!inicio)
        for (QWidget* w : tela->findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabledTo(tela) && w->isVisibleTo(tela) &&
                !w->focusProxy() && !w->isWindow()) {
                inicio = w;
                break;
            }
    if (tela->isWindow() && tela->focusPolicy() & Qt::TabFocus && !inicio)
        inicio = tela;
    if (!inicio)
        return ordem;
    QPointer<QWidget> guarda(tela);
    inicio->setFocus(Qt::TabFocusReason);
    QSet<QWidget*> vistos;
    int parado = 0;
    bool deuVolta = false, interrompido = false;
    const auto naTela = [&] {
        QWidget* f = QApplication::focusWidget();
        return guarda && f && (f == tela || tela->isAncestorOf(f));
    };
    for (int i = 0; i < 400 && guarda; ++i) {
        // A window the key opened (the account picker on leaving an empty code) was closed by the
        // watch: the screen takes the keyboard again.
        for (int espera = 0; espera < 10 && guarda && !naTela(); ++espera) {
            QApplication::setActiveWindow(tela->window());
            QTest::qWait(30);
        }
        if (!naTela()) {
            interrompido = true;
            break;
        }
        QWidget* f = QApplication::focusWidget();
        if (!vistos.contains(f)) {
            vistos.insert(f);
            ordem << f;
        } else if (f == inicio && i > 0 && (ordem.size() > 1 || !(qobject_cast<QAbstractSpinBox*>(f) || qobject_cast<QAbstractSpinBox*>(f->parentWidget())))) {
            // Round (a date box first steps through its own parts before Tab leaves it).
            deuVolta = true;
            break;
        }
        QTest::keyClick(f, Qt::Key_Tab);
        if (QWidget* g = QApplication::focusWidget(); guarda && !tela->isWindow() && g && g->window() == tela->window() &&
                                                      !naTela()) {
            falhas_ << u"%1: Tab sai da página em %2 para %3"_s.arg(qual, caminho(f, tela), caminho(g, tela->window()));
            interrompido = true;
            break;
        }
        if (QApplication::focusWidget() == f && !qobject_cast<QAbstractItemView*>(f) &&
            !qobject_cast<QAbstractSpinBox*>(f->parentWidget()) && !qobject_cast<QAbstractSpinBox*>(f)) {
            if (++parado > 3) {
                falhas_ << u"%1: Tab não sai de %2"_s.arg(qual, caminho(f, tela));
                interrompido = true;
                break;
            }
        } else {
            parado = 0;
        }
    }
    // Stuck in a part of the screen (a list that keeps Tab, a loop that leaves the start out).
    if (guarda && !deuVolta && !interrompido && naTela())
        falhas_ << u"%1: Tab não volta a %2, fica em %3"_s.arg(qual, caminho(inicio, tela),
                                                               caminho(QApplication::focusWidget(), tela));
    return ordem;
}

void TstTecladoDasTelas::mnemonicos(QWidget* tela, const QString& qual) {
    QHash<QChar, QStringList> donos;
    auto anota = [&](const QString& texto, const QString& quem) {
        if (const QChar c = mnemonico(texto); !c.isNull())
            donos[c] << quem;
    };
    for (QWidget* w : tela->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(tela))
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            anota(b->text(), caminho(w, tela));
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
            anota(l->text(), u"rótulo \"%1\""_s.arg(semMnemonico(l->text())));
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            anota(g->title(), u"grupo \"%1\""_s.arg(semMnemonico(g->title())));
        else if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i))
                    anota(t->tabText(i), u"aba \"%1\""_s.arg(semMnemonico(t->tabText(i))));
    }
    for (auto it = donos.cbegin(); it != donos.cend(); ++it)
        if (it.value().size() > 1)
            falhas_ << u"%1: Alt+%2 em %3"_s.arg(qual, it.key(), it.value().join(u", "));
}

void TstTecladoDasTelas::enterNosBotoes(const QString& nome, const Fabrica& cria, const QStringList& botoes) {
    // Each button on a screen of its own: its work may close the screen or change the others.
    for (const QString& botao : botoes) {
        QPointer<QWidget> tela = abre(cria);
        if (!tela)
            return;
        QAbstractButton* b = nullptr;
        for (QAbstractButton* p : tela->findChildren<QAbstractButton*>())
            if (caminho(p, tela) == botao && ehControle(p, tela))
                b = p;
        if (b) {
            b->setFocus(Qt::TabFocusReason);
            QSignalSpy pressionado(b, &QAbstractButton::pressed);
            if (QApplication::focusWidget() == b) {
                if (const int espera = TeclaDepoisDe.value(nome.section(u' ', 0, 0)))
                    QTest::qWait(espera);
                QTest::keyClick(b, Qt::Key_Return);
                if (pressionado.isEmpty())
                    falhas_ << u"%1: Enter não aperta %2"_s.arg(nome, botao);
            }
        }
        fecha(tela);
    }
}

// Tab through the controls of one container goes on to the right in a row or down to a later row,
// never back up nor to the left: the order the eye reads the screen in. Each container's walk is
// read from a control that no other one comes before, where reading starts, so that going round
// from its last control to its first is no step back.
void TstTecladoDasTelas::ordemDaTela(QWidget* tela, const QString& nome, const QList<QWidget*>& ordem,
                                     const QString& qual) {
    // The control the focused widget belongs to (a spin box or a list for its inner edit).
    const auto controle = [tela](QWidget* w) {
        QWidget* c = w;
        for (QWidget* p = w->parentWidget(); p && p != tela; p = p->parentWidget())
            if (qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p))
                c = p;
        return c;
    };
    const auto naTela = [tela](QWidget* w) { return QRect(w->mapTo(tela, QPoint(0, 0)), w->size()); };
    // `b` comes after `a` when read: to its right on the same row (one's middle within the other's
    // height), or lower down.
    const auto depois = [](const QRect& a, const QRect& b) {
        const bool mesmaLinha = (b.top() <= a.center().y() && a.center().y() <= b.bottom()) ||
                                (a.top() <= b.center().y() && b.center().y() <= a.bottom());
        return mesmaLinha ? b.center().x() > a.center().x() : b.center().y() > a.center().y();
    };
    QList<QWidget*> containers;
    QHash<QWidget*, QList<QWidget*>> caminhos;
    for (QWidget* f : ordem) {
        QWidget* c = controle(f);
        if (ForaDaOrdem.contains(nome + u':' + c->objectName()))
            continue;
        QList<QWidget*>& l = caminhos[c->parentWidget()];
        if (l.isEmpty())
            containers << c->parentWidget();
        if (!l.contains(c))
            l << c;
    }
    for (QWidget* container : std::as_const(containers)) {
        QList<QWidget*> l = caminhos.value(container);
        // Reading starts at a control no other one comes before.
        const auto primeiro = std::find_if(l.begin(), l.end(), [&](QWidget* c) {
            return std::none_of(l.cbegin(), l.cend(), [&](QWidget* o) { return o != c && depois(naTela(o), naTela(c)); });
        });
        if (primeiro != l.end())
            std::rotate(l.begin(), primeiro, l.end());
        for (qsizetype i = 0; i + 1 < l.size(); ++i) {
            const QRect ra = naTela(l[i]);
            const QRect rb = naTela(l[i + 1]);
            if (!depois(ra, rb))
                falhas_ << u"%1: Tab vai de %2 para %3, que vem antes na tela"_s.arg(qual, caminho(l[i], tela),
                                                                                    caminho(l[i + 1], tela));
        }
    }
}

void TstTecladoDasTelas::escFecha(const QString& nome, const Fabrica& cria) {
    QPointer<QWidget> tela = abre(cria);
    if (!tela)
        return;
    auto* d = qobject_cast<QDialog*>(tela.data());
    bool temSaida = false;
    for (QPushButton* b : tela->findChildren<QPushButton*>())
        if (b->isVisibleTo(tela) && TextosDeSaida.contains(semMnemonico(b->text()).toLower()))
            temSaida = true;
    if (d && temSaida) {
        // Esc walks back to the first field, and there it closes.
        for (int i = 0; i < 60 && tela && tela->isVisible(); ++i) {
            QWidget* f = QApplication::focusWidget();
            QTest::keyClick(f && tela->isAncestorOf(f) ? f : tela.data(), Qt::Key_Escape);
        }
        if (tela && tela->isVisible())
            falhas_ << u"%1: Esc não fecha a janela"_s.arg(nome);
    }
    fecha(tela);
}

// A register's record page, reached by its key from the search page (F3 a new row, F4 the row the
// list stands on): Tab goes round within it and reaches every control it shows.
void TstTecladoDasTelas::examinaFicha(const QString& nome, const Fabrica& cria, Qt::Key tecla, const QString& modo) {
    QPointer<QWidget> tela = abre(cria);
    if (!tela)
        return;
    const QString prefixo = tecla == Qt::Key_F3 ? u"F3 |"_s : u"F4 |"_s;
    bool temBotao = false;
    for (QPushButton* b : tela->findChildren<QPushButton*>())
        temBotao = temBotao || (b->isVisible() && b->isEnabled() && semMnemonico(b->text()).startsWith(prefixo));
    QList<QAbstractItemView*> listas;
    for (QAbstractItemView* v : tela->findChildren<QAbstractItemView*>())
        if (v->isVisible() && v->model() && v->model()->rowCount() > 0)
            listas << v;
    if (!temBotao || (tecla == Qt::Key_F4 && listas.isEmpty())) {
        fecha(tela);
        return;
    }
    const auto paginasMostradas = [&] {
        QList<QWidget*> r;
        for (QStackedWidget* p : tela->findChildren<QStackedWidget*>())
            r << p->currentWidget();
        return r;
    };
    const QList<QWidget*> antes = paginasMostradas();
    QWidget* f = QApplication::focusWidget();
    QTest::keyClick(f && tela->isAncestorOf(f) ? f : tela.data(), tecla);
    QTest::qWait(20);
    if (tela && paginasMostradas() != antes) {
        // The record page opens with the focus on a control the user sees, never on the page.
        QWidget* g = QApplication::focusWidget();
        const bool controle = g && (qobject_cast<QAbstractButton*>(g) || qobject_cast<QLineEdit*>(g) ||
                                    qobject_cast<QComboBox*>(g) || qobject_cast<QAbstractSpinBox*>(g) ||
                                    qobject_cast<QAbstractItemView*>(g) || qobject_cast<QPlainTextEdit*>(g) ||
                                    qobject_cast<QTextEdit*>(g));
        if (!g || !tela->isAncestorOf(g) || !g->isVisible() || !g->isEnabled() || !controle)
            falhas_ << u"%1 (%2): o foco não está num controle (%3)"_s.arg(nome, modo, g ? caminho(g, tela) : u"nenhum"_s);
        const QString qual = u"%1 (%2, %3)"_s.arg(nome, tela->objectName(), modo);
        QList<QWidget*> esperados;
        for (QWidget* w : tela->findChildren<QWidget*>())
            if (ehControle(w, tela))
                esperados << w;
        const QList<QWidget*> ordem = percorreTab(tela, qual, true);
        const QSet<QWidget*> focados(ordem.cbegin(), ordem.cend());
        for (QWidget* w : std::as_const(esperados))
            if (tela && !alcancado(w, focados) && !ForaDoTab.contains(u"*:"_s + w->objectName()) &&
                !ForaDoTab.contains(nome + u':' + w->objectName()))
                falhas_ << u"%1: Tab não alcança %2"_s.arg(qual, caminho(w, tela));
    }
    fecha(tela);
}

void TstTecladoDasTelas::examina(const QString& nome, const Fabrica& cria) {
    QPointer<QWidget> tela = abre(cria);
    if (!tela) {
        naoAbertas_ << nome;
        return;
    }
    const QString qual = u"%1 (%2)"_s.arg(nome, tela->objectName());
    mnemonicos(tela, qual);
    QList<QWidget*> esperados;
    for (QWidget* w : tela->findChildren<QWidget*>())
        if (ehControle(w, tela))
            esperados << w;
    const QList<QWidget*> ordem = percorreTab(tela, qual);
    if (!tela)
        return;
    const QSet<QWidget*> focados(ordem.cbegin(), ordem.cend());
    QStringList botoes;
    for (QWidget* w : std::as_const(esperados)) {
        if (alcancado(w, focados) || ForaDoTab.contains(u"*:"_s + w->objectName()) ||
            ForaDoTab.contains(nome + u':' + w->objectName()))
            continue;
        falhas_ << u"%1: Tab não alcança %2 (%3, foco %4)"_s.arg(qual, caminho(w, tela),
                                                              QString::fromLatin1(w->metaObject()->className()))
                       .arg(int(w->focusPolicy()));
    }
    for (QWidget* w : ordem)
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && ehControle(b, tela) && !b->isCheckable() &&
                                                           !EnterComOutroSentido.contains(nome + u':' + b->objectName()))
            botoes << caminho(b, tela);
    ordemDaTela(tela, nome, ordem, qual);
    fecha(tela);
    enterNosBotoes(qual, cria, botoes);
    if (!SemEsc.contains(nome))
        escFecha(qual, cria);
    examinaFicha(nome, cria, Qt::Key_F3, u"ficha nova"_s);
    examinaFicha(nome, cria, Qt::Key_F4, u"ficha mostrada"_s);
}

void TstTecladoDasTelas::tecladoDasTelas() {
    principal_ = std::make_unique<TFprincipal>();
    // The rights of ADMIN, as after the login: every screen shows all it can.
    principal_->Menus_usuario();
    principal_->resize(1366, 768);

    // A modal window a button opened (a search, a question) is closed, so the key returns.
    QTimer vigia;
    vigia.setInterval(30);
    connect(&vigia, &QTimer::timeout, this, [this] {
        if (QWidget* m = QApplication::activeModalWidget(); m && m != emTeste_) {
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
    TFprincipal& principal = *principal_;
    for (const QString& acao : acoes)
        examina(acao, [&principal, acao] { return TFprincipal::fabricaTela(acao)(principal); });
    for (const auto& [nome, cria] : DialogosDasTelas(principal))
        examina(nome, cria);
    // The wait for a lost connection, with a host that never answers.
    examina(u"Tfreconectarrede"_s, [&principal]() -> QWidget* {
        return new Tfreconectarrede([] { return false; }, [] { return false; }, {}, &principal);
    });
    examina(u"TFrmPesqOPFicha"_s, [&principal]() -> QWidget* {
        static QPointer<QWidget> lista;
        if (!lista)
            lista = CriaPesqOP(&principal);
        auto* l = qobject_cast<TFrmPesqOP*>(lista.data());
        return l ? new TFrmPesqOPFicha(*l) : nullptr;
    });
    vigia.stop();

    if (!naoAbertas_.isEmpty())
        qWarning("Telas que não abriram sem dados: %s", qPrintable(naoAbertas_.join(u"; ")));
    for (const QString& f : std::as_const(falhas_))
        qWarning("%s", qPrintable(f));
    QVERIFY2(falhas_.isEmpty(), qPrintable(u"%1 falhas de teclado (listadas acima)"_s.arg(falhas_.size())));
}

QTEST_MAIN(TstTecladoDasTelas)
#include "tst_tecladodastelas.moc"
