// The device library's contract, run once over the simulated bus and once over the libusb
// transport on boards emulated by umockdev; then what only the libusb transport does.

#include "CaptureReading.h"
#include "EventualChecks.h"
#include "UsbEmulation.h"

#include "board/BoardOperations.h"
#include "config/DetectionReport.h"
#include "device/ResultCodes.h"
#include "device/TransportDeviceLibrary.h"
#include "device/VendorRequests.h"
#include "device/sim/SimulatedBus.h"
#include "device/trace/TransferRecorder.h"
#include "device/usb/UsbBus.h"

#include <gtest/gtest.h>

#include <libusb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace device;

namespace {

// The emulated boards' vendor id: 0xFFFF is no vendor's.
constexpr std::uint16_t kVendorId = 0xFFFF;

// A request the firmware does not know: it stalls.
constexpr std::uint8_t kUnknownRequest = 0x77;

// The model is shared: the bus gets it through plug(), while a test that keeps the pointer can
// look into its memory, set its inputs or unplug it later.
std::shared_ptr<sim::FirmwareModel> MakeBoard(std::uint16_t productId, std::string name,
                                              std::uint32_t dioBytes, std::uint32_t blocks) {
    return std::make_shared<sim::FirmwareModel>(
        BoardDescription{productId, std::move(name), dioBytes, blocks});
}

// A bus the contract runs on, with the means to plug boards and inject faults.
class SimulatedBackend {
public:
    static constexpr const char* Name = "SimulatedBus";

    // An empty text means that the backend can run; the fixture skips the test on any other.
    std::string unavailable() const { return {}; }
    UsbTransport& transport() { return bus_; }
    void plug(const std::shared_ptr<sim::FirmwareModel>& board) { bus_.plug(board); }
    void unplug(const std::shared_ptr<sim::FirmwareModel>& board) { bus_.unplug(board); }
    // The fault is set here as a result code for the request, whereas the libusb backend leaves a
    // real transfer without an answer.
    void leaveUnanswered(std::uint8_t request) { bus_.failRequest(request, result::Timeout); }
    void capReply(std::uint8_t request, std::uint32_t maxBytes) {
        bus_.capReply(request, maxBytes);
    }

private:
    sim::SimulatedBus bus_;
};

// Runs the same contract over libusb, once for each way the bus can watch for boards coming and
// going.
template <usb::UsbBus::BusWatch Watch> class LibusbBackend {
public:
    // The name becomes part of the test names, so each watch mode needs its own.
    static constexpr const char* Name =
        Watch == usb::UsbBus::BusWatch::LookingOnly ? "LibusbWithoutHotplug" : "Libusb";

    // The bus is built only when the emulation is active; otherwise libusb would start on the
    // machine's real devices.
    LibusbBackend() {
        if (usb_.available()) {
            bus_.emplace(kVendorId, Watch);
        }
    }

    std::string unavailable() const {
        return usb_.available() ? std::string{}
                                : "umockdev's preload library is not active in this process, "
                                  "so libusb would see the real machine";
    }
    // Call this only after unavailable() has returned an empty text, since bus_ holds nothing
    // otherwise.
    UsbTransport& transport() { return *bus_; }
    void plug(const std::shared_ptr<sim::FirmwareModel>& board) {
        awaitNotice([&] { usb_.plug(board, kVendorId); });
    }
    void unplug(const std::shared_ptr<sim::FirmwareModel>& board) {
        awaitNotice([&] { usb_.unplug(board); });
    }
    void leaveUnanswered(std::uint8_t request) { usb_.leaveUnanswered(request); }
    void capReply(std::uint8_t request, std::uint32_t maxBytes) {
        usb_.capReply(request, maxBytes);
    }

private:
    // A real bus takes a moment to announce a plug, and so does the emulated one: wait for
    // the transport to have seen it, as an engineer waits before clicking.
    template <typename Change> void awaitNotice(Change change) {
        // The counter must be read before the change. Read afterwards, it might already include
        // the notice, and the loop would wait for a second one until the deadline.
        const std::uint64_t before = bus_->busChanges();
        change();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (bus_->busChanges() == before) {
            if (std::chrono::steady_clock::now() > deadline) {
                // Records the failure without ending the test, so later checks may fail as a
                // consequence of this one.
                ADD_FAILURE() << "the transport did not notice the plug or unplug";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    usbtest::EmulatedUsb usb_; // before the bus: libusb must start inside the emulation
    // Optional because it can only be built once the emulation is known to be active. As the later
    // member it is also destroyed first, while the emulation still stands.
    std::optional<usb::UsbBus> bus_;
};

template <typename Backend> class TransportContract : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = backend.unavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        library.emplace(backend.transport(), [this] { return now; });
    }

    Backend backend;
    // The library's clock, which moves only when a test moves it.
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    std::optional<TransportDeviceLibrary> library;
};

// GoogleTest asks this for the name of each backend type; without it the suites would be told
// apart by number only. The index is not needed, as the names differ.
struct BackendNames {
    template <typename Backend> static std::string GetName(int) { return Backend::Name; }
};

using Backends =
    ::testing::Types<SimulatedBackend, LibusbBackend<usb::UsbBus::BusWatch::HotplugWherePossible>,
                     LibusbBackend<usb::UsbBus::BusWatch::LookingOnly>>;
TYPED_TEST_SUITE(TransportContract, Backends, BackendNames);

TYPED_TEST(TransportContract, EnumeratesNoneOneOrTwoBoards) {
    // The fixture is a template base that depends on the backend type, so its members have to be
    // reached through this->.
    auto& library = *this->library;
    // GetDevices() gives a bit mask with one bit per board: 0 for none, 0x1 for one, 0x3 for two.
    EXPECT_EQ(library.GetDevices(), 0u);
    // diOnly addresses the board without an index, which works with exactly one plugged in: none
    // gives DeviceNotConnected and two give Busy. A null pointer or an empty span stands for a
    // value the caller does not want.
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, nullptr, nullptr),
              result::DeviceNotConnected);

