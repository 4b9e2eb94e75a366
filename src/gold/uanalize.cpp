/*
 * Runs the gold assay entry screen and its three small dialogs. TFanalize owns the widgets, while
 * fluxo_ holds the parcel's values and decides what each edit, Enter, Esc and focus move does; its
 * answer is a RespostaAnalise that aplica turns into a message, a focus move, a reset or a save.
 * configura reloads the session and parameter settings into fluxo_.config before each call into
 * the walk, and mostra copies fluxo_.v back to the fields. Saving runs validacao (with
 * TFAnaliseValorPago asking the paid amount), stores the row through gravador_, prints the ticket
 * and resets the screen. RegistraTelasAnalise registers the screen and the quotation dialogs with
 * the main window.
 */
#include "gold/uanalize.h"

#include "core/formato.h"
#include "core/login.h"
#include "core/parametrosempresa.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/uticketimp.h"
#include "gold/uanlizecotacao.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString SecaoImagem = u"IMAGEMPDV"_s;
const QString MascaraPeso = u"kg ,0.00;-kg ,0.00"_s;
const QString MascaraTeor = u"% ,0.00;-% ,0.00"_s;
const QString MascaraGrama = u"R$ ,0.00;-R$ ,0.00"_s;

bool ehEnter(const QKeyEvent* k) {
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

QString arquivoConfiguracao() {
    const QString a = sessao().ArquivoConfiguracao;
    // An empty configured name falls back to ConfLocais.ini, so the picture settings and the
    // recovery code always have a file to read.
    return a.isEmpty() ? u"ConfLocais.ini"_s : a;
}

QFont fonteMaior(QFont f, int acrescimo) {
    f.setPointSize(f.pointSize() + acrescimo);
    return f;
}

} // namespace

// ---- TFAnaliseValorPago

TFAnaliseValorPago::TFAnaliseValorPago(QWidget* parent) : QDialog(parent) {
    setObjectName(u"FAnaliseValorPago"_s);
    setWindowTitle(u"Valor pago"_s);
    edtValorPago = new EditValor(TipoValor::Dinheiro, this);
    edtValorPago->setObjectName(u"edtValorPago"_s);
    edtValorPago->setFont(fonteMaior(edtValorPago->font(), 6));
    bGravar = new QPushButton(u"&Gravar"_s, this);
    bGravar->setObjectName(u"bGravar"_s);
    bCancelar = new QPushButton(u"&Cancelar"_s, this);
    bCancelar->setObjectName(u"bCancelar"_s);
    // Neither button is auto-default, so Enter never presses one by itself; the event filter below
    // decides what Enter does.
    for (QPushButton* b : {bGravar, bCancelar})
        b->setAutoDefault(false);
    auto* rotulo = new QLabel(u"Valor Pago:"_s, this);
    rotulo->setFont(fonteMaior(rotulo->font(), 4));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bGravar);
    botoes->addWidget(bCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rotulo);
    layout->addWidget(edtValorPago);
    layout->addLayout(botoes);
    connect(bGravar, &QPushButton::clicked, this, &TFAnaliseValorPago::bGravarClick);
    connect(bCancelar, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget* w : {static_cast<QWidget*>(edtValorPago), static_cast<QWidget*>(bGravar),
                       static_cast<QWidget*>(bCancelar)})
        w->installEventFilter(this);
    setMinimumWidth(320);
}

void TFAnaliseValorPago::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Each time the dialog shows, the field is opened for typing and its proposed amount selected,
    // so the first key typed replaces it.
    edtValorPago->setEnabled(true);
    edtValorPago->setReadOnly(false);
    edtValorPago->setFocus();
    edtValorPago->selectAll();
}

bool TFAnaliseValorPago::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // Enter and Esc move as Tab would: the button reached shows its focus.
    if (ehEnter(k)) {
        // Marks the move as a keyboard one so the reached button draws its focus frame, as after
        // Tab.
        setAttribute(Qt::WA_KeyboardFocusChange);
        // With focus in creation order (field, Gravar, Cancelar), Enter from the field reaches
        // Gravar and a second Enter saves.
        if (o == bGravar)
            bGravar->click();
        else
            focusNextChild();
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        setAttribute(Qt::WA_KeyboardFocusChange);
        // Esc from the field wraps back to Cancelar, and a second Esc there closes the dialog with
        // nothing returned.
        if (o == bCancelar)
            bCancelar->click();
        else
            focusPreviousChild();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TFAnaliseValorPago::bGravarClick() {
    // Zero and negative amounts are both refused and the dialog stays open on the field.
    if (edtValorPago->valor().sign() <= 0) {
        MsgAtencao(u"Valor pago não pode ser menor ou igual!"_s, u"Atenção"_s);
        edtValorPago->setFocus();
        return;
    }
    accept();
}

std::optional<Decimal> TFAnaliseValorPago::Pergunta(QWidget* dono, const Decimal& valor) {
    TFAnaliseValorPago d(dono);
    // The proposal is rounded to money places; Pergunta returns nullopt on cancel, otherwise the
    // amount as typed.
    d.edtValorPago->defineValor(RoundABNT(valor, Casas::Dinheiro));
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.edtValorPago->valor();
}

// ---- TFSenhaAdmin

TFSenhaAdmin::TFSenhaAdmin(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(u"FSenhaAdmin"_s);
    auto* rotulo = new QLabel(u"Administrador"_s, this);
    rotulo->setFont(fonteMaior(rotulo->font(), 4));
    esenha = new QLineEdit(this);
    esenha->setObjectName(u"esenha"_s);
    esenha->setEchoMode(QLineEdit::Password);
    esenha->setStyleSheet(u"lineedit-password-character: 35;"_s); // "#"
    esenha->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rotulo);
    layout->addWidget(esenha);
    setStyleSheet(u"TFSenhaAdmin { border: 2px solid #406080; }"_s);
    setMinimumWidth(280);
}

