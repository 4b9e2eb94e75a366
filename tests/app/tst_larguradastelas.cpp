// Every page of the main window on the reference screen (1366x768) with the widest values it can
// show: the account with the longest name (and a linked account, which opens the file's second
// panel), the widest amount of its column in every total box, and a grid loaded with a first row of
// the widest money and weight values a column holds (13 integer digits, NUMERIC(15,2)) and the
// longest code of its code columns, also after "Configurar Colunas" narrowed every column. A page fails when
// it needs sideways scrolling, when a total box stands outside the room the window gives the page, or when a
// box or a cell cuts its figure or code. Pages whose totals sum over the whole history are searched first:
// two suppliers at -9.999.999.999.999,99 make sums and percentages wider than any column, which every box
// shows whole, its minus sign first. A name box shows the start of the longest name, also after its code box
// was left again.

#include "core/formato.h"
#include "core/ui/configuracolunas.h"
#include "core/ui/gradedados.h"
#include "shell/acoes.h"
#include "support/principaldeteste.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// A name as long as the column holds (PESSOAS.NOME, 100 characters).
const QString NomeLongo = QStringLiteral("MARIA APARECIDA DOS SANTOS GUIMARÃES ALBUQUERQUE DE OLIVEIRA E "
                                         "MAGALHÃES COMÉRCIO DE METAIS PRECIOS");
// Pages with an account box: the box, the account typed in it, the box its name shows in, and a
// panel the account opens.
struct ContaDaPagina {
    const char* caixa;
    const char* codigo;
    const char* nome;
    const char* painel = nullptr;
};
const QHash<QString, ContaDaPagina> ContasDasPaginas{
    {"actP003", {"ecodigo", "300", "enome"}},                 // account movement
    {"actR009", {"ecod", "301", "edNome", "pnSaldoEntregue"}}, // gold-entry file, linked account
    {"actP009", {"ecod", "300", "Edit1"}},
    {"actP011", {"ecod", "300", "edNome"}},
};

// Pages whose totals are searched over the whole history before they are measured.
const QSet<QString> PaginasPesquisadas{"actR010"};

// Money and weight fields of the grids (not purity, prices per thousandth or counts).
bool campoDeValor(const Campo& c) {
    static const QRegularExpression nome(
        QStringLiteral("^(VALOR.*|CREDITO[SRO]?|DEBITO[SRO]?|SALDO.*|SUBTOTAL.*|FINO|BRUTO|PESO.*|TOTAL.*|TAXA)$"));
    return c.tipo == TipoCampo::Decimal && nome.match(c.nome).hasMatch();
}

// The longest code a code column holds: as many digits as its text holds (at most the 12 of the
// codes' columns), or the largest integer of 9 digits.
db::Value codigoMaisLongo(const Campo& c) {
    if (c.tipo == TipoCampo::Inteiro || c.tipo == TipoCampo::InteiroGrande)
        return db::Value(qint64(999999999));
    return db::Value(QString(c.tamanho > 0 ? std::min(c.tamanho, 12) : 7, u'8'));
}

// `digitos` nines, grouped by thousands as pt-BR writes them.
QString noves(int digitos) {
    QString s;
    for (int i = 0; i < digitos; ++i) {
        if (i > 0 && (digitos - i) % 3 == 0)
            s += u'.';
        s += u'9';
    }
    return s;
}

// The widest text a total box shows, in the format it shows now: its prefix and decimals kept
// ("KG 0,00" -> "-KG 9.999.999.999.999,99"); 13 integer digits (NUMERIC(15,2)), 3 for a percentage.
// A box showing something else than an amount is measured with what it shows.
QString maisLargo(const QString& atual) {
    static const QRegularExpression valor(QStringLiteral(R"(^(\D*?)-?\s*[0-9][0-9.]*(?:,([0-9]+))?(\D*)$)"));
    if (atual.trimmed().isEmpty())
        return QStringLiteral(" -") + noves(13) + QStringLiteral(",99");
    const QRegularExpressionMatch m = valor.match(atual);
    if (!m.hasMatch())
        return atual;
    const QString prefixo = m.captured(1);
    if (prefixo.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))) && !prefixo.contains(u"R$") &&
        !prefixo.contains(u"KG"))
        return atual;
    const int inteiros = prefixo.contains(u'%') ? 3 : 13;
    const QString casas = m.captured(2).isEmpty() ? QString() : u',' + QString(m.captured(2).size(), u'9');
    return u'-' + prefixo + noves(inteiros) + casas + m.captured(3);
}

