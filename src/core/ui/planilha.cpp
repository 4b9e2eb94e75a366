/*
 * Turns a page's loaded rows into a spreadsheet model and writes that model as an xlsx workbook,
 * an OpenDocument ods file or an HTML table. ColunasPlanilha picks the columns: a fixed layout for
 * some origins, otherwise the grid's visible columns in on-screen order, with pixel widths turned
 * into millimetres. MontaPlanilha then fills a Planilha with a title row, a header row, the data
 * rows, running-balance formulas and the footers and summaries of each origin, and one of the
 * Grava writers renders it. Every formula cell carries both its formula text, with ';' between
 * arguments, and the value computed here, so a reader that does not recalculate still shows the
 * right numbers. The three writers follow the same merge rules and the four style bits of
 * CelulaPlanilha, and each throws ErroPlanilha on failure.
 */
#include "core/ui/planilha.h"

#include "core/formato.h"
#include "core/ui/gradedados.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>
#include <zip.h>

// ---- The model

int Planilha::colunas() const {
    // Rows can be ragged, because a row only grows as far as its last written cell, so the count
    // is the wider of the declared widths and the longest row.
    int n = int(larguras.size());
    for (const auto& l : linhas)
        n = std::max(n, int(l.size()));
    return n;
}

// Grows the sheet on demand so that (linha, coluna) exists: writing (5, 3) into an empty sheet
// creates six rows, the last with four cells. Both indices must be non-negative.
CelulaPlanilha& Planilha::celula(int linha, int coluna) {
    if (size_t(linha) >= linhas.size())
        linhas.resize(size_t(linha) + 1);
    auto& l = linhas[size_t(linha)];
    if (size_t(coluna) >= l.size())
        l.resize(size_t(coluna) + 1);
    return l[size_t(coluna)];
}

// A read-only lookup that never grows the sheet: a row past the end, or a column past the end of
// its row, answers nullptr instead of a default cell.
const CelulaPlanilha* Planilha::celulaSe(int linha, int coluna) const {
    if (linha < 0 || size_t(linha) >= linhas.size())
        return nullptr;
    const auto& l = linhas[size_t(linha)];
    return coluna >= 0 && size_t(coluna) < l.size() ? &l[size_t(coluna)] : nullptr;
}

// Each setter replaces the cell's kind and its style outright, so a style set earlier on the cell
// is lost unless it is passed again.
void Planilha::texto(int linha, int coluna, const QString& t, quint8 estilo) {
    CelulaPlanilha& c = celula(linha, coluna);
    c.tipo = CelulaPlanilha::Tipo::Texto;
    c.texto = t;
    c.estilo = estilo;
}

void Planilha::numero(int linha, int coluna, const Decimal& v, quint8 estilo) {
    CelulaPlanilha& c = celula(linha, coluna);
    c.tipo = CelulaPlanilha::Tipo::Numero;
    c.valor = v;
    c.estilo = estilo;
}

// The formula text uses ';' between arguments and is translated by each writer; `valor` is the
// result computed by the caller, written as the cached value.
void Planilha::formula(int linha, int coluna, const QString& f, const Decimal& valor, quint8 estilo) {
    CelulaPlanilha& c = celula(linha, coluna);
    c.tipo = CelulaPlanilha::Tipo::Formula;
    c.texto = f;
    c.valor = valor;
    c.estilo = estilo;
}

// Bijective base 26, the way spreadsheet columns are lettered: 0 gives A and 25 gives Z. For 26, n
// = 27 leaves remainder 0 (A), then n = 1 gives another A in front, so the result is AA; 27 gives
// AB. A negative column gives an empty string.
QString LetraColuna(int coluna) {
    QString s;
    int n = coluna + 1;
    while (n > 0) {
        const int r = (n - 1) % 26;
        s.prepend(QChar(u'A' + r));
        n = (n - 1) / 26;
    }
    return s;
}

// Zero-based row and column to an A1 reference: (2, 4) gives E3.
QString RefCelula(int linha, int coluna) {
    return LetraColuna(coluna) + QString::number(linha + 1);
}

// ---- Columns

namespace {

// A negative index stands for a column with no field in the dataset. Only Real and Decimal fields
// become number cells; every other type becomes text.
bool campoNumerico(const MemDataSet& ds, int campo) {
    if (campo < 0)
        return false;
    const TipoCampo t = ds.campo(campo).tipo;
    return t == TipoCampo::Real || t == TipoCampo::Decimal;
}

// The factor is 25.4 / 96, millimetres per pixel at 96 pixels per inch. Computing in 64 bits keeps
// px × 2645833333 from overflowing, and 100 px gives 26 mm. When the view reports no width, the
// model's declared width is used.
int larguraGrade(const TGradeDados* grade, int logica) {
    // Pixels of the grid column as the old sheets took them.
    const int px = grade->columnWidth(logica) > 0 ? grade->columnWidth(logica)
                                                  : grade->modelo()->coluna(logica).largura;
    return int(qint64(px) * 2645833333LL / 10000000000LL); // pixels x 0.2645833333, truncated
}

// With no grid, or with a field the grid has no column for, the column falls back to `padrao`
// millimetres.
int larguraDoCampo(const TGradeDados* grade, const QString& campo, int padrao = 15) {
    if (!grade)
        return padrao;
    const int l = grade->colunaDoCampo(campo);
    return l >= 0 ? larguraGrade(grade, l) : padrao;
}

// Reduces any stored value to a Decimal. Integers convert exactly and doubles go through six
// decimal places. Text is read first as a Brazilian-formatted number, then as a plain one.
// Unparsable text, a null and any other kind give the default Decimal.
Decimal valorDecimal(const db::Value& v) {
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return Decimal(static_cast<long long>(*i));
    if (const auto* r = std::get_if<double>(&v))
        return Decimal::parse(QString::number(*r, 'f', 6)).value_or(Decimal());
    if (const auto* s = std::get_if<QString>(&v))
        return ptbr::parseDecimal(*s).value_or(Decimal::parse(*s).value_or(Decimal()));
    return {};
}

// A date-time at exactly midnight is shown as a date only; any other time keeps its hour. Kinds
// other than dates go through db::textoDe.
QString textoCelula(const db::Value& v) {
    if (const auto* d = std::get_if<QDate>(&v))
        return ptbr::formataData(*d);
    if (const auto* d = std::get_if<QDateTime>(&v))
        return d->time() == QTime(0, 0) ? ptbr::formataData(d->date()) : ptbr::formataDataHora(*d);
    return db::textoDe(v);
}

} // namespace

