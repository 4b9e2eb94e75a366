// Every shipped layout printed with the widest values its fields can hold: amounts of 13 integer
// digits with their points, names as long as their column, 6-digit ids. No text may be cut or run
// past its box, no object may stand past the printable page, and no text may be drawn through by
// a rule or another text (a wrapped line must push the next row down), and no figure may be broken
// over lines. A statement and the liquidation receipt are also written to PDF and read back: the
// figure stands whole inside its column.

#include "core/extenso.h"
#include "core/report/reportengine.h"
#include "core/report/reportoutput.h"
#include "core/ufuncoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString fonte() {
    return qEnvironmentVariable("TARVO_SOURCE_DIR");
}

// -- the widest values

Decimal dec(const QString& s) {
    return Decimal::fromString(s);
}

// A column of the baseline schema, at its widest.
struct Coluna {
    enum Tipo { Texto, Numero, Inteiro, Data, DataHora, Hora, Blob } tipo = Texto;
    int tamanho = 0; // texts
    int inteiros = 0;
    int casas = 0;
};

QHash<QString, Coluna> colunasDoEsquema() {
    QHash<QString, Coluna> r;
    QFile f(fonte() + QStringLiteral("/src/core/schema/baseline.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return r;
    static const QRegularExpression linha(QStringLiteral(
        R"(^\s+([A-Z_0-9]+)\s+(VARCHAR|CHAR|NUMERIC|DECIMAL|INTEGER|SMALLINT|BIGINT|DATE|TIMESTAMP|TIME|BLOB|DOUBLE|FLOAT)(?:\((\d+)(?:,(\d+))?\))?)"));
    for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const auto m = linha.match(l);
        if (!m.hasMatch())
            continue;
        const QString tipo = m.captured(2);
        Coluna c;
        if (tipo == u"VARCHAR" || tipo == u"CHAR") {
            c.tamanho = m.captured(3).toInt();
        } else if (tipo == u"NUMERIC" || tipo == u"DECIMAL") {
            c.tipo = Coluna::Numero;
            c.casas = m.captured(4).toInt();
            c.inteiros = m.captured(3).toInt() - c.casas;
        } else if (tipo == u"DOUBLE" || tipo == u"FLOAT") {
            c = {Coluna::Numero, 0, 13, 2};
        } else if (tipo == u"INTEGER" || tipo == u"SMALLINT" || tipo == u"BIGINT") {
            c.tipo = Coluna::Inteiro;
        } else if (tipo == u"DATE") {
            c.tipo = Coluna::Data;
        } else if (tipo == u"TIMESTAMP") {
            c.tipo = Coluna::DataHora;
        } else if (tipo == u"TIME") {
            c.tipo = Coluna::Hora;
        } else {
            c.tipo = Coluna::Blob;
        }
        // A name in several tables: an amount wherever it is one, else its widest text.
        auto it = r.find(m.captured(1));
        if (it == r.end() || (c.tipo == Coluna::Numero && it->tipo != Coluna::Numero) ||
            (c.tipo == it->tipo && (c.tamanho > it->tamanho || c.inteiros > it->inteiros)))
            r.insert(m.captured(1), c);
    }
    return r;
}

// Upper-case text with accents, as names are typed, cut to `n` characters.
QString nomeDe(int n) {
    static const QString base = QStringLiteral(
        "JOSÉ MARIA DA CONCEIÇÃO ABRAÃO MENDONÇA FILHO COMÉRCIO DE METAIS PRECIOSOS LTDA ME ");
    QString s;
    while (s.size() < n)
        s += base;
    s = s.left(n);
    while (s.endsWith(QLatin1Char(' ')))
        s[s.size() - 1] = QLatin1Char('X');
    return s;
}

// Every amount in a row: 13 integer digits with their points; three rows add up to 13 digits too.
constexpr int Linhas = 3;
const char* const Valor13 = "2222222222222.22";

QString digitos(int inteiros, int casas) {
    QString s = QString(inteiros, QLatin1Char('2'));
    if (casas > 0)
        s += QLatin1Char('.') + QString(casas, QLatin1Char('2'));
    return s;
}

bool ehCodigo(const QString& nome) {
    static const QRegularExpression re(QStringLiteral("^(COD|ID)|IDCONTA$|_CODIGO$|^CODIGO$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(nome).hasMatch();
}

// How a name is used in a layout: in arithmetic or totals, or under a number or date format.
struct Uso {
    bool numero = false;
    bool data = false;
};

// The values that the screens compute and the schema does not hold, at their widest.
std::optional<QVariant> calculado(const QString& nome, int linha) {
    const QString n = nome.toUpper();
    const QString amount = QStringLiteral("2.222.222.222.222,22");
    if (n == u"TIPO1" || n == u"DC")
        return QStringLiteral("D");
    if (n == u"TIPO2")
        return QStringLiteral("R");
    if (n == u"SITUACAO") // one cancelled order: the widest situation word
        return QVariant::fromValue(Decimal(linha == 0 ? 3 : linha));
    if (n == u"TIPOPAGAMENTO")
        return QVariant::fromValue(Decimal(linha == 0 ? 0 : linha == 1 ? 1 : 3));
    if (n == u"PIXTIPO")
        return QVariant::fromValue(Decimal(3));
    if (n == u"CALCTIPOPAGAMENTO")
        return QStringLiteral("Depósito");
    if (n == u"CALCDOCPAGAMENTOREL")
        return QStringLiteral("Dep. %1 / %2 / %3").arg(nomeDe(15), QString(10, QLatin1Char('9')), nomeDe(15));
    if (n == u"REFERENTE")
        return QStringLiteral("OP:  Rem. %1 / Fav. %2 Bco: %3 Ag: %4 C/C: %5 Valor %6 + Taxa %6")
            .arg(nomeDe(60), nomeDe(60), nomeDe(15), QString(10, QLatin1Char('9')), QString(15, QLatin1Char('9')),
                 amount);
    if (n == u"VLR_EXTENSO")
        return ValorPorExtenso(dec(QStringLiteral("7777777777777.77")));
    if (n == u"DATA_EXTENSO")
        return DataPorExtenso(QDate(2026, 9, 30));
    if (n == u"ENDERECOCOMPLETO")
        return nomeDe(60) + QStringLiteral(", ") + nomeDe(60) + QStringLiteral(", ") + nomeDe(60);
    if (n.startsWith(u"CPFCNPJ") || n == u"CPF" || n == u"CNPJ")
        return QStringLiteral("12.345.678/0001-90");
    if (n == u"LOGO")
        return QByteArray();
    if (n == u"NOMEREL")
        return QStringLiteral("Extrato de Conta Corrente de Cliente com Movimento");
    if (n == u"EMPFANTASIA" || n == u"EMPRAZAOSOCIAL" || n == u"CONTATOEMPRESA")
        return nomeDe(60);
    if (n == u"USUARIO" || n == u"USUARIOLANC" || n == u"USUARIOAPAGOU")
        return nomeDe(20);
    if (n.startsWith(u"HORA"))
        return QTime(23, 59, 59);
    return std::nullopt;
}

QVariant maisLargo(const QString& nome, const Uso& uso, int linha, const QHash<QString, Coluna>& esquema) {
    if (auto v = calculado(nome, linha))
        return *v;
    const auto c = esquema.constFind(nome.toUpper());
    if (c != esquema.cend()) {
        switch (c->tipo) {
        case Coluna::Texto:
            return ehCodigo(nome) ? QStringLiteral("999999") : nomeDe(c->tamanho);
        case Coluna::Numero:
            return QVariant::fromValue(dec(digitos(std::min(c->inteiros, 13), c->casas)));
        case Coluna::Inteiro:
            return QVariant::fromValue(Decimal(999999));
        case Coluna::Data:
            return QDate(2026, 12, 31);
        case Coluna::DataHora:
            return QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59));
        case Coluna::Hora:
            return QTime(23, 59, 59);
        case Coluna::Blob:
            return nomeDe(300);
        }
    }
    // A value of the screen's own: a balance may be negative.
    if (uso.numero)
        return QVariant::fromValue(Decimal(0) - dec(QString::fromLatin1(Valor13)));
    if (uso.data || nome.startsWith(u"Data", Qt::CaseInsensitive))
        return QDate(2026, 12, 31);
    if (ehCodigo(nome))
        return QStringLiteral("999999");
    return nomeDe(40);
}

// -- what a layout reads

struct Leitura {
    QHash<QString, QHash<QString, Uso>> campos; // dataset (upper case) -> field -> use
    QHash<QString, Uso> variaveis;              // names read outside any data band
    QHash<QString, QString> nomesDatasets;      // upper case -> as written
};

bool ehFormatoData(const QString& f) {
    return f.contains(QLatin1Char('d')) || f.contains(QLatin1Char('y')) || f.contains(QStringLiteral("hh"));
}

void colhe(const report::Expr& e, ReportLayout& L, const QString& dataset, bool numerico, bool data,
           Leitura& l) {
    using K = report::Expr::Kind;
    if (e.kind == K::Name) {
        if (isPageNumberName(e.name) || isTotalPagesName(e.name) || e.name == u"LINE#" || e.name == u"DATE" ||
            e.name == u"TIME")
            return;
        if (ReportBand* b = L.findBand(e.name); b && b->isData())
            return;
        const QString ds = e.dataset.isEmpty() ? dataset : e.dataset;
        Uso& u = ds.isEmpty() ? l.variaveis[e.name] : l.campos[ds.toUpper()][e.name];
        if (!ds.isEmpty())
            l.nomesDatasets.insert(ds.toUpper(), ds);
        u.numero = u.numero || numerico;
        u.data = u.data || data;
        return;
    }
    bool num = numerico;
    if (e.kind == K::Unary && e.op == u"-")
        num = true;
    if (e.kind == K::Binary && (e.op == u"-" || e.op == u"*" || e.op == u"/" || e.op == u"+")) {
        // "+" joins texts when a side is a text literal
        bool texto = false;
        for (const auto& a : e.args)
            texto = texto || (a->kind == K::Literal && a->literal.typeId() == QMetaType::QString);
        num = !texto;
    }
    if (e.kind == K::Call && (report::isAggregate(e.name) || e.name == u"ROUND" || e.name == u"ABS" ||
                              e.name == u"FORMATFLOAT"))
        num = true;
    if (e.kind == K::Call && e.name == u"IF") {
        for (std::size_t i = 0; i < e.args.size(); ++i)
            colhe(*e.args[i], L, dataset, i == 0 ? false : numerico, i == 0 ? false : data, l);
        return;
    }
    if (e.kind == K::Call && e.name == u"FORMATDATETIME") {
        for (const auto& a : e.args)
            colhe(*a, L, dataset, false, true, l);
        return;
    }
    for (const auto& a : e.args)
        colhe(*a, L, dataset, num, data, l);
}

Leitura leLayout(ReportLayout& L) {
    Leitura l;
    L.forEachBand([&](ReportBand& b) {
        const ReportBand* dados = b.isData() ? &b : b.owner;
        const QString ds = dados ? dados->dataset : QString();
        if (!ds.isEmpty()) {
            l.campos[ds.toUpper()];
            l.nomesDatasets.insert(ds.toUpper(), ds);
        }
        if (b.printIfExpr)
            colhe(*b.printIfExpr, L, ds, false, false, l);
        for (const auto& g : b.groups)
            if (g.expr)
                colhe(*g.expr, L, ds, false, false, l);
        for (const ReportObject& o : b.objects) {
            const bool num = !o.format.isEmpty() && !ehFormatoData(o.format);
            const bool data = ehFormatoData(o.format);
            for (const auto& seg : o.textTemplate().segments)
                if (seg.expr)
                    colhe(*seg.expr, L, ds, num, data, l);
        }
    });
    return l;
}

// The layout with its datasets filled at their widest; `troca` replaces a field's value in every row.
struct Execucao {
    Report r;
    std::vector<std::unique_ptr<TabelaRelatorio>> tabelas;
    QHash<QString, Uso> variaveis;
};

void prepara(Execucao& x, const QString& arquivo, const QHash<QString, QVariant>& troca = {}) {
    static const QHash<QString, Coluna> esquema = colunasDoEsquema();
    x.r.load(arquivo);
    const Leitura l = leLayout(x.r.layout());
    for (auto it = l.campos.cbegin(); it != l.campos.cend(); ++it) {
        const QStringList nomes = it->keys();
        auto t = std::make_unique<TabelaRelatorio>(l.nomesDatasets.value(it.key()), nomes);
        // The company row and other one-row datasets no band runs over still get three rows:
        // only the first is read.
        for (int i = 0; i < Linhas; ++i) {
            QVariantList linha;
            for (const QString& n : nomes)
                linha << troca.value(n.toUpper(), maisLargo(n, it->value(n), i, esquema));
            t->adicionaLinha(linha);
        }
        x.r.addDataset(*t);
        x.tabelas.push_back(std::move(t));
    }
    x.variaveis = l.variaveis;
    x.r.setValueHandler([&x](const QString& n) -> std::optional<QVariant> {
        return maisLargo(n, x.variaveis.value(n), 0, esquema);
    });
}

QStringList layoutsEntregues() {
    return QDir(fonte() + QStringLiteral("/layouts")).entryList({QStringLiteral("*.lrf")}, QDir::Files, QDir::Name);
}

// -- what is wrong on a page

bool horizontal(const RenderedItem& it) {
    return it.type == ReportObject::Type::Line && std::abs(it.rect.height()) < 1e-6;
}

// Texts drawn through by a rule, or over each other.
QStringList sobreposicoes(const RenderedDocument& d) {
    constexpr double folga = 0.3; // mm: glyphs' own side bearings
    QStringList r;
    for (int p = 0; p < d.pageCount(); ++p) {
        const RenderedPage& pg = d.pages[std::size_t(p)];
        std::vector<std::pair<const RenderedItem*, QRectF>> tintas;
        for (const RenderedItem& it : pg.items)
            if (it.type == ReportObject::Type::Text && !it.text.trimmed().isEmpty())
                tintas.emplace_back(&it, report::textInkRect(it).adjusted(folga, folga, -folga, -folga));
        for (const auto& [it, tinta] : tintas) {
            for (const RenderedItem& l : pg.items) {
                if (!horizontal(l))
                    continue;
                const double y = l.rect.top();
                const QRectF linha = l.rect.normalized();
                if (y > tinta.top() && y < tinta.bottom() && linha.right() > tinta.left() &&
                    linha.left() < tinta.right())
                    r << QStringLiteral("página %1: a linha %2 corta \"%3\" (%4)")
                             .arg(p + 1)
                             .arg(l.name, it->text.left(40), it->name);
            }
        }
        for (std::size_t i = 0; i < tintas.size(); ++i)
            for (std::size_t j = i + 1; j < tintas.size(); ++j)
                if (tintas[i].second.intersects(tintas[j].second))
                    r << QStringLiteral("página %1: \"%2\" (%3) sobre \"%4\" (%5)")
                             .arg(p + 1)
                             .arg(tintas[i].first->text.left(40), tintas[i].first->name,
                                  tintas[j].first->text.left(40), tintas[j].first->name);
    }
    return r;
}

// Figures broken over lines: a line of a text starting inside a run of digits and their points.
QStringList numerosPartidos(const RenderedDocument& d) {
    static const QRegularExpression numero(QStringLiteral("[0-9][0-9.,]*[0-9]"));
    QStringList r;
    for (int p = 0; p < d.pageCount(); ++p)
        for (const RenderedItem& it : d.pages[std::size_t(p)].items) {
            if (it.type != ReportObject::Type::Text || it.text.isEmpty())
                continue;
            const std::vector<int> inicios = report::textLineStarts(it);
            for (auto m = numero.globalMatch(it.text); m.hasNext();) {
                const auto n = m.next();
                for (int i : inicios)
                    if (i > n.capturedStart() && i < n.capturedEnd())
                        r << QStringLiteral("página %1: o número \"%2\" (%3) partido em linhas: \"%4\" / \"%5\"")
                                 .arg(p + 1)
                                 .arg(n.captured(), it.name, it.text.left(i).right(20), it.text.mid(i, 20));
            }
        }
    return r;
}

// -- codes with no blank: an account, a boleto line, a Pix key

const QString ContaLonga = QStringLiteral("1234567890123-4");
const QString AgenciaLonga = QStringLiteral("12345678-9");
const QString BoletoLongo = QStringLiteral("23793381286000782713695000063305975520000370000");
const QString ChaveLonga = QStringLiteral("financeiro.pagamentos.fornecedores@mineradoraexemplo.com");

// The fields whose boxes show an account, a key or a document number.
const QSet<QString> CamposDeCodigo{"CONTA", "AGENCIA", "DOCUMENTO", "PIXCHAVE", "CALCDOCPAGAMENTOREL", "REFERENTE"};

void nomesLidos(const report::Expr& e, QSet<QString>& r) {
    if (e.kind == report::Expr::Kind::Name)
        r.insert(e.name.toUpper());
    for (const auto& a : e.args)
        nomesLidos(*a, r);
}

// The text objects of a layout that show one of CamposDeCodigo.
QStringList objetosDeCodigo(ReportLayout& L) {
    QStringList r;
    L.forEachBand([&](ReportBand& b) {
        for (const ReportObject& o : b.objects) {
            QSet<QString> nomes;
            for (const auto& seg : o.textTemplate().segments)
                if (seg.expr)
                    nomesLidos(*seg.expr, nomes);
            if (nomes.intersects(CamposDeCodigo) && !r.contains(o.name))
                r << o.name;
        }
    });
    return r;
}

// The order's fields for one kind of payment, every code at its longest with no blank, and the two
// texts the list builds from them (its statement column and the receipt's "referente").
QHash<QString, QVariant> ordemComCodigos(int tipo) {
    const QString banco = QStringLiteral("BANCOEXEMPLO");
    QString doc, ref = QStringLiteral("OP:  Rem. %1 / Fav. %1").arg(nomeDe(30));
    switch (tipo) {
    case 0:
        doc = QStringLiteral("Dep. %1 / %2 / %3").arg(ContaLonga, AgenciaLonga, banco);
        ref += QStringLiteral(" Bco: %1 Ag: %2 C/C: %3").arg(banco, AgenciaLonga, ContaLonga);
        break;
    case 1:
        doc = QStringLiteral("Boleto: %1 Bco %2").arg(BoletoLongo, banco);
        ref += QStringLiteral(" Boleto: ") + BoletoLongo;
        break;
    default:
        doc = QStringLiteral("Pix E-Mail : ") + ChaveLonga;
        ref += QStringLiteral(" Chave Pix E-Mail : ") + ChaveLonga;
        break;
    }
    ref += QStringLiteral(" Valor 1.500,00");
    return {{"TIPOPAGAMENTO", QVariant::fromValue(Decimal(tipo))},
            {"PIXTIPO", QVariant::fromValue(Decimal(1))},
            {"BANCO", banco},
            {"CONTA", ContaLonga},
            {"AGENCIA", AgenciaLonga},
            {"DOCUMENTO", BoletoLongo},
            {"PIXCHAVE", ChaveLonga},
            {"CALCDOCPAGAMENTOREL", doc},
            {"REFERENTE", ref}};
}

// A word pdftotext reads, in mm from the page's top-left corner.
struct PalavraPdf {
    QString texto;
    QRectF caixa;
};

QList<PalavraPdf> palavrasDoPdf(const QString& pdf) {
    QList<PalavraPdf> r;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return r;
    static const QRegularExpression palavra(QStringLiteral(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re"));
    const double mmPorPt = 25.4 / 72;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = palavra.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QPointF a(m.captured(1).toDouble() * mmPorPt, m.captured(2).toDouble() * mmPorPt);
        const QPointF b(m.captured(3).toDouble() * mmPorPt, m.captured(4).toDouble() * mmPorPt);
        // Ligatures ("ﬁ") read as their letters.
        r << PalavraPdf{m.captured(5).normalized(QString::NormalizationForm_KC), QRectF(a, b)};
    }
    return r;
}

// True when the picture has ink (a dark pixel) in `mm` of the page.
bool temTinta(const QImage& pagina, double pxPorMm, const QRectF& mm) {
    const QRect px = QRect(QPoint(int(mm.left() * pxPorMm), int(mm.top() * pxPorMm)),
                           QPoint(int(std::ceil(mm.right() * pxPorMm)), int(std::ceil(mm.bottom() * pxPorMm))))
                         .intersected(pagina.rect());
    for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x)
            if (qGray(pagina.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace

class TstVarreduraLayouts : public QObject {
    Q_OBJECT
private slots:
    void everyLayoutPrintsTheWidestValuesWhole_data();
    void everyLayoutPrintsTheWidestValuesWhole();
    void engineTellsWhatItCannotPrint();
    void figureReadsWholeFromThePdf_data();
    void figureReadsWholeFromThePdf();
    void longCodePrintsWhole_data();
    void longCodePrintsWhole();
};

void TstVarreduraLayouts::everyLayoutPrintsTheWidestValuesWhole_data() {
    QTest::addColumn<QString>("layout");
    const QStringList todos = layoutsEntregues();
    QVERIFY(todos.size() >= 30);
    for (const QString& l : todos)
        QTest::newRow(qPrintable(l)) << l;
}

void TstVarreduraLayouts::everyLayoutPrintsTheWidestValuesWhole() {
    QFETCH(QString, layout);
    Execucao x;
    RenderedDocument d;
    try {
        prepara(x, fonte() + QStringLiteral("/layouts/") + layout);
        d = x.r.render();
    } catch (const ReportError& e) {
        QFAIL(qPrintable(e.mensagem()));
    }
    QVERIFY(d.pageCount() > 0);
    // To look at the pages: TARVO_VARREDURA_PDF=<folder> writes each layout's PDF there.
    if (const QString pasta = qEnvironmentVariable("TARVO_VARREDURA_PDF"); !pasta.isEmpty())
        report::exportPdf(d, QDir(pasta).filePath(QFileInfo(layout).completeBaseName() + QStringLiteral(".pdf")));
    QStringList falhas;
    for (const RenderFault& f : d.faults())
        falhas << f.describe();
    falhas << sobreposicoes(d) << numerosPartidos(d);
    QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QLatin1Char('\n'))));
}

// The engine's own promises, on a small layout: a number too wide for its box shrinks and, when
// even the smallest font is too wide, runs past its box whole (and says so), on one line even in
// a box that wraps; a name without shrink is cut (and says so); a wrapped text grows its row and
// pushes the rule under it down; an object past the right margin is cut at it (and says so).
void TstVarreduraLayouts::engineTellsWhatItCannotPrint() {
    TabelaRelatorio t(QStringLiteral("m"), {"VALOR", "NOME", "OBS", "ID"});
    t.adicionaLinha({QVariant::fromValue(dec(QStringLiteral("987654321.09"))), QStringLiteral("ANA"),
                     QStringLiteral("curta"), QStringLiteral("700001")});
    t.adicionaLinha({QVariant::fromValue(dec(QStringLiteral("1234567890123.45"))), nomeDe(60),
                     QString(QStringLiteral("palavra ")).repeated(30), QStringLiteral("700002")});
    Report r;
    r.loadText(QByteArray(R"({"page": {"width": 100, "height": 200, "margins": 10}, "font": {"size": 9}, "bands": [
        {"type": "masterData", "dataset": "m", "height": 10, "objects": [
          {"name": "V", "width": 20, "height": 5, "text": "[VALOR]", "format": "#,##0.00", "align": "right", "wrap": false},
          {"name": "Estreito", "x": 20, "width": 4, "height": 5, "text": "[VALOR]", "format": "#,##0.00", "align": "right", "wrap": false},
          {"name": "N", "x": 24, "width": 30, "height": 5, "text": "[NOME]", "wrap": false},
          {"name": "Taxa", "x": 54, "width": 16, "height": 5, "text": "[VALOR]", "format": "#,##0.00", "align": "right"},
          {"name": "Id", "x": 70, "width": 14, "height": 5, "text": "[ID]", "align": "right", "wrap": false},
          {"name": "O", "y": 5, "width": 60, "height": 4.5, "text": "[OBS]"},
          {"type": "line", "name": "Regra", "y": 9.8, "width": 80, "height": 0}]}]})"),
               QStringLiteral("motor"));
    r.addDataset(t);
    const RenderedDocument d = r.render();
    const RenderedPage& p = d.pages[0];
    const auto v = p.itemsNamed(QStringLiteral("V"));
    QCOMPARE(v[0]->text, QStringLiteral("987.654.321,09"));
    QCOMPARE(v[1]->text, QStringLiteral("1.234.567.890.123,45"));
    QVERIFY(v[1]->font.size < 9);
    QVERIFY(report::textFits(v[1]->font, v[1]->text, v[1]->rect.size(), v[1]->align, false));
    QVERIFY(!v[1]->overflows);
    const auto estreito = p.itemsNamed(QStringLiteral("Estreito"));
    QCOMPARE(estreito[1]->font.size, ShrinkMinimumPt);
    QVERIFY(estreito[1]->overflows);
    QVERIFY(!estreito[1]->clipped);
    QVERIFY(p.itemsNamed(QStringLiteral("N"))[1]->clipped);
    // A figure in a box that lets its text wrap stays on one line all the same: shrunk, or whole
    // past its box.
    for (const RenderedItem* taxa : p.itemsNamed(QStringLiteral("Taxa")))
        QCOMPARE(report::textLineStarts(*taxa).size(), std::size_t(1));
    QCOMPARE(numerosPartidos(d), QStringList());
    // The id box stands 4 mm past the right margin: cut at it, the id shrinks to stay whole.
    const auto id = p.itemsNamed(QStringLiteral("Id"));
    QVERIFY(id[0]->pastPage);
    QCOMPARE(id[0]->rect.right(), 90.0);
    QVERIFY(report::textFits(id[0]->font, id[0]->text, id[0]->rect.size(), id[0]->align, false));
    // The long remark wraps: its row grows and its rule moves below it; the first row stays as designed.
    const auto o = p.itemsNamed(QStringLiteral("O"));
    const auto regra = p.itemsNamed(QStringLiteral("Regra"));
    QCOMPARE(o[0]->rect.height(), 4.5);
    QVERIFY(o[1]->rect.height() > 10);
    QVERIFY(report::textFits(o[1]->font, o[1]->text, o[1]->rect.size(), o[1]->align, true));
    QCOMPARE(regra[0]->rect.top(), 10 + 9.8);
    QVERIFY(regra[1]->rect.top() >= o[1]->rect.bottom());
    QVERIFY(report::textInkRect(*o[1]).bottom() <= regra[1]->rect.top());
    QCOMPARE(p.itemsNamed(QStringLiteral("V"))[1]->rect.top(), 20.0); // the second row starts after the first
    QVERIFY(sobreposicoes(d).filter(QStringLiteral("Regra")).isEmpty());

    QStringList faltas;
    for (const RenderFault& f : d.faults())
        faltas << QStringLiteral("%1:%2").arg(f.object).arg(int(f.kind));
    // TextClipped 0, NumberOverflows 1, PastPage 2, row by row.
    QCOMPARE(faltas, (QStringList{"Estreito:1", "Id:2", "Estreito:1", "N:0", "Taxa:1", "Id:2"}));
}