// Boxes that show no amount of a column: the widest text they show.
const QHash<QString, QString> CaixasSemValor{
    {"eMFino", "-% 999,99"}, // the average purity of the account movement
};

// A total box: read-only, right-aligned, out of the Tab walk.
bool caixaDeTotal(const QLineEdit* e) {
    return e->isReadOnly() && e->focusPolicy() == Qt::NoFocus && (e->alignment() & Qt::AlignRight);
}

// Where a line edit draws its text: its contents less the style's frame, its text margins and the
// 2 pixels it keeps each side.
int larguraDoTexto(const QLineEdit* e) {
    QStyleOptionFrame op;
    op.initFrom(e);
    op.rect = e->rect();
    op.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &op, e) : 0;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &op, e);
    const QMargins m = e->textMargins();
    return r.width() - m.left() - m.right() - 4;
}

QString caminho(const QWidget* w, const QWidget* pagina) {
    QStringList nomes;
    for (const QWidget* p = w; p && p != pagina; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(u"qt_"))
            nomes.prepend(p->objectName());
    return nomes.join(u'/');
}

} // namespace

class TstLargurasDasTelas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pagina_data();
    void pagina();
    void dialogo_data();
    void dialogo();

private:
    void escolheConta(QWidget* pagina, const QString& acao);
    static void fornecedoresNoLimite(TestDatabase& b);
    QStringList confereTotais(QWidget* pagina, const QScrollArea* area);
    QStringList confereGrades(QWidget* pagina);

    PrincipalDeTeste p_;
    QTimer vigia_;
    // Looks at the next modal window before the watch closes it.
    std::function<void(QDialog*)> examinaModal_;
};

void TstLargurasDasTelas::initTestCase() {
    TestDatabase& b = *p_.base;
    b.executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, fisjur, fornecedor_codpessoa) "
              "values ('1', '300', 'C', '" + NomeLongo + "', '2', '2', '302')");
    b.executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, fisjur, fornecedor_codpessoa) "
              "values ('1', '301', 'O', '" + NomeLongo + "', '2', '2', '302')");
    b.executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, fisjur) values "
              "('1', '302', 'A', '" + NomeLongo + "', '2', '2')");
    // The optional controls shown: the day's quotation and the retention of the assays.
    b.executa("update or insert into parametros (codempresa, utilizacotacaoanalize, mostraretencaoanalise) "
              "values ('1', 'S', 'S') matching (codempresa)");
    fornecedoresNoLimite(b);
    p_.abre();
    // A picker or question a page opens on the way is closed, so the sweep goes on.
    vigia_.setInterval(50);
    connect(&vigia_, &QTimer::timeout, this, [this] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (examinaModal_)
                std::exchange(examinaModal_, nullptr)(d);
            d->reject();
        }
    });
    vigia_.start();
}

