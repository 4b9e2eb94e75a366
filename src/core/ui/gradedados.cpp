#include "core/ui/gradedados.h"

#include "core/formato.h"
#include "core/inifile.h"
#include "core/ufuncoes.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>
#include <stdexcept>

class RodapeGrade : public QWidget {
public:
    explicit RodapeGrade(TGradeDados* g) : QWidget(g), g_(g) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(255, 255, 225));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        if (!g_->modelo_)
            return;
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        for (int c = 0; c < g_->modelo_->columnCount(); ++c) {
            if (g_->isColumnHidden(c))
                continue;
            const QString texto = g_->valoresRodape_.value(g_->campoDaColuna(c).toUpper());
            if (texto.isEmpty())
                continue;
            const QColor cor = g_->corRodape(g_->campoDaColuna(c));
            p.setPen(cor.isValid() ? cor : palette().color(QPalette::WindowText));
            const QRect r(g_->columnViewportPosition(c) + 3, 0, g_->columnWidth(c) - 6, height());
            // Totals and counts right-aligned, texts as the column.
            const bool direita =
                g_->rodapes_.value(g_->campoDaColuna(c).toUpper(), TGradeDados::Rodape::Nenhum) !=
                TGradeDados::Rodape::Nenhum;
            p.drawText(r, Qt::AlignVCenter | (direita ? Qt::AlignRight : Qt::AlignLeft), texto);
        }
    }

private:
    TGradeDados* g_;
};

// Titles "Grupo|Coluna" in two levels: the group over its neighbouring columns of the same group,
// the column below. Without such a title the header is the plain one.
class CabecalhoGrade : public QHeaderView {
public:
    explicit CabecalhoGrade(QWidget* pai) : QHeaderView(Qt::Horizontal, pai) {}

    bool duasLinhas() const {
        if (!model())
            return false;
        for (int i = 0; i < count(); ++i)
            if (titulo(i).contains(QLatin1Char('|')))
                return true;
        return false;
    }

    // The width a section needs to show its title whole (of a two-level title, its lower line: the
    // group spans its neighbours too).
    int larguraTitulo(int logica) const {
        if (!model())
            return 0;
        const QString t = titulo(logica);
        const int barra = t.indexOf(QLatin1Char('|'));
        if (barra < 0)
            return sectionSizeFromContents(logica).width();
        QFont f = font();
        const QVariant fonte = model()->headerData(logica, Qt::Horizontal, Qt::FontRole);
        if (fonte.canConvert<QFont>())
            f = fonte.value<QFont>();
        const int margem = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
        return QFontMetrics(f).horizontalAdvance(t.mid(barra + 1)) + 2 * margem + 2;
    }

    QSize sizeHint() const override {
        QSize s = QHeaderView::sizeHint();
        if (duasLinhas())
            s.setHeight(2 * (fontMetrics().height() + 6));
        return s;
    }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logica) const override {
        if (!duasLinhas()) {
            QHeaderView::paintSection(p, rect, logica);
            return;
        }
        const QString t = titulo(logica);
        const int barra = t.indexOf(QLatin1Char('|'));
        const QString grupo = barra >= 0 ? t.left(barra) : QString();
        const QString nome = barra >= 0 ? t.mid(barra + 1) : t;
        const int meio = rect.height() / 2;
        if (barra < 0) {
            desenha(p, rect, rect, logica, nome);
            return;
        }
        // The group spans the visual neighbours that share it; each section paints its own slice.
        int primeiro = visualIndex(logica);
        int ultimo = primeiro;
        while (primeiro > 0 && grupoDe(logicalIndex(primeiro - 1)) == grupo)
            --primeiro;
        while (ultimo + 1 < count() && grupoDe(logicalIndex(ultimo + 1)) == grupo)
            ++ultimo;
        int esquerda = rect.left();
        for (int v = visualIndex(logica) - 1; v >= primeiro; --v)
            if (!isSectionHidden(logicalIndex(v)))
                esquerda -= sectionSize(logicalIndex(v));
        int direita = rect.right();
        for (int v = visualIndex(logica) + 1; v <= ultimo; ++v)
            if (!isSectionHidden(logicalIndex(v)))
                direita += sectionSize(logicalIndex(v));
        const QRect cima(rect.left(), rect.top(), rect.width(), meio);
        desenha(p, QRect(esquerda, rect.top(), direita - esquerda + 1, meio), cima, logica, grupo);
        const QRect baixo(rect.left(), rect.top() + meio, rect.width(), rect.height() - meio);
        desenha(p, baixo, baixo, logica, nome);
    }

