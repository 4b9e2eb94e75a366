/*
 * Turns database rows into audit text and writes it to AUDITORIA. A Registro holds named fields,
 * each with a current value, a previous value and a flag saying whether it is table data or
 * computed. daConsulta fills it from a query, and alteracao attaches previous values from another
 * Registro by name. The describers render fields through TextoValorAuditoria, masking secret
 * fields, into entries joined by " ; ". GravadorAuditoria draws a key from the AUDITORIA sequence
 * and inserts the row in one of two ways. Either it uses its own transaction and commits at once,
 * or it uses the caller's transaction and leaves the commit to the caller.
 */
#include "core/auditoria.h"

#include "core/sequencias.h"

#include <QCryptographicHash>

namespace {

const QString NaoTeveAlteracoes = QStringLiteral("Não teve alterações");
const QString Mascara = QStringLiteral("******");

// One shared static null lets valor() return a reference for unknown names without pointing at a
// temporary.
const db::Value& valorNulo() {
    static const db::Value nulo;
    return nulo;
}

// Swaps the decimal point for a comma, so machine text 12.5 reads "12,5".
QString comVirgula(QString maquina) {
    return maquina.replace(QLatin1Char('.'), QLatin1Char(','));
}

// The text of a field for the description: masked when the field holds a secret and has a value.
QString textoCampo(const QString& nome, const db::Value& v) {
    // An empty value stays empty even for a secret field, so clearing a password reads as blank
    // rather than masked.
    const QString t = TextoValorAuditoria(v);
    if (!t.isEmpty() && CampoSigiloso(nome))
        return Mascara;
    return t;
}

// The separator is added only once text exists, so "A = 1" then "B = 2" gives "A = 1 ; B = 2".
void acrescenta(QString& resultado, const QString& entrada) {
    if (!resultado.trimmed().isEmpty())
        resultado += QStringLiteral(" ; ");
    resultado += entrada;
}

} // namespace

QString TextoValorAuditoria(const db::Value& v) {
    // NULL, text and integers read as their machine text; numbers take a decimal comma, and
    // dates, times and blobs have the forms of this text.
    if (std::holds_alternative<Decimal>(v))
        return comVirgula(db::textoDe(v));
    // 15 significant digits, not the machine text's 17: 0.1 reads "0,1", never "0,10000000000000001".
    if (const auto* x = std::get_if<double>(&v))
        return comVirgula(QString::number(*x, 'g', 15));
    // An invalid date, time or date-time reads as empty, like NULL, so a change between the two is
    // not reported.
    if (const auto* x = std::get_if<QDate>(&v))
        return x->isValid() ? x->toString(QStringLiteral("dd/MM/yyyy")) : QString();
    if (const auto* x = std::get_if<QTime>(&v))
        return x->isValid() ? x->toString(QStringLiteral("hh:mm:ss")) : QString();
    if (const auto* x = std::get_if<QDateTime>(&v))
        return x->isValid() ? x->toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString();
    if (const auto* x = std::get_if<db::Blob>(&v)) {
        if (x->data.isEmpty())
            return {};
        // Size and a digest: two different pictures never read as "no change".
        const QByteArray resumo =
            QCryptographicHash::hash(x->data, QCryptographicHash::Sha1).toHex().left(12);
        return QStringLiteral("(BLOB %1 bytes, %2)").arg(x->data.size()).arg(QString::fromLatin1(resumo));
    }
    return db::textoDe(v);
}

bool CampoSigiloso(const QString& nome) {
    // This is an upper-case substring test, so "SenhaAdmin", "API_TOKEN" and "PASSWORD_HINT" are
    // all masked.
    const QString n = nome.toUpper();
    return n.contains(QLatin1String("SENHA")) || n.contains(QLatin1String("PASSWORD")) ||
           n.contains(QLatin1String("TOKEN"));
}

// --- Registro ---

