/*
 * A generic two-page record editor. A QTabWidget with a hidden tab bar switches between a search
 * page (a filter box and a grid over Tlista) and a record page whose fields VinculoCampos binds to
 * a Registro. ServicoCadastro does every read, write and deletion. estado_ goes from Navegando to
 * Incluindo on "Incluir", or to Editando on the first edit, and back on save, cancel or exit; the
 * navigator and the code field's editability follow it. After a save or deletion the list is
 * reread and the grid returns to the code acted on, or its neighbour. F-keys, popup items and
 * buttons all end in the same button click.
 */
#include "shell/ucadastro.h"

#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Buttons take no focus, so Tab and Enter move only through the fields; the buttons are reached by
// mouse, F-keys or popup.
QPushButton* botao(QWidget* pai, const QString& nome, const QString& texto) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// Delegates with a service built from the data module, the session and the record definition.
TFCadastro::TFCadastro(const QString& titulo, const DefCadastro& def, QWidget* parent)
    : TFCadastro(titulo, std::make_unique<ServicoCadastro>(DM(), sessao(), def), parent) {}

TFCadastro::TFCadastro(const QString& titulo, std::unique_ptr<ServicoCadastro> servico, QWidget* parent)
    : QWidget(parent), servico_(std::move(servico)) {
    monta(titulo);
}

