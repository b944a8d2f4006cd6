// What a run keeps of its text from the first runs of its statements, by the
// text position where each starts: the tokens scanned, the translated
// statements, the kind of each line, the bodies of blocks, the SWITCH tables,
// the passes of CASE searches, the block records found and the line of every
// position. The engine reads its statements from these forms once it has read
// them from the text; the forms stay valid for as long as the run text and
// the symbols they name stay, whatever jumps the run makes within the text.
#pragma once

#include "Tlangregisters.h"
#include "Tlangsymbols.h"
#include "Tlangtokens.h"
#include "Tlangtranslate.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace pevox {

// The marks of the tables kept by position, beside an index into their
// lists: a position not looked at yet, and one where nothing is kept.
inline constexpr std::int32_t kNotLookedAt = -1;
inline constexpr std::int32_t kNothingKept = -2;
// In the tables of bodies and of translated statements: a position asked for
// once.
inline constexpr std::int32_t kSeenOnce = -4;
// In the table of translated statements: a statement that ran once, as
// kSeenAt less the jumps made before that run. A line runs again only after
// a jump (a rewind, a loop's round, a GOTO, a subroutine), so a statement is
// translated when it is asked for after a later jump, and the several asks of
// one run (the kept line's, the dispatch's) count once.
inline constexpr std::int32_t kSeenAt = -8;
inline constexpr std::uint32_t kJumpMask = 0x3FFFFFFF;
inline bool RanOnce(std::int32_t index) { return index <= kSeenAt; }

// What a scan at a position of the run text found.
struct CachedToken {
    std::int32_t token = tok::None;
    std::int32_t end = 0;      // the text position after the token
    std::int32_t lineEnd = 0;  // the line end the fetch read, as the lexer notes it
    bool codeProduced = false;
    // A string literal's or a word's text: its index in the kept token
    // texts, so that the many tokens without one take no room for it.
    std::int32_t text = -1;
    TERP_SYMBOL_TAG* symbol = nullptr;  // a variable or label reference
    long double number = 0;
};

// What the run loop keeps of a line it has read before, by the line's start:
// an assignment runs from its translated form, a line that starts with a
// statement keyword has that keyword fetched without reading it again.
struct KeptLine {
    enum class Kind : std::uint8_t { NotLookedAt, General, Assignment, Keyword };
    Kind kind = Kind::NotLookedAt;
    std::int32_t token = 0;    // the keyword
    std::int32_t end = 0;      // the text position after it
    std::int32_t lineEnd = 0;  // the line end after its fetch

    // The keyword is the token kept at the line's start.
    void SetKeyword(const CachedToken& keyword) {
        token = keyword.token;
        end = keyword.end;
        lineEnd = keyword.lineEnd;
    }
};

// The body of a block (a loop's, a branch's, a CASE's or a subroutine's) as
// far as its lines were read before: each line runs from what was kept of it,
// without the run loop's dispatch, up to the keyword that closes the body, or
// up to the first line the run loop must read, from which the run loop goes on.
struct BodyLine {
    // General: a line the run loop's own dispatch runs.
    enum class Kind : std::uint8_t { Translated, Statement, General };
    Kind kind = Kind::General;
    TranslatedStatement* translated = nullptr;  // Translated
    KeptLine keyword;                           // Statement: IF, WHILE, FOR, SWITCH or GOSUB
    std::int32_t next = 0;  // where the next line starts once this one has run to its end
    std::int32_t line = 0;  // the line the dispatch finds at the line's first token
    // The line starts with an array cell, whose subscripts the run loop
    // reads before the dispatch steps: only at the start of a body, where
    // the line end before it steps first, does the step come first.
    bool startsWithCell = false;
};
struct Body {
    std::vector<BodyLine> lines;
    bool closed = false;  // the closing keyword's line follows the lines
    KeptLine closer;
    std::int32_t closerLine = 0;  // the line the dispatch finds after its fetch
    bool assignmentsOnly = false;  // closed, and every line an assignment
};

