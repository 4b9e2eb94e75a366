/*
 * Builds the ticket form and carries a ticket from typing to storage. Each account code is
 * resolved by busca, through BuscaCliente or BuscaContaCredito, when the focus leaves it holding a
 * code different from the one already in ContaCliente or ContaCredito, or by the picker on Enter
 * with an empty code. Those two TRetPessoa members, not the box text, are what Gravar stores. Each
 * change to bruto, grama or mil reruns Calcula, which fills the three read-only results from
 * CalculaTicket. Gravar resolves pending codes, runs VerificacoesTicket and hands a Ticket to the
 * GravadorTicket made in the constructor.
 */
#include "gold/ulanctickets.h"

#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/teclasformulario.h"
#include "shell/upesqcli.h"
#include "shell/trataexcecao.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString Atencao = QStringLiteral("Atenção");
const QString HistoricoTicket = QStringLiteral("TICKET");

// A db::Error gives its own message; any other exception's what() is read as UTF-8.
QString textoErro(const std::exception& e) {
    if (const auto* d = dynamic_cast<const db::Error*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

QLineEdit* nomeConta(const QString& nome, QWidget* pai) {
    // Read-only and out of the focus chain, so Tab and Enter skip the name and move from code to
    // code.
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return MostraInicio(e);
}

EditValor* numero(const QString& nome, TipoValor tipo, int casas, int guardadas, bool calculado,
                  QWidget* pai) {
    // casas and guardadas go straight to defineCasas; each field starts at zero so Calcula always
    // has a value to read.
    auto* e = new EditValor(tipo, pai);
    e->defineCasas(casas, guardadas);
    e->setObjectName(nome);
    e->defineValor(Decimal(0));
    // Calculated results are read-only and take no focus, so the tab order below leaves them out.
    if (calculado) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

} // namespace

TFlanctickets::TFlanctickets(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Flanctickets"));
    setWindowTitle(QStringLiteral("Lançamento de Tickets"));
    // The writer shares the data module, messages and session, and lives as long as the form.
    gravador_ = std::make_unique<GravadorTicket>(DM(), mensagens(), sessao());

    ecodCliente = new QLineEdit(this);
    ecodCliente->setObjectName(QStringLiteral("ecodCliente"));
    ecodCliente->setMaxLength(12); // when the catalogue cannot be read
    LimitaAoCampo(ecodCliente, QStringLiteral("CONTA"), QStringLiteral("CODIGO"));
    eNomeCliente = nomeConta(QStringLiteral("eNomeCliente"), this);
    ecodCredito = new QLineEdit(this);
    ecodCredito->setObjectName(QStringLiteral("ecodCredito"));
    ecodCredito->setMaxLength(12);
    LimitaAoCampo(ecodCredito, QStringLiteral("CONTA"), QStringLiteral("CODIGO"));
    enomeCredito = nomeConta(QStringLiteral("enomeCredito"), this);
    rbruto = numero(QStringLiteral("rbruto"), TipoValor::Peso, 2, 2, false, this);
    rgrama = numero(QStringLiteral("rgrama"), TipoValor::Preco, 4, 4, false, this);
    rmil = numero(QStringLiteral("rmil"), TipoValor::Preco, 4, 4, false, this);
    rteor = numero(QStringLiteral("rteor"), TipoValor::Pureza, 3, 3, true, this);
    rfino = numero(QStringLiteral("rfino"), TipoValor::Fino, 2, 2, true, this);
    rtotalpagar = numero(QStringLiteral("rtotalpagar"), TipoValor::Dinheiro, 2, 2, true, this);
    eHistorico = new QLineEdit(this);
    eHistorico->setObjectName(QStringLiteral("eHistorico"));
    eHistorico->setMaxLength(100);
    LimitaAoCampo(eHistorico, QStringLiteral("CONTA"), QStringLiteral("HISTORICO"));
    BGRAVAR = new QPushButton(QStringLiteral("F4 - Gravar"), this);
    BGRAVAR->setObjectName(QStringLiteral("BGRAVAR"));
    BCANCELAR = new QPushButton(QStringLiteral("F5 - Cancelar"), this);
    BCANCELAR->setObjectName(QStringLiteral("BCANCELAR"));
    for (QPushButton* b : {BGRAVAR, BCANCELAR})
        b->setAutoDefault(false);

    auto* g = new QGridLayout;
    int linha = 0;
    // With an extra widget the field takes column 1 and the extra column 2; without one the field
    // spans both. linha advances on each call, so rows follow the order of the calls.
    const auto rotulo = [&](const QString& texto, QWidget* campo, QWidget* extra = nullptr) {
        auto* l = new QLabel(texto, this);
        l->setBuddy(campo);
        g->addWidget(l, linha, 0);
        if (extra) {
            g->addWidget(campo, linha, 1);
            g->addWidget(extra, linha, 2);
        } else {
            g->addWidget(campo, linha, 1, 1, 2);
        }
        ++linha;
    };
    rotulo(QStringLiteral("Conta Cliente"), ecodCliente, eNomeCliente);
    rotulo(QStringLiteral("Conta Banco / Caixa"), ecodCredito, enomeCredito);
    rotulo(QStringLiteral("Bruto"), rbruto);
    rotulo(QStringLiteral("Valor Grama"), rgrama);
    rotulo(QStringLiteral("Mil"), rmil);
    rotulo(QStringLiteral("Teor"), rteor);
    rotulo(QStringLiteral("Fino"), rfino);
    rotulo(QStringLiteral("Total a Pagar"), rtotalpagar);
    rotulo(QStringLiteral("Histórico"), eHistorico);
    // Column 2 takes the spare width, which widens the account names.
    g->setColumnStretch(2, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BGRAVAR);
    botoes->addWidget(BCANCELAR);
    auto* l = new QVBoxLayout(this);
    l->addLayout(g);
    l->addLayout(botoes);
    resize(520, sizeHint().height());

    // Teor, Fino and Total a Pagar take no focus and are left out of the chain.
    setTabOrder(ecodCliente, ecodCredito);
    setTabOrder(ecodCredito, rbruto);
    setTabOrder(rbruto, rgrama);
    setTabOrder(rgrama, rmil);
    setTabOrder(rmil, eHistorico);
    setTabOrder(eHistorico, BGRAVAR);
    setTabOrder(BGRAVAR, BCANCELAR);

    // textChanged fires on each keystroke, so the results follow the typing.
    for (EditValor* e : {rbruto, rgrama, rmil})
        connect(e, &QLineEdit::textChanged, this, &TFlanctickets::Calcula);
    connect(BGRAVAR, &QPushButton::clicked, this, &TFlanctickets::Gravar);
    connect(BCANCELAR, &QPushButton::clicked, this, &QDialog::reject);
    // The shortcuts belong to the dialog, so F4 and F5 work from any field.
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, &TFlanctickets::Gravar);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, &QDialog::reject);

    new TeclasFormulario(this, ecodCliente);
    // Installed after the form's keys, so these run first.
    for (QWidget* w : {static_cast<QWidget*>(ecodCliente), static_cast<QWidget*>(ecodCredito),
                       static_cast<QWidget*>(eHistorico)})
        w->installEventFilter(this);
    ecodCliente->setFocus();
}

