/*
 * Checks the shared helper functions: the session object and its reset, message dialogs sent to a
 * scripted message sink, INI reading and writing relative to the system folder, date, number and
 * text formatting, the reversible Embaralha scramble, and network probes by TCP port and ICMP
 * echo. sessao() hands out one shared object, so init and cleanup clear it around every test and
 * none depends on state another one left. The message tests install a ScriptedMensagens that
 * records each dialog and answers each Confirma from a prepared list in order. The network tests
 * use local listening sockets, including one with a full accept queue so that a connection attempt
 * hangs until its time limit.
 */
#include "core/ufuncoes.h"

#include "support/scriptedmensagens.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

class TstUfuncoes : public QObject {
    Q_OBJECT

private slots:
    void init() { sessao().limpa(); }
    void cleanup() { sessao().limpa(); }

    // limpa resets every field to its empty value (empty text, null date, zero Decimal, false, 0,
    // empty list) and keeps the same object.
    void limpaZeraTudo() {
        Sessao& s = sessao();
        s.NomeUsuario = "ADMIN";
        s.DataLancamento = QDate(2024, 3, 5);
        s.PrecoFechamento = Decimal::fromString(u"350.25");
        s.LibZerarConta = true;
        s.AnalizeCopias = 2;
        s.ScriptSQL << "select 1";
        s.limpa();
        QVERIFY(s.NomeUsuario.isEmpty());
        QVERIFY(s.DataLancamento.isNull());
        QVERIFY(s.PrecoFechamento.isZero());
        QVERIFY(!s.LibZerarConta);
        QCOMPARE(s.AnalizeCopias, 0);
        QVERIFY(s.ScriptSQL.isEmpty());
        QCOMPARE(&sessao(), &s);
    }

    void mensagens_data() {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("antes do login") << QString() << QString("Conta não encontrada");
        QTest::newRow("usuario em branco") << QString("   ") << QString("Conta não encontrada");
        // A non-blank user name is put in front of every message as the name, a comma, a space and
        // CR LF; a blank or all-space name adds nothing.
        QTest::newRow("com usuario") << QString("MARIA") << QString("MARIA, \r\nConta não encontrada");
    }
    void mensagens() {
        QFETCH(QString, usuario);
        QFETCH(QString, esperado);
        ScriptedMensagens m;
        MensagensInstaladas inst(m);
        sessao().NomeUsuario = usuario;
        // Confirma consumes these replies in order: the first call gets true and the second false.
        m.respostas << true << false;

        MsgErro("Conta não encontrada", "Erro");
        MsgAtencao("Conta não encontrada", "");
        QVERIFY(Confirma("Conta não encontrada", "Confirma"));
        QVERIFY(!Confirma("Conta não encontrada", "Confirma"));

        QCOMPARE(m.registros.size(), 4);
        QCOMPARE(m.registros[0].icone, Mensagens::Icone::Erro);
        QCOMPARE(m.registros[0].titulo, QString("Erro"));
        QCOMPARE(m.registros[1].icone, Mensagens::Icone::Atencao);
        // An empty title is passed through as an empty title.
        QCOMPARE(m.registros[1].titulo, QString());
        QCOMPARE(m.registros[2].icone, Mensagens::Icone::Pergunta);
        // All four dialogs carry the same prefixed text, so the prefix does not depend on the kind
        // of dialog.
        QCOMPARE(m.textosMostrados(), QStringList(4, esperado));
    }

    void iniArquivoAusenteDaPadroes() {
        QTemporaryDir dir;
        sessao().PastaSistema = dir.path() + "/";
        // For a missing file each reader returns its default: the given text, 0, a zero Decimal,
        // false, and today's date.
        QCOMPARE(LeIniTexto("GERAL", "nao.ini", "CHAVE", "padrao"), QString("padrao"));
        QCOMPARE(LeIniInteiro("GERAL", "nao.ini", "CHAVE"), 0);
        QCOMPARE(LeIniReal("GERAL", "nao.ini", "CHAVE"), Decimal());
        QCOMPARE(LeIniLogico("GERAL", "nao.ini", "CHAVE"), false);
        QCOMPARE(LeIniData("GERAL", "nao.ini", "CHAVE"), QDate::currentDate());
        // Reading never creates the file.
        QVERIFY(!QFile::exists(dir.filePath("nao.ini")));
    }

