/*
 * Converts decimals and dates to pt-BR text and parses typed amounts and dates back. formata and
 * formataMoeda round with RoundABNT and hand the result to digitos, which rewrites the '.'-decimal
 * text of Decimal::toString with a decimal comma and thousands points. formataMascara splits a
 * mask on unquoted ';', reads each section with lerSecao into a Secao, picks the section by the
 * sign of the value rounded to the first section's decimals, and renders it with aplica.
 * parseDecimal rebuilds typed text in the '.'-decimal form that Decimal::parse reads, and
 * parseData reads three slash-separated fields. Bad masks throw std::invalid_argument; bad input
 * gives nullopt.
 */
#include "core/formato.h"

#include <stdexcept>

namespace ptbr {

namespace {

// Digits of |v| (already at its final scale) with a decimal comma and, optionally, thousands
// points; the integer part padded with zeros to minInt digits (none when 0 and minInt is 0).
QString digitos(const Decimal& v, bool milhar, int minInt) {
    // abs keeps the sign out of the digits; every caller places the minus sign itself.
    const QString plain = v.abs().toString(); // "1234.50"
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    QString inteiro = point < 0 ? plain : plain.left(point);
    const QString fracao = point < 0 ? QString() : plain.mid(point + 1);
    // With no required integer digits, 0,5 prints as ",5" instead of "0,5".
    if (inteiro == QLatin1String("0") && minInt == 0)
        inteiro.clear();
    while (inteiro.size() < minInt)
        inteiro.prepend(QLatin1Char('0'));
    QString out;
    out.reserve(inteiro.size() + inteiro.size() / 3 + fracao.size() + 1);
    for (qsizetype i = 0; i < inteiro.size(); ++i) {
        // A point goes in before each digit whose count of remaining digits is a multiple of
        // three: "1234567" becomes "1.234.567".
        if (milhar && i > 0 && (inteiro.size() - i) % 3 == 0)
            out += QLatin1Char('.');
        out += inteiro[i];
    }
    if (!fracao.isEmpty()) {
        out += QLatin1Char(',');
        out += fracao;
    }
    return out;
}

// One ';'-separated part of a mask, as lerSecao reads it.
struct Secao {
    QString antes, depois; // literal text around the digits
    // Set by a ',' in any position among the placeholders.
    bool milhar = false;
    int minInt = 0; // integer digits always shown
    int minDec = 0; // decimals always shown ('0')
    int maxDec = 0; // decimals shown when significant ('0' and '#')
    // True for an empty section, which formataMascara then passes over in favour of the first.
    bool vazia = true;
    bool temDigitos = false; // a section of text alone is allowed after the first
};

[[noreturn]] void mascaraInvalida(const QString& mascara) {
    throw std::invalid_argument("Máscara de formato não suportada: \"" + mascara.toStdString() + '"');
}

// Walks the section once through three phases: text before, placeholders, text after. A
// placeholder met in the last phase throws, so text between placeholders is rejected.
Secao lerSecao(QStringView s, const QString& mascara) {
    Secao sec;
    sec.vazia = s.isEmpty();
    enum { Antes, Digitos, Depois } fase = Antes;
    // Once a '0' appears in the integer part, every later integer placeholder counts toward
    // minInt: "#,##0" gives 1, "#0#" gives 2.
    bool ponto = false, zeroVisto = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const bool marcador = c == u'0' || c == u'#' || c == u'.' || c == u',';
        if (marcador) {
            if (fase == Depois)
                mascaraInvalida(mascara);
            fase = Digitos;
            if (c == u'.') {
                if (ponto)
                    mascaraInvalida(mascara);
                ponto = true;
            } else if (c == u',') {
                sec.milhar = true;
            } else if (ponto) {
                // minDec moves up to the position of the last '0': "0.0#" gives minDec 1, maxDec
                // 2; "0.#0" gives minDec 2.
                ++sec.maxDec;
                if (c == u'0')
                    sec.minDec = sec.maxDec;
            } else {
                zeroVisto = zeroVisto || c == u'0';
                if (zeroVisto)
                    ++sec.minInt;
            }
            continue;
        }
        // Only E or e followed by a sign counts as scientific notation; any other E is copied as
        // literal text.
        if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-'))
            mascaraInvalida(mascara);
        // The target is chosen before the phase changes, so the first character after the
        // placeholders already goes into depois.
        QString& destino = fase == Antes ? sec.antes : sec.depois;
        if (fase == Digitos)
            fase = Depois;
        // Quoted text is copied without its quotes, and placeholder characters inside quotes
        // become plain text.
        if (c == u'\'' || c == u'"') {
            const qsizetype fim = s.indexOf(c, i + 1);
            if (fim < 0)
                mascaraInvalida(mascara);
            destino += s.mid(i + 1, fim - i - 1);
            i = fim;
        } else {
            destino += c;
        }
    }
    // False when no placeholder was read, which marks a text-only section.
    sec.temDigitos = fase != Antes;
    return sec;
}

QString aplica(const Secao& sec, const Decimal& arredondado, bool sinal) {
    // A text-only section never leaves the first phase, so all its text sits in antes.
    if (!sec.temDigitos)
        return sec.antes;
    Decimal v = arredondado;
    // Optional '#' decimals: drop the trailing zeros they do not need.
    while (v.scale() > sec.minDec && v.mantissa() % 10 == 0)
        v = v.withScale(v.scale() - 1);
    QString out = sec.antes;
    // The minus sign goes after the leading text and before the digits: "R$ -5,00".
    if (sinal)
        out += QLatin1Char('-');
    out += digitos(v, sec.milhar, sec.minInt);
    out += sec.depois;
    return out;
}

} // namespace