// Page 0 is the search page and page 1 the record page. The tab bar is hidden, so only
// mostraPesquisa and mostraCadastro switch between them.
void TFCadastro::monta(const QString& titulo) {
    const QString codigo = servico_->def().campoCodigo;
    setWindowTitle(titulo);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    paginas = new QTabWidget(this);
    paginas->setObjectName(u"PageControl1"_s);
    paginas->tabBar()->hide();
    raiz->addWidget(paginas);

    // ---- "Pesquisa"
    tab_pesq = new QWidget(paginas);
    tab_pesq->setObjectName(u"tab_pesq"_s);
    auto* lp = new QVBoxLayout(tab_pesq);
    auto* barraPesq = new QHBoxLayout;
    BINCLUIR2 = botao(tab_pesq, u"BINCLUIR2"_s, u"F3 | &Incluir"_s);
    balterar2 = botao(tab_pesq, u"balterar2"_s, u"F4 | &Alterar"_s);
    bsair2 = botao(tab_pesq, u"bsair2"_s, u"F7 | &Sair"_s);
    barraPesq->addWidget(BINCLUIR2);
    barraPesq->addWidget(balterar2);
    barraPesq->addWidget(bsair2);
    barraPesq->addStretch();
    lp->addLayout(barraPesq);
    auto* linhaBusca = new QHBoxLayout;
    auto* rotBusca = new QLabel(u"Conteúdo Pesquisado:"_s, tab_pesq);
    epesquisa = new QLineEdit(tab_pesq);
    epesquisa->setObjectName(u"epesquisa"_s);
    // What is searched is a name: no longer than the name column.
    LimitaAoCampo(epesquisa, servico_->def().tabela, servico_->def().campoNome);
    rotBusca->setBuddy(epesquisa);
    linhaBusca->addWidget(rotBusca);
    linhaBusca->addWidget(epesquisa, 1);
    lp->addLayout(linhaBusca);
    Grid = new TGradeDados(tab_pesq);
    Grid->setObjectName(u"Grid"_s);
    Grid->defineCicloDoisPassos(true);
    lp->addWidget(Grid, 1);
    paginas->addTab(tab_pesq, u"Pesquisa"_s);

    // ---- "Cadastro"
    tab_cadastro = new QWidget(paginas);
    tab_cadastro->setObjectName(u"tab_cadastro"_s);
    auto* lc = new QVBoxLayout(tab_cadastro);
    auto* barraCad = new QHBoxLayout;
    bgravar = botao(tab_cadastro, u"bgravar"_s, u"F4 | &Gravar"_s);
    bcancelar = botao(tab_cadastro, u"bcancelar"_s, u"F5 | &Cancelar"_s);
    bnovo = botao(tab_cadastro, u"bnovo"_s, u"F3 | &Incluir"_s);
    bexcluir = botao(tab_cadastro, u"bexcluir"_s, u"F6 | Excluir"_s);
    bsair = botao(tab_cadastro, u"bsair"_s, u"F7 | &Sair"_s);
    for (QPushButton* b : {bgravar, bcancelar, bnovo, bexcluir, bsair})
        barraCad->addWidget(b);
    // Save and Cancel start disabled; AlternaBotoes swaps the enabled set when editing begins or
    // ends.
    bgravar->setEnabled(false);
    bcancelar->setEnabled(false);
    barraCad->addStretch();
    navegador = new QWidget(tab_cadastro);
    navegador->setObjectName(u"DBNavigator1"_s);
    auto* ln = new QHBoxLayout(navegador);
    ln->setContentsMargins(0, 0, 0, 0);
    // passo -2 means first, 2 means last and ±1 means neighbour, as interpreted by navega.
    const auto nav = [&](const QString& nome, const QString& texto, const QString& dica, int passo) {
        auto* b = new QToolButton(navegador);
        b->setObjectName(nome);
        b->setText(texto);
        b->setToolTip(dica);
        b->setFocusPolicy(Qt::NoFocus);
        ln->addWidget(b);
        connect(b, &QToolButton::clicked, this, Protege([this, passo] { navega(passo); }));
        return b;
    };
    bprimeiro = nav(u"bprimeiro"_s, u"|<"_s, u"Primeiro"_s, -2);
    banterior = nav(u"banterior"_s, u"<"_s, u"Anterior"_s, -1);
    bproximo = nav(u"bproximo"_s, u">"_s, u"Próximo"_s, 1);
    bultimo = nav(u"bultimo"_s, u">|"_s, u"Último"_s, 2);
    barraCad->addWidget(navegador);
    lc->addLayout(barraCad);

    formulario = new QFormLayout;
    DBEdit1 = new QLineEdit(tab_cadastro);
    DBEdit1->setObjectName(u"DBEdit1"_s);
    // Up to 12 digits, matching the 12 characters kept in NovoCodigo. The field is read-only
    // except while including (see mostraRegistro).
    DBEdit1->setMaxLength(12);
    DBEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,12}"_s), DBEdit1));
    DBEdit1->setReadOnly(true);
    DBEdit1->setMaximumWidth(140);
    lblCodigo = new QLabel(u"Código"_s, tab_cadastro);
    formulario->addRow(lblCodigo, DBEdit1);
    lc->addLayout(formulario);
    // The body of a record (its own tabs and fields) scrolls when the screen is short, so the
    // buttons and the record navigator above it always stay in sight.
    auto* rolagemCorpo = new QScrollArea(tab_cadastro);
    rolagemCorpo->setObjectName(u"rolagemCorpo"_s);
    rolagemCorpo->setFrameShape(QFrame::NoFrame);
    rolagemCorpo->setWidgetResizable(true);
    rolagemCorpo->setFocusPolicy(Qt::NoFocus);
    auto* corpo = new QWidget(rolagemCorpo);
    corpoCadastro = new QVBoxLayout(corpo);
    corpoCadastro->setContentsMargins(0, 0, 0, 0);
    rolagemCorpo->setWidget(corpo);
    lc->addWidget(rolagemCorpo, 1);
    paginas->addTab(tab_cadastro, u"Cadastro"_s);
    // The record tab is also hidden as a tab, so it cannot be reached except through code.
    paginas->setTabVisible(1, false);

    vinculo = new VinculoCampos(this);
    vinculo->defineTabela(servico_->def().tabela);
    vinculo->liga(codigo, DBEdit1);
    // Typing in a shown record starts an edit on its own, but only while browsing on the record
    // page with a record loaded.
    connect(vinculo, &VinculoCampos::editado, this, Protege([this] {
                if (estado_ == Estado::Navegando && paginas->currentWidget() == tab_cadastro && !registro_.isEmpty())
                    iniciaEdicao();
            }));

    // Buttons and their keys.
    connect(BINCLUIR2, &QPushButton::clicked, this, Protege([this] { BINCLUIR2Click(); }));
    connect(balterar2, &QPushButton::clicked, this, Protege([this] { balterar2Click(); }));
    connect(bsair2, &QPushButton::clicked, this, Protege([this] { bsair2Click(); }));
    connect(bgravar, &QPushButton::clicked, this, Protege([this] { BGravarClick(); }));
    connect(bcancelar, &QPushButton::clicked, this, Protege([this] { BCancelarClick(); }));
    connect(bnovo, &QPushButton::clicked, this, Protege([this] { BNovoClick(); }));
    connect(bexcluir, &QPushButton::clicked, this, Protege([this] { bexcluirClick(); }));
    connect(bsair, &QPushButton::clicked, this, Protege([this] { bsairClick(); }));
    // The pages' popups.
    Popup_pesq = new QMenu(tab_pesq);
    Popup_pesq->setObjectName(u"Popup_pesq"_s);
    itemPopup(Popup_pesq, u"Incluir"_s, u"F3"_s, BINCLUIR2);
    itemPopup(Popup_pesq, u"Alterar"_s, u"F4"_s, balterar2);
    itemPopup(Popup_pesq, u"Sair"_s, u"F7"_s, bsair2);
    popup_cad = new QMenu(tab_cadastro);
    popup_cad->setObjectName(u"popup_cad"_s);
    itemPopup(popup_cad, u"Incluir"_s, u"F3"_s, bnovo);
    itemPopup(popup_cad, u"Gravar"_s, u"F4"_s, bgravar);
    itemPopup(popup_cad, u"Cancelar"_s, u"F5"_s, bcancelar);
    itemPopup(popup_cad, u"Excluir"_s, u"F6"_s, bexcluir);
    itemPopup(popup_cad, u"Sair"_s, u"F7"_s, bsair);
    // Right-clicking either page opens its own popup at the cursor.
    for (auto [pagina, menu] : {std::pair{tab_pesq, Popup_pesq}, std::pair{tab_cadastro, popup_cad}}) {
        pagina->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pagina, &QWidget::customContextMenuRequested, this,
                [pagina, menu](const QPoint& p) { menu->popup(pagina->mapToGlobal(p)); });
    }

    // The same F-key is bound on both pages without clashing, because each action's shortcut only
    // works inside its own page.
    criaAcao(tab_pesq, BINCLUIR2, Qt::Key_F3);
    criaAcao(tab_pesq, balterar2, Qt::Key_F4);
    criaAcao(tab_pesq, bsair2, Qt::Key_F7);
    criaAcao(tab_cadastro, bnovo, Qt::Key_F3);
    criaAcao(tab_cadastro, bgravar, Qt::Key_F4);
    criaAcao(tab_cadastro, bcancelar, Qt::Key_F5);
    criaAcao(tab_cadastro, bexcluir, Qt::Key_F6);
    criaAcao(tab_cadastro, bsair, Qt::Key_F7);

    // The filter is reapplied on every keystroke, on the rows already read, without querying
    // again.
    connect(epesquisa, &QLineEdit::textChanged, this, ProtegeConsulta([this] { aplicaFiltro(); }));
    connect(Grid, &TGradeDados::linhaAceita, this, Protege([this] { balterar2Click(); }));
    connect(Grid, &TGradeDados::ordemAlterada, this, Protege([this](const QString& campo, const QString& direcao) {
                campoOrdem = campo;
                direcaoOrdem = direcao;
                aplicaFiltro();
            }));
    // With ordenaNoBanco, the list is reread from the database in the new order, passing the
    // current code so the grid returns to it; a null code passes an empty string. Otherwise the
    // rows are sorted in memory. The current row's underlying index is mapped back to its new
    // visible place: a row whose real index is 5, shown first, is found again through
    // Tlista.visivel(5) after the sort.
    Grid->defineOrdenador([this, codigo](const QString& campo, const QString& direcao) {
        campoOrdem = campo;
        direcaoOrdem = direcao;
        if (ordenaNoBanco) {
            const int l = Grid->linhaAtual();
            consulta(l >= 0 ? Grid->valorAtual(codigo) == db::Value{} ? QString() : db::textoDe(Grid->valorAtual(codigo))
                            : QString());
        } else {
            const int l = Grid->linhaAtual();
            const int real = l >= 0 ? Tlista.real(l) : -1;
            Grid->defineOrdem(campo, direcao, true);
            if (real >= 0)
                Grid->defineLinhaAtual(Tlista.visivel(real));
        }
    });
}

