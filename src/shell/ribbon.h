#pragma once
// A small ribbon: tabs holding titled groups of large buttons (a crowded group folds its buttons into
// two rows of small ones, so every group fits a 1366-pixel screen). A button shows an action of the main
// window (caption, enabled state) and is visible only when both the action and the button itself
// are visible; a drop-down button opens a menu. Five looks (StyleRibbon 0 to 4) as style sheets.

#include <QFrame>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QScrollArea;
class QTabWidget;
class QToolButton;

class RibbonGrupo : public QFrame {
    Q_OBJECT
public:
    RibbonGrupo(const QString& titulo, int tag, QWidget* parent = nullptr);
    QString titulo() const { return titulo_; }
    int tag() const { return tag_; }
    QList<QToolButton*> botoes() const { return botoes_; }

    // A large button following `acao`; `rotulo` replaces the action's caption when not empty.
    QToolButton* adicionaBotao(QAction* acao, const QString& rotulo = {});
    // A large button that opens `menu` on click.
    QToolButton* adicionaDropDown(const QString& rotulo, QMenu* menu);

    // The button's own visibility (set at design and by the rights); the action's visibility is
    // combined with it.
    static void defineVisivelProprio(QToolButton* botao, bool visivel);
    static bool visivelProprio(const QToolButton* botao);

    // Up to this many shown buttons a group shows them large in one row; more fold into two rows
    // of small buttons.
    static constexpr int MaximoBotoesGrandes = 3;
    static constexpr int AlturaBotaoGrande = 56;
    static constexpr int AlturaBotaoPequeno = 26;
    // Lays the shown buttons out again (after one was shown or hidden); a group left without a
    // shown button is hidden with them (its pages all open), and comes back with the first one.
    void reorganiza();
    // The group's own visibility (set by the rights); shown only while it also has a shown button.
    void defineVisivel(bool visivel);
    bool visivelProprio() const { return visivelProprio_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void preparaBotao(QToolButton* botao);

    QString titulo_;
    int tag_;
    bool visivelProprio_ = true;
    QWidget* area_;
    QList<QToolButton*> botoes_;
};

class Ribbon : public QWidget {
    Q_OBJECT
public:
    static constexpr int QuantidadeEstilos = 5;

    explicit Ribbon(QWidget* parent = nullptr);

    // Adds a tab and returns its index.
    int adicionaAba(const QString& titulo, int tag);
    RibbonGrupo* adicionaGrupo(int aba, const QString& titulo, int tag);

    int quantidadeAbas() const;
    // The tab's caption (without its mnemonic mark).
    QString tituloAba(int aba) const;
    // Marks `letra` (its first occurrence in the caption) as the tab's mnemonic: Alt + it opens the
    // tab and puts the keyboard on its first button.
    void defineMnemonico(int aba, QChar letra);
    QKeySequence atalhoAba(int aba) const;
    void abreAba(int aba);
    int tagAba(int aba) const;
    QList<RibbonGrupo*> grupos(int aba) const;
    void defineAbaVisivel(int aba, bool visivel);
    bool abaVisivel(int aba) const;
    QTabWidget* abas() const { return abas_; }
    // The widget holding a tab's groups, and the area that scrolls it when the window is narrower.
    QWidget* paginaAba(int aba) const;
    QScrollArea* rolagemAba(int aba) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    // Style 0 to 4; other values are taken as 0.
    void defineEstilo(int estilo);
    int estilo() const { return estilo_; }
    static QString folhaEstilo(int estilo);

    // The button an arrow key moves to from `de`, as the buttons stand on the screen: Left and
    // Right the one beside it, Up and Down the one above or below it; nullptr when there is none.
    static QToolButton* botaoNaDirecao(QToolButton* de, Qt::Key tecla);

signals:
    // Esc in the ribbon: the keyboard goes back to the page.
    void saiu();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QTabWidget* abas_;
    QStringList titulos_;
    QList<QList<RibbonGrupo*>> grupos_;
    QList<int> tags_;
    int estilo_ = -1;
};
