/*
 * The user register screen, built on TFCadastro with a ServicoUsuarios service. It adds user,
 * password, last access, active and audit fields bound to record columns, and a tree of menu
 * rights held in acessos_ and drawn by ListarMenu. Toggling one right, setting all of them or
 * copying another user's rights first starts editing, then changes acessos_ in memory. valida
 * hands the typed password and acessos_ to the service for the save. The ADMIN user is refused for
 * editing and deletion.
 */
#include "shell/uoperador.h"

#include "core/senhas.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"
#include "shell/upesqoperador.h"
#include "shell/utrocasenha.h"

#include <QAction>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Draws a 16x16 icon: a check mark when liberado, a cross otherwise, on a transparent background.
QIcon iconeMarca(bool liberado) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(liberado ? QColor(0x1E, 0x8E, 0x3E) : QColor(0xC6, 0x28, 0x28), 2.5));
    if (liberado) {
        g.drawLine(QPointF(3, 8.5), QPointF(6.5, 12));
        g.drawLine(QPointF(6.5, 12), QPointF(13, 4));
    } else {
        g.drawLine(QPointF(4, 4), QPointF(12, 12));
        g.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return QIcon(p);
}

} // namespace

TFOperador::TFOperador(QWidget* parent)
    : TFCadastro(u"Usuários"_s, std::make_unique<ServicoUsuarios>(DM(), sessao()), parent) {
    setObjectName(u"FOperador"_s);
    navegador->hide();
    lblCodigo->setText(u"Codigo"_s);
    textoNomeObrigatorio = u"Usuario e um campo obrigatório"_s;
    campoOrdem = u"USUARIO"_s;

    eusuario = new QLineEdit(tab_cadastro);
    eusuario->setObjectName(u"eusuario"_s);
    eusuario->setMaxLength(20);
    esenha = new QLineEdit(tab_cadastro);
    esenha->setObjectName(u"esenha"_s);
    esenha->setEchoMode(QLineEdit::Password);
    esenha->setMaxLength(50);
    dtacesso = new EditData(tab_cadastro);
    dtacesso->setObjectName(u"dtacesso"_s);
    dtacesso->setEnabled(false);
    dtacesso->setMaximumWidth(140);
    cbativo = new CaixaCodigo(u"Ativo ?"_s, u"S"_s, u"N"_s, tab_cadastro);
    cbativo->setObjectName(u"cbativo"_s);
    cbauditoria = new CaixaCodigo(u"Auditoria ?"_s, u"S"_s, u"N"_s, tab_cadastro);
    cbauditoria->setObjectName(u"cbauditoria"_s);
    formulario->addRow(u"Usuário"_s, eusuario);
    formulario->addRow(u"Senha"_s, esenha);
    formulario->addRow(u"Ultimo acesso"_s, dtacesso);
    formulario->addRow(QString(), cbativo);
    formulario->addRow(QString(), cbauditoria);
    // The password field is not bound, so a stored password is never loaded into it; it is read
    // only when saving.
    vinculo->liga(u"USUARIO"_s, eusuario);
    vinculo->liga(u"ATIVO"_s, cbativo);
    vinculo->liga(u"AUDITORIA"_s, cbauditoria);
    vinculo->liga(u"DT_ULTIMO_ACESSO"_s, dtacesso);

    trvacessos = new QTreeWidget(tab_cadastro);
    trvacessos->setObjectName(u"trvacessos"_s);
    trvacessos->setHeaderHidden(true);
    trvacessos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trvacessos->setContextMenuPolicy(Qt::CustomContextMenu);
    corpoCadastro->addWidget(new QLabel(u"Acessos (duplo clique ou espaço libera / bloqueia)"_s, tab_cadastro));
    corpoCadastro->addWidget(trvacessos, 1);
    MenuTr = new QMenu(trvacessos);
    MenuTr->setObjectName(u"MenuTr"_s);
    MenuItem1 = MenuTr->addAction(u"Liberar tudo"_s);
    MenuItem2 = MenuTr->addAction(u"Bloquear tudo"_s);
    MenuItem11 = MenuTr->addAction(u"Copiar acessos"_s);
    connect(MenuItem1, &QAction::triggered, this, Protege([this] { MenuItem1Click(); }));
    connect(MenuItem2, &QAction::triggered, this, Protege([this] { MenuItem2Click(); }));
    connect(MenuItem11, &QAction::triggered, this, Protege([this] { MenuItem11Click(); }));
    connect(trvacessos, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { MenuTr->popup(trvacessos->viewport()->mapToGlobal(p)); });
    connect(trvacessos, &QTreeWidget::itemDoubleClicked, this,
            Protege([this](QTreeWidgetItem* i, int) { trvacessosDblClick(i); }));
    // Space toggles the current right like a double click, but only while the tree itself has
    // focus.
    auto* espaco = new QShortcut(QKeySequence(Qt::Key_Space), trvacessos);
    espaco->setContext(Qt::WidgetShortcut);
    connect(espaco, &QShortcut::activated, this, Protege([this] { trvacessosDblClick(trvacessos->currentItem()); }));
    // Opens the menu under the current item, or at the viewport's top-left when there is no item
    // and the rectangle is invalid.
    auto* menuTecla = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), trvacessos);
    menuTecla->setContext(Qt::WidgetShortcut);
    connect(menuTecla, &QShortcut::activated, this, [this] {
        const QRect r = trvacessos->visualItemRect(trvacessos->currentItem());
        MenuTr->popup(trvacessos->viewport()->mapToGlobal(r.isValid() ? r.bottomLeft() : QPoint(0, 0)));
    });

    // Typing a password starts editing as typing in any bound field does.
    connect(esenha, &QLineEdit::textEdited, this, Protege([this] {
                // Only while browsing a loaded record on the register tab. If iniciaEdicao
                // refuses, the state stays Navegando and the typed text is cleared, so a password
                // typed there is not kept.
                if (estado() == Estado::Navegando && paginas->currentWidget() == tab_cadastro && !registro().isEmpty()) {
                    iniciaEdicao();
                    if (estado() == Estado::Navegando)
                        esenha->clear();
                }
            }));
    eusuario->installEventFilter(this);

    defineColunas({ColunaGrade(u"CODUSUARIO"_s, u"Código"_s, 88, {}, Qt::AlignRight | Qt::AlignVCenter),
                   ColunaGrade(u"USUARIO"_s, u"Usuário"_s, 750)});
}

