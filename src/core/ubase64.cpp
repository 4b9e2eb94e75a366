/*
 * Converts a device's bytes to Base64 text and back, in a strict or lenient mode, and reduces a
 * text to its ASCII digits.
 */
#include "core/ubase64.h"

#include <QByteArray>

QString StreamParaBase64(QIODevice& origem) {
    return QString::fromLatin1(origem.readAll().toBase64());
}

bool Base64ParaStream(const QString& texto, QIODevice& destino, ModoBase64 modo) {
    QByteArray dados;
    if (modo == ModoBase64::Estrito) {
        // Strict input must come in whole four-character groups: "abc" fails here before decoding.
        if (texto.size() % 4 != 0)
            return false;
        for (const QChar c : texto)
            if (c.unicode() > 0x7f)
                return false;
        const auto r = QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            return false;
        dados = r.decoded;
    } else {
        dados = QByteArray::fromBase64(texto.toLatin1());
    }
    // True only when every decoded byte was written.
    return destino.write(dados) == dados.size();
}

QString SomenteDigitos(const QString& texto) {
    QString d;
    d.reserve(texto.size());
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            d += c;
    return d;
}
