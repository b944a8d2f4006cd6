/*
 * Evaluates a call to one of the script language's built-in functions and leaves its result in the
 * engine's value registers. EvalBuiltin builds a BuiltinCall on the current token. Its Run checks
 * for the opening parenthesis, clears the registers and picks a handler from the function's
 * argument class. Handlers read each argument through the engine's expression evaluator and copy
 * it into an Argument before the next read overwrites the registers. They then check the argument
 * count and kinds, and commit a number or text literal. Every error goes through ReportError,
 * which sets the stop flag, so each handler checks Stopped after every read and returns at once to
 * let the evaluator unwind.
 */
#include "Tlangbuiltins.h"

#include "Tlangdatetime.h"
#include "Tlangengine.h"
#include "Tlangfiles.h"
#include "Tlangmaths.h"
#include "Tlangnumbers.h"
#include "Tlangstrings.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace pevox {

namespace {

// The messages of the calling mechanism.
constexpr std::string_view kNeedsParentheses = "Function call requires parentheses.";
constexpr std::string_view kNoParameters = "No parameters required for Function";
constexpr std::string_view kTooMany = "Too many parameters in call to function.";
constexpr std::string_view kStringExpected = "String expected in call to function.";
constexpr std::string_view kNumericExpected = "Numeric expected in call to function.";
// Used when the argument is not numeric; kBadFileIndex is used when it does not fit a 32-bit index
// or no file is open at that index.
constexpr std::string_view kFileIndexExpected = "File Index expected in call to function.";
constexpr std::string_view kBadFileIndex = "Bad File Index in call to function.";
constexpr std::string_view kDateRange = "Date value out of range in call to function.";

// How the call reads its first argument.
enum class ArgumentClass { OneString, OneNumber, FileIndex, None, Array, Several };

// The class decides which handler Run calls. Any code not listed falls to Several, whose own
// switch returns without committing a result for codes it does not handle.
ArgumentClass ClassOf(int function) {
    switch (function) {
    case fn::Asc: case fn::Len: case fn::Val: case fn::Trim: case fn::LTrim: case fn::RTrim: case fn::LCase:
    case fn::UCase: case fn::StringToDate: case fn::FileLen: case fn::Kill: case fn::MkDir: case fn::ChDir:
    case fn::FileExists: case fn::RmDir:
        return ArgumentClass::OneString;
    case fn::Chr: case fn::Str: case fn::Sqr: case fn::Sin: case fn::Cos: case fn::Tan: case fn::Atn:
    case fn::ASin: case fn::Hex: case fn::ACos: case fn::Abs: case fn::Sgn: case fn::Int: case fn::Exp:
    case fn::Exp2: case fn::Exp10: case fn::Log: case fn::Log2: case fn::Log10: case fn::DateString:
    case fn::TimeString: case fn::DateTimeString:
        return ArgumentClass::OneNumber;
    case fn::FGetc: case fn::FEof: case fn::FGets: case fn::FClose: case fn::FTell:
        return ArgumentClass::FileIndex;
    case fn::FCloseAll: case fn::Cwd: case fn::FindNext: case fn::Beep: case fn::Now: case fn::Timer:
        return ArgumentClass::None;
    case fn::Erase:
        return ArgumentClass::Array;
    default:
        return ArgumentClass::Several;
    }
}

// One argument as it was read: its kind decided, its value kept before the
// next argument overwrites the registers.
struct Argument {
    // IsString and IsNumber are set by two separate engine tests on the value type, and each
    // handler checks only the one it needs.
    bool IsString = false;
    bool IsNumber = false;
    // Copied for every argument, so for a text argument it is whatever number the register held.
    long double Number = 0;
    std::string Text;
};

// The call of one built-in. Every check reports through ReportError and
// returns; the stop flag then unwinds the evaluator.
class BuiltinCall {
public:
    // The function code is captured here because reading arguments moves m_Reg.Token on. The
    // object must therefore be built while the token still holds the function's code.
    explicit BuiltinCall(TLangEngine& engine) : e_(engine), function_(engine.m_Reg.Token) {}

