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

#include "accounts/lancamentoscasa.h"
#include "core/ui/campos.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class CodigoComNome;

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

// What the employee and expense dialogs share: the type list, the account code boxes with the
// name beside each (one lookup: the active account of the dialog's kind, looked up again whenever
// a box is left typed over, see CodigoComNome), Enter on a code box (the account picker on a
// blank one), the preset account kept when the dialog opens, and the one save path.
class DialogoContaCasa : public DialogoLancCasa {
    Q_OBJECT
public:
    QString TipoConta;
    QComboBox* cbtipo;
    QLineEdit* ecod;
    QLineEdit* Edit1;

    // Looks up the code of box `cod` (ecod, or the expense pair's debit box) now: true when it
    // names an active account of kind TipoConta (its name shown); otherwise the warning of the
    // box, the box emptied and focused, false. A blank code only empties the name (true).
    bool localiza(QLineEdit* cod);
    bool ecodExit() { return ecod->text().trimmed().isEmpty() || localiza(ecod); }
    // A new entry: fields cleared and unlocked, the posting date, the first type, the code focused.
    void BINCLUIR() override;

protected:
    DialogoContaCasa(const QStringList& tipos, QWidget* parent);
    // A code box, its name box and the warning of a code not found.
    void ligaConta(QLineEdit* cod, QLineEdit* nome, const QString& aviso);
    void showEvent(QShowEvent* e) override;
    // After the first show has re-armed the dialog with the opener's account.
    virtual void aberto() {}
    // Enter on a code box: a blank one opens the picker, another is looked up; then `seguinte`
    // takes the focus. False when `w` is no code box.
    bool enterConta(QWidget* w, QWidget* seguinte);
    // The account boxes and the shared fields cleared (the price shown again) / unlocked or locked.
    void LIMPACAMPOS() override;
    void LEITURACAMPOS(bool ativo) override;
    // The fields every check list reads.
    DadosCasa dadosComuns() const;
    // A row of the shared fields: kind TipoConta, amounts of `d`, date, history, code and name.
    LancamentoCasa linhaCasa(const DadosCasa& d) const;
    // The save: the checks, then every shown code box looked up again when typed over or shown
    // without a name, then the rows `linhas()` builds (names as now shown), written with the
    // audit rows of each row, read again by the writer (kind TipoConta); the fields are then
    // cleared and locked.
    void gravaLinhas(const QList<VerificacaoLanc>& verificacoes, const std::function<QList<LancamentoCasa>()>& linhas);

private:
    struct Conta {
        QLineEdit* cod;
        QLineEdit* nome;
        CodigoComNome* vigia;
    };
    QList<Conta> contas_;
    bool mostrado_ = false;
};

class TFlancfuncionarios : public DialogoContaCasa {
    Q_OBJECT
public:
    explicit TFlancfuncionarios(QWidget* parent = nullptr);

    void BGRAVAR() override;
    void calculalancamento();

protected:
    bool enter(QWidget* w) override;
    bool esc(QWidget* w) override;
    void saiu(QWidget* w) override;
    void LIMPACAMPOS() override;
    void LEITURACAMPOS(bool ativo) override;
};

class TFlancDespesas : public DialogoContaCasa {
    Q_OBJECT
public:
    explicit TFlancDespesas(QWidget* parent = nullptr);
    QString Tipo4 = QStringLiteral("C");
    int LancDinheiro = 0; // the module's currency flag: 1 money, 0 gold (money after every reset)
    QLabel* Label1;
    QLabel* Label14;
    QLineEdit* ecodDebito;
    QLineEdit* enomeDebito;
    EditValor* ebruto;
    EditValor* eteor;
    QComboBox* cbtipolanc;

    void BGRAVAR() override;
    void cbtipoChange();
    void tipolanca();
    void calculalancamento();
    bool ecodDebitoExit() { return ecodDebito->text().trimmed().isEmpty() || localiza(ecodDebito); }

protected:
    void aberto() override;
    bool enter(QWidget* w) override;
    bool esc(QWidget* w) override;
    void saiu(QWidget* w) override;
    void LIMPACAMPOS() override;
    void LEITURACAMPOS(bool ativo) override;
};

// The main window's actions: "Remessa de Ouro", "Lancamento de Funcionarios" (kind "F") and
// "Lancamento de Despesas" (kind "D", TIPO4 "C").
TFlancfuncionarios* CriaLancamentoFuncionarios(QWidget* parent);
TFlancDespesas* CriaLancamentoDespesas(QWidget* parent);
void RegistraLancamentosCasa();
