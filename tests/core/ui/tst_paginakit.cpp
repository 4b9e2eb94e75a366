// The page kit: the page's focus on open, the date check before a search, a page that never asks
// the main window for more than the screen, and totals and date boxes wide enough for their values.

#include "core/inifile.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "support/scriptedmensagens.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A page as the main window's pages are built: a filter bar, a grid and a footer.
struct Pagina : QWidget {
    EditData* inicio = nullptr;
    EditData* fim = nullptr;
    QLineEdit* total = nullptr;
    TGradeDados* grade = nullptr;
    MemDataSet dados;
    int buscas = 0;

    explicit Pagina(int botoesExtras = 0) {
        KitPagina kit(this);
        const KitPagina::Conta c = kit.conta(QStringLiteral("Conta"), QStringLiteral("ecod"), QStringLiteral("enome"));
        inicio = kit.data(QStringLiteral("dtinicio"), QStringLiteral("Data inicial"));
        fim = kit.data(QStringLiteral("dtfinal"), QStringLiteral("Data final"));
        QPushButton* pesquisar = kit.botaoFiltro(QStringLiteral("bPesquisar"), QStringLiteral("Pesquisar"));
        for (int i = 0; i < botoesExtras; ++i)
            kit.botaoFiltro(QStringLiteral("b%1").arg(i), QStringLiteral("Um botão de legenda longa %1").arg(i));
        kit.fechaFiltros();
        grade = kit.grade(QStringLiteral("Grid"));
        total = kit.total(QStringLiteral("eTotal"));
        kit.raiz()->addWidget(total);
        kit.focoInicial(c.codigo);
        connect(pesquisar, &QPushButton::clicked, this, [this] {
            if (DatasValidas(this))
                ++buscas;
        });
    }
};

// A page that counts its openings and closings into the test's counters.
struct PaginaContada : PaginaFechavel<QWidget> {
    QLineEdit* campo = nullptr;
    int& aberturas;
    int& fechamentos;

    PaginaContada(int& a, int& f) : aberturas(a), fechamentos(f) {
        KitPagina kit(this);
        campo = new QLineEdit(this);
        campo->setObjectName(QStringLiteral("campo"));
        kit.item(campo);
        kit.fechaFiltros();
        kit.focoInicial(campo);
    }
    ~PaginaContada() override { fechaPagina(); }

protected:
    void FormShow() override {
        ++aberturas;
        campo->setText(QStringLiteral("aberta"));
    }
    void FormClose() override { ++fechamentos; }
};

// A page with the default keys and one special case of its own: Enter on the code box looks it
// up (counted) and stays there. The date box is Qt's, which takes Tab as a step between its
// sections.
struct PaginaTeclas : QWidget {
    QLineEdit* codigo = nullptr;
    QLineEdit* nome = nullptr;
    QDateEdit* dia = nullptr;
    QPushButton* pesquisar = nullptr;
    QPushButton* sair = nullptr;
    int buscas = 0;
    int consultas = 0;

    PaginaTeclas() {
        KitPagina kit(this);
        codigo = new QLineEdit(this);
        nome = new QLineEdit(this);
        kit.item(codigo);
        kit.item(nome);
        dia = new QDateEdit(QDate(2024, 3, 5), this);
        kit.item(dia);
        kit.botoes({{&pesquisar, QStringLiteral("bPesquisar"), QStringLiteral("Pesquisar")},
                    {&sair, QStringLiteral("bSair"), QStringLiteral("Sair")}});
        kit.fechaFiltros();
        connect(pesquisar, &QPushButton::clicked, this, [this] { ++buscas; });
        TeclasPadrao(this, {codigo, nome, dia, pesquisar, sair});
        FiltraTeclas(this, {codigo});
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == codigo && e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                ++consultas;
                return true;
            }
        }
        return QWidget::eventFilter(o, e);
    }
};

} // namespace

class TstPaginaKit : public QObject {
    Q_OBJECT
private slots:
    void focoAoAbrir();
    void abreEFechaUmaVez();
    void dataInvalidaRecusada_data();
    void dataInvalidaRecusada();
    void paginaNaoAumentaJanela();
    void larguras();
    void rodapeDaGradeMostraOTotal();
    void totaisNasMascarasDoRodape();
    void colunasDoCatalogo();
    void linhaDeBotoes();
    void grupoDeOpcoes();
    void editarSoParaAdmin_data();
    void editarSoParaAdmin();
    void teclasPadrao();
    void datasEntreSessoes();
    void pdfDoRelatorio_data();
    void pdfDoRelatorio();
};

