/*
 * Presents a MemDataSet as a read-only Qt table: each designed column is bound to a dataset field
 * index looked up by name, and data turns a row's value into text, alignment, colour, a picture or
 * a check state, depending on the role. The column-to-field map is rebuilt on each dataset reset,
 * between beginResetModel and endResetModel, and a single value change becomes dataChanged on the
 * columns bound to that field. The only editable part is the mark column, through its check state.
 * defineOrdemTitulos stores the sort column and direction, which colour the header titles.
 */
#include "core/ui/modelotabela.h"

#include "core/formato.h"
#include "core/ui/imagensgrade.h"

#include <QFont>

ModeloTabela::ModeloTabela(MemDataSet& dados, QList<ColunaGrade> colunas, QObject* parent)
    : QAbstractTableModel(parent), dados_(dados), colunas_(std::move(colunas)) {
    // One slot per column, holding the dataset field index, or -1 when the dataset has no such
    // field.
    campos_.resize(size_t(colunas_.size()), -1);
    auto mapeia = [this] {
        for (qsizetype i = 0; i < colunas_.size(); ++i)
            campos_[size_t(i)] = dados_.indiceCampo(colunas_[i].campo);
    };
    mapeia();
    // The reset spans the dataset's two signals. Views are told before the rows change, and the
    // field indices are mapped again before the reset ends, because a reload may bring the fields
    // in another order or without some of them.
    connect(&dados_, &MemDataSet::aoReiniciar, this, [this] { beginResetModel(); });
    connect(&dados_, &MemDataSet::reiniciado, this, [this, mapeia] {
        mapeia();
        endResetModel();
    });
    // Each column bound to the changed field is repainted, so a field shown twice repaints both
    // columns. A change to the mark field also repaints the whole row's background, but only when
    // marked rows have a colour.
    connect(&dados_, &MemDataSet::valorAlterado, this, [this](int linha, int campo) {
        for (size_t c = 0; c < campos_.size(); ++c)
            if (campos_[c] == campo)
                emit dataChanged(index(linha, int(c)), index(linha, int(c)));
        if (campo == dados_.campoMarca() && corMarcadas_.isValid())
            emit dataChanged(index(linha, 0), index(linha, columnCount() - 1), {Qt::BackgroundRole});
    });
}

int ModeloTabela::campoDaColuna(int coluna) const {
    // An out-of-range column gives -1, the same as an unbound column, so callers test a single
    // value.
    return coluna >= 0 && size_t(coluna) < campos_.size() ? campos_[size_t(coluna)] : -1;
}

