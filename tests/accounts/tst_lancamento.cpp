// Posting rules without widgets: the arithmetic over its modes, the trigger choice when a field is
// left, TIPO4 of the rows, the posting named to the opener, and the checks of a save in order.

#include "accounts/lancamento.h"

#include <QTest>

// Checks the posting logic from accounts/lancamento.h through QtTest's data-driven tables. Each
// _data slot fills named columns, and its partner slot fetches one row at a time and compares the
// library's answer with the row. The Q_DECLARE_METATYPE lines let the library's value types, and
// later a std::function, travel as column types. D and Vs build Decimals from text, so expected
// values keep the scale they are written with. The save checks start from one passing record,
// valido, apply a per-row adjustment, and expect at most one failure from Verifica.
Q_DECLARE_METATYPE(ValoresLancamento)
Q_DECLARE_METATYPE(CamposCalculados)
Q_DECLARE_METATYPE(CampoLancamento)
Q_DECLARE_METATYPE(SaidaCampo)
Q_DECLARE_METATYPE(OperacaoLanc)
Q_DECLARE_METATYPE(TipoLanc)

namespace {

// Parses a machine-format number (dot as decimal point) into an exact Decimal, so "4.00" and "4"
// can differ in scale where a test compares scale.
Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

// V, B, M, T, F as machine texts.
ValoresLancamento Vs(const char* v, const char* b, const char* m, const char* t, const char* f) {
    // The braces fill ValoresLancamento in valor, bruto, mil, teor, fino order; every table row
    // and the verification record rely on this order.
    return {D(v), D(b), D(m), D(t), D(f)};
}

} // namespace

// Test class run by QTEST_GUILESS_MAIN; QtTest pairs each slot ending in _data with the slot of
// the same name without the suffix and runs the latter once per row.
class TstLancamento : public QObject {
    Q_OBJECT

private slots:
    void calcula_data();
    void calcula();
    void semArredondamento();
    void politicas_data();
    void politicas();
    void gatilho_data();
    void gatilho();
    void paraTras();
    void tipo4_data();
    void tipo4();
    void ultimoIdConta_data();
    void ultimoIdConta();
    void historico();
    void verificacoes_data();
    void verificacoes();
    void releContasAntesDaData();
};

