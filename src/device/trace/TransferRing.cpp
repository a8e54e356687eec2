#include "TransferRing.h"

#include <algorithm>

namespace device::trace {

TransferRing::TransferRing(std::size_t capacity, std::size_t dataBytes)
    : entries_(std::max<std::size_t>(capacity, 1)),
      bytes_(std::max({dataBytes, entries_.size() * AverageDataBytes, MinimumDataBytes})) {}

void TransferRing::dropOldest() {
    const Entry& oldest = entries_[first_];
    bytesFirst_ = (bytesFirst_ + oldest.dataSize) % bytes_.size();
    bytesUsed_ -= oldest.dataSize;
    first_ = (first_ + 1) % entries_.size();
    --count_;
}

void TransferRing::push(const TransferRecord& record, std::span<const std::uint8_t> data) {
    data = data.first(std::min(data.size(), bytes_.size()));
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