    this->backend.plug(MakeBoard(0x1111, "FIRST", 1, 0));
    EXPECT_EQ(library.GetDevices(), 0x1u);
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, nullptr, nullptr),
              result::Success);

    this->backend.plug(MakeBoard(0x2222, "SECOND", 2, 0));
    EXPECT_EQ(library.GetDevices(), 0x3u);
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, nullptr, nullptr),
              result::Busy);
    std::uint32_t first = 0, second = 0;
    // With two boards the index selects one, and bit n of the mask belongs to index n.
    ASSERT_EQ(library.QueryDeviceInfo(0, &first, nullptr, {}, nullptr, nullptr), result::Success);
    ASSERT_EQ(library.QueryDeviceInfo(1, &second, nullptr, {}, nullptr, nullptr), result::Success);
    EXPECT_EQ(first, 0x1111u) << "boards keep the order they were plugged in";
    EXPECT_EQ(second, 0x2222u);
}

TYPED_TEST(TransportContract, InfoGivesProductIdProductStringAndCounts) {
    this->backend.plug(MakeBoard(0x0ABC, "USB-DIO-48 rev B", 6, 2));
    // nameLength goes in as the room for the name and comes back as the number of characters, one
    // less than the buffer at most here.
    std::uint32_t productId = 0, nameLength = 255, dio = 0, counters = 0;
    std::array<char, 256> name{};
    ASSERT_EQ(
        this->library->QueryDeviceInfo(diOnly, &productId, &nameLength, name, &dio, &counters),
        result::Success);
    EXPECT_EQ(productId, 0x0ABCu);
    // Built from the returned length, so the check does not rely on a terminating null.
    EXPECT_EQ(std::string(name.data(), nameLength), "USB-DIO-48 rev B");
    EXPECT_EQ(dio, 6u);
    EXPECT_EQ(counters, 2u);
}

