// The script window on Qt's offscreen platform, over a control in memory,
// with the main window's bookkeeping and a scripted user.
#include "Globalinfo.h"
#include "Mainfrm.h"
#include "Scriptfrm.h"
#include "Scriptoutfrm.h"
#include "Syntaxfrm.h"
#include "Textprinting.h"
#include "Watchfrm.h"

#include "FakeScriptControl.h"
#include "hexeditor/HexTestFolder.h"

#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/QtText.h"
#include "platform/Shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QtTestApplication.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using platform::DialogResponder;
using platform::MsgAnswer;

namespace {

// Fixture for the script window tests. Each test starts with reset global info, a factory that
// builds FakeScriptControl objects, and a new main window. The destructor undoes all of this so no
// window, control or global pointer carries over to the next test.
class ScriptWindowTest : public ::testing::Test {
protected:
    // Order matters here. Global info is reset and the fake factory is installed before TFrmMain
    // is built, so any control asked for from then on comes from the fake.
    ScriptWindowTest() {
        GlobalInfo() = GLOBALINFO_TAG{};
        // The factory that was installed before is kept and restored in the destructor. The fake's
        // Events pointer is set to the sink the window passes in, and scripted fake runs call back
        // into the window through it.
        previousFactory = InstallScriptControlFactory([this](TScriptControlEvents& events) {
            auto made = std::make_unique<FakeScriptControl>();
            made->Events = &events;
            // This is a non-owning pointer to the latest control. The window owns the control
            // through the returned unique_ptr, so the pointer is only usable while that script
            // window exists.
            control = made.get();
            return std::unique_ptr<TScriptControl>(std::move(made));
        });
        main = std::make_unique<TFrmMain>();
    }
    // The main window goes first, then deferred deletes are flushed so windows that closed
    // themselves are really destroyed. The global form pointers are cleared so a later test cannot
    // reach a dead window, and the factory and launcher are restored last.
    ~ScriptWindowTest() override {
        main.reset();
        FlushDeletes();
        FrmScript = FrmScriptOut = FrmWatches = FrmAddWatch = FrmSyntaxColor = nullptr;
        InstallScriptControlFactory(previousFactory);
        platform::InstallLauncher({});
    }

