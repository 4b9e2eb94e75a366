// Supplier balances: the per-supplier figures as one case table (profit to the cent with its ABNT
// halves, average purity, balances, nothing closed, nothing posted), the grand totals, and the
// grouped query against a real database (one row per supplier whatever holders link to it, the
// remittance clients, TIPO3 and TIPO1 filters, the company).

#include "core/memdataset.h"
#include "gold/saldosfornecedores.h"
#include "support/testdatabase.h"

#include <QTest>

namespace {

// An empty string gives a default-constructed Decimal instead of going through fromString. Every
// amount in this file passes through here.
Decimal dec(const QString& s) {
    return s.isEmpty() ? Decimal() : Decimal::fromString(s);
}

// Normalizing before toString drops trailing zeros, so a value held as 3300.00 prints as "3300"
// and matches the expected tables, which are written without them.
QString txt(const Decimal& d) {
    return d.normalized().toString();
}

// Cell text for the grouped query's rows. A null prints as "-", a Decimal goes through the
// normalizing overload above, and anything else is read as text and trimmed so surrounding blanks
// don't break the comparison.
QString txt(const db::Value& v) {
    if (db::isNull(v))
        return QStringLiteral("-");
    if (const auto* d = std::get_if<Decimal>(&v))
        return txt(*d);
    return db::textoDe(v).trimmed();
}

} // namespace

class TstSaldosFornecedores : public QObject {
    Q_OBJECT
private slots:
    void calcula_data();
    void calcula();
    void totais();
    void buscaBanco();
};

void TstSaldosFornecedores::calcula_data() {
    // Signed sums: money V, money F, gold V, gold B, gold F.
    QTest::addColumn<QStringList>("somas");
    // lucro, teor (3 places), quantidade, creditos, debitos, fino, fechado, gasto, valor
    QTest::addColumn<QStringList>("esperado");
    // Worked row: 3300 closed less 3000 spent leaves valor 300, and 300 / 3300 x 100 = 9.0909...
    // gives lucro 9.09. Fine 10 over gross 12 gives teor 83.333, and fino is credits 11 less
    // debits 10.
    QTest::newRow("lucro e teor") << QStringList{"3300", "11", "-3000", "-12", "-10"}
                                  << QStringList{"9.09", "83.333", "12", "11", "10", "1", "3300", "3000", "300"};
    // 1.1 / 2000 x 100 = 0.055 and, in the next row, 0.9 / 2000 x 100 = 0.045. The ABNT halves
    // send the first up to 0.06 because the kept digit 5 is odd, and leave the second at 0.04
    // because the kept digit 4 is even.
    QTest::newRow("meio para cima") << QStringList{"2000", "0", "-1998.9", "0", "0"}
                                    << QStringList{"0.06", "0", "0", "0", "0", "0", "2000", "1998.9", "1.1"};
    QTest::newRow("meio para o par") << QStringList{"2000", "0", "-1999.1", "0", "0"}
                                     << QStringList{"0.04", "0", "0", "0", "0", "0", "2000", "1999.1", "0.9"};
    // With nothing closed, lucro stays 0 instead of dividing by a zero closed value. The 500 spent
    // still make valor -500, and the 2 fine debited make fino -2.
    QTest::newRow("nada fechado") << QStringList{"0", "0", "-500", "-2", "-2"}
                                  << QStringList{"0", "100", "2", "0", "2", "-2", "0", "500", "-500"};
    QTest::newRow("gasto igual ao fechado") << QStringList{"700", "2", "-700", "-2", "-2"}
                                            << QStringList{"0", "100", "2", "2", "2", "0", "700", "700", "0"};
    QTest::newRow("sem lancamentos") << QStringList{"0", "0", "0", "0", "0"}
                                     << QStringList{"0", "0", "0", "0", "0", "0", "0", "0", "0"};
    // Gross 0 with fine 3 debited gives teor 0 rather than a division by zero, and the fine still
    // reaches debitos and fino.
    QTest::newRow("fino sem bruto: teor 0") << QStringList{"0", "0", "-100", "0", "-3"}
                                            << QStringList{"0", "0", "0", "0", "3", "-3", "0", "100", "-100"};
}

