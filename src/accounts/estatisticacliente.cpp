/*
 * Computes the daily money and fine-gold balance of one client, or of all clients together, over a
 * period, and fills the memory datasets of the statistics report. The call order matters.
 * BuscaLancamentos sets the opening balance in the result and copies the period's signed postings
 * with running subtotals. CalculaDias then uses those rows and that opening balance to build one
 * totals row per day, the accumulation, the days in debt, the averages and the interest.
 * PreencheRodape copies the result into the footer row, while PreencheCabecalho builds the header
 * row on its own. Each Estrutura function clears and redefines a dataset's fields, and the fill
 * functions call it only when the dataset has no fields yet.
 */
#include "accounts/estatisticacliente.h"

#include "core/formato.h"
#include "core/memdataset.h"
#include "core/somasconta.h"
#include "core/ufuncoes.h"

#include <QHash>
#include <stdexcept>

namespace {

// A Decimal cell is read as stored and an integer is widened; null or any other variant counts as
// 0.
Decimal numero(const db::Value& v) {
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return Decimal(static_cast<long long>(*i));
    return {};
}

// Every Decimal field gets precision 18, scale 2 and a two-decimal mask with thousands separators;
// tamanho matters only for text fields.
void campo(MemDataSet& ds, const char* nome, TipoCampo tipo, int tamanho = 0) {
    Campo c;
    c.nome = QString::fromLatin1(nome);
    c.tipo = tipo;
    c.tamanho = tamanho;
    if (tipo == TipoCampo::Decimal) {
        c.precisao = 18;
        c.escala = 2;
        c.mascara = QStringLiteral("#,##0.00");
    }
    ds.adicionaCampo(c);
}

// Builds the SQL of a signed column: a debit negated, a credit as it is, and any other TIPO1 or a
// null value as 0. A debit of VALOR 50 reads -50, so every sum downstream is a plain addition.
QString signed_(const char* coluna) {
    return QStringLiteral("coalesce(case a.tipo1 when 'D' then -a.%1 when 'C' then a.%1 end, 0)")
        .arg(QString::fromLatin1(coluna));
}

} // namespace

int EstatisticaCliente::DiasPeriodo(const QDate& inicio, const QDate& fim) {
    // Either date invalid, or an end before the start, throws, with the message built by
    // DiferencaDatas.
    if (!inicio.isValid() || !fim.isValid() || fim < inicio)
        throw std::invalid_argument(DiferencaDatas(fim.isValid() ? fim : QDate(1, 1, 1), inicio).toStdString());
    // Both ends count: 1 to 31 March gives daysTo 30, so 31 days.
    return int(inicio.daysTo(fim)) + 1;
}

void EstatisticaCliente::EstruturaLancamentos(MemDataSet& ds) {
    ds.limpaEstrutura();
    campo(ds, "CODEMPRESA", TipoCampo::Texto, 12);
    campo(ds, "DATA", TipoCampo::Data);
    campo(ds, "HISTORICO", TipoCampo::Texto, 100);
    campo(ds, "CODIGO", TipoCampo::Texto, 12);
    campo(ds, "NOME", TipoCampo::Texto, 100);
    campo(ds, "TIPO1", TipoCampo::Texto, 1);
    campo(ds, "TIPO2", TipoCampo::Texto, 1);
    campo(ds, "VALOR", TipoCampo::Decimal);
    campo(ds, "MIL", TipoCampo::Decimal);
    campo(ds, "FINO", TipoCampo::Decimal);
    campo(ds, "BRUTO", TipoCampo::Decimal);
    campo(ds, "TEOR", TipoCampo::Decimal);
    campo(ds, "USUARIO", TipoCampo::Texto, 20);
    campo(ds, "SUBTOTAL", TipoCampo::Decimal);
    campo(ds, "SUBTOTALF", TipoCampo::Decimal);
}