    void Run() {
        // The parenthesis is read as a raw character rather than as a token, so blanks between the
        // name and "(" are allowed.
        if (NextCharacter() != '(') return Fail(kNeedsParentheses);
        // Argument reading starts from empty text, a zero number and no saved token.
        e_.m_Reg.TokenText.clear();
        e_.m_Reg.NumValue = 0;
        e_.m_Reg.SavedToken = tok::None;
        switch (ClassOf(function_)) {
        case ArgumentClass::OneString: return OneString();
        case ArgumentClass::OneNumber: return OneNumber();
        case ArgumentClass::FileIndex: return FileIndexFunction();
        case ArgumentClass::None: return NoArguments();
        case ArgumentClass::Array: return Erase();
        case ArgumentClass::Several: return Several();
        }
    }

private:
    // --- Reading arguments ---------------------------------------------------

    // The next character of the run text; blanks before it do not count.
    int NextCharacter() {
        // Only spaces and tabs are skipped; a line end or any other character is returned as it
        // is.
        int c;
        do c = e_.GetChar();
        while (c == ' ' || c == '\t');
        return c;
    }

    bool Stopped() const { return e_.m_StopRequested; }
    // A line end counts as the end of the list, so the count checks in the handlers accept a call
    // whose ")" is missing at the end of a line.
    bool AtListEnd() const { return e_.m_Reg.Token == tok::CloseParen || e_.m_Reg.Token == tok::EndOfLine; }
    bool AtComma() const { return e_.m_Reg.Token == tok::Comma; }

    Argument Taken() const {
        Argument argument;
        argument.IsString = !e_.IsNonStringValue(e_.m_Reg.ValueType);
        argument.IsNumber = !e_.IsNonNumericValue(e_.m_Reg.ValueType);
        argument.Number = e_.m_Reg.NumValue;
        // Only a text argument's text is read; a number's would be a copy of
        // whatever text the register held last.
        if (argument.IsString) argument.Text = e_.m_Reg.TokenText;
        return argument;
    }

    // The first argument, up to the terminator that ends it; a complete
    // parenthesis there counts as the closing one.
    Argument ReadFirst() {
        e_.m_Reg.CommitKind(tok::None);
        e_.EvalSubExpression(true);
        // EvalSubExpression may stop on a Separator; turning it into CloseParen lets AtListEnd
        // treat the list as closed.
        if (e_.m_Reg.Token == tok::Separator) e_.m_Reg.Token = tok::CloseParen;
        return Taken();
    }

    // A further argument, after the "," that is the current token, up to ")",
    // "," or the line end.
    Argument ReadNext() {
        e_.m_Reg.CommitKind(tok::None);
        e_.m_Reg.TokenText.clear();
        e_.m_Reg.NumValue = 0;
        // fetch is false when the current token is an operator or "(", which already begins the
        // argument, and true otherwise, such as when the current token is the comma.
        bool fetch = !(e_.IsOperator() || e_.m_Reg.Token == tok::OpenParen);
        do {
            // Position and token are kept so that a pass of the evaluator that consumes nothing
            // can be detected and the loop cannot spin.
            const int before = e_.m_Reg.TextPos;
            const int token = e_.m_Reg.Token;
            e_.EvalExpression(fetch);
            // After a Separator the next pass fetches a fresh token before evaluating.
            fetch = e_.m_Reg.Token == tok::Separator;
            // A token the evaluator leaves where it stands (THEN, TO, ...)
            // ends the argument; the caller's checks report it.
            if (e_.m_Reg.TextPos == before && e_.m_Reg.Token == token) break;
        } while (!Stopped() && !AtListEnd() && !AtComma());
        return Taken();
    }

    // --- Results -------------------------------------------------------------

    void Fail(std::string_view message) { e_.ReportError(std::string(message)); }

    void Number(long double value) {
        e_.m_Reg.CommitNumberLiteral(value);
    }

    void Text(std::string text) {
        e_.m_Reg.CommitTextLiteral(std::move(text));
    }

    void MathResult(const NumberResult& result) {
        // A failing result reports its own error text, and nothing is committed.
        if (!result.Ok()) return Fail(result.Error);
        Number(result.Value);
    }

