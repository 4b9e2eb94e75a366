#pragma once
// TFprincipal, the program's main window: the company strip, the ribbon or the classic menus, the
// tabbed document area, the status bar with its clock, and every function of the program as one
// action (built from the action list of acoes.h). The user's rights hide or grey the actions, and
// each action checks its right again when it runs, so a direct call cannot pass a right the user
// lacks.
//
// Screens are plugged in by the modules that build them:
//   TFprincipal::registraTela("actC003", [](TFprincipal& p) { return new TFCliente(&p); });
// A page action puts the widget in a new page (freed when the page closes); a modal action runs the
// widget (a QDialog) modally and frees it. An action whose screen is not registered opens nothing.
// Actions with more to do than open a screen register a routine (registraRotina), which replaces the
// default run; the names "CarregaParametros" and "MostraDataLancamento" are hooks the window calls
// (the start-up's other hooks: inicioprincipal.h).

#include "shell/direitos.h"
#include "shell/trataexcecao.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTabWidget;
class QTimer;
class Ribbon;
class Tfreconectarrede;

class TFprincipal : public QMainWindow {
    Q_OBJECT
public:
    using FabricaTela = std::function<QWidget*(TFprincipal&)>;
    using RotinaAcao = std::function<void(TFprincipal&)>;

    // Program-wide plug-in points (set before or after the window is made).
    static void registraTela(const QString& acao, FabricaTela fabrica);
    static void registraRotina(const QString& nome, RotinaAcao rotina);
    static void limpaRegistros();
    // The actions with a registered screen, and the screen factory of one (empty when none).
    static QStringList telasRegistradas();
    static FabricaTela fabricaTela(const QString& acao);

    explicit TFprincipal(QWidget* parent = nullptr);
    ~TFprincipal() override;

    // After the login and the company row: writes the company name, the user and posting-date panels,
    // applies the rights (Menus_usuario), updates the status bar and starts the clock.
    void IniciaPrincipal();

    QFrame* Panel2;
    QLabel* lblEmpresa;
    Ribbon* RibbonMenu;
    QTabWidget* TDINoteBook1;
    QLabel* logoempresa;
    QStatusBar* StatusBar1;
    QList<QLabel*> Panels; // the six panels of the status bar, 0 to 5
    QMenuBar* MainMenu1;
    QMenuBar* MainMenu2;
    QMenu* PopupLiberacoes;
    QTimer* Timer2;
    // Folds the kept sums' deltas (DobraSomasConta) at the start and every five minutes.
    QTimer* TimerSomas;

    const QList<QAction*>& ActionList1() const { return acoes_; }
    QAction* acao(const QString& nome) const;
    // The item of a menu showing `acao` ("MainMenu1", "MainMenu2" or "PopupLiberacoes"), or nullptr.
    QAction* itemMenu(const QString& menu, const QString& acao) const;
    // The items without action ("Dados Servidor", both "Data Lançamento", the reduced menu's "Sair").
    QAction* itemEspecial(const QString& nomeObjeto) const;

    // Applies the user's rights: the menu style, the enabled state of every action, the session's
    // rights flags and what of the ribbon and menus is shown. Starts from the design state each time.
    void Menus_usuario();
    // The same with the rights already read.
    void aplicaDireitos(const direitos::Direitos& d);
    const direitos::Direitos& direitosAplicados() const { return direitos_; }

    // Runs an action: refuses with "Acesso Negado" when the user may not use it.
    void executa(const QString& nome);
    void actC002Execute() { executa(QStringLiteral("actC002")); }
    void actC006Execute() { executa(QStringLiteral("actC006")); }
    void actK003Execute() { executa(QStringLiteral("actK003")); }
    void actK008Execute() { executa(QStringLiteral("actK008")); }
    void actK009Execute() { executa(QStringLiteral("actK009")); }
    // Runs an action as for "ADMIN" (no right asked) over `dono`: its routine, or its screen shown
    // modally over `dono` (a page's screen in a window of its own, closed with it). The assay
    // screen's administrator menu uses it, where the main window cannot be reached.
    void executaComoAdmin(const QString& nome, QWidget* dono);

    // The open page of a page action, or nullptr.
    QWidget* pagina(const QString& acao) const;
    // The screen shown in a tab of the tabbed area (each page sits in a holder that scrolls it when
    // it needs more room than the window has), and the one of the current tab.
    QWidget* paginaNaAba(int indice) const;
    QWidget* paginaAtual() const;
    // Gives the keyboard to a page: its focus proxy, else its first control reached by Tab.
    void focaPagina(QWidget* pagina);
    // Brings forward the page `passo` tabs after (before, when negative) the current one, going
    // round; the page takes the keyboard ("Inicio" gives it to the tabbed area).
    void mudaPagina(int passo);

