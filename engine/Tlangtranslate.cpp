// Statements translated once and run from their translated form. The
// translation reads the statement's tokens without side effects and accepts
// only the shapes whose evaluation it knows exactly: operands are read left to
// right, the left operand of every operator held as a double; products bind
// tighter than sums, sums tighter than comparisons, comparisons tighter than
// AND and OR, and product operators apply from left to right.
//
// Beside a parenthesis the evaluator's order is its own, and the translation
// builds the tree it gives. The evaluator keeps the precedence of the last
// operator it read (m_Reg.EvalWork, never reset) and notes it as the level of a
// parenthesis it reaches by its dispatch (every one but the right operand of
// "+" or "-"). After the ")" it goes on from the parenthesis with a token of
// smaller precedence than the level; any other token it puts back, and every
// operator pending since the statement or the parenthesis around began then
// completes, and the token applies to the whole value so far. Only a
// parenthesis that is the right operand of a product operator has an operator
// pending within its own level, so there the order shows: 2 * (3) ^ 2 * 5 is
// 2 * ((3 ^ 2) * 5), 7 MOD (3) + 1 is 7 MOD 4, 1 + 2 ^ (3) * 2 is (1 + 8) * 2
// and 1 < 2 ^ (3) + 1 is (1 < 8) + 1. A sign or NOT before a parenthesis is
// such an operator too, at the level of "-" or NOT: -(2) ^ 2 is -4, and
// 2 + NOT (0) * 3 is (2 + 1) * 3. A call that is the right operand of a
// product operator takes the product operator after it as its own when that
// is of smaller precedence than the last operator read, in its arguments or
// before it (2 * SQR(4) ^ 2 is 8); otherwise the product goes on from left to
// right. Where that order depends on state the translation cannot know, or
// where the evaluator reads a put-back token in a way of its own (a
// parenthesis in a subscript, a token put back in a call's first argument
// within a parenthesis or in a host call's argument), the statement is left
// to the evaluator, as are NOT of a call beside an arithmetic operator, a
// second comparison, and AND or OR outside a condition or a parenthesis. A run that would report an error (a subscript
// out of range, a domain error, an overflow, memory) changes nothing and
// leaves the statement to the evaluator, which reports it.
//
// The translation, binding and running walk the statement recursively, so a
// statement nested deeper than the evaluator reads safely (parentheses,
// calls, cells within each other) or whose tree grows too deep (a long
// chain of operators) is left to the evaluator as well: it reads any length
// and reports any nesting past its own limit.
#include "Tlangtranslate.h"

#include "Tlangbuiltins.h"
#include "Tlangengine.h"
#include "Tlangeval.h"
#include "Tlangmaths.h"
#include "Tlangnumbers.h"
#include "Tlangstrings.h"
#include "platform/Text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>
#include <utility>

namespace pevox {

namespace {

bool IsRelational(int token) {
    switch (token) {
    case tok::Less: case tok::Greater: case tok::Equal: case tok::GreaterEqual: case tok::LessEqual:
    case tok::NotEqual:
        return true;
    default:
        return false;
    }
}

bool IsProduct(int token) {
    return token == tok::Multiply || token == tok::Divide || token == tok::IntDivide || token == tok::Mod ||
           token == tok::Power;
}

TranslatedOp ProductOp(int token) {
    switch (token) {
    case tok::Multiply: return TranslatedOp::Multiply;
    case tok::Divide: return TranslatedOp::Divide;
    case tok::IntDivide: return TranslatedOp::IntDivide;
    case tok::Mod: return TranslatedOp::Mod;
    default: return TranslatedOp::Power;
    }
}

// The built-ins a translated statement calls: their arguments and result are
// texts and numbers, and they touch nothing but the script file they read.
enum class BuiltinShape { None, OneText, OneNumber, TextCount, Mid, Instr };

BuiltinShape ShapeOf(int code) {
    switch (code) {
    case fn::Asc: case fn::Len: case fn::Val: case fn::Trim: case fn::LTrim: case fn::RTrim: case fn::LCase:
    case fn::UCase:
        return BuiltinShape::OneText;
    case fn::Chr: case fn::Str: case fn::Sqr: case fn::Sin: case fn::Cos: case fn::Tan: case fn::Atn:
    case fn::ASin: case fn::Hex: case fn::ACos: case fn::Abs: case fn::Sgn: case fn::Int: case fn::Exp:
    case fn::Exp2: case fn::Exp10: case fn::Log: case fn::Log2: case fn::Log10:
    // A file index is read as the one number argument is.
    case fn::FEof: case fn::FTell: case fn::FGetc:
        return BuiltinShape::OneNumber;
    case fn::Left: case fn::Right:
        return BuiltinShape::TextCount;
    case fn::Mid:
        return BuiltinShape::Mid;
    case fn::Instr:
        return BuiltinShape::Instr;
    default:
        return BuiltinShape::None;
    }
}

bool GivesText(int code) {
    switch (code) {
    case fn::Trim: case fn::LTrim: case fn::RTrim: case fn::LCase: case fn::UCase: case fn::Chr: case fn::Str:
    case fn::Hex: case fn::Left: case fn::Right: case fn::Mid:
        return true;
    default:
        return false;
    }
}

// A number a variable can take: the evaluator reports any other.
bool Storable(long double value) { return !std::isnan(value) && std::fabs(value) <= DBL_MAX; }

}  // namespace

// --- Translation --------------------------------------------------------------

class LineTranslator {
public:
    // The evaluator counts a level of its nesting for each parenthesis and
    // about two for each call, cell and operator of a chain it does not read
    // in a loop (a product, AND, OR). Both bounds together stay well within
    // its limit, so that it reports every statement nested too deeply.
    static constexpr int kMaxNesting = 200;
    // The depth of the tree a run walks: a longer chain of operators is left
    // to the evaluator.
    static constexpr int kMaxTreeDepth = 256;

    LineTranslator(TLangEngine& engine, TranslatedStatement& statement) : e_(engine), s_(statement) {}

    bool Assignment() {
        if (!Next()) return false;
        if (e_.m_Reg.Token >= tok::HostCallBase) return CallStatement();
        if (e_.m_Reg.Token != tok::SymbolRef || !e_.m_Reg.CurrentSymbol) return false;
        TERP_SYMBOL_TAG* target = e_.m_Reg.CurrentSymbol;
        if (target->SymIsConstant) return false;
        Operand operand;
        switch (target->SymKind) {
        case tok::NumberDecl:
        case tok::StringDecl:
            if (!Next()) return false;
            break;
        case tok::NumericArray:
        case tok::StringArray:
            if (!Cell(target, operand, true)) return false;
            s_.targetCell = operand.node;
            s_.targetReadsCells = !s_.cells.empty();
            break;
        default:
            return false;
        }
        s_.target = target;
        if (e_.m_Reg.Token != tok::Assign) return false;
        Operator(tok::Assign);
        if (!Next()) return false;
        Operand value;
        if (!LevelValue(value, false) || e_.m_Reg.Token != tok::EndOfLine) return false;
        if (IsStringKind(target->SymKind) != Node(value).text || tooDeep_) return false;
        s_.root = value.node;
        return true;
    }

    // A condition, a CASE item or, without AND and OR (`logical`), a FOR
    // bound; `afterComma`: an item after the comma of a list, where the
    // evaluator reads a leading NOT as it does in an argument after a comma.
    bool Condition(int endToken, bool afterComma, bool logical) {
        if (!Next()) return false;
        afterComma_ = afterComma;
        Operand value;
        if (!LevelValue(value, logical) || e_.m_Reg.Token != endToken || Node(value).text || tooDeep_) return false;
        s_.root = value.node;
        s_.valueKind = value.kind;
        return true;
    }

private:
    // How an operand was written, which decides how the evaluator goes on
    // after it.
    // Parenthesis: a parenthesis the evaluator reached by its dispatch, which
    // decides by `level` how the operator after it applies (see
    // AfterParenthesis). Complete: the value so far at the level of a
    // statement or a parenthesis, to which a put-back operator applies whole.
    enum class Form { Direct, NegatedDirect, NotDirect, Call, Parenthesis, Complete, Other };
    // The level of a parenthesis read as the right operand of "+" or "-",
    // which the evaluator reads with no level, and of one read where the
    // evaluator's level is left from an earlier statement.
    static constexpr int kNoLevel = -2;
    static constexpr int kUnknownLevel = -1;
    struct Operand {
        std::int32_t node = -1;
        Form form = Form::Direct;
        int kind = tok::NumberLiteral;  // what the evaluator's m_Reg.SavedToken holds after it
        int level = kNoLevel;           // a parenthesis: the evaluator's m_Reg.EvalWork at its "("
    };

    TranslatedNode& Node(const Operand& operand) { return s_.nodes[static_cast<std::size_t>(operand.node)]; }

    // A tree grown too deep ends the translation at its next token.
    bool Next() { return !tooDeep_ && e_.FetchSkipping() && !e_.m_StopRequested; }

    // A parenthesis, a call or a cell within another: false once too deep.
    class Nested {
    public:
        explicit Nested(LineTranslator& translator) : nesting_(translator.nesting_) { ++nesting_; }
        ~Nested() { --nesting_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
        bool Allowed() const { return nesting_ <= kMaxNesting; }

    private:
        int& nesting_;
    };

    void Operator(int token) {
        if (countOperators_) s_.lastPrecedence = OperatorPrecedenceCode(token);
    }

    std::int32_t Add(TranslatedNode node) {
        int depth = 1;
        for (int i = 0; i < node.argumentCount; ++i)
            depth = std::max(depth, depths_[static_cast<std::size_t>(node.arguments[static_cast<std::size_t>(i)])] + 1);
        tooDeep_ = tooDeep_ || depth > kMaxTreeDepth;
        depths_.push_back(depth);
        s_.nodes.push_back(std::move(node));
        return static_cast<std::int32_t>(s_.nodes.size() - 1);
    }

    std::int32_t Binary(TranslatedOp op, bool text, const Operand& left, const Operand& right, int code = 0) {
        TranslatedNode node;
        node.op = op;
        node.text = text;
        node.code = code;
        node.argumentCount = 2;
        node.arguments[0] = left.node;
        node.arguments[1] = right.node;
        return Add(std::move(node));
    }

    bool Logical(Operand& out) { return LevelValue(out, true); }

