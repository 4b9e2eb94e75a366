/*
 * Runs the client posting dialog, where a cashier posts a debit, a credit or a transfer between
 * client accounts in money or in gold, with a balance panel for the debit account. The constructor
 * builds the fields and lists them in `ordem_`, which drives both Tab and the event filter's
 * Enter/Esc walk. The application's focus changes reach `focoMudou`, which runs the exit handler
 * of the field left and then the entry handler of the field reached. On its first show the dialog
 * applies the mode the opener chose (`TipoConta`, `CodigoConta`, `IdContaEdicao`), loading a
 * stored posting when one is given. `Gravar` re-reads the accounts, runs the checks, writes
 * through `GravadorLancamento` and starts a new entry with `Incluir`. These steps share the
 * looked-up accounts (`ContaDebito`, `ContaCredito`), the restart flags (`ReiniciaEntrada`,
 * `semReinicio_`) and the keys of the edited or pending posting.
 */
#include "accounts/ulancclientes.h"

#include "core/formato.h"
#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/uthread.h"
#include "shell/trataexcecao.h"
#include "core/ui/codigocomnome.h"
#include "shell/upesqcli.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The caption of every warning this file shows.
const QString Atencao = QStringLiteral("Atenção");

// The histories saved from this workstation since the program started, the latest first: the
// items of the history combo.
QStringList& historicosRecentes() {
    // A function-local static, so every instance of the dialog in the process shares this list,
    // and it lasts until the program exits.
    static QStringList l;
    return l;
}
// `lembraHistorico` drops the oldest histories past this count.
constexpr int MaxHistoricos = 30;

