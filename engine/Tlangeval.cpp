/*
 * Evaluates expressions token by token for TLangEngine, keeping all working state in the register
 * m_Reg: Token is the current token, SavedToken the kind of the last operand, ValueType the kind
 * the statement ends with, and NumValue, TokenText and CurrentSymbol hold the last operand's
 * value. EvalExpression dispatches on the current token and recurses to read on. Each operator
 * method takes its left operand from the register, fetches and evaluates the right one, and leaves
 * the result there for the next operator. Errors go through ReportError and show up as
 * m_StopRequested, which callers check after a nested evaluation before using the register. Host
 * functions run through CallUserFunction, which reads arguments into a vector kept per
 * call-nesting level and hands them to the OnUserFunction event.
 */
#include "Tlangeval.h"

#include "Tlangbuiltins.h"
#include "Tlangengine.h"
#include "Tlangmaths.h"
#include "Tlangnumbers.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace pevox {

// A token of -1 means the current one. Codes above Separator always count as calls and negative
// codes never do. Any other code is a call only when it is a single character that is not a letter
// or digit, an operator, a terminator or one of the three value tokens.
bool TLangEngine::IsCallToken(int token) const {
    const int code = token == -1 ? m_Reg.Token : token;
    if (code > tok::Separator) return true;
    if (code < 0) return false;
    const bool letterOrDigit = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    return !letterOrDigit && !IsOperatorCode(code) && !IsTerminatorCode(code) && code != tok::StringLiteral &&
           code != tok::NumberLiteral && code != tok::SymbolRef;
}

// Precedence comes from OperatorPrecedenceCode when that is not negative. Otherwise call tokens
// get 0 and everything else 9, so callers that continue while the next token's precedence is below
// EvalWork stop at a non-operator.
int TLangEngine::OperatorPrecedence(int token) const {
    const int code = token == -1 ? m_Reg.Token : token;
    const int precedence = OperatorPrecedenceCode(code);
    if (precedence >= 0) return precedence;
    return IsCallToken(code) ? 0 : 9;
}

bool TLangEngine::IsRelationalToken() const {
    switch (m_Reg.Token) {
    case tok::Less: case tok::Greater: case tok::Equal: case tok::GreaterEqual: case tok::LessEqual:
    case tok::NotEqual:
        return true;
    default:
        return false;
    }
}

// For a symbol reference the answer depends on the current symbol: a missing symbol counts as
// non-string. Other tokens are non-string unless they are a string literal, string declaration or
// string array.
bool TLangEngine::IsNonStringValue(int kind) const {
    if (kind == tok::SymbolRef) {
        return !m_Reg.CurrentSymbol ||
               (m_Reg.CurrentSymbol->SymKind != tok::StringDecl && m_Reg.CurrentSymbol->SymKind != tok::StringArray);
    }
    return kind != tok::StringLiteral && kind != tok::StringDecl && kind != tok::StringArray;
}

namespace {

// The three tokens that carry an operand value in the register.
bool IsValueToken(int token) {
    return token == tok::StringLiteral || token == tok::NumberLiteral || token == tok::SymbolRef;
}
// These five all go through EvalProduct, and GoOnAfterOperand applies them to a just-read operand
// at once.
bool IsProductOperator(int token) {
    return token == tok::Mod || token == tok::Multiply || token == tok::Divide || token == tok::IntDivide ||
           token == tok::Power;
}

// The left operand of an infix operator, held while the right one is read.
struct Operand {
    int kind = 0;  // NumberDecl or StringDecl for a literal, the symbol's kind for a reference
    double number = 0;
    std::string text;
};

// Takes the value the evaluator read last as the left operand of an infix
// operator; false when that was no value (a literal or a symbol).
bool TakeLeftOperand(int savedToken, const TERP_SYMBOL_TAG* symbol, long double number, const std::string& text,
                     Operand& left) {
    // The number is narrowed to double. A reference with no symbol gets kind 0, which later fails
    // the numeric and string checks. Text is copied only for literals and string-kind symbols.
    switch (savedToken) {
    case tok::StringLiteral:
        left.kind = tok::StringDecl;
        left.text = text;
        return true;
    case tok::NumberLiteral:
        left.kind = tok::NumberDecl;
        left.number = static_cast<double>(number);
        return true;
    case tok::SymbolRef:
        left.kind = symbol ? symbol->SymKind : 0;
        left.number = static_cast<double>(number);
        if (IsStringKind(left.kind)) left.text = text;
        return true;
    default:
        return false;
    }
}

// Messages shared by more than one operator method.
const char* const kNegation = "Cannot use negation operator here.";
const char* const kNot = "Cannot use NOT operator here.";
const char* const kLogicalTypes = "AND and OR logical operators only work on numeric types";
const char* const kSubtractStrings = "Cannot subtract strings";

}  // namespace

// Evaluates once and returns false when evaluation stopped. Without fetching, a step that moved
// neither the text position nor the token, short of a terminator, consumed nothing. It is reported
// as an error so that the "while not terminator" loops built on it cannot spin forever.
bool TLangEngine::EvalStep(bool fetchFirst) {
    const int position = m_Reg.TextPos;
    const int token = m_Reg.Token;
    EvalExpression(fetchFirst);
    if (m_StopRequested) return false;
    if (!fetchFirst && m_Reg.TextPos == position && m_Reg.Token == token && !IsTerminator()) {
        ReportError("Syntax error in expression");
        return false;
    }
    return true;
}

