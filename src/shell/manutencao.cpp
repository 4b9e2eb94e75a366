/*
 * Runs the repair tools on the data module's main transaction. Each writing tool passes its body
 * to executa, which runs it as one unit through ServicosConta::ExecutaUnidade, commits, and on
 * failure rolls back, rethrows lost connections and shows every other error. The read-only lookups
 * only make sure the transaction is started. AtualizaFechamentos checks its filter with
 * ChecaFechamento before any SQL is built, while MudaTipoConta and AjustaFinoCofre write PESSOAS
 * and CONTA rows plus one audit row each through the unit.
 */
#include "shell/manutencao.h"

#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

#include "core/formato.h"
#include "shell/trataexcecao.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Database errors give their own message; any other exception gives what() decoded as UTF-8.
QString textoErro(const std::exception& e) {
    if (const auto* d = dynamic_cast<const db::Error*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

// noexcept, so it can run inside a catch block without replacing the error being handled; a failed
// rollback is only logged.
void desfaz(db::Transaction& t) noexcept {
    try {
        if (t.isActive())
            t.rollback();
    } catch (const std::exception& e) {
        qWarning("Rollback da transação principal falhou: %s", e.what());
    }
}

// Read-only lookups start the main transaction when it is inactive and leave it so.
db::Transaction& inicia(TDM& dm) {
    db::Transaction& t = dm.trans();
    if (!t.isActive())
        t.start();
    return t;
}


} // namespace

bool CodigoContaValido(const QString& codigo) {
    // Anchored, so the whole trimmed code must be 1 to 12 digits: " 00123 " passes, while "12a",
    // "" and a 13-digit code fail. The pattern is compiled once.
    static const QRegularExpression digitos(u"^[0-9]{1,12}$"_s);
    return digitos.match(codigo.trimmed()).hasMatch();
}

const QList<OpcaoTipoConta>& OpcoesTipoConta() {
    // Built once on first call; the returned reference stays valid for the whole program.
    static const QList<OpcaoTipoConta> opcoes = {
        {u"Fornecedor DH"_s, u"A"_s}, {u"Cliente DH"_s, u"C"_s}, {u"Fornecedor AU"_s, u"O"_s},
        {u"Cliente AU"_s, u"G"_s},    {u"Despesa"_s, u"D"_s},    {u"Funcionário"_s, u"F"_s},
        {u"Conta Banco"_s, u"B"_s},   {u"Estoque"_s, u"H"_s},
    };
    return opcoes;
}

ManutencaoContas::ManutencaoContas(TDM& dm, Mensagens& msg, const Sessao& s) : dm_(dm), msg_(msg), s_(s) {}

bool ManutencaoContas::executa(const std::function<void(UnidadeLancamentos&)>& corpo) {
    ServicosConta servicos(dm_, msg_, s_);
    // Set only once the unit has returned, so the catch block knows the failure came from the
    // commit and only then rolls back itself.
    bool gravando = false;
    try {
        servicos.ExecutaUnidade([&](UnidadeLancamentos& u) {
            corpo(u);
            return QString();
        });
        gravando = true;
        dm_.trans().commit();
    } catch (const std::exception& e) {
        // The retry routine already undid the unit; a failed commit leaves nothing to keep.
        if (gravando)
            desfaz(dm_.trans());
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        // Any other error is shown with the "Erro: " prefix and reported as false instead of
        // propagating.
        falha(e, u"Erro: "_s);
        return false;
    }
    return true;
}

void ManutencaoContas::falha(const std::exception& e, const QString& prefixo) {
    msg_.mostra(Mensagens::Icone::Erro, TextoComUsuario(s_, prefixo + textoErro(e)), u"Erro"_s);
}

QString ManutencaoContas::BuscaContaVinculada(const QString& codigo) {
    db::Transaction& t = inicia(dm_);
    // The union reads both directions of the link: the row's own FORNECEDOR_CODPESSOA, and the
    // rows whose FORNECEDOR_CODPESSOA is this code; null or blank codes are dropped and only the
    // first row returned is used.
    db::Query q(t, u"select * from ("
                   " select a.fornecedor_codpessoa as codigo from pessoas a where a.codpessoa = :CODIGO"
                   " union all"
                   " select a.codpessoa as codigo from pessoas a where a.fornecedor_codpessoa = :CODIGO"
                   ") where codigo is not null and codigo <> ''"_s);
    q.bind(u"CODIGO"_s, codigo.trimmed());
    q.execute();
    return q.next() ? q.asString(u"CODIGO"_s).trimmed() : QString();
}

std::optional<QString> ManutencaoContas::NomeConta(const QString& codigo) {
    db::Transaction& t = inicia(dm_);
    // FIRST 1 with this ordering prefers the holder row of the session's company: a code present
    // in companies 01 and 02 with session company 02 gives the name from 02, otherwise some other
    // company's row.
    db::Query q(t, u"SELECT FIRST 1 NOME FROM PESSOAS WHERE CODPESSOA = :CODPESSOA"
                   " ORDER BY CASE WHEN CODEMPRESA = :CODEMPRESA THEN 0 ELSE 1 END"_s);
    q.bind(u"CODPESSOA"_s, codigo.trimmed()).bind(u"CODEMPRESA"_s, s_.CodEmpresa);
    q.execute();
    if (!q.next())
        return std::nullopt;
    return q.asString(u"NOME"_s);
}

std::pair<QString, ManutencaoContas::Campo> ManutencaoContas::ChecaFechamento(const FiltroFechamento& f) {
    // The checks stop at the first failure: with both dates missing, only DataInicial is reported.
    if (!f.inicial.isValid())
        return {u"Data inicial não informada !"_s, Campo::DataInicial};
    if (!f.final.isValid())
        return {u"Data final não informada !"_s, Campo::DataFinal};
    // A price not greater than a default-constructed Decimal is refused, so zero or negative
    // prices never run.
    if (f.preco <= Decimal())
        return {u"Valor não informado !"_s, Campo::Preco};
    // An absent time means no bound; a time that is present but invalid is refused.
    if (f.horaInicial && !f.horaInicial->isValid())
        return {u"Horário inicial inválido !"_s, Campo::HoraInicial};
    if (f.horaFinal && !f.horaFinal->isValid())
        return {u"Horário final inválido !"_s, Campo::HoraFinal};
    // A blank box is skipped, but every list entry must pass, so a blank entry in the list is
    // refused.
    if (!f.contaCaixa.trimmed().isEmpty() && !CodigoContaValido(f.contaCaixa))
        return {u"Conta inválida !"_s, Campo::Conta};
    for (const QString& c : f.contas)
        if (!CodigoContaValido(c))
            return {u"Conta inválida !"_s, Campo::Conta};
    return {{}, Campo::Nenhum};
}

int ManutencaoContas::AtualizaFechamentos(const FiltroFechamento& f, Campo* campo) {
    const auto [refusa, onde] = ChecaFechamento(f);
    // Written even when the check passes, so the caller's field is reset to Campo::Nenhum.
    if (campo)
        *campo = onde;
    if (onde != Campo::Nenhum) {
        msg_.mostra(Mensagens::Icone::Atencao, TextoComUsuario(s_, refusa), u"Atenção"_s);
        return -1;
    }

    // The box's code first, then the list's, each once.
    QStringList contas;
    if (!f.contaCaixa.trimmed().isEmpty())
        contas << f.contaCaixa.trimmed();
    // Codes are compared trimmed: box "12" and list ["12", " 7", "7"] give contas ["12", "7"].
    for (const QString& c : f.contas)
        if (!contas.contains(c.trimmed()))
            contas << c.trimmed();

    QString sql = u"UPDATE CONTA SET PRECOFECHAMENTO = :PRECOFECHAMENTO"
                  " WHERE CODEMPRESA = :CODEMPRESA AND DATA BETWEEN :DATAINICIAL AND :DATAFINAL"_s;
    if (f.horaInicial)
        sql += u" AND HORARIO >= :HORAINICIAL"_s;
    if (f.horaFinal)
        sql += u" AND HORARIO <= :HORAFINAL"_s;
    // One placeholder per code (:CONTA0, :CONTA1, ...); with no codes the IN clause is left out
    // and every account of the period is updated.
    QStringList marcas;
    for (int i = 0; i < contas.size(); ++i)
        marcas << u":CONTA%1"_s.arg(i);
    if (!marcas.isEmpty())
        sql += u" AND CODIGO IN ("_s + marcas.join(u", "_s) + u')';

    int alterados = 0;
    const bool ok = executa([&](UnidadeLancamentos& u) {
        db::Query q(u.trans(), sql);
        // The price is rounded to 2 places with RoundABNT before it is written.
        q.bind(u"PRECOFECHAMENTO"_s, RoundABNT(f.preco, 2))
            .bind(u"CODEMPRESA"_s, s_.CodEmpresa)
            .bind(u"DATAINICIAL"_s, f.inicial)
            .bind(u"DATAFINAL"_s, f.final);
        if (f.horaInicial)
            q.bind(u"HORAINICIAL"_s, *f.horaInicial);
        if (f.horaFinal)
            q.bind(u"HORAFINAL"_s, *f.horaFinal);
        for (int i = 0; i < contas.size(); ++i)
            q.bind(u"CONTA%1"_s.arg(i), contas.at(i));
        q.execute();
        // Captured inside the body, so if the retry routine runs it again the count of the last
        // run is what gets reported and audited.
        alterados = q.rowsAffected();
        // The three optional parts are empty strings when their value was not given, so the audit
        // text names only the bounds that applied.
        u.audita(u"Atualizar Fechamentos: fechamento %1, de %2 a %3%4%5%6: %7 registros"_s
                     .arg(ptbr::formata(f.preco, 2), ptbr::formataData(f.inicial), ptbr::formataData(f.final),
                          f.horaInicial ? u", desde "_s + f.horaInicial->toString(u"hh:mm"_s) : QString(),
                          f.horaFinal ? u", até "_s + f.horaFinal->toString(u"hh:mm"_s) : QString(),
                          contas.isEmpty() ? QString() : u", contas "_s + contas.join(u", "_s))
                     .arg(alterados),
                 u"CONTA"_s, u"ALTERACAO"_s);
    });
    if (!ok)
        return -1;
    msg_.mostra(Mensagens::Icone::Informacao, TextoComUsuario(s_, u"Registros alterados %1"_s.arg(alterados)),
                u"Resultado de operação"_s);
    return alterados;
}

bool ManutencaoContas::MudaTipoConta(const QString& codigo, const QString& letra) {
    if (!CodigoContaValido(codigo)) {
        // An invalid code is shown as "Erro: conta inválida" and no transaction is touched.
        falha(std::invalid_argument("conta inválida"), u"Erro: "_s);
        return false;
    }
    const QString conta = codigo.trimmed();
    const bool ok = executa([&](UnidadeLancamentos& u) {
        {
            // No company filter: the holder rows of that code in every company get the new letter.
            db::Query q(u.trans(), u"UPDATE PESSOAS SET TIPO = :TIPO WHERE CODPESSOA = :CODIGO"_s);
            q.bind(u"TIPO"_s, letra).bind(u"CODIGO"_s, conta);
            q.execute();
        }
        int postings = 0;
        {
            db::Query q(u.trans(), u"UPDATE CONTA SET TIPO3 = :TIPO WHERE CODIGO = :CODIGO"_s);
            q.bind(u"TIPO"_s, letra).bind(u"CODIGO"_s, conta);
            q.execute();
            // Only the CONTA update's row count is recorded; the audit text reports it as the
            // number of postings changed.
            postings = q.rowsAffected();
        }
        u.audita(u"Manutenção tipo conta: conta %1 passa ao tipo %2 (%3 lançamentos)"_s.arg(conta, letra).arg(postings),
                 u"PESSOAS"_s, u"ALTERACAO"_s);
    });
    if (!ok)
        return false;
    msg_.mostra(Mensagens::Icone::Informacao, TextoComUsuario(s_, u"Mudanca efetuado com sucesso."_s),
                u"Informacao"_s);
    return true;
}

int ManutencaoContas::AjustaFinoCofre(const Progresso& progresso) {
    // With a blank safe account the query keeps every gold posting, and each one is only marked,
    // never paired.
    const QString cofre = s_.ContaCofre.trimmed();
    int total = 0;
    // Keys drawn for (company, posting): a run repeated by the retry routine uses the same ones.
    QHash<QPair<QString, QString>, QString> chaves;
    const bool ok = executa([&](UnidadeLancamentos& u) {
        db::Transaction& t = u.trans();
        QList<Registro> linhas;
        {
            // The safe account's own postings are excluded, so counter-postings written by an
            // earlier run are not paired again; rows come grouped by company, then by IDCONTA.
            QString sql = u"select * from conta where tipo2 = 'O'"_s;
            if (!cofre.isEmpty())
                sql += u" and codigo <> :COFRE"_s;
            sql += u" order by codempresa, idconta"_s;
            db::Query q(t, sql);
            if (!cofre.isEmpty())
                q.bind(u"COFRE"_s, cofre);
            q.execute();
            while (q.next())
                linhas << Registro::daConsulta(q);
        }
        // Total counts every row read, marked or paired; it is the denominator given to progresso
        // and the value returned.
        total = int(linhas.size());

        // Prepared once outside the loop and rebound for each row.
        db::Query marca(t, u"UPDATE CONTA SET TIPO4 = 'C' WHERE CODEMPRESA = :CODEMPRESA AND IDCONTA = :IDCONTA"_s);
        db::Query liga(t, u"UPDATE CONTA SET DEBITO_IDCONTA = :DEBITO_IDCONTA, CREDITO_IDCONTA = :CREDITO_IDCONTA"
                          " WHERE CODEMPRESA = :CODEMPRESA AND IDCONTA = :IDCONTA"_s);
        db::Query insere(t, SqlInsertConta());
        int feitos = 0;
        int pares = 0;
        for (const Registro& r : linhas) {
            const QString empresa = r.texto(u"CODEMPRESA"_s);
            const QString id = r.texto(u"IDCONTA"_s);
            // A posting counts as paired when either link column holds a non-blank value.
            const bool ligada = !r.texto(u"CREDITO_IDCONTA"_s).trimmed().isEmpty() ||
                                !r.texto(u"DEBITO_IDCONTA"_s).trimmed().isEmpty();
            if (ligada || cofre.isEmpty()) {
                marca.bind(u"CODEMPRESA"_s, empresa).bind(u"IDCONTA"_s, id);
                marca.execute();
            } else {
                const bool debito = r.texto(u"TIPO1"_s) == u"D"_s;
                // operator[] inserts an empty string on first lookup; a key is drawn only while it
                // is empty, so a rerun for the same (company, posting) reuses the first key and
                // draws no second one.
                QString& novo = chaves[{empresa, id}];
                if (novo.isEmpty())
                    novo = dm_.sequencia().proximoCodigo(u"CONTA"_s, empresa);
                // The original points at the new row through the opposite column: a debit (TIPO1
                // "D") gets CREDITO_IDCONTA = new key, any other gets DEBITO_IDCONTA; the unused
                // column is set to null.
                liga.bind(u"DEBITO_IDCONTA"_s, debito ? db::Value{} : db::Value(novo))
                    .bind(u"CREDITO_IDCONTA"_s, debito ? db::Value(novo) : db::Value{})
                    .bind(u"CODEMPRESA"_s, empresa)
                    .bind(u"IDCONTA"_s, id);
                liga.execute();

                // Opposite side: "D" becomes "C", and any other TIPO1 becomes "D".
                insere.bind(u"TIPO1"_s, debito ? u"C"_s : u"D"_s);
                // These columns are copied unchanged from the original, CODEMPRESA included, so
                // the counter-posting lands in the same company with the same amounts and dates.
                for (const char* c : {"DATA", "TIPO2", "TIPO3", "TIPO4", "OPERACAO", "VALOR", "BRUTO", "MIL", "TEOR",
                                      "FINO", "PRECOFECHAMENTO", "HISTORICO", "CODUSUARIO", "CODEMPRESA",
                                      "DATADIGITACAO", "HORARIO"}) {
                    const QString nome = QString::fromLatin1(c);
                    insere.bind(nome, r.valor(nome));
                }
                // Bound after the copy, so a null OPERACAO taken from the original becomes "L".
                if (db::isNull(r.valor(u"OPERACAO"_s)))
                    insere.bind(u"OPERACAO"_s, u"L"_s);
                // The mirror of the original's link: the new row points back at `id` through the
                // column opposite to the one set on the original.
                insere.bind(u"CODIGO"_s, cofre)
                    .bind(u"IDCONTA"_s, novo)
                    .bind(u"DEBITO_IDCONTA"_s, debito ? db::Value(id) : db::Value{})
                    .bind(u"CREDITO_IDCONTA"_s, debito ? db::Value{} : db::Value(id));
                insere.execute();
                ++pares;
            }
            ++feitos;
            // Called for every row, marked or paired, with feitos running from 1 up to total.
            if (progresso)
                progresso(feitos, total);
        }
        // With no rows there is no audit row, and the message shown is "Não existem registros".
        if (total > 0)
            u.audita(u"Ajusta lançamentos: %1 lançamentos de ouro, %2 contrapartidas na conta cofre %3"_s.arg(total)
                         .arg(pares)
                         .arg(cofre.isEmpty() ? u"(nenhuma)"_s : cofre),
                     u"CONTA"_s, u"ALTERACAO"_s);
    });
    if (!ok)
        return -1;
    msg_.mostra(Mensagens::Icone::Informacao,
                TextoComUsuario(s_, total == 0 ? u"Não existem registros"_s : u"Operação finalizada"_s),
                u"Informação"_s);
    return total;
}
