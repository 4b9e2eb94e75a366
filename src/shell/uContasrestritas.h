#pragma once
// TFContasrestritas ("Contas Restritas", action actK013): per user of the company, the accounts that
// user may not use. The user grid on the left (typing in "Buscar Usuário" moves to the first user
// whose name begins with the text, in any case); on the right the chosen user's restrictions and the
// lookup frame "Buscar Conta", which offers only the company's accounts not yet restricted for that
// user. Picking an account restricts it at once; the grid's popup "Excluir" removes one. Each change
// is committed as it is made (ServicoContasRestritas); failures are shown, the lists stay as they were.

#include "core/db/database.h"

#include <QDialog>
#include <memory>

class MemDataSet;
class QAction;
class QLineEdit;
class QMenu;
class TGradeDados;
class Tfrmpadraolookup;
class ServicoContasRestritas;

class TFContasrestritas : public QDialog {
    Q_OBJECT

public:
    // Works on `con` (the program's DM().Con) for the session's company.
    explicit TFContasrestritas(db::Connection& con, QWidget* parent = nullptr);
    ~TFContasrestritas() override;

    void FormShow();
    void edtFiltroChange();
    void qrUsuarioAfterScroll();
    void MenuItem1Click();
    void CarregaContasUsuario(const QString& codUsuario);
    // The chosen user's code (the current row of the user grid); empty when none.
    QString UsuarioEscolhido() const;

    QLineEdit* edtFiltro = nullptr;
    TGradeDados* RxDBGrid1 = nullptr;
    TGradeDados* RxDBGrid2 = nullptr;
    Tfrmpadraolookup* frmpadraolookup1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MenuItem1 = nullptr;
    MemDataSet* qrUsuario = nullptr;
    MemDataSet* qrContas = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ContaSelecionada(const QString& codigo);
    void mostraErro(const std::exception& e, const QString& titulo);

    db::Connection& con_;
    std::unique_ptr<ServicoContasRestritas> servico_;
    std::unique_ptr<db::Transaction> leitura_; // the lookup frame's searches
    bool mostrado_ = false;
};

// The action's screen on DM().Con.
QWidget* CriaContasRestritas(QWidget* parent);