QString formata(const Decimal& v, int casas, bool milhar) {
    const Decimal r = RoundABNT(v, casas);
    // One required integer digit, so 0,5 prints as "0,50".
    QString out = digitos(r, milhar, 1);
    if (r.isNegative())
        out.prepend(QLatin1Char('-'));
    return out;
}

QString formataMascara(const Decimal& v, const QString& mascara) {
    // Sections split on ';' outside quotes.
    QList<QStringView> partes;
    {
        const QStringView m(mascara);
        qsizetype inicio = 0;
        // Holds the quote character that is open, null outside quotes; a ';' inside quotes stays
        // part of its section.
        QChar aspas;
        for (qsizetype i = 0; i < m.size(); ++i) {
            const QChar c = m[i];
            if (!aspas.isNull()) {
                if (c == aspas)
                    aspas = QChar();
            } else if (c == u'\'' || c == u'"') {
                aspas = c;
            } else if (c == u';') {
                partes << m.mid(inicio, i - inicio);
                inicio = i + 1;
            }
        }
        // The last part is always added, so an empty mask gives one empty part and "0;" gives two,
        // the second empty.
        partes << m.mid(inicio);
    }
    if (partes.size() > 3)
        mascaraInvalida(mascara);
    QList<Secao> secoes;
    for (QStringView p : partes)
        secoes << lerSecao(p, mascara);
    // Also ends an empty mask, whose single section has no placeholders.
    if (!secoes[0].temDigitos)
        mascaraInvalida(mascara);

    const Secao& positiva = secoes[0];
    // The choice of section follows this rounding: -0,004 with "0.00" rounds to zero and takes the
    // zero section or, without one, prints "0,00" with no sign.
    const Decimal r = RoundABNT(v, positiva.maxDec);
    if (r.isZero()) {
        if (secoes.size() > 2 && !secoes[2].vazia)
            return aplica(secoes[2], RoundABNT(v.abs(), secoes[2].maxDec), false);
        return aplica(positiva, r, false);
    }
    if (r.isNegative()) {
        if (secoes.size() > 1 && !secoes[1].vazia) {
            // The negative section gets the absolute value rounded to its own decimals and no sign
            // of its own; its text supplies the minus, as in "-R$ ,0.00".
            const Decimal rn = RoundABNT(v.abs(), secoes[1].maxDec);
            return aplica(secoes[1], rn, false);
        }
        return aplica(positiva, r.abs(), true);
    }
    return aplica(positiva, r, false);
}

QString formataMoeda(const Decimal& v) {
    return QStringLiteral("R$ ") + formata(v, Casas::Dinheiro);
}

