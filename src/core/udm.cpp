/*
 * Implements the data module: one global TDM owns three database connections, a transaction on
 * each, and the key-counter and audit services built on those transactions. Connections are opened
 * apart from any module by AbreConexoesNovas and handed over with AssumeConexoes, which builds the
 * transactions and then the services that take them by reference. FechaConexoes tears these down
 * in the opposite order. Screen helpers run on the main transaction through trans(), which raises
 * db::Error while the module is closed.
 */
#include "core/udm.h"

#include "core/configuracao.h"
#include "core/ufuncoes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace {

// Set by the first TDM constructed and cleared only by that same object's destructor, so a later
// TDM never replaces it.
TDM* instancia = nullptr;

// Runs while closing, so it must not throw: a failed rollback is only logged, and the pointer is
// reset either way so the accessors then raise db::Error.
void fechaTransacao(std::unique_ptr<db::Transaction>& t) noexcept {
    if (!t)
        return;
    try {
        if (t->isActive())
            t->rollback();
    } catch (const std::exception& e) {
        qWarning("Rollback ao fechar a conexão falhou: %s", e.what());
    }
    t.reset();
}

// A null pointer means the connections are closed (never opened, closed, or a failed
// AssumeConexoes); it is reported as db::Error, not dereferenced.
db::Transaction& exige(const std::unique_ptr<db::Transaction>& t) {
    if (!t)
        throw db::Error(QStringLiteral("A conexão com o banco de dados não está aberta."));
    return *t;
}

// An already active transaction is reused, so a caller's pending work stays in it.
void iniciaSeInativa(db::Transaction& t) {
    if (!t.isActive())
        t.start();
}

// Letters, digits, '.', '-' and '_' of the file's own name; no folder part survives.
QString nomeSeguro(const QString& arquivo) {
    // Backslashes become slashes first so a Windows-style path is also cut at its last separator:
    // "..\dados\Rel Final.fr3" keeps "Rel Final.fr3", and the filter then drops the space, giving
    // "RelFinal.fr3".
    QString nome = arquivo;
    nome.replace(QLatin1Char('\\'), QLatin1Char('/'));
    nome = nome.section(QLatin1Char('/'), -1);
    QString r;
    for (const QChar c : nome) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
            c == QLatin1Char('-') || c == QLatin1Char('_'))
            r += c;
    }
    // Leading dots go, so "..ini" becomes "ini"; a name of only dots or dropped characters ends
    // empty, which ExtraiRecurso refuses.
    while (r.startsWith(QLatin1Char('.')))
        r.remove(0, 1);
    return r;
}

} // namespace

