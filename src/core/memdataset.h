#pragma once
// The in-memory result of the search screens: a table of typed columns filled from a query
// (CopiaDataSet, CopiaRegistros), sorted by any column in either direction (CriaIndices gives
// one descending index per data column), filtered and marked row by row, and kept across a
// re-query of the database (marks and the chosen order survive CopiaRegistros).
//
// Values are db::Value in the column's own type: Decimal for NUMERIC columns (never double),
// qint64 for integers, QDate/QTime/QDateTime, QString for texts. Sorting, filtering and totals
// read these raw values; formatting belongs to the model at the screen's edge.
//
// Rows are kept in their arrival order (the default order); the order and the filter in force
// give the visible rows, numbered 0..count()-1. Functions taking a `linha` work on visible rows.

#include "core/db/database.h"
#include "core/decimal.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum class TipoCampo {
    Texto,         // VARCHAR
    TextoFixo,     // CHAR
    Memo,          // text blob
    Inteiro,       // SMALLINT, INTEGER
    InteiroGrande, // BIGINT
    Real,          // FLOAT, DOUBLE PRECISION (never for amounts)
    Decimal,       // NUMERIC, DECIMAL: exact
    Data,
    Hora,
    DataHora,
    Blob,
    Logico,
};

enum class ClasseCampo { Dados, Calculado, Lookup };

struct Campo {
    QString nome;   // as the query names it, upper case
    QString rotulo; // display label; the name unless set
    TipoCampo tipo = TipoCampo::Texto;
    int tamanho = 0;  // texts: characters; blobs: as the source
    int precisao = 0; // Decimal: digits
    int escala = 0;   // Decimal: decimals
    ClasseCampo classe = ClasseCampo::Dados;
    QString mascara{}; // display and edit format of numbers (ptbr::formataMascara); empty: the grid's default
};

struct IndiceMem {
    QString nome; // "IDX_" + field
    int campo = -1;
    bool descendente = true;
};

class MemDataSet : public QObject {
    Q_OBJECT

public:
    explicit MemDataSet(QObject* parent = nullptr);

    // ---- Structure. Changing it empties the rows.
    void limpaEstrutura();
    int adicionaCampo(const Campo& c); // throws std::invalid_argument for a repeated name
    int campoCount() const { return int(campos_.size()); }
    const Campo& campo(int i) const { return campos_.at(size_t(i)); }
    void defineClasse(int campo, ClasseCampo classe) { campos_.at(size_t(campo)).classe = classe; }
    void defineMascara(int campo, const QString& mascara) { campos_.at(size_t(campo)).mascara = mascara; }
    // Position of the field, names compared in capitals; -1 when absent.
    int indiceCampo(const QString& nome) const;
    // As indiceCampo; throws std::invalid_argument naming the field when absent.
    int campoObrigatorio(const QString& nome) const;

    // ---- Indexes (see CriaIndices).
    void limpaIndices();
    void adicionaIndice(const IndiceMem& i);
    const std::vector<IndiceMem>& indices() const { return indices_; }

    // ---- Rows.
    int count() const { return int(visiveis_.size()); } // visible rows
    int totalRegistros() const { return linhas_; }      // every stored row
    bool vazio() const { return visiveis_.empty(); }
    // Deletes every row (the marks remembered for a re-query are kept).
    void limpa();
    // Appends an empty row at the end of the default order; returns its stored position.
    // Inside a bulk change (inicioCarga/fimCarga) the visible rows are rebuilt at fimCarga.
    int acrescenta();
    // Inserts an empty row at `posicao` of the default order (0 = first row).
    int insere(int posicao);
    void remove(int linha);