// Only teor is rounded here, to 3 places. Lucro is compared as Calcula returns it, so the
// two-place figures in the table must come out of Calcula itself.
void TstSaldosFornecedores::calcula() {
    QFETCH(QStringList, somas);
    QFETCH(QStringList, esperado);
    const SaldoFornecedor l = SaldosFornecedores::Calcula(
        {dec(somas[0]), dec(somas[1]), dec(somas[2]), dec(somas[3]), dec(somas[4])});
    const QStringList obtido{txt(l.lucro),    txt(RoundABNT(l.teor, 3)), txt(l.quantidade),
                             txt(l.creditos), txt(l.debitos),            txt(l.fino),
                             txt(l.valorFechado), txt(l.valorGasto),     txt(l.valor)};
    QCOMPARE(obtido, esperado);
}

// Supplier one is the "lucro e teor" row; supplier two is gold only, with 300 spent, gross 3 and
// fine 2 debited. Gasto is 3000 + 300 = 3300 and closed is 3300 + 0. Gross is 12 + 3 = 15, fine
// debits 10 + 2 = 12, and fine balance 1 - 2 = -1. Average purity is 12 / 15 = 0.8, shown as 80.
void TstSaldosFornecedores::totais() {
    TotaisSaldosFornecedores t;
    SaldosFornecedores::Acumula(t, SaldosFornecedores::Calcula({dec("3300"), dec("11"), dec("-3000"), dec("-12"),
                                                                dec("-10")}));
    SaldosFornecedores::Acumula(t, SaldosFornecedores::Calcula({dec("0"), dec("0"), dec("-300"), dec("-3"),
                                                                dec("-2")}));
    QCOMPARE(txt(t.valorGasto), QStringLiteral("3300"));
    QCOMPARE(txt(t.valorFechado), QStringLiteral("3300"));
    QCOMPARE(txt(t.valorSaldo), QStringLiteral("0"));
    QCOMPARE(txt(t.saldoBruto), QStringLiteral("15"));
    QCOMPARE(txt(t.debitoFino), QStringLiteral("12"));
    QCOMPARE(txt(t.saldoFino), QStringLiteral("-1"));
    QCOMPARE(txt(t.teorMedio), QStringLiteral("80"));
    // Equal money spent and closed: the grand profit is 0, not rounded.
    QCOMPARE(txt(t.percentualLucro), QStringLiteral("0"));
    // A third supplier with one unit of money closed and nothing else lifts the closed total to
    // 3301 against the same 3300 spent.
    SaldosFornecedores::Acumula(t, SaldosFornecedores::Calcula({dec("1"), dec("0"), dec("0"), dec("0"), dec("0")}));
    // 100 - 3300 / 3301 x 100, unrounded at the working scale.
    QCOMPARE(txt(t.percentualLucro), QStringLiteral("0.0302938503"));
}

