/*
 * Turns a ticket template into the text lines handed to the ESC/POS translation. Header lines set
 * the copy count and the column count. Only lines whose first two characters are CD, CG, LP or RD
 * are printed, once per copy. AnalisadorLinha walks each such line, replacing "[...]" field
 * references through ValoresTicket::CampoValor and "<F...(...)>" calls by their results, and
 * remembers where amounts landed. MontaLinhaTicket then drops the two-character mark and cuts each
 * printed line at 48 characters without splitting an amount.
 */
#include "core/tickets/templateticket.h"

#include "core/win1252.h"

#include "core/extenso.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/tickets/escpos.h"
#include "core/ufuncoes.h"

#include <QFile>
#include <QRegularExpression>
#include <array>
#include <cmath>

namespace {

// Fixed cut width for every printed line, independent of the COLUNAS header, which only FLINEAUTO
// uses.
constexpr int LarguraLinhaImpressa = 48;
// FLINEAUTO joins its pieces with this and MontaLinhaTicket splits on it, so both sides use the
// same separator.
const QString QuebraLinha = QStringLiteral("\r\n");

// ---- Values

std::optional<Decimal> decimalDeDouble(double d) {
    // Non-finite doubles have no decimal form; TextoValorTicket then falls back to
    // QString::number.
    if (!std::isfinite(d))
        return std::nullopt;
    // Eight fixed decimals: 2.5 becomes "2.50000000" before parsing.
    return Decimal::parse(QString::number(d, 'f', 8));
}

bool estaEmBranco(const QString& s) {
    return s.trimmed().isEmpty();
}

// The tags of an assay ticket: four-character code, long name, column.
struct TagAnalise {
    const char* codigo;
    const char* longo; // empty: matched by the code alone
    const char* coluna;
};
// A tag matches an entry when its first four characters equal the code ("ANCLX" gives CLIENTE), or
// when the whole name equals a non-empty long name ("PESOFINO"). Entries are tried in order and
// the first match wins.
constexpr std::array<TagAnalise, 16> TagsAnalise{{
    {"ANDT", "", "DATA"},
    {"ANHR", "", "HORARIO"},
    {"ANOP", "", "USUARIO"},
    {"ANID", "", "IDANALIZE"},
    {"ANCL", "", "CLIENTE"},
    {"ANGP", "", "GARIMPO"},
    {"ANOQ", "", "FUNDIDO"},
    {"ANPR", "PESOREAL", "PESOREAL"},
    {"ANPS", "PESOSECO", "PESOSECO"},
    {"ANPM", "PESOMOLHADO", "PESOMOLHADO"},
    {"ANFN", "PESOFINO", "PESOFINO"},
    {"ANPG", "PRECOGRAMA", "PRECOGRAMA"},
    {"ANPF", "PRECOFINO", "PRECOFINO"},
    {"ANML", "PRECOMIL", "PRECOMIL"},
    {"ANTP", "TOTALPAGO", "TOTALPAGO"},
    {"ANTR", "TEOR", "TEOR"},
}};

// ---- Parsing a printable line

enum class Funcao { Copy, SeImp, AlinhaC, AlinhaD, AlinhaE, LineAuto };

struct NomeFuncao {
    const char* nome;
    Funcao funcao;
};
// Matched as prefixes of the upper-cased text after "<". No name here is a prefix of another, so
// the order does not decide a match.
constexpr std::array<NomeFuncao, 6> Funcoes{{
    {"FCOPY", Funcao::Copy},
    {"FSEIMP", Funcao::SeImp},
    {"FALINHAC", Funcao::AlinhaC},
    {"FALINHAD", Funcao::AlinhaD},
    {"FALINHAE", Funcao::AlinhaE},
    {"FLINEAUTO", Funcao::LineAuto},
}};

// Any text that is not a whole number, an empty argument included, counts as 1. "0" and negatives
// are returned as they are.
int inteiroOuUm(const QString& texto) {
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : 1;
}

// Text without a digit is never a date, so blank or wordy arguments fail the comparison instead of
// being parsed.
std::optional<QDate> dataDoTexto(const QString& texto) {
    static const QRegularExpression digito(QStringLiteral("\\d"));
    if (!texto.contains(digito))
        return std::nullopt;
    return ptbr::parseData(texto);
}

QString seImp(const QString& esquerda, const QString& direita, const QString& entao, const QString& senao,
              const QString& operador) {
    // Equality and "<>" compare the texts exactly, case included.
    if (operador.isEmpty() || operador == u"=" || operador == u"==")
        return esquerda == direita ? entao : senao;
    if (operador == u"<>")
        return esquerda != direita ? entao : senao;
    static const QStringList comparacoesData{">", ">=", "=>", "<", "<=", "=<"};
    // Any other operator gives an empty result, as does a side that does not read as a date.
    if (!comparacoesData.contains(operador))
        return {};
    const auto a = dataDoTexto(esquerda);
    const auto b = dataDoTexto(direita);
    if (!a || !b)
        return {};
    bool verdade = false;
    if (operador == u">")
        verdade = *a > *b;
    else if (operador == u">=" || operador == u"=>")
        verdade = *a >= *b;
    else if (operador == u"<")
        verdade = *a < *b;
    else
        verdade = *a <= *b;
    return verdade ? entao : senao;
}

// FLINEAUTO: the first piece fills what is left of the line (C - P + 3 characters), every further
// piece is a blank and the next C characters. A column count below 1 takes pieces of one character
// so the wrap always ends.
QString lineAuto(const QString& texto, int colunas, int posicao) {
    // At least 1, so the loop always advances.
    const int largura = std::max(colunas, 1);
    // With 40 columns, position 30 and a 60-character text: the first piece is 13 characters, then
    // a blank plus characters 14..53, then a blank plus the last 7.
    const int primeiro = std::clamp(colunas - posicao + 3, 0, int(texto.size()));
    QStringList pecas{texto.left(primeiro)};
    for (qsizetype i = primeiro; i < texto.size(); i += largura)
        pecas << QStringLiteral(" ") + texto.mid(i, largura);
    return pecas.join(QuebraLinha);
}

class AnalisadorLinha {
public:
    // Holds references to the line and the values, so it must not outlive them. monta advances
    // pos_ and appends to texto_ without resetting them, so each analyser builds one line.
    AnalisadorLinha(const QString& linha, const ValoresTicket& valores, int colunas)
        : s_(linha), valores_(valores), colunas_(colunas) {}

