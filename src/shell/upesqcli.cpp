/*
 * Builds and runs the account search of the picker window TFPesqCli, and routes picks from other
 * screens through a swappable PesquisaPessoas. SqlPesquisaPessoas turns the kind filter and order
 * field into SQL with positional parameters; buscacliente runs it into the in-memory Tpessoas,
 * which the grid shows and EditClienteChange filters as the user types. Accepting a row copies its
 * fields into the session through GravaPessoaEscolhida and sets DialogoConfirmado. The one window
 * lives in `instancia`: CriaFPesqCli makes it and LiberaFPesqCli frees it. PesquisaPessoa clears
 * the flag and asks the installed picker, which is the window one unless a test installed a queue.
 */
#include "shell/upesqcli.h"

#include "core/buscapessoa.h"
#include "core/ui/teclasformulario.h"
#include "core/sequencias.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/gradedados.h"
#include "core/ui/campos.h"
#include "shell/trataexcecao.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives the placeholder list for an IN clause, one "?" per value: n = 3 gives "?, ?, ?", and n = 0
// gives an empty string.
QString marcadores(qsizetype n) {
    QStringList l;
    for (qsizetype i = 0; i < n; ++i)
        l << QStringLiteral("?");
    return l.join(QStringLiteral(", "));
}

} // namespace

ConsultaPessoas SqlPesquisaPessoas(const QString& tipoPesquisa, int campoOrdem, const QString& codEmpresa,
                                   const QString& contaRemessaOuro) {
    ConsultaPessoas c;
    QString& s = c.sql;
    // The CASE columns turn the one-letter codes into the words shown in the grid's Tipo column
    // and the other labels; a code with no branch gives null, except tipo2, which falls back to
    // REAL.
    s = QStringLiteral(
        "select a.codpessoa,a.cpf_cnpj,upper(a.nome) as nome,"
        "a.tipo,a.codempresa,a.fornecedor_codpessoa,a.fechamento_contabil,"
        "cast(case a.tipo when 'F' then 'FUNCIONARIO' when 'C' then 'CLIENTE' when 'D' then 'DESPESA'"
        " when 'O' then 'FORNECEDOR AU' when 'B' then 'CONTA/BANCO' when 'A' then 'FORNECEDOR'"
        " when 'G' then 'CLIENTE AU' when 'H' then 'ESTOQUE AU' end as varchar(13)) as tipo_cad,"
        "cast(case a.status when '2' then 'ATIVO' when '1' then 'INATIVO' end as varchar(7)) as "
        "ativo_inativo,"
        "cast(case a.fisjur when '1' then 'JURIDICA' when '2' then 'FISICA' end as varchar(8)) as "
        "fisica_juridica,"
        "cast(case a.tipo2 when '2' then 'REAL' when '1' then 'OURO' else 'REAL' end as varchar(4)) as "
        "tipo_cliente "
        "from pessoas a where a.codempresa = ? ");
    // The company code is always the first parameter, matching the first "?"; every later
    // parameter is appended in the order its "?" is added to the text.
    c.parametros << codEmpresa;
    const QString tipo = tipoPesquisa.trimmed().toUpper();
    if (tipo != u"T") {
        // The gold remittance accounts are only used by "O" and "U". With none, the IN clause is
        // left out entirely, so no empty "in ()" is ever written.
        const QStringList contas = CodigosContaLista(contaRemessaOuro);
        const QString emContas = QStringLiteral("a.codpessoa in (%1)").arg(marcadores(contas.size()));
        if (tipo == u"L") {
            s += QStringLiteral("and ((a.TIPO = 'C') OR (a.TIPO = 'B') "
                                "OR (a.TIPO = 'D') OR (a.TIPO = 'F') OR (a.TIPO = 'A')) ");
        } else if (tipo == u"O") {
            // Example: "O" with accounts "10" and "20" gives "and ((a.tipo = 'O') or ((a.tipo =
            // 'C') and a.codpessoa in (?, ?))) ", and the parameters become company, "10", "20".
            s += QStringLiteral("and ((a.tipo = 'O')");
            if (!contas.isEmpty())
                s += QStringLiteral(" or ((a.tipo = 'C') and ") + emContas + QStringLiteral(")");
            s += QStringLiteral(") ");
        } else if (tipo == u"U") {
            s += QStringLiteral("and ( (a.TIPO = 'O') OR (a.TIPO = 'G') OR (a.TIPO = 'H')");
            if (!contas.isEmpty())
                s += QStringLiteral(" or ((a.tipo = 'C') and (") + emContas + QStringLiteral("))");
            s += QStringLiteral(") ");
        } else {
            // Any other letter is bound as a parameter, never pasted into the text, so an unknown
            // letter just finds no rows.
            s += QStringLiteral("and (a.tipo = ?) ");
            c.parametros << tipo;
        }
        // This comes after the branch so the account codes follow the company code, which is the
        // order their placeholders appear in.
        if (tipo == u"O" || tipo == u"U")
            for (const QString& conta : contas)
                c.parametros << conta;
        // Every filter but "T" adds this, so only active holders are listed.
        s += QStringLiteral("and a.STATUS = '2' ");
    }
    switch (campoOrdem) {
    case 1:
        // Numeric order of the codes; a code that is no number must not fail the search: those
        // come after the numbers, in text order.
        s += QStringLiteral("ORDER BY ") + ExpressaoCodigoNumerico(QStringLiteral("a.codpessoa")) +
             QStringLiteral(" ASC NULLS LAST, a.codpessoa ASC");
        break;
    case 2:
        s += QStringLiteral("ORDER BY CPF_CNPJ ASC");
        break;
    // Index 0, and any index with no case, orders by name.
    default:
        s += QStringLiteral("ORDER BY NOME ASC");
    }
    return c;
}

