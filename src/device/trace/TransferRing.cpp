#include "TransferRing.h"

#include <algorithm>

namespace device::trace {

namespace {

// What the ring takes at its first transfer: enough for the start's enumeration and detection.
constexpr std::size_t kFirstEntries = 64;
constexpr std::size_t kFirstBytes = 4096;

} // namespace

TransferRing::TransferRing(std::size_t capacity, std::size_t dataBytes)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      maxBytes_(std::max({dataBytes, capacity_ * AverageDataBytes, MinimumDataBytes})) {}

std::size_t TransferRing::bytesTaken() const {
    return entries_.capacity() * sizeof(Entry) + bytes_.capacity();
}

void TransferRing::growEntries() {
    std::vector<Entry> grown;
    grown.reserve(std::min(capacity_, std::max(kFirstEntries, 2 * entries_.size())));
    for (std::size_t n = 0; n < count_; ++n) {
        grown.push_back(entries_[(first_ + n) % entries_.size()]);
    }
    grown.resize(grown.capacity());
    entries_ = std::move(grown);
    first_ = 0;
}

void TransferRing::growBytes(std::size_t needed) {
    std::size_t size = std::max(kFirstBytes, bytes_.size());
    while (size < needed) {
        size *= 2;
    }
    std::vector<std::uint8_t> grown(std::min(size, maxBytes_));
    for (std::size_t b = 0; b < bytesUsed_; ++b) {
        grown[b] = bytes_[(bytesFirst_ + b) % bytes_.size()];
    }
    for (std::size_t n = 0; n < count_ && !bytes_.empty(); ++n) {
        Entry& entry = entries_[(first_ + n) % entries_.size()];
        entry.dataStart = (entry.dataStart + bytes_.size() - bytesFirst_) % bytes_.size();
    }
    bytes_ = std::move(grown);
    bytesFirst_ = 0;
}

void TransferRing::dropOldest() {
    const Entry& oldest = entries_[first_];
    bytesFirst_ = (bytesFirst_ + oldest.dataSize) % bytes_.size();
    bytesUsed_ -= oldest.dataSize;
    first_ = (first_ + 1) % entries_.size();
    --count_;
}

void TransferRing::push(const TransferRecord& record, std::span<const std::uint8_t> data) {
    data = data.first(std::min(data.size(), maxBytes_));
    if (count_ == entries_.size() && entries_.size() < capacity_) {
        growEntries();
    }
    if ((bytes_.empty() || bytes_.size() - bytesUsed_ < data.size()) && bytes_.size() < maxBytes_) {
        growBytes(bytesUsed_ + data.size());
    }
    while (count_ == entries_.size() || bytes_.size() - bytesUsed_ < data.size()) {
        dropOldest();
    }
    if (count_ == 0) {
        bytesFirst_ = 0;
    }
    const std::size_t start = (bytesFirst_ + bytesUsed_) % bytes_.size();
    // The data may run over the end of the store and go on at its start.
    const std::size_t beforeEnd = std::min(data.size(), bytes_.size() - start);
    std::copy_n(data.begin(), beforeEnd, bytes_.begin() + static_cast<std::ptrdiff_t>(start));
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(beforeEnd), data.end(), bytes_.begin());
    bytesUsed_ += data.size();
    entries_[(first_ + count_) % entries_.size()] = {record, start, data.size()};
    ++count_;
}

void TransferRing::clear() {
    first_ = count_ = 0;
    bytesFirst_ = bytesUsed_ = 0;
}

std::vector<RecordedTransfer> TransferRing::transfers() const {
    std::vector<RecordedTransfer> held;
    held.reserve(count_);
    for (std::size_t n = 0; n < count_; ++n) {
        const Entry& entry = entries_[(first_ + n) % entries_.size()];
        RecordedTransfer& transfer = held.emplace_back();
        transfer.record = entry.record;
        transfer.data.resize(entry.dataSize);
        for (std::size_t b = 0; b < entry.dataSize; ++b) {
            transfer.data[b] = bytes_[(entry.dataStart + b) % bytes_.size()];
        }
    }
    return held;
}

} // namespace device::trace
