#pragma once
// What the two search pages of the payment orders (the order list and the liquidations) do alike
// with their grid and their saved state.
#include <QDate>
#include <QString>

class MemDataSet;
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
void GravaEstadoPaginaOP(TGradeDados* grade, const QString& secao, const QString& arquivoGrade, const QDate& inicial,
                         const QDate& fim);
