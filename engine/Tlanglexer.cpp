/*
 * Turns a script's lines into tokens for the engine. The lines are joined once into a run text,
 * each followed by CR LF, and read one character at a time through the 1-based position
 * m_Reg.TextPos. GetToken drives ScanToken, looks words up in the keyword index that
 * LoadTokenTable builds, and keeps each scan's result by its start position so a later read there
 * reuses it. PeekToken looks one token ahead by saving and restoring the token state. Names are
 * bound to variables, labels, host functions or array cells, whose subscripts go through the
 * expression evaluator. ColorTokenize separately splits one line into display pieces.
 */
#include "Tlanglexer.h"

#include "Tlangengine.h"
#include "Tlangmaths.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>

namespace pevox {

namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameChar(int c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// Besides the listed characters, any code from tok::Equal to tok::Decrement counts, so operator
// codes already in tokenised text are accepted too.
bool IsOperatorChar(int c) {
    switch (c) {
    case '!': case '%': case '&': case '*': case '+': case '-': case '/':
    case '<': case '=': case '>': case '\\': case '^': case '|':
        return true;
    default:
        return c >= tok::Equal && c <= tok::Decrement;
    }
}

// Two characters that the scanner reads as one operator.
bool IsOperatorPair(int first, int second) {
    // "<>" and "><" both pair, while "+", "-", "&" and "|" pair only with themselves, so "+-"
    // stays two operators.
    switch (first) {
    case '=': return second == '=';
    case '!': return second == '=';
    case '<': return second == '=' || second == '>';
    case '>': return second == '=' || second == '<';
    case '+': case '-': case '&': case '|': return second == first;
    default: return false;
    }
}

// Each of these becomes a token whose code is the character itself, with nothing read after it.
bool IsSinglePunctuation(int c) {
    switch (c) {
    case '(': case ')': case ',': case ';': case '?': case '[': case '`':
        return true;
    default:
        return false;
    }
}

std::string StrayCharacterMessage(int c) {
    return "Undefined Symbol: " + std::string(1, static_cast<char>(c));
}

}  // namespace

// The index is built from the upper-cased table, so a word matches a keyword only in upper case.
// GetToken upper-cases a word it is given, and ScanToken upper-cases names only while tokenising.
void TLangEngine::LoadTokenTable() {
    m_TokenTable = TokenNameTable();
    m_TokenTableUpper = platform::UpperCase(m_TokenTable);
    m_KeywordIndex = IndexTokenTable(m_TokenTableUpper);
}

// What the run holds for each position of its text: the character and the
// tables kept by position (the token cache's index, the translated, SWITCH,
// CASE-search and body indexes, the line table and the block records, whether
// or not the run makes them all), and a byte for the kind of a kept line.
constexpr std::size_t kHeldPerPosition = 1 + 5 * sizeof(std::int32_t) + sizeof(std::int32_t) + sizeof(void*);

void TLangEngine::EnsureRunText() {
    // A zero length means no text is built yet, so a failed or empty build is tried again on the
    // next call.
    if (m_RunTextLength != 0) return;
    m_RunText.clear();
    if (!m_ScriptLines) return;
    // A script whose text and tables would pass the limit does not run.
    std::uint64_t length = 2;
    // Two spare positions plus each line and its CR LF: lines "A" and "BC" give 2 + 3 + 4 = 9, for
    // a text of 7 characters.
    for (const std::string& line : m_ScriptLines->Strings) length += line.size() + 2;
    const std::uint64_t held = length * (kHeldPerPosition + sizeof(KeptLine::Kind));
    // On failure runTextHeld_ and the text stay as they were, so m_RunTextLength stays 0.
    if (!m_Memory.Resize(runTextHeld_, held)) {
        // Its first line is the one reported: the lines are laid out for it.
        RebuildLineOffsets();
        ReportErrorAt(1, std::string(msg::OutOfMemory));
        return;
    }
    runTextHeld_ = held;
    for (const std::string& line : m_ScriptLines->Strings) {
        m_RunText += line;
        m_RunText += "\r\n";
    }
    m_RunTextLength = static_cast<std::int32_t>(m_RunText.size());
    // The by-position tables are sized to the text just built.
    kept_.Reset(m_RunTextLength);
}

int TLangEngine::GetChar() {
    EnsureRunText();
    // Without script lines the position does not move.
    if (!m_ScriptLines) return kEndOfText;
    // Past the end, or once a stop is requested, the position still advances, so a following
    // PutBackChar undoes the read just like a real character.
    if (m_Reg.TextPos > m_RunTextLength || m_StopRequested) {
        ++m_Reg.TextPos;
        return kEndOfText;
    }
    // TextPos 1 reads m_RunText[0]; the byte is returned unsigned so high bytes are not negative.
    return static_cast<unsigned char>(m_RunText[static_cast<std::size_t>(m_Reg.TextPos++) - 1]);
}

void TLangEngine::PutBackChar() {
    // The position never goes below 1.
    if (m_Reg.TextPos > 1) --m_Reg.TextPos;
}

void TLangEngine::UngetChar() {
    // While the token is at or above tok::HostFunctionName, one character is put back and
    // tok::EscapeByte is taken off the token, then one more character goes back. This retraces the
    // escape bytes that ScanToken summed, and it changes m_Reg.Token.
    while (m_Reg.Token >= tok::HostFunctionName) {
        PutBackChar();
        m_Reg.Token -= tok::EscapeByte;
    }
    PutBackChar();
}

void TLangEngine::SkipComment() {
    int c;
    do c = GetChar();
    while (c != '\r' && c != '\n' && c != kEndOfText);
    // The line end, or the end-of-text step, goes back so the next scan yields EndOfLine from it.
    PutBackChar();
}

// The opening quote is already consumed. There is no escape, so the first quote ends the literal,
// and "" gives empty TokenText.
ScanResult TLangEngine::ScanStringLiteral() {
    std::string contents;
    for (;;) {
        const int c = GetChar();
        if (c == '"') break;
        if (c == '\r' || c == '\n') {
            // The error belongs to the literal's own line, not the next one.
            PutBackChar();
            ReportError("Unexpected EOL inside string literal");
            return ScanResult::EndOfText;
        }
        if (c == kEndOfText) {
            ReportError("Unexpected EOF inside string literal");
            return ScanResult::EndOfText;
        }
        contents += static_cast<char>(c);
    }
    m_Reg.Token = tok::StringLiteral;
    // m_LiteralText keeps the quotes; TokenText holds only the contents.
    m_LiteralText = '"' + contents + '"';
    m_Reg.TokenText = std::move(contents);
    return ScanResult::CodeProduced;
}

// Only digits and at most one dot are read, with no sign or exponent: "12.5x" reads "12.5" and
// puts the "x" back.
ScanResult TLangEngine::ScanNumber(int first) {
    std::string digits;
    int c = first;
    while (IsDigit(c)) {
        digits += static_cast<char>(c);
        c = GetChar();
    }
    if (c == '.') {
        digits += '.';
        c = GetChar();
        while (IsDigit(c)) {
            digits += static_cast<char>(c);
            c = GetChar();
        }
    }
    // The first character that is not part of the number goes back to be scanned next.
    PutBackChar();
    long double value = 0;
    platform::ParseLeadingFloat(digits, value);  // a lone "." reads as no number: 0
    m_Reg.NumValue = value;
    m_LiteralText = std::move(digits);
    m_Reg.Token = tok::NumberLiteral;
    return ScanResult::CodeProduced;
}

ScanResult TLangEngine::ScanOperator(int c) {
    // One character is read ahead; the pair lambda puts it back when it does not complete a
    // two-character operator.
    const int next = GetChar();
    auto pair = [&](int second, int joined, int single) {
        if (next == second) return joined;
        PutBackChar();
        return single;
    };
    switch (c) {
    case '=': m_Reg.Token = pair('=', tok::Equal, tok::Assign); break;
    case '!': m_Reg.Token = pair('=', tok::NotEqual, tok::Not); break;
    case '<':
        // "<>" consumes the ">" and gives NotEqual, while "<5" gives Less with the "5" put back.
        m_Reg.Token = next == '>' ? tok::NotEqual : pair('=', tok::LessEqual, tok::Less);
        break;
    case '>':
        m_Reg.Token = next == '<' ? tok::NotEqual : pair('=', tok::GreaterEqual, tok::Greater);
        break;
    case '+': m_Reg.Token = pair('+', tok::Increment, tok::Plus); break;
    case '-': m_Reg.Token = pair('-', tok::Decrement, tok::Minus); break;
    // "&" and "&&" give the same And token, as "|" and "||" give Or.
    case '&': m_Reg.Token = pair('&', tok::And, tok::And); break;
    case '|': m_Reg.Token = pair('|', tok::Or, tok::Or); break;
    default:
        // For other operator characters, such as "*", "/" or "^", the token is the character's own
        // code.
        PutBackChar();
        m_Reg.Token = c;
        break;
    }
    return ScanResult::CodeProduced;
}

ScanResult TLangEngine::ScanToken(std::string& word) {
    // This is taken from the token before this scan, since GetToken sets PreviousToken before
    // calling here.
    const bool labelAllowed = m_Reg.PreviousToken == tok::EndOfLine || m_Reg.PreviousToken == tok::None;
    int c;
    do c = GetChar();
    while (c == ' ' || c == '\t' || c == '\r');
    if (c == kEndOfText) {
        m_Reg.Token = tok::EndOfLine;
        // With no more text the line end is the position before the final line feed, and at least
        // 1.
        m_Reg.LineEnd = std::max(1, m_RunTextLength - 1);
        return ScanResult::EndOfText;
    }
    if (c == '\n') {
        m_Reg.Token = tok::EndOfLine;
        // For a line "A" at positions 1 to 3 (A, CR, LF), reading the LF leaves TextPos at 4 and
        // LineEnd at 2.
        m_Reg.LineEnd = std::max(1, m_Reg.TextPos - 2);
        // Outside tokenising, a run of blank lines is swallowed so that one EndOfLine stands for
        // all of them.
        if (!m_Tokenising) {
            int more;
            do more = GetChar();
            while (more == '\r' || more == '\n');
            PutBackChar();
        }
        return ScanResult::CodeProduced;
    }
    // In the source text a control byte or a byte above "z" is a stray
    // character; only the tokenised text carries code bytes.
    const bool codeByte = c == tok::EscapeByte || ((c < ' ' || c > 'z') && c != '|');
    if (codeByte && m_ReadingSource) {
        ReportError(StrayCharacterMessage(c));
        return ScanResult::EndOfText;
    }
    // Each escape byte adds tok::EscapeByte, and the byte after them is added last: two escape
    // bytes and then byte b give 2 * EscapeByte + b.
    if (c == tok::EscapeByte) {
        int code = 0;
        while (c == tok::EscapeByte) {
            code += tok::EscapeByte;
            c = GetChar();
        }
        if (c == kEndOfText) {
            m_Reg.Token = tok::EndOfLine;
            return ScanResult::EndOfText;
        }
        m_Reg.Token = code + c;
        return ScanResult::CodeProduced;
    }
    // Code bytes in tokenised text and single punctuation become tokens of their own value.
    if (codeByte || IsSinglePunctuation(c)) {
        m_Reg.Token = c;
        return ScanResult::CodeProduced;
    }
    if (c == '"') return ScanStringLiteral();
    if (c == '\'') {
        SkipComment();
        // While tokenising the comment becomes a Rem token; otherwise the line simply ends.
        m_Reg.Token = m_Tokenising ? tok::Rem : tok::EndOfLine;
        return ScanResult::CodeProduced;
    }
    if (IsDigit(c) || c == '.') return ScanNumber(c);
    // A label colon is accepted only at the start of the text or right after a line end.
    if (c == ':') {
        if (!labelAllowed) {
            ReportError("Label Declaration must be first statement in a line!");
            return ScanResult::EndOfText;
        }
        m_Reg.Token = tok::Label;
        return ScanResult::CodeProduced;
    }
    if (IsLetter(c) || c == '_') {
        std::string name;
        while (IsNameChar(c)) {
            // Names are upper-cased only while tokenising.
            name += m_Tokenising ? platform::UpperChar(static_cast<char>(c)) : static_cast<char>(c);
            c = GetChar();
        }
        PutBackChar();
        if (name == "REM") {
            SkipComment();
            m_Reg.Token = m_Tokenising ? tok::Rem : tok::EndOfLine;
            return ScanResult::CodeProduced;
        }
        // c is the character after the name, already put back, so a following "(" can be checked.
        // The result is returned as a word so that GetToken can still match keywords.
        ResolveIdentifier(c, name);
        word = std::move(name);
        return ScanResult::WordScanned;
    }
    if (IsOperatorChar(c)) return ScanOperator(c);
    // "#", "$", "@" and "]" stand for nothing.
    if (m_ReadingSource) {
        ReportError(StrayCharacterMessage(c));
        return ScanResult::EndOfText;
    }
    // Outside source reading, such a character gives an empty word.
    word.clear();
    return ScanResult::WordScanned;
}

// The run text does not change while a script runs, and a token read at a
// position is the same token every time: loops read their lines again and
// again, so what a scan found is kept by position. A variable's value is
// loaded anew at every use; array cells, whose subscripts are evaluated, and
// labels, which depend on the token before them, are always scanned.
void TLangEngine::CacheToken(int start, bool codeProduced) {
    // Nothing is kept after a stop, for a start outside the text, or for a label. codeProduced is
    // stored so a replay returns what the scan returned.
    if (m_StopRequested || start < 1 || start > m_RunTextLength || m_Reg.Token == tok::Label) return;
    CachedToken entry;
    entry.token = m_Reg.Token;
    entry.end = m_Reg.TextPos;
    entry.lineEnd = m_Reg.LineEnd;
    entry.codeProduced = codeProduced;
    switch (m_Reg.Token) {
    case tok::StringLiteral:
    case tok::None:
        // Strings and unresolved words keep their text with the entry.
        kept_.KeepToken(start, std::move(entry), &m_Reg.TokenText.str());
        return;
    case tok::NumberLiteral:
        entry.number = m_Reg.NumValue;
        break;
    case tok::SymbolRef:
        // Array cells are not kept, since their subscripts must be evaluated again.
        if (!m_Reg.CurrentSymbol || m_Reg.CurrentSymbol->SymKind == tok::StringArray ||
            m_Reg.CurrentSymbol->SymKind == tok::NumericArray)
            return;
        entry.symbol = m_Reg.CurrentSymbol;
        break;
    default:
        break;
    }
    kept_.KeepToken(start, std::move(entry), nullptr);
}

bool TLangEngine::FetchScannedToken() {
    const bool produced = GetToken();
    // A word that resolves to nothing is an error, unless a stop is already under way.
    return m_Reg.Token == tok::None && !m_StopRequested ? ReportUndefinedWord() : produced;
}

bool TLangEngine::ReportUndefinedWord() {
    ReportError("Undefined Symbol: " + m_Reg.TokenText.str());
    return false;
}

bool TLangEngine::GetToken(bool codeMeansFalse, std::string word, bool lookup) {
    // After END, outside tokenising, every call returns false; a stop turns the token into
    // EndOfLine.
    if ((m_Reg.Token == tok::End && !m_Tokenising) || m_StopRequested) {
        if (m_Reg.Token != tok::End) m_Reg.Token = tok::EndOfLine;
        return false;
    }
    // PreviousToken must be set before scanning, because ScanToken decides from it whether a label
    // may appear.
    m_Reg.PreviousToken = m_Reg.Token;
    m_Reg.Token = tok::None;
    int cacheAt = 0;  // the start of a scan whose result may be kept
    if (word.empty()) {
        const int start = m_Reg.TextPos;
        if (TokenCacheUsable()) {
            if (const CachedToken* cached = kept_.TokenAt(start)) {
                kept_.CommitToken(*cached, start, m_Reg);
                // A replay gives the original result: false only when the scan produced a code and
                // the caller asked codes to mean false.
                return !(cached->codeProduced && codeMeansFalse);
            }
            cacheAt = start;
        }
        // Only a line end sets LineEnd, so other tokens leave it 0.
        m_Reg.LineEnd = 0;
        const ScanResult result = ScanToken(word);
        // TokenStart is what PutBackToken returns to.
        m_Reg.TokenStart = start;
        if (m_StopRequested || result == ScanResult::EndOfText) {
            m_Reg.Token = tok::EndOfLine;
            return false;
        }
        if (result == ScanResult::CodeProduced) {
            if (cacheAt) CacheToken(cacheAt, true);
            return !codeMeansFalse;
        }
    } else {
        // A word passed in skips scanning and the cache, and is upper-cased for the keyword index.
        word = platform::UpperCase(word);
    }
    // A keyword replaces whatever ResolveIdentifier set for the same word.
    if (const auto keyword = m_KeywordIndex.find(word); keyword != m_KeywordIndex.end())
        m_Reg.Token = keyword->second;
    else if (word == "*")
        m_Reg.Token = tok::Multiply;
    // Trimming comes after the keyword lookup, so that lookup used the untrimmed word.
    word = platform::Trim(word);
    // With lookup requested, a reserved keyword is not reported here.
    if (!lookup && IsReservedCode(m_Reg.Token)) {
        ReportError("Keyword " + word + " reserved for future use.");
        return false;
    }
    if (m_Reg.Token == tok::None) {
        m_Reg.TokenText = word;
        if (lookup) {
            // A host constant becomes a SymbolRef that carries the registered spelling and no
            // symbol.
            if (std::string constant = LookupConstant(word); !constant.empty()) {
                m_Reg.Token = tok::SymbolRef;
                m_Reg.TokenText = std::move(constant);
                m_Reg.CurrentSymbol = nullptr;
            } else if (TERP_SYMBOL_TAG* function = FindFunctionByName(word)) {
                m_Reg.CurrentSymbol = function;
                m_Reg.TokenText = function->SymDisplayName;
                m_Reg.Token = tok::HostFunctionName;
            }
        }
    }
    // Keyword and word results are kept with codeProduced false, so a replay returns true.
    if (cacheAt) CacheToken(cacheAt, false);
    return true;
}

TLangEngine::TokenState TLangEngine::SaveTokenState() const {
    return {m_Reg.ValueRead(), m_LiteralText, m_Reg.Token, m_Reg.TextPos, m_Reg.TokenStart, m_Reg.LineEnd};
}

void TLangEngine::RestoreTokenState(const TokenState& state) {
    m_Reg.CommitValue(state.value);
    m_LiteralText = state.literalText;
    m_Reg.CommitToken(state.token, state.tokenStart, state.textPos, state.lineEnd);
}

int TLangEngine::PeekToken() {
    // A token read before is known without a fetch to undo.
    if (!m_StopRequested && m_Reg.Token != tok::End && TokenCacheUsable())
        if (const CachedToken* cached = kept_.TokenAt(m_Reg.TextPos)) return cached->token;
    const TokenState saved = SaveTokenState();
    const bool stopRequested = m_StopRequested;

    GetToken(false, std::string(), false);
    const int seen = m_Reg.Token;
    // A stop that the look-ahead caused (an error it reported, a host that
    // terminated during a call) must survive the restore.
    const bool stoppedByPeek = m_StopRequested && !stopRequested;

    RestoreTokenState(saved);
    // The stop flag is restored from before the look-ahead, and then raised again if the
    // look-ahead stopped the run.
    m_StopRequested = stopRequested;
    if (stoppedByPeek) {
        m_StopRequested = true;
        // Setting End makes the next GetToken return false at once.
        m_Reg.Token = tok::End;
    }
    return seen;
}

// The next read starts where the last token began, so the cache or scanner gives the same token
// again.
void TLangEngine::PutBackToken() { m_Reg.TextPos = m_Reg.TokenStart; }

bool TLangEngine::ResolveIdentifier(int nextChar, const std::string& name) {
    if (name.empty()) return false;
    // Variables are tried first, then labels, then host functions.
    if (TERP_SYMBOL_TAG* variable = FindSymbol(name, kVariableList)) {
        m_Reg.CurrentSymbol = variable;
        switch (variable->SymKind) {
        case tok::NumberDecl:
        case tok::StringDecl:
            m_Reg.CommitReference(variable);
            m_Reg.Token = tok::SymbolRef;
            // A "(" after a scalar is reported, yet the reference still resolves.
            if (nextChar == '(') ReportError("Symbol is not an array");
            return true;
        case tok::StringArray:
        case tok::NumericArray:
            // While tokenising (unless resolveCellsInDeclaration_ is set) or while skipping,
            // subscripts are not evaluated and only the reference is marked.
            if ((m_Tokenising && !resolveCellsInDeclaration_) || skipping_) {
                m_Reg.Token = tok::SymbolRef;
                return true;
            }
            return ResolveArrayCell(*variable);
        default:
            break;
        }
    }
    if (TERP_SYMBOL_TAG* label = FindSymbol(name, kLabelList)) {
        m_Reg.CurrentSymbol = label;
        m_Reg.Token = tok::SymbolRef;
        return true;
    }
    // Functions are searched only if nothing has set the token yet; the token becomes
    // tok::HostCallBase plus the function's SymCount.
    if (m_Reg.Token == tok::None) {
        if (TERP_SYMBOL_TAG* function = FindSymbol(name, kFunctionList)) {
            m_Reg.Token = tok::HostCallBase + function->SymCount;
            return true;
        }
    }
    // Unknown names leave the token as it was and return false.
    return false;
}

bool TLangEngine::ResolveArrayCell(TERP_SYMBOL_TAG& array) {
    GetToken(false, std::string(), false);
    // An array name followed directly by ")" refers to the whole array: the ")" is put back for
    // the enclosing expression and SymExtra points at cell 0.
    if (m_Reg.Token == tok::CloseParen) {
        UngetChar();
        array.SymExtra = 0;
        m_Reg.CurrentSymbol = &array;
        m_Reg.Token = tok::SymbolRef;
        return true;
    }
    if (m_Reg.Token != tok::OpenParen) {
        ReportError("Syntax error in reference to array");
        return false;
    }
    // The subscripts are expressions of their own: the expression around the
    // reference keeps its evaluation state.
    const std::int32_t valueType = m_Reg.ValueType;
    const std::int32_t savedToken = m_Reg.SavedToken;
    const std::int32_t evalWork = m_Reg.EvalWork;
    const EvalFlags evalFlags = m_Reg.Flags;
    // Subscripts are gathered first: a subscript may address the same array.
    std::int32_t subscripts[kMaxArrayDims] = {};
    // Each dimension's subscript is evaluated up to a terminator, and every subscript except the
    // last must end at a comma.
    for (int i = 0; i < array.SymDims; ++i) {
        m_Reg.Token = tok::None;
        m_Reg.NumValue = 0;
        m_Reg.ValueType = tok::None;
        while (EvalStep(false) && !IsTerminator()) {
        }
        if (m_StopRequested) return false;
        if (i < array.SymDims - 1 && m_Reg.Token != tok::Comma) {
            ReportError("Expected subscript");
            return false;
        }
        // Numeric variables and numeric array references are accepted as subscripts; any other
        // reference, or a string literal, is rejected.
        const bool numericReference = m_Reg.ValueType == tok::SymbolRef && m_Reg.CurrentSymbol &&
                                      (m_Reg.CurrentSymbol->SymKind == tok::NumberDecl ||
                                       m_Reg.CurrentSymbol->SymKind == tok::NumericArray);
        if ((m_Reg.ValueType == tok::SymbolRef && !numericReference) || m_Reg.ValueType == tok::StringLiteral) {
            ReportError("Subscript must evaluate to a number");
            return false;
        }
        // A negative index from SubscriptIndex means the value lies outside that dimension.
        subscripts[i] = SubscriptIndex(m_Reg.NumValue, array.SymDim[static_cast<std::size_t>(i)]);
        if (subscripts[i] < 0) {
            ReportError("Subscript out of Range");
            return false;
        }
    }
    // The last subscript must end at ")".
    if (m_Reg.Token != tok::CloseParen) {
        ReportError("Expression syntax referencing array var");
        return false;
    }
    m_Reg.Token = tok::EndOfLine;
    EvalExpression(false);
    if (m_StopRequested) return false;
    // The outer evaluation state comes back only after this EvalExpression, so nothing it set in
    // these fields survives.
    m_Reg.ValueType = valueType;
    m_Reg.SavedToken = savedToken;
    m_Reg.EvalWork = evalWork;
    m_Reg.Flags = evalFlags;

    // All kMaxArrayDims entries are copied; unused dimensions stay 0 from the initialiser.
    std::copy(subscripts, subscripts + kMaxArrayDims, array.SymSub.begin());
    array.SymExtra = FlatIndex(array, subscripts);
    // SymExtra holds the flat index, and the cell's value is copied into both the symbol and the
    // register.
    ARRAY_ELEMENT_TAG& cell = array.SymCells[static_cast<std::size_t>(array.SymExtra)];
    if (array.SymKind == tok::StringArray) {
        array.SymText = cell.Text;
        m_Reg.TokenText = cell.Text;
    } else {
        array.SymValue = cell.Number;
        m_Reg.NumValue = cell.Number;
    }
    m_Reg.CurrentSymbol = &array;
    m_Reg.Token = tok::SymbolRef;
    return true;
}

std::string TLangEngine::LookupConstant(const std::string& name) const {
    if (!m_HostVariables) return std::string();
    const std::string wanted = platform::Trim(name);
    for (const std::string& line : *m_HostVariables) {
        // The name of each host line is its text before the first "|", or the whole line if there
        // is none, trimmed.
        std::string registered = platform::Trim(std::string_view(line).substr(0, line.find('|')));
        // The match ignores case, and the registered spelling is returned; an empty result means
        // no match.
        if (platform::SameTextIgnoringCase(registered, wanted)) return registered;
    }
    return std::string();
}

std::optional<std::vector<std::string>> ColorTokenize(const std::string& line) {
    std::string text = platform::Trim(line);
    // A blank line gives no pieces at all.
    if (text.empty()) return std::nullopt;
    text += ' ';
    std::vector<std::string> pieces;
    std::string current;
    auto flush = [&] {
        std::string piece = platform::Trim(current);
        if (!piece.empty()) pieces.push_back(std::move(piece));
        current.clear();
    };
    auto add = [&](std::string piece) {
        flush();
        pieces.push_back(std::move(piece));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const int next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        switch (c) {
        case ' ': case '\t': case '\r':
            flush();
            break;
        case '"': {
            // A quoted piece runs through its closing quote, or to the end if none: PRINT "a b"
            // gives PRINT and "a b".
            const std::size_t close = text.find('"', i + 1);
            const std::size_t end = close == std::string::npos ? text.size() : close + 1;
            add(platform::Trim(std::string_view(text).substr(i, end - i)));
            i = end - 1;
            break;
        }
        case '\'':
            // An apostrophe makes the rest of the line one piece, and the scan stops.
            add(platform::Trim(std::string_view(text).substr(i)));
            i = text.size();
            break;
        case '!': case '<': case '=': case '>': case '+': case '-': case '&': case '|':
            // Only the pairs the scanner reads as one operator are one piece:
            // "a=-1" is an assignment of minus one, "x&&y" one AND.
            if (IsOperatorPair(c, next)) {
                add(text.substr(i, 2));
                ++i;
            } else {
                add(std::string(1, c));
            }
            break;
        case '%': case '(': case ')': case '*': case ',': case '/': case ':':
        case ';': case '?': case '\\': case '^':
            add(std::string(1, c));
            break;
        default:
            // Any other character joins the current word, so names, digits and dots such as "x.5"
            // stay together.
            current += c;
            break;
        }
    }
    flush();
    return pieces;
}

}  // namespace pevox