bool TFSenhaAdmin::eventFilter(QObject* o, QEvent* e) {
    // Only key presses in the password field are handled here; the dialog's other events take the
    // default path.
    if (o != esenha || e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    // Any other key returns false so the field receives it and the text is typed normally.
    if (!ehEnter(k))
        return false;
    // The installation's recovery code; none configured refuses every text. Each use is audited.
    if (ConfereCodigoRecuperacao(DM(), arquivoConfiguracao(), esenha->text(),
                                 u"Menu do administrador da análise de ouro"_s)) {
        // AdministradorF8 reads this flag after exec to know the code was accepted.
        sessao().DialogoConfirmado = true;
        accept();
    } else {
        MsgErro(u"Senha inválida"_s, u"Erro"_s);
        // On a refused code the field is refocused and selected so the operator can type it again.
        esenha->setFocus();
        esenha->selectAll();
    }
    return true;
}

// ---- TFAnaliseMenu

TFAnaliseMenu::TFAnaliseMenu(std::function<void(const QString&)> executa, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(u"FAnaliseMenu"_s);
    auto* layout = new QVBoxLayout(this);
    // Each item pairs a caption with the action name handed to executa; the empty name marks
    // Fechar.
    const QList<QPair<QString, QString>> itens = {{u"Configurações Locais"_s, u"actK008"_s},
                                                  {u"Parâmetros"_s, u"actK003"_s},
                                                  {u"Usuários"_s, u"actC002"_s},
                                                  {u"Empresa"_s, u"actC006"_s},
                                                  {u"Back-Up"_s, u"actK009"_s},
                                                  {u"Fechar"_s, QString()}};
    for (const auto& [texto, acao] : itens) {
        auto* b = new QPushButton(texto, this);
        b->setMinimumHeight(40);
        b->setFont(fonteMaior(b->font(), 2));
        layout->addWidget(b);
        botoes << b;
        // Only Fechar closes the menu; the other buttons run their action and leave the menu open
        // for the next choice.
        if (acao.isEmpty())
            connect(b, &QPushButton::clicked, this, &QDialog::reject);
        else
            connect(b, &QPushButton::clicked, this, [executa, acao] {
                // With no executa (the screen opened without a main window) the buttons do
                // nothing.
                if (executa)
                    executa(acao);
            });
    }
    setStyleSheet(u"TFAnaliseMenu { border: 2px solid #406080; }"_s);
    setMinimumWidth(300);
}

// ---- TFanalize

TFanalize::TFanalize(TFprincipal* principal, QWidget* parent)
    : QDialog(parent), principal_(principal), gravador_(std::make_unique<GravadorAnalise>(DM(), sessao())) {
    setObjectName(u"Fanalize"_s);
    setWindowTitle(u"Analise de Ouro"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // Without a main window the three callbacks stay empty: reprint then refuses, F7 does nothing
    // and the admin menu's buttons do nothing.
    if (principal_) {
        direito = [p = principal_](const QString& a) { return p->direitosAplicados().habilita(a); };
        executaAcao = [p = principal_](const QString& a) { p->executa(a); };
        executaComoAdmin = [p = principal_, this](const QString& a) { p->executaComoAdmin(a, this); };
    }

    const QFont grande = fonteMaior(font(), 10);
    const QFont medio = fonteMaior(font(), 6);

    auto combo = [this, &grande](const QString& nome) {
        auto* c = new QComboBox(this);
        c->setObjectName(nome);
        c->setEditable(true);
        c->setLineEdit(new EditMaiusculo(c));
        // Typed names are not added on Enter; GravarTicket adds them to the list only after a
        // successful save.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setFont(grande);
        c->setMinimumWidth(420);
        return c;
    };
    cbgarimpo = combo(u"cbgarimpo"_s);
    cbnome = combo(u"cbnome"_s);
    // ANALIZEOURO.GARIMPO and CLIENTE: VARCHAR(100) when the catalogue cannot be read.
    for (const auto& [c, coluna] : {std::pair(cbgarimpo, u"GARIMPO"_s), std::pair(cbnome, u"CLIENTE"_s)}) {
        // 100 is set first so a limit exists even when LimitaAoCampo cannot read the column.
        c->lineEdit()->setMaxLength(100);
        LimitaAoCampo(c->lineEdit(), u"ANALIZEOURO"_s, coluna);
    }

    auto valor = [this](const QString& nome, TipoValor tipo, const QString& mascara, const QFont& fonte) {
        auto* e = new EditValor(tipo, this);
        // The walk works with the unrounded values; the row rounds them to its columns.
        e->defineCasas(2, Casas::Trabalho);
        e->setObjectName(nome);
        e->defineMascara(mascara);
        e->setFont(fonte);
        return e;
    };
    eouromil = valor(u"eouromil"_s, TipoValor::Preco, QString(), grande);
    epesosolido = valor(u"epesosolido"_s, TipoValor::Peso, MascaraPeso, grande);
    epesoliquido = valor(u"epesoliquido"_s, TipoValor::Peso, MascaraPeso, grande);
    epesoreal = valor(u"epesoreal"_s, TipoValor::Peso, MascaraPeso, grande);
    eteor = valor(u"eteor"_s, TipoValor::Pureza, MascaraTeor, medio);
    egrama = valor(u"egrama"_s, TipoValor::Preco, MascaraGrama, medio);
    efino = valor(u"efino"_s, TipoValor::Fino, QString(), medio);
    // The fine weight is computed by the walk, so it can be neither typed nor focused.
    efino->setReadOnly(true);
    efino->setFocusPolicy(Qt::NoFocus);
    etotal = valor(u"etotal"_s, TipoValor::Dinheiro, QString(), medio);
    // lTotal shows the amount to pay; etotal and eTotalInformado stay hidden and only hold the
    // total and the paid amount.
    etotal->hide();
    eTotalInformado = valor(u"eTotalInformado"_s, TipoValor::Dinheiro, QString(), medio);
    eTotalInformado->hide();
    // Purity is opened for typing by the walk only, never reached by Tab.
    eteor->setFocusPolicy(Qt::ClickFocus);

    lTotal = new QLabel(u"0,00"_s, this);
    lTotal->setObjectName(u"lTotal"_s);
    lTotal->setFont(fonteMaior(font(), 22));
    lTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lTotal->setStyleSheet(u"color: #0000C0;"_s);
    loperador = new QLabel(this);
    loperador->setObjectName(u"loperador"_s);
    loperador->setFont(medio);
    lblEmpresa = new QLabel(this);
    lblEmpresa->setObjectName(u"lblEmpresa"_s);
    lblEmpresa->setFont(fonteMaior(font(), 14));
    lblCotacao = new QLabel(u"F7 - Ouro Mil Compra"_s, this);
    lblCotacao->setObjectName(u"lblCotacao"_s);
    lblCotacao->setFont(medio);
    lblCotacao->setCursor(Qt::PointingHandCursor);
    lblCotacao->installEventFilter(this);
    logoempresa = new QLabel(this);
    logoempresa->setObjectName(u"logoempresa"_s);
    logoempresa->setAlignment(Qt::AlignCenter);
    logoempresa->setMinimumSize(200, 200);
    logoempresa->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // A custom menu policy makes a right click emit customContextMenuRequested, which opens
    // PopupMenu1 at the click.
    logoempresa->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    MenuItem1 = PopupMenu1->addAction(u"Expandir Imagem"_s, this, &TFanalize::MenuItem1Click);
    MenuItem1->setCheckable(true);
    MenuItem2 = PopupMenu1->addAction(u"Limpar Imagem"_s, this, &TFanalize::MenuItem2Click);
    MenuItem3 = PopupMenu1->addAction(u"Selecionar Imagem"_s, this, &TFanalize::MenuItem3Click);
    connect(logoempresa, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->exec(logoempresa->mapToGlobal(p)); });

    auto botao = [this](const QString& nome, const QString& texto) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(nome);
        // Buttons never take focus and never act as default, so the focus stays in the fields and
        // Enter belongs to the walk; they are reached by F keys or the mouse.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setMinimumHeight(44);
        b->setFont(fonteMaior(font(), 3));
        return b;
    };
    bGravar = botao(u"bGravar"_s, u"&Gravar - F2"_s);
    // F2 calls bGravarClick directly through teclaDoFormulario, so the disabled button does not
    // stop saving by key.
    bGravar->setEnabled(false);
    bCancelar = botao(u"bCancelar"_s, u"&Cancelar - F3"_s);
    bReimprimir = botao(u"bReimprimir"_s, u"Reimprimir - F5"_s);
    bImprimir = botao(u"bImprimir"_s, u"Imprimir analize - F6"_s);
    bSair = botao(u"bSair"_s, u"&Sair - F4"_s);
    connect(bGravar, &QPushButton::clicked, this, &TFanalize::bGravarClick);
    connect(bCancelar, &QPushButton::clicked, this, &TFanalize::cancelartudo);
    connect(bReimprimir, &QPushButton::clicked, this, &TFanalize::bReimprimirClick);
    connect(bImprimir, &QPushButton::clicked, this, &TFanalize::bImprimirClick);
    connect(bSair, &QPushButton::clicked, this, &QDialog::reject);

    // Layout: the company on top, the fields on the left, the picture on the right, the amount
    // and the commands below.
    auto rotulo = [this](const QString& texto, const QFont& f) {
        auto* l = new QLabel(texto, this);
        l->setFont(f);
        return l;
    };
    auto* topo = new QHBoxLayout;
    topo->addWidget(lblEmpresa, 1);
    topo->addWidget(rotulo(u"Operador:"_s, medio));
    topo->addWidget(loperador);

    auto* campos = new QGridLayout;
    int linha = 0;
    // Each large field spans columns 1 to 5 of its row; purity, gram price and fine share the next
    // row, one per stretched column.
    for (const auto& [texto, w] : {std::pair<QString, QWidget*>{u"Garimpo"_s, cbgarimpo},
                                   {u"Nome"_s, cbnome},
                                   {u"Ouro Mil"_s, eouromil},
                                   {u"P. Solido"_s, epesosolido},
                                   {u"P. Liquido"_s, epesoliquido},
                                   {u"P. Real"_s, epesoreal}}) {
        campos->addWidget(rotulo(texto, grande), linha, 0);
        campos->addWidget(w, linha, 1, 1, 5);
        ++linha;
    }
    campos->addWidget(rotulo(u"Teor:"_s, medio), linha, 0);
    campos->addWidget(eteor, linha, 1);
    campos->addWidget(rotulo(u"Grama:"_s, medio), linha, 2);
    campos->addWidget(egrama, linha, 3);
    campos->addWidget(rotulo(u"Fino:"_s, medio), linha, 4);
    campos->addWidget(efino, linha, 5);
    ++linha;
    campos->addWidget(rotulo(u"Pagar"_s, fonteMaior(font(), 14)), linha, 0);
    campos->addWidget(lTotal, linha, 1, 1, 5);
    ++linha;
    campos->addWidget(lblCotacao, linha, 0, 1, 3);
    campos->setColumnStretch(1, 1);
    campos->setColumnStretch(3, 1);
    campos->setColumnStretch(5, 1);

    auto* meio = new QHBoxLayout;
    meio->addLayout(campos, 3);
    meio->addWidget(logoempresa, 2);

    auto* comandos = new QHBoxLayout;
    for (QPushButton* b : {bGravar, bCancelar, bReimprimir, bImprimir, bSair})
        comandos->addWidget(b);

    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(topo);
    raiz->addLayout(meio, 1);
    raiz->addLayout(comandos);

    for (EditValor* e : {eouromil, epesosolido, epesoliquido, epesoreal, eteor, egrama}) {
        const CampoAnalise c = campoDe(e);
        // textEdited is raised by typing only, not by defineValor, so the values mostra writes are
        // not fed back into the walk.
        connect(e, &QLineEdit::textEdited, this, [this, c] { editado(c); });
    }
    // The filter covers every child existing at this point, the combo boxes' line edits included;
    // widgets created later are not covered.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // focusChanged is application-wide, so focoMudou filters out moves outside this window itself.
    connect(qApp, &QApplication::focusChanged, this, &TFanalize::focoMudou);
    // The walk starts empty and every field, the focused one too, is filled from it.
    fluxo_.cancelartudo();
    mostra(true);
}