// Gives the label an object name, as the fields also get one, so that each can be found by name.
QLabel* rotulo(const QString& nome, const QString& texto, QWidget* pai) {
    auto* l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

// Green marks a released balance and red a blocked one; `LimpaCampos` turns both labels back to
// green.
void cor(QLabel* l, bool verde) {
    l->setStyleSheet(verde ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
}

// Posting `id` of the session's company as stored now (empty when gone).
Registro leLancamento(const QString& id) {
    // Runs in the data module's shared transaction and starts it when it is not active. Because
    // the query also filters on the session's company, an id that belongs to another company reads
    // as empty.
    db::Transaction& t = DM().trans();
    if (!t.isActive())
        t.start();
    db::Query q(t, QStringLiteral("select * from conta where idconta = :idconta and codempresa = :codempresa"));
    q.bind(QStringLiteral("idconta"), id).bind(QStringLiteral("codempresa"), sessao().CodEmpresa);
    q.execute();
    Registro r;
    if (q.next())
        r = Registro::daConsulta(q);
    q.close();
    return r;
}

} // namespace

TFlancClientes::TFlancClientes(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FlancClientes"));
    setWindowTitle(QStringLiteral("Lancamento Clientes"));

    // Builds the fields, the layout, the tab order and the key filters, then resets to a new entry
    // in the default mode, which is a debit with no `TipoConta`.
    cbtipo = new QComboBox(this);
    cbtipo->setObjectName(QStringLiteral("cbtipo"));
    cbtipo->addItems({QStringLiteral("Debito"), QStringLiteral("Credito"), QStringLiteral("Transferência")});
    cboperacao = new QComboBox(this);
    cboperacao->setObjectName(QStringLiteral("cboperacao"));
    cboperacao->addItems({QStringLiteral("Caixa"), QStringLiteral("Remessa"), QStringLiteral("Travamento"),
                          QStringLiteral("Salário"), QString()});
    // The operation is only ever set in code, by the opener, `ConfiguraModo` or
    // `CarregaLancamento`. `operacao()` casts the index straight to `OperacaoLanc`, so the items
    // must stay in the enum's order; the blank fifth item is part of that order.
    cboperacao->setEnabled(false);
    Label1 = rotulo(QStringLiteral("Label1"), QStringLiteral("Destino:"), this);
    ecodCliente = new QLineEdit(this);
    ecodCliente->setObjectName(QStringLiteral("ecodCliente"));
    ecodCliente->setMaxLength(12); // when the catalogue cannot be read
    LimitaAoCampo(ecodCliente, QStringLiteral("CONTA"), QStringLiteral("CODIGO"));
    eNomeCliente = new QLineEdit(this);
    eNomeCliente->setObjectName(QStringLiteral("eNomeCliente"));
    // The name boxes are display only and have no focus policy, so a click never puts the cursor
    // in them. They are also absent from `ordem_`.
    eNomeCliente->setReadOnly(true);
    eNomeCliente->setFocusPolicy(Qt::NoFocus);
    Label14 = rotulo(QStringLiteral("Label14"), QStringLiteral("Crédito:"), this);
    ecodCredito = new QLineEdit(this);
    ecodCredito->setObjectName(QStringLiteral("ecodCredito"));
    ecodCredito->setMaxLength(12);
    LimitaAoCampo(ecodCredito, QStringLiteral("CONTA"), QStringLiteral("CODIGO"));
    enomeCredito = new QLineEdit(this);
    enomeCredito->setObjectName(QStringLiteral("enomeCredito"));
    enomeCredito->setReadOnly(true);
    enomeCredito->setFocusPolicy(Qt::NoFocus);
    // Each watcher pairs a code box with its name box and is given `localizaNome` as its lookup.
    // `ChecaCliente`, `ChecaCredito` and `pesquisa` call `marcaLocalizado` so that a code they
    // have just looked up is not looked up a second time. A failed credit lookup also empties the
    // code, while a failed client lookup keeps it.
    vigiaCliente_ = new CodigoComNome(ecodCliente, eNomeCliente,
                                      [this] { return localizaNome(ecodCliente, eNomeCliente, false); });
    vigiaCredito_ = new CodigoComNome(ecodCredito, enomeCredito,
                                      [this] { return localizaNome(ecodCredito, enomeCredito, true); });
    cbtipolanc = new QComboBox(this);
    cbtipolanc->setObjectName(QStringLiteral("cbtipolanc"));
    cbtipolanc->addItems({QStringLiteral("Dinheiro"), QStringLiteral("Ouro")});
    edata = new EditData(this);
    edata->setObjectName(QStringLiteral("edata"));
    lbvalor = rotulo(QStringLiteral("lbvalor"), QStringLiteral("Valor:"), this);
    evalor = campoNumerico(QStringLiteral("evalor"), TipoValor::Dinheiro);
    evalor->defineCasas(2, 4); // a value divided into the fine gold keeps 4 places
    lbbruto = rotulo(QStringLiteral("lbbruto"), QStringLiteral("Bruto:"), this);
    ebruto = campoNumerico(QStringLiteral("ebruto"), TipoValor::Peso);
    lbouromil = rotulo(QStringLiteral("lbouromil"), QStringLiteral("Ouro Mil:"), this);
    eouromil = campoNumerico(QStringLiteral("eouromil"), TipoValor::Preco);
    lbteor = rotulo(QStringLiteral("lbteor"), QStringLiteral("Teor:"), this);
    eteor = campoNumerico(QStringLiteral("eteor"), TipoValor::Pureza);
    eteor->defineCasas(3, 3); // the arithmetic works the purity out to 3 places
    efino = campoNumerico(QStringLiteral("efino"), TipoValor::Fino);
    ehistorico = new QComboBox(this);
    ehistorico->setObjectName(QStringLiteral("ehistorico"));
    ehistorico->setEditable(true);
    ehistorico->setLineEdit(new EditMaiusculo(ehistorico));
    // Typing a history and pressing Enter never adds it to the list. Only `lembraHistorico` fills
    // the list, after a save.
    ehistorico->setInsertPolicy(QComboBox::NoInsert);
    ehistorico->lineEdit()->setMaxLength(100);
    LimitaAoCampo(ehistorico->lineEdit(), QStringLiteral("CONTA"), QStringLiteral("HISTORICO"));
    ehistorico->setMaxVisibleItems(15);
    // The histories remembered while the program runs must not widen the dialog.
    ehistorico->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ehistorico->setMinimumContentsLength(40);

    // These starting texts match what `LimpaCampos` writes back on every reset.
    lblimite = rotulo(QStringLiteral("lblimite"), QStringLiteral("0,00"), this);
    lbdebito = rotulo(QStringLiteral("lbdebito"), QStringLiteral("0,00"), this);
    lbdebito2 = rotulo(QStringLiteral("lbdebito2"), QStringLiteral("Débito"), this);
    lbsaldo = rotulo(QStringLiteral("lbsaldo"), QStringLiteral("0,00"), this);
    lbsituacao = rotulo(QStringLiteral("lbsituacao"), QStringLiteral("Liberado"), this);
    lbmoeda = rotulo(QStringLiteral("lbmoeda"), QStringLiteral("Moeda: Real"), this);
    lbstatus = rotulo(QStringLiteral("lbstatus"), QString(), this);

    // Layout: the entry on the left, the balance panel on the right.
    auto* grade = new QGridLayout;
    int r = 0;
    grade->addWidget(new QLabel(QStringLiteral("Tipo:"), this), r, 0);
    grade->addWidget(cbtipo, r, 1);
    grade->addWidget(new QLabel(QStringLiteral("Operação:"), this), r, 2);
    grade->addWidget(cboperacao, r++, 3);
    grade->addWidget(Label1, r, 0);
    grade->addWidget(ecodCliente, r, 1);
    grade->addWidget(eNomeCliente, r++, 2, 1, 2);
    grade->addWidget(Label14, r, 0);
    grade->addWidget(ecodCredito, r, 1);
    grade->addWidget(enomeCredito, r++, 2, 1, 2);
    grade->addWidget(new QLabel(QStringLiteral("Lancamento:"), this), r, 0);
    grade->addWidget(cbtipolanc, r, 1);
    grade->addWidget(new QLabel(QStringLiteral("Data:"), this), r, 2);
    grade->addWidget(edata, r++, 3);
    grade->addWidget(lbvalor, r, 0);
    grade->addWidget(evalor, r, 1);
    grade->addWidget(lbbruto, r, 2);
    grade->addWidget(ebruto, r++, 3);
    grade->addWidget(lbouromil, r, 0);
    grade->addWidget(eouromil, r, 1);
    grade->addWidget(lbteor, r, 2);
    grade->addWidget(eteor, r++, 3);
    grade->addWidget(new QLabel(QStringLiteral("Fino :"), this), r, 0);
    grade->addWidget(efino, r++, 1);
    grade->addWidget(new QLabel(QStringLiteral("Histórico:"), this), r, 0);
    grade->addWidget(ehistorico, r++, 1, 1, 3);
    grade->setColumnStretch(3, 1);

    auto* painel = new QFrame(this);
    painel->setObjectName(QStringLiteral("pnlSaldo"));
    painel->setFrameShape(QFrame::StyledPanel);
    auto* gp = new QGridLayout(painel);
    gp->addWidget(new QLabel(QStringLiteral("Limite"), painel), 0, 0);
    gp->addWidget(lblimite, 0, 1);
    gp->addWidget(lbdebito2, 1, 0);
    gp->addWidget(lbdebito, 1, 1);
    gp->addWidget(new QLabel(QStringLiteral("Saldo"), painel), 2, 0);
    gp->addWidget(lbsaldo, 2, 1);
    gp->addWidget(lbsituacao, 3, 0, 1, 2);
    gp->addWidget(lbmoeda, 4, 0, 1, 2);
    // The cover spans all five rows and both columns of the panel grid and paints its own
    // background, so while it is visible it hides the limit, balance and situation labels. Every
    // reset shows it; only `ChecaCliente` can hide it.
    pnlTampaSaldo = new QFrame(painel);
    pnlTampaSaldo->setObjectName(QStringLiteral("pnlTampaSaldo"));
    pnlTampaSaldo->setAutoFillBackground(true);
    pnlTampaSaldo->setFrameShape(QFrame::StyledPanel);
    gp->addWidget(pnlTampaSaldo, 0, 0, 5, 2);
    // Room for the widest balance; the amounts shown never resize the dialog.
    painel->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("Crédito -9.999.999.999.999,99")) +
                          40);
    // An ignored horizontal policy keeps a long amount from widening its label, and with it the
    // fixed-width panel.
    for (QLabel* l : {lblimite, lbdebito, lbsaldo})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lbstatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* corpo = new QHBoxLayout;
    corpo->addLayout(grade, 1);
    corpo->addWidget(painel);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(corpo);
    raiz->addWidget(lbstatus);
    // The dialog fits its rows as the modes show and hide them (the credit account of a transfer,
    // gross weight and purity), with no band left behind.
    raiz->setSizeConstraint(QLayout::SetFixedSize);

    // Both the navigation (`vizinho`, `eventFilter`) and the backward-move test (`ordemTab` passed
    // to `FocoParaTras`) read this order, so a new field must be placed here in its tab position.
    ordem_ = {cbtipo, cboperacao, ecodCliente, ecodCredito, cbtipolanc, edata,
              evalor, ebruto, eouromil, eteor, efino, ehistorico};
    for (int i = 1; i < ordem_.size(); ++i)
        QWidget::setTabOrder(ordem_[i - 1], ordem_[i]);
    for (QWidget* w : ordem_)
        w->installEventFilter(this);
    // The editable combo's line edit receives the key presses before the combo does, so it is
    // filtered too; `eventFilter` and `focoMudou` map it back to `ehistorico`.
    ehistorico->lineEdit()->installEventFilter(this);
    cbtipo->setFocus();

    // `ConfiguraModo` and `CarregaLancamento` block this signal while they set the type and then
    // call `cbtipoChange` themselves, so the handler runs once.
    connect(cbtipo, &QComboBox::currentIndexChanged, this, [this] { cbtipoChange(); });
    // This signal fires for focus changes in every window of the application; `focoMudou` ignores
    // those outside this dialog.
    connect(qApp, &QApplication::focusChanged, this, &TFlancClientes::focoMudou);

    // Creation.
    TipoConta = 0;
    EmEdicao = false;
    LancDinheiro = 0;
    Label14->hide();
    ecodCredito->hide();
    enomeCredito->hide();
    lembraHistorico(QString());
    Incluir();
    tipolanca(LancDinheiro);
}

TFlancClientes::~TFlancClientes() {
    // Children outlive this object's members while the dialog is torn down: no more slots here.
    disconnect(qApp, nullptr, this, nullptr);
    // Each numeric field holds a connection to this dialog made by `campoNumerico`; it is cut here
    // before the fields are destroyed.
    for (EditValor* e : {evalor, ebruto, eouromil, eteor, efino})
        e->disconnect(this);
}

EditValor* TFlancClientes::campoNumerico(const QString& nome, TipoValor tipo) {
    // The field starts at 0. A field the user leaves empty is set back to 0, so `valores()` never
    // meets a blank.
    auto* e = new EditValor(tipo, this);
    e->setObjectName(nome);
    e->defineValor(Decimal(0));
    // A field emptied by the user reads and shows 0.
    connect(e, &QLineEdit::editingFinished, this, [e] {
        if (e->vazio())
            e->defineValor(Decimal(0));
    });
    return e;
}

