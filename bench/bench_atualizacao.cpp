// Upgrade of a first-version database with the shared generated ledger (razao.h, first-version
// columns) to the current version: time per
// step and in total, against isql-fb running the same statements (each committed) on a copy of
// the same file, and the process's peak memory before and after (no ledger rows are read into
// the program, so it stays flat).
//
// Usage: bench_atualizacao [postings=1000000]   (needs TARVO_SOURCE_DIR or the source tree
// above the current folder for tests/core/data/versao1.sql, and isql-fb on the PATH)

#include "core/db/database.h"
#include "core/db/script.h"
#include "core/schema/atualizacaobd.h"
#include "razao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

long picoMemoriaKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

QString scriptVersao1() {
    for (const QString& raiz : {qEnvironmentVariable("TARVO_SOURCE_DIR"), QStringLiteral(".."), QStringLiteral("../..")}) {
        QFile f(raiz + QStringLiteral("/tests/core/data/versao1.sql"));
        if (!raiz.isEmpty() && f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    const QString script = scriptVersao1();
    if (script.isEmpty()) {
        std::fprintf(stderr, "tests/core/data/versao1.sql not found (set TARVO_SOURCE_DIR)\n");
        return 1;
    }
    QTemporaryDir dir;
    db::ConnectionParams a, b;
    a.database = dir.filePath("programa.fdb");
    b.database = dir.filePath("isql.fdb");
    {
        db::Connection c;
        db::CreateParams cp;
        cp.forcedWrites = false;
        c.create(a, cp);
        db::executaScript(c, script);
        razao::Opcoes o;
        o.total = int(n);
        o.lancamentosMovimentada = int(n / 20);
        o.primeiraVersao = true;
        o.prefixoId = QStringLiteral("B");
        const razao::Resultado r = razao::GeraRazao(c, o);
        std::printf("generated %d postings in %.1f s\n", r.lancamentos, r.msInsercao / 1000.0);
        std::fflush(stdout);
        c.close();
    }
    if (!QFile::copy(a.database, b.database)) {
        std::fprintf(stderr, "copy failed\n");
        return 1;
    }

    const long memAntes = picoMemoriaKb();
    QStringList comandos;
    std::vector<std::pair<int, double>> tempos;
    QElapsedTimer total;
    {
        db::Connection c;
        c.open(a);
        AtualizadorBD at(c, dir.path());
        at.aoExecutar = [&](const QString& sql) { comandos << sql; };
        for (auto& [numero, passo] : at.passos) {
            auto original = passo;
            passo = [&tempos, numero, original](AtualizadorBD& x) {
                QElapsedTimer t;
                t.start();
                original(x);
                tempos.emplace_back(numero, t.nsecsElapsed() / 1e9);
            };
        }
        total.start();
        at.AtualizaBancoDados();
        c.close();
    }
    const double segundos = total.nsecsElapsed() / 1e9;
    const long memDepois = picoMemoriaKb();

    QFile f(dir.filePath("comandos.sql"));
    f.open(QIODevice::WriteOnly);
    f.write("SET TERM ^ ;\n");
    for (const QString& s : comandos)
        f.write((s + QStringLiteral("^\nCOMMIT^\n")).toUtf8());
    f.close();
    QElapsedTimer ti;
    ti.start();
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q"),
                                            QStringLiteral("-i"), f.fileName(), b.database});
    isql.waitForFinished(-1);
    const double segundosIsql = ti.nsecsElapsed() / 1e9;

    std::printf("step  seconds\n");
    for (const auto& [numero, s] : tempos)
        if (s >= 0.05)
            std::printf("%4d  %8.2f\n", numero, s);
    std::printf("statements: %lld\n", static_cast<long long>(comandos.size()));
    std::printf("program: %.2f s   isql-fb: %.2f s   ratio: %.2f\n", segundos, segundosIsql, segundos / segundosIsql);
    std::printf("peak memory: %ld KB before, %ld KB after the upgrade\n", memAntes, memDepois);
    // A file much larger on the program's side means record versions the engine could not collect
    // while the upgrade ran.
    std::printf("database file after the upgrade: program %.0f MB, isql-fb %.0f MB\n",
                QFileInfo(a.database).size() / 1048576.0, QFileInfo(b.database).size() / 1048576.0);
    return 0;
}
