/*
 * Runs the company register on the shared register frame, working on EMPRESA keyed by CODEMPRESA
 * alone instead of PESSOAS. ServicoEmpresas overrides ServicoCadastro's list, lookup, load, save,
 * posting count and delete. DefinicaoEmpresas gives the frame the column list and the key, name
 * and search fields. All reads use the TDM's main transaction. Save and delete first commit
 * pending work, then write their change and an audit row in one transaction, and call desfaz
 * before rethrowing any error. A non-empty codigoFixo limits the list to that company and is the
 * code a new insert takes.
 */
#include "shell/empresas.h"

#include "core/memdataset.h"
#include "core/sequencias.h"
#include "core/somasconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// These are the only columns read, written and compared. CODEMPRESA is kept apart because it is
// the key and is written only on insert.
const QStringList Colunas = {u"FANTASIA"_s, u"RAZAO"_s,       u"CNPJ"_s,  u"IE"_s,    u"ENDERECO"_s,
                             u"NUMERO"_s,   u"BAIRRO"_s,      u"CIDADE"_s, u"UF"_s,   u"CEP"_s,
                             u"FONE1"_s,    u"FONE2"_s,       u"FONE3"_s, u"FONE4"_s, u"EMAIL"_s,
                             u"RESPONSAVEL"_s, u"USB"_s,      u"LOGO"_s,  u"ESLOGAN"_s, u"DATA_ULTIMAALTERACAO"_s};
}

DefCadastro DefinicaoEmpresas() {
    DefCadastro d;
    d.colunas = Colunas;
    d.tabelaAuditoria = u"EMPRESA"_s;
    d.campoCodigo = u"CODEMPRESA"_s;
    d.tabela = u"EMPRESA"_s;
    d.campoNome = u"FANTASIA"_s;
    d.campoPesquisa = u"PESQUISA"_s;
    return d;
}

ServicoEmpresas::ServicoEmpresas(TDM& dm, const Sessao& s) : ServicoCadastro(dm, s, DefinicaoEmpresas()) {}

// The sort arguments are ignored: the order is always the numeric code, then the code as text.
void ServicoEmpresas::lista(MemDataSet& ds, const QString&, const QString&) {
    // PESQUISA joins both names so the search box, which filters PESQUISA, matches either one.
    // coalesce stops a null name from nulling the whole: FANTASIA null and RAZAO 'X' give ' | X'.
    QString sql = u"select CODEMPRESA, FANTASIA, RAZAO, coalesce(FANTASIA, '') || ' | ' || coalesce(RAZAO, '')"
                  " as PESQUISA from empresa"_s;
    if (!codigoFixo.isEmpty())
        sql += u" where codempresa = :codempresa"_s;
    sql += u" order by "_s + ExpressaoCodigoNumerico(u"CODEMPRESA"_s) + u" nulls last, codempresa"_s;
    db::Query q(iniciaTransacao(), sql);
    if (!codigoFixo.isEmpty())
        q.bind(u"codempresa"_s, codigoFixo);
    // The structure is copied only on the first fill, so PESQUISA is marked calculated and the
    // indices are built once; later refreshes reuse the fields.
    const bool estrutura = ds.campoCount() == 0;
    CopiaRegistros(ds, q, estrutura);
    if (estrutura) {
        ds.defineClasse(ds.campoObrigatorio(u"PESQUISA"_s), ClasseCampo::Calculado);
        CriaIndices(ds);
    }
}

bool ServicoEmpresas::codigoExiste(const QString& codigo) {
    db::Query q(iniciaTransacao(), u"select codempresa from empresa where codempresa = :codempresa"_s);
    // Trimmed, so a padded code typed in the form still matches.
    q.bind(u"codempresa"_s, codigo.trimmed());
    q.execute();
    return q.next();
}

Registro ServicoEmpresas::carrega(const QString& codigo) {
    db::Query q(iniciaTransacao(), u"select CODEMPRESA, "_s + Colunas.join(u", "_s) +
                                       u" from empresa where codempresa = :codempresa"_s);
    q.bind(u"codempresa"_s, codigo.trimmed());
    q.execute();
    if (!q.next())
        return {};
    return Registro::daConsulta(q);
}

