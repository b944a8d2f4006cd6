/*
 * Prepares a script for running: the editor's text goes out to a file and back as lines, is turned
 * into tokenised lines, and is then scanned for labels, declarations and the extent of each IF,
 * WHILE, FOR and SWITCH block, each block recorded as a symbol, before undefined names and
 * GOTO/GOSUB targets are checked. PrePass runs the passes in a fixed order. TokenisePass comes
 * first, because the later passes read its tokenised lines through GetToken, and RestartRunText
 * puts the reader back at the start between passes. Positions in the run text map to line numbers
 * through the offsets kept with m_ScriptLines: a table built from them on first need answers most
 * positions, and a search answers the rest. When a pass fails, PrePass frees the lines and the run
 * text and returns false.
 */
#include "Tlangprepass.h"

#include "Tlangengine.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>

namespace pevox {

namespace {

// Letters, digits, "_" and "." count as parts of one word, so two such items written together
// would read back as one: "X" then "1" is written "X 1".
bool IsWordChar(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// Two characters that the lexer would read as one token.
bool FormsOperatorPair(int first, int second) {
    // Each pair here is a two-character operator, so "<" followed by ">" is written "< >" rather
    // than read back as "<>".
    switch (first) {
    case '=': return second == '=';
    case '!': return second == '=';
    case '<': return second == '=' || second == '>';
    case '>': return second == '=' || second == '<';
    case '+': return second == '+';
    case '-': return second == '-';
    case '&': return second == '&';
    case '|': return second == '|';
    default: return false;
    }
}

// One line of tokenised text. Items are written without separators, except
// that a blank goes between two items that would otherwise read back as one
// token of another meaning ("X - -1" must not become "X--1").
class TokenisedLine {
public:
    // An empty item adds nothing and leaves the last character as it was, so the next item is
    // still checked against it.
    void AppendText(const std::string& item) {
        if (item.empty()) return;
        SeparateFrom(static_cast<unsigned char>(item.front()));
        text_ += item;
        tail_ = static_cast<unsigned char>(item.back());
    }
    // Codes above tok::Separator are written by AppendCodeBytes as an escape and are never
    // separated from what comes before; codes at or below it are checked against the last
    // character by their byte value.
    void AppendCode(int code) {
        const bool escaped = code > tok::Separator;
        if (!escaped) SeparateFrom(code);
        AppendCodeBytes(text_, code);
        // The remainder byte of an escape belongs to it and joins nothing.
        tail_ = escaped ? 0 : code;
    }
    // Clearing the last character means a further item starts without a blank.
    std::string Take() {
        tail_ = 0;
        return std::move(text_);
    }
    bool Empty() const { return text_.empty(); }

private:
    // A last character of 0 (nothing written yet, or just after an escape) never takes a blank.
    void SeparateFrom(int next) {
        if (tail_ == 0) return;
        if ((IsWordChar(tail_) && IsWordChar(next)) || FormsOperatorPair(tail_, next)) text_ += ' ';
    }

    std::string text_;
    int tail_ = 0;
};

// Only blanks make a line blank: in tokenised text the bytes below 32 are
// keywords (a line holding only ENDIF is byte 22).
bool IsBlankLine(const std::string& line) {
    // An empty line counts as blank too, since all_of holds for no characters.
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Deletes a temporary file on every way out of the scope.
class TemporaryFile {
public:
    // An empty path means no file, and the destructor then deletes nothing.
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) platform::DeleteFile(path_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

private:
    std::string path_;
};

}  // namespace

// Every line, the last one included, ends with CR LF, which RebuildLineOffsets counts as two
// characters per line. A failed write throws.
void WriteLinesFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text.append(line).append("\r\n");
    if (!platform::ReplaceFileWithBytes(path, text)) throw std::runtime_error("Cannot create file \"" + path + "\"");
}

// The file is read in binary so that CR LF pairs reach SplitTextLines unchanged. A file that
// cannot be opened or read throws.
std::vector<std::string> ReadLinesFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open file \"" + path + "\"");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("Cannot read file \"" + path + "\"");
    return SplitTextLines(text);
}

// A line ends at CR, LF or CR LF. A final terminator makes no empty last line, and empty text
// gives no lines: "A\r\n\nB" gives "A", "" and "B".
std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

