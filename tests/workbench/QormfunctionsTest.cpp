// The editor's host functions: what they register with the control, the
// dispatch of calls, and the channel functions over real channels.
#include "ScriptFunctionsFixture.h"

#include "Scriptoutfrm.h"
#include "Searchpages.h"

#include "platform/Files.h"

#include <gmock/gmock.h>

#include "QtTestApplication.h"

#include <QEventLoop>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Bytes = std::vector<std::uint8_t>;
using Function = TFakeControlApi::Function;
using Variable = TFakeControlApi::Variable;

namespace {

// These are short names for the result types used in the registration table below.
constexpr auto None = ScriptControlApi::TxNone;
constexpr auto Num = ScriptControlApi::TxNumber;
constexpr auto Str = ScriptControlApi::TxString;

// The list order does not follow the ordinals. For example, GetFileLength (10) comes before
// GetFileName (9), and SaveAs (28) comes before SaveChanges (27).
TEST(ScriptRegistration, TheHostFunctionsAndConstantsAsTheControlReceivesThem) {
    TFakeControlApi control;
    RegisterScriptFunctions(control);
    // keyword, ParamCount, Ordinal, result type, MinParams, in the byte order of the keywords.
    EXPECT_THAT(control.Functions,
                ElementsAre(Function{"Bye", 0, 1, None, 0}, Function{"Close", 1, 3, Num, 0},
                            Function{"Cls", 0, 2, None, 0}, Function{"ConcatFile", 2, 4, Str, 2},
                            Function{"Copy", 2, 5, Num, 2}, Function{"Delete", 2, 6, Num, 1},
                            Function{"DiffSearchResult", 1, 7, Num, 0}, Function{"GetFileLength", 1, 10, Num, 0},
                            Function{"GetFileName", 1, 9, Str, 0}, Function{"GetNumber", 2, 11, Num, 1},
                            Function{"GetPosition", 1, 8, Num, 0}, Function{"GetString", 2, 12, Str, 1},
                            Function{"GetTimeStamp", 2, 13, Num, 2}, Function{"HideChannel", 1, 14, Num, 1},
                            Function{"InputBox", 3, 15, Str, 3}, Function{"Insert", 2, 16, Num, 1},
                            Function{"Jump", 2, 17, Num, 1}, Function{"JumpRel", 2, 18, Num, 1},
                            Function{"LoadSearchResult", 2, 19, Num, 1}, Function{"MatchSearchResult", 1, 20, Num, 0},
                            Function{"MergeSearchResult", 1, 21, Num, 0}, Function{"MsgBox", 3, 22, Num, 3},
                            Function{"NotePad", 1, 23, None, 1}, Function{"OpenForEdit", 2, 24, Num, 1},
                            Function{"PickFile", 0, 25, Str, 0}, Function{"ResizeFile", 2, 26, Num, 1},
                            Function{"SaveAs", 2, 28, Num, 1}, Function{"SaveChanges", 1, 27, Num, 0},
                            Function{"SaveSearchResult", 2, 29, Num, 1}, Function{"SearchCount", 1, 30, Num, 0},
                            Function{"SearchFirst", 3, 31, Num, 2}, Function{"SearchNext", 1, 32, Num, 0},
                            Function{"SetSearchOption", 3, 34, Num, 2}, Function{"SetTimeStamp", 3, 35, Num, 3},
                            Function{"SetValue", 3, 36, Num, 2}, Function{"ShowChannel", 1, 33, Num, 1},
                            Function{"SplitFile", 2, 37, Num, 2}));
    // All thirteen constants are registered as numbers with the third field true. Their values are
    // checked after SetScriptConstants below.
    EXPECT_THAT(control.Variables,
                ElementsAre(Variable{"TYPE_BYTE", Num, true}, Variable{"TYPE_SHORT", Num, true},
                            Variable{"TYPE_USHORT", Num, true}, Variable{"TYPE_LONG", Num, true},
                            Variable{"TYPE_ULONG", Num, true}, Variable{"TYPE_FLOAT", Num, true},
                            Variable{"TYPE_DOUBLE", Num, true}, Variable{"TYPE_INT64", Num, true},
                            Variable{"TYPE_STRING", Num, true}, Variable{"TYPE_WIDESTRING", Num, true},
                            Variable{"TS_CREATE", Num, true}, Variable{"TS_LASTACCESS", Num, true},
                            Variable{"TS_MODIFY", Num, true}));

    // With 37 functions, a set of 37 distinct ordinals running from 1 to 37 means every ordinal in
    // that range is used exactly once, with no gap or duplicate.
    std::set<int> ordinals;
    for (const Function& function : control.Functions) ordinals.insert(function.Ordinal);
    EXPECT_EQ(ordinals.size(), 37u);
    EXPECT_EQ(*ordinals.begin(), 1);
    EXPECT_EQ(*ordinals.rbegin(), 37);

    // The constants are 0 until a run starts, and get their values at every start.
    for (const auto& [name, value] : control.Values) EXPECT_EQ(value, 0) << name;
    // After the first call, TS_MODIFY is forced back to 0. The second call must restore it to 3,
    // which shows each call rewrites every value rather than only the missing ones.
    SetScriptConstants(control);
    control.Values["TS_MODIFY"] = 0;
    SetScriptConstants(control);
    // These numbers are the type codes that SetValue, GetNumber and SearchFirst take below, for
    // example 1 for a byte, 7 for an unsigned short and 9 for a wide string.
    EXPECT_EQ(control.Values, (std::map<std::string, double>{
                                  {"TYPE_STRING", 0}, {"TYPE_BYTE", 1}, {"TYPE_SHORT", 2}, {"TYPE_LONG", 3},
                                  {"TYPE_INT64", 4}, {"TYPE_FLOAT", 5}, {"TYPE_DOUBLE", 6}, {"TYPE_USHORT", 7},
                                  {"TYPE_ULONG", 8}, {"TYPE_WIDESTRING", 9}, {"TS_CREATE", 1},
                                  {"TS_LASTACCESS", 2}, {"TS_MODIFY", 3}}));
}

// Gives the host-function tests their own suite name over the shared fixture.
class HostFunctions : public ScriptFunctionsFixture {};

// The control keeps the last result between calls, so a function that set
// none would hand the script the previous call's value.
TEST_F(HostFunctions, EveryFunctionSetsItsResultOnItsFailurePaths) {
    // No channel is opened here. Every function runs with no arguments, with blank text plus "10",
    // and with a missing path plus "-1". Functions whose result type is TxNone are not checked.
    const std::string nowhere = folder.Path("data/nowhere");
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"", "", "10"}, {nowhere, nowhere, "-1"}}) {
        for (const TScriptFunction& function : ScriptFunctions) {
            Call(function.Keyword, arguments);
            if (function.ReturnType == ScriptControlApi::TxNumber) {
                EXPECT_TRUE(control.NumberResult.has_value()) << function.Keyword;
            } else if (function.ReturnType == ScriptControlApi::TxString) {
                EXPECT_TRUE(control.TextResult.has_value()) << function.Keyword;
            }
        }
    }
    // One round of messages after every call; Bye adds its own before it quits.
    EXPECT_EQ(pumps, 3 * 37 + 3);
    EXPECT_EQ(quits, 3);
    EXPECT_EQ(clears, 3);
}

