/*
 * Looks up account holders in PESSOAS and the bar list in PESSOABLOQUSUARIO, with every value
 * bound as a parameter. BuscaPessoa builds one statement from a fixed base plus a kind-filter
 * clause and reads the holder into TRetPessoa. It then runs a second query for the linked account,
 * either forward through FORNECEDOR_CODPESSOA or backward to a holder that names this one. The TDM
 * overloads only take company, user and the ContaRemessaOuro list from the session and call the
 * transaction forms. Those forms start the transaction when it is inactive and never commit or
 * roll it back.
 */
#include "core/buscapessoa.h"

#include "core/udm.h"
#include "core/ufuncoes.h"

#include <QLocale>
#include <stdexcept>

namespace {

// Codes longer than this are turned away before any query runs, in codigoAceitavel, BuscaPessoa
// and PessoaBloqueadaUsuario.
constexpr int TamanhoCodigo = 12; // VARCHAR(12) of every account code

void iniciaSeInativa(db::Transaction& t) {
    if (!t.isActive())
        t.start();
}

// Account codes are digits only ("0".."9"), at most the column's 12 characters.
bool codigoAceitavel(const QString& c) {
    if (c.isEmpty() || c.size() > TamanhoCodigo)
        return false;
    // Only ASCII digits pass, so a sign, blank or decimal point rejects the code; " 10" fails here
    // unless the caller trims it first.
    for (const QChar ch : c)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

// PESSOAS.LIMITE is DOUBLE PRECISION in the databases the program upgrades (a fresh database holds
// it as NUMERIC): a double becomes the shortest decimal that reads back as the same double.
Decimal limiteDe(const db::Value& v) {
    // A double is printed in fixed notation with the fewest digits that read back as the same
    // double, so 0.1 gives "0.1" rather than its long binary expansion. If Decimal cannot parse
    // that text, the load fails and the message shows the value to 17 significant digits.
    if (const auto* d = std::get_if<double>(&v)) {
        if (const auto r = Decimal::parse(QString::number(*d, 'f', QLocale::FloatingPointShortest)))
            return *r;
        throw std::invalid_argument("Limite da conta fora da faixa de valores: " +
                                    QString::number(*d, 'g', 17).toStdString());
    }
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto* n = std::get_if<qint64>(&v))
        return Decimal(static_cast<long long>(*n));
    // Any other alternative of the value, NULL included, gives a default-constructed Decimal.
    return Decimal(); // null
}

// " (:R0, :R1, ...)" for the list, binding names R0..Rn.
QString listaParametros(int n) {
    // Returns only the placeholder names joined by commas, so n = 2 gives ":R0, :R1"; the caller
    // writes the parentheses and binds R0..Rn-1 in the same order.
    QStringList nomes;
    for (int i = 0; i < n; ++i)
        nomes << QStringLiteral(":R%1").arg(i);
    return nomes.join(QStringLiteral(", "));
}

} // namespace

// Example: "'10', \"25\" ,10, x1" gives ["10", "25"]. The second 10 is dropped as a repeat and x1
// is dropped as not digits only.
QStringList CodigosContaLista(const QString& lista) {
    QStringList codigos;
    const QStringList partes = lista.split(u',');
    for (QString p : partes) {
        p = p.trimmed();
        // The size check keeps a lone quote from being stripped. Quotes are removed only when they
        // match at both ends, so "'10" keeps its quote and is then rejected.
        if (p.size() >= 2 &&
            ((p.startsWith(u'\'') && p.endsWith(u'\'')) || (p.startsWith(u'"') && p.endsWith(u'"'))))
            p = p.mid(1, p.size() - 2).trimmed();
        if (codigoAceitavel(p) && !codigos.contains(p))
            codigos << p;
    }
    return codigos;
}

