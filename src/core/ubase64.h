#pragma once
// Base64 text of stream contents (files sent by the WhatsApp client) and the digits of a text.

#include <QIODevice>
#include <QString>

enum class ModoBase64 {
    Estrito,   // any character outside the alphabet, or bad padding, refuses the whole text
    Tolerante, // characters outside the alphabet are skipped
};

// The base64 text of what `origem` holds from its current position to its end.
QString StreamParaBase64(QIODevice& origem);
// Decodes `texto` and writes the bytes to `destino`. False (nothing written) when the strict mode
// refuses the text or the stream could not take the bytes.
bool Base64ParaStream(const QString& texto, QIODevice& destino, ModoBase64 modo = ModoBase64::Estrito);
// `texto` with every character other than "0" to "9" removed.
QString SomenteDigitos(const QString& texto);
