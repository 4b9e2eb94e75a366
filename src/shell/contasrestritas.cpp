/*
 * Reads and changes one company's per-user account restrictions in PESSOABLOQUSUARIO. The service
 * keeps only the connection and the company code it was built with. Each method opens its own
 * local transaction on that connection: read-only for the two loads, committed before returning
 * for the insert and the delete. The loads copy their query rows into a MemDataSet through
 * CopiaRegistros. MontaSQLContas only builds statement text and parameters for a caller to run and
 * touches no database.
 */
#include "shell/contasrestritas.h"

ServicoContasRestritas::ServicoContasRestritas(db::Connection& con, QString codEmpresa)
    : con_(con), codEmpresa_(std::move(codEmpresa)) {}

void ServicoContasRestritas::CarregaUsuarios(MemDataSet& destino) {
    // The transaction is a local object and ends when the method returns, so the rows are copied
    // into `destino` while it is still open.
    db::Transaction t(con_, {.readOnly = true});
    db::Query q(t, QStringLiteral("select codusuario, usuario from usuario "
                                  "where codempresa = :codempresa "
                                  "and (ativo is null or ativo <> :ativo) "
                                  "order by usuario"));
    q.bind(QStringLiteral("codempresa"), codEmpresa_);
    // A null ATIVO is tested on its own because "ativo <> :ativo" is not true for null, and
    // without that test users with no ATIVO would be dropped too.
    q.bind(QStringLiteral("ativo"), QStringLiteral("E"));
    CopiaRegistros(destino, q, true);
}

void ServicoContasRestritas::CarregaContasUsuario(MemDataSet& destino, const QString& codUsuario) {
    db::Transaction t(con_, {.readOnly = true});
    // The left outer join keeps a restriction whose account is gone, with CONTA null. CONTA takes
    // RAZAO unless it is empty or null: RAZAO '' and NOME 'Ana' give 'Ana'.
    db::Query q(t, QStringLiteral("select a.*,\n"
                                  "case when ((razao = '') or\n"
                                  "(razao is null))  then nome\n"
                                  "else razao end as conta\n"
                                  "from PESSOABLOQUSUARIO a\n"
                                  "left outer join pessoas b on\n"
                                  "(a.codempresa = b.codempresa\n"
                                  "and a.codpessoa = b.codpessoa)\n"
                                  "where a.codempresa = :codempresa\n"
                                  "and a.codusuario = :codusuario"));
    q.bind(QStringLiteral("codempresa"), codEmpresa_);
    q.bind(QStringLiteral("codusuario"), codUsuario);
    CopiaRegistros(destino, q, true);
}

void ServicoContasRestritas::MontaSQLContas(QStringList& linhas, ParametrosSQL& parametros,
                                            const QString& codUsuario) const {
    // `linhas` is replaced, while the two parameters are appended to whatever `parametros` already
    // holds.
    linhas.clear();
    // Both uses of :CODEMPRESA are one parameter. The "not in" subquery drops accounts already
    // restricted for this user. The name test drops accounts whose NOME and RAZAO are both empty
    // or null, since a comparison with null is not true.
    linhas << QStringLiteral("select * from") << QStringLiteral("(") << QStringLiteral("select codpessoa,")
           << QStringLiteral("case when ((razao = '' ) or (razao is null))  then nome")
           << QStringLiteral("else razao end as conta") << QStringLiteral("from pessoas")
           << QStringLiteral("where codempresa = :CODEMPRESA")
           << QStringLiteral("and (not codpessoa in (select codpessoa") << QStringLiteral("from PESSOABLOQUSUARIO")
           << QStringLiteral("where codempresa = :CODEMPRESA")
           << QStringLiteral("and codusuario = :CODUSUARIO))")
           << QStringLiteral("and ((nome <> '') or (razao <> ''))") << QStringLiteral(")");
    parametros.append({QStringLiteral("CODEMPRESA"), codEmpresa_});
    parametros.append({QStringLiteral("CODUSUARIO"), codUsuario});
}

void ServicoContasRestritas::Inclui(const QString& codPessoa, const QString& codUsuario) {
    db::Transaction t(con_);
    db::Query q(t, QStringLiteral("INSERT INTO\n"
                                  "PESSOABLOQUSUARIO\n"
                                  "(CODEMPRESA, CODPESSOA,  CODUSUARIO)\n"
                                  "VALUES\n"
                                  "(:CODEMPRESA, :CODPESSOA,  :CODUSUARIO)"));
    q.bind(QStringLiteral("CODEMPRESA"), codEmpresa_);
    q.bind(QStringLiteral("CODPESSOA"), codPessoa);
    q.bind(QStringLiteral("CODUSUARIO"), codUsuario);
    q.execute();
    t.commit();
}

// The row is found by its own key alone; this key is the CODPESSOABLOQUSUARIO column that
// CarregaContasUsuario returns through "a.*".
bool ServicoContasRestritas::Exclui(const QString& chave) {
    db::Transaction t(con_);
    db::Query q(t, QStringLiteral("DELETE FROM\n"
                                  "PESSOABLOQUSUARIO\n"
                                  "WHERE\n"
                                  "(CODPESSOABLOQUSUARIO = :CODPESSOABLOQUSUARIO)"));
    q.bind(QStringLiteral("CODPESSOABLOQUSUARIO"), chave);
    q.execute();
    // Read before the commit. Zero means the key matched nothing, for example a restriction
    // already removed at another workstation.
    const int n = q.rowsAffected();
    t.commit();
    return n > 0;
}
