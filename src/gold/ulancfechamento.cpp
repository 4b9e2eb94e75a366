/*
 * Runs the closing-posting dialog. The cashier picks debit or credit, money or gold, a supplier
 * account, a date and the amount fields, and pressing Enter on the history field saves. The ten
 * inputs in ordem_ set the tab order, the Enter/Esc moves made by the event filter, and the exit
 * handling. The exit handling comes from the application-wide focusChanged signal, narrowed to
 * this dialog. When a field is left, it recalculates amounts after a numeric field, looks up the
 * account after a changed code, and fills in a default history. Gravar validates through
 * VerificacoesFechamento, writes through GravadorFechamento, records the saved id in the session
 * and calls OnAtualiza, and Incluir then resets the fields for the next closing. PreparaFichaOuro,
 * called before the first show, supplies the account and history used by the first Incluir.
 */
#include "gold/ulancfechamento.h"

#include "core/buscapessoa.h"
#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/trataexcecao.h"
#include "shell/upesqcli.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

const QString Atencao = QStringLiteral("Atenção");

// Makes an amount editor of the given kind with its display mask. The name is also the key
// saidaNumero uses to map the field to a CampoLancamento.
EditValor* numero(const QString& nome, TipoValor tipo, const QString& mascara, QWidget* pai) {
    auto* e = new EditValor(tipo, pai);
    e->setObjectName(nome);
    e->defineMascara(mascara);
    return e;
}

// A parameters row without the column gives a default Decimal rather than a failed read.
Decimal parametro(const char* coluna) {
    const Registro& r = DM().qrParametros;
    const QString nome = QString::fromLatin1(coluna);
    return r.contem(nome) ? r.decimal(nome) : Decimal();
}

} // namespace

