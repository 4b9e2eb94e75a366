// Text-ticket templates: header lines, printable lines, field references, functions, value tags,
// and the shipped templates.

#include "core/formato.h"
#include "core/tickets/escpos.h"
#include "core/tickets/templateticket.h"
#include "support/scriptedmensagens.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

namespace {

// Wrapped lines and joined template output are split and compared on CR LF.
const QString CRLF = QStringLiteral("\r\n");

// A fixed clock keeps IMDT, IMHR and DATA_EXTENSO stable: 05/03/2024 14:07:09, which the expected
// text gives as a Tuesday.
QDateTime relogioFixo() {
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
}

Decimal dec(const char* t) {
    return Decimal::fromString(QString::fromLatin1(t));
}

// A payment order as the print form loads it (column types as the database gives them).
ValoresTicket ordemPagamento() {
    // Column types vary on purpose: Decimal amounts, qint64 codes, a double DESCONTO, a QDate, a
    // QDateTime, an empty CONTA, a blank BAIRRO and a NULL OBSER1. Each one reaches a different
    // formatting path in the references.
    ValoresTicket v;
    v.tipo = TipoDocumentoTicket::OrdemPagamento;
    v.relogio = relogioFixo;
    v.fantasia = "OURO FINO";
    v.razao = "OURO FINO COMERCIO LTDA";
    v.cnpj = "12.345.678/0001-95";
    v.nomeUsuario = "CAIXA1";
    v.via = 1;
    v.registro.define("CODOPS", QString("77"))
        .define("FAVORECIDO", QString("MARIA SILVA SANTOS"))
        .define("REMETENTE", QString("JOAO"))
        .define("VALOR", dec("1234.50"))
        .define("TAXA", dec("5.00"))
        .define("BANCO", QString("ITAU"))
        .define("AGENCIA", QString("123"))
        .define("CONTA", QString(""))
        .define("DOCUMENTO", QString("23790.0001"))
        .define("ENDERECO", QString("RUA A, 10"))
        .define("BAIRRO", QString(" "))
        .define("CIDADE", QString("CUIABA"))
        .define("TIPOPAGAMENTO", qint64(3))
        .define("PIXTIPO", qint64(2))
        .define("PIXCHAVE", QString("65999990000"))
        .define("EMISSAO", QDateTime(QDate(2024, 2, 29), QTime(9, 30, 0)))
        .define("VENCIMENTO", QDate(2024, 1, 15))
        .define("SITUACAO", qint64(1))
        .define("DESCONTO", 2.5)
        .define("OBSER1", db::Value{});
    return v;
}

// via is 2 here, so the tag tests can tell ANVI apart from the other fixtures. PESOFINO has four
// decimals and prints rounded to two, as 9,71.
ValoresTicket analise() {
    ValoresTicket v;
    v.tipo = TipoDocumentoTicket::Analise;
    v.relogio = relogioFixo;
    v.nomeUsuario = "CAIXA1";
    v.via = 2;
    v.registro.define("CODEMPRESA", QString("1"))
        .define("IDANALIZE", QString("4512"))
        .define("HORARIO", QTime(10, 5, 0))
        .define("DATA", QDate(2024, 3, 1))
        .define("PESOREAL", dec("10.50"))
        .define("PESOSECO", dec("10.40"))
        .define("PESOMOLHADO", dec("9.80"))
        .define("PRECOGRAMA", dec("310.0000"))
        .define("TOTALPAGO", dec("3255.00"))
        .define("PRECOMIL", dec("350.00"))
        .define("CLIENTE", QString("JOSE"))
        .define("GARIMPO", QString("RIO VERDE"))
        .define("CODUSUARIO", QString("3"))
        .define("TEOR", dec("92.50"))
        .define("PESOFINO", dec("9.7125"))
        .define("PRECOFINO", dec("335.14"))
        .define("FUNDIDO", QString("2"))
        .define("PRECOFECHAMENTO", dec("340.00"))
        .define("USUARIO", QString("ANA"));
    return v;
}

// IDCONTA2 is NULL, and the "conta nula" row expects it to print as empty text.
ValoresTicket conta() {
    ValoresTicket v;
    v.tipo = TipoDocumentoTicket::Conta;
    v.relogio = relogioFixo;
    v.registro.define("IDCONTA", QString("901"))
        .define("DATA", QDate(2024, 12, 25))
        .define("VALOR", dec("2.50"))
        .define("HISTORICO", QString("DEPOSITO"))
        .define("NOME1", QString("CLIENTE UM"))
        .define("IDCONTA2", db::Value{});
    return v;
}

// Runs the whole template, with headers and copies, where linha below builds a single line.
QStringList executa(const QStringList& linhas, ValoresTicket v) {
    return ExecutaTemplateTicket(linhas, v);
}

// 45 is the default column count of the header reader, so single-line tests use the same width a
// template without COLUNAS would get.
QString linha(const QString& l, const ValoresTicket& v, int colunas = 45) {
    return MontaLinhaTicket(l, v, colunas);
}

// When TARVO_SOURCE_DIR is unset this is empty, and every test that reads the shipped layouts
// skips.
QString fonte() {
    return qEnvironmentVariable("TARVO_SOURCE_DIR");
}

} // namespace

class TstTicket : public QObject {
    Q_OBJECT

private slots:
    void cabecalho_data();
    void cabecalho();
    void marcasECorte();
    void viasContamACopia();
    void referencias_data();
    void referencias();
    void funcoes_data();
    void funcoes();
    void lineAuto();
    void valoresDeRegistroNuncaSaoComandos();
    void tagsComuns_data();
    void tagsComuns();
    void tagsAnalise_data();
    void tagsAnalise();
    void tagsDocumentos_data();
    void tagsDocumentos();
    void referente_data();
    void referente();
    void arquivoAusenteEEncoding();
    void templatesDoPrograma_data();
    void templatesDoPrograma();
    void templatesValorMaximo_data();
    void templatesValorMaximo();
    void reciboLancamentoOuro();
};

