/*
 * Keeps a fixed table of open hex windows, one per channel slot, and drives opening, replacing and
 * closing them. OpenInChannel checks that the file exists, closes any window already in the slot,
 * has the factory build a new one, and PlaceWindow stores it. The table owns every stored window
 * and releases it when the window is refused or its channel closes. CloseChannel records the
 * channel it is closing in closingChannel_, so a nested close of the same channel during the
 * working-copy close returns at once.
 */
#include "Channeltable.h"

#include "platform/Files.h"
#include "platform/Text.h"

#include <utility>

TChannelTable::TChannelTable(WindowFactory factory) : factory_(std::move(factory)) {}

std::int32_t TChannelTable::FindFreeChannel() const {
    // -1 when every slot is taken.
    for (std::int32_t n = 0; n < ChannelLimit; ++n)
        if (!slots_[n]) return n;
    return -1;
}

std::int32_t TChannelTable::FindChannelOfFile(const std::string& fileName) const {
    for (std::int32_t n = 0; n < ChannelLimit; ++n)
        if (ChannelForFile(n, fileName) >= 0) return n;
    return -1;
}

std::int32_t TChannelTable::ChannelForFile(std::int32_t slot, const std::string& fileName) const {
    // Returns the window's own Channel() value, not the slot; the path must match exactly as a
    // string.
    if (!IsChannelOpen(slot) || slots_[slot]->DataPath() != fileName) return -1;
    return slots_[slot]->Channel();
}

bool TChannelTable::OpenFileInChannel(const std::string& fileName, std::int32_t channel) {
    // Channel -1 means the first free slot; with no free slot nothing opens.
    if (channel == -1) channel = FindFreeChannel();
    if (channel < 0) return false;
    return OpenInChannel(channel, fileName) == 1;
}

int TChannelTable::OpenInChannel(std::int32_t channel, const std::string& fileName, bool askOnReplace) {
    if (platform::Trim(fileName).empty() || !platform::FileExists(fileName)) return 0;
    const std::int32_t n = NormalizeChannel(channel);
    if (n < 0) return 0;
    // A window already in the slot must close first; when that close is refused, the new file is
    // not opened.
    if (slots_[n] && !CloseChannel(n, askOnReplace)) return 0;
    return PlaceWindow(n, factory_(n, fileName)) ? 1 : 0;
}

bool TChannelTable::PlaceWindow(std::int32_t channel, TChannelWindow* window) {
    if (!window) return false;
    const std::int32_t n = NormalizeChannel(channel);
    // The window is released on each refusal here, so the caller never keeps a window the table
    // did not take.
    if (n < 0 || slots_[n] || !window->Opened()) {
        window->Release();
        return false;
    }
    slots_[n] = window;
    return true;
}

bool TChannelTable::CloseChannel(std::int32_t channel, bool ask) {
    const std::int32_t n = NormalizeChannel(channel);
    // A nested close of the channel being closed counts as done without acting a second time.
    if (n < 0 || n == closingChannel_) return true;
    TChannelWindow* window = slots_[n];
    if (!window) return true;
    closingChannel_ = n;
    window->SaveRestorePosition(1);
    const bool closed = window->CloseWorkingCopy(ask);
    closingChannel_ = -1;
    // A refused close keeps the window in its slot.
    if (!closed) return false;
    slots_[n] = nullptr;
    window->Release();
    return true;
}

bool TChannelTable::CloseAllChannels(bool ask, const std::function<void()>& processMessages) {
    for (std::int32_t n = 0; n < ChannelLimit; ++n) {
        if (!slots_[n]) continue;
        const bool closed = CloseChannel(n, ask);
        if (processMessages) processMessages();
        // Messages are processed after each attempt, even a refused one, and the first refusal
        // stops the loop with later channels left open.
        if (!closed) return false;
    }
    return true;
}

void TChannelTable::ShowAllChannels() {
    for (std::int32_t n = 0; n < ChannelLimit; ++n)
        if (IsChannelOpen(n)) slots_[n]->ShowChannel();
}