EditValor* TFlancClientes::campoValor(QWidget* w) const {
    // Maps a focused widget to its numeric field, or to null for any other widget; `focoMudou`
    // uses this to send a numeric field to `saidaNumero`.
    for (EditValor* e : {evalor, ebruto, eouromil, eteor, efino})
        if (w == e)
            return e;
    return nullptr;
}

ValoresLancamento TFlancClientes::valores() const {
    // Always in this order: value, gross weight, price per thousand, purity, fine gold.
    return {numero(evalor), numero(ebruto), numero(eouromil), numero(eteor), numero(efino)};
}

QStringList TFlancClientes::ordemTab() const {
    // The fields' object names in `ordem_` order, which `FocoParaTras` uses to tell whether the
    // focus moved backwards.
    QStringList l;
    for (QWidget* w : ordem_)
        l << w->objectName();
    return l;
}

OperacaoLanc TFlancClientes::operacao() const {
    const int i = cboperacao->currentIndex();
    // An index of -1 (no item) maps to `Vazia`; any other index is cast straight to the enum.
    return i < 0 ? OperacaoLanc::Vazia : OperacaoLanc(i);
}

TipoLanc TFlancClientes::tipo() const {
    const int i = cbtipo->currentIndex();
    // As with the operation, the item order Debito, Credito, Transferência is the enum's order.
    // The code elsewhere treats index 2 as the transfer.
    return i < 0 ? TipoLanc::Nenhum : TipoLanc(i);
}

// ---- Reset

void TFlancClientes::LimpaCampos() {
    // Clears the entry and the balance panel and forgets both looked-up accounts and the stored
    // keys. The account codes stay as typed, and so does the price per thousand, except in the two
    // cases tested below.
    edata->clear();
    defineNumero(evalor, 0);
    defineNumero(ebruto, 0);
    defineNumero(eteor, 0);
    // The price is zeroed only for a gold remittance whose currency is locked (index 1 is Ouro) or
    // for a lock (Travamento). In every other case the last price stays for the next posting.
    if ((operacao() == OperacaoLanc::Remessa && cbtipolanc->currentIndex() == 1 && !cbtipolanc->isEnabled()) ||
        operacao() == OperacaoLanc::Travamento)
        defineNumero(eouromil, 0);
    ehistorico->setEditText(QString());
    // The client name is cleared only for a cash posting. In other operations the name stays
    // beside the code, which is also kept.
    if (operacao() == OperacaoLanc::Caixa)
        eNomeCliente->clear();
    defineNumero(efino, 0);
    lblimite->setText(QStringLiteral("0,00"));
    lbdebito->setText(QStringLiteral("0,00"));
    lbsaldo->setText(QStringLiteral("0,00"));
    lbsituacao->setText(QStringLiteral("Liberado"));
    cor(lbsaldo, true);
    cor(lbsituacao, true);
    lbmoeda->setText(QStringLiteral("Moeda: Real"));
    pnlTampaSaldo->setVisible(true);
    IdLancDebito.clear();
    IdLancCredito.clear();
    ContaDebito.CodPessoa.clear();
    ContaCredito.CodPessoa.clear();
}

void TFlancClientes::LeituraCampos(bool ativo) {
    // The type, operation and currency combos are left alone; the opener or the mode set-up
    // controls them.
    for (QWidget* w : {static_cast<QWidget*>(ecodCliente), static_cast<QWidget*>(ecodCredito),
                       static_cast<QWidget*>(edata), static_cast<QWidget*>(evalor), static_cast<QWidget*>(ebruto),
                       static_cast<QWidget*>(eteor), static_cast<QWidget*>(eouromil),
                       static_cast<QWidget*>(ehistorico), static_cast<QWidget*>(efino)})
        w->setEnabled(ativo);
    // The date is read-only unless the session allows a changed posting date, whatever the value
    // of `ativo`.
    edata->setReadOnly(!sessao().LibAlteraDataLancConta);
}

void TFlancClientes::Incluir() {
    // The order matters. Fields are cleared first, then unlocked, then given the session's posting
    // date; the currency is applied after the unlock so that gross weight and purity end up
    // disabled again for a money posting.
    LimpaCampos();
    LeituraCampos(true);
    edata->defineData(sessao().DataLancamento);
    // 1 when the currency combo shows Dinheiro (index 0), 0 for Ouro.
    LancDinheiro = cbtipolanc->currentIndex() == 0 ? 1 : 0;
    // The fields opened above follow the currency shown: a money posting never takes a gross
    // weight or a purity, whichever way its fields are reached after a reset.
    tipolanca(LancDinheiro);
    // The day's closing price as stored now. A failed read is shown (a lost connection goes to the
    // reconnection and is read again); the price then stays as the session had it.
    if (DM().Conectado())
        ConsultaProtegida([] {
            db::Transaction& t = DM().trans();
            if (!t.isActive())
                t.start();
            db::Query q(t, QStringLiteral("SELECT PRECO_FECHAMENTO FROM PARAMETROS WHERE CODEMPRESA = :CODEMPRESA"));
            q.bind(QStringLiteral("CODEMPRESA"), sessao().CodEmpresa);
            q.execute();
            if (q.next())
                sessao().PrecoFechamento = q.asDecimal(QStringLiteral("PRECO_FECHAMENTO"));
            q.close();
        });
    // The price stored with the posting is set at every reset, from the stored row when editing
    // (`CarregaLancamento`) and from the session after a save, so a failed read leaves the
    // session's previous price.
    PrecoFechamentoLanc = sessao().PrecoFechamento;
}

void TFlancClientes::Cancelar() {
    // Clears and locks the fields. `teclaEnter` follows a "no" to the save question with `Incluir`
    // to open the next entry.
    LimpaCampos();
    LeituraCampos(false);
}

// ---- Type and currency

void TFlancClientes::cbtipoChange() {
    // A transfer shows the credit row and relabels the first account as the debit. Any other type
    // hides the credit side and empties it, both the box and the looked-up account.
    if (tipo() == TipoLanc::Transferencia) {
        Label1->setText(QStringLiteral("Débito:"));
        Label14->setText(QStringLiteral("Crédito:"));
        Label14->show();
        ecodCredito->show();
        enomeCredito->show();
        return;
    }
    Label1->setText(QStringLiteral("Destino:"));
    Label14->hide();
    ecodCredito->hide();
    enomeCredito->hide();
    ecodCredito->clear();
    enomeCredito->clear();
    ContaCredito.CodPessoa.clear();
    // The debit side is emptied only when the type was a transfer when the type field took the
    // focus (`TipoAnterior` set by `cbtipoEnter`). For example, going from a transfer with
    // accounts 50 and 60 to Credito clears both, while going from Debito to Credito keeps the
    // account already typed.
    if (TipoAnterior == 2) {
        TipoAnterior = cbtipo->currentIndex();
        ecodCliente->clear();
        eNomeCliente->clear();
        ContaDebito.CodPessoa.clear();
    }
}

void TFlancClientes::cbtipoEnter() {
    // Records the type as it was on entry, for `cbtipoChange`. When the client code box has been
    // left since the last reset (`ReiniciaEntrada`), coming back to the type field starts a new
    // entry, unless a failed check is only moving the focus.
    TipoAnterior = cbtipo->currentIndex();
    if (ReiniciaEntrada && !semReinicio_)
        Incluir();
}

