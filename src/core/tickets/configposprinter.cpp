/*
 * Builds a ConfigPosPrinter from an INI file. The struct starts at its declared defaults, and each
 * key read through le() overwrites one field only when the key exists and its text reads as that
 * field's type, so a missing or malformed key keeps the default. The code page is the exception: a
 * non-empty value that paginaCodigoDeTexto cannot read throws ErroImpressora instead of falling
 * back.
 */
#include "core/tickets/configposprinter.h"

#include "core/inifile.h"

#include <optional>

namespace {

// A missing key, or text that toInt rejects after trimming (e.g. "12 px"), gives nullopt, so the
// caller keeps its default.
std::optional<int> inteiro(const IniFile& ini, QStringView secao, QStringView chave) {
    if (!ini.contem(secao, chave))
        return std::nullopt;
    bool ok = false;
    const int v = ini.leTexto(secao, chave).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Any integer reads as a flag, with non-zero meaning true ("2" is true). Otherwise the lowercased
// text must be one of the listed words; anything else gives nullopt.
std::optional<bool> logico(const IniFile& ini, QStringView secao, QStringView chave) {
    if (!ini.contem(secao, chave))
        return std::nullopt;
    const QString t = ini.leTexto(secao, chave).trimmed().toLower();
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok)
        return v != 0;
    if (t == u"true" || t == u"s" || t == u"sim" || t == u"yes")
        return true;
    if (t == u"false" || t == u"n" || t == u"nao" || t == u"não" || t == u"no")
        return false;
    return std::nullopt;
}

void le(const IniFile& ini, QStringView secao, QStringView chave, int& destino) {
    if (auto v = inteiro(ini, secao, chave))
        destino = *v;
}

void le(const IniFile& ini, QStringView secao, QStringView chave, bool& destino) {
    if (auto v = logico(ini, secao, chave))
        destino = *v;
}

// A present key always overwrites, even when its value is empty: "Porta=" leaves porta empty
// rather than "COM1".
void le(const IniFile& ini, QStringView secao, QStringView chave, QString& destino) {
    if (ini.contem(secao, chave))
        destino = ini.leTexto(secao, chave).trimmed();
}

} // namespace

// After uppercasing and removing spaces, only the first matching prefix is stripped. " cp 850 "
// becomes "CP850", then "850"; "CPCP850" leaves "CP850" and throws. The message quotes the text as
// it was given.
PaginaCodigo paginaCodigoDeTexto(const QString& texto) {
    QString t = texto.trimmed().toUpper();
    t.remove(u' ');
    for (const char* prefixo : {"WPC", "CP", "PC"}) {
        if (t.startsWith(QLatin1String(prefixo))) {
            t = t.mid(int(qstrlen(prefixo)));
            break;
        }
    }
    if (t == u"437")
        return PaginaCodigo::CP437;
    if (t == u"850")
        return PaginaCodigo::CP850;
    if (t == u"858")
        return PaginaCodigo::CP858;
    if (t == u"860")
        return PaginaCodigo::CP860;
    if (t == u"1252")
        return PaginaCodigo::CP1252;
    throw ErroImpressora(QStringLiteral("Página de código da impressora não suportada: \"%1\" "
                                        "(use 437, 850, 858, 860 ou 1252).")
                             .arg(texto));
}

ConfigPosPrinter leConfigPosPrinter(const QString& caminhoIni) {
    const IniFile ini(caminhoIni);
    ConfigPosPrinter c;
    const auto pp = u"PosPrinter";
    le(ini, pp, u"Modelo", c.modelo);
    le(ini, pp, u"Porta", c.porta);
    le(ini, pp, u"Colunas", c.colunas);
    le(ini, pp, u"EspacoEntreLinhas", c.espacoEntreLinhas);
    le(ini, pp, u"LinhasBuffer", c.linhasBuffer);
    le(ini, pp, u"LinhasPular", c.linhasPular);
    le(ini, pp, u"CortarPapel", c.cortarPapel);
    le(ini, pp, u"ControlePorta", c.controlePorta);
    le(ini, pp, u"TraduzirTags", c.traduzirTags);
    le(ini, pp, u"IgnorarTags", c.ignorarTags);
    le(ini, pp, u"ArqLog", c.arqLog);
    le(ini, pp, u"DeviceParams", c.deviceParams);
    // An empty value keeps CP850, unlike the string keys. A non-empty value that cannot be read
    // throws out of this function.
    if (ini.contem(pp, u"PaginaDeCodigo") && !ini.leTexto(pp, u"PaginaDeCodigo").trimmed().isEmpty())
        c.paginaCodigo = paginaCodigoDeTexto(ini.leTexto(pp, u"PaginaDeCodigo"));

    le(ini, u"Barras", u"Largura", c.barrasLargura);
    le(ini, u"Barras", u"Altura", c.barrasAltura);
    le(ini, u"Barras", u"HRI", c.barrasHRI);

    le(ini, u"QRCode", u"Tipo", c.qrTipo);
    le(ini, u"QRCode", u"LarguraModulo", c.qrLarguraModulo);
    le(ini, u"QRCode", u"ErrorLevel", c.qrErrorLevel);

    le(ini, u"Logo", u"KC1", c.logoKC1);
    le(ini, u"Logo", u"KC2", c.logoKC2);
    le(ini, u"Logo", u"FatorX", c.logoFatorX);
    le(ini, u"Logo", u"FatorY", c.logoFatorY);
    return c;
}
