/*
 * Serves the order list screen. ConsultaOP builds the company's order select with the user,
 * account names, a proof flag and parameters, copies it into a MemDataSet, and lets filters and
 * text or date searches append bound conditions. Five text columns are computed per row from
 * payment kind, pix data and state by a routine installed on the dataset; CalculaCamposOP applies
 * the same logic to one row. Totals, SEL mark toggles written straight to OPS, the grid's sort and
 * search-box rules, and the values of the three list tables complete it. Searched columns come
 * from a fixed map, so typed text reaches the SQL only as a bound parameter.
 */
#include "payorders/opsdados.h"
#include "core/formato.h"
#include "core/ui/gradedados.h"
#include <QHash>
#include <QStringBuilder>

namespace {

// Reads an integer from a cell of any stored kind. An integer is returned as is. Text counts when
// it parses whole after trimming: " 3 " gives 3, while "3a" gives the default. A Decimal goes
// through toInt64. Anything else, NULL included, gives the default.
qint64 inteiroDe(const db::Value& v, qint64 padrao) {
    if (const auto* i = std::get_if<qint64>(&v))
        return *i;
    if (const auto* s = std::get_if<QString>(&v)) {
        bool ok = false;
        const qint64 n = s->trimmed().toLongLong(&ok);
        return ok ? n : padrao;
    }
    if (const auto* d = std::get_if<Decimal>(&v))
        return d->toInt64();
    return padrao;
}

// Counts digit characters only, so a formatted key like "123.456.789-09" counts 11.
int digitos(const QString& s) {
    int n = 0;
    for (QChar c : s)
        if (c.isDigit())
            ++n;
    return n;
}

void inicia(db::Transaction& t) {
    if (!t.isActive())
        t.start();
}

// The searchable fields of the list and their columns. Dates are searched by day.
const QHash<QString, QString>& mapaColunas() {
    // Built once, on first use. Each listed column maps to OPS.<name>, and the two account names
    // map to the joined PESSOAS aliases PD and PC.
    static const QHash<QString, QString> m = [] {
        QHash<QString, QString> h;
        for (const char* c : {"CODOPS", "VALOR", "FAVORECIDO", "CONTA", "AGENCIA", "BANCO", "CIDADE", "ESTADO",
                              "REMETENTE", "GEROULIQUIDACAO", "EMISSAO", "OBSER1", "CPFCNPJFAVORECIDO", "SEL",
                              "TAXA", "CODUSUARIO", "DEBITO_CODIGO", "CREDITO_CODIGO", "ENDERECO", "SITUACAO",
                              "TIPOPAGAMENTO", "FINO", "MIL", "BAIRRO", "DATADIGITACAO", "DOCUMENTO", "PIXTIPO",
                              "PIXCHAVE", "COMPRAOURO"})
            h.insert(QString::fromLatin1(c), QStringLiteral("OPS.") + QString::fromLatin1(c));
        h.insert(QStringLiteral("CONTA"), QStringLiteral("OPS.CONTA"));
        h.insert(QStringLiteral("DEBITO_NOME"), QStringLiteral("PD.NOME"));
        h.insert(QStringLiteral("CREDITO_NOME"), QStringLiteral("PC.NOME"));
        return h;
    }();
    return m;
}

bool campoData(const QString& campo) {
    return campo == QLatin1String("EMISSAO") || campo == QLatin1String("DATADIGITACAO");
}

} // namespace

// NULL and unknown codes read as 0 and are shown as Depósito.
QString TipoPagamentoTexto(const db::Value& tipo) {
    switch (inteiroDe(tipo, 0)) {
    case 1: return QStringLiteral("Boleto");
    case 2: return QStringLiteral("Em Mãos");
    case 3: return QStringLiteral("Pix");
    default: return QStringLiteral("Depósito");
    }
}

