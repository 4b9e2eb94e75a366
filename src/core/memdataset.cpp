/*
 * Holds a table of typed values in memory: the fields fix the row width and each cell's type, rows
 * are slices of blocks allocated ahead, and a list of real row numbers (visiveis_) gives the
 * filtered, sorted view that the visible-index methods read. Each value written through
 * defineCelula or the copy routines first passes through converte to its field's type. Changes
 * that alter the shape are bracketed by aoReiniciar/reiniciado; inicioCarga/fimCarga let a bulk
 * load emit one such pair and rebuild the view once at the end. The copy routines build fields
 * from a query's column types or another set, then fill rows by field name, with an optional
 * running total, the per-row calculation and the marks kept by key.
 */
#include "core/memdataset.h"

#include "core/formato.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The three types whose values are held as QString; they are the ones sorted by collation rather
// than by compara.
bool ehTexto(TipoCampo t) {
    return t == TipoCampo::Texto || t == TipoCampo::TextoFixo || t == TipoCampo::Memo;
}

// The kind of value named in recusa's error message; text, integer and number types share one word
// each.
QString nomeTipo(TipoCampo t) {
    switch (t) {
    case TipoCampo::Texto:
    case TipoCampo::TextoFixo:
    case TipoCampo::Memo:
        return QStringLiteral("texto");
    case TipoCampo::Inteiro:
    case TipoCampo::InteiroGrande:
        return QStringLiteral("inteiro");
    case TipoCampo::Real:
    case TipoCampo::Decimal:
        return QStringLiteral("número");
    case TipoCampo::Data:
        return QStringLiteral("data");
    case TipoCampo::Hora:
        return QStringLiteral("hora");
    case TipoCampo::DataHora:
        return QStringLiteral("data e hora");
    case TipoCampo::Blob:
        return QStringLiteral("binário");
    case TipoCampo::Logico:
        return QStringLiteral("lógico");
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return {};
}

// Every failed conversion ends here as std::invalid_argument showing the raw text of the value and
// the kind expected, so callers of converte only need to catch that one type.
[[noreturn]] void recusa(const db::Value& v, TipoCampo t) {
    throw std::invalid_argument(QStringLiteral("Valor \"%1\" não é um %2 válido")
                                    .arg(MemDataSet::textoBruto(v), nomeTipo(t))
                                    .toStdString());
}

// The shortest text that reads back as the same double, in plain notation (no exponent: 1e17
// reads "100000000000000000", 0.00001 "0.00001"); 17 digits would turn 0.1 into
// 0.10000000000000001.
QString textoDouble(double d) {
    return QString::number(d, 'f', QLocale::FloatingPointShortest);
}

// NaN and infinities, and any text Decimal::parse cannot read, are refused. Example: 0.1 gives the
// text "0.1" and so the exact Decimal 0.1, not the binary value's long expansion.
Decimal decimalDeDouble(double d) {
    if (std::isfinite(d))
        if (auto r = Decimal::parse(textoDouble(d)); r)
            return *r;
    recusa(db::Value(d), TipoCampo::Decimal);
}

// Surrounding spaces are allowed (" 42 " gives 42), but a fraction ("4.2") or a number beyond
// qint64 gives no value.
std::optional<qint64> inteiroDeTexto(const QString& s) {
    bool ok = false;
    const qint64 n = s.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

MemDataSet::MemDataSet(QObject* parent) : QObject(parent) {}

// Inside a load only the change runs: the load's last fimCarga emits the pair and rebuilds the
// view.
void MemDataSet::emiteReinicio(const std::function<void()>& mudanca) {
    if (carga_ > 0) {
        mudanca();
        return;
    }
    emit aoReiniciar();
    // If the change throws, reiniciado is still emitted so a view that saw aoReiniciar is never
    // left waiting, then the exception goes on.
    try {
        mudanca();
    } catch (...) {
        emit reiniciado();
        throw;
    }
    emit reiniciado();
}

// Loads nest: only the first call emits aoReiniciar, and rows added meanwhile get no visible-list
// rebuild until the last fimCarga.
void MemDataSet::inicioCarga() {
    if (carga_++ == 0)
        emit aoReiniciar();
}

void MemDataSet::fimCarga() {
    // An fimCarga without a matching inicioCarga is ignored, so the counter never goes below zero.
    if (carga_ == 0)
        return;
    if (--carga_ == 0) {
        reconstroiVisiveis();
        emit reiniciado();
    }
}

// Hands out the next n cells (n = number of fields) from the current block; the row is not counted
// or listed, so callers push it into dados_ and raise linhas_ themselves.
db::Value* MemDataSet::novaLinha() {
    const size_t n = campos_.size();
    if (livres_ == 0) {
        // Blocks are cut for one row width; after the fields changed, the old blocks no longer fit
        // and are all dropped.
        if (larguraBlocos_ != n) {
            blocos_.clear();
            blocosUsados_ = 0;
            larguraBlocos_ = n;
        }
        // Blocks kept by descartaLinhas are reused in order before a new one is allocated.
        if (blocosUsados_ == blocos_.size())
            blocos_.push_back(std::make_unique<db::Value[]>(LinhasPorBloco * n));
        proxima_ = blocos_[blocosUsados_++].get();
        livres_ = LinhasPorBloco;
    }
    db::Value* linha = proxima_;
    proxima_ += n;
    --livres_;
    return linha;
}

void MemDataSet::descartaLinhas() {
    dados_.clear();
    // The blocks the rows used stay for the next load (emptied): a reload of a list of the same
    // shape then writes into memory it already has instead of faulting in fresh pages. Blocks
    // the last load did not reach are given back.
    for (size_t b = 0; b < blocosUsados_; ++b) {
        // The last block in use holds only LinhasPorBloco - livres_ rows; the cells past them were
        // never handed out and are still empty.
        const size_t linhas = b + 1 == blocosUsados_ ? LinhasPorBloco - livres_ : LinhasPorBloco;
        db::Value* v = blocos_[b].get();
        std::fill(v, v + linhas * larguraBlocos_, db::Value{});
    }
    // With no rows loaded (blocosUsados_ 0) every block is freed.
    blocos_.resize(blocosUsados_);
    blocosUsados_ = 0;
    proxima_ = nullptr;
    livres_ = 0;
    linhas_ = 0;
}

// Back to a set with no fields: besides rows and blocks it drops the indices, sort, filter, mark
// and key settings and the per-row calculation.
void MemDataSet::limpaEstrutura() {
    emiteReinicio([this] {
        campos_.clear();
        indices_.clear();
        descartaLinhas();
        blocos_.clear();
        larguraBlocos_ = 0;
        visiveis_.clear();
        campoOrdem_ = -1;
        campoFiltro_ = -1;
        textoFiltro_.clear();
        campoMarca_ = campoChave_ = -1;
        calculo_ = {};
    });
}

// Names clash without regard to case, as indiceCampo matches them, so "Nome" after "NOME" is
// refused. The label defaults to the name.
int MemDataSet::adicionaCampo(const Campo& c) {
    if (c.nome.isEmpty() || indiceCampo(c.nome) >= 0)
        throw std::invalid_argument(
            QStringLiteral("Campo repetido ou sem nome: %1").arg(c.nome).toStdString());
    emiteReinicio([&] {
        Campo novo = c;
        if (novo.rotulo.isEmpty())
            novo.rotulo = novo.nome;
        campos_.push_back(novo);
        calculo_ = {};
        // A new field changes the row width, so every row and the calculation (written for the old
        // fields) go; the set must be refilled afterwards.
        descartaLinhas();
        visiveis_.clear();
    });
    return int(campos_.size()) - 1;
}

// Linear search; the first field whose name matches in any case, -1 when none does.
int MemDataSet::indiceCampo(const QString& nome) const {
    for (size_t i = 0; i < campos_.size(); ++i)
        if (campos_[i].nome.compare(nome, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// An unknown field name becomes -1 and so an empty text.
QString MemDataSet::texto(int linha, const QString& campo) const {
    return texto(linha, indiceCampo(campo));
}

// `linha` counts in the visible view; outside it the text is empty.
QString MemDataSet::texto(int linha, int campo) const {
    if (linha < 0 || linha >= count())
        return {};
    return textoCelula(real(linha), campo);
}

// `linhaReal` counts rows in storage order. The text is trimmed, so a CHAR field's padding never
// shows.
QString MemDataSet::textoCelula(int linhaReal, int campo) const {
    if (linhaReal < 0 || linhaReal >= linhas_ || campo < 0 || campo >= campoCount())
        return {};
    return db::textoDe(celula(linhaReal, campo)).trimmed();
}

// As indiceCampo, but an unknown name raises std::invalid_argument instead of giving -1.
int MemDataSet::campoObrigatorio(const QString& nome) const {
    const int i = indiceCampo(nome);
    if (i < 0)
        throw std::invalid_argument(QStringLiteral("Campo não encontrado: %1").arg(nome).toStdString());
    return i;
}

void MemDataSet::limpaIndices() {
    indices_.clear();
}

// Only the field number is checked; a repeated name is kept, and usaIndice then takes the first.
void MemDataSet::adicionaIndice(const IndiceMem& i) {
    if (i.campo < 0 || i.campo >= campoCount())
        throw std::invalid_argument(QStringLiteral("Índice sem campo: %1").arg(i.nome).toStdString());
    indices_.push_back(i);
}

// Drops the rows only; fields, indices, sort, filter and marks settings stay for the next fill.
void MemDataSet::limpa() {
    emiteReinicio([this] {
        descartaLinhas();
        visiveis_.clear();
    });
}

// Returns the new row's real position, which is linhas_ before the call.
int MemDataSet::acrescenta() {
    return insere(linhas_);
}

// `posicao` is a real row position clamped to 0..linhas_; the returned number is that real
// position, not where the row shows in the view, where a filter may hide it.
int MemDataSet::insere(int posicao) {
    if (campos_.empty())
        throw std::logic_error("Conjunto de dados sem campos");
    posicao = std::clamp(posicao, 0, linhas_);
    const size_t n = campos_.size();
    emiteReinicio([&] {
        Q_UNUSED(n);
        dados_.insert(dados_.begin() + posicao, novaLinha());
        ++linhas_;
        if (carga_ == 0)
            reconstroiVisiveis();
    });
    return posicao;
}

// `linha` is a visible index, turned into the real row before anything changes.
void MemDataSet::remove(int linha) {
    const int r = real(linha);
    emiteReinicio([&] {
        // The cells are emptied first so strings and blobs are freed now; the row's slot stays in
        // its block until descartaLinhas.
        for (int c = 0; c < campoCount(); ++c)
            dados_[size_t(r)][c] = db::Value{};
        dados_.erase(dados_.begin() + r);
        --linhas_;
        if (carga_ == 0)
            reconstroiVisiveis();
    });
}

// Works on storage order and converts the value to the field's type (std::invalid_argument when it
// cannot). It emits no signal and does not reapply sort or filter.
void MemDataSet::defineCelula(int linhaReal, int campo, const db::Value& v) {
    if (linhaReal < 0 || linhaReal >= linhas_ || campo < 0 || campo >= campoCount())
        throw std::out_of_range("Linha ou campo fora do conjunto de dados");
    dados_[size_t(linhaReal)][size_t(campo)] = converte(v, campos_[size_t(campo)].tipo);
}

// Emits valorAlterado with the visible numbers only outside a load; the view is not rebuilt, so
// the row keeps its place even when the new value would sort or filter it elsewhere.
void MemDataSet::defineValor(int linha, int campo, const db::Value& v) {
    defineCelula(real(linha), campo, v);
    if (carga_ == 0)
        emit valorAlterado(linha, campo);
}

// Runs the per-row calculation over every real row, filtered ones too, inside a load so views see
// one reset and the view is rebuilt once; a throwing calculation still closes the load.
void MemDataSet::recalcula() {
    if (!calculo_)
        return;
    inicioCarga();
    try {
        for (int r = 0; r < linhas_; ++r)
            calculo_(*this, r);
    } catch (...) {
        fimCarga();
        throw;
    }
    fimCarga();
}

// Linear search from a real row to its visible position, -1 when the filter hides it.
int MemDataSet::visivel(int linhaReal) const {
    const auto it = std::find(visiveis_.begin(), visiveis_.end(), linhaReal);
    return it == visiveis_.end() ? -1 : int(it - visiveis_.begin());
}

namespace {

// Whether `v` already holds the kind of value a field of type `tipo` stores.
bool jaNoTipo(const db::Value& v, TipoCampo tipo) {
    switch (tipo) {
    case TipoCampo::Texto:
    case TipoCampo::TextoFixo:
    case TipoCampo::Memo: return std::holds_alternative<QString>(v);
    case TipoCampo::Inteiro:
    case TipoCampo::InteiroGrande:
    case TipoCampo::Logico: return std::holds_alternative<qint64>(v);
    case TipoCampo::Decimal: return std::holds_alternative<Decimal>(v);
    case TipoCampo::Real: return std::holds_alternative<double>(v);
    case TipoCampo::Data: return std::holds_alternative<QDate>(v);
    case TipoCampo::DataHora: return std::holds_alternative<QDateTime>(v);
    case TipoCampo::Hora: return std::holds_alternative<QTime>(v);
    case TipoCampo::Blob: return std::holds_alternative<db::Blob>(v);
    }
    return false;
}

} // namespace

// Null and values already of the field's kind pass unchanged; otherwise each target type accepts a
// fixed set of source kinds and refuses the rest through recusa, which never returns, so no case
// falls into the next.
db::Value MemDataSet::converte(const db::Value& v, TipoCampo tipo) {
    if (db::isNull(v) || jaNoTipo(v, tipo))
        return v;
    switch (tipo) {
    case TipoCampo::Texto:
    case TipoCampo::TextoFixo:
    case TipoCampo::Memo:
        if (const auto* b = std::get_if<db::Blob>(&v))
            return QString::fromUtf8(b->data);
        if (const auto* d = std::get_if<QDate>(&v))
            return ptbr::formataData(*d);
        if (const auto* dt = std::get_if<QDateTime>(&v))
            return ptbr::formataDataHora(*dt);
        if (const auto* f = std::get_if<double>(&v); f && std::isfinite(*f))
            return textoDouble(*f);
        return textoBruto(v);
    case TipoCampo::Inteiro:
    case TipoCampo::InteiroGrande:
    case TipoCampo::Logico:
        if (const auto* d = std::get_if<Decimal>(&v)) {
            try {
                // A Decimal is brought to scale 0 before it becomes an integer; one too big for
                // qint64 throws and is refused.
                return qint64(d->withScale(0).toInt64());
            } catch (const std::exception&) {
                recusa(v, tipo);
            }
        }
        if (const auto* s = std::get_if<QString>(&v)) {
            // Blank text means null, not zero, for integers and decimals.
            if (s->trimmed().isEmpty())
                return db::Value{};
            if (auto n = inteiroDeTexto(*s))
                return *n;
        }
        // A double is taken only when it holds a whole number: 3.0 gives 3, 3.5 is refused.
        if (const auto* f = std::get_if<double>(&v); f && *f == double(qint64(*f)))
            return qint64(*f);
        recusa(v, tipo);
    case TipoCampo::Decimal:
        if (const auto* n = std::get_if<qint64>(&v))
            return Decimal(static_cast<long long>(*n));
        if (const auto* f = std::get_if<double>(&v))
            return decimalDeDouble(*f);
        if (const auto* s = std::get_if<QString>(&v)) {
            if (s->trimmed().isEmpty())
                return db::Value{};
            // The plain form is tried first, then the pt-BR reading of the text.
            if (auto d = Decimal::parse(s->trimmed()))
                return *d;
            if (auto d = ptbr::parseDecimal(*s))
                return *d;
        }
        recusa(v, tipo);
    case TipoCampo::Real:
        if (const auto* n = std::get_if<qint64>(&v))
            return double(*n);
        if (const auto* d = std::get_if<Decimal>(&v))
            return d->toDouble();
        if (const auto* s = std::get_if<QString>(&v)) {
            bool ok = false;
            const double f = s->trimmed().toDouble(&ok);
            if (ok)
                return f;
        }
        recusa(v, tipo);
    case TipoCampo::Data:
        if (const auto* dt = std::get_if<QDateTime>(&v))
            return dt->date();
        if (const auto* s = std::get_if<QString>(&v)) {
            if (auto d = ptbr::parseData(*s))
                return *d;
            // The pt-BR form of a date is tried before the ISO form.
            if (const QDate d = QDate::fromString(s->trimmed(), Qt::ISODate); d.isValid())
                return d;
        }
        recusa(v, tipo);
    case TipoCampo::DataHora:
        // A date alone becomes that day at midnight, also when it comes as pt-BR text.
        if (const auto* d = std::get_if<QDate>(&v))
            return QDateTime(*d, QTime(0, 0));
        if (const auto* s = std::get_if<QString>(&v)) {
            if (auto d = ptbr::parseData(*s))
                return QDateTime(*d, QTime(0, 0));
            if (const QDateTime d = QDateTime::fromString(s->trimmed(), Qt::ISODate); d.isValid())
                return d;
        }
        recusa(v, tipo);
    case TipoCampo::Hora:
        if (const auto* dt = std::get_if<QDateTime>(&v))
            return dt->time();
        if (const auto* s = std::get_if<QString>(&v)) {
            if (const QTime t = QTime::fromString(s->trimmed(), Qt::ISODate); t.isValid())
                return t;
        }
        recusa(v, tipo);
    case TipoCampo::Blob:
        if (const auto* s = std::get_if<QString>(&v))
            return db::Blob{s->toUtf8()};
        recusa(v, tipo);
    }
    recusa(v, tipo);
}

// The same conversion, but a value needing none is moved instead of copied, which matters for long
// strings and blobs in bulk loads.
db::Value MemDataSet::converte(db::Value&& v, TipoCampo tipo) {
    if (db::isNull(v) || jaNoTipo(v, tipo))
        return std::move(v);
    return converte(static_cast<const db::Value&>(v), tipo);
}

QString MemDataSet::textoBruto(const db::Value& v) {
    return db::textoDe(v);
}

// Three-way order used for sorting non-text fields and by localiza: null before any value, two
// nulls equal.
int MemDataSet::compara(const db::Value& a, const db::Value& b) {
    const bool na = db::isNull(a), nb = db::isNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    // Values of different kinds never compare by value: they order by their place in the variant,
    // so a qint64 and a Decimal of the same amount differ.
    if (a.index() != b.index())
        return a.index() < b.index() ? -1 : 1;
    return std::visit(
        [&b](const auto& x) -> int {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b);
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, QString>)
                return x.compare(y);
            else if constexpr (std::is_same_v<T, db::Blob>)
                return x.data < y.data ? -1 : (y.data < x.data ? 1 : 0);
            else if constexpr (std::is_same_v<T, Decimal>) {
                const auto o = x <=> y;
                return o < 0 ? -1 : (o > 0 ? 1 : 0);
            } else
                return x < y ? -1 : (y < x ? 1 : 0);
        },
        a);
}

// Filter first, on the raw text of the filter field containing the filter text in any case, then
// sort what passed; with neither set the view is every row in storage order.
void MemDataSet::reconstroiVisiveis() {
    std::vector<int> v;
    v.reserve(size_t(linhas_));
    if (campoFiltro_ >= 0) {
        for (int r = 0; r < linhas_; ++r)
            if (textoBruto(celula(r, campoFiltro_)).contains(textoFiltro_, Qt::CaseInsensitive))
                v.push_back(r);
    } else {
        for (int r = 0; r < linhas_; ++r)
            v.push_back(r);
    }
    if (campoOrdem_ >= 0 && ehTexto(campos_[size_t(campoOrdem_)].tipo)) {
        // Texts in the pt-BR collation, as the database orders them: accents and case next to
        // the plain letter ("ÁLVARO" before "BRUNO", "ana" beside "ANA"); digits as characters.
        QCollator colacao{QLocale(QLocale::Portuguese, QLocale::Brazil)};
        colacao.setNumericMode(false);
        colacao.setIgnorePunctuation(false);
        const size_t c = size_t(campoOrdem_);
        // Sort keys are built once per passing row, indexed by real row, instead of collating both
        // texts on every comparison.
        std::vector<std::optional<QCollatorSortKey>> chaves{size_t(linhas_)};
        for (int r : v) {
            const db::Value& x = dados_[size_t(r)][c];
            if (!db::isNull(x))
                chaves[size_t(r)].emplace(colacao.sortKey(db::textoDe(x)));
        }
        const auto menor = [&](int x, int y) {
            const auto& a = chaves[size_t(x)];
            const auto& b = chaves[size_t(y)];
            if (!a || !b)
                return !a && b; // NULL first
            return a->compare(*b) < 0;
        };
        // Descending swaps the arguments of the same test, so NULLs come last there; equal keys
        // keep storage order in both directions.
        if (ascendente_)
            std::stable_sort(v.begin(), v.end(), menor);
        else
            std::stable_sort(v.begin(), v.end(), [&](int x, int y) { return menor(y, x); });
    } else if (campoOrdem_ >= 0) {
        const size_t c = size_t(campoOrdem_);
        const auto& base = dados_;
        // Stable: equal values keep the default order in both directions.
        if (ascendente_)
            std::stable_sort(v.begin(), v.end(), [&](int x, int y) {
                return compara(base[size_t(x)][c], base[size_t(y)][c]) < 0;
            });
        else
            std::stable_sort(v.begin(), v.end(), [&](int x, int y) {
                return compara(base[size_t(x)][c], base[size_t(y)][c]) > 0;
            });
    }
    visiveis_ = std::move(v);
}

// Outside a load the view is rebuilt at once; inside one, at its last fimCarga.
void MemDataSet::ordena(int campo, bool ascendente) {
    if (campo < 0 || campo >= campoCount())
        throw std::invalid_argument("Campo de ordenação inválido");
    emiteReinicio([&] {
        campoOrdem_ = campo;
        ascendente_ = ascendente;
        if (carga_ == 0)
            reconstroiVisiveis();
    });
}

// The first index with that name in any case; its descendente flag turns into the sort direction.
void MemDataSet::usaIndice(const QString& nome) {
    for (const IndiceMem& i : indices_)
        if (i.nome.compare(nome, Qt::CaseInsensitive) == 0) {
            ordena(i.campo, !i.descendente);
            return;
        }
    throw std::invalid_argument(QStringLiteral("Índice não encontrado: %1").arg(nome).toStdString());
}

// Drops the sort so the view follows storage order again; the filter stays.
void MemDataSet::ordemPadrao() {
    emiteReinicio([this] {
        campoOrdem_ = -1;
        ascendente_ = true;
        if (carga_ == 0)
            reconstroiVisiveis();
    });
}

// An empty text, or a negative field, turns the filter off and forgets the text; only a number
// past the last field is refused.
void MemDataSet::filtra(int campo, const QString& texto) {
    if (campo >= campoCount())
        throw std::invalid_argument("Campo de filtro inválido");
    emiteReinicio([&] {
        campoFiltro_ = texto.isEmpty() ? -1 : campo;
        textoFiltro_ = campoFiltro_ < 0 ? QString() : texto;
        if (carga_ == 0)
            reconstroiVisiveis();
    });
}

// The target is converted to the field's type first, so the text "12" finds 12 in an integer
// field; a value that cannot convert throws. Returns the first match as a visible index, -1 when
// none.
int MemDataSet::localiza(int campo, const db::Value& v) const {
    const db::Value alvo = converte(v, campos_.at(size_t(campo)).tipo);
    for (int i = 0; i < count(); ++i)
        if (compara(valor(i, campo), alvo) == 0)
            return i;
    return -1;
}

// Case-sensitive prefix on the raw text in visible order; an empty prefix matches the first
// visible row.
int MemDataSet::localizaInicio(int campo, const QString& prefixo) const {
    for (int i = 0; i < count(); ++i)
        if (textoBruto(valor(i, campo)).startsWith(prefixo))
            return i;
    return -1;
}

// The mark field is required; the key field is optional, and without one chavesMarcadas and
// restauraMarcas do nothing.
void MemDataSet::defineMarca(const QString& campoMarca, const QString& campoChave, const QString& marcado,
                             const QString& desmarcado) {
    campoMarca_ = campoObrigatorio(campoMarca);
    campoChave_ = campoChave.isEmpty() ? -1 : campoObrigatorio(campoChave);
    marcado_ = marcado;
    desmarcado_ = desmarcado;
}

// Only a text exactly equal to the marked value counts; with no mark field nothing is marked.
bool MemDataSet::marcada(int linha) const {
    if (campoMarca_ < 0)
        return false;
    const db::Value& v = valor(linha, campoMarca_);
    const auto* s = std::get_if<QString>(&v);
    return s && *s == marcado_;
}

// Goes through defineValor, so the value is converted to the mark field's type and valorAlterado
// is emitted outside a load.
void MemDataSet::marca(int linha, bool sim) {
    if (campoMarca_ < 0)
        throw std::logic_error("Conjunto de dados sem campo de marca");
    defineValor(linha, campoMarca_, sim ? marcado_ : desmarcado_);
}

// Counts visible rows only; marked rows hidden by the filter are left out.
int MemDataSet::marcadas() const {
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += marcada(i) ? 1 : 0;
    return n;
}

// Unlike marcadas, looks at every real row, filtered ones too. Keys are compared as raw text, and
// repeated keys collapse into one entry.
QSet<QString> MemDataSet::chavesMarcadas() const {
    QSet<QString> chaves;
    if (campoMarca_ < 0 || campoChave_ < 0)
        return chaves;
    for (int r = 0; r < linhas_; ++r) {
        const auto* s = std::get_if<QString>(&celula(r, campoMarca_));
        if (s && *s == marcado_)
            chaves.insert(textoBruto(celula(r, campoChave_)));
    }
    return chaves;
}

// Marks the rows whose key text is in the set and never unmarks others.
void MemDataSet::restauraMarcas(const QSet<QString>& chaves) {
    if (campoMarca_ < 0 || campoChave_ < 0 || chaves.isEmpty())
        return;
    emiteReinicio([&] {
        for (int r = 0; r < linhas_; ++r)
            if (chaves.contains(textoBruto(celula(r, campoChave_))))
                defineCelula(r, campoMarca_, marcado_);
        // Marking changes which rows pass only when the filter is on the mark field, so only then
        // is the view rebuilt.
        if (carga_ == 0 && campoFiltro_ == campoMarca_)
            reconstroiVisiveis();
    });
}

// Sums visible rows; integers join exactly, other kinds are converted to Decimal, and one that
// cannot convert throws std::invalid_argument.
Decimal MemDataSet::soma(int campo) const {
    Decimal total;
    for (int i = 0; i < count(); ++i) {
        const db::Value& v = valor(i, campo);
        if (const auto* d = std::get_if<Decimal>(&v))
            total += *d;
        else if (const auto* n = std::get_if<qint64>(&v))
            total += Decimal(static_cast<long long>(*n));
        else if (!db::isNull(v))
            total += std::get<Decimal>(converte(v, TipoCampo::Decimal));
    }
    return total;
}

// ---- Copy routines

Campo CampoDeTipoSql(const QString& nome, const QString& tipoSql) {
    // Base words in capitals, then an optional (a) or (a, b): "VARCHAR(60)" gives Texto of size
    // 60, "NUMERIC(15,2)" Decimal with precision 15 and scale 2. A type that does not match
    // (digits or underscores in it) keeps its whole uppercased text as base, with a and b 0.
    static const QRegularExpression re(QStringLiteral("^([A-Z ]+?)(?:\\((\\d+)(?:\\s*,\\s*(\\d+))?\\))?$"));
    Campo c;
    c.nome = nome;
    c.rotulo = nome;
    const auto m = re.match(tipoSql.trimmed().toUpper());
    const QString base = m.hasMatch() ? m.captured(1).trimmed() : tipoSql.trimmed().toUpper();
    const int a = m.captured(2).toInt();
    const int b = m.captured(3).toInt();
    if (base == u"VARCHAR") {
        c.tipo = TipoCampo::Texto;
        c.tamanho = a > 0 ? a : 20;
    } else if (base == u"CHAR") {
        c.tipo = TipoCampo::TextoFixo;
        c.tamanho = a > 0 ? a : 20;
    } else if (base == u"SMALLINT" || base == u"INTEGER") {
        // Small integers too: as text they would sort "10" before "9" and lose their totals.
        c.tipo = TipoCampo::Inteiro;
    } else if (base == u"BIGINT") {
        c.tipo = TipoCampo::InteiroGrande;
    } else if (base == u"FLOAT" || base == u"DOUBLE PRECISION") {
        c.tipo = TipoCampo::Real;
    } else if (base == u"NUMERIC" || base == u"DECIMAL") {
        c.tipo = TipoCampo::Decimal;
        c.precisao = a;
        c.escala = b;
    } else if (base == u"DATE") {
        c.tipo = TipoCampo::Data;
    } else if (base == u"TIME") {
        c.tipo = TipoCampo::Hora;
    } else if (base == u"TIMESTAMP") {
        c.tipo = TipoCampo::DataHora;
    } else if (base.startsWith(u"BLOB")) {
        // Such names fail the pattern and arrive whole: "BLOB SUB_TYPE 1" ends in " 1" and becomes
        // Memo, any other BLOB text becomes Blob.
        c.tipo = base.endsWith(u" 1") ? TipoCampo::Memo : TipoCampo::Blob;
    } else if (base == u"BOOLEAN") {
        // Copied as the source's text for the value ("True", "False").
        c.tipo = TipoCampo::Texto;
        c.tamanho = 5;
    } else {
        c.tipo = TipoCampo::Texto;
        c.tamanho = a > 0 ? a : 20;
    }
    return c;
}

namespace {

// Rebuilds the fields from the query's columns in column order; two columns of the same name in
// any case raise std::invalid_argument from adicionaCampo.
void copiaEstruturaQuery(MemDataSet& destino, db::Query& origem) {
    destino.limpaEstrutura();
    for (int i = 0; i < origem.columnCount(); ++i)
        destino.adicionaCampo(CampoDeTipoSql(origem.columnName(i), origem.columnTypeName(i)));
}

// Only the exact type name "BOOLEAN" counts, which CampoDeTipoSql maps to a five-character text
// field.
bool colunaLogica(db::Query& q, int i) {
    return q.columnTypeName(i) == u"BOOLEAN";
}

} // namespace

// Structure only: the destination ends with no rows, indices, marks or calculation.
void CopiaDataSet(MemDataSet& destino, db::Query& origem) {
    copiaEstruturaQuery(destino, origem);
}

// Copying a set onto itself leaves it untouched. Only the fields, with their labels, are copied;
// the source's indices, sort, filter and marks are not.
void CopiaDataSet(MemDataSet& destino, const MemDataSet& origem) {
    if (&destino == &origem)
        return;
    destino.limpaEstrutura();
    for (int i = 0; i < origem.campoCount(); ++i)
        destino.adicionaCampo(origem.campo(i));
}

// The query's columns come first, then one field per name, stored in capitals with the typed case
// kept as its label. The three lists must have equal lengths, checked before the destination is
// touched.
void CopiaDataSet(MemDataSet& destino, db::Query& origem, const QStringList& nomes,
                  const QList<int>& tamanhos, const QList<TipoCampo>& tipos) {
    if (nomes.size() != tamanhos.size() || nomes.size() != tipos.size())
        throw std::invalid_argument("Listas de campos de tamanhos diferentes");
    copiaEstruturaQuery(destino, origem);
    for (qsizetype i = 0; i < nomes.size(); ++i) {
        Campo c;
        c.nome = nomes[i].toUpper();
        c.rotulo = nomes[i];
        c.tipo = tipos[i];
        c.tamanho = tamanhos[i];
        destino.adicionaCampo(c);
    }
}

namespace {

// Where each destination field comes from; -1 when the source has no field of that name.
template <typename NomeOrigem>
std::vector<int> mapeiaCampos(const MemDataSet& destino, int colunasOrigem, NomeOrigem nomeOrigem) {
    // Names are compared uppercased; when two source names match, the first wins.
    std::vector<int> mapa(size_t(destino.campoCount()), -1);
    for (int d = 0; d < destino.campoCount(); ++d) {
        const QString nome = destino.campo(d).nome.toUpper();
        for (int s = 0; s < colunasOrigem; ++s)
            if (nomeOrigem(s).toUpper() == nome) {
                mapa[size_t(d)] = s;
                break;
            }
    }
    return mapa;
}

// Null, and blank text (which converts to null), count as a default Decimal; text that is not a
// number throws.
Decimal comoDecimal(const db::Value& v) {
    if (db::isNull(v))
        return Decimal();
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    const db::Value c = MemDataSet::converte(v, TipoCampo::Decimal);
    return db::isNull(c) ? Decimal() : std::get<Decimal>(c);
}

// The running-total pair: destination field and source column, both or neither.
std::pair<int, int> camposTotal(const MemDataSet& destino, const QString& campoTotal, int colunaValor) {
    // Without a total field or a value column there is no total; a total field name that is
    // missing raises std::invalid_argument.
    if (campoTotal.isEmpty() || colunaValor < 0)
        return {-1, -1};
    return {destino.campoObrigatorio(campoTotal), colunaValor};
}

} // namespace

// Reads the query once into the destination inside a load, so views see one reset and the view is
// rebuilt once at the end; on any throw the load is still closed.
void CopiaRegistros(MemDataSet& destino, db::Query& origem, bool copiaEstrutura, const QString& campoTotal,
                    const QString& campoValor) {
    if (copiaEstrutura)
        CopiaDataSet(destino, origem);
    // Marks are saved by key before the old rows are discarded. After copiaEstrutura the mark
    // settings were cleared by limpaEstrutura, so the set is empty then and no marks come back.
    const QSet<QString> marcas = destino.chavesMarcadas();
    destino.inicioCarga();
    try {
        destino.descartaLinhas();
        const std::vector<int> mapa =
            mapeiaCampos(destino, origem.columnCount(), [&](int i) { return origem.columnName(i); });
        int colunaValor = -1;
        if (!campoTotal.isEmpty() && !campoValor.isEmpty()) {
            // The value column is looked up by its uppercased name; a missing one throws before
            // any row is read.
            colunaValor = origem.columnIndex(campoValor.toUpper());
            if (colunaValor < 0)
                throw std::invalid_argument(
                    QStringLiteral("Campo não encontrado: %1").arg(campoValor).toStdString());
        }
        // A total field with no value column given gives no total.
        const auto [dTotal, sValor] = camposTotal(destino, campoTotal, colunaValor);
        std::vector<bool> logica(mapa.size(), false);
        for (size_t d = 0; d < mapa.size(); ++d)
            // The text test first: naming a scaled numeric column's type reads the catalogue.
            logica[d] = mapa[d] >= 0 && ehTexto(destino.campo(int(d)).tipo) && colunaLogica(origem, mapa[d]);
        const size_t n = size_t(destino.campoCount());
        Decimal total;
        origem.execute();
        while (origem.next()) {
            db::Value* linha = destino.novaLinha();
            destino.dados_.push_back(linha);
            ++destino.linhas_;
            for (size_t d = 0; d < n; ++d) {
                if (mapa[d] < 0)
                    continue;
                if (logica[d]) {
                    const db::Value& v = origem.value(mapa[d]);
                    // A BOOLEAN column arrives as qint64 and is stored as "True" for any non-zero
                    // value, "False" for zero, null kept.
                    linha[d] = db::isNull(v) ? db::Value{}
                               : std::get<qint64>(v) ? db::Value{QStringLiteral("True")}
                                                     : db::Value{QStringLiteral("False")};
                } else {
                    linha[d] = MemDataSet::converte(origem.takeValue(mapa[d]), destino.campos_[d].tipo);
                }
            }
            // Running total over the rows read so far, converted to the total field's type: values
            // 10, 5 and null give totals 10, 15 and 15.
            if (dTotal >= 0) {
                total += comoDecimal(origem.value(sValor));
                linha[dTotal] = MemDataSet::converte(total, destino.campos_[size_t(dTotal)].tipo);
            }
            // The calculation runs on each row once its cells and total are filled, with the row's
            // real number.
            if (destino.calculo_)
                destino.calculo_(destino, destino.linhas_ - 1);
        }
        destino.restauraMarcas(marcas);
    } catch (...) {
        destino.fimCarga();
        throw;
    }
    destino.fimCarga();
}

// Unlike CopiaDataSet, a copy of a set onto itself throws, since discarding the destination's rows
// would empty the source.
void CopiaRegistros(MemDataSet& destino, const MemDataSet& origem, bool copiaEstrutura,
                    const QString& campoTotal, const QString& campoValor) {
    if (&destino == &origem)
        throw std::invalid_argument("Cópia de um conjunto de dados sobre ele mesmo");
    if (copiaEstrutura)
        CopiaDataSet(destino, origem);
    const QSet<QString> marcas = destino.chavesMarcadas();
    destino.inicioCarga();
    try {
        destino.descartaLinhas();
        const std::vector<int> mapa =
            mapeiaCampos(destino, origem.campoCount(), [&](int i) { return origem.campo(i).nome; });
        int colunaValor = -1;
        if (!campoTotal.isEmpty() && !campoValor.isEmpty())
            colunaValor = origem.campoObrigatorio(campoValor);
        const auto [dTotal, sValor] = camposTotal(destino, campoTotal, colunaValor);
        const size_t n = size_t(destino.campoCount());
        Decimal total;
        // Rows follow the source's visible order, so its filter and sort decide which rows come
        // across and in what order.
        destino.dados_.reserve(size_t(origem.count()));
        // Rows in the order the source shows them.
        for (int i = 0; i < origem.count(); ++i) {
            db::Value* linha = destino.novaLinha();
            destino.dados_.push_back(linha);
            ++destino.linhas_;
            for (size_t d = 0; d < n; ++d)
                if (mapa[d] >= 0)
                    linha[d] = MemDataSet::converte(origem.valor(i, mapa[d]), destino.campos_[d].tipo);
            if (dTotal >= 0) {
                total += comoDecimal(origem.valor(i, sValor));
                linha[dTotal] = MemDataSet::converte(total, destino.campos_[size_t(dTotal)].tipo);
            }
            if (destino.calculo_)
                destino.calculo_(destino, destino.linhas_ - 1);
        }
        destino.restauraMarcas(marcas);
    } catch (...) {
        destino.fimCarga();
        throw;
    }
    destino.fimCarga();
}

// Replaces every index with one per field of class Dados, named "IDX_" plus the field name, with
// its third member set to true.
void CriaIndices(MemDataSet& ds) {
    ds.limpaIndices();
    for (int i = 0; i < ds.campoCount(); ++i)
        if (ds.campo(i).classe == ClasseCampo::Dados)
            ds.adicionaIndice({QStringLiteral("IDX_") + ds.campo(i).nome, i, true});
}

// Only Real and Decimal fields get the two-decimal mask; integer fields keep theirs.
void FormataCamposValor(MemDataSet& ds) {
    for (int i = 0; i < ds.campoCount(); ++i) {
        const TipoCampo t = ds.campo(i).tipo;
        if (t == TipoCampo::Real || t == TipoCampo::Decimal)
            ds.defineMascara(i, QStringLiteral("#,##0.00"));
    }
}
