// Statements run from their translated form beside the same statements read
// from the text by the evaluator (the engine with m_TranslateLines off, its
// reference). Table-driven and random scripts must print the same, report the
// same error at the same line, leave the same variables and selected cells,
// step the same lines, pass the same texts to a host function and end on the
// same line.
#include "ScriptFixture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pevox::test {
namespace {

// The same numbers on every machine and every run, so a failing case can be
// run again.
class RepeatableRandom {
public:
    explicit RepeatableRandom(unsigned seed) : seed_(seed) {}
    unsigned operator()(unsigned below) {
        seed_ = seed_ * 1103515245u + 12345u;
        return ((seed_ >> 16) & 0x7FFF) % below;
    }
    bool Chance(unsigned percent) { return (*this)(100) < percent; }
    template <typename T>
    const T& Pick(const std::vector<T>& items) {
        return items[(*this)(static_cast<unsigned>(items.size()))];
    }

private:
    unsigned seed_;
};

std::string Exact(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// What a host sees of a run, and what the run left in its variables.
struct Observed {
    std::string output;
    std::string error;
    std::string steps;
    std::string completion;
    std::string hostArguments;
    std::string variables;
    std::string registers;

    bool operator==(const Observed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Observed& o) {
    return out << "output:\n" << o.output << "\nerror: " << o.error << "\nsteps: " << o.steps
               << "\ncompletion: " << o.completion << "\nhost arguments: " << o.hostArguments
               << "\nvariables:\n" << o.variables << "registers: " << o.registers;
}

class EngineTranslate : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        // NOTE(a, b, c) keeps the texts it was passed and gives their count.
        AddFunction("NOTE", 1, 3, 0, TxNumber);
        // UPPER() writes S in capitals through the host interface: a text of
        // its length that the run did not make.
        AddFunction("UPPER", 2, 0, 0, TxNumber);
        // TWICE(x) gives twice the number it reads, and infinity for 999 and
        // "not a number" for 998, which no variable can hold.
        AddFunction("TWICE", 3, 1, 1, TxNumber);
        // JOIN(a [, b]) gives "a/b" of the texts it reads.
        AddFunction("JOIN", 4, 2, 1, TxString);
        // BUMP(a [, b [, c]]) gives nothing and adds 1 to B and "!" to S
        // through the host interface: the variables a line reads or assigns
        // change while it runs.
        AddFunction("BUMP", 5, 3, 1, TxNone);
        // PLACE() counts its calls, as a position that moves, and adds 1 to B.
        AddFunction("PLACE", 6, 0, 0, TxNumber);
        // TICK() takes nothing and gives nothing.
        AddFunction("TICK", 7, 0, 0, TxNone);
        events.onUserFunction = [this](int ordinal, int count) {
            if (ordinal == 2) {
                std::string text;
                engine.GetSVariable("S", text);
                for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                engine.SetSVariable("S", text);
                return;
            }
            // Every call, on its line, with each argument as a text and as a
            // number; the number is asked for first at every other position.
            lastCallLine_ = engine.m_CurrentLine;
            hostArguments_ += std::to_string(engine.m_CurrentLine) + ":" + std::to_string(ordinal) + "(";
            for (int i = 1; i <= count; ++i) {
                const double number = i % 2 == 0 ? engine.GetNParam(i) : 0;
                hostArguments_ += engine.GetSParam(i) + "=" + Exact(i % 2 == 0 ? number : engine.GetNParam(i)) + "|";
            }
            hostArguments_ += ")";
            switch (ordinal) {
            case 3: {
                const double x = engine.GetNParam(1);
                engine.m_UserNReturn = x == 999   ? HUGE_VALL
                                       : x == 998 ? std::numeric_limits<long double>::quiet_NaN()
                                                  : static_cast<long double>(x) * 2;
                break;
            }
            case 4: engine.m_UserSReturn = engine.GetSParam(1) + "/" + engine.GetSParam(2); break;
            case 5: {
                double b = 0;
                std::string text;
                engine.GetNVariable("B", b);
                engine.SetNVariable("B", b + 1);
                engine.GetSVariable("S", text);
                engine.SetSVariable("S", text + "!");
                break;
            }
            case 6: {
                double b = 0;
                engine.GetNVariable("B", b);
                engine.SetNVariable("B", b + 1);
                engine.m_UserNReturn = ++places_;
                break;
            }
            default: engine.m_UserNReturn = count; break;
            }
            if (onCall_) onCall_();
        };
    }

    Observed Observe(const std::string& script, bool translated, int mode) {
        engine.m_TranslateLines = translated;
        engine.m_ExecutionMode = static_cast<std::uint8_t>(mode);
        hostArguments_.clear();
        places_ = 0;
        lastCallLine_ = 0;
        const ScriptRun run = Run(script);
        Observed o;
        o.output = run.output;
        if (run.errorLine) o.error = std::to_string(run.errorLine) + ": " + run.errorMessage;
        for (int line : events.steps) o.steps += std::to_string(line) + " ";
        if (!events.completions.empty())
            o.completion = std::to_string(events.completions.back().lineNo) + " exit " +
                           std::to_string(events.completions.back().exitCode);
        o.hostArguments = hostArguments_;
        o.variables = Variables();
        // A statement that has called the host cannot be read again: an
        // error after the call is reported by its translated form, which
        // does not follow the evaluator's registers into the middle of the
        // statement. The run is over and no host reads them.
        if (!run.errorLine || run.errorLine != lastCallLine_) o.registers = Registers();
        return o;
    }

    // The evaluator's registers as the run left them.
    std::string Registers() const {
        std::ostringstream out;
        char number[64];
        std::snprintf(number, sizeof number, "%La", engine.m_Reg.NumValue);
        out << number << " [" << engine.m_Reg.TokenText << "] "
            << (engine.m_Reg.CurrentSymbol ? engine.m_Reg.CurrentSymbol->SymName : std::string("-")) << " "
            << engine.m_Reg.SavedToken << " " << engine.m_Reg.ValueType << " " << engine.m_Reg.EvalWork << " "
            << engine.m_Reg.Flags.Assignable << engine.m_Reg.Flags.AfterSeparator;
        return out.str();
    }

    std::string Variables() const {
        std::ostringstream out;
        for (const TERP_SYMBOL_TAG& symbol : engine.m_Variables) {
            out << symbol.SymName << " " << symbol.SymKind << " " << Exact(symbol.SymValue) << " [" << symbol.SymText
                << "] " << symbol.SymExtra << " (";
            for (std::int32_t sub : symbol.SymSub) out << sub << " ";
            out << ")";
            for (const ARRAY_ELEMENT_TAG& cell : symbol.SymCells) out << " " << Exact(cell.Number) << "[" << cell.Text.str() << "]";
            out << "\n";
        }
        return out.str();
    }

    // Runs the script both ways, in run mode and in step mode, and expects
    // the same of both.
    void ExpectSameBothWays(const std::string& script) {
        for (int mode : {TxRun, TxStep}) {
            const Observed reference = Observe(script, false, mode);
            const Observed translated = Observe(script, true, mode);
            EXPECT_EQ(translated, reference) << "script:\n" << script << "\nmode " << mode;
            if (translated != reference) return;
        }
    }

    // Runs the script on every path (the kept forms and the reference, in
    // run mode and in step mode) and expects the same output and error of
    // each: a fault that every path shared would pass ExpectSameBothWays.
    void ExpectOnEveryPath(const std::string& script, const std::string& output, const std::string& error = {}) {
        for (int mode : {TxRun, TxStep})
            for (bool translated : {true, false}) {
                const Observed o = Observe(script, translated, mode);
                EXPECT_EQ(o.output, output) << "script:\n" << script << "\nmode " << mode << " translated " << translated;
                EXPECT_EQ(o.error, error) << "script:\n" << script << "\nmode " << mode << " translated " << translated;
            }
    }

    // Runs inside every host call but UPPER's, after it has answered.
    std::function<void()> onCall_;

private:
    std::string hostArguments_;
    int places_ = 0;
    int lastCallLine_ = 0;
};

const char* const kDeclarations =
    "NUMBER A, B, C, N, I, J, K\n"
    "STRING S, T, U\n"
    "NUMBER D(5) E(3, 3)\n"
    "STRING W(3)\n"
    "A = 1 / 3\nB = 2.5\nC = -7\nN = 4\nS = \"Hello\"\nT = \"lo\"\nU = \"  x y  \"\n"
    "D(1) = 0.1\nD(2) = 12\nE(1, 2) = 3\nW(1) = \"ab\"\nW(2) = \"B\"\n";

// Statements the translation covers, statements beside them that it leaves to
// the evaluator, and statements that fail in the middle.
const std::vector<std::string> kStatements = {
    "A = A + B * C - D(1) / 3",
    "A = B \\ 2 + C MOD 3 - 2 ^ 3 ^ 2",
    "A = -B * 2 + -C",
    "A = NOT B + NOT 0 * 5",
    "A = 3 * NOT 0",
    "A = (A + B) * 2",
    "A = 2 * (A + B)",
    "A = 6 == 2 * (1) * 3",
    "A = 7 - LEN(\"ab\") MOD 3",
    "A = 2 * LEN(S) ^ 2",
    "A = 2 ^ NOT 0 * 3",
    "A = -(B) ^ 2",
    "A = B < C + 1",
    "A = S == \"Hello\"",
    "A = S < T",
    "A = (B > 1 AND C < 0) + (B > 1 OR 0)",
    "A = B > 1 AND C < 0",
    "A = LEN(S) + INSTR(S, T) + INSTR(2, S, \"L\") + INSTR(S, \"L\", 1) + ASC(S) + VAL(\"2.5\")",
    "A = SQR(N) + INT(-2.5) + ABS(C) + SGN(C) + SIN(30) + LOG(N)",
    "A = SQR(C)",
    "A = SQR(0)",
    "A = LOG(0)",
    "A = 10 ^ 400",
    "A = 2 ^ 1023 * 2",
    "A = D(6)",
    "A = D(B)",
    "A = E(1, 2) + E(N - 1, 3 - 1)",
    "A = D(-1 + 1)",
    "A = 1E308",
    "A = 9223372036854775808 \\ 2",
    "A = 5 / 0 + 5 \\ 0 + 5 MOD 0",
    "D(N) = D(N - 3) + 1",
    "D(7) = 1",
    "E(2, N - 3) = A * 3",
    "S = S + T + 1.5 + A",
    "S = MID(S, 2, 3) + LEFT(S, 2) + RIGHT(S, 2) + MID(S, 3)",
    "S = UCASE(S) + LCASE(S) + TRIM(U) + LTRIM(U) + RTRIM(U)",
    "S = STR(A) + CHR(65) + HEX(255) + CHR(321)",
    "S = W(1) + W(N - 2)",
    "W(3) = S + W(1)",
    "S = MID(S, 0)",
    "S = S - 1",
    "A = S",
    "S = A",
    "A = B + \"x\"",
    "A = B = C",
    "A = (B = 2)",
    "N = N + 1",
    "A = NOTE(B, S, B * 2) + NOTE()",
    "A = LEN(S) * 2 + MID(S, 1, 1)",
    "A = D(1) + D(2) * D(3)",
    "A = A++ + 1",
    "S = MID(S, NOT 0 - 1, 2)",
    "A = (B > 1 AND NOT (B) - 3)",
    "A = B == NOT (C) + 1",
    // MOD and "\\" on negative, fractional, long and huge operands.
    "A = -7.5 MOD 2 + 7 MOD -2.5 + -9 \\ 2 + 9.99 \\ -3 + -9 MOD -4",
    "A = A MOD 0.2 + C \\ A + B MOD A",
    "A = 7 MOD 2.0000000000000000001 + 7 \\ 0.99999999999999999999",
    "A = 9007199254740993 MOD 2 + 5 MOD 9007199254740993 + 1E17 \\ 3 + 1E17 MOD 7",
    "A = 9.2E18 MOD 7 + -9.2E18 \\ 3",
    "A = 1E19 MOD 3",
    "A = 3 \\ -1E19",
    "A = 9223372036854775807 MOD 10",
    "A = -7 MOD 4 + 7 MOD -4 + -7 \\ 4 + 7 \\ -4 + -7.5 \\ -2 + C \\ 1 + C MOD 1 + -1 \\ 2",
    "A = 5E9 MOD 1024 + -5E9 \\ 1024 + 2147483647 \\ 1073741824 + -2147483647 MOD 1073741824",
    "A = 2147483648 MOD 2 + C MOD 0.5 + C \\ 2147483648 + B \\ 0.25",
    // Built-ins within built-ins, and values at the ends of their ranges.
    "A = SQR(ABS(INT(C * 2.5)) + SGN(C)) + INT(-2 ^ 60) + SGN(0) + ABS(-0)",
    "A = INT(1E19)",
    "A = INT(9007199254740993.5) - INT(-9007199254740993.5)",
    "A = ABS(-1E308 * 10)",
    "A = SQR(1E400)",
    "A = EXP(N) + LOG(SQR(N)) + COS(INT(B) * 30)",
    // Calls beside product operators: a call first in a product, or last.
    "A = SQR(N) * 3 + SIN(B) * COS(C) - ATN(B / 2) * 2",
    "A = B * SQR(N) - C / ABS(C) + SQR(N) ^ 2 * 2 - 2 * SQR(N) ^ 2",
    "A = SIN(A) * SIN(A) + COS(A) * COS(A) + LOG(N) * EXP(B) MOD 3",
    "A = INT(B) \\ 2 + 7 MOD ABS(C) + 2 ^ INT(B) * 3 - LEN(S) * LEN(T) * 2",
    "A = SQR(C) * 2 + 1",
    "A = 2 * SQR(C) + 1",
    "A = SGN(C) * LOG(0)",
    "A = 1 + SQR(N) * SQR(9) * 2 + 1 - 3 * SQR(N) * 2",
    // Texts whose registers end inside a built-in's arguments or a subscript.
    "S = MID(S, N - 2, K + 1)",
    "S = MID(S, 1, LEN(T)) + LEFT(S, INSTR(S, \"l\"))",
    "S = STR(SQR(N)) + T",
    "S = S + A * 2",
    "S = UCASE(S)",
    "S = T",
    "W(N - 2) = T",
    "W(K) = W(1) + T",
    "W(E(1, 2) - 1) = MID(W(K), 1, 1)",
    "A = LEN(S + T) + 1",
    "A = LEN(W(K))",
    "A = LEN(S) + ASC(T)",
    "A = INSTR(S, T) * 2",
    "A = S < T + \"x\"",
    "D(N - 3) = LEN(W(1))",
    "E(K, N - 3) = D(K) + LEN(S)",
    // Texts that grow by a tail: a text, the text itself, a number, a cell.
    "S = S + S",
    "S = S + A * 2",
    "S = S + W(K) + T",
    "S = S + D(K + 4)",
    "U = U + MID(S, 2)",
    "W(K) = W(K) + T",
    "S = S + LEN(S) + 1",
    // Case-blind searches over letters of the code page in either case.
    "A = INSTR(\"x\xE9T\xC9\", \"\xC9t\xE9\") + INSTR(2, \"\x9A\x8A\xFF\", \"\x8A\x9F\") + INSTR(S, \"LL\")",
    "A = INSTR(S + \"\xDF\xB5\", \"\xDF\xB5\") + INSTR(S, \"L\", 0) + INSTR(K, S, \"l\") + INSTR(\"\xD7\", \"\xF7\")",
};

TEST_F(EngineTranslate, TableOfStatementsRunsAsTheEvaluatorRunsThem) {
    for (const std::string& body : kStatements) {
        const std::string script = std::string(kDeclarations) + "FOR K = 1 TO 2\n" + body +
                                   "\nNOTE(A, S, D(2))\nPRINT A; \" \"; S; \" \"; D(N - 2)\nNEXT\nPRINT A, S";
        ExpectSameBothWays(script);
    }
}

// The evaluator's order beside a parenthesis or a call that stands beside a
// product operator, with the values it gives. After a parenthesis that is the
// right operand of a product operator, a product operator of smaller
// precedence makes the parenthesis the first factor of a product (and "+" or
// "-" after MOD its first term), and any other operator applies to the whole
// value of the statement or parenthesis around it. After such a call, a
// product operator of smaller precedence than the last operator read makes
// the call the first factor of a product. Each row must give its value on
// every path, and the translated form must leave what the evaluator leaves.
struct OrderCase {
    const char* expression;
    const char* value;
};
const std::vector<OrderCase> kParenthesisOrder = {
    {"1 + 2 ^ (1 + 2) * 2", "18"},
    {"2 * (3) ^ 2 * 5", "90"},
    {"2 * (3) ^ (2) / 5", "3.6"},
    {"8 / (2) ^ 2 / 2", "4"},
    {"7 MOD (3) + 1", "3"},
    {"10 - 7 MOD (3) + 1 + 5", "12"},
    {"7 MOD (2) * 3", "1"},
    {"7 MOD (2) MOD 3", "1"},
    {"1 + 2 * (3) * 4", "28"},
    {"1 + 2 * (3) ^ 2 + 4", "23"},
    {"9 \\ (2) - 1", "3"},
    {"2 < 2 ^ (A) + 1", "2"},
    {"A < 2 * (A) < 1", "0"},
    {"(1 AND 2 * (0) - 1)", "-1"},
    {"(0 OR 3 ^ (0) * 5)", "5"},
    {"2 ^ ((A) * 2 + 1) * 2", "256"},
    {"(2 ^ (A)) * 2", "16"},
    {"2 * ((A) ^ 2 * 2) ^ 2", "648"},
    // A sign reads the parenthesis after it at the level of "-", NOT at
    // that of NOT.
    {"-(A) * 2", "-6"},
    {"2 * -(A) ^ 2 + 1", "-17"},
    {"1 < -(A) MOD 2 + 5", "5"},
    {"-(7) MOD 4 - -(2) \\ 3 * 2", "3"},
    {"NOT (A) * 2", "0"},
    {"3 * NOT (0) + 1", "4"},
    {"2 + NOT (0) * 3", "9"},

    {"2 * SQR(4) ^ 2", "8"},
    {"2 * SQR(A ^ 2) ^ 2", "36"},
    {"2 * SQR(9) * 2", "12"},
    {"1 + SQR(A ^ 2) * 2 ^ 2", "37"},
    {"2 * ABS(-A) ^ 2 MOD 5", "8"},
    {"D(2) * (D(1) + E(1, 2)) ^ 2 + 1", "116.32"},
    {"E(1, 2) * (D(2)) ^ (D(1) * 10) + D(2)", "48"},
    {"LEN(S + (T)) * (2) + 1", "15"},
    {"SQR((A) * 12) ^ 2", "36"},
    {"X * (X) - (X) / 2 * X", "8"},
    // A token put back in a call's first argument ends the argument when a
    // parenthesis is open around the call.
    {"SQR(1 + 2 * (8) + 8)", "5"},
    {"(SQR(1 + 2 * (8) + 8))", "12.1231056256177"},
    {"LEN((S) + T) * 2", "14"},
    {"(LEN(T + (S) + T) + 1)", "10"},
    {"MID(S, 2 * (1) + 1, 2) == \"ll\"", "1"},
    // A host call's arguments are read as statements are.
    {"2 * NOTE(3 * (1), 4) ^ 2", "8"},
    {"2 * NOTE(3 ^ (1) * 2) ^ 2", "2"},
};

TEST_F(EngineTranslate, ParenthesesAndCallsBesideProductsTakeTheEvaluatorsOrder) {
    const std::string declarations =
        "NUMBER A, X, K\nNUMBER D(5) E(3, 3)\nSTRING S, T\nA = 3\nX = 4\nD(1) = 0.1\nD(2) = 12\nE(1, 2) = 3\n"
        "S = \"Hello\"\nT = \"lo\"\n";
    for (const OrderCase& row : kParenthesisOrder) {
        const std::string script =
            declarations + "FOR K = 1 TO 2\nX = " + row.expression + "\nPRINT X; \" \";\nX = 4\nNEXT";
        ExpectOnEveryPath(script, std::string(row.value) + " " + row.value + " ");
        ExpectSameBothWays(script);
    }
}

// Host calls in every place: in a sum, a product, a text, a condition, the
// arguments of another call and of a built-in, and as statements; with
// arguments left out, with variables the host changes before the line reads
// or assigns them, with values no variable holds after the call, and calls
// the evaluator refuses.
const std::vector<std::string> kHostCalls = {
    "A = TWICE(B) + 1",
    "A = A + TWICE(K)",
    "A = TWICE(B * 2) - TWICE(C MOD 3) / 4 + TWICE(-B) * TWICE(N MOD K)",
    "A = TWICE(TWICE(K) + 1) + TWICE(SQR(N)) + SQR(TWICE(N))",
    "A = 2 * TWICE(K) + PLACE() ^ 2 - TWICE(K) * 3",
    "A = -TWICE(K) + NOT TWICE(0)",
    "A = TWICE(K + 997) + 1",
    "A = TWICE(K + 997)",
    "A = TWICE(K + 996) + 1",
    "A = (TWICE(998) > 1) + (TWICE(998) >= 1) + (TWICE(998) <= 1) + (TWICE(998) <> 1) + (TWICE(998) == 1)",
    "A = TWICE(998) < 1",
    "A = 1E308 + TWICE(K * 5E307 - 5E307)",
    "A = TWICE(K) \\ 2 + TWICE(K) MOD 3",
    "A = B + PLACE() + B",
    "B = PLACE() + B",
    "B = B + PLACE()",
    "D(K) = TWICE(D(K)) + PLACE()",
    "E(K, N - 3) = TWICE(E(1, 2))",
    "D(K) = TWICE(K + 997)",
    "A = NOTE(B, S, D(K)) + B",
    "A = NOTE(D(K), E(K, 2)) + D(N)",
    "A = NOTE() + NOTE(1) + NOTE(1, 2) + NOTE(1, 2, 3)",
    "A = NOTE(1, 2, 3, 4)",
    "A = NOTE(1, , 3)",
    "A = NOTE(, 2)",
    "A = NOTE(1,)",
    "A = NOTE(B > 1, B AND 1)",
    "A = NOTE((B), (S), (B + 1) * 2)",
    "A = NOTE(S + T, S + 1, 1 + 2)",
    "A = LEN(S) + UPPER() + LEN(S)",
    "A = UPPER() + LEN(S)",
    "A = LEN(S) + UPPER()",
    "A = ASC(S) + TWICE(K) + UPPER()",
    "A = LEN(JOIN(S)) + TWICE(LEN(T))",
    "A = TWICE",
    "A = TWICE 1",
    "S = JOIN(S, T) + \"x\"",
    "S = JOIN(S)",
    "S = JOIN(\"a\", STR(B))",
    "S = JOIN(S, JOIN(T, U))",
    "S = JOIN(T, S)",
    "S = S + JOIN(T)",
    "S = MID(JOIN(S, T), 2) + JOIN(U)",
    "W(K) = JOIN(W(1), T)",
    "W(K) = JOIN(T)",
    "T = JOIN(S) + JOIN(S, UPPER())",
    "BUMP(1)",
    "BUMP(B, S)",
    "BUMP(B * 2, JOIN(S), TWICE(K))",
    "BUMP(S, B)\nA = B",
    "BUMP(D(K), E(K, 2))",
    "BUMP()",
    "BUMP( )",
    "BUMP(1, 2, 3, 4)",
    "BUMP 1",
    "BUMP",
    "TWICE(K)",
    "TWICE(999)",
    "JOIN(S)",
    "PLACE()",
    "NOTE()",
    "UPPER()",
    "IF PLACE() > 2 THEN A = A + 1",
    "IF PLACE() > 2 THEN\nA = A + 1\nELSE\nBUMP(A)\nENDIF",
    "IF TWICE(K) == 2 AND PLACE() < 5 THEN\nA = A + 1\nENDIF",
    "IF JOIN(S) == \"Hello/\" THEN\nA = A + 1\nENDIF",
    "IF S == JOIN(S) THEN\nA = A + 1\nENDIF",
    "IF TWICE(998) >= 0 THEN\nA = A + 1\nENDIF",
    "IF TWICE(K + 997) + 1 > 0 THEN\nA = A + 1\nENDIF",
    "IF K == 1 THEN BUMP(K) ELSE BUMP(K, K)",
    "IF K > 1 THEN TWICE(K)\nA = A + 1",
    "IF K > 1 THEN JOIN(S) ELSE PLACE()",
    "IF PLACE() > 2 THEN BUMP(A)\nA = B",
    "IF K > 1 THEN NOTE() ELSE NOTE(K)",
    "IF K > 1 THEN TICK()\nA = A + 1",
    "IF K > 1 THEN TICK() ELSE TICK()",
    "IF K <> 2 THEN BUMP(B, S, TWICE(K)) ELSE A = A + TWICE(K)",
    "IF K > 1 THEN BUMP(K + 997, JOIN(S))",
    "IF K > 1 THEN BUMP(1) ELSE\nA = 1",
    "IF K > 1 THEN TWICE(K) + 1",
    "IF K > 1 THEN BUMP(1) BUMP(2)",
    "TICK()",
    "A = TICK()",
    "J = 0\nWHILE PLACE() < 3 + K AND J < 5\nJ = J + 1\nBUMP(J)\nWEND",
    "SWITCH TWICE(K)\nCASE 2\nBUMP(1)\nCASE PLACE()\nBUMP(2)\nDEFAULT\nBUMP(3)\nENDSWITCH",
    "FOR I = 1 TO TWICE(K)\nBUMP(I)\nA = A + TWICE(I)\nNEXT",
    // The texts show where the evaluator ended each argument: on a variable
    // (eighteen decimals) or on a computed number.
    "NOTE(2 / -(B) ^ K, -(B) * K, 2 * NOT (B))",
};

TEST_F(EngineTranslate, TableOfHostCallsRunsAsTheEvaluatorRunsThem) {
    for (const std::string& body : kHostCalls) {
        const std::string script = std::string(kDeclarations) + "FOR K = 1 TO 3\n" + body +
                                   "\nNOTE(A, S, D(2))\nPRINT A; \" \"; B; \" \"; S; \" \"; D(K)\nNEXT\nPRINT A, S";
        ExpectSameBothWays(script);
        // The registers the line leaves, as the run ends after its third run
        // (a RETURN resets only the kinds and the flags).
        ExpectSameBothWays(std::string(kDeclarations) + "FOR K = 1 TO 2\nGOSUB ROW\nNEXT\nGOSUB ROW\nEND\n:ROW\n" + body +
                           "\nRETURN");
    }
}

const std::vector<std::string> kConditions = {
    "A", "B > 1", "B > 1 AND C < 0", "NOT (B > 1) OR C", "S == \"Hello\"", "S", "S > T AND LEN(S) == 5",
    "D(N) == 0", "D(9) == 0", "(A + B) * 2 > 3", "-(B) ^ 2 > 0", "B - 2.5", "2 - 5 AND 1", "-2 OR 0",
    "NOT (2 - 5)", "A AND 1", "E(1, 2) == 3 AND W(1) == \"ab\"", "SQR(C) > 1", "INSTR(S, T)",
    "1 AND 2 * (1) * 0", "B == 2.5 OR", "B = 3",
    "D(K) * 2 > E(K, 1) OR W(K) < S",
    "D(N + K) > 0",
    "W(K) == W(1) AND LEN(W(K)) + D(K) >= 0",
    "N MOD 2 == 0 AND N \\ 3 <> 1",
};

TEST_F(EngineTranslate, TableOfConditionsRunsAsTheEvaluatorRunsThem) {
    for (const std::string& condition : kConditions) {
        ExpectSameBothWays(std::string(kDeclarations) + "FOR J = 1 TO 2\n" + "IF " + condition +
                           " THEN PRINT \"yes\" ELSE PRINT \"no\"\n" + "IF " + condition +
                           " THEN\nPRINT 1\nELSE\nPRINT 2\nENDIF\nPRINT B\nNEXT");
        ExpectSameBothWays(std::string(kDeclarations) + "WHILE (" + condition + ") AND K < 3\nK = K + 1\nB = B - 1\n" +
                           "WEND\nWHILE " + condition + " AND K < 6\nK = K + 1\nWEND\nPRINT B, K");
    }
}

// FGETC, FEOF and FTELL on a file opened in binary mode (index 1) and in text
// mode (index 3). A byte FGETC reads decides whether a later node fails (SQR
// of it less 66, LOG of it less 65), so a translated run that read a byte and
// then failed would leave the evaluator another byte, and another outcome.
TEST_F(EngineTranslate, FileBuiltinsRunAsTheEvaluatorRunsThem) {
    std::ofstream(tempDir + "/data", std::ios::binary) << "AC\r\nBA\rC";
    const std::string path = "\"" + tempDir + "/data\"";
    const std::string opened = std::string(kDeclarations) + "NUMBER R\nR = FOPEN(1, " + path + ", \"binary\")\n" +
                               "R = FOPEN(3, " + path + ", \"text\")\n";
    const std::vector<std::string> statements = {
        "A = FGETC(1)",
        "D(N) = FGETC(3)",
        "E(K, N - 3) = FGETC(1)",
        "D(9) = FGETC(1)",
        "A = FGETC(K + 0.5) + FEOF(1) * 2 + FTELL(3) + FEOF(3)",
        "A = FGETC(1) >= 66 AND B > 0 OR NOT FGETC(3)",
        "A = D(K) < FGETC(1)",
        "A = NOT FGETC(3)",
        "A = FGETC(2)",
        "A = FTELL(2) + FEOF(0)",
        "A = FGETC(-1)",
        "A = FGETC(5E9)",
        "A = FGETC(S)",
        "A = FGETC(1, 2)",
        "A = FGETC(D(9) + 1)",
        "A = SQR(FGETC(1) - 66)",
        "A = FGETC(1) + SQR(-1)",
        "A = LOG(FGETC(1) - 65) + FGETC(3)",
        "A = FGETC(1) == FGETC(3)",
        "A = FGETC(1) < D(K + 3)",
        "S = S + FGETC(1)",
        "S = CHR(FGETC(3))",
    };
    for (const std::string& statement : statements)
        ExpectSameBothWays(opened + "FOR K = 1 TO 3\n" + statement + "\nPRINT A; \" \"; S; D(N); FTELL(1); FTELL(3)\nNEXT");
    const std::vector<std::string> conditions = {
        "FGETC(1) >= 0", "FGETC(3) == 65 OR FEOF(3) == 0", "FEOF(1) == 0 AND FGETC(1) < 90", "NOT FGETC(1)",
        "SQR(FGETC(1) - 66) >= 0", "FGETC(3) > D(K)", "FGETC(N)",
    };
    for (const std::string& condition : conditions) {
        ExpectSameBothWays(opened + "WHILE " + condition + "\nK = K + 1\nWEND\nPRINT K; FEOF(1); FTELL(1); FTELL(3)");
        ExpectSameBothWays(opened + "FOR J = 1 TO 4\nIF " + condition + " THEN K = K + 1\nNEXT\nPRINT K; FTELL(1)");
        ExpectSameBothWays(opened + "K = 2\nIF " + condition + " THEN END");
        ExpectSameBothWays(opened + "K = 2\nGOSUB LAST\nGOSUB LAST\nEND\n:LAST\nIF " + condition + " THEN END\nRETURN");
    }
    ExpectSameBothWays(opened + "C = FGETC(1)\nWHILE C >= 0\nN = N + 1\nC = FGETC(1)\nWEND\nA = FGETC(1)\n" +
                       "PRINT N; A; FEOF(1); FTELL(1)\nC = FGETC(1)");
    ExpectSameBothWays(opened + "FOR K = 1 TO 4\nSWITCH 66\nCASE FGETC(1)\nA = A + 1\nCASE FGETC(3), SQR(FGETC(1) - 66)\n" +
                       "A = A + 2\nENDSWITCH\nNEXT\nPRINT A; FTELL(1); FTELL(3)");
}

// Texts grown in a loop up to the memory limit: the statement that would
// pass it stops the run on its line, and the texts stay as they were.
TEST_F(EngineTranslate, TextsGrownUpToTheMemoryLimitRunAsTheEvaluatorRunsThem) {
    engine.m_Memory.SetLimit(std::int64_t{1} << 20);
    const std::string grown = std::string(kDeclarations) + "T = \"" + std::string(1000, 'x') + "\"\n";
    for (const char* growth : {"S = S + T\nS = S + A", "S = S + S + T", "S = S + T\nS = S + S"})
        ExpectSameBothWays(grown + "WHILE K < 10000\nK = K + 1\n" + growth + "\nWEND\nPRINT LEN(S)");
}

// A text a loop appends to or puts a short text in front of grows in place,
// and the text register, which holds the same text after the assignment,
// follows it without a copy: the register reads as the evaluator leaves it
// whatever changes the text or the register next (another text read or
// assigned, a host that writes the variable, a tail that is the text itself),
// and after the run, once its variables are gone.
TEST_F(EngineTranslate, TextsGrownInALoopLeaveTheTextRegisterAsTheEvaluatorDoes) {
    const std::vector<std::string> bodies = {
        "S = S + T",
        "S = S + \"x\" + K",
        "S = S + \"ab\"\nA = UPPER()",
        "S = S + \"ab\"\nIF K == 2 THEN A = UPPER()",
        "S = S + T\nU = U + \"y\"",
        "S = S + T\nA = LEN(U + S)",
        "S = S + T\nS = S + S",
        "S = S + \"q\"\nU = S\nA = A + 1",
        "S = T + S",
        "S = T + S + T\nIF S > T THEN A = A + 1",
        "S = \"ab\" + S\nA = UPPER()",
        "S = T + S\nU = S + T\nS = U",
        "W(K) = T + W(K)\nS = W(K) + S",
    };
    for (const std::string& body : bodies) {
        ExpectSameBothWays(std::string(kDeclarations) + "FOR K = 1 TO 4\n" + body + "\nNEXT\nPRINT S");
        ExpectSameBothWays(std::string(kDeclarations) + "FOR K = 1 TO 3\n" + body + "\nNEXT");
    }
    Run(std::string(kDeclarations) + "FOR K = 1 TO 3\nS = T + S\nNEXT");
    const std::string grown = engine.m_Reg.TokenText.str();
    Run(std::string(kDeclarations) + "FOR K = 1 TO 3\nS = T + S\nNEXT");
    engine.Reset();
    EXPECT_EQ(engine.m_Reg.TokenText.str(), grown);
}

// A statement that closes the script leaves the registers it set to be read:
// at its first run, which the evaluator reads, and at its second, which runs
// from its translated form (a subroutine's RETURN and the END after it leave
// the registers as they were).
TEST_F(EngineTranslate, RegistersAfterAClosingStatementAreTheEvaluators) {
    const std::string twice = std::string(kDeclarations) + "K = 2\nGOSUB LAST\nGOSUB LAST\nEND\n:LAST\n";
    for (const std::string& body : kStatements) {
        ExpectSameBothWays(std::string(kDeclarations) + "K = 2\n" + body);
        ExpectSameBothWays(twice + body + "\nRETURN");
    }
    for (const std::string& condition : kConditions) {
        ExpectSameBothWays(std::string(kDeclarations) + "K = 2\nIF " + condition + " THEN END");
        ExpectSameBothWays(twice + "IF " + condition + " THEN END\nRETURN");
    }
}

// Block shapes whose passed-over lines are jumped: SWITCH with CASE bodies of
// every kind (array cells, texts, nested SWITCH, GOTO, an error in a body
// passed over), IF/ELSE bodies and GOSUB subroutines.
TEST_F(EngineTranslate, TableOfBlocksRunsAsTheEvaluatorRunsThem) {
    const std::vector<std::string> blocks = {
        "SWITCH K\nCASE 1\nA = A + 1\nCASE 2\nA = A + 2\nDEFAULT\nA = A + 3\nENDSWITCH",
        "SWITCH K\nCASE 1\nD(K) = A\nS = \"one\"\nCASE 2\nW(K) = S + T\nE(K, 1) = 2\nENDSWITCH",
        "SWITCH K\nCASE 3\nA = 1\nCASE 1, 2\nB = B + K\nENDSWITCH",
        "SWITCH K * 2\nCASE > 3\nA = A + 1\nCASE < 3\nA = A - 1\nENDSWITCH",
        "SWITCH S\nCASE \"x\"\nA = 1\nCASE \"Hello\"\nA = 2\nENDSWITCH",
        "SWITCH K\nCASE 9\nSWITCH N\nCASE 4\nA = 5\nENDSWITCH\nCASE 2\nA = A + 4\nENDSWITCH",
        "SWITCH K\nCASE 1\nSWITCH N\nCASE 4\nA = A + 5\nDEFAULT\nA = 0\nENDSWITCH\nDEFAULT\nA = A * 2\nENDSWITCH",
        "SWITCH K\nCASE 5\nA = \"x\" - 1\nCASE 2\nA = 7\nENDSWITCH",
        "SWITCH K\nCASE 2\nA = 7\nCASE \"x\"\nA = 8\nENDSWITCH",
        "SWITCH K\nCASE 1\nPRINT \"one\"; D(1)\nNOTE(S, A)\nCASE 2\nGOTO INSIDE\nA = 99\n:INSIDE\nA = A + 1\nENDSWITCH",
        "SWITCH K\nCASE 1\nA = A + 1\nBREAK\nCASE 2\nA = A + 2\nENDSWITCH",
        "SWITCH K\nA = A + 100\nCASE 2\nA = A + 2\nENDSWITCH",
        "SWITCH K\nCASE 7\nA = 1\nENDSWITCH",
        "SWITCH K\nCASE 1 AND 2\nA = 1\nCASE (K AND 1) + 1, 3\nA = A + K\nCASE K OR 0\nA = A * 3\nENDSWITCH",
        "SWITCH K\nCASE D(K) + 1\nA = 1\nCASE D(9)\nA = 2\nCASE SQR(K - 2) + 1\nA = 3\nENDSWITCH",
        "SWITCH 0\nCASE 9, NOT D(K) - 1\nA = A + 1\nCASE 7, NOT D(K) - D(K)\nA = A + 2\nCASE 8, NOT -K\nA = A + 4\nENDSWITCH",
        "SWITCH K\nCASE 9\nA = B\nCASE\nA = A + 1\nCASE 8\nS = T\nDEFAULT\nA = A + 2\nENDSWITCH",
        "SWITCH S\nCASE \"9\"\nA = B + K\nT = U\nCASE\nA = A + 1\nENDSWITCH",
        "SWITCH K\nCASE 7\nA = 1 : B = 2\nCASE 2 : A = 3\nENDSWITCH",
        "IF K == 2 THEN\nA = A + D(K)\nELSE\nSWITCH K\nCASE 1\nA = 1\nENDSWITCH\nENDIF",
        "GOSUB ADD\nIF K == 1 THEN GOSUB ADD",
        "GOSUB FINISH",
        "IF K > 0 THEN\nIF K > 1 THEN A = A + 1\nELSE\nB = B + 1\nENDIF",
        "IF K > 1 THEN\nIF K > 2 THEN A = A + 1\nENDIF\nB = B + 1",
        "WHILE N < 9\nN = N + 1\nIF N MOD 2 == 0 THEN\nA = A + N\nELSE\nGOSUB ADD\nENDIF\nWEND\nN = 4",
        "J = 0\nWHILE J < 4\nJ = J + 1\nIF J == 2 THEN CONTINUE\nIF J == K + 1 THEN BREAK\nA = A + J\nWEND",
        "FOR J = 1 TO 3\nSWITCH J\nCASE 1\nA = A + 1\nCASE 2\nGOSUB ADD\nDEFAULT\nIF K == 3 THEN GOTO DONE\nENDSWITCH\nNEXT",
        "FOR J = 1 TO 2\nFOR I = 1 TO 2\nD(I) = D(I) + J * K\nIF D(I) > 7 THEN END\nNEXT\nNEXT",
        "IF K == 2 THEN\nD(K + 4) = 1\nENDIF",
        "GOSUB LOOPED\nNOTE(A, K)",
        "WHILE B < 4\nB = B + 1\nWEND\nNOTE(B)\nPRINT B",
        "FOR J = 1 TO 6\nSWITCH J MOD 4\nCASE 0\nD(1) = J\nT = \"zero\"\nCASE 1\nA = A + J\nCASE 2.5\nA = 0\n"
        "DEFAULT ' the rest\nS = T\nENDSWITCH\nNEXT",
        "FOR J = 1 TO 5\nSWITCH J\nCASE 1\n:MARK\nA = A + 1\nCASE 3\nIF K == 3 THEN END\nA = A + 3\nCASE 4\n"
        "E(1, 1) = A\nS = U\nENDSWITCH\nNEXT",
        "FOR J = 1 TO 4\nSWITCH J\nCASE 1\nA = 1\nCASE N - 2\nA = 2\nCASE 3\nA = 3\nENDSWITCH\nNEXT",
        "FOR J = 1 TO 4\nSWITCH J\nCASE 2\nSWITCH K\nCASE 1\nA = 9\nENDSWITCH\nCASE 3\nA = A + 1\nDEFAULT\n"
        "A = A - 1\nENDSWITCH\nNEXT",
        "FOR J = 1 TO 3\nT = \"other\"\nSWITCH J\nCASE 7\nA = (S == \"x\") + D(N)\nDEFAULT\nPRINT D(J + 4)\nENDSWITCH\nNEXT",
        "FOR J = 4 TO 1 STEP -1\nSWITCH J * K\nCASE 4\nW(1) = S + \"!\"\nCASE 2\nGOSUB ADD\nCASE 6\nBREAK\nCASE 3\n"
        "A = D(J)\nENDSWITCH\nNEXT",
        // Comparison items whose value is a parenthesis, a call or a cell.
        "FOR J = 1 TO 4\nSWITCH J\nCASE < (2)\nA = A + 1\nCASE 3, > (K + 1)\nA = A + 10\nCASE == ABS(-2) | < D(2)\n"
        "A = A + 100\nENDSWITCH\nNEXT",
        "FOR J = 1 TO 3\nSWITCH J + K\nCASE > (2) & < (5)\nB = B + J\nCASE < LEN(S) & > E(1, 2)\nB = B * 2\nDEFAULT\n"
        "B = B - 1\nENDSWITCH\nNEXT",
        // Bounds read again every round, which the body changes; the
        // evaluator ends a bound at AND or OR.
        "FOR J = 1 TO N - K\nA = A + J\nIF J == 2 THEN N = N - 1\nNEXT\nN = 4",
        "FOR J = 1 TO D(K) + N * (K) ^ 2\nD(K) = D(K) - 1\nNEXT\nPRINT J",
        "FOR J = 1 TO 9 STEP K + D(1) * 2\nA = A + J\nNEXT\nPRINT J",
        "FOR J = 1 TO 9 STEP 2 ^ (K) - 1\nA = A + J\nNEXT",
        "FOR J = 1 TO N + 1 STEP K\nB = B + 1\nNEXT",
        "FOR J = 1 TO 3 AND 0\nA = A + 1\nNEXT",
        "FOR J = 1 TO (3 AND K) + 1\nA = A + 1\nNEXT",
        "FOR J = 1 TO N < 9 + K\nA = A + 1\nNEXT",
        "FOR J = 1 TO LEN(S) - NOTE(J, K)\nA = A + J\nNEXT",
        "FOR J = 1 TO 9 - D(J + 3) * 4\nA = A + J\nNEXT",
        "FOR J = 1 TO 4 - 1 / (J - 2)\nA = A + J\nNEXT",
        "FOR J = 1 TO 3 + SQR(2 - J)\nA = A + J\nNEXT",
        "FOR J = 1 TO 3 + S\nA = A + J\nNEXT",
        "FOR J = 3 TO 1 STEP -K\nA = A + J\nNEXT\nFOR J = 1 TO 2 + K STEP -1\nA = A + J\nNEXT",
    };
    for (const std::string& block : blocks) {
        const std::string script = std::string(kDeclarations) + "FOR K = 1 TO 3\n" + block +
                                   "\nNEXT\n:DONE\nPRINT A; \" \"; B; \" \"; S; D(2)\nEND\n:ADD\nA = A + K\nRETURN\n"
                                   ":FINISH\nPRINT \"end\"\nEND\n:LOOPED\nFOR J = 1 TO K\nGOSUB ADD\nIF J == 2 THEN RETURN\nNEXT\n"
                                   "RETURN";
        ExpectSameBothWays(script);
    }
}

std::string Nested(const std::string& open, int depth, const std::string& inner) {
    std::string text;
    text.reserve(static_cast<std::size_t>(depth) * (open.size() + 1) + inner.size());
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    text.append(static_cast<std::size_t>(depth), ')');
    return text;
}

// Parentheses, calls and cells nested to any depth: the evaluator reads up to
// its limit and reports "Expression nested too deeply" past it, in every
// statement the translation covers; the translated form gives the same.
TEST_F(EngineTranslate, DeeplyNestedStatementsRunAsTheEvaluatorRunsThem) {
    for (const char* open : {"(", "ABS(", "D("}) {
        for (int depth : {199, 201, 2000, 2001, 9000}) {
            const std::string value = Nested(open, depth, "1");
            for (const std::string& body :
                 {"A = " + value, "IF " + value + " THEN PRINT \"yes\"", "WHILE " + value + " AND K < 2\nK = K + 1\nWEND",
                  "SWITCH 1\nCASE " + value + "\nPRINT \"case\"\nENDSWITCH", "SWITCH " + value + "\nCASE 1\nB = 1\nENDSWITCH"})
                ExpectSameBothWays(std::string(kDeclarations) + "D(1) = 1\nFOR J = 1 TO 2\n" + body + "\nNEXT\nPRINT A; B; K");
            if (HasFailure()) return;
        }
    }
    engine.m_TranslateLines = true;
    const ScriptRun run = Run("NUMBER X\nX = " + Nested("(", 9000, "1") + "\nPRINT X");
    EXPECT_EQ(run.errorMessage, "Expression nested too deeply");
    EXPECT_EQ(run.errorLine, 2);
}

std::string Chain(const std::string& operand, const std::string& op, int terms) {
    std::string text = operand;
    text.reserve(static_cast<std::size_t>(terms) * (operand.size() + op.size()));
    for (int i = 1; i < terms; ++i) text += op + operand;
    return text;
}

// Long chains of operators, which the translated form would walk as deeply
// as they are long, give their values on every path.
TEST_F(EngineTranslate, LongChainsOfOperatorsRunAsTheEvaluatorRunsThem) {
    for (int terms : {255, 256, 257, 1000, 5000}) {
        for (const std::string& body : {"A = " + Chain("B", " - ", terms), "S = " + Chain("T", " + ", terms),
                                        "IF " + Chain("K", " * ", terms) + " > 0 AND " + Chain("1", " OR ", terms) +
                                            " THEN A = A + 1",
                                        "WHILE " + Chain("J", " < ", 2) + " AND " + Chain("N", " + ", terms) +
                                            " > 0\nJ = J + 1\nWEND"})
            ExpectSameBothWays(std::string(kDeclarations) + "FOR K = 1 TO 2\nJ = 0\n" + body + "\nNEXT\nPRINT A; LEN(S)");
        if (HasFailure()) return;
    }
    // Chains within parentheses, calls and cells, which the evaluator counts
    // to its nesting as well.
    for (int terms : {255, 256, 257, 999}) {
        for (const std::string& value : {Nested("(", 199, Chain("K", " * ", terms)), Nested("ABS(", 199, Chain("1", " OR ", terms)),
                                         Nested("D(", 60, Nested("ABS(", 60, Nested("(", 60, Chain("K", " MOD ", terms))))})
            ExpectSameBothWays(std::string(kDeclarations) + "D(1) = 1\nFOR K = 1 TO 2\nA = " + value + "\nIF " + value +
                               " > 0 THEN B = B + 1\nNEXT\nPRINT A; B");
        if (HasFailure()) return;
    }
    engine.m_TranslateLines = true;
    const ScriptRun run = Run("NUMBER X, I\nFOR I = 1 TO 2\nX = " + Chain("1", " + ", 200000) + "\nNEXT\nPRINT X");
    EXPECT_EQ(run.output, "200000\n");
    EXPECT_EQ(run.errorMessage, "");
}

// A host that turns to step mode during a run hears of every line from then
// on, also inside the body of a loop that has run from its kept lines.
TEST_F(EngineTranslate, StepModeTurnedOnDuringARunStepsEveryLineFromThenOn) {
    const std::string script =
        "NUMBER I, X\nFOR I = 1 TO 4\nX = X + I\nIF X > 0 THEN\nNOTE(X)\nENDIF\nX = X * 2\nNEXT\nPRINT X";
    std::vector<std::string> steps;
    for (bool translated : {false, true}) {
        engine.m_TranslateLines = translated;
        engine.m_ExecutionMode = TxRun;
        int calls = 0;
        events.onUserFunction = [&](int, int) {
            if (++calls == 3) engine.m_ExecutionMode = TxStep;
        };
        EXPECT_EQ(Run(script).output, "52\n");
        std::string lines;
        for (int line : events.steps) lines += std::to_string(line) + " ";
        steps.push_back(lines);
    }
    EXPECT_EQ(steps[1], steps[0]);
    EXPECT_NE(steps[0], "");
}

// A subscript one past the highest index is out of range in every dimension
// and in every statement that reads or writes a cell, whichever form runs it:
// the second round of each loop reads W(1, 4), which must not become W(2, 0).
// A loop whose label or WHILE is on the first line of the script goes back
// within the same run text like any other: the statements of its next rounds
// run from what was kept of them.
TEST_F(EngineTranslate, ALoopBackToTheFirstLineRunsFromTheKeptForms) {
    ASSERT_TRUE(engine.AddVariable("A", TxNumber).Succeeded());
    const std::vector<std::string> loops = {
        ":T\nA = A + 1\nIF A < 5 THEN GOTO T\nPRINT A",
        "WHILE A < 5\nA = A + 1\nWEND\nPRINT A",
    };
    for (const std::string& loop : loops) {
        ExpectOnEveryPath(loop, "5\n");
        for (int mode : {TxRun, TxStep}) {
            Observe(loop, true, mode);
            EXPECT_GT(engine.Kept().TranslatedCount(), 0u) << loop << "\nmode " << mode;
        }
    }
}

TEST_F(EngineTranslate, ASubscriptPastTheHighestIndexIsOutOfRangeOnEveryPath) {
    const std::string declarations = "NUMBER A, K\nSTRING S\nNUMBER D(5) E(3, 3)\nSTRING W(3, 3)\n"
                                     "W(2, 0) = \"wrong\"\nE(2, 0) = 7\nD(0) = 7\n";
    const std::vector<std::string> statements = {
        "S = W(1, K)",
        "S = W(1, K) + \"!\"",
        "A = LEN(W(1, K))",
        "W(1, K) = \"x\"",
        "W(1, K) = S + \"x\"",
        "A = E(1, K)",
        "A = E(1, K) + 1",
        "A = E(1, K) * SQR(4)",
        "E(1, K) = 1",
        "E(1, K) = A + LEN(S)",
        "A = D(K + 2)",
        "A = D(K + 2) + SQR(4)",
        "D(K + 2) = LEN(S)",
        "IF E(1, K) == 0 THEN A = 1",
        "IF W(1, K) == \"\" THEN A = 1",
    };
    for (const std::string& statement : statements)
        ExpectOnEveryPath(declarations + "FOR K = 3 TO 4\n" + statement + "\nPRINT K\nNEXT", "3\n",
                          "9: Subscript out of Range");
    ExpectOnEveryPath(declarations + "K = 4\nWHILE E(1, K) == 0\nK = K + 1\nWEND", "", "9: Subscript out of Range");
}

// SGN of 0 is 0, beside numbers its sign is seen in, on every path.
TEST_F(EngineTranslate, SgnOfZeroIsZeroOnEveryPath) {
    ExpectOnEveryPath("NUMBER A, Z, K\nFOR K = 1 TO 2\nA = SGN(Z) + 5\nPRINT A\nNEXT", "5\n5\n");
    ExpectOnEveryPath("NUMBER A, Z, K\nFOR K = 1 TO 2\nA = SGN(Z) * 4 + SGN(Z - 0.5) + SGN(Z + 0.001) * 2\n"
                      "PRINT A\nIF SGN(Z) == 0 THEN PRINT \"zero\"\nNEXT",
                      "1\nzero\n1\nzero\n");
}

// The search of a SWITCH passes over a SWITCH nested in a CASE body whole:
// its CASE items are not the outer SWITCH's, also once the search runs from
// the table made of what earlier searches read (the third round).
TEST_F(EngineTranslate, ASwitchNestedInACaseBodyKeepsItsCaseItemsToItself) {
    const std::string script =
        "NUMBER I, K, N, X\nFOR I = 1 TO 3\nK = I\nSWITCH K\nCASE 1\nSWITCH N\nCASE 3\nX = X + 200\nENDSWITCH\n"
        "CASE 3\nX = X + 111\nENDSWITCH\nNEXT\nPRINT X";
    ExpectOnEveryPath(script, "111\n");
    ExpectOnEveryPath("NUMBER I, K, N, X\nFOR I = 1 TO 3\nK = I\nSWITCH K\nCASE 1\nSWITCH N\nCASE 3\nX = X + 200\n"
                      "DEFAULT\nX = X + 1\nENDSWITCH\nCASE 2\nX = X + 10\nDEFAULT\nX = X + 100\nENDSWITCH\nNEXT\n"
                      "PRINT X",
                      "111\n");
}

// A host may stop the run in its step handler (Terminate, Reset), or turn
// to run mode there, at any step: the run follows at once, on the kept forms
// as on the reference. The lines of the bodies start with variables, cells
// (whose subscripts are read before the step), host calls, keywords and GOSUB.
TEST_F(EngineTranslate, AHostThatStopsOrRunsInItsStepHandlerIsFollowedAtOnce) {
    const std::string script = std::string(kDeclarations) +
                               "FOR K = 1 TO 3\nA = A + K\nD(K) = A * 2\nW(K) = S + \"!\"\nBUMP(K)\nA = A + TWICE(K)\n"
                               "IF D(K) > 3 THEN\n"
                               "E(K, 1) = D(K) + 1\nB = B + 1\nENDIF\nSWITCH K\nCASE 2\nD(K + 1) = B\nDEFAULT\n"
                               "GOSUB ADD\nENDSWITCH\nNEXT\nPRINT A; B; D(2); W(3)\nEND\n:ADD\nE(K, 2) = K\nRETURN";
    events.onStep = nullptr;
    const std::string allSteps = Observe(script, false, TxStep).steps;
    const int steps = static_cast<int>(std::count(allSteps.begin(), allSteps.end(), ' '));
    ASSERT_GT(steps, 20);
    for (const char* action : {"terminate", "reset", "run"})
        for (int at = 1; at <= steps + 1 && !HasFailure(); ++at) {
            int seen = 0;
            events.onStep = [&, action, at](int) {
                if (++seen != at) return;
                if (std::string(action) == "terminate")
                    engine.Terminate();
                else if (std::string(action) == "reset")
                    engine.Reset();
                else
                    engine.m_ExecutionMode = TxRun;
            };
            seen = 0;
            const Observed reference = Observe(script, false, TxStep);
            seen = 0;
            Observed translated = Observe(script, true, TxStep);
            // The evaluator's registers of a run stopped in the step handler
            // are not the host's to read: the reference has read the line's
            // first token before its step, the kept forms read nothing.
            if (std::string(action) != "run") translated.registers = reference.registers;
            EXPECT_EQ(translated, reference) << action << " at step " << at;
        }
    events.onStep = nullptr;
}

// A host may stop the run inside any call (Terminate, Reset, an exception),
// or turn to step mode or to run mode there: the run follows at once, on the
// kept forms as on the reference. The calls stand in sums, conditions, arguments and
// statements of their own, in bodies the run keeps and in lines it does not.
TEST_F(EngineTranslate, AHostThatStopsOrStepsInACallIsFollowedAtOnce) {
    const std::string script = std::string(kDeclarations) +
                               "FOR K = 1 TO 3\nA = A + TWICE(K)\nBUMP(K, S)\nD(K) = TWICE(B) + PLACE()\n"
                               "IF PLACE() > 2 THEN\nS = JOIN(S, T)\nENDIF\nTWICE(A)\nJ = 0\n"
                               "WHILE PLACE() < 4 + K AND J < 2\nJ = J + 1\nBUMP(J)\nWEND\nNEXT\nPRINT A; B; D(2); S";
    int calls = 0;
    onCall_ = [&] { ++calls; };
    Observe(script, false, TxRun);
    ASSERT_GT(calls, 20);
    const int total = calls;
    for (const char* action : {"terminate", "reset", "throw", "step", "run"})
        for (int mode : {TxRun, TxStep})
            for (int at = 1; at <= total && !HasFailure(); ++at) {
                onCall_ = [&, action, at] {
                    if (++calls != at) return;
                    const std::string what = action;
                    if (what == "terminate")
                        engine.Terminate();
                    else if (what == "reset")
                        engine.Reset();
                    else if (what == "throw")
                        throw std::runtime_error("host failed");
                    else
                        engine.m_ExecutionMode = what == "step" ? TxStep : TxRun;
                };
                calls = 0;
                const Observed reference = Observe(script, false, mode);
                calls = 0;
                Observed translated = Observe(script, true, mode);
                // The registers of a run stopped inside a call are not the
                // host's to read: the reference stops in the middle of the
                // statement, the kept form at its end.
                if (std::string(action) == "terminate" || std::string(action) == "reset")
                    translated.registers = reference.registers;
                EXPECT_EQ(translated, reference) << action << " at call " << at << " mode " << mode;
            }
    onCall_ = nullptr;
}

// Random statements of every shape the translation covers and some it does
// not, with operands that leave the ranges now and then.
class ScriptGenerator {
public:
    // `hostCalls`: host functions stand among the operands and statements.
    explicit ScriptGenerator(unsigned seed, bool hostCalls = false) : next_(seed), hostCalls_(hostCalls) {}

