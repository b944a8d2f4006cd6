/*
 * Keeps the sinks of one outgoing interface in numbered slots and lists an object's points for
 * clients. Advise takes the first free slot and hands back the slot number plus one as the cookie.
 * Unadvise frees that slot again. While a Delivery is alive, a connection that is unadvised is
 * moved to a retired list, and it is released when the last delivery ends. The point and the
 * container have no reference count of their own: both forward it to the owning object. The two
 * enumerators take a snapshot in which every item already carries a reference.
 */
#include "platform/ComConnectionPoints.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// A snapshot enumerator over items that each hold a reference.
template <typename Interface, typename Item, const IID& Iid>
class Enumerator final : public ComObject<Enumerator<Interface, Item, Iid>, ComInterface<Interface, Iid>> {
public:
    // Takes over the reference each item already holds, which the caller added before building it.
    // The destructor gives those references back.
    explicit Enumerator(std::vector<Item> items, std::size_t position = 0)
        : items_(std::move(items)), position_(position) {}
    ~Enumerator() {
        for (Item& item : items_) Unknown(item)->Release();
    }

    // Copies up to count items from the cursor and adds a reference on each for the caller.
    // Example: with two items left, Next(3) returns two, sets fetched to 2 and answers S_FALSE.
    // fetched may be null only when count is at most 1.
    HRESULT Next(ULONG count, Item* out, ULONG* fetched) override {
        if (!out || (count > 1 && !fetched)) return E_POINTER;
        ULONG given = 0;
        for (; given < count && position_ < items_.size(); ++given, ++position_) {
            out[given] = items_[position_];
            Unknown(out[given])->AddRef();
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    // Moves the cursor by no more than what is left. Skip(5) with two items left moves to the end
    // and returns S_FALSE.
    HRESULT Skip(ULONG count) override {
        const std::size_t left = items_.size() - position_;
        position_ += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        position_ = 0;
        return S_OK;
    }
    // Adds a reference per item because the clone's destructor releases its own copies. The clone
    // starts at the same cursor position.
    HRESULT Clone(Interface** copy) override {
        if (!copy) return E_POINTER;
        for (Item& item : items_) Unknown(item)->AddRef();
        *copy = new Enumerator(items_, position_);
        return S_OK;
    }

private:
    // These overloads let the template AddRef and Release both kinds of item: CONNECTDATA through
    // its pUnk, and a point directly.
    static IUnknown* Unknown(const CONNECTDATA& data) { return data.pUnk; }
    static IUnknown* Unknown(IConnectionPoint* point) { return point; }

    std::vector<Item> items_;
    std::size_t position_;
};

using ConnectionsEnumerator = Enumerator<IEnumConnections, CONNECTDATA, IID_IEnumConnections>;
using PointsEnumerator = Enumerator<IEnumConnectionPoints, IConnectionPoint*, IID_IEnumConnectionPoints>;

}  // namespace

// Keeps references to the owner and the container without counting on them; the owner must outlive
// the point.
ConnectionPoint::ConnectionPoint(IUnknown& owner, IConnectionPointContainer& container, const IID& iid,
                                 std::size_t limit, bool acceptDispatch, const IID* nativeIid)
    : owner_(owner),
      container_(container),
      iid_(iid),
      limit_(limit),
      acceptDispatch_(acceptDispatch),
      nativeIid_(nativeIid) {}

// Each Connection holds one reference for each non-null pointer it got from QueryInterface in
// Advise. Live and retired connections are released alike.
ConnectionPoint::~ConnectionPoint() {
    for (const Connection& connection : slots_) ReleaseConnection(connection);
    for (const Connection& connection : retired_) ReleaseConnection(connection);
}

void ConnectionPoint::ReleaseConnection(const Connection& connection) {
    if (connection.Native) connection.Native->Release();
    if (connection.Sink) connection.Sink->Release();
}

void ConnectionPoint::ReleaseRetired() {
    // The list is emptied before any Release runs, so the loop walks a moved-out copy that changes
    // to retired_ cannot disturb.
    for (const Connection& connection : std::exchange(retired_, {})) ReleaseConnection(connection);
}

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    // Answers only IUnknown and IConnectionPoint and does not forward other interfaces to the
    // owner. The reference it adds still lands on the owner.
    if (riid != IID_IUnknown && riid != IID_IConnectionPoint) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

// A client holding a point keeps the owner alive, because the count goes to the owner.
ULONG ConnectionPoint::AddRef() { return owner_.AddRef(); }

ULONG ConnectionPoint::Release() { return owner_.Release(); }

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    // The container's AddRef also forwards to the owner.
    container_.AddRef();
    *container = &container_;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    std::size_t slot = 0;
    while (slot < slots_.size() && slots_[slot].Sink) ++slot;
    if (limit_ && slot >= limit_) return CONNECT_E_ADVISELIMIT;
    void* connected = nullptr;
    // The reference QueryInterface returns is the one the slot keeps. A sink without iid_ may
    // connect through IDispatch only when acceptDispatch_ is set.
    if (FAILED(sink->QueryInterface(iid_, &connected)) &&
        (!acceptDispatch_ || FAILED(sink->QueryInterface(IID_IDispatch, &connected))))
        return CONNECT_E_CANNOTCONNECT;
    void* native = nullptr;
    // The native interface is optional: a sink that lacks it still connects, with Native null.
    if (nativeIid_ && FAILED(sink->QueryInterface(*nativeIid_, &native))) native = nullptr;
    // The vector grows only when no earlier slot was free.
    if (slot == slots_.size()) slots_.emplace_back();
    slots_[slot] = {static_cast<IUnknown*>(connected), static_cast<IUnknown*>(native)};
    // Recomputed after every change to the slots, so SoleNative never reads stale data.
    FindSoleNative();
    *cookie = static_cast<DWORD>(slot + 1);
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    // Refuses 0, cookies past the last slot (such as 77 with three slots) and slots already freed,
    // so a second Unadvise of the same cookie fails.
    if (cookie == 0 || cookie > slots_.size() || !slots_[cookie - 1].Sink) return CONNECT_E_NOCONNECTION;
    // Nulling the slot frees it for the next Advise at once.
    const Connection connection = std::exchange(slots_[cookie - 1], {});
    FindSoleNative();
    // A delivery in progress may still call this connection through raw pointers, so its
    // references are kept until the last Delivery ends.
    if (deliveries_ > 0)
        retired_.push_back(connection);
    else
        ReleaseConnection(connection);
    return S_OK;
}

