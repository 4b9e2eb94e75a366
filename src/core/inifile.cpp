/*
 * Parses an INI file's bytes into sections, each a list of lines that keep their raw text beside
 * an optional parsed key and value, and rebuilds the file from those raw lines so untouched lines
 * come back as read. The first section has no name and holds the lines before any header. Reads go
 * through achaSecao and achaChave, which return the first case-insensitive match. Writes change or
 * insert lines in memory, and only salva puts them on disk, through texto.
 */
#include "core/inifile.h"

#include "core/win1252.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

namespace {

bool mesmoNome(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// One unnamed section from the start, so secoes_.back() exists even when the file cannot be read.
IniFile::IniFile(QString path) : path_(std::move(path)), secoes_(1) {
    QFile f(path_);
    if (f.open(QIODevice::ReadOnly)) {
        exists_ = true;
        le(f.readAll());
    } else {
        // A file that exists but could not be opened still counts as existing, with no lines.
        exists_ = QFile::exists(path_);
    }
}

void IniFile::le(const QByteArray& bytes) {
    secoes_.clear();
    secoes_.push_back({});
    QString texto = win1252::decodificaArquivo(bytes);
    // One CRLF anywhere makes the whole file be written back with CRLF, since every line is
    // normalised to "\n" below.
    if (texto.contains(QLatin1String("\r\n")))
        quebra_ = QStringLiteral("\r\n");
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList linhas = texto.split(QLatin1Char('\n'));
    // Splitting "a\nb\n" gives "a", "b" and an empty last item, which would otherwise become a
    // blank line.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast(); // the final line break

    for (const QString& bruta : linhas) {
        const QString t = bruta.trimmed();
        // A header's raw text is not kept: "  [ Geral ] " becomes the name "Geral" and is written
        // back as "[Geral]".
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            secoes_.push_back({t.mid(1, t.size() - 2).trimmed(), {}});
            continue;
        }
        Linha l{bruta, std::nullopt, {}};
        const qsizetype igual = t.indexOf(QLatin1Char('='));
        // igual > 0 leaves "=x" (empty key) as a raw line. "  Porta = 3050 " gives the key "Porta"
        // and the value "3050", and keeps its raw text.
        if (!t.isEmpty() && !t.startsWith(QLatin1Char(';')) && !t.startsWith(QLatin1Char('#')) && igual > 0) {
            l.chave = t.left(igual).trimmed();
            l.valor = t.mid(igual + 1).trimmed();
        }
        secoes_.back().linhas.push_back(std::move(l));
    }
}

const IniFile::Secao* IniFile::achaSecao(QStringView nome) const {
    for (const Secao& s : secoes_)
        if (s.nome && mesmoNome(*s.nome, nome))
            return &s;
    return nullptr;
}

IniFile::Secao* IniFile::achaSecao(QStringView nome) {
    // Reuses the const lookup; the const_cast is sound because this overload is only reached
    // through a non-const object.
    return const_cast<Secao*>(std::as_const(*this).achaSecao(nome));
}

const IniFile::Linha* IniFile::achaChave(const Secao& s, QStringView chave) {
    for (const Linha& l : s.linhas)
        if (l.chave && mesmoNome(*l.chave, chave))
            return &l;
    return nullptr;
}

QString IniFile::leTexto(QStringView secao, QStringView chave, const QString& padrao) const {
    const Secao* s = achaSecao(secao);
    const Linha* l = s ? achaChave(*s, chave) : nullptr;
    return l ? l->valor : padrao;
}

int IniFile::leInteiro(QStringView secao, QStringView chave, int padrao) const {
    bool ok = false;
    const int v = leTexto(secao, chave).toInt(&ok);
    // An empty or non-numeric text such as "12abc" fails toInt and gives the default.
    return ok ? v : padrao;
}

bool IniFile::leLogico(QStringView secao, QStringView chave, bool padrao) const {
    bool ok = false;
    const qlonglong v = leTexto(secao, chave).toLongLong(&ok);
    // "2" reads as true, "0" as false, and "sim" as the default.
    return ok ? v != 0 : padrao;
}

QDate IniFile::leData(QStringView secao, QStringView chave, const QDate& padrao) const {
    const QDate d = QDate::fromString(leTexto(secao, chave), QStringLiteral("dd/MM/yyyy"));
    // An impossible date such as "31/02/2024" is invalid and gives the default.
    return d.isValid() ? d : padrao;
}

Decimal IniFile::leReal(QStringView secao, QStringView chave, const Decimal& padrao) const {
    QString t = leTexto(secao, chave);
    // A comma marks comma-decimal text: "1.234,5" becomes "1234.5". Without a comma the dot is the
    // decimal point, so "1.234" reads as 1.234.
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    return Decimal::parse(t).value_or(padrao);
}

void IniFile::gravaTexto(QStringView secao, QStringView chave, const QString& valor) {
    // A line break inside a value would make a new line of the file.
    QString v = valor;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));

    Secao* s = achaSecao(secao);
    if (!s) {
        // A blank line between the last section and the new one.
        auto& ultimas = secoes_.back().linhas;
        // Adds a blank line only when something comes before the new header and that something
        // does not already end in a blank line: "[A]\nx=1" becomes "[A]\nx=1\n\n[B]".
        if (secoes_.back().nome || !ultimas.empty())
            if (ultimas.empty() || !ultimas.back().bruta.trimmed().isEmpty())
                ultimas.push_back({QString(), std::nullopt, {}});
        secoes_.push_back({secao.toString(), {}});
        s = &secoes_.back();
    }
    for (Linha& l : s->linhas) {
        if (l.chave && mesmoNome(*l.chave, chave)) {
            l.valor = v;
            // The line is rebuilt from the key's spelling in the file, so its old spacing around
            // "=" is lost.
            l.bruta = *l.chave + QLatin1Char('=') + v;
            return;
        }
    }
    // After the section's last key, so blank lines and comments that end it stay at its end.
    // With no key yet, after its last comment.
    auto pos = s->linhas.begin();
    bool temChave = false;
    for (auto it = s->linhas.begin(); it != s->linhas.end(); ++it) {
        if (it->chave) {
            pos = it + 1;
            temChave = true;
        } else if (!temChave && !it->bruta.trimmed().isEmpty()) {
            pos = it + 1;
        }
    }
    const QString k = chave.toString();
    s->linhas.insert(pos, Linha{k + QLatin1Char('=') + v, k, v});
}