TFanalize::~TFanalize() {
    // Disconnected here, before the members go, so a focus move while the dialog is torn down
    // never reaches focoMudou.
    disconnect(qApp, &QApplication::focusChanged, this, &TFanalize::focoMudou);
}

CampoAnalise TFanalize::campoDe(const QWidget* w) const {
    if (!w)
        return CampoAnalise::Nenhum;
    // Focus and key events arrive on a combo's line edit, so it maps to the same field as the
    // combo.
    if (w == cbgarimpo || w == cbgarimpo->lineEdit())
        return CampoAnalise::Garimpo;
    if (w == cbnome || w == cbnome->lineEdit())
        return CampoAnalise::Nome;
    if (w == eouromil)
        return CampoAnalise::OuroMil;
    if (w == epesosolido)
        return CampoAnalise::PesoSolido;
    if (w == epesoliquido)
        return CampoAnalise::PesoLiquido;
    if (w == epesoreal)
        return CampoAnalise::PesoReal;
    if (w == eteor)
        return CampoAnalise::Teor;
    if (w == egrama)
        return CampoAnalise::Grama;
    return CampoAnalise::Nenhum;
}

QWidget* TFanalize::widgetDe(CampoAnalise c) const {
    switch (c) {
    case CampoAnalise::Garimpo: return cbgarimpo;
    case CampoAnalise::Nome: return cbnome;
    // Value fields are found through editDe; Nenhum and any field without an editor give nullptr.
    default: return editDe(c);
    }
}

