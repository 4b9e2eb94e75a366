#pragma once
// The account picker TFPesqCli ("Pesquisa de Pessoas/Despesas"): the one modal window through
// which every screen picks an account holder by name or code, and the small locate box
// TFcontaclientesLoc ("Localizar").
//
// Calling pattern: sessao().DialogoConfirmado = false; FPesqCli()->SetTipoPesquisa(tipo);
// FPesqCli()->FechaPesquisa(); FPesqCli()->buscacliente(); FPesqCli()->exec(); when
// DialogoConfirmado is set, read PesqCodPessoa, PesqNome, ... from the session. PesquisaPessoa()
// does exactly that through the installed PesquisaPessoas, so tests of other screens pick an
// account without a window (PesquisaPessoasRoteirizada).

#include "core/db/database.h"
#include "core/memdataset.h"

#include <QDialog>
#include <QList>
#include <QQueue>
#include <QStringList>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TGradeDados;

// The search statement of the picker: positional parameters in `parametros`.
struct ConsultaPessoas {
    QString sql;
    QList<db::Value> parametros;
};
// `tipoPesquisa`: "T" every kind, "L" money accounts, "O" gold suppliers, "U" gold accounts, or
// one kind letter; `campoOrdem`: 0 name, 1 code (numeric order; codes that are no number after
// the numbers, by text), 2 CPF/CNPJ. Every filter but "T" lists active holders only.
ConsultaPessoas SqlPesquisaPessoas(const QString& tipoPesquisa, int campoOrdem, const QString& codEmpresa,
                                   const QString& contaRemessaOuro);

class TFPesqCli : public QDialog {
    Q_OBJECT

public:
    explicit TFPesqCli(QWidget* parent = nullptr);
    ~TFPesqCli() override;

    QString TipoPesquisa() const { return TipoPesquisa_; }
    void SetTipoPesquisa(const QString& tipo);
    // Runs the search for TipoPesquisa on the main connection into Tpessoas (rows ordered by the
    // field chosen in cbcampo), empties EditCliente and commits the main transaction (retaining).
    void buscacliente();
    // Closes the result (callers do so before buscacliente).
    void FechaPesquisa();

    // Accepts the current row: session values, DialogoConfirmado := true, the window closes. With
    // no rows DialogoConfirmado := false and the window stays.
    void btaceitarClick();

    MemDataSet Tpessoas;
    QFrame* Panel1;
    QLabel* Label1;
    QComboBox* cbcampo;
    QLabel* Label2;
    QLineEdit* EditCliente;
    QPushButton* BitBtn1;
    TGradeDados* GRID_PESSOAS;

protected:
    void showEvent(QShowEvent* e) override; // FormActivate
    void done(int r) override;              // FormClose
    bool eventFilter(QObject* o, QEvent* e) override;

private slots:
    void EditClienteChange(const QString& texto);
    void cbcampoChange(int indice);
    void BitBtn1Click();

private:
    QString TipoPesquisa_;
};

// The one picker of the program, made after login and freed at exit (nullptr before).
TFPesqCli* FPesqCli();
TFPesqCli* CriaFPesqCli(QWidget* parent = nullptr);
void LiberaFPesqCli();

// The locate box of the client-balances screen: each change of Edit1 moves the opener's grid to
// the first row whose `campo` ("NOME") begins with the typed text, case as typed; Enter or Esc
// closes the box.
class TFcontaclientesLoc : public QDialog {
    Q_OBJECT

public:
    explicit TFcontaclientesLoc(QWidget* parent = nullptr);
    void defineGrade(TGradeDados* grade, const QString& campo = QStringLiteral("NOME"));

    QLabel* Label1;
    QLineEdit* Edit1;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private slots:
    void Edit1Change(const QString& texto);

private:
    TGradeDados* grade_ = nullptr;
    QString campo_;
};

// ---- Picking an account from other screens.

// The result of a pick, as it lands in the session.
struct PessoaEscolhida {
    QString PesqTipo;
    QString PesqCodPessoa;
    QString PesqNome;
    QString PesqCpfCnpj;
    QString PesqCodEmpresa;
    QString PesqFornecedor;
    QString PesqFechamentoContabil;
};
// Writes the values into the session and sets DialogoConfirmado.
void GravaPessoaEscolhida(const PessoaEscolhida& p);

class PesquisaPessoas {
public:
    virtual ~PesquisaPessoas() = default;
    // Runs the pick for the kind filter; true when a row was accepted (the session holds it).
    virtual bool escolhe(const QString& tipoPesquisa) = 0;
};

// The pick through FPesqCli (modal).
class PesquisaPessoasJanela final : public PesquisaPessoas {
public:
    bool escolhe(const QString& tipoPesquisa) override;
};

// For tests: answers from a queue (nullopt: the user left with Esc) and records the filters asked.
class PesquisaPessoasRoteirizada final : public PesquisaPessoas {
public:
    QQueue<std::optional<PessoaEscolhida>> respostas;
    QStringList tiposPedidos;
    bool escolhe(const QString& tipoPesquisa) override;
};

// The installed picker (the window one until another is installed).
PesquisaPessoas& pesquisaPessoas();
PesquisaPessoas* instalaPesquisaPessoas(PesquisaPessoas* p);
class PesquisaPessoasInstalada {
public:
    explicit PesquisaPessoasInstalada(PesquisaPessoas& p) : anterior_(instalaPesquisaPessoas(&p)) {}
    ~PesquisaPessoasInstalada() { instalaPesquisaPessoas(anterior_); }
    PesquisaPessoasInstalada(const PesquisaPessoasInstalada&) = delete;
    PesquisaPessoasInstalada& operator=(const PesquisaPessoasInstalada&) = delete;

private:
    PesquisaPessoas* anterior_;
};

// The calling pattern: clears DialogoConfirmado, picks through pesquisaPessoas(), returns
// DialogoConfirmado.
bool PesquisaPessoa(const QString& tipoPesquisa);
