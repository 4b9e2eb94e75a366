/*
 * Builds the filter, grid and total pages of screens. Free helpers make dates, totals, option
 * groups and buttons; KitPagina places them in a scroll area whose content is a vertical stack: a
 * filter bar grid (labels in row 0, controls in row 1, a column cursor that advances), grids,
 * real/fine total grids and a footer grid, the two grids created on first use. Controls put on the
 * bar get the page's Enter and Esc handling through one FiltroTeclasPadrao per page. Other helpers
 * give grid columns from a catalogue by field name, filter a MemDataSet from the "Localizar:" box,
 * save and restore page state and dates in the user's ini file, and prepare reports with page
 * variables.
 */
#include "core/ui/paginakit.h"

#include "core/formato.h"
#include "core/relatorios.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/imagensgrade.h"
#include "core/ui/teclasformulario.h"
#include "core/ui/urelatorio.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

void MostraValores(std::initializer_list<QLineEdit*> caixas, std::initializer_list<Decimal> valores,
                   const QString& mascara) {
    // Boxes and values pair by position under one mask; the assert checks the counts only in debug
    // builds.
    Q_ASSERT(caixas.size() == valores.size());
    const Decimal* v = valores.begin();
    for (QLineEdit* c : caixas)
        c->setText(ptbr::formataMascara(*v++, mascara));
}

QLineEdit* TotalPagina(const QString& nome, QWidget* pai, const QString& amostra) {
    QLineEdit* e = CampoTotal(nome, pai, 0);
    // The minimum width fits the sample text, so the widest expected total shows whole.
    e->setMinimumWidth(LarguraParaTexto(e, amostra));
    return e;
}

QLineEdit* TotalComTitulo(QGridLayout* g, int linha, int coluna, const QString& nome, const QString& titulo,
                          QWidget* pai, const QString& amostra) {
    QLineEdit* e = TotalPagina(nome, pai, amostra);
    // Title in row linha and box in row linha + 1, both in the given column.
    g->addWidget(new QLabel(titulo, pai), linha, coluna);
    g->addWidget(e, linha + 1, coluna);
    return e;
}

EditData* DataPagina(const QString& nome, QWidget* pai) {
    auto* d = new EditData(pai);
    d->setObjectName(nome);
    // The mask's blanks are as wide as digits in the fonts in use; a digit one wider keeps the
    // cursor from pushing the first digit out of sight.
    const int largura = LarguraParaTexto(d, QStringLiteral("00/00/00000"));
    d->setMinimumWidth(largura);
    // At most half as wide again as the mask needs.
    d->setMaximumWidth(largura + largura / 2);
    return d;
}

QGroupBox* OpcoesPagina(const QString& nome, const QString& titulo, std::initializer_list<OpcaoPagina> opcoes,
                        QWidget* pai) {
    auto* grupo = new QGroupBox(titulo, pai);
    grupo->setObjectName(nome);
    auto* l = new QHBoxLayout(grupo);
    for (const OpcaoPagina& o : opcoes) {
        auto* r = new QRadioButton(o.texto, grupo);
        if (!o.nome.isEmpty())
            r->setObjectName(o.nome);
        // The layout is empty only before the first button, so the first option starts checked.
        r->setChecked(l->isEmpty());
        l->addWidget(r);
        if (o.destino)
            *o.destino = r;
    }
    return grupo;
}

QPushButton* BotaoPagina(const QString& nome, const QString& texto, QWidget* pai) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    // The button never becomes the default on focus; Enter is left to the page's key filter.
    b->setAutoDefault(false);
    return b;
}

bool DatasValidas(QWidget* raiz) {
    if (!raiz)
        return true;
    for (EditData* d : raiz->findChildren<EditData*>())
        if (d->isEnabled() && !d->confere())
            return false;
    return true;
}

KitPagina::KitPagina(QWidget* pagina) : pagina_(pagina) {
    InstalaEnterNosBotoes();
    auto* fora = new QVBoxLayout(pagina);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea(pagina);
    rolagem->setObjectName(QStringLiteral("rolagemPagina"));
    rolagem->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, and scroll bars appear when the page is smaller
    // than it.
    rolagem->setWidgetResizable(true);
    // Tab skips the scroll area itself.
    rolagem->setFocusPolicy(Qt::NoFocus);
    fora->addWidget(rolagem);
    conteudo_ = new QWidget(rolagem);
    conteudo_->setObjectName(QStringLiteral("conteudoPagina"));
    rolagem->setWidget(conteudo_);
    raiz_ = new QVBoxLayout(conteudo_);
}

