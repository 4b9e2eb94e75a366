#pragma once
// The kit of the search and report pages (the screens the main window opens as tab pages). A page
// builds its filter bar, search box, grid, footer totals and button row through KitPagina, so
// sizes, the focus on open and the date check before a search are decided here once:
//
//   KitPagina kit(this);                       // scroll area + content; `this` stays the page
//   datacaixa = kit.data("datacaixa", "Data Inicial:");
//   caixa = kit.localiza();                    // "Localizar:" text / date box
//   kit.botoes({{&bPesquisar, "bPesquisar", "Pesquisar"}, {&bSair, "bSair", "Sair"}});
//   kit.fechaFiltros();
//   Grid = kit.grade("Grid");
//   Grid->defineDados(&ds, ColunasLancamento({"DATA", "HISTORICO", "VALOR"}));
//   eTotal = kit.total("eTotal");              // wide enough for the widest amount
//   kit.focoInicial(datacaixa);                // the page's focus proxy
//   ...
//   if (!kit.datasValidas()) return;           // before every search or print
//
// The page never asks for more room than its content's smallest sensible size inside a scroll
// area: a content wider or taller than the main window scrolls inside the page, so opening a page
// never grows the main window.

#include "core/report/reportengine.h"
#include "core/report/reportmemdataset.h"
#include "core/ui/campos.h"
#include "core/ui/modelotabela.h"

#include <memory>
#include <vector>

#include <QCloseEvent>
#include <QHash>
#include <QShowEvent>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <initializer_list>

class EditData;
class EditMaiusculo;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QObject;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;
class TGradeDados;

// The widest amount a footer total shows (13 integer digits of NUMERIC(15,2), sign, separators):
// every total box is sized for it, in the mask the page shows it through.
inline const QString AmostraTotal = QStringLiteral(" -9.999.999.999.999,99"); // MascaraTotalReal: " -2,00"
inline const QString AmostraTotalReais = QStringLiteral("-R$ 9.999.999.999.999,99");
inline const QString AmostraTotalFino = QStringLiteral("-KG 9.999.999.999.999,99");

// The footers' masks: money without the currency sign, fine gold and weights in kilos.
inline const QString MascaraTotalReal = QStringLiteral(" ,0.00");
inline const QString MascaraTotalFino = QStringLiteral("KG ,0.00;-KG ,0.00");

// Each box of `caixas` shows the amount of `valores` in the same place, through `mascara`.
void MostraValores(std::initializer_list<QLineEdit*> caixas, std::initializer_list<Decimal> valores,
                   const QString& mascara);

// A footer total (CampoTotal) wide enough for `amostra`.
QLineEdit* TotalPagina(const QString& nome, QWidget* pai, const QString& amostra = AmostraTotal);

// A total under its title in `g`: the title at (linha, coluna), the box below it.
QLineEdit* TotalComTitulo(QGridLayout* g, int linha, int coluna, const QString& nome, const QString& titulo,
                          QWidget* pai, const QString& amostra = AmostraTotal);

// A date box of a filter bar, wide enough for "00/00/0000".
EditData* DataPagina(const QString& nome, QWidget* pai);

// One option of a framed group (OpcoesPagina), handed to its member; named when `nome` is given.
struct OpcaoPagina {
    QRadioButton** destino = nullptr;
    QString texto;
    QString nome{};
};

// A framed row of exclusive options under `titulo`, named `nome`; the first option starts chosen.
QGroupBox* OpcoesPagina(const QString& nome, const QString& titulo, std::initializer_list<OpcaoPagina> opcoes,
                        QWidget* pai);

// A button of a page: named, never the default of a dialog (Enter belongs to the focused field).
QPushButton* BotaoPagina(const QString& nome, const QString& texto, QWidget* pai);

// True when every enabled date box below `raiz` holds a date or nothing. Otherwise the first box
// holding something that is no date gets "Data inválida" (caption "Atenção"), the focus and its
// text selected, and the answer is false: a search or a print never runs with a date it ignored.
bool DatasValidas(QWidget* raiz);

