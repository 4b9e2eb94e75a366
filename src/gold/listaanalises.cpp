/*
 * Builds and runs the queries behind the assay list. They cover a company's live or deleted assays
 * under the chosen filters, the dates whose assays lack a fine-gold price, and the garimpo and
 * client choices. filtros turns a FiltroAnalises, usually started by daSessao, into one where
 * clause plus its bound parameters. Sql and DatasSemCotacao each put their own select in front of
 * that clause. Every query starts the given transaction when it is not active, and Busca also sets
 * the display masks of the number fields.
 */
#include "gold/listaanalises.h"

#include "core/formato.h"
#include "core/memdataset.h"
#include "core/ufuncoes.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Empty, blank, or the Geral entry in any case means no filter; for example "geral " selects
// nothing.
bool escolhido(const QString& valor) {
    return !valor.trimmed().isEmpty() && valor.trimmed().compare(textosanalise::Geral, Qt::CaseInsensitive) != 0;
}

// The filters shared by the list and the missing-quotation check (alias `a`).
QString filtros(const FiltroAnalises& f, ParametrosSQL& params) {
    // The company condition always opens the clause, so callers may append more conditions
    // starting with " and". Each placeholder's value is appended to params with its text.
    QString w = u" where a.codempresa = :codempresa"_s;
    params.append({u"codempresa"_s, f.codEmpresa});
    // A NULL fundido satisfies neither = nor <>, so NaoConsulta leaves out rows without FUNDIDO,
    // matching the select's coalesce to '0'. Any estado not named here adds no condition.
    switch (f.estado) {
    case EstadoAnalise::NaoConsulta:
        w += u" and a.fundido <> '0'"_s;
        break;
    case EstadoAnalise::Fundida:
        w += u" and a.fundido = '2'"_s;
        break;
    case EstadoAnalise::NaoFundida:
        w += u" and a.fundido = '1'"_s;
        break;
    }
    // Both dates are inclusive; an invalid date leaves that end of the range open.
    if (f.inicio.isValid()) {
        w += u" and a.data >= :dataini"_s;
        params.append({u"dataini"_s, f.inicio});
    }
    if (f.fim.isValid()) {
        w += u" and a.data <= :datafin"_s;
        params.append({u"datafin"_s, f.fim});
    }
    if (escolhido(f.garimpo)) {
        w += u" and a.garimpo = :garimpo"_s;
        params.append({u"garimpo"_s, f.garimpo});
    }
    if (escolhido(f.cliente)) {
        w += u" and a.cliente = :cliente"_s;
        params.append({u"cliente"_s, f.cliente});
    }
    if (!f.codUsuario.isEmpty()) {
        w += u" and a.codusuario = :codusuario"_s;
        params.append({u"codusuario"_s, f.codUsuario});
    }
    // The deleting-user filter is added only for the deleted list, whose query returns
    // codusuarioapagou.
    if (f.apagadas && !f.codUsuarioApagou.isEmpty()) {
        w += u" and a.codusuarioapagou = :codusuarioapagou"_s;
        params.append({u"codusuarioapagou"_s, f.codUsuarioApagou});
    }
    return w;
}

QStringList lista(db::Transaction& t, const QString& sql) {
    if (!t.isActive())
        t.start();
    // Geral comes first so the box starts on no filter. Names are trimmed, blanks dropped, and
    // repeats after trimming kept once; the comparison is case-sensitive, so "Ouro" and "ouro"
    // both stay.
    QStringList l{textosanalise::Geral};
    db::Query q(t, sql);
    q.execute();
    while (q.next()) {
        const QString v = q.asString(u"NOME"_s).trimmed();
        if (!v.isEmpty() && !l.contains(v))
            l << v;
    }
    return l;
}

} // namespace

// Only "N", after trimming, limits the movement to melted assays; empty or any other value shows
// every assay except consultations.
EstadoAnalise EstadoMovimento(const QString& mostraAvulsoFechamento) {
    return mostraAvulsoFechamento.trimmed() == u"N" ? EstadoAnalise::Fundida : EstadoAnalise::NaoConsulta;
}

// All three must hold: AnlzPorUsuario is "S", LibVisualizaAnaliseUsuarios is off, and the user
// name is not exactly "ADMIN" (case-sensitive).
bool RestritoAoUsuario(const Sessao& s) {
    return s.AnlzPorUsuario.trimmed() == u"S" && !s.LibVisualizaAnaliseUsuarios && s.NomeUsuario != u"ADMIN";
}

FiltroAnalises FiltroAnalises::daSessao(const Sessao& s, EstadoAnalise estado) {
    FiltroAnalises f;
    f.codEmpresa = s.CodEmpresa;
    f.estado = estado;
    if (RestritoAoUsuario(s))
        f.codUsuario = s.CodUsuario;
    return f;
}