void EstatisticaCliente::EstruturaTotais(MemDataSet& ds) {
    ds.limpaEstrutura();
    campo(ds, "DATA", TipoCampo::Data);
    campo(ds, "REAL", TipoCampo::Decimal);
    campo(ds, "FINO", TipoCampo::Decimal);
    campo(ds, "SUBREAL", TipoCampo::Decimal);
    campo(ds, "SUBFINO", TipoCampo::Decimal);
    campo(ds, "DIA", TipoCampo::Inteiro);
    campo(ds, "DC", TipoCampo::Texto, 1);
    campo(ds, "SUBREALANT", TipoCampo::Decimal);
    campo(ds, "SUBFINOANT", TipoCampo::Decimal);
}

void EstatisticaCliente::EstruturaRodape(MemDataSet& ds) {
    ds.limpaEstrutura();
    for (const char* n : {"JUROSR", "JUROSF"})
        campo(ds, n, TipoCampo::Decimal);
    campo(ds, "DIASCALC", TipoCampo::Inteiro);
    for (const char* n : {"TAXA", "MEDIANEGATIVAR", "MEDIANEGATIVAF", "JUROSPERIODOR", "JUROSPERIODOF", "SALDOANTR",
                          "SALDOANTF", "SALDOACUMULADOR", "SALDOACUMULADOF"})
        campo(ds, n, TipoCampo::Decimal);
}

void EstatisticaCliente::BuscaLancamentos(db::Transaction& t, const FiltroEstatistica& f, MemDataSet& ds,
                                          ResultadoEstatistica& r, const Progresso& progresso) {
    if (f.codEmpresa.isEmpty())
        throw std::invalid_argument("Estatística sem empresa");
    // The period is checked before the transaction starts, so an invalid period throws without
    // touching the database.
    r.dias = DiasPeriodo(f.inicio, f.fim);
    if (!t.isActive())
        t.start();
    // A client made only of spaces reads as every client.
    const bool cliente = !f.cliente.trimmed().isEmpty();
    // The same conditions go into the period's query and, through the lambda below, into the
    // opening sums, so the opening balance and the running subtotals cover the same postings.
    const QString condicoes = QStringLiteral(" where a.idconta <> '0' and a.tipo3 = 'C'") +
                              (cliente ? QStringLiteral(" and a.codigo = :CLIENTE") : QString()) +
                              QStringLiteral(" and a.codempresa = :EMPRESA");
    {
        // Kind C, an id other than "0": a credit adds, a debit subtracts, any other row counts 0.
        const ListaSomas somas = cliente ? SomasContaAntes(t, f.codEmpresa, f.cliente.trimmed(), f.inicio)
                                         : SomasEmpresaAntes(t, f.codEmpresa, f.inicio);
        const TotalSoma s = SomaComSinal(
            somas, [](const ChaveSoma& k) { return SomaEm(k.tipo3, {"C"}) && !k.idContaZero; });
        r.saldoAnteriorReal = s.valor;
        r.saldoAnteriorFino = s.fino;
    }
    // Reports step 0 of 1 before the query; CalculaDias reports its own steps.
    if (progresso)
        progresso(QStringLiteral("Filtrando dados"), 0, 1);
    // The fixed structure is built once, and CopiaRegistros gets false, so the rows go into these
    // fields, including SUBTOTAL and SUBTOTALF, which the query does not return.
    if (ds.campoCount() == 0)
        EstruturaLancamentos(ds);
    db::Query q(t, QStringLiteral("select a.codempresa, a.data, coalesce(a.historico, :HISTPADRAO) as HISTORICO,"
                                  " a.codigo, a.tipo1, a.tipo2, a.tipo3, a.tipo4,"
                                  " %1 as VALOR, %2 as FINO, %3 as BRUTO,"
                                  " coalesce(a.mil, 0) as MIL, coalesce(a.teor, 0) as TEOR, p.NOME, u.USUARIO"
                                  " from conta a"
                                  " left outer join pessoas p on (p.codempresa = a.codempresa and p.codpessoa = a.codigo)"
                                  " left outer join usuario u on (u.codempresa = a.codempresa"
                                  " and u.codusuario = a.codusuario)")
                       .arg(signed_("valor"), signed_("fino"), signed_("bruto")) +
                       condicoes +
                       QStringLiteral(" and a.data >= :DATA1 and a.data <= :DATA2"
                                      " order by a.data asc, cast(a.idconta as integer) asc"));
    q.bind("HISTPADRAO", QStringLiteral("Histórico padrão")).bind("EMPRESA", f.codEmpresa);
    q.bind("DATA1", f.inicio).bind("DATA2", f.fim);
    // CLIENTE is bound only when its condition was added to the statement.
    if (cliente)
        q.bind("CLIENTE", f.cliente.trimmed());
    CopiaRegistros(ds, q, false);
    const int t1 = ds.campoObrigatorio(QStringLiteral("TIPO1"));
    const int v = ds.campoObrigatorio(QStringLiteral("VALOR"));
    const int fi = ds.campoObrigatorio(QStringLiteral("FINO"));
    const int st = ds.campoObrigatorio(QStringLiteral("SUBTOTAL"));
    const int stf = ds.campoObrigatorio(QStringLiteral("SUBTOTALF"));
    // Running balances start at the opening balance. With an opening of 100, a credit of 20 and
    // then a debit read as -50 give SUBTOTAL 120 and then 70. A row of another TIPO1 repeats the
    // previous subtotal.
    Decimal real = r.saldoAnteriorReal, fino = r.saldoAnteriorFino;
    ds.inicioCarga();
    for (int i = 0; i < ds.totalRegistros(); ++i) {
        const QString tipo = ds.textoCelula(i, t1);
        if (tipo == u"C" || tipo == u"D") {
            real += numero(ds.celula(i, v));
            fino += numero(ds.celula(i, fi));
        }
        ds.defineCelula(i, st, real);
        ds.defineCelula(i, stf, fino);
    }
    ds.fimCarga();
}

