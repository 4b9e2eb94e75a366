#pragma once
// The audit trail: one AUDITORIA row per audited action. A row that describes a database change
// is written on the change's own transaction (grava with a transaction), so the change and its
// row are stored together or not at all. A row that describes no change (a screen opened, a
// failed login) is written on the audit connection and committed at once.
// The describers turn a record (or a statement's parameters) into the row's CONTEUDO text.
//
// Secrets never reach the audit text: a field or parameter whose name says it holds a password or
// a token (SENHA, PASSWORD, TOKEN anywhere in the name) is written as "******", so an edit shows
// that it changed, never what it holds.

#include "core/db/database.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

class GeradorSequencia;

// One field of a record: its value now and, for an edit, the value it had when loaded.
struct CampoRegistro {
    QString nome;
    db::Value valor;    // the current value (NULL: empty)
    db::Value anterior; // the value before the edit (NULL when there is none)
    bool dados = true;  // false for calculated and lookup fields, which are never described
};

// A record as the register screens hold it: fields in column order, each with its current and
// old value. Load it from a query row, change it with define(), and pair it with the row as it
// was loaded with alteracao() before describing an edit.
class Registro {
public:
    Registro() = default;

    // The current row of `q` (every column, in order; no old values).
    static Registro daConsulta(const db::Query& q);
    // `depois` with the old value of each field taken from the field of the same name of `antes`.
    static Registro alteracao(const Registro& antes, const Registro& depois);

    // Sets the current value of the field, appending the field when it is not there yet.
    Registro& define(const QString& nome, const db::Value& valor);
    // Appends or sets a calculated or lookup field (kept, read, never described).
    Registro& defineCalculado(const QString& nome, const db::Value& valor);

    bool isEmpty() const { return campos_.isEmpty(); }
    int indice(const QString& nome) const; // -1 when absent (names compare without case)
    bool contem(const QString& nome) const { return indice(nome) >= 0; }

    // The current value; NULL for a field that is absent.
    const db::Value& valor(const QString& nome) const;
    // Typed readers of the current value; NULL or absent reads as the empty value. Text that does
    // not convert reads as the empty value too.
    QString texto(const QString& nome) const;
    qint64 inteiro(const QString& nome) const;
    Decimal decimal(const QString& nome) const;
    QDate data(const QString& nome) const;
    QTime hora(const QString& nome) const;
    QDateTime dataHora(const QString& nome) const;
    QByteArray blob(const QString& nome) const;

    const QList<CampoRegistro>& campos() const { return campos_; }
    QList<CampoRegistro>& campos() { return campos_; }

private:
    QList<CampoRegistro> campos_;
};

// Parameters of a statement, in order: name (without the colon) and value.
using ParametrosSQL = QList<QPair<QString, db::Value>>;
// Binds every parameter of `p` on `q` by name.
void ligaParametros(db::Query& q, const ParametrosSQL& p);

// The guard of an update that changes a row only while it is as it was read: for each column of
// `colunas` that `lido` holds, " AND <column> IS NOT DISTINCT FROM :OLD_<column>" (NULL matches
// NULL), and the parameters OLD_<column> with the values read. Appended to the update's WHERE,
// an update that then changes no row finds the row changed or deleted since it was read.
struct CondicaoComoLido {
    QString sql;
    ParametrosSQL parametros;
};
CondicaoComoLido ComoLido(const QStringList& colunas, const Registro& lido);

// A value as the audit text shows it: text as is, numbers in machine form with a decimal comma
// ("1234,50"), dates "dd/mm/yyyy", times "hh:mm:ss", timestamps "dd/mm/yyyy hh:mm:ss", a binary
// blob as "(BLOB n bytes, <digest>)"; NULL is the empty text.
QString TextoValorAuditoria(const db::Value& v);
// True for names of fields and parameters holding secrets (their values are masked).
bool CampoSigiloso(const QString& nome);

// The description of the record: for each data field, " ; " between entries, name, " = ", value
// and, with `comAnteriores`, " , " and the old value. Without old values, empty fields are left out
// (an insert lists every field that has a value). With old values only changed fields are listed,
// a field cleared by the edit included ("OBS =  , old text"). Nothing listed gives
// "Não teve alterações".
QString DescreveAlteracoes(const Registro& registro, bool comAnteriores);
// DescreveAlteracoes with old values exactly when `operacao` is "ALTERACAO".
QString DescreveRegistro(const Registro& registro, const QString& operacao);
// The differences between two records with the same columns in the same order, by position:
// " ; " between entries, the first record's field name, " = ", its value, " , " and the second
// record's value. No difference gives "Não teve alterações".
QString ComparaCampos(const Registro& primeiro, const Registro& segundo);
// One line per parameter, in order: name, " : ", value and CR LF.
QString DescreveParametros(const ParametrosSQL& parametros);

// What an audit row records besides its content; filled from the session by the data module.
struct OrigemAuditoria {
    QString codEmpresa;
    QString codUsuario;
    QString terminal;
};

// Writes AUDITORIA rows on one connection/transaction pair (the data module's
// ConAuditoria/TransAuditoria), drawing CODAUDITORIA from `sequencia`.
class GravadorAuditoria {
public:
    GravadorAuditoria(db::Transaction& trans, GeradorSequencia& sequencia);

    // Writes and commits one row on the audit transaction. `codOps` and `idConta` are written
    // only when not blank. Any failure rolls the audit transaction back and is raised unchanged
    // (the key drawn for the row stays used). Returns the row's CODAUDITORIA.
    QString grava(const OrigemAuditoria& origem, const QString& conteudo, const QString& tabela,
                  const QString& operacao, const QString& codOps = {}, const QString& idConta = {});

    // Writes one row on `trans` (started when inactive), the transaction of the change the row
    // describes; never commits nor rolls back: the change's owner does, so both are stored or
    // neither. The key is drawn from the counters (committed at once), or `codigo` when given
    // (a unit of work run again reuses the key it drew the first time). Errors are raised
    // unchanged. Returns the row's CODAUDITORIA.
    QString grava(db::Transaction& trans, const OrigemAuditoria& origem, const QString& conteudo,
                  const QString& tabela, const QString& operacao, const QString& codOps = {},
                  const QString& idConta = {}, const QString& codigo = {});

    // The workstation's clock; tests replace it.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };

private:
    void insere(db::Transaction& trans, const QString& codigo, const OrigemAuditoria& origem,
                const QString& conteudo, const QString& tabela, const QString& operacao,
                const QString& codOps, const QString& idConta);

    db::Transaction& trans_;
    GeradorSequencia& sequencia_;
};
