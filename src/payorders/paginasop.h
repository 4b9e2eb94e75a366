#pragma once
// What the two search pages of the payment orders (the order list and the liquidations) do alike
// with their grid and their saved state.
#include "core/decimal.h"

#include <QDate>
#include <QString>

class KitPagina;
class MemDataSet;
class QLineEdit;
class TGradeDados;

// The ADMIN user, whatever the case typed at the login: the layout editors are his alone.
bool UsuarioAdminOP();

// `campo` of the grid's current row; empty when the list is empty or no row is current.
QString ValorLinhaAtualOP(TGradeDados* grade, const MemDataSet& ds, const QString& campo);

// After the rows were read or filtered again: the grid's sort applied to them and the first row
// current.
void ReordenaNoInicioOP(TGradeDados* grade, const MemDataSet& ds);

// On closing: the sort and the period in the user's file (when there is one) and the grid's
// columns. The layout is a convenience: a read-only folder must not stop the page from closing.
void GravaEstadoPaginaOP(TGradeDados* grade, const QString& secao, const QString& arquivoGrade,
                         const QDate& inicial, const QDate& fim);

// The footer totals by state, "Aberto:", "Confirmado:" and "Fechado:" (editaberto, editconfirmado,
// editfechado), next in the page's footer row.
void TotaisSituacaoOP(KitPagina& kit, QLineEdit*& aberto, QLineEdit*& confirmado, QLineEdit*& fechado);
// Shows the sums by state in those boxes; the form with `t` takes them from its aberto, confirmado
// and fechado.
void MostraSituacaoOP(QLineEdit* aberto, QLineEdit* confirmado, QLineEdit* fechado, const Decimal& vAberto,
                      const Decimal& vConfirmado, const Decimal& vFechado);
template <class Totais>
void MostraSituacaoOP(QLineEdit* aberto, QLineEdit* confirmado, QLineEdit* fechado, const Totais& t) {
    MostraSituacaoOP(aberto, confirmado, fechado, t.aberto, t.confirmado, t.fechado);
}
