#pragma once
// Operations on posting rows (CONTA) shared by the posting screens: the insert and update texts,
// reversal, transfer to another account, deletion with an archive copy in CONTA_APAGADOS, the
// recalculation of closing postings at a new price, the price of an account's last closing and
// the grid marks kept across a re-query.
//
// Every posting write runs as one unit through the retry routine (GravaLancamentos,
// ExecutaUnidade) on the data module's main transaction (trans), inside a savepoint: every row of
// the unit and its audit row are stored, or none. A refusal or a failure undoes the unit's own
// statements only, never work the caller had pending on trans (the whole transaction is rolled
// back only when the unit started it). Each posting statement updates the account's CONTA_SALDO
// row, so two workstations on one account meet a lock conflict; the routine then undoes the unit
// and runs it again after a short random wait, with the same keys, for about three seconds.
// New posting ids come from the key counters (ProximoCodigo "CONTA"), never from the generator.
//
// Amounts are Decimal. Values stored in NUMERIC(15,2) columns are rounded first by RoundABNT to
// two places (money, fine gold, prices); nothing else rounds.

#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/decimal.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class TDM;
class Mensagens;
class MemDataSet;
class Registro;
struct Sessao;

// The parameterised insert of a posting: 21 columns and parameters of the same names, in order
// TIPO1, DATA, TIPO2, TIPO3, TIPO4, VALOR, BRUTO, MIL, TEOR, FINO, HISTORICO, CODIGO, CODUSUARIO,
// CODEMPRESA, IDCONTA, DATADIGITACAO, HORARIO, DEBITO_IDCONTA, CREDITO_IDCONTA, OPERACAO,
// PRECOFECHAMENTO. CODOPS, IDCONTA_ESTORNO, ESTORNADO and COTACAO take their defaults.
QString SqlInsertConta();
// The parameterised update of a posting by CODEMPRESA and IDCONTA (21 columns, never ESTORNADO).
QString SqlUpdateConta();
// The columns of a posting that an edit must find as it read them (its values, accounts, links,
// operation and ESTORNADO; not who typed it or when).
const QStringList& ColunasConferidasConta();
// SqlUpdateConta that changes the row only while each of ColunasConferidasConta still holds what
// the screen read: parameter :OLD_<column> (NULL matches NULL). No row affected: the posting was
// changed, reversed or deleted meanwhile.
QString SqlUpdateContaConferida();
// The :OLD_<column> parameters of SqlUpdateContaConferida from the row as it was read.
ParametrosSQL ParametrosConferencia(const Registro& lido);
// True when posting `idConta` of company `codEmpresa` holds, in every column of
// ColunasConferidasConta that `valores` names, the value given there (an edit already stored).
bool ContaConfere(db::Transaction& t, const QString& codEmpresa, const QString& idConta,
                  const ParametrosSQL& valores);

// The error is a lost connection to the database (db::Error::isConnectionLost): not a failure to
// show but one for the reconnection of the program's error handler.
bool ConexaoBancoPerdida(const std::exception& e);

// "Lançamento não localizado. Ele pode ter sido excluído em outra estação."
extern const QString TextoLancamentoNaoLocalizado;
// The refusal of an edit whose posting is no longer what the screen read.
extern const QString TextoLancamentoAlterado;
// The refusal of a save whose account `codigo` is no active account of the kinds it may be.
QString TextoContaNaoLocalizada(const QString& codigo);

// The other leg of a transfer: CREDITO_IDCONTA when not blank, else DEBITO_IDCONTA when not blank,
// else none (empty). A link naming the row itself is no leg and is passed over. The one rule used
// by reversal, deletion and the closing recalculation.
QString OutraPernaConta(const QString& idConta, const QString& creditoIdConta, const QString& debitoIdConta);