TFlancFechamento::TFlancFechamento(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FlancFechamento"));
    setWindowTitle(QStringLiteral("Lancamento Fechamentos"));
    auto* g = new QGridLayout(this);
    int l = 0;
    // Places one form row: the label in column 0, the widget in column 1 and an optional extra in
    // column 2. The label is the widget's buddy, for its mnemonic. The label is handed back
    // through rotulo, which lets PreparaFichaOuro hide it later, and l moves to the next row.
    const auto linha = [&](const QString& titulo, QWidget* w, QLabel** rotulo = nullptr, QWidget* extra = nullptr) {
        auto* r = new QLabel(titulo, this);
        r->setBuddy(w);
        g->addWidget(r, l, 0);
        g->addWidget(w, l, 1);
        if (extra)
            g->addWidget(extra, l, 2);
        if (rotulo)
            *rotulo = r;
        ++l;
    };
    cbtipo = new QComboBox(this);
    cbtipo->setObjectName(QStringLiteral("cbtipo"));
    cbtipo->addItems({QStringLiteral("Debito"), QStringLiteral("Credito")});
    // No type is preselected. Index -1 becomes TipoLanc::Nenhum in lancamento().
    cbtipo->setCurrentIndex(-1);
    linha(QStringLiteral("Tipo:"), cbtipo);
    cbtipolanc = new QComboBox(this);
    cbtipolanc->setObjectName(QStringLiteral("cbtipolanc"));
    cbtipolanc->addItems({QStringLiteral("Dinheiro"), QStringLiteral("Ouro")});
    linha(QStringLiteral("Lancamento:"), cbtipolanc);
    ecod = new QLineEdit(this);
    ecod->setObjectName(QStringLiteral("ecod"));
    ecod->setMaxLength(12); // when the catalogue cannot be read
    LimitaAoCampo(ecod, QStringLiteral("CONTA"), QStringLiteral("CODIGO"));
    edNome = new QLineEdit(this);
    edNome->setObjectName(QStringLiteral("edNome"));
    edNome->setEnabled(false);
    MostraInicio(edNome)->setReadOnly(true); // shown, never typed
    edNome->setMinimumWidth(240);
    linha(QStringLiteral("Destino:"), ecod, nullptr, edNome);
    edata = new EditData(this);
    edata->setObjectName(QStringLiteral("edata"));
    linha(QStringLiteral("Data:"), edata);
    evalor =
        numero(QStringLiteral("evalor"), TipoValor::Dinheiro, QStringLiteral("R$ ,0.00;-R$ ,0.00"), this);
    linha(QStringLiteral("Valor:"), evalor, &lbvalor);
    ebruto = numero(QStringLiteral("ebruto"), TipoValor::Peso, QStringLiteral("KG ,0.00;-KG ,0.00"), this);
    linha(QStringLiteral("Bruto:"), ebruto, &lbbruto);
    eteor = numero(QStringLiteral("eteor"), TipoValor::Pureza, QStringLiteral("% ,0.000;-% ,0.000"), this);
    // Purity is kept to exactly three decimal places.
    eteor->defineCasas(3, 3);
    linha(QStringLiteral("Teor:"), eteor, &lbteor);
    eouromil =
        numero(QStringLiteral("eouromil"), TipoValor::Preco, QStringLiteral("R$ ,0.00; -R$ ,0.00"), this);
    linha(QStringLiteral("Ouro Mil:"), eouromil);
    efino = numero(QStringLiteral("efino"), TipoValor::Fino, QStringLiteral("KG ,0.00"), this);
    linha(QStringLiteral("Fino :"), efino);
    ehistorico = new QLineEdit(this);
    ehistorico->setObjectName(QStringLiteral("ehistorico"));
    ehistorico->setMaxLength(100);
    LimitaAoCampo(ehistorico, QStringLiteral("CONTA"), QStringLiteral("HISTORICO"));
    linha(QStringLiteral("Histórico:"), ehistorico);
    // Column 2 stretches, so the account name box takes up the spare width.
    g->setColumnStretch(2, 1);

    // This order drives the tab chain, the Enter/Esc moves and the forward/backward test in
    // saidaNumero. A field missing from this list gets none of that handling.
    ordem_ = {cbtipo, cbtipolanc, ecod, edata, evalor, ebruto, eteor, eouromil, efino, ehistorico};
    for (int i = 0; i + 1 < ordem_.size(); ++i)
        setTabOrder(ordem_[i], ordem_[i + 1]);
    for (QWidget* w : ordem_)
        w->installEventFilter(this);
    // The posting date is typed only by users allowed to change it.
    edata->setReadOnly(!sessao().LibAlteraDataLancConta);
    // One application-wide connection covers every field. focoMudou ignores focus changes outside
    // this dialog.
    connect(qApp, &QApplication::focusChanged, this, &TFlancFechamento::focoMudou);
    LimpaCampos();
}

TFlancFechamento::~TFlancFechamento() = default;

// Forces a debit in money and locks the kind. cbtipolancExit then disables and zeroes the gross
// weight and purity, which are also hidden along with their labels. OperacaoLanc "F" feeds the
// default history and the saved posting. With an empty code, the account is left for the cashier
// to type.
void TFlancFechamento::PreparaFichaOuro(const QString& codigo, const QString& nome) {
    cbtipo->setCurrentIndex(0);
    cbtipolanc->setCurrentIndex(0);
    cbtipolanc->setEnabled(false);
    cbtipolancExit();
    for (QWidget* w : std::initializer_list<QWidget*>{ebruto, lbbruto, eteor, lbteor})
        w->setVisible(false);
    ehistorico->setEnabled(true);
    efino->setEnabled(true);
    evalor->setVisible(true);
    lbvalor->setVisible(true);
    OperacaoLanc = QStringLiteral("F");
    if (!codigo.isEmpty()) {
        ecod->setText(codigo);
        edNome->setText(nome);
        historicoInicial_ = QStringLiteral("FECHAMENTO");
    }
}

// mostrado_ makes Incluir run only on the first show; later shows keep the fields as they are.
void TFlancFechamento::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (mostrado_)
        return;
    mostrado_ = true;
    Protegido([this] { Incluir(); });
    // The history prepared by the opener stays for the first closing.
    if (!ecod->text().trimmed().isEmpty() && !historicoInicial_.isEmpty()) {
        ehistorico->setText(historicoInicial_);
        historicoInicial_.clear();
        // The zero-delay timer runs after Incluir's own focus call and after the show has
        // finished, so focus ends on Valor rather than on Tipo.
        QTimer::singleShot(0, evalor, qOverload<>(&QWidget::setFocus));
    }
}

