#pragma once
// A small INI file kept in memory and written back as it was read.
//
// - Sections and keys are found without regard to case; their spelling in the file is kept.
// - Values are kept exactly as written between the "=" and the end of the line, blanks around
//   them trimmed; there is no quoting or escaping.
// - The order of sections and keys, blank lines and comments (lines starting with ";" or "#")
//   survive a rewrite; a new key goes after the last key of its section, a new section at the end.
// - The file is read as UTF-8; a file whose bytes are not valid UTF-8 (written by older programs
//   on Windows) is read as Windows-1252. It is always written as UTF-8, with the line ending the
//   file already had ("\n" for a new file).
// - Flags are written "1"/"0"; when read, any integer other than 0 is true and a text that is no
//   integer gives the default.
// - Dates are written "dd/mm/yyyy"; numbers with a decimal comma and no thousands points ("1234,5").

#include "core/decimal.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

class IniFile {
public:
    // Reads the file when it exists; a missing or unreadable file gives an empty INI.
    explicit IniFile(QString path);

    const QString& path() const { return path_; }
    // The file existed when read (or was saved since).
    bool exists() const { return exists_; }

    QString leTexto(QStringView secao, QStringView chave, const QString& padrao = {}) const;
    int leInteiro(QStringView secao, QStringView chave, int padrao = 0) const;
    bool leLogico(QStringView secao, QStringView chave, bool padrao = false) const;
    // "dd/mm/yyyy"; anything else gives the default.
    QDate leData(QStringView secao, QStringView chave, const QDate& padrao) const;
    // "1234,5" (also "1.234,5" and "1234.5"); anything else gives the default.
    Decimal leReal(QStringView secao, QStringView chave, const Decimal& padrao = {}) const;

    void gravaTexto(QStringView secao, QStringView chave, const QString& valor);
    void gravaInteiro(QStringView secao, QStringView chave, int valor);
    void gravaLogico(QStringView secao, QStringView chave, bool valor);
    void gravaData(QStringView secao, QStringView chave, const QDate& valor);
    void gravaReal(QStringView secao, QStringView chave, const Decimal& valor);

    bool contem(QStringView secao, QStringView chave) const;
    bool contemSecao(QStringView secao) const;
    QStringList secoes() const;
    QStringList chaves(QStringView secao) const;
    void apagaChave(QStringView secao, QStringView chave);
    void apagaSecao(QStringView secao);

    // Writes the whole file (atomically: a new file renamed over the old one). `somenteDono`
    // makes the file readable and writable by its owner only (0600), for files that hold
    // passwords or tokens; otherwise an existing file keeps its permissions. False when the
    // file could not be written (the folder must exist).
    bool salva(bool somenteDono = false);

    // The file's text as salva() would write it.
    QString texto() const;

private:
    struct Linha {
        QString bruta;                // the line as read (comments, blanks, unknown lines)
        std::optional<QString> chave; // set for key=value lines
        QString valor;
    };
    struct Secao {
        std::optional<QString> nome; // no name: the lines before the first section
        std::vector<Linha> linhas;
    };

    void le(const QByteArray& bytes);
    const Secao* achaSecao(QStringView nome) const;
    Secao* achaSecao(QStringView nome);
    static const Linha* achaChave(const Secao& s, QStringView chave);

    QString path_;
    bool exists_ = false;
    QString quebra_ = QStringLiteral("\n");
    std::vector<Secao> secoes_;
};