TYPED_TEST(TransportContract, ReadsAndWritesByteForByteAndReportsAShortReply) {
    auto board = MakeBoard(0x0ABC, "BOARD", 4, 1);
    this->backend.plug(board);
    auto& library = *this->library;

    std::vector<std::uint8_t> sent(64);
    for (std::size_t n = 0; n < sent.size(); ++n) {
        // The values fall by three from 0xFF to 0x42 without wrapping, so all 64 differ and a
        // shifted or swapped byte would show.
        sent[n] = static_cast<std::uint8_t>(0xFF - 3 * n);
    }
    ASSERT_EQ(library.GenericVendorWrite(diOnly, vendor::EepromRequest, 0x1E00, 0x1E00, sent),
              result::Success);
    // The bytes must land at consecutive addresses: 64 of them from 0x1E00 end at 0x1E3F.
    EXPECT_EQ(board->eepromByte(0x1E00), sent.front());
    EXPECT_EQ(board->eepromByte(0x1E3F), sent.back());

    // The buffer is 16 bytes longer than the read and filled with a marker, so that a write past
    // the requested length can be seen.
    std::vector<std::uint8_t> back(80, 0xEE);
    std::uint32_t length = 64;
    ASSERT_EQ(
        library.GenericVendorRead(diOnly, vendor::EepromRequest, 0x1E00, 0x1E00, length, back),
        result::Success);
    EXPECT_EQ(length, 64u);
    EXPECT_EQ(std::vector(back.begin(), back.begin() + 64), sent);
    EXPECT_EQ(back[64], 0xEE) << "nothing beyond the length asked for";

    // The firmware's identity area holds three bytes, whatever is asked for.
    length = 8;
    ASSERT_EQ(library.GenericVendorRead(diOnly, vendor::IdentityRequest, vendor::IdentityValue,
                                        vendor::IdentityIndex, length, back),
              result::Success);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::vector(back.begin(), back.begin() + 3),
              (std::vector<std::uint8_t>{0x03, 0x01, 0x03}));

    // A reply shorter than the request still counts as success. The returned length is the only
    // sign of it, so callers have to look at it before they use the data.
    this->backend.capReply(vendor::EepromRequest, 5);
    length = 64;
    ASSERT_EQ(
        library.GenericVendorRead(diOnly, vendor::EepromRequest, 0x1E00, 0x1E00, length, back),
        result::Success);
    EXPECT_EQ(length, 5u);
}

TYPED_TEST(TransportContract, StallAndTimeOutGiveTheirResultCodes) {
    this->backend.plug(MakeBoard(0x0ABC, "BOARD", 4, 1));
    auto& library = *this->library;
    std::array<std::uint8_t, 4> data{};

    std::uint32_t length = 4;
    EXPECT_EQ(library.GenericVendorRead(diOnly, kUnknownRequest, 0, 0, length, data),
              result::GeneralFailure);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(library.GenericVendorWrite(diOnly, kUnknownRequest, 0, 0, data),
              result::GeneralFailure);

    this->backend.leaveUnanswered(vendor::EepromRequest);
    length = 4;
    EXPECT_EQ(library.GenericVendorRead(diOnly, vendor::EepromRequest, 0, 0, length, data),
              result::Timeout);
    EXPECT_EQ(length, 0u);
}

