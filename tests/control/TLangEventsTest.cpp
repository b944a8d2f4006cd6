// The control's connection points: at most five event sinks served in slot
// order with their arguments, keys changed by reference, and property
// notifications that a container can refuse.
#include "TLangEvents.h"
#include "TLangRunSink.h"

#include "platform/ComDispatch.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

using namespace platform;
using namespace pevox;

namespace {

// The object that owns the connection points; it only counts references.
class Owner final : public IUnknown {
public:
    // Answers only IUnknown. AddRef and Release just count and never delete, so tests can read
    // references directly.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid != IID_IUnknown) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    // Starts at 1 for the fixture's own hold, which is the baseline the tests compare against.
    ULONG references = 1;
};

// The dispatch and direct sinks both log through these helpers, so both paths produce identical
// text and expectations can be built with the same functions.
std::string PrintNote(std::string_view line, bool newline) {
    return "Print(" + std::string(line) + "," + (newline ? "true" : "false") + ")";
}

std::string PairNote(const std::string& event, std::int32_t first, std::int32_t second) {
    return event + "(" + std::to_string(first) + "," + std::to_string(second) + ")";
}

// A host's sink: writes every event it hears into a shared log.
class RecordingSink : public EventSink {
public:
    // Handlers read arguments by index in call order: for OnPrint, index 0 is the line and index 1
    // the newline flag.
    RecordingSink(std::string name, std::vector<std::string>& log)
        : EventSink(DIID_ITLangEvents), name_(name), log_(log) {
        On(TLangEventDispid::OnPrint,
           [this](const Args& args) { Note(PrintNote(Utf16ToCp1252(args.String(0)), args.Bool(1))); });
        On(TLangEventDispid::OnScriptComplete,
           [this](const Args& args) { Note(PairNote("Complete", args.Long(0), args.Long(1))); });
        On(TLangEventDispid::OnInitialize, [this](const Args&) { Note("Initialize"); });
        On(TLangEventDispid::OnStep, [this](const Args& args) { Note("Step(" + std::to_string(args.Long(0)) + ")"); });
        On(TLangEventDispid::OnUserFunction,
           [this](const Args& args) { Note(PairNote("UserFunction", args.Long(0), args.Long(1))); });
    }

protected:
    // The sink's name prefixes each entry, so one shared log shows which sink heard which event,
    // in order.
    void Note(const std::string& text) { log_.push_back(name_ + ":" + text); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// The same sink offering the run events as direct calls; it notes them as
// the dispatch sink does, and counts the events that still came by Invoke.
class DirectSink : public TLangRunSink<RecordingSink> {
public:
    using TLangRunSink::TLangRunSink;

    HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argErr) override {
        // The DISPID is recorded before forwarding, so a test can tell which events still reached
        // a direct sink through dispatch.
        invoked.push_back(member);
        return RecordingSink::Invoke(member, riid, lcid, flags, params, result, exception, argErr);
    }

    // These direct overrides write the same text as the dispatch handlers of RecordingSink.
    void OnStep(std::int32_t lineNo) override { Note("Step(" + std::to_string(lineNo) + ")"); }
    void OnUserFunction(std::int32_t ordinal, std::int32_t paramCount) override {
        Note(PairNote("UserFunction", ordinal, paramCount));
    }
    void OnPrint(std::string_view printLine, bool newline) override { Note(PrintNote(printLine, newline)); }

    std::vector<DISPID> invoked;
};

class TLangEventsTest : public ::testing::Test {
protected:
    Owner owner;
    // Built on the counting owner, so every point and container reference shows up in
    // owner.references.
    TLangConnections connections{owner};
    std::vector<std::string> log;

    ComPtr<IConnectionPoint> Point(const IID& iid) {
        ComPtr<IConnectionPoint> point;
        // FindConnectionPoint adds a reference on the owner, which the returned ComPtr holds until
        // it goes away.
        EXPECT_EQ(connections.Container()->FindConnectionPoint(iid, point.Out()), S_OK);
        return point;
    }

    DWORD Connect(IUnknown* sink, const IID& iid = DIID_ITLangEvents) {
        DWORD cookie = 0;
        // Defaults to the events point and returns the cookie, which stays 0 if Advise fails.
        EXPECT_EQ(Point(iid)->Advise(sink, &cookie), S_OK);
        return cookie;
    }

