/*
 * Loads, creates and saves a company's PARAMETROS row and copies its values into the session.
 * CarregaParametros opens the row through the data module and inserts a default row (NovoRegistro)
 * when none exists. CopiaParaSessao then converts each column, keeps defaults for absent or
 * invalid ones and lists them. Grava inserts a new row, or updates only the changed columns, on
 * condition that they still hold what was read. Every write, including the maintenance routines at
 * the end, goes through umaTransacao, so each change and its audit row share one commit.
 */
#include "core/parametrosempresa.h"

#include "core/formato.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace parametros {

namespace {

// Maximum length of an account code; CodigoConta rejects longer ones.
constexpr int TamanhoCodigo = 12;
const QString Tabela = u"PARAMETROS"_s;

// An already active main transaction is reused, so the work runs on it; one is started only when
// none is active.
void iniciaSeInativa(db::Transaction& t) {
    if (!t.isActive())
        t.start();
}

// Runs `trabalho` and `auditoria` (the audit row of the change, on the same transaction) on the
// main transaction and commits it (retaining): the change and its audit row are stored together
// or not at all. Any failure rolls the transaction back and is raised.
template <typename Trabalho, typename Auditoria>
void umaTransacao(TDM& dm, Trabalho trabalho, Auditoria auditoria) {
    db::Transaction& t = dm.trans();
    iniciaSeInativa(t);
    try {
        trabalho(t);
        auditoria(t);
        t.commitRetaining();
    } catch (...) {
        // A failed rollback is only logged, so the caller receives the original exception rather
        // than the rollback's.
        try {
            if (t.isActive())
                t.rollbackRetaining();
        } catch (const std::exception& e) {
            qWarning("Rollback failed: %s", e.what());
        }
        throw;
    }
}

// Names are compared in capitals against Colunas, so an unknown field stops the write before any
// SQL is built.
void exigeColuna(const QString& nome) {
    if (!Colunas().contains(nome.toUpper()))
        throw std::invalid_argument(("Coluna desconhecida de PARAMETROS: " + nome).toStdString());
}

// Only fields marked as data become columns, each with a marker of the same name. For example,
// CODEMPRESA and CONTA_COFRE give "insert into parametros (CODEMPRESA, CONTA_COFRE) values
// (:CODEMPRESA, :CONTA_COFRE)".
void insere(db::Transaction& t, const Registro& r) {
    QStringList colunas, marcadores;
    for (const CampoRegistro& c : r.campos()) {
        if (!c.dados)
            continue;
        exigeColuna(c.nome);
        colunas << c.nome.toUpper();
        marcadores << u":"_s + c.nome.toUpper();
    }
    db::Query q(t, u"insert into parametros ("_s + colunas.join(u", "_s) + u") values ("_s +
                       marcadores.join(u", "_s) + u")"_s);
    // This loop uses the same filter and the same upper-case names as the column list, so each
    // marker gets its own field's value.
    for (const CampoRegistro& c : r.campos())
        if (c.dados)
            q.bind(c.nome.toUpper(), c.valor);
    q.execute();
}

// A decimal-comma number above zero, or nullopt.
std::optional<Decimal> constante(const QString& texto) {
    const auto v = ptbr::parseDecimal(texto);
    // Zero and negative values are refused like unreadable text: "1,5" gives 1.5, while "0" or
    // "-2" gives nullopt.
    if (!v || v->sign() <= 0)
        return std::nullopt;
    return v;
}

} // namespace

bool DataDoSistemaOPS(const QString& valor) {
    // Only "N" and "1" (after trimming, any case) turn the option off: " n " gives false, while an
    // empty text or "S" gives true.
    const QString v = valor.trimmed().toUpper();
    return v != u"N" && v != u"1";
}

