#include "core/ui/campos.h"

#include "core/formato.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/gruposexclusivos.h"
#include "core/ui/regrasentrada.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QApplication>
#include <QTabWidget>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QValidator>
#include <optional>
#include <stdexcept>
#include <utility>

// ---- EditMaiusculo

EditMaiusculo::EditMaiusculo(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString maiusculo = t.toUpper();
        if (maiusculo == t)
            return;
        const int cursor = cursorPosition();
        const QSignalBlocker b(this);
        setText(maiusculo);
        setCursorPosition(cursor);
    });
}

void EditMaiusculo::keyPressEvent(QKeyEvent* e) {
    const QString maiusculo = e->text().toUpper();
    if (maiusculo == e->text()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    QKeyEvent capital(e->type(), e->key(), e->modifiers(), maiusculo, e->isAutoRepeat(), ushort(e->count()));
    QLineEdit::keyPressEvent(&capital);
    e->setAccepted(capital.isAccepted());
}

namespace {

// A box on a page of a tab widget not shown: that page comes up.
void mostraAbaDe(QWidget* campo) {
    for (QWidget* w = campo; w && w->parentWidget(); w = w->parentWidget())
        if (auto* abas = w->parentWidget()->parentWidget() ? qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget())
                                                           : nullptr;
            abas && abas->indexOf(w) >= 0)
            abas->setCurrentWidget(w);
}

// A box whose text was refused takes the focus back with its text selected, its tab page brought
// up. It may be in a window that is no longer the active one (the message box was): the focus
// comes back to it when that window is active again.
void retomaFoco(QLineEdit* campo) {
    mostraAbaDe(campo);
    campo->setFocus(Qt::OtherFocusReason);
    campo->selectAll();
}

} // namespace

// ---- EditData

EditData::EditData(QWidget* parent) : QLineEdit(parent) {
    setInputMask(QStringLiteral("00/00/0000;_"));
    setMaxLength(10);
}

QDate EditData::data() const {
    return ptbr::parseData(text()).value_or(QDate());
}

bool EditData::vazio() const {
    // The mask's separators stay in text() when nothing is typed.
    for (const QChar c : text())
        if (c.isDigit())
            return false;
    return true;
}

void EditData::defineData(const QDate& d) {
    setText(d.isValid() ? ptbr::formataData(d) : QString());
    if (hasFocus())
        selectAll();
}

void EditData::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (SelecionaAoEntrar(e->reason()))
        selectAll();
}

void EditData::mousePressEvent(QMouseEvent* e) {
    QLineEdit::mousePressEvent(e);
    if (vazio())
        setCursorPosition(0);
}

bool EditData::confere() {
    if (!invalida())
        return true;
    conferindo_ = true;
    MsgAtencao(QStringLiteral("Data inválida"), QStringLiteral("Atenção"));
    conferindo_ = false;
    retomaFoco(this);
    return false;
}

void EditData::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (!SaidaDentroDaJanela(e->reason()))
        return;
    if (conferindo_ || !invalida())
        return;
    // Checked once the focus has settled on the next widget, so the message box does not open
    // inside the focus change.
    QTimer::singleShot(0, this, [ptr = QPointer<EditData>(this)] {
        if (ptr && ptr->isVisible() && !ptr->hasFocus() && ptr->invalida())
            ptr->confere();
    });
}

bool SaidaDentroDaJanela(Qt::FocusReason r) {
    switch (r) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason: return true;
    default: return false;
    }
}

// ---- GrupoOpcoes

GrupoOpcoes::GrupoOpcoes(const QString& titulo, const OpcoesCodigo& opcoes, QWidget* parent,
                         Qt::Orientation orientacao)
    : QGroupBox(titulo, parent), opcoes_(opcoes), grupo_(new QButtonGroup(this)) {
    InstalaGruposExclusivos();
    auto* l = new QBoxLayout(orientacao == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom,
                             this);
    for (int i = 0; i < opcoes.size(); ++i) {
        auto* b = new QRadioButton(opcoes.at(i).first, this);
        grupo_->addButton(b, i);
        l->addWidget(b);
    }
    l->addStretch();
    connect(grupo_, &QButtonGroup::idClicked, this, [this](int id) { emit escolhido(opcoes_.at(id).second); });
}

QString GrupoOpcoes::codigo() const {
    const int id = grupo_->checkedId();
    return id >= 0 ? opcoes_.at(id).second : QString();
}

void GrupoOpcoes::defineCodigo(const QString& codigo) {
    for (int i = 0; i < opcoes_.size(); ++i)
        if (opcoes_.at(i).second == codigo) {
            grupo_->button(i)->setChecked(true);
            return;
        }
    // No option for the code: none is shown chosen.
    grupo_->setExclusive(false);
    for (QAbstractButton* b : grupo_->buttons())
        b->setChecked(false);
    grupo_->setExclusive(true);
}

