/*
 * Provides the statement machinery shared by the account screens. It builds the parameterized SQL
 * conditions of a statement filter and its period, and computes the opening balance from kept sums
 * under the same filter. It also walks a memory dataset's rows once to produce totals and running
 * balances by a policy. PercorreExtrato is the core: the dataset overload and
 * PreencheSubtotaisRelatorio feed it rows and write what it reports, through callbacks, into cells
 * or report columns. InsereSaldoAnterior adds a synthetic opening row, which the walk skips by its
 * IDCONTA. The totals then feed edit boxes and report variables through a pointer to one part of a
 * balance.
 */
#include "accounts/extrato.h"

#include "core/formato.h"
#include "core/memdataset.h"
#include "core/report/reportmemdataset.h"
#include "core/somasconta.h"

#include <QLineEdit>

#include <optional>
#include <stdexcept>

const QString TextoSaldoAnterior = QStringLiteral("S A L D O   A N T E R I O R");

SaldoExtrato TotaisExtrato::periodo() const {
    // Debits are held as positive amounts in both walk modes, so the period is a subtraction:
    // credits of 500 and debits of 200 give 300. atual adds the opening balance to that.
    return {creditos.valor - debitos.valor, creditos.fino - debitos.fino, creditos.bruto - debitos.bruto};
}

SaldoExtrato TotaisExtrato::atual() const {
    const SaldoExtrato p = periodo();
    return {anterior.valor + p.valor, anterior.fino + p.fino, anterior.bruto + p.bruto};
}

namespace {

// The next free parameter name of the filter fragments.
QString proximoParametro(const ParametrosSQL& params) {
    // Counts the FE names already in the list, so fragments built in turn on the same list bind
    // FE0, FE1 and so on without clashing; DATAINI and DATAFIM do not enter the count.
    int n = 0;
    for (const auto& p : params)
        if (p.first.startsWith(QStringLiteral("FE")))
            ++n;
    return QStringLiteral("FE%1").arg(n);
}

// Two values on a list with no FE names bind FE0 and FE1 and return ":FE0, :FE1"; callers pass
// only non-empty lists, since "in ()" would not be valid SQL.
QString lista(const QStringList& valores, ParametrosSQL& params) {
    QStringList nomes;
    for (const QString& v : valores) {
        const QString nome = proximoParametro(params);
        params.append({nome, v});
        nomes << QLatin1Char(':') + nome;
    }
    return nomes.join(QStringLiteral(", "));
}

QString igual(const QString& coluna, const QString& valor, ParametrosSQL& params) {
    const QString nome = proximoParametro(params);
    params.append({nome, valor});
    return QStringLiteral(" and %1 = :%2").arg(coluna, nome);
}

// Unlike the other readers, text is parsed after trimming, and a value that cannot be read throws
// instead of counting 0; null reads 0.
Decimal decimalDe(const db::Value& v) {
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return Decimal(static_cast<long long>(*i));
    if (db::isNull(v))
        return {};
    if (const auto* s = std::get_if<QString>(&v))
        if (auto d = Decimal::parse(s->trimmed()))
            return *d;
    throw std::invalid_argument("Valor não numérico no extrato");
}

} // namespace