TYPED_TEST(TransportContract, ABoardThatTimedOutIsLeftAloneForAPauseThenAskedAgain) {
    this->backend.plug(MakeBoard(0x0ABC, "BOARD", 4, 1));
    auto& library = *this->library;
    std::array<std::uint8_t, 4> data{};
    std::uint32_t length = 0;
    const auto readIdentity = [&] {
        length = 3;
        return library.GenericVendorRead(diOnly, vendor::IdentityRequest, vendor::IdentityValue,
                                         vendor::IdentityIndex, length, data);
    };
    const auto readEeprom = [&] {
        length = 4;
        return library.GenericVendorRead(diOnly, vendor::EepromRequest, 0, 0, length, data);
    };
    ASSERT_EQ(readIdentity(), result::Success);
    this->backend.leaveUnanswered(vendor::EepromRequest);
    ASSERT_EQ(readEeprom(), result::Timeout);

    // Until the pause is over, every call fails at once, without reaching the board.
    const auto start = std::chrono::steady_clock::now();
    for (int call = 0; call < 20; ++call) {
        EXPECT_EQ(readIdentity(), result::Timeout);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(library.GenericVendorWrite(diOnly, vendor::IdentityRequest, 0, 0, {}),
                  result::Timeout);
        EXPECT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, nullptr, nullptr),
                  result::Timeout)
            << "a board that does not answer is not the one board that answers";
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(usb::TransferTimeoutMs))
        << "sixty calls took longer than one time-out";
    EXPECT_EQ(library.GetDevices(), 0x1u) << "the board is still on the bus";
    library.ClearDevices(); // as a failed detection does: it must not ask the board early
    EXPECT_EQ(readIdentity(), result::Timeout);

    // Then the board is asked again, and it answers what it answers.
    this->now += TransportDeviceLibrary::FirstPause;
    EXPECT_EQ(readIdentity(), result::Success);
    EXPECT_EQ(length, 3u);

    // While it keeps not answering, each pause is twice the one before.
    ASSERT_EQ(readEeprom(), result::Timeout);
    this->now += TransportDeviceLibrary::FirstPause;
    EXPECT_EQ(readIdentity(), result::Success)
        << "an answer in between starts again from the first pause";
    ASSERT_EQ(readEeprom(), result::Timeout);
    this->now += TransportDeviceLibrary::FirstPause - std::chrono::milliseconds(1);
    EXPECT_EQ(readIdentity(), result::Timeout);
    this->now += std::chrono::milliseconds(1);
    ASSERT_EQ(readEeprom(), result::Timeout) << "the board is asked again, and does not answer";
    this->now += TransportDeviceLibrary::FirstPause;
    EXPECT_EQ(readIdentity(), result::Timeout) << "the second pause is twice the first";
    this->now += TransportDeviceLibrary::FirstPause;
    EXPECT_EQ(readIdentity(), result::Success);
}

TYPED_TEST(TransportContract, DisconnectedBoardIsGoneAndFoundAgainWhenPluggedBack) {
    auto board = MakeBoard(0x0ABC, "BOARD", 4, 1);
    this->backend.plug(board);
    auto& library = *this->library;
    ASSERT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, nullptr, nullptr),
              result::Success);

    // The library object is kept throughout: it has to notice by itself that the board has gone
    // and, further down, that it is back.
    this->backend.unplug(board);
    EXPECT_EQ(library.GetDevices(), 0u);
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, nullptr, nullptr),
              result::DeviceNotConnected);
    std::array<std::uint8_t, 2> data{};
    std::uint32_t length = 2;
    // A transfer to the missing board must report the same code as the query does.
    EXPECT_EQ(vendor::EEPROMRead(library, 0, length, data), result::DeviceNotConnected);

    this->backend.plug(board);
    EXPECT_EQ(library.GetDevices(), 1u);
    length = 2;
    EXPECT_EQ(vendor::EEPROMRead(library, vendor::ProductWordAddress, length, data),
              result::Success);
    // The product word is stored low byte first: 0xBC and then 0x0A give 0x0ABC.
    EXPECT_EQ(data[0] | data[1] << 8, 0x0ABC);
}

