/*
 * Builds the account-move dialog and drives one move of a posting. On first show it reads the
 * posting named by IdContaManutencao into lido_ and the "Conta atual" boxes. The new account comes
 * from editing the code and leaving it, or from the picker button; both go through LocalizaConta
 * and escolhe, which keep nova_ and the "Conta nova" boxes in step. bExecutarClick checks that
 * nova_ still matches the typed code, hands lido_, the key and the new code to
 * MoveLancamentoConta, then closes, rereads or stays according to the result before running
 * OnAtualiza.
 */
#include "gold/ulancmanutencaoconta.h"

#include "core/mensagens.h"
#include "core/ui/teclasformulario.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "gold/manutencaoconta.h"
#include "shell/trataexcecao.h"
#include "shell/upesqcli.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
const QString Atencao = QStringLiteral("Atenção");
} // namespace

TFLancManutencaoConta::TFLancManutencaoConta(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FLancManutencaoConta"));
    setWindowTitle(QStringLiteral("Manutenção de conta"));
    auto* g = new QGridLayout(this);
    // Builds one row: a code box limited to CONTA.CODIGO, a read-only name box and a "..." button
    // that take no focus, and a label buddied to the code; sufixo keeps the object names of the
    // two rows apart.
    const auto linha = [&](int l, const QString& titulo, QLineEdit*& cod, QLineEdit*& nome, QToolButton*& botao,
                           const QString& sufixo) {
        cod = new QLineEdit(this);
        cod->setObjectName(QStringLiteral("ecod") + sufixo);
        cod->setMaximumWidth(90);
        cod->setMaxLength(12); // CONTA.CODIGO, when the catalogue cannot be read
        LimitaAoCampo(cod, QStringLiteral("CONTA"), QStringLiteral("CODIGO"));
        nome = new QLineEdit(this);
        nome->setObjectName(QStringLiteral("edNome") + sufixo);
        MostraInicio(nome)->setReadOnly(true);
        nome->setFocusPolicy(Qt::NoFocus);
        nome->setMinimumWidth(260);
        botao = new QToolButton(this);
        botao->setObjectName(QStringLiteral("btnLocContraPartida") + sufixo);
        botao->setText(QStringLiteral("..."));
        botao->setFocusPolicy(Qt::NoFocus);
        auto* r = new QLabel(titulo, this);
        r->setBuddy(cod);
        g->addWidget(r, l, 0);
        g->addWidget(cod, l, 1);
        g->addWidget(botao, l, 2);
        g->addWidget(nome, l, 3);
    };
    linha(0, QStringLiteral("Conta atual"), ecod1, edNome1, btnLocContraPartida1, QStringLiteral("1"));
    linha(1, QStringLiteral("Conta nova"), ecod2, edNome2, btnLocContraPartida2, QStringLiteral("2"));
    // The current account only shows what leLancamento read; only the second row's button is
    // connected.
    ecod1->setReadOnly(true);
    btnLocContraPartida2->setToolTip(QStringLiteral("Localizar Conta"));
    auto* botoes = new QHBoxLayout;
    bExecutar = new QPushButton(QStringLiteral("&Executar"), this);
    bExecutar->setObjectName(QStringLiteral("bExecutar"));
    BSAIR = new QPushButton(QStringLiteral("&Sair"), this);
    BSAIR->setObjectName(QStringLiteral("BSAIR"));
    // Without auto-default a button would take Enter; here Enter goes through eventFilter to
    // TeclaEnter.
    for (QPushButton* b : {bExecutar, BSAIR}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    botoes->addStretch(1);
    g->addLayout(botoes, 2, 0, 1, 4);
    setTabOrder(ecod1, ecod2);
    setTabOrder(ecod2, bExecutar);
    setTabOrder(bExecutar, BSAIR);
    for (QWidget* w : std::initializer_list<QWidget*>{ecod1, ecod2, bExecutar, BSAIR})
        w->installEventFilter(this);
    connect(btnLocContraPartida2, &QToolButton::clicked, this, Protege([this] { btnLocContraPartida2Click(); }));
    connect(bExecutar, &QPushButton::clicked, this, Protege([this] { bExecutarClick(); }));
    connect(BSAIR, &QPushButton::clicked, this, &QDialog::reject);
    // editingFinished fires on Enter and on losing the focus, so the modified flag keeps a pass
    // through the field without typing from running a lookup. The flag is cleared before the
    // lookup so a second editingFinished, such as one caused by the message box taking the focus,
    // does not repeat it.
    connect(ecod2, &QLineEdit::editingFinished, this, Protege([this] {
                if (ecod2->isModified()) {
                    ecod2->setModified(false);
                    ConsultaProtegida([this] { ecod2Exit(); });
                }
            }));
}

void TFLancManutencaoConta::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The posting is read once per dialog, on the first show, after the opener has set
    // IdContaManutencao; with an empty key both boxes stay empty.
    if (mostrado_)
        return;
    mostrado_ = true;
    if (!IdContaManutencao.isEmpty())
        Protegido([this] { leLancamento(); });
    ecod2->setFocus();
}

