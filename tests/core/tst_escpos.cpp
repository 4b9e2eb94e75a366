// The ESC/POS writer of text tickets, the receipt-printer settings and the printer ports.

#include "core/tickets/configposprinter.h"
#include "core/tickets/escpos.h"
#include "core/tickets/portaimpressora.h"

#include <QFile>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Turns hex text into raw bytes so each expected row can put control bytes right next to plain
// ASCII text.
QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

// Builds the settings every row expects: ten columns gives ten-character ruled lines, four lines
// to skip becomes the 04 count in </pular_linhas> and before each cut, and cutting is on so the
// cut tags produce bytes.
ConfigPosPrinter configTeste() {
    ConfigPosPrinter c;
    c.colunas = 10;
    c.linhasPular = 4;
    c.cortarPapel = true;
    return c;
}

// Returns the path on success and an empty string when the file cannot be opened. With executavel
// set, it adds owner-execute so the lp scripts below can be run as programs.
QString escreve(const QString& caminho, const QByteArray& conteudo, bool executavel = false) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(conteudo);
    f.close();
    if (executavel)
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    return caminho;
}

// A missing file reads as marker text instead of an empty array, so a failed comparison shows that
// nothing was written, not that an empty file was.
QByteArray le(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<não existe>");
}

} // namespace

// Each private slot runs as one Qt test. A slot named X_data adds the rows for slot X, which
// fetches them with QFETCH once per row.
class TstEscPos : public QObject {
    Q_OBJECT

private slots:
    void traducao_data();
    void traducao();
    void chavesDaConfiguracao();
    void codigosDeBarrasInvalidos();
    void paginaDeCodigo_data();
    void paginaDeCodigo();
    void inicioSegueConfiguracao();
    void valoresEscapadosSaoTexto();
    void leIni();
    void leIniPaginaInvalida();
    void portas_data();
    void portas();
    void portasInvalidas_data();
    void portasInvalidas();
    void parametrosSerial();
    void saidaArquivo();
    void saidaTcp();
    void saidaTcpSemServidor();
    void saidaCups();
    void saidaCupsFalha();
    void saidaSerialInexistente();
};