TEST_F(HostFunctions, AnUnknownOrdinalOnlyLetsMessagesThrough) {
    // These ordinals lie outside 1 to 37, with 0 and 38 at the edges. Each call pumps messages
    // once (4 in all), sets no result and does not end the script.
    for (const int ordinal : {0, 38, -1, 255}) {
        control.StartCall({"1"});
        functions->UserFunction(ordinal, 1);
        EXPECT_FALSE(control.NumberResult.has_value());
        EXPECT_FALSE(control.TextResult.has_value());
    }
    EXPECT_EQ(pumps, 4);
    EXPECT_EQ(control.Terminations, 0);
}

TEST_F(HostFunctions, TheChannelArgumentSelectsAnOpenChannel) {
    // Two channels are opened, with channel 0 moved to 0-based position 4, so the two differ in
    // position, name and length.
    TFrmHexEdit& zero = OpenChannel(0, "zero.dat", THexTestFolder::Pattern(100));
    TFrmHexEdit& nine = OpenChannel(9, "nine.dat", THexTestFolder::Pattern(10));
    zero.SetPosition(4);
    struct Case {
        std::vector<std::string> channel;  // the argument as given, or none
        TFrmHexEdit* window;               // the channel it selects, nullptr for none
    };
    // No argument, negatives and "abc" select channel 0, and fractions are cut ("0.9" gives 0,
    // "9.9" gives 9). "3" is not open and "10" is out of range, so neither selects a channel. A
    // huge negative value clamps to channel 0, but "1e10" selects nothing.
    const std::vector<Case> cases = {
        {{}, &zero},        {{"-5"}, &zero}, {{"0"}, &zero},      {{"0.9"}, &zero},     {{"abc"}, &zero},
        {{"9.9"}, &nine},   {{"10"}, nullptr}, {{"3"}, nullptr},  {{"1e10"}, nullptr},  {{"-1e10"}, &zero},
    };
    for (const Case& c : cases) {
        const std::string shown = c.channel.empty() ? "<none>" : c.channel[0];
        // GetPosition counts from 1, so position 4 reports 5. Without a channel, the result is 0,
        // an empty name or a length of 0.
        EXPECT_EQ(Number("GetPosition", c.channel), c.window ? c.window->Position() + 1 : 0) << shown;
        EXPECT_EQ(Text("GetFileName", c.channel), c.window ? c.window->DataPath() : "") << shown;
        EXPECT_EQ(Number("GetFileLength", c.channel), c.window ? c.window->FileSize() : 0) << shown;
        std::vector<std::string> search = {"zzz", "0"};
        search.insert(search.end(), c.channel.begin(), c.channel.end());
        // The channel is SearchFirst's third argument; a search for "zzz" gives -1 whether or not
        // a channel is usable.
        EXPECT_EQ(Number("SearchFirst", search), -1) << shown;
        // Any other function of a channel that is not usable gives 0.
        EXPECT_EQ(Number("SearchNext", c.channel), c.window ? -1 : 0) << shown;
    }
}

// The rows run in order, each starting where the previous one left the window. The result is 1
// only when the final 0-based position is above 0.
TEST_F(HostFunctions, JumpsCountFromOneAndAreClampedIntoTheFile) {
    TFrmHexEdit& window = OpenChannel(0, "a.dat", THexTestFolder::Pattern(100));
    struct Case {
        const char* function;
        const char* argument;
        std::int32_t position;  // 0-based afterwards
        double result;
    };
    // For example, "50.9" is cut to 50 and lands at 49, and "1e6" clamps to the last byte, 99.
    // From 19, "-0.5" lands at 18, so a fractional backward step still moves one byte. From 18,
    // "-19" clamps to 0 and reports 0.
    const Case cases[] = {
        {"Jump", "1", 0, 0},        {"Jump", "2", 1, 1},        {"Jump", "50.9", 49, 1},   {"Jump", "1e6", 99, 1},
        {"Jump", "1e12", 99, 1},    {"Jump", "-5", 0, 0},       {"Jump", "abc", 0, 0},     {"Jump", "10", 9, 1},
        {"JumpRel", "10", 19, 1},   {"JumpRel", "-0.5", 18, 1}, {"JumpRel", "-19", 0, 0},  {"JumpRel", "150", 99, 1},
        {"JumpRel", "-1e9", 0, 0},  {"JumpRel", "5e12", 99, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Number(c.function, {c.argument}), c.result) << c.function << "(" << c.argument << ")";
        EXPECT_EQ(window.Position(), c.position) << c.function << "(" << c.argument << ")";
        EXPECT_EQ(Number("GetPosition"), c.position + 1);
    }
}