// Gives the 1-based line of a run-text position. It is 1 without script lines and also 1 while
// tokenising, when a position of 1 (the reader back at the start) first recomputes the line
// offsets. Otherwise the table from MakeLineTable answers positions from 1 to below its size, and
// FindLineOfOffset answers all others.
int TLangEngine::LineOfOffset(int position) {
    if (!m_ScriptLines) return 1;
    if (m_Tokenising) {
        if (position == 1) RebuildLineOffsets();
        return 1;
    }
    if (kept_.LineTable().empty()) MakeLineTable();
    if (position >= 1 && static_cast<std::size_t>(position) < kept_.LineTable().size())
        return kept_.LineTable()[static_cast<std::size_t>(position)];
    return FindLineOfOffset(position);
}

// The binary search needs ascending offsets, as RebuildLineOffsets writes them. The line is the
// first whose offset exceeds the position; a position past every offset gives the line count plus
// 1.
int TLangEngine::FindLineOfOffset(int position) const {
    const std::vector<int>& offsets = m_ScriptLines->Objects;
    std::size_t line = static_cast<std::size_t>(std::upper_bound(offsets.begin(), offsets.end(), position) - offsets.begin());
    // A blank line is no line of its own: its positions count to the next line.
    while (line < m_ScriptLines->Strings.size() && IsBlankLine(m_ScriptLines->Strings[line])) ++line;
    return static_cast<int>(line) + 1;
}

void TLangEngine::MakeLineTable() {
    const std::vector<int>& offsets = m_ScriptLines->Objects;
    const std::vector<std::string>& lines = m_ScriptLines->Strings;
    if (offsets.empty()) return;
    // The table has one entry per position below the last offset, with index 0 unused. With no
    // offsets the table stays empty and LineOfOffset keeps falling back to the search.
    kept_.LineTable().assign(static_cast<std::size_t>(std::max(offsets.back(), 1)), 1);
    // The line a position counts to, as FindLineOfOffset finds it, moves
    // only forward with the position: one pass, however many blank lines.
    std::size_t after = 0;    // the first line that ends past `from`
    std::size_t counted = 0;  // the first line from `after` on that is not blank
    int from = 1;
    for (std::size_t line = 0; line < offsets.size(); ++line) {
        while (after < offsets.size() && offsets[after] <= from) ++after;
        counted = std::max(counted, after);
        while (counted < lines.size() && IsBlankLine(lines[counted])) ++counted;
        for (int position = from; position < offsets[line]; ++position)
            kept_.LineTable()[static_cast<std::size_t>(position)] = static_cast<int>(counted) + 1;
        // The max keeps `from` from moving back if an offset is smaller than an earlier one.
        from = std::max(from, offsets[line]);
    }
}

// Each offset is the running total of line lengths plus 2 per line for the CR LF that
// WriteLinesFile adds: lines of 3 and 1 characters give 5 and 8. The table is cleared because it
// was built from the old offsets. Objects is written by index, so it must already hold an entry
// per line.
void TLangEngine::RebuildLineOffsets() {
    kept_.LineTable().clear();
    int offset = 0;
    for (std::size_t i = 0; i < m_ScriptLines->Strings.size(); ++i) {
        offset += static_cast<int>(m_ScriptLines->Strings[i].size()) + 2;
        m_ScriptLines->Objects[i] = offset;
    }
}

// Puts the reader back at position 1. The length is zeroed before GetChar and PutBackChar read one
// character and return it, and TokenisePass reads m_RunTextLength right after this for its end.
void TLangEngine::RestartRunText() {
    m_Reg.TextPos = 1;
    m_RunTextLength = 0;
    GetChar();
    PutBackChar();
    RewindTo(1);
}

// The position is set first so the report points to it, such as the start of an unclosed block,
// rather than to where reading stopped.
void TLangEngine::ReportErrorAt(int position, const std::string& message) {
    m_Reg.TextPos = position;
    m_Reg.Token = tok::None;
    ReportError(message);
}


// The editor's text makes a round trip through a file. It goes to the script's own file when it is
// to be saved before running and has a non-blank name, and otherwise to a new temporary file with
// prefix "~TX". Reading it back through SplitTextLines turns each kind of line ending into one
// line break.
void TLangEngine::LoadScriptThroughFile() {
    const std::vector<std::string> editorLines = m_Editor.Lines();
    std::string path;
    std::string temporaryPath;
    if (m_SaveBeforeRun && !platform::Trim(m_FileName).empty()) {
        path = m_FileName;
    } else {
        path = platform::GetTempFileNameA(platform::GetTempPathA(), "~TX", 0);
        if (path.empty()) throw std::runtime_error("Cannot create a temporary file in " + platform::GetTempPathA());
        temporaryPath = path;
    }
    // This is declared before the write so the temporary file is deleted on leaving, whether by
    // return or by an exception from writing or reading. For the script's own file the path is
    // empty and nothing is deleted.
    const TemporaryFile temporary(temporaryPath);
    WriteLinesFile(path, editorLines);
    m_ScriptLines.emplace();
    for (std::string& line : ReadLinesFile(path)) m_ScriptLines->Add(std::move(line));
}

