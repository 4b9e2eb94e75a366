#pragma once
// pt-BR text for numbers and dates: decimal comma, thousands point, "R$", "dd/mm/yyyy".
// The one set of helpers for display and typed input; the process locale is never consulted.
// Formatting rounds only through RoundABNT; parsing keeps every typed decimal (scale = digits typed).

#include "core/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace ptbr {

// `v` rounded to `casas` decimals (RoundABNT): "1.234,56", "-0,50"; milhar=false -> "1234,56".
// A value that rounds to zero has no sign. Throws std::invalid_argument for casas outside 0..MaxScale.
QString formata(const Decimal& v, int casas, bool milhar = true);

// Display masks of reports and grids: digit placeholders '0' (always shown) and '#' (shown when
// significant), one '.' for the decimal comma, ',' anywhere in the digits for thousands points:
// "#,##0.00", "###,###,##0.0000", ",0.00", "0.000", "#,##0", "0", "00000000000", "0.##".
// Text before and after the digits is copied ("R$ ,0.00", 'quoted' or "double-quoted" too), and
// up to three sections split by ';' give positive;negative;zero ("R$ ,0.00;-R$ ,0.00"); an empty
// or missing section falls back to the first, and the second and third may be text alone
// ("#,##0.00;-#,##0.00;-" shows "-" for zero). Without a negative section the minus sign goes
// just before the digits ("R$ -5,00"). The value is rounded (RoundABNT) to the section's decimals;
// the zero section is chosen when the value rounds to zero in the first section.
// Throws std::invalid_argument for any other mask (no placeholder in the first section,
// scientific notation, text between placeholders, unterminated quote, more than three sections).
QString formataMascara(const Decimal& v, const QString& mascara);

// "R$ 1.234,56", "R$ -1.234,56": money rounded to Casas::Dinheiro.
QString formataMoeda(const Decimal& v);

// "dd/mm/yyyy"; empty for a null or invalid date.
QString formataData(const QDate& d);
// "dd/mm/yyyy hh:mm:ss"; empty for a null or invalid date-time.
QString formataDataHora(const QDateTime& d);

// Typed amounts: "1.234,56", "1234,56", "-1,5", ",5", "1.234" (thousands point: 1234),
// "R$ 1.234,56", "R$ -1,00", "-R$ 1,00", surrounded by blanks. Thousands points, when present,
// must all sit between groups of three digits before the comma. Nullopt for anything else
// ("", "abc", "1,2,3", "1.23,4", "12a", "1,") and for values or scales a Decimal cannot hold.
std::optional<Decimal> parseDecimal(QStringView texto);

// "dd/mm/yyyy", "d/m/yyyy", "dd/mm/yy" (year 20yy), surrounded by blanks. Nullopt for other text
// and for dates that do not exist (31/02/2024).
std::optional<QDate> parseData(QStringView texto);

// pt-BR names in lower case: months 1..12 ("janeiro", abbreviated "jan"), days of the week 1..7
// as QDate::dayOfWeek, Monday first ("segunda-feira", "seg"); empty out of range.
QString nomeMes(int mes, bool abreviado = false);
QString nomeDiaSemana(int dia, bool abreviado = false);

} // namespace ptbr
