// The host data interface: registrations, the host-variable lines, variables
// and array cells a script leaves, and the arguments and result of a call.
#include "ScriptFixture.h"
#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pevox::test {
namespace {

class EngineHostData : public ScriptFixture {
protected:
    // The message of a refusal, "" for a call that succeeded.
    static std::string Refusal(const HostResult& result) {
        // Only a Refused result yields its message, so a Declined result also reads as "".
        return result.status == HostResult::Refused ? result.message : std::string();
    }
    static HostIndexes At(int first, int second = -1, int third = -1, int fourth = -1, int fifth = -1) {
        // Indexes not given are -1, so At(9, 4) is {9, 4, -1, -1, -1}.
        return {first, second, third, fourth, fifth};
    }
};

TEST_F(EngineHostData, AddFunctionRefusesBadNamesAndOrdinals) {
    // The second argument of AddFunction is the parameter count and the third is the ordinal.
    // Names are trimmed and compared without case, so myfn clashes with MyFn and count with the
    // host variable Count; ordinal 5 is already taken, and 0 and 255 are refused. Each refusal
    // sets the exit code to TxKilled, which is why the loop resets it before each row.
    ASSERT_TRUE(engine.AddFunction(" MyFn ", 1, 5, TxNumber).Succeeded());
    ASSERT_TRUE(engine.AddVariable("Count", TxNumber).Succeeded());
    const std::string invalid = "Invalid symbol name or ordinal value.\n\rFailed to add function : ";
    const struct {
        const char* name;
        int ordinal;
        std::string message;
    } cases[] = {
        {"Len", 9, "Attempt to use reserved word!"},
        {"1AB", 9, "First character may not be a digit!"},
        {"AB$", 9, "Illegal character(s) in Variable Identifier!"},
        {"myfn", 6, invalid + "myfn"},
        {"Other", 5, invalid + "Other"},
        {"Zero", 0, invalid + "Zero"},
        {"Big", 255, invalid + "Big"},
        {"count", 7, invalid + "count"},  // a host variable's name
    };
    for (const auto& row : cases) {
        engine.m_ExitCode = TxNormal;
        EXPECT_EQ(Refusal(engine.AddFunction(row.name, 1, row.ordinal, TxNumber)), row.message) << row.name;
        EXPECT_EQ(engine.m_ExitCode, TxKilled) << row.name;
    }
    // None of those refusals reached the error event; only the word reserved for future use does.
    EXPECT_TRUE(events.errors.empty());

    // A word reserved for future use is reported as a script error first.
    EXPECT_EQ(Refusal(engine.AddFunction("Loop", 1, 9, TxNumber)), "Attempt to use reserved word!");
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].message, "Keyword Loop reserved for future use.");
    EXPECT_EQ(engine.m_ExitCode, TxKilled);

    // Lookup uses the upper-case name. The display name keeps the case it was given and loses the
    // spaces, and SymCount holds the ordinal 5.
    const TERP_SYMBOL_TAG* function = engine.FindFunctionByName("MYFN");
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->SymDisplayName, "MyFn");
    EXPECT_EQ(function->SymCount, 5);
}

TEST_F(EngineHostData, MinimumArgumentsOfAHostFunction) {
    // The fifth argument is the least count, so Opt takes two or three arguments; without it, All
    // needs all three. The handler answers with the count it receives, so Opt prints 2 and then 3.
    ASSERT_TRUE(engine.AddFunction("Opt", 3, 1, TxNumber, 2).Succeeded());
    ASSERT_TRUE(engine.AddFunction("All", 3, 2, TxNumber).Succeeded());
    events.onUserFunction = [this](int, int count) { engine.m_UserNReturn = count; };
    EXPECT_EQ(Run("PRINT Opt(1, 2)\nPRINT Opt(1, 2, 3)").output, "2\n3\n");
    const ScriptRun tooFew = Run("PRINT All(1, 2)");
    EXPECT_EQ(tooFew.errorMessage, "Too few parameters in call to ALL");
    EXPECT_EQ(tooFew.exitCode, TxError);
}

