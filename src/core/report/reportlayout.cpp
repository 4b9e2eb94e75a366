/*
 * Turns a JSON report layout into a ReportLayout tree of bands and objects, checking every key,
 * type and value and throwing ReportError that names the file and the element at fault. fromFile
 * reads the bytes and hands them to fromJson, which drops a UTF-8 byte-order mark and gives them
 * to a fresh Reader. The Reader reads the page, then the default font, then each top-level band
 * recursively (header, footer, groups, details, objects), and finally checks that object names are
 * unique. Reader keeps path_ as it descends so that fail() can say where the fault is; each nested
 * step saves the path and restores it afterwards. visit walks a band tree parents first, and
 * forEachBand, findObject and findBand are built on it.
 */
#include "core/report/reportlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

// The template is parsed before anything is assigned, so when parseTemplate throws, both text_ and
// template_ keep their old values.
void ReportObject::setText(const QString& text) {
    auto t = std::make_shared<report::TextTemplate>(report::parseTemplate(text));
    text_ = text;
    template_ = std::move(t);
}

// The comparison ignores case, so "page#", "Page" and "PAGINA" all match.
bool isPageNumberName(const QString& n) {
    return n.compare(u"PAGE#", Qt::CaseInsensitive) == 0 || n.compare(u"PAGE", Qt::CaseInsensitive) == 0 ||
           n.compare(u"PAGINA", Qt::CaseInsensitive) == 0;
}

bool isTotalPagesName(const QString& n) {
    return n.compare(u"TOTALPAGES", Qt::CaseInsensitive) == 0 ||
           n.compare(u"TOTALPAGINAS", Qt::CaseInsensitive) == 0;
}

namespace {

// Reads one JSON layout, keeping the path to the element being read for error messages.
class Reader {
public:
    // One Reader is made for each read, so autoName_ and defaultFont_ start over for every layout.
    Reader(QString origin) : origin_(std::move(origin)) {}

    std::unique_ptr<ReportLayout> read(const QByteArray& json) {
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
        if (pe.error != QJsonParseError::NoError) {
            const QByteArray before = json.left(pe.offset);
            const int line = int(before.count('\n')) + 1;
            const int col = int(pe.offset - (before.lastIndexOf('\n') + 1)) + 1;
            // Thrown directly rather than through fail, so the message carries the origin but no
            // path.
            throw ReportError(QStringLiteral("Layout de relatório %1 inválido: linha %2, coluna %3: %4")
                                  .arg(origin_)
                                  .arg(line)
                                  .arg(col)
                                  .arg(pe.errorString()));
        }
        if (!doc.isObject())
            fail(QStringLiteral("o layout deve ser um objeto JSON"));
        auto layout = std::make_unique<ReportLayout>();
        layout->origin = origin_;
        const QJsonObject o = doc.object();
        // Any key outside this list fails the read, so a misspelt key is reported rather than
        // ignored.
        checkKeys(o, {"format", "title", "page", "font", "bands"});
        // "format" may be left out. When it is present it must be exactly this string, and a
        // non-string value reads as empty text and fails.
        if (o.contains("format") && o.value("format").toString() != u"tarvo-report-1")
            fail(QStringLiteral("formato \"%1\" desconhecido (esperado \"tarvo-report-1\")")
                     .arg(o.value("format").toString()));
        layout->title = str(o, "title", {});
        // A missing "page" becomes an empty object, so readPage applies its defaults (A4,
        // portrait, 10 mm margins).
        readPage(o.value("page").toObject(), layout->page);
        // Must be set before the bands are read, because readObject takes each text object's font
        // from defaultFont_.
        defaultFont_ = readFont(o.value("font"), ReportFont{});
        layout->font = defaultFont_;
        const QJsonArray bands = arr(o, "bands");
        // Indexed by band type. The size covers every enum value because PageFooter is the last
        // one. Any top-level type other than MasterData may appear at most once.
        bool seen[int(ReportBand::Type::PageFooter) + 1] = {};
        for (int i = 0; i < bands.size(); ++i) {
            // The path restarts at each top-level band, counted from 1.
            path_ = QStringLiteral("banda %1").arg(i + 1);
            auto b = readBand(bands[i], nullptr, nullptr);
            const int t = int(b->type);
            if (b->type != ReportBand::Type::MasterData && seen[t])
                fail(QStringLiteral("banda \"%1\" repetida").arg(typeName(b->type)));
            seen[t] = true;
            layout->bands.push_back(std::move(b));
        }
        // Cleared so that a duplicate-name error is not blamed on the last band read.
        path_.clear();
        // Names must be unique: screens address objects by name.
        QSet<QString> names;
        // Names are compared in upper case, so "Total" and "TOTAL" count as the same name. The
        // check covers nested bands through forEachBand.
        layout->forEachBand([&](ReportBand& b) {
            for (const ReportObject& obj : b.objects) {
                if (obj.name.isEmpty())
                    continue;
                const QString k = obj.name.toUpper();
                if (names.contains(k))
                    fail(QStringLiteral("objeto \"%1\" repetido").arg(obj.name));
                names.insert(k);
            }
        });
        return layout;
    }

private:
    QString origin_;
    QString path_;
    ReportFont defaultFont_;
    int autoName_ = 0;