    // The line's text, mark included. An unclosed reference or call at the end is dropped.
    QString monta() {
        // Any character that opens neither a reference nor a known call is copied, including a "<"
        // before something that is not a function name and stray "]" or ")".
        while (pos_ < s_.size()) {
            const QChar c = s_.at(pos_);
            if (c == u'[') {
                const auto r = referencia();
                // An unclosed reference or call ends the line: its text and everything after it
                // are dropped.
                if (!r)
                    break;
                acrescenta(*r);
            } else if (c == u'<' && funcaoEm(pos_)) {
                const auto r = chamada();
                if (!r)
                    break;
                acrescenta(*r);
            } else {
                texto_ += c;
                ++pos_;
            }
        }
        return texto_;
    }

    // Where the amounts sit in the built text (start, length): the line cut never goes through one.
    const QList<std::pair<qsizetype, qsizetype>>& numeros() const { return numeros_; }

private:
    // Appends a value to the line, remembering it when it is an amount.
    void acrescenta(const QString& valor) {
        // Only a non-empty value right after a reference or call that produced an amount is
        // recorded. Positions count the two-character mark and any CRLF already built.
        if (ultimoNumero_ && !valor.isEmpty())
            numeros_.append({texto_.size(), valor.size()});
        texto_ += valor;
    }

    // The function a "<" at `i` opens: a capital F and a known name at the start of what follows.
    std::optional<Funcao> funcaoEm(qsizetype i) const {
        // The "F" must be upper case, while the rest of the name is matched without case:
        // "<Fcopy(" is a call, "<fcopy(" is text.
        if (i + 1 >= s_.size() || s_.at(i + 1) != u'F')
            return std::nullopt;
        const QString resto = s_.mid(i + 1).toUpper();
        for (const NomeFuncao& f : Funcoes)
            if (resto.startsWith(QLatin1String(f.nome)))
                return f.funcao;
        return std::nullopt;
    }