TEST_F(EngineHostData, RegistrationDuringARunLetsItGoOn) {
    ASSERT_TRUE(engine.AddFunction("F", 0, 1, TxNone).Succeeded());
    // Registering a function and a variable from inside a running call succeeds, and the run goes
    // on to its end with TxNormal.
    events.onUserFunction = [this](int, int) {
        EXPECT_TRUE(engine.AddFunction("Late", 0, 2, TxNone).Succeeded());
        EXPECT_TRUE(engine.AddVariable("LateVar", TxNumber).Succeeded());
    };
    const ScriptRun run = Run("F()\nPRINT \"after\"");
    EXPECT_EQ(run.output, "after\n");
    EXPECT_EQ(run.exitCode, TxNormal);
}

TEST_F(EngineHostData, HostVariableAndArrayLines) {
    // Each registration appends one line. A variable line keeps the trimmed name as given, with 1
    // or 2 for number or text, then the value and V or C. An array line has the upper-case name
    // and, for each of five dimensions, the highest index plus one, so At(9, 4) gives 10 ,5 ,0 ,0
    // ,0.
    ASSERT_TRUE(engine.AddVariable(" Count ", TxNumber).Succeeded());
    ASSERT_TRUE(engine.AddVariable("Title", TxString, true).Succeeded());
    ASSERT_TRUE(engine.AddArray("Grid", TxNumber, At(9, 4)).Succeeded());
    ASSERT_TRUE(engine.AddArray("Names", TxString, At(3, -5, 2)).Succeeded());
    const std::vector<std::string> lines = {
        "Count |1 |0 |V",
        "Title |2 | |C",
        "GRID |29 |10 ,5 ,0 ,0 ,0",
        // Every dimension after the first one left out is left out too.
        "NAMES |28 |4 ,0 ,0 ,0 ,0",
    };
    EXPECT_EQ(*engine.m_HostVariables, lines);

    // Names clash regardless of case and across variables and arrays, so grid is refused because
    // of the array GRID.
    EXPECT_EQ(Refusal(engine.AddVariable("COUNT", TxNumber)), "Variable COUNT already declared!");
    EXPECT_EQ(Refusal(engine.AddVariable("grid", TxString)), "Variable grid already declared!");
    EXPECT_EQ(Refusal(engine.AddVariable("Nothing", TxNone)), "Invalid variable type!");
    // An array's name must be one a script can write and the line can hold.
    EXPECT_EQ(Refusal(engine.AddArray("A|B", TxNumber, At(1))), "Illegal character(s) in Variable Identifier!");
    EXPECT_EQ(Refusal(engine.AddArray("Mid", TxNumber, At(1))), "Attempt to use reserved word!");
    // An array no run could make is refused at once, not at every run's set-up.
    EXPECT_EQ(Refusal(engine.AddArray("Huge", TxNumber, At(32767, 32767, 32767))),
              "Failed to allocate memory for array!");
    // None of the refused names, nor the array of 32768 cubed cells, added a line.
    EXPECT_EQ(engine.m_HostVariables->size(), lines.size());

    // A first dimension of 0 is Declined rather than Refused: it reports a script error, sets the
    // exit code to TxError instead of TxKilled, and adds no line.
    const HostResult declined = engine.AddArray("Empty", TxNumber, At(0));
    EXPECT_EQ(declined.status, HostResult::Declined);
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].message, "First Array dimension must be positive and greater than zero");
    EXPECT_EQ(engine.m_ExitCode, TxError);
    EXPECT_EQ(engine.m_HostVariables->size(), lines.size());

    // The script assigns the host variable and the host array cell directly. Title is an empty
    // constant, so PRINT shows 4 and nothing after it.
    const ScriptRun run = Run("Count = 4\nGrid(9, 4) = Count\nPRINT Grid(9, 4); Title");
    EXPECT_EQ(run.output, "4\n");
    EXPECT_EQ(run.exitCode, TxNormal);
}