TYPED_TEST(TransportContract, DioAndCounterCallsReachTheFirmwareThroughTheirRequests) {
    auto board = MakeBoard(0x0ABC, "BOARD", 3, 2);
    const std::uint8_t inputs[] = {0xA5, 0x0F, 0x81};
    board->setDioInputs(inputs);
    this->backend.plug(board);
    auto& library = *this->library;

    std::array<std::uint8_t, 81> dio;
    dio.fill(0xEE);
    ASSERT_EQ(library.DIO_ReadAll(diOnly, dio), result::Success);
    EXPECT_EQ(std::vector(dio.begin(), dio.begin() + 4),
              (std::vector<std::uint8_t>{0xA5, 0x0F, 0x81, 0xEE}));

    // Mode 1 waits for a gate trigger that never comes, so the count stays as loaded; counter 2
    // of block 1 is the sixth reading.
    constexpr std::uint8_t mode1 = 2 * 64 | 0x30 | 1 * 2;
    ASSERT_EQ(library.CTR_8254ModeLoad(diOnly, 1, 2, mode1, 0x1234), result::Success);
    std::array<std::uint16_t, 15> readings;
    readings.fill(0xFFFF);
    ASSERT_EQ(library.CTR_8254ReadAll(diOnly, readings), result::Success);
    EXPECT_EQ(readings[5], 0x1234);
    EXPECT_TRUE(std::all_of(readings.begin() + 6, readings.end(), [](auto r) { return r == 0; }))
        << "two blocks give six readings; the rest stay zero";

    // The board's 11.0592 MHz clock cannot make exactly 1 kHz; the nearest it can make (11060
    // as two cascaded dividers) comes back through the transport.
    double hz = 1000.0;
    ASSERT_EQ(library.CTR_StartOutputFreq(diOnly, 0, hz), result::Success);
    EXPECT_DOUBLE_EQ(hz, 999.928);
    EXPECT_EQ(library.CTR_8254Mode(diOnly, 0, 3, 0x30), result::InvalidParameter)
        << "there is no fourth counter";
}

TYPED_TEST(TransportContract, DetectionReportsTheBoardAndItsFirmware) {
    this->backend.plug(MakeBoard(0x0ABC, "USB-DIO-32", 4, 1));
    const config::DetectionFacts facts = board::DetectCard(*this->library);
    EXPECT_EQ(config::DetectionReportText(config::DetectionReportLines(facts)),
              "[0ABC] USB-DIO-32 [0ABC]\rTrevalon detected\r01 Counter Blocks and 04 DIO Bytes");
}

// ---- The transfer trace, over both transports ----

template <typename Backend> class TraceOverTransport : public TransportContract<Backend> {};
using TracedBackends =
    ::testing::Types<SimulatedBackend, LibusbBackend<usb::UsbBus::BusWatch::HotplugWherePossible>>;
TYPED_TEST_SUITE(TraceOverTransport, TracedBackends, BackendNames);

