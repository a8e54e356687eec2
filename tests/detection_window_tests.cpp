/*
 * Drives the main window's board detection against a simulated USB bus. Boards are plugged,
 * unplugged or altered, then a timer tick runs the detection and the memo, the counter panel and
 * the timer's Tag are compared with what is expected. Tag 1 means that detection is still pending,
 * 0 that it is done and further ticks change nothing until a failed result is reported through
 * ShowResult. Most tests call the tick handler directly and so need no waiting; the first and the
 * last let the real timer run.
 */
#include "WindowFixture.h"

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"
#include "tools/Memo.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTest>

using device::sim::FirmwareModel;
using shell::TMainForm;
using tools::memoLines;

namespace {

// Builds a board that is not yet on the bus. EEPROM bytes 3 and 4 hold a number with its low byte
// first, so 0x34 and 0x12 appear as [1234] in the memo.
std::shared_ptr<FirmwareModel> boardWith(std::uint32_t counterBlocks, std::uint32_t dioBytes) {
    device::BoardDescription description = FirmwareModel::DefaultDescription();
    description.productId = 0x0ABC;
    description.name = "BOARD-A";
    description.counterBlockCount = counterBlocks;
    description.dioByteCount = dioBytes;
    auto model = std::make_shared<FirmwareModel>(description);
    model->setEepromByte(3, 0x34);
    model->setEepromByte(4, 0x12);
    return model;
}

// The colour the counter caption keeps when a board has no counter blocks.
const QColor grey(0x88, 0x88, 0x88);

} // namespace

TEST_F(WindowTest, ACompatibleBoardIsReportedWithinHalfASecondOfStart) {
    bus.plug(boardWith(2, 3));
    TMainForm& form = createdWindow();
    // Creating the window does not detect anything yet. The lines arrive once the event loop lets
    // the timer fire.
    EXPECT_TRUE(memoLines(form.pnpMemo).isEmpty());
    ASSERT_EVENTUALLY_EQ(memoLines(form.pnpMemo).size(), 3, 1500);
    EXPECT_EQ(memoLines(form.pnpMemo), QStringList({"[0ABC] BOARD-A [1234]", "Trevalon detected",
                                                    "02 Counter Blocks and 03 DIO Bytes"}));
    EXPECT_TRUE(form.counterPanel->ctrPanel->isEnabled());
    EXPECT_EQ(form.counterPanel->ctrPanel->palette().color(QPalette::WindowText),
              form.palette().color(QPalette::WindowText));
    EXPECT_EQ(form.pnpTimer->Tag, 0);
    EXPECT_EQ(form.DIOByteCount, 3u);
    EXPECT_EQ(form.CounterBlockCount, 2u);
}

TEST_F(WindowTest, WithoutABoardTheTwoErrorLinesAreRefreshedAtEveryTick) {
    TMainForm& form = createdWindow();
    for (int tick = 0; tick < 3; ++tick) {
        form.pnpTimerTimer(form.pnpTimer);
        // Still two lines after the third tick: with no board, a tick replaces the earlier lines
        // instead of adding to them.
        EXPECT_EQ(memoLines(form.pnpMemo), QStringList({"Error: 1167 on trying to use diOnly",
                                                        "GetDevices returned 00000000"}));
        EXPECT_EQ(form.pnpTimer->Tag, 1);
    }
    EXPECT_FALSE(form.counterPanel->ctrPanel->isEnabled());
}

TEST_F(WindowTest, WithTwoBoardsTheErrorLinesPileUp) {
    bus.plug();
    bus.plug();
    TMainForm& form = createdWindow();
    form.pnpTimerTimer(form.pnpTimer);
    form.pnpTimerTimer(form.pnpTimer);
    const QStringList lines = memoLines(form.pnpMemo);
    // Two ticks with two lines each. Unlike the case without a board, the earlier lines stay.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("Error: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" on trying to use diOnly"));
    // Two boards give 3, so this number is not a count of boards.
    EXPECT_EQ(lines[1], "GetDevices returned 00000003");
    EXPECT_EQ(lines[2], lines[0]);
    EXPECT_EQ(lines[3], lines[1]);
    EXPECT_EQ(form.pnpTimer->Tag, 1);
}

TEST_F(WindowTest, PiledUpErrorLinesKeepOnlyTheLatest500) {
    bus.plug();
    bus.plug();
    TMainForm& form = createdWindow();
    for (int tick = 0; tick < 300; ++tick)
        form.pnpTimerTimer(form.pnpTimer);
    // A note after the last tick's lines shows that the lines kept are the newest.
    form.setDetectionNote("the last tick");
    form.pnpTimerTimer(form.pnpTimer);
    const QStringList lines = memoLines(form.pnpMemo);
    // The 301 ticks produce 602 error lines, more than the memo keeps. The note takes the last of
    // the 500 places and leaves 499 for the error lines. That number is odd, so the oldest line
    // kept is the second of its pair.
    ASSERT_EQ(lines.size(), 500);
    EXPECT_EQ(lines[0], "GetDevices returned 00000003");
    EXPECT_TRUE(lines[497].startsWith("Error: ")) << lines[497].toStdString();
    EXPECT_EQ(lines[498], "GetDevices returned 00000003");
    EXPECT_EQ(lines[499], "the last tick");
}

