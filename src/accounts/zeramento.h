#pragma once
// Bringing an account's balances to zero, without widgets: the zeroing postings (OPERACAO "Z")
// of a money balance and a fine-gold balance, each paired with a counter posting on the company's
// zeroing account (ContaZerar) when one is configured, the two linked both ways.
//
//   DadosZeramento d;  d.codigo = "20"; d.tipoPessoa = "C"; d.valor = saldoReal; d.fino = saldoFino;
//   d.data = ultimaData; d.historico = "Z E R A M E N T O";
//   GravadorContas g(DM(), mensagens(), sessao());
//   g.tituloErro = "Erro salvando dados";
//   QStringList ids;
//   GravaZeramento(g, d, sessao(), ids);   // every row committed, or none (the failure shown)
//
// The balances are exact Decimals; the rows carry their absolute values, rounded by RoundABNT to
// the columns' two places. No audit row is written for a zeroing.

#include "accounts/gravalancamento.h"
#include "core/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

// The history a zeroing gets when none is typed.
extern const QString HistoricoZeramento; // "Z E R A M E N T O"

struct DadosZeramento {
    QString codigo;     // the account
    QString tipoPessoa; // its kind (TIPO3 of the account rows)
    Decimal valor;      // money balance to bring to zero
    Decimal fino;       // fine-gold balance to bring to zero
    QDate data;         // DATA of the rows (the account's last movement)
    QString historico;  // blank: HistoricoZeramento
};

// One zeroing posting on the account: its TIPO1 and the absolute amounts it carries.
struct LinhaZeramento {
    QString tipo1; // "C" brings a negative balance up, "D" a positive one down
    Decimal valor;
    Decimal fino;
    bool operator==(const LinhaZeramento&) const = default;
};

// The postings that zero `valor` and `fino`: with opposite signs one row per non-zero balance
// (money first); otherwise one row of the money balance's type carrying both amounts, or, with no
// money balance, one row of the fine balance's type. None when both are 0.
QList<LinhaZeramento> LinhasZeramento(const Decimal& valor, const Decimal& fino);

// The parameters of one CONTA row of a zeroing for SqlInsertConta: `tipo1`, kind `tipo3`, on
// account `codigo`, key `id`, links `debitoId` / `creditoId` (empty: null).
ParametrosSQL ParametrosZeramento(const DadosZeramento& d, const QString& codigo, const QString& tipo3,
                                  const QString& tipo1, const LinhaZeramento& l, const QString& id,
                                  const QString& debitoId, const QString& creditoId, const QString& usuario,
                                  const QString& empresa, const QDateTime& momento);

// Writes the zeroing of `d` as one unit of the posting services' retry routine through `g` and
// commits it: for each LinhasZeramento row an account row and, when `s.ContaZerar` is set, a
// counter row of the opposite type on that account (TIPO3 "O"), keys drawn from the key counters
// (the account row's first), and each row of a pair naming the other in the column of the other's
// type (a debit leg in DEBITO_IDCONTA, a credit leg in CREDITO_IDCONTA). A failure undoes every
// row and is shown by `g`. `ids` gets the keys in the order drawn. True when committed (also when there was
// nothing to write).
bool GravaZeramento(GravadorContas& g, const DadosZeramento& d, const Sessao& s, QStringList& ids,
                    const QDateTime& momento);
