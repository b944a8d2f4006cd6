/*
 * Gives each engine test a fresh temporary folder and points TMPDIR at it for the length of the
 * test. SetUp creates the folder and TearDown restores TMPDIR as it was and deletes the folder.
 * Between the two, the helpers put the engine into a chosen state without a full run: SetRunText
 * loads raw lines straight into the engine's run fields for tokenizer tests, PrePass hands lines
 * to the view and runs only the pre-pass, and DeclareArray and DeclareVariable define symbols
 * directly. The helpers write engine internals, so they belong inside a test body.
 */
#include "EngineFixture.h"

#include <cstdlib>
#include <filesystem>

namespace pevox::test {

void EngineFixture::SetUp() {
    const char* previous = std::getenv("TMPDIR");
    hadTmpDir_ = previous != nullptr;
    // A missing TMPDIR is remembered apart from an empty one, so TearDown can unset it rather than
    // set it to "".
    if (previous) savedTmpDir_ = previous;
    std::string pattern = (std::filesystem::temp_directory_path() / "engine_test_XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the pattern in place; ASSERT ends SetUp at once if no folder
    // could be made.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    tempDir = pattern;
    setenv("TMPDIR", tempDir.c_str(), 1);
}

void EngineFixture::TearDown() {
    if (hadTmpDir_)
        setenv("TMPDIR", savedTmpDir_.c_str(), 1);
    else
        unsetenv("TMPDIR");
    std::filesystem::remove_all(tempDir);
}

void EngineFixture::SetRunText(const std::vector<std::string>& lines, bool tokenising) {
    engine.m_ScriptLines.emplace();
    for (const std::string& line : lines) engine.m_ScriptLines->Add(line);
    engine.m_RunTextLength = 0;
    engine.m_Reg.TextPos = 1;
    engine.m_StopRequested = false;
    engine.m_Tokenising = tokenising;
    engine.m_Reg.Token = tok::EndOfLine;
    // Line offsets are made while tokenising, as a run's pre-pass makes them.
    engine.m_Tokenising = true;
    engine.LineOfOffset(1);
    // The mode the caller asked for is put back once the offsets are built.
    engine.m_Tokenising = tokenising;
}

std::vector<int> EngineFixture::AllTokens() {
    std::vector<int> tokens;
    while (engine.GetToken()) tokens.push_back(engine.m_Reg.Token);
    return tokens;
}

bool EngineFixture::PrePass(const std::vector<std::string>& lines) {
    view.SetLines(lines);
    // Frees whatever an earlier run left and clears the stop flag and exit code, so the pre-pass
    // starts as it does at the start of a run.
    engine.FreeRunState();
    engine.m_StopRequested = false;
    engine.m_ExitCode = TxNormal;
    return engine.PrePass();
}

std::vector<std::string> EngineFixture::TempFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tempDir))
        names.push_back(entry.path().filename().string());
    return names;
}

TERP_SYMBOL_TAG& EngineFixture::DeclareArray(const std::string& name, int kind, std::vector<int> highest) {
    TERP_SYMBOL_TAG array;
    array.SymName = name;
    array.SymKind = static_cast<std::int16_t>(kind);
    // Each entry becomes the highest index of the next dimension, with SymDims counting up from 0,
    // so {2, 1} declares a 2-dimensional array.
    for (int h : highest) array.SymDim[static_cast<std::size_t>(array.SymDims++)] = h;
    EXPECT_TRUE(AllocateArrayCells(array));
    return *engine.DefineSymbol(std::move(array));
}

TERP_SYMBOL_TAG& EngineFixture::DeclareVariable(const std::string& name, int kind) {
    TERP_SYMBOL_TAG variable;
    variable.SymName = name;
    variable.SymKind = static_cast<std::int16_t>(kind);
    return *engine.DefineSymbol(std::move(variable));
}

}  // namespace pevox::test
