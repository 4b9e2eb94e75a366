// The program ends cleanly when the system asks it to (logout, shutdown, Ctrl+C, a closed terminal):
// started as a user starts it, on a local database of its own, it leaves with code 0 within a few
// seconds of the signal and lets go of the database file, which another process can then open.

#include "core/db/database.h"
#include "core/db/script.h"
#include "core/schema/esquema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// True when the process `pid` holds `arquivo` open.
bool processoAbriu(qint64 pid, const QString& arquivo) {
    const QString alvo = QFileInfo(arquivo).canonicalFilePath();
    if (alvo.isEmpty())
        return false;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == alvo)
            return true;
    return false;
}

// The processor time the process `pid` used so far (clock ticks), -1 when unknown.
qint64 tempoDeProcessador(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray linha = f.readAll();
    // The fields after the command name (which may hold blanks) start after its ")".
    const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
    if (campos.size() < 13)
        return -1;
    return campos.at(11).toLongLong() + campos.at(12).toLongLong(); // utime + stime
}

} // namespace

class TstEncerramento : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sinal_data();
    void sinal();

private:
    QTemporaryDir modelo_;
    QString base_; // a database made from the baseline, copied into each program folder
};

void TstEncerramento::initTestCase() {
    QVERIFY(modelo_.isValid());
    base_ = modelo_.filePath("Dados.FDB");
    db::ConnectionParams p;
    p.database = base_;
    db::CreateParams c;
    c.forcedWrites = false;
    db::Connection con;
    con.create(p, c);
    db::executaScriptAgrupado(con, esquema::baselineSql());
}

void TstEncerramento::sinal_data() {
    QTest::addColumn<int>("sinal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TstEncerramento::sinal() {
    QFETCH(int, sinal);
    const QString bin = qEnvironmentVariable("TARVO_BIN_DIR");
    const QString programa = bin + QStringLiteral("/TarvoPDV");
    if (!QFileInfo::exists(programa))
        QSKIP("the program is not built");

    // A program folder of its own: the program, its default settings and a local database.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    QVERIFY(QFile::copy(programa, pasta.filePath("TarvoPDV")));
    QVERIFY(QFile::copy(bin + QStringLiteral("/Padroes.ini"), pasta.filePath("Padroes.ini")));
    {
        QFile conf(pasta.filePath("ConfLocais.ini"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[BASEDADOS]\r\nIP=\r\nBASE=Dados.FDB\r\n");
    }
    const QString base = pasta.filePath("Dados.FDB");
    QVERIFY(QFile::copy(base_, base));

    QProcess p;
    p.setWorkingDirectory(pasta.path());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(pasta.filePath("TarvoPDV"), {});
    QVERIFY(p.waitForStarted());

    // Running: the database was made and is held open.
    QElapsedTimer espera;
    espera.start();
    while (!processoAbriu(p.processId(), base) && espera.elapsed() < 60000 &&
           p.state() == QProcess::Running)
        QTest::qWait(50);
    QVERIFY2(processoAbriu(p.processId(), base), "the program never opened its database");
    // The start-up is over when the program sits idle in its event loop.
    qint64 antes = tempoDeProcessador(p.processId());
    int paradas = 0;
    while (paradas < 3 && espera.elapsed() < 60000 && p.state() == QProcess::Running) {
        QTest::qWait(300);
        const qint64 agora = tempoDeProcessador(p.processId());
        paradas = agora == antes ? paradas + 1 : 0;
        antes = agora;
    }
    QCOMPARE(p.state(), QProcess::Running);

    QElapsedTimer relogio;
    relogio.start();
    QCOMPARE(::kill(pid_t(p.processId()), sinal), 0);
    const bool terminou = p.waitForFinished(8000);
    if (!terminou) {
        p.kill();
        p.waitForFinished();
    }
    QVERIFY2(terminou, "the program did not end");
    QVERIFY2(relogio.elapsed() < 5000, qPrintable(QString::number(relogio.elapsed())));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);

    // The file was let go: another process opens it and reads it.
    db::Connection c;
    db::ConnectionParams params;
    params.database = base;
    c.open(params);
    db::Transaction t(c);
    db::Query q(t, QStringLiteral("select versaodb from configuracoes"));
    q.execute();
    QVERIFY(q.next());
    QCOMPARE(q.asInt("VERSAODB"), qint64(59));
}

QTEST_GUILESS_MAIN(TstEncerramento)

#include "tst_encerramento.moc"
