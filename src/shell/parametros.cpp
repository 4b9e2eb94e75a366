/*
 * Edits one company's parameters row in a modal dialog with two tabs. While the constructor builds
 * the widgets, caixa() and texto() record each editable widget with its PARAMETROS column in
 * caixas_ and textos_. FormShow then reads the session company's row, or the values a new row
 * gets, and stores each field's initial value. On "Gravar", lePara compares every field with that
 * initial value and writes only the changed columns, validated by their type, into a copy of the
 * row; parametros::Grava then stores it against antes_. The two maintenance buttons and the
 * company account lists work on the same session company.
 */
#include "shell/parametros.h"

#include "core/buscapessoa.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/parametrosempresa.h"
#include "core/udm.h"
#include "core/ui/campos.h"
#include "core/ui/teclasformulario.h"
#include "core/ufuncoes.h"
#include "shell/trataexcecao.h"
#include "shell/upesqcli.h"
#include "shell/uprincipal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Used as the window title and as the title of every message this dialog shows.
const QString Titulo = u"Parametros do Sistema"_s;

// One account field of the "Contas" tab: its PARAMETROS column, the caption used as its label and
// in refusal messages, and the filter text handed to PesquisaPessoa by its "...." button.
struct ContaConta {
    const char* coluna;
    const char* rotulo;
    const char* filtro;
};
// The account fields in the order of their "...." buttons, Button4 to Button11.
const ContaConta ContasConta[] = {
    {"CONTA_FECHAMEMENTO", "Fechamento", "C"}, {"CONTA_TRANSITO", "Transito", "O"},
    {"CONTA_ANALIZE", "Dif. Analize", "O"},    {"CONTA_COFRE", "Cofre", "O"},
    {"CONTA_TICKET", "Ticket", "C"},           {"CONTA_TAXAOPS", "Taxa", "D"},
    {"CONTA_SALARIO", "Salário", "D"},         {"CONTA_ZERAR", "Zerar Ficha", "T"},
};

// Text shown for a stored value: numbers with a decimal comma, dates "dd/mm/yyyy".
QString exibe(const db::Value& v, int casas) {
    // The type held decides the text. A Decimal or an integer is formatted with `casas` places,
    // and a QDate as a date. Any other content, a null included, shows as an empty text.
    if (const auto* d = std::get_if<Decimal>(&v))
        return ptbr::formata(*d, casas, false);
    if (const auto* i = std::get_if<qint64>(&v))
        return ptbr::formata(Decimal(static_cast<long long>(*i)), casas, false);
    if (const auto* d = std::get_if<QDate>(&v))
        return ptbr::formataData(*d);
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    return {};
}

// The list's texts in display order. FormShow and lePara both pass this through JuntaCodigos, so
// the two values they compare are built the same way.
QStringList itens(const QListWidget* l) {
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

} // namespace