void EstatisticaCliente::CalculaDias(const MemDataSet& ds, const QDate& inicio, const QDate& fim, const Decimal& taxa,
                                     MemDataSet& totais, ResultadoEstatistica& r, const Progresso& progresso) {
    const int n = DiasPeriodo(inicio, fim);
    r.dias = n;
    // The day's sums, grouped once.
    struct Soma {
        Decimal real, fino;
    };
    // Sums are keyed by date; a row whose DATA is neither a date nor a datetime, such as null, is
    // skipped.
    QHash<QDate, Soma> porDia;
    // A dataset that was never filled leaves every day at zero, so each day still carries the
    // opening balance.
    if (ds.campoCount() > 0) {
        const int d = ds.campoObrigatorio(QStringLiteral("DATA"));
        const int v = ds.campoObrigatorio(QStringLiteral("VALOR"));
        const int fi = ds.campoObrigatorio(QStringLiteral("FINO"));
        porDia.reserve(n);
        for (int i = 0; i < ds.totalRegistros(); ++i) {
            const db::Value& dv = ds.celula(i, d);
            QDate dia;
            if (const auto* x = std::get_if<QDate>(&dv))
                dia = *x;
            else if (const auto* y = std::get_if<QDateTime>(&dv))
                dia = y->date();
            if (!dia.isValid())
                continue;
            Soma& s = porDia[dia];
            s.real += numero(ds.celula(i, v));
            s.fino += numero(ds.celula(i, fi));
        }
    }
    if (totais.campoCount() == 0)
        EstruturaTotais(totais);
    const int cData = totais.campoObrigatorio(QStringLiteral("DATA"));
    const int cReal = totais.campoObrigatorio(QStringLiteral("REAL"));
    const int cFino = totais.campoObrigatorio(QStringLiteral("FINO"));
    const int cSubReal = totais.campoObrigatorio(QStringLiteral("SUBREAL"));
    const int cSubFino = totais.campoObrigatorio(QStringLiteral("SUBFINO"));
    const int cDia = totais.campoObrigatorio(QStringLiteral("DIA"));
    const int cDc = totais.campoObrigatorio(QStringLiteral("DC"));
    const int cAntReal = totais.campoObrigatorio(QStringLiteral("SUBREALANT"));
    const int cAntFino = totais.campoObrigatorio(QStringLiteral("SUBFINOANT"));
    totais.inicioCarga();
    totais.limpa();
    r.acumuladoReal = r.acumuladoFino = Decimal();
    r.diasDevedor = 0;
    Decimal real = r.saldoAnteriorReal, fino = r.saldoAnteriorFino;
    for (int i = 0; i < n; ++i) {
        const QDate dia = inicio.addDays(i);
        if (progresso)
            progresso(QStringLiteral("Calculando dia : ") + ptbr::formataData(dia), i + 1, n);
        // A day with no postings gets zero sums from value(), so it still gets a row that carries
        // the balance forward.
        const Soma s = porDia.value(dia);
        // The balance before the day's postings is kept for SUBREALANT and SUBFINOANT.
        const Decimal antReal = real, antFino = fino;
        real += s.real;
        fino += s.fino;
        const int l = totais.acrescenta();
        totais.defineCelula(l, cData, dia);
        totais.defineCelula(l, cDia, qint64(i + 1));
        totais.defineCelula(l, cReal, s.real);
        totais.defineCelula(l, cFino, s.fino);
        totais.defineCelula(l, cSubReal, real);
        totais.defineCelula(l, cSubFino, fino);
        totais.defineCelula(l, cAntReal, antReal);
        totais.defineCelula(l, cAntFino, antFino);
        // DC follows the money balance only: negative gives "D", zero gives empty, positive gives
        // "C".
        totais.defineCelula(l, cDc, real.isNegative() ? QStringLiteral("D") : real.isZero() ? QString() : QStringLiteral("C"));
        // Each day's closing balance is added whatever its sign, so balances of -100, -100 and 50
        // accumulate to -150.
        r.acumuladoReal += real;
        r.acumuladoFino += fino;
        // Only a negative money balance counts a day in debt; the fine balance is not checked.
        if (real.isNegative())
            ++r.diasDevedor;
    }
    totais.fimCarga();
    if (progresso)
        progresso(QStringLiteral("Calculando média"), n, n);
    // These are reset so that a reused result holds no values from an earlier call when the
    // accumulation is zero.
    r.mediaReal = r.mediaFino = r.jurosReal = r.jurosFino = Decimal();
    // When the money accumulation is zero, the fine average and fine interest also stay zero, even
    // if the fine accumulation is not.
    if (!r.acumuladoReal.isZero()) {
        r.mediaReal = r.acumuladoReal.divide(Decimal(n), 2);
        r.mediaFino = r.acumuladoFino.divide(Decimal(n), 2);
        // For example, a rate of 2 on -150 accumulated over 3 days gives an average of -150 / 3 =
        // -50.00 and interest of 2 x -150 / 3000 = -0.10, whatever N is.
        const Decimal base(3000); // percent (100) x days of a month (30)
        r.jurosReal = (taxa * r.acumuladoReal).divide(base, 2);
        r.jurosFino = (taxa * r.acumuladoFino).divide(base, 2);
    }
}

