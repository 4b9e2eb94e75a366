/*
 * Implements ContatosWhatsApp's four calls over WBOTCONTATO. Each call opens its own
 * db::Transaction on con_, runs one db::Query and commits, and the reads use the read-only options
 * from leitura(). Phones are turned into digits in two places: GravaContato before storing, and
 * Pesquisa on the rows it loads. ContatoDoTelefone compares the text exactly as it is given.
 */
#include "whatsapp/contatoswhatsapp.h"

#include "core/memdataset.h"
#include "core/ubase64.h"

namespace {

// :BUSCA is bound once and tested three times. DESCRICAO and the ORDER BY repeat the same IIF, so
// rows are sorted by the very text the grid shows as the description.
const QString SqlPesquisa = QStringLiteral(
    "SELECT '0' SEL, ID, WBOTUSUARIO_ID, IIF((char_length(NOME_AGENDA) > 0), NOME_AGENDA, NOME) DESCRICAO, "
    "NOME, NOME_AGENDA, BOT_BLOQUEADO, CONTATO, TELEFONE FROM WBOTCONTATO "
    "where ((char_length(NOME_AGENDA) > 0) or (char_length(NOME) > 0)) and ((UPPER(NOME_AGENDA) LIKE :BUSCA) "
    "OR (UPPER(NOME) LIKE :BUSCA) OR (TELEFONE LIKE :BUSCA)) "
    "order by IIF((char_length(NOME_AGENDA) > 0), NOME_AGENDA, NOME) asc");

db::TransactionOptions leitura() {
    db::TransactionOptions o;
    o.readOnly = true;
    return o;
}

} // namespace

QString DigitosTelefone(const QString& telefone) {
    return SomenteDigitos(telefone);
}

void ContatosWhatsApp::Pesquisa(MemDataSet& destino, const QString& texto) {
    db::Transaction t(con_, leitura());
    db::Query q(t, SqlPesquisa);
    // The pattern wraps the upper-cased text in %, so "ana" becomes "%ANA%" and matches anywhere.
    // An empty texto gives "%%", which lists every contact that has a name or a nickname.
    q.bind("BUSCA", QStringLiteral("%") + texto.toUpper() + QStringLiteral("%"));
    CopiaRegistros(destino, q, destino.campoCount() == 0);
    // The commit comes before the phone rewrite, because the rewrite only touches destino and no
    // longer needs the database.
    t.commit();

    const int fone = destino.campoObrigatorio(QStringLiteral("TELEFONE"));
    destino.inicioCarga();
    for (int r = 0; r < destino.totalRegistros(); ++r) {
        const auto* s = std::get_if<QString>(&destino.celula(r, fone));
        // Only cells holding a QString are rewritten, so a null phone stays null.
        if (s)
            destino.defineCelula(r, fone, DigitosTelefone(*s));
    }
    destino.fimCarga();
}

int ContatosWhatsApp::GravaContato(int id, const QString& nome, const QString& nomeAgenda,
                                   const QString& telefone) {
    db::Transaction t(con_);
    db::Query q(t, QStringLiteral("update or insert into wbotcontato (id,nome,nome_agenda,telefone) values "
                                  "(:id,:nome,:nome_agenda,:telefone) matching(id) returning id"));
    // With a NULL id, MATCHING(id) finds no row and the row is inserted; RETURNING then gives the
    // id the row received.
    if (id == 0)
        q.bindNull("id");
    else
        q.bind("id", qint64(id));
    q.bind("nome", nome);
    q.bind("nome_agenda", nomeAgenda);
    q.bind("telefone", DigitosTelefone(telefone));
    q.execute();
    // The returned ID is read before close(), while the query still holds its result.
    const int novo = int(q.asInt("ID"));
    q.close();
    t.commit();
    return novo;
}

bool ContatosWhatsApp::ExcluiContato(int id) {
    db::Transaction t(con_);
    db::Query q(t, QStringLiteral("delete from wbotcontato  where id = :id"));
    q.bind("id", qint64(id));
    q.execute();
    // rowsAffected is read before the commit. A delete that hit no row still commits and answers
    // false.
    const bool excluiu = q.rowsAffected() > 0;
    t.commit();
    return excluiu;
}

std::optional<ContatoWhatsApp> ContatosWhatsApp::ContatoDoTelefone(const QString& telefone) {
    db::Transaction t(con_, leitura());
    // The phone is compared as given and is not passed through DigitosTelefone. Only the first
    // matching row is read.
    db::Query q(t, QStringLiteral("select * from wbotcontato  where telefone = :telefone "));
    q.bind("telefone", telefone);
    q.execute();
    std::optional<ContatoWhatsApp> c;
    if (q.next()) {
        c.emplace();
        c->id = int(q.asInt("ID"));
        c->nome = q.asString("NOME");
        c->nomeAgenda = q.asString("NOME_AGENDA");
        c->telefone = q.asString("TELEFONE");
    }
    q.close();
    t.commit();
    return c;
}