// Every field has to be registered through caixa() and texto() before FormShow runs, so FormShow
// is called last.
TFparametros::TFparametros(QWidget* parent) : QDialog(parent) {
    setObjectName(u"Fparametros"_s);
    setWindowTitle(Titulo);
    setModal(true);

    auto* v = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    btnGravar = new QPushButton(u"Gravar"_s, this);
    btnGravar->setObjectName(u"btnGravar"_s);
    Button3 = new QPushButton(u"Sair"_s, this);
    Button3->setObjectName(u"Button3"_s);
    // With autoDefault off, no button becomes the dialog's default. An Enter press then reaches
    // keyPressEvent instead of pressing a button.
    btnGravar->setAutoDefault(false);
    Button3->setAutoDefault(false);
    topo->addWidget(btnGravar);
    topo->addWidget(Button3);
    topo->addStretch(1);
    v->addLayout(topo);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    v->addWidget(PageControl1, 1);

    // ---- page "Geral"
    auto* geral = new QWidget(PageControl1);
    geral->setObjectName(u"TabGeral"_s);
    auto* hg = new QHBoxLayout(geral);

    auto* colunaEsquerda = new QVBoxLayout;
    auto* grupoData = new QGroupBox(u"Data Padrão Filtro OPS:"_s, geral);
    auto* fd = new QFormLayout(grupoData);
    // rotula() gives the field the caption that lePara puts in front of its refusal messages.
    fd->addRow(u"Data Inicial"_s, rotula(texto(u"DATAINICIALOPS"_s, TipoTexto::Data), u"Data Inicial"_s));
    fd->addRow(u"Data Final"_s, rotula(texto(u"DATAFINALOPS"_s, TipoTexto::Data), u"Data Final"_s));
    fd->addRow(caixa(u"DATADOSISTEMA_OPS"_s, u"Data do sistema ?"_s));
    // FormShow reads this box's state through the function instead of comparing the text with
    // `marcado`. lePara still stores `marcado` or `desmarcado`, and only when the box changed.
    caixas_.last().le = &parametros::DataDoSistemaOPS; // older rows hold "1" for the parameter period
    colunaEsquerda->addWidget(grupoData);

    auto* grupoMil = new QGroupBox(u"Cotações"_s, geral);
    auto* fm = new QFormLayout(grupoMil);
    fm->addRow(u"Mil minimo para cliente ouro:"_s, rotula(texto(u"MILMINIMOCLIENTEOURO"_s, TipoTexto::Numero),
                                                          u"Mil minimo para cliente ouro"_s));
    auto* linhaCliente = new QHBoxLayout;
    linhaCliente->addWidget(
        rotula(texto(u"PRECOMILCLIENTEOURO"_s, TipoTexto::Numero), u"Mil Padrão Cliente Ouro"_s));
    // For this column a checked box stores "2" and an unchecked one stores "1".
    linhaCliente->addWidget(caixa(u"ATUALIZAPRECOMILCLIENTEOURO"_s, u"Atualiza cotação ?"_s, u"2"_s, u"1"_s));
    fm->addRow(u"Mil Padrão Cliente Ouro:"_s, linhaCliente);
    auto* linhaPadrao = new QHBoxLayout;
    linhaPadrao->addWidget(
        rotula(texto(u"PRECOMILPADRAO"_s, TipoTexto::Numero), u"Preco mil padrão analise"_s));
    linhaPadrao->addWidget(caixa(u"ATUALIZAPRECOMILPADRAO"_s, u"Atualiza cotação ?"_s, u"2"_s, u"1"_s));
    fm->addRow(u"Preco mil padrão analise:"_s, linhaPadrao);
    // This box is left out of textos_. FormShow fills it from the row, but lePara never writes it
    // back.
    edPrecoFechamento = new QLineEdit(grupoMil);
    edPrecoFechamento->setObjectName(u"PRECO_FECHAMENTO"_s);
    edPrecoFechamento->setReadOnly(true);
    edPrecoFechamento->setAlignment(Qt::AlignRight);
    edPrecoFechamento->setFocusPolicy(Qt::NoFocus);
    fm->addRow(u"Fechamento Venda"_s, edPrecoFechamento);
    colunaEsquerda->addWidget(grupoMil);

    auto* grupoIndices = new QGroupBox(u"Indices para calculo de teor"_s, geral);
    auto* fi = new QFormLayout(grupoIndices);
    auto* l1 = new QHBoxLayout;
    l1->addWidget(rotula(texto(u"PARAMETRO1"_s, TipoTexto::Formula), u"Parametro 1"_s));
    // Only a caption: the code never writes this value into the field.
    l1->addWidget(new QLabel(u"Padrão = 2307,454"_s, grupoIndices));
    fi->addRow(u"Parametro 1"_s, l1);
    auto* l2 = new QHBoxLayout;
    l2->addWidget(rotula(texto(u"PARAMETRO2"_s, TipoTexto::Formula), u"Parametro 2"_s));
    l2->addWidget(new QLabel(u"Padrão = 2088,143"_s, grupoIndices));
    fi->addRow(u"Parametro 2"_s, l2);
    colunaEsquerda->addWidget(grupoIndices);

    auto* fc = new QFormLayout;
    // The combo's index, 0 to 2, is the number stored in QTDCASASFINOANALISE, and FormShow selects
    // the index from that number.
    cbCasasFino = new QComboBox(geral);
    cbCasasFino->setObjectName(u"QTDCASASFINOANALISE"_s);
    cbCasasFino->addItems({u"0.00"_s, u"0.000"_s, u"0.0000"_s});
    fc->addRow(u"Análise casas decimais fino:"_s, cbCasasFino);
    colunaEsquerda->addLayout(fc);

    auto* botoes = new QHBoxLayout;
    BitBtn1 = new QPushButton(u"Limpar Contas Apagadas"_s, geral);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    Button1 = new QPushButton(u"Refaser Historicos"_s, geral);
    Button1->setObjectName(u"Button1"_s);
    BitBtn1->setAutoDefault(false);
    Button1->setAutoDefault(false);
    botoes->addWidget(BitBtn1);
    botoes->addWidget(Button1);
    botoes->addStretch(1);
    colunaEsquerda->addLayout(botoes);
    colunaEsquerda->addStretch(1);
    hg->addLayout(colunaEsquerda, 1);

    auto* grupoOpcoes = new QGroupBox(u"Opções"_s, geral);
    auto* vo = new QVBoxLayout(grupoOpcoes);
    vo->addWidget(caixa(u"MOSTRAOURO_CAIXA_DH"_s, u"Mostra ouro em caixa dinheiro ?"_s));
    vo->addWidget(caixa(u"EDITATEORANALIZE"_s, u"Análise edita teor ouro avulso?"_s));
    vo->addWidget(caixa(u"UTILIZACOTACAOANALIZE"_s, u"Análise utiliza cotacação de fechamento ?"_s));
    vo->addWidget(caixa(u"OPS_USACONTADEBITO"_s, u"OP Usa conta débito?"_s));
    vo->addWidget(caixa(u"MOSTRAAVULSOFECHAMENTO"_s, u"Análise mostra ouro avulso fechamento ?"_s));
    vo->addWidget(caixa(u"IMPTICKETOPS"_s, u"Imprime ticket OP?"_s));
    vo->addWidget(caixa(u"IMPTICKETCONTA"_s, u"Imprime ticket Conta?"_s));
    vo->addWidget(caixa(u"EDITAGRAMAFUNDIDOANALIZE"_s, u"Análise edita grama ouro fundido?"_s));
    vo->addWidget(caixa(u"USASUBTOTALPESQUISA"_s, u"Usa Sub-Total Pessquisa?"_s));
    vo->addWidget(caixa(u"CONTALANCOUROSEMTEOR"_s, u"Lança ouro sem teor? (Contas)"_s));
    vo->addWidget(caixa(u"INFTOTALPAGOANALISE"_s, u"Análise informa total pago ?"_s));
    vo->addWidget(caixa(u"MOSTRARETENCAOANALISE"_s, u"Análise mostra retenção ?"_s));
    vo->addWidget(caixa(u"OPS_USACONTAFECHAMENTO"_s, u"OP Usa conta fechamento?"_s));
    vo->addWidget(caixa(u"CONTA_USACONTAFECHAMENTO"_s, u"Usa conta de fechamento?"_s));
    vo->addWidget(caixa(u"ANLZTRUCVLRGR"_s, u"Análise truncar preço da grama?"_s));
    vo->addWidget(caixa(u"ANLZTRUCFINO"_s, u"Análise truncar fino (tirar ultimo digito)?"_s));
    vo->addWidget(caixa(u"ANLZPORUSUARIO"_s, u"Análise filtra por usuários?"_s));
    vo->addWidget(caixa(u"ANLZUUSACONSULTA"_s, u"Análise usa consulta?"_s));
    vo->addStretch(1);
    hg->addWidget(grupoOpcoes, 1);
    PageControl1->addTab(geral, u"Geral"_s);

    // ---- page "Contas"
    auto* contas = new QWidget(PageControl1);
    contas->setObjectName(u"TabContas"_s);
    auto* hc = new QHBoxLayout(contas);
    auto* grupoContas = new QGroupBox(u"Contas"_s, contas);
    auto* gc = new QGridLayout(grupoContas);
    // The row index also names the buttons: row 0 gives "Button4" and row 7 gives "Button11".
    int linha = 0;
    for (const ContaConta& c : ContasConta) {
        const QString coluna = QString::fromLatin1(c.coluna);
        const QString filtro = QString::fromLatin1(c.filtro);
        gc->addWidget(new QLabel(QString::fromUtf8(c.rotulo), grupoContas), linha, 0);
        gc->addWidget(rotula(texto(coluna, TipoTexto::Conta), QString::fromUtf8(c.rotulo)), linha, 1);
        auto* b = new QPushButton(u"...."_s, grupoContas);
        b->setObjectName(u"Button%1"_s.arg(linha + 4));
        b->setAutoDefault(false);
        b->setMaximumWidth(40);
        // The column and filter are captured by value. escolheConta finds the field through its
        // object name, which is the column.
        connect(b, &QPushButton::clicked, this, Protege([this, coluna, filtro] { escolheConta(coluna, filtro); }));
        gc->addWidget(b, linha, 2);
        ++linha;
    }
    // The stretch goes on the row after the last account, so the fields stay at the top.
    gc->setRowStretch(linha, 1);
    hc->addWidget(grupoContas, 1);

    // Builds a group with an entry, a search button, an add button, a list, and delete and clear
    // buttons. The member pointers passed by reference are assigned here. The names follow `n`: n
    // = 1 gives btnLocContraPartida1, btnAddConta1 and btnDelContraPartida2/3; n = 2 gives
    // btnDelContraPartida4/5.
    auto lista = [&](const QString& titulo, int n, QLineEdit*& entrada, QListWidget*& lb, const QString& nomeEntrada,
                     const QString& nomeLista, const QString& filtro) {
        auto* g = new QGroupBox(titulo, contas);
        auto* gv = new QVBoxLayout(g);
        auto* h = new QHBoxLayout;
        entrada = new QLineEdit(g);
        entrada->setObjectName(nomeEntrada);
        // The 12 matches the limit that adicionaContaLista's message states for an account code.
        entrada->setMaxLength(12);
        auto* loc = new QPushButton(u"Localizar Conta"_s, g);
        loc->setObjectName(u"btnLocContraPartida%1"_s.arg(n));
        auto* add = new QPushButton(u"+"_s, g);
        add->setObjectName(u"btnAddConta%1"_s.arg(n));
        add->setToolTip(u"Adicionar a conta à lista"_s);
        for (QPushButton* b : {loc, add})
            b->setAutoDefault(false);
        h->addWidget(entrada, 1);
        h->addWidget(loc);
        h->addWidget(add);
        gv->addLayout(h);
        lb = new QListWidget(g);
        lb->setObjectName(nomeLista);
        lb->setSelectionMode(QAbstractItemView::ExtendedSelection);
        gv->addWidget(lb, 1);
        auto* hb = new QHBoxLayout;
        auto* exc = new QPushButton(u"Excluir"_s, g);
        exc->setObjectName(u"btnDelContraPartida%1"_s.arg(2 * n));
        auto* limpa = new QPushButton(u"Limpar"_s, g);
        limpa->setObjectName(u"btnDelContraPartida%1"_s.arg(2 * n + 1));
        for (QPushButton* b : {exc, limpa})
            b->setAutoDefault(false);
        hb->addWidget(exc);
        hb->addWidget(limpa);
        hb->addStretch(1);
        gv->addLayout(hb);

        // The lambdas keep these widget pointers themselves.
        QLineEdit* e = entrada;
        QListWidget* l = lb;
        connect(loc, &QPushButton::clicked, this, Protege([this, e, filtro] { localizaContaLista(e, filtro); }));
        connect(add, &QPushButton::clicked, this, Protege([this, e, l] { adicionaContaLista(e, l); }));
        // Enter in the entry box adds the code here. keyPressEvent leaves these two boxes out, so
        // Enter does not also move focus.
        connect(e, &QLineEdit::returnPressed, this, Protege([this, e, l] { adicionaContaLista(e, l); }));
        // Deleting the selected items removes them from the list; with no selection, nothing
        // happens.
        connect(exc, &QPushButton::clicked, this, [l] { qDeleteAll(l->selectedItems()); });
        connect(limpa, &QPushButton::clicked, l, &QListWidget::clear);
        return g;
    };
    auto* vl = new QVBoxLayout;
    vl->addWidget(lista(u"Conta Remessa de Ouro/Ignoradas do caixa:"_s, 1, edContaRemessa, lbContaRemessa,
                        u"edContaRemessa"_s, u"lbContaRemessa"_s, u"L"_s));
    vl->addWidget(lista(u"Conta Cliente ignorado saldo geral"_s, 2, edContaExcluida, lbContaExcluida,
                        u"edContaExcluida"_s, u"lbContaExcluida"_s, u"C"_s));
    hc->addLayout(vl, 1);
    PageControl1->addTab(contas, u"Contas"_s);

    connect(btnGravar, &QPushButton::clicked, this, Protege([this] { btnGravarClick(); }));
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, Protege([this] { BitBtn1Click(); }));
    connect(Button1, &QPushButton::clicked, this, Protege([this] { Button1Click(); }));

    resize(900, 600);
    FormShow();
}