void TstVarreduraLayouts::figureReadsWholeFromThePdf_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("objeto");
    QTest::addColumn<QString>("impresso");
    QTest::newRow("Extrato OPS, Modelo 1") << "rel1.lrf" << "VALOR" << "987654321.09" << "C6" << "987.654.321,09";
    QTest::newRow("recibo de liquidação, taxa")
        << "reciboopsliquidacao.lrf" << "TAXA" << "9999999999.99" << "Taxa" << "9.999.999.999,99";
}

// A figure written to PDF: pdftotext finds it whole, one word on one line in each row, and the
// word stands inside its column (a right-aligned figure cut at its box would start left of it).
void TstVarreduraLayouts::figureReadsWholeFromThePdf() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed: scripts/setup.sh installs it");
    QFETCH(QString, layout);
    QFETCH(QString, campo);
    QFETCH(QString, valor);
    QFETCH(QString, objeto);
    QFETCH(QString, impresso);
    Execucao x;
    prepara(x, fonte() + QStringLiteral("/layouts/") + layout, {{campo, QVariant::fromValue(dec(valor))}});
    const RenderedDocument d = x.r.render();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("figura.pdf"));
    report::exportPdf(d, pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression palavra(
        QStringLiteral(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">%1</word>)re")
            .arg(QRegularExpression::escape(impresso)));
    const RenderedItem* coluna = d.pages[0].itemsNamed(objeto).at(0);
    const double ptPorMm = 72 / 25.4;
    int achados = 0;
    for (auto it = palavra.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const double x0 = m.captured(1).toDouble() / ptPorMm;
        const double x1 = m.captured(3).toDouble() / ptPorMm;
        QVERIFY2(x0 >= coluna->rect.left() - 0.01 && x1 <= coluna->rect.right() + 0.01,
                 qPrintable(QStringLiteral("%1..%2 mm fora de %3..%4")
                                .arg(x0)
                                .arg(x1)
                                .arg(coluna->rect.left())
                                .arg(coluna->rect.right())));
        ++achados;
    }
    QCOMPARE(achados, Linhas);
}

