// "Back-Up" and "Procurar atualizações": gbak's argument list without the password (which goes in
// its environment), a missing gbak, the backup inside the program of a database held open (restored
// by gbak and compared), stopping it, and the update launcher present and missing.

#include "core/db/database.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/backupatualizacao.h"
#include "shell/direitos.h"
#include "shell/uprincipal.h"
#include "support/scriptedmensagens.h"
#include "support/servidorfirebird.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The permission bits of a file ("600"), as the system stores them.
QString modo(const QString& arquivo) {
    struct stat st {};
    // A missing file yields "ausente", so the comparison fails with a readable value.
    if (::stat(QFile::encodeName(arquivo).constData(), &st) != 0)
        return QStringLiteral("ausente");
    // Masking with 0777 drops the file-type bits, and base 8 turns mode 0600 into "600".
    return QString::number(st.st_mode & 0777, 8);
}

// Records each launch instead of starting a process. It returns falha, where an empty string is
// the success seen by the code under test and any other text is the reason shown to the user.
class LancadorGravador final : public LancadorProgramas {
public:
    struct Chamada {
        QString programa;
        QStringList argumentos;
        QProcessEnvironment ambiente;
    };
    QList<Chamada> chamadas;
    QString falha;
    QString inicia(const QString& programa, const QStringList& argumentos, const QProcessEnvironment& ambiente) override {
        chamadas.append({programa, argumentos, ambiente});
        return falha;
    }
};

// Counts a table's rows in a transaction of its own, committed before returning. The count is read
// through the alias N.
int conta(db::Connection& c, const QString& tabela) {
    db::Transaction t(c);
    db::Query q(t, "select count(*) as n from " + tabela);
    q.execute();
    q.next();
    const int n = int(q.asInt("N"));
    t.commit();
    return n;
}

} // namespace

class TstBackupAtualizacao : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void gbakSemSenhaNaLinhaDeComando();
    void semGbak();
    void backupEmbutidoRestaurado();
    void backupGbakSoDoDono();
    void encerrarNaoDeixaArquivoIncompleto();
    void avisoAoTerminar();
    void atualizadorPresente();
    void atualizadorAusente();

private:
    // One folder serves the whole case as PastaSistema, so each file written in it is visible to
    // later tests unless removed.
    QTemporaryDir pasta_;
    ScriptedMensagens msg_;
    LancadorGravador lancador_;
    // Installs msg_ as the message sink while it exists. cleanup resets it.
    std::unique_ptr<MensagensInstaladas> instaladas_;
    // Tests rewrite PATH to control where gbak is found, so the original value is saved here and
    // restored in cleanup.
    QByteArray pathAnterior_;
};

void TstBackupAtualizacao::init() {
    QVERIFY(pasta_.isValid());
    instalaLancadorProgramas(&lancador_);
    instaladas_ = std::make_unique<MensagensInstaladas>(msg_);
    lancador_.chamadas.clear();
    lancador_.falha.clear();
    msg_.limpa();
    sessao().limpa();
    sessao().PastaSistema = pasta_.path() + "/";
    // atualizadorPresente leaves TarvoPro in the shared folder. Removing it keeps
    // atualizadorAusente from finding it.
    QFile::remove(pasta_.path() + "/TarvoPro");
    pathAnterior_ = qgetenv("PATH");
}

void TstBackupAtualizacao::cleanup() {
    // Running backups are stopped first so none of them outlives the test.
    EncerraBackups();
    // Backup callbacks capture the finished test's locals by reference, so they are dropped before
    // those locals go away.
    DefineAvisoBackup({});
    qputenv("PATH", pathAnterior_);
    instalaLancadorProgramas(nullptr);
    instaladas_.reset();
    sessao().limpa();
    TFprincipal::limpaRegistros();
}

