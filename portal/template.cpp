/*
 * Turns template files into trees of nodes and walks those trees to build a page. render() gets
 * the tree from parsed(), which reads and parses a file on first use and then serves it from a
 * cache shared by all callers under a mutex. renderNodes() carries a stack of views, the page at
 * the bottom and the current row on top, and resolves names through lookup(). Malformed or missing
 * templates surface as TemplateError, so a caller gets a whole page or none.
 */
#include "portal/template.h"

#include <QFile>
#include <QMutex>

namespace sup::portal {

View &View::set(const QString &name, const QString &text)
{
    m_texts.insert(name, text);
    return *this;
}

View &View::flag(const QString &name, bool on)
{
    m_flags.insert(name, on);
    return *this;
}

View &View::list(const QString &name, QList<View> rows)
{
    m_lists.insert(name, std::move(rows));
    return *this;
}

QString htmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    // One pass over the source characters, so the & of an entity just written is not escaped
    // again: a<b becomes a&lt;b.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Only Section and Inverted nodes have children; an include is kept by name and resolved when
// rendering.
struct Templates::Node
{
    enum class Kind { Text, Value, Section, Inverted, Include };
    Kind kind = Kind::Text;
    QString text; // the text, or the name
    QList<Node> children;
};

struct Templates::Parsed
{
    QList<Node> nodes;
};

namespace {

// Parses from pos up to the closing tag of `section` (empty: the end of the text).
QList<Templates::Node> parseNodes(const QString &src, qsizetype &pos, const QString &section,
                                  const QString &name)
{
    using Node = Templates::Node;
    QList<Node> nodes;
    while (pos < src.size()) {
        const qsizetype open = src.indexOf(QLatin1String("{{"), pos);
        if (open < 0) {
            nodes.append({Node::Kind::Text, src.mid(pos), {}});
            pos = src.size();
            break;
        }
        if (open > pos)
            nodes.append({Node::Kind::Text, src.mid(pos, open - pos), {}});
        const qsizetype close = src.indexOf(QLatin1String("}}"), open + 2);
        if (close < 0)
            throw TemplateError("template " + name.toStdString() + ": {{ without }}");
        // For "{{ name }}" at position 0, open is 0 and close is 8: the six characters between
        // trim to "name", and parsing goes on at 10.
        QString tag = src.mid(open + 2, close - open - 2).trimmed();
        pos = close + 2;
        if (tag.isEmpty())
            throw TemplateError("template " + name.toStdString() + ": empty tag");
        const QChar sigil = tag.at(0);
        const QString tagName = tag.mid(1).trimmed();
        if (sigil == QLatin1Char('/')) {
            // A closing tag must name the innermost open section: in {{#a}}{{#b}}{{/a}} the last
            // tag throws, because b is still open.
            if (tagName != section)
                throw TemplateError("template " + name.toStdString() + ": {{/" + tagName.toStdString() +
                                    "}} closes nothing open");
            return nodes;
        }
        if (sigil == QLatin1Char('#') || sigil == QLatin1Char('^')) {
            Node n{sigil == QLatin1Char('#') ? Node::Kind::Section : Node::Kind::Inverted, tagName, {}};
            // pos is shared by reference: the inner call leaves it just past the closing tag, and
            // this loop continues from there.
            n.children = parseNodes(src, pos, tagName, name);
            nodes.append(std::move(n));
        } else if (sigil == QLatin1Char('>')) {
            nodes.append({Node::Kind::Include, tagName, {}});
        } else if (sigil.isLetterOrNumber() || sigil == QLatin1Char('_')) {
            // A value has no sigil, so the whole tag is its name; tagName has already lost the
            // first letter.
            nodes.append({Node::Kind::Value, tag, {}});
        } else {
            throw TemplateError("template " + name.toStdString() + ": unknown tag {{" + tag.toStdString() +
                                "}}");
        }
    }
    if (!section.isEmpty())
        throw TemplateError("template " + name.toStdString() + ": {{#" + section.toStdString() +
                            "}} not closed");
    return nodes;
}

} // namespace

Templates::Templates(QString folder) : m_folder(std::move(folder)), m_mutex(std::make_unique<QMutex>()) {}

Templates::~Templates() = default;

const Templates::Parsed &Templates::parsed(const QString &name) const
{
    // Held through reading and parsing, so two renders cannot parse the same file at once. It is
    // released before the nodes are rendered, which lets an include call parsed() again without
    // deadlock.
    QMutexLocker lock(m_mutex.get());
    auto it = m_cache.find(name);
    if (it != m_cache.end())
        return **it;
    QFile f(m_folder + QLatin1Char('/') + name + QStringLiteral(".html"));
    if (!f.open(QIODevice::ReadOnly))
        throw TemplateError("template " + name.toStdString() + " not found");
    const QString src = QString::fromUtf8(f.readAll());
    auto p = std::make_shared<Parsed>();
    qsizetype pos = 0;
    // A parse error leaves before the insert, so a broken template is not cached and the next
    // render reads it again. Entries are not removed, and each tree sits behind a shared pointer,
    // so the returned reference survives later inserts.
    p->nodes = parseNodes(src, pos, {}, name);
    return *m_cache.insert(name, std::move(p)).value();
}

namespace {

template <class Map>
auto lookup(const QList<const View *> &scope, const Map View::*member, const QString &name) -> const
    typename Map::mapped_type *
{
    // Searches from the innermost view outwards. A name that is present but empty still counts as
    // found, so a row's empty text hides the page's text of that name.
    for (auto it = scope.crbegin(); it != scope.crend(); ++it) {
        const auto &m = (*it)->*member;
        auto found = m.constFind(name);
        if (found != m.constEnd())
            return &found.value();
    }
    return nullptr;
}

} // namespace

void Templates::renderNodes(const QList<Node> &nodes, QList<const View *> &scope, QString &out,
                            int depth) const
{
    // Only includes raise the depth, sections do not. render() starts at 0, so sixteen nested
    // includes pass and the seventeenth throws, which also stops a template that includes itself
    // without end.
    if (depth > 16)
        throw TemplateError("templates include each other too deep");
    for (const Node &n : nodes) {
        switch (n.kind) {
        case Node::Kind::Text:
            out += n.text;
            break;
        case Node::Kind::Value:
            if (const QString *t = lookup(scope, &View::m_texts, n.text))
                out += htmlEscape(*t);
            break;
        case Node::Kind::Include:
            renderNodes(parsed(n.text).nodes, scope, out, depth + 1);
            break;
        case Node::Kind::Section:
        case Node::Kind::Inverted: {
            const QList<View> *rows = lookup(scope, &View::m_lists, n.text);
            const bool *on = lookup(scope, &View::m_flags, n.text);
            const QString *text = lookup(scope, &View::m_texts, n.text);
            // A list outranks a flag and a flag outranks a text, whichever view each was found in:
            // an empty list makes the section false even if a flag of the same name is on.
            const bool truth = rows ? !rows->isEmpty() : on ? *on : text ? !text->isEmpty() : false;
            if (n.kind == Node::Kind::Inverted) {
                if (!truth)
                    renderNodes(n.children, scope, out, depth);
            } else if (rows) {
                for (const View &row : *rows) {
                    // The row joins the scope only for its own pass; left there, its values would
                    // leak into later rows and the rest of the page.
                    scope.append(&row);
                    renderNodes(n.children, scope, out, depth);
                    scope.removeLast();
                }
            } else if (truth) {
                renderNodes(n.children, scope, out, depth);
            }
            break;
        }
        }
    }
}

QString Templates::render(const QString &name, const View &view) const
{
    QList<const View *> scope{&view};
    QString out;
    renderNodes(parsed(name).nodes, scope, out, 0);
    return out;
}

} // namespace sup::portal