std::string HexText(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

TYPED_TEST(TraceOverTransport, TsharkReadsEachTransferAsItWentAndCame) {
    auto board = MakeBoard(0x0ABC, "BOARD", 4, 1);
    this->backend.plug(board);
    ScratchFolder folder;
    const auto capture = folder / "trace.pcap";
    trace::TransferRecorder recorder(this->backend.transport());
    ASSERT_EQ(recorder.streamTo(capture.string()), "");
    ASSERT_EQ(recorder.enumerate().size(), 1u);

    struct Row {
        const char* name;
        bool in;
        ControlSetup setup;
        std::vector<std::uint8_t> sent; // out only
        std::uint16_t asked;            // in only
        std::function<void()> fault;    // made just before the transfer
        ResultCode result;
    };
    auto& backend = this->backend;
    const Row rows[] = {
        {"vendor read",
         true,
         {vendor::IdentityRequest, vendor::IdentityValue, vendor::IdentityIndex},
         {},
         3,
         {},
         result::Success},
        {"vendor write with data",
         false,
         {vendor::EepromRequest, 0x1E04, 0x1E04},
         {0x5A},
         0,
         {},
         result::Success},
        {"stall", true, {kUnknownRequest, 0x1234, 0x0042}, {}, 4, {}, result::GeneralFailure},
        {"short reply",
         true,
         {vendor::PnpRequest, 0, 0},
         {},
         8,
         [&] { backend.capReply(vendor::PnpRequest, 2); },
         result::Success},
        {"time-out",
         true,
         {vendor::EepromRequest, 0x10, 0x10},
         {},
         2,
         [&] { backend.leaveUnanswered(vendor::EepromRequest); },
         result::Timeout},
        {"unplug",
         true,
         {vendor::IdentityRequest, vendor::IdentityValue, vendor::IdentityIndex},
         {},
         3,
         [&] { backend.unplug(board); },
         result::DeviceNotConnected},
    };
    std::vector<std::vector<std::uint8_t>> arrived;
    for (const Row& row : rows) {
        if (row.fault)
            row.fault();
        std::vector<std::uint8_t> buffer(row.asked);
        std::uint32_t received = 0;
        const ResultCode code = row.in ? recorder.controlIn(0, row.setup, buffer, received)
                                       : recorder.controlOut(0, row.setup, row.sent);
        EXPECT_EQ(code, row.result) << row.name;
        buffer.resize(row.in && code == result::Success ? received : 0);
        arrived.push_back(buffer);
    }
    EXPECT_EQ(arrived[0].size(), 3u) << "the identity bytes";
    EXPECT_EQ(arrived[3].size(), 2u) << "the reply cut short";

    recorder.flushStream();
    const std::vector<TsharkRecord> records = TsharkRecords(capture);
    ASSERT_EQ(records.size(), 2 * std::size(rows)) << "a submit and a complete per transfer";
    for (std::size_t n = 0; n < std::size(rows); ++n) {
        const Row& row = rows[n];
        const TsharkRecord& submit = records[2 * n];
        const TsharkRecord& complete = records[2 * n + 1];
        SCOPED_TRACE(row.name);
        char value[8];
        std::snprintf(value, sizeof value, "0x%04x", row.setup.value);
        EXPECT_EQ(submit.urbType, "'S'");
        EXPECT_EQ(submit.bRequest, std::to_string(row.setup.request));
        EXPECT_EQ(submit.wValue, value);
        EXPECT_EQ(submit.wIndex, std::to_string(row.setup.index));
        EXPECT_EQ(submit.wLength, std::to_string(row.in ? row.asked : row.sent.size()));
        EXPECT_EQ(submit.outData, HexText(row.sent));
        EXPECT_EQ(submit.bus + "." + submit.address, "1.2");
        EXPECT_EQ(complete.urbType, "'C'");
        EXPECT_EQ(complete.response, HexText(arrived[n]));
        EXPECT_EQ(complete.status, std::to_string(trace::UsbmonStatus(row.result)));
    }
    EXPECT_EQ(records[5].status, std::to_string(-EPIPE));
    EXPECT_EQ(records[9].status, std::to_string(-ECONNRESET));
    EXPECT_EQ(records[11].status, std::to_string(-ENODEV));
}

// ---- The libusb transport alone ----

TEST(LibusbErrorTest, EveryLibusbErrorHasAResultCodeWithAText) {
    // Pairs libusb's error codes with the result codes expected for them. The last row, -1000, is
    // not a libusb error and checks that an unknown code falls back to GeneralFailure.
    const struct {
        int error;
        ResultCode code;
    } rows[] = {
        {LIBUSB_SUCCESS, result::Success},
        {LIBUSB_ERROR_IO, result::IoDeviceError},
        {LIBUSB_ERROR_INVALID_PARAM, result::InvalidParameter},
        {LIBUSB_ERROR_ACCESS, result::AccessDenied},
        {LIBUSB_ERROR_NO_DEVICE, result::DeviceNotConnected},
        {LIBUSB_ERROR_NOT_FOUND, result::NotFound},
        {LIBUSB_ERROR_BUSY, result::DeviceInUse},
        {LIBUSB_ERROR_TIMEOUT, result::Timeout},
        {LIBUSB_ERROR_OVERFLOW, result::MoreData},
        {LIBUSB_ERROR_PIPE, result::GeneralFailure},
        {LIBUSB_ERROR_INTERRUPTED, result::OperationAborted},
        {LIBUSB_ERROR_NO_MEM, result::NotEnoughMemory},
        {LIBUSB_ERROR_NOT_SUPPORTED, result::NotSupported},
        {LIBUSB_ERROR_OTHER, result::GeneralFailure},
        {-1000, result::GeneralFailure},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(libusb_error_name(row.error));
        EXPECT_EQ(usb::ResultFromLibusb(row.error), row.code);
        // Searching backwards from position 0 can only match at the start, so npos means that the
        // text does not begin with "Unknown error".
        EXPECT_EQ(SystemErrorText(row.code).rfind("Unknown error", 0), std::string::npos);
    }
}

// Gives each test the emulated USB alone. The tests plug their boards before they build a bus, so
// the boards are there when it starts and there is no notice to wait for, unlike in the contract
// above.
class LibusbTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!usb.available()) {
            GTEST_SKIP() << "umockdev's preload library is not active in this process";
        }
    }

    // A fixture member, so it outlives the bus that each test builds as a local variable.
    usbtest::EmulatedUsb usb;
};

