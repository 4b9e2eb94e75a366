/*
 * Builds and runs the search over the archive of deleted postings, then derives its totals and
 * running subtotals from the rows held in a memory dataset. Sql assembles the statement from
 * SqlBase, adding one condition for each filled filter field and appending each bound value to the
 * parameter list. Busca runs that statement on the transaction and copies the rows into the
 * dataset, creating the structure and indexes only on the first fill, then answers Totais.
 * SubTotais runs afterwards on any subset of stored rows, in the caller's order.
 */
#include "accounts/contasapagadas.h"

#include "core/memdataset.h"

#include <stdexcept>

namespace {

// Reads a cell as Decimal: a Decimal as stored, an integer widened, and any other variant (null,
// text, date) as 0, so a missing VALOR or FINO adds nothing.
Decimal numero(const db::Value& v) {
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return Decimal(static_cast<long long>(*i));
    return {};
}

} // namespace

QString TotaisContasApagadas::textoRegistros() const {
    return QStringLiteral("Regs: ") + QString::number(registros == 0 ? -1 : registros);
}

QString ContasApagadas::SqlBase() {
    // The IDCONTA expression is repeated in the where clause because a select alias cannot be used
    // there; a null id reads "0" and so is never listed. DEBITO and CREDITO split VALOR by TIPO1,
    // so a debit of 50 gives DEBITO 50 and CREDITO 0.
    return QStringLiteral(
        "select a.CODEMPRESA, a.DATA, cast(coalesce(a.IDCONTA, '0') as integer) as IDCONTA,\n"
        " coalesce(a.HISTORICO, :HISTPADRAO) as HISTORICO, a.CODIGO, a.TIPO1, a.TIPO2, a.TIPO3,\n"
        " a.VALOR, a.FINO, a.BRUTO,\n"
        " iif(coalesce(a.TIPO4, '') = '', 'C', a.TIPO4) as TIPO4,\n"
        " iif(a.TIPO1 = 'D', coalesce(a.VALOR, 0), 0) as DEBITO,\n"
        " iif(a.TIPO1 = 'C', coalesce(a.VALOR, 0), 0) as CREDITO,\n"
        " coalesce(a.MIL, 0) as MIL, coalesce(a.TEOR, 0) as TEOR, p.NOME, u.USUARIO, a.HORARIO,\n"
        " coalesce(a.DATADIGITACAO, a.DATA) as DATADIGITACAO, a.CODUSUARIO,\n"
        " ua.USUARIO as USUARIO_APAGOU, a.DATAAPAGOU, a.HORARIOAPAGOU\n"
        "from CONTA_APAGADOS a\n"
        "left outer join PESSOAS p on (p.CODEMPRESA = a.CODEMPRESA and p.CODPESSOA = a.CODIGO)\n"
        "left outer join USUARIO u on (u.CODEMPRESA = a.CODEMPRESA and u.CODUSUARIO = a.CODUSUARIO)\n"
        "left outer join USUARIO ua on (ua.CODEMPRESA = a.CODEMPRESA and ua.CODUSUARIO = a.CODUSUARIOAPAGOU)\n"
        "where cast(coalesce(a.IDCONTA, '0') as integer) <> 0");
}

QString ContasApagadas::Sql(const FiltroContasApagadas& f, ParametrosSQL& params) {
    if (f.codEmpresa.isEmpty())
        throw std::invalid_argument("Contas apagadas sem empresa");
    QString sql = SqlBase();
    // HISTPADRAO is bound on every call because SqlBase's coalesce refers to it whatever the
    // filter.
    params.append({QStringLiteral("HISTPADRAO"), QStringLiteral("HISTÓRICO PADRÃO")});
    // Any other tipo, 0 or out of range, adds no condition and lists credits and debits together;
    // moeda below works the same way.
    if (f.tipo == 1 || f.tipo == 2) {
        sql += QStringLiteral("\n and a.tipo1 = :TIPO1");
        params.append({QStringLiteral("TIPO1"), f.tipo == 1 ? QStringLiteral("C") : QStringLiteral("D")});
    }
    if (f.moeda == 1 || f.moeda == 2) {
        sql += QStringLiteral("\n and a.tipo2 = :TIPO2");
        params.append({QStringLiteral("TIPO2"), f.moeda == 1 ? QStringLiteral("R") : QStringLiteral("O")});
    }
    // Both the test and the bound value use the trimmed code, so "  " lists every account and " 12
    // " searches "12".
    if (!f.codigo.trimmed().isEmpty()) {
        sql += QStringLiteral("\n and a.codigo = :CODIGO");
        params.append({QStringLiteral("CODIGO"), f.codigo.trimmed()});
    }
    // exclusao moves both date bounds to the deletion date, but the order by stays on the posting
    // date.
    const QString campoData = f.exclusao ? QStringLiteral("a.dataapagou") : QStringLiteral("a.data");
    if (f.inicio.isValid()) {
        sql += QStringLiteral("\n and %1 >= :DATA1").arg(campoData);
        params.append({QStringLiteral("DATA1"), f.inicio});
    }
    if (f.fim.isValid()) {
        sql += QStringLiteral("\n and %1 <= :DATA2").arg(campoData);
        params.append({QStringLiteral("DATA2"), f.fim});
    }
    sql += QStringLiteral("\n and a.codempresa = :EMPRESA");
    params.append({QStringLiteral("EMPRESA"), f.codEmpresa});
    sql += QStringLiteral("\norder by a.data asc, cast(a.idconta as integer) asc");
    return sql;
}

