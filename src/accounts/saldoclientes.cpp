#include "accounts/saldoclientes.h"

#include "core/auditoria.h"
#include "core/memdataset.h"

#include <stdexcept>

namespace {

using Params = QList<QPair<QString, db::Value>>;

Decimal numero(const db::Value& v) {
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return Decimal(static_cast<long long>(*i));
    return {};
}

Decimal soma(const MemDataSet& ds, int campo, int linhaReal) {
    return numero(ds.celula(linhaReal, campo));
}

// " and <coluna> not in (:P0, :P1...)" with the codes bound; nothing for an empty list.
QString foraDe(const QString& coluna, const QStringList& codigos, const QString& prefixo, Params& params) {
    if (codigos.isEmpty())
        return {};
    QStringList nomes;
    for (int i = 0; i < codigos.size(); ++i) {
        const QString n = prefixo + QString::number(i);
        params.append({n, codigos.at(i)});
        nomes << QLatin1Char(':') + n;
    }
    return QStringLiteral("\n AND %1 NOT IN (%2)").arg(coluna, nomes.join(u", "));
}

const char* const SqlClientes =
    "WITH CONTADN AS (SELECT A.CODIGO, A.CODEMPRESA,"
    " SUM(CASE A.TIPO1 WHEN 'C' THEN A.VALOR WHEN 'D' THEN -A.VALOR ELSE 0 END) AS SALDOREAL,"
    " SUM(CASE A.TIPO1 WHEN 'C' THEN A.FINO WHEN 'D' THEN -A.FINO ELSE 0 END) AS SALDOFINO,"
    " SUM(CASE A.TIPO1 WHEN 'D' THEN A.VALOR ELSE 0 END) AS DEBITOREAL,"
    " SUM(CASE A.TIPO1 WHEN 'C' THEN A.VALOR ELSE 0 END) AS CREDITOREAL,"
    " SUM(CASE A.TIPO1 WHEN 'D' THEN A.FINO ELSE 0 END) AS DEBITOFINO,"
    " SUM(CASE A.TIPO1 WHEN 'C' THEN A.FINO ELSE 0 END) AS CREDITOFINO"
    " FROM CONTA A WHERE A.TIPO3 = 'C' /*WHERE1*/ GROUP BY A.CODIGO, A.CODEMPRESA),"
    " CONTAAU AS (SELECT A.CODIGO, A.CODEMPRESA,"
    " SUM(CASE A.TIPO1 WHEN 'C' THEN A.VALOR WHEN 'D' THEN -A.VALOR ELSE 0 END) AS SALDOREAL,"
    " SUM(CASE A.TIPO1 WHEN 'C' THEN A.FINO WHEN 'D' THEN -A.FINO ELSE 0 END) AS SALDOFINO"
    " FROM CONTA A WHERE A.TIPO3 = 'G' /*WHERE1*/ GROUP BY A.CODIGO, A.CODEMPRESA)"
    " SELECT A.CODPESSOA, A.NOME, B.CODPESSOA AS CODPESSOAAU,"
    " C.SALDOREAL, C.SALDOFINO AS SALDOFINOCLIENTE, C.DEBITOREAL, C.CREDITOREAL, C.DEBITOFINO, C.CREDITOFINO,"
    " IIF(B.CODPESSOA IS NULL, C.SALDOFINO, D.SALDOFINO) AS SALDOFINO"
    " FROM PESSOAS A"
    " LEFT JOIN PESSOAS B ON B.CODEMPRESA = A.CODEMPRESA AND B.CODPESSOA = A.FORNECEDOR_CODPESSOA"
    " LEFT JOIN CONTADN C ON C.CODEMPRESA = A.CODEMPRESA AND C.CODIGO = A.CODPESSOA"
    " LEFT JOIN CONTAAU D ON D.CODEMPRESA = B.CODEMPRESA AND D.CODIGO = B.CODPESSOA"
    " WHERE A.TIPO = 'C' /*WHERE2*/"
    " ORDER BY A.CODPESSOA, A.NOME";

const QString SomaCredito = QStringLiteral("SUM(CASE WHEN A.TIPO1 = 'C' THEN COALESCE(A.%1, 0) ELSE 0 END)");
const QString SomaDebito = QStringLiteral("SUM(CASE WHEN A.TIPO1 = 'D' THEN COALESCE(A.%1, 0) ELSE 0 END)");
const QString SomaSaldo = QStringLiteral("SUM(CASE WHEN A.TIPO1 = 'C' THEN COALESCE(A.%1, 0)"
                                         " WHEN A.TIPO1 = 'D' THEN -COALESCE(A.%1, 0) ELSE 0 END)");

} // namespace

