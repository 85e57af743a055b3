/*
 * Turns the JSON text of a report into a ReportDefinition, or throws one ReportError that carries
 * the problems found. fromJson reads the page first, then the base font, the data, the groups and
 * the bands, since bands inherit the font and are measured against the page at the end. The Reader
 * helpers do not throw: they note the problem, hand back a usable default and let the reading go
 * on, so what is built after an error can still be checked but is then dropped. check runs the
 * same reading and gives the problems as a list.
 */
#include "report/reportdefinition.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>

namespace sup {

namespace {

// Collects every problem with its place in the text ("bands.detail.items[2]") instead of stopping
// at the first, so that the editor shows them all.
class Reader
{
public:
    QStringList errors;

    void fail(const QString &where, const QString &what)
    {
        // Both texts go into one arg call, so a "%1" that came in with the user's JSON is inserted
        // as it stands and not taken for a place marker.
        errors << QStringLiteral("%1: %2").arg(where, what);
    }

    // An absent key gives the fallback, with an error only when it is required. A key that holds
    // null, a text or a negative number is an error and gives the fallback too. Zero passes, so a
    // caller that needs more than zero tests for it, as font() does.
    double number(const QJsonObject &o, const char *key, const QString &where, double fallback,
                  bool required = false)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) {
            if (required)
                fail(where, QStringLiteral("falta \"%1\"").arg(QLatin1String(key)));
            return fallback;
        }
        if (!v.isDouble() || v.toDouble() < 0) {
            fail(where, QStringLiteral("\"%1\" deve ser um número não negativo").arg(QLatin1String(key)));
            return fallback;
        }
        return v.toDouble();
    }

