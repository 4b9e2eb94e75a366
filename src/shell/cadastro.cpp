/*
 * Serves the people register screens (table PESSOAS) of the session's company: it lists, loads,
 * saves and deletes rows. The DefCadastro given to the constructor names the screen's columns, the
 * allowed TIPO values, the calculated expressions and the audit table, and every statement is
 * built from it with named parameters. All work uses the data module's shared transaction. Reads
 * start it when it is idle. Saves and deletions first commit with retaining whatever other screens
 * left pending, then commit or roll back their own change together with its audit row. A code
 * drawn for a new row stays in codigoReservado across a lost connection, so the retry reuses it.
 */
#include "shell/cadastro.h"

#include "core/memdataset.h"
#include "core/mensagens.h"
#include "core/sequencias.h"
#include "core/servicosconta.h"
#include "core/somasconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

#include <QRegularExpression>
#include <stdexcept>

namespace {

const QString TabelaPessoas = QStringLiteral("PESSOAS");
// The key columns are always filled by the service itself, never from the screen's column list.
const QStringList Chave = {QStringLiteral("CODEMPRESA"), QStringLiteral("CODPESSOA")};

QString expressaoCodigo() {
    return ExpressaoCodigoNumerico(QStringLiteral("CODPESSOA"));
}

} // namespace

// Columns are upper-cased so they match Chave and the upper-cased order field in sqlLista. Key
// columns are removed so they are never selected or set twice.
ServicoCadastro::ServicoCadastro(TDM& dm, const Sessao& s, DefCadastro def) : dm_(dm), s_(s), def_(std::move(def)) {
    for (QString& c : def_.colunas)
        c = c.toUpper();
    def_.colunas.removeIf([](const QString& c) { return Chave.contains(c); });
}

bool ServicoCadastro::codigoValido(const QString& codigo) {
    // Only 1 to 12 digits are accepted: "00042" passes, while "4 2" or a 13-digit code fails.
    // Twelve digits always fit toLongLong.
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,12}$"));
    return digitos.match(codigo).hasMatch();
}

// The requested field is never copied into the SQL. Only a screen column, a calculated expression,
// the code ordering or NOME is used, and any direction other than DESC becomes ASC.
QString ServicoCadastro::sqlLista(const QString& campoPedido, const QString& direcaoPedida) const {
    const QString campo = campoPedido.trimmed().toUpper();
    const QString direcao = direcaoPedida.trimmed().toUpper() == u"DESC" ? QStringLiteral("DESC") : QStringLiteral("ASC");
    QString sql = QStringLiteral("SELECT CODEMPRESA, CODPESSOA");
    for (const QString& c : def_.colunas)
        sql += QStringLiteral(", ") + c;
    sql += QStringLiteral(", (SELECT USUARIO FROM USUARIO WHERE CODUSUARIO = PESSOAS.CODUSUARIO"
                          " AND CODEMPRESA = PESSOAS.CODEMPRESA) AS USUARIO, ") +
           expressaoCodigo() + QStringLiteral(" AS ID");
    for (const auto& [nome, expressao] : def_.calculadas)
        sql += QStringLiteral(", ") + expressao + QStringLiteral(" AS ") + nome;
    sql += QStringLiteral("\nFROM PESSOAS\nWHERE CODEMPRESA = :CODEMPRESA\nAND TIPO IN (");
    // There is one parameter per type: two types give "TIPO IN (:T0, :T1)", bound in the same
    // order in lista and carrega.
    for (int i = 0; i < def_.tipos.size(); ++i)
        sql += (i ? QStringLiteral(", :T") : QStringLiteral(":T")) + QString::number(i);
    sql += QStringLiteral(")\nORDER BY ");

    QString ordem;
    if (campo == u"ID" || campo == u"CODPESSOA") {
        // Numbers first (reversed for DESC), then codes that are no number by text.
        ordem = expressaoCodigo() + (direcao == u"ASC" ? QStringLiteral(" ASC NULLS LAST") : QStringLiteral(" DESC NULLS LAST")) +
                QStringLiteral(", CODPESSOA ") + direcao;
    } else {
        // Calculated names are matched without regard to case, and the definition's expression is
        // ordered on.
        for (const auto& [nome, expressao] : def_.calculadas)
            if (nome.compare(campo, Qt::CaseInsensitive) == 0)
                ordem = expressao + QLatin1Char(' ') + direcao;
        if (ordem.isEmpty())
            ordem = (def_.colunas.contains(campo) ? campo : QStringLiteral("NOME")) + QLatin1Char(' ') + direcao;
    }
    return sql + ordem;
}

