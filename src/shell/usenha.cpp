/*
 * Builds the login window and drives it through ServicoLogin. On the first show it resets the
 * service's attempt count and fills the user combo. An event filter gives Enter and Esc their own
 * meaning in the two fields. "Acessar" hands the typed name and password to the service and moves
 * focus or closes according to the result. Activation events decide when the attempt count starts
 * again. Closing without acceptance clears DialogoConfirmado, and encerraPrograma runs once when
 * the window closes without a confirmed login.
 */
#include "shell/usenha.h"

#include "core/ufuncoes.h"
#include "shell/trataexcecao.h"
#include "core/ui/campos.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFsenha::TFsenha(ServicoLogin& servico, QWidget* parent) : QDialog(parent), servico_(servico) {
    setObjectName(QStringLiteral("Fsenha"));
    setWindowTitle(QStringLiteral("Acesso ao sistema"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);

    auto* moldura = new QFrame(this);
    moldura->setFrameShape(QFrame::Box);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->addWidget(moldura);

    Label3 = new QLabel(QStringLiteral("Bem vindo ao sistema"), moldura);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont f = Label3->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    Label3->setFont(f);

    Image1 = new QLabel(moldura);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DialogYesButton).pixmap(48, 48));
    Image1->setAlignment(Qt::AlignCenter);

    Label1 = new QLabel(QStringLiteral("Usuário"), moldura);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbusuario = new QComboBox(moldura);
    cbusuario->setObjectName(QStringLiteral("cbusuario"));
    cbusuario->setEditable(true);
    // Names typed and confirmed are not added to the list; the list holds only what
    // carregausuarios loaded.
    cbusuario->setInsertPolicy(QComboBox::NoInsert);
    MarcaSemColuna(cbusuario->lineEdit()); // a user name to look up, never stored as typed
    // Completes the typed prefix in place from the loaded names, ignoring case.
    cbusuario->completer()->setCompletionMode(QCompleter::InlineCompletion);
    cbusuario->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    cbusuario->setMinimumWidth(220);
    Label1->setBuddy(cbusuario);

    Label2 = new QLabel(QStringLiteral("Senha"), moldura);
    Label2->setObjectName(QStringLiteral("Label2"));
    esenha = new QLineEdit(moldura);
    esenha->setObjectName(QStringLiteral("esenha"));
    esenha->setEchoMode(QLineEdit::Password);
    esenha->setMaxLength(50);
    // "#" in place of each character typed.
    esenha->setStyleSheet(QStringLiteral("lineedit-password-character: 35;"));
    Label2->setBuddy(esenha);

    btAcessar = new QPushButton(QStringLiteral("Acessar"), moldura);
    btAcessar->setObjectName(QStringLiteral("btAcessar"));
    // Neither button becomes the dialog's default, so Enter presses one only through
    // keyPressEvent, when that button has focus.
    btAcessar->setAutoDefault(false);
    btCancelar = new QPushButton(QStringLiteral("Sair"), moldura);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    btCancelar->setAutoDefault(false);

    lversao = new QLabel(moldura);
    lversao->setObjectName(QStringLiteral("lversao"));
    lversao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* grade = new QGridLayout;
    grade->addWidget(Label1, 0, 0);
    grade->addWidget(cbusuario, 0, 1);
    grade->addWidget(Label2, 1, 0);
    grade->addWidget(esenha, 1, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btAcessar);
    botoes->addWidget(btCancelar);
    auto* meio = new QHBoxLayout;
    meio->addWidget(Image1);
    meio->addLayout(grade, 1);

    auto* l = new QVBoxLayout(moldura);
    l->setContentsMargins(18, 14, 18, 10);
    l->addWidget(Label3);
    l->addLayout(meio);
    l->addLayout(botoes);
    l->addWidget(lversao);

    // The editable combo's key presses reach its line edit, so both objects are filtered.
    cbusuario->installEventFilter(this);
    cbusuario->lineEdit()->installEventFilter(this);
    esenha->installEventFilter(this);
    connect(esenha, &QLineEdit::textChanged, this, &TFsenha::esenhaChange);
    connect(btAcessar, &QPushButton::clicked, this, Protege([this] { btacessarClick(); }));
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(cbusuario, esenha);
    setTabOrder(esenha, btAcessar);
    setTabOrder(btAcessar, btCancelar);
}

TFsenha::~TFsenha() = default;