// Rows cover these header rules: only VIAS1 to VIAS5 count, only in upper case, read from the
// first five characters; COLUNAS needs digits up to the end of the line; a later header overrides
// an earlier one. Otherwise the defaults are one copy and 45 columns.
void TstTicket::cabecalho_data() {
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<int>("vias");
    QTest::addColumn<int>("colunas");

    QTest::newRow("sem cabeçalho") << QStringList{"CDx"} << 1 << 45;
    for (int n = 1; n <= 5; ++n)
        QTest::addRow("VIAS%d", n) << QStringList{QString("VIAS%1").arg(n)} << n << 45;
    QTest::newRow("VIAS6 não é cabeçalho") << QStringList{"VIAS6"} << 1 << 45;
    QTest::newRow("VIAS0 não é cabeçalho") << QStringList{"VIAS0"} << 1 << 45;
    QTest::newRow("minúsculas não contam") << QStringList{"vias3", "colunas30"} << 1 << 45;
    QTest::newRow("cinco primeiros caracteres") << QStringList{"VIAS2 cópias do cliente"} << 2 << 45;
    QTest::newRow("o último vence") << QStringList{"VIAS4", "COLUNAS40", "CDx", "VIAS2", "COLUNAS32"} << 2
                                    << 32;
    QTest::newRow("COLUNAS48") << QStringList{"COLUNAS48"} << 1 << 48;
    QTest::newRow("COLUNAS sem dígitos") << QStringList{"COLUNAS"} << 1 << 45;
    // The trailing blank makes "48 " not a number, so the default of 45 stays.
    QTest::newRow("COLUNAS com sobra") << QStringList{"COLUNAS48 "} << 1 << 45;
    QTest::newRow("COLUNAS com letra") << QStringList{"COLUNAS4X"} << 1 << 45;
}

void TstTicket::cabecalho() {
    QFETCH(QStringList, linhas);
    QFETCH(int, vias);
    QFETCH(int, colunas);
    const CabecalhoTicket c = LeCabecalhoTicket(linhas);
    QCOMPARE(c.vias, vias);
    QCOMPARE(c.colunas, colunas);
}

// The four marks CD, CG, LP and RD work in any letter case. A bare "CD" prints an empty line,
// while "C" and every other line (comments, headers) print nothing: ten input lines give five.
void TstTicket::marcasECorte() {
    const ValoresTicket v = conta();
    // The four marks in any case print alike; anything else (comments, headers) prints nothing.
    QCOMPARE(executa({"CDum", "cgdois", "Lptres", "rDquatro", "XXcomentário", "; CD não", "VIAS1",
                      "COLUNAS40", "C", "CD"},
                     v),
             (QStringList{"um", "dois", "tres", "quatro", ""}));

    // At most 48 characters after the mark, whatever the column count.
    const QString longa = QString(50, u'a') + "FIM";
    // COLUNAS80 does not lift the cap: 50 'a' plus "FIM" comes out as 48 'a'.
    QCOMPARE(executa({"COLUNAS80", "CG" + longa}, v), QStringList{QString(48, u'a')});
    QCOMPARE(linha("CD" + QString(48, u'b'), v), QString(48, u'b'));
    // The cut counts the characters of formatting tags too.
    QCOMPARE(linha("CD[FNN1]" + QString(50, u'c'), v), "<n>" + QString(45, u'c'));
    // ...but never goes through an amount: the line grows to its last digit, text after it is cut.
    ValoresTicket op = ordemPagamento();
    op.registro.define("VALOR", dec("1211550.00"));
    // 40 'x' plus the 12 characters of 1.211.550,00 make 52. That is past 48, yet the amount
    // prints whole and "yyy" after it is dropped. The same holds when FALINHAD is given a width of
    // 8.
    QCOMPARE(linha("CD" + QString(40, u'x') + "[VALOR,8]yyy", op), QString(40, u'x') + "1.211.550,00");
    QCOMPARE(linha("CD" + QString(40, u'x') + "<FALINHAD([VALOR],8, )>yy", op), QString(40, u'x') + "1.211.550,00");
    // A wrapped line keeps the amount of its second piece whole as well.
    QCOMPARE(linha("CD<FLINEAUTO(\"" + QString(50, u'a') + "\")>" + QString(40, u'z') + "[VALOR,8]", op, 45),
             QString(46, u'a') + CRLF + " " + QString(4, u'a') + QString(40, u'z') + "1.211.550,00");
}

// VIAS3 runs the printable lines three times. ANVI and IMVA both print the current copy, 1 to 3,
// on each pass.
void TstTicket::viasContamACopia() {
    const QStringList l = executa({"VIAS3", "CDVia [ANVI]/[IMVA]", "RD---"}, conta());
    QCOMPARE(l, (QStringList{"Via 1/1", "---", "Via 2/2", "---", "Via 3/3", "---"}));
}

// Text fields are left-aligned and cut or padded to their width; numbers are right-aligned and
// never cut. The width comes after a comma or from the blanks inside the brackets. A width that is
// not a number means no width, and width 0 empties text but leaves a number whole.
void TstTicket::referencias_data() {
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QString>("esperado");

    QTest::newRow("texto com largura") << "CG[FAVORECIDO,10]|"
                                       << "MARIA SILV|";
    QTest::newRow("texto preenchido") << "CG[REMETENTE,8]|"
                                      << "JOAO    |";
    QTest::newRow("brancos dão a largura") << "CG[FAVORECIDO          ]|"
                                           << "MARIA SILV|";
    QTest::newRow("número à direita") << "CG[VALOR,12]|"
                                      << "    1.234,50|";
    // A number never loses digits: wider than its field it prints whole and the line grows.
    QTest::newRow("número mais largo que o campo") << "CG[VALOR    ]|"
                                                   << "1.234,50|";
    QTest::newRow("número com largura zero") << "CG[VALOR,0]|"
                                             << "1.234,50|";
    QTest::newRow("double é número") << "CG[DESCONTO,6]|"
                                     << "  2,50|";
    // A qint64 column prints as text, left-aligned, while the double DESCONTO prints as a number
    // with two decimals.
    QTest::newRow("inteiro como texto") << "CG[TIPOPAGAMENTO,4]|"
                                        << "3   |";
    QTest::newRow("sem largura") << "CG[VALOR]"
                                 << "1.234,50";
    QTest::newRow("data") << "CG[VENCIMENTO]"
                          << "15/01/2024";
    QTest::newRow("data e hora") << "CG[EMISSAO]"
                                 << "29/02/2024 09:30:00";
    // A NULL column still fills its width with blanks.
    QTest::newRow("nulo") << "CG([OBSER1,3])"
                          << "(   )";
    QTest::newRow("nome em minúsculas") << "CG[favorecido,5]"
                                        << "MARIA";
    // Only VALOR is used; "+TAXA" adds nothing, and the result is VALOR right-aligned in 12.
    QTest::newRow("expressão só dá o nome") << "CG[VALOR+TAXA,12]"
                                            << "    1.234,50";
    // A missing column prints nothing, padded to the width when one is given.
    QTest::newRow("coluna ausente") << "CGa[NAOEXISTE]b[NAOEXISTE,3]c"
                                    << "ab   c";
    QTest::newRow("largura que não é número") << "CG[REMETENTE,x]|"
                                              << "JOAO|";
    QTest::newRow("largura zero") << "CG[REMETENTE,0]|"
                                  << "|";
    // A reference with no closing bracket drops the rest of the line.
    QTest::newRow("referência sem fim") << "CGantes [FAVORECIDO,5"
                                        << "antes ";
    QTest::newRow("negrito") << "CD[FNN1]TOTAL[FNN0]"
                             << "<n>TOTAL</fn>";
    // A width also cuts the output of a formatting tag: "<n>" cut to 2 gives "<n".
    QTest::newRow("tag de formatação com largura") << "CD[FNN1,2]x"
                                                   << "<nx";
}

