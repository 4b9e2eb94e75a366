/*
 * Checks and saves one payment order from the form's values. VerificaOP runs the form-level
 * checks, registro maps DadosOP to the OPS columns the form owns, and confere checks account codes
 * and amount sizes before anything is written. insere and altera then write on the shared
 * transaction, add bank, city and closing values to their lists, write the audit row and commit
 * retaining. Any exception rolls back retaining and is rethrown. altera also guards its update
 * with the row's state and the values the form read.
 */
#include "payorders/gravacaoop.h"
#include "core/buscapessoa.h"
#include "core/precisaocolunas.h"
#include "core/servicosconta.h"
#include "core/udm.h"

namespace {

void inicia(db::Transaction& t) {
    if (!t.isActive())
        t.start();
}

// Blank or whitespace-only text becomes NULL, so these columns never store empty strings.
db::Value textoOuNulo(const QString& s) {
    const QString t = s.trimmed();
    return t.isEmpty() ? db::Value{} : db::Value(t);
}

} // namespace

// The checks run in the order the user is sent through the fields: the first failing one is
// returned with the control to focus.
std::optional<FalhaOP> VerificaOP(const DadosOP& d, const ParametrosOP& p) {
    if (!d.emissao.isValid())
        return FalhaOP{QStringLiteral("Data emissão não informada."), QStringLiteral("editemissao")};
    if (d.valor <= Decimal(0))
        return FalhaOP{QStringLiteral("Valor da OP não informada."), QStringLiteral("editvalor")};
    // Only an exact "S" turns the account checks on. With debit accounts on but closing accounts
    // off, neither code is required, yet a debit code that is typed still requires price and fine.
    const bool debito = p.usaContaDebito == QLatin1String("S");
    if (debito && p.usaContaFechamento == QLatin1String("S")) {
        if (d.codDebito.trimmed().isEmpty())
            return FalhaOP{QStringLiteral("Conta Débito não informada."), QStringLiteral("ecodDebito")};
        if (d.codCredito.trimmed().isEmpty())
            return FalhaOP{QStringLiteral("Conta Crédito não informada."), QStringLiteral("ecodCredito")};
    }
    if (debito && !d.codDebito.trimmed().isEmpty()) {
        if (d.mil <= Decimal(0))
            return FalhaOP{QStringLiteral("Preço Mil não informado"), QStringLiteral("EditMil")};
        if (d.fino <= Decimal(0))
            return FalhaOP{QStringLiteral("Quantidade em fino não informada."), QStringLiteral("EditFino")};
    }
    return std::nullopt;
}

Decimal PrecoMilPadraoOP(const Decimal& precoMilPadrao) {
    // Scale -2 rounds to hundreds: 1234 gives 1200, and by the half-to-even rule 1250 gives 1200
    // while 1350 gives 1400.
    return RoundABNT(precoMilPadrao, -2);
}

Decimal CalculaValorOP(const Decimal& fino, const Decimal& mil) {
    // Both factors must be positive: fino 10.5 and mil 150 give 1575.00. Otherwise the zero is
    // returned at money scale.
    if (mil > Decimal(0) && fino > Decimal(0))
        return RoundABNT(fino * mil, Casas::Dinheiro);
    return Decimal::fromScaled(0, Casas::Dinheiro);
}

Decimal CalculaFinoOP(const Decimal& valor, const Decimal& mil) {
    // A zero or negative price returns zero at fine scale before any division, so a cleared price
    // never divides by zero. For example, 1575.00 / 150 gives 10.5.
    if (valor > Decimal(0) && mil > Decimal(0))
        return valor.divide(mil, Casas::Fino);
    return Decimal::fromScaled(0, Casas::Fino);
}

GravacaoOP::GravacaoOP(db::Transaction& t, QString codEmpresa, QString codUsuario, QDate dataDigitacao)
    : t_(t), codEmpresa_(std::move(codEmpresa)), codUsuario_(std::move(codUsuario)), dataDigitacao_(dataDigitacao) {}