TFlanctickets::~TFlanctickets() = default;

bool TFlanctickets::eventFilter(QObject* o, QEvent* e) {
    // Null for widgets other than line edits; it is only used for the two code boxes.
    auto* codigo = qobject_cast<QLineEdit*>(o);
    if (e->type() == QEvent::KeyPress && (o == ecodCliente || o == ecodCredito)) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only an empty code opens the picker; Enter on a filled code falls through to the form's
        // keys.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && EstaVazio(codigo->text())) {
            pesquisa(codigo, o == ecodCliente ? eNomeCliente : enomeCredito, o == ecodCredito);
            return true;
        }
    } else if (e->type() == QEvent::FocusOut && (o == ecodCliente || o == ecodCredito)) {
        // A box or a pop-up taking the focus is not the user leaving the field.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        // Leaving while the dialog is hidden, as when it closes, runs no lookup.
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && isVisible()) {
            const TRetPessoa& atual = o == ecodCliente ? ContaCliente : ContaCredito;
            // The same code as the one held needs no new lookup; a blank code drops the account
            // held and its name.
            if (!EstaVazio(codigo->text()) && codigo->text().trimmed() != atual.CodPessoa) {
                if (o == ecodCliente)
                    BuscaCliente();
                else
                    BuscaContaCredito();
            } else if (EstaVazio(codigo->text())) {
                (o == ecodCliente ? ContaCliente : ContaCredito) = TRetPessoa{};
                (o == ecodCliente ? eNomeCliente : enomeCredito)->clear();
            }
        }
    } else if ((e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) && o == eHistorico) {
        historicoPadrao();
    }
    return QDialog::eventFilter(o, e);
}

