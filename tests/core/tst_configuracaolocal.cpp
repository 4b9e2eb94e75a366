// Local settings in a temporary program folder: the dialog's view against the start-up's values,
// unchanged saves, stored passwords, the client folder, ports, the file's mode, the per-user
// switches and the FTP section.

#include "core/configuracaolocal.h"
#include "core/inifile.h"
#include "core/login.h"
#include "core/ufuncoes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Tests the local-settings layer over Configuracao. LeConfiguracaoInstalacao builds the dialog's
// view of the installation file, ValidaConfiguracaoInstalacao checks it,
// GravaConfiguracaoInstalacao writes it back, and LeConfiguracaoBanco and LeConfiguracaoFtp read
// what start-up would use. The central rule is that reading the view and saving it unchanged
// leaves the start-up's parameters as they were, while passwords are never shown and are written
// only when typed. Other slots cover the per-user file under Temp, the FTP values copied into a
// Sessao, and the owner-only mode left by each kind of writer. Each test works in a fresh
// QTemporaryDir, writing with grava and reading raw bytes with le.
void grava(const QString& caminho, const QByteArray& dados) {
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

// An unreadable file reads as empty, so a contains check on it simply fails.
QByteArray le(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Shipped defaults: a database account and the maker's FTP account under MONDREL_ keys. The
// database password is searched for after a save, to show that an unchanged save does not copy it
// into the installation file.
const QByteArray Padroes = "[BASEDADOS]\nUSUARIO=SYSDBA\nSENHA=plumbline\nPORTA=3050\n"
                           "[FTP]\nMONDREL_SERVIDOR=ftp.exemplo\nMONDREL_USUARIO=fab\nMONDREL_SENHA=segredo\n"
                           "MONDREL_PASTA=/clientes/\n";

} // namespace

class TstConfiguracaoLocal : public QObject {
    Q_OBJECT

private slots:
    void init() { sessao().limpa(); }
    void cleanupTestCase() { sessao().limpa(); }

    void dialogoMostraOQueOInicioUsa_data();
    void dialogoMostraOQueOInicioUsa();
    void gravaTodasAsChaves();
    void senhaVaziaMantemAGuardada();
    void pastaCliente_data();
    void pastaCliente();
    void portas_data();
    void portas();
    void chavesDoUsuario();
    void ftpDaSessao();
    void arquivoSoDoDono_data();
    void arquivoSoDoDono();
};

// Rows run from no installation file to a full one, including a non-numeric port.
void TstConfiguracaoLocal::dialogoMostraOQueOInicioUsa_data() {
    QTest::addColumn<QByteArray>("instalacao"); // section BASEDADOS of ConfLocais.ini; null: no file
    QTest::newRow("sem arquivo") << QByteArray();
    QTest::newRow("secao vazia") << QByteArray("[BASEDADOS]\n");
    QTest::newRow("chaves vazias") << QByteArray("[BASEDADOS]\nIP=\nPORTA=\nBASE=\nUSUARIO=\n");
    QTest::newRow("embutido relativo") << QByteArray("[BASEDADOS]\nIP=\nBASE=dados/Loja.fdb\n");
    QTest::newRow("servidor") << QByteArray("[BASEDADOS]\nIP=10.0.0.5\nPORTA=3060\nBASE=/srv/base.fdb\n"
                                            "USUARIO=LOJA\nSENHA=outra\n");
    QTest::newRow("porta invalida") << QByteArray("[BASEDADOS]\nIP=10.0.0.5\nPORTA=abc\n");
}

// For each row the dialog's view must equal the parameters LeConfiguracaoBanco derives, so the
// dialog shows what start-up actually uses. The port is shown as the number in use, which is why
// even PORTA=abc validates.
void TstConfiguracaoLocal::dialogoMostraOQueOInicioUsa() {
    QFETCH(QByteArray, instalacao);
    QTemporaryDir pasta;
    grava(pasta.filePath("Padroes.ini"), Padroes);
    if (!instalacao.isNull())
        grava(pasta.filePath("ConfLocais.ini"), instalacao);
    const Configuracao c(pasta.path());
    const ConfiguracaoBanco inicio = LeConfiguracaoBanco(c);

    const ConfiguracaoInstalacao v = LeConfiguracaoInstalacao(c);
    QCOMPARE(v.Servidor, inicio.params.host);
    QCOMPARE(v.Porta, QString::number(inicio.params.port));
    QCOMPARE(v.Usuario, inicio.params.user);
    QCOMPARE(v.TemSenha, !inicio.params.password.isEmpty());
    QVERIFY(v.Senha.isEmpty()); // never read back into the dialog
    QCOMPARE(v.Protocolo, QString("Firebird"));
    QVERIFY(!ValidaConfiguracaoInstalacao(v));

    // Saved unchanged: the next start reads the same parameters.
    QVERIFY(GravaConfiguracaoInstalacao(c, v));
    const ConfiguracaoBanco depois = LeConfiguracaoBanco(c);
    QCOMPARE(depois.embutido, inicio.embutido);
    QCOMPARE(depois.params.host, inicio.params.host);
    QCOMPARE(depois.params.port, inicio.params.port);
    QCOMPARE(depois.params.database, inicio.params.database);
    QCOMPARE(depois.params.user, inicio.params.user);
    QCOMPARE(depois.params.password, inicio.params.password);

    // The installation file is readable by its owner only.
    QVERIFY(QFile::permissions(c.arquivoInstalacao()).testFlag(QFileDevice::ReadOwner));
    QVERIFY(!QFile::permissions(c.arquivoInstalacao()).testAnyFlags(
        QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    // A shipped password never lands in the installation file by an unchanged save.
    QVERIFY(!le(c.arquivoInstalacao()).contains("plumbline"));
}

// The dialog's save writes every key it shows, changed or not, so the file and the dialog never
// disagree; no password is written unless one was typed.
void TstConfiguracaoLocal::gravaTodasAsChaves() {
    QTemporaryDir pasta;
    grava(pasta.filePath("Padroes.ini"), Padroes);
    grava(pasta.filePath("ConfLocais.ini"), "[BASEDADOS]\nIP=10.0.0.5\n");
    const Configuracao c(pasta.path());
    const ConfiguracaoInstalacao v = LeConfiguracaoInstalacao(c);
    QVERIFY(GravaConfiguracaoInstalacao(c, v));
    const IniFile ini(c.arquivoInstalacao());
    for (const char* chave : {"PROTOCOLO", "IP", "PORTA", "BASE", "USUARIO", "ATUALIZA"})
        QVERIFY2(ini.contem(u"BASEDADOS", QString::fromLatin1(chave)), chave);
    for (const char* chave :
         {"ENVIAFTP", "ENVIAFTPMONDREL", "SERVIDOR", "PORTA", "USUARIO", "PASTA", "PASTACLIENTEFTP"})
        QVERIFY2(ini.contem(u"FTP", QString::fromLatin1(chave)), chave);
    QVERIFY(!ini.contem(u"BASEDADOS", u"SENHA"));
    QVERIFY(!ini.contem(u"FTP", u"SENHA"));
    QCOMPARE(ini.leTexto(u"BASEDADOS", u"IP"), QString("10.0.0.5"));
    // PORTA is written as the effective number, filled in although the file had none.
    QCOMPARE(ini.leTexto(u"BASEDADOS", u"PORTA"), QString::number(LeConfiguracaoBanco(c).params.port));
    QCOMPARE(ini.leTexto(u"BASEDADOS", u"USUARIO"), v.Usuario);
}

// An empty Senha in the view means keep: saving after changing only the user leaves both stored
// passwords, and typed passwords replace them.
void TstConfiguracaoLocal::senhaVaziaMantemAGuardada() {
    QTemporaryDir pasta;
    grava(pasta.filePath("Padroes.ini"), Padroes);
    grava(pasta.filePath("ConfLocais.ini"), "[BASEDADOS]\nIP=10.0.0.5\nSENHA=guardada\n[FTP]\nSENHA=ftpguardada\n");
    const Configuracao c(pasta.path());
    ConfiguracaoInstalacao v = LeConfiguracaoInstalacao(c);
    QVERIFY(v.TemSenha);
    QVERIFY(v.TemSenhaFtp);
    v.Usuario = "LOJA";
    QVERIFY(GravaConfiguracaoInstalacao(c, v));
    QCOMPARE(LeConfiguracaoBanco(c).params.password, QString("guardada"));
    QCOMPARE(LeConfiguracaoFtp(c).Senha, QString("ftpguardada"));
    QCOMPARE(LeConfiguracaoBanco(c).params.user, QString("LOJA"));

    v.Senha = "nova";
    v.Ftp.Senha = "ftpnova";
    QVERIFY(GravaConfiguracaoInstalacao(c, v));
    QCOMPARE(LeConfiguracaoBanco(c).params.password, QString("nova"));
    QCOMPARE(LeConfiguracaoFtp(c).Senha, QString("ftpnova"));
}

// NormalizaPastaClienteFtp removes one leading and one trailing slash, so "//a//" becomes "/a/"
// and "/" becomes empty.
void TstConfiguracaoLocal::pastaCliente_data() {
    QTest::addColumn<QString>("digitada");
    QTest::addColumn<QString>("gravada");
    QTest::newRow("/a/") << "/a/" << "a";
    QTest::newRow("//a//") << "//a//" << "/a/";
    QTest::newRow("/") << "/" << "";
    QTest::newRow("a") << "a" << "a";
}

void TstConfiguracaoLocal::pastaCliente() {
    QFETCH(QString, digitada);
    QFETCH(QString, gravada);
    QCOMPARE(NormalizaPastaClienteFtp(digitada), gravada);

    QTemporaryDir pasta;
    const Configuracao c(pasta.path());
    ConfiguracaoInstalacao v = LeConfiguracaoInstalacao(c);
    // Saving stores the normalised form, which LeConfiguracaoFtp returns; no Padroes.ini is needed
    // for this.
    v.Ftp.PastaCliente = digitada;
    QVERIFY(GravaConfiguracaoInstalacao(c, v));
    QCOMPARE(LeConfiguracaoFtp(c).PastaCliente, gravada);
}

// Ports are valid from 1 to 65535; 0, 70000, text and empty are rejected.
void TstConfiguracaoLocal::portas_data() {
    QTest::addColumn<QString>("porta");
    QTest::addColumn<bool>("aceita");
    QTest::newRow("0") << "0" << false;
    QTest::newRow("70000") << "70000" << false;
    QTest::newRow("abc") << "abc" << false;
    QTest::newRow("vazia") << "" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("65535") << "65535" << true;
}

void TstConfiguracaoLocal::portas() {
    QFETCH(QString, porta);
    QFETCH(bool, aceita);
    ConfiguracaoInstalacao v;
    v.Porta = porta;
    auto erro = ValidaConfiguracaoInstalacao(v);
    // An empty optional means valid; a returned error names the failing field in campo.
    QCOMPARE(!erro, aceita);
    if (erro)
        QCOMPARE(erro->campo, QString("PORTA"));

    // A valid database port isolates the FTP check, where an empty value is the one treated
    // differently.
    v.Porta = "3050";
    v.Ftp.Porta = porta;
    erro = ValidaConfiguracaoInstalacao(v);
    QCOMPARE(!erro, aceita || porta.isEmpty()); // an empty FTP port is allowed
    if (erro)
        QCOMPARE(erro->campo, QString("FTPPORTA"));
}

// The user file lives at the folder's Temp/<user>_Config.ini, and a missing file reads as the
// start-up's defaults.
void TstConfiguracaoLocal::chavesDoUsuario() {
    QTemporaryDir pasta;
    const QString arquivo = ArquivoConfiguracaoUsuario(pasta.path(), "maria");
    QCOMPARE(arquivo, pasta.path() + "/Temp/maria_Config.ini");

    // Missing file: the start-up's defaults.
    ConfiguracaoUsuario c = LeConfiguracaoUsuario(arquivo);
    QCOMPARE(c.ImpressoraGraficaAnalize, -1);
    QCOMPARE(c.AnalizeCopias, 1);
    QCOMPARE(c.UtilizaMenuRibbon, QString("S"));
    QCOMPARE(c.ImprimirAnalizeTexto, QString("N"));

    // The start-up's first touch gives a new file assay tickets on the text printer, once.
    QVERIFY(PreparaConfiguracaoUsuario(arquivo));
    QCOMPARE(LeConfiguracaoUsuario(arquivo).ImprimirAnalizeTexto, QString("S"));
    c.ImprimirAnalizeTexto = "N";
    c.StyleRibbon = 3;
    c.AnalizeCopias = 2;
    c.MonitorImp = "S";
    QVERIFY(GravaConfiguracaoUsuario(arquivo, c));
    // A second preparation must not reset the N just saved, so the S applies to a new file only.
    QVERIFY(PreparaConfiguracaoUsuario(arquivo));
    const ConfiguracaoUsuario lida = LeConfiguracaoUsuario(arquivo);
    QCOMPARE(lida.ImprimirAnalizeTexto, QString("N"));
    QCOMPARE(lida.StyleRibbon, 3);
    QCOMPARE(lida.AnalizeCopias, 2);
    QCOMPARE(lida.MonitorImp, QString("S"));
    QVERIFY(le(arquivo).contains("MONITORIMP=S"));

    // CarregaConfiguracaoLocal finds the same user file from the session's folder and Windows user
    // name and copies its values into the session.
    Sessao s;
    s.PastaSistema = pasta.path() + "/";
    s.UsuarioWindows = "maria";
    CarregaConfiguracaoLocal(Configuracao(pasta.path()), s);
    QCOMPARE(s.StyleRibbon, 3);
    QCOMPARE(s.ImpressoraGraficaAnalize, -1);
    QCOMPARE(s.MonitorImp, QString("S"));
}

void TstConfiguracaoLocal::ftpDaSessao() {
    QTemporaryDir pasta;
    grava(pasta.filePath("Padroes.ini"), Padroes);
    const Configuracao c(pasta.path());

    // Nothing stored: both switches on (the start-up's defaults), the maker's account in use.
    ConfiguracaoFtp f = LeConfiguracaoFtp(c);
    QVERIFY(f.EnviaFTP);
    QVERIFY(f.EnviaFTPMondrel);
    QCOMPARE(f.Pasta, QString("/"));
    Sessao s;
    // While EnviaFTPMondrel is on, FtpEfetivo uses the maker's MONDREL_ values, and the port falls
    // back to 21.
    AplicaConfiguracaoFtp(FtpEfetivo(c, f), s);
    QCOMPARE(s.FTPServidor, QString("ftp.exemplo"));
    QCOMPARE(s.FTPPorta, QString("21"));
    QCOMPARE(s.FTPUsuario, QString("fab"));
    QCOMPARE(s.FTPSenha, QString("segredo"));
    QCOMPARE(s.FTPPasta, QString("/clientes/"));

    // Turning EnviaFTPMondrel off makes the store's own server, port, user and client folder the
    // effective ones.
    grava(pasta.filePath("ConfLocais.ini"), "[FTP]\nENVIAFTPMONDREL=0\nSERVIDOR=ftp.loja\nPORTA=2121\n"
                                             "USUARIO=loja\nSENHA=x\nPASTACLIENTEFTP=loja\n");
    f = LeConfiguracaoFtp(c);
    QVERIFY(!f.EnviaFTPMondrel);
    // The same Sessao is reused; each applied value overwrites the earlier one.
    AplicaConfiguracaoFtp(FtpEfetivo(c, f), s);
    QCOMPARE(s.FTPServidor, QString("ftp.loja"));
    QCOMPARE(s.FTPPorta, QString("2121"));
    QCOMPARE(s.FTPPastaCliente, QString("loja"));
}

// Whoever writes the installation file (the configuration dialog, the recovery code, the INI
// routines the screens use, such as the assay screen's picture) leaves it readable by its owner
// only, also when it was readable by all before.
void TstConfiguracaoLocal::arquivoSoDoDono_data() {
    QTest::addColumn<int>("escritor");
    QTest::newRow("dialogo") << 0;
    QTest::newRow("codigo de recuperacao") << 1;
    QTest::newRow("rotina INI das telas") << 2;
}

void TstConfiguracaoLocal::arquivoSoDoDono() {
    QFETCH(int, escritor);
    QTemporaryDir pasta;
    grava(pasta.filePath("Padroes.ini"), Padroes);
    const QString arquivo = pasta.filePath("ConfLocais.ini");
    grava(arquivo, "[BASEDADOS]\nIP=10.0.0.5\nSENHA=outra\n");
    // The file starts group- and world-readable, so the test shows that writers narrow an existing
    // mode rather than only creating owner-only files.
    QVERIFY(QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The session's folder and configuration file are set for writers that locate the file through
    // the session.
    sessao().PastaSistema = pasta.path() + u'/';
    sessao().ArquivoConfiguracao = arquivo;
    const Configuracao c(pasta.path());
    switch (escritor) {
    case 0:
        QVERIFY(GravaConfiguracaoInstalacao(c, LeConfiguracaoInstalacao(c)));
        break;
    case 1:
        QVERIFY(DefineCodigoRecuperacao(arquivo, "1234"));
        break;
    default:
        QVERIFY(GravaIniTexto("IMAGEM", "ConfLocais.ini", "EXPANDIR", "S"));
        break;
    }
    // Every writer keeps keys it does not own, such as the stored password.
    QVERIFY(le(arquivo).contains("SENHA=outra"));
    // The user bits are masked because Qt reports them for whoever runs the test; what remains
    // must be exactly owner read and write.
    QCOMPARE(QFile::permissions(arquivo) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QTEST_GUILESS_MAIN(TstConfiguracaoLocal)
#include "tst_configuracaolocal.moc"
