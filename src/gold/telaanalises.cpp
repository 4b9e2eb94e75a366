/*
 * Builds the shared dialog behind the assay list screens: a root layout with a filter row (the two
 * date fields, then any lists a screen adds), a button row, and a grid bound to qrtickets.
 * Subclasses add their widgets through lista, botao, botoes and botaoSair, and each widget goes
 * through teclas so the pages' default keys and the Esc filter apply to it. On Polish the grid is
 * moved to the end of the Tab chain. busca fills qrtickets on the main transaction and selects the
 * first row, and idAtual and empresaAtual read that row. The report subclass adds the WhatsApp box
 * and the report buttons and packs its state into OpcoesRelatorioAnalise.
 */
#include "gold/telaanalises.h"

#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "shell/trataexcecao.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QList<ColunaGrade> ColunasAnalise(const QStringList& campos, const QHash<QString, QString>& titulos,
                                  QList<ColunaGrade> proprias) {
    // TEOR goes ahead of the screen's own columns, 60 wide, before all of them are handed to
    // ColunasLancamento.
    proprias.prepend({u"TEOR"_s, u"Teor"_s, 60, u",#0.00"_s});
    return ColunasLancamento(campos, titulos, proprias);
}

bool UtilizaCotacaoAnalise() {
    // Only "S" after trimming turns it on; an empty or any other value gives false.
    return DM().qrParametros.texto(u"UTILIZACOTACAOANALIZE"_s).trimmed() == u"S";
}

TelaAnalises::TelaAnalises(QWidget* parent) : QDialog(parent) {
    KitPagina kit(this);
    raiz_ = kit.raiz();
    filtros_ = new QHBoxLayout;
    raiz_->addLayout(filtros_);
    edtInicial = DataPagina(u"edtInicial"_s, this);
    edtFinal = DataPagina(u"edtFinal"_s, this);
    auto* l1 = new QLabel(u"&Data inicial:"_s, this);
    l1->setBuddy(edtInicial);
    auto* l2 = new QLabel(u"Data &final:"_s, this);
    l2->setBuddy(edtFinal);
    filtros_->addWidget(l1);
    filtros_->addWidget(edtInicial);
    filtros_->addWidget(l2);
    filtros_->addWidget(edtFinal);
    // The button row is added to the root before the grid, so buttons that subclasses add later
    // still sit above the rows.
    botoes_ = new QHBoxLayout;
    raiz_->addLayout(botoes_);
    DBGrid1 = new TGradeDados(this);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    // Stretch 1 gives the grid all spare height; the two rows above keep their natural size.
    raiz_->addWidget(DBGrid1, 1);
    teclas(edtInicial);
    teclas(edtFinal);
    kit.focoInicial(edtInicial);
    resize(1000, 560);
}

