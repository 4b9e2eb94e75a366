/*
 * Builds and runs the cash desk refresh from bound SQL statements and from the sums the database
 * keeps. The filter builders append their binds to the ParametrosSQL they are given, so each
 * statement's text and its parameters are built together. AtualizaCaixa needs the closing date
 * first, because every later read binds it as :DATAFECH. It then reads the closed sums, the
 * opening balance and the movement, loads the grid and adds up the purchase rows into a
 * ResumoCaixa, which TextosCaixa turns into label texts. LeMediaFechamentos reuses the closing
 * filter and the closing-date lookup.
 */
#include "gold/frentecaixa.h"

#include "core/buscapessoa.h"
#include "core/formato.h"
#include "core/memdataset.h"
#include "core/somasconta.h"
#include "core/ufuncoes.h"

#include <stdexcept>

namespace {

// Display masks for the labels: money with two decimals, fine gold with four.
const QString MascaraValor = QStringLiteral("###,###,##0.00");
const QString MascaraFino = QStringLiteral("###,###,##0.0000");
// Put in place of an empty or blank HISTORICO on every grid row.
const QString HistoricoPadrao = QStringLiteral("HISTÓRICO PADRÃO");

// " and <coluna> not in (:<prefixo>0, ...)" for the codes, bound into `p`; nothing for no codes.
QString naoEm(const QString& coluna, const QStringList& codigos, const QString& prefixo, ParametrosSQL& p) {
    // An empty list returns no text, so no empty "not in ()" reaches SQL. Example: codes
    // {"12","30"} with prefix "REM" give " and a.codigo not in (:REM0, :REM1)", with REM0 bound to
    // "12" and REM1 to "30".
    if (codigos.isEmpty())
        return {};
    QStringList nomes;
    for (int i = 0; i < codigos.size(); ++i) {
        const QString n = prefixo + QString::number(i);
        nomes << QLatin1Char(':') + n;
        p << qMakePair(n, db::Value(codigos.at(i)));
    }
    return QStringLiteral(" and %1 not in (%2)").arg(coluna, nomes.join(QStringLiteral(", ")));
}

// The closing rows of the cash (without the date).
QString filtroFechamento(const ConfigCaixa& c, ParametrosSQL& p) {
    // Starts with " where", so callers append it straight after "from conta a". When the cash does
    // not close by closing postings but has a closing account, the closing rows are that account's
    // credits; otherwise they are the company's debits with operacao 'F'. ultimoFechamento must
    // choose the same way.
    QString f = QStringLiteral(" where a.codempresa = :CODEMPRESA");
    p << qMakePair(QStringLiteral("CODEMPRESA"), db::Value(c.codEmpresa));
    if (!c.usaFechamento() && !c.contaFechamento.trimmed().isEmpty()) {
        f += QStringLiteral(" and a.codigo = :CONTAFECH and a.tipo1 = 'C'");
        p << qMakePair(QStringLiteral("CONTAFECH"), db::Value(c.contaFechamento.trimmed()));
    } else {
        f += QStringLiteral(" and a.operacao = 'F' and a.tipo1 = 'D'");
    }
    return f + QStringLiteral(" and a.tipo2 = 'R' and a.tipo3 = 'C'");
}

// The money of the cash (opening balance, debits and credits).
QString escopoDinheiro(const ConfigCaixa& c, ParametrosSQL& p) {
    // Starts with " and", so the caller's statement must already have a where clause, as
    // sqlSaldoAnterior and sqlMovimento do.
    QString f = QStringLiteral(" and a.codempresa = :CODEMPRESA");
    p << qMakePair(QStringLiteral("CODEMPRESA"), db::Value(c.codEmpresa));
    if (!c.usaFechamento()) {
        f += c.mostraOuroCaixaDH.trimmed() == QLatin1String("N") ? QStringLiteral(" and a.tipo2 = 'R' and a.tipo4 = 'C'")
                                                                  : QStringLiteral(" and a.tipo4 = 'C'");
        // Here the accounts left out come from the parameters row (remessaOuroLinha). sqlGrade
        // leaves out the session list instead.
        f += naoEm(QStringLiteral("a.codigo"), c.remessaOuroLinha, QStringLiteral("REM"), p);
    } else {
        f += QStringLiteral(" and a.tipo4 = 'C' and a.tipo3 in ('C', 'D', 'F', 'B')");
    }
    return f;
}

// QString::arg fills both %1 places. Credits add, debits subtract, and any other tipo1 yields
// null, which sum ignores. coalesce turns no rows into 0. Example: a credit of 100 and a debit of
// 30 give 70.
const QString SomaSinal = QStringLiteral("coalesce(sum(case when a.tipo1 = 'C' then %1 when a.tipo1 = 'D' then -%1 end), 0)");

ComandoCaixa sqlDataFechamento(const ConfigCaixa& c) {
    ComandoCaixa k;
    // Falls back to current_date when no closing row exists, as AtualizaCaixa falls back to the
    // server date.
    k.sql = QStringLiteral("select coalesce(max(a.data), current_date) as data from conta a") +
            filtroFechamento(c, k.parametros);
    return k;
}

ComandoCaixa sqlFechado(const ConfigCaixa& c, const QDate& data) {
    ComandoCaixa k;
    k.sql = QStringLiteral("select ") + SomaSinal.arg(QStringLiteral("a.valor")) + QStringLiteral(" as valor, ") +
            SomaSinal.arg(QStringLiteral("a.fino")) + QStringLiteral(" as fino from conta a") +
            filtroFechamento(c, k.parametros) + QStringLiteral(" and a.data = :DATAFECH");
    k.parametros << qMakePair(QStringLiteral("DATAFECH"), db::Value(data));
    return k;
}

ComandoCaixa sqlSaldoAnterior(const ConfigCaixa& c, const QDate& data) {
    ComandoCaixa k;
    // Rows with idconta '0' are left out, which matches the idContaZero check in
    // saldoAnteriorCaixa. The date bound is strict, so the closing day itself belongs to
    // sqlMovimento.
    k.sql = QStringLiteral("select ") + SomaSinal.arg(QStringLiteral("a.valor")) +
            QStringLiteral(" as valor from conta a where a.idconta <> '0'") + escopoDinheiro(c, k.parametros) +
            QStringLiteral(" and a.data < :DATAFECH");
    k.parametros << qMakePair(QStringLiteral("DATAFECH"), db::Value(data));
    return k;
}

ComandoCaixa sqlMovimento(const ConfigCaixa& c, const QDate& data) {
    ComandoCaixa k;
    // Debits and credits are summed unsigned here; AtualizaCaixa subtracts them itself.
    k.sql = QStringLiteral("select coalesce(sum(case when a.tipo1 = 'D' then a.valor end), 0) as debitos,"
                           " coalesce(sum(case when a.tipo1 = 'C' then a.valor end), 0) as creditos"
                           " from conta a where 1 = 1") +
            escopoDinheiro(c, k.parametros) + QStringLiteral(" and a.data >= :DATAFECH");
    k.parametros << qMakePair(QStringLiteral("DATAFECH"), db::Value(data));
    return k;
}

ComandoCaixa sqlGrade(const ConfigCaixa& c, const QDate& data) {
    ComandoCaixa k;
    // The inner join on pessoas drops rows whose code has no person in the company. Debits are
    // shown negated in DEBITO, while VALOR stays as stored.
    QString f = QStringLiteral(
        "select a.idconta, a.cotacao, a.codempresa, a.data, a.horario, a.historico, a.codigo,"
        " a.tipo1, a.tipo2, a.tipo3, a.tipo4,"
        " case when a.tipo1 = 'D' then -coalesce(a.valor, 0) else 0 end as debito,"
        " case when a.tipo1 = 'C' then coalesce(a.valor, 0) else 0 end as credito,"
        " coalesce(a.valor, 0) as valor, coalesce(a.teor, 0) as teor, coalesce(a.bruto, 0) as bruto,"
        " coalesce(a.mil, 0) as mil, coalesce(a.fino, 0) as fino,"
        " coalesce(a.precofechamento, 0) as precofechamento, b.nome, u.usuario,"
        " a.codigo || ' - ' || coalesce(b.nome, '') as destino_conta, a.estornado"
        " from conta a"
        " join pessoas b on b.codpessoa = a.codigo and b.codempresa = a.codempresa"
        " left join usuario u on u.codempresa = a.codempresa and u.codusuario = a.codusuario"
        " where a.codempresa = :CODEMPRESA and b.fechamento_contabil <> 'S'"
        " and a.data >= :DATAFECH and a.operacao <> 'F'");
    k.parametros << qMakePair(QStringLiteral("CODEMPRESA"), db::Value(c.codEmpresa))
                 << qMakePair(QStringLiteral("DATAFECH"), db::Value(data));
    if (!c.usaFechamento()) {
        f += c.mostraOuroCaixaDH.trimmed() == QLatin1String("N") ? QStringLiteral(" and a.tipo2 = 'R' and a.tipo4 = 'C'")
                                                                  : QStringLiteral(" and a.tipo4 = 'C'");
        f += naoEm(QStringLiteral("a.codigo"), c.contaRemessaOuro, QStringLiteral("REM"), k.parametros);
    } else {
        // With closing postings the grid takes TIPO3 C, D and F, without the 'B' that
        // escopoDinheiro accepts.
        f += QStringLiteral(" and a.tipo2 = 'R' and a.tipo4 = 'C' and a.tipo3 in ('C', 'D', 'F')");
    }
    // Casting idconta to an integer keeps key 10 after key 9 on the same date.
    k.sql = f + QStringLiteral(" order by a.data asc, cast(a.idconta as integer) asc");
    return k;
}

void liga(db::Query& q, const ComandoCaixa& k) {
    ligaParametros(q, k.parametros);
    q.execute();
}

// The history-wide reads of the refresh, from the sums the database keeps (the statements above
// are what they answer).

// The latest closing date before `antesDe` (any date when invalid): filtroFechamento's rows.
QDate ultimoFechamento(db::Transaction& t, const ConfigCaixa& c, const QDate& antesDe) {
    // Mirrors filtroFechamento's two branches as predicates over ChaveSoma, so that
    // ComandosCaixa's statement and this read find the same date. An invalid antesDe means no
    // upper bound.
    const auto dinheiroCliente = [](const ChaveSoma& k) {
        return k.tipo2 == QStringLiteral("R") && k.tipo3 == QStringLiteral("C");
    };
    if (!c.usaFechamento() && !c.contaFechamento.trimmed().isEmpty())
        return UltimaDataConta(
            t, c.codEmpresa, c.contaFechamento.trimmed(),
            [&](const ChaveSoma& k) { return k.tipo1 == QStringLiteral("C") && dinheiroCliente(k); }, antesDe);
    return UltimaDataEmpresa(
        t, c.codEmpresa,
        [&](const ChaveSoma& k) {
            return k.operacao == QStringLiteral("F") && k.tipo1 == QStringLiteral("D") && dinheiroCliente(k);
        },
        antesDe);
}

// sqlSaldoAnterior's figure: the signed money of escopoDinheiro's rows before `data`.
Decimal saldoAnteriorCaixa(db::Transaction& t, const ConfigCaixa& c, const QDate& data) {
    // Gives the same figure as sqlSaldoAnterior from kept sums. It totals the company's accepted
    // sums before `data`, then subtracts each excluded account's own accepted sums. Example: a
    // company total of 1000 with 200 on an excluded account gives 800.
    const bool soDinheiro = c.mostraOuroCaixaDH.trimmed() == QLatin1String("N");
    const bool fechamento = c.usaFechamento();
    const AceitaSoma aceita = [&](const ChaveSoma& k) {
        if (k.idContaZero || k.tipo4 != QStringLiteral("C"))
            return false;
        if (fechamento)
            return SomaEm(k.tipo3, {"C", "D", "F", "B"});
        return !soDinheiro || k.tipo2 == QStringLiteral("R");
    };
    TotalSoma s = SomaComSinal(SomasEmpresaAntes(t, c.codEmpresa, data), aceita);
    if (!fechamento) {
        QStringList fora = c.remessaOuroLinha;
        // Removing duplicates keeps an account listed twice from being subtracted twice.
        fora.removeDuplicates();
        for (const QString& conta : fora)
            s -= SomaComSinal(SomasContaAntes(t, c.codEmpresa, conta, data), aceita);
    }
    return s.valor;
}

QDate dataDoServidor(db::Transaction& t) {
    db::Query q(t, QStringLiteral("select current_date as data from rdb$database"));
    q.execute();
    // No row leaves an invalid date.
    const QDate d = q.next() ? q.asDate(QStringLiteral("DATA")) : QDate();
    q.close();
    return d;
}

} // namespace