    // The value of a statement, a condition or a parenthesis: Relation
    // { (AND | OR) Relation }, all numbers, with AND and OR only where
    // `logical`. An operator that a closed parenthesis put back applies to
    // the whole value read so far, as the evaluator's loop at this level
    // takes it up again.
    // `putBackHere`: set when an operator was put back to this level.
    bool LevelValue(Operand& out, bool logical, bool* putBackHere = nullptr) {
        if (!Relation(out)) return false;
        for (;;) {
            if (putBack_) {
                putBack_ = false;
                if (putBackHere) *putBackHere = true;
                out.form = Form::Complete;
                if (!ProductRest(out, 1) || !SumRest(out) || !RelationRest(out)) return false;
                continue;
            }
            if (!logical || (e_.m_Reg.Token != tok::And && e_.m_Reg.Token != tok::Or)) return true;
            const int op = e_.m_Reg.Token;
            Operator(op);
            if (Node(out).text || !Next()) return false;
            Operand right;
            if (!Relation(right) || Node(right).text) return false;
            out.node = Binary(op == tok::And ? TranslatedOp::And : TranslatedOp::Or, false, out, right);
            out.form = Form::Other;
            out.kind = tok::NumberLiteral;
        }
    }

    // Sum [relop Sum]: one comparison of two numbers or two texts.
    bool Relation(Operand& out) { return Sum(out) && RelationRest(out); }

    bool RelationRest(Operand& out) {
        if (putBack_ || !IsRelational(e_.m_Reg.Token)) return true;
        const int op = e_.m_Reg.Token;
        Operator(op);
        if (!Next()) return false;
        Operand right;
        // The right side of a comparison reaches to the next terminator: a
        // second comparison there compares with the first one's right side.
        if (!Sum(right) || (!putBack_ && IsRelational(e_.m_Reg.Token))) return false;
        if (Node(out).text != Node(right).text) return false;
        out.node = Binary(TranslatedOp::Compare, false, out, right, op);
        out.form = Form::Other;
        out.kind = tok::NumberLiteral;
        return true;
    }

    // Product { (+ | -) Product }: numbers, or a text joined with texts and numbers.
    bool Sum(Operand& out) { return Product(out) && SumRest(out); }

    bool SumRest(Operand& out) {
        while (!putBack_ && (e_.m_Reg.Token == tok::Plus || e_.m_Reg.Token == tok::Minus))
            if (!SumTerm(out)) return false;
        return true;
    }

    // The "+" or "-" that is current and the product after it.
    bool SumTerm(Operand& out) {
        const int op = e_.m_Reg.Token;
        Operator(op);
        if (!Next()) return false;
        // A parenthesis right after the operator is read as a value of its
        // own, with no level.
        directParenthesis_ = e_.m_Reg.Token == tok::OpenParen;
        Operand right;
        if (!Product(right)) return false;
        const bool text = Node(out).text;
        if (text) {
            if (op != tok::Plus) return false;
            out.node = Binary(TranslatedOp::Join, true, out, right);
            out.kind = tok::StringLiteral;
        } else {
            if (Node(right).text) return false;
            out.node = Binary(op == tok::Plus ? TranslatedOp::Add : TranslatedOp::Subtract, false, out, right);
            out.kind = tok::NumberLiteral;
        }
        out.form = Form::Other;
        return true;
    }

    // Unary { product-operator Unary }, applied from left to right. Plain
    // operands (numbers, variables, cells, each with a sign), calls and
    // parentheses stand beside a product operator; NOT only first or last.
    bool Product(Operand& out) {
        if (!Unary(out)) return false;
        // A parenthesis first in a product takes the operator after it at its
        // own level or puts it back to the level of the statement: with no
        // operator pending in between, both read the same.
        if (out.form == Form::Parenthesis && out.level != kNoLevel && PutsBack(out.level)) putBack_ = true;
        return ProductRest(out, 1);
    }

    bool ProductRest(Operand& out, int factors) {
        while (!putBack_ && IsProduct(e_.m_Reg.Token)) {
            const int op = e_.m_Reg.Token;
            if (Node(out).text) return false;
            if (out.form == Form::Other || (out.form == Form::NotDirect && factors > 1)) return false;
            Operator(op);
            if (!Next()) return false;
            Operand right;
            if (!Unary(right) || Node(right).text || right.form == Form::Other) return false;
            if (right.form == Form::Parenthesis || right.form == Form::Call) {
                if (!AfterNestedOperand(right, OperatorPrecedenceCode(op))) return false;
                out.node = Binary(ProductOp(op), false, out, right, op);
                out.kind = tok::NumberLiteral;
                out.form = Form::Complete;
                ++factors;
                continue;
            }
            out.node = Binary(ProductOp(op), false, out, right, op);
            // The evaluator goes on from the right operand's own token; a
            // sign or NOT of a parenthesis leaves none, and the product's
            // value is the last it read.
            out.kind = right.form == Form::Complete ? tok::NumberLiteral : right.kind;
            out.form = right.form;
            ++factors;
        }
        if (factors > 1) out.form = Form::Other;
        return true;
    }

    // Whether the evaluator, after a parenthesis it reached at `level`,
    // puts the token after it back, which completes every operator pending
    // at the level of the statement or parenthesis around it; otherwise it
    // goes on from the parenthesis with that token. An unknown level puts
    // back: only a parenthesis first at its level has one, where both read
    // the same, but the argument of a call, which the evaluator reads in a
    // way of its own after a put-back token, leaves it to the evaluator.
    bool PutsBack(int level) const { return level == kUnknownLevel || !(e_.OperatorPrecedence(e_.m_Reg.Token) < level); }

    // A parenthesis or a call as the right operand of a product operator of
    // precedence `level`. The evaluator goes on from the parenthesis with a
    // token of smaller precedence than the operator: a product operator
    // makes the parenthesis the first factor of a product, which the
    // operator then takes whole (2 * (3) ^ 2 is 2 * 9), and "+" or "-" after
    // MOD its first term (7 MOD (3) + 1 is 7 MOD 4). It puts any other token
    // back to the level around (1 + 2 ^ (3) * 2 is (1 + 8) * 2). After a
    // call it goes on with a product operator of smaller precedence than
    // the last operator read, in the call's arguments or before it, and
    // otherwise applies the operator to the product so far.
    bool AfterNestedOperand(Operand& right, int level) {
        const int next = e_.m_Reg.Token;
        if (right.form == Form::Call) {
            if (!IsProduct(next)) return true;
            if (!countOperators_ || s_.lastPrecedence < 0) return false;
            return OperatorPrecedenceCode(next) >= s_.lastPrecedence || ProductRest(right, 1);
        }
        if (PutsBack(level)) {
            putBack_ = true;
            return true;
        }
        if (IsProduct(next)) return ProductRest(right, 1);
        if (next == tok::Plus || next == tok::Minus) return SumTerm(right);
        return next == tok::CloseParen;
    }

    bool Unary(Operand& out) {
        const int op = e_.m_Reg.Token;
        // After the comma of an argument the evaluator takes a sign that
        // follows NOT's operand for a sign of its own.
        const bool afterComma = afterComma_;
        afterComma_ = false;
        if (op != tok::Minus && op != tok::Not) return Primary(out);
        if (inSubscript_ || (op == tok::Not && afterComma)) return false;
        Operator(op);
        if (!Next()) return false;
        const bool plain = e_.m_Reg.Token == tok::NumberLiteral || e_.m_Reg.Token == tok::SymbolRef;
        if (op == tok::Minus && !plain && e_.m_Reg.Token != tok::OpenParen) return false;
        if (!Primary(out) || Node(out).text) return false;
        // The sign or NOT was the last operator read: the parenthesis after
        // it has its level. NOT puts back every operator after it, a sign
        // all but a product operator, whose product it then negates whole
        // (-(2) ^ 2 is -4).
        const bool parenthesis = out.form == Form::Parenthesis;
        if (parenthesis && !AfterNestedOperand(out, out.level)) return false;
        TranslatedNode node;
        node.op = op == tok::Minus ? TranslatedOp::Negate : TranslatedOp::Not;
        node.argumentCount = 1;
        node.arguments[0] = out.node;
        out.node = Add(std::move(node));
        if (op == tok::Minus) {
            out.form = parenthesis ? Form::Complete : Form::NegatedDirect;
            return true;
        }
        out.form = plain ? Form::NotDirect : parenthesis ? Form::Complete : Form::Other;
        out.kind = tok::NumberLiteral;
        if (plain || parenthesis) return true;
        // NOT of a call leaves the call's value complete, where a comparison
        // or AND ends its right side.
        const int after = e_.m_Reg.Token;
        return !(IsProduct(after) || after == tok::Plus || after == tok::Minus || IsRelational(after));
    }

    bool Primary(Operand& out) {
        out = Operand();
        const int token = e_.m_Reg.Token;
        if (token == tok::NumberLiteral || token == tok::StringLiteral) {
            TranslatedNode node;
            node.op = token == tok::NumberLiteral ? TranslatedOp::Number : TranslatedOp::Text;
            node.text = token == tok::StringLiteral;
            node.number = e_.m_Reg.NumValue;
            if (node.text) node.literal = e_.m_Reg.TokenText;
            out.node = Add(std::move(node));
            out.kind = token;
            return Next();
        }
        if (token == tok::SymbolRef) {
            TERP_SYMBOL_TAG* symbol = e_.m_Reg.CurrentSymbol;
            if (!symbol) return false;
            out.kind = tok::SymbolRef;
            if (symbol->SymKind == tok::NumberDecl || symbol->SymKind == tok::StringDecl) {
                TranslatedNode node;
                node.op = symbol->SymKind == tok::NumberDecl ? TranslatedOp::NumberVariable : TranslatedOp::TextVariable;
                node.text = symbol->SymKind == tok::StringDecl;
                node.symbol = symbol;
                out.node = Add(std::move(node));
                s_.lastSymbol = symbol;
                return Next();
            }
            if (symbol->SymKind == tok::NumericArray || symbol->SymKind == tok::StringArray)
                return Cell(symbol, out, false);
            return false;
        }
        if (token == tok::OpenParen) {
            // The evaluator reads a parenthesis in a subscript at a level
            // of the subscript's own, and ends the subscript at a token it
            // puts back.
            const bool direct = std::exchange(directParenthesis_, false);
            if (inSubscript_) return false;
            const int level = direct ? kNoLevel : s_.lastPrecedence < 0 ? kUnknownLevel : s_.lastPrecedence;
            const Nested nested(*this);
            if (!nested.Allowed() || !Next()) return false;
            ++openParentheses_;
            if (!Logical(out) || e_.m_Reg.Token != tok::CloseParen) return false;
            --openParentheses_;
            out.form = Form::Parenthesis;
            out.level = level;
            return Next();
        }
        if (IsBuiltinCode(token)) return Call(token, out);
        if (token >= tok::HostCallBase) return HostCall(out, CallPlace::Expression);
        return false;
    }

