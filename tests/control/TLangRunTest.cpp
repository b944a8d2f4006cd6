// The control's run: its events in order, the ways a run ends, what a run
// leaves for the host, and a control that outlives a host letting go of it.
#include "ControlFixture.h"
#include "TLangRunSink.h"

#include <QKeyEvent>

#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

namespace pevox_test {
namespace {

// Adds helpers that read the state and a numeric variable; each starts from -1, so a failed getter
// shows as -1 besides failing its expectation.
class TLangRun : public ControlFixture {
protected:
    std::int32_t State() {
        std::int32_t state = -1;
        EXPECT_EQ(control->get_State(&state), S_OK);
        return state;
    }
    // expected lets a test assert a failure code such as DISP_E_EXCEPTION; the name goes into the
    // failure message to tell the lookups apart.
    double NumberOf(const std::string& name, HRESULT expected = S_OK) {
        double value = -1;
        EXPECT_EQ(control->GetNVariable(Bstr(name).Get(), &value), expected) << name;
        return value;
    }
};

// An empty text returns S_OK but raises no event at all, not even Initialize or Complete, and
// leaves the control idle.
TEST_F(TLangRun, EmptyEditorRunsNothing) {
    EXPECT_EQ(Run(""), S_OK);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(State(), TxStsIdle);
}

TEST_F(TLangRun, EventsOfARunInOrder) {
    // A fresh control knows its keywords without a persisted record.
    std::vector<std::int32_t> statesInside;
    // Each Print reads the state from inside the event, so the test shows busy while the run is
    // live and idle once Execute has returned.
    onPrint = [&](const std::string&) { statesInside.push_back(State()); };
    // Len("abc") gives 3; Complete reports the last line, 2, with 0 for a normal end.
    EXPECT_EQ(Run("PRINT Len(\"abc\")\nPRINT \"b\""), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"Initialize", "Print(3)", "Print(b)", "Complete(2,0)"}));
    EXPECT_EQ(statesInside, (std::vector<std::int32_t>{TxStsBusy, TxStsBusy}));
    EXPECT_EQ(State(), TxStsIdle);

    EXPECT_EQ(control->put_ExecutionMode(TxStep), S_OK);
    EXPECT_EQ(Run("PRINT 1\nSTOP\nX\n"), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"Initialize", "Error(3,Undefined Symbol: X)", "Complete(3,4)"}));
    // STOP in step mode raises Break without ending the run: a Step precedes every line, PRINT 2
    // still runs and the end code is 0.
    EXPECT_EQ(Run("PRINT 1\nSTOP\nPRINT 2"), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"Initialize", "Step(1)", "Print(1)", "Step(2)", "Break", "Step(3)",
                                             "Print(2)", "Complete(3,0)"}));
}

TEST_F(TLangRun, NestedExecuteIsRefusedAndTheRunGoesOn) {
    std::vector<HRESULT> nested;
    // A second Execute from inside a Print returns S_FALSE without starting anything, and the
    // outer run still completes once.
    onPrint = [&](const std::string&) { nested.push_back(control->Execute()); };
    EXPECT_EQ(Run("PRINT 1\nPRINT 2"), S_OK);
    EXPECT_EQ(nested, (std::vector<HRESULT>{S_FALSE, S_FALSE}));
    EXPECT_EQ(Events("Complete"), (std::vector<std::string>{"Complete(2,0)"}));
}

// A step is told as its line begins: a stop asked for there ends the run
// before that line.
TEST_F(TLangRun, TerminateFromAStepEndsTheRunThere) {
    control->put_ExecutionMode(TxStep);
    onStep = [&](int line) {
        if (line == 2) {
            EXPECT_EQ(control->Terminate(), S_OK);
            EXPECT_EQ(control->Terminate(), S_OK);
        }
    };
    EXPECT_EQ(Run("PRINT 1\nPRINT 2\nPRINT 3"), S_OK);
    EXPECT_EQ(Events("Print"), (std::vector<std::string>{"Print(1)"}));
    EXPECT_EQ(Events("Complete"), (std::vector<std::string>{"Complete(2,2)"}));
}