    // The window's own keys, wherever the keyboard is in it: Ctrl+Tab and Ctrl+PgDown bring the next
    // page forward, Ctrl+Shift+Tab and Ctrl+PgUp the previous one (Ctrl+Tab and Ctrl+Shift+Tab are
    // left to a tabbed control of the page when the keyboard is in one), Ctrl+F4 closes the current
    // page ("Inicio" stays), F10 opens the menu bar shown and Alt + a menu's letter opens that menu
    // unless the page shows a control of its own on that key. True when the key was taken.
    bool teclaDaJanela(QWidget* alvo, const QKeyEvent& k);
    // The letter whose Alt opens a top menu of the menu bar shown, without its mark ('\0': none).
    static QChar letraMenu(const QString& titulo);

    void MenuItem20Click();
    void MenuItem27Click();
    // The posting-date dialog (the "MostraDataLancamento" hook): the two "Data Lançamento" items and
    // the start-up.
    void MostraDataLancamento();

    // The clock.
    void Timer2Timer();
    void DobraSomas();
    void AtualizaStatus(const QDateTime& agora = QDateTime::currentDateTime());
    static QString Saudacao(const QTime& hora);
    // A user other than "ADMIN" without "Altera Data Lançamento OPS" works on today's date: true when
    // the posting date was set back to `hoje`.
    static bool RedefineDataLancamento(Sessao& s, const QDate& hoje);

    // The five-button switch of the register screens (include, save, cancel, delete, exit).
    static void AlternaBotoes(QWidget* incluir, QWidget* gravar, QWidget* cancelar, QWidget* excluir,
                              QWidget* sair);

    // The handler of exceptions no screen catches (installed while the window exists).
    void TrataExcecao(const std::exception& e);
    ::TrataExcecao& tratadorExcecao() { return *tratador_; }

    // The system asked the program to end (SIGTERM, SIGINT, SIGHUP): no question is asked, open
    // work is rolled back, the connections are closed and the event loop is left with code 0.
    void EncerraPorSinal(int sinal);

    // Replaceable for tests: ends the program (default: leaves the event loop).
    std::function<void()> encerraPrograma;
    // Probes of the reconnect dialog (empty: the real network and host tests); the host probe runs
    // on a worker thread.
    std::function<bool()> sondaServidor;
    std::function<bool()> sondaRede;
    // Settings the connections are reopened with (the start-up's); when empty, those of DM().Con.
    db::ConnectionParams parametrosBanco;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    // Tab and Shift+Tab in a page go round within the page: the ribbon, the menus and the tabs are
    // reached by their own keys (Alt letters, F10, Ctrl+Tab), never by walking off a page's end.
    bool focusNextPrevChild(bool next) override;

private:
    struct EstadoAcao {
        const acoes::DefAcao* def = nullptr;
        bool paginaAberta = false;
        bool ocultaRegra = false;
    };
    struct ItemLigado {
        QAction* item;
        QAction* acao;
        bool proprio;
    };

    void criaAcoes();
    void criaRibbon();
    QMenuBar* criaMenu(const QList<acoes::MenuTopo>& layout, const QString& nome);
    QAction* ligaItem(QMenu* menu, const acoes::ItemMenu& def, const QString& nomeMenu);
    void sincronizaItem(const ItemLigado& l);
    void defineItemProprio(QAction* item, bool visivel);
    void atualizaVisibilidade(const QString& nome);
    void abrePagina(const acoes::DefAcao& def, QAction* a);
    void abreModal(const acoes::DefAcao& def);
    void paginaFechada(const QString& nome);
    void fechaAba(int indice);
    void chamaGancho(const char* nome);
    void desfazTransacao();

    QList<QAction*> acoes_;
    QHash<QString, EstadoAcao> estado_;
    QHash<QAction*, ItemLigado> itens_;
    QHash<QString, QAction*> itensPorNome_;
    direitos::Direitos direitos_;
    std::unique_ptr<::TrataExcecao> tratador_;
    TratadorExcecao tratadorAnterior_;
    std::function<bool(const std::exception&)> tratadorCodigoAnterior_;
    bool encerrando_ = false;
    Tfreconectarrede* dialogoReconexao_ = nullptr;
};