    std::string Script() {
        std::string script = std::string(kDeclarations) + "NUMBER P0, P1, Q0, Q1\n";
        const unsigned statements = 3 + next_(8);
        script += "FOR K = 1 TO " + std::to_string(1 + next_(4)) + "\n";
        for (unsigned i = 0; i < statements; ++i) script += Statement(2) + "\n";
        script += "NEXT\n:OUT\nNOTE(A, B, S)\nNOTE(D(1), W(1), E(1, 2))\nPRINT A; B; C; S; T\nEND\n";
        script += ":SUB1\n" + Assignment() + "\nRETURN\n:SUB2\nIF " + Condition() + " THEN RETURN\n" + Assignment() +
                  "\nRETURN";
        return script;
    }

    // Statements whose expressions hold parentheses right beside every
    // operator, nested, with calls and cells within them and around them. A
    // condition follows a statement that leaves the evaluator's level of the
    // last operator read at one of its values, which the translation does
    // not know.
    std::string ParenthesisScript() {
        std::string script = std::string(kDeclarations) + "NUMBER Z\nFOR K = 1 TO 2\n";
        for (unsigned i = 3 + next_(6); i > 0; --i) {
            switch (next_(8)) {
            case 0: script += next_.Pick(levels_) + "\nIF " + GroupedCondition() + " THEN A = 1 ELSE A = 2\n"; break;
            case 1: script += next_.Pick(levels_) + "\nJ = 0\nWHILE " + GroupedCondition() + " AND J < 2\nJ = J + 1\nWEND\n"; break;
            case 2: script += "NOTE(" + Grouped(2) + ", " + Grouped(1) + ")\n"; break;
            case 3: script += next_.Pick(textTargets_) + " = " + GroupedText(2) + "\n"; break;
            case 4:
                // Bounds read again every round: MOD keeps the rounds few.
                script += "FOR I = 1 TO (" + Grouped(2) + ") MOD 4" +
                          (next_.Chance(30) ? " STEP 1 + (" + Grouped(1) + ") MOD 2" : "") + "\n" +
                          next_.Pick(numberTargets_) + " = " + Grouped(1) + "\nNEXT\n";
                break;
            default: script += next_.Pick(numberTargets_) + " = " + Grouped(3) + "\nPRINT " + Grouped(1) + "\n"; break;
            }
        }
        return script + "NEXT\nPRINT A; B; C; S; T";
    }

private:
    std::string Grouped(int depth) {
        std::string expression = GroupedFactor(depth);
        for (unsigned i = next_(3); i > 0; --i) expression += next_.Pick(numberOperators_) + GroupedFactor(depth);
        return expression;
    }

