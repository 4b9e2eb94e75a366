#pragma once
// Checks and records of the start-up once a user has logged in: the workstation's date against the
// database server's, the user's last access, the record of this access and the audit row of a
// posting date other than today.

#include <QDate>
#include <QString>

class TDM;
struct Sessao;

// Reads the server's date into s.DataDigitacao and the user's last access (DT_ULTIMO_ACESSO of
// s.CodUsuario; none reads as a null date) into s.DataUltimoAcesso. Returns the refusal text, or an
// empty text when the start may go on:
//   the server's date differs from `hoje`: "Data do sistema diferente do Servidor de dados Verifique";
//   the server's date is earlier than the last access:
//     "Data do sistema inferior a data do ultimo acesso do usuario !".
QString ConfereDatasAcesso(TDM& dm, Sessao& s, const QDate& hoje);

// Records the access (DT_ULTIMO_ACESSO = the server's date) in a transaction of its own. A failure
// is logged and does not stop the start. True when the row was written.
bool RegistraUltimoAcesso(TDM& dm, const QString& codUsuario) noexcept;

// When s.DataLancamento is not `hoje`, writes the audit row "DATA_LANCAMENTO" of table "GERAL".
// True when a row was written.
bool AuditaDataLancamento(TDM& dm, const Sessao& s, const QDate& hoje);