// ---- TFPesqCli

namespace {

// The one picker, shared by FPesqCli, CriaFPesqCli and LiberaFPesqCli; null until it is created
// and again after it is freed.
TFPesqCli* instancia = nullptr;
// The INI section where the chosen search field is stored between sessions.
const QString SecaoIni = QStringLiteral("Pesqcli");

} // namespace

TFPesqCli::TFPesqCli(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FPesqCli"));
    setWindowTitle(QStringLiteral("Pesquisa de Pessoas/Despesas"));
    resize(640, 460);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Label1 = new QLabel(QStringLiteral("Campo:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbcampo = new QComboBox(Panel1);
    cbcampo->setObjectName(QStringLiteral("cbcampo"));
    cbcampo->addItems({QStringLiteral("Nome"), QStringLiteral("Código")});
    cbcampo->setCurrentIndex(0);
    Label2 = new QLabel(QStringLiteral("Conteúdo:"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    EditCliente = new QLineEdit(Panel1);
    EditCliente->setObjectName(QStringLiteral("EditCliente"));
    // The CPF_CNPJ column is fetched but not shown. It is still read when a row is accepted.
    MarcaSemColuna(EditCliente); // a search text
    BitBtn1 = new QPushButton(QStringLiteral("Pesquisar"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    auto* topo = new QHBoxLayout(Panel1);
    topo->addWidget(Label1);
    topo->addWidget(cbcampo);
    topo->addWidget(Label2);
    topo->addWidget(EditCliente, 1);
    topo->addWidget(BitBtn1);

    Tpessoas.setObjectName(QStringLiteral("Tpessoas"));
    GRID_PESSOAS = new TGradeDados(this);
    GRID_PESSOAS->setObjectName(QStringLiteral("GRID_PESSOAS"));
    const ColunaGrade codigo(QStringLiteral("CODPESSOA"), QStringLiteral("Código"), 80, {},
                             Qt::AlignRight | Qt::AlignVCenter);
    GRID_PESSOAS->defineDados(&Tpessoas, {codigo,
                                          {QStringLiteral("NOME"), QStringLiteral("Nome"), 380},
                                          {QStringLiteral("TIPO_CAD"), QStringLiteral("Tipo"), 120}});
    // Clicks on the headers are turned off; the order comes only from the search field chosen in
    // cbcampo.
    GRID_PESSOAS->horizontalHeader()->setSectionsClickable(false);
    GRID_PESSOAS->modelo()->setObjectName(QStringLiteral("DS_PESSOAS"));

    auto* corpo = new QVBoxLayout(this);
    corpo->addWidget(Panel1);
    corpo->addWidget(GRID_PESSOAS, 1);

    // The typed text is kept in capitals.
    connect(EditCliente, &QLineEdit::textEdited, this, [this](const QString& t) {
        // setText emits textChanged but not textEdited, so this handler does not run again. The
        // cursor is put back because setText moves it to the end.
        const QString maiusculo = t.toUpper();
        if (maiusculo != t) {
            const int pos = EditCliente->cursorPosition();
            EditCliente->setText(maiusculo);
            EditCliente->setCursorPosition(pos);
        }
    });
    // textChanged also fires on setText and clear, so both typing and buscacliente's clear reach
    // the filter.
    connect(EditCliente, &QLineEdit::textChanged, this, &TFPesqCli::EditClienteChange);
    // The searches cut by a lost connection are made again once the connection is back.
    connect(cbcampo, &QComboBox::currentIndexChanged, this, ProtegeConsulta([this](int i) { cbcampoChange(i); }));
    connect(BitBtn1, &QPushButton::clicked, this, ProtegeConsulta([this] { BitBtn1Click(); }));
    connect(GRID_PESSOAS, &QTableView::doubleClicked, this, [this] { btaceitarClick(); });

    EditCliente->installEventFilter(this);
    cbcampo->installEventFilter(this);
    BitBtn1->installEventFilter(this);
    GRID_PESSOAS->installEventFilter(this);
}

TFPesqCli::~TFPesqCli() {
    // The grid reads Tpessoas: it goes first.
    delete GRID_PESSOAS;
    // Only the registered picker clears the shared pointer, so FPesqCli never returns a deleted
    // window, even when its parent deletes it.
    if (instancia == this)
        instancia = nullptr;
}

void TFPesqCli::SetTipoPesquisa(const QString& tipo) {
    if (tipo != TipoPesquisa_)
        TipoPesquisa_ = tipo;
}

void TFPesqCli::FechaPesquisa() {
    Tpessoas.limpa();
}

// The transaction is started only when none is active, and commitRetaining leaves it open for the
// next search.
void TFPesqCli::buscacliente() {
    TDM& dm = DM();
    db::Transaction& t = dm.trans();
    if (!t.isActive())
        t.start();
    FechaPesquisa();
    const Sessao& s = sessao();
    // currentIndex is -1 when nothing is chosen; max turns that into 0, so the rows are ordered by
    // name.
    const ConsultaPessoas c = SqlPesquisaPessoas(TipoPesquisa_, std::max(0, cbcampo->currentIndex()),
                                                 s.CodEmpresa, s.ContaRemessaOuro);
    db::Query q(t, c.sql);
    for (qsizetype i = 0; i < c.parametros.size(); ++i)
        q.bind(int(i), c.parametros[i]);
    // The last argument is true only while Tpessoas has no fields, that is, on the first search of
    // this window.
    CopiaRegistros(Tpessoas, q, Tpessoas.campoCount() == 0);
    // Clearing the box goes through EditClienteChange with empty text, which already drops the
    // filter. The explicit removeFiltro keeps the result unfiltered whatever that handler did.
    EditCliente->clear();
    Tpessoas.removeFiltro();
    t.commitRetaining();
    if (!Tpessoas.vazio())
        GRID_PESSOAS->defineLinhaAtual(0);
}

void TFPesqCli::EditClienteChange(const QString& texto) {
    // Before the first search Tpessoas has no fields, so there is nothing to filter.
    if (Tpessoas.campoCount() == 0)
        return;
    if (texto.trimmed().isEmpty()) {
        Tpessoas.removeFiltro();
    } else {
        if (cbcampo->currentIndex() < 0) {
            const QSignalBlocker bloqueio(cbcampo);
            // The blocker keeps this index change from reaching cbcampoChange, which would search
            // again and clear the text being typed.
            cbcampo->setCurrentIndex(0);
        }
        static const char* const campos[] = {"NOME", "CODPESSOA", "CPF_CNPJ"};
        // The combo offers Nome and Código, so index 0 filters NOME and index 1 filters CODPESSOA;
        // the clamp keeps any index inside the table.
        const int i = std::clamp(cbcampo->currentIndex(), 0, 2);
        Tpessoas.filtra(QString::fromLatin1(campos[i]), texto);
    }
    if (!Tpessoas.vazio())
        GRID_PESSOAS->defineLinhaAtual(0);
}

void TFPesqCli::cbcampoChange(int) {
    // The order depends on the chosen field, so a result already shown is fetched again. An empty
    // result is left alone, and the new search also empties the typed text.
    if (!Tpessoas.vazio())
        buscacliente();
}

void TFPesqCli::BitBtn1Click() {
    buscacliente();
}

void TFPesqCli::btaceitarClick() {
    Sessao& s = sessao();
    if (Tpessoas.vazio()) {
        s.DialogoConfirmado = false;
        return;
    }
    // With no current row (-1) the first row is taken.
    const int l = std::max(0, GRID_PESSOAS->linhaAtual());
    auto texto = [&](const char* campo) {
        return MemDataSet::textoBruto(Tpessoas.valor(l, QString::fromLatin1(campo)));
    };
    PessoaEscolhida p;
    p.PesqTipo = texto("TIPO");
    p.PesqCodPessoa = texto("CODPESSOA");
    p.PesqNome = texto("NOME").toUpper();
    p.PesqCpfCnpj = texto("CPF_CNPJ");
    // Cut to 12 characters here, and again in GravaPessoaEscolhida.
    p.PesqCodEmpresa = texto("CODEMPRESA").left(12);
    p.PesqFornecedor = texto("FORNECEDOR_CODPESSOA");
    p.PesqFechamentoContabil = texto("FECHAMENTO_CONTABIL");
    GravaPessoaEscolhida(p);
    accept();
}

void TFPesqCli::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    {
        // The blocker keeps the restored index from starting a search through cbcampoChange while
        // the window opens. A stored value outside the combo's range falls back to Nome.
        const QSignalBlocker bloqueio(cbcampo);
        const int i = LeIniInteiro(SecaoIni, sessao().ArquivoIniUsuario, cbcampo->objectName());
        cbcampo->setCurrentIndex(i >= 0 && i < cbcampo->count() ? i : 0);
    }
    EditCliente->setFocus();
}

void TFPesqCli::done(int r) {
    // done runs on both accept and reject, so the chosen field is saved however the window closes,
    // but only when a user INI file is known.
    if (!sessao().ArquivoIniUsuario.isEmpty())
        GravaIniInteiro(SecaoIni, sessao().ArquivoIniUsuario, cbcampo->objectName(), cbcampo->currentIndex());
    QDialog::done(r);
}

bool TFPesqCli::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn && o == EditCliente) {
        // Moves the cursor to the end without selecting the text. Returning false lets the edit
        // still receive its focus.
        EditCliente->end(false); // EditClienteEnter
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (o == EditCliente) {
        if ((k->key() == Qt::Key_Down || enter) && !Tpessoas.vazio()) {
            GRID_PESSOAS->setFocus();
            return true;
        }
        // Enter with an empty result is swallowed, so it never reaches the dialog.
        if (enter)
            return true;
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    } else if (o == cbcampo || o == BitBtn1) {
        // Down goes to the result from every box of the top panel.
        if (k->key() == Qt::Key_Down && k->modifiers() == Qt::NoModifier && !Tpessoas.vazio()) {
            GRID_PESSOAS->setFocus();
            return true;
        }
        if (o == BitBtn1 && enter)
            return TeclaEnter(BitBtn1);
        if (o == cbcampo && (enter || k->key() == Qt::Key_Escape)) {
            EditCliente->setFocus();
            return true;
        }
    } else if (o == GRID_PESSOAS) {
        if (enter) {
            btaceitarClick();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            EditCliente->setFocus();
            return true;
        }
        // Characters 37 to 40 ("%&'(") stay with the grid, as the arrow keys do.
        const QString t = k->text();
        const bool navegacao = k->key() >= Qt::Key_Left && k->key() <= Qt::Key_Down;
        const bool reservado = !t.isEmpty() && t.front().unicode() >= 37 && t.front().unicode() <= 40;
        // Any other printable key starts a new filter: the edit's text is replaced by that one
        // character in capitals. That goes through EditClienteChange and filters the rows from the
        // edit.
        if (!navegacao && !reservado && !t.isEmpty() && t.front().isPrint()) {
            EditCliente->setText(t.toUpper());
            EditCliente->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

TFPesqCli* FPesqCli() {
    return instancia;
}

// The parent is only used when the window is first made; later calls return the same window
// whatever parent they pass.
TFPesqCli* CriaFPesqCli(QWidget* parent) {
    if (!instancia)
        instancia = new TFPesqCli(parent);
    return instancia;
}

void LiberaFPesqCli() {
    delete instancia;
    instancia = nullptr;
}

// ---- TFcontaclientesLoc

TFcontaclientesLoc::TFcontaclientesLoc(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FcontaclientesLoc"));
    setWindowTitle(QStringLiteral("Localizar"));
    Label1 = new QLabel(QStringLiteral("Conteúdo"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    MarcaSemColuna(Edit1); // a search text
    auto* l = new QHBoxLayout(this);
    l->addWidget(Label1);
    l->addWidget(Edit1, 1);
    connect(Edit1, &QLineEdit::textChanged, this, &TFcontaclientesLoc::Edit1Change);
    Edit1->installEventFilter(this);
}

void TFcontaclientesLoc::defineGrade(TGradeDados* grade, const QString& campo) {
    grade_ = grade;
    campo_ = campo;
}

void TFcontaclientesLoc::Edit1Change(const QString& texto) {
    if (!grade_ || !grade_->dados() || grade_->dados()->vazio())
        return;
    // A field name the grid's data does not have (index -1) leaves the current row alone.
    const int campo = grade_->dados()->indiceCampo(campo_);
    if (campo < 0)
        return;
    const int linha = grade_->dados()->localizaInicio(campo, texto);
    // With no matching row (-1) the current row stays where it was.
    if (linha >= 0)
        grade_->defineLinhaAtual(linha);
}

bool TFcontaclientesLoc::eventFilter(QObject* o, QEvent* e) {
    if (o == Edit1 && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// ---- Picking from other screens

void GravaPessoaEscolhida(const PessoaEscolhida& p) {
    Sessao& s = sessao();
    s.PesqTipo = p.PesqTipo;
    s.PesqCodPessoa = p.PesqCodPessoa;
    s.PesqNome = p.PesqNome;
    s.PesqCpfCnpj = p.PesqCpfCnpj;
    s.PesqCodEmpresa = p.PesqCodEmpresa.left(12);
    s.PesqFornecedor = p.PesqFornecedor;
    s.PesqFechamentoContabil = p.PesqFechamentoContabil;
    s.DialogoConfirmado = true;
}

bool PesquisaPessoasJanela::escolhe(const QString& tipoPesquisa) {
    TFPesqCli* f = CriaFPesqCli();
    f->SetTipoPesquisa(tipoPesquisa);
    f->FechaPesquisa();
    // If the search fails, the window is not shown and the pick counts as refused.
    if (!ConsultaProtegida([f] { f->buscacliente(); })) {
        sessao().DialogoConfirmado = false;
        return false;
    }
    f->exec();
    return sessao().DialogoConfirmado;
}

bool PesquisaPessoasRoteirizada::escolhe(const QString& tipoPesquisa) {
    // The kind is recorded before the queue is checked, so tiposPedidos lists every call, even the
    // unanswered ones.
    tiposPedidos << tipoPesquisa;
    if (respostas.isEmpty())
        return false;
    const std::optional<PessoaEscolhida> r = respostas.dequeue();
    // A nullopt answer writes nothing to the session, so the result is whatever DialogoConfirmado
    // already held; through PesquisaPessoa that is false.
    if (r)
        GravaPessoaEscolhida(*r);
    return sessao().DialogoConfirmado;
}

namespace {

PesquisaPessoas* instalada = nullptr;

} // namespace

PesquisaPessoas& pesquisaPessoas() {
    // The window picker is made on first use and lives until exit; an installed picker takes
    // precedence while it is set.
    static PesquisaPessoasJanela janela;
    return instalada ? *instalada : janela;
}

PesquisaPessoas* instalaPesquisaPessoas(PesquisaPessoas* p) {
    // Returns the previous picker, so PesquisaPessoasInstalada can put it back. Nested installs
    // therefore undo in reverse order.
    PesquisaPessoas* anterior = instalada;
    instalada = p;
    return anterior;
}

bool PesquisaPessoa(const QString& tipoPesquisa) {
    // The flag is cleared first, so a true left over from an earlier pick is never taken as this
    // pick's answer.
    sessao().DialogoConfirmado = false;
    return pesquisaPessoas().escolhe(tipoPesquisa);
}