    std::string GroupedFactor(int depth) {
        if (depth <= 0 || next_.Chance(25)) return next_.Pick(smallOperands_);
        switch (next_(11)) {
        case 0: return "(" + GroupedCondition(depth - 1) + ")";
        case 8: return "NOTE(" + Grouped(depth - 1) + ", " + Grouped(depth - 1) + ")";
        case 1: return next_.Pick(mathFunctions_) + "(" + Grouped(depth - 1) + ")";
        case 2: return "ABS(" + Grouped(depth - 1) + ")";
        case 3: return "NOT (" + Grouped(depth - 1) + ")";
        case 4: return next_.Chance(50) ? "-" + next_.Pick(smallOperands_) : "-(" + Grouped(depth - 1) + ")";
        case 5: return "D(" + next_.Pick(subscripts_) + ")";
        case 6: return "LEN(" + GroupedText(depth - 1) + ")";
        default: return "(" + Grouped(depth - 1) + ")";
        }
    }

    std::string GroupedCondition(int depth = 2) {
        std::string condition = Grouped(depth);
        if (next_.Chance(70)) condition += next_.Pick(relations_) + Grouped(depth);
        if (next_.Chance(30)) condition += next_.Pick(logicals_) + Grouped(depth);
        return condition;
    }

    std::string GroupedText(int depth) {
        std::string expression = "(" + Text(depth) + ")";
        while (next_.Chance(40)) expression += " + " + (next_.Chance(50) ? "(" + Grouped(depth) + ")" : Text(depth));
        return expression;
    }