// Valid because the constructor hands TFCadastro a ServicoUsuarios.
ServicoUsuarios& TFOperador::usuarios() {
    return static_cast<ServicoUsuarios&>(servico());
}

// A new user starts with the session's company, no code or name, active "S" and audit "N".
void TFOperador::valoresNovos(Registro& r) {
    r.define(u"CODEMPRESA"_s, sessao().CodEmpresa);
    r.define(u"CODUSUARIO"_s, db::Value{});
    r.define(u"USUARIO"_s, db::Value{});
    r.define(u"ATIVO"_s, u"S"_s);
    r.define(u"AUDITORIA"_s, u"N"_s);
}

void TFOperador::aoMostrar() {
    DBEdit1->setReadOnly(true);
    esenha->clear();
    // While inserting, an empty record is used, so the placeholder stays blank and the rights load
    // for an empty user code in the session company.
    const Registro& r = estado() == Estado::Incluindo ? Registro() : registro();
    // Only a stored password can be kept by leaving the field blank; a new user, or one without a
    // password, must be given one.
    esenha->setPlaceholderText(r.texto(u"SENHA"_s).isEmpty() ? QString()
                                                             : u"(em branco: mantém a senha atual)"_s);
    ListarMenu(true, r.texto(u"CODUSUARIO"_s), r.isEmpty() ? sessao().CodEmpresa : r.texto(u"CODEMPRESA"_s));
}