void TstBackupAtualizacao::gbakSemSenhaNaLinhaDeComando() {
    QDir gbakDir(pasta_.path() + "/bin");
    QVERIFY(gbakDir.mkpath("."));
    // An empty file marked executable, found as gbak by the PATH lookup. The recording launcher
    // never runs it.
    QFile falso(gbakDir.filePath("gbak"));
    QVERIFY(falso.open(QIODevice::WriteOnly));
    falso.close();
    falso.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", gbakDir.path().toLocal8Bit());

    db::ConnectionParams p;
    p.host = "servidor";
    // Port 0 appears in the connection argument as 3050.
    p.port = 0;
    p.database = "/dados/ouro#1.fdb";
    p.user = "SYSDBA";
    // The password holds "#" and a space. It must travel only in ISC_PASSWORD, never in the
    // argument list.
    p.password = "s3#nh a";
    const QDateTime momento(QDate(2024, 3, 5), QTime(14, 30, 15));
    // The moment gives the file names bkp20240305_143015.fbk and .log in the backup folder.
    QVERIFY(ExecutaBackup(p, sessao().PastaSistema, msg_, momento));
    // gbak runs on its own: the user is told where the file and its log go.
    QCOMPARE(msg_.textosMostrados(),
             QStringList{"Back-Up iniciado: o arquivo será gravado em " + pasta_.path() +
                         "/backup/bkp20240305_143015.fbk; o andamento e os erros ficam em " + pasta_.path() +
                         "/backup/bkp20240305_143015.log."});
    QCOMPARE(msg_.ultimo().titulo, QString("Back-Up"));
    msg_.limpa();
    QCOMPARE(lancador_.chamadas.size(), 1);
    const auto& c = lancador_.chamadas.first();
    const QString arquivo = pasta_.path() + "/backup/bkp20240305_143015.fbk";
    QCOMPARE(c.programa, gbakDir.filePath("gbak"));
    QCOMPARE(c.argumentos, (QStringList{"-b", "-v", "-y", pasta_.path() + "/backup/bkp20240305_143015.log", "-user",
                                        "SYSDBA", "servidor/3050:/dados/ouro#1.fdb", arquivo}));
    for (const QString& a : c.argumentos)
        QVERIFY(!a.contains("s3#nh"));
    QCOMPARE(c.ambiente.value("ISC_PASSWORD"), QString("s3#nh a"));
    QVERIFY(QDir(pasta_.path() + "/backup").exists());
    // No parameters file is written, either in the system folder or in the working directory.
    QVERIFY(!QFile::exists(pasta_.path() + "/Parametros_execbkp.txt"));
    QVERIFY(!QFile::exists("Parametros_execbkp.txt"));

    // A port of the connection is kept; a start that fails is shown.
    p.port = 3051;
    lancador_.falha = "sem permissão";
    // With falha set, ExecutaBackup returns false and the reason is shown under "Erro". The
    // connection argument keeps port 3051.
    QVERIFY(!ExecutaBackup(p, sessao().PastaSistema, msg_, momento));
    QCOMPARE(lancador_.chamadas.last().argumentos.at(6), QString("servidor/3051:/dados/ouro#1.fdb"));
    QCOMPARE(msg_.ultimo().titulo, QString("Erro"));
    QCOMPARE(msg_.ultimo().texto, QString("Não foi possível iniciar o back-up: sem permissão"));
}

void TstBackupAtualizacao::semGbak() {
    // PATH points only at the system folder, which has no gbak in it.
    qputenv("PATH", QFile::encodeName(pasta_.path()));
    db::ConnectionParams p;
    p.host = "servidor";
    p.database = "/dados/ouro.fdb";
    QVERIFY(!ExecutaBackup(p, sessao().PastaSistema, msg_));
    QCOMPARE(lancador_.chamadas.size(), 0);
    QCOMPARE(msg_.textosMostrados(), QStringList{"Programa de back-up (gbak) não encontrado."});
    QCOMPARE(msg_.ultimo().titulo, QString("Erro"));
}