void TFlancClientes::cbtipolancExit() {
    // Reads the currency only once the combo is left; `tipolanca` then enables gross weight and
    // purity for gold alone.
    LancDinheiro = cbtipolanc->currentIndex() == 0 ? 1 : 0;
    tipolanca(LancDinheiro);
}

void TFlancClientes::tipolanca(int dinheiro) {
    // The value field stays enabled for both currencies.
    evalor->setEnabled(true);
    ebruto->setEnabled(dinheiro == 0);
    eteor->setEnabled(dinheiro == 0);
    reexibe(ebruto);
    reexibe(eteor);
}

// ---- Accounts

QString TFlancClientes::filtro(bool credito, bool picker) const {
    if (EmEdicao && !picker)
        return FiltroPessoa::Todos;
    switch (TipoConta) {
    case 0:
        return QStringLiteral("L");
    case 2:
        return credito ? (picker ? QStringLiteral("L") : QStringLiteral("A")) : QStringLiteral("B");
    case 3:
        return QStringLiteral("U");
    case 4:
        if (picker)
            return credito ? QStringLiteral("O") : QStringLiteral("C");
        return credito ? QStringLiteral("C") : QStringLiteral("G");
    case 5:
        if (picker)
            return QStringLiteral("L");
        return credito ? QStringLiteral("O") : QStringLiteral("A");
    default:
        return {};
    }
}

void TFlancClientes::ChecaCliente() {
    // Looked up here, whatever the answer: the box's own lookup on leaving stands aside.
    vigiaCliente_->marcaLocalizado();
    BuscaPessoa(DM(), ecodCliente->text().trimmed(), filtro(false, false), ContaDebito);
    // On a failure the code stays in the box with its focus, so it can be corrected; the name is
    // emptied.
    if (ContaDebito.CodPessoa.isEmpty()) {
        MsgAtencao(QStringLiteral("Conta não localizada !"), Atencao);
        eNomeCliente->clear();
        ecodCliente->setFocus();
        return;
    }
    eNomeCliente->setText(ContaDebito.Nome);
    VerificaLimite(ContaDebito.CodPessoa);
    // For a cash posting the panel is covered only when `PessoaBloqueadaUsuario` reports the
    // account; remittances and locks always keep it covered. Other operations leave the cover as
    // it was.
    if (operacao() == OperacaoLanc::Caixa)
        pnlTampaSaldo->setVisible(PessoaBloqueadaUsuario(DM(), ContaDebito.CodPessoa));
    else if (operacao() == OperacaoLanc::Remessa || operacao() == OperacaoLanc::Travamento)
        pnlTampaSaldo->setVisible(true);
    ServicosConta srv(DM(), mensagens());
    UltimoMil = srv.UltimoMilFechamento(ContaDebito.CodPessoa);
    // The price per thousand can be written three times, and the last write wins. First the
    // session's default price (in `VerificaLimite`), then the account's last closing price when it
    // is non-zero, then 0 for a locked-currency gold remittance or a lock.
    if (!UltimoMil.isZero())
        defineNumero(eouromil, UltimoMil);
    if ((operacao() == OperacaoLanc::Remessa && cbtipolanc->currentIndex() == 1 && !cbtipolanc->isEnabled()) ||
        operacao() == OperacaoLanc::Travamento)
        defineNumero(eouromil, 0);
}

void TFlancClientes::ChecaCredito() {
    vigiaCredito_->marcaLocalizado();
    // Unlike the client side, a failure here also empties the code, so the credit box is never
    // left holding an account that was not found.
    BuscaPessoa(DM(), ecodCredito->text().trimmed(), filtro(true, false), ContaCredito);
    if (ContaCredito.CodPessoa.isEmpty()) {
        MsgAtencao(QStringLiteral("Conta não localizada !"), Atencao);
        enomeCredito->clear();
        ecodCredito->clear();
        ecodCredito->setFocus();
        return;
    }
    enomeCredito->setText(ContaCredito.Nome);
}

bool TFlancClientes::localizaNome(QLineEdit* codigo, QLineEdit* nome, bool credito) {
    // This lookup is run by the watchers. It fills only the name and uses a local result, so
    // `ContaDebito`, `ContaCredito` and the balance panel stay unchanged; `ChecaCliente` and
    // `Gravar` fill those.
    TRetPessoa p;
    BuscaPessoa(DM(), codigo->text().trimmed(), filtro(credito, false), p);
    if (p.CodPessoa.isEmpty()) {
        nome->clear();
        if (credito)
            codigo->clear();
        MsgAtencao(QStringLiteral("Conta não localizada !"), Atencao);
        codigo->setFocus();
        return false;
    }
    nome->setText(p.Nome);
    return true;
}

void TFlancClientes::VerificaLimite(const QString& codigo) {
    // A `Tipo2` of "1" makes the balance gold (`MoedaSaldo` 1, "Moeda: Ouro", plain mask);
    // anything else gives money (2) with the thousands mask.
    MoedaSaldo = ContaDebito.Tipo2 == QLatin1String("1") ? 1 : 2;
    SaldoConta = SaldoContaLancamento(DM().trans(), sessao().CodEmpresa, codigo, MoedaSaldo == 1);
    const QString mascara = MoedaSaldo == 2 ? QStringLiteral("##,##0.00") : QStringLiteral("0.00");
    lbdebito->setText(ptbr::formataMascara(SaldoConta, mascara));
    // A positive session default overwrites whatever price the field held; `ChecaCliente` may then
    // replace it.
    if (sessao().PrecoMilPadrao > Decimal(0))
        defineNumero(eouromil, sessao().PrecoMilPadrao);
    lbmoeda->setText(MoedaSaldo == 2 ? QStringLiteral("Moeda: Real") : QStringLiteral("Moeda: Ouro"));
    LimiteConta = ContaDebito.Limite;
    lblimite->setText(LimiteConta.isZero() ? QStringLiteral("0,00") : ptbr::formataMascara(LimiteConta, mascara));
    // The available amount is the balance plus the limit. For example, a balance of -300 with a
    // limit of 500 gives 200, shown as "Débito", "Liberado" and green. A balance of 0 with no
    // limit gives 0, which reads "Bloqueado" in red, because only an amount above zero is
    // released.
    Disponivel = SaldoConta + LimiteConta;
    lbdebito2->setText(SaldoConta > Decimal(0) ? QStringLiteral("Crédito") : QStringLiteral("Débito"));
    lbsaldo->setText(ptbr::formataMascara(Disponivel, mascara));
    const bool liberado = Disponivel > Decimal(0);
    lbsituacao->setText(liberado ? QStringLiteral("Liberado") : QStringLiteral("Bloqueado"));
    cor(lbsaldo, liberado);
    cor(lbsituacao, liberado);
}

void TFlancClientes::ecodClienteEnter() {
    // Entering the client code again after it was left starts a new entry; this never happens
    // while editing, nor while a failed check is moving the focus.
    if (ReiniciaEntrada && !EmEdicao && !semReinicio_)
        Incluir();
}

void TFlancClientes::ecodClienteExit(QWidget* para) {
    // A stored posting's accounts are fixed, and moving back to the type or operation field does
    // not count as finishing the code. Every other exit marks the next return to the code or type
    // field as the start of a new entry, and looks up the code when it is not blank.
    if (EmEdicao || para == cbtipo || para == cboperacao)
        return;
    ReiniciaEntrada = true;
    if (!EstaVazio(ecodCliente->text()))
        ChecaCliente();
}

void TFlancClientes::ecodCreditoExit(QWidget* para) {
    // Going back up to the client code does not count as leaving the credit box either.
    if (EmEdicao || para == cbtipo || para == cboperacao || para == ecodCliente)
        return;
    if (!EstaVazio(ecodCredito->text()))
        ChecaCredito();
}