QList<QRadioButton*> GrupoOpcoes::botoes() const {
    QList<QRadioButton*> l;
    for (QAbstractButton* b : grupo_->buttons())
        l << static_cast<QRadioButton*>(b);
    return l;
}

// ---- ComboCodigos

ComboCodigos::ComboCodigos(const OpcoesCodigo& opcoes, QWidget* parent) : QComboBox(parent) {
    for (const auto& [texto, codigo] : opcoes)
        addItem(texto, codigo);
}

QString ComboCodigos::codigo() const {
    return currentIndex() >= 0 ? currentData().toString() : QString();
}

void ComboCodigos::defineCodigo(const QString& codigo) {
    setCurrentIndex(findData(codigo));
}

// ---- CaixaCodigo

CaixaCodigo::CaixaCodigo(const QString& texto, QString marcado, QString desmarcado, QWidget* parent)
    : QCheckBox(texto, parent), marcado_(std::move(marcado)), desmarcado_(std::move(desmarcado)) {}

// ---- EditValor

namespace {

int larguraParaTexto(const QLineEdit* campo, const QString& amostra, const QFontMetrics& fm) {
    // What QLineEdit itself adds around its text: the text margins, the 2 px it keeps each side,
    // and the style's frame.
    const QMargins m = campo->textMargins();
    const int texto = fm.horizontalAdvance(amostra) + m.left() + m.right() + 4 + 2;
    QStyleOptionFrame op;
    op.initFrom(campo);
    op.rect = campo->rect();
    op.lineWidth =
        campo->hasFrame() ? campo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &op, campo) : 0;
    op.midLineWidth = 0;
    op.state |= QStyle::State_Sunken;
    const QSize s =
        campo->style()->sizeFromContents(QStyle::CT_LineEdit, &op, QSize(texto, fm.height()), campo);
    return s.width();
}

} // namespace

int LarguraParaTexto(const QLineEdit* campo, const QString& amostra) {
    return larguraParaTexto(campo, amostra, campo->fontMetrics());
}

RegraValor regraValor(TipoValor tipo) {
    // Integer digits: precision 15 less the column's scale.
    switch (tipo) {
    case TipoValor::Dinheiro: return {Casas::Dinheiro, 2, false, 13};
    case TipoValor::Peso: return {Casas::Fino, 2, false, 13};
    case TipoValor::Pureza: return {Casas::Teor, 4, false, 11};
    case TipoValor::Preco: return {Casas::Preco, 2, false, 13};
    case TipoValor::Fino: return {Casas::Fino, 2, false, 13};
    case TipoValor::Percentual: return {2, 2, false, 13};
    }
    return {2, 2, false, 13};
}

namespace {

// What a number field's text says, read as pt-BR reads it (ptbr::parseDecimal): a point is a
// thousands mark only before a group of three digits; a text whose points are anything else
// ("9.2", "1.23", "12.3456", "1,5.3") is unreadable, never read with its digits joined. A comma
// typed last or first stands for its zeros ("12," is 12, ",5" is 0,5).
struct LeituraValor {
    std::optional<Decimal> valor;
    bool vazio = false;
    bool ilegivel = false;
};

LeituraValor leTexto(const QString& texto) {
    QString t = texto.trimmed();
    if (t.endsWith(u','))
        t.chop(1);
    if (t.startsWith(u"-,"))
        t.insert(1, u'0');
    else if (t.startsWith(u','))
        t.prepend(u'0');
    if (t.isEmpty() || t == u"-")
        return {std::nullopt, true, false};
    if (const auto v = ptbr::parseDecimal(t))
        return {v, false, false};
    return {std::nullopt, false, t.contains(u'.')};
}

QString limpaRotulo(QString t) {
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(u'&');
    t.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    t = t.trimmed();
    while (t.endsWith(u':')) {
        t.chop(1);
        t = t.trimmed();
    }
    return t;
}

QLayout* layoutCom(QLayout* l, const QWidget* w) {
    if (!l)
        return nullptr;
    if (l->indexOf(w) >= 0)
        return l;
    for (int i = 0; i < l->count(); ++i)
        if (QLayout* r = layoutCom(l->itemAt(i)->layout(), w))
            return r;
    return nullptr;
}

QString rotuloDoItem(QLayoutItem* item) {
    if (auto* l = item ? qobject_cast<QLabel*>(item->widget()) : nullptr)
        return limpaRotulo(l->text());
    return {};
}

} // namespace