    // A cell: the array's name is current. Its subscripts are sums of plain
    // operands; the evaluator keeps its own state around them.
    bool Cell(TERP_SYMBOL_TAG* array, Operand& out, bool target) {
        const Nested nested(*this);
        if (!nested.Allowed() || !Next() || e_.m_Reg.Token != tok::OpenParen) return false;
        TranslatedNode node;
        node.op = array->SymKind == tok::NumericArray ? TranslatedOp::NumberCell : TranslatedOp::TextCell;
        node.text = array->SymKind == tok::StringArray;
        node.symbol = array;
        node.argumentCount = array->SymDims;
        if (node.argumentCount < 1 || node.argumentCount > TranslatedNode::kMaxArguments) return false;
        // The evaluator keeps its own state around the subscripts: their
        // operators are not the statement's last, and a sign there would
        // depend on what came before the reference.
        const bool counting = countOperators_;
        countOperators_ = false;
        const bool inSubscript = inSubscript_;
        inSubscript_ = true;
        for (int i = 0; i < node.argumentCount; ++i) {
            if (!Next()) return false;
            Operand subscript;
            if (!Subscript(subscript)) return false;
            node.arguments[static_cast<std::size_t>(i)] = subscript.node;
            if (e_.m_Reg.Token != (i + 1 < node.argumentCount ? tok::Comma : tok::CloseParen)) return false;
        }
        countOperators_ = counting;
        inSubscript_ = inSubscript;
        if (!target) {
            node.cellSlot = static_cast<int>(s_.cells.size());
            s_.cells.emplace_back();
        }
        out.node = Add(std::move(node));
        out.kind = tok::SymbolRef;
        out.form = Form::Direct;
        s_.lastSymbol = array;
        return Next();
    }

    bool Subscript(Operand& out) {
        if (!Sum(out) || Node(out).text) return false;
        // A parenthesis or a call in a subscript takes the evaluator's way.
        return SumOfPlainOperands(out.node);
    }

    bool SumOfPlainOperands(std::int32_t index) {
        const TranslatedNode& node = s_.nodes[static_cast<std::size_t>(index)];
        switch (node.op) {
        case TranslatedOp::Number:
        case TranslatedOp::NumberVariable:
        case TranslatedOp::NumberCell:
            return true;
        case TranslatedOp::Negate:
        case TranslatedOp::Add:
        case TranslatedOp::Subtract:
        case TranslatedOp::Multiply:
        case TranslatedOp::Divide:
        case TranslatedOp::IntDivide:
        case TranslatedOp::Mod:
        case TranslatedOp::Power:
            for (int i = 0; i < node.argumentCount; ++i)
                if (!SumOfPlainOperands(node.arguments[static_cast<std::size_t>(i)])) return false;
            return true;
        default:
            return false;
        }
    }

    // A built-in call: the function's token is current and "(" must follow
    // it in the text, as the evaluator reads it.
    bool Call(int code, Operand& out) {
        const BuiltinShape shape = ShapeOf(code);
        const Nested nested(*this);
        if (shape == BuiltinShape::None || !nested.Allowed()) return false;
        int position = e_.m_Reg.TextPos;
        while (position <= e_.m_RunTextLength &&
               (e_.m_RunText[static_cast<std::size_t>(position) - 1] == ' ' ||
                e_.m_RunText[static_cast<std::size_t>(position) - 1] == '\t'))
            ++position;
        if (position > e_.m_RunTextLength || e_.m_RunText[static_cast<std::size_t>(position) - 1] != '(') return false;
        if (!Next() || e_.m_Reg.Token != tok::OpenParen) return false;
        TranslatedNode node;
        node.op = TranslatedOp::Builtin;
        node.code = code;
        node.text = GivesText(code);
        bool text[TranslatedNode::kMaxArguments] = {};
        for (;;) {
            if (node.argumentCount == TranslatedNode::kMaxArguments || !Next()) return false;
            Operand argument;
            afterComma_ = node.argumentCount > 0;
            // The evaluator reads the first argument as a parenthesis of its
            // own; a token put back there ends the argument unless no
            // parenthesis is open around the call.
            const bool first = node.argumentCount == 0;
            const bool outermost = openParentheses_ == 0;
            bool putBackHere = false;
            if (first) ++openParentheses_;
            if (!LevelValue(argument, false, &putBackHere)) return false;
            if (first) --openParentheses_;
            if (first && putBackHere && !outermost) return false;
            text[node.argumentCount] = Node(argument).text;
            node.arguments[static_cast<std::size_t>(node.argumentCount++)] = argument.node;
            if (e_.m_Reg.Token == tok::CloseParen) break;
            if (e_.m_Reg.Token != tok::Comma) return false;
        }
        if (!ArgumentsFit(shape, node.argumentCount, text)) return false;
        out.node = Add(std::move(node));
        out.kind = GivesText(code) ? tok::StringLiteral : tok::NumberLiteral;
        out.form = Form::Call;
        return Next();
    }

    // A host call as a statement of its own. A statement that ends at the
    // call's ")" (the branch of a single-line IF) leaves the rest of the line
    // to the evaluator. At a line start, a call of a function that gives
    // nothing and takes no arguments is left to the evaluator, which reads
    // the line end after it twice.
    bool CallStatement() {
        Operand call;
        if (!HostCall(call, s_.endToken == tok::CloseParen ? CallPlace::Branch : CallPlace::Line) || tooDeep_)
            return false;
        s_.root = call.node;
        return true;
    }

    // Where a host call stands: in an expression, as a line of its own, or
    // as the branch of a single-line IF.
    enum class CallPlace { Expression, Line, Branch };

    // A host-function call with its parentheses and the arguments the
    // function takes; the function's token is current. Any other call is
    // the evaluator's, which reports what is wrong with it. In an expression
    // only a function that gives a value.
    bool HostCall(Operand& out, CallPlace place) {
        const TERP_SYMBOL_TAG* function = e_.FindFunction(e_.m_Reg.Token - tok::HostCallBase);
        const Nested nested(*this);
        if (!function || !nested.Allowed()) return false;
        const int returnType = function->SymDims;
        const int takes = function->SymExtra;
        const bool givesValue = returnType == TxNumber || returnType == TxString;
        const bool fits = givesValue || (place == CallPlace::Line && returnType == TxNone && takes > 0) ||
                          (place == CallPlace::Branch && returnType == TxNone);
        if (!fits || !Next() || e_.m_Reg.Token != tok::OpenParen || !Next()) return false;
        TranslatedNode node;
        node.op = TranslatedOp::HostCall;
        node.code = function->SymCount;
        node.returnType = returnType;
        node.text = returnType == TxString;
        while (e_.m_Reg.Token != tok::CloseParen) {
            if (node.argumentCount == TranslatedNode::kMaxArguments || node.argumentCount == takes) return false;
            Operand argument;
            afterComma_ = node.argumentCount > 0;
            // A token a parenthesis puts back in an argument the evaluator
            // applies to the argument so far, which this reading leaves to it.
            if (!Sum(argument) || putBack_) return false;
            const auto i = static_cast<std::size_t>(node.argumentCount++);
            node.arguments[i] = argument.node;
            node.argumentForms[i] = ArgumentForm(argument);
            if (e_.m_Reg.Token == tok::CloseParen) break;
            if (e_.m_Reg.Token != tok::Comma || !Next() || e_.m_Reg.Token == tok::CloseParen) return false;
        }
        if (node.argumentCount < TLangEngine::MinimumArguments(*function)) return false;
        node.clearsAfterArguments = node.argumentCount < takes;
        node.takesArguments = takes > 0;
        s_.callsHost = true;
        if (place == CallPlace::Line) s_.callEnd = e_.m_Reg.TextPos;
        s_.callPreviousToken = e_.m_Reg.PreviousToken;
        out.node = Add(std::move(node));
        out.kind = returnType == TxString ? tok::StringLiteral : tok::NumberLiteral;
        out.form = Form::Call;
        return place == CallPlace::Branch || Next();
    }

    // A number argument's text: eighteen decimals where the evaluator ends
    // the argument on a reference to a number (a variable, a cell), the
    // general form otherwise.
    HostArgument::Form ArgumentForm(const Operand& argument) {
        if (Node(argument).text) return HostArgument::Form::Text;
        return argument.kind == tok::SymbolRef ? HostArgument::Form::Fixed18 : HostArgument::Form::General;
    }

    static bool ArgumentsFit(BuiltinShape shape, int count, const bool* text) {
        switch (shape) {
        case BuiltinShape::OneText: return count == 1 && text[0];
        case BuiltinShape::OneNumber: return count == 1 && !text[0];
        case BuiltinShape::TextCount: return count == 2 && text[0] && !text[1];
        case BuiltinShape::Mid: return (count == 2 || count == 3) && text[0] && !text[1] && (count == 2 || !text[2]);
        case BuiltinShape::Instr:
            if (text[0]) return (count == 2 || count == 3) && text[1] && (count == 2 || !text[2]);
            return (count == 3 || count == 4) && text[1] && text[2] && (count == 3 || !text[3]);
        case BuiltinShape::None: break;
        }
        return false;
    }