// Three origin/model pairs get fixed layouts that ignore the grid's column order. Their widths
// still come from the grid wherever a field is named, except in the OPS deposit layout, whose
// widths are fixed. Any other origin copies the grid: each visible column bound to a field the
// dataset holds, titled with the grid's header and named by the upper-cased field.
QList<ColunaPlanilha> ColunasPlanilha(const OpcoesPlanilha& o, const TGradeDados* grade, const MemDataSet& dados) {
    QList<ColunaPlanilha> c;
    auto fixa = [&](const QString& titulo, const QString& campo) {
        c << ColunaPlanilha{titulo, campo, larguraDoCampo(grade, campo)};
    };
    if (o.origem == u"EMO") {
        fixa(QStringLiteral("Data"), QStringLiteral("DATA"));
        fixa(QStringLiteral("?"), QStringLiteral("TIPO"));
        fixa(QStringLiteral("Crédito"), QStringLiteral("CREDITO"));
        fixa(QStringLiteral("Débito"), QStringLiteral("DEBITO"));
        fixa(QStringLiteral("SALDO"), QStringLiteral("SUBTOTAL"));
        // A blank separator column with no field, as wide as the TIPO column at index 1;
        // MontaPlanilha fills its cells with three spaces.
        c << ColunaPlanilha{QStringLiteral(" "), QString(), c.at(1).largura};
        fixa(QStringLiteral("Histórico"), QStringLiteral("HISTORICO"));
        return c;
    }
    // The field list is fixed even when the dataset lacks one of the fields; such a column gets
    // field index -1 and comes out filled with spaces.
    if (o.origem == u"OPS" && o.modelo == u"Depósito") {
        c << ColunaPlanilha{QStringLiteral("REMETENTE"), QStringLiteral("REMETENTE"), 30}
          << ColunaPlanilha{QStringLiteral("FAVORECIDO"), QStringLiteral("FAVORECIDO"), 30}
          << ColunaPlanilha{QStringLiteral("BANCO"), QStringLiteral("BANCO"), 15}
          << ColunaPlanilha{QStringLiteral("AGÊNCIA"), QStringLiteral("AGENCIA"), 15}
          << ColunaPlanilha{QStringLiteral("CONTA"), QStringLiteral("CONTA"), 15}
          << ColunaPlanilha{QStringLiteral("VALOR - R$"), QStringLiteral("VALOR"), 15}
          << ColunaPlanilha{QStringLiteral("CPF/CNPJ/PIX"), QStringLiteral("CPFCNPJFAVORECIDO"), 20}
          << ColunaPlanilha{QStringLiteral("OBSVERVAÇÕES"), QStringLiteral("OBSER1"), 50};
        return c;
    }
    // This layout puts CREDITO, DEBITO and SUBTOTALR at columns E, F and G, which MontaPlanilha's
    // running-balance formulas then refer to.
    if (o.origem == u"CCR" && o.modelo == u"Resumido") {
        fixa(QStringLiteral("?"), QStringLiteral("TIPO1"));
        fixa(QStringLiteral("Data"), QStringLiteral("DATA"));
        fixa(QStringLiteral("Histórico"), QStringLiteral("HISTORICO"));
        fixa(QStringLiteral("?"), QStringLiteral("TIPO2"));
        fixa(QStringLiteral("Crédito"), QStringLiteral("CREDITO"));
        fixa(QStringLiteral("Débito"), QStringLiteral("DEBITO"));
        fixa(QStringLiteral("Sub-Total Real"), QStringLiteral("SUBTOTALR"));
        fixa(QStringLiteral("Mil"), QStringLiteral("MIL"));
        fixa(QStringLiteral("Fino"), QStringLiteral("FINO"));
        fixa(QStringLiteral("Sub-Total Fino"), QStringLiteral("SUBTOTALO"));
        return c;
    }
    if (!grade || !grade->modelo())
        return c;
    // The sheet follows the grid's on-screen order. colunaNaPosicao maps each position back to the
    // model's logical column, and hidden or unmapped columns are dropped.
    for (int p = 0; p < grade->colunas(); ++p) {
        const int l = grade->colunaNaPosicao(p);
        if (l < 0 || grade->isColumnHidden(l))
            continue;
        const ColunaGrade& g = grade->modelo()->coluna(l);
        // Columns not bound to a field, or bound to a field the dataset lacks, are left out, so
        // every remaining column can be read from the dataset.
        if (g.campo.isEmpty() || dados.indiceCampo(g.campo) < 0)
            continue;
        const QString titulo = grade->modelo()->headerData(l, Qt::Horizontal).toString();
        c << ColunaPlanilha{titulo, g.campo.toUpper(), larguraGrade(grade, l)};
    }
    return c;
}

// ---- Building the sheet