QString ListaAnalises::Sql(const FiltroAnalises& f, ParametrosSQL& params) {
    // An empty company is refused with std::invalid_argument before any SQL is built.
    if (f.codEmpresa.isEmpty())
        throw std::invalid_argument("Lista de análises sem empresa");
    // A missing PRECOGRAMA is derived as TOTALPAGO / PESOREAL, for example 3000 / 10 = 300, and as
    // 0 when PESOREAL is null or 0. A missing TOTALINFORMADO shows TOTALPAGO.
    QString sql = u"select a.codempresa, a.idanalize, a.horario, a.data, a.pesoreal, a.pesoseco, a.pesomolhado,"
                  " coalesce(a.precograma, iif(coalesce(a.pesoreal, 0) = 0, 0, a.totalpago / a.pesoreal))"
                  " as precograma,"
                  " a.totalpago, a.precomil, a.cliente, coalesce(a.totalinformado, a.totalpago) as totalinformado,"
                  " a.garimpo, a.codusuario, a.teor, a.pesofino, a.precofino, coalesce(a.fundido, '0') as fundido,"
                  " a.precofechamento, b.usuario"_s;
    // The deleted list adds who deleted each assay and when, which needs the second join on
    // usuario.
    if (f.apagadas)
        sql += u", c.usuario as usuarioapagou, a.codusuarioapagou, a.dataapagou, a.horarioapagou"
               " from analizeouro_apagados a"_s;
    else
        sql += u" from analizeouro a"_s;
    sql += u" left outer join usuario b on (b.codempresa = a.codempresa and b.codusuario = a.codusuario)"_s;
    if (f.apagadas)
        sql += u" left outer join usuario c on (c.codempresa = a.codempresa and c.codusuario = a.codusuarioapagou)"_s;
    sql += filtros(f, params);
    // The integer cast makes "9" sort before "10", which text order would reverse.
    sql += u" order by a.data, cast(a.idanalize as integer) asc"_s;
    return sql;
}

void ListaAnalises::Busca(db::Transaction& t, MemDataSet& ds, const FiltroAnalises& f, const QString& mascaraFino) {
    ParametrosSQL params;
    const QString sql = Sql(f, params);
    if (!t.isActive())
        t.start();
    db::Query q(t, sql);
    ligaParametros(q, params);
    CopiaRegistros(ds, q, ds.campoCount() == 0);
    // A field the query did not return is skipped rather than failing.
    const auto mascara = [&ds](const QString& campo, const QString& m) {
        const int i = ds.indiceCampo(campo);
        if (i >= 0)
            ds.defineMascara(i, m);
    };
    mascara(u"PESOREAL"_s, f.apagadas ? u",#0.00"_s : u"#,##0.00"_s);
    for (const QString& c : {u"PRECOGRAMA"_s, u"TOTALPAGO"_s, u"TOTALINFORMADO"_s, u"PRECOFINO"_s, u"TEOR"_s,
                             u"PRECOMIL"_s})
        mascara(c, u",#0.00"_s);
    // An empty mask from the caller falls back to two places.
    mascara(u"PESOFINO"_s, mascaraFino.isEmpty() ? u",0.00"_s : mascaraFino);
}

QList<QDate> ListaAnalises::DatasSemCotacao(db::Transaction& t, const FiltroAnalises& f) {
    if (f.codEmpresa.isEmpty())
        throw std::invalid_argument("Lista de análises sem empresa");
    ParametrosSQL params;
    // This check always reads the live table, so the flag is cleared and filtros adds no
    // codusuarioapagou condition.
    FiltroAnalises semArquivo = f;
    semArquivo.apagadas = false;
    // filtros always opens with where, so the trailing " and" is valid. coalesce counts a null
    // PRECOFINO and a zero one alike as missing, and the group gives each date once, in ascending
    // order.
    const QString sql = u"select a.data, count(*) as qtd from analizeouro a"_s + filtros(semArquivo, params) +
                        u" and coalesce(a.precofino, 0) = 0 group by a.data order by a.data"_s;
    if (!t.isActive())
        t.start();
    db::Query q(t, sql);
    ligaParametros(q, params);
    q.execute();
    QList<QDate> datas;
    while (q.next())
        datas << q.asDate(u"DATA"_s);
    return datas;
}

QString ListaAnalises::MensagemSemCotacao(const QList<QDate>& datas) {
    QStringList linhas;
    for (const QDate& d : datas)
        linhas << u"Data: "_s + ptbr::formataData(d);
    // Lines are joined with "\r"; an empty list gives the text followed by a lone "\r".
    return textosanalise::SemCotacao + u"\r"_s + linhas.join(u"\r"_s);
}

QStringList ListaAnalises::Garimpos(db::Transaction& t) {
    return lista(t, u"select garimpo as nome from analizeouro_garimpos order by garimpo"_s);
}

QStringList ListaAnalises::Clientes(db::Transaction& t) {
    return lista(t, u"select cliente as nome from analizeouro_clientes order by cliente"_s);
}