    TLangEngine& e_;
    TranslatedStatement& s_;
    std::vector<int> depths_;  // of each node: the longest path down from it
    int nesting_ = 0;
    bool tooDeep_ = false;
    bool countOperators_ = true;
    bool inSubscript_ = false;
    bool afterComma_ = false;
    bool directParenthesis_ = false;  // the next operand follows "+" or "-" at once
    bool putBack_ = false;            // a parenthesis put the current token back
    int openParentheses_ = 0;         // the evaluator's m_ExprDepth: parentheses and first arguments open
};

// --- Running ------------------------------------------------------------------

// One run of a translated statement. Each node gives its value through the
// handler bound to it, reading operands that are literals or variables in
// place. A node that fails gives 0 or the empty text and marks the run
// failed: its parents go on with that harmless value, and the run changes
// nothing. The registers the evaluator would change end as the fixed order of
// evaluation leaves them, which binding worked out once; nothing outside is
// touched until the run completes.
class TranslatedRun {
public:
    TranslatedRun(TLangEngine& engine, TranslatedStatement& statement) : e_(engine), s_(statement) {}
    TranslatedRun(const TranslatedRun&) = delete;
    TranslatedRun& operator=(const TranslatedRun&) = delete;

    // A failure that unwinds the run (an allocation, or an exception of the
    // host's) leaves the text position at the statement's end, so that it is
    // reported on the statement's own line, as the evaluator reports it.
    bool Assignment() {
        try {
            return RunAssignment();
        } catch (...) {
            Unwound();
            throw;
        }
    }

    bool Condition() {
        try {
            return RunCondition();
        } catch (...) {
            Unwound();
            throw;
        }
    }

    // Binds the nodes of a statement just translated to their handlers and to
    // each other; false for a node no handler covers.
    static bool Bind(TranslatedStatement& statement);

private:
    bool RunAssignment() {
        if (!s_.target) return RunCall();
        TERP_SYMBOL_TAG& target = *s_.target;
        // The target is read first, as the evaluator resolves it.
        // A step owed after the target comes before anything else is read;
        // where the target's subscripts read cells, the run loop steps.
        if (s_.targetCell >= 0) {
            if (e_.stepAfterTarget_ != 0 && s_.targetReadsCells) return false;
            if (!SelectCell(NodeAt(s_.targetCell), *this) || failed_) return false;
        }
        if (e_.stepAfterTarget_ != 0 &&
            !e_.StepAfterTarget(s_.targetCell >= 0 ? &target : nullptr, s_.targetSelection.subscripts.data(),
                                s_.targetSelection.cell))
            return false;
        TranslatedNode& root = NodeAt(s_.root);
        if (s_.appendsToTarget) return AppendToTarget(target, root);
        if (root.text) return AssignText(target, root);
        const long double result = root.evaluate(root, *this);
        if (!failed_ && !Storable(result)) FailWith(result, *this);
        if (failed_) return FailedRun();

        // Nothing can fail from here on.
        CommitSelections(target);
        const double stored = static_cast<double>(result);
        if (s_.targetCell >= 0) {
            target.SymCells[static_cast<std::size_t>(s_.targetSelection.cell)].Number = stored;
            target.SymExtra = s_.targetSelection.cell;
        }
        target.SymValue = stored;
        e_.m_Reg.NumValue = result;
        SetTextRegister();
        FinishAssignment(target);
        return true;
    }

    bool RunCondition() {
        TranslatedNode& root = NodeAt(s_.root);
        const long double result = root.evaluate(root, *this);
        if (failed_) return FailedRun();
        CommitCells();
        e_.m_Reg.NumValue = result;
        SetTextRegister();
        if (s_.lastSymbol) e_.m_Reg.CurrentSymbol = s_.lastSymbol;
        e_.m_Reg.CommitKind(s_.valueKind);
        Finish();
        return true;
    }

    // A host call as a statement. The evaluator dispatches what the call
    // leaves (its ")", or its value) as a statement of its own before it
    // reads the line end: that dispatch notes the line and steps as it does.
    bool RunCall() {
        TranslatedNode& root = NodeAt(s_.root);
        if (root.text)
            root.evaluateText(root, *this);
        else
            root.evaluate(root, *this);
        if (failed_) return FailedRun();
        CommitCells();
        if (s_.lastNumberSource != Source::Unchanged) e_.m_Reg.NumValue = LastNumber();
        SetTextRegister();
        if (s_.lastSymbol) e_.m_Reg.CurrentSymbol = s_.lastSymbol;
        const int left = root.returnType == TxNumber ? tok::NumberLiteral
                         : root.returnType == TxString ? tok::StringLiteral
                         : root.takesArguments         ? tok::CloseParen
                                                       : tok::EndOfLine;
        e_.m_Reg.CommitKind(left);
        if (s_.endToken == tok::CloseParen) {
            // The branch of a single-line IF: the evaluator goes on from the
            // value the call left, just after its ")", which its arguments
            // read as the end of a value.
            if (root.takesArguments) e_.m_Reg.Flags = EvalFlags();
            if (s_.lastPrecedence >= 0) e_.m_Reg.EvalWork = s_.lastPrecedence;
            PlaceAtEnd();
            e_.m_Reg.Token = left;
            e_.m_Reg.PreviousToken = s_.callPreviousToken;
            return true;
        }
        e_.m_Reg.Token = left;
        e_.m_Reg.TextPos = s_.callEnd;
        e_.StepLine();
        Finish();
        return true;
    }

    // A run that failed before it called the host has changed nothing and
    // leaves the statement to the evaluator. Once the host was called the
    // statement has run: a host that stopped the run ends it there, and an
    // error after the call is reported as the evaluator reports it. Either
    // way the cells read (all before the first call) and the target cell
    // stay selected as reading them selected them.
    bool FailedRun(bool outOfMemory = false) {
        if (!called_) return false;
        KeepWhatWasRead();
        PlaceAtEnd();
        e_.m_CurrentLine = s_.line;
        if (e_.m_StopRequested) return true;
        if (outOfMemory)
            e_.ReportError(std::string(msg::OutOfMemory));
        else
            e_.CheckNumberResult(failedValue_);
        return true;
    }

    void KeepWhatWasRead() {
        CommitCells();
        if (s_.targetCell >= 0)
            e_.SelectCellAsRead(*s_.target, s_.targetSelection.subscripts.data(), s_.targetSelection.cell);
    }

    void Unwound() {
        if (called_) KeepWhatWasRead();
        PlaceAtEnd();
    }

    using Source = TranslatedStatement::Source;
    static constexpr double kInt32Limit = 2147483648.0;  // 2^31
    static constexpr std::size_t kShortText = 32;
    // Where an operand's value comes from: read in place, or through its handler.
    enum class Place : std::uint8_t { Constant, Variable, Node };
    enum class Relation : std::uint8_t { Less, Greater, Equal, GreaterEqual, LessEqual, NotEqual };

    TranslatedNode& NodeAt(std::int32_t index) { return s_.nodes[static_cast<std::size_t>(index)]; }

    bool AssignText(TERP_SYMBOL_TAG& target, TranslatedNode& root) {
        const std::string* result = root.evaluateText(root, *this);
        if (failed_) return FailedRun();
        const bool isCell = s_.targetCell >= 0;
        const std::size_t cell = static_cast<std::size_t>(s_.targetSelection.cell);
        const std::size_t heldSize = isCell ? target.SymCells[cell].Text.size() : target.SymText.size();
        if (result->size() > heldSize && !e_.m_Memory.Fits(result->size() - heldSize)) return FailedRun(true);
        const long double number = s_.lastNumberSource == Source::Unchanged ? e_.m_Reg.NumValue : LastNumber();

        // Nothing can fail from here on.
        CommitSelections(target);
        e_.m_Memory.Resize(heldSize, result->size());
        // A long text the root made is its own until the next run: the
        // target takes it over rather than a copy. A short one is copied,
        // which costs less than exchanging two texts held in place.
        const bool made = result == &root.value && result->size() > kShortText;
        if (isCell) {
            if (made)
                target.SymCells[cell].Text = std::move(root.value);
            else
                target.SymCells[cell].Text = *result;
            e_.m_Reg.TokenText = target.SymCells[cell].Text.str();
            target.SymExtra = s_.targetSelection.cell;
            target.SymText = e_.m_Reg.TokenText;
        } else {
            if (made)
                target.SymText.swap(root.value);
            else
                target.SymText = *result;
            e_.m_Reg.TokenText.Follow(target.SymText);
        }
        e_.m_Reg.NumValue = number;
        FinishAssignment(target);
        return true;
    }

    // `V = V + tail`: the join and the assignment check the memory they
    // would take (the join the whole text, which covers the assignment's
    // growth), and the target grows by the tail rather than being built anew.
    bool AppendToTarget(TERP_SYMBOL_TAG& target, TranslatedNode& root) {
        TranslatedNode& right = *root.operands[1];
        const std::string* tail = &root.value;
        const std::size_t held = target.SymText.size();
        {
            // The evaluator holds the target's text as the join's left
            // operand while it evaluates the tail.
            const RunMemory::Pending leftHeld(e_.m_Memory, held);
            if (right.text)
                tail = Text(right, *this);
            else
                AssignFixed18(root.value, Number(right, *this));
            if (failed_ || !e_.m_Memory.Fits(tail->size())) return false;
        }
        const long double number = s_.lastNumberSource == Source::Unchanged ? e_.m_Reg.NumValue : LastNumber();

        // Nothing can fail from here on.
        CommitCells();
        e_.m_Memory.Resize(held, held + tail->size());
        // A tail that is the target itself is appended as it was.
        target.SymText.append(*tail);
        e_.m_Reg.TokenText.Follow(target.SymText);
        e_.m_Reg.NumValue = number;
        FinishAssignment(target);
        return true;
    }

    void FinishAssignment(TERP_SYMBOL_TAG& target) {
        e_.m_Reg.CurrentSymbol = &target;
        e_.m_Reg.CommitKind(tok::SymbolRef);
        Finish();
    }

    void Finish() {
        e_.m_Reg.CommitStatementStart();
        if (s_.lastPrecedence >= 0) e_.m_Reg.EvalWork = s_.lastPrecedence;
        PlaceAtEnd();
    }

    void PlaceAtEnd() {
        e_.m_Reg.CommitToken(s_.endToken, s_.endTokenStart, s_.end, s_.endLineEnd);
    }

    // The target cell takes its subscripts first; the cells read select
    // themselves after it, in the order they were read.
    void CommitSelections(TERP_SYMBOL_TAG& target) {
        if (s_.targetCell >= 0) SelectSubscripts(target, s_.targetSelection.subscripts.data(), target.SymDims);
        CommitCells();
    }