QString SaldoClientes::Sql(const FiltroSaldoClientes& f, Params& params) {
    if (f.codEmpresa.isEmpty())
        throw std::invalid_argument("Saldo de clientes sem empresa");
    QString where1 = QStringLiteral(" AND A.CODEMPRESA = :EMPRESA");
    params.append({QStringLiteral("EMPRESA"), f.codEmpresa});
    if (f.dataCaixa.isValid()) {
        where1 += QStringLiteral(" AND A.DATA <= :DATACAIXA");
        params.append({QStringLiteral("DATACAIXA"), f.dataCaixa});
    }
    QString where2 = QStringLiteral(" AND A.CODEMPRESA = :EMPRESA");
    where2 += foraDe(QStringLiteral("A.CODPESSOA"), f.contasExcluidas, QStringLiteral("EXC"), params);
    where2 += foraDe(QStringLiteral("A.CODPESSOA"), f.contasRemessaOuro, QStringLiteral("REM"), params);
    if (f.fechamento == TipoFechamento::Real)
        where2 += QStringLiteral("\n AND A.TIPO2 = '2' ");
    else if (f.fechamento == TipoFechamento::Ouro)
        where2 += QStringLiteral("\n AND A.TIPO2 = '1' ");
    if (f.somenteDiferenteZero)
        where2 += QStringLiteral("\n AND ((COALESCE(C.SALDOREAL,0) <> 0) OR "
                                 " (COALESCE(IIF(B.CODPESSOA IS NULL, C.SALDOFINO,D.SALDOFINO),0) <> 0)) ");
    QString sql = QString::fromLatin1(SqlClientes);
    sql.replace(QStringLiteral("/*WHERE1*/"), where1);
    sql.replace(QStringLiteral("/*WHERE2*/"), where2);
    return sql;
}

TotaisSaldoClientes SaldoClientes::Busca(db::Transaction& t, MemDataSet& ds, const FiltroSaldoClientes& f) {
    Params params;
    const QString sql = Sql(f, params);
    if (!t.isActive())
        t.start();
    db::Query q(t, sql);
    ligaParametros(q, params);
    CopiaRegistros(ds, q, ds.campoCount() == 0);
    FormataCamposValor(ds);
    return Totais(ds);
}

TotaisSaldoClientes SaldoClientes::Totais(const MemDataSet& ds) {
    TotaisSaldoClientes t;
    const int sr = ds.campoObrigatorio(QStringLiteral("SALDOREAL"));
    const int sf = ds.campoObrigatorio(QStringLiteral("SALDOFINO"));
    const int dr = ds.campoObrigatorio(QStringLiteral("DEBITOREAL"));
    const int cr = ds.campoObrigatorio(QStringLiteral("CREDITOREAL"));
    const int df = ds.campoObrigatorio(QStringLiteral("DEBITOFINO"));
    const int cf = ds.campoObrigatorio(QStringLiteral("CREDITOFINO"));
    for (int r = 0; r < ds.totalRegistros(); ++r) {
        const Decimal real = soma(ds, sr, r);
        const Decimal fino = soma(ds, sf, r);
        t.saldoReal += real;
        t.saldoFino += fino;
        t.debitoReal += soma(ds, dr, r);
        t.creditoReal += soma(ds, cr, r);
        t.debitoFino += soma(ds, df, r);
        t.creditoFino += soma(ds, cf, r);
        (real.isNegative() ? t.clienteDebitoReal : t.clienteCreditoReal) += real.abs();
        (fino.isNegative() ? t.clienteDebitoFino : t.clienteCreditoFino) += fino.abs();
    }
    for (Decimal* d : {&t.clienteCreditoReal, &t.clienteCreditoFino, &t.clienteDebitoReal, &t.clienteDebitoFino})
        *d = RoundABNT(*d, 2);
    return t;
}

