#pragma once
// The dialogs of the house's own postings, thin forms over lancamentoscasa.h:
//   TFlancremessaouro  "Remessa de Ouro": gold sent out, a debit in fine gold on the company's
//                      cash account (PARAMETROS.CODCONTACAIXA);
//   TFlancfuncionarios "Lancamento de Funcionários": credits and debits on employee accounts;
//   TFlancDespesas     "Lancamento Despesas": expenses, alone or as a linked credit/debit pair.
//
//   auto* d = new TFlancfuncionarios(opener);
//   d->TipoConta = "F";                      // the kind written to TIPO3
//   d->ecod->setText("50"); d->Edit1->setText("JOAO"); // optional preset account
//   d->exec(); delete d;
//
// Keyboard: Enter moves to the next field (on an empty account code it opens the account picker;
// on the history it asks "Deseja salvar o registro ?"), Esc goes back one field and, on the first
// field that can take the focus, closes the dialog (the remittance's account is fixed and
// disabled, so there it is the date).

#include "core/ui/campos.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class GravadorContas;
struct LancamentoCasa;

// What the three dialogs share: the fields, the Enter/Esc walk, the save question, the writer.
class DialogoLancCasa : public QDialog {
    Q_OBJECT
public:
    explicit DialogoLancCasa(QWidget* parent = nullptr);

    EditData* edata;
    EditValor* evalor;
    EditValor* eouromil;
    EditValor* efino;
    QLineEdit* ehistorico;

    virtual void BINCLUIR() = 0;
    virtual void BGRAVAR() = 0;
    void BCANCELAR();

    // The last save's keys (empty when nothing was stored).
    QStringList IdsGravados;
    // Tests: the receipt printer and a failure forced after a row (see GravadorContas).
    std::function<void(const QString&)> recibo;
    std::function<void(int)> aposLinha;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    // Enter on `w` (not the history): true when handled.
    virtual bool enter(QWidget* w) { Q_UNUSED(w); return false; }
    // Esc on `w`: true when handled.
    virtual bool esc(QWidget* w) { Q_UNUSED(w); return false; }
    virtual void saiu(QWidget* w) { Q_UNUSED(w); }
    virtual void LIMPACAMPOS() = 0;
    virtual void LEITURACAMPOS(bool ativo) = 0;
    void proximo(QWidget* w, bool frente);
    // Focuses `w` as Tab (Shift+Tab) would, its text selected: what is typed replaces it.
    void foca(QWidget* w, bool frente = true);
    EditValor* numero(const QString& nome, TipoValor tipo, const QString& prefixo = {});
    // Writes through the shared writer with these dialogs' error caption; prints after the commit.
    bool grava(const QList<LancamentoCasa>& linhas, const std::function<QString(const QStringList&)>& auditoria);
    void ordem(const QList<QWidget*>& o);
    QList<QWidget*> ordem_;
    QWidget* primeiro_ = nullptr; // Esc here (or, when disabled, on the next field that can take the focus) closes
};

class TFlancremessaouro : public DialogoLancCasa {
    Q_OBJECT
public:
    explicit TFlancremessaouro(QWidget* parent = nullptr);
    QLineEdit* ecod;
    QLineEdit* nomeconta;
    EditValor* ebruto;
    EditValor* eteor;

    // Reads the cash account; false (after the warning) when none is configured.
    bool FormShow();
    void BINCLUIR() override;
    void BGRAVAR() override;
    void calculalancamento();

protected:
    void showEvent(QShowEvent* e) override;
    void saiu(QWidget* w) override;
    void LIMPACAMPOS() override;
    void LEITURACAMPOS(bool ativo) override;
};

class TFlancfuncionarios : public DialogoLancCasa {
    Q_OBJECT
public:
    explicit TFlancfuncionarios(QWidget* parent = nullptr);
    QString TipoConta = QStringLiteral("F");
    QComboBox* cbtipo;
    QLineEdit* ecod;
    QLineEdit* Edit1;

    void BINCLUIR() override;
    void BGRAVAR() override;
    void calculalancamento();
    bool ecodExit();

protected:
    void showEvent(QShowEvent* e) override;
    bool enter(QWidget* w) override;
    bool esc(QWidget* w) override;
    void saiu(QWidget* w) override;
    void LIMPACAMPOS() override;
    void LEITURACAMPOS(bool ativo) override;

private:
    bool mostrado_ = false;
};

class TFlancDespesas : public DialogoLancCasa {
    Q_OBJECT
public:
    explicit TFlancDespesas(QWidget* parent = nullptr);
    QString TipoConta = QStringLiteral("D");
    QString Tipo4 = QStringLiteral("C");
    int LancDinheiro = 0; // the module's currency flag: 1 money, 0 gold (money after every reset)
    QComboBox* cbtipo;
    QLabel* Label1;
    QLineEdit* ecod;
    QLineEdit* Edit1;
    QLabel* Label14;
    QLineEdit* ecodDebito;
    QLineEdit* enomeDebito;
    EditValor* ebruto;
    EditValor* eteor;
    QComboBox* cbtipolanc;

    void BINCLUIR() override;
    void BGRAVAR() override;
    void cbtipoChange();
    void tipolanca();
    void calculalancamento();
    bool ecodExit();
    bool ecodDebitoExit();

protected:
    void showEvent(QShowEvent* e) override;
    bool enter(QWidget* w) override;
    bool esc(QWidget* w) override;
    void saiu(QWidget* w) override;
    void LIMPACAMPOS() override;
    void LEITURACAMPOS(bool ativo) override;

private:
    bool mostrado_ = false;
};

// The main window's actions: "Remessa de Ouro", "Lancamento de Funcionarios" (kind "F") and
// "Lancamento de Despesas" (kind "D", TIPO4 "C").
TFlancfuncionarios* CriaLancamentoFuncionarios(QWidget* parent);
TFlancDespesas* CriaLancamentoDespesas(QWidget* parent);
void RegistraLancamentosCasa();
