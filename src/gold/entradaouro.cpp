/*
 * Builds and fills the two in-memory grids of the gold entry screen and reprices chosen rows.
 * BuscaEntradaOuro::busca creates the grid structures when empty, loads the client's postings
 * through SqlFicha, inserts the opening balance row and runs CalculaFicha. When a linked account
 * is given, it loads that account's money rows into the delivery grid, can log that query to a
 * file and runs CalculaTravamento, which reads the valorFino that CalculaFicha left in the panels.
 * Reprecifica picks rows with LinhasRepreco and passes them to ServicosConta, committing with
 * retention on the caller's transaction.
 */
#include "gold/entradaouro.h"

#include "core/memdataset.h"
#include "core/mensagens.h"
#include "core/ufuncoes.h"
#include "shell/trataexcecao.h"
#include "core/servicosconta.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

// Field builders for the grids: the label repeats the name, and text fields carry a length.
Campo texto(const char* nome, int tamanho) {
    Campo c;
    c.nome = QString::fromLatin1(nome);
    c.rotulo = c.nome;
    c.tipo = TipoCampo::Texto;
    c.tamanho = tamanho;
    return c;
}

// Decimal fields hold 18 digits at the given scale, 2 unless stated, with a two-place thousands
// mask; EstruturaFicha overrides the mask for TEOR.
Campo numero(const char* nome, int escala = 2) {
    Campo c;
    c.nome = QString::fromLatin1(nome);
    c.rotulo = c.nome;
    c.tipo = TipoCampo::Decimal;
    c.precisao = 18;
    c.escala = escala;
    c.mascara = QStringLiteral("#,##0.00");
    return c;
}

Campo data(const char* nome) {
    Campo c;
    c.nome = QString::fromLatin1(nome);
    c.rotulo = c.nome;
    c.tipo = TipoCampo::Data;
    return c;
}

// A cell may hold a Decimal or a 64-bit integer; anything else, null included, reads as zero, so
// the sums below never stop on empty cells.
Decimal decimalCelula(const db::Value& v) {
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return Decimal(static_cast<long long>(*i));
    return {};
}

// a / b x 100 at the working scale; 0 when either is 0.
Decimal percentual(const Decimal& a, const Decimal& b) {
    if (a.isZero() || b.isZero())
        return {};
    // Worked: a 5 and b 20 give 500 / 20 = 25 at the working scale.
    return (a * Decimal(100)).divide(b, Casas::Trabalho);
}

// Mark field name; LinhasRepreco reads S in it as a marked row.
const QString Sel = QStringLiteral("SEL");

} // namespace

