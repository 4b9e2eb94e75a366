#pragma once
// The manual entry of melted gold without widgets: the arithmetic of the dialog and the save of
// one ANALIZEOURO row in the melted state ("2"), counted by the melted-gold movement.
//
// Arithmetic is exact (quotients at Casas::Trabalho places); the save rounds each stored value
// to its column by RoundABNT: weights, TEOR, TOTALPAGO and prices 2 places, PESOFINO 4.

#include "core/decimal.h"

#include <QDate>
#include <QString>
#include <functional>

class TDM;
struct Sessao;

struct ValoresAvulso {
    QDate data;
    QString garimpo;
    QString cliente;
    Decimal pesoSolido;  // "Peso solido:"
    Decimal pesoLiquido; // "Peso liquido:"
    Decimal teor;        // "Teor:" (worked out from the weights)
    Decimal pesoReal;    // "Peso real:"
    Decimal precoFino;   // "Preço Fino:"
    Decimal precoMil;    // "Preço mil:"
    Decimal totalPago;   // "Total Pago:" = Preço Fino x Peso real
    Decimal totalFino;   // "Total Fino:" = Total Pago / Preço mil
};

namespace textosanalise {
inline const QString AvulsoRealZero = QStringLiteral("Peso real não pode ser igual a 0 ou negativo !");
inline const QString AvulsoPagoZero = QStringLiteral("Total pago não pode ser igual a 0 ou negativo !");
} // namespace textosanalise

// Leaving "Peso real:" or "Preço Fino:": Total Pago := Preço Fino x Peso real; then, when Total
// Pago and Preço mil are both above 0, Total Fino := Total Pago / Preço mil (else it keeps its
// value).
void CalculaTotaisAvulso(ValoresAvulso& v);
// Leaving either weight: with both above 0, Teor := liquid / solid x p1 - p2 (the assay screen's
// formula, without its 30..100 check); otherwise Teor keeps its value.
void CalculaTeorAvulso(ValoresAvulso& v, const Decimal& parametro1, const Decimal& parametro2);
// The refusal of a save (empty: may be saved): Peso real or Total Pago 0 or below.
QString VerificaAvulso(const ValoresAvulso& v);
// After a save: the date back to `hoje`, prices, Peso real and the totals to 0; weights, purity,
// client and mining site stay for the next parcel.
void LimpaAposGravarAvulso(ValoresAvulso& v, const QDate& hoje);
// "Cancelar": the date to `hoje`, every number to 0, client and mining site emptied.
void CancelaAvulso(ValoresAvulso& v, const QDate& hoje);

class GravadorAvulso {
public:
    GravadorAvulso(TDM& dm, const Sessao& s) : dm_(dm), s_(s) {}
    // Writes the row (company and user of the session, FUNDIDO "2", the key from the assays'
    // generator) in one transaction on the main transaction and commits it; answers the new
    // IDANALIZE. Throws std::invalid_argument with VerificaAvulso's text for a refused row;
    // database errors are raised after the rollback.
    QString grava(const ValoresAvulso& v);

private:
    TDM& dm_;
    const Sessao& s_;
};