QString TipoChavePixTexto(const db::Value& pixTipo, const QString& chave) {
    // A NULL kind, like an unknown number, gives no text. Kind 0 covers both tax numbers and tells
    // them apart by digit count: up to 11 digits is CPF, 12 or more is CNPJ.
    if (db::isNull(pixTipo))
        return {};
    switch (inteiroDe(pixTipo, -1)) {
    case 0: return digitos(chave) < 12 ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    case 1: return QStringLiteral("E-Mail");
    case 2: return QStringLiteral("Celular");
    case 3: return QStringLiteral("Chave Aleatória");
    default: return {};
    }
}

CamposCalculadosOP CalculaCamposOP(const PagamentoOP& p) {
    CamposCalculadosOP c;
    const qint64 tipo = inteiroDe(p.tipoPagamento, 0);
    c.calctipopagamento = TipoPagamentoTexto(p.tipoPagamento);
    // The pix key kind is shown only for Pix orders (3); other kinds leave it empty even when a
    // key is stored.
    c.calcpixtipo = tipo == 3 ? TipoChavePixTexto(p.pixTipo, p.pixChave) : QString();
    switch (tipo) {
    case 1: c.calcdocpagamento = p.documento; break;
    case 2: c.calcdocpagamento = QStringLiteral("Em Mãos"); break;
    case 3: c.calcdocpagamento = p.pixChave; break;
    default: c.calcdocpagamento = p.conta; break;
    }
    // Built for every row of a list: literals and one allocation per text.
    switch (inteiroDe(p.situacao, 0)) {
    case 1: c.imgsituacao = QStringLiteral("1"); break;
    case 2: c.imgsituacao = QStringLiteral("2"); break;
    case 3: c.imgsituacao = QStringLiteral("3"); break;
    default: c.imgsituacao = QStringLiteral("0"); break;
    }
    // The report text joins the payment details. For example, kind 0 with conta 123, agencia 45
    // and banco 001 gives "Dep. 123 / 45 / 001".
    switch (tipo) {
    case 1: c.calcdocpagamentorel = u"Boleto: " % p.documento % u" Bco " % p.banco; break;
    case 2: c.calcdocpagamentorel = QStringLiteral("Em Mãos"); break;
    case 3: {
        // A Pix order whose key kind is NULL or unknown matches no branch, so its report text
        // stays empty.
        const QString t = TipoChavePixTexto(p.pixTipo, p.pixChave);
        if (t == QLatin1String("CPF") || t == QLatin1String("CNPJ"))
            c.calcdocpagamentorel = u"Pix " % t % u" : " % p.pixChave;
        else if (t == QLatin1String("E-Mail"))
            c.calcdocpagamentorel = u"Pix E-Mail : " % p.pixChave;
        else if (t == QLatin1String("Celular"))
            c.calcdocpagamentorel = u"Pix Celular : " % p.pixChave;
        else if (t == QStringLiteral("Chave Aleatória"))
            c.calcdocpagamentorel = u"Pix Chave Ale : " % p.pixChave;
        break;
    }
    default: c.calcdocpagamentorel = u"Dep. " % p.conta % u" / " % p.agencia % u" / " % p.banco; break;
    }
    return c;
}

