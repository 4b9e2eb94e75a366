/*
 * Builds the quotation dialog: a date field, a price field and an "Atualiza Fechamentos" check
 * box. Each show that the program itself makes resets the date to the session's posting date and
 * sets the caption and which controls are open from TipoCotacao. An event filter on the three
 * controls turns Enter into a step forward, or a save when in the price field, and Esc into a step
 * back or a close. eouromilKeyPress checks the date, hands mode, date, price and check box to
 * GravaCotacao, then sets Tag to 1 and accepts; on a failure it shows the error and the dialog
 * stays open.
 */
#include "gold/uanlizecotacao.h"

#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/posicaodialogos.h"
#include "gold/cotacaoanalise.h"
#include "shell/trataexcecao.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Tfanlizecotacao::Tfanlizecotacao(QWidget* parent) : QDialog(parent) {
    setObjectName(u"fanlizecotacao"_s);
    setWindowTitle(u"Cotação"_s);
    // Tag starts at 0 and only a completed save sets it to 1, so a caller reading Tag() after exec
    // can tell a save from a cancel.
    setProperty("Tag", 0);
    edtCotacao = new EditData(this);
    edtCotacao->setObjectName(u"edtCotacao"_s);
    eouromil = new EditValor(TipoValor::Preco, this);
    eouromil->setObjectName(u"eouromil"_s);
    chkAtulizaLancto = new QCheckBox(u"Atualiza Fechamentos"_s, this);
    chkAtulizaLancto->setObjectName(u"chkAtulizaLancto"_s);

    auto* form = new QFormLayout;
    form->addRow(u"Data:"_s, edtCotacao);
    form->addRow(u"Fino:"_s, eouromil);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(chkAtulizaLancto);
    // Both editors use a font four points above the default.
    QFont f = eouromil->font();
    f.setPointSize(f.pointSize() + 4);
    eouromil->setFont(f);
    edtCotacao->setFont(f);
    // The filter sees the keys of all three controls before they do, so Enter and Esc never reach
    // the widgets themselves.
    for (QWidget* w : {static_cast<QWidget*>(edtCotacao), static_cast<QWidget*>(eouromil),
                       static_cast<QWidget*>(chkAtulizaLancto)})
        w->installEventFilter(this);
    setMinimumWidth(320);
    // The caption is set by the mode when shown ("Cotação de fechamento"): never cut by the title bar.
    ReservaLarguraTitulo(this);
}

int Tfanlizecotacao::Tag() const {
    return property("Tag").toInt();
}

void Tfanlizecotacao::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as a restore from minimised; skipping
    // them keeps what was typed instead of resetting the fields.
    if (!e->spontaneous())
        FormShow();
}

void Tfanlizecotacao::FormShow() {
    const Sessao& s = sessao();
    edtCotacao->defineData(s.DataLancamento);
    // Each show starts not busy, so a reused dialog can save again.
    ocupado_ = false;
    // Only mode 1 gets the buying caption; every other mode gets the closing caption.
    setWindowTitle(TipoCotacao == 1 ? u"Cotação de compra"_s : u"Cotação de fechamento"_s);
    // Mode 2 opens the date only when the session allows changing the posting date, mode 3 fixes
    // it, and any other mode leaves it free.
    switch (TipoCotacao) {
    case 2: edtCotacao->setEnabled(s.LibAlteraDataLancConta); break;
    case 3: edtCotacao->setEnabled(false); break;
    default: edtCotacao->setEnabled(true); break;
    }
    // The check box is shown only in mode 3.
    chkAtulizaLancto->setVisible(TipoCotacao == 3);
    (edtCotacao->isEnabled() ? static_cast<QWidget*>(edtCotacao) : static_cast<QWidget*>(eouromil))->setFocus();
}

bool Tfanlizecotacao::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // Enter is always consumed: in the price field it saves, on any other control it moves
    // forward.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        if (o == eouromil)
            eouromilKeyPress();
        else
            focusNextChild();
        return true;
    }
    // Esc closes unsaved only from the first open control; from anywhere else it steps back one
    // control.
    if (k->key() == Qt::Key_Escape) {
        // With the date closed (mode 3) the value field is the first one.
        const bool primeiro = o == edtCotacao || (o == eouromil && !edtCotacao->isEnabled());
        if (primeiro)
            reject();
        else
            focusPreviousChild();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void Tfanlizecotacao::eouromilKeyPress() {
    // ocupado_ drops a second Enter while a save is still running, and a date that confere()
    // rejects stops the save before anything is written.
    if (ocupado_ || !edtCotacao->confere())
        return;
    const QDate data = edtCotacao->data();
    // An invalid date, such as an empty one, sends the focus back to the date field.
    if (!data.isValid()) {
        MsgAtencao(u"Data não informada."_s, u"Atenção"_s);
        edtCotacao->setFocus();
        return;
    }
    const Decimal valor = eouromil->valor();
    // The busy flag is set before the save and cleared on every exit, including just before a
    // rethrow.
    ocupado_ = true;
    try {
        GravaCotacao(DM(), sessao(), TipoCotacao, data, valor, chkAtulizaLancto->isChecked());
    } catch (const std::exception& e) {
        ocupado_ = false;
        // A lost connection is passed up unhandled; any other error is shown, and the focus
        // returns to the price field for another try.
        if (ConexaoPerdida(e))
            throw;
        MsgErro(TextoExcecao(e), u"Erro salvando dados"_s);
        eouromil->setFocus();
        return;
    }
    ocupado_ = false;
    // Tag is set before accept so it is already 1 when exec returns.
    setProperty("Tag", 1);
    accept();
}