ConfigCaixa ConfigCaixa::daSessao(const Sessao& s, const Registro& parametros) {
    ConfigCaixa c;
    c.codEmpresa = s.CodEmpresa;
    c.usaContaFechamento = s.UsaContaFechamento;
    c.contaFechamento = s.ContaFechamento;
    c.contaRemessaOuro = CodigosContaLista(s.ContaRemessaOuro);
    c.mostraOuroCaixaDH = parametros.texto(QStringLiteral("MOSTRAOURO_CAIXA_DH"));
    c.remessaOuroLinha = CodigosContaLista(parametros.texto(QStringLiteral("CONTA_REMESSSA_OURO")));
    return c;
}

Decimal ResumoCaixa::teorMedio() const {
    // Example: fino 45 over bruto 50 gives 45 × 100 / 50 = 90. The guard also keeps a zero divisor
    // out.
    if (finoComTeor > Decimal(0) && brutoComTeor > Decimal(0))
        return (finoComTeor * Decimal(100)).divide(brutoComTeor, Casas::Trabalho);
    return Decimal(0);
}

Decimal ResumoCaixa::mediaGramaBruto() const {
    // Example: valor 15000 over bruto 50 gives 300 per gross gram.
    if (finoComTeor > Decimal(0) && brutoComTeor > Decimal(0))
        return valorComTeor.divide(brutoComTeor, Casas::Trabalho);
    return Decimal(0);
}