    // Windows that close themselves are deleted through DeferredDelete events. Sending those
    // events now deletes them at once, which lets a QPointer show whether a window is really gone.
    static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Runs `step` once the next pause or modal loop handles messages.
    static void Later(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

    // Opens the window the way the user would, through the main window's menu handler, and reads
    // it back from the global FrmScript. The reference is only valid until that window is deleted.
    TFrmScript& OpenScript() {
        main->MnuWindowsScriptEditorClick();
        return *qobject_cast<TFrmScript*>(FrmScript);
    }

    // The file is written in binary, so the text reaches disk byte for byte; "Print 1" is 7 bytes.
    // The returned path points into the test folder's data subfolder.
    std::string WriteScript(const std::string& name, const std::string& text) {
        const std::string path = folder.Path("data/" + name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Keeps only message boxes from the responder's record, as (text, caption) pairs. File and
    // colour dialogs are left out, so a test can compare the messages alone.
    std::vector<std::pair<std::string, std::string>> Messages() const {
        std::vector<std::pair<std::string, std::string>> messages;
        for (const auto& call : user.calls())
            if (call.kind == DialogResponder::Kind::Message) messages.emplace_back(call.text, call.caption);
        return messages;
    }

    static std::string Caption(const QWidget& window) { return platform::FromQString(window.windowTitle()); }

    THexTestFolder folder;
    // The answers for each dialog are queued on this responder before the action that asks them.
    // Its record of calls lets tests check what was asked and with which buttons.
    DialogResponder user;
    // Print jobs are recorded here rather than printed, and PrintingSendsTheScriptUnderItsTitle
    // reads them back.
    TRecordingTextPrinter printer;
    TScriptControlFactory previousFactory;
    std::unique_ptr<TFrmMain> main;
    // The factory sets this to the most recently made control. It stays null until some window
    // asks for a control.
    FakeScriptControl* control = nullptr;
};

// --- Showing, settings and closing.

TEST_F(ScriptWindowTest, AnUnnamedScriptStartsEmptyWithTheDefaults) {
    TFrmScript& script = OpenScript();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(script.isVisible());
    EXPECT_EQ(script.property("Tag").toInt(), 1000);
    EXPECT_EQ(Caption(script), "Qorm - Untitled");
    EXPECT_EQ(control->Text, "");
    // Opening an unnamed script must not create an "empty" file in the program folder.
    EXPECT_FALSE(std::filesystem::exists(GlobalInfo().AppDir + "empty"));
    EXPECT_THAT(control->Registered, ::testing::Contains("GetPosition"));
    // The caret is shown as "line : column", counted from 1.
    EXPECT_EQ(platform::FromQString(script.StatusPanel0->text()), "1 : 1");

    // No settings yet: the default colours reach the control, both options are on.
    EXPECT_EQ(control->Color, 10485760u);
    // With nothing stored, the six default syntax colours reach the control in this order.
    EXPECT_EQ(control->SyntaxColors,
              (std::array<std::uint32_t, 6>{8454143, 8421631, 65280, 16776960, 12632256, 16777215}));
    EXPECT_TRUE(script.MnuOptionsAutoSave->isChecked());
    EXPECT_TRUE(script.MnuOptionsShowConstants->isChecked());
    EXPECT_TRUE(control->SaveBeforeRun);
    EXPECT_TRUE(control->ShowConstantsInDump);
    // There are no recent scripts yet, so the separator above the recent list stays hidden.
    EXPECT_FALSE(script.mnuMainSep1->isVisible());
}

// "/S path" on the command line loads the script and runs it at once. This test's factory gives
// the fake a body that takes a snapshot of the program state while Execute is running.
TEST_F(ScriptWindowTest, ACommandLineScriptIsLoadedHiddenAndRunsWithoutTheRunFlag) {
    const std::string path = WriteScript("run.txt", "Print 1");
    int runningDuringRun = -1;
    bool shownDuringRun = false;
    InstallScriptControlFactory([&](TScriptControlEvents& events) {
        auto made = std::make_unique<FakeScriptControl>();
        made->Events = &events;
        made->Script = [&](FakeScriptControl&) {
            // This snapshot is taken in the middle of the run. ScriptRunning is still 0 at that
            // point, because the command-line run is made without the run flag.
            runningDuringRun = GlobalInfo().ScriptRunning;
            shownDuringRun = main->isVisible();
        };
        control = made.get();
        return std::unique_ptr<TScriptControl>(std::move(made));
    });
    main->FormCreate({"/S", path});
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->FileName, path);
    EXPECT_EQ(control->Executes, 1);
    EXPECT_EQ(runningDuringRun, 0);
    EXPECT_TRUE(shownDuringRun);
    // The script window stays hidden after the run. Showing it afterwards reveals the loaded path
    // in the caption and the loaded text.
    EXPECT_FALSE(FrmScript->isVisible());

    FrmScript->show();
    EXPECT_EQ(Caption(*FrmScript), "Qorm - " + path);
    EXPECT_EQ(control->Text, "Print 1");
}

TEST_F(ScriptWindowTest, ExitDuringACommandLineScriptEndsTheProgram) {
    const std::string path = WriteScript("run.txt", "Print 1");
    InstallScriptControlFactory([&](TScriptControlEvents& events) {
        auto made = std::make_unique<FakeScriptControl>();
        made->Events = &events;
        // Exit is requested from inside Execute, while the run is still under way in the control.
        made->Script = [&](FakeScriptControl&) { main->MnuFileExitClick(); };
        control = made.get();
        return std::unique_ptr<TScriptControl>(std::move(made));
    });
    main->FormCreate({"/S", path});
    ASSERT_NE(control, nullptr);
    // The exit terminates the running script once and closes the main window.
    EXPECT_EQ(control->Terminates, 1);
    EXPECT_TRUE(main->Closed());
    EXPECT_FALSE(main->isVisible());
    // The message loop is never entered: the program ends.
    EXPECT_EQ(main->Exec(), 0);
}

// A script window that was only used hidden for a command-line run must not write its settings
// when it closes. Every value stored before the run, the recent list included, reads back
// unchanged afterwards.
TEST_F(ScriptWindowTest, AHiddenCommandLineScriptWindowLeavesTheStoredSettingsAlone) {
    {
        // This writer lives in its own scope, so it is gone before the window reads the settings.
        platform::TRegIniFile registry(GlobalInfo().RegKey);
        registry.WriteInteger("Colors", "Color_0", 255);
        registry.WriteInteger("Colors", "Color_6", 0x00123456);
        registry.WriteBool("Options", "SaveBeforeRun", true);
        registry.WriteString("MRU_SCRIPTS", "1", "/s/one.txt");
        registry.WriteInteger("SCRIPT_FORM", "WIDTH", 444);
    }
    main->FormCreate({"/S", WriteScript("run.txt", "Print 1")});
    ASSERT_NE(control, nullptr);
    ASSERT_FALSE(FrmScript->isVisible());
    FrmScript->close();
    main->close();

    platform::TRegIniFile registry(GlobalInfo().RegKey);
    EXPECT_EQ(registry.ReadInteger("Colors", "Color_0", 0), 255);
    EXPECT_EQ(registry.ReadInteger("Colors", "Color_6", 0), 0x00123456);
    EXPECT_TRUE(registry.ReadBool("Options", "SaveBeforeRun", false));
    EXPECT_EQ(registry.ReadString("MRU_SCRIPTS", "1", ""), "/s/one.txt");
    EXPECT_EQ(registry.ReadInteger("SCRIPT_FORM", "WIDTH", 0), 444);
}

TEST_F(ScriptWindowTest, RunStepAndTheFileCommandsHaveTheirKeys) {
    TFrmScript& script = OpenScript();
    EXPECT_EQ(script.BtnRun->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(script.BtnStep->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_EQ(script.BtnStop->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F5));
    for (QAction* action : {script.BtnNewScript, script.BtnOpenScript, script.BtnSaveScript, script.MnuFileSaveAs,
                            script.btnPrint, script.MnuFileClose})
        EXPECT_FALSE(action->shortcuts().isEmpty()) << action->text().toStdString();
    EXPECT_EQ(script.BtnRun->toolTip().toStdString(), "Run Script");

    // The window is made active and pending events are handled, so the F5 key press reaches the
    // window's shortcut.
    script.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&script));
    QCoreApplication::processEvents();
    control->Text = "Print 1";
    control->Script = FakeScriptControl::Lines(2);
    // Pressing F5 alone starts exactly one run.
    QTest::keyClick(&script, Qt::Key_F5);
    EXPECT_EQ(control->Executes, 1);
}

TEST_F(ScriptWindowTest, WithoutAControlThereIsNoScriptWindow) {
    // This factory returns no control, so the window cannot be built. FrmScript stays null and a
    // single message is shown.
    InstallScriptControlFactory([](TScriptControlEvents&) { return std::unique_ptr<TScriptControl>(); });
    main->MnuWindowsScriptEditorClick();
    EXPECT_EQ(FrmScript, nullptr);
    EXPECT_THAT(Messages(), ElementsAre(Pair("The script control Pevox10.TLang could not be created.\r\n",
                                             "Cannot continue")));
}

// Closing terminates the run once and sets StepContinue to 1. FrmScript is cleared at once, but
// the object itself goes only once deferred deletes are flushed.
TEST_F(ScriptWindowTest, ClosingStopsTheScriptSavesTheSettingsAndForgetsTheWindow) {
    QPointer<TFrmScript> script = &OpenScript();
    script->resize(500, 300);
    GlobalInfo().MRUScripts[0] = "/x/one.txt";
    script->close();
    EXPECT_EQ(control->Terminates, 1);
    EXPECT_EQ(GlobalInfo().StepContinue, 1);
    EXPECT_EQ(FrmScript, nullptr);
    FlushDeletes();
    EXPECT_TRUE(script.isNull());
    platform::TRegIniFile registry(GlobalInfo().RegKey);
    EXPECT_EQ(registry.ReadInteger("SCRIPT_FORM", "WIDTH", 0), 500);
    // A normal window state is stored as 0.
    EXPECT_EQ(registry.ReadInteger("SCRIPT_FORM", "WindowState", -1), 0);
    // No colour was set, so the default background is what gets stored.
    EXPECT_EQ(registry.ReadInteger("Colors", "Color_6", 0), 10485760);
    EXPECT_TRUE(registry.ReadBool("Options", "SaveBeforeRun", false));
    EXPECT_EQ(registry.ReadString("MRU_SCRIPTS", "1", ""), "/x/one.txt");
    // Unused recent slots are still written, as empty strings, so slot "5" reads "" instead of the
    // fallback "unset".
    EXPECT_EQ(registry.ReadString("MRU_SCRIPTS", "5", "unset"), "");
}

TEST_F(ScriptWindowTest, StoredSettingsComeBackAndAMinimisedWindowKeepsItsBounds) {
    {
        platform::TRegIniFile registry(GlobalInfo().RegKey);
        registry.WriteInteger("Colors", "Color_0", 255);
        registry.WriteInteger("Colors", "Color_6", 0);
        registry.WriteBool("Options", "SaveBeforeRun", false);
        registry.WriteString("MRU_SCRIPTS", "2", "/s/two.txt");
        registry.WriteInteger("SCRIPT_FORM", "WIDTH", 444);
    }
    // Stored values override the defaults: the colours, auto-save off and the width of 444 all
    // come back.
    TFrmScript& script = OpenScript();
    EXPECT_EQ(control->SyntaxColors[0], 255u);
    EXPECT_EQ(control->Color, 0u);
    EXPECT_FALSE(script.MnuOptionsAutoSave->isChecked());
    EXPECT_FALSE(control->SaveBeforeRun);
    EXPECT_EQ(script.width(), 444);
    // Only slot "2" was stored, with "1" unset, yet that entry fills the first recent menu item.
    EXPECT_EQ(platform::FromQString(script.mnuMainMRU[0]->text()), "/s/two.txt");

    script.setWindowState(Qt::WindowMinimized);
    script.resize(100, 100);
    // Called with 1, the settings are written back, as the reads below show.
    script.LoadSaveSettings(1);
    platform::TRegIniFile registry(GlobalInfo().RegKey);
    // The window is minimised, so its stored width stays 444 and not the 100 it was resized to.
    // WindowState is stored as 1.
    EXPECT_EQ(registry.ReadInteger("SCRIPT_FORM", "WIDTH", 0), 444);
    EXPECT_EQ(registry.ReadInteger("SCRIPT_FORM", "WindowState", -1), 1);
    EXPECT_FALSE(registry.ReadBool("Options", "SaveBeforeRun", true));
}

// --- Files.

TEST_F(ScriptWindowTest, NewAsksAboutUnsavedChanges) {
    TFrmScript& script = OpenScript();
    const std::string saved = folder.Path("data/saved.txt");
    // Each case lists the answers in the order the questions come, then whether the text was
    // cleared and whether a file was written.
    struct Case {
        std::vector<std::function<void()>> answers;
        bool cleared;
        bool savedToFile;
    };
    const std::vector<Case> cases = {
        {{[&] { user.Answer(MsgAnswer::Cancel); }}, false, false},
        {{[&] { user.Answer(MsgAnswer::No); }}, true, false},
        // Yes, then the save dialog is cancelled: nothing was saved, so nothing is lost.
        {{[&] { user.Answer(MsgAnswer::Yes); }, [&] { user.Cancel(); }}, false, false},
        {{[&] { user.Answer(MsgAnswer::Yes); }, [&] { user.Type(saved); }}, true, true},
    };
    // Every round starts from an edited, modified script with no saved file on disk.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::filesystem::remove(saved);
        control->Clear();
        control->Text = "edited";
        control->Modified = true;
        for (const auto& answer : cases[i].answers) answer();
        script.MnuFileNewClick();
        // A pending count of zero shows that every queued answer was taken by a dialog.
        EXPECT_EQ(user.pending(), 0u) << i;
        EXPECT_EQ(control->Text.empty(), cases[i].cleared) << i;
        EXPECT_EQ(std::filesystem::exists(saved), cases[i].savedToFile) << i;
    }
    EXPECT_EQ(user.calls().front().text, "Save Changes?");
    EXPECT_EQ(user.calls().front().caption, "Save?");
    EXPECT_EQ(user.calls().front().buttons, platform::MsgButtons::YesNoCancel);
    // Even after the last case saved to a file, New leaves the script untitled.
    EXPECT_EQ(Caption(script), "Qorm - Untitled");