EditValor* TFanalize::editDe(CampoAnalise c) const {
    switch (c) {
    case CampoAnalise::OuroMil: return eouromil;
    case CampoAnalise::PesoSolido: return epesosolido;
    case CampoAnalise::PesoLiquido: return epesoliquido;
    case CampoAnalise::PesoReal: return epesoreal;
    case CampoAnalise::Teor: return eteor;
    case CampoAnalise::Grama: return egrama;
    default: return nullptr;
    }
}

// Runs before each call into the walk, so a price set by F7 or a changed parameter is seen by the
// next step.
void TFanalize::configura() {
    const Sessao& s = sessao();
    ConfigAnalise& c = fluxo_.config;
    const ConfigAnalise padrao;
    // Both parameters follow Parametro1's sign: with Parametro1 0 and Parametro2 5, both revert to
    // the defaults.
    c.parametro1 = s.Parametro1.sign() > 0 ? s.Parametro1 : padrao.parametro1;
    c.parametro2 = s.Parametro1.sign() > 0 ? s.Parametro2 : padrao.parametro2;
    // The session flags count only as exactly "S", untrimmed; the parameter-table flags below are
    // trimmed first.
    c.trucVlrGr = s.AnlzTrucVlrGr == QLatin1String("S");
    c.trucFino = s.AnlzTrucFino == QLatin1String("S");
    c.utilizaCotacao = s.UtilizaCotacaoAnalize == QLatin1String("S");
    c.precoMilPadrao = s.PrecoMilPadrao;
    c.dataMilPadrao = s.DataMilPadrao;
    c.dataLancamento = s.DataLancamento;
    const Registro& p = DM().qrParametros;
    c.editaTeor = p.texto(u"EDITATEORANALIZE"_s).trimmed() == QLatin1String("S");
    c.editaGramaFundido = p.texto(u"EDITAGRAMAFUNDIDOANALIZE"_s).trimmed() == QLatin1String("S");
}