namespace {

// Where the columns the calculated fields are made of sit in a dataset (-1: absent).
struct ColunasCalculoOP {
    int tipo, pixTipo, situacao, conta, agencia, banco, documento, pixChave;
    // Each position is looked up by name once. A missing column stays -1, and its cell later reads
    // as NULL or empty text.
    explicit ColunasCalculoOP(const MemDataSet& ds)
        : tipo(ds.indiceCampo(QStringLiteral("TIPOPAGAMENTO"))), pixTipo(ds.indiceCampo(QStringLiteral("PIXTIPO"))),
          situacao(ds.indiceCampo(QStringLiteral("SITUACAO"))), conta(ds.indiceCampo(QStringLiteral("CONTA"))),
          agencia(ds.indiceCampo(QStringLiteral("AGENCIA"))), banco(ds.indiceCampo(QStringLiteral("BANCO"))),
          documento(ds.indiceCampo(QStringLiteral("DOCUMENTO"))), pixChave(ds.indiceCampo(QStringLiteral("PIXCHAVE"))) {
    }
};

// The calculated columns of the stored row `real`.
CamposCalculadosOP CalculaCamposOP(const MemDataSet& ds, int real, const ColunasCalculoOP& c) {
    // Both lambdas read the stored row `real`, not a visible line. A column of -1 gives empty text
    // or NULL instead of a cell read.
    auto texto = [&](int i) { return i < 0 ? QString() : db::textoDe(ds.celula(real, i)); };
    auto valor = [&](int i) { return i < 0 ? db::Value{} : ds.celula(real, i); };
    PagamentoOP p;
    p.tipoPagamento = valor(c.tipo);
    p.pixTipo = valor(c.pixTipo);
    p.situacao = valor(c.situacao);
    p.conta = texto(c.conta);
    p.agencia = texto(c.agencia);
    p.banco = texto(c.banco);
    p.documento = texto(c.documento);
    p.pixChave = texto(c.pixChave);
    return CalculaCamposOP(p);
}

// The list's calculated fields as the dataset's calculation routine (columns looked up once).
MemDataSet::RotinaCalculo RotinaCalculoOP(const MemDataSet& ds) {
    struct Destinos {
        int tipo, img, doc, pix, rel;
    };
    // The five target columns are resolved once and captured by value together with the source
    // positions. The routine then writes each row's texts by index, with no name lookups per row.
    const Destinos d{ds.campoObrigatorio(QStringLiteral("CALCTIPOPAGAMENTO")),
                     ds.campoObrigatorio(QStringLiteral("IMGSITUACAO")),
                     ds.campoObrigatorio(QStringLiteral("CALCDOCPAGAMENTO")),
                     ds.campoObrigatorio(QStringLiteral("CALCPIXTIPO")),
                     ds.campoObrigatorio(QStringLiteral("CALCDOCPAGAMENTOREL"))};
    return [d, colunas = ColunasCalculoOP(ds)](MemDataSet& m, int real) {
        CamposCalculadosOP c = CalculaCamposOP(m, real, colunas);
        m.defineCelula(real, d.tipo, std::move(c.calctipopagamento));
        m.defineCelula(real, d.img, std::move(c.imgsituacao));
        m.defineCelula(real, d.doc, std::move(c.calcdocpagamento));
        m.defineCelula(real, d.pix, std::move(c.calcpixtipo));
        m.defineCelula(real, d.rel, std::move(c.calcdocpagamentorel));
    };
}

} // namespace

CamposCalculadosOP CalculaCamposOP(const MemDataSet& ds, int linha) {
    // The visible line is first mapped to its stored row, so filtering or sorting does not change
    // which row is computed.
    return CalculaCamposOP(ds, ds.real(linha), ColunasCalculoOP(ds));
}

QString ColunaBuscaOP(const QString& campo) {
    return mapaColunas().value(campo.trimmed().toUpper());
}

// Any field without a search column sorts by EMISSAO instead.
QString CampoOrdenacaoValido(const QString& campo) {
    const QString c = campo.trimmed().toUpper();
    return ColunaBuscaOP(c).isEmpty() ? QStringLiteral("EMISSAO") : c;
}

void ConfiguraOrdenacaoOP(TGradeDados& grade, bool usaContaFechamento) {
    // Calculated columns, the user name, the mark and the proof flag cannot sort the grid.
    // DEBITO_DESCRICAO sorts by the debit code. COMPRAOURO sorts by the credit code when closing
    // accounts are on, and is remapped to an empty name otherwise.
    grade.ignoraOrdenacao({"USUARIO", "CALCTIPOPAGAMENTO", "CALCPIXTIPO", "CALCDOCPAGAMENTO", "IMGSITUACAO",
                           "CALCDOCPAGAMENTOREL", "SEL", "COMPROVANTE"});
    grade.remapeiaOrdenacao(QStringLiteral("DEBITO_DESCRICAO"), QStringLiteral("DEBITO_CODIGO"));
    grade.remapeiaOrdenacao(QStringLiteral("COMPRAOURO"),
                            usaContaFechamento ? QStringLiteral("CREDITO_CODIGO") : QString());
    grade.defineCampoSemOrdem(QStringLiteral("CONTA"));
}