void BuscaPessoa(db::Transaction& t, const QString& codEmpresa, const QStringList& contasRemessaOuro,
                 const QString& codigo, const QString& filtro, TRetPessoa& ret) {
    ret = TRetPessoa{};
    if (EstaVazio(codigo))
        return;
    // No holder can have a code longer than the column; such text is simply not found.
    if (codigo.size() > TamanhoCodigo)
        return;

    // The list is filtered again here, so a caller that passes unparsed codes still binds only
    // digit-only values.
    QStringList remessa;
    for (const QString& c : contasRemessaOuro)
        if (codigoAceitavel(c))
            remessa << c;

    QString sql = QStringLiteral("select codpessoa, nome, tipo, tipo2, limite, bloqueialimite, "
                                 "fornecedor_codpessoa, fechamento_contabil "
                                 "from pessoas where status = '2' "
                                 "and codpessoa = :codpessoa "
                                 "and codempresa = :codempresa ");
    bool ligaTipo = false;
    bool ligaRemessa = false;
    // Each branch appends one balanced clause. With remittance codes 10 and 25, filter "O" adds
    // "and ((tipo = 'O') or ((tipo = 'C') and codpessoa in (:R0, :R1)))"; without codes it adds
    // just "and ((tipo = 'O'))". An empty remittance list therefore never produces an empty IN
    // list.
    if (filtro == FiltroPessoa::Todos) {
        // every kind
    } else if (filtro == FiltroPessoa::Dinheiro) {
        sql += QStringLiteral("and ((TIPO = 'C') OR (TIPO = 'B') "
                              "OR (TIPO = 'D') OR (TIPO = 'F') OR (TIPO = 'A')) ");
    } else if (filtro == FiltroPessoa::Fornecedor) {
        sql += QStringLiteral("and ((tipo = 'O')");
        if (!remessa.isEmpty()) {
            sql += QStringLiteral(" or ((tipo = 'C') and codpessoa in (") + listaParametros(remessa.size()) +
                   QStringLiteral("))");
            ligaRemessa = true;
        }
        sql += QStringLiteral(")");
    } else if (filtro == FiltroPessoa::ContaOuro) {
        sql += QStringLiteral("and ( (TIPO = 'O') OR (TIPO = 'G') OR (TIPO = 'H')");
        if (!remessa.isEmpty()) {
            sql += QStringLiteral(" or ((tipo = 'C') and (codpessoa in (") + listaParametros(remessa.size()) +
                   QStringLiteral(")))");
            ligaRemessa = true;
        }
        sql += QStringLiteral(")");
    } else {
        // Any letter other than the four named filters is bound as the kind itself, so it matches
        // only holders of exactly that kind.
        sql += QStringLiteral("and (tipo = :tipo)");
        ligaTipo = true;
    }

    iniciaSeInativa(t);
    {
        // This query lives in its own block, so it is gone before the linked-account query opens
        // on the same transaction.
        db::Query q(t, sql);
        q.bind("codpessoa", codigo);
        q.bind("codempresa", codEmpresa);
        if (ligaTipo)
            q.bind("tipo", filtro);
        if (ligaRemessa)
            for (int i = 0; i < remessa.size(); ++i)
                q.bind(QStringLiteral("R%1").arg(i), remessa.at(i));
        q.execute();
        // When no row matches, ret stays cleared, and an empty CodPessoa tells the caller nothing
        // was found.
        if (!q.next())
            return;
        ret.CodPessoa = q.asString("CODPESSOA");
        ret.Nome = q.asString("NOME");
        ret.Tipo = q.asString("TIPO");
        ret.Tipo2 = q.asString("TIPO2");
        ret.BloqueiaLimite = q.asString("BLOQUEIALIMITE");
        ret.Limite = limiteDe(q.value(QStringLiteral("LIMITE")));
        // Any value other than "S", NULL included, reads as false.
        ret.FechamentoContabil = q.asString("FECHAMENTO_CONTABIL") == QStringLiteral("S");
        ret.FornecedorCodPessoa = q.asString("FORNECEDOR_CODPESSOA");
        q.close();
    }

    // A forward link stored on the holder takes precedence; the reverse search runs only when the
    // holder names no link.
    if (!ret.FornecedorCodPessoa.isEmpty()) {
        db::Query q(t,
                    QStringLiteral("select codpessoa, nome, tipo from pessoas where codpessoa = :codpessoa"));
        q.bind("codpessoa", ret.FornecedorCodPessoa);
        q.execute();
        if (q.next()) {
            ret.FornecedorNome = q.asString("NOME");
            ret.FornecedorTipo = q.asString("TIPO");
            q.close();
        }
    } else {
        // Several holders may name the account: the lowest code is the link (codes are decimal
        // numbers in text, so the shorter one is the lower).
        db::Query q(t, QStringLiteral("select codpessoa, nome, tipo from pessoas "
                                      "where fornecedor_codpessoa = :codpessoa "
                                      "order by char_length(codpessoa), codpessoa"));
        q.bind("codpessoa", ret.CodPessoa);
        q.execute();
        if (q.next()) {
            // The reverse search fills FornecedorCodPessoa as well, so after the call the field
            // holds a link found in either direction.
            ret.FornecedorCodPessoa = q.asString("CODPESSOA");
            ret.FornecedorNome = q.asString("NOME");
            ret.FornecedorTipo = q.asString("TIPO");
            q.close();
        }
    }
}

