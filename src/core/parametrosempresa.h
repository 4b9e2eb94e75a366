#pragma once
// The company parameters (table PARAMETROS, one row per company): the loader that copies the row
// into the session (CarregaParametros), the one routine that builds a new row, the save of an
// edited row with its audit row, the account-code lists, and the two maintenance routines of the
// parameters screen. No widgets here: the screen (shell/parametros) only collects the values.

#include "core/auditoria.h"
#include "core/db/database.h"

#include <QString>
#include <QStringList>
#include <optional>

class TDM;
struct Sessao;

namespace parametros {

// The constants of the purity formula when the column is empty.
inline const QString Parametro1Padrao = QStringLiteral("2307,454");
inline const QString Parametro2Padrao = QStringLiteral("2088,143");

// The columns a row may be written with (insert and save); any other name is refused.
const QStringList& Colunas();

// A new row of company `codEmpresa`: the key and the values the upgrade gave the rows of older
// databases (MOSTRAAVULSOFECHAMENTO, USASUBTOTALPESQUISA, ANLZUUSACONSULTA "S";
// CONTALANCOUROSEMTEOR, ANLZTRUCVLRGR, ANLZTRUCFINO, ANLZPORUSUARIO "N"). The column defaults of
// the table give the rest.
Registro NovoRegistro(const QString& codEmpresa);

// "###,###,##,0.00", ",0.000" or ",0.0000" for 0, 1 or 2 decimals of fine gold (others as 0).
QString MascaraFino(int casas);

// Copies the row into the session values, each column on its own: a column missing from the row
// or holding a value that cannot be read (PARAMETRO1/PARAMETRO2 not a decimal-comma number above
// zero, QTDCASASFINOANALISE outside 0..2) leaves its default in the session (the formula
// constants 2307,454 and 2088,143, else empty or zero) and its name is returned.
QStringList CopiaParaSessao(const Registro& r, Sessao& s);

// Loads the company's row (DM().AbreParametros on s.CodEmpresa): a company without a row gets one
// (NovoRegistro), inserted, audited "INCLUSAO" (table "PARAMETROS") and committed; then the row
// goes into the session (CopiaParaSessao). Unreadable columns are reported in one MsgAtencao
// naming them. Database errors are raised (the main transaction rolled back).
void CarregaParametros(TDM& dm, Sessao& s);

// Writes the edit of the company's row in one transaction on dm.trans(), with its audit row
// (table "PARAMETROS"): an insert ("INCLUSAO", every value of `depois`) when `antes` is empty,
// else an update of only the changed columns ("ALTERACAO" naming only those). Nothing changed
// writes nothing. Throws std::invalid_argument for a column outside Colunas(); database errors
// are raised after the transaction was rolled back.
void Grava(TDM& dm, const Registro& antes, const Registro& depois);

// DATADOSISTEMA_OPS ("Data do sistema ?"): true (ticked) when the payment-order list opens on the
// posting date, false when it opens on the period DATAINICIALOPS..DATAFINALOPS. The parameters
// screen stores "S"/"N"; rows written before it hold "1" for the parameter period. "N" and "1"
// read false; "S", anything else and an empty value read true (the posting date, as for a
// company without a row).
bool DataDoSistemaOPS(const QString& valor);

// ---- Lists of account codes (CONTA_REMESSSA_OURO, CONTA_CLIENTE_EXCLUIDA)
// The code typed in an entry box: digits only, 1 to 12 of them (blanks around removed); nullopt
// for anything else.
std::optional<QString> CodigoConta(const QString& texto);
// The stored form: bare codes joined by ",".
QString JuntaCodigos(const QStringList& codigos);

// ---- Maintenance
// Deletes the deleted-postings archive (CONTA_APAGADOS) of company `codEmpresa` only, and writes one
// audit row (table "CONTA_APAGADOS", operation "EXCLUSAO") with the count, in one transaction on
// dm.trans(). Returns the rows deleted.
int LimpaContasApagadas(TDM& dm, const QString& codEmpresa);
// Rebuilds the list of standard posting texts (CONTA_HISTORICO) from the distinct non-empty
// HISTORICO of the postings, in one transaction on dm.trans(); the postings are not touched.
// Returns the number of texts.
int RefazHistoricos(TDM& dm);

} // namespace parametros