void TFanalize::mostra(bool incluiFocado) {
    // While set, editado and focoMudou ignore the events raised by the writes below.
    mostrando_ = true;
    const ValoresAnalise& v = fluxo_.v;
    const QList<std::pair<EditValor*, Decimal>> valores = {
        {eouromil, v.ouroMil}, {epesosolido, v.pesoSolido}, {epesoliquido, v.pesoLiquido},
        {epesoreal, v.pesoReal}, {eteor, v.teor},           {egrama, v.grama},
        {efino, v.fino},         {etotal, v.total}};
    for (const auto& [e, valor] : valores) {
        // The field being typed in keeps the operator's text.
        if (!incluiFocado && e->hasFocus())
            continue;
        e->defineValor(valor);
    }
    for (EditValor* e : {eouromil, epesosolido, epesoliquido, epesoreal, eteor, egrama})
        e->setReadOnly(!fluxo_.editavel(campoDe(e)));
    lTotal->setText(ptbr::formata(v.total, Casas::Dinheiro));
    mostrando_ = false;
}

void TFanalize::aplica(const RespostaAnalise& r) {
    // The message is shown before anything else, so a cancel or a save follows the operator's
    // acknowledgement.
    if (!r.mensagem.isEmpty())
        MsgAtencao(r.mensagem, r.titulo);
    if (r.cancela) {
        cancelartudo();
        return;
    }
    mostra(true);
    if (QWidget* w = widgetDe(r.foco))
        w->setFocus();
    // A walk that asks to save triggers the same path as F2.
    if (r.grava)
        bGravarClick();
}

void TFanalize::editado(CampoAnalise c) {
    EditValor* e = editDe(c);
    // Ignored while mostra writes, for the text fields, and when the editor is not the focused
    // one.
    if (mostrando_ || !e || !e->hasFocus())
        return;
    // Empty or unreadable text counts as 0, so clearing a field feeds zero to the walk.
    const Decimal valor = e->valorOpcional().value_or(Decimal(0));
    ValoresAnalise& v = fluxo_.v;
    switch (c) {
    case CampoAnalise::OuroMil: v.ouroMil = valor; break;
    case CampoAnalise::PesoSolido: v.pesoSolido = valor; break;
    case CampoAnalise::PesoLiquido: v.pesoLiquido = valor; break;
    case CampoAnalise::PesoReal: v.pesoReal = valor; break;
    case CampoAnalise::Teor: v.teor = valor; break;
    case CampoAnalise::Grama: v.grama = valor; break;
    default: return;
    }
    configura();
    const RespostaAnalise r = fluxo_.alterado(c);
    // Only a message or a cancel goes through aplica, which rewrites the focused field too;
    // otherwise mostra(false) refreshes the other fields and leaves the typed text alone.
    if (!r.mensagem.isEmpty() || r.cancela)
        aplica(r);
    else
        mostra(false);
}