TEST_F(HostFunctions, InsertDeleteAndResizeReportWhatTheyDid) {
    const Bytes original = THexTestFolder::Pattern(100);
    TFrmHexEdit& window = OpenChannel(0, "a.dat", original);
    // Insert and Delete act at position 10, so inserting 4 bytes and then deleting 4 restores the
    // pattern.
    window.SetPosition(10);
    struct Case {
        const char* function;
        const char* argument;
        double result;
        std::int32_t size;  // afterwards
    };
    // Insert and Delete refuse counts of 0, fractions below 1, negatives and "3e9", and report 0.
    // "4.7" inserts 4 bytes. ResizeFile reports the new size and refuses 0, 0.5, -1 and
    // 2147483648.
    const Case cases[] = {
        {"Insert", "0", 0, 100},       {"Insert", "-3", 0, 100},        {"Insert", "3e9", 0, 100},
        {"Insert", "4.7", 1, 104},     {"Delete", "0", 0, 104},          {"Delete", "0.5", 0, 104},
        {"Delete", "4", 1, 100},       {"ResizeFile", "0", 0, 100},      {"ResizeFile", "0.5", 0, 100},
        {"ResizeFile", "2147483648", 0, 100}, {"ResizeFile", "-1", 0, 100}, {"ResizeFile", "150", 150, 150},
        {"ResizeFile", "100", 100, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Number(c.function, {c.argument}), c.result) << c.function << "(" << c.argument << ")";
        EXPECT_EQ(window.FileSize(), c.size) << c.function << "(" << c.argument << ")";
    }
    // Growing to 150 and shrinking back to 100 cuts off exactly the added tail, so the original
    // bytes remain.
    EXPECT_EQ(WindowBytes(window), original);

    // Deleting every byte works and still reports 0; inserting into the empty file works.
    window.SetPosition(0);
    EXPECT_EQ(Number("Delete", {"1000"}), 0);
    EXPECT_EQ(window.FileSize(), 0);
    // Inserting into the empty file fills the new bytes with zeros.
    EXPECT_EQ(Number("Insert", {"2"}), 1);
    EXPECT_EQ(WindowBytes(window), (Bytes{0, 0}));
    // None of these refusals showed the user a dialog.
    EXPECT_THAT(user.calls(), IsEmpty());
}

TEST_F(HostFunctions, SetValueWritesInTheWindowsByteOrderOnlyWhatFits) {
    TFrmHexEdit& window = OpenChannel(0, "v.dat", Bytes(16, 0xAA));
    struct Case {
        const char* type;
        const char* text;
        bool littleEndian;
        double result;
        Bytes written;  // at position 4; nothing when refused
    };
    // Each row gives the type code, the text, the byte order, the result and the bytes expected at
    // position 4. Whole-number types refuse values outside their range and texts that are not
    // numbers; "1,5" is refused because a comma is no separator. Unsigned short 258 is written 02
    // 01 in little-endian and 01 02 in big-endian. Float -1.5 gives the same bytes in both orders.
    // Code "5.5" is cut to 5 and writes 2.0f. Strings are written without a terminator, and code 9
    // writes two bytes per character.
    const Case cases[] = {
        {"1", "256", true, 0, {}},
        {"1", "255", true, 1, {0xFF}},
        {"1", "-0.5", true, 0, {}},
        {"2", "-1", true, 1, {0xFF, 0xFF}},
        {"7", "258", true, 1, {0x02, 0x01}},
        {"7", "258", false, 1, {0x01, 0x02}},
        {"7", "65536", true, 0, {}},
        {"3", "1", false, 1, {0, 0, 0, 1}},
        {"3", "1", true, 1, {1, 0, 0, 0}},
        {"3", "abc", true, 0, {}},
        {"3", "1,5", true, 0, {}},
        {"3", "2147483648", true, 0, {}},
        {"3", " -2147483648 ", true, 1, {0, 0, 0, 0x80}},
        {"8", "4294967295", true, 1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"4", "-2", false, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"4", "9223372036854775807", true, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"4", "9223372036854775808", true, 0, {}},
        {"5", "-1.5", true, 1, {0x00, 0x00, 0xC0, 0xBF}},
        {"5", "-1.5", false, 1, {0x00, 0x00, 0xC0, 0xBF}},
        {"5", "1e39", true, 0, {}},
        {"5.5", "2", true, 1, {0x00, 0x00, 0x00, 0x40}},
        {"6", "0", true, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"6", "1e400", true, 0, {}},
        {"0", "", true, 0, {}},
        {"0", "Hi", true, 1, {'H', 'i'}},
        {"9", "H\xE9", true, 1, {'H', 0, 0xE9, 0}},
        {"0.5", "abc", true, 0, {}},
        {"0.5", "12", true, 1, {'1', '2'}},
        {"99", "1", true, 0, {}},
        {"-1", "1", true, 0, {}},
    };
    for (const Case& c : cases) {
        // Every case starts from 16 bytes of 0xAA at position 4, so any byte a write should not
        // touch can be checked.
        window.WriteBytes(0, Bytes(16, 0xAA).data(), 16);
        window.Views->SetByteOrder(c.littleEndian);
        window.SetPosition(4);
        EXPECT_EQ(Number("SetValue", {c.type, c.text}), c.result) << c.type << " " << c.text;
        Bytes expected(16, 0xAA);
        std::copy(c.written.begin(), c.written.end(), expected.begin() + 4);
        EXPECT_EQ(WindowBytes(window), expected) << c.type << " " << c.text;
    }

    // A number must fit before the end of the file; a string is cut there.
    window.WriteBytes(0, Bytes(16, 0xAA).data(), 16);
    window.Views->SetByteOrder(true);
    window.SetPosition(14);
    // At 14 of 16 bytes, a 4-byte long does not fit and nothing is written. The 2-byte short fits
    // exactly, and "xyz" is cut to "xy" over it.
    EXPECT_EQ(Number("SetValue", {"3", "1"}), 0);
    EXPECT_EQ(Number("SetValue", {"2", "1"}), 1);
    EXPECT_EQ(Number("SetValue", {"0", "xyz"}), 1);
    Bytes expected(16, 0xAA);
    expected[14] = 'x';
    expected[15] = 'y';
    EXPECT_EQ(WindowBytes(window), expected);
    window.SetPosition(0);
    Number("Delete", {"16"});
    // After all 16 bytes are deleted, neither a 1-byte number nor a 1-character string fits.
    EXPECT_EQ(Number("SetValue", {"1", "1"}), 0);
    EXPECT_EQ(Number("SetValue", {"0", "x"}), 0);
}