QString ClausulaFiltroExtrato(const FiltroExtrato& f, ParametrosSQL& params, const QString& alias) {
    if (f.codEmpresa.isEmpty())
        throw std::invalid_argument("Extrato sem empresa");
    // An empty alias gives bare column names; alias "a" gives "a.codempresa".
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QString sql = igual(a + QStringLiteral("codempresa"), f.codEmpresa, params);
    if (f.semIdZero)
        sql += QStringLiteral(" and %1idconta <> '0'").arg(a);
    // The one-letter code columns hold a handful of values: their indexes would only add a bitmap
    // over most of the ledger to the account's or the date's index, so the conditions are written
    // as expressions the engine evaluates row by row.
    if (!f.tipo1.isEmpty())
        sql += QStringLiteral(" and %1tipo1 || '' in (%2)").arg(a, lista(f.tipo1, params));
    if (!f.tipo2.isEmpty())
        sql += QStringLiteral(" and %1tipo2 || '' in (%2)").arg(a, lista(f.tipo2, params));
    if (!f.tipo3.isEmpty())
        sql += QStringLiteral(" and %1tipo3 || '' in (%2)").arg(a, lista(f.tipo3, params));
    if (!f.tipo4.isEmpty())
        sql += QStringLiteral(" and %1tipo4 || '' in (%2)").arg(a, lista(f.tipo4, params));
    if (!f.codigo.isEmpty())
        sql += igual(a + QStringLiteral("codigo"), f.codigo, params);
    // The excluded accounts form a single NOT IN list of bound values.
    if (!f.contasExcluidas.isEmpty())
        sql += QStringLiteral(" and %1codigo not in (%2)").arg(a, lista(f.contasExcluidas, params));
    return sql;
}

QString ClausulaPeriodoExtrato(const QDate& inicio, const QDate& fim, ParametrosSQL& params, const QString& alias) {
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QString sql;
    // These names are fixed, unlike the FE names, so this clause is added once per parameter list.
    if (inicio.isValid()) {
        sql += QStringLiteral(" and %1data >= :DATAINI").arg(a);
        params.append({QStringLiteral("DATAINI"), inicio});
    }
    if (fim.isValid()) {
        sql += QStringLiteral(" and %1data <= :DATAFIM").arg(a);
        params.append({QStringLiteral("DATAFIM"), fim});
    }
    return sql;
}

AceitaSoma FiltroExtratoAceita(const FiltroExtrato& f) {
    // The SQL of ClausulaFiltroExtrato read as SQL reads it: `col || '' in (...)` is false for a
    // NULL column.
    return [f](const ChaveSoma& c) {
        // Each test mirrors a condition of ClausulaFiltroExtrato. The account and the excluded
        // accounts are not tested here, because SaldoAnteriorExtrato handles them by choosing
        // which sums it reads.
        if (f.semIdZero && c.idContaZero)
            return false;
        if (!f.tipo1.isEmpty() && !SomaEm(c.tipo1, f.tipo1))
            return false;
        if (!f.tipo2.isEmpty() && !SomaEm(c.tipo2, f.tipo2))
            return false;
        if (!f.tipo3.isEmpty() && !SomaEm(c.tipo3, f.tipo3))
            return false;
        return f.tipo4.isEmpty() || SomaEm(c.tipo4, f.tipo4);
    };
}

SaldoExtrato SaldoAnteriorExtrato(db::Transaction& t, const FiltroExtrato& f, const QDate& inicio) {
    // Without a start date there is no opening balance: every part is 0 and the database is not
    // read.
    if (!inicio.isValid())
        return {};
    if (f.codEmpresa.isEmpty())
        throw std::invalid_argument("Extrato sem empresa");
    // From the sums the database keeps: the company's (or the one account's), less the excluded
    // accounts' own.
    const AceitaSoma aceita = FiltroExtratoAceita(f);
    // Duplicates are removed so that an excluded account is subtracted only once.
    QStringList excluidas = f.contasExcluidas;
    excluidas.removeDuplicates();
    TotalSoma s;
    if (!f.codigo.isEmpty()) {
        // When the one account chosen is itself excluded, nothing counts.
        if (excluidas.contains(f.codigo))
            return {};
        s = SomaComSinal(SomasContaAntes(t, f.codEmpresa, f.codigo, inicio), aceita);
    } else {
        s = SomaComSinal(SomasEmpresaAntes(t, f.codEmpresa, inicio), aceita);
        // A company sum of 1000 with excluded accounts summing 200 and 50 gives 750.
        for (const QString& c : excluidas)
            s -= SomaComSinal(SomasContaAntes(t, f.codEmpresa, c, inicio), aceita);
    }
    return {s.valor, s.fino, s.bruto};
}