// Each row pairs template text with the exact bytes EscPos must produce under configTeste, with no
// start sequence, because traduz translates only the text.
void TstEscPos::traducao_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("negrito") << "<n>x</n>" << hex("1b4501") + "x" + hex("1b4500");
    QTest::newRow("maiusculas") << "<N>x</N>" << hex("1b4501") + "x" + hex("1b4500");
    QTest::newRow("sublinhado") << "<s>x</s>" << hex("1b2d01") + "x" + hex("1b2d00");
    QTest::newRow("condensado") << "<c>x</c>" << hex("1b4d01") + "x" + hex("1b4d00");
    QTest::newRow("expandido") << "<e>x</e>" << hex("1d2110") + "x" + hex("1d2100");
    // Expanded alone sends 10 in the 1d21 command, tall added makes 11, and closing </e> while <a>
    // is still open sends 01. The writer keeps both styles and resends their combined value on
    // each change, and closing tags need not nest.
    QTest::newRow("expandido e alto")
        << "<e><a>x</e>y</a>" << hex("1d2110") + hex("1d2111") + "x" + hex("1d2101") + "y" + hex("1d2100");
    QTest::newRow("invertido") << "<in>x</in>" << hex("1d4201") + "x" + hex("1d4200");
    // The italic tag is recognised but emits no command; only the enclosed text passes through.
    QTest::newRow("italico sem comando") << "<i>x</i>" << QByteArray("x");
    // </fn> sends the same three reset commands whatever styles are open, and it needs no matching
    // opening tag.
    QTest::newRow("fonte normal") << "<e>x</fn>y" << hex("1d2110") + "x" + hex("1b21001d21001d4200") + "y";
    QTest::newRow("FNE1 FNN0") << "<n><e>TOTAL</fn>"
                               << hex("1b4501") + hex("1d2110") + "TOTAL" + hex("1b21001d21001d4200");
    // Tags left open add nothing at the end of the text; the style simply stays on.
    QTest::newRow("FNC1") << "<c><n>x" << hex("1b4d01") + hex("1b4501") + "x";
    QTest::newRow("centro") << "</ce>x" << hex("1b6101") + "x";
    QTest::newRow("esquerda") << "</ae>x" << hex("1b6100") + "x";
    QTest::newRow("direita") << "</ad>x" << hex("1b6102") + "x";
    QTest::newRow("uma linha") << "a</lf>b" << QByteArray("a\nb");
    // The count 3 becomes the single parameter byte 03 after 1b64.
    QTest::newRow("n linhas") << "a<lf>3</lf>b"
                              << "a" + hex("1b6403") + "b";
    // A count that is not a number, or that does not fit in one byte (300), leaves the whole block
    // as literal text.
    QTest::newRow("n linhas invalido") << "<lf>x</lf>" << QByteArray("<lf>x</lf>");
    QTest::newRow("n linhas acima de 255") << "<lf>300</lf>" << QByteArray("<lf>300</lf>");
    // The skip count comes from linhasPular (4 in configTeste), not from the tag.
    QTest::newRow("pular linhas") << "</pular_linhas>" << hex("1b6404");
    // A full cut first feeds linhasPular lines, then cuts. chavesDaConfiguracao shows both parts
    // following the settings.
    QTest::newRow("corte total") << "x</corte_total>"
                                 << "x" + hex("1b64041d5600");
    QTest::newRow("corte parcial") << "</corte_parcial>" << hex("1b64041d5601");
    QTest::newRow("gaveta") << "</abre_gaveta>" << hex("1b700019fa");
    // Style bytes already sent stay in the output. </zera> resends the same start sequence inicio
    // produces for the configured code page and line spacing: 1b7402 and the bare 1b32, as in
    // saidaArquivo.
    QTest::newRow("zera") << "<e></zera>x" << hex("1d2110") + hex("1b40") + hex("1b7402") + hex("1b32") + "x";
    // The rule is colunas characters long (10 here) and always ends with a newline. The uppercase
    // row below shows tag names are matched without regard to case.
    QTest::newRow("linha simples") << "</linha_simples>" << QByteArray("----------\n");
    QTest::newRow("linha dupla") << "</LINHA_DUPLA>" << QByteArray("==========\n");
    QTest::newRow("logo") << "</logo>"
                          << hex("1d284c060030452020"
                                 "0101");
    // Twelve digits are accepted and the length byte 0c (12) comes before the data. The leading
    // 1d4800 becomes 1d4802 once barrasHRI is set.
    QTest::newRow("ean13") << "<ean13>789123456789</ean13>"
                           << hex("1d4800") + hex("1d6b430c") + "789123456789";
    // The three typed characters are sent as six: a {B prefix is added and the literal brace is
    // doubled, so the length byte is 06.
    QTest::newRow("code128 com chave")
        << "<code128>A{1</code128>" << hex("1d4800") + hex("1d6b4906") + "{BA{{1";
    // In the store command the length field is the data size plus three: "AB" is 2 bytes, so it
    // reads 05 00 before 31 50 30 and the data.
    QTest::newRow("qrcode") << "<qrcode>AB</qrcode>"
                            << hex("1d286b0400314132"
                                   "00") +
                                   hex("1d286b03003143"
                                       "04") +
                                   hex("1d286b03003145"
                                       "30") +
                                   hex("1d286b0500315030") + "AB" +
                                   hex("1d286b03003151"
                                       "30");
    // An unknown tag is copied through as text, angle brackets included.
    QTest::newRow("tag desconhecida") << "<xyz>a" << QByteArray("<xyz>a");
    QTest::newRow("menor solto") << "a < b <n" << QByteArray("a < b <n");
    // Only a '<' that begins a known tag starts a command, so the first '<' stays literal.
    QTest::newRow("menor antes de tag") << "<<n>"
                                        << "<" + hex("1b4501");
    // A block tag with no closing tag is not translated; its text prints as typed.
    QTest::newRow("bloco sem fecho") << "<qrcode>abc" << QByteArray("<qrcode>abc");
    // A CR LF pair and a lone CR both become a single LF.
    QTest::newRow("crlf") << "a\r\nb\rc" << QByteArray("a\nb\nc");
    // Control characters other than tab become '?', and a tab becomes one space, so text cannot
    // carry raw printer commands.
    QTest::newRow("controle no texto") << QString("a\x1b"
                                                  "p\x07z\tb")
                                       << QByteArray("a?p?z b");
}

