/*
 * TFwappcontato is the contact window: a search box, a grid over the in-memory dataset Bfd, the
 * Novo and Enviar buttons and an Editar/Excluir context menu. Ticks are kept apart from Bfd in
 * Marcas, a list of id and "S"/"N" pairs, so they survive every new search. pesquisa reloads Bfd
 * through ContatosWhatsApp and writes SEL back from Marcas, while carregando_ keeps the dataset's
 * change signal from writing in return. Searches run at once on Enter or the button, or from the
 * 500 ms timer once the text has settled. Edits and deletions go through TFwappcontatoIncluir and
 * ContatosWhatsApp, then search again and reposition the grid.
 */
#include "whatsapp/uwappcontato.h"

#include "core/memdataset.h"
#include "core/udm.h"
#include "core/ui/gradedados.h"
#include "core/ui/teclasformulario.h"
#include "whatsapp/contatoswhatsapp.h"
#include "whatsapp/uwappcontatoincluir.h"
#include "core/ui/campos.h"
#include "core/servicosconta.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString SemPermissao =
    QStringLiteral("Sem permissão para incluir, alterar ou excluir contatos do WhatsApp.");

Campo campo(const char* nome, TipoCampo tipo, int tamanho = 0) {
    Campo c;
    c.nome = QString::fromLatin1(nome);
    c.tipo = tipo;
    c.tamanho = tamanho;
    return c;
}

} // namespace