bool TLangEngine::PrePass() {
    // Returns false so that each failing path can end with return freeLines().
    auto freeLines = [this] {
        m_ScriptLines.reset();
        kept_.LineTable().clear();
        m_SourceLines.reset();
        m_RunTextLength = 0;
        m_RunText.clear();
        m_ReadingSource = false;
        return false;
    };
    std::vector<int> callSites;
    try {
        m_ScriptLines.reset();
        kept_.LineTable().clear();
        m_SourceLines.reset();
        LoadScriptThroughFile();
        m_Editor.SetSelection(0, 0);
        m_Editor.ScrollCaret();
        m_SourceLines.emplace();
        // The untokenised lines are copied before TokenisePass replaces m_ScriptLines, and three
        // blank lines follow them. StructurePass fills their Objects with the positions where
        // lines end.
        for (const std::string& line : m_ScriptLines->Strings) m_SourceLines->Add(line);
        for (int i = 0; i < 3; ++i) m_SourceLines->Add(" ");

        // Tokenising must come first, because the structure pass reads the tokenised text. Both
        // passes read to the end of the text, so the reader is restarted before the symbol check
        // reads it again.
        if (!TokenisePass() || !StructurePass(callSites)) return freeLines();
        RestartRunText();
        m_Reg.TokenText.clear();
        if (!CheckSymbolsPass() || !CheckCallSites(callSites)) return freeLines();
    } catch (const std::bad_alloc&) {
        ReportError("Failed to allocate memory required for ::PrePass");
        return freeLines();
    } catch (...) {
        freeLines();
        throw;
    }
    RestartRunText();
    // m_Tokenising is cleared only on this successful path.
    m_Tokenising = false;
    return true;
}

// Turns the source into one tokenised line per source line, executing declarations along the way
// so their names are known, and then makes the tokenised lines the script lines.
bool TLangEngine::TokenisePass() {
    // With m_Tokenising set, LineOfOffset recomputes the offsets at position 1 and returns 1.
    m_Tokenising = true;
    m_ReadingSource = true;
    m_Reg.Token = tok::EndOfLine;
    EvalExpression(false);
    RestartRunText();
    LineList tokenised;
    while (m_Reg.TextPos <= m_RunTextLength && !m_StopRequested) {
        m_Reg.Token = tok::None;
        TokenisedLine line;
        int depth = 0;
        bool lineDone = false;
        while (!lineDone) {
            const bool produced = GetToken();
            m_CurrentLine = LineOfOffset(m_Reg.TextPos);
            if (m_StopRequested) return false;
            // At the end of the text the line so far is kept, with " " for an empty one.
            if (!produced) {
                tokenised.Add(line.Empty() ? " " : line.Take());
                break;
            }
            switch (m_Reg.Token) {
            case tok::EndOfLine:
            case tok::Rem:
                // The line's count of "(" less ")" must be 0: above 0 means too many opens, below
                // 0 too many closes.
                if (depth != 0) {
                    ReportError(std::string("Extra ") + (depth < 0 ? "close " : "open ") +
                                " parenthese in expression");
                    return false;
                }
                tokenised.Add(line.Empty() ? " " : line.Take());
                // After REM one more token is read before the next line starts.
                if (m_Reg.Token == tok::Rem) GetToken();
                lineDone = true;
                break;
            case tok::NumberDecl:
            case tok::StringDecl:
                // A declaration is executed now, which defines its names and allocates its arrays,
                // and its text is left out of the tokenised line. Only what came before it on the
                // line is kept, which may be an empty string.
                if (!ExecDeclaration()) return false;
                tokenised.Add(line.Take());
                lineDone = true;
                break;
            case tok::StringLiteral:
                line.AppendText(platform::Trim(m_LiteralText));
                break;
            case tok::NumberLiteral:
                line.AppendText(m_LiteralText);
                break;
            case tok::SymbolRef:
                // A reference is written as the symbol's name; with no current symbol nothing is
                // written.
                if (m_Reg.CurrentSymbol) line.AppendText(m_Reg.CurrentSymbol->SymName);
                break;
            case tok::OpenParen:
            case tok::CloseParen:
                depth += m_Reg.Token == tok::OpenParen ? 1 : -1;
                line.AppendCode(m_Reg.Token);
                break;
            case tok::None:
                // A word that is not yet a symbol is written trimmed and in upper case.
                // CheckSymbolsPass reports any such word that is still unknown after the structure
                // pass.
                line.AppendText(platform::UpperCase(platform::Trim(m_Reg.TokenText.str())));
                break;
            default:
                line.AppendCode(m_Reg.Token);
                break;
            }
        }
    }
    m_ReadingSource = false;
    if (m_StopRequested) return false;
    m_ScriptLines = std::move(tokenised);
    // The line table was built from the source's offsets and does not fit the tokenised lines.
    kept_.LineTable().clear();
    RestartRunText();
    return true;
}