QGridLayout* KitPagina::filtros() {
    // Created on first use and appended to raiz_ then, so the bar's place on the page follows the
    // order of the first calls.
    if (!filtros_) {
        filtros_ = new QGridLayout;
        raiz_->addLayout(filtros_);
    }
    return filtros_;
}

namespace {

// A control of the bar, and the controls it holds (the options of a group, the boxes of the
// "Localizar:" stack), answer the page's default keys.
void TeclasDaBarra(QWidget* pagina, QWidget* w) {
    TeclasPadrao(pagina, {w});
    for (QWidget* f : w->findChildren<QWidget*>()) {
        bool parte = false; // the inner box of a list or a spin box: the keys are its owner's
        // Walks the parents from f up to and including w; a combo box or spin box among them marks
        // f as its inner part.
        for (QWidget* p = f->parentWidget(); p && !parte; p = p == w ? nullptr : p->parentWidget())
            parte = qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p);
        // Only tab-focusable children that are not inner parts get the filter; the combo box or
        // spin box itself already has it through w.
        if ((f->focusPolicy() & Qt::TabFocus) && !parte)
            TeclasPadrao(pagina, {f});
    }
}

} // namespace

void KitPagina::campo(const QString& rotulo, QWidget* w, int colunas) {
    auto* l = new QLabel(rotulo, pagina_);
    l->setBuddy(w);
    // Label in row 0 at the cursor, widget in row 1 spanning colunas. With the cursor at 2 and
    // colunas 3, the widget takes columns 2 to 4 and the next item starts at 5.
    filtros()->addWidget(l, 0, coluna_);
    filtros()->addWidget(w, 1, coluna_, 1, colunas);
    coluna_ += colunas;
    TeclasDaBarra(pagina_, w);
}

void KitPagina::item(QWidget* w, int colunas) {
    // No label: the row 0 cell above stays empty.
    filtros()->addWidget(w, 1, coluna_, 1, colunas);
    coluna_ += colunas;
    TeclasDaBarra(pagina_, w);
}

void KitPagina::itemAlto(QWidget* w) {
    // Spans both rows in a single column.
    filtros()->addWidget(w, 0, coluna_++, 2, 1);
    TeclasDaBarra(pagina_, w);
}

EditData* KitPagina::data(const QString& nome, const QString& rotulo) {
    EditData* d = DataPagina(nome, pagina_);
    campo(rotulo, d);
    return d;
}

QPushButton* KitPagina::botaoFiltro(const QString& nome, const QString& texto) {
    QPushButton* b = BotaoPagina(nome, texto, pagina_);
    item(b);
    return b;
}

void KitPagina::botoes(std::initializer_list<Botao> lista) {
    for (const Botao& b : lista) {
        QPushButton* w = botaoFiltro(b.nome, b.texto);
        if (b.destino)
            *b.destino = w;
    }
}

QGroupBox* KitPagina::opcoes(const QString& nome, const QString& titulo,
                             std::initializer_list<OpcaoPagina> lista) {
    QGroupBox* g = OpcoesPagina(nome, titulo, lista, pagina_);
    itemAlto(g);
    return g;
}

QCheckBox* KitPagina::whatsApp(const QString& nome, const QString& texto) {
    auto* c = new QCheckBox(texto, pagina_);
    c->setObjectName(nome);
    item(c);
    return c;
}

QPushButton* KitPagina::botaoEditar(const QString& nome, const QString& texto) {
    QPushButton* b = botaoFiltro(nome, texto);
    // Shown only when the session's user name is "ADMIN".
    b->setVisible(sessao().NomeUsuario == u"ADMIN");
    return b;
}

