/*
 * Reverses, transfers and deletes postings of CONTA for the session's company, archiving deleted
 * rows into CONTA_APAGADOS. It also recalculates closing values and provides helpers for
 * optimistic checks and grid selections. Reversal, transfer and deletion go through operaConta,
 * which runs one unit under GravaLancamentos. ExecutaUnidade wraps each unit in a savepoint of the
 * data module's transaction, and on a lock conflict or a PK_CONTA_SALDO clash rolls back to that
 * savepoint and reruns the unit. Keys drawn inside a unit go through UnidadeLancamentos, which
 * replays them on a rerun. Nested units join the outer one through thread-local state.
 */
#include "core/servicosconta.h"

#include "core/auditoria.h"
#include "core/formato.h"
#include "core/memdataset.h"
#include "core/mensagens.h"
#include "core/precisaocolunas.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <optional>
#include <stdexcept>

namespace {

constexpr int TamanhoHistorico = 100; // CONTA.HISTORICO VARCHAR(100)

const QString TituloImpossivel = QStringLiteral("Impossível continuar.");
const QString TituloErro = QStringLiteral("Erro salvando dados");
const QString TextoJaEstornado = QStringLiteral("Lançamento já estornado");
const QString& TextoNaoLocalizado = TextoLancamentoNaoLocalizado;
const QString TextoTransferencia = QStringLiteral("Lançamento é uma transferência");

// The columns of CONTA that a copy (reversing row, transferred row) carries. The computed
// TRANSFERENCIA_IDCONTA is never written; DATAITEM (unique day number) and CONSOLIDADO (kept by
// the triggers) belong to the row they were made for.
const QStringList ColunasCopia = {
    "CODEMPRESA",      "IDCONTA",        "DATA",     "CODIGO",          "TIPO1",
    "TIPO2",           "TIPO3",          "TIPO4",    "VALOR",           "MIL",
    "BRUTO",           "FINO",           "TEOR",     "HISTORICO",       "CODUSUARIO",
    "HORARIO",         "DATADIGITACAO",  "SUBTOTAL", "SUBTOTALF",       "SUBTOTALGERALR",
    "SUBTOTALGERALF",  "DEBITO_IDCONTA", "COTACAO",  "CREDITO_IDCONTA", "ESTORNADO",
    "SUBTOTALR",       "SUBTOTALO",      "CODOPS",   "IDCONTA_ESTORNO", "OPERACAO",
    "PRECOFECHAMENTO", "IDTRANSFSALDO"};

// The columns of CONTA copied into CONTA_APAGADOS.
const QStringList ColunasArquivo = {"CODEMPRESA", "CODIGO",  "IDCONTA",      "DATA",     "TIPO1",
                                    "TIPO2",      "TIPO3",   "TIPO4",        "OPERACAO", "VALOR",
                                    "MIL",        "BRUTO",   "FINO",         "TEOR",     "HISTORICO",
                                    "CODUSUARIO", "HORARIO", "DATADIGITACAO"};

// The four subtotal columns that reversing rows, transferred rows and archived rows start at zero.
const QStringList Subtotais = {"SUBTOTAL", "SUBTOTALF", "SUBTOTALGERALF", "SUBTOTALGERALR"};

// The same list fills both sides of the statement. For columns {"A","B"}, joining with ", :" gives
// "A, :B", and the template's ":" turns it into ":A, :B".
QString sqlInsere(const QString& tabela, const QStringList& colunas) {
    return QStringLiteral("insert into %1 (%2) values (:%3)")
        .arg(tabela, colunas.join(QStringLiteral(", ")), colunas.join(QStringLiteral(", :")));
}

constexpr int TamanhoCodigo = 12; // IDCONTA, CODIGO: VARCHAR(12)

// A posting id is a whole number other than zero that fits the key column; anything else is no
// posting.
bool idValido(const QString& id) {
    const QString t = id.trimmed();
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // For example, " 0012 " is valid (12, four characters), while "0", "1.5" and a 13-digit number
    // are not.
    return ok && n != 0 && t.size() <= TamanhoCodigo;
}

// Why posting `linha` cannot be moved to another account: reversed (or a reversing row), or a leg
// of a transfer already. Empty when it can.
QString impedeTransferencia(const Registro& linha) {
    // Any ESTORNADO other than "N" is refused, which covers both "S" (reversed) and "E" (reversing
    // row). This check comes before the link check, so a reversed transfer leg reports the
    // reversal.
    if (linha.texto("ESTORNADO") != QStringLiteral("N"))
        return TextoJaEstornado;
    if (!EstaVazio(linha.texto("DEBITO_IDCONTA")) || !EstaVazio(linha.texto("CREDITO_IDCONTA")))
        return TextoTransferencia;
    return {};
}

QString textoErro(const std::exception& e) {
    // A database error gives its message() rather than what().
    if (const auto* d = dynamic_cast<const db::Error*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

// Logs a failed rollback instead of throwing, so the caller's original exception is not replaced.
void desfaz(db::Transaction& t) {
    try {
        if (t.isActive())
            t.rollback();
    } catch (const std::exception& e) {
        qWarning("Rollback da transação principal falhou: %s", e.what());
    }
}

QString textoValor(const db::Value& v) {
    return db::textoDe(v);
}

// Accepts a Decimal, a qint64, a null or blank text (all giving the default Decimal), or text that
// Decimal::parse reads after trimming. Any other value throws std::invalid_argument naming the
// field.
Decimal decimalValor(const db::Value& v, const char* campo) {
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return Decimal(static_cast<long long>(*i));
    if (db::isNull(v))
        return Decimal();
    if (const auto* s = std::get_if<QString>(&v)) {
        if (s->trimmed().isEmpty())
            return Decimal();
        if (const auto d = Decimal::parse(s->trimmed()))
            return *d;
    }
    throw std::invalid_argument(std::string("Valor não numérico no campo ") + campo);
}

} // namespace

// ESTORNADO, CODOPS, IDCONTA_ESTORNO and the subtotals are not in this statement.
QString SqlInsertConta() {
    return QStringLiteral(
        "INSERT INTO CONTA (TIPO1, DATA, TIPO2, TIPO3, TIPO4, VALOR, BRUTO, MIL, TEOR, FINO, HISTORICO, "
        "CODIGO, CODUSUARIO, CODEMPRESA, IDCONTA, DATADIGITACAO, HORARIO, DEBITO_IDCONTA, CREDITO_IDCONTA, "
        "OPERACAO, PRECOFECHAMENTO) "
        "VALUES (:TIPO1, :DATA, :TIPO2, :TIPO3, :TIPO4, :VALOR, :BRUTO, :MIL, :TEOR, :FINO, :HISTORICO, "
        ":CODIGO, :CODUSUARIO, :CODEMPRESA, :IDCONTA, :DATADIGITACAO, :HORARIO, :DEBITO_IDCONTA, "
        ":CREDITO_IDCONTA, :OPERACAO, :PRECOFECHAMENTO)");
}

// Matches by company and id only. SqlUpdateContaConferida adds the checks against the values that
// were read.
QString SqlUpdateConta() {
    return QStringLiteral("UPDATE CONTA SET "
                          "DATA = :DATA, CODIGO = :CODIGO, TIPO1 = :TIPO1, TIPO2 = :TIPO2, TIPO3 = :TIPO3, "
                          "TIPO4 = :TIPO4, VALOR = :VALOR, MIL = :MIL, BRUTO = :BRUTO, FINO = :FINO, "
                          "TEOR = :TEOR, HISTORICO = :HISTORICO, CODUSUARIO = :CODUSUARIO, "
                          "HORARIO = :HORARIO, DATADIGITACAO = :DATADIGITACAO, "
                          "DEBITO_IDCONTA = :DEBITO_IDCONTA, PRECOFECHAMENTO = :PRECOFECHAMENTO, "
                          "CREDITO_IDCONTA = :CREDITO_IDCONTA, CODOPS = :CODOPS, "
                          "IDCONTA_ESTORNO = :IDCONTA_ESTORNO, OPERACAO = :OPERACAO "
                          "WHERE CODEMPRESA = :CODEMPRESA AND IDCONTA = :IDCONTA");
}

const QString TextoLancamentoNaoLocalizado =
    QStringLiteral("Lançamento não localizado. Ele pode ter sido excluído em outra estação.");
const QString TextoLancamentoAlterado =
    QStringLiteral("Este lançamento foi alterado, estornado ou excluído em outra estação depois de aberto "
                   "aqui. Nada foi gravado: o lançamento será mostrado como está agora.");

QString TextoContaNaoLocalizada(const QString& codigo) {
    return QStringLiteral("Conta %1 não localizada ! Nada foi gravado.").arg(codigo);
}

// True only for a db::Error that reports a lost connection. Callers rethrow that case instead of
// showing it.
bool ConexaoBancoPerdida(const std::exception& e) {
    const auto* erro = dynamic_cast<const db::Error*>(&e);
    return erro && erro->isConnectionLost();
}

// The columns compared against the values read when a posting was opened. If another station
// changed any of them, the write is refused.
const QStringList& ColunasConferidasConta() {
    static const QStringList c = {"DATA",   "CODIGO",          "TIPO1",           "TIPO2",     "TIPO3",
                                  "TIPO4",  "VALOR",           "MIL",             "BRUTO",     "FINO",
                                  "TEOR",   "HISTORICO",       "DEBITO_IDCONTA",  "CREDITO_IDCONTA",
                                  "CODOPS", "IDCONTA_ESTORNO", "PRECOFECHAMENTO", "OPERACAO",  "ESTORNADO"};
    return c;
}

// Each column adds "AND DATA IS NOT DISTINCT FROM :OLD_DATA" and so on, so two NULLs count as
// equal. The parameters must come from ParametrosConferencia, which uses the same OLD_ names. A
// changed row makes the update touch 0 rows.
QString SqlUpdateContaConferida() {
    QString sql = SqlUpdateConta();
    for (const QString& c : ColunasConferidasConta())
        sql += QStringLiteral(" AND %1 IS NOT DISTINCT FROM :OLD_%1").arg(c);
    return sql;
}

ParametrosSQL ParametrosConferencia(const Registro& lido) {
    ParametrosSQL p;
    for (const QString& c : ColunasConferidasConta())
        p.append({QStringLiteral("OLD_") + c, lido.valor(c)});
    return p;
}

// Only values whose names are compared columns (in any case) join the filter. Their parameter
// names are upper-cased to match the placeholders. True only when exactly one row matches. If
// valores holds none of these columns, only the row's existence is checked.
bool ContaConfere(db::Transaction& t, const QString& codEmpresa, const QString& idConta,
                  const ParametrosSQL& valores) {
    QString sql = QStringLiteral("select count(*) as n from conta where codempresa = :CODEMPRESA_ and "
                                 "idconta = :IDCONTA_");
    ParametrosSQL p{{QStringLiteral("CODEMPRESA_"), codEmpresa}, {QStringLiteral("IDCONTA_"), idConta}};
    for (const auto& [nome, valor] : valores)
        if (ColunasConferidasConta().contains(nome, Qt::CaseInsensitive)) {
            sql += QStringLiteral(" and %1 is not distinct from :%1").arg(nome.toUpper());
            p.append({nome.toUpper(), valor});
        }
    db::Query q(t, sql);
    ligaParametros(q, p);
    q.execute();
    const bool confere = q.next() && q.asInt(QStringLiteral("N")) == 1;
    q.close();
    return confere;
}

// The credit link comes before the debit link. For example, id "10" with CREDITO_IDCONTA "10" and
// DEBITO_IDCONTA "7" gives "7", and an id with neither link gives an empty string.
QString OutraPernaConta(const QString& idConta, const QString& creditoIdConta, const QString& debitoIdConta) {
    // Transfers written by earlier versions left the new row naming itself on its own side (a
    // credit leg with its own id in CREDITO_IDCONTA): such a link is skipped, not taken as the leg.
    const QString id = idConta.trimmed();
    const QString credito = creditoIdConta.trimmed();
    const QString debito = debitoIdConta.trimmed();
    if (!credito.isEmpty() && credito != id)
        return credito;
    if (!debito.isEmpty() && debito != id)
        return debito;
    return {};
}

ValoresFechamento CalculaFechamento(const LinhaFechamento& linha, const Decimal& preco,
                                    const Decimal& precoFechamento) {
    ValoresFechamento r;
    r.historico = linha.HISTORICO;
    Decimal valor = linha.VALOR;
    Decimal fino = linha.FINO;
    Decimal mil;
    // With no price (0 or negative), VALOR and FINO stay as they are and MIL is kept from the row.
    // Only the rounding and the history cut below still apply.
    if (preco > Decimal(0)) {
        mil = RoundABNT(preco, Casas::Preco);
        // TIPO2 "R" derives the fine weight from the amount: VALOR 600 at price 300 gives FINO 2.
        // Any other TIPO2 derives the amount: FINO 2 at price 300 gives VALOR 600.
        if (linha.TIPO2 == QStringLiteral("R"))
            fino = linha.VALOR.divide(preco, Casas::Fino);
        else
            valor = RoundABNT(linha.FINO * preco, Casas::Dinheiro);
        const QString maiusculo = linha.HISTORICO.toUpper();
        const QString numeros = ptbr::formata(fino, Casas::Fino) + QStringLiteral(" X ") +
                                ptbr::formata(mil, Casas::Preco) + QStringLiteral(" = ") +
                                ptbr::formata(valor, Casas::Dinheiro);
        // The history is rewritten only for an F posting whose history mentions TRAVA, or an R
        // posting of TIPO2 "O" mentioning REMESSA. Any other history is kept as it was.
        if (linha.OPERACAO == QStringLiteral("F") && maiusculo.contains(QStringLiteral("TRAVA")))
            r.historico = QStringLiteral("TRAVA - F. ") + numeros;
        else if (linha.OPERACAO == QStringLiteral("R") && maiusculo.contains(QStringLiteral("REMESSA")) &&
                 linha.TIPO2 == QStringLiteral("O"))
            r.historico = QStringLiteral("REMESSA - F. ") + numeros;
    } else {
        mil = linha.MIL;
    }
    r.historico = r.historico.left(TamanhoHistorico);
    r.valor = RoundABNT(valor, Casas::Dinheiro);
    r.fino = RoundABNT(fino, Casas::Fino);
    r.mil = RoundABNT(mil, Casas::Preco);
    // A closing price of 0 or less keeps the row's own closing price.
    r.precoFechamento =
        RoundABNT(precoFechamento > Decimal(0) ? precoFechamento : linha.PRECOFECHAMENTO, Casas::Preco);
    return r;
}

void GuardaSelecao(const MemDataSet& ds, TListaMovContaSel& lista) {
    // The list is cleared first, so it holds exactly one entry per current row, in row order.
    lista.clear();
    const int id = ds.campoObrigatorio(QStringLiteral("IDCONTA"));
    const int sel = ds.campoObrigatorio(QStringLiteral("SEL"));
    for (int i = 0; i < ds.count(); ++i)
        lista.append({textoValor(ds.valor(i, id)), textoValor(ds.valor(i, sel))});
}

// Only rows whose id was marked "S" are set to "S". No mark is ever cleared, and with nothing
// marked the columns are not even looked up.
void RestauraSelecao(MemDataSet& ds, const TListaMovContaSel& lista) {
    QSet<QString> marcados;
    for (const TMovContaSel& m : lista)
        if (m.SEL == QStringLiteral("S"))
            marcados.insert(m.IDCONTA);
    if (marcados.isEmpty())
        return;
    const int id = ds.campoObrigatorio(QStringLiteral("IDCONTA"));
    const int sel = ds.campoObrigatorio(QStringLiteral("SEL"));
    for (int i = 0; i < ds.count(); ++i)
        if (marcados.contains(textoValor(ds.valor(i, id))))
            ds.defineValor(i, sel, QStringLiteral("S"));
}

int ContaSelecionados(const TListaMovContaSel& lista) {
    int n = 0;
    for (const TMovContaSel& m : lista)
        if (m.SEL == QStringLiteral("S"))
            ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------

ServicosConta::ServicosConta(TDM& dm, Mensagens& msg, const Sessao& s) : dm_(dm), msg_(msg), s_(s) {}

// Uses the current session from sessao().
ServicosConta::ServicosConta(TDM& dm, Mensagens& msg) : ServicosConta(dm, msg, sessao()) {}

// Starts the data module's shared transaction when it is idle and never commits it. Committing is
// left to the caller.
db::Transaction& ServicosConta::iniciaTrans() {
    db::Transaction& t = dm_.trans();
    if (!t.isActive())
        t.start();
    return t;
}

// Reads the copy columns of one posting of the session's company. When no row is found it returns
// false and leaves linha as it was.
bool ServicosConta::carrega(db::Transaction& t, const QString& idConta, Registro& linha) {
    db::Query q(t,
                QStringLiteral("select %1 from conta where idconta = :idconta and codempresa = :codempresa")
                    .arg(ColunasCopia.join(QStringLiteral(", "))));
    q.bind("idconta", idConta);
    q.bind("codempresa", s_.CodEmpresa);
    q.execute();
    if (!q.next())
        return false;
    linha = Registro::daConsulta(q);
    q.close();
    return true;
}

void ServicosConta::insereCopia(db::Transaction& t, const Registro& linha) {
    db::Query q(t, sqlInsere(QStringLiteral("CONTA"), ColunasCopia));
    for (const QString& c : ColunasCopia)
        q.bind(c, linha.valor(c));
    q.execute();
}

// The archive row takes the archive columns from the deleted row, zeroes the four subtotals, and
// records who deleted it plus the date and time of momento.
void ServicosConta::arquiva(db::Transaction& t, const Registro& linha, const QDateTime& momento) {
    QStringList colunas = ColunasArquivo;
    colunas << Subtotais << QStringLiteral("CODUSUARIOAPAGOU") << QStringLiteral("DATAAPAGOU")
            << QStringLiteral("HORARIOAPAGOU");
    db::Query q(t, sqlInsere(QStringLiteral("CONTA_APAGADOS"), colunas));
    for (const QString& c : ColunasArquivo)
        q.bind(c, linha.valor(c));
    for (const QString& c : Subtotais)
        q.bind(c, Decimal(0));
    q.bind("CODUSUARIOAPAGOU", s_.CodUsuario);
    q.bind("DATAAPAGOU", momento.date());
    q.bind("HORARIOAPAGOU", momento.time());
    q.execute();
}

// The reversing row of `linha`: a copy with a new id, TIPO1 flipped, ESTORNADO "E", the history
// prefixed and cut, the session's user and dates and the four subtotals 0.
Registro ServicosConta::copiaEstorno(UnidadeLancamentos& u, const Registro& linha) {
    Registro r = linha;
    const QDateTime agora = relogio();
    // The id comes through the unit, so a rerun after a conflict reuses the key drawn on the first
    // run.
    r.define("IDCONTA", u.proximoCodigo(QStringLiteral("CONTA")));
    // Only "C" becomes "D". Any other TIPO1 becomes "C".
    r.define("TIPO1",
             linha.texto("TIPO1") == QStringLiteral("C") ? QStringLiteral("D") : QStringLiteral("C"));
    r.define("ESTORNADO", QStringLiteral("E"));
    r.define("HISTORICO",
             (QStringLiteral("** ESTORNO ** ") + linha.texto("HISTORICO")).left(TamanhoHistorico));
    r.define("CODUSUARIO", s_.CodUsuario);
    r.define("DATA", s_.DataLancamento);
    r.define("HORARIO", agora.time());
    r.define("DATADIGITACAO", s_.DataDigitacao);
    for (const QString& c : Subtotais)
        r.define(c, Decimal(0));
    return r;
}

// ESTORNADO from "N" to "S"; false when the row is no longer "N" (or gone).
bool ServicosConta::marcaEstornado(db::Transaction& t, const QString& idConta) {
    db::Query q(t,
                QStringLiteral("update conta set estornado = 'S' "
                               "where idconta = :idconta and codempresa = :codempresa and estornado = 'N'"));
    q.bind("idconta", idConta);
    q.bind("codempresa", s_.CodEmpresa);
    q.execute();
    // Exactly one row means this call made the change. A concurrent reversal leaves 0 rows.
    return q.rowsAffected() == 1;
}

// ---------------------------------------------------------------------------------------------
// The retry routine

namespace {

// The unit being run on this thread, so a unit run from inside another joins it.
thread_local UnidadeLancamentos* unidadeAtual = nullptr;
// Nesting depth of units on this thread. It numbers the savepoints, so an inner unit never
// releases or rolls back the outer unit's savepoint.
thread_local int profundidadeUnidade = 0;

// Depth 1 gives SP_LANCAMENTOS_1, and a unit run inside it uses SP_LANCAMENTOS_2.
QString nomeSavepoint(int profundidade) {
    return QStringLiteral("SP_LANCAMENTOS_%1").arg(profundidade);
}

void desfazAte(db::Transaction& t, const QString& savepoint) {
    try {
        if (t.isActive())
            t.rollbackToSavepoint(savepoint);
    } catch (const std::exception& e) {
        qWarning("Rollback até o savepoint falhou: %s", e.what());
    }
}

} // namespace

const QString TextoConflitoLancamentos =
    QStringLiteral("Outra estação está gravando lançamentos desta conta e a gravação não pôde ser "
                   "concluída. Aguarde um instante e tente novamente.");

// Other unique violations are real data errors and are not retried. Only a lock conflict or a
// clash on PK_CONTA_SALDO counts as another station writing at the same time.
bool ConflitoLancamento(const std::exception& e) {
    const auto* d = dynamic_cast<const db::Error*>(&e);
    if (!d)
        return false;
    if (d->isLockConflict())
        return true;
    return d->isUniqueViolation() && d->message().contains(QLatin1String("PK_CONTA_SALDO"));
}

UnidadeLancamentos::UnidadeLancamentos(TDM& dm, const Sessao& s, db::Transaction& t)
    : dm_(dm), s_(s), t_(t) {}

// chaves_ records the (table, key) pairs in the order they were drawn, and usadas_ is the replay
// cursor. For example, a run draws CONTA 501 and then AUDITORIA 77. After recomeca, a rerun asking
// for CONTA gets 501 back. A rerun asking for AUDITORIA first drops both recorded keys and draws
// fresh ones. Drawn keys are already committed on the counter connection, so replaying them avoids
// wasting keys.
QString UnidadeLancamentos::proximoCodigo(const QString& tabela) {
    // A run that asks in the same order gets the same keys; one that takes another path from
    // some point on draws new keys from there.
    if (usadas_ < chaves_.size() && chaves_.at(usadas_).first == tabela)
        return chaves_.at(usadas_++).second;
    chaves_.erase(chaves_.begin() + usadas_, chaves_.end());
    const QString chave = dm_.sequencia().proximoCodigo(tabela, s_.CodEmpresa);
    chaves_.append({tabela, chave});
    ++usadas_;
    return chave;
}

QString UnidadeLancamentos::audita(const QString& conteudo, const QString& tabela, const QString& operacao,
                                   const QString& codOps, const QString& idConta) {
    // The audit key is drawn through the unit, so a rerun keeps the same audit code. The row is
    // written in the unit's transaction.
    const QString codigo = proximoCodigo(QStringLiteral("AUDITORIA"));
    return dm_.auditoria().grava(t_, {s_.CodEmpresa, s_.CodUsuario, s_.Terminal}, conteudo, tabela, operacao,
                                 codOps, idConta, codigo);
}

QString UnidadeLancamentos::auditaRegistro(const Registro& registro, const QString& tabela,
                                           const QString& operacao, const QString& codOps,
                                           const QString& idConta) {
    return audita(DescreveRegistro(registro, operacao), tabela, operacao, codOps, idConta);
}

// Rewinds the replay cursor and counts the try, which lengthens the next wait.
void UnidadeLancamentos::recomeca() {
    usadas_ = 0;
    ++tentativa_;
}

// Runs a unit that returns an empty reason on success or a refusal text. It never commits, whether
// or not it started the transaction. On success only the savepoint is released, and the caller
// commits. A refusal or a final error undoes the unit's writes.
QString ServicosConta::ExecutaUnidade(const Unidade& unidade) {
    db::Transaction& t = dm_.trans();
    const bool iniciou = !t.isActive();
    if (iniciou)
        t.start();
    const bool aninhada = unidadeAtual != nullptr;
    // The name is computed before the depth is raised below, so it matches the level this unit is
    // about to take.
    const QString savepoint = nomeSavepoint(profundidadeUnidade + 1);

    // Undoes what the unit wrote: the whole transaction when the unit started it, else back to
    // its savepoint (the caller's pending work stays).
    const auto desfazUnidade = [&] {
        if (iniciou)
            desfaz(t);
        else
            desfazAte(t, savepoint);
    };

    // A nested unit shares the outer UnidadeLancamentos, so key replay covers the whole outermost
    // unit when it reruns.
    std::optional<UnidadeLancamentos> propria;
    UnidadeLancamentos* u = unidadeAtual;
    if (!aninhada) {
        propria.emplace(dm_, s_, t);
        u = &*propria;
    }
    // Restores the outer unit and the depth on every exit, including exceptions.
    struct Contexto {
        UnidadeLancamentos* anterior;
        Contexto(UnidadeLancamentos* atual) : anterior(unidadeAtual) {
            unidadeAtual = atual;
            ++profundidadeUnidade;
        }
        ~Contexto() {
            unidadeAtual = anterior;
            --profundidadeUnidade;
        }
    } contexto(u);

    QElapsedTimer relogioEspera;
    relogioEspera.start();
    for (;;) {
        QString motivo;
        try {
            // The savepoint is set again on each try, after the previous try rolled back to it.
            t.savepoint(savepoint);
            motivo = unidade(*u);
            if (motivo.isEmpty()) {
                t.releaseSavepoint(savepoint);
                return {};
            }
        } catch (const std::exception& e) {
            const bool conflito = ConflitoLancamento(e);
            // A nested unit does not retry on its own. It rethrows so the outer unit reruns
            // everything. Once the wait limit has passed, the conflict is reported at the top
            // level with the workstation text, keeping the database codes.
            if (!conflito || aninhada || relogioEspera.elapsed() >= limiteEspera.count()) {
                desfazUnidade();
                if (conflito && !aninhada) {
                    const auto* d = dynamic_cast<const db::Error*>(&e);
                    throw db::Error(TextoConflitoLancamentos, d ? d->sqlCode() : 0,
                                    d ? d->gdsCodes() : std::vector<long>{});
                }
                throw;
            }
            // Rolls back only to the savepoint, so the transaction and any writes made before the
            // unit stay.
            desfazAte(t, savepoint);
            // Short random waits, a little longer each time, so two workstations that met do
            // not meet again in step.
            const int teto = std::min(40 + 30 * u->tentativa(), 250);
            QThread::msleep(QRandomGenerator::global()->bounded(10, teto));
            u->recomeca();
            continue;
        }
        // A refusal writes nothing: the unit's work is undone and the reason is returned.
        desfazUnidade();
        return motivo;
    }
}

bool ServicosConta::GravaLancamentos(const Unidade& unidade) {
    const bool aninhada = unidadeAtual != nullptr;
    db::Transaction& t = dm_.trans();
    QString motivo;
    try {
        motivo = ExecutaUnidade(unidade);
    } catch (const std::exception& e) {
        // A lost connection is left for the reconnection code. Every other error is shown here and
        // turned into false.
        if (ConexaoBancoPerdida(e))
            throw; // for the reconnection, not a failure to show
        falha(textoErro(e));
        return false;
    }
    if (!motivo.isEmpty()) {
        recusa(motivo);
        return false;
    }
    // A nested unit leaves the commit to the outermost GravaLancamentos.
    if (aninhada)
        return true;
    try {
        t.commit();
    } catch (const std::exception& e) {
        // Nothing of the transaction can be stored any more.
        desfaz(t);
        if (ConexaoBancoPerdida(e))
            throw;
        falha(textoErro(e));
        return false;
    }
    return true;
}

// recusa and falha differ only in their title: a refusal of the operation versus a failed save.
void ServicosConta::recusa(const QString& texto) {
    msg_.mostra(Mensagens::Icone::Atencao, TextoComUsuario(s_, texto), TituloImpossivel);
}

void ServicosConta::falha(const QString& texto) {
    msg_.mostra(Mensagens::Icone::Atencao, TextoComUsuario(s_, texto), TituloErro);
}

// The frame of reversal, transfer and deletion: an invalid id does nothing; otherwise one unit of
// GravaLancamentos loads the posting (gone: refused as not found), hands it to `op` and, when
// `op` does not refuse, writes the audit row in the same transaction.
bool ServicosConta::operaConta(const QString& idTexto, const QString& conteudo, const QString& operacao,
                               const OperacaoConta& op) {
    // An invalid id returns false without showing any message.
    if (!idValido(idTexto))
        return false;
    const QString id = idTexto.trimmed();
    return GravaLancamentos([&](UnidadeLancamentos& u) -> QString {
        Registro linha;
        if (!carrega(u.trans(), id, linha))
            return TextoNaoLocalizado;
        if (QString motivo = op(u, id, linha); !motivo.isEmpty())
            return motivo;
        // The audit row is written only after op succeeds, so a refused operation leaves no audit.
        u.audita(conteudo, QStringLiteral("CONTA"), operacao, {}, id);
        return {};
    });
}

bool ServicosConta::EstornaConta(const QString& idTexto) {
    return operaConta(
        idTexto, QStringLiteral("Estorno de registro de conta"), QStringLiteral("ESTORNO"),
        [this](UnidadeLancamentos& u, const QString& id, const Registro& linha) -> QString {
            db::Transaction& t = u.trans();
            // The conditional update makes a reversal by another station between the load and this
            // point end as already reversed.
            if (!marcaEstornado(t, id))
                return TextoJaEstornado;
            insereCopia(t, copiaEstorno(u, linha));

            // The other leg of a transfer is reversed with it, once: a leg gone or already
            // reversed is left as it is.
            const QString perna =
                OutraPernaConta(id, linha.texto("CREDITO_IDCONTA"), linha.texto("DEBITO_IDCONTA"));
            Registro rp;
            // The other leg is reversed only while it is still "N". A leg that is gone or already
            // reversed is skipped without a refusal.
            if (!perna.isEmpty() && carrega(t, perna, rp) && rp.texto("ESTORNADO") == QStringLiteral("N")) {
                if (!marcaEstornado(t, perna))
                    return TextoJaEstornado;
                Registro c = copiaEstorno(u, rp);
                // The partner's reversing row records in IDCONTA_ESTORNO the posting whose
                // reversal brought it along.
                c.define("IDCONTA_ESTORNO", id);
                insereCopia(t, c);
            }
            return {};
        });
}

bool ServicosConta::TransfereConta(const QString& idTexto, const QString& contaDestino) {
    // An invalid id does nothing (operaConta) before the destination is looked at.
    const QString destino = contaDestino.trimmed();
    // The destination is checked only for a valid id, so an invalid id still returns false
    // silently in operaConta.
    if (idValido(idTexto) && (destino.isEmpty() || destino.size() > TamanhoCodigo)) {
        recusa(QStringLiteral("Conta de destino inválida."));
        return false;
    }
    return operaConta(
        idTexto, QStringLiteral("Transf. registro de conta"), QStringLiteral("TRANSFERENCIA"),
        [this, &destino](UnidadeLancamentos& u, const QString& id, const Registro& linha) -> QString {
            db::Transaction& t = u.trans();
            // A screen that still shows the posting as it was (it is not reloaded after a
            // transfer, and another workstation may have changed it) must not move it a second
            // time.
            if (const QString motivo = impedeTransferencia(linha); !motivo.isEmpty())
                return motivo;
            // The new id is drawn first because the source row must name it in the update below.
            const QString novo = u.proximoCodigo(QStringLiteral("CONTA"));
            const bool origemCredito = linha.texto("TIPO1") == QStringLiteral("C");

            // The source names the new row on its own side: a debit its credit leg, a credit its
            // debit leg; only while it is still a plain posting, not reversed and linked to nothing.
            {
                // This repeats impedeTransferencia in SQL, so a change made by another station
                // after the load makes the update touch no row.
                const QString condicao = QStringLiteral(
                    "where idconta = :idconta and codempresa = :codempresa and estornado = 'N' "
                    "and coalesce(debito_idconta, '') = '' and coalesce(credito_idconta, '') = ''");
                db::Query q(t, (origemCredito ? QStringLiteral("update conta set debito_idconta = :novo ")
                                              : QStringLiteral("update conta set credito_idconta = :novo ")) +
                                   condicao);
                q.bind("novo", novo);
                q.bind("idconta", id);
                q.bind("codempresa", s_.CodEmpresa);
                q.execute();
                // The row is reloaded to explain the failure: its current reversal or link reason,
                // or "not found" when it is gone or shows no reason.
                if (q.rowsAffected() != 1) {
                    Registro atual;
                    const QString motivo = carrega(t, id, atual) ? impedeTransferencia(atual) : QString();
                    return motivo.isEmpty() ? TextoNaoLocalizado : motivo;
                }
            }

            // The new row names the source on the other side and nothing on its own.
            Registro r = linha;
            r.define("IDCONTA", novo);
            r.define("CODIGO", destino);
            // For example, credit posting 10 gets DEBITO_IDCONTA = new id, and the new row is a
            // debit with CREDITO_IDCONTA 10. Each leg names the other, so OutraPernaConta finds
            // the partner from either side.
            if (origemCredito) {
                r.define("TIPO1", QStringLiteral("D"));
                r.define("CREDITO_IDCONTA", id);
                r.define("DEBITO_IDCONTA", db::Value{});
            } else {
                r.define("TIPO1", QStringLiteral("C"));
                r.define("DEBITO_IDCONTA", id);
                r.define("CREDITO_IDCONTA", db::Value{});
            }
            r.define("HISTORICO",
                     (QStringLiteral("TRANSF. ") + linha.texto("HISTORICO")).left(TamanhoHistorico));
            r.define("CODUSUARIO", s_.CodUsuario);
            r.define("DATA", s_.DataLancamento);
            r.define("HORARIO", relogio().time());
            r.define("DATADIGITACAO", s_.DataDigitacao);
            for (const QString& c : Subtotais)
                r.define(c, Decimal(0));
            insereCopia(t, r);
            return {};
        });
}

// Deletion refuses reversed pairs unless comEstornos is set.
bool ServicosConta::ApagaConta(const QString& idTexto, bool comEstornos) {
    return operaConta(idTexto, QStringLiteral("Exclusão de registro de conta"), QStringLiteral("EXCLUSAO"),
                      [this, comEstornos](UnidadeLancamentos& u, const QString& id, const Registro& linha) -> QString {
                          return apagaCarregada(u.trans(), id, linha, comEstornos);
                      });
}

// Runs in the caller's transaction, without a unit, retries, audit or messages. Reversed pairs go
// too. False when the posting is not found or a delete is refused.
bool ServicosConta::ApagaContaNaTransacao(db::Transaction& t, const QString& idConta) {
    Registro linha;
    const QString id = idConta.trimmed();
    return carrega(t, id, linha) && apagaCarregada(t, id, linha, true).isEmpty();
}

namespace {

// A side of a reversed pair: the reversed posting ("S") or its reversing row ("E").
bool ladoDeEstorno(const Registro& linha) {
    const QString e = linha.texto("ESTORNADO");
    return e == QStringLiteral("S") || e == QStringLiteral("E");
}

} // namespace

QString ServicosConta::apagaCarregada(db::Transaction& t, const QString& id, const Registro& linha,
                                      bool comEstornos) {
    // A reversed posting and its reversing row go together or not at all: deleting one of them
    // alone leaves the other's amount counted, and no screen could mend it.
    if (!comEstornos && ladoDeEstorno(linha))
        return TextoJaEstornado;

    // The rows that go with the posting, so that none left behind names a deleted one: its
    // transfer leg and, when the transfer was reversed, both reversing rows. A reversing row
    // carries a copy of the reversed leg's links, so from it the pair it reverses is found too.
    struct Membro {
        QString id;
        Registro linha;
    };
    // Breadth-first gathering. vistos stops the walk from going back and forth, since two legs
    // name each other.
    QList<Membro> grupo{{id, linha}};
    QSet<QString> vistos{id};
    const auto junta = [&](const QString& outro) {
        if (outro.isEmpty() || vistos.contains(outro))
            return;
        vistos.insert(outro);
        Registro r;
        if (carrega(t, outro, r)) // a leg that no longer exists is passed over
            grupo.append({outro, r});
    };
    // An index loop is used because junta appends to grupo while it is walked. Each member is
    // copied out so no reference points into the growing list.
    for (int i = 0; i < grupo.size(); ++i) {
        const Membro m = grupo.at(i);
        const QString perna = OutraPernaConta(m.id, m.linha.texto("CREDITO_IDCONTA"), m.linha.texto("DEBITO_IDCONTA"));
        junta(perna);
        // The reversing row of a reversed leg stands in the leg's account and names the leg's
        // partner, as the leg itself does.
        if (m.linha.texto("ESTORNADO") == QStringLiteral("S") && !perna.isEmpty()) {
            QStringList estornos;
            db::Query q(t, QStringLiteral("select idconta from conta where codempresa = :codempresa"
                                          " and codigo = :codigo and estornado = 'E'"
                                          " and (credito_idconta = :perna or debito_idconta = :perna)"));
            q.bind("codempresa", s_.CodEmpresa);
            q.bind("codigo", m.linha.valor("CODIGO"));
            q.bind("perna", perna);
            q.execute();
            while (q.next())
                estornos << textoValor(q.value(QStringLiteral("IDCONTA"))).trimmed();
            q.close();
            for (const QString& e : std::as_const(estornos))
                junta(e);
        }
    }
    // Without comEstornos, any reversal side in the group refuses the whole deletion, not just the
    // posting asked for.
    if (!comEstornos)
        for (const Membro& m : std::as_const(grupo))
            if (ladoDeEstorno(m.linha))
                return TextoJaEstornado;

    // Each row only as it was read: one reversed meanwhile at another workstation stays.
    const auto apaga = [&](const QString& idConta, const Registro& lido) {
        // Each delete also requires ESTORNADO to match the value read, so a row reversed since the
        // load is not deleted.
        const CondicaoComoLido confere = ComoLido({QStringLiteral("ESTORNADO")}, lido);
        db::Query q(t, QStringLiteral("delete from conta where idconta = :idconta and codempresa = :codempresa") +
                           confere.sql);
        q.bind("idconta", idConta);
        q.bind("codempresa", s_.CodEmpresa);
        ligaParametros(q, confere.parametros);
        q.execute();
        return q.rowsAffected() == 1;
    };
    // The first delete that misses returns a reason. Under operaConta the unit is then undone,
    // including deletes already made.
    for (const Membro& m : std::as_const(grupo))
        if (!apaga(m.id, m.linha)) {
            Registro atual;
            return carrega(t, m.id, atual) && ladoDeEstorno(atual) ? TextoJaEstornado : TextoNaoLocalizado;
        }
    // All archive rows share one timestamp, and they are written only after every delete has
    // succeeded.
    const QDateTime momento = relogio();
    for (const Membro& m : std::as_const(grupo))
        arquiva(t, m.linha, momento);
    return {};
}

// Values that do not fit their columns are refused before the update. The update is not committed
// here. The result is the number of rows changed, which is 0 when the posting is gone.
int ServicosConta::AtualizaValoresConta(const QString& idConta, const QString& historico,
                                        const Decimal& valor, const Decimal& fino, const Decimal& mil,
                                        const Decimal& precoFechamento) {
    db::Transaction& t = iniciaTrans();
    // A recalculated amount beyond the column's declared size is refused, nothing written.
    ConfereValoresColunas(t, QStringLiteral("CONTA"),
                          {{QStringLiteral("VALOR"), valor},
                           {QStringLiteral("FINO"), fino},
                           {QStringLiteral("MIL"), mil},
                           {QStringLiteral("PRECOFECHAMENTO"), precoFechamento}});
    db::Query q(t, QStringLiteral("update conta set valor = :valor, fino = :fino, mil = :mil, "
                                  "historico = :historico, precofechamento = :precofechamento "
                                  "where idconta = :idconta and codempresa = :codempresa"));
    q.bind("valor", valor);
    q.bind("fino", fino);
    q.bind("mil", mil);
    q.bind("historico", historico);
    q.bind("precofechamento", precoFechamento);
    q.bind("idconta", idConta);
    q.bind("codempresa", s_.CodEmpresa);
    q.execute();
    return q.rowsAffected();
}

void ServicosConta::RecalculaFechamento(const LinhaFechamento& linha, const Decimal& preco,
                                        const Decimal& precoFechamento) {
    const ValoresFechamento v = CalculaFechamento(linha, preco, precoFechamento);
    // Both legs of a transfer get the same recalculated values.
    AtualizaValoresConta(linha.IDCONTA, v.historico, v.valor, v.fino, v.mil, v.precoFechamento);
    const QString perna = OutraPernaConta(linha.IDCONTA, linha.CREDITO_IDCONTA, linha.DEBITO_IDCONTA);
    if (!perna.isEmpty())
        AtualizaValoresConta(perna, v.historico, v.valor, v.fino, v.mil, v.precoFechamento);
}

// Every numeric column goes through decimalValor, so non-numeric text in the row throws before
// anything is written.
void ServicosConta::RecalculaFechamento(const MemDataSet& ds, int i, const Decimal& preco,
                                        const Decimal& precoFechamento) {
    LinhaFechamento l;
    l.IDCONTA = textoValor(ds.valor(i, QStringLiteral("IDCONTA")));
    l.HISTORICO = textoValor(ds.valor(i, QStringLiteral("HISTORICO")));
    l.OPERACAO = textoValor(ds.valor(i, QStringLiteral("OPERACAO")));
    l.TIPO2 = textoValor(ds.valor(i, QStringLiteral("TIPO2")));
    l.DEBITO_IDCONTA = textoValor(ds.valor(i, QStringLiteral("DEBITO_IDCONTA")));
    l.CREDITO_IDCONTA = textoValor(ds.valor(i, QStringLiteral("CREDITO_IDCONTA")));
    l.VALOR = decimalValor(ds.valor(i, QStringLiteral("VALOR")), "VALOR");
    l.FINO = decimalValor(ds.valor(i, QStringLiteral("FINO")), "FINO");
    l.MIL = decimalValor(ds.valor(i, QStringLiteral("MIL")), "MIL");
    l.PRECOFECHAMENTO = decimalValor(ds.valor(i, QStringLiteral("PRECOFECHAMENTO")), "PRECOFECHAMENTO");
    RecalculaFechamento(l, preco, precoFechamento);
}

void ServicosConta::AtualizaFechamentos(const MemDataSet& ds, const Decimal& preco,
                                        const Decimal& precoFechamento) {
    // All rows are updated in one unit and rerun together on a conflict. Nothing here commits, and
    // errors propagate without a message.
    ExecutaUnidade([&](UnidadeLancamentos&) -> QString {
        for (int i = 0; i < ds.count(); ++i)
            RecalculaFechamento(ds, i, preco, precoFechamento);
        return {};
    });
}

void ServicosConta::AtualizaFechamentosSelecionados(const MemDataSet& ds, const Decimal& preco,
                                                    const Decimal& precoFechamento) {
    const int sel = ds.campoObrigatorio(QStringLiteral("SEL"));
    ExecutaUnidade([&](UnidadeLancamentos&) -> QString {
        for (int i = 0; i < ds.count(); ++i)
            if (textoValor(ds.valor(i, sel)) == QStringLiteral("S"))
                RecalculaFechamento(ds, i, preco, precoFechamento);
        return {};
    });
}

Decimal ServicosConta::UltimoMilFechamento(const QString& codigo) {
    // Longer codes cannot match the 12-character column, so the default Decimal is returned
    // without a query.
    if (codigo.size() > TamanhoCodigo) // no account has such a code
        return Decimal();
    db::Transaction& t = iniciaTrans();
    // The latest F posting is chosen by its id compared as a number, so "100" ranks above "99".
    db::Query q(t, QStringLiteral("select first 1 mil from conta "
                                  "where codigo = :codigo and codempresa = :codempresa and operacao = 'F' "
                                  "order by cast(idconta as bigint) desc"));
    q.bind("codigo", codigo);
    q.bind("codempresa", s_.CodEmpresa);
    q.execute();
    // When the account has no F posting, the default Decimal is returned.
    Decimal mil;
    if (q.next()) {
        mil = q.asDecimal("MIL");
        q.close();
    }
    return mil;
}
