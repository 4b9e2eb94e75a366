#pragma once
// TFanalize, the assay screen ("Analise de Ouro"): the purchase counter, run from the keyboard.
// The operator weighs a parcel in air and in water; the screen works out purity, fine gold, price
// per gram and the amount to pay (FluxoAnalise), saves one ANALIZEOURO row (GravadorAnalise) and
// prints its ticket.
//
// Keys: Enter walks to the next field, Esc back; F2 save, F3 clear, F4 close, F5 reprint, F6 print
// (a consultation when the company uses them), F7 the day's buying price, F8 the administrator
// menu; Tab is swallowed.
//
// Also here: TFAnaliseValorPago (the amount actually paid), TFSenhaAdmin (the supervisor prompt,
// checked against the installation's recovery code) and TFAnaliseMenu (the administrator menu).

#include "gold/calculoanalise.h"
#include "gold/gravaanalise.h"

#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class EditValor;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class TFprincipal;

// The amount actually paid ("Valor pago").
class TFAnaliseValorPago : public QDialog {
    Q_OBJECT
public:
    explicit TFAnaliseValorPago(QWidget* parent = nullptr);
    EditValor* edtValorPago;
    QPushButton* bGravar;
    QPushButton* bCancelar;
    void bGravarClick();

    // Shows the dialog preset with `valor`; the typed value on "Gravar", nullopt on "Cancelar".
    static std::optional<Decimal> Pergunta(QWidget* dono, const Decimal& valor);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

// The supervisor prompt: the installation's recovery code (each use audited).
class TFSenhaAdmin : public QDialog {
    Q_OBJECT
public:
    explicit TFSenhaAdmin(QWidget* parent = nullptr);
    QLineEdit* esenha;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

// The administrator menu of the assay screen.
class TFAnaliseMenu : public QDialog {
    Q_OBJECT
public:
    // `executa` runs one main-window action by name as for "ADMIN".
    TFAnaliseMenu(std::function<void(const QString&)> executa, QWidget* parent = nullptr);
    QList<QPushButton*> botoes;
};

class TFanalize : public QDialog {
    Q_OBJECT
public:
    // `principal`: the main window whose actions F5, F7 and F8 use (nullptr: none of them).
    explicit TFanalize(TFprincipal* principal, QWidget* parent = nullptr);
    ~TFanalize() override;

    QComboBox* cbgarimpo;
    QComboBox* cbnome;
    EditValor* eouromil;
    EditValor* epesosolido;
    EditValor* epesoliquido;
    EditValor* epesoreal;
    EditValor* eteor;
    EditValor* egrama;
    EditValor* efino;
    EditValor* etotal;
    EditValor* eTotalInformado;
    QLabel* lTotal;
    QLabel* loperador;
    QLabel* lblEmpresa;
    QLabel* lblCotacao;
    QLabel* logoempresa;
    QMenu* PopupMenu1;
    QAction* MenuItem1; // "Expandir Imagem"
    QAction* MenuItem2; // "Limpar Imagem"
    QAction* MenuItem3; // "Selecionar Imagem"
    QPushButton* bGravar;
    QPushButton* bCancelar;
    QPushButton* bReimprimir;
    QPushButton* bImprimir;
    QPushButton* bSair;

    // The walk and its values (the screen shows them).
    FluxoAnalise& fluxo() { return fluxo_; }
    GravadorAnalise& gravador() { return *gravador_; }

    // Who may use an action, and running one (from the main window unless replaced).
    std::function<bool(const QString&)> direito;
    std::function<void(const QString&)> executaAcao;
    std::function<void(const QString&)> executaComoAdmin;
    // The paid-value question (the dialog unless replaced).
    std::function<std::optional<Decimal>(const Decimal&)> pedeValorPago;

    void cancelartudo();
    void bGravarClick();
    void bImprimirClick();
    void bReimprimirClick();
    void lblCotacaoClick();
    void GravarTicket(const QString& estado);
    void MenuItem1Click();
    void MenuItem2Click();
    void MenuItem3Click();
    void AdministradorF8();

    // The field of the walk a widget is, and back.
    CampoAnalise campoDe(const QWidget* w) const;
    QWidget* widgetDe(CampoAnalise c) const;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormShow();
    bool teclaDoFormulario(QKeyEvent* e);
    void configura();
    void mostra(bool incluiFocado);
    void aplica(const RespostaAnalise& r);
    void editado(CampoAnalise c);
    void focoMudou(QWidget* antes, QWidget* agora);
    void carregaImagem();
    EditValor* editDe(CampoAnalise c) const;

    TFprincipal* principal_;
    FluxoAnalise fluxo_;
    std::unique_ptr<GravadorAnalise> gravador_;
    bool mostrando_ = false;
    bool tratandoFoco_ = false;
    bool primeiraVez_ = true;
};

// Registers the assay screen (actR003), the sale closing price (actL018) and the buying price
// (actR002) with the main window.
void RegistraTelasAnalise();
// The analysis-only mode of the start-up: the assay screen over the main window, modally; returns
// when the operator closes it.
void AbreAnaliseSomente(TFprincipal& principal);
