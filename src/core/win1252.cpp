/*
 * Converts between Windows-1252 bytes and Qt text, one character at a time. The table covers only
 * bytes 0x80..0x9F; every other byte stands for the code point of the same value. caractereDe and
 * byteDe do the single-character mapping, decodifica and codifica apply it to whole texts, and
 * decodificaArquivo chooses per file between UTF-8 and this mapping.
 */
#include "core/win1252.h"

#include <QStringDecoder>

namespace win1252 {

namespace {
// 0x80..0x9F.
constexpr char16_t faixa80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

// The table is indexed by b - 0x80, so it covers only 0x80..0x9F; every other byte is its own code
// point, e.g. 0xE9 gives U+00E9.
QChar caractereDe(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F)
        return QChar(faixa80[b - 0x80]);
    return QChar(char16_t(b));
}

bool atribuido(unsigned char b) {
    return !(b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D);
}

// Direct ranges first; any other character costs a scan of the 32 table entries.
std::optional<unsigned char> byteDe(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<unsigned char>(u);
    for (int i = 0; i < 32; ++i)
        if (faixa80[i] == u)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

QString decodifica(const QByteArray& bytes) {
    QString s;
    s.reserve(bytes.size());
    for (char b : bytes)
        s.append(caractereDe(static_cast<unsigned char>(b)));
    return s;
}

// One character without a byte refuses the whole text; no partial result comes back.
std::optional<QByteArray> codifica(QStringView texto) {
    QByteArray out;
    out.reserve(texto.size());
    for (QChar c : texto) {
        const auto b = byteDe(c);
        if (!b)
            return std::nullopt;
        out += char(*b);
    }
    return out;
}

// A single invalid UTF-8 sequence anywhere sends the whole file to Windows-1252, and that path
// keeps every byte, a leading mark included. Pure ASCII and empty input count as UTF-8.
QString decodificaArquivo(const QByteArray& bytes, bool* eraWin1252) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    const bool cp = utf8.hasError();
    if (eraWin1252)
        *eraWin1252 = cp;
    if (cp)
        return decodifica(bytes);
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return texto;
}

} // namespace win1252