// Table for CalculoLancamento::calcula: mode number, gold or money, input values, expected values
// and the set of fields the mode reports as written.
void TstLancamento::calcula_data() {
    QTest::addColumn<int>("modo");
    QTest::addColumn<bool>("ouro");
    QTest::addColumn<ValoresLancamento>("entrada");
    QTest::addColumn<ValoresLancamento>("saida");
    QTest::addColumn<CamposCalculados>("escritos");

    // The fields written by modes 0, 2 and 4: here only the third flag, the one for mil, is off,
    // since those modes read the price rather than derive it.
    const CamposCalculados todos{true, true, false, true, true};
    //                                                       V        B       M        T       F
    QTest::newRow("0 ouro 1000 a 250") << 0 << true << Vs("1000", "0", "250", "0", "0")
                                       << Vs("1000", "4.00", "250", "100", "4.00") << todos;
    QTest::newRow("0 dinheiro 1000 a 250") << 0 << false << Vs("1000", "3", "250", "75", "0")
                                           << Vs("1000", "0", "250", "0", "4.00") << todos;
    // 0.25 / 2 = 0.125 rounds to 0.12 and 0.27 / 2 = 0.135 rounds to 0.14, so the fino is rounded
    // half to even.
    QTest::newRow("0 meio para par") << 0 << false << Vs("0.25", "0", "2", "0", "0")
                                     << Vs("0.25", "0", "2", "0", "0.12") << todos;
    QTest::newRow("0 meio para par acima") << 0 << false << Vs("0.27", "0", "2", "0", "0")
                                           << Vs("0.27", "0", "2", "0", "0.14") << todos;
    // With no price (mil 0) bruto and fino come out 0, while teor keeps its input 80. In the next
    // row, negative valor and teor are clamped to 0.
    QTest::newRow("0 ouro sem preco") << 0 << true << Vs("1000", "5", "0", "80", "3")
                                      << Vs("1000", "0", "0", "80", "0") << todos;
    QTest::newRow("0 negativos") << 0 << true << Vs("-1000", "0", "250", "-5", "0")
                                 << Vs("0", "0", "250", "0", "0") << todos;
    // Mode 1: fino = 4.20 x 75 / 100 = 3.15, and valor = 3.15 x 310.50 = 978.075, rounded half to
    // even to 978.08.
    QTest::newRow("1 bruto e teor") << 1 << true << Vs("0", "4.20", "310.50", "75", "0")
                                    << Vs("978.08", "4.20", "310.50", "75", "3.15")
                                    << CamposCalculados{true, false, false, false, true};
    // 3.33 x 0.916 = 3.05028 rounds to 3.05, and 3.05 x 310.50 = 947.025 gives 947.02. Valor is
    // thus priced from the rounded fino, unlike the unrounded remittance in politicas_data.
    QTest::newRow("1 teor 91,6") << 1 << true << Vs("0", "3.33", "310.50", "91.6", "0")
                                 << Vs("947.02", "3.33", "310.50", "91.6", "3.05")
                                 << CamposCalculados{true, false, false, false, true};
    QTest::newRow("1 teor 75,5") << 1 << true << Vs("0", "10", "300", "75.5", "0")
                                 << Vs("2265.00", "10", "300", "75.5", "7.55")
                                 << CamposCalculados{true, false, false, false, true};
    // With teor 0 the fino is the bruto, 4.20, and the input fino 9 is overwritten. Valor is 4.20
    // x 100.
    QTest::newRow("1 sem teor: bruto") << 1 << true << Vs("0", "4.20", "100", "0", "9")
                                       << Vs("420.00", "4.20", "100", "0", "4.20")
                                       << CamposCalculados{true, false, false, false, true};
    // Mode 2 prices the fino: valor = 7.55 x 300 = 2265.00 and bruto takes the fino. A zero teor
    // is derived as 7.55 / 10 x 100 = 75.500, while a given teor, 80 in the next row, is kept.
    QTest::newRow("2 teor do fino") << 2 << true << Vs("0", "10", "300", "0", "7.55")
                                    << Vs("2265.00", "7.55", "300", "75.500", "7.55") << todos;
    QTest::newRow("2 teor mantido") << 2 << true << Vs("0", "10", "300", "80", "7.55")
                                    << Vs("2265.00", "7.55", "300", "80", "7.55") << todos;
    QTest::newRow("2 dinheiro") << 2 << false << Vs("0", "10", "300", "80", "7.55")
                                << Vs("2265.00", "0", "300", "0", "7.55") << todos;
    // Mode 3 derives the price, mil = 300 / 1.2 = 250.00. With bruto 0 the teor is reset to 0;
    // with bruto 2 it is 1.2 / 2 x 100 = 60.000. With valor 0 the mil is 0.
    QTest::newRow("3 preco do valor") << 3 << true << Vs("300", "0", "0", "75", "1.2")
                                      << Vs("300", "0", "250.00", "0", "1.2")
                                      << CamposCalculados{false, false, true, true, false};
    QTest::newRow("3 teor calculado") << 3 << true << Vs("300", "2", "0", "0", "1.2")
                                      << Vs("300", "2", "250.00", "60.000", "1.2")
                                      << CamposCalculados{false, false, true, true, false};
    QTest::newRow("3 sem valor") << 3 << true << Vs("0", "2", "99", "0", "1.2")
                                 << Vs("0", "2", "0", "60.000", "1.2")
                                 << CamposCalculados{false, false, true, true, false};
    // Mode 4 computes like gold mode 0 but does not report valor as written; with no valor it
    // leaves the teor as given.
    QTest::newRow("4 preco em ouro novo") << 4 << true << Vs("1000", "0", "250", "0", "0")
                                          << Vs("1000", "4.00", "250", "100", "4.00")
                                          << CamposCalculados{false, true, false, true, true};
    QTest::newRow("4 sem valor: teor fica") << 4 << true << Vs("0", "0", "250", "80", "0")
                                            << Vs("0", "0", "250", "80", "0")
                                            << CamposCalculados{false, true, false, false, true};
    // An unknown mode passes the values through untouched and reports nothing written.
    QTest::newRow("modo desconhecido") << 7 << true << Vs("1", "2", "3", "4", "5") << Vs("1", "2", "3", "4", "5")
                                       << CamposCalculados{};
}

void TstLancamento::calcula() {
    QFETCH(int, modo);
    QFETCH(bool, ouro);
    QFETCH(ValoresLancamento, entrada);
    QFETCH(ValoresLancamento, saida);
    QFETCH(CamposCalculados, escritos);
    const ResultadoCalculo r = CalculoLancamento::calcula(modo, entrada, ouro);
    // On a mismatch the message prints all five computed values, since a whole-struct comparison
    // alone would not show which one differs.
    QVERIFY2(r.valores == saida, qPrintable(QStringLiteral("V %1 B %2 M %3 T %4 F %5")
                                                .arg(r.valores.valor.toString(), r.valores.bruto.toString(),
                                                     r.valores.mil.toString(), r.valores.teor.toString(),
                                                     r.valores.fino.toString())));
    QVERIFY(r.escritos == escritos);
    // Rounded results carry their own places.
    if (escritos.fino && modo != 1)
        QVERIFY(r.valores.fino.scale() <= Casas::Fino || r.valores.fino.isZero());
}

