#pragma once
// The statements of the account movement screen: what a statement prints, by account kind, and
// the options dialog of the non-client kinds (TFExtratoConta, caption "FExtratoConta"). Clients
// choose a model in TFextratocliente (UFextratocliente.h).
//
// A statement prints the movement screen's listed rows through the report adapter, in the order
// the grid shows them and without the opening row (its balance prints as "SAnteriorR" /
// "SAnteriorO"); the running subtotals are filled once per print into the adapter, starting at the
// opening balance. The grid, its rows, subtotals and opening row stay as they are.

#include "accounts/extrato.h"
#include "core/decimal.h"

#include <QDate>
#include <QDialog>
#include <QString>

class MemDataSet;
class QBoxLayout;
class QCheckBox;
class QPushButton;
class Report;

// The options kept between the dialog and the print.
struct OpcoesExtrato {
    enum Modelo { Geral = 0, Real = 1, Ouro = 2 };
    enum SubTotal { SubTotalReal = 0, SubTotalFino = 1 };
    enum PrecoMil { MilSim = 0, MilNao = 1 };
    int modelo = Real;
    int subTotal = SubTotalReal;
    int precoMil = MilNao;
    QString prefixoPdf;       // "CONTA_CLIENTE_" + code ...
    QString layout;           // "extratocliente9.lrf" ...
    QString mensagemWhatsApp; // the message dialog's initial text
    bool whatsApp = false;    // "Enviar WhatsApp?"
    bool pdf = false;         // "Exportar PDF?"
    bool editar = false;      // "Editar LayOut?" (ADMIN)
};

// Kinds that print a statement: client "C", employee "F", expense "D", bank "B".
bool TipoComExtrato(const QString& tipo);
// The report title by kind: "Extrato de Cliente", "Extrato de Funcionário", "Extrato de Despesa",
// "Extrato de Banco"; empty for other kinds.
QString NomeRelExtrato(const QString& tipo);
// The client layouts: "Geral" "extratocliente9.lrf", "Real" "extratocliente11.lrf", "Ouro"
// "extratocliente10.lrf".
QString LayoutExtratoCliente(int modelo);
// The options of a kind before the dialog's switches: for a client the model, subtotal and price
// given; for the other kinds model "Real", subtotal "Real", no price per gram, and the kind's layout,
// PDF prefix and WhatsApp message. Other kinds: an empty layout.
OpcoesExtrato OpcoesExtratoTipo(const QString& tipo, const QString& codigo, const QString& nome,
                                int modelo = OpcoesExtrato::Real, int subTotal = OpcoesExtrato::SubTotalReal,
                                int precoMil = OpcoesExtrato::MilNao);

// The client layouts' object switches, run by the report's begin handler: the price-per-gram
// columns, the money and gold groups of the general model, and the subtotal column's texts.
// Other layouts are left as they are.
void AjustaObjetosExtrato(Report& r, const OpcoesExtrato& o);
// Memo4's width in "extratocliente10.lrf" (mm), with and without the price-per-gram column.
inline constexpr double LarguraHistoricoComMil = 72.0;
inline constexpr double LarguraHistoricoSemMil = 94.0;

// "OrigemDestino": the counterpart's code left-padded with "0" to 4 characters (its first 4 when
// longer), " - " and its name; empty when the row has no counterpart.
QString OrigemDestinoExtrato(const QString& codigo, const QString& nome);

// What the statement prints besides the rows: the searched account, period and totals.
struct DadosExtrato {
    QString tipo; // account kind
    QString codigo;
    QString nome;
    QDate inicio; // the last search's dates; invalid prints empty
    QDate fim;
    TotaisExtrato totais;
    Decimal mediaFino;
};

// Prints the statement of `linhas` with layout `o.layout` through ImprimeRelatorio (design mode
// with `o.editar`, the PDF `arquivoPdf`, only the PDF with `somentePdf`). True when the report ran
// (not in design mode, not cancelled). A missing layout is warned by the runner; report errors
// reach the caller.
bool ImprimeExtratoConta(const MemDataSet& linhas, const DadosExtrato& d, const OpcoesExtrato& o,
                         const QString& arquivoPdf, bool somentePdf);

// TFExtratoConta: the three switches and "&Imprimir" (OK) / "&Sair" (Cancel).
class TFExtratoConta : public QDialog {
    Q_OBJECT
public:
    explicit TFExtratoConta(QWidget* parent = nullptr);

    QCheckBox* cbWhatsApp = nullptr;
    QCheckBox* cbPDF = nullptr;
    QCheckBox* cbEditar = nullptr;
    QPushButton* bImprimir = nullptr;
    QPushButton* bSair = nullptr;

    // The three switches into `o`.
    void aplica(OpcoesExtrato& o) const;
};

// The three switches of both dialogs added to `l`; "Editar LayOut?" enabled for "ADMIN" only and
// unticked.
void CriaOpcoesSaidaExtrato(QDialog* pai, QBoxLayout* l, QCheckBox*& whatsApp, QCheckBox*& pdf, QCheckBox*& editar);
// "&Imprimir" (accept) and "&Sair" (reject) of both dialogs added to `l`.
void CriaBotoesExtrato(QDialog* pai, QBoxLayout* l, QPushButton*& imprimir, QPushButton*& sair);