QString NomeDoCampo(const QWidget* campo) {
    if (!campo)
        return {};
    if (const QString dado = campo->property("nomeCampo").toString(); !dado.isEmpty())
        return dado;
    if (const QWidget* janela = campo->window())
        for (const QLabel* l : janela->findChildren<QLabel*>())
            if (l->buddy() == campo)
                return limpaRotulo(l->text());
    QLayout* l = campo->parentWidget() ? layoutCom(campo->parentWidget()->layout(), campo) : nullptr;
    if (auto* f = qobject_cast<QFormLayout*>(l)) {
        if (auto* r = qobject_cast<QLabel*>(f->labelForField(const_cast<QWidget*>(campo))))
            return limpaRotulo(r->text());
    } else if (auto* g = qobject_cast<QGridLayout*>(l)) {
        int linha = 0, coluna = 0, linhas = 0, colunas = 0;
        g->getItemPosition(g->indexOf(campo), &linha, &coluna, &linhas, &colunas);
        if (const QString t = coluna > 0 ? rotuloDoItem(g->itemAtPosition(linha, coluna - 1)) : QString(); !t.isEmpty())
            return t;
        if (const QString t = linha > 0 ? rotuloDoItem(g->itemAtPosition(linha - 1, coluna)) : QString(); !t.isEmpty())
            return t;
    } else if (auto* b = qobject_cast<QBoxLayout*>(l)) {
        if (const int i = b->indexOf(campo); i > 0)
            return rotuloDoItem(b->itemAt(i - 1));
    }
    return {};
}

// What may stand in a number field while it is typed: an optional minus sign (signed fields),
// digits, points, one comma, at most the working scale of decimals, and no more integer digits
// than the column holds. A keystroke that breaks this is refused; pasted text first loses what
// cannot be typed (letters, blanks, "R$") and is refused when what is left still breaks it (a
// minus sign in an unsigned field among it). A point is never dropped: a text whose points are no
// thousands marks stands (intermediate: Enter and the end of editing are not reported with it) and
// is refused when the field is left.
class ValidaValor : public QValidator {
public:
    explicit ValidaValor(EditValor* e) : QValidator(e), edit_(e) {}

    State validate(QString& texto, int& pos) const override {
        if (edit_->definindo_)
            return Acceptable;
        const RegraValor& r = edit_->regra_;
        // Pasted, dropped or set text (anything but a key typed) is filtered first.
        if (!edit_->digitando_) {
            QString limpo;
            int novoPos = 0;
            // A minus stays, so that in a field of no sign the paste is refused whole rather
            // than stored without its sign.
            for (int i = 0; i < texto.size(); ++i) {
                const QChar c = texto.at(i);
                const bool fica = c.isDigit() || c == u',' || c == u'.' || c == u'-';
                if (fica)
                    limpo += c;
                if (fica && i < pos)
                    ++novoPos;
            }
            texto = limpo;
            pos = novoPos;
        }
        const State s = confere(texto, r);
        if (s == Acceptable && leTexto(texto).ilegivel)
            return Intermediate;
        return s;
    }

    static State confere(const QString& texto, const RegraValor& r) {
        int inteiros = 0;
        int decimais = 0;
        bool virgula = false;
        for (int i = 0; i < texto.size(); ++i) {
            const QChar c = texto.at(i);
            if (c == u'-') {
                if (!r.comSinal || i != 0)
                    return Invalid;
            } else if (c == u',') {
                if (virgula || r.casasGuardadas == 0)
                    return Invalid;
                virgula = true;
            } else if (c == u'.') {
                // Read (or refused as unreadable) with the whole text, never dropped.
            } else if (c.isDigit() && c.unicode() < 128) {
                if (virgula)
                    ++decimais;
                else
                    ++inteiros;
            } else {
                return Invalid;
            }
        }
        // A text still without digits ("", "-", ",") reads as no value; it stays acceptable so
        // Enter and the end of editing are still reported to the screen.
        // Decimals beyond the kept ones are rounded away (RoundABNT) when the field is left.
        if (inteiros > r.digitosInteiros || decimais > std::max(r.casasGuardadas, Casas::Trabalho))
            return Invalid;
        return Acceptable;
    }

private:
    EditValor* edit_;
};

// ---- The watch over unreadable number fields

namespace {

// Keys that edit the text where it stands: a character typed (AltGr's too), erasing, moving the
// cursor or the selection, the clipboard, undo. Any other key may leave the field or run a
// command of the screen (Enter, Tab, Esc, arrows up and down, F-keys, Alt+letter, Ctrl+Tab...).
bool teclaDeEdicao(const QKeyEvent* k) {
    const Qt::KeyboardModifiers mod = k->modifiers() & ~Qt::KeypadModifier;
    switch (k->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Insert: return !(mod & (Qt::AltModifier | Qt::MetaModifier));
    default: break;
    }
    if (!k->text().isEmpty() && k->text().at(0).isPrint()) {
        const Qt::KeyboardModifiers altGr = Qt::ControlModifier | Qt::AltModifier;
        if (!(mod & ~(Qt::ShiftModifier | Qt::GroupSwitchModifier)) || (mod & altGr) == altGr)
            return true;
    }
    for (const QKeySequence::StandardKey s : {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut,
                                              QKeySequence::Copy, QKeySequence::Paste, QKeySequence::SelectAll,
                                              QKeySequence::Deselect})
        if (k->matches(s))
            return true;
    return false;
}

} // namespace

