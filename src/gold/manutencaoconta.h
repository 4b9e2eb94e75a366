#pragma once
// Moving one posting to another account (the gold-entry file's "Editar Conta") without widgets:
// the posting of the session's company is rewritten to the new account code as one unit of the
// posting services' retry routine, with an "ALTERACAO" audit row naming the old and the new code,
// and committed. Only a user with the right to edit postings moves them, and never to an account
// restricted for that user.
//
// The move changes the row only while it is as the dialog read it when it opened (its account)
// and still not reversed, both checked in the update itself: a posting reversed, deleted or moved
// at another workstation meanwhile is refused with nothing written, and its reversal is never
// split from it across two accounts.

#include "core/auditoria.h"

#include <QString>

class Mensagens;
class ServicosConta;
struct Sessao;
namespace db {
class Transaction;
}

extern const QString TextoSemPermissaoEditar; // "Usuário sem permissão para editar lançamento."

// Why the move may not run (shown by MoveLancamentoConta): no right (caption "Acesso Negado"), the
// target restricted (caption "Atenção"). Empty when it may.
QString RecusaMoveLancamento(const Sessao& s, bool destinoRestrito);

// Posting `idConta` of company `codEmpresa` as the move compares it (CODIGO, ESTORNADO); empty
// when there is none.
Registro LeLancamentoMovido(db::Transaction& t, const QString& codEmpresa, const QString& idConta);

enum class ResultadoMove {
    Movido,
    Recusado,      // no right, or the target restricted: nothing read again
    NaoLocalizado, // deleted (or never read): "Lançamento não localizado. Ele pode ter sido excluído ..."
    Estornado,     // reversed as stored: "Lançamento já estornado"
    Alterado,      // moved elsewhere meanwhile: the posting is to be shown as it is now
};

// Moves posting `idConta`, read as `lido` (LeLancamentoMovido), to `novoCodigo` (an account
// already found); refusals and failures are shown (a refusal of the row under the caption
// "Impossível continuar."). Committed when moved.
ResultadoMove MoveLancamentoConta(ServicosConta& servicos, Mensagens& msg, const Sessao& s, const Registro& lido,
                                  const QString& idConta, const QString& novoCodigo, bool destinoRestrito);