    // The path is added in parentheses only when it is set. [[noreturn]] lets callers such as
    // expr() end without a return.
    [[noreturn]] void fail(const QString& what) const {
        throw ReportError(
            QStringLiteral("Layout de relatório %1 inválido%2: %3")
                .arg(origin_, path_.isEmpty() ? QString() : QStringLiteral(" (") + path_ + u')', what));
    }

    // Keys are compared exactly, with case, against the allowed list.
    void checkKeys(const QJsonObject& o, std::initializer_list<const char*> allowed) const {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            for (const char* a : allowed)
                if (it.key() == QLatin1StringView(a))
                    ok = true;
            if (!ok)
                fail(QStringLiteral("chave desconhecida \"%1\"").arg(it.key()));
        }
    }
    // A missing key gives def. A present value that is not a string fails, null included. An
    // explicit "" comes back empty, and callers treat that the same as a missing key.
    QString str(const QJsonObject& o, const char* k, const QString& def) const {
        const QJsonValue v = o.value(QLatin1StringView(k));
        if (v.isUndefined())
            return def;
        if (!v.isString())
            fail(QStringLiteral("\"%1\" deve ser um texto").arg(QLatin1StringView(k)));
        return v.toString();
    }
    // JSON numbers, integers included, arrive as doubles. With the default min of 0, negative
    // values fail unless a caller passes a lower minimum.
    double num(const QJsonObject& o, const char* k, double def, double min = 0) const {
        const QJsonValue v = o.value(QLatin1StringView(k));
        if (v.isUndefined())
            return def;
        if (!v.isDouble())
            fail(QStringLiteral("\"%1\" deve ser um número").arg(QLatin1StringView(k)));
        if (v.toDouble() < min)
            fail(QStringLiteral("\"%1\" não pode ser menor que %2").arg(QLatin1StringView(k)).arg(min));
        return v.toDouble();
    }
    bool boolean(const QJsonObject& o, const char* k, bool def) const {
        const QJsonValue v = o.value(QLatin1StringView(k));
        if (v.isUndefined())
            return def;
        if (!v.isBool())
            fail(QStringLiteral("\"%1\" deve ser true ou false").arg(QLatin1StringView(k)));
        return v.toBool();
    }
    // A missing key gives an empty array, so the loops over it do nothing.
    QJsonArray arr(const QJsonObject& o, const char* k) const {
        const QJsonValue v = o.value(QLatin1StringView(k));
        if (v.isUndefined())
            return {};
        if (!v.isArray())
            fail(QStringLiteral("\"%1\" deve ser uma lista").arg(QLatin1StringView(k)));
        return v.toArray();
    }
    // A missing or empty string gives def. Otherwise the text must be something QColor::fromString
    // accepts, such as "red" or "#rrggbb".
    QColor color(const QJsonObject& o, const char* k, const QColor& def) const {
        const QString s = str(o, k, {});
        if (s.isEmpty())
            return def;
        const QColor c = QColor::fromString(s);
        if (!c.isValid())
            fail(QStringLiteral("cor \"%1\" inválida").arg(s));
        return c;
    }
    // A parse error is thrown again through fail, so its message gains the origin and the current
    // path.
    std::shared_ptr<const report::Expr> expr(const QString& text) const {
        try {
            return std::shared_ptr<const report::Expr>(report::parseExpression(text));
        } catch (const ReportError& e) {
            fail(e.mensagem());
        }
    }