void TstTicket::referencias() {
    QFETCH(QString, linha);
    QFETCH(QString, esperado);
    QCOMPARE(::linha(linha, ordemPagamento()), esperado);
}

// FCOPY(text, start, count) starts counting at 1. A start or count that is not a number becomes 1,
// and a count past the end stops at the end. Only the first letter F must be upper case. In an
// argument, only quoted text, references and nested calls count; other text is skipped.
void TstTicket::funcoes_data() {
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QString>("esperado");

    QTest::newRow("FCOPY") << R"(CD<FCOPY("ABCDEF",2,3)>)"
                           << "BCD";
    QTest::newRow("FCOPY início não numérico") << R"(CD<FCOPY("ABCDEF",x,2)>)"
                                               << "AB";
    QTest::newRow("FCOPY quantidade não numérica") << R"(CD<FCOPY("ABCDEF",3,?)>)"
                                                   << "C";
    QTest::newRow("FCOPY além do fim") << R"(CD<FCOPY("ABC",3,10)>)"
                                       << "C";
    QTest::newRow("FCOPY de referência") << "CD<FCOPY([FAVORECIDO],1,5)>!"
                                         << "MARIA!";
    QTest::newRow("FCOPY minúsculas no nome") << R"(CD<FCopy("ABC",2,1)>)"
                                              << "B";
    QTest::newRow("texto fora de aspas é ignorado") << R"(CD<FCOPY(xx"AB"yy[REMETENTE]zz,1,9)>)"
                                                    << "ABJOAO";
    // The parenthesis inside quotes does not close the call, and the quotes themselves are
    // dropped: "a(b)c" from 1 gives ab)c.
    QTest::newRow("parêntese em aspas é pulado") << R"(CD<FCOPY("a(b)c",1,9)>)"
                                                 << "ab)c";
    // FALINHAE pads on the right and FALINHAD on the left, each cutting text to the width.
    // FALINHAC centres: "AB" in 7 has (7 - 2) / 2 = 2 fill characters on each side, so 6 are
    // printed.
    QTest::newRow("FALINHAE") << R"(CD<FALINHAE("AB",5,.)>|)"
                              << "AB...|";
    QTest::newRow("FALINHAE corta") << R"(CD<FALINHAE("ABCDEF",3, )>|)"
                                    << "ABC|";
    QTest::newRow("FALINHAD") << R"(CD<FALINHAD("AB",5, )>|)"
                              << "   AB|";
    QTest::newRow("FALINHAD valor") << "RD<FALINHAD([VALOR],12, )>"
                                    << "    1.234,50";
    // An amount alone is never cut: width 4 still prints 1.234,50. Mixed with text in FALINHAE, as
    // in the next row, the whole is cut to 4.
    QTest::newRow("FALINHAD valor mais largo") << "RD<FALINHAD([VALOR],4, )>|"
                                               << "1.234,50|";
    QTest::newRow("FALINHAE texto e valor corta") << R"(RD<FALINHAE("R$"[VALOR],4, )>|)"
                                                  << "R$1.|";
    QTest::newRow("FALINHAC") << R"(CD<FALINHAC("AB",6,*)>|)"
                              << "**AB**|";
    QTest::newRow("FALINHAC largura ímpar") << R"(CD<FALINHAC("AB",7,*)>|)"
                                            << "**AB**|";
    // A width that is not a number acts as 1, so "AB" becomes "A".
    QTest::newRow("FALINHA largura não numérica") << R"(CD<FALINHAE("AB",x,.)>|)"
                                                  << "A|";
    // FSEIMP(a, b, then, else[, op]) compares as equal text when no operator is given. The
    // ordering operators compare dd/MM/yyyy dates. A non-date, an invalid date such as 31/02, an
    // unknown operator or fewer than four arguments print nothing.
    QTest::newRow("FSEIMP igual") << R"(CD<FSEIMP([TIPOPAGAMENTO],"3","PIX","OUTRO")>)"
                                  << "PIX";
    QTest::newRow("FSEIMP diferente") << R"(CD<FSEIMP([PIXTIPO],"3","PIX","OUTRO")>)"
                                      << "OUTRO";
    QTest::newRow("FSEIMP =") << R"(CD<FSEIMP("a","a","S","N",=)>)"
                              << "S";
    QTest::newRow("FSEIMP ==") << R"(CD<FSEIMP("a","b","S","N",==)>)"
                               << "N";
    QTest::newRow("FSEIMP <>") << R"(CD<FSEIMP("a","b","S","N",<>)>)"
                               << "S";
    QTest::newRow("FSEIMP <> iguais") << R"(CD<FSEIMP("a","a","S","N",<>)>)"
                                      << "N";
    QTest::newRow("FSEIMP > datas") << R"(CD<FSEIMP("02/01/2024","01/01/2024","S","N",>)>)"
                                    << "S";
    QTest::newRow("FSEIMP > iguais") << R"(CD<FSEIMP("01/01/2024","01/01/2024","S","N",>)>)"
                                     << "N";
    QTest::newRow("FSEIMP >=") << R"(CD<FSEIMP("01/01/2024","01/01/2024","S","N",>=)>)"
                               << "S";
    QTest::newRow("FSEIMP =>") << R"(CD<FSEIMP("31/12/2023","01/01/2024","S","N",=>)>)"
                               << "N";
    QTest::newRow("FSEIMP <") << R"(CD<FSEIMP("31/12/2023","01/01/2024","S","N",<)>)"
                              << "S";
    QTest::newRow("FSEIMP <=") << R"(CD<FSEIMP("02/01/2024","01/01/2024","S","N",<=)>)"
                               << "N";
    QTest::newRow("FSEIMP =<") << R"(CD<FSEIMP("01/01/2024","01/01/2024","S","N",=<)>)"
                               << "S";
    QTest::newRow("FSEIMP data de coluna") << R"(CD<FSEIMP([VENCIMENTO],"14/01/2024","VENCIDA","OK",>)>)"
                                           << "VENCIDA";
    QTest::newRow("FSEIMP > sem datas") << R"(CD|<FSEIMP("abc","def","S","N",>)>|)"
                                        << "||";
    QTest::newRow("FSEIMP < com data inválida") << R"(CD|<FSEIMP("31/02/2024","01/01/2024","S","N",<)>|)"
                                                << "||";
    QTest::newRow("FSEIMP operador desconhecido") << R"(CD|<FSEIMP("a","a","S","N",<<)>|)"
                                                  << "||";
    // Blanks around the operator are trimmed, so " <> " works like "<>".
    QTest::newRow("FSEIMP operador entre brancos") << R"(CD<FSEIMP("a","b","S","N", <> )>)"
                                                   << "S";
    QTest::newRow("FSEIMP faltando argumentos") << R"(CD|<FSEIMP("a","b","S")>|)"
                                                << "||";
    // Inner calls run first: FALINHAD gives "---AB", then FCOPY from 2 for 3 gives "--A".
    QTest::newRow("FALINHAD de FCOPY") << R"(CD<FCOPY(<FALINHAD("AB",5,-)>,2,3)>)"
                                       << "--A";
    QTest::newRow("chamada como argumento de FSEIMP") << R"(CD<FSEIMP("1","1",<FCOPY("XYZ",2,1)>,"N")>)"
                                                      << "Y";
    QTest::newRow("FSEIMP dentro de FALINHAD") << R"(CD<FALINHAD(<FSEIMP("1","1","SIM","NAO")>,5, )>)"
                                               << "  SIM";
    // An unknown function name, or one starting with a lower-case f, is kept as literal text, like
    // printer tags. The trailing "<FCOPYX", with no parentheses, is dropped.
    QTest::newRow("função desconhecida é texto") << "CD<FSETDATASET(x)>"
                                                 << "<FSETDATASET(x)>";
    QTest::newRow("f minúsculo é texto") << R"(CD<fcopy("AB",1,1)>)"
                                         << R"(<fcopy("AB",1,1)>)";
    QTest::newRow("tag da impressora é texto") << "CD<n>A</n><FCOPYX"
                                               << "<n>A</n>";
    // A call with no closing '>' or with an unclosed quote drops everything from its '<' on. Text
    // before the call stays.
    QTest::newRow("chamada sem >") << R"(CDantes <FCOPY("AB",1,1) depois)"
                                   << "antes ";
    QTest::newRow("aspas sem fim descartam") << R"(CDantes <FCOPY("AB,1,1)>)"
                                             << "antes ";
    QTest::newRow("texto depois da chamada") << R"(CD<FCOPY("AB",1,1)>depois)"
                                             << "Adepois";
}

