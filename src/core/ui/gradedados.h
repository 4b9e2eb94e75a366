#pragma once
// The data grid of the search screens: a read-only QTableView over a MemDataSet with whole-row
// selection, a footer row of totals, a mark column, sorting by a click on a column title and the
// per-user column layout and screen state.
//
// Sorting cycle of a title click: a column other than the sort column, or any column while no
// direction is set, becomes the sort column ascending (title blue); the sort column ascending
// turns descending (red); descending clears the direction (the default order, black). By default
// the grid sorts the loaded rows in memory (ascending by the field, descending by the field's
// "IDX_" index when CriaIndices made one); a screen that re-queries in the new SQL order hands
// its own routine to defineOrdenador.

#include "core/memdataset.h"
#include "core/ui/modelotabela.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTableView>
#include <QVariantMap>
#include <functional>

class RodapeGrade;

class TGradeDados : public QTableView {
    Q_OBJECT

public:
    explicit TGradeDados(QWidget* parent = nullptr);
    ~TGradeDados() override;

    // Binds the grid to `dados` (not owned) with the designed columns, in their design order.
    void defineDados(MemDataSet* dados, const QList<ColunaGrade>& colunas);
    MemDataSet* dados() const { return dados_; }
    ModeloTabela* modelo() const { return modelo_; }

    // ---- Columns. "Logical" is the design order, "position" the order shown (0 = leftmost).
    int colunaDoCampo(const QString& campo) const; // logical, -1 when absent
    QString campoDaColuna(int logica) const;
    int posicaoDoCampo(const QString& campo) const; // position, -1 when absent
    int colunaNaPosicao(int posicao) const;         // logical column shown at that position
    int colunas() const;

    // ---- Current row (visible row of the dataset, -1 when none). Rows loaded again (a search, a
    // refresh, a filter) make the first row current; a screen that keeps its row sets it after.
    int linhaAtual() const;
    void defineLinhaAtual(int linha);
    db::Value valorAtual(const QString& campo) const;

    // ---- The row acted on, across a reload (after an action on it, or after its refusal). Taken
    // before the reload: the keys (field `campoChave`, as trimmed text) of the visible rows in
    // their order and the current row.
    struct Posicao {
        QString campo;
        QStringList chaves;
        int atual = -1;
        // The current row's key; empty when no row was current.
        QString chaveAtual() const { return atual >= 0 ? chaves.at(atual) : QString(); }
    };
    Posicao posicao(const QString& campoChave) const;
    // After the reload: stands on the row keyed `chave` (by default the row current at `antes`)
    // or, when that row is gone, on its neighbour at `antes` that is still there (the nearest
    // that followed it, else the nearest before it). False, the current row left as the reload
    // left it, when neither is found.
    bool voltaPara(const Posicao& antes, const QString& chave);
    bool voltaPara(const Posicao& antes) { return voltaPara(antes, antes.chaveAtual()); }

    // ---- Sorting.
    QString campoIndex() const { return campoIndex_; }
    QString orderBy() const { return orderBy_; } // "ASC", "DESC" or empty
    // Sets the sort state and the title colours; with `aplicaEmMemoria` the rows are sorted too.
    void defineOrdem(const QString& campo, const QString& orderBy, bool aplicaEmMemoria = true);
    // Titles of these fields ignore clicks.
    void ignoraOrdenacao(const QStringList& campos);
    // A click on the title of `campo` remembers `lembrado` as the sort column while the rows are
    // sorted ascending by `campo` (such a title therefore always sorts ascending).
    void remapeiaOrdenacao(const QString& campo, const QString& lembrado);
    // The sort column remembered when a click clears the direction (default: the clicked one).
    void defineCampoSemOrdem(const QString& campo) { campoSemOrdem_ = campo.toUpper(); }
    using Ordenador = std::function<void(const QString& campo, const QString& orderBy)>;
    void defineOrdenador(Ordenador o) { ordenador_ = std::move(o); }
    // The registers' two-step cycle in place of the three steps above: a column other than the sort
    // column (or one with no direction) becomes the sort column ascending (blue); the sort column
    // then flips between ascending and descending (red) and never returns to the default order.
    void defineCicloDoisPassos(bool sim) { cicloDoisPassos_ = sim; }
    bool cicloDoisPassos() const { return cicloDoisPassos_; }
    // One step of the cycle on the title of a logical column (what a click does).
    void clicaTitulo(int logica);

