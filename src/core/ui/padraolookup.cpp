/*
 * Implements the lookup frame, its upper-casing box and its popup list. A search starts from Enter
 * in the box (caught by the frame's event filter) or from the button, goes through
 * pesquisaTeclado, which turns every error but a lost connection into a message, and reaches
 * Pesquisa. Pesquisa gathers the owner's statement and columns, has busca_ build the filtered
 * query, and fills dados_. It then takes the one row, clears on none, or opens TformLookUp under
 * Shape1, which hands the accepted row back through FechaPopup and SelecionaLinha. tomando_ marks
 * text the frame sets itself, so edtDescricaoChange keeps Codigo and Descricao then; SetConexao
 * has to come before any search.
 */
#include "core/ui/padraolookup.h"

#include "core/ufuncoes.h"
#include "core/ui/gradedados.h"
#include "core/ui/campos.h"
#include "core/servicosconta.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QIcon>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Only the first character of the event's text is checked, and any Ctrl, Alt or Meta press passes
// unchanged, so shortcuts such as Ctrl+C keep working while a plain "a" is inserted as "A".
void TEditMaiusculo::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    const bool atalho = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!atalho && !t.isEmpty() && t.at(0).isLower()) {
        // The copy keeps the key code, modifiers, auto-repeat and count; only the text changes, so
        // QLineEdit handles it like the typed key.
        QKeyEvent maiuscula(e->type(), e->key(), e->modifiers(), t.toUpper(), e->isAutoRepeat(), ushort(e->count()));
        QLineEdit::keyPressEvent(&maiuscula);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---- TformLookUp

TformLookUp::TformLookUp(Tfrmpadraolookup& frame, MemDataSet& dados, const QList<ColunaGrade>& colunas)
    : QFrame(&frame, Qt::Popup | Qt::FramelessWindowHint), frame_(frame) {
    setObjectName(QStringLiteral("TformLookUp"));
    // Every way of closing (Esc, an accepted row, a click outside, FechaPopup) deletes the popup;
    // the frame holds it in a QPointer, which then reads null.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(1, 1, 1, 1);
    grade_ = new TGradeDados(this);
    grade_->setObjectName(QStringLiteral("FGridConsulta"));
    grade_->defineDados(&dados, colunas);
    l->addWidget(grade_);
    // The popup is closed first and the row taken afterwards, so the row is set only once the list
    // is gone.
    connect(grade_, &TGradeDados::linhaAceita, this, [this](int linha) {
        Tfrmpadraolookup& f = frame_;
        f.FechaPopup(true);
        f.SelecionaLinha(linha);
    });
    // The grid starts on the first hit so Enter takes it at once; an empty set leaves no current
    // row.
    if (!dados.vazio())
        grade_->defineLinhaAtual(0);
    setFocusProxy(grade_);
}

QLineEdit* TformLookUp::Edit() const {
    return frame_.edtDescricao;
}

// Esc goes through the frame, so popup_ is cleared and the focus returns to the box; every other
// key keeps the frame's default handling.
void TformLookUp::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        frame_.FechaPopup(true);
        e->accept();
        return;
    }
    QFrame::keyPressEvent(e);
}

// ---- Tfrmpadraolookup