void TstTicket::funcoes() {
    QFETCH(QString, linha);
    QFETCH(QString, esperado);
    QCOMPARE(::linha(linha, ordemPagamento()), esperado);
}

// FLINEAUTO splits its text by the column count C and the width P already used before the call.
// The first piece takes C - P + 3 characters, and each later piece starts with a blank followed by
// C more.
void TstTicket::lineAuto() {
    const ValoresTicket v = ordemPagamento();
    // C = 10, P = 2 (the mark): first piece C - P + 3 = 11 characters, then a blank and 10 more.
    QCOMPARE(linha(R"(CD<FLINEAUTO("ABCDEFGHIJKLMNOPQRSTUVWXYZ")>)", v, 10),
             QString("ABCDEFGHIJK" + CRLF + " LMNOPQRSTU" + CRLF + " VWXYZ"));
    // P counts the text before the call: "CDAB: " is 6, so the first piece has 7.
    QCOMPARE(linha(R"(CDAB: <FLINEAUTO("ABCDEFGHIJKLMNOPQRSTUVWXYZ")>)", v, 10),
             QString("AB: ABCDEFG" + CRLF + " HIJKLMNOPQ" + CRLF + " RSTUVWXYZ"));
    // A short text stays on one line.
    QCOMPARE(linha("CDObs: <FLINEAUTO([REMETENTE])>", v, 45), QString("Obs: JOAO"));
    // Each printed line is cut at 48 on its own.
    const QString texto(150, u'x');
    const QStringList impressas = linha(R"(CD<FLINEAUTO(")" + texto + R"(")>)", v, 60).split(CRLF);
    // 150 'x' at 60 columns gives pieces of 61, " " + 60 and " " + 29 (61 + 60 + 29 = 150). Each
    // piece is then cut to 48 on its own.
    QList<qsizetype> tamanhos;
    for (const QString& l : impressas)
        tamanhos << l.size();
    QCOMPARE(tamanhos, (QList<qsizetype>{48, 48, 30})); // 61, " " + 60, " " + 29
    // A column count of 0 still ends.
    QCOMPARE(
        linha(R"(CD<FLINEAUTO("ABCDEFG")>)", v, 0),
        QString("A" + CRLF + " B" + CRLF + " C" + CRLF + " D" + CRLF + " E" + CRLF + " F" + CRLF + " G"));
}

// Printer tags inside record values and company fields are escaped with escapaValorTicket, whether
// they arrive by reference, through [FLFN] inside a function, or as a FSEIMP result. The
// template's own [FNN1] still gives a real tag. EscPos then shows which bytes each form becomes.
void TstTicket::valoresDeRegistroNuncaSaoComandos() {
    ValoresTicket v = ordemPagamento();
    v.registro.define("FAVORECIDO", QString("</abre_gaveta><n>X"));
    v.fantasia = "<corte_total>";
    const QString l = linha("CD[FNN1][FAVORECIDO,20][FNN0]<FALINHAD([FLFN],15, )>"
                            R"(<FSEIMP([FAVORECIDO],"","",[FAVORECIDO])>)",
                            v);
    QVERIFY(l.startsWith("<n>"));
    QVERIFY(!l.contains("</abre_gaveta>"));
    // The escaped form of the value must be in the line, so the value is printed and not dropped.
    QVERIFY(l.contains(escapaValorTicket("</abre_gaveta><n>X")));

    ConfigPosPrinter config;
    const QByteArray bytes = EscPos(config).traduz(l);
    QVERIFY(!bytes.contains(QByteArray("\x1bp", 2)));         // no drawer kick-out
    QVERIFY(!bytes.contains(QByteArray("\x1d\x56", 2)));      // no cut
    QVERIFY(bytes.contains("</abre_gaveta>"));                // the name printed as text
    QVERIFY(bytes.startsWith(QByteArray("\x1b\x45\x01", 3))); // the template's own bold tag works
}