    // An absent key and a value of the wrong type both come back as an empty text. "required" asks
    // only that the key be there: "" passes without an error, which is why fromJson tests the
    // title again.
    QString string(const QJsonObject &o, const char *key, const QString &where, bool required = false)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) {
            if (required)
                fail(where, QStringLiteral("falta \"%1\"").arg(QLatin1String(key)));
            return {};
        }
        if (!v.isString()) {
            fail(where, QStringLiteral("\"%1\" deve ser um texto").arg(QLatin1String(key)));
            return {};
        }
        return v.toString();
    }

    // Starts from the base and overrides only the members given, so fonts cascade from definition
    // to band to item: with a band font of {"bold": true}, an item that gives only {"size": 10} is
    // bold at 10 points.
    ReportFont font(const QJsonValue &v, const ReportFont &base, const QString &where)
    {
        ReportFont f = base;
        if (v.isUndefined())
            return f;
        if (!v.isObject()) {
            fail(where, QStringLiteral("\"font\" deve ser um objeto"));
            return f;
        }
        const QJsonObject o = v.toObject();
        if (o.contains(QLatin1String("family")))
            f.family = string(o, "family", where + QStringLiteral(".font"));
        f.size = number(o, "size", where + QStringLiteral(".font"), f.size);
        // number() lets 0 through. Putting the base size back keeps the items that build on this
        // font from reporting the same mistake again.
        if (f.size <= 0) {
            fail(where + QStringLiteral(".font"), QStringLiteral("\"size\" deve ser maior que zero"));
            f.size = base.size;
        }
        // A value that is not a boolean is not reported here: toBool then keeps the inherited
        // setting.
        f.bold = o.value(QLatin1String("bold")).toBool(f.bold);
        f.italic = o.value(QLatin1String("italic")).toBool(f.italic);
        return f;
    }

    // Returns an item even when errors were noted, with defaults in the places that could not be
    // read, so that the band can go on to its other items and their positions.
    ReportItem item(const QJsonValue &v, const ReportFont &baseFont, const QString &where)
    {
        ReportItem it;
        if (!v.isObject()) {
            fail(where, QStringLiteral("item deve ser um objeto"));
            return it;
        }
        const QJsonObject o = v.toObject();
        // When the key is missing, string() has already reported it and the type is empty; the
        // last branch below skips the empty text so that the same item is not also called unknown.
        // The kind then stays Text.
        const QString type = string(o, "type", where, true);
        if (type == QLatin1String("text"))
            it.kind = ReportItem::Kind::Text;
        else if (type == QLatin1String("field"))
            it.kind = ReportItem::Kind::Field;
        else if (type == QLatin1String("line"))
            it.kind = ReportItem::Kind::Line;
        else if (type == QLatin1String("box"))
            it.kind = ReportItem::Kind::Box;
        else if (!type.isEmpty())
            fail(where, QStringLiteral("tipo de item desconhecido \"%1\"").arg(type));
        it.x = number(o, "x", where, 0, true);
        it.y = number(o, "y", where, 0, true);
        // A line may leave out either measure: without a height it is horizontal, without a width
        // vertical. The other kinds need both.
        it.width = number(o, "width", where, 0, it.kind != ReportItem::Kind::Line);
        it.height = number(o, "height", where, 0, it.kind != ReportItem::Kind::Line);
        it.font = font(o.value(QLatin1String("font")), baseFont, where);
        it.pen = number(o, "pen", where, it.pen);
        if (it.kind == ReportItem::Kind::Text)
            it.text = string(o, "text", where, true);
        if (it.kind == ReportItem::Kind::Field) {
            // Kept in upper case, as query and group names are, so that "itens.valor" and
            // "ITENS.VALOR" name the same field.
            it.field = string(o, "field", where, true).toUpper();
            it.format = string(o, "format", where);
            const QString agg = string(o, "aggregate", where);
            if (agg == QLatin1String("sum"))
                it.aggregate = ReportItem::Aggregate::Sum;
            else if (agg == QLatin1String("count"))
                it.aggregate = ReportItem::Aggregate::Count;
            else if (!agg.isEmpty())
                fail(where, QStringLiteral("\"aggregate\" deve ser \"sum\" ou \"count\""));
        }
        it.wrap = o.value(QLatin1String("wrap")).toBool(false);
        const QString align = string(o, "align", where);
        if (align == QLatin1String("right"))
            it.align = Qt::AlignRight;
        else if (align == QLatin1String("center"))
            it.align = Qt::AlignHCenter;
        else if (!align.isEmpty() && align != QLatin1String("left"))
            fail(where, QStringLiteral("\"align\" deve ser \"left\", \"center\" ou \"right\""));
        const QString fill = string(o, "fill", where);
        if (!fill.isEmpty()) {
            // An absent fill leaves the colour invalid, which means no fill; only a text that
            // gives no colour is an error.
            it.fill = QColor::fromString(fill);
            if (!it.fill.isValid())
                fail(where, QStringLiteral("cor inválida \"%1\"").arg(fill));
        }
        return it;
    }

    // An absent or null band is a choice and gives nullopt without an error. A band without items
    // is valid too: it takes up its height as blank space.
    std::optional<ReportBand> band(const QJsonValue &v, const ReportFont &baseFont, const QString &where)
    {
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isObject()) {
            fail(where, QStringLiteral("banda deve ser um objeto"));
            return std::nullopt;
        }
        const QJsonObject o = v.toObject();
        ReportBand b;
        b.height = number(o, "height", where, 0, true);
        // The local variable hides the method of the same name, so the call needs this->. The
        // band's font becomes the base for its items.
        const ReportFont font = this->font(o.value(QLatin1String("font")), baseFont, where);
        const QJsonArray items = o.value(QLatin1String("items")).toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString at = QStringLiteral("%1.items[%2]").arg(where).arg(i);
            ReportItem it = item(items.at(i), font, at);
            // The small tolerance absorbs rounding: y 0.1 and height 0.2 add up to slightly more
            // than 0.3 in a double, and must still fit a band of 0.3.
            if (it.y + it.height > b.height + 1e-9)
                fail(at, QStringLiteral("passa da altura da banda (%1 mm)").arg(b.height));
            b.items << it;
        }
        return b;
    }
};

struct PageSizeName
{
    const char *name;
    QPageSize::PageSizeId id;
};

} // namespace