// Runs calcula with Arredonda::Nenhum, so the expected values are the raw products and quotients.
void TstLancamento::semArredondamento() {
    // The products and quotients as computed: 0,25 / 2 keeps its third place, M x F its fourth.
    auto r = CalculoLancamento::calcula(0, Vs("0.25", "0", "2", "0", "0"), false, CalculoLancamento::Arredonda::Nenhum);
    QCOMPARE(r.valores.fino, D("0.125"));
    r = CalculoLancamento::calcula(1, Vs("0", "4.20", "310.50", "75", "0"), true, CalculoLancamento::Arredonda::Nenhum);
    QCOMPARE(r.valores.fino, D("3.15"));
    QCOMPARE(r.valores.valor, D("978.075"));
    // A quotient that does not end stops at the working scale.
    r = CalculoLancamento::calcula(3, Vs("100", "0", "0", "0", "3"), true, CalculoLancamento::Arredonda::Nenhum);
    QCOMPARE(r.valores.mil.scale(), Casas::Trabalho);
    QCOMPARE(r.valores.mil, D("33.3333333333"));
}

// Other dialogs compose the building blocks under their own policy: the ticket (purity from the
// gram price and the price per gram, all to 2 places) and the remittance (nothing rounded).
void TstLancamento::politicas_data() {
    QTest::addColumn<bool>("ticket");
    QTest::addColumn<Decimal>("a"); // ticket: Valor Grama; remittance: purity
    QTest::addColumn<Decimal>("b"); // ticket: Mil; remittance: price per gram
    QTest::addColumn<Decimal>("bruto");
    QTest::addColumn<Decimal>("teor");
    QTest::addColumn<Decimal>("fino");
    QTest::addColumn<Decimal>("valor");

    // Second row: 287.5 / 301.25 x 100 gives 95.44 at two places, 95.44 x 12.34 / 100 = 11.777296
    // gives 11.78, and 287.5 x 12.34 = 3547.75.
    QTest::newRow("ticket 300/400/10") << true << D("300") << D("400") << D("10") << D("75.00") << D("7.50")
                                       << D("3000.00");
    QTest::newRow("ticket 287,5/301,25/12,34") << true << D("287.5") << D("301.25") << D("12.34") << D("95.44")
                                               << D("11.78") << D("3547.75");
    // 300.02 / 400 x 100 = 75.005 rounds to 75.00, 7.725 to 7.72 and 3090.206 to 3090.21. In the
    // next row 75.0125 gives 75.01 and 3090.515 gives 3090.52.
    QTest::newRow("ticket half to even") << true << D("300.02") << D("400") << D("10.3") << D("75.00") << D("7.72")
                                         << D("3090.21");
    QTest::newRow("ticket half up") << true << D("300.05") << D("400") << D("10.3") << D("75.01") << D("7.73")
                                    << D("3090.52");
    // With mil 0 the teor and fino come out 0, yet valor = 300 x 10 still stands.
    QTest::newRow("ticket mil 0") << true << D("300") << D("0") << D("10") << D("0") << D("0") << D("3000.00");
    // Nothing rounded: fino = 91.6 x 3.33 / 100 = 3.05028 and valor = 310.5 x 3.05028 = 947.11194.
    QTest::newRow("remessa") << false << D("91.6") << D("310.5") << D("3.33") << D("91.6") << D("3.05028")
                             << D("947.11194");
    QTest::newRow("remessa 75") << false << D("75") << D("300") << D("10") << D("75") << D("7.5") << D("2250");
}

// Builds a CalculoLancamento from a policy and calls its building blocks directly instead of going
// through calcula.
void TstLancamento::politicas() {
    QFETCH(bool, ticket);
    QFETCH(Decimal, a);
    QFETCH(Decimal, b);
    QFETCH(Decimal, bruto);
    QFETCH(Decimal, teor);
    QFETCH(Decimal, fino);
    QFETCH(Decimal, valor);
    if (ticket) {
        // The ABNT policy with its teor places overridden to 2: teor = 300 / 400 x 100 = 75.00,
        // fino = 75.00 x 10 / 100 = 7.50, valor = 300 x 10 = 3000.00.
        PoliticaCalculo p = PoliticaCalculo::ABNT();
        p.casasTeor = 2;
        const CalculoLancamento c(p);
        const Decimal t = c.teor(a, b);
        QCOMPARE(t, teor);
        QCOMPARE(c.fino(t, bruto), fino);
        QCOMPARE(c.valor(a, bruto), valor);
    } else {
        const CalculoLancamento c(PoliticaCalculo::SemArredondamento());
        const Decimal f = c.fino(a, bruto);
        QCOMPARE(f, fino);
        QCOMPARE(c.valor(b, f), valor);
        // The modes under that policy give the same products.
        const ResultadoCalculo r = c.calculaModo(1, {Decimal(0), bruto, b, a, Decimal(0)}, true);
        QCOMPARE(r.valores.fino, fino);
        QCOMPARE(r.valores.valor, valor);
    }
}