void EstatisticaCliente::PreencheRodape(MemDataSet& rodape, const ResultadoEstatistica& r, const Decimal& taxa) {
    if (rodape.campoCount() == 0)
        EstruturaRodape(rodape);
    // The footer is cleared and gets exactly one row. JUROS and JUROSPERIODO receive the same
    // values, and DIASCALC receives the days in debt, not the period's length.
    rodape.limpa();
    const int l = rodape.acrescenta();
    const auto poe = [&](const char* n, const db::Value& v) { rodape.defineValor(l, QString::fromLatin1(n), v); };
    poe("SALDOANTR", r.saldoAnteriorReal);
    poe("SALDOANTF", r.saldoAnteriorFino);
    poe("MEDIANEGATIVAR", r.mediaReal);
    poe("MEDIANEGATIVAF", r.mediaFino);
    poe("SALDOACUMULADOR", r.acumuladoReal);
    poe("SALDOACUMULADOF", r.acumuladoFino);
    poe("JUROSR", r.jurosReal);
    poe("JUROSF", r.jurosFino);
    poe("JUROSPERIODOR", r.jurosReal);
    poe("JUROSPERIODOF", r.jurosFino);
    poe("TAXA", taxa);
    poe("DIASCALC", qint64(r.diasDevedor));
}