// "Apuração de Saldos e Lucro": two gold suppliers whose money balance is -9.999.999.999.999,99
// each; the first closed 100,00, so the profit is a percentage of 13 integer digits, negative.
void TstLargurasDasTelas::fornecedoresNoLimite(TestDatabase& b) {
    int id = 900;
    for (const char* codigo : {"303", "304"}) {
        b.executa(
            QStringLiteral("insert into pessoas (codempresa, codpessoa, tipo, nome, status, fisjur) values "
                           "('1', '%1', 'O', 'FORNECEDOR %1', '2', '2')")
                .arg(QString::fromLatin1(codigo)));
        b.executa(QStringLiteral(
                      "insert into conta (codempresa, idconta, codigo, tipo1, tipo2, tipo3, data, valor, "
                      "fino, bruto, historico) values ('1', '%1', '%2', 'D', 'O', 'O', '2024-03-01', "
                      "9999999999999.99, 1, 1, 'COMPRA')")
                      .arg(++id)
                      .arg(QString::fromLatin1(codigo)));
    }
    b.executa(QStringLiteral(
                  "insert into conta (codempresa, idconta, codigo, tipo1, tipo2, tipo3, data, valor, fino, "
                  "historico) values ('1', '%1', '303', 'C', 'R', 'O', '2024-03-01', 100, 0, 'FECHAMENTO')")
                  .arg(++id));
}

void TstLargurasDasTelas::cleanupTestCase() {
    vigia_.stop();
    p_.fecha();
}

void TstLargurasDasTelas::pagina_data() {
    LinhasDasPaginas();
}

void TstLargurasDasTelas::escolheConta(QWidget* pagina, const QString& acao) {
    const auto c = ContasDasPaginas.constFind(acao);
    if (c == ContasDasPaginas.cend())
        return;
    auto* caixa = pagina->findChild<QLineEdit*>(QString::fromLatin1(c->caixa));
    QVERIFY2(caixa, c->caixa);
    caixa->setFocus();
    QTest::keyClicks(caixa, QString::fromLatin1(c->codigo));
    QTest::keyClick(caixa, Qt::Key_Return);
    QTest::qWait(20);
    auto* nome = pagina->findChild<QLineEdit*>(QString::fromLatin1(c->nome));
    QVERIFY2(nome && nome->text() == NomeLongo, c->nome);
    // Back in the code box and left again: the name, looked up again, still shows its start.
    caixa->setFocus();
    QTest::keyClick(caixa, Qt::Key_Return);
    QTest::qWait(20);
    QVERIFY2(nome->text() == NomeLongo && nome->cursorPosition() == 0,
             qPrintable(QStringLiteral("%1 mostra a partir de %2")
                            .arg(QString::fromLatin1(c->nome))
                            .arg(nome->cursorPosition())));
    if (c->painel) {
        auto* painel = pagina->findChild<QWidget*>(QString::fromLatin1(c->painel));
        QVERIFY2(painel && painel->isVisible(), c->painel);
    }
}

QStringList TstLargurasDasTelas::confereTotais(QWidget* pagina, const QScrollArea* area) {
    QStringList falhas;
    const QWidget* vista = area->viewport();
    for (QLineEdit* e : pagina->findChildren<QLineEdit*>()) {
        if (!e->isVisibleTo(pagina) || !caixaDeTotal(e))
            continue;
        const QString qual = caminho(e, pagina);
        // What the search put there, whole (a sum may pass any column's digits).
        if (const QString mostrado = e->text();
            e->fontMetrics().horizontalAdvance(mostrado) > larguraDoTexto(e))
            falhas << QStringLiteral("%1 corta \"%2\" (%3 > %4)")
                          .arg(qual, mostrado)
                          .arg(e->fontMetrics().horizontalAdvance(mostrado))
                          .arg(larguraDoTexto(e));
        const QString texto = CaixasSemValor.value(e->objectName(), maisLargo(e->text()));
        e->setText(texto);
        e->setCursorPosition(0);
        const int precisa = e->fontMetrics().horizontalAdvance(texto);
        if (precisa > larguraDoTexto(e))
            falhas << QStringLiteral("%1 corta \"%2\" (%3 > %4)").arg(qual, texto).arg(precisa).arg(larguraDoTexto(e));
        const QRect naVista(e->mapTo(vista, QPoint(0, 0)), e->size());
        if (naVista.left() < 0 || naVista.right() >= vista->width())
            falhas << QStringLiteral("%1 fora da área (%2..%3 de %4)")
                          .arg(qual)
                          .arg(naVista.left())
                          .arg(naVista.right())
                          .arg(vista->width());
    }
    return falhas;
}