// Registers a check box together with the texts its column stores when checked and when unchecked.
// Its initial state stays false until FormShow reads the row.
QCheckBox* TFparametros::caixa(const QString& coluna, const QString& rotulo, const QString& marcado,
                               const QString& desmarcado) {
    auto* c = new QCheckBox(rotulo, this);
    c->setObjectName(coluna);
    caixas_.append({coluna, c, marcado, desmarcado, false});
    return c;
}

// The type picks the editor. Numero gets a price editor, Data a date editor, and the other types a
// plain box limited to the column's size in PARAMETROS. Conta boxes are then capped at 12
// characters.
QLineEdit* TFparametros::texto(const QString& coluna, TipoTexto tipo) {
    QLineEdit* e = nullptr;
    if (tipo == TipoTexto::Numero)
        e = new EditValor(TipoValor::Preco, this);
    else if (tipo == TipoTexto::Data)
        e = new EditData(this);
    else
        e = LimitaAoCampo(new QLineEdit(this), u"PARAMETROS"_s, coluna);
    e->setObjectName(coluna);
    if (tipo == TipoTexto::Formula)
        e->setAlignment(Qt::AlignRight);
    if (tipo == TipoTexto::Conta)
        e->setMaxLength(12);
    textos_.append({coluna, e, tipo, {}});
    return e;
}

