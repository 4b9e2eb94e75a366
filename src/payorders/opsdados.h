#pragma once
// The payment-order list without widgets: the base query of the list and its filters, the typed
// searches, the totals, the marks, the calculated columns and the title-click sort cycle.
//
// Every value typed by the user is bound as a parameter; the columns a search or a sort names come
// from a fixed field-to-column map (ColunaBuscaOP), never from outside text.
#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/decimal.h"
#include "core/memdataset.h"
#include <QDate>
#include <QString>
#include <functional>
#include <optional>

// ---- Calculated columns (the list and the order statement report share them).

// The values an order's calculated columns are made of.
struct PagamentoOP {
    db::Value tipoPagamento; // TIPOPAGAMENTO, NULL reads as 0
    db::Value pixTipo;       // PIXTIPO
    db::Value situacao;      // SITUACAO, NULL reads as 0
    QString conta, agencia, banco, documento, pixChave;
};

struct CamposCalculadosOP {
    QString calctipopagamento;   // "Depósito", "Boleto", "Em Mãos", "Pix"
    QString calcpixtipo;         // Pix orders only: "CPF"/"CNPJ", "E-Mail", "Celular", "Chave Aleatória"
    QString calcdocpagamento;    // account, document, "Em Mãos" or Pix key
    QString imgsituacao;         // "0".."3"
    QString calcdocpagamentorel; // the means written out for receipts and reports
};

// "Depósito", "Boleto", "Em Mãos", "Pix"; anything else "Depósito".
QString TipoPagamentoTexto(const db::Value& tipo);
// The Pix key type as the list shows it: 0 "CPF" for a key of fewer than 12 digits, else "CNPJ";
// 1 "E-Mail"; 2 "Celular"; 3 "Chave Aleatória"; anything else empty.
QString TipoChavePixTexto(const db::Value& pixTipo, const QString& chave);
CamposCalculadosOP CalculaCamposOP(const PagamentoOP& p);
// The same for the visible row `linha` of a dataset holding the order columns.
CamposCalculadosOP CalculaCamposOP(const MemDataSet& ds, int linha);

// ---- Search columns.

// The SQL column of the list's field `campo` (upper case) for a search, or empty when the field
// is not searchable (USUARIO, the calculated fields, unknown names).
QString ColunaBuscaOP(const QString& campo);
// The sort column remembered in the INI, or "EMISSAO" when it names no searchable field.
QString CampoOrdenacaoValido(const QString& campo);

// ---- The title-click cycle and the search box.

enum class CaixaBuscaOP { Texto, Data, Lista };

// The grid's title-click cycle (TGradeDados) with the list's remaps: "Conta Debito" remembers
// DEBITO_CODIGO, "Fechamento" CREDITO_CODIGO with the closing account; a cleared direction leaves
// "CONTA"; the user, calculated, image and untitled columns do not sort.
class TGradeDados;
void ConfiguraOrdenacaoOP(TGradeDados& grade, bool usaContaFechamento);

// The search box for the remembered column: dates -> Data; CIDADE, BANCO and COMPRAOURO (this one
// only without the closing account) -> Lista; anything else Texto.
CaixaBuscaOP CaixaParaCampo(const QString& campo, bool usaContaFechamento);

// ---- The list.

struct FiltroOP {
    int marcadas = 0;      // 0 all, 1 marked, 2 not marked
    int situacao = 0;      // 0 all, k > 0: SITUACAO k-1
    int tipoPagamento = 0; // 0 all, k > 0: TIPOPAGAMENTO k-1
    QDate dataInicial;     // null: no lower bound
    QDate dataFinal;       // null: no upper bound
    QString campoBusca;    // the sort column; searched when not EMISSAO and texto is not blank
    QString textoBusca;
    QString codDebito;
    QString codCredito;
};

struct TotaisOP {
    Decimal marcado, naoMarcado, aberto, confirmado, fechado, taxa;
    Decimal totalGeral() const { return marcado + naoMarcado; }
};

class ConsultaOP {
public:
    ConsultaOP(db::Transaction& t, QString codEmpresa);

    // The base select of the list for the company (bound :CODEMPRESA), without the trailing
    // conditions.
    static QString SqlOps();

    // Gives `ds` the structure of the list (the query's columns plus the five calculated fields,
    // one index per data field, the mark on SEL keyed by CODOPS, the calculated fields filled as each
    // row is read). Rows emptied.
    void preparaEstrutura(MemDataSet& ds);
    // "Filtrar": re-reads the list with every filter of `f`.
    void filtra(MemDataSet& ds, const FiltroOP& f);
    // The typed search: the company's orders whose column `campo` holds `texto` (no period, no
    // combos, no accounts; every order when the text is blank).
    void localizaTexto(MemDataSet& ds, const QString& campo, const QString& texto);
    // The date search: the orders whose column `campo` falls on the day typed "dd/mm/yyyy".
    // False (nothing read) when the text is not a date.
    bool localizaData(MemDataSet& ds, const QString& campo, const QString& textoData);
    // The totals of the period and accounts (cancelled orders never count).
    TotaisOP totais(const QDate& dataInicial, const QDate& dataFinal, const QString& codDebito,
                    const QString& codCredito);
    // Toggles the mark of the visible row `linha`, writes it and commits. Returns the new mark.
    bool alternaMarca(MemDataSet& ds, int linha);
    // Marks ("1") or unmarks ("0") every visible row in one transaction; `progresso(i, n)` after
    // each row.
    void marcaTodas(MemDataSet& ds, bool marcar, const std::function<void(int, int)>& progresso = {});
    // Fills the calculated fields of every row, and makes their routine the dataset's calculation
    // routine (see MemDataSet::defineCalculo) when it has none.
    static void calculaCampos(MemDataSet& ds);

private:
    void abre(MemDataSet& ds, const QString& condicoes, const ParametrosSQL& params);
    db::Transaction& t_;
    QString codEmpresa_;
};

// The distinct non-empty values of OPS_BANCO.BANCO, OPS_CIDADES.CIDADE or OPS_COMPRAOURO.COMPRAOURO
// (`tabela` one of those three), ascending.
QStringList ValoresDistintosOP(db::Transaction& t, const QString& tabela);