void TFlancClientes::pesquisa(QLineEdit* codigo, QLineEdit* nome, bool credito) {
    // A picker closed without a choice changes nothing. A choice is read back from the session,
    // marked as looked up for the watcher, and then checked, which fills the account and, on the
    // client side, the balance.
    if (!PesquisaPessoa(filtro(credito, true)))
        return;
    codigo->setText(sessao().PesqCodPessoa);
    nome->setText(sessao().PesqNome);
    (credito ? vigiaCredito_ : vigiaCliente_)->marcaLocalizado();
    if (credito)
        ChecaCredito();
    else
        ChecaCliente();
}

void TFlancClientes::ehistoricoEnter() {
    // A history already typed is never replaced. An empty one is proposed from the fine gold, the
    // price and the value, only for a lock or a gold remittance.
    if (!EstaVazio(ehistorico->currentText()))
        return;
    const ValoresLancamento v = valores();
    if (operacao() == OperacaoLanc::Travamento)
        ehistorico->setEditText(HistoricoProposto(QStringLiteral("TRAVA - "), v.fino, v.mil, v.valor));
    else if (operacao() == OperacaoLanc::Remessa && cbtipolanc->currentIndex() == 1)
        ehistorico->setEditText(HistoricoProposto(QStringLiteral("REMESSA - "), v.fino, v.mil, v.valor));
}

// ---- Arithmetic

void TFlancClientes::calculalancamento(int modo) {
    // The calculator decides which fields it writes for the mode given; the others keep what was
    // typed.
    const ResultadoCalculo r = CalculoLancamento::calcula(modo, valores(), ehOuro());
    if (r.escritos.valor)
        defineNumero(evalor, r.valores.valor);
    if (r.escritos.bruto)
        defineNumero(ebruto, r.valores.bruto);
    if (r.escritos.mil)
        defineNumero(eouromil, r.valores.mil);
    if (r.escritos.teor)
        defineNumero(eteor, r.valores.teor);
    if (r.escritos.fino)
        defineNumero(efino, r.valores.fino);
}

void TFlancClientes::saidaNumero(EditValor* campo, QWidget* para) {
    static const QHash<QString, CampoLancamento> campos{{QStringLiteral("evalor"), CampoLancamento::Valor},
                                                        {QStringLiteral("ebruto"), CampoLancamento::Bruto},
                                                        {QStringLiteral("eouromil"), CampoLancamento::Mil},
                                                        {QStringLiteral("eteor"), CampoLancamento::Teor},
                                                        {QStringLiteral("efino"), CampoLancamento::Fino}};
    const QString para_ = para ? para->objectName() : QString();
    // Backwards means that the field reached comes before this one in `ordemTab()`. A null target
    // gives an empty name.
    const bool tras = FocoParaTras(ordemTab(), campo->objectName(), para_);
    // Compared with the value the field held when the cashier entered it (the field keeps it).
    const bool mudou = campo->mudouDesdeEntrada();
    // `GatilhoSaida` decides from the field, whether it changed, the direction and the currency
    // whether to mark a restart and which calculation mode to run; a mode below 0 means no
    // calculation.
    const SaidaCampo s = GatilhoSaida(campos.value(campo->objectName()), mudou, tras, para == edata, ehOuro(), valores());
    if (s.reiniciaEntrada)
        ReiniciaEntrada = true;
    if (s.modo >= 0)
        calculalancamento(s.modo);
}

void TFlancClientes::focoMudou(QWidget* antes, QWidget* agora) {
    // The window losing activation (or closing) leaves no field for another control.
    if (!isVisible() || !agora || !isAncestorOf(agora))
        return;
    // The editable history combo gives the focus to its line edit.
    if (antes == ehistorico->lineEdit())
        antes = ehistorico;
    if (agora == ehistorico->lineEdit())
        agora = ehistorico;
    // Moving between the combo and its own line edit is not a field change.
    if (antes == agora)
        return;
    // An account looked up as its field is left, cut by a lost connection, is looked up again once
    // the connection is back: no code goes on without its name and balance.
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        try {
            if (EditValor* e = campoValor(antes))
                saidaNumero(e, agora);
            else if (antes == ecodCliente)
                ecodClienteExit(agora);
            else if (antes == ecodCredito)
                ecodCreditoExit(agora);
            else if (antes == cbtipolanc)
                cbtipolancExit();
            break;
        } catch (const std::exception& e) {
            if (!MostraOuReconecta(e) || !isVisible())
                return;
        }
    }
    // The entry handlers run once; an exception here is only shown or sent to the reconnection.
    try {
        if (agora == cbtipo)
            cbtipoEnter();
        else if (agora == ecodCliente)
            ecodClienteEnter();
        else if (agora == ehistorico)
            ehistoricoEnter();
    } catch (const std::exception& e) {
        MostraOuReconecta(e);
    }
}

// ---- Keyboard

QWidget* TFlancClientes::vizinho(QWidget* w, bool frente) const {
    // Walks `ordem_` from `w` in one direction, skipping hidden, disabled and no-focus fields,
    // with no wrap-around. It returns null at either end or when `w` is not listed. For example,
    // with the type and operation combos disabled, looking backwards from `ecodCliente` gives
    // null, so Esc there closes the dialog.
    int i = ordem_.indexOf(w);
    if (i < 0)
        return nullptr;
    for (int n = 0; n < ordem_.size(); ++n) {
        i = frente ? i + 1 : i - 1;
        if (i < 0 || i >= ordem_.size())
            return nullptr;
        QWidget* c = ordem_[i];
        if (c->isVisible() && c->isEnabled() && c->focusPolicy() != Qt::NoFocus)
            return c;
    }
    return nullptr;
}

