#pragma once

#include "TransferRecord.h"

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace device::trace {

// The most recent transfers in memory: at most `capacity` records, and their data in a circular
// byte store of at most `dataBytes`. Both grow as transfers fill them, so a ring that a run never
// fills costs what it holds; once at their bounds the oldest transfers give way to new ones.
// Data longer than the whole store keeps its first bytes.
class TransferRing {
public:
    // Room for the data of an average transfer: the monitor's reads are far smaller.
    static constexpr std::size_t AverageDataBytes = 64;
    // Enough for the longest control transfer, whatever the capacity.
    static constexpr std::size_t MinimumDataBytes = 0x10000;

    explicit TransferRing(std::size_t capacity, std::size_t dataBytes = 0);

    void push(const TransferRecord& record, std::span<const std::uint8_t> data);
    void clear();

    std::size_t size() const { return count_; }
    std::size_t capacity() const { return capacity_; }
    std::size_t dataCapacity() const { return maxBytes_; }
    // The memory taken so far for records and data.
    std::size_t bytesTaken() const;
    // The transfers held, oldest first.
    std::vector<RecordedTransfer> transfers() const;

private:
    struct Entry {
        TransferRecord record;
        std::size_t dataStart = 0;
        std::size_t dataSize = 0;
    };
    void dropOldest();
    // Both keep the held transfers in order, the oldest moved to the start.
    void growEntries();
    void growBytes(std::size_t needed);

    std::size_t capacity_;
    std::size_t maxBytes_;
    std::vector<Entry> entries_;
    std::size_t first_ = 0; // the oldest entry
    std::size_t count_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::size_t bytesFirst_ = 0; // where the oldest entry's data starts
    std::size_t bytesUsed_ = 0;
};

} // namespace device::trace