    void iniGravaELeRelativoAPastaSistema() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("Temp"));
        sessao().PastaSistema = dir.path() + "/";
        // The name is relative to PastaSistema, and the backslash is taken as a folder separator,
        // so the file ends up at Temp/JOAO.ini.
        const QString arq = "Temp\\JOAO.ini"; // old-style separator is accepted

        QVERIFY(GravaIniTexto("GERAL", arq, "Impressora", "EPSON TM-T20"));
        QVERIFY(GravaIniInteiro("GERAL", arq, "Copias", 3));
        QVERIFY(GravaIniLogico("GERAL", arq, "Visualiza", true));
        QVERIFY(GravaIniData("DATAS", arq, "Ultima", QDate(2024, 3, 5)));
        QVERIFY(GravaIniReal("VALORES", arq, "Preco", Decimal::fromString(u"1234.50")));

        QVERIFY(QFile::exists(dir.filePath("Temp/JOAO.ini")));
        // Section and key names are matched regardless of case.
        QCOMPARE(LeIniTexto("geral", arq, "IMPRESSORA"), QString("EPSON TM-T20"));
        QCOMPARE(LeIniInteiro("GERAL", arq, "Copias"), 3);
        QCOMPARE(LeIniLogico("GERAL", arq, "Visualiza"), true);
        QCOMPARE(LeIniData("DATAS", arq, "Ultima"), QDate(2024, 3, 5));
        // 1234.50 was stored as "1234,5"; read back it equals 1234.5, because trailing zeros carry
        // no value.
        QCOMPARE(LeIniReal("VALORES", arq, "Preco"), Decimal::fromString(u"1234.5"));
        // A missing key in an existing file still gives the default.
        QCOMPARE(LeIniInteiro("GERAL", arq, "Falta"), 0);
        QCOMPARE(LeIniTexto("GERAL", arq, "Falta", "x"), QString("x"));

        QFile f(dir.filePath("Temp/JOAO.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        // On disk a logical value is stored as 1, a date as dd/MM/yyyy, and a real number with a
        // decimal comma and no trailing zero.
        QVERIFY2(texto.contains("Visualiza=1\n"), qPrintable(texto));
        QVERIFY2(texto.contains("Ultima=05/03/2024\n"), qPrintable(texto));
        QVERIFY2(texto.contains("Preco=1234,5\n"), qPrintable(texto));

        // An absolute name is used as it stands.
        const QString abs = dir.filePath("abs.ini");
        QVERIFY(GravaIniTexto("S", abs, "K", "v"));
        QCOMPARE(LeIniTexto("S", abs, "K"), QString("v"));
    }

    void iniGravaEmPastaInexistenteFalha() {
        QTemporaryDir dir;
        sessao().PastaSistema = dir.path() + "/";
        // A failed write is expected to log a warning containing this text and to return false.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Não foi possível gravar"));
        QVERIFY(!GravaIniTexto("S", "naoexiste/x.ini", "K", "v"));
    }

    void datas() {
        QCOMPARE(DataSQL(QDate(2024, 3, 5)), QString("2024-03-05"));
        QCOMPARE(DataSQL(QDate()), QString());
        // TextoDataSQL turns dd/MM/yyyy text into yyyy-MM-dd, and gives empty text for an
        // impossible date such as 31 February or for text that is not a date.
        QCOMPARE(TextoDataSQL("05/03/2024"), QString("2024-03-05"));
        QCOMPARE(TextoDataSQL("31/02/2024"), QString());
        QCOMPARE(TextoDataSQL("abc"), QString());
        // 2024 is a leap year, so 29/02 is valid there and not in 2023.
        QVERIFY(DataValida("29/02/2024"));
        QVERIFY(!DataValida("29/02/2023"));
        QVERIFY(!DataValida(""));
    }

    void dataPorExtenso_data() {
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QString>("esperado");
        // The format is the weekday, the day with two digits, the month name with a capital, and
        // the year; a null date gives empty text.
        QTest::newRow("terça") << QDate(2024, 3, 5) << QString("Terça-feira, 05 de Março de 2024");
        QTest::newRow("domingo") << QDate(2024, 12, 1) << QString("Domingo, 01 de Dezembro de 2024");
        QTest::newRow("sábado") << QDate(2023, 1, 28) << QString("Sábado, 28 de Janeiro de 2023");
        QTest::newRow("nula") << QDate() << QString();
    }
    void dataPorExtenso() {
        QFETCH(QDate, data);
        QFETCH(QString, esperado);
        QCOMPARE(DataPorExtenso(data), esperado);
    }

    void nomes() {
        QCOMPARE(NomeMes(1), QString("Janeiro"));
        QCOMPARE(NomeMes(3), QString("Março"));
        QCOMPARE(NomeMes(12), QString("Dezembro"));
        QCOMPARE(NomeMes(0), QString());
        QCOMPARE(NomeMes(13), QString());
        // Weekdays are numbered from Sunday as 1 to Saturday as 7, months from 1 to 12; numbers
        // outside these ranges give empty text.
        QCOMPARE(NomeDiaSemana(1), QString("Domingo"));
        QCOMPARE(NomeDiaSemana(4), QString("Quarta-feira"));
        QCOMPARE(NomeDiaSemana(7), QString("Sábado"));
        QCOMPARE(NomeDiaSemana(0), QString());
        QCOMPARE(NomeDiaSemana(8), QString());
    }

    void diferencaDatas_data() {
        QTest::addColumn<QDate>("atual");
        QTest::addColumn<QDate>("inicial");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("iguais") << QDate(2024, 3, 5) << QDate(2024, 3, 5) << QString("0");
        // February 2024 has 29 days, so 1 Feb to 1 Mar gives "29"; the result is text, and a
        // current date before the initial one returns this error text instead of a number.
        QTest::newRow("ano bissexto") << QDate(2024, 3, 1) << QDate(2024, 2, 1) << QString("29");
        QTest::newRow("atual menor") << QDate(2024, 3, 4) << QDate(2024, 3, 5)
                                     << QString("A data data atual não pode ser menor que a data inicial");
    }
    void diferencaDatas() {
        QFETCH(QDate, atual);
        QFETCH(QDate, inicial);
        QFETCH(QString, esperado);
        QCOMPARE(DiferencaDatas(atual, inicial), esperado);
    }

    void valorSQL_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("mil e meio") << "1234.5"
                                    << "1234.5";
        QTest::newRow("zeros à direita") << "1234.50"
                                         << "1234.5";
        // ValorSQL uses a point as the decimal separator with no thousands separator, drops
        // trailing zeros, and drops the point too when nothing is left after it: 1000.00 gives
        // "1000".
        QTest::newRow("inteiro") << "1000.00"
                                 << "1000";
        QTest::newRow("negativo") << "-0.125"
                                  << "-0.125";
        QTest::newRow("milhões") << "1234567.89"
                                 << "1234567.89";
    }
    void valorSQL() {
        QFETCH(QString, valor);
        QFETCH(QString, esperado);
        QCOMPARE(ValorSQL(Decimal::fromString(valor)), esperado);
    }

    void textos() {
        QVERIFY(EstaVazio(""));
        QVERIFY(EstaVazio("  \t "));
        QVERIFY(!EstaVazio(" a "));
        // Everything after the first dot is returned; text without a dot comes back whole, and a
        // final dot leaves empty text.
        QCOMPARE(TextoAposPonto("conta.nome.x"), QString("nome.x"));
        QCOMPARE(TextoAposPonto("semponto"), QString("semponto"));
        QCOMPARE(TextoAposPonto("fim."), QString());
        // Every occurrence of the character is removed, not just the first.
        QCOMPARE(RemoveCaractere("123.456.789-09", '.'), QString("123456789-09"));
    }

    void alinhaDireita_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("largura");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("curto") << "12,50" << 8 << "   12,50";
        QTest::newRow("exato") << "12,50" << 5 << "12,50";
        // Text longer than the width keeps its left part: "1.234,50" cut to 5 gives "1.234".
        QTest::newRow("longo é cortado") << "1.234,50" << 5 << "1.234";
        QTest::newRow("vazio") << "" << 3 << "   ";
        QTest::newRow("largura zero") << "abc" << 0 << "";
    }
    void alinhaDireita() {
        QFETCH(QString, texto);
        QFETCH(int, largura);
        QFETCH(QString, esperado);
        QCOMPARE(AlinhaDireita(texto, largura), esperado);
    }

    void preencheTexto_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("tamanho");
        QTest::addColumn<QString>("preenche");
        QTest::addColumn<QString>("lado");
        QTest::addColumn<QString>("esperado");
        // E pads on the left, D on the right and C on both sides; the side letter is accepted in
        // either case.
        QTest::newRow("E") << "12" << 5 << "0"
                           << "E"
                           << "00012";
        QTest::newRow("D") << "ab" << 5 << "."
                           << "D"
                           << "ab...";
        QTest::newRow("C par") << "ab" << 6 << "*"
                               << "C"
                               << "**ab**";
        QTest::newRow("C ímpar, texto ímpar") << "abc" << 7 << "*"
                                              << "C"
                                              << "**abc**";
        // When centring, each side gets half the missing count rounded down: "ab" in 7 leaves 5,
        // each side gets 2, and the result is only 6 long.
        QTest::newRow("C ímpar, texto par") << "ab" << 7 << "*"
                                            << "C"
                                            << "**ab**";
        // The fill is repeated as a whole string; here 3 characters are missing and "xyz" fills
        // them exactly.
        QTest::newRow("D preenchimento longo") << "ab" << 5 << "xyz"
                                               << "D"
                                               << "abxyz";
        QTest::newRow("E preenchimento longo") << "ab" << 5 << "xyz"
                                               << "E"
                                               << "xyzab";
        QTest::newRow("texto maior é cortado") << "abcdef" << 3 << " "
                                               << "E"
                                               << "abc";
        // An empty fill cannot pad, so the text comes back unchanged.
        QTest::newRow("preenchimento vazio") << "ab" << 5 << ""
                                             << "E"
                                             << "ab";
        QTest::newRow("lado minúsculo") << "7" << 3 << "0"
                                        << "e"
                                        << "007";
    }
    void preencheTexto() {
        QFETCH(QString, texto);
        QFETCH(int, tamanho);
        QFETCH(QString, preenche);
        QFETCH(QString, lado);
        QFETCH(QString, esperado);
        QCOMPARE(PreencheTexto(texto, tamanho, preenche, lado), esperado);
    }

    void embaralha_data() {
        QTest::addColumn<QString>("texto");
        QTest::newRow("vazio") << QString();
        QTest::newRow("curto") << QString("abc");
        QTest::newRow("mais longo que a chave") << QString("senha12345678");
        QTest::newRow("acentos") << QString("ÉçãÀ€ß");
        QTest::newRow("igual à chave") << QString(ChaveSenha);
    }
    void embaralha() {
        QFETCH(QString, texto);
        const QString e = Embaralha(texto);
        // Embaralha keeps the length and is its own inverse: applying it twice gives back the
        // input.
        QCOMPARE(e.size(), texto.size());
        QCOMPARE(Embaralha(e), texto);
        // Text equal to the key is excluded from the inequality check, because each character
        // equal to its key character is kept, so that text comes back unchanged.
        if (!texto.isEmpty() && texto != QString(ChaveSenha))
            QVERIFY(e != texto);
    }

    void embaralhaRepeteAChave() {
        // Position 5 uses the key's first letter again: the same character in positions 0 and 5
        // scrambles to the same result, and a character equal to its key character is kept.
        const QString chave = "ABCDE";
        const QString e = Embaralha("xyzwvx", chave);
        QCOMPARE(e[5], e[0]);
        QCOMPARE(e[0], QChar('x' ^ 'A'));
        // Traced with key "ABCDE": A, C, E and the final A match their key letters and stay; b and
        // d become b^B and d^D.
        QCOMPARE(Embaralha("AbCdEA", chave), QString("A") + QChar('b' ^ 'B') + "C" + QChar('d' ^ 'D') + "EA");
        // Bytes of the database's character set, not UTF-16 units: 'É' (0xC9) ^ 'K' (0x4B) is 0x82,
        // which Windows-1252 reads as U+201A.
        QCOMPARE(Embaralha(QString("É"), "K"), QString(QChar(0x201A)));
    }

    void servidorRespondeComPortaAberta() {
        QTcpServer servidor;
        QVERIFY(servidor.listen(QHostAddress::LocalHost));
        // An open listening port makes PortaResponde true.
        QVERIFY(PortaResponde("127.0.0.1", servidor.serverPort()));
    }

    void servidorNaoRespondeComPortaFechada() {
        quint16 porta;
        {
            QTcpServer s;
            QVERIFY(s.listen(QHostAddress::LocalHost));
            // The server is destroyed on leaving the block, so the port is closed and a connection
            // is refused.
            porta = s.serverPort();
        }
        QElapsedTimer t;
        t.start();
        QVERIFY(!PortaResponde("127.0.0.1", porta));
        // A refused connection gives false at once and does not wait out the time limit.
        QVERIFY(t.elapsed() < 5500);
        // An empty host or port 0 gives false without a connection attempt; ServidorResponde also
        // gives false for an empty host.
        QVERIFY(!PortaResponde("", 3050));
        QVERIFY(!PortaResponde("127.0.0.1", 0));
        QVERIFY(!ServidorResponde("", 3050));
    }

    void servidorNaoRespondeDentroDoLimite() {
        // A listening socket whose accept queue is full: the system drops further connection
        // requests unanswered, as a host that is down would.
        const int servidor = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(servidor >= 0);
        sockaddr_in end{};
        end.sin_family = AF_INET;
        end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::bind(servidor, reinterpret_cast<sockaddr*>(&end), sizeof end), 0);
        // A backlog of 0 lets the queue fill after very few connections; the three non-blocking
        // connects below fill it, and their results are ignored because a non-blocking connect may
        // still be in progress.
        QCOMPARE(::listen(servidor, 0), 0);
        socklen_t tam = sizeof end;
        QCOMPARE(::getsockname(servidor, reinterpret_cast<sockaddr*>(&end), &tam), 0);
        std::vector<int> fila;
        for (int i = 0; i < 3; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&end), sizeof end);
            fila.push_back(c);
        }
        // The pause gives the queued handshakes time to settle before the measured attempt.
        QTest::qWait(200);

        QElapsedTimer t;
        t.start();
        const bool responde = PortaResponde("127.0.0.1", ntohs(end.sin_port), 1000);
        const qint64 ms = t.elapsed();
        for (int c : fila)
            ::close(c);
        ::close(servidor);
        QVERIFY(!responde);
        QVERIFY2(ms >= 900 && ms < 3000, qPrintable(QString::number(ms)));
    }

    void ecoIcmpOndeOSistemaPermite() {
        // EcoIcmp gives no value when the process cannot open an ICMP socket, and otherwise true
        // or false for whether the host answered.
        const std::optional<bool> eco = EcoIcmp("127.0.0.1", 2000);
        if (!eco) {
            // No ICMP socket for this process: the server test falls back to the database port.
            quint16 porta;
            {
                QTcpServer s;
                QVERIFY(s.listen(QHostAddress::LocalHost));
                porta = s.serverPort();
            }
            // Without ICMP, ServidorResponde depends on the port, and a closed port gives false.
            QVERIFY(!ServidorResponde("127.0.0.1", porta, 1000));
            QSKIP("this system gives the process no ICMP socket");
        }
        QVERIFY(*eco);
        // With ICMP available, the host answers whatever its database port does.
        QVERIFY(ServidorResponde("127.0.0.1", 1, 2000));
        // An empty host gives false rather than no value.
        QCOMPARE(EcoIcmp("", 1000), std::optional<bool>(false));
    }
};

QTEST_GUILESS_MAIN(TstUfuncoes)
#include "tst_ufuncoes.moc"