void TstVarreduraLayouts::longCodePrintsWhole_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("tipo");
    int layouts = 0;
    for (const QString& l : layoutsEntregues()) {
        Report r;
        r.load(fonte() + QStringLiteral("/layouts/") + l);
        if (objetosDeCodigo(r.layout()).isEmpty())
            continue;
        ++layouts;
        for (const auto& [tipo, nome] : {std::pair{0, "conta de 15"}, {1, "boleto de 47"}, {3, "chave Pix de 56"}})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(l, QString::fromLatin1(nome)))) << l << tipo;
    }
    // The six order statements and the two receipts.
    QVERIFY(layouts >= 8);
}

// Every box that shows an account, a key or a document number, fed a code with no blank longer
// than the box: the engine lays it out whole (broken over lines, or smaller), pdftotext reads
// every character of it inside the box, and the page's picture has ink at the end of each word
// read there, so no character is cut off at the box's edge.
void TstVarreduraLayouts::longCodePrintsWhole() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("pdftotext and pdftoppm (poppler-utils) are not installed: scripts/setup.sh installs them");
    QFETCH(QString, layout);
    QFETCH(int, tipo);
    const QHash<QString, QVariant> ordem = ordemComCodigos(tipo);
    Execucao x;
    prepara(x, fonte() + QStringLiteral("/layouts/") + layout, ordem);
    x.r.setValueHandler([&x, &ordem](const QString& n) -> std::optional<QVariant> {
        static const QHash<QString, Coluna> esquema = colunasDoEsquema();
        return ordem.value(n.toUpper(), maisLargo(n, x.variaveis.value(n), 0, esquema));
    });
    const RenderedDocument d = x.r.render();
    QVERIFY(d.pageCount() > 0);
    const QStringList objetos = objetosDeCodigo(x.r.layout());
    const RenderedPage& pg = d.pages[0];

    QStringList falhas;
    for (const RenderFault& f : d.faults())
        if (objetos.contains(f.object))
            falhas << f.describe();
    falhas << sobreposicoes(d).filter(QRegularExpression(QStringLiteral("\\((%1)\\)").arg(objetos.join(u'|'))));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("codigos.pdf"));
    report::exportPdf(d, pdf);
    if (const QString pasta = qEnvironmentVariable("TARVO_VARREDURA_PDF"); !pasta.isEmpty())
        QFile::copy(pdf, QDir(pasta).filePath(QStringLiteral("%1_codigos%2.pdf")
                                                  .arg(QFileInfo(layout).completeBaseName())
                                                  .arg(tipo)));
    const QList<PalavraPdf> palavras = palavrasDoPdf(pdf);
    QVERIFY(!palavras.isEmpty());
    constexpr int Dpi = 200;
    QProcess ppm;
    ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                                           QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-png"), pdf,
                                           dir.filePath(QStringLiteral("pagina"))});
    QVERIFY(ppm.waitForFinished(60000));
    const QImage figura(dir.filePath(QStringLiteral("pagina.png")));
    QVERIFY(!figura.isNull());
    const double pxPorMm = Dpi / 25.4;

    constexpr double folga = 0.3; // mm: glyphs' own side bearings
    int codigosVistos = 0;
    for (const QString& objeto : objetos) {
        for (const RenderedItem* it : pg.itemsNamed(objeto)) {
            QStringList codigos;
            for (const QString& c : {ContaLonga, AgenciaLonga, BoletoLongo, ChaveLonga})
                if (it->text.contains(c))
                    codigos << c;
            if (codigos.isEmpty())
                continue;
            // The words read from the box (those whose middle stands in it), in reading order: by
            // text, every code is in them.
            QString lido;
            for (const PalavraPdf& p : palavras) {
                if (!it->rect.contains(p.caixa.center()))
                    continue;
                lido += p.texto;
                if (p.caixa.left() < it->rect.left() - folga || p.caixa.right() > it->rect.right() + folga)
                    falhas << QStringLiteral("%1: \"%2\" sai da caixa (%3..%4 mm de %5..%6)")
                                  .arg(objeto, p.texto)
                                  .arg(p.caixa.left(), 0, 'f', 1)
                                  .arg(p.caixa.right(), 0, 'f', 1)
                                  .arg(it->rect.left(), 0, 'f', 1)
                                  .arg(it->rect.right(), 0, 'f', 1);
                // By picture: the word's last character is inked where pdftotext reads it.
                const double ultimo = p.caixa.width() / std::max<qsizetype>(1, p.texto.size());
                const QRectF fim(p.caixa.right() - ultimo, p.caixa.top(), ultimo, p.caixa.height());
                if (!temTinta(figura, pxPorMm, fim.intersected(it->rect)))
                    falhas << QStringLiteral("%1: o fim de \"%2\" não está impresso").arg(objeto, p.texto);
            }
            for (const QString& c : std::as_const(codigos)) {
                ++codigosVistos;
                if (!lido.contains(c))
                    falhas << QStringLiteral("%1: \"%2\" não se lê inteiro (\"%3\")").arg(objeto, c, lido);
            }
        }
    }
    QVERIFY2(codigosVistos > 0, qPrintable(objetos.join(u", ")));
    falhas.removeDuplicates();
    QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstVarreduraLayouts)
#include "tst_varreduralayouts.moc"
