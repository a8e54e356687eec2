// The window on the board of a capture: the project's regression captures replayed into it, and
// what a replay finds said in the debug log.

#include "WindowFixture.h"

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"
#include "device/replay/ReplayTransport.h"
#include "device/trace/TransferRecorder.h"
#include "shell/ReplayFindings.h"
#include "tools/Memo.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <filesystem>

using device::replay::ReplayTransport;
using shell::TMainForm;
using tools::memoLines;

namespace {

std::string RegressionCapture(const char* name) {
    return std::string(REGRESSION_CAPTURES) + "/" + name;
}

// A main window whose board is a capture's, answered in the capture's order.
class ReplayWindowTest : public ::testing::Test {
protected:
    TMainForm& windowOn(const std::string& capture,
                        ReplayTransport::Mode mode = ReplayTransport::Mode::InOrder) {
        // A window before this one goes first, with its library: they use the old replay.
        form.reset();
        library.reset();
        std::string error;
        replay = ReplayTransport::open(capture, error, mode);
        EXPECT_NE(replay, nullptr) << error;
        library = std::make_unique<device::TransportDeviceLibrary>(
            *replay, [clock = &replay->clock()] { return clock->now(); });
        form = std::make_unique<TMainForm>(
            *library, shell::SettingsLocation{settingsDir.filePath("settings")}, boxes);
        form->FormCreate(form.get());
        return *form;
    }

    std::unique_ptr<ReplayTransport> replay;
    std::unique_ptr<device::TransportDeviceLibrary> library;
    RecordingMessageBoxes boxes;
    QTemporaryDir settingsDir;
    std::unique_ptr<TMainForm> form;
};

TEST_F(ReplayWindowTest, AShortPnpDescriptorCaptureShowsCode38OnReadPnpAndDef) {
    TMainForm& window = windowOn(RegressionCapture("short-pnp-descriptor.pcap"));
    window.deviceConfigPanel->ReadPNPClick(nullptr);
    EXPECT_EQ(window.SuccLabel->text(), "38: The device sent fewer bytes than it announced.");
    EXPECT_EQ(window.pnpTimer->Tag, 38);
    EXPECT_EQ(replay->problem(), "");
    EXPECT_EQ(replay->unused(), std::vector<std::string>{});
    EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join('\n').toStdString();
}

TEST_F(ReplayWindowTest, AnIncompatibleFirmwareCaptureShowsTheDetectionsReport) {
    TMainForm& window = windowOn(RegressionCapture("incompatible-firmware.pcap"));
    window.pnpTimerTimer(window.pnpTimer);
    // A capture holds no device descriptor: the product id is unknown.
    EXPECT_EQ(memoLines(window.pnpMemo),
              QStringList({"[0000] USB-DIO-32 [8032]",
                           "incompatible firmware detected /@8000 = 02 00 01/",
                           "do not use most of this program or you'll experience lockups and "
                           "other errors."}));
    EXPECT_EQ(window.pnpTimer->Tag, 1);
    EXPECT_EQ(replay->problem(), "");
    EXPECT_EQ(replay->unused(), std::vector<std::string>{});
}

// The detection goes on at every tick while the firmware is incompatible: in poll mode each tick
// is answered as the capture's one detection was; in order the second tick ends the replay.
TEST_F(ReplayWindowTest, InPollModeTheDetectionRepeatsTheCapturesAnswersAtEveryTick) {
    const QStringList report = {"[0000] USB-DIO-32 [8032]",
                                "incompatible firmware detected /@8000 = 02 00 01/",
                                "do not use most of this program or you'll experience lockups "
                                "and other errors."};
    TMainForm& polled =
        windowOn(RegressionCapture("incompatible-firmware.pcap"), ReplayTransport::Mode::Poll);
    for (int tick = 0; tick < 3; ++tick) {
        polled.pnpTimerTimer(polled.pnpTimer);
        EXPECT_EQ(memoLines(polled.pnpMemo), report) << tick;
    }
    EXPECT_EQ(replay->problem(), "");

    TMainForm& inOrder = windowOn(RegressionCapture("incompatible-firmware.pcap"));
    inOrder.pnpTimerTimer(inOrder.pnpTimer);
    inOrder.pnpTimerTimer(inOrder.pnpTimer);
    EXPECT_NE(replay->problem().find("which the capture does not hold after record 6"),
              std::string::npos)
        << replay->problem();
}

// Data that differs, the request the capture does not hold and the records never asked for go
// into the debug log, apart by empty lines.
TEST_F(ReplayWindowTest, WhatTheReplayFindsIsWrittenInTheDebugLog) {
    QTemporaryDir folder;
    const std::string capture = folder.filePath("write.pcap").toStdString();
    {
        device::sim::SimulatedBus bus;
        bus.plug();
        device::trace::TransferRecorder recorder(bus);
        device::TransportDeviceLibrary recorded(recorder);
        ASSERT_EQ(recorder.streamTo(capture), "");
        ASSERT_EQ(device::vendor::EEPROMWrite(recorded, 0x1E10, 0xAB), device::result::Success);
        std::array<std::uint8_t, 2> bytes{};
        std::uint32_t length = 2;
        ASSERT_EQ(device::vendor::EEPROMRead(recorded, 0x1E00, length, bytes),
                  device::result::Success);
        recorder.flushStream();
    }
    TMainForm& window = windowOn(capture);
    ASSERT_TRUE(memoLines(window.ListData).isEmpty()) << "the start logs nothing";
    auto* findings = new shell::ReplayFindings(window.ListData, *replay, "test");
    ASSERT_EQ(device::vendor::EEPROMWrite(*library, 0x1E10, 0xCD), device::result::Success);
    std::array<std::uint8_t, 2> bytes{};
    std::uint32_t length = 1;
    EXPECT_EQ(device::vendor::EEPROMRead(*library, 0x1E00, length, bytes),
              device::result::NotFound);
    findings->sayUnused();
    QStringList last = memoLines(window.ListData);
    ASSERT_EQ(last.size(), 5);
    last.prepend("");
    EXPECT_TRUE(last[1].startsWith("replay: data differs at record 5 (OUT request A2 value 1E10 "
                                   "index 1E10 length 1 [eeprom_write]): sent CD, recorded AB"))
        << last[1].toStdString();
    EXPECT_EQ(last[2], "");
    EXPECT_TRUE(last[3].startsWith("replay ended: " + QString::fromStdString(capture) +
                                   ": the run asked IN request A2 value 1E00 index 1E00 length "
                                   "1 [eeprom_read], which the capture does not hold after "
                                   "record 5"))
        << last[3].toStdString();
    EXPECT_EQ(last[4], "");
    EXPECT_EQ(last[5], "replay: never asked for: record 6 (IN request A2 value 1E00 index 1E00 "
                       "length 2 [eeprom_read])");
}

} // namespace