TEST_F(EngineHostData, VariablesAScriptLeaves) {
    // The script's variables stay readable after the run. Each row gives the refusal for a text
    // read, a number read, a text write and a number write, with "" where the call succeeds. A
    // number can be read as text, but a text reads as a number only when it parses, so abc is
    // refused.
    Run("NUMBER N = 1.5\nSTRING S = \"abc\"\nSTRING T = \"12.5\"\nNUMBER A(1)");
    std::string text = "old";
    double number = 0;
    const struct {
        const char* name;
        std::string sGet, sSet, nGet, nSet;
    } cases[] = {
        {"N", "", "N is not a string variable name.", "", ""},
        {"S", "", "", "'abc' is not a valid floating point value", "Type Mismatch. S is not numeric."},
        {"A", "A is not a string variable.", "A is not a string variable name.", "Type Mismatch. A is an array.",
         "Type Mismatch. A is an array."},
        {"Nope", "Nope is not a variable name.", "Nope is not a variable name.", "Nope is not a variable name.", ""},
    };
    // The writes in this loop change the values: afterwards N is 2 and S is x, which the reads
    // below show.
    for (const auto& row : cases) {
        EXPECT_EQ(Refusal(engine.GetSVariable(row.name, text)), row.sGet) << row.name;
        EXPECT_EQ(Refusal(engine.GetNVariable(row.name, number)), row.nGet) << row.name;
        EXPECT_EQ(Refusal(engine.SetSVariable(row.name, "x")), row.sSet) << row.name;
        EXPECT_EQ(Refusal(engine.SetNVariable(row.name, 2)), row.nSet) << row.name;
    }
    // A failed read leaves an empty text.
    text = "old";
    engine.GetSVariable("A", text);
    EXPECT_EQ(text, "");

    // Names are trimmed and case-blind, so " n " finds N, whose value 2 was set by the loop; the
    // text 12.5 in T reads as the number 12.5.
    ASSERT_TRUE(engine.GetSVariable(" n ", text).Succeeded());
    EXPECT_EQ(text, "2");
    ASSERT_TRUE(engine.GetNVariable("T", number).Succeeded());
    EXPECT_EQ(number, 12.5);
    // 0.1 set from a double reads back in short form as 0.1.
    ASSERT_TRUE(engine.SetNVariable("N", 0.1).Succeeded());
    ASSERT_TRUE(engine.GetSVariable("N", text).Succeeded());
    EXPECT_EQ(text, "0.1");
    ASSERT_TRUE(engine.GetSVariable("S", text).Succeeded());
    EXPECT_EQ(text, "x");

    // Reset drops the script's variables, so N is no longer known.
    engine.Reset();
    EXPECT_EQ(Refusal(engine.GetNVariable("N", number)), "N is not a variable name.");
}

