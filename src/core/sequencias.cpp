/*
 * Hands out per-company business keys from the counter rows of SEQUENCIAS. Only tables in a fixed
 * table-to-key-column map are allowed. Each draw or raise runs on the given transaction and
 * commits on success. A lock conflict or a unique-key clash with another workstation is rolled
 * back and retried after a random wait. A missing counter row is created from the largest numeric
 * key the table already holds.
 */
#include "core/sequencias.h"

#include <QHash>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

namespace {

// Table -> key column. Only these names ever reach the largest-key query as identifiers.
const QHash<QString, QString>& camposChave() {
    // Each table name here is spliced into SQL text as an identifier. This map is the only source
    // of those names, so any table added here must be a real table with a CODEMPRESA column.
    static const QHash<QString, QString> mapa{
        {"ANALIZEOURO", "IDANALIZE"},
        {"EMPRESA", "CODEMPRESA"},
        {"ANALIZEOURO_COTACOES", "IDCOTACAO"},
        {"AUDITORIA", "CODAUDITORIA"},
        {"CONTA", "IDCONTA"},
        {"OPS", "CODOPS"},
        {"OPS_HISTORICO", "CODHISTORICO"},
        {"PESSOAS", "CODPESSOA"},
        {"USUARIO", "CODUSUARIO"},
        {"OPS_LIQUIDACAO", "CODOPLIQUIDACAO"},
    };
    return mapa;
}

// With an original error, the new error keeps its SQL code and GDS codes, so callers can still
// classify the cause.
db::Error erroSequencia(const QString& tabela, const QString& causa, const db::Error* original = nullptr) {
    const QString texto = QStringLiteral("Erro ao gerar sequência da tabela %1: %2").arg(tabela, causa);
    if (original)
        return db::Error(texto, original->sqlCode(), original->gdsCodes());
    return db::Error(texto);
}

} // namespace

QString CampoChaveTabela(const QString& tabela) {
    // The lookup trims and upper-cases the name, so " conta " finds IDCONTA. An unknown table gets
    // "CODIGO".
    return camposChave().value(tabela.trimmed().toUpper(), QStringLiteral("CODIGO"));
}

QString ExpressaoCodigoNumerico(const QString& coluna) {
    // 18 digits always fit in a BIGINT, whose limit has 19 digits. Text with spaces, signs or
    // letters becomes NULL, and MAX ignores NULL.
    return QStringLiteral("CASE WHEN TRIM(%1) SIMILAR TO '[0-9]{1,18}' THEN CAST(TRIM(%1) AS BIGINT) END")
        .arg(coluna);
}

const QStringList& TabelasComSequencia() {
    // Built and sorted once on first use, so callers get a stable alphabetical list.
    static const QStringList lista = [] {
        QStringList l = camposChave().keys();
        l.sort();
        return l;
    }();
    return lista;
}

GeradorSequencia::GeradorSequencia(db::Transaction& trans)
    : esperaEntreTentativas([](int tentativa) {
          // Exponential back-off with full jitter: the waits of several workstations that met
          // on one counter row spread out more with each meeting.
          const int teto = std::min(10 << std::min(tentativa, 6), 500);
          // teto starts at 20 ms after try 1 and doubles with each try. From try 6 on it is capped
          // at 500 ms. The wait is drawn between teto/2 and teto: for example, 40 to 80 ms after
          // try 3 and 250 to 500 ms from try 6.
          const int ms = QRandomGenerator::global()->bounded(teto / 2, teto + 1);
          QThread::msleep(static_cast<unsigned long>(ms));
          return ms;
      }),
      trans_(trans) {}

QString GeradorSequencia::proximoCodigo(const QString& tabelaPedida, const QString& codEmpresa) {
    const QString tabela = tabelaPedida.trimmed().toUpper();
    // The table name is normalized before lookup and before binding, so the counter row is always
    // keyed by the upper-case name.
    return comTentativas(tabela, [&](const QString& campo) { return tentaUmaVez(tabela, campo, codEmpresa); });
}