private:
    QString titulo(int logica) const {
        return model()->headerData(logica, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    QString grupoDe(int logica) const {
        const QString t = titulo(logica);
        const int barra = t.indexOf(QLatin1Char('|'));
        return barra >= 0 ? t.left(barra) : QStringLiteral("\x01");
    }
    void desenha(QPainter* p, const QRect& area, const QRect& recorte, int logica, const QString& texto) const {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = area;
        opt.section = logica;
        opt.text = texto;
        opt.textAlignment = Qt::AlignCenter;
        const QVariant cor = model()->headerData(logica, Qt::Horizontal, Qt::ForegroundRole);
        if (cor.canConvert<QColor>())
            opt.palette.setColor(QPalette::ButtonText, cor.value<QColor>());
        const QVariant fonte = model()->headerData(logica, Qt::Horizontal, Qt::FontRole);
        p->save();
        p->setClipRect(recorte);
        if (fonte.canConvert<QFont>())
            p->setFont(fonte.value<QFont>());
        style()->drawControl(QStyle::CE_Header, &opt, p, this);
        p->restore();
    }
};

TGradeDados::TGradeDados(QWidget* parent) : QTableView(parent) {
    setHorizontalHeader(new CabecalhoGrade(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The rows are read-only and whole rows are selected: Tab and Shift+Tab walking the cells
    // would trap the keyboard in the grid, away from the page's buttons.
    setTabKeyNavigation(false);
    setAlternatingRowColors(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int logica) { clicaTitulo(logica); });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            emit linhaAceita(i.row());
    });
}

TGradeDados::~TGradeDados() = default;

int TGradeDados::larguraValor(const ColunaGrade& c) const {
    if (c.digitosInteiros <= 0)
        return 0;
    // The widest value: every integer digit a nine, negative, with the column's decimals.
    const QString mascara = c.mascara.isEmpty() ? QStringLiteral("#,##0.00") : c.mascara;
    const QString secao = mascara.section(u';', 0, 0);
    const qsizetype ponto = secao.indexOf(u'.');
    const int casas = ponto < 0 ? 0 : int(secao.mid(ponto + 1).count(u'0') + secao.mid(ponto + 1).count(u'#'));
    const QString noves = QString(c.digitosInteiros + casas, u'9');
    const QString amostra = ptbr::formataMascara(-Decimal::fromScaled(noves.toLongLong(), casas), mascara);
    // What the cell keeps around its text: the style's margin each side, and the grid line.
    const int margem = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(amostra) + 2 * margem + 2;
}

void TGradeDados::defineDados(MemDataSet* dados, const QList<ColunaGrade>& colunas) {
    dados_ = dados;
    auto* antigo = modelo_;
    auto* selecaoAntiga = selectionModel();
    modelo_ = new ModeloTabela(*dados, colunas, this);
    setModel(modelo_);
    delete selecaoAntiga; // the view does not free the selection model it replaces
    delete antigo;
    // A designed width never cuts its centred title ("onta / Pix / Document"): the title is measured
    // here, once per binding; a width from the user's saved layout is applied later and wins.
    auto* cabecalho = static_cast<CabecalhoGrade*>(horizontalHeader());
    for (qsizetype i = 0; i < colunas.size(); ++i) {
        setColumnWidth(int(i), std::max({colunas[i].largura, cabecalho->larguraTitulo(int(i)),
                                         larguraValor(colunas[i])}));
        setColumnHidden(int(i), !colunas[i].visivel);
    }
    // A search or a refresh leaves the grid on its first row: the keys and the actions on the
    // selected row work at once. A screen that keeps its row sets it again after the reload.
    connect(modelo_, &QAbstractItemModel::modelReset, this, [this] {
        atualizaRodape();
        if (!currentIndex().isValid() && modelo_->rowCount() > 0)
            defineLinhaAtual(0);
    });
    horizontalHeader()->updateGeometry();
    connect(modelo_, &QAbstractItemModel::dataChanged, this, [this] { atualizaRodape(); });
    modelo_->defineOrdemTitulos(campoIndex_, orderBy_);
    connect(modelo_, &QAbstractItemModel::modelReset, this, &TGradeDados::alargaColunasNumericas);
    alargaColunasNumericas();
    atualizaRodape();
}

