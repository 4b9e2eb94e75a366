/*
 * Dialog that edits, per user, the accounts restricted for that user, with all database work done
 * through ServicoContasRestritas on the given connection. On the first show, FormShow opens a
 * read-only transaction for the lookup frame, wires the frame's SQL, selection and grid callbacks,
 * loads the users and selects the first one. Each change of the current user row reloads that
 * user's restricted accounts into the right grid. Picking an account in the lookup adds it, and
 * the popup's "Excluir" removes the current one. Both reload the list afterwards whether or not
 * the service call failed, and any failure is shown as a warning.
 */
#include "shell/uContasrestritas.h"

#include "core/memdataset.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/gradedados.h"
#include "core/ui/padraolookup.h"
#include "shell/contasrestritas.h"
#include "core/ui/campos.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// Gives the same text TextoExcecao gives: the client's message for a db::Error, otherwise what()
// read as UTF-8.
QString mensagemDe(const std::exception& e) {
    if (const auto* d = dynamic_cast<const db::Error*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

} // namespace

TFContasrestritas::TFContasrestritas(db::Connection& con, QWidget* parent)
    : QDialog(parent), con_(con),
      servico_(std::make_unique<ServicoContasRestritas>(con, sessao().CodEmpresa)) {
    setObjectName(QStringLiteral("FContasrestritas"));
    setWindowTitle(QStringLiteral("Contas Restritas"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(860, 520);

    qrUsuario = new MemDataSet(this);
    qrContas = new MemDataSet(this);

    auto* raiz = new QHBoxLayout(this);
    auto* Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* l1 = new QVBoxLayout(Panel1);
    l1->setContentsMargins(0, 0, 0, 0);
    auto* Panel3 = new QFrame(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* l3 = new QVBoxLayout(Panel3);
    l3->setContentsMargins(0, 0, 0, 0);
    auto* rotulo = new QLabel(QStringLiteral("Buscar &Usuário"), Panel3);
    edtFiltro = new TEditMaiusculo(Panel3);
    edtFiltro->setObjectName(QStringLiteral("edtFiltro"));
    MarcaSemColuna(edtFiltro); // a search text
    rotulo->setBuddy(edtFiltro);
    l3->addWidget(rotulo);
    l3->addWidget(edtFiltro);
    l1->addWidget(Panel3);
    RxDBGrid1 = new TGradeDados(Panel1);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    l1->addWidget(RxDBGrid1, 1);
    raiz->addWidget(Panel1, 3);

    auto* Panel4 = new QFrame(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* l4 = new QVBoxLayout(Panel4);
    l4->setContentsMargins(0, 0, 0, 0);
    auto* Panel5 = new QFrame(Panel4);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto* l5 = new QVBoxLayout(Panel5);
    l5->setContentsMargins(0, 0, 0, 0);
    frmpadraolookup1 = new Tfrmpadraolookup(Panel5);
    frmpadraolookup1->setObjectName(QStringLiteral("frmpadraolookup1"));
    frmpadraolookup1->lblDescricao->setText(QStringLiteral("Buscar &Conta"));
    l5->addWidget(frmpadraolookup1);
    l4->addWidget(Panel5);
    RxDBGrid2 = new TGradeDados(Panel4);
    RxDBGrid2->setObjectName(QStringLiteral("RxDBGrid2"));
    l4->addWidget(RxDBGrid2, 1);
    raiz->addWidget(Panel4, 4);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuItem1 = PopupMenu1->addAction(QStringLiteral("Excluir"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    // Delete removes a restriction only while the account grid has focus, because the shortcut is
    // limited to that widget.
    MenuItem1->setShortcut(QKeySequence::Delete);
    MenuItem1->setShortcutContext(Qt::WidgetShortcut);
    RxDBGrid2->addAction(MenuItem1);
    RxDBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RxDBGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(RxDBGrid2->viewport()->mapToGlobal(p)); });
    connect(MenuItem1, &QAction::triggered, this, [this] { MenuItem1Click(); });
    connect(edtFiltro, &QLineEdit::textChanged, this, [this] { edtFiltroChange(); });

    RxDBGrid1->setTabKeyNavigation(false); // Tab leaves the lists
    RxDBGrid2->setTabKeyNavigation(false);
    setTabOrder(edtFiltro, RxDBGrid1);
    setTabOrder(RxDBGrid1, frmpadraolookup1->edtDescricao);
    setTabOrder(frmpadraolookup1->edtDescricao, RxDBGrid2);
}

TFContasrestritas::~TFContasrestritas() = default;

void TFContasrestritas::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The setup runs only at the first show; a dialog that is hidden and shown again keeps its
    // lists and its transaction.
    if (!mostrado_) {
        mostrado_ = true;
        // Centred on the parent's top-level window: subtracting the dialog's own centre from the
        // window's centre puts the middle of one on the middle of the other.
        if (parentWidget())
            move(parentWidget()->window()->geometry().center() - rect().center());
        FormShow();
    }
}

void TFContasrestritas::mostraErro(const std::exception& e, const QString& titulo) {
    MsgAtencao(mensagemDe(e), titulo);
}

void TFContasrestritas::FormShow() {
    // Held in a member so the transaction outlives FormShow while the lookup frame searches
    // through it.
    leitura_ = std::make_unique<db::Transaction>(con_, db::TransactionOptions{.readOnly = true});
    frmpadraolookup1->SetConexao(*leitura_);
    frmpadraolookup1->Tabela = QStringLiteral("pessoas");
    frmpadraolookup1->CampoCodigo = QStringLiteral("codpessoa");
    frmpadraolookup1->CampoDescricao = QStringLiteral("conta");
    // The lookup's SQL is built at each search from the user chosen at that moment, so the
    // accounts offered follow the user row.
    frmpadraolookup1->OnMontaSQL = [this](QStringList& linhas, ParametrosSQL& p) {
        servico_->MontaSQLContas(linhas, p, UsuarioEscolhido());
    };
    frmpadraolookup1->OnSelecionado = [this](const QString& codigo, const MemDataSet&, int) {
        ContaSelecionada(codigo);
    };
    frmpadraolookup1->OnConfiguraGrid = [](QList<ColunaGrade>& colunas) {
        colunas << ColunaGrade(QStringLiteral("CODPESSOA"), QStringLiteral("Código"), 50)
                << ColunaGrade(QStringLiteral("CONTA"), QStringLiteral("Descrição"), 280);
    };

    // A failed load is shown, and the dialog goes on with whatever qrUsuario holds.
    try {
        servico_->CarregaUsuarios(*qrUsuario);
    } catch (const std::exception& e) {
        mostraErro(e, QStringLiteral("Erro"));
    }
    // The grid is bound and the row signal connected only once, so a second call of FormShow does
    // not connect the slot twice.
    if (!RxDBGrid1->dados()) {
        RxDBGrid1->defineDados(qrUsuario, {ColunaGrade(QStringLiteral("USUARIO"), QStringLiteral("Usuário"), 288)});
        connect(RxDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { qrUsuarioAfterScroll(); });
    }
    // Row 0 becomes current only when there are users. qrUsuarioAfterScroll is then called
    // directly, so the account grid is filled even when the user list is empty.
    if (!qrUsuario->vazio())
        RxDBGrid1->defineLinhaAtual(0);
    qrUsuarioAfterScroll();
}

QString TFContasrestritas::UsuarioEscolhido() const {
    // Before the grid is bound the row is -1 and an empty code comes back. The code is trimmed, so
    // a padded "ADM   " gives "ADM".
    const int linha = RxDBGrid1->dados() ? RxDBGrid1->linhaAtual() : -1;
    if (linha < 0 || qrUsuario->indiceCampo(QStringLiteral("CODUSUARIO")) < 0)
        return {};
    return db::textoDe(qrUsuario->valor(linha, QStringLiteral("CODUSUARIO"))).trimmed();
}

void TFContasrestritas::qrUsuarioAfterScroll() {
    CarregaContasUsuario(UsuarioEscolhido());
}

void TFContasrestritas::CarregaContasUsuario(const QString& codUsuario) {
    try {
        servico_->CarregaContasUsuario(*qrContas, codUsuario);
    } catch (const std::exception& e) {
        mostraErro(e, QStringLiteral("Erro"));
        return;
    }
    // The account grid is bound at the first load; later loads only refill qrContas.
    if (!RxDBGrid2->dados())
        RxDBGrid2->defineDados(qrContas, {ColunaGrade(QStringLiteral("CODPESSOA"), QStringLiteral("Código"), 75),
                                          ColunaGrade(QStringLiteral("CONTA"), QStringLiteral("Conta"), 312)});
    if (!qrContas->vazio())
        RxDBGrid2->defineLinhaAtual(0);
}

void TFContasrestritas::edtFiltroChange() {
    const QString texto = edtFiltro->text();
    // Empty text leaves the current row alone. Otherwise the first user whose name starts with the
    // text, in any case, becomes current; "jo" stops at the first of "JOAO" and "JOSE" in list
    // order.
    if (texto.isEmpty() || !RxDBGrid1->dados())
        return;
    const int campo = qrUsuario->indiceCampo(QStringLiteral("USUARIO"));
    if (campo < 0)
        return;
    for (int i = 0; i < qrUsuario->count(); ++i) {
        if (db::textoDe(qrUsuario->valor(i, campo)).startsWith(texto, Qt::CaseInsensitive)) {
            RxDBGrid1->defineLinhaAtual(i); // the list follows through the row change
            return;
        }
    }
}

void TFContasrestritas::ContaSelecionada(const QString& codigo) {
    // Nothing is added without both an account code and a chosen user.
    if (codigo.trimmed().isEmpty())
        return;
    const QString usuario = UsuarioEscolhido();
    if (usuario.isEmpty())
        return;
    try {
        servico_->Inclui(codigo, usuario);
    } catch (const std::exception& e) {
        mostraErro(e, QStringLiteral("Erro salvando dados"));
    }
    // The list is reloaded and the lookup cleared even after a failed insert, so the grid shows
    // what the service reads back.
    CarregaContasUsuario(usuario);
    frmpadraolookup1->Limpa();
}

void TFContasrestritas::MenuItem1Click() {
    // The user is read before the delete so that the same user's list is reloaded afterwards.
    const QString usuario = UsuarioEscolhido();
    const int linha = RxDBGrid2->dados() ? RxDBGrid2->linhaAtual() : -1;
    if (linha < 0)
        return;
    // The key is the restriction row's own CODPESSOABLOQUSUARIO, not the account code, so only
    // that row is removed.
    const QString chave = db::textoDe(qrContas->valor(linha, QStringLiteral("CODPESSOABLOQUSUARIO"))).trimmed();
    if (chave.isEmpty())
        return;
    try {
        servico_->Exclui(chave);
    } catch (const std::exception& e) {
        mostraErro(e, QStringLiteral("Erro Excluindo"));
    }
    CarregaContasUsuario(usuario);
}

QWidget* CriaContasRestritas(QWidget* parent) {
    return new TFContasrestritas(DM().Con, parent);
}