// The only column names that insere and Grava accept; any other name throws.
const QStringList& Colunas() {
    static const QStringList c = {
        u"CODEMPRESA"_s,
        u"CODCONTACAIXA"_s,
        u"DATAINICIALOPS"_s,
        u"DATAFINALOPS"_s,
        u"MOSTRAOURO_CAIXA_DH"_s,
        u"CONTA_CLIENTE_EXCLUIDA"_s,
        u"CONTA_REMESSSA_OURO"_s,
        u"MILMINIMOCLIENTEOURO"_s,
        u"PRECOMILPADRAO"_s,
        u"PRECOMILCLIENTEOURO"_s,
        u"ATUALIZAPRECOMILPADRAO"_s,
        u"ATUALIZAPRECOMILCLIENTEOURO"_s,
        u"DATADOSISTEMA_OPS"_s,
        u"PARAMETRO1"_s,
        u"PARAMETRO2"_s,
        u"TEORMINIMO"_s,
        u"TEORMAXIMO"_s,
        u"CONTA_FECHAMEMENTO"_s,
        u"PRECO_FECHAMENTO"_s,
        u"CONTA_TRANSITO"_s,
        u"CONTA_COMPRA_OURO"_s,
        u"CONTA_COFRE"_s,
        u"CONTA_ANALIZE"_s,
        u"CONTA_RETENCAO"_s,
        u"CONTA_TICKET"_s,
        u"DATAMILPADRAO"_s,
        u"EDITATEORANALIZE"_s,
        u"UTILIZACOTACAOANALIZE"_s,
        u"OPS_USACONTADEBITO"_s,
        u"MOSTRAAVULSOFECHAMENTO"_s,
        u"IMPTICKETOPS"_s,
        u"IMPTICKETCONTA"_s,
        u"EDITAGRAMAFUNDIDOANALIZE"_s,
        u"USASUBTOTALPESQUISA"_s,
        u"CONTALANCOUROSEMTEOR"_s,
        u"QTDCASASFINOANALISE"_s,
        u"INFTOTALPAGOANALISE"_s,
        u"MOSTRARETENCAOANALISE"_s,
        u"CONTA_TAXAOPS"_s,
        u"OPS_USACONTAFECHAMENTO"_s,
        u"CONTA_USACONTAFECHAMENTO"_s,
        u"CONTA_SALARIO"_s,
        u"CONTA_ZERAR"_s,
        u"CONTA_TRANSFSALDO"_s,
        u"ANLZTRUCVLRGR"_s,
        u"ANLZTRUCFINO"_s,
        u"ANLZPORUSUARIO"_s,
        u"ANLZUUSACONSULTA"_s,
    };
    return c;
}

Registro NovoRegistro(const QString& codEmpresa) {
    Registro r;
    r.define(u"CODEMPRESA"_s, codEmpresa);
    // A new company starts with these three flags on and the next four off. Columns never defined
    // here are absent from the record and so are left out of the insert.
    for (const char* c : {"MOSTRAAVULSOFECHAMENTO", "USASUBTOTALPESQUISA", "ANLZUUSACONSULTA"})
        r.define(QString::fromLatin1(c), u"S"_s);
    for (const char* c : {"CONTALANCOUROSEMTEOR", "ANLZTRUCVLRGR", "ANLZTRUCFINO", "ANLZPORUSUARIO"})
        r.define(QString::fromLatin1(c), u"N"_s);
    return r;
}

QString MascaraFino(int casas) {
    static const QString decimais[] = {u",0.00"_s, u",0.000"_s, u",0.0000"_s};
    // A count outside 0..2 falls back to two decimals. MascaraFino(1) gives "###,###,##,0.000",
    // and MascaraFino(7) gives "###,###,##,0.00".
    return u"###,###,##"_s + decimais[(casas >= 0 && casas <= 2) ? casas : 0];
}

