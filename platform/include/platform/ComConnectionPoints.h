// Connection points an object embeds: the sinks of one outgoing interface
// in numbered slots, and the container that lists the object's points.
// Both count their references on the object that owns them.
#pragma once

#include "platform/ComConnection.h"

#include <span>
#include <vector>

namespace platform {

class ConnectionPoint final : public IConnectionPoint {
public:
    // `limit` 0 means no fixed limit. With `acceptDispatch` a sink that does
    // not answer `iid` may connect through IDispatch (dispatch-only events).
    // With `nativeIid` the point also remembers that interface of a sink
    // that answers it, for the owner to call the sink directly.
    ConnectionPoint(IUnknown& owner, IConnectionPointContainer& container, const IID& iid, std::size_t limit,
                    bool acceptDispatch, const IID* nativeIid = nullptr);
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    // The cookie is the slot number plus one; the first free slot is taken.
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections** connections) override;

    const IID& Iid() const { return iid_; }
    // The connected sinks in slot order, each held by a reference, as the
    // interface they connected with (the point's own, or IDispatch), so that
    // a sink may disconnect while the others are being called.
    std::vector<ComPtr<IUnknown>> Sinks() const;

    // A connected sink: as the interface it connected with, and as the
    // point's native interface (null when the sink does not offer it).
    struct Connection {
        IUnknown* Sink = nullptr;
        IUnknown* Native = nullptr;
    };

    // While a delivery lives, the connections can be called without a
    // reference each: a sink disconnected meanwhile is released once the
    // last delivery has ended. The point must outlive its deliveries.
    class Delivery {
    public:
        explicit Delivery(ConnectionPoint& point) : point_(point) { ++point_.deliveries_; }
        ~Delivery() {
            if (--point_.deliveries_ == 0 && !point_.retired_.empty()) point_.ReleaseRetired();
        }
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;

        // The connections in slot order as they are now, for a point with a
        // limit no larger than out.size(); how many there are.
        std::size_t Connections(std::span<Connection> out) const;
        // The native interface of the only connected sink: null when there
        // are several sinks or none, or the one does not offer it. The
        // usual case of one host in the process, served without a snapshot.
        IUnknown* SoleNative() const { return point_.soleNative_; }

    private:
        ConnectionPoint& point_;
    };

private:
    static void ReleaseConnection(const Connection& connection);
    void ReleaseRetired();
    void FindSoleNative();

    IUnknown& owner_;
    IConnectionPointContainer& container_;
    IID iid_;
    std::size_t limit_;
    bool acceptDispatch_;
    const IID* nativeIid_;
    std::vector<Connection> slots_;  // Sink null: free
    int deliveries_ = 0;
    std::vector<Connection> retired_;  // disconnected during a delivery
    IUnknown* soleNative_ = nullptr;
};

class ConnectionPointContainer final : public IConnectionPointContainer {
public:
    explicit ConnectionPointContainer(IUnknown& owner) : owner_(owner) {}
    ConnectionPointContainer(const ConnectionPointContainer&) = delete;
    ConnectionPointContainer& operator=(const ConnectionPointContainer&) = delete;

    void Add(ConnectionPoint& point) { points_.push_back(&point); }

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return owner_.AddRef(); }
    ULONG Release() override { return owner_.Release(); }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

private:
    IUnknown& owner_;
    std::vector<ConnectionPoint*> points_;
};

}  // namespace platform