bool LinhaSintetica(const MemDataSet& ds, int linhaReal) {
    // A dataset without IDCONTA has no synthetic rows.
    const int id = ds.indiceCampo(QStringLiteral("IDCONTA"));
    return id >= 0 && ds.textoCelula(linhaReal, id) == IdContaSintetica;
}

TotaisExtrato PercorreExtrato(const MemDataSet& ds, const std::vector<int>& linhasReais, const PoliticaExtrato& p,
                              const SaldoExtrato& anterior, const EscreveSubtotalExtrato& escreve,
                              const EscrevePrecoMedioExtrato& escrevePreco) {
    const int cTipo1 = ds.campoObrigatorio(QStringLiteral("TIPO1"));
    // Fields are looked up only when the policy needs them; an index of -1 reads as 0 through le.
    const int cTipo4 = p.contaSoTipo4C ? ds.campoObrigatorio(QStringLiteral("TIPO4")) : -1;
    const int cValor = ds.indiceCampo(QStringLiteral("VALOR"));
    const int cFino = ds.indiceCampo(QStringLiteral("FINO"));
    const int cBruto = p.comBruto ? ds.campoObrigatorio(QStringLiteral("BRUTO")) : -1;
    const int cId = ds.indiceCampo(QStringLiteral("IDCONTA"));
    // The average-price valuation applies only in the signed mode.
    const bool media = p.valorOuroPeloPrecoMedio && p.valoresComSinal;
    const int cTipo2 = media ? ds.campoObrigatorio(QStringLiteral("TIPO2")) : -1;
    const int cMil = media ? ds.campoObrigatorio(QStringLiteral("MIL")) : -1;

    TotaisExtrato t;
    t.anterior = anterior;
    SaldoExtrato corrente = p.iniciaNoAnterior ? anterior : SaldoExtrato{};
    const auto le = [&](int r, int c) { return c < 0 ? Decimal() : decimalDe(ds.celula(r, c)); };
    for (size_t i = 0; i < linhasReais.size(); ++i) {
        const int r = linhasReais[i];
        // The synthetic opening row is skipped, so the opening balance is not counted a second
        // time; it enters only through iniciaNoAnterior.
        if (cId >= 0 && ds.textoCelula(r, cId) == IdContaSintetica)
            continue;
        if (cTipo4 >= 0 && ds.textoCelula(r, cTipo4) != u"C")
            continue;
        const QString tipo1 = ds.textoCelula(r, cTipo1);
        const bool credito = tipo1 == u"C";
        const bool debito = tipo1 == u"D";
        if (p.contaSoTipo1CD && !credito && !debito)
            continue;
        SaldoExtrato v{le(r, cValor), le(r, cFino), le(r, cBruto)};
        // A gold row is revalued at the running average price: running money over running fine, or
        // the row's MIL when either is zero. A running 10000 over a fine of 20 gives 500, so a row
        // with fine -2 gets valor -1000.
        if (media && ds.textoCelula(r, cTipo2) == u"O") {
            const Decimal preco = !corrente.valor.isZero() && !corrente.fino.isZero()
                                      ? corrente.valor.divide(corrente.fino, Casas::Trabalho)
                                      : le(r, cMil);
            v.valor = RoundABNT(v.fino * preco, Casas::Dinheiro);
            if (escrevePreco)
                escrevePreco(int(i), preco);
        }
        // In the signed mode values already carry their sign and are added to the running balance
        // as they are. A debit's negative value is subtracted from debitos, which keeps the debits
        // positive. A row that is neither C nor D goes to the debits only when soDebitoSubtrai is
        // false.
        if (p.valoresComSinal) {
            corrente.valor += v.valor;
            corrente.fino += v.fino;
            corrente.bruto += v.bruto;
            if (credito) {
                t.creditos.valor += v.valor;
                t.creditos.fino += v.fino;
                t.creditos.bruto += v.bruto;
            } else if (debito || !p.soDebitoSubtrai) {
                t.debitos.valor -= v.valor;
                t.debitos.fino -= v.fino;
                t.debitos.bruto -= v.bruto;
            }
        } else if (credito) {
            corrente.valor += v.valor;
            corrente.fino += v.fino;
            corrente.bruto += v.bruto;
            t.creditos.valor += v.valor;
            t.creditos.fino += v.fino;
            t.creditos.bruto += v.bruto;
        } else if (debito || !p.soDebitoSubtrai) {
            corrente.valor -= v.valor;
            corrente.fino -= v.fino;
            corrente.bruto -= v.bruto;
            t.debitos.valor += v.valor;
            t.debitos.fino += v.fino;
            t.debitos.bruto += v.bruto;
        }
        // Skipped rows get no callback, so the callback index i always names a counted row.
        if (escreve)
            escreve(int(i), corrente);
    }
    return t;
}