TFCadastro::~TFCadastro() = default;

// The action is named after the button and scoped to the page and its children.
void TFCadastro::criaAcao(QWidget* pagina, QPushButton* b, const QKeySequence& tecla) {
    auto* a = new QAction(b->text(), pagina);
    a->setObjectName(u"act_"_s + b->objectName());
    a->setShortcut(tecla);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    pagina->addAction(a);
    // The key runs the button only while the button may be used.
    connect(a, &QAction::triggered, this, [b] {
        if (b->isEnabled() && b->isVisible())
            b->click();
    });
}

// A tab before the key puts it in the menu's shortcut column. When habilitado is given, it is
// asked again each time the menu is about to show.
QAction* TFCadastro::itemPopup(QMenu* menu, const QString& texto, const QString& tecla, std::function<void()> executa,
                              std::function<bool()> habilitado) {
    QAction* a = menu->addAction(tecla.isEmpty() ? texto : texto + u'\t' + tecla);
    connect(a, &QAction::triggered, this, Protege([executa = std::move(executa)] { executa(); }));
    if (habilitado)
        connect(menu, &QMenu::aboutToShow, a, [a, habilitado = std::move(habilitado)] { a->setEnabled(habilitado()); });
    return a;
}

// The item is greyed out and does nothing unless its button is enabled and not hidden.
QAction* TFCadastro::itemPopup(QMenu* menu, const QString& texto, const QString& tecla, QPushButton* botao) {
    const auto pode = [botao] { return botao->isEnabled() && !botao->isHidden(); };
    return itemPopup(
        menu, texto, tecla,
        [botao, pode] {
            if (pode())
                botao->click();
        },
        pode);
}

