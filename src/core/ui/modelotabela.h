#pragma once
// The Qt model over a MemDataSet, one model column per grid column. DisplayRole gives pt-BR
// text from the one formatter (numbers by the column's mask, "#,##0.00" for Decimal fields by
// default; dates "dd/mm/yyyy"); RoleValorBruto gives the raw value (Decimal as
// QVariant::fromValue<Decimal>); numbers are right-aligned. The mark field (MemDataSet::defineMarca)
// shows as a check box in its column and can be toggled. Titles carry the sort state colours.
// Icon columns (ColunaGrade::icones) show a picture of the shared image list for their value.
// A title "Origem|Cod." is drawn by the grid in two levels: "Origem" over the neighbouring columns
// of that group, "Cod." below. A column may colour its cells by value (ColunaGrade::corTexto: a
// negative balance in red).

#include "core/memdataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <functional>

struct ColunaGrade {
    ColunaGrade() = default;
    ColunaGrade(QString campo_, QString titulo_ = {}, int largura_ = 64, QString mascara_ = {},
                Qt::Alignment alinhamento_ = {})
        : campo(std::move(campo_)), titulo(std::move(titulo_)), largura(largura_),
          mascara(std::move(mascara_)), alinhamento(alinhamento_) {}

    QString campo;  // field of the dataset
    QString titulo; // empty: the field's label
    int largura = 64;
    bool visivel = true;
    QString mascara;                // number mask (ptbr::formataMascara); empty: the field type's default
    Qt::Alignment alinhamento = {}; // empty: numbers right, the rest left
    // An icon column: the field's value (trimmed) -> a picture name of ImagensGrade, shown in
    // place of the text (DecorationRole); a value not in the map shows nothing.
    QHash<QString, QString> icones{};
    // A coded column: the field's value (trimmed) -> the caption shown in its place; a value not in
    // the map shows nothing. Sorting and the raw value stay on the code.
    QHash<QString, QString> textos{};
    // The text colour of a cell (and of the column's footer value) from its raw value; an invalid
    // colour, or no function, keeps the grid's own. Evaluated when the cell is drawn.
    std::function<QColor(const db::Value&)> corTexto{};
    // A money or weight column: at least as wide as a value of this many integer digits with its
    // separators, sign and decimals through the column's mask (0: the width as given).
    int digitosInteiros = 0;

    static ColunaGrade icone(QString campo_, QHash<QString, QString> icones_, QString titulo_ = {},
                             int largura_ = 22) {
        // An untitled icon column shows a blank title, not its field's name.
        ColunaGrade c(std::move(campo_), titulo_.isEmpty() ? QStringLiteral(" ") : std::move(titulo_), largura_);
        c.icones = std::move(icones_);
        return c;
    }
};

class ModeloTabela : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Roles { RoleValorBruto = Qt::UserRole + 1, RoleCampo };

    ModeloTabela(MemDataSet& dados, QList<ColunaGrade> colunas, QObject* parent = nullptr);

    MemDataSet& dados() const { return dados_; }
    const QList<ColunaGrade>& colunas() const { return colunas_; }
    const ColunaGrade& coluna(int i) const { return colunas_.at(i); }
    int campoDaColuna(int coluna) const;           // -1 when the field is not in the dataset
    int colunaDoCampo(const QString& campo) const; // model column, -1 when absent

    // Title of the sorted column: blue ascending, red descending; every other title black.
    void defineOrdemTitulos(const QString& campo, const QString& orderBy);
    QColor corTitulo(int coluna) const;
    // Background of marked rows (invalid: none).
    void defineCorMarcadas(const QColor& c) { corMarcadas_ = c; }

    // The display text of a value in a column (also the footer's).
    QString formata(int coluna, const db::Value& v) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool numerica(int coluna) const;

    MemDataSet& dados_;
    QList<ColunaGrade> colunas_;
    std::vector<int> campos_;
    QString campoOrdem_;
    QString orderBy_;
    QColor corMarcadas_;
};

// Title colours of the sort cycle ($FF0000 blue ascending, $0000FF red descending, black).
namespace CorTitulo {
inline const QColor Ascendente = QColor(0, 0, 255);
inline const QColor Descendente = QColor(255, 0, 0);
inline const QColor Normal = QColor(0, 0, 0);
} // namespace CorTitulo