// Reads the tokenised text once from the start. It records where lines end, declares labels,
// records each block, and collects the position of each GOTO and GOSUB for CheckCallSites.
bool TLangEngine::StructurePass(std::vector<int>& callSites) {
    int linesEnded = 0;
    while (GetToken()) {
        switch (m_Reg.Token) {
        case tok::EndOfLine:
            // The position after each line end goes into the copy of the source lines; line ends
            // beyond that list's count are counted but not recorded.
            if (linesEnded < m_SourceLines->Count()) m_SourceLines->Objects[static_cast<std::size_t>(linesEnded)] = m_Reg.TextPos;
            ++linesEnded;
            break;
        case tok::Label: {
            const int afterColon = m_Reg.TextPos;
            if (!DeclareLabel()) return false;
            // Reading resumes just after the label token, so this loop scans the rest of the
            // label's line again.
            RewindTo(afterColon);
            break;
        }
        // Each Pre function reads ahead to the block's end and then rewinds to the block's start,
        // so this loop still reaches the blocks inside it.
        case tok::If:
            if (!PreIf()) return false;
            break;
        case tok::While:
            if (!PreWhile()) return false;
            break;
        case tok::For:
            if (!PreFor()) return false;
            break;
        case tok::Switch:
            if (!PreSwitch()) return false;
            break;
        case tok::Goto:
        case tok::GoSub:
            // At most kCallSiteLimit sites are recorded; one more is an error.
            if (static_cast<int>(callSites.size()) >= kCallSiteLimit) {
                ReportError("Too many GOTO and GOSUB statements: at most " + std::to_string(kCallSiteLimit) +
                            " are allowed");
                return false;
            }
            // This is the position of the keyword itself, which CheckCallSites reads again before
            // reading its target.
            callSites.push_back(m_Reg.TextPos - 1);
            break;
        default:
            break;
        }
    }
    return !m_StopRequested;
}

// By now labels and declarations have made their symbols, so any word the reader still gives as
// tok::None is undefined.
bool TLangEngine::CheckSymbolsPass() {
    while (GetToken()) {
        if (m_Reg.Token == tok::None) {
            ReportError("Undefined Symbol: " + m_Reg.TokenText.str());
            return false;
        }
    }
    return !m_StopRequested;
}

bool TLangEngine::CheckCallSites(const std::vector<int>& callSites) {
    for (const int position : callSites) {
        // CurrentSymbol is cleared between the two reads so that a target that is not a symbol is
        // not mistaken for a symbol left over from earlier.
        RewindTo(position);
        GetToken();
        m_Reg.CurrentSymbol = nullptr;
        GetToken();
        if (m_StopRequested) return false;
        const int kind = m_Reg.Token == tok::SymbolRef && m_Reg.CurrentSymbol ? m_Reg.CurrentSymbol->SymKind : 0;
        // A target must be a label, a string variable or a string array.
        if (kind != tok::Label && kind != tok::StringDecl && kind != tok::StringArray) {
            ReportError("GOTO/GOSUB does not reference a valid LABEL");
            return false;
        }
    }
    return true;
}