// Gives the grid its columns before any row; the rows come from consulta on first show.
void TFCadastro::defineColunas(const QList<ColunaGrade>& colunas) {
    servico_->estrutura(Tlista); // the columns only: the rows come with the first search
    Grid->defineDados(&Tlista, colunas);
}

// Runs once. The event filter goes on every child existing at that moment, so widgets created
// later get none of its Enter/Esc or code-check handling.
void TFCadastro::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (mostrado_)
        return;
    mostrado_ = true;
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    mostraPesquisa();
    Grid->defineOrdem(campoOrdem, direcaoOrdem, false);
    consulta();
    epesquisa->setFocus();
}

// The position is taken before the list changes. With ordenaNoBanco the database sorts by the
// chosen column; otherwise rows come by NOME ascending and the grid sorts them. The filter is
// reapplied, then the grid goes back to codigoAtual or its neighbour. Without a code, it goes to
// row 0 if no row is current.
void TFCadastro::consulta(const QString& codigoAtual) {
    // The row acted on, or its neighbour when it is gone (deleted here or at another workstation).
    const TGradeDados::Posicao antes = Grid->posicao(servico_->def().campoCodigo);
    servico_->lista(Tlista, ordenaNoBanco ? campoOrdem : u"NOME"_s, ordenaNoBanco ? direcaoOrdem : u"ASC"_s);
    Grid->defineOrdem(campoOrdem, direcaoOrdem, !ordenaNoBanco);
    aplicaFiltro();
    if (!codigoAtual.isEmpty()) {
        Grid->voltaPara(antes, codigoAtual);
    } else if (Tlista.count() > 0 && Grid->linhaAtual() < 0) {
        Grid->defineLinhaAtual(0);
    }
}

// The filter uses the definition's campoPesquisa field, or the current sort column when there is
// none. Example: no campoPesquisa and the grid sorted by CIDADE filters on CIDADE. Blank text, or
// a field not in the list, removes the filter.
void TFCadastro::aplicaFiltro() {
    const QString texto = epesquisa->text();
    const QString& pesquisa = servico_->def().campoPesquisa;
    const int campo = Tlista.indiceCampo(pesquisa.isEmpty() ? campoOrdem : pesquisa);
    if (texto.trimmed().isEmpty() || campo < 0)
        Tlista.removeFiltro();
    else
        Tlista.filtra(campo, texto);
    if (Grid->linhaAtual() < 0 && Tlista.count() > 0)
        Grid->defineLinhaAtual(0);
}

