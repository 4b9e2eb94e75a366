/*
 * Keeps and reads running sums of the CONTA posting rows. There are three kept levels:
 * CONTA_SOMA_DIA by company and day, CONTA_SOMA_MES by account and month, and CONTA_SOMA_TOTAL by
 * account. Pending rows wait in CONTA_SOMA_DELTA, and every row carries the key columns of Dims
 * with VALOR, FINO, BRUTO and LINHAS. A read unions kept rows and deltas, plus live CONTA rows
 * where a date cuts a month, then groups them by account and key; it repeats while the generation
 * in CONTA_SOMA_ESTADO changes under it. DobraSomasConta merges the deltas into every level and
 * deletes them in one commit that raises the generation. ReconstroiSomasConta rebuilds the levels
 * from CONTA, and ConfereSomasConta lists the groups where kept plus deltas differ from a recount.
 */
#include "core/somasconta.h"

#include <QPair>
#include <QList>
#include <stdexcept>

namespace {

using Parametros = QList<QPair<QString, db::Value>>;

// The key columns of every kept level and delta row, in this order. colunasChave splits this text
// on ", " to build GROUP BY, MERGE and INSERT lists, so the separator must stay exactly as
// written.
const QString Dims = QStringLiteral("TIPO1, TIPO2, TIPO3, TIPO4, ESTORNADO, OPERACAO, IDZERO");
// The first day of the month of DATA (NULL for a NULL DATA).
const QString MesDeData = QStringLiteral("DATEADD(1 - EXTRACT(DAY FROM DATA) DAY TO DATA)");
// The key columns of a CONTA row as the kept sums hold them.
const QString DimsConta = QStringLiteral(
    "TIPO1, TIPO2, TIPO3, TIPO4, ESTORNADO, OPERACAO, CAST(IIF(IDCONTA = '0', 1, 0) AS SMALLINT) AS IDZERO");

// The month key on the C++ side: the first day of d's month, matching MES as MesDeData stores it.
QDate inicioMes(const QDate& d) {
    return QDate(d.year(), d.month(), 1);
}

// One part of a read: the rows of a kept level or of the deltas, with their sign.
QString parteMantida(const QString& tabela, bool comCodigo, const QString& condicao, bool negativa = false) {
    // With negativa, every sum and LINHAS get a leading minus, so a UNION ALL of parts can take
    // one range away from another. Without comCodigo (CONTA_SOMA_DIA has no CODIGO), a typed NULL
    // keeps the UNION columns alike. condicao is pasted after the company test and must start with
    // " AND ".
    const QString s = negativa ? QStringLiteral("-") : QString();
    // LINHAS is cast to BIGINT in every part so the UNION ALL branches have one type and the sums
    // do not overflow a smaller column.
    return QStringLiteral("SELECT %1 AS CODIGO, %2, %3VALOR AS VALOR, %3FINO AS FINO, %3BRUTO AS BRUTO,"
                          " CAST(%3LINHAS AS BIGINT) AS LINHAS FROM %4 WHERE CODEMPRESA = :E%5")
        .arg(comCodigo ? QStringLiteral("CODIGO") : QStringLiteral("CAST(NULL AS VARCHAR(12))"), Dims, s, tabela,
             condicao);
}

// The rows of CONTA itself, one group each.
QString parteViva(const QString& condicao, bool negativa = false) {
    // Each CONTA row is its own group of one: LINHAS 1, or -1 when subtracted. Null amounts count
    // as 0, and IDZERO is computed through DimsConta. The columns here are unnamed and UNION ALL
    // takes its names from the first part, so this part is only ever placed after a kept part.
    const QString s = negativa ? QStringLiteral("-") : QString();
    return QStringLiteral("SELECT CODIGO, %1, %2COALESCE(VALOR, 0), %2COALESCE(FINO, 0), %2COALESCE(BRUTO, 0),"
                          " CAST(%3 AS BIGINT) FROM CONTA WHERE CODEMPRESA = :E%4")
        .arg(DimsConta, s, negativa ? QStringLiteral("-1") : QStringLiteral("1"), condicao);
}

// A NULL column stays nullopt, so a NULL dimension is a different key from any text, the empty
// text included.
std::optional<QString> opcional(const db::Query& q, const QString& coluna) {
    if (q.isNull(coluna))
        return std::nullopt;
    return q.asString(coluna);
}

// Reads the key of the current row. The query must select the Dims names, IDZERO included
// (DimsConta gives that alias); any nonzero IDZERO means IDCONTA '0'.
ChaveSoma chaveDe(const db::Query& q) {
    ChaveSoma c;
    c.tipo1 = opcional(q, QStringLiteral("TIPO1"));
    c.tipo2 = opcional(q, QStringLiteral("TIPO2"));
    c.tipo3 = opcional(q, QStringLiteral("TIPO3"));
    c.tipo4 = opcional(q, QStringLiteral("TIPO4"));
    c.estornado = opcional(q, QStringLiteral("ESTORNADO"));
    c.operacao = opcional(q, QStringLiteral("OPERACAO"));
    c.idContaZero = q.asInt(QStringLiteral("IDZERO")) != 0;
    return c;
}

// Binds every (name, value) pair. A parameter the SQL does not use still comes in p, because the
// parts share one list.
void liga(db::Query& q, const Parametros& p) {
    for (const auto& [nome, valor] : p)
        q.bind(nome, valor);
}

// The fold counter. It is 0 while CONTA_SOMA_ESTADO has no row 1, that is before any fold or
// rebuild.
qint64 geracao(db::Transaction& t) {
    db::Query q(t, QStringLiteral("SELECT GERACAO FROM CONTA_SOMA_ESTADO WHERE CODIGO = 1"));
    q.execute();
    const qint64 g = q.next() ? q.asInt(QStringLiteral("GERACAO")) : 0;
    q.close();
    return g;
}

// Runs `le` until no fold committed while it read. A fold moves rows from the deltas to the kept
// sums in one commit; a read-committed reader that read one side before the commit and the other
// after it would count them twice or not at all, and sees the generation change.
template <typename F>
auto semDobraNoMeio(db::Transaction& t, F le) {
    // geracao and the read both need an open transaction, so one is started here; it is left open
    // for the caller.
    if (!t.isActive())
        t.start();
    // The generation is read before and after the read. Equal values mean no fold committed in
    // between, so the result is kept; otherwise the whole read runs again. At tentativa 20 it
    // throws instead of reading once more.
    for (int tentativa = 0;; ++tentativa) {
        const qint64 antes = geracao(t);
        auto r = le();
        if (geracao(t) == antes)
            return r;
        if (tentativa >= 20)
            throw std::runtime_error("As somas mantidas mudaram durante vinte leituras seguidas");
    }
}

// The parts added up by group (account and key); empty groups left out.
ListaSomas somaPartes(db::Transaction& t, const QStringList& partes, const Parametros& p, bool comCodigo) {
    // Per-account reads group by CODIGO too; company-wide reads group by the key alone.
    const QString grupo = comCodigo ? QStringLiteral("CODIGO, ") + Dims : Dims;
    // HAVING drops groups that net to nothing. For example, a live month added and then subtracted
    // in full leaves LINHAS 0 and zero amounts, and that group is not returned.
    const QString sql = QStringLiteral("SELECT %1, SUM(VALOR) AS VALOR, SUM(FINO) AS FINO, SUM(BRUTO) AS BRUTO,"
                                       " SUM(LINHAS) AS LINHAS FROM (%2) X GROUP BY %1"
                                       " HAVING SUM(LINHAS) <> 0 OR SUM(VALOR) <> 0 OR SUM(FINO) <> 0"
                                       " OR SUM(BRUTO) <> 0")
                            .arg(grupo, partes.join(QStringLiteral(" UNION ALL ")));
    // The query is built and run anew on each attempt, and each attempt fills a fresh list, so a
    // discarded read leaves nothing behind.
    return semDobraNoMeio(t, [&] {
        db::Query q(t, sql);
        liga(q, p);
        q.execute();
        ListaSomas l;
        while (q.next()) {
            GrupoSoma g;
            if (comCodigo)
                g.codigo = q.asString(QStringLiteral("CODIGO"));
            g.chave = chaveDe(q);
            g.valor = q.asDecimal(QStringLiteral("VALOR"));
            g.fino = q.asDecimal(QStringLiteral("FINO"));
            g.bruto = q.asDecimal(QStringLiteral("BRUTO"));
            g.linhas = q.asInt(QStringLiteral("LINHAS"));
            l.push_back(std::move(g));
        }
        return l;
    });
}

// Per-account reads at a date: the kept months before the date's month plus the account's rows
// of that month up to the date ("adiante"), or everything kept less the months after the date's
// month and the rows of that month from the date on ("atras"). Both exact; the caller picks the
// one that reads fewer rows.
QStringList partesContaAntes(const QString& condicaoConta, const QDate& antesDe, bool adiante, Parametros& p) {
    // m is the month of antesDe and n the next month. Parameter D is always added, plus M for the
    // forward side or N for the backward side, appended to the caller's p.
    const QDate m = inicioMes(antesDe);
    const QDate n = m.addMonths(1);
    p << qMakePair(QStringLiteral("D"), db::Value(antesDe));
    // Forward: kept months before m, deltas dated before m, and live rows from m up to the day
    // before antesDe.
    if (adiante) {
        p << qMakePair(QStringLiteral("M"), db::Value(m));
        return {parteMantida(QStringLiteral("CONTA_SOMA_MES"), true, condicaoConta + QStringLiteral(" AND MES < :M")),
                parteMantida(QStringLiteral("CONTA_SOMA_DELTA"), true, condicaoConta + QStringLiteral(" AND DATA < :M")),
                parteViva(condicaoConta + QStringLiteral(" AND DATA >= :M AND DATA < :D"))};
    }
    p << qMakePair(QStringLiteral("N"), db::Value(n));
    // Backward: everything kept plus the deltas before n, less the kept months from n on, less the
    // rows of antesDe's month from antesDe on. Month m, kept plus its deltas, equals its live
    // rows, so taking [antesDe, n) live away leaves the days before antesDe. Rows with a NULL DATA
    // sit in the kept NULL month, which the total includes, so that month is subtracted as well.
    return {parteMantida(QStringLiteral("CONTA_SOMA_TOTAL"), true, condicaoConta),
            parteMantida(QStringLiteral("CONTA_SOMA_DELTA"), true, condicaoConta + QStringLiteral(" AND DATA < :N")),
            // Two parts, so each reaches its rows through the month index.
            parteMantida(QStringLiteral("CONTA_SOMA_MES"), true, condicaoConta + QStringLiteral(" AND MES >= :N"), true),
            parteMantida(QStringLiteral("CONTA_SOMA_MES"), true, condicaoConta + QStringLiteral(" AND MES IS NULL"), true),
            parteViva(condicaoConta + QStringLiteral(" AND DATA >= :D AND DATA < :N"), true)};
}

// The company's first and last day in the kept daily sums (invalid when it has none).
QPair<QDate, QDate> extremosEmpresa(db::Transaction& t, const QString& codEmpresa) {
    // Only the kept daily rows are looked at; days that exist only in the deltas do not move the
    // ends. The ends only choose the cheaper side of the read, and both sides are exact.
    QPair<QDate, QDate> r;
    // The query is run twice, ascending and descending, taking the first row each time. An invalid
    // QDate comes back when the company has no dated kept day.
    const auto um = [&](const char* ordem) {
        db::Query q(t, QStringLiteral("SELECT FIRST 1 DATA FROM CONTA_SOMA_DIA WHERE CODEMPRESA = :E"
                                      " AND DATA IS NOT NULL ORDER BY CODEMPRESA %1, DATA %1")
                           .arg(QLatin1String(ordem)));
        q.bind(QStringLiteral("E"), codEmpresa);
        q.execute();
        const QDate d = q.next() ? q.asDate(QStringLiteral("DATA")) : QDate();
        q.close();
        return d;
    };
    r.first = um("ASC");
    r.second = um("DESC");
    return r;
}

// The sign applies to the amounts only; LINHAS is always added. A group with sign 0 (TIPO1 neither
// C nor D) still counts its rows. For example, a D group with VALOR 50 and LINHAS 2 gives VALOR
// -50 and LINHAS +2.
void soma(TotalSoma& t, const GrupoSoma& g, int sinal) {
    if (sinal > 0) {
        t.valor += g.valor;
        t.fino += g.fino;
        t.bruto += g.bruto;
    } else if (sinal < 0) {
        t.valor -= g.valor;
        t.fino -= g.fino;
        t.bruto -= g.bruto;
    }
    t.linhas += g.linhas;
}

// C adds and D subtracts. Any other TIPO1, a NULL included, gives 0 and leaves the amounts out.
int sinalDe(const ChaveSoma& c) {
    if (c.tipo1 == QStringLiteral("C"))
        return 1;
    if (c.tipo1 == QStringLiteral("D"))
        return -1;
    return 0;
}

// The accepted rows per date of the deltas (by month when `porMes`), before `antesDe` when valid.
std::map<QDate, qint64> deltasPorData(db::Transaction& t, const QString& codEmpresa, const QString* codigo,
                                      const AceitaSoma& aceita, const QDate& antesDe, bool porMes) {
    // Delta rows with a NULL DATA are left out. With porMes the date becomes the month's first
    // day. antesDe compares DATA itself, so a month start as antesDe cuts between whole months.
    QString condicao;
    Parametros p{{QStringLiteral("E"), codEmpresa}};
    if (codigo) {
        condicao += QStringLiteral(" AND CODIGO = :C");
        p << qMakePair(QStringLiteral("C"), db::Value(*codigo));
    }
    if (antesDe.isValid()) {
        condicao += QStringLiteral(" AND DATA < :A");
        p << qMakePair(QStringLiteral("A"), db::Value(antesDe));
    }
    // The rows are grouped by date and key in SQL. aceita is a C++ test on the key, so the
    // filtering and the sum per date happen as the rows are read.
    db::Query q(t, QStringLiteral("SELECT DATA, %1, SUM(LINHAS) AS LINHAS FROM (SELECT %2 AS DATA, %1, LINHAS"
                                  " FROM CONTA_SOMA_DELTA WHERE CODEMPRESA = :E AND DATA IS NOT NULL%3) X"
                                  " GROUP BY DATA, %1")
                       .arg(Dims, porMes ? MesDeData : QStringLiteral("DATA"), condicao));
    liga(q, p);
    q.execute();
    std::map<QDate, qint64> r;
    while (q.next())
        if (!aceita || aceita(chaveDe(q)))
            r[q.asDate(QStringLiteral("DATA"))] += q.asInt(QStringLiteral("LINHAS"));
    return r;
}

// The latest date of `consulta` (kept rows, newest first: DATA, the key, LINHAS) plus `datas`
// (the deltas' accepted rows per date) whose accepted rows are more than none.
QDate ultimaComLinhas(db::Query& consulta, std::map<QDate, qint64> datas, const AceitaSoma& aceita) {
    // The dates above `limite` have had every kept row read: the newest with rows wins, the
    // others are done with.
    const auto achaAcima = [&](const QDate& limite) -> QDate {
        // consulta runs newest first, so every map date above limite has had all its kept rows
        // added. The newest of those with a count above zero is the answer, and the others are
        // erased. An invalid limite closes every remaining date.
        while (!datas.empty() && (!limite.isValid() || datas.rbegin()->first > limite)) {
            const auto ultima = std::prev(datas.end());
            if (ultima->second > 0)
                return ultima->first;
            datas.erase(ultima);
        }
        return {};
    };
    // Example: deltas {day 20: -1, day 12: +1} with kept rows day 20 (1 line) and day 15 (3
    // lines). At day 20 nothing lies above it, and day 20 becomes 0. At day 15, day 20 is final at
    // 0 and erased, and day 15 becomes 3. At the end, day 15 is returned.
    consulta.execute();
    while (consulta.next()) {
        const QDate d = consulta.asDate(QStringLiteral("DATA"));
        if (const QDate acima = achaAcima(d); acima.isValid()) {
            // Closes the query before the early return, so the newest-first read stops at the
            // first final date.
            consulta.close();
            return acima;
        }
        // A kept row's lines are added to its date only after the dates above it were settled,
        // because its own date may still gain rows further down.
        if (!aceita || aceita(chaveDe(consulta)))
            datas[d] += consulta.asInt(QStringLiteral("LINHAS"));
    }
    return achaAcima({});
}

// The latest DATA of the account's own rows in [desde, antesDe) that `aceita` accepts.
QDate ultimaViva(db::Transaction& t, const QString& codEmpresa, const QString& codigo, const AceitaSoma& aceita,
                 const QDate& desde, const QDate& antesDe) {
    // Live CONTA rows in [desde, antesDe), newest first. The first row aceita takes ends the read;
    // an invalid date comes back when none is taken.
    db::Query q(t, QStringLiteral("SELECT DATA, %1 FROM CONTA WHERE CODEMPRESA = :E AND CODIGO = :C"
                                  " AND DATA >= :I AND DATA < :A ORDER BY DATA DESC")
                       .arg(DimsConta));
    q.bind(QStringLiteral("E"), codEmpresa).bind(QStringLiteral("C"), codigo);
    q.bind(QStringLiteral("I"), desde).bind(QStringLiteral("A"), antesDe);
    q.execute();
    while (q.next())
        if (!aceita || aceita(chaveDe(q))) {
            const QDate d = q.asDate(QStringLiteral("DATA"));
            q.close();
            return d;
        }
    return {};
}

// The statements of the fold and the rebuild, per level: the key columns and how the source
// rows give them.
struct Nivel {
    // The kept table of a level. Its key columns and the expressions that derive them from DATA,
    // CODIGO and CODEMPRESA are in matching positions.
    QString tabela;
    QStringList chave;     // key columns before the dimensions
    QStringList expressao; // their expressions over the source rows (DATA, CODIGO...)
};

const std::vector<Nivel>& niveis() {
    // Built once. MES comes from DATA through MesDeData, and the daily level has no CODIGO, so it
    // sums per company and day. The order DIA, MES, TOTAL matters to ReconstroiSomasConta, which
    // builds TOTAL from MES.
    static const std::vector<Nivel> n{
        {QStringLiteral("CONTA_SOMA_DIA"), {QStringLiteral("CODEMPRESA"), QStringLiteral("DATA")},
         {QStringLiteral("CODEMPRESA"), QStringLiteral("DATA")}},
        {QStringLiteral("CONTA_SOMA_MES"), {QStringLiteral("CODEMPRESA"), QStringLiteral("CODIGO"), QStringLiteral("MES")},
         {QStringLiteral("CODEMPRESA"), QStringLiteral("CODIGO"), MesDeData}},
        {QStringLiteral("CONTA_SOMA_TOTAL"), {QStringLiteral("CODEMPRESA"), QStringLiteral("CODIGO")},
         {QStringLiteral("CODEMPRESA"), QStringLiteral("CODIGO")}},
    };
    return n;
}

// The level's own key columns followed by the Dims columns: the one column order used for
// grouping, matching and inserting.
QStringList colunasChave(const Nivel& n) {
    return n.chave + Dims.split(QStringLiteral(", "));
}

// The deltas summed by the level's key.
QString origemDeltas(const Nivel& n) {
    // The inner select renames each expression to its key column (for example MesDeData AS MES),
    // so the outer GROUP BY can use the level's column names.
    QStringList sel;
    for (int i = 0; i < n.chave.size(); ++i)
        sel << QStringLiteral("%1 AS %2").arg(n.expressao.at(i), n.chave.at(i));
    const QString chave = colunasChave(n).join(QStringLiteral(", "));
    return QStringLiteral("SELECT %1, SUM(VALOR) AS VALOR, SUM(FINO) AS FINO, SUM(BRUTO) AS BRUTO,"
                          " SUM(LINHAS) AS LINHAS FROM (SELECT %2, %3, VALOR, FINO, BRUTO, LINHAS"
                          " FROM CONTA_SOMA_DELTA) X GROUP BY %1")
        .arg(chave, sel.join(QStringLiteral(", ")), Dims);
}

// IS NOT DISTINCT FROM lets NULL keys (a NULL DATA, TIPO or MES) meet their kept row instead of
// creating a second one.
QString mergeNivel(const Nivel& n) {
    QStringList on;
    for (const QString& c : colunasChave(n))
        on << QStringLiteral("K.%1 IS NOT DISTINCT FROM D.%1").arg(c);
    const QStringList cols = colunasChave(n) + QStringList{"VALOR", "FINO", "BRUTO", "LINHAS"};
    QStringList valores;
    for (const QString& c : cols)
        valores << QStringLiteral("D.") + c;
    // A group whose kept values plus the delta reach all zero is deleted. Example: kept LINHAS 2,
    // VALOR 100 and delta LINHAS -2, VALOR -100 removes the row. Any other match is added to the
    // kept row, and a new group is inserted only when it is not all zero, so the levels hold no
    // empty groups.
    return QStringLiteral(
               "MERGE INTO %1 K USING (%2) D ON %3"
               " WHEN MATCHED AND K.LINHAS + D.LINHAS = 0 AND K.VALOR + D.VALOR = 0 AND K.FINO + D.FINO = 0"
               " AND K.BRUTO + D.BRUTO = 0 THEN DELETE"
               " WHEN MATCHED THEN UPDATE SET VALOR = K.VALOR + D.VALOR, FINO = K.FINO + D.FINO,"
               " BRUTO = K.BRUTO + D.BRUTO, LINHAS = K.LINHAS + D.LINHAS"
               " WHEN NOT MATCHED AND (D.LINHAS <> 0 OR D.VALOR <> 0 OR D.FINO <> 0 OR D.BRUTO <> 0)"
               " THEN INSERT (%4) VALUES (%5)")
        .arg(n.tabela, origemDeltas(n), on.join(QStringLiteral(" AND ")), cols.join(QStringLiteral(", ")),
             valores.join(QStringLiteral(", ")));
}

// CONTA's rows summed by the level's key (the rebuild and the recount).
QString recontagem(const Nivel& n, bool negativa) {
    // CONTA grouped by the level's key, with null amounts as 0 like parteViva. negativa negates
    // every sum and the count, so in ConfereSomasConta kept plus deltas plus this part nets to
    // zero for each sound group.
    QStringList sel;
    for (int i = 0; i < n.chave.size(); ++i)
        sel << QStringLiteral("%1 AS %2").arg(n.expressao.at(i), n.chave.at(i));
    const QString s = negativa ? QStringLiteral("-") : QString();
    const QString chave = colunasChave(n).join(QStringLiteral(", "));
    return QStringLiteral("SELECT %1, %2SUM(VALOR) AS VALOR, %2SUM(FINO) AS FINO, %2SUM(BRUTO) AS BRUTO,"
                          " %2COUNT(*) AS LINHAS FROM (SELECT %3, %4, COALESCE(VALOR, 0) AS VALOR,"
                          " COALESCE(FINO, 0) AS FINO, COALESCE(BRUTO, 0) AS BRUTO FROM CONTA) X GROUP BY %1")
        .arg(chave, s, sel.join(QStringLiteral(", ")), DimsConta);
}

// Raises generation 1 and stamps DOBRADO_EM. With no row 1 yet, that row is inserted with
// generation 1. Until the transaction ends, another transaction that writes the row meets it
// locked.
void proximaGeracao(db::Transaction& t) {
    db::Query q(t, QStringLiteral("UPDATE CONTA_SOMA_ESTADO SET GERACAO = GERACAO + 1,"
                                  " DOBRADO_EM = CURRENT_TIMESTAMP WHERE CODIGO = 1"));
    q.execute();
    const bool achou = q.rowsAffected() > 0;
    q.close();
    if (!achou) {
        db::Query i(t, QStringLiteral("INSERT INTO CONTA_SOMA_ESTADO (CODIGO, GERACAO, DOBRADO_EM)"
                                      " VALUES (1, 1, CURRENT_TIMESTAMP)"));
        i.execute();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reads
// ---------------------------------------------------------------------------------------------

ListaSomas SomasEmpresaAntes(db::Transaction& t, const QString& codEmpresa, const QDate& antesDe) {
    // Company-wide: the daily sums plus the deltas. With a valid antesDe both are cut at DATA <
    // antesDe, which also leaves rows with a NULL DATA out. Without one, everything is read, NULL
    // dates included.
    Parametros p{{QStringLiteral("E"), codEmpresa}};
    QString condicao;
    if (antesDe.isValid()) {
        condicao = QStringLiteral(" AND DATA < :D");
        p << qMakePair(QStringLiteral("D"), db::Value(antesDe));
    }
    return somaPartes(t,
                      {parteMantida(QStringLiteral("CONTA_SOMA_DIA"), false, condicao),
                       parteMantida(QStringLiteral("CONTA_SOMA_DELTA"), false, condicao)},
                      p, false);
}

ListaSomas SomasContaAntes(db::Transaction& t, const QString& codEmpresa, const QString& codigo,
                           const QDate& antesDe) {
    // Without a date the account's total plus all its deltas. The total covers every kept month,
    // the NULL month included.
    Parametros p{{QStringLiteral("E"), codEmpresa}, {QStringLiteral("C"), codigo}};
    const QString conta = QStringLiteral(" AND CODIGO = :C");
    if (!antesDe.isValid())
        return somaPartes(t,
                          {parteMantida(QStringLiteral("CONTA_SOMA_TOTAL"), true, conta),
                           parteMantida(QStringLiteral("CONTA_SOMA_DELTA"), true, conta)},
                          p, true);
    // One account's months are few either way: the side of the month with fewer days to read
    // live from CONTA.
    const QDate m = inicioMes(antesDe);
    // Example: antesDe on day 10 gives 9 days back to the month's start against 21 or 22 days to
    // the next month, so the forward side is used. A tie also goes forward.
    const bool adiante = m.daysTo(antesDe) <= antesDe.daysTo(m.addMonths(1));
    return somaPartes(t, partesContaAntes(conta, antesDe, adiante, p), p, true);
}

ListaSomas SomasContasAntes(db::Transaction& t, const QString& codEmpresa, const QDate& antesDe) {
    Parametros p{{QStringLiteral("E"), codEmpresa}};
    ListaSomas l;
    if (!antesDe.isValid()) {
        l = somaPartes(t,
                       {parteMantida(QStringLiteral("CONTA_SOMA_TOTAL"), true, {}),
                        parteMantida(QStringLiteral("CONTA_SOMA_DELTA"), true, {})},
                       p, true);
    } else {
        // Every account's months before the date, or after it: the side with fewer months of
        // the ledger (a balance list at today's date reads the totals and nearly nothing more).
        if (!t.isActive())
            t.start();
        // The company's kept days give the ledger's span. Forward is chosen only when fewer days
        // lie before the month than after the next one. An empty ledger goes backward, which reads
        // the totals and deltas minus almost nothing.
        const auto [primeiro, ultimo] = extremosEmpresa(t, codEmpresa);
        const QDate m = inicioMes(antesDe);
        const bool adiante = primeiro.isValid() && ultimo.isValid() &&
                             primeiro.daysTo(m) < m.addMonths(1).daysTo(ultimo);
        l = somaPartes(t, partesContaAntes({}, antesDe, adiante, p), p, true);
    }
    return l;
}

// ---------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------

bool SomaEm(const std::optional<QString>& coluna, std::initializer_list<const char*> valores) {
    // A NULL column never matches any value. Each value is compared as Latin-1 text.
    if (!coluna)
        return false;
    for (const char* v : valores)
        if (*coluna == QLatin1String(v))
            return true;
    return false;
}

// The same test against a QStringList: false for a NULL column.
bool SomaEm(const std::optional<QString>& coluna, const QStringList& valores) {
    return coluna && valores.contains(*coluna);
}

// The column's text, or padrao when it is NULL.
QString SomaCoalesce(const std::optional<QString>& coluna, const QString& padrao) {
    return coluna ? *coluna : padrao;
}

// All four fields, LINHAS included, so the row counts follow the amounts.
TotalSoma& TotalSoma::operator+=(const TotalSoma& o) {
    valor += o.valor;
    fino += o.fino;
    bruto += o.bruto;
    linhas += o.linhas;
    return *this;
}

TotalSoma& TotalSoma::operator-=(const TotalSoma& o) {
    valor -= o.valor;
    fino -= o.fino;
    bruto -= o.bruto;
    linhas -= o.linhas;
    return *this;
}

// An empty aceita takes every group. Amounts are signed by TIPO1 through sinalDe, and LINHAS
// counts every accepted group.
TotalSoma SomaComSinal(const ListaSomas& l, const AceitaSoma& aceita) {
    TotalSoma t;
    for (const GrupoSoma& g : l)
        if (!aceita || aceita(g.chave))
            soma(t, g, sinalDe(g.chave));
    return t;
}

// Every accepted group's amounts are added whatever its TIPO1.
TotalSoma SomaSimples(const ListaSomas& l, const AceitaSoma& aceita) {
    TotalSoma t;
    for (const GrupoSoma& g : l)
        if (!aceita || aceita(g.chave))
            soma(t, g, 1);
    return t;
}

// Per CODIGO: a map entry is made on the first accepted group of an account.
std::map<QString, TotalSoma> SomaComSinalPorConta(const ListaSomas& l, const AceitaSoma& aceita) {
    std::map<QString, TotalSoma> r;
    for (const GrupoSoma& g : l)
        if (!aceita || aceita(g.chave))
            soma(r[g.codigo], g, sinalDe(g.chave));
    return r;
}

std::map<QString, TotalSoma> SomaSimplesPorConta(const ListaSomas& l, const AceitaSoma& aceita) {
    std::map<QString, TotalSoma> r;
    for (const GrupoSoma& g : l)
        if (!aceita || aceita(g.chave))
            soma(r[g.codigo], g, 1);
    return r;
}

// The deltas per day and the kept daily rows are read within one semDobraNoMeio, so a fold
// committing between them makes both be read again.
QDate UltimaDataEmpresa(db::Transaction& t, const QString& codEmpresa, const AceitaSoma& aceita,
                        const QDate& antesDe) {
    return semDobraNoMeio(t, [&] {
        const auto deltas = deltasPorData(t, codEmpresa, nullptr, aceita, antesDe, false);
        db::Query q(t, QStringLiteral("SELECT DATA, %1, LINHAS FROM CONTA_SOMA_DIA WHERE CODEMPRESA = :E"
                                      " AND DATA IS NOT NULL%2 ORDER BY CODEMPRESA DESC, DATA DESC")
                           .arg(Dims, antesDe.isValid() ? QStringLiteral(" AND DATA < :A") : QString()));
        q.bind(QStringLiteral("E"), codEmpresa);
        if (antesDe.isValid())
            q.bind(QStringLiteral("A"), antesDe);
        return ultimaComLinhas(q, deltas, aceita);
    });
}

QDate UltimaDataConta(db::Transaction& t, const QString& codEmpresa, const QString& codigo, const AceitaSoma& aceita,
                      const QDate& antesDe) {
    if (!t.isActive())
        t.start();
    // The date's own month straight from CONTA, then the newest earlier month with rows, read
    // live to find its day.
    QDate limite;
    // Kept months cannot be split at a day, so antesDe's own month is read live from CONTA first.
    // Only when it has no accepted row do the earlier months count, before limite.
    if (antesDe.isValid()) {
        limite = inicioMes(antesDe);
        if (const QDate d = ultimaViva(t, codEmpresa, codigo, aceita, limite, antesDe); d.isValid())
            return d;
    }
    for (;;) {
        // Finds the newest month before limite with accepted rows, from kept months plus deltas
        // grouped by month.
        const QDate mes = semDobraNoMeio(t, [&] {
            const auto deltas = deltasPorData(t, codEmpresa, &codigo, aceita, limite, true);
            db::Query q(t, QStringLiteral("SELECT MES AS DATA, %1, LINHAS FROM CONTA_SOMA_MES WHERE CODEMPRESA = :E"
                                          " AND CODIGO = :C AND MES IS NOT NULL%2 ORDER BY MES DESC")
                               .arg(Dims, limite.isValid() ? QStringLiteral(" AND MES < :A") : QString()));
            q.bind(QStringLiteral("E"), codEmpresa).bind(QStringLiteral("C"), codigo);
            if (limite.isValid())
                q.bind(QStringLiteral("A"), limite);
            return ultimaComLinhas(q, deltas, aceita);
        });
        if (!mes.isValid())
            return {};
        // That month is read live to find the day.
        if (const QDate d = ultimaViva(t, codEmpresa, codigo, aceita, mes, mes.addMonths(1)); d.isValid())
            return d;
        limite = mes; // its rows went away meanwhile: the months before it
    }
}

// ---------------------------------------------------------------------------------------------
// Keeping
// ---------------------------------------------------------------------------------------------

qint64 DobraSomasConta(db::Connection& con) {
    // A snapshot transaction: the count, the merges and the delete all see the same delta rows.
    db::Transaction t(con, {.snapshot = true});
    try {
        qint64 n = 0;
        {
            db::Query q(t, QStringLiteral("SELECT COUNT(*) AS N FROM CONTA_SOMA_DELTA"));
            q.execute();
            if (q.next())
                n = q.asInt(QStringLiteral("N"));
        }
        // Nothing pending: the transaction ends without raising the generation, and 0 is returned.
        if (n == 0) {
            t.rollback();
            return 0;
        }
        // First the generation row: a second fold at the same time stops here, before any work.
        proximaGeracao(t);
        // Each level merges the same snapshot of deltas, so all three move by the same amounts.
        for (const Nivel& nivel : niveis())
            t.executeImmediate(mergeNivel(nivel));
        // The snapshot sees exactly the deltas just summed; those committed since stay.
        t.executeImmediate(QStringLiteral("DELETE FROM CONTA_SOMA_DELTA"));
        // The new generation, the merged levels and the removed deltas become visible in this one
        // commit, which is what semDobraNoMeio relies on.
        t.commit();
        return n;
    } catch (const db::Error& e) {
        // Any failure undoes the whole fold. A lock conflict, such as another fold holding the
        // generation row, returns -1 so the caller can try later; other errors are raised.
        if (t.isActive())
            t.rollback();
        if (e.isLockConflict())
            return -1;
        throw;
    }
}

void ReconstroiSomasConta(db::Connection& con) {
    // wait makes a held lock, such as a running fold, delay the rebuild instead of failing it. The
    // generation is raised first, so reads running meanwhile read again.
    db::Transaction t(con, {.wait = true, .snapshot = true});
    proximaGeracao(t);
    // Every level and every pending delta are emptied. The new levels come from CONTA alone, and a
    // delta left behind would count twice.
    for (const Nivel& nivel : niveis())
        t.executeImmediate(QStringLiteral("DELETE FROM ") + nivel.tabela);
    t.executeImmediate(QStringLiteral("DELETE FROM CONTA_SOMA_DELTA"));
    // DIA and MES come from recounting CONTA. TOTAL is summed from the MES rows just inserted, so
    // MES must come before TOTAL in niveis.
    for (const Nivel& nivel : niveis()) {
        const QString cols = (colunasChave(nivel) + QStringList{"VALOR", "FINO", "BRUTO", "LINHAS"}).join(u", ");
        // Every account's total from its months, just made: one pass over the ledger fewer.
        const QString origem =
            nivel.tabela == u"CONTA_SOMA_TOTAL"
                ? QStringLiteral("SELECT CODEMPRESA, CODIGO, %1, SUM(VALOR), SUM(FINO), SUM(BRUTO), SUM(LINHAS)"
                                 " FROM CONTA_SOMA_MES GROUP BY CODEMPRESA, CODIGO, %1")
                      .arg(Dims)
                : recontagem(nivel, false);
        t.executeImmediate(QStringLiteral("INSERT INTO %1 (%2) %3").arg(nivel.tabela, cols, origem));
    }
    t.commit();
}

QStringList ConfereSomasConta(db::Connection& con) {
    // One read-only snapshot: levels, deltas and CONTA are compared at the same moment. The
    // transaction is rolled back at the end since it writes nothing.
    db::Transaction t(con, {.readOnly = true, .snapshot = true});
    QStringList falhas;
    {
        // Reports a missing or inactive CONTA_SOMA_AIUD trigger by its name in the system table
        // RDB$TRIGGERS.
        db::Query q(t, QStringLiteral("SELECT RDB$TRIGGER_INACTIVE AS INATIVO FROM RDB$TRIGGERS"
                                      " WHERE RDB$TRIGGER_NAME = 'CONTA_SOMA_AIUD'"));
        q.execute();
        if (!q.next())
            falhas << QStringLiteral("Gatilho CONTA_SOMA_AIUD ausente");
        else if (q.asInt(QStringLiteral("INATIVO")) != 0)
            falhas << QStringLiteral("Gatilho CONTA_SOMA_AIUD inativo");
    }
    // For each level: kept rows, plus deltas mapped to the level's key, plus the negated recount.
    // A group that does not net to zero in some column is a difference between the kept sums and
    // CONTA.
    for (const Nivel& nivel : niveis()) {
        const QStringList chave = colunasChave(nivel);
        QStringList selDeltas;
        for (int i = 0; i < nivel.chave.size(); ++i)
            selDeltas << QStringLiteral("%1 AS %2").arg(nivel.expressao.at(i), nivel.chave.at(i));
        const QString juntas = chave.join(QStringLiteral(", "));
        const QString sql =
            QStringLiteral("SELECT %1, SUM(VALOR) AS VALOR, SUM(FINO) AS FINO, SUM(BRUTO) AS BRUTO,"
                           " SUM(LINHAS) AS LINHAS FROM ("
                           "SELECT %1, VALOR, FINO, BRUTO, CAST(LINHAS AS BIGINT) AS LINHAS FROM %2"
                           " UNION ALL SELECT %3, %4, VALOR, FINO, BRUTO, CAST(LINHAS AS BIGINT) FROM CONTA_SOMA_DELTA"
                           " UNION ALL %5) X GROUP BY %1"
                           " HAVING SUM(VALOR) <> 0 OR SUM(FINO) <> 0 OR SUM(BRUTO) <> 0 OR SUM(LINHAS) <> 0")
                .arg(juntas, nivel.tabela, selDeltas.join(QStringLiteral(", ")), Dims, recontagem(nivel, true));
        db::Query q(t, sql);
        q.execute();
        while (q.next()) {
            QStringList partes;
            for (const QString& c : chave)
                partes << c + QLatin1Char('=') + (q.isNull(c) ? QStringLiteral("NULL") : db::textoDe(q.value(c)));
            falhas << QStringLiteral("%1 difere da recontagem em %2: valor %3, fino %4, bruto %5, linhas %6")
                          .arg(nivel.tabela, partes.join(QStringLiteral(" ")),
                               q.asDecimal(QStringLiteral("VALOR")).toString(),
                               q.asDecimal(QStringLiteral("FINO")).toString(),
                               q.asDecimal(QStringLiteral("BRUTO")).toString())
                          .arg(q.asInt(QStringLiteral("LINHAS")));
        }
    }
    t.rollback();
    return falhas;
}

// The number of delta rows not yet folded, counted on the caller's transaction, which is started
// when inactive. COUNT always yields one row.
qint64 DeltasPendentes(db::Transaction& t) {
    if (!t.isActive())
        t.start();
    db::Query q(t, QStringLiteral("SELECT COUNT(*) AS N FROM CONTA_SOMA_DELTA"));
    q.execute();
    const qint64 n = q.next() ? q.asInt(QStringLiteral("N")) : 0;
    q.close();
    return n;
}