void TstEscPos::traducao() {
    QFETCH(QString, texto);
    QFETCH(QByteArray, bytes);
    // Comparing hex with a space between bytes makes a failure show which byte differs.
    QCOMPARE(EscPos(configTeste()).traduz(texto).toHex(' '), bytes.toHex(' '));
}

void TstEscPos::chavesDaConfiguracao() {
    ConfigPosPrinter c = configTeste();
    // With cutting off and no lines to skip, the cut tag produces no bytes at all; turning cutting
    // back on with zero lines leaves only the cut command.
    c.cortarPapel = false;
    c.linhasPular = 0;
    QCOMPARE(EscPos(c).traduz("x</corte_total>y"), QByteArray("xy"));
    c.cortarPapel = true;
    QCOMPARE(EscPos(c).traduz("</corte_total>"), hex("1d5600"));

    c = configTeste();
    // With ignorarTags, known tags are dropped without output, including a qrcode block and its
    // content, while an unknown tag such as <zz> still prints.
    c.ignorarTags = true;
    QCOMPARE(EscPos(c).traduz("<n>x</n></abre_gaveta><qrcode>q</qrcode><zz>"), QByteArray("x<zz>"));

    c = configTeste();
    // With traduzirTags off, known tags pass through as plain text.
    c.traduzirTags = false;
    QCOMPARE(EscPos(c).traduz("<n>x</abre_gaveta>"), QByteArray("<n>x</abre_gaveta>"));

    c = configTeste();
    // Width 9 comes out as 06, so a width above that is limited. Height 80 is sent as 50 (80 in
    // hex), HRI on gives 02, and the seven ean8 digits give length 07.
    c.barrasLargura = 9;
    c.barrasAltura = 80;
    c.barrasHRI = true;
    c.qrTipo = 1;
    c.qrLarguraModulo = 6;
    c.qrErrorLevel = 3;
    QCOMPARE(EscPos(c).traduz("<ean8>1234567</ean8>").toHex(' '),
             (hex("1d7706") + hex("1d6850") + hex("1d4802") + hex("1d6b4407") + "1234567").toHex(' '));
    // Only the QR setup commands are checked: qrTipo 1, module width 6 and error level 3 appear in
    // their bytes, and the data and print commands follow.
    QVERIFY(EscPos(c)
                .traduz("<qrcode>x</qrcode>")
                .startsWith(hex("1d286b0400314131"
                                "00") +
                            hex("1d286b03003143"
                                "06") +
                            hex("1d286b03003145"
                                "33")));
}

// Content a barcode type cannot hold throws ErroImpressora instead of printing. The cases are a
// short or non-numeric ean13, lowercase code39, non-ASCII code128 and an empty qrcode.
void TstEscPos::codigosDeBarrasInvalidos() {
    const EscPos e(configTeste());
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, e.traduz("<ean13>12345</ean13>"));
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, e.traduz("<ean13>78912345678X</ean13>"));
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, e.traduz("<code39>abc</code39>"));
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, e.traduz("<code128>Ação</code128>"));
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, e.traduz("<qrcode></qrcode>"));
}

void TstEscPos::paginaDeCodigo_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("pagina");
    QTest::addColumn<QByteArray>("bytes");

    const int p437 = int(PaginaCodigo::CP437), p850 = int(PaginaCodigo::CP850),
              p858 = int(PaginaCodigo::CP858), p860 = int(PaginaCodigo::CP860),
              p1252 = int(PaginaCodigo::CP1252);
    QTest::newRow("850") << QString("Ação ç é") << p850
                         << "A" + hex("87c6") + "o " + hex("87") + " " + hex("82");
    // The letter followed by a combining mark encodes the same as the precomposed letter, so text
    // is composed before the lookup.
    QTest::newRow("850 decomposto") << QString("Ac\u0327a\u0303o") << p850 << "A" + hex("87c6") + "o";
    QTest::newRow("850 maiusculas") << QString("ÇÃÕÉÊÍÓÚ") << p850 << hex("80c7e590d2d6e0e9");
    // A character missing from the chosen page becomes '?'; the euro sign is missing from 850 but
    // present in 858.
    QTest::newRow("850 euro") << QString("€1") << p850 << QByteArray("?1");
    QTest::newRow("858 euro") << QString("€1") << p858 << hex("d5") + "1";
    // Page 437 has no ã, so the tilde is dropped and the plain 'a' printed, instead of '?'.
    QTest::newRow("437 sem til") << QString("Ação é") << p437 << "A" + hex("87") + "ao " + hex("82");
    QTest::newRow("860") << QString("Ação") << p860 << "A" + hex("8784") + "o";
    QTest::newRow("1252") << QString("Ação €") << p1252 << "A" + hex("e7e3") + "o " + hex("80");
    // The emoji is one code point made of two UTF-16 units, yet it yields a single '?'.
    QTest::newRow("fora de todas") << QString("x😀y中") << p1252 << QByteArray("x?y?");
}