    // An unmodified script is cleared without a question.
    const std::size_t asked = user.calls().size();
    control->Text = "kept?";
    script.MnuFileNewClick();
    EXPECT_EQ(user.calls().size(), asked);
    EXPECT_EQ(control->Text, "");
}

// Nothing the user typed goes without a question: opening another script,
// closing the window and closing the program all offer unsaved text first.
TEST_F(ScriptWindowTest, UnsavedTextIsOfferedBeforeOpenCloseOrExit) {
    QPointer<TFrmScript> script = &OpenScript();
    const std::string other = WriteScript("other.txt", "other");
    // A recent entry is made that points to the other script, so the "recent" cases have a menu
    // item to trigger.
    GlobalInfo().MRUScripts[0] = other;
    script->BuildMRUMenu();
    const std::string saved = folder.Path("data/saved.txt");
    // Each case gives an action, the answers it is expected to ask for, and whether the typed text
    // is replaced by "other".
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::function<void()>> answers;
        bool replaced;
    };
    const std::vector<Case> cases = {
        {"open, cancel", [&] { script->MnuFileOpenClick(); }, {[&] { user.Answer(MsgAnswer::Cancel); }}, false},
        {"open, no", [&] { script->MnuFileOpenClick(); },
         {[&] { user.Answer(MsgAnswer::No); }, [&] { user.Type(other); }}, true},
        {"recent, cancel", [&] { script->mnuMainMRU[0]->trigger(); }, {[&] { user.Answer(MsgAnswer::Cancel); }},
         false},
        {"recent, yes but no save", [&] { script->mnuMainMRU[0]->trigger(); },
         {[&] { user.Answer(MsgAnswer::Yes); }, [&] { user.Cancel(); }}, false},
        {"close, cancel", [&] { script->close(); }, {[&] { user.Answer(MsgAnswer::Cancel); }}, false},
        {"close, yes but no save", [&] { script->close(); },
         {[&] { user.Answer(MsgAnswer::Yes); }, [&] { user.Cancel(); }}, false},
        {"exit, cancel", [&] { main->close(); }, {[&] { user.Answer(MsgAnswer::Cancel); }}, false},
    };
    // Every case starts from typed, unsaved text. The first call the action makes must be the
    // three-button "Save Changes?" question.
    for (const Case& test : cases) {
        control->Clear();
        control->Text = "typed";
        control->Modified = true;
        for (const auto& answer : test.answers) answer();
        const std::size_t before = user.calls().size();
        test.act();
        EXPECT_EQ(user.pending(), 0u) << test.what;
        ASSERT_GT(user.calls().size(), before) << test.what;
        EXPECT_EQ(user.calls()[before].text, "Save Changes?") << test.what;
        EXPECT_EQ(user.calls()[before].buttons, platform::MsgButtons::YesNoCancel) << test.what;
        EXPECT_EQ(control->Text, test.replaced ? "other" : "typed") << test.what;
        // In every case the window stays open and the run is never terminated, including the
        // cancelled exit of the whole program.
        EXPECT_EQ(FrmScript, script.data()) << test.what;
        EXPECT_EQ(control->Terminates, 0) << test.what;
    }

