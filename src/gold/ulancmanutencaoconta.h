#pragma once
// TFLancManutencaoConta ("Manutenção de conta"): moves one posting to another account. Opened by
// the gold-entry file's "Editar Conta" with the posting's key and the file's refresh; one move per
// opening. The move itself is MoveLancamentoConta's (manutencaoconta.h): it runs only for an account
// found or picked, never for a typed code that names none, and only on the posting as this dialog
// read it. Refused because the posting was deleted or reversed meanwhile, the dialog closes and
// the file is read again; moved at another workstation, "Conta atual" and the file show where it
// is now and the dialog stays open.
//
// Keyboard: Enter on "&Executar" runs it, elsewhere moves on; Esc on the current account closes the
// dialog, elsewhere goes back.

#include "core/auditoria.h"
#include "core/buscapessoa.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QToolButton;

class TFLancManutencaoConta : public QDialog {
    Q_OBJECT
public:
    explicit TFLancManutencaoConta(QWidget* parent = nullptr);

    // ---- Set by the opener
    QString IdContaManutencao;
    std::function<void()> OnAtualiza;
    QString TipoPessoa; // kind filter of the lookups; empty: any kind

    QLineEdit* ecod1;
    QLineEdit* edNome1;
    QLineEdit* ecod2;
    QLineEdit* edNome2;
    QToolButton* btnLocContraPartida1;
    QToolButton* btnLocContraPartida2;
    QPushButton* bExecutar;
    QPushButton* BSAIR;

    // The account of `codigo` (the picker when blank or not found); DialogoConfirmado tells whether
    // one was found or picked.
    TRetPessoa LocalizaConta(const QString& codigo);
    void ecod2Exit();
    void btnLocContraPartida2Click();
    // True when moved (the dialog then closes and the opener refreshes).
    bool bExecutarClick();

    const TRetPessoa& contaNova() const { return nova_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void escolhe(const TRetPessoa& p);
    // Reads the posting (its account and reversal flag, what the move compares) into the current
    // account's boxes.
    void leLancamento();
    TRetPessoa nova_;
    Registro lido_;
    bool mostrado_ = false;
};