    // Every run commits its cells and its text register; most statements
    // read no cell and leave the text register as it was. The check is made
    // in the run and the work is a call of its own, so the check stays in
    // the run however the compiler weighs the run's other paths.
    void CommitCells() {
        if (!s_.cells.empty()) SelectCellsRead();
    }

    [[gnu::noinline]] void SelectCellsRead() {
        for (const CellSelection& selection : s_.cells) {
            TERP_SYMBOL_TAG& array = *selection.array;
            SelectSubscripts(array, selection.subscripts.data(), array.SymDims);
            array.SymExtra = selection.cell;
            if (array.SymKind == tok::StringArray)
                array.SymText = array.SymCells[static_cast<std::size_t>(selection.cell)].Text;
            else
                array.SymValue = selection.number;
        }
    }

    // The number register after a statement that gives a text and sets it:
    // 0, or the value of the node that set it last.
    long double LastNumber() const {
        if (s_.lastNumberSource == Source::Cleared) return 0;
        if (s_.callsHost) return recorded_;
        const TranslatedNode* node = s_.lastNumber;
        switch (node->op) {
        case TranslatedOp::Number: return node->number;
        case TranslatedOp::NumberVariable: return node->symbol->SymValue;
        case TranslatedOp::NumberCell: return node->selection->number;
        default: return recorded_;
        }
    }

    // The text register after a statement that gives a number. The texts
    // the run read are as it read them until the next run.
    void SetTextRegister() {
        if (s_.lastTextSource != Source::Unchanged) ChangeTextRegister();
    }

    [[gnu::noinline]] void ChangeTextRegister() {
        if (s_.lastTextSource == Source::Cleared)
            e_.m_Reg.TokenText.clear();
        else
            e_.m_Reg.TokenText = LastText(*s_.lastText);
    }

    // A host may change a variable after the run read it: a statement that
    // calls the host keeps the variable's text as it read it.
    const std::string& LastText(const TranslatedNode& node) const {
        switch (node.op) {
        case TranslatedOp::Text: return node.literal;
        case TranslatedOp::TextVariable: return s_.callsHost ? node.value : node.symbol->SymText;
        case TranslatedOp::TextCell: return node.symbol->SymCells[static_cast<std::size_t>(node.selection->cell)].Text.str();
        default: return node.value;
        }
    }

    // --- Handlers ---------------------------------------------------------

    [[gnu::cold]] static long double Fail(TranslatedRun& run) {
        run.failed_ = true;
        return 0;
    }

    // A number no variable can hold: the value is kept for the error the
    // evaluator reports once the host was called.
    [[gnu::cold]] static long double FailWith(long double value, TranslatedRun& run) {
        run.failedValue_ = value;
        return Fail(run);
    }

    [[gnu::cold]] static const std::string* FailText(TranslatedRun& run) {
        run.failed_ = true;
        return &kEmpty;
    }

    static long double Number(const TranslatedNode& node, TranslatedRun& run) { return node.evaluate(node, run); }
    static const std::string* Text(TranslatedNode& node, TranslatedRun& run) { return node.evaluateText(node, run); }

    template <Place S>
    static long double Operand(const TranslatedNode& node, TranslatedRun& run) {
        if constexpr (S == Place::Constant)
            return node.number;
        else if constexpr (S == Place::Variable)
            return node.symbol->SymValue;
        else
            return node.evaluate(node, run);
    }

    static long double ReadConstant(const TranslatedNode& node, TranslatedRun&) { return node.number; }
    static long double ReadVariable(const TranslatedNode& node, TranslatedRun&) { return node.symbol->SymValue; }

    // The node whose value the number register ends with keeps it.
    static long double Recorded(const TranslatedNode& node, TranslatedRun& run) {
        run.recorded_ = node.recordedEvaluate(node, run);
        return run.recorded_;
    }

    // The left operand is held as a double, as the evaluator holds it; the
    // operation is carried out in extended precision.
    template <TranslatedOp Op>
    static long double Arithmetic(double left, long double right, TranslatedRun& run) {
        if constexpr (Op == TranslatedOp::IntDivide || Op == TranslatedOp::Mod) {
            return Whole<Op>(left, right, run);
        } else {
            const long double out = Apply<Op>(left, right);
            return Storable(out) ? out : FailWith(out, run);
        }
    }

    template <TranslatedOp Op>
    static long double Apply(double left, long double right) {
        if constexpr (Op == TranslatedOp::Add)
            return left + right;
        else if constexpr (Op == TranslatedOp::Subtract)
            return left - right;
        else if constexpr (Op == TranslatedOp::Multiply)
            return left * right;
        else if constexpr (Op == TranslatedOp::Divide)
            return Quotient(left, right);
        else
            return Power(left, right);
    }

    // "\" and MOD work on the whole parts of their operands. Nearly always
    // both are numbers a double holds exactly, within the 32-bit range, whose
    // whole parts the conversion gives at once and whose division is quick;
    // any other takes the exact truncation to 64 bits.
    template <TranslatedOp Op>
    static long double Whole(double left, long double right, TranslatedRun& run) {
        const double narrowRight = static_cast<double>(right);
        if (narrowRight == right && std::fabs(left) < kInt32Limit && std::fabs(narrowRight) < kInt32Limit)
            return WholeResult<Op>(static_cast<std::int32_t>(left), static_cast<std::int32_t>(narrowRight));
        return WideWhole<Op>(left, right, run);
    }

    template <TranslatedOp Op, typename Integer>
    static long double WholeResult(Integer a, Integer b) {
        if constexpr (Op == TranslatedOp::IntDivide)
            return static_cast<long double>(WholeQuotient(a, b));
        else
            return static_cast<long double>(WholeRemainder(a, b));
    }

    template <TranslatedOp Op>
    [[gnu::noinline]] static long double WideWhole(long double left, long double right, TranslatedRun& run) {
        const std::optional<std::int64_t> a = WholeOperand(left);
        const std::optional<std::int64_t> b = WholeOperand(right);
        return a && b ? WholeResult<Op>(*a, *b) : Fail(run);
    }

    // "\" or MOD by a literal power of two, as the shift and the mask they
    // come to on the magnitude of the left operand.
    template <TranslatedOp Op>
    struct WholeByPowerOfTwoOf {
        template <Place L>
        static long double Run(const TranslatedNode& node, TranslatedRun& run) {
            const double left = static_cast<double>(Operand<L>(*node.operands[0], run));
            const long double right = node.operands[1]->number;
            if (!(std::fabs(left) < kInt32Limit)) return Whole<Op>(left, right, run);
            const std::int32_t a = static_cast<std::int32_t>(left);
            const std::int32_t magnitude = a < 0 ? -a : a;
            if constexpr (Op == TranslatedOp::Mod) {
                return static_cast<long double>(magnitude & ((std::int32_t{1} << node.exponent) - 1));
            } else {
                const std::int32_t quotient = magnitude >> node.exponent;
                return static_cast<long double>(a < 0 ? -quotient : quotient);
            }
        }
    };

    template <TranslatedOp Op>
    struct ArithmeticOf {
        template <Place L, Place R>
        static long double Run(const TranslatedNode& node, TranslatedRun& run) {
            const double left = static_cast<double>(Operand<L>(*node.operands[0], run));
            return Arithmetic<Op>(left, Operand<R>(*node.operands[1], run), run);
        }
    };

    // Numbers compare as doubles; "not a number", which only a host gives,
    // is unordered: only "<>" holds.
    template <Relation R, typename T>
    static bool Holds(T left, T right) {
        if constexpr (R == Relation::Less)
            return left < right;
        else if constexpr (R == Relation::Greater)
            return left > right;
        else if constexpr (R == Relation::Equal)
            return left == right;
        else if constexpr (R == Relation::GreaterEqual)
            return left >= right;
        else if constexpr (R == Relation::LessEqual)
            return left <= right;
        else
            return left != right;
    }

    template <Relation R>
    struct CompareOf {
        template <Place L, Place Right>
        static long double Run(const TranslatedNode& node, TranslatedRun& run) {
            const double left = static_cast<double>(Operand<L>(*node.operands[0], run));
            const double right = static_cast<double>(Operand<Right>(*node.operands[1], run));
            return Holds<R>(left, right) ? 1 : 0;
        }

        static long double Texts(const TranslatedNode& node, TranslatedRun& run) {
            const std::string& left = *Text(*node.operands[0], run);
            const std::string& right = *Text(*node.operands[1], run);
            return Holds<R>(left.compare(right), 0) ? 1 : 0;
        }
    };

    // Both sides are always evaluated.
    template <bool Both>
    struct LogicalOf {
        template <Place L, Place R>
        static long double Run(const TranslatedNode& node, TranslatedRun& run) {
            const long double left = Operand<L>(*node.operands[0], run);
            const long double right = Operand<R>(*node.operands[1], run);
            const bool holds = Both ? (left != 0 && right != 0) : (left != 0 || right != 0);
            return holds ? 1 : 0;
        }
    };

    struct NegateOf {
        template <Place S>
        static long double Run(const TranslatedNode& node, TranslatedRun& run) {
            return -Operand<S>(*node.operands[0], run);
        }
    };

    struct NotOf {
        template <Place S>
        static long double Run(const TranslatedNode& node, TranslatedRun& run) {
            return Operand<S>(*node.operands[0], run) == 0 ? 1 : 0;
        }
    };

    // The cell a node names, kept in its selection; null when a subscript is
    // out of range.
    // A variable's value, the most common subscript, is read in place as the
    // double it is.
    static std::int32_t Subscript(const TranslatedNode& subscript, std::int32_t highest, TranslatedRun& run) {
        if (subscript.op == TranslatedOp::NumberVariable && !subscript.throughHandler)
            return SubscriptIndex(subscript.symbol->SymValue, highest);
        return SubscriptIndex(Number(subscript, run), highest);
    }

    static const ARRAY_ELEMENT_TAG* SelectCell(const TranslatedNode& node, TranslatedRun& run) {
        const TERP_SYMBOL_TAG& array = *node.symbol;
        CellSelection& selection = *node.selection;
        std::int64_t index = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(node.argumentCount); ++i) {
            const std::int32_t highest = array.SymDim[i];
            selection.subscripts[i] = Subscript(*node.operands[i], highest, run);
            if (selection.subscripts[i] < 0) return nullptr;
            index = index * (static_cast<std::int64_t>(highest) + 1) + selection.subscripts[i];
        }
        if (index < 0 || static_cast<std::size_t>(index) >= array.SymCells.size()) return nullptr;
        selection.cell = static_cast<std::int32_t>(index);
        return &array.SymCells[static_cast<std::size_t>(index)];
    }