int TGradeDados::colunaDoCampo(const QString& campo) const {
    return modelo_ ? modelo_->colunaDoCampo(campo) : -1;
}

QString TGradeDados::campoDaColuna(int logica) const {
    if (!modelo_ || logica < 0 || logica >= modelo_->columnCount())
        return {};
    return modelo_->coluna(logica).campo;
}

int TGradeDados::posicaoDoCampo(const QString& campo) const {
    const int c = colunaDoCampo(campo);
    return c < 0 ? -1 : horizontalHeader()->visualIndex(c);
}

int TGradeDados::colunaNaPosicao(int posicao) const {
    return horizontalHeader()->logicalIndex(posicao);
}

int TGradeDados::colunas() const {
    return modelo_ ? modelo_->columnCount() : 0;
}

int TGradeDados::linhaAtual() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TGradeDados::defineLinhaAtual(int linha) {
    if (!modelo_ || linha < 0 || linha >= modelo_->rowCount()) {
        setCurrentIndex({});
        return;
    }
    int coluna = currentIndex().isValid() ? currentIndex().column() : colunaNaPosicao(0);
    if (coluna < 0)
        coluna = 0;
    const QModelIndex i = modelo_->index(linha, coluna);
    setCurrentIndex(i);
    scrollTo(i);
}

TGradeDados::Posicao TGradeDados::posicao(const QString& campoChave) const {
    Posicao p;
    p.campo = campoChave;
    const int campo = dados_ ? dados_->indiceCampo(campoChave) : -1;
    if (campo < 0)
        return p;
    p.chaves.reserve(dados_->count());
    for (int i = 0; i < dados_->count(); ++i)
        p.chaves << dados_->texto(i, campo);
    p.atual = linhaAtual() < p.chaves.size() ? linhaAtual() : -1;
    return p;
}

bool TGradeDados::voltaPara(const Posicao& antes, const QString& chave) {
    const int campo = dados_ ? dados_->indiceCampo(antes.campo) : -1;
    const QString alvo = chave.trimmed();
    if (campo < 0 || alvo.isEmpty())
        return false;
    QHash<QString, int> linhas;
    for (int i = dados_->count() - 1; i >= 0; --i)
        linhas.insert(dados_->texto(i, campo), i);
    const auto fica = [&](const QString& k) {
        const auto it = linhas.constFind(k);
        if (it == linhas.constEnd())
            return false;
        defineLinhaAtual(*it);
        return true;
    };
    if (fica(alvo))
        return true;
    const int onde = int(antes.chaves.indexOf(alvo));
    if (onde < 0)
        return false;
    for (int i = onde + 1; i < antes.chaves.size(); ++i)
        if (fica(antes.chaves.at(i)))
            return true;
    for (int i = onde - 1; i >= 0; --i)
        if (fica(antes.chaves.at(i)))
            return true;
    return false;
}

db::Value TGradeDados::valorAtual(const QString& campo) const {
    const int l = linhaAtual();
    if (!dados_ || l < 0)
        return {};
    return dados_->valor(l, campo);
}

void TGradeDados::remapeiaOrdenacao(const QString& campo, const QString& lembrado) {
    if (lembrado.isEmpty() || lembrado.compare(campo, Qt::CaseInsensitive) == 0)
        remapas_.remove(campo.toUpper());
    else
        remapas_.insert(campo.toUpper(), lembrado.toUpper());
}

void TGradeDados::ignoraOrdenacao(const QStringList& campos) {
    for (const QString& c : campos)
        semOrdenacao_.insert(c.toUpper());
}

