/*
 * Delivers the control's events to the sinks connected to its two connection points. Each typed
 * event method packs its arguments into variants and passes them to Fire; the three run events go
 * to FireRun instead, which calls sinks offering ITLangRunEvents directly and builds variants only
 * for the others. HandedArgs owns one delivery's variants, reversing them into the order
 * IDispatch::Invoke expects and clearing them when the event returns. RequestEdit and Changed pass
 * property notifications straight to the notify point's sinks.
 */
#include "TLangEvents.h"

#include "platform/Text.h"

#include <algorithm>
#include <array>

namespace pevox {

using namespace platform;

// The event point is limited to kMaxEventSinks and is given IID_ITLangRunEvents; the
// property-notification point is given 0 and no run interface.
TLangConnections::TLangConnections(IUnknown& control)
    : control_(control),
      container_(control),
      events_(control, container_, DIID_ITLangEvents, kMaxEventSinks, true, &IID_ITLangRunEvents),
      notify_(control, container_, IID_IPropertyNotifySink, 0, false) {
    container_.Add(events_);
    container_.Add(notify_);
}

namespace {

using Connections = std::array<ConnectionPoint::Connection, TLangConnections::kMaxEventSinks>;

// An event's arguments as Invoke hands them over: last-first, cleared at the end.
class HandedArgs {
public:
    static constexpr std::size_t kMax = 2;  // the most arguments an event has

    HandedArgs() = default;
    HandedArgs(const HandedArgs&) = delete;
    HandedArgs& operator=(const HandedArgs&) = delete;
    // Only the first count_ slots were filled by Take, so only those are cleared; an event with no
    // arguments clears nothing.
    ~HandedArgs() {
        for (std::size_t i = 0; i < count_; ++i) VariantClear(&handed_[i]);
    }

    // `args` in declaration order. Arguments beyond the limit, which no event
    // has, are freed, not handed over.
    void Take(std::initializer_list<VARIANT> args) {
        // Example: args {lineNo, text} give count_ 2 with handed_[0] = text and handed_[1] =
        // lineNo, the last argument first as DISPPARAMS requires.
        count_ = std::min(args.size(), handed_.size());
        std::reverse_copy(args.begin(), args.begin() + count_, handed_.begin());
        // Variants past kMax would otherwise leak their contents, since the destructor clears only
        // the handed slots.
        for (auto extra = args.begin() + count_; extra != args.end(); ++extra) {
            VARIANT dropped = *extra;
            VariantClear(&dropped);
        }
    }