TotaisExtrato PercorreExtrato(MemDataSet& ds, const PoliticaExtrato& p, const SaldoExtrato& anterior,
                              bool todasLinhas, const QString& campoPrecoMedio) {
    // With todasLinhas every stored row is walked in storage order; otherwise the visible rows are
    // walked in their current order, each mapped to its stored row by real().
    std::vector<int> linhas(size_t(todasLinhas ? ds.totalRegistros() : ds.count()));
    for (size_t i = 0; i < linhas.size(); ++i)
        linhas[i] = todasLinhas ? int(i) : ds.real(int(i));
    const int cR = p.subtotalValor.isEmpty() ? -1 : ds.campoObrigatorio(p.subtotalValor);
    const int cF = p.subtotalFino.isEmpty() ? -1 : ds.campoObrigatorio(p.subtotalFino);
    const int cB = p.subtotalBruto.isEmpty() ? -1 : ds.campoObrigatorio(p.subtotalBruto);
    const int cP = campoPrecoMedio.isEmpty() ? -1 : ds.campoObrigatorio(campoPrecoMedio);
    EscrevePrecoMedioExtrato escrevePreco;
    if (cP >= 0)
        escrevePreco = [&](int i, const Decimal& preco) { ds.defineCelula(linhas[size_t(i)], cP, preco); };
    // fimCarga also runs when the walk throws, for example on non-numeric text, so every
    // inicioCarga is matched.
    ds.inicioCarga();
    try {
        const TotaisExtrato t = PercorreExtrato(ds, linhas, p, anterior, [&](int i, const SaldoExtrato& s) {
            const int r = linhas[size_t(i)];
            if (cR >= 0)
                ds.defineCelula(r, cR, s.valor);
            if (cF >= 0)
                ds.defineCelula(r, cF, s.fino);
            if (cB >= 0)
                ds.defineCelula(r, cB, s.bruto);
        }, escrevePreco);
        ds.fimCarga();
        return t;
    } catch (...) {
        ds.fimCarga();
        throw;
    }
}

int InsereSaldoAnterior(MemDataSet& ds, const SaldoExtrato& anterior, const QString& campoHistorico,
                        const QList<QPair<QString, db::Value>>& extras) {
    ds.inicioCarga();
    try {
        // The row is inserted at position 0, before every posting; fields the dataset lacks are
        // skipped by define.
        const int r = ds.insere(0);
        const auto define = [&](const QString& campo, const db::Value& v) {
            const int c = ds.indiceCampo(campo);
            if (c >= 0)
                ds.defineCelula(r, c, v);
        };
        define(QStringLiteral("CODIGO"), QStringLiteral("0"));
        define(QStringLiteral("IDCONTA"), IdContaSintetica);
        define(QStringLiteral("CODEMPRESA"), QStringLiteral("SA"));
        // TIPO1 follows the money sign only, so a zero balance reads "C". The extras are applied
        // last and can override any of these defaults.
        define(QStringLiteral("TIPO1"), anterior.valor.isNegative() ? QStringLiteral("D") : QStringLiteral("C"));
        define(QStringLiteral("TIPO2"), QStringLiteral("R"));
        define(QStringLiteral("TIPO3"), QStringLiteral("A"));
        define(QStringLiteral("TIPO4"), QStringLiteral("A"));
        define(campoHistorico, TextoSaldoAnterior);
        define(QStringLiteral("SUBTOTALR"), anterior.valor);
        for (const auto& e : extras)
            define(e.first, e.second);
        ds.fimCarga();
        return r;
    } catch (...) {
        ds.fimCarga();
        throw;
    }
}

