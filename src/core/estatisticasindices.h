#pragma once
// Index statistics. Firebird computes an index's selectivity when the index is made and never
// again on its own; indexes made on an empty table (every fresh database, every upgrade step)
// keep a selectivity of 0 and the optimizer picks slow plans once the ledger grows.
// RecalculaEstatisticasIndices recomputes them; the program runs it at start-up, on a worker
// thread, when the last run on that database is more than a day old, and the upgrade runs it
// after its steps.

#include "core/db/database.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>

class QThread;

// Recomputes the statistics of every active index of the user tables (SET STATISTICS INDEX), each
// in its own short transaction on `con`. Returns how many indexes were recomputed. Errors are
// raised (db::Error); indexes already done stay done.
int RecalculaEstatisticasIndices(db::Connection& con);
// The same on a connection of its own, opened with `p` and closed at the end.
int RecalculaEstatisticasIndices(const db::ConnectionParams& p);

// The record of the last runs: an INI file of the workstation (section [ESTATISTICASINDICES],
// one key per database: host, port and path) holding the moment of the last run.
QString ChaveBancoEstatisticas(const db::ConnectionParams& p);
// True when the record holds no run for the database, or one older than a day before `agora`
// (a moment in the future counts as no run).
bool EstatisticasIndicesVencidas(const QString& arquivoControle, const db::ConnectionParams& p,
                                 const QDateTime& agora = QDateTime::currentDateTime());
void RegistraEstatisticasIndices(const QString& arquivoControle, const db::ConnectionParams& p,
                                 const QDateTime& momento = QDateTime::currentDateTime());

// The start-up run: RecalculaEstatisticasIndices on a worker thread, on a connection of its own,
// when EstatisticasIndicesVencidas; the run is recorded when it ends well. A failure is logged,
// never shown (it costs the user nothing but speed). The destructor waits for the worker.
class TarefaEstatisticasIndices : public QObject {
    Q_OBJECT

public:
    explicit TarefaEstatisticasIndices(QObject* parent = nullptr);
    ~TarefaEstatisticasIndices() override;

    // Starts the worker when the last run is due; false (nothing started) otherwise.
    bool inicia(const db::ConnectionParams& p, const QString& arquivoControle,
                const QDateTime& agora = QDateTime::currentDateTime());
    // Waits for the worker to end (at once when none runs).
    void aguarda();

signals:
    // From the worker thread when it ends: the indexes recomputed, or -1 and the error text.
    void terminou(int indices, const QString& erro);

private:
    std::unique_ptr<QThread> thread_;
};