KitPagina::TipoMoeda KitPagina::tipoMoeda(const QString& nomeTipo, const QString& nomeMoeda) {
    TipoMoeda t;
    // An empty name skips that list, and its member keeps its default.
    if (!nomeTipo.isEmpty())
        t.tipo = lista(nomeTipo, QStringLiteral("Tipo"),
                       {QStringLiteral("Todos"), QStringLiteral("Credito"), QStringLiteral("Debito")});
    if (!nomeMoeda.isEmpty())
        t.moeda = lista(nomeMoeda, QStringLiteral("Moeda"),
                        {QStringLiteral("Todos"), QStringLiteral("Real"), QStringLiteral("Ouro")});
    return t;
}

KitPagina::Localiza KitPagina::localiza(const QString& rotulo) {
    Localiza l;
    // The stack holds the text box at index 0 and the date box at index 1; AjustaLocaliza picks
    // one.
    l.caixa = new QStackedWidget(pagina_);
    l.texto = new EditMaiusculo(pagina_);
    l.texto->setObjectName(QStringLiteral("elocTexto"));
    // A date of the kit: an impossible or partial date is refused ("Data inválida"), never
    // taken for no filter.
    l.data = new EditData(pagina_);
    l.data->setObjectName(QStringLiteral("elocData"));
    // What is typed here finds rows; it is saved nowhere.
    MarcaSemColuna(l.texto);
    MarcaSemColuna(l.data);
    l.caixa->addWidget(l.texto);
    l.caixa->addWidget(l.data);
    l.caixa->setMinimumWidth(110);
    // Capped at the text box's height, so the stack is no taller than one line.
    l.caixa->setMaximumHeight(l.texto->sizeHint().height());
    campo(rotulo, l.caixa);
    return l;
}

KitPagina::Conta KitPagina::conta(const QString& rotulo, const QString& nomeCodigo, const QString& nomeNome,
                                  int larguraCodigo) {
    Conta c;
    c.codigo = new QLineEdit(pagina_);
    c.codigo->setObjectName(nomeCodigo);
    c.codigo->setMaximumWidth(larguraCodigo);
    MarcaSemColuna(c.codigo); // a code to look up, saved nowhere
    campo(rotulo, c.codigo);
    c.nome = new QLineEdit(pagina_);
    c.nome->setObjectName(nomeNome);
    // The name box is read-only and out of the Tab chain.
    c.nome->setReadOnly(true);
    c.nome->setFocusPolicy(Qt::NoFocus);
    c.nome->setMinimumWidth(150); // grows with the room left; the bar must fit 1366 px
    MostraInicio(c.nome);
    item(c.nome);
    return c;
}

QComboBox* KitPagina::lista(const QString& nome, const QString& rotulo, const QStringList& itens) {
    auto* c = new QComboBox(pagina_);
    c->setObjectName(nome);
    c->addItems(itens);
    campo(rotulo, c);
    return c;
}

void KitPagina::fechaFiltros() {
    // The stretch goes to the column after the last item, so the items stay packed to the left; it
    // belongs after the last item is added.
    filtros()->setColumnStretch(coluna_, 1);
}

TGradeDados* KitPagina::grade(const QString& nome) {
    auto* g = new TGradeDados(pagina_);
    g->setObjectName(nome);
    // Stretch 1 gives the grid the spare height.
    raiz_->addWidget(g, 1);
    return g;
}

QLineEdit* KitPagina::total(const QString& nome, const QString& amostra) {
    return TotalPagina(nome, pagina_, amostra);
}

QGridLayout* KitPagina::rodape() {
    if (!rodape_) {
        rodape_ = new QGridLayout;
        raiz_->addLayout(rodape_);
    }
    return rodape_;
}

QLineEdit* KitPagina::totalRodape(const QString& nome, const QString& titulo, const QString& amostra) {
    // Each footer total takes the next column, title in row 0 and box in row 1.
    return TotalComTitulo(rodape(), 0, colunaRodape_++, nome, titulo, pagina_, amostra);
}

void KitPagina::fechaRodape() {
    rodape()->setColumnStretch(colunaRodape_, 1);
}

KitPagina::TotaisRealFino KitPagina::totaisRealFino(const QStringList& titulos, const QStringList& nomes) {
    QStringList r, f;
    for (const QString& n : nomes) {
        // A name "Saldo" gives the boxes "eSaldoR" and "eSaldoF".
        r << QStringLiteral("e") + n + QStringLiteral("R");
        f << QStringLiteral("e") + n + QStringLiteral("F");
    }
    return totaisRealFino(titulos, r, f);
}