    std::string Statement(int depth) {
        if (hostCalls_ && next_.Chance(15)) return HostStatement();
        switch (next_(depth > 0 ? 16 : 13)) {
        case 13: return NestedBlock(depth - 1);
        case 14: return NestedBlock(depth - 1);
        case 15: return next_.Chance(50) ? next_.Pick(quietLines_) : next_.Pick(exits_);
        case 10:
        case 11: return Switch(next_.Chance(20));
        case 12: return next_.Chance(50) ? "GOSUB SUB1" : "GOSUB SUB2";
        case 0:
            return "IF " + Condition() + " THEN " + Branch() + (next_.Chance(50) ? " ELSE " + Branch() : "");
        case 1: return "IF " + Condition() + " THEN\n" + Assignment() + "\nELSE\n" + Assignment() + "\nENDIF";
        case 2:
            return "J = 0\nWHILE " + Condition() + " AND J < 3\nJ = J + 1\n" + Assignment() + "\nWEND";
        case 3: return "PRINT " + Numeric(2) + "; \" \"; " + Text(2);
        case 4: return "NOTE(" + Numeric(2) + ", " + Text(1) + ", " + Numeric(1) + ")";
        case 5: {
            // A loop body of assignments only runs without the statement dispatch.
            std::string loop = "FOR I = 1 TO " + std::to_string(1 + next_(3)) + "\n";
            for (unsigned lines = 1 + next_(3); lines > 0; --lines) loop += Assignment() + "\n";
            return loop + "NEXT";
        }
        default: return Assignment();
        }
    }

