#include "tables/core/FormulaProgram.h"

#include "tables/core/DataTable.h"
#include "tables/core/Formula.h"

#include "tables/core/MuParserX.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

// ------------------------------------------------------------------------------- parser settings

// The evaluator's text of a result. A real number is written as its own ToString() writes it,
// "%.15g" in the C locale, without the stream it builds for that on every call; not-a-number and
// the infinities as "nan", "inf" and "-inf" on every system (the C runtimes differ: a 0/0 is a
// NaN with its sign bit set, written "-nan" by some, and Windows' has forms of its own).
std::string formulaValueText(const mup::IValue& v)
{
    if (v.IsString())
        return v.GetString();
    const char type = v.GetType();
    if ((type == 'f' || type == 'i') && v.GetImag() == 0) {
        const double d = v.GetFloat();
        if (std::isnan(d))
            return "nan";
        if (std::isinf(d))
            return d > 0 ? "inf" : "-inf";
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
        if (r.ec == std::errc())
            return std::string(buf, r.ptr);
    }
    return v.ToString();
}

namespace {

QString valueText(const mup::IValue& v)
{
    return QString::fromStdString(formulaValueText(v));
}

// Spreadsheet users join texts with "&"; numbers are joined by their text.
class OprtJoin final : public mup::IOprtBin
{
public:
    OprtJoin() : mup::IOprtBin("&", int(mup::prADD_SUB), mup::oaLEFT) {}
    void Eval(mup::ptr_val_type& ret, const mup::ptr_val_type* args, int) override
    {
        *ret = Text(*args[0]) + Text(*args[1]);
    }
    const mup::char_type* GetDesc() const override { return "text joining"; }
    mup::IToken* Clone() const override { return new OprtJoin(*this); }

private:
    static mup::string_type Text(const mup::IValue& v) { return formulaValueText(v); }
};

}   // namespace