Planilha MontaPlanilha(const OpcoesPlanilha& o, const QList<ColunaPlanilha>& colunas, const MemDataSet& dados,
                       const MemDataSet* resumoData) {
    using E = CelulaPlanilha;
    Planilha p;
    // Only OPS gets its own sheet name; every other origin is called Ficha.
    p.nome = o.origem == u"OPS" ? QStringLiteral("OPS") : QStringLiteral("Ficha");
    const int n = int(colunas.size());
    for (const ColunaPlanilha& c : colunas)
        p.larguras << c.largura;

    const QString data = ptbr::formataData(o.dataLancamento);
    // Row 0 is the title, in bold title style. For OPS it holds `fantasia`, `cidade` and the date;
    // for other origins it holds the report title and the date.
    p.texto(0, 0,
            o.origem == u"OPS" ? QStringLiteral("OPS: ") + o.fantasia + u'/' + o.cidade + QStringLiteral(" Data:") + data
                               : QStringLiteral("Ficha: ") + o.titulo + QStringLiteral(" Data: ") + data,
            E::Negrito | E::Titulo);
    // The title is merged across the columns only when there are at least two, since a one-column
    // merge would be a single cell.
    if (n > 1)
        p.mesclas << MesclagemPlanilha{0, 0, n - 1};
    // Row 1 holds the column titles, bold and bordered; data rows start at row 2 (`primeira`).
    for (int c = 0; c < n; ++c)
        p.texto(1, c, colunas.at(c).titulo, E::Negrito | E::Borda);

    // Field positions of each column in the dataset.
    std::vector<int> campos;
    // campos[c] is the dataset index of column c's field, or -1 for a blank column or a field the
    // dataset lacks. The data loop reads through it, so no field name is looked up per row.
    for (const ColunaPlanilha& c : colunas)
        campos.push_back(c.campo.isEmpty() ? -1 : dados.indiceCampo(c.campo));
    // Finds a field's column by name, ignoring case, so the balance and total logic works
    // whichever layout ColunasPlanilha chose. It returns -1 when the field is absent, and the
    // balance or total that needs that column is then skipped.
    auto colunaDe = [&](const QString& campo) {
        for (int c = 0; c < n; ++c)
            if (colunas.at(c).campo.compare(campo, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    // Running balances: column of the balance, of the debit (or -1) and of the credit/value.
    struct Saldo {
        int coluna, debito, credito;
        bool cco;
    };
    // Each entry turns one column into a running balance over the data rows. CCR and EMO need the
    // balance, debit and credit columns all present. CCO has up to two balances, the real one over
    // VALOR and the fine one over FINO, each only when both of its columns exist; `cco` selects
    // the formula shape.
    std::vector<Saldo> saldos;
    if (o.origem == u"CCR" || o.origem == u"EMO") {
        const int s = colunaDe(o.origem == u"CCR" ? QStringLiteral("SUBTOTALR") : QStringLiteral("SUBTOTAL"));
        const int d = colunaDe(QStringLiteral("DEBITO"));
        const int cr = colunaDe(QStringLiteral("CREDITO"));
        if (s >= 0 && d >= 0 && cr >= 0)
            saldos.push_back({s, d, cr, false});
    } else if (o.origem == u"CCO") {
        const int sr = colunaDe(QStringLiteral("SUBTOTALGERALR")), v = colunaDe(QStringLiteral("VALOR"));
        const int sf = colunaDe(QStringLiteral("SUBTOTALGERALF")), f = colunaDe(QStringLiteral("FINO"));
        if (sr >= 0 && v >= 0)
            saldos.push_back({sr, -1, v, true});
        if (sf >= 0 && f >= 0)
            saldos.push_back({sf, -1, f, true});
    }
    std::vector<int> ehSaldo(size_t(n), -1);
    for (size_t i = 0; i < saldos.size(); ++i)
        ehSaldo[size_t(saldos[i].coluna)] = int(i);

    // Account summary ("CCR"), in the order the accounts first appear.
    struct ResumoConta {
        QString codigo, nome;
        Decimal credito, debito;
    };
    // `resumo` keeps accounts in the order they are first seen, and `posResumo` maps a code to its
    // position, so each row adds into its account without a search.
    QList<ResumoConta> resumo;
    QHash<QString, int> posResumo;
    // The account summary is built only for CCR with the option on. The dataset indices are looked
    // up once; any that is -1 makes that part read as empty or zero.
    const bool fazResumoConta = o.origem == u"CCR" && o.resumoConta;
    const int fValor = dados.indiceCampo(QStringLiteral("VALOR"));
    const int fTipo1 = dados.indiceCampo(QStringLiteral("TIPO1"));
    const int fCodOrigem = dados.indiceCampo(QStringLiteral("CODORIGEMCONTA"));
    const int fNomeOrigem = dados.indiceCampo(QStringLiteral("NOMEORIGEMCONTA"));

    const int primeira = 2;
    int linha = primeira;
    const int total = dados.count();
    // When there is at least one column, rows 0 and 1 already exist, so each emplace_back lands at
    // index `linha`. The reserve covers the data rows plus room for the footers, so appending does
    // not reallocate again and again.
    p.linhas.reserve(size_t(total) + 16);
    for (int r = 0; r < total; ++r, ++linha) {
        // Each data row is created at the full column count, so every column index used below is
        // in range.
        auto& cel = p.linhas.emplace_back(size_t(n));
        for (int c = 0; c < n; ++c) {
            CelulaPlanilha& x = cel[size_t(c)];
            const int f = campos[size_t(c)];
            // Columns with no readable field get three spaces of text rather than an empty cell.
            if (colunas.at(c).campo.isEmpty() || f < 0) {
                x.tipo = E::Tipo::Texto;
                x.texto = QStringLiteral("   ");
                continue;
            }
            const db::Value& v = dados.valor(r, f);
            // A null number keeps its number style but becomes an empty cell. Its value is still
            // the default Decimal, and that is what a balance formula below adds in.
            if (campoNumerico(dados, f)) {
                x.estilo = E::FormatoNumero;
                x.valor = valorDecimal(v);
                x.tipo = db::isNull(v) ? E::Tipo::Vazia : E::Tipo::Numero;
            } else {
                x.tipo = E::Tipo::Texto;
                x.texto = textoCelula(v);
            }
        }
        // Balance cells are rewritten after the row is filled, so the debit and credit cells they
        // read already hold this row's values. `acima` is the previous data row's balance cell,
        // which is already a formula carrying its computed value.
        for (const Saldo& s : saldos) {
            CelulaPlanilha& x = cel[size_t(s.coluna)];
            const CelulaPlanilha& cr = cel[size_t(s.credito)];
            x.estilo = E::FormatoNumero;
            // CCO balances only add. With the value in column E and the balance in column H, sheet
            // row 3 gets =$E3 and row 4 gets =H3+E4, valued at the sum of both rows.
            if (s.cco) {
                if (r == 0) {
                    x.tipo = E::Tipo::Formula;
                    x.texto = QStringLiteral("=$") + RefCelula(linha, s.credito);
                    x.valor = cr.valor;
                } else {
                    const CelulaPlanilha& acima = p.linhas[size_t(linha - 1)][size_t(s.coluna)];
                    x.tipo = E::Tipo::Formula;
                    x.texto = u'=' + RefCelula(linha - 1, s.coluna) + u'+' + RefCelula(linha, s.credito);
                    x.valor = acima.valor + cr.valor;
                }
            } else if (r > 0) {
                const CelulaPlanilha& acima = p.linhas[size_t(linha - 1)][size_t(s.coluna)];
                const CelulaPlanilha& db = cel[size_t(s.debito)];
                x.tipo = E::Tipo::Formula;
                x.texto = QStringLiteral("=SUM(") + RefCelula(linha - 1, s.coluna) + u'-' +
                          RefCelula(linha, s.debito) + u'+' + RefCelula(linha, s.credito) + QStringLiteral(";0)");
                x.valor = acima.valor - db.valor + cr.valor;
            } else if (x.tipo == E::Tipo::Vazia) {
                x.tipo = E::Tipo::Numero; // the first row keeps its stored value
            }
        }
        if (fazResumoConta) {
            // Accounts are keyed by the trimmed origin code. Rows without a code are pooled under
            // code 0 with a fixed name, and each account keeps the name from its first row.
            QString cod = fCodOrigem >= 0 ? db::textoDe(dados.valor(r, fCodOrigem)).trimmed() : QString();
            QString nome = fNomeOrigem >= 0 ? db::textoDe(dados.valor(r, fNomeOrigem)).trimmed() : QString();
            if (cod.isEmpty()) {
                cod = QStringLiteral("0");
                nome = QStringLiteral("CONTA NAO DEFINIDA");
            }
            int i = posResumo.value(cod, -1);
            if (i < 0) {
                i = int(resumo.size());
                posResumo.insert(cod, i);
                resumo << ResumoConta{cod, nome, {}, {}};
            }
            const Decimal valor = fValor >= 0 ? valorDecimal(dados.valor(r, fValor)) : Decimal();
            // Only a TIPO1 of C counts as credit. Any other value, or a dataset without TIPO1,
            // counts the row's VALOR as debit.
            if (fTipo1 >= 0 && db::textoDe(dados.valor(r, fTipo1)).trimmed() == u"C")
                resumo[i].credito += valor;
            else
                resumo[i].debito += valor;
        }
    }
    // Index of the last data row. With no rows it is 1, one above `primeira`, and the EMO footer
    // checks `total` for that case.
    const int ultima = linha - 1;

    // The EMO footer puts TOTAL in column 0, the sums of CREDITO and DEBITO, and the final
    // balance. With no rows, the range would run backwards from row 3 to row 2, so plain numbers
    // are written in place of the sums and the balance cell is left out.
    if (o.origem == u"EMO") {
        p.texto(linha, 0, QStringLiteral("TOTAL"), E::Negrito | E::Borda);
        for (const QString& campo : {QStringLiteral("CREDITO"), QStringLiteral("DEBITO")}) {
            const int c = colunaDe(campo);
            if (c < 0)
                continue;
            Decimal soma;
            // The cached sum is added up from the cells already written, so it matches what the
            // SUM formula computes.
            for (int r = primeira; r <= ultima; ++r)
                soma += p.linhas[size_t(r)][size_t(c)].valor;
            if (total > 0)
                p.formula(linha, c,
                          QStringLiteral("=SUM(") + RefCelula(primeira, c) + u':' + RefCelula(ultima, c) + QStringLiteral(";0)"),
                          soma, E::FormatoNumero | E::Negrito | E::Borda);
            else
                p.numero(linha, c, soma, E::FormatoNumero | E::Negrito | E::Borda);
        }
        // The footer balance just points at the last data row's balance, for example =E12, and
        // carries that row's value.
        if (const int s = colunaDe(QStringLiteral("SUBTOTAL")); s >= 0 && total > 0)
            p.formula(linha, s, u'=' + RefCelula(ultima, s), p.linhas[size_t(ultima)][size_t(s)].valor,
                      E::FormatoNumero | E::Negrito | E::Borda);
        ++linha;
    }

    // The summary by date is built only for CCR with the option on and a non-empty dataset. It
    // writes one row per dataset row, with amounts rounded to four places. Saldo Valor (column 4)
    // and Saldo Fino (column 7) run like the CCO balances, and the first summary row copies its
    // own amount.
    if (o.origem == u"CCR" && o.resumoPagEnt && resumoData && !resumoData->vazio()) {
        ++linha;
        p.texto(linha++, 0, QStringLiteral("RESUMO POR DATA"), E::Negrito);
        const QStringList titulos{QStringLiteral("Data"),  QStringLiteral("Movimento"),   QString(),
                                  QStringLiteral("Valor"), QStringLiteral("Saldo Valor"), QStringLiteral("Mil"),
                                  QStringLiteral("Fino"),  QStringLiteral("Saldo Fino")};
        for (int c = 0; c < titulos.size(); ++c)
            p.texto(linha, c, titulos.at(c), E::Negrito | E::Borda);
        ++linha;
        const MemDataSet& rd = *resumoData;
        const int fT = rd.indiceCampo(QStringLiteral("TIPO")), fD = rd.indiceCampo(QStringLiteral("DATA"));
        const int fV = rd.indiceCampo(QStringLiteral("VALOR")), fM = rd.indiceCampo(QStringLiteral("MIL"));
        const int fF = rd.indiceCampo(QStringLiteral("FINO"));
        auto dec = [&](int r, int f) { return f >= 0 ? RoundABNT(valorDecimal(rd.valor(r, f)), 4) : Decimal(); };
        const int inicio = linha;
        Decimal saldoValor, saldoFino, mil;
        for (int r = 0; r < rd.count(); ++r, ++linha) {
            const QString tipo = fT >= 0 ? db::textoDe(rd.valor(r, fT)).trimmed() : QString();
            const Decimal valor = dec(r, fV), fino = dec(r, fF);
            // `mil` is overwritten on every row, so after the loop it holds the last row's Mil,
            // which the SALDO VALOR line multiplies.
            mil = dec(r, fM);
            // A type A row is the opening balance: it shows a label but no date, movement or Mil.
            // Any other type shows PAGAMENTOS for P and ENTREGAS otherwise.
            if (tipo == u"A") {
                p.texto(linha, 0, QStringLiteral("SALDO ANTERIOR"), E::Borda);
            } else {
                p.texto(linha, 0, fD >= 0 ? textoCelula(rd.valor(r, fD)) : QString(), E::Borda);
                p.texto(linha, 1, tipo == u"P" ? QStringLiteral("PAGAMENTOS") : QStringLiteral("ENTREGAS"), E::Borda);
                p.numero(linha, 5, mil, E::FormatoNumero | E::Borda);
            }
            p.numero(linha, 3, valor, E::FormatoNumero | E::Borda);
            p.numero(linha, 6, fino, E::FormatoNumero | E::Borda);
            const bool primeiraLinha = linha == inicio;
            saldoValor = primeiraLinha ? valor : saldoValor + valor;
            saldoFino = primeiraLinha ? fino : saldoFino + fino;
            p.formula(linha, 4, primeiraLinha ? u'=' + RefCelula(linha, 3) : u'=' + RefCelula(linha - 1, 4) + u'+' + RefCelula(linha, 3),
                      saldoValor, E::FormatoNumero | E::Borda);
            p.formula(linha, 7, primeiraLinha ? u'=' + RefCelula(linha, 6) : u'=' + RefCelula(linha - 1, 7) + u'+' + RefCelula(linha, 6),
                      saldoFino, E::FormatoNumero | E::Borda);
        }
        const int fim = linha - 1;
        p.texto(linha, 0, QStringLiteral("SALDO VALOR"), E::Negrito);
        // SALDO VALOR prices the final fine balance at the last row's Mil. With Mil 300 and a
        // Saldo Fino of 2, and the last summary row at sheet row 20, the cell holds =F20*H20,
        // valued at 600.
        p.formula(linha, 4, u'=' + RefCelula(fim, 5) + u'*' + RefCelula(fim, 7), mil * saldoFino, E::FormatoNumero | E::Negrito);
        ++linha;
        p.texto(linha, 0, QStringLiteral("SALDO FINO"), E::Negrito);
        p.formula(linha, 7, u'=' + RefCelula(fim, 7), saldoFino, E::FormatoNumero | E::Negrito);
        ++linha;
    }

    // The account summary puts the code in column 0, the name merged over columns 1 to 3, and the
    // balance in column 4. For tipoConta B the balance is debit minus credit, otherwise credit
    // minus debit: credits of 500 and debits of 200 give 300, or -300 for B.
    if (fazResumoConta) {
        ++linha;
        p.texto(linha++, 0, QStringLiteral("RESUMO DE PAGAMENTOS POR CONTA"), E::Negrito);
        for (const ResumoConta& r : resumo) {
            p.texto(linha, 0, r.codigo, E::Borda);
            p.texto(linha, 1, r.nome, E::Borda);
            p.celula(linha, 2).estilo = E::Borda;
            p.celula(linha, 3).estilo = E::Borda;
            p.mesclas << MesclagemPlanilha{linha, 1, 3};
            p.numero(linha, 4, o.tipoConta == u"B" ? r.debito - r.credito : r.credito - r.debito,
                     E::FormatoNumero | E::Borda);
            ++linha;
        }
    }
    return p;
}

// ---- Writers

namespace {

// The conversion goes through the Decimal's text, so the file holds the nearest double to the
// decimal value.
double numeroArquivo(const Decimal& d) {
    return d.toString().toDouble(); // QString::toDouble reads the C locale, whatever the process's
}

// "=SUM(G3-F4+E4;0)" in the file's own syntax: Excel separates arguments with ",";
// OpenDocument writes references as [.G3] and ranges as [.C3:.C10].
QString formulaExcel(const QString& f) {
    QString r = f;
    r.replace(u';', u',');
    return r;
}

QString formulaOds(const QString& f) {
    // Matches a cell reference (one to three letters, then digits, each part optionally made
    // absolute with $) and an optional second reference after ':' for a range. Function names such
    // as SUM never match, because no digit follows them.
    static const QRegularExpression ref(QStringLiteral(R"((\$?[A-Z]{1,3}\$?[0-9]+)(:(\$?[A-Z]{1,3}\$?[0-9]+))?)"));
    // =SUM(G3-F4+E4;0) becomes of:=SUM([.G3]-[.F4]+[.E4];0), and =SUM(C3:C10;0) becomes
    // of:=SUM([.C3:.C10];0). The ';' stays, because it is already this syntax's separator.
    QString out = QStringLiteral("of:");
    qsizetype pos = 0;
    auto it = ref.globalMatch(f);
    while (it.hasNext()) {
        const auto m = it.next();
        // Copies the text between matches unchanged, then the bracketed reference; the tail after
        // the last match is added after the loop.
        out += f.mid(pos, m.capturedStart() - pos);
        out += QStringLiteral("[.") + m.captured(1);
        if (m.capturedLength(3) > 0)
            out += QStringLiteral(":.") + m.captured(3);
        out += u']';
        pos = m.capturedEnd();
    }
    out += f.mid(pos);
    return out;
}

} // namespace

// Writes the workbook straight to `arquivo`, removing any old file first. On any error the partial
// file is removed and ErroPlanilha carries libxlsxwriter's message.
void GravaXlsx(const Planilha& p, const QString& arquivo) {
    QFile::remove(arquivo);
    const QByteArray nome = QFile::encodeName(arquivo);
    lxw_workbook_options opcoes{};
    // Constant-memory mode accepts rows only in ascending order, and the loop below keeps that
    // order by walking linhas from first to last.
    opcoes.constant_memory = LXW_TRUE; // rows go to disk as they are written
    lxw_workbook* wb = workbook_new_opt(nome.constData(), &opcoes);
    if (!wb)
        throw ErroPlanilha("não foi possível criar " + nome.toStdString());
    const QByteArray nomeFolha = p.nome.toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, nomeFolha.constData());
    // One format is built up front for each combination of the four style bits, and a cell picks
    // its format by `estilo & 15`. Any mix of bold, border, number format and title therefore maps
    // to one prebuilt format.
    lxw_format* formatos[16] = {};
    for (int e = 0; e < 16; ++e) {
        lxw_format* f = workbook_add_format(wb);
        if (e & CelulaPlanilha::Negrito)
            format_set_bold(f);
        if (e & CelulaPlanilha::Borda)
            format_set_border(f, LXW_BORDER_THIN);
        if (e & CelulaPlanilha::FormatoNumero)
            format_set_num_format(f, FormatoNumeroPlanilha);
        if (e & CelulaPlanilha::Titulo) {
            format_set_font_name(f, "ARIAL");
            format_set_font_size(f, 14);
        }
        formatos[e] = f;
    }
    // `verifica` keeps only the first error. Once an error is set, the row loop stops, but the
    // workbook is still closed below.
    lxw_error erro = LXW_NO_ERROR;
    auto verifica = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && erro == LXW_NO_ERROR)
            erro = e;
    };
    // A sheet name libxlsxwriter rejects leaves no worksheet; the workbook is closed before
    // throwing so it is released.
    if (!ws) {
        workbook_close(wb);
        throw ErroPlanilha("nome de planilha inválido");
    }
    // Widths are in millimetres, so 26 mm becomes about 14.05 characters.
    for (int c = 0; c < p.larguras.size(); ++c)
        // Excel counts widths in characters of the default font, about 7 pixels (1.85 mm) each.
        verifica(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), p.larguras.at(c) / 1.85, nullptr));

    // Merges are grouped by row, so each row checks only its own.
    QHash<int, QList<MesclagemPlanilha>> mesclas;
    for (const MesclagemPlanilha& m : p.mesclas)
        mesclas[m.linha] << m;
    for (size_t r = 0; r < p.linhas.size() && erro == LXW_NO_ERROR; ++r) {
        const auto& linha = p.linhas[r];
        const auto ms = mesclas.value(int(r));
        // A cell inside a merge but not at its start is skipped, because the merge writes over the
        // whole range.
        auto mesclada = [&](int c) {
            for (const auto& m : ms)
                if (c > m.colunaInicial && c <= m.colunaFinal)
                    return true;
            return false;
        };
        for (size_t c = 0; c < linha.size(); ++c) {
            const CelulaPlanilha& x = linha[c];
            lxw_format* f = formatos[x.estilo & 15];
            bool inicioMescla = false;
            // The merge is written at its first column with that cell's text and style, so only
            // text can appear in a merged range.
            for (const auto& m : ms)
                if (m.colunaInicial == int(c)) {
                    const QByteArray t = x.texto.toUtf8();
                    verifica(worksheet_merge_range(ws, lxw_row_t(r), lxw_col_t(m.colunaInicial), lxw_row_t(r),
                                                   lxw_col_t(m.colunaFinal), t.constData(), f));
                    inicioMescla = true;
                }
            if (inicioMescla || mesclada(int(c)))
                continue;
            switch (x.tipo) {
            // An empty cell is written only when it has a style, so its border or number format
            // still shows; unstyled empty cells are not written at all.
            case CelulaPlanilha::Tipo::Vazia:
                if (x.estilo)
                    verifica(worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), f));
                break;
            case CelulaPlanilha::Tipo::Texto: {
                const QByteArray t = x.texto.toUtf8();
                verifica(worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), t.constData(), f));
                break;
            }
            case CelulaPlanilha::Tipo::Numero:
                verifica(worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), numeroArquivo(x.valor), f));
                break;
            // The formula goes out with its cached value, so viewers that do not recalculate show
            // the number computed in MontaPlanilha.
            case CelulaPlanilha::Tipo::Formula: {
                const QByteArray t = formulaExcel(x.texto).toUtf8();
                verifica(worksheet_write_formula_num(ws, lxw_row_t(r), lxw_col_t(c), t.constData(), f,
                                                     numeroArquivo(x.valor)));
                break;
            }
            }
        }
    }
    // Closing writes the file. Its error counts only when nothing failed before, and any failure
    // removes the file before throwing.
    const lxw_error fechamento = workbook_close(wb);
    if (erro == LXW_NO_ERROR)
        erro = fechamento;
    if (erro != LXW_NO_ERROR) {
        QFile::remove(arquivo);
        throw ErroPlanilha(std::string("libxlsxwriter: ") + lxw_strerror(erro));
    }
}