QString ServicoEmpresas::grava(const Registro& r, const Registro& anterior) {
    // An empty `anterior` means an insert.
    const bool inclusao = anterior.isEmpty();
    QString codigo;
    if (!inclusao)
        codigo = anterior.texto(u"CODEMPRESA"_s).trimmed();
    else if (!codigoFixo.isEmpty())
        codigo = codigoFixo;
    else {
        // The counter of "EMPRESA" is kept per company and, left alone, starts from the largest
        // code of the session's own company: raised first past every company's code, so a new
        // company never takes the code of another one.
        db::Query q(iniciaTransacao(), u"select max("_s + ExpressaoCodigoNumerico(u"CODEMPRESA"_s) +
                                           u") as maior from empresa"_s);
        q.execute();
        // MAIOR is null when no code reads as a number; it then becomes 0 and the counter is left
        // alone. With codes 1, 7 and "A", MAIOR is 7, so the counter is raised to at least 7 and
        // the next draw comes after it.
        const qint64 maior = q.next() && !q.isNull(u"MAIOR"_s) ? q.asInt(u"MAIOR"_s) : 0;
        q.close();
        if (maior > 0)
            dm_.sequencia().garanteMinimo(u"EMPRESA"_s, s_.CodEmpresa, maior);
        codigo = dm_.sequencia().proximoCodigo(u"EMPRESA"_s, s_.CodEmpresa);
    }

    // Only the table's columns: whatever else the form's record carries is never stored nor described.
    Registro gravado;
    // `gravado` holds only CODEMPRESA and Colunas, so any extra field of `r` never reaches the SQL
    // or the audit text.
    gravado.define(u"CODEMPRESA"_s, codigo);
    for (const QString& c : Colunas)
        gravado.define(c, r.valor(c));
    // This overrides whatever date the form holds with the session's typing date, or today when
    // that is invalid, at midnight.
    gravado.define(u"DATA_ULTIMAALTERACAO"_s, QDateTime(s_.DataDigitacao.isValid() ? s_.DataDigitacao : QDate::currentDate(),
                                                         QTime(0, 0)));
    try {
        db::Transaction& t = dm_.trans();
        // Work pending on the main transaction is committed first, so a failure of this save
        // cannot take that earlier work with it.
        if (t.isActive())
            t.commitRetaining();
        else
            t.start();
        if (inclusao) {
            const QStringList todas = QStringList{u"CODEMPRESA"_s} + Colunas;
            db::Query q(t, u"INSERT INTO EMPRESA ("_s + todas.join(u", "_s) + u") VALUES (:"_s +
                               todas.join(u", :"_s) + u")"_s);
            for (const QString& c : todas)
                q.bind(c, gravado.valor(c));
            q.execute();
        } else {
            QStringList sets;
            for (const QString& c : Colunas)
                sets << c + u" = :"_s + c;
            // ComoLido adds conditions matching each column to its value in `anterior`. If another
            // workstation changed any column or deleted the row, the update hits no row and the
            // exception below is raised, which the catch rolls back.
            const CondicaoComoLido confere = ComoLido(Colunas, anterior); // the row only as the screen read it
            db::Query q(t, u"UPDATE EMPRESA SET "_s + sets.join(u", "_s) + u" WHERE CODEMPRESA = :CODEMPRESA"_s +
                               confere.sql);
            for (const QString& c : Colunas)
                q.bind(c, gravado.valor(c));
            ligaParametros(q, confere.parametros);
            q.bind(u"CODEMPRESA"_s, codigo);
            q.execute();
            if (q.rowsAffected() != 1)
                throw RegistroAlteradoEmOutraEstacao(codigo);
        }
        const QString operacao = inclusao ? u"INCLUSAO"_s : u"ALTERACAO"_s;
        // An insert describes the whole row; a change describes only what differs between
        // `anterior` and `gravado`.
        Registro descrito = inclusao ? gravado : Registro::alteracao(anterior, gravado);
        audita(t, DescreveRegistro(descrito, operacao), operacao);
        t.commit();
    } catch (...) {
        desfaz();
        throw;
    }
    return codigo;
}

int ServicoEmpresas::contaLancamentos(const QString& codigo) {
    // The kept sums count the company's postings of every date without reading them.
    return int(SomaSimples(SomasEmpresaAntes(iniciaTransacao(), codigo.trimmed(), QDate())).linhas);
}

// The second argument is ignored, so a company is never deleted together with its postings.
ServicoCadastro::Exclusao ServicoEmpresas::apaga(const Registro& anterior, bool, int* apagados) {
    if (apagados)
        *apagados = 0;
    const QString codigo = anterior.texto(u"CODEMPRESA"_s).trimmed();
    // Both sides are trimmed, so padding cannot let the company in use through. This is raised
    // before any transaction work.
    if (codigo == s_.CodEmpresa.trimmed())
        throw std::invalid_argument("A empresa em uso não pode ser excluída");
    try {
        db::Transaction& t = dm_.trans();
        if (t.isActive())
            t.commitRetaining();
        else
            t.start();
        // The NOT EXISTS guard runs in the delete statement itself, so the check and the delete
        // act as one step.
        db::Query q(t, u"DELETE FROM EMPRESA WHERE CODEMPRESA = :CODEMPRESA"
                       " AND NOT EXISTS (SELECT 1 FROM CONTA C WHERE C.CODEMPRESA = EMPRESA.CODEMPRESA)"_s);
        q.bind(u"CODEMPRESA"_s, codigo);
        q.execute();
        // No row deleted: after rolling back, a posting count tells why. Postings mean
        // TemLancamentos; otherwise the row was already gone.
        if (q.rowsAffected() != 1) {
            desfaz();
            return contaLancamentos(codigo) > 0 ? Exclusao::TemLancamentos : Exclusao::NaoEncontrado;
        }
        audita(t, DescreveRegistro(anterior, u"EXCLUSAO"_s), u"EXCLUSAO"_s);
        t.commit();
    } catch (...) {
        desfaz();
        throw;
    }
    return Exclusao::Apagado;
}