TEST_F(WindowTest, ABoardPluggedInLaterReplacesTheErrorLines) {
    TMainForm& form = createdWindow();
    form.pnpTimerTimer(form.pnpTimer);
    ASSERT_EQ(memoLines(form.pnpMemo).size(), 2);
    bus.plug(boardWith(0, 12));
    form.pnpTimerTimer(form.pnpTimer);
    // The DIO count is in hexadecimal, 12 as 0C, and the counter blocks are left out of the line
    // when there are none.
    EXPECT_EQ(memoLines(form.pnpMemo),
              QStringList({"[0ABC] BOARD-A [1234]", "Trevalon detected", "0C DIO Bytes"}));
    // No counter blocks: usable, but the caption keeps its grey.
    EXPECT_TRUE(form.counterPanel->ctrPanel->isEnabled());
    EXPECT_EQ(form.counterPanel->ctrPanel->palette().color(QPalette::WindowText), grey);
    EXPECT_EQ(form.pnpTimer->Tag, 0);
}

TEST_F(WindowTest, IncompatibleFirmwareKeepsDetectingAndLeavesTheCounterToolsAlone) {
    auto model = bus.plug(boardWith(1, 0));
    TMainForm& form = createdWindow();
    form.pnpTimerTimer(form.pnpTimer);
    ASSERT_TRUE(form.counterPanel->ctrPanel->isEnabled());

    model->setIdentity({0x02, 0x00, 0x01});
    // A result other than 0 makes detection pending again. Without it the next tick would be idle
    // and the new identity would go unnoticed.
    form.ShowResult(31);
    form.pnpTimerTimer(form.pnpTimer);
    EXPECT_EQ(
        memoLines(form.pnpMemo),
        QStringList({"[0ABC] BOARD-A [1234]", "incompatible firmware detected /@8000 = 02 00 01/",
                     "do not use most of this program or you'll experience lockups and "
                     "other errors."}));
    EXPECT_EQ(form.pnpTimer->Tag, 1);
    // The panel was enabled by the first, successful detection, and an incompatible identity does
    // not take that back.
    EXPECT_TRUE(form.counterPanel->ctrPanel->isEnabled());
    EXPECT_EQ(form.counterPanel->ctrPanel->palette().color(QPalette::WindowText),
              form.palette().color(QPalette::WindowText));
}

TEST_F(WindowTest, AFailedCallReportedThroughTheResultLineRunsTheDetectionAgain) {
    auto model = bus.plug(boardWith(1, 0));
    TMainForm& form = createdWindow();
    form.pnpTimerTimer(form.pnpTimer);
    ASSERT_EQ(form.pnpTimer->Tag, 0);

    // Idle: a tick changes nothing, even when the board does.
    model->setEepromByte(3, 0x99);
    form.pnpTimerTimer(form.pnpTimer);
    EXPECT_EQ(memoLines(form.pnpMemo).value(0), "[0ABC] BOARD-A [1234]");

    form.ShowResult(31);
    form.pnpTimerTimer(form.pnpTimer);
    // Byte 3 is the low half of the number, so changing it to 0x99 turns 1234 into 1299.
    EXPECT_EQ(memoLines(form.pnpMemo).value(0), "[0ABC] BOARD-A [1299]");
    EXPECT_EQ(form.pnpTimer->Tag, 0);

    // A success ends a pending detection.
    model->setEepromByte(3, 0x11);
    // The failure asks for a detection and the success after it withdraws the request. The memo
    // therefore keeps 1299, although a new read would give 1211.
    form.ShowResult(31);
    form.ShowResult(0);
    form.pnpTimerTimer(form.pnpTimer);
    EXPECT_EQ(memoLines(form.pnpMemo).value(0), "[0ABC] BOARD-A [1299]");
}

TEST_F(WindowTest, FailingIdentityAndEepromReadsShowAsZeros) {
    bus.plug(boardWith(0, 0));
    // The two reads go wrong in different ways, one with an error and the other with a reply cut
    // to no bytes. Both must end up as zeros in the memo.
    bus.failRequest(device::vendor::IdentityRequest, 31);
    bus.capReply(device::vendor::EepromRequest, 0);
    TMainForm& form = createdWindow();
    form.pnpTimerTimer(form.pnpTimer);
    EXPECT_EQ(
        memoLines(form.pnpMemo),
        QStringList({"[0ABC] BOARD-A [0000]", "incompatible firmware detected /@8000 = 00 00 00/",
                     "do not use most of this program or you'll experience lockups and "
                     "other errors."}));
    // No earlier detection succeeded in this window, so the panel is still disabled.
    EXPECT_FALSE(form.counterPanel->ctrPanel->isEnabled());
}