void TFCadastro::mostraPesquisa() {
    paginas->setCurrentWidget(tab_pesq);
}

void TFCadastro::mostraCadastro() {
    paginas->setCurrentWidget(tab_cadastro);
}

// Returns a copy of the loaded record with the widgets' values applied; registro_ itself is not
// changed.
Registro TFCadastro::registroEditado() const {
    Registro r = registro_;
    vinculo->descarrega(r);
    return r;
}

// The code field is editable only in Incluindo, so estado_ must be set before calling this.
void TFCadastro::mostraRegistro(const Registro& r) {
    vinculo->carrega(r);
    DBEdit1->setReadOnly(estado_ != Estado::Incluindo);
    aoMostrar();
}

// Default values for a new record: company, current user and typing date from the session, no
// person code, STATUS "2", and the user's name as a calculated field.
void TFCadastro::valoresNovos(Registro& r) {
    const Sessao& s = sessao();
    r.define(u"CODEMPRESA"_s, s.CodEmpresa);
    r.define(u"CODPESSOA"_s, db::Value{});
    r.define(u"CODUSUARIO"_s, s.CodUsuario);
    r.define(u"DT_CAD"_s, s.DataDigitacao);
    r.define(u"STATUS"_s, u"2"_s);
    r.defineCalculado(u"USUARIO"_s, s.NomeUsuario);
}

// Only from Navegando. When editing is not permitted, reshowing registro_ undoes what was just
// typed.
void TFCadastro::iniciaEdicao() {
    if (estado_ != Estado::Navegando)
        return;
    if (!permiteEdicao()) {
        mostraRegistro(registro_);
        return;
    }
    estado_ = Estado::Editando;
    // The buttons are swapped only while the browsing set (bnovo enabled) is showing, so a second
    // call cannot swap them back.
    if (bnovo->isEnabled())
        TFprincipal::AlternaBotoes(bnovo, bgravar, bcancelar, bexcluir, bsair);
    navegador->setEnabled(false);
}

void TFCadastro::terminaEdicao() {
    if (estado_ != Estado::Navegando && bgravar->isEnabled())
        TFprincipal::AlternaBotoes(bnovo, bgravar, bcancelar, bexcluir, bsair);
    estado_ = Estado::Navegando;
    navegador->setEnabled(true);
    DBEdit1->setReadOnly(true);
}

void TFCadastro::BINCLUIR2Click() {
    BNovoClick();
}

// registro_ is emptied so Cancel reloads the grid's row instead. The state is set before
// mostraRegistro so the code field opens for typing. novoRegistro_ keeps the defaults that
// BGravarClick starts from.
void TFCadastro::BNovoClick() {
    if (estado_ != Estado::Navegando)
        return;
    mostraCadastro();
    registro_ = Registro();
    servico_->codigoReservado.clear();
    Registro novo;
    valoresNovos(novo);
    estado_ = Estado::Incluindo;
    if (bnovo->isEnabled())
        TFprincipal::AlternaBotoes(bnovo, bgravar, bcancelar, bexcluir, bsair);
    navegador->setEnabled(false);
    mostraRegistro(novo);
    novoRegistro_ = novo;
    if (!DBEdit1->isReadOnly())
        DBEdit1->setFocus();
    else if (QWidget* nome = vinculo->widget(servico_->def().campoNome))
        nome->setFocus();
}

// Rows with no current line or a blank code are skipped, leaving the shown record as it was.
void TFCadastro::carregaLinhaAtual() {
    const int l = Grid->linhaAtual();
    if (l < 0)
        return;
    const QString codigo = db::textoDe(Tlista.valor(l, servico_->def().campoCodigo)).trimmed();
    if (codigo.isEmpty())
        return;
    registro_ = servico_->carrega(codigo);
    mostraRegistro(registro_);
}

// If the load comes back empty (the record is gone), the screen stays on the search page.
void TFCadastro::balterar2Click() {
    const int l = Grid->linhaAtual();
    if (l < 0 || db::textoDe(Tlista.valor(l, servico_->def().campoCodigo)).trimmed().isEmpty())
        return;
    carregaLinhaAtual();
    if (registro_.isEmpty())
        return;
    mostraCadastro();
    if (QWidget* nome = vinculo->widget(servico_->def().campoNome))
        nome->setFocus();
    if (editaAoAbrir())
        iniciaEdicao();
}