    // A block whose body holds statements of every kind, blocks among them,
    // which the run loop keeps and runs without its dispatch from the second
    // round of the loops around it on.
    std::string NestedBlock(int depth) {
        std::string body;
        for (unsigned lines = next_(4); lines > 0; --lines) body += Statement(depth) + "\n";
        switch (next_(4)) {
        case 0: return "IF " + Condition() + " THEN\n" + body + "ENDIF";
        case 1: return "IF " + Condition() + " THEN\n" + body + "ELSE\n" + Statement(depth) + "\nENDIF";
        case 2: {
            const std::string counter = "P" + std::to_string(depth);
            return counter + " = 0\nWHILE " + counter + " < " + std::to_string(1 + next_(3)) + "\n" + counter + " = " +
                   counter + " + 1\n" + body + "WEND";
        }
        default: return "FOR Q" + std::to_string(depth) + " = 1 TO " + std::to_string(1 + next_(3)) + "\n" + body + "NEXT";
        }
    }

    // A SWITCH on a number or a text, with CASE items that match now and
    // then, bodies of any statements and at times a SWITCH within a body.
    std::string Switch(bool nested) {
        const bool text = next_.Chance(30);
        std::string block = "SWITCH " + (text ? Text(1) : Numeric(1)) + "\n";
        for (unsigned cases = 1 + next_(4); cases > 0; --cases) {
            block += "CASE " + CaseItem(text);
            if (next_.Chance(25)) block += ", " + CaseItem(text);
            block += "\n";
            for (unsigned lines = next_(3); lines > 0; --lines)
                block += (nested && next_.Chance(30) ? Switch(false) : BodyLine()) + "\n";
        }
        if (next_.Chance(50)) block += "DEFAULT\n" + BodyLine() + "\n";
        return block + "ENDSWITCH";
    }