namespace EntradaOuro {

void EstruturaFicha(MemDataSet& ds) {
    // The structure is cleared first, so a second call rebuilds the same fields instead of adding
    // copies.
    ds.limpaEstrutura();
    for (const Campo& c : {texto("CODEMPRESA", 12), texto("CODIGO", 12), texto("IDCONTA", 12), texto("SEL", 1),
                           texto("TIPO1", 1), texto("TIPO2", 1), texto("TIPO3", 1), texto("TIPO4", 1),
                           numero("VALOR"), numero("MIL", Casas::Trabalho), numero("FINO"), numero("CREDITO"),
                           numero("DEBITO"), numero("BRUTO"), numero("TEOR", 4), texto("NOME", 200), data("DATA"),
                           texto("HISTORICO", 200), texto("ESTORNADO", 1), texto("USUARIO", 100),
                           texto("OPERACAO", 1), texto("LOOKTIPO4", 5), texto("LOOKOPERACAO", 5),
                           numero("SUBTOTALGERALR"), numero("SUBTOTALGERALF"), numero("PRECOFECHADO"),
                           numero("PRECOFECHAMENTO"), texto("DEBITO_IDCONTA", 12), texto("CREDITO_IDCONTA", 12),
                           numero("MILLANC")})
        ds.adicionaCampo(c);
    // TEOR keeps four places but shows a three-decimal mask; SEL then becomes the grid's mark
    // field.
    ds.defineMascara(ds.campoObrigatorio(QStringLiteral("TEOR")), QStringLiteral(",0.000"));
    ds.defineMarca(Sel);
}

void EstruturaEntrega(MemDataSet& ds) {
    // Delivery grid of the linked account; CalculaTravamento fills its CREDITO, DEBITO, VALOR2 and
    // subtotal columns, which the query does not return.
    ds.limpaEstrutura();
    for (const Campo& c :
         {texto("CODEMPRESA", 12), data("DATA"), texto("HISTORICO", 200), texto("CODIGO", 12), texto("TIPO1", 1),
          texto("TIPO2", 1), texto("TIPO3", 1), texto("TIPO4", 1), numero("VALOR"), numero("MIL"), numero("BRUTO"),
          numero("FINO"), numero("TEOR", 4), texto("NOME", 200), texto("USUARIO", 100), numero("SUBTOTAL"),
          numero("SUBTOTALF"), numero("SUBTOTALGERALR"), numero("SUBTOTALGERALF"), texto("IDCONTA", 12),
          numero("CREDITO"), numero("DEBITO"), numero("VALOR2"), texto("CODUSUARIOAPAGOU", 20),
          data("DATAAPAGOU"), texto("HORARIOAPAGOU", 8)})
        ds.adicionaCampo(c);
}

QString SqlFicha(bool soDinheiro) {
    // Repeated for VALOR, FINO and BRUTO: debit rows come back negative and nulls as 0, so later
    // sums add signed values directly.
    const QString sinal =
        QStringLiteral("case when a.tipo1 = 'D' then -coalesce(a.%1, 0) else coalesce(a.%1, 0) end as %1");
    // Rows are ordered by date, then by the id as a number, so id 10 follows 9 within a day; a
    // missing history reads as a fixed default text.
    return QStringLiteral(
               "select a.codempresa, a.idconta, a.data,"
               " cast(coalesce(a.historico, 'HISTÓRICO PADRÃO') as varchar(200)) as historico, a.codigo,"
               " a.tipo1, a.tipo2, a.tipo3, a.tipo4, a.precofechamento, %1, %2, %3, a.estornado, a.operacao,"
               " coalesce(a.mil, 0) as mil, coalesce(a.mil, 0) as millanc, coalesce(a.teor, 0) as teor,"
               " cast(case when a.tipo4 = 'C' then 'SIM' else 'NÃO' end as varchar(5)) as looktipo4,"
               " cast(case a.operacao when 'R' then 'RMA' when 'F' then 'FCH' else 'LCT' end as varchar(5))"
               " as lookoperacao, a.debito_idconta, a.credito_idconta,"
               " p.nome as nome, u.usuario as usuario"
               " from conta a"
               " left join pessoas p on p.codempresa = a.codempresa and p.codpessoa = a.codigo"
               " left join usuario u on u.codempresa = a.codempresa and u.codusuario = a.codusuario"
               " where a.codempresa = :CODEMPRESA and a.codigo = :CODIGO"
               " and a.data >= :DATAINI and a.data <= :DATAFIM%4"
               " order by a.data, cast(a.idconta as integer)")
        .arg(sinal.arg(u"valor"), sinal.arg(u"fino"), sinal.arg(u"bruto"),
             soDinheiro ? QStringLiteral(" and a.tipo2 || '' = 'R'") : QString());
}

PaineisEntradaOuro CalculaFicha(MemDataSet& ficha, const SaldoExtrato& anterior, bool mediaFino) {
    const int cSel = ficha.campoObrigatorio(Sel);
    const int cT1 = ficha.campoObrigatorio(QStringLiteral("TIPO1"));
    const int cT2 = ficha.campoObrigatorio(QStringLiteral("TIPO2"));
    const int cValor = ficha.campoObrigatorio(QStringLiteral("VALOR"));
    const int cFino = ficha.campoObrigatorio(QStringLiteral("FINO"));
    const int cCred = ficha.campoObrigatorio(QStringLiteral("CREDITO"));
    const int cDeb = ficha.campoObrigatorio(QStringLiteral("DEBITO"));
    const int cMilLanc = ficha.campoObrigatorio(QStringLiteral("MILLANC"));
    const int cSubR = ficha.campoObrigatorio(QStringLiteral("SUBTOTALGERALR"));
    const int cId = ficha.campoObrigatorio(QStringLiteral("IDCONTA"));

    PaineisEntradaOuro p;
    p.saldoAnteriorFino = anterior.fino;
    p.saldoAnteriorValor = anterior.valor;
    p.saldoFichaAnterior = anterior.valor;
    // Load mode is always closed, also when a cell write throws, before the exception goes on.
    ficha.inicioCarga();
    try {
        for (int r = 0; r < ficha.totalRegistros(); ++r) {
            // Every row is unmarked, the opening balance row included; that row then skips the
            // rest of the loop.
            ficha.defineCelula(r, cSel, QStringLiteral("N"));
            if (ficha.textoCelula(r, cId) == IdContaSintetica)
                continue;
            const QString t1 = ficha.textoCelula(r, cT1);
            const Decimal fino = decimalCelula(ficha.celula(r, cFino));
            // The signed fino goes to CREDITO or DEBITO by side, so debit cells hold negative
            // amounts; rows of any other side get neither.
            if (t1 == u"C")
                ficha.defineCelula(r, cCred, fino);
            else if (t1 == u"D")
                ficha.defineCelula(r, cDeb, fino);
            const Decimal mil = decimalCelula(ficha.celula(r, cMilLanc));
            // Only money rows add their signed VALOR to valorGasto, and the last money debit sets
            // the price paid; ultimoMil follows the last non-opening row of any kind.
            if (ficha.textoCelula(r, cT2) == u"R") {
                p.valorGasto += decimalCelula(ficha.celula(r, cValor));
                if (t1 == u"D")
                    p.ultimoPrecoPago = mil;
            }
            p.ultimoMil = mil;
        }
        ficha.fimCarga();
    } catch (...) {
        ficha.fimCarga();
        throw;
    }

    // Policy for PercorreExtrato: every TIPO4 counts, values are signed, bruto is totalled, and
    // running totals go to SUBTOTALGERALR and SUBTOTALGERALF; the MIL column is passed only with
    // mediaFino.
    PoliticaExtrato pol;
    pol.contaSoTipo4C = false;
    pol.soDebitoSubtrai = true;
    pol.valoresComSinal = true;
    pol.comBruto = true;
    pol.valorOuroPeloPrecoMedio = mediaFino;
    pol.subtotalValor = QStringLiteral("SUBTOTALGERALR");
    pol.subtotalFino = QStringLiteral("SUBTOTALGERALF");
    const TotaisExtrato t =
        PercorreExtrato(ficha, pol, anterior, true, mediaFino ? QStringLiteral("MIL") : QString());

    p.creditos = t.creditos.fino;
    // The debit total's sign is flipped before it is added to the credits to give the period
    // balance.
    p.debitos = -t.debitos.fino;
    p.saldoPeriodo = p.creditos + p.debitos;
    p.saldoGeral = p.saldoPeriodo + p.saldoAnteriorFino;
    p.bruto = t.creditos.bruto - t.debitos.bruto;
    // Worked: credits 10 on bruto 12,5 give a mean teor of 80; a period balance of 2 on those
    // credits gives 20 percent.
    p.teorMedio = percentual(p.creditos, p.bruto);
    p.percentualLucro = percentual(p.saldoPeriodo, p.creditos);
    // Every row but the opening one counts, so the last stored row holds the final running money.
    const int ultima = ficha.totalRegistros() - 1;
    // With no rows at all the previous money value stands. When a money debit had a positive
    // price, the value becomes general balance times that price at money places: balance 3 at
    // price 300 gives 900,00.
    p.valorFino = ultima >= 0 ? decimalCelula(ficha.celula(ultima, cSubR)) : anterior.valor;
    if (p.ultimoPrecoPago > Decimal())
        p.valorFino = RoundABNT(p.saldoGeral * p.ultimoPrecoPago, Casas::Dinheiro);
    return p;
}

void CalculaTravamento(MemDataSet& entrega, const QString& tipoPessoa, const Decimal& anterior,
                       PaineisEntradaOuro& p) {
    const int cT1 = entrega.campoObrigatorio(QStringLiteral("TIPO1"));
    const int cT2 = entrega.campoObrigatorio(QStringLiteral("TIPO2"));
    const int cValor = entrega.campoObrigatorio(QStringLiteral("VALOR"));
    const int cMil = entrega.campoObrigatorio(QStringLiteral("MIL"));
    const int cCred = entrega.campoObrigatorio(QStringLiteral("CREDITO"));
    const int cDeb = entrega.campoObrigatorio(QStringLiteral("DEBITO"));
    const int cValor2 = entrega.campoObrigatorio(QStringLiteral("VALOR2"));
    const int cSub = entrega.campoObrigatorio(QStringLiteral("SUBTOTAL"));
    const int cSubF = entrega.campoObrigatorio(QStringLiteral("SUBTOTALF"));
    const int cGeralR = entrega.campoObrigatorio(QStringLiteral("SUBTOTALGERALR"));
    const int cGeralF = entrega.campoObrigatorio(QStringLiteral("SUBTOTALGERALF"));
    // Only tipo G counts as a gold client, which swaps which side is closed and which is
    // delivered.
    const bool clienteOuro = tipoPessoa == u"G";

    // The delivered amount starts from the linked account's previous money balance.
    Decimal entregue = anterior;
    Decimal fechado;
    Decimal periodo;
    const Decimal zero;
    entrega.inicioCarga();
    try {
        for (int r = 0; r < entrega.totalRegistros(); ++r) {
            const Decimal v = decimalCelula(entrega.celula(r, cValor));
            const QString t1 = entrega.textoCelula(r, cT1);
            const bool credito = t1 == u"C";
            const bool debito = t1 == u"D";
            if (credito)
                entrega.defineCelula(r, cCred, v);
            else if (debito)
                entrega.defineCelula(r, cDeb, v);
            entrega.defineCelula(r, cValor2, v);
            // Non-money rows lose their MIL; the per-row and fine subtotals are zeroed, and
            // SUBTOTALGERALR takes the running sum of VALOR from zero, without the previous
            // balance.
            if (entrega.textoCelula(r, cT2) != u"R")
                entrega.defineCelula(r, cMil, zero);
            entrega.defineCelula(r, cSub, zero);
            entrega.defineCelula(r, cSubF, zero);
            periodo += v;
            entrega.defineCelula(r, cGeralR, periodo);
            entrega.defineCelula(r, cGeralF, zero);
            // Gold client: credits are closed and debits delivered; any other: debits closed and
            // credits delivered; rows of neither side only enter the period sum. Worked, non-gold,
            // previous 0, rows D -100 and C 40: closed -100 turns into 100, delivered 40,
            // remaining 60.
            if (credito == clienteOuro && (credito || debito))
                fechado += v;
            else if (credito || debito)
                entregue += v;
        }
        entrega.fimCarga();
    } catch (...) {
        entrega.fimCarga();
        throw;
    }
    p.travamento = true;
    p.saldoFichaAnterior = anterior;
    p.saldoFichaPeriodo = periodo;
    p.saldoFichaGeral = anterior + periodo;
    // Only the side that comes out negative is made positive: delivered for a gold client, closed
    // otherwise.
    if (clienteOuro)
        entregue = entregue.abs();
    else
        fechado = fechado.abs();
    p.valorFechado = fechado;
    p.valorEntregue = entregue;
    p.valorRestante = fechado - entregue;
    // Uses the valorFino set by CalculaFicha, so that must run first on the same panels.
    p.resumoFicha = p.valorFino + p.saldoFichaGeral;
}

// Checks run in order and only the first failure is returned, with the name of the field to focus;
// an empty result lets the search go on.
RecusaBusca Recusa(const QString& codigo, const QDate& inicio, const QDate& fim, bool contaRestrita) {
    if (codigo.trimmed().isEmpty())
        return {QStringLiteral("Cliente não selecionado para a pesquisa !"), QStringLiteral("ecod")};
    if (!inicio.isValid())
        return {QStringLiteral("Data inicial para a pesquisa não selecionada !"), QStringLiteral("dtinicio")};
    if (!fim.isValid())
        return {QStringLiteral("Data final para a pesquisa não selecionada !"), QStringLiteral("dtfinal")};
    if (contaRestrita)
        return {QStringLiteral("Conta restrita para esse usuário !"), QStringLiteral("ecod")};
    return {};
}

QString TextoSqlLog(const QString& sql, const ParametrosSQL& params) {
    QString texto = sql + QStringLiteral("\r\n");
    for (const auto& par : params) {
        QString v;
        // Dates are written as yyyy-MM-dd, nulls as NULL and anything else through db::textoDe,
        // one CRLF line per parameter, as in :CODIGO = 12.
        if (const auto* d = std::get_if<QDate>(&par.second))
            v = d->toString(QStringLiteral("yyyy-MM-dd"));
        else
            v = db::isNull(par.second) ? QStringLiteral("NULL") : db::textoDe(par.second);
        texto += QStringLiteral(":%1 = %2\r\n").arg(par.first, v);
    }
    return texto;
}

QString ArquivoSqlLog(const QString& pasta, const QDateTime& momento) {
    // The folder text is used as given, followed directly by an underscore, the moment to the
    // millisecond and a fixed suffix.
    return pasta + QStringLiteral("_") + momento.toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
           QStringLiteral("_SqlEntradaOuro.txt");
}

void LinhasRepreco(const MemDataSet& ficha, int linhaAtual, Replicar escopo, MemDataSet& destino) {
    destino.limpaEstrutura();
    for (const Campo& c : {texto("IDCONTA", 12), texto("HISTORICO", 200), texto("OPERACAO", 1), texto("TIPO2", 1),
                           texto("DEBITO_IDCONTA", 12), texto("CREDITO_IDCONTA", 12), numero("VALOR"),
                           numero("FINO"), numero("MIL"), numero("PRECOFECHAMENTO"), texto("SEL", 1)})
        destino.adicionaCampo(c);

    std::vector<int> linhas;
    const int cSel = ficha.campoObrigatorio(Sel);
    if (escopo != Replicar::Selecionado)
        for (int i = 0; i < ficha.count(); ++i)
            if (escopo == Replicar::Todos || ficha.texto(i, cSel) == u"S")
                linhas.push_back(i);
    // The current row is used alone for Selecionado, and as the fallback when Marcados finds no
    // mark; an out-of-range current row adds nothing.
    if (escopo == Replicar::Selecionado || (escopo == Replicar::Marcados && linhas.empty()))
        if (linhaAtual >= 0 && linhaAtual < ficha.count())
            linhas.push_back(linhaAtual);

    destino.inicioCarga();
    try {
        for (const int i : linhas) {
            // Each view position is mapped to its stored row before any cell is read, and
            // synthetic rows are skipped.
            const int r = ficha.real(i);
            if (LinhaSintetica(ficha, r))
                continue;
            const int d = destino.acrescenta();
            const auto copia = [&](const char* campo, const db::Value& v) {
                destino.defineCelula(d, destino.campoObrigatorio(QString::fromLatin1(campo)), v);
            };
            const auto valor = [&](const char* campo) {
                return ficha.celula(r, ficha.campoObrigatorio(QString::fromLatin1(campo)));
            };
            for (const char* c : {"IDCONTA", "HISTORICO", "OPERACAO", "TIPO2", "DEBITO_IDCONTA", "CREDITO_IDCONTA", "SEL"})
                copia(c, valor(c));
            // VALOR and FINO are copied as absolute values, undoing the debit sign the query
            // applied; MIL comes from MILLANC, the posting's mil as loaded.
            copia("VALOR", decimalCelula(valor("VALOR")).abs());
            copia("FINO", decimalCelula(valor("FINO")).abs());
            copia("MIL", decimalCelula(valor("MILLANC")));
            copia("PRECOFECHAMENTO", decimalCelula(valor("PRECOFECHAMENTO")));
        }
        destino.fimCarga();
    } catch (...) {
        destino.fimCarga();
        throw;
    }
}

bool Reprecifica(ServicosConta& servicos, db::Transaction& t, Mensagens& msg, const MemDataSet& ficha,
                 int linhaAtual, Replicar escopo, const Decimal& preco, const Decimal& precoFechamento) {
    MemDataSet linhas;
    LinhasRepreco(ficha, linhaAtual, escopo, linhas);
    // An empty selection returns success without touching the transaction.
    if (linhas.totalRegistros() == 0)
        return true;
    try {
        servicos.AtualizaFechamentos(linhas, preco, precoFechamento);
        // Committed with retention so the caller's transaction stays open.
        t.commitRetaining();
        return true;
    } catch (const std::exception& e) {
        if (t.isActive())
            t.rollbackRetaining();
        if (ConexaoBancoPerdida(e))
            throw; // for the reconnection: what was typed stays
        msg.mostra(Mensagens::Icone::Atencao, TextoComUsuario(TextoExcecao(e)), QStringLiteral("Erro salvando dados"));
        return false;
    }
}

} // namespace EntradaOuro

