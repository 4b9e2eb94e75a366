/*
 * Turns ticket text with angle-bracket tags into ESC/POS bytes for the configured printer. traduz
 * scans the text and holds plain characters until a recognised tag. It then encodes them with
 * codificaTexto (Unicode to the selected code page through the 128-entry tables) before sending
 * the tag's command, which inicio, corte, codigoBarras or qrCode build from ConfigPosPrinter.
 * escapaValorTicket swaps '<' and '>' in values for marker characters so they are never read as
 * tags, and later steps turn the markers back. Invalid barcode or QR data throws ErroImpressora
 * out of traduz, so no bytes come back for that ticket.
 */
#include "core/tickets/escpos.h"

#include "core/win1252.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

// Characters 0x80..0xFF of each code page (0 = no character there).
constexpr char16_t cp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
constexpr char16_t cp850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};
constexpr char16_t cp858[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x20AC, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};
constexpr char16_t cp860[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E3, 0x00E0, 0x00C1, 0x00E7, 0x00EA, 0x00CA, 0x00E8, 0x00CD, 0x00D4,
    0x00EC, 0x00C3, 0x00C2, 0x00C9, 0x00C0, 0x00C8, 0x00F4, 0x00F5, 0x00F2, 0x00DA, 0x00F9, 0x00CC, 0x00D5,
    0x00DC, 0x00A2, 0x00A3, 0x00D9, 0x20A7, 0x00D3, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00D2, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// Windows-1252 from the program's own table; the five unassigned bytes are no character here.
const char16_t* cp1252() {
    // Built once, on the first call (static local), from win1252's assignments. Unassigned bytes
    // get 0, which byteNaTabela never matches.
    static const auto t = [] {
        std::array<char16_t, 128> a{};
        for (int i = 0; i < 128; ++i) {
            const auto b = static_cast<unsigned char>(0x80 + i);
            a[size_t(i)] = win1252::atribuido(b) ? win1252::caractereDe(b).unicode() : 0;
        }
        return a;
    }();
    return t.data();
}

// A value outside the enum falls back to CP850, the same default numeroTabelaEscPos uses.
const char16_t* tabela(PaginaCodigo p) {
    switch (p) {
    case PaginaCodigo::CP437:
        return cp437;
    case PaginaCodigo::CP850:
        return cp850;
    case PaginaCodigo::CP858:
        return cp858;
    case PaginaCodigo::CP860:
        return cp860;
    case PaginaCodigo::CP1252:
        return cp1252();
    }
    return cp850;
}

// Linear search that returns 0x80 + index, so a match at index 5 gives 0x85, or -1 when there is
// none. 0 is rejected first, so the tables' empty slots never match.
int byteNaTabela(const char16_t* t, char32_t u) {
    if (u == 0 || u > 0xFFFF)
        return -1;
    for (int i = 0; i < 128; ++i)
        if (t[i] == u)
            return 0x80 + i;
    return -1;
}

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;

// char(v) keeps only the low byte of each int, so the callers bound each value to 0..255 first.
QByteArray bytes(std::initializer_list<int> b) {
    QByteArray r;
    r.reserve(int(b.size()));
    for (int v : b)
        r += char(v);
    return r;
}

} // namespace

// Values put into a ticket go through here so that their '<' and '>' cannot open or close a tag in
// traduz.
QString escapaValorTicket(const QString& valor) {
    QString r = valor;
    r.replace(u'<', QChar(MarcaMenorQue));
    r.replace(u'>', QChar(MarcaMaiorQue));
    return r;
}

// The n of the ESC t n that inicio sends. It must agree with tabela, or the printer reads
// codificaTexto's bytes with another table.
int numeroTabelaEscPos(PaginaCodigo pagina) {
    switch (pagina) {
    case PaginaCodigo::CP437:
        return 0;
    case PaginaCodigo::CP850:
        return 2;
    case PaginaCodigo::CP860:
        return 3;
    case PaginaCodigo::CP1252:
        return 16;
    case PaginaCodigo::CP858:
        return 19;
    }
    return 2;
}