// The search of a SWITCH for its CASE passes over the lines between one CASE,
// DEFAULT or ENDSWITCH and the next. A pass over tokens all read before is
// kept by the position where it starts, as the tokens that leave their mark
// on the registers (the last to set the number, the text and the symbol, in
// text order) and the one it stops at; a later pass from there replays only
// those.
struct CaseLimitJump {
    std::array<std::int32_t, 4> replay{};  // token starts, the stopping token last
    int count = 0;
    int previousToken = 0;
};
// A SWITCH on a number whose CASE items are single numbers finds its CASE in
// a table: for the first CASE the value matches, and last for none, what the
// search leaves. The registers are set as the search would set them by
// replaying the tokens that set them last (a token start) and the test of the
// last CASE tested (the CASE's start).
struct CaseOutcome {
    std::array<std::int32_t, 4> replay{};
    std::array<bool, 4> isTest{};
    std::array<std::int32_t, 4> tokenBefore{};  // the token current before each replayed one
    int count = 0;
    std::int32_t token = 0;  // the state the search ends in
    std::int32_t end = 0;
    std::int32_t tokenStart = 0;
    std::int32_t lineEnd = 0;
    std::int32_t previousToken = 0;
};
struct CaseTable {
    std::vector<double> values;         // the CASE items, in text order
    std::vector<CaseOutcome> outcomes;  // one per value, then one for no match when the table is complete
    bool complete = false;
};
// What a SWITCH keeps between its runs.
struct KeptSwitch {
    // Whether the value's translated form serves: 1 yes, -1 no, 0 not known.
    std::int8_t valueTranslated = 0;
    // How far a search has read from the line after the SWITCH: only what a
    // search has read may be read for the table.
    std::int32_t searchReach = 0;
    // The reach the table was made at, and whether a search that reads
    // further could make it longer.
    std::int32_t tableReach = 0;
    bool tableFinal = false;
    CaseTable table;
};

class KeptForms {
public:
    // Empties every table kept from statements, for a run text of `length`
    // characters (0: none). The line table stays, as it follows the lines,
    // not the text. The tables of bodies, SWITCHes, CASE searches and block
    // records, which only some scripts use, are made by their first use.
    void Reset(int length);

    // --- Tokens ---------------------------------------------------------------
    // Whether the token cache is laid out for a run text of `length` characters.
    bool CoversText(int length) const { return tokenIndex_.size() == static_cast<std::size_t>(length) + 2; }
    // The token scanned at `start` before; null when none is kept. Inline:
    // the evaluator's fetch from the cache is the hot path of every loop.
    const CachedToken* TokenAt(int start) const {
        if (start < 1 || static_cast<std::size_t>(start) + 2 > positions_) return nullptr;
        const std::int32_t index = tokenIndex_[static_cast<std::size_t>(start)];
        return index < 0 ? nullptr : &tokens_[static_cast<std::size_t>(index)];
    }
    // Commits the token kept at `start` to the registers, as its scan leaves them.
    void CommitToken(const CachedToken& token, int start, TRegisters& registers) const {
        registers.CommitToken(token.token, start, token.end, token.lineEnd);
        switch (token.token) {
        case tok::StringLiteral:
        case tok::None:
            registers.TokenText = tokenTexts_[static_cast<std::size_t>(token.text)];
            break;
        case tok::NumberLiteral:
            registers.NumValue = token.number;
            break;
        case tok::SymbolRef:
            registers.CommitReference(token.symbol);
            break;
        default:
            break;
        }
    }
    // Keeps what a scan at `start` found; `text` is the token's text, for a
    // token that has one.
    void KeepToken(int start, CachedToken token, const std::string* text);