// Reuses the shared transaction and starts it only when idle; it never commits.
db::Transaction& ServicoCadastro::iniciaTransacao() {
    db::Transaction& t = dm_.trans();
    if (!t.isActive())
        t.start();
    return t;
}

// A rollback failure is swallowed so that the caller's exception stays the one thrown.
void ServicoCadastro::desfaz() noexcept {
    try {
        db::Transaction& t = dm_.trans();
        if (t.isActive())
            t.rollback();
    } catch (const std::exception&) {
        // The error that brought us here is the one reported.
    }
}

// Runs lista with semLinhas_ set, so the dataset receives its fields but no rows. The flag is
// reset on a throw too, so later listings are not left empty.
void ServicoCadastro::estrutura(MemDataSet& ds) {
    semLinhas_ = true;
    try {
        lista(ds);
    } catch (...) {
        semLinhas_ = false;
        throw;
    }
    semLinhas_ = false;
}

void ServicoCadastro::lista(MemDataSet& ds, const QString& campo, const QString& direcao) {
    db::Transaction& t = iniciaTransacao();
    QString sql = sqlLista(campo, direcao);
    // "AND 1 = 0" is inserted before ORDER BY, so no row satisfies the WHERE.
    if (semLinhas_)
        sql.replace(QStringLiteral("\nORDER BY "), QStringLiteral("\nAND 1 = 0\nORDER BY "));
    db::Query q(t, sql);
    q.bind("CODEMPRESA", s_.CodEmpresa);
    for (int i = 0; i < def_.tipos.size(); ++i)
        q.bind(QStringLiteral("T") + QString::number(i), def_.tipos.at(i));
    // Fields are defined only on the first fill of an empty dataset: USUARIO, ID and the
    // calculated columns are marked Calculado and indexes are created. Later fills reuse those
    // fields.
    const bool estrutura = ds.campoCount() == 0;
    CopiaRegistros(ds, q, estrutura);
    if (estrutura) {
        for (const QString& c : {QStringLiteral("USUARIO"), QStringLiteral("ID")})
            ds.defineClasse(ds.campoObrigatorio(c), ClasseCampo::Calculado);
        for (const auto& par : def_.calculadas)
            ds.defineClasse(ds.campoObrigatorio(par.first), ClasseCampo::Calculado);
        CriaIndices(ds);
    }
}

bool ServicoCadastro::codigoExiste(const QString& codigo) {
    db::Query q(iniciaTransacao(),
                QStringLiteral("SELECT CODPESSOA FROM PESSOAS WHERE CODPESSOA = :CODPESSOA AND CODEMPRESA = :CODEMPRESA"));
    q.bind("CODPESSOA", codigo.trimmed()).bind("CODEMPRESA", s_.CodEmpresa);
    q.execute();
    return q.next();
}

Registro ServicoCadastro::carrega(const QString& codigo) {
    QString sql = sqlLista(QStringLiteral("NOME"), QStringLiteral("ASC"));
    // The list statement is cut at ORDER BY and narrowed to one code, so a loaded record has the
    // listed fields and the TIPO filter. A code of another type is not found.
    sql = sql.left(sql.indexOf(QStringLiteral("\nORDER BY"))) + QStringLiteral("\nAND CODPESSOA = :CODPESSOA");
    db::Query q(iniciaTransacao(), sql);
    q.bind("CODEMPRESA", s_.CodEmpresa).bind("CODPESSOA", codigo.trimmed());
    for (int i = 0; i < def_.tipos.size(); ++i)
        q.bind(QStringLiteral("T") + QString::number(i), def_.tipos.at(i));
    q.execute();
    if (!q.next())
        return {};
    Registro r = Registro::daConsulta(q);
    q.close();
    // The same fields lista marks as Calculado are marked here, keeping their read values.
    r.defineCalculado(QStringLiteral("USUARIO"), r.valor(QStringLiteral("USUARIO")));
    r.defineCalculado(QStringLiteral("ID"), r.valor(QStringLiteral("ID")));
    for (const auto& par : def_.calculadas)
        r.defineCalculado(par.first, r.valor(par.first));
    return r;
}

void ServicoCadastro::audita(db::Transaction& t, const QString& conteudo, const QString& operacao) {
    // The row goes into the change's own transaction and the commit stores both.
    dm_.auditoria().grava(t, {s_.CodEmpresa, s_.CodUsuario, s_.Terminal}, conteudo, def_.tabelaAuditoria, operacao);
}