QString formataData(const QDate& d) {
    if (!d.isValid())
        return {};
    // Each field is zero-padded: 5 March 2024 gives "05/03/2024"; the year is padded to four
    // digits.
    return QStringLiteral("%1/%2/%3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString formataDataHora(const QDateTime& d) {
    if (!d.isValid())
        return {};
    const QTime t = d.time();
    return formataData(d.date()) + QStringLiteral(" %1:%2:%3")
                                       .arg(t.hour(), 2, 10, QLatin1Char('0'))
                                       .arg(t.minute(), 2, 10, QLatin1Char('0'))
                                       .arg(t.second(), 2, 10, QLatin1Char('0'));
}

std::optional<Decimal> parseDecimal(QStringView texto) {
    QStringView s = texto.trimmed();
    bool negativo = false;
    // Consumes one leading '+' or '-'. It is tried again after "R$" only when none came before, so
    // "-R$ 1,00" and "R$ -1,00" both parse, while "-R$ -1,00" fails on the second '-'.
    auto sinal = [&] {
        if (!s.isEmpty() && (s[0] == u'-' || s[0] == u'+')) {
            negativo = s[0] == u'-';
            s = s.mid(1);
            return true;
        }
        return false;
    };
    const bool sinalAntes = sinal();
    if (s.startsWith(u"R$")) {
        // Trimming after "R$" accepts both "R$ 1,00" and "R$1,00".
        s = s.mid(2).trimmed();
        if (!sinalAntes)
            sinal();
    }
    // Integer part with optional thousands points, then an optional comma and decimals.
    QString maquina;
    maquina.reserve(s.size() + 1);
    if (negativo)
        maquina += QLatin1Char('-');
    qsizetype i = 0;
    int grupo = 0, digitosInteiros = 0;
    bool comPontos = false;
    for (; i < s.size() && s[i] != u','; ++i) {
        const QChar c = s[i];
        if (c == u'.') {
            // Every group before a point but the first has exactly three digits; the first 1..3.
            if (grupo == 0 || grupo > 3 || (comPontos && grupo != 3))
                return std::nullopt;
            comPontos = true;
            grupo = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        maquina += c;
        ++grupo;
        ++digitosInteiros;
    }
    // The group after the last point must also have three digits: "1.23,4" fails here.
    if (comPontos && grupo != 3)
        return std::nullopt;
    // A second comma reaches the decimals loop as a non-digit and fails, as in "1,2,3".
    if (i < s.size()) { // the comma
        const QStringView decimais = s.mid(i + 1);
        if (decimais.isEmpty())
            return std::nullopt;
        // ",5" becomes "0.5", giving the machine form an integer digit.
        if (digitosInteiros == 0)
            maquina += QLatin1Char('0');
        maquina += QLatin1Char('.');
        for (QChar c : decimais) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            maquina += c;
        }
    } else if (digitosInteiros == 0) {
        // Text with no digits at all, such as "", "-" or "R$", ends here.
        return std::nullopt;
    }
    // Every typed decimal is kept, so "1,50" reaches the parse as "1.50" with scale 2.
    return Decimal::parse(maquina);
}

std::optional<QDate> parseData(QStringView texto) {
    const QStringView s = texto.trimmed();
    int campos[3] = {0, 0, 0};
    int tamanhos[3] = {0, 0, 0};
    int k = 0;
    // k counts the slashes and selects the field being filled; at most four digits per field keeps
    // each value at most 9999.
    for (QChar c : s) {
        if (c == u'/') {
            if (++k > 2)
                return std::nullopt;
        } else if (c >= u'0' && c <= u'9') {
            if (++tamanhos[k] > 4)
                return std::nullopt;
            campos[k] = campos[k] * 10 + (c.unicode() - u'0');
        } else {
            return std::nullopt;
        }
    }
    // Day and month take one or two digits, the year two or four: "1/2/024" is rejected.
    if (k != 2 || tamanhos[0] < 1 || tamanhos[0] > 2 || tamanhos[1] < 1 || tamanhos[1] > 2 ||
        (tamanhos[2] != 2 && tamanhos[2] != 4))
        return std::nullopt;
    // A two-digit year is read in the 2000s: "05/03/24" is 2024.
    const int ano = tamanhos[2] == 2 ? 2000 + campos[2] : campos[2];
    const QDate d(ano, campos[1], campos[0]);
    // QDate yields an invalid date for 31/02/2024, which becomes nullopt here.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString nomeMes(int mes, bool abreviado) {
    static const char* const nomes[] = {"janeiro", "fevereiro", "março",    "abril",
                                        "maio",    "junho",     "julho",    "agosto",
                                        "setembro", "outubro",  "novembro", "dezembro"};
    if (mes < 1 || mes > 12)
        return {};
    const QString n = QString::fromUtf8(nomes[mes - 1]);
    // left(3) counts QChars after UTF-8 decoding, so "março" gives "mar" and "sábado" gives "sáb".
    return abreviado ? n.left(3) : n;
}

QString nomeDiaSemana(int dia, bool abreviado) {
    static const char* const nomes[] = {"segunda-feira", "terça-feira", "quarta-feira", "quinta-feira",
                                        "sexta-feira",   "sábado",      "domingo"};
    if (dia < 1 || dia > 7)
        return {};
    const QString n = QString::fromUtf8(nomes[dia - 1]);
    return abreviado ? n.left(3) : n;
}

} // namespace ptbr
