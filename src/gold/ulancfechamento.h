#pragma once
// TFlancFechamento ("Lancamento Fechamentos"): the closing postings of a gold account, opened by
// the gold-entry file's "Fechamento", which prepares it (PreparaFichaOuro) and hands it its
// refresh. The rules are lancfechamento.h's; the arithmetic the posting dialog's under its closing
// variant. The dialog stays open after a save for the next closing; Esc on the account closes it.
//
// Keyboard: Enter moves to the next field (on an empty account code it opens the account picker;
// on the history it asks "Deseja salvar o registro ?"), Esc goes back one field.

#include "core/ui/campos.h"
#include "gold/lancfechamento.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

class TFlancFechamento : public QDialog {
    Q_OBJECT
public:
    explicit TFlancFechamento(QWidget* parent = nullptr);
    ~TFlancFechamento() override;

    // ---- Set by the opener
    std::function<void()> OnAtualiza;
    QString OperacaoLanc = QStringLiteral("F");
    // The gold-entry file's preparation: "Debito", money only, gross weight and purity hidden, the
    // account copied with the history "FECHAMENTO" and the focus on the value when a code is given.
    void PreparaFichaOuro(const QString& codigo, const QString& nome);

    QComboBox* cbtipo;
    QComboBox* cbtipolanc;
    QLineEdit* ecod;
    QLineEdit* edNome;
    EditData* edata;
    EditValor* evalor;
    EditValor* ebruto;
    EditValor* eteor;
    EditValor* eouromil;
    EditValor* efino;
    QLineEdit* ehistorico;
    QLabel* lbvalor;
    QLabel* lbbruto;
    QLabel* lbteor;

    void Incluir();
    void Cancelar();
    void LimpaCampos();
    void CalculaLancamento(int modo);
    // Checks and writes one closing; true when stored.
    bool Gravar();
    void cbtipolancExit();
    // The account lookup of leaving the code (filter "O"); false when not found.
    bool LocalizaConta();

    int LancDinheiro = 1;
    Decimal UltimoMil;
    QString UltimoIdGravado;
    // Tests: the receipt printer and a failure forced after the row (see GravadorContas).
    std::function<void(const QString&)> recibo;
    std::function<void(int)> aposLinha;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void focoMudou(QWidget* antes, QWidget* agora);
    void saidaNumero(EditValor* campo, QWidget* para);
    ValoresLancamento valores() const;
    LancamentoFechamento lancamento() const;
    void proximo(QWidget* w, bool frente);
    // The field before `w` in the walk that can take the focus (nullptr: `w` is the first).
    QWidget* anterior(QWidget* w) const;
    QList<QWidget*> ordem_;
    QString historicoInicial_;
    bool mostrado_ = false;
};