    // Saved under a name, the window closes.
    control->Text = "typed";
    control->Modified = true;
    user.Answer(MsgAnswer::Yes);
    user.Type(saved);
    script->close();
    EXPECT_EQ(FrmScript, nullptr);
    // 5 bytes is "typed" as written.
    EXPECT_EQ(THexTestFolder::ReadFile(saved).size(), 5u);
}

TEST_F(ScriptWindowTest, SaveAsNamesTheScriptUnlessCancelled) {
    TFrmScript& script = OpenScript();
    control->Text = "x = 1";
    user.Cancel();
    // Cancelling the save dialog returns false and leaves the script unnamed.
    EXPECT_FALSE(script.MnuFileSaveAsClick());
    EXPECT_EQ(Caption(script), "Qorm - Untitled");
    EXPECT_EQ(control->FileName, "");

    const std::string path = folder.Path("data/named.txt");
    user.Type(path);
    EXPECT_TRUE(script.MnuFileSaveAsClick());
    EXPECT_EQ(Caption(script), "Qorm - " + path);
    EXPECT_EQ(control->FileName, path);
    // 5 bytes is "x = 1".
    EXPECT_EQ(THexTestFolder::ReadFile(path).size(), 5u);

    // Save now writes under the name without asking.
    control->Text = "x = 22";
    // The script now has a name, so Save writes to it without any dialog. 6 bytes is "x = 22", and
    // no queued answer was used.
    EXPECT_TRUE(script.MnuFileSaveClick());
    EXPECT_EQ(THexTestFolder::ReadFile(path).size(), 6u);
    EXPECT_EQ(user.pending(), 0u);
}