void TGradeDados::defineOrdem(const QString& campo, const QString& orderBy, bool aplicaEmMemoria) {
    campoIndex_ = campo.toUpper();
    orderBy_ = orderBy.toUpper();
    if (orderBy_ != u"ASC" && orderBy_ != u"DESC")
        orderBy_.clear();
    if (modelo_)
        modelo_->defineOrdemTitulos(campoIndex_, orderBy_);
    if (aplicaEmMemoria)
        aplicaOrdemEmMemoria();
}

void TGradeDados::aplicaOrdemEmMemoria() {
    if (!dados_)
        return;
    const int campo = dados_->indiceCampo(campoIndex_);
    if (orderBy_.isEmpty() || campo < 0) {
        dados_->ordemPadrao();
        return;
    }
    if (orderBy_ == u"ASC") {
        dados_->ordena(campo, true);
        return;
    }
    const QString indice = QStringLiteral("IDX_") + dados_->campo(campo).nome;
    for (const IndiceMem& i : dados_->indices())
        if (i.nome.compare(indice, Qt::CaseInsensitive) == 0) {
            dados_->usaIndice(indice);
            return;
        }
    dados_->ordena(campo, false);
}

void TGradeDados::clicaTitulo(int logica) {
    const QString campo = campoDaColuna(logica).toUpper();
    if (campo.isEmpty() || semOrdenacao_.contains(campo))
        return;
    QString novo;
    if (campo != campoIndex_ || orderBy_.isEmpty())
        novo = QStringLiteral("ASC");
    else if (orderBy_ == u"ASC")
        novo = QStringLiteral("DESC");
    else if (cicloDoisPassos_)
        novo = QStringLiteral("ASC");
    // The row that was current stays current.
    const int real = dados_ && linhaAtual() >= 0 ? dados_->real(linhaAtual()) : -1;
    const QString lembrado = remapas_.value(campo, campo);
    if (lembrado != campo) {
        // Sorted by the clicked field, remembered under another column.
        defineOrdem(campo, novo, !ordenador_);
        campoIndex_ = lembrado;
    } else if (novo.isEmpty() && !campoSemOrdem_.isEmpty()) {
        defineOrdem(campoSemOrdem_, novo, !ordenador_);
    } else {
        defineOrdem(campo, novo, !ordenador_);
    }
    if (ordenador_)
        ordenador_(campoIndex_, orderBy_);
    else if (real >= 0 && real < dados_->totalRegistros())
        defineLinhaAtual(dados_->visivel(real));
    emit ordemAlterada(campoIndex_, orderBy_);
}

void TGradeDados::defineRodape(const QString& campo, Rodape tipo) {
    rodapes_.insert(campo.toUpper(), tipo);
    if (!rodape_) {
        rodape_ = new RodapeGrade(this);
        rodape_->setObjectName(QStringLiteral("rodapeGrade"));
        rodape_->show();
        // The footer cells are drawn under their columns: redrawn when the columns scroll sideways,
        // change width or move.
        const auto redesenha = [this] { rodape_->update(); };
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, rodape_, redesenha);
        connect(horizontalHeader(), &QHeaderView::sectionResized, rodape_, redesenha);
        connect(horizontalHeader(), &QHeaderView::sectionMoved, rodape_, redesenha);
    }
    updateGeometries();
    atualizaRodape();
}

void TGradeDados::defineTextoRodape(const QString& campo, const QString& texto) {
    if (!rodape_)
        defineRodape(campo, Rodape::Nenhum);
    textosRodape_.insert(campo.toUpper(), texto);
    atualizaRodape();
}

void TGradeDados::defineValorRodape(const QString& campo, const db::Value& valor) {
    if (!rodape_)
        defineRodape(campo, Rodape::Nenhum);
    if (db::isNull(valor))
        brutosDefinidosRodape_.remove(campo.toUpper());
    else
        brutosDefinidosRodape_.insert(campo.toUpper(), valor);
    atualizaRodape();
}

QColor TGradeDados::corRodape(const QString& campo) const {
    const int coluna = modelo_ ? modelo_->colunaDoCampo(campo) : -1;
    const auto it = brutosRodape_.constFind(campo.toUpper());
    if (coluna < 0 || it == brutosRodape_.constEnd() || !modelo_->coluna(coluna).corTexto)
        return {};
    return modelo_->coluna(coluna).corTexto(it.value());
}

