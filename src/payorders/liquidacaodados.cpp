/*
 * Queries OPS_LIQUIDACAO for the liquidation search screen. A base select joined to the user's
 * name is extended with bound conditions for state, date range and a typed search. Totals by state
 * and the distinct names come from their own selects. The dataset's structure is built once from
 * an empty result, and each later filter replaces its rows.
 */
#include "payorders/liquidacaodados.h"

#include "core/auditoria.h"

#include <QHash>

namespace {

void inicia(db::Transaction& t) {
    if (!t.isActive())
        t.start();
}

// Rows without a name are never listed. Callers append their conditions starting with " and ".
const QString SqlBase = QStringLiteral(
    "select L.CODOPLIQUIDACAO, L.CODEMPRESA, L.CODUSUARIO, L.NOME, L.CPFCNPJ, L.RGIE, L.NOTAFISCAL, L.DATA,"
    " L.HORA, L.REMETENTE, L.SITUACAO, L.TOTAL, U.USUARIO"
    " from OPS_LIQUIDACAO L"
    " left join USUARIO U on U.CODUSUARIO = L.CODUSUARIO and U.CODEMPRESA = L.CODEMPRESA"
    " where (L.NOME is not null)");

} // namespace

QString ColunaBuscaLiquidacaoOP(const QString& campo) {
    // HORA, SITUACAO and TOTAL are cast to text so that like can match them. DATA has no entry, so
    // it is never searched by text.
    static const QHash<QString, QString> mapa{
        {"CODOPLIQUIDACAO", "L.CODOPLIQUIDACAO"},
        {"CODEMPRESA", "L.CODEMPRESA"},
        {"CODUSUARIO", "L.CODUSUARIO"},
        {"NOME", "L.NOME"},
        {"CPFCNPJ", "L.CPFCNPJ"},
        {"RGIE", "L.RGIE"},
        {"NOTAFISCAL", "L.NOTAFISCAL"},
        {"REMETENTE", "L.REMETENTE"},
        {"HORA", "cast(L.HORA as varchar(13))"},
        {"SITUACAO", "cast(L.SITUACAO as varchar(11))"},
        {"TOTAL", "cast(L.TOTAL as varchar(20))"},
    };
    return mapa.value(campo.trimmed().toUpper());
}

void ConsultaLiquidacaoOP::preparaEstrutura(MemDataSet& ds) {
    inicia(t_);
    // The 1=2 condition returns no rows, only the column structure that CopiaDataSet takes.
    db::Query q(t_, SqlBase + QStringLiteral(" and 1=2"));
    q.execute();
    CopiaDataSet(ds, q);
    CriaIndices(ds);
    FormataCamposValor(ds);
}

void ConsultaLiquidacaoOP::filtra(MemDataSet& ds, const FiltroLiquidacaoOP& f) {
    inicia(t_);
    if (ds.campoCount() == 0)
        preparaEstrutura(ds);
    QString sql = SqlBase;
    ParametrosSQL p;
    // A filter value k > 0 selects state k-1, with NULL counting as 0. For example, 2 selects
    // confirmed (1).
    if (f.situacao > 0) {
        sql += QStringLiteral(" and coalesce(L.SITUACAO, 0) = :SITUACAO");
        p.append({QStringLiteral("SITUACAO"), qint64(f.situacao - 1)});
    }
    if (f.dataInicial.isValid()) {
        sql += QStringLiteral(" and L.DATA >= :EMISSAO1");
        p.append({QStringLiteral("EMISSAO1"), f.dataInicial});
    }
    if (f.dataFinal.isValid()) {
        sql += QStringLiteral(" and L.DATA <= :EMISSAO2");
        p.append({QStringLiteral("EMISSAO2"), f.dataFinal});
    }
    const QString campo = f.campoBusca.trimmed().toUpper();
    const QString coluna = ColunaBuscaLiquidacaoOP(campo);
    // The search applies only when the field maps to a column and the text is not blank. The text
    // is trimmed before binding, so " ab " searches for "ab".
    if (campo != QLatin1String("DATA") && !coluna.isEmpty() && !f.textoBusca.trimmed().isEmpty()) {
        sql += " and " + coluna + QStringLiteral(" like '%' || :TEXTO || '%'");
        p.append({QStringLiteral("TEXTO"), f.textoBusca.trimmed()});
    }
    db::Query q(t_, sql);
    ligaParametros(q, p);
    ds.removeFiltro();
    CopiaRegistros(ds, q);
}

TotaisLiquidacaoOP ConsultaLiquidacaoOP::totais(const QDate& dataInicial, const QDate& dataFinal) {
    // Cancelled rows (state 3) are left out of every sum, and a NULL state counts as open. Both
    // date bounds are inclusive on DATA.
    QString sql = QStringLiteral(
        "select sum(case when coalesce(situacao, 0) = 0 then coalesce(total, 0) else 0 end) as aberto,"
        " sum(case when situacao = 1 then coalesce(total, 0) else 0 end) as confirmado,"
        " sum(case when situacao = 2 then coalesce(total, 0) else 0 end) as fechado"
        " from OPS_LIQUIDACAO where coalesce(situacao, 0) <> 3");
    ParametrosSQL p;
    if (dataInicial.isValid()) {
        sql += QStringLiteral(" and data >= :DATA1");
        p.append({QStringLiteral("DATA1"), dataInicial});
    }
    if (dataFinal.isValid()) {
        sql += QStringLiteral(" and data <= :DATA2");
        p.append({QStringLiteral("DATA2"), dataFinal});
    }
    inicia(t_);
    db::Query q(t_, sql);
    ligaParametros(q, p);
    q.execute();
    TotaisLiquidacaoOP r;
    if (q.next()) {
        r.aberto = q.asDecimal(QStringLiteral("ABERTO"));
        r.confirmado = q.asDecimal(QStringLiteral("CONFIRMADO"));
        r.fechado = q.asDecimal(QStringLiteral("FECHADO"));
    }
    return r;
}

QStringList ConsultaLiquidacaoOP::nomes() {
    inicia(t_);
    // The group by returns each name once; a NULL name forms one group of its own.
    db::Query q(t_, QStringLiteral("select NOME from OPS_LIQUIDACAO group by NOME"));
    q.execute();
    QStringList r;
    while (q.next())
        r << q.asString(QStringLiteral("NOME"));
    return r;
}