// Only the amounts and the history are reset; the type, the account and the date are kept for the
// next posting.
void TFlancFechamento::LimpaCampos() {
    for (EditValor* e : {evalor, ebruto, eteor, eouromil, efino})
        e->defineValor(Decimal());
    ehistorico->clear();
}

void TFlancFechamento::Incluir() {
    LimpaCampos();
    // The date starts at the session's posting date; only a user allowed to change it can type
    // over it.
    edata->defineData(sessao().DataLancamento);
    // Every new closing starts from the account's price as it now stands: the closing just saved
    // is its last closing price.
    if (!ecod->text().trimmed().isEmpty())
        LocalizaConta();
    // With a known account, the cashier starts on Tipo; otherwise on the code.
    if (!ecod->text().trimmed().isEmpty())
        cbtipo->setFocus();
    else
        ecod->setFocus();
}

void TFlancFechamento::Cancelar() {
    LimpaCampos();
}

// Index 0 (Dinheiro) sets LancDinheiro to 1 and disables gross weight and purity, while Ouro sets
// it to 0 and enables them. Both values are zeroed on every call, even when the kind did not
// change.
void TFlancFechamento::cbtipolancExit() {
    LancDinheiro = cbtipolanc->currentIndex() == 0 ? 1 : 0;
    const bool ouro = LancDinheiro == 0;
    ebruto->setEnabled(ouro);
    eteor->setEnabled(ouro);
    ebruto->defineValor(Decimal());
    eteor->defineValor(Decimal());
}

bool TFlancFechamento::LocalizaConta() {
    // UltimoMil is cleared first, so a failed or empty lookup never keeps the previous account's
    // price.
    UltimoMil = Decimal();
    const QString codigo = ecod->text().trimmed();
    if (codigo.isEmpty())
        return false;
    TRetPessoa p;
    BuscaPessoa(DM(), codigo, FiltroPessoa::Fornecedor, p);
    // For an unknown or restricted code, the code and name are cleared and focus goes back to the
    // code.
    if (p.CodPessoa.isEmpty()) {
        MsgAtencao(TextoClienteNaoLocalizado, Atencao);
        edNome->clear();
        ecod->clear();
        ecod->setFocus();
        return false;
    }
    if (PessoaBloqueadaUsuario(DM(), codigo)) {
        MsgAtencao(QStringLiteral("Conta restrita para esse usuário !"), Atencao);
        edNome->clear();
        ecod->clear();
        ecod->setFocus();
        return false;
    }
    edNome->setText(p.Nome);
    ServicosConta servicos(DM(), mensagens());
    UltimoMil = servicos.UltimoMilFechamento(codigo);
    // The proposed price depends on the person's Tipo2, the two configured prices and the
    // account's last closing price. When no price is proposed, Ouro Mil keeps its value.
    if (const auto preco = PrecoFechamentoProposto(p.Tipo2, parametro("PRECOMILCLIENTEOURO"),
                                                   parametro("PRECOMILPADRAO"), UltimoMil))
        eouromil->defineValor(*preco);
    return true;
}

// The order here is valor, bruto, mil, teor, fino, as ValoresLancamento expects.
ValoresLancamento TFlancFechamento::valores() const {
    return {evalor->valor(), ebruto->valor(), eouromil->valor(), eteor->valor(), efino->valor()};
}

// Only the fields that the mode marks as written are overwritten, so amounts the cashier typed
// stay when the mode does not compute them.
void TFlancFechamento::CalculaLancamento(int modo) {
    const ResultadoCalculo r =
        CalculoLancamento(PoliticaCalculo::Fechamento()).calculaModo(modo, valores(), LancDinheiro == 0);
    if (r.escritos.valor)
        evalor->defineValor(r.valores.valor);
    if (r.escritos.bruto)
        ebruto->defineValor(r.valores.bruto);
    if (r.escritos.mil)
        eouromil->defineValor(r.valores.mil);
    if (r.escritos.teor)
        eteor->defineValor(r.valores.teor);
    if (r.escritos.fino)
        efino->defineValor(r.valores.fino);
}

