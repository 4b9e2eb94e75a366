/*
 * Helpers for combo boxes: copying their items to and from a comma-separated text, selecting or
 * adding an item by its exact text, and filling a combo from one column of a lookup table. The
 * table and column names must be in a fixed list before they enter the SQL text. Condition values
 * are bound as numbered parameters, built and bound in the same order.
 */
#include "core/ui/combos.h"

#include <QComboBox>
#include <QStringList>
#include <stdexcept>

// An empty text gives no items, not the single empty item that split would produce.
void TextoParaCombo(QComboBox* combo, const QString& texto) {
    combo->clear();
    if (!texto.isEmpty())
        combo->addItems(texto.split(QLatin1Char(',')));
}

QString ComboParaTexto(const QComboBox* combo) {
    QStringList itens;
    for (int i = 0; i < combo->count(); ++i)
        itens << combo->itemText(i);
    return itens.join(QLatin1Char(','));
}

bool LocalizaItemCombo(QComboBox* combo, const QString& texto) {
    // Exact and case-sensitive: "banco" does not select "BANCO".
    const int i = combo->findText(texto, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    return true;
}

void AdicionaItemCombo(QComboBox* combo, const QString& texto) {
    if (LocalizaItemCombo(combo, texto))
        return;
    combo->addItem(texto);
    // The new item is added but left unselected, even when it is the combo's first.
    combo->setCurrentIndex(-1);
}

namespace {

struct TabelaValores {
    const char* tabela;
    const char* colunas[2]; // the columns that may be listed or compared; null-terminated
};

// The lookup tables whose values feed combo boxes.
const TabelaValores tabelasValores[] = {
    {"OPS_BANCO", {"BANCO", nullptr}},
    {"OPS_CIDADES", {"CIDADE", nullptr}},
    {"OPS_COMPRAOURO", {"COMPRAOURO", nullptr}},
};

// Names are matched ignoring case. Any table not listed throws std::invalid_argument.
const TabelaValores& tabelaPermitida(const QString& tabela) {
    for (const auto& t : tabelasValores)
        if (tabela.compare(QLatin1String(t.tabela), Qt::CaseInsensitive) == 0)
            return t;
    throw std::invalid_argument("ValoresDistintos: tabela não permitida: " + tabela.toStdString());
}

QString colunaPermitida(const TabelaValores& t, const QString& coluna) {
    // Returns the listed spelling, not the caller's, so the SQL carries that name.
    for (const char* c : t.colunas)
        if (c && coluna.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(c);
    throw std::invalid_argument("ValoresDistintos: coluna não permitida: " + coluna.toStdString());
}

} // namespace

QString SqlValoresDistintos(const QString& tabela, const QString& coluna, const CondicoesValores& condicoes) {
    const TabelaValores& t = tabelaPermitida(tabela);
    const QString col = colunaPermitida(t, coluna);
    QString sql = QStringLiteral("select %1 from %2 where CHARACTER_LENGTH(%1) <> 0")
                      .arg(col, QString::fromLatin1(t.tabela));
    // Condition i adds "and COL = :Pi". Two conditions give :P0 and :P1, bound by ValoresDistintos
    // in that order.
    for (int i = 0; i < condicoes.size(); ++i)
        sql += QStringLiteral(" and %1 = :P%2").arg(colunaPermitida(t, condicoes[i].first)).arg(i);
    sql += QStringLiteral(" ORDER BY %1 ASC").arg(col);
    return sql;
}

void ValoresDistintos(QComboBox* combo, const QString& tabela, const QString& coluna, db::Transaction& trans,
                      const CondicoesValores& condicoes) {
    db::Query q(trans, SqlValoresDistintos(tabela, coluna, condicoes));
    for (int i = 0; i < condicoes.size(); ++i)
        q.bind(QStringLiteral("P%1").arg(i), condicoes[i].second);
    q.execute();
    QStringList valores;
    while (q.next())
        valores << q.asString(q.columnName(0));
    // Replaces the items and leaves none selected.
    combo->clear();
    combo->addItems(valores);
    combo->setCurrentIndex(-1);
}
