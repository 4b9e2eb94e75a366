#pragma once
// Field widgets of the register screens and the posting dialogs, and the binding of a record's
// columns (Registro) to them by column name.
//
//   EditMaiusculo   line edit whose text is kept in upper case, typed or set
//   EditData        "dd/mm/yyyy" date with an empty state (data() is a null QDate when empty)
//   GrupoOpcoes     radio group whose options stand for stored codes ("Fisica" -> "2")
//   ComboCodigos    drop-down list whose items stand for stored codes
//   CaixaCodigo     check box storing one code checked and another unchecked (STATUS "2"/"1")
//   CampoTotal      read-only, right-aligned total of a search screen's footer, out of the Tab walk
//   EditValor       Decimal amount in pt-BR ("1.234,56"), a fixed number of decimals shown and
//                   optionally more kept (a value set with 4 places shows 2 and reads back with
//                   its 4 until the user types over it); never a double
//
// VinculoCampos ties column names to widgets: carrega() writes a record's values into them,
// descarrega() reads them back into the record (an empty text becomes NULL), and editado() is
// emitted when the user (never the program) changes any of them, so a screen can start editing
// on the first keystroke.

#include "core/auditoria.h"
#include "core/decimal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QString>

class QButtonGroup;

class EditMaiusculo : public QLineEdit {
    Q_OBJECT
public:
    explicit EditMaiusculo(QWidget* parent = nullptr);
};

// A date typed as dd/mm/yyyy. Entered from the keyboard (Tab, Enter, a shortcut, or moved to
// by the program) it selects its whole date, so the next date typed replaces it; a click places
// the cursor where it falls.
class EditData : public QLineEdit {
    Q_OBJECT
public:
    explicit EditData(QWidget* parent = nullptr);
    QDate data() const; // null when empty or not a date
    void defineData(const QDate& d);

protected:
    void focusInEvent(QFocusEvent* e) override;
};

// Options of GrupoOpcoes and ComboCodigos: shown text and stored code.
using OpcoesCodigo = QList<QPair<QString, QString>>;

class GrupoOpcoes : public QGroupBox {
    Q_OBJECT
public:
    GrupoOpcoes(const QString& titulo, const OpcoesCodigo& opcoes, QWidget* parent = nullptr,
                Qt::Orientation orientacao = Qt::Horizontal);
    QString codigo() const; // empty when no option is chosen
    // Chooses the option of `codigo`; a code of no option leaves none chosen.
    void defineCodigo(const QString& codigo);
    QList<class QRadioButton*> botoes() const;
signals:
    void escolhido(const QString& codigo); // by the user
private:
    OpcoesCodigo opcoes_;
    QButtonGroup* grupo_;
};

class ComboCodigos : public QComboBox {
    Q_OBJECT
public:
    ComboCodigos(const OpcoesCodigo& opcoes, QWidget* parent = nullptr);
    QString codigo() const;
    void defineCodigo(const QString& codigo); // no item for an unknown code
};

class CaixaCodigo : public QCheckBox {
    Q_OBJECT
public:
    CaixaCodigo(const QString& texto, QString marcado, QString desmarcado, QWidget* parent = nullptr);
    QString codigo() const { return isChecked() ? marcado_ : desmarcado_; }
    void defineCodigo(const QString& c) { setChecked(c == marcado_); }
private:
    QString marcado_;
    QString desmarcado_;
};

class EditValor : public QLineEdit {
    Q_OBJECT
public:
    // `casas` decimals shown; `casasGuardadas` (>= casas) kept of what is typed or set, rounded by
    // RoundABNT beyond that.
    explicit EditValor(int casas = 2, int casasGuardadas = -1, QWidget* parent = nullptr);
    // The value of the text as it stands (typed text that is no amount: the last good value).
    std::optional<Decimal> valorOpcional() const;
    bool vazio() const { return !valorOpcional().has_value(); }
    Decimal valor() const { return valorOpcional().value_or(Decimal(0)); }
    void defineValor(const std::optional<Decimal>& v);
    // A display mask (ptbr::formataMascara: "kg ,0.00;-kg ,0.00") for the text shown while the
    // field has no focus; typing always starts from the plain amount. Empty: the plain amount.
    void defineMascara(const QString& mascara);
protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
private:
    QString textoSimples() const;
    std::optional<Decimal> valorDoTexto() const;
    int casas_;
    int guardadas_;
    std::optional<Decimal> valor_;
    QString mascara_;
    QString mostrado_; // the text that shows valor_
};

class VinculoCampos : public QObject {
    Q_OBJECT
public:
    explicit VinculoCampos(QObject* parent = nullptr);
    // Binds column `campo` to `w` (one of the widgets above, a QLineEdit, QPlainTextEdit or a
    // QLabel, read-only). Throws std::invalid_argument for any other widget.
    void liga(const QString& campo, QWidget* w);
    QWidget* widget(const QString& campo) const { return widgets_.value(campo.toUpper()); }
    QStringList campos() const { return ordem_; }
    // Shows the record's values (fields the record lacks are emptied).
    void carrega(const Registro& r);
    // Writes every bound widget's value into `r` (labels are only shown, never read back).
    void descarrega(Registro& r) const;
    // Enables or disables typing in every bound widget (labels stay as they are).
    void defineEditavel(bool sim);
signals:
    void editado(const QString& campo);
private:
    QHash<QString, QWidget*> widgets_;
    QStringList ordem_;
    bool carregando_ = false;
};

// A footer total of the search screens: read-only, right-aligned, never focused; `larguraMinima`
// 0 leaves the layout's width.
QLineEdit* CampoTotal(const QString& nome, QWidget* pai, int larguraMinima = 110);