void TstPaginaKit::focoAoAbrir() {
    // What the main window does: add the page as a tab, then give the page the focus.
    QMainWindow janela;
    auto* abas = new QTabWidget(&janela);
    janela.setCentralWidget(abas);
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    auto* p = new Pagina;
    abas->addTab(p, QStringLiteral("Conta corrente"));
    abas->setCurrentWidget(p);
    p->setFocus(Qt::OtherFocusReason);
    QCOMPARE(p->focusProxy()->objectName(), QStringLiteral("ecod"));
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ecod"));
    QTest::keyClicks(QApplication::focusWidget(), "10");
    QCOMPARE(p->findChild<QLineEdit*>(QStringLiteral("ecod"))->text(), QStringLiteral("10"));
}

void TstPaginaKit::abreEFechaUmaVez() {
    // The opening runs on the first show only: a tab chosen again keeps what the cashier typed.
    int aberturas = 0;
    int fechamentos = 0;
    QMainWindow janela;
    auto* abas = new QTabWidget(&janela);
    janela.setCentralWidget(abas);
    abas->addTab(new QWidget, QStringLiteral("Outra"));
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    auto* p = new PaginaContada(aberturas, fechamentos);
    abas->addTab(p, QStringLiteral("Contada"));
    QCOMPARE(aberturas, 0);
    abas->setCurrentWidget(p);
    p->setFocus(Qt::OtherFocusReason);
    QCOMPARE(aberturas, 1);
    QTRY_COMPARE(QApplication::focusWidget(), p->campo);
    QCOMPARE(p->campo->text(), QStringLiteral("aberta"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "digitado");
    abas->setCurrentIndex(0);
    abas->setCurrentWidget(p);
    QCOMPARE(aberturas, 1);
    QCOMPARE(p->campo->text(), QStringLiteral("digitado"));
    // Closed, then destroyed: its state is saved once.
    p->close();
    QCOMPARE(fechamentos, 1);
    delete p;
    QCOMPARE(fechamentos, 1);
}

void TstPaginaKit::dataInvalidaRecusada_data() {
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<bool>("pesquisa");
    QTest::newRow("31 de fevereiro") << "31022026" << false;
    QTest::newRow("mês 13") << "01132026" << false;
    QTest::newRow("data pela metade") << "0512" << false;
    QTest::newRow("data válida") << "15122026" << true;
    QTest::newRow("vazia") << "" << true;
}

void TstPaginaKit::dataInvalidaRecusada() {
    QFETCH(QString, digitado);
    QFETCH(bool, pesquisa);
    ScriptedMensagens msg;
    MensagensInstaladas inst(msg);
    Pagina p;
    p.show();
    QVERIFY(QTest::qWaitForWindowActive(&p));
    p.inicio->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QTest::keyClicks(QApplication::focusWidget(), digitado);
    // The search is asked for while the box still holds what was typed.
    p.findChild<QPushButton*>(QStringLiteral("bPesquisar"))->click();
    QCOMPARE(p.buscas, pesquisa ? 1 : 0);
    if (pesquisa) {
        QVERIFY(msg.registros.isEmpty());
        return;
    }
    QCOMPARE(msg.registros.size(), 1);
    QVERIFY(msg.registros[0].texto.endsWith(QStringLiteral("Data inválida")));
    QCOMPARE(msg.registros[0].titulo, QStringLiteral("Atenção"));
    QCOMPARE(QApplication::focusWidget(), p.inicio);
    QVERIFY(p.inicio->hasSelectedText());
    QCOMPARE(p.inicio->selectionStart(), 0);
    QCOMPARE(p.inicio->selectedText().size(), p.inicio->displayText().size());
}

void TstPaginaKit::paginaNaoAumentaJanela() {
    // A filter bar far wider than the screen scrolls inside the page.
    QMainWindow janela;
    auto* abas = new QTabWidget(&janela);
    janela.setCentralWidget(abas);
    janela.resize(1366, 768);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    const QSize antes = janela.size();
    auto* p = new Pagina(20);
    QVERIFY(p->findChild<QWidget*>(QStringLiteral("conteudoPagina"))->minimumSizeHint().width() > 1366);
    abas->addTab(p, QStringLiteral("Larga"));
    abas->setCurrentWidget(p);
    QApplication::processEvents();
    QVERIFY(p->minimumSizeHint().width() <= 1366);
    QVERIFY(p->minimumSizeHint().height() <= 768);
    QVERIFY(p->minimumWidth() <= 1366 && p->minimumHeight() <= 768);
    QCOMPARE(janela.size(), antes);
}

void TstPaginaKit::larguras() {
    Pagina p;
    p.show();
    // The widest footer amount and a date are shown whole at the boxes' smallest width.
    const auto cabe = [](QLineEdit* e, const QString& texto) {
        e->setText(texto);
        e->resize(e->minimumWidth(), e->sizeHint().height());
        QStyleOptionFrame op;
        op.initFrom(e);
        const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &op, e);
        return e->fontMetrics().horizontalAdvance(texto) <= r.width() - 4;
    };
    QVERIFY(cabe(p.total, QStringLiteral("-9.999.999.999.999,99")));
    QVERIFY(cabe(p.total, QStringLiteral("5.171.799,84")));
    QVERIFY(cabe(p.inicio, QStringLiteral("05/12/2026")));
    QLineEdit* largo = TotalPagina(QStringLiteral("eLargo"), &p, AmostraTotalFino);
    QVERIFY(cabe(largo, QStringLiteral("-KG 9.999.999.999.999,99")));
    QVERIFY(largo->minimumWidth() > p.total->minimumWidth());
}