CaixaBuscaOP CaixaParaCampo(const QString& campo, bool usaContaFechamento) {
    const QString c = campo.trimmed().toUpper();
    // Date fields get a date box. CIDADE and BANCO get a list, and so does COMPRAOURO but only
    // while closing accounts are off. Every other field gets free text.
    if (campoData(c))
        return CaixaBuscaOP::Data;
    if (c == QLatin1String("CIDADE") || c == QLatin1String("BANCO") ||
        (c == QLatin1String("COMPRAOURO") && !usaContaFechamento))
        return CaixaBuscaOP::Lista;
    return CaixaBuscaOP::Texto;
}

ConsultaOP::ConsultaOP(db::Transaction& t, QString codEmpresa) : t_(t), codEmpresa_(std::move(codEmpresa)) {}

QString ConsultaOP::SqlOps() {
    // Rows are limited to the company bound as :CODEMPRESA and to CODOPS other than '0'; callers
    // append conditions starting with " and ". COMPROVANTE is 2 when a proof row exists for the
    // order and 1 otherwise.
    return QStringLiteral(
        "select OPS.CODEMPRESA, OPS.CODOPS, OPS.VALOR, OPS.FAVORECIDO, OPS.CONTA, OPS.AGENCIA, OPS.BANCO,"
        " OPS.CIDADE, OPS.ESTADO, OPS.REMETENTE, OPS.GEROULIQUIDACAO, OPS.EMISSAO, OPS.OBSER1,"
        " OPS.CPFCNPJFAVORECIDO, OPS.SEL, OPS.TAXA, OPS.CODUSUARIO, OPS.DEBITO_IDCONTA, OPS.CREDITO_IDCONTA,"
        " OPS.DEBITO_CODIGO, OPS.CREDITO_CODIGO, OPS.ENDERECO, OPS.SITUACAO, OPS.TIPOPAGAMENTO, OPS.FINO,"
        " OPS.MIL, OPS.BAIRRO, OPS.DATADIGITACAO, OPS.DOCUMENTO, OPS.PIXTIPO, OPS.PIXCHAVE, OPS.COMPRAOURO,"
        " U.USUARIO,"
        " case when exists (select 1 from OPS_COMPROVANTE C where C.CODOPS = OPS.CODOPS"
        "   and C.CODEMPRESA = OPS.CODEMPRESA) then 2 else 1 end as COMPROVANTE,"
        " PD.NOME as DEBITO_NOME, PC.NOME as CREDITO_NOME,"
        " OPS.CREDITO_CODIGO || '-' || coalesce(PC.NOME, '') as CREDITO_DESCRICAO,"
        " OPS.DEBITO_CODIGO || '-' || coalesce(PD.NOME, '') as DEBITO_DESCRICAO,"
        " P.OPS_USACONTADEBITO, P.OPS_USACONTAFECHAMENTO"
        " from OPS"
        " left join USUARIO U on U.CODEMPRESA = OPS.CODEMPRESA and U.CODUSUARIO = OPS.CODUSUARIO"
        " left join PESSOAS PD on PD.CODEMPRESA = OPS.CODEMPRESA and PD.CODPESSOA = OPS.DEBITO_CODIGO"
        " left join PESSOAS PC on PC.CODEMPRESA = OPS.CODEMPRESA and PC.CODPESSOA = OPS.CREDITO_CODIGO"
        " left join PARAMETROS P on P.CODEMPRESA = OPS.CODEMPRESA"
        " where OPS.CODOPS <> '0' and OPS.CODEMPRESA = :CODEMPRESA");
}

