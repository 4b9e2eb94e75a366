/*
 * Runs the payee search over past orders. ColunaFavorecido maps a grid field to one of a fixed
 * list of OPS columns, SqlPesquisa splices that column into a grouped select, and pesquisa binds
 * the typed text and copies the rows into a MemDataSet.
 */
#include "payorders/favorecidosop.h"

QString ColunaFavorecido(const QString& campo) {
    static const QStringList colunas{"FAVORECIDO", "CPFCNPJFAVORECIDO", "CONTA",     "AGENCIA",  "BANCO",
                                     "ENDERECO",   "CIDADE",            "BAIRRO",    "REMETENTE", "DOCUMENTO",
                                     "TIPOPAGAMENTO", "PIXTIPO",        "PIXCHAVE"};
    // Trimmed and upper-cased, so " favorecido " finds FAVORECIDO; DESCTIPOPAGAMENTO, the text
    // shown for the payment kind, is searched through its stored code TIPOPAGAMENTO.
    QString c = campo.trimmed().toUpper();
    if (c == QLatin1String("DESCTIPOPAGAMENTO"))
        c = QStringLiteral("TIPOPAGAMENTO");
    // Any name outside the list yields empty, so only a listed column name can reach the SQL text.
    return colunas.contains(c) ? c : QString();
}

PesquisaFavorecidosOP::PesquisaFavorecidosOP(db::Transaction& t) : t_(t) {}

QString PesquisaFavorecidosOP::SqlPesquisa(const QString& campo) {
    QString coluna = ColunaFavorecido(campo);
    if (coluna.isEmpty())
        coluna = QStringLiteral("FAVORECIDO");
    return QStringLiteral(
               "select favorecido, cpfcnpjfavorecido, conta, agencia, banco, endereco, cidade, bairro, remetente,"
               " documento, tipopagamento, pixtipo, pixchave,"
               " cast(case coalesce(tipopagamento, 0) when 1 then 'Boleto' when 2 then 'Em Mãos' when 3 then 'Pix'"
               "   else 'Depósito' end as varchar(20)) as desctipopagamento,"
               " case coalesce(tipopagamento, 0) when 1 then documento when 2 then 'Em Mãos' when 3 then pixchave"
               "   else conta end as docpagamento"
               " from ops where favorecido is not null and ") +
           coluna +
           QStringLiteral(" like '%' || :TEXTO || '%'"
                          " group by favorecido, cpfcnpjfavorecido, conta, agencia, banco, endereco, cidade, bairro,"
                          " remetente, documento, tipopagamento, pixtipo, pixchave order by ") +
           coluna;
}

void PesquisaFavorecidosOP::pesquisa(MemDataSet& ds, const QString& campo, const QString& texto) {
    if (!t_.isActive())
        t_.start();
    db::Query q(t_, SqlPesquisa(campo));
    q.bind(QStringLiteral("TEXTO"), texto);
    // Only a dataset with no fields takes the query's structure and gets indexes; later calls only
    // replace the rows.
    const bool estrutura = ds.campoCount() == 0;
    CopiaRegistros(ds, q, estrutura);
    if (estrutura)
        CriaIndices(ds);
}