    const db::Value& valor(int linha, int campo) const { return celula(real(linha), campo); }
    const db::Value& valor(int linha, const QString& campo) const {
        return valor(linha, campoObrigatorio(campo));
    }
    // The cell as trimmed text (db::textoDe); empty for NULL, an unknown field or a row out of range,
    // so screens can read the current row of an empty grid without checking it first.
    QString texto(int linha, const QString& campo) const;
    QString texto(int linha, int campo) const;
    // The same by stored row (default order), for routines that walk every stored row.
    QString textoCelula(int linhaReal, int campo) const;
    // Stores `v` converted to the field's type (see converte); throws on a value the type cannot take.
    void defineValor(int linha, int campo, const db::Value& v);
    void defineValor(int linha, const QString& campo, const db::Value& v) {
        defineValor(linha, campoObrigatorio(campo), v);
    }
    // Raw access by stored row (default order), for the copy routines.
    int real(int linha) const { return visiveis_.at(size_t(linha)); }
    const db::Value& celula(int linhaReal, int campo) const {
        return dados_[size_t(linhaReal)][size_t(campo)];
    }
    void defineCelula(int linhaReal, int campo, const db::Value& v);
    // Visible position of a stored row; -1 when filtered out.
    int visivel(int linhaReal) const;

    // Converts `v` to the field type `tipo` (integers as whole numbers, dates and times as
    // date-times, numbers exact, texts as written). Throws std::invalid_argument when the value
    // cannot be taken without loss (a fractional number in an integer field, "abc" in a number).
    static db::Value converte(const db::Value& v, TipoCampo tipo);
    // The same for a value the caller gives up: one already of the field's type is moved.
    static db::Value converte(db::Value&& v, TipoCampo tipo);
    // The value as plain machine text (filters): db::textoDe, dates "yyyy-MM-dd", numbers "-1234.50".
    static QString textoBruto(const db::Value& v);
    // Orders two raw values of one field: NULL first, then by value.
    static int compara(const db::Value& a, const db::Value& b);

    // ---- Calculated fields: a routine that fills the calculated fields of one stored row from its
    // other fields (through defineCelula). The copy routines run it on each row as they load it,
    // inside the load (no change signal per cell, and the order in force sees the results);
    // recalcula() runs it on every stored row. Changing the structure removes it.
    using RotinaCalculo = std::function<void(MemDataSet&, int linhaReal)>;
    void defineCalculo(RotinaCalculo rotina) { calculo_ = std::move(rotina); }
    bool temCalculo() const { return bool(calculo_); }
    void recalcula();

    // ---- Bulk changes: notify the views once, at the end.
    void inicioCarga();
    void fimCarga();

    // ---- Order. It stays in force when rows are added or reloaded.
    void ordena(int campo, bool ascendente);
    void ordena(const QString& campo, bool ascendente) { ordena(campoObrigatorio(campo), ascendente); }
    // Orders by a named index (CriaIndices); throws std::invalid_argument for an unknown name.
    void usaIndice(const QString& nome);
    void ordemPadrao();
    int campoOrdem() const { return campoOrdem_; } // -1: default order
    bool ordemAscendente() const { return ascendente_; }

    // ---- Filter: rows whose field contains `texto` anywhere, without regard to case (the raw
    // value's machine text, so a date field matches "2024-03-05"). An empty text removes it.
    void filtra(int campo, const QString& texto);
    void filtra(const QString& campo, const QString& texto) { filtra(campoObrigatorio(campo), texto); }
    void removeFiltro() { filtra(-1, QString()); }
    bool filtrado() const { return campoFiltro_ >= 0; }

    // ---- Finding rows (visible ones); -1 when none.
    int localiza(int campo, const db::Value& v) const;
    // First row whose field text begins with `prefixo`, case as typed.
    int localizaInicio(int campo, const QString& prefixo) const;

