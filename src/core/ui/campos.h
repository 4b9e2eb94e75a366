#pragma once
// Field widgets of the register screens and the posting dialogs, and the binding of a record's
// columns (Registro) to them by column name.
//
//   EditMaiusculo   line edit whose text is kept in upper case, typed or set
//   EditData        "dd/mm/yyyy" date with an empty state (data() is a null QDate when empty)
//   GrupoOpcoes     radio group whose options stand for stored codes ("Fisica" -> "2")
//   ComboCodigos    drop-down list whose items stand for stored codes
//   CaixaCodigo     check box storing one code checked and another unchecked (STATUS "2"/"1")
//   CampoTotal      read-only, right-aligned total of a search screen's footer, out of the Tab walk;
//                   a text wider than the box is drawn in a smaller font, never cut
//   EditValor       Decimal amount in pt-BR ("1.234,56") of a declared kind (TipoValor) that fixes
//                   its decimals shown and kept, its sign rule and its largest integer part; more
//                   places may be kept than shown (a value set with 4 places shows 2 and reads
//                   back with its 4 until the user types over it); never a double. A point is
//                   read as pt-BR reads it: a thousands mark before a group of three digits
//                   ("1.234,56"); any other point ("9.2") leaves the text unreadable, which the
//                   field refuses before the screen hears of any leaving (see below) and its
//                   value accessors refuse to read. A minus typed (or pasted) into a field of no
//                   sign is refused with a warning, never dropped. The field is never narrower
//                   than its widest value (every integer digit, the sign, the mask), so a value
//                   is always shown whole
//
// A number field holding an unreadable text refuses, in itself and at once, every way of leaving
// it or acting past it: Enter, Tab, Shift+Tab, a shortcut or any other key that does not edit the
// text (F-keys, Alt+letter, Ctrl+Tab...), a click anywhere else in its window, a move of the focus
// by the program. It says "<name>: valor inválido, use a vírgula para os decimais"
// (MsgAtencao, "Atenção"), keeps the focus with its text selected, and the key or click goes no
// further: no Enter, exit, focus, shortcut or save handler of the screen runs for it. The watch
// on the keys and clicks stands before every other filter of the application.
//
// Esc, the cashier's cancel key, is not refused: it puts back the value the field held on entry,
// and then does what Esc does in that screen (back one field, close the dialog).
//
// A number field keeps its value on entry: the value it held when the cashier entered it (with
// what the program put into it as it was entered, before the first key), which screens compare
// with as it is left to tell whether it changed. The focus coming back to a field the cashier has
// not left (from its own warning, from a message box, with its window) is no new entry: the value
// on entry stays, and a screen's entering rules must not run for it (entrouAgora()).
//
// Every entry field of the kit selects its whole text when it gains the focus other than by a
// click (Tab, Shift+Tab, Enter walking the form, the program's setFocus, a window opening on
// it), so what is typed replaces what was shown.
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
#include <QPointer>
#include <QString>
#include <stdexcept>

class QButtonGroup;

class EditMaiusculo : public QLineEdit {
    Q_OBJECT
public:
    explicit EditMaiusculo(QWidget* parent = nullptr);

protected:
    // A letter typed goes in as a capital, so textEdited already carries what the box shows.
    void keyPressEvent(QKeyEvent* e) override;
};