    // A number computed for a variable, which holds a double.
    void StoredNumber(double value) {
        // The negated comparison also catches NaN, since any comparison with NaN is false. For
        // example 1e308 + 1e308 gives infinity and fails here with msg::Overflow.
        if (!(std::fabs(value) <= DBL_MAX)) return Fail(msg::Overflow);
        Number(value);
    }

    void DateText(const std::optional<std::string>& text) {
        // An empty result means the date value could not be converted, and it is reported as out
        // of range.
        if (!text) return Fail(kDateRange);
        Text(*text);
    }

    // --- One string ------------------------------------------------------------

    void OneString() {
        // The checks run in a fixed order: stop, then argument count, then kind. An extra argument
        // is reported before a wrong kind.
        const Argument s = ReadFirst();
        if (Stopped()) return;
        if (!AtListEnd()) return Fail(kTooMany);
        if (!s.IsString) return Fail(kStringExpected);
        switch (function_) {
        case fn::Asc: return Number(AscCode(s.Text));
        // std::string::size counts bytes, so LEN of multi-byte text is its byte length.
        case fn::Len: return Number(static_cast<long double>(s.Text.size()));
        case fn::Val: return Number(ValNumber(s.Text));
        case fn::Trim: return Text(platform::Trim(s.Text));
        case fn::LTrim: return Text(TrimLeftText(s.Text));
        case fn::RTrim: return Text(TrimRightText(s.Text));
        case fn::LCase: return Text(platform::LowerCase(s.Text));
        case fn::UCase: return Text(platform::UpperCase(s.Text));
        case fn::StringToDate: {
            const std::optional<double> day = ParseDateTime(s.Text);
            // No result is committed on failure; the error stops the run.
            if (!day) return Fail("Failed to convert string to date");
            return Number(*day);
        }
        case fn::FileLen: return Number(static_cast<long double>(ScriptFileLength(s.Text)));
        case fn::Kill: return Flag(platform::DeleteFile(s.Text));
        case fn::MkDir:
            // The result of ForceDirectories is not used. The flag is whether the folder exists
            // afterwards, so a folder that already existed also gives 1.
            platform::ForceDirectories(s.Text);
            return Flag(platform::DirectoryExists(s.Text));
        case fn::ChDir: return Flag(platform::SetCurrentDir(s.Text));
        case fn::FileExists: return Flag(platform::FileExists(s.Text));
        case fn::RmDir: return Flag(RemoveScriptFolder(s.Text));
        default: return;
        }
    }

    // Commits 1 for success and 0 for failure, so file and folder operations hand scripts a
    // numeric truth value.
    void Flag(bool done) { Number(done ? 1 : 0); }

    // --- One number ------------------------------------------------------------

    void OneNumber() {
        const Argument n = ReadFirst();
        if (Stopped()) return;
        if (!AtListEnd()) return Fail(kTooMany);
        if (!n.IsNumber) return Fail(kNumericExpected);
        // Every code that MathFunctionOf maps is handled here and never reaches the switch below.
        if (const std::optional<MathFunction> math = MathFunctionOf(function_))
            return MathResult(ApplyMath(*math, n.Number));
        switch (function_) {
        case fn::Str: return Text(FormatGeneral(n.Number));
        case fn::Chr:
        case fn::Hex: {
            // CHR and HEX truncate the number to a 64-bit integer; a value that cannot be
            // represented is reported as msg::IntegerRange.
            const std::optional<std::int64_t> code = TruncToInt64(n.Number);
            if (!code) return Fail(msg::IntegerRange);
            return Text(function_ == fn::Chr ? ChrText(*code) : HexText(*code));
        }
        // The long double argument is narrowed to double for the date helpers.
        case fn::DateString: return DateText(ShortDateText(static_cast<double>(n.Number)));
        case fn::TimeString: return DateText(LongTimeText(static_cast<double>(n.Number)));
        case fn::DateTimeString: return DateText(DateTimeText(static_cast<double>(n.Number)));
        default: return;
        }
    }