QStringList CopiaParaSessao(const Registro& r, Sessao& s) {
    QStringList invalidas;
    // Every column missing from the record is reported in the returned list.
    auto presente = [&](const QString& coluna) {
        if (r.contem(coluna))
            return true;
        invalidas << coluna;
        return false;
    };
    auto texto = [&](const QString& coluna, QString& destino) {
        // Each helper clears its destination first. A missing or invalid column therefore leaves
        // an empty or default value rather than whatever the session held before.
        destino.clear();
        if (presente(coluna))
            destino = r.texto(coluna);
    };
    auto decimal = [&](const QString& coluna, Decimal& destino) {
        destino = Decimal();
        if (!presente(coluna))
            return;
        const db::Value& v = r.valor(coluna);
        // Decimal and qint64 values are taken exactly. NULL leaves zero without being reported,
        // and any other type is reported.
        if (const auto* d = std::get_if<Decimal>(&v))
            destino = *d;
        else if (const auto* i = std::get_if<qint64>(&v))
            destino = Decimal(static_cast<long long>(*i));
        else if (!db::isNull(v))
            invalidas << coluna;
    };
    auto formula = [&](const QString& coluna, const QString& padrao, Decimal& destino) {
        // `padrao` must parse as a positive decimal-comma number, because constante's result is
        // dereferenced here without a check.
        destino = *constante(padrao);
        if (!presente(coluna))
            return;
        const QString t = r.texto(coluna).trimmed();
        // Blank text keeps the default silently. Zero, negative or unreadable text also keeps it
        // but is reported.
        if (t.isEmpty())
            return;
        if (const auto v = constante(t))
            destino = *v;
        else
            invalidas << coluna;
    };

    texto(u"CONTA_SALARIO"_s, s.ContaSalario);
    texto(u"CONTA_COFRE"_s, s.ContaCofre);
    texto(u"CONTA_TAXAOPS"_s, s.ContaTaxaOps);
    texto(u"CONTA_TICKET"_s, s.ContaTicket);
    texto(u"CONTA_FECHAMEMENTO"_s, s.ContaFechamento);
    texto(u"CONTA_ZERAR"_s, s.ContaZerar);
    texto(u"CONTA_USACONTAFECHAMENTO"_s, s.UsaContaFechamento);
    texto(u"CONTA_REMESSSA_OURO"_s, s.ContaRemessaOuro);
    texto(u"CONTA_CLIENTE_EXCLUIDA"_s, s.ContaClienteExcluida);
    texto(u"UTILIZACOTACAOANALIZE"_s, s.UtilizaCotacaoAnalize);
    texto(u"MOSTRAAVULSOFECHAMENTO"_s, s.MostraAvulsoFechamento);
    texto(u"INFTOTALPAGOANALISE"_s, s.InfTotalPagoAnalise);
    texto(u"ANLZTRUCVLRGR"_s, s.AnlzTrucVlrGr);
    texto(u"ANLZTRUCFINO"_s, s.AnlzTrucFino);
    texto(u"ANLZPORUSUARIO"_s, s.AnlzPorUsuario);
    texto(u"ANLZUUSACONSULTA"_s, s.AnlzUUsaConsulta);

    formula(u"PARAMETRO1"_s, Parametro1Padrao, s.Parametro1);
    formula(u"PARAMETRO2"_s, Parametro2Padrao, s.Parametro2);
    decimal(u"PRECO_FECHAMENTO"_s, s.PrecoFechamento);
    decimal(u"PRECOMILPADRAO"_s, s.PrecoMilPadrao);

    s.DataMilPadrao = QDate();
    if (presente(u"DATAMILPADRAO"_s)) {
        const db::Value& v = r.valor(u"DATAMILPADRAO"_s);
        // A date-time is accepted and only its date is kept. NULL leaves an invalid QDate without
        // being reported.
        if (const auto* d = std::get_if<QDate>(&v))
            s.DataMilPadrao = *d;
        else if (const auto* dh = std::get_if<QDateTime>(&v))
            s.DataMilPadrao = dh->date();
        else if (!db::isNull(v))
            invalidas << u"DATAMILPADRAO"_s;
    }

    s.ContaLancOuroSemTeor = false;
    if (presente(u"CONTALANCOUROSEMTEOR"_s))
        s.ContaLancOuroSemTeor = r.texto(u"CONTALANCOUROSEMTEOR"_s) == u"S"_s;

    s.QtdCasasFinoAnalise = 0;
    if (presente(u"QTDCASASFINOANALISE"_s)) {
        const db::Value& v = r.valor(u"QTDCASASFINOANALISE"_s);
        const auto* i = std::get_if<qint64>(&v);
        // Only the integers 0, 1 and 2 are taken, which are the counts MascaraFino has masks for.
        // A value of 3 is reported, and 0 is kept.
        if (i && *i >= 0 && *i <= 2)
            s.QtdCasasFinoAnalise = int(*i);
        else if (!db::isNull(v))
            invalidas << u"QTDCASASFINOANALISE"_s;
    }
    // The mask is set after the count so that it always matches the accepted value, including 0
    // when the column was invalid.
    s.MascaraFino = MascaraFino(s.QtdCasasFinoAnalise);
    return invalidas;
}

void CarregaParametros(TDM& dm, Sessao& s) {
    dm.AbreParametros(s.CodEmpresa);
    // When the company has no row, a default row is inserted and audited as an inclusion. The row
    // is then reopened, so the copy reads what the database stored.
    if (dm.qrParametros.isEmpty()) {
        const Registro novo = NovoRegistro(s.CodEmpresa);
        umaTransacao(
            dm, [&](db::Transaction& t) { insere(t, novo); },
            [&](db::Transaction& t) { dm.AuditaRegistro(t, novo, Tabela, u"INCLUSAO"_s); });
        dm.AbreParametros(s.CodEmpresa);
    }
    const QStringList invalidas = CopiaParaSessao(dm.qrParametros, s);
    // The warning names the columns whose values were set aside; loading still completes with the
    // defaults.
    if (!invalidas.isEmpty())
        MsgAtencao(u"Parâmetros do sistema com valores inválidos (mantido o valor padrão): "_s +
                       invalidas.join(u", "_s),
                   u"Parametros do Sistema"_s);
}