// Watches, ahead of every screen, the keys and clicks that would take the cashier past a number
// field holding an unreadable text. An application filter: it sees a key before the filters the
// screens put on their fields and before the field itself, and a click before the widget clicked.
class GuardaValores : public QObject {
public:
    using QObject::QObject;

    // Installed once, and brought back in front of the application's filters installed since
    // (the main window's keys) whenever a number field takes the focus.
    static void instala() {
        static QPointer<GuardaValores> guarda;
        if (!qApp)
            return;
        if (!guarda) {
            guarda = new GuardaValores(qApp);
            connect(qApp, &QApplication::focusChanged, guarda, [](QWidget*, QWidget* agora) { focoMudou(agora); });
        }
        qApp->installEventFilter(guarda);
    }

    // The fields the cashier stands in, one a window at most.
    static QList<QPointer<EditValor>>& dentro() {
        static QList<QPointer<EditValor>> l;
        return l;
    }

private:
    // Another control of a field's window took the focus: the field was left, also where it was
    // told nothing (the program moved the focus while a message box had the activation).
    static void focoMudou(QWidget* agora) {
        if (!agora)
            return;
        const QList<QPointer<EditValor>> campos = dentro();
        for (const QPointer<EditValor>& c : campos)
            if (c && c != agora && c->window() == agora->window())
                c->saiDoCampo();
        dentro().removeAll(nullptr);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* campo = qobject_cast<EditValor*>(o);
            auto* k = static_cast<QKeyEvent*>(e);
            // The field its window's keys go to (while the window is active, the one focused).
            if (!campo || campo->conferindo_ || campo->window()->focusWidget() != campo || teclaDeEdicao(k) ||
                !campo->ilegivel())
                return false;
            // Esc cancels what was typed: the value on entry comes back, and the key goes on to do
            // what Esc does in the screen.
            if (k->key() == Qt::Key_Escape &&
                !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                campo->restauraEntrada();
                return false;
            }
            // Taken as the field's own: no shortcut of the window runs, and the key that follows is
            // refused here.
            k->accept();
            if (e->type() == QEvent::KeyPress)
                campo->recusa();
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* campo = qobject_cast<EditValor*>(QApplication::focusWidget());
            if (!campo || !o->isWidgetType() || campo->conferindo_)
                return false;
            auto* w = static_cast<QWidget*>(o);
            if (w == campo || campo->isAncestorOf(w) || w->window() != campo->window() || !campo->ilegivel())
                return false;
            if (e->type() == QEvent::MouseButtonPress)
                campo->recusa();
            return true;
        }
        default: return false;
        }
    }
};

bool MostraValorIlegivel(const std::exception& e) {
    const auto* v = dynamic_cast<const ValorIlegivel*>(&e);
    if (!v)
        return false;
    if (auto* campo = qobject_cast<EditValor*>(v->campo()); campo && campo->ilegivel())
        campo->confere();
    else
        MsgAtencao(QString::fromUtf8(e.what()), QStringLiteral("Atenção"));
    return true;
}

EditValor::EditValor(TipoValor tipo, QWidget* parent)
    : QLineEdit(parent), tipo_(tipo), regra_(regraValor(tipo)) {
    prepara();
}

EditValor::EditValor(int casas, int casasGuardadas, QWidget* parent)
    : QLineEdit(parent), tipo_(TipoValor::Dinheiro),
      regra_{casas, std::max(casas, casasGuardadas), true, 13} {
    prepara();
}

void EditValor::prepara() {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new ValidaValor(this));
    connect(this, &QLineEdit::textEdited, this, [this] { digitado_ = true; });
    GuardaValores::instala();
}

void EditValor::defineCasas(int casas, int casasGuardadas) {
    regra_.casas = casas;
    regra_.casasGuardadas = std::max(casas, casasGuardadas);
    aplicaRegra();
}

void EditValor::defineComSinal(bool sim) {
    regra_.comSinal = sim;
    aplicaRegra();
}

void EditValor::defineDigitosInteiros(int digitos) {
    regra_.digitosInteiros = digitos;
    aplicaRegra();
}

void EditValor::aplicaRegra() {
    defineValor(valor_);
    updateGeometry();
}

