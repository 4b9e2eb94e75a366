#pragma once
// The state changes of payment orders without widgets: "Confirmar", "Fechar", "Cancelar",
// "AJustar OPS Fechadas" over the marked orders of the list and "Apagar" of the current order,
// with their questions, refusals and end messages through Mensagens.
//
// Each change is one unit of the posting services' retry routine (ExecutaUnidade) on the data
// module's main transaction, committed at its end: every order of the batch and every posting row
// it writes are stored together, or none. Every state change is a guarded update (the state it
// comes from in its WHERE, the affected rows checked); the postings are made from the values the
// update returns (the stored order, never the list's cached copy). An order changed or deleted on
// another workstation since the list read it refuses the whole batch.
#include "core/db/database.h"
#include "core/decimal.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TDM;
class Mensagens;
class UnidadeLancamentos;
struct Sessao;

// A marked order as the list holds it (what the counts and the refusals before the question read).
struct MarcadaOP {
    QString codOps;
    int situacao = 0; // NULL reads as 0
    QString debitoCodigo;
    Decimal fino;
    QString geroLiquidacao; // GEROULIQUIDACAO: "S" while in a liquidation not cancelled
    Decimal valor;
    QString remetente;
};

// A financial liquidation as the entry form edits it and ServicosOP::GravaLiquidacao stores it.
struct LiquidacaoOP {
    QString codigo;      // CODOPLIQUIDACAO, set when stored
    QStringList membros; // CODOPS of the member orders, in the list's order
    Decimal total;       // the members' VALOR summed (stored from the claimed rows)
    QString remetente;   // REMETENTE of the last member
    QString nome, cpfCnpj, rgIe, notaFiscal;
    QDate data;
    QTime hora;
};

// One name of earlier liquidations ("select remetente, nome, cpfcnpj, rgie ... group by" them).
struct NomeLiquidacaoOP {
    QString remetente, nome, cpfCnpj, rgIe;
};
// The names of every liquidation (of any company), grouped, in the database's group order.
QList<NomeLiquidacaoOP> NomesLiquidacaoOP(db::Transaction& t);
// Fills NOME, CPFCNPJ and RGIE of `l` from the first name whose remitter is `l.remetente`.
void PreencheDoRemetente(LiquidacaoOP& l, const QList<NomeLiquidacaoOP>& nomes);

// The order-posting insert: the 21 columns TIPO1, DATA, TIPO2, TIPO3, TIPO4, VALOR, BRUTO, MIL,
// TEOR, FINO, HISTORICO, CODIGO, CODUSUARIO, CODEMPRESA, IDCONTA, DATADIGITACAO, HORARIO,
// DEBITO_IDCONTA, CODOPS, CREDITO_IDCONTA, OPERACAO, with parameters of the same names.
QString SqlInsertContaOP();

// "Pag. OP: " / "Taxa OP: " + remitter + " / " + payee + " Nº:" + key, cut to 100 characters.
QString HistoricoOP(const QString& prefixo, const QString& remetente, const QString& favorecido,
                    const QString& codOps);

// The fine gold of a fee row: fee / price at 2 places (ABNT), 0 when the price is not above 0.
Decimal FinoTaxaOP(const Decimal& taxa, const Decimal& mil);

// The text shown when an order of a batch was changed or deleted elsewhere.
QString TextoOPAlterada(const QString& codOps);

class ServicosOP {
public:
    ServicosOP(TDM& dm, Mensagens& msg, const Sessao& s);

    // Called after each order of a batch with (i, n); with i == n the list shows "Aplicando
    // alterações".
    std::function<void(int, int)> progresso;
    // Called once a batch is stored, before its count message: the list refreshes its totals there,
    // so the message never stands over old figures.
    std::function<void()> gravado;
    // The workstation's clock (HORARIO, the day of an adjustment, the moment of a deletion).
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };

    // Each returns true when the database changed (the list then reads itself again); false on a
    // refusal, a "No", or a failure (shown, nothing stored). A conflict with another workstation
    // is shown and also answers true, so that the list shows the stored state.
    bool Confirmar(const QList<MarcadaOP>& marcadas);
    bool Fechar(const QList<MarcadaOP>& marcadas);
    bool Cancelar(const QList<MarcadaOP>& marcadas);
    bool Ajustar(const QList<MarcadaOP>& marcadas);
    // "Apagar" the order `codOps` of the session's company.
    bool Apagar(const QString& codOps);

    // ---- Financial liquidation.
    //
    // "Liq.Financeira": the marked orders neither cancelled nor settled, in the list's order, their
    // VALOR summed, the remitter of the last one, the date the posting date. None: the warning
    // "Não existem OPS marcadas passiveis de serem confirmadas." and nullopt.
    std::optional<LiquidacaoOP> PreparaLiquidacao(const QList<MarcadaOP>& marcadas);
    // The checks of "Gravar", in order (each a warning naming the field).
    enum class FaltaLiquidacao { Nada, Data, Nome, CpfCnpj };
    FaltaLiquidacao VerificaLiquidacao(const LiquidacaoOP& l);
    // Checks, then stores `l` as a new liquidation in one unit: each member claimed by a guarded
    // update (not cancelled, not settled; another workstation's claim refuses the whole
    // liquidation), the total summed from the claimed rows, the liquidation row (state 0, a new
    // key), its members and its audit row ("INCLUSAO"), committed together. True when stored
    // (`l.codigo` and `l.total` set).
    bool GravaLiquidacao(LiquidacaoOP& l);
    // The search screen's popup on liquidation `codigo` of company `empresa`, whose state the
    // screen read as `situacao` (`codigo` empty: the list is empty). Each is a guarded update of
    // the state; confirming takes an open (0) liquidation, cancelling an open or confirmed one and
    // frees its members (GEROULIQUIDACAO "N"). True when stored.
    bool ConfirmaLiquidacao(const QString& codigo, const QString& empresa, int situacao);
    bool CancelaLiquidacao(const QString& codigo, const QString& empresa, int situacao);

private:
    using Passo = std::function<void(const QString& codOps)>;
    bool lote(const QList<MarcadaOP>& qualificadas, const Passo& passo, const QString& fim);
    // Runs `unidade` through the retry routine and commits: a refusal shown as a warning ("Atenção"),
    // a failure as "Erro salvando dados". True when stored.
    bool unidade(const std::function<QString(UnidadeLancamentos&)>& unidade);
    TDM& dm_;
    Mensagens& msg_;
    const Sessao& s_;
};
