/*
 * Builds and runs the gold cash-book search. SqlBase selects postings with a selection mark and
 * debit amounts made negative, split into credit and debit fine and gross columns. Busca filters
 * gold rows (TIPO2 "O") with stored TIPO4 "C" in the period, adds optional prefix matches on gross
 * and fine, orders by date then numeric id and copies the rows. It then takes the opening balance
 * from FiltroSaldo, which has no TIPO4 restriction, and walks the rows with the grid policy.
 * ContasExcluidas builds the excluded account codes the caller passes in.
 */
#include "accounts/caixaouro.h"

#include "core/buscapessoa.h"
#include "core/memdataset.h"
#include "core/ufuncoes.h"

QString CaixaOuro::SqlBase() {
    // A debit posting with fino 2.5 gives debitofino -2.5, creditofino 0 and fino -2.5; a null
    // fino or bruto counts as 0, a null history reads 'HISTORICO PADRAO' and every row starts with
    // SEL 'N'.
    return QStringLiteral(
        "select cast('N' as varchar(1)) as sel, cast(a.idconta as bigint) as idconta, a.valor, a.mil, a.codempresa,"
        " a.data, cast(coalesce(a.historico, 'HISTORICO PADRAO') as varchar(100)) as historico, a.codigo,"
        " a.tipo1, a.tipo2, a.tipo3, a.tipo4, a.teor, a.datadigitacao, a.horario, a.subtotalgeralf,"
        " cast(case when a.tipo1 = 'D' then -coalesce(a.fino, 0) else 0 end as numeric(15,2)) as debitofino,"
        " cast(case when a.tipo1 = 'C' then coalesce(a.fino, 0) else 0 end as numeric(15,2)) as creditofino,"
        " cast(case when a.tipo1 = 'D' then -coalesce(a.bruto, 0) else 0 end as numeric(15,2)) as debitobruto,"
        " cast(case when a.tipo1 = 'C' then coalesce(a.bruto, 0) else 0 end as numeric(15,2)) as creditobruto,"
        " cast(case when a.tipo1 = 'D' then -coalesce(a.fino, 0) else coalesce(a.fino, 0) end as numeric(15,2)) as fino,"
        " cast(case when a.tipo1 = 'D' then -coalesce(a.bruto, 0) else coalesce(a.bruto, 0) end as numeric(15,2))"
        " as bruto,"
        " cast(coalesce(p.nome, p.razao) as varchar(100)) as nome, u.usuario as usuario,"
        " o.codigo as coddestconta, cast(coalesce(po.nome, po.razao) as varchar(100)) as nomedestconta"
        " from conta a"
        " left join pessoas p on p.codempresa = a.codempresa and p.codpessoa = a.codigo"
        " left join usuario u on u.codempresa = a.codempresa and u.codusuario = a.codusuario"
        " left join conta o on o.codempresa = a.codempresa and o.idconta = a.transferencia_idconta"
        " left join pessoas po on po.codempresa = o.codempresa and po.codpessoa = o.codigo"
        " where 1 = 1");
}

// Starts from the codes CodigosContaLista gives for the remittance account, then appends the other
// three trimmed, skipping blanks and codes already present; if that list is ["5"], with " 5 ", ""
// and "9" the result is ["5", "9"].
QStringList CaixaOuro::ContasExcluidas(const QString& contaRemessaOuro, const QString& contaFechamento,
                                       const QString& contaTicket, const QString& contaCofre) {
    QStringList l = CodigosContaLista(contaRemessaOuro);
    for (const QString& c : {contaFechamento, contaTicket, contaCofre})
        if (!c.trimmed().isEmpty() && !l.contains(c.trimmed()))
            l << c.trimmed();
    return l;
}

FiltroExtrato CaixaOuro::FiltroSaldo(const ParametrosCaixaOuro& p) {
    FiltroExtrato f;
    f.codEmpresa = p.codEmpresa;
    f.tipo2 = {QStringLiteral("O")};
    f.contasExcluidas = p.contasExcluidas;
    return f;
}

// The grid counts every TIPO4 and writes SUBTOTALGERALF; the report below counts only TIPO4 "C"
// with TIPO1 "C" or "D" and writes SUBTOTALO and SUBTOTALF.
PoliticaExtrato CaixaOuro::PoliticaGrade() {
    PoliticaExtrato p;
    p.contaSoTipo4C = false;
    p.valoresComSinal = true;
    p.comBruto = true;
    p.subtotalFino = QStringLiteral("SUBTOTALGERALF");
    return p;
}

PoliticaExtrato CaixaOuro::PoliticaRelatorio() {
    PoliticaExtrato p;
    p.contaSoTipo4C = true;
    p.contaSoTipo1CD = true;
    p.valoresComSinal = true;
    p.comBruto = true;
    p.subtotalBruto = QStringLiteral("SUBTOTALO");
    p.subtotalFino = QStringLiteral("SUBTOTALF");
    return p;
}

TotaisExtrato CaixaOuro::Busca(db::Transaction& t, MemDataSet& ds, const ParametrosCaixaOuro& p,
                               const FiltroCaixaOuro& f) {
    if (!t.isActive())
        t.start();
    FiltroExtrato linhas = FiltroSaldo(p);
    // The TIPO4 "C" restriction applies to the rows only; the opening balance below uses
    // FiltroSaldo without it.
    linhas.tipo4 = {QStringLiteral("C")};
    ParametrosSQL params;
    QString sql = SqlBase() + ClausulaFiltroExtrato(linhas, params) + ClausulaPeriodoExtrato(f.inicio, f.fim, params);
    // A text prefix match: a row passes when its stored gross, read as text, begins with the bound
    // value's text, so one value can match several longer ones.
    if (f.bruto > Decimal()) {
        sql += QStringLiteral(" and cast(a.bruto as varchar(15)) like cast(:BRUTOTXT as varchar(20)) || '%'");
        params.append({QStringLiteral("BRUTOTXT"), ValorSQL(f.bruto)});
    }
    if (f.fino > Decimal()) {
        sql += QStringLiteral(" and cast(a.fino as varchar(15)) like cast(:FINOTXT as varchar(20)) || '%'");
        params.append({QStringLiteral("FINOTXT"), ValorSQL(f.fino)});
    }
    // A fixed order; this search takes no column from the grid.
    sql += QStringLiteral(" order by a.data asc, cast(a.idconta as bigint) asc");
    db::Query q(t, sql);
    for (const auto& par : params)
        q.bind(par.first, par.second);
    // On the first search only, SEL becomes a mark keyed by IDCONTA and the money columns are
    // formatted; later searches keep both.
    const bool primeira = ds.campoCount() == 0;
    CopiaRegistros(ds, q, primeira);
    if (primeira) {
        ds.defineMarca(QStringLiteral("SEL"), QStringLiteral("IDCONTA"));
        FormataCamposValor(ds);
    }
    // Built from FiltroSaldo again, so the gross and fine matches and the TIPO4 restriction never
    // affect the opening balance.
    const SaldoExtrato anterior = SaldoAnteriorExtrato(t, FiltroSaldo(p), f.inicio);
    return PercorreExtrato(ds, PoliticaGrade(), anterior, true);
}
