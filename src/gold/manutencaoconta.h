#pragma once
// Moving one posting to another account (the gold-entry file's "Editar Conta") without widgets:
// the posting of the session's company is rewritten to the new account code as one unit of the
// posting services' retry routine, with an "ALTERACAO" audit row naming the old and the new code,
// and committed. Only a user with the right to edit postings moves them, and never to an account
// restricted for that user.

#include <QString>

class Mensagens;
class ServicosConta;
struct Sessao;

extern const QString TextoSemPermissaoEditar; // "Usuário sem permissão para editar lançamento."

// Why the move may not run (shown by MoveLancamentoConta): no right (caption "Acesso Negado"), the
// target restricted (caption "Atenção"). Empty when it may.
QString RecusaMoveLancamento(const Sessao& s, bool destinoRestrito);

// Moves posting `idConta` to `novoCodigo` (an account already found); refusals and failures are
// shown. True when moved and committed.
bool MoveLancamentoConta(ServicosConta& servicos, Mensagens& msg, const Sessao& s, const QString& idConta,
                         const QString& novoCodigo, bool destinoRestrito);
