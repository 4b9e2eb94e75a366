#pragma once
// The assay result check without widgets: a gold posting sent to the transit account for assay
// is settled by booking the fine gold the assay really gave (R) on the posting's account and the
// difference (D) on the company's assay-difference account (CONTA_ANALIZE), two new gold postings
// written through the posting writer (no audit rows, as the check never wrote any). The posting
// under check is not changed.
//
// R and D are worked with as typed and shown (4 places; D = F - R exactly); only what is stored
// is rounded to FINO's two places (RoundABNT). The halves of F - R round apart, so the stored
// result and difference still add up to F.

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
inline const QString DiferencaNegativa = QStringLiteral("Diferença fino não pode ser negativa !");
// %1: the result as typed.
inline const QString ResultadoArredondaZero =
    QStringLiteral("Resultado fino %1 é gravado com 2 casas e fica 0,00. Para um resultado sem ouro, digite 0.");
inline const QString JaConferido =
    QStringLiteral("Este lançamento já tem resultado de analize lançado. Lançar o resultado novamente?");
inline const QString HistoricoResultado = QStringLiteral("Resultado de analize N:");
inline const QString HistoricoDiferenca = QStringLiteral("Diferença de analize N:");
} // namespace textosanalise

// R as stored: at FINO's places.
Decimal ResultadoConferencia(const Decimal& r);
// The difference field after R changed, exact: R at or below 0 gives 0; R below F gives F - R;
// R above F gives R - F; R equal to F gives 0. The operator may still type over it.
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
    // The save: CONTA_ANALIZE `contaAnalize` empty, R or D negative, or R above 0 that is stored
    // as 0,00 (said so: a result of no gold is typed 0) refuses; R equal to F at FINO's places
    // writes nothing; otherwise, after the question when results were already booked, the two
    // rows. A result of exactly 0 (material with no gold) is booked like any other.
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