TFwappcontato::TFwappcontato(db::Connection& con, bool permiteManutencao, QWidget* parent)
    : QDialog(parent), con_(con), permiteManutencao_(permiteManutencao) {
    setObjectName(QStringLiteral("Fwappcontato"));
    setWindowTitle(QStringLiteral("Contatos WhatsApp"));
    resize(620, 460);

    // Replacing ExecutaEditor changes how the editor dialog is run without touching editaContato;
    // the default runs it modally.
    ExecutaEditor = [](TFwappcontatoIncluir& d) { return d.exec() == QDialog::Accepted; };

    // The search's columns, fixed here so the grid is bound before the first search.
    Bfd = new MemDataSet(this);
    Bfd->setObjectName(QStringLiteral("Bfd"));
    Bfd->adicionaCampo(campo("SEL", TipoCampo::TextoFixo, 1));
    Bfd->adicionaCampo(campo("ID", TipoCampo::Inteiro));
    Bfd->adicionaCampo(campo("WBOTUSUARIO_ID", TipoCampo::Inteiro));
    Bfd->adicionaCampo(campo("DESCRICAO", TipoCampo::Texto, 100));
    Bfd->adicionaCampo(campo("NOME", TipoCampo::Texto, 100));
    Bfd->adicionaCampo(campo("NOME_AGENDA", TipoCampo::Texto, 100));
    Bfd->adicionaCampo(campo("BOT_BLOQUEADO", TipoCampo::Texto, 1));
    Bfd->adicionaCampo(campo("CONTATO", TipoCampo::Texto, 1));
    Bfd->adicionaCampo(campo("TELEFONE", TipoCampo::Texto, 30));
    // SEL holds "1" or "0" in the grid, while Marcas holds "S" or "N"; pesquisa and the
    // valorAlterado handler translate between the two.
    Bfd->defineMarca(QStringLiteral("SEL"), {}, QStringLiteral("1"), QStringLiteral("0"));

    edtFiltro = new QLineEdit(this);
    edtFiltro->setObjectName(QStringLiteral("edtFiltro"));
    MarcaSemColuna(edtFiltro); // a search text
    edtFiltro->setPlaceholderText(QStringLiteral("Apelido, nome ou telefone"));
    Image2 = new QToolButton(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    Image2->setToolTip(QStringLiteral("Pesquisar"));
    Image2->setAutoRaise(true);

    RxDBGrid1 = new TGradeDados(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    // Only four columns are shown. ID and the rest stay in Bfd for idDaLinha, Editar and
    // vaiParaId.
    RxDBGrid1->defineDados(Bfd, {{QStringLiteral("SEL"), QStringLiteral("?"), 23},
                                 {QStringLiteral("DESCRICAO"), QStringLiteral("Apelido"), 220},
                                 {QStringLiteral("TELEFONE"), QStringLiteral("Telefone"), 120},
                                 {QStringLiteral("NOME"), QStringLiteral("Nome"), 200}});
    RxDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    lbMarcados = new QLabel(this);
    lbMarcados->setObjectName(QStringLiteral("lbMarcados"));
    lbMarcados->hide();
    btnNovo = new QPushButton(QStringLiteral("Novo"), this);
    btnNovo->setObjectName(QStringLiteral("btnNovo"));
    btnEnviar = new QPushButton(QStringLiteral("Enviar"), this);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    // Enter belongs to the search box and the grid; the window closes with OK only through "Enviar".
    btnNovo->setAutoDefault(false);
    btnEnviar->setAutoDefault(false);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    actEditar = PopupMenu1->addAction(QStringLiteral("Editar"));
    actEditar->setObjectName(QStringLiteral("actEditar"));
    actExcluir = PopupMenu1->addAction(QStringLiteral("Excluir"));
    actExcluir->setObjectName(QStringLiteral("actExcluir"));
    // Without permission the controls stay visible, disabled and with a tooltip. QMenu shows
    // action tooltips only after setToolTipsVisible. Novo, Editar and Excluir also check
    // permiteManutencao_ themselves.
    if (!permiteManutencao_) {
        btnNovo->setEnabled(false);
        btnNovo->setToolTip(SemPermissao);
        PopupMenu1->setToolTipsVisible(true);
        for (QAction* a : {actEditar, actExcluir}) {
            a->setEnabled(false);
            a->setToolTip(SemPermissao);
        }
    }

    auto* busca = new QHBoxLayout;
    busca->addWidget(edtFiltro, 1);
    busca->addWidget(Image2);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(lbMarcados);
    rodape->addStretch();
    rodape->addWidget(btnNovo);
    rodape->addWidget(btnEnviar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(busca);
    layout->addWidget(RxDBGrid1, 1);
    layout->addLayout(rodape);

    // Only a change to the mark column outside a load updates Marcas. pesquisa's own rewrite of
    // SEL is ignored because carregando_ is set during it.
    connect(Bfd, &MemDataSet::valorAlterado, this, [this](int linha, int c) {
        if (carregando_ || c != Bfd->campoMarca())
            return;
        MarcaContato(idDaLinha(linha), Bfd->marcada(linha));
        atualizaMarcados();
    });
    connect(RxDBGrid1, &TGradeDados::linhaAceita, this, [this](int) { AlternaMarca(); });
    connect(RxDBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // With permission, both actions are re-enabled on every opening according to whether the
        // grid has rows; without it they stay disabled from the constructor.
        if (permiteManutencao_) {
            actEditar->setEnabled(!Bfd->vazio());
            actExcluir->setEnabled(!Bfd->vazio());
        }
        PopupMenu1->popup(RxDBGrid1->viewport()->mapToGlobal(p));
    });
    connect(actEditar, &QAction::triggered, this, [this] { Editar(); });
    connect(actExcluir, &QAction::triggered, this, [this] { Excluir(); });
    // Enter presses the focused button and moves on from the other controls; Esc walks back and
    // closes in the search box. The box's own Enter (the search) comes first.
    new TeclasFormulario(this, edtFiltro);
    edtFiltro->installEventFilter(this);
    connect(btnNovo, &QPushButton::clicked, this, [this] { Novo(); });
    connect(btnEnviar, &QPushButton::clicked, this, &TFwappcontato::btnEnviarClick);
    connect(Image2, &QToolButton::clicked, this, [this] { pesquisaImediata(); });
    // textEdited fires only on user typing. setText raises textChanged but not textEdited, so
    // upper-casing here does not loop, and the cursor keeps its place.
    connect(edtFiltro, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString maiusculas = t.toUpper();
        if (maiusculas != t) {
            const int cursor = edtFiltro->cursorPosition();
            edtFiltro->setText(maiusculas);
            edtFiltro->setCursorPosition(cursor);
        }
    });
    // Emptying the box, or leaving only spaces, clears listaInteira_, so the next timer tick
    // reloads the full list.
    connect(edtFiltro, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.trimmed().isEmpty())
            listaInteira_ = false;
    });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer is single-shot but restarted at the end of each Timer1Timer, so it polls every
    // half second for the window's whole life.
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    pesquisaImediata();
    Timer1->start();
    edtFiltro->setFocus();
}

TFwappcontato::~TFwappcontato() = default;