// Finds the registered entry by its pointer. A field that texto() did not create is returned
// without a caption.
QLineEdit* TFparametros::rotula(QLineEdit* campo, const QString& rotulo) {
    for (Texto& t : textos_)
        if (t.campo == campo)
            t.rotulo = rotulo;
    return campo;
}

// Opens the parameters of the session's company. antes_ keeps the row as read, which is the
// baseline lePara compares against and Grava receives.
void TFparametros::FormShow() {
    PageControl1->setCurrentIndex(0);
    TDM& dm = DM();
    dm.AbreParametros(sessao().CodEmpresa);
    antes_ = dm.qrParametros;
    // A company without a row is shown the values a new row gets; "Gravar" inserts it.
    const Registro r = antes_.isEmpty() ? parametros::NovoRegistro(sessao().CodEmpresa) : antes_;

    for (Caixa& c : caixas_) {
        // `inicial` is what the box showed when read. lePara writes the column only when the box's
        // state differs from it.
        c.inicial = c.le ? c.le(r.texto(c.coluna)) : r.texto(c.coluna) == c.marcado;
        c.caixa->setChecked(c.inicial);
    }
    for (Texto& t : textos_) {
        // The initial value is kept as the shown text, so lePara compares text with text. A field
        // left alone is never parsed again.
        t.inicial = exibe(r.valor(t.coluna), Casas::Preco);
        t.campo->setText(t.inicial);
    }
    edPrecoFechamento->setText(exibe(r.valor(u"PRECO_FECHAMENTO"_s), Casas::Preco));
    // Clamped so the combo always gets a valid index: a stored 5 selects index 2 and a stored -1
    // selects index 0.
    casasInicial_ = int(qBound<qint64>(qint64(0), r.inteiro(u"QTDCASASFINOANALISE"_s), qint64(2)));
    cbCasasFino->setCurrentIndex(casasInicial_);

    lbContaRemessa->clear();
    lbContaRemessa->addItems(CodigosContaLista(r.texto(u"CONTA_REMESSSA_OURO"_s)));
    // The baseline is the joined form of what the list shows, not the raw stored text. A stored
    // value that only splits and rejoins differently therefore does not count as a change.
    remessaInicial_ = parametros::JuntaCodigos(itens(lbContaRemessa));
    lbContaExcluida->clear();
    lbContaExcluida->addItems(CodigosContaLista(r.texto(u"CONTA_CLIENTE_EXCLUIDA"_s)));
    excluidaInicial_ = parametros::JuntaCodigos(itens(lbContaExcluida));
}