void TFlancFechamento::saidaNumero(EditValor* campo, QWidget* para) {
    static const QHash<QString, CampoLancamento> campos{{QStringLiteral("evalor"), CampoLancamento::Valor},
                                                        {QStringLiteral("ebruto"), CampoLancamento::Bruto},
                                                        {QStringLiteral("eouromil"), CampoLancamento::Mil},
                                                        {QStringLiteral("eteor"), CampoLancamento::Teor},
                                                        {QStringLiteral("efino"), CampoLancamento::Fino}};
    // The direction of the move is judged by the positions of the two fields in ordem_. Leaving
    // for a field outside the dialog passes an empty name.
    QStringList nomes;
    for (QWidget* w : ordem_)
        nomes << w->objectName();
    const bool tras = FocoParaTras(nomes, campo->objectName(), para ? para->objectName() : QString());
    // Compared with the value the field held when the cashier entered it (the field keeps it).
    const bool mudou = campo->mudouDesdeEntrada();
    const bool ouro = LancDinheiro == 0;
    // GatilhoSaida picks the calculation mode from the field left, whether it changed, the
    // direction, whether the date is next, the money/gold kind and the current amounts. A negative
    // mode means no recalculation.
    const SaidaCampo s = GatilhoSaida(PoliticaCalculo::Fechamento(), campos.value(campo->objectName()), mudou, tras,
                                      para == edata, ouro, valores());
    if (s.modo >= 0)
        CalculaLancamento(s.modo);
    // The follow-up below applies only when Valor was left changed and a calculation ran.
    if (campo != evalor || s.modo < 0 || !mudou)
        return;
    // A value typed drives the fine gold; no value leaves the gross weight to be typed.
    if (evalor->valor() > Decimal()) {
        ebruto->setEnabled(false);
        eteor->setEnabled(false);
        ebruto->defineValor(Decimal());
        eteor->defineValor(Decimal());
        QTimer::singleShot(0, eouromil, qOverload<>(&QWidget::setFocus));
    } else if (ebruto->isVisible()) {
        ebruto->setEnabled(true);
        evalor->setEnabled(false);
        efino->setEnabled(false);
        evalor->defineValor(Decimal());
        QTimer::singleShot(0, ebruto, qOverload<>(&QWidget::setFocus));
    } else {
        QTimer::singleShot(0, eouromil, qOverload<>(&QWidget::setFocus));
    }
}

void TFlancFechamento::focoMudou(QWidget* antes, QWidget* agora) {
    // Changes are ignored while the dialog is hidden, when focus leaves the dialog, or when focus
    // did not actually move.
    if (!isVisible() || !agora || !isAncestorOf(agora) || antes == agora)
        return;
    Protegido([&] {
        if (auto* e = qobject_cast<EditValor*>(antes); e && isAncestorOf(e))
            saidaNumero(e, agora);
        else if (antes == ecod && ecod->isModified()) {
            // The modified flag is reset before the lookup, so later moves out of the code do not
            // look the account up again.
            ecod->setModified(false);
            LocalizaConta();
        } else if (antes == cbtipolanc)
            cbtipolancExit();
        // Entering an empty history field fills it from the operation and the current amounts;
        // text already there is kept.
        if (agora == ehistorico && ehistorico->text().isEmpty())
            ehistorico->setText(HistoricoFechamento(OperacaoLanc, valores()));
    });
}

LancamentoFechamento TFlancFechamento::lancamento() const {
    LancamentoFechamento l;
    // Combo index 0 is debit, 1 is credit, and -1 (nothing chosen) is none.
    l.tipo = cbtipo->currentIndex() == 0 ? TipoLanc::Debito
             : cbtipo->currentIndex() == 1 ? TipoLanc::Credito
                                           : TipoLanc::Nenhum;
    l.ouro = LancDinheiro == 0;
    l.v = valores();
    // A user without the date permission always posts on the session date, whatever the box shows.
    l.data = sessao().LibAlteraDataLancConta ? edata->data() : sessao().DataLancamento;
    l.historico = ehistorico->text();
    l.codigo = ecod->text().trimmed();
    l.operacao = OperacaoLanc;
    return l;
}