// Example: valor 9000 over fino 30 gives 300 per fine gram.
Decimal ResumoCaixa::mediaGramaFino() const {
    // A price per gram, like "M. Grama Bruto" beside it: no factor 100 (that belongs to the purity).
    if (valorSemTeor > Decimal(0) && finoSemTeor > Decimal(0))
        return valorSemTeor.divide(finoSemTeor, Casas::Trabalho);
    return Decimal(0);
}

QList<ComandoCaixa> ComandosCaixa(const ConfigCaixa& c, const QDate& data) {
    return {sqlDataFechamento(c), sqlFechado(c, data), sqlSaldoAnterior(c, data), sqlMovimento(c, data),
            sqlGrade(c, data)};
}

Decimal ValorFechamentoCompra(const Decimal& precoFechamento, const Decimal& fino) {
    // Example: 320.555 × 1.5 = 480.8325, which rounds to 480.83.
    return RoundABNT(precoFechamento * fino, Casas::Dinheiro);
}

ResumoCaixa AtualizaCaixa(db::Transaction& t, const ConfigCaixa& c, MemDataSet& grade) {
    if (!t.isActive())
        t.start();
    ResumoCaixa r;
    // An invalid bound asks for the latest closing at any date. When there has never been one, the
    // server's date stands in, as current_date does in sqlDataFechamento.
    r.dataFechamento = ultimoFechamento(t, c, {});
    if (!r.dataFechamento.isValid())
        r.dataFechamento = dataDoServidor(t);
    {
        const ComandoCaixa k = sqlFechado(c, r.dataFechamento);
        db::Query q(t, k.sql);
        liga(q, k);
        // No row leaves the closed sums at zero.
        if (q.next()) {
            r.valorFechado = q.asDecimal(QStringLiteral("VALOR"));
            r.finoFechado = q.asDecimal(QStringLiteral("FINO"));
        }
        q.close();
        // With closing postings the closing rows are debits, so the signed sum comes out negative
        // and is shown positive. Fine gold is flipped together with money, judged by the money's
        // sign only.
        if (c.usaFechamento() && r.valorFechado < Decimal(0)) {
            r.valorFechado = -r.valorFechado;
            r.finoFechado = -r.finoFechado;
        }
    }
    r.saldoAnterior = saldoAnteriorCaixa(t, c, r.dataFechamento);
    if (c.usaFechamento() && r.saldoAnterior < Decimal(0))
        r.saldoAnterior = -r.saldoAnterior;
    {
        const ComandoCaixa k = sqlMovimento(c, r.dataFechamento);
        db::Query q(t, k.sql);
        liga(q, k);
        if (q.next()) {
            r.debitos = q.asDecimal(QStringLiteral("DEBITOS"));
            r.creditos = q.asDecimal(QStringLiteral("CREDITOS"));
        }
        q.close();
        // Example: opening 1000, credits 300 and debits 200 give 1100.
        r.saldo = r.creditos - r.debitos + r.saldoAnterior;
    }
    {
        const ComandoCaixa k = sqlGrade(c, r.dataFechamento);
        db::Query q(t, k.sql);
        ligaParametros(q, k.parametros);
        CopiaRegistros(grade, q, true);
        FormataCamposValor(grade);
    }

    const int cHist = grade.campoObrigatorio(QStringLiteral("HISTORICO"));
    const int cTipo1 = grade.campoObrigatorio(QStringLiteral("TIPO1"));
    const int cTipo3 = grade.campoObrigatorio(QStringLiteral("TIPO3"));
    const int cTeor = grade.campoObrigatorio(QStringLiteral("TEOR"));
    const int cBruto = grade.campoObrigatorio(QStringLiteral("BRUTO"));
    const int cValor = grade.campoObrigatorio(QStringLiteral("VALOR"));
    const int cFino = grade.campoObrigatorio(QStringLiteral("FINO"));
    const int cPreco = grade.campoObrigatorio(QStringLiteral("PRECOFECHAMENTO"));
    // A numeric cell arrives as Decimal or as an integer, depending on the column; a null or any
    // other type counts as 0.
    const auto dec = [&](int linhaReal, int campo) {
        const db::Value& v = grade.celula(linhaReal, campo);
        if (const auto* d = std::get_if<Decimal>(&v))
            return *d;
        if (const auto* i = std::get_if<qint64>(&v))
            return Decimal(static_cast<long long>(*i));
        return Decimal(0);
    };
    const Decimal zero(0), cem(100);
    grade.inicioCarga();
    for (int l = 0; l < grade.totalRegistros(); ++l) {
        // Runs before the purchase filter, so every row, not only purchases, gets the default
        // history.
        if (db::textoDe(grade.celula(l, cHist)).trimmed().isEmpty())
            grade.defineCelula(l, cHist, HistoricoPadrao);
        // Only purchase rows (TIPO3 "C", TIPO1 "D") feed the gold figures.
        if (db::textoDe(grade.celula(l, cTipo3)) != QLatin1String("C") ||
            db::textoDe(grade.celula(l, cTipo1)) != QLatin1String("D"))
            continue;
        const Decimal teor = dec(l, cTeor), bruto = dec(l, cBruto), valor = dec(l, cValor), fino = dec(l, cFino);
        // A purity strictly between 0 and 100 counts toward the purity averages. 0, 100 or above
        // goes to the per-fine-gram side, so a row at teor 100 is "sem teor".
        if (teor > zero && teor < cem) {
            r.brutoComTeor += bruto;
            r.valorComTeor += valor;
            r.finoComTeor += fino;
        } else {
            r.valorSemTeor += valor;
            r.finoSemTeor += fino;
        }
        r.finoTotal += fino;
        r.valorTotal += valor;
        // Each row is rounded before it is added, so valorFechamento is a sum of rounded values.
        r.valorFechamento += ValorFechamentoCompra(dec(l, cPreco), fino);
    }
    grade.fimCarga();
    return r;
}