// Table for GatilhoSaida: which field is being left, whether its value changed, whether focus
// moves backward or to the date field, gold or money, the current values, and the expected mode
// plus input-reset flag.
void TstLancamento::gatilho_data() {
    QTest::addColumn<CampoLancamento>("campo");
    QTest::addColumn<bool>("mudou");
    QTest::addColumn<bool>("tras");
    QTest::addColumn<bool>("data");
    QTest::addColumn<bool>("ouro");
    QTest::addColumn<ValoresLancamento>("v");
    QTest::addColumn<SaidaCampo>("saida");

    const auto v = Vs("100", "0", "250", "0", "0");
    using C = CampoLancamento;
    // Leaving valor forward: a change triggers mode 0 and an unchanged value gives mode -1, both
    // resetting the input. Moving backward or to the date gives the default SaidaCampo.
    QTest::newRow("valor frente mudou") << C::Valor << true << false << false << true << v << SaidaCampo{0, true};
    QTest::newRow("valor frente igual") << C::Valor << false << false << false << true << v << SaidaCampo{-1, true};
    QTest::newRow("valor tras mudou") << C::Valor << true << true << false << true << v << SaidaCampo{};
    QTest::newRow("valor para data") << C::Valor << true << false << true << true << v << SaidaCampo{};
    QTest::newRow("bruto frente mudou") << C::Bruto << true << false << false << true << v << SaidaCampo{1, false};
    QTest::newRow("bruto frente igual") << C::Bruto << false << false << false << true << v << SaidaCampo{};
    QTest::newRow("bruto tras mudou") << C::Bruto << true << true << false << true << v << SaidaCampo{};
    // Teor and fino trigger even when focus moves backward. Fino picks mode 2 when a price exists
    // and mode 3 when mil is 0.
    QTest::newRow("teor tras mudou") << C::Teor << true << true << false << true << v << SaidaCampo{1, false};
    QTest::newRow("teor igual") << C::Teor << false << false << false << true << v << SaidaCampo{};
    QTest::newRow("fino com preco") << C::Fino << true << true << false << true << v << SaidaCampo{2, false};
    QTest::newRow("fino sem preco") << C::Fino << true << false << false << true << Vs("100", "0", "0", "0", "1")
                                    << SaidaCampo{3, false};
    QTest::newRow("fino igual") << C::Fino << false << false << false << true << v << SaidaCampo{};
    // A changed mil gives mode 0 for money. For gold it gives 4 when bruto and fino are both 0, 1
    // when only bruto is set, and 2 when fino is set.
    QTest::newRow("mil dinheiro") << C::Mil << true << false << false << false << v << SaidaCampo{0, false};
    QTest::newRow("mil ouro novo") << C::Mil << true << false << false << true << v << SaidaCampo{4, false};
    QTest::newRow("mil ouro com bruto") << C::Mil << true << false << false << true << Vs("0", "5", "250", "0", "0")
                                        << SaidaCampo{1, false};
    QTest::newRow("mil ouro com fino") << C::Mil << true << false << false << true << Vs("0", "5", "250", "0", "2")
                                       << SaidaCampo{2, false};
    QTest::newRow("mil tras") << C::Mil << true << true << false << true << v << SaidaCampo{};
    QTest::newRow("mil igual") << C::Mil << false << false << false << true << v << SaidaCampo{};
}

void TstLancamento::gatilho() {
    QFETCH(CampoLancamento, campo);
    QFETCH(bool, mudou);
    QFETCH(bool, tras);
    QFETCH(bool, data);
    QFETCH(bool, ouro);
    QFETCH(ValoresLancamento, v);
    QFETCH(SaidaCampo, saida);
    const SaidaCampo s = GatilhoSaida(campo, mudou, tras, data, ouro, v);
    QCOMPARE(s.modo, saida.modo);
    QCOMPARE(s.reiniciaEntrada, saida.reiniciaEntrada);
}

// FocoParaTras is true only when the destination stands earlier in the list than the origin; a
// later, equal or absent destination gives false.
void TstLancamento::paraTras() {
    const QStringList ordem{"cbtipo", "ecodCliente", "edata", "evalor", "ebruto"};
    QVERIFY(FocoParaTras(ordem, "evalor", "edata"));
    QVERIFY(FocoParaTras(ordem, "ebruto", "cbtipo"));
    QVERIFY(!FocoParaTras(ordem, "evalor", "ebruto"));
    QVERIFY(!FocoParaTras(ordem, "evalor", "evalor"));
    QVERIFY(!FocoParaTras(ordem, "evalor", "outro"));
}

