/*
 * Three dialogs post entries to the company's own accounts: a gold remittance to the configured
 * cash account, an employee entry and an expense entry, registered as main-window screens at the
 * end. DialogoLancCasa holds what all three share: the date, value, fine-gold and history fields,
 * a keyboard walk driven by Enter and Escape through its event filter, and grava(), which writes
 * the prepared lines and prints a receipt. DialogoContaCasa adds a type combo and account
 * code/name pairs, each watched by a CodigoComNome. Its gravaLinhas() verifies the data, rechecks
 * every visible account and only then writes. Each dialog follows the same cycle: BINCLUIR opens
 * an entry, saiu() recalculates when a field is left, BGRAVAR saves, and LIMPACAMPOS and
 * LEITURACAMPOS clear and lock the fields.
 */
#include "accounts/ulanccasa.h"

#include "accounts/gravalancamento.h"
#include "accounts/lancamentoscasa.h"
#include "accounts/localizaconta.h"
#include "accounts/ulancclientes.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/codigocomnome.h"
#include "core/ui/teclasformulario.h"
#include "shell/uprincipal.h"
#include "shell/upesqcli.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

const QString Atencao = QStringLiteral("Atenção");
const QString PerguntaSalvar = QStringLiteral("Deseja salvar o registro ?");

// A read-only field also takes no focus, so proximo() passes over it when walking the controls.
QLineEdit* linha(QWidget* pai, const QString& nome, bool leitura = false) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    if (leitura) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

QComboBox* combo(QWidget* pai, const QString& nome, const QStringList& itens) {
    auto* c = new QComboBox(pai);
    c->setObjectName(nome);
    c->addItems(itens);
    return c;
}

// Places the label in column 0 of row r and then advances r. With a second widget, the two fill
// columns 1 and 2; otherwise the single widget spans both columns.
void linhaGrade(QGridLayout* g, int& r, QWidget* rotulo, QWidget* a, QWidget* b = nullptr) {
    g->addWidget(rotulo, r, 0);
    if (b) {
        g->addWidget(a, r, 1);
        g->addWidget(b, r, 2);
    } else {
        g->addWidget(a, r, 1, 1, 2);
    }
    ++r;
}

// The object name is set only when one is given; the expense dialog's Label1 and Label14 are the
// named ones.
QLabel* rotulo(QWidget* pai, const QString& texto, const QString& nome = {}) {
    auto* l = new QLabel(texto, pai);
    if (!nome.isEmpty())
        l->setObjectName(nome);
    return l;
}

} // namespace

// ---------------------------------------------------------------- shared

DialogoLancCasa::DialogoLancCasa(QWidget* parent) : QDialog(parent) {
    edata = new EditData(this);
    edata->setObjectName(QStringLiteral("edata"));
    // Values and fine gold keep four places while typed and computed; the posting rounds them when stored.
    evalor = numero(QStringLiteral("evalor"), TipoValor::Dinheiro);
    evalor->defineCasas(2, 4);
    eouromil = numero(QStringLiteral("eouromil"), TipoValor::Preco);
    efino = numero(QStringLiteral("efino"), TipoValor::Fino, QStringLiteral("KG "));
    efino->defineCasas(2, 4);
    // Fine gold is computed by each dialog's calculalancamento, never typed.
    efino->setReadOnly(true);
    ehistorico = new EditMaiusculo(this);
    ehistorico->setObjectName(QStringLiteral("ehistorico"));
    ehistorico->setMaxLength(100);
    // Entering the value zeroes it; what is typed replaces the zero. The focus coming back from the
    // field's warning is no entry: the text refused stays to be typed over.
    connect(evalor, &EditValor::entrou, this, [this] {
        // The check leaves the value alone while it is read-only, as in the remittance dialog
        // where it is computed, or disabled, as in a gold expense.
        if (evalor->isEnabled() && !evalor->isReadOnly())
            evalor->defineValor(Decimal(0));
    });
}

// The prefix is shown only as a trimmed placeholder ("KG " shows "KG" while the field is empty)
// and never becomes part of the value.
EditValor* DialogoLancCasa::numero(const QString& nome, TipoValor tipo, const QString& prefixo) {
    auto* e = new EditValor(tipo, this);
    e->setObjectName(nome);
    if (!prefixo.isEmpty())
        e->setPlaceholderText(prefixo.trimmed());
    e->setAlignment(Qt::AlignRight);
    return e;
}

