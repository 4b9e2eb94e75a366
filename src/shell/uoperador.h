#pragma once
// TFOperador ("Usuários"): the users register on the register kit, with the rights tree
// trvacessos. Action actC002.
//
// The tree holds every action a right governs (see ArvoreAcessos); a node's picture is 2 for a
// folder, 1 for a granted action, 0 for a refused one (kept in RoleImagem). A double click (or
// Space) on an action flips its right; the popup MenuTr grants or refuses all, or copies the
// rights of another user (the user search). Only "Gravar" writes the rights, always under the
// code of the user being saved.
//
// The password field esenha is not bound to the stored value: empty on an edit keeps the stored
// password, a new user needs one, and the save stores its hash.

#include "shell/operadores.h"
#include "shell/ucadastro.h"

class CaixaCodigo;
class EditData;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class TFOperador : public TFCadastro {
    Q_OBJECT
public:
    static constexpr int RoleMenu = Qt::UserRole;
    static constexpr int RoleImagem = Qt::UserRole + 1;

    explicit TFOperador(QWidget* parent = nullptr);

    QLineEdit* eusuario;
    QLineEdit* esenha;
    EditData* dtacesso;
    CaixaCodigo* cbativo;
    CaixaCodigo* cbauditoria;
    QTreeWidget* trvacessos;
    QMenu* MenuTr;
    QAction* MenuItem1;  // "Liberar tudo"
    QAction* MenuItem2;  // "Bloquear tudo"
    QAction* MenuItem11; // "Copiar acessos"

    const AcessosUsuario& acessos() const { return acessos_; }

    // Rebuilds the tree, re-reading the user's rights rows first when `recarrega`.
    void ListarMenu(bool recarrega, const QString& codUsuario, const QString& codEmpresa);
    void trvacessosDblClick(QTreeWidgetItem* item);
    void MenuItem1Click();  // Liberar tudo
    void MenuItem2Click();  // Bloquear tudo
    void MenuItem11Click(); // Copiar acessos

protected:
    void valoresNovos(Registro& r) override;
    bool valida(Registro& r) override;
    void exclui() override;
    void aoMostrar() override;
    bool permiteEdicao() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    ServicoUsuarios& usuarios();
    void defineTodos(const QString& acesso);
    bool eusuarioExit();

    AcessosUsuario acessos_;
    bool checandoNome_ = false;
};

// Plugs the users register (actC002) and the password change (actK002) into the main window.
void RegistraTelasUsuarios();
