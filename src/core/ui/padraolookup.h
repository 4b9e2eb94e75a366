#pragma once
// Tfrmpadraolookup: the lookup frame. An upper-case box with a search button picks one row of a table
// by typing: Enter (or the button) searches with the box's text; one hit is taken at once, several
// open the popup list TformLookUp under the box, none clears the box. The chosen row's code and
// description stay in Codigo and Descricao and the box shows "code - description".
//
// How to use it (a screen that picks accounts):
//
//   frame->SetConexao(DM().trans());
//   frame->Tabela = "pessoas"; frame->CampoCodigo = "codpessoa"; frame->CampoDescricao = "conta";
//   frame->OnMontaSQL = [](QStringList& linhas, ParametrosSQL& p) {    // optional: own select
//       linhas << "select codpessoa, nome as conta from pessoas where codempresa = :CODEMPRESA";
//       p.append({"CODEMPRESA", sessao().CodEmpresa});                 // the owner binds its values
//   };
//   frame->OnSelecionado = [](const QString& codigo, const MemDataSet& rows, int row) { ... };
//   frame->OnConfiguraGrid = [](QList<ColunaGrade>& colunas) { ... }; // optional: popup columns
//
// The search condition is built by Tdmbuscaregistro (udmbuscaregistro.h); every typed value is bound.
// Without search fields of its own the frame searches the code column as an integer and the
// description column as text. Database errors of a search reach the caller of Pesquisa (from the
// keyboard: shown with MsgAtencao "Erro pesquisando", nothing chosen).

#include "core/memdataset.h"
#include "core/udmbuscaregistro.h"
#include "core/ui/modelotabela.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <functional>

class QLabel;
class QToolButton;
class TGradeDados;
class Tfrmpadraolookup;

// A text box that takes what is typed in capitals (the lookup box, search boxes of upper-case names).
class TEditMaiusculo : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// The popup list: a border-less Qt::Popup holding the grid "FGridConsulta" over the frame's rows.
// Enter or a double click takes the current row and closes it; Esc closes it and gives the focus back
// to the box; a click elsewhere closes it.
class TformLookUp : public QFrame {
    Q_OBJECT

public:
    TformLookUp(Tfrmpadraolookup& frame, MemDataSet& dados, const QList<ColunaGrade>& colunas);

    TGradeDados* GridConsulta() const { return grade_; }
    QLineEdit* Edit() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    Tfrmpadraolookup& frame_;
    TGradeDados* grade_;
};

class Tfrmpadraolookup : public QFrame {
    Q_OBJECT

public:
    explicit Tfrmpadraolookup(QWidget* parent = nullptr);
    ~Tfrmpadraolookup() override;

    QString Tabela;
    QString CampoCodigo;
    QString CampoDescricao;
    QString CondicaoFixa;
    bool MostraCodigo = true;
    QString Codigo;
    QString Descricao;
    bool Selecionado = false; // a row was taken; cleared when the box gets the focus

    // The searches run on `t` (a read, nothing committed). Nothing happens for the same transaction.
    void SetConexao(db::Transaction& t);
    db::Transaction* Conexao() const { return trans_; }

    std::function<void(QStringList& linhas, ParametrosSQL& parametros)> OnMontaSQL;
    std::function<void(const QString& codigo, const MemDataSet& dados, int linha)> OnSelecionado;
    std::function<void(QList<ColunaGrade>& colunas)> OnConfiguraGrid;

    // The builder (search fields, zero filling, code length).
    Tdmbuscaregistro& dmBusca() { return busca_; }
    // The rows of the last search (qrPesquisa).
    MemDataSet& qrPesquisa() { return dados_; }
    // The statement lines handed to OnMontaSQL and the owner's values.
    const QStringList& LinhasSQL() const { return linhas_; }

    // Searches `texto` (blank: "*") and takes the row or opens the popup. Database errors are raised.
    void Pesquisa(const QString& texto);
    // Takes visible row `linha` of qrPesquisa (-1: none) and fires OnSelecionado.
    void SelecionaLinha(int linha);
    // Clears the chosen row and the box (no event).
    void Limpa();
    // What the box shows for the chosen row.
    QString TextoExibido() const;

    TformLookUp* Popup() const { return popup_; }
    void FechaPopup(bool devolveFoco);
    // The popup's width: the box's, at least 360, or the visible columns' widths + 20 when larger.
    static int LarguraPopup(int larguraCaixa, const QList<ColunaGrade>& colunas);

    QLabel* lblDescricao = nullptr;
    QFrame* Shape1 = nullptr;
    QLineEdit* edtDescricao = nullptr;
    QToolButton* Image2 = nullptr;

protected:
    virtual void DoMontaSQL();
    virtual void DoConfiguraGrid();
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void edtDescricaoKeyPress();
    void edtDescricaoButtonClick();
    void edtDescricaoChange();
    void pesquisaTeclado(const QString& texto);

    Tdmbuscaregistro busca_;
    MemDataSet dados_;
    db::Transaction* trans_ = nullptr;
    QStringList linhas_;
    ParametrosSQL parametros_;
    QList<ColunaGrade> colunas_;
    QPointer<TformLookUp> popup_;
    bool tomando_ = false;
};
