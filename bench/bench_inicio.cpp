// Start-up time: from the process start to the login window on a database at the current schema
// version holding a large ledger (the schema upgrade's fixed pause left out), and the ledger rows
// the whole start-up reads (none: no start-up statement touches CONTA).
//
// Usage: bench_inicio [postings=1000000] [runs=5]
// The program folder and its database are made once; each run starts this program again as a
// new process (offscreen) that goes through the real start-up screens up to the login window,
// then on as a logged ADMIN to the main window.

#include "inicioatelogin.h"
#include "razao.h"

#include "core/db/database.h"
#include "core/inicio.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/login.h"
#include "core/senhas.h"
#include "shell/inicioprincipal.h"
#include "shell/uprincipal.h"
#include "shell/usenha.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Counts the CONTA rows this connection has read so far, sequential plus indexed, from Firebird's
// monitoring tables; stat group 1 is the attachment level, so only this connection's reads are
// counted, and coalesce gives 0 when no statistics row exists.
qint64 leiturasRazao(db::Connection& con) {
    db::Transaction t(con, {.readOnly = true});
    db::Query q(t, QStringLiteral(
                       "select coalesce(sum(r.mon$record_seq_reads + r.mon$record_idx_reads), 0) as n "
                       "from mon$table_stats ts join mon$record_stats r on r.mon$stat_id = ts.mon$record_stat_id "
                       "where ts.mon$table_name = 'CONTA' and ts.mon$stat_group = 1"));
    q.execute();
    q.next();
    // Firebird upper-cases the unquoted alias n, so the column is read as "N".
    return q.asString(QStringLiteral("N")).toLongLong();
}

} // namespace

int main(int argc, char** argv) {
    // Child mode: the parent starts this same program with --inicio and the folder, and the
    // callback's LEITURAS line is what the parent parses from the child's output.
    if (argc > 2 && QByteArray(argv[1]) == "--inicio") {
        const int r = benchinicio::filho(argc, argv, QString::fromLocal8Bit(argv[2]), [](TDM& dm) {
            std::printf("LEITURAS %lld\n", static_cast<long long>(leiturasRazao(dm.Con)));
            // Flushed at once because stdout is a pipe to the parent, which reads the output while
            // the child is still running.
            std::fflush(stdout);
        });
        if (r != 0)
            std::printf("FALHOU\n");
        return r;
    }

    QCoreApplication app(argc, argv);
    // atol does no checking, so a non-numeric argument generates 0 postings.
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    // Clamped so that there is at least one run.
    const int execucoes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("Dados.FDB"));
    {
        db::ConnectionParams p;
        p.database = base;
        db::Connection c;
        razao::CriaBase(c, p);
        QElapsedTimer t;
        t.start();
        // Generates all n postings in one server-side statement; for I = 5: IDCONTA 'B5', five
        // days after the base date, CODIGO 5, TIPO1 'D' (5 mod 2 = 1), TIPO2 'R' (5 mod 3 = 2),
        // VALOR 0.05.
        c.executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
            "INSERT INTO CONTA (CODEMPRESA, IDCONTA, DATA, CODIGO, TIPO1, TIPO2, TIPO3, TIPO4, VALOR, MIL, BRUTO, "
            "FINO, TEOR, HISTORICO) VALUES ('1', 'B' || :I, DATEADD(MOD(:I, 2000) DAY TO DATE '2018-01-01'), "
            "MOD(:I, 700), IIF(MOD(:I, 2) = 0, 'C', 'D'), IIF(MOD(:I, 3) = 0, 'O', 'R'), 'C', 'C', "
            "MOD(:I, 100000) / 100.0, 310.5, MOD(:I, 997) / 10.0, MOD(:I, 991) / 10.0, 91.25, "
            "'HISTORICO ' || MOD(:I, 300)); I = I + 1; END END")
                               .arg(n));
        c.executeImmediate(QStringLiteral(
            "INSERT INTO EMPRESA (CODEMPRESA, FANTASIA, RAZAO, CNPJ) VALUES ('1', 'BENCH', 'Bench Ltda', "
            "'11222333000181')"));
        // The ADMIN user of company 1 that the child logs in as.
        c.executeImmediate(QStringLiteral(
            "INSERT INTO USUARIO (CODEMPRESA, CODUSUARIO, USUARIO, ATIVO) VALUES ('1', '1', 'ADMIN', 'S')"));
        std::printf("generated %ld postings in %.1f s\n", n, t.elapsed() / 1000.0);
        // Closed before any child starts, so each child opens the database without this connection
        // still attached.
        c.close();
    }
    {
        QFile conf(dir.filePath(QStringLiteral("ConfLocais.ini")));
        conf.open(QIODevice::WriteOnly);
        // The file is written and closed when the block ends; BASE is a bare file name, and the
        // child is given this same folder.
        conf.write("[BASEDADOS]\nIP=\nBASE=Dados.FDB\nCOPIARLAYOUTS=N\n");
    }

    std::vector<double> tempos;
    for (int i = 0; i < execucoes; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the start-up windows be created without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer t;
        t.start();
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--inicio"), dir.path() + u'/'});
        double ms = -1;
        QByteArray saida;
        // Polls every 50 ms and collects the output; the first time "LOGIN\n" appears gives the
        // time from process start to the login window, and the loop runs on until the child has
        // ended and its pipe is empty.
        while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
            p.waitForReadyRead(50);
            saida += p.readAll();
            if (ms < 0 && saida.contains("LOGIN\n"))
                ms = t.nsecsElapsed() / 1e6;
            if (p.state() == QProcess::NotRunning && p.bytesAvailable() == 0)
                break;
        }
        p.waitForFinished(-1);
        saida += p.readAll();
        const int k = saida.indexOf("LEITURAS ");
        // The offset 9 skips "LEITURAS " and the rest of that line is kept; "?" means the child
        // never printed the count.
        const QByteArray leituras = k >= 0 ? saida.mid(k + 9).split('\n').first() : QByteArray("?");
        std::printf("run %d: login window after %.0f ms; ledger rows read by the start-up: %s%s\n", i + 1, ms,
                    leituras.constData(), p.exitCode() == 0 ? "" : " (start-up failed)");
        // A run that never reached the login window prints -1 ms and is left out of the
        // statistics.
        if (ms >= 0)
            tempos.push_back(ms);
    }
    if (!tempos.empty()) {
        std::sort(tempos.begin(), tempos.end());
        // For an even count this takes the upper middle value, e.g. with 4 runs it is index 2, the
        // third fastest.
        std::printf("median %.0f ms, best %.0f ms (target under 1500 ms)\n", tempos[tempos.size() / 2], tempos.front());
    }
    return 0;
}