TotaisExtrato PreencheSubtotaisRelatorio(RelatorioMemDataSet& rel, const PoliticaExtrato& p,
                                         const SaldoExtrato& anterior) {
    const int n = rel.rowCount();
    QVariantList r, f, b;
    // Rows that do not count print the running value as it stands before them.
    SaldoExtrato ultimo = p.iniciaNoAnterior ? anterior : SaldoExtrato{};
    // One slot per report row; a row the walk skips keeps its slot empty.
    std::vector<std::optional<SaldoExtrato>> porLinha{size_t(n)};
    const TotaisExtrato t = PercorreExtrato(rel.dados(), rel.linhasReais(), p, anterior,
                                            [&](int i, const SaldoExtrato& s) { porLinha[size_t(i)] = s; });
    // With an opening of 100 and rows counted as 150, skipped and 120, the column prints 150, 150
    // and 120. A skipped first row prints the opening, or 0 when iniciaNoAnterior is false.
    for (int i = 0; i < n; ++i) {
        if (porLinha[size_t(i)])
            ultimo = *porLinha[size_t(i)];
        r << QVariant::fromValue(ultimo.valor);
        f << QVariant::fromValue(ultimo.fino);
        b << QVariant::fromValue(ultimo.bruto);
    }
    if (!p.subtotalValor.isEmpty())
        rel.defineColuna(p.subtotalValor, r);
    if (!p.subtotalFino.isEmpty())
        rel.defineColuna(p.subtotalFino, f);
    if (!p.subtotalBruto.isEmpty())
        rel.defineColuna(p.subtotalBruto, b);
    return t;
}

void MostraSaldosExtrato(const TotaisExtrato& t, Decimal SaldoExtrato::*parte, const QString& mascara,
                         QLineEdit* anterior, QLineEdit* debitos, QLineEdit* creditos, QLineEdit* saldo) {
    // parte picks the same member (valor, fino or bruto) of each balance, so one call fills the
    // four boxes of one measure.
    anterior->setText(ptbr::formataMascara(t.anterior.*parte, mascara));
    debitos->setText(ptbr::formataMascara(t.debitos.*parte, mascara));
    creditos->setText(ptbr::formataMascara(t.creditos.*parte, mascara));
    saldo->setText(ptbr::formataMascara(t.atual().*parte, mascara));
}

std::optional<QVariant> VariavelSaldoExtrato(const QString& nome, const TotaisExtrato& t,
                                             Decimal SaldoExtrato::*parte, const QString& sufixo) {
    const SaldoExtrato atual = t.atual();
    const std::pair<const char*, const SaldoExtrato*> saldos[] = {
        {"SAnterior", &t.anterior}, {"Creditos", &t.creditos}, {"Debitos", &t.debitos}, {"SAtual", &atual}};
    // Names are compared case-insensitively as prefix plus suffix: with sufixo "R", "santeriorr"
    // matches SAnterior. Any other name answers nullopt, leaving it to the caller.
    for (const auto& [prefixo, saldo] : saldos)
        if (nome.compare(QString::fromLatin1(prefixo) + sufixo, Qt::CaseInsensitive) == 0)
            return QVariant::fromValue(saldo->*parte);
    return std::nullopt;
}