    // ---- Marks: a text field (usually SEL) holding `marcado` on the rows the user marked.
    // With a key field the marks survive CopiaRegistros: the keys marked before the reload are
    // marked again afterwards.
    void defineMarca(const QString& campoMarca, const QString& campoChave = {}, const QString& marcado = "S",
                     const QString& desmarcado = "N");
    int campoMarca() const { return campoMarca_; }
    bool marcada(int linha) const;
    void marca(int linha, bool sim);
    int marcadas() const;
    QSet<QString> chavesMarcadas() const;
    void restauraMarcas(const QSet<QString>& chaves);

    // Sum of a numeric field over the visible rows (NULL counts 0); exact.
    Decimal soma(int campo) const;

signals:
    void aoReiniciar();                       // before rows or structure change wholesale
    void reiniciado();                        // after
    void valorAlterado(int linha, int campo); // one visible cell

private:
    void reconstroiVisiveis();
    void emiteReinicio(const std::function<void()>& mudanca);

    std::vector<Campo> campos_;
    std::vector<IndiceMem> indices_;
    // Rows point into blocks of LinhasPorBloco rows of larguraBlocos_ values: appending never
    // moves the values already stored, and a load costs one allocation per block, not per row.
    // The first blocosUsados_ blocks hold rows (the last one up to livres_ free rows).
    static constexpr size_t LinhasPorBloco = 1024;
    db::Value* novaLinha();
    void descartaLinhas();
    std::vector<std::unique_ptr<db::Value[]>> blocos_;
    size_t blocosUsados_ = 0;
    size_t larguraBlocos_ = 0;
    std::vector<db::Value*> dados_;
    db::Value* proxima_ = nullptr;
    size_t livres_ = 0;
    int linhas_ = 0;
    std::vector<int> visiveis_;
    int campoOrdem_ = -1;
    bool ascendente_ = true;
    int campoFiltro_ = -1;
    QString textoFiltro_;
    int carga_ = 0;
    RotinaCalculo calculo_;
    int campoMarca_ = -1;
    int campoChave_ = -1;
    QString marcado_;
    QString desmarcado_;

    friend void CopiaRegistros(MemDataSet&, db::Query&, bool, const QString&, const QString&);
    friend void CopiaRegistros(MemDataSet&, const MemDataSet&, bool, const QString&, const QString&);
};

// ---- Copy routines.

// Field of the copy for a query column ("VARCHAR(60)", "NUMERIC(15,2)", "BOOLEAN", ...).
Campo CampoDeTipoSql(const QString& nome, const QString& tipoSql);

// Makes `destino`'s structure a copy of the source's columns (rows emptied, indexes cleared). The
// full form adds one field per entry of the parallel lists after the copied ones.
void CopiaDataSet(MemDataSet& destino, db::Query& origem);
void CopiaDataSet(MemDataSet& destino, const MemDataSet& origem);
void CopiaDataSet(MemDataSet& destino, db::Query& origem, const QStringList& nomes,
                  const QList<int>& tamanhos, const QList<TipoCampo>& tipos);

// Empties `destino` and appends every row of the source, matching fields by name (in capitals);
// destination fields the source lacks stay NULL. A db::Query source is run (execute) and read to
// its end. With `copiaEstrutura` the structure is copied first. With both total fields named,
// each row's `campoTotal` gets the running sum of the source's `campoValor` over that row and all
// rows before it (exact; NULL adds 0). Conversion errors and database errors reach the caller;
// the views are notified either way. Order, filter and marks (see defineMarca) stay in force.
void CopiaRegistros(MemDataSet& destino, db::Query& origem, bool copiaEstrutura = false,
                    const QString& campoTotal = {}, const QString& campoValor = {});
void CopiaRegistros(MemDataSet& destino, const MemDataSet& origem, bool copiaEstrutura = false,
                    const QString& campoTotal = {}, const QString& campoValor = {});

// One descending index "IDX_" + name per data field (calculated and lookup fields get none).
void CriaIndices(MemDataSet& ds);

// Gives every floating-point and decimal field the display and edit format "#,##0.00".
void FormataCamposValor(MemDataSet& ds);