bool TelaAnalises::event(QEvent* e) {
    if (e->type() == QEvent::Polish) {
        // A screen adds its filters and buttons after the base built the grid: the grid goes to the
        // end of the Tab chain, so Tab and Enter walk the filters before reaching the rows.
        QWidget* ultimo = nullptr;
        // Walks the focus chain from the dialog until it comes back to it, and keeps the last
        // Tab-reachable widget that is inside the dialog but neither the grid nor part of it.
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
            if (w != DBGrid1 && isAncestorOf(w) && !DBGrid1->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
                ultimo = w;
        if (ultimo)
            setTabOrder(ultimo, DBGrid1);
    }
    return QDialog::event(e);
}

QPushButton* TelaAnalises::botao(const QString& nome, const QString& texto) {
    QPushButton* b = BotaoPagina(nome, texto, this);
    teclas(b);
    botoes_->addWidget(b);
    return b;
}

void TelaAnalises::botoes(std::initializer_list<KitPagina::Botao> lista) {
    for (const KitPagina::Botao& b : lista)
        *b.destino = botao(b.nome, b.texto);
}

QPushButton* TelaAnalises::botaoSair(const QString& nome, const QString& texto) {
    QPushButton* b = botao(nome, texto);
    // The stretch after it pushes every earlier button to the left, so this has to be the last
    // button of the row.
    botoes_->addStretch(1);
    connect(b, &QPushButton::clicked, this, &QDialog::reject);
    return b;
}

QComboBox* TelaAnalises::lista(const QString& nome, const QString& rotulo, int largura) {
    auto* c = new QComboBox(this);
    c->setObjectName(nome);
    c->setMinimumWidth(largura);
    teclas(c);
    auto* l = new QLabel(rotulo, this);
    l->setBuddy(c);
    filtros_->addWidget(l);
    filtros_->addWidget(c);
    return c;
}

void TelaAnalises::teclas(QWidget* w) {
    // The filter added here is the one eventFilter below uses to close on Esc.
    TeclasPadrao(this, {w});
    w->installEventFilter(this);
}

void TelaAnalises::colunas(const QList<ColunaGrade>& c) {
    // The grid shows qrtickets itself, so each busca refreshes it without another call.
    DBGrid1->defineDados(&qrtickets, c);
}

QString TelaAnalises::idAtual() const {
    const int l = DBGrid1->linhaAtual();
    // A negative row (no current row) gives an empty string instead of reading the dataset.
    return l < 0 ? QString() : db::textoDe(qrtickets.valor(l, u"IDANALIZE"_s)).trimmed();
}

QString TelaAnalises::empresaAtual() const {
    const int l = DBGrid1->linhaAtual();
    return l < 0 ? QString() : db::textoDe(qrtickets.valor(l, u"CODEMPRESA"_s)).trimmed();
}

FiltroAnalises TelaAnalises::filtroPeriodo(EstadoAnalise estado) const {
    // The session supplies the rest of the filter; only the period is overwritten by the two date
    // boxes.
    FiltroAnalises f = FiltroAnalises::daSessao(sessao(), estado);
    f.inicio = edtInicial->data();
    f.fim = edtFinal->data();
    return f;
}

void TelaAnalises::datasDeHoje() {
    const QDate hoje = QDate::currentDate();
    edtInicial->defineData(hoje);
    edtFinal->defineData(hoje);
}

void TelaAnalises::busca(const FiltroAnalises& f) {
    // When the dates are refused nothing runs and the grid keeps its previous rows.
    if (!DatasValidas(this))
        return;
    db::Transaction& t = DM().trans();
    try {
        ListaAnalises::Busca(t, qrtickets, f, sessao().MascaraFino);
        // Committing retaining keeps the shared transaction open for the other screens.
        t.commitRetaining();
    } catch (...) {
        if (t.isActive())
            t.rollbackRetaining();
        throw;
    }
    // The first row becomes current only when the query returned rows.
    if (!qrtickets.vazio())
        DBGrid1->defineLinhaAtual(0);
}

void TelaAnalises::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F2:
        // The search goes through ConsultaProtegida, so its errors are handled there and do not
        // leave the key handler.
        ConsultaProtegida([this] { pesquisa(); });
        return;
    case Qt::Key_F4:
    case Qt::Key_Escape:
        reject();
        return;
    default:
        // Keys other than F2, F4 and Esc are offered to the screen's tecla first, and reach the
        // dialog only when it declines.
        if (tecla(e->key()))
            return;
        QDialog::keyPressEvent(e);
    }
}

bool TelaAnalises::eventFilter(QObject* o, QEvent* e) {
    // Esc leaves the screen, as from the grid, rather than stepping back a field.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        // Only Esc is taken here; every other key goes on to the widget and its default handling.
        reject();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// ---- The lists with a report

TelaRelatorioAnalises::TelaRelatorioAnalises(QWidget* parent) : TelaAnalises(parent) {
    // The default sender, which a test may replace before running the report.
    enviaWhatsApp = [this](const QString& pdf) { EnviaRelatorioWhatsApp(pdf, QString(), this); };
}

void TelaRelatorioAnalises::criaWhatsApp() {
    chWhatsApp = new QCheckBox(u"Enviar &WhatsApp?"_s, this);
    chWhatsApp->setObjectName(u"chWhatsApp"_s);
    teclas(chWhatsApp);
    linhaFiltros()->addWidget(chWhatsApp);
}

void TelaRelatorioAnalises::criaBotoesRelatorio() {
    botoes({{&brelatorio, u"brelatorio"_s, u"&Relatório"_s}, {&beditar, u"beditar"_s, u"&Editar"_s}});
    // Hidden for every other user; beditarClick repeats the check because it is public and can be
    // called without the button.
    beditar->setVisible(sessao().NomeUsuario == u"ADMIN");
    // Protege wraps both handlers so an error in the report is caught by the shell's handler.
    connect(brelatorio, &QPushButton::clicked, this, Protege([this] { brelatorioClick(); }));
    connect(beditar, &QPushButton::clicked, this, Protege([this] { beditarClick(); }));
}

OpcoesRelatorioAnalise TelaRelatorioAnalises::opcoesRelatorio(bool editar) const {
    OpcoesRelatorioAnalise o;
    o.editar = editar;
    // Reads chWhatsApp, so criaWhatsApp must have run before any report is asked for.
    o.whatsApp = chWhatsApp->isChecked();
    o.utilizaCotacao = UtilizaCotacaoAnalise();
    o.arquivoPdf = arquivoPdf;
    o.enviaWhatsApp = enviaWhatsApp;
    return o;
}

void TelaRelatorioAnalises::brelatorioClick() {
    relatorio(false);
}

void TelaRelatorioAnalises::beditarClick() {
    if (sessao().NomeUsuario == u"ADMIN")
        relatorio(true);
}