// Table for Tipo4Conta: operation, posting type, gold flag, debit and credit letters, destination
// code, and the expected letters for the first and second rows.
void TstLancamento::tipo4_data() {
    QTest::addColumn<OperacaoLanc>("op");
    QTest::addColumn<TipoLanc>("tipo");
    QTest::addColumn<bool>("ouro");
    QTest::addColumn<QString>("d");
    QTest::addColumn<QString>("k");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("p");
    QTest::addColumn<QString>("s");
    using O = OperacaoLanc;
    using T = TipoLanc;
    const T tr = T::Transferencia;
    // Helper for money cash transfers, so each row lists only the letters that vary.
    auto caixa = [&](const char* nome, const char* d, const char* k, const char* dest, const char* p, const char* s) {
        QTest::newRow(nome) << O::Caixa << tr << false << d << k << dest << p << s;
    };
    caixa("caixa B A", "B", "A", "1", "N", "C");
    caixa("caixa A B", "A", "B", "1", "C", "N");
    caixa("caixa C B", "C", "B", "1", "C", "N");
    caixa("caixa B C", "B", "C", "1", "N", "C");
    // Destino equals the "900" passed by tipo4, which makes both rows N; the same letters with
    // destino 1 below give N and C.
    caixa("caixa salario para funcionario", "B", "F", "900", "N", "N");
    caixa("caixa salario A F", "A", "F", "900", "N", "N");
    caixa("caixa F B", "F", "B", "1", "C", "N");
    caixa("caixa B F", "B", "F", "1", "N", "C");
    caixa("caixa D B", "D", "B", "1", "C", "N");
    caixa("caixa B D", "B", "D", "1", "N", "C");
    caixa("caixa outro", "C", "C", "1", "C", "C");
    // Single-sided credits and debits expect an empty second row.
    QTest::newRow("caixa credito F") << O::Caixa << T::Credito << false << "F" << "" << "1" << "N" << "";
    QTest::newRow("caixa debito F") << O::Caixa << T::Debito << false << "F" << "" << "1" << "C" << "";
    QTest::newRow("caixa credito C") << O::Caixa << T::Credito << false << "C" << "" << "1" << "C" << "";
    auto remOuro = [&](const char* nome, const char* d, const char* k, const char* p, const char* s) {
        QTest::newRow(nome) << O::Remessa << tr << true << d << k << "1" << p << s;
    };
    remOuro("remessa ouro H G", "H", "G", "N", "C");
    remOuro("remessa ouro G H", "G", "H", "C", "N");
    remOuro("remessa ouro G O", "G", "O", "C", "N");
    remOuro("remessa ouro O G", "O", "G", "N", "C");
    remOuro("remessa ouro H O", "H", "O", "N", "C");
    remOuro("remessa ouro O H", "O", "H", "C", "N");
    remOuro("remessa ouro outro", "C", "O", "C", "C");
    QTest::newRow("remessa ouro debito") << O::Remessa << T::Debito << true << "H" << "" << "1" << "C" << "";
    auto remDin = [&](const char* nome, T t, const char* d, const char* k, const char* p, const char* s) {
        QTest::newRow(nome) << O::Remessa << t << false << d << k << "1" << p << s;
    };
    remDin("remessa dinheiro B A", tr, "B", "A", "N", "C");
    remDin("remessa dinheiro A B", tr, "A", "B", "C", "N");
    remDin("remessa dinheiro C B", tr, "C", "B", "C", "N");
    remDin("remessa dinheiro B C", T::Debito, "B", "C", "N", "C");
    remDin("remessa dinheiro outro", tr, "G", "A", "N", "C");
    // Travamento gives N for both rows regardless of letters; Salario and Vazia give two empty
    // strings.
    QTest::newRow("travamento") << O::Travamento << tr << false << "C" << "A" << "1" << "N" << "N";
    QTest::newRow("salario") << O::Salario << tr << false << "B" << "A" << "1" << "" << "";
    QTest::newRow("vazia") << O::Vazia << T::Debito << false << "B" << "" << "1" << "" << "";
}

void TstLancamento::tipo4() {
    QFETCH(OperacaoLanc, op);
    QFETCH(TipoLanc, tipo);
    QFETCH(bool, ouro);
    QFETCH(QString, d);
    QFETCH(QString, k);
    QFETCH(QString, destino);
    QFETCH(QString, p);
    QFETCH(QString, s);
    // The last argument is the code compared with destino in the salary rows.
    const Tipo4Linhas r = Tipo4Conta(op, tipo, ouro, d, k, destino, "900");
    QCOMPARE(r.primeira, p);
    QCOMPARE(r.segunda, s);
}

