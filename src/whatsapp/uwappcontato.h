#pragma once
// TFwappcontato ("Contatos WhatsApp"): the contact register of the main window and the contact
// picker of every WhatsApp send. The user searches, ticks contacts and closes with "Enviar" (the
// only way to close with OK); the ticked ids come back from ContatosSelecionados in the order they
// were first ticked, and ticks survive new searches while the window is open.
//
// Adding, editing and deleting contacts ("Novo", the grid's popup "Editar" / "Excluir") are offered
// only when the window is made with `permiteManutencao`: the register opened by its own action
// always, the picker of a report send only for users who may open the register. Otherwise the
// controls stay visible, disabled, with a tooltip saying why.
//
// The search runs on the connection given, each on a short read-only transaction; saving and
// deleting commit on transactions of their own, so the picker never touches the work a screen has
// pending in the main transaction.

#include "core/db/database.h"
#include "core/ufuncoes.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <functional>

class MemDataSet;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class TFwappcontatoIncluir;
class TGradeDados;

class TFwappcontato : public QDialog {
    Q_OBJECT

public:
    TFwappcontato(db::Connection& con, bool permiteManutencao, QWidget* parent = nullptr);
    ~TFwappcontato() override;

    // The ids whose mark is "S", in the order of the marks list.
    TArrayStr ContatosSelecionados() const;
    bool PermiteManutencao() const { return permiteManutencao_; }

    // Runs the search with the box's text (upper-cased) and marks the ticked rows.
    void PesquisaContatos();
    // Flips the tick of the grid's current row.
    void AlternaMarca();
    // Sets `id`'s mark ("S" when `marcado`), adding the pair the first time the id is ticked.
    void MarcaContato(const QString& id, bool marcado);

    // The contact dialog is shown through this (tests replace it); true when it closed with OK.
    std::function<bool(TFwappcontatoIncluir&)> ExecutaEditor;

    // Maintenance (nothing without the right; Editar and Excluir only with rows).
    void Novo();
    void Editar();
    void Excluir();

    MemDataSet* Bfd = nullptr;
    TGradeDados* RxDBGrid1 = nullptr;
    QLineEdit* edtFiltro = nullptr;
    QToolButton* Image2 = nullptr; // the magnifier: search at once
    QLabel* lbMarcados = nullptr;
    QPushButton* btnNovo = nullptr;
    QPushButton* btnEnviar = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* actEditar = nullptr;
    QAction* actExcluir = nullptr;
    QTimer* Timer1 = nullptr;
    QList<QPair<QString, QString>> Marcas; // (contact id, "S"/"N"), in the order first ticked

public slots:
    void btnEnviarClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Timer1Timer();
    void pesquisaImediata();
    bool pesquisa(const QString& texto);
    void atualizaMarcados();
    void vaiParaId(const QString& id);
    QString idDaLinha(int linha) const;
    bool editaContato(int tag, int id, const QString& nome, const QString& apelido, const QString& telefone);

    db::Connection& con_;
    bool permiteManutencao_;
    QString ultimaBusca_;
    int contador_ = 0;
    bool listaInteira_ = false;
    bool carregando_ = false;
};

// The contact register of the main window's action "Contatos WhatsApp", on the program's database.
void AbreContatosWhatsApp(QWidget* parent = nullptr);