// Reads the name after the label token and stores, as the label's value, the position of its
// line's CR. A result below 1 is raised to 1.
bool TLangEngine::DeclareLabel() {
    GetToken();
    if (m_StopRequested) return false;
    if (m_Reg.Token == tok::SymbolRef && m_Reg.CurrentSymbol) {
        // A second label line of the same name changes nothing.
        if (m_Reg.CurrentSymbol->SymKind == tok::Label) return true;
        ReportError("Label shares name with existing identifier/reserved word!");
        return false;
    }
    // A keyword, or a name with no text, cannot be a label.
    if (m_Reg.Token != tok::None || m_Reg.TokenText.empty()) {
        ReportError("Attempt to add Label with shared or NULL name!");
        return false;
    }
    TERP_SYMBOL_TAG label;
    label.SymName = m_Reg.TokenText;
    label.SymDisplayName = m_Reg.TokenText;
    label.SymKind = tok::Label;
    // Skipping by tokens keeps escape bytes that equal CR or LF intact; the
    // line ends with CR LF, so its CR stands two places back.
    if (!SkipToLineEnd()) return false;
    label.SymValue = std::max(1, m_Reg.TextPos - 2);
    return AddSymbol(std::move(label)) != nullptr && !m_StopRequested;
}

// Reads one numeric or string declaration to its line's end: names separated by commas, each a
// plain variable, an array with dimensions, or a variable followed by "=" and an initial value.
bool TLangEngine::ExecDeclaration() {
    const int declared = m_Reg.Token;
    bool afterArray = false;
    bool anyName = false;
    for (;;) {
        GetToken();
        if (m_StopRequested) return false;
        if (m_Reg.Token == tok::Rem) GetToken();
        if (m_Reg.Token == tok::EndOfLine) {
            if (anyName) return true;
            ReportError("NULL declaration statement!");
            return false;
        }
        if (afterArray && m_Reg.Token == tok::Comma) {
            ReportError("Syntax error in declaration!");
            return false;
        }
        // Any token other than tok::None here is a keyword or a name that is already defined.
        if (m_Reg.Token != tok::None) {
            ReportError("Redefinition of symbol or reserved word!");
            return false;
        }
        anyName = true;
        afterArray = false;
        TERP_SYMBOL_TAG record;
        record.SymName = m_Reg.TokenText;
        record.SymDisplayName = m_Reg.TokenText;
        record.SymKind = static_cast<std::int16_t>(declared);
        m_Reg.Token = tok::EndOfLine;
        EvalExpression(false);
        GetToken();
        if (m_StopRequested) return false;
        if (m_Reg.Token == tok::OpenParen) {
            if (!DeclareArray(std::move(record))) return false;
            afterArray = true;
            continue;
        }
        const int decider = m_Reg.Token;
        // After a name, only ",", the line end, REM or "=" may follow.
        if (decider != tok::Comma && decider != tok::EndOfLine && decider != tok::Rem && decider != tok::Assign) {
            ReportError("Syntax error in declaration!");
            return false;
        }
        TERP_SYMBOL_TAG* variable = DefineSymbol(std::move(record));
        if (!variable) {
            ReportError("Redefinition of symbol or reserved word!");
            return false;
        }
        if (decider == tok::Assign) {
            // The "=" is put back and the new variable is made the current reference, so the
            // expression is read as an assignment to it.
            UngetChar();
            m_Reg.Token = tok::SymbolRef;
            m_Reg.CurrentSymbol = variable;
            m_Reg.CommitKind(tok::None);
            {
                // The initial value may read the cells of arrays declared before.
                struct CellsResolved {
                    bool& flag;
                    ~CellsResolved() { flag = false; }
                } resolving{resolveCellsInDeclaration_ = true};
                EvalExpression(false);
            }
            if (m_StopRequested) return false;
            if (m_Reg.Token == tok::Rem) GetToken();
            if (m_Reg.Token == tok::EndOfLine) return true;
            if (m_Reg.Token != tok::Comma) {
                ReportError("Syntax error in declaration!");
                return false;
            }
            continue;
        }
        if (decider == tok::Rem) GetToken();
        // Only a comma goes on to another name; the line end or REM ends the declaration.
        if (decider != tok::Comma) return !m_StopRequested;
    }
}

