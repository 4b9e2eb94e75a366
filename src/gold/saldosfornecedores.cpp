/*
 * Computes supplier balances from the account sums the database keeps. Busca splits those sums per
 * account into money and gold postings and lists the holders with Sql. For each holder, Calcula
 * turns the sums into a row, Acumula adds it to the running totals, and its cells are appended to
 * the dataset in the order Estrutura declared. Rows are loaded between inicioCarga and fimCarga.
 * On any error the rows are emptied and the load closed before the error goes on, so the dataset
 * is never left half-filled.
 */
#include "gold/saldosfornecedores.h"

#include "core/memdataset.h"
#include "core/somasconta.h"

namespace {

// 100 - parte / todo x 100 when both are not 0.
Decimal lucro(const Decimal& gasto, const Decimal& fechado) {
    // Either side zero gives 0. Example: spent 800 and closed 1000 give 100 - 80 = 20.
    if (gasto.isZero() || fechado.isZero())
        return {};
    return Decimal(100) - (gasto * Decimal(100)).divide(fechado, Casas::Trabalho);
}

// Both must be strictly above zero, otherwise 0. Example: debits 9 over quantity 10 give 90.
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
    // The sums are signed with debits negative, so the gold sums are negated into positive spent
    // money, weight and fine debits: valorOuro -800 gives valorGasto 800.
    l.valorGasto = -s.valorOuro;
    l.quantidade = -s.brutoOuro;
    l.debitos = -s.finoOuro;
    l.valor = l.valorFechado - l.valorGasto;
    l.fino = l.creditos - l.debitos;
    l.teor = teor(l.debitos, l.quantidade);
    // Only the row's profit is rounded to 2 places. The totals' percentage is recomputed from the
    // running sums, unrounded.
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
    // The derived totals are recomputed from the running sums after each row rather than combined
    // from the rows' ratios, so after the last row they describe the sums as a whole.
    t.saldoFino = t.creditoFino - t.debitoFino;
    t.teorMedio = teor(t.debitoFino, t.saldoBruto);
    t.percentualLucro = lucro(t.valorGasto, t.valorFechado);
}

QString Sql(const QString& codEmpresa, const QStringList& contasRemessaOuro, ParametrosSQL& params) {
    params.append({QStringLiteral("CODEMPRESA"), codEmpresa});
    QString clientes;
    // Each remittance account gets its own bound parameter. Two accounts add R0 and R1 and the
    // clause "p.codpessoa in (:R0, :R1)"; with none, only kind "O" holders are selected.
    if (!contasRemessaOuro.isEmpty()) {
        QStringList nomes;
        for (int i = 0; i < contasRemessaOuro.size(); ++i) {
            const QString n = QStringLiteral("R%1").arg(i);
            params.append({n, contasRemessaOuro.at(i)});
            nomes << QLatin1Char(':') + n;
        }
        clientes = QStringLiteral(" or (p.tipo = 'C' and p.codpessoa in (%1))").arg(nomes.join(QStringLiteral(", ")));
    }
    // Ordering by code after name keeps holders with the same name in a fixed order.
    return QStringLiteral("select p.codpessoa, p.nome from pessoas p"
                          " where p.codempresa = :CODEMPRESA and ((p.tipo = 'O')%1)"
                          " order by p.nome, p.codpessoa")
        .arg(clientes);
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
    // This column order must match the order in which Busca writes the cells: code, name, then
    // LUCRO, TEOR and the seven values.
    texto("CODPESSOA", 12);
    texto("NOME", 200);
    numero("LUCRO", "#,##0.00");
    numero("TEOR", "#,##0.000");
    for (const char* n : {"QUANTIDADE", "CREDITOS", "DEBITOS", "FINO", "VALORFECHADO", "VALORGASTO", "VALOR"})
        numero(n, "#,##0.00");
}

TotaisSaldosFornecedores Busca(db::Transaction& t, MemDataSet& ds, const QString& codEmpresa,
                               const QStringList& contasRemessaOuro) {
    // The structure is built only on first use; later calls keep it and only empty the rows.
    if (ds.campoCount() == 0)
        Estrutura(ds);
    ds.limpa();
    TotaisSaldosFornecedores tot;
    ds.inicioCarga();
    try {
        if (!t.isActive())
            t.start();
        // The gold side of every account over the whole history: kind "O", a debit or a credit, an
        // id other than "0"; money postings (TIPO2 "R") apart from the others (NULL included).
        const ListaSomas somas = SomasContasAntes(t, codEmpresa, QDate());
        const auto ladoOuro = [](const ChaveSoma& c) {
            return SomaEm(c.tipo3, {"O"}) && SomaEm(c.tipo1, {"C", "D"}) && !c.idContaZero;
        };
        // Two maps keyed by account code. A holder absent from one keeps zero sums for that side,
        // so a holder without postings still gets a row of zeros.
        const auto dinheiro = SomaComSinalPorConta(
            somas, [&](const ChaveSoma& c) { return ladoOuro(c) && SomaCoalesce(c.tipo2, QString()) == u"R"; });
        const auto ouro = SomaComSinalPorConta(
            somas, [&](const ChaveSoma& c) { return ladoOuro(c) && SomaCoalesce(c.tipo2, QString()) != u"R"; });
        ParametrosSQL params;
        db::Query q(t, Sql(codEmpresa, contasRemessaOuro, params));
        for (const auto& p : params)
            q.bind(p.first, p.second);
        q.execute();
        while (q.next()) {
            const QString codigo = db::textoDe(q.value(QStringLiteral("CODPESSOA")));
            SomasFornecedor s;
            if (const auto it = dinheiro.find(codigo); it != dinheiro.end()) {
                s.valorDinheiro = it->second.valor;
                s.finoDinheiro = it->second.fino;
            }
            if (const auto it = ouro.find(codigo); it != ouro.end()) {
                s.valorOuro = it->second.valor;
                s.brutoOuro = it->second.bruto;
                s.finoOuro = it->second.fino;
            }
            const SaldoFornecedor l = Calcula(s);
            Acumula(tot, l);
            const int r = ds.acrescenta();
            int c = 0;
            ds.defineCelula(r, c++, db::textoDe(q.value(QStringLiteral("CODPESSOA"))).trimmed());
            ds.defineCelula(r, c++, q.value(QStringLiteral("NOME")));
            // This list follows the numeric columns Estrutura declared, in the same order.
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