// The opening of a page, decided once: its first show runs its FormShow (the dates and the focus
// it opens with); a later show (its tab chosen again) leaves it as the user left it.
template <class Base>
class PaginaAbrivel : public Base {
public:
    using Base::Base;

protected:
    virtual void FormShow() {}
    bool foiMostrada() const { return mostrada_; }
    void showEvent(QShowEvent* e) override {
        Base::showEvent(e);
        if (mostrada_)
            return;
        mostrada_ = true;
        FormShow();
    }

private:
    bool mostrada_ = false;
};

// The closing of a page, decided once: closing it (its "Sair", the tab's close button, the end of
// the program) or destroying it runs its FormClose (saving its state) exactly once. A page's
// destructor calls fechaPagina().
template <class Base>
class PaginaFechavel : public PaginaAbrivel<Base> {
public:
    using PaginaAbrivel<Base>::PaginaAbrivel;

protected:
    virtual void FormClose() = 0;
    void fechaPagina() {
        if (fechado_)
            return;
        fechado_ = true;
        FormClose();
    }
    void closeEvent(QCloseEvent* e) override {
        fechaPagina();
        Base::closeEvent(e);
    }

private:
    bool fechado_ = false;
};

class KitPagina {
public:
    // Lays `pagina` out: a frameless scroll area filling it, the content inside.
    explicit KitPagina(QWidget* pagina);

    QWidget* pagina() const { return pagina_; }
    QWidget* conteudo() const { return conteudo_; }
    QVBoxLayout* raiz() const { return raiz_; }

    // ---- The filter bar: labelled fields in a row, the label above its field. Every control put
    // in the bar (and the options or boxes it holds) answers the page's default keys (TeclasPadrao).
    QGridLayout* filtros();
    // Adds `w` under the label `rotulo` (the label's buddy), `colunas` columns wide.
    void campo(const QString& rotulo, QWidget* w, int colunas = 1);
    // Adds `w` in the field row without a label (a name box beside its code, a check box, a button).
    void item(QWidget* w, int colunas = 1);
    // Adds `w` over both rows (a group of options).
    void itemAlto(QWidget* w);
    // A date box under `rotulo`.
    EditData* data(const QString& nome, const QString& rotulo);
    // A page button in the field row.
    QPushButton* botaoFiltro(const QString& nome, const QString& texto);
    // The page's button row, in order, each button handed to its member:
    //   kit.botoes({{&bPesquisar, "bPesquisar", "Pesquisar"}, {&bSair, "bSair", "Sair"}});
    struct Botao {
        QPushButton** destino = nullptr;
        QString nome;
        QString texto;
    };
    void botoes(std::initializer_list<Botao> lista);
    // The report options of the row: "Enviar WhatsApp?" (the report goes out as a PDF by WhatsApp)
    // and the layout editor's button, shown to ADMIN only.
    QCheckBox* whatsApp(const QString& nome, const QString& texto = QStringLiteral("Enviar WhatsApp?"));
    QPushButton* botaoEditar(const QString& nome, const QString& texto = QStringLiteral("Editar Layout"));
    // A group of options (OpcoesPagina) over both rows of the bar.
    QGroupBox* opcoes(const QString& nome, const QString& titulo, std::initializer_list<OpcaoPagina> lista);
    // The "Tipo" (Todos, Credito, Debito) and "Moeda" (Todos, Real, Ouro) lists of the posting
    // searches; an empty name leaves that list out.
    struct TipoMoeda {
        QComboBox* tipo = nullptr;
        QComboBox* moeda = nullptr;
    };
    TipoMoeda tipoMoeda(const QString& nomeTipo = QStringLiteral("cbTipo"),
                        const QString& nomeMoeda = QStringLiteral("cbMoeda"));
    // The "Localizar:" box: upper-case text, or a date while the sort column is a date.
    struct Localiza {
        QStackedWidget* caixa = nullptr;
        EditMaiusculo* texto = nullptr;
        EditData* data = nullptr;
    };
    Localiza localiza(const QString& rotulo = QStringLiteral("Localizar:"));
    // An account: its code box under `rotulo` and the read-only name box beside it.
    struct Conta {
        QLineEdit* codigo = nullptr;
        QLineEdit* nome = nullptr;
    };
    Conta conta(const QString& rotulo, const QString& nomeCodigo, const QString& nomeNome, int larguraCodigo = 80);
    // A drop-down list of fixed texts under `rotulo`.
    QComboBox* lista(const QString& nome, const QString& rotulo, const QStringList& itens);
    // Ends the bar: the room left stays at its right.
    void fechaFiltros();

