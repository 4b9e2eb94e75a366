#pragma once
// The restricted accounts of the users of a company (PESSOABLOQUSUARIO): one row bars user
// CODUSUARIO of company CODEMPRESA from account CODPESSOA (PessoaBloqueadaUsuario, buscapessoa.h).
// The screen TFContasrestritas (uContasrestritas.h) works through this class.
//
// Reads run on short read-only transactions; each insert and delete is committed at once on a
// transaction of its own, so a change is in force for every workstation as soon as it is made and
// never waits on (nor commits) work pending in the main transaction. No audit row is written.
// Database errors are raised.

#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/memdataset.h"

#include <QString>
#include <QStringList>

class ServicoContasRestritas {
public:
    ServicoContasRestritas(db::Connection& con, QString codEmpresa);

    // CODUSUARIO and USUARIO of every user of the company that is not deleted (ATIVO "E"),
    // inactive users included, in name order.
    void CarregaUsuarios(MemDataSet& destino);
    // The restrictions of `codUsuario`: every column of PESSOABLOQUSUARIO and CONTA (the holder's
    // company name, else its name; empty when the account no longer exists).
    void CarregaContasUsuario(MemDataSet& destino, const QString& codUsuario);
    // The lookup frame's select of the accounts that may still be restricted for `codUsuario`:
    // accounts of the company, not yet restricted for that user, with a name or a company name.
    // Columns CODPESSOA and CONTA; `parametros` receives the company and the user.
    void MontaSQLContas(QStringList& linhas, ParametrosSQL& parametros, const QString& codUsuario) const;
    // Bars `codUsuario` from `codPessoa` (committed).
    void Inclui(const QString& codPessoa, const QString& codUsuario);
    // Removes the restriction with key `chave` (committed). False when no row had it.
    bool Exclui(const QString& chave);

private:
    db::Connection& con_;
    QString codEmpresa_;
};