    // A cell of a list: one subscript, which is the cell's index.
    template <Place S>
    static const ARRAY_ELEMENT_TAG* SelectListCell(const TranslatedNode& node, TranslatedRun& run) {
        const TERP_SYMBOL_TAG& array = *node.symbol;
        const std::int32_t index = S == Place::Variable
                                       ? SubscriptIndex(node.operands[0]->symbol->SymValue, array.SymDim[0])
                                       : SubscriptIndex(Operand<S>(*node.operands[0], run), array.SymDim[0]);
        if (index < 0 || static_cast<std::size_t>(index) >= array.SymCells.size()) return nullptr;
        node.selection->subscripts[0] = index;
        node.selection->cell = index;
        return &array.SymCells[static_cast<std::size_t>(index)];
    }

    static long double CellNumber(const TranslatedNode& node, const ARRAY_ELEMENT_TAG* cell, TranslatedRun& run) {
        if (!cell) return Fail(run);
        node.selection->number = cell->Number;
        return cell->Number;
    }

    struct ListCellOf {
        template <Place S>
        static long double Run(const TranslatedNode& node, TranslatedRun& run) {
            return CellNumber(node, SelectListCell<S>(node, run), run);
        }
    };

    static long double NumberCell(const TranslatedNode& node, TranslatedRun& run) {
        return CellNumber(node, SelectCell(node, run), run);
    }

    static const std::string* TextCell(TranslatedNode& node, TranslatedRun& run) {
        const ARRAY_ELEMENT_TAG* cell = SelectCell(node, run);
        return cell ? &cell->Text.str() : FailText(run);
    }

    static const std::string* ReadLiteral(TranslatedNode& node, TranslatedRun&) { return &node.literal; }
    static const std::string* ReadTextVariable(TranslatedNode& node, TranslatedRun&) { return &node.symbol->SymText; }

    // Each mathematical built-in reaches its own rule directly.
    template <MathFunction F>
    struct MathOf {
        template <Place S>
        static long double Run(const TranslatedNode& node, TranslatedRun& run) {
            const NumberResult result = ApplyMath(F, Operand<S>(*node.operands[0], run));
            return result.Ok() ? result.Value : Fail(run);
        }
    };

    static long double Length(const TranslatedNode& node, TranslatedRun& run) {
        return static_cast<long double>(Text(*node.operands[0], run)->size());
    }

    static long double Asc(const TranslatedNode& node, TranslatedRun& run) {
        return AscCode(*Text(*node.operands[0], run));
    }

    static long double Val(const TranslatedNode& node, TranslatedRun& run) {
        return ValNumber(*Text(*node.operands[0], run));
    }

    // FEOF, FTELL and FGETC check the index as the call does, before the
    // file is touched: a whole number within 32 bits with a file open at it.
    // Once the run has failed nothing is read.
    static std::optional<std::int32_t> OpenFileIndex(const TranslatedNode& node, TranslatedRun& run) {
        // TruncToInt32, inline: a loop that reads a file byte by byte calls it for every byte.
        const long double value = Number(*node.operands[0], run);
        if (!(value > -kInt32Limit - 1 && value < kInt32Limit) || run.failed_) return std::nullopt;
        const auto index = static_cast<std::int32_t>(TruncatedWhole(value));
        if (!run.e_.m_Files.IsFileIndexInUse(index)) return std::nullopt;
        return index;
    }

    static long double FileAtEnd(const TranslatedNode& node, TranslatedRun& run) {
        const std::optional<std::int32_t> index = OpenFileIndex(node, run);
        return index ? run.e_.m_Files.ScriptFileAtEnd(*index) : Fail(run);
    }

    static long double FileTell(const TranslatedNode& node, TranslatedRun& run) {
        const std::optional<std::int32_t> index = OpenFileIndex(node, run);
        return index ? static_cast<long double>(run.e_.m_Files.ScriptFileTell(*index)) : Fail(run);
    }

    static long double FileGetChar(const TranslatedNode& node, TranslatedRun& run) {
        const std::optional<std::int32_t> index = OpenFileIndex(node, run);
        return index ? run.e_.m_Files.ScriptFileGetChar(*index) : Fail(run);
    }

    // INSTR(text, wanted [, exact]) or INSTR(from, text, wanted [, exact]).
    static long double Instr(const TranslatedNode& node, TranslatedRun& run) {
        if (node.operands[0]->text) {
            const std::string& text = *Text(*node.operands[0], run);
            const std::string& wanted = *Text(*node.operands[1], run);
            const bool exact = node.argumentCount == 3 && Number(*node.operands[2], run) != 0;
            return static_cast<long double>(InstrPosition(text, wanted, exact));
        }
        const long double from = Number(*node.operands[0], run);
        const std::string& text = *Text(*node.operands[1], run);
        const std::string& wanted = *Text(*node.operands[2], run);
        const bool exact = node.argumentCount == 4 && Number(*node.operands[3], run) != 0;
        if (from - 1 < 0) return Fail(run);
        const std::optional<std::int64_t> start = SaturatingCount(from);
        if (!start) return Fail(run);
        return static_cast<long double>(InstrPosition(text, wanted, exact, *start));
    }

    // The left text is held while the right operand is evaluated, and the
    // join must fit beside it, as in the evaluator. A text a join below made
    // becomes this join's own, so a chain of joins keeps one text and each
    // join adds only its operand to it.
    static const std::string* Join(TranslatedNode& node, TranslatedRun& run) {
        TranslatedNode& leftNode = *node.operands[0];
        const std::string& left = *Text(leftNode, run);
        const RunMemory::Pending leftHeld(run.e_.m_Memory, left.size());
        TranslatedNode& right = *node.operands[1];
        if (right.text) {
            const std::string& tail = *Text(right, run);
            if (!run.e_.m_Memory.Fits(tail.size())) return FailText(run);
            if (MadeByJoin(leftNode, left)) {
                node.value.swap(leftNode.value);
                node.value += tail;
            } else if (MadeByJoin(right, tail)) {
                node.value.swap(right.value);
                node.value.insert(0, left);
            } else {
                node.value.assign(left);
                node.value += tail;
            }
            return &node.value;
        }
        const std::string digits = FormatFixed18(Number(right, run));
        if (!run.e_.m_Memory.Fits(digits.size())) return FailText(run);
        if (MadeByJoin(leftNode, left))
            node.value.swap(leftNode.value);
        else
            node.value.assign(left);
        node.value += digits;
        return &node.value;
    }

    static bool MadeByJoin(const TranslatedNode& operand, const std::string& text) {
        return operand.op == TranslatedOp::Join && &text == &operand.value;
    }

    // The arguments of a built-in that gives a text, read in order. Only the
    // entries read are set.
    struct Arguments {
        long double numbers[TranslatedNode::kMaxArguments];
        const std::string* texts[TranslatedNode::kMaxArguments];
    };