// Rows list what the common tags give. The formatting tags (FNN, FNE, FNC, FCORTE) set formatacao
// and need an exact name, so FNN1X gives nothing. FLRZ matches on its first four letters, names
// are case-insensitive, and IMDT and IMHR come from the fixed clock.
void TstTicket::tagsComuns_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<bool>("formatacao");

    QTest::newRow("FNN0") << "FNN0"
                          << "</fn>" << true;
    QTest::newRow("FNN1") << "FNN1"
                          << "<n>" << true;
    QTest::newRow("FNE0") << "FNE0"
                          << "<e>" << true;
    QTest::newRow("FNE1") << "FNE1"
                          << "<n><e>" << true;
    QTest::newRow("FNC0") << "FNC0"
                          << "<c>" << true;
    QTest::newRow("FNC1") << "FNC1"
                          << "<c><n>" << true;
    QTest::newRow("FCORTE") << "FCORTE"
                            << "</corte_total>" << true;
    QTest::newRow("FNN1X não é tag inteira") << "FNN1X"
                                             << "" << false;
    QTest::newRow("FLFN") << "FLFN"
                          << "OURO FINO" << false;
    QTest::newRow("FLRZ pelos quatro primeiros") << "FLRZ_EMPRESA"
                                                 << "OURO FINO COMERCIO LTDA" << false;
    QTest::newRow("FLCG") << "FLCG"
                          << "12.345.678/0001-95" << false;
    QTest::newRow("IMDT") << "IMDT"
                          << "05/03/2024" << false;
    QTest::newRow("IMHR") << "IMHR"
                          << "14:07:09" << false;
    QTest::newRow("ANVI") << "ANVI"
                          << "1" << false;
    QTest::newRow("IMVA") << "IMVA"
                          << "1" << false;
    QTest::newRow("IMOP") << "IMOP"
                          << "CAIXA1" << false;
    QTest::newRow("minúsculas") << "imop"
                                << "CAIXA1" << false;
}

void TstTicket::tagsComuns() {
    QFETCH(QString, tag);
    QFETCH(QString, esperado);
    QFETCH(bool, formatacao);
    // The common tags answer on every kind of document.
    for (ValoresTicket v : {ordemPagamento(), analise(), conta()}) {
        v.fantasia = "OURO FINO";
        v.razao = "OURO FINO COMERCIO LTDA";
        v.cnpj = "12.345.678/0001-95";
        v.nomeUsuario = "CAIXA1";
        v.via = 1;
        const ValorTag t = v.TagValor(tag);
        QCOMPARE(t.texto, esperado);
        QCOMPARE(t.formatacao, formatacao);
        // daColuna is false for all of these, since none of them is read from a record column.
        QVERIFY(!t.daColuna);
    }
}

// Each AN code on an assay has a column-name alias with the same answer. Amounts are formatted to
// two decimals: 310.0000 gives 310,00. A code matches on its first four characters (ANPRX works),
// but an alias needs its whole name (PESOREALX gives nothing).
void TstTicket::tagsAnalise_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<bool>("numero");

    QTest::newRow("ANDT") << "ANDT"
                          << "01/03/2024" << false;
    QTest::newRow("ANHR") << "ANHR"
                          << "10:05:00" << false;
    // ANOP reads the record's USUARIO column, not nomeUsuario, which gives IMOP.
    QTest::newRow("ANOP") << "ANOP"
                          << "ANA" << false;
    QTest::newRow("ANID") << "ANID"
                          << "4512" << false;
    QTest::newRow("ANCL") << "ANCL"
                          << "JOSE" << false;
    QTest::newRow("ANGP") << "ANGP"
                          << "RIO VERDE" << false;
    // ANOQ prints the fixture's FUNDIDO value, "2", as text, not as a number.
    QTest::newRow("ANOQ") << "ANOQ"
                          << "2" << false;
    QTest::newRow("ANPR") << "ANPR"
                          << "10,50" << true;
    QTest::newRow("PESOREAL") << "PESOREAL"
                              << "10,50" << true;
    QTest::newRow("ANPS") << "ANPS"
                          << "10,40" << true;
    QTest::newRow("PESOSECO") << "PESOSECO"
                              << "10,40" << true;
    QTest::newRow("ANPM") << "ANPM"
                          << "9,80" << true;
    QTest::newRow("PESOMOLHADO") << "PESOMOLHADO"
                                 << "9,80" << true;
    QTest::newRow("ANFN") << "ANFN"
                          << "9,71" << true;
    QTest::newRow("PESOFINO") << "PESOFINO"
                              << "9,71" << true;
    QTest::newRow("ANPG") << "ANPG"
                          << "310,00" << true;
    QTest::newRow("PRECOGRAMA") << "PRECOGRAMA"
                                << "310,00" << true;
    QTest::newRow("ANPF") << "ANPF"
                          << "335,14" << true;
    QTest::newRow("PRECOFINO") << "PRECOFINO"
                               << "335,14" << true;
    QTest::newRow("ANML") << "ANML"
                          << "350,00" << true;
    QTest::newRow("PRECOMIL") << "PRECOMIL"
                              << "350,00" << true;
    QTest::newRow("ANTP") << "ANTP"
                          << "3.255,00" << true;
    QTest::newRow("TOTALPAGO") << "TOTALPAGO"
                               << "3.255,00" << true;
    QTest::newRow("ANTR") << "ANTR"
                          << "92,50" << true;
    QTest::newRow("TEOR") << "TEOR"
                          << "92,50" << true;
    QTest::newRow("código com sobra") << "ANPRX"
                                      << "10,50" << true;
    QTest::newRow("ANVI continua comum") << "ANVI"
                                         << "2" << false;
    // Any other tag on an assay ticket is empty, columns of the record included.
    QTest::newRow("coluna sem tag") << "CLIENTE"
                                    << "" << false;
    QTest::newRow("PESOREALX") << "PESOREALX"
                               << "" << false;
    QTest::newRow("DATA_EXTENSO") << "DATA_EXTENSO"
                                  << "" << false;
}

void TstTicket::tagsAnalise() {
    QFETCH(QString, tag);
    QFETCH(QString, esperado);
    QFETCH(bool, numero);
    const ValorTag t = analise().TagValor(tag);
    QCOMPARE(t.texto, esperado);
    QCOMPARE(t.tipo == TipoValorTag::Numero, numero);
}