void TLangEngine::EvalExpression(bool fetchFirst) {
    const NestingLevel level(exprNesting_);
    // The depth limit bounds the recursion that each operand and operator adds to the call stack.
    if (exprNesting_ > kMaxExpressionNesting) {
        ReportError("Expression nested too deeply");
        return;
    }
    // The token is set to a line end so that callers' loops see the statement as finished.
    if (m_StopRequested) {
        m_Reg.Token = tok::EndOfLine;
        return;
    }
    // A token is fetched only when asked for or when none has been read yet; a failed fetch ends
    // evaluation.
    if ((fetchFirst || m_Reg.Token == tok::None) && !FetchToken()) return;
    // An operator records its precedence in EvalWork; a call or builtin result later continues
    // only with a next operator whose precedence is below it.
    if (IsOperator()) m_Reg.EvalWork = OperatorPrecedence();
    // Tokens from HostCallBase up are host functions; the offset from HostCallBase is the index
    // FindFunction looks up.
    if (m_Reg.Token >= tok::HostCallBase) {
        CallUserFunction();
        if (m_StopRequested) return;
        // The arguments have changed the kind; the call's value is what follows.
        m_Reg.ValueType = m_Reg.SavedToken;
        if (OperatorPrecedence(PeekToken()) < m_Reg.EvalWork) EvalExpression(false);
        return;
    }
    // At the start of a statement no operand has been read, so a sign that follows is treated as
    // unary by EvalSign.
    if (m_Reg.ValueType == tok::None) m_Reg.SavedToken = tok::None;
    switch (m_Reg.Token) {
    // A literal becomes the last operand and resets the flags. The first value read also fixes the
    // statement's kind. Then the next token is fetched.
    case tok::StringLiteral:
    case tok::NumberLiteral:
        m_Reg.SavedToken = m_Reg.Token;
        m_Reg.Flags = EvalFlags();
        if (m_Reg.ValueType == tok::None) m_Reg.ValueType = m_Reg.Token;
        EvalExpression(true);
        break;
    case tok::SymbolRef:
        m_Reg.SavedToken = tok::SymbolRef;
        // A constant cannot take "=": EvalAssignment refuses a target that is not assignable.
        if (m_Reg.CurrentSymbol && m_Reg.CurrentSymbol->SymIsConstant) m_Reg.Flags.Assignable = false;
        if (m_Reg.ValueType == tok::None) m_Reg.ValueType = tok::SymbolRef;
        m_Reg.Flags.AfterSeparator = false;
        EvalExpression(true);
        break;
    // A terminator ends the expression. After ")" the value is no longer assignable, so "(X) = 1"
    // is refused.
    case tok::Then:
    case tok::EndOfLine:
    case tok::CloseParen:
    case tok::Else:
        m_Reg.Flags.AfterSeparator = false;
        m_Reg.Flags.Assignable = m_Reg.Token != tok::CloseParen;
        if (m_Reg.ValueType == tok::None) m_Reg.ValueType = m_Reg.SavedToken;
        return;
    // AfterSeparator makes a sign that follows unary, as in "F(1, -2)" or "TO -1".
    case tok::Comma:
    case tok::To:
    case tok::Step:
    case tok::Case:
        m_Reg.Flags.Assignable = true;
        m_Reg.Flags.AfterSeparator = true;
        return;
    case tok::End:
        return;
    // The variables are written out and the line is then treated as ended.
    case tok::Dump:
        DumpVariables();
        if (m_StopRequested) return;
        m_Reg.Token = tok::EndOfLine;
        EvalExpression(false);
        break;
    case tok::OpenParen:
        EvalParenthesis();
        break;
    case tok::Plus:
    case tok::Minus:
        // A sum leaves the kind of its result, which the last operand's kind
        // must not overwrite ("N=" + 2 is a text).
        if (EvalSign(fetchFirst)) return;
        break;
    case tok::Not:
        EvalNot();
        break;
    case tok::Mod:
    case tok::Multiply:
    case tok::Divide:
    case tok::IntDivide:
    case tok::Power:
        EvalProduct();
        break;
    case tok::Less:
    case tok::Greater:
    case tok::Equal:
    case tok::GreaterEqual:
    case tok::LessEqual:
    case tok::NotEqual:
        // Reached by a fetch, the operator is left to the caller's loop.
        if (!fetchFirst) EvalComparison();
        break;
    // Like a comparison, a logical operator reached by a fetch is left to the caller's loop, which
    // calls back without fetching.
    case tok::And:
    case tok::Or:
        if (fetchFirst) return;
        if (IsNonNumericValue(m_Reg.ValueType)) {
            ReportError(kLogicalTypes);
            return;
        }
        EvalLogical();
        break;
    case tok::Assign:
        EvalAssignment();
        break;
    case tok::Increment:
    case tok::Decrement:
        EvalIncrement();
        break;
    default:
        // A builtin's result continues into a following operator only if that operator's
        // precedence is below EvalWork.
        if (IsBuiltinCode(m_Reg.Token)) {
            EvalBuiltin();
            if (m_StopRequested) return;
            m_Reg.SavedToken = m_Reg.Token;
            if (OperatorPrecedence(PeekToken()) < m_Reg.EvalWork) EvalExpression(false);
            break;
        }
        // An unknown token ends evaluation; the statement takes the last operand's kind if it has
        // none yet.
        if (m_Reg.ValueType == tok::None) m_Reg.ValueType = m_Reg.SavedToken;
        return;
    }
    // Every case that breaks here leaves the last operand's kind as the statement's kind.
    m_Reg.ValueType = m_Reg.SavedToken;
}