QString TGradeDados::textoRodape(const QString& campo) const {
    return valoresRodape_.value(campo.toUpper());
}

Decimal TGradeDados::totalRodape(const QString& campo) const {
    if (!dados_)
        return {};
    const int c = dados_->indiceCampo(campo);
    return c < 0 ? Decimal() : dados_->soma(c);
}

void TGradeDados::atualizaRodape() {
    valoresRodape_.clear();
    brutosRodape_.clear();
    if (!modelo_ || !dados_)
        return;
    for (auto it = textosRodape_.cbegin(); it != textosRodape_.cend(); ++it)
        valoresRodape_.insert(it.key(), it.value());
    for (auto it = brutosDefinidosRodape_.cbegin(); it != brutosDefinidosRodape_.cend(); ++it) {
        const int coluna = colunaDoCampo(it.key());
        valoresRodape_.insert(it.key(), coluna >= 0 ? modelo_->formata(coluna, it.value()) : db::textoDe(it.value()));
        brutosRodape_.insert(it.key(), it.value());
    }
    for (auto it = rodapes_.cbegin(); it != rodapes_.cend(); ++it) {
        const int coluna = colunaDoCampo(it.key());
        const int campo = dados_->indiceCampo(it.key());
        if (campo < 0)
            continue;
        if (it.value() == Rodape::Soma) {
            const Decimal soma = dados_->soma(campo);
            valoresRodape_.insert(it.key(), coluna >= 0 ? modelo_->formata(coluna, soma) : soma.toString());
            brutosRodape_.insert(it.key(), soma);
        }
        else if (it.value() == Rodape::Contagem)
            valoresRodape_.insert(it.key(), QString::number(dados_->count()));
    }
    // A total wider than its column would lose its leading digits ("i.171.799,84"): the column
    // grows to show it whole. Measured here, once per change of the totals, never while painting.
    QFont negrito = font();
    negrito.setBold(true);
    const QFontMetrics fm(negrito);
    for (auto it = valoresRodape_.cbegin(); it != valoresRodape_.cend(); ++it) {
        const int coluna = colunaDoCampo(it.key());
        if (coluna < 0 || isColumnHidden(coluna))
            continue;
        const int largura = fm.horizontalAdvance(it.value()) + 10;
        if (columnWidth(coluna) < largura)
            setColumnWidth(coluna, largura);
    }
    if (rodape_)
        rodape_->update();
}

bool colunaDeCodigo(const Campo& c) {
    static const QRegularExpression nome(QStringLiteral("^(COD|ID)[A-Z0-9_]*$"));
    return (c.tipo == TipoCampo::Texto || c.tipo == TipoCampo::TextoFixo || c.tipo == TipoCampo::Inteiro ||
            c.tipo == TipoCampo::InteiroGrande) &&
           nome.match(c.nome.toUpper()).hasMatch();
}

void TGradeDados::alargaColunasNumericas() {
    if (!modelo_ || !dados_)
        return;
    const int margem = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QFontMetrics fm = fontMetrics();
    for (int coluna = 0; coluna < modelo_->columnCount(); ++coluna) {
        const int campo = modelo_->campoDaColuna(coluna);
        const ColunaGrade& c = modelo_->coluna(coluna);
        if (campo < 0 || isColumnHidden(coluna) || !c.icones.isEmpty() || !c.textos.isEmpty())
            continue;
        if (colunaDeCodigo(dados_->campo(campo))) {
            // A code is read whole or not at all: its column grows to the longest code loaded.
            // Only the codes at least as long as the longest so far are measured.
            int maisLongo = -1;
            int largura = 0;
            for (int linha = 0; linha < dados_->count(); ++linha) {
                const db::Value& v = dados_->valor(linha, campo);
                if (db::isNull(v))
                    continue;
                const QString t = modelo_->formata(coluna, v);
                if (t.size() < maisLongo)
                    continue;
                maisLongo = int(t.size());
                largura = std::max(largura, fm.horizontalAdvance(t) + 2 * margem + 2);
            }
            if (columnWidth(coluna) < largura)
                setColumnWidth(coluna, largura);
            continue;
        }
        if (dados_->campo(campo).tipo != TipoCampo::Decimal)
            continue;
        // Under one mask the text of a number grows with its integer digits and its sign: the
        // widest text is that of the greatest or of the least value, so only those two are
        // formatted and measured, however many rows were loaded.
        const Decimal* maior = nullptr;
        const Decimal* menor = nullptr;
        for (int linha = 0; linha < dados_->count(); ++linha) {
            const auto* d = std::get_if<Decimal>(&dados_->valor(linha, campo));
            if (!d)
                continue;
            if (!maior || *maior < *d)
                maior = d;
            if (!menor || *d < *menor)
                menor = d;
        }
        if (!maior)
            continue;
        const int largura = std::max(fm.horizontalAdvance(modelo_->formata(coluna, *maior)),
                                     fm.horizontalAdvance(modelo_->formata(coluna, *menor))) +
                            2 * margem + 2;
        if (columnWidth(coluna) < largura)
            setColumnWidth(coluna, largura);
    }
}

