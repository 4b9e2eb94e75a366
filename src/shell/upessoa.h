#pragma once
// TFPessoa ("Cadastro de Pessoas"): the register of one kind of account holder (TipoCad), on the
// register kit (ucadastro.h). Never opened itself: TFCliente (kind "C", actC003), TFFuncionario
// ("F", actC004) and TFFornecedor ("A" when the company parameter UsaContaFechamento is "S", else
// "O"; actC005) only set the kind. What it adds to the kit:
//  - the pages "Principal", "Dados Importantes" (shown for "Fisica" only), "Confidencial" (for
//    clients only with the right "Altera confidencial do cliente", or for "ADMIN") and
//    "Observações";
//  - a typed code is kept (and the "PESSOAS" counter raised to it); a blank one draws the next key;
//  - "Fantasia" is copied into a blank "Nome" on leaving it; choosing "Fisica"/"Juridica" strips
//    ".", "-" and "/" from the CPF/CNPJ;
//  - the linked account (kinds "C" and "A"), picked through the account picker (gold clients "G",
//    or gold suppliers "O" for kind "A"); a cancelled pick empties it;
//  - the list ordered by the query (codes numerically), the "Ativo" column not sortable;
//  - delete: an account with postings only with the right "Limpar Movimento de Conta" and after
//    a question naming how many postings go (and that their transfer legs go too); postings,
//    their archive copies, the holder and the audit row in one transaction.

#include "shell/ucadastro.h"

class CaixaCodigo;
class ComboCodigos;
class EditData;
class EditValor;
class GrupoOpcoes;
class QPlainTextEdit;

class TFPessoa : public TFCadastro {
    Q_OBJECT
public:
    TFPessoa(const QString& tipoCad, QWidget* parent = nullptr);

    const QString TipoCad;

    QLineEdit* DBEdit3; // "Fantasia" (NOME)
    CaixaCodigo* DBCheckBox1;
    QTabWidget* PageControl2;
    QWidget* tabprincipal;
    QWidget* Pgdados_f;
    QWidget* tabconf;
    QWidget* tabobs;
    QLineEdit* edRazao;
    QLineEdit* edCpfCnpj;
    GrupoOpcoes* RDFISJUR;
    QWidget* pnContraPartida; // "Contra Partida / Fornecedor" and its controls
    QLineEdit* edCodContraPartida;
    QLabel* lblNomeContraPartida;
    QPushButton* btnLocContraPartida;
    QPushButton* btnDelContraPartida;
    EditValor* edRenda;
    EditData* edAdmissao;
    EditData* edNascimento;
    ComboCodigos* cbCivil;
    ComboCodigos* cbSexo;
    GrupoOpcoes* rgMoeda;
    GrupoOpcoes* rgBloqueia;
    EditValor* edLimite;
    QPlainTextEdit* mmObs;

    void btnLocContraPartidaClick();
    void btnDelContraPartidaClick();
    void RDFISJURClick();
    // CPF/CNPJ without ".", "-" and "/".
    static QString LimpaCpfCnpj(const QString& texto);

protected:
    void valoresNovos(Registro& r) override;
    bool valida(Registro& r) override;
    void exclui() override;
    void aoMostrar() override;
    void enterPesquisa() override;
    bool editaAoAbrir() const override { return true; }
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void edCodContraPartidaChange();
    void mostraDadosImportantes();
    void entraPagina(int indice);
    int paginaAnterior_ = 0;
};

class TFCliente : public TFPessoa {
    Q_OBJECT
public:
    explicit TFCliente(QWidget* parent = nullptr);
};

class TFFuncionario : public TFPessoa {
    Q_OBJECT
public:
    explicit TFFuncionario(QWidget* parent = nullptr);
};

class TFFornecedor : public TFPessoa {
    Q_OBJECT
public:
    explicit TFFornecedor(QWidget* parent = nullptr);
    // The kind a supplier register edits for the parameter UsaContaFechamento.
    static QString TipoFornecedor(const QString& usaContaFechamento);
};

// Plugs the account registers of this library (clients, employees, suppliers, bank and gold
// accounts) into their actions of the main window.
void RegistraTelasCadastro();