QString ServicoCadastro::grava(const Registro& r, const Registro& anterior) {
    // An empty previous record means an inclusion.
    const bool inclusao = anterior.isEmpty();
    QString codigo = r.texto(QStringLiteral("CODPESSOA")).trimmed();
    if (inclusao) {
        // A typed code is validated, and the sequence receives its number through garanteMinimo
        // before the insert.
        if (def_.mantemCodigoDigitado && !codigo.isEmpty()) {
            if (!codigoValido(codigo))
                throw std::invalid_argument("O código deve ter de 1 a 12 dígitos.");
            dm_.sequencia().garanteMinimo(TabelaPessoas, s_.CodEmpresa, codigo.toLongLong());
        } else if (!codigoReservado.isEmpty()) {
            // A code reserved by a try cut by a lost connection is reused instead of drawing a new
            // one.
            codigo = codigoReservado;
        } else {
            // Kept while a save is cut by a lost connection: tried again, it uses the same code.
            codigo = dm_.sequencia().proximoCodigo(TabelaPessoas, s_.CodEmpresa);
            codigoReservado = codigo;
        }
    } else {
        codigo = anterior.texto(QStringLiteral("CODPESSOA")).trimmed();
    }

    Registro gravado = r;
    gravado.define(QStringLiteral("CODPESSOA"), codigo);
    // An inclusion takes the session's company; a change keeps the company of the row as read.
    gravado.define(QStringLiteral("CODEMPRESA"), inclusao ? s_.CodEmpresa : anterior.texto(QStringLiteral("CODEMPRESA")));
    // What is no column of the screen never reaches the statement.
    QStringList colunas;
    for (const QString& c : def_.colunas)
        if (gravado.contem(c))
            colunas << c;

    try {
        db::Transaction& t = dm_.trans();
        // Work other screens left pending is theirs: stored first, so a failure here undoes only ours.
        if (t.isActive())
            t.commitRetaining();
        else
            t.start();
        // Only on a retry with the reserved code: jaIncluido tells whether the first try was
        // already committed.
        if (inclusao && codigo == codigoReservado && jaIncluido(t, gravado)) {
            // The try cut by the lost connection reached the server: stored once, as it stands.
            t.commit();
            codigoReservado.clear();
            return codigo;
        }
        if (inclusao) {
            // With columns NOME and TIPO: "INSERT INTO PESSOAS (CODEMPRESA, CODPESSOA, NOME, TIPO)
            // VALUES (:CODEMPRESA, :CODPESSOA, :NOME, :TIPO)".
            const QStringList todas = Chave + colunas;
            QString sql = QStringLiteral("INSERT INTO PESSOAS (") + todas.join(QStringLiteral(", ")) +
                          QStringLiteral(") VALUES (:") + todas.join(QStringLiteral(", :")) + QStringLiteral(")");
            db::Query q(t, sql);
            for (const QString& c : todas)
                q.bind(c, gravado.valor(c));
            q.execute();
        } else {
            QStringList sets;
            for (const QString& c : colunas)
                sets << c + QStringLiteral(" = :") + c;
            const CondicaoComoLido confere = ComoLido(colunas, anterior); // the row only as the screen read it
            // Key parameters carry the K_ prefix so they do not clash with the SET parameters of
            // the same columns.
            db::Query q(t, QStringLiteral("UPDATE PESSOAS SET ") + sets.join(QStringLiteral(", ")) +
                               QStringLiteral(" WHERE CODEMPRESA = :K_CODEMPRESA AND CODPESSOA = :K_CODPESSOA") +
                               confere.sql);
            for (const QString& c : colunas)
                q.bind(c, gravado.valor(c));
            ligaParametros(q, confere.parametros);
            q.bind("K_CODEMPRESA", anterior.texto(QStringLiteral("CODEMPRESA")));
            q.bind("K_CODPESSOA", codigo);
            q.execute();
            // No row matched: the row was changed or removed since it was read. The catch below
            // then rolls back.
            if (q.rowsAffected() != 1)
                throw RegistroAlteradoEmOutraEstacao(codigo);
        }
        const QString operacao = inclusao ? QStringLiteral("INCLUSAO") : QStringLiteral("ALTERACAO");
        // A change is audited as the difference between the row as read and as saved; an inclusion
        // is audited as the whole row.
        Registro descrito = inclusao ? gravado : Registro::alteracao(anterior, gravado);
        audita(t, DescreveRegistro(descrito, operacao), operacao);
        t.commit();
    } catch (const db::Error& e) {
        desfaz();
        // The reserved code survives only a lost connection during an inclusion; any other failure
        // clears it, so the next inclusion draws a new code.
        if (inclusao && !e.isConnectionLost())
            codigoReservado.clear();
        throw;
    } catch (...) {
        desfaz();
        if (inclusao)
            codigoReservado.clear();
        throw;
    }
    if (inclusao)
        codigoReservado.clear();
    return codigo;
}

