/*
 * Builds and runs the account movement search, its payments summary and the write actions of that
 * screen. Busca goes through Filtro and SqlLinhas (SqlBase, the shared filter and period clauses,
 * the reversal condition, then ClausulaOrdem), copies the rows into a MemDataSet and inserts the
 * opening row. It then fills each posting's retention between inicioCarga and fimCarga and walks
 * the subtotals with Politica. The balances come from the kept sums through SomasContaAntes folded
 * by CreditoMenosResto. AplicaCotacao and LimpaFicha change postings only through ServicosConta.
 */
#include "accounts/movimentoconta.h"

#include "core/memdataset.h"
#include "core/servicosconta.h"
#include "core/somasconta.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>

namespace {

// Used alone as the default order and appended as the tie-break after any other column, so equal
// keys still come out by date, then by numeric id.
const QString OrdemPadrao = QStringLiteral("a.data asc, cast(a.idconta as integer) asc");

// Grid column -> the expression it sorts by. Nothing else reaches the order clause.
const QHash<QString, QString>& mapaOrdem() {
    // Keys are upper case because ClausulaOrdem upper-cases the column before lookup. Columns
    // mapped to a.data (SEL and the origin columns) fall back to the default order, and CREDITO,
    // DEBITO and VALOR all sort by a.valor, from which the first two are derived.
    static const QHash<QString, QString> m{
        {QStringLiteral("SEL"), QStringLiteral("a.data")},
        {QStringLiteral("TIPO1"), QStringLiteral("a.tipo1")},
        {QStringLiteral("TIPO2"), QStringLiteral("a.tipo2")},
        {QStringLiteral("TIPO3"), QStringLiteral("a.tipo3")},
        {QStringLiteral("HISTORICO"), QStringLiteral("a.historico")},
        {QStringLiteral("LOOKHISTORICO"), QStringLiteral("upper(a.historico)")},
        {QStringLiteral("CREDITO"), QStringLiteral("a.valor")},
        {QStringLiteral("DEBITO"), QStringLiteral("a.valor")},
        {QStringLiteral("VALOR"), QStringLiteral("a.valor")},
        {QStringLiteral("FINO"), QStringLiteral("a.fino")},
        {QStringLiteral("BRUTO"), QStringLiteral("a.bruto")},
        {QStringLiteral("MIL"), QStringLiteral("a.mil")},
        {QStringLiteral("TEOR"), QStringLiteral("a.teor")},
        {QStringLiteral("USUARIO"), QStringLiteral("u.usuario")},
        {QStringLiteral("NOME"), QStringLiteral("p.nome")},
        {QStringLiteral("DATADIGITACAO"), QStringLiteral("a.datadigitacao")},
        {QStringLiteral("HORARIO"), QStringLiteral("a.horario")},
        {QStringLiteral("IDCONTA"), QStringLiteral("cast(a.idconta as integer)")},
        {QStringLiteral("ESTORNADO"), QStringLiteral("a.estornado")},
        {QStringLiteral("TIPO4"), QStringLiteral("a.tipo4")},
        {QStringLiteral("LOOKTIPO4"), QStringLiteral("a.tipo4")},
        {QStringLiteral("OPERACAO"), QStringLiteral("a.operacao")},
        {QStringLiteral("LOOKOPERACAO"), QStringLiteral("a.operacao")},
        {QStringLiteral("PRECOFECHAMENTO"), QStringLiteral("a.precofechamento")},
        {QStringLiteral("CODUSUARIO"), QStringLiteral("a.codusuario")},
        {QStringLiteral("TRANSFERENCIA"),
         QStringLiteral("iif((char_length(a.debito_idconta) > 0) or (char_length(a.credito_idconta) > 0),'S','N')")},
        {QStringLiteral("ORIGEM_CONTA"), QStringLiteral("a.data")},
        {QStringLiteral("CODORIGEMCONTA"), QStringLiteral("a.data")},
        {QStringLiteral("NOMEORIGEMCONTA"), QStringLiteral("a.data")},
    };
    return m;
}

// An integer cell is widened; a null or any other alternative gives the default Decimal, which the
// callers compare as 0.
Decimal dec(const db::Value& v) {
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return Decimal(static_cast<long long>(*i));
    return {};
}

// The sums of the accepted groups as "case when tipo1 = 'C' then x else -x end" adds them up:
// anything but a credit subtracts, a NULL TIPO1 too.
TotalSoma CreditoMenosResto(const ListaSomas& l, const AceitaSoma& aceita = {}) {
    // Example: credits of 100, debits of 30 and a row with NULL TIPO1 of 5 give 100 - 35 = 65.
    // `aceita` empty accepts every group.
    TotalSoma r = SomaSimples(l, [&](const ChaveSoma& k) { return (!aceita || aceita(k)) && SomaEm(k.tipo1, {"C"}); });
    r -= SomaSimples(l, [&](const ChaveSoma& k) { return (!aceita || aceita(k)) && !SomaEm(k.tipo1, {"C"}); });
    return r;
}

// The SQL counterpart of CreditoMenosResto; coalesce gives 0 for a group whose summed column is
// all null. Example: sinal("fino") yields "coalesce(sum(case when tipo1 = 'C' then fino else -fino
// end), 0)".
QString sinal(const QString& coluna) {
    return QStringLiteral("coalesce(sum(case when tipo1 = 'C' then %1 else -%1 end), 0)").arg(coluna);
}

} // namespace

