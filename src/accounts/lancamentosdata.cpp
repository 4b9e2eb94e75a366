#include "accounts/lancamentosdata.h"

#include "core/memdataset.h"

#include <stdexcept>

QStringList LancamentosPorData::TiposData() {
    return {QStringLiteral("Data Lanc. <> Data Atual"), QStringLiteral("Data Lanc. >> Data Atual"),
            QStringLiteral("Data Lanc. << Data Atual"), QString()};
}

QList<QPair<QString, QString>> LancamentosPorData::TiposLancamento() {
    return {{QStringLiteral("Todos"), QString()},
            {QStringLiteral("Clientes"), QStringLiteral("C")},
            {QStringLiteral("Funcionários"), QStringLiteral("F")},
            {QStringLiteral("Despesas"), QStringLiteral("D")}};
}

QString LancamentosPorData::Sql(const FiltroLancamentosData& f, ParametrosSQL& params) {
    // Checked before any text is built, so Busca throws before it touches the transaction.
    if (f.codEmpresa.isEmpty())
        throw std::invalid_argument("Lançamentos por data sem empresa");
    QString sql = QStringLiteral("select a.*, c.nome, b.usuario from CONTA a\n"
                                 "left outer join usuario b on (b.codempresa = a.codempresa"
                                 " and a.codusuario = b.codusuario)\n"
                                 "left outer join pessoas c on (c.codempresa = a.codempresa"
                                 " and a.codigo = c.codpessoa)\n"
                                 "where a.codempresa = :EMPRESA");
    params.append({QStringLiteral("EMPRESA"), f.codEmpresa});
    // A blank or all-space client adds nothing; otherwise the trimmed code is bound, so " 12 "
    // matches account 12.
    if (!f.cliente.trimmed().isEmpty()) {
        sql += QStringLiteral("\n and a.codigo = :CLIENTE");
        params.append({QStringLiteral("CLIENTE"), f.cliente.trimmed()});
    }
    if (f.inicio.isValid()) {
        sql += QStringLiteral("\n and a.datadigitacao >= :DATA1");
        params.append({QStringLiteral("DATA1"), f.inicio});
    }
    if (f.fim.isValid()) {
        sql += QStringLiteral("\n and a.datadigitacao <= :DATA2");
        params.append({QStringLiteral("DATA2"), f.fim});
    }
    // Compares the posting date DATA with the typing date DATADIGITACAO. Example: a row typed on
    // the 5th and dated the 3rd passes Diferente and Antes but not Depois.
    switch (f.tipoData) {
    case TipoDataLanc::Diferente:
        sql += QStringLiteral("\n and a.datadigitacao <> a.data");
        break;
    case TipoDataLanc::Depois:
        sql += QStringLiteral("\n and a.data > a.datadigitacao");
        break;
    case TipoDataLanc::Antes:
        sql += QStringLiteral("\n and a.data < a.datadigitacao");
        break;
    case TipoDataLanc::Todos:
        break;
    }
    if (!f.usuario.isEmpty()) {
        // The subquery reuses :EMPRESA, which is already in the list, so only USUARIO is appended
        // here.
        sql += QStringLiteral("\n and a.codusuario = (select u.codusuario from usuario u"
                              " where u.codempresa = :EMPRESA and u.usuario = :USUARIO)");
        params.append({QStringLiteral("USUARIO"), f.usuario});
    }
    if (!f.tipo3.isEmpty()) {
        sql += QStringLiteral("\n and a.tipo3 = :TIPO3");
        params.append({QStringLiteral("TIPO3"), f.tipo3});
    }
    // The id is cast so numeric keys sort by value: "9" comes before "10".
    sql += QStringLiteral("\norder by a.datadigitacao, a.data, cast(a.idconta as integer)");
    return sql;
}

void LancamentosPorData::Busca(db::Transaction& t, MemDataSet& ds, const FiltroLancamentosData& f) {
    ParametrosSQL params;
    const QString sql = Sql(f, params);
    if (!t.isActive())
        t.start();
    db::Query q(t, sql);
    ligaParametros(q, params);
    // The dataset takes its fields from the query only while it has none; later searches refill
    // the existing structure.
    CopiaRegistros(ds, q, ds.campoCount() == 0);
    FormataCamposValor(ds);
}

QStringList LancamentosPorData::Usuarios(db::Transaction& t, const QString& codEmpresa) {
    QStringList r{QStringLiteral("Todos")};
    if (!t.isActive())
        t.start();
    db::Query q(t, QStringLiteral("select usuario from usuario where ativo = :ATIVO and codempresa = :EMPRESA"));
    q.bind("ATIVO", QStringLiteral("S")).bind("EMPRESA", codEmpresa);
    q.execute();
    while (q.next()) {
        // Logins are trimmed and blank ones skipped, so no padded or empty entry reaches the list.
        const QString u = db::textoDe(q.value(0)).trimmed();
        if (!u.isEmpty())
            r << u;
    }
    q.close();
    return r;
}
