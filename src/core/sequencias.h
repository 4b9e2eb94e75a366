#pragma once
// Business keys: decimal numbers kept as text of twelve characters, handed out per company and
// table from the counters of SEQUENCIAS. Keys are drawn on a connection of their own and
// committed at once, so a key drawn stays used even when the caller's save is rolled back.

#include "core/db/database.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The key column of a table, as the counters know it; "CODIGO" for any table not listed.
QString CampoChaveTabela(const QString& tabela);

// The numeric value of a key column for ordering, as an SQL expression on `coluna` (a fixed
// column name of the code, never outside text): the code as a BIGINT when it is a whole number
// of at most 18 digits, else NULL. Order by it with NULLS LAST and then by the text, so an old
// code that is no number ("A1") or one beyond the INTEGER range never fails the statement the
// way CAST(coluna AS INTEGER) does.
QString ExpressaoCodigoNumerico(const QString& coluna);

// The tables that draw their keys from the counters (the ones ProximoCodigo accepts).
const QStringList& TabelasComSequencia();

// Draws keys on one connection/transaction pair (the data module's ConSequencia/TransSequencia,
// or any other pair, e.g. a second workstation in tests).
class GeradorSequencia {
public:
    // When another workstation holds the counter row or created it at the same moment (lock
    // conflict or unique-key clash) a draw is tried again after growing random waits, until
    // about LimiteEsperaMs milliseconds of waiting have passed; then the error is raised.
    // MaxTentativas bounds the tries when the waits are replaced (tests).
    static constexpr int LimiteEsperaMs = 4000;
    static constexpr int MaxTentativas = 200;

    explicit GeradorSequencia(db::Transaction& trans);

    // The next key of `tabela` (upper-cased) for company `codEmpresa`, as decimal text.
    // Raises db::Error "Erro ao gerar sequência da tabela <TABELA>: <cause>" for a table outside
    // TabelasComSequencia(), and for any failure that remains after the retries; the counter
    // transaction is rolled back then. On success the counter transaction is committed.
    QString proximoCodigo(const QString& tabela, const QString& codEmpresa);

    // Raises the counter of `tabela` for company `codEmpresa` to at least `valor`, so that
    // proximoCodigo never hands out a key kept as typed by a register (it hands out values above
    // the counter). A counter already higher is left alone; a missing counter row is created.
    // Same retries, errors and commit as proximoCodigo.
    void garanteMinimo(const QString& tabela, const QString& codEmpresa, qint64 valor);

    // Called between two tries with the number of the try that failed (1-based); returns the
    // milliseconds it waited. By default it sleeps a random time that grows with the tries (up to
    // half a second). Tests replace it to act between the tries.
    std::function<int(int tentativa)> esperaEntreTentativas;

private:
    QString tentaUmaVez(const QString& tabela, const QString& campo, const QString& codEmpresa);
    void elevaUmaVez(const QString& tabela, const QString& campo, const QString& codEmpresa, qint64 valor);
    // Runs `tentativa` with the retries of a counter write (see proximoCodigo).
    QString comTentativas(const QString& tabela, const std::function<QString(const QString& campo)>& tentativa);
    // Rolls the counter transaction back when it is active; never raises.
    void desfaz() noexcept;

    db::Transaction& trans_;
};