// Example: slots {A, free} give A's Native, which may be null. Slots {A, free, B} give null, and
// so do all-free slots.
void ConnectionPoint::FindSoleNative() {
    const auto connected = [](const Connection& connection) { return connection.Sink != nullptr; };
    const auto first = std::find_if(slots_.begin(), slots_.end(), connected);
    const bool sole = first != slots_.end() && std::none_of(first + 1, slots_.end(), connected);
    soleNative_ = sole ? first->Native : nullptr;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
    if (!connections) return E_POINTER;
    std::vector<CONNECTDATA> items;
    // Free slots are skipped, but each listed cookie stays i+1, matching Advise.
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (IUnknown* sink = slots_[i].Sink) {
            sink->AddRef();
            items.push_back({sink, static_cast<DWORD>(i + 1)});
        }
    *connections = new ConnectionsEnumerator(std::move(items));
    return S_OK;
}

// Slot order is kept. The vector is a copy, so later Unadvise calls do not shrink it.
std::vector<ComPtr<IUnknown>> ConnectionPoint::Sinks() const {
    std::vector<ComPtr<IUnknown>> sinks;
    for (const Connection& connection : slots_)
        if (connection.Sink) sinks.emplace_back(connection.Sink);
    return sinks;
}

std::size_t ConnectionPoint::Delivery::Connections(std::span<Connection> out) const {
    std::size_t count = 0;
    // Copies raw pointers without adding references. count never exceeds out.size(), and
    // connections past that are not listed.
    for (const Connection& connection : point_.slots_)
        if (connection.Sink && count < out.size()) out[count++] = connection;
    return count;
}

HRESULT ConnectionPointContainer::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    // Only the container's own interface is answered here. Everything else, IUnknown included,
    // goes to the owner, so the object keeps one identity.
    if (riid == IID_IConnectionPointContainer) {
        *object = static_cast<IConnectionPointContainer*>(this);
        AddRef();
        return S_OK;
    }
    return owner_.QueryInterface(riid, object);
}

HRESULT ConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (!points) return E_POINTER;
    std::vector<IConnectionPoint*> items;
    for (ConnectionPoint* point : points_) {
        // Each reference goes to the owner, so the owner stays alive until the enumerator is
        // released.
        point->AddRef();
        items.push_back(point);
    }
    *points = new PointsEnumerator(std::move(items));
    return S_OK;
}

HRESULT ConnectionPointContainer::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    // Linear search in the order Add was called; the first point with a matching Iid wins.
    for (ConnectionPoint* candidate : points_)
        if (candidate->Iid() == riid) {
            candidate->AddRef();
            *point = candidate;
            return S_OK;
        }
    return CONNECT_E_NOCONNECTION;
}

}  // namespace platform