void EditValor::defineValor(const std::optional<Decimal>& v) {
    valor_ = v ? std::optional<Decimal>(RoundABNT(*v, regra_.casasGuardadas)) : std::nullopt;
    definindo_ = true;
    if (valor_ && !mascara_.isEmpty() && !hasFocus())
        setText(ptbr::formataMascara(*valor_, mascara_));
    else
        setText(textoSimples());
    definindo_ = false;
    mostrado_ = text();
    // What the program puts into the field as it is entered, before the cashier types, is part of
    // the entry (a neighbour reckoned as the field before is left).
    if (!digitado_)
        valorEntrada_ = valor_;
    if (hasFocus())
        selectAll();
}

QString EditValor::textoSimples() const {
    return valor_ ? ptbr::formata(*valor_, regra_.casas) : QString();
}

void EditValor::defineMascara(const QString& mascara) {
    mascara_ = mascara;
    defineValor(valor_);
    updateGeometry();
}

QString EditValor::textoMaisLargo() const {
    const int casas = std::clamp(regra_.casas, 0, 6);
    const int inteiros = std::clamp(regra_.digitosInteiros, 1, 18 - casas);
    const Decimal maior = -Decimal::fromScaled(QString(inteiros + casas, u'9').toLongLong(), casas);
    const QString simples = ptbr::formata(maior, casas);
    if (mascara_.isEmpty())
        return simples;
    const QString mascarado = ptbr::formataMascara(maior, mascara_);
    const QFontMetrics fm = fontMetrics();
    return fm.horizontalAdvance(mascarado) > fm.horizontalAdvance(simples) ? mascarado : simples;
}

// As the grids' columns: the box has room for the widest value its column holds, so a value
// left in it is never shown by its end only.
QSize EditValor::minimumSizeHint() const {
    QSize s = QLineEdit::minimumSizeHint();
    s.setWidth(std::max(s.width(), LarguraParaTexto(this, textoMaisLargo())));
    return s;
}

QSize EditValor::sizeHint() const {
    QSize s = QLineEdit::sizeHint();
    s.setWidth(std::max(s.width(), LarguraParaTexto(this, textoMaisLargo())));
    return s;
}

void EditValor::focusInEvent(QFocusEvent* e) {
    GuardaValores::instala();
    // Back to a field the cashier had not left (its warning closed, a message box or another window
    // gave the activation back): no entry.
    const Qt::FocusReason r = e->reason();
    entrouAgora_ = !(recusou_ || (dentro_ && (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason)));
    if (entrouAgora_) {
        valorEntrada_ = ilegivel() ? valor_ : valorDoTexto();
        digitado_ = false;
    }
    if (!dentro_) {
        dentro_ = true;
        GuardaValores::dentro().append(this);
    }
    // The masked text gives way to the plain amount (an unreadable text left in the field stays).
    if (!mascara_.isEmpty() && valor_ && text() == mostrado_) {
        definindo_ = true;
        setText(textoSimples());
        definindo_ = false;
        mostrado_ = text();
    }
    QLineEdit::focusInEvent(e);
    if (SelecionaAoEntrar(e->reason()))
        selectAll();
    // Back with an unreadable text (its refusal over, the window active again): what the screen
    // reckons as it sees the focus arrive reads the last readable text; then reading is refused again.
    if (ilegivel() && !chegando_) {
        chegando_ = true;
        QTimer::singleShot(0, this, [ptr = QPointer<EditValor>(this)] {
            if (ptr)
                ptr->chegando_ = false;
        });
    }
    if (entrouAgora_)
        emit entrou();
}

void EditValor::hideEvent(QHideEvent* e) {
    QLineEdit::hideEvent(e);
    // Its window closed or its page hidden: shown again, it is entered anew.
    saiDoCampo();
}

void EditValor::saiDoCampo() {
    dentro_ = false;
    recusou_ = false;
    GuardaValores::dentro().removeAll(this);
}

bool EditValor::mudouDesdeEntrada() const {
    return valor() != valorEntrada_.value_or(Decimal(0));
}

void EditValor::restauraEntrada() {
    defineValor(valorEntrada_);
}

std::optional<Decimal> EditValor::valorOpcional() const {
    if (ilegivel()) {
        if (emEntrada_ > 0 || conferindo_ || chegando_)
            return valorEntrada_;
        throw ValorIlegivel(mensagemIlegivel().toStdString(), const_cast<EditValor*>(this));
    }
    // The masked text is only shown, never read back.
    if (!mascara_.isEmpty() && !hasFocus() && valor_)
        return valor_;
    return valorDoTexto();
}