Registro Registro::daConsulta(const db::Query& q) {
    Registro r;
    const int n = q.columnCount();
    r.campos_.reserve(n);
    for (int i = 0; i < n; ++i)
        r.campos_.append({q.columnName(i), q.value(i), {}, true});
    return r;
}

Registro Registro::alteracao(const Registro& antes, const Registro& depois) {
    // The result keeps the fields of `depois` in their order, and previous values are matched by
    // case-insensitive name. A field absent from `antes` gets a NULL previous value, and fields
    // only in `antes` are dropped.
    Registro r = depois;
    for (CampoRegistro& c : r.campos_) {
        const int i = antes.indice(c.nome);
        c.anterior = i >= 0 ? antes.campos_.at(i).valor : db::Value{};
    }
    return r;
}

Registro& Registro::define(const QString& nome, const db::Value& valor) {
    // An existing field keeps its position and its data flag; a new name is appended as a data
    // field.
    const int i = indice(nome);
    if (i >= 0)
        campos_[i].valor = valor;
    else
        campos_.append({nome, valor, {}, true});
    return *this;
}

// Computed fields are skipped by DescreveAlteracoes; an existing data field set here becomes
// computed.
Registro& Registro::defineCalculado(const QString& nome, const db::Value& valor) {
    const int i = indice(nome);
    if (i >= 0) {
        campos_[i].valor = valor;
        campos_[i].dados = false;
    } else {
        campos_.append({nome, valor, {}, false});
    }
    return *this;
}

