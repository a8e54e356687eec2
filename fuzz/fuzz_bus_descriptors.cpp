// What the USB bus reads of a board while enumerating it, as the device library and the
// card detection take it: the product name and the counts from the PNP descriptor, fed any
// name and any replies a board could give, with any claimed lengths.
// Input: the board's open result and whether its counts are known (one byte each), the name
// (ended by a NUL), the room and the length asked for the name (two bytes each), then
// replies, each a result (one byte), a claimed length (two bytes) and up to that many bytes
// (one byte giving the count, then the bytes); replies past the input's end are empty.
//
// Besides neither crashing nor reading or writing outside a buffer: the counts read are
// bytes of the descriptor; QueryDeviceInfo writes no more of the name than there is room for
// and says how much it wrote; the detection's report names the board.

#include "FuzzInput.h"

#include "board/BoardOperations.h"
#include "config/DetectionReport.h"
#include "device/BoardCounts.h"
#include "device/ResultCodes.h"
#include "device/TransportDeviceLibrary.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using fuzz::Require;
using namespace device;

// One board; each transfer takes the next reply, and may claim more than it delivered.
class ScriptedTransport final : public UsbTransport {
public:
    explicit ScriptedTransport(fuzz::FuzzInput& input) : input_(input) {}

    BoardDescription board;

    std::vector<BoardDescription> findBoards() override { return {board}; }
    bool transfersNeverWait() const override { return true; }
    std::uint64_t busChanges() override { return 0; }
    ResultCode controlIn(std::size_t, const ControlSetup&, std::span<std::uint8_t> data,
                         std::uint32_t& received) override {
        const ResultCode code = input_.byte() % 4 == 0 ? result::Success : input_.byte();
        received = static_cast<std::uint32_t>(input_.number(2));
        const auto bytes = input_.bytes(input_.byte());
        std::copy_n(bytes.begin(), std::min(bytes.size(), data.size()), data.begin());
        return code;
    }
    ResultCode controlOut(std::size_t, const ControlSetup&,
                          std::span<const std::uint8_t>) override {
        return input_.byte() % 2 == 0 ? result::Success : result::GeneralFailure;
    }

private:
    fuzz::FuzzInput& input_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    ScriptedTransport transport(input);
    const std::uint8_t open = input.byte();
    transport.board.openResult = open % 4 == 0 ? result::Success : open;
    transport.board.countsKnown = input.flag();
    transport.board.name = std::string(input.text());
    const std::size_t room = input.number(2) % 512;
    auto asked = static_cast<std::uint32_t>(input.number(2));

    // The bus's own read of the counts.
    std::uint32_t dio = 0x1000, counters = 0x1000;
    if (ReadBoardCounts(transport, 0, dio, counters) == result::Success)
        Require(dio <= 0xFF && counters <= 0xFF);
    else
        Require(dio == 0x1000 && counters == 0x1000);

    TransportDeviceLibrary library(transport);
    std::vector<char> name(room + 1, '\x7F'); // one guard byte past the room given
    std::uint32_t productId = 0;
    const ResultCode code = library.QueryDeviceInfo(diOnly, &productId, &asked,
                                                    std::span(name).first(room), &dio, &counters);
    Require(name[room] == '\x7F');
    if (code == result::Success) {
        Require(asked <= room && asked <= transport.board.name.size());
        Require(std::equal(name.begin(), name.begin() + asked, transport.board.name.begin()));
        Require(dio <= 0xFF && counters <= 0xFF);
    }

    const config::DetectionFacts facts = board::DetectCard(library);
    const std::vector<std::string> lines = config::DetectionReportLines(facts);
    Require(!lines.empty());
    if (facts.found()) {
        // The name holds no NUL: the input's text ends at one.
        const std::string shown = transport.board.name.substr(0, 255);
        Require(facts.name == shown && lines[0].substr(7, shown.size()) == shown);
        Require(facts.dioByteCount <= 0xFF && facts.counterBlockCount <= 0xFF);
    }
    return 0;
}