    // --- One file index --------------------------------------------------------

    void FileIndexFunction() {
        const Argument n = ReadFirst();
        if (Stopped()) return;
        if (!AtListEnd()) return Fail(kTooMany);
        if (!n.IsNumber) return Fail(kFileIndexExpected);
        // An index that does not fit 32 bits gives no value here, and the outcome then depends on
        // the function.
        const std::optional<std::int32_t> index = TruncToInt32(n.Number);
        // FCLOSE never reports a bad index. It commits 0 when the index does not fit or the close
        // fails, and 1 when the close succeeds.
        if (function_ == fn::FClose) return Flag(index && e_.m_Files.CloseScriptFile(*index));
        // Every other file-index function requires a file open at the index before it touches the
        // table.
        if (!index || !e_.m_Files.IsFileIndexInUse(*index)) return Fail(kBadFileIndex);
        ScriptFileTable& files = e_.m_Files;
        switch (function_) {
        case fn::FGetc: return Number(files.ScriptFileGetChar(*index));
        case fn::FEof: return Number(files.ScriptFileAtEnd(*index));
        case fn::FGets: return Text(files.ScriptFileGetLine(*index));
        case fn::FTell: return Number(static_cast<long double>(files.ScriptFileTell(*index)));
        default: return;
        }
    }

    // --- No arguments ----------------------------------------------------------

    void NoArguments() {
        // The next non-blank character must be ")", so any argument, even an empty expression
        // other than blanks, is rejected.
        if (NextCharacter() != ')') return Fail(kNoParameters);
        switch (function_) {
        case fn::FCloseAll:
            e_.m_Files.CloseAll();
            // FCLOSEALL always commits 1, whatever the files held.
            return Number(1);
        case fn::Cwd: return Text(platform::GetCurrentDir());
        case fn::FindNext: return Text(e_.m_FileSearch.FindNext());
        case fn::Beep:
            e_.m_Events.OnBeep();
            // BEEP raises the host's beep event and commits 0.
            return Number(0);
        case fn::Now: return Number(NowDayNumber());
        case fn::Timer: return Number(TimerSeconds());
        default: return;
        }
    }

    // --- ERASE -------------------------------------------------------------------

    void Erase() {
        // Cleared so that only a symbol found by the GetToken below can be taken as the array.
        e_.m_Reg.CurrentSymbol = nullptr;
        e_.GetToken();
        if (Stopped()) return;
        // The token must be a symbol reference whose symbol is a string or numeric array; anything
        // else is reported.
        TERP_SYMBOL_TAG* array = e_.m_Reg.Token == tok::SymbolRef ? e_.m_Reg.CurrentSymbol : nullptr;
        if (!array || (array->SymKind != tok::StringArray && array->SymKind != tok::NumericArray))
            return Fail("Array Identifier expected in call to ERASE()");
        // After the array name a raw ")" or newline must follow, so ERASE takes exactly one
        // argument.
        const int next = NextCharacter();
        if (next != ')' && next != '\n') return Fail("Too many parameters in call to ERASE()");
        // The cells are cleared first, then the symbol's extra field, number and text are reset.
        e_.ClearCells(*array);
        array->SymExtra = 0;
        array->SymValue = 0;
        array->SymText.clear();
        // The committed result matches the array's kind: empty text for a string array, 0 for a
        // numeric one.
        if (array->SymKind == tok::StringArray) return Text(std::string());
        Number(0);
    }

    // --- Several arguments -------------------------------------------------------

    void Several() {
        const Argument first = ReadFirst();
        if (Stopped()) return;
        switch (function_) {
        case fn::Left: return Left(first);
        case fn::Right: return Right(first);
        case fn::Mid: return Mid(first);
        // The kind of the first argument picks the INSTR form: text gives (text, wanted[, exact]),
        // a number gives (start, text, wanted[, exact]).
        case fn::Instr: return first.IsString ? InstrOfText(first) : InstrFromStart(first);
        case fn::DateAdd:
        case fn::DateSub: return DateArithmetic(first);
        case fn::FormatDateTime: return FormatDate(first);
        case fn::FOpen: return FOpen(first);
        case fn::FPuts: return FPuts(first);
        case fn::FPutc: return FPutc(first);
        case fn::FSeek: return FSeek(first);
        case fn::FindFirst: return FindFirst(first);
        case fn::Name: return Rename(first);
        default: return;
        }
    }

