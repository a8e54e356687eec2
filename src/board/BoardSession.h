#pragma once

#include "config/PnpDescriptor.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace board {

// What detection and the PNP read found of the attached board, in one place that announces
// its changes: the panels and recordings that depend on the board's layout subscribe instead
// of each keeping a copy. The fields keep the window's names; they are written through the
// setters, which tell every subscriber once something changed.
class BoardSession {
public:
    using Listener = std::function<void()>;

    // From the card detection.
    std::uint32_t DIOByteCount = 0;
    std::uint32_t CounterBlockCount = 0;
    // From the last PNP read.
    config::PnpDescriptor PNPStruct{};
    std::int32_t PNPValid = 0;

    void setDetection(std::uint32_t dioByteCount, std::uint32_t counterBlockCount);
    // A PNP read that gave a descriptor; the descriptor is valid from then on.
    void setDescriptor(const config::PnpDescriptor& descriptor);
    // A PNP read has begun, or failed: no descriptor is valid.
    void invalidateDescriptor();

    // Called after every change, in the order of subscription.
    void onChange(Listener listener);

private:
    void announce();

    std::vector<Listener> listeners_;
};

} // namespace board