void TFlancClientes::proximo(QWidget* w, bool frente) {
    // The Tab and Backtab reasons make a line edit select its text on focus, as a real Tab press
    // would.
    if (QWidget* c = vizinho(w, frente))
        c->setFocus(frente ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void TFlancClientes::regraFoco() {
    // A lock starts at the value; every other operation starts at the client code.
    if (operacao() == OperacaoLanc::Travamento)
        evalor->setFocus();
    else
        ecodCliente->setFocus();
}

// Enter on the history asks whether to save. A "no" discards the entry and opens a fresh one.
// After a save that succeeded the focus only moves if the dialog is still open and was not
// accepted: an accepting save sets `Tag` to 2.
void TFlancClientes::teclaEnter(QWidget* w) {
    auto podeFoco = [](QWidget* c) { return c->isVisible() && c->isEnabled(); };
    if (w == ehistorico) {
        if (Confirma(QStringLiteral("Deseja salvar o registro ?"), Atencao)) {
            Gravar();
            if (Gravado && isVisible() && Tag != 2) {
                regraFoco();
            }
        } else {
            Cancelar();
            Incluir();
            regraFoco();
        }
        return;
    }
    // Enter on a blank credit code opens the picker. With a code, it goes to the currency when
    // that is open, otherwise to the next field.
    if (w == ecodCredito) {
        if (EstaVazio(ecodCredito->text())) {
            pesquisa(ecodCredito, enomeCredito, true);
        } else if (cbtipolanc->isEnabled()) {
            cbtipolanc->setFocus();
        } else {
            proximo(w);
        }
        return;
    }
    // The client code goes to the credit code when the transfer row is shown, so a transfer takes
    // both accounts before the currency.
    if (w == ecodCliente) {
        if (EstaVazio(ecodCliente->text()))
            pesquisa(ecodCliente, eNomeCliente, false);
        else if (ecodCredito->isVisible())
            ecodCredito->setFocus();
        else if (podeFoco(cbtipolanc))
            cbtipolanc->setFocus();
        else
            proximo(w);
        return;
    }
    // From the value, Enter skips to the first of gross weight and price that can take the focus,
    // otherwise to the purity.
    if (w == evalor) {
        if (podeFoco(ebruto))
            ebruto->setFocus();
        else if (podeFoco(eouromil))
            eouromil->setFocus();
        else
            eteor->setFocus();
        return;
    }
    proximo(w);
}

bool TFlancClientes::eventFilter(QObject* o, QEvent* e) {
    // Only key presses on the fields in `ordem_` are taken, with the history's line edit counted
    // as the combo.
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    QWidget* w = qobject_cast<QWidget*>(o);
    if (w == ehistorico->lineEdit())
        w = ehistorico;
    if (!ordem_.contains(w))
        return QDialog::eventFilter(o, e);
    // Both Enter keys are consumed here, so the dialog's default-button handling never sees them.
    // A failure is shown, or sent to the reconnection, instead of leaving the handler.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        try {
            teclaEnter(w);
        } catch (const std::exception& ex) {
            MostraOuReconecta(ex);
        }
        return true;
    }
    // Esc is consumed, so the dialog closes only by this rule and not by `QDialog`'s own Esc
    // handling.
    if (k->key() == Qt::Key_Escape) {
        // Esc closes from the first field that takes the focus: the type field, or, where the
        // opener fixed the type (closings, remittances, edits), the first field left open.
        if (w == cbtipo || !vizinho(w, false))
            reject();
        else
            proximo(w, false);
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// ---- Mode set-up and loading

void TFlancClientes::showEvent(QShowEvent* e) {
    // The mode set-up runs on the first show only, after the opener has set `TipoConta`,
    // `CodigoConta` and `IdContaEdicao`; the constructor has already fixed `TipoConta` at 0. Later
    // shows leave the fields alone.
    QDialog::showEvent(e);
    if (mostrado_)
        return;
    mostrado_ = true;
    try {
        ConfiguraModo();
    } catch (const std::exception& ex) {
        MostraOuReconecta(ex);
    }
}

void TFlancClientes::ConfiguraModo() {
    auto mostra = [](std::initializer_list<QWidget*> ws, bool v) {
        for (QWidget* w : ws)
            w->setVisible(v);
    };
    // Setting the type index here does not fire `cbtipoChange`; each branch calls it once, after
    // the index is final.
    const QSignalBlocker bloqueio(cbtipo);
    // `TipoConta` 0 leaves everything open. 4 and 5 are money transfers locked as Travamento
    // without gross weight or purity. 2 is a money transfer locked as Remessa. 3 and 1 are gold
    // remittances, whose accounts are preset below.
    if (TipoConta == 0) {
        defineNumero(eouromil, 0);
        cbtipoChange();
        ReiniciaEntrada = ecodCliente->text().isEmpty();
        cbtipo->setFocus();
        cbtipolancExit();
    } else if (TipoConta == 4 || TipoConta == 5) {
        cbtipo->setCurrentIndex(2);
        cbtipo->setEnabled(false);
        cbtipoChange();
        cbtipolanc->setCurrentIndex(0);
        cbtipolanc->setEnabled(false);
        cbtipolancExit();
        cboperacao->setCurrentIndex(2);
        cboperacao->setEnabled(false);
        mostra({ebruto, lbbruto, eteor, lbteor}, false);
        ehistorico->setEnabled(true);
        efino->setEnabled(true);
        mostra({evalor, lbvalor}, true);
    } else if (TipoConta == 2) {
        cbtipo->setCurrentIndex(2);
        cbtipo->setEnabled(false);
        cbtipoChange();
        cbtipolanc->setCurrentIndex(0);
        cbtipolanc->setEnabled(false);
        cbtipolancExit();
        cboperacao->setCurrentIndex(1);
        cboperacao->setEnabled(false);
        mostra({ebruto, lbbruto, eteor, lbteor}, false);
    } else if (TipoConta == 3 || TipoConta == 1) {
        if (sessao().UsaContaFechamento == QLatin1String("S")) {
            cbtipo->setCurrentIndex(2);
            cbtipo->setEnabled(true);
        } else {
            cbtipo->setCurrentIndex(0);
        }
        // With a vault account set, the posting is a transfer with the vault in the debit box and
        // the opener's account in the credit box; without one, it is a credit to the opener's
        // account.
        if (!EstaVazio(sessao().ContaCofre)) {
            cbtipo->setCurrentIndex(2);
            cbtipolancExit();
            cbtipo->setEnabled(true);
            ecodCredito->setText(CodigoConta);
            ecodCliente->setText(sessao().ContaCofre);
        } else {
            cbtipo->setCurrentIndex(1);
            cbtipolancExit();
            cbtipo->setEnabled(true);
            ecodCliente->setText(CodigoConta);
        }
        cbtipoChange();
        cbtipolanc->setCurrentIndex(1);
        cbtipolanc->setEnabled(false);
        cboperacao->setCurrentIndex(1);
        cboperacao->setEnabled(false);
        mostra({ebruto, lbbruto, eteor, lbteor, evalor, lbvalor}, true);
        evalor->setEnabled(true);
        ehistorico->setEnabled(true);
        efino->setEnabled(true);
        // The reset clears the amounts but keeps the account codes, which are not cleared by
        // `LimpaCampos`.
        Incluir();
        cbtipolancExit();
    }
    // The preset accounts' names and balances: a lookup cut by a lost connection is made again once
    // the connection is back.
    if (!ecodCliente->text().isEmpty())
        ConsultaProtegida([this] { ChecaCliente(); });
    if (!ecodCredito->text().trimmed().isEmpty())
        ConsultaProtegida([this] { ChecaCredito(); });

    const bool transf = tipo() == TipoLanc::Transferencia;
    if (operacao() == OperacaoLanc::Travamento && transf)
        evalor->setFocus();
    else if (operacao() == OperacaoLanc::Remessa && transf)
        ecodCliente->setFocus();
    else if (cbtipo->isEnabled())
        cbtipo->setFocus();
    else
        evalor->setFocus();

    // Editing loads the stored posting over the set-up above.
    if (!IdContaEdicao.isEmpty()) {
        CarregaLancamento(IdContaEdicao);
        // Type, currency and accounts of a stored posting are fixed: the keyboard starts on the
        // first field open to typing, not on a read-only account code.
        for (QWidget* w : ordem_) {
            auto* e = qobject_cast<QLineEdit*>(w);
            if (w->isVisibleTo(this) && w->isEnabled() && w->focusPolicy() != Qt::NoFocus && !(e && e->isReadOnly())) {
                w->setFocus();
                break;
            }
        }
    }
}

void TFlancClientes::CarregaLancamento(const QString& idConta) {
    // `Tag` 1 makes a successful save accept the dialog (`Tag` 2).
    Tag = 1;
    EmEdicao = true;
    qrContaD = leLancamento(idConta);
    qrContaC = Registro();
    if (qrContaD.isEmpty()) {
        // Deleted between the opening and the loading: never an empty dialog in place of it.
        mensagens().mostra(Mensagens::Icone::Atencao, TextoComUsuario(sessao(), TextoLancamentoNaoLocalizado),
                           QStringLiteral("Impossível continuar."));
        // Queued, so the rejection runs from the event loop once the current show or load handling
        // has returned.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    const QString id = qrContaD.texto(QStringLiteral("IDCONTA"));
    const QString ligado = OutraPernaConta(id, qrContaD.texto(QStringLiteral("CREDITO_IDCONTA")),
                                           qrContaD.texto(QStringLiteral("DEBITO_IDCONTA")));
    const QString tipo1 = qrContaD.texto(QStringLiteral("TIPO1"));
    const bool credito = tipo1 == QLatin1String("C");
    // The stored row with `TIPO1` "D" is the debit leg. For example, a credit row 20 linked to 19
    // gives debit 19 and credit 20, while a row with no linked leg is the debit alone.
    if (ligado.isEmpty()) {
        IdLancDebito = id;
        IdLancCredito.clear();
    } else if (tipo1 == QLatin1String("D")) {
        IdLancDebito = id;
        IdLancCredito = ligado;
    } else {
        IdLancDebito = ligado;
        IdLancCredito = id;
    }
    IdContaEdicao = id;
    CodigoConta = qrContaD.texto(QStringLiteral("CODIGO"));
    const OperacaoLanc op = OperacaoDoCodigo(qrContaD.texto(QStringLiteral("OPERACAO")));
    {
        const QSignalBlocker b(cbtipo);
        cboperacao->setCurrentIndex(int(op));
        // A linked pair is shown as a transfer, a single row as a credit when `TIPO1` is "C" and
        // as a debit otherwise.
        cbtipo->setCurrentIndex(!ligado.isEmpty() ? 2 : (credito ? 1 : 0));
    }
    cbtipoChange();
    // `TIPO2` "R" is shown as money (index 0); any other value as gold.
    cbtipolanc->setCurrentIndex(qrContaD.texto(QStringLiteral("TIPO2")) == QLatin1String("R") ? 0 : 1);
    cbtipolancExit();
    cbtipolanc->setEnabled(false);
    cbtipo->setEnabled(false);
    cboperacao->setEnabled(false);

    // Each code goes to the box of its own leg and is locked read-only, so the accounts of a
    // stored posting cannot be changed; only the amounts, the date and the history can.
    if (!ligado.isEmpty() && credito) {
        ecodCredito->setText(CodigoConta);
        ChecaCredito();
        ecodCredito->setReadOnly(true);
    } else {
        ecodCliente->setText(CodigoConta);
        ChecaCliente();
        ecodCliente->setReadOnly(true);
    }
    if (!ligado.isEmpty()) {
        qrContaC = leLancamento(ligado);
        const QString outro = qrContaC.texto(QStringLiteral("CODIGO"));
        if (credito) {
            ecodCliente->setText(outro);
            ChecaCliente();
            ecodCliente->setReadOnly(true);
        } else {
            ecodCredito->setText(outro);
            ChecaCredito();
            ecodCredito->setReadOnly(true);
        }
    }
    // The closing price comes from the debit leg of a lock: from the linked row when the loaded
    // row is the credit leg. The amounts and the history always come from the loaded row.
    const Registro& debito = (op == OperacaoLanc::Travamento && credito && !qrContaC.isEmpty()) ? qrContaC : qrContaD;
    PrecoFechamentoLanc = debito.decimal(QStringLiteral("PRECOFECHAMENTO"));
    edata->defineData(qrContaD.data(QStringLiteral("DATA")));
    defineNumero(evalor, qrContaD.decimal(QStringLiteral("VALOR")));
    defineNumero(ebruto, qrContaD.decimal(QStringLiteral("BRUTO")));
    defineNumero(eouromil, qrContaD.decimal(QStringLiteral("MIL")));
    defineNumero(eteor, qrContaD.decimal(QStringLiteral("TEOR")));
    defineNumero(efino, qrContaD.decimal(QStringLiteral("FINO")));
    ehistorico->setEditText(qrContaD.texto(QStringLiteral("HISTORICO")));
    // The original user, typing date and time are handed to the writer with the rewrite.
    UsuarioLanc = qrContaD.texto(QStringLiteral("CODUSUARIO"));
    DataDigitacaoLanc = qrContaD.data(QStringLiteral("DATADIGITACAO"));
    HorarioLanc = qrContaD.hora(QStringLiteral("HORARIO"));
}

int TFlancClientes::exec() {
    // A posting that is missing, or whose `ESTORNADO` is anything but "N", is refused before the
    // dialog appears; the opener is refreshed so its list drops it, and the result is `Rejected`.
    if (!IdContaEdicao.isEmpty()) {
        // The opener's list may be older than the posting: deleted or reversed at another
        // workstation, it is not opened.
        const Registro r = leLancamento(IdContaEdicao.trimmed());
        QString recusa;
        if (r.isEmpty())
            recusa = TextoLancamentoNaoLocalizado;
        else if (r.texto(QStringLiteral("ESTORNADO")) != QLatin1String("N"))
            recusa = QStringLiteral("Lançamento já estornado");
        if (!recusa.isEmpty()) {
            mensagens().mostra(Mensagens::Icone::Atencao, TextoComUsuario(sessao(), recusa),
                               QStringLiteral("Impossível continuar."));
            if (OnAtualiza)
                OnAtualiza();
            return QDialog::Rejected;
        }
    }
    return QDialog::exec();
}

void TFlancClientes::RecarregaEdicao() {
    // The opener shows the posting as it is now; so does the dialog, while it can still be edited.
    if (OnAtualiza)
        OnAtualiza();
    const Registro r = leLancamento(IdContaEdicao);
    if (r.isEmpty() || r.texto(QStringLiteral("ESTORNADO")) != QLatin1String("N")) {
        reject();
        return;
    }
    CarregaLancamento(IdContaEdicao);
}

void TFlancClientes::DefineStatus(const QString& status) {
    // Kept in `StatusTarefa` as well as shown, so the refresh task's last status can be read after
    // the label changes.
    StatusTarefa = status;
    lbstatus->setText(status);
}

// ---- Save

void TFlancClientes::Gravar() {
    // Cleared first, so `teclaEnter` sees every early return as not saved.
    Gravado = false;
    // A date box showing no date is never saved as "no date".
    if (!edata->confere())
        return;
    Sessao& s = sessao();
    DadosVerificacao d;
    d.tipo = tipo();
    d.operacao = operacao();
    d.ouro = ehOuro();
    d.v = valores();
    d.codCliente = ecodCliente->text();
    // The credit code counts only while the transfer row is shown; a hidden box holding text is
    // ignored.
    d.codCredito = ecodCredito->isVisible() ? ecodCredito->text() : QString();
    d.data = edata->data();
    d.dataVazia = !d.data.isValid();
    d.historico = ehistorico->currentText();
    d.milMinimoClienteOuro = DM().qrParametros.decimal(QStringLiteral("MILMINIMOCLIENTEOURO"));
    d.contaLancOuroSemTeor = s.ContaLancOuroSemTeor;
    d.libMilAbaixoMinimo = s.LibMilAbaixoMinimo;
    d.libLancSemLimite = s.LibLancSemLimite;

    // The accounts looked up again: lookup and balance only, the fields stay as they are.
    QString campoNaoLocalizado;
    // Passed into the checks and run among them. It re-reads both accounts and the debit balance
    // without touching the fields, and records only the first code not found, which becomes the
    // field to focus when a failure names none.
    auto releContas = [&] {
        BuscaPessoa(DM(), d.codCliente.trimmed(), filtro(false, false), ContaDebito);
        if (ContaDebito.CodPessoa.isEmpty()) {
            MsgAtencao(QStringLiteral("Conta não localizada !"), Atencao);
            campoNaoLocalizado = ecodCliente->objectName();
        }
        if (!EstaVazio(d.codCredito)) {
            BuscaPessoa(DM(), d.codCredito.trimmed(), filtro(true, false), ContaCredito);
            if (ContaCredito.CodPessoa.isEmpty() && campoNaoLocalizado.isEmpty()) {
                MsgAtencao(QStringLiteral("Conta não localizada !"), Atencao);
                campoNaoLocalizado = ecodCredito->objectName();
            }
        }
        // The kinds are empty for an account not found, so the checks see the missing account.
        d.tipoDebito = ContaDebito.CodPessoa.isEmpty() ? QString() : ContaDebito.Tipo;
        d.tipoCredito = ContaCredito.CodPessoa.isEmpty() ? QString() : ContaCredito.Tipo;
        d.moedaDebito = ContaDebito.Tipo2;
        d.bloqueiaLimite = ContaDebito.BloqueiaLimite;
        if (!ContaDebito.CodPessoa.isEmpty()) {
            MoedaSaldo = ContaDebito.Tipo2 == QLatin1String("1") ? 1 : 2;
            SaldoConta = SaldoContaLancamento(DM().trans(), s.CodEmpresa, ContaDebito.CodPessoa, MoedaSaldo == 1);
            LimiteConta = ContaDebito.Limite;
            Disponivel = SaldoConta + LimiteConta;
        }
        d.moedaSaldo = MoedaSaldo;
        d.disponivel = Disponivel;
    };
    // A failure stops the save; only the message is shown and the focus moved, with every typed
    // value kept.
    std::optional<FalhaVerificacao> falha = Verifica(VerificacoesLancamento(d, releContas));
    if (falha) {
        if (falha->campo.isEmpty())
            falha->campo = campoNaoLocalizado;
        // The focus goes to the field to mend; the values typed stay (entering the account
        // field would otherwise start a new entry).
        semReinicio_ = true;
        MostraFalhaVerificacao(this, *falha);
        semReinicio_ = false;
        return;
    }

    LancamentoConta l;
    l.tipo = d.tipo;
    l.operacao = d.operacao;
    l.ouro = d.ouro;
    l.v = d.v;
    l.data = d.data;
    l.historico = d.historico;
    l.codCliente = d.codCliente.trimmed();
    l.codCredito = d.codCredito.trimmed();
    l.tipoDebito = d.tipoDebito;
    l.tipoCredito = d.tipoCredito;
    l.filtroCliente = filtro(false, false);
    l.filtroCredito = filtro(true, false);
    l.precoFechamento = PrecoFechamentoLanc;
    l.tipoConta = TipoConta;
    l.codigoConta = CodigoConta;
    // The limit is enforced only for a debit on an account whose `BloqueiaLimite` is "2", and only
    // when the session does not allow posting without a limit.
    l.verificaLimite = d.tipo == TipoLanc::Debito && d.bloqueiaLimite == QLatin1String("2") && !d.libLancSemLimite;
    l.moedaSaldo = d.moedaSaldo;
    l.limite = LimiteConta;
    l.edicao = EmEdicao;
    if (EmEdicao) {
        l.idDebito = IdLancDebito;
        l.idCredito = IdLancCredito;
        l.usuario = UsuarioLanc;
        l.dataDigitacao = DataDigitacaoLanc;
        l.horario = HorarioLanc;
        // When the loaded row was the credit leg, the two stored rows swap roles, so each previous
        // row reaches the writer on its own side.
        const bool carregadoCredito = qrContaD.texto(QStringLiteral("IDCONTA")) == IdLancCredito;
        l.anteriorDebito = carregadoCredito ? qrContaC : qrContaD;
        l.anteriorCredito = carregadoCredito ? qrContaD : qrContaC;
    }
    if (!EmEdicao) {
        // Keys of a save cut by a lost connection: looked for first, never stored twice.
        l.idDebito = PendenteDebito;
        l.idCredito = PendenteCredito;
    }
    GravadorLancamento g(DM(), mensagens(), s);
    bool gravou = false;
    try {
        gravou = g.grava(l);
    } catch (...) {
        // The keys `l` holds after the failed attempt are kept for the next save of this entry,
        // and the exception goes on to the reconnection handling.
        if (!EmEdicao) {
            PendenteDebito = l.idDebito;
            PendenteCredito = l.idCredito;
        }
        throw; // the reconnection's; the typed values stay
    }
    // A posting changed at another workstation is reloaded; any other refusal keeps the entry as
    // typed so it can be corrected.
    if (!gravou) {
        if (g.alteradoEmOutraEstacao)
            RecarregaEdicao();
        return; // typed values kept
    }
    // A success forgets the pending keys, takes the session's current price for the next entry,
    // records the saved keys and history, then resets to a new entry.
    PendenteDebito.clear();
    PendenteCredito.clear();
    PrecoFechamentoLanc = s.PrecoFechamento;
    IdLancDebito = l.idDebito;
    IdLancCredito = l.idCredito;
    Gravado = true;
    lembraHistorico(l.historico.toUpper());
    Incluir();

    // The opener's refresh runs as a `TMyTask` owned by `DonoTarefa` when set, with its status
    // shown in the status line.
    if (OnAtualiza) {
        auto* tarefa = new TMyTask(DonoTarefa ? DonoTarefa.data() : nullptr);
        tarefa->Tarefa = OnAtualiza;
        tarefa->DefineOnStatus(this, [this](const QString& st) { DefineStatus(st); });
        tarefa->Start();
    }

    // A plain new entry stays open for the next posting. The credit code kept after the reset is
    // looked up again, because the reset emptied `ContaCredito`, and the focus goes back to the
    // client code. An opener-driven entry or an edit is accepted instead.
    if (Tag == 0 && !EmEdicao) {
        if (!EstaVazio(ecodCredito->text()))
            ecodCreditoExit(nullptr);
        ecodCliente->setFocus();
    } else if (Tag == 1 || EmEdicao) {
        Tag = 2;
        accept();
    }
}

void TFlancClientes::lembraHistorico(const QString& historico) {
    // The history is stored trimmed, moved to the front without duplicates and capped at
    // `MaxHistoricos`. `Gravar` passes it uppercased, so saving "b" over the list A, B gives B, A.
    QStringList& l = historicosRecentes();
    const QString h = historico.trimmed();
    if (!h.isEmpty()) {
        l.removeAll(h);
        l.prepend(h);
        while (l.size() > MaxHistoricos)
            l.removeLast();
    }
    // Rebuilding the items would replace the edit text, so the text being typed is put back, with
    // no item selected.
    const QString texto = ehistorico->currentText();
    ehistorico->clear();
    ehistorico->addItems(l);
    ehistorico->setCurrentIndex(-1);
    ehistorico->setEditText(texto);
}

void MostraFalhaVerificacao(QWidget* tela, const FalhaVerificacao& falha) {
    // The field is found among the dialog's children by object name, which is why each field is
    // named. A failure with no message only moves the focus, and one with no field only warns.
    if (!falha.mensagem.isEmpty())
        MsgAtencao(falha.mensagem, Atencao);
    if (falha.campo.isEmpty() || !tela)
        return;
    if (QWidget* w = tela->findChild<QWidget*>(falha.campo))
        w->setFocus();
}

// The client dialog opened this way posts only cash operations: the operation is fixed at index 0
// (Caixa).
TFlancClientes* CriaLancamentoClientes(QWidget* parent) {
    auto* d = new TFlancClientes(parent);
    d->cboperacao->setCurrentIndex(0);
    d->cboperacao->setEnabled(false);
    d->setWindowTitle(QStringLiteral("Lancamento de Clientes"));
    return d;
}
