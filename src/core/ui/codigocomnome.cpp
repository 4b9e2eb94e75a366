#include "core/ui/codigocomnome.h"

#include "core/ufuncoes.h"
#include "core/ui/campos.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <utility>

namespace {
CodigoComNome::TratadorErro& tratadorErro() {
    static CodigoComNome::TratadorErro t;
    return t;
}
} // namespace

CodigoComNome::TratadorErro CodigoComNome::defineTratadorErro(TratadorErro tratador) {
    return std::exchange(tratadorErro(), std::move(tratador));
}

CodigoComNome::CodigoComNome(QLineEdit* codigo, QLineEdit* nome, std::function<bool()> localiza)
    : QObject(codigo), codigo_(codigo), nome_(nome), localiza_(std::move(localiza)) {
    codigo->installEventFilter(this);
    if (nome)
        MostraInicio(nome);
    connect(codigo, &QLineEdit::textEdited, this, [this] {
        alterado_ = true;
        ++edicoes_;
        if (nome_)
            nome_->clear();
    });
}

bool CodigoComNome::confere(bool sempre) {
    if (!codigo_ || localizando_)
        return true;
    if (codigo_->text().trimmed().isEmpty()) {
        if (nome_)
            nome_->clear();
        alterado_ = false;
        return true;
    }
    if (!alterado_ && !sempre)
        return true;
    localizando_ = true;
    bool achou = false;
    try {
        achou = localiza_();
    } catch (...) {
        localizando_ = false;
        throw;
    }
    localizando_ = false;
    // A refused code is left to the lookup (it normally empties the box): what stays is no
    // longer a code typed over.
    alterado_ = !achou && !codigo_->text().trimmed().isEmpty();
    return achou;
}

namespace {

// `w` comes before `caixa` in their window's tab order.
bool antesNaOrdem(const QWidget* w, const QWidget* caixa) {
    if (!w || !caixa || w->window() != caixa->window())
        return false;
    const QWidget* janela = caixa->window();
    for (const QWidget* x = janela->nextInFocusChain(); x && x != janela; x = x->nextInFocusChain()) {
        if (x == w || x->isAncestorOf(w))
            return true;
        if (x == caixa)
            return false;
    }
    return false;
}

} // namespace

bool CodigoComNome::eventFilter(QObject* o, QEvent* e) {
    if (o == codigo_ && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        porEsc_ = true;
        QTimer::singleShot(0, this, [this] { porEsc_ = false; });
    }
    if (o == codigo_ && e->type() == QEvent::FocusOut && alterado_ && !localizando_) {
        const auto razao = static_cast<QFocusEvent*>(e)->reason();
        // The focus is already on the widget that takes it.
        const bool paraTras = razao == Qt::BacktabFocusReason || porEsc_ ||
                              antesNaOrdem(QApplication::focusWidget(), codigo_);
        if (SaidaDentroDaJanela(razao) && !paraTras)
            // Looked up once the focus has settled, so a message does not open inside the change.
            // A code typed over after this leave is another one, left in its own way.
            QTimer::singleShot(0, this, [this, edicao = edicoes_] {
                if (edicao == edicoes_)
                    localizaAoSair();
            });
    }
    return QObject::eventFilter(o, e);
}

void CodigoComNome::localizaAoSair() {
    // A lookup cut by a lost connection is made again once the connection is back (a few times
    // at most, should it keep falling).
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        if (!codigo_ || !codigo_->isVisible() || !alterado_ || codigo_->hasFocus())
            return;
        try {
            confere();
            return;
        } catch (const std::exception& erro) {
            const TratadorErro& t = tratadorErro();
            if (!t) {
                MsgErro(QString::fromUtf8(erro.what()));
                return;
            }
            if (!t(erro))
                return;
        }
    }
    // Still not looked up: the cashier is taken back to the code.
    if (codigo_ && codigo_->isVisible() && alterado_)
        codigo_->setFocus();
}