bool TFlancFechamento::Gravar() {
    // A date box showing no date is never saved as "no date".
    if (!edata->confere())
        return false;
    const LancamentoFechamento l = lancamento();
    // The account's existence and restriction are given to the checks as callbacks on l.codigo.
    const auto falha = Verifica(VerificacoesFechamento(
        l,
        [&] {
            TRetPessoa p;
            BuscaPessoa(DM(), l.codigo, FiltroPessoa::Fornecedor, p);
            return !p.CodPessoa.isEmpty();
        },
        [&] { return PessoaBloqueadaUsuario(DM(), l.codigo); }));
    if (falha) {
        MsgAtencao(falha->mensagem, Atencao);
        // The failed check names its field by objectName. When no child has that name, focus stays
        // where it was.
        if (QWidget* w = findChild<QWidget*>(falha->campo))
            w->setFocus();
        return false;
    }
    GravadorFechamento g(DM(), mensagens(), sessao());
    // The receipt handler is replaced only when one was given; aposLinha is always passed on, even
    // when empty.
    if (recibo)
        g.recibo = recibo;
    g.aposLinha = aposLinha;
    if (!g.grava(l))
        return false;
    // The saved id goes to the session too, so the cash page's AtualizaPesquisa can return to this
    // posting.
    UltimoIdGravado = g.idGravado;
    sessao().UltimoIdConta = g.idGravado;
    LimpaCampos();
    if (OnAtualiza)
        OnAtualiza();
    activateWindow();
    return true;
}

// Returns the nearest earlier field that is visible and enabled, or null when there is none. Esc
// treats null as a reason to close.
QWidget* TFlancFechamento::anterior(QWidget* w) const {
    for (int i = ordem_.indexOf(w) - 1; i >= 0; --i)
        if (ordem_[i]->isVisible() && ordem_[i]->isEnabled())
            return ordem_[i];
    return nullptr;
}

// Moves past hidden or disabled fields, stops at either end without wrapping, and does nothing for
// a widget that is not in ordem_.
void TFlancFechamento::proximo(QWidget* w, bool frente) {
    int i = ordem_.indexOf(w);
    for (int n = 0; i >= 0 && n < ordem_.size(); ++n) {
        i = frente ? i + 1 : i - 1;
        if (i < 0 || i >= ordem_.size())
            return;
        QWidget* c = ordem_[i];
        if (c->isVisible() && c->isEnabled()) {
            c->setFocus(frente ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool TFlancFechamento::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* w = qobject_cast<QWidget*>(o);
    auto* k = static_cast<QKeyEvent*>(e);
    // Enter is always consumed, so it never reaches the dialog's default handling.
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (enter) {
        if (w == ehistorico) {
            // When the cashier confirms, the posting is saved, and only a successful save starts a
            // new posting; after a failed save, the fields stay for correction. Declining discards
            // the entry and starts a new one.
            if (Confirma(QStringLiteral("Deseja salvar o registro ?"), Atencao)) {
                bool gravou = false;
                Protegido([&] { gravou = Gravar(); });
                if (gravou)
                    Incluir();
            } else {
                Cancelar();
                Incluir();
            }
        } else if (w == ecod && ecod->text().trimmed().isEmpty()) {
            if (PesquisaPessoa(FiltroPessoa::Fornecedor)) {
                ecod->setText(sessao().PesqCodPessoa);
                edNome->setText(sessao().PesqNome);
                ecod->setModified(true);
            } else {
                ecod->clear();
                edNome->clear();
            }
        } else {
            // On any other field, Enter works like Tab.
            proximo(w, true);
        }
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        // From the first field there is no field to go back to: Esc closes there too (a save
        // leaves the focus on "Tipo").
        if (w == ecod || !anterior(w))
            reject();
        else
            proximo(w, false);
        return true;
    }
    return QDialog::eventFilter(o, e);
}