QStringList TstLargurasDasTelas::confereGrades(QWidget* pagina) {
    QStringList falhas;
    for (TGradeDados* g : pagina->findChildren<TGradeDados*>()) {
        MemDataSet* ds = g->dados();
        if (!g->isVisibleTo(pagina) || !ds || ds->campoCount() == 0)
            continue;
        // Loaded as a search loads its rows: the grid sees them all at once, at the end.
        ds->inicioCarga();
        const int real = ds->insere(0);
        for (int c = 0; c < ds->campoCount(); ++c) {
            const Campo& campo = ds->campo(c);
            if (colunaDeCodigo(campo))
                ds->defineCelula(real, c, codigoMaisLongo(campo));
            if (!campoDeValor(campo))
                continue;
            ds->defineCelula(real, c, db::Value(-Decimal::fromScaled(999999999999999, 2)));
        }
        ds->fimCarga();
        const int linha = ds->visivel(real);
        QTest::qWait(10);
        const int margem = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
        const auto mede = [&](const QString& quando) {
            for (int col = 0; col < g->model()->columnCount(); ++col) {
                const int c = ds->indiceCampo(g->campoDaColuna(col));
                if (g->isColumnHidden(col) || c < 0 ||
                    !(campoDeValor(ds->campo(c)) || colunaDeCodigo(ds->campo(c))))
                    continue;
                if (!g->model()->index(linha, col).data(Qt::DecorationRole).isNull())
                    continue; // a picture in place of the text
                const QString texto = g->model()->index(linha, col).data(Qt::DisplayRole).toString();
                const int precisa = g->fontMetrics().horizontalAdvance(texto) + 2 * margem;
                if (precisa > g->columnWidth(col))
                    falhas << QStringLiteral("%1: coluna %2 corta \"%3\"%4 (%5 > %6)")
                                  .arg(caminho(g, pagina), ds->campo(c).nome, texto, quando)
                                  .arg(precisa)
                                  .arg(g->columnWidth(col));
            }
        };
        mede(QString());
        // "Configurar Colunas" setting every column narrower than what it shows: the amounts and
        // codes keep their room.
        TFConfiguraColunas colunas(g);
        for (int i = 0; i < colunas.lista->count(); ++i) {
            colunas.lista->setCurrentRow(i);
            colunas.largura->setValue(colunas.largura->minimum());
        }
        colunas.aplica();
        mede(QStringLiteral(" depois de Configurar Colunas"));
        ds->remove(linha);
    }
    return falhas;
}