TEST_F(EngineHostData, ArrayCells) {
    // Dimensions are highest indexes, so A has 3 by 4 cells and S has 2 by 1.
    ASSERT_TRUE(engine.AddArray("A", TxNumber, At(2, 3)).Succeeded());
    ASSERT_TRUE(engine.AddArray("S", TxString, At(1, 0)).Succeeded());
    ASSERT_TRUE(engine.AddFunction("Poke", 0, 1, TxNone).Succeeded());
    // The handler writes a cell in the middle of the run, giving the name in lower case, and the
    // script then prints that cell.
    events.onUserFunction = [this](int, int) { EXPECT_TRUE(engine.SetNArray("a", 7, At(2, 3)).Succeeded()); };
    EXPECT_EQ(Run("Poke()\nPRINT A(2, 3)").output, "7\n");

    HostIndexes bounds{};
    // Bounds come back as they were registered, with -1 for the unused dimensions.
    ASSERT_TRUE(engine.GetArrayBounds("A", bounds).Succeeded());
    EXPECT_EQ(bounds, At(2, 3));
    // A dimension whose highest index is 0 is still a dimension.
    ASSERT_TRUE(engine.GetArrayBounds("S", bounds).Succeeded());
    EXPECT_EQ(bounds, At(1, 0));
    EXPECT_EQ(Refusal(engine.GetArrayBounds("Poke", bounds)), "Poke is not an array name.");

    double number = 0;
    ASSERT_TRUE(engine.GetNArray("A", number, At(2, 3)).Succeeded());
    EXPECT_EQ(number, 7);
    // Cell (2, 3) is the highest in both dimensions and is the last stored cell.
    EXPECT_EQ(engine.FindSymbol("A", kVariableList)->SymCells.back().Number, 7);
    // All four calls refuse each row: a first index past its bound, a negative first index, a
    // second index of 5 past A's 3, and a second index of -2, which unlike -1 does not count as
    // left out.
    const struct {
        HostIndexes at;
        std::string getN, setN, getS, setS;
    } cases[] = {
        {At(3, 0), "Subscript out of Range referencing: A", "Subscript out of range referencing: A",
         "Subscript out of range referencing: S", "Subscript out of range referencing: S"},
        {At(-1), "First Subscript must be >= zero referencing A", "First subscript must be >= zero referencing: A",
         "First subscript must be >= zero referencing: S", "First subscript must be >= zero referencing: S"},
        // Each subscript is checked against its own dimension: (0, 5) is not cell (1, 1).
        {At(0, 5), "Subscript out of Range referencing: A", "Subscript out of range referencing: A",
         "Subscript out of range referencing: S", "Subscript out of range referencing: S"},
        {At(1, -2), "Subscript out of Range referencing: A", "Subscript out of range referencing: A",
         "Subscript out of range referencing: S", "Subscript out of range referencing: S"},
    };
    std::string text;
    for (const auto& row : cases) {
        EXPECT_EQ(Refusal(engine.GetNArray("A", number, row.at)), row.getN);
        EXPECT_EQ(Refusal(engine.SetNArray("A", 1, row.at)), row.setN);
        EXPECT_EQ(Refusal(engine.GetSArray("S", text, row.at)), row.getS);
        EXPECT_EQ(Refusal(engine.SetSArray("S", "x", row.at)), row.setS);
    }
    // A call on an array of the other type is refused with its own message.
    EXPECT_EQ(Refusal(engine.GetNArray("S", number, At(0))), "S is not a numeric array name");
    EXPECT_EQ(Refusal(engine.SetNArray("S", 1, At(0))), "Sis not a numeric array name");
    EXPECT_EQ(Refusal(engine.GetSArray("A", text, At(0))), "A is not a string array name.");

    // At(1) and At(1, 0) reach the same cell, so an index left out counts as 0.
    ASSERT_TRUE(engine.SetSArray("S", "last", At(1)).Succeeded());
    ASSERT_TRUE(engine.GetSArray("S", text, At(1, 0)).Succeeded());
    EXPECT_EQ(text, "last");
    // ClearArray empties text cells and zeroes number cells, as the reads after it show.
    ASSERT_TRUE(engine.ClearArray("S").Succeeded());
    ASSERT_TRUE(engine.ClearArray("A").Succeeded());
    ASSERT_TRUE(engine.GetSArray("S", text, At(1)).Succeeded());
    EXPECT_EQ(text, "");
    ASSERT_TRUE(engine.GetNArray("A", number, At(2, 3)).Succeeded());
    EXPECT_EQ(number, 0);
    EXPECT_EQ(Refusal(engine.ClearArray("Nope")), "Nope is not an array name.");
}