// Records the Enter/Escape walk, gives Tab the same order and filters every listed widget. This
// lets eventFilter see their focus changes and keys, so it must be called after the widgets exist.
void DialogoLancCasa::ordem(const QList<QWidget*>& o) {
    ordem_ = o;
    for (int i = 0; i + 1 < o.size(); ++i)
        setTabOrder(o.at(i), o.at(i + 1));
    for (QWidget* w : o)
        w->installEventFilter(this);
}

// Finds the next control in ordem_ (or the previous one when frente is false) that is visible,
// enabled and focusable, wrapping round the list. If w is not in the walk, or no other control
// qualifies, the focus stays where it is.
void DialogoLancCasa::proximo(QWidget* w, bool frente) {
    const int i = ordem_.indexOf(w);
    if (i < 0)
        return;
    const int n = ordem_.size();
    for (int k = 1; k < n; ++k) {
        // C++ % keeps the sign of a negative left side, so n is added and the remainder taken
        // again. With n = 8, going back from index 0 gives ((0-1)%8+8)%8 = 7, the last control.
        QWidget* c = ordem_.at(((frente ? i + k : i - k) % n + n) % n);
        if (c->isVisible() && c->isEnabled() && c->focusPolicy() != Qt::NoFocus) {
            foca(c, frente);
            return;
        }
    }
}

void DialogoLancCasa::foca(QWidget* w, bool frente) {
    // The focus reason follows the direction of travel: Tab going forward, Backtab going back.
    w->setFocus(frente ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->selectAll(); // what is typed replaces what the field shows
}

// Both calls are the subclass versions, so each dialog clears and locks its own fields.
void DialogoLancCasa::BCANCELAR() {
    LIMPACAMPOS();
    LEITURACAMPOS(false);
}

bool DialogoLancCasa::eventFilter(QObject* o, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(o);
    // Only a move to another control leaves a field: a box taking the focus (the field's own
    // warning among them) or another window does not.
    if (w && e->type() == QEvent::FocusOut && isVisible() &&
        SaidaDentroDaJanela(static_cast<QFocusEvent*>(e)->reason()))
        saiu(w);
    if (w && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // Enter on the history ends the entry. The leave hook runs first, as a focus-out
            // would. The save question then decides between BGRAVAR and BCANCELAR, and a new entry
            // is opened whatever the answer.
            if (w == ehistorico) {
                saiu(w);
                if (Confirma(PerguntaSalvar, Atencao))
                    BGRAVAR();
                else
                    BCANCELAR();
                BINCLUIR();
            } else if (!enter(w)) {
                proximo(w, true);
            }
            // Eating the key keeps QDialog from acting on Enter with its default button.
            return true;
        }
        if (k == Qt::Key_Escape) {
            // Escape on the first active field closes the dialog. Elsewhere it is offered to esc()
            // and otherwise moves back one control. Returning true keeps QDialog from rejecting on
            // every Escape.
            if (w == PrimeiroCampoAtivo(primeiro_))
                reject();
            else if (!esc(w))
                proximo(w, false);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Writes all lines through one GravadorContas, stamped with the current time. auditoria builds the
// audit text from the ids the writer returns. On failure it returns false and leaves IdsGravados
// empty; on success IdsGravados holds the new ids and the session's NovoCodigo the first of them.
bool DialogoLancCasa::grava(const QList<LancamentoCasa>& linhas,
                            const std::function<QString(const QStringList&)>& auditoria) {
    // Cleared first, so a failed write leaves no ids from an earlier one.
    IdsGravados.clear();
    GravadorContas g(DM(), mensagens(), sessao());
    g.tituloErro = QStringLiteral("Erro salvando dados");
    g.prefixoErro.clear();
    // A receipt hook is passed only when one is set; aposLinha is passed as it stands.
    if (recibo)
        g.recibo = recibo;
    g.aposLinha = aposLinha;
    QStringList ids;
    if (!GravaLancamentosCasa(g, linhas, auditoria, ids, QTime::currentTime()))
        return false;
    IdsGravados = ids;
    sessao().NovoCodigo = ids.first();
    // Stored: the receipt never undoes the posting and reports its own failure.
    g.imprimeRecibo(ids.first());
    return true;
}

// ---------------------------------------------------------------- remittance

TFlancremessaouro::TFlancremessaouro(QWidget* parent) : DialogoLancCasa(parent) {
    setObjectName(QStringLiteral("Flancremessaouro"));
    setWindowTitle(QStringLiteral("Remessa de Ouro"));
    ecod = linha(this, QStringLiteral("ecod"));
    LimitaAoCampo(ecod, QStringLiteral("CONTA"), QStringLiteral("CODIGO"));
    nomeconta = linha(this, QStringLiteral("nomeconta"), true);
    // The destination is not typed: FormShow fills it with the company's cash account, so both
    // fields stay disabled.
    ecod->setEnabled(false);
    nomeconta->setEnabled(false);
    ebruto = numero(QStringLiteral("ebruto"), TipoValor::Peso, QStringLiteral("KG "));
    eteor = numero(QStringLiteral("eteor"), TipoValor::Pureza, QStringLiteral("% "));
    eteor->defineCasas(2, 2);
    // The value is an output here: CalculoRemessa derives it from the weight, the ouro-mil and the
    // purity.
    evalor->setReadOnly(true);
    auto* g = new QGridLayout(this);
    int r = 0;
    linhaGrade(g, r, rotulo(this, QStringLiteral("Destino:")), ecod, nomeconta);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Data:")), edata);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Valor:")), evalor);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Bruto:")), ebruto);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Ouro Mil:")), eouromil);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Teor:")), eteor);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Fino :")), efino);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Histórico:")), ehistorico);
    ordem({ecod, edata, evalor, ebruto, eouromil, eteor, efino, ehistorico});
    primeiro_ = ecod;
    // Fields stay locked until FormShow opens the first entry.
    LEITURACAMPOS(false);
}

