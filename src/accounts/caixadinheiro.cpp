/*
 * Builds and runs the money cash-book search. SqlBase gives the select, joined to the holder, the
 * user and the other leg of a transfer. Busca appends the filter from Filtro with id-zero rows
 * left out, the period clause and the order clause from ClausulaOrdem, binds the collected
 * parameters and copies the rows into the dataset. It then computes the opening balance over the
 * unmodified filter, inserts the opening row and walks the rows with the grid policy. Ordenavel
 * and ClausulaOrdem read the same column map.
 */
#include "accounts/caixadinheiro.h"

#include "core/memdataset.h"

#include <QHash>

namespace {

// Used alone or as the tie-breaker after a chosen column; the bigint cast makes ids sort as
// numbers, so "10" comes after "9" rather than before "2".
const QString OrdemPadrao = QStringLiteral("a.data asc, cast(a.idconta as bigint) asc");

// Maps upper-cased grid column names to SQL expressions; only these expressions, never the
// caller's text, reach the query. CREDITOR, DEBITOR, CREDITO and DEBITO all sort by a.valor, not
// by the computed credit or debit column.
const QHash<QString, QString>& mapaOrdem() {
    static const QHash<QString, QString> m{
        {QStringLiteral("DATA"), QStringLiteral("a.data")},
        {QStringLiteral("CODIGO"), QStringLiteral("a.codigo")},
        {QStringLiteral("NOME"), QStringLiteral("coalesce(p.nome, p.razao)")},
        {QStringLiteral("LOOKHISTORICO"), QStringLiteral("upper(a.historico)")},
        {QStringLiteral("HISTORICO"), QStringLiteral("a.historico")},
        {QStringLiteral("CREDITOR"), QStringLiteral("a.valor")},
        {QStringLiteral("DEBITOR"), QStringLiteral("a.valor")},
        {QStringLiteral("CREDITO"), QStringLiteral("a.valor")},
        {QStringLiteral("DEBITO"), QStringLiteral("a.valor")},
        {QStringLiteral("VALOR"), QStringLiteral("a.valor")},
        {QStringLiteral("MIL"), QStringLiteral("a.mil")},
        {QStringLiteral("BRUTO"), QStringLiteral("a.bruto")},
        {QStringLiteral("TEOR"), QStringLiteral("a.teor")},
        {QStringLiteral("FINO"), QStringLiteral("a.fino")},
        {QStringLiteral("DATADIGITACAO"), QStringLiteral("a.datadigitacao")},
        {QStringLiteral("HORARIO"), QStringLiteral("a.horario")},
        {QStringLiteral("USUARIO"), QStringLiteral("u.usuario")},
        {QStringLiteral("IDCONTA"), QStringLiteral("cast(a.idconta as bigint)")},
        {QStringLiteral("ESTORNADO"), QStringLiteral("a.estornado")},
        {QStringLiteral("TIPO1"), QStringLiteral("a.tipo1")},
        {QStringLiteral("TIPO2"), QStringLiteral("a.tipo2")},
        {QStringLiteral("SUBTOTALF"), QStringLiteral("a.subtotalf")},
    };
    // A function-local static, built once on the first call and shared by Ordenavel and
    // ClausulaOrdem.
    return m;
}

} // namespace

// "where 1 = 1" lets clauses appended later each begin with " and". TIPO4 null or empty reads as
// "C"; TRANSFERENCIA is "S" when either link column is non-empty; the second join on conta fetches
// the transfer's other posting so its holder's code and name fill the origin columns.
QString CaixaDinheiro::SqlBase() {
    return QStringLiteral(
        "select a.bruto, a.codempresa, a.codigo, a.codops, a.codusuario, a.cotacao,"
        " cast(a.idconta as bigint) as idconta, a.credito_idconta, a.data, a.datadigitacao, a.debito_idconta,"
        " a.fino, a.historico, a.horario, a.mil, a.subtotalr, a.subtotalf, a.subtotalgeralf, a.subtotalgeralr,"
        " a.teor, a.tipo1, a.tipo2, a.tipo3, a.valor, a.estornado,"
        " cast(case when a.tipo4 is null or a.tipo4 = '' then 'C' else a.tipo4 end as varchar(1)) as tipo4,"
        " cast(upper(a.historico) as varchar(100)) as lookhistorico,"
        " cast(case when a.tipo1 = 'C' then a.valor else 0 end as numeric(15,2)) as creditor,"
        " cast(case when a.tipo1 = 'D' then a.valor else 0 end as numeric(15,2)) as debitor,"
        " cast(coalesce(p.nome, p.razao) as varchar(100)) as nome,"
        " u.usuario as usuario,"
        " cast(case when coalesce(a.debito_idconta, '') <> '' or coalesce(a.credito_idconta, '') <> ''"
        " then 'S' else 'N' end as varchar(1)) as transferencia,"
        " cast(o.codigo || ' - ' || coalesce(po.nome, po.razao, '') as varchar(120)) as origem_conta,"
        " o.codigo as codorigemconta,"
        " cast(coalesce(po.nome, po.razao) as varchar(100)) as nomeorigemconta"
        " from conta a"
        " left join pessoas p on p.codempresa = a.codempresa and p.codpessoa = a.codigo"
        " left join usuario u on u.codempresa = a.codempresa and u.codusuario = a.codusuario"
        " left join conta o on o.codempresa = a.codempresa and o.idconta = a.transferencia_idconta"
        " left join pessoas po on po.codempresa = o.codempresa and po.codpessoa = o.codigo"
        " where 1 = 1");
}