// After the message, walks up from the field to the page of the tab widget that holds it, shows
// that page, then focuses and selects the field.
void TFparametros::recusa(QLineEdit* campo, const QString& mensagem) {
    MsgAtencao(mensagem, Titulo);
    for (QWidget* w = campo; w; w = w->parentWidget())
        if (PageControl1->indexOf(w) >= 0) {
            PageControl1->setCurrentWidget(w);
            break;
        }
    campo->setFocus();
    campo->selectAll();
}

// Writes into `r` only the columns whose field changed, and stops at the first invalid one with
// false. `r` may then be partly changed, and btnGravarClick discards it.
bool TFparametros::lePara(Registro& r) {
    for (const Caixa& c : caixas_)
        if (c.caixa->isChecked() != c.inicial)
            r.define(c.coluna, c.caixa->isChecked() ? c.marcado : c.desmarcado);
    for (const Texto& t : textos_) {
        // An empty date box still shows its separators.
        const auto* data = qobject_cast<const EditData*>(t.campo);
        const QString atual = data && data->vazio() ? QString() : t.campo->text().trimmed();
        // Both sides are trimmed, so spaces typed around an unchanged value are no change.
        if (atual == t.inicial.trimmed())
            continue;
        if (atual.isEmpty()) {
            // A field that was emptied stores null, whatever its type.
            r.define(t.coluna, db::Value{});
            continue;
        }
        switch (t.tipo) {
        case TipoTexto::Numero: {
            const auto v = ptbr::parseDecimal(atual);
            if (!v) {
                recusa(t.campo, t.rotulo + u": valor inválido, informe um número, por exemplo 1234,56."_s);
                return false;
            }
            // Zero and negative values are refused as well as text that does not parse.
            if (v->sign() <= 0) {
                recusa(t.campo, t.rotulo + u": valor inválido, deve ser maior que zero."_s);
                return false;
            }
            // The stored value is rounded to Casas::Preco places with RoundABNT.
            r.define(t.coluna, RoundABNT(*v, Casas::Preco));
            break;
        }
        case TipoTexto::Formula: {
            const auto v = ptbr::parseDecimal(atual);
            if (!v) {
                recusa(t.campo, t.rotulo + u": índice inválido, informe um número com vírgula decimal, "
                                           u"por exemplo 2307,454."_s);
                return false;
            }
            if (v->sign() <= 0) {
                recusa(t.campo, t.rotulo + u": índice inválido, deve ser maior que zero."_s);
                return false;
            }
            // An index is stored as text with the number of decimal places typed. "2307,454" has
            // scale 3 and keeps its three places.
            r.define(t.coluna, ptbr::formata(*v, v->scale(), false));
            break;
        }
        case TipoTexto::Data: {
            const auto d = ptbr::parseData(atual);
            if (!d) {
                recusa(t.campo, t.rotulo + u": data inválida, informe a data como dd/mm/aaaa."_s);
                return false;
            }
            r.define(t.coluna, *d);
            break;
        }
        case TipoTexto::Conta: {
            const auto c = parametros::CodigoConta(atual);
            if (!c) {
                recusa(t.campo,
                       t.rotulo + u": código de conta inválido, informe somente números (até 12 dígitos)."_s);
                return false;
            }
            r.define(t.coluna, *c);
            break;
        }
        }
    }
    // The selected index is stored as an integer, and only when it differs from the index FormShow
    // chose.
    if (cbCasasFino->currentIndex() != casasInicial_)
        r.define(u"QTDCASASFINOANALISE"_s, qint64(cbCasasFino->currentIndex()));
    const QString remessa = parametros::JuntaCodigos(itens(lbContaRemessa));
    // An emptied list stores null, not an empty text.
    if (remessa != remessaInicial_)
        r.define(u"CONTA_REMESSSA_OURO"_s, remessa.isEmpty() ? db::Value{} : db::Value(remessa));
    const QString excluida = parametros::JuntaCodigos(itens(lbContaExcluida));
    if (excluida != excluidaInicial_)
        r.define(u"CONTA_CLIENTE_EXCLUIDA"_s, excluida.isEmpty() ? db::Value{} : db::Value(excluida));
    return true;
}