QByteArray codificaTexto(QStringView texto, PaginaCodigo pagina) {
    const char16_t* t = tabela(pagina);
    // Composed form first: "a" + combining tilde must print as the one character "ã".
    const QString s = texto.toString().normalized(QString::NormalizationForm_C);
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        // A surrogate pair (a character beyond 0xFFFF) prints as a single '?', not two.
        if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            ++i;
            out += '?';
        } else if (u == u'\r') {
            if (i + 1 < s.size() && s[i + 1] == u'\n')
                continue;
            out += '\n';
        } else if (u == u'\n') {
            out += '\n';
        } else if (u == u'\t') {
            out += ' ';
        } else if (u < 0x20 || u == 0x7F) {
            out += '?';
        } else if (u < 0x80) {
            out += char(u);
        } else if (u == MarcaMenorQue) {
            out += '<';
        } else if (u == MarcaMaiorQue) {
            out += '>';
        } else if (const int b = byteNaTabela(t, u); b >= 0) {
            out += char(b);
        } else {
            // The letter without its accent, when the page has it.
            const QString base = QString(QChar(u)).normalized(QString::NormalizationForm_D);
            const char16_t b0 = base.isEmpty() ? 0 : base[0].unicode();
            if (base.size() > 1 && b0 >= 0x20 && b0 < 0x7F)
                out += char(b0);
            else if (const int bb = base.size() > 1 ? byteNaTabela(t, b0) : -1; bb >= 0)
                out += char(bb);
            else
                out += '?';
        }
    }
    return out;
}

// ESC @ resets the printer and ESC t selects the table that codificaTexto encodes for. Line
// spacing follows: ESC 3 with the dots capped at 255, or ESC 2 when the setting is 0 or negative.
QByteArray EscPos::inicio() const {
    QByteArray r = bytes({ESC, '@', ESC, 't', numeroTabelaEscPos(config_.paginaCodigo)});
    if (config_.espacoEntreLinhas > 0)
        r += bytes({ESC, '3', std::min(config_.espacoEntreLinhas, 255)});
    else
        r += bytes({ESC, '2'});
    return r;
}

// Feeds first, with ESC d and linhasPular capped at 255 (no feed when it is 0 or less). Then it
// sends GS V, 0 for total and 1 for partial, only when cortarPapel is set.
QByteArray EscPos::corte(bool total) const {
    QByteArray r;
    if (config_.linhasPular > 0)
        r += bytes({ESC, 'd', std::min(config_.linhasPular, 255)});
    if (config_.cortarPapel)
        r += bytes({GS, 'V', total ? 0 : 1});
    return r;
}