bool BuscaContaVinculada(db::Transaction& t, const QString& codEmpresa, const QString& codigo, TRetPessoa& ret) {
    // Only the three linked-account fields are reset; the holder fields of ret keep whatever they
    // held before the call.
    ret.FornecedorCodPessoa.clear();
    ret.FornecedorNome.clear();
    ret.FornecedorTipo.clear();
    // PESSOAS.CODPESSOA holds 12 characters: a longer text names no holder.
    if (EstaVazio(codigo) || codigo.trimmed().size() > 12)
        return false;
    iniciaSeInativa(t);
    db::Query q(t, QStringLiteral("select codpessoa, nome, tipo from pessoas "
                                  "where codpessoa = :codpessoa and codempresa = :codempresa"));
    // The same trimmed text is length-checked and bound, so " 10 " finds holder 10.
    q.bind("codpessoa", codigo.trimmed());
    q.bind("codempresa", codEmpresa);
    q.execute();
    if (!q.next())
        return false;
    ret.FornecedorCodPessoa = q.asString("CODPESSOA");
    ret.FornecedorNome = q.asString("NOME");
    ret.FornecedorTipo = q.asString("TIPO");
    q.close();
    return true;
}

void BuscaPessoa(TDM& dm, const QString& codigo, const QString& filtro, TRetPessoa& ret) {
    // A blank code clears ret without reading the session.
    if (EstaVazio(codigo)) {
        ret = TRetPessoa{};
        return;
    }
    const Sessao& s = sessao();
    // The session's ContaRemessaOuro text is parsed again on every call.
    BuscaPessoa(dm.trans(), s.CodEmpresa, CodigosContaLista(s.ContaRemessaOuro), codigo, filtro, ret);
}

bool PessoaBloqueadaUsuario(db::Transaction& t, const QString& codEmpresa, const QString& codUsuario,
                            const QString& codPessoa) {
    // An over-long code cannot be in the table, so it counts as not barred and no query runs.
    if (codPessoa.size() > TamanhoCodigo || codUsuario.size() > TamanhoCodigo)
        return false;
    iniciaSeInativa(t);
    db::Query q(t, QStringLiteral("select codpessoa from pessoabloqusuario "
                                  "where codempresa = :codempresa "
                                  "and codusuario = :codusuario "
                                  "and codpessoa = :codpessoa"));
    q.bind("codempresa", codEmpresa);
    q.bind("codusuario", codUsuario);
    q.bind("codpessoa", codPessoa);
    q.execute();
    bool bloqueada = false;
    if (q.next()) {
        // A row counts as a bar only when its code is not empty.
        bloqueada = !q.asString("CODPESSOA").isEmpty();
        q.close();
    }
    return bloqueada;
}

bool PessoaBloqueadaUsuario(TDM& dm, const QString& codPessoa) {
    const Sessao& s = sessao();
    return PessoaBloqueadaUsuario(dm.trans(), s.CodEmpresa, s.CodUsuario, codPessoa);
}