int ModeloTabela::colunaDoCampo(const QString& campo) const {
    for (qsizetype i = 0; i < colunas_.size(); ++i)
        if (colunas_[i].campo.compare(campo, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// All titles are refreshed, because the old sort column must lose its colour while the new one
// gains it.
void ModeloTabela::defineOrdemTitulos(const QString& campo, const QString& orderBy) {
    campoOrdem_ = campo;
    orderBy_ = orderBy;
    if (!colunas_.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(colunas_.size()) - 1);
}

QColor ModeloTabela::corTitulo(int coluna) const {
    // Field names are compared without case. For example, sort column "valor" with "DESC" colours
    // the title of column VALOR with Descendente; every other title gets Normal, as does every
    // title when the direction is empty.
    if (coluna < 0 || coluna >= colunas_.size() || campoOrdem_.isEmpty() ||
        colunas_[coluna].campo.compare(campoOrdem_, Qt::CaseInsensitive) != 0)
        return CorTitulo::Normal;
    if (orderBy_ == u"ASC")
        return CorTitulo::Ascendente;
    if (orderBy_ == u"DESC")
        return CorTitulo::Descendente;
    return CorTitulo::Normal;
}

bool ModeloTabela::numerica(int coluna) const {
    const int c = campoDaColuna(coluna);
    if (c < 0)
        return false;
    switch (dados_.campo(c).tipo) {
    case TipoCampo::Inteiro:
    case TipoCampo::InteiroGrande:
    case TipoCampo::Real:
    case TipoCampo::Decimal:
        return true;
    default:
        return false;
    }
}

QString ModeloTabela::formata(int coluna, const db::Value& v) const {
    // A null shows as empty text, whatever the field's type.
    if (db::isNull(v))
        return {};
    // The column's own mask, else the field's (FormataCamposValor), else the type's default.
    QString mascara = colunas_.at(coluna).mascara;
    if (mascara.isEmpty()) {
        const int c = campos_.at(size_t(coluna));
        if (c >= 0)
            mascara = dados_.campo(c).mascara;
    }
    // Decimals and doubles default to two decimals with grouping; integers show plain digits and
    // go through a mask only when one is set.
    if (const auto* d = std::get_if<Decimal>(&v))
        return ptbr::formataMascara(*d, mascara.isEmpty() ? QStringLiteral("#,##0.00") : mascara);
    if (const auto* n = std::get_if<qint64>(&v))
        return mascara.isEmpty() ? QString::number(*n)
                                 : ptbr::formataMascara(Decimal(static_cast<long long>(*n)), mascara);
    // The double is fixed at six decimals first, so 1/3 becomes 0.333333, and any digits beyond
    // the sixth are dropped; the mask then rounds or pads that value.
    if (const auto* f = std::get_if<double>(&v)) {
        // Display only: the double goes through its shortest exact text.
        const Decimal d = Decimal::fromString(QString::number(*f, 'f', 6));
        return ptbr::formataMascara(d, mascara.isEmpty() ? QStringLiteral("#,##0.00") : mascara);
    }
    if (const auto* d = std::get_if<QDate>(&v))
        return ptbr::formataData(*d);
    if (const auto* dt = std::get_if<QDateTime>(&v))
        return ptbr::formataDataHora(*dt);
    if (const auto* t = std::get_if<QTime>(&v))
        return t->toString(QStringLiteral("hh:mm:ss"));
    if (std::holds_alternative<db::Blob>(v))
        return QStringLiteral("(blob)");
    // Any alternative not handled above is read as text; std::get throws std::bad_variant_access
    // when the value holds some other type.
    return std::get<QString>(v);
}

int ModeloTabela::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : dados_.count();
}

int ModeloTabela::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(colunas_.size());
}

QVariant ModeloTabela::data(const QModelIndex& index, int role) const {
    // Rows at or past the dataset's count give no data.
    if (!index.isValid() || index.row() >= dados_.count())
        return {};
    const int c = campoDaColuna(index.column());
    const ColunaGrade& col = colunas_[index.column()];
    // Icon columns show only a picture: the trimmed text of the value picks a name from
    // col.icones, and a null or unmapped value shows none. No text is drawn and the picture is
    // centred; other roles go on to the switch below.
    if (!col.icones.isEmpty()) {
        if (role == Qt::DecorationRole && c >= 0) {
            const db::Value& v = dados_.valor(index.row(), c);
            const QString chave = db::isNull(v) ? QString() : db::textoDe(v).trimmed();
            const auto it = col.icones.constFind(chave);
            return it == col.icones.constEnd() ? QVariant() : QVariant(ImagensGrade::imagem(it.value()));
        }
        if (role == Qt::DisplayRole)
            return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
    }
    switch (role) {
    case Qt::DisplayRole:
        // Unbound columns and the mark column show no text; the mark appears only as a check box.
        if (c < 0 || c == dados_.campoMarca())
            return {};
        // The trimmed value is looked up in the column's texts; a value not in the map shows as
        // empty, not as the raw value.
        if (!col.textos.isEmpty()) {
            const db::Value& v = dados_.valor(index.row(), c);
            return col.textos.value(db::isNull(v) ? QString() : db::textoDe(v).trimmed());
        }
        return formata(index.column(), dados_.valor(index.row(), c));
    case RoleValorBruto:
        return c < 0 ? QVariant() : db::toVariant(dados_.valor(index.row(), c));
    case Qt::CheckStateRole:
        if (c >= 0 && c == dados_.campoMarca())
            return dados_.marcada(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole: {
        const Qt::Alignment a = colunas_[index.column()].alinhamento;
        if (a)
            return QVariant::fromValue(a);
        // Without a designed alignment, numeric fields sit right and the rest left, all centred
        // vertically.
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (numerica(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::ForegroundRole: {
        const ColunaGrade& col = colunas_[index.column()];
        // corTexto picks the colour for each value; an invalid colour leaves the view's default.
        if (c < 0 || !col.corTexto)
            return {};
        const QColor cor = col.corTexto(dados_.valor(index.row(), c));
        return cor.isValid() ? QVariant(cor) : QVariant();
    }
    case Qt::BackgroundRole:
        // A marked row is tinted across every column, not only the mark column.
        if (corMarcadas_.isValid() && dados_.campoMarca() >= 0 && dados_.marcada(index.row()))
            return corMarcadas_;
        return {};
    default:
        return {};
    }
}

bool ModeloTabela::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the mark column's check state is written; every other edit is refused.
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    const int c = campoDaColuna(index.column());
    if (c < 0 || c != dados_.campoMarca())
        return false;
    // Any state other than Qt::Checked, a partial one included, unmarks the row.
    dados_.marca(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ModeloTabela::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsEditable flag is set, so cells never open an editor; only the mark column gains a
    // user check box.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int c = campoDaColuna(index.column());
    if (c >= 0 && c == dados_.campoMarca())
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ModeloTabela::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= colunas_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const ColunaGrade& col = colunas_[section];
    switch (role) {
    // The column's own title is used first, then the field's label, then the bare field name when
    // the dataset lacks the field.
    case Qt::DisplayRole: {
        if (!col.titulo.isEmpty())
            return col.titulo;
        const int c = campoDaColuna(section);
        return c >= 0 ? dados_.campo(c).rotulo : col.campo;
    }
    case Qt::ForegroundRole:
        return corTitulo(section);
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    // Gives the column's field name from the header, so a caller can find the field behind a
    // title.
    case RoleCampo:
        return col.campo;
    default:
        return {};
    }
}