KitPagina::TotaisRealFino KitPagina::totaisRealFino(const QStringList& titulos, const QStringList& nomesReais,
                                                    const QStringList& nomesFinos, const QString& rotuloPrimeira) {
    TotaisRealFino t;
    t.layout = new QGridLayout;
    raiz_->addLayout(t.layout);
    // Column 0 holds the row labels; title i goes in row 0 at column i + 1, its real box in row 1
    // and its fine box in row 2.
    t.layout->addWidget(new QLabel(rotuloPrimeira, pagina_), 1, 0);
    t.layout->addWidget(new QLabel(QStringLiteral("Fino:"), pagina_), 2, 0);
    for (int i = 0; i < titulos.size(); ++i) {
        t.layout->addWidget(new QLabel(titulos[i], pagina_), 0, i + 1);
        // With fewer names than titles, value(i) gives an empty object name. The widths come from
        // the samples, so amostrasRealFino comes before this.
        t.reais << total(nomesReais.value(i), amostraReal_);
        t.finos << total(nomesFinos.value(i), amostraFino_);
        t.layout->addWidget(t.reais.last(), 1, i + 1);
        t.layout->addWidget(t.finos.last(), 2, i + 1);
    }
    return t;
}

void KitPagina::amostrasRealFino(const QString& real, const QString& fino) {
    amostraReal_ = real;
    amostraFino_ = fino;
}

void KitPagina::TotaisRealFino::atribui(std::initializer_list<QLineEdit**> r,
                                        std::initializer_list<QLineEdit**> f) const {
    int i = 0;
    // Pointers get the boxes in order; one past the last box gets nullptr from QList::value.
    for (QLineEdit** p : r)
        *p = reais.value(i++);
    i = 0;
    for (QLineEdit** p : f)
        *p = finos.value(i++);
}

// Same order as NomesSaldo, for pairing in totaisRealFino.
QStringList TitulosSaldo() {
    return {QStringLiteral("Saldo anterior:"), QStringLiteral("Debitos:"), QStringLiteral("Creditos:"),
            QStringLiteral("Saldo:")};
}

QStringList NomesSaldo() {
    return {QStringLiteral("SaldoAnterior"), QStringLiteral("Debitos"), QStringLiteral("Creditos"),
            QStringLiteral("Saldo")};
}

void KitPagina::focoInicial(QWidget* w) {
    // Focusing the page focuses w.
    pagina_->setFocusProxy(w);
}

bool KitPagina::datasValidas() const {
    return DatasValidas(pagina_);
}

bool CampoEhData(const MemDataSet& ds, const QString& campo) {
    const int c = ds.indiceCampo(campo);
    // Date-and-time fields count as dates too.
    return c >= 0 && (ds.campo(c).tipo == TipoCampo::Data || ds.campo(c).tipo == TipoCampo::DataHora);
}

void AjustaLocaliza(QStackedWidget* caixa, const MemDataSet& ds, const QString& campo) {
    // KitPagina::localiza stacks the text box first, the date box second.
    caixa->setCurrentIndex(CampoEhData(ds, campo) ? 1 : 0);
}

QString FiltraLocaliza(MemDataSet& ds, const QString& campo, bool caixaData, const QString& texto,
                       const QString& data) {
    // The filter is dropped first, so every call starts unfiltered and each early return leaves no
    // filter.
    ds.removeFiltro();
    const int c = ds.indiceCampo(campo);
    // An unknown field or a dataset with no rows gives an empty string and no filter.
    if (c < 0 || ds.totalRegistros() == 0)
        return {};
    QString filtro = texto;
    if (caixaData) {
        QString digitos = data;
        // Only the digits are kept: "dd/mm/yyyy" becomes 8 digits read as ddMMyyyy and rewritten
        // as ISO yyyy-MM-dd. Fewer digits or an impossible day gives an empty filter.
        digitos.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        const QDate d = QDate::fromString(digitos, QStringLiteral("ddMMyyyy"));
        filtro = digitos.size() == 8 && d.isValid() ? d.toString(Qt::ISODate) : QString();
    }
    if (filtro.isEmpty())
        return {};
    ds.filtra(c, filtro);
    // The applied text comes back, so the caller can tell a filter from none.
    return filtro;
}