QHash<QString, QString> TextosCaixa(const ResumoCaixa& r) {
    const auto v = [](const Decimal& d) { return ptbr::formataMascara(d, MascaraValor); };
    const auto f = [](const Decimal& d) { return ptbr::formataMascara(d, MascaraFino); };
    // These repeat the quotients' own guards; when a quotient's terms are not both positive, the
    // label shows a plain "0,00".
    const bool comTeor = r.finoComTeor > Decimal(0) && r.brutoComTeor > Decimal(0);
    const bool semTeor = r.valorSemTeor > Decimal(0) && r.finoSemTeor > Decimal(0);
    const QString zero = QStringLiteral("0,00");
    return {
        {QStringLiteral("lbDataFechado"), ptbr::formataData(r.dataFechamento)},
        {QStringLiteral("lbvalorfechado"), v(r.valorFechado)},
        {QStringLiteral("lbfinofechado"), f(r.finoFechado)},
        {QStringLiteral("lbsaldoanterior"), v(r.saldoAnterior)},
        {QStringLiteral("lbdebitos"), v(r.debitos)},
        {QStringLiteral("lbcreditos"), v(r.creditos)},
        {QStringLiteral("lbsaldo"), v(r.saldo)},
        {QStringLiteral("lbcompradofino"), f(r.finoTotal)},
        {QStringLiteral("lbcompradobruto"), f(r.brutoComTeor)},
        {QStringLiteral("lbteormedio"), comTeor ? f(r.teorMedio()) : zero},
        {QStringLiteral("lbmediagramab"), comTeor ? v(r.mediaGramaBruto()) : zero},
        {QStringLiteral("lbmediagramaf"), semTeor ? f(r.mediaGramaFino()) : zero},
        {QStringLiteral("lbvalorgasto"), v(r.valorTotal)},
        {QStringLiteral("lbretencao"), f(r.retencao())},
    };
}

