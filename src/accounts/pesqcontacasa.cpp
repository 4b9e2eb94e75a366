/*
 * Builds and runs the searches of two house accounts, employee (TIPO3 "F") and expense (TIPO3
 * "D"). Each search joins a fixed SELECT, a filter clause and a period clause whose values are
 * bound through ParametrosSQL, loads the result into a MemDataSet, then walks the rows under a
 * policy to get the totals. The listing filter is the opening-balance filter plus the "Tipo" and
 * "Moeda" choices, so those choices never touch the opening balance. The employee search can sort
 * by a grid column through a fixed map, while the expense search always sorts by posting id. The
 * employee header row is built in memory from TEMP_REL's structure and the person's address.
 */
#include "accounts/pesqcontacasa.h"

#include "core/memdataset.h"

#include <QHash>

namespace {

// This tie-breaker is appended after any chosen column, so rows that share a value keep a
// date-then-id order; the cast makes the ids compare as numbers.
const QString OrdemPadrao = QStringLiteral("a.data asc, cast(a.idconta as bigint) asc");

// Grid column -> the expression it sorts by. Nothing else reaches the order clause.
const QHash<QString, QString>& mapaOrdemFuncionario() {
    // A function-local static built on the first call. Keys are upper case because ClausulaOrdem
    // upper-cases the lookup, and CREDITO and DEBITO both sort by a.valor.
    static const QHash<QString, QString> m{
        {QStringLiteral("TIPO1"), QStringLiteral("a.tipo1")},
        {QStringLiteral("TIPO2"), QStringLiteral("a.tipo2")},
        {QStringLiteral("TIPO4"), QStringLiteral("a.tipo4")},
        {QStringLiteral("DATA"), QStringLiteral("a.data")},
        {QStringLiteral("HISTORICO"), QStringLiteral("a.historico")},
        {QStringLiteral("CODIGO"), QStringLiteral("a.codigo")},
        {QStringLiteral("VALOR"), QStringLiteral("a.valor")},
        {QStringLiteral("CREDITO"), QStringLiteral("a.valor")},
        {QStringLiteral("DEBITO"), QStringLiteral("a.valor")},
        {QStringLiteral("FINO"), QStringLiteral("a.fino")},
        {QStringLiteral("BRUTO"), QStringLiteral("a.bruto")},
        {QStringLiteral("MIL"), QStringLiteral("a.mil")},
        {QStringLiteral("TEOR"), QStringLiteral("a.teor")},
        {QStringLiteral("NOME"), QStringLiteral("p.nome")},
        {QStringLiteral("USUARIO"), QStringLiteral("u.usuario")},
        {QStringLiteral("IDCONTA"), QStringLiteral("cast(a.idconta as bigint)")},
        {QStringLiteral("DATADIGITACAO"), QStringLiteral("a.datadigitacao")},
        {QStringLiteral("ESTORNADO"), QStringLiteral("a.estornado")},
    };
    return m;
}

void filtroTipoMoeda(FiltroExtrato& f, const ParametrosContaCasa& p) {
    if (p.tipo == u"Credito")
        f.tipo1 = {QStringLiteral("C")};
    else if (p.tipo == u"Debito")
        f.tipo1 = {QStringLiteral("D")};
    if (p.moeda == u"Real")
        f.tipo2 = {QStringLiteral("R")};
    else if (p.moeda == u"Ouro")
        f.tipo2 = {QStringLiteral("O")};
}

// The base filter shared by both accounts: the company, the trimmed account code, one TIPO3 and
// TIPO4 explicitly emptied. The opening balance uses it as it is.
FiltroExtrato filtroConta(const ParametrosContaCasa& p, const QString& tipo3) {
    FiltroExtrato f;
    f.codEmpresa = p.codEmpresa;
    f.codigo = p.codigo.trimmed();
    f.tipo3 = {tipo3};
    f.tipo4 = {};
    f.semIdZero = true;
    return f;
}

// Runs `sql` with the parameters into `ds`; the structure (and one index per field) the first time.
void carrega(db::Transaction& t, MemDataSet& ds, const QString& sql, const ParametrosSQL& params) {
    db::Query q(t, sql);
    for (const auto& par : params)
        q.bind(par.first, par.second);
    // A dataset without fields marks the first load. Only then are the structure copied, the value
    // formats set and one index per field created; later loads reuse them.
    const bool estrutura = ds.campoCount() == 0;
    CopiaRegistros(ds, q, estrutura);
    if (estrutura) {
        FormataCamposValor(ds);
        CriaIndices(ds);
    }
}

} // namespace