QString SqlCamposTabela() {
    // Character lengths are stored in bytes, so they are divided by the charset's bytes per
    // character: 40 bytes in a 4-byte charset gives CHAR(10). Only columns with system flag 0 or
    // null are listed.
    return QStringLiteral(
        "SELECT TRIM(RF.RDB$FIELD_NAME) AS FIELD_NAME,"
        " CASE F.RDB$FIELD_TYPE"
        "  WHEN 7 THEN CASE F.RDB$FIELD_SUB_TYPE WHEN 0 THEN 'SMALLINT'"
        "   WHEN 1 THEN 'NUMERIC(' || F.RDB$FIELD_PRECISION || ', ' || (-F.RDB$FIELD_SCALE) || ')'"
        "   WHEN 2 THEN 'DECIMAL' END"
        "  WHEN 8 THEN CASE F.RDB$FIELD_SUB_TYPE WHEN 0 THEN 'INTEGER'"
        "   WHEN 1 THEN 'NUMERIC(' || F.RDB$FIELD_PRECISION || ', ' || (-F.RDB$FIELD_SCALE) || ')'"
        "   WHEN 2 THEN 'DECIMAL' END"
        "  WHEN 9 THEN 'QUAD'"
        "  WHEN 10 THEN 'FLOAT'"
        "  WHEN 12 THEN 'DATE'"
        "  WHEN 13 THEN 'TIME'"
        "  WHEN 14 THEN 'CHAR(' || (TRUNC(F.RDB$FIELD_LENGTH / CH.RDB$BYTES_PER_CHARACTER)) || ') '"
        "  WHEN 16 THEN CASE F.RDB$FIELD_SUB_TYPE WHEN 0 THEN 'BIGINT'"
        "   WHEN 1 THEN 'NUMERIC(' || F.RDB$FIELD_PRECISION || ', ' || (-F.RDB$FIELD_SCALE) || ')'"
        "   WHEN 2 THEN 'DECIMAL' END"
        "  WHEN 27 THEN 'DOUBLE PRECISION'"
        "  WHEN 35 THEN 'TIMESTAMP'"
        "  WHEN 37 THEN 'VARCHAR(' || (TRUNC(F.RDB$FIELD_LENGTH / CH.RDB$BYTES_PER_CHARACTER)) || ')'"
        "  WHEN 40 THEN 'CSTRING' || (TRUNC(F.RDB$FIELD_LENGTH / CH.RDB$BYTES_PER_CHARACTER)) || ')'"
        "  WHEN 45 THEN 'BLOB_ID'"
        "  WHEN 261 THEN 'BLOB SUB_TYPE ' || F.RDB$FIELD_SUB_TYPE"
        "  ELSE 'RDB$FIELD_TYPE: ' || F.RDB$FIELD_TYPE || '?'"
        " END AS FIELD_TYPE,"
        " IIF(COALESCE(RF.RDB$NULL_FLAG, 0) = 0, NULL, 'NOT NULL') AS FIELD_NULL,"
        " TRIM(CH.RDB$CHARACTER_SET_NAME) AS FIELD_CHARSET,"
        " TRIM(DCO.RDB$COLLATION_NAME) AS FIELD_COLLATION,"
        " COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) AS FIELD_DEFAULT,"
        " F.RDB$VALIDATION_SOURCE AS FIELD_CHECK,"
        " F.RDB$DESCRIPTION AS FIELD_DESCRIPTION,"
        " RF.RDB$FIELD_POSITION AS FIELD_POSITION"
        " FROM RDB$RELATION_FIELDS RF"
        " JOIN RDB$FIELDS F ON (F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE)"
        " LEFT OUTER JOIN RDB$CHARACTER_SETS CH ON (CH.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID)"
        " LEFT OUTER JOIN RDB$COLLATIONS DCO ON ((DCO.RDB$COLLATION_ID = F.RDB$COLLATION_ID)"
        "  AND (DCO.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID))"
        " WHERE (RF.RDB$RELATION_NAME = :TABELA) AND (COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0)"
        " ORDER BY RF.RDB$FIELD_POSITION");
}

QList<CampoTabela> CamposTabela(db::Transaction& t, const QString& tabela) {
    iniciaSeInativa(t);
    db::Query q(t, SqlCamposTabela());
    q.bind("TABELA", tabela);
    q.execute();
    QList<CampoTabela> campos;
    while (q.next()) {
        CampoTabela c;
        c.FIELD_NAME = q.asString("FIELD_NAME").trimmed();
        c.FIELD_TYPE = q.asString("FIELD_TYPE");
        c.FIELD_NULL = q.asString("FIELD_NULL");
        c.FIELD_CHARSET = q.asString("FIELD_CHARSET").trimmed();
        c.FIELD_COLLATION = q.asString("FIELD_COLLATION").trimmed();
        c.FIELD_DEFAULT = q.asString("FIELD_DEFAULT");
        c.FIELD_CHECK = q.asString("FIELD_CHECK");
        c.FIELD_DESCRIPTION = q.asString("FIELD_DESCRIPTION");
        c.FIELD_POSITION = static_cast<int>(q.asInt("FIELD_POSITION"));
        campos.append(c);
    }
    return campos;
}

TDM::TDM() {
    if (!instancia)
        instancia = this;
}

TDM::~TDM() {
    FechaConexoes();
    if (instancia == this)
        instancia = nullptr;
}

TDM& DM() {
    if (!instancia)
        throw std::logic_error("O módulo de dados não foi criado.");
    return *instancia;
}

db::ConnectionParams TDM::ParametrosPadrao(const QString& pastaPrograma) {
    const Configuracao c = ConfiguracaoSessao(pastaPrograma);
    const QString secao = QStringLiteral("BASEDADOS");
    db::ConnectionParams p;
    p.host = c.valor(secao, QStringLiteral("HOST"), QStringLiteral("127.0.0.1"));
    p.port = c.valorInteiro(secao, QStringLiteral("PORTA"), 3050);
    p.user = c.valor(secao, QStringLiteral("USUARIO"));
    p.password = c.valor(secao, QStringLiteral("SENHA"));
    p.connectTimeout = LeTempoConexao(c);
    return p;
}