    // An empty result is reported as msg::IntegerRange here, so callers only return when it is
    // empty.
    std::optional<std::int64_t> Count(long double value) {
        const std::optional<std::int64_t> count = SaturatingCount(value);
        if (!count) Fail(msg::IntegerRange);
        return count;
    }

    void Left(const Argument& s) {
        static constexpr std::string_view kOffset = "Numeric offset expected in call to LEFT()";
        // A missing comma is checked before the first argument's kind, so LEFT with one argument
        // reports the offset message even when that argument is not text.
        if (!AtComma()) return Fail(kOffset);
        if (!s.IsString) return Fail("String expected in call to LEFT()");
        const Argument n = ReadNext();
        if (Stopped()) return;
        if (!n.IsNumber) return Fail(kOffset);
        if (!AtListEnd()) return Fail("Too many parameters in call to LEFT()");
        // Nothing is committed when Count fails, because Count has already reported the error.
        if (const std::optional<std::int64_t> count = Count(n.Number)) Text(LeftText(s.Text, *count));
    }

    void Right(const Argument& s) {
        if (!AtComma()) return Fail("Too few Parameters in call to RIGHT()");
        if (!s.IsString) return Fail("String expected in call to RIGHT()");
        const Argument n = ReadNext();
        if (Stopped()) return;
        if (!n.IsNumber) return Fail("Numeric offset expected in call to RIGHT()");
        if (!AtListEnd()) return Fail("Too many parameters in call to RIGHT()");
        if (const std::optional<std::int64_t> count = Count(n.Number)) Text(RightText(s.Text, *count));
    }

    void Mid(const Argument& s) {
        if (!AtComma()) return Fail("Too few Parameters in call to MID()");
        if (!s.IsString) return Fail("String expected in call to MID()");
        const Argument start = ReadNext();
        if (Stopped()) return;
        if (!start.IsNumber) return Fail("Numeric start position expected in call to MID()");
        // After the start position only "," or the list end may follow; a comma means a length
        // argument comes next.
        if (!AtListEnd() && !AtComma()) return Fail("Badly formed statement! - MID()");
        // An empty length is passed on to MidText as empty when no third argument was given.
        std::optional<std::int64_t> length;
        if (AtComma()) {
            const Argument count = ReadNext();
            if (Stopped()) return;
            if (!count.IsNumber) return Fail("Expected numeric length specifier in call to MID()");
            length = Count(count.Number);
            // Count has already reported the error when it returns empty.
            if (!length) return;
        }
        if (!AtListEnd()) return Fail("Too many Parameters in call to MID()");
        // The start position is converted last, after every argument has been read and checked.
        if (const std::optional<std::int64_t> from = Count(start.Number)) Text(MidText(s.Text, *from, length));
    }

    // The optional last argument of INSTR: any number but 0 compares exactly.
    std::optional<bool> InstrExact() {
        // Without a fourth argument the comparison is not exact. With one, 0 gives false and any
        // other number gives true, including 0.5.
        if (!AtComma()) return false;
        const Argument exact = ReadNext();
        // An empty result tells the caller that an error was reported or the run stopped, so the
        // caller must return.
        if (Stopped()) return std::nullopt;
        if (!exact.IsNumber) {
            Fail("Numeric expression expected in call to INSTR()");
            return std::nullopt;
        }
        return exact.Number != 0;
    }

    void InstrOfText(const Argument& text) {
        static constexpr std::string_view kTooFew = "Too few Parameters in call to INSTR()";
        if (!AtComma()) return Fail(kTooFew);
        const Argument wanted = ReadNext();
        if (Stopped()) return;
        if (!wanted.IsString) return Fail("Expected string in call to INSTR()");
        const std::optional<bool> exact = InstrExact();
        if (!exact) return;
        if (!AtListEnd()) return Fail("Too many Parameters in call to INSTR()");
        Number(static_cast<long double>(InstrPosition(text.Text, wanted.Text, *exact)));
    }