    // A field reference at pos_ ("[" ... "]"); nullopt when it is not closed on the line.
    std::optional<QString> referencia() {
        // The first "]" after pos_ closes the reference. The brackets are kept in the text passed
        // to CampoValor, which reads the width from it.
        const qsizetype fim = s_.indexOf(u']', pos_);
        if (fim < 0) {
            pos_ = s_.size();
            return std::nullopt;
        }
        const QString ref = s_.mid(pos_, fim - pos_ + 1);
        pos_ = fim + 1;
        bool numero = false;
        QString r = valores_.CampoValor(ref, &numero);
        // Read by the next acrescenta or by argumentoTexto's peca.
        ultimoNumero_ = numero;
        return r;
    }

    // A quoted text at pos_; a "(" inside is skipped. nullopt when it is not closed.
    std::optional<QString> citacao() {
        QString r;
        ++pos_;
        while (pos_ < s_.size()) {
            // There is no escape for a quote: the next quote always ends the text. A "(" inside is
            // dropped, so a quoted a(b gives "ab".
            const QChar c = s_.at(pos_++);
            if (c == u'"')
                return r;
            if (c != u'(')
                r += c;
        }
        return std::nullopt;
    }

    enum class Fim { Virgula, Parentese, Linha };

    // A text argument: quoted text, references and nested calls; everything else skipped.
    // `numero` tells whether the argument is one amount and nothing else.
    Fim argumentoTexto(QString& arg, bool* numero = nullptr) {
        int pecas = 0;
        bool soNumero = true;
        // Empty pieces are ignored, so an empty quote next to an amount still leaves the argument
        // a single amount.
        auto peca = [&](const QString& p) {
            if (p.isEmpty())
                return;
            ++pecas;
            soNumero = soNumero && ultimoNumero_;
            arg += p;
        };
        auto fim = [&](Fim f) {
            if (numero)
                *numero = pecas == 1 && soNumero;
            return f;
        };
        // Characters outside quotes, references and calls are skipped, so blanks or bare words add
        // nothing. A quoted label followed by [VALOR] gives both joined, and numero is false
        // because there are two pieces.
        while (pos_ < s_.size()) {
            const QChar c = s_.at(pos_);
            if (c == u'"') {
                const auto q = citacao();
                if (!q)
                    return fim(Fim::Linha);
                // A quoted piece is never an amount, so the flag is cleared before peca reads it.
                ultimoNumero_ = false;
                peca(*q);
            } else if (c == u'[') {
                const auto r = referencia();
                if (!r)
                    return fim(Fim::Linha);
                peca(*r);
            } else if (c == u'<' && funcaoEm(pos_)) {
                const auto r = chamada();
                if (!r)
                    return fim(Fim::Linha);
                peca(*r);
            } else if (c == u',') {
                ++pos_;
                return fim(Fim::Virgula);
            } else if (c == u')') {
                fechaChamada();
                return fim(Fim::Parentese);
            } else {
                ++pos_;
            }
        }
        return fim(Fim::Linha);
    }

    // A raw argument: the text up to the next comma or ")" (a nested call still counts as one).
    Fim argumentoBruto(QString& arg) {
        // Copied literally, blanks and quotes included; a "[" is not resolved here, only nested
        // calls are.
        while (pos_ < s_.size()) {
            const QChar c = s_.at(pos_);
            if (c == u'<' && funcaoEm(pos_)) {
                const auto r = chamada();
                if (!r)
                    return Fim::Linha;
                arg += *r;
            } else if (c == u',') {
                ++pos_;
                return Fim::Virgula;
            } else if (c == u')') {
                fechaChamada();
                return Fim::Parentese;
            } else {
                arg += c;
                ++pos_;
            }
        }
        return Fim::Linha;
    }

    // The operator of FSEIMP: up to two of "=", ">", "<" after the fourth comma; the rest up to ")"
    // is skipped.
    Fim operador(QString& op) {
        // " >= " gives ">=", "===" gives "==", and " > x = " gives ">", since an operator
        // character after a non-operator is ignored.
        bool terminou = false;
        while (pos_ < s_.size()) {
            const QChar c = s_.at(pos_);
            if (c == u')') {
                fechaChamada();
                return Fim::Parentese;
            }
            const bool ehOperador = c == u'=' || c == u'>' || c == u'<';
            if (ehOperador && !terminou && op.size() < 2)
                op += c;
            else if (!op.isEmpty())
                terminou = true;
            ++pos_;
        }
        return Fim::Linha;
    }