// Example with 10 rows: at row 9, +1 clamps to 9; 2 jumps to 9 and -2 to 0. With no current row
// (-1), -1 clamps to 0.
void TFCadastro::navega(int passo) {
    if (estado_ != Estado::Navegando || Tlista.count() == 0)
        return;
    int l = Grid->linhaAtual();
    if (passo == -2)
        l = 0;
    else if (passo == 2)
        l = Tlista.count() - 1;
    else
        l = std::clamp(l + passo, 0, Tlista.count() - 1);
    Grid->defineLinhaAtual(l);
    carregaLinhaAtual();
}

// Only NOME is required. When it is blank, the save stops and focus moves to its field.
bool TFCadastro::valida(Registro& r) {
    if (EstaVazio(r.texto(u"NOME"_s))) {
        atencao(textoNomeObrigatorio);
        if (QWidget* w = vinculo->widget(u"NOME"_s))
            w->setFocus();
        return false;
    }
    return true;
}

void TFCadastro::BGravarClick() {
    if (estado_ == Estado::Navegando)
        return;
    // A date box showing no date is never saved as an empty date.
    if (!vinculo->confereDatas())
        return;
    // An inclusion starts from the defaults of BNovoClick, an edit from the loaded record. The
    // service receives the old record, or an empty one when new.
    Registro r = estado_ == Estado::Incluindo ? novoRegistro_ : registro_;
    vinculo->descarrega(r);
    if (r.texto(u"CODUSUARIO"_s).isEmpty())
        r.define(u"CODUSUARIO"_s, sessao().CodUsuario);
    if (!valida(r))
        return;
    QString codigo;
    try {
        codigo = servico_->grava(r, estado_ == Estado::Incluindo ? Registro() : registro_);
    } catch (const RegistroAlteradoEmOutraEstacao& e) {
        // Nothing written: shown as it is now, or, deleted there, gone from the list, which then
        // comes back as after a deletion here (a blank record page takes no key).
        MsgAtencao(e.message(), u"Atenção"_s);
        const QString lido = registro_.texto(servico_->def().campoCodigo).trimmed();
        terminaEdicao();
        consulta(lido);
        registro_ = servico_->carrega(lido);
        if (registro_.isEmpty()) {
            aplicaRegistroVazio();
            mostraPesquisa();
            epesquisa->setFocus();
            return;
        }
        mostraRegistro(registro_);
        return;
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw; // the reconnection's; the fields stay as typed
        falha(e);
        return; // the fields stay as typed
    }
    // After a save, the list is reread positioned on the saved code, and the record is reloaded
    // from the database as written.
    sessao().NovoCodigo = codigo.left(12);
    terminaEdicao();
    consulta(codigo);
    registro_ = servico_->carrega(codigo);
    mostraRegistro(registro_);
}

// Reshows the loaded record, discarding what was typed; after a cancelled inclusion, registro_ is
// empty and the grid's current row is loaded instead.
void TFCadastro::BCancelarClick() {
    if (estado_ == Estado::Navegando)
        return;
    terminaEdicao();
    if (registro_.isEmpty())
        carregaLinhaAtual();
    else
        mostraRegistro(registro_);
}

// A record still being included has nothing stored to delete, so it is refused with a message.
void TFCadastro::bexcluirClick() {
    if (Tlista.count() == 0 && estado_ != Estado::Incluindo)
        return;
    if (estado_ == Estado::Incluindo) {
        atencao(u"Atenção este registro não pode ser excluido"_s);
        return;
    }
    if (registro_.isEmpty())
        return;
    exclui();
}