TEST_F(LibusbTransportTest, FindsOnlyBoardsWithItsVendorId) {
    // Both boards are on the same bus and differ in vendor id, so the product id read below shows
    // which one was picked.
    usb.plug(MakeBoard(0x0001, "OTHER MAKER", 1, 0), 0xFFFE);
    usb.plug(MakeBoard(0x0002, "OURS", 1, 0), kVendorId);
    usb::UsbBus bus(kVendorId);
    TransportDeviceLibrary library(bus);
    std::uint32_t productId = 0;
    EXPECT_EQ(library.GetDevices(), 1u);
    ASSERT_EQ(library.QueryDeviceInfo(diOnly, &productId, nullptr, {}, nullptr, nullptr),
              result::Success);
    EXPECT_EQ(productId, 0x0002u);

    // The boards are still plugged in, so the count of 0 comes from the absent vendor id and not
    // from an empty bus.
    usb::UsbBus noVendor(std::nullopt);
    TransportDeviceLibrary blind(noVendor);
    EXPECT_EQ(blind.GetDevices(), 0u) << "a build without a vendor id finds no board";
}

TEST_F(LibusbTransportTest, BoardThatDoesNotAnswerThePnpRequestHasNoCounts) {
    // Set before the board and the bus exist, so that the request stalls however early the
    // transport sends it.
    usb.stallRequest(vendor::PnpRequest);
    usb.plug(MakeBoard(0x0ABC, "OLD FIRMWARE", 4, 2), kVendorId);
    usb::UsbBus bus(kVendorId);
    TransportDeviceLibrary library(bus);
    // Starting at 99 shows that the call itself writes the zeros. A board that cannot tell its
    // counts is still found, and the query succeeds.
    std::uint32_t dio = 99, counters = 99;
    ASSERT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, &dio, &counters),
              result::Success);
    EXPECT_EQ(dio, 0u);
    EXPECT_EQ(counters, 0u);
}

TEST_F(LibusbTransportTest, TransferFaultsBecomeTheirResultCodes) {
    // The statuses are negative errno values, the form in which the Linux kernel reports how a USB
    // transfer ended.
    const struct {
        const char* fault;
        int urbStatus;
        ResultCode code;
    } rows[] = {
        {"a stall", -EPIPE, result::GeneralFailure},
        {"a reply longer than asked for", -EOVERFLOW, result::MoreData},
        {"the board gone during the transfer", -ENODEV, result::DeviceNotConnected},
        {"a bus error", -EPROTO, result::IoDeviceError},
    };
    usb.plug(MakeBoard(0x0ABC, "BOARD", 4, 1), kVendorId);
    usb::UsbBus bus(kVendorId);
    TransportDeviceLibrary library(bus);
    std::uint8_t request = 0x60;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault);
        // The increment comes first, so the rows use requests 0x61 to 0x64. With one request per
        // fault, a fault set for an earlier row cannot affect a later one.
        usb.failUrbs(++request, row.urbStatus);
        std::array<std::uint8_t, 8> data{};
        std::uint32_t length = 8;
        EXPECT_EQ(library.GenericVendorRead(diOnly, request, 0, 0, length, data), row.code);
        EXPECT_EQ(length, 0u);
        // The write sends the same request as the read above it, so the fault must hold for both
        // directions.
        EXPECT_EQ(library.GenericVendorWrite(diOnly, request, 0, 0, data), row.code);
    }
    std::array<std::uint8_t, 3> identity{};
    std::uint32_t length = 3;
    // The board was never unplugged, so even after the -ENODEV row it must still be reachable.
    // This request has no fault set on it.
    EXPECT_EQ(library.GenericVendorRead(diOnly, vendor::IdentityRequest, vendor::IdentityValue,
                                        vendor::IdentityIndex, length, identity),
              result::Success)
        << "after each fault the board is found and answers again";
}

