// The whole window on the libusb transport, with boards emulated by umockdev: what the engineer
// does at a real bench, checked against the same steps on the simulated bus.

#include "Responsiveness.h"
#include "UsbEmulation.h"
#include "WindowFixture.h"
#include "window/DefaultBoard.h"

#include "config/UsbVendorId.h"
#include "device/ResultCodes.h"
#include "device/VendorRequests.h"
#include "device/usb/UsbBus.h"
#include "shell/UsbVendor.h"
#include "tools/Memo.h"
#include "tools/SettingsStore.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <optional>
#include <sstream>

using device::sim::FirmwareModel;
using shell::TMainForm;
using tools::memoLines;

namespace {

// Runs the real form over UsbBus and TransportDeviceLibrary against emulated boards, and in one
// test beside a twin form on the simulated bus whose logs must match. SetUp builds the bus and the
// library, window() puts a form on them, and plug and unplug return once the bus has counted a
// change. Detection reaches the memo some time later, so most tests wait for its lines or for the
// timer's Tag to become 0 before they go on. The last test starts the installed program as a
// process of its own.
constexpr std::uint16_t kVendorId = 0xFFFF; // no vendor's
// Has room for one transfer time-out but not for two in a row, so it must be looked at again
// whenever TransferTimeoutMs changes.
constexpr std::chrono::milliseconds kLongestFreeze{1200};

using namespace std::chrono_literals;

// Each call makes a separate board, so a test that wants to unplug one has to keep the pointer.
std::shared_ptr<FirmwareModel> Board() {
    device::BoardDescription description = FirmwareModel::DefaultDescription();
    description.productId = 0x0ABC;
    description.name = "BOARD-A";
    auto model = std::make_shared<FirmwareModel>(description);
    // The two bytes form a word, low byte first: 0x34 and 0x12 appear as [1234] in the first line
    // of the detection report.
    model->setEepromByte(3, 0x34);
    model->setEepromByte(4, 0x12);
    return model;
}

// A window on libusb and, for comparison, one on the simulated bus, each with its own board
// made alike.
class UsbWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves bus and library empty; GoogleTest then does not run the test body,
        // which would dereference them.
        if (!usb.available()) {
            GTEST_SKIP() << "umockdev's preload library is not active in this process";
        }
        bus.emplace(kVendorId);
        library.emplace(*bus);
    }

    TMainForm& window() {
        // Replaces any earlier form, destroying it first. Boards that the start-up check is to see
        // must be plugged before this call.
        form.emplace(*library, shell::SettingsLocation{settingsDir.filePath("usb")}, boxes);
        form->FormCreate(&*form);
        return *form;
    }
    TMainForm& simulatedWindow() {
        // The twin has its own bus, settings file and message boxes, so nothing done in one window
        // can show in the other.
        simulated.emplace(simulatedLibrary, shell::SettingsLocation{settingsDir.filePath("sim")},
                          simulatedBoxes);
        simulated->FormCreate(&*simulated);
        return *simulated;
    }
    // Plugs a board and waits until the transport has noticed it, as an engineer waits.
    void plug(const std::shared_ptr<FirmwareModel>& board) {
        // Read before plugging. Taken afterwards, the count might already include the change, and
        // the wait below would run out.
        const std::uint64_t before = bus->busChanges();
        usb.plug(board, kVendorId);
        ASSERT_EVENTUALLY(bus->busChanges() != before, 5000);
    }
    void unplug(const std::shared_ptr<FirmwareModel>& board) {
        const std::uint64_t before = bus->busChanges();
        usb.unplug(board);
        ASSERT_EVENTUALLY(bus->busChanges() != before, 5000);
    }
    static QStringList log(const TMainForm& f) { return memoLines(f.ListData); }

    usbtest::EmulatedUsb usb; // before any libusb context
    std::optional<device::usb::UsbBus> bus;
    std::optional<device::TransportDeviceLibrary> library;
    RecordingMessageBoxes boxes;
    device::sim::SimulatedBus simulatedBus;
    device::TransportDeviceLibrary simulatedLibrary{simulatedBus};
    RecordingMessageBoxes simulatedBoxes;
    // Declared ahead of the windows so that it outlives them; their last save still needs the
    // folder.
    QTemporaryDir settingsDir;
    // Destroyed first: a window saves its settings through the library's bus on its way out.
    std::optional<TMainForm> form, simulated;
};

} // namespace