void TFCadastro::exclui() {
    const QString codigo = registro_.texto(servico_->def().campoCodigo);
    try {
        // Postings are counted first; apaga may still report postings or a missing row, which
        // avisaExclusao reports.
        if (servico_->contaLancamentos(codigo) > 0) {
            atencao(u"Atenção este registro não pode ser excluido, verifique lancamentos no financeiro do mesmo"_s);
            return;
        }
        // Gone at another workstation meanwhile: said, and the list shown as it is now.
        if (const auto r = servico_->apaga(registro_, false);
            avisaExclusao(r, codigo) && r == ServicoCadastro::Exclusao::TemLancamentos)
            return;
    } catch (const std::exception& e) {
        falha(e);
        return;
    }
    // Reread with the deleted code, so the grid lands on its neighbour.
    aplicaRegistroVazio();
    consulta(codigo);
    mostraPesquisa();
    epesquisa->setFocus();
}

void TFCadastro::aplicaRegistroVazio() {
    registro_ = Registro();
}

void TFCadastro::bsairClick() {
    if (estado_ != Estado::Navegando)
        BCancelarClick();
    mostraPesquisa();
    epesquisa->setFocus();
}

void TFCadastro::bsair2Click() {
    close();
}

void TFCadastro::enterPesquisa() {
    // Rereads the list and keeps the grid on the current row's code.
    consulta(Grid->linhaAtual() >= 0 ? db::textoDe(Tlista.valor(Grid->linhaAtual(), servico_->def().campoCodigo)) : QString());
}

// Returns true when a message was shown, meaning the deletion did not happen as asked.
bool TFCadastro::avisaExclusao(ServicoCadastro::Exclusao resultado, const QString& codigo) {
    switch (resultado) {
    case ServicoCadastro::Exclusao::Apagado:
        return false;
    case ServicoCadastro::Exclusao::TemLancamentos:
        atencao(u"Atenção este registro não pode ser excluido, verifique lancamentos no financeiro do mesmo"_s);
        return true;
    case ServicoCadastro::Exclusao::NaoEncontrado:
        atencao(TextoRegistroExcluidoEmOutraEstacao(codigo));
        return true;
    }
    return true;
}

void TFCadastro::atencao(const QString& texto) {
    MsgAtencao(texto, u"Atenção"_s);
}

// A database error's own message is preferred over what().
void TFCadastro::falha(const std::exception& e) {
    QString texto = QString::fromUtf8(e.what());
    if (const auto* d = dynamic_cast<const db::Error*>(&e))
        texto = d->message();
    MsgAtencao(texto, u"Erro salvando dados"_s);
}

// checandoCodigo_ blocks re-entry: the message box takes focus from the code field, and the
// FocusOut this raises would run the check again. The flag is cleared before any exception passes
// on.
void TFCadastro::saiCodigo() {
    if (checandoCodigo_ || estado_ != Estado::Incluindo)
        return;
    const QString codigo = DBEdit1->text().trimmed();
    if (codigo.isEmpty())
        return;
    checandoCodigo_ = true;
    try {
        if (servico_->codigoExiste(codigo)) {
            atencao(u"Registro já cadastrado com esse codigo !"_s);
            DBEdit1->setFocus();
        }
    } catch (...) {
        checandoCodigo_ = false;
        throw;
    }
    checandoCodigo_ = false;
}

// FocusOut on the code field runs the duplicate check and still passes through. Keys with Ctrl or
// Alt are left alone. In the grid, Esc returns to the search box and Enter is left to the grid.
// Plain text editors keep Enter for new lines. In the search box, Enter rereads the list and Esc
// is swallowed. In any other widget of this screen, Enter moves focus forward and Esc backward.
bool TFCadastro::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusOut && o == DBEdit1) {
        Protege([this] { saiCodigo(); })();
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool esc = k->key() == Qt::Key_Escape;
    if (!enter && !esc)
        return false;
    if (o == Grid || (Grid->isAncestorOf(qobject_cast<QWidget*>(o)))) {
        if (esc) {
            epesquisa->setFocus();
            return true;
        }
        return false; // Enter opens the row (the grid's own key)
    }
    if (enter && qobject_cast<QPlainTextEdit*>(o))
        return false;
    if (o == epesquisa) {
        if (enter)
            ProtegeConsulta([this] { enterPesquisa(); })();
        return true;
    }
    if (!qobject_cast<QWidget*>(o) || !isAncestorOf(static_cast<QWidget*>(o)))
        return false;
    if (enter)
        focusNextChild();
    else
        focusPreviousChild();
    return true;
}
