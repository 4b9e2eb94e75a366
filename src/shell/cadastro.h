#pragma once
// The register kit, widget-free half: everything a register of account holders (PESSOAS rows of
// some kinds) does with the database, for one screen description (DefCadastro). The form half is
// TFCadastro (ucadastro.h); the users and company registers can use the same frame with their
// own tables added to the fixed list below.
//
//   lista            the list query into a MemDataSet, ordered by one of the screen's columns
//                    (codes numerically through ExpressaoCodigoNumerico, never a cast that one
//                    odd code can break)
//   codigoExiste     the duplicate-code check of the code field
//   carrega          one row as a Registro (the record buffer the form binds to its fields)
//   grava            insert or update and its audit row in ONE transaction: either both are
//                    stored or neither; the key drawn or kept as typed
//   contaLancamentos the "has postings?" count
//   apaga            the deletion, guarded in the database, with its audit row, optionally
//                    taking the holder's postings (archived) in the same transaction
//
// Every value is bound; identifiers (columns, order) come only from the screen's fixed lists.
// Database errors reach the caller with the transaction rolled back.

#include "core/auditoria.h"
#include "core/db/database.h"

#include <QString>
#include <QStringList>

class TDM;
class MemDataSet;
struct Sessao;

struct DefCadastro {
    // Kinds listed (TIPO in this list) — the first is only a default; new rows carry what the
    // screen presets.
    QStringList tipos;
    // Columns of PESSOAS read and written, besides CODEMPRESA and CODPESSOA (always read; written
    // on insert only). USUARIO (the creator's name) and ID (the numeric code) are read too.
    QStringList colunas;
    // Calculated columns added to the list: name and SQL expression over PESSOAS (fixed text).
    QList<QPair<QString, QString>> calculadas;
    QString tabelaAuditoria;   // "PESSOA", "DESPESA"
    bool mantemCodigoDigitado = false; // true: a typed code is kept; false: every insert draws a key
    // The key column the form shows in its code field and finds rows by, and the column the form
    // focuses on opening a row. Registers of other tables (users, companies) name theirs and
    // override the service's table work (a subclass of ServicoCadastro).
    QString campoCodigo = QStringLiteral("CODPESSOA");
    // The table the form saves into: its text boxes take their columns' sizes.
    QString tabela = QStringLiteral("PESSOAS");
    QString campoNome = QStringLiteral("NOME");
    // The list column the search box filters (empty: the sort column).
    QString campoPesquisa = {};
};

// A deletion that found the row already deleted at another workstation after it was read.
inline QString TextoRegistroExcluidoEmOutraEstacao(const QString& codigo) {
    return QStringLiteral("O registro %1 foi excluído em outra estação depois de aberto aqui.").arg(codigo.trimmed());
}

// An edit refused because the row was changed or deleted at another workstation after it was read.
class RegistroAlteradoEmOutraEstacao : public db::Error {
public:
    explicit RegistroAlteradoEmOutraEstacao(const QString& codigo)
        : db::Error(QStringLiteral("O registro %1 foi alterado ou excluído em outra estação depois de aberto "
                                   "aqui. Nada foi gravado: ele será mostrado como está agora.")
                        .arg(codigo)) {}
};

class ServicoCadastro {
public:
    ServicoCadastro(TDM& dm, const Sessao& s, DefCadastro def);
    virtual ~ServicoCadastro() = default;
    const DefCadastro& def() const { return def_; }

    // The list statement (parameters :CODEMPRESA and :T0, :T1, ... for the kinds) ordered by
    // `campo` ("ID" / "CODPESSOA": numerically, codes that are no number after the numbers by
    // text; a calculated column by its expression; a column of the screen by itself; anything
    // else by NOME) in `direcao` ("DESC", else ascending).
    QString sqlLista(const QString& campo, const QString& direcao) const;
    // Runs it on the main transaction into `ds` (structure copied from the statement).
    virtual void lista(MemDataSet& ds, const QString& campo = QStringLiteral("NOME"),
               const QString& direcao = QStringLiteral("ASC"));
    // The list's columns without its rows, so a screen can lay its grid out before the first search
    // without reading every holder twice. Lists of their own (users, companies) read them whole.
    void estrutura(MemDataSet& ds);

    virtual bool codigoExiste(const QString& codigo);
    // The row as the list reads it; empty Registro when gone. USUARIO, ID and the calculated
    // columns are marked calculated (never described in the audit text).
    virtual Registro carrega(const QString& codigo);

    // A typed code must be a whole number of 1 to 12 digits.
    static bool codigoValido(const QString& codigo);

    // Stores `r` and writes its audit row in one transaction, committed at the end; returns the
    // code stored. Including (`anterior` empty): the code is the one in `r` when the screen keeps
    // typed codes and one was typed (the "PESSOAS" counter is raised to it first), else the next
    // key. Changing: `anterior` is the row as loaded; the update is keyed by company and code and
    // must find the row. Raises db::Error (or std::invalid_argument for a bad typed code); the
    // transaction is rolled back then and nothing, audit included, is stored.
    virtual QString grava(const Registro& r, const Registro& anterior);

    // The code an inclusion drew, kept when its save was cut by a lost connection: the save tried
    // again uses it, and counts as stored when the cut try reached the server. Cleared by a save
    // that ends any other way, and by the screen when it starts a new inclusion.
    QString codigoReservado;

    // Postings of the account in the session's company.
    virtual int contaLancamentos(const QString& codigo);

    enum class Exclusao { Apagado, TemLancamentos, NaoEncontrado };
    // Deletes the holder `anterior` (the row as loaded) and writes its audit row, in one
    // transaction. Without `levaLancamentos` the delete only takes a holder that has no posting at
    // that moment (checked in the same statement). With it, every posting of the account is
    // archived in CONTA_APAGADOS and deleted first, each with its transfer leg on whatever account
    // that is (ServicosConta::ApagaContaNaTransacao). The whole runs as one unit of the posting
    // services' retry routine (ServicosConta::ExecutaUnidade) and is committed at its end.
    // `lancamentosApagados` receives how many of the account's own postings went (0 unless
    // deleted). Errors roll back everything.
    virtual Exclusao apaga(const Registro& anterior, bool levaLancamentos, int* lancamentosApagados = nullptr);

protected:
    bool jaIncluido(db::Transaction& t, const Registro& gravado);
    db::Transaction& iniciaTransacao();
    void desfaz() noexcept;
    void audita(db::Transaction& t, const QString& conteudo, const QString& operacao);

    TDM& dm_;
    const Sessao& s_;

private:
    bool semLinhas_ = false;
    DefCadastro def_;
};
