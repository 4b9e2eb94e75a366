/*
 * Builds and runs the modal form on which one payment order is typed, either loaded from the
 * list's current row or filled from earlier orders, and saves it through GravacaoOP. The
 * constructor lays out a grid where the deposit, boleto and Pix field sets share one row;
 * cbtipoPagamentoChange switches between them, and the gold and account fields in ouro_ follow two
 * parameters read at first show. FormShow runs once, on the first show, so Tag and Edicao set
 * after construction decide whether CarregaOP fills the form from the list. One event filter on
 * every edit, combo and button drives the Enter and Escape walk, the account-code lookups and the
 * prefill from an account's last order. bGravarClick checks and saves, and sets Tag to 1 only
 * after a save that went through.
 */
#include "payorders/pesqopficha.h"
#include "core/formato.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/codigocomnome.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "core/ui/teclasformulario.h"
#include "payorders/pesqop.h"
#include "payorders/pesqopfavorecidos.h"
#include "shell/upesqcli.h"
#include "shell/trataexcecao.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Reads a text parameter by its Latin-1 name; the form compares these with "N" to switch features
// off, so any other value leaves them on.
QString parametro(const char* nome) {
    return DM().qrParametros.texto(QString::fromLatin1(nome));
}

} // namespace

TFrmPesqOPFicha::TFrmPesqOPFicha(TFrmPesqOP& lista) : QDialog(&lista), lista_(lista) {
    setObjectName(QStringLiteral("FrmPesqOPFicha"));
    setWindowTitle(QStringLiteral("Inclusão de Ordem de Pagamento"));
    auto* raiz = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    raiz->addLayout(g);
    // Places a label above its widget: logical row r takes grid rows 2r and 2r+1, so row 2 puts
    // labels on grid row 4 and fields on row 5. The label is the widget's buddy, and the object
    // name is what findChild uses to focus a field named by a failed check.
    auto campo = [&](QWidget* w, const QString& nome, const QString& rotulo, int linha, int coluna,
                     int largura = 1) -> QLabel* {
        w->setObjectName(nome);
        auto* l = new QLabel(rotulo, this);
        l->setBuddy(w);
        g->addWidget(l, linha * 2, coluna, 1, largura);
        g->addWidget(w, linha * 2 + 1, coluna, 1, largura);
        return l;
    };
    auto combo = [&](bool editavel) {
        auto* c = new QComboBox(this);
        c->setEditable(editavel);
        return c;
    };
    cbtipoPagamento = combo(false);
    // The item order is the stored payment type: 0 deposit, 1 boleto, 2 in hand, 3 Pix, the same
    // indexes cbtipoPagamentoChange tests and the loads clamp to.
    cbtipoPagamento->addItems({"Deposito", "Boleto", "Em Mãos", "Pix"});
    campo(cbtipoPagamento, "cbtipoPagamento", "Tipo Pagamento", 0, 0);
    EditFavorecido = new EditMaiusculo(this);
    EditFavorecido->setMaxLength(60);
    auto* wFav = new QWidget(this);
    auto* hFav = new QHBoxLayout(wFav);
    hFav->setContentsMargins(0, 0, 0, 0);
    hFav->addWidget(EditFavorecido, 1);
    auto* blocFavorecido = new QToolButton(this);
    blocFavorecido->setObjectName(QStringLiteral("blocFavorecido"));
    blocFavorecido->setText(QStringLiteral("..."));
    // Reached by Tab and Enter after the payee, run by Space there or by Alt+P from anywhere: it
    // searches with the payee typed so far.
    blocFavorecido->setFocusPolicy(Qt::StrongFocus);
    EnterPassaPeloBotao(blocFavorecido);
    blocFavorecido->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    blocFavorecido->setToolTip(QStringLiteral("Pesquisar o favorecido digitado (Alt+P)"));
    hFav->addWidget(blocFavorecido);
    // The payee's label and its box with the search button are placed by hand on the grid rows
    // campo would use for row 0, spanning columns 1 and 2.
    auto* lFav = new QLabel(QStringLiteral("Favorecido"), this);
    g->addWidget(lFav, 0, 1, 1, 2);
    g->addWidget(wFav, 1, 1, 1, 2);
    EditFavorecido->setObjectName(QStringLiteral("EditFavorecido"));
    editcpfcnpj = new QLineEdit(this);
    editcpfcnpj->setMaxLength(22);
    campo(editcpfcnpj, "editcpfcnpj", "CPF / CNPJ", 0, 3);
    EditRemetente = new EditMaiusculo(this);
    EditRemetente->setMaxLength(60);
    campo(EditRemetente, "EditRemetente", "Remetente", 1, 0, 4);

    EditConta = new QLineEdit(this);
    EditConta->setMaxLength(15);
    // Each set collects its fields and their labels so that cbtipoPagamentoChange can show or hide
    // them together.
    deposito_ << EditConta << campo(EditConta, "EditConta", "Conta Corrente", 2, 0);
    EditAgencia = new QLineEdit(this);
    EditAgencia->setMaxLength(10);
    deposito_ << EditAgencia << campo(EditAgencia, "EditAgencia", "Agencia", 2, 1);
    // A boleto's document and a Pix key stand in the agency's column, where the eye looks for the
    // means of payment, and share the row with the deposit fields they replace: only one set is
    // shown at a time. The document comes before the bank in the Tab walk, as it stands.
    EditDocumento = new QLineEdit(this);
    EditDocumento->setMaxLength(200);
    boleto_ << EditDocumento << campo(EditDocumento, "EditDocumento", "Documento", 2, 1);
    EditBanco = combo(true);
    QLabel* lBanco = campo(EditBanco, "EditBanco", "Banco", 2, 2);
    cbTipoChave = combo(false);
    // The key type is stored by index as PIXTIPO, which the loads clamp to 0..3.
    cbTipoChave->addItems({"CPF/CNPJ", "E-Mail", "Tel.Celular", "Chave Aleatória"});
    pix_ << cbTipoChave << campo(cbTipoChave, "cbTipoChave", "Tipo Chave", 2, 1);
    EditChavePix = new QLineEdit(this);
    EditChavePix->setMaxLength(200);
    pix_ << EditChavePix << campo(EditChavePix, "EditChavePix", "Chave Pix", 2, 2, 2);
    // The bank belongs to both deposit and boleto; being in two lists does no harm, because every
    // set is hidden before the chosen one is shown.
    deposito_ << EditBanco << lBanco;
    boleto_ << EditBanco << lBanco;

    editvalor = new EditValor(TipoValor::Dinheiro, this);
    campo(editvalor, "editvalor", "Valor", 4, 0);
    editTaxa = new EditValor(TipoValor::Dinheiro, this);
    campo(editTaxa, "editTaxa", "Taxa", 4, 1);
    // The order's amounts are shown whole up to the column's widest value.
    for (EditValor* e : {editvalor, editTaxa})
        e->setMinimumWidth(LarguraParaTexto(e, AmostraTotal));
    EditFino = new EditValor(TipoValor::Fino, this);
    ouro_ << EditFino << campo(EditFino, "EditFino", "Fino", 4, 2);
    EditMil = new EditValor(TipoValor::Preco, this);
    ouro_ << EditMil << campo(EditMil, "EditMil", "Preço Mil", 4, 3);
    // Builds an account-code box with a read-only, unfocusable name box beside it at three times
    // its stretch, on grid rows 10 and 11. Both the widget and its label go into ouro_, so they
    // hide with the gold fields.
    auto conta = [&](QLineEdit*& cod, QLineEdit*& nome, const char* nCod, const char* nNome, const QString& r,
                     int coluna) {
        cod = new QLineEdit(this);
        cod->setMaxLength(12);
        nome = new QLineEdit(this);
        nome->setReadOnly(true);
        nome->setFocusPolicy(Qt::NoFocus);
        nome->setObjectName(QString::fromLatin1(nNome));
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(cod);
        h->addWidget(nome, 3);
        cod->setObjectName(QString::fromLatin1(nCod));
        auto* l = new QLabel(r, this);
        g->addWidget(l, 10, coluna, 1, 2);
        g->addWidget(w, 11, coluna, 1, 2);
        ouro_ << w << l;
        cod->installEventFilter(this);
    };
    conta(ecodDebito, enomeDebito, "ecodDebito", "enomeDebito", QStringLiteral("Conta Débito:"), 0);
    conta(ecodCredito, enomeCredito, "ecodCredito", "enomeCredito", QStringLiteral("Conta Crédito:"), 2);
    vigiaDebito_ = new CodigoComNome(ecodDebito, enomeDebito, [this] { return SaiContaOP(ecodDebito, enomeDebito); });
    vigiaCredito_ =
        new CodigoComNome(ecodCredito, enomeCredito, [this] { return SaiContaOP(ecodCredito, enomeCredito); });
    editcidade = combo(true);
    campo(editcidade, "editcidade", "Cidade", 6, 0);
    editEndereco = new EditMaiusculo(this);
    editEndereco->setMaxLength(60);
    campo(editEndereco, "editEndereco", "Endereço", 6, 1, 2);
    editbairro = new EditMaiusculo(this);
    editbairro->setMaxLength(60);
    campo(editbairro, "editbairro", "Bairro", 6, 3);
    EditCompraOuro = combo(true);
    campo(EditCompraOuro, "EditCompraOuro", "Fechamento", 7, 0, 2);
    editemissao = new EditData(this);
    campo(editemissao, "editemissao", "Emissão", 7, 2);
    // The typed lists' boxes hold no more than their columns.
    LimitaAoCampo(EditBanco->lineEdit(), QStringLiteral("OPS"), QStringLiteral("BANCO"));
    LimitaAoCampo(editcidade->lineEdit(), QStringLiteral("OPS"), QStringLiteral("CIDADE"));
    LimitaAoCampo(EditCompraOuro->lineEdit(), QStringLiteral("OPS"), QStringLiteral("COMPRAOURO"));
    editobservacao = new QLineEdit(this);
    editobservacao->setMaxLength(100);
    campo(editobservacao, "editobservacao", "Observação", 8, 0, 4);

    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    botoes->addStretch(1);
    bGravar = new QPushButton(QStringLiteral("Gravar"), this);
    bGravar->setObjectName(QStringLiteral("bGravar"));
    bLimpar = new QPushButton(QStringLiteral("Cancelar"), this);
    bLimpar->setObjectName(QStringLiteral("bLimpar"));
    bSair = new QPushButton(QStringLiteral("Sair"), this);
    bSair->setObjectName(QStringLiteral("bSair"));
    // With autoDefault off, Enter triggers no button by itself; eventFilter decides what Enter
    // does.
    for (QPushButton* b : {bGravar, bLimpar, bSair}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    // The general search: every payee of earlier orders, the search box starting empty. Placed
    // first on the line but last in the Tab order, so that Enter walks from the notes to "Gravar".
    bLocGeral = new QPushButton(QStringLiteral("Pesquisar &Favorecidos"), this);
    bLocGeral->setObjectName(QStringLiteral("bLocGeral"));
    bLocGeral->setAutoDefault(false);
    EnterPassaPeloBotao(bLocGeral);
    botoes->insertWidget(0, bLocGeral);
    connect(bGravar, &QPushButton::clicked, this, &TFrmPesqOPFicha::bGravarClick);
    connect(bLimpar, &QPushButton::clicked, this, &TFrmPesqOPFicha::bLimparClick);
    connect(bSair, &QPushButton::clicked, this, [this] {
        Tag = 0;
        reject();
    });
    // The payee's own button searches with the text typed so far; bLocGeral opens the same search
    // with an empty box.
    connect(blocFavorecido, &QToolButton::clicked, this, [this] { blocFavorecidoClick(false); });
    connect(bLocGeral, &QPushButton::clicked, this, &TFrmPesqOPFicha::bLocGeralClick);
    connect(cbtipoPagamento, &QComboBox::currentIndexChanged, this, &TFrmPesqOPFicha::cbtipoPagamentoChange);
    // The arithmetic runs only on what the user types in the edit that has the focus.
    connect(EditFino, &QLineEdit::textEdited, this, [this] {
        editvalor->defineValor(CalculaValorOP(EditFino->valor(), EditMil->valor()));
    });
    // Editing the price per mil or the value recomputes the fine weight, and editing the fine
    // recomputes the value; the price per mil itself is never derived.
    auto fino = [this] { EditFino->defineValor(CalculaFinoOP(editvalor->valor(), EditMil->valor())); };
    connect(EditMil, &QLineEdit::textEdited, this, fino);
    connect(editvalor, &QLineEdit::textEdited, this, fino);
    EditConta->installEventFilter(this);
    // The filter goes on every edit, combo and button, so Enter and Escape reach eventFilter
    // before the widgets handle them.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w))
            w->installEventFilter(this);
}

void TFrmPesqOPFicha::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first show runs FormShow; a later show event must not add the list's values to the
    // combos a second time or reload the order.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

void TFrmPesqOPFicha::FormShow() {
    // The default price per mil is always read, but it goes into the box only when the gold fields
    // are shown.
    const Decimal padrao = PrecoMilPadraoOP(DM().qrParametros.decimal(QStringLiteral("PRECOMILPADRAO")));
    // The gold fields and accounts are shown unless either parameter is "N"; VerificaOP gets the
    // same two parameters at save time.
    contasVisiveis_ = parametro("OPS_USACONTADEBITO") != QLatin1String("N") &&
                      parametro("OPS_USACONTAFECHAMENTO") != QLatin1String("N");
    if (contasVisiveis_)
        EditMil->defineValor(padrao);
    for (QWidget* w : ouro_)
        w->setVisible(contasVisiveis_);
    // The emission date starts at the session's launch date, and only a session with the
    // permission can change it.
    editemissao->defineData(sessao().DataLancamento);
    editemissao->setEnabled(sessao().LibAlteraDataLancConta);
    // The typed lists get the list's values as suggestions, then start with no item chosen and
    // empty text, so a new order does not inherit the first entry.
    EditBanco->addItems(lista_.editBanco);
    editcidade->addItems(lista_.editcidade);
    EditCompraOuro->addItems(lista_.EditCompraOuro);
    for (QComboBox* c : {EditBanco, editcidade, EditCompraOuro}) {
        c->setCurrentIndex(-1);
        c->setEditText({});
    }
    // Applies the layout for the current payment type before any load.
    cbtipoPagamentoChange();
    // Tag 1 copies the list's current row into the form (an edit when Edicao is set); otherwise
    // the form starts empty, with the focus on the payment type.
    if (Tag == 1)
        CarregaOP();
    else
        cbtipoPagamento->setFocus();
}

void TFrmPesqOPFicha::cbtipoPagamentoChange() {
    const int t = cbtipoPagamento->currentIndex();
    // Hidden fields keep their text and are saved as they are.
    for (QWidget* w : deposito_ + boleto_ + pix_)
        w->setVisible(false);
    for (QWidget* w : t == 0 ? deposito_ : t == 1 ? boleto_ : t == 3 ? pix_ : QList<QWidget*>{})
        w->setVisible(true);
}

void TFrmPesqOPFicha::CarregaOP() {
    // Values come from the list grid's current row. d returns no value unless the column holds a
    // Decimal, so a null amount leaves its box empty instead of showing zero.
    auto v = [this](const char* campo) {
        return db::textoDe(lista_.Grid->valorAtual(QString::fromLatin1(campo)));
    };
    auto d = [this](const char* campo) -> std::optional<Decimal> {
        const db::Value x = lista_.Grid->valorAtual(QString::fromLatin1(campo));
        if (const auto* p = std::get_if<Decimal>(&x))
            return *p;
        return std::nullopt;
    };
    // Stored types out of range are clamped: 7 becomes 3 (Pix) and -1 becomes 0 (deposit). The
    // explicit layout call covers an unchanged index, for which currentIndexChanged is not
    // emitted.
    cbtipoPagamento->setCurrentIndex(qBound(0, v("TIPOPAGAMENTO").toInt(), 3));
    cbtipoPagamentoChange();
    EditFavorecido->setText(v("FAVORECIDO"));
    EditRemetente->setText(v("REMETENTE"));
    editvalor->defineValor(d("VALOR"));
    editTaxa->defineValor(d("TAXA"));
    EditFino->defineValor(d("FINO"));
    EditMil->defineValor(d("MIL"));
    EditConta->setText(v("CONTA"));
    EditAgencia->setText(v("AGENCIA"));
    EditBanco->setEditText(v("BANCO"));
    editcidade->setEditText(v("CIDADE"));
    editEndereco->setText(v("ENDERECO"));
    editbairro->setText(v("BAIRRO"));
    // A copied order takes the session's launch date; only an edit keeps the stored emission date,
    // and only when the column holds a date.
    const db::Value em = lista_.Grid->valorAtual(QStringLiteral("EMISSAO"));
    const auto* dt = std::get_if<QDateTime>(&em);
    editemissao->defineData(Edicao && dt ? dt->date() : sessao().DataLancamento);
    EditCompraOuro->setEditText(v("COMPRAOURO"));
    editcpfcnpj->setText(v("CPFCNPJFAVORECIDO"));
    ecodDebito->setText(v("DEBITO_CODIGO"));
    // The lookup fills the name box; a code that is no longer found is warned about, cleared and
    // refocused.
    SaiContaOP(ecodDebito, enomeDebito);
    ecodCredito->setText(v("CREDITO_CODIGO"));
    SaiContaOP(ecodCredito, enomeCredito);
    EditDocumento->setText(v("DOCUMENTO"));
    editobservacao->setText(v("OBSER1"));
    cbTipoChave->setCurrentIndex(qBound(0, v("PIXTIPO").toInt(), 3));
    EditChavePix->setText(v("PIXCHAVE"));
    // What an edit must still find stored when it saves (the list's row, as read from OPS).
    lidoOP_ = Registro();
    if (Edicao)
        for (const QString& c : GravacaoOP::ColunasFormulario())
            lidoOP_.define(c, lista_.Grid->valorAtual(c));
}

DadosOP TFrmPesqOPFicha::dados() const {
    DadosOP d;
    // The payment and key types are saved as combo indexes, and the typed lists as their current
    // text, which may be a value that is not in the list.
    d.tipoPagamento = cbtipoPagamento->currentIndex();
    d.favorecido = EditFavorecido->text();
    d.cpfCnpj = editcpfcnpj->text();
    d.remetente = EditRemetente->text();
    d.conta = EditConta->text();
    d.agencia = EditAgencia->text();
    d.banco = EditBanco->currentText();
    d.documento = EditDocumento->text();
    d.pixTipo = cbTipoChave->currentIndex();
    d.pixChave = EditChavePix->text();
    d.valor = editvalor->valor();
    d.taxa = editTaxa->valor();
    d.fino = EditFino->valor();
    d.mil = EditMil->valor();
    d.codDebito = ecodDebito->text();
    d.codCredito = ecodCredito->text();
    d.cidade = editcidade->currentText();
    d.endereco = editEndereco->text();
    d.bairro = editbairro->text();
    d.compraOuro = EditCompraOuro->currentText();
    d.observacao = editobservacao->text();
    d.emissao = editemissao->data();
    return d;
}

void TFrmPesqOPFicha::bGravarClick() {
    // Stops a second save while one is under way, because the button stays disabled during the
    // save.
    if (!bGravar->isEnabled())
        return;
    // An issue date box showing no date is never saved as a missing date.
    if (!editemissao->confere())
        return;
    // A code typed over and not looked up yet (the mouse went straight to "Gravar").
    for (CodigoComNome* v : {vigiaDebito_, vigiaCredito_})
        if (v->codigo()->isVisibleTo(this) && !v->confere(v->nome()->text().isEmpty()))
            return;
    const DadosOP d = dados();
    // VerificaOP returns the first problem it finds, with a message and the object name of the
    // field to focus; the names set in the constructor must match the ones it uses.
    const auto falha = VerificaOP(d, {parametro("OPS_USACONTADEBITO"), parametro("OPS_USACONTAFECHAMENTO")});
    if (falha) {
        MsgAtencao(falha->mensagem, QStringLiteral("Atenção"));
        if (auto* w = findChild<QWidget*>(falha->campo))
            w->setFocus();
        return;
    }
    // Disabled during the save so that a second click or Enter cannot write twice; each path that
    // keeps the form open turns it back on.
    bGravar->setEnabled(false);
    try {
        // An edit updates the list's current order, checked against the row read at load; for a
        // new order, the new code is left in the session's NovoCodigo.
        GravacaoOP g(DM().trans(), sessao().CodEmpresa, sessao().CodUsuario, sessao().DataDigitacao);
        if (Edicao)
            g.altera(lista_.codOpsAtual(), d, lidoOP_);
        else
            sessao().NovoCodigo = g.insere(d);
    } catch (const OPAlteradaEmOutraEstacao& e) {
        // Nothing written: the list is searched again and shows the order as it is now.
        MsgAtencao(QString::fromUtf8(e.what()), QStringLiteral("Atenção"));
        // The button stays off because the form closes; the flag tells the list why the form was
        // rejected.
        AlteradaEmOutraEstacao = true;
        reject();
        return;
    } catch (const OPNaoEditavel& e) {
        bGravar->setEnabled(true);
        MsgAtencao(QString::fromUtf8(e.what()), QStringLiteral("Atenção"));
        return;
    } catch (const RecusaOP& e) {
        bGravar->setEnabled(true);
        MsgAtencao(QString::fromUtf8(e.what()), QStringLiteral("Atenção"));
        if (auto* w = findChild<QWidget*>(e.campo))
            w->setFocus();
        return;
    } catch (const std::exception& e) {
        bGravar->setEnabled(true);
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        MsgAtencao(QString::fromUtf8(e.what()), QStringLiteral("Erro salvando dados"));
        return;
    }
    bGravar->setEnabled(true);
    // Tag 1 tells the list that an order was saved.
    Tag = 1;
    accept();
}

void TFrmPesqOPFicha::bLimparClick() {
    // Clearing also ends an edit, so the next save inserts a new order. The type goes back to
    // deposit, and the layout is applied even if it was already showing.
    Edicao = false;
    for (QLineEdit* e : {EditFavorecido, EditConta, EditRemetente, EditAgencia, editcpfcnpj, editobservacao,
                         EditDocumento, ecodDebito, enomeDebito, editEndereco, editbairro, EditChavePix})
        e->clear();
    for (EditValor* e : {editvalor, editTaxa, EditMil, EditFino})
        e->defineValor(std::nullopt);
    EditBanco->setEditText({});
    editcidade->setEditText({});
    cbTipoChave->setCurrentIndex(0);
    cbtipoPagamento->setCurrentIndex(0);
    cbtipoPagamentoChange();
}

void TFrmPesqOPFicha::PreencheDaUltimaOP() {
    GravacaoOP g(DM().trans(), sessao().CodEmpresa, sessao().CodUsuario, sessao().DataDigitacao);
    // With no earlier order for the typed account, the form is left as it is. The value, fine
    // weight, price per mil, payment type, Pix fields and notes are never copied.
    const auto r = g.UltimaOPDaConta(EditConta->text());
    if (!r)
        return;
    EditRemetente->setText(r->texto("REMETENTE"));
    EditFavorecido->setText(r->texto("FAVORECIDO"));
    EditAgencia->setText(r->texto("AGENCIA"));
    editcpfcnpj->setText(r->texto("CPFCNPJFAVORECIDO"));
    EditBanco->setEditText(r->texto("BANCO"));
    editcidade->setEditText(r->texto("CIDADE"));
    EditCompraOuro->setEditText(r->texto("COMPRAOURO"));
    // With the gold fields hidden the debit code is not copied: no hidden field may be demanded.
    if (contasVisiveis_) {
        ecodDebito->setText(r->texto("DEBITO_CODIGO"));
        SaiContaOP(ecodDebito, enomeDebito);
    }
    EditDocumento->setText(r->texto("DOCUMENTO"));
    editTaxa->defineValor(r->decimal("TAXA"));
    editEndereco->setText(r->texto("ENDERECO"));
    editbairro->setText(r->texto("BAIRRO"));
    // The emission date goes back to the session's launch date instead of taking the last order's
    // date.
    editemissao->defineData(sessao().DataLancamento);
}

void TFrmPesqOPFicha::blocFavorecidoClick(bool geral) {
    // The search opens modally; a general search starts with an empty box, otherwise with the
    // payee typed so far.
    TFrmPesqOPFavorecidos f(this);
    f.editLoc->setText(geral ? QString() : EditFavorecido->text());
    f.exec();
    // On cancel, the focus returns to the payee and nothing changes.
    if (f.Tag != 1) {
        EditFavorecido->setFocus();
        return;
    }
    auto v = [&f](const char* c) { return f.valorAtual(QString::fromLatin1(c)); };
    // The type is clamped as in CarregaOP. The deposit fields are copied only for a deposit, so
    // with other types the hidden account boxes keep what they had; the Pix type and key are
    // copied for every type.
    cbtipoPagamento->setCurrentIndex(qBound(0, v("TIPOPAGAMENTO").toInt(), 3));
    cbtipoPagamentoChange();
    if (cbtipoPagamento->currentIndex() == 0) {
        EditAgencia->setText(v("AGENCIA"));
        EditConta->setText(v("CONTA"));
        EditBanco->setEditText(v("BANCO"));
    }
    EditRemetente->setText(v("REMETENTE"));
    EditFavorecido->setText(v("FAVORECIDO"));
    editcpfcnpj->setText(v("CPFCNPJFAVORECIDO"));
    editcidade->setEditText(v("CIDADE"));
    editEndereco->setText(v("ENDERECO"));
    editbairro->setText(v("BAIRRO"));
    cbTipoChave->setCurrentIndex(qBound(0, v("PIXTIPO").toInt(), 3));
    EditChavePix->setText(v("PIXCHAVE"));
    // Once the payee is known, the amount is the next thing to type.
    editvalor->setFocus();
}

void TFrmPesqOPFicha::bLocGeralClick() {
    blocFavorecidoClick(true);
}

bool SaiContaOP(QLineEdit* cod, QLineEdit* nome) {
    // A code of spaces alone counts as empty; otherwise a temporary GravacaoOP does only the name
    // lookup, and an empty name means not found.
    const QString c = cod->text().trimmed();
    if (c.isEmpty()) {
        nome->clear();
        return true;
    }
    const QString n = GravacaoOP(DM().trans(), sessao().CodEmpresa, sessao().CodUsuario, sessao().DataDigitacao)
                          .NomeConta(c);
    if (n.isEmpty()) {
        MsgAtencao(QStringLiteral("Cliente não localizado !"), QStringLiteral("Atenção"));
        cod->clear();
        nome->clear();
        cod->setFocus();
        return false;
    }
    nome->setText(n);
    return true;
}

bool TFrmPesqOPFicha::eventFilter(QObject* o, QEvent* e) {
    // Only key presses are handled here; every other event goes on to QDialog's filter.
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (enter) {
        // Enter runs only the form's own three buttons; on the search buttons it walks on like
        // anywhere else, so walking the form never opens a search (Space or Alt+P/Alt+F do).
        if (o == bGravar || o == bLimpar || o == bSair) {
            static_cast<QAbstractButton*>(o)->click();
            return true;
        }
        // On a new order, Enter on the account fills the payee and its details from that account's
        // last order before moving on.
        if (o == EditConta && Tag == 2)
            PreencheDaUltimaOP();
        if (o == ecodDebito || o == ecodCredito) {
            auto* cod = static_cast<QLineEdit*>(o);
            QLineEdit* nome = o == ecodDebito ? enomeDebito : enomeCredito;
            CodigoComNome* vigia = o == ecodDebito ? vigiaDebito_ : vigiaCredito_;
            // An empty code opens the person search with "C"; picking a person fills the code and
            // name and tells the watcher the code was found.
            if (cod->text().trimmed().isEmpty()) {
                if (PesquisaPessoa(QStringLiteral("C"))) {
                    cod->setText(sessao().PesqCodPessoa);
                    nome->setText(sessao().PesqNome);
                    vigia->marcaLocalizado();
                }
            } else if (!vigia->confere(nome->text().isEmpty())) {
                return true;
            } else if (o == ecodDebito && EditMil->isVisible()) {
                EditMil->setFocus();
                return true;
            }
        }
        // Every other Enter moves to the next field and is consumed, so the widget itself never
        // gets it.
        focusNextChild();
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        // Escape closes the form, as not saved, only from the first field or from "Sair"; anywhere
        // else it steps back one field.
        if (o == cbtipoPagamento || o == bSair) {
            Tag = 0;
            reject();
        } else {
            focusPreviousChild();
        }
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TFrmPesqOPFicha::keyPressEvent(QKeyEvent* e) {
    // QDialog rejects on Escape; here Escape on the dialog itself steps back one field, and
    // closing is left to the filter's two cases.
    if (e->key() == Qt::Key_Escape) {
        focusPreviousChild();
        return;
    }
    QDialog::keyPressEvent(e);
}