    // ---- Footer row.
    enum class Rodape { Nenhum, Soma, Contagem };
    void defineRodape(const QString& campo, Rodape tipo);
    void defineTextoRodape(const QString& campo, const QString& texto);
    // The footer cell of `campo` shows `valor` formatted as the column, in the column's colour for
    // that value (ColunaGrade::corTexto). A null value clears it.
    void defineValorRodape(const QString& campo, const db::Value& valor);
    // The colour the footer cell of `campo` is drawn in (invalid: the grid's text colour).
    QColor corRodape(const QString& campo) const;
    QString textoRodape(const QString& campo) const;
    Decimal totalRodape(const QString& campo) const;

    // ---- Marks (the dataset's mark field): Space or a click on the box toggles the current row.
    void alternaMarca();

    // ---- Widths. After each load every number column with decimals (money, weight, purity,
    // price) is widened to show its widest value whole, and every code column (colunaDeCodigo) its
    // longest code, never narrowed: the grid scrolls sideways rather than eliding an amount or a
    // code. A saved layout, applied after the load, runs it again, as does "Configurar Colunas".
    void alargaColunasNumericas();

signals:
    void ordemAlterada(const QString& campo, const QString& orderBy);
    // Enter or a double click on a row.
    void linhaAceita(int linha);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void updateGeometries() override;

private:
    // The grid's popup menu at the current row, as a right click there opens it (the Menu key and
    // Shift+F10).
    void abreMenuNaLinha();
    void aplicaOrdemEmMemoria();
    // The width a money or weight column needs for its widest value (0 for other columns).
    int larguraValor(const ColunaGrade& c) const;
    void atualizaRodape();

    MemDataSet* dados_ = nullptr;
    ModeloTabela* modelo_ = nullptr;
    QString campoIndex_;
    QString orderBy_;
    QSet<QString> semOrdenacao_;
    QHash<QString, QString> remapas_;
    QString campoSemOrdem_;
    Ordenador ordenador_;
    bool cicloDoisPassos_ = false;
    QHash<QString, Rodape> rodapes_;
    QHash<QString, QString> textosRodape_;
    QHash<QString, QString> valoresRodape_;
    QHash<QString, db::Value> brutosDefinidosRodape_;
    QHash<QString, db::Value> brutosRodape_;
    RodapeGrade* rodape_ = nullptr;
    friend class RodapeGrade;
};

// A column of codes (an order's, an account's, a posting's key: a field named COD... or ID...,
// text or integer), which a grid never shows elided.
bool colunaDeCodigo(const Campo& c);

// ---- Grid layouts per Windows user: PastaSistema + "Temp/" + UsuarioWindows + "_" + `nome`
// (".ini" added unless the name ends in it, any case; written in lower case either way). The user and file
// names are reduced to safe characters; the "Temp" folder is created when missing.
QString ArquivoLayoutGrid(const QString& nome);
// Applies the saved layout: each "ColumnN" section in turn moves the column bound to its
// FieldName to the next position from the left and sets Width (default 50) and Visible (default
// true). Unnamed columns keep their places after the placed ones; unknown names are skipped. A
// missing file leaves the grid as designed.
void CarregaColunasGrid(TGradeDados* grade, const QString& nome);
// Writes "Column" + position with Visible, Width and FieldName for every column; sections of
// positions beyond the present columns are left as they were. Throws std::runtime_error when the
// file cannot be written.
void SalvaColunasGrid(TGradeDados* grade, const QString& nome);
// Position of the column bound to `campo`, or -1. Throws std::invalid_argument("Grid não
// suportado") for a widget that is not a data grid.
int IndiceColunaGrid(QWidget* grade, const QString& campo);

// ---- Screen state in section `secao` of the per-user INI file (ArquivoIniUsuario).
// Reads "CampoIndex" and "OrderBy" and sets them on the grid without sorting: an empty sort
// column, or one that names no grid column, becomes `campoPadrao`. With `restauraDirecao` the
// saved direction is kept ("ASC" when the column was replaced); otherwise it starts empty.
void RestauraEstadoGrade(TGradeDados* grade, const QString& secao, const QString& campoPadrao,
                         bool restauraDirecao);
// Writes "OrderBy", "CampoIndex" and each filter value (dates as dates, the rest as text) in one go.
void GravaEstadoGrade(const TGradeDados* grade, const QString& secao, const QVariantMap& filtros = {});