void TstBackupAtualizacao::backupEmbutidoRestaurado() {
    TestDatabase base;
    base.executa("insert into pessoas (codempresa, codpessoa, tipo, nome) values ('1', '10', 'C', 'JOSE')");
    base.executa("insert into pessoas (codempresa, codpessoa, tipo, nome) values ('1', '11', 'C', 'ANA')");
    base.executa("insert into conta (codempresa, idconta, codigo, data, tipo1, tipo2, valor, operacao)"
                 " values ('1', '1', '10', '2024-03-01', 'D', 'R', 10.00, 'L')");
    // Held open by this process while the backup runs, as the program's data module holds it.
    db::Transaction aberta(base.conexao());

    QString pronto;
    QString erro;
    int avisos = 0;
    // The callback records the file and error of each finished backup and counts the calls.
    DefineAvisoBackup([&](const QString& a, const QString& e) {
        pronto = a;
        erro = e;
        ++avisos;
    });
    const QDateTime momento(QDate(2024, 3, 5), QTime(9, 0, 0));
    QVERIFY(ExecutaBackup(base.params(), sessao().PastaSistema, msg_, momento));
    // AguardaBackups waits up to 30 s for the backup to end. The callback then arrives through the
    // event loop, hence the further 5 s wait.
    QVERIFY(AguardaBackups(30000));
    QTRY_COMPARE_WITH_TIMEOUT(avisos, 1, 5000);
    QCOMPARE(erro, QString());
    const QString arquivo = pasta_.path() + "/backup/bkp20240305_090000.fbk";
    QCOMPARE(pronto, arquivo);
    QVERIFY(QFile::exists(arquivo));
    // No .tmp file is left beside the finished backup.
    QVERIFY(!QFile::exists(arquivo + ".tmp"));
    QVERIFY(QFile::exists(pasta_.path() + "/backup/bkp20240305_090000.log"));
    // All of the house's data: readable by the owner only.
    QCOMPARE(modo(arquivo), QString("600"));
    QCOMPARE(modo(pasta_.path() + "/backup/bkp20240305_090000.log"), QString("600"));
    // No launch is recorded: this database is backed up inside the program, not by gbak.
    QCOMPARE(lancador_.chamadas.size(), 0);
    QVERIFY(!QFile::exists(pasta_.path() + "/Parametros_execbkp.txt"));
    aberta.rollback();

    const QString gbak = ProgramaGbak();
    if (gbak.isEmpty())
        QSKIP("gbak (firebird3.0-utils) is not installed");
    const QString restaurado = pasta_.path() + "/restaurado.fdb";
    QProcess r;
    // gbak -c creates a new database from the backup file.
    r.start(gbak, {"-c", "-user", "SYSDBA", arquivo, restaurado});
    QVERIFY(r.waitForFinished(60000));
    QVERIFY2(r.exitCode() == 0, r.readAllStandardError().constData());

    db::Connection c;
    db::ConnectionParams p = base.params();
    p.database = restaurado;
    c.open(p);
    // Row counts must match the source in all four tables. PESSOAS must also be 2, so two empty
    // tables cannot pass.
    for (const char* tabela : {"PESSOAS", "CONTA", "SEQUENCIAS", "CONTA_SALDO"})
        QCOMPARE(conta(c, tabela), conta(base.conexao(), tabela));
    QCOMPARE(conta(c, "PESSOAS"), 2);
    // The restored database is dropped so it does not linger in the folder.
    c.drop();
}

// The backup of a server database, by the real gbak started as the program starts it: the backup and
// its log are the owner's only.
void TstBackupAtualizacao::backupGbakSoDoDono() {
    if (!ServidorFirebird::disponivel() || ProgramaGbak().isEmpty())
        QSKIP("servidor Firebird ou gbak não instalado");
    ServidorFirebird servidor;
    const db::ConnectionParams p = servidor.params(servidor.criaBanco("copia.fdb"));
    // Removing the recorder lets the real launcher start gbak.
    instalaLancadorProgramas(nullptr);
    const QDateTime momento(QDate(2024, 3, 5), QTime(10, 0, 0));
    QVERIFY(ExecutaBackup(p, sessao().PastaSistema, msg_, momento));
    const QString arquivo = pasta_.path() + "/backup/bkp20240305_100000.fbk";
    const QString log = pasta_.path() + "/backup/bkp20240305_100000.log";
    // gbak runs on its own, so its log's closing line is the only sign here that it has finished.
    const auto terminou = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("closing file, committing, and finishing");
    };
    QTRY_VERIFY_WITH_TIMEOUT(terminou(), 60000);
    QCOMPARE(modo(arquivo), QString("600"));
    QCOMPARE(modo(log), QString("600"));
}

void TstBackupAtualizacao::encerrarNaoDeixaArquivoIncompleto() {
    TestDatabase base;
    int avisos = 0;
    DefineAvisoBackup([&](const QString&, const QString&) { ++avisos; });
    QVERIFY(ExecutaBackup(base.params(), sessao().PastaSistema, msg_));
    // Stopping the backup at once leaves no backup running and no .tmp file.
    EncerraBackups();
    QCOMPARE(BackupsEmAndamento(), 0);
    const QStringList restos = QDir(pasta_.path() + "/backup").entryList({"*.tmp"}, QDir::Files);
    QCOMPARE(restos, QStringList());
    // Events are processed so a queued notice would have been delivered and counted.
    QCoreApplication::processEvents();
    QCOMPARE(avisos, 0); // the program is leaving: nobody to tell
}