// Touches no member, so it can run on any thread; an exception from any open leaves before a data
// module sees the connections.
TDM::ConexoesNovas TDM::AbreConexoesNovas(const db::ConnectionParams& p) {
    ConexoesNovas n;
    n.Con = std::make_unique<db::Connection>();
    n.ConAuditoria = std::make_unique<db::Connection>();
    n.ConSequencia = std::make_unique<db::Connection>();
    n.Con->open(p);
    n.ConAuditoria->open(p);
    n.ConSequencia->open(p);
    return n;
}

void TDM::AbreConexoes(const db::ConnectionParams& p) {
    // Closing first means a failure to open leaves the module closed rather than on the old
    // connections.
    FechaConexoes();
    AssumeConexoes(AbreConexoesNovas(p));
}

void TDM::AssumeConexoes(ConexoesNovas novas) {
    // Incomplete input is refused only after the old connections are closed, so the module is then
    // left closed.
    FechaConexoes();
    if (!novas.Con || !novas.ConAuditoria || !novas.ConSequencia)
        throw std::logic_error("Conexões incompletas.");
    try {
        // Order matters: the transactions need the taken-over connections, the key generator takes
        // the key transaction, and the audit writer takes the audit transaction and the key
        // generator.
        Con.takeOver(*novas.Con);
        ConAuditoria.takeOver(*novas.ConAuditoria);
        ConSequencia.takeOver(*novas.ConSequencia);
        trans_ = std::make_unique<db::Transaction>(Con);
        transAuditoria_ = std::make_unique<db::Transaction>(ConAuditoria);
        transSequencia_ = std::make_unique<db::Transaction>(ConSequencia);
        sequencia_ = std::make_unique<GeradorSequencia>(*transSequencia_);
        auditoria_ = std::make_unique<GravadorAuditoria>(*transAuditoria_, *sequencia_);
    } catch (...) {
        // A failure part-way closes everything already built, so the module is never half open;
        // the error is raised again.
        FechaConexoes();
        throw;
    }
}

void TDM::FechaConexoes() noexcept {
    // Services go first, in reverse order of construction, because each was built on references to
    // the transactions; the transactions go before their connections close.
    auditoria_.reset();
    sequencia_.reset();
    fechaTransacao(trans_);
    fechaTransacao(transAuditoria_);
    fechaTransacao(transSequencia_);
    Con.close();
    ConAuditoria.close();
    ConSequencia.close();
}

bool TDM::Conectado() const {
    // trans_ exists only after a completed AssumeConexoes, so this also confirms the handover
    // finished.
    return trans_ && Con.isOpen() && ConAuditoria.isOpen() && ConSequencia.isOpen();
}

db::Transaction& TDM::trans() {
    return exige(trans_);
}

db::Transaction& TDM::TransAuditoria() {
    return exige(transAuditoria_);
}

db::Transaction& TDM::TransSequencia() {
    return exige(transSequencia_);
}

GeradorSequencia& TDM::sequencia() {
    // Called only for its check: sequencia_ is built and reset together with transSequencia_, so
    // when that transaction exists the generator does too.
    exige(transSequencia_);
    return *sequencia_;
}

GravadorAuditoria& TDM::auditoria() {
    exige(transAuditoria_);
    return *auditoria_;
}

void TDM::NaTransacao(const std::function<void(db::Transaction&)>& f) {
    db::Transaction& t = trans();
    try {
        f(t);
        t.commitRetaining();
    } catch (...) {
        // f may have ended the transaction itself before throwing, so rollback is tried only while
        // it is active.
        if (t.isActive())
            t.rollbackRetaining();
        throw;
    }
}

int TDM::ExecutaSQL(const QString& sql, const ParametrosSQL& params) {
    db::Transaction& t = trans();
    // Nothing is committed here; the effect stays pending on trans.
    iniciaSeInativa(t);
    db::Query q(t, sql);
    ligaParametros(q, params);
    q.execute();
    return q.rowsAffected();
}

QList<CampoTabela> TDM::AbreCamposTabela(const QString& tabela) {
    qrCamposTabela = CamposTabela(trans(), tabela);
    return qrCamposTabela;
}

