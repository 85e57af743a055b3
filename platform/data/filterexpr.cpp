/*
 * Turns a filter text into a tree once and then tests rows against it. tokenize cuts the text into
 * tokens ending in an End mark, Parser builds FilterNode objects by recursive descent, and eval
 * walks them for each row, fetching field values through the caller's RowValue. Field names become
 * positions during parsing, so a filter must be parsed again if the field positions or types
 * change. Faults in the text raise DataSetError while parsing, through fail.
 */
#include "data/filterexpr.h"

#include "core/packet.h"
#include "data/field.h"

#include <cmath>
#include <vector>

namespace sup::detail {

namespace {

enum class Tok { End, LParen, RParen, Field, Text, Number, Null, And, Or, Not, Is, Op };
enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

struct Token
{
    Tok kind = Tok::End;
    QString text;
    double number = 0;
    Op op = Op::Eq;
    int pos = 0;
};

// The position given is counted from 1, and the quoted filter text is cut to 200 characters to
// keep the message short.
[[noreturn]] void fail(const QString &text, int pos, const QString &what)
{
    throw DataSetError(QStringLiteral("Filtro inválido (%1, posição %2): %3")
                           .arg(what)
                           .arg(pos + 1)
                           .arg(text.left(200))
                           .toStdString());
}

// Makes one left-to-right pass. Each branch must move i past what it read or raise, otherwise the
// loop would not end.
std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    int i = 0;
    const int n = static_cast<int>(s.size());
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (c == QLatin1Char('(')) {
            t.kind = Tok::LParen;
            ++i;
        } else if (c == QLatin1Char(')')) {
            t.kind = Tok::RParen;
            ++i;
        } else if (c == QLatin1Char('[')) {
            // Brackets allow names with spaces or names equal to a keyword, such as [Not]. The
            // name runs to the first "]", so it cannot contain one.
            const int close = static_cast<int>(s.indexOf(QLatin1Char(']'), i + 1));
            if (close < 0)
                fail(s, i, QStringLiteral("falta \"]\""));
            t.kind = Tok::Field;
            t.text = s.mid(i + 1, close - i - 1).trimmed();
            i = close + 1;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar q = c;
            QString v;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s.at(i) == q) {
                    // A doubled quote stands for one quote inside the text: 'D''Oeste' gives
                    // D'Oeste. The other kind of quote needs no doubling.
                    if (i + 1 < n && s.at(i + 1) == q) {
                        v += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                v += s.at(i++);
            }
            if (!closed)
                fail(s, t.pos, QStringLiteral("texto sem aspas de fechamento"));
            t.kind = Tok::Text;
            t.text = v;
        } else if (c.isDigit() ||
                   ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < n && s.at(i + 1).isDigit())) {
            int j = i + 1;
            while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                ++j;
            bool ok = false;
            t.number = s.mid(i, j - i).toDouble(&ok);
            if (!ok)
                fail(s, i, QStringLiteral("número inválido"));
            t.kind = Tok::Number;
            i = j;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            t.kind = Tok::Op;
            // At the end of the text d is a null character, which matches no second operator
            // character, so a final "<" reads as Lt.
            const QChar d = i + 1 < n ? s.at(i + 1) : QChar();
            if (c == QLatin1Char('=')) {
                t.op = Op::Eq;
                ++i;
            } else if (c == QLatin1Char('<') && d == QLatin1Char('>')) {
                t.op = Op::Ne;
                i += 2;
            } else if (d == QLatin1Char('=')) {
                t.op = c == QLatin1Char('<') ? Op::Le : Op::Ge;
                i += 2;
            } else {
                t.op = c == QLatin1Char('<') ? Op::Lt : Op::Gt;
                ++i;
            }
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i + 1;
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_')))
                ++j;
            const QString w = s.mid(i, j - i);
            // Keywords match in any case; every other bare word is a field name.
            const QString u = w.toUpper();
            if (u == QLatin1String("AND"))
                t.kind = Tok::And;
            else if (u == QLatin1String("OR"))
                t.kind = Tok::Or;
            else if (u == QLatin1String("NOT"))
                t.kind = Tok::Not;
            else if (u == QLatin1String("NULL"))
                t.kind = Tok::Null;
            else if (u == QLatin1String("IS"))
                t.kind = Tok::Is;
            else {
                t.kind = Tok::Field;
                t.text = w;
            }
            i = j;
        } else {
            fail(s, i, QStringLiteral("caractere inesperado \"%1\"").arg(c));
        }
        out.push_back(std::move(t));
    }
    // The closing End token lets the parser look at the current token without a bounds check, and
    // places "unexpected end" faults just after the text.
    Token end;
    end.pos = n;
    out.push_back(end);
    return out;
}

} // namespace

// One side of a comparison. A default Operand is a null literal, which parsePrimary relies on for
// IS NULL.
struct Operand
{
    enum Kind { FieldRef, Literal } kind = Literal;
    int field = -1;
    int fieldType = 0;
    Variant value; // literal; Null for NULL
};