std::optional<Decimal> EditValor::valorDoTexto() const {
    // The text as it was shown stands for the value with its kept places.
    if (valor_ && text() == mostrado_)
        return valor_;
    const LeituraValor l = leTexto(text());
    if (l.vazio)
        return std::nullopt;
    if (l.valor)
        return RoundABNT(*l.valor, regra_.casasGuardadas);
    return valor_;
}

bool EditValor::ilegivel() const {
    if (valor_ && text() == mostrado_)
        return false;
    return leTexto(text()).ilegivel;
}

void EditValor::defineNome(const QString& nome) {
    setProperty("nomeCampo", nome);
}

QString EditValor::mensagemIlegivel() const {
    QString nome = NomeDoCampo(this);
    if (nome.isEmpty())
        nome = !accessibleName().isEmpty() ? accessibleName() : QStringLiteral("Valor");
    return nome + QStringLiteral(": valor inválido, use a vírgula para os decimais");
}

QString EditValor::mensagemSemSinal() const {
    QString nome = NomeDoCampo(this);
    if (nome.isEmpty())
        nome = !accessibleName().isEmpty() ? accessibleName() : QStringLiteral("Valor");
    return nome + QStringLiteral(": não aceita valor negativo");
}

bool EditValor::confere() {
    if (!ilegivel())
        return true;
    recusa();
    return false;
}

void EditValor::recusa() {
    // What the screen reckons as the focus leaves for the message and comes back reads the last
    // readable text.
    conferindo_ = true;
    recusou_ = true;
    MsgAtencao(mensagemIlegivel(), QStringLiteral("Atenção"));
    retomaFoco(this);
    conferindo_ = false;
}

void EditValor::recusaSinal() {
    // The focus coming back from this warning is no new entry either.
    conferindo_ = true;
    recusou_ = true;
    MsgAtencao(mensagemSemSinal(), QStringLiteral("Atenção"));
    retomaFoco(this);
    conferindo_ = false;
}

bool EditValor::event(QEvent* e) {
    struct Entrada {
        int& n;
        explicit Entrada(int& c) : n(c) { ++n; }
        ~Entrada() { --n; }
    } entrada(emEntrada_);
    return QLineEdit::event(e);
}

void EditValor::keyPressEvent(QKeyEvent* e) {
    // A minus where no negative is allowed is said, not dropped: the digits typed after it would
    // otherwise stand as a positive amount.
    const bool alt = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!regra_.comSinal && !isReadOnly() &&
        ((e->text() == u"-" && !alt) ||
         (e->matches(QKeySequence::Paste) && QGuiApplication::clipboard()->text().contains(u'-')))) {
        e->accept();
        recusaSinal();
        return;
    }
    digitando_ = !e->text().isEmpty() && e->text().at(0).isPrint() && !e->matches(QKeySequence::Paste);
    // The keypad's decimal key is the decimal comma, whatever the keyboard layout makes of it.
    if ((e->modifiers() & Qt::KeypadModifier) && e->text() == u".") {
        QKeyEvent virgula(e->type(), Qt::Key_Comma, e->modifiers(), QStringLiteral(","), e->isAutoRepeat(),
                          ushort(e->count()));
        QLineEdit::keyPressEvent(&virgula);
        e->setAccepted(virgula.isAccepted());
    } else {
        QLineEdit::keyPressEvent(e);
    }
    digitando_ = false;
}

void EditValor::focusOutEvent(QFocusEvent* e) {
    // An unreadable text stays as typed, to be seen and typed over.
    const bool legivel = !ilegivel();
    if (legivel)
        defineValor(valorDoTexto());
    QLineEdit::focusOutEvent(e);
    // Only a move inside the window is refused (not a message box, another window or a popup
    // taking the focus), and not a field going away (hidden with its page, disabled).
    const bool dentroDaJanela = SaidaDentroDaJanela(e->reason());
    if (legivel || conferindo_ || !dentroDaJanela || !isVisible() || !isEnabled()) {
        if (dentroDaJanela && !conferindo_)
            saiDoCampo();
        return;
    }
    // The focus taken back below is no entry.
    recusou_ = true;
    // The keys and clicks were refused before they moved anything; what still moves the focus away
    // (a click on a control that takes it, the program) has the focus taken back at once, before
    // the screen hears of the move: its focus handlers see the focus stay here.
    {
        const QSignalBlocker semAviso(qApp);
        retomaFoco(this);
    }
    // The click that moved it is refused when it reaches the control clicked.
    if (e->reason() != Qt::MouseFocusReason)
        recusa();
}

// ---- Column sizes

namespace {

QHash<QString, QHash<QString, int>>& tamanhos() {
    static QHash<QString, QHash<QString, int>> t;
    return t;
}

} // namespace

void EsqueceTamanhosColunas() {
    tamanhos().clear();
}

