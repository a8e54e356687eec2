/*
 * Setters return early when nothing would change and store before they announce, so a listener
 * reading the session sees the new values.
 */
#include "BoardSession.h"

#include <utility>

namespace board {

void BoardSession::setDetection(std::uint32_t dioByteCount, std::uint32_t counterBlockCount) {
    if (dioByteCount == DIOByteCount && counterBlockCount == CounterBlockCount)
        return;
    DIOByteCount = dioByteCount;
    CounterBlockCount = counterBlockCount;
    announce();
}

void BoardSession::setDescriptor(const config::PnpDescriptor& descriptor) {
    // An equal descriptor still announces after an invalidation, which clears only PNPValid and
    // leaves the old PNPStruct in place.
    if (PNPValid && descriptor == PNPStruct)
        return;
    PNPStruct = descriptor;
    PNPValid = 1;
    announce();
}

void BoardSession::invalidateDescriptor() {
    if (!PNPValid)
        return;
    PNPValid = 0;
    announce();
}

void BoardSession::onChange(Listener listener) {
    listeners_.push_back(std::move(listener));
}

void BoardSession::announce() {
    for (const Listener& listener : listeners_)
        listener();
}

} // namespace board
