// Index statistics: recomputed for every user index (selectivity no longer 0 once the table has
// rows), and run at start-up only when the last run on that database is more than a day old.

#include "core/estatisticasindices.h"
#include "support/testdatabase.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// RDB$STATISTICS is a FLOAT.
float selectividade(db::Connection& c, const QString& indice) {
    db::Transaction t(c);
    db::Query q(t, "select rdb$statistics as s from rdb$indices where rdb$index_name = :n");
    q.bind("n", indice);
    q.execute();
    if (!q.next())
        return -1;
    const db::Value v = q.value("S");
    q.close();
    return float(std::get<double>(v));
}

} // namespace

class TstEstatisticasIndices : public QObject {
    Q_OBJECT

private slots:
    void recalculaTodosOsIndices();
    void vencimento_data();
    void vencimento();
    void tarefaNoInicio();
};

void TstEstatisticasIndices::recalculaTodosOsIndices() {
    TestDatabase base;
    // The baseline's indexes were made on empty tables.
    for (int i = 1; i <= 50; ++i)
        base.executa(QString("insert into conta (codempresa, idconta, codigo, tipo1, valor, fino, data)"
                             " values ('1', '%1', '%2', 'C', 1, 0, '2024-01-01')")
                         .arg(i)
                         .arg(i % 5));
    QCOMPARE(selectividade(base.conexao(), "CONTA_IDX_EXTRATO"), 0.0f);
    QCOMPARE(selectividade(base.conexao(), "PK_CONTA"), 0.0f);

    const int n = RecalculaEstatisticasIndices(base.params());
    QVERIFY(n > 20);
    // Selectivity is 1 / distinct keys: 5 accounts of one company on one day, 50 distinct keys.
    QCOMPARE(selectividade(base.conexao(), "CONTA_IDX_EXTRATO"), 0.2f);
    QCOMPARE(selectividade(base.conexao(), "PK_CONTA"), 0.02f);
    QCOMPARE(selectividade(base.conexao(), "CONTA_IDX_CONSOLIDADO"), 0.2f);
}

void TstEstatisticasIndices::vencimento_data() {
    QTest::addColumn<QString>("gravado"); // empty: nothing recorded
    QTest::addColumn<bool>("vencida");
    QTest::newRow("nunca rodou") << "" << true;
    QTest::newRow("ha uma hora") << "2024-03-06T13:00:00" << false;
    QTest::newRow("ha 23h59") << "2024-03-05T14:01:00" << false;
    QTest::newRow("ha um dia") << "2024-03-05T14:00:00" << true;
    QTest::newRow("no futuro") << "2024-03-07T14:00:00" << true;
    QTest::newRow("ilegivel") << "ontem" << true;
}

void TstEstatisticasIndices::vencimento() {
    QFETCH(QString, gravado);
    QFETCH(bool, vencida);
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("estat.ini");
    db::ConnectionParams p;
    p.database = "/dados/base.fdb";
    db::ConnectionParams outra = p;
    outra.database = "/dados/outra.fdb";
    const QDateTime agora(QDate(2024, 3, 6), QTime(14, 0));
    if (!gravado.isEmpty()) {
        RegistraEstatisticasIndices(arquivo, p, QDateTime::fromString(gravado, Qt::ISODate));
        if (!QDateTime::fromString(gravado, Qt::ISODate).isValid()) {
            // A value no one can read: written by hand.
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[ESTATISTICASINDICES]\nlocal|/dados/base.fdb=ontem\n");
        }
    }
    QCOMPARE(EstatisticasIndicesVencidas(arquivo, p, agora), vencida);
    // Each database has its own record.
    QVERIFY(EstatisticasIndicesVencidas(arquivo, outra, agora));
}

void TstEstatisticasIndices::tarefaNoInicio() {
    TestDatabase base;
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("estat.ini");
    TarefaEstatisticasIndices tarefa;
    QSignalSpy fim(&tarefa, &TarefaEstatisticasIndices::terminou);
    QVERIFY(tarefa.inicia(base.params(), arquivo));
    tarefa.aguarda();
    QCOMPARE(fim.size(), 1);
    QVERIFY(fim.first().at(0).toInt() > 20);
    QVERIFY(!EstatisticasIndicesVencidas(arquivo, base.params()));
    // Done today: the next start-up does not run it again.
    QVERIFY(!tarefa.inicia(base.params(), arquivo));
    // A database that cannot be opened: the failure is reported by the signal, nothing recorded.
    db::ConnectionParams errada = base.params();
    errada.database = dir.filePath("nao-existe.fdb");
    QVERIFY(tarefa.inicia(errada, arquivo));
    tarefa.aguarda();
    QCOMPARE(fim.size(), 2);
    QCOMPARE(fim.last().at(0).toInt(), -1);
    QVERIFY(EstatisticasIndicesVencidas(arquivo, errada));
}

QTEST_GUILESS_MAIN(TstEstatisticasIndices)
#include "tst_estatisticasindices.moc"
