/*
 * Wraps the scripting control behind its automation interface as a TScriptControl for the script
 * window. CreateTLangControl makes sure the control's library is registered, creates the control
 * in process and passes it to HostTLang. HostTLang connects an event sink through the control's
 * connection point, puts the control into its design state and returns a TTLangHost, which turns
 * each member call into an automation call, with strings crossing as BSTRs and text coming back in
 * the system's code page. Events reach the window through a TEventTarget shared by the sink and
 * the host. The host clears that target before it disconnects, so the sink may outlive the host.
 */
#include "Tlanghost.h"

#include "Pevox10_TLB.h"
#include "TLangRunSink.h"
#include "Qormapplication.h"

#include "platform/ComConnection.h"
#include "platform/ComControl.h"
#include "platform/ComCreate.h"
#include "platform/ComDispatch.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

using platform::BSTR;
using platform::HRESULT;
using platform::UniqueBstr;

namespace {

// The control's library, shipped beside the program.
constexpr const char* ServerLibrary = "libPevox10.so";

// The script library keeps its own copy of the control's result types, so
// that it needs nothing of the control; the values are handed over as they are.
static_assert(static_cast<int>(ScriptControlApi::TxNone) == pevox::TxNone &&
              static_cast<int>(ScriptControlApi::TxNumber) == pevox::TxNumber &&
              static_cast<int>(ScriptControlApi::TxString) == pevox::TxString);

// The returned string is allocated here; each caller in this file wraps it in a UniqueBstr for the
// length of one call.
BSTR Bstr(const std::string& text) { return platform::SysAllocStringFromAnsi(text); }

// The description of the error the failing member left, in the system's code page.
std::string LastErrorText() {
    // When no error information is waiting, the text is empty, and Execute then shows nothing.
    platform::ErrorTexts texts;
    if (!platform::TakeErrorInfo(texts)) return "";
    return platform::Utf16ToCp1252(texts.description);
}

// A failing member leaves its error information for its caller; a call
// whose failure changes nothing for the window takes it out of the way.
void IgnoreFailure(HRESULT result) {
    // A negative result is a failure. Its text is read and dropped so that it cannot show up later
    // as the error of another member.
    if (result < 0) LastErrorText();
}

// Where the control's events go: cleared when the host goes, so an event
// the control still delivers afterwards reaches no one.
struct TEventTarget {
    // A non-owning pointer to the window's handler, set by HostTLang and set to null by
    // ~TTLangHost. Every handler checks it at the moment of delivery.
    TScriptControlEvents* Events;
};

using platform::EventSink;

// Converts argument number index of the event to text in the system's code page.
std::string Text(const EventSink::Args& args, platform::UINT index) {
    return platform::Utf16ToCp1252(args.String(index));
}

// The sink for the events the script window handles; the others are ignored.
// It offers the control's run events as direct calls, so a step, a host
// function and a printed line reach the window without variants.
class TEventSink final : public pevox::TLangRunSink<> {
public:
    // The target is shared with the TTLangHost, so the null check below still finds a live target
    // after the host is gone.
    explicit TEventSink(std::shared_ptr<TEventTarget> target)
        : TLangRunSink(pevox::DIID_ITLangEvents), target_(std::move(target)) {}