int Registro::indice(const QString& nome) const {
    // A linear search, case-insensitive, where the first match wins.
    for (int i = 0; i < campos_.size(); ++i)
        if (campos_.at(i).nome.compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const db::Value& Registro::valor(const QString& nome) const {
    const int i = indice(nome);
    return i >= 0 ? campos_.at(i).valor : valorNulo();
}

QString Registro::texto(const QString& nome) const {
    const db::Value& v = valor(nome);
    // Text is returned exactly as stored; other types go through the audit text, so a decimal
    // reads with a comma.
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    return TextoValorAuditoria(v);
}

// A double is truncated toward zero by the cast, so 3.9 gives 3 and -3.9 gives -3. Text is trimmed
// and parsed, and unparseable text, NULL or dates give 0.
qint64 Registro::inteiro(const QString& nome) const {
    const db::Value& v = valor(nome);
    if (const auto* i = std::get_if<qint64>(&v))
        return *i;
    if (const auto* d = std::get_if<Decimal>(&v))
        return d->toInt64();
    if (const auto* f = std::get_if<double>(&v))
        return static_cast<qint64>(*f);
    if (const auto* s = std::get_if<QString>(&v))
        return s->trimmed().toLongLong();
    return 0;
}

Decimal Registro::decimal(const QString& nome) const {
    const db::Value& v = valor(nome);
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return Decimal(static_cast<long long>(*i));
    // A double passes through text rounded to six places; a failed parse gives a default Decimal.
    if (const auto* f = std::get_if<double>(&v))
        return Decimal::parse(QString::number(*f, 'f', 6)).value_or(Decimal{});
    if (const auto* s = std::get_if<QString>(&v)) {
        // Example: "1.234,56" has a comma, so its dots are removed and the comma becomes a point,
        // giving "1234.56". "1234.56" with no comma is parsed as it stands.
        QString t = s->trimmed();
        if (t.contains(QLatin1Char(',')))
            t = t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        return Decimal::parse(t).value_or(Decimal{});
    }
    return {};
}

QDate Registro::data(const QString& nome) const {
    const db::Value& v = valor(nome);
    if (const auto* d = std::get_if<QDate>(&v))
        return *d;
    if (const auto* dt = std::get_if<QDateTime>(&v))
        return dt->date();
    return {};
}

QTime Registro::hora(const QString& nome) const {
    const db::Value& v = valor(nome);
    if (const auto* t = std::get_if<QTime>(&v))
        return *t;
    if (const auto* dt = std::get_if<QDateTime>(&v))
        return dt->time();
    return {};
}

QDateTime Registro::dataHora(const QString& nome) const {
    const db::Value& v = valor(nome);
    if (const auto* dt = std::get_if<QDateTime>(&v))
        return *dt;
    // A date alone becomes the start of that day; a time alone gives an invalid date-time.
    if (const auto* d = std::get_if<QDate>(&v))
        return d->startOfDay();
    return {};
}

QByteArray Registro::blob(const QString& nome) const {
    const db::Value& v = valor(nome);
    if (const auto* b = std::get_if<db::Blob>(&v))
        return b->data;
    // Text is returned as its UTF-8 bytes.
    if (const auto* s = std::get_if<QString>(&v))
        return s->toUtf8();
    return {};
}

void ligaParametros(db::Query& q, const ParametrosSQL& p) {
    for (const auto& [nome, valor] : p)
        q.bind(nome, valor);
}

// Builds a check that a row still holds what was read. For each listed column the read record has,
// it adds " AND COL IS NOT DISTINCT FROM :OLD_COL" and binds OLD_COL to the read value, so NULL
// matches NULL. Example: columns VALOR and FINO with only VALOR read give a single VALOR condition
// and one OLD_VALOR parameter.
CondicaoComoLido ComoLido(const QStringList& colunas, const Registro& lido) {
    CondicaoComoLido c;
    for (const QString& coluna : colunas)
        if (lido.contem(coluna)) {
            c.sql += QStringLiteral(" AND %1 IS NOT DISTINCT FROM :OLD_%1").arg(coluna);
            c.parametros.append({QStringLiteral("OLD_") + coluna, lido.valor(coluna)});
        }
    return c;
}

// --- describers ---

QString DescreveAlteracoes(const Registro& registro, bool comAnteriores) {
    QString resultado;
    for (const CampoRegistro& c : registro.campos()) {
        if (!c.dados)
            continue;
        const QString atual = TextoValorAuditoria(c.valor);
        const QString antigo = comAnteriores ? TextoValorAuditoria(c.anterior) : QString();
        // An edit lists a field that it cleared; a new record lists only fields with a value.
        if (atual.isEmpty() && (!comAnteriores || antigo.isEmpty()))
            continue;
        // Values are compared as audit text, so two values that read the same count as unchanged.
        if (atual == antigo)
            continue;
        // An edit renders "VALOR = 10 , 8", new value first; a new record renders "VALOR = 10".
        QString entrada = c.nome + QStringLiteral(" = ") + textoCampo(c.nome, c.valor);
        if (comAnteriores)
            entrada += QStringLiteral(" , ") + textoCampo(c.nome, c.anterior);
        acrescenta(resultado, entrada);
    }
    return resultado.isEmpty() ? NaoTeveAlteracoes : resultado;
}

QString DescreveRegistro(const Registro& registro, const QString& operacao) {
    // Only the exact text "ALTERACAO" shows previous values; any other operation renders as a new
    // record.
    return DescreveAlteracoes(registro, operacao == QLatin1String("ALTERACAO"));
}

// Fields are paired by position, not by name, and names come from the first record. Extra fields
// of the second record are ignored, and missing ones compare as NULL.
QString ComparaCampos(const Registro& primeiro, const Registro& segundo) {
    QString resultado;
    const auto& a = primeiro.campos();
    const auto& b = segundo.campos();
    for (int i = 0; i < a.size(); ++i) {
        const db::Value& outro = i < b.size() ? b.at(i).valor : valorNulo();
        if (TextoValorAuditoria(a.at(i).valor) == TextoValorAuditoria(outro))
            continue;
        const QString& nome = a.at(i).nome;
        acrescenta(resultado, nome + QStringLiteral(" = ") + textoCampo(nome, a.at(i).valor) +
                                  QStringLiteral(" , ") + textoCampo(nome, outro));
    }
    return resultado.isEmpty() ? NaoTeveAlteracoes : resultado;
}

// Writes one CRLF-terminated line per parameter, with secrets masked; an empty list gives empty
// text, not the "no changes" text.
QString DescreveParametros(const ParametrosSQL& parametros) {
    QString resultado;
    for (const auto& [nome, valor] : parametros)
        resultado += nome + QStringLiteral(" : ") + textoCampo(nome, valor) + QStringLiteral("\r\n");
    return resultado;
}

// --- GravadorAuditoria ---

GravadorAuditoria::GravadorAuditoria(db::Transaction& trans, GeradorSequencia& sequencia)
    : trans_(trans), sequencia_(sequencia) {}

void GravadorAuditoria::insere(db::Transaction& trans, const QString& codigo, const OrigemAuditoria& origem,
                               const QString& conteudo, const QString& tabela, const QString& operacao,
                               const QString& codOps, const QString& idConta) {
    // A single clock reading, so DATA and HORARIO come from the same instant.
    const QDateTime agora = relogio();
    const auto textoOuNulo = [](const QString& s) -> db::Value {
        if (s.trimmed().isEmpty())
            return {};
        return s;
    };
    // Starts the transaction only when none is active, so a caller's transaction that has not
    // started yet can be used too.
    if (!trans.isActive())
        trans.start();
    db::Query q(trans,
                QStringLiteral("INSERT INTO AUDITORIA"
                               " (CODAUDITORIA, CODEMPRESA, CODOPS, CODUSUARIO, CONTEUDO, DATA,"
                               " HORARIO, IDCONTA, OPERACAO, TABELA, TERMINAL)"
                               " VALUES (:CODAUDITORIA, :CODEMPRESA, :CODOPS, :CODUSUARIO, :CONTEUDO,"
                               " :DATA, :HORARIO, :IDCONTA, :OPERACAO, :TABELA, :TERMINAL)"));
    q.bind("CODAUDITORIA", codigo)
        .bind("CODEMPRESA", origem.codEmpresa)
        .bind("CODOPS", textoOuNulo(codOps))
        .bind("CODUSUARIO", origem.codUsuario)
        .bind("CONTEUDO", conteudo)
        .bind("DATA", agora.date())
        .bind("HORARIO", agora.time())
        .bind("IDCONTA", textoOuNulo(idConta))
        .bind("OPERACAO", operacao)
        .bind("TABELA", tabela)
        .bind("TERMINAL", origem.terminal);
    q.execute();
}

QString GravadorAuditoria::grava(const OrigemAuditoria& origem, const QString& conteudo,
                                 const QString& tabela, const QString& operacao, const QString& codOps,
                                 const QString& idConta) {
    // The key is drawn before the insert; a failed insert or commit is rolled back, and the
    // original exception is rethrown.
    const QString codigo = sequencia_.proximoCodigo(QStringLiteral("AUDITORIA"), origem.codEmpresa);
    try {
        insere(trans_, codigo, origem, conteudo, tabela, operacao, codOps, idConta);
        trans_.commit();
    } catch (...) {
        // Whatever failed, the audit transaction is left clean for the next row.
        if (trans_.isActive()) {
            try {
                trans_.rollback();
            } catch (const std::exception&) {
                // The error being raised is the one that matters.
            }
        }
        throw;
    }
    return codigo;
}

QString GravadorAuditoria::grava(db::Transaction& trans, const OrigemAuditoria& origem, const QString& conteudo,
                                 const QString& tabela, const QString& operacao, const QString& codOps,
                                 const QString& idConta, const QString& codigo) {
    // A key the caller passes is used as given, and a blank one is drawn from the sequence.
    // Nothing is committed here: the row stands or falls with the caller's transaction.
    const QString chave = codigo.trimmed().isEmpty()
                              ? sequencia_.proximoCodigo(QStringLiteral("AUDITORIA"), origem.codEmpresa)
                              : codigo;
    insere(trans, chave, origem, conteudo, tabela, operacao, codOps, idConta);
    return chave;
}
