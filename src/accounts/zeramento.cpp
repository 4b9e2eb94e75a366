/*
 * Builds and writes the postings that bring an account's money and fine-gold balances to zero.
 * LinhasZeramento picks how many rows there are, and of which type, from the signs of the two
 * balances. ParametrosZeramento turns one such row into the bind parameters of a CONTA insert.
 * GravaZeramento draws the keys and pairs each row with a counter row on the company's zeroing
 * account when one is set. It then hands the whole batch to the recorder as one unit, and `ids` is
 * filled only after the recorder reports success.
 */
#include "accounts/zeramento.h"

#include "core/servicosconta.h"
#include "core/ufuncoes.h"

namespace {

const Decimal Zero(0);

// Negative gives "C", zero or positive gives "D". In every branch of LinhasZeramento the value
// passed here is non-zero.
QString tipoDe(const Decimal& d) {
    return d < Zero ? QStringLiteral("C") : QStringLiteral("D");
}

// Only an exact "C" maps to "D"; any other text, "D" included, maps to "C".
QString oposto(const QString& tipo1) {
    return tipo1 == u"C" ? QStringLiteral("D") : QStringLiteral("C");
}

// Blank or whitespace-only text binds as SQL NULL, so unset links and kinds are stored as null
// rather than as empty strings.
db::Value textoOuNulo(const QString& s) {
    return s.trimmed().isEmpty() ? db::Value{} : db::Value(s);
}

} // namespace

const QString HistoricoZeramento = QStringLiteral("Z E R A M E N T O");

QList<LinhaZeramento> LinhasZeramento(const Decimal& valor, const Decimal& fino) {
    QList<LinhaZeramento> r;
    // Example: valor -150 and fino 2.5 are opposite, giving a C row (150, 0) and a D row (0, 2.5).
    // Valor 100 with fino 3 or 0 gives one D row (100, 3) or (100, 0). Valor 0 with fino -1 gives
    // one C row (0, 1).
    const bool opostos = (valor < Zero && fino > Zero) || (valor > Zero && fino < Zero);
    if (opostos) {
        r.append({tipoDe(valor), valor.abs(), Zero});
        r.append({tipoDe(fino), Zero, fino.abs()});
    } else if (!valor.isZero()) {
        r.append({tipoDe(valor), valor.abs(), fino.abs()});
    } else if (!fino.isZero()) {
        r.append({tipoDe(fino), Zero, fino.abs()});
    }
    return r;
}

ParametrosSQL ParametrosZeramento(const DadosZeramento& d, const QString& codigo, const QString& tipo3,
                                  const QString& tipo1, const LinhaZeramento& l, const QString& id,
                                  const QString& debitoId, const QString& creditoId, const QString& usuario,
                                  const QString& empresa, const QDateTime& momento) {
    const QString historico = d.historico.trimmed().isEmpty() ? HistoricoZeramento : d.historico;
    // Only the types, amounts, account, keys, links and timestamps vary. TIPO2 "R", TIPO4 "N",
    // OPERACAO "Z" and the zero columns are the same on every zeroing row, and DATA comes from `d`
    // while DATADIGITACAO and HORARIO come from `momento`.
    return ParametrosSQL{
        {QStringLiteral("TIPO1"), tipo1},
        {QStringLiteral("DATA"), d.data},
        {QStringLiteral("TIPO2"), QStringLiteral("R")},
        {QStringLiteral("TIPO3"), textoOuNulo(tipo3)},
        {QStringLiteral("TIPO4"), QStringLiteral("N")},
        {QStringLiteral("VALOR"), RoundABNT(l.valor, Casas::Dinheiro)},
        {QStringLiteral("BRUTO"), Zero},
        {QStringLiteral("MIL"), Zero},
        {QStringLiteral("TEOR"), Zero},
        {QStringLiteral("FINO"), RoundABNT(l.fino, Casas::Fino)},
        {QStringLiteral("HISTORICO"), historico},
        {QStringLiteral("CODIGO"), codigo.trimmed()},
        {QStringLiteral("CODUSUARIO"), usuario},
        {QStringLiteral("CODEMPRESA"), empresa},
        {QStringLiteral("IDCONTA"), id},
        {QStringLiteral("DATADIGITACAO"), momento.date()},
        {QStringLiteral("HORARIO"), momento.time()},
        {QStringLiteral("DEBITO_IDCONTA"), textoOuNulo(debitoId)},
        {QStringLiteral("CREDITO_IDCONTA"), textoOuNulo(creditoId)},
        {QStringLiteral("OPERACAO"), QStringLiteral("Z")},
        {QStringLiteral("PRECOFECHAMENTO"), Zero},
    };
}

bool GravaZeramento(GravadorContas& g, const DadosZeramento& d, const Sessao& s, QStringList& ids,
                    const QDateTime& momento) {
    // Cleared first, so a failed or empty zeroing leaves `ids` empty.
    ids.clear();
    const QList<LinhaZeramento> linhas = LinhasZeramento(d.valor, d.fino);
    if (linhas.isEmpty())
        return true;
    const QString contaZerar = s.ContaZerar.trimmed();
    QStringList chaves;
    // The builder clears `chaves` on each call, so if the recorder runs it again, only the keys of
    // the last run reach `ids`.
    const auto rows = [&](UnidadeLancamentos& u) {
        chaves.clear();
        QList<LinhaConta> r;
        for (const LinhaZeramento& l : linhas) {
            const QString id = u.proximoCodigo(QStringLiteral("CONTA"));
            chaves << id;
            // With no zeroing account configured, each line is one unlinked row with a single key.
            if (contaZerar.isEmpty()) {
                r.append({SqlInsertConta(),
                          ParametrosZeramento(d, d.codigo, d.tipoPessoa, l.tipo1, l, id, {}, {}, s.CodUsuario,
                                              s.CodEmpresa, momento),
                          QString()});
                continue;
            }
            // The counter key is drawn right after the account row's key, so `ids` alternates
            // account key and counter key, line by line.
            const QString contra = u.proximoCodigo(QStringLiteral("CONTA"));
            chaves << contra;
            const QString tipoContra = oposto(l.tipo1);
            // Each leg names the other in the column of the other's type.
            const bool contraDebito = tipoContra == u"D";
            r.append({SqlInsertConta(),
                      ParametrosZeramento(d, d.codigo, d.tipoPessoa, l.tipo1, l, id, contraDebito ? contra : QString(),
                                          contraDebito ? QString() : contra, s.CodUsuario, s.CodEmpresa, momento),
                      QString()});
            // The counter row carries the same amounts, with TIPO3 "O", on the zeroing account.
            r.append({SqlInsertConta(),
                      ParametrosZeramento(d, contaZerar, QStringLiteral("O"), tipoContra, l, contra,
                                          contraDebito ? QString() : id, contraDebito ? id : QString(), s.CodUsuario,
                                          s.CodEmpresa, momento),
                      QString()});
        }
        return r;
    };
    // On failure, `ids` stays empty, because `chaves` is copied only after a successful write.
    if (!g.grava(rows))
        return false;
    ids = chaves;
    return true;
}