void TFanalize::focoMudou(QWidget* antes, QWidget* agora) {
    // Message boxes and other windows take the focus for a while: only moves inside the screen count
    // (a field that kept the focus, its text refused, has moved nowhere).
    if (tratandoFoco_ || mostrando_ || !agora || agora->window() != this || antes == agora)
        return;
    // setFocus below raises focusChanged again; the flag keeps that nested call from running the
    // walk a second time.
    tratandoFoco_ = true;
    const CampoAnalise de = campoDe(antes);
    const CampoAnalise para = campoDe(agora);
    RespostaAnalise r;
    // Only leaving a known field for a different one calls saiu; moving between a combo and its
    // own line edit gives the same field and is skipped.
    if (de != CampoAnalise::Nenhum && de != para && antes && antes->window() == this) {
        configura();
        r = fluxo_.saiu(de, para);
        if (!r.mensagem.isEmpty())
            MsgAtencao(r.mensagem, r.titulo);
    }
    // When the walk sends the focus back, the field is refocused and the rest redisplayed without
    // touching its text.
    if (QWidget* volta = widgetDe(r.foco)) {
        volta->setFocus();
        mostra(false);
    } else if (para == CampoAnalise::Grama && egrama->entrouAgora()) {
        // Entered, not come back to from its warning: the refused text stays to be typed over.
        fluxo_.entrou(para);
        mostra(true);
    } else {
        mostra(false);
    }
    // A field is entered with its text selected: typing replaces it.
    if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget()); e && e->window() == this)
        e->selectAll();
    else if (auto* c = qobject_cast<QComboBox*>(QApplication::focusWidget()); c && c->lineEdit())
        c->lineEdit()->selectAll();
    tratandoFoco_ = false;
}

void TFanalize::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as a restore; the setup in FormShow runs
    // once, on the first show the program asks for.
    if (primeiraVez_ && !e->spontaneous()) {
        primeiraVez_ = false;
        FormShow();
    }
}