void TstPaginaKit::totaisNasMascarasDoRodape() {
    // Each box gets the amount in its own place; the fine gold reads in kilos, its sign before "KG".
    QWidget pai;
    auto* a = new QLineEdit(&pai);
    auto* b = new QLineEdit(&pai);
    auto* c = new QLineEdit(&pai);
    MostraValores({a, b, c}, {Decimal::fromString(u"1234.5"), Decimal::fromString(u"-2"), Decimal()},
                  MascaraTotalReal);
    QCOMPARE(QStringList({a->text(), b->text(), c->text()}), QStringList({" 1.234,50", " -2,00", " 0,00"}));
    MostraValores({a, b}, {Decimal::fromString(u"-1234.567"), Decimal::fromString(u"0.5")}, MascaraTotalFino);
    QCOMPARE(QStringList({a->text(), b->text()}), QStringList({"-KG 1.234,57", "KG 0,50"}));
}

void TstPaginaKit::rodapeDaGradeMostraOTotal() {
    TGradeDados g;
    MemDataSet ds;
    ds.adicionaCampo({"CREDITO", {}, TipoCampo::Decimal, 0, 15, 2});
    ds.inicioCarga();
    for (const char* v : {"5000000.00", "171799.84"})
        ds.defineCelula(ds.acrescenta(), 0, Decimal::fromString(QString::fromLatin1(v)));
    ds.fimCarga();
    g.defineDados(&ds, {{"CREDITO", "Crédito", 40, "#,##0.00"}});
    g.defineRodape(QStringLiteral("CREDITO"), TGradeDados::Rodape::Soma);
    QCOMPARE(g.textoRodape(QStringLiteral("CREDITO")), QStringLiteral("5.171.799,84"));
    QFont negrito = g.font();
    negrito.setBold(true);
    QVERIFY(g.columnWidth(0) >= QFontMetrics(negrito).horizontalAdvance(QStringLiteral("5.171.799,84")));
}

void TstPaginaKit::colunasDoCatalogo() {
    // The page lists its fields; renames and its own entries win over the catalogue, in its order.
    const QList<ColunaGrade> c = ColunasLancamento(
        {QStringLiteral("TIPO1"), QStringLiteral("DATA"), QStringLiteral("CREDITO"), QStringLiteral("TEOR"),
         QStringLiteral("ESTORNADO"), QStringLiteral("CAMPO_NOVO"), QStringLiteral("IDCONTA")},
        {{QStringLiteral("IDCONTA"), QStringLiteral("Id.Lanc")}, {QStringLiteral("TEOR"), QStringLiteral("Teor %")}},
        {{QStringLiteral("TEOR"), QStringLiteral("Teor"), 60, QStringLiteral(",0.000")},
         {QStringLiteral("CAMPO_NOVO"), QStringLiteral("Novo"), 33}});
    QCOMPARE(c.size(), 7);
    QStringList campos;
    for (const ColunaGrade& col : c)
        campos << col.campo;
    QCOMPARE(campos, (QStringList{"TIPO1", "DATA", "CREDITO", "TEOR", "ESTORNADO", "CAMPO_NOVO", "IDCONTA"}));
    QVERIFY(!c[0].icones.isEmpty());
    QCOMPARE(c[0].titulo, QStringLiteral(" "));
    QCOMPARE(c[1].titulo, QStringLiteral("Data"));
    QCOMPARE(c[1].largura, 80);
    QCOMPARE(c[2].titulo, QStringLiteral("Crédito"));
    QCOMPARE(c[2].largura, 90);
    QCOMPARE(c[2].mascara, QStringLiteral("#,##0.00"));
    // Its own entry, then renamed.
    QCOMPARE(c[3].mascara, QStringLiteral(",0.000"));
    QCOMPARE(c[3].titulo, QStringLiteral("Teor %"));
    QCOMPARE(c[4].titulo, QStringLiteral("?"));
    QVERIFY(!c[4].icones.isEmpty());
    QCOMPARE(c[5].titulo, QStringLiteral("Novo"));
    QCOMPARE(c[5].largura, 33);
    QCOMPARE(c[6].titulo, QStringLiteral("Id.Lanc"));
    QCOMPARE(c[6].largura, 70);
    // A field known nowhere shows under its own name.
    const ColunaGrade desconhecida = ColunaLancamento(QStringLiteral("XYZ"));
    QCOMPARE(desconhecida.campo, QStringLiteral("XYZ"));
    QVERIFY(desconhecida.titulo.isEmpty());
}