    void InstrFromStart(const Argument& start) {
        static constexpr std::string_view kTooFew = "Too few Parameters in call to INSTR()";
        if (!start.IsNumber) return Fail("Expected string in call to INSTR()");
        // Start positions below 1 are rejected: 0.5 gives -0.5 and fails, while 1 gives 0 and
        // passes.
        if (start.Number - 1 < 0) return Fail("Invalid Start position in call to Instr()");
        if (!AtComma()) return Fail(kTooFew);
        const Argument text = ReadNext();
        if (Stopped()) return;
        if (!text.IsString) return Fail("Expected string in call to INSTR()");
        if (!AtComma()) return Fail(kTooFew);
        const Argument wanted = ReadNext();
        if (Stopped()) return;
        if (!wanted.IsString) return Fail("Expected second string in call to INSTR()");
        const std::optional<bool> exact = InstrExact();
        if (!exact) return;
        if (!AtListEnd()) return Fail("Too many parameters in call to INSTR()");
        // The start position is converted only after all the strings have been read.
        const std::optional<std::int64_t> from = Count(start.Number);
        if (from) Number(static_cast<long double>(InstrPosition(text.Text, wanted.Text, *exact, *from)));
    }

    void DateArithmetic(const Argument& day) {
        static constexpr std::string_view kTooFew = "Too few parameters in function call";
        static constexpr std::string_view kUnit = "Expected D,H,M or S in call to DateAdd/DateSub";
        if (!AtComma()) return Fail(kTooFew);
        // The comma is checked before the date's kind, so a lone argument reports too few
        // parameters.
        if (!day.IsNumber) return Fail("Expected Date Value");
        const Argument unit = ReadNext();
        if (Stopped()) return;
        if (!AtComma()) return Fail(kTooFew);
        if (!unit.IsString) return Fail("Expected string in call to DateAdd/DateSub");
        // A blank unit is rejected before the amount is read; an unknown non-blank unit is
        // rejected later by DateUnitSize.
        if (platform::Trim(unit.Text).empty()) return Fail(kUnit);
        const Argument amount = ReadNext();
        if (Stopped()) return;
        if (!AtListEnd()) return Fail("Too many Parameters in call to DateAdd/DateSub");
        if (!amount.IsNumber) return Fail("Expected numeric amount in call to DateAdd/DateSub");
        const std::optional<double> size = DateUnitSize(unit.Text);
        if (!size) return Fail(kUnit);
        const double d = static_cast<double>(day.Number);
        // The step is the amount times the unit's size in days. For example, day 100 and amount 2
        // with a unit size s gives 100 + 2s for DateAdd and 100 - 2s for DateSub.
        const double step = static_cast<double>(amount.Number) * *size;
        // The sum goes through StoredNumber, so an overflowing or NaN result is reported instead
        // of stored.
        StoredNumber(function_ == fn::DateAdd ? d + step : d - step);
    }

    void FormatDate(const Argument& day) {
        static constexpr std::string_view kString = "String expected in call to FormatDateTime";
        if (!day.IsNumber) return Fail("Date Expected in call to FormatDateTime");
        if (!AtComma()) return Fail(kString);
        const Argument format = ReadNext();
        if (Stopped()) return;
        if (!AtListEnd()) return Fail("Too many parameters in call to FormatDateTime");
        if (!format.IsString) return Fail(kString);
        // An empty result from FormatDateTime is reported as a date out of range.
        DateText(FormatDateTime(format.Text, static_cast<double>(day.Number)));
    }

    // --- Script files --------------------------------------------------------------

    // The file index of a call with several arguments; none after a report.
    std::optional<std::int32_t> IndexOf(const Argument& index, std::string_view call) {
        // The call name is added to each message, so the same check serves FOPEN, FPUTC, FPUTS and
        // FSEEK.
        if (!index.IsNumber) {
            Fail("File Index expected in call to " + std::string(call));
            return std::nullopt;
        }
        const std::optional<std::int32_t> value = TruncToInt32(index.Number);
        // The empty optional is still returned after the report, so the caller returns at once.
        if (!value) Fail("Bad File Index in call to " + std::string(call));
        return value;
    }