// DATA_EXTENSO spells the clock's date. DATAEMISSAO_EXTENSO spells EMISSAO on a payment order and
// DATA on a posting, and VLR_EXTENSO spells VALOR. ENDERECOCOMPLETO leaves out the blank BAIRRO. A
// liquidation answers the date tags but no columns.
void TstTicket::tagsDocumentos_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("esperado");

    const int op = int(TipoDocumentoTicket::OrdemPagamento);
    const int ct = int(TipoDocumentoTicket::Conta);
    const int lq = int(TipoDocumentoTicket::Liquidacao);
    QTest::newRow("OP DATA_EXTENSO") << op << "DATA_EXTENSO"
                                     << "TERÇA-FEIRA, 05 DE MARÇO DE 2024";
    QTest::newRow("OP DATAEMISSAO_EXTENSO") << op << "DATAEMISSAO_EXTENSO"
                                            << "QUINTA-FEIRA, 29 DE FEVEREIRO DE 2024";
    QTest::newRow("OP VLR_EXTENSO") << op << "VLR_EXTENSO"
                                    << "MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA CENTAVOS";
    QTest::newRow("OP ENDERECOCOMPLETO") << op << "ENDERECOCOMPLETO"
                                         << "RUA A, 10, CUIABA";
    QTest::newRow("OP REFERENTE")
        << op << "REFERENTE"
        << "OP:  REM. JOAO / FAV. MARIA SILVA SANTOS CHAVE PIX CELULAR : 65999990000 "
           "VALOR 1.234,50 + TAXA 5,00";
    QTest::newRow("OP coluna") << op << "FAVORECIDO"
                               << "MARIA SILVA SANTOS";
    QTest::newRow("OP coluna ausente") << op << "NOME1"
                                       << "";
    QTest::newRow("conta DATA_EXTENSO") << ct << "DATA_EXTENSO"
                                        << "TERÇA-FEIRA, 05 DE MARÇO DE 2024";
    QTest::newRow("conta DATAEMISSAO_EXTENSO") << ct << "DATAEMISSAO_EXTENSO"
                                               << "QUARTA-FEIRA, 25 DE DEZEMBRO DE 2024";
    QTest::newRow("conta VLR_EXTENSO") << ct << "VLR_EXTENSO"
                                       << "DOIS REAIS E CINQUENTA CENTAVOS";
    QTest::newRow("conta coluna") << ct << "NOME1"
                                  << "CLIENTE UM";
    QTest::newRow("conta não tem REFERENTE") << ct << "REFERENTE"
                                             << "";
    QTest::newRow("conta não tem ENDERECOCOMPLETO") << ct << "ENDERECOCOMPLETO"
                                                    << "";
    QTest::newRow("conta nula") << ct << "IDCONTA2"
                                << "";
    QTest::newRow("liquidação DATA_EXTENSO") << lq << "DATA_EXTENSO"
                                             << "TERÇA-FEIRA, 05 DE MARÇO DE 2024";
    QTest::newRow("liquidação sem colunas") << lq << "HISTORICO"
                                            << "";
    QTest::newRow("liquidação sem VLR_EXTENSO") << lq << "VLR_EXTENSO"
                                                << "";
}

void TstTicket::tagsDocumentos() {
    QFETCH(int, tipo);
    QFETCH(QString, tag);
    QFETCH(QString, esperado);
    // A liquidation reuses the posting fixture with only its type changed, so its empty answers
    // come from the type and not from missing data.
    ValoresTicket v =
        TipoDocumentoTicket(tipo) == TipoDocumentoTicket::OrdemPagamento ? ordemPagamento() : conta();
    v.tipo = TipoDocumentoTicket(tipo);
    QCOMPARE(v.TagValor(tag).texto, esperado);
}

// Type 0 lists sender, payee, bank and branch, and type 1 lists the document. Type 2 is handed
// over in person, and type 3 gives the Pix key with its kind. A blank sender drops the "REM. /
// FAV." form and a zero fee drops "+ TAXA". A blank key drops the Pix part, and types 4 and -1
// give empty text.
void TstTicket::referente_data() {
    QTest::addColumn<qint64>("tipo");
    QTest::addColumn<QString>("remetente");
    QTest::addColumn<qint64>("pixTipo");
    QTest::addColumn<QString>("pixChave");
    QTest::addColumn<QString>("taxa");
    QTest::addColumn<QString>("esperado");

    QTest::newRow("tipo 0") << qint64(0) << "JOAO" << qint64(0) << ""
                            << "5.00"
                            << "OP:  REM. JOAO / FAV. MARIA BCO: ITAU AG: 123 VALOR 1.234,50 + TAXA 5,00";
    QTest::newRow("tipo 0 sem remetente nem taxa") << qint64(0) << " " << qint64(0) << ""
                                                   << "0.00"
                                                   << "OP: MARIA BCO: ITAU AG: 123 VALOR 1.234,50";
    QTest::newRow("tipo 1") << qint64(1) << "JOAO" << qint64(0) << ""
                            << "0"
                            << "OP:  REM.JOAO / FAV.MARIA BOLETO: 23790.0001 VALOR 1.234,50";
    QTest::newRow("tipo 2") << qint64(2) << "" << qint64(0) << ""
                            << "0"
                            << "OP: MARIA ENTREGUE EM MÃOS AO FAVORECIDO  VALOR 1.234,50";
    QTest::newRow("pix CPF") << qint64(3) << "" << qint64(0) << "123.456.789-01"
                             << "0"
                             << "OP: MARIA CHAVE PIX CPF : 123.456.789-01 VALOR 1.234,50";
    QTest::newRow("pix CNPJ") << qint64(3) << "" << qint64(0) << "12.345.678/0001-95"
                              << "0"
                              << "OP: MARIA CHAVE PIX CNPJ : 12.345.678/0001-95 VALOR 1.234,50";
    QTest::newRow("pix e-mail") << qint64(3) << "" << qint64(1) << "a@b.com"
                                << "0"
                                << "OP: MARIA CHAVE PIX E-MAIL : A@B.COM VALOR 1.234,50";
    QTest::newRow("pix aleatória") << qint64(3) << "" << qint64(3) << "abc-123"
                                   << "0"
                                   << "OP: MARIA CHAVE PIX CHAVE ALEATÓRIA : ABC-123 VALOR 1.234,50";
    QTest::newRow("pix tipo desconhecido") << qint64(3) << "" << qint64(9) << "abc"
                                           << "0"
                                           << "OP: MARIA CHAVE PIX  : ABC VALOR 1.234,50";
    QTest::newRow("pix sem chave") << qint64(3) << "" << qint64(1) << " "
                                   << "0"
                                   << "OP: MARIA VALOR 1.234,50";
    QTest::newRow("tipo 4") << qint64(4) << "JOAO" << qint64(0) << ""
                            << "5"
                            << "";
    QTest::newRow("tipo negativo") << qint64(-1) << "JOAO" << qint64(0) << ""
                                   << "5"
                                   << "";
}