TEST_F(TLangRun, ResetFromAHostCallFreesTheRunAfterItHasUnwound) {
    ASSERT_EQ(control->AddFunction(Bstr("Halt").Get(), 0, 1, TxNone, -1), S_OK);
    // Reset from inside a host call ends the run on the Halt line with 3, but X is freed only
    // after the run unwinds: OnScriptComplete still reads 5, and only afterwards is X unknown.
    onUserFunction = [&](int, int) { EXPECT_EQ(control->Reset(), S_OK); };
    double inComplete = 0;
    onScriptComplete = [&](int, int) { inComplete = NumberOf("X"); };
    EXPECT_EQ(Run("NUMBER X = 5\nHalt()\nPRINT X"), S_OK);
    EXPECT_EQ(Events("Complete"), (std::vector<std::string>{"Complete(2,3)"}));
    EXPECT_TRUE(Events("Print").empty());
    EXPECT_EQ(inComplete, 5);
    NumberOf("X", DISP_E_EXCEPTION);
    EXPECT_EQ(LastError(), "X is not a variable name.");
}

TEST_F(TLangRun, VariablesStayReadableUntilTheNextRunOrReset) {
    EXPECT_EQ(Run("NUMBER X\nX = 5"), S_OK);
    EXPECT_EQ(NumberOf("X"), 5);
    // Names are matched after trimming and without regard to case, so " x " finds X.
    EXPECT_EQ(NumberOf(" x "), 5);
    EXPECT_EQ(control->Reset(), S_OK);
    NumberOf("X", DISP_E_EXCEPTION);
    EXPECT_EQ(LastError(), "X is not a variable name.");
}

TEST_F(TLangRun, DumpBeforeAnyRunGivesTheClosingLineOnly) {
    EXPECT_EQ(control->DumpVariables(), S_OK);
    // With nothing run, DumpVariables still emits its closing "Dump( )" line; after the run it
    // emits one line per variable, here X then S, before that closing line.
    EXPECT_EQ(log, (std::vector<std::string>{"Dump( )"}));
    Run("NUMBER X = 2\nSTRING S = \"t\"");
    log.clear();
    EXPECT_EQ(control->DumpVariables(), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"Dump(Number | X=2)", "Dump(String | S=t)", "Dump( )"}));
}

TEST_F(TLangRun, ScriptFilesAreClosedAfterAnErrorRun) {
    const std::string path = tempDir + "/out.txt";
    std::string whenComplete;
    // The file is read inside OnScriptComplete, so what it holds shows that the error run's open
    // file was closed and its text written out before the host heard of the end.
    onScriptComplete = [&](int, int) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        whenComplete = text.str();
    };
    EXPECT_EQ(Run("NUMBER R\nR = FOPEN(1, \"" + path + "\")\nR = FPUTS(1, \"written\")\nR = SQR(-1)"), S_OK);
    ASSERT_EQ(Events("Error").size(), 1u);
    // rfind(prefix, 0) == 0 tests for a prefix, so only the error's line, 4, is checked, not its
    // message.
    EXPECT_EQ(Events("Error")[0].rfind("Error(4,", 0), 0u);
    EXPECT_EQ(whenComplete, "written");
    // The next run can open the same number again.
    onScriptComplete = nullptr;
    EXPECT_EQ(Run("NUMBER R\nSTRING L\nR = FOPEN(1, \"" + path + "\")\nL = FGETS(1)\nPRINT L"), S_OK);
    EXPECT_EQ(Events("Print"), (std::vector<std::string>{"Print(written)"}));
}