// Case-insensitive through toUpper, but unlike ClausulaOrdem the name is not trimmed.
bool CaixaDinheiro::Ordenavel(const QString& campo) {
    return mapaOrdem().contains(campo.toUpper());
}

QStringList CaixaDinheiro::CamposSemOrdenacao() {
    return {QStringLiteral("SUBTOTALR"), QStringLiteral("TRANSFERENCIA"), QStringLiteral("ORIGEM_CONTA")};
}

// For example ("nome", "desc") gives " order by coalesce(p.nome, p.razao) desc, a.data asc,
// cast(a.idconta as bigint) asc"; an empty or misspelled direction, or an unmapped column, gives
// only the default order.
QString CaixaDinheiro::ClausulaOrdem(const QString& campo, const QString& direcao) {
    const QString d = direcao.trimmed().toUpper();
    const auto it = mapaOrdem().constFind(campo.trimmed().toUpper());
    if ((d != u"ASC" && d != u"DESC") || it == mapaOrdem().constEnd())
        return QStringLiteral(" order by ") + OrdemPadrao;
    return QStringLiteral(" order by %1 %2, %3").arg(it.value(), d.toLower(), OrdemPadrao);
}

// Kinds A, B, C, D and F; E, G and H are never listed. Without mostraOuro only TIPO2 "R" rows
// pass; with it TIPO2 is not restricted.
FiltroExtrato CaixaDinheiro::Filtro(const ParametrosCaixaDinheiro& p) {
    FiltroExtrato f;
    f.codEmpresa = p.codEmpresa;
    f.tipo3 = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("F")};
    f.tipo4 = {QStringLiteral("C")};
    if (!p.mostraOuro)
        f.tipo2 = {QStringLiteral("R")};
    f.contasExcluidas = p.contasExcluidas;
    return f;
}

PoliticaExtrato CaixaDinheiro::PoliticaGrade() {
    PoliticaExtrato p;
    p.subtotalValor = QStringLiteral("SUBTOTALR");
    p.subtotalFino = QStringLiteral("SUBTOTALF");
    return p;
}

// Differs from the grid policy in soDebitoSubtrai and in writing no fine subtotal.
PoliticaExtrato CaixaDinheiro::PoliticaRelatorio() {
    PoliticaExtrato p;
    p.soDebitoSubtrai = true;
    p.subtotalValor = QStringLiteral("SUBTOTALR");
    return p;
}

TotaisExtrato CaixaDinheiro::Busca(db::Transaction& t, MemDataSet& ds, const ParametrosCaixaDinheiro& p,
                                   const QDate& inicio, const QDate& fim, const QString& campo,
                                   const QString& direcao) {
    // A transaction the caller already started is used as it is.
    if (!t.isActive())
        t.start();
    const FiltroExtrato f = Filtro(p);
    ParametrosSQL params;
    QString sql = SqlBase();
    // Only the row query leaves out id-zero rows; the opening balance below gets f without
    // semIdZero.
    FiltroExtrato linhas = f;
    linhas.semIdZero = true;
    sql += ClausulaFiltroExtrato(linhas, params);
    sql += ClausulaPeriodoExtrato(inicio, fim, params);
    sql += ClausulaOrdem(campo, direcao);
    db::Query q(t, sql);
    for (const auto& par : params)
        q.bind(par.first, par.second);
    // The first search on an empty dataset builds its structure from the query; later searches
    // reuse it.
    CopiaRegistros(ds, q, ds.campoCount() == 0);
    FormataCamposValor(ds);
    const SaldoExtrato anterior = SaldoAnteriorExtrato(t, f, inicio);
    // The opening row's text goes to LOOKHISTORICO, and TRANSFERENCIA "N" keeps it from reading as
    // a transfer.
    InsereSaldoAnterior(ds, anterior, QStringLiteral("LOOKHISTORICO"),
                        {{QStringLiteral("TRANSFERENCIA"), QStringLiteral("N")}});
    return PercorreExtrato(ds, PoliticaGrade(), anterior, true);
}