QString ApuracaoContas::SqlBase() {
    return QStringLiteral("SELECT --FIRST 10 SKIP 0\n"
                          " A.CODIGO AS CODPESSOA, COALESCE(B.NOME, B.RAZAO) AS NOME,\n"
                          " %1 AS CREDITOREAL, %2 AS DEBITOREAL, %3 AS CREDITOFINO, %4 AS DEBITOFINO,\n"
                          " %5 AS SALDOREAL, %6 AS SALDOFINO\n"
                          "FROM PESSOAS B\n"
                          "LEFT OUTER JOIN CONTA A ON (B.CODEMPRESA = A.CODEMPRESA AND B.CODPESSOA = A.CODIGO)\n"
                          "WHERE B.TIPO = 'D'\n"
                          "AND A.tipo2 = 'R'\n"
                          "/*WHERE*/\n"
                          "GROUP BY A.CODIGO, COALESCE(B.NOME, B.RAZAO)\n"
                          "/*HAVING*/\n"
                          "ORDER BY CAST(A.codigo AS INTEGER)")
        .arg(SomaCredito.arg(u"VALOR"), SomaDebito.arg(u"VALOR"), SomaCredito.arg(u"FINO"), SomaDebito.arg(u"FINO"),
             SomaSaldo.arg(u"VALOR"), SomaSaldo.arg(u"FINO"));
}

QString ApuracaoContas::Sql(const FiltroApuracao& f, Params& params) {
    if (f.codEmpresa.isEmpty())
        throw std::invalid_argument("Apuração sem empresa");
    QString where = QStringLiteral(" and a.codempresa = :EMPRESA");
    params.append({QStringLiteral("EMPRESA"), f.codEmpresa});
    if (f.inicio.isValid()) {
        where += QStringLiteral("\n and a.data >= :DATAINI");
        params.append({QStringLiteral("DATAINI"), f.inicio});
    }
    if (f.fim.isValid()) {
        where += QStringLiteral("\n and a.data <= :DATAFIM");
        params.append({QStringLiteral("DATAFIM"), f.fim});
    }
    QString having;
    if (f.somenteDiferenteZero)
        having = QStringLiteral(" HAVING (%1 <> 0 OR %2 <> 0)").arg(SomaSaldo.arg(u"VALOR"), SomaSaldo.arg(u"FINO"));
    QString sql = SqlBase();
    sql.replace(QStringLiteral("/*WHERE*/"), where + QStringLiteral("\r\n"));
    sql.replace(QStringLiteral("/*HAVING*/"), having + QStringLiteral("\r\n"));
    return sql;
}

TotaisApuracao ApuracaoContas::Busca(db::Transaction& t, MemDataSet& ds, const FiltroApuracao& f) {
    Params params;
    const QString sql = Sql(f, params);
    if (!t.isActive())
        t.start();
    const bool estrutura = ds.campoCount() == 0;
    {
        db::Query q(t, sql);
        ligaParametros(q, params);
        CopiaRegistros(ds, q, estrutura);
    }
    if (estrutura)
        CriaIndices(ds);
    FormataCamposValor(ds);
    // The ORDER BY of the rows' text is not allowed inside a derived table.
    QString interno = sql;
    interno.truncate(interno.lastIndexOf(QStringLiteral("ORDER BY")));
    db::Query q(t, QStringLiteral("SELECT SUM(CREDITOREAL) AS CREDITOREAL, SUM(DEBITOREAL) AS DEBITOREAL,"
                                  " SUM(CREDITOFINO) AS CREDITOFINO, SUM(DEBITOFINO) AS DEBITOFINO,"
                                  " SUM(SALDOREAL) AS SALDOREAL, SUM(SALDOFINO) AS SALDOFINO FROM (") +
                       interno + QStringLiteral(") X"));
    ligaParametros(q, params);
    q.execute();
    TotaisApuracao r;
    if (q.next()) {
        r.creditoReal = numero(q.value(QStringLiteral("CREDITOREAL")));
        r.debitoReal = numero(q.value(QStringLiteral("DEBITOREAL")));
        r.creditoFino = numero(q.value(QStringLiteral("CREDITOFINO")));
        r.debitoFino = numero(q.value(QStringLiteral("DEBITOFINO")));
        r.saldoReal = numero(q.value(QStringLiteral("SALDOREAL")));
        r.saldoFino = numero(q.value(QStringLiteral("SALDOFINO")));
    }
    q.close();
    return r;
}

QPair<QDate, QDate> ApuracaoContas::MesDe(const QDate& dia) {
    if (!dia.isValid())
        return {};
    const QDate primeiro(dia.year(), dia.month(), 1);
    return {primeiro, primeiro.addMonths(1).addDays(-1)};
}