// Text that is not JSON, or not a JSON object, throws at once because there is nothing further to
// read. Later problems are gathered in r and thrown together at the end.
ReportDefinition ReportDefinition::fromJson(const QByteArray &json)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError)
        throw ReportError(
            QStringLiteral("JSON inválido na posição %1: %2").arg(pe.offset).arg(pe.errorString()));
    if (!doc.isObject())
        throw ReportError(QStringLiteral("a definição deve ser um objeto JSON"));
    const QJsonObject root = doc.object();
    Reader r;
    ReportDefinition d;
    d.title = r.string(root, "title", QStringLiteral("definição"), true).trimmed();
    // A missing title was reported by string() just above; this covers one that is there but blank
    // after trimming.
    if (root.contains(QLatin1String("title")) && d.title.isEmpty())
        r.fail(QStringLiteral("definição"), QStringLiteral("\"title\" não pode ser vazio"));

    // Without a "page" object the lookups below run on an empty one and give A4, portrait and the
    // default margins.
    const QJsonObject page = root.value(QLatin1String("page")).toObject();
    const QString sizeName = page.value(QLatin1String("size")).toString(QStringLiteral("A4"));
    static const PageSizeName sizes[] = {{"A4", QPageSize::A4},
                                         {"A3", QPageSize::A3},
                                         {"A5", QPageSize::A5},
                                         {"Letter", QPageSize::Letter},
                                         {"Legal", QPageSize::Legal}};
    bool known = false;
    for (const auto &s : sizes)
        if (sizeName.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) {
            // The size comes upright; the orientation below turns it. An unknown name leaves the
            // default 210 x 297, so the checks against the page can still run.
            d.pageSize = QPageSize(s.id).size(QPageSize::Millimeter);
            known = true;
        }
    if (!known)
        r.fail(QStringLiteral("page"), QStringLiteral("tamanho de página desconhecido \"%1\"").arg(sizeName));
    const QString orientation = page.value(QLatin1String("orientation")).toString(QStringLiteral("portrait"));
    // Swaps the sides, A4 becoming 297 x 210. This must come before the width and height checks,
    // which work on the oriented page.
    if (orientation == QLatin1String("landscape"))
        d.pageSize.transpose();
    else if (orientation != QLatin1String("portrait"))
        r.fail(QStringLiteral("page"),
               QStringLiteral("\"orientation\" deve ser \"portrait\" ou \"landscape\""));
    const QJsonValue margins = page.value(QLatin1String("margins"));
    // The margins are taken as a set of four numbers or not at all; a wrong array leaves the four
    // defaults in place.
    if (!margins.isUndefined()) {
        const QJsonArray m = margins.toArray();
        if (m.size() != 4 || !m.at(0).isDouble() || !m.at(1).isDouble() || !m.at(2).isDouble() ||
            !m.at(3).isDouble())
            r.fail(QStringLiteral("page"),
                   QStringLiteral("\"margins\" deve ser [esquerda, topo, direita, base]"));
        else {
            d.marginLeft = m.at(0).toDouble();
            d.marginTop = m.at(1).toDouble();
            d.marginRight = m.at(2).toDouble();
            d.marginBottom = m.at(3).toDouble();
        }
    }
    // The root font is the base for group bands and page bands alike, so it has to be read before
    // either.
    const ReportFont font =
        r.font(root.value(QLatin1String("font")), ReportFont(), QStringLiteral("definição"));

    const QJsonObject data = root.value(QLatin1String("data")).toObject();
    d.dataset = r.string(data, "dataset", QStringLiteral("data"));
    const QJsonObject options = data.value(QLatin1String("options")).toObject();
    // Options reach the screen as texts whatever their JSON type: true becomes "true" and 5
    // becomes "5".
    for (auto it = options.begin(); it != options.end(); ++it)
        d.datasetOptions.insert(it.key(), it.value().toVariant().toString());
    const QJsonArray queries = data.value(QLatin1String("queries")).toArray();
    for (qsizetype i = 0; i < queries.size(); ++i) {
        const QString at = QStringLiteral("data.queries[%1]").arg(i);
        const QJsonObject q = queries.at(i).toObject();
        ReportQuery rq;
        rq.name = r.string(q, "name", at, true).toUpper();
        rq.sql = r.string(q, "sql", at, true);
        rq.sqlOracle = r.string(q, "sql_oracle", at);
        rq.sqlMssql = r.string(q, "sql_mssql", at);
        rq.sqlIb = r.string(q, "sql_ib", at);
        // The names are already in upper case, so "Itens" and "ITENS" count as the same query. A
        // repeated name would make "ITENS.FIELD" ambiguous.
        for (const auto &other : std::as_const(d.queries))
            if (other.name == rq.name)
                r.fail(at, QStringLiteral("consulta \"%1\" repetida").arg(rq.name));
        d.queries << rq;
    }
    for (const QJsonValue &p : data.value(QLatin1String("parameters")).toArray())
        d.parameters << p.toString().toUpper();
    if (d.dataset.isEmpty() && d.queries.isEmpty())
        r.fail(QStringLiteral("data"),
               QStringLiteral("informe \"dataset\" ou ao menos uma consulta em \"queries\""));

    // The order in the array is the nesting: groups[0] is the outermost, and a change in it closes
    // the ones after it.
    const QJsonArray groups = root.value(QLatin1String("groups")).toArray();
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString at = QStringLiteral("groups[%1]").arg(i);
        const QJsonObject g = groups.at(i).toObject();
        ReportGroup rg;
        rg.field = r.string(g, "field", at, true).toUpper();
        rg.header = r.band(g.value(QLatin1String("header")), font, at + QStringLiteral(".header"));
        rg.footer = r.band(g.value(QLatin1String("footer")), font, at + QStringLiteral(".footer"));
        rg.newPage = g.value(QLatin1String("newPage")).toBool(false);
        rg.repeatHeader = g.value(QLatin1String("repeatHeader")).toBool(false);
        d.groups << rg;
    }

    const QJsonObject bands = root.value(QLatin1String("bands")).toObject();
    // A misspelt key would otherwise be ignored and its band would silently be absent from the
    // report.
    for (auto it = bands.begin(); it != bands.end(); ++it) {
        static const QStringList known{"title", "pageHeader", "detail", "pageFooter", "summary"};
        if (!known.contains(it.key()))
            r.fail(QStringLiteral("bands"), QStringLiteral("banda desconhecida \"%1\"").arg(it.key()));
    }
    d.titleBand = r.band(bands.value(QLatin1String("title")), font, QStringLiteral("bands.title"));
    d.pageHeader = r.band(bands.value(QLatin1String("pageHeader")), font, QStringLiteral("bands.pageHeader"));
    d.detail = r.band(bands.value(QLatin1String("detail")), font, QStringLiteral("bands.detail"));
    d.pageFooter = r.band(bands.value(QLatin1String("pageFooter")), font, QStringLiteral("bands.pageFooter"));
    d.summary = r.band(bands.value(QLatin1String("summary")), font, QStringLiteral("bands.summary"));
    if (!d.detail)
        r.fail(QStringLiteral("bands"), QStringLiteral("falta a banda \"detail\""));

    // Every band must fit the page: its items within the printable width, and the band within
    // the height left after the page header and footer.
    const double usable = d.pageSize.height() - d.marginTop - d.marginBottom -
                          (d.pageHeader ? d.pageHeader->height : 0) -
                          (d.pageFooter ? d.pageFooter->height : 0);
    // On A4 with margins of 10, a header of 20 and a footer of 10, usable is 297 - 20 - 20 - 10 =
    // 247 mm and the printable width 190 mm: an item at x 150 may be 40 wide, not 41. An absent
    // band has nothing to check.
    auto fits = [&](const std::optional<ReportBand> &b, const QString &where, bool checkHeight) {
        if (!b)
            return;
        for (qsizetype i = 0; i < b->items.size(); ++i)
            if (b->items.at(i).x + b->items.at(i).width > d.printableWidth() + 1e-9)
                r.fail(QStringLiteral("%1.items[%2]").arg(where).arg(i),
                       QStringLiteral("passa da largura útil da página (%1 mm)").arg(d.printableWidth()));
        // The layout moves a band that does not fit to a new page but does not split it, so one
        // taller than the usable height would run past the bottom of any page.
        if (checkHeight && b->height > usable + 1e-9)
            r.fail(where, QStringLiteral("mais alta que o espaço da página (%1 mm)").arg(usable));
    };
    fits(d.titleBand, QStringLiteral("bands.title"), true);
    fits(d.detail, QStringLiteral("bands.detail"), true);
    fits(d.summary, QStringLiteral("bands.summary"), true);
    // The page header and footer are already taken out of usable, so their heights are judged by
    // the test on usable below, not against it.
    fits(d.pageHeader, QStringLiteral("bands.pageHeader"), false);
    fits(d.pageFooter, QStringLiteral("bands.pageFooter"), false);
    for (qsizetype i = 0; i < d.groups.size(); ++i) {
        fits(d.groups.at(i).header, QStringLiteral("groups[%1].header").arg(i), true);
        fits(d.groups.at(i).footer, QStringLiteral("groups[%1].footer").arg(i), true);
    }
    if (usable <= 0)
        r.fail(QStringLiteral("page"),
               QStringLiteral("margens e cabeçalho/rodapé não deixam espaço para o conteúdo"));

    // Nothing is returned once an error was noted, so a caller never receives a definition filled
    // up with fallbacks.
    if (!r.errors.isEmpty())
        throw ReportError(r.errors.join(QLatin1Char('\n')));
    return d;
}

// Splits the joined text back into the lines fromJson put together. Only ReportError is turned
// into a result; other exceptions pass through.
QStringList ReportDefinition::check(const QByteArray &json)
{
    try {
        fromJson(json);
        return {};
    } catch (const ReportError &e) {
        return e.text().split(QLatin1Char('\n'));
    }
}

} // namespace sup