TEST_F(ScriptWindowTest, OpenAddsTheScriptToTheRecentListWhichReopensItsExactPath) {
    TFrmScript& script = OpenScript();
    // The '&' in this name tests that the recent menu keeps the exact path.
    const std::string odd = WriteScript("a&b.txt", "odd");
    user.Type(odd);
    script.MnuFileOpenClick();
    EXPECT_EQ(Caption(script), "Qorm - " + odd);
    EXPECT_EQ(GlobalInfo().MRUScripts[0], odd);
    EXPECT_TRUE(script.mnuMainSep1->isVisible());
    // Qt reads a single '&' in menu text as a shortcut mark, so the visible text doubles it. The
    // item's data keeps the real path.
    EXPECT_EQ(platform::FromQString(script.mnuMainMRU[0]->text()).find("a&&b.txt") != std::string::npos, true);

    control->Text = "changed";
    script.mnuMainMRU[0]->trigger();
    // The recent item reopens the path exactly as it was written, and the changed text is replaced
    // by the file's contents.
    EXPECT_EQ(control->Loads.back(), odd);
    EXPECT_EQ(control->Text, "odd");
}

// A failed open leaves the earlier file, text, caption and recent list as they were. A single "not
// found" message is shown.
TEST_F(ScriptWindowTest, AScriptThatCannotBeLoadedChangesNothing) {
    TFrmScript& script = OpenScript();
    const std::string kept = WriteScript("kept.txt", "kept");
    user.Type(kept);
    script.MnuFileOpenClick();
    const std::string missing = folder.Path("data/missing.txt");
    user.Type(missing);
    script.MnuFileOpenClick();
    EXPECT_EQ(control->FileName, kept);
    EXPECT_EQ(control->Text, "kept");
    EXPECT_EQ(Caption(script), "Qorm - " + kept);
    EXPECT_THAT(GlobalInfo().MRUScripts, ElementsAre(kept, "", "", "", ""));
    EXPECT_THAT(Messages(), ElementsAre(Pair("File: " + missing + " not found", "Cannot continue")));
}

// Seven opens are traced here. s1 and s2 give [s2,s1]. Reopening s1 moves nothing. S1 is a new
// entry: [S1,s2,s1]. Then s3, s4 and s5 each go in front, and s5 pushes the first s1 off the end.
TEST_F(ScriptWindowTest, TheRecentListKeepsFiveAndNeverMovesAnEntry) {
    TFrmScript& script = OpenScript();
    std::vector<std::string> paths;
    for (const char* name : {"s1.txt", "s2.txt", "s1.txt", "S1.txt", "s3.txt", "s4.txt", "s5.txt"})
        paths.push_back(WriteScript(name, name));
    for (const std::string& path : paths) {
        user.Type(path);
        script.MnuFileOpenClick();
    }
    // s1 twice stays put; S1 differs in case and counts; the sixth distinct
    // script pushed the oldest out.
    EXPECT_THAT(GlobalInfo().MRUScripts, ElementsAre(paths[6], paths[5], paths[4], paths[3], paths[1]));
    // Every slot is full, so every item is visible and carries its exact path as data.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(script.mnuMainMRU[i]->isVisible()) << i;
        EXPECT_EQ(platform::FromQString(script.mnuMainMRU[i]->data().toString()), GlobalInfo().MRUScripts[i]);
    }
}

TEST_F(ScriptWindowTest, PrintingSendsTheScriptUnderItsTitle) {
    TFrmScript& script = OpenScript();
    control->Text = "Print 1\r\n";
    script.btnPrint->trigger();
    // Exactly one job is made, titled "Script", and the text is sent unchanged with its CRLF.
    ASSERT_EQ(printer.Jobs.size(), 1u);
    EXPECT_EQ(printer.Jobs[0].DocumentTitle, "Script");
    EXPECT_EQ(printer.Jobs[0].Text, "Print 1\r\n");
}

// --- Running.

TEST_F(ScriptWindowTest, ARunWritesToTheOutputWindowAndRefreshesTheWatches) {
    TFrmScript& script = OpenScript();
    main->mnuWindowsScriptOutputClick();
    main->mnuScriptWatchWindowClick();
    auto* watches = qobject_cast<TFrmWatches*>(FrmWatches);
    // The watch is added as "x", while the fake holds the variable as "X". After the run, row 1
    // shows 7.
    watches->AddWatch("x", "");
    control->Text = "x = 7\r\nPrint x";
    control->Script = [](FakeScriptControl& c) {
        c.Variables["X"] = "7";
        c.Events->TLang1Step(1);
        c.Events->TLang1Print("7", true);
        c.Events->TLang1ScriptComplete(2, 0);
    };
    script.BtnRun->trigger();
    EXPECT_EQ(qobject_cast<TFrmScriptOut*>(FrmScriptOut)->Output().Text(),
              "\r\n7\r\n\r\nScript Terminated on line: 2 with no errors.\r\n");
    EXPECT_EQ(watches->Watches().Row(1).Value, "7");
    EXPECT_EQ(GlobalInfo().ScriptRunning, 0);
}