    // ")" at pos_ ends the argument list; the call is closed by the ">" right after it.
    void fechaChamada() {
        ++pos_;
        // A ")" not followed by ">" leaves fechada_ false, and chamada then treats the whole call
        // as unclosed. Nested calls share this flag; chamada reads it right after its own argument
        // list ends.
        fechada_ = pos_ < s_.size() && s_.at(pos_) == u'>';
        if (fechada_)
            ++pos_;
    }

    // A call at pos_ ("<F..."); its result, or nullopt when it is not closed on the line.
    std::optional<QString> chamada() {
        const Funcao f = *funcaoEm(pos_);
        // The first "(" after the name opens the arguments; anything between them is skipped.
        const qsizetype abre = s_.indexOf(u'(', pos_);
        if (abre < 0) {
            pos_ = s_.size();
            return std::nullopt;
        }
        pos_ = abre + 1;

        QStringList args;
        QString op;
        Fim fim = Fim::Virgula;
        bool numero = false;
        // FSEIMP takes up to four text arguments: left, right, then, else. A comma after the
        // fourth starts the operator. With fewer arguments, the missing ones are empty and the
        // operator is empty, which compares for equality.
        if (f == Funcao::SeImp) {
            while (fim == Fim::Virgula && args.size() < 4) {
                QString a;
                fim = argumentoTexto(a);
                args << a;
            }
            if (fim == Fim::Virgula)
                fim = operador(op);
        } else {
            // Other functions take a text first argument and raw further arguments.
            QString a;
            fim = argumentoTexto(a, &numero);
            args << a;
            while (fim == Fim::Virgula) {
                QString b;
                fim = argumentoBruto(b);
                args << b;
            }
        }
        // Cleared so a call's result does not count as an amount, except in the alignment case
        // below.
        ultimoNumero_ = false;
        if (fim == Fim::Linha || !fechada_) {
            pos_ = s_.size();
            return std::nullopt;
        }
        // Missing arguments read as empty, which inteiroOuUm counts as 1.
        while (args.size() < 4)
            args << QString();
        // An amount aligned in a width narrower than itself is printed whole: a template may
        // misalign a line, never print a wrong amount.
        const bool alinhamento = f == Funcao::AlinhaE || f == Funcao::AlinhaD || f == Funcao::AlinhaC;
        // An aligned single amount is recorded as an amount even when padded. "1.234,56" (8
        // characters) aligned in width 6 is returned whole.
        if (alinhamento && numero) {
            ultimoNumero_ = true;
            if (args[0].size() > inteiroOuUm(args[1]))
                return args[0];
        }

        switch (f) {
        case Funcao::Copy: {
            // One-based: ("ABCDEF", 2, 3) gives "BCD". A start below 1 counts as 1, a negative
            // count as 0, and a missing count as 1.
            const int inicio = std::max(inteiroOuUm(args[1]), 1);
            const int quantos = std::max(inteiroOuUm(args[2]), 0);
            return args[0].mid(inicio - 1, quantos);
        }
        case Funcao::AlinhaE:
            return PreencheTexto(args[0], inteiroOuUm(args[1]), args[2], QStringLiteral("D"));
        case Funcao::AlinhaD:
            return PreencheTexto(args[0], inteiroOuUm(args[1]), args[2], QStringLiteral("E"));
        case Funcao::AlinhaC:
            return PreencheTexto(args[0], inteiroOuUm(args[1]), args[2], QStringLiteral("C"));
        case Funcao::SeImp:
            return seImp(args[0], args[1], args[2], args[3], op);
        case Funcao::LineAuto:
            // The length built so far, mark included, is the position.
            return lineAuto(args[0], colunas_, int(texto_.size()));
        }
        return QString();
    }