namespace {

// Cell style names ce0 to ce15, one for each combination of the four style bits, matching those
// written by escreveEstilosCelula.
QString nomeEstilo(quint8 e) {
    return QStringLiteral("ce%1").arg(e & 15);
}

// N1 is a number format with two decimals and digit grouping. Each of the sixteen cell styles
// adds, bit by bit, that format, a thin black border, bold text and 14pt Arial.
void escreveEstilosCelula(QXmlStreamWriter& x) {
    x.writeStartElement(QStringLiteral("number:number-style"));
    x.writeAttribute(QStringLiteral("style:name"), QStringLiteral("N1"));
    x.writeEmptyElement(QStringLiteral("number:number"));
    x.writeAttribute(QStringLiteral("number:decimal-places"), QStringLiteral("2"));
    x.writeAttribute(QStringLiteral("number:min-decimal-places"), QStringLiteral("2"));
    x.writeAttribute(QStringLiteral("number:min-integer-digits"), QStringLiteral("1"));
    x.writeAttribute(QStringLiteral("number:grouping"), QStringLiteral("true"));
    x.writeEndElement();
    for (int e = 0; e < 16; ++e) {
        x.writeStartElement(QStringLiteral("style:style"));
        x.writeAttribute(QStringLiteral("style:name"), nomeEstilo(quint8(e)));
        x.writeAttribute(QStringLiteral("style:family"), QStringLiteral("table-cell"));
        if (e & CelulaPlanilha::FormatoNumero)
            x.writeAttribute(QStringLiteral("style:data-style-name"), QStringLiteral("N1"));
        if (e & CelulaPlanilha::Borda) {
            x.writeEmptyElement(QStringLiteral("style:table-cell-properties"));
            x.writeAttribute(QStringLiteral("fo:border"), QStringLiteral("0.06pt solid #000000"));
        }
        if (e & (CelulaPlanilha::Negrito | CelulaPlanilha::Titulo)) {
            x.writeEmptyElement(QStringLiteral("style:text-properties"));
            if (e & CelulaPlanilha::Negrito)
                x.writeAttribute(QStringLiteral("fo:font-weight"), QStringLiteral("bold"));
            if (e & CelulaPlanilha::Titulo) {
                x.writeAttribute(QStringLiteral("fo:font-size"), QStringLiteral("14pt"));
                x.writeAttribute(QStringLiteral("fo:font-family"), QStringLiteral("Arial"));
            }
        }
        x.writeEndElement();
    }
}

// Streams content.xml: the automatic styles (one column style per width, then the cell styles),
// then one table whose rows follow linhas in order.
void escreveConteudoOds(const Planilha& p, QIODevice& saida) {
    QXmlStreamWriter x(&saida);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("office:document-content"));
    x.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0"), QStringLiteral("office"));
    x.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0"), QStringLiteral("style"));
    x.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0"), QStringLiteral("text"));
    x.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0"), QStringLiteral("table"));
    x.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"), QStringLiteral("number"));
    x.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"), QStringLiteral("fo"));
    x.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:of:1.2"), QStringLiteral("of"));
    x.writeAttribute(QStringLiteral("office:version"), QStringLiteral("1.2"));