// Each Step event opens a pause. A task queued with Later runs inside that pause: it records that
// the script is paused and running, then presses Step to release the pause.
TEST_F(ScriptWindowTest, SteppingPausesAtEveryLineUntilTheUserSteps) {
    TFrmScript& script = OpenScript();
    control->Text = "a\r\nb\r\nc";
    std::vector<int> pausedRunning;
    control->Script = [&](FakeScriptControl& c) {
        for (int line = 1; line <= 3; ++line) {
            // The task must be queued before the Step event, because the pause only returns once
            // the task has pressed Step.
            Later([&] {
                pausedRunning.push_back(GlobalInfo().StepContinue == 0 && GlobalInfo().ScriptRunning == 1);
                script.BtnStep->trigger();
            });
            c.Events->TLang1Step(line);
        }
        c.Events->TLang1ScriptComplete(3, 0);
    };
    // Step starts the run in single-step mode. Afterwards single step and highlight are both
    // checked, and the control selects each step line.
    script.BtnStep->trigger();
    EXPECT_THAT(pausedRunning, ElementsAre(1, 1, 1));
    EXPECT_TRUE(script.BtnSingleStep->isChecked());
    EXPECT_TRUE(script.BtnHighlight->isChecked());
    EXPECT_TRUE(control->AutoSelectStepLine);
    EXPECT_EQ(GlobalInfo().ScriptRunning, 0);
}

// A run shows that it runs: Run disabled and "Running" on the status line;
// paused, Run comes back to run on; afterwards both are as before.
TEST_F(ScriptWindowTest, ARunningScriptShowsItInTheWindow) {
    TFrmScript& script = OpenScript();
    control->Text = "a\r\nb";
    std::vector<std::pair<bool, std::string>> seen;
    // Takes a snapshot of whether Run is enabled and what the status panel says.
    const auto look = [&] { seen.emplace_back(script.BtnRun->isEnabled(), script.StatusPanel1->text().toStdString()); };
    control->Script = [&](FakeScriptControl& c) {
        c.Events->TLang1Step(1);
        look();
        c.Events->TLang1ScriptComplete(2, 0);
    };
    script.BtnRun->trigger();
    look();
    // During a plain run, Run is disabled and the status reads "Running". After the run, Run is
    // enabled and the status is blank.
    EXPECT_THAT(seen, ElementsAre(std::pair{false, std::string("Running")}, std::pair{true, std::string()}));

    // Stepped: paused, Run is there to run on; stepped on, it runs again.
    control->Script = [&](FakeScriptControl& c) {
        // This snapshot is taken inside the pause, before Step releases it, and gives the first
        // "Paused" entry.
        Later([&] {
            look();
            script.BtnStep->trigger();
        });
        c.Events->TLang1Step(1);
        look();
        c.Events->TLang1ScriptComplete(2, 0);
    };
    seen.clear();
    script.BtnStep->trigger();
    look();
    const std::string paused = "Paused: Step runs one line, Run runs on";
    // The order is paused, then running again once the step is released, then idle after the run.
    EXPECT_THAT(seen, ElementsAre(std::pair{true, paused}, std::pair{false, std::string("Running")},
                                  std::pair{true, std::string()}));

    // Stopped while paused: the pause is over with the run.
    control->Script = [&](FakeScriptControl& c) {
        // Stop is pressed from inside the pause, and the fake completes with a nonzero second
        // value.
        Later([&] { script.BtnStop->trigger(); });
        c.Events->TLang1Step(1);
        c.Events->TLang1ScriptComplete(1, 2);
    };
    seen.clear();
    script.BtnStep->trigger();
    look();
    // Only the final snapshot is taken. It shows that nothing of the pause stays after a stopped
    // run.
    EXPECT_THAT(seen, ElementsAre(std::pair{true, std::string()}));
}

// The window is closed from inside a pause. FrmScript is cleared at once, but the object must live
// on until the run has returned.
TEST_F(ScriptWindowTest, ClosingWhilePausedEndsTheRunBeforeTheWindowGoes) {
    QPointer<TFrmScript> script = &OpenScript();
    control->Text = "a\r\nb\r\nc";
    bool aliveAfterClose = false;
    control->Script = [&](FakeScriptControl& c) {
        Later([&] { script->close(); });
        c.Events->TLang1Step(1);
        // Deletes are flushed while the run is still on the stack, to show that the window is not
        // deleted from under it.
        FlushDeletes();
        aliveAfterClose = !script.isNull();
        FakeScriptControl::Lines(3)(c);
    };
    script->BtnStep->trigger();
    EXPECT_TRUE(aliveAfterClose);
    EXPECT_EQ(FrmScript, nullptr);
    FlushDeletes();
    // Once the run has returned and deletes are flushed again, the window is gone.
    EXPECT_TRUE(script.isNull());
}

TEST_F(ScriptWindowTest, SingleStepAndHighlightAreOneStateForButtonAndMenu) {
    TFrmScript& script = OpenScript();
    // The options menu holds the very same action as the toolbar, so the button and the menu share
    // one checked state.
    EXPECT_TRUE(script.MnuOptions->actions().contains(script.BtnSingleStep));
    script.BtnSingleStep->trigger();
    // Each trigger flips GlobalInfo().SingleStep between 1 and 0.
    EXPECT_EQ(GlobalInfo().SingleStep, 1);
    EXPECT_TRUE(script.BtnSingleStep->isChecked());
    script.BtnSingleStep->trigger();
    EXPECT_EQ(GlobalInfo().SingleStep, 0);

    script.BtnHighlight->trigger();
    EXPECT_TRUE(control->AutoSelectStepLine);
    script.BtnHighlight->trigger();
    EXPECT_FALSE(control->AutoSelectStepLine);
    // Turning highlight off also clears the selection, leaving its length at 0.
    EXPECT_EQ(control->SelLength, 0);

    // Show constants and auto-save both start on, so a single trigger turns each of them off.
    script.MnuOptionsShowConstants->trigger();
    EXPECT_FALSE(control->ShowConstantsInDump);
    script.MnuOptionsAutoSave->trigger();
    EXPECT_FALSE(control->SaveBeforeRun);
}