namespace {

const QString Dinheiro = QStringLiteral("#,##0.00");
const QString ValorAnalise = QStringLiteral(",#0.00");

// Money and weight columns hold up to 9 integer digits by default.
constexpr int DigitosColunaValor = 9;

ColunaGrade valor(ColunaGrade c) {
    // The catalogue's money and weight columns get this minimum; ColunasLancamento keeps it under
    // a page's own entry.
    c.digitosInteiros = DigitosColunaValor;
    return c;
}

QHash<QString, ColunaGrade> catalogoColunas() {
    using namespace ImagensGrade;
    QHash<QString, ColunaGrade> c;
    // Keyed by field name; a later entry with the same name replaces an earlier one.
    const auto poe = [&c](ColunaGrade col) { c.insert(col.campo, std::move(col)); };
    // The posting's kind, currency, transfer and reversal, as pictures.
    poe(ColunaGrade::icone(QStringLiteral("TIPO1"), tipo1()));
    poe(ColunaGrade::icone(QStringLiteral("TIPO2"), tipo2()));
    poe(ColunaGrade::icone(QStringLiteral("TRANSFERENCIA"), transferencia()));
    // Titled "?"; the other icon columns get a blank title from icone.
    poe(ColunaGrade::icone(QStringLiteral("ESTORNADO"), estornado(), QStringLiteral("?")));
    // Dates, times, who and which row.
    poe({QStringLiteral("DATA"), QStringLiteral("Data"), 80});
    poe({QStringLiteral("DATADIGITACAO"), QStringLiteral("Data Dig."), 80});
    poe({QStringLiteral("HORARIO"), QStringLiteral("Horário"), 70});
    poe({QStringLiteral("HORA"), QStringLiteral("Horário"), 70});
    poe({QStringLiteral("USUARIO"), QStringLiteral("Usuário"), 90});
    poe({QStringLiteral("IDCONTA"), QStringLiteral("ID"), 70});
    // Texts and accounts.
    poe({QStringLiteral("HISTORICO"), QStringLiteral("Histórico"), 240});
    poe({QStringLiteral("LOOKHISTORICO"), QStringLiteral("Histórico"), 240});
    poe({QStringLiteral("ORIGEM_CONTA"), QStringLiteral("Origem/Destino"), 200});
    poe({QStringLiteral("LOOKTIPO4"), QStringLiteral("Caixa"), 70});
    poe({QStringLiteral("LOOKOPERACAO"), QStringLiteral("OPE"), 50});
    poe({QStringLiteral("CODIGO"), QStringLiteral("Código"), 60});
    poe({QStringLiteral("CODPESSOA"), QStringLiteral("Código"), 70});
    poe({QStringLiteral("NOME"), QStringLiteral("Nome"), 260});
    poe({QStringLiteral("CLIENTE"), QStringLiteral("Cliente"), 150});
    poe({QStringLiteral("GARIMPO"), QStringLiteral("Garimpo"), 120});
    // Money.
    for (const auto& [campo, titulo] : {std::pair{"CREDITO", "Crédito"}, {"CREDITOR", "Crédito"}, {"CREDITOS", "Crédito"},
                                        {"DEBITO", "Débito"}, {"DEBITOR", "Débito"}, {"DEBITOS", "Débito"},
                                        {"VALOR", "Valor"}})
        poe(valor({QString::fromLatin1(campo), QString::fromUtf8(titulo), 90, Dinheiro}));
    poe(valor({QStringLiteral("TAXA"), QStringLiteral("Taxa"), 70, Dinheiro}));
    poe(valor({QStringLiteral("TOTAL"), QStringLiteral("Total"), 100, Dinheiro}));
    poe(valor({QStringLiteral("SALDOREAL"), QStringLiteral("Saldo Real"), 120, Dinheiro}));
    poe(valor({QStringLiteral("SALDOFINO"), QStringLiteral("Saldo Ouro"), 120, Dinheiro}));
    // Gold: weights, purity, price per thousandth, running subtotals.
    poe(valor({QStringLiteral("FINO"), QStringLiteral("Fino"), 80, Dinheiro}));
    poe(valor({QStringLiteral("BRUTO"), QStringLiteral("Bruto"), 80, Dinheiro}));
    // Masked but not passed through valor, so no minimum width from digits.
    poe({QStringLiteral("MIL"), QStringLiteral("Mil"), 70, Dinheiro});
    poe({QStringLiteral("TEOR"), QStringLiteral("Teor"), 60, Dinheiro});
    for (const char* campo : {"SUBTOTALR", "SUBTOTAL", "SUBTOTALGERALR"})
        poe(valor({QString::fromLatin1(campo), QStringLiteral("Sub-Total Real"), 100, Dinheiro}));
    for (const char* campo : {"SUBTOTALO", "SUBTOTALF", "SUBTOTALGERALF"})
        poe(valor({QString::fromLatin1(campo), QStringLiteral("Sub-Total Fino"), 100, Dinheiro}));
    // The assays.
    poe(valor({QStringLiteral("PESOREAL"), QStringLiteral("P. Real"), 70, Dinheiro}));
    // No mask, so the field type's default format applies.
    poe(valor({QStringLiteral("PESOFINO"), QStringLiteral("Peso Fino"), 80}));
    poe({QStringLiteral("PRECOMIL"), QStringLiteral("Preço Mil"), 80, ValorAnalise});
    poe({QStringLiteral("PRECOGRAMA"), QStringLiteral("Preço Grama"), 80, ValorAnalise});
    poe({QStringLiteral("PRECOFINO"), QStringLiteral("Preço Fino"), 80, ValorAnalise});
    poe(valor({QStringLiteral("TOTALPAGO"), QStringLiteral("Total Pago"), 90, ValorAnalise}));
    poe(valor({QStringLiteral("TOTALINFORMADO"), QStringLiteral("Informado"), 90, ValorAnalise}));
    return c;
}

class FiltroTeclasPadrao : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Only key presses on widgets are looked at; every other event passes.
        if (e->type() != QEvent::KeyPress || !o->isWidgetType())
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // Any modifier but the keypad lets the key through, so keypad Enter counts while
        // Shift+Enter does not.
        if (k->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            return TeclaEnter(w);
        if (k->key() == Qt::Key_Escape) {
            MoveFoco(w, false);
            // Esc is always consumed.
            return true;
        }
        return false;
    }
};

} // namespace