TEST_F(UsbWindowTest, DetectionReadPnpDefAndEepromDumpsWorkAsOnTheSimulatedBus) {
    plug(Board());
    simulatedBus.plug(Board());
    TMainForm& f = window();
    TMainForm& twin = simulatedWindow();
    EXPECT_TRUE(boxes.warnings.empty()) << "one board is attached, so no ERROR box";

    // A failed detection without a note gives two lines, so the third tells that a board's report
    // is in.
    ASSERT_EVENTUALLY_EQ(memoLines(f.pnpMemo).size(), 3, 3000);
    EXPECT_EQ(memoLines(f.pnpMemo), QStringList({"[0ABC] BOARD-A [1234]", "Trevalon detected",
                                                 "01 Counter Blocks and 04 DIO Bytes"}));
    EXPECT_EQ(f.pnpTimer->Tag, 0);
    EXPECT_TRUE(f.counterPanel->ctrPanel->isEnabled());
    EXPECT_EQ(f.DIOByteCount, 4u);
    EXPECT_EQ(f.CounterBlockCount, 1u);
    ASSERT_EVENTUALLY_EQ(memoLines(twin.pnpMemo), memoLines(f.pnpMemo), 3000);

    // Both boards run their counters from their own start, so only logs that do not show
    // live counts are compared.
    const auto click = [&](QPushButton* (*button)(TMainForm&)) {
        // Both logs are emptied first, so the comparison covers this one button. The button is
        // picked through a plain function pointer, which means that a lambda passed to click must
        // capture nothing.
        f.eepromPanel->ListClear->click();
        twin.eepromPanel->ListClear->click();
        button(f)->click();
        button(twin)->click();
        EXPECT_EQ(f.SuccLabel->text(), "");
        EXPECT_EQ(f.pnpTimer->Tag, 0) << "every read succeeded";
        EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join("; ").toStdString();
        EXPECT_EQ(log(f), log(twin));
    };

    click([](TMainForm& w) { return w.deviceConfigPanel->ReadPNP; });
    EXPECT_EQ(f.PNPValid, 1);
    // Board() changes the product id, the name and two EEPROM bytes but leaves the descriptor
    // alone, so the default board's still applies.
    EXPECT_EQ(f.PNPStruct, DefaultBoardPnpStruct());
    // Two empty logs would also be equal; this rules that out.
    EXPECT_GT(log(f).size(), 10) << "the descriptor and the DEF record are described";
    EXPECT_EQ(f.DefDioEdits.size(), twin.DefDioEdits.size());
    // With no editors the loop below would pass without comparing anything.
    ASSERT_FALSE(f.DefDioEdits.empty()) << "the editors are built from the descriptor";
    for (std::size_t n = 0; n < f.DefDioEdits.size(); ++n) {
        EXPECT_EQ(f.DefDioEdits[n]->text(), twin.DefDioEdits[n]->text()) << "DIO edit " << n;
    }

    click([](TMainForm& w) { return w.eepromPanel->ReadUSR; });
    // Sixteen bytes to a row, each holding its own offset: the row at 0x1E10 starts with 10. The
    // dump ends with an empty line.
    EXPECT_EQ(log(f),
              QStringList({"0x1E00: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ",
                           "0x1E10: 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ", ""}));

    // The stored DEF table once the setup has been committed to EEPROM.
    f.featurePanel->SetDefaults->click();
    // Done in both windows, since the dumps that follow are compared with each other.
    twin.featurePanel->SetDefaults->click();
    click([](TMainForm& w) { return w.eepromPanel->ReadDEFRaw; });
    EXPECT_TRUE(log(f).value(0).startsWith("0x1F00: ")) << log(f).join("|").toStdString();
}