namespace MovimentoConta {

// SEL starts at 'N' for the grid's marks, and VALORVENDA and RETENCAO are zero columns that Busca
// fills. DEBITO and CREDITO split VALOR by TIPO1, an empty TIPO4 shows as 'C', and a missing
// DATADIGITACAO falls back to DATA. The alias o is the posting that TRANSFERENCIA_IDCONTA points
// to, and po is its holder. The fixed where clause lets every other condition be appended as " and
// ...".
QString SqlBase() {
    return QStringLiteral(
        "select cast('N' as varchar(1)) as sel, a.codempresa, a.data, cast(a.idconta as integer) as idconta,"
        " cast(coalesce(a.historico, 'HISTÓRICO PADRÃO') as varchar(100)) as historico,"
        " a.codigo, a.tipo1, a.tipo2, a.tipo3, a.valor, a.fino, a.bruto, a.estornado, a.operacao,"
        " cast(case when coalesce(a.tipo4, '') = '' then 'C' else a.tipo4 end as varchar(1)) as tipo4,"
        " cast(case when coalesce(a.tipo4, '') = '' then 'C' else a.tipo4 end as varchar(1)) as looktipo4,"
        " cast(case when a.operacao = '' then 'L' else a.operacao end as varchar(1)) as lookoperacao,"
        " cast(upper(a.historico) as varchar(100)) as lookhistorico,"
        " cast(0 as numeric(15,2)) as valorvenda, cast(0 as numeric(15,2)) as retencao,"
        " cast(case when a.tipo1 = 'D' then coalesce(a.valor, 0) else 0 end as numeric(15,2)) as debito,"
        " cast(case when a.tipo1 = 'C' then coalesce(a.valor, 0) else 0 end as numeric(15,2)) as credito,"
        " cast(case when a.tipo1 = 'D' then coalesce(a.fino, 0) else 0 end as numeric(15,2)) as debitoo,"
        " cast(case when a.tipo1 = 'C' then coalesce(a.fino, 0) else 0 end as numeric(15,2)) as creditoo,"
        " cast(coalesce(a.mil, 0) as numeric(15,2)) as mil, cast(coalesce(a.teor, 0) as numeric(15,4)) as teor,"
        " a.precofechamento, cast(p.nome as varchar(100)) as nome, u.usuario as usuario, a.horario,"
        " coalesce(a.datadigitacao, a.data) as datadigitacao, a.codusuario,"
        " cast(a.subtotalr as numeric(15,2)) as subtotalr, cast(a.subtotalo as numeric(15,2)) as subtotalo,"
        " a.debito_idconta, a.credito_idconta,"
        " cast(case when coalesce(a.debito_idconta, '') <> '' or coalesce(a.credito_idconta, '') <> ''"
        " then 'S' else 'N' end as varchar(1)) as transferencia,"
        " cast(o.codigo || ' - ' || coalesce(po.nome, '') as varchar(120)) as origem_conta,"
        " o.codigo as codorigemconta, cast(po.nome as varchar(100)) as nomeorigemconta"
        " from conta a"
        " left join pessoas p on p.codempresa = a.codempresa and p.codpessoa = a.codigo"
        " left join usuario u on u.codempresa = a.codempresa and u.codusuario = a.codusuario"
        " left join conta o on o.codempresa = a.codempresa and o.idconta = a.transferencia_idconta"
        " left join pessoas po on po.codempresa = o.codempresa and po.codpessoa = o.codigo"
        " where a.idconta <> 0");
}

// Example: " desc " gives "DESC", and "up" gives an empty string.
QString DirecaoValida(const QString& valor) {
    const QString d = valor.trimmed().toUpper();
    return d == u"ASC" || d == u"DESC" ? d : QString();
}

// Example: ("nome", "desc") gives " order by p.nome desc, a.data asc, cast(a.idconta as integer)
// asc". ("SEL", "ASC") gives the default, because SEL maps to a.data.
QString ClausulaOrdem(const QString& campo, const QString& direcao) {
    const QString d = DirecaoValida(direcao);
    const QString c = campo.trimmed().toUpper();
    const auto it = mapaOrdem().constFind(c);
    // Checking the mapped expression against a.data catches every column that would only repeat
    // the default's first key.
    if (d.isEmpty() || c == u"DATA" || it == mapaOrdem().constEnd() || it.value() == u"a.data")
        return QStringLiteral(" order by ") + OrdemPadrao;
    return QStringLiteral(" order by %1 %2, %3").arg(it.value(), d.toLower(), OrdemPadrao);
}

bool TituloIgnorado(const QString& campo) {
    static const QStringList ignorados{
        QStringLiteral("SUBTOTALR"),    QStringLiteral("SUBTOTALO"),      QStringLiteral("TRANSFERENCIA"),
        QStringLiteral("LOOKTIPO4"),    QStringLiteral("ORIGEM_CONTA"),   QStringLiteral("LOOKOPERACAO"),
        QStringLiteral("CODORIGEMCONTA"), QStringLiteral("NOMEORIGEMCONTA")};
    // Trimmed and upper-cased, so "subtotalr " matches too.
    return ignorados.contains(campo.trimmed().toUpper());
}

// A fresh hash on each call; codes are case-sensitive.
QHash<QString, QString> TextosCaixa() {
    return {{QStringLiteral("C"), QStringLiteral("CAIXA")},
            {QStringLiteral("R"), QStringLiteral("REMESSA")},
            {QStringLiteral("N"), QStringLiteral("SALARIO")}};
}

QHash<QString, QString> TextosOperacao() {
    return {{QStringLiteral("L"), QStringLiteral("LCT")},
            {QStringLiteral("R"), QStringLiteral("RMA")},
            {QStringLiteral("F"), QStringLiteral("FCH")}};
}

FiltroExtrato Filtro(const ParametrosMovimentoConta& p) {
    FiltroExtrato f;
    f.codEmpresa = p.codEmpresa;
    f.codigo = p.codigo;
    if (p.tipo == u"Credito")
        f.tipo1 = {QStringLiteral("C")};
    else if (p.tipo == u"Debito")
        f.tipo1 = {QStringLiteral("D")};
    if (p.moeda == u"Real")
        f.tipo2 = {QStringLiteral("R")};
    else if (p.moeda == u"Ouro")
        f.tipo2 = {QStringLiteral("O")};
    return f;
}

PoliticaExtrato Politica() {
    PoliticaExtrato p;
    // Every row enters the walk whatever its TIPO4. The subtotal names are the upper-case aliases
    // subtotalr and subtotalo of SqlBase.
    p.contaSoTipo4C = false;
    p.subtotalValor = QStringLiteral("SUBTOTALR");
    p.subtotalFino = QStringLiteral("SUBTOTALO");
    return p;
}

// The invalid QDate asks for the sums without a date bound. Only groups with TIPO2 "O" are
// accepted. Example: a signed fine of 45 over a signed gross of 60 gives 0.7500 (four places).
Decimal MediaFino(db::Transaction& t, const QString& codEmpresa, const QString& codigo) {
    try {
        // Started inside the try, so a failing start also leaves the average at 0.
        if (!t.isActive())
            t.start();
        const TotalSoma s = CreditoMenosResto(SomasContaAntes(t, codEmpresa, codigo, QDate()),
                                              [](const ChaveSoma& k) { return SomaEm(k.tipo2, {"O"}); });
        if (s.fino > Decimal() && s.bruto > Decimal())
            return s.fino.divide(s.bruto, 4);
    } catch (const std::exception&) {
        // The average is informative: a failure leaves it at 0.
    }
    return {};
}

// The codes are compared exactly, and Busca passes the raw OPERACAO cell, so an empty code returns
// false. Example: a closing price of 300 and a fine of 2.5 give a VALORVENDA of 750.00; with a
// VALOR of 700 the RETENCAO is 50.00.
bool Retencao(const QString& operacao, const QString& tipo1, const QString& tipo2, const Decimal& precoFechamento,
              const Decimal& fino, const Decimal& valor, Decimal& valorVenda, Decimal& retencao) {
    if ((operacao != u"L" && operacao != u"R") || tipo1 != u"D" || tipo2 != u"R")
        return false;
    valorVenda = RoundABNT(precoFechamento * fino, 2);
    retencao = valorVenda - valor;
    return true;
}

// Every placeholder that appears gets exactly one parameter: :codempresa is shared by both parts,
// the period names are appended only when their dates are valid, and :valorant and :finoant only
// when the 'A' part exists.
QString SqlResumoPagEnt(const ParametrosMovimentoConta& p, const SaldoExtrato& anteriorVinculada,
                        ParametrosSQL& params) {
    QString periodo;
    if (p.inicio.isValid())
        periodo += QStringLiteral(" and data >= :dataini");
    if (p.fim.isValid())
        periodo += QStringLiteral(" and data <= :datafim");
    // The summary adds up what the file lists: the rows' own reversal filter, so a reversed
    // posting and its reversing row are both in or both out, and a posting without a flag counts.
    if (!p.mostraEstornos)
        periodo += QStringLiteral(" and coalesce(estornado, 'N') = 'N'");
    const bool vinculada = !p.contaVinculada.trimmed().isEmpty();
    QStringList partes;
    const QString colunas = QStringLiteral("%1 as valor, %2 as fino").arg(sinal("valor"), sinal("fino"));
    // The fixed early date makes "order by 2, 1" put the opening row first. rdb$database supplies
    // its single row.
    if (vinculada && p.inicio.isValid())
        partes << QStringLiteral("select cast('A' as varchar(1)) as tipo, cast('1899-12-30' as date) as data,"
                                 " cast(:valorant as numeric(18,2)) as valor, cast(:finoant as numeric(18,2)) as fino,"
                                 " cast(0 as numeric(15,2)) as mil from rdb$database");
    // The same `periodo` text goes into both 'P' and 'E', so both parts cover the same dates and
    // reversal rule.
    partes << QStringLiteral("select cast('P' as varchar(1)) as tipo, data, %1, mil from conta"
                             " where codigo = :codigo and codempresa = :codempresa and tipo1 = 'D' and tipo2 = 'R'"
                             "%2 group by data, mil")
                  .arg(colunas, periodo);
    if (vinculada)
        partes << QStringLiteral("select cast('E' as varchar(1)) as tipo, data, %1, mil from conta"
                                 " where codigo = :vinculada and codempresa = :codempresa and tipo1 = 'C'"
                                 " and tipo2 = 'O'%2 group by data, mil")
                      .arg(colunas, periodo);
    params.append({QStringLiteral("codigo"), p.codigo});
    params.append({QStringLiteral("codempresa"), p.codEmpresa});
    if (vinculada)
        params.append({QStringLiteral("vinculada"), p.contaVinculada.trimmed()});
    if (p.inicio.isValid())
        params.append({QStringLiteral("dataini"), p.inicio});
    if (p.fim.isValid())
        params.append({QStringLiteral("datafim"), p.fim});
    if (vinculada && p.inicio.isValid()) {
        params.append({QStringLiteral("valorant"), anteriorVinculada.valor});
        params.append({QStringLiteral("finoant"), anteriorVinculada.fino});
    }
    // The rows sort by DATA, then TIPO, so on one date an 'E' row comes before a 'P' row.
    return partes.join(QStringLiteral(" union all ")) + QStringLiteral(" order by 2, 1");
}

void ResumoPagEnt(db::Transaction& t, const ParametrosMovimentoConta& p, MemDataSet& ds) {
    if (!t.isActive())
        t.start();
    SaldoExtrato anterior;
    const QString vinculada = p.contaVinculada.trimmed();
    // Read under the same condition that adds the 'A' part, so the sums are fetched only when they
    // are bound. The bound is inicio itself, so that day's postings belong to the period and not
    // to the opening balance.
    if (!vinculada.isEmpty() && p.inicio.isValid()) {
        const TotalSoma s = CreditoMenosResto(SomasContaAntes(t, p.codEmpresa, vinculada, p.inicio));
        anterior = {s.valor, s.fino, s.bruto};
    }
    ParametrosSQL params;
    db::Query q(t, SqlResumoPagEnt(p, anterior, params));
    for (const auto& par : params)
        q.bind(par.first, par.second);
    // Fields are taken from the query only when the dataset has none.
    CopiaRegistros(ds, q, ds.campoCount() == 0);
}

QString SqlLinhas(const ParametrosMovimentoConta& p, ParametrosSQL& params) {
    // The order clause goes last because ORDER BY must end the statement after every appended
    // condition.
    QString sql = SqlBase() + ClausulaFiltroExtrato(Filtro(p), params) + ClausulaPeriodoExtrato(p.inicio, p.fim, params);
    if (!p.mostraEstornos)
        sql += QStringLiteral(" and coalesce(a.estornado, 'N') = 'N'");
    return sql + ClausulaOrdem(p.campoIndex, p.orderBy);
}

QString GravaSqlLog(const QString& pasta, const QString& sql, const QDateTime& momento) {
    // The result of mkpath is not checked; a folder that cannot be made shows up as the open
    // failure below.
    QDir().mkpath(pasta);
    // Seventeen digits down to the millisecond; Truncate overwrites a file written in the same
    // millisecond.
    const QString nome = QDir(pasta).filePath(QStringLiteral("_") + momento.toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
                                              QStringLiteral("_sqlconta.txt"));
    QFile f(nome);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(sql.toUtf8());
    return nome;
}

ResultadoMovimentoConta Busca(db::Transaction& t, MemDataSet& ds, const ParametrosMovimentoConta& p) {
    if (!t.isActive())
        t.start();
    const FiltroExtrato f = Filtro(p);
    ParametrosSQL params;
    const QString sql = SqlLinhas(p, params);
    {
        db::Query q(t, sql);
        for (const auto& par : params)
            q.bind(par.first, par.second);
        const bool estrutura = ds.campoCount() == 0;
        CopiaRegistros(ds, q, estrutura);
        // Formatting and indices are set up only on the first load; later searches keep them.
        if (estrutura) {
            FormataCamposValor(ds);
            CriaIndices(ds);
        }
    }
    const SaldoExtrato anterior = SaldoAnteriorExtrato(t, f, p.inicio);
    // SUBTOTALO starts from the opening fine. The 'A' codes have no caption in TextosCaixa or
    // TextosOperacao, so those cells show blank.
    InsereSaldoAnterior(ds, anterior, QStringLiteral("HISTORICO"),
                        {{QStringLiteral("SUBTOTALO"), anterior.fino},
                         {QStringLiteral("LOOKTIPO4"), QStringLiteral("A")},
                         {QStringLiteral("LOOKOPERACAO"), QStringLiteral("A")},
                         {QStringLiteral("SEL"), QStringLiteral("N")},
                         {QStringLiteral("TRANSFERENCIA"), QStringLiteral("N")}});

    ResultadoMovimentoConta r;
    const int cOp = ds.campoObrigatorio(QStringLiteral("OPERACAO"));
    const int cT1 = ds.campoObrigatorio(QStringLiteral("TIPO1"));
    const int cT2 = ds.campoObrigatorio(QStringLiteral("TIPO2"));
    const int cPreco = ds.campoObrigatorio(QStringLiteral("PRECOFECHAMENTO"));
    const int cFino = ds.campoObrigatorio(QStringLiteral("FINO"));
    const int cValor = ds.campoObrigatorio(QStringLiteral("VALOR"));
    const int cVenda = ds.campoObrigatorio(QStringLiteral("VALORVENDA"));
    const int cRet = ds.campoObrigatorio(QStringLiteral("RETENCAO"));
    // fimCarga runs on both paths, so a throwing row leaves the dataset out of load mode before
    // the error is raised again.
    ds.inicioCarga();
    try {
        for (int l = 0; l < ds.totalRegistros(); ++l) {
            // Skips the opening row, which has no closing price to compare.
            if (LinhaSintetica(ds, l))
                continue;
            Decimal venda, ret;
            const Decimal fino = dec(ds.celula(l, cFino));
            if (Retencao(ds.textoCelula(l, cOp), ds.textoCelula(l, cT1), ds.textoCelula(l, cT2),
                         dec(ds.celula(l, cPreco)), fino, dec(ds.celula(l, cValor)), venda, ret)) {
                ds.defineCelula(l, cVenda, venda);
                ds.defineCelula(l, cRet, ret);
                r.totalRetencao += ret;
                r.finoRetencao += fino;
            }
        }
        ds.fimCarga();
    } catch (...) {
        ds.fimCarga();
        throw;
    }
    r.totais = PercorreExtrato(ds, Politica(), anterior, true);
    // Read after the opening row is inserted, so it counts that row.
    r.registros = ds.totalRegistros();
    if (r.totalRetencao > Decimal() && r.finoRetencao > Decimal())
        r.mGrama = r.totalRetencao.divide(r.finoRetencao, 2);
    r.mediaFino = MediaFino(t, p.codEmpresa, p.codigo);
    return r;
}

QString RecusaFechamento(const QString& codigo, const QString& tipo, const QString& vinculada,
                         const QString& tipoVinculada) {
    // The checks run in order and the first failure is returned. Example: tipo "C" with
    // tipoVinculada "O" is refused, and tipo "F" with "O" is accepted.
    if (codigo.trimmed().isEmpty())
        return QStringLiteral("Cliente não selecionado para o fechamento !");
    if (vinculada.trimmed().isEmpty())
        return QStringLiteral("Cliente não possui conta fornecedor connfigurado !");
    const QString aceito = tipo == u"C" ? QStringLiteral("G") : QStringLiteral("O");
    if (tipoVinculada != aceito)
        return QStringLiteral("Conta não permite Fechamento !");
    return {};
}

QString RecusaRemessa(const QString& tipo) {
    // Only kind "A" may open "Remessa".
    return tipo == u"A" ? QString() : QStringLiteral("Cliente não permite remessa !");
}

SaldoZeramento SaldoAte(db::Transaction& t, const QString& codEmpresa, const QString& codigo, const QDate& fim) {
    if (!fim.isValid())
        return {}; // "data <= null" holds no posting
    if (!t.isActive())
        t.start();
    const auto semIdZero = [](const ChaveSoma& k) { return !k.idContaZero; };
    const QString conta = codigo.trimmed();
    // SomasContaAntes takes the bound as exclusive here, so fim plus one day includes the postings
    // dated fim. Groups keyed as id zero are left out, as SqlBase leaves out idconta 0.
    const TotalSoma s = CreditoMenosResto(SomasContaAntes(t, codEmpresa, conta, fim.addDays(1)), semIdZero);
    return {s.valor, s.fino, UltimaDataConta(t, codEmpresa, conta, semIdZero, fim.addDays(1))};
}

bool AplicaCotacao(ServicosConta& srv, const MemDataSet& ds, int linha, ReplicaCotacao replica,
                   const Decimal& preco, const Decimal& precoFechamento) {
    // `i` is a visible index. The range check comes first, and ds.real maps i to the stored row
    // before the opening row is recognised and skipped.
    const auto linhaReal = [&](int i) { return i >= 0 && i < ds.count() && !LinhaSintetica(ds, ds.real(i)); };
    return srv.GravaLancamentos([&](UnidadeLancamentos&) -> QString {
        switch (replica) {
        case ReplicaCotacao::Selecionado:
            if (linhaReal(linha))
                srv.RecalculaFechamento(ds, linha, preco, precoFechamento);
            break;
        case ReplicaCotacao::Marcados: {
            TListaMovContaSel marcas;
            // Gathers the marked rows; when none are marked, the action falls back to row `linha`,
            // as in Selecionado.
            GuardaSelecao(ds, marcas);
            if (ContaSelecionados(marcas) == 0) {
                if (linhaReal(linha))
                    srv.RecalculaFechamento(ds, linha, preco, precoFechamento);
            } else {
                srv.AtualizaFechamentosSelecionados(ds, preco, precoFechamento);
            }
            break;
        }
        case ReplicaCotacao::Todos:
            for (int i = 0; i < ds.count(); ++i)
                if (linhaReal(i))
                    srv.RecalculaFechamento(ds, i, preco, precoFechamento);
            break;
        }
        return {};
    });
}

int LimpaFicha(ServicosConta& srv, db::Transaction& t, const QString& codEmpresa, const QString& codigo,
               bool* completo) {
    if (completo)
        *completo = false;
    if (!t.isActive())
        t.start();
    QStringList ids;
    {
        db::Query q(t, QStringLiteral("select idconta from conta where codigo = :codigo and codempresa = :codempresa"
                                      " order by char_length(idconta), idconta"));
        q.bind("codigo", codigo.trimmed()).bind("codempresa", codEmpresa);
        q.execute();
        while (q.next())
            ids << db::textoDe(q.value(QStringLiteral("IDCONTA"))).trimmed();
        q.close();
    }
    int apagados = 0;
    // Every id is checked again before deletion, because deleting one posting can also remove its
    // transfer leg that appears later in the list.
    for (const QString& id : ids) {
        bool existe = false;
        {
            // Checked again before each read, because ApagaConta runs on the service between the
            // reads.
            if (!t.isActive())
                t.start();
            db::Query q(t, QStringLiteral("select 1 from conta where idconta = :id and codempresa = :codempresa"));
            q.bind("id", id).bind("codempresa", codEmpresa);
            q.execute();
            existe = q.next();
            q.close();
        }
        if (!existe)
            continue; // deleted with its transfer leg
        // The whole file goes: reversing rows with the postings they reverse.
        if (!srv.ApagaConta(id, true))
            return apagados;
        ++apagados;
    }
    // Set only when every listed posting was deleted or was already gone.
    if (completo)
        *completo = true;
    return apagados;
}

} // namespace MovimentoConta