void TstLargurasDasTelas::pagina() {
    QFETCH(QString, acao);
    TFprincipal& p = *p_.principal;
    p_.msg.limpa();
    p.executa(acao);
    QWidget* pagina = p.pagina(acao);
    QVERIFY2(pagina, qPrintable(p_.msg.textosMostrados().join(" | ")));
    QTest::qWait(20);
    escolheConta(pagina, acao);
    if (QTest::currentTestFailed())
        return;

    // A page whose grid loads on "Pesquisar" (a period, an account) is searched first, so the grid
    // has its columns.
    const QList<TGradeDados*> grades = pagina->findChildren<TGradeDados*>();
    const bool pesquisada = PaginasPesquisadas.contains(acao);
    if (pesquisada || std::any_of(grades.cbegin(), grades.cend(), [pagina](const TGradeDados* g) {
            return g->isVisibleTo(pagina) && g->dados() && g->dados()->campoCount() == 0;
        }))
        for (QPushButton* b : pagina->findChildren<QPushButton*>())
            if (b->isVisibleTo(pagina) && b->isEnabled() && b->text().remove(u'&') == u"Pesquisar") {
                b->click();
                QTest::qWait(20);
                break;
            }

    if (acao == u"actR010") {
        // The searched totals are the suppliers' own, signs shown.
        auto* saldo = pagina->findChild<QLineEdit*>(QStringLiteral("edvalorsaldo"));
        auto* lucro = pagina->findChild<QLineEdit*>(QStringLiteral("edpercentuallucro"));
        QVERIFY(saldo && lucro);
        QCOMPARE(saldo->text(), QStringLiteral("- 19.999.999.999.899,98"));
        QCOMPARE(lucro->text(), QStringLiteral("-% 19.999.999.999.899,98"));
    }

    QScrollArea* area = PrincipalDeTeste::areaDaPagina(pagina);
    QVERIFY(area);
    QStringList falhas = confereGrades(pagina);
    falhas << confereTotais(pagina, area);
    QTest::qWait(20);

    const QSize sala = PrincipalDeTeste::salaDaPagina(area);
    const int minimo = std::max(pagina->minimumSizeHint().width(), pagina->minimumWidth());
    if (minimo > sala.width())
        falhas << QStringLiteral("página mínima %1 > %2").arg(minimo).arg(sala.width());
    if (area->horizontalScrollBar()->maximum() > 0)
        falhas << QStringLiteral("a janela rola a página para o lado");
    if (auto* rolagem = pagina->findChild<QScrollArea*>(QStringLiteral("rolagemPagina"));
        rolagem && rolagem->horizontalScrollBar()->maximum() > 0)
        falhas << QStringLiteral("a página rola para o lado (%1 px)").arg(rolagem->horizontalScrollBar()->maximum());

    pagina->close();
    QTRY_VERIFY(!p.pagina(acao));
    QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QStringLiteral("; "))));
}

// The assay lists open as windows of their own over the main one, with a grid and a row of totals.
void TstLargurasDasTelas::dialogo_data() {
    QTest::addColumn<QString>("acao");
    for (const char* a : {"actR004", "actR005", "actR007", "actR008", "actR011"})
        QTest::newRow(a) << QString::fromLatin1(a);
}

void TstLargurasDasTelas::dialogo() {
    QFETCH(QString, acao);
    sessao().LibVisualizaRetencao = true; // the melted gold's retention box shown
    QStringList falhas;
    bool visto = false;
    examinaModal_ = [&](QDialog* d) {
        visto = true;
        // Searched first (F2), so the grid has its columns and the totals their formats.
        QTest::keyClick(d, Qt::Key_F2);
        QTest::qWait(20);
        falhas << confereGrades(d);
        for (QLineEdit* e : d->findChildren<QLineEdit*>()) {
            if (!e->isVisibleTo(d) || !caixaDeTotal(e))
                continue;
            const QString texto = CaixasSemValor.value(e->objectName(), maisLargo(e->text()));
            e->setText(texto);
            e->setCursorPosition(0);
            const int precisa = e->fontMetrics().horizontalAdvance(texto);
            if (precisa > larguraDoTexto(e))
                falhas << QStringLiteral("%1 corta \"%2\" (%3 > %4)")
                              .arg(e->objectName(), texto)
                              .arg(precisa)
                              .arg(larguraDoTexto(e));
            QApplication::processEvents();
            const QRect naJanela(e->mapTo(d, QPoint(0, 0)), e->size());
            if (naJanela.left() < 0 || naJanela.right() >= d->width())
                falhas << QStringLiteral("%1 fora da janela (%2..%3 de %4)")
                              .arg(e->objectName())
                              .arg(naJanela.left())
                              .arg(naJanela.right())
                              .arg(d->width());
        }
        if (d->frameGeometry().right() >= PrincipalDeTeste::Tela.width())
            falhas << QStringLiteral("a janela passa da tela (%1)").arg(d->frameGeometry().right());
    };
    p_.msg.limpa();
    p_.principal->executa(acao);
    examinaModal_ = nullptr;
    QVERIFY2(visto, qPrintable(p_.msg.textosMostrados().join(" | ")));
    QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QStringLiteral("; "))));
}

QTEST_MAIN(TstLargurasDasTelas)
#include "tst_larguradastelas.moc"