PaineisEntradaOuro BuscaEntradaOuro::busca(db::Transaction& t, MemDataSet& ficha, MemDataSet& entrega,
                                           const ParametrosEntradaOuro& p) {
    // Structures are built only on first use, when the grid has no fields.
    if (ficha.campoCount() == 0)
        EntradaOuro::EstruturaFicha(ficha);
    if (entrega.campoCount() == 0)
        EntradaOuro::EstruturaEntrega(entrega);
    // Cleared up front so a search without a linked account, or a failed one, leaves no earlier
    // log text.
    ultimoSqlLog.clear();
    if (!t.isActive())
        t.start();
    try {
        // Any filter is removed before reloading.
        ficha.removeFiltro();
        const auto consulta = [&](const QString& codigo, bool soDinheiro, MemDataSet& destino) {
            const QString sql = EntradaOuro::SqlFicha(soDinheiro);
            const ParametrosSQL params{{QStringLiteral("CODEMPRESA"), p.codEmpresa},
                                       {QStringLiteral("CODIGO"), codigo},
                                       {QStringLiteral("DATAINI"), p.inicio},
                                       {QStringLiteral("DATAFIM"), p.fim}};
            db::Query q(t, sql);
            for (const auto& par : params)
                q.bind(par.first, par.second);
            CopiaRegistros(destino, q);
            // Returns the query's log text; only the linked account's text is kept.
            return EntradaOuro::TextoSqlLog(sql, params);
        };
        consulta(p.codigo, false, ficha);
        FiltroExtrato f;
        f.codEmpresa = p.codEmpresa;
        f.codigo = p.codigo;
        const SaldoExtrato anterior = SaldoAnteriorExtrato(t, f, p.inicio);
        // The opening balance row is added after loading, on the side given by the sign of its
        // fine, unmarked and carrying the previous totals as its running values.
        InsereSaldoAnterior(ficha, anterior, QStringLiteral("HISTORICO"),
                            {{QStringLiteral("TIPO1"), anterior.fino.isNegative() ? QStringLiteral("D")
                                                                                    : QStringLiteral("C")},
                             {QStringLiteral("TIPO2"), QStringLiteral("O")},
                             {QStringLiteral("SEL"), QStringLiteral("N")},
                             {QStringLiteral("SUBTOTALGERALR"), anterior.valor},
                             {QStringLiteral("SUBTOTALGERALF"), anterior.fino},
                             {QStringLiteral("LOOKTIPO4"), QStringLiteral("SDA")},
                             {QStringLiteral("LOOKOPERACAO"), QStringLiteral("SDA")}});
        // Only the previous money and fine values are passed on; the third member is left default.
        PaineisEntradaOuro pn = EntradaOuro::CalculaFicha(ficha, {anterior.valor, anterior.fino, {}}, p.mediaFino);

        const QString vinculada = p.contaVinculada.trimmed();
        if (!vinculada.isEmpty()) {
            if (antesVinculada)
                antesVinculada();
            ultimoSqlLog = consulta(vinculada, true, entrega);
            if (!pastaSqlLog.isEmpty()) {
                QDir().mkpath(pastaSqlLog);
                // Written through QSaveFile, so the file appears only on commit; open or commit
                // failures only warn and the search goes on.
                QSaveFile arq(EntradaOuro::ArquivoSqlLog(pastaSqlLog, relogio()));
                if (arq.open(QIODevice::WriteOnly)) {
                    arq.write(ultimoSqlLog.toUtf8());
                    if (!arq.commit())
                        qWarning("SqlEntradaOuro: %s", qPrintable(arq.errorString()));
                } else {
                    qWarning("SqlEntradaOuro: %s", qPrintable(arq.errorString()));
                }
            }
            FiltroExtrato fv;
            fv.codEmpresa = p.codEmpresa;
            fv.codigo = vinculada;
            fv.tipo2 = {QStringLiteral("R")};
            // The linked account's previous balance counts money rows only, matching its
            // money-only query.
            const Decimal anteriorFicha = SaldoAnteriorExtrato(t, fv, p.inicio).valor;
            EntradaOuro::CalculaTravamento(entrega, p.tipoPessoa, anteriorFicha, pn);
            // The last delivery row's MIL replaces ultimoMil; non-money rows were zeroed there, so
            // it can be 0.
            if (entrega.totalRegistros() > 0)
                pn.ultimoMil = decimalCelula(
                    entrega.celula(entrega.totalRegistros() - 1, entrega.campoObrigatorio(QStringLiteral("MIL"))));
        } else {
            entrega.limpa();
        }
        t.commitRetaining();
        return pn;
    } catch (...) {
        // On any error the retained transaction is rolled back and both grids are emptied before
        // the exception goes on.
        if (t.isActive())
            t.rollbackRetaining();
        ficha.limpa();
        entrega.limpa();
        throw;
    }
}
