/*
 * Recomputes the index selectivity of a database's user tables and records, per workstation and
 * per database, when that was last done, so a background task can repeat it at most once a day.
 * RecalculaEstatisticasIndices first lists the active non-system indexes in a read-only
 * transaction and then issues one SET STATISTICS INDEX per name; the overload taking parameters
 * opens and closes a connection around it. EstatisticasIndicesVencidas and
 * RegistraEstatisticasIndices read and write the same INI key, built by ChaveBancoEstatisticas.
 * TarefaEstatisticasIndices checks that record, then runs the recompute and the record on a
 * QThread and emits terminou from that thread.
 */
#include "core/estatisticasindices.h"

#include "core/inifile.h"

#include <QStringList>
#include <QThread>

namespace {

// One section name shared by the reader and the writer, so both address the same INI entries.
const QString Secao = QStringLiteral("ESTATISTICASINDICES");

// An identifier of the catalogue as a quoted SQL name.
QString nomeSql(const QString& nome) {
    // QString::replace works in place and the parameter is const, so a copy is edited. Doubling
    // each '"' keeps a name like a"b as the single identifier "a""b".
    QString n = nome;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

int RecalculaEstatisticasIndices(db::Connection& con) {
    // The names are collected first so the catalogue transaction is committed before any
    // statistics statement runs.
    QStringList indices;
    {
        db::Transaction t(con, {.readOnly = true});
        // trim drops the blank padding of the catalogue name, which would otherwise end up inside
        // the quoted identifier; coalesce makes a null flag count as 0.
        db::Query q(t, QStringLiteral("select trim(rdb$index_name) as nome from rdb$indices "
                                      "where coalesce(rdb$system_flag, 0) = 0 "
                                      "and coalesce(rdb$index_inactive, 0) = 0 "
                                      "order by rdb$relation_name, rdb$index_name"));
        q.execute();
        while (q.next())
            indices << q.asString("NOME");
        t.commit();
    }
    // A failing statement throws out of the loop: indexes already done keep their new statistics,
    // and no count is returned.
    for (const QString& indice : indices)
        con.executeImmediate(QStringLiteral("SET STATISTICS INDEX ") + nomeSql(indice));
    // Every listed name was executed by now, because any failure throws earlier.
    return int(indices.size());
}

int RecalculaEstatisticasIndices(const db::ConnectionParams& p) {
    db::Connection con;
    con.open(p);
    const int n = RecalculaEstatisticasIndices(con);
    con.close();
    return n;
}

QString ChaveBancoEstatisticas(const db::ConnectionParams& p) {
    // Example: host "srv", port 3050, database "/dados/x.fdb" gives "srv:3050|/dados/x.fdb"; an
    // empty host gives "local|/dados/x.fdb".
    QString chave = p.host.isEmpty() ? QStringLiteral("local") : p.host + QLatin1Char(':') + QString::number(p.port);
    chave += QLatin1Char('|') + p.database;
    // A key of the INI file holds no '=' and no line break.
    chave.replace(QLatin1Char('='), QLatin1Char('_')).replace(QLatin1Char('\n'), QLatin1Char('_'));
    return chave.replace(QLatin1Char('\r'), QLatin1Char('_'));
}

bool EstatisticasIndicesVencidas(const QString& arquivoControle, const db::ConnectionParams& p,
                                 const QDateTime& agora) {
    const IniFile ini(arquivoControle);
    // A missing key or unparsable text gives an invalid QDateTime, which counts as due.
    const QDateTime ultima =
        QDateTime::fromString(ini.leTexto(Secao, ChaveBancoEstatisticas(p)), Qt::ISODate);
    if (!ultima.isValid() || ultima > agora)
        return true;
    // Example: last run yesterday at 10:00, now 09:59 gives 86340 s, not due; at 10:00 it is 86400
    // s, due.
    return ultima.secsTo(agora) >= 24 * 60 * 60;
}

void RegistraEstatisticasIndices(const QString& arquivoControle, const db::ConnectionParams& p,
                                 const QDateTime& momento) {
    IniFile ini(arquivoControle);
    ini.gravaTexto(Secao, ChaveBancoEstatisticas(p), momento.toString(Qt::ISODate));
    // A failed save only warns; the next start finds the run still due and recomputes again.
    if (!ini.salva())
        qWarning("Não foi possível gravar %s", qUtf8Printable(arquivoControle));
}

TarefaEstatisticasIndices::TarefaEstatisticasIndices(QObject* parent) : QObject(parent) {}

TarefaEstatisticasIndices::~TarefaEstatisticasIndices() {
    // Destroying a QThread while it still runs is a fatal error in Qt, and the worker emits
    // through this object, so the destructor blocks until it ends.
    aguarda();
}

bool TarefaEstatisticasIndices::inicia(const db::ConnectionParams& p, const QString& arquivoControle,
                                       const QDateTime& agora) {
    if (thread_ && thread_->isRunning())
        return false;
    if (!EstatisticasIndicesVencidas(arquivoControle, p, agora))
        return false;
    // reset destroys the previous thread, which has already finished. p and arquivoControle are
    // captured by value, because the caller's references may no longer exist when the worker runs.
    thread_.reset(QThread::create([this, p, arquivoControle] {
        try {
            const int n = RecalculaEstatisticasIndices(p);
            // The run is recorded only after a success, so a failure leaves it due at the next
            // start.
            RegistraEstatisticasIndices(arquivoControle, p);
            // Emitted on the worker thread; with the default connection type, receivers living in
            // other threads get the call queued.
            emit terminou(n, {});
        } catch (const std::exception& e) {
            // A db::Error carries its own message(); any other exception falls back to what().
            const QString texto = dynamic_cast<const db::Error*>(&e)
                                      ? static_cast<const db::Error&>(e).message()
                                      : QString::fromUtf8(e.what());
            qWarning("Estatísticas dos índices não recalculadas: %s", qUtf8Printable(texto));
            emit terminou(-1, texto);
        }
    }));
    thread_->start(QThread::LowestPriority);
    return true;
}

void TarefaEstatisticasIndices::aguarda() {
    // With no thread ever created this returns at once; wait also returns at once on a thread that
    // has finished.
    if (thread_)
        thread_->wait();
}