TEST_F(TLangRun, UserBreakEndsTheRunWithBreak) {
    ASSERT_EQ(control->put_AllowUserBreak(VARIANT_TRUE), S_OK);
    ASSERT_EQ(control->AddFunction(Bstr("Pump").Get(), 0, 1, TxNone, -1), S_OK);
    TLangEditor& editor = Editor();
    // The key arrives while the host handles a call, as it does when the
    // host processes pending messages there.
    onUserFunction = [&](int, int) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        QCoreApplication::sendEvent(&editor, &release);
    };
    EXPECT_EQ(Run("Pump()\nPRINT 1"), S_OK);
    EXPECT_EQ(Events("Complete"), (std::vector<std::string>{"Complete(1,1)"}));
    EXPECT_TRUE(Events("KeyUp").empty());
    EXPECT_TRUE(Events("Print").empty());

    // So does the key whose code is that of "c", the keypad's 3.
    onUserFunction = [&](int, int) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier);
        QCoreApplication::sendEvent(&editor, &release);
    };
    EXPECT_EQ(Run("Pump()\nPRINT 1"), S_OK);
    EXPECT_EQ(Events("Complete"), (std::vector<std::string>{"Complete(1,1)"}));

    // A run that is stopping already keeps its own reason.
    onUserFunction = [&](int, int) {
        // Terminate first sets the end code to 2; the break key that follows does not replace it,
        // so Complete reports 2.
        control->Terminate();
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::sendEvent(&editor, &release);
    };
    EXPECT_EQ(Run("Pump()\nPRINT 1"), S_OK);
    EXPECT_EQ(Events("Complete"), (std::vector<std::string>{"Complete(1,2)"}));
}

TEST_F(TLangRun, AHostThatLetsGoInsideAnEventDoesNotPullTheControlAway) {
    SetText("PRINT 1\nPRINT 2");
    ITLang* raw = control.Detach();
    // Each Print releases one of the host's references while the run is live; the run has to keep
    // the control alive on its own until Complete.
    onPrint = [&](const std::string&) { raw->Release(); };
    raw->AddRef();
    EXPECT_EQ(raw->Execute(), S_OK);
    EXPECT_EQ(Events("Complete"), (std::vector<std::string>{"Complete(2,0)"}));
    // The first Print gave the last reference back; the control went with the run.
}

// A host's sink that takes the run events as direct calls and lets a test
// act inside them.
class DirectRunSink final : public TLangRunSink<> {
public:
    // The base is told which event interface it answers. Complete arrives through the handler
    // registered here by dispid, with its two long arguments. Step, UserFunction and Print arrive
    // through the typed overrides below.
    explicit DirectRunSink(std::vector<std::string>& log) : TLangRunSink(DIID_ITLangEvents), log_(log) {
        On(TLangEventDispid::OnScriptComplete, [this](const Args& args) {
            log_.push_back("Complete(" + std::to_string(args.Long(0)) + "," + std::to_string(args.Long(1)) + ")");
        });
    }
    void OnStep(std::int32_t lineNo) override {
        log_.push_back("Step(" + std::to_string(lineNo) + ")");
        // Every override logs first and then runs the test's hook, so a hook that tears something
        // down still leaves its event in the log.
        if (onStep) onStep(lineNo);
    }
    void OnUserFunction(std::int32_t ordinal, std::int32_t paramCount) override {
        log_.push_back("UserFunction(" + std::to_string(ordinal) + "," + std::to_string(paramCount) + ")");
        if (onUserFunction) onUserFunction();
    }
    void OnPrint(std::string_view printLine, bool newline) override {
        // A Print without a newline is logged with a trailing ';': PRINT 1; gives "Print(1;)".
        log_.push_back("Print(" + std::string(printLine) + (newline ? ")" : ";)"));
        if (onPrint) onPrint();
    }

    // Hooks that the test sets after Advise; an empty hook is skipped.
    std::function<void(int)> onStep;
    std::function<void()> onUserFunction;
    std::function<void()> onPrint;

private:
    std::vector<std::string>& log_;
};