void TFsenha::carregausuarios() {
    const QStringList nomes = servico_.carregausuarios();
    // Updates are held off so the clear and refill do not repaint the list twice.
    cbusuario->setUpdatesEnabled(false);
    // Whatever the user already typed is kept across the reload and put back after the items are
    // replaced.
    const QString digitado = cbusuario->currentText();
    cbusuario->clear();
    cbusuario->addItems(nomes);
    cbusuario->setEditText(digitado);
    cbusuario->setUpdatesEnabled(true);
}

void TFsenha::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The flag limits the loading and the attempt reset to the first show; later shows change
    // nothing here.
    if (carregarUsuarios_) {
        carregarUsuarios_ = false;
        servico_.reiniciaTentativas();
        // On failure the list stays empty; a name typed is still looked up.
        Protegido([this] { carregausuarios(); });
        cbusuario->setFocus();
    }
}

// Walks up the parent chain, so a message box parented to this dialog (directly or through a
// child) counts as its own; null gives false.
bool TFsenha::janelaPropria(const QWidget* w) const {
    for (; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

bool TFsenha::event(QEvent* e) {
    // The wrong-password counter starts again when the user comes back to the window, not when a
    // "Senha Inválida" box of its own closes: otherwise passwords could be tried without end.
    if (e->type() == QEvent::WindowDeactivate) {
        const QWidget* nova = QApplication::activeWindow();
        // While "Acessar" runs, any window taking focus counts as the dialog's own. Example: a
        // "Senha Inválida" box appears, the dialog deactivates with the flag true, the box closes,
        // activation comes back and the count is kept.
        perdeuParaPropria_ = emAcesso_ || (nova != this && janelaPropria(nova));
    } else if (e->type() == QEvent::WindowActivate) {
        if (!perdeuParaPropria_)
            servico_.reiniciaTentativas();
        perdeuParaPropria_ = false;
    }
    return QDialog::event(e);
}

bool TFsenha::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
        // Enter in the user field moves to the password field instead of submitting; Esc there
        // closes the window as a refusal.
        if (o == cbusuario || o == cbusuario->lineEdit()) {
            if (enter) {
                esenha->setFocus();
                return true;
            }
            if (tecla == Qt::Key_Escape) {
                reject();
                return true;
            }
        } else if (o == esenha) {
            // Enter in the password field only moves focus to "Acessar" (when a password enables
            // it); a second Enter then clicks it through keyPressEvent. Esc goes back to the user
            // field.
            if (enter) {
                if (btAcessar->isEnabled())
                    btAcessar->setFocus();
                return true;
            }
            if (tecla == Qt::Key_Escape) {
                cbusuario->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFsenha::keyPressEvent(QKeyEvent* e) {
    // Enter on "Acessar" clicks it; Esc elsewhere is handled by the fields.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == btAcessar) {
        btAcessar->click();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == btCancelar) {
        btCancelar->click();
        return;
    }
    // Esc is swallowed here so QDialog's own handling never rejects the window from the buttons.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

void TFsenha::esenhaChange(const QString& texto) {
    // "Acessar" is usable only while the password is not empty according to EstaVazio.
    btAcessar->setEnabled(!EstaVazio(texto));
}

void TFsenha::btacessarClick() {
    // The flag is cleared on both the normal and the throwing path, so a failed access does not
    // leave later deactivations treated as the dialog's own.
    emAcesso_ = true;
    ServicoLogin::Resultado r;
    try {
        r = servico_.acessa(cbusuario->currentText(), esenha->text());
    } catch (...) {
        emAcesso_ = false;
        throw;
    }
    emAcesso_ = false;
    switch (r) {
    case ServicoLogin::Resultado::Entrou:
        accept();
        break;
    case ServicoLogin::Resultado::SenhaInvalida:
        esenha->setFocus();
        break;
    case ServicoLogin::Resultado::Continua:
        // "Usuário inválido": the name is typed again over the one refused.
        cbusuario->setFocus();
        cbusuario->lineEdit()->selectAll();
        break;
    case ServicoLogin::Resultado::Encerra:
        reject();
        break;
    }
}

// Only an accepted close keeps the DialogoConfirmado set during the login; any other result clears
// it first.
void TFsenha::done(int r) {
    if (r != QDialog::Accepted)
        sessao().DialogoConfirmado = false;
    QDialog::done(r);
    // fechado_ makes encerraPrograma run at most once, even if done is reached again; an unset
    // encerraPrograma is skipped.
    if (!fechado_ && !sessao().DialogoConfirmado) {
        fechado_ = true;
        if (encerraPrograma)
            encerraPrograma();
    }
}
