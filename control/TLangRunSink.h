// A host's event sink that also offers the control's run events as direct
// calls: `Sink` is the host's dispatch sink (EventSink or one derived from
// it); the host implements the three ITLangRunEvents methods.
#pragma once

#include "Pevox10_TLB.h"
#include "platform/ComDispatch.h"

namespace pevox {

template <typename Sink = platform::EventSink>
class TLangRunSink : public Sink, public ITLangRunEvents {
public:
    using Sink::Sink;

    HRESULT QueryInterface(platform::REFIID riid, void** object) override {
        if (!object) return platform::E_POINTER;
        if (riid != IID_ITLangRunEvents) return Sink::QueryInterface(riid, object);
        *object = static_cast<ITLangRunEvents*>(this);
        AddRef();
        return platform::S_OK;
    }
    platform::ULONG AddRef() override { return Sink::AddRef(); }
    platform::ULONG Release() override { return Sink::Release(); }
};

}  // namespace pevox