void TstSaldosFornecedores::buscaBanco() {
    // A fresh test database. Each person and posting below is inserted and committed in its own
    // transaction before the search opens its own.
    TestDatabase base;
    // Inserts a person with status '2'. FORNECEDOR_CODPESSOA is bound null unless a supplier code
    // is given.
    const auto pessoa = [&](const char* emp, const char* cod, const char* tipo, const char* nome,
                            const char* fornecedor = nullptr) {
        db::Transaction t(base.conexao());
        db::Query q(t, "insert into pessoas (codempresa, codpessoa, tipo, nome, status, fornecedor_codpessoa)"
                       " values (:e, :c, :t, :n, '2', :f)");
        q.bind("e", QString::fromLatin1(emp)).bind("c", QString::fromLatin1(cod)).bind("t", QString::fromLatin1(tipo));
        q.bind("n", QString::fromLatin1(nome));
        q.bind("f", fornecedor ? db::Value(QString::fromLatin1(fornecedor)) : db::Value{});
        q.execute();
        t.commit();
    };
    // Inserts a posting dated 2024-01-01 with TIPO4 'N', its three amounts parsed by dec.
    const auto lanca = [&](const char* emp, const char* id, const char* cod, const char* t1, const char* t2,
                           const char* t3, const char* valor, const char* fino, const char* bruto) {
        db::Transaction t(base.conexao());
        db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor,"
                       " fino, bruto) values (:e, :i, '2024-01-01', :c, :t1, :t2, :t3, 'N', :v, :f, :b)");
        q.bind("e", QString::fromLatin1(emp)).bind("i", QString::fromLatin1(id)).bind("c", QString::fromLatin1(cod));
        q.bind("t1", QString::fromLatin1(t1)).bind("t2", QString::fromLatin1(t2)).bind("t3", QString::fromLatin1(t3));
        q.bind("v", dec(QString::fromLatin1(valor))).bind("f", dec(QString::fromLatin1(fino)));
        q.bind("b", dec(QString::fromLatin1(bruto)));
        q.execute();
        t.commit();
    };
    pessoa("1", "20", "O", "ALFA");
    // Holders 21 and 22 both link to supplier 20, and the expected result still has a single ALFA
    // row.
    pessoa("1", "21", "C", "HOLDER UM", "20");
    pessoa("1", "22", "C", "HOLDER DOIS", "20");
    // Supplier 30 gets no postings yet must appear, with every figure 0.
    pessoa("1", "30", "O", "BETA SEM LANCAMENTOS");
    // Only 40 is passed below as a remittance client, so 41's posting must not surface. The
    // company 2 supplier 50 must stay out of a company 1 search.
    pessoa("1", "40", "C", "REMESSA");
    pessoa("1", "41", "C", "CLIENTE COMUM");
    pessoa("2", "50", "O", "OUTRA EMPRESA");
    // ALFA: gold debit 3000 / fine 10 / gross 12, money credit 3300 / fine 11; a TIPO1 "X" and a
    // posting of another TIPO3 count nowhere.
    lanca("1", "1", "20", "D", "O", "O", "3000", "10", "12");
    lanca("1", "2", "20", "C", "R", "O", "3300", "11", "0");
    lanca("1", "3", "20", "X", "R", "O", "999", "9", "9");
    lanca("1", "4", "20", "C", "R", "C", "888", "8", "8");
    lanca("1", "5", "40", "D", "O", "O", "100", "1", "1");
    lanca("1", "6", "41", "D", "O", "O", "100", "1", "1");
    lanca("2", "7", "50", "D", "O", "O", "100", "1", "1");

    db::Connection& con = base.conexao();
    db::Transaction t(con);
    MemDataSet ds;
    // Busca fills ds with one row per supplier or remittance client and returns the grand totals
    // over those rows.
    const TotaisSaldosFornecedores tot = SaldosFornecedores::Busca(t, ds, QStringLiteral("1"), {QStringLiteral("40")});
    QStringList linhas;
    for (int i = 0; i < ds.count(); ++i) {
        QStringList l;
        for (int c = 0; c < ds.campoCount(); ++c)
            l << (c == 3 ? txt(RoundABNT(std::get<Decimal>(ds.valor(i, c)), 3)) : txt(ds.valor(i, c)));
        linhas << l.join(u' ');
    }
    QCOMPARE(linhas, (QStringList{"20 ALFA 9.09 83.333 12 11 10 1 3300 3000 300", "30 BETA SEM LANCAMENTOS 0 0 0 0 0 0 0 0 0",
                                  "40 REMESSA 0 100 1 0 1 -1 0 100 -100"}));
    // 3100 is ALFA's 3000 plus REMESSA's 100. The TIPO1 "X" amount of 999 and the TIPO3 "C" amount
    // of 888 add nothing.
    QCOMPARE(txt(tot.valorGasto), QStringLiteral("3100"));
    QCOMPARE(txt(tot.valorFechado), QStringLiteral("3300"));
    // Without remittance clients only the suppliers.
    SaldosFornecedores::Busca(t, ds, QStringLiteral("1"), {});
    QCOMPARE(ds.count(), 2);
}

QTEST_GUILESS_MAIN(TstSaldosFornecedores)
#include "tst_saldosfornecedores.moc"