void GeradorSequencia::garanteMinimo(const QString& tabelaPedida, const QString& codEmpresa, qint64 valor) {
    const QString tabela = tabelaPedida.trimmed().toUpper();
    comTentativas(tabela, [&](const QString& campo) {
        elevaUmaVez(tabela, campo, codEmpresa, valor);
        return QString();
    });
}

// Retries only lock conflicts and unique violations. A unique violation comes from two stations
// inserting the same missing counter row at once. Retrying stops after 200 tries or once the
// summed waits reach 4000 ms, whichever comes first. Each failure rolls back first, so the next
// try starts a fresh transaction.
QString GeradorSequencia::comTentativas(const QString& tabela,
                                        const std::function<QString(const QString& campo)>& tentativa) {
    const auto it = camposChave().constFind(tabela);
    if (it == camposChave().constEnd())
        throw erroSequencia(tabela, QStringLiteral("a tabela não tem sequência de códigos."));

    int esperado = 0;
    for (int n = 1;; ++n) {
        try {
            return tentativa(it.value());
        } catch (const db::Error& e) {
            desfaz();
            const bool outraEstacao = e.isLockConflict() || e.isUniqueViolation();
            if (!outraEstacao || n >= MaxTentativas || esperado >= LimiteEsperaMs)
                throw erroSequencia(tabela, e.message(), &e);
            if (esperaEntreTentativas)
                esperado += std::max(esperaEntreTentativas(n), 1);
            else
                ++esperado;
        } catch (const std::exception& e) {
            desfaz();
            throw erroSequencia(tabela, QString::fromUtf8(e.what()));
        }
    }
}

void GeradorSequencia::desfaz() noexcept {
    if (!trans_.isActive())
        return;
    try {
        // A rollback error is swallowed, so the error that caused the rollback is the one that
        // propagates.
        trans_.rollback();
    } catch (const std::exception&) {
        // The original error is the one to report; a failed rollback adds nothing.
    }
}

QString GeradorSequencia::tentaUmaVez(const QString& tabela, const QString& campo,
                                      const QString& codEmpresa) {
    if (!trans_.isActive())
        trans_.start();

    QString proximo;
    {
        // The counter holds the last key handed out. The increment and its read happen in one
        // statement, so two stations cannot read the same value. The row stays locked until
        // commit.
        db::Query upd(trans_, QStringLiteral("UPDATE SEQUENCIAS"
                                             " SET PROXIMO = COALESCE(CAST(PROXIMO AS BIGINT), 0) + 1"
                                             " WHERE CODEMPRESA = :CODEMPRESA"
                                             " AND TABELA = :TABELA"
                                             " RETURNING PROXIMO"));
        upd.bind("CODEMPRESA", codEmpresa).bind("TABELA", tabela);
        upd.execute();
        if (upd.rowsAffected() > 0)
            proximo = upd.asString("PROXIMO").trimmed();
    }

    // For example, existing keys "99", "100" and "A1" give MAX 100, so the counter row is created
    // with 101 and 101 is returned.
    if (proximo.isEmpty()) {
        // No counter row yet: start after the largest key the table already holds (numerically,
        // so "100" beats "99").
        db::Query maior(trans_, QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 AS PROXIMO"
                                               " FROM %2 WHERE CODEMPRESA = :CODEMPRESA")
                                    .arg(ExpressaoCodigoNumerico(campo), tabela));
        maior.bind("CODEMPRESA", codEmpresa);
        maior.execute();
        // An aggregate without GROUP BY always returns a row, so this case only guards against a
        // failing driver.
        if (!maior.next())
            throw db::Error(QStringLiteral("a consulta do maior código não devolveu linha."));
        const qint64 numero = maior.asInt("PROXIMO");
        maior.close();

        db::Query ins(trans_, QStringLiteral("INSERT INTO SEQUENCIAS"
                                             " (CODEMPRESA, TABELA, CAMPO, PROXIMO)"
                                             " VALUES"
                                             " (:CODEMPRESA, :TABELA, :CAMPO, :PROXIMO)"
                                             " RETURNING PROXIMO"));
        ins.bind("CODEMPRESA", codEmpresa)
            .bind("TABELA", tabela)
            .bind("CAMPO", campo)
            .bind("PROXIMO", QString::number(numero));
        // A second station that inserted the same row first makes this fail as a unique violation,
        // which comTentativas retries.
        ins.execute();
        proximo = ins.asString("PROXIMO").trimmed();
    }

    bool ok = false;
    const qint64 valor = proximo.toLongLong(&ok);
    if (!ok)
        throw db::Error(QStringLiteral("o contador guarda um valor que não é número (%1).").arg(proximo));
    // Committing before returning makes the key permanent on this connection, independent of the
    // caller's own transaction.
    trans_.commit();
    return QString::number(valor);
}

