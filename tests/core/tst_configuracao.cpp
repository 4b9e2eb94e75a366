// Settings of the installation: the installation file over the shipped defaults over the code's
// defaults, read through one reader for the whole program.

#include "core/configuracao.h"
#include "core/ufuncoes.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks Configuracao, which reads each key from the installation file (ConfLocais.ini, or the
// session's named file) when the key is present there, else from Padroes.ini, else from the
// caller's default. It also covers the helpers built on it. ConfiguracaoSessao builds one from
// sessao().PastaSistema and sessao().NomeConfiguracao, LeConfiguracaoBanco turns one into
// connection parameters, and TextoFalhaConexao turns a failed open into a pt-BR message. Each test
// writes its files with grava into a QTemporaryDir, and init clears the session so that folder and
// file names set by one test do not reach the next.
void grava(const QString& caminho, const QByteArray& dados) {
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

} // namespace

class TstConfiguracao : public QObject {
    Q_OBJECT

private slots:
    void init() { sessao().limpa(); }
    void cleanupTestCase() { sessao().limpa(); }

    // Layering is per key, not per file: an installation key wins even when empty, an absent one
    // falls through to the defaults, and one absent from both yields the argument.
    void instalacaoSobrePadroesSobreCodigo() {
        QTemporaryDir pasta;
        grava(pasta.filePath("Padroes.ini"), "[BASEDADOS]\nUSUARIO=SYSDBA\nSENHA=padrao\nPORTA=3051\n");
        grava(pasta.filePath("ConfLocais.ini"),
              "[BASEDADOS]\nSENHA=\nPORTA= 3055 \nHOST=x\n[OUTRA]\nN=dez\n");
        const Configuracao c(pasta.path()); // no trailing "/"
        QCOMPARE(c.arquivoInstalacao(), pasta.filePath("ConfLocais.ini"));
        QCOMPARE(c.arquivoPadroes(), pasta.filePath("Padroes.ini"));

        QCOMPARE(c.valor("BASEDADOS", "USUARIO", "outro"), QStringLiteral("SYSDBA")); // the defaults'
        QCOMPARE(c.valor("BASEDADOS", "SENHA", "codigo"), QString());                 // present though empty
        QVERIFY(c.temNaInstalacao("BASEDADOS", "SENHA"));
        QVERIFY(!c.temNaInstalacao("BASEDADOS", "USUARIO"));
        QCOMPARE(c.valor("BASEDADOS", "BASE", "codigo"), QStringLiteral("codigo"));
        // " 3055 " is trimmed before conversion, while "dez" below is not a number and yields the
        // default 7, just as the missing M does.
        QCOMPARE(c.valorInteiro("BASEDADOS", "PORTA", 3050), 3055);
        QCOMPARE(c.valorInteiro("OUTRA", "N", 7), 7);
        QCOMPARE(c.valorInteiro("OUTRA", "M", 8), 8);

        // Two files named in full layer the same way.
        const Configuracao d =
            Configuracao::DosArquivos(pasta.filePath("ConfLocais.ini"), pasta.filePath("Padroes.ini"));
        QCOMPARE(d.valor("BASEDADOS", "USUARIO"), QStringLiteral("SYSDBA"));
        QCOMPARE(d.valorInteiro("BASEDADOS", "PORTA", 0), 3055);
    }

    // The session picks the folder and the installation file's name; with NomeConfiguracao set,
    // Name.ini replaces ConfLocais.ini instead of sitting above it.
    void daSessao() {
        QTemporaryDir pasta;
        grava(pasta.filePath("Padroes.ini"), "[ATUALIZACAO]\nURL=https://padrao/\n");
        grava(pasta.filePath("ConfLocais.ini"), "[ATUALIZACAO]\nURL=https://locais/\n");
        grava(pasta.filePath("Filial.ini"), "[ATUALIZACAO]\nURL=https://filial/\n");

        // Without a program folder in the session: the executable's folder.
        QCOMPARE(PastaPrograma(), QCoreApplication::applicationDirPath() + u'/');

        sessao().PastaSistema = pasta.path(); // a trailing "/" is added
        QCOMPARE(PastaPrograma(), pasta.path() + u'/');
        QCOMPARE(ConfiguracaoSessao().valor("ATUALIZACAO", "URL"), QStringLiteral("https://locais/"));
        sessao().NomeConfiguracao = "Filial"; // the alternative installation file
        QCOMPARE(ConfiguracaoSessao().arquivoInstalacao(), pasta.filePath("Filial.ini"));
        QCOMPARE(ConfiguracaoSessao().valor("ATUALIZACAO", "URL"), QStringLiteral("https://filial/"));
        QFile::remove(pasta.filePath("Filial.ini"));
        // With Filial.ini gone, the value comes from Padroes.ini, not from ConfLocais.ini, which
        // the named installation replaced.
        QCOMPARE(ConfiguracaoSessao().valor("ATUALIZACAO", "URL"), QStringLiteral("https://padrao/"));

        // The session's installation name in another folder.
        QTemporaryDir outra;
        grava(outra.filePath("Filial.ini"), "[ATUALIZACAO]\nURL=https://outra/\n");
        QCOMPARE(ConfiguracaoSessao(outra.path()).valor("ATUALIZACAO", "URL"),
                 QStringLiteral("https://outra/"));
    }