// The closing values of one posting row, as read from it.
struct LinhaFechamento {
    QString IDCONTA;
    QString HISTORICO;
    QString OPERACAO;
    QString TIPO2;
    QString DEBITO_IDCONTA;
    QString CREDITO_IDCONTA;
    Decimal VALOR;
    Decimal FINO;
    Decimal MIL;
    Decimal PRECOFECHAMENTO;
};

// What the closing recalculation writes into the row (and into its transfer leg).
struct ValoresFechamento {
    QString historico;
    Decimal valor;           // 2 places
    Decimal fino;            // 2 places
    Decimal mil;             // price per gram, 2 places
    Decimal precoFechamento; // 2 places
    bool operator==(const ValoresFechamento&) const = default;
};

// The recalculation of a closing posting at price per gram `preco` and closing price
// `precoFechamento`, without touching the database:
//  - preco > 0: money rows (TIPO2 "R") get FINO = VALOR / preco, the others VALOR = FINO x preco,
//    both computed exactly and rounded by RoundABNT to 2 places; the history of a closing
//    (OPERACAO "F", text holding "TRAVA") becomes "TRAVA - F. <fino> X <preco> = <valor>", that of
//    a gold remittance (OPERACAO "R", text holding "REMESSA", TIPO2 "O") "REMESSA - F. ...", the
//    numbers in pt-BR with 2 places ("1.234,50");
//  - preco <= 0: the row's own MIL; value, fine gold and history unchanged;
//  - closing price: `precoFechamento` when > 0, else the row's PRECOFECHAMENTO.
// The stored price and closing price are rounded (RoundABNT) to 2 places, the scale of MIL and
// PRECOFECHAMENTO.
ValoresFechamento CalculaFechamento(const LinhaFechamento& linha, const Decimal& preco,
                                    const Decimal& precoFechamento);

// Grid marks: a row's IDCONTA and its SEL text.
struct TMovContaSel {
    QString IDCONTA;
    QString SEL;
    bool operator==(const TMovContaSel&) const = default;
};
using TListaMovContaSel = QList<TMovContaSel>;

// Empties `lista` and appends IDCONTA and SEL of every visible row of `ds`, in order.
void GuardaSelecao(const MemDataSet& ds, TListaMovContaSel& lista);
// Sets SEL to "S" on every visible row of `ds` whose IDCONTA is marked "S" in `lista`.
void RestauraSelecao(MemDataSet& ds, const TListaMovContaSel& lista);
// The number of entries of `lista` marked "S".
int ContaSelecionados(const TListaMovContaSel& lista);

// The text shown (caption "Erro salvando dados") and raised when another workstation kept the
// account's rows for longer than the retry routine waits.
extern const QString TextoConflitoLancamentos;

// True for the errors the retry routine runs a unit again for: a lock or update conflict, or a
// clash on the key of the balance row (PK_CONTA_SALDO: two workstations making an account's first
// balance row at once).
bool ConflitoLancamento(const std::exception& e);

// What a unit of posting writes works with while the retry routine runs it: the transaction and
// the keys it draws. A unit may run several times; the keys and audit rows it asks for are the
// same on every run.
class UnidadeLancamentos {
public:
    UnidadeLancamentos(TDM& dm, const Sessao& s, db::Transaction& t);

    db::Transaction& trans() const { return t_; }
    // The run of the unit, from 1.
    int tentativa() const { return tentativa_; }

    // The next key of `tabela` for the session's company: drawn from the key counters (committed
    // at once) on the first run, the same key again on the next runs.
    QString proximoCodigo(const QString& tabela);
    // The audit row of the unit's change, on the unit's transaction (its key kept across runs).
    // `codOps` and `idConta` may be empty. Returns the row's CODAUDITORIA.
    QString audita(const QString& conteudo, const QString& tabela, const QString& operacao,
                   const QString& codOps = {}, const QString& idConta = {});
    // DescreveRegistro of `registro` audited as above.
    QString auditaRegistro(const Registro& registro, const QString& tabela, const QString& operacao,
                           const QString& codOps = {}, const QString& idConta = {});

private:
    friend class ServicosConta;
    void recomeca();