    // The method is const but must set path_, so it goes through const_cast. The saved path is put
    // back only on success, because any failure throws anyway.
    void readPage(const QJsonObject& p, ReportPageSetup& page) const {
        const QString savedPath = path_;
        const_cast<Reader*>(this)->path_ = QStringLiteral("page");
        checkKeys(p, {"size", "width", "height", "orientation", "margins"});
        // The size name is upper-cased, so "a4" and "Letter" are accepted. Sizes are portrait
        // width × height in millimetres.
        const QString size = str(p, "size", QStringLiteral("A4")).toUpper();
        if (size == u"A4")
            page.size = {210, 297};
        else if (size == u"A5")
            page.size = {148, 210};
        else if (size == u"A3")
            page.size = {297, 420};
        else if (size == u"LETTER")
            page.size = {215.9, 279.4};
        else if (size == u"LEGAL")
            page.size = {215.9, 355.6};
        else
            fail(QStringLiteral("tamanho de página \"%1\" desconhecido").arg(size));
        const QString orient = str(p, "orientation", QStringLiteral("portrait"));
        // Landscape swaps the sides, so A4 becomes 297 × 210. Unlike the size, the orientation
        // text is matched with case.
        if (orient == u"landscape")
            page.size.transpose();
        else if (orient != u"portrait")
            fail(QStringLiteral("orientação \"%1\" desconhecida (portrait ou landscape)").arg(orient));
        // An explicit width or height overrides the named size after orientation. Width must be at
        // least 10. Height may be 0, which autoHeight() treats as one page as tall as its content;
        // for example {"size":"A4","height":0} gives 210 mm wide with no fixed height.
        page.size.setWidth(num(p, "width", page.size.width(), 10));
        page.size.setHeight(num(p, "height", page.size.height(), 0));
        const QJsonValue m = p.value("margins");
        // A single number sets all four margins. An array of exactly four sets left, top, right
        // and bottom in that order. Any other present value fails.
        if (m.isDouble()) {
            const double v = m.toDouble();
            page.margins = {v, v, v, v};
        } else if (m.isArray() && m.toArray().size() == 4) {
            const QJsonArray a = m.toArray();
            page.margins = {a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()};
        } else if (!m.isUndefined()) {
            fail(QStringLiteral("\"margins\" deve ser um número ou [esquerda, topo, direita, base]"));
        }
        // The horizontal margins are always checked, the vertical ones only when the height is
        // fixed. For example, width 210 with left and right margins of 105 each gives 210 >= 210
        // and fails.
        if (page.margins.left() + page.margins.right() >= page.size.width() ||
            (!page.autoHeight() && page.margins.top() + page.margins.bottom() >= page.size.height()))
            fail(QStringLiteral("margens maiores que a página"));
        const_cast<Reader*>(this)->path_ = savedPath;
    }

    // Each key that is left out is inherited from base. The layout font starts from ReportFont{},
    // and text objects start from the layout font. The size must be at least 1.
    ReportFont readFont(const QJsonValue& v, const ReportFont& base) const {
        if (v.isUndefined())
            return base;
        if (!v.isObject())
            fail(QStringLiteral("\"font\" deve ser um objeto"));
        const QJsonObject f = v.toObject();
        checkKeys(f, {"family", "size", "bold", "italic", "underline"});
        ReportFont r = base;
        r.family = str(f, "family", base.family);
        r.size = num(f, "size", base.size, 1);
        r.bold = boolean(f, "bold", base.bold);
        r.italic = boolean(f, "italic", base.italic);
        r.underline = boolean(f, "underline", base.underline);
        return r;
    }

    // Used only in error messages. For the top-level types the names match the JSON "type"
    // strings.
    static QString typeName(ReportBand::Type t) {
        switch (t) {
        case ReportBand::Type::ReportTitle:
            return QStringLiteral("reportTitle");
        case ReportBand::Type::PageHeader:
            return QStringLiteral("pageHeader");
        case ReportBand::Type::ColumnHeader:
            return QStringLiteral("columnHeader");
        case ReportBand::Type::MasterData:
            return QStringLiteral("masterData");
        case ReportBand::Type::DetailData:
            return QStringLiteral("detailData");
        case ReportBand::Type::DataHeader:
            return QStringLiteral("header");
        case ReportBand::Type::DataFooter:
            return QStringLiteral("footer");
        case ReportBand::Type::GroupHeader:
            return QStringLiteral("group header");
        case ReportBand::Type::GroupFooter:
            return QStringLiteral("group footer");
        case ReportBand::Type::Summary:
            return QStringLiteral("summary");
        case ReportBand::Type::PageFooter:
            return QStringLiteral("pageFooter");
        }
        return {};
    }

