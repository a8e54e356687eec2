#pragma once

#include "DeviceLibrary.h"

#include <cstddef>
#include <functional>

namespace device {

// What a library built on a USB bus tells beyond the board maker's ten calls. It is kept
// apart from DeviceLibrary so that any library answering the ten calls still serves: a front
// end asks for it with BusFactsOf() and does without it when a library has none.
class BusFacts {
public:
    // The most data bytes one vendor request can carry.
    virtual std::size_t maxTransferLength() const = 0;

    // observer is called whenever the library finds that the boards it can talk to have
    // changed: a board was plugged or unplugged, or one stopped or started answering. It is
    // called from within the library call that noticed, on that call's thread. One observer
    // at a time; an empty function removes it.
    virtual void onBoardSetChange(std::function<void()> observer) = 0;

protected:
    ~BusFacts() = default;
};

// The library's bus facts, or null when it tells none.
BusFacts* BusFactsOf(DeviceLibrary& library);

// What one vendor request can carry through the library: its bus's limit, or what the
// setup packet's 16-bit wLength allows when the library tells none.
std::size_t MaxTransferLength(DeviceLibrary& library);

} // namespace device