void TFparametros::btnGravarClick() {
    // The new row starts from the row that was read, or from a new row when the company had none.
    // A refusal in lePara returns with the dialog still open.
    Registro depois = antes_.isEmpty() ? parametros::NovoRegistro(sessao().CodEmpresa) : antes_;
    if (!lePara(depois))
        return;
    try {
        parametros::Grava(DM(), antes_, depois);
    } catch (const std::exception& e) {
        // Any other failure is shown and the dialog stays open with what was typed.
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        MsgAtencao(TextoExcecao(e), u"Erro salvando dados"_s);
        return;
    }
    // The dialog closes only after Grava returned without an exception.
    accept();
}

void TFparametros::Button3Click() {
    reject();
}

void TFparametros::BitBtn1Click() {
    if (!Confirma(u"Remover definitivamente os lançamentos apagados desta empresa?"_s, Titulo))
        return;
    // The count of removed entries comes from parametros::LimpaContasApagadas and is shown to the
    // user.
    const int n = parametros::LimpaContasApagadas(DM(), sessao().CodEmpresa);
    mensagens().mostra(Mensagens::Icone::Informacao, TextoComUsuario(u"%1 lançamento(s) apagado(s) removido(s)."_s.arg(n)),
                       Titulo);
}

void TFparametros::Button1Click() {
    // The wait cursor is restored on both paths. A failure is rethrown to the Protege wrapper of
    // the button.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int n = 0;
    try {
        n = parametros::RefazHistoricos(DM());
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    mensagens().mostra(Mensagens::Icone::Informacao, TextoComUsuario(u"Históricos refeitos: %1."_s.arg(n)), Titulo);
}

// Does nothing when the search returns false. Otherwise the chosen code, read from
// sessao().PesqCodPessoa, goes into the field whose object name is the column.
void TFparametros::escolheConta(const QString& coluna, const QString& filtro) {
    if (!PesquisaPessoa(filtro))
        return;
    if (auto* e = findChild<QLineEdit*>(coluna))
        e->setText(sessao().PesqCodPessoa);
}

void TFparametros::localizaContaLista(QLineEdit* entrada, const QString& filtro) {
    if (PesquisaPessoa(filtro))
        entrada->setText(sessao().PesqCodPessoa);
}

// An entry that is only blank is ignored. The code is normalised by CodigoConta first, so the
// duplicate check compares normalised codes. A refused code stays selected in the entry for
// retyping.
void TFparametros::adicionaContaLista(QLineEdit* entrada, QListWidget* lista) {
    if (entrada->text().trimmed().isEmpty())
        return;
    const auto codigo = parametros::CodigoConta(entrada->text());
    if (!codigo) {
        MsgAtencao(u"Código de conta inválido: informe somente números (até 12 dígitos)."_s, Titulo);
        entrada->setFocus();
        entrada->selectAll();
        return;
    }
    if (itens(lista).contains(*codigo)) {
        MsgAtencao(u"A conta %1 já está na lista."_s.arg(*codigo), Titulo);
        entrada->setFocus();
        entrada->selectAll();
        return;
    }
    // After adding, the entry is cleared and keeps focus, ready for the next code.
    lista->addItem(*codigo);
    entrada->clear();
    entrada->setFocus();
}

// Only Enter or Return with no modifier is taken here. It is consumed, so QDialog's own handling
// of Enter never runs.
void TFparametros::keyPressEvent(QKeyEvent* e) {
    // Enter moves to the next field and presses a focused button (Escape leaves as "Sair").
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        // In a list's entry box Enter adds the code and stays there for the next one.
        QWidget* f = focusWidget();
        if (f != edContaRemessa && f != edContaExcluida)
            TeclaEnter(f);
        return;
    }
    QDialog::keyPressEvent(e);
}

// Action "actK003" opens this dialog. The routine "CarregaParametros" loads the parameters into
// the session through parametros::CarregaParametros.
void RegistraParametros() {
    TFprincipal::registraTela(u"actK003"_s, [](TFprincipal& p) -> QWidget* { return new TFparametros(&p); });
    TFprincipal::registraRotina(u"CarregaParametros"_s,
                                [](TFprincipal&) { parametros::CarregaParametros(DM(), sessao()); });
}