void IniFile::gravaInteiro(QStringView secao, QStringView chave, int valor) {
    gravaTexto(secao, chave, QString::number(valor));
}

void IniFile::gravaLogico(QStringView secao, QStringView chave, bool valor) {
    gravaTexto(secao, chave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::gravaData(QStringView secao, QStringView chave, const QDate& valor) {
    gravaTexto(secao, chave, valor.toString(QStringLiteral("dd/MM/yyyy")));
}

void IniFile::gravaReal(QStringView secao, QStringView chave, const Decimal& valor) {
    // Written with a comma, e.g. "1234,5", which leReal reads back.
    gravaTexto(secao, chave, valor.normalized().toString().replace(QLatin1Char('.'), QLatin1Char(',')));
}

bool IniFile::contem(QStringView secao, QStringView chave) const {
    const Secao* s = achaSecao(secao);
    return s && achaChave(*s, chave);
}

bool IniFile::contemSecao(QStringView secao) const {
    return achaSecao(secao) != nullptr;
}

QStringList IniFile::secoes() const {
    QStringList l;
    for (const Secao& s : secoes_)
        if (s.nome)
            l << *s.nome;
    return l;
}

QStringList IniFile::chaves(QStringView secao) const {
    QStringList l;
    if (const Secao* s = achaSecao(secao))
        for (const Linha& linha : s->linhas)
            if (linha.chave)
                l << *linha.chave;
    return l;
}

void IniFile::apagaChave(QStringView secao, QStringView chave) {
    if (Secao* s = achaSecao(secao))
        std::erase_if(s->linhas, [&](const Linha& l) { return l.chave && mesmoNome(*l.chave, chave); });
}

void IniFile::apagaSecao(QStringView secao) {
    // Removes every section of that name, duplicates included.
    std::erase_if(secoes_, [&](const Secao& s) { return s.nome && mesmoNome(*s.nome, secao); });
}

QString IniFile::texto() const {
    QString t;
    for (const Secao& s : secoes_) {
        if (s.nome)
            t += QLatin1Char('[') + *s.nome + QLatin1Char(']') + quebra_;
        for (const Linha& l : s.linhas)
            t += l.bruta + quebra_;
    }
    return t;
}

bool IniFile::salva(bool somenteDono) {
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Before any byte is written, so the secret is never in a file others can read.
    if (somenteDono && ::fchmod(f.handle(), S_IRUSR | S_IWUSR) != 0)
        return false; // QSaveFile discards the new file
    if (f.write(texto().toUtf8()) < 0 || !f.commit())
        return false;
    exists_ = true;
    return true;
}