void TFLancManutencaoConta::leLancamento() {
    // The read runs inside the shared transaction, started here when none is active.
    db::Transaction& t = DM().trans();
    if (!t.isActive())
        t.start();
    lido_ = LeLancamentoMovido(t, sessao().CodEmpresa, IdContaManutencao);
    ecod1->setText(lido_.texto(QStringLiteral("CODIGO")).trimmed());
    TRetPessoa p;
    if (!ecod1->text().isEmpty())
        BuscaPessoa(DM(), ecod1->text(), FiltroPessoa::Todos, p);
    edNome1->setText(p.Nome);
}

TRetPessoa TFLancManutencaoConta::LocalizaConta(const QString& codigo) {
    Sessao& s = sessao();
    // Cleared first, so a code not found followed by a cancelled picker leaves it false.
    s.DialogoConfirmado = false;
    const QString filtro = TipoPessoa.isEmpty() ? FiltroPessoa::Todos : TipoPessoa;
    TRetPessoa p;
    if (!codigo.trimmed().isEmpty()) {
        BuscaPessoa(DM(), codigo.trimmed(), filtro, p);
        if (!p.CodPessoa.isEmpty()) {
            s.DialogoConfirmado = true;
            return p;
        }
        // A code that names no account falls through to the picker after this message; a blank
        // code goes straight to the picker.
        MsgAtencao(QStringLiteral("Conta não localizada !"), Atencao);
    }
    if (PesquisaPessoa(filtro)) {
        p.CodPessoa = s.PesqCodPessoa;
        p.Nome = s.PesqNome;
        p.Tipo = s.PesqTipo;
        p.FornecedorCodPessoa = s.PesqFornecedor;
        s.DialogoConfirmado = true;
    } else {
        // A cancelled picker returns an empty account, which escolhe turns into an empty nova_.
        p = TRetPessoa{};
        s.DialogoConfirmado = false;
    }
    return p;
}

void TFLancManutencaoConta::escolhe(const TRetPessoa& p) {
    // An empty result keeps whatever code is in the box but clears nova_ and the name. Clearing
    // the modified flag stops the next editingFinished from repeating the lookup.
    nova_ = p;
    if (!p.CodPessoa.isEmpty())
        ecod2->setText(p.CodPessoa);
    edNome2->setText(p.Nome);
    ecod2->setModified(false);
}

void TFLancManutencaoConta::ecod2Exit() {
    escolhe(LocalizaConta(ecod2->text()));
}

void TFLancManutencaoConta::btnLocContraPartida2Click() {
    escolhe(LocalizaConta(QString()));
}

bool TFLancManutencaoConta::bExecutarClick() {
    if (ecod2->text().trimmed().isEmpty()) {
        MsgAtencao(QStringLiteral("Conta não informada!"), Atencao);
        ecod2->setFocus();
        return false;
    }
    // Only an account found or picked receives the posting.
    if (nova_.CodPessoa.isEmpty() || nova_.CodPessoa != ecod2->text().trimmed()) {
        // nova_ is stale when a code was typed and "&Executar" pressed before leaving the field,
        // or when the box was edited after a pick; the lookup runs again here.
        ecod2Exit();
        if (nova_.CodPessoa.isEmpty()) {
            ecod2->setFocus();
            return false;
        }
    }
    ServicosConta servicos(DM(), mensagens());
    // Whether the new account is blocked for the user is worked out here and passed into the move.
    const bool restrita = PessoaBloqueadaUsuario(DM(), nova_.CodPessoa);
    const ResultadoMove r =
        MoveLancamentoConta(servicos, mensagens(), sessao(), lido_, IdContaManutencao, nova_.CodPessoa, restrita);
    switch (r) {
    case ResultadoMove::Recusado:
        return false;
    case ResultadoMove::Alterado:
        // Moved at another workstation: its account as it is now, here and in the file.
        Protegido([this] { leLancamento(); });
        break;
    case ResultadoMove::Movido:
        accept();
        break;
    case ResultadoMove::NaoLocalizado:
    case ResultadoMove::Estornado:
        // Nothing left to move: the file shows the posting as it is now (or without it).
        reject();
        break;
    }
    // Reached by every result except Recusado, which returns before the refresh.
    if (OnAtualiza)
        OnAtualiza();
    // Closed right after the refusal's box: the window manager may leave no window active, and
    // the cashier's next keys would go nowhere.
    if (r != ResultadoMove::Alterado && parentWidget())
        parentWidget()->window()->activateWindow();
    return r == ResultadoMove::Movido;
}

bool TFLancManutencaoConta::eventFilter(QObject* o, QEvent* e) {
    // Only key presses are handled; other events keep their normal path.
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (enter) {
        // Every Enter on a filtered widget is consumed here, so it never reaches the dialog's own
        // handling.
        TeclaEnter(qobject_cast<QWidget*>(o));
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        // The current account box is read-only but keeps the focus chain, so Esc from it closes
        // the dialog while Esc elsewhere steps back.
        if (o == ecod1)
            reject();
        else
            focusPreviousChild();
        return true;
    }
    return QDialog::eventFilter(o, e);
}