    TDM& dm_;
    const Sessao& s_;
    db::Transaction& t_;
    QList<QPair<QString, QString>> chaves_; // (table, key) in the order the unit drew them
    int usadas_ = 0;
    int tentativa_ = 1;
};

class ServicosConta {
public:
    // A unit of posting writes: its statements on u.trans(), keys through u.proximoCodigo, its
    // audit row through u.audita. Returns the text of a refusal (the unit's statements are then
    // undone), or empty when done. Errors are raised (db::Error and the like).
    using Unidade = std::function<QString(UnidadeLancamentos& u)>;

    // The retry routine. Runs `unidade` on trans (started when inactive) inside a savepoint. On a
    // conflict (ConflitoLancamento) its statements are undone and it runs again after a random
    // wait of tens of milliseconds, until limiteEspera has passed; then a db::Error with
    // TextoConflitoLancamentos (and the engine's codes) is raised. Any other error, or a refusal,
    // undoes the unit's statements: a savepoint rollback, or the whole transaction when the unit
    // started it. Never commits. A unit run from inside another unit is part of it: it does not
    // retry on its own (the outer unit runs again whole, with the same keys).
    // Returns the refusal text, empty when done.
    QString ExecutaUnidade(const Unidade& unidade);

    // ExecutaUnidade, then the commit of trans (left to the outer unit when nested). A refusal is
    // shown (caption "Impossível continuar."), a failure too (caption "Erro salvando dados"; a
    // conflict that outlasted the retries as TextoConflitoLancamentos). A lost connection is not
    // shown but raised again, for the reconnection of the program's error handler. True when
    // stored.
    bool GravaLancamentos(const Unidade& unidade);

    // How long the retry routine keeps trying a unit that meets conflicts.
    std::chrono::milliseconds limiteEspera{3000};

    // `dm` gives the main transaction, the key counters and the audit writer; `msg` shows the
    // refusals and failures; `s` the company, user and dates (both must outlive the object).
    ServicosConta(TDM& dm, Mensagens& msg, const Sessao& s);
    ServicosConta(TDM& dm, Mensagens& msg);

    // Reversal, transfer and deletion run through GravaLancamentos (one unit with their audit
    // row, committed on success).
    //
    // Reverses posting `idConta` of the session's company and, when it is a transfer leg, its other
    // leg: each gets a reversing row (TIPO1 flipped, ESTORNADO "E", history "** ESTORNO ** " + the
    // history, the whole cut to 100 characters, the session's user and dates, the four subtotals 0)
    // and is marked ESTORNADO "S" by an update that only takes a row still "N". An id that is not a
    // whole number other than zero does nothing. A posting gone or already reversed (by another
    // workstation too) is refused with a message and nothing changes. True when done.
    bool EstornaConta(const QString& idConta);

    // Moves posting `idConta` to account `contaDestino` as a transfer: a new row (TIPO1 flipped,
    // history "TRANSF. " + the history, the whole cut to 100 characters, the session's user and
    // dates, the four subtotals 0) linked to the source both ways. A posting gone, reversed or
    // already a leg of a transfer (a second transfer from a screen not yet reloaded, or from another
    // workstation) is refused with a message and nothing changes. True when done.
    bool TransfereConta(const QString& idConta, const QString& contaDestino);