// Table for UltimoIdContaLanc: account group, posting type, the opener's account code and the
// credit account code, expecting "D" or "C".
void TstLancamento::ultimoIdConta_data() {
    QTest::addColumn<int>("grupo");
    QTest::addColumn<TipoLanc>("tipo");
    QTest::addColumn<QString>("codigoConta");
    QTest::addColumn<QString>("credito");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("ouro debito") << 3 << TipoLanc::Debito << "30" << "" << "D";
    QTest::newRow("ouro transferencia, conta credito") << 3 << TipoLanc::Transferencia << "30" << "30" << "C";
    // In group 0 a transfer picks "C" when the opener's code matches the credit account, otherwise
    // "D"; group 3 transfers pick "C" without that match.
    QTest::newRow("caixa conta do credito") << 0 << TipoLanc::Transferencia << "30" << "30" << "C";
    QTest::newRow("caixa conta do debito") << 0 << TipoLanc::Transferencia << "20" << "30" << "D";
    QTest::newRow("sem conta do abridor, debito") << 0 << TipoLanc::Debito << "" << "" << "D";
}

void TstLancamento::ultimoIdConta() {
    QFETCH(int, grupo);
    QFETCH(TipoLanc, tipo);
    QFETCH(QString, codigoConta);
    QFETCH(QString, credito);
    QFETCH(QString, esperado);
    // The credit id is "C" only when a credit account is given, so rows without one cannot yield
    // "C".
    const QString idC = credito.isEmpty() ? QString() : QStringLiteral("C");
    QCOMPARE(UltimoIdContaLanc(grupo, tipo, codigoConta, credito, "D", idC), esperado);
}

void TstLancamento::historico() {
    // Numbers are formatted with a dot for thousands and a comma before two decimal places, and
    // the prefix is joined with no space added.
    QCOMPARE(HistoricoProposto("TRAVA - ", D("4.1"), D("1234.5"), D("5061.45")),
             QString("TRAVA - F. 4,10 X 1.234,50 = 5.061,45"));
}

namespace {

// A valid money debit of 150,00 on a client account with balance 100 and limit 50, blocked at its limit.
DadosVerificacao valido() {
    // disponivel equals the 150.00 valor exactly, so the base record passes the limit check while
    // 150.01 fails it.
    DadosVerificacao d;
    d.tipo = TipoLanc::Debito;
    d.operacao = OperacaoLanc::Caixa;
    d.ouro = false;
    d.v = Vs("150.00", "0", "0", "0", "0");
    d.codCliente = "20";
    d.tipoDebito = "C";
    d.moedaDebito = "2";
    d.bloqueiaLimite = "2";
    d.moedaSaldo = 2;
    d.disponivel = D("150.00");
    d.data = QDate(2024, 3, 5);
    d.historico = "PAGAMENTO";
    return d;
}

} // namespace

// Registers the adjustment type so a lambda can be stored in a QTest column and fetched per row.
Q_DECLARE_METATYPE(std::function<void(DadosVerificacao&)>)
using Ajuste = std::function<void(DadosVerificacao&)>;