    static void ReadArguments(const TranslatedNode& node, TranslatedRun& run, Arguments& arguments) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(node.argumentCount); ++i) {
            TranslatedNode& argument = *node.operands[i];
            if (argument.text)
                arguments.texts[i] = Text(argument, run);
            else
                arguments.numbers[i] = Number(argument, run);
        }
    }

    static const std::string* TextBuiltin(TranslatedNode& node, TranslatedRun& run) {
        Arguments a;
        ReadArguments(node, run, a);
        return MakeText(node, a) ? &node.value : FailText(run);
    }

    static bool MakeText(TranslatedNode& node, const Arguments& a) {
        switch (node.code) {
        case fn::Trim: node.value = platform::Trim(*a.texts[0]); return true;
        case fn::LTrim: node.value = TrimLeftText(*a.texts[0]); return true;
        case fn::RTrim: node.value = TrimRightText(*a.texts[0]); return true;
        case fn::LCase: node.value = platform::LowerCase(*a.texts[0]); return true;
        case fn::UCase: node.value = platform::UpperCase(*a.texts[0]); return true;
        case fn::Str: node.value = FormatGeneral(a.numbers[0]); return true;
        case fn::Chr:
        case fn::Hex: {
            const std::optional<std::int64_t> code = TruncToInt64(a.numbers[0]);
            if (!code) return false;
            node.value = node.code == fn::Chr ? ChrText(*code) : HexText(*code);
            return true;
        }
        case fn::Left:
        case fn::Right: {
            const std::optional<std::int64_t> count = SaturatingCount(a.numbers[1]);
            if (!count) return false;
            node.value.assign(node.code == fn::Left ? LeftPart(*a.texts[0], *count) : RightPart(*a.texts[0], *count));
            return true;
        }
        case fn::Mid: {
            std::optional<std::int64_t> length;
            if (node.argumentCount == 3) {
                length = SaturatingCount(a.numbers[2]);
                if (!length) return false;
            }
            const std::optional<std::int64_t> from = SaturatingCount(a.numbers[1]);
            if (!from) return false;
            node.value.assign(MidPart(*a.texts[0], *from, length));
            return true;
        }
        default:
            return false;
        }
    }

    // --- Host calls -------------------------------------------------------

    // The arguments are read in order, each into the host's argument at this
    // nesting of calls (a number as it is, a text as a copy, which the host
    // may change in its variable meanwhile), and the host is called unless
    // the run has failed. False when the call was not made or the host
    // stopped the run in it.
    bool CallHost(const TranslatedNode& node) {
        if (failed_) return false;
        const TLangEngine::NestingLevel level(e_.hostCallDepth_);
        std::vector<HostArgument>& arguments = e_.HostArgumentsHere();
        arguments.resize(static_cast<std::size_t>(node.argumentCount));
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            TranslatedNode& argument = *node.operands[i];
            if (argument.text)
                arguments[i].SetText(*Text(argument, *this));
            else
                arguments[i].SetNumber(Number(argument, *this), node.argumentForms[i]);
        }
        if (failed_) return false;
        e_.m_CurrentLine = s_.line;
        called_ = true;
        e_.CallHost(node.code, arguments);
        if (!e_.m_StopRequested) return true;
        failed_ = true;
        return false;
    }

    static long double HostNumber(const TranslatedNode& node, TranslatedRun& run) {
        return run.CallHost(node) ? run.e_.m_UserNReturn : 0;
    }

    static const std::string* HostText(TranslatedNode& node, TranslatedRun& run) {
        if (!run.CallHost(node)) return &kEmpty;
        node.value = run.e_.m_UserSReturn;
        return &node.value;
    }

    // A variable whose text the registers end with, in a statement that
    // calls the host: the text is kept as the run read it.
    static const std::string* KeptTextVariable(TranslatedNode& node, TranslatedRun&) {
        node.value = node.symbol->SymText;
        return &node.value;
    }

    // --- Binding ----------------------------------------------------------

    static Place PlaceOf(const TranslatedNode& node) {
        if (node.throughHandler) return Place::Node;
        switch (node.op) {
        case TranslatedOp::Number: return Place::Constant;
        case TranslatedOp::NumberVariable: return Place::Variable;
        default: return Place::Node;
        }
    }

    template <typename Handler>
    static NumberHandler WithPlace(const TranslatedNode& operand) {
        switch (PlaceOf(operand)) {
        case Place::Constant: return &Handler::template Run<Place::Constant>;
        case Place::Variable: return &Handler::template Run<Place::Variable>;
        case Place::Node: break;
        }
        return &Handler::template Run<Place::Node>;
    }

    template <typename Handler, Place L>
    static NumberHandler WithRightPlace(const TranslatedNode& right) {
        switch (PlaceOf(right)) {
        case Place::Constant: return &Handler::template Run<L, Place::Constant>;
        case Place::Variable: return &Handler::template Run<L, Place::Variable>;
        case Place::Node: break;
        }
        return &Handler::template Run<L, Place::Node>;
    }

    template <typename Handler>
    static NumberHandler WithPlaces(const TranslatedNode& node) {
        const TranslatedNode& right = *node.operands[1];
        switch (PlaceOf(*node.operands[0])) {
        case Place::Constant: return WithRightPlace<Handler, Place::Constant>(right);
        case Place::Variable: return WithRightPlace<Handler, Place::Variable>(right);
        case Place::Node: break;
        }
        return WithRightPlace<Handler, Place::Node>(right);
    }

    template <Relation R>
    static NumberHandler CompareHandler(const TranslatedNode& node) {
        if (node.operands[0]->text) return &CompareOf<R>::Texts;
        return WithPlaces<CompareOf<R>>(node);
    }

    static NumberHandler CompareHandlerOf(const TranslatedNode& node) {
        switch (node.code) {
        case tok::Less: return CompareHandler<Relation::Less>(node);
        case tok::Greater: return CompareHandler<Relation::Greater>(node);
        case tok::Equal: return CompareHandler<Relation::Equal>(node);
        case tok::GreaterEqual: return CompareHandler<Relation::GreaterEqual>(node);
        case tok::LessEqual: return CompareHandler<Relation::LessEqual>(node);
        case tok::NotEqual: return CompareHandler<Relation::NotEqual>(node);
        default: return nullptr;
        }
    }

    static NumberHandler BuiltinHandlerOf(TranslatedNode& node) {
        if (const std::optional<MathFunction> math = MathFunctionOf(node.code)) {
            const TranslatedNode& argument = *node.operands[0];
            switch (*math) {
            case MathFunction::Sqr: return WithPlace<MathOf<MathFunction::Sqr>>(argument);
            case MathFunction::Sin: return WithPlace<MathOf<MathFunction::Sin>>(argument);
            case MathFunction::Cos: return WithPlace<MathOf<MathFunction::Cos>>(argument);
            case MathFunction::Tan: return WithPlace<MathOf<MathFunction::Tan>>(argument);
            case MathFunction::Atn: return WithPlace<MathOf<MathFunction::Atn>>(argument);
            case MathFunction::Asin: return WithPlace<MathOf<MathFunction::Asin>>(argument);
            case MathFunction::Acos: return WithPlace<MathOf<MathFunction::Acos>>(argument);
            case MathFunction::Abs: return WithPlace<MathOf<MathFunction::Abs>>(argument);
            case MathFunction::Sgn: return WithPlace<MathOf<MathFunction::Sgn>>(argument);
            case MathFunction::Int: return WithPlace<MathOf<MathFunction::Int>>(argument);
            case MathFunction::Exp: return WithPlace<MathOf<MathFunction::Exp>>(argument);
            case MathFunction::Exp2: return WithPlace<MathOf<MathFunction::Exp2>>(argument);
            case MathFunction::Exp10: return WithPlace<MathOf<MathFunction::Exp10>>(argument);
            case MathFunction::Log: return WithPlace<MathOf<MathFunction::Log>>(argument);
            case MathFunction::Log2: return WithPlace<MathOf<MathFunction::Log2>>(argument);
            case MathFunction::Log10: return WithPlace<MathOf<MathFunction::Log10>>(argument);
            }
        }
        switch (node.code) {
        case fn::Asc: return &Asc;
        case fn::Len: return &Length;
        case fn::Val: return &Val;
        case fn::Instr: return &Instr;
        case fn::FEof: return &FileAtEnd;
        case fn::FTell: return &FileTell;
        case fn::FGetc: return &FileGetChar;
        default: return nullptr;
        }
    }

    // Whether the right operand is a literal (never negative) that is a
    // power of two within the 32-bit range; its exponent is kept.
    static bool BindPowerOfTwo(TranslatedNode& node) {
        const TranslatedNode& right = *node.operands[1];
        if (right.op != TranslatedOp::Number) return false;
        for (int exponent = 0; exponent < 31; ++exponent) {
            if (right.number == std::ldexp(1.0L, exponent)) {
                node.exponent = exponent;
                return true;
            }
        }
        return false;
    }

    static NumberHandler NumberHandlerOf(TranslatedNode& node) {
        switch (node.op) {
        case TranslatedOp::Number: return &ReadConstant;
        case TranslatedOp::NumberVariable: return &ReadVariable;
        case TranslatedOp::NumberCell:
            return node.argumentCount == 1 ? WithPlace<ListCellOf>(*node.operands[0]) : &NumberCell;
        case TranslatedOp::Negate: return WithPlace<NegateOf>(*node.operands[0]);
        case TranslatedOp::Not: return WithPlace<NotOf>(*node.operands[0]);
        case TranslatedOp::Add: return WithPlaces<ArithmeticOf<TranslatedOp::Add>>(node);
        case TranslatedOp::Subtract: return WithPlaces<ArithmeticOf<TranslatedOp::Subtract>>(node);
        case TranslatedOp::Multiply: return WithPlaces<ArithmeticOf<TranslatedOp::Multiply>>(node);
        case TranslatedOp::Divide: return WithPlaces<ArithmeticOf<TranslatedOp::Divide>>(node);
        case TranslatedOp::IntDivide:
            if (BindPowerOfTwo(node)) return WithPlace<WholeByPowerOfTwoOf<TranslatedOp::IntDivide>>(*node.operands[0]);
            return WithPlaces<ArithmeticOf<TranslatedOp::IntDivide>>(node);
        case TranslatedOp::Mod:
            if (BindPowerOfTwo(node)) return WithPlace<WholeByPowerOfTwoOf<TranslatedOp::Mod>>(*node.operands[0]);
            return WithPlaces<ArithmeticOf<TranslatedOp::Mod>>(node);
        case TranslatedOp::Power: return WithPlaces<ArithmeticOf<TranslatedOp::Power>>(node);
        case TranslatedOp::Compare: return CompareHandlerOf(node);
        case TranslatedOp::And: return WithPlaces<LogicalOf<true>>(node);
        case TranslatedOp::Or: return WithPlaces<LogicalOf<false>>(node);
        case TranslatedOp::Builtin: return BuiltinHandlerOf(node);
        case TranslatedOp::HostCall: return &HostNumber;
        default: return nullptr;
        }
    }

    static TextHandler TextHandlerOf(const TranslatedNode& node) {
        switch (node.op) {
        case TranslatedOp::Text: return &ReadLiteral;
        case TranslatedOp::TextVariable: return &ReadTextVariable;
        case TranslatedOp::TextCell: return &TextCell;
        case TranslatedOp::Join: return &Join;
        case TranslatedOp::Builtin: return &TextBuiltin;
        case TranslatedOp::HostCall: return &HostText;
        default: return nullptr;
        }
    }

    // What the registers hold after each step of the fixed order of
    // evaluation: the number register is cleared before every subscript and
    // every argument, the text register before every argument; a node sets
    // the register of its kind once its operands are read.
    struct LastValues {
        Source numberSource = Source::Unchanged;
        const TranslatedNode* number = nullptr;
        Source textSource = Source::Unchanged;
        const TranslatedNode* text = nullptr;
    };

    static void TraceOperands(const TranslatedNode& node, LastValues& last) {
        const bool cell = node.op == TranslatedOp::NumberCell || node.op == TranslatedOp::TextCell;
        const bool call = node.op == TranslatedOp::Builtin || node.op == TranslatedOp::HostCall;
        for (std::size_t i = 0; i < static_cast<std::size_t>(node.argumentCount); ++i) {
            if (cell || call) {
                last.numberSource = Source::Cleared;
                last.number = nullptr;
            }
            if (call) {
                last.textSource = Source::Cleared;
                last.text = nullptr;
            }
            Trace(*node.operands[i], last);
        }
        if (node.clearsAfterArguments) last = {Source::Cleared, nullptr, Source::Cleared, nullptr};
    }

    static void Trace(const TranslatedNode& node, LastValues& last) {
        TraceOperands(node, last);
        // A host function that gives nothing leaves the registers as its
        // arguments left them.
        if (node.op == TranslatedOp::HostCall && node.returnType == TxNone) return;
        if (node.text) {
            last.textSource = Source::Node;
            last.text = &node;
        } else {
            last.numberSource = Source::Node;
            last.number = &node;
        }
    }

    // FGETC consumes a byte of its file. A failed run must leave the file as
    // it was, so FGETC is bound only where every node evaluated after it
    // (operands first, left to right) never fails; what the statement does
    // with a value of these nodes (a number) never fails either.
    static bool ReadsInput(const TranslatedNode& node) {
        return node.op == TranslatedOp::Builtin && node.code == fn::FGetc;
    }

    static bool NeverFails(const TranslatedNode& node) {
        switch (node.op) {
        case TranslatedOp::Number: case TranslatedOp::NumberVariable: case TranslatedOp::Negate:
        case TranslatedOp::Not: case TranslatedOp::Compare: case TranslatedOp::And: case TranslatedOp::Or:
        case TranslatedOp::HostCall:
            return true;
        default:
            return false;
        }
    }

    // What may be evaluated after a host call: nodes that never fail, and
    // arithmetic, whose failure (a number no variable holds) the run reports
    // as the evaluator does, since the statement cannot be read again once
    // the host was called.
    static bool FitsAfterHostCall(const TranslatedNode& node) {
        switch (node.op) {
        case TranslatedOp::Text: case TranslatedOp::TextVariable: case TranslatedOp::Add:
        case TranslatedOp::Subtract: case TranslatedOp::Multiply: case TranslatedOp::Divide: case TranslatedOp::Power:
            return true;
        default:
            return NeverFails(node);
        }
    }

    static bool CallsHost(const TranslatedNode& node) {
        if (node.op == TranslatedOp::HostCall) return true;
        for (std::size_t i = 0; i < static_cast<std::size_t>(node.argumentCount); ++i)
            if (CallsHost(*node.operands[i])) return true;
        return false;
    }

    // The shapes a statement that calls the host takes: after the first call
    // only what FitsAfterHostCall allows (so no cell is read after it), no
    // text cell (whose text the host may change while the run holds it), and
    // no variable's text held by an operator while a later operand calls the
    // host. A call's own arguments are copied as they are read.
    static bool HostCallsFit(const TranslatedNode& node, bool& called) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(node.argumentCount); ++i) {
            const TranslatedNode& operand = *node.operands[i];
            if (!HostCallsFit(operand, called)) return false;
            if (operand.op != TranslatedOp::TextVariable || node.op == TranslatedOp::HostCall) continue;
            for (std::size_t j = i + 1; j < static_cast<std::size_t>(node.argumentCount); ++j)
                if (CallsHost(*node.operands[j])) return false;
        }
        if (node.op == TranslatedOp::TextCell || (called && !FitsAfterHostCall(node))) return false;
        called = called || node.op == TranslatedOp::HostCall;
        return true;
    }

    // `read`: a node evaluated before has read input.
    static bool NothingFailsAfterInput(const TranslatedNode& node, bool& read) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(node.argumentCount); ++i)
            if (!NothingFailsAfterInput(*node.operands[i], read)) return false;
        if (read && !NeverFails(node)) return false;
        read = read || ReadsInput(node);
        return true;
    }

    // A value the run can read again once it completes; any other the node
    // keeps as it gives it.
    static bool Rereadable(const TranslatedNode& node) {
        return node.op == TranslatedOp::Number || node.op == TranslatedOp::NumberVariable ||
               node.op == TranslatedOp::NumberCell;
    }

    static const std::string kEmpty;

    TLangEngine& e_;
    TranslatedStatement& s_;
    bool failed_ = false;
    bool called_ = false;  // the host was called
    long double failedValue_ = 0;
    long double recorded_ = 0;  // the value of the node s_.lastNumber names, when it is no rereadable one
};