ColunaGrade ColunaLancamento(const QString& campo) {
    // Built once on the first call. An unknown field gives a plain ColunaGrade: empty title, width
    // 64, no mask.
    static const QHash<QString, ColunaGrade> catalogo = catalogoColunas();
    return catalogo.value(campo, ColunaGrade(campo));
}

QList<ColunaGrade> ColunasLancamento(const QStringList& campos, const QHash<QString, QString>& titulos,
                                     const QList<ColunaGrade>& proprias) {
    QList<ColunaGrade> r;
    r.reserve(campos.size());
    for (const QString& campo : campos) {
        ColunaGrade c = ColunaLancamento(campo);
        // A page's own entry replaces the catalogue's, and with several matches the last wins.
        // Only digitosInteiros keeps the larger value: catalogue 9 and page 0 give 9, page 12
        // gives 12.
        for (const ColunaGrade& p : proprias)
            if (p.campo == campo) {
                // A page's own entry keeps the catalogue's room for the widest value.
                const int digitos = c.digitosInteiros;
                c = p;
                c.digitosInteiros = std::max(c.digitosInteiros, digitos);
            }
        // The title map is applied last, so it also overrides a page's own entry.
        if (const auto t = titulos.constFind(campo); t != titulos.cend())
            c.titulo = *t;
        r << c;
    }
    return r;
}

void TeclasPadrao(QWidget* pagina, std::initializer_list<QWidget*> campos) {
    InstalaEnterNosBotoes();
    // One filter a page, found again by its name.
    const QString nome = QStringLiteral("teclasPadraoPagina");
    // The filter is a direct child of the page named "teclasPadraoPagina", so repeated calls reuse
    // it.
    QObject* filtro = pagina->findChild<QObject*>(nome, Qt::FindDirectChildrenOnly);
    if (!filtro) {
        // Parented to the page, so it is deleted with the page.
        filtro = new FiltroTeclasPadrao(pagina);
        filtro->setObjectName(nome);
    }
    for (QWidget* w : campos)
        w->installEventFilter(filtro);
}