    ComPtr<EventSink> Sink(const std::string& name) {
        // Adopt takes the new sink's first reference without adding another.
        return ComPtr<EventSink>::Adopt(new RecordingSink(name, log));
    }
};

TEST_F(TLangEventsTest, FiveSinksConnectAndASixthIsRefused) {
    std::vector<ComPtr<EventSink>> sinks;
    std::vector<DWORD> cookies;
    for (int i = 1; i <= 5; ++i) {
        sinks.push_back(Sink("s" + std::to_string(i)));
        cookies.push_back(Connect(sinks.back().Get()));
    }
    // The events point allows five sinks, so the cookies run from 1 to 5.
    EXPECT_EQ(cookies, (std::vector<DWORD>{1, 2, 3, 4, 5}));
    ComPtr<EventSink> sixth = Sink("s6");
    DWORD cookie = 99;
    EXPECT_EQ(Point(DIID_ITLangEvents)->Advise(sixth.Get(), &cookie), CONNECT_E_ADVISELIMIT);
    // Advise zeroes the cookie before it checks the limit, so the 99 is overwritten.
    EXPECT_EQ(cookie, 0u);

    connections.OnInitialize();
    connections.OnPrint("x", true);
    connections.OnScriptComplete(1, TxNormal);
    std::vector<std::string> expected;
    // Built event by event: each event reaches all five sinks in slot order before the next event
    // starts.
    for (const char* event : {"Initialize", "Print(x,true)", "Complete(1,0)"})
        for (int i = 1; i <= 5; ++i) expected.push_back("s" + std::to_string(i) + ":" + event);
    // The expected text shows TxNormal delivered as 0.
    EXPECT_EQ(log, expected);
}

TEST_F(TLangEventsTest, AFreedSlotIsTakenByTheNextSink) {
    ComPtr<EventSink> a = Sink("a"), b = Sink("b"), c = Sink("c"), d = Sink("d");
    Connect(a.Get());
    const DWORD second = Connect(b.Get());
    Connect(c.Get());
    ComPtr<IConnectionPoint> point = Point(DIID_ITLangEvents);
    // Frees slot 2. A repeat and an unknown cookie are both refused below.
    EXPECT_EQ(point->Unadvise(second), S_OK);
    EXPECT_EQ(point->Unadvise(second), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(77), CONNECT_E_NOCONNECTION);
    // d takes b's freed slot and its cookie, so d is called before c even though it connected
    // last.
    EXPECT_EQ(Connect(d.Get()), second);
    connections.OnInitialize();
    // Delivery follows slot order, not connection time.
    EXPECT_EQ(log, (std::vector<std::string>{"a:Initialize", "d:Initialize", "c:Initialize"}));
}

TEST_F(TLangEventsTest, ArgumentsArriveLastFirstWithTheirTypes) {
    struct Seen {
        DISPID id;
        std::vector<VARTYPE> types;  // as in rgvarg: last argument first
    };
    std::vector<Seen> seen;
    ComPtr<EventSink> sink = ComPtr<EventSink>::Adopt(new EventSink(DIID_ITLangEvents));
    for (DISPID id : {TLangEventDispid::OnScriptError, TLangEventDispid::OnKeyUp, TLangEventDispid::OnUserFunction,
                      TLangEventDispid::OnStep, TLangEventDispid::OnDump, TLangEventDispid::OnBreakPoint})
        sink->On(id, [&seen, id](const EventSink::Args& args) {
            Seen entry{id, {}};
            // Counting down turns the call-order args into rgvarg order. For example,
            // OnScriptError(3, "Syntax error") yields {VT_BSTR, VT_I4}.
            for (UINT i = args.Count(); i-- > 0;) entry.types.push_back(args[i].vt);
            seen.push_back(entry);
        });
    Connect(sink.Get());
    // Passed by reference, so the key arrives as VT_BYREF|VT_I2 next to the plain VT_I2 second
    // argument.
    std::int16_t key = 65;
    connections.OnScriptError(3, "Syntax error");
    connections.OnKeyUp(key, 1);
    connections.OnUserFunction(12, 2);
    connections.OnStep(4);
    connections.OnDump("X = 1");
    connections.OnBreakPoint();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].types, (std::vector<VARTYPE>{VT_BSTR, VT_I4}));
    EXPECT_EQ(seen[1].types, (std::vector<VARTYPE>{VT_I2, VT_BYREF | VT_I2}));
    EXPECT_EQ(seen[2].types, (std::vector<VARTYPE>{VT_I4, VT_I4}));
    EXPECT_EQ(seen[3].types, (std::vector<VARTYPE>{VT_I4}));
    EXPECT_EQ(seen[4].types, (std::vector<VARTYPE>{VT_BSTR}));
    // OnBreakPoint passes no arguments.
    EXPECT_TRUE(seen[5].types.empty());
}