void configureFormulaParser(mup::ParserX& parser)
{
    parser.DefineNameChars("_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    parser.EnableAutoCreateVar(false);
    if (parser.IsOprtDefined("&"))
        parser.RemoveOprt("&");
    parser.DefineOprt(new OprtJoin);
    // Boolean columns are substituted as True / False.
    parser.DefineConst("True", mup::Value(true));
    parser.DefineConst("False", mup::Value(false));
}

// ---------------------------------------------------------------------------------------- helpers

namespace {

constexpr int MaxLength = FormulaEvaluator::MaxExpressionLength;
// Numbers from 1e15 on are written with an exponent, and the evaluator types large whole
// numbers differently from a bound value: such values take the textual path.
constexpr double NumberLimit = 1e15;
// Room a number, boolean or auto-number takes in the expression at most.
constexpr int NumberRoom = 32;

QString Tag(const QString& name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

bool sameField(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A caption whose tag can neither overlap another tag nor reach across a substituted value.
bool tameCaption(const QString& caption)
{
    for (QChar c : caption)
        if (c == u'[' || c == u']' || c == u'"' || c == u'\\')
            return false;
    return true;
}

// Text that comes back unchanged from the evaluator's UTF-8 and C-string handling.
bool cleanText(QStringView s)
{
    const char16_t* p = s.utf16();
    for (qsizetype i = 0, n = s.size(); i < n; ++i) {
        const char16_t c = p[i];
        if (c == 0)
            return false;
        if (c >= 0xD800 && c < 0xE000) {
            if (c >= 0xDC00 || i + 1 >= n || p[i + 1] < 0xDC00 || p[i + 1] >= 0xE000)
                return false;
            ++i;
        }
    }
    return true;
}

// A value that, put in double quotes, is one string literal holding exactly this text, and
// brings no bracketed title into the formula.
bool plainText(QStringView s)
{
    const char16_t* p = s.utf16();
    for (qsizetype i = 0, n = s.size(); i < n; ++i) {
        const char16_t c = p[i];
        if (c <= u']') {
            if (c == u'"' || c == u'[' || c == u'\\' || c == u']' || c == 0)
                return false;
        } else if (c >= 0xD800 && c < 0xE000) {
            if (c >= 0xDC00 || i + 1 >= n || p[i + 1] < 0xDC00 || p[i + 1] >= 0xE000)
                return false;
            ++i;
        }
    }
    return true;
}

// Digits with at most one inner decimal point, below NumberLimit: one number token whose value
// the evaluator reads exactly as from_chars does (both round correctly).
bool plainNumber(QStringView s, double& value)
{
    const qsizetype n = s.size();
    if (n == 0 || n > 40)
        return false;
    char buf[48];
    bool dot = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s.utf16()[i];
        if (c >= u'0' && c <= u'9') {
            buf[i] = char(c);
        } else if (c == u'.' && !dot && i > 0 && i + 1 < n) {
            dot = true;
            buf[i] = '.';
        } else {
            return false;
        }
    }
    const auto r = std::from_chars(buf, buf + n, value);
    return r.ec == std::errc() && r.ptr == buf + n && value < NumberLimit;
}

// The value of a number field as the expression would read its text.
bool fieldNumber(const DataField* field, RecordId record, double& value)
{
    if (field->IsNullAt(record))
        return false;
    const double v = field->FloatAt(record);
    if (v >= 0 && v < NumberLimit && !std::signbit(v) && v == std::floor(v)) {
        value = v;   // written as its digits, read back exactly
        return true;
    }
    // A number whose shortest exact form has at most 15 digits and needs no exponent is written
    // as those digits (its text keeps 15 significant digits), which read back as the number.
    if (v > 0 && v < NumberLimit) {
        char buf[40];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        const char* e = r.ec == std::errc() ? std::find(buf, r.ptr, 'e') : r.ptr;
        if (e + 1 < r.ptr) {
            const qsizetype digits = (e - buf) - (e - buf > 1 ? 1 : 0);   // less the point
            int exponent = 99;
            std::from_chars(e + 1 + (e[1] == '+'), r.ptr, exponent);
            if (digits <= 15 && exponent >= -4 && exponent < 15) {
                value = v;
                return true;
            }
        }
    }
    return plainNumber(field->StringAt(record), value);
}

bool isSpace(char16_t c)
{
    return c == u' ';
}

// Characters that end the token before a value, and after it.
bool separatesBefore(char16_t c)
{
    return QStringView(u" (,+-*/^&|<>=!?:").contains(QChar(c));
}

bool separatesAfter(char16_t c)
{
    return QStringView(u" ),+-*/^&|<>=!?:").contains(QChar(c));
}

// The formula text while references are replaced: literal pieces and holes for values.
struct Piece
{
    QString Text;
    int Hole = -1;
};

struct Template
{
    std::vector<Piece> Pieces;
    qsizetype LongestLiteral = 0;   // over every stage: bounds the text's length with the values

    explicit Template(const QString& formula)
    {
        Pieces.push_back({formula, -1});
        LongestLiteral = formula.size();
    }

    bool contains(const QString& tag) const
    {
        for (const Piece& p : Pieces)
            if (p.Hole < 0 && p.Text.contains(tag))
                return true;
        return false;
    }

    void replace(const QString& tag, int hole)
    {
        std::vector<Piece> out;
        qsizetype literal = 0;
        for (Piece& p : Pieces) {
            if (p.Hole >= 0) {
                out.push_back(std::move(p));
                continue;
            }
            qsizetype from = 0;
            for (qsizetype at; (at = p.Text.indexOf(tag, from)) >= 0; from = at + tag.size()) {
                if (at > from)
                    out.push_back({p.Text.mid(from, at - from), -1});
                out.push_back({QString(), hole});
            }
            if (from < p.Text.size())
                out.push_back({p.Text.mid(from), -1});
        }
        Pieces = std::move(out);
        for (const Piece& p : Pieces)
            literal += p.Text.size();
        LongestLiteral = std::max(LongestLiteral, literal);
    }
};

}   // namespace

// ------------------------------------------------------------------------------------------ nodes

// One formula computed for a record: the formula itself, or a formula column it refers to.
struct FormulaProgram::Node
{
    enum class Kind { Fallback, Join, Parse };
    struct Hole
    {
        enum class Kind { Text, Number, Boolean, AutoNumber, Formula };
        Kind K;
        DataField* Field;
        int Child = -1;   // Formula: the node computing it
    };
    struct Part   // Join: a hole or a literal text
    {
        int Hole;
        QString Text;
    };

    Kind K = Kind::Fallback;
    DataField* Own = nullptr;   // its stored auto-number is the fallback; nullptr: the caller's
    std::vector<Hole> Holes;
    qsizetype LongestLiteral = 0;
    std::vector<Part> Parts;
    std::unique_ptr<mup::ParserX> Parser;
    std::vector<std::unique_ptr<mup::Value>> Vars;   // one per hole
};

// ------------------------------------------------------------------------------------- compiling

// Walks the formula as the textual path does, with holes in place of values, and keeps track of
// the shared reference stack on the way. Gives up (nothing compiled) wherever that walk would
// depend on the row beyond the values themselves: a stopped reference, a cycle.
class FormulaCompiler
{
public:
    FormulaCompiler(DataTable* data, const std::vector<GridColumn>& columns, int maxDepth, FormulaProgram& program)
        : FData(data)
        , FColumns(columns)
        , FMaxDepth(maxDepth)
        , FProgram(program)
    {
    }

    bool compile(const GridColumn& column, FormulaProgram::Mode mode)
    {
        for (const GridColumn& c : FColumns)
            if (!tameCaption(c.Caption))
                return false;
        try {
            if (mode == FormulaProgram::Mode::Display)
                compileFrame(column, nullptr, 0);
            else
                compileValue(column);
        } catch (const GiveUp&) {
            return false;
        }
        return true;
    }

private:
    using Node = FormulaProgram::Node;
    struct GiveUp
    {
    };

    Node* newNode(int& index)
    {
        index = int(FProgram.FNodes.size());
        FProgram.FNodes.push_back(std::make_unique<Node>());
        return FProgram.FNodes.back().get();
    }

    // A formula column computed for the grid (nested: `own` is its field).
    int compileFrame(const GridColumn& column, DataField* own, int depth)
    {
        int index;
        Node* node = newNode(index);
        node->Own = own;
        if (depth > FMaxDepth || column.Formula.isEmpty())
            return index;   // shows the stored auto-number
        for (const QString& f : FPath)
            if (sameField(f, column.FieldName))
                throw GiveUp();   // a cycle
        FPath.push_back(column.FieldName);
        Template t(column.Formula);
        for (const GridColumn& c : FColumns) {
            const QString tag = Tag(c.Caption);
            if (!t.contains(tag))
                continue;
            if (!FStack.AddColName(Tag(c.FieldName)))
                throw GiveUp();   // stopped: the rest depends on where the stack was emptied
            DataField* field = FData->FindField(c.FieldName);
            if (!field)
                continue;   // the column is skipped, its references stay
            Node::Hole hole{Node::Hole::Kind::Text, field};
            switch (field->DataType()) {
            case DataFieldType::String:   // a value starting with "=" takes the textual path
                FStack.ClearStack();
                break;
            case DataFieldType::Boolean:
                hole.K = Node::Hole::Kind::Boolean;
                FStack.ClearStack();
                break;
            case DataFieldType::Float:
            case DataFieldType::Currency:
                hole.K = Node::Hole::Kind::Number;
                FStack.ClearStack();
                break;
            case DataFieldType::AutoInc:
                if (sameField(c.FieldName, column.FieldName)) {
                    hole.K = Node::Hole::Kind::AutoNumber;
                } else {
                    hole.K = Node::Hole::Kind::Formula;
                    hole.Child = compileFrame(c, field, depth + 1);
                    node = FProgram.FNodes[std::size_t(index)].get();
                }
                break;
            }
            node->Holes.push_back(hole);
            t.replace(tag, int(node->Holes.size()) - 1);
        }
        FPath.pop_back();
        finish(t, *node);
        return index;
    }

    // A formula column read as a value (GetFieldAsString): no stack work at this level.
    void compileValue(const GridColumn& column)
    {
        int index;
        Node* node = newNode(index);
        FStack.ClearStack();
        FPath = {column.FieldName};
        Template t(column.Formula);
        for (const GridColumn& c : FColumns) {
            const QString tag = Tag(c.Caption);
            if (!t.contains(tag))
                continue;
            DataField* field = FData->FindField(c.FieldName);
            if (!field)
                return;   // an error: always ""
            Node::Hole hole{Node::Hole::Kind::Text, field};
            switch (field->DataType()) {
            case DataFieldType::String: break;
            case DataFieldType::Boolean: hole.K = Node::Hole::Kind::Boolean; break;
            case DataFieldType::Float:
            case DataFieldType::Currency: hole.K = Node::Hole::Kind::Number; break;
            case DataFieldType::AutoInc:
                if (sameField(c.FieldName, column.FieldName)) {
                    hole.K = Node::Hole::Kind::AutoNumber;
                } else {
                    hole.K = Node::Hole::Kind::Formula;
                    hole.Child = compileFrame(c, field, 1);
                    node = FProgram.FNodes[std::size_t(index)].get();
                }
                break;
            }
            node->Holes.push_back(hole);
            t.replace(tag, int(node->Holes.size()) - 1);
        }
        finish(t, *node);
    }

    // Decides how the node computes its expression, or gives up when a value in some place could
    // read differently from a bound variable.
    void finish(const Template& t, Node& node)
    {
        node.LongestLiteral = t.LongestLiteral;
        const std::vector<Piece>& pieces = t.Pieces;
        QString literals;
        for (const Piece& p : pieces) {
            if (p.Hole < 0) {
                if (!cleanText(p.Text))
                    throw GiveUp();
                literals += p.Text;
            }
        }

        // No hole may sit inside a bracket pair: a later tag could otherwise reach across a value.
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].Hole < 0)
                continue;
            QChar left, right;
            for (std::size_t k = i; k-- > 0 && left.isNull();)
                for (qsizetype j = pieces[k].Text.size(); j-- > 0;)
                    if (pieces[k].Text[j] == u'[' || pieces[k].Text[j] == u']') {
                        left = pieces[k].Text[j];
                        break;
                    }
            for (std::size_t k = i + 1; k < pieces.size() && right.isNull(); ++k)
                for (QChar c : pieces[k].Text)
                    if (c == u'[' || c == u']') {
                        right = c;
                        break;
                    }
            if (left == u'[' && right == u']')
                throw GiveUp();
        }

        // Each hole must be one operand of its own: outside string literals, between separators,
        // and not the target of an assignment, an index or a call.
        bool inString = false, escaped = false;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece& p = pieces[i];
            if (p.Hole >= 0) {
                if (inString)
                    throw GiveUp();
                if (i > 0 && (pieces[i - 1].Hole >= 0 || !separatesBefore(pieces[i - 1].Text.back().unicode())))
                    throw GiveUp();
                if (i + 1 < pieces.size()) {
                    const QString& next = pieces[i + 1].Text;
                    if (pieces[i + 1].Hole >= 0 || !separatesAfter(next.front().unicode()))
                        throw GiveUp();
                    qsizetype k = 0;
                    while (k < next.size() && isSpace(next[k].unicode()))
                        ++k;
                    if (k == next.size()) {
                        if (i + 2 < pieces.size())
                            throw GiveUp();   // another hole after blanks only
                    } else {
                        const char16_t c = next[k].unicode();
                        const char16_t c2 = k + 1 < next.size() ? next[k + 1].unicode() : u'\0';
                        if (c == u'[' || c == u'(' || c == u'{')
                            throw GiveUp();
                        if (c == u'=' && c2 != u'=')
                            throw GiveUp();
                        if (c2 == u'=' && QStringView(u"+-*/^&|%").contains(QChar(c)))
                            throw GiveUp();
                    }
                }
                continue;
            }
            for (QChar ch : p.Text) {
                const char16_t c = ch.unicode();
                if (inString) {
                    if (escaped)
                        escaped = false;
                    else if (c == u'\\')
                        escaped = true;
                    else if (c == u'"')
                        inString = false;
                } else if (c == u'"') {
                    inString = true;
                } else if (c == u'\n' || c == u'\r') {
                    throw GiveUp();
                }
            }
        }

        if (joinOnly(pieces, node))
            return;
        buildParser(pieces, literals, node);
    }

    // Texts and string literals joined by "&": put together without the evaluator.
    bool joinOnly(const std::vector<Piece>& pieces, Node& node)
    {
        std::vector<Node::Part> parts;
        enum { Operand, Joiner } expect = Operand;
        for (const Piece& p : pieces) {
            if (p.Hole >= 0) {
                if (expect != Operand || node.Holes[std::size_t(p.Hole)].K != Node::Hole::Kind::Text)
                    return false;
                parts.push_back({p.Hole, QString()});
                expect = Joiner;
                continue;
            }
            const QString& s = p.Text;
            for (qsizetype i = 0; i < s.size();) {
                const QChar c = s[i];
                if (c == u' ') {
                    ++i;
                } else if (expect == Operand && c == u'"') {
                    const qsizetype end = s.indexOf(u'"', i + 1);
                    if (end < 0)
                        return false;
                    const QString text = s.mid(i + 1, end - i - 1);
                    if (text.contains(u'\\'))
                        return false;
                    parts.push_back({-1, text});
                    i = end + 1;
                    expect = Joiner;
                } else if (expect == Joiner && c == u'&') {
                    if (i + 1 < s.size() && (s[i + 1] == u'&' || s[i + 1] == u'='))
                        return false;
                    ++i;
                    expect = Operand;
                } else {
                    return false;
                }
            }
        }
        if (expect != Joiner)
            return false;
        node.K = Node::Kind::Join;
        node.Parts = std::move(parts);
        return true;
    }

    void buildParser(const std::vector<Piece>& pieces, const QString& literals, Node& node)
    {
        // Variable names no literal text contains, so none can stand for anything else.
        QString prefix = QStringLiteral("_v");
        while (literals.contains(prefix))
            prefix += u'v';
        auto name = [&prefix](int hole) {
            QString n = prefix;
            do {
                n += QChar(u'a' + hole % 26);
                hole /= 26;
            } while (hole > 0);
            return n;
        };
        QString shape;
        for (const Piece& p : pieces)
            shape += p.Hole >= 0 ? name(p.Hole) : p.Text;
        try {
            node.Parser = std::make_unique<mup::ParserX>(mup::pckALL_NON_COMPLEX);
            configureFormulaParser(*node.Parser);
            for (std::size_t i = 0; i < node.Holes.size(); ++i) {
                node.Vars.push_back(std::make_unique<mup::Value>());
                node.Parser->DefineVar(name(int(i)).toStdString(), mup::Variable(node.Vars.back().get()));
            }
            node.Parser->SetExpr(shape.toStdString());
        } catch (const mup::ParserError&) {
            throw GiveUp();
        }
        node.K = Node::Kind::Parse;
    }

    DataTable* FData;
    const std::vector<GridColumn>& FColumns;
    int FMaxDepth;
    FormulaProgram& FProgram;
    TFormulStack FStack;
    QStringList FPath;
};