    // Archives posting `idConta` and its transfer leg in CONTA_APAGADOS and deletes them. A leg
    // that no longer exists is skipped; a posting that no longer exists is refused. Either side of
    // a reversal, the reversed posting (ESTORNADO "S", or a transfer whose leg is) or its reversing
    // row ("E"), is refused ("Lançamento já estornado"): the other side would stay with its
    // amount counted, and no screen could mend it. Each row is deleted only while its ESTORNADO is
    // what was read, so one reversed meanwhile at another workstation is refused too. With
    // `comEstornos` (an account's whole file cleared, reversals with the postings they reverse)
    // both sides are deleted, and a reversed transfer goes whole, on whichever accounts its rows
    // stand: both legs and both reversing rows (from any of the four), so the balances stay as they
    // were and no row is left naming a deleted one. A reversing row of a posting that was no
    // transfer names nothing and goes alone (its reversed posting stands in the same file). True
    // when done.
    bool ApagaConta(const QString& idConta, bool comEstornos = false);

    // The deletion step of ApagaConta with `comEstornos` inside the caller's transaction `t` (a
    // deletion of many postings in one unit, such as an account holder's): archives posting
    // `idConta` of the session's company with the rows that go with it, then deletes them. Nothing is
    // committed, shown or audited here. False when the posting no longer exists or was changed
    // meanwhile (nothing done); errors reach the caller.
    bool ApagaContaNaTransacao(db::Transaction& t, const QString& idConta);

    // Sets VALOR, FINO, MIL, HISTORICO and PRECOFECHAMENTO of posting `idConta` of the session's
    // company on trans (started when inactive, never committed here). The numbers must fit 2
    // places (db::Error otherwise) and their columns' declared size (ErroValorForaDaColuna, naming
    // the column, before anything is written). Errors reach the caller. Returns the rows changed.
    int AtualizaValoresConta(const QString& idConta, const QString& historico, const Decimal& valor,
                             const Decimal& fino, const Decimal& mil, const Decimal& precoFechamento);

    // CalculaFechamento on `linha` and AtualizaValoresConta for it and its transfer leg. Errors
    // reach the caller; the commit is the caller's.
    void RecalculaFechamento(const LinhaFechamento& linha, const Decimal& preco,
                             const Decimal& precoFechamento);
    // The same for visible row `linha` of a dataset holding the columns of LinhaFechamento.
    void RecalculaFechamento(const MemDataSet& ds, int linha, const Decimal& preco,
                             const Decimal& precoFechamento);
    // RecalculaFechamento on every visible row / on the visible rows whose SEL is "S", as one unit
    // of ExecutaUnidade (run again on a conflict; errors raised, the commit is the caller's).
    void AtualizaFechamentos(const MemDataSet& ds, const Decimal& preco, const Decimal& precoFechamento);
    void AtualizaFechamentosSelecionados(const MemDataSet& ds, const Decimal& preco,
                                         const Decimal& precoFechamento);

    // MIL of the closing posting (OPERACAO "F") of account `codigo` of the session's company with
    // the highest numeric IDCONTA; 0 when there is none (or MIL is null). Errors reach the caller.
    Decimal UltimoMilFechamento(const QString& codigo);

    // The workstation's clock (HORARIO of new rows, the moment of a deletion); tests replace it.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };

private:
    // One step of reversal, transfer or deletion on the loaded posting (`linha`, id `idConta`):
    // the text of its refusal, or empty when done.
    using OperacaoConta =
        std::function<QString(UnidadeLancamentos& u, const QString& idConta, const Registro& linha)>;
    bool operaConta(const QString& idTexto, const QString& conteudo, const QString& operacao,
                    const OperacaoConta& op);
    db::Transaction& iniciaTrans();
    bool carrega(db::Transaction& t, const QString& idConta, Registro& linha);
    QString apagaCarregada(db::Transaction& t, const QString& idConta, const Registro& linha, bool comEstornos);
    void insereCopia(db::Transaction& t, const Registro& linha);
    void arquiva(db::Transaction& t, const Registro& linha, const QDateTime& momento);
    Registro copiaEstorno(UnidadeLancamentos& u, const Registro& linha);
    bool marcaEstornado(db::Transaction& t, const QString& idConta);
    void recusa(const QString& texto);
    void falha(const QString& texto);

    TDM& dm_;
    Mensagens& msg_;
    const Sessao& s_;
};