// A date typed as dd/mm/yyyy. Entered from the keyboard (Tab, Enter, a shortcut, or moved to
// by the program) it selects its whole date, so the next date typed replaces it; a click places
// the cursor where it falls. Left (Tab, Shift+Tab, Enter, a click elsewhere) with a text that is
// no date (partial, or impossible as 31/02/2026) it says "Data inválida", takes the focus back
// and selects the text; an empty box is allowed and stands for no date. A click in an empty box
// puts the cursor at its start.
class EditData : public QLineEdit {
    Q_OBJECT
public:
    explicit EditData(QWidget* parent = nullptr);
    QDate data() const; // null when empty or not a date
    void defineData(const QDate& d);
    // Nothing typed (the box stands for no date).
    bool vazio() const;
    // Something typed that is no date: a screen must not search or save with it.
    bool invalida() const { return !vazio() && !data().isValid(); }
    // For a screen about to search or save: true when the box is empty or holds a date;
    // otherwise says "Data inválida", puts the focus back in the box with its text selected and
    // answers false.
    bool confere();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // A click in an empty box puts the cursor at its start, wherever it falls.
    void mousePressEvent(QMouseEvent* e) override;

private:
    bool conferindo_ = false;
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

// Kinds of number a field holds. Each kind's decimals shown and kept, sign rule and largest
// integer part are in one table (regraValor); a field whose column differs overrides them.
enum class TipoValor {
    Dinheiro,  // money, R$: NUMERIC(15,2)
    Peso,      // gross weight in grams: NUMERIC(15,2)
    Pureza,    // purity, percent: NUMERIC(15,4), 3 places shown
    Preco,     // price of a gram of fine gold: NUMERIC(15,2)
    Fino,      // fine gold in grams: NUMERIC(15,2)
    Percentual // rate, percent: NUMERIC(15,2)
};

struct RegraValor {
    int casas;            // decimals shown
    int casasGuardadas;   // decimals kept (>= casas); more typed are rounded (RoundABNT)
    bool comSinal;        // the minus sign may be typed
    int digitosInteiros;  // digits before the comma, at most (NUMERIC(15,2) holds 13)
};
RegraValor regraValor(TipoValor tipo);

// A number field's text that stands for no amount ("9.2": a point that is no thousands mark),
// raised by the field's value accessors, so no save can store what the cashier did not mean.
// what() is the field's message ("Valor: valor inválido, use a vírgula para os decimais").
class ValorIlegivel : public std::runtime_error {
public:
    ValorIlegivel(const std::string& mensagem, QWidget* campo)
        : std::runtime_error(mensagem), campo_(campo) {}
    QWidget* campo() const { return campo_.data(); }

private:
    QPointer<QWidget> campo_;
};

// For a handler of errors: when `e` is a ValorIlegivel, says its message as the warning the field
// gives ("Atenção", never an error box) and puts the focus back in the field with its text
// selected; true then. False, with nothing shown, for any other error.
bool MostraValorIlegivel(const std::exception& e);

// The name a message gives a field: the one the screen gave (property "nomeCampo"), else the
// caption of its label (its buddy, the label beside it in a form, grid or row, or the one above
// it in a grid) without the ampersand and the colon; empty when none is found.
QString NomeDoCampo(const QWidget* campo);

// A box left by a move inside its window (Tab, Shift+Tab, a click, a mnemonic, the program), not
// by the window losing the focus to a message box, another window or a popup: only such a leaving
// is checked.
bool SaidaDentroDaJanela(Qt::FocusReason r);

class EditValor : public QLineEdit {
    Q_OBJECT
public:
    explicit EditValor(TipoValor tipo, QWidget* parent = nullptr);
    // Kept while callers move to the kinds: `casas` decimals shown; `casasGuardadas` (>= casas)
    // kept of what is typed or set, rounded by RoundABNT beyond that; unsigned, 13 integer digits.
    explicit EditValor(int casas = 2, int casasGuardadas = -1, QWidget* parent = nullptr);

    // Overrides of the kind's rule, for a field whose column differs.
    void defineCasas(int casas, int casasGuardadas = -1);
    void defineComSinal(bool sim);
    void defineDigitosInteiros(int digitos);
    TipoValor tipo() const { return tipo_; }
    const RegraValor& regra() const { return regra_; }

    // The value of the text as it stands; nullopt when empty. Throws ValorIlegivel when the text
    // stands for no amount (a point that is no thousands mark: "9.2", "1.23"). While the field
    // itself handles a key or another input event, and while it is refusing such a text (its
    // message up, the focus coming back), it reads instead as its value on entry: what a screen
    // reckons as a key is typed, or as the focus comes back, never sees 0, no value or the
    // readable start of a text it cannot read ("9" of "9.5").
    std::optional<Decimal> valorOpcional() const;
    // The value the field held when the cashier entered it (see above); nullopt when it was empty.
    std::optional<Decimal> valorEntrada() const { return valorEntrada_; }
    // The value now differs from the value on entry (empty counts as 0).
    bool mudouDesdeEntrada() const;
    // The focus the field holds began as the cashier entering it; false when it came back to a
    // field the cashier had not left (its own warning, a message box, its window made active
    // again), which no screen's entering rule may take as an entry.
    bool entrouAgora() const { return entrouAgora_; }
    bool vazio() const { return !valorOpcional().has_value(); }
    Decimal valor() const { return valorOpcional().value_or(Decimal(0)); }
    // Shows `v` (rounded to the kept places); while the field has the focus the new text is
    // selected, so typing replaces it.
    void defineValor(const std::optional<Decimal>& v);
    // A display mask (ptbr::formataMascara: "kg ,0.00;-kg ,0.00") for the text shown while the
    // field has no focus; typing always starts from the plain amount. Empty: the plain amount.
    void defineMascara(const QString& mascara);