// Looks up the person whose code is the company's CODCONTACAIXA parameter. Without one it warns
// and returns false, and showEvent then closes the dialog.
bool TFlancremessaouro::FormShow() {
    const Sessao& s = sessao();
    db::Transaction& t = DM().trans();
    // The query runs inside the data module's transaction; an active one is reused, otherwise one
    // is started.
    if (!t.isActive())
        t.start();
    db::Query q(t, QStringLiteral("select codpessoa, nome from pessoas where codempresa = :codempresa and codpessoa = "
                                  "(select CODCONTACAIXA from parametros where codempresa = :codempresa)"));
    q.bind(QStringLiteral("codempresa"), s.CodEmpresa);
    q.execute();
    const bool achou = q.next();
    const QString cod = achou ? q.asString(QStringLiteral("CODPESSOA")) : QString();
    const QString nome = achou ? q.asString(QStringLiteral("NOME")) : QString();
    q.close();
    if (!achou) {
        MsgAtencao(QStringLiteral("Conta de remessa de ouro não configurada contate o administrador"), Atencao);
        return false;
    }
    ecod->setText(cod);
    nomeconta->setText(nome);
    BINCLUIR();
    return true;
}

void TFlancremessaouro::showEvent(QShowEvent* e) {
    DialogoLancCasa::showEvent(e);
    // ecod is empty only until FormShow fills it, so the lookup runs on the first showing. The
    // reject is queued so that the dialog closes after the show event has finished, not inside it.
    if (ecod->text().isEmpty() && !FormShow())
        QTimer::singleShot(0, this, &QDialog::reject);
}

void TFlancremessaouro::LIMPACAMPOS() {
    edata->clear();
    ehistorico->clear();
    // The four numbers are set back to their own value rather than zeroed, so a new remittance
    // starts from the last one's figures; efino is left as it is.
    for (EditValor* e : {evalor, ebruto, eouromil, eteor})
        e->defineValor(e->valor());
}

void TFlancremessaouro::LEITURACAMPOS(bool ativo) {
    for (QWidget* w : std::initializer_list<QWidget*>{ebruto, eteor, eouromil, ehistorico, evalor, efino})
        w->setEnabled(ativo);
    edata->setEnabled(ativo);
    // Even when enabled, the date can be edited only where the session's LibAlteraDataLancConta
    // allows; otherwise it keeps the posting date BINCLUIR puts in it.
    edata->setReadOnly(!sessao().LibAlteraDataLancConta);
}