// Checks the content for its symbology and throws with the type and content when it fails. It then
// sends the optional width (clamped to 2..6) and height (1..255), the HRI setting, and GS k with a
// one-byte length, hence the 255-byte limit.
QByteArray EscPos::codigoBarras(const QString& tipo, const QString& conteudo) const {
    auto erro = [&](const QString& motivo) {
        return ErroImpressora(QStringLiteral("Código de barras %1 inválido (\"%2\"): %3.")
                                  .arg(tipo.toUpper(), conteudo, motivo));
    };
    auto soDigitos = [&] {
        return std::all_of(conteudo.begin(), conteudo.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    int m = 0;
    QByteArray dados;
    // EAN takes the digits without or with the check digit: 12 or 13 for ean13, 7 or 8 for ean8.
    if (tipo == u"ean13" || tipo == u"ean8") {
        const bool e13 = tipo == u"ean13";
        const int n = e13 ? 12 : 7;
        if (!soDigitos() || (conteudo.size() != n && conteudo.size() != n + 1))
            throw erro(QStringLiteral("use %1 ou %2 dígitos").arg(n).arg(n + 1));
        m = e13 ? 67 : 68;
        dados = conteudo.toLatin1();
    } else if (tipo == u"code39") {
        static const QString validos = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ -.$/+%");
        for (QChar c : conteudo)
            if (!validos.contains(c))
                throw erro(QStringLiteral("caractere \"%1\" fora do CODE39").arg(c));
        m = 69;
        dados = conteudo.toLatin1();
    } else {
        for (QChar c : conteudo)
            if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                throw erro(QStringLiteral("caractere \"%1\" fora do CODE128").arg(c));
        m = 73;
        // Code set B; a "{" of the data is sent doubled, as it otherwise starts a code set change.
        dados = "{B" + conteudo.toLatin1().replace("{", "{{");
    }
    // Reached after the type checks, so an empty code39 or code128 content, which passes them,
    // still fails here.
    if (conteudo.isEmpty())
        throw erro(QStringLiteral("vazio"));
    if (dados.size() > 255)
        throw erro(QStringLiteral("longo demais"));

    QByteArray r;
    if (config_.barrasLargura > 0)
        r += bytes({GS, 'w', std::clamp(config_.barrasLargura, 2, 6)});
    if (config_.barrasAltura > 0)
        r += bytes({GS, 'h', std::clamp(config_.barrasAltura, 1, 255)});
    r += bytes({GS, 'H', config_.barrasHRI ? 2 : 0});
    r += bytes({GS, 'k', m, int(dados.size())});
    r += dados;
    return r;
}

// Sends the content as UTF-8 through GS ( k in this order: model (49 when qrTipo is 1, 50
// otherwise), module size clamped to 1..16, error level as '0'..'3', store data, print.
QByteArray EscPos::qrCode(const QString& conteudo) const {
    const QByteArray dados = conteudo.toUtf8();
    if (dados.isEmpty() || dados.size() > 7089)
        throw ErroImpressora(QStringLiteral("QR Code com %1 bytes: use de 1 a 7089.").arg(dados.size()));
    // The store command's two-byte little-endian length counts its three bytes 49 80 48 plus the
    // data, so 300 bytes give n = 303, sent as 47 and 1.
    const int n = int(dados.size()) + 3;
    QByteArray r;
    r += bytes({GS, '(', 'k', 4, 0, 49, 65, config_.qrTipo == 1 ? 49 : 50, 0});
    r += bytes({GS, '(', 'k', 3, 0, 49, 67, std::clamp(config_.qrLarguraModulo, 1, 16)});
    r += bytes({GS, '(', 'k', 3, 0, 49, 69, 48 + std::clamp(config_.qrErrorLevel, 0, 3)});
    r += bytes({GS, '(', 'k', n & 0xFF, n >> 8, 49, 80, 48});
    r += dados;
    r += bytes({GS, '(', 'k', 3, 0, 49, 81, 48});
    return r;
}

// Single pass over the text. A '<' starts a tag only when translation is on and a '>' follows
// somewhere; the text between them is lowercased. An unrecognised tag leaves just its '<' as text
// and scanning resumes at the next character, so its inner text prints too.
QByteArray EscPos::traduz(const QString& texto) const {
    // "i" and "/i" are recognised but send nothing; they only flush the text before them.
    static const QHash<QString, QByteArray> simples = {
        {QStringLiteral("n"), bytes({ESC, 'E', 1})},
        {QStringLiteral("/n"), bytes({ESC, 'E', 0})},
        {QStringLiteral("s"), bytes({ESC, '-', 1})},
        {QStringLiteral("/s"), bytes({ESC, '-', 0})},
        {QStringLiteral("c"), bytes({ESC, 'M', 1})},
        {QStringLiteral("/c"), bytes({ESC, 'M', 0})},
        {QStringLiteral("in"), bytes({GS, 'B', 1})},
        {QStringLiteral("/in"), bytes({GS, 'B', 0})},
        {QStringLiteral("i"), QByteArray()},
        {QStringLiteral("/i"), QByteArray()},
        {QStringLiteral("/ae"), bytes({ESC, 'a', 0})},
        {QStringLiteral("/ce"), bytes({ESC, 'a', 1})},
        {QStringLiteral("/ad"), bytes({ESC, 'a', 2})},
        {QStringLiteral("/lf"), QByteArray("\n")},
        {QStringLiteral("/abre_gaveta"), bytes({ESC, 'p', 0, 25, 250})},
    };
    // Tags that wrap content up to a closing </tag>. Here "lf" takes a line count, unlike the
    // fixed "/lf".
    static const QStringList blocos = {QStringLiteral("lf"),      QStringLiteral("ean13"),
                                       QStringLiteral("ean8"),    QStringLiteral("code39"),
                                       QStringLiteral("code128"), QStringLiteral("qrcode")};

    QByteArray out;
    QString pendente; // plain text not yet encoded
    int tamanho = 0;  // GS ! n: 0x10 double width, 0x01 double height
    // Keeps text and commands in order: pending text is encoded before each command. With
    // ignorarTags the command is dropped, but the text still goes out.
    auto emite = [&](const QByteArray& comando) {
        out += codificaTexto(pendente, config_.paginaCodigo);
        pendente.clear();
        if (!config_.ignorarTags)
            out += comando;
    };
    auto tamanhoCmd = [&] { return bytes({GS, '!', tamanho}); };

    const qsizetype n = texto.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = texto[i];
        const qsizetype fim = c == u'<' && config_.traduzirTags ? texto.indexOf(u'>', i + 1) : -1;
        if (fim < 0) {
            pendente += c;
            ++i;
            continue;
        }
        const QString tag = texto.mid(i + 1, fim - i - 1).toLower();
        qsizetype proximo = fim + 1;
        bool reconhecida = true;
        if (auto it = simples.constFind(tag); it != simples.cend()) {
            emite(*it);
        } else if (tag == u"e" || tag == u"/e" || tag == u"a" || tag == u"/a") {
            // e sets double width (0x10) and a sets double height (0x01) within the one GS ! byte:
            // <e><a> gives 0x11, then </e> gives 0x01.
            const int bit = tag.endsWith(u'e') ? 0x10 : 0x01;
            tamanho = tag.startsWith(u'/') ? (tamanho & ~bit) : (tamanho | bit);
            emite(tamanhoCmd());
        } else if (tag == u"/fn") {
            tamanho = 0;
            emite(bytes({ESC, '!', 0, GS, '!', 0, GS, 'B', 0}));
        } else if (tag == u"/corte_total" || tag == u"/corte_parcial") {
            emite(corte(tag == u"/corte_total"));
        } else if (tag == u"/pular_linhas") {
            // Unlike corte, a negative linhasPular sends ESC d 0 here.
            emite(bytes({ESC, 'd', std::clamp(config_.linhasPular, 0, 255)}));
        } else if (tag == u"/linha_simples" || tag == u"/linha_dupla") {
            const char traco = tag == u"/linha_simples" ? '-' : '=';
            emite(QByteArray(std::max(config_.colunas, 1), traco) + '\n');
        } else if (tag == u"/zera") {
            tamanho = 0;
            // Full re-initialisation, as at the start of a ticket, including code table and
            // spacing.
            emite(inicio());
        } else if (tag == u"/logo") {
            emite(bytes({GS, '(', 'L', 6, 0, 48, 69, std::clamp(config_.logoKC1, 32, 126),
                         std::clamp(config_.logoKC2, 32, 126), std::clamp(config_.logoFatorX, 1, 2),
                         std::clamp(config_.logoFatorY, 1, 2)}));
        } else if (blocos.contains(tag)) {
            const QString fecho = QStringLiteral("</") + tag + u'>';
            // The closing tag is searched case-insensitively after the opening '>'. Without one,
            // the block takes the unrecognised path and its '<' prints as text.
            const qsizetype f = texto.indexOf(fecho, fim + 1, Qt::CaseInsensitive);
            reconhecida = f >= 0;
            if (reconhecida) {
                QString conteudo = texto.mid(fim + 1, f - fim - 1);
                // Block content goes to the printer raw, not through codificaTexto, so the markers
                // are turned back here.
                conteudo.replace(QChar(MarcaMenorQue), u'<').replace(QChar(MarcaMaiorQue), u'>');
                proximo = f + fecho.size();
                if (tag == u"lf") {
                    bool ok = false;
                    const int linhas = conteudo.trimmed().toInt(&ok);
                    // A count that is not an integer from 0 to 255 makes the whole block, tags
                    // included, print as text.
                    reconhecida = ok && linhas >= 0 && linhas <= 255;
                    if (reconhecida)
                        emite(bytes({ESC, 'd', linhas}));
                } else if (config_.ignorarTags) {
                    // With ignorarTags, barcode and QR content is not validated, so bad data
                    // prints nothing instead of throwing.
                    emite({});
                } else if (tag == u"qrcode") {
                    emite(qrCode(conteudo));
                } else {
                    emite(codigoBarras(tag, conteudo));
                }
                if (!reconhecida)
                    pendente += texto.mid(i, proximo - i);
                i = proximo;
                continue;
            }
        } else {
            reconhecida = false;
        }
        if (reconhecida) {
            i = proximo;
        } else {
            pendente += c;
            ++i;
        }
    }
    // Flushes the text after the last tag.
    out += codificaTexto(pendente, config_.paginaCodigo);
    return out;
}