void TstPaginaKit::grupoDeOpcoes() {
    // The first option starts chosen, choosing another clears it, and the group spans both rows of
    // the bar; options are named only where the screen names them.
    QWidget p;
    KitPagina kit(&p);
    kit.data(QStringLiteral("dtinicio"), QStringLiteral("Data inicial"));
    QRadioButton* real = nullptr;
    QRadioButton* fino = nullptr;
    QGroupBox* g = kit.opcoes(
        QStringLiteral("rdFormato"), QStringLiteral("Formato"),
        {{&real, QStringLiteral("Real")}, {&fino, QStringLiteral("Fino"), QStringLiteral("rdFino")}});
    QCOMPARE(g->objectName(), QStringLiteral("rdFormato"));
    QCOMPARE(g->title(), QStringLiteral("Formato"));
    QVERIFY(real && fino);
    QCOMPARE(QStringList({real->text(), fino->text()}), QStringList({"Real", "Fino"}));
    QCOMPARE(QStringList({real->objectName(), fino->objectName()}), QStringList({"", "rdFino"}));
    QVERIFY(real->isChecked() && !fino->isChecked());
    fino->click();
    QVERIFY(!real->isChecked() && fino->isChecked());
    int linha, coluna, linhas, colunas;
    kit.filtros()->getItemPosition(kit.filtros()->indexOf(g), &linha, &coluna, &linhas, &colunas);
    QCOMPARE(linhas, 2);
}

void TstPaginaKit::linhaDeBotoes() {
    QWidget janela;
    QPushButton* a = nullptr;
    QPushButton* b = nullptr;
    KitPagina kit(&janela);
    kit.botoes({{&a, QStringLiteral("bPesquisar"), QStringLiteral("&Pesquisar")},
                {&b, QStringLiteral("bSair"), QStringLiteral("Sair")}});
    QCheckBox* w = kit.whatsApp(QStringLiteral("chkWhatsApp"));
    kit.fechaFiltros();
    janela.resize(800, 300);
    janela.show();
    QVERIFY(a && b && a != b);
    QCOMPARE(a->objectName(), QStringLiteral("bPesquisar"));
    QCOMPARE(a->text(), QStringLiteral("&Pesquisar"));
    QCOMPARE(b->objectName(), QStringLiteral("bSair"));
    QCOMPARE(w->text(), QStringLiteral("Enviar WhatsApp?"));
    // In the order given, in the field row; Enter belongs to the focused field, never a default.
    QTRY_VERIFY(a->mapTo(&janela, QPoint()).x() < b->mapTo(&janela, QPoint()).x());
    QVERIFY(b->mapTo(&janela, QPoint()).x() < w->mapTo(&janela, QPoint()).x());
    QVERIFY(!a->autoDefault() && !b->autoDefault());
}

void TstPaginaKit::editarSoParaAdmin_data() {
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<bool>("visivel");
    QTest::newRow("ADMIN") << "ADMIN" << true;
    QTest::newRow("caixa") << "MARIA" << false;
}

