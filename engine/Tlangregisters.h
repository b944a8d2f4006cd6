// The evaluator's registers: the current token and where it lies, and the
// value read or made last. The lexer, the evaluator and the run loop leave
// their results here, and so does every form kept of a statement that runs
// in the evaluator's place: each commits what it has through the same few
// members, so that a kept form leaves the registers as the evaluator would.
#pragma once

#include "Tlangregister.h"
#include "Tlangsymbols.h"
#include "Tlangtokens.h"

#include <cstdint>
#include <string>
#include <utility>

namespace pevox {

struct EvalFlags {
    bool Assignable = false;
    bool AfterSeparator = false;
};

struct TRegisters {
    // The current token and where it lies.
    std::int32_t Token = tok::None;
    std::int32_t TextPos = 1;     // the text position after it
    std::int32_t TokenStart = 1;  // where its scan began
    std::int32_t LineEnd = 0;     // CR of the line end the last fetch read; 0 when it read none
    std::int32_t PreviousToken = tok::None;  // the token current when the last fetch began

    // The value read or made last.
    long double NumValue = 0;
    TextRegister TokenText;
    TERP_SYMBOL_TAG* CurrentSymbol = nullptr;
    std::int32_t ValueType = tok::None;  // the kind of the value an operand set; None before one
    std::int32_t SavedToken = tok::None;  // the kind of the last item read
    std::int32_t EvalWork = 0;            // the precedence of the last operator applied
    EvalFlags Flags;

    // The current token becomes `token`, read from `start` up to `end`, the
    // fetch having read the line end at `lineEnd` (0 for none).
    void CommitToken(std::int32_t token, std::int32_t start, std::int32_t end, std::int32_t lineEnd) {
        Token = token;
        TokenStart = start;
        TextPos = end;
        LineEnd = lineEnd;
    }
    // The next fetch reads at `position`, with `tokenBefore` current, as
    // when the token before it was read there.
    void PlaceBefore(std::int32_t tokenBefore, std::int32_t position) {
        Token = tokenBefore;
        TextPos = position;
    }
    // The registers that hold the value read last.
    struct Value {
        std::string text;
        long double number = 0;
        TERP_SYMBOL_TAG* symbol = nullptr;
    };
    Value ValueRead() const { return {TokenText.str(), NumValue, CurrentSymbol}; }
    void CommitValue(Value value) {
        TokenText = std::move(value.text);
        NumValue = value.number;
        CurrentSymbol = value.symbol;
    }
    // A reference to `symbol`, with the value a variable holds loaded.
    void CommitReference(TERP_SYMBOL_TAG* symbol) {
        CurrentSymbol = symbol;
        if (symbol->SymKind == tok::NumberDecl)
            NumValue = symbol->SymValue;
        else if (symbol->SymKind == tok::StringDecl)
            TokenText = symbol->SymText;
    }
    // A literal that stands as the current token.
    void CommitNumberLiteral(long double number) {
        Token = tok::NumberLiteral;
        NumValue = number;
    }
    void CommitTextLiteral(std::string text) {
        Token = tok::StringLiteral;
        TokenText = std::move(text);
    }
    // The kind of the value evaluated, as both of its registers note it;
    // tok::None before an expression is read.
    void CommitKind(std::int32_t kind) {
        ValueType = kind;
        SavedToken = kind;
    }
    // The flags a statement's start leaves: the next item may be assigned to.
    void CommitStatementStart() {
        Flags.Assignable = true;
        Flags.AfterSeparator = false;
    }
};

}  // namespace pevox