void TFlancremessaouro::BINCLUIR() {
    LIMPACAMPOS();
    LEITURACAMPOS(true);
    edata->defineData(sessao().DataLancamento);
    evalor->setFocus();
}

void TFlancremessaouro::saiu(QWidget* w) {
    // Leaving any of the three inputs recalculates both the value and the fine gold.
    if (w == ebruto || w == eouromil || w == eteor)
        calculalancamento();
}

void TFlancremessaouro::calculalancamento() {
    ValoresLancamento v{evalor->valor(), ebruto->valor(), eouromil->valor(), eteor->valor(), efino->valor()};
    v = CalculoRemessa(v);
    efino->defineValor(v.fino);
    evalor->defineValor(v.valor);
}

// Recalculates first, so the stored figures follow the inputs even when the last field edited was
// never left. A failed verification is shown and nothing is written.
void TFlancremessaouro::BGRAVAR() {
    calculalancamento();
    DadosCasa d;
    d.v = {evalor->valor(), ebruto->valor(), eouromil->valor(), eteor->valor(), efino->valor()};
    d.dataVazia = !edata->data().isValid();
    d.historico = ehistorico->text();
    if (const auto f = Verifica(VerificacoesRemessa(d))) {
        MostraFalhaVerificacao(this, *f);
        return;
    }
    LancamentoCasa l;
    // A remittance is a single line to the cash account found in FormShow, with these four type
    // letters fixed.
    l.tipo1 = QStringLiteral("D");
    l.tipo2 = QStringLiteral("O");
    l.tipo3 = QStringLiteral("D");
    l.tipo4 = QStringLiteral("N");
    l.v = d.v;
    l.data = edata->data();
    l.historico = ehistorico->text();
    l.codigo = ecod->text();
    l.nome = nomeconta->text();
    l.brutoNulo = true;
    const Sessao& s = sessao();
    // The audit text is built from the first id the writer returns, the only line posted.
    if (!grava({l}, [&](const QStringList& ids) { return AuditoriaRemessa(l, ids.first(), s.CodUsuario, s.CodEmpresa); }))
        return;
    LIMPACAMPOS();
    LEITURACAMPOS(false);
}

// ---------------------------------------------------------------- employee and expense accounts

DialogoContaCasa::DialogoContaCasa(const QStringList& tipos, QWidget* parent) : DialogoLancCasa(parent) {
    // The combo items come from the subclass; the order they are given in is what the index checks
    // in BGRAVAR rely on.
    cbtipo = combo(this, QStringLiteral("cbtipo"), tipos);
    ecod = linha(this, QStringLiteral("ecod"));
    ecod->setMaxLength(12);
    Edit1 = linha(this, QStringLiteral("Edit1"), true);
}

// Pairs a code field with its name field through a CodigoComNome watcher whose lookup is
// LocalizaContaCasa with the given warning. TipoConta is read through this when each lookup runs,
// so a later change, such as the one in the openers, takes effect.
void DialogoContaCasa::ligaConta(QLineEdit* cod, QLineEdit* nome, const QString& aviso) {
    auto* vigia = new CodigoComNome(cod, nome, [this, cod, nome, aviso] {
        return LocalizaContaCasa(cod, nome, TipoConta, aviso);
    });
    contas_.append({cod, nome, vigia});
}

bool DialogoContaCasa::localiza(QLineEdit* cod) {
    for (const Conta& c : std::as_const(contas_))
        if (c.cod == cod)
            return c.vigia->confere(true);
    // A code field that was never linked yields false.
    return false;
}

void DialogoContaCasa::showEvent(QShowEvent* e) {
    DialogoLancCasa::showEvent(e);
    // Only the first showing opens an entry; later showings leave the fields as they are.
    if (mostrado_)
        return;
    mostrado_ = true;
    // An account preset by the opener is kept.
    const QString cod = ecod->text(), nome = Edit1->text();
    BINCLUIR();
    ecod->setText(cod);
    Edit1->setText(nome);
    // The subclass hook runs after the entry is open and the preset account restored.
    aberto();
}

