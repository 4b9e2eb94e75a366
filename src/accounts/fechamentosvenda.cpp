/*
 * Lists the closing postings of accounts flagged for accounting closing. Sql picks the date clause
 * from which bounds are valid. Consulta binds exactly the parameter names that clause puts into
 * the text, so the two must change together.
 */
#include "accounts/fechamentosvenda.h"

#include "core/memdataset.h"

namespace FechamentosVenda {

QString Sql(const QDate& inicio, const QDate& fim) {
    QString periodo;
    // BETWEEN is inclusive, so postings dated on either end date are listed.
    if (inicio.isValid() && fim.isValid())
        periodo = QStringLiteral(" AND A.DATA BETWEEN :DATA1 AND :DATA2");
    else if (inicio.isValid())
        periodo = QStringLiteral(" AND A.DATA >= :DATA1");
    else if (fim.isValid())
        periodo = QStringLiteral(" AND A.DATA <= :DATA2");
    // ESTORNADO <> 'S' also leaves out a null ESTORNADO.
    return QStringLiteral("select a.data, a.horario, a.mil, a.fino, a.valor, a.codigo, b.nome from conta a "
                          "join pessoas b on a.codigo = b.codpessoa and b.codempresa = a.codempresa "
                          "where b.fechamento_contabil = 'S' and a.operacao = 'F' and a.estornado <> 'S'") +
           periodo + QStringLiteral(" ORDER BY A.DATA ASC, A.HORARIO ASC");
}

void Consulta(db::Transaction& t, MemDataSet& ds, const QDate& inicio, const QDate& fim) {
    if (!t.isActive())
        t.start();
    db::Query q(t, Sql(inicio, fim));
    if (inicio.isValid())
        q.bind(QStringLiteral("DATA1"), inicio);
    if (fim.isValid())
        q.bind(QStringLiteral("DATA2"), fim);
    // The dataset's structure is taken from the query only when it has no fields yet.
    CopiaRegistros(ds, q, ds.campoCount() == 0);
}

} // namespace FechamentosVenda
