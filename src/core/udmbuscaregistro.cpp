/*
 * Builds the lookup frame's search statement. FiltraPorCampo picks the search field and asks
 * MontaFiltro for its condition, or for every field's when the field is AUTOMATICO. When nothing
 * applies, it falls back to a not-null test on the code column. MontaFiltro normalises the text
 * with AjustaTexto and binds each value through proximoParametro, whose counter FiltraPorCampo
 * resets per statement.
 */
#include "core/udmbuscaregistro.h"

#include "core/formato.h"

#include <QDate>

namespace {

// Empty counts as not digits, so a blank text never takes a digits-only path.
bool soDigitos(const QString& t) {
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool tipoTexto(TipoCampo t) {
    return t == TipoCampo::Texto || t == TipoCampo::TextoFixo || t == TipoCampo::Memo;
}
bool tipoInteiro(TipoCampo t) {
    return t == TipoCampo::Inteiro || t == TipoCampo::InteiroGrande;
}
bool tipoDecimal(TipoCampo t) {
    return t == TipoCampo::Real || t == TipoCampo::Decimal;
}
bool tipoData(TipoCampo t) {
    return t == TipoCampo::Data || t == TipoCampo::Hora || t == TipoCampo::DataHora;
}

} // namespace

Tdmbuscaregistro::Tdmbuscaregistro() = default;

void Tdmbuscaregistro::AdicionaCampoBusca(const QString& nome, const QString& rotulo, TipoCampo tipo) {
    // The automatic entry goes in before the first real field, so real fields start at index 1 and
    // the three lists stay aligned.
    if (nomes_.isEmpty()) {
        nomes_ << CampoAutomatico;
        rotulos_ << QStringLiteral("AUTOMÁTICO");
        tipos_ << TipoCampo::Texto;
    }
    nomes_ << nome;
    rotulos_ << rotulo;
    tipos_ << tipo;
}

void Tdmbuscaregistro::LimpaCamposBusca() {
    nomes_.clear();
    rotulos_.clear();
    tipos_.clear();
}

QString Tdmbuscaregistro::CodigoEfetivo() const {
    // With CampoCodigo "codpessoa", a field "a.codpessoa" is returned so conditions use the
    // qualified column; the first match wins.
    for (const QString& n : nomes_) {
        const int p = n.indexOf(u'.');
        if (p >= 0 && n.mid(p + 1).compare(CampoCodigo, Qt::CaseInsensitive) == 0)
            return n;
    }
    return CampoCodigo;
}

QString Tdmbuscaregistro::AjustaTexto(const QString& texto, TipoCampo tipo) {
    if (tipoInteiro(tipo))
        return soDigitos(texto) ? texto : QString();
    if (tipoDecimal(tipo)) {
        const auto v = ptbr::parseDecimal(texto);
        if (!v)
            return {};
        // Once parseDecimal accepts it, thousands dots are dropped and the comma becomes a point:
        // "1.234,5" gives "1234.5".
        QString t = texto.trimmed();
        t.remove(u'.');
        t.replace(u',', u'.');
        return t;
    }
    if (tipoData(tipo)) {
        // By position, as the old screens read it: "05/03/2024" is a date, "5/3/2024" is not.
        const QString d = texto.mid(0, 2) + u'/' + texto.mid(3, 2) + u'/' + texto.mid(6, 4);
        // Characters after the tenth are ignored: "05/03/2024 10:00" still gives "2024-03-05".
        const QDate data = QDate::fromString(d, QStringLiteral("dd/MM/yyyy"));
        return data.isValid() ? data.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    return texto;
}

QString Tdmbuscaregistro::proximoParametro(ParametrosSQL& p, const db::Value& v) {
    // Pre-incremented, so names start at BUSCA1 and stay unique across the or-joined parts of
    // AUTOMATICO.
    const QString nome = QStringLiteral("BUSCA%1").arg(++contador_);
    p.append({nome, v});
    return u':' + nome;
}

CondicaoBusca Tdmbuscaregistro::MontaFiltro(const QString& textoDigitado, int indice) {
    CondicaoBusca r;
    const QString campo = nomes_.at(indice);
    const TipoCampo tipo = tipos_.at(indice);
    const QString texto = AjustaTexto(textoDigitado, tipo);
    if (texto.trimmed().isEmpty())
        return r;

    const QString codigo = CodigoEfetivo();
    if (campo.compare(codigo, Qt::CaseInsensitive) == 0) {
        // With TamanhoCodigo 6, "42" becomes "000042" and is matched exactly; a longer text or
        // zero filling off falls to the like test.
        if (soDigitos(texto) && PreencheZeros && tipoTexto(tipo) && TamanhoCodigo >= texto.size()) {
            const QString cheio = texto.rightJustified(TamanhoCodigo, u'0');
            r.texto = campo + QStringLiteral(" = ") + proximoParametro(r.parametros, cheio);
        } else if (tipoTexto(tipo)) {
            r.texto = campo + QStringLiteral(" like ") +
                      proximoParametro(r.parametros, u'%' + texto + u'%');
        } else if (tipoInteiro(tipo) && soDigitos(texto) && PreencheZeros) {
            r.texto = campo + QStringLiteral(" = ") + proximoParametro(r.parametros, texto);
        }
        // An integer code without zero filling, or a decimal or date code, gets no condition, so
        // the caller's fallback applies.
        return r;
    }
    if (tipoTexto(tipo)) {
        r.texto = QStringLiteral("UPPER(") + campo + QStringLiteral(") like ") +
                  proximoParametro(r.parametros, u'%' + texto + u'%');
    } else if (tipoData(tipo)) {
        r.texto = campo + QStringLiteral(" = ") +
                  proximoParametro(r.parametros, QDate::fromString(texto, QStringLiteral("yyyy-MM-dd")));
    }
    return r;
}

ConsultaBusca Tdmbuscaregistro::FiltraPorCampo(const QString& texto, const QString& campoBusca) {
    contador_ = 0;
    int indice = 0;
    if (!campoBusca.trimmed().isEmpty()) {
        indice = -1;
        // Case is ignored and the last matching entry wins.
        for (int i = 0; i < nomes_.size(); ++i)
            if (nomes_.at(i).toUpper() == campoBusca.toUpper())
                indice = i;
        if (indice < 0) {
            AdicionaCampoBusca(campoBusca, QStringLiteral("Id"),
                               PreencheZeros ? TipoCampo::Inteiro : TipoCampo::Texto);
            // AdicionaCampoBusca may also have inserted AUTOMATICO, so the new field is taken as
            // the last entry.
            indice = int(nomes_.size()) - 1;
        }
    } else if (nomes_.isEmpty()) {
        // No field at all: only the fallback below applies.
        indice = -1;
    }

    const QString codigo = CodigoEfetivo();
    const QString fallback = QStringLiteral(" (") + codigo + QStringLiteral(" IS NOT NULL)");
    ConsultaBusca r;
    QString condicao;
    if (texto.trimmed().isEmpty()) {
        condicao = QStringLiteral("  (") + codigo + QStringLiteral(" is not null) ");
    } else if (texto == u"*") {
        condicao = QStringLiteral("  (") + codigo + QStringLiteral(" IS NOT NULL) ");
    } else if (indice >= 0 && nomes_.at(indice) == CampoAutomatico) {
        QStringList partes;
        // Starts at 1 to skip the automatic entry; parameters are appended in the same order as
        // the parts.
        for (int i = 1; i < nomes_.size(); ++i) {
            CondicaoBusca c = MontaFiltro(texto, i);
            if (c.texto.isEmpty())
                continue;
            partes << u'(' + c.texto + u')';
            r.parametros += c.parametros;
        }
        // A text that fits no field lists every row, as for any single field.
        condicao = partes.isEmpty() ? fallback : u'(' + partes.join(QStringLiteral(" or ")) + u')';
    } else if (indice >= 0) {
        CondicaoBusca c = MontaFiltro(texto, indice);
        condicao = c.texto.isEmpty() ? fallback : c.texto;
        r.parametros += c.parametros;
    } else {
        condicao = fallback;
    }

    QString base = SQLCustom.join(u'\n');
    if (base.trimmed().isEmpty())
        base = QStringLiteral("select * from ") + Tabela;
    // Example: Tabela "pessoa", no custom lines, code "codpessoa" and text "*" give "select * from
    // pessoa where  (codpessoa IS NOT NULL) ".
    r.sql = base + (TemWherePrincipal(base) ? QStringLiteral(" and ") : QStringLiteral(" where ")) + condicao;
    if (!CondicaoFixa.trimmed().isEmpty())
        r.sql += QStringLiteral(" and ") + CondicaoFixa;
    return r;
}

bool TemWherePrincipal(const QString& sql) {
    // Quotes and comments are skipped whole and parentheses counted, so a where in a subquery or
    // string does not count; an unterminated quote or comment gives false.
    int nivel = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            const int fim = int(sql.indexOf(c, i + 1));
            if (fim < 0)
                return false;
            i = fim;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const int fim = int(sql.indexOf(u'\n', i));
            if (fim < 0)
                return false;
            i = fim;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const int fim = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            if (fim < 0)
                return false;
            // i lands on the closing slash, so the loop's increment moves past it.
            i = fim + 1;
        } else if (c == u'(') {
            ++nivel;
        } else if (c == u')') {
            --nivel;
        } else if (nivel == 0 && (c == u'w' || c == u'W') && sql.mid(i, 5).compare(u"where", Qt::CaseInsensitive) == 0) {
            // Neither neighbour may be a letter, digit or underscore, so "somewhere" or "where_x"
            // is not taken as the keyword.
            const bool antes = i == 0 || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == u'_');
            const bool depois = i + 5 >= n || !(sql.at(i + 5).isLetterOrNumber() || sql.at(i + 5) == u'_');
            if (antes && depois)
                return true;
        }
    }
    return false;
}