    // `forced`: the type of a nested band (header, footer, group bands, details); null for top level.
    std::unique_ptr<ReportBand> readBand(const QJsonValue& v, const ReportBand::Type* forced,
                                         ReportBand* owner) {
        if (!v.isObject())
            fail(QStringLiteral("cada banda deve ser um objeto"));
        const QJsonObject o = v.toObject();
        // owner is the enclosing data band for header, footer, group and detail bands, and null at
        // the top level.
        auto b = std::make_unique<ReportBand>();
        b->owner = owner;
        if (forced) {
            b->type = *forced;
            // Detail entries may leave out "type" or give "detailData". For the other forced
            // types, a "type" key is accepted but its value is never read.
            if (b->type == ReportBand::Type::DetailData && str(o, "type", "detailData") != u"detailData")
                fail(QStringLiteral("\"details\" só aceita bandas detailData"));
        } else {
            // Only these six types are accepted at the top level, matched with case. Detail,
            // header, footer and group bands can appear only nested.
            static const std::pair<const char*, ReportBand::Type> types[] = {
                {"reportTitle", ReportBand::Type::ReportTitle},
                {"pageHeader", ReportBand::Type::PageHeader},
                {"columnHeader", ReportBand::Type::ColumnHeader},
                {"masterData", ReportBand::Type::MasterData},
                {"summary", ReportBand::Type::Summary},
                {"pageFooter", ReportBand::Type::PageFooter},
            };
            const QString t = str(o, "type", {});
            bool found = false;
            for (const auto& [n, ty] : types)
                if (t == QLatin1StringView(n)) {
                    b->type = ty;
                    found = true;
                }
            if (!found)
                fail(QStringLiteral("tipo de banda \"%1\" desconhecido").arg(t));
        }
        b->name = str(o, "name", {});
        // The band's name is added to the path so later errors read, for example, banda 2 "Itens".
        if (!b->name.isEmpty())
            path_ += QStringLiteral(" \"%1\"").arg(b->name);
        // The allowed keys depend on the band type, so this check runs only after the type is
        // known. Header and footer bands are not data bands, so they cannot nest further bands.
        if (b->isData())
            checkKeys(o, {"type", "name", "height", "visible", "newPageBefore", "printIf", "objects",
                          "dataset", "link", "header", "footer", "groups", "details"});
        else if (b->type == ReportBand::Type::PageHeader)
            checkKeys(o, {"type", "name", "height", "visible", "printIf", "objects", "printOnFirstPage"});
        else if (b->type == ReportBand::Type::PageFooter)
            checkKeys(o, {"type", "name", "height", "visible", "printIf", "objects", "printOnLastPage"});
        else if (b->type == ReportBand::Type::GroupHeader)
            checkKeys(o, {"type", "name", "height", "visible", "newPageBefore", "printIf", "objects",
                          "repeatOnNewPage"});
        else
            checkKeys(o, {"type", "name", "height", "visible", "newPageBefore", "printIf", "objects"});
        b->height = num(o, "height", 0);
        b->visible = boolean(o, "visible", true);
        b->newPageBefore = boolean(o, "newPageBefore", false);
        // These flags are read for every band type. Where checkKeys above did not allow them, they
        // keep their defaults.
        b->printOnFirstPage = boolean(o, "printOnFirstPage", true);
        b->printOnLastPage = boolean(o, "printOnLastPage", true);
        b->repeatOnNewPage = boolean(o, "repeatOnNewPage", false);
        b->printIf = str(o, "printIf", {});
        // Parsed once at load, so a syntax error fails the read. When printIf is empty,
        // printIfExpr stays null.
        if (!b->printIf.isEmpty())
            b->printIfExpr = expr(b->printIf);
        const QJsonArray objs = arr(o, "objects");
        // Each object's path is built from the band's path, and the band's path is put back after
        // the loop so later errors name the band.
        const QString bandPath = path_;
        for (int i = 0; i < objs.size(); ++i) {
            path_ = bandPath + QStringLiteral(", objeto %1").arg(i + 1);
            b->objects.push_back(readObject(objs[i]));
        }
        path_ = bandPath;
        if (b->isData()) {
            b->dataset = str(o, "dataset", {});
            // Every data band, master or detail, must name a dataset.
            if (b->dataset.isEmpty())
                fail(QStringLiteral("banda de dados sem \"dataset\""));
            const QJsonValue link = o.value("link");
            if (!link.isUndefined()) {
                // "link" is valid only on a detail band, must be an object, and needs both names
                // non-empty.
                if (b->type != ReportBand::Type::DetailData || !link.isObject())
                    fail(QStringLiteral(
                        "\"link\" só vale em detailData, como {\"master\": ..., \"detail\": ...}"));
                const QJsonObject l = link.toObject();
                checkKeys(l, {"master", "detail"});
                b->linkMaster = str(l, "master", {});
                b->linkDetail = str(l, "detail", {});
                if (b->linkMaster.isEmpty() || b->linkDetail.isEmpty())
                    fail(QStringLiteral("\"link\" precisa de \"master\" e \"detail\""));
            }
            // Kept as local constants because readBand takes the forced type by pointer.
            const ReportBand::Type th = ReportBand::Type::DataHeader, tf = ReportBand::Type::DataFooter,
                                   gh = ReportBand::Type::GroupHeader, gf = ReportBand::Type::GroupFooter,
                                   td = ReportBand::Type::DetailData;
            if (o.contains("header")) {
                path_ = bandPath + QStringLiteral(", header");
                b->header = readBand(o.value("header"), &th, b.get());
            }
            if (o.contains("footer")) {
                path_ = bandPath + QStringLiteral(", footer");
                b->footer = readBand(o.value("footer"), &tf, b.get());
            }
            // Groups are kept in array order, which is outermost first.
            const QJsonArray groups = arr(o, "groups");
            for (int i = 0; i < groups.size(); ++i) {
                path_ = bandPath + QStringLiteral(", grupo %1").arg(i + 1);
                if (!groups[i].isObject())
                    fail(QStringLiteral("cada grupo deve ser um objeto"));
                const QJsonObject g = groups[i].toObject();
                checkKeys(g, {"expression", "header", "footer"});
                ReportBand::Group grp;
                grp.expression = str(g, "expression", {});
                if (grp.expression.isEmpty())
                    fail(QStringLiteral("grupo sem \"expression\""));
                // The group expression is parsed at load time, like printIf.
                grp.expr = expr(grp.expression);
                const QString gp = path_;
                if (g.contains("header")) {
                    path_ = gp + QStringLiteral(", header");
                    grp.header = readBand(g.value("header"), &gh, b.get());
                }
                if (g.contains("footer")) {
                    path_ = gp + QStringLiteral(", footer");
                    grp.footer = readBand(g.value("footer"), &gf, b.get());
                }
                b->groups.push_back(std::move(grp));
            }
            const QJsonArray details = arr(o, "details");
            for (int i = 0; i < details.size(); ++i) {
                path_ = bandPath + QStringLiteral(", detalhe %1").arg(i + 1);
                // Details are full data bands read recursively, so a detail may have its own
                // header, footer, groups and details.
                b->details.push_back(readBand(details[i], &td, b.get()));
            }
            path_ = bandPath;
        }
        return b;
    }

