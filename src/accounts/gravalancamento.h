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
class UnidadeLancamentos;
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
    QString filtroCliente;   // kinds (BuscaPessoa filter) the save reads the destination again under
    QString filtroCredito;   // the same for the credit account (empty: not read again)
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

// One row a save writes: its statement (SqlInsertConta or SqlUpdateConta), the parameters by
// column name and the operation of its audit row ("INCLUSAO": DescreveParametros of the row;
// empty: the row gets no audit row of its own). `filtroConta`: the kind filter (BuscaPessoa)
// that the account of the row's CODIGO must pass when the save reads it again; empty: the
// account is not read again (a fixed account of the company's parameters).
// An edit of a stored row (`conferida`) uses SqlUpdateContaConferida with the :OLD_ parameters
// (ParametrosConferencia) among its parameters: when it changes no row, a row that already holds
// what the save writes (an earlier save that reached the server before the connection was lost)
// counts as written, and any other refuses the save with TextoLancamentoAlterado.
struct LinhaConta {
    QString sql;
    ParametrosSQL parametros;
    QString auditoria;
    QString filtroConta = {};
    bool conferida = false;
};

// The writer every posting dialog saves through (this dialog, remittance, employee, expense,
// ticket): the rows and their audit rows as one unit of the posting services' retry routine on
// the main transaction, then committed. A conflict with another workstation runs the unit again
// with the same keys; a refusal or an error undoes it whole.
//
//   GravadorContas g(DM(), mensagens(), sessao());
//   g.tituloErro = "Erro salvando dados";
//   bool ok = g.grava([&](UnidadeLancamentos& u) {
//       const QString id = u.proximoCodigo("CONTA");       // same key on every run
//       return QList<LinhaConta>{{SqlInsertConta(), parametrosDaLinha(id), "INCLUSAO"}};
//   });
//   if (ok) g.imprimeRecibo(id);                           // after the commit
class GravadorContas {
public:
    GravadorContas(TDM& dm, Mensagens& msg, Sessao& s);
    virtual ~GravadorContas() = default;

    // Builds the rows inside the unit (draw keys through u.proximoCodigo, or use keys reserved
    // before). Runs again on every retry.
    using Linhas = std::function<QList<LinhaConta>(UnidadeLancamentos& u)>;
    // Runs inside the unit once the rows are written (audit rows of the caller's own, checks that
    // must see the written rows). A non-empty text is a refusal: the unit is undone and the text
    // shown (caption "Atenção").
    using Depois = std::function<QString(UnidadeLancamentos& u)>;

    // Reads again the account of every row that names a filtroConta (refused, nothing written,
    // when one is gone, inactive or of another kind) and checks every amount against its
    // column's declared size (ValorForaDaColuna: refused the same way); then writes the rows in
    // order, then `depois`, then commits. An error is rolled back and shown as
    // prefixoErro + its message (caption tituloErro); a lost connection is not shown but raised
    // again, for the reconnection (the caller keeps what was typed). Returns true when committed.
    bool grava(const Linhas& linhas, const Depois& depois = {});

    // After a refused save: an edited row was no longer what the screen read (changed, reversed or
    // deleted at another workstation); the screen reloads it.
    bool alteradoEmOutraEstacao = false;
    // During the unit: the rows (indexes) of a conferred edit found already stored by an earlier
    // save; their audit rows were written with it.
    QList<int> linhasJaGravadas;

    // The receipt of posting `id` when the company prints posting receipts (IMPTICKETCONTA "S"),
    // through `recibo`. Run it after the commit: a failure is shown and never undoes the save.
    void imprimeRecibo(const QString& id);

    // The error text of the last failed save (prefixoErro and the message), or the refusal.
    QString erro;
    QString prefixoErro = QStringLiteral("Erro: ");
    QString tituloErro = QStringLiteral("Erro");

    // The receipt printer (ImprimeReciboConta printing, asking first); tests replace it.
    std::function<void(const QString& idConta)> recibo;
    // Called inside the unit after each row is written (index from 0); tests force failures here.
    std::function<void(int linha)> aposLinha;
    // How long the retry routine keeps trying (the posting services' default when 0).
    int limiteEsperaMs = 0;

protected:
    // A conferred row that changed nothing already holds the values of `p` (an earlier save).
    bool jaGravada(db::Transaction& t, const ParametrosSQL& p) const;

    TDM& dm_;
    Mensagens& msg_;
    Sessao& s_;
};

// The posting dialog's save: one row, two linked rows for a transfer, or the stored rows of an
// edit, built from a LancamentoConta, through GravadorContas.
class GravadorLancamento : public GravadorContas {
public:
    GravadorLancamento(TDM& dm, Mensagens& msg, Sessao& s);

    // The parameters of the first (segunda = false) or the second row, by column name, as the
    // insert and update statements name them (CODOPS and IDCONTA_ESTORNO only for an edit).
    ParametrosSQL parametros(const LancamentoConta& l, bool segunda) const;

    // Writes and commits. On success sets l.idDebito / l.idCredito, ultimoIdConta and, for a new
    // posting, l.usuario, l.dataDigitacao, l.horario, then runs the closing-price question and the
    // receipt. A refusal found while writing (the limit, an edited row no longer as it was read) is
    // shown with caption "Atenção"; an error is rolled back and shown as "Erro:" and its message.
    // Returns true when stored.
    //
    // An edit changes each row only while it still holds what was read (l.anteriorDebito,
    // l.anteriorCredito). A lost connection is raised again with the keys of a new posting left in
    // l.idDebito / l.idCredito: the save given them again first looks for them, and a posting whose
    // earlier save reached the server is not stored twice.
    bool grava(LancamentoConta& l);

    // The steps after the commit, on their own (grava calls them).
    // "Atualizar cotação?" for a new closing on a supplier account dated on the posting date; on
    // Yes the session's and the company's closing price become the price per gram (committed).
    void atualizaCotacao(const LancamentoConta& l);
    // The receipt of ultimoIdConta.
    void imprimeRecibo() { GravadorContas::imprimeRecibo(ultimoIdConta); }
    using GravadorContas::imprimeRecibo;

    QString ultimoIdConta;

private:
    // Posting `id` of the session's company is stored.
    bool jaGravado(const QString& id);
    // The steps after a stored save (the keys and ultimoIdConta, the price question, the receipt).
    bool concluido(LancamentoConta& l, const LancamentoConta& trabalho);

public:
    // The workstation's clock (HORARIO of new rows); tests replace it.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };
};