    // Each of the three direct calls forwards only while the target still names a handler.
    void OnStep(std::int32_t lineNo) override {
        if (target_->Events) target_->Events->TLang1Step(lineNo);
    }
    void OnUserFunction(std::int32_t ordinal, std::int32_t paramCount) override {
        if (target_->Events) target_->Events->TLang1UserFunction(ordinal, paramCount);
    }
    void OnPrint(std::string_view printLine, bool newline) override {
        if (target_->Events) target_->Events->TLang1Print(std::string(printLine), newline);
    }

private:
    std::shared_ptr<TEventTarget> target_;
};

// Registers a handler for each remaining event the window handles. Any event not registered here
// is ignored.
platform::ComPtr<EventSink> MakeEventSink(const std::shared_ptr<TEventTarget>& target) {
    auto sink = platform::ComPtr<EventSink>::Adopt(new TEventSink(target));
    using TCall = void (*)(TScriptControlEvents&, const EventSink::Args&);
    const auto on = [&](platform::DISPID event, TCall call) {
        // The handler keeps its own copy of the shared target and reads Events on each event, not
        // at registration, so an event after ~TTLangHost is dropped.
        sink->On(event, [target, call](const EventSink::Args& args) {
            if (target->Events) call(*target->Events, args);
        });
    };
    namespace Event = pevox::TLangEventDispid;
    on(Event::OnBreakPoint, [](TScriptControlEvents& events, const EventSink::Args&) { events.TLang1BreakPoint(); });
    // The event's two numeric arguments are the ending line and the exit code, in that order, as
    // CompletionText expects.
    on(Event::OnScriptComplete, [](TScriptControlEvents& events, const EventSink::Args& args) {
        events.TLang1ScriptComplete(args.Long(0), args.Long(1));
    });
    on(Event::OnScriptError, [](TScriptControlEvents& events, const EventSink::Args& args) {
        // The line comes first, then the message, which is converted to the code page text that
        // ErrorText joins.
        events.TLang1ScriptError(args.Long(0), Text(args, 1));
    });
    on(Event::OnDump,
       [](TScriptControlEvents& events, const EventSink::Args& args) { events.TLang1Dump(Text(args, 0)); });
    on(Event::OnSelectionChange,
       [](TScriptControlEvents& events, const EventSink::Args&) { events.TLang1SelectionChange(); });
    on(Event::OnKeyUp, [](TScriptControlEvents& events, const EventSink::Args& args) {
        events.TLang1KeyUp(args.Short(0), args.Short(1));
    });
    on(Event::OnInitialize, [](TScriptControlEvents& events, const EventSink::Args&) { events.TLang1Initialize(); });
    return sink;
}

class TTLangHost final : public TScriptControl {
public:
    TTLangHost(pevox::ITLang* control, std::shared_ptr<TEventTarget> target,
               platform::ComPtr<platform::IConnectionPoint> point, platform::DWORD cookie)
        : control_(control), target_(std::move(target)), point_(std::move(point)), cookie_(cookie) {}

    // Events is cleared before Unadvise, so an event the control raises while it disconnects
    // already reaches no one.
    ~TTLangHost() override {
        target_->Events = nullptr;
        point_->Unadvise(cookie_);
    }
    TTLangHost(const TTLangHost&) = delete;
    TTLangHost& operator=(const TTLangHost&) = delete;

    // --- ScriptControlApi.
    void AddFunction(const std::string& keyword, int paramCount, int ordinal, TxTypes returnType,
                     int minParams) override {
        const UniqueBstr name(Bstr(keyword));
        // The cast keeps the value unchanged; the static_assert above checks that the two
        // enumerations agree for TxNone, TxNumber and TxString.
        IgnoreFailure(control_->AddFunction(name.Get(), paramCount, ordinal, static_cast<pevox::TxTypes>(returnType),
                                            minParams));
    }
    void AddVariable(const std::string& varName, TxTypes varType, bool isConstant) override {
        const UniqueBstr name(Bstr(varName));
        IgnoreFailure(control_->AddVariable(name.Get(), static_cast<pevox::TxTypes>(varType), Truth(isConstant)));
    }
    void SetNVariable(const std::string& varName, double value) override {
        const UniqueBstr name(Bstr(varName));
        IgnoreFailure(control_->SetNVariable(name.Get(), value));
    }
    double GetNParam(int position) override {
        double value = 0;
        // On a failure the result is 0, whatever the control wrote into value.
        const HRESULT result = control_->GetNParam(position, &value);
        IgnoreFailure(result);
        return result < 0 ? 0 : value;
    }
    std::string GetSParam(int position) override {
        UniqueBstr value;
        const HRESULT result = control_->GetSParam(position, value.Out());
        IgnoreFailure(result);
        // A failed read gives an empty string, not a partial value.
        return result < 0 ? "" : value.Ansi();
    }
    void UserNReturn(double value) override { control_->put_UserNReturn(value); }
    void UserSReturn(const std::string& value) override {
        const UniqueBstr text(Bstr(value));
        IgnoreFailure(control_->put_UserSReturn(text.Get()));
    }
    void Terminate() override { control_->Terminate(); }