// Which members count depends on kind: And and Or use a and b, Not uses a, Compare uses l, r and
// op, and Truth uses l alone. It sits outside the unnamed namespace because the header declares
// it.
struct FilterNode
{
    enum Kind { And, Or, Not, Compare, Truth } kind = Compare;
    std::unique_ptr<FilterNode> a, b;
    Operand l, r;
    Op op = Op::Eq;
};

namespace {

// One method per precedence level, loosest first: parseOr, parseAnd, parseNot, parsePrimary. So
// A=1 OR B=2 AND C=3 groups as A=1 OR (B=2 AND C=3).
class Parser
{
public:
    Parser(const QString &text, std::vector<Token> toks, const FilterExpr::FieldLookup &lookup,
           const FilterExpr::FieldTypeOf &typeOf)
        : m_text(text), m_toks(std::move(toks)), m_lookup(lookup), m_typeOf(typeOf)
    {
    }

    std::unique_ptr<FilterNode> parseAll()
    {
        auto n = parseOr();
        // A complete expression may be followed by leftovers, as in "A=1 B=2"; without this test
        // they would be ignored in silence.
        if (cur().kind != Tok::End)
            fail(m_text, cur().pos, QStringLiteral("termo inesperado"));
        return n;
    }

private:
    const Token &cur() const { return m_toks[m_i]; }
    void advance()
    {
        // Stays on the End token once there, so cur() is valid after any number of calls.
        if (m_i + 1 < m_toks.size())
            ++m_i;
    }

