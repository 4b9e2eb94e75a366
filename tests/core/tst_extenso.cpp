/*
 * Checks the Portuguese spelled-out amounts and the CPF/CNPJ validators. Each data-driven slot is
 * paired with a _data slot whose rows QTest feeds one at a time through QFETCH. Amounts enter as
 * decimal text through Decimal::fromString, so the expected words depend on the exact digits and
 * on the rounding done before spelling.
 */
#include "core/documentos.h"
#include "core/extenso.h"

#include <QTest>

class TstExtenso : public QObject {
    Q_OBJECT

private slots:
    void valorPorExtenso_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("esperado");
        // The default currency words are capitalized and singular only for exactly one: 0.01 gives
        // "um Centavo", while 2.50 gives "Reais" and "Centavos".
        QTest::newRow("um centavo") << "0.01"
                                    << "um Centavo";
        QTest::newRow("um real") << "1.00"
                                 << "um Real";
        QTest::newRow("dois e cinquenta") << "2.50"
                                          << "dois Reais e cinquenta Centavos";
        // When the amount ends in a whole million or billion, "de" goes before the currency word;
        // 1000001 has a lower group, so it gets no "de".
        QTest::newRow("um milhão") << "1000000.00"
                                   << "um milhão de Reais";
        // Groups are joined by commas, with "e" only inside a group and before the last group when
        // that group is a round hundred or below one hundred, as the rows for 1001, 1200, 1201 and
        // 2100000 also show.
        QTest::newRow("milhões com tudo") << "1234567.89"
                                          << "um milhão, duzentos e trinta e quatro mil, quinhentos e "
                                             "sessenta e sete Reais e oitenta e nove "
                                             "Centavos";
        // Zero takes the plural currency word.
        QTest::newRow("zero") << "0"
                              << "zero Reais";
        // Exactly 100 is "cem"; from 101 on, the hundred is "cento".
        QTest::newRow("cem") << "100"
                             << "cem Reais";
        QTest::newRow("cento e um") << "101"
                                    << "cento e um Reais";
        QTest::newRow("mil") << "1000"
                             << "mil Reais";
        QTest::newRow("mil e um") << "1001"
                                  << "mil e um Reais";
        QTest::newRow("mil e duzentos") << "1200"
                                        << "mil e duzentos Reais";
        QTest::newRow("mil, duzentos e um") << "1201"
                                            << "mil, duzentos e um Reais";
        QTest::newRow("dois milhões e cem mil") << "2100000"
                                                << "dois milhões e cem mil Reais";
        QTest::newRow("milhão e um") << "1000001"
                                     << "um milhão e um Reais";
        QTest::newRow("bilhões de") << "3000000000.05"
                                    << "três bilhões de Reais e cinco Centavos";
        QTest::newRow("onze a dezenove") << "19.11"
                                         << "dezenove Reais e onze Centavos";
        // Cents are rounded half to even before spelling: 0.125 keeps 12 because 2 is even, while
        // 0.135 goes up to 14.
        QTest::newRow("arredonda ABNT par") << "0.125"
                                            << "doze Centavos";
        QTest::newRow("arredonda ABNT acima") << "0.135"
                                              << "quatorze Centavos";
        // A negative amount is spelled as its absolute value after "menos".
        QTest::newRow("negativo") << "-2.00"
                                  << "menos dois Reais";
    }
    void valorPorExtenso() {
        QFETCH(QString, valor);
        QFETCH(QString, esperado);
        QCOMPARE(ValorPorExtenso(Decimal::fromString(valor)), esperado);
    }

    // The MoedaExtenso fields are the singular unit, plural unit, singular cents and plural cents,
    // and they are used exactly as given, here in lower case.
    void moedaPersonalizada() {
        MoedaExtenso m{"real", "reais", "centavo", "centavos"};
        QCOMPARE(ValorPorExtenso(Decimal::fromString(u"1000000.01"), m),
                 QString("um milhão de reais e um centavo"));
    }

    // 10^18 is past the range and throws std::out_of_range, while eighteen nines still spell; only
    // the first 28 characters, the leading hundreds group, are compared.
    void foraDaFaixa() {
        QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                                 ValorPorExtenso(Decimal::fromString(u"1000000000000000000")));
        QCOMPARE(NumeroPorExtenso(999'999'999'999'999'999LL).left(28),
                 QString("novecentos e noventa e nove "));
    }

    // Each row gives the expected CPF and CNPJ results, and ValidaCpfCnpj must be their logical
    // OR. Punctuation and surrounding blanks are accepted. An inner blank, a letter, a wrong
    // length, a wrong check digit or a number made of one repeated digit fails.
    void documentos_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("cpf");
        QTest::addColumn<bool>("cnpj");
        QTest::newRow("cpf válido pontuado") << "529.982.247-25" << true << false;
        QTest::newRow("cpf válido só dígitos") << "52998224725" << true << false;
        QTest::newRow("cpf dígito errado") << "529.982.247-26" << false << false;
        QTest::newRow("cpf primeiro dígito errado") << "529.982.247-15" << false << false;
        QTest::newRow("cpf outro válido") << "111.444.777-35" << true << false;
        QTest::newRow("cpf repetido") << "111.111.111-11" << false << false;
        QTest::newRow("cpf zeros") << "000.000.000-00" << false << false;
        QTest::newRow("cpf curto") << "529.982.247-2" << false << false;
        QTest::newRow("cpf com letra") << "529.982.247-2X" << false << false;
        QTest::newRow("cpf com espaço no meio") << "529 982 247 25" << false << false;
        QTest::newRow("cnpj válido pontuado") << "11.222.333/0001-81" << false << true;
        QTest::newRow("cnpj válido com brancos") << " 11222333000181 " << false << true;
        QTest::newRow("cnpj dígito errado") << "11.222.333/0001-82" << false << false;
        QTest::newRow("cnpj zeros") << "00.000.000/0000-00" << false << false;
        QTest::newRow("vazio") << "" << false << false;
    }
    void documentos() {
        QFETCH(QString, numero);
        QFETCH(bool, cpf);
        QFETCH(bool, cnpj);
        QCOMPARE(ValidaCPF(numero), cpf);
        QCOMPARE(ValidaCNPJ(numero), cnpj);
        QCOMPARE(ValidaCpfCnpj(numero), cpf || cnpj);
    }
};

QTEST_GUILESS_MAIN(TstExtenso)
#include "tst_extenso.moc"