    // ---- The grid, taking the room left.
    TGradeDados* grade(const QString& nome);

    // ---- A footer total (see TotalPagina).
    QLineEdit* total(const QString& nome, const QString& amostra = AmostraTotal);
    // A footer row of totals, each under its title (the row is added below the grid on first use);
    // `fechaRodape` leaves the room at its right.
    QLineEdit* totalRodape(const QString& nome, const QString& titulo, const QString& amostra = AmostraTotal);
    QGridLayout* rodape();
    void fechaRodape();
    // The footer of the account pages: a row of titles over two rows of totals, "Real:" and
    // "Fino:"; the boxes are named "e" + name + "R" / "F". The layout is added below the grid and
    // its further columns stay free for the page.
    struct TotaisRealFino {
        QGridLayout* layout = nullptr;
        QList<QLineEdit*> reais;
        QList<QLineEdit*> finos;
        // Hands the boxes to the page's members, in the order of the titles.
        void atribui(std::initializer_list<QLineEdit**> r, std::initializer_list<QLineEdit**> f) const;
    };
    TotaisRealFino totaisRealFino(const QStringList& titulos, const QStringList& nomes);
    // The widest texts the two rows' boxes are sized for (by default AmostraTotal for the first
    // row, AmostraTotalFino for "Fino:"); set before totaisRealFino when the page's masks differ.
    void amostrasRealFino(const QString& real, const QString& fino);
    // The same with each box's whole name.
    TotaisRealFino totaisRealFino(const QStringList& titulos, const QStringList& nomesReais,
                                  const QStringList& nomesFinos, const QString& rotuloPrimeira = QStringLiteral("Real:"));

    // ---- The widget that takes the focus when the page opens (the page's focus proxy).
    void focoInicial(QWidget* w);

    // ---- DatasValidas over the page.
    bool datasValidas() const;

private:
    QWidget* pagina_;
    QWidget* conteudo_;
    QVBoxLayout* raiz_;
    QGridLayout* filtros_ = nullptr;
    int coluna_ = 0;
    QGridLayout* rodape_ = nullptr;
    int colunaRodape_ = 0;
    QString amostraReal_ = AmostraTotal;
    QString amostraFino_ = AmostraTotalFino;
};

// The balance footer of the account pages: "Saldo anterior:", "Debitos:", "Creditos:", "Saldo:",
// and the box names that go with them.
QStringList TitulosSaldo();
QStringList NomesSaldo();

// ---- The "Localizar:" box against the grid's rows: the box fits the sort column (a date box for a
// date column, the text box otherwise), and what it shows filters the loaded rows on that column.
// True when `campo` of `ds` holds dates.
bool CampoEhData(const MemDataSet& ds, const QString& campo);
// Shows in the "Localizar:" box of KitPagina::localiza the box that fits `campo` of `ds`: the date
// box for a date column, the text box otherwise. Called on opening and after every search.
void AjustaLocaliza(QStackedWidget* caixa, const MemDataSet& ds, const QString& campo);
// Filters `ds` on `campo` by `texto` (from the text box) or by the date of `data` (from the date box,
// only once it holds a whole date): the rows are first unfiltered. Returns the filter applied ("" none).
QString FiltraLocaliza(MemDataSet& ds, const QString& campo, bool caixaData, const QString& texto,
                       const QString& data);

