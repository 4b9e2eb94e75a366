#pragma once
// Saving an assay without widgets: the checks before the save (validacao), the row written to
// ANALIZEOURO, the day's buying price in PARAMETROS on the first assay of a posting date, and the
// day's closing price of fine gold (PrecoFinoDia).
//
// Every stored value is rounded by RoundABNT to its column's scale: TEOR, PRECOGRAMA, TOTALPAGO,
// PRECOMIL, TOTALINFORMADO and the weights 2 places, PESOFINO 4. PESOFINO is the fine gold of the
// weight paid for, R x T / 100, never cut by the fine-gold truncation switch.

#include "gold/calculoanalise.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class TDM;
struct Sessao;

namespace textosanalise {
inline const QString RealZeroGravar = QStringLiteral("Peso real não pode ser igual a 0 ou negativo  !");
inline const QString SolidoZeroGravar = QStringLiteral("Peso solido não pode ser igual a 0 ou negativo !");
inline const QString TeorZeroGravar = QStringLiteral("Teor não pode ser igual a 0 ou negativo !");
inline const QString GramaZeroGravar = QStringLiteral("Preço da grama não pode ser igual a 0 ou negativo !");
inline const QString TituloSolido = QStringLiteral("Aatenção");
inline const QString ErroSalvando = QStringLiteral("Erro salvando dados");
} // namespace textosanalise

// FUNDIDO of a new row: "0" for a consultation (estado "0"), else "2" when weighed in water
// (L > 0), else "1".
QString EstadoFundido(const QString& estado, const Decimal& pesoLiquido);

// The values of one ANALIZEOURO row, rounded to their columns.
struct LinhaAnalise {
    Decimal PESOREAL, PESOSECO, PESOMOLHADO, PRECOGRAMA, TOTALPAGO, PRECOMIL, TEOR, PESOFINO, PRECOFINO,
        TOTALINFORMADO;
    QString FUNDIDO;
};
LinhaAnalise ValoresGravados(const ValoresAnalise& v, const Decimal& totalInformado, const QString& estado,
                             const Decimal& precoFinoDia);

// The outcome of validacao: the amount paid (the paid-value dialog's, else the amount to pay) and,
// when the row may not be written, the warning and the field to focus.
struct ValidacaoAnalise {
    bool ok = false;
    Decimal pago;
    QString mensagem;
    QString titulo;
    CampoAnalise foco = CampoAnalise::Nenhum;
};
// With `informaPago` (InfTotalPagoAnalise "S") `pedeValorPago` is asked first, preset with the
// amount to pay; it answers the typed value, or nullopt when cancelled. Then the checks in order:
// P. Real, P. Solido, P. Real not above P. Solido, Teor, Grama.
ValidacaoAnalise validacao(const ValoresAnalise& v, bool informaPago,
                           const std::function<std::optional<Decimal>(const Decimal&)>& pedeValorPago);

class GravadorAnalise {
public:
    GravadorAnalise(TDM& dm, Sessao& s) : dm_(dm), s_(s) {}

    // The workstation's clock (DATA and HORARIO of the row).
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };
    // Runs inside the save's transaction just before the insert (tests force failures here).
    std::function<void()> antesDoInsert;

    // The highest PRECOFINO of the posting date's assays that are not consultations (0 when
    // none), into s.PrecoFinoDia. Database errors are raised.
    Decimal CarregaPrecoFinoDia();

    // Writes the row in one transaction on the main transaction and commits it; answers the new
    // IDANALIZE (from the generator, through RETURNING). On the first assay of a posting date
    // (s.DataMilPadrao other than s.DataLancamento) PARAMETROS gets the rounded Ouro Mil and the
    // posting date, unless another workstation already wrote that date; after the commit the
    // session holds the price and date now stored. On failure everything is rolled back, the
    // session is left as it was and the error is raised.
    QString grava(const ValoresAnalise& v, const QString& cliente, const QString& garimpo, const QString& estado,
                  const Decimal& totalInformado);

private:
    TDM& dm_;
    Sessao& s_;
};