TEST_F(TLangEventsTest, ASinkChangesAKeyForTheNextSinkAndTheControl) {
    std::vector<std::int16_t> seenBySecond;
    ComPtr<EventSink> first = ComPtr<EventSink>::Adopt(new EventSink(DIID_ITLangEvents));
    ComPtr<EventSink> second = ComPtr<EventSink>::Adopt(new EventSink(DIID_ITLangEvents));
    // Writes through the by-reference key, so the change is visible to later sinks and to the
    // caller.
    first->On(TLangEventDispid::OnKeyDown, [](const EventSink::Args& args) { *args.ShortRef(0) = 0; });
    first->On(TLangEventDispid::OnKeyPress, [](const EventSink::Args& args) { *args.ShortRef(0) = 98; });
    second->On(TLangEventDispid::OnKeyDown, [&](const EventSink::Args& args) {
        seenBySecond.push_back(*args.ShortRef(0));
        EXPECT_EQ(args.Short(1), 4);
    });
    Connect(first.Get());
    Connect(static_cast<EventSink*>(second.Get()));
    std::int16_t keyCode = 67;
    connections.OnKeyDown(keyCode, 4);
    // The second sink sees the first sink's write rather than the original 67.
    EXPECT_EQ(seenBySecond, (std::vector<std::int16_t>{0}));
    // The value written by the sink is carried back into the control's own variable.
    EXPECT_EQ(keyCode, 0);
    std::int16_t key = 97;
    connections.OnKeyPress(key);
    // OnKeyPress writes back the same way: 97 becomes 98.
    EXPECT_EQ(key, 98);
}

// A sink that fails every event, or disconnects itself while it is called.
class AwkwardSink final : public EventSink {
public:
    AwkwardSink(IConnectionPoint* point, bool leave) : EventSink(DIID_ITLangEvents), point_(point), leave_(leave) {}
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        // Unadvises itself while it is being called, so the point retires the connection instead
        // of releasing it at once.
        if (leave_) point_->Unadvise(cookie);
        // Returning failure from every event tests that one sink's error does not halt delivery to
        // the others.
        return E_FAIL;
    }
    DWORD cookie = 0;

private:
    IConnectionPoint* point_;
    bool leave_;
};

TEST_F(TLangEventsTest, FailingAndLeavingSinksDoNotStopTheOthers) {
    ComPtr<IConnectionPoint> point = Point(DIID_ITLangEvents);
    ComPtr<AwkwardSink> failing = ComPtr<AwkwardSink>::Adopt(new AwkwardSink(point.Get(), false));
    ComPtr<AwkwardSink> leaving = ComPtr<AwkwardSink>::Adopt(new AwkwardSink(point.Get(), true));
    ComPtr<EventSink> last = Sink("last");
    Connect(failing.Get());
    leaving->cookie = Connect(leaving.Get());
    Connect(last.Get());
    // On the first delivery the leaving sink disconnects. On the second delivery it is no longer
    // there, and the failing sink logs nothing either time.
    connections.OnInitialize();
    connections.OnInitialize();
    // Only last writes to the log, and it hears both deliveries.
    EXPECT_EQ(log, (std::vector<std::string>{"last:Initialize", "last:Initialize"}));
    EXPECT_EQ(owner.references, 2u);  // the owner's own and the one `point` holds
}