TEST_F(HostFunctions, GetNumberReadsBackWhatSetValueWrote) {
    TFrmHexEdit& window = OpenChannel(0, "n.dat", Bytes(16, 0));
    struct Case {
        int type;
        const char* text;
        double value;
    };
    const Case cases[] = {
        {TYPE_BYTE, "200", 200},          {TYPE_SHORT, "-1234", -1234},       {TYPE_USHORT, "65000", 65000},
        {TYPE_LONG, "-70000", -70000},    {TYPE_ULONG, "4000000000", 4e9},    {TYPE_FLOAT, "-1.5", -1.5},
        {TYPE_DOUBLE, "0.1", 0.1},
    };
    for (const bool littleEndian : {true, false}) {
        window.Views->SetByteOrder(littleEndian);
        for (const Case& c : cases) {
            window.SetPosition(3);
            // ASSERT stops the test if a write fails, so GetNumber is never compared against bytes
            // that were not written.
            ASSERT_EQ(Number("SetValue", {std::to_string(c.type), c.text}), 1) << c.text;
            EXPECT_EQ(Number("GetNumber", {std::to_string(c.type)}), c.value) << c.text << " " << littleEndian;
        }
    }
    // The 64-bit and string codes read nothing; a code counts as 8 bits.
    Number("SetValue", {"1", "7"});
    for (const char* type : {"4", "0", "9", "99", "-1"}) EXPECT_EQ(Number("GetNumber", {type}), 0) << type;
    // Code 257 has 1 in its low eight bits, the byte code, so it reads the 7 written at position
    // 3.
    EXPECT_EQ(Number("GetNumber", {"257"}), 7);
}

// A script's moves, writes and reads one after the other, with the views
// following the run (as they do while a script executes): every read sees
// every earlier move and write, at a read-ahead block's distance, after moving
// to another block and back, and at the end of the file, where the value
// object holds zeros past the last byte. Afterwards the window shows the
// final position and bytes.
TEST_F(HostFunctions, EveryReadSeesEveryEarlierMoveAndWrite) {
    // The file is three blocks plus 5 bytes, so reads can straddle block boundaries and the end of
    // the file.
    constexpr std::size_t block = 16384;  // the hex window's read-ahead block
    Bytes model = THexTestFolder::Pattern(3 * block + 5);
    TFrmHexEdit& window = OpenChannel(0, "w.dat", model);
    const auto size = static_cast<std::int64_t>(model.size());
    GlobalInfo().ExecutingScripts = 1;

    std::int64_t position = 0;
    // Only BYTE, USHORT and ULONG appear in the steps, and ULONG takes the 4-byte branch.
    const auto widthOf = [](int type) { return type == TYPE_BYTE ? 1 : type == TYPE_USHORT ? 2 : 4; };
    // The model's value at the position: little-endian, zeros past the end.
    const auto valueAt = [&](int type) {
        std::uint64_t value = 0;
        for (int b = widthOf(type) - 1; b >= 0; --b) {
            const std::int64_t at = position + b;
            value = value << 8 | (at < size ? model[static_cast<std::size_t>(at)] : 0);
        }
        return static_cast<double>(value);
    };
    struct Step {
        const char* function;
        std::int64_t argument;  // the position for Jump, the distance for JumpRel, the type otherwise
        std::uint32_t value = 0;  // what SetValue writes
    };
    // Jump(last - 1) goes to 0-based size-2, where a USHORT fits exactly and a ULONG runs past the
    // end.
    const std::int64_t last = size;  // script positions count from 1
    // Jump(block) lands at 0-based block-1, so the following ULONG spans two read-ahead blocks.
    // Jump(1) then writes 0 at the start, so GetString(4) expects an empty string. The final Jump
    // leaves the window at 0-based 2*block, with 'A' at the start of the page and 'B' 100 bytes
    // in.
    const Step steps[] = {
        {"Jump", block},           {"GetNumber", TYPE_ULONG},
        {"SetValue", TYPE_ULONG, 0x11223344},  {"GetNumber", TYPE_ULONG},
        {"JumpRel", 1},            {"GetNumber", TYPE_BYTE},  {"GetNumber", TYPE_USHORT},
        {"SetValue", TYPE_BYTE, 0xEE},         {"JumpRel", -1},  {"GetNumber", TYPE_ULONG},
        {"Jump", 2 * block + 7},   {"SetValue", TYPE_USHORT, 0xBEEF},  // another block
        {"Jump", block + 1},       {"GetNumber", TYPE_ULONG},  // back: the file holds the write
        {"Jump", 2 * block + 7},   {"GetNumber", TYPE_USHORT},
        {"Jump", last - 1},        {"SetValue", TYPE_USHORT, 0x0102},  {"GetNumber", TYPE_ULONG},
        {"JumpRel", 1},            {"GetNumber", TYPE_USHORT},  {"SetValue", TYPE_USHORT, 0xFFFF},
        {"SetValue", TYPE_BYTE, 0x7F},         {"JumpRel", 5},  {"GetNumber", TYPE_ULONG},
        {"Jump", 1},               {"SetValue", TYPE_BYTE, 0},  {"GetString", 4},
        {"Jump", 2 * block + 101},  {"SetValue", TYPE_BYTE, 'B'},  // inside the page shown below
        {"Jump", 2 * block + 1},   {"SetValue", TYPE_BYTE, 'A'},
    };
    for (const Step& step : steps) {
        const std::string function = step.function;
        const std::string shown = function + "(" + std::to_string(step.argument) + ") at " + std::to_string(position);
        const std::string argument = std::to_string(step.argument);
        if (function == "Jump" || function == "JumpRel") {
            // This mirrors the window's clamping: Jump counts from 1, JumpRel moves from the
            // current position, and both stay within 0 to size-1.
            position = std::clamp<std::int64_t>(function == "Jump" ? step.argument - 1 : position + step.argument, 0,
                                                size - 1);
            EXPECT_EQ(Number(step.function, {argument}), position > 0 ? 1 : 0) << shown;
        } else if (function == "SetValue") {
            // A value is written only when its whole width lies before the end of the file; the
            // model is then updated little-endian, as valueAt reads it.
            const bool fits = position + widthOf(static_cast<int>(step.argument)) <= size;
            EXPECT_EQ(Number("SetValue", {argument, std::to_string(step.value)}), fits ? 1 : 0) << shown;
            for (int b = 0; fits && b < widthOf(static_cast<int>(step.argument)); ++b)
                model[static_cast<std::size_t>(position + b)] = static_cast<std::uint8_t>(step.value >> (8 * b));
        } else if (function == "GetNumber") {
            EXPECT_EQ(Number("GetNumber", {argument}), valueAt(static_cast<int>(step.argument))) << shown;
        } else {
            const auto from = model.begin() + position;
            // GetString takes up to the given count of bytes and stops at the first zero or at the
            // end of the file.
            const auto to = std::find(from, std::min(from + step.argument, model.end()), 0);
            EXPECT_EQ(Text("GetString", {argument}), std::string(from, to)) << shown;
        }
        // The position is checked after every step, so neither reads nor writes may move it.
        EXPECT_EQ(Number("GetPosition"), position + 1) << shown;
    }
    EXPECT_EQ(WindowBytes(window), model);

    window.ShowPendingView();
    GlobalInfo().ExecutingScripts = 0;
    // This compares the working copy's file on disk, not only the window's bytes.
    EXPECT_TRUE(THexTestFolder::ReadFile(window.WorkingCopy().WorkPath()) == model);  // the writes are in the file
    // The text line and the dump show the page at the final position, with the writes in it.
    const auto at = static_cast<std::size_t>(position);
    // The jump line counts from 1, and the first decimal field shows the byte at the position.
    EXPECT_EQ(window.Views->edtJumpTo->text().toStdString(), std::to_string(position + 1));
    EXPECT_EQ(window.Views->edtDec[0]->text().toStdString(), std::to_string(model[at]));
    std::string page;
    QStringList dumpLine;
    // The text line shows 256 bytes from the position, with '.' for bytes outside printable ASCII.
    // The first dump line holds the first 16 bytes as uppercase two-digit hex. The position is
    // 2*block, so all 256 bytes lie inside the file.
    for (std::size_t k = 0; k < 256; ++k) {
        const std::uint8_t byte = model[at + k];
        page += byte >= 32 && byte < 127 ? static_cast<char>(byte) : '.';
        if (k < 16) dumpLine << QString("%1").arg(byte, 2, 16, QChar('0')).toUpper();
    }
    EXPECT_EQ(window.Views->edtTextDisplay->text().toStdString(), page);
    // The dump list is read only after its tab is made current.
    window.PagMain->setCurrentWidget(window.tabDump);
    ASSERT_GT(window.Views->lstHexDump->count(), 0);
    EXPECT_EQ(window.Views->lstHexDump->item(0)->text().trimmed(), dumpLine.join(' '));
}