void TstTicket::referente() {
    QFETCH(qint64, tipo);
    QFETCH(QString, remetente);
    QFETCH(qint64, pixTipo);
    QFETCH(QString, pixChave);
    QFETCH(QString, taxa);
    QFETCH(QString, esperado);
    Registro op;
    op.define("TIPOPAGAMENTO", tipo)
        .define("REMETENTE", remetente)
        .define("FAVORECIDO", QString("MARIA"))
        .define("BANCO", QString("ITAU"))
        .define("AGENCIA", QString("123"))
        .define("CONTA", db::Value{})
        .define("DOCUMENTO", QString("23790.0001"))
        .define("PIXTIPO", pixTipo)
        .define("PIXCHAVE", pixChave)
        .define("VALOR", dec("1234.50"))
        .define("TAXA", Decimal::fromString(taxa));
    // Both sides are compared in upper case, so the function's own letter case is not checked;
    // this is why the e-mail key is expected upper-cased.
    QCOMPARE(ReferenteOrdemPagamento(op).toUpper(), esperado);

    // An empty payment type is a deposit (0), and an empty Pix key type is CPF or CNPJ (0).
    if (pixTipo == 0) {
        op.define("PIXTIPO", db::Value{});
        QCOMPARE(ReferenteOrdemPagamento(op).toUpper(), esperado);
    }
    if (tipo == 0) {
        op.define("TIPOPAGAMENTO", db::Value{});
        QCOMPARE(ReferenteOrdemPagamento(op).toUpper(), esperado);
    }
}