// Handles Enter on a linked code field. An empty code opens the person search for TipoConta, and
// the pick fills code and name and marks the watcher as located. A typed code is checked by the
// watcher, passed whether the name is still empty. A cancelled search or a failed check keeps the
// focus; success moves it to seguinte. It returns false only when w is not a linked code.
bool DialogoContaCasa::enterConta(QWidget* w, QWidget* seguinte) {
    for (const Conta& c : std::as_const(contas_)) {
        if (c.cod != w)
            continue;
        if (c.cod->text().trimmed().isEmpty()) {
            if (!PesquisaPessoa(TipoConta))
                return true;
            c.cod->setText(sessao().PesqCodPessoa);
            c.nome->setText(sessao().PesqNome);
            c.vigia->marcaLocalizado();
        } else if (!c.vigia->confere(c.nome->text().isEmpty())) {
            return true;
        }
        foca(seguinte);
        return true;
    }
    return false;
}

void DialogoContaCasa::LIMPACAMPOS() {
    for (const Conta& c : std::as_const(contas_)) {
        c.cod->clear();
        c.nome->clear();
        c.vigia->marcaLocalizado();
    }
    ehistorico->clear();
    edata->clear();
    // Index -1 leaves no type chosen until BINCLUIR picks the first one.
    cbtipo->setCurrentIndex(-1);
    eouromil->defineValor(eouromil->valor());
}

void DialogoContaCasa::LEITURACAMPOS(bool ativo) {
    // Only the code fields are enabled; the name fields are read-only and take no focus. Whether
    // the value field is enabled is left to each subclass.
    for (const Conta& c : std::as_const(contas_))
        c.cod->setEnabled(ativo);
    for (QWidget* w : std::initializer_list<QWidget*>{cbtipo, edata, eouromil, efino, ehistorico})
        w->setEnabled(ativo);
    edata->setReadOnly(!sessao().LibAlteraDataLancConta);
}

void DialogoContaCasa::BINCLUIR() {
    LIMPACAMPOS();
    LEITURACAMPOS(true);
    edata->defineData(sessao().DataLancamento);
    cbtipo->setCurrentIndex(0);
    ecod->setFocus();
}

// Fills the fields common to every line. tipo1, tipo2 and tipo4 are left for the subclass to set.
LancamentoCasa DialogoContaCasa::linhaCasa(const DadosCasa& d) const {
    LancamentoCasa l;
    l.tipo3 = TipoConta;
    l.v = d.v;
    l.data = edata->data();
    l.historico = ehistorico->text();
    l.codigo = ecod->text();
    l.nome = Edit1->text();
    return l;
}

DadosCasa DialogoContaCasa::dadosComuns() const {
    DadosCasa d;
    d.dataVazia = !edata->data().isValid();
    d.historico = ehistorico->text();
    d.codigo = ecod->text();
    // The combo index is stored as it stands, so it is -1 when no type is chosen.
    d.tipo = cbtipo->currentIndex();
    d.tipo3 = TipoConta;
    return d;
}

// Runs in this order: verification, then a fresh check of each visible, non-empty linked code,
// then building the lines. Each line is tagged with TipoConta, and the lines are written in one
// call. Any failure stops the run before writing.
void DialogoContaCasa::gravaLinhas(const QList<VerificacaoLanc>& verificacoes,
                                   const std::function<QList<LancamentoCasa>()>& linhas) {
    if (const auto f = Verifica(verificacoes)) {
        MostraFalhaVerificacao(this, *f);
        return;
    }
    // A hidden code field is skipped, as is the expense dialog's debit account when the entry is
    // not a pair.
    for (const Conta& c : std::as_const(contas_))
        if (!c.cod->isHidden() && !c.cod->text().trimmed().isEmpty() &&
            !c.vigia->confere(c.nome->text().isEmpty()))
            return;
    QList<LancamentoCasa> l = linhas();
    for (LancamentoCasa& x : l)
        x.filtroConta = TipoConta;
    const Sessao& s = sessao();
    if (!grava(l, [&](const QStringList& ids) {
            QString t;
            // Line i is paired with ids.at(i), so the writer must return at least one id per line,
            // in the order of the lines.
            for (int i = 0; i < l.size(); ++i)
                t += AuditoriaLancamentoCasa(l.at(i), ids.at(i), s.CodUsuario, s.CodEmpresa);
            return t;
        }))
        return;
    LIMPACAMPOS();
    LEITURACAMPOS(false);
}

// ---------------------------------------------------------------- employees

