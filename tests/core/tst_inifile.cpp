/*
 * Checks IniFile, which reads and rewrites INI files: lookups ignore the case of sections and
 * keys, values come back as written apart from the spaces around them, and a missing file yields
 * the defaults passed in. Writes stay in memory until salva, which rewrites the file keeping
 * comments, blank lines, order and line ends, and answers false when it cannot write. Each test
 * works on its own file name inside one temporary folder held by the class, and the two helpers
 * write and read raw bytes so encodings and line ends are set exactly.
 */
#include "core/inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Raw bytes with no encoding or line-end conversion, so each test fixes exactly what is on disk.
void escreve(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray le(const QString& caminho) {
    QFile f(caminho);
    // An empty array when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void arquivoAusente() {
        IniFile ini(dir.filePath("naoexiste.ini"));
        QVERIFY(!ini.exists());
        // Each typed read returns the default passed in.
        QCOMPARE(ini.leTexto(u"GERAL", u"X", "padrao"), QString("padrao"));
        QCOMPARE(ini.leInteiro(u"GERAL", u"X", 7), 7);
        QCOMPARE(ini.leLogico(u"GERAL", u"X", true), true);
        QVERIFY(ini.secoes().isEmpty());
        QVERIFY(!ini.contem(u"GERAL", u"X"));
    }

    void semDiferencaDeCaixaEValoresComoEscritos() {
        const QString caminho = dir.filePath("caixa.ini");
        escreve(caminho, "; configuração local\n"
                         "[Geral]\n"
                         "IP = 192.168.0.10 \n"
                         "Base=C:\\Dados\\BASE.FDB\n"
                         "Senha=\"a=b;c\"\n"
                         "# fim do geral\n"
                         "\n"
                         "[Outra]\n"
                         "Chave=1\n");
        IniFile ini(caminho);
        QVERIFY(ini.exists());
        // Names come back spelled as in the file, whatever case is used to look them up.
        QCOMPARE(ini.secoes(), QStringList({"Geral", "Outra"}));
        QCOMPARE(ini.chaves(u"GERAL"), QStringList({"IP", "Base", "Senha"}));
        QCOMPARE(ini.leTexto(u"geral", u"ip"), QString("192.168.0.10"));
        QCOMPARE(ini.leTexto(u"GERAL", u"BASE"), QString("C:\\Dados\\BASE.FDB"));
        // The quotes and the = and ; between them stay part of the value.
        QCOMPARE(ini.leTexto(u"Geral", u"Senha"), QString("\"a=b;c\""));
        QVERIFY(ini.contem(u"OUTRA", u"chave"));
        // Lines starting with ";" or "#" are comments, not keys, and Chave belongs only to Outra.
        QVERIFY(!ini.contem(u"Geral", u"Chave"));
    }

    void regravaPreservaComentariosEOrdem() {
        const QString caminho = dir.filePath("regrava.ini");
        const QByteArray original = "; cabeçalho\n"
                                    "[GERAL]\n"
                                    "A=1\n"
                                    "; nota de B\n"
                                    "B=texto com espaços\n"
                                    "# comentário final\n"
                                    "\n"
                                    "[REDE]\n"
                                    "IP=10.0.0.1\n";
        escreve(caminho, original);
        {
            IniFile ini(caminho);
            // A save without changes writes back exactly the same bytes.
            QVERIFY(ini.salva());
        }
        QCOMPARE(le(caminho), original);

        IniFile ini(caminho);
        // The new key lands after the section's last key, before its trailing comment and blank
        // line; the new section goes at the end after a blank line, with the spelling given.
        ini.gravaTexto(u"geral", u"b", "novo");         // existing key, other case: keeps its spelling
        ini.gravaTexto(u"GERAL", u"C", "3");            // new key after the last key of the section
        ini.gravaTexto(u"Impressao", u"Porta", "COM1"); // new section at the end
        QVERIFY(ini.salva());
        QCOMPARE(le(caminho), QByteArray("; cabeçalho\n"
                                         "[GERAL]\n"
                                         "A=1\n"
                                         "; nota de B\n"
                                         "B=novo\n"
                                         "C=3\n"
                                         "# comentário final\n"
                                         "\n"
                                         "[REDE]\n"
                                         "IP=10.0.0.1\n"
                                         "\n"
                                         "[Impressao]\n"
                                         "Porta=COM1\n"));

        // Deleting keys and sections ignores case too.
        ini.apagaChave(u"GERAL", u"a");
        ini.apagaSecao(u"rede");
        QVERIFY(!ini.contem(u"GERAL", u"A"));
        QCOMPARE(ini.secoes(), QStringList({"GERAL", "Impressao"}));
    }

    void logicos_data() {
        QTest::addColumn<QByteArray>("valor");
        QTest::addColumn<bool>("padrao");
        QTest::addColumn<bool>("esperado");
        // Integer text decides: any nonzero value is true, 0 is false; anything else, "true", "S"
        // and empty included, gives the default.
        QTest::newRow("1") << QByteArray("1") << false << true;
        QTest::newRow("0") << QByteArray("0") << true << false;
        QTest::newRow("outro inteiro") << QByteArray("-1") << false << true;
        QTest::newRow("texto: padrão") << QByteArray("true") << false << false;
        QTest::newRow("S: padrão") << QByteArray("S") << true << true;
        QTest::newRow("vazio: padrão") << QByteArray("") << true << true;
    }
    void logicos() {
        QFETCH(QByteArray, valor);
        QFETCH(bool, padrao);
        QFETCH(bool, esperado);
        const QString caminho = dir.filePath("logico.ini");
        escreve(caminho, "[S]\nK=" + valor + "\n");
        QCOMPARE(IniFile(caminho).leLogico(u"S", u"K", padrao), esperado);
    }

    void gravaLogicoComoUmEZero() {
        IniFile ini(dir.filePath("l.ini"));
        ini.gravaLogico(u"S", u"Sim", true);
        ini.gravaLogico(u"S", u"Nao", false);
        // texto() shows the content without saving; a new file uses plain "\n" line ends and
        // stores the values as 1 and 0.
        QCOMPARE(ini.texto(), QString("[S]\nSim=1\nNao=0\n"));
    }

    void windows1252EQuebraCRLF() {
        const QString caminho = dir.filePath("antigo.ini");
        // "Ação" and "€" in Windows-1252, written with CR LF by the old program.
        escreve(caminho, "[GERAL]\r\nNome=A\xE7\xE3o \x80\r\n");
        IniFile ini(caminho);
        // The old file is read as Windows-1252 text.
        QCOMPARE(ini.leTexto(u"GERAL", u"Nome"), QString("Ação €"));
        ini.gravaTexto(u"GERAL", u"Outro", "x");
        QVERIFY(ini.salva());
        // The save keeps the CR LF line ends, the new key's included, but writes the text as
        // UTF-8.
        QCOMPARE(le(caminho), QString("[GERAL]\r\nNome=Ação €\r\nOutro=x\r\n").toUtf8());
    }

    void utf8ComBom() {
        const QString caminho = dir.filePath("bom.ini");
        escreve(caminho, "\xEF\xBB\xBF[GERAL]\nNome=Ação\n");
        IniFile ini(caminho);
        // The byte-order mark is not taken into the first section name.
        QCOMPARE(ini.secoes(), QStringList({"GERAL"}));
        QCOMPARE(ini.leTexto(u"GERAL", u"Nome"), QString("Ação"));
    }

    void quebraDeLinhaNoValorNaoCriaChave() {
        IniFile ini(dir.filePath("q.ini"));
        ini.gravaTexto(u"S", u"K", "a\r\n[X]\nY=1");
        // Line breaks inside a value make no new section in memory, and nothing reaches the disk
        // before salva.
        QCOMPARE(ini.secoes(), QStringList({"S"}));
        QCOMPARE(IniFile(dir.filePath("q.ini")).exists(), false);
        QVERIFY(ini.salva());
        IniFile relido(dir.filePath("q.ini"));
        QCOMPARE(relido.secoes(), QStringList({"S"}));
        // After a save and a reread the whole value still belongs to the single key K.
        QCOMPARE(relido.chaves(u"S"), QStringList({"K"}));
    }

    void somenteDono() {
        const QString caminho = dir.filePath("segredo.ini");
        escreve(caminho, "[BANCO]\nSenha=x\n");
        // The file starts readable by group and others, so the checks show salva(true) taking
        // those rights away.
        QVERIFY(QFile::setPermissions(caminho, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                   QFile::ReadOther));
        IniFile ini(caminho);
        ini.gravaTexto(u"BANCO", u"Senha", "y");
        QVERIFY(ini.salva(true));
        const QFile::Permissions outros = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(caminho) & outros, QFile::Permissions());
        QVERIFY(QFile::permissions(caminho) & QFile::ReadOwner);
        QVERIFY(QFile::permissions(caminho) & QFile::WriteOwner);
        // A later ordinary save keeps the file private.
        ini.gravaTexto(u"BANCO", u"Outra", "z");
        QVERIFY(ini.salva());
        QCOMPARE(QFile::permissions(caminho) & outros, QFile::Permissions());
        QCOMPARE(IniFile(caminho).leTexto(u"BANCO", u"Senha"), QString("y"));
    }

    void salvaEmPastaInexistente() {
        IniFile ini(dir.filePath("nao/existe.ini"));
        ini.gravaTexto(u"S", u"K", "v");
        // salva does not create the missing folder; it answers false.
        QVERIFY(!ini.salva());
    }

    void numerosEDatas() {
        const QString caminho = dir.filePath("n.ini");
        escreve(caminho, "[S]\nA=1234,5\nB=1.234,56\nC=12.5\nD=abc\nE=31/02/2024\nF=05/03/2024\nG=12x\n");
        IniFile ini(caminho);
        QCOMPARE(ini.leReal(u"S", u"A"), Decimal::fromString(u"1234.5"));
        // A comma is the decimal separator and a dot before it groups thousands: "1.234,56" reads
        // as 1234.56, while a lone dot as in "12.5" is taken as the decimal point.
        QCOMPARE(ini.leReal(u"S", u"B"), Decimal::fromString(u"1234.56"));
        QCOMPARE(ini.leReal(u"S", u"C"), Decimal::fromString(u"12.5"));
        QCOMPARE(ini.leReal(u"S", u"D", Decimal(9)), Decimal(9));
        // An impossible day gives the default; dates are day first, so "05/03" is day 5 of month
        // 3.
        QCOMPARE(ini.leData(u"S", u"E", QDate(2000, 1, 1)), QDate(2000, 1, 1));
        QCOMPARE(ini.leData(u"S", u"F", QDate()), QDate(2024, 3, 5));
        // "12x" is not a whole integer, so the default 4 comes back.
        QCOMPARE(ini.leInteiro(u"S", u"G", 4), 4);
        ini.gravaReal(u"S", u"H", Decimal::fromString(u"-0.50"));
        // Written with a comma and no trailing zero: -0.50 becomes "-0,5".
        QCOMPARE(ini.leTexto(u"S", u"H"), QString("-0,5"));
    }
};

QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