TEST_F(EngineHostData, ArgumentsAndResultsOfACall) {
    // F takes three arguments and returns a text; G, ordinal 2, takes none.
    ASSERT_TRUE(engine.AddFunction("F", 3, 1, TxString).Succeeded());
    ASSERT_TRUE(engine.AddFunction("G", 0, 2, TxString).Succeeded());
    std::vector<std::string> seen;
    events.onUserFunction = [&](int ordinal, int) {
        if (ordinal != 1) return;  // G answers nothing: the last result stands
        // GetNParam gives 0 for slot 0, for slot 4 past the three arguments, and for the text x.
        // std::to_string writes six decimals, hence 1.500000.
        seen = {std::to_string(engine.GetNParam(1)), engine.GetSParam(2), engine.GetSParam(3),
                std::to_string(engine.GetNParam(0)), std::to_string(engine.GetNParam(4)),
                std::to_string(engine.GetNParam(2))};
        engine.m_UserSReturn = "result";
    };
    // G's handler sets nothing, so its call prints the result F left behind.
    const ScriptRun run = Run("NUMBER N = 2\nPRINT F(1.5, \"x\", N)\nPRINT G()");
    EXPECT_EQ(run.output, "result\nresult\n");
    const std::vector<std::string> expected = {"1.500000", "x", "2.000000000000000000", "0.000000", "0.000000",
                                               "0.000000"};
    EXPECT_EQ(seen, expected);
    // After the run the arguments are gone: a text reads empty and a number reads 0.
    EXPECT_EQ(engine.GetSParam(1), "");
    EXPECT_EQ(engine.GetNParam(1), 0);
}

// A number reads as the value of its text however the engine wrote it: a
// whole one, one past fifteen digits, a reference's eighteen decimals, a
// fraction, an exponent, a text that is no number. The host may ask for the
// number before the text (which is made only then) or after it; the calls
// run twice, the second time from their translated form.
TEST_F(EngineHostData, ANumberArgumentReadsAsTheValueOfItsText) {
    ASSERT_TRUE(engine.AddFunction("F", 1, 1, TxNone).Succeeded());
    std::vector<std::pair<std::string, double>> seen;
    events.onUserFunction = [&](int, int) {
        // Asking for the number first, then the text, then the number again must give the same
        // value.
        const double number = engine.GetNParam(1);
        seen.emplace_back(engine.GetSParam(1), number);
        EXPECT_EQ(engine.GetNParam(1), number);
    };
    // The FOR loop makes the sixteen calls twice. B is 10^12 * 10^12 = 1E24, and W + 1 is 1E15,
    // which takes the exponent form. N and -Z are written with 18 decimals, while Z * -1 gives 0
    // and R * 3 shows as 0.3.
    const ScriptRun run = Run(
        "NUMBER N = -123456789012345\nNUMBER Z = 0\nNUMBER R = 0.1\nNUMBER B = 1000000000000 * 1000000000000\n"
        "NUMBER K, W = 999999999999999\nFOR K = 1 TO 2\n"
        "F(0)\nF(-42)\nF(123456789012345)\nF(1234567890123456)\nF(N)\nF(-Z)\nF(R)\nF(1.5)\nF(B)\nF(\"12x\")\nF(\"007\")\n"
        "F(W)\nF(W + 1)\nF(-W * 1)\nF(Z * -1)\nF(R * 3)\nNEXT");
    ASSERT_EQ(run.errorMessage, "");
    ASSERT_EQ(seen.size(), 32u);
    // round selects the first or second pass; seen[round + 8] is the ninth call, F(B).
    for (const std::size_t round : {0u, 16u}) {
        EXPECT_EQ(seen[round + 8].first, "1E24");
        EXPECT_EQ(seen[round + 4].first, "-123456789012345.000000000000000000");
        EXPECT_EQ(seen[round + 4].second, -123456789012345.0);
        EXPECT_EQ(seen[round + 5].first, "0.000000000000000000");
        EXPECT_EQ(seen[round + 12].first, "1E15");
        EXPECT_EQ(seen[round + 14].first, "0");
        EXPECT_EQ(seen[round + 15].first, "0.3");
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const auto& [text, number] = seen[i];
        long double parsed = 0;
        // A text that does not parse, such as 12x, must read as 0; otherwise the number is the
        // parsed text narrowed to double, and its sign bit must agree as well, which matters for
        // zeros.
        const double expected = platform::ParseFloat(text, parsed) ? static_cast<double>(parsed) : 0;
        EXPECT_EQ(number, expected) << text;
        EXPECT_EQ(std::signbit(number), std::signbit(expected)) << text;
        if (i < 16) {
            // The second pass must see the same text and number as the first.
            EXPECT_EQ(seen[i + 16], seen[i]) << text;
        }
    }
}

