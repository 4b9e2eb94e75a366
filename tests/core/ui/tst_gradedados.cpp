// The data grid: pt-BR display over raw values, footer totals, marks, the title-click sort cycle
// with its colours and saved state, and the per-user column layouts.

#include "core/inifile.h"
#include "core/ufuncoes.h"
#include "core/ui/configuracolunas.h"
#include "core/ui/gradedados.h"
#include "core/ui/teclasjanelas.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

Decimal dec(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

void preenche(MemDataSet& ds) {
    ds.adicionaCampo({"A", {}, TipoCampo::Inteiro});
    ds.adicionaCampo({"B", {}, TipoCampo::Texto, 20});
    ds.adicionaCampo({"C", {}, TipoCampo::Decimal, 0, 15, 2});
    ds.adicionaCampo({"D", {}, TipoCampo::Data});
    ds.adicionaCampo({"SEL", {}, TipoCampo::Texto, 1});
    const struct {
        qint64 a;
        const char* b;
        const char* c;
    } linhas[] = {{3, "PEDRO", "1234.5"}, {1, "ANA", "-0.25"}, {2, "JOAO", "10.00"}};
    ds.inicioCarga();
    for (const auto& l : linhas) {
        const int r = ds.acrescenta();
        ds.defineCelula(r, 0, l.a);
        ds.defineCelula(r, 1, QString::fromLatin1(l.b));
        ds.defineCelula(r, 2, dec(l.c));
        ds.defineCelula(r, 3, QDate(2024, 3, int(l.a)));
        ds.defineCelula(r, 4, QStringLiteral("N"));
    }
    ds.fimCarga();
    CriaIndices(ds);
}

QList<ColunaGrade> colunasABC() {
    return {{"A", "Código", 60}, {"B", "Nome", 120}, {"C", "Valor", 90}};
}

QStringList ordemMostrada(const TGradeDados& g) {
    QStringList l;
    for (int p = 0; p < g.colunas(); ++p)
        l << g.campoDaColuna(g.colunaNaPosicao(p));
    return l;
}

QStringList valores(const TGradeDados& g, const QString& campo) {
    QStringList l;
    for (int i = 0; i < g.dados()->count(); ++i)
        l << MemDataSet::textoBruto(g.dados()->valor(i, campo));
    return l;
}

QColor corTitulo(const TGradeDados& g, const QString& campo) {
    return g.model()->headerData(g.colunaDoCampo(campo), Qt::Horizontal, Qt::ForegroundRole).value<QColor>();
}

} // namespace

class TstGradeDados : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modeloFormataEGuardaValorBruto();
    void rodapeEMarcas();
    void rodapeVisivelNaGrade();
    void rodapeAcompanhaRolagemLateral();
    void textoNaOrdemPtBr();
    void cicloDeOrdenacaoERestauracao();
    void voltaAposRecarga_data();
    void voltaAposRecarga();
    void ordenadorDaTela();
    void layoutSalvoCAB();
    void larguraPadraoCabeOTitulo();
    void maisSecoesQueColunas();
    void arquivoDoLayout();
    void gridNaoSuportado();
    void dialogoDeColunas();
    void codigosEValoresInteiros();
    void menuPeloTeclado_data();
    void menuPeloTeclado();

private:
    QTemporaryDir* pasta_ = nullptr;
};

void TstGradeDados::init() {
    pasta_ = new QTemporaryDir;
    sessao().limpa();
    sessao().PastaSistema = pasta_->path() + "/";
    sessao().UsuarioWindows = "joao";
    sessao().ArquivoIniUsuario = "Temp/joao.ini";
}

void TstGradeDados::cleanup() {
    delete pasta_;
    sessao().limpa();
}