TEST_F(TLangEventsTest, DirectAndDispatchSinksGetEveryEventInSlotOrderWithTheSameArguments) {
    std::string everyByte;
    // Covers every byte value, including 0 and bytes above 127.
    for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
    const std::vector<std::pair<std::string, std::string>> layouts = {
        {"direct only", "D"}, {"dispatch first", "sD"}, {"mixed", "DsDs"}, {"five", "sDDsD"}};
    for (const auto& [layout, kinds] : layouts) {
        SCOPED_TRACE(layout);
        log.clear();
        // A fresh set of points for each layout, so slots and cookies start over on the same
        // owner.
        TLangConnections points(owner);
        std::vector<ComPtr<DirectSink>> direct;
        std::vector<ComPtr<EventSink>> all;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const std::string name = std::string(1, kinds[i]) + std::to_string(i + 1);
            if (kinds[i] == 'D') {
                direct.push_back(ComPtr<DirectSink>::Adopt(new DirectSink(name, log)));
                all.emplace_back(direct.back().Get());
            } else {
                all.push_back(Sink(name));
            }
            DWORD cookie = 0;
            ComPtr<IConnectionPoint> point;
            ASSERT_EQ(points.Container()->FindConnectionPoint(DIID_ITLangEvents, point.Out()), S_OK);
            ASSERT_EQ(point->Advise(all.back().Get(), &cookie), S_OK);
        }
        // The lines cover the empty case, an embedded NUL and all 256 bytes. The parity of each
        // line's length chooses the newline flag.
        const std::vector<std::string> lines = {"", "x", std::string("a\0b", 3), everyByte};
        points.OnInitialize();
        points.OnStep(4);
        points.OnUserFunction(12, 2);
        points.OnUserFunction(-1, 0);
        for (const std::string& line : lines) points.OnPrint(line, line.size() % 2 == 1);
        points.OnScriptComplete(9, TxBreak);
        std::vector<std::string> events = {"Initialize", "Step(4)", "UserFunction(12,2)", "UserFunction(-1,0)"};
        for (const std::string& line : lines) events.push_back(PrintNote(line, line.size() % 2 == 1));
        events.push_back(PairNote("Complete", 9, TxBreak));
        std::vector<std::string> expected;
        // Event by event, every slot in order, whichever kind of sink sits there.
        for (const std::string& event : events)
            for (std::size_t i = 0; i < kinds.size(); ++i)
                expected.push_back(std::string(1, kinds[i]) + std::to_string(i + 1) + ":" + event);
        EXPECT_EQ(log, expected);
        for (const ComPtr<DirectSink>& sink : direct)
            EXPECT_EQ(sink->invoked,
                      (std::vector<DISPID>{TLangEventDispid::OnInitialize, TLangEventDispid::OnScriptComplete}));
    }
}

// A direct sink that acts at a step: disconnects itself and touches its own
// state afterwards, or disconnects another sink, or connects a new one.
class ActingSink final : public DirectSink {
public:
    ActingSink(std::string name, std::vector<std::string>& log, bool& destroyed)
        : DirectSink(std::move(name), log), destroyed_(destroyed) {}
    // Setting the flag in the destructor shows the moment the last reference goes.
    ~ActingSink() override { destroyed_ = true; }
    void OnStep(std::int32_t lineNo) override {
        // act is cleared before it runs, so it fires only once. The note is written after the
        // action, so it runs even after the sink has unadvised itself.
        if (act) std::exchange(act, nullptr)();
        DirectSink::OnStep(lineNo);
    }
    std::function<void()> act;

private:
    bool& destroyed_;
};

TEST_F(TLangEventsTest, ADirectSinkMayDisconnectItselfOrOthersInsideAStep) {
    ComPtr<IConnectionPoint> point = Point(DIID_ITLangEvents);
    bool firstGone = false, otherGone = false;
    // The point holds the only reference on the first sink.
    auto* first = new ActingSink("first", log, firstGone);
    const DWORD firstCookie = Connect(static_cast<EventSink*>(first));
    // This drops the creation reference, leaving the point's connection as the only holder.
    first->Release();
    ComPtr<ActingSink> second = ComPtr<ActingSink>::Adopt(new ActingSink("second", log, otherGone));
    const DWORD secondCookie = Connect(static_cast<EventSink*>(second.Get()));
    ComPtr<EventSink> third = Sink("third");
    const DWORD thirdCookie = Connect(third.Get());
    ComPtr<EventSink> late = Sink("late");

    // The second disconnects the third and connects a new sink, which takes
    // the first's freed slot: the third still hears this step, the new one
    // only the next, in its slot's place.
    second->act = [&] {
        EXPECT_EQ(point->Unadvise(thirdCookie), S_OK);
        EXPECT_EQ(Connect(late.Get()), firstCookie);
    };
    // The first disconnects itself, its last reference with it, and notes the step afterwards.
    first->act = [&] { EXPECT_EQ(point->Unadvise(firstCookie), S_OK); };
    // The first sink unadvises itself, but it is retired rather than destroyed because the
    // delivery is still running.
    connections.OnStep(1);
    // The Delivery's end released the retired connection, and with it the first sink's last
    // reference.
    EXPECT_TRUE(firstGone);  // released once the step was delivered
    // late now sits in slot 1 ahead of second, and third is no longer connected.
    connections.OnStep(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first:Step(1)", "second:Step(1)", "third:Step(1)", "late:Step(2)",
                                             "second:Step(2)"}));
    // Outside a delivery the connection is released at once, but the test's own ComPtr still keeps
    // second alive.
    EXPECT_EQ(point->Unadvise(secondCookie), S_OK);
    EXPECT_FALSE(otherGone);
    second.Reset();
    EXPECT_TRUE(otherGone);
}