    void FOpen(const Argument& indexArgument) {
        const std::optional<std::int32_t> index = IndexOf(indexArgument, "FOPEN()");
        if (!index) return;
        if (!AtComma()) return Fail("FileName expected in call to FOPEN()");
        const Argument name = ReadNext();
        if (Stopped()) return;
        if (!name.IsString) return Fail("FileName Expected in call to FOPEN()");
        // Text mode is used when no mode argument is given.
        FileMode mode = FileMode::Text;
        if (AtComma()) {
            const Argument modeText = ReadNext();
            if (Stopped()) return;
            // After a mode argument the token must be ")" itself, so here a line end in place of
            // ")" is reported as too many parameters.
            if (e_.m_Reg.Token != tok::CloseParen) return Fail("Too many parameters in call to FOPEN()");
            if (!modeText.IsString) return Fail("Expected mode parameter in FOPEN()");
            mode = ParseOpenMode(modeText.Text);
        }
        if (!AtListEnd()) return Fail("Too many parameters in call to FOPEN()");
        // Whether the index is in use is checked only after every argument is read, so argument
        // errors are reported first.
        if (e_.m_Files.IsFileIndexInUse(*index)) return Fail("Index is already in use!");
        Flag(e_.m_Files.OpenScriptFile(*index, name.Text, mode));
    }

    // The second argument of FPUTC, FPUTS and FSEEK, with their shared checks.
    std::optional<Argument> SecondOf(std::string_view call, std::optional<std::int32_t>& index,
                                     const Argument& indexArgument) {
        // index is an out-parameter. A non-empty return always means index was set, which is why
        // callers dereference it only after checking the return.
        index = IndexOf(indexArgument, call);
        if (!index) return std::nullopt;
        if (!AtComma()) {
            Fail("Too few parameters in call to " + std::string(call));
            return std::nullopt;
        }
        Argument second = ReadNext();
        if (Stopped()) return std::nullopt;
        // Exactly two arguments are allowed; a third is reported before the second's kind is
        // checked.
        if (!AtListEnd()) {
            Fail("Too many parameters in call to " + std::string(call));
            return std::nullopt;
        }
        return second;
    }

    // Reports a bad index and returns false when no file is open at it.
    bool IndexInUse(std::int32_t index, std::string_view call) {
        if (e_.m_Files.IsFileIndexInUse(index)) return true;
        Fail("Bad File Index in call to " + std::string(call));
        return false;
    }

    void FPutc(const Argument& indexArgument) {
        std::optional<std::int32_t> index;
        const std::optional<Argument> code = SecondOf("FPUTC()", index, indexArgument);
        if (!code) return;
        if (!code->IsNumber) return Fail("Numeric ASCII value expected in call to FPUTC()");
        // The open-file check comes after the kind check, and the byte conversion comes after
        // both.
        if (!IndexInUse(*index, "FPUTC()")) return;
        const std::optional<std::int64_t> byte = TruncToInt64(code->Number);
        if (!byte) return Fail(msg::IntegerRange);
        // The file table's return value is committed as the call's number result.
        Number(e_.m_Files.ScriptFilePutChar(*index, *byte));
    }

    void FPuts(const Argument& indexArgument) {
        std::optional<std::int32_t> index;
        const std::optional<Argument> text = SecondOf("FPUTS()", index, indexArgument);
        if (!text) return;
        if (!text->IsString) return Fail("String expected in call to FPUTS()");
        if (!IndexInUse(*index, "FPUTS()")) return;
        Number(e_.m_Files.ScriptFilePutText(*index, text->Text));
    }

    void FSeek(const Argument& indexArgument) {
        std::optional<std::int32_t> index;
        const std::optional<Argument> offset = SecondOf("FSEEK()", index, indexArgument);
        if (!offset) return;
        if (!offset->IsNumber) return Fail("Absolute offset value expected in call to FSEEK()");
        if (!IndexInUse(*index, "FSEEK()")) return;
        const std::optional<std::int64_t> position = TruncToInt64(offset->Number);
        if (!position) return Fail(msg::IntegerRange);
        // The new position returned by the file table is committed as the number result.
        Number(static_cast<long double>(e_.m_Files.ScriptFileSeek(*index, *position)));
    }

