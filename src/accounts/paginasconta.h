#pragma once
// What the account pages (the movement, the money cash book, the employee and expense accounts)
// share beyond the page kit.

#include "accounts/extrato.h"
#include "accounts/ulancclientes.h"
#include "core/memdataset.h"
#include "core/ui/modelotabela.h"
#include "shell/trataexcecao.h"

#include <QPointer>
#include <array>

class QLineEdit;

// "Teor" in thousandths (",0.000"), as the movement, employee and expense grids show the purity.
ColunaGrade ColunaTeorMilesimos();

// The balances of `t` in the footer of KitPagina::totaisRealFino(TitulosSaldo(), NomesSaldo()):
// opening, debits, credits and balance, money in "R$" and fine gold in "KG".
void MostraSaldosRealFino(const TotaisExtrato& t, const std::array<QLineEdit*, 4>& reais,
                          const std::array<QLineEdit*, 4>& finos);

// The row of `ds` whose IDCONTA reads `idConta` (spaces aside); -1 when none or `ds` has no IDCONTA.
int LinhaDoIdConta(const MemDataSet& ds, const QString& idConta);

// The posting dialog `d` opened from `pagina` on the account `codigo` (the posting `idConta` to
// edit, or a new one): after each save the page's AtualizaPesquisa runs while the page is open.
template <class Pagina>
void LancamentoDaPagina(TFlancClientes& d, Pagina& pagina, int tipoConta, const QString& codigo,
                        const QString& idConta) {
    QPointer<Pagina> alvo(&pagina);
    d.TipoConta = tipoConta;
    d.CodigoConta = codigo;
    d.IdContaEdicao = idConta;
    d.DonoTarefa = &pagina;
    d.OnAtualiza = [alvo] {
        if (alvo)
            ConsultaProtegida([&] { alvo->AtualizaPesquisa(); });
    };
}
// A plain posting: the operation fixed on its first item, the caption "Lancamento de Contas".
void LancamentoSimples(TFlancClientes& d);
