#pragma once
// Check digits of Brazilian document numbers (CPF of a person, CNPJ of a company).
//
// The punctuation ".", "/" and "-" and blanks around the number are ignored; any other character
// makes the number invalid. A number whose digits are all the same (000.000.000-00,
// 11.111.111/1111-11) passes the check-digit arithmetic but is not a valid document: refused.

#include <QString>
#include <QStringView>

// The digits of a number written with its punctuation ("123.456.789-09" -> "12345678909");
// empty when it holds any character other than digits, ".", "/", "-" and surrounding blanks.
QString DigitosDocumento(QStringView texto);

bool ValidaCPF(QStringView texto);
bool ValidaCNPJ(QStringView texto);
// A CPF (11 digits) or a CNPJ (14 digits), by the number of digits.
bool ValidaCpfCnpj(QStringView texto);
