/*
 * Parses the tokens of a condition, a field list, an order list or a group list into trees of
 * shared ConditionNode objects by recursive descent. Parser walks the token vector with peek and
 * next and descends through or, and, not, predicate, additive, multiplicative, unary and primary.
 * At each level requireCondition or requireValue checks whether a child must be a condition or a
 * value. A failure returns null and records only the first error, so outer levels just pass null
 * upward. make sets each node's tree depth and source length and refuses trees deeper than
 * MaxDepth; each parse entry point tokenizes, parses and then demands that every token was used.
 */
#include "core/sql/ConditionParser.h"

#include "core/sql/ConditionLexer.h"

#include <QHash>

namespace tessaro::sql {

namespace {

using Kind = ConditionNode::Kind;
using TK = ConditionToken::Kind;
using C = ConditionErrorCode;

// Words with a meaning in the grammar; they cannot name a column unless written [like this].
bool isReservedWord(const ConditionToken &t)
{
    // Compared ignoring ASCII case. A bare use of any of these words where a column is expected is
    // a syntax error. null, cast and case are matched earlier in parsePrimary, so only the other
    // words reach this check there.
    static const char *const words[] = {"and", "or", "not", "like", "between", "in", "is", "null",
                                        "as", "asc", "desc", "cast", "case", "when", "then", "else",
                                        "end", "top", "escape", "distinct", "all", "any", "some",
                                        "exists", "order", "group", "by", "on", "collate"};
    if (t.kind != TK::Identifier || t.quoted)
        return false;
    for (const char *w : words) {
        if (t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Bounds on the argument count of one function name, checked after all arguments are parsed.
struct FunctionInfo
{
    FunctionId id;
    int minArgs;
    int maxArgs;
};

const QHash<QString, FunctionInfo> &functions()
{
    // Keyed by lower-case name. isnull and ifnull are coalesce limited to exactly two arguments,
    // and substr is the same as substring. datepart starts as Year with two arguments;
    // parseFunction picks the real part from its first argument.
    static const QHash<QString, FunctionInfo> map = {
        {QStringLiteral("coalesce"), {FunctionId::Coalesce, 2, 32}},
        {QStringLiteral("isnull"), {FunctionId::Coalesce, 2, 2}},
        {QStringLiteral("ifnull"), {FunctionId::Coalesce, 2, 2}},
        {QStringLiteral("year"), {FunctionId::Year, 1, 1}},
        {QStringLiteral("month"), {FunctionId::Month, 1, 1}},
        {QStringLiteral("day"), {FunctionId::Day, 1, 1}},
        {QStringLiteral("datepart"), {FunctionId::Year, 2, 2}},  // datepart(year|month|day, x)
        {QStringLiteral("abs"), {FunctionId::Abs, 1, 1}},
        {QStringLiteral("round"), {FunctionId::Round, 1, 2}},
        {QStringLiteral("upper"), {FunctionId::Upper, 1, 1}},
        {QStringLiteral("lower"), {FunctionId::Lower, 1, 1}},
        {QStringLiteral("substring"), {FunctionId::Substring, 3, 3}},
        {QStringLiteral("substr"), {FunctionId::Substring, 3, 3}},
        {QStringLiteral("length"), {FunctionId::Length, 1, 1}},
    };
    return map;
}

class Parser
{
public:
    // Holds a reference to the token vector, which must outlive the parser and end with an End
    // token, as tokenizeCondition guarantees.
    Parser(QStringView source, const std::vector<ConditionToken> &tokens, ConditionPart part, ConditionError *error)
        : m_source(source), m_tokens(tokens), m_part(part), m_error(error)
    {
    }

    const ConditionToken &peek(std::size_t ahead = 0) const
    {
        const std::size_t i = m_pos + ahead;
        // Reading past the vector returns the last token, which is End, so lookahead by two or
        // three never goes out of range.
        return i < m_tokens.size() ? m_tokens[i] : m_tokens.back();
    }
    // Never moves past the last token. At End it returns End again without advancing, so a loop
    // that keeps calling next stops at the end.
    const ConditionToken &next() { return m_tokens[m_pos < m_tokens.size() - 1 ? m_pos++ : m_pos]; }
    bool atEnd() const { return peek().kind == TK::End; }

    std::nullptr_t fail(C code, const ConditionToken &at, QString piece = QString(), QString detail = QString())
    {
        // Only the first failure fills the error. Later calls from outer levels, which often point
        // at a less exact token, leave it alone. A null piece means the token's own spelling is
        // used.
        if (m_error && !m_failed) {
            m_error->code = code;
            m_error->part = m_part;
            m_error->piece = piece.isNull() ? pieceOf(at) : piece;
            m_error->position = at.position;
            m_error->detail = detail;
        }
        m_failed = true;
        return nullptr;
    }
    // Reports at a node's start position through a dummy token, for errors found after that node
    // was built.
    std::nullptr_t failNode(C code, const ConditionNodePtr &node, const QString &piece)
    {
        ConditionToken t;
        t.position = node->position;
        return fail(code, t, piece);
    }
    // A text is shown requoted and a bracketed name rebracketed, but a doubled quote inside a text
    // comes out single, as it is stored.
    static QString pieceOf(const ConditionToken &t)
    {
        switch (t.kind) {
        case TK::End: return QStringLiteral("结尾");
        case TK::Text: return u'\'' + t.text + u'\'';
        case TK::Identifier: return t.quoted ? u'[' + t.text + u']' : t.text;
        default: return t.text;
        }
    }
    bool failed() const { return m_failed; }

    // Depth guard for the recursive entry points.
    struct Guard
    {
        Parser &p;
        // Counts how deeply the guarded entry points are nested. The destructor undoes the count
        // on every return path, including early failures.
        explicit Guard(Parser &parser) : p(parser) { ++p.m_depth; }
        ~Guard() { --p.m_depth; }
        // The top-level parseOr holds one guard and each parenthesis adds another. So 63 nested
        // parentheses pass and the 64th exceeds the limit.
        bool tooDeep() const { return p.m_depth > ConditionLimits::MaxDepth; }
    };

    ConditionNodePtr make(std::shared_ptr<ConditionNode> node)
    {
        // Depth is one more than the deepest child: a leaf has 1 and a = 1 has 2. This tree limit
        // is separate from the recursion guard. A chain like a+b+c+… builds one nested Arithmetic
        // node per operator with no extra recursion, so the 64th + fails here.
        int depth = 0;
        for (const auto &c : node->children)
            depth = qMax(depth, c->depth);
        node->depth = depth + 1;
        // Length runs from the node's start to the end of the last consumed token. It stays 0 only
        // if no token has been consumed yet.
        if (m_pos > 0) {
            const ConditionToken &last = m_tokens[m_pos - 1];
            node->length = qMax(0, last.position + last.length - node->position);
        }
        if (node->depth > ConditionLimits::MaxDepth) {
            ConditionToken t;
            t.position = node->position;
            return fail(C::TooDeep, t, QString());
        }
        return node;
    }

    std::shared_ptr<ConditionNode> newNode(Kind kind, int position)
    {
        auto n = std::make_shared<ConditionNode>();
        n->kind = kind;
        n->position = position;
        return n;
    }

    // Null passes through so that a failure below is not reported twice. A value where a condition
    // is needed, like a bare column as the whole condition, is reported with its spelling.
    ConditionNodePtr requireCondition(ConditionNodePtr n)
    {
        if (!n)
            return nullptr;
        if (!n->isCondition())
            return failNode(C::ConditionExpected, n, describe(n));
        return n;
    }
    ConditionNodePtr requireValue(ConditionNodePtr n)
    {
        if (!n)
            return nullptr;
        // A condition such as a = 1 is refused where a value belongs, e.g. as an operand of + or
        // as a function argument.
        if (n->isCondition())
            return failNode(C::ValueExpected, n, describe(n));
        if (n->kind == Kind::Star && !m_allowStar)
            return failNode(C::Syntax, n, QStringLiteral("*"));
        return n;
    }
    // Columns, texts, numbers and functions are rebuilt from the node. Any other node is cut from
    // the source by the position and length that make computed.
    QString describe(const ConditionNodePtr &n) const
    {
        switch (n->kind) {
        case Kind::Column: return n->columnText();
        case Kind::Text: return u'\'' + n->text + u'\'';
        case Kind::Number: return n->text;
        case Kind::Function: return n->text + QStringLiteral("(...)");
        default: return m_source.mid(n->position, n->length).toString();
        }
    }

    bool countValue(const ConditionToken &t)
    {
        // Counts number and text literals across the whole text. The 10001st literal fails with
        // TooManyValues and a detail that states the limit.
        if (++m_values > ConditionLimits::MaxValues) {
            fail(C::TooManyValues, t, QString(), QStringLiteral("最多 %1 个").arg(ConditionLimits::MaxValues));
            return false;
        }
        return true;
    }

    // ---- boolean levels
    ConditionNodePtr parseOr()
    {
        // Only parseOr, parseNot and parseUnary hold guards. Every path by which the parser
        // recurses into itself passes through at least one of them: parentheses, cast, case and
        // function arguments re-enter parseOr.
        Guard g(*this);
        if (g.tooDeep())
            return fail(C::TooDeep, peek(), QString());
        auto first = parseAnd();
        // A single operand is returned as it is, value or condition, so the caller decides what it
        // must be. Only when an or follows must the first operand be a condition.
        if (!first || !peek().isKeyword(u"or"))
            return first;
        // All operands go into one Or node, so a or b or c has three children rather than nested
        // pairs.
        auto node = newNode(Kind::Or, first->position);
        // On failure requireCondition pushes a null child. The node is dropped because failed() is
        // checked right after, so the null child is never seen.
        node->children.push_back(requireCondition(first));
        if (failed())
            return nullptr;
        while (peek().isKeyword(u"or")) {
            next();
            auto rhs = requireCondition(parseAnd());
            if (!rhs)
                return nullptr;
            node->children.push_back(rhs);
        }
        return make(node);
    }

    ConditionNodePtr parseAnd()
    {
        auto first = parseNot();
        if (!first || !peek().isKeyword(u"and"))
            return first;
        // Same flat shape as Or. Since parseOr calls this for each operand, a or b and c groups as
        // a or (b and c).
        auto node = newNode(Kind::And, first->position);
        node->children.push_back(requireCondition(first));
        if (failed())
            return nullptr;
        while (peek().isKeyword(u"and")) {
            next();
            auto rhs = requireCondition(parseNot());
            if (!rhs)
                return nullptr;
            node->children.push_back(rhs);
        }
        return make(node);
    }

    ConditionNodePtr parseNot()
    {
        if (!peek().isKeyword(u"not"))
            return parsePredicate();
        // Each not consumed holds a guard and builds its own Not node, so not not a nests two
        // nodes and a long run of nots reaches TooDeep.
        Guard g(*this);
        if (g.tooDeep())
            return fail(C::TooDeep, peek(), QString());
        const ConditionToken &t = next();
        auto child = requireCondition(parseNot());
        if (!child)
            return nullptr;
        auto node = newNode(Kind::Not, t.position);
        node->children.push_back(child);
        return make(node);
    }

    static std::optional<CompareOp> compareOf(const ConditionToken &t)
    {
        if (t.kind != TK::Symbol)
            return std::nullopt;
        if (t.text == u"=") return CompareOp::Equal;
        if (t.text == u"<>" || t.text == u"!=") return CompareOp::NotEqual;
        if (t.text == u"<") return CompareOp::Less;
        if (t.text == u"<=") return CompareOp::LessEqual;
        if (t.text == u">") return CompareOp::Greater;
        if (t.text == u">=") return CompareOp::GreaterEqual;
        return std::nullopt;
    }

    ConditionNodePtr parsePredicate()
    {
        // At most one comparison or predicate follows an operand, and its operands are additive
        // expressions. So a = b = c stops after a = b, and the top-level end check fails at the
        // second =.
        auto left = parseAdditive();
        if (!left)
            return nullptr;
        const ConditionToken &t = peek();
        if (const auto op = compareOf(t)) {
            next();
            if (!requireValue(left))
                return nullptr;
            auto right = requireValue(parseAdditive());
            if (!right)
                return nullptr;
            auto node = newNode(Kind::Compare, left->position);
            node->compare = *op;
            node->children = {left, right};
            return make(node);
        }
        bool negated = false;
        // not counts as negation here only when like, between or in follows. Otherwise it stays
        // unconsumed, no predicate matches, and the caller fails on it.
        if (t.isKeyword(u"not")
            && (peek(1).isKeyword(u"like") || peek(1).isKeyword(u"between") || peek(1).isKeyword(u"in"))) {
            next();
            negated = true;
        }
        const ConditionToken &k = peek();
        if (k.isKeyword(u"like")) {
            next();
            if (!requireValue(left))
                return nullptr;
            auto pattern = requireValue(parseAdditive());
            if (!pattern)
                return nullptr;
            // An escape clause after the pattern is refused as a syntax error.
            if (peek().isKeyword(u"escape"))
                return fail(C::Syntax, peek(), QString(), QStringLiteral("不支持 escape"));
            auto node = newNode(Kind::Like, left->position);
            node->negated = negated;
            node->children = {left, pattern};
            return make(node);
        }
        if (k.isKeyword(u"between")) {
            next();
            if (!requireValue(left))
                return nullptr;
            auto low = requireValue(parseAdditive());
            if (!low)
                return nullptr;
            // The and of between is consumed here and its bounds are additive expressions. So in a
            // between 1 and 2 and b = 3, the last and is left for parseAnd.
            if (!peek().isKeyword(u"and"))
                return fail(C::Syntax, peek(), QString(), QStringLiteral("between 后应为 … and …"));
            next();
            auto high = requireValue(parseAdditive());
            if (!high)
                return nullptr;
            auto node = newNode(Kind::Between, left->position);
            node->negated = negated;
            node->children = {left, low, high};
            return make(node);
        }
        if (k.isKeyword(u"in")) {
            next();
            if (!requireValue(left))
                return nullptr;
            if (!peek().isSymbol(u"("))
                return fail(C::Syntax, peek(), QString(), QStringLiteral("in 后应为 ( 值列表 )"));
            next();
            auto node = newNode(Kind::In, left->position);
            node->negated = negated;
            node->children.push_back(left);
            for (;;) {
                // Each item is parsed from parseOr but must be a value, so in (1, a + 1) is
                // allowed and in (a = 1) is not. An empty list in () fails at the ) as a missing
                // operand.
                auto item = requireValue(parseOr());
                if (!item)
                    return nullptr;
                node->children.push_back(item);
                if (peek().isSymbol(u",")) {
                    next();
                    continue;
                }
                if (peek().isSymbol(u")")) {
                    next();
                    break;
                }
                return fail(C::Syntax, peek());
            }
            return make(node);
        }
        if (negated)
            return fail(C::Syntax, k);
        if (k.isKeyword(u"is")) {
            next();
            if (!requireValue(left))
                return nullptr;
            bool isNot = false;
            if (peek().isKeyword(u"not")) {
                next();
                isNot = true;
            }
            // Only null or not null may follow is, so is true and is 1 are syntax errors.
            if (!peek().isKeyword(u"null"))
                return fail(C::Syntax, peek(), QString(), QStringLiteral("is 后应为 null 或 not null"));
            next();
            auto node = newNode(Kind::IsNull, left->position);
            node->negated = isNot;
            node->children.push_back(left);
            return make(node);
        }
        return left;
    }

    // ---- values
    ConditionNodePtr arithmetic(ArithOp op, ConditionNodePtr left, ConditionNodePtr right)
    {
        // Only Text literals are checked, as either direct operand; 'a' + 'b' is refused as
        // concatenation, while columns and functions pass.
        for (const auto &side : {left, right}) {
            if (side->kind == Kind::Text)
                return failNode(C::Concatenation, side, describe(side));
        }
        auto node = newNode(Kind::Arithmetic, left->position);
        node->arith = op;
        node->children = {left, right};
        return make(node);
    }

    ConditionNodePtr parseAdditive()
    {
        auto left = parseMultiplicative();
        // Loops instead of recursing, so a - b - c groups as (a - b) - c.
        while (left && (peek().isSymbol(u"+") || peek().isSymbol(u"-"))) {
            const ArithOp op = next().text == u"+" ? ArithOp::Add : ArithOp::Subtract;
            if (!requireValue(left))
                return nullptr;
            auto right = requireValue(parseMultiplicative());
            if (!right)
                return nullptr;
            left = arithmetic(op, left, right);
        }
        return left;
    }

    ConditionNodePtr parseMultiplicative()
    {
        auto left = parseUnary();
        // Called for each operand of + and -, so a + b * c puts the Multiply node under the Add
        // node.
        while (left && (peek().isSymbol(u"*") || peek().isSymbol(u"/"))) {
            const ArithOp op = next().text == u"*" ? ArithOp::Multiply : ArithOp::Divide;
            if (!requireValue(left))
                return nullptr;
            auto right = requireValue(parseUnary());
            if (!right)
                return nullptr;
            left = arithmetic(op, left, right);
        }
        return left;
    }

    ConditionNodePtr parseUnary()
    {
        if (!peek().isSymbol(u"-") && !peek().isSymbol(u"+"))
            return parsePrimary();
        Guard g(*this);
        if (g.tooDeep())
            return fail(C::TooDeep, peek(), QString());
        const ConditionToken &sign = next();
        const bool minus = sign.text == u"-";
        // A sign directly before a number is folded into the literal rather than making a node. -5
        // becomes a Number with text -5 that starts at the sign, and +5 gives the number
        // unchanged. The copy leaves the node built by parsePrimary as it was, and - -5 becomes a
        // Negate over the folded -5.
        if (peek().kind == TK::Number) {
            auto n = parsePrimary();
            if (!n || !minus)
                return n;
            auto folded = std::make_shared<ConditionNode>(*n);
            folded->text = folded->text.startsWith(u'-') ? folded->text.mid(1) : u'-' + folded->text;
            folded->length += folded->position - sign.position;
            folded->position = sign.position;
            return folded;
        }
        auto operand = requireValue(parseUnary());
        if (!operand)
            return nullptr;
        // A sign before a text literal, like -'a', is refused as concatenation.
        if (operand->kind == Kind::Text)
            return failNode(C::Concatenation, operand, describe(operand));
        if (!minus)
            return operand;
        auto node = newNode(Kind::Negate, sign.position);
        node->children.push_back(operand);
        return make(node);
    }

    ConditionNodePtr parsePrimary()
    {
        const ConditionToken &t = peek();
        switch (t.kind) {
        case TK::Number: {
            next();
            if (!countValue(t))
                return nullptr;
            auto n = newNode(Kind::Number, t.position);
            n->text = t.text;
            return make(n);
        }
        case TK::Text: {
            next();
            if (!countValue(t))
                return nullptr;
            auto n = newNode(Kind::Text, t.position);
            n->text = t.text;
            return make(n);
        }
        case TK::Symbol:
            // A parenthesised expression returns its inner node itself, with no node for the
            // parentheses. So (a = 1) is still a condition, but its recorded position and length
            // exclude the parentheses.
            if (t.text == u"(") {
                next();
                auto inner = parseOr();
                if (!inner)
                    return nullptr;
                if (!peek().isSymbol(u")"))
                    return fail(C::Syntax, peek(), QString(), QStringLiteral("缺少 )"));
                next();
                return inner;
            }
            // * is a value only while stars are allowed; elsewhere it falls to the syntax error
            // below.
            if (t.text == u"*" && m_allowStar) {
                next();
                return make(newNode(Kind::Star, t.position));
            }
            return fail(C::Syntax, t);
        case TK::End:
            return fail(C::Syntax, t);
        case TK::Identifier:
            break;
        }
        // null, cast and case are matched before the function test, so cast( goes to parseCast
        // rather than to the function table.
        if (t.isKeyword(u"null")) {
            next();
            return make(newNode(Kind::Null, t.position));
        }
        if (t.isKeyword(u"cast"))
            return parseCast();
        if (t.isKeyword(u"case"))
            return parseCase();
        // An unquoted name directly followed by ( is a function call. [name]( is not: it becomes a
        // column, and the caller fails at the stray (.
        if (!t.quoted && peek(1).isSymbol(u"("))
            return parseFunction();
        if (isReservedWord(t))
            return fail(C::Syntax, t);
        next();
        // At most one dot: a.b is column b with qualifier a. a.b.c and a.b( are refused with the
        // joined text as the piece, e.g. a.b. for the former.
        if (!peek().isSymbol(u".")) {
            auto n = newNode(Kind::Column, t.position);
            n->text = t.text;
            return make(n);
        }
        next();
        const ConditionToken &name = peek();
        // a.* is accepted only while stars are allowed and keeps a as the qualifier of the Star
        // node.
        if (name.isSymbol(u"*") && m_allowStar) {
            next();
            auto n = newNode(Kind::Star, t.position);
            n->qualifier = t.text;
            return make(n);
        }
        if (name.kind != TK::Identifier || isReservedWord(name))
            return fail(C::Syntax, name);
        next();
        if (peek().isSymbol(u".") || peek().isSymbol(u"("))
            return fail(C::Syntax, peek(), t.text + u'.' + name.text + peek().text);
        auto n = newNode(Kind::Column, t.position);
        n->qualifier = t.text;
        n->text = name.text;
        return make(n);
    }

    ConditionNodePtr parseCast()
    {
        const ConditionToken &start = next();
        if (!peek().isSymbol(u"("))
            return fail(C::Syntax, peek());
        next();
        auto operand = requireValue(parseOr());
        if (!operand)
            return nullptr;
        if (!peek().isKeyword(u"as"))
            return fail(C::Syntax, peek(), QString(), QStringLiteral("cast 中应为 as"));
        next();
        const ConditionToken &typeName = peek();
        if (typeName.kind != TK::Identifier || typeName.quoted)
            return fail(C::BadType, typeName);
        next();
        // The type name and up to two size arguments are rebuilt as text without spaces for
        // SqlType::fromCode. So decimal ( 18 , 2 ) becomes decimal(18,2), and varchar(max) is
        // accepted. A third argument or a non-number fails as BadType.
        QString code = typeName.text;
        if (peek().isSymbol(u"(")) {
            next();
            code += u'(';
            for (int part = 0;; ++part) {
                const ConditionToken &num = peek();
                if (part > 1 || (num.kind != TK::Number && !num.isKeyword(u"max")))
                    return fail(C::BadType, num);
                code += next().text;
                if (peek().isSymbol(u",")) {
                    next();
                    code += u',';
                    continue;
                }
                if (!peek().isSymbol(u")"))
                    return fail(C::BadType, peek());
                next();
                code += u')';
                break;
            }
        }
        const auto type = SqlType::fromCode(code);
        // A type that fromCode does not know, or a Blob type, is refused with the rebuilt text as
        // the piece.
        if (!type || type->base == SqlType::Base::Blob)
            return fail(C::BadType, typeName, code);
        if (!peek().isSymbol(u")"))
            return fail(C::Syntax, peek(), QString(), QStringLiteral("缺少 )"));
        next();
        auto n = newNode(Kind::Cast, start.position);
        n->castType = *type;
        n->children.push_back(operand);
        return make(n);
    }

    ConditionNodePtr parseCase()
    {
        const ConditionToken &start = next();
        // Only the searched form is accepted: when must follow case directly, so case x when …
        // fails. Children alternate condition and value for each when, with the else value last
        // when hasElse is set. For example, case when a then 1 when b then 2 else 3 end has five
        // children.
        auto n = newNode(Kind::Case, start.position);
        if (!peek().isKeyword(u"when"))
            return fail(C::Syntax, peek(), QString(), QStringLiteral("case 后应为 when"));
        while (peek().isKeyword(u"when")) {
            next();
            auto cond = requireCondition(parseOr());
            if (!cond)
                return nullptr;
            if (!peek().isKeyword(u"then"))
                return fail(C::Syntax, peek(), QString(), QStringLiteral("应为 then"));
            next();
            auto value = requireValue(parseOr());
            if (!value)
                return nullptr;
            n->children.push_back(cond);
            n->children.push_back(value);
        }
        if (peek().isKeyword(u"else")) {
            next();
            auto value = requireValue(parseOr());
            if (!value)
                return nullptr;
            n->children.push_back(value);
            n->hasElse = true;
        }
        if (!peek().isKeyword(u"end"))
            return fail(C::Syntax, peek(), QString(), QStringLiteral("case 应以 end 结束"));
        next();
        return make(n);
    }

    ConditionNodePtr parseFunction()
    {
        const ConditionToken &nameToken = next();
        // Looked up by lower-case name; the node keeps the name as written, for messages.
        const auto it = functions().constFind(nameToken.text.toLower());
        if (it == functions().constEnd())
            return fail(C::UnknownFunction, nameToken);
        FunctionInfo info = *it;
        // The ( is known to be there, since parsePrimary calls this only when it follows the name.
        next();  // (
        auto n = newNode(Kind::Function, nameToken.position);
        n->text = nameToken.text;
        n->function = info.id;
        const bool datepart = nameToken.text.compare(QLatin1String("datepart"), Qt::CaseInsensitive) == 0;
        // The first argument of datepart is a bare part name, not an expression. year, yy and
        // yyyy, month, mm and m, day, dd and d pick the function, and exactly one value must
        // follow the comma. So datepart(mm, d) becomes Month over column d.
        if (datepart) {
            const ConditionToken &part = peek();
            if (part.isKeyword(u"year") || part.isKeyword(u"yy") || part.isKeyword(u"yyyy"))
                n->function = FunctionId::Year;
            else if (part.isKeyword(u"month") || part.isKeyword(u"mm") || part.isKeyword(u"m"))
                n->function = FunctionId::Month;
            else if (part.isKeyword(u"day") || part.isKeyword(u"dd") || part.isKeyword(u"d"))
                n->function = FunctionId::Day;
            else
                return fail(C::BadArgument, part, nameToken.text, QStringLiteral("只支持 year、month、day"));
            next();
            if (!peek().isSymbol(u","))
                return fail(C::Syntax, peek());
            next();
            info.minArgs = info.maxArgs = 1;
        }
        // An empty argument list is accepted here and then checked against the bounds, so length()
        // fails with BadArgument rather than as a syntax error.
        if (peek().isSymbol(u")")) {
            next();
        } else {
            for (;;) {
                auto arg = requireValue(parseOr());
                if (!arg)
                    return nullptr;
                n->children.push_back(arg);
                if (peek().isSymbol(u",")) {
                    next();
                    continue;
                }
                if (peek().isSymbol(u")")) {
                    next();
                    break;
                }
                return fail(C::Syntax, peek());
            }
        }
        const int count = int(n->children.size());
        if (count < info.minArgs || count > info.maxArgs) {
            // The detail gives one count when the bounds match, or a range otherwise, e.g. 1 to 2
            // for round.
            const QString expected = info.minArgs == info.maxArgs
                                         ? QStringLiteral("应有 %1 个参数").arg(info.minArgs)
                                         : QStringLiteral("应有 %1 到 %2 个参数").arg(info.minArgs).arg(info.maxArgs);
            return fail(C::BadArgument, nameToken, nameToken.text, expected);
        }
        return make(n);
    }

    bool expectEnd()
    {
        // Reports the first unused token, so anything left after a complete expression, as in a =
        // 1 b, fails at b.
        if (!atEnd()) {
            fail(C::Syntax, peek());
            return false;
        }
        return true;
    }

    // Public so that FieldList::parse can switch it on around a single parsePrimary call;
    // parsePrimary and requireValue read it.
    bool m_allowStar = false;

private:
    QStringView m_source;
    const std::vector<ConditionToken> &m_tokens;
    std::size_t m_pos = 0;
    ConditionPart m_part;
    ConditionError *m_error;
    // Set by every fail, whether or not an error object was given. Parse levels check it after
    // pushing a child that may be null.
    bool m_failed = false;
    int m_depth = 0;
    // Literal count for countValue, kept across the whole text.
    int m_values = 0;
};

}

std::optional<Condition> Condition::parse(QStringView text, ConditionError *error)
{
    const auto tokens = tokenizeCondition(text, ConditionPart::Condition, error);
    if (!tokens)
        return std::nullopt;
    Parser p(text, *tokens, ConditionPart::Condition, error);
    // One leading and is skipped, so " and a = 1" parses like "a = 1". A text with no tokens, or
    // only that and, gives an empty condition with no root.
    if (p.peek().isKeyword(u"and"))
        p.next();
    Condition c;
    if (p.atEnd())
        return c;
    // The whole text must be a single condition. A bare value such as a alone fails with
    // ConditionExpected.
    auto root = p.requireCondition(p.parseOr());
    if (!root || !p.expectEnd())
        return std::nullopt;
    c.m_root = root;
    return c;
}

std::optional<FieldList> FieldList::parse(QStringView text, ConditionError *error)
{
    const auto tokens = tokenizeCondition(text, ConditionPart::FieldList, error);
    if (!tokens)
        return std::nullopt;
    Parser p(text, *tokens, ConditionPart::FieldList, error);
    FieldList list;
    // top is taken only when a number follows it. The count must parse as a 64-bit integer no
    // larger than 1000000000, so top 1.5 fails as InvalidNumber. top 5 on its own gives a list
    // with no items.
    if (p.peek().isKeyword(u"top") && p.peek(1).kind == TK::Number) {
        p.next();
        const ConditionToken &n = p.next();
        bool ok = false;
        const qlonglong rows = n.text.toLongLong(&ok);
        if (!ok || rows > 1000000000LL) {
            p.fail(C::InvalidNumber, n);
            return std::nullopt;
        }
        list.top = rows;
    }
    if (p.atEnd())
        return list;
    for (;;) {
        ConditionNodePtr expr;
        // * and name.* are parsed by parsePrimary alone, with stars allowed only for that call, so
        // * + 1 fails at the +. Any other item must be a value expression.
        if (p.peek().isSymbol(u"*")
            || (p.peek().kind == ConditionToken::Kind::Identifier && p.peek(1).isSymbol(u".")
                && p.peek(2).isSymbol(u"*"))) {
            p.m_allowStar = true;
            expr = p.parsePrimary();
            p.m_allowStar = false;
        } else {
            expr = p.requireValue(p.parseOr());
        }
        if (!expr)
            return std::nullopt;
        FieldListItem item;
        item.expr = expr;
        const ConditionToken &t = p.peek();
        // An alias may follow with or without as. A bare unreserved identifier after the
        // expression is taken as the alias, so a b names column a as b. A star cannot take an
        // alias.
        if (t.isKeyword(u"as") || (t.kind == ConditionToken::Kind::Identifier && !isReservedWord(t))) {
            if (t.isKeyword(u"as"))
                p.next();
            const ConditionToken &name = p.peek();
            if (name.kind != ConditionToken::Kind::Identifier || isReservedWord(name)) {
                p.fail(C::Syntax, name, QString(), QStringLiteral("as 后应为字段名"));
                return std::nullopt;
            }
            if (expr->kind == Kind::Star) {
                p.fail(C::Syntax, name);
                return std::nullopt;
            }
            item.alias = p.next().text;
        }
        list.items.push_back(item);
        if (p.peek().isSymbol(u",")) {
            p.next();
            continue;
        }
        if (!p.expectEnd())
            return std::nullopt;
        return list;
    }
}

std::optional<OrderList> OrderList::parse(QStringView text, ConditionError *error)
{
    const auto tokens = tokenizeCondition(text, ConditionPart::OrderBy, error);
    if (!tokens)
        return std::nullopt;
    Parser p(text, *tokens, ConditionPart::OrderBy, error);
    OrderList list;
    if (p.atEnd())
        return list;
    for (;;) {
        auto expr = p.requireValue(p.parseOr());
        if (!expr)
            return std::nullopt;
        OrderItem item;
        item.expr = expr;
        // asc and desc are optional, and an item without either stays ascending. Anything else
        // after the expression must be a comma or the end.
        if (p.peek().isKeyword(u"desc")) {
            p.next();
            item.descending = true;
        } else if (p.peek().isKeyword(u"asc")) {
            p.next();
        }
        list.items.push_back(item);
        if (p.peek().isSymbol(u",")) {
            p.next();
            continue;
        }
        if (!p.expectEnd())
            return std::nullopt;
        return list;
    }
}

std::optional<GroupList> GroupList::parse(QStringView text, ConditionError *error)
{
    const auto tokens = tokenizeCondition(text, ConditionPart::GroupBy, error);
    if (!tokens)
        return std::nullopt;
    Parser p(text, *tokens, ConditionPart::GroupBy, error);
    GroupList list;
    if (p.atEnd())
        return list;
    for (;;) {
        const ConditionToken &start = p.peek();
        // Each item is one primary and must come out as a Column node, so a literal or a function
        // is refused at its first token. In a + b the + is left over and the end check fails on
        // it.
        auto expr = p.parsePrimary();
        if (!expr)
            return std::nullopt;
        if (expr->kind != Kind::Column) {
            p.fail(C::Syntax, start, QString(), QStringLiteral("分组只能是字段名"));
            return std::nullopt;
        }
        list.columns.push_back(expr);
        if (p.peek().isSymbol(u",")) {
            p.next();
            continue;
        }
        if (!p.expectEnd())
            return std::nullopt;
        return list;
    }
}

}