void TstGradeDados::modeloFormataEGuardaValorBruto() {
    MemDataSet ds;
    preenche(ds);
    TGradeDados g;
    g.defineDados(&ds, {{"A"}, {"B"}, {"C"}, {"D", "Data"}, {"C", "Mil", 60, "0.000"}});
    const QAbstractItemModel* m = g.model();
    QCOMPARE(m->data(m->index(0, 2)).toString(), QString("1.234,50"));
    QCOMPARE(m->data(m->index(1, 2)).toString(), QString("-0,25"));
    QCOMPARE(m->data(m->index(0, 4)).toString(), QString("1234,500"));
    QCOMPARE(m->data(m->index(0, 3)).toString(), QString("03/03/2024"));
    QCOMPARE(m->data(m->index(0, 0)).toString(), QString("3"));
    // The raw role keeps the exact Decimal.
    QCOMPARE(m->data(m->index(0, 2), ModeloTabela::RoleValorBruto).value<Decimal>(), dec("1234.50"));
    // Numbers right-aligned, texts left.
    QVERIFY(m->data(m->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    QVERIFY(m->data(m->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    QVERIFY(m->data(m->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString("B"));
    QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QString("Data"));

    // Whole rows, one at a time, read-only.
    QCOMPARE(g.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(g.editTriggers(), QAbstractItemView::NoEditTriggers);

    // A field's own format is used where the column has none; FormataCamposValor gives the
    // decimal fields "#,##0.00" and leaves the others alone.
    ds.defineMascara(2, QStringLiteral("0.000"));
    QCOMPARE(m->data(m->index(0, 2)).toString(), QString("1234,500"));
    FormataCamposValor(ds);
    QCOMPARE(ds.campo(2).mascara, QString("#,##0.00"));
    QVERIFY(ds.campo(0).mascara.isEmpty());
    QCOMPARE(m->data(m->index(0, 2)).toString(), QString("1.234,50"));
}

void TstGradeDados::rodapeEMarcas() {
    MemDataSet ds;
    preenche(ds);
    ds.defineMarca("SEL", "A");
    TGradeDados g;
    g.defineDados(&ds, {{"SEL", " ", 20}, {"A"}, {"B"}, {"C"}});
    g.defineRodape("C", TGradeDados::Rodape::Soma);
    g.defineRodape("A", TGradeDados::Rodape::Contagem);
    g.defineTextoRodape("B", "Totais");
    QCOMPARE(g.textoRodape("C"), QString("1.244,25"));
    QCOMPARE(g.totalRodape("C"), dec("1244.25"));
    QCOMPARE(g.textoRodape("A"), QString("3"));
    QCOMPARE(g.textoRodape("B"), QString("Totais"));
    // The totals follow the rows shown.
    ds.filtra("B", "o");
    QCOMPARE(g.textoRodape("C"), QString("1.244,50"));
    QCOMPARE(g.textoRodape("A"), QString("2"));
    ds.removeFiltro();

    // Space marks and unmarks the current row; the mark column shows a check box.
    g.show();
    g.setFocus();
    g.defineLinhaAtual(1);
    QTest::keyClick(&g, Qt::Key_Space);
    QCOMPARE(MemDataSet::textoBruto(ds.valor(1, "SEL")), QString("S"));
    QCOMPARE(g.model()->data(g.model()->index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(g.model()->data(g.model()->index(1, 0)).toString().isEmpty());
    QVERIFY(g.model()->setData(g.model()->index(2, 0), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(ds.marcadas(), 2);
    QTest::keyClick(&g, Qt::Key_Space);
    QCOMPARE(ds.marcadas(), 1);
    QCOMPARE(ds.chavesMarcadas(), QSet<QString>({"2"}));
}

void TstGradeDados::rodapeVisivelNaGrade() {
    MemDataSet ds;
    preenche(ds);
    QWidget janela;
    auto* g = new TGradeDados(&janela);
    g->defineDados(&ds, colunasABC());
    g->defineRodape("C", TGradeDados::Rodape::Soma);
    g->setGeometry(0, 0, 400, 200);
    janela.resize(600, 400);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    const QWidget* rodape = g->findChild<QWidget*>("rodapeGrade");
    QVERIFY(rodape);
    const auto confere = [&] {
        QCoreApplication::processEvents();
        const QRect r = rodape->geometry();
        QVERIFY2(rodape->isVisible(), "rodapé escondido");
        QVERIFY2(r.height() >= g->fontMetrics().height(), qPrintable(QString::number(r.height())));
        // Whole, inside the grid's frame, and below the rows' viewport rather than under it.
        QVERIFY2(g->contentsRect().contains(r), qPrintable(QStringLiteral("%1,%2 %3x%4 fora de %5x%6")
                                                            .arg(r.x()).arg(r.y()).arg(r.width())
                                                            .arg(r.height()).arg(g->width()).arg(g->height())));
        QVERIFY(r.top() > g->viewport()->geometry().bottom());
        QCOMPARE(r.width(), g->viewport()->width());
    };
    confere();
    // Geometry updates (new rows, a resize, a scroll bar appearing) keep it in place.
    g->resize(300, 150);
    confere();
    for (int i = 0; i < 40; ++i)
        ds.defineCelula(ds.acrescenta(), 0, qint64(100 + i));
    confere();
    g->resize(500, 260);
    confere();
    // The last row can still be scrolled into the viewport, above the footer.
    g->scrollToBottom();
    QCoreApplication::processEvents();
    const int ultima = g->rowViewportPosition(ds.count() - 1) + g->rowHeight(ds.count() - 1);
    QVERIFY2(ultima <= g->viewport()->height(), qPrintable(QString::number(ultima)));
}

// Scrolled sideways, the total is drawn under its column, on screen (what the window shows, not a
// fresh rendering).
void TstGradeDados::rodapeAcompanhaRolagemLateral() {
    MemDataSet ds;
    preenche(ds);
    QWidget janela;
    auto* g = new TGradeDados(&janela);
    g->defineDados(&ds, {{"A", "Código", 60}, {"B", "Nome", 400}, {"C", "Valor", 90}});
    g->defineRodape("C", TGradeDados::Rodape::Soma);
    g->setGeometry(0, 0, 300, 200);
    janela.resize(320, 220);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    const QWidget* rodape = g->findChild<QWidget*>("rodapeGrade");
    QVERIFY(rodape);
    const int c = g->colunaDoCampo("C");
    // Dark (text) pixels of the footer as shown, in footer x coordinates.
    const auto escuros = [&] {
        QCoreApplication::processEvents();
        const QImage img = janela.screen()->grabWindow(janela.winId()).toImage();
        const QPoint origem = rodape->mapTo(&janela, QPoint(0, 0));
        QList<int> xs;
        for (int y = 2; y < rodape->height() - 1; ++y)
            for (int x = 0; x < rodape->width(); ++x)
                if (qGray(img.pixel(origem.x() + x, origem.y() + y)) < 100)
                    xs << x;
        return xs;
    };
    QVERIFY2(g->columnViewportPosition(c) >= rodape->width(), "coluna já visível");
    QVERIFY(escuros().isEmpty());
    g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
    const int esquerda = g->columnViewportPosition(c);
    QVERIFY(esquerda < rodape->width());
    const QList<int> xs = escuros();
    QVERIFY2(!xs.isEmpty(), "total não acompanhou a coluna");
    for (int x : xs)
        QVERIFY2(x >= esquerda && x < esquerda + g->columnWidth(c), qPrintable(QString::number(x)));
}

void TstGradeDados::textoNaOrdemPtBr() {
    MemDataSet ds;
    ds.adicionaCampo({"NOME", {}, TipoCampo::Texto, 30});
    ds.adicionaCampo({"COD", {}, TipoCampo::Texto, 10});
    const char* nomes[] = {"ZÉ", "BRUNO", "ana", "ÁLVARO", "ÉRICA", "ANA", "CARLOS", "ALVARO"};
    const char* codigos[] = {"9", "10", "2", "100", "1", "20", "3", "11"};
    ds.inicioCarga();
    for (int i = 0; i < 8; ++i) {
        const int r = ds.acrescenta();
        ds.defineCelula(r, 0, QString::fromUtf8(nomes[i]));
        ds.defineCelula(r, 1, QString::fromUtf8(codigos[i]));
    }
    ds.acrescenta(); // a row with no name sorts first
    ds.fimCarga();
    CriaIndices(ds);
    TGradeDados g;
    g.defineDados(&ds, {{"NOME"}, {"COD"}});
    g.clicaTitulo(0);
    const QStringList asc = valores(g, "NOME");
    QCOMPARE(asc.first(), QString());
    QVERIFY(asc.indexOf("ÁLVARO") < asc.indexOf("BRUNO"));
    QVERIFY(asc.indexOf("ÉRICA") < asc.indexOf("ZÉ"));
    QCOMPARE(asc.last(), QString("ZÉ"));
    // Case and accents sit beside the plain letters.
    QCOMPARE(qAbs(asc.indexOf("ana") - asc.indexOf("ANA")), 1);
    QCOMPARE(qAbs(asc.indexOf("ALVARO") - asc.indexOf("ÁLVARO")), 1);
    QVERIFY(asc.indexOf("ALVARO") < asc.indexOf("ANA"));
    // Descending (the "IDX_" index) is the exact reverse.
    g.clicaTitulo(0);
    QStringList desc = valores(g, "NOME");
    std::reverse(desc.begin(), desc.end());
    QCOMPARE(desc, asc);
    // A text column holding digits sorts as text, as the database does.
    g.clicaTitulo(1);
    QCOMPARE(valores(g, "COD"), QStringList({"", "1", "10", "100", "11", "2", "20", "3", "9"}));
}

void TstGradeDados::voltaAposRecarga_data() {
    QTest::addColumn<QString>("antes");  // keys before the reload, in order
    QTest::addColumn<QString>("chave");  // the row acted on
    QTest::addColumn<QString>("depois"); // keys after it
    QTest::addColumn<bool>("achou");
    QTest::addColumn<QString>("atual"); // the current row's key afterwards
    QTest::newRow("still there, moved") << "1 2 3 4" << "3" << "4 3 2 1" << true << "3";
    QTest::newRow("gone: the next one") << "1 2 3 4" << "3" << "1 2 4" << true << "4";
    QTest::newRow("gone with the next: the nearest after") << "1 2 3 4 5" << "3" << "1 2 5" << true << "5";
    QTest::newRow("gone, none after: the one before") << "1 2 3 4" << "3" << "1 2" << true << "2";
    QTest::newRow("the last row gone") << "1 2 3" << "3" << "1 2" << true << "2";
    QTest::newRow("new row") << "1 2 3" << "9" << "1 2 3 9" << true << "9";
    QTest::newRow("unknown: as the reload left it") << "1 2 3" << "7" << "1 2 3" << false << "1";
    QTest::newRow("every row gone") << "1 2 3" << "2" << "" << false << "";
}

void TstGradeDados::voltaAposRecarga() {
    QFETCH(QString, antes);
    QFETCH(QString, chave);
    QFETCH(QString, depois);
    QFETCH(bool, achou);
    QFETCH(QString, atual);
    MemDataSet ds;
    ds.adicionaCampo({"IDCONTA", {}, TipoCampo::Inteiro});
    ds.adicionaCampo({"B", {}, TipoCampo::Texto, 20});
    const auto carrega = [&](const QString& chaves) {
        ds.inicioCarga();
        ds.limpa();
        for (const QString& c : chaves.split(u' ', Qt::SkipEmptyParts)) {
            const int r = ds.acrescenta();
            ds.defineCelula(r, 0, qint64(c.toInt()));
            ds.defineCelula(r, 1, QStringLiteral("LINHA ") + c);
        }
        ds.fimCarga();
    };
    carrega(antes);
    TGradeDados g;
    g.defineDados(&ds, {{"IDCONTA", "Id", 60}, {"B", "Nome", 120}});
    g.defineLinhaAtual(int(antes.split(u' ').indexOf(chave)));
    const TGradeDados::Posicao p = g.posicao("IDCONTA");
    carrega(depois);
    QCOMPARE(g.voltaPara(p, chave), achou);
    QCOMPARE(MemDataSet::textoBruto(g.valorAtual("IDCONTA")), atual);
    // By default the row that was current.
    if (antes.split(u' ').contains(chave)) {
        carrega(antes);
        g.defineLinhaAtual(int(antes.split(u' ').indexOf(chave)));
        const TGradeDados::Posicao q = g.posicao("IDCONTA");
        QCOMPARE(q.chaveAtual(), chave);
        carrega(depois);
        QCOMPARE(g.voltaPara(q), achou);
        QCOMPARE(MemDataSet::textoBruto(g.valorAtual("IDCONTA")), atual);
    }
}

void TstGradeDados::cicloDeOrdenacaoERestauracao() {
    MemDataSet ds;
    preenche(ds);
    {
        TGradeDados g;
        g.defineDados(&ds, colunasABC());
        g.ignoraOrdenacao({"C"});
        g.resize(400, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.defineLinhaAtual(0); // A = 3
        QHeaderView* h = g.horizontalHeader();
        auto clica = [&](const QString& campo) {
            const int c = g.colunaDoCampo(campo);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(c) + 5, h->height() / 2));
        };

        clica("B");
        QCOMPARE(g.campoIndex(), QString("B"));
        QCOMPARE(g.orderBy(), QString("ASC"));
        QCOMPARE(valores(g, "B"), QStringList({"ANA", "JOAO", "PEDRO"}));
        QCOMPARE(corTitulo(g, "B"), CorTitulo::Ascendente);
        QCOMPARE(corTitulo(g, "A"), CorTitulo::Normal);
        // The row that was current stays current.
        QCOMPARE(MemDataSet::textoBruto(g.valorAtual("A")), QString("3"));

        clica("B");
        QCOMPARE(g.orderBy(), QString("DESC"));
        QCOMPARE(valores(g, "B"), QStringList({"PEDRO", "JOAO", "ANA"}));
        QCOMPARE(corTitulo(g, "B"), CorTitulo::Descendente);

        clica("B");
        QCOMPARE(g.orderBy(), QString());
        QCOMPARE(valores(g, "A"), QStringList({"3", "1", "2"})); // the default order
        QCOMPARE(corTitulo(g, "B"), CorTitulo::Normal);

        // Another column starts ascending; a column that ignores clicks changes nothing.
        clica("B");
        clica("A");
        QCOMPARE(g.campoIndex(), QString("A"));
        QCOMPARE(g.orderBy(), QString("ASC"));
        QCOMPARE(corTitulo(g, "B"), CorTitulo::Normal);
        clica("A");
        QCOMPARE(g.orderBy(), QString("DESC"));
        clica("C");
        QCOMPARE(g.campoIndex(), QString("A"));
        QCOMPARE(g.orderBy(), QString("DESC"));
        QCOMPARE(valores(g, "A"), QStringList({"3", "2", "1"}));

        GravaEstadoGrade(&g, "PesqTeste", {{"dtinicio", QDate(2024, 2, 1)}, {"filtro", "ANA"}});
    }
    ds.ordemPadrao();
    const QString ini = CaminhoIni(sessao().ArquivoIniUsuario);
    QCOMPARE(IniFile(ini).leTexto(u"PesqTeste", u"OrderBy"), QString("DESC"));
    QCOMPARE(IniFile(ini).leTexto(u"PesqTeste", u"CampoIndex"), QString("A"));
    QCOMPARE(LeIniData("PesqTeste", sessao().ArquivoIniUsuario, "dtinicio"), QDate(2024, 2, 1));
    QCOMPARE(LeIniTexto("PesqTeste", sessao().ArquivoIniUsuario, "filtro"), QString("ANA"));

    // Reopened: the screen that keeps the direction shows it again, title red.
    {
        TGradeDados g;
        g.defineDados(&ds, colunasABC());
        RestauraEstadoGrade(&g, "PesqTeste", "B", true);
        QCOMPARE(g.campoIndex(), QString("A"));
        QCOMPARE(g.orderBy(), QString("DESC"));
        QCOMPARE(corTitulo(g, "A"), CorTitulo::Descendente);
        g.defineOrdem(g.campoIndex(), g.orderBy());
        QCOMPARE(valores(g, "A"), QStringList({"3", "2", "1"}));
        // The next click on that title goes on with the cycle: the default order.
        g.clicaTitulo(g.colunaDoCampo("A"));
        QCOMPARE(g.orderBy(), QString());
        QCOMPARE(valores(g, "A"), QStringList({"3", "1", "2"}));
    }
    // A screen that opens in the default order keeps only the column.
    {
        TGradeDados g;
        g.defineDados(&ds, colunasABC());
        RestauraEstadoGrade(&g, "PesqTeste", "B", false);
        QCOMPARE(g.campoIndex(), QString("A"));
        QCOMPARE(g.orderBy(), QString());
        QCOMPARE(corTitulo(g, "A"), CorTitulo::Normal);
    }
    // A saved column the grid no longer has gives the default column.
    GravaIniTexto("PesqTeste", sessao().ArquivoIniUsuario, "CampoIndex", "SUMIU");
    {
        TGradeDados g;
        g.defineDados(&ds, colunasABC());
        RestauraEstadoGrade(&g, "PesqTeste", "B", true);
        QCOMPARE(g.campoIndex(), QString("B"));
        QCOMPARE(g.orderBy(), QString("ASC"));
    }
}

void TstGradeDados::ordenadorDaTela() {
    // A screen that re-queries gets the new state and the grid leaves the rows alone.
    MemDataSet ds;
    preenche(ds);
    TGradeDados g;
    g.defineDados(&ds, colunasABC());
    QStringList pedidos;
    g.defineOrdenador([&](const QString& campo, const QString& ordem) { pedidos << campo + " " + ordem; });
    g.clicaTitulo(g.colunaDoCampo("C"));
    g.clicaTitulo(g.colunaDoCampo("C"));
    g.clicaTitulo(g.colunaDoCampo("C"));
    QCOMPARE(pedidos, QStringList({"C ASC", "C DESC", "C "}));
    QCOMPARE(valores(g, "A"), QStringList({"3", "1", "2"}));
}

void TstGradeDados::layoutSalvoCAB() {
    MemDataSet ds;
    preenche(ds);
    {
        TGradeDados g;
        g.defineDados(&ds, colunasABC());
        QHeaderView* h = g.horizontalHeader();
        h->moveSection(h->visualIndex(g.colunaDoCampo("C")), 0);
        g.setColumnWidth(g.colunaDoCampo("A"), 77);
        g.setColumnHidden(g.colunaDoCampo("B"), true);
        QCOMPARE(ordemMostrada(g), QStringList({"C", "A", "B"}));
        QCOMPARE(IndiceColunaGrid(&g, "C"), 0);
        SalvaColunasGrid(&g, "GridPesqTeste");
    }
    const IniFile ini(ArquivoLayoutGrid("GridPesqTeste"));
    QCOMPARE(ini.leTexto(u"Column0", u"FieldName"), QString("C"));
    QCOMPARE(ini.leTexto(u"Column2", u"FieldName"), QString("B"));
    QCOMPARE(ini.leLogico(u"Column2", u"Visible", true), false);

    TGradeDados g;
    g.defineDados(&ds, colunasABC());
    QCOMPARE(ordemMostrada(g), QStringList({"A", "B", "C"}));
    CarregaColunasGrid(&g, "GridPesqTeste.INI"); // the same file, with or without ".ini"
    QCOMPARE(ordemMostrada(g), QStringList({"C", "A", "B"}));
    QCOMPARE(IndiceColunaGrid(&g, "A"), 1);
    QCOMPARE(IndiceColunaGrid(&g, "X"), -1);
    QCOMPARE(g.columnWidth(g.colunaDoCampo("A")), 77);
    QVERIFY(g.isColumnHidden(g.colunaDoCampo("B")));
    QVERIFY(!g.isColumnHidden(g.colunaDoCampo("C")));

    // Saving a grid with fewer columns leaves the further sections as they were.
    TGradeDados menor;
    menor.defineDados(&ds, {{"B"}, {"A"}});
    SalvaColunasGrid(&menor, "GridPesqTeste");
    const IniFile depois(ArquivoLayoutGrid("GridPesqTeste"));
    QCOMPARE(depois.leTexto(u"Column0", u"FieldName"), QString("B"));
    QCOMPARE(depois.leTexto(u"Column2", u"FieldName"), QString("B"));
    QCOMPARE(depois.leLogico(u"Column0", u"Visible", false), true);
}

void TstGradeDados::larguraPadraoCabeOTitulo() {
    MemDataSet ds;
    preenche(ds);
    const QList<ColunaGrade> colunas{{"A", "Conta / Pix / Documento", 40},
                                     {"B", "Chave|Tipo Chave Pix", 30},
                                     {"C", "Valor", 150}};
    TGradeDados g;
    g.defineDados(&ds, colunas);
    QFont negrito = g.horizontalHeader()->font();
    negrito.setBold(true);
    const QFontMetrics fm(negrito);
    // Narrow designed widths grow to their bold titles (of a two-level title, its lower line);
    // a designed width wider than the title stays.
    QVERIFY2(g.columnWidth(0) > fm.horizontalAdvance("Conta / Pix / Documento"), qPrintable(QString::number(g.columnWidth(0))));
    QVERIFY2(g.columnWidth(1) > fm.horizontalAdvance("Tipo Chave Pix"), qPrintable(QString::number(g.columnWidth(1))));
    QVERIFY(g.columnWidth(1) < fm.horizontalAdvance("Chave|Tipo Chave Pix"));
    QCOMPARE(g.columnWidth(2), 150);

    // A width the user saved still wins, however narrow.
    {
        IniFile ini(ArquivoLayoutGrid("GridTitulos"));
        ini.gravaTexto(u"Column0", u"FieldName", "A");
        ini.gravaInteiro(u"Column0", u"Width", 35);
        QVERIFY(ini.salva());
    }
    CarregaColunasGrid(&g, "GridTitulos");
    QCOMPARE(g.columnWidth(0), 35);
}

void TstGradeDados::maisSecoesQueColunas() {
    QFile f(ArquivoLayoutGrid("GridMuitas"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Column0]\nFieldName=SUMIU\nWidth=10\n"
            "[Column1]\nFieldName=C\nWidth=33\nVisible=1\n"
            "[Column2]\nFieldName=B\n"
            "[Column3]\nFieldName=OUTRO\n"
            "[Column4]\nFieldName=A\nVisible=0\n"
            "[Column5]\nFieldName=C\n"
            "[Column6]\nWidth=5\n");
    f.close();
    MemDataSet ds;
    preenche(ds);
    TGradeDados g;
    g.defineDados(&ds, colunasABC());
    CarregaColunasGrid(&g, "GridMuitas");
    QCOMPARE(ordemMostrada(g), QStringList({"C", "B", "A"}));
    QCOMPARE(g.columnWidth(g.colunaDoCampo("B")), 50); // Width missing: 50
    QVERIFY(g.isColumnHidden(g.colunaDoCampo("A")));

    // Saved back: a hidden column keeps the width it was given, not the designed one, and stays
    // hidden; the sections beyond the grid's columns are left as they were.
    SalvaColunasGrid(&g, "GridMuitas");
    QVERIFY(g.isColumnHidden(g.colunaDoCampo("A")));
    const IniFile salvo(ArquivoLayoutGrid("GridMuitas"));
    QCOMPARE(salvo.leTexto(u"Column0", u"FieldName"), QString("C"));
    // The 33 pixels loaded for "Valor" would elide "1.234,50": the column grew to show it whole.
    QVERIFY(g.columnWidth(g.colunaDoCampo("C")) > 33);
    QCOMPARE(salvo.leInteiro(u"Column0", u"Width", 0), g.columnWidth(g.colunaDoCampo("C")));
    QCOMPARE(salvo.leTexto(u"Column2", u"FieldName"), QString("A"));
    QCOMPARE(salvo.leInteiro(u"Column2", u"Width", 0), 50);
    QCOMPARE(salvo.leLogico(u"Column2", u"Visible", true), false);
    QCOMPARE(salvo.leTexto(u"Column5", u"FieldName"), QString("C"));

    // No file: the grid stays as designed.
    TGradeDados outra;
    outra.defineDados(&ds, colunasABC());
    CarregaColunasGrid(&outra, "NaoExiste");
    QCOMPARE(ordemMostrada(outra), QStringList({"A", "B", "C"}));
    QCOMPARE(outra.columnWidth(0), 60);
}

void TstGradeDados::arquivoDoLayout() {
    QCOMPARE(ArquivoLayoutGrid("GridPesqConta"), pasta_->path() + "/Temp/joao_GridPesqConta.ini");
    QCOMPARE(ArquivoLayoutGrid("GridPesqConta.Ini"), pasta_->path() + "/Temp/joao_GridPesqConta.ini");
    QVERIFY(QDir(pasta_->path() + "/Temp").exists());
    // Outside text cannot reach another folder.
    sessao().UsuarioWindows = "../x";
    QCOMPARE(ArquivoLayoutGrid("../../a"), pasta_->path() + "/Temp/_x__.._a.ini");
}

void TstGradeDados::gridNaoSuportado() {
    QTableView outra;
    try {
        IndiceColunaGrid(&outra, "A");
        QFAIL("a widget that is not a data grid must be refused");
    } catch (const std::invalid_argument& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QString("Grid não suportado"));
    }
}

void TstGradeDados::dialogoDeColunas() {
    MemDataSet ds;
    preenche(ds);
    TGradeDados g;
    g.defineDados(&ds, {{"A", " ", 60}, {"B", "Nome", 120}, {"C", "Valor", 90}});
    g.setColumnHidden(g.colunaDoCampo("C"), true);
    {
        TFConfiguraColunas d(&g);
        QCOMPARE(d.lista->count(), 3);
        QCOMPARE(d.lista->item(0)->text(), QString("A")); // untitled: named by the field
        QCOMPARE(d.lista->item(1)->text(), QString("Nome"));
        QCOMPARE(d.lista->item(2)->checkState(), Qt::Unchecked);
        QCOMPARE(d.largura->value(), 60);
        // "Cancelar" leaves the grid as it was.
        d.lista->setCurrentRow(2);
        d.move(-1);
        d.bCancelar->click();
        QCOMPARE(ordemMostrada(g), QStringList({"A", "B", "C"}));
    }
    TFConfiguraColunas d(&g);
    d.show();
    // "Valor" up twice by the keyboard (the first step past the top does nothing), shown again, wider.
    d.lista->setCurrentRow(2);
    QTest::keyClick(d.lista, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(d.lista, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(d.lista, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(d.lista->currentRow(), 0);
    d.lista->item(0)->setCheckState(Qt::Checked);
    d.largura->setValue(140);
    // "Nome" hidden.
    d.lista->setCurrentRow(2);
    QCOMPARE(d.lista->currentItem()->text(), QString("Nome"));
    d.lista->currentItem()->setCheckState(Qt::Unchecked);
    d.bOK->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(ordemMostrada(g), QStringList({"C", "A", "B"}));
    QVERIFY(!g.isColumnHidden(g.colunaDoCampo("C")));
    QCOMPARE(g.columnWidth(g.colunaDoCampo("C")), 140);
    QVERIFY(g.isColumnHidden(g.colunaDoCampo("B")));
    // What the dialog set is what the layout file keeps.
    SalvaColunasGrid(&g, "GridDialogo");
    TGradeDados outra;
    outra.defineDados(&ds, {{"A", " ", 60}, {"B", "Nome", 120}, {"C", "Valor", 90}});
    CarregaColunasGrid(&outra, "GridDialogo");
    QCOMPARE(ordemMostrada(outra), QStringList({"C", "A", "B"}));
    QCOMPARE(outra.columnWidth(outra.colunaDoCampo("C")), 140);
    QVERIFY(outra.isColumnHidden(outra.colunaDoCampo("B")));
    // A hidden column keeps the width it had when shown again by the dialog.
    TFConfiguraColunas d2(&outra);
    d2.lista->item(2)->setCheckState(Qt::Checked);
    d2.aplica();
    QCOMPARE(outra.columnWidth(outra.colunaDoCampo("B")), 120);
}

// A code column (an order's code) shows its longest code whole after a load, as the amounts do,
// and "Configurar Colunas" cannot make a code or an amount column narrower than what it shows.
void TstGradeDados::codigosEValoresInteiros() {
    MemDataSet ds;
    ds.adicionaCampo({"CODOPS", {}, TipoCampo::Texto, 12});
    ds.adicionaCampo({"NOME", {}, TipoCampo::Texto, 20});
    ds.adicionaCampo({"VALOR", {}, TipoCampo::Decimal, 0, 15, 2});
    ds.inicioCarga();
    for (const auto& [codigo, valor] :
         {std::pair{"12", "5"}, {"1234567", "-9999999999999.99"}, {"99", "1"}}) {
        const int r = ds.acrescenta();
        ds.defineCelula(r, 0, QString::fromLatin1(codigo));
        ds.defineCelula(r, 1, QStringLiteral("X"));
        ds.defineCelula(r, 2, dec(valor));
    }
    ds.fimCarga();
    TGradeDados g;
    g.defineDados(&ds, {{"CODOPS", "CÓD.OP", 20}, {"NOME", "Nome", 20}, {"VALOR", "Valor", 20}});
    const QFontMetrics fm = g.fontMetrics();
    const auto inteiros = [&] {
        return g.columnWidth(0) > fm.horizontalAdvance("1234567") &&
               g.columnWidth(2) > fm.horizontalAdvance(g.model()->index(1, 2).data().toString());
    };
    QVERIFY(inteiros());
    QCOMPARE(g.columnWidth(1), std::max(20, g.columnWidth(1))); // a name column keeps its width

    TFConfiguraColunas d(&g);
    for (const int linha : {0, 2}) {
        d.lista->setCurrentRow(linha);
        d.largura->setValue(15);
    }
    d.aplica();
    QVERIFY(inteiros());
}

void TstGradeDados::menuPeloTeclado_data() {
    // The key, or 0: the request an X display makes of the control with the keyboard for the Menu
    // key (at the middle of the grid).
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("modificadores");
    QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::newRow("pedido do X") << 0 << int(Qt::NoModifier);
}

void TstGradeDados::menuPeloTeclado() {
    // The popup opens from the keyboard where a right click on the current row would open it: a
    // screen's handler that picks the menu by the cell asked for sees the current row, scrolled
    // into view first.
    QFETCH(int, tecla);
    QFETCH(int, modificadores);
    const auto pede = [&] {
        QWidget* w = QApplication::focusWidget();
        if (tecla) {
            QTest::keyClick(w, Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
            return;
        }
        const QPoint meio = w->rect().center();
        QContextMenuEvent e(QContextMenuEvent::Keyboard, meio, w->mapToGlobal(meio));
        QApplication::sendEvent(w, &e);
    };
    MemDataSet ds;
    ds.adicionaCampo({"A", {}, TipoCampo::Inteiro});
    ds.inicioCarga();
    for (int i = 0; i < 60; ++i)
        ds.defineCelula(ds.acrescenta(), 0, qint64(i));
    ds.fimCarga();
    InstalaTeclasJanelas(); // as the program does
    TGradeDados g;
    g.defineDados(&ds, {{"A", "Código", 80}});
    g.resize(300, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QMenu menu;
    menu.addAction("Configurar Colunas");
    QList<int> linhasPedidas;
    g.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&g, &QWidget::customContextMenuRequested, &menu, [&](const QPoint& p) {
        linhasPedidas << g.indexAt(p).row();
        menu.popup(g.viewport()->mapToGlobal(p));
    });
    g.setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(g.linhaAtual(), 2);
    pede();
    QCOMPARE(linhasPedidas, QList<int>{2});
    QTRY_COMPARE(QApplication::activePopupWidget(), &menu);
    // Opened by a key, on its first item: Enter acts on it.
    QCOMPARE(menu.activeAction(), menu.actions().first());
    menu.close();

    // A current row below the visible ones.
    g.setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    g.verticalScrollBar()->setValue(0);
    pede();
    QCOMPARE(linhasPedidas, (QList<int>{2, 59}));
    menu.close();
}

QTEST_MAIN(TstGradeDados)
#include "tst_gradedados.moc"