// Turns a numeric or string declaration into an array of that kind, reads each dimension's
// expression up to "," or ")", and allocates the cells before defining the symbol.
bool TLangEngine::DeclareArray(TERP_SYMBOL_TAG record) {
    static const std::string kSyntax = "Syntax error in array declaration";
    record.SymKind = record.SymKind == tok::StringDecl ? tok::StringArray : tok::NumericArray;
    for (;;) {
        if (record.SymDims == kMaxArrayDims) {
            ReportError(kSyntax);
            return false;
        }
        m_Reg.CommitKind(tok::None);
        EvalExpression(true);
        while (!m_StopRequested && !IsTerminator())
            if (!EvalStep(false)) break;
        if (m_StopRequested) return false;
        if (m_Reg.Token != tok::Comma && m_Reg.Token != tok::CloseParen) {
            ReportError(kSyntax);
            return false;
        }
        // The dimension must come out as a number, either a literal or a numeric variable.
        const bool numeric = m_Reg.ValueType == tok::NumberLiteral ||
                             (m_Reg.ValueType == tok::SymbolRef && m_Reg.CurrentSymbol &&
                              m_Reg.CurrentSymbol->SymKind == tok::NumberDecl);
        if (!numeric) {
            ReportError("Array Dimension expression must resolve to number");
            return false;
        }
        // The test is negated so that a value that is not a number also fails.
        if (!(m_Reg.NumValue >= 1)) {
            ReportError("Array Dimension must be > zero");
            return false;
        }
        // The whole part is stored, so a dimension of 2.7 gives 2. A value above the 32-bit range
        // is reported as a failed allocation.
        const long double highest = std::trunc(m_Reg.NumValue);
        if (highest > std::numeric_limits<std::int32_t>::max()) {
            ReportError("Failed to allocate memory for array");
            return false;
        }
        record.SymDim[static_cast<std::size_t>(record.SymDims++)] = static_cast<std::int32_t>(highest);
        if (m_Reg.Token == tok::CloseParen) break;
    }
    // The cells are allocated before the symbol exists, and a failed definition after that is
    // reported as a redefinition.
    if (!AllocateCells(record, "Failed to allocate memory for array")) return false;
    if (!DefineSymbol(std::move(record))) {
        ReportError("Redefinition of symbol or reserved word!");
        return false;
    }
    return true;
}

// Reads on to the matching closer, counting each further opener and its closer, and gives the
// position of that closer's token. It returns false at the end of the text, and it leaves the
// reader after the closer, so callers rewind.
bool TLangEngine::FindClosing(int opener, int closer, int& closerPos) {
    int level = 0;
    while (GetToken()) {
        if (m_Reg.Token == opener) {
            ++level;
        } else if (m_Reg.Token == closer) {
            if (level == 0) {
                closerPos = m_Reg.TextPos - 1;
                return true;
            }
            --level;
        }
    }
    return false;
}

// Checks the form of a FOR line, finds its NEXT and records the loop as a block symbol named by
// its start. SymValue holds the position of TO, SymText the position after STEP as text (or "0"),
// SymCount the position of NEXT, and SymLink the loop variable.
bool TLangEngine::PreFor() {
    const int start = m_Reg.TextPos;
    TERP_SYMBOL_TAG* loopVariable = nullptr;
    bool assigned = false;
    int toPos = 0;
    int stepPos = 0;
    for (;;) {
        if (!GetToken()) {
            if (!m_StopRequested) ReportError("Unexpected EOF in FOR declaration");
            return false;
        }
        if (m_Reg.Token == tok::EndOfLine) break;
        switch (m_Reg.Token) {
        case tok::SymbolRef:
            // The first symbol before "=" is the loop variable; a symbol after "=" with none
            // before it is an error.
            if (!loopVariable) {
                if (assigned) {
                    ReportError("Syntax error in FOR statement. Symbol required in assignment");
                    return false;
                }
                loopVariable = m_Reg.CurrentSymbol;
            }
            break;
        case tok::Assign:
            // An "=" after TO is an error unless an "=" came before TO.
            if (toPos && !assigned) {
                ReportError("Syntax error in FOR statement. Assignment required before 'TO'");
                return false;
            }
            assigned = true;
            break;
        case tok::To:
            if (!assigned) {
                ReportError("Syntax error in FOR statement. Assignment required before 'TO'");
                return false;
            }
            if (toPos) {
                ReportError("Duplicate 'TO' clause in FOR statement.");
                return false;
            }
            // TO is recorded at its own token, while STEP is recorded at the position after its
            // token.
            toPos = m_Reg.TextPos - 1;
            if (PeekToken() == tok::EndOfLine) {
                ReportError("Expected expression after 'TO' in FOR statement");
                return false;
            }
            break;
        case tok::Step:
            stepPos = m_Reg.TextPos;
            if (PeekToken() == tok::EndOfLine) {
                ReportError("Expected Expression after STEP clause");
                return false;
            }
            break;
        default:
            break;
        }
    }
    if (!toPos) {
        ReportError("Missing 'TO' clause in FOR statement");
        return false;
    }
    // The run loop counts through the record's loop variable.
    if (!loopVariable) {
        ReportError("Syntax error in FOR statement. Symbol required in assignment");
        return false;
    }
    int nextPos = 0;
    // The search starts on the next line, and each FOR it meets there needs its own NEXT first.
    if (!FindClosing(tok::For, tok::Next, nextPos)) {
        if (!m_StopRequested) ReportErrorAt(start, "Unexpected EOF - FOR without NEXT");
        return false;
    }
    TERP_SYMBOL_TAG block;
    block.SymName = BlockName(kForBlockPrefix, start);
    block.SymKind = tok::For;
    block.SymValue = toPos;
    block.SymText = stepPos ? std::to_string(stepPos) : "0";
    block.SymCount = nextPos;
    block.SymLink = loopVariable;
    if (!AddSymbol(std::move(block))) return false;
    RewindTo(start);
    return !m_StopRequested;
}