    std::string CaseItem(bool text) {
        if (next_.Chance(5)) return text ? Plain() : next_.Pick(plainTexts_);
        if (text) return next_.Chance(80) ? next_.Pick(plainTexts_) : "> " + next_.Pick(plainTexts_);
        if (next_.Chance(20)) return next_.Pick(relations_) + Plain();
        if (next_.Chance(10)) return next_.Pick(relations_) + "(" + Numeric(1) + ")" + next_.Pick(logicals_) +
                                     next_.Pick(relations_) + Factor(1);
        if (next_.Chance(15)) return Numeric(1) + next_.Pick(logicals_) + Plain();
        return next_.Chance(70) ? std::to_string(next_(5)) : Numeric(1);
    }

    // The branch of a single-line IF.
    std::string Branch() { return hostCalls_ && next_.Chance(30) ? HostStatement() : Assignment(); }

    std::string HostStatement() {
        switch (next_(4)) {
        case 0: return "BUMP(" + Numeric(1) + (next_.Chance(50) ? ", " + Text(1) : "") + ")";
        case 1: return "TWICE(" + Numeric(1) + ")";
        case 2: return "JOIN(" + Text(1) + ")";
        default: return "PLACE()";
        }
    }

    std::string HostFactor(int depth) {
        switch (next_(3)) {
        case 0: return "TWICE(" + Numeric(depth - 1) + ")";
        case 1: return "NOTE(" + Numeric(depth - 1) + ", " + Text(depth - 1) + ")";
        default: return "PLACE()";
        }
    }

