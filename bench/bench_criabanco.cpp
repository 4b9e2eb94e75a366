// A new installation's database: the time the program takes to create the local database from the
// baseline schema (what a first start waits for), next to running the same baseline script with
// isql-fb on an empty file, and next to the script run one committed statement at a time.
//
// Usage: bench_criabanco [runs=5]
// Each run works on a new file in a temporary folder, created with the engine's defaults (forced
// writes on), as the program does; each figure is the median of the runs and includes creating the
// empty file and dropping it afterwards.

#include "razao.h"

#include "core/configuracao.h"
#include "core/db/database.h"
#include "core/db/script.h"
#include "core/schema/esquema.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int vezes = argc > 1 ? std::max(1, QString::fromLatin1(argv[1]).toInt()) : 5;
    db::prepareClientLibrary();
    QTemporaryDir pasta;
    if (!pasta.isValid())
        return 1;
    int n = 0;
    auto novoArquivo = [&] { return pasta.filePath(QStringLiteral("base%1.fdb").arg(++n)); };
    auto apaga = [](const QString& arquivo) {
        db::ConnectionParams p;
        p.database = arquivo;
        db::Connection c;
        c.open(p);
        c.drop();
    };

    // What the program runs at a first start.
    const double programa = razao::medianaDe(vezes, [&] {
        ConfiguracaoBanco cfg;
        cfg.embutido = true;
        cfg.params.database = novoArquivo();
        {
            db::Connection c;
            AbreBancoConfigurado(c, cfg);
        }
        apaga(cfg.params.database);
    });
    razao::mede(QStringLiteral("criacao_programa"), programa, "ms");

    // The same script, one statement per committed transaction (the way it ran before).
    const double umAUm = razao::medianaDe(vezes, [&] {
        db::ConnectionParams p;
        p.database = novoArquivo();
        db::Connection c;
        c.create(p);
        db::executaScript(c, esquema::baselineSql());
        c.drop();
    });
    razao::mede(QStringLiteral("criacao_comando_a_comando"), umAUm, "ms");

    // isql-fb on an empty file with the same script (its own defaults: a commit after each
    // definition).
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty()) {
        razao::saida() << "isql-fb: not found\n";
        return 0;
    }
    const QString script = pasta.filePath(QStringLiteral("baseline.sql"));
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(esquema::baselineSql().toUtf8());
    }
    bool falhou = false;
    const double isqlVazio = razao::medianaDe(vezes, [&] {
        db::ConnectionParams p;
        p.database = novoArquivo();
        {
            db::Connection c;
            c.create(p);
        }
        QProcess proc;
        proc.start(isql, {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"),
                          QStringLiteral("SYSDBA"), p.database, QStringLiteral("-i"), script});
        proc.waitForFinished(-1);
        if (proc.exitCode() != 0) {
            falhou = true;
            razao::saida() << proc.readAllStandardError();
        }
        apaga(p.database);
    });
    razao::mede(QStringLiteral("isql_script_em_arquivo_vazio"), isqlVazio, "ms");
    return falhou ? 1 : 0;
}
