#pragma once
// What the account pages (the movement, the money cash book, the employee and expense accounts and
// the deleted postings) share beyond the page kit.

#include "accounts/extrato.h"
#include "core/ui/modelotabela.h"

#include <array>

class QLineEdit;

// "Teor" in thousandths (",0.000"), as the movement, employee and expense grids show the purity.
ColunaGrade ColunaTeorMilesimos();

// The balances of `t` in the footer of KitPagina::totaisRealFino(TitulosSaldo(), NomesSaldo()):
// opening, debits, credits and balance, money in "R$" and fine gold in "KG".
void MostraSaldosRealFino(const TotaisExtrato& t, const std::array<QLineEdit*, 4>& reais,
                          const std::array<QLineEdit*, 4>& finos);
