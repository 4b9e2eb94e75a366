#pragma once
// Tfsequencias ("Sequencias"): the key counters of the session's company (SEQUENCIAS), for the
// user "ADMIN". Rows are edited in the grid (columns "Tabela" and "Código") with the navigator
// bar; each posted row is stored at once on the counters' own connection, so a rollback of the
// main transaction never undoes it.
//
// ServicoSequencias holds the checks: PROXIMO digits only (at most 12), TABELA one of the tables
// that draw keys (upper-cased), a new row's CODEMPRESA and CAMPO preset; a value below the
// largest key in use is confirmed by the user first (the screen asks).

#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

class QTableWidget;
class QToolButton;
class TDM;
namespace db {
class Transaction;
}

struct LinhaSequencia {
    QString codEmpresa;
    QString tabela;
    QString campo;
    QString proximo;
};

class ServicoSequencias {
public:
    ServicoSequencias(db::Transaction& trans, QString codEmpresa);

    QList<LinhaSequencia> lista();
    // The refusal text for the row, or empty when it may be stored.
    static QString valida(const LinhaSequencia& l);
    // The largest numeric key of the row's table in the company (0 when none).
    qint64 maiorChave(const QString& tabela);
    // Stores the row (insert when `anterior` is nullopt, else update keyed on its company and
    // table) and commits at once. A new row takes the company and CAMPO of its table. Raises
    // std::invalid_argument with the refusal text, db::Error (rolled back) for database errors.
    LinhaSequencia grava(LinhaSequencia l, const std::optional<LinhaSequencia>& anterior);
    void apaga(const LinhaSequencia& l);

private:
    void inicia();
    void desfaz() noexcept;
    db::Transaction& t_;
    QString codEmpresa_;
};

class Tfsequencias : public QDialog {
    Q_OBJECT
public:
    explicit Tfsequencias(QWidget* parent = nullptr);

    QTableWidget* grade;
    QList<QToolButton*> navegador; // the ten buttons, hints "Primeiro" ... "Atualizar"

    // The navigator's actions.
    void primeiro();
    void anterior();
    void proximo();
    void ultimo();
    void novo();
    void apagar();
    void editar();
    // Posts the row being edited; false when refused or failed (the row stays in edit).
    bool salvar();
    void cancelar();
    void atualizar();
    bool emEdicao() const { return linhaEditada_ >= 0; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void carrega();
    void vaiPara(int linha);

    std::unique_ptr<ServicoSequencias> servico_;
    QList<LinhaSequencia> linhas_;
    int linhaEditada_ = -1;
    bool nova_ = false;
    bool carregando_ = false;
};

// Plugs actK005 into the main window (refused to every user but "ADMIN").
void RegistraSequencias();