    ReportObject readObject(const QJsonValue& v) {
        if (!v.isObject())
            fail(QStringLiteral("cada objeto deve ser um objeto JSON"));
        const QJsonObject o = v.toObject();
        ReportObject obj;
        obj.name = str(o, "name", {});
        if (!obj.name.isEmpty())
            path_ += QStringLiteral(" \"%1\"").arg(obj.name);
        // An object with no "type" is a text object.
        const QString type = str(o, "type", QStringLiteral("text"));
        if (type == u"text") {
            obj.type = ReportObject::Type::Text;
            checkKeys(o, {"type", "name",   "x",     "y",          "width",      "height",  "visible",
                          "text", "format", "align", "valign",     "wrap",       "stretch", "shrink",   "hideZeros",
                          "font", "color",  "frame", "frameWidth", "frameColor", "fill"});
        } else if (type == u"line") {
            obj.type = ReportObject::Type::Line;
            checkKeys(o, {"type", "name", "x", "y", "width", "height", "visible", "lineWidth", "color"});
        } else if (type == u"rect") {
            obj.type = ReportObject::Type::Rect;
            checkKeys(o, {"type", "name", "x", "y", "width", "height", "visible", "frame", "frameWidth",
                          "frameColor", "fill"});
        } else if (type == u"picture") {
            obj.type = ReportObject::Type::Picture;
            checkKeys(o, {"type", "name", "x", "y", "width", "height", "visible", "file", "expression",
                          "keepAspect", "center", "frame", "frameWidth", "frameColor", "fill"});
        } else {
            fail(QStringLiteral("tipo de objeto \"%1\" desconhecido").arg(type));
        }
        // Unnamed objects become "_obj1", "_obj2", and so on, counted across the whole layout in
        // reading order.
        if (obj.name.isEmpty())
            obj.name = QStringLiteral("_obj%1").arg(++autoName_);
        const bool isLine = obj.type == ReportObject::Type::Line;
        // x and y may go down to -1e6. Width and height must be 0 or more, except on lines, which
        // accept negative values.
        obj.geometry = QRectF(num(o, "x", 0, -1e6), num(o, "y", 0, -1e6),
                              num(o, "width", 0, isLine ? -1e6 : 0), num(o, "height", 0, isLine ? -1e6 : 0));
        obj.visible = boolean(o, "visible", true);
        obj.frame = 0;
        // A comma list of sides, OR-ed together. For example "left, bottom" gives 1|8 = 9. A rect
        // defaults to "all" (15) and every other type to "none"; "none" adds nothing, so
        // "none,top" gives 2.
        const QString frame = str(o, "frame", obj.type == ReportObject::Type::Rect ? "all" : "none");
        for (const QString& part : frame.split(u',', Qt::SkipEmptyParts)) {
            const QString p = part.trimmed();
            if (p == u"all")
                obj.frame |= ReportObject::FrameAll;
            else if (p == u"left")
                obj.frame |= ReportObject::FrameLeft;
            else if (p == u"top")
                obj.frame |= ReportObject::FrameTop;
            else if (p == u"right")
                obj.frame |= ReportObject::FrameRight;
            else if (p == u"bottom")
                obj.frame |= ReportObject::FrameBottom;
            else if (p != u"none")
                fail(QStringLiteral("borda \"%1\" desconhecida").arg(p));
        }
        // A line keeps its stroke in frameWidth and frameColor but reads them from "lineWidth" and
        // "color". For a line, "color" also sets obj.color below.
        obj.frameWidth = num(o, isLine ? "lineWidth" : "frameWidth", 0.2);
        obj.frameColor = color(o, isLine ? "color" : "frameColor", Qt::black);
        // The default is an invalid QColor, which means no fill.
        obj.fill = color(o, "fill", QColor());
        obj.color = color(o, "color", Qt::black);
        // Errors already raised by fail start with "Layout de relatório" and are rethrown
        // unchanged. Errors from parsing (setText) go through fail so they gain the origin and
        // path.
        try {
            if (obj.type == ReportObject::Type::Text) {
                obj.setText(str(o, "text", {}));
                obj.format = str(o, "format", {});
                // The defaults are left and vertically centred, matching the "left" and "center"
                // defaults read below.
                Qt::Alignment h = Qt::AlignLeft, vv = Qt::AlignVCenter;
                const QString a = str(o, "align", QStringLiteral("left"));
                if (a == u"center")
                    h = Qt::AlignHCenter;
                else if (a == u"right")
                    h = Qt::AlignRight;
                else if (a == u"justify")
                    h = Qt::AlignJustify;
                else if (a != u"left")
                    fail(QStringLiteral("alinhamento \"%1\" desconhecido").arg(a));
                const QString va = str(o, "valign", QStringLiteral("center"));
                if (va == u"top")
                    vv = Qt::AlignTop;
                else if (va == u"bottom")
                    vv = Qt::AlignBottom;
                else if (va != u"center")
                    fail(QStringLiteral("alinhamento vertical \"%1\" desconhecido").arg(va));
                obj.align = h | vv;
                obj.wrap = boolean(o, "wrap", true);
                obj.stretch = boolean(o, "stretch", false);
                obj.shrink = boolean(o, "shrink", false);
                obj.hideZeros = boolean(o, "hideZeros", false);
                // The object's font inherits from the layout's default font, key by key.
                obj.font = readFont(o.value("font"), defaultFont_);
            } else if (obj.type == ReportObject::Type::Picture) {
                obj.keepAspect = boolean(o, "keepAspect", true);
                obj.center = boolean(o, "center", true);
                obj.file = str(o, "file", {});
                const QString e = str(o, "expression", {});
                // Exactly one of "file" or "expression" is required; giving both or neither fails.
                if (obj.file.isEmpty() == e.isEmpty())
                    fail(QStringLiteral("figura precisa de \"file\" ou de \"expression\""));
                // The expression is stored as the object's text. For a file picture it is empty,
                // which leaves an empty template.
                obj.setText(e);
                if (!obj.file.isEmpty()) {
                    // A layout may come from the update server: its pictures stay inside its own
                    // folder (no absolute path, no "..").
                    const QString pasta = QFileInfo(origin_).absoluteDir().absolutePath();
                    // Backslashes become slashes and the path is cleaned before the check. For
                    // example, in folder /r, "logo.png" gives relativo "logo.png" and passes,
                    // while "..\\x.png" cleans to /x.png, gives relativo "../x.png" and fails.
                    const QString path =
                        QDir::cleanPath(pasta + u'/' + QString(obj.file).replace(u'\\', u'/'));
                    const QString relativo = QDir(pasta).relativeFilePath(path);
                    if (QDir::isAbsolutePath(obj.file) || obj.file.startsWith(u'\\') ||
                        relativo.startsWith(QStringLiteral("..")) || QDir::isAbsolutePath(relativo))
                        fail(QStringLiteral("figura \"%1\" fora da pasta do layout").arg(obj.file));
                    // The image is loaded while reading, so a missing or unreadable file fails the
                    // whole layout.
                    if (!obj.image.load(path))
                        fail(QStringLiteral("figura \"%1\" não encontrada ou ilegível").arg(obj.file));
                }
            }
        } catch (const ReportError& e) {
            if (e.mensagem().startsWith(u"Layout de relatório"))
                throw;
            fail(e.mensagem());
        }
        return obj;
    }
};