void ConsultaOP::preparaEstrutura(MemDataSet& ds) {
    inicia(t_);
    // The 1=2 condition returns no rows, only the column structure the dataset copies.
    db::Query q(t_, SqlOps() + QStringLiteral(" and 1=2"));
    q.bind(QStringLiteral("CODEMPRESA"), codEmpresa_);
    q.execute();
    const QStringList calc{"CALCTIPOPAGAMENTO", "IMGSITUACAO", "CALCDOCPAGAMENTO", "CALCPIXTIPO",
                           "CALCDOCPAGAMENTOREL"};
    // Five text columns are added after the query's columns, with sizes 20, 1, 500, 30 and 500,
    // and are then marked as calculated.
    CopiaDataSet(ds, q, calc, {20, 1, 500, 30, 500},
                 {TipoCampo::Texto, TipoCampo::Texto, TipoCampo::Texto, TipoCampo::Texto, TipoCampo::Texto});
    for (const QString& c : calc)
        ds.defineClasse(ds.campoObrigatorio(c), ClasseCampo::Calculado);
    CriaIndices(ds);
    FormataCamposValor(ds);
    ds.defineMarca(QStringLiteral("SEL"), {}, QStringLiteral("1"), QStringLiteral("0"));
    ds.defineCalculo(RotinaCalculoOP(ds)); // filled as each row is read
}

void ConsultaOP::abre(MemDataSet& ds, const QString& condicoes, const ParametrosSQL& params) {
    inicia(t_);
    // The first use builds the structure; later calls keep it and only replace the rows.
    if (ds.campoCount() == 0)
        preparaEstrutura(ds);
    db::Query q(t_, SqlOps() + condicoes);
    q.bind(QStringLiteral("CODEMPRESA"), codEmpresa_);
    ligaParametros(q, params);
    // Any local filter on the dataset is cleared before its rows are replaced.
    ds.removeFiltro();
    CopiaRegistros(ds, q);
    // A dataset that already carries the routine has its columns filled as each row is read;
    // otherwise they are computed after the copy.
    if (!ds.temCalculo())
        calculaCampos(ds);
}

void ConsultaOP::filtra(MemDataSet& ds, const FiltroOP& f) {
    QString sql;
    ParametrosSQL p;
    // 1 keeps only marked orders and 2 only unmarked ones; a NULL SEL counts as unmarked.
    if (f.marcadas == 1)
        sql += QStringLiteral(" and coalesce(OPS.SEL,'0') = '1' ");
    else if (f.marcadas == 2)
        sql += QStringLiteral(" and coalesce(OPS.SEL,'0') = '0' ");
    // Filter values are offset by one so that 0 means all: situacao 2 selects state 1, and
    // tipoPagamento 1 selects kind 0.
    if (f.situacao > 0) {
        sql += QStringLiteral(" and coalesce(OPS.SITUACAO,0) = :SITUACAO ");
        p.append({QStringLiteral("SITUACAO"), qint64(f.situacao - 1)});
    }
    if (f.tipoPagamento > 0) {
        sql += QStringLiteral(" and coalesce(OPS.TIPOPAGAMENTO,0) = :TIPOPAGAMENTO ");
        p.append({QStringLiteral("TIPOPAGAMENTO"), qint64(f.tipoPagamento - 1)});
    }
    if (f.dataInicial.isValid()) {
        sql += QStringLiteral(" and OPS.EMISSAO >= :EMISSAO1");
        p.append({QStringLiteral("EMISSAO1"), QDateTime(f.dataInicial, QTime(0, 0))});
    }
    if (f.dataFinal.isValid()) {
        // The final day is taken whole by comparing against the next midnight: for final day D, an
        // order emitted at 18:00 on D is below the start of D+1 and is kept.
        sql += QStringLiteral(" and OPS.EMISSAO < :EMISSAO2");
        p.append({QStringLiteral("EMISSAO2"), QDateTime(f.dataFinal.addDays(1), QTime(0, 0))});
    }
    const QString campo = f.campoBusca.trimmed().toUpper();
    const QString coluna = ColunaBuscaOP(campo);
    // EMISSAO is skipped here because days are searched through localizaData. The text is bound
    // untrimmed.
    if (campo != QLatin1String("EMISSAO") && !coluna.isEmpty() && !f.textoBusca.trimmed().isEmpty()) {
        sql += " and " + coluna + QStringLiteral(" like '%' || :TEXTO || '%'");
        p.append({QStringLiteral("TEXTO"), f.textoBusca});
    }
    if (!f.codDebito.trimmed().isEmpty()) {
        sql += QStringLiteral(" and OPS.DEBITO_CODIGO = :DEBITO");
        p.append({QStringLiteral("DEBITO"), f.codDebito.trimmed()});
    }
    if (!f.codCredito.trimmed().isEmpty()) {
        sql += QStringLiteral(" and OPS.CREDITO_CODIGO = :CREDITO");
        p.append({QStringLiteral("CREDITO"), f.codCredito.trimmed()});
    }
    abre(ds, sql, p);
}