const std::string TranslatedRun::kEmpty;

bool TranslatedRun::Bind(TranslatedStatement& s) {
    for (TranslatedNode& node : s.nodes) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(node.argumentCount); ++i)
            node.operands[i] = &s.nodes[static_cast<std::size_t>(node.arguments[i])];
        if (node.cellSlot >= 0) {
            node.selection = &s.cells[static_cast<std::size_t>(node.cellSlot)];
            node.selection->array = node.symbol;
        }
    }
    LastValues last;
    if (s.targetCell >= 0) {
        TranslatedNode& target = s.nodes[static_cast<std::size_t>(s.targetCell)];
        target.selection = &s.targetSelection;
        s.targetSelection.array = s.target;
        TraceOperands(target, last);
    }
    TranslatedNode& root = s.nodes[static_cast<std::size_t>(s.root)];
    bool read = false;
    if (!NothingFailsAfterInput(root, read)) return false;
    bool called = false;
    if (s.callsHost && !HostCallsFit(root, called)) return false;
    for (TranslatedNode& node : s.nodes) node.throughHandler = s.callsHost;
    s.appendsToTarget = !s.callsHost && s.kind == TranslatedStatement::Kind::Assignment && s.targetCell < 0 &&
                        root.op == TranslatedOp::Join && root.operands[0]->op == TranslatedOp::TextVariable &&
                        root.operands[0]->symbol == s.target;
    Trace(root, last);
    s.lastNumberSource = last.numberSource;
    s.lastNumber = last.number;
    s.lastTextSource = last.textSource;
    s.lastText = last.text;
    for (TranslatedNode& node : s.nodes) {
        if (node.text)
            node.evaluateText = TextHandlerOf(node);
        else
            node.evaluate = NumberHandlerOf(node);
        if (!node.evaluate && !node.evaluateText) return false;
    }
    // Once the host was called, nothing the run read before may be read
    // again: the values the registers end with are kept as read.
    const bool givesNoNumber = root.text || (s.kind == TranslatedStatement::Kind::Assignment && !s.target);
    if (last.numberSource == Source::Node && (s.callsHost || (givesNoNumber && !Rereadable(*last.number)))) {
        TranslatedNode& recorded = s.nodes[static_cast<std::size_t>(last.number - s.nodes.data())];
        recorded.recordedEvaluate = recorded.evaluate;
        recorded.evaluate = &Recorded;
    }
    if (s.callsHost && last.textSource == Source::Node && last.text->op == TranslatedOp::TextVariable)
        s.nodes[static_cast<std::size_t>(last.text - s.nodes.data())].evaluateText = &KeptTextVariable;
    return true;
}

// --- The engine's side ----------------------------------------------------------

TranslatedStatement* TLangEngine::TranslatedAtMark(int position, TranslatedStatement::Kind kind, int endToken) {
    // A statement that runs once is read by the evaluator; it is translated
    // at its second run, so a script whose lines mostly run once keeps
    // nothing for them.
    std::int32_t& slot = kept_.TranslatedSlot(position);
    if (slot == kNotLookedAt || slot == SeenNow()) {
        slot = SeenNow();
        return nullptr;
    }
    if (!RanOnce(slot)) return nullptr;
    const std::int32_t index = TranslateFirst(position, kind, endToken);
    if (index == kNothingKept) return nullptr;
    TranslatedStatement* statement = &kept_.Translated(index);
    if (statement->kind != kind || statement->endToken != endToken) return nullptr;
    return statement;
}

std::int32_t TLangEngine::TranslateFirst(int position, TranslatedStatement::Kind kind, int endToken) {
    auto statement = std::make_unique<TranslatedStatement>();
    statement->kind = kind;
    statement->endToken = endToken;
    const bool translated = TranslateStatement(position, *statement);
    std::int32_t& index = kept_.TranslatedSlot(position);
    index = translated ? kept_.KeepTranslated(std::move(statement)) : kNothingKept;
    return index;
}

bool TLangEngine::TranslateStatement(int position, TranslatedStatement& statement) {
    const TokenState saved = SaveTokenState();
    const int savedPrevious = m_Reg.PreviousToken;
    const bool afterComma = m_Reg.PreviousToken == tok::Comma;
    const bool stopped = m_StopRequested;
    m_Reg.PlaceBefore(tok::EndOfLine, position);
    LineTranslator translator(*this, statement);
    bool translated = statement.kind == TranslatedStatement::Kind::Assignment
                          ? translator.Assignment()
                          : translator.Condition(statement.endToken, afterComma,
                                                 statement.kind == TranslatedStatement::Kind::Condition);
    translated = translated && !m_StopRequested && m_Reg.Token == statement.endToken && TranslatedRun::Bind(statement);
    statement.end = m_Reg.TextPos;
    statement.endTokenStart = m_Reg.TokenStart;
    statement.endLineEnd = m_Reg.LineEnd;
    statement.line = LineOfOffset(position);
    RestoreTokenState(saved);
    m_Reg.PreviousToken = savedPrevious;
    if (m_StopRequested && !stopped) return false;
    return translated;
}

bool TLangEngine::RunTranslatedAssignment(int position) {
    TranslatedStatement* statement =
        TranslatedAt(position, TranslatedStatement::Kind::Assignment, tok::EndOfLine);
    if (!statement || !TranslatedRun(*this, *statement).Assignment()) return false;
    m_CurrentLine = statement->line;
    return true;
}

bool TLangEngine::RunTranslatedBranchCall() {
    if (m_StopRequested || m_Reg.Token < tok::HostCallBase) return false;
    TranslatedStatement* statement =
        TranslatedAt(m_Reg.TokenStart, TranslatedStatement::Kind::Assignment, tok::CloseParen);
    if (!statement || !TranslatedRun(*this, *statement).Assignment()) return false;
    m_CurrentLine = statement->line;
    return true;
}

bool TLangEngine::RunTranslated(TranslatedStatement& assignment) { return TranslatedRun(*this, assignment).Assignment(); }

bool TLangEngine::RunTranslatedCondition(int position, int endToken) {
    TranslatedStatement* statement =
        TranslatedAt(position, TranslatedStatement::Kind::Condition, endToken);
    return statement && TranslatedRun(*this, *statement).Condition();
}

bool TLangEngine::RunTranslatedBound(double& value) {
    TranslatedStatement* statement =
        TranslatedAt(m_Reg.TextPos, TranslatedStatement::Kind::Bound, tok::EndOfLine);
    if (!statement || !TranslatedRun(*this, *statement).Condition()) return false;
    value = static_cast<double>(m_Reg.NumValue);
    return true;
}

bool TLangEngine::RunTranslatedCaseItem() {
    // The item starts at the token just fetched. An AND or OR outside
    // parentheses joins two items, which the CASE tests one by one.
    TranslatedStatement* item =
        TranslatedAt(m_Reg.TokenStart, TranslatedStatement::Kind::Condition, tok::EndOfLine);
    // A CASE item is read again by the searches that pass over it: one that
    // calls the host is the evaluator's.
    if (!item || item->callsHost) return false;
    const TranslatedOp root = item->nodes[static_cast<std::size_t>(item->root)].op;
    return root != TranslatedOp::And && root != TranslatedOp::Or && TranslatedRun(*this, *item).Condition();
}

}  // namespace pevox