void EstatisticaCliente::PreencheCabecalho(db::Transaction& t, MemDataSet& ds, const QString& codEmpresa,
                                           const QString& cliente, const QString& nome, const QDate& inicio,
                                           const QDate& fim, const QString& usuario, bool sintetico) {
    // The header structure is defined once; later calls keep it and only replace the single row.
    if (ds.campoCount() == 0) {
        campo(ds, "NOME", TipoCampo::Texto, 100);
        campo(ds, "CODIGO", TipoCampo::Texto, 12);
        campo(ds, "DESCRICAO", TipoCampo::Texto, 100);
        campo(ds, "DATA1", TipoCampo::Data);
        campo(ds, "DATA2", TipoCampo::Data);
        for (int i = 1; i <= 17; ++i) {
            const QByteArray n = "TEXTO" + QByteArray::number(i);
            campo(ds, n.constData(), TipoCampo::Texto, 100);
        }
    }
    ds.limpa();
    QString endereco, bairro, cidade, estado;
    if (!t.isActive())
        t.start();
    {
        db::Query q(t, QStringLiteral("select endereco, bairro, cidade, estado from pessoas"
                                      " where codpessoa = :COD and codempresa = :EMPRESA"));
        q.bind("COD", cliente).bind("EMPRESA", codEmpresa);
        q.execute();
        // A client not found in PESSOAS for the company leaves the address parts empty instead of
        // failing; each part that is found is trimmed.
        if (q.next()) {
            endereco = db::textoDe(q.value(0)).trimmed();
            bairro = db::textoDe(q.value(1)).trimmed();
            cidade = db::textoDe(q.value(2)).trimmed();
            estado = db::textoDe(q.value(3)).trimmed();
        }
        q.close();
    }
    const int l = ds.acrescenta();
    const auto poe = [&](const char* n, const db::Value& v) { ds.defineValor(l, QString::fromLatin1(n), v); };
    poe("CODIGO", cliente);
    poe("DESCRICAO", nome);
    poe("TEXTO1", QStringLiteral("Cliente:"));
    poe("TEXTO4", QStringLiteral(" - "));
    poe("TEXTO5", QStringLiteral("Endereco:"));
    poe("TEXTO7", endereco);
    poe("TEXTO8", bairro);
    poe("TEXTO9", cidade);
    poe("TEXTO10", bairro);
    poe("TEXTO15", estado);
    poe("TEXTO11", QStringLiteral("Cidade:"));
    poe("TEXTO12", QStringLiteral("Bairro:"));
    poe("TEXTO13", QStringLiteral("UF:"));
    poe("DATA1", inicio);
    poe("TEXTO2", QStringLiteral("Data Inicial:"));
    poe("DATA2", fim);
    poe("TEXTO3", QStringLiteral("Data Final:"));
    poe("TEXTO14", QStringLiteral("Usuario:"));
    poe("TEXTO6", usuario);
    // sintetico selects only the title text; every other cell is the same for both models.
    poe("TEXTO16", sintetico ? QStringLiteral("Estatistica de cliente Sintetica")
                             : QStringLiteral("Estatistica de cliente Analitica"));
}