void ConsultaOP::localizaTexto(MemDataSet& ds, const QString& campo, const QString& texto) {
    const QString coluna = ColunaBuscaOP(campo);
    // An unknown field or empty text reopens the full list instead of searching.
    if (coluna.isEmpty() || texto.isEmpty()) {
        abre(ds, {}, {});
        return;
    }
    abre(ds, " and " + coluna + QStringLiteral(" like '%' || :TEXTO || '%'"), {{QStringLiteral("TEXTO"), texto}});
}

bool ConsultaOP::localizaData(MemDataSet& ds, const QString& campo, const QString& textoData) {
    // Returns false without touching the dataset when the text is not a valid date or the field
    // has no column. Otherwise it lists the rows whose column falls on that day, with the time
    // part dropped by the cast.
    const auto d = ptbr::parseData(textoData.trimmed());
    const QString coluna = ColunaBuscaOP(campo);
    if (!d || !d->isValid() || coluna.isEmpty())
        return false;
    abre(ds, " and cast(" + coluna + QStringLiteral(" as date) = :DIA"), {{QStringLiteral("DIA"), *d}});
    return true;
}

TotaisOP ConsultaOP::totais(const QDate& dataInicial, const QDate& dataFinal, const QString& codDebito,
                            const QString& codCredito) {
    // Cancelled orders (state 3) are left out of every sum. A NULL SEL counts as unmarked and a
    // NULL state as open. The period uses the same whole-day bounds as filtra.
    QString sql = QStringLiteral(
        "select sum(case when coalesce(sel,'0') <> '1' then coalesce(valor,0) else 0 end) as naomarcado,"
        " sum(case when sel = '1' then coalesce(valor,0) else 0 end) as marcado,"
        " sum(case when coalesce(situacao,0) = 0 then coalesce(valor,0) else 0 end) as aberto,"
        " sum(case when situacao = 1 then coalesce(valor,0) else 0 end) as confirmado,"
        " sum(case when situacao = 2 then coalesce(valor,0) else 0 end) as fechado,"
        " sum(coalesce(taxa,0)) as taxa"
        " from ops where codempresa = :CODEMPRESA and coalesce(situacao,0) <> 3");
    ParametrosSQL p{{QStringLiteral("CODEMPRESA"), codEmpresa_}};
    if (dataInicial.isValid()) {
        sql += QStringLiteral(" and emissao >= :EMISSAO1");
        p.append({QStringLiteral("EMISSAO1"), QDateTime(dataInicial, QTime(0, 0))});
    }
    if (dataFinal.isValid()) {
        sql += QStringLiteral(" and emissao < :EMISSAO2");
        p.append({QStringLiteral("EMISSAO2"), QDateTime(dataFinal.addDays(1), QTime(0, 0))});
    }
    if (!codDebito.trimmed().isEmpty()) {
        sql += QStringLiteral(" and debito_codigo = :DEBITO");
        p.append({QStringLiteral("DEBITO"), codDebito.trimmed()});
    }
    if (!codCredito.trimmed().isEmpty()) {
        sql += QStringLiteral(" and credito_codigo = :CREDITO");
        p.append({QStringLiteral("CREDITO"), codCredito.trimmed()});
    }
    inicia(t_);
    db::Query q(t_, sql);
    ligaParametros(q, p);
    q.execute();
    TotaisOP r;
    if (q.next()) {
        r.naoMarcado = q.asDecimal(QStringLiteral("NAOMARCADO"));
        r.marcado = q.asDecimal(QStringLiteral("MARCADO"));
        r.aberto = q.asDecimal(QStringLiteral("ABERTO"));
        r.confirmado = q.asDecimal(QStringLiteral("CONFIRMADO"));
        r.fechado = q.asDecimal(QStringLiteral("FECHADO"));
        r.taxa = q.asDecimal(QStringLiteral("TAXA"));
    }
    return r;
}