QString TDM::ExtraiRecurso(const QString& arquivo, const QString& pasta, const QString& raizRecursos) {
    const QString nome = nomeSeguro(arquivo);
    if (nome.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Nome de arquivo inválido: \"%1\"").arg(arquivo).toStdString());
    // The resource key is the sanitised name's base, upper-cased: "relatorio.v2.fr3" looks up
    // "/RELATORIO.V2", while the file written keeps the full sanitised name.
    const QString recurso = raizRecursos + QLatin1Char('/') + QFileInfo(nome).completeBaseName().toUpper();
    QFile origem(recurso);
    if (!origem.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Recurso não encontrado: %1").arg(recurso).toStdString());
    const QByteArray dados = origem.readAll();

    const QString destino = QDir(pasta).filePath(nome);
    // QSaveFile replaces the destination only on commit, so a short write or failed commit leaves
    // any existing file untouched.
    QSaveFile saida(destino);
    if (!saida.open(QIODevice::WriteOnly) || saida.write(dados) != dados.size() || !saida.commit())
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar %1: %2").arg(destino, saida.errorString()).toStdString());
    return destino;
}

QString TDM::ExtraiRecurso(const QString& arquivo) {
    return ExtraiRecurso(arquivo, QCoreApplication::applicationDirPath());
}

void TDM::AbreEmpresa(const QString& codEmpresa) {
    db::Transaction& t = trans();
    iniciaSeInativa(t);
    db::Query q(t, QStringLiteral("select * from empresa where codempresa = :codempresa"));
    q.bind("codempresa", codEmpresa);
    q.execute();
    // A fresh record each call: a company not found replaces the previous one with an empty record
    // whose encontrada is false.
    RegistroEmpresa e;
    if (q.next()) {
        e.encontrada = true;
        e.CODEMPRESA = q.asString("CODEMPRESA");
        e.FANTASIA = q.asString("FANTASIA");
        e.RAZAO = q.asString("RAZAO");
        e.CNPJ = q.asString("CNPJ");
        e.IE = q.asString("IE");
        e.ENDERECO = q.asString("ENDERECO");
        e.NUMERO = q.asString("NUMERO");
        e.BAIRRO = q.asString("BAIRRO");
        e.CIDADE = q.asString("CIDADE");
        e.UF = q.asString("UF");
        e.CEP = q.asString("CEP");
        e.FONE1 = q.asString("FONE1");
        e.FONE2 = q.asString("FONE2");
        e.FONE3 = q.asString("FONE3");
        e.FONE4 = q.asString("FONE4");
        e.EMAIL = q.asString("EMAIL");
        e.RESPONSAVEL = q.asString("RESPONSAVEL");
        e.USB = q.asString("USB");
        e.LOGO = q.asBlob("LOGO");
        e.ESLOGAN = q.asString("ESLOGAN");
        e.DATA_ULTIMAALTERACAO = q.asDateTime("DATA_ULTIMAALTERACAO");
        q.close();
    }
    qrempresas = e;
}

void TDM::AbreParametros(const QString& codEmpresa) {
    db::Transaction& t = trans();
    iniciaSeInativa(t);
    db::Query q(t, QStringLiteral("select * from parametros where codempresa = :codempresa"));
    q.bind("codempresa", codEmpresa);
    q.execute();
    Registro r;
    if (q.next()) {
        r = Registro::daConsulta(q);
        q.close();
    }
    qrParametros = r;
}

QString TDM::ProximoCodigo(const QString& tabela) {
    // Goes through sequencia(), so a closed module raises db::Error before the session is read.
    return sequencia().proximoCodigo(tabela, sessao().CodEmpresa);
}

QString TDM::GravaAuditoria(const QString& conteudo, const QString& tabela, const QString& operacao,
                            const QString& codOps, const QString& idConta) {
    const Sessao& s = sessao();
    return auditoria().grava({s.CodEmpresa, s.CodUsuario, s.Terminal}, conteudo, tabela, operacao, codOps,
                             idConta);
}

QString TDM::AuditaRegistro(const Registro& registro, const QString& tabela, const QString& operacao,
                            const QString& codOps, const QString& idConta) {
    // DescreveRegistro also receives the operation, which is passed on unchanged to
    // GravaAuditoria.
    return GravaAuditoria(DescreveRegistro(registro, operacao), tabela, operacao, codOps, idConta);
}

QString TDM::GravaAuditoria(db::Transaction& t, const QString& conteudo, const QString& tabela,
                            const QString& operacao, const QString& codOps, const QString& idConta) {
    const Sessao& s = sessao();
    return auditoria().grava(t, {s.CodEmpresa, s.CodUsuario, s.Terminal}, conteudo, tabela, operacao, codOps,
                             idConta);
}

QString TDM::AuditaRegistro(db::Transaction& t, const Registro& registro, const QString& tabela,
                            const QString& operacao, const QString& codOps, const QString& idConta) {
    return GravaAuditoria(t, DescreveRegistro(registro, operacao), tabela, operacao, codOps, idConta);
}