    // The text stands for no amount: a point that is no thousands mark ("9.2", "1.23", "12.3456").
    bool ilegivel() const;
    // For a screen about to compute or save: true when the text is empty or an amount; otherwise
    // says "<name>: valor inválido, use a vírgula para os decimais", puts the focus back in the
    // field with its text selected and answers false. The field does it itself when left.
    bool confere();
    // The name the field's messages give it, when its label's caption is not the one.
    void defineNome(const QString& nome);
    QString mensagemIlegivel() const;
    // "<name>: não aceita valor negativo", the warning for a minus in a field of no sign.
    QString mensagemSemSinal() const;
    // The widest text the field can show: every integer digit a nine, negative, with its decimals,
    // plain or through its mask.
    QString textoMaisLargo() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    // The cashier entered the field (never the focus coming back to it): for a screen's entering
    // rule. Emitted as the field takes the focus, after the value on entry is kept.
    void entrou();

protected:
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class ValidaValor;
    friend class GuardaValores;
    void prepara();
    // The refusal of an unreadable text: the message, the focus back, the text selected.
    void recusa();
    // The refusal of a minus in a field of no sign: the warning, the focus and the text kept.
    void recusaSinal();
    // Esc over an unreadable text: the value on entry is shown again.
    void restauraEntrada();
    // The cashier no longer stands in the field (the focus went to another control of its window).
    void saiDoCampo();
    void aplicaRegra();
    QString textoSimples() const;
    std::optional<Decimal> valorDoTexto() const;
    TipoValor tipo_;
    RegraValor regra_;
    std::optional<Decimal> valor_;
    QString mascara_;
    QString mostrado_;        // the text that shows valor_
    bool definindo_ = false;  // the program sets the text: the typing filter stands aside
    bool digitando_ = false;  // a key is being typed (refused when wrong, never filtered)
    bool conferindo_ = false; // the unreadable-text message is up
    bool chegando_ = false;   // the focus has just come back to an unreadable text
    int emEntrada_ = 0;       // input events the field is handling now
    std::optional<Decimal> valorEntrada_;
    bool dentro_ = false;      // entered and not left for another control of the window
    bool recusou_ = false;     // refused since entered: the focus coming back is no entry
    bool digitado_ = false;    // the cashier changed the text since entering it
    bool entrouAgora_ = false; // the last focus gained was an entry
};

// The number of characters column `coluna` of `tabela` holds (VARCHAR(n), CHAR(n)), read once
// per table from the open database's catalogue and kept; 0 for a column of another type, an
// unknown column, or when no database is open.
int TamanhoColuna(const QString& tabela, const QString& coluna);
// Limits `e` to what column `coluna` of `tabela` holds, so a longer text cannot be typed or
// pasted (nothing changes when the size is unknown). Returns `e`.
QLineEdit* LimitaAoCampo(QLineEdit* e, const QString& tabela, const QString& coluna);
// Marks `e` as a text box whose text is saved into no database column (a settings file, a
// search text, a password that is only checked or hashed): it needs no column size. Returns `e`.
QLineEdit* MarcaSemColuna(QLineEdit* e);
bool SemColuna(const QLineEdit* e);
// Forgets the sizes read (a database of another layout was opened).
void EsqueceTamanhosColunas();

class VinculoCampos : public QObject {
    Q_OBJECT
public:
    explicit VinculoCampos(QObject* parent = nullptr);
    // The table the bound columns are saved into: every text box bound from now on is limited
    // to its column's size (LimitaAoCampo).
    void defineTabela(const QString& tabela) { tabela_ = tabela; }
    // Binds column `campo` to `w` (one of the widgets above, a QLineEdit, QPlainTextEdit or a
    // QLabel, read-only). Throws std::invalid_argument for any other widget.
    void liga(const QString& campo, QWidget* w);
    QWidget* widget(const QString& campo) const { return widgets_.value(campo.toUpper()); }
    QStringList campos() const { return ordem_; }
    // Shows the record's values (fields the record lacks are emptied).
    void carrega(const Registro& r);
    // Writes every bound widget's value into `r` (labels are only shown, never read back).
    void descarrega(Registro& r) const;
    // Before a save: every bound date box empty or holding a date, and every bound number field
    // empty or holding an amount (EditData::confere, EditValor::confere on the first that is
    // not, which says why and focuses it; false then).
    bool confereDatas();
    // Enables or disables typing in every bound widget (labels stay as they are).
    void defineEditavel(bool sim);
signals:
    void editado(const QString& campo);
private:
    QHash<QString, QWidget*> widgets_;
    QStringList ordem_;
    QString tabela_;
    bool carregando_ = false;
};

// A box showing a name the program fills in (an account's name beside its code): a text longer
// than the box shows its start, as it is read, not its end where QLineEdit leaves the cursor after
// setText. Only text set while the box does not hold the focus is moved to its start. Returns `e`.
QLineEdit* MostraInicio(QLineEdit* e);

// The width at which `campo` shows `amostra` whole: its font, frame and text margins.
int LarguraParaTexto(const QLineEdit* campo, const QString& amostra);

// A footer total of the search screens: read-only, right-aligned, never focused; `larguraMinima`
// 0 leaves the layout's width. Whatever it is given to show, it shows whole: a text wider than
// the box (a sum beyond a column's digits, a percentage of a huge ratio) is drawn in a font as
// much smaller as it needs, down to a floor, past which the box grows; its height stays.
QLineEdit* CampoTotal(const QString& nome, QWidget* pai, int larguraMinima = 110);