Tfrmpadraolookup::Tfrmpadraolookup(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("frmpadraolookup"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    lblDescricao = new QLabel(QStringLiteral("Padrão LookUp"), this);
    lblDescricao->setObjectName(QStringLiteral("lblDescricao"));
    v->addWidget(lblDescricao);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    auto* h = new QHBoxLayout(Shape1);
    h->setContentsMargins(2, 1, 2, 1);
    edtDescricao = new TEditMaiusculo(Shape1);
    edtDescricao->setObjectName(QStringLiteral("edtDescricao"));
    MarcaSemColuna(edtDescricao); // what is looked up, never stored as typed
    edtDescricao->setFrame(false);
    h->addWidget(edtDescricao, 1);
    Image2 = new QToolButton(Shape1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    Image2->setToolTip(QStringLiteral("Pesquisar"));
    Image2->setAutoRaise(true);
    // With no focus of its own, a click on the button leaves the focus in the box.
    Image2->setFocusPolicy(Qt::NoFocus);
    h->addWidget(Image2);
    v->addWidget(Shape1);
    lblDescricao->setBuddy(edtDescricao);
    setFocusProxy(edtDescricao);

    // The frame sees the box's key presses before QLineEdit does, and its focus-ins.
    edtDescricao->installEventFilter(this);
    connect(Image2, &QToolButton::clicked, this, [this] { edtDescricaoButtonClick(); });
    // textChanged fires for typing and for setText or clear alike; edtDescricaoChange tells them
    // apart by tomando_.
    connect(edtDescricao, &QLineEdit::textChanged, this, [this] { edtDescricaoChange(); });
}

Tfrmpadraolookup::~Tfrmpadraolookup() = default;

void Tfrmpadraolookup::SetConexao(db::Transaction& t) {
    if (trans_ == &t)
        return;
    // Only the pointer is kept, so the transaction has to live as long as searches run on it.
    trans_ = &t;
}

bool Tfrmpadraolookup::eventFilter(QObject* o, QEvent* e) {
    if (o == edtDescricao) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Enter searches only when the box holds text other than TextoExibido. With Codigo
            // "12" and Descricao "JOAO", the box "12 - JOAO" lets Enter pass on, as does an empty
            // box.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && edtDescricao->hasFocus() &&
                !edtDescricao->text().isEmpty() && edtDescricao->text() != TextoExibido()) {
                edtDescricaoKeyPress();
                return true; // the key is swallowed
            }
        } else if (e->type() == QEvent::FocusIn) {
            // Every focus-in clears Selecionado, whatever row is shown.
            Selecionado = false; // edtDescricaoEnter
        }
    }
    return QFrame::eventFilter(o, e);
}

void Tfrmpadraolookup::edtDescricaoKeyPress() {
    pesquisaTeclado(edtDescricao->text());
}

void Tfrmpadraolookup::edtDescricaoButtonClick() {
    pesquisaTeclado(edtDescricao->text());
}

void Tfrmpadraolookup::edtDescricaoChange() {
    // Typing drops the chosen row; setting the box after a pick does not.
    if (tomando_)
        return;
    // Typing clears the chosen code and description but leaves Selecionado as it was.
    Codigo.clear();
    Descricao.clear();
}

void Tfrmpadraolookup::pesquisaTeclado(const QString& texto) {
    try {
        Pesquisa(texto);
    } catch (const std::exception& e) {
        if (ConexaoBancoPerdida(e))
            throw; // for the reconnection: what was typed stays
        const auto* erroDb = dynamic_cast<const db::Error*>(&e);
        // A db::Error shows its own message; any other exception shows what().
        MsgAtencao(QStringLiteral("Erro pesquisando\r\n") +
                       (erroDb ? erroDb->message() : QString::fromUtf8(e.what())),
                   QStringLiteral("Atenção"));
    }
}

void Tfrmpadraolookup::DoMontaSQL() {
    // Pesquisa empties linhas_ and parametros_ just before this call, so each search gets only
    // what the owner adds this time.
    if (OnMontaSQL)
        OnMontaSQL(linhas_, parametros_);
}

void Tfrmpadraolookup::DoConfiguraGrid() {
    colunas_.clear();
    // The owner's columns replace the default pair entirely.
    if (OnConfiguraGrid) {
        OnConfiguraGrid(colunas_);
        return;
    }
    // Default pair: 50 + 280 = 330, plus 20 is 350, so LarguraPopup gives 360 or the box's width.
    colunas_ << ColunaGrade(CampoCodigo.toUpper(), QStringLiteral("Código"), 50)
             << ColunaGrade(CampoDescricao.toUpper(), QStringLiteral("Descrição"), 280);
}

