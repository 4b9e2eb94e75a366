#pragma once
// The register kit, form half: TFCadastro, the base form of every register screen (account
// holders, bank, gold and expense accounts; users and companies can derive from it too). A
// register derives from it, describes its rows (DefCadastro, see cadastro.h), adds its fields to
// `formulario` (or to pages of its own below it) binding each to its column with
// vinculo->liga(), and overrides the hooks it needs. No register writes its own buttons, keys,
// save or delete.
//
// Pages: "Pesquisa" (tab_pesq: search box epesquisa "Conteúdo Pesquisado:", the grid Grid over
// the MemDataSet Tlista, buttons BINCLUIR2 "F3 | &Incluir", balterar2 "F4 | &Alterar", bsair2
// "F7 | &Sair") and "Cadastro" (tab_cadastro, tab hidden: bgravar "F4 | &Gravar", bcancelar
// "F5 | &Cancelar", bnovo "F3 | &Incluir", bexcluir "F6 | Excluir", bsair "F7 | &Sair"; save and
// cancel disabled at first; the record navigator, disabled while editing; the code field DBEdit1).
//
// Popups: each page has its own (Popup_pesq, popup_cad), holding its buttons captioned without
// the key ("Incluir", with "F3" at the side); an item runs its button and is greyed while the
// button is disabled. A register adds its own items with itemPopup.
//
// Keys: F3 to F7 are actions of the page shown, each running its button only while that button is
// enabled; the five record buttons switch through TFprincipal::AlternaBotoes. Enter in epesquisa
// runs enterPesquisa() (the grid, or a re-query); Enter or a double click on the grid opens the row;
// elsewhere Enter moves to the next control (not in multi-line text); Esc on the grid goes back to
// epesquisa, elsewhere to the previous control.
//
// The record buffer is a Registro: `registro()` as loaded (empty while including), the fields
// holding the edit; editing starts when the user changes a field (or at once, editaAoAbrir()).
// Save: valida() (messages, no database work), then ServicoCadastro::grava (row and audit row in
// one transaction); a failure is shown as "Erro salvando dados" and the fields stay as typed.
//
// Sorting: the grid's two-step title cycle; in memory by default, or by the list query's order
// (ordenaNoBanco). The search box filters the list on the sort column, matching anywhere.

#include "core/memdataset.h"
#include "shell/cadastro.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QFormLayout;
class QMenu;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class TGradeDados;
class VinculoCampos;
struct ColunaGrade;

class TFCadastro : public QWidget {
    Q_OBJECT

public:
    enum class Estado { Navegando, Editando, Incluindo };

    TFCadastro(const QString& titulo, const DefCadastro& def, QWidget* parent = nullptr);
    // A register of another table: its own service (the table work), its own DefCadastro in it.
    TFCadastro(const QString& titulo, std::unique_ptr<ServicoCadastro> servico, QWidget* parent = nullptr);
    ~TFCadastro() override;

    QTabWidget* paginas;
    QWidget* tab_pesq;
    QWidget* tab_cadastro;
    QLineEdit* epesquisa;
    TGradeDados* Grid;
    MemDataSet Tlista;
    QPushButton* BINCLUIR2;
    QPushButton* balterar2;
    QPushButton* bsair2;
    QPushButton* bgravar;
    QPushButton* bcancelar;
    QPushButton* bnovo;
    QPushButton* bexcluir;
    QPushButton* bsair;
    QWidget* navegador;
    QToolButton* bprimeiro;
    QToolButton* banterior;
    QToolButton* bproximo;
    QToolButton* bultimo;
    QLabel* lblCodigo;
    QLineEdit* DBEdit1; // the code: digits only, at most 12; editable only while including
    QMenu* Popup_pesq; // the popup of the page "Pesquisa"
    QMenu* popup_cad;  // the popup of the page "Cadastro"
    QFormLayout* formulario;     // the record page's fields, the code first
    QVBoxLayout* corpoCadastro;  // below `formulario`: room for pages of fields
    VinculoCampos* vinculo;