TEST_F(ScriptWindowTest, TheAddWatchDialogListsTheScriptsVariables) {
    OpenScript();
    // The fake's dump holds one number and one numeric array.
    control->DumpLines = {"Number | COUNT=3", "Numeric Array | B | Dimensions 1 | 4,0,0,0,0"};
    main->mnuScriptWatchWindowClick();
    auto* watches = qobject_cast<TFrmWatches*>(FrmWatches);
    std::vector<std::string> listed;
    // This task runs inside the dialog's modal loop. It reads the list, picks row 0, double-clicks
    // it and accepts.
    Later([&] {
        auto* dialog = qobject_cast<TFrmAddWatch*>(FrmAddWatch);
        ASSERT_NE(dialog, nullptr);
        listed = dialog->Entries();
        dialog->LstVars->setCurrentRow(0);
        dialog->LstVarsDblClick();
        dialog->accept();
    });
    watches->GridAddWatchClick();
    // Only the number is listed, formatted with its type, symbol and current value; the array does
    // not appear. It becomes watch row 1 with the value 3.
    EXPECT_THAT(listed, ElementsAre("Type: Number    Symbol:  COUNT    Current Value: 3"));
    EXPECT_EQ(watches->Watches().Row(1).Name, "COUNT");
    EXPECT_EQ(watches->Watches().Row(1).Value, "3");
    // The dump flag is back at 0 once the dialog is done.
    EXPECT_EQ(GlobalInfo().DumpForAddWatch, 0);
}

// --- Colours, help and the status bar.

TEST_F(ScriptWindowTest, NewColoursAreStoredAppliedAndRecolourANamedScript) {
    TFrmScript& script = OpenScript();
    const std::string path = WriteScript("named.txt", "Print 1");
    script.LoadScriptFile(path);
    control->Modified = true;
    // The colour picker takes this queued colour when the background field is double-clicked in
    // the dialog.
    user.PickColor(0x00123456);
    Later([] {
        auto* dialog = qobject_cast<TFrmSyntaxColor*>(FrmSyntaxColor);
        ASSERT_NE(dialog, nullptr);
        dialog->EdtReservedDblClick(dialog->EdtBack);
        dialog->BitBtn1->click();
    });
    // Triggering the button runs the dialog, and the task queued with Later presses BitBtn1 to
    // confirm the new background.
    script.BtnSynColor->trigger();
    EXPECT_EQ(control->Color, 0x00123456u);
    {
        platform::TRegIniFile registry(GlobalInfo().RegKey);
        EXPECT_EQ(registry.ReadInteger("Colors", "Color_6", 0), 0x00123456);
    }
    // Saved once to a temporary file of the program folder, which is gone again.
    ASSERT_EQ(control->Saves.size(), 1u);
    EXPECT_EQ(platform::ExtractFilePath(control->Saves[0]), GlobalInfo().AppDir);
    // rfind with position 0 tests whether the name starts with the prefix.
    EXPECT_EQ(platform::ExtractFileName(control->Saves[0]).rfind("Qrm", 0), 0u);
    EXPECT_FALSE(platform::FileExists(control->Saves[0]));
    // The script keeps its name and its modified flag, and its own file still holds the 7 bytes of
    // "Print 1".
    EXPECT_EQ(control->FileName, path);
    EXPECT_TRUE(control->Modified);
    EXPECT_EQ(THexTestFolder::ReadFile(path).size(), 7u);
}

TEST_F(ScriptWindowTest, WithoutATemporaryFileTheScriptIsNotTouched) {
    TFrmScript& script = OpenScript();
    const std::string path = WriteScript("named.txt", "Print 1");
    script.LoadScriptFile(path);
    // AppDir is pointed at a folder that does not exist, so no temporary file can be made. No save
    // happens and the name is kept.
    GlobalInfo().AppDir = folder.Path("no-such-folder/");
    Later([] { qobject_cast<TFrmSyntaxColor*>(FrmSyntaxColor)->BitBtn1->click(); });
    script.BtnSynColorClick();
    EXPECT_THAT(control->Saves, IsEmpty());
    EXPECT_EQ(control->FileName, path);
}

TEST_F(ScriptWindowTest, CancelledColoursChangeNothing) {
    TFrmScript& script = OpenScript();
    // The colour dialog is rejected from inside its modal loop.
    Later([] { qobject_cast<TFrmSyntaxColor*>(FrmSyntaxColor)->reject(); });
    script.BtnSynColorClick();
    platform::TRegIniFile registry(GlobalInfo().RegKey);
    // Nothing was stored: the Colors section does not exist, and the control saved nothing.
    EXPECT_FALSE(registry.SectionExists("Colors"));
    EXPECT_THAT(control->Saves, IsEmpty());
}

