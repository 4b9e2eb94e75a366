#include "gold/saldosfornecedores.h"

#include "core/memdataset.h"

namespace {

Decimal dec(const db::Value& v) {
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return Decimal(static_cast<long long>(*i));
    return {};
}

// 100 - parte / todo x 100 when both are not 0.
Decimal lucro(const Decimal& gasto, const Decimal& fechado) {
    if (gasto.isZero() || fechado.isZero())
        return {};
    return Decimal(100) - (gasto * Decimal(100)).divide(fechado, Casas::Trabalho);
}

Decimal teor(const Decimal& debitos, const Decimal& quantidade) {
    if (!(quantidade > Decimal()) || !(debitos > Decimal()))
        return {};
    return (debitos * Decimal(100)).divide(quantidade, Casas::Trabalho);
}

} // namespace

namespace SaldosFornecedores {

SaldoFornecedor Calcula(const SomasFornecedor& s) {
    SaldoFornecedor l;
    l.valorFechado = s.valorDinheiro;
    l.creditos = s.finoDinheiro;
    l.valorGasto = -s.valorOuro;
    l.quantidade = -s.brutoOuro;
    l.debitos = -s.finoOuro;
    l.valor = l.valorFechado - l.valorGasto;
    l.fino = l.creditos - l.debitos;
    l.teor = teor(l.debitos, l.quantidade);
    l.lucro = RoundABNT(lucro(l.valorGasto, l.valorFechado), 2);
    return l;
}

void Acumula(TotaisSaldosFornecedores& t, const SaldoFornecedor& l) {
    t.valorGasto += l.valorGasto;
    t.valorFechado += l.valorFechado;
    t.valorSaldo += l.valor;
    t.saldoBruto += l.quantidade;
    t.creditoFino += l.creditos;
    t.debitoFino += l.debitos;
    t.saldoFino = t.creditoFino - t.debitoFino;
    t.teorMedio = teor(t.debitoFino, t.saldoBruto);
    t.percentualLucro = lucro(t.valorGasto, t.valorFechado);
}

QString Sql(const QString& codEmpresa, const QStringList& contasRemessaOuro, ParametrosSQL& params) {
    params.append({QStringLiteral("CODEMPRESA"), codEmpresa});
    QString clientes;
    if (!contasRemessaOuro.isEmpty()) {
        QStringList nomes;
        for (int i = 0; i < contasRemessaOuro.size(); ++i) {
            const QString n = QStringLiteral("R%1").arg(i);
            params.append({n, contasRemessaOuro.at(i)});
            nomes << QLatin1Char(':') + n;
        }
        clientes = QStringLiteral(" or (p.tipo = 'C' and p.codpessoa in (%1))").arg(nomes.join(QStringLiteral(", ")));
    }
    const QString soma = QStringLiteral(
        "coalesce(sum(case when coalesce(c.tipo2, '') %1 'R' then"
        " (case c.tipo1 when 'D' then -coalesce(c.%2, 0) else coalesce(c.%2, 0) end) else 0 end), 0) as %3");
    return QStringLiteral("select p.codpessoa, p.nome, %1, %2, %3, %4, %5"
                          " from pessoas p"
                          " left join conta c on c.codempresa = p.codempresa and c.codigo = p.codpessoa"
                          " and c.tipo3 = 'O' and c.idconta <> '0' and c.tipo1 in ('C', 'D')"
                          " where p.codempresa = :CODEMPRESA and ((p.tipo = 'O')%6)"
                          " group by p.codpessoa, p.nome"
                          " order by p.nome, p.codpessoa")
        .arg(soma.arg(u"=", u"valor", u"valordinheiro"), soma.arg(u"=", u"fino", u"finodinheiro"),
             soma.arg(u"<>", u"valor", u"valorouro"), soma.arg(u"<>", u"bruto", u"brutoouro"),
             soma.arg(u"<>", u"fino", u"finoouro"), clientes);
}

void Estrutura(MemDataSet& ds) {
    ds.limpaEstrutura();
    const auto texto = [&](const char* nome, int tamanho) {
        Campo c;
        c.nome = QString::fromLatin1(nome);
        c.tipo = TipoCampo::Texto;
        c.tamanho = tamanho;
        ds.adicionaCampo(c);
    };
    const auto numero = [&](const char* nome, const char* mascara) {
        Campo c;
        c.nome = QString::fromLatin1(nome);
        c.tipo = TipoCampo::Decimal;
        c.precisao = 18;
        c.escala = Casas::Trabalho;
        c.mascara = QString::fromLatin1(mascara);
        ds.adicionaCampo(c);
    };
    texto("CODPESSOA", 12);
    texto("NOME", 200);
    numero("LUCRO", "#,##0.00");
    numero("TEOR", "#,##0.000");
    for (const char* n : {"QUANTIDADE", "CREDITOS", "DEBITOS", "FINO", "VALORFECHADO", "VALORGASTO", "VALOR"})
        numero(n, "#,##0.00");
}

TotaisSaldosFornecedores Busca(db::Transaction& t, MemDataSet& ds, const QString& codEmpresa,
                               const QStringList& contasRemessaOuro) {
    if (ds.campoCount() == 0)
        Estrutura(ds);
    ds.limpa();
    TotaisSaldosFornecedores tot;
    ds.inicioCarga();
    try {
        if (!t.isActive())
            t.start();
        ParametrosSQL params;
        db::Query q(t, Sql(codEmpresa, contasRemessaOuro, params));
        for (const auto& p : params)
            q.bind(p.first, p.second);
        q.execute();
        while (q.next()) {
            SomasFornecedor s;
            s.valorDinheiro = dec(q.value(QStringLiteral("VALORDINHEIRO")));
            s.finoDinheiro = dec(q.value(QStringLiteral("FINODINHEIRO")));
            s.valorOuro = dec(q.value(QStringLiteral("VALOROURO")));
            s.brutoOuro = dec(q.value(QStringLiteral("BRUTOOURO")));
            s.finoOuro = dec(q.value(QStringLiteral("FINOOURO")));
            const SaldoFornecedor l = Calcula(s);
            Acumula(tot, l);
            const int r = ds.acrescenta();
            int c = 0;
            ds.defineCelula(r, c++, db::textoDe(q.value(QStringLiteral("CODPESSOA"))).trimmed());
            ds.defineCelula(r, c++, q.value(QStringLiteral("NOME")));
            for (const Decimal& d : {l.lucro, l.teor, l.quantidade, l.creditos, l.debitos, l.fino, l.valorFechado,
                                     l.valorGasto, l.valor})
                ds.defineCelula(r, c++, d);
        }
        ds.fimCarga();
    } catch (...) {
        ds.limpa();
        ds.fimCarga();
        throw;
    }
    return tot;
}

} // namespace SaldosFornecedores