// A missing file gives nullopt and shows one message naming the path. A file saved in Windows-1252
// with CR LF endings is still read: VIAS2 prints its line twice with the accented text intact.
// Over both calls only one entry reaches msgs.registros.
void TstTicket::arquivoAusenteEEncoding() {
    ScriptedMensagens msgs;
    MensagensInstaladas instaladas(msgs);
    QTemporaryDir pasta;
    ValoresTicket v = conta();

    const QString ausente = pasta.filePath("TICKET.LAY");
    QCOMPARE(InterpretaTicket(ausente, v), std::nullopt);
    QCOMPARE(msgs.textosMostrados(), QStringList{"Não encontrei " + ausente});

    // A template saved by an older editor in Windows-1252, CR LF line ends.
    QFile f(pasta.filePath("CP1252.LAY"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("VIAS2\r\nCDA\xe7\xe3o [IDCONTA]\r\n");
    f.close();
    const auto l = InterpretaTicket(f.fileName(), v);
    QVERIFY(l.has_value());
    QCOMPARE(*l, (QStringList{QString::fromUtf8("Ação 901"), QString::fromUtf8("Ação 901")}));
    QCOMPARE(msgs.registros.size(), 1);
}

// Each shipped layout must show these pieces of its fixture's data; only containment is checked,
// not position.
void TstTicket::templatesDoPrograma_data() {
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QStringList>("contem");

    QTest::newRow("TICKET.LAY") << "TICKET.LAY" << int(TipoDocumentoTicket::Analise)
                                << QStringList{"4512",     "JOSE", "RIO VERDE", "9,71",
                                               "3.255,00", "SIM",  "Via: 1"};
    QTest::newRow("TICKETOPS.LAY") << "TICKETOPS.LAY" << int(TipoDocumentoTicket::OrdemPagamento)
                                   << QStringList{"77",
                                                  "MARIA SILVA SANTOS",
                                                  "PIX",
                                                  "1.234,50",
                                                  "CHAVE PIX",
                                                  "Via 2",
                                                  "Emitida em QUINTA-FEIRA, 29 DE FEVEREIRO DE 2024"};
    QTest::newRow("TICKETCONTA.LAY") << "TICKETCONTA.LAY" << int(TipoDocumentoTicket::Conta)
                                     << QStringList{"901", "CLIENTE UM", "Razão: CLIENTE UM LTDA", "2,50",
                                                    "DOIS REAIS"};
    QTest::newRow("TICKETCONTATRANSF.LAY")
        << "TICKETCONTATRANSF.LAY" << int(TipoDocumentoTicket::Conta)
        << QStringList{
               "901", "CLIENTE UM", "CONTA DOIS", "902", "Razão: CLIENTE UM LTDA", "Razão: CONTA DOIS SA"};
}

void TstTicket::templatesDoPrograma() {
    QFETCH(QString, arquivo);
    QFETCH(int, tipo);
    QFETCH(QStringList, contem);
    if (fonte().isEmpty())
        QSKIP("TARVO_SOURCE_DIR not set");
    ValoresTicket v = TipoDocumentoTicket(tipo) == TipoDocumentoTicket::Analise          ? analise()
                      : TipoDocumentoTicket(tipo) == TipoDocumentoTicket::OrdemPagamento ? ordemPagamento()
                                                                                         : conta();
    // Extra columns for the transfer layout: a second account, and a company name for each
    // account. The other layouts ignore them.
    v.registro.define("IDCONTA2", QString("902"))
        .define("NOME2", QString("CONTA DOIS"))
        .define("RAZAO1", QString("CLIENTE UM LTDA"))
        .define("RAZAO2", QString("CONTA DOIS SA"));
    v.fantasia = "OURO FINO";
    const auto linhas = InterpretaTicket(fonte() + "/layouts/" + arquivo, v);
    QVERIFY(linhas.has_value());
    QVERIFY(!linhas->isEmpty());
    const QString texto = linhas->join(CRLF);
    for (const QString& c : contem)
        QVERIFY2(texto.contains(c), qPrintable(c + " em\n" + texto));
    // Besides the expected text, every line must fit the 48 printer columns, a cut tag must be
    // present, and EscPos must turn the text into a document that is not empty.
    for (const QString& l : texto.split(CRLF))
        QVERIFY2(l.size() <= 48, qPrintable(l));
    QVERIFY(texto.contains("</corte_total>"));
    // The printer gets it without complaint.
    ConfigPosPrinter config;
    QVERIFY(!EscPos(config).documento(texto).isEmpty());
}

void TstTicket::templatesValorMaximo_data() {
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("valor");
    // The expected count of matching lines is numeros times the copies from the layout's own VIAS
    // header.
    QTest::addColumn<int>("numeros"); // amount fields the template prints per copy
    // NUMERIC(15,2) holds 13 integer digits: the widest value of every amount column, and its negative.
    for (const char* v : {"9999999999999.99", "-9999999999999.99"}) {
        QTest::addRow("TICKET.LAY %s", v) << "TICKET.LAY" << int(TipoDocumentoTicket::Analise) << v << 9;
        QTest::addRow("TICKETOPS.LAY %s", v) << "TICKETOPS.LAY" << int(TipoDocumentoTicket::OrdemPagamento) << v << 2;
        QTest::addRow("TICKETCONTA.LAY %s", v) << "TICKETCONTA.LAY" << int(TipoDocumentoTicket::Conta) << v << 5;
        QTest::addRow("TICKETCONTATRANSF.LAY %s", v)
            << "TICKETCONTATRANSF.LAY" << int(TipoDocumentoTicket::Conta) << v << 5;
    }
}

void TstTicket::templatesValorMaximo() {
    QFETCH(QString, arquivo);
    QFETCH(int, tipo);
    QFETCH(QString, valor);
    QFETCH(int, numeros);
    if (fonte().isEmpty())
        QSKIP("TARVO_SOURCE_DIR not set");
    ValoresTicket v = TipoDocumentoTicket(tipo) == TipoDocumentoTicket::Analise          ? analise()
                      : TipoDocumentoTicket(tipo) == TipoDocumentoTicket::OrdemPagamento ? ordemPagamento()
                                                                                         : conta();
    const Decimal d = Decimal::fromString(valor);
    // The same extreme value goes to every amount column any fixture has. A layout that prints a
    // column its fixture lacks would show up as a missed count.
    for (const char* c : {"PESOREAL", "PESOSECO", "PESOMOLHADO", "TEOR", "PESOFINO", "PRECOGRAMA", "PRECOFINO",
                          "PRECOMIL", "TOTALPAGO", "VALOR", "TAXA", "FINO", "BRUTO", "MIL"})
        v.registro.define(c, d);
    // TIPO2 "O" with OPERACAO "F" is the gold closing that reciboLancamentoOuro uses; it brings
    // out the gold amount lines in the posting layouts.
    v.registro.define("TIPO2", QString("O")).define("OPERACAO", QString("F"));
    const auto linhas = InterpretaTicket(fonte() + "/layouts/" + arquivo, v);
    QVERIFY(linhas.has_value());
    const QString texto = linhas->join(CRLF);
    const QString inteiro = ptbr::formata(d, 2);
    // 13 integer digits take 4 thousands dots, plus the comma and 2 decimals: 13 + 4 + 1 + 2 = 20
    // characters, and 21 with the minus sign.
    QCOMPARE(inteiro.size(), valor.startsWith('-') ? 21 : 20);
    const int vias = LeCabecalhoTicket(*LeArquivoTicket(fonte() + "/layouts/" + arquivo)).vias;
    // Each amount field prints the value whole at the end of its dotted line.
    const QRegularExpression linhaValor("\\.\\. +" + QRegularExpression::escape(inteiro) + "$");
    QVERIFY2(texto.split(CRLF).filter(linhaValor).size() == numeros * vias, qPrintable(texto));
    // Every amount fits its line: no line grows past the 48 columns of the printer.
    for (const QString& l : texto.split(CRLF))
        QVERIFY2(l.size() <= 48, qPrintable(l));
    // The total of an assay of R$ 1.211.550,00 reads in full, its dots shortened.
    if (arquivo == "TICKET.LAY") {
        v.registro.define("TOTALPAGO", dec("1211550.00"));
        const QString t = InterpretaTicket(fonte() + "/layouts/" + arquivo, v)->join(CRLF);
        QVERIFY2(t.contains(QRegularExpression("\\r\\nTOTAL PAGO \\.+ +1\\.211\\.550,00\\r\\n")), qPrintable(t));
    }
}

// Checks the gold lines of both posting layouts: each label with its dots, then the amount
// right-justified in 21 columns. A money posting prints its currency and three lines fewer, with
// no gold line.
void TstTicket::reciboLancamentoOuro() {
    if (fonte().isEmpty())
        QSKIP("TARVO_SOURCE_DIR not set");
    // A gold transfer: gross 2, purity 90, price 300, fine 1,80, value 540.
    ValoresTicket ouro = conta();
    ouro.registro.define("TIPO1", QString("C"))
        .define("TIPO2", QString("O"))
        .define("OPERACAO", QString("F"))
        .define("VALOR", dec("540.00"))
        .define("BRUTO", dec("2.00"))
        .define("TEOR", dec("90.0000"))
        .define("MIL", dec("300.00"))
        .define("FINO", dec("1.80"))
        .define("IDCONTA2", QString("902"))
        .define("NOME2", QString("CONTA DOIS"));
    ValoresTicket dinheiro = conta();
    dinheiro.registro.define("TIPO1", QString("D")).define("TIPO2", QString("R")).define("OPERACAO", QString("L"));
    for (const char* arquivo : {"TICKETCONTA.LAY", "TICKETCONTATRANSF.LAY"}) {
        const QString caminho = fonte() + "/layouts/" + arquivo;
        const QStringList o = InterpretaTicket(caminho, ouro)->join(CRLF).split(CRLF);
        // Finds the first line whose trimmed text starts with the prefix, so indentation does not
        // matter. A missing line yields an empty string and fails the compare. "Valor ." with the
        // dot keeps it from matching other lines that start with "Valor".
        auto linhaCom = [&](const QString& inicio) {
            for (const QString& l : o)
                if (l.trimmed().startsWith(inicio))
                    return l;
            return QString();
        };
        QCOMPARE(linhaCom("Lançamento a"), QString("Lançamento a CRÉDITO em OURO"));
        QCOMPARE(linhaCom("Operação"), " Operação ................ " + QString("FECHAMENTO").rightJustified(21));
        QCOMPARE(linhaCom("Peso bruto"), " Peso bruto .............. " + QString("2,00").rightJustified(21));
        // TEOR 90.0000 prints with two decimals as 90,00, and MIL is the value shown as the price
        // per thousand.
        QCOMPARE(linhaCom("Teor"), " Teor .................... " + QString("90,00").rightJustified(21));
        QCOMPARE(linhaCom("Preço do mil"), " Preço do mil ............ " + QString("300,00").rightJustified(21));
        QCOMPARE(linhaCom("Fino"), "Fino ..................... " + QString("1,80").rightJustified(21));
        QCOMPARE(linhaCom("Valor ."), "Valor .................... " + QString("540,00").rightJustified(21));
        // A money posting stays short: its currency, and none of the gold lines (their line prints empty).
        const QStringList d = InterpretaTicket(caminho, dinheiro)->join(CRLF).split(CRLF);
        QVERIFY(d.contains("Lançamento a DÉBITO em REAL"));
        QCOMPARE(d.size(), o.size() - 3);
        for (const QString& l : d)
            QVERIFY2(!l.contains("Peso bruto") && !l.contains("Operação") && !l.contains("Preço do mil"),
                     qPrintable(l));
    }
}

QTEST_GUILESS_MAIN(TstTicket)
#include "tst_ticket.moc"