// After an operand that an evaluator call read (a parenthesis, a call, a
// sign, NOT) the next token may already be current. A product operator there
// applies to the result at once; any other operator belongs to the caller.
void TLangEngine::GoOnAfterOperand() {
    if (!IsOperator() || IsProductOperator(m_Reg.Token)) EvalExpression(false);
}

// Returns true when the caller must keep ValueType as it is (the sign was handled or an error
// raised), and false when the caller should set it from SavedToken. A sign is unary at the start,
// after "(", after an operator that expects an operand, or after a separator.
bool TLangEngine::EvalSign(bool fetchFirst) {
    const bool unary = m_Reg.SavedToken == tok::OperandExpected || m_Reg.SavedToken == tok::OpenParen ||
                       m_Reg.SavedToken == tok::None || m_Reg.Flags.AfterSeparator;
    m_Reg.Flags.Assignable = false;
    if (!unary) {
        // A binary sign reached by a fetch is left for the caller, which calls again without
        // fetching.
        if (fetchFirst) return false;
        EvalArithmetic();
        return true;
    }
    if (m_Reg.Token == tok::Plus) {
        EvalExpression(true);
        return true;
    }
    // For a minus, what follows decides the path. A nested expression or call is evaluated first
    // and then negated. A literal or symbol is already loaded by the fetch and is negated in
    // place.
    FetchToken();
    if (IsTerminator() || IsCallToken()) {
        m_Reg.SavedToken = tok::None;
        EvalExpression(false);
        if (m_StopRequested) return true;
        if (IsNonNumericValue(m_Reg.SavedToken)) {
            ReportError(kNegation);
            return true;
        }
        m_Reg.NumValue = -m_Reg.NumValue;
        return false;
    }
    // The fetched value token stays current, so the caller goes on to read what follows it; "-3 *
    // 2" still applies the product to -3.
    m_Reg.SavedToken = m_Reg.Token;
    if (IsNonNumericValue(m_Reg.Token)) {
        ReportError(kNegation);
        return true;
    }
    m_Reg.NumValue = -m_Reg.NumValue;
    return false;
}

// Adds or subtracts, or joins text. The left operand is taken from the register, and SavedToken is
// set to OperandExpected so that a sign right after the operator reads as unary. Numbers are
// combined in long double. Text plus a number appends the number in FormatFixed18 form. Text plus
// text gives the left text followed by the right, e.g. "ab" + "cd" leaves "abcd" in TokenText.
void TLangEngine::EvalArithmetic() {
    m_Reg.Flags.Assignable = false;
    const bool minus = m_Reg.Token == tok::Minus;
    Operand left;
    if (!TakeLeftOperand(m_Reg.SavedToken, m_Reg.CurrentSymbol, m_Reg.NumValue, m_Reg.TokenText, left)) {
        ReportError("Misplaced operator");
        return;
    }
    if (minus && !IsNumericKind(left.kind)) {
        ReportError(kSubtractStrings);
        return;
    }
    // A text on the left is held while the right operand is evaluated, and
    // the join must fit beside it.
    const RunMemory::Pending leftHeld(m_Memory, left.text.size());
    m_Reg.SavedToken = tok::OperandExpected;
    FetchToken();
    if (IsTerminator()) {
        ReportError("Expected Value");
        return;
    }
    // A parenthesis is evaluated as a sub-expression. A Separator left after it means the closing
    // ")" was consumed, so the next token has to be fetched.
    if (m_Reg.Token == tok::OpenParen) {
        EvalSubExpression(false);
        EvalExpression(m_Reg.Token == tok::Separator);
    } else {
        // A sign after the operator makes the operand signed: 1 - -3, 1 + +3.
        if (m_Reg.Token != tok::Minus && m_Reg.Token != tok::Plus) m_Reg.SavedToken = m_Reg.Token;
        EvalExpression(false);
        // A negated operand leaves its own token current: the products after it
        // still belong to the right operand.
        if (!m_StopRequested && IsValueToken(m_Reg.Token)) EvalExpression(false);
    }
    if (m_StopRequested) return;
    int rightKind = m_Reg.SavedToken;
    // A symbol counts as a number only if it is numeric; every other symbol, including one of kind
    // 0, counts as text here.
    if (rightKind == tok::SymbolRef) rightKind = IsNonNumericValue(rightKind) ? tok::StringLiteral : tok::NumberLiteral;
    if (rightKind == tok::StringLiteral && minus) {
        ReportError(kSubtractStrings);
        return;
    }
    // A right side that ended on no value kind combines nothing and raises no error here.
    if (rightKind != tok::StringLiteral && rightKind != tok::NumberLiteral) return;
    if (IsNumericKind(left.kind)) {
        if (rightKind == tok::StringLiteral) {
            ReportError("Type Mismatch");
            return;
        }
        m_Reg.NumValue = minus ? left.number - m_Reg.NumValue : left.number + m_Reg.NumValue;
        // A sum past double range, e.g. DBL_MAX + DBL_MAX, is reported as overflow and not stored.
        if (!CheckNumberResult(m_Reg.NumValue)) return;
    } else if (IsStringKind(left.kind)) {
        const std::string number = rightKind == tok::NumberLiteral ? FormatFixed18(m_Reg.NumValue) : std::string();
        const std::size_t rightSize = rightKind == tok::NumberLiteral ? number.size() : m_Reg.TokenText.size();
        // The right part must also fit in run memory before the joined text is built.
        if (!m_Memory.Fits(rightSize)) {
            ReportError(std::string(msg::OutOfMemory));
            return;
        }
        // Built in the register, whose room a loop that extends a text reuses.
        if (rightKind == tok::NumberLiteral) {
            m_Reg.TokenText = left.text;
            m_Reg.TokenText += number;
        } else {
            m_Reg.TokenText.insert(0, left.text);
        }
        rightKind = tok::StringLiteral;
    } else {
        ReportError("Unknown Type!");
        return;
    }
    // The sum is the operand the next operator takes and the kind the
    // statement sees: a text stays a text ("a" + 1 + 2), a number a number.
    m_Reg.CommitKind(rightKind);
}

