// The run loop and the statements: RunBlock dispatches on the current token,
// the block statements run their bodies through nested RunBlock calls and
// find their limits in the block records of the pre-pass. The loops, the
// SWITCH and the bodies run from their kept lines have files of their own.
#include "Tlangengine.h"
#include "Tlangeval.h"
#include "Tlangnumbers.h"
#include "Tlangprepass.h"

namespace pevox {

namespace {

const char* const kMisplacedThen = "Misplaced THEN/ELSE/ENDIF";
const char* const kNotALabel = "String variable does not reference a LABEL";
const char* const kConditionType = "Type Mismatch in condition";

}  // namespace

// Looks up the record the pre-pass made for the block of `kind` that starts at `start`, under the
// name BlockName builds from `prefix` and that position; a record of another kind counts as not
// found.
TERP_SYMBOL_TAG* TLangEngine::LookUpBlock(std::string_view prefix, int start, int kind) {
    // The record found at a position is kept by position. Only one block
    // starts at a position, and its kind names its prefix.
    TERP_SYMBOL_TAG* block = m_Labels.Find(BlockName(prefix, start));
    if (!block || block->SymKind != kind) return nullptr;
    // When lines are translated, the found record is also kept in the table by its position, but
    // only for a position within the run text and only while the lexer is not tokenising.
    if (m_TranslateLines && start >= 1 && start <= m_RunTextLength && !m_Tokenising) kept_.BlockAt(start) = block;
    return block;
}

// Returns 0 when the run stops, an error is reported or a nested block ends on a keyword its
// caller must handle, and 1 when END ends it; a top-level call primes the first token itself.
int TLangEngine::RunBlock(bool nested, bool fetch) {
    const NestingLevel level(blockNesting_);
    // Running past the depth limit reports an error instead of recursing further; nested blocks
    // and GOSUB bodies both come through here.
    if (blockNesting_ > kMaxBlockNesting) {
        ReportError("Blocks or GOSUB calls nested too deeply");
        return 0;
    }
    if (m_StopRequested) return 0;
    if (!nested) {
        Prime();
        if (m_StopRequested) return 0;
    }
    bool endSeen = false;
    for (;;) {
        // END was dispatched by the previous statement; it ends the block with 1 unless a stop
        // arrived meanwhile.
        if (endSeen) return m_StopRequested ? 0 : 1;
        // A single-line IF sets m_LeaveBlock, so its nested run performs one statement and then
        // returns; the flag is cleared here so the enclosing loop does not leave as well.
        if (nested && m_LeaveBlock) {
            m_LeaveBlock = false;
            return 0;
        }
        if (m_StopRequested) return 0;
        if (m_Reg.Token == tok::EndOfLine) {
            // A line kept in translated form runs whole; KeywordFetched means the kept line
            // already fetched the next keyword, which must be dispatched without another fetch.
            const LineRun kept = RunKeptLine(!fetch);
            if (kept == LineRun::Ran) {
                fetch = true;
                continue;
            }
            if (kept == LineRun::KeywordFetched) fetch = false;
        }
        const int ended = RunStatement(nested, fetch, endSeen);
        if (ended != kBlockGoesOn) return ended;
    }
}

// Performs one statement and returns kBlockGoesOn to keep the loop running; `fetch` tells the next
// call whether the current token is already consumed.
int TLangEngine::RunStatement(bool nested, bool& fetch, bool& endSeen) {
    if (fetch && !GetToken()) return 0;
    StepLine();
    fetch = true;
    switch (m_Reg.Token) {
    case tok::EndOfLine:
        EvalLineEnd();
        m_InSingleLineIf = false;
        m_Reg.ValueType = tok::None;
        // After a line end, `fetch` stays true only when evaluation stopped on another line end;
        // otherwise the token it stopped on is dispatched next.
        if (!RunTranslatedAssignment(m_Reg.TextPos)) EvalExpression(true);
        fetch = m_Reg.Token == tok::EndOfLine;
        break;
    case tok::CloseParen:
    case tok::Separator:
        EvalExpression(true);
        fetch = m_Reg.Token == tok::EndOfLine;
        break;
    case tok::Label:
        SkipToLineEnd();
        EvalExpression(false);
        break;
    case tok::Print:
        EvalExpression(false);
        ExecPrint();
        fetch = false;
        break;
    case tok::Then:
        // In a nested run a closing keyword ends the body and stays current, so the block
        // statement that called it can see which one ended it.
        if (nested) return 0;
        ReportError(kMisplacedThen);
        return 0;
    case tok::EndIf:
    case tok::Else:
        if (m_InSingleLineIf) {
            if (m_Reg.Token == tok::Else) SkipToLineEnd();
            m_InSingleLineIf = false;
            break;
        }
        if (nested) return 0;
        ReportError(kMisplacedThen);
        return 0;
    case tok::If:
    case tok::While:
    case tok::For:
    case tok::Switch:
    case tok::GoSub:
        fetch = RunBlockStatement();
        break;
    case tok::Goto:
        // A nested run returns with GOTO current; the block statement then calls JumpWithinBlock
        // to decide whether the jump stays inside it.
        if (nested) return 1;
        ExecGoto();
        fetch = false;
        break;
    case tok::End:
        endSeen = true;
        break;
    case tok::Wend:
        if (nested) return 0;
        ReportError("Misplaced WEND");
        return 0;
    case tok::Next:
        if (nested) return 0;
        ReportError("NEXT without FOR");
        return 0;
    case tok::Break:
    case tok::Continue:
        if (nested) return 0;
        ReportError("Misplaced CONTINUE or BREAK");
        return 0;
    case tok::Return:
        if (nested) return 0;
        ReportError("Misplaced RETURN");
        return 0;
    case tok::Case:
    case tok::EndSwitch:
    case tok::Default:
        if (nested) return 0;
        ReportError("Misplaced CASE or ENDSELECT");
        return 0;
    default: {
        if (RunTranslatedStatementHere()) break;
        const int position = m_Reg.TextPos;
        const int token = m_Reg.Token;
        EvalExpression(false);
        fetch = m_Reg.Token == tok::EndOfLine || m_Reg.Token == tok::Comma || m_Reg.Token == tok::Semicolon ||
                m_Reg.Token == tok::Separator;
        // A keyword that no statement starts with would be dispatched again
        // and again.
        if (!fetch && !m_StopRequested && m_Reg.TextPos == position && m_Reg.Token == token) {
            // Evaluation left both the position and the token unchanged, so dispatching again
            // would loop without end.
            ReportError("Syntax error");
            return 0;
        }
        break;
    }
    }
    return kBlockGoesOn;
}

// Returns whether the run loop fetches before the next statement: false when the statement left a
// token that must be dispatched, such as the GOTO that a jump out of the block leaves current.
bool TLangEngine::RunBlockStatement() {
    switch (m_Reg.Token) {
    case tok::If:
        Prime();
        // ExecIf returns -1 or -2 when its body ended on a token other than ENDIF or ELSE; that
        // token is dispatched next unless it is THEN or ELSE.
        return !(ExecIf() < 0 && m_Reg.Token != tok::Then && m_Reg.Token != tok::Else);
    case tok::While:
        Prime();
        return ExecWhile() >= 0;
    case tok::For:
        Prime();
        return ExecFor() >= 0;
    case tok::Switch:
        Prime();
        return !(ExecSwitch() < 0 && m_Reg.Token != tok::Case && m_Reg.Token != tok::EndSwitch);
    default:
        ExecGosub();
        return true;
    }
}

void TLangEngine::StepLine() {
    m_CurrentLine = LineAt(m_Reg.TextPos);
    // STOP always reaches StepOrBreak; otherwise only a run that is not in TxRun mode and lies
    // within the run text steps.
    if (m_Reg.Token == tok::Stop || (!m_StopRequested && m_ExecutionMode != TxRun && m_Reg.TextPos <= m_RunTextLength))
        StepOrBreak();
}

// Moves to `position`, skips the rest of its line and primes, so execution resumes at the line
// after the one holding `position`.
void TLangEngine::FinishBlock(int position) {
    RewindTo(position);
    SkipToLineEnd();
    Prime();
}

void TLangEngine::StepOrBreak() {
    // STOP raises the breakpoint event and is consumed by the fetch after it.
    if (m_Reg.Token == tok::Stop) {
        SelectLine();
        m_Events.OnBreakPoint();
        GetToken();
        return;
    }
    // Past the last line there is no line to step on.
    if (m_StopRequested || m_ExecutionMode == TxRun || m_Reg.TextPos > m_RunTextLength) return;
    if (m_AutoSelectStepLine) SelectLine();
    // Several statements on one line step once; stepAgain_ forces one more step on the same line.
    if (m_CurrentLine != lastSteppedLine_ || stepAgain_) m_Events.OnStep(m_CurrentLine);
    lastSteppedLine_ = m_CurrentLine;
    stepAgain_ = false;
}

bool TLangEngine::ReportConditionType() {
    ReportError(kConditionType);
    return false;
}

TERP_SYMBOL_TAG* TLangEngine::ReadJumpTarget() {
    // Cleared so that a symbol from an earlier read is not taken when the target token is no
    // symbol reference.
    m_Reg.CurrentSymbol = nullptr;
    GetToken();
    if (m_StopRequested) return nullptr;
    TERP_SYMBOL_TAG* target = m_Reg.Token == tok::SymbolRef ? m_Reg.CurrentSymbol : nullptr;
    // A string variable names its label by its text, so a label is found by that text.
    if (target && IsStringKind(target->SymKind)) {
        // The label is named by the text; block records share the list, so
        // only a label record counts.
        TERP_SYMBOL_TAG* named = FindLabel(m_Reg.TokenText.str());
        if (named && named->SymKind == tok::Label) return named;
        ReportError(kNotALabel);
        return nullptr;
    }
    if (target && target->SymKind == tok::Label) return target;
    ReportError("GOTO/GOSUB does not reference a valid LABEL");
    return nullptr;
}

void TLangEngine::ExecGoto() {
    const TERP_SYMBOL_TAG* label = ReadJumpTarget();
    if (!label) return;
    FinishBlock(RecordedPosition(label->SymValue));
    StepAgainAfterJump();
}

// For a target strictly between `start` and `end` the run resumes after the label's line; e.g.
// with start 100 and end 200, a label at 150 is inside and one at 100, 200 or 250 is outside.
TLangEngine::BlockJump TLangEngine::JumpWithinBlock(int start, int end) {
    const int gotoPosition = m_Reg.TextPos - 1;
    const TERP_SYMBOL_TAG* label = ReadJumpTarget();
    if (!label) return BlockJump::Failed;
    const int target = RecordedPosition(label->SymValue);
    if (target > start && target < end) {
        FinishBlock(target);
        StepAgainAfterJump();
        return m_StopRequested ? BlockJump::Failed : BlockJump::Inside;
    }
    // Outside the block, the text rewinds to just before the end of the GOTO and fetches, leaving
    // the jump current for the callers above to perform.
    RewindTo(gotoPosition);
    GetToken();
    return BlockJump::Outside;
}

// Returns 0 on stop or failure, 1 on END, -2 for a jump out of the block, and no value when the
// body ended on another token, which the caller inspects.
std::optional<int> TLangEngine::RunBlockBody(int start, int end) {
    for (;;) {
        RunBody();
        if (m_StopRequested) return 0;
        if (m_Reg.Token == tok::End) return 1;
        if (m_Reg.Token != tok::Goto) return std::nullopt;
        switch (JumpWithinBlock(start, end)) {
        case BlockJump::Inside: continue;
        case BlockJump::Outside: return -2;
        case BlockJump::Failed: return 0;
        }
    }
}

int TLangEngine::ExecIf() {
    const int start = m_Reg.TextPos;
    TERP_SYMBOL_TAG* block = FindBlock(kIfBlockPrefix, start, tok::If);
    if (!block) {
        ReportError("Blew it retrieving __IF@_ information structure.");
        return 0;
    }
    // A block record holds the IF's single-line mark in SymExtra, its ELSE position in SymValue (0
    // for none) and its end in SymCount.
    const bool singleLine = block->SymExtra == 1;
    m_LeaveBlock = singleLine;
    m_InSingleLineIf = singleLine;
    m_Reg.NumValue = 1;
    m_Reg.ValueType = tok::None;
    if (!RunTranslatedCondition(start, tok::Then)) {
        // Evaluation runs step by step until THEN; reaching a line end first means THEN is
        // missing.
        do {
            if (!EvalStep(!IsOperator())) return 0;
            if (m_Reg.Token == tok::EndOfLine) {
                ReportError("Malformed IF expression! (Missing THEN?)");
                return 0;
            }
        } while (m_Reg.Token != tok::Then);
    } else if (m_StopRequested) {
        return 0;  // a host called in the condition stopped the run
    }
    if (!CheckNumericCondition()) return 0;
    const int end = block->SymCount;
    // A nonzero condition fetches past THEN into the first branch; a false one with no ELSE
    // resumes after the block's end and returns 1.
    if (m_Reg.NumValue != 0) {
        GetToken();
    } else if (block->SymValue == 0) {
        FinishBlock(end);
        m_LeaveBlock = false;
        m_InSingleLineIf = false;
        return 1;
    } else {
        // A false condition with an ELSE runs from the ELSE's recorded position.
        RewindTo(RecordedPosition(block->SymValue));
        GetToken();
    }
    for (;;) {
        RunBody();
        // A single-line IF's branch statement is read after the run loop has
        // left the block; an assignment there runs from its translated form
        // as the run loop runs one that starts a statement, and a host call
        // from its translated form up to its ")".
        if (singleLine && !m_StopRequested && !RunTranslatedStatementHere() && !RunTranslatedBranchCall())
            EvalExpression(false);
        if (m_StopRequested) return 1;
        // Either branch ends at ENDIF or ELSE; any other token returns -1 with that token current.
        if (m_Reg.Token == tok::EndIf || m_Reg.Token == tok::Else) break;
        if (m_Reg.Token != tok::Goto) return -1;
        switch (JumpWithinBlock(start, end)) {
        case BlockJump::Inside: continue;
        case BlockJump::Outside: return -2;
        case BlockJump::Failed: return 0;
        }
    }
    FinishBlock(end);
    m_InSingleLineIf = false;
    return 1;
}

void TLangEngine::ExecGosub() {
    // The position after GOSUB; RETURN resumes after the line holding it, so the rest of the GOSUB
    // line is not run.
    const int returnPosition = m_Reg.TextPos;
    const TERP_SYMBOL_TAG* label = ReadJumpTarget();
    if (!label) return;
    RewindTo(RecordedPosition(label->SymValue));
    // The subroutine's body starts after its label's line end, which the run
    // loop would fetch first.
    const CachedToken* labelLineEnd =
        !m_LeaveBlock && !m_StopRequested && blockNesting_ < kMaxBlockNesting && TokenCacheUsable()
            ? kept_.TokenAt(m_Reg.TextPos)
            : nullptr;
    // When the token after the label is a kept line end, the body runs directly from the line
    // after it; otherwise a nested RunBlock runs it, which also reports the depth error at the
    // nesting limit.
    if (labelLineEnd && labelLineEnd->token == tok::EndOfLine) {
        GetToken();
        RunBody();
    } else {
        RunBlock(true, true);
    }
    // END or a stop ends the run without a RETURN.
    if (m_StopRequested || m_Reg.Token == tok::End) return;
    if (m_Reg.Token != tok::Return) {
        if (GetToken())
            ReportError("Unhandled token returned from Parser in GOSUB subroutine!");
        else
            ReportError("Unexpected EOF looking for RETURN");
        return;
    }
    FinishBlock(returnPosition);
}

// Scans the rest of the statement and restores the token state; a final semicolon suppresses the
// newline, e.g. PRINT "a"; gives false, while PRINT "a" and an empty PRINT give true.
bool TLangEngine::PrintEndsWithNewline() {
    const TokenState saved = SaveTokenState();
    int last = tok::None;
    while (FetchSkipping() && m_Reg.Token != tok::EndOfLine && m_Reg.Token != tok::EndIf && m_Reg.Token != tok::Else)
        last = m_Reg.Token;
    RestoreTokenState(saved);
    return last != tok::Semicolon;
}

void TLangEngine::ExecPrint() {
    const bool newline = PrintEndsWithNewline();
    std::string line;
    m_Reg.Token = tok::Comma;
    EvalExpression(false);
    m_Reg.Flags.AfterSeparator = false;
    for (;;) {
        m_Reg.ValueType = tok::None;
        m_Reg.Token = tok::EndOfLine;
        // AND, OR, ")" and a separator continue the item's expression instead of ending it.
        do {
            if (!EvalStep(!IsOperator())) return;
        } while (!IsTerminator() || m_Reg.Token == tok::And || m_Reg.Token == tok::CloseParen || m_Reg.Token == tok::Or ||
                 m_Reg.Token == tok::Separator);
        switch (m_Reg.ValueType) {
        case tok::StringLiteral:
            line += m_Reg.TokenText;
            break;
        case tok::NumberLiteral:
            line += FormatNumber(m_Reg.NumValue);
            break;
        case tok::SymbolRef:
            line += m_Reg.CurrentSymbol && IsStringKind(m_Reg.CurrentSymbol->SymKind) ? m_Reg.TokenText : FormatNumber(m_Reg.NumValue);
            break;
        default:
            break;
        }
        if (m_Reg.Token == tok::EndOfLine || m_Reg.Token == tok::EndIf || m_Reg.Token == tok::Else) break;
        // A comma adds a tab between items; a semicolon adds nothing.
        if (m_Reg.Token == tok::Comma) {
            line += '\t';
        } else if (m_Reg.Token != tok::Semicolon) {
            ReportError("Misplaced statement");
            return;
        }
    }
    // An empty PRINT that ends its line hands the host a single space instead of an empty string.
    if (line.empty() && newline) line += ' ';
    m_PrintLine = line;
    m_Events.OnPrint(m_PrintLine, newline);
    // An ELSE or ENDIF that ended the statement stays current: it ends the
    // branch of a single-line IF.
    if (m_Reg.Token == tok::EndOfLine) Prime();
}

}  // namespace pevox