// A container's property-notification sink that refuses edits of one property.
class NotifySink final : public ComObject<NotifySink, ComInterface<IPropertyNotifySink, IID_IPropertyNotifySink>> {
public:
    NotifySink(DISPID refused, std::vector<std::string>& log) : refused_(refused), log_(log) {}
    // Logs every change notice and accepts it.
    HRESULT OnChanged(DISPID dispid) override {
        log_.push_back("changed " + std::to_string(dispid));
        return S_OK;
    }
    HRESULT OnRequestEdit(DISPID dispid) override {
        log_.push_back("request " + std::to_string(dispid));
        // S_FALSE refuses the edit; every other property is accepted.
        return dispid == refused_ ? S_FALSE : S_OK;
    }

private:
    DISPID refused_;
    std::vector<std::string>& log_;
};

TEST_F(TLangEventsTest, PropertyNotificationsHaveNoFixedLimitAndCanBeRefused) {
    std::vector<ComPtr<NotifySink>> sinks;
    for (int i = 0; i < 7; ++i) {
        sinks.push_back(ComPtr<NotifySink>::Adopt(new NotifySink(i == 1 ? TLangDispid::Text : 0, log)));
        // The property point has no fixed limit: seven sinks get cookies 1 to 7.
        EXPECT_EQ(Connect(sinks.back().Get(), IID_IPropertyNotifySink), static_cast<DWORD>(i + 1));
    }
    // No sink refuses ReadOnly, so all seven are asked and the edit is allowed.
    EXPECT_TRUE(connections.RequestEdit(TLangDispid::ReadOnly));
    EXPECT_EQ(log.size(), 7u);
    log.clear();
    // Asking stops at the first refusal, so only sinks 1 and 2 appear in the log.
    EXPECT_FALSE(connections.RequestEdit(TLangDispid::Text));
    EXPECT_EQ(log, (std::vector<std::string>{"request -517", "request -517"}));  // the second sink refused
    log.clear();
    // Change notices go to all seven sinks; there is nothing to refuse.
    connections.Changed(TLangDispid::Text);
    EXPECT_EQ(log.size(), 7u);

    // An event sink is no property-notification sink.
    ComPtr<EventSink> eventSink = Sink("e");
    DWORD cookie = 0;
    // The property point does not take the event sink through IDispatch, so Advise fails without
    // using a slot.
    EXPECT_EQ(Point(IID_IPropertyNotifySink)->Advise(eventSink.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
}

TEST_F(TLangEventsTest, ContainerListsBothPointsAndTheirConnections) {
    ComPtr<IConnectionPoint> missing;
    // No point serves IDispatch, so the lookup fails and leaves missing null.
    EXPECT_EQ(connections.Container()->FindConnectionPoint(IID_IDispatch, missing.Out()), CONNECT_E_NOCONNECTION);

    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(connections.Container()->EnumConnectionPoints(points.Out()), S_OK);
    IConnectionPoint* found[3] = {};
    ULONG fetched = 0;
    // Only two points exist, so asking for three gives S_FALSE. Each point returned carries a
    // reference, released in the loop below.
    EXPECT_EQ(points->Next(3, found, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    std::vector<IID> iids;
    for (ULONG i = 0; i < fetched; ++i) {
        IID iid{};
        found[i]->GetConnectionInterface(&iid);
        iids.push_back(iid);
        ComPtr<IConnectionPointContainer> container;
        found[i]->GetConnectionPointContainer(container.Out());
        EXPECT_EQ(container.Get(), connections.Container());
        found[i]->Release();
    }
    // Points are listed in the order they were added: events first, then property notifications.
    EXPECT_EQ(iids, (std::vector<IID>{DIID_ITLangEvents, IID_IPropertyNotifySink}));

    ComPtr<EventSink> a = Sink("a"), b = Sink("b");
    Connect(a.Get());
    Connect(b.Get());
    ComPtr<IEnumConnections> connected;
    ASSERT_EQ(Point(DIID_ITLangEvents)->EnumConnections(connected.Out()), S_OK);
    CONNECTDATA data[4] = {};
    // Two sinks in slots 1 and 2; the second one's cookie confirms slot number plus one.
    EXPECT_EQ(connected->Next(4, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(data[1].dwCookie, 2u);
    // Each pUnk came with a reference from the enumerator's Next.
    for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
    points.Reset();  // the enumerator held both points, and so the owner
    // Every temporary from Point has gone by now, so only the owner's own reference remains.
    EXPECT_EQ(owner.references, 1u);
}

}  // namespace