// A call within an argument has texts of its own, and a call with fewer
// arguments than the one before sees none of the earlier texts.
TEST_F(EngineHostData, EveryCallSeesItsOwnArguments) {
    // H takes one to three arguments and returns a text.
    ASSERT_TRUE(engine.AddFunction("H", 3, 1, TxString, 1).Succeeded());
    std::vector<std::string> calls;
    // Reads four slots per call, one past H's limit, so slots beyond a call's own arguments must
    // read empty; each call answers r followed by its count.
    events.onUserFunction = [&](int, int count) {
        std::string call;
        for (int i = 1; i <= 4; ++i) call += engine.GetSParam(i) + "|";
        calls.push_back(std::to_string(count) + ": " + call);
        engine.m_UserSReturn = "r" + std::to_string(count);
    };
    // The inner H("inner", 2.5) runs first and returns r2 into the outer call. H("a") then sees
    // only its own text, and H(N, "") sees an empty second argument.
    const ScriptRun run = Run("NUMBER N = 7\nPRINT H(1, H(\"inner\", 2.5), N)\nPRINT H(\"a\")\nPRINT H(N, \"\")");
    EXPECT_EQ(run.errorMessage, "");
    EXPECT_EQ(run.output, "r3\nr1\nr2\n");
    const std::vector<std::string> expected = {"2: inner|2.5|||", "3: 1|r2|7.000000000000000000||", "1: a||||",
                                               "2: 7.000000000000000000||||"};
    EXPECT_EQ(calls, expected);
}

TEST_F(EngineHostData, ConstantsAreSetAtEveryRunAndLeftOutOfDumps) {
    ASSERT_TRUE(engine.AddVariable("TYPE_BYTE", TxNumber, true).Succeeded());
    ASSERT_TRUE(engine.AddVariable("Counter", TxNumber).Succeeded());
    // onInitialize runs during the set-up of each run, so the constant holds its value before the
    // first statement.
    events.onInitialize = [this] { EXPECT_TRUE(engine.SetNVariable("TYPE_BYTE", 1).Succeeded()); };
    EXPECT_EQ(Run("PRINT TYPE_BYTE\nDUMP").output, "1\n");
    // DUMP leaves out the constant and lists Counter in upper case, followed by a line holding one
    // space.
    EXPECT_EQ(events.dumps, (std::vector<std::string>{"Number | COUNTER=0", " "}));
    // With m_ShowConstantsInDump set, the constant is listed first.
    engine.m_ShowConstantsInDump = true;
    events.dumps.clear();
    engine.DumpVariables();
    EXPECT_EQ(events.dumps, (std::vector<std::string>{"Number | TYPE_BYTE=1", "Number | COUNTER=0", " "}));
}

TEST_F(EngineHostData, AStopDuringSetUpEndsTheRunBeforeItsFirstStatement) {
    // Terminate during set-up ends the run as TxKilled before PRINT 1 runs.
    events.onInitialize = [this] { engine.Terminate(); };
    ScriptRun run = Run("PRINT 1");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.exitCode, TxKilled);

    // Reset during set-up ends the run as TxReset and leaves the engine idle.
    events.onInitialize = [this] { engine.Reset(); };
    run = Run("NUMBER X = 1\nPRINT X");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.exitCode, TxReset);
    EXPECT_EQ(engine.State(), TxStsIdle);

    // With no set-up handler the next run prints again, so neither stop carries over.
    events.onInitialize = nullptr;
    EXPECT_EQ(Run("PRINT 2").output, "2\n");
}

}  // namespace
}  // namespace pevox::test