// ---- The columns of the posting grids, decided once: each usual field of the ledger and of the
// assays has one caption, width, format (and icons) here. A page lists its fields in order;
// `titulos` renames a field's column where the page calls it otherwise, and `proprias` replaces a
// field's whole entry (or adds a field the catalogue does not know). A field known nowhere shows
// under its own name.
ColunaGrade ColunaLancamento(const QString& campo);
QList<ColunaGrade> ColunasLancamento(const QStringList& campos, const QHash<QString, QString>& titulos = {},
                                     const QList<ColunaGrade>& proprias = {});

// ---- The keys of a page's filter bar and button row, decided once: Enter on a button runs it (as
// a click), Enter on any other control moves to the next one (TeclaEnter), Esc moves back to the
// previous one. The kit installs them on the bar's controls; a page adds the controls it places
// itself.
// Install it before the page's own filter (FiltraTeclas): the page's filter runs first and keeps
// its special cases (a code looked up, the first field closing the page) by answering true.
void TeclasPadrao(QWidget* pagina, std::initializer_list<QWidget*> campos);

// The Tab order of `campos`, in the order given.
void OrdemTab(std::initializer_list<QWidget*> campos);
// Installs `filtro` as the event filter of every widget of `campos` (the page's key rules).
void FiltraTeclas(QObject* filtro, std::initializer_list<QWidget*> campos);

// ---- The page's state in the user's files: the grid's columns (`arquivoGrade`) and, in section
// `secao`, the sort state and the date boxes (each under its object name).
struct EstadoPagina {
    QString secao;
    QString arquivoGrade;
    QList<EditData*> datas;
};
// Loads the grid's columns, the sort state (RestauraEstadoGrade) and the saved dates.
void RestauraPagina(TGradeDados* grade, const EstadoPagina& e, const QString& campoPadrao, bool restauraDirecao);
// Writes the sort state, the dates plus `filtros`, and the grid's columns; a failure to write the
// columns is logged, never stops the page closing.
void GravaPagina(TGradeDados* grade, const EstadoPagina& e, QVariantMap filtros = {});
// Only the date boxes, each under its object name in `secao`, for pages that keep no sort state; a
// date never saved reads as today.
void RestauraDatas(const QString& secao, const QList<EditData*>& datas);
void GravaDatas(const QString& secao, const QList<EditData*>& datas);

// ---- The report variables a page hands to its layout: the system variables first, then these
// names (any case).
using VariaveisPagina = QList<QPair<QString, QVariant>>;
void DefineVariaveis(Report& r, VariaveisPagina variaveis);

// A page's report: its datasets, each under the name its layout uses, and its variables.
//
//   RelatorioPagina rel;
//   rel.dados("sqlconta", linhas).variaveis({{"NomeRel", titulo}, {"DataIni", inicio}});
//   rel.imprime("extratogeralclientes.lrf", editar, pdf, somentePdf);
class RelatorioPagina {
public:
    // Adds `ds` as dataset `nome`, its rows as they stand now.
    RelatorioPagina& dados(const QString& nome, const MemDataSet& ds);
    RelatorioPagina& variaveis(VariaveisPagina v);
    Report& report() { return r_; }
    // ImprimeRelatorio with the variables handed in.
    bool imprime(const QString& layout, bool designer = false, const QString& arquivoPdf = {}, bool somentePdf = false);
    // The PDF a report writes: `arquivoPdf` when given (tests); otherwise, when `gera` (WhatsApp or
    // an export) and not in the layout editor, a new file named from `nome` in the PDF folder; else
    // none (the report shows its preview).
    static QString pdf(const QString& nome, bool gera, bool editar, const QString& arquivoPdf = {});

private:
    Report r_;
    std::vector<std::unique_ptr<RelatorioMemDataSet>> dados_;
    VariaveisPagina variaveis_;
};

// Sets what every page sets on itself: object name, caption, and deleted when closed.
void IniciaPagina(QWidget* pagina, const QString& nome, const QString& titulo);