// Each row pairs an adjustment of the valid record with the expected failure: its message, the
// field to focus, and whether it is quiet.
void TstLancamento::verificacoes_data() {
    QTest::addColumn<Ajuste>("ajuste");
    QTest::addColumn<QString>("mensagem"); // empty: passes
    QTest::addColumn<QString>("campo");
    QTest::addColumn<bool>("quieta");

    const QString Destino = "Destino do lancamento e obrigatório";
    QTest::newRow("valido: 150,00 no limite") << Ajuste([](DadosVerificacao&) {}) << "" << "" << false;
    // A blank-only code counts as empty.
    QTest::newRow("destino vazio") << Ajuste([](DadosVerificacao& d) { d.codCliente = " "; }) << Destino << "" << false;
    QTest::newRow("transf debito vazio") << Ajuste([](DadosVerificacao& d) {
        d.tipo = TipoLanc::Transferencia;
        d.codCliente.clear();
    }) << "Conta de Débito do lancamento e obrigatório"
       << "ecodCliente" << true;
    QTest::newRow("transf credito vazio") << Ajuste([](DadosVerificacao& d) { d.tipo = TipoLanc::Transferencia; })
                                          << "Conta de Crédito do lancamento e obrigatório" << "ecodCredito" << false;
    QTest::newRow("sem tipo") << Ajuste([](DadosVerificacao& d) { d.tipo = TipoLanc::Nenhum; })
                              << "Obrigatório definir se Crédito, Débito ou Transferência." << "" << false;
    QTest::newRow("contas iguais") << Ajuste([](DadosVerificacao& d) {
        d.tipo = TipoLanc::Transferencia;
        d.codCredito = "20";
        d.tipoCredito = "C";
    }) << "Conta de Crédito e Débito não podem ser iguais."
       << "ecodCredito" << true;
    // A cleared account type fails quietly with no message. An unknown credit code without a type,
    // in the next row, does the same.
    QTest::newRow("conta nao localizada") << Ajuste([](DadosVerificacao& d) { d.tipoDebito.clear(); }) << ""
                                          << "" << true;
    QTest::newRow("credito nao localizado") << Ajuste([](DadosVerificacao& d) {
        d.tipo = TipoLanc::Transferencia;
        d.codCredito = "30";
    }) << ""
       << "" << true;
    QTest::newRow("sem data") << Ajuste([](DadosVerificacao& d) { d.dataVazia = true; }) << "Data e obrigatório" << ""
                              << false;
    // For money, valor 0 fails only while fino is also 0; a fino of 0.01 lets it pass.
    QTest::newRow("dinheiro valor 0 fino 0") << Ajuste([](DadosVerificacao& d) { d.v.valor = 0; })
                                             << "Valor e obrigatório" << "evalor" << false;
    QTest::newRow("dinheiro valor 0 com fino passa") << Ajuste([](DadosVerificacao& d) {
        d.v.valor = 0;
        d.v.fino = Decimal::fromString(QStringLiteral("0.01"));
    }) << "" << "" << false;
    // Gold remittance without valor or fino focuses evalor, gold outside a remittance fails with
    // no field, and gold remittance with a fino passes.
    QTest::newRow("remessa ouro sem valor nem fino") << Ajuste([](DadosVerificacao& d) {
        d.ouro = true;
        d.tipoDebito = "B";
        d.operacao = OperacaoLanc::Remessa;
        d.v.valor = 0;
    }) << "Valor e obrigatório" << "evalor" << false;
    QTest::newRow("ouro valor 0") << Ajuste([](DadosVerificacao& d) {
        d.ouro = true;
        d.tipoDebito = "B";
        d.v.valor = 0;
    }) << "Valor e obrigatório"
       << "" << false;
    QTest::newRow("ouro valor 0 remessa passa") << Ajuste([](DadosVerificacao& d) {
        d.ouro = true;
        d.tipoDebito = "B";
        d.operacao = OperacaoLanc::Remessa;
        d.v.valor = 0;
        d.v.fino = 5;
    }) << "" << "" << false;
    QTest::newRow("sem historico") << Ajuste([](DadosVerificacao& d) { d.historico = "  "; })
                                   << "Histórico e obrigatório" << "" << false;
    QTest::newRow("remessa credito nao A") << Ajuste([](DadosVerificacao& d) {
        d.tipo = TipoLanc::Transferencia;
        d.operacao = OperacaoLanc::Remessa;
        d.codCredito = "30";
        d.tipoCredito = "B";
    }) << "Conta Crédito não permite remessa !"
       << "ecodCredito" << true;
    QTest::newRow("remessa credito A passa") << Ajuste([](DadosVerificacao& d) {
        d.tipo = TipoLanc::Transferencia;
        d.operacao = OperacaoLanc::Remessa;
        d.codCredito = "30";
        d.tipoCredito = "A";
    }) << "" << "" << false;
    // A gold client posting needs both bruto and teor. The flag contaLancOuroSemTeor waives the
    // teor, given a fine-weighted balance of 5 covering the fino of 1.
    QTest::newRow("cliente ouro sem bruto") << Ajuste([](DadosVerificacao& d) {
        d.ouro = true;
        d.v.teor = 75;
    }) << "Bruto e obrigatório"
       << "" << false;
    QTest::newRow("cliente ouro sem teor") << Ajuste([](DadosVerificacao& d) {
        d.ouro = true;
        d.v.bruto = 2;
    }) << "Teor e obrigatório"
       << "" << false;
    QTest::newRow("cliente ouro sem teor permitido") << Ajuste([](DadosVerificacao& d) {
        d.ouro = true;
        d.v.bruto = 2;
        d.v.fino = 1;
        d.moedaSaldo = 1;
        d.disponivel = 5;
        d.contaLancOuroSemTeor = true;
    }) << "" << "" << false;
    // With the debit currency "1", a mil of 299.99 under the 300 minimum fails unless
    // libMilAbaixoMinimo is set.
    QTest::newRow("mil abaixo do minimo") << Ajuste([](DadosVerificacao& d) {
        d.moedaDebito = "1";
        d.milMinimoClienteOuro = D("300");
        d.v.mil = D("299.99");
    }) << "Usuário sem permissão para lancamento de preço do mil abaixo do mil mínimo para Cliente Ouro!"
       << "" << false;
    QTest::newRow("mil abaixo com direito") << Ajuste([](DadosVerificacao& d) {
        d.moedaDebito = "1";
        d.milMinimoClienteOuro = D("300");
        d.v.mil = D("299.99");
        d.libMilAbaixoMinimo = true;
    }) << "" << "" << false;
    // One cent over the available 150.00 fails. libLancSemLimite, bloqueiaLimite "1" or a credit
    // posting each let it pass.
    QTest::newRow("limite 150,01") << Ajuste([](DadosVerificacao& d) { d.v.valor = D("150.01"); })
                                   << "Usuário sem permissão,\rConta com limite estourado" << "" << false;
    QTest::newRow("limite 150,01 com direito") << Ajuste([](DadosVerificacao& d) {
        d.v.valor = D("150.01");
        d.libLancSemLimite = true;
    }) << "" << "" << false;
    QTest::newRow("limite flag 1") << Ajuste([](DadosVerificacao& d) {
        d.v.valor = D("150.01");
        d.bloqueiaLimite = "1";
    }) << "" << "" << false;
    QTest::newRow("limite so em debito") << Ajuste([](DadosVerificacao& d) {
        d.v.valor = D("150.01");
        d.tipo = TipoLanc::Credito;
    }) << "" << "" << false;
    // With moedaSaldo 1 the limit is compared in fino, 2.01 against 2.00, rather than in valor.
    QTest::newRow("limite em fino") << Ajuste([](DadosVerificacao& d) {
        d.moedaSaldo = 1;
        d.disponivel = D("2.00");
        d.v.fino = D("2.01");
    }) << "Usuário sem permissão,\rConta com limite estourado"
       << "" << false;
    // The date bound sits between these two rows: 31/12/1999 fails and 01/01/2000 passes.
    QTest::newRow("data 31/12/1999") << Ajuste([](DadosVerificacao& d) { d.data = QDate(1999, 12, 31); })
                                     << "Data inválida" << "" << false;
    QTest::newRow("data 01/01/2000") << Ajuste([](DadosVerificacao& d) { d.data = QDate(2000, 1, 1); }) << "" << ""
                                     << false;
    // Both destination and history are empty, and the destination message is the one reported, so
    // the earlier check wins.
    QTest::newRow("ordem: destino antes de historico") << Ajuste([](DadosVerificacao& d) {
        d.codCliente.clear();
        d.historico.clear();
    }) << Destino << ""
       << false;
}