    Estado estado() const { return estado_; }
    const Registro& registro() const { return registro_; }
    ServicoCadastro& servico() { return *servico_; }
    // The record as the fields hold it (the loaded row with the edits).
    Registro registroEditado() const;

    // The handlers of the buttons (also reached by their keys).
    void BINCLUIR2Click();
    void balterar2Click();
    void bsair2Click();
    void BNovoClick();
    void BGravarClick();
    void BCancelarClick();
    void bexcluirClick();
    void bsairClick();
    // Re-queries the list in the sort order in force, keeping the current code when it is there.
    void consulta(const QString& codigoAtual = {});
    // Switches to editing the row shown (buttons, navigator), once.
    void iniciaEdicao();

protected:
    // ---- Hooks.
    // Columns of the grid (bound to Tlista's fields).
    void defineColunas(const QList<ColunaGrade>& colunas);
    // Values of a new row; the base presets CODEMPRESA, CODUSUARIO, USUARIO, DT_CAD (the server
    // date DataDigitacao) and STATUS "2".
    virtual void valoresNovos(Registro& r);
    // Checks before saving; false refuses (the hook shows its message). The base requires NOME,
    // with textoNomeObrigatorio and the focus on the NOME field.
    virtual bool valida(Registro& r);
    // The delete of the row shown (not while including): the base refuses an account with postings
    // ("... verifique lancamentos no financeiro do mesmo") and otherwise deletes it with its audit row.
    virtual void exclui();
    // After a row (or a new one) is shown in the fields.
    virtual void aoMostrar() {}
    // Enter in the search box: the base re-queries the list.
    virtual void enterPesquisa();
    // True: the row is put in edit mode as soon as it is opened (otherwise at the first change).
    virtual bool editaAoAbrir() const { return false; }
    // Whether the row shown may be edited; false refuses (the hook shows its message) and the
    // fields show the row again.
    virtual bool permiteEdicao() { return true; }

    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

    // Appends to a page's popup an item captioned `texto` (the key `tecla` shown at its side, for
    // show only: the page's key is its own) that runs `executa`, enabled while `habilitado` says so
    // (asked each time the popup opens).
    QAction* itemPopup(QMenu* menu, const QString& texto, const QString& tecla, std::function<void()> executa,
                       std::function<bool()> habilitado = {});
    // The same for a button: runs it while it is enabled and shown.
    QAction* itemPopup(QMenu* menu, const QString& texto, const QString& tecla, QPushButton* botao);

    // Shows a message box with the caption "Atenção".
    static void atencao(const QString& texto);
    // The result of a deletion that was not done, said to the user (the row had postings, or it
    // was deleted at another workstation meanwhile); false when it was done.
    static bool avisaExclusao(ServicoCadastro::Exclusao resultado, const QString& codigo);
    // The save and delete failure box ("Erro salvando dados").
    static void falha(const std::exception& e);
    void mostraPesquisa();
    void mostraCadastro();
    void terminaEdicao();
    void carregaLinhaAtual();
    void mostraRegistro(const Registro& r);
    // Forgets the row shown (after a delete).
    void aplicaRegistroVazio();

    QString textoNomeObrigatorio = QStringLiteral("Despesa e um campo obrigatório");
    bool ordenaNoBanco = false;
    QString campoOrdem = QStringLiteral("NOME");
    QString direcaoOrdem = QStringLiteral("ASC");

private:
    void criaAcao(QWidget* pagina, QPushButton* botao, const QKeySequence& tecla);
    void saiCodigo();
    void navega(int passo);
    void aplicaFiltro();

    void monta(const QString& titulo);

    std::unique_ptr<ServicoCadastro> servico_;
    Registro registro_;
    Registro novoRegistro_; // the presets of the row being included
    Estado estado_ = Estado::Navegando;
    bool mostrado_ = false;
    bool checandoCodigo_ = false;
};