bool TFOperador::permiteEdicao() {
    // The check applies only when editing starts from browsing the ADMIN record.
    if (estado() == Estado::Navegando && ServicoUsuarios::ehAdmin(registro())) {
        atencao(u"Usuário ADMIN não pode ser alterado"_s);
        return false;
    }
    return true;
}

// Checks that the user name is unique. The check is skipped on reentry, on an empty name, or when
// an edit left the name unchanged. The comparison is case-sensitive, so "Ana" to "ANA" counts as a
// change.
bool TFOperador::eusuarioExit() {
    const QString nome = eusuario->text().trimmed();
    if (checandoNome_ || nome.isEmpty())
        return true;
    const bool novo = estado() == Estado::Incluindo;
    const bool mudou = estado() == Estado::Editando &&
                       nome.compare(registro().texto(u"USUARIO"_s).trimmed(), Qt::CaseSensitive) != 0;
    if (!novo && !mudou)
        return true;
    checandoNome_ = true;
    bool livre = true;
    try {
        // For an edit, the record's company and code go to contaNome along with the name; a new
        // user passes empty strings.
        livre = usuarios().contaNome(nome, novo ? QString() : registro().texto(u"CODEMPRESA"_s),
                                     novo ? QString() : registro().texto(u"CODUSUARIO"_s)) == 0;
        if (!livre) {
            atencao(u"Usuário já cadastro"_s);
            eusuario->setFocus();
        }
    } catch (...) {
        // The guard is reset before rethrowing, so a failed check does not block later ones.
        checandoNome_ = false;
        throw;
    }
    checandoNome_ = false;
    return livre;
}

bool TFOperador::valida(Registro& r) {
    if (EstaVazio(r.texto(u"USUARIO"_s))) {
        atencao(u"Usuario e um campo obrigatório"_s);
        eusuario->setFocus();
        return false;
    }
    // A password is required only for a new user; a blank one while editing keeps the stored one.
    if (estado() == Estado::Incluindo && EstaVazio(esenha->text())) {
        atencao(u"Senha e um campo obrigatório"_s);
        esenha->setFocus();
        return false;
    }
    if (!eusuarioExit())
        return false;
    // The typed password and a pointer to the member acessos_ are handed to the service for the
    // save that follows.
    usuarios().senhaDigitada = esenha->text();
    usuarios().acessos = &acessos_;
    return true;
}

void TFOperador::exclui() {
    if (ServicoUsuarios::ehAdmin(registro())) {
        atencao(u"Usuário ADMIN não pode ser excluído"_s);
        return;
    }
    // The code is taken before deleting, since the record is cleared afterwards and the code is
    // still needed for the message and the new search.
    const QString codigo = registro().texto(u"CODUSUARIO"_s);
    try {
        avisaExclusao(usuarios().apaga(registro()), codigo);
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        QString texto = QString::fromUtf8(e.what());
        if (const auto* d = dynamic_cast<const db::Error*>(&e))
            texto = d->message();
        MsgAtencao(texto, u"Erro Excluindo"_s);
        return;
    }
    aplicaRegistroVazio();
    consulta(codigo);
    mostraPesquisa();
    epesquisa->setFocus();
}

// With recarrega, rights are loaded for the given user and company on the main transaction,
// started if needed. Without it, the tree is only redrawn from acessos_, as after in-memory
// changes. Folders carry RoleImagem 2; leaves carry 1 or 0 and their menu in RoleMenu.
void TFOperador::ListarMenu(bool recarrega, const QString& codUsuario, const QString& codEmpresa) {
    if (recarrega) {
        db::Transaction& t = DM().trans();
        if (!t.isActive())
            t.start();
        acessos_.carrega(t, codEmpresa, codUsuario);
    }
    trvacessos->clear();
    const QIcon pasta = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon liberado = iconeMarca(true);
    const QIcon bloqueado = iconeMarca(false);
    // Held in a std::function so the lambda can call itself for each folder's children.
    const std::function<void(QTreeWidgetItem*, const QList<NoAcesso>&)> adiciona =
        [&](QTreeWidgetItem* pai, const QList<NoAcesso>& nos) {
            for (const NoAcesso& n : nos) {
                auto* i = pai ? new QTreeWidgetItem(pai) : new QTreeWidgetItem(trvacessos);
                i->setText(0, n.titulo);
                if (n.pasta()) {
                    i->setIcon(0, pasta);
                    i->setData(0, RoleImagem, 2);
                    adiciona(i, n.filhos);
                } else {
                    // "S" marks a granted right; any other value is drawn as blocked.
                    const bool s = acessos_.acesso(n.menu) == u"S";
                    i->setIcon(0, s ? liberado : bloqueado);
                    i->setData(0, RoleImagem, s ? 1 : 0);
                    i->setData(0, RoleMenu, n.menu);
                }
            }
        };
    adiciona(nullptr, ArvoreAcessos());
    trvacessos->expandAll();
}