void TstEscPos::paginaDeCodigo() {
    QFETCH(QString, texto);
    QFETCH(int, pagina);
    QFETCH(QByteArray, bytes);
    QCOMPARE(codificaTexto(texto, PaginaCodigo(pagina)).toHex(' '), bytes.toHex(' '));
}

void TstEscPos::inicioSegueConfiguracao() {
    ConfigPosPrinter c;
    // Surrounding spaces are trimmed and the "wpc" prefix is accepted. A spacing of 40 is sent as
    // the byte 28, while 0 sends the parameterless 1b32.
    c.paginaCodigo = paginaCodigoDeTexto(" wpc1252 ");
    c.espacoEntreLinhas = 40;
    QCOMPARE(EscPos(c).inicio(), hex("1b40"
                                     "1b7410"
                                     "1b3328"));
    c.paginaCodigo = paginaCodigoDeTexto("437");
    c.espacoEntreLinhas = 0;
    QCOMPARE(EscPos(c).inicio(), hex("1b40"
                                     "1b7400"
                                     "1b32"));
    // documento is inicio followed by the translated and encoded text; é becomes 82 under page
    // 437.
    QCOMPARE(EscPos(c).documento("é"), hex("1b40"
                                           "1b7400"
                                           "1b32"
                                           "82"));
    QCOMPARE(paginaCodigoDeTexto("PC850"), PaginaCodigo::CP850);
    QCOMPARE(paginaCodigoDeTexto("CP860"), PaginaCodigo::CP860);
    // A bare number or a name that is not a supported page throws instead of falling back to a
    // default.
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, paginaCodigoDeTexto("2"));
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, paginaCodigoDeTexto("UTF8"));
}

// A value read from a record (a client's name, a note) never acts as a printer command.
void TstEscPos::valoresEscapadosSaoTexto() {
    const EscPos e(configTeste());
    // Escaping keeps the length the same, so widths the template computes from the value still
    // match what prints.
    const QString nome = escapaValorTicket("</abre_gaveta>");
    QCOMPARE(nome.size(), 14); // one column per character, as before
    const QByteArray b = e.traduz("<n>Cliente: " + nome + "</n>");
    QCOMPARE(b, hex("1b4501") + "Cliente: </abre_gaveta>" + hex("1b4500"));
    // The escaped tag prints as text inside bold, and none of the drawer command bytes reach the
    // output.
    QVERIFY(!b.contains(hex("1b70")));

    // Neither can a value complete a tag the template leaves open, nor a block take it.
    QCOMPARE(e.traduz("<" + escapaValorTicket("/abre_gaveta>")), QByteArray("</abre_gaveta>"));
    // An escaped value cannot supply the closing tag of an open <lf> block, so the whole block
    // stays literal.
    QCOMPARE(e.traduz("<lf>" + escapaValorTicket("9</lf>") + "x"), QByteArray("<lf>9</lf>x"));
    QCOMPARE(e.traduz(escapaValorTicket("<e><qrcode>x</qrcode></corte_total>")),
             QByteArray("<e><qrcode>x</qrcode></corte_total>"));
    // Escaped text stays literal even where tags are not translated.
    ConfigPosPrinter sem = configTeste();
    sem.traduzirTags = false;
    // Escaping must also come out as plain characters when translation is off, with no escape
    // marks left in the output.
    QCOMPARE(EscPos(sem).traduz(escapaValorTicket("a<b>")), QByteArray("a<b>"));
}

