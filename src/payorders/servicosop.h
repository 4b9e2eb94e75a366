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
#include "core/decimal.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class TDM;
class Mensagens;
struct Sessao;

// A marked order as the list holds it (what the counts and the refusals before the question read).
struct MarcadaOP {
    QString codOps;
    int situacao = 0; // NULL reads as 0
    QString debitoCodigo;
    Decimal fino;
};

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

private:
    using Passo = std::function<void(const QString& codOps)>;
    bool lote(const QList<MarcadaOP>& qualificadas, const Passo& passo, const QString& fim);
    TDM& dm_;
    Mensagens& msg_;
    const Sessao& s_;
};