void TFOperador::trvacessosDblClick(QTreeWidgetItem* item) {
    // Folders have no RoleMenu and are ignored, as is a missing item.
    if (!item || item->data(0, RoleMenu).toString().isEmpty())
        return;
    // Without a loaded record, only a user being inserted can have rights toggled.
    if (registro().isEmpty() && estado() != Estado::Incluindo)
        return;
    iniciaEdicao();
    if (estado() == Estado::Navegando)
        return; // refused
    const QString novo = acessos_.alterna(item->data(0, RoleMenu).toString());
    // An empty result from alterna means the menu could not be toggled, which is reported as a
    // configuration error.
    if (novo.isEmpty()) {
        atencao(u"Existe um erro de configuração contate o administrador do sistema"_s);
        return;
    }
    const bool s = novo == u"S";
    item->setIcon(0, iconeMarca(s));
    item->setData(0, RoleImagem, s ? 1 : 0);
}

void TFOperador::defineTodos(const QString& acesso) {
    // Setting all rights is refused for an unsaved user, unlike toggling one or copying.
    if (estado() == Estado::Incluindo) {
        atencao(u"Usuário precisa estar gravado para executar esta operação"_s);
        return;
    }
    if (registro().isEmpty())
        return;
    iniciaEdicao();
    if (estado() == Estado::Navegando)
        return;
    acessos_.defineTodos(acesso);
    ListarMenu(false, {}, {});
}

void TFOperador::MenuItem1Click() {
    defineTodos(u"S"_s);
}

void TFOperador::MenuItem2Click() {
    defineTodos(u"N"_s);
}

// Copying is allowed for a user being inserted too. Editing is started only from browsing, and a
// refusal stops the copy.
void TFOperador::MenuItem11Click() {
    if (registro().isEmpty() && estado() != Estado::Incluindo)
        return;
    if (estado() == Estado::Navegando) {
        iniciaEdicao();
        if (estado() == Estado::Navegando)
            return;
    }
    if (!PesquisaOperador())
        return;
    const Sessao& s = sessao();
    // The chosen user's rights, held for the user being edited: saving writes them under its code.
    db::Transaction& t = DM().trans();
    if (!t.isActive())
        t.start();
    // The chosen user's company and code come from the session fields filled by the picker.
    acessos_.copia(t, s.PesqCodEmpresa, s.PesqCodUsuario);
    ListarMenu(false, {}, {});
}

bool TFOperador::eventFilter(QObject* o, QEvent* e) {
    // Leaving the user field checks the name in any state but browsing. Returning false lets the
    // focus change go on as usual.
    if (o == eusuario && e->type() == QEvent::FocusOut && estado() != Estado::Navegando) {
        Protege([this] { eusuarioExit(); })();
        return false;
    }
    return TFCadastro::eventFilter(o, e);
}

void RegistraTelasUsuarios() {
    // Registers actC002 for this screen and actK002 for the password change screen.
    TFprincipal::registraTela(u"actC002"_s, [](TFprincipal& p) { return new TFOperador(&p); });
    TFprincipal::registraTela(u"actK002"_s, [](TFprincipal& p) -> QWidget* { return new Tftrocasenha(&p); });
}