namespace ContaFuncionario {

// SUBTOTALR and SUBTOTALO come back as zero and are named in Politica as the subtotal columns of
// the walk. A null history reads "Histórico padrão", and a null typing date falls back to the
// posting date.
QString SqlBase() {
    return QStringLiteral(
        "select cast(a.idconta as bigint) as idconta, a.codempresa, a.data,"
        " cast(coalesce(a.historico, 'Histórico padrão') as varchar(100)) as historico,"
        " a.codigo, a.tipo1, a.tipo2, a.tipo3, a.tipo4, a.estornado, a.valor, a.fino, a.bruto, a.mil,"
        " cast(coalesce(a.teor, 0) as numeric(15,4)) as teor, a.subtotal,"
        " cast(p.nome as varchar(100)) as nome, u.usuario as usuario,"
        " cast(0 as numeric(15,2)) as subtotalr, cast(0 as numeric(15,2)) as subtotalo,"
        " coalesce(a.datadigitacao, a.data) as datadigitacao"
        " from conta a"
        " left join pessoas p on p.codempresa = a.codempresa and p.codpessoa = a.codigo"
        " left join usuario u on u.codempresa = a.codempresa and u.codusuario = a.codusuario"
        " where a.idconta <> '0'");
}

QString ClausulaOrdem(const QString& campo, const QString& direcao, bool ordemSql) {
    // Both inputs are trimmed and upper-cased, so "valor" and " Valor " find the same entry.
    const QString d = direcao.trimmed().toUpper();
    const auto it = mapaOrdemFuncionario().constFind(campo.trimmed().toUpper());
    if (!ordemSql || (d != u"ASC" && d != u"DESC") || it == mapaOrdemFuncionario().constEnd())
        return QStringLiteral(" order by ") + OrdemPadrao;
    // For example, ("nome", "desc") gives " order by p.nome desc, a.data asc, cast(a.idconta as
    // bigint) asc", while ("nome", "") gives only the default order.
    return QStringLiteral(" order by %1 %2, %3").arg(it.value(), d.toLower(), OrdemPadrao);
}

QStringList CamposSemOrdenacao() {
    // Neither column is in the sort map, so a sort request on them could only fall back to the
    // default order.
    return {QStringLiteral("SUBTOTALR"), QStringLiteral("SUBTOTALO")};
}

FiltroExtrato FiltroAnterior(const ParametrosContaCasa& p) {
    return filtroConta(p, QStringLiteral("F"));
}

FiltroExtrato FiltroLinhas(const ParametrosContaCasa& p) {
    // Starts from the opening-balance filter and only narrows it, so the two always agree on
    // company, account and kind.
    FiltroExtrato f = FiltroAnterior(p);
    filtroTipoMoeda(f, p);
    return f;
}

PoliticaExtrato Politica() {
    PoliticaExtrato p;
    // With contaSoTipo4C false every employee row counts, and the running subtotals are written
    // into the two zeroed columns of SqlBase.
    p.contaSoTipo4C = false;
    p.subtotalValor = QStringLiteral("SUBTOTALR");
    p.subtotalFino = QStringLiteral("SUBTOTALO");
    return p;
}

TotaisExtrato Busca(db::Transaction& t, MemDataSet& ds, const ParametrosContaCasa& p) {
    if (!t.isActive())
        t.start();
    ParametrosSQL params;
    // Each clause appends its bound values to params before carrega binds them all together; the
    // order clause binds nothing.
    const QString sql = SqlBase() + ClausulaFiltroExtrato(FiltroLinhas(p), params) +
                        ClausulaPeriodoExtrato(p.inicio, p.fim, params) +
                        ClausulaOrdem(p.campoIndex, p.orderBy, p.ordemSql);
    // The listing is loaded first, then the opening balance is read on the same transaction, and
    // the walk starts from that balance.
    carrega(t, ds, sql, params);
    // No start date: the listing has no lower bound, so there is nothing before it.
    const SaldoExtrato anterior =
        p.inicio.isValid() ? SaldoAnteriorExtrato(t, FiltroAnterior(p), p.inicio) : SaldoExtrato{};
    return PercorreExtrato(ds, Politica(), anterior);
}

void CabecalhoExtrato(db::Transaction& t, MemDataSet& ds, const QString& codEmpresa, const QString& codigo,
                      const QString& nome, const QDate& inicio, const QDate& fim, const QString& usuario) {
    if (!t.isActive())
        t.start();
    {
        // A query that never returns rows, used only to give ds the field structure of TEMP_REL.
        db::Query q(t, QStringLiteral("select * from temp_rel where 1 = 0"));
        CopiaRegistros(ds, q, true);
    }
    QString endereco, bairro, cidade, estado;
    {
        db::Query q(t, QStringLiteral("select endereco, bairro, cidade, estado from pessoas"
                                      " where codempresa = :codempresa and codpessoa = :codigo"));
        q.bind("codempresa", codEmpresa).bind("codigo", codigo.trimmed());
        q.execute();
        // When the person is not found, the four address parts stay empty instead of failing.
        if (q.next()) {
            const auto texto = [&](const char* c) {
                const db::Value v = q.value(QString::fromLatin1(c));
                // NULL columns become empty strings, and the other values are trimmed.
                return db::isNull(v) ? QString() : db::textoDe(v).trimmed();
            };
            endereco = texto("ENDERECO");
            bairro = texto("BAIRRO");
            cidade = texto("CIDADE");
            estado = texto("ESTADO");
        }
    }
    ds.inicioCarga();
    // inicioCarga is paired with fimCarga on both the normal and the exception path, so any
    // exception thrown while filling the row still ends the load before it propagates.
    try {
        // Appends one row after any rows already present; with a fresh structure it is the only
        // row.
        const int r = ds.insere(ds.totalRegistros());
        const auto define = [&](const char* campo, const db::Value& v) {
            ds.defineCelula(r, ds.campoObrigatorio(QString::fromLatin1(campo)), v);
        };
        define("CODIGO", codigo.trimmed());
        define("DESCRICAO", nome);
        define("TEXTO1", QStringLiteral("Funcionário:"));
        define("TEXTO4", QStringLiteral(" - "));
        define("TEXTO5", QStringLiteral("Endereco:"));
        define("TEXTO7", endereco);
        define("TEXTO8", bairro);
        define("TEXTO9", cidade);
        define("TEXTO10", estado);
        define("TEXTO11", QStringLiteral("Cidade:"));
        define("TEXTO12", QStringLiteral("Bairro:"));
        define("TEXTO13", QStringLiteral("UF:"));
        // A missing date leaves both the date and its label unset, so the header shows neither.
        if (inicio.isValid()) {
            define("DATA1", inicio);
            define("TEXTO2", QStringLiteral("Data Inicial:"));
        }
        if (fim.isValid()) {
            define("DATA2", fim);
            define("TEXTO3", QStringLiteral("Data Final:"));
        }
        define("TEXTO14", QStringLiteral("Usuario:"));
        define("TEXTO6", usuario);
        define("TEXTO16", QStringLiteral("Extrato de Funcionário"));
        ds.fimCarga();
    } catch (...) {
        ds.fimCarga();
        throw;
    }
}

} // namespace ContaFuncionario

