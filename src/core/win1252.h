#pragma once
// Windows-1252, the encoding of the database and of the files (INI files, ticket templates)
// written by the older program. Files are read as UTF-8 when they are valid UTF-8, else as
// Windows-1252.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>
#include <optional>

namespace win1252 {

QString decodifica(const QByteArray& bytes);
// The text's bytes; nullopt when a character has no Windows-1252 byte.
std::optional<QByteArray> codifica(QStringView texto);
// The character's Windows-1252 byte; nullopt when it has none.
std::optional<unsigned char> byteDe(QChar c);
// The byte's character; the five bytes Windows-1252 leaves unassigned map to the code points of
// the same value, as Windows does.
QChar caractereDe(unsigned char b);
bool atribuido(unsigned char b);

// The text of a file: UTF-8 (a leading byte-order mark dropped) when the bytes are valid UTF-8,
// else Windows-1252. `eraWin1252`, when given, tells which was used.
QString decodificaArquivo(const QByteArray& bytes, bool* eraWin1252 = nullptr);

} // namespace win1252