    const QString& s_;
    const ValoresTicket& valores_;
    int colunas_;
    qsizetype pos_ = 0;
    QString texto_;
    bool fechada_ = false;      // the last ")" was followed by ">"
    bool ultimoNumero_ = false; // the last reference or call gave an amount
    // Offsets into texto_, in increasing order of position.
    QList<std::pair<qsizetype, qsizetype>> numeros_;
};

bool linhaImprimivel(const QString& linha) {
    // Case is ignored. Header lines such as VIAS2 or COLUNAS40 and shorter lines are not printed.
    const QString marca = linha.left(2).toUpper();
    return marca == u"CD" || marca == u"CG" || marca == u"LP" || marca == u"RD";
}

} // namespace

// ---- Values

TipoValorTag TipoValorColuna(const db::Value& v) {
    // Integers are their own kind, so only Decimal and double columns count as amounts for
    // alignment and for the line cut. Text, blob and null give Texto.
    if (std::holds_alternative<Decimal>(v) || std::holds_alternative<double>(v))
        return TipoValorTag::Numero;
    if (std::holds_alternative<qint64>(v))
        return TipoValorTag::Inteiro;
    if (std::holds_alternative<QDate>(v))
        return TipoValorTag::Data;
    if (std::holds_alternative<QTime>(v))
        return TipoValorTag::Hora;
    if (std::holds_alternative<QDateTime>(v))
        return TipoValorTag::DataHora;
    return TipoValorTag::Texto;
}