namespace ContaDespesa {

// Unlike the employee listing, it has no subtotal columns and coalesces a null MIL to 0.
QString SqlBase() {
    return QStringLiteral(
        "select cast(a.idconta as bigint) as idconta, a.codempresa, a.data,"
        " cast(coalesce(a.historico, 'Histórico padrão') as varchar(100)) as historico,"
        " a.codigo, a.tipo1, a.tipo2, a.tipo3, a.tipo4, a.estornado, a.valor, a.fino, a.bruto,"
        " cast(coalesce(a.mil, 0) as numeric(15,2)) as mil, cast(coalesce(a.teor, 0) as numeric(15,4)) as teor,"
        " cast(p.nome as varchar(100)) as nome, u.usuario as usuario"
        " from conta a"
        " left join pessoas p on p.codempresa = a.codempresa and p.codpessoa = a.codigo"
        " left join usuario u on u.codempresa = a.codempresa and u.codusuario = a.codusuario"
        " where a.idconta <> '0'");
}

FiltroExtrato FiltroAnterior(const ParametrosContaCasa& p) {
    return filtroConta(p, QStringLiteral("D"));
}

FiltroExtrato FiltroLinhas(const ParametrosContaCasa& p) {
    FiltroExtrato f = FiltroAnterior(p);
    filtroTipoMoeda(f, p);
    return f;
}

PoliticaExtrato Politica() {
    PoliticaExtrato p;
    // The grid's totals count only rows whose TIPO4 is "C", and no subtotal column is named.
    p.contaSoTipo4C = true;
    return p;
}

// The report variant keeps the same TIPO4 rule, adds soDebitoSubtrai and writes the subtotals into
// SUBTOTALR and SUBTOTALO.
PoliticaExtrato PoliticaRelatorio() {
    PoliticaExtrato p;
    p.contaSoTipo4C = true;
    p.soDebitoSubtrai = true;
    p.subtotalValor = QStringLiteral("SUBTOTALR");
    p.subtotalFino = QStringLiteral("SUBTOTALO");
    return p;
}

TotaisExtrato Busca(db::Transaction& t, MemDataSet& ds, const ParametrosContaCasa& p) {
    if (!t.isActive())
        t.start();
    ParametrosSQL params;
    const QString sql = SqlBase() + ClausulaFiltroExtrato(FiltroLinhas(p), params) +
                        ClausulaPeriodoExtrato(p.inicio, p.fim, params) +
                        QStringLiteral(" order by cast(a.idconta as bigint) asc");
    carrega(t, ds, sql, params);
    // The opening balance is read even when p.inicio is invalid, unlike the employee search, and
    // it uses FiltroAnterior, so "Tipo" and "Moeda" never narrow it.
    const SaldoExtrato anterior = SaldoAnteriorExtrato(t, FiltroAnterior(p), p.inicio);
    return PercorreExtrato(ds, Politica(), anterior, true);
}

} // namespace ContaDespesa