// While a script runs, a move changes the data at once and the window's
// widgets follow from the event loop by themselves, without waiting for the
// run to end.
TEST_F(HostFunctions, WhileAScriptRunsTheViewsFollowFromTheEventLoop) {
    TFrmHexEdit& window = OpenChannel(0, "f.dat", THexTestFolder::Pattern(100));
    GlobalInfo().ExecutingScripts = 1;
    // Jump 40 goes to 0-based 39, so GetPosition reports 40, and the byte 77 is written there.
    Number("Jump", {"40"});
    Number("SetValue", {"1", "77"});
    EXPECT_EQ(Number("GetPosition"), 40);
    EXPECT_EQ(Number("GetNumber", {"1"}), 77);
    EXPECT_EQ(window.Views->edtJumpTo->text(), "1");  // not yet
    // QTRY keeps processing events for up to 10 seconds until the jump line shows the new
    // position.
    QTRY_COMPARE_WITH_TIMEOUT(window.Views->edtJumpTo->text(), QString("40"), 10000);
    EXPECT_EQ(window.Views->edtDec[0]->text(), "77");
    GlobalInfo().ExecutingScripts = 0;
}

TEST_F(HostFunctions, GetStringReadsTheBytesUpToAZeroByte) {
    // The string is built with an explicit length, so the zero byte and "World" are kept.
    const std::string content("Hello\0World", 11);
    TFrmHexEdit& window = OpenChannel(0, "s.dat", Bytes(content.begin(), content.end()));
    EXPECT_EQ(Text("GetString", {"5"}), "Hello");
    EXPECT_EQ(Text("GetString", {"3"}), "Hel");
    EXPECT_EQ(Text("GetString", {"100"}), "Hello");
    EXPECT_EQ(Text("GetString", {"1e10"}), "Hello");
    EXPECT_EQ(Text("GetString", {"0"}), "");
    EXPECT_EQ(Text("GetString", {"-3"}), "");
    window.SetPosition(6);
    // At position 6, a second argument of "-1" selects channel 0 and reads "World". "1" selects no
    // open channel, so the result is empty.
    EXPECT_EQ(Text("GetString", {"100", "-1"}), "World");
    EXPECT_EQ(Text("GetString", {"100", "1"}), "");
}