TFlancfuncionarios::TFlancfuncionarios(QWidget* parent)
    : DialogoContaCasa({QStringLiteral("Credito"), QStringLiteral("Debito")}, parent) {
    // Type index 0 is credit and index 1 is debit, as BGRAVAR reads them.
    setObjectName(QStringLiteral("Flancfuncionarios"));
    setWindowTitle(QStringLiteral("Lancamento de Funcionários"));
    TipoConta = QStringLiteral("F");
    ligaConta(ecod, Edit1, QStringLiteral("Cliente não localizado !"));
    auto* g = new QGridLayout(this);
    int r = 0;
    // The account comes first on the screen as in the walk.
    linhaGrade(g, r, rotulo(this, QStringLiteral("Destino:")), ecod, Edit1);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Tipo:")), cbtipo);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Data:")), edata);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Valor:")), evalor);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Ouro Mil:")), eouromil);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Fino :")), efino);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Histórico:")), ehistorico);
    ordem({ecod, cbtipo, edata, evalor, eouromil, efino, ehistorico});
    primeiro_ = ecod;
}

void TFlancfuncionarios::LIMPACAMPOS() {
    DialogoContaCasa::LIMPACAMPOS();
    // Like the remittance dialog, the value keeps its last figure on clearing.
    evalor->defineValor(evalor->valor());
}

void TFlancfuncionarios::LEITURACAMPOS(bool ativo) {
    DialogoContaCasa::LEITURACAMPOS(ativo);
    evalor->setEnabled(ativo);
}

// Enter on the account looks it up and moves to the type. On the date it goes straight to the
// value; other fields fall back to the walk.
bool TFlancfuncionarios::enter(QWidget* w) {
    if (w == ecod)
        return enterConta(ecod, cbtipo);
    if (w == edata) {
        evalor->setFocus();
        return true;
    }
    return false;
}

// Escape on the date returns to the type directly, without selecting its text as proximo would.
bool TFlancfuncionarios::esc(QWidget* w) {
    if (w == edata) {
        cbtipo->setFocus();
        return true;
    }
    return false;
}

void TFlancfuncionarios::saiu(QWidget* w) {
    // Only the ouro-mil feeds the fine-gold figure; leaving the value does not recalculate.
    if (w == eouromil)
        calculalancamento();
}

void TFlancfuncionarios::calculalancamento() {
    // Employees have no weight or purity, and only the fine gold is written back; the value stays
    // as typed.
    ValoresLancamento v{evalor->valor(), {}, eouromil->valor(), {}, efino->valor()};
    efino->defineValor(CalculoFuncionario(v).fino);
}

// Credit (index 0) posts C with tipo4 N; debit posts D with tipo4 C. Weight and purity are stored
// as zero, and the lambda runs inside gravaLinhas while d is still alive.
void TFlancfuncionarios::BGRAVAR() {
    calculalancamento();
    DadosCasa d = dadosComuns();
    d.v = {evalor->valor(), {}, eouromil->valor(), {}, efino->valor()};
    gravaLinhas(VerificacoesFuncionario(d), [&] {
        const bool credito = d.tipo == 0;
        LancamentoCasa l = linhaCasa(d);
        l.tipo1 = credito ? QStringLiteral("C") : QStringLiteral("D");
        l.tipo2 = QStringLiteral("R");
        l.tipo4 = credito ? QStringLiteral("N") : QStringLiteral("C");
        l.v.bruto = Decimal(0);
        l.v.teor = Decimal(0);
        return QList<LancamentoCasa>{l};
    });
}

// ---------------------------------------------------------------- expenses