void TFanalize::FormShow() {
    const Sessao& s = sessao();
    // The same AnlzUUsaConsulta flag makes bImprimirClick save with state "0" instead of "1".
    bImprimir->setText(s.AnlzUUsaConsulta == QLatin1String("S") ? u"Imprimir consulta - F6"_s
                                                                : u"Imprimir analize - F6"_s);
    TDM& dm = DM();
    try {
        // The company is reopened only when none is loaded or another one is; a failure is only
        // logged and the screen goes on with what is loaded.
        if (!dm.qrempresas.encontrada || dm.qrempresas.CODEMPRESA != s.CodEmpresa)
            dm.AbreEmpresa(s.CodEmpresa);
    } catch (const std::exception& e) {
        qWarning("empresa: %s", e.what());
    }
    // The trade name is shown unless blank, in which case the registered name is used.
    lblEmpresa->setText(dm.qrempresas.FANTASIA.trimmed().isEmpty() ? dm.qrempresas.RAZAO : dm.qrempresas.FANTASIA);
    loperador->setText(s.NomeUsuario);
    try {
        db::Transaction& t = dm.trans();
        if (!t.isActive())
            t.start();
        for (const auto& [combo, tabela, coluna] :
             {std::tuple<QComboBox*, QString, QString>{cbgarimpo, u"SELECT * FROM ANALIZEOURO_GARIMPOS"_s, u"GARIMPO"_s},
              {cbnome, u"SELECT * FROM ANALIZEOURO_CLIENTES"_s, u"CLIENTE"_s}}) {
            // Both lists are refilled from their tables on each setup; blank entries are skipped,
            // repeated ones are kept.
            combo->clear();
            db::Query q(t, tabela);
            q.execute();
            while (q.next()) {
                const QString texto = q.asString(coluna);
                if (!texto.trimmed().isEmpty())
                    combo->addItem(texto);
            }
        }
    } catch (const std::exception& e) {
        // A lost connection is rethrown; any other error is shown and the screen opens with
        // whatever lists loaded.
        if (ConexaoPerdida(e))
            throw;
        MsgErro(TextoExcecao(e), u"Erro"_s);
    }
    const QString mascaraFino =
        s.MascaraFino.isEmpty() ? parametros::MascaraFino(s.QtdCasasFinoAnalise) : s.MascaraFino;
    efino->defineMascara(u"kg "_s + mascaraFino + u";-Kg "_s + mascaraFino);
    carregaImagem();
    // The window first takes the screen's available area, so it has a sensible size even before
    // the maximized state applies.
    if (const QScreen* tela = screen())
        setGeometry(tela->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    // Reset again now that the session's settings are in place, so the first parcel starts with
    // them.
    cancelartudo();
}

void TFanalize::carregaImagem() {
    const QString arquivo = arquivoConfiguracao();
    // Only "S" stretches the picture; a missing key reads as "N".
    const bool expandir = LeIniTexto(SecaoImagem, arquivo, u"EXPANDIR"_s, u"N"_s) == QLatin1String("S");
    MenuItem1->setChecked(expandir);
    logoempresa->setScaledContents(expandir);
    const QString imagem = LeIniTexto(SecaoImagem, arquivo, u"IMAGEM"_s);
    // A configured picture that is missing or fails to load has its path cleared from the file,
    // and the company's logo is shown instead.
    if (!imagem.isEmpty()) {
        QPixmap p;
        if (QFile::exists(imagem) && p.load(imagem)) {
            logoempresa->setPixmap(p);
            return;
        }
        GravaIniTexto(SecaoImagem, arquivo, u"IMAGEM"_s, QString()); // a missing picture is forgotten
    }
    logoempresa->clear();
    const RegistroEmpresa& e = DM().qrempresas;
    // The company's LOGO blob is wrapped in a one-field record so CarregaImagemCampo can show it.
    if (e.encontrada && !e.LOGO.isEmpty()) {
        Registro logo;
        logo.define(u"LOGO"_s, db::Value{db::Blob{e.LOGO}});
        CarregaImagemCampo(logo, u"LOGO"_s, logoempresa);
    }
}

void TFanalize::MenuItem1Click() {
    const bool expandir = MenuItem1->isChecked();
    GravaIniTexto(SecaoImagem, arquivoConfiguracao(), u"EXPANDIR"_s, expandir ? u"S"_s : u"N"_s);
    logoempresa->setScaledContents(expandir);
}

void TFanalize::MenuItem2Click() {
    // With the path cleared, carregaImagem falls back to the company's logo.
    GravaIniTexto(SecaoImagem, arquivoConfiguracao(), u"IMAGEM"_s, QString());
    carregaImagem();
}

void TFanalize::MenuItem3Click() {
    const QString caminho = mensagens().arquivoParaAbrir(u"Selecionar Imagem"_s, QString(),
                                                        u"Imagens (*.png *.jpg *.jpeg *.bmp *.gif)"_s);
    // Closing the file dialog without a choice changes nothing.
    if (caminho.isEmpty())
        return;
    GravaIniTexto(SecaoImagem, arquivoConfiguracao(), u"IMAGEM"_s, caminho);
    carregaImagem();
}

void TFanalize::cancelartudo() {
    // configura runs before the reset so the walk's starting values come from the current session.
    configura();
    fluxo_.cancelartudo();
    // Clearing the combos happens under mostrando_, so the handlers that check it ignore the
    // change.
    mostrando_ = true;
    cbnome->setEditText(QString());
    cbgarimpo->setEditText(QString());
    mostrando_ = false;
    mostra(true);
    cbgarimpo->setFocus();
    try {
        // The day's fine price is loaded for the next parcel; a failure other than a lost
        // connection is only shown and the screen stays usable.
        gravador_->CarregaPrecoFinoDia();
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw;
        MsgErro(TextoExcecao(e), u"Erro"_s);
    }
}

void TFanalize::bGravarClick() {
    fluxo_.calculatotalapagar();
    // F2 and Gravar always save with state "1".
    GravarTicket(u"1"_s);
}

void TFanalize::bImprimirClick() {
    fluxo_.calculatotalapagar();
    GravarTicket(sessao().AnlzUUsaConsulta == QLatin1String("S") ? u"0"_s : u"1"_s);
}

void TFanalize::GravarTicket(const QString& estado) {
    configura();
    // The total is recomputed after configura, so it follows the settings of this moment, not
    // those of the last edit.
    fluxo_.calculatotalapagar();
    mostra(false);
    const Sessao& s = sessao();
    // A test can replace pedeValorPago; otherwise the paid amount is asked with
    // TFAnaliseValorPago.
    auto pergunta = pedeValorPago ? pedeValorPago
                                  : [this](const Decimal& v) { return TFAnaliseValorPago::Pergunta(this, v); };
    // The paid amount is asked only when InfTotalPagoAnalise is "S".
    const ValidacaoAnalise val = validacao(fluxo_.v, s.InfTotalPagoAnalise == QLatin1String("S"), pergunta);
    // The paid amount is kept in the hidden field even when validation fails.
    eTotalInformado->defineValor(val.pago);
    if (!val.ok) {
        MsgAtencao(val.mensagem, val.titulo);
        if (QWidget* w = widgetDe(val.foco))
            w->setFocus();
        return;
    }
    // The names are read before the save, as cancelartudo clears the combos afterwards.
    const QString nome = cbnome->currentText();
    const QString garimpo = cbgarimpo->currentText();
    QString id;
    try {
        // The returned id is what the ticket printing reads the stored row by.
        id = gravador_->grava(fluxo_.v, nome, garimpo, estado, val.pago);
    } catch (const std::exception& e) {
        // Rolled back: the parcel stays on the screen to be saved again.
        if (ConexaoPerdida(e))
            throw;
        MsgErro(TextoExcecao(e), textosanalise::ErroSalvando);
        return;
    }
    // Stored: a print failure is shown by the printer and never undoes the row (F5 reprints).
    ImprimeTicketAnalise(true, false, s.AnalizeConfirmaImpressao == QLatin1String("S"), id, false);
    // A new non-blank name is added to its list at once, matched exactly, so it is offered without
    // reopening the screen.
    for (const auto& [combo, texto] : {std::pair(cbgarimpo, garimpo), std::pair(cbnome, nome)})
        if (!texto.trimmed().isEmpty() && combo->findText(texto, Qt::MatchExactly) < 0)
            combo->addItem(texto);
    // The screen is reset for the next parcel only after a successful save.
    cancelartudo();
}

void TFanalize::bReimprimirClick() {
    // Reprint needs both the actR004 right and the main window's executaAcao; without the right
    // the message below is shown.
    if (direito && direito(u"actR004"_s)) {
        if (executaAcao)
            executaAcao(u"actR004"_s);
        return;
    }
    MsgAtencao(u"Usuário sem acesso a reimpressão de analize."_s, u"Acesso Negado"_s);
}

void TFanalize::lblCotacaoClick() {
    // Without the actR002 right (or without a main window) the key and the label click do nothing.
    if (!direito || !direito(u"actR002"_s))
        return;
    Tfanlizecotacao d(this);
    d.TipoCotacao = 0;
    d.setProperty("Tag", 0);
    d.exec();
    // Only Tag 1 after exec updates the session's price; any other value leaves it unchanged.
    if (d.Tag() != 1)
        return;
    Sessao& s = sessao();
    s.PrecoMilPadrao = d.eouromil->valor();
    s.DataMilPadrao = s.DataLancamento;
    // The reset runs configura again, so the walk picks up the new price and date.
    cancelartudo();
}

void TFanalize::AdministradorF8() {
    Sessao& s = sessao();
    // Cleared first so an earlier confirmation cannot open the menu; the block destroys the
    // password dialog before the menu opens.
    s.DialogoConfirmado = false;
    {
        TFSenhaAdmin senha(this);
        senha.exec();
    }
    if (!s.DialogoConfirmado)
        return;
    // Cleared again so the confirmation is used only once.
    s.DialogoConfirmado = false;
    TFAnaliseMenu menu(executaComoAdmin, this);
    menu.exec();
}

bool TFanalize::teclaDoFormulario(QKeyEvent* k) {
    // Shared by keyPressEvent and eventFilter, so these keys act whichever field of the screen has
    // the focus.
    switch (k->key()) {
    case Qt::Key_F2: bGravarClick(); return true;
    case Qt::Key_F3: cancelartudo(); return true;
    case Qt::Key_F4: reject(); return true;
    case Qt::Key_F5: bReimprimirClick(); return true;
    case Qt::Key_F6: bImprimirClick(); return true;
    case Qt::Key_F7: lblCotacaoClick(); return true;
    case Qt::Key_F8: AdministradorF8(); return true;
    case Qt::Key_Tab:
    // Tab and Backtab are swallowed: only the walk moves the focus between fields.
    case Qt::Key_Backtab: return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        configura();
        const CampoAnalise c = campoDe(focusWidget());
        // Enter outside a known field is still consumed, so it never reaches a button or closes
        // the dialog.
        if (c != CampoAnalise::Nenhum)
            aplica(fluxo_.enter(c));
        return true;
    }
    case Qt::Key_Escape: {
        configura();
        const CampoAnalise c = campoDe(focusWidget());
        if (c != CampoAnalise::Nenhum)
            aplica(fluxo_.esc(c));
        return true;
    }
    // Any other key returns false and reaches the field, so ordinary typing goes through.
    default: return false;
    }
}