// The backup inside the program says, when it ends, where it wrote the file, or why it failed.
void TstBackupAtualizacao::avisoAoTerminar() {
    // No callback is set, since cleanup cleared it, so the result is reported through msg_.
    TestDatabase base;
    const QDateTime momento(QDate(2024, 3, 5), QTime(9, 30, 0));
    QVERIFY(ExecutaBackup(base.params(), sessao().PastaSistema, msg_, momento));
    QVERIFY(msg_.registros.isEmpty()); // nothing until it ends
    QVERIFY(AguardaBackups(30000));
    QTRY_COMPARE_WITH_TIMEOUT(msg_.registros.size(), 1, 5000);
    const QString arquivo = pasta_.path() + "/backup/bkp20240305_093000.fbk";
    QCOMPARE(msg_.ultimo().texto, "Back-Up concluído: " + arquivo);
    QCOMPARE(msg_.ultimo().titulo, QString("Back-Up"));
    QCOMPARE(msg_.ultimo().icone, Mensagens::Icone::Informacao);
    QVERIFY(QFile::exists(arquivo));

    msg_.limpa();
    db::ConnectionParams ausente = base.params();
    ausente.database = pasta_.path() + "/nao_existe.fdb";
    // A missing database still starts, so ExecutaBackup returns true and the error comes only when
    // the backup ends. One second later gives the distinct name 093001.
    QVERIFY(ExecutaBackup(ausente, sessao().PastaSistema, msg_, momento.addSecs(1)));
    QVERIFY(AguardaBackups(30000));
    QTRY_COMPARE_WITH_TIMEOUT(msg_.registros.size(), 1, 5000);
    QVERIFY2(msg_.ultimo().texto.startsWith("Erro no Back-Up: "), qPrintable(msg_.ultimo().texto));
    QVERIFY(msg_.ultimo().texto.size() > QString("Erro no Back-Up: ").size());
    QCOMPARE(msg_.ultimo().titulo, QString("Erro"));
    // A failed backup leaves no backup file.
    QVERIFY(!QFile::exists(pasta_.path() + "/backup/bkp20240305_093001.fbk"));
}

void TstBackupAtualizacao::atualizadorPresente() {
    QFile f(pasta_.path() + "/TarvoPro");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Registers the action handlers on TFprincipal, which limpaRegistros clears in cleanup.
    RegistraBackupAtualizacao();
    sessao().NomeUsuario = "ADMIN";
    TFprincipal p;
    direitos::Direitos d;
    d.admin = true;
    d.habilitada.insert("actK010", true);
    // The rights enable actK010 for an administrator.
    p.aplicaDireitos(d);
    int encerrado = 0;
    // Counts requests to close the program instead of closing it.
    p.encerraPrograma = [&] { ++encerrado; };
    p.acao("actK010")->trigger();
    QCOMPARE(lancador_.chamadas.size(), 1);
    QCOMPARE(lancador_.chamadas.first().programa, pasta_.path() + "/TarvoPro");
    // The updater is started with the single argument "S", and the program asks to close once.
    QCOMPARE(lancador_.chamadas.first().argumentos, QStringList{"S"});
    QCOMPARE(encerrado, 1);
    QCOMPARE(msg_.registros.size(), 0);
}

void TstBackupAtualizacao::atualizadorAusente() {
    RegistraBackupAtualizacao();
    sessao().NomeUsuario = "ADMIN";
    TFprincipal p;
    direitos::Direitos d;
    d.admin = true;
    d.habilitada.insert("actK010", true);
    p.aplicaDireitos(d);
    int encerrado = 0;
    p.encerraPrograma = [&] { ++encerrado; };
    // With no TarvoPro in the folder, nothing is launched and the program stays open.
    p.acao("actK010")->trigger();
    QCOMPARE(lancador_.chamadas.size(), 0);
    QCOMPARE(encerrado, 0);
    QCOMPARE(msg_.ultimo().titulo, QString("Erro"));
    QVERIFY(msg_.ultimo().texto.contains("Não foi possível iniciar a atualização"));

    // Present but refused by the system: shown, and the program runs on.
    QFile f(pasta_.path() + "/TarvoPro");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The file exists now, so the launch is attempted. The recorder's refusal is shown and the
    // program keeps running.
    lancador_.falha = "Permission denied";
    p.acao("actK010")->trigger();
    QCOMPARE(encerrado, 0);
    QCOMPARE(msg_.ultimo().texto, TextoComUsuario("Não foi possível iniciar a atualização: Permission denied"));
}

QTEST_MAIN(TstBackupAtualizacao)
#include "tst_backupatualizacao.moc"