void OrdemTab(std::initializer_list<QWidget*> campos) {
    // Links consecutive widgets; fewer than two widgets set nothing.
    QWidget* anterior = nullptr;
    for (QWidget* w : campos) {
        if (anterior)
            QWidget::setTabOrder(anterior, w);
        anterior = w;
    }
}

void FiltraTeclas(QObject* filtro, std::initializer_list<QWidget*> campos) {
    for (QWidget* w : campos)
        w->installEventFilter(filtro);
}

void RestauraPagina(TGradeDados* grade, const EstadoPagina& e, const QString& campoPadrao, bool restauraDirecao) {
    // The column file loads first, then the grid state, then the dates from the same section.
    if (!e.arquivoGrade.isEmpty())
        CarregaColunasGrid(grade, e.arquivoGrade);
    RestauraEstadoGrade(grade, e.secao, campoPadrao, restauraDirecao);
    RestauraDatas(e.secao, e.datas);
}

void RestauraDatas(const QString& secao, const QList<EditData*>& datas) {
    const QString arquivo = sessao().ArquivoIniUsuario;
    for (EditData* d : datas)
        d->defineData(LeIniData(secao, arquivo, d->objectName()));
}

void GravaDatas(const QString& secao, const QList<EditData*>& datas) {
    const QString arquivo = sessao().ArquivoIniUsuario;
    for (EditData* d : datas)
        GravaIniData(secao, arquivo, d->objectName(), d->data());
}

void GravaPagina(TGradeDados* grade, const EstadoPagina& e, QVariantMap filtros) {
    // Each date goes into the map under its box's object name, over any same-named key the caller
    // passed.
    for (EditData* d : e.datas)
        filtros.insert(d->objectName(), d->data());
    GravaEstadoGrade(grade, e.secao, filtros);
    if (e.arquivoGrade.isEmpty())
        return;
    // The grid state is already written; a failure saving the column file is only logged.
    try {
        SalvaColunasGrid(grade, e.arquivoGrade);
    } catch (const std::exception& ex) {
        qWarning("%s", ex.what());
    }
}

void DefineVariaveis(Report& r, VariaveisPagina variaveis) {
    // The report's own variables are tried first, then the page's, by trimmed name ignoring case;
    // the first match wins, and no match gives nullopt.
    r.setValueHandler([variaveis = std::move(variaveis)](const QString& n) -> std::optional<QVariant> {
        QVariant v;
        if (ValorVariavelRelatorio(n, v))
            return v;
        for (const auto& [nome, valor] : variaveis)
            if (n.trimmed().compare(nome, Qt::CaseInsensitive) == 0)
                return valor;
        return std::nullopt;
    });
}

RelatorioPagina& RelatorioPagina::dados(const QString& nome, const MemDataSet& ds) {
    // The vector owns the dataset adapter and the report gets a reference to it; it is reloaded
    // once, when added.
    dados_.push_back(std::make_unique<RelatorioMemDataSet>(nome, ds));
    dados_.back()->recarrega();
    r_.addDataset(*dados_.back());
    return *this;
}

RelatorioPagina& RelatorioPagina::variaveis(VariaveisPagina v) {
    variaveis_ = std::move(v);
    return *this;
}

bool RelatorioPagina::imprime(const QString& layout, bool designer, const QString& arquivoPdf, bool somentePdf) {
    // Variables are installed at print time, so a variaveis() call made after dados() still
    // counts.
    DefineVariaveis(r_, variaveis_);
    return ImprimeRelatorio(r_, layout, designer, arquivoPdf, somentePdf);
}

QString RelatorioPagina::pdf(const QString& nome, bool gera, bool editar, const QString& arquivoPdf) {
    // An explicit file name is returned as given, as is the empty name when no PDF is generated or
    // the layout is being edited; otherwise the name goes into the session's PDF folder through
    // NomeArquivoPDF.
    if (!arquivoPdf.isEmpty() || !gera || editar)
        return arquivoPdf;
    return NomeArquivoPDF(sessao().PastaPDF + u'/' + nome);
}

void IniciaPagina(QWidget* pagina, const QString& nome, const QString& titulo) {
    pagina->setObjectName(nome);
    pagina->setWindowTitle(titulo);
    // Closing the page deletes it.
    pagina->setAttribute(Qt::WA_DeleteOnClose);
}