void Grava(TDM& dm, const Registro& antes, const Registro& depois) {
    // Every column is checked before any transaction starts, so an unknown name fails without
    // touching the database.
    for (const CampoRegistro& c : depois.campos())
        if (c.dados)
            exigeColuna(c.nome);
    // An empty `antes` means no row was read, so the whole record is inserted.
    if (antes.isEmpty()) {
        umaTransacao(
            dm, [&](db::Transaction& t) { insere(t, depois); },
            [&](db::Transaction& t) { dm.AuditaRegistro(t, depois, Tabela, u"INCLUSAO"_s); });
        return;
    }
    const Registro alteracao = Registro::alteracao(antes, depois);
    QStringList alteradas;
    // CODEMPRESA is the key and is never rewritten. Values are compared by their audit text, so a
    // column whose text reads the same is not updated.
    for (const CampoRegistro& c : alteracao.campos())
        if (c.dados && c.nome.toUpper() != u"CODEMPRESA"_s &&
            TextoValorAuditoria(c.valor) != TextoValorAuditoria(c.anterior))
            alteradas << c.nome.toUpper();
    // When nothing changed, no query is run and no audit row is written.
    if (alteradas.isEmpty())
        return;
    QStringList sets;
    for (const QString& c : alteradas)
        sets << c + u" = :"_s + c;
    // Each column changed here only while it holds what the screen read.
    const CondicaoComoLido confere = ComoLido(alteradas, antes);
    umaTransacao(
        dm,
        [&](db::Transaction& t) {
            // If CONTA_COFRE and PRECOMILPADRAO changed, this builds "update parametros set
            // CONTA_COFRE = :CONTA_COFRE, PRECOMILPADRAO = :PRECOMILPADRAO where codempresa =
            // :CODEMPRESA_CHAVE", followed by confere's conditions.
            db::Query q(t, u"update parametros set "_s + sets.join(u", "_s) +
                               u" where codempresa = :CODEMPRESA_CHAVE"_s + confere.sql);
            for (const QString& c : alteradas)
                q.bind(c, depois.valor(c));
            ligaParametros(q, confere.parametros);
            // The key comes from `antes`, the row as read, under a parameter name separate from
            // the column markers.
            q.bind(u"CODEMPRESA_CHAVE"_s, antes.texto(u"CODEMPRESA"_s));
            q.execute();
            // If no row was updated, a count tells a missing company row apart from columns
            // changed since they were read. Either throw makes umaTransacao roll back, so no audit
            // row is written.
            if (q.rowsAffected() == 1)
                return;
            db::Query existe(t, u"select count(*) as n from parametros where codempresa = :CODEMPRESA_CHAVE"_s);
            existe.bind(u"CODEMPRESA_CHAVE"_s, antes.texto(u"CODEMPRESA"_s));
            existe.execute();
            if (!existe.next() || existe.asInt(u"N"_s) == 0)
                throw std::runtime_error("Parâmetros da empresa não encontrados para gravar.");
            throw std::runtime_error("Os parâmetros alterados aqui foram alterados em outra estação depois de "
                                     "abertos. Nada foi gravado: feche e abra os parâmetros para ver os valores "
                                     "atuais.");
        },
        [&](db::Transaction& t) { dm.AuditaRegistro(t, alteracao, Tabela, u"ALTERACAO"_s); });
}

std::optional<QString> CodigoConta(const QString& texto) {
    // The code is trimmed, then must have 1 to 12 ASCII digits. " 00123 " gives "00123", while
    // "12a", "" or 13 digits give nullopt.
    const QString t = texto.trimmed();
    if (t.isEmpty() || t.size() > TamanhoCodigo)
        return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t;
}

QString JuntaCodigos(const QStringList& codigos) {
    // Codes are joined with a bare comma: {"10","20"} gives "10,20".
    return codigos.join(u',');
}

int LimpaContasApagadas(TDM& dm, const QString& codEmpresa) {
    int n = 0;
    umaTransacao(
        dm,
        [&](db::Transaction& t) {
            db::Query q(t, u"delete from conta_apagados where codempresa = :codempresa"_s);
            q.bind(u"codempresa"_s, codEmpresa);
            q.execute();
            // The count is kept for the audit text, which is built after the work runs on the same
            // transaction.
            n = q.rowsAffected();
        },
        [&](db::Transaction& t) {
            dm.GravaAuditoria(t, u"Limpou as contas apagadas: %1 lançamento(s) removido(s)"_s.arg(n),
                              u"CONTA_APAGADOS"_s, u"EXCLUSAO"_s);
        });
    return n;
}

int RefazHistoricos(TDM& dm) {
    int n = 0;
    umaTransacao(
        dm,
        [&](db::Transaction& t) {
            // The history list is rebuilt from the distinct non-blank conta.historico values. No
            // audit row is written, and the count returned is the number of rows inserted.
            db::Query apaga(t, u"delete from conta_historico"_s);
            apaga.execute();
            db::Query insere(t, u"insert into conta_historico (historico) "
                                "select distinct historico from conta "
                                "where historico is not null and trim(historico) <> ''"_s);
            insere.execute();
            n = insere.rowsAffected();
        },
        [](db::Transaction&) {});
    return n;
}

} // namespace parametros
