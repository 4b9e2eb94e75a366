#include "accounts/saldoclientes.h"

#include "core/auditoria.h"
#include "core/memdataset.h"
#include "core/sequencias.h"
#include "core/somasconta.h"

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

// The clients with their linked account; the balances are filled from the kept sums (NULL for a
// client, or a linked account, without postings of its kind up to the date, as the grouped
// statement gave them).
const char* const SqlClientes =
    "SELECT A.CODPESSOA, A.NOME, B.CODPESSOA AS CODPESSOAAU,"
    " CAST(NULL AS NUMERIC(18,2)) AS SALDOREAL, CAST(NULL AS NUMERIC(18,2)) AS SALDOFINOCLIENTE,"
    " CAST(NULL AS NUMERIC(18,2)) AS DEBITOREAL, CAST(NULL AS NUMERIC(18,2)) AS CREDITOREAL,"
    " CAST(NULL AS NUMERIC(18,2)) AS DEBITOFINO, CAST(NULL AS NUMERIC(18,2)) AS CREDITOFINO,"
    " CAST(NULL AS NUMERIC(18,2)) AS SALDOFINO"
    " FROM PESSOAS A"
    " LEFT JOIN PESSOAS B ON B.CODEMPRESA = A.CODEMPRESA AND B.CODPESSOA = A.FORNECEDOR_CODPESSOA"
    " WHERE A.TIPO = 'C' /*WHERE2*/"
    " ORDER BY A.CODPESSOA, A.NOME";

bool tipo3(const ChaveSoma& c, const char* tipo) {
    return SomaEm(c.tipo3, {tipo});
}

} // namespace

QString SaldoClientes::Sql(const FiltroSaldoClientes& f, Params& params) {
    if (f.codEmpresa.isEmpty())
        throw std::invalid_argument("Saldo de clientes sem empresa");
    QString where2 = QStringLiteral(" AND A.CODEMPRESA = :EMPRESA");
    params.append({QStringLiteral("EMPRESA"), f.codEmpresa});
    where2 += foraDe(QStringLiteral("A.CODPESSOA"), f.contasExcluidas, QStringLiteral("EXC"), params);
    where2 += foraDe(QStringLiteral("A.CODPESSOA"), f.contasRemessaOuro, QStringLiteral("REM"), params);
    if (f.fechamento == TipoFechamento::Real)
        where2 += QStringLiteral("\n AND A.TIPO2 = '2' ");
    else if (f.fechamento == TipoFechamento::Ouro)
        where2 += QStringLiteral("\n AND A.TIPO2 = '1' ");
    QString sql = QString::fromLatin1(SqlClientes);
    sql.replace(QStringLiteral("/*WHERE2*/"), where2);
    return sql;
}