int LinhaAposApagar(int linha, int total) {
    // A single row or none leaves nothing to land on.
    if (total <= 1)
        return -1;
    // Past the end it lands on the row before the last: linha 5 of total 5 gives 3.
    if (linha >= total)
        return total - 2 >= 0 ? total - 2 : -1;
    // Otherwise it lands on the next row, or on the previous one for the last row. Linha 2 of 5
    // gives 3; linha 4 of 5 gives 3.
    return linha + 1 < total ? linha + 1 : linha - 1;
}

MediaFechamentos LeMediaFechamentos(db::Transaction& t, const ConfigCaixa& c) {
    MediaFechamentos m;
    try {
        if (!t.isActive())
            t.start();
        ParametrosSQL p;
        // The filter and its binds are built once; the sums statement uses them plus the date.
        const QString filtro = filtroFechamento(c, p);
        m.ultima = ultimoFechamento(t, c, {});
        // With no closing at all, the result keeps its defaults: count 0, zero sums and invalid
        // dates.
        if (!m.ultima.isValid())
            return m;
        ParametrosSQL pd = p;
        pd << qMakePair(QStringLiteral("DATAFECH"), db::Value(m.ultima));
        {
            db::Query q(t, QStringLiteral("select count(*) as n, ") + SomaSinal.arg(QStringLiteral("a.valor")) +
                               QStringLiteral(" as valor, ") + SomaSinal.arg(QStringLiteral("a.fino")) +
                               QStringLiteral(" as fino from conta a") + filtro +
                               QStringLiteral(" and a.data = :DATAFECH"));
            ligaParametros(q, pd);
            q.execute();
            if (q.next()) {
                m.quantidade = q.asInt(QStringLiteral("N"));
                m.valor = q.asDecimal(QStringLiteral("VALOR"));
                m.fino = q.asDecimal(QStringLiteral("FINO"));
            }
            q.close();
        }
        // Bounded by the last closing, this finds the closing date before it.
        m.anterior = ultimoFechamento(t, c, m.ultima);
    } catch (const std::exception& e) {
        // A database error contributes its own message; any other exception contributes what().
        const auto* d = dynamic_cast<const db::Error*>(&e);
        throw std::runtime_error((QStringLiteral("Erro: ") + (d ? d->message() : QString::fromUtf8(e.what())))
                                     .toStdString());
    }
    return m;
}