    x.writeStartElement(QStringLiteral("office:automatic-styles"));
    for (int c = 0; c < p.larguras.size(); ++c) {
        x.writeStartElement(QStringLiteral("style:style"));
        x.writeAttribute(QStringLiteral("style:name"), QStringLiteral("co%1").arg(c));
        x.writeAttribute(QStringLiteral("style:family"), QStringLiteral("table-column"));
        x.writeEmptyElement(QStringLiteral("style:table-column-properties"));
        // Widths are in millimetres, and at least 1, so no column is zero wide.
        x.writeAttribute(QStringLiteral("style:column-width"), QStringLiteral("%1mm").arg(std::max(1, p.larguras.at(c))));
        x.writeEndElement();
    }
    escreveEstilosCelula(x);
    x.writeEndElement();

    x.writeStartElement(QStringLiteral("office:body"));
    x.writeStartElement(QStringLiteral("office:spreadsheet"));
    x.writeStartElement(QStringLiteral("table:table"));
    x.writeAttribute(QStringLiteral("table:name"), p.nome);
    for (int c = 0; c < p.larguras.size(); ++c) {
        x.writeEmptyElement(QStringLiteral("table:table-column"));
        x.writeAttribute(QStringLiteral("table:style-name"), QStringLiteral("co%1").arg(c));
    }
    QHash<int, QList<MesclagemPlanilha>> mesclas;
    for (const MesclagemPlanilha& m : p.mesclas)
        mesclas[m.linha] << m;
    for (size_t r = 0; r < p.linhas.size(); ++r) {
        x.writeStartElement(QStringLiteral("table:table-row"));
        const auto& linha = p.linhas[r];
        const auto ms = mesclas.value(int(r));
        for (size_t c = 0; c < linha.size(); ++c) {
            const CelulaPlanilha& cel = linha[c];
            bool coberta = false;
            int span = 0;
            // A merge's first cell gets the span and the rest are written as covered cells, so the
            // cells after them keep their column positions. The span counts both ends, so columns
            // 1 to 3 span 3.
            for (const auto& m : ms) {
                if (int(c) > m.colunaInicial && int(c) <= m.colunaFinal)
                    coberta = true;
                if (int(c) == m.colunaInicial)
                    span = m.colunaFinal - m.colunaInicial + 1;
            }
            if (coberta) {
                x.writeEmptyElement(QStringLiteral("table:covered-table-cell"));
                continue;
            }
            x.writeStartElement(QStringLiteral("table:table-cell"));
            // Style 0 writes no style name, so the cell takes the table's default.
            if (cel.estilo)
                x.writeAttribute(QStringLiteral("table:style-name"), nomeEstilo(cel.estilo));
            if (span > 1)
                x.writeAttribute(QStringLiteral("table:number-columns-spanned"), QString::number(span));
            switch (cel.tipo) {
            case CelulaPlanilha::Tipo::Vazia:
                break;
            case CelulaPlanilha::Tipo::Texto:
                x.writeAttribute(QStringLiteral("office:value-type"), QStringLiteral("string"));
                x.writeTextElement(QStringLiteral("text:p"), cel.texto);
                break;
            // A formula cell falls through to the number case. It carries the formula, the
            // computed value and its display text, so it shows correctly before any recalculation.
            case CelulaPlanilha::Tipo::Formula:
                x.writeAttribute(QStringLiteral("table:formula"), formulaOds(cel.texto));
                [[fallthrough]];
            case CelulaPlanilha::Tipo::Numero:
                x.writeAttribute(QStringLiteral("office:value-type"), QStringLiteral("float"));
                x.writeAttribute(QStringLiteral("office:value"), cel.valor.toString());
                // The displayed text is the value through the sheet's number mask.
                x.writeTextElement(QStringLiteral("text:p"), ptbr::formataMascara(cel.valor, QString::fromLatin1(FormatoNumeroPlanilha)));
                break;
            }
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement(); // table
    x.writeEndElement(); // spreadsheet
    x.writeEndElement(); // body
    x.writeEndElement();
    x.writeEndDocument();
}

// Fixed package parts: the manifest lists the root and the two XML entries, and styles.xml is an
// empty styles document. Each is added without its terminating zero byte.
const char ManifestOds[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">\n"
    " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>\n"
    " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
    " <manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n"
    "</manifest:manifest>\n";

const char EstilosOds[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "office:version=\"1.2\"/>\n";

const char MimetypeOds[] = "application/vnd.oasis.opendocument.spreadsheet";

} // namespace

// Builds the ODS package as a zip. content.xml is first written in a temporary directory, then the
// archive is created over `arquivo`. Any failure after the archive is opened discards it, removes
// the file and throws.
void GravaOds(const Planilha& p, const QString& arquivo) {
    // content.xml goes through a temporary file: large sheets are not held twice in memory.
    QTemporaryDir tmp;
    if (!tmp.isValid())
        throw ErroPlanilha("pasta temporária indisponível");
    const QString conteudo = tmp.filePath(QStringLiteral("content.xml"));
    {
        QFile f(conteudo);
        if (!f.open(QIODevice::WriteOnly))
            throw ErroPlanilha(f.errorString().toStdString());
        escreveConteudoOds(p, f);
        if (f.error() != QFile::NoError)
            throw ErroPlanilha(f.errorString().toStdString());
    }
    QFile::remove(arquivo);
    int codigo = 0;
    const QByteArray nome = QFile::encodeName(arquivo);
    // ZIP_TRUNCATE starts an empty archive even if a file remains. A failure to open reports
    // libzip's message for the returned code.
    zip_t* z = zip_open(nome.constData(), ZIP_CREATE | ZIP_TRUNCATE, &codigo);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, codigo);
        const std::string msg = std::string("libzip: ") + zip_error_strerror(&e);
        zip_error_fini(&e);
        throw ErroPlanilha(msg);
    }
    // `falha` never returns: it discards the archive, removes the partial file and throws, so each
    // call ends the function.
    auto falha = [&]() {
        const std::string msg = std::string("libzip: ") + zip_strerror(z);
        zip_discard(z);
        QFile::remove(arquivo);
        throw ErroPlanilha(msg);
    };
    // The buffers are static arrays, so libzip is told not to free them (the last argument is 0).
    // When adding fails, the source is freed here before `falha`.
    auto adicionaBuffer = [&](const char* entrada, const char* dados, size_t tam) -> zip_int64_t {
        zip_source_t* s = zip_source_buffer(z, dados, tam, 0);
        if (!s)
            falha();
        const zip_int64_t i = zip_file_add(z, entrada, s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (i < 0) {
            zip_source_free(s);
            falha();
        }
        return i;
    };
    // The mimetype first and stored, so a reader knows the kind from the file's first bytes.
    const zip_int64_t im = adicionaBuffer("mimetype", MimetypeOds, sizeof(MimetypeOds) - 1);
    // The compression method can be set only once the entry exists, so it comes after the add.
    if (zip_set_file_compression(z, zip_uint64_t(im), ZIP_CM_STORE, 0) < 0)
        falha();
    adicionaBuffer("META-INF/manifest.xml", ManifestOds, sizeof(ManifestOds) - 1);
    adicionaBuffer("styles.xml", EstilosOds, sizeof(EstilosOds) - 1);
    const QByteArray nomeConteudo = QFile::encodeName(conteudo);
    // content.xml is added from the temporary file. libzip reads file sources when the archive is
    // closed, and `tmp`, which removes the directory when it goes out of scope, lives until after
    // zip_close.
    zip_source_t* sc = zip_source_file(z, nomeConteudo.constData(), 0, 0);
    if (!sc)
        falha();
    if (zip_file_add(z, "content.xml", sc, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(sc);
        falha();
    }
    if (zip_close(z) < 0)
        falha();
}

// Writes an HTML table through QSaveFile, which replaces the target only when commit succeeds, so
// a failed write leaves any earlier file as it was.
void GravaHtml(const Planilha& p, const QString& arquivo) {
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        throw ErroPlanilha(f.errorString().toStdString());
    QTextStream s(&f);
    s.setEncoding(QStringConverter::Utf8);
    s << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << p.nome.toHtmlEscaped()
      << "</title>\n<style>td{font-family:Arial,sans-serif;font-size:10pt;padding:1px 4px}"
         "td.b{border:1px solid #000}td.n{text-align:right}td.t{font-size:14pt}</style></head>\n<body>\n"
         "<table cellspacing=\"0\">\n";
    QHash<int, QList<MesclagemPlanilha>> mesclas;
    for (const MesclagemPlanilha& m : p.mesclas)
        mesclas[m.linha] << m;
    const QString mascara = QString::fromLatin1(FormatoNumeroPlanilha);
    for (size_t r = 0; r < p.linhas.size(); ++r) {
        s << "<tr>";
        const auto ms = mesclas.value(int(r));
        const auto& linha = p.linhas[r];
        for (size_t c = 0; c < linha.size(); ++c) {
            const CelulaPlanilha& cel = linha[c];
            int span = 0;
            bool coberta = false;
            for (const auto& m : ms) {
                if (int(c) > m.colunaInicial && int(c) <= m.colunaFinal)
                    coberta = true;
                if (int(c) == m.colunaInicial)
                    span = m.colunaFinal - m.colunaInicial + 1;
            }
            // Covered cells are left out entirely; the merge's first cell carries colspan instead.
            if (coberta)
                continue;
            QStringList classes;
            if (cel.estilo & CelulaPlanilha::Borda)
                classes << QStringLiteral("b");
            if (cel.estilo & CelulaPlanilha::Titulo)
                classes << QStringLiteral("t");
            // Formulas are shown by their computed value, like numbers: right-aligned through
            // class n and formatted with the sheet's number mask. Text is HTML-escaped, and an
            // empty cell gives an empty td.
            const bool numero = cel.tipo == CelulaPlanilha::Tipo::Numero || cel.tipo == CelulaPlanilha::Tipo::Formula;
            if (numero)
                classes << QStringLiteral("n");
            s << "<td";
            if (!classes.isEmpty())
                s << " class=\"" << classes.join(u' ') << '"';
            if (span > 1)
                s << " colspan=\"" << span << '"';
            s << '>';
            QString t = numero ? ptbr::formataMascara(cel.valor, mascara)
                               : (cel.tipo == CelulaPlanilha::Tipo::Texto ? cel.texto.toHtmlEscaped() : QString());
            if (cel.estilo & CelulaPlanilha::Negrito)
                t = QStringLiteral("<b>") + t + QStringLiteral("</b>");
            s << t << "</td>";
        }
        s << "</tr>\n";
    }
    s << "</table>\n</body></html>\n";
    s.flush();
    // Commit fails when any earlier write failed, and the target then stays untouched.
    if (!f.commit())
        throw ErroPlanilha(f.errorString().toStdString());
}