void TstLancamento::verificacoes() {
    QFETCH(Ajuste, ajuste);
    QFETCH(QString, mensagem);
    QFETCH(QString, campo);
    QFETCH(bool, quieta);
    DadosVerificacao d = valido();
    ajuste(d);
    // An empty callback means no account lookup is made during the checks.
    const auto lista = VerificacoesLancamento(d, {});
    const auto f = Verifica(lista);
    // A row passes only when it expects neither a message nor a quiet failure; quiet rows with an
    // empty message still expect a failure.
    const bool passa = mensagem.isEmpty() && !quieta;
    QCOMPARE(!f.has_value(), passa);
    if (f) {
        QCOMPARE(f->mensagem, mensagem);
        QCOMPARE(f->campo, campo);
        QCOMPARE(f->quieta, quieta);
    }
}

void TstLancamento::releContasAntesDaData() {
    // The lookup runs at its place in the order: after the account checks, before the others,
    // and what it finds is what the following checks read.
    DadosVerificacao d = valido();
    // The type "X" is replaced only by the callback, so the history failure below shows the lookup
    // ran and its result was read before the later checks.
    d.tipoDebito = "X";
    d.historico.clear();
    int relidas = 0;
    // The lambda writes into d by reference, so later checks see its changes only because they
    // read this same d.
    const auto f = Verifica(VerificacoesLancamento(d, [&] {
        ++relidas;
        d.tipoDebito = "C";
        d.disponivel = D("10");
    }));
    QCOMPARE(relidas, 1);
    QVERIFY(f);
    QCOMPARE(f->mensagem, QString("Histórico e obrigatório"));
    d.historico = "X";
    // d.tipoDebito is already "C" from the first callback; this one lowers disponivel to 10, below
    // the 150.00 valor, so the limit message is reported.
    QCOMPARE(Verifica(VerificacoesLancamento(d, [&] { d.disponivel = D("10"); }))->mensagem, TextoLimiteEstourado);

    DadosVerificacao sem = valido();
    sem.codCliente.clear();
    relidas = 0;
    // The destination check fails before the lookup's place in the order, so the callback is never
    // called.
    QVERIFY(Verifica(VerificacoesLancamento(sem, [&] { ++relidas; })));
    QCOMPARE(relidas, 0);
}

// Runs the tests with a non-GUI application object, since nothing here creates widgets.
QTEST_GUILESS_MAIN(TstLancamento)
#include "tst_lancamento.moc"