void TFlanctickets::historicoPadrao() {
    // Only a blank history gets "TICKET", so anything typed is kept.
    if (EstaVazio(eHistorico->text()))
        eHistorico->setText(HistoricoTicket);
}

bool TFlanctickets::busca(QLineEdit* codigo, QLineEdit* nome, const QString& filtro, TRetPessoa& ret) {
    try {
        BuscaPessoa(DM(), codigo->text().trimmed(), filtro, ret);
    } catch (const std::exception& e) {
        // A failed lookup counts as not found: after the error box the code is cleared like an
        // unknown one.
        ret = TRetPessoa{};
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        MsgErro(textoErro(e), QStringLiteral("Erro"));
    }
    if (ret.CodPessoa.isEmpty()) {
        MsgAtencao(QStringLiteral("Conta não localizada !"), Atencao);
        codigo->clear();
        nome->clear();
        codigo->setFocus();
        // Also once the focus change under way (leaving the field) has ended.
        QTimer::singleShot(0, codigo, [codigo] { codigo->setFocus(); });
        return false;
    }
    // The box gets the code as stored, replacing what was typed.
    codigo->setText(ret.CodPessoa);
    nome->setText(ret.Nome);
    return true;
}

bool TFlanctickets::BuscaCliente() {
    return busca(ecodCliente, eNomeCliente, QStringLiteral("C"), ContaCliente);
}

bool TFlanctickets::BuscaContaCredito() {
    return busca(ecodCredito, enomeCredito, QStringLiteral("B"), ContaCredito);
}

void TFlanctickets::pesquisa(QLineEdit* codigo, QLineEdit* nome, bool credito) {
    // A cancelled picker leaves both boxes as they were.
    if (!PesquisaPessoa(credito ? QStringLiteral("B") : QStringLiteral("C")))
        return;
    codigo->setText(sessao().PesqCodPessoa);
    nome->setText(sessao().PesqNome);
    // The picked code is looked up again through busca so the member gets the full account; the
    // focus moves on only when that succeeds.
    if (credito ? BuscaContaCredito() : BuscaCliente())
        focusNextChild();
}

void TFlanctickets::Calcula() {
    // Calcula holds no state: each call rebuilds the three results from the three inputs.
    const ValoresTicket v = CalculaTicket(rgrama->valor(), rmil->valor(), rbruto->valor());
    rteor->defineValor(v.teor);
    rfino->defineValor(v.fino);
    rtotalpagar->defineValor(v.total);
}

void TFlanctickets::Gravar() {
    // A code typed and not yet left is looked up now, as leaving it would.
    if (!EstaVazio(ecodCliente->text()) && ecodCliente->text().trimmed() != ContaCliente.CodPessoa &&
        !BuscaCliente())
        return;
    if (!EstaVazio(ecodCredito->text()) && ecodCredito->text().trimmed() != ContaCredito.CodPessoa &&
        !BuscaContaCredito())
        return;
    // An erased box drops an account found earlier, so the ticket never carries an account no
    // longer shown.
    if (EstaVazio(ecodCliente->text()))
        ContaCliente = TRetPessoa{};
    if (EstaVazio(ecodCredito->text()))
        ContaCredito = TRetPessoa{};
    const DadosTicket d{ContaCliente.CodPessoa, ContaCredito.CodPessoa, eHistorico->text(), rgrama->valor(),
                        rmil->valor(), rbruto->valor()};
    // The first failed check gives its message and the object name of its field, which is why each
    // field has an object name.
    if (const auto f = Verifica(VerificacoesTicket(d))) {
        MsgAtencao(f->mensagem, Atencao);
        if (auto* w = findChild<QWidget*>(f->campo))
            w->setFocus();
        return;
    }
    Ticket t;
    t.codCliente = ContaCliente.CodPessoa;
    t.codCredito = ContaCredito.CodPessoa;
    t.historico = eHistorico->text().trimmed();
    t.bruto = rbruto->valor();
    t.grama = rgrama->valor();
    // The values are computed again from the inputs, not read from the displayed results.
    t.valores = CalculaTicket(rgrama->valor(), rmil->valor(), rbruto->valor());
    // Only a stored ticket closes the form; on failure the window and its fields stay.
    if (gravador_->grava(t))
        accept();
}