// Records a WHILE block: SymValue is the position after WHILE and SymCount the position just past
// the matching WEND. Only the condition's first token is read before the search.
bool TLangEngine::PreWhile() {
    const int start = m_Reg.TextPos;
    GetToken();
    if (m_StopRequested) return false;
    if (m_Reg.Token == tok::EndOfLine) {
        ReportError("Expected expression after WHILE statement");
        return false;
    }
    int wendPos = 0;
    if (!FindClosing(tok::While, tok::Wend, wendPos)) {
        if (!m_StopRequested) ReportErrorAt(start, "Unexpected EOF - WHILE without WEND");
        return false;
    }
    TERP_SYMBOL_TAG block;
    block.SymName = BlockName(kWhileBlockPrefix, start);
    block.SymKind = tok::While;
    block.SymValue = start;
    block.SymCount = wendPos + 1;
    if (!AddSymbol(std::move(block))) return false;
    RewindTo(start);
    return !m_StopRequested;
}

// Records a SWITCH block: SymValue is the position after SWITCH and SymCount the position past the
// matching ENDSWITCH. Every CASE and DEFAULT on the way, including those of nested switches, is
// checked.
bool TLangEngine::PreSwitch() {
    const int start = m_Reg.TextPos;
    GetToken();
    if (m_StopRequested) return false;
    if (m_Reg.Token == tok::EndOfLine) {
        ReportError("Expected expression after SWITCH statement");
        return false;
    }
    int level = 0;
    int endPos = 0;
    while (!endPos) {
        if (!GetToken()) {
            if (!m_StopRequested) ReportErrorAt(start, "Unexpected EOF - SWITCH without ENDSWITCH");
            return false;
        }
        switch (m_Reg.Token) {
        case tok::Switch:
            ++level;
            break;
        case tok::EndSwitch:
            if (level == 0)
                endPos = m_Reg.TextPos;
            else
                --level;
            break;
        case tok::Case: {
            const int first = PeekToken();
            if (first == tok::EndOfLine || first == tok::Comma) {
                ReportError("Expected expression after CASE");
                return false;
            }
            int last = first;
            while (GetToken() && m_Reg.Token != tok::EndOfLine) last = m_Reg.Token;
            if (m_StopRequested) return false;
            // A list may not end in a "," or an operator; a ")" closes its
            // last value: CASE (2), CASE LEN(S), CASE F(1).
            if ((IsTerminator(last) && last != tok::CloseParen) || IsOperator(last)) {
                ReportError("Syntax error in CASE statement");
                return false;
            }
            break;
        }
        case tok::Default:
            if (!IsTerminator(PeekToken())) {
                ReportError("Invalid expression after DEFAULT");
                return false;
            }
            break;
        default:
            break;
        }
    }
    TERP_SYMBOL_TAG block;
    block.SymName = BlockName(kSwitchBlockPrefix, start);
    block.SymKind = tok::Switch;
    block.SymValue = start;
    block.SymCount = endPos;
    if (!AddSymbol(std::move(block))) return false;
    RewindTo(start);
    return !m_StopRequested;
}

// Reads up to and including THEN; reaching the line end or the text end first is an error.
bool TLangEngine::SkipIfCondition() {
    for (;;) {
        const bool produced = GetToken();
        if (m_StopRequested) return false;
        if (m_Reg.Token == tok::Then) return true;
        if (!produced || m_Reg.Token == tok::EndOfLine) {
            ReportError("Malformed IF expression! (Missing THEN?)");
            return false;
        }
    }
}

