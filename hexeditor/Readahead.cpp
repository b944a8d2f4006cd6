/*
 * Serves small reads of the working copy from one cached block fetched through the caller's
 * reader, and loads a new block at the requested position when the cached one cannot answer.
 * Writes patch the cached bytes in place; a short write or Forget drops the block, so the next
 * read goes back to the reader.
 */
#include "Readahead.h"

#include <algorithm>

bool TReadAhead::Holds(std::int64_t position, std::size_t count) const {
    const std::int64_t end = start_ + static_cast<std::int64_t>(block_.size());
    if (block_.empty() || position < start_ || position > end) return false;
    // endsInBlock_ means the file ended inside the block, so a request running past the block's
    // end is answered short from it; e.g. a block at 100 holding 50 bytes from a short read serves
    // 5 bytes for 10 asked at 145.
    return position + static_cast<std::int64_t>(count) <= end || endsInBlock_;
}

std::size_t TReadAhead::ReadOutside(std::int32_t position, std::uint8_t* buffer, std::size_t count,
                                    const TReader& read) {
    // Reads larger than a block, or at a negative position, bypass the cache and leave the block
    // as it is.
    if (count > BlockSize || position < 0) return read(position, buffer, count);
    if (!Holds(position, count)) {
        block_.resize(BlockSize);
        const std::size_t got = read(position, block_.data(), BlockSize);
        block_.resize(got);
        start_ = position;
        endsInBlock_ = got < BlockSize;
        // An empty read keeps no block, so the next read asks the reader again.
        if (got == 0) {
            Forget();
            return 0;
        }
    }
    const auto offset = static_cast<std::size_t>(position - start_);
    const std::size_t served = std::min(count, block_.size() - offset);
    std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(offset), served, buffer);
    return served;
}

void TReadAhead::Wrote(std::int32_t position, const std::uint8_t* bytes, std::size_t count, std::size_t written) {
    if (block_.empty()) return;
    // A partial write leaves the file's bytes unknown, so the block is dropped rather than
    // patched.
    if (written != count) {
        Forget();
        return;
    }
    const std::int64_t end = start_ + static_cast<std::int64_t>(block_.size());
    const std::int64_t from = std::max<std::int64_t>(position, start_);
    // Only the part of the write that overlaps the block is copied; bytes past the block's end are
    // not added.
    const std::int64_t to = std::min<std::int64_t>(std::int64_t{position} + static_cast<std::int64_t>(count), end);
    for (std::int64_t at = from; at < to; ++at)
        block_[static_cast<std::size_t>(at - start_)] = bytes[at - position];
}

void TReadAhead::Forget() {
    block_.clear();
    endsInBlock_ = false;
}