void TFanalize::keyPressEvent(QKeyEvent* e) {
    if (!teclaDoFormulario(e))
        QDialog::keyPressEvent(e);
}

bool TFanalize::eventFilter(QObject* o, QEvent* e) {
    // A click on the label does what F7 does.
    if (o == lblCotacao && e->type() == QEvent::MouseButtonRelease) {
        lblCotacaoClick();
        return true;
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* w = qobject_cast<QWidget*>(o);
    // The combo boxes' open lists keep their own keys.
    if (!w || w->window() != this)
        return QDialog::eventFilter(o, e);
    // Returning true for a handled key stops it before the child sees it.
    return teclaDoFormulario(static_cast<QKeyEvent*>(e));
}

// ---- Registration

void RegistraTelasAnalise() {
    // Opening actR003 builds the entry screen with the main window as its owner and parent.
    TFprincipal::registraTela(u"actR003"_s, [](TFprincipal& p) -> QWidget* { return new TFanalize(&p, &p); });
    TFprincipal::registraTela(u"actL018"_s, [](TFprincipal& p) -> QWidget* {
        auto* d = new Tfanlizecotacao(&p);
        // The closing-quotation dialog opens seeded with the session's closing price.
        d->TipoCotacao = 3;
        d->setProperty("Tag", 0);
        d->eouromil->defineValor(sessao().PrecoFechamento);
        return d;
    });
    TFprincipal::registraRotina(u"actR002"_s, [](TFprincipal& p) {
        Tfanlizecotacao d(&p);
        d.TipoCotacao = 1;
        d.setProperty("Tag", 0);
        d.exec();
        // Only Tag 1 after exec updates the session's price; any other value leaves it unchanged.
        if (d.Tag() != 1)
            return;
        // The posting date, as the dialog wrote it to the database.
        Sessao& s = sessao();
        s.PrecoMilPadrao = d.eouromil->valor();
        s.DataMilPadrao = s.DataLancamento;
    });
}

void AbreAnaliseSomente(TFprincipal& principal) {
    // Opens the screen modally on the stack; it is destroyed when exec returns.
    TFanalize tela(&principal, &principal);
    tela.exec();
}