// Finds where a single-line IF ends. elsePos is the position after its ELSE, and endPos is the
// position of the closing ENDIF token or of the line's CR. An IF after THEN counts as nested, and
// if one is still open at the line end, the scan goes on into later lines. "IF A THEN IF B THEN
// X=1 ENDIF" ends at that ENDIF, which closes the inner IF and leaves none open.
bool TLangEngine::ScanSingleLineIf(int start, int& elsePos, int& endPos) {
    int nested = 0;  // IFs opened inside the statement that no ENDIF closed yet
    for (;;) {
        if (!GetToken()) {
            if (!m_StopRequested) ReportErrorAt(start, "Unexpected EOF - Expected ENDIF/FI for IF block.");
            return false;
        }
        switch (m_Reg.Token) {
        case tok::If:
            if (!SkipIfCondition()) return false;
            ++nested;
            break;
        case tok::Else:
            if (nested > 0) break;
            if (elsePos) {
                ReportError("Multiple ELSE conditions in IF statement");
                return false;
            }
            elsePos = m_Reg.TextPos;
            if (const int next = PeekToken(); next == tok::Then || next == tok::EndOfLine || next == tok::EndIf) {
                ReportError("Ill-formed ELSE clause in single line IF statement!");
                return false;
            }
            break;
        case tok::EndIf: {
            const int endIfPos = m_Reg.TextPos - 1;
            if (PeekToken() != tok::EndOfLine) {
                ReportError("Expected line terminator after ENDIF in single line IF statement");
                return false;
            }
            if (nested > 0) --nested;
            if (nested == 0) {
                endPos = endIfPos;
                return true;
            }
            break;
        }
        case tok::EndOfLine:
            if (nested == 0) {
                // The CR stands two places before the position after the line end.
                endPos = m_Reg.TextPos - 2;
                return true;
            }
            break;
        default:
            break;
        }
    }
}

// Finds the ENDIF of a block IF, whose endPos is the position after it. A nested IF whose line
// ends after THEN raises the level. A nested single-line IF is skipped to its line end, so its
// ELSE and ENDIF are not counted.
bool TLangEngine::ScanBlockIf(int start, int& elsePos, int& endPos) {
    int level = 0;
    for (;;) {
        if (!GetToken()) {
            if (!m_StopRequested) ReportErrorAt(start, "Unexpected EOF - Expected ENDIF/FI for IF block.");
            return false;
        }
        switch (m_Reg.Token) {
        case tok::If:
            if (!SkipIfCondition()) return false;
            if (PeekToken() == tok::EndOfLine)
                ++level;
            else if (!SkipToLineEnd())
                return false;
            break;
        case tok::Else:
            if (level > 0) break;
            if (elsePos) {
                ReportError("Ill-formed ELSE clause in single line IF statement!");
                return false;
            }
            elsePos = m_Reg.TextPos;
            break;
        case tok::EndIf:
            if (level == 0) {
                endPos = m_Reg.TextPos;
                return true;
            }
            --level;
            break;
        default:
            break;
        }
    }
}

// Records an IF block: SymValue holds the ELSE position (0 without ELSE), SymCount the end, and
// SymExtra 1 for a single-line IF. It then rewinds so the structure pass scans the body.
bool TLangEngine::PreIf() {
    const int start = m_Reg.TextPos;
    if (!SkipIfCondition()) return false;
    const int next = PeekToken();
    // A THEN followed directly by ENDIF or ELSE leaves nothing to execute.
    if (next == tok::EndIf || next == tok::Else) {
        ReportError("NULL statement after THEN on single line IF statement.");
        return false;
    }
    const bool singleLine = next != tok::EndOfLine;
    int elsePos = 0;
    int endPos = 0;
    if (singleLine) {
        if (!ScanSingleLineIf(start, elsePos, endPos)) return false;
    } else {
        // The line end after THEN is consumed so the block scan starts on the next line.
        GetToken();
        if (!ScanBlockIf(start, elsePos, endPos)) return false;
    }
    TERP_SYMBOL_TAG block;
    block.SymName = BlockName(kIfBlockPrefix, start);
    block.SymKind = tok::If;
    block.SymValue = elsePos;
    block.SymCount = endPos;
    block.SymExtra = singleLine ? 1 : 0;
    if (!AddSymbol(std::move(block))) return false;
    RewindTo(start);
    return !m_StopRequested;
}

}  // namespace pevox
