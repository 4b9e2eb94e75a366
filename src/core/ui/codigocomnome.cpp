#include "core/ui/codigocomnome.h"

#include "core/ufuncoes.h"
#include "core/ui/campos.h"

#include <QFocusEvent>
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

bool CodigoComNome::eventFilter(QObject* o, QEvent* e) {
    if (o == codigo_ && e->type() == QEvent::FocusOut && alterado_ && !localizando_ &&
        SaidaDentroDaJanela(static_cast<QFocusEvent*>(e)->reason())) {
        // Looked up once the focus has settled, so a message does not open inside the change.
        QTimer::singleShot(0, this, [this] {
            if (!codigo_ || !codigo_->isVisible() || !alterado_ || codigo_->hasFocus())
                return;
            try {
                confere();
            } catch (const std::exception& erro) {
                if (const TratadorErro& t = tratadorErro())
                    t(erro);
                else
                    MsgErro(QString::fromUtf8(erro.what()));
            }
        });
    }
    return QObject::eventFilter(o, e);
}