void TstEscPos::leIni() {
    QTemporaryDir dir;
    // Booleans are written in several forms (0, True, 1, N), and each must read into the right
    // bool.
    const QString ini = escreve(dir.filePath("PosPrinterTeste.ini"),
                                "[PosPrinter]\n"
                                "Modelo=1\nPorta=TCP:10.0.0.9:9100\nColunas=42\nEspacoEntreLinhas=30\n"
                                "LinhasBuffer=5\nLinhasPular=6\nCortarPapel=0\nControlePorta=True\n"
                                "TraduzirTags=1\nIgnorarTags=N\nArqLog=pos.log\nPaginaDeCodigo=1252\n"
                                "DeviceParams=BAUD:19200|PARITY:E\n"
                                "[Barras]\nLargura=3\nAltura=60\nHRI=1\n"
                                "[QRCode]\nTipo=1\nLarguraModulo=7\nErrorLevel=2\n"
                                "[Logo]\nKC1=48\nKC2=49\nFatorX=2\nFatorY=2\n");
    const ConfigPosPrinter c = leConfigPosPrinter(ini);
    QCOMPARE(c.modelo, 1);
    QCOMPARE(c.porta, QString("TCP:10.0.0.9:9100"));
    QCOMPARE(c.colunas, 42);
    QCOMPARE(c.espacoEntreLinhas, 30);
    QCOMPARE(c.linhasBuffer, 5);
    QCOMPARE(c.linhasPular, 6);
    QCOMPARE(c.cortarPapel, false);
    QCOMPARE(c.controlePorta, true);
    QCOMPARE(c.traduzirTags, true);
    QCOMPARE(c.ignorarTags, false);
    QCOMPARE(c.arqLog, QString("pos.log"));
    QCOMPARE(c.paginaCodigo, PaginaCodigo::CP1252);
    QCOMPARE(c.deviceParams, QString("BAUD:19200|PARITY:E"));
    QCOMPARE(c.barrasLargura, 3);
    QCOMPARE(c.barrasAltura, 60);
    QCOMPARE(c.barrasHRI, true);
    QCOMPARE(c.qrTipo, 1);
    QCOMPARE(c.qrLarguraModulo, 7);
    QCOMPARE(c.qrErrorLevel, 2);
    QCOMPARE(c.logoKC1, 48);
    QCOMPARE(c.logoKC2, 49);
    QCOMPARE(c.logoFatorX, 2);
    QCOMPARE(c.logoFatorY, 2);

    // Missing keys and values that do not read keep the defaults.
    const QString parcial =
        escreve(dir.filePath("parcial.ini"), "[PosPrinter]\nColunas=muitas\nCortarPapel=\n");
    // A non-numeric Colunas and an empty CortarPapel keep their defaults. A file that does not
    // exist also gives defaults instead of an error.
    const ConfigPosPrinter p = leConfigPosPrinter(parcial);
    const ConfigPosPrinter padrao;
    QCOMPARE(p.colunas, padrao.colunas);
    QCOMPARE(p.cortarPapel, padrao.cortarPapel);
    QCOMPARE(p.porta, QString("COM1"));
    QCOMPARE(p.paginaCodigo, PaginaCodigo::CP850);
    QCOMPARE(leConfigPosPrinter(dir.filePath("naoexiste.ini")).porta, QString("COM1"));
}

void TstEscPos::leIniPaginaInvalida() {
    QTemporaryDir dir;
    const QString ini = escreve(dir.filePath("PosPrinterTeste.ini"), "[PosPrinter]\nPaginaDeCodigo=6\n");
    try {
        // An unsupported page in the file throws while reading, not later when printing, and the
        // message quotes the value as written.
        leConfigPosPrinter(ini);
        QFAIL("a code page the writer does not know must not print");
    } catch (const ErroImpressora& e) {
        QVERIFY2(e.mensagem().contains("\"6\""), qPrintable(e.mensagem()));
    }
}

