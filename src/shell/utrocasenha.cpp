/*
 * Provides the password-change dialog for the logged-in user, backed by a ServicoTrocaSenha built
 * from the data module, the session and the configured key. Enter on the current password checks
 * it through the service. Enter on the new password moves to the confirmation field, and Enter on
 * the confirmation runs confirma. Esc in any field rejects the dialog. SenhaConferida links the
 * two steps, so nothing is stored until the current password has been accepted in this dialog.
 */
#include "shell/utrocasenha.h"

#include "core/senhas.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/trataexcecao.h"

#include <QFormLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Tftrocasenha::Tftrocasenha(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      servico_(std::make_unique<ServicoTrocaSenha>(DM(), sessao(), ChaveSenhaConfigurada())) {
    setObjectName(u"ftrocasenha"_s);
    setWindowTitle(u"Alteração de Senha"_s);
    auto* moldura = new QFrame(this);
    moldura->setFrameShape(QFrame::Box);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->addWidget(moldura);
    auto* raiz = new QVBoxLayout(moldura);
    auto* titulo = new QLabel(u"Alteração de Senha"_s, moldura);
    titulo->setObjectName(u"Label1"_s);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(u"background: #1F4E79; color: white; font-weight: bold; padding: 6px;"_s);
    raiz->addWidget(titulo);
    Label4 = new QLabel(moldura);
    Label4->setObjectName(u"Label4"_s);
    Label4->setAlignment(Qt::AlignCenter);
    raiz->addWidget(Label4);
    auto* f = new QFormLayout;
    // Each password field gets the dialog as its event filter, so all Enter and Esc handling lives
    // in eventFilter.
    const auto campo = [&](const QString& nome, const QString& rotulo) {
        auto* e = new QLineEdit(moldura);
        e->setObjectName(nome);
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(50);
        e->installEventFilter(this);
        f->addRow(rotulo, e);
        return e;
    };
    esenhaatual = campo(u"esenhaatual"_s, u"Senha Atual:"_s);
    enovasenha1 = campo(u"enovasenha1"_s, u"Nova Senha"_s);
    enovasenha2 = campo(u"enovasenha2"_s, u"Confirmação"_s);
    raiz->addLayout(f);
    auto* dica = new QLabel(u"Enter confirma cada campo - Esc sai"_s, moldura);
    dica->setAlignment(Qt::AlignCenter);
    raiz->addWidget(dica);
    resize(380, 200);
}

Tftrocasenha::~Tftrocasenha() = default;

void Tftrocasenha::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The user name is read from the session on every show.
    Label4->setText(sessao().NomeUsuario);
    esenhaatual->setFocus();
}

void Tftrocasenha::ConfereSenhaAtual() {
    // Cleared before the check so that a wrong password typed after a correct one withdraws the
    // earlier confirmation.
    SenhaConferida = false;
    if (!servico_->confereSenhaAtual(esenhaatual->text())) {
        MsgAtencao(u"Senha Inválida"_s, u"Atenção"_s);
        esenhaatual->setFocus();
        return;
    }
    SenhaConferida = true;
    enovasenha1->setFocus();
}

void Tftrocasenha::confirma() {
    // The checks run in order: fields that differ, then an unconfirmed current password, then an
    // empty new password; only then is the user asked to confirm.
    if (enovasenha1->text() != enovasenha2->text()) {
        MsgAtencao(u"Senhas não conferem !"_s, u"Atenção"_s);
        enovasenha1->setFocus();
        return;
    }
    if (!SenhaConferida) {
        // Nothing is stored before the current password was confirmed here.
        esenhaatual->setFocus();
        return;
    }
    if (EstaVazio(enovasenha1->text())) {
        MsgAtencao(u"Senha e um campo obrigatório"_s, u"Atenção"_s);
        enovasenha1->setFocus();
        return;
    }
    if (!Confirma(u"Confirma alteração de senha"_s, u"Confirmação"_s))
        return;
    try {
        servico_->grava(enovasenha1->text());
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        QString texto = QString::fromUtf8(e.what());
        // A database error shows its own message instead of the generic what() text.
        if (const auto* d = dynamic_cast<const db::Error*>(&e))
            texto = d->message();
        MsgAtencao(texto, u"Erro salvando dados"_s);
        return;
    }
    accept();
}

bool Tftrocasenha::eventFilter(QObject* o, QEvent* e) {
    // Non-key events pass on untouched and are not forwarded to QDialog::eventFilter.
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return false;
    // The work runs through Protege and is called at once; Enter is consumed in every field, so it
    // never reaches the dialog's default-button handling.
    if (o == esenhaatual)
        Protege([this] { ConfereSenhaAtual(); })();
    else if (o == enovasenha1)
        enovasenha2->setFocus();
    else if (o == enovasenha2)
        Protege([this] { confirma(); })();
    return true;
}