TArrayStr TFwappcontato::ContatosSelecionados() const {
    TArrayStr ids;
    // Marcas keeps the order of each id's first tick, and unticked ids stay in it as "N" and are
    // skipped. Example: tick 5, tick 9, untick 5, tick 5 again gives 5, 9.
    for (const auto& [id, marca] : Marcas)
        if (marca == u"S")
            ids.append(id);
    return ids;
}

void TFwappcontato::PesquisaContatos() {
    pesquisa(edtFiltro->text());
}

bool TFwappcontato::pesquisa(const QString& texto) {
    carregando_ = true;
    try {
        // After the reload, the ids currently marked "S" are collected and each row's SEL is set
        // from them. Rows are matched by the raw text of their ID cell.
        ContatosWhatsApp(con_).Pesquisa(*Bfd, texto.toUpper());
        const int sel = Bfd->campoMarca();
        const int id = Bfd->campoObrigatorio(QStringLiteral("ID"));
        QSet<QString> marcados;
        for (const auto& [i, marca] : Marcas)
            if (marca == u"S")
                marcados.insert(i);
        Bfd->inicioCarga();
        for (int r = 0; r < Bfd->totalRegistros(); ++r) {
            const bool marcado = marcados.contains(MemDataSet::textoBruto(Bfd->celula(r, id)));
            Bfd->defineCelula(r, sel, marcado ? QStringLiteral("1") : QStringLiteral("0"));
        }
        Bfd->fimCarga();
    } catch (const std::exception& e) {
        // carregando_ is reset on every exception. A lost connection is rethrown, and anything
        // else is shown, preferring db::Error's message over what(). Bfd is left as the failure
        // left it.
        carregando_ = false;
        if (ConexaoBancoPerdida(e))
            throw; // for the reconnection: what was typed stays
        const auto* erroDb = dynamic_cast<const db::Error*>(&e);
        MsgErro(QStringLiteral("Erro ao pesquisar os contatos.\r\n") +
                    (erroDb ? erroDb->message() : QString::fromUtf8(e.what())),
                QStringLiteral("Erro"));
        return false;
    }
    carregando_ = false;
    if (!Bfd->vazio())
        RxDBGrid1->defineLinhaAtual(0);
    return true;
}

void TFwappcontato::pesquisaImediata() {
    const QString texto = edtFiltro->text();
    pesquisa(texto);
    // The list is recorded as matching the box, so the timer will not repeat this search.
    listaInteira_ = true;
    ultimaBusca_ = texto;
    contador_ = 0;
}

void TFwappcontato::Timer1Timer() {
    Timer1->stop();
    const QString texto = edtFiltro->text();
    if (!texto.trimmed().isEmpty()) {
        // contador_ counts ticks while the box differs from the last search, and it is not reset
        // by further typing. The search therefore runs on the second such tick, about a second
        // after the change. Empty text reloads the full list once, unless it is already shown.
        if (texto != ultimaBusca_ && ++contador_ >= 2) {
            ultimaBusca_ = texto;
            pesquisa(texto);
            contador_ = 0;
            listaInteira_ = false;
        }
    } else if (!listaInteira_) {
        contador_ = 0;
        ultimaBusca_.clear();
        listaInteira_ = true;
        pesquisa(QString());
    }
    Timer1->start();
}

