#pragma once
// The spreadsheet export's sheet: one model of cells built once from a screen's rows (MontaPlanilha)
// and written by three writers, .xlsx (libxlsxwriter), .ods (our own zip of XML through libzip) and
// .html. Screens do not call this directly: they open TfrmGerarPlanilha (gerarplanilha.h).
//
// Cells hold text, an exact number (Decimal, turned into the file's number only in the writer) or a
// formula with the value it computes to, so a viewer that does not recalculate still shows the right
// balance while a changed cell recomputes those below. Formulas are written with A1 references and
// ";" between arguments ("=SUM(G3-F4+E4;0)"); each writer puts them in its own syntax.
//
// The rows of an origin, by field name of the dataset:
//   "OPS"  the payment-order list; model "Depósito": REMETENTE, FAVORECIDO, BANCO, AGENCIA, CONTA,
//          VALOR, CPFCNPJFAVORECIDO, OBSER1.
//   "CCR"  the account movement: TIPO1, DATA, HISTORICO, TIPO2, CREDITO, DEBITO, SUBTOTALR (running
//          money balance), MIL, FINO, SUBTOTALO, VALOR; for the account summary CODORIGEMCONTA and
//          NOMEORIGEMCONTA. Its date summary dataset: TIPO ("A" opening balance, "P" payments, else
//          deliveries), DATA, VALOR, MIL (price per gram), FINO.
//   "CCO"  the gold-entry account file: VALOR, FINO, SUBTOTALGERALR, SUBTOTALGERALF (running sums).
//   "EMO"  the joint statement: DATA, TIPO, CREDITO, DEBITO, SUBTOTAL (running balance), HISTORICO.

#include "core/decimal.h"
#include "core/memdataset.h"

#include <QDate>
#include <QList>
#include <QString>
#include <stdexcept>
#include <vector>

class TGradeDados;

struct CelulaPlanilha {
    enum class Tipo : quint8 { Vazia, Texto, Numero, Formula };
    enum Estilo : quint8 { Negrito = 1, Borda = 2, FormatoNumero = 4, Titulo = 8 };

    Tipo tipo = Tipo::Vazia;
    quint8 estilo = 0;
    QString texto; // the text, or the formula ("=...")
    Decimal valor; // the number, or the formula's value
};

struct MesclagemPlanilha {
    int linha = 0;
    int colunaInicial = 0;
    int colunaFinal = 0;
};

class Planilha {
public:
    QString nome;
    QList<int> larguras; // column widths in millimetres (a grid pixel is 0.2645833333 mm)
    std::vector<std::vector<CelulaPlanilha>> linhas;
    QList<MesclagemPlanilha> mesclas;

    int colunas() const;
    // The cell, growing the sheet as needed.
    CelulaPlanilha& celula(int linha, int coluna);
    const CelulaPlanilha* celulaSe(int linha, int coluna) const; // nullptr outside
    void texto(int linha, int coluna, const QString& t, quint8 estilo = 0);
    void numero(int linha, int coluna, const Decimal& v, quint8 estilo = CelulaPlanilha::FormatoNumero);
    void formula(int linha, int coluna, const QString& f, const Decimal& valor,
                 quint8 estilo = CelulaPlanilha::FormatoNumero);
};

// "A1" reference of a cell (row and column from 0): RefCelula(2, 4) == "E3".
QString RefCelula(int linha, int coluna);
QString LetraColuna(int coluna);

// The number format of money cells.
inline constexpr char FormatoNumeroPlanilha[] = "#,##0.00";

struct OpcoesPlanilha {
    QString origem = QStringLiteral("OPS"); // "OPS", "CCR", "CCO", "EMO"
    QString modelo;                         // "Padrão", "Depósito", "Completo", "Resumido"
    QString titulo;                         // account code and name (not "OPS")
    QString tipoConta;                      // kind letter of the account exported
    bool resumoConta = false;               // "CCR" only
    bool resumoPagEnt = false;              // "CCR" only
    QString fantasia;                       // company trade name and city ("OPS" title)
    QString cidade;
    QDate dataLancamento;
};

// One exported column.
struct ColunaPlanilha {
    QString titulo;
    QString campo; // empty: a blank column ("   ")
    int largura = 15; // millimetres
};

// The columns of the origin and model: the grid's visible columns bound to a field of `dados`, in the
// order shown (model "Padrão"/"Completo"), or the fixed sets of "Depósito", "Resumido" and "EMO".
QList<ColunaPlanilha> ColunasPlanilha(const OpcoesPlanilha& o, const TGradeDados* grade, const MemDataSet& dados);

// Builds the sheet: title, column titles, one row per visible row of `dados`, the running-balance
// formulas, the "TOTAL" row ("EMO") and the summaries ("CCR"). `resumoData` may be null.
Planilha MontaPlanilha(const OpcoesPlanilha& o, const QList<ColunaPlanilha>& colunas, const MemDataSet& dados,
                       const MemDataSet* resumoData);

// The writers; each overwrites `arquivo` and throws ErroPlanilha with the library's message.
class ErroPlanilha : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
void GravaXlsx(const Planilha& p, const QString& arquivo);
void GravaOds(const Planilha& p, const QString& arquivo);
void GravaHtml(const Planilha& p, const QString& arquivo);