// The program for real boards as its main puts it together: the vendor id chosen at run time
// (here from the settings file, with none built in) is the one the bus looks for.
TEST_F(UsbWindowTest, AVendorIdFromTheSettingsFindsTheBoardAndWithoutOneTheMemoSaysSo) {
    // The same file that window() gives the form, so the stored id has to get along with the
    // form's own settings.
    const shell::SettingsLocation settings{settingsDir.filePath("usb")};
    ASSERT_TRUE(tools::SettingsStore(settings).write(
        {{std::string(config::VendorIdValueName), std::string("ffff")}}));
    const auto start = [&](const shell::SettingsLocation& where) -> TMainForm& {
        const char* arguments[] = {"trevalon-etest"};
        std::ostringstream out, error;
        const shell::UsbProgramOptions choice =
            shell::ParseUsbProgramOptions(1, arguments, std::nullopt, where, out, error);
        // Taken down from the top: the form uses the library and the library uses the bus, and a
        // closing form still saves through both.
        form.reset();
        library.reset();
        // Without an id the bus is built on an empty optional and finds no board.
        bus.emplace(choice.vendorId);
        library.emplace(*bus);
        // window() keeps to the "usb" file whatever was passed in; where decides just what the
        // option parser reads.
        window().setDetectionNote(QString::fromStdString(choice.detectionNote));
        return *form;
    };

    TMainForm& found = start(settings);
    // Comes after start, because plug watches the change count of the bus that start has just
    // built.
    plug(Board());
    ASSERT_EVENTUALLY_EQ(memoLines(found.pnpMemo).value(1), QString("Trevalon detected"), 3000);

    // The board is still plugged in, so the missing id alone explains the empty result. This call
    // destroys the form behind found, which must not be used from here on.
    TMainForm& none = start(shell::SettingsLocation{settingsDir.filePath("none")});
    ASSERT_EVENTUALLY_EQ(
        memoLines(none.pnpMemo),
        QStringList({"Error: 1167 on trying to use diOnly", "GetDevices returned 00000000",
                     QString::fromStdString(config::NoVendorIdLine())}),
        3000);
}

TEST_F(UsbWindowTest, AnUnpluggedBoardFailsTheNextCallAndIsFoundAgainWhenPluggedBack) {
    auto board = Board();
    plug(board);
    TMainForm& f = window();
    // Waits for the first detection, so that the failure below can come from the unplugging alone.
    ASSERT_EVENTUALLY_EQ(qint64(f.pnpTimer->Tag), 0, 3000);

    unplug(board);
    f.eepromPanel->ReadUSR->click();
    EXPECT_TRUE(f.SuccLabel->text().startsWith("1167: ")) << f.SuccLabel->text().toStdString();
    ASSERT_EVENTUALLY_EQ(
        memoLines(f.pnpMemo),
        QStringList({"Error: 1167 on trying to use diOnly", "GetDevices returned 00000000"}), 3000);

    // The same board returns to the same window; no restart is needed to find it.
    plug(board);
    ASSERT_EVENTUALLY_EQ(memoLines(f.pnpMemo).value(1), QString("Trevalon detected"), 3000);
    EXPECT_EQ(f.pnpTimer->Tag, 0);
}

TEST_F(UsbWindowTest, TwoBoardsGiveTheErrorBoxAndTheMaskOfBoth) {
    plug(Board());
    plug(Board());
    TMainForm& f = window();
    ASSERT_EQ(boxes.warnings.size(), 1u);
    EXPECT_EQ(boxes.warnings[0].caption, "ERROR");
    // Called by hand to fill the memo at once instead of waiting for the timer.
    f.pnpTimerTimer(f.pnpTimer);
    const QStringList lines = memoLines(f.pnpMemo);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "Error: 170 on trying to use diOnly");
    // One bit for each board: bits 0 and 1 together give 3, as no board gives 00000000.
    EXPECT_EQ(lines[1], "GetDevices returned 00000003");
}