void Tfrmpadraolookup::Pesquisa(const QString& textoDigitado) {
    if (!trans_)
        throw std::logic_error("Tfrmpadraolookup: SetConexao antes da pesquisa");
    // Blank or whitespace-only text searches "*"; any other text goes to the builder untrimmed.
    const QString texto = textoDigitado.trimmed().isEmpty() ? QStringLiteral("*") : textoDigitado;
    // A previous popup is closed without moving the focus.
    FechaPopup(false);

    linhas_.clear();
    parametros_.clear();
    DoMontaSQL();
    DoConfiguraGrid();
    for (ColunaGrade& c : colunas_)
        c.campo = c.campo.toUpper(); // the dataset names columns as the query does
    // The defaults are added only while the builder has no search fields, so fields an owner sets
    // through dmBusca() are kept.
    if (busca_.QuantidadeCamposBusca() == 0) {
        busca_.AdicionaCampoBusca(CampoCodigo, QStringLiteral("Código"), TipoCampo::Inteiro);
        busca_.AdicionaCampoBusca(CampoDescricao, QStringLiteral("Descrição"), TipoCampo::Texto);
    }
    // The frame's settings are copied on every search, so changes between searches take effect.
    busca_.Tabela = Tabela;
    busca_.CondicaoFixa = CondicaoFixa;
    busca_.CampoCodigo = CampoCodigo;
    busca_.SQLCustom = linhas_;
    const ConsultaBusca consulta = busca_.FiltraPorCampo(texto);

    // The transaction is started when needed and never committed here.
    if (!trans_->isActive())
        trans_->start();
    db::Query q(*trans_, consulta.sql);
    // The owner's values are bound first, then the builder's bound search values.
    ligaParametros(q, parametros_);
    ligaParametros(q, consulta.parametros);
    // The rows land in dados_, which the popup grid and SelecionaLinha then read.
    CopiaRegistros(dados_, q, true);

    if (dados_.count() < 2) {
        // No rows gives -1: the box is cleared and OnSelecionado still fires with -1; one row is
        // taken without a popup.
        SelecionaLinha(dados_.count() == 1 ? 0 : -1);
        return;
    }
    popup_ = new TformLookUp(*this, dados_, colunas_);
    const int largura = LarguraPopup(Shape1->width(), colunas_);
    QPoint p = Shape1->mapToGlobal(QPoint(0, Shape1->height()));
    // The popup sits just below Shape1 in global coordinates, at a fixed height of 200.
    popup_->setGeometry(p.x(), p.y(), largura, 200);
    popup_->show();
    popup_->GridConsulta()->setFocus();
}

int Tfrmpadraolookup::LarguraPopup(int larguraCaixa, const QList<ColunaGrade>& colunas) {
    // Box 300 with columns 50 + 280: max(360, 350) = 360. Columns 100 + 400: 520. Hidden columns
    // add nothing.
    int largura = qMax(larguraCaixa, 360);
    int soma = 0;
    for (const ColunaGrade& c : colunas)
        if (c.visivel)
            soma += c.largura;
    return qMax(largura, soma + 20);
}

void Tfrmpadraolookup::FechaPopup(bool devolveFoco) {
    if (popup_) {
        TformLookUp* p = popup_;
        // popup_ is nulled before close, so a call made while the popup closes finds no popup.
        popup_ = nullptr;
        p->close();
    }
    if (devolveFoco)
        edtDescricao->setFocus();
}

QString Tfrmpadraolookup::TextoExibido() const {
    // A blank code shows nothing, so with no row chosen any typed text differs from it.
    if (Codigo.trimmed().isEmpty())
        return {};
    return MostraCodigo ? Codigo + QStringLiteral(" - ") + Descricao : Descricao;
}

void Tfrmpadraolookup::Limpa() {
    tomando_ = true;
    Codigo.clear();
    Descricao.clear();
    Selecionado = false;
    edtDescricao->clear();
    tomando_ = false;
}

void Tfrmpadraolookup::SelecionaLinha(int linha) {
    tomando_ = true;
    if (linha < 0 || linha >= dados_.count()) {
        Codigo.clear();
        Descricao.clear();
        edtDescricao->clear();
        linha = -1;
    } else {
        // A qualified name such as "t.codpessoa" is looked up by the part after the first dot;
        // with no dot, indexOf gives -1 and the whole name is used. A field missing from the rows
        // leaves an empty value.
        const int cc = dados_.indiceCampo(CampoCodigo.mid(CampoCodigo.indexOf(u'.') + 1));
        const int cd = dados_.indiceCampo(CampoDescricao.mid(CampoDescricao.indexOf(u'.') + 1));
        Codigo = cc >= 0 ? db::textoDe(dados_.valor(linha, cc)).trimmed() : QString();
        Descricao = cd >= 0 ? db::textoDe(dados_.valor(linha, cd)).trimmed() : QString();
        Selecionado = true;
        edtDescricao->setText(TextoExibido());
    }
    tomando_ = false;
    // Runs after tomando_ is reset, so text a handler sets in the box counts as typing; it fires
    // for a clear as well, with linha -1.
    if (OnSelecionado)
        OnSelecionado(Codigo, dados_, linha);
}