void TstPaginaKit::editarSoParaAdmin() {
    QFETCH(QString, usuario);
    QFETCH(bool, visivel);
    const QString antes = sessao().NomeUsuario;
    sessao().NomeUsuario = usuario;
    QWidget janela;
    KitPagina kit(&janela);
    QPushButton* editar = kit.botaoEditar(QStringLiteral("beditar"));
    sessao().NomeUsuario = antes;
    QCOMPARE(editar->objectName(), QStringLiteral("beditar"));
    QCOMPARE(editar->text(), QStringLiteral("Editar Layout"));
    QCOMPARE(editar->isVisibleTo(&janela), visivel);
}

void TstPaginaKit::teclasPadrao() {
    PaginaTeclas p;
    p.show();
    QVERIFY(QTest::qWaitForWindowActive(&p));
    // The page's own case runs first: Enter on the code looks it up and stays.
    p.codigo->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), p.codigo);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(p.consultas, 1);
    QCOMPARE(QApplication::focusWidget(), p.codigo);
    // Elsewhere Enter walks forward, Enter on a button runs it, Esc walks back.
    p.nome->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), p.nome);
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QCOMPARE(QApplication::focusWidget(), p.dia);
    // Enter and Esc leave the date box whole, never stepping through its day, month and year.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), p.pesquisar);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(p.buscas, 1);
    QCOMPARE(QApplication::focusWidget(), p.pesquisar);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), p.dia);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), p.nome);
    QCOMPARE(p.dia->date(), QDate(2024, 3, 5));
    QCOMPARE(p.nome->text(), QStringLiteral("abc"));
    QCOMPARE(p.consultas, 1);
}

void TstPaginaKit::datasEntreSessoes() {
    // The dates a page closed with come back on its next opening, each box under its own name; a
    // box never saved opens on today. Nothing of the grid's sort state is written.
    QTemporaryDir pasta;
    Sessao& s = sessao();
    s.limpa();
    s.PastaSistema = pasta.path() + u'/';
    s.ArquivoIniUsuario = QStringLiteral("usuario.ini");
    {
        Pagina p;
        p.inicio->defineData(QDate(2024, 3, 1));
        p.fim->defineData(QDate(2024, 3, 31));
        GravaDatas(QStringLiteral("Teste"), {p.inicio, p.fim});
    }
    Pagina p;
    auto* outra = DataPagina(QStringLiteral("dtoutra"), &p);
    outra->defineData(QDate(2000, 1, 1));
    RestauraDatas(QStringLiteral("Teste"), {p.inicio, p.fim, outra});
    QCOMPARE(p.inicio->data(), QDate(2024, 3, 1));
    QCOMPARE(p.fim->data(), QDate(2024, 3, 31));
    QCOMPARE(outra->data(), QDate::currentDate());
    IniFile ini(pasta.filePath(QStringLiteral("usuario.ini")));
    QCOMPARE(ini.chaves(QStringLiteral("Teste")), QStringList({"dtinicio", "dtfinal"}));
    s.limpa();
}

// Where a report's PDF goes: the test's file, a new file of the PDF folder for WhatsApp or an
// export, and none for the layout editor or the preview.
void TstPaginaKit::pdfDoRelatorio_data() {
    QTest::addColumn<bool>("gera");
    QTest::addColumn<bool>("editar");
    QTest::addColumn<QString>("arquivoPdf");
    QTest::addColumn<QString>("esperado"); // "*" a new file of the PDF folder
    QTest::newRow("whatsapp or export") << true << false << QString() << "*";
    QTest::newRow("layout editor") << true << true << QString() << "";
    QTest::newRow("preview") << false << false << QString() << "";
    QTest::newRow("test's file wins") << false << true << "/tmp/t.pdf"
                                      << "/tmp/t.pdf";
}

void TstPaginaKit::pdfDoRelatorio() {
    QFETCH(bool, gera);
    QFETCH(bool, editar);
    QFETCH(QString, arquivoPdf);
    QFETCH(QString, esperado);
    QTemporaryDir pasta;
    Sessao& s = sessao();
    s.limpa();
    s.PastaPDF = pasta.filePath("PDF");
    s.DataDigitacao = QDate(2024, 3, 10);
    const QString pdf = RelatorioPagina::pdf("FICHA_CONJUNTA_10", gera, editar, arquivoPdf);
    if (esperado == u"*") {
        QCOMPARE(QFileInfo(pdf).absolutePath(), QFileInfo(s.PastaPDF).absoluteFilePath());
        QCOMPARE(QFileInfo(pdf).fileName(), QString("FICHA_CONJUNTA_10_10032024_1.pdf"));
    } else {
        QCOMPARE(pdf, esperado);
    }
    s.limpa();
}

QTEST_MAIN(TstPaginaKit)
#include "tst_paginakit.moc"
