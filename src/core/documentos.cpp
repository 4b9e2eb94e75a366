/*
 * Validates CPF and CNPJ numbers. DigitosDocumento strips the allowed punctuation, and each
 * validator then checks the digit count and refuses repeated digits. It then recomputes both
 * modulo-11 check digits with digitoVerificador, the second one taken over the first check digit
 * too.
 */
#include "core/documentos.h"

namespace {

bool todosIguais(const QString& d) {
    for (QChar c : d)
        if (c != d.front())
            return false;
    return true;
}

// Modulo-11 check digit of d[0..n) with the given weights.
int digitoVerificador(const QString& d, int n, const int* pesos) {
    int soma = 0;
    for (int i = 0; i < n; ++i)
        soma += d[i].digitValue() * pesos[i];
    const int resto = soma % 11;
    // For 123.456.789-09, the first nine digits weighted 10..2 sum to 210, remainder 1, giving 0;
    // the ten digits weighted 11..2 sum to 255, remainder 2, giving 9.
    return resto < 2 ? 0 : 11 - resto;
}

} // namespace

QString DigitosDocumento(QStringView texto) {
    QString d;
    // Only surrounding blanks are trimmed; a blank inside, as in 123 456, makes the result empty.
    for (QChar c : texto.trimmed()) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d += c;
        else if (c != QLatin1Char('.') && c != QLatin1Char('/') && c != QLatin1Char('-'))
            return {};
    }
    return d;
}

bool ValidaCPF(QStringView texto) {
    const QString d = DigitosDocumento(texto);
    if (d.size() != 11 || todosIguais(d))
        return false;
    static const int p1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    return digitoVerificador(d, 9, p1) == d[9].digitValue() &&
           digitoVerificador(d, 10, p2) == d[10].digitValue();
}

bool ValidaCNPJ(QStringView texto) {
    const QString d = DigitosDocumento(texto);
    if (d.size() != 14 || todosIguais(d))
        return false;
    static const int p1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return digitoVerificador(d, 12, p1) == d[12].digitValue() &&
           digitoVerificador(d, 13, p2) == d[13].digitValue();
}

bool ValidaCpfCnpj(QStringView texto) {
    const qsizetype n = DigitosDocumento(texto).size();
    return n == 11 ? ValidaCPF(texto) : n == 14 ? ValidaCNPJ(texto) : false;
}