void TstEscPos::portas_data() {
    QTest::addColumn<QString>("porta");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("alvo");
    QTest::addColumn<int>("portaTcp");

    const int serial = int(DestinoImpressora::Tipo::Serial), arquivo = int(DestinoImpressora::Tipo::Arquivo),
              tcp = int(DestinoImpressora::Tipo::Tcp), cups = int(DestinoImpressora::Tipo::Cups);
    // COMn maps to /dev/ttyS with n minus 1: COM1 gives ttyS0 and COM256 gives ttyS255. Names are
    // trimmed and matched without regard to case.
    QTest::newRow("COM1") << "COM1" << serial << "/dev/ttyS0" << 0;
    QTest::newRow("com3") << " com3 " << serial << "/dev/ttyS2" << 0;
    QTest::newRow("COM256") << "COM256" << serial << "/dev/ttyS255" << 0;
    QTest::newRow("ttyUSB0") << "/dev/ttyUSB0" << serial << "/dev/ttyUSB0" << 0;
    QTest::newRow("ttyACM1") << "/dev/ttyACM1" << serial << "/dev/ttyACM1" << 0;
    // A USB lp device, LPTn (n minus 1, so LPT2 gives /dev/lp1) and any other path are written as
    // plain files, while ttyUSB and ttyACM devices count as serial.
    QTest::newRow("usb lp") << "/dev/usb/lp0" << arquivo << "/dev/usb/lp0" << 0;
    QTest::newRow("LPT2") << "LPT2" << arquivo << "/dev/lp1" << 0;
    QTest::newRow("arquivo") << "/tmp/ticket.prn" << arquivo << "/tmp/ticket.prn" << 0;
    QTest::newRow("tcp") << "TCP:impressora.local:9101" << tcp << "impressora.local" << 9101;
    // With no port after the host, TCP uses 9100. An IPv6 host loses its brackets.
    QTest::newRow("tcp sem porta") << "tcp:10.0.0.5" << tcp << "10.0.0.5" << 9100;
    QTest::newRow("tcp ipv6") << "TCP:[::1]:9102" << tcp << "::1" << 9102;
    QTest::newRow("cups") << "RAW:termica_1" << cups << "termica_1" << 0;
}

void TstEscPos::portas() {
    QFETCH(QString, porta);
    QFETCH(int, tipo);
    QFETCH(QString, alvo);
    QFETCH(int, portaTcp);
    // Only the field that belongs to the detected type is compared; the other fields are not
    // checked.
    const DestinoImpressora d = interpretaPorta(porta);
    QCOMPARE(int(d.tipo), tipo);
    switch (d.tipo) {
    case DestinoImpressora::Tipo::Serial:
    case DestinoImpressora::Tipo::Arquivo:
        QCOMPARE(d.caminho, alvo);
        break;
    case DestinoImpressora::Tipo::Tcp:
        QCOMPARE(d.host, alvo);
        QCOMPARE(int(d.portaTcp), portaTcp);
        break;
    case DestinoImpressora::Tipo::Cups:
        QCOMPARE(d.fila, alvo);
        break;
    }
}

void TstEscPos::portasInvalidas_data() {
    QTest::addColumn<QString>("porta");
    QTest::newRow("vazia") << "  ";
    // COM numbers must lie from 1 to 256. A TCP port must be a number that fits in 16 bits, and
    // the host must not be empty. A queue name must not be empty, contain a space or begin with
    // '-'.
    QTest::newRow("COM0") << "COM0";
    QTest::newRow("COM300") << "COM300";
    QTest::newRow("tcp sem host") << "TCP::9100";
    QTest::newRow("tcp porta ruim") << "TCP:host:99999";
    QTest::newRow("tcp porta texto") << "TCP:host:abc";
    QTest::newRow("fila com opcao") << "RAW:-oxyz";
    QTest::newRow("fila com espaco") << "RAW:fila x";
    QTest::newRow("fila vazia") << "RAW:";
}

void TstEscPos::portasInvalidas() {
    QFETCH(QString, porta);
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, interpretaPorta(porta));
}