    std::string BodyLine() {
        if (hostCalls_ && next_.Chance(20)) return HostStatement();
        switch (next_(6)) {
        case 0: return "PRINT " + Numeric(1) + "; " + Text(1);
        case 1: return "NOTE(" + Numeric(1) + ", " + Text(1) + ")";
        default: return Assignment();
        }
    }

    std::string Assignment() {
        if (next_.Chance(30)) return next_.Pick(textTargets_) + " = " + Text(2);
        return next_.Pick(numberTargets_) + " = " + Numeric(2);
    }

    std::string Condition(int depth = 2) {
        std::string condition = Relation(depth);
        while (next_.Chance(30)) condition += next_.Pick(logicals_) + Relation(depth);
        return condition;
    }

    std::string Relation(int depth) {
        if (next_.Chance(25)) return Text(depth) + next_.Pick(relations_) + Text(depth);
        if (next_.Chance(25)) return Numeric(depth);
        return Numeric(depth) + next_.Pick(relations_) + Numeric(depth);
    }

    std::string Numeric(int depth) {
        std::string expression = Factor(depth);
        const unsigned length = next_(3);
        for (unsigned i = 0; i < length; ++i) expression += next_.Pick(numberOperators_) + Factor(depth);
        return expression;
    }

    std::string Factor(int depth) {
        if (depth <= 0) return Plain();
        if (hostCalls_ && next_.Chance(15)) return HostFactor(depth);
        switch (next_(12)) {
        case 0: return "(" + Numeric(depth - 1) + ")";
        case 1: return "(" + Condition(depth - 1) + ")";
        case 2: return "-" + Plain();
        case 3: return "NOT " + (next_.Chance(50) ? Plain() : "(" + Numeric(depth - 1) + ")");
        case 4: return next_.Pick(mathFunctions_) + "(" + Numeric(depth - 1) + ")";
        case 5: return "LEN(" + Text(depth - 1) + ")";
        case 6: return "INSTR(" + Text(depth - 1) + ", " + Text(depth - 1) + ")";
        case 7: return "ASC(" + Text(depth - 1) + ")";
        default: return Plain();
        }
    }

