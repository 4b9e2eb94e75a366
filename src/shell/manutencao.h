#pragma once
// The repair tools of the "Utilitários" menu, without windows: the closing price written into
// every posting of a period, the kind letter of an account changed in PESSOAS and in all its
// postings, and the counter-postings on the safe account for gold postings that have none.
//
// Each run is one unit of posting writes on the data module's main transaction, run through the
// posting services' retry routine with one audit row describing it: every change of the run and
// its audit row are committed at its end, or undone whole and shown (caption "Erro"). Every value
// reaches SQL bound; account codes are accepted only as digits (at most 12).

#include "core/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <optional>

class TDM;
class UnidadeLancamentos;
class Mensagens;
struct Sessao;

// An account code as the tools take it: 1 to 12 digits (blanks around it ignored).
bool CodigoContaValido(const QString& codigo);

// The options of the kind-change window, in order, and the letter each writes.
struct OpcaoTipoConta {
    QString texto;
    QString letra;
};
const QList<OpcaoTipoConta>& OpcoesTipoConta();

// What the closing-price window runs.
struct FiltroFechamento {
    QDate inicial;              // invalid: not given
    QDate final;                // invalid: not given
    std::optional<QTime> horaInicial;
    std::optional<QTime> horaFinal;
    Decimal preco;              // the closing price; 2 places at most
    QString contaCaixa;         // the code in the box (blank: none)
    QStringList contas;         // the list
};

class ManutencaoContas {
public:
    // The field a refused closing-price run points at.
    enum class Campo { Nenhum, DataInicial, DataFinal, Preco, HoraInicial, HoraFinal, Conta };

    // `dm` gives the main transaction and the key counters, `msg` shows results and failures, `s`
    // the company and the safe account (all must outlive the object).
    ManutencaoContas(TDM& dm, Mensagens& msg, const Sessao& s);

    // The account linked to `codigo`: the one its row names in FORNECEDOR_CODPESSOA, else the first
    // account that names it there; empty when none. Any company. Errors reach the caller.
    QString BuscaContaVinculada(const QString& codigo);
    // The name of account `codigo` (any company), or nullopt when there is no such holder.
    std::optional<QString> NomeConta(const QString& codigo);

    // The checks of the closing-price run, in order: the refusal's message (caption "Atenção")
    // and field, or Campo::Nenhum.
    static std::pair<QString, Campo> ChecaFechamento(const FiltroFechamento& f);
    // Writes f.preco into PRECOFECHAMENTO of every posting of the session's company dated in the
    // period, within the times given, on the accounts given (the box's code and the list's; none:
    // every account). Shows "Registros alterados " + the count. A refusal is shown and points at
    // its field (`campo`); a failure is rolled back and shown. The rows changed, or -1.
    int AtualizaFechamentos(const FiltroFechamento& f, Campo* campo = nullptr);

    // TIPO of the holder(s) `codigo` and TIPO3 of every posting on it become `letra`, in every
    // company, together. Shows "Mudanca efetuado com sucesso." or the failure. True when done.
    bool MudaTipoConta(const QString& codigo, const QString& letra);

    // Every gold posting of every company outside the safe account: a posting already paired (or
    // every posting, when there is no safe account) is marked TIPO4 "C"; any other gets a
    // counter-posting on the safe account (the opposite TIPO1, the same amounts, a key from its
    // own company's counter) and the two are linked. `progresso` runs after each row with the rows
    // done and the total (it may let the window breathe; an exception it raises fails the run).
    // Shows "Não existem registros", "Operação finalizada" or the failure. The rows seen, or -1.
    using Progresso = std::function<void(int feitos, int total)>;
    int AjustaFinoCofre(const Progresso& progresso = {});

private:
    // Runs `corpo` as one unit of posting writes through the posting services' retry routine (a
    // lock conflict on a balance row runs it again), then commits. A failure is shown ("Erro: " +
    // the cause, caption "Erro"); nothing of the unit stays. True when stored.
    bool executa(const std::function<void(UnidadeLancamentos&)>& corpo);
    void falha(const std::exception& e, const QString& prefixo);

    TDM& dm_;
    Mensagens& msg_;
    const Sessao& s_;
};