bool ConsultaOP::alternaMarca(MemDataSet& ds, int linha) {
    // The new mark is the opposite of what the grid shows, with anything other than "1" counting
    // as unmarked. The update is committed before the grid cell changes, so a failed write leaves
    // the grid as it was.
    const bool marcar = db::textoDe(ds.valor(linha, QStringLiteral("SEL"))) != QLatin1String("1");
    inicia(t_);
    try {
        db::Query q(t_, QStringLiteral("update OPS set SEL = :SEL where CODEMPRESA = :E and CODOPS = :C"));
        q.bind(QStringLiteral("SEL"), QString(marcar ? "1" : "0"));
        q.bind(QStringLiteral("E"), codEmpresa_);
        q.bind(QStringLiteral("C"), db::textoDe(ds.valor(linha, QStringLiteral("CODOPS"))));
        q.execute();
        t_.commitRetaining();
    } catch (...) {
        t_.rollbackRetaining();
        throw;
    }
    ds.defineValor(linha, QStringLiteral("SEL"), QString(marcar ? "1" : "0"));
    return marcar;
}

// One statement is rebound and run for each row from 0 to count-1, all in one transaction. A
// failure at any row rolls back every earlier row and leaves the grid untouched. progresso
// receives the rows done and the total after each one.
void ConsultaOP::marcaTodas(MemDataSet& ds, bool marcar, const std::function<void(int, int)>& progresso) {
    const QString sel = marcar ? QStringLiteral("1") : QStringLiteral("0");
    const int n = ds.count();
    inicia(t_);
    try {
        db::Query q(t_, QStringLiteral("update OPS set SEL = :SEL where CODEMPRESA = :E and CODOPS = :C"));
        for (int i = 0; i < n; ++i) {
            q.bind(QStringLiteral("SEL"), sel);
            q.bind(QStringLiteral("E"), codEmpresa_);
            q.bind(QStringLiteral("C"), db::textoDe(ds.valor(i, QStringLiteral("CODOPS"))));
            q.execute();
            if (progresso)
                progresso(i + 1, n);
        }
        t_.commitRetaining();
    } catch (...) {
        t_.rollbackRetaining();
        throw;
    }
    for (int i = 0; i < n; ++i)
        ds.defineValor(i, QStringLiteral("SEL"), sel);
}

void ConsultaOP::calculaCampos(MemDataSet& ds) {
    // A dataset without the calculated columns is left as it is.
    if (ds.indiceCampo(QStringLiteral("CALCTIPOPAGAMENTO")) < 0)
        return;
    if (!ds.temCalculo())
        ds.defineCalculo(RotinaCalculoOP(ds));
    ds.recalcula();
}

QStringList ValoresDistintosOP(db::Transaction& t, const QString& tabela) {
    QString coluna;
    const QString tab = tabela.trimmed().toUpper();
    // Only the three list tables are accepted; any other name returns an empty list before any SQL
    // runs. The table and column spliced into the statement therefore always come from these fixed
    // pairs.
    if (tab == QLatin1String("OPS_BANCO"))
        coluna = QStringLiteral("BANCO");
    else if (tab == QLatin1String("OPS_CIDADES"))
        coluna = QStringLiteral("CIDADE");
    else if (tab == QLatin1String("OPS_COMPRAOURO"))
        coluna = QStringLiteral("COMPRAOURO");
    else
        return {};
    inicia(t);
    // NULL and empty values are dropped, and the rest come back distinct, ordered by their value.
    db::Query q(t, "select distinct " + coluna + " from " + tab + " where " + coluna + " is not null and " +
                       coluna + " <> '' order by 1");
    q.execute();
    QStringList r;
    while (q.next())
        r << q.asString(coluna);
    return r;
}