    // --- TWatchSource.
    bool GetSVariable(const std::string& name, std::string& value) override {
        const UniqueBstr varName(Bstr(name));
        UniqueBstr text;
        // On a failure value becomes empty and the call returns false, so watches can tell a
        // missing variable from an empty one.
        const HRESULT result = control_->GetSVariable(varName.Get(), text.Out());
        IgnoreFailure(result);
        value = result < 0 ? "" : text.Ansi();
        return result >= 0;
    }

    // --- TScriptControl.
    QWidget* Widget() override {
        platform::ComPtr<platform::IWidgetControl> widgetControl;
        // widget starts as null, so a control that does not offer IWidgetControl gives nullptr.
        QWidget* widget = nullptr;
        if (control_->QueryInterface(platform::IID_IWidgetControl, widgetControl.OutVoid()) >= 0)
            widgetControl->GetWidget(&widget);
        return widget;
    }
    void Clear() override { control_->Clear(); }
    bool LoadFromFile(const std::string& fileName, std::string& error) override {
        const UniqueBstr name(Bstr(fileName));
        // error is written only when the call fails; on success it keeps whatever the caller
        // passed in.
        return Succeeded(control_->LoadFromFile(name.Get()), error);
    }
    bool SaveToFile(const std::string& fileName, std::string& error) override {
        const UniqueBstr name(Bstr(fileName));
        return Succeeded(control_->SaveToFile(name.Get()), error);
    }
    std::string get_FileName() override {
        UniqueBstr name;
        control_->get_FileName(name.Out());
        return name.Ansi();
    }
    void put_FileName(const std::string& fileName) override {
        const UniqueBstr name(Bstr(fileName));
        control_->put_FileName(name.Get());
    }
    bool get_Modified() override { return GetBool(&pevox::ITLang::get_Modified); }
    void put_Modified(bool modified) override { control_->put_Modified(Truth(modified)); }
    bool get_Empty() override { return GetBool(&pevox::ITLang::get_Empty); }
    std::string get_Text() override {
        UniqueBstr text;
        control_->get_Text(text.Out());
        return text.Ansi();
    }
    // A failure outside the script (its file cannot be saved before the run,
    // a handler of the run's events that fails) comes back as the member's
    // error, and is shown as the failure of any command is.
    void Execute() override {
        // Any result of zero or more, positive codes included, counts as success.
        if (control_->Execute() >= 0) return;
        // When the failure left no description, nothing is shown.
        if (const std::string failure = LastErrorText(); !failure.empty()) ShowException(failure);
    }
    void DumpVariables() override { IgnoreFailure(control_->DumpVariables()); }
    bool get_AutoSelectStepLine() override { return GetBool(&pevox::ITLang::get_AutoSelectStepLine); }
    void put_AutoSelectStepLine(bool on) override { control_->put_AutoSelectStepLine(Truth(on)); }
    void put_SaveBeforeRun(bool on) override { control_->put_SaveBeforeRun(Truth(on)); }
    void put_ShowConstantsInDump(bool on) override { control_->put_ShowConstantsInDump(Truth(on)); }
    void put_SelStart(std::int32_t start) override { control_->put_SelStart(start); }
    void put_SelLength(std::int32_t length) override { control_->put_SelLength(length); }
    void put_Color(std::uint32_t color) override { control_->put_Color(color); }
    void put_SyntaxColors(int index, std::uint32_t color) override {
        // A color above 0x7FFFFFFF crosses as a negative int32 with the same bits.
        control_->put_SyntaxColors(static_cast<pevox::TxSyntaxColors>(index), static_cast<std::int32_t>(color));
    }
    std::int32_t get_CursorLine() override { return GetInt(&pevox::ITLang::get_CursorLine); }
    std::int32_t get_CursorCol() override { return GetInt(&pevox::ITLang::get_CursorCol); }
    std::string get_TextLine(std::int32_t lineNo) override {
        UniqueBstr text;
        control_->get_TextLine(lineNo, text.Out());
        return text.Ansi();
    }

private:
    // Booleans cross as the automation truth values: true is -1.
    static platform::VARIANT_BOOL Truth(bool value) { return value ? platform::VARIANT_TRUE : platform::VARIANT_FALSE; }