bool ServicoCadastro::jaIncluido(db::Transaction& t, const Registro& gravado) {
    // The code came from the counter, which never hands it out twice: a row under it with the
    // same name is this inclusion's.
    db::Query q(t, QStringLiteral("SELECT 1 AS ACHOU FROM PESSOAS WHERE CODEMPRESA = :CODEMPRESA"
                                  " AND CODPESSOA = :CODPESSOA AND NOME IS NOT DISTINCT FROM :NOME"));
    q.bind("CODEMPRESA", gravado.valor(QStringLiteral("CODEMPRESA")))
        .bind("CODPESSOA", gravado.valor(QStringLiteral("CODPESSOA")))
        .bind("NOME", gravado.valor(QStringLiteral("NOME")));
    q.execute();
    const bool achou = q.next();
    q.close();
    return achou;
}

int ServicoCadastro::contaLancamentos(const QString& codigo) {
    // The kept sums count the account's postings of every date without reading them.
    return int(SomaSimples(SomasContaAntes(iniciaTransacao(), s_.CodEmpresa, codigo.trimmed(), QDate())).linhas);
}

// *apagados is zeroed up front and set to the number of postings removed only when the holder was
// deleted.
ServicoCadastro::Exclusao ServicoCadastro::apaga(const Registro& anterior, bool levaLancamentos, int* apagados) {
    const QString codigo = anterior.texto(QStringLiteral("CODPESSOA")).trimmed();
    const QString empresa = anterior.texto(QStringLiteral("CODEMPRESA"));
    const QString comLancamentos = QStringLiteral("L");
    const QString naoEncontrado = QStringLiteral("N");
    int contados = 0;
    if (apagados)
        *apagados = 0;
    try {
        db::Transaction& t = dm_.trans();
        // Work other screens left pending is theirs: stored first, so a failure here undoes only ours.
        if (t.isActive())
            t.commitRetaining();
        ServicosConta servicos(dm_, mensagens(), s_);
        // One unit of the posting services' retry routine: postings, archive copies, the holder and
        // the audit row, run again whole when another workstation holds one of the accounts.
        const QString motivo = servicos.ExecutaUnidade([&](UnidadeLancamentos& u) -> QString {
            db::Transaction& tu = u.trans();
            // Reset because the unit may run again on a retry.
            contados = 0;
            if (levaLancamentos) {
                QStringList ids;
                {
                    db::Query q(tu, QStringLiteral("select idconta from conta where codigo = :codigo"
                                                   " and codempresa = :codempresa order by ") +
                                        ExpressaoCodigoNumerico(QStringLiteral("idconta")) + QStringLiteral(", idconta"));
                    q.bind("codigo", codigo).bind("codempresa", empresa);
                    q.execute();
                    while (q.next())
                        ids << q.asString("IDCONTA");
                }
                for (const QString& id : std::as_const(ids))
                    // A posting gone already was the other leg of one deleted before it.
                    if (servicos.ApagaContaNaTransacao(tu, id))
                        ++contados;
            }
            // Guarded: only a holder that still exists and has no posting at this moment.
            db::Query q(tu, QStringLiteral("DELETE FROM PESSOAS WHERE CODEMPRESA = :CODEMPRESA AND CODPESSOA = :CODPESSOA"
                                           " AND NOT EXISTS (SELECT 1 FROM CONTA C WHERE C.CODIGO = PESSOAS.CODPESSOA"
                                           " AND C.CODEMPRESA = PESSOAS.CODEMPRESA)"));
            q.bind("CODEMPRESA", empresa).bind("CODPESSOA", codigo);
            q.execute();
            // No row deleted: a reason is returned, "L" when postings remain and "N" when the
            // holder is gone. It comes back from ExecutaUnidade and is mapped below.
            if (q.rowsAffected() != 1) {
                db::Query c(tu, QStringLiteral("select count(*) as qtd from conta where codigo = :codigo"
                                               " and codempresa = :codempresa"));
                c.bind("codigo", codigo).bind("codempresa", empresa);
                c.execute();
                return c.next() && c.asInt("QTD") > 0 ? comLancamentos : naoEncontrado;
            }
            u.auditaRegistro(anterior, def_.tabelaAuditoria, QStringLiteral("EXCLUSAO"));
            return {};
        });
        // Any reason rolls back the shared transaction before the result is returned.
        if (!motivo.isEmpty()) {
            desfaz();
            return motivo == comLancamentos ? Exclusao::TemLancamentos : Exclusao::NaoEncontrado;
        }
        // Committed only when the unit returned no reason.
        t.commit();
    } catch (...) {
        desfaz();
        throw;
    }
    if (apagados)
        *apagados = contados;
    return Exclusao::Apagado;
}