void GeradorSequencia::elevaUmaVez(const QString& tabela, const QString& campo, const QString& codEmpresa,
                                   qint64 valor) {
    if (!trans_.isActive())
        trans_.start();
    // The update only raises the counter. With counter 50 and valor 80 it becomes 80, and the next
    // draw gives 81. With counter 90 nothing changes. PROXIMO is compared as a BIGINT, while the
    // new value is written as text.
    db::Query upd(trans_, QStringLiteral("UPDATE SEQUENCIAS SET PROXIMO = :VALOR"
                                         " WHERE CODEMPRESA = :CODEMPRESA AND TABELA = :TABELA"
                                         " AND COALESCE(CAST(PROXIMO AS BIGINT), 0) < :MINIMO"));
    upd.bind("VALOR", QString::number(valor))
        .bind("MINIMO", valor)
        .bind("CODEMPRESA", codEmpresa)
        .bind("TABELA", tabela);
    upd.execute();
    // No row was updated, so either the counter is already at or above valor, or it does not
    // exist. The SELECT tells the two apart.
    if (upd.rowsAffected() == 0) {
        db::Query existe(trans_, QStringLiteral("SELECT 1 FROM SEQUENCIAS WHERE CODEMPRESA = :CODEMPRESA"
                                                " AND TABELA = :TABELA"));
        existe.bind("CODEMPRESA", codEmpresa).bind("TABELA", tabela);
        existe.execute();
        const bool temLinha = existe.next();
        existe.close();
        if (!temLinha) {
            // No counter yet: it starts at the typed key; the first draw still looks at nothing
            // else, so it must hold the largest key of the table too.
            db::Query maior(trans_, QStringLiteral("SELECT COALESCE(MAX(%1), 0) AS MAIOR FROM %2"
                                                   " WHERE CODEMPRESA = :CODEMPRESA")
                                        .arg(ExpressaoCodigoNumerico(campo), tabela));
            maior.bind("CODEMPRESA", codEmpresa);
            maior.execute();
            // For example, typed key 80 with keys up to 120 in the table starts the counter at
            // 120. The next draw then gives 121, not a key already taken.
            qint64 inicio = valor;
            if (maior.next())
                inicio = std::max(inicio, maior.asInt("MAIOR"));
            maior.close();
            db::Query ins(trans_, QStringLiteral("INSERT INTO SEQUENCIAS (CODEMPRESA, TABELA, CAMPO, PROXIMO)"
                                                 " VALUES (:CODEMPRESA, :TABELA, :CAMPO, :PROXIMO)"));
            ins.bind("CODEMPRESA", codEmpresa)
                .bind("TABELA", tabela)
                .bind("CAMPO", campo)
                .bind("PROXIMO", QString::number(inicio));
            ins.execute();
        }
    }
    // Also commits when nothing changed, so each call ends with its transaction closed.
    trans_.commit();
}