// Long strings: beyond the hex window's read-ahead block, and cut at the
// working copy's block size when no zero byte comes first; a write shows in
// the next read.
TEST_F(HostFunctions, GetStringReadsLongStringsAndSeesEveryWrite) {
    // There are 600000 bytes of 'a' with one zero at 30000. A read of 35000 stops at that zero,
    // while a read of 20000 ends at its count.
    Bytes bytes(600000, 'a');
    bytes[30000] = 0;
    TFrmHexEdit& window = OpenChannel(0, "l.dat", bytes);
    EXPECT_EQ(Text("GetString", {"35000"}), std::string(30000, 'a'));
    EXPECT_EQ(Text("GetString", {"20000"}), std::string(20000, 'a'));
    window.SetPosition(30001);
    // From 30001 no zero follows, so the read is cut at the working copy's block size.
    EXPECT_EQ(Text("GetString", {"1e9"}), std::string(TWorkingCopy::BlockSize, 'a'));
    window.SetPosition(599990);
    // At 599990 only 10 bytes remain before the end.
    EXPECT_EQ(Text("GetString", {"1e9"}), std::string(10, 'a'));
    EXPECT_EQ(Number("SetValue", {"0", "xy"}), 1);
    EXPECT_EQ(Text("GetString", {"5"}), "xyaaa");
    window.SetPosition(29998);
    EXPECT_EQ(Number("SetValue", {"1", "98"}), 1);
    // At 29998 the byte 98 ('b') is written; the zero at 30000 limits the 3-byte read to "ba".
    EXPECT_EQ(Text("GetString", {"3"}), "ba");
}