TEST_F(WindowTest, ABoardUnpluggedAndPluggedBackIsFoundAgain) {
    auto model = bus.plug(boardWith(1, 3));
    TMainForm& form = createdWindow();
    form.pnpTimerTimer(form.pnpTimer);
    ASSERT_EQ(memoLines(form.pnpMemo).value(1), "Trevalon detected");

    bus.unplug(model);
    std::array<std::uint8_t, 1> byte{};
    std::uint32_t length = 1;
    // Unplugging alone does not wake an idle detection. A device call has to fail first, and its
    // result has to reach ShowResult.
    form.ShowResult(form.EEPROMRead(0, length, byte));
    form.pnpTimerTimer(form.pnpTimer);
    EXPECT_EQ(memoLines(form.pnpMemo),
              QStringList({"Error: 1167 on trying to use diOnly", "GetDevices returned 00000000"}));

    bus.plug(model);
    // No request is needed this time, because the failed detection before left Tag at 1.
    form.pnpTimerTimer(form.pnpTimer);
    EXPECT_EQ(memoLines(form.pnpMemo).value(1), "Trevalon detected");
    EXPECT_EQ(form.pnpTimer->Tag, 0);
}

// An incompatible board leaves the detection pending. When the bus changes, with no other
// device call in between, the very next tick must see the bus as it is now: a board that
// is gone is not reported with identity 00 00 00, and a second board makes diOnly fail.
TEST_F(WindowTest, WhileDetectionIsPendingTheNextTickSeesTheBusAsItIsNow) {
    const QStringList incompatible = {
        "[0ABC] BOARD-A [1234]", "incompatible firmware detected /@8000 = 02 00 01/",
        "do not use most of this program or you'll experience lockups and other errors."};
    const QString busy =
        "Error: " + QString::number(device::result::Busy) + " on trying to use diOnly";
    // The two changes treat the old lines differently: with no board left they are replaced, while
    // a second board adds its error lines below them.
    const struct {
        const char* change;
        bool unplugTheBoard;
        QStringList memo;
    } cases[] = {
        {"the board is unplugged",
         true,
         {"Error: 1167 on trying to use diOnly", "GetDevices returned 00000000"}},
        {"a second board is plugged", false,
         incompatible + QStringList{busy, "GetDevices returned 00000003"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case gets its own bus, library and window, so that neither memo lines nor a pending
        // detection carry over. The window is declared last and thus destroyed first, before the
        // library and the bus it works on.
        device::sim::SimulatedBus caseBus;
        device::TransportDeviceLibrary caseLibrary(caseBus);
        RecordingMessageBoxes caseBoxes;
        TMainForm form(caseLibrary, shell::SettingsLocation{settingsDir.filePath("settings")},
                       caseBoxes);
        auto model = caseBus.plug(boardWith(1, 0));
        model->setIdentity({0x02, 0x00, 0x01});
        form.pnpTimerTimer(form.pnpTimer);
        ASSERT_EQ(memoLines(form.pnpMemo), incompatible);
        // Confirms that detection is pending, since the tick after the bus change would otherwise
        // do nothing.
        ASSERT_EQ(form.pnpTimer->Tag, 1);

        if (c.unplugTheBoard)
            caseBus.unplug(model);
        else
            caseBus.plug(boardWith(0, 4));
        form.pnpTimerTimer(form.pnpTimer);
        EXPECT_EQ(memoLines(form.pnpMemo), c.memo);
        EXPECT_EQ(form.pnpTimer->Tag, 1);
    }
}

// The detection timer rests while there is nothing to detect, and a request wakes it: the
// detection then runs within one tick, however often the request is repeated meanwhile.
TEST_F(WindowTest, TheDetectionTimerRestsWhileIdleAndARequestWakesIt) {
    auto model = bus.plug(boardWith(1, 3));
    TMainForm& form = createdWindow();
    ASSERT_EVENTUALLY_EQ(memoLines(form.pnpMemo).value(1), QString("Trevalon detected"), 3000);
    // Success alone is not enough here: the timer must also stop, which is waited for separately
    // because the memo may be filled before that.
    ASSERT_EVENTUALLY(!form.pnpTimer->isActive(), 3000);
    form.ShowResult(0);
    EXPECT_FALSE(form.pnpTimer->isActive()) << "a success requests nothing";

    bus.unplug(model);
    const QStringList noBoard{"Error: 1167 on trying to use diOnly",
                              "GetDevices returned 00000000"};
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    // Were each request to restart the timer, none would ever be served.
    while (memoLines(form.pnpMemo) != noBoard && sinceRequest.elapsed() < 5000) {
        form.ShowResult(1167); // as a monitor failing at every tick
        // Waiting this way processes events, so the timer can fire in between. At an interval of
        // 500 ms about 25 requests fall into one tick, and a restart at each would put the tick
        // off again and again.
        QTest::qWait(20);
    }
    EXPECT_EQ(memoLines(form.pnpMemo), noBoard) << "requests made every 20 ms are served";
    EXPECT_TRUE(form.pnpTimer->isActive()) << "the detection goes on while it fails";
    EXPECT_EQ(form.pnpTimer->interval(), 500);
}