    // --- Translated statements ---------------------------------------------
    // The index or the mark of the statement that starts at `position`.
    std::int32_t& TranslatedSlot(int position) { return translatedIndex_[static_cast<std::size_t>(position)]; }
    TranslatedStatement& Translated(std::int32_t index) { return *translated_[static_cast<std::size_t>(index)]; }
    std::int32_t KeepTranslated(std::unique_ptr<TranslatedStatement> statement);
    std::size_t TranslatedCount() const { return translated_.size(); }

    // --- Lines and bodies ----------------------------------------------------
    KeptLine::Kind& LineKind(int position) { return lines_[static_cast<std::size_t>(position)]; }
    // The index or the mark of the body that starts at `position`:
    // kNotLookedAt also where no table is made yet. Inline: every round of a
    // loop asks for its body.
    std::int32_t BodyMark(int position) const {
        return position >= 0 && static_cast<std::size_t>(position) < bodyIndex_.size()
                   ? bodyIndex_[static_cast<std::size_t>(position)]
                   : kNotLookedAt;
    }
    std::int32_t& BodySlot(int position) { return Slot(bodyIndex_, position, kNotLookedAt); }
    const Body& BodyOf(std::int32_t index) const { return bodies_[static_cast<std::size_t>(index)]; }
    std::int32_t KeepBody(Body body);

    // --- SWITCH statements and CASE searches -------------------------------
    // The record of the SWITCH whose keyword ends at `start`, made by the first ask.
    KeptSwitch& SwitchAt(int start);
    // The pass of a CASE search kept from `position`; null when none is.
    const CaseLimitJump* CaseLimitJumpAt(int position) const;
    void KeepCaseLimitJump(int start, const CaseLimitJump& jump);

    // --- Block records ----------------------------------------------------
    // The block record found at `start` (null until one is kept).
    TERP_SYMBOL_TAG*& BlockAt(int start);
    // The block record kept at `start`; null when none is.
    TERP_SYMBOL_TAG* KeptBlockAt(int start) const {
        return static_cast<std::size_t>(start) < blockAt_.size() ? blockAt_[static_cast<std::size_t>(start)] : nullptr;
    }

    // --- Lines of positions --------------------------------------------------
    // The line of every position of the run text, which every dispatch asks
    // for; made on the first look-up after the pre-pass has laid the lines
    // out, and cleared whenever it lays them out anew.
    std::vector<std::int32_t>& LineTable() { return lineOfPosition_; }
    // The line of `position`; 0 when the table does not hold it. Inline:
    // every dispatch asks for it.
    std::int32_t LineOf(int position) const {
        return position >= 1 && static_cast<std::size_t>(position) < lineOfPosition_.size()
                   ? lineOfPosition_[static_cast<std::size_t>(position)]
                   : 0;
    }

private:
    std::int32_t& Slot(std::vector<std::int32_t>& table, int position, std::int32_t empty) {
        if (table.empty()) table.assign(positions_, empty);
        return table[static_cast<std::size_t>(position)];
    }

    std::size_t positions_ = 0;
    std::vector<CachedToken> tokens_;
    std::vector<std::string> tokenTexts_;
    std::vector<std::int32_t> tokenIndex_;
    // Statements translated on their second run (the evaluator reads the
    // first): an assignment line, or the condition after IF or WHILE, or a
    // CASE item.
    std::vector<std::unique_ptr<TranslatedStatement>> translated_;
    std::vector<std::int32_t> translatedIndex_;
    // A kept line's kind; a keyword's token and the positions after it are
    // those of the token kept at the line's start.
    std::vector<KeptLine::Kind> lines_;
    std::deque<Body> bodies_;
    std::vector<std::int32_t> bodyIndex_;
    // By the position after SWITCH.
    std::deque<KeptSwitch> switches_;
    std::vector<std::int32_t> switchIndex_;
    std::vector<CaseLimitJump> caseLimitJumps_;
    std::vector<std::int32_t> caseLimitJumpIndex_;
    std::vector<TERP_SYMBOL_TAG*> blockAt_;
    std::vector<std::int32_t> lineOfPosition_;
};

}  // namespace pevox
