/*
 * Builds and runs the joint statement. Sql assembles one union: the client's money debits (TIPO1
 * 'D', TIPO2 'R') and the linked account's gold credits (TIPO1 'C', TIPO2 'O'), with an opening
 * row in front of them when a start date is given. PesquisaFichaConjunta first reads the linked
 * account's signed balance before the start, because Sql binds that figure into the opening row.
 * It then runs the statement into the dataset. CalculaSaldos then walks the loaded rows in stored
 * order, writing DEBITO or CREDITO and the running SUBTOTAL.
 */
#include "accounts/extratoconjunto.h"

#include "core/memdataset.h"

#include <stdexcept>

namespace {

// Reads a cell as Decimal: a Decimal is taken as is and a qint64 is converted. Anything else, null
// or text included, gives a default-constructed Decimal.
Decimal numero(const db::Value& v) {
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return Decimal(static_cast<long long>(*i));
    return {};
}

// Typed zero for the columns a branch does not carry, so every branch of the union yields
// numeric(18,2) in the same position.
const char* const Zero = "cast(0 as numeric(18,2))";

} // namespace

QString ExtratoConjunto::Sql(const FiltroFichaConjunta& f, ParametrosSQL& params, const TotalSoma& anterior) {
    // The check runs before anything is appended, so on this exception `params` is left unchanged.
    if (f.codEmpresa.isEmpty() || f.cliente.isEmpty() || f.vinculada.isEmpty())
        throw std::invalid_argument("Ficha conjunta sem empresa, cliente ou conta vinculada");
    params.append({QStringLiteral("EMPRESA"), f.codEmpresa});
    params.append({QStringLiteral("CLIENTE"), f.cliente});
    params.append({QStringLiteral("VINCULADA"), f.vinculada});
    // The same period fragment is appended to both legs through %2, so both share the :DATAINI and
    // :DATAFIM values bound here.
    QString periodo;
    if (f.inicio.isValid()) {
        periodo += QStringLiteral(" and data >= :DATAINI");
        params.append({QStringLiteral("DATAINI"), f.inicio});
    }
    if (f.fim.isValid()) {
        periodo += QStringLiteral(" and data <= :DATAFIM");
        params.append({QStringLiteral("DATAFIM"), f.fim});
    }
    const QString zero = QString::fromLatin1(Zero);
    QString sql = QStringLiteral("select * from (\n");
    // With a start date, the opening row is dated the day before it, so "order by data" puts it
    // ahead of every row of the period. For example, a start on the 1st dates it on the last day
    // of the month before.
    if (f.inicio.isValid()) {
        params.append({QStringLiteral("DIAANTERIOR"), f.inicio.addDays(-1)});
        params.append({QStringLiteral("VALORANT"), anterior.valor});
        params.append({QStringLiteral("FINOANT"), anterior.fino});
        // rdb$database is Firebird's one-row system table, so this branch yields exactly one row.
        // Its VALOR and FINO carry the bound opening balance and its movement columns are zero.
        sql += QStringLiteral(" select 0 as IDCONTA, cast(:DIAANTERIOR as date) as DATA, cast('A' as char(1)) as TIPO,"
                              " %1 as CREDITO_VALOR, %1 as DEBITO_VALOR, %1 as CREDITO_FINO, %1 as DEBITO_FINO,"
                              " cast(:VALORANT as numeric(18,2)) as VALOR, cast(:FINOANT as numeric(18,2)) as FINO,"
                              " %1 as MIL, cast('S A L D O  A N T E R I O R' as varchar(100)) as HISTORICO,"
                              " %1 as SUBTOTAL from rdb$database\n"
                              " union all\n")
                   .arg(zero);
    }
    // Debit leg: DEBITO_VALOR and DEBITO_FINO repeat VALOR and FINO, and the credit columns are
    // zero. The credit leg below mirrors it. Its columns take their names from the first branch of
    // the union.
    sql += QStringLiteral(" select cast(idconta as integer) as IDCONTA, data, cast('D' as char(1)) as TIPO,"
                          " %1 as CREDITO_VALOR, cast(valor as numeric(18,2)) as DEBITO_VALOR, %1 as CREDITO_FINO,"
                          " cast(fino as numeric(18,2)) as DEBITO_FINO, cast(valor as numeric(18,2)) as VALOR,"
                          " cast(fino as numeric(18,2)) as FINO, cast(mil as numeric(18,2)) as MIL,"
                          " cast(historico as varchar(100)) as HISTORICO, %1 as SUBTOTAL"
                          " from conta where codempresa = :EMPRESA"
                          " and tipo1 = 'D' and tipo2 = 'R' and coalesce(estornado, 'N') <> 'S'"
                          " and codigo = :CLIENTE%2\n"
                          " union all\n"
                          " select cast(idconta as integer), data, cast('C' as char(1)),"
                          " cast(valor as numeric(18,2)), %1, cast(fino as numeric(18,2)), %1,"
                          " cast(valor as numeric(18,2)), cast(fino as numeric(18,2)), cast(mil as numeric(18,2)),"
                          " cast(historico as varchar(100)), %1"
                          " from conta where codempresa = :EMPRESA"
                          " and tipo1 = 'C' and tipo2 = 'O' and coalesce(estornado, 'N') <> 'S'"
                          " and codigo = :VINCULADA%2\n"
                          ") order by data, idconta asc")
               .arg(zero, periodo);
    return sql;
}