    // Turns a result into a yes or no, and on failure collects the control's error description
    // into error.
    static bool Succeeded(HRESULT result, std::string& error) {
        if (result >= 0) return true;
        error = LastErrorText();
        return false;
    }
    bool GetBool(HRESULT (pevox::ITLang::*get)(platform::VARIANT_BOOL*)) {
        // The getter's result is ignored. value starts false, so a failed get reads as false, and
        // any nonzero value, not only -1, reads as true.
        platform::VARIANT_BOOL value = platform::VARIANT_FALSE;
        (control_.Get()->*get)(&value);
        return value != platform::VARIANT_FALSE;
    }
    std::int32_t GetInt(HRESULT (pevox::ITLang::*get)(std::int32_t*)) {
        // As with GetBool, a failed get reads as 0.
        std::int32_t value = 0;
        (control_.Get()->*get)(&value);
        return value;
    }

    // The hosted control, used for every member call.
    platform::ComPtr<pevox::ITLang> control_;
    std::shared_ptr<TEventTarget> target_;
    // The connection point and its cookie identify the Advise made in HostTLang, for the Unadvise
    // in the destructor.
    platform::ComPtr<platform::IConnectionPoint> point_;
    platform::DWORD cookie_;
};

// The state the script window gives its control when it makes it: a step
// event at every new line, no highlighting until asked, the user may break,
// the script is saved before each run and constants stay out of dumps.
void SetDesignState(pevox::ITLang& control) {
    // A step event at each line is what lets TScriptRun pause while single stepping and run its
    // pace checks on a free run.
    control.put_ExecutionMode(pevox::TxStep);
    control.put_AutoSelectStepLine(platform::VARIANT_FALSE);
    control.put_AllowUserBreak(platform::VARIANT_TRUE);
    control.put_SaveBeforeRun(platform::VARIANT_TRUE);
    control.put_ShowConstantsInDump(platform::VARIANT_FALSE);
}

}  // namespace

std::unique_ptr<TScriptControl> HostTLang(pevox::ITLang* control, TScriptControlEvents& events) {
    // A null control gives no host.
    if (!control) return nullptr;
    platform::ComPtr<platform::IConnectionPointContainer> container;
    platform::ComPtr<platform::IConnectionPoint> point;
    // The check short-circuits, so FindConnectionPoint is called only once the container was
    // obtained. Either failure gives no host.
    if (control->QueryInterface(platform::IID_IConnectionPointContainer, container.OutVoid()) < 0 ||
        container->FindConnectionPoint(pevox::DIID_ITLangEvents, point.Out()) < 0)
        return nullptr;
    // events must stay valid until the returned host is destroyed, because the target points at it
    // until then.
    auto target = std::make_shared<TEventTarget>(TEventTarget{&events});
    const platform::ComPtr<EventSink> sink = MakeEventSink(target);
    platform::DWORD cookie = 0;
    // If Advise fails, its error is dropped and the sink is released when sink goes out of scope,
    // so nothing stays connected.
    if (point->Advise(sink.Get(), &cookie) < 0) {
        LastErrorText();
        return nullptr;
    }
    // The design state is set only after events are connected, so a control that cannot deliver
    // events is never configured.
    SetDesignState(*control);
    return std::make_unique<TTLangHost>(control, std::move(target), std::move(point), cookie);
}

std::unique_ptr<TScriptControl> CreateTLangControl(TScriptControlEvents& events) {
    // The library path is the program's folder plus the library name, and registration comes
    // before creation so that the class can be found.
    platform::EnsureServerRegistered(pevox::CLSID_TLang, platform::ProgramDir() + ServerLibrary);
    platform::ComPtr<pevox::ITLang> control;
    if (platform::CoCreateInstance(pevox::CLSID_TLang, nullptr, platform::CLSCTX_INPROC_SERVER, pevox::IID_ITLang,
                                   control.OutVoid()) < 0) {
        // When creation fails, the error information is dropped and the caller gets null, the same
        // as for a failed hosting.
        LastErrorText();
        return nullptr;
    }
    return HostTLang(control.Get(), events);
}
