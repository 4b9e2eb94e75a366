#pragma once
// TFparametros ("Parametros do Sistema"): edits the company's PARAMETROS row. The fields are
// filled from DM().qrParametros when the window opens and written by "Gravar" in one transaction
// with its audit row (parametros::Grava), only the fields the user changed; "Sair" writes nothing.
// The caller reloads the session (CarregaParametros) after OK.
//
// Fields carry the column's name as object name (PARAMETRO1, CONTA_COFRE, ...), so any column can
// be reached by findChild.

#include "core/auditoria.h"

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TFprincipal;

class TFparametros : public QDialog {
    Q_OBJECT
public:
    explicit TFparametros(QWidget* parent = nullptr);

    QPushButton* btnGravar;
    QPushButton* Button3; // "Sair"
    QTabWidget* PageControl1;
    QComboBox* cbCasasFino;
    QLineEdit* edPrecoFechamento;
    QPushButton* BitBtn1; // "Limpar Contas Apagadas"
    QPushButton* Button1; // "Refaser Historicos"
    // The two code lists: entry box, list, "Localizar Conta", add, "Excluir", "Limpar".
    QLineEdit* edContaRemessa;
    QListWidget* lbContaRemessa;
    QLineEdit* edContaExcluida;
    QListWidget* lbContaExcluida;

    void FormShow();
    void btnGravarClick();
    void Button3Click();
    void BitBtn1Click();
    void Button1Click();
    // The "...." button of an account field (Button4 to Button11).
    void escolheConta(const QString& coluna, const QString& filtro);
    // "Localizar Conta" of a list: the picked code goes into the entry box.
    void localizaContaLista(QLineEdit* entrada, const QString& filtro);
    // The add button of a list: a code not yet listed is added; the entry box is cleared.
    void adicionaContaLista(QLineEdit* entrada, QListWidget* lista);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct Caixa {
        QString coluna;
        QCheckBox* caixa;
        QString marcado;    // value of a ticked box
        QString desmarcado; // value of an unticked box
        bool inicial = false;
        bool (*le)(const QString&) = nullptr; // reads the stored value (default: equals `marcado`)
    };
    enum class TipoTexto { Numero, Formula, Data, Conta };
    struct Texto {
        QString coluna;
        QLineEdit* campo;
        TipoTexto tipo;
        QString inicial;
        QString rotulo = {}; // the field's caption, named by its refusals
    };

    QCheckBox* caixa(const QString& coluna, const QString& rotulo, const QString& marcado = QStringLiteral("S"),
                     const QString& desmarcado = QStringLiteral("N"));
    QLineEdit* texto(const QString& coluna, TipoTexto tipo);
    // Gives a text field the caption its refusals name; returns the field.
    QLineEdit* rotula(QLineEdit* campo, const QString& rotulo);
    bool lePara(Registro& r); // false (message shown, focus set) when a field holds no valid value
    void recusa(QLineEdit* campo, const QString& mensagem);

    Registro antes_; // the row as loaded; empty when the company had none
    QList<Caixa> caixas_;
    QList<Texto> textos_;
    int casasInicial_ = 0;
    QString remessaInicial_;
    QString excluidaInicial_;
};

// Plugs the parameters screen into "actK003" and the loader into the "CarregaParametros" hook.
void RegistraParametros();