    // An empty IP selects embedded mode. There a relative BASE is resolved against the
    // installation file's folder and PORTA 0 gives 3050, while user and password come from the
    // defaults.
    void banco() {
        QTemporaryDir pasta;
        grava(pasta.filePath("Padroes.ini"), "[BASEDADOS]\nUSUARIO=SYSDBA\nSENHA=padrao\n");
        grava(pasta.filePath("ConfLocais.ini"), "[BASEDADOS]\nIP=\nBASE=dados/Loja.fdb\nPORTA=0\n");
        ConfiguracaoBanco b = LeConfiguracaoBanco(Configuracao(pasta.path()));
        QVERIFY(b.embutido);
        QCOMPARE(b.params.database, pasta.filePath("dados/Loja.fdb")); // beside the installation file
        QCOMPARE(b.params.port, 3050);
        QCOMPARE(b.params.user, QStringLiteral("SYSDBA"));
        QCOMPARE(b.params.password, QStringLiteral("padrao"));

        // With an IP set, server mode keeps an absolute BASE as written.
        grava(pasta.filePath("ConfLocais.ini"), "[BASEDADOS]\nIP=10.0.0.5\nPORTA=3060\nBASE=/srv/base.fdb\n");
        b = LeConfiguracaoBanco(Configuracao(pasta.path()));
        QVERIFY(!b.embutido);
        QCOMPARE(b.params.host, QStringLiteral("10.0.0.5"));
        QCOMPARE(b.params.port, 3060);
        QCOMPARE(b.params.database, QStringLiteral("/srv/base.fdb"));

        // The connect timeout: the shipped default, else the installation's, never 0 or negative.
        QCOMPARE(b.params.connectTimeout, TempoConexaoPadrao);
        grava(pasta.filePath("Padroes.ini"), "[BASEDADOS]\nTEMPOCONEXAO=8\n");
        QCOMPARE(LeConfiguracaoBanco(Configuracao(pasta.path())).params.connectTimeout, 8);
        grava(pasta.filePath("ConfLocais.ini"), "[BASEDADOS]\nIP=10.0.0.5\nTEMPOCONEXAO=3\n");
        QCOMPARE(LeConfiguracaoBanco(Configuracao(pasta.path())).params.connectTimeout, 3);
        // A zero in the installation file falls back to TempoConexaoPadrao, not to the 8 still in
        // Padroes.ini.
        grava(pasta.filePath("ConfLocais.ini"), "[BASEDADOS]\nIP=10.0.0.5\nTEMPOCONEXAO=0\n");
        QCOMPARE(LeConfiguracaoBanco(Configuracao(pasta.path())).params.connectTimeout, TempoConexaoPadrao);
    }

    // What the user reads when the database cannot be opened: pt-BR, never the client's English.
    void textoFalhaConexao() {
        // A server port where nobody listens.
        QTcpServer livre;
        // Listening on port 0 lets the system pick a free port; closing it leaves a port where no
        // one listens.
        QVERIFY(livre.listen(QHostAddress::LocalHost, 0));
        const quint16 porta = livre.serverPort();
        livre.close();
        db::ConnectionParams servidor;
        servidor.host = "127.0.0.1";
        servidor.port = porta;
        servidor.database = "/srv/tarvo/Dados.FDB";
        servidor.password = "x";
        servidor.connectTimeout = 2;
        QString texto;
        try {
            db::Connection c;
            c.open(servidor);
            QFAIL("opened a database on a closed port");
        } catch (const std::exception& e) {
            texto = TextoFalhaConexao(e, servidor);
        }
        QVERIFY2(texto.startsWith(QString("Não foi possível conectar ao servidor de banco de dados 127.0.0.1 "
                                          "(porta %1).").arg(porta)),
                 qPrintable(texto));
        // The engine client's English wording must not leak into the text.
        QVERIFY(!texto.contains("Unable", Qt::CaseInsensitive));

        // A port that accepts the connection and never answers: said in words, within the time limit.
        QTcpServer mudo; // the system completes the connection; nobody reads or answers
        QVERIFY(mudo.listen(QHostAddress::LocalHost, 0));
        db::ConnectionParams calado = servidor;
        calado.port = mudo.serverPort();
        // A one-second limit keeps the test short and appears in the expected message.
        calado.connectTimeout = 1;
        try {
            db::Connection c;
            c.open(calado);
            QFAIL("opened a database on a port that never answers");
        } catch (const std::exception& e) {
            texto = TextoFalhaConexao(e, calado);
        }
        QVERIFY2(texto.startsWith(QString("O servidor de banco de dados 127.0.0.1 (porta %1) não respondeu a tempo "
                                          "(limite de 1 s)")
                                      .arg(calado.port)),
                 qPrintable(texto));
        // A timeout is described in words only, without an error code.
        QVERIFY(!texto.contains("código do erro"));

        // A local file that does not exist.
        QTemporaryDir pasta;
        db::ConnectionParams local;
        local.database = pasta.filePath("nao/existe.fdb");
        try {
            db::Connection c;
            c.open(local);
            QFAIL("opened a missing file");
        } catch (const std::exception& e) {
            texto = TextoFalhaConexao(e, local);
        }
        QCOMPARE(texto, QString("Não foi possível abrir o arquivo de banco de dados \"%1\": o arquivo não existe "
                                "ou não pode ser lido.")
                            .arg(local.database));

        // Anything else still reads in pt-BR, with the code for the support.
        QCOMPARE(TextoFalhaConexao(db::Error("Some engine text", -901, {335544999}), servidor),
                 QString("Não foi possível abrir o banco de dados \"/srv/tarvo/Dados.FDB\" no servidor 127.0.0.1 "
                         "(porta %1) (código do erro: 335544999).")
                     .arg(porta));
        // A non-database exception with local parameters gets only the file sentence.
        QCOMPARE(TextoFalhaConexao(std::runtime_error("boom"), local),
                 QString("Não foi possível abrir o arquivo de banco de dados \"%1\".").arg(local.database));
    }
};

QTEST_GUILESS_MAIN(TstConfiguracao)
#include "tst_configuracao.moc"