// --------------------------------------------------------------------------------------- running

FormulaProgram::FormulaProgram() = default;
FormulaProgram::~FormulaProgram() = default;

std::unique_ptr<FormulaProgram> FormulaProgram::compile(DataTable* data, const std::vector<GridColumn>& columns,
                                                        const GridColumn& column, Mode mode, int maxDepth)
{
    std::unique_ptr<FormulaProgram> program(new FormulaProgram);
    FormulaCompiler compiler(data, columns, maxDepth, *program);
    if (!compiler.compile(column, mode))
        return nullptr;
    return program;
}

bool FormulaProgram::run(RecordId record, const QString& fallback, QString& result) const
{
    return runNode(0, record, &fallback, result);
}

bool FormulaProgram::runNode(int index, RecordId record, const QString* fallback, QString& result) const
{
    const Node& node = *FNodes[std::size_t(index)];
    auto failed = [&]() { return fallback ? *fallback : node.Own->StringAt(record); };
    if (node.K == Node::Kind::Fallback) {
        result = failed();
        return true;
    }

    // The values, each checked to be plain; the texts stay views into the table.
    struct Value
    {
        QStringView Text;
        double Number = 0;
        bool Flag = false;
    };
    Value stack[8];
    std::vector<Value> heap;
    Value* values = stack;
    if (node.Holes.size() > std::size(stack)) {
        heap.resize(node.Holes.size());
        values = heap.data();
    }
    QString nested;
    qsizetype length = node.LongestLiteral;
    for (std::size_t i = 0; i < node.Holes.size(); ++i) {
        const Node::Hole& h = node.Holes[i];
        Value& v = values[i];
        switch (h.K) {
        case Node::Hole::Kind::Text:
            v.Text = h.Field->TextAt(record);
            if ((!v.Text.isEmpty() && v.Text.front() == u'=') || !plainText(v.Text))
                return false;
            length += v.Text.size() + 2;
            break;
        case Node::Hole::Kind::Boolean: {
            const int b = h.Field->BoolAt(record);
            if (b < 0)
                return false;
            v.Flag = b == 1;
            length += NumberRoom;
            break;
        }
        case Node::Hole::Kind::Number:
            if (!fieldNumber(h.Field, record, v.Number))
                return false;
            length += NumberRoom;
            break;
        case Node::Hole::Kind::AutoNumber: {
            const std::int32_t n = h.Field->IntAt(record);
            if (n < 0)
                return false;
            v.Number = n;
            length += NumberRoom;
            break;
        }
        case Node::Hole::Kind::Formula:
            if (!runNode(h.Child, record, nullptr, nested) || !plainNumber(nested, v.Number))
                return false;
            length += nested.size();
            break;
        }
    }
    if (length > MaxLength)
        return false;

    if (node.K == Node::Kind::Join) {
        qsizetype size = 0;
        for (const Node::Part& p : node.Parts)
            size += p.Hole >= 0 ? values[p.Hole].Text.size() : p.Text.size();
        if (size > MaxLength) {
            result = failed();
            return true;
        }
        result.clear();
        result.reserve(size);
        for (const Node::Part& p : node.Parts) {
            if (p.Hole >= 0)
                result += values[p.Hole].Text;
            else
                result += p.Text;
        }
        return true;
    }

    for (std::size_t i = 0; i < node.Holes.size(); ++i) {
        mup::Value& var = *node.Vars[i];
        switch (node.Holes[i].K) {
        case Node::Hole::Kind::Text: var = mup::Value(values[i].Text.toUtf8().toStdString()); break;
        case Node::Hole::Kind::Boolean: var = mup::Value(values[i].Flag); break;
        default: var = mup::Value(values[i].Number); break;
        }
    }
    try {
        result = valueText(node.Parser->Eval());
        if (result.size() > MaxLength)
            result = failed();
    } catch (const mup::ParserError&) {
        result = failed();
    } catch (const std::exception&) {
        result = failed();
    }
    return true;
}