TEST_F(HostFunctions, SearchFirstAndNextStepThroughTheHits) {
    // The hits lie at 0-based 10, 20 and 30, reported as 11, 21 and 31. Bytes 500 and 501 hold
    // 4660 as a little-endian unsigned short, which is type code 7.
    Bytes bytes(1000, '.');
    for (const std::size_t at : {10, 20, 30}) std::copy_n("Key", 3, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    bytes[500] = 0x34;
    bytes[501] = 0x12;
    TFrmHexEdit& window = OpenChannel(0, "k.dat", bytes);

    // From the script window: the hit count, and stepping starts at the first hit.
    GlobalInfo().ScriptRunning = 1;
    // With ScriptRunning set, SearchFirst gives the hit count and SearchNext steps from the first
    // hit. SearchNext gives -1 after the last hit and leaves the window at that hit.
    EXPECT_EQ(Number("SearchFirst", {"Key", "0"}), 3);
    EXPECT_EQ(Number("SearchCount"), 3);
    EXPECT_EQ(Number("SearchNext"), 11);
    EXPECT_EQ(Number("SearchNext", {"0"}), 21);
    EXPECT_EQ(Number("SearchNext"), 31);
    EXPECT_EQ(Number("SearchNext"), -1);
    EXPECT_EQ(window.Position(), 30);
    EXPECT_EQ(Number("SearchFirst", {"4660", "7"}), 1);
    EXPECT_EQ(Number("SearchNext"), 501);

    // From the command line: the position of the first hit, and the window is there.
    GlobalInfo().ScriptRunning = 0;
    // With ScriptRunning clear, SearchFirst instead returns the first hit's 1-based position and
    // moves the window there.
    EXPECT_EQ(Number("SearchFirst", {"Key", "0"}), 11);
    EXPECT_EQ(window.Position(), 10);
    EXPECT_EQ(Number("SearchFirst", {"nothing", "0"}), -1);
    EXPECT_EQ(Number("SearchCount"), 0);

    // Refused entries give the result only; no message stops the script.
    EXPECT_EQ(Number("SearchFirst", {"", "0"}), -1);
    EXPECT_EQ(Number("SearchFirst", {"300", "1"}), -1);
    GlobalInfo().ScriptRunning = 1;
    EXPECT_EQ(Number("SearchFirst", {"70000", "2"}), 0);
    EXPECT_THAT(user.calls(), IsEmpty());
}

// With the window's hex entry on, a script's search value is hex read as the
// page reads it: each group a number written from the left, "0x" dropped.
TEST_F(HostFunctions, SearchFirstReadsAHexValueAsAGroupWrittenFromTheLeft) {
    Bytes bytes(100, '.');
    bytes[40] = 0x0F;
    bytes[41] = 0x1F;
    bytes[60] = 0xFF;
    bytes[61] = 0x01;
    TFrmHexEdit& window = OpenChannel(0, "h.dat", bytes);
    // HexEntry is switched on through the window's search session.
    window.SearchPages->Session().Entries.HexEntry = true;
    GlobalInfo().ScriptRunning = 0;
    // "1FF" is the number 0x1FF as an unsigned short, stored little-endian as FF 01 at 0-based 60.
    EXPECT_EQ(Number("SearchFirst", {"1FF", "7"}), 61) << "FF 01, not 0F 1F";
    EXPECT_EQ(Number("SearchFirst", {"0x1F", "1"}), 42);
    // Leading zeros, like "0x", do not add a byte: "001F" as a byte finds 0x1F at 0-based 41.
    EXPECT_EQ(Number("SearchFirst", {"001F", "1"}), 42);
}

TEST_F(HostFunctions, TheTypeCodeSelectsASearchTypeByItsLowEightBits) {
    struct Case {
        std::int32_t code;
        std::optional<int> item;
    };
    // The float and double codes 5 and 6 have no search type (nullopt), and low bytes 128 to 255
    // give -1. The low eight bits decide, so 256 gives string and 258 gives word.
    const Case cases[] = {
        {0, stString}, {1, stByte},  {2, stWord},  {7, stWord},  {3, stDWord},   {8, stDWord},
        {4, stQWord},  {9, stQWord}, {127, stQWord}, {5, std::nullopt}, {6, std::nullopt},
        {128, -1},     {255, -1},    {-1, -1},     {256, stString}, {258, stWord},
    };
    for (const Case& c : cases) EXPECT_EQ(SearchTypeItem(c.code), c.item) << c.code;

    TFrmHexEdit& window = OpenChannel(0, "t.dat", Bytes(10, 0));
    TSearchSession& session = window.SearchPages->Session();
    Number("SearchFirst", {"1", "2"});
    EXPECT_EQ(session.Entries.SearchType, stWord);
    // Code 5 leaves the earlier search type (stWord) but still stores the value "1".
    Number("SearchFirst", {"1", "5"});
    EXPECT_EQ(session.Entries.SearchType, stWord);
    EXPECT_EQ(session.Entries.Value, "1");
    Number("SearchFirst", {"1", "200"});
    EXPECT_EQ(session.Entries.SearchType, -1);
}

TEST_F(HostFunctions, SearchOptionsReachTheWindowsSearch) {
    TFrmHexEdit& window = OpenChannel(0, "o.dat", Bytes(10, 0));
    TSearchSession& session = window.SearchPages->Session();
    // Option names are matched without regard to case or surrounding spaces. The count
    // "2.000000000000000000" is stored as "2".
    EXPECT_EQ(Number("SetSearchOption", {"case", "0"}), 1);
    EXPECT_FALSE(session.Entries.CaseSensitive);
    EXPECT_EQ(Number("SetSearchOption", {" MAXRESULTS ", "2.000000000000000000"}), 1);
    EXPECT_EQ(session.Entries.NumResults, "2");
    EXPECT_EQ(Number("SetSearchOption", {"FOO", "1"}), 0);
    // The third argument is a channel; channel 4 is not open, so the option is refused.
    EXPECT_EQ(Number("SetSearchOption", {"CASE", "1", "4"}), 0);
}

TEST_F(HostFunctions, ResultListOperationsAndResultFiles) {
    TFrmHexEdit& window = OpenChannel(0, "r.dat", Bytes(10, 0));
    TResultLists& lists = window.SearchPages->Session().Lists;
    const auto rows = [](std::initializer_list<std::int32_t> hits) {
        std::vector<TResultEntry> entries;
        // Each row holds the hit's text and its 0-based position.
        for (const std::int32_t hit : hits) entries.push_back({std::to_string(hit), hit - 1});
        return entries;
    };
    struct Case {
        const char* function;
        std::initializer_list<std::int32_t> current;
        std::initializer_list<std::int32_t> previous;
        double result;
        int count;
    };
    // Match keeps the hits in both lists ({3, 7}). Diff keeps the hits in only one ({1, 5, 4}),
    // and Merge keeps the union ({1, 3, 5}). Each reports 1 when hits remain, otherwise 0, and
    // SearchCount then gives the count.
    const Case cases[] = {
        {"MatchSearchResult", {1, 3, 5, 7}, {3, 4, 7}, 1, 2},
        {"MatchSearchResult", {1, 2}, {3, 4}, 0, 0},
        {"DiffSearchResult", {1, 3, 5}, {1, 3, 5}, 0, 0},
        {"DiffSearchResult", {1, 3, 5}, {3, 4}, 1, 3},
        {"MergeSearchResult", {1, 5}, {3, 5}, 1, 3},
        {"MergeSearchResult", {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        lists.Current.Rows = rows(c.current);
        lists.Previous.Rows = rows(c.previous);
        EXPECT_EQ(Number(c.function), c.result) << c.function;
        EXPECT_EQ(Number("SearchCount"), c.count) << c.function;
    }

    const std::string file = folder.Path("data/hits.srt");
    lists.Current.Rows = rows({2, 9});
    lists.Previous.Rows.clear();
    // Saving writes the current list; loading fills the previous list.
    EXPECT_EQ(Number("SaveSearchResult", {file}), 1);
    EXPECT_EQ(Number("LoadSearchResult", {file}), 1);
    EXPECT_EQ(lists.Previous.Hits(), rows({2, 9}));
    EXPECT_EQ(Number("LoadSearchResult", {folder.Path("data/missing.srt")}), 0);
    lists.Current.Rows.clear();
    // An empty current list is refused, and no file is created.
    EXPECT_EQ(Number("SaveSearchResult", {folder.Path("data/empty.srt")}), 0);
    EXPECT_FALSE(platform::FileExists(folder.Path("data/empty.srt")));
}

TEST_F(HostFunctions, SavesReportWhetherTheFileWasWritten) {
    TFrmHexEdit& window = OpenChannel(0, "save.dat", Bytes(8, 1));
    const std::string original = window.DataPath();
    Number("SetValue", {"1", "9"});
    EXPECT_EQ(Number("SaveChanges"), 1);
    EXPECT_EQ(THexTestFolder::ReadFile(original), (Bytes{9, 1, 1, 1, 1, 1, 1, 1}));

    const std::string copy = folder.Path("data/copy.dat");
    Number("SetValue", {"1", "5"});
    // SaveAs reports 1, sets the new path as the text result, and renames the channel. The
    // original file keeps the earlier 9.
    EXPECT_EQ(Number("SaveAs", {copy}), 1);
    EXPECT_EQ(control.TextResult, copy);
    EXPECT_EQ(Text("GetFileName"), copy);
    EXPECT_EQ(THexTestFolder::ReadFile(copy)[0], 5);
    EXPECT_EQ(THexTestFolder::ReadFile(original)[0], 9);

    // A blank name is refused and the channel keeps its file.
    EXPECT_EQ(Number("SaveAs", {"  "}), 0);
    EXPECT_EQ(control.TextResult, copy);
    // Channel 5 is not open, so the save is refused and the text result is cleared.
    EXPECT_EQ(Number("SaveAs", {copy, "5"}), 0);
    EXPECT_EQ(control.TextResult, "");

    // A file that cannot be written any more: the save fails and says so.
    std::filesystem::remove(copy);
    // A directory in place of the copy makes the write fail; the failure is reported as 0 without
    // any dialog.
    std::filesystem::create_directory(copy);
    EXPECT_EQ(Number("SaveChanges"), 0);
    EXPECT_THAT(user.calls(), IsEmpty());
}

// A script cannot be asked: over a data file another program wrote since
// it was opened, SaveChanges and SaveAs to its name give 0 and the file
// keeps that program's bytes.
TEST_F(HostFunctions, ASaveOverAFileChangedOnDiskFails) {
    TFrmHexEdit& window = OpenChannel(0, "save.dat", Bytes(8, 1));
    const std::string path = window.DataPath();
    Number("SetValue", {"1", "9"});
    // Appending to the file on disk makes it differ from the file that was opened.
    std::ofstream(path, std::ios::app | std::ios::binary) << "theirs";
    const Bytes theirs = THexTestFolder::ReadFile(path);

    EXPECT_EQ(Number("SaveChanges"), 0);
    EXPECT_EQ(Number("SaveAs", {path}), 0);
    EXPECT_EQ(THexTestFolder::ReadFile(path), theirs);
    // After both refused saves, the window still holds the unsaved change.
    EXPECT_TRUE(window.Modified());
    EXPECT_THAT(user.calls(), IsEmpty());
}

TEST_F(HostFunctions, OpenCloseHideAndShowChannels) {
    const std::string a = folder.MakeFile("a.dat", Bytes(5, 1));
    const std::string b = folder.MakeFile("b.dat", Bytes(7, 2));
    // OpenForEdit takes a path and a channel. A missing file leaves channel 3 on a. Channels 10
    // and 1e10 are refused, while -2 selects channel 0.
    EXPECT_EQ(Number("OpenForEdit", {a, "3"}), 1);
    EXPECT_EQ(Text("GetFileName", {"3"}), a);
    EXPECT_EQ(Number("OpenForEdit", {folder.Path("data/missing.dat"), "3"}), 0);
    EXPECT_EQ(Text("GetFileName", {"3"}), a);
    EXPECT_EQ(Number("OpenForEdit", {b, "10"}), 0);
    EXPECT_EQ(Number("OpenForEdit", {b, "-2"}), 1);
    EXPECT_EQ(Text("GetFileName"), b);
    EXPECT_EQ(Number("OpenForEdit", {b, "1e10"}), 0);

    TFrmHexEdit* window = main->ChannelWindow(3);
    ASSERT_NE(window, nullptr);
    // HideChannel minimizes the window, and ShowChannel restores it; channel 4 is not open, so
    // both give 0.
    EXPECT_EQ(Number("HideChannel", {"3"}), 1);
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(Number("ShowChannel", {"3"}), 1);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Number("HideChannel", {"4"}), 0);
    EXPECT_EQ(Number("ShowChannel", {"4"}), 0);

    // While a script of the script window runs, a modified channel closes without a question.
    GlobalInfo().ScriptRunning = 1;
    // The third argument selects channel 3.
    Number("SetValue", {"1", "9", "3"});
    EXPECT_EQ(Number("Close", {"3"}), 1);
    EXPECT_FALSE(main->IsChannelOpen(3));
    EXPECT_EQ(Number("Close", {"3"}), 0);
    EXPECT_THAT(user.calls(), IsEmpty());
    // The change was discarded on closing, so a still holds its original bytes.
    EXPECT_EQ(THexTestFolder::ReadFile(a), Bytes(5, 1));
}

// Otherwise the channel offers its changes for saving; a save that fails
// keeps the channel open, and the script learns that it did not close.
TEST_F(HostFunctions, ACloseThatTheWindowRefusedIsNoSuccess) {
    TFrmHexEdit& window = OpenChannel(0, "c.dat", Bytes(4, 0));
    const std::string path = window.DataPath();
    Number("SetValue", {"1", "9"});
    std::filesystem::remove(path);
    // A directory in place of the data file makes the offered save fail.
    std::filesystem::create_directory(path);
    // The user answers Yes to saving, so the failed save keeps the channel open and Close gives 0.
    user.Answer(platform::MsgAnswer::Yes);
    EXPECT_EQ(Number("Close"), 0);
    EXPECT_TRUE(main->IsChannelOpen(0));
    ASSERT_GE(user.calls().size(), 1u);
    EXPECT_EQ(user.calls()[0].caption, "Save Changes?");

    // Answering No discards the change, so the channel closes and Close gives 1.
    user.Answer(platform::MsgAnswer::No);
    EXPECT_EQ(Number("Close"), 1);
    EXPECT_FALSE(main->IsChannelOpen(0));
}

TEST_F(HostFunctions, PickFileAsksForAnExistingFileInTheProgramFolder) {
    // The first dialog is answered with a typed path and the second is cancelled, which gives an
    // empty text.
    user.Type("/some/file.dat");
    EXPECT_EQ(Text("PickFile"), "/some/file.dat");
    user.Cancel();
    EXPECT_EQ(Text("PickFile"), "");
    ASSERT_EQ(user.calls().size(), 2u);
    EXPECT_EQ(user.calls()[0].kind, platform::DialogResponder::Kind::Open);
    EXPECT_EQ(user.calls()[0].text, "Select a file to open");
}

TEST_F(HostFunctions, ByeStopsTheScriptAndQuitsWithoutTheClosingSequence) {
    OpenChannel(0, "b.dat", Bytes(4, 0));
    Number("SetValue", {"1", "9"});
    // The counter is reset so that only Bye's own pumps are counted. Bye has no result type, so no
    // number result is set.
    pumps = 0;
    Call("Bye");
    EXPECT_EQ(control.Terminations, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(pumps, 2);
    EXPECT_FALSE(control.NumberResult.has_value());
    // No channel was offered for saving and no setting was written.
    EXPECT_THAT(user.calls(), IsEmpty());
    EXPECT_THAT(folder.Entries("registry"), IsEmpty());
}

TEST_F(HostFunctions, ClsEmptiesTheOutputWindowWhenItIsOpen) {
    // A second TQormFunctions over the same control and main window; Cls with no output window
    // open must do nothing.
    TQormFunctions program(control, *main);
    control.StartCall({});
    program.UserFunction(OrdinalOf("Cls"), 0);

    // The output window's parent is the main window. FrmScriptOut is cleared at the end so that
    // the global does not outlive that window.
    auto* output = new TFrmScriptOut(main.get());
    FrmScriptOut = output;
    output->AddLine("printed", true);
    program.UserFunction(OrdinalOf("Cls"), 0);
    EXPECT_TRUE(output->rtfOutput->toPlainText().isEmpty());
    FrmScriptOut = nullptr;
}

// The program's quit waits for the message loop when none runs yet, as for
// a script started from the command line, and then ends it.
TEST(ScriptHostHooks, TheProgramsQuitEndsTheMessageLoopOnceItRuns) {
    // The quit is requested before any event loop runs. Processing events lets any queued work
    // run, and then loop.exec must return 0 from the quit rather than 1 from the 10-second timer.
    ProgramScriptHostHooks().QuitApplication();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, [&loop] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 0);
}

}  // namespace