bool TFwappcontato::eventFilter(QObject* o, QEvent* e) {
    if (o == edtFiltro && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Enter is consumed after the search, so it neither closes the window nor moves focus.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            pesquisaImediata();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

QString TFwappcontato::idDaLinha(int linha) const {
    // Out of range gives an empty id, which MarcaContato and vaiParaId ignore; Excluir relies on
    // this for row -1.
    if (linha < 0 || linha >= Bfd->count())
        return {};
    return MemDataSet::textoBruto(Bfd->valor(linha, QStringLiteral("ID")));
}

void TFwappcontato::MarcaContato(const QString& id, bool marcado) {
    if (id.isEmpty())
        return;
    const QString marca = marcado ? QStringLiteral("S") : QStringLiteral("N");
    for (auto& par : Marcas) {
        if (par.first == id) {
            par.second = marca;
            return;
        }
    }
    // Unticking an id not yet in Marcas adds nothing.
    if (marcado)
        Marcas.append({id, marca});
}

void TFwappcontato::atualizaMarcados() {
    const qsizetype n = ContatosSelecionados().size();
    lbMarcados->setVisible(n > 0);
    lbMarcados->setText(n > 0 ? QStringLiteral("Selecionado(s): %1").arg(n) : QString());
}

void TFwappcontato::AlternaMarca() {
    const int linha = RxDBGrid1->linhaAtual();
    if (Bfd->vazio() || linha < 0)
        return;
    // Marcas is not touched here; it changes only in the valorAlterado handler.
    Bfd->marca(linha, !Bfd->marcada(linha));
}

void TFwappcontato::vaiParaId(const QString& id) {
    if (id.isEmpty())
        return;
    // An id no longer in the list leaves the current row where it was.
    const int linha = Bfd->localiza(Bfd->campoObrigatorio(QStringLiteral("ID")), id.toLongLong());
    if (linha >= 0)
        RxDBGrid1->defineLinhaAtual(linha);
}

bool TFwappcontato::editaContato(int tag, int id, const QString& nome, const QString& apelido,
                                 const QString& telefone) {
    TFwappcontatoIncluir d(con_, this);
    d.Tag = tag;
    d.IdContato = id;
    d.edtNome->setText(nome);
    d.edtNomeAgenda->setText(apelido);
    d.edtTelefone->setText(telefone);
    if (!ExecutaEditor(d))
        return false;
    // The id saved is the dialog's IdContato after it closes, not necessarily the id passed in.
    int gravado = 0;
    try {
        gravado = ContatosWhatsApp(con_).GravaContato(d.IdContato, d.edtNome->text(), d.edtNomeAgenda->text(),
                                                      d.edtTelefone->text());
    } catch (const db::Error& e) {
        if (e.isConnectionLost())
            throw; // for the reconnection: what was typed stays
        MsgErro(QStringLiteral("Não foi possível gravar o contato.\r\n") + e.message(),
                QStringLiteral("Erro"));
        return false;
    }
    // Clearing the filter makes the saved contact appear in the list whatever was typed, so
    // vaiParaId can find it.
    edtFiltro->clear();
    pesquisaImediata();
    vaiParaId(QString::number(gravado));
    return true;
}

void TFwappcontato::Novo() {
    if (!permiteManutencao_)
        return;
    editaContato(1, 0, {}, {}, {});
}

void TFwappcontato::Editar() {
    const int linha = RxDBGrid1->linhaAtual();
    if (!permiteManutencao_ || Bfd->vazio() || linha < 0)
        return;
    const auto texto = [&](const char* c) {
        return MemDataSet::textoBruto(Bfd->valor(linha, QString::fromLatin1(c)));
    };
    editaContato(0, idDaLinha(linha).toInt(), texto("NOME"), texto("NOME_AGENDA"), texto("TELEFONE"));
}

void TFwappcontato::Excluir() {
    const int linha = RxDBGrid1->linhaAtual();
    if (!permiteManutencao_ || Bfd->vazio() || linha < 0)
        return;
    const QString id = idDaLinha(linha);
    // The row to go to is taken before the deletion: the row below, else the row above. Example:
    // deleting row 4 of 5 goes to the contact that was in row 3; deleting the only row gives an
    // empty id.
    const QString seguinte = linha + 1 < Bfd->count() ? idDaLinha(linha + 1) : idDaLinha(linha - 1);
    try {
        // A false answer, meaning no row was deleted, is ignored; the list is refreshed anyway.
        ContatosWhatsApp(con_).ExcluiContato(id.toInt());
    } catch (const db::Error& e) {
        if (e.isConnectionLost())
            throw; // for the reconnection: what was typed stays
        MsgErro(QStringLiteral("Não foi possível excluir o contato.\r\n") + e.message(),
                QStringLiteral("Erro"));
        return;
    }
    // A deleted contact can no longer be sent to.
    Marcas.removeIf([&](const QPair<QString, QString>& p) { return p.first == id; });
    atualizaMarcados();
    // This keeps the typed filter and leaves the timer's state as it was.
    PesquisaContatos();
    vaiParaId(seguinte);
}

void TFwappcontato::btnEnviarClick() {
    accept();
}

void AbreContatosWhatsApp(QWidget* parent) {
    // The register always allows maintenance, and its result is not used.
    TFwappcontato f(DM().Con, true, parent);
    f.exec();
}