    std::string Plain() { return next_.Pick(plainOperands_); }

    std::string Text(int depth) {
        std::string expression = TextFactor(depth);
        while (next_.Chance(30)) expression += " + " + (next_.Chance(70) ? TextFactor(depth) : Plain());
        return expression;
    }

    std::string TextFactor(int depth) {
        if (depth <= 0) return next_.Pick(plainTexts_);
        if (hostCalls_ && next_.Chance(15))
            return "JOIN(" + Text(depth - 1) + (next_.Chance(50) ? ", " + Text(depth - 1) : "") + ")";
        switch (next_(8)) {
        case 0: return "MID(" + Text(depth - 1) + ", " + Numeric(depth - 1) + ", " + Plain() + ")";
        case 1: return "LEFT(" + Text(depth - 1) + ", " + Plain() + ")";
        case 2: return "STR(" + Numeric(depth - 1) + ")";
        case 3: return "UCASE(" + Text(depth - 1) + ")";
        case 4: return "(" + Text(depth - 1) + ")";
        default: return next_.Pick(plainTexts_);
        }
    }

    RepeatableRandom next_;
    bool hostCalls_;
    const std::vector<std::string> numberTargets_ = {"A", "B", "C", "N", "D(N)", "D(K)", "E(K, N - 2)", "D(B)"};
    const std::vector<std::string> textTargets_ = {"S", "T", "W(K)", "W(N - 2)"};
    const std::vector<std::string> plainOperands_ = {"A", "B", "C", "N", "K", "0.1", "3", "7.25", "0", "2",
                                                     "D(K)", "D(N)", "E(K, 2)", "D(N + K)", "E(1, 2)"};
    const std::vector<std::string> plainTexts_ = {"S", "T", "U", "\"ab\"", "\"\"", "W(K)", "W(1)"};
    const std::vector<std::string> numberOperators_ = {" + ", " - ", " * ", " / ", " \\ ", " MOD ", " ^ "};
    const std::vector<std::string> relations_ = {" < ", " > ", " == ", " <> ", " <= ", " >= "};
    const std::vector<std::string> logicals_ = {" AND ", " OR "};
    const std::vector<std::string> mathFunctions_ = {"SQR", "INT", "ABS", "SGN", "SIN", "LOG", "EXP"};
    // Operands whose powers and products stay in range.
    const std::vector<std::string> smallOperands_ = {"A", "B", "K", "N", "2", "0.5", "3", "0", "D(K)", "E(1, 2)"};
    // A parenthesis in a subscript is read at the subscript's level, which
    // may end it with an error.
    const std::vector<std::string> subscripts_ = {"K", "K", "K", "K", "N - K", "K + 1", "K * 2", "ABS(K)",
                                                  "INT(K / 2)", "(K)", "K + (1)", "2 ^ (K) - 1"};
    // Statements after which the evaluator's level is that of ^, *, +, MOD,
    // a comparison, AND or the assignment.
    const std::vector<std::string> levels_ = {"Z = 2 ^ 1", "Z = 2 * 1", "Z = 1 + 1", "Z = 7 MOD 4",
                                              "Z = 1 < 2", "Z = (1 AND 1)", "Z = 1", "Z = (2) ^ (1)"};
    // Lines that do nothing, between the statements of a body.
    const std::vector<std::string> quietLines_ = {"K = K + 0", "", "' a comment", "REM a remark",
                                                  "A = A ' and a comment", ":HERE"};
    // Ways out of the blocks around a statement, taken at a random round.
    const std::vector<std::string> exits_ = {"IF A > 3 THEN BREAK",   "IF B < 0 THEN CONTINUE",
                                             "IF K == 3 THEN GOTO OUT", "IF N > 6 THEN END",
                                             "IF C > 2 THEN RETURN",    "BREAK"};
};

TEST_F(EngineTranslate, RandomScriptsRunAsTheEvaluatorRunsThem) {
    ScriptGenerator generator(2026);
    for (int round = 0; round < 400 && !HasFailure(); ++round) ExpectSameBothWays(generator.Script());
}

TEST_F(EngineTranslate, RandomParenthesesRunAsTheEvaluatorRunsThem) {
    ScriptGenerator generator(2412);
    for (int round = 0; round < 400 && !HasFailure(); ++round) ExpectSameBothWays(generator.ParenthesisScript());
}

TEST_F(EngineTranslate, RandomScriptsWithHostCallsRunAsTheEvaluatorRunsThem) {
    ScriptGenerator generator(2027, true);
    for (int round = 0; round < 400 && !HasFailure(); ++round) ExpectSameBothWays(generator.Script());
}

}  // namespace
}  // namespace pevox::test