    void Invoke(IUnknown* sink, DISPID event) {
        // No named arguments are passed; each sink gets the same array, so a by-reference key one
        // sink changes is what the next one reads.
        DISPPARAMS params{handed_.data(), nullptr, static_cast<UINT>(count_), 0};
        UniqueVariant result;
        // The sink's HRESULT and result are ignored; UniqueVariant frees whatever the sink
        // returned.
        static_cast<IDispatch*>(sink)->Invoke(event, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                              result.Ptr(), nullptr, nullptr);
    }

private:
    std::array<VARIANT, kMax> handed_{};
    std::size_t count_ = 0;
};

}  // namespace

void TLangConnections::Fire(DISPID event, std::initializer_list<VARIANT> args) {
    // The arguments are taken before any sink is looked up, so they are freed even when nobody is
    // connected.
    HandedArgs handed;
    handed.Take(args);
    // Declared before the delivery so that the reference is released only after the delivery has
    // ended.
    ComPtr<IUnknown> keepAlive;
    const ConnectionPoint::Delivery delivery(events_);
    Connections sinks;
    // The connections are copied into a fixed stack array, so a sink that disconnects during the
    // loop does not disturb the iteration.
    const std::size_t count = delivery.Connections(sinks);
    // A sink may release the control while it is called; the control, and
    // so the point, outlives the delivery.
    if (count > 0) keepAlive = ComPtr<IUnknown>(&control_);
    for (std::size_t i = 0; i < count; ++i) handed.Invoke(sinks[i].Sink, event);
}

template <typename Call, typename MakeArgs>
void TLangConnections::FireRun(DISPID event, const Call& call, const MakeArgs& makeArgs) {
    {  // the usual case: one host, in the control's process
        const ConnectionPoint::Delivery delivery(events_);
        // With exactly one native sink, no variants are built and no reference is taken; the
        // running script already holds the control.
        if (IUnknown* sole = delivery.SoleNative()) {
            call(*static_cast<ITLangRunEvents*>(sole));
            return;
        }
    }
    HandedArgs handed;
    ComPtr<IUnknown> keepAlive;
    const ConnectionPoint::Delivery delivery(events_);
    Connections sinks;
    const std::size_t count = delivery.Connections(sinks);
    // The run holds the control while only native sinks are called (see ITLangRunEvents).
    if (!std::all_of(sinks.begin(), sinks.begin() + count, [](const auto& sink) { return sink.Native; })) {
        keepAlive = ComPtr<IUnknown>(&control_);
        // Variants are made once, and only when at least one sink needs Invoke.
        makeArgs(handed);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (sinks[i].Native)
            call(*static_cast<ITLangRunEvents*>(sinks[i].Native));
        else
            handed.Invoke(sinks[i].Sink, event);
    }
}

void TLangConnections::OnChange() { Fire(TLangEventDispid::OnChange, {}); }

void TLangConnections::OnKeyPress(std::int16_t& key) {
    Fire(TLangEventDispid::OnKeyPress, {MakeVariantByRef(VT_I2, &key)});
}

void TLangConnections::OnSelectionChange() { Fire(TLangEventDispid::OnSelectionChange, {}); }

void TLangConnections::OnStep(std::int32_t lineNo) {
    FireRun(
        TLangEventDispid::OnStep, [&](ITLangRunEvents& sink) { sink.OnStep(lineNo); },
        [&](HandedArgs& handed) { handed.Take({MakeVariantI4(lineNo)}); });
}

void TLangConnections::OnBreakPoint() { Fire(TLangEventDispid::OnBreakPoint, {}); }

void TLangConnections::OnScriptError(std::int32_t lineNo, std::string_view errorMsg) {
    // Text arrives 8-bit in code page 1252 and becomes a UTF-16 BSTR for dispatch sinks; native
    // run sinks get the original text.
    Fire(TLangEventDispid::OnScriptError, {MakeVariantI4(lineNo), MakeVariantBstr(Cp1252ToUtf16(errorMsg))});
}

void TLangConnections::OnKeyUp(std::int16_t& keyCode, std::int16_t shiftState) {
    Fire(TLangEventDispid::OnKeyUp, {MakeVariantByRef(VT_I2, &keyCode), MakeVariantI2(shiftState)});
}

void TLangConnections::OnKeyDown(std::int16_t& keyCode, std::int16_t shiftState) {
    Fire(TLangEventDispid::OnKeyDown, {MakeVariantByRef(VT_I2, &keyCode), MakeVariantI2(shiftState)});
}

void TLangConnections::OnPrint(std::string_view printLine, bool newline) {
    FireRun(
        TLangEventDispid::OnPrint, [&](ITLangRunEvents& sink) { sink.OnPrint(printLine, newline); },
        [&](HandedArgs& handed) {
            handed.Take({MakeVariantBstr(Cp1252ToUtf16(printLine)), MakeVariantBool(newline)});
        });
}

void TLangConnections::OnUserFunction(std::int32_t ordinal, std::int32_t paramCount) {
    FireRun(
        TLangEventDispid::OnUserFunction, [&](ITLangRunEvents& sink) { sink.OnUserFunction(ordinal, paramCount); },
        [&](HandedArgs& handed) { handed.Take({MakeVariantI4(ordinal), MakeVariantI4(paramCount)}); });
}

void TLangConnections::OnDump(std::string_view dumpLine) {
    Fire(TLangEventDispid::OnDump, {MakeVariantBstr(Cp1252ToUtf16(dumpLine))});
}

void TLangConnections::OnScriptComplete(std::int32_t lineNo, std::int32_t exitCode) {
    Fire(TLangEventDispid::OnScriptComplete, {MakeVariantI4(lineNo), MakeVariantI4(exitCode)});
}

void TLangConnections::OnInitialize() { Fire(TLangEventDispid::OnInitialize, {}); }

// Only S_FALSE refuses; any other result, including a failure, counts as consent.
bool TLangConnections::RequestEdit(DISPID dispid) {
    for (const ComPtr<IUnknown>& sink : notify_.Sinks())
        if (static_cast<IPropertyNotifySink*>(sink.Get())->OnRequestEdit(dispid) == S_FALSE) return false;
    return true;
}

void TLangConnections::Changed(DISPID dispid) {
    for (const ComPtr<IUnknown>& sink : notify_.Sinks())
        static_cast<IPropertyNotifySink*>(sink.Get())->OnChanged(dispid);
}

}  // namespace pevox
