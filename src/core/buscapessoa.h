#pragma once
// Account-holder lookup: the holder behind a typed account code (active, of the company, of the
// kinds the screen accepts) with its linked account, and whether the logged user is barred from
// an account. Every value reaches the database as a bound parameter.

#include "core/db/database.h"
#include "core/decimal.h"

#include <QString>
#include <QStringList>

class TDM;

// The holder found by BuscaPessoa. A fresh record has empty texts and zeros.
struct TRetPessoa {
    QString CodPessoa; // empty when no holder was found
    QString Nome;
    QString Tipo;                // kind letter (TipoPessoa)
    QString Tipo2;               // "1" gold account, "2" money account
    QString BloqueiaLimite;      // "2" may not go beyond its balance, "1" may
    Decimal Limite;              // credit limit (NUMERIC, or DOUBLE PRECISION in upgraded databases)
    QString FornecedorCodPessoa; // the linked account: code, name, kind
    QString FornecedorNome;
    QString FornecedorTipo;
    bool FechamentoContabil = false; // FECHAMENTO_CONTABIL = "S"
};

// Kind filters of BuscaPessoa. Any other letter finds exactly that kind.
namespace FiltroPessoa {
inline const QString Todos = QStringLiteral("T");      // every kind
inline const QString Dinheiro = QStringLiteral("L");   // money accounts: C, B, D, F, A
inline const QString Fornecedor = QStringLiteral("O"); // gold suppliers and gold-remittance clients
inline const QString ContaOuro = QStringLiteral("U");  // gold accounts O, G, H and gold-remittance clients
} // namespace FiltroPessoa

// The one parser of the stored account-code lists such as the company parameter ContaRemessaOuro
// ("'10','25'", "10, 25"): split at commas, blanks and one pair of surrounding quotes removed;
// repeated codes kept once. Entries that cannot be an account code (empty, not digits only, or
// longer than 12 digits) are left out: they could name no holder. The codes are bound as
// parameters, never written into a statement.
QStringList CodigosContaLista(const QString& lista);

// Looks up the active holder (STATUS "2") of company `codEmpresa` whose code is `codigo`, under
// the kind filter `filtro`; `contasRemessaOuro` are the gold-remittance client codes (parsed with
// CodigosContaLista) that the filters "O" and "U" also accept when they are clients (kind "C").
// `ret` is cleared first; a blank code runs no query. The linked account is the holder named in
// FORNECEDOR_CODPESSOA, or else the first holder naming the one found there (neither lookup
// filters on company or status). Runs on `t` (started when inactive); database errors are raised.
void BuscaPessoa(db::Transaction& t, const QString& codEmpresa, const QStringList& contasRemessaOuro,
                 const QString& codigo, const QString& filtro, TRetPessoa& ret);
// The same on the data module's main transaction, for the session's company and its
// ContaRemessaOuro parameter.
void BuscaPessoa(TDM& dm, const QString& codigo, const QString& filtro, TRetPessoa& ret);

// The linked account `codigo` of company `codEmpresa` (any status): its name and kind into `ret`'s
// FornecedorCodPessoa, FornecedorNome and FornecedorTipo, cleared first. False (the three left
// empty) when the code is blank or names no holder of the company. Runs on `t` (started when
// inactive); database errors are raised.
bool BuscaContaVinculada(db::Transaction& t, const QString& codEmpresa, const QString& codigo, TRetPessoa& ret);

// True when PESSOABLOQUSUARIO bars user `codUsuario` of company `codEmpresa` from account
// `codPessoa`. Runs on `t` (started when inactive); database errors are raised.
bool PessoaBloqueadaUsuario(db::Transaction& t, const QString& codEmpresa, const QString& codUsuario,
                            const QString& codPessoa);
// The same on the main transaction for the session's company and logged user.
bool PessoaBloqueadaUsuario(TDM& dm, const QString& codPessoa);
