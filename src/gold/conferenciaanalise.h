#pragma once
// The assay result check without widgets: a gold posting sent to the transit account for assay
// is settled by booking the fine gold the assay really gave (R) on the posting's account and the
// difference (D) on the company's assay-difference account (CONTA_ANALIZE), two new gold postings
// written through the posting writer (no audit rows, as the check never wrote any). The posting
// under check is not changed.
//
// R is taken at FINO's two places (RoundABNT) before it is compared with the posting's FINO (F)
// and before D is worked out, so the stored result and difference agree.

#include "core/auditoria.h"
#include "core/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class TDM;
class Mensagens;
struct Sessao;

// The posting under check (qranalize: the CONTA row and its holder's name).
struct LancamentoConferido {
    QString codEmpresa;
    QString idConta;
    QString codigo;
    QString nome;
    QString historico;
    QDate data;
    Decimal bruto;
    Decimal mil;
    Decimal teor;
    Decimal fino;
};

namespace textosanalise {
inline const QString ContaAnalizeFalta = QStringLiteral("Conta para diferença de analize não configurada");
inline const QString ResultadoNegativo = QStringLiteral("Resultado fino não pode ser negativo !");
inline const QString ResultadoZero = QStringLiteral("Resultado fino não pode ser igual a 0 ou negativo !");
inline const QString JaConferido =
    QStringLiteral("Este lançamento já tem resultado de analize lançado. Lançar o resultado novamente?");
inline const QString HistoricoResultado = QStringLiteral("Resultado de analize N:");
inline const QString HistoricoDiferenca = QStringLiteral("Diferença de analize N:");
} // namespace textosanalise

// R at FINO's places.
Decimal ResultadoConferencia(const Decimal& r);
// The difference field after R changed (`atual` its value before): R at or below 0 gives 0;
// R below F gives F - R; R above F gives R - F; R equal to F gives 0. The operator may still type
// over it.
Decimal DiferencaConferencia(const Decimal& r, const Decimal& f);

class ConferenciaAnalise {
public:
    ConferenciaAnalise(TDM& dm, Mensagens& msg, Sessao& s) : dm_(dm), msg_(msg), s_(s) {}

    // The posting `idConta` of company `codEmpresa` with its holder's name; nullopt when absent.
    // Database errors are raised.
    std::optional<LancamentoConferido> carrega(const QString& codEmpresa, const QString& idConta);

    // How many result rows ("Resultado de analize N:" + id) the posting already has.
    int resultadosLancados(const LancamentoConferido& l);

    enum class Resultado {
        Gravado,     // both rows written and committed
        NadaAGravar, // R equal to F: nothing written, the dialog closes
        Recusado,    // a warning was shown; the dialog stays open (nothing written)
        Desistiu,    // the operator declined booking the posting again (nothing written)
        Falhou,      // the writer showed the error and rolled back (nothing written)
    };
    // The save: CONTA_ANALIZE `contaAnalize` empty, R not above 0 at FINO's places (an assay gives
    // some gold: a result of 0 is one not typed) or D negative refuses; R equal to F writes
    // nothing; otherwise, after the question when results were already booked, the two rows.
    Resultado grava(const LancamentoConferido& l, const Decimal& r, const Decimal& d,
                    const QString& contaAnalize);

    // The two rows' parameters (SqlInsertConta) for keys `idResultado` and `idDiferenca`.
    QList<ParametrosSQL> linhas(const LancamentoConferido& l, const Decimal& r, const Decimal& d,
                                const QString& contaAnalize, const QString& idResultado,
                                const QString& idDiferenca) const;

    // The workstation's clock (HORARIO); tests replace it.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };
    // Called inside the unit after each row is written (tests force failures here).
    std::function<void(int linha)> aposLinha;
    // The keys of the last save.
    QString idResultado;
    QString idDiferenca;

private:
    TDM& dm_;
    Mensagens& msg_;
    Sessao& s_;
};