// Each amount is rounded to its column's scale here, so the size check in confere sees the value
// that is stored. This column list also defines ColunasFormulario and the set that altera updates
// and compares.
Registro GravacaoOP::registro(const DadosOP& d) {
    Registro r;
    r.define("TIPOPAGAMENTO", qint64(d.tipoPagamento));
    r.define("FAVORECIDO", textoOuNulo(d.favorecido));
    r.define("CPFCNPJFAVORECIDO", textoOuNulo(d.cpfCnpj));
    r.define("REMETENTE", textoOuNulo(d.remetente));
    r.define("CONTA", textoOuNulo(d.conta));
    r.define("AGENCIA", textoOuNulo(d.agencia));
    r.define("BANCO", textoOuNulo(d.banco));
    r.define("DOCUMENTO", textoOuNulo(d.documento));
    r.define("PIXTIPO", qint64(d.pixTipo));
    r.define("PIXCHAVE", textoOuNulo(d.pixChave));
    r.define("VALOR", RoundABNT(d.valor, Casas::Dinheiro));
    r.define("TAXA", RoundABNT(d.taxa, Casas::Dinheiro));
    r.define("FINO", RoundABNT(d.fino, Casas::Fino));
    r.define("MIL", RoundABNT(d.mil, Casas::Preco));
    r.define("DEBITO_CODIGO", textoOuNulo(d.codDebito));
    r.define("CREDITO_CODIGO", textoOuNulo(d.codCredito));
    r.define("CIDADE", textoOuNulo(d.cidade));
    r.define("ENDERECO", textoOuNulo(d.endereco));
    r.define("BAIRRO", textoOuNulo(d.bairro));
    r.define("COMPRAOURO", textoOuNulo(d.compraOuro));
    // EMISSAO is stored as a timestamp at midnight of the chosen day.
    r.define("EMISSAO", QDateTime(d.emissao, QTime(0, 0)));
    r.define("OBSER1", textoOuNulo(d.observacao));
    return r;
}

void GravacaoOP::confere(const Registro& r, const DadosOP& d) {
    inicia(t_);
    // A code that is typed but matches no account of the company refuses the save. Blank codes are
    // skipped, since they are stored as NULL.
    const std::pair<QString, const char*> contas[] = {{d.codDebito, "ecodDebito"}, {d.codCredito, "ecodCredito"}};
    for (const auto& [codigo, campo] : contas)
        if (!codigo.trimmed().isEmpty() && NomeConta(codigo).isEmpty())
            throw RecusaOP(TextoContaNaoLocalizada(codigo.trimmed()), QString::fromLatin1(campo));
    const std::pair<const char*, const char*> valores[] = {
        {"VALOR", "editvalor"}, {"TAXA", "editTaxa"}, {"FINO", "EditFino"}, {"MIL", "EditMil"}};
    for (const auto& [coluna, campo] : valores) {
        const QString nome = QString::fromLatin1(coluna);
        // Each amount is checked alone, so the refusal names the control of that amount.
        if (const QString fora = ValorForaDaColuna(t_, QStringLiteral("OPS"), {{nome, r.valor(nome)}});
            !fora.isEmpty())
            throw RecusaOP(fora, QString::fromLatin1(campo));
    }
}

QString GravacaoOP::insere(const DadosOP& d) {
    // Runs before the key is taken, so a refused order never asks ProximoCodigo for a number.
    confere(registro(d), d);
    const QString codOps = DM().ProximoCodigo(QStringLiteral("OPS"));
    Registro r;
    r.define("CODEMPRESA", codEmpresa_);
    r.define("CODOPS", codOps);
    r.define("CODUSUARIO", codUsuario_);
    // An invalid typing date is stored as NULL.
    r.define("DATADIGITACAO", dataDigitacao_.isValid() ? db::Value(dataDigitacao_) : db::Value{});
    const Registro campos = registro(d);
    for (const CampoRegistro& c : campos.campos())
        r.define(c.nome, c.valor);
    // Column names and parameter names come from the same record, so each :NAME matches exactly
    // one bound value.
    QStringList nomes, params;
    for (const CampoRegistro& c : r.campos()) {
        nomes << c.nome;
        params << ":" + c.nome;
    }
    inicia(t_);
    try {
        db::Query q(t_, "insert into OPS (" + nomes.join(", ") + ") values (" + params.join(", ") + ")");
        for (const CampoRegistro& c : r.campos())
            q.bind(c.nome, c.valor);
        q.execute();
        // The list inserts and the audit row share the insert's transaction, so a failure in
        // either one also undoes the order.
        acrescentaListas(d);
        DM().AuditaRegistro(t_, r, QStringLiteral("OPS"), QStringLiteral("INCLUSAO"), codOps);
        t_.commitRetaining();
    } catch (...) {
        t_.rollbackRetaining();
        throw;
    }
    return codOps;
}

QStringList GravacaoOP::ColunasFormulario() {
    QStringList l;
    // Derived from an empty record, so it always lists the same columns that registro writes.
    const Registro vazio = registro(DadosOP{});
    for (const CampoRegistro& c : vazio.campos())
        l << c.nome;
    return l;
}