void TstEscPos::parametrosSerial() {
    // An empty string gives 9600 baud, 8 data bits, no parity, one stop bit and no flow control.
    const ParametrosSerial padrao = interpretaDeviceParams({});
    QCOMPARE(padrao.baud, 9600);
    QCOMPARE(padrao.dataBits, QSerialPort::Data8);
    QCOMPARE(padrao.parity, QSerialPort::NoParity);
    QCOMPARE(padrao.stopBits, QSerialPort::OneStop);
    QCOMPARE(padrao.flowControl, QSerialPort::NoFlowControl);

    const ParametrosSerial p =
        interpretaDeviceParams("baud:115200; DATA:7 |Parity:E|STOP:2|HANDSHAKE:RTS/CTS|X:1");
    QCOMPARE(p.baud, 115200);
    QCOMPARE(p.dataBits, QSerialPort::Data7);
    QCOMPARE(p.parity, QSerialPort::EvenParity);
    QCOMPARE(p.stopBits, QSerialPort::TwoStop);
    QCOMPARE(p.flowControl, QSerialPort::HardwareControl);
    QCOMPARE(interpretaDeviceParams("HANDSHAKE:XON/XOFF").flowControl, QSerialPort::SoftwareControl);

    // A value that is not valid for a known key throws instead of keeping the default.
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, interpretaDeviceParams("BAUD:rapido"));
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, interpretaDeviceParams("DATA:9"));
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, interpretaDeviceParams("PARITY:X"));
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, interpretaDeviceParams("STOP:3"));
}

void TstEscPos::saidaArquivo() {
    QTemporaryDir dir;
    ConfigPosPrinter c = configTeste();
    c.porta = dir.filePath("lp0");
    c.arqLog = dir.filePath("pos.log");
    // The port is an ordinary file here, so the exact bytes sent can be read back: inicio first,
    // then the translated and encoded text.
    c.linhasBuffer = 1;
    const QString texto = "</ce><n>Ação</n>\r\nlinha 2</corte_total>";
    imprimeTextoPosPrinter(c, texto);
    const QByteArray esperado = hex("1b40"
                                    "1b7402"
                                    "1b32"
                                    "1b6101"
                                    "1b4501") +
                                "A" + hex("87c6") + "o" + hex("1b4500") + "\nlinha 2" +
                                hex("1b6404"
                                    "1d5600");
    QCOMPARE(le(c.porta).toHex(' '), esperado.toHex(' '));
    // The log writes control bytes as <hex> in angle brackets and printable bytes as they are, so
    // the start sequence shows as <1B>@<1B>t<02><1B>2.
    QVERIFY2(le(c.arqLog).contains("<1B>@<1B>t<02><1B>2"), le(c.arqLog).constData());

    // A path in a folder that does not exist must fail, and the message must name the path.
    c.porta = dir.filePath("nao/existe/lp0");
    try {
        imprimeTextoPosPrinter(c, texto);
        QFAIL("writing to a missing folder must fail");
    } catch (const ErroImpressora& e) {
        QVERIFY2(e.mensagem().contains(c.porta), qPrintable(e.mensagem()));
    }
}

void TstEscPos::saidaTcp() {
    // The printer: a server on its own thread, so it reads while the sender waits on a full buffer.
    QSemaphore pronto;
    // The port is written on the server thread and read here, hence the atomic. It stays 0 if
    // listen fails, and the check below then fails.
    std::atomic<quint16> portaServidor = 0;
    QByteArray recebido;
    std::unique_ptr<QThread> impressora(QThread::create([&] {
        QTcpServer servidor;
        if (servidor.listen(QHostAddress::LocalHost))
            portaServidor = servidor.serverPort();
        // Released even when listen fails, so acquire below never waits forever.
        pronto.release();
        if (!servidor.waitForNewConnection(10000))
            return;
        std::unique_ptr<QTcpSocket> sock(servidor.nextPendingConnection());
        // Reads until five seconds pass with no data and nothing is left buffered; this covers the
        // sender closing the connection.
        while (sock->waitForReadyRead(5000) || sock->bytesAvailable() > 0)
            recebido += sock->readAll();
    }));
    impressora->start();
    pronto.acquire();
    QVERIFY(portaServidor != 0);

    ConfigPosPrinter c = configTeste();
    c.porta = QStringLiteral("TCP:127.0.0.1:%1").arg(portaServidor.load());
    c.linhasBuffer = 2;
    QByteArray dados = EscPos(c).documento("<n>Recibo</n>\n1\n2\n3\n</corte_total>");
    // Appending 300000 bytes makes envia have to wait for the reader, which proves it writes all
    // of the data and not just one buffer's worth.
    dados += QByteArray(300000, 'x'); // more than the socket buffers hold
    PortaImpressora porta(c);
    porta.setTempoLimiteMs(5000);
    porta.envia(dados);
    // wait returns true only if the server thread ended within 20 seconds. Only after that is
    // recebido read, when the thread no longer touches it.
    QVERIFY(impressora->wait(20000));
    QCOMPARE(recebido.size(), dados.size());
    QCOMPARE(recebido, dados);
}