int TamanhoColuna(const QString& tabelaPedida, const QString& coluna) {
    const QString tabela = tabelaPedida.toUpper();
    auto it = tamanhos().find(tabela);
    if (it == tamanhos().end()) {
        QHash<QString, int> colunas;
        try {
            if (!DM().Conectado())
                return 0;
            // Its own read-only transaction: a screen's pending work is never touched.
            db::Transaction t(DM().Con, db::TransactionOptions{.readOnly = true});
            static const QRegularExpression tipo(QStringLiteral(R"(^(VAR)?CHAR\((\d+)\))"));
            for (const CampoTabela& c : CamposTabela(t, tabela)) {
                const auto m = tipo.match(c.FIELD_TYPE.trimmed());
                colunas.insert(c.FIELD_NAME.toUpper(), m.hasMatch() ? m.captured(2).toInt() : 0);
            }
            t.commit();
        } catch (const std::logic_error&) {
            return 0; // no data module: nothing known, nothing kept
        } catch (const std::exception& e) {
            qWarning("Tamanhos das colunas de %s não lidos: %s", qPrintable(tabela), e.what());
            return 0;
        }
        if (colunas.isEmpty())
            return 0;
        it = tamanhos().insert(tabela, colunas);
    }
    return it->value(coluna.toUpper());
}

QLineEdit* LimitaAoCampo(QLineEdit* e, const QString& tabela, const QString& coluna) {
    if (const int n = TamanhoColuna(tabela, coluna); n > 0)
        e->setMaxLength(n);
    return e;
}

QLineEdit* MarcaSemColuna(QLineEdit* e) {
    e->setProperty("semColuna", true);
    return e;
}

bool SemColuna(const QLineEdit* e) {
    return e->property("semColuna").toBool();
}

// ---- VinculoCampos

VinculoCampos::VinculoCampos(QObject* parent) : QObject(parent) {}

void VinculoCampos::liga(const QString& campoPedido, QWidget* w) {
    const QString campo = campoPedido.toUpper();
    const auto avisa = [this, campo] {
        if (!carregando_)
            emit editado(campo);
    };
    if (auto* g = qobject_cast<GrupoOpcoes*>(w))
        connect(g, &GrupoOpcoes::escolhido, this, avisa);
    else if (auto* c = qobject_cast<ComboCodigos*>(w))
        connect(c, &QComboBox::activated, this, avisa);
    else if (auto* k = qobject_cast<CaixaCodigo*>(w))
        connect(k, &QCheckBox::clicked, this, avisa);
    else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        connect(e, &QLineEdit::textEdited, this, avisa);
        if (!tabela_.isEmpty() && !qobject_cast<EditValor*>(e) && !qobject_cast<EditData*>(e))
            LimitaAoCampo(e, tabela_, campo);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        connect(p, &QPlainTextEdit::textChanged, this, avisa);
    else if (!qobject_cast<QLabel*>(w))
        throw std::invalid_argument("Campo sem edição conhecida: " + campo.toStdString());
    widgets_.insert(campo, w);
    ordem_ << campo;
}

void VinculoCampos::carrega(const Registro& r) {
    carregando_ = true;
    for (const QString& campo : std::as_const(ordem_)) {
        QWidget* w = widgets_.value(campo);
        const db::Value& v = r.valor(campo);
        if (auto* d = qobject_cast<EditData*>(w))
            d->defineData(r.data(campo));
        else if (auto* m = qobject_cast<EditValor*>(w))
            m->defineValor(db::isNull(v) ? std::nullopt : std::optional<Decimal>(r.decimal(campo)));
        else if (auto* g = qobject_cast<GrupoOpcoes*>(w))
            g->defineCodigo(r.texto(campo));
        else if (auto* c = qobject_cast<ComboCodigos*>(w))
            c->defineCodigo(r.texto(campo));
        else if (auto* k = qobject_cast<CaixaCodigo*>(w))
            k->defineCodigo(r.texto(campo));
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(r.texto(campo));
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            p->setPlainText(r.texto(campo));
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(std::holds_alternative<QDate>(v) ? ptbr::formataData(std::get<QDate>(v)) : r.texto(campo));
    }
    carregando_ = false;
}

void VinculoCampos::descarrega(Registro& r) const {
    const auto texto = [](const QString& t) -> db::Value {
        if (t.isEmpty())
            return {};
        return t;
    };
    for (const QString& campo : ordem_) {
        QWidget* w = widgets_.value(campo);
        if (auto* d = qobject_cast<EditData*>(w)) {
            const QDate data = d->data();
            r.define(campo, data.isValid() ? db::Value(data) : db::Value{});
        } else if (auto* m = qobject_cast<EditValor*>(w)) {
            const auto v = m->valorOpcional();
            r.define(campo, v ? db::Value(*v) : db::Value{});
        } else if (auto* g = qobject_cast<GrupoOpcoes*>(w)) {
            r.define(campo, texto(g->codigo()));
        } else if (auto* c = qobject_cast<ComboCodigos*>(w)) {
            r.define(campo, texto(c->codigo()));
        } else if (auto* k = qobject_cast<CaixaCodigo*>(w)) {
            r.define(campo, k->codigo());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            r.define(campo, texto(e->text()));
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            r.define(campo, texto(p->toPlainText()));
        }
    }
}