    std::unique_ptr<FilterNode> parseOr()
    {
        auto left = parseAnd();
        // Each further OR takes the tree so far as its left branch, so terms are evaluated from
        // left to right.
        while (cur().kind == Tok::Or) {
            advance();
            auto n = std::make_unique<FilterNode>();
            n->kind = FilterNode::Or;
            n->a = std::move(left);
            n->b = parseAnd();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<FilterNode> parseAnd()
    {
        auto left = parseNot();
        while (cur().kind == Tok::And) {
            advance();
            auto n = std::make_unique<FilterNode>();
            n->kind = FilterNode::And;
            n->a = std::move(left);
            n->b = parseNot();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<FilterNode> parseNot()
    {
        // Parentheses and repeated NOT both recurse through here, so this bounds the stack used by
        // parsing. The count drops on return: it limits nesting, not the number of terms.
        if (++m_depth > 200)
            fail(m_text, cur().pos, QStringLiteral("expressão aninhada demais"));
        std::unique_ptr<FilterNode> out;
        if (cur().kind == Tok::Not) {
            advance();
            out = std::make_unique<FilterNode>();
            out->kind = FilterNode::Not;
            out->a = parseNot();
        } else {
            out = parsePrimary();
        }
        --m_depth;
        return out;
    }

    Operand parseOperand()
    {
        Operand o;
        const Token &t = cur();
        switch (t.kind) {
        case Tok::Field: {
            o.kind = Operand::FieldRef;
            o.field = m_lookup(t.text);
            if (o.field < 0)
                fail(m_text, t.pos, QStringLiteral("campo \"%1\" não encontrado").arg(t.text));
            o.fieldType = m_typeOf(o.field);
            break;
        }
        case Tok::Text:
            o.value = t.text;
            break;
        case Tok::Number:
            o.value = t.number;
            break;
        case Tok::Null:
            o.value = Variant();
            break;
        default:
            fail(m_text, t.pos, QStringLiteral("esperado um campo ou um valor"));
        }
        advance();
        return o;
    }

    std::unique_ptr<FilterNode> parsePrimary()
    {
        if (cur().kind == Tok::LParen) {
            advance();
            auto n = parseOr();
            if (cur().kind != Tok::RParen)
                fail(m_text, cur().pos, QStringLiteral("falta \")\""));
            advance();
            return n;
        }
        auto n = std::make_unique<FilterNode>();
        n->l = parseOperand();
        if (cur().kind == Tok::Op) {
            n->op = cur().op;
            advance();
            n->r = parseOperand();
        } else if (cur().kind == Tok::Is) {
            advance();
            bool negate = false;
            if (cur().kind == Tok::Not) {
                negate = true;
                advance();
            }
            if (cur().kind != Tok::Null)
                fail(m_text, cur().pos, QStringLiteral("esperado NULL"));
            advance();
            n->op = negate ? Op::Ne : Op::Eq;
            n->r = Operand();
        } else {
            // A field alone is a condition only when it is Boolean, as in "Ativo AND Valor > 10".
            if (n->l.kind != Operand::FieldRef || n->l.fieldType != int(FieldType::Boolean))
                fail(m_text, cur().pos, QStringLiteral("esperado um operador de comparação"));
            n->kind = FilterNode::Truth;
        }
        return n;
    }

    // Held by reference: the text and both callbacks must outlive the parser, which they do as it
    // is local to FilterExpr::parse.
    const QString &m_text;
    std::vector<Token> m_toks;
    size_t m_i = 0;
    int m_depth = 0;
    const FilterExpr::FieldLookup &m_lookup;
    const FilterExpr::FieldTypeOf &m_typeOf;
};

bool isNumericType(int t)
{
    return t == int(FieldType::Integer) || t == int(FieldType::Float) || t == int(FieldType::DateTime) ||
           t == int(FieldType::Boolean);
}

bool applyOp(Op op, int c)
{
    switch (op) {
    case Op::Eq:
        return c == 0;
    case Op::Ne:
        return c != 0;
    case Op::Lt:
        return c < 0;
    case Op::Gt:
        return c > 0;
    case Op::Le:
        return c <= 0;
    case Op::Ge:
        return c >= 0;
    }
    return false;
}

// Tries a plain number first, then a date as its day count, so a date typed as text can be
// compared with a DateTime field. False means neither worked, or the number was not finite.
bool toNumber(const Variant &v, double &out)
{
    try {
        out = v.toDouble();
        return std::isfinite(out);
    } catch (const ConversionError &) {
    }
    try {
        out = v.toDateTime().days(); // a date typed as text: "31/12/2024" or ISO
        return true;
    } catch (const ConversionError &) {
        return false;
    }
}

bool compare(const FilterNode &n, const FilterExpr::RowValue &row, bool ci)
{
    const Variant lv = n.l.kind == Operand::FieldRef ? row(n.l.field) : n.l.value;
    const Variant rv = n.r.kind == Operand::FieldRef ? row(n.r.field) : n.r.value;
    const bool lNullLit = n.l.kind == Operand::Literal && n.l.value.isNull();
    const bool rNullLit = n.r.kind == Operand::Literal && n.r.value.isNull();
    // A NULL written in the filter tests for absence, and an empty text counts as absent too. Only
    // = and <> can hold; Nome < NULL is false for every row.
    if (lNullLit || rNullLit) {
        const Variant &other = lNullLit ? rv : lv;
        const bool isNull = other.isNull() || (other.isString() && other.toString().isEmpty());
        if (n.op == Op::Eq)
            return isNull;
        if (n.op == Op::Ne)
            return !isNull;
        return false;
    }
    // One numeric field is enough to compare as numbers, so Valor > '9' holds for 10, whereas as
    // texts "10" sorts before "9".
    const bool numeric = (n.l.kind == Operand::FieldRef && isNumericType(n.l.fieldType)) ||
                         (n.r.kind == Operand::FieldRef && isNumericType(n.r.fieldType)) ||
                         (lv.isNumber() && rv.isNumber());
    if (numeric) {
        // A null field value satisfies only <>, and only when the other side is not null as well.
        if (lv.isNull() || rv.isNull())
            return n.op == Op::Ne && !(lv.isNull() && rv.isNull());
        double a = 0, b = 0;
        // A value that cannot be read as a number is simply different: <> holds, the other
        // operators do not, and the row test goes on without an error.
        if (!toNumber(lv, a) || !toNumber(rv, b))
            return n.op == Op::Ne;
        return applyOp(n.op, a < b ? -1 : (a > b ? 1 : 0));
    }
    // Texts: a null text reads as "".
    const QString a = lv.toString();
    const QString b = rv.toString();
    return applyOp(n.op, a.compare(b, ci ? Qt::CaseInsensitive : Qt::CaseSensitive));
}

// Logic is two-valued, unlike SQL: Valor > 5 is false for a null Valor, so NOT (Valor > 5) accepts
// that row.
bool eval(const FilterNode &n, const FilterExpr::RowValue &row, bool ci)
{
    switch (n.kind) {
    case FilterNode::And:
        return eval(*n.a, row, ci) && eval(*n.b, row, ci);
    case FilterNode::Or:
        return eval(*n.a, row, ci) || eval(*n.b, row, ci);
    case FilterNode::Not:
        return !eval(*n.a, row, ci);
    case FilterNode::Truth: {
        const Variant v = row(n.l.field);
        return !v.isNull() && v.toBool();
    }
    case FilterNode::Compare:
        return compare(n, row, ci);
    }
    return false;
}

} // namespace

// Defined here because unique_ptr needs the complete FilterNode to delete it, and the header only
// declares that type.
FilterExpr::~FilterExpr() = default;

std::unique_ptr<FilterExpr> FilterExpr::parse(const QString &text, const FieldLookup &lookup,
                                              const FieldTypeOf &typeOf)
{
    auto toks = tokenize(text);
    std::unique_ptr<FilterExpr> e(new FilterExpr);
    // Only the End token is present, so m_root stays null and matches() accepts each row.
    if (toks.size() == 1)
        return e; // blank: every row passes
    Parser p(text, std::move(toks), lookup, typeOf);
    e->m_root = p.parseAll();
    return e;
}

bool FilterExpr::matches(const RowValue &row, bool caseInsensitive) const
{
    return !m_root || eval(*m_root, row, caseInsensitive);
}

} // namespace sup::detail
