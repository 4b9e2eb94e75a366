/*
 * A frameless dialog that edits the session's posting date. Each show loads the current
 * DataLancamento, an invalid entry is repaired when the field loses focus or on confirm, and
 * "Confirma" writes the date back. Enter and Esc are routed through eventFilter on the field and
 * the button, not through the dialog's default keys. The registered hook opens it modally, then
 * refreshes the main window's status panel.
 */
#include "shell/udatalanc.h"

#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFdatalanc::TFdatalanc(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(u"Fdatalanc"_s);
    setWindowTitle(u"Data de Lancamento"_s);
    auto* moldura = new QFrame(this);
    moldura->setFrameShape(QFrame::Box);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->addWidget(moldura);
    auto* l = new QVBoxLayout(moldura);
    auto* titulo = new QLabel(u"Data Lancamentos"_s, moldura);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(u"background: #1F4E79; color: white; font-weight: bold; padding: 6px;"_s);
    l->addWidget(titulo);
    l->addWidget(new QLabel(u"Data de Lancamento"_s, moldura));
    datalancamento = new EditData(moldura);
    datalancamento->setObjectName(u"datalancamento"_s);
    l->addWidget(datalancamento);
    bGravar = new QPushButton(u"Confirma"_s, moldura);
    bGravar->setObjectName(u"bGravar"_s);
    // With autoDefault off, Enter in the field doesn't press "Confirma"; eventFilter only moves
    // the focus there.
    bGravar->setAutoDefault(false);
    l->addWidget(bGravar);
    datalancamento->installEventFilter(this);
    bGravar->installEventFilter(this);
    connect(bGravar, &QPushButton::clicked, this, Protege([this] { bGravarClick(); }));
    resize(300, 160);
}

// The date is reloaded on every show, so a reopened dialog drops an unconfirmed edit; selecting
// the text lets typing replace it.
void TFdatalanc::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    datalancamento->defineData(sessao().DataLancamento);
    datalancamento->setFocus();
    datalancamento->selectAll();
}

// A blank or invalid date becomes DataDigitacao, or today's date when DataDigitacao is invalid
// too.
void TFdatalanc::datalancamentoExit() {
    if (!datalancamento->data().isValid()) {
        const Sessao& s = sessao();
        datalancamento->defineData(s.DataDigitacao.isValid() ? s.DataDigitacao : QDate::currentDate());
    }
}

void TFdatalanc::bGravarClick() {
    // The field is repaired first, so the stored date is a valid one.
    datalancamentoExit();
    sessao().DataLancamento = datalancamento->data();
    accept();
}

void TFdatalanc::keyPressEvent(QKeyEvent* e) {
    // Esc is the fields' own key (see eventFilter); the dialog never closes on it by itself.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

bool TFdatalanc::eventFilter(QObject* o, QEvent* e) {
    if (o == datalancamento && e->type() == QEvent::FocusOut) {
        datalancamentoExit();
        // Returning false lets the field still handle its own focus-out.
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool esc = k->key() == Qt::Key_Escape;
    if (o == datalancamento) {
        if (enter) {
            bGravar->setFocus();
            return true;
        }
        if (esc) {
            reject();
            return true;
        }
    } else if (o == bGravar) {
        if (enter) {
            bGravar->click();
            return true;
        }
        if (esc) {
            datalancamento->setFocus();
            datalancamento->selectAll();
            return true;
        }
    }
    return false;
}

void RegistraDataLancamento() {
    TFprincipal::registraRotina(u"MostraDataLancamento"_s, [](TFprincipal& p) {
        TFdatalanc d(&p);
        d.exec();
        // Panel 5 is rewritten after the dialog closes, confirmed or not, with the date as
        // dd/MM/yyyy.
        p.Panels[5]->setText(u"Data Lanc. "_s + sessao().DataLancamento.toString(u"dd/MM/yyyy"_s));
    });
}