TotaisContasApagadas ContasApagadas::Busca(db::Transaction& t, MemDataSet& ds, const FiltroContasApagadas& f) {
    ParametrosSQL params;
    const QString sql = Sql(f, params);
    // The transaction is started only when inactive, so a transaction the caller already opened is
    // reused.
    if (!t.isActive())
        t.start();
    // This is decided before the copy: an empty structure marks the first fill, so the fields come
    // from the query and the indexes are created once; later searches reuse them.
    const bool estrutura = ds.campoCount() == 0;
    {
        // The query lives only inside these braces, so it is released before the dataset is
        // formatted and totalled.
        db::Query q(t, sql);
        ligaParametros(q, params);
        CopiaRegistros(ds, q, estrutura);
    }
    if (estrutura)
        CriaIndices(ds);
    FormataCamposValor(ds);
    return Totais(ds);
}

TotaisContasApagadas ContasApagadas::Totais(const MemDataSet& ds) {
    TotaisContasApagadas r;
    r.registros = ds.totalRegistros();
    // A dataset with no fields was never filled, so the field lookups are skipped and only the
    // count is answered.
    if (ds.campoCount() == 0)
        return r;
    const int t1 = ds.campoObrigatorio(QStringLiteral("TIPO1"));
    const int t4 = ds.campoObrigatorio(QStringLiteral("TIPO4"));
    const int v = ds.campoObrigatorio(QStringLiteral("VALOR"));
    const int f = ds.campoObrigatorio(QStringLiteral("FINO"));
    for (int i = 0; i < ds.totalRegistros(); ++i) {
        if (ds.textoCelula(i, t4) != u"C")
            continue;
        // Any TIPO1 other than "C" goes to the debits. For example, a credit of VALOR 100 and FINO
        // 2 plus a row of TIPO1 "X" with VALOR 30 give creditosReal 100, debitosReal 30 and
        // saldoReal 70.
        const bool credito = ds.textoCelula(i, t1) == u"C";
        (credito ? r.creditosReal : r.debitosReal) += numero(ds.celula(i, v));
        (credito ? r.creditosFino : r.debitosFino) += numero(ds.celula(i, f));
    }
    return r;
}

QVariantList ContasApagadas::SubTotais(const MemDataSet& ds, const std::vector<int>& linhas, bool fino) {
    QVariantList r;
    r.reserve(qsizetype(linhas.size()));
    const int t1 = ds.campoObrigatorio(QStringLiteral("TIPO1"));
    const int t4 = ds.campoObrigatorio(QStringLiteral("TIPO4"));
    const int campo = ds.campoObrigatorio(fino ? QStringLiteral("FINO") : QStringLiteral("VALOR"));
    Decimal corrente;
    for (int linha : linhas) {
        const QString tipo1 = ds.textoCelula(linha, t1);
        // Unlike Totais, a TIPO1 other than "C" or "D" also gets a null here, so for such rows the
        // subtotals and the totals can disagree.
        if (ds.textoCelula(linha, t4) != u"C" || (tipo1 != u"C" && tipo1 != u"D")) {
            r << QVariant();
            continue;
        }
        const Decimal valor = numero(ds.celula(linha, campo));
        // For example, rows C 100, D 30, a TIPO4 "A" row and C 5 give 100, 70, null and 75.
        corrente += tipo1 == u"C" ? valor : -valor;
        r << QVariant::fromValue(corrente);
    }
    return r;
}