TEST_F(UsbWindowTest, AHungBoardFreezesTheWindowOneTimeOutAtATime) {
    plug(Board());
    TMainForm& f = window();
    ASSERT_EVENTUALLY_EQ(qint64(f.pnpTimer->Tag), 0, 3000);
    // Kept to be compared with the memo once the board answers again.
    const QStringList report = memoLines(f.pnpMemo);
    tools::MonitorPanel& monitor = *f.monitorPanel;
    for (QCheckBox* box : {monitor.dioCB, monitor.ltchCB, monitor.debCB, monitor.ctrCB})
        box->click();
    f.genericRequestPanel->ReadLenEdit->setText("1");

    // The board stays plugged in, so calls wait and end in 121, unlike the 1167 of a board that is
    // gone.
    usb.stopAnswering();
    // A transfer, then the enumeration that asks the board again, each wait out libusb's
    // time-out; clicks come during them and between them.
    const Responsiveness measured = MeasureResponsiveness(
        f.genericRequestPanel->ReadButton, 6600ms, {300ms, 1500ms, 2400ms, 3500ms, 5300ms, 6200ms});
    // The lower limit proves that the window did wait on the board; a read that never reached it
    // would pass the upper limit with ease. The 50 ms allow for timer inaccuracy.
    EXPECT_GE(measured.longestGap, std::chrono::milliseconds(device::usb::TransferTimeoutMs) - 50ms)
        << "the board was asked and waited for";
    EXPECT_LT(measured.longestGap, kLongestFreeze) << "no two time-outs in a row";
    // Recorded in the test report, so the figures can be read even when the limits hold.
    RecordProperty("longestGapMs", static_cast<int>(measured.longestGap.count()));
    RecordProperty(
        "longestClickDelayMs",
        static_cast<int>(
            std::max_element(measured.clickDelays.begin(), measured.clickDelays.end())->count()));
    for (std::size_t n = 0; n < measured.clickDelays.size(); ++n)
        EXPECT_LT(measured.clickDelays[n], kLongestFreeze) << "click " << n;
    EXPECT_TRUE(f.SuccLabel->text().startsWith("121: ")) << f.SuccLabel->text().toStdString();
    EXPECT_TRUE(memoLines(f.pnpMemo).contains("Error: 121 on trying to use diOnly"));

    usb.clearFaults();
    // Recovery takes no replugging, and the report must come back line for line.
    ASSERT_EVENTUALLY_EQ(memoLines(f.pnpMemo), report, 8000);
}

TEST_F(UsbWindowTest, ABoardPluggedInPlaceOfAnotherIsReportedWithItsOwnCounts) {
    auto first = Board();
    plug(first);
    TMainForm& f = window();
    ASSERT_EVENTUALLY_EQ(qint64(f.pnpTimer->Tag), 0, 3000);
    f.monitorPanel->dioCB->click();
    f.monitorPanel->ctrCB->click();

    unplug(first);
    device::BoardDescription other = FirmwareModel::DefaultDescription();
    other.productId = 0x0DEF;
    other.name = "BOARD-B";
    // DIO bytes fall from 4 to 3 while counter blocks rise from 1 to 2, so a count left over from
    // the first board shows in either direction.
    other.dioByteCount = 3;
    other.counterBlockCount = 2;
    plug(std::make_shared<FirmwareModel>(other));
    // Waits for the line with the counts; value(2) gives an empty string while the memo is
    // shorter, where an index would be out of range.
    ASSERT_EVENTUALLY_EQ(memoLines(f.pnpMemo).value(2),
                         QString("02 Counter Blocks and 03 DIO Bytes"), 3000);
    // EEPROM bytes 3 and 4 are not set for this board, and the last bracket shows the product id.
    EXPECT_EQ(memoLines(f.pnpMemo).value(0), "[0DEF] BOARD-B [0DEF]");
    EXPECT_EQ(f.DIOByteCount, 3u);
    EXPECT_EQ(f.CounterBlockCount, 2u);
}

// The installed program itself: a vendor id it cannot use ends it before it opens anything.
TEST(UsbProgram, ABadVendorIdOnTheCommandLineEndsItWithAMessage) {
    QProcess program;
    program.start(TREVALON_ETEST, {"--vendor", "10000"});
    ASSERT_TRUE(program.waitForFinished(20000));
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    // The digits are read as hex: 10000 is 65536, one past the largest id.
    EXPECT_TRUE(program.readAllStandardError().contains("'10000' is not a USB vendor id"));
}