void TGradeDados::alternaMarca() {
    const int l = linhaAtual();
    if (!dados_ || l < 0 || dados_->campoMarca() < 0)
        return;
    dados_->marca(l, !dados_->marcada(l));
}

void TGradeDados::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        if (linhaAtual() >= 0)
            emit linhaAceita(linhaAtual());
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Space && dados_ && dados_->campoMarca() >= 0) {
        alternaMarca();
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Menu && e->modifiers() == Qt::NoModifier) ||
        (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier)) {
        abreMenuNaLinha();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

bool TGradeDados::event(QEvent* e) {
    // The display's own request for the menu from the keyboard (the Menu key on X) comes to the
    // grid, not to its rows: it opens at the current row too.
    if (e->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard) {
        abreMenuNaLinha();
        return true;
    }
    return QTableView::event(e);
}

void TGradeDados::abreMenuNaLinha() {
    // The same request a right click on the current cell makes (the grid's own popup, or the one a
    // screen hands out by column), so the keyboard and the mouse open the same menu.
    QPoint p(0, 0);
    const QModelIndex atual = currentIndex();
    if (atual.isValid()) {
        scrollTo(atual);
        p = visualRect(atual).center();
    }
    const QRect area = viewport()->rect();
    p.setX(std::clamp(p.x(), area.left(), area.right()));
    p.setY(std::clamp(p.y(), area.top(), area.bottom()));
    QContextMenuEvent pedido(QContextMenuEvent::Keyboard, p, viewport()->mapToGlobal(p));
    QCoreApplication::sendEvent(viewport(), &pedido);
}

void TGradeDados::updateGeometries() {
    QTableView::updateGeometries();
    if (!rodape_)
        return;
    // QTableView sets the viewport margins to its headers on every geometry update, dropping the
    // bottom one that makes room for the footer: put it back each time. On a shown grid the
    // margin change resizes the viewport, which comes back here while QTableView's own update
    // is still running, so its scroll ranges are computed for the shortened viewport.
    const int h = fontMetrics().height() + 8;
    const QMargins m = viewportMargins();
    if (m.bottom() != h)
        setViewportMargins(m.left(), m.top(), m.right(), h);
    const QRect v = viewport()->geometry();
    rodape_->setGeometry(v.left(), v.bottom() + 1, v.width(), h);
    rodape_->update();
}

// ---- Layouts

namespace {

QString nomeSeguro(QString s) {
    static const QRegularExpression proibido(QStringLiteral("[^A-Za-z0-9._-]"));
    s.replace(proibido, QStringLiteral("_"));
    while (s.startsWith(QLatin1Char('.')))
        s.remove(0, 1);
    return s;
}

// The width of a column, also of a hidden one: the header reports 0 for those but keeps the
// width they had (designed or loaded), which shows again with them.
int larguraDaColuna(TGradeDados* grade, int logica) {
    if (!grade->isColumnHidden(logica))
        return grade->columnWidth(logica);
    QHeaderView* h = grade->horizontalHeader();
    const QSignalBlocker bloqueio(h);
    h->showSection(logica);
    const int largura = h->sectionSize(logica);
    h->hideSection(logica);
    return largura;
}

} // namespace

QString ArquivoLayoutGrid(const QString& nome) {
    // "Grid" and "Grid.INI" are the same file, also where file names are case-sensitive.
    QString arquivo = nome;
    if (arquivo.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
        arquivo.chop(4);
    arquivo += QStringLiteral(".ini");
    const QString pasta = CaminhoIni(QStringLiteral("Temp"));
    QDir().mkpath(pasta);
    return pasta + QLatin1Char('/') + nomeSeguro(sessao().UsuarioWindows) + QLatin1Char('_') +
           nomeSeguro(arquivo);
}

void CarregaColunasGrid(TGradeDados* grade, const QString& nome) {
    if (!grade)
        throw std::invalid_argument("Grid não suportado");
    const IniFile ini(ArquivoLayoutGrid(nome));
    if (!ini.exists())
        return;
    QHeaderView* h = grade->horizontalHeader();
    const int secoes = int(ini.secoes().size());
    int proxima = 0;
    for (int i = 0; i < secoes; ++i) {
        const QString secao = QStringLiteral("Column%1").arg(i);
        const QString campo = ini.leTexto(secao, u"FieldName");
        if (campo.isEmpty())
            continue;
        const int logica = grade->colunaDoCampo(campo);
        if (logica < 0)
            continue;
        if (proxima >= grade->colunas())
            break;
        h->moveSection(h->visualIndex(logica), proxima++);
        grade->setColumnWidth(logica, ini.leInteiro(secao, u"Width", 50));
        grade->setColumnHidden(logica, !ini.leLogico(secao, u"Visible", true));
    }
    // A width saved before larger amounts were loaded still shows them whole.
    grade->alargaColunasNumericas();
}

void SalvaColunasGrid(TGradeDados* grade, const QString& nome) {
    if (!grade)
        throw std::invalid_argument("Grid não suportado");
    IniFile ini(ArquivoLayoutGrid(nome));
    for (int pos = 0; pos < grade->colunas(); ++pos) {
        const int logica = grade->colunaNaPosicao(pos);
        const QString secao = QStringLiteral("Column%1").arg(pos);
        ini.gravaLogico(secao, u"Visible", !grade->isColumnHidden(logica));
        const int largura = larguraDaColuna(grade, logica);
        ini.gravaInteiro(secao, u"Width", largura > 0 ? largura : grade->modelo()->coluna(logica).largura);
        ini.gravaTexto(secao, u"FieldName", grade->campoDaColuna(logica));
    }
    if (!ini.salva())
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o arquivo %1").arg(ini.path()).toStdString());
}

int IndiceColunaGrid(QWidget* grade, const QString& campo) {
    auto* g = qobject_cast<TGradeDados*>(grade);
    if (!g)
        throw std::invalid_argument("Grid não suportado");
    return g->posicaoDoCampo(campo);
}

// ---- Screen state

void RestauraEstadoGrade(TGradeDados* grade, const QString& secao, const QString& campoPadrao,
                         bool restauraDirecao) {
    const IniFile ini(CaminhoIni(sessao().ArquivoIniUsuario));
    QString campo = ini.leTexto(secao, u"CampoIndex").trimmed();
    QString direcao = ini.leTexto(secao, u"OrderBy").trimmed().toUpper();
    if (campo.isEmpty() || grade->colunaDoCampo(campo) < 0) {
        campo = campoPadrao;
        direcao = QStringLiteral("ASC");
    }
    grade->defineOrdem(campo, restauraDirecao ? direcao : QString(), false);
}

void GravaEstadoGrade(const TGradeDados* grade, const QString& secao, const QVariantMap& filtros) {
    const QString caminho = CaminhoIni(sessao().ArquivoIniUsuario);
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    IniFile ini(caminho);
    ini.gravaTexto(secao, u"OrderBy", grade->orderBy());
    ini.gravaTexto(secao, u"CampoIndex", grade->campoIndex());
    for (auto it = filtros.cbegin(); it != filtros.cend(); ++it) {
        if (it.value().metaType() == QMetaType::fromType<QDate>())
            ini.gravaData(secao, it.key(), it.value().toDate());
        else
            ini.gravaTexto(secao, it.key(), it.value().toString());
    }
    if (!ini.salva())
        qWarning("Não foi possível gravar o arquivo %s", qUtf8Printable(ini.path()));
}