TEST_F(ScriptWindowTest, F1LooksUpTheWordAtTheCaret) {
    TFrmScript& script = OpenScript();
    control->Text = "a = 1\r\nx = Len(a)";
    control->CursorLine = 2;
    control->CursorCol = 5;
    // Columns count from 1. In "x = Len(a)", column 5 is the 'L', so the caret word is "Len".
    EXPECT_EQ(script.CaretWord(), "Len");
    std::vector<platform::HelpRequest> asked;
    // A recording help handler is installed for the length of the test and then restored, so no
    // real help opens.
    const platform::HelpHandler previous =
        platform::InstallHelpHandler({main->HelpFile, [&asked](const platform::HelpRequest& request) {
                                          asked.push_back(request);
                                          return true;
                                      }});
    // Key code 113 makes no help request; 112 makes one, as the requests recorded below show.
    script.TLang1KeyUp(113, 0);
    EXPECT_THAT(asked, IsEmpty());
    script.TLang1KeyUp(112, 0);
    // On a line of blanks the caret stands on no word, yet the key still makes a request, with an
    // empty keyword.
    control->Text = "   \r\nx";
    control->CursorLine = 1;
    control->CursorCol = 2;
    script.TLang1KeyUp(112, 0);
    platform::InstallHelpHandler(previous);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].command, platform::HELP_KEY);
    EXPECT_EQ(asked[0].keyword, "Len");
    EXPECT_EQ(asked[1].keyword, "");  // a blank line asks for no word
}

// Hints of the buttons show beside the caret's place, never over it.
TEST_F(ScriptWindowTest, TheStatusBarShowsTheCaret) {
    TFrmScript& script = OpenScript();
    control->CursorLine = 3;
    control->CursorCol = 7;
    script.TLang1SelectionChange();
    EXPECT_EQ(platform::FromQString(script.StatusPanel0->text()), "3 : 7");

    script.show();
    // The button's hint goes to panel 1 and leaves the caret in panel 0 alone.
    script.BtnRun->showStatusText(&script);
    EXPECT_EQ(platform::FromQString(script.StatusPanel0->text()), "3 : 7");
    EXPECT_EQ(platform::FromQString(script.StatusPanel1->text()), "Run Script");
    EXPECT_TRUE(script.statusBar()->currentMessage().isEmpty());
    // An empty status tip, as sent when the pointer leaves the button, clears the hint.
    QStatusTipEvent left(QString{});
    QCoreApplication::sendEvent(&script, &left);
    EXPECT_EQ(platform::FromQString(script.StatusPanel1->text()), "");
}

// A failed run selects its line and keeps the error on the status bar; with
// the output window closed a message tells it as well.
TEST_F(ScriptWindowTest, AnErrorSelectsItsLineAndIsShownWithoutTheOutputWindow) {
    TFrmScript& script = OpenScript();
    control->Text = "a = 1\r\n\r\nb = c + 1\r\nd = 4";
    control->Script = [](FakeScriptControl& c) {
        c.Events->TLang1ScriptError(3, "Undefined Symbol: C");
        c.Events->TLang1ScriptComplete(3, 4);
    };
    // OK is queued for the error message box that the output window's absence makes necessary.
    user.Answer(MsgAnswer::OK);
    script.BtnRun->trigger();
    EXPECT_EQ(control->SelStart, 7);
    EXPECT_EQ(control->SelLength, 9);
    EXPECT_EQ(platform::FromQString(script.StatusPanel1->text()), "Error Line: 3 - Undefined Symbol: C");
    ASSERT_EQ(user.calls().size(), 1u);
    EXPECT_EQ(user.calls()[0].text, "Error Line: 3 - Undefined Symbol: C");
    EXPECT_EQ(user.calls()[0].icon, platform::MsgIcon::Error);

    // With the output window open the error goes there, without a message.
    main->mnuWindowsScriptOutputClick();
    script.BtnRun->trigger();
    // With the output window open, the error goes there and the message count stays at one.
    EXPECT_EQ(user.calls().size(), 1u);
    EXPECT_THAT(qobject_cast<TFrmScriptOut*>(FrmScriptOut)->Output().Text(),
                ::testing::HasSubstr("Error Line: 3 - Undefined Symbol: C"));

    // A run that ends well no longer shows the earlier error.
    control->Script = [](FakeScriptControl& c) { c.Events->TLang1ScriptComplete(4, 0); };
    script.BtnRun->trigger();
    // A run that completes with 0 clears the earlier error from the status bar.
    EXPECT_EQ(platform::FromQString(script.StatusPanel1->text()), "");
}

// Open and Save As start in the program's Scripts folder, made when missing;
// a new script is offered no name.
TEST_F(ScriptWindowTest, TheDialogsStartInTheScriptsFolder) {
    TFrmScript& script = OpenScript();
    const std::string scripts = GlobalInfo().AppDir + "Scripts";
    // The Scripts folder is removed first, so the test sees it made again when a dialog asks for
    // it.
    std::filesystem::remove_all(scripts);
    control->Text = "x = 1";
    user.Cancel();
    EXPECT_FALSE(script.MnuFileSaveAsClick());
    ASSERT_EQ(user.calls().size(), 1u);
    EXPECT_EQ(user.calls()[0].kind, DialogResponder::Kind::Save);
    EXPECT_EQ(user.calls()[0].initialDir, scripts);
    // A new script is offered no file name, and the save dialog starts in the Scripts folder,
    // which now exists.
    EXPECT_EQ(user.calls()[0].fileName, "");
    EXPECT_TRUE(std::filesystem::is_directory(scripts));

    std::filesystem::remove_all(scripts);
    user.Cancel();
    script.MnuFileOpenClick();
    ASSERT_EQ(user.calls().size(), 2u);
    // Open also starts in the Scripts folder and makes it again after it was removed.
    EXPECT_EQ(user.calls()[1].initialDir, scripts);
    EXPECT_TRUE(std::filesystem::is_directory(scripts));
}

}  // namespace
