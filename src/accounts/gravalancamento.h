#pragma once
// GravadorLancamento: stores what the posting dialog (or a dialog built on it) typed: one CONTA
// row, two linked rows for a transfer, or the stored rows of an edit rewritten in place, with
// their audit rows, as one unit of the posting services' retry routine on the main transaction,
// then committed. After the commit it answers the closing-price question and prints the receipt;
// those report their own failures and never undo or repeat the save.
//
//   LancamentoConta l;            // filled from the dialog (see the fields)
//   GravadorLancamento g(DM(), mensagens(), sessao());
//   if (g.grava(l)) { ... g.ultimoIdConta ... }
//
// Keys are drawn in the given order (credit leg first for a transfer) and kept across the
// retries of the unit. The limit of the destination is checked again after the rows are written
// (the unit then holds the account's balance row), so two workstations cannot both pass it.

#include "accounts/lancamento.h"
#include "core/auditoria.h"
#include "core/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <functional>

class TDM;
class Mensagens;
struct Sessao;
namespace db {
class Transaction;
}

// One posting as it is saved.
struct LancamentoConta {
    TipoLanc tipo = TipoLanc::Debito;
    OperacaoLanc operacao = OperacaoLanc::Caixa;
    bool ouro = false;
    ValoresLancamento v;
    QDate data;
    QString historico;
    QString codCliente;      // destination, debit account of a transfer
    QString codCredito;      // credit account of a transfer; a second row exists when not blank
    QString tipoDebito;      // kind D of the destination
    QString tipoCredito;     // kind K of the credit account
    Decimal precoFechamento; // PRECOFECHAMENTO of the rows

    // Group of the opener and its account (UltimoIdConta).
    int tipoConta = 0;
    QString codigoConta;

    // The limit check made again once the rows are written (see LimiteEstourado): on when the
    // save is a debit on an account blocked at its limit by a user without the right.
    bool verificaLimite = false;
    int moedaSaldo = 2; // 1 fine gold, 2 money
    Decimal limite;

    // An edit: the stored ids, the user, typing date and time of the stored row, and the rows as
    // they were loaded (their CODOPS and IDCONTA_ESTORNO are kept, and the audit compares them).
    bool edicao = false;
    QString idDebito;
    QString idCredito;
    QString usuario;
    QDate dataDigitacao;
    QTime horario;
    Registro anteriorDebito;
    Registro anteriorCredito; // empty when the posting has no other leg
};

// The balance of account `codigo` of company `codEmpresa` that the posting dialog shows: the
// credits minus the debits of the rows whose TIPO3 is "C", in money (VALOR) or, with `fino`, in
// fine gold (FINO). Runs on `t` (started when inactive).
Decimal SaldoContaLancamento(db::Transaction& t, const QString& codEmpresa, const QString& codigo, bool fino);

class GravadorLancamento {
public:
    GravadorLancamento(TDM& dm, Mensagens& msg, Sessao& s);

    // The parameters of the first (segunda = false) or the second row, by column name, as the
    // insert and update statements name them (CODOPS and IDCONTA_ESTORNO only for an edit).
    ParametrosSQL parametros(const LancamentoConta& l, bool segunda) const;

    // Writes and commits. On success sets l.idDebito / l.idCredito, ultimoIdConta and, for a new
    // posting, l.usuario, l.dataDigitacao, l.horario, then runs the closing-price question and the
    // receipt. A refusal found while writing (the limit) is shown with caption "Atenção"; an error
    // is rolled back and shown as "Erro:" and its message. Returns true when stored.
    bool grava(LancamentoConta& l);

    // The steps after the commit, on their own (grava calls them).
    // "Atualizar cotação?" for a new closing on a supplier account dated on the posting date; on
    // Yes the session's and the company's closing price become the price per gram (committed).
    void atualizaCotacao(const LancamentoConta& l);
    // The receipt of ultimoIdConta when the company prints posting receipts (IMPTICKETCONTA "S").
    void imprimeRecibo();

    QString ultimoIdConta;
    // The error text of the last failed save ("Erro:" and the message), or the refusal.
    QString erro;

    // The receipt printer (ImprimeReciboConta printing, asking first); tests replace it.
    std::function<void(const QString& idConta)> recibo;
    // The workstation's clock (HORARIO of new rows); tests replace it.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };
    // Called inside the unit after each row is written (index 0 or 1); tests force failures here.
    std::function<void(int linha)> aposLinha;
    // How long the retry routine keeps trying (the posting services' default when 0).
    int limiteEsperaMs = 0;

private:
    TDM& dm_;
    Mensagens& msg_;
    Sessao& s_;
};