TEST_F(LibusbTransportTest, ATimeOutIsBoundedByTheTransferTimeOut) {
    usb.plug(MakeBoard(0x0ABC, "BOARD", 4, 1), kVendorId);
    usb::UsbBus bus(kVendorId);
    TransportDeviceLibrary library(bus);
    usb.leaveUnanswered(vendor::EepromRequest);
    std::array<std::uint8_t, 4> data{};
    std::uint32_t length = 4;
    // The clock starts after the board and the bus are set up, so only the read is measured.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(library.GenericVendorRead(diOnly, vendor::EepromRequest, 0, 0, length, data),
              result::Timeout);
    const auto waited = std::chrono::steady_clock::now() - start;
    // Generous above, so that a loaded machine does not fail it; a transfer left to wait for
    // ever would.
    EXPECT_GE(waited, std::chrono::milliseconds(usb::TransferTimeoutMs));
    EXPECT_LT(waited, std::chrono::milliseconds(usb::TransferTimeoutMs) * 10);
}

} // namespace

namespace {

TYPED_TEST(TransportContract, ATransferBeyondThePlatformsLimitIsRefusedBeforeTheBus) {
    this->backend.plug(MakeBoard(0x0ABC, "BOARD", 4, 1));
    auto& library = *this->library;
    ASSERT_EQ(MaxTransferLength(library), PlatformMaxTransferLength);
    std::vector<std::uint8_t> data(PlatformMaxTransferLength + 1);
    std::uint32_t length = static_cast<std::uint32_t>(data.size());
    EXPECT_EQ(library.GenericVendorRead(diOnly, vendor::EepromRequest, 0, 0, length, data),
              result::InvalidParameter);
    EXPECT_EQ(library.GenericVendorWrite(diOnly, kUnknownRequest, 0, 0, data),
              result::InvalidParameter)
        << "refused before the board could stall it";
    length = PlatformMaxTransferLength;
    EXPECT_EQ(library.GenericVendorRead(diOnly, vendor::EepromRequest, 0, 0, length, data),
              result::Success);
    EXPECT_EQ(length, PlatformMaxTransferLength);
}

TEST_F(LibusbTransportTest, CountsThatCouldNotBeReadAtThePlugAreReadAtTheNextQuery) {
    // An I/O error on the way, then a time-out: neither leaves the counts at 0 for good.
    for (const int status : {-EPROTO, 0}) {
        SCOPED_TRACE(status);
        if (status != 0) {
            usb.failUrbs(vendor::PnpRequest, status);
        } else {
            usb.leaveUnanswered(vendor::PnpRequest);
        }
        const auto board = MakeBoard(0x0ABC, "BOARD", 4, 2);
        usb.plug(board, kVendorId);
        usb::UsbBus bus(kVendorId);
        auto now = std::chrono::steady_clock::now();
        TransportDeviceLibrary library(bus, [&] { return now; });
        std::uint32_t dio = 0, blocks = 0;
        EXPECT_NE(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, &dio, &blocks),
                  result::Success)
            << "counts that are not known are not given as 0";
        // The enumeration that met the fault may outlast that call's wait; until it ends the
        // library knows no board.
        ASSERT_EVENTUALLY_EQ(library.GetDevices(), 1u, 10000);

        usb.clearFaults();
        now += TransportDeviceLibrary::LongestPause;
        EXPECT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, &dio, &blocks),
                  result::Success);
        EXPECT_EQ(dio, 4u);
        EXPECT_EQ(blocks, 2u);
        usb.unplug(board);
    }
}

} // namespace