// Visits the band, then its header, then each group's header and footer, then its details (each
// with its own subtree), and last its footer.
void visit(ReportBand& b, const std::function<void(ReportBand&)>& fn) {
    fn(b);
    if (b.header)
        visit(*b.header, fn);
    for (auto& g : b.groups) {
        if (g.header)
            visit(*g.header, fn);
        if (g.footer)
            visit(*g.footer, fn);
    }
    for (auto& d : b.details)
        visit(*d, fn);
    if (b.footer)
        visit(*b.footer, fn);
}

} // namespace

// The mark is the three UTF-8 bytes EF BB BF. Error positions are then counted on the bytes that
// follow it.
std::unique_ptr<ReportLayout> ReportLayout::fromJson(const QByteArray& json, const QString& origin) {
    // Editors on Windows may save a byte-order mark, which the JSON reader refuses.
    if (json.startsWith("\xEF\xBB\xBF"))
        return Reader(origin).read(json.mid(3));
    return Reader(origin).read(json);
}

std::unique_ptr<ReportLayout> ReportLayout::fromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(
            QStringLiteral("Não foi possível abrir o layout de relatório %1: %2").arg(path, f.errorString()));
    // The path becomes the origin, used in error messages and as the base folder for pictures.
    return fromJson(f.readAll(), path);
}

void ReportLayout::forEachBand(const std::function<void(ReportBand&)>& fn) {
    for (auto& b : bands)
        visit(*b, fn);
}

// The search ignores case and keeps the first match in forEachBand order. It returns null when
// nothing matches.
ReportObject* ReportLayout::findObject(const QString& name) {
    ReportObject* found = nullptr;
    forEachBand([&](ReportBand& b) {
        for (ReportObject& o : b.objects)
            if (!found && o.name.compare(name, Qt::CaseInsensitive) == 0)
                found = &o;
    });
    return found;
}

// Unnamed bands never match, even when the name searched for is empty. The first match in walking
// order is kept.
ReportBand* ReportLayout::findBand(const QString& name) {
    ReportBand* found = nullptr;
    forEachBand([&](ReportBand& b) {
        if (!found && !b.name.isEmpty() && b.name.compare(name, Qt::CaseInsensitive) == 0)
            found = &b;
    });
    return found;
}
