#pragma once

#include "DeviceLibrary.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace device {

// What a transport learns of a board while enumerating.
struct BoardDescription {
    std::uint16_t productId = 0;
    std::string name;
    std::uint32_t dioByteCount = 0;
    std::uint32_t counterBlockCount = 0;
    // Success, or why the board is on the bus but cannot be used: for example access denied,
    // or a time-out when it did not answer while being enumerated.
    ResultCode openResult = 0;
    // False when the counts could not be read (the board answered, but the read failed on
    // the way); the library reads them again when asked for them.
    bool countsKnown = true;
    // Where the board sits, as the system names it (for USB "bus-port.port"); empty when the
    // transport has no such places.
    std::string place = {};
    // Where the board sits, as the bus numbers it (transfer traces name boards by these).
    std::uint16_t busNumber = 0;
    std::uint8_t address = 0;
    // Which string descriptor holds the product name; 0 when the board has none.
    std::uint8_t productStringIndex = 0;
};

// The most data bytes a control transfer's setup packet can ask for: wLength is 16 bits.
inline constexpr std::size_t SetupPacketMaxLength = 0xFFFF;

// The most data bytes one control transfer can carry on this platform: Linux's usbfs takes
// no more than 4096.
inline constexpr std::size_t PlatformMaxTransferLength = 4096;

// Vendor requests are the board's own; the standard ones are those every USB device answers
// (GET_DESCRIPTOR, to read the product string while enumerating).
enum class RequestKind : std::uint8_t { Vendor, Standard };

// The setup packet of a control transfer to the device; the length is the span's size.
struct ControlSetup {
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    RequestKind kind = RequestKind::Vendor;
};

// bmRequestType of a control transfer to the device.
constexpr std::uint8_t RequestType(bool in, RequestKind kind) {
    return static_cast<std::uint8_t>((in ? 0x80 : 0x00) | (kind == RequestKind::Vendor ? 0x40 : 0));
}

// What the library logic needs of a bus: find the boards, notice them come and go, and move
// control transfers. Boards are addressed by their place in the last enumeration.
class UsbTransport {
public:
    virtual ~UsbTransport() = default;

    // Finds and opens the boards, with their product ids and places, and asks them nothing:
    // Enumerate() reads the product string (productStringIndex) and the counts (when not
    // countsKnown) through whatever wraps this transport, so that a recorder sees what
    // enumeration sent.
    virtual std::vector<BoardDescription> findBoards() = 0;

    // The most data bytes one control transfer can carry; longer transfers are refused. Every
    // transport has the platform's limit, the simulated one too, so that what works on it
    // works on a real bus.
    virtual std::size_t maxTransferLength() const { return PlatformMaxTransferLength; }

    // True when no transfer can wait on a board (a scripted or replayed bus answers at once):
    // such a bus cannot hang the caller, so the library enumerates it on the caller's thread.
    virtual bool transfersNeverWait() const { return false; }

    // Counts every arrival and removal of a board the transport has noticed so far. The
    // library enumerates again whenever the count has moved since its last enumeration.
    // Safe to call while another thread reports a plug.
    virtual std::uint64_t busChanges() = 0;

    // received: the bytes the board delivered into data, never more than data.size().
    virtual ResultCode controlIn(std::size_t board, const ControlSetup& setup,
                                 std::span<std::uint8_t> data, std::uint32_t& received) = 0;

    virtual ResultCode controlOut(std::size_t board, const ControlSetup& setup,
                                  std::span<const std::uint8_t> data) = 0;
};

// Finds the boards on transport and reads, through it, each one's product string and its DIO
// byte and counter block counts when findBoards() left them to be asked. A board that lets a
// request time out is described as not answering (openResult Timeout) and asked nothing more: each
// further request would wait as long again.
std::vector<BoardDescription> Enumerate(UsbTransport& transport);

} // namespace device