TFlancDespesas::TFlancDespesas(QWidget* parent)
    : DialogoContaCasa({QStringLiteral("Debito"), QStringLiteral("Credito"), QStringLiteral("Crédito/Débito")}, parent) {
    // Types are Debito (0), Credito (1) and Crédito/Débito (2), the last posting a pair.
    // cbtipolanc picks money (0) or gold (1).
    setObjectName(QStringLiteral("FlancDespesas"));
    setWindowTitle(QStringLiteral("Lancamento Despesas"));
    TipoConta = QStringLiteral("D");
    Label1 = rotulo(this, QStringLiteral("Destino:"), QStringLiteral("Label1"));
    Label14 = rotulo(this, QStringLiteral("Débito:"), QStringLiteral("Label14"));
    ecodDebito = linha(this, QStringLiteral("ecodDebito"));
    ecodDebito->setMaxLength(12);
    enomeDebito = linha(this, QStringLiteral("enomeDebito"), true);
    ligaConta(ecod, Edit1, QStringLiteral("Conta não localizada !"));
    ligaConta(ecodDebito, enomeDebito, QStringLiteral("Cliente não localizado !"));
    ebruto = numero(QStringLiteral("ebruto"), TipoValor::Peso, QStringLiteral("KG "));
    eteor = numero(QStringLiteral("eteor"), TipoValor::Pureza, QStringLiteral("% "));
    eteor->defineCasas(2, 2);
    cbtipolanc = combo(this, QStringLiteral("cbtipolanc"), {QStringLiteral("Dinheiro"), QStringLiteral("Ouro")});
    auto* g = new QGridLayout(this);
    int r = 0;
    linhaGrade(g, r, rotulo(this, QStringLiteral("Tipo:")), cbtipo);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Lancamento:")), cbtipolanc);
    linhaGrade(g, r, Label1, ecod, Edit1);
    linhaGrade(g, r, Label14, ecodDebito, enomeDebito);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Data:")), edata);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Valor:")), evalor);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Bruto:")), ebruto);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Ouro Mil:")), eouromil);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Teor:")), eteor);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Fino :")), efino);
    linhaGrade(g, r, rotulo(this, QStringLiteral("Histórico:")), ehistorico);
    ordem({cbtipo, cbtipolanc, ecod, ecodDebito, edata, evalor, ebruto, eouromil, eteor, efino, ehistorico});
    primeiro_ = cbtipo;
    connect(cbtipo, &QComboBox::currentIndexChanged, this, [this] { cbtipoChange(); });
    connect(cbtipolanc, &QComboBox::currentIndexChanged, this, [this] { tipolanca(); });
    // The initial calls make the layout match the combos before any index change fires.
    cbtipoChange();
    tipolanca();
}

// Runs after the first BINCLUIR has put the focus on ecod. The type is the first control of this
// dialog's walk, so the focus goes there instead.
void TFlancDespesas::aberto() {
    cbtipoChange();
    cbtipo->setFocus();
}

// Type 2 shows the debit account and relabels the first account as credit. Other types hide the
// debit account and clear it, so a later pair starts without a stale one.
void TFlancDespesas::cbtipoChange() {
    const bool par = cbtipo->currentIndex() == 2;
    Label14->setVisible(par);
    ecodDebito->setVisible(par);
    enomeDebito->setVisible(par);
    Label1->setText(par ? QStringLiteral("Crédito:") : QStringLiteral("Destino:"));
    if (!par) {
        ecodDebito->clear();
        enomeDebito->clear();
    }
}

void TFlancDespesas::tipolanca() {
    // Any index but 1, including -1 with nothing chosen, counts as money. Gold disables the value
    // and enables weight and purity; the focus moves to ouro-mil only while the dialog is shown.
    const bool dinheiro = cbtipolanc->currentIndex() != 1;
    evalor->setEnabled(dinheiro);
    ebruto->setEnabled(!dinheiro);
    eteor->setEnabled(!dinheiro);
    if (!dinheiro && isVisible())
        foca(eouromil);
}

void TFlancDespesas::LIMPACAMPOS() {
    DialogoContaCasa::LIMPACAMPOS();
    for (EditValor* e : {evalor, ebruto, eteor, efino})
        e->defineValor(Decimal(0));
    // All four numbers restart at zero here, unlike the other two dialogs, and LancDinheiro
    // returns to 1.
    LancDinheiro = 1;
}

void TFlancDespesas::LEITURACAMPOS(bool ativo) {
    DialogoContaCasa::LEITURACAMPOS(ativo);
    cbtipolanc->setEnabled(ativo);
    // An active dialog lets the money/gold choice decide which of value, weight and purity are
    // enabled; a locked one disables all three.
    if (ativo)
        tipolanca();
    else
        for (QWidget* w : std::initializer_list<QWidget*>{evalor, ebruto, eteor})
            w->setEnabled(false);
}