Decimal ExtratoConjunto::PesquisaFichaConjunta(db::Transaction& t, const FiltroFichaConjunta& f, MemDataSet& ds) {
    if (!t.isActive())
        t.start();
    TotalSoma anterior;
    if (f.inicio.isValid()) {
        // "iif(tipo1 = 'D', -x, x)": a debit subtracts, every other row adds (a NULL TIPO1 too).
        const ListaSomas l = SomasContaAntes(t, f.codEmpresa, f.vinculada, f.inicio);
        // Example: keys other than 'D' summing 500 and 'D' keys summing 200 give an opening
        // balance of 300 (VALOR and FINO alike).
        anterior = SomaSimples(l, [](const ChaveSoma& k) { return !SomaEm(k.tipo1, {"D"}); });
        anterior -= SomaSimples(l, [](const ChaveSoma& k) { return SomaEm(k.tipo1, {"D"}); });
    }
    ParametrosSQL params;
    const QString sql = Sql(f, params, anterior);
    db::Query q(t, sql);
    ligaParametros(q, params);
    // The structure is built only on the first call. Later calls load into the existing fields, so
    // the query's columns must still fit them.
    if (ds.campoCount() == 0) {
        CopiaDataSet(ds, q, {QStringLiteral("DEBITO"), QStringLiteral("CREDITO")}, {0, 0},
                     {TipoCampo::Decimal, TipoCampo::Decimal});
    }
    CopiaRegistros(ds, q, false);
    FormataCamposValor(ds);
    // The balance runs over every row now in the dataset, the opening row included.
    return CalculaSaldos(ds);
}

Decimal ExtratoConjunto::CalculaSaldos(MemDataSet& ds) {
    const int tipo = ds.campoObrigatorio(QStringLiteral("TIPO"));
    const int valor = ds.campoObrigatorio(QStringLiteral("VALOR"));
    const int cv = ds.campoObrigatorio(QStringLiteral("CREDITO_VALOR"));
    const int dv = ds.campoObrigatorio(QStringLiteral("DEBITO_VALOR"));
    const int credito = ds.campoObrigatorio(QStringLiteral("CREDITO"));
    const int debito = ds.campoObrigatorio(QStringLiteral("DEBITO"));
    const int subtotal = ds.campoObrigatorio(QStringLiteral("SUBTOTAL"));
    // The balance starts from the default Decimal. Any earlier balance enters only through the
    // opening row's VALOR.
    Decimal saldo;
    ds.inicioCarga();
    // Example: opening row 'A' with VALOR 300 gives SUBTOTAL 300 and leaves CREDITO unset. A 'D'
    // row of 100 then gives DEBITO 100 and SUBTOTAL 200. A 'C' row of 50 then gives CREDITO 50 and
    // SUBTOTAL 250.
    for (int i = 0; i < ds.totalRegistros(); ++i) {
        const db::Value& tv = ds.celula(i, tipo);
        // TIPO is compared after trimming. A null TIPO is not a debit, so its VALOR adds.
        const bool d = !db::isNull(tv) && db::textoDe(tv).trimmed() == u"D";
        if (d) {
            saldo -= numero(ds.celula(i, valor));
            // On debit rows DEBITO_VALOR equals VALOR, so the displayed debit matches what was
            // subtracted.
            ds.defineCelula(i, debito, numero(ds.celula(i, dv)));
        } else {
            saldo += numero(ds.celula(i, valor));
            // The opening row shows its balance only as the running balance.
            if (db::isNull(tv) || db::textoDe(tv).trimmed() != u"A")
                ds.defineCelula(i, credito, numero(ds.celula(i, cv)));
        }
        ds.defineCelula(i, subtotal, saldo);
    }
    ds.fimCarga();
    return saldo;
}
