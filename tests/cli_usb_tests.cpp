// trevalon-cli over the real libusb, as a process of its own, on boards emulated by umockdev:
// the program takes umockdev's preload library, and our firmware models here answer it.

#include "CliProcess.h"
#include "UsbEmulation.h"

#include "device/sim/FirmwareModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr std::uint16_t kVendorId = 0xFFFF; // no vendor's

std::shared_ptr<device::sim::FirmwareModel> Board(std::uint16_t productId) {
    auto description = device::sim::FirmwareModel::DefaultDescription();
    description.productId = productId;
    return std::make_shared<device::sim::FirmwareModel>(description);
}

class CliUsbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!usb.available())
            GTEST_SKIP() << "umockdev's preload library is not active";
    }

    // The program finds the emulated bus through umockdev's preload library; under
    // AddressSanitizer that library comes before the sanitizer's runtime, which is harmless
    // here.
    std::map<std::string, std::string> environment() const {
        const char* asan = std::getenv("ASAN_OPTIONS");
        return {{"LD_PRELOAD", "libumockdev-preload.so.0"},
                {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                     "verify_asan_link_order=0"}};
    }
    std::vector<std::string> on(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--vendor", "FFFF"});
        return arguments;
    }
    CliResult cli(const std::vector<std::string>& arguments) {
        return RunCli(on(arguments), environment());
    }

    usbtest::EmulatedUsb usb;
};

} // namespace

TEST_F(CliUsbTest, ListAndDetectFindTheBoardsOnTheBus) {
    usb.plug(Board(0x0ABC), kVendorId);
    const CliResult detect = cli({"detect"});
    EXPECT_EQ(detect.status, 0) << detect.err;
    EXPECT_EQ(detect.out, "[0ABC] USB-DIO-32 [0ABC]\nTrevalon detected\n"
                          "01 Counter Blocks and 04 DIO Bytes\n");

    usb.plug(Board(0x0DEF), kVendorId);
    const CliResult list = cli({"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "0  0ABC  USB-DIO-32  1-1\n1  0DEF  USB-DIO-32  1-2\n");

    // Boards of another vendor are not ours: none is found, which is said, and is no failure.
    const CliResult none = RunCli({"--vendor", "1234", "list"}, environment());
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "no board was found\n");
    EXPECT_EQ(RunCli({"--vendor", "1234", "--json", "list"}, environment()).out, "[]\n");
}

TEST_F(CliUsbTest, RequestsInAndOutReachTheBoardPicked) {
    const auto first = Board(0x0ABC), second = Board(0x0DEF);
    usb.plug(first, kVendorId);
    usb.plug(second, kVendorId);

    const CliResult refused = cli({"request", "out", "0xA2", "0x10", "0x10", "3C"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("several boards are attached"), std::string::npos) << refused.err;
    EXPECT_EQ(first->eepromByte(0x10), 0xFF) << "nothing was sent";
    EXPECT_EQ(second->eepromByte(0x10), 0xFF) << "nothing was sent";

    const CliResult written = cli({"--board", "1", "request", "out", "0xA2", "0x10", "0x10", "3C"});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(second->eepromByte(0x10), 0x3C);
    EXPECT_EQ(first->eepromByte(0x10), 0xFF);

    const CliResult read = cli({"--board", "1", "request", "in", "0xA2", "0x10", "0x10", "2"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "3C FF\n2\n");

    usb.stallRequest(0xA2);
    const CliResult stalled = cli({"--board", "0", "request", "in", "0xA2", "0", "0", "1"});
    EXPECT_EQ(stalled.status, 1);
    EXPECT_EQ(stalled.err, "31: The device did not respond as expected.\n");
}

TEST_F(CliUsbTest, ABoardPulledOutEndsTheMonitorWithTheSamplesSoFar) {
    const auto board = Board(0x0ABC);
    usb.plug(board, kVendorId);
    CliProcess monitor(on({"monitor", "--counters", "--interval", "5"}), environment());
    ASSERT_TRUE(monitor.waitForLines(4)) << monitor.err;
    usb.unplug(board);
    EXPECT_EQ(monitor.finish(), 1);
    EXPECT_EQ(monitor.err, "trevalon-cli: monitor: CTR_8254ReadAll failed (1167: The device is "
                           "not connected.); the board is gone\n");
    ASSERT_GE(CliProcess::LineCount(monitor.out), 4u);
    EXPECT_EQ(monitor.out.substr(0, 9), "ms,block0");
    EXPECT_EQ(monitor.out.back(), '\n') << "every sample written is whole";
}

// A table that arrives shorter than its length byte announces has failed with 38, as in the
// window: nothing read from it is shown.
TEST_F(CliUsbTest, ATableCutShortIsCode38) {
    usb.plug(Board(0x0ABC), kVendorId);
    const std::string shortRead = "38: The device sent fewer bytes than it announced.\n";
    usb.capReply(0x3F, 8); // the PNP descriptor: 8 of 14 bytes
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"--json", "pnp"}, {"def", "read"}}) {
        SCOPED_TRACE(command[0]);
        const CliResult result = cli(command);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, shortRead);
        EXPECT_EQ(result.out, "");
    }
    usb.capReply(0x3F, 64);
    usb.capReply(0x3C, 12); // the DEF record
    const CliResult record = cli({"def", "read"});
    EXPECT_EQ(record.status, 1);
    EXPECT_EQ(record.err, shortRead);
    EXPECT_EQ(record.out, "");
}
