#pragma once
// The house's own postings, without widgets: gold sent out of the house (remittance, on the
// company's cash account), employee credits and debits (kind "F") and expenses (kind "D", alone
// or as a linked credit/debit pair). Each is a simplified twin of the posting dialog: the same
// arithmetic class under the no-rounding policy, the same validator with these dialogs' check
// lists, and the same writer (SqlInsertConta through GravadorContas, one audit row for the save,
// the receipt after the commit).
//
//   LancamentoCasa l;  l.tipo1 = "C"; l.tipo3 = "F"; l.tipo4 = "N"; ... l.codigo = "50";
//   GravadorContas g(DM(), mensagens(), sessao());
//   QStringList ids;
//   if (GravaLancamentosCasa(g, {l}, ids)) g.imprimeRecibo(ids.first());
//
// Amounts are shown unrounded by the dialogs and stored through RoundABNT to their columns'
// places; the audit text describes the stored values.

#include "accounts/gravalancamento.h"
#include "accounts/lancamento.h"
#include "core/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// One CONTA row of a house posting.
struct LancamentoCasa {
    QString tipo1;      // "C" credit, "D" debit
    QString tipo2 = QStringLiteral("R"); // "R" money, "O" gold
    QString tipo3;      // account kind: "D" (cash account of a remittance, expenses), "F"
    QString tipo4;      // "N" or "C"
    ValoresLancamento v;
    QDate data;
    QString historico;
    QString codigo;     // the account
    QString nome;       // the account's name (audit text)
    bool brutoNulo = false; // BRUTO given only when not 0 (remittance, expenses); else 0 is stored
    QString filtroConta;    // the kinds the account may be when the save reads it again (empty: not read)
};

// A number as the audit texts write it: shortest general form with a decimal comma ("7,5", "2250").
QString NumeroGeral(const Decimal& d);

// The arithmetic of the three dialogs (no rounding; inputs below 0 count as 0).
// Remittance: F = T x B / 100, V = F x M (V and F written).
ValoresLancamento CalculoRemessa(ValoresLancamento v);
// Employee: F = V / M when both above 0, else 0.
ValoresLancamento CalculoFuncionario(ValoresLancamento v);
// Expense, `moeda` the module's currency flag (1 money, 0 gold): gold F = B x T / 100, V = F x M;
// money: F = V / M when V, M > 0 and the value field is enabled; else with B, M > 0: V = B x M,
// F = B; else F = 0.
ValoresLancamento CalculoDespesa(ValoresLancamento v, int moeda, bool valorHabilitado);

// The parameters of the row for SqlInsertConta (OPERACAO "L", the column's default), with the
// stored amounts rounded to their columns' places. `id` its key; `debitoId`/`creditoId` the links
// of an expense pair (empty: none).
ParametrosSQL ParametrosLancamentoCasa(const LancamentoCasa& l, const QString& id, const QString& usuario,
                                       const QString& empresa, const QDate& dataDigitacao, const QTime& horario,
                                       const QString& debitoId = {}, const QString& creditoId = {});

// The audit text of a remittance row (stored values).
QString AuditoriaRemessa(const LancamentoCasa& l, const QString& id, const QString& usuario, const QString& empresa);
// The audit text of one employee or expense row (stored values); a pair writes both rows' texts.
QString AuditoriaLancamentoCasa(const LancamentoCasa& l, const QString& id, const QString& usuario,
                                const QString& empresa);

// ---- Checks (lists for Verifica; messages with the caption "Atenção")
struct DadosCasa {
    ValoresLancamento v;
    bool dataVazia = false;
    QString historico;
    QString codigo;       // ecod
    QString codigoDebito; // ecodDebito (expense pair)
    int tipo = -1;        // index of cbtipo; -1 none
    bool par = false;     // expense "Crédito/Débito"
    QString tipo3;        // module kind ("D" expenses)
    int moeda = 1;        // expense module currency flag: 1 money, 0 gold
    bool contaLancOuroSemTeor = false;
};
extern const QString TextoTipoObrigatorio; // Obrigatório definir se "Credito" ou "Debito"
QList<VerificacaoLanc> VerificacoesRemessa(const DadosCasa& d);
QList<VerificacaoLanc> VerificacoesFuncionario(const DadosCasa& d);
QList<VerificacaoLanc> VerificacoesDespesa(const DadosCasa& d);

// Writes `linhas` in order as one unit through `g` (keys drawn in order, the same on every retry;
// a pair of two rows is linked both ways: the first row's DEBITO_IDCONTA names the second, the
// second's CREDITO_IDCONTA the first) and one audit row ("CONTA", "INCLUSAO") of `auditoria`
// (built from the keys), then commits. `ids` gets the keys. The receipt is not printed here.
using TextoAuditoriaCasa = std::function<QString(const QStringList& ids)>;
bool GravaLancamentosCasa(GravadorContas& g, const QList<LancamentoCasa>& linhas, const TextoAuditoriaCasa& auditoria,
                          QStringList& ids, const QTime& horario);
