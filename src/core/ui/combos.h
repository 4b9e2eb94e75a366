#pragma once
// Small routines on combo boxes shared by the screens.

#include "core/db/database.h"

#include <QList>
#include <QString>
#include <utility>

class QComboBox;

// Replaces the items by the pieces of a comma-separated text (an empty text gives no items).
void TextoParaCombo(QComboBox* combo, const QString& texto);
// The items joined with ",".
QString ComboParaTexto(const QComboBox* combo);
// Selects the item equal to `texto`; false (selection unchanged) when there is none.
bool LocalizaItemCombo(QComboBox* combo, const QString& texto);
// Selects the item equal to `texto`; when there is none, adds it and clears the selection.
void AdicionaItemCombo(QComboBox* combo, const QString& texto);

// Extra conditions of ValoresDistintos: each pair is "and <column> = <value>", the column taken
// from the table's fixed list and the value bound as a parameter.
using CondicoesValores = QList<std::pair<QString, db::Value>>;

// The statement ValoresDistintos runs. Table and columns come only from the fixed list of lookup
// tables in the code (OPS_BANCO.BANCO, OPS_CIDADES.CIDADE, OPS_COMPRAOURO.COMPRAOURO); any other
// name throws std::invalid_argument. Parameters are :P0, :P1, ... in the order of `condicoes`.
QString SqlValoresDistintos(const QString& tabela, const QString& coluna,
                            const CondicoesValores& condicoes = {});

// Replaces the items by the column's non-empty values in ascending order (every row's value, as
// stored) and clears the selection. Throws std::invalid_argument for names outside the fixed list;
// database errors (db::Error) reach the caller.
void ValoresDistintos(QComboBox* combo, const QString& tabela, const QString& coluna, db::Transaction& trans,
                      const CondicoesValores& condicoes = {});