bool VinculoCampos::confereDatas() {
    for (const QString& campo : std::as_const(ordem_)) {
        QWidget* w = widgets_.value(campo);
        if (auto* d = qobject_cast<EditData*>(w); d && !d->confere())
            return false;
        if (auto* v = qobject_cast<EditValor*>(w); v && !v->confere())
            return false;
    }
    return true;
}

void VinculoCampos::defineEditavel(bool sim) {
    for (QWidget* w : std::as_const(widgets_))
        if (!qobject_cast<QLabel*>(w))
            w->setEnabled(sim);
}

QLineEdit* MostraInicio(QLineEdit* e) {
    const char* marca = "mostraInicio";
    if (e->property(marca).toBool())
        return e;
    e->setProperty(marca, true);
    // setText leaves the cursor at the end even when the text is the one already shown (a code
    // looked up again): the cursor, not only the text, is watched.
    const auto inicio = [e] {
        if (!e->hasFocus() && e->cursorPosition() != 0)
            e->setCursorPosition(0);
    };
    QObject::connect(e, &QLineEdit::textChanged, e, inicio);
    QObject::connect(e, &QLineEdit::cursorPositionChanged, e, inicio);
    return e;
}

namespace {

// A total that shows its whole text: narrower room draws it in a smaller font (as the report
// engine shrinks a number that does not fit its box), down to a floor, past which the box grows.
// Its height stays the one of its own font, so the footer row keeps its line.
class CaixaTotal : public QLineEdit {
public:
    explicit CaixaTotal(QWidget* pai) : QLineEdit(pai) {
        connect(this, &QLineEdit::textChanged, this, [this] { ajusta(); });
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLineEdit::resizeEvent(e);
        ajusta();
    }
    void changeEvent(QEvent* e) override {
        QLineEdit::changeEvent(e);
        // A font given by the screen (or inherited) is the one to shrink from.
        if (e->type() == QEvent::FontChange && !ajustando_) {
            fonte_.reset();
            ajusta();
        }
    }

private:
    int sala() const {
        QStyleOptionFrame op;
        op.initFrom(this);
        op.rect = rect();
        op.lineWidth = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &op, this) : 0;
        const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &op, this);
        const QMargins m = textMargins();
        return r.width() - m.left() - m.right() - 4;
    }

    void ajusta() {
        if (ajustando_)
            return;
        ajustando_ = true;
        if (!fonte_) {
            fonte_ = font();
            altura_ = QLineEdit::sizeHint().height();
        }
        const QString t = text();
        const int espaco = sala();
        const auto cabe = [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(t) <= espaco; };
        QFont f = *fonte_;
        if (!cabe(f)) {
            const bool porPontos = fonte_->pointSizeF() > 0;
            const qreal base = porPontos ? fonte_->pointSizeF() : qreal(fonte_->pixelSize());
            for (qreal passo = 1; passo <= 4 && !cabe(f); ++passo) {
                // 5% a step, down to 80%: still read at a glance.
                const qreal tamanho = base * (1 - passo / 20);
                if (porPontos)
                    f.setPointSizeF(tamanho);
                else
                    f.setPixelSize(std::max(1, qRound(tamanho)));
            }
        }
        if (f != font()) {
            setMinimumHeight(altura_);
            setFont(f);
        }
        if (!cabe(f)) {
            if (!minimoProprio_)
                minimoProprio_ = minimumWidth();
            setMinimumWidth(larguraParaTexto(this, t, QFontMetrics(f)));
        } else if (minimoProprio_ && f == *fonte_) {
            setMinimumWidth(*std::exchange(minimoProprio_, std::nullopt));
        }
        ajustando_ = false;
    }

    std::optional<QFont> fonte_; // the font it shows a text that fits in
    int altura_ = 0;
    std::optional<int> minimoProprio_; // the minimum width it had before it had to grow
    bool ajustando_ = false;
};

} // namespace

QLineEdit* CampoTotal(const QString& nome, QWidget* pai, int larguraMinima) {
    auto* e = new CaixaTotal(pai);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setFocusPolicy(Qt::NoFocus);
    if (larguraMinima > 0)
        e->setMinimumWidth(larguraMinima);
    return e;
}