void GravacaoOP::altera(const QString& codOps, const DadosOP& d, const Registro& lido) {
    confere(registro(d), d);
    try {
        Registro antes;
        {
            // The current row is read first: it gives the audit its before-image and later tells
            // why the update matched no row.
            db::Query q(t_, QStringLiteral("select * from OPS where CODEMPRESA = :E and CODOPS = :C"));
            q.bind(QStringLiteral("E"), codEmpresa_).bind(QStringLiteral("C"), codOps);
            q.execute();
            if (!q.next())
                throw OPExcluidaEmOutraEstacao(codOps);
            antes = Registro::daConsulta(q);
        }
        const Registro depois = registro(d);
        QStringList sets, colunas;
        for (const CampoRegistro& c : depois.campos()) {
            sets << c.nome + " = :" + c.nome;
            colunas << c.nome;
        }
        // Only while the row is what the form read (the column names come from registro()).
        const CondicaoComoLido confere = ComoLido(colunas, lido);
        // Only open (0) or confirmed (1) orders are updated, with NULL counting as 0. The key
        // parameters end in an underscore, so they cannot clash with a column parameter.
        db::Query q(t_, "update OPS set " + sets.join(", ") +
                            " where CODEMPRESA = :E_ and CODOPS = :C_ and coalesce(SITUACAO, 0) in (0, 1)" +
                            confere.sql);
        for (const CampoRegistro& c : depois.campos())
            q.bind(c.nome, c.valor);
        ligaParametros(q, confere.parametros);
        q.bind(QStringLiteral("E_"), codEmpresa_).bind(QStringLiteral("C_"), codOps);
        q.execute();
        // No row changed, so the cause is worked out. A missing row means it was deleted
        // elsewhere. An editable state read earlier plus a comparison condition means another
        // workstation changed it. Otherwise the state itself forbids editing.
        if (q.rowsAffected() != 1) {
            db::Query existe(t_, QStringLiteral("select 1 from OPS where CODEMPRESA = :E and CODOPS = :C"));
            existe.bind(QStringLiteral("E"), codEmpresa_).bind(QStringLiteral("C"), codOps);
            existe.execute();
            if (!existe.next())
                throw OPExcluidaEmOutraEstacao(codOps);
            const qint64 situacao = antes.inteiro("SITUACAO");
            if (!confere.sql.isEmpty() && (situacao == 0 || situacao == 1))
                throw OPAlteradaEmOutraEstacao();
            throw OPNaoEditavel();
        }
        acrescentaListas(d);
        // The audit compares the full before-row with the same row carrying only the saved columns
        // changed, so columns the form does not own show no change.
        Registro comAnteriores = antes;
        for (const CampoRegistro& c : depois.campos())
            comAnteriores.define(c.nome, c.valor);
        DM().AuditaRegistro(t_, Registro::alteracao(antes, comAnteriores), QStringLiteral("OPS"),
                            QStringLiteral("ALTERACAO"), codOps);
        t_.commitRetaining();
    } catch (...) {
        t_.rollbackRetaining();
        throw;
    }
}

// Each non-blank bank, city and closing value that fits its list column (30, 60 and 60 characters)
// is added to its list table when absent. Longer values are skipped, not cut.
void GravacaoOP::acrescentaListas(const DadosOP& d) {
    struct Lista {
        const char* tabela;
        const char* coluna;
        QString valor;
        int tamanho;
    };
    const Lista listas[] = {{"OPS_BANCO", "BANCO", d.banco.trimmed(), 30},
                            {"OPS_CIDADES", "CIDADE", d.cidade.trimmed(), 60},
                            {"OPS_COMPRAOURO", "COMPRAOURO", d.compraOuro.trimmed(), 60}};
    for (const Lista& l : listas) {
        if (l.valor.isEmpty() || l.valor.size() > l.tamanho)
            continue;
        const QString tab = QString::fromLatin1(l.tabela), col = QString::fromLatin1(l.coluna);
        // Selecting from RDB$DATABASE, Firebird's one-row table, lets the not-exists test add at
        // most one row. The cast gives the bound text the column's type.
        db::Query q(t_, "insert into " + tab + " (" + col + ") select cast(:V as varchar(" +
                            QString::number(l.tamanho) + ")) from RDB$DATABASE where not exists (select 1 from " +
                            tab + " where " + col + " = :V)");
        q.bind(QStringLiteral("V"), l.valor);
        q.execute();
    }
}

std::optional<Registro> GravacaoOP::UltimaOPDaConta(const QString& texto) {
    inicia(t_);
    // Matches CONTA as a substring across all companies. CODOPS is ordered as a number, so 10
    // ranks above 9, and EMISSAO breaks ties.
    db::Query q(t_, QStringLiteral("select first 1 * from OPS where CONTA like '%' || :CONTA || '%'"
                                   " order by cast(CODOPS as bigint) desc, EMISSAO desc"));
    q.bind(QStringLiteral("CONTA"), texto);
    q.execute();
    if (!q.next())
        return std::nullopt;
    return Registro::daConsulta(q);
}

QString GravacaoOP::NomeConta(const QString& codigo) {
    TRetPessoa r;
    // The lookup asks for kind C in this company. An empty CodPessoa in the result means no
    // account was found.
    BuscaPessoa(t_, codEmpresa_, {}, codigo.trimmed(), QStringLiteral("C"), r);
    return r.CodPessoa.isEmpty() ? QString() : r.Nome;
}