// Multiplies, divides, raises to a power, or takes the integer quotient or remainder. The left
// operand must be a number literal or a numeric symbol. A literal or symbol on the right is
// applied directly; anything else, such as a parenthesis, sign or call, is evaluated first.
// Products chain left to right: in 2 * 3 * 4 the 6 is left as the operand and the next "*" takes
// it.
void TLangEngine::EvalProduct() {
    m_Reg.Flags.Assignable = false;
    switch (m_Reg.SavedToken) {
    case tok::StringLiteral:
        ReportError("Operator does not work on strings!");
        return;
    case tok::NumberLiteral:
        break;
    case tok::SymbolRef:
        if (IsNonNumericValue(tok::SymbolRef)) {
            ReportError("Operation not allowed on type.");
            return;
        }
        break;
    default:
        ReportError("Misplaced operator");
        return;
    }
    // The left value is narrowed to double before the product, as stored values are.
    const long double left = static_cast<double>(m_Reg.NumValue);
    const int op = m_Reg.Token;
    m_Reg.SavedToken = tok::OperandExpected;
    FetchToken();
    static const char* const kWrongType = "Wrong type in expression";
    if (IsTerminator() || m_Reg.Token == tok::StringLiteral ||
        (m_Reg.Token == tok::SymbolRef && IsNonNumericValue(tok::SymbolRef))) {
        ReportError(kWrongType);
        return;
    }
    const bool direct = m_Reg.Token == tok::NumberLiteral || m_Reg.Token == tok::SymbolRef;
    if (!direct) {
        EvalExpression(false);
        if (m_StopRequested) return;
        if (IsNonNumericValue(m_Reg.SavedToken)) {
            ReportError(kWrongType);
            return;
        }
    }
    if (!ApplyProduct(op, left, m_Reg.NumValue)) return;
    m_Reg.SavedToken = tok::NumberLiteral;
    // A direct operand token is still current, so re-evaluating it without fetching moves on to
    // the next token and any following operator. An evaluated operand may already have read the
    // next token, so GoOnAfterOperand decides.
    if (direct)
        EvalExpression(false);
    else
        GoOnAfterOperand();
}

// Results are stored as doubles. NaN is a domain error, and anything whose magnitude exceeds
// DBL_MAX, infinity included, is an overflow, even when it fits a long double.
bool TLangEngine::CheckNumberResult(long double value) {
    if (std::isnan(value)) {
        ReportError(std::string(msg::DomainError));
        return false;
    }
    if (!(std::fabs(value) <= DBL_MAX)) {
        ReportError(std::string(msg::Overflow));
        return false;
    }
    return true;
}

// Multiply, divide and power are computed in long double and checked. Mod and integer division
// first turn both operands into 64-bit integers through WholeOperand; if either cannot be
// converted, it is an error. Their result is not range-checked again.
bool TLangEngine::ApplyProduct(int op, long double left, long double right) {
    switch (op) {
    case tok::Multiply:
        m_Reg.NumValue = left * right;
        return CheckNumberResult(m_Reg.NumValue);
    case tok::Divide:
        m_Reg.NumValue = Quotient(left, right);
        return CheckNumberResult(m_Reg.NumValue);
    case tok::Power:
        m_Reg.NumValue = Power(left, right);
        return CheckNumberResult(m_Reg.NumValue);
    default:
        break;
    }
    const std::optional<std::int64_t> a = WholeOperand(left);
    const std::optional<std::int64_t> b = WholeOperand(right);
    if (!a || !b) {
        ReportError("Number out of range for integer operation");
        return false;
    }
    m_Reg.NumValue = static_cast<long double>(op == tok::IntDivide ? WholeQuotient(*a, *b) : WholeRemainder(*a, *b));
    return true;
}

