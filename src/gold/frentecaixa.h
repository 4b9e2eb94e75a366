#pragma once
// The figures of the cash desk (TFfrentecaixa) without widgets: the last closing of the cash, the
// money movement since then (opening balance, debits, credits, balance), the rows of the grid and
// the gold bought from clients since the closing with its averages and retention.
//
//   ConfigCaixa c = ConfigCaixa::daSessao(sessao(), DM().qrParametros);
//   MemDataSet grade;
//   ResumoCaixa r = AtualizaCaixa(DM().trans(), c, grade);
//   QHash<QString, QString> textos = TextosCaixa(r);   // label object name -> text
//
// Every statement is bound (company, dates and the account-code lists, which go through
// CodigosContaLista and reach SQL as NOT IN (?, ...); an empty list adds no condition). The sums are
// exact Decimal; the closing value of a purchase row is RoundABNT(PRECOFECHAMENTO x FINO, 2); the
// averages are quotients taken at Casas::Trabalho and rounded only by the display format.

#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/decimal.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

class MemDataSet;
struct Sessao;

// What the refresh reads of the company's parameters.
struct ConfigCaixa {
    QString codEmpresa;
    QString usaContaFechamento;    // session UsaContaFechamento: "S" closes by closing postings
    QString contaFechamento;       // session ContaFechamento
    QStringList contaRemessaOuro;  // session ContaRemessaOuro (parsed): left out of the grid
    QString mostraOuroCaixaDH;     // live row MOSTRAOURO_CAIXA_DH: "N" shows money rows only
    QStringList remessaOuroLinha;  // live row CONTA_REMESSSA_OURO (parsed): left out of the sums

    bool usaFechamento() const { return usaContaFechamento.trimmed() == QLatin1String("S"); }
    // The session's values and those of the live parameters row.
    static ConfigCaixa daSessao(const Sessao& s, const Registro& parametros);
};

struct ResumoCaixa {
    // The last closing.
    QDate dataFechamento;
    Decimal valorFechado;
    Decimal finoFechado;
    // The money since the closing.
    Decimal saldoAnterior;
    Decimal debitos;
    Decimal creditos;
    Decimal saldo; // creditos - debitos + saldoAnterior

    // Purchase rows of the grid (TIPO3 "C", TIPO1 "D").
    Decimal finoTotal;       // FINO of every purchase
    Decimal brutoComTeor;    // BRUTO, VALOR, FINO of the purchases with 0 < TEOR < 100
    Decimal valorComTeor;
    Decimal finoComTeor;
    Decimal valorSemTeor;    // VALOR, FINO of the others
    Decimal finoSemTeor;
    Decimal valorTotal;      // VALOR of every purchase
    Decimal valorFechamento; // sum of RoundABNT(PRECOFECHAMENTO x FINO, 2)

    // Quotients at Casas::Trabalho; 0 when their terms are not both above 0.
    Decimal teorMedio() const;       // finoComTeor / brutoComTeor x 100
    Decimal mediaGramaBruto() const; // valorComTeor / brutoComTeor
    Decimal mediaGramaFino() const;  // valorSemTeor / finoSemTeor: the average price per fine gram
    Decimal retencao() const { return valorFechamento - valorTotal; }
};

// The statements of one refresh, in their order (closing date, closed sums, opening balance,
// debits and credits, grid), each with its parameters. The closing date is bound as :DATAFECH.
// The refresh answers the closing date and the opening balance, which read the whole history,
// from the sums the database keeps; these statements give the same figures.
struct ComandoCaixa {
    QString sql;
    ParametrosSQL parametros;
};
QList<ComandoCaixa> ComandosCaixa(const ConfigCaixa& c, const QDate& dataFechamento);

// Runs the refresh on `t` (started when inactive, never committed here): the figures, and the grid
// rows loaded into `grade` (its structure made from the query; numbers shown "#,##0.00";
// an empty history shown as "HISTÓRICO PADRÃO"). Database errors are raised.
ResumoCaixa AtualizaCaixa(db::Transaction& t, const ConfigCaixa& c, MemDataSet& grade);

// The closing value of one purchase row: RoundABNT(precoFechamento x fino, 2).
Decimal ValorFechamentoCompra(const Decimal& precoFechamento, const Decimal& fino);

// The texts of the labels, by object name (lbDataFechado, lbvalorfechado, ... lbretencao), in the
// screen's formats.
QHash<QString, QString> TextosCaixa(const ResumoCaixa& r);

// The row the grid lands on after deleting row `linha` of `total` (visible rows; `linha` may be
// `total` when the grid stands past its end): the previous row past the end with more than one
// row, else the next one; -1 when there is none.
int LinhaAposApagar(int linha, int total);

// "F4 - Média Fech.": the last closing date, the number of closings on it, the closing before it
// and the closing sums of that date. The screen shows none of them; errors are raised as
// std::runtime_error("Erro: " + message). Runs on `t`, never commits.
struct MediaFechamentos {
    QDate ultima;
    qint64 quantidade = 0;
    QDate anterior;
    Decimal valor;
    Decimal fino;
};
MediaFechamentos LeMediaFechamentos(db::Transaction& t, const ConfigCaixa& c);
