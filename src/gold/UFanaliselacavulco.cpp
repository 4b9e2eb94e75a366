/*
 * Dialog for entering by hand one parcel of melted gold. Each time the program shows it, it resets
 * to a blank parcel dated today. Leaving a weight recomputes the purity, and leaving the real
 * weight or a price recomputes the two totals, always from the fields as they stand (valores).
 * Saving checks the parcel, stores it through GravadorAvulso and clears the fields for the next
 * parcel. The list ordem_ drives Tab, Enter and Esc alike.
 */
#include "gold/UFanaliselacavulco.h"

#include "core/db/database.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shared by the three weight fields and by totalfino.
const QString MascaraPeso = u"KG ,0.00;-KG ,0.00"_s;

// Database errors give their own message; any other exception gives what(), read as UTF-8.
QString textoErro(const std::exception& e) {
    if (const auto* d = dynamic_cast<const db::Error*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

} // namespace

TFanaliselacavulco::TFanaliselacavulco(QWidget* parent) : QDialog(parent) {
    setObjectName(u"Fanaliselacavulco"_s);
    setWindowTitle(u"Lacamento avulço de ouro fundido"_s);
    // Builds one numeric field. Read-only fields also get NoFocus, so neither Tab nor a click can
    // place the cursor in the computed boxes.
    const auto valor = [this](const char* nome, TipoValor tipo, int casas, int guardadas,
                              const QString& mascara, bool leitura) {
        auto* e = new EditValor(tipo, this);
        e->defineCasas(casas, guardadas);
        e->setObjectName(QString::fromLatin1(nome));
        if (!mascara.isEmpty())
            e->defineMascara(mascara);
        e->setReadOnly(leitura);
        if (leitura)
            e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    emissao = new EditData(this);
    emissao->setObjectName(u"emissao"_s);
    egarimpo = new EditMaiusculo(this);
    egarimpo->setObjectName(u"egarimpo"_s);
    egarimpo->setMaxLength(100); // when the catalogue cannot be read
    LimitaAoCampo(egarimpo, u"ANALIZEOURO"_s, u"GARIMPO"_s);
    enome = new EditMaiusculo(this);
    enome->setObjectName(u"enome"_s);
    enome->setMaxLength(100);
    LimitaAoCampo(enome, u"ANALIZEOURO"_s, u"CLIENTE"_s);
    epesosolido = valor("epesosolido", TipoValor::Peso, 2, 2, MascaraPeso, false);
    epesoliquido = valor("epesoliquido", TipoValor::Peso, 2, 2, MascaraPeso, false);
    eteor = valor("eteor", TipoValor::Pureza, 2, Casas::Trabalho, u"% ,0.00;-% ,0.00"_s, true);
    pesobruto = valor("pesobruto", TipoValor::Peso, 2, 2, MascaraPeso, false);
    precofino = valor("precofino", TipoValor::Preco, Casas::Preco, Casas::Preco, {}, false);
    precomil = valor("precomil", TipoValor::Preco, Casas::Preco, Casas::Preco, {}, false);
    totalpago = valor("totalpago", TipoValor::Dinheiro, Casas::Dinheiro, 4, {}, true);
    totalfino = valor("totalfino", TipoValor::Fino, 2, Casas::Trabalho, MascaraPeso, true);
    BGRAVAR = new QPushButton(u"&Gravar"_s, this);
    BGRAVAR->setObjectName(u"BGRAVAR"_s);
    BCANCELAR = new QPushButton(u"&Cancelar"_s, this);
    BCANCELAR->setObjectName(u"BCANCELAR"_s);
    BSAIR = new QPushButton(u"&Sair"_s, this);
    BSAIR->setObjectName(u"BSAIR"_s);

    auto* form = new QFormLayout;
    form->addRow(u"&Data:"_s, emissao);
    form->addRow(u"G&arimpo:"_s, egarimpo); // Alt+G is "&Gravar"
    form->addRow(u"Cli&ente:"_s, enome);
    form->addRow(u"Peso s&olido:"_s, epesosolido);
    form->addRow(u"Peso &liquido:"_s, epesoliquido);
    form->addRow(u"Teor:"_s, eteor);
    form->addRow(u"Peso &real:"_s, pesobruto);
    form->addRow(u"&Preço Fino:"_s, precofino);
    form->addRow(u"Preço &mil:"_s, precomil);
    form->addRow(u"Total Pago:"_s, totalpago);
    form->addRow(u"Total Fino:"_s, totalfino);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    for (QPushButton* b : {BGRAVAR, BCANCELAR, BSAIR}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(form);
    raiz->addLayout(botoes);

    // The computed fields eteor, totalpago and totalfino are left out, so Enter and Esc never stop
    // on them. The same list fixes the Tab chain below.
    ordem_ = {emissao,   egarimpo, enome,   epesosolido, epesoliquido, pesobruto,
              precofino, precomil, BGRAVAR, BCANCELAR,   BSAIR};
    for (QWidget* w : ordem_)
        w->installEventFilter(this);
    for (int i = 0; i + 1 < ordem_.size(); ++i)
        setTabOrder(ordem_.at(i), ordem_.at(i + 1));

    // On leaving a field, once the field has taken what was typed (editingFinished follows the
    // field's own focus-out).
    for (EditValor* e : {pesobruto, precofino, precomil})
        connect(e, &QLineEdit::editingFinished, this, Protege([this] { pesobrutoExit(); }));
    // Either weight changes the purity only; the totals wait for the real weight or a price.
    for (EditValor* e : {epesosolido, epesoliquido})
        connect(e, &QLineEdit::editingFinished, this, Protege([this] { epesosolidoExit(); }));
    connect(BGRAVAR, &QPushButton::clicked, this, Protege([this] { BGRAVARClick(); }));
    connect(BCANCELAR, &QPushButton::clicked, this, Protege([this] { BCANCELARClick(); }));
    // Sair closes without any check or reset.
    connect(BSAIR, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(380);
}

// A show sent by the window system, such as restoring from minimised, keeps what was typed; only a
// show started by the program resets the parcel to today's date.
void TFanaliselacavulco::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    ValoresAvulso v;
    CancelaAvulso(v, QDate::currentDate());
    mostra(v);
    emissao->setFocus(Qt::TabFocusReason);
}

// Garimpo and client are trimmed, so a name of only spaces reaches the checks as empty.
ValoresAvulso TFanaliselacavulco::valores() const {
    ValoresAvulso v;
    v.data = emissao->data();
    v.garimpo = egarimpo->text().trimmed();
    v.cliente = enome->text().trimmed();
    v.pesoSolido = epesosolido->valor();
    v.pesoLiquido = epesoliquido->valor();
    v.teor = eteor->valor();
    v.pesoReal = pesobruto->valor();
    v.precoFino = precofino->valor();
    v.precoMil = precomil->valor();
    v.totalPago = totalpago->valor();
    v.totalFino = totalfino->valor();
    return v;
}

void TFanaliselacavulco::mostra(const ValoresAvulso& v) {
    emissao->defineData(v.data);
    egarimpo->setText(v.garimpo);
    enome->setText(v.cliente);
    epesosolido->defineValor(v.pesoSolido);
    epesoliquido->defineValor(v.pesoLiquido);
    eteor->defineValor(v.teor);
    pesobruto->defineValor(v.pesoReal);
    precofino->defineValor(v.precoFino);
    precomil->defineValor(v.precoMil);
    totalpago->defineValor(v.totalPago);
    totalfino->defineValor(v.totalFino);
}

// Only the two totals are written back, so none of the fields being typed is overwritten.
void TFanaliselacavulco::pesobrutoExit() {
    ValoresAvulso v = valores();
    CalculaTotaisAvulso(v);
    totalpago->defineValor(v.totalPago);
    totalfino->defineValor(v.totalFino);
}

// The purity comes from both weights together with the session's Parametro1 and Parametro2.
void TFanaliselacavulco::epesosolidoExit() {
    ValoresAvulso v = valores();
    CalculaTeorAvulso(v, sessao().Parametro1, sessao().Parametro2);
    eteor->defineValor(v.teor);
}

bool TFanaliselacavulco::BGRAVARClick() {
    // A date box showing no date is never saved as "no date".
    if (!emissao->confere())
        return false;
    // The totals as the fields now read, also when the save comes straight from a price field.
    pesobrutoExit();
    // Read after pesobrutoExit, so the totals just computed are part of what is saved.
    ValoresAvulso v = valores();
    // An empty text means the parcel passed. The focus then goes to the field to correct: the real
    // weight for a zero real weight, the fino price for any other refusal.
    const QString recusa = VerificaAvulso(v);
    if (!recusa.isEmpty()) {
        MsgAtencao(recusa, u"Atenção"_s);
        (recusa == textosanalise::AvulsoRealZero ? pesobruto : precofino)->setFocus(Qt::TabFocusReason);
        return false;
    }
    // Still checked after confere, so a parcel without a valid date is never stored.
    if (!v.data.isValid()) {
        MsgAtencao(u"Data não informada."_s, u"Atenção"_s);
        emissao->setFocus(Qt::TabFocusReason);
        return false;
    }
    try {
        GravadorAvulso g(DM(), sessao());
        // UltimaAnalise changes only on a successful save.
        UltimaAnalise = g.grava(v);
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        // Any other failure leaves the fields as typed, so the user can retry.
        MsgAtencao(textoErro(e), u"Erro salvando dados"_s);
        return false;
    }
    // Clears the fields for the next parcel, dated today.
    LimpaAposGravarAvulso(v, QDate::currentDate());
    mostra(v);
    emissao->setFocus(Qt::TabFocusReason);
    return true;
}

// Same reset as when the dialog is opened.
void TFanaliselacavulco::BCANCELARClick() {
    ValoresAvulso v;
    CancelaAvulso(v, QDate::currentDate());
    mostra(v);
    emissao->setFocus(Qt::TabFocusReason);
}

// Acts only on key presses in the widgets of ordem_. A handled key returns true, so neither the
// widget nor the dialog's own Enter and Esc handling sees it. Enter on Gravar saves; on a field it
// moves to the next control. Enter on Sair closes the dialog.
bool TFanaliselacavulco::eventFilter(QObject* o, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(o);
    if (e->type() == QEvent::KeyPress && ordem_.contains(w)) {
        auto* k = static_cast<QKeyEvent*>(e);
        // w is in ordem_, so i is never negative.
        const int i = int(ordem_.indexOf(w));
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // As Tab would: the button reached shows its focus.
            setAttribute(Qt::WA_KeyboardFocusChange);
            if (auto* b = qobject_cast<QPushButton*>(w))
                b->click();
            else if (i + 1 < ordem_.size())
                ordem_.at(i + 1)->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            setAttribute(Qt::WA_KeyboardFocusChange);
            if (i > 0)
                ordem_.at(i - 1)->setFocus(Qt::BacktabFocusReason);
            else
                reject(); // on the first field Esc closes, as "Sair"
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Each opening of actR006 builds a new dialog owned by the main window.
void RegistraTelaAnaliseAvulsa() {
    TFprincipal::registraTela(u"actR006"_s,
                              [](TFprincipal& p) -> QWidget* { return new TFanaliselacavulco(&p); });
}
