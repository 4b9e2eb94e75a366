#include "core/ui/campos.h"

#include "core/formato.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <stdexcept>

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

// ---- EditData

EditData::EditData(QWidget* parent) : QLineEdit(parent) {
    setInputMask(QStringLiteral("00/00/0000;_"));
    setMaxLength(10);
}

QDate EditData::data() const {
    return ptbr::parseData(text()).value_or(QDate());
}

void EditData::defineData(const QDate& d) {
    setText(d.isValid() ? ptbr::formataData(d) : QString());
}

void EditData::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    switch (e->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason: selectAll(); break;
    default: break;
    }
}

// ---- GrupoOpcoes

GrupoOpcoes::GrupoOpcoes(const QString& titulo, const OpcoesCodigo& opcoes, QWidget* parent,
                         Qt::Orientation orientacao)
    : QGroupBox(titulo, parent), opcoes_(opcoes), grupo_(new QButtonGroup(this)) {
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

EditValor::EditValor(int casas, int casasGuardadas, QWidget* parent)
    : QLineEdit(parent), casas_(casas), guardadas_(std::max(casas, casasGuardadas)) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void EditValor::defineValor(const std::optional<Decimal>& v) {
    valor_ = v ? std::optional<Decimal>(RoundABNT(*v, guardadas_)) : std::nullopt;
    if (valor_ && !mascara_.isEmpty() && !hasFocus())
        setText(ptbr::formataMascara(*valor_, mascara_));
    else
        setText(textoSimples());
    mostrado_ = text();
}

QString EditValor::textoSimples() const {
    return valor_ ? ptbr::formata(*valor_, casas_) : QString();
}

void EditValor::defineMascara(const QString& mascara) {
    mascara_ = mascara;
    defineValor(valor_);
}

void EditValor::focusInEvent(QFocusEvent* e) {
    if (!mascara_.isEmpty() && valor_) {
        setText(textoSimples());
        mostrado_ = text();
    }
    QLineEdit::focusInEvent(e);
}

std::optional<Decimal> EditValor::valorOpcional() const {
    // The masked text is only shown, never read back.
    if (!mascara_.isEmpty() && !hasFocus() && valor_)
        return valor_;
    return valorDoTexto();
}

std::optional<Decimal> EditValor::valorDoTexto() const {
    if (text().trimmed().isEmpty())
        return std::nullopt;
    // The text as it was shown stands for the value with its kept places.
    if (valor_ && text() == mostrado_)
        return valor_;
    if (const auto v = ptbr::parseDecimal(text()))
        return RoundABNT(*v, guardadas_);
    return valor_;
}

void EditValor::focusOutEvent(QFocusEvent* e) {
    defineValor(valorDoTexto());
    QLineEdit::focusOutEvent(e);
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
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        connect(e, &QLineEdit::textEdited, this, avisa);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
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

void VinculoCampos::defineEditavel(bool sim) {
    for (QWidget* w : std::as_const(widgets_))
        if (!qobject_cast<QLabel*>(w))
            w->setEnabled(sim);
}

QLineEdit* CampoTotal(const QString& nome, QWidget* pai, int larguraMinima) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setFocusPolicy(Qt::NoFocus);
    if (larguraMinima > 0)
        e->setMinimumWidth(larguraMinima);
    return e;
}