TotaisSaldoClientes SaldoClientes::Busca(db::Transaction& t, MemDataSet& ds, const FiltroSaldoClientes& f) {
    Params params;
    const QString sql = Sql(f, params);
    if (!t.isActive())
        t.start();
    // The client's own postings of kind C and the linked gold account's of kind G, up to the day.
    const ListaSomas somas =
        SomasContasAntes(t, f.codEmpresa, f.dataCaixa.isValid() ? f.dataCaixa.addDays(1) : QDate());
    const auto saldos = SomaComSinalPorConta(somas, [](const ChaveSoma& c) { return tipo3(c, "C"); });
    const auto debitos = SomaSimplesPorConta(
        somas, [](const ChaveSoma& c) { return tipo3(c, "C") && SomaEm(c.tipo1, {"D"}); });
    const auto creditos = SomaSimplesPorConta(
        somas, [](const ChaveSoma& c) { return tipo3(c, "C") && SomaEm(c.tipo1, {"C"}); });
    const auto ouro = SomaComSinalPorConta(somas, [](const ChaveSoma& c) { return tipo3(c, "G"); });
    // Filled and filtered on a fresh copy, whose rows show in stored order, then handed over whole
    // (the grid's marks and order are the dataset's own).
    MemDataSet lidos;
    {
        db::Query q(t, sql);
        ligaParametros(q, params);
        CopiaRegistros(lidos, q, true);
    }
    const int cCod = lidos.campoObrigatorio(QStringLiteral("CODPESSOA"));
    const int cAu = lidos.campoObrigatorio(QStringLiteral("CODPESSOAAU"));
    const int cSr = lidos.campoObrigatorio(QStringLiteral("SALDOREAL"));
    const int cSfc = lidos.campoObrigatorio(QStringLiteral("SALDOFINOCLIENTE"));
    const int cDr = lidos.campoObrigatorio(QStringLiteral("DEBITOREAL"));
    const int cCr = lidos.campoObrigatorio(QStringLiteral("CREDITOREAL"));
    const int cDf = lidos.campoObrigatorio(QStringLiteral("DEBITOFINO"));
    const int cCf = lidos.campoObrigatorio(QStringLiteral("CREDITOFINO"));
    const int cSf = lidos.campoObrigatorio(QStringLiteral("SALDOFINO"));
    const auto achado = [](const std::map<QString, TotalSoma>& m, const QString& codigo) -> const TotalSoma* {
        const auto it = m.find(codigo);
        return it == m.end() || it->second.linhas == 0 ? nullptr : &it->second;
    };
    const auto valor = [](const TotalSoma* s, Decimal TotalSoma::*parte) {
        return s ? db::Value(s->*parte) : db::Value{};
    };
    const TotalSoma zero;
    lidos.inicioCarga();
    for (int r = lidos.totalRegistros() - 1; r >= 0; --r) {
        const QString codigo = db::textoDe(lidos.celula(r, cCod));
        const TotalSoma* s = achado(saldos, codigo);
        const TotalSoma* d = s ? achado(debitos, codigo) : nullptr;
        const TotalSoma* c = s ? achado(creditos, codigo) : nullptr;
        // A client with postings of its kind has both sides, 0 where it has no row.
        if (s) {
            d = d ? d : &zero;
            c = c ? c : &zero;
        }
        const TotalSoma* g =
            db::isNull(lidos.celula(r, cAu)) ? s : achado(ouro, db::textoDe(lidos.celula(r, cAu)));
        if (f.somenteDiferenteZero && !((s && !s->valor.isZero()) || (g && !g->fino.isZero()))) {
            lidos.remove(r); // rows after r are gone already: r is still its own position
            continue;
        }
        lidos.defineCelula(r, cSr, valor(s, &TotalSoma::valor));
        lidos.defineCelula(r, cSfc, valor(s, &TotalSoma::fino));
        lidos.defineCelula(r, cDr, valor(d, &TotalSoma::valor));
        lidos.defineCelula(r, cCr, valor(c, &TotalSoma::valor));
        lidos.defineCelula(r, cDf, valor(d, &TotalSoma::fino));
        lidos.defineCelula(r, cCf, valor(c, &TotalSoma::fino));
        lidos.defineCelula(r, cSf, valor(g, &TotalSoma::fino));
    }
    lidos.fimCarga();
    CopiaRegistros(ds, lidos, ds.campoCount() == 0);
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

QString ApuracaoContas::Sql(const FiltroApuracao& f, Params& params) {
    if (f.codEmpresa.isEmpty())
        throw std::invalid_argument("Apuração sem empresa");
    params.append({QStringLiteral("EMPRESA"), f.codEmpresa});
    const QString nulo = QStringLiteral("CAST(NULL AS NUMERIC(18,2))");
    return QStringLiteral("SELECT B.CODPESSOA, COALESCE(B.NOME, B.RAZAO) AS NOME,\n"
                          " %1 AS CREDITOREAL, %1 AS DEBITOREAL, %1 AS CREDITOFINO, %1 AS DEBITOFINO,\n"
                          " %1 AS SALDOREAL, %1 AS SALDOFINO\n"
                          "FROM PESSOAS B\n"
                          "WHERE B.TIPO = 'D' AND B.CODEMPRESA = :EMPRESA\n"
                          "ORDER BY %2 NULLS LAST, B.CODPESSOA")
        .arg(nulo, ExpressaoCodigoNumerico(QStringLiteral("B.CODPESSOA")));
}

namespace {

// The money postings (TIPO2 "R") of the company's accounts that a period holds, per account and
// TIPO1: a bounded period's own rows; an open one, the kept sums up to the end less those before
// the start. A posting without a date is in
// the period only when it has no bound at all, as "data >= start" and "data <= end" read it.
std::map<QString, std::map<QString, TotalSoma>> MovimentoDinheiro(db::Transaction& t, const FiltroApuracao& f) {
    std::map<QString, std::map<QString, TotalSoma>> r;
    // A period bounded on both sides is read from the listed accounts' own rows of the period:
    // every account's kept sums at both ends cost more than a month of postings (the `|| ''`
    // keeps the plan on the account-and-date index, never on the TIPO2 index that holds most of
    // the ledger).
    if (f.inicio.isValid() && f.fim.isValid()) {
        db::Query q(t, QStringLiteral("select a.codigo, a.tipo1, count(*) as linhas, sum(a.valor) as valor,"
                                      " sum(a.fino) as fino, sum(a.bruto) as bruto from pessoas b"
                                      " join conta a on a.codempresa = b.codempresa and a.codigo = b.codpessoa"
                                      " where b.tipo = 'D' and b.codempresa = :EMPRESA and a.data >= :DATAINI"
                                      " and a.data <= :DATAFIM and a.tipo2 || '' = 'R' group by a.codigo, a.tipo1"));
        q.bind("EMPRESA", f.codEmpresa).bind("DATAINI", f.inicio).bind("DATAFIM", f.fim);
        q.execute();
        while (q.next())
            r[db::textoDe(q.value(QStringLiteral("CODIGO")))][db::textoDe(q.value(QStringLiteral("TIPO1")))] +=
                TotalSoma{numero(q.value(QStringLiteral("VALOR"))), numero(q.value(QStringLiteral("FINO"))),
                          numero(q.value(QStringLiteral("BRUTO"))), q.asInt(QStringLiteral("LINHAS"))};
        q.close();
        return r;
    }
    const auto acumula = [&](const ListaSomas& l, bool soma) {
        for (const GrupoSoma& g : l) {
            if (!SomaEm(g.chave.tipo2, {"R"}))
                continue;
            TotalSoma& s = r[g.codigo][g.chave.tipo1.value_or(QString())];
            const TotalSoma v{g.valor, g.fino, g.bruto, g.linhas};
            if (soma)
                s += v;
            else
                s -= v;
        }
    };
    acumula(SomasContasAntes(t, f.codEmpresa, f.fim.isValid() ? f.fim.addDays(1) : QDate()), true);
    if (f.inicio.isValid()) {
        acumula(SomasContasAntes(t, f.codEmpresa, f.inicio), false);
        if (!f.fim.isValid()) {
            db::Query q(t, QStringLiteral("select codigo, tipo1, count(*) as linhas, sum(valor) as valor,"
                                          " sum(fino) as fino, sum(bruto) as bruto from conta"
                                          " where codempresa = :EMPRESA and data is null and tipo2 = 'R'"
                                          " group by codigo, tipo1"));
            q.bind("EMPRESA", f.codEmpresa);
            q.execute();
            while (q.next()) {
                TotalSoma& s = r[db::textoDe(q.value(QStringLiteral("CODIGO")))]
                                [db::textoDe(q.value(QStringLiteral("TIPO1")))];
                s -= TotalSoma{numero(q.value(QStringLiteral("VALOR"))), numero(q.value(QStringLiteral("FINO"))),
                               numero(q.value(QStringLiteral("BRUTO"))), q.asInt(QStringLiteral("LINHAS"))};
            }
            q.close();
        }
    }
    return r;
}

} // namespace

TotaisApuracao ApuracaoContas::Busca(db::Transaction& t, MemDataSet& ds, const FiltroApuracao& f) {
    Params params;
    const QString sql = Sql(f, params);
    if (!t.isActive())
        t.start();
    const auto movimento = MovimentoDinheiro(t, f);
    MemDataSet lidos;
    {
        db::Query q(t, sql);
        ligaParametros(q, params);
        CopiaRegistros(lidos, q, true);
    }
    const int cCod = lidos.campoObrigatorio(QStringLiteral("CODPESSOA"));
    const int cCr = lidos.campoObrigatorio(QStringLiteral("CREDITOREAL"));
    const int cDr = lidos.campoObrigatorio(QStringLiteral("DEBITOREAL"));
    const int cCf = lidos.campoObrigatorio(QStringLiteral("CREDITOFINO"));
    const int cDf = lidos.campoObrigatorio(QStringLiteral("DEBITOFINO"));
    const int cSr = lidos.campoObrigatorio(QStringLiteral("SALDOREAL"));
    const int cSf = lidos.campoObrigatorio(QStringLiteral("SALDOFINO"));
    TotaisApuracao r;
    lidos.inicioCarga();
    for (int l = lidos.totalRegistros() - 1; l >= 0; --l) {
        const auto it = movimento.find(db::textoDe(lidos.celula(l, cCod)));
        TotalSoma credito, debito, todos;
        if (it != movimento.end())
            for (const auto& [tipo1, s] : it->second) {
                todos += s;
                if (tipo1 == u"C")
                    credito += s;
                else if (tipo1 == u"D")
                    debito += s;
            }
        const Decimal saldoReal = credito.valor - debito.valor;
        const Decimal saldoFino = credito.fino - debito.fino;
        // Only accounts with money postings in the period are listed; the filter keeps a balance.
        if (todos.linhas <= 0 || (f.somenteDiferenteZero && saldoReal.isZero() && saldoFino.isZero())) {
            lidos.remove(l); // rows after l are gone already: l is still its own position
            continue;
        }
        lidos.defineCelula(l, cCr, credito.valor);
        lidos.defineCelula(l, cDr, debito.valor);
        lidos.defineCelula(l, cCf, credito.fino);
        lidos.defineCelula(l, cDf, debito.fino);
        lidos.defineCelula(l, cSr, saldoReal);
        lidos.defineCelula(l, cSf, saldoFino);
        r.creditoReal += credito.valor;
        r.debitoReal += debito.valor;
        r.creditoFino += credito.fino;
        r.debitoFino += debito.fino;
        r.saldoReal += saldoReal;
        r.saldoFino += saldoFino;
    }
    lidos.fimCarga();
    const bool estrutura = ds.campoCount() == 0;
    CopiaRegistros(ds, lidos, estrutura);
    if (estrutura)
        CriaIndices(ds);
    FormataCamposValor(ds);
    return r;
}

QPair<QDate, QDate> ApuracaoContas::MesDe(const QDate& dia) {
    if (!dia.isValid())
        return {};
    const QDate primeiro(dia.year(), dia.month(), 1);
    return {primeiro, primeiro.addMonths(1).addDays(-1)};
}