    void FindFirst(const Argument& pattern) {
        static constexpr std::string_view kOneName = "One filename parameter required for FindFirst";
        // The pattern must be text and be followed by "," or the list end; otherwise one message
        // covers both faults.
        if (!pattern.IsString || (!AtComma() && !AtListEnd())) return Fail(kOneName);
        // Attribute mask 0 is used when the second argument is omitted.
        std::int32_t attributes = 0;
        if (AtComma()) {
            const Argument mask = ReadNext();
            if (Stopped()) return;
            if (!AtListEnd()) return Fail("Too many parameters to FINDFIRST()");
            if (!mask.IsNumber) return Fail("Expected attribute field in FINDFIRST()");
            const std::optional<std::int32_t> value = TruncToInt32(mask.Number);
            if (!value) return Fail(msg::IntegerRange);
            attributes = *value;
        }
        // The first match from the engine's file search is committed as text; FINDNEXT continues
        // the same search.
        Text(e_.m_FileSearch.FindFirst(pattern.Text, attributes));
    }

    void Rename(const Argument& from) {
        if (!AtComma()) return Fail("Too few Parameters in call to NAME()");
        if (!from.IsString) return Fail("Old file name string expected in call to NAME()");
        const Argument to = ReadNext();
        if (Stopped()) return;
        if (!to.IsString) return Fail("New file name string expected in call to NAME()");
        if (!AtListEnd()) return Fail("Too many Parameters in call to NAME()");
        // Commits 1 when the rename succeeds and 0 otherwise; no error is reported for a failed
        // rename.
        Flag(platform::RenameFile(from.Text, to.Text));
    }

    TLangEngine& e_;
    // Holds the built-in's code taken from the token at construction; it stays fixed while the
    // token register changes.
    const int function_;
};

}  // namespace

// Maps a function code to its math operation; any other code gives empty, and OneNumber then
// handles it in its own switch.
std::optional<MathFunction> MathFunctionOf(int function) {
    switch (function) {
    case fn::Sqr: return MathFunction::Sqr;
    case fn::Sin: return MathFunction::Sin;
    case fn::Cos: return MathFunction::Cos;
    case fn::Tan: return MathFunction::Tan;
    case fn::Atn: return MathFunction::Atn;
    case fn::ASin: return MathFunction::Asin;
    case fn::ACos: return MathFunction::Acos;
    case fn::Abs: return MathFunction::Abs;
    case fn::Sgn: return MathFunction::Sgn;
    case fn::Int: return MathFunction::Int;
    case fn::Exp: return MathFunction::Exp;
    case fn::Exp2: return MathFunction::Exp2;
    case fn::Exp10: return MathFunction::Exp10;
    case fn::Log: return MathFunction::Log;
    case fn::Log2: return MathFunction::Log2;
    case fn::Log10: return MathFunction::Log10;
    default: return std::nullopt;
    }
}

// True for the listed codes and for the inclusive ranges 145 to 168 and 190 to 198; every other
// code is false.
bool IsBuiltinCode(int code) {
    switch (code) {
    case 2: case 3: case 4: case 5: case 6: case 8: case 11:
    case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21:
    case 30: case 123: case 126:
    case 172: case 173: case 174: case 175: case 176: case 177:
    case 180: case 181: case 183: case 184: case 185:
        return true;
    default:
        return (code >= 145 && code <= 168) || (code >= 190 && code <= 198);
    }
}

// Must be called while m_Reg.Token still holds the built-in's code, since BuiltinCall reads the
// code from it.
void TLangEngine::EvalBuiltin() { BuiltinCall(*this).Run(); }

// Closes every script file in the table. Execute calls it on each way out of a run.
void TLangEngine::CloseScriptFiles() { m_Files.CloseAll(); }

}  // namespace pevox