TEST_F(TLangRun, ADirectSinkMayLetGoOfTheControlAndLeaveInsideTheRunEvents) {
    // A control whose only sink takes the run events directly; the sink's
    // only reference is its connection's, the control's is the run's.
    ITLang* own = nullptr;
    // Made without the fixture, so own holds the only host reference, and the test gives it back
    // itself.
    ASSERT_EQ(CreateTLangControl(nullptr, IID_ITLang, reinterpret_cast<void**>(&own)), S_OK);
    own->put_ExecutionMode(TxStep);
    // In the event below this function shows up as ordinal 7 with 2 parameters.
    ASSERT_EQ(own->AddFunction(Bstr("Fn").Get(), 2, 7, TxNumber, -1), S_OK);
    ASSERT_EQ(own->put_Text(Bstr("NUMBER X\nPRINT 1;\nX = Fn(4, 5)\nPRINT X\nPRINT 3").Get()), S_OK);
    std::vector<std::string> events;
    auto* sink = new DirectRunSink(events);
    IConnectionPoint* point = nullptr;
    {
        ComPtr<IConnectionPointContainer> container;
        ASSERT_EQ(own->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);
        ComPtr<IConnectionPoint> found;
        ASSERT_EQ(container->FindConnectionPoint(DIID_ITLangEvents, found.Out()), S_OK);
        // Both smart pointers go out of scope with this block; point is kept as a raw pointer
        // without a reference of its own.
        point = found.Get();
    }
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<EventSink*>(sink), &cookie), S_OK);
    // Advise gave the connection a reference to the sink, so dropping the one from new leaves the
    // connection's as the only one.
    sink->Release();

    std::vector<double> arguments(2);
    // Answers Fn(4, 5): parameters are read by 1-based position and the product, 20, is handed
    // back as the function's value.
    sink->onUserFunction = [&] {
        own->GetNParam(1, &arguments[0]);
        own->GetNParam(2, &arguments[1]);
        own->put_UserNReturn(arguments[0] * arguments[1]);
    };
    bool letGo = false;
    sink->onPrint = [&] {
        // std::exchange makes only the first Print release own, dropping the host's last reference
        // in the middle of the run.
        if (!std::exchange(letGo, true)) own->Release();
    };
    // The sink stays until the step returns.
    sink->onStep = [&](int line) { EXPECT_EQ(line == 4 ? point->Unadvise(cookie) : S_OK, S_OK); };
    EXPECT_EQ(own->Execute(), S_OK);
    // Nothing after Step(4) is logged, because Unadvise in that step detached the only sink;
    // Print(1;) carries the ';' of PRINT 1;.
    EXPECT_EQ(events, (std::vector<std::string>{"Step(2)", "Print(1;)", "Step(3)", "UserFunction(7,2)", "Step(4)"}));
    EXPECT_EQ(arguments, (std::vector<double>{4, 5}));
    // The control went with the run, the sink with its step: the leak check sees both.
}

TEST_F(TLangRun, FailingMembersLeaveErrorInformation) {
    double value = 0;
    EXPECT_EQ(control->GetNVariable(Bstr("Nope").Get(), &value), DISP_E_EXCEPTION);
    EXPECT_EQ(LastError(), "Nope is not a variable name.");
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(control.As(IID_ISupportErrorInfo, support), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITLang), S_OK);
    ComPtr<IUnknown> bag;
    // The control sets error information for ITLang, and it does not offer IPersistPropertyBag at
    // all.
    EXPECT_EQ(control->QueryInterface(IID_IPersistPropertyBag, bag.OutVoid()), E_NOINTERFACE);
}

TEST_F(TLangRun, MembersByNameReachTheSameBehaviour) {
    SetText("PRINT 7");
    OLECHAR name[] = u"Execute";
    OLECHAR* names[] = {name};
    DISPID id = 0;
    // The dispid found by name is the one Invoke uses below, and Execute through IDispatch raises
    // the same events as the direct call.
    ASSERT_EQ(control->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, TLangDispid::Execute);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    log.clear();
    EXPECT_EQ(control->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"Initialize", "Print(7)", "Complete(1,0)"}));

    // A failure by name arrives as an exception with the member's message.
    VARIANT args[1] = {MakeVariantBstr(u"Nope")};
    DISPPARAMS one{args, nullptr, 1, 0};
    UniqueVariant result;
    EXCEPINFO exception{};
    // An unknown array name comes back as DISP_E_EXCEPTION with description and source in
    // EXCEPINFO; the caller owns those strings and the argument, so both are cleared afterwards.
    EXPECT_EQ(control->Invoke(TLangDispid::ClearArray, IID_NULL, 0, DISPATCH_METHOD, &one, result.Ptr(), &exception,
                              nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(BstrToAnsi(exception.bstrDescription), "Nope is not an array name.");
    EXPECT_EQ(BstrToAnsi(exception.bstrSource), "Pevox10.TLang");
    ClearExcepInfo(&exception);
    VariantClear(&args[0]);
}

}  // namespace
}  // namespace pevox_test