bool TFlancDespesas::enter(QWidget* w) {
    if (w == ecod)
        return enterConta(ecod, ecodDebito->isVisible() ? static_cast<QWidget*>(ecodDebito) : edata);
    if (w == ecodDebito)
        return enterConta(ecodDebito, edata);
    if (w == edata) {
        foca(evalor->isEnabled() ? static_cast<QWidget*>(evalor) : eouromil);
        return true;
    }
    if (w == cbtipolanc) {
        tipolanca();
        // Re-applies the money/gold choice, then returns false so the walk still moves on.
        return false;
    }
    return false;
}

bool TFlancDespesas::esc(QWidget* w) {
    if (w == edata) {
        // Escape on the date goes back to the first account even when the debit account is shown.
        foca(ecod, false);
        return true;
    }
    return false;
}

void TFlancDespesas::saiu(QWidget* w) {
    if (w == ebruto || w == eouromil || w == eteor)
        calculalancamento();
}

void TFlancDespesas::calculalancamento() {
    ValoresLancamento v{evalor->valor(), ebruto->valor(), eouromil->valor(), eteor->valor(), efino->valor()};
    // CalculoDespesa is given LancDinheiro and whether the value is enabled, and both the value
    // and the fine gold are written back.
    v = CalculoDespesa(v, LancDinheiro, evalor->isEnabled());
    evalor->defineValor(v.valor);
    efino->defineValor(v.fino);
}

void TFlancDespesas::BGRAVAR() {
    calculalancamento();
    DadosCasa d = dadosComuns();
    d.v = {evalor->valor(), ebruto->valor(), eouromil->valor(), eteor->valor(), efino->valor()};
    d.codigoDebito = ecodDebito->text();
    d.par = d.tipo == 2;
    d.moeda = LancDinheiro;
    // The parameter counts as set only when its trimmed text is exactly "S".
    d.contaLancOuroSemTeor = DM().qrParametros.texto(QStringLiteral("CONTALANCOUROSEMTEOR")).trimmed() == QLatin1String("S");
    gravaLinhas(VerificacoesDespesa(d), [&] {
        LancamentoCasa l = linhaCasa(d);
        // Type 1 and the pair post C to the first account, and type 0 posts D. tipo2 follows
        // LancDinheiro, and tipo4 is Tipo4 as set by the opener.
        l.tipo1 = d.tipo == 1 || d.par ? QStringLiteral("C") : QStringLiteral("D");
        l.tipo2 = LancDinheiro == 1 ? QStringLiteral("R") : QStringLiteral("O");
        l.tipo4 = Tipo4;
        l.brutoNulo = true;
        QList<LancamentoCasa> linhas{l};
        // A pair adds a copy of the line with D on the debit account, so both accounts are posted
        // with the same figures.
        if (d.par) {
            LancamentoCasa deb = l;
            deb.tipo1 = QStringLiteral("D");
            deb.codigo = ecodDebito->text();
            deb.nome = enomeDebito->text();
            linhas << deb;
        }
        return linhas;
    });
}

// ---------------------------------------------------------------- openers

TFlancfuncionarios* CriaLancamentoFuncionarios(QWidget* parent) {
    auto* d = new TFlancfuncionarios(parent);
    d->setWindowTitle(QStringLiteral("Lancamento de Funcionarios"));
    d->TipoConta = QStringLiteral("F");
    return d;
}

TFlancDespesas* CriaLancamentoDespesas(QWidget* parent) {
    auto* d = new TFlancDespesas(parent);
    d->setWindowTitle(QStringLiteral("Lancamento de Despesas"));
    d->TipoConta = QStringLiteral("D");
    // Tipo4 is set only here, so an expense dialog not made through this function posts whatever
    // Tipo4 already holds.
    d->Tipo4 = QStringLiteral("C");
    return d;
}

// Each action builds a new dialog parented to the main window each time the factory is called.
void RegistraLancamentosCasa() {
    TFprincipal::registraTela(QStringLiteral("actL006"), [](TFprincipal& p) { return new TFlancremessaouro(&p); });
    TFprincipal::registraTela(QStringLiteral("actL003"), [](TFprincipal& p) { return CriaLancamentoFuncionarios(&p); });
    TFprincipal::registraTela(QStringLiteral("actL004"), [](TFprincipal& p) { return CriaLancamentoDespesas(&p); });
}
