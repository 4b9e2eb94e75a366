#pragma once
// TDM, the data module: the program's database connections and their transactions, the company
// and parameter rows that every screen reads, the column catalogue, and the key-counter and audit
// services. The program makes one TDM before the main window (connections closed); the start-up
// opens them; DM() reaches it from anywhere.
//
// Connections (all on the same database):
//   Con / trans                     every screen's queries and saves, posting rows included; the
//                                   main transaction is committed at the end of a save or rolled
//                                   back whole (no autocommit)
//   ConAuditoria / TransAuditoria   audit rows that describe no change (a screen opened, a
//                                   failed login), each committed at once; the row of a change
//                                   goes on the change's transaction (GravaAuditoria(t, ...))
//   ConSequencia / TransSequencia   key counters only (and the key-counter screen), each key
//                                   committed at once
// Keys and the audit rows of no change therefore stay when trans is rolled back.

#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/sequencias.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// One row of the column catalogue of a table (see TDM::SqlCamposTabela).
struct CampoTabela {
    QString FIELD_NAME;
    QString FIELD_TYPE; // "VARCHAR(12)", "NUMERIC(15, 2)", "BLOB SUB_TYPE 1", ...
    QString FIELD_NULL; // "NOT NULL" or empty
    QString FIELD_CHARSET;
    QString FIELD_COLLATION;
    QString FIELD_DEFAULT;
    QString FIELD_CHECK;
    QString FIELD_DESCRIPTION;
    int FIELD_POSITION = 0;
};

// The company row (EMPRESA) for report headers, tickets and spreadsheets.
struct RegistroEmpresa {
    bool encontrada = false; // false: no row for the company asked
    QString CODEMPRESA;
    QString FANTASIA;
    QString RAZAO;
    QString CNPJ;
    QString IE;
    QString ENDERECO;
    QString NUMERO;
    QString BAIRRO;
    QString CIDADE;
    QString UF;
    QString CEP;
    QString FONE1;
    QString FONE2;
    QString FONE3;
    QString FONE4;
    QString EMAIL;
    QString RESPONSAVEL;
    QString USB;
    QByteArray LOGO;
    QString ESLOGAN;
    QDateTime DATA_ULTIMAALTERACAO;
};

// The column catalogue statement (one row per column of the table bound as :TABELA, in column
// order) and its reading on any transaction (the schema upgrade uses its own).
QString SqlCamposTabela();
QList<CampoTabela> CamposTabela(db::Transaction& t, const QString& tabela);

class TDM {
public:
    // The first TDM made becomes the one DM() returns, until it is destroyed.
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Connection settings of the installation in `pastaPrograma` (section [BASEDADOS]: USUARIO,
    // SENHA, PORTA, HOST), read through Configuracao: the session's installation file (ConfLocais.ini
    // when none is named) over the default-settings file "Padroes.ini". A missing key gives an
    // empty value (port 3050, host "127.0.0.1").
    static db::ConnectionParams ParametrosPadrao(const QString& pastaPrograma);

    // Opens the three connections with `p` and their transactions. On failure every connection
    // is closed again and the error is raised.
    void AbreConexoes(const db::ConnectionParams& p);
    // Three attachments opened with `p` that belong to no data module yet: opened on any thread
    // (the reconnection opens them off the event loop), then taken over with AssumeConexoes.
    struct ConexoesNovas {
        std::unique_ptr<db::Connection> Con;
        std::unique_ptr<db::Connection> ConAuditoria;
        std::unique_ptr<db::Connection> ConSequencia;
    };
    static ConexoesNovas AbreConexoesNovas(const db::ConnectionParams& p);
    // Rolls back what is pending, closes the current connections and works on `novas` from now on
    // (their transactions started). On failure every connection is closed and the error is raised.
    void AssumeConexoes(ConexoesNovas novas);
    // Rolls back what is pending and closes every connection.
    void FechaConexoes() noexcept;
    bool Conectado() const;

    db::Connection Con;
    db::Connection ConAuditoria;
    db::Connection ConSequencia;
    // The transactions of the three connections; they exist while the connections are open
    // (db::Error when asked for while closed).
    db::Transaction& trans();
    db::Transaction& TransAuditoria();
    db::Transaction& TransSequencia();

    // Runs one statement of fixed text on trans, binding `params` by name; the caller owns the
    // transaction (it is started when inactive, never committed here). Returns the rows affected.
    int ExecutaSQL(const QString& sql, const ParametrosSQL& params = {});
    // Runs `f` on trans, committed retaining when it returns; when it throws, trans is rolled back
    // retaining (when still active) and the error goes on.
    void NaTransacao(const std::function<void(db::Transaction&)>& f);

    // The columns of `tabela`, read on trans, in column order.
    QList<CampoTabela> AbreCamposTabela(const QString& tabela);
    QList<CampoTabela> qrCamposTabela;

    // Writes the embedded resource named after `arquivo` (its base name, upper-cased, under
    // `raizRecursos`) to `pasta`/`arquivo`, overwriting it. The file name is reduced to letters,
    // digits, '.', '-' and '_' first, so no outside text can reach another folder. Raises
    // std::runtime_error for a missing resource or a failed write. Returns the path written.
    static QString ExtraiRecurso(const QString& arquivo, const QString& pasta,
                                 const QString& raizRecursos = QStringLiteral(":/recursos"));
    // The same into the program folder.
    static QString ExtraiRecurso(const QString& arquivo);

    // The company row: "select * from empresa where codempresa = :codempresa" on trans.
    RegistroEmpresa qrempresas;
    void AbreEmpresa(const QString& codEmpresa);
    // The parameters row of the company: "select * from parametros where codempresa = :codempresa"
    // on trans; empty when the company has none.
    Registro qrParametros;
    void AbreParametros(const QString& codEmpresa);

    // The next key of `tabela` for the session's company (ConSequencia, committed at once).
    QString ProximoCodigo(const QString& tabela);
    // Writes one audit row for the session's user, company and terminal (ConAuditoria,
    // committed at once). `codOps` and `idConta` may be empty.
    QString GravaAuditoria(const QString& conteudo, const QString& tabela, const QString& operacao,
                           const QString& codOps = {}, const QString& idConta = {});
    // DescreveRegistro of `registro` written with GravaAuditoria. For "ALTERACAO" the record
    // must carry its old values (Registro::alteracao).
    QString AuditaRegistro(const Registro& registro, const QString& tabela, const QString& operacao,
                           const QString& codOps = {}, const QString& idConta = {});

    // The same rows written on `t`, the transaction of the change they describe (trans for a
    // screen's save), never committed here: the change and its audit row are stored together or
    // not at all. Every save that changes the database audits through these.
    QString GravaAuditoria(db::Transaction& t, const QString& conteudo, const QString& tabela,
                           const QString& operacao, const QString& codOps = {}, const QString& idConta = {});
    QString AuditaRegistro(db::Transaction& t, const Registro& registro, const QString& tabela,
                           const QString& operacao, const QString& codOps = {}, const QString& idConta = {});

    GeradorSequencia& sequencia();
    GravadorAuditoria& auditoria();

private:
    std::unique_ptr<db::Transaction> trans_;
    std::unique_ptr<db::Transaction> transAuditoria_;
    std::unique_ptr<db::Transaction> transSequencia_;
    std::unique_ptr<GeradorSequencia> sequencia_;
    std::unique_ptr<GravadorAuditoria> auditoria_;
};

// The data module of the program. Throws std::logic_error when no TDM exists.
TDM& DM();