QString TextoValorTicket(const db::Value& v) {
    // Amounts always show two decimals through ptbr::formata.
    if (const auto* d = std::get_if<Decimal>(&v))
        return ptbr::formata(*d, 2);
    if (const auto* f = std::get_if<double>(&v)) {
        const auto d = decimalDeDouble(*f);
        return d ? ptbr::formata(*d, 2) : QString::number(*f);
    }
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    if (const auto* i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (const auto* d = std::get_if<QDate>(&v))
        return ptbr::formataData(*d);
    // An invalid time gives an empty text.
    if (const auto* t = std::get_if<QTime>(&v))
        return t->isValid() ? t->toString(QStringLiteral("hh:mm:ss")) : QString();
    if (const auto* dt = std::get_if<QDateTime>(&v))
        return ptbr::formataDataHora(*dt);
    // Blob bytes are read as UTF-8.
    if (const auto* b = std::get_if<db::Blob>(&v))
        return QString::fromUtf8(b->data);
    // Null and any other kind give an empty text.
    return {};
}

QString ReferenteOrdemPagamento(const Registro& op) {
    // An empty payment type reads as 0 (deposit), as the payment-order screens read it.
    const qint64 tipo = op.inteiro(QStringLiteral("TIPOPAGAMENTO"));
    // Types outside 0..3 give an empty text, without even the "OP:" prefix.
    if (tipo < 0 || tipo > 3)
        return {};
    const QString remetente = op.texto(QStringLiteral("REMETENTE"));
    const QString favorecido = op.texto(QStringLiteral("FAVORECIDO"));
    // For type 1 the labels have no trailing blank.
    const QString rotuloRem = tipo == 1 ? QStringLiteral(" Rem.") : QStringLiteral(" Rem. ");
    const QString rotuloFav = tipo == 1 ? QStringLiteral(" / Fav.") : QStringLiteral(" / Fav. ");

    QString r = QStringLiteral("OP: ");
    if (!estaEmBranco(remetente))
        r += rotuloRem + remetente;
    // A favorecido without a remetente is added with no label. Type 0 with REMETENTE "A",
    // FAVORECIDO "B" and BANCO "1" gives "OP:  Rem. A / Fav. B Bco: 1", then " Valor " and the
    // amount.
    if (!estaEmBranco(favorecido))
        r += estaEmBranco(remetente) ? favorecido : rotuloFav + favorecido;

    auto seHouver = [&](const QString& rotulo, const QString& coluna) {
        const QString v = op.texto(coluna);
        if (!estaEmBranco(v))
            r += rotulo + v;
    };
    switch (tipo) {
    case 0:
        seHouver(QStringLiteral(" Bco: "), QStringLiteral("BANCO"));
        seHouver(QStringLiteral(" Ag: "), QStringLiteral("AGENCIA"));
        seHouver(QStringLiteral(" C/C: "), QStringLiteral("CONTA"));
        break;
    case 1:
        seHouver(QStringLiteral(" Boleto: "), QStringLiteral("DOCUMENTO"));
        break;
    case 2:
        r += QStringLiteral(" Entregue em mãos ao Favorecido ");
        break;
    case 3: {
        const QString chave = op.texto(QStringLiteral("PIXCHAVE"));
        if (!estaEmBranco(chave)) {
            QString tipoChave;
            {
                // An empty key type reads as 0 (CPF or CNPJ).
                switch (op.inteiro(QStringLiteral("PIXTIPO"))) {
                case 0: {
                    int digitos = 0;
                    for (QChar c : chave)
                        digitos += c.isDigit() ? 1 : 0;
                    // Only digits are counted, punctuation ignored: 11 digits give CPF, 12 or more
                    // give CNPJ.
                    tipoChave = digitos < 12 ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
                    break;
                }
                case 1:
                    tipoChave = QStringLiteral("E-Mail");
                    break;
                case 2:
                    tipoChave = QStringLiteral("Celular");
                    break;
                case 3:
                    tipoChave = QStringLiteral("Chave Aleatória");
                    break;
                // An unknown PIXTIPO leaves the type empty, giving " Chave Pix  : " followed by
                // the key.
                default:
                    break;
                }
            }
            r += QStringLiteral(" Chave Pix ") + tipoChave + QStringLiteral(" : ") + chave;
        }
        break;
    }
    default:
        break;
    }
    r += QStringLiteral(" Valor ") + TextoValorTicket(op.valor(QStringLiteral("VALOR")));
    // The fee is added only when it is positive.
    if (op.decimal(QStringLiteral("TAXA")) > Decimal(0))
        r += QStringLiteral(" + Taxa ") + TextoValorTicket(op.valor(QStringLiteral("TAXA")));
    return r;
}

QString EnderecoCompletoOrdemPagamento(const Registro& op) {
    QStringList partes;
    for (const char* c : {"ENDERECO", "BAIRRO", "CIDADE"}) {
        const QString v = op.texto(QString::fromLatin1(c));
        // Blank parts are skipped; when all are blank the result is empty.
        if (!estaEmBranco(v))
            partes << v;
    }
    return partes.join(QStringLiteral(", "));
}

std::optional<ValorTag> ValoresTicket::valorColuna(const QString& coluna) const {
    // nullopt only when the column is absent.
    if (!registro.contem(coluna))
        return std::nullopt;
    const db::Value& v = registro.valor(coluna);
    return ValorTag{TextoValorTicket(v), TipoValorColuna(v), true, false};
}

ValorTag ValoresTicket::TagValor(const QString& nomeTag) const {
    // Trimmed and upper-cased, so tag names match without regard to case.
    const QString nome = nomeTag.trimmed().toUpper();
    auto texto = [](const QString& t) { return ValorTag{t, TipoValorTag::Texto, false, false}; };
    // The last flag is the one CampoValor reads to leave the text unescaped; an escaped tag would
    // print as text.
    auto formatacao = [](const char* t) {
        return ValorTag{QString::fromLatin1(t), TipoValorTag::Texto, false, true};
    };

    // Exact names are tried first, then four-character prefixes, then the document's own names. So
    // "IMDTX" gives the date, and a column whose name starts with one of these prefixes is never
    // reached.
    if (nome == u"FNN0")
        return formatacao("</fn>");
    if (nome == u"FNN1")
        return formatacao("<n>");
    if (nome == u"FNE0")
        return formatacao("<e>");
    if (nome == u"FNE1")
        return formatacao("<n><e>");
    if (nome == u"FNC0")
        return formatacao("<c>");
    if (nome == u"FNC1")
        return formatacao("<c><n>");
    if (nome == u"FCORTE")
        return formatacao("</corte_total>");

    const QString quatro = nome.left(4);
    if (quatro == u"FLFN")
        return texto(fantasia);
    if (quatro == u"FLRZ")
        return texto(razao);
    if (quatro == u"FLCG")
        return texto(cnpj);
    if (quatro == u"IMDT")
        return texto(ptbr::formataData(relogio().date()));
    if (quatro == u"IMHR")
        return texto(relogio().time().toString(QStringLiteral("hh:mm:ss")));
    // The copy number ExecutaTemplateTicket sets, 1 up to the copy count while a template runs.
    if (quatro == u"ANVI" || quatro == u"IMVA")
        return texto(QString::number(via));
    if (quatro == u"IMOP")
        return texto(nomeUsuario);

    switch (tipo) {
    case TipoDocumentoTicket::Analise:
        for (const TagAnalise& t : TagsAnalise)
            if (quatro == QLatin1String(t.codigo) || (*t.longo && nome == QLatin1String(t.longo)))
                return valorColuna(QString::fromLatin1(t.coluna)).value_or(ValorTag{});
        // For assays, an unknown tag or an absent column gives an empty value.
        return {};
    case TipoDocumentoTicket::OrdemPagamento:
    case TipoDocumentoTicket::Conta:
    case TipoDocumentoTicket::Liquidacao: {
        if (nome == u"DATA_EXTENSO")
            return texto(DataPorExtenso(relogio().date()).toUpper());
        // A settlement only knows DATA_EXTENSO; every other name, column names included, gives an
        // empty value.
        if (tipo == TipoDocumentoTicket::Liquidacao)
            return {};
        const bool op = tipo == TipoDocumentoTicket::OrdemPagamento;
        if (nome == u"DATAEMISSAO_EXTENSO") {
            // A payment order uses the date of its EMISSAO date-time; an account uses DATA.
            const QDate data = op ? registro.dataHora(QStringLiteral("EMISSAO")).date()
                                  : registro.data(QStringLiteral("DATA"));
            return texto(DataPorExtenso(data).toUpper());
        }
        if (nome == u"VLR_EXTENSO") {
            // A null VALOR gives an empty value instead of a spelled-out zero.
            if (db::isNull(registro.valor(QStringLiteral("VALOR"))))
                return {};
            return texto(ValorPorExtenso(registro.decimal(QStringLiteral("VALOR"))).toUpper());
        }
        if (op && nome == u"ENDERECOCOMPLETO")
            return texto(EnderecoCompletoOrdemPagamento(registro));
        if (op && nome == u"REFERENTE")
            return texto(ReferenteOrdemPagamento(registro).toUpper());
        // Any other name is taken as a column of the record.
        return valorColuna(nome).value_or(ValorTag{});
    }
    case TipoDocumentoTicket::Nenhum:
        break;
    }
    return {};
}

QString ValoresTicket::CampoValor(const QString& referencia, bool* numero) const {
    QString interior = referencia;
    if (interior.startsWith(u'['))
        interior.remove(0, 1);
    const qsizetype fecha = interior.indexOf(u']');
    if (fecha >= 0)
        interior.truncate(fecha);

    static const QString fimNome = QStringLiteral("]+-*/, ");
    qsizetype n = 0;
    // "[CLIENTE,30]" gives interior "CLIENTE,30" and name "CLIENTE". The name ends at the first
    // "+", "-", "*", "/", comma or blank.
    while (n < interior.size() && !fimNome.contains(interior.at(n)))
        ++n;
    const QString nome = interior.left(n);

    // Width: the blanks of the reference, counted from its end back to a ")"; else the number
    // after the comma. A width after the comma that is not a whole number asks for no width.
    std::optional<int> largura;
    int brancos = 0;
    // Blanks are counted anywhere in the reference, back from its end to a ")" or to its start.
    // "[CLIENTE     ]" with five blanks asks for width 5. Any blank, even one after the comma,
    // takes precedence over the number.
    for (qsizetype i = referencia.size() - 1; i >= 0 && referencia.at(i) != u')'; --i)
        brancos += referencia.at(i) == u' ' ? 1 : 0;
    if (brancos > 0) {
        largura = brancos;
    } else if (const qsizetype virgula = interior.indexOf(u','); virgula >= 0) {
        bool ok = false;
        // "[CLIENTE,abc]" asks for no width.
        const int w = interior.mid(virgula + 1).trimmed().toInt(&ok);
        if (ok)
            largura = w;
    }

    const ValorTag v = TagValor(nome);
    // Escaped before the width is applied; each marker is one column, so padding stays right.
    const QString texto = v.formatacao ? v.texto : escapaValorTicket(v.texto);
    const bool ehNumero = v.tipo == TipoValorTag::Numero;
    if (numero)
        *numero = ehNumero;
    if (!largura)
        return texto;
    // An amount is never truncated: if it is longer than the width it is returned whole, otherwise
    // it is right-aligned by AlinhaDireita. With width 0 a non-empty amount is returned whole.
    if (ehNumero)
        return texto.size() > *largura ? texto : AlinhaDireita(texto, *largura);
    // A text with a zero or negative width vanishes. Otherwise it is padded with blanks or cut to
    // exactly the width.
    if (*largura <= 0)
        return {};
    return texto.leftJustified(*largura, u' ', true);
}

// ---- Templates

CabecalhoTicket LeCabecalhoTicket(const QStringList& linhas) {
    static const QRegularExpression colunas(QStringLiteral("^COLUNAS(\\d+)$"));
    CabecalhoTicket c;
    for (const QString& l : linhas) {
        // VIAS1..VIAS5 in upper case; anything after the digit is ignored, and "VIAS6" is ignored
        // entirely. A later header line overrides an earlier one.
        if (l.size() >= 5 && l.startsWith(QLatin1String("VIAS")) && l.at(4) >= u'1' && l.at(4) <= u'5') {
            c.vias = l.at(4).digitValue();
        } else if (const auto m = colunas.match(l); m.hasMatch()) {
            bool ok = false;
            const int n = m.captured(1).toInt(&ok);
            // A number too large for int fails toInt and is ignored.
            if (ok)
                c.colunas = n;
        }
    }
    return c;
}

QString MontaLinhaTicket(const QString& linha, const ValoresTicket& valores, int colunas) {
    AnalisadorLinha a(linha, valores, colunas);
    // The mark is removed only after building, since the offsets in numeros() include it; that is
    // why inicio starts at 2.
    const QString texto = a.monta().mid(2);
    QStringList impressas = texto.split(QuebraLinha);
    qsizetype inicio = 2; // where the printed line starts in the built text (mark included)
    for (QString& l : impressas) {
        // The cut at 48 never goes through an amount that starts before it: the line grows.
        qsizetype corte = LarguraLinhaImpressa;
        for (const auto& [de, tamanho] : a.numeros()) {
            const qsizetype local = de - inicio;
            // An amount at offset 44 of length 8 moves the cut to 52. An amount starting at 48 or
            // later is cut off like text. Amounts come in order of position, so a later amount
            // starting before an already moved cut can move it again.
            if (local >= 0 && local < corte && local + tamanho > corte)
                corte = local + tamanho;
        }
        // Adds back the CRLF that split removed, so the next piece's offsets line up.
        inicio += l.size() + QuebraLinha.size();
        l.truncate(corte);
    }
    return impressas.join(QuebraLinha);
}

QStringList ExecutaTemplateTicket(const QStringList& linhas, ValoresTicket& valores) {
    const CabecalhoTicket cab = LeCabecalhoTicket(linhas);
    QStringList saida;
    valores.via = 0;
    // Every printable line is built again for each copy, so copy-number tags differ between
    // copies. After the call, via holds the last copy number.
    for (int via = 1; via <= cab.vias; ++via) {
        valores.via = via;
        for (const QString& l : linhas)
            if (linhaImprimivel(l))
                saida << MontaLinhaTicket(l, valores, cab.colunas);
    }
    return saida;
}

std::optional<QStringList> LeArquivoTicket(const QString& caminho) {
    QFile f(caminho);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray dados = f.readAll();
    // Lines are split on LF and a trailing CR is removed, so CRLF and LF files read alike.
    const QString texto = win1252::decodificaArquivo(dados);
    QStringList linhas = texto.split(u'\n');
    for (QString& l : linhas)
        if (l.endsWith(u'\r'))
            l.chop(1);
    // Drops the one empty line a final newline leaves; an empty file gives an empty list.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

std::optional<QStringList> InterpretaTicket(const QString& caminho, ValoresTicket& valores) {
    const auto linhas = LeArquivoTicket(caminho);
    if (!linhas) {
        // A missing or unreadable file is reported through mensagens and gives nullopt, unlike a
        // template with no printable lines, which gives an empty list.
        mensagens().mostra(Mensagens::Icone::Nenhum, QStringLiteral("Não encontrei ") + caminho, QString());
        return std::nullopt;
    }
    return ExecutaTemplateTicket(*linhas, valores);
}