void TstEscPos::saidaTcpSemServidor() {
    // Opening a server and closing it at the end of the block yields a local port with no
    // listener, so the connection is refused.
    quint16 livre = 0;
    {
        QTcpServer s;
        QVERIFY(s.listen(QHostAddress::LocalHost));
        livre = s.serverPort();
    }
    ConfigPosPrinter c = configTeste();
    c.porta = QStringLiteral("TCP:127.0.0.1:%1").arg(livre);
    PortaImpressora porta(c);
    porta.setTempoLimiteMs(3000);
    try {
        porta.envia("x");
        QFAIL("no printer listening must be an error");
    } catch (const ErroImpressora& e) {
        // The error must mention the port, so a bad setting can be found from the message.
        QVERIFY2(e.mensagem().contains(QString::number(livre)), qPrintable(e.mensagem()));
    }
}

void TstEscPos::saidaCups() {
    // The queue goes after -d, and raw printing is asked for so that CUPS passes the ESC/POS bytes
    // through unchanged.
    QCOMPARE(argumentosCups("termica"), QStringList({"-d", "termica", "-o", "raw"}));

    // A stand-in for lp: records its arguments one per line and what came on stdin.
    QTemporaryDir dir;
    const QString args = dir.filePath("args"), entrada = dir.filePath("stdin");
    const QString lp = escreve(dir.filePath("lp"),
                               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                   args.toUtf8() + "'\ncat > '" + entrada.toUtf8() + "'\n",
                               true);
    ConfigPosPrinter c = configTeste();
    c.porta = "RAW:termica";
    PortaImpressora porta(c);
    porta.setProgramaLp(lp);
    // The 100000 extra bytes check that all the data reaches the program's standard input, not
    // just the first buffer.
    const QByteArray dados = EscPos(c).documento("Ação</abre_gaveta>") + QByteArray(100000, 'z');
    porta.envia(dados);
    QCOMPARE(le(args), QByteArray("-d\ntermica\n-o\nraw\n"));
    QCOMPARE(le(entrada), dados);
}

void TstEscPos::saidaCupsFalha() {
    QTemporaryDir dir;
    const QString lp = escreve(dir.filePath("lp"),
                               "#!/bin/sh\ncat > /dev/null\necho 'lp: fila inexistente' >&2\nexit 1\n", true);
    ConfigPosPrinter c = configTeste();
    c.porta = "RAW:termica";
    PortaImpressora porta(c);
    porta.setProgramaLp(lp);
    try {
        porta.envia("x");
        QFAIL("a failed lp must be an error");
    } catch (const ErroImpressora& e) {
        QVERIFY2(e.mensagem().contains("fila inexistente"), qPrintable(e.mensagem()));
    }
    // A program that cannot be started must throw as well.
    porta.setProgramaLp(dir.filePath("nao-existe"));
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, porta.envia("x"));
}

void TstEscPos::saidaSerialInexistente() {
    ConfigPosPrinter c = configTeste();
    c.porta = "/dev/ttyUSB97";
    try {
        // Opening a serial device that does not exist throws, and the message names the device.
        PortaImpressora(c).envia("x");
        QFAIL("a missing serial device must be an error");
    } catch (const ErroImpressora& e) {
        QVERIFY2(e.mensagem().contains("/dev/ttyUSB97"), qPrintable(e.mensagem()));
    }
    c.deviceParams = "BAUD:x";
    // Invalid DeviceParams on a serial port also make envia throw.
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, PortaImpressora(c).envia("x"));
}

// Creates a core application without a GUI and runs every private slot in order.
QTEST_GUILESS_MAIN(TstEscPos)
#include "tst_escpos.moc"