// The right side runs on to the next terminator, so "X < 1 + 2" compares X with 3. Both sides must
// be of the same family, numeric or text. The result is 1 or 0 as a number literal.
void TLangEngine::EvalComparison() {
    m_Reg.Flags.Assignable = true;
    Operand left;
    if (!TakeLeftOperand(m_Reg.SavedToken, m_Reg.CurrentSymbol, m_Reg.NumValue, m_Reg.TokenText, left)) {
        ReportError("Wrong Type in relational comparison!");
        return;
    }
    const int op = m_Reg.Token;
    m_Reg.SavedToken = tok::OperandExpected;
    FetchToken();
    // The operator is put back so that the error points at the place where the right operand is
    // missing.
    if (IsTerminator()) {
        PutBackToken();
        ReportError("Badly formed relational expression");
        return;
    }
    while (!IsTerminator())
        if (!EvalStep(false)) return;
    // The right side's family: 1 numeric, 2 text, 0 neither.
    int rightFamily;
    switch (m_Reg.SavedToken) {
    case tok::NumberLiteral: rightFamily = 1; break;
    case tok::StringLiteral: rightFamily = 2; break;
    case tok::SymbolRef:
        // A symbol that is neither numeric nor text gets family 0 and fails the match below.
        rightFamily = !IsNonNumericValue(tok::SymbolRef) ? 1 : !IsNonStringValue(tok::SymbolRef) ? 2 : 0;
        break;
    default:
        ReportError("Invalid use of relational operator!");
        return;
    }
    const int leftFamily = IsNumericKind(left.kind) ? 1 : IsStringKind(left.kind) ? 2 : 0;
    if (leftFamily == 0) {
        ReportError("Type Mismatch. Cannot do comparisons against TYPE");
        return;
    }
    if (leftFamily != rightFamily) {
        ReportError("Type Mismatch");
        return;
    }
    const bool numeric = leftFamily == 1;
    // Both sides compare as the doubles they are stored as, so equal values
    // are equal whatever precision produced them.
    int order;
    if (numeric) {
        const double right = static_cast<double>(m_Reg.NumValue);
        order = left.number < right ? -1 : left.number > right ? 1 : 0;
        if (std::isnan(left.number) || std::isnan(right)) order = 2;  // unordered: only "<>" holds
    } else {
        // Text compares lexicographically with std::string::compare, and the result is folded to
        // -1, 0 or 1, so "abc" < "abd" holds.
        order = left.text.compare(m_Reg.TokenText);
        order = order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    bool holds = false;
    switch (op) {
    case tok::Less: holds = order == -1; break;
    case tok::Greater: holds = order == 1; break;
    case tok::Equal: holds = order == 0; break;
    case tok::GreaterEqual: holds = order == 1 || order == 0; break;
    case tok::LessEqual: holds = order == -1 || order == 0; break;
    case tok::NotEqual: holds = order != 0; break;
    default: break;
    }
    m_Reg.NumValue = holds ? 1 : 0;
    m_Reg.SavedToken = tok::NumberLiteral;
}

// Turns 0 into 1 and any other number into 0, e.g. NOT 5 is 0. A literal or symbol operand is
// negated directly and reading goes on from the next token. Any other operand, such as a
// parenthesis or call, is evaluated first, with SavedToken cleared so that a leading sign is
// unary.
void TLangEngine::EvalNot() {
    m_Reg.Flags.Assignable = false;
    FetchToken();
    if (m_Reg.Token == tok::NumberLiteral || m_Reg.Token == tok::SymbolRef) {
        if (IsNonNumericValue(m_Reg.Token)) {
            ReportError(kNot);
            return;
        }
        m_Reg.NumValue = m_Reg.NumValue == 0 ? 1 : 0;
        m_Reg.SavedToken = tok::NumberLiteral;
        if (m_Reg.ValueType == tok::None) m_Reg.ValueType = tok::NumberLiteral;
        EvalExpression(true);
        return;
    }
    m_Reg.SavedToken = tok::None;
    EvalExpression(false);
    if (m_StopRequested) return;
    if (IsNonNumericValue(m_Reg.SavedToken)) {
        ReportError(kNot);
        return;
    }
    m_Reg.NumValue = m_Reg.NumValue == 0 ? 1 : 0;
    m_Reg.SavedToken = tok::NumberLiteral;
    if (m_Reg.ValueType == tok::None) m_Reg.ValueType = tok::NumberLiteral;
    GoOnAfterOperand();
}

// The left side's truth is read from NumValue before the right side, which runs to the next
// terminator, overwrites it. Both sides must be numeric. The result is 1 or 0, e.g. 2 AND 0 is 0
// and 0 OR 3 is 1. The closing EvalExpression takes any operator still current.
void TLangEngine::EvalLogical() {
    const int op = m_Reg.Token;
    const bool left = m_Reg.NumValue != 0;
    // A sign that opens the right side is its sign: 2 AND -2 is 1.
    m_Reg.SavedToken = tok::OperandExpected;
    FetchToken();
    if (IsTerminator()) {
        ReportError("No statement following logical operator");
        return;
    }
    m_Reg.Flags.Assignable = false;
    while (!IsTerminator())
        if (!EvalStep(false)) return;
    if (IsNonNumericValue(m_Reg.ValueType)) {
        ReportError(kLogicalTypes);
        return;
    }
    const bool right = m_Reg.NumValue != 0;
    m_Reg.NumValue = (op == tok::And ? left && right : left || right) ? 1 : 0;
    m_Reg.CommitKind(tok::NumberLiteral);
    EvalExpression(false);
}

// EvalWork at entry is the precedence of the operator before the parenthesis. A comma or line end
// after the parenthesis is left for the caller. Otherwise the next token is read: an operator
// whose precedence is below that level continues here. Any other token is put back and marked with
// Separator, which callers read as "fetch next".
void TLangEngine::EvalParenthesis() {
    const int level = m_Reg.EvalWork;
    EvalSubExpression(false);
    if (m_StopRequested || m_Reg.Token == tok::Comma || m_Reg.Token == tok::EndOfLine) return;
    FetchToken();
    if (level > OperatorPrecedence()) {
        EvalExpression(false);
        return;
    }
    PutBackToken();
    m_Reg.Token = tok::Separator;
}

// m_ExprDepth counts nested sub-expressions; outermost means none is open. A Separator after the
// first step means an inner parenthesis has closed, so the next token is fetched. In argument mode
// evaluation stops at the argument's terminator. Otherwise it goes on to ")" and leaves Separator
// to mark that the parenthesis is done.
void TLangEngine::EvalSubExpression(bool argument) {
    const bool outermost = m_ExprDepth == 0;
    m_Reg.CommitStatementStart();
    ++m_ExprDepth;
    EvalExpression(true);
    if (m_Reg.Token == tok::Separator) EvalExpression(true);
    if (argument) {
        while (!m_StopRequested && !IsTerminator())
            if (!EvalStep(false)) break;
        // A pending Separator at the outermost argument is replaced by the last operand's kind so
        // that it is not taken as a request to fetch.
        if (outermost && m_Reg.Token == tok::Separator) m_Reg.Token = m_Reg.SavedToken;
    }
    --m_ExprDepth;
    if (argument && (!outermost || (IsTerminator() && m_Reg.Token != tok::Separator))) return;
    while (!m_StopRequested && m_Reg.Token != tok::CloseParen) {
        // Only AND and OR go on from a terminator inside a parenthesis.
        if (IsTerminator() && m_Reg.Token != tok::And && m_Reg.Token != tok::Or && m_Reg.Token != tok::Separator) {
            ReportError("Syntax error in expression");
            return;
        }
        if (!EvalStep(m_Reg.Token == tok::Separator)) return;
    }
    if (!m_StopRequested) m_Reg.Token = tok::Separator;
}

// Evaluates the value on the right of "=" or in an argument. Each value token read sets the
// statement kind, and steps continue until a real terminator; a Separator means a parenthesis has
// closed and the next token is fetched.
void TLangEngine::EvalAssignedValue() {
    for (;;) {
        if (IsValueToken(m_Reg.Token)) m_Reg.ValueType = m_Reg.Token;
        if (!EvalStep(false)) return;
        if (IsTerminator() && m_Reg.Token != tok::Separator) return;
        if (!EvalStep(m_Reg.Token == tok::Separator)) return;
    }
}

void TLangEngine::EvalAssignment() {
    // A constant never reaches here: its reference clears Assignable.
    if (m_Reg.SavedToken != tok::SymbolRef || !m_Reg.Flags.Assignable || !m_Reg.CurrentSymbol) {
        ReportError("Incorrect use of assignment operator");
        return;
    }
    // Records keep their address for the whole run, so the target can be
    // held while the right side is read.
    TERP_SYMBOL_TAG& target = *m_Reg.CurrentSymbol;
    // Kind and cell are copied before the right side is read, because evaluating another element
    // of the same array changes SymExtra.
    const int targetKind = target.SymKind;
    const std::int32_t targetCell = target.SymExtra;
    m_Reg.SavedToken = tok::OperandExpected;
    FetchToken();
    if (IsTerminator()) {
        PutBackToken();
        ReportError("Missing Value");
        return;
    }
    EvalAssignedValue();
    if (m_StopRequested) return;
    // A numeric target checks the statement's kind; a text target checks the last operand's kind.
    if ((IsNumericKind(targetKind) && IsNonNumericValue(m_Reg.ValueType)) ||
        (IsStringKind(targetKind) && IsNonStringValue(m_Reg.SavedToken))) {
        ReportError("Type Mismatch in assignment expression");
        return;
    }
    if (IsNumericKind(targetKind) && !CheckNumberResult(m_Reg.NumValue)) return;
    const bool isCell = targetKind == tok::StringArray || targetKind == tok::NumericArray;
    if (isCell && (targetCell < 0 || static_cast<std::size_t>(targetCell) >= target.SymCells.size())) {
        ReportError("Subscript out of Range");
        return;
    }
    switch (targetKind) {
    case tok::NumberDecl:
        target.SymValue = static_cast<double>(m_Reg.NumValue);
        break;
    case tok::StringDecl:
        if (!ResizeHeldText(target.SymText.size(), m_Reg.TokenText.size())) return;
        target.SymText = m_Reg.TokenText;
        break;
    // An array store also mirrors the value into the symbol's scalar fields and restores SymExtra
    // to the cell assigned, which the right side may have moved.
    case tok::StringArray:
        if (!ResizeHeldText(target.SymCells[static_cast<std::size_t>(targetCell)].Text.size(), m_Reg.TokenText.size()))
            return;
        target.SymCells[static_cast<std::size_t>(targetCell)].Text = m_Reg.TokenText;
        target.SymText = m_Reg.TokenText;
        target.SymExtra = targetCell;
        break;
    case tok::NumericArray:
        target.SymCells[static_cast<std::size_t>(targetCell)].Number = static_cast<double>(m_Reg.NumValue);
        target.SymValue = static_cast<double>(m_Reg.NumValue);
        target.SymExtra = targetCell;
        break;
    default:
        ReportError(FindSymbol(target.SymName, kVariableList) ? "Cannot make assignments to this type!"
                                                                : "Can only make assignments to variables");
        return;
    }
    // The assignment's value is the target itself, so reading can go on as after a plain
    // reference.
    m_Reg.CurrentSymbol = &target;
    m_Reg.SavedToken = tok::SymbolRef;
    EvalExpression(!IsTerminator());
}

// Post-increment and post-decrement on a numeric variable or the array cell at SymExtra. With X =
// 5, Y = X++ * 2 sets X to 6 and Y to 10.
void TLangEngine::EvalIncrement() {
    static const char* const kVariablesOnly = "This operator only works on variables.";
    if (m_Reg.SavedToken != tok::SymbolRef || !m_Reg.CurrentSymbol) {
        ReportError(kVariablesOnly);
        return;
    }
    m_Reg.Flags.Assignable = false;
    TERP_SYMBOL_TAG& target = *m_Reg.CurrentSymbol;
    if (!IsNumericKind(target.SymKind)) {
        ReportError(IsStringKind(target.SymKind) ? "Operator does not work on strings!" : kVariablesOnly);
        return;
    }
    // A constant does not change, as "=" does not change it.
    if (target.SymIsConstant) {
        ReportError(kVariablesOnly);
        return;
    }
    const double step = m_Reg.Token == tok::Increment ? 1 : -1;
    double old;
    if (target.SymKind == tok::NumberDecl) {
        old = target.SymValue;
        target.SymValue = old + step;
    } else {
        if (target.SymExtra < 0 || static_cast<std::size_t>(target.SymExtra) >= target.SymCells.size()) {
            ReportError("Subscript out of Range");
            return;
        }
        ARRAY_ELEMENT_TAG& cell = target.SymCells[static_cast<std::size_t>(target.SymExtra)];
        old = cell.Number;
        cell.Number = old + step;
        target.SymValue = cell.Number;
    }
    // The variable changes at once and the expression goes on with its old
    // value: Y = X++ * 2 is twice the old X.
    m_Reg.NumValue = old;
    m_Reg.SavedToken = tok::NumberLiteral;
    EvalExpression(true);
}

// Looks up the host function and reads its arguments. SymExtra is the parameter count, SymValue
// the minimum, SymCount the ordinal passed to the host and SymDims the kind of result. A numeric
// or text result is committed to the register as a literal. SavedToken then equals that token,
// which EvalExpression copies into ValueType.
void TLangEngine::CallUserFunction() {
    m_Reg.SavedToken = tok::None;
    const TERP_SYMBOL_TAG* function = FindFunction(m_Reg.Token - tok::HostCallBase);
    if (!function) {
        ReportError("Fatal Internal lookup Error");
        return;
    }
    FetchToken();
    if (m_StopRequested) return;
    // A name that ends its line is a call without arguments; the line end
    // stays to be read again.
    const bool bare = m_Reg.Token == tok::EndOfLine;
    if (!bare && m_Reg.Token != tok::OpenParen) {
        ReportError("Function call requires parentheses.");
        return;
    }
    // The nesting level is held until the call returns, so a call read inside an argument gets its
    // own argument vector.
    const NestingLevel call(hostCallDepth_);
    std::vector<HostArgument>& params = HostArgumentsHere();
    const int paramCount = function->SymExtra;
    if (bare) {
        PutBackToken();
        // A bare call is refused only when a minimum of at least one argument is declared.
        if (paramCount > 0 && function->SymValue >= 1) {
            ReportError(std::to_string(paramCount) + " parameters are required in call to " + function->SymDisplayName);
            return;
        }
        params.clear();
    } else if (paramCount == 0) {
        // With no parameters the only thing allowed after "(" is ")".
        FetchToken();
        if (m_Reg.Token != tok::CloseParen) {
            if (!m_StopRequested) ReportError("Too Many Parameters in call to " + function->SymName);
            return;
        }
        params.clear();
    } else if (!ReadHostArguments(*function, params)) {
        return;
    }
    CallHost(function->SymCount, params);
    switch (function->SymDims) {
    case TxNone:
        // A call with no result leaves a terminator current, so the expression ends there.
        m_Reg.Token = bare || paramCount == 0 ? tok::EndOfLine : tok::CloseParen;
        break;
    case TxNumber:
        m_Reg.CommitNumberLiteral(m_UserNReturn);
        break;
    default:
        m_Reg.CommitTextLiteral(m_UserSReturn);
        break;
    }
    m_Reg.SavedToken = m_Reg.Token;
}

// The list grows by one vector when the call depth passes the number held. Vectors are held
// through unique_ptr, so a reference to an outer level's vector stays valid when the list
// reallocates.
std::vector<HostArgument>& TLangEngine::HostArgumentsHere() {
    // The arguments of a call nested in an argument must not overwrite those
    // of the call around it; each nesting level keeps its texts' room for the
    // next call at that level.
    if (hostArguments_.size() < static_cast<std::size_t>(hostCallDepth_))
        hostArguments_.push_back(std::make_unique<std::vector<HostArgument>>());
    return *hostArguments_[static_cast<std::size_t>(hostCallDepth_) - 1];
}

// m_ParamList points at the arguments only while OnUserFunction runs. The scope's destructor
// clears it on every exit, including an exception from the handler.
void TLangEngine::CallHost(int ordinal, std::vector<HostArgument>& params) {
    struct ParamListScope {
        TLangEngine& engine;
        ~ParamListScope() { engine.m_ParamList = nullptr; }
    } scope{*this};
    m_ParamList = &params;
    m_Events.OnUserFunction(ordinal, static_cast<int>(params.size()));
}

// The minimum is SymValue truncated and capped at the parameter count; zero or less gives 0.
// SymValue 2.7 with 3 parameters gives 2, SymValue 5 with 3 gives 3, and -1 gives 0.
int TLangEngine::MinimumArguments(const TERP_SYMBOL_TAG& function) {
    const long double minimumValue = std::trunc(function.SymValue);
    return minimumValue > 0 ? static_cast<int>(std::min<long double>(minimumValue, function.SymExtra)) : 0;
}

// Reads up to SymExtra arguments, each up to its comma or ")". A numeric value is passed as a
// General number, a numeric symbol as a Fixed18 number, and text as text. Fewer than the minimum,
// or more than SymExtra, is an error. On success the current token is ")".
bool TLangEngine::ReadHostArguments(const TERP_SYMBOL_TAG& function, std::vector<HostArgument>& params) {
    const int minimum = MinimumArguments(function);
    // The next character is peeked: ")" or a line end right after "(" means no arguments were
    // given.
    const int first = GetChar();
    if ((first == ')' || first == '\n') && minimum > 0) {
        ReportError(std::to_string(function.SymExtra) + " parameters are required in call to " + function.SymDisplayName);
        return false;
    }
    PutBackChar();
    m_Reg.Token = tok::None;
    // Each argument is written into the one that held it at the last call.
    std::size_t count = 0;
    // Entries are reused in order and added only past the end, so text storage from the last call
    // at this level is kept.
    const auto next = [&params, &count]() -> HostArgument& {
        if (count == params.size()) params.emplace_back();
        return params[count++];
    };
    for (int k = 0; k < function.SymExtra; ++k) {
        // Each argument starts from empty text and zero, so an empty argument does not inherit the
        // previous one's value.
        m_Reg.TokenText.clear();
        m_Reg.NumValue = 0;
        if (m_Reg.Token == tok::CloseParen) {
            if (k >= minimum) break;
            ReportError("Too few parameters in call to " + function.SymName);
            return false;
        }
        m_Reg.Token = tok::None;
        m_Reg.ValueType = tok::None;
        EvalAssignedValue();
        if (m_StopRequested) return false;
        switch (ValueKind()) {
        case tok::NumberDecl:
        case tok::NumberLiteral:
        case tok::NumericArray:
            next().SetNumber(m_Reg.NumValue, HostArgument::Form::General);
            break;
        case tok::SymbolRef:
            if (IsNonNumericValue(tok::SymbolRef))
                next().SetText(m_Reg.TokenText.str());
            else
                next().SetNumber(m_Reg.NumValue, HostArgument::Form::Fixed18);
            break;
        case tok::StringDecl:
        case tok::StringLiteral:
        case tok::StringArray:
            next().SetText(m_Reg.TokenText.str());
            break;
        case tok::CloseParen:
            ReportError("Too few parameters in call to " + function.SymName);
            return false;
        default:
            // "F()" passes nothing; an empty argument between others keeps
            // its place, so that the later ones keep their positions.
            if (k > 0 || m_Reg.Token != tok::CloseParen) next().SetText({});
            break;
        }
    }
    // Drops entries left over from an earlier call with more arguments.
    params.resize(count);
    if (m_Reg.Token != tok::CloseParen && m_Reg.Token != tok::EndOfLine) {
        ReportError("Too many parameters in call to " + function.SymName);
        return false;
    }
    m_Reg.Token = tok::CloseParen;
    return true;
}

// FormatDump fills the lines first, and each is then sent to OnDump in order.
void TLangEngine::DumpVariables() {
    std::vector<std::string> lines;
    FormatDump(lines);
    for (const std::string& line : lines) m_Events.OnDump(line);
}

}  // namespace pevox
