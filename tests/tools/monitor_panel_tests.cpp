/*
 * Checks the monitor panel tick by tick against a recording library that answers reads with
 * prepared bytes and keeps the calls. A test sets the board's counts in context.runtime and the
 * replies in context.recorder, clicks the boxes and calls tick(); then it compares the labels, the
 * calls, the reported results and, for recordings, the VCD file. The second fixture shows the
 * window and compares screen pixels with a freshly drawn label, to check when the labels repaint.
 * Counts must be set before the tick that is to use them, as tests change them between ticks and
 * expect the next one to follow.
 */
#include "EventualChecks.h"
#include "PanelFixture.h"

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"
#include "tools/MonitorHistory.h"
#include "tools/MonitorPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <functional>
#include <sstream>

namespace vendor = device::vendor;
using Bytes = std::vector<std::uint8_t>;

namespace {

class MonitorPanelTest : public PanelTest {
protected:
    MonitorPanelTest() { timer.setInterval(1); }

    // Calls the timer's handler directly, so a test decides when a tick happens and needs no event
    // loop. The argument is also the one way the panel learns of the timer.
    void tick() { panel.daqTimerTimer(&timer); }
    // What the engineer reads: the label's lines.
    static QStringList lines(const QLabel* label) { return label->text().split('\n'); }
    // The DIO box comes first because the two options are disabled until it is checked, and
    // click() does nothing on a disabled button. Every click toggles, so this expects a panel with
    // all three boxes unchecked.
    void enableDio(bool latched, bool debounced) {
        panel.dioCB->click();
        if (latched)
            panel.ltchCB->click();
        if (debounced)
            panel.debCB->click();
    }
    std::vector<RecordingLibrary::Call> dioReads() const {
        std::vector<RecordingLibrary::Call> found;
        for (const auto& call : context.recorder.calls)
            if (call.function == "DIO_ReadAll" || call.function == "GenericVendorRead")
                found.push_back(call);
        return found;
    }

    QTimer timer;
    tools::MonitorPanel panel{context, &client, &client};
};

} // namespace

TEST_F(MonitorPanelTest, StartsWithBothMonitorsOffAndTheirOptionsGreyed) {
    for (QCheckBox* box : {panel.dioCB, panel.ltchCB, panel.debCB, panel.ctrCB})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_FALSE(panel.ltchCB->isEnabled());
    EXPECT_FALSE(panel.debCB->isEnabled());
    EXPECT_TRUE(panel.dioCB->isEnabled());
    EXPECT_EQ(panel.dioBox->title(), "DIO_ReadAll() ");
    EXPECT_EQ(panel.ctrBox->title(), "CTR_8254ReadAll(I)");
}

TEST_F(MonitorPanelTest, DioBoxEnablesItsOptionsAndKeepsTheirCheckStates) {
    panel.dioCB->click();
    EXPECT_TRUE(panel.ltchCB->isEnabled());
    EXPECT_TRUE(panel.debCB->isEnabled());
    panel.ltchCB->click();

    panel.dioCB->click();
    EXPECT_FALSE(panel.ltchCB->isEnabled());
    EXPECT_FALSE(panel.debCB->isEnabled());
    EXPECT_TRUE(panel.ltchCB->isChecked()) << "greyed, not unchecked";
    EXPECT_FALSE(panel.debCB->isChecked());
}

TEST_F(MonitorPanelTest, RawLineShowsTheDescribedBytesHighestFirst) {
    // The raw line follows DIOBytes, not DIOByteCount: two of the three prepared bytes are shown,
    // byte 1 (34) before byte 0 (12), and 56 is left out.
    context.runtime.PNPStruct.DIOBytes = 2;
    context.runtime.DIOByteCount = 4;
    context.recorder.dioBytes = {0x12, 0x34, 0x56};
    enableDio(false, false);
    tick();
    EXPECT_EQ(panel.dioLabel->text(), "34 12  Raw  ");
    EXPECT_TRUE(context.results.empty()) << "DIO reads are not reported";
}

TEST_F(MonitorPanelTest, AllFiveDioLinesInOrderAndTheReadsTheyTake) {
    context.runtime.DIOByteCount = 3;
    context.recorder.dioBytes = {0xAA, 0xBB, 0xCC};
    // One reply carries three groups of DIOByteCount bytes, in the order L Raw, L Low, L Hi. Each
    // is turned round by itself, so 01 02 03 reads 03 02 01.
    context.recorder.reply(vendor::LatchedInputsRequest,
                           {0x01, 0x02, 0x03, 0x10, 0x20, 0x30, 0xA1, 0xA2, 0xA3});
    context.recorder.reply(vendor::DebouncedInputsRequest, {0x5A, 0xC3, 0x0F});
    enableDio(true, true);
    tick();

    // No descriptor read yet: DIOBytes is 0 and the raw line is its label alone, while the
    // latched and debounced lines already show DIOByteCount bytes.
    EXPECT_EQ(lines(panel.dioLabel), (QStringList{" Raw  ", "03 02 01  L Raw", "30 20 10  L Low",
                                                  "A3 A2 A1  L Hi ", "0F C3 5A  DEB  "}));
    const auto reads = dioReads();
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].function, "DIO_ReadAll");
    EXPECT_EQ(reads[1].request, vendor::LatchedInputsRequest);
    EXPECT_EQ(reads[1].length, 9u) << "3 x DIOByteCount";
    EXPECT_EQ(reads[2].request, vendor::DebouncedInputsRequest);
    EXPECT_EQ(reads[2].length, 3u);
    for (const auto& read : {reads[1], reads[2]}) {
        EXPECT_EQ(read.value, 0);
        EXPECT_EQ(read.index, 0);
    }
    EXPECT_TRUE(context.results.empty());
}

TEST_F(MonitorPanelTest, FailedOrShortDioReadsShowZerosNotTheBytesOfAnotherRead) {
    context.runtime.PNPStruct.DIOBytes = 2;
    context.runtime.DIOByteCount = 2;
    context.recorder.dioBytes = {0x12, 0x34};
    // The byte that did arrive is kept as byte 0 of the first group, giving 00 77; the remaining
    // five show as zeros.
    context.recorder.reply(vendor::LatchedInputsRequest, {0x77}); // 1 of 6 bytes
    context.recorder.fail(vendor::DebouncedInputsRequest, device::result::GeneralFailure);
    enableDio(true, true);
    tick();
    EXPECT_EQ(lines(panel.dioLabel), (QStringList{"34 12  Raw  ", "00 77  L Raw", "00 00  L Low",
                                                  "00 00  L Hi ", "00 00  DEB  "}));
    EXPECT_TRUE(context.results.empty()) << "not even a failure is reported";
}

// The label shows zeros for a read that failed, but the ring and a recording keep the group as
// not read: the timeline draws it as such, the VCD holds x.
TEST_F(MonitorPanelTest, AFailedReadIsKeptAsNotReadInTheRingAndTheRecording) {
    using config::groupBit, config::SampleGroup;
    context.runtime.PNPStruct.DIOBytes = 1;
    context.runtime.DIOByteCount = 1;
    context.runtime.CounterBlockCount = 1;
    context.recorder.dioBytes = {0x0F};
    context.recorder.reply(vendor::LatchedInputsRequest, {0x01, 0x02, 0x03});
    context.recorder.reply(vendor::DebouncedInputsRequest, {0x5A});
    context.recorder.counterReadings = {1, 2, 3};
    QTemporaryDir folder;
    const QString file = folder.filePath("failed");
    // Takes the place of the file dialog, which would block the test. The lambda holds file by
    // reference, so file must live as long as it can be called.
    panel.history->setFileChooser([&](QWidget*) { return file; });
    enableDio(true, true);
    panel.ctrCB->click();
    panel.history->recordAction->trigger();
    ASSERT_TRUE(panel.history->isRecording());
    tick(); // everything read

    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::uint8_t notRead;
    };
    // Each case breaks one read and names the groups that must then be missing. Their order is the
    // order of the ticks, which the list of x counts at the end relies on.
    const Case cases[] = {
        {"DIO_ReadAll fails",
         [&] { context.recorder.failFunction("DIO_ReadAll", device::result::GeneralFailure); },
         groupBit(SampleGroup::Raw)},
        {"the latched reply is short",
         [&] { context.recorder.reply(vendor::LatchedInputsRequest, {0x01}); },
         config::LatchedGroups},
        {"the debounced read fails",
         [&] { context.recorder.fail(vendor::DebouncedInputsRequest, device::result::Timeout); },
         groupBit(SampleGroup::Debounced)},
        {"the counter read fails",
         [&] {
             context.recorder.failFunction("CTR_8254ReadAll", device::result::DeviceNotConnected);
         },
         groupBit(SampleGroup::Counters)},
    };
    const config::MonitorSamples& ring = panel.history->samples();
    // The newest sample is at endSequence() - 1. 0x3F has six bits set, one for each group: raw,
    // the three latched ones, debounced and counters.
    EXPECT_EQ(ring.groupsRead(ring.endSequence() - 1), 0x3F);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        tick();
        EXPECT_EQ(ring.groupsRead(ring.endSequence() - 1), 0x3F & ~c.notRead);
        // A new recorder drops the failure and the short reply, so the next case starts with all
        // reads working. The following tick therefore brings this group's values back while
        // another group fails.
        context.recorder = RecordingLibrary{};
        context.recorder.dioBytes = {0x0F};
        context.recorder.reply(vendor::LatchedInputsRequest, {0x01, 0x02, 0x03});
        context.recorder.reply(vendor::DebouncedInputsRequest, {0x5A});
        context.recorder.counterReadings = {1, 2, 3};
    }
    EXPECT_EQ(lines(panel.dioLabel).size(), 5) << "the labels still show every line";
    panel.history->stopRecordingAction->trigger();

    std::ifstream in((file + ".vcd").toStdString());
    const std::string vcd(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(vcd.empty()) << "the dialog's name without an extension gets .vcd";
    // Each failure turns exactly its group's bits to x at its tick: raw0 has 8 bits, the
    // latched groups 24, debounced0 8, the counters 48.
    std::vector<std::size_t> unknownPerTick;
    // Leaves out the declarations, whose lines are not value changes. In the body a line starting
    // with # is a new time, and one starting with x sets one bit to unknown.
    std::istringstream body(vcd.substr(vcd.find("$enddefinitions")));
    for (std::string line; std::getline(body, line);) {
        if (line[0] == '#')
            unknownPerTick.push_back(0);
        else if (line[0] == 'x' && !unknownPerTick.empty())
            ++unknownPerTick.back();
    }
    ASSERT_GE(unknownPerTick.size(), 5u);
    // Entry 0 is the tick where everything was read, so the four failures are entries 1 to 4. The
    // dump holds changes, so a group that recovers in the same tick adds known values and no x.
    EXPECT_EQ(std::vector<std::size_t>(unknownPerTick.begin() + 1, unknownPerTick.begin() + 5),
              (std::vector<std::size_t>{8, 24, 8, 48}))
        << "x where a read failed, nothing unknown where it was read";
}

TEST_F(MonitorPanelTest, ARecordingEndsWhenTheBoardsLayoutChangesAndSaysSo) {
    context.runtime.PNPStruct.DIOBytes = 1;
    context.runtime.CounterBlockCount = 1;
    QTemporaryDir folder;
    const QString file = folder.filePath("run.vcd");
    panel.history->setFileChooser([&](QWidget*) { return file; });
    panel.ctrCB->click();
    panel.history->recordAction->trigger();
    tick();
    EXPECT_EQ(panel.recordingLabel->text(), "Recording to run.vcd");
    EXPECT_FALSE(panel.recordingLabel->isHidden());

    context.runtime.CounterBlockCount = 2; // "Read PNP+DEF" or a detection found another board
    // This tick finds two blocks where the file's header declares one, so the recording ends
    // itself; block1_ must not appear in the file at all.
    tick();
    EXPECT_FALSE(panel.history->isRecording());
    const QString ended = "Recording to run.vcd ended: the board's layout changed";
    EXPECT_EQ(context.log.lastLine(), ended);
    EXPECT_EQ(panel.recordingLabel->text(), ended);
    EXPECT_TRUE(context.errors.isEmpty()) << "no box from a timer tick";

    std::ifstream in(file.toStdString());
    const std::string vcd(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(vcd.find("block0_ctr2[0]"), std::string::npos);
    EXPECT_EQ(vcd.find("block1_"), std::string::npos) << "never goes on under the old header";
    EXPECT_EQ(vcd.back(), '\n') << "the file is ended, what it holds kept";

    // The engineer stopping it is no news for the log.
    panel.history->recordAction->trigger();
    tick();
    const int lines = context.log.count();
    panel.history->stopRecordingAction->trigger();
    EXPECT_EQ(context.log.count(), lines);
    EXPECT_TRUE(panel.recordingLabel->isHidden());

    // Stopped before any tick: still a dump with its header and its end.
    panel.history->recordAction->trigger();
    panel.history->stopRecordingAction->trigger();
    std::ifstream empty(file.toStdString());
    const std::string header(std::istreambuf_iterator<char>(empty), {});
    EXPECT_EQ(header.rfind("$date\n", 0), 0u);
    EXPECT_NE(header.find("$enddefinitions $end\n#0\n"), std::string::npos) << header;
}

TEST_F(MonitorPanelTest, CounterTableHasOneLinePerBlockAndEveryReadIsReported) {
    struct Case {
        std::uint32_t blocks;
        QStringList lines;
    };
    const QString header = "        ctr0 ctr1 ctr2";
    context.recorder.counterReadings = {0x1234, 0, 0xFFFF, 1, 2, 3};
    panel.ctrCB->click();
    // The block count goes 2, 0, 1, so a shrinking table shows whether old lines linger. Each list
    // ends with an empty string because the last line, too, ends with a line break.
    for (const Case& c :
         {Case{2, {header, "block 0: 1234 0000 FFFF ", "block 1: 0001 0002 0003 ", ""}},
          Case{0, {header, ""}}, Case{1, {header, "block 0: 1234 0000 FFFF ", ""}}}) {
        SCOPED_TRACE(c.blocks);
        context.runtime.CounterBlockCount = c.blocks;
        context.recorder.calls.clear();
        context.results.clear();
        tick();
        EXPECT_EQ(lines(panel.ctrLabel), c.lines);
        ASSERT_EQ(context.recorder.calls.size(), 1u);
        EXPECT_EQ(context.recorder.calls[0].function, "CTR_8254ReadAll");
        // Three counters per block: 6, 0 and 3 readings. Even with no blocks the call is made and
        // its result reported.
        EXPECT_EQ(context.recorder.calls[0].length, 3 * c.blocks);
        EXPECT_EQ(context.results, (std::vector<std::uint32_t>{0}));
    }
    EXPECT_EQ(panel.dioLabel->text(), "") << "the DIO side was not enabled";
}

TEST_F(MonitorPanelTest, AFailedCounterReadIsShownAndTheTableComesFromZeros) {
    context.runtime.CounterBlockCount = 1;
    context.recorder.counterReadings = {0x1111, 0x2222, 0x3333};
    context.recorder.failFunction("CTR_8254ReadAll", device::result::DeviceNotConnected);
    panel.ctrCB->click();
    tick();
    EXPECT_EQ(context.results, (std::vector<std::uint32_t>{device::result::DeviceNotConnected}));
    // The recording library zeroes the readings first, then writes what it has, as the
    // device library may; the panel shows whatever is in the buffer.
    EXPECT_EQ(lines(panel.ctrLabel)[1], "block 0: 1111 2222 3333 ");

    // The failure stays set, but now nothing is written into the buffer. The zeros show that the
    // 1111 2222 3333 of the tick before are not carried over.
    context.recorder.counterReadings.clear();
    tick();
    EXPECT_EQ(lines(panel.ctrLabel)[1], "block 0: 0000 0000 0000 ");
}

// Counts beyond the 81 DIO bytes, the 27 bytes per latched group and the 5 counter blocks
// that a fixed buffer would hold: the buffers are sized to the counts, so every byte asked
// for is read and shown and nothing is written past a buffer (run under the sanitizers).
TEST_F(MonitorPanelTest, CountsBeyondTheUsualBuffersAreReadAndShownInFull) {
    // Twice as many raw bytes as DIOByteCount, so a buffer sized by the wrong count would show.
    // The latched reply is 3 x 100 bytes and the counters are 7 x 3 readings.
    context.runtime.PNPStruct.DIOBytes = 200;
    context.runtime.DIOByteCount = 100;
    context.runtime.CounterBlockCount = 7;
    context.recorder.dioBytes = Bytes(200, 0x11);
    context.recorder.reply(vendor::LatchedInputsRequest, Bytes(300, 0x22));
    context.recorder.reply(vendor::DebouncedInputsRequest, Bytes(100, 0x33));
    context.recorder.counterReadings = std::vector<std::uint16_t>(21, 0xBEEF);
    enableDio(true, true);
    panel.ctrCB->click();
    tick();

    const auto reads = dioReads();
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_GE(reads[0].length, 200u) << "room for every DIO byte";
    EXPECT_EQ(reads[1].length, 300u);
    EXPECT_EQ(reads[2].length, 100u);
    const QStringList dio = lines(panel.dioLabel);
    ASSERT_EQ(dio.size(), 5);
    EXPECT_EQ(dio[0], QString("11 ").repeated(200) + " Raw  ");
    EXPECT_EQ(dio[1], QString("22 ").repeated(100) + " L Raw");
    EXPECT_EQ(dio[4], QString("33 ").repeated(100) + " DEB  ");

    EXPECT_EQ(context.recorder.callsOf("CTR_8254ReadAll").at(0).length, 21u);
    const QStringList table = lines(panel.ctrLabel);
    ASSERT_EQ(table.size(), 9); // header, 7 blocks, the empty line after the last CR
    EXPECT_EQ(table[7], "block 6: BEEF BEEF BEEF ");
}

TEST_F(MonitorPanelTest, CountsNoTransferCanCarryAreCutToOneTransfer) {
    // Three times this count does not fit in 32 bits, so a plain 32-bit product would wrap; the
    // same holds for the three readings per counter block.
    context.runtime.DIOByteCount = 0xFFFFFFFF;
    context.runtime.CounterBlockCount = 0xFFFFFFFF;
    enableDio(true, false);
    panel.ctrCB->click();
    tick();
    const auto reads = dioReads();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_LE(reads[1].length, 0xFFFFu);
    // The cut keeps a multiple of three, so that the three latched groups stay equally long;
    // 0xFFFF itself is 3 x 21845.
    EXPECT_EQ(reads[1].length % 3, 0u);
    // This length counts 16-bit readings, not bytes, hence the factor of 2: at most 32767 readings
    // fit.
    EXPECT_LE(context.recorder.callsOf("CTR_8254ReadAll").at(0).length * 2, 0xFFFFu);
}

TEST_F(MonitorPanelTest, AnIdleTickPausesTheTimerAndEitherEnabledBoxRestartsIt) {
    timer.start();
    // This tick with both monitors off does two things: it stops the timer, and it hands the panel
    // the timer that the clicks below restart.
    tick();
    EXPECT_FALSE(timer.isActive()) << "nothing to do";
    EXPECT_TRUE(context.recorder.calls.empty());

    for (QCheckBox* enabled : {panel.dioCB, panel.ctrCB}) {
        SCOPED_TRACE(enabled->objectName().toStdString());
        enabled->click();
        EXPECT_TRUE(timer.isActive());
        tick();
        EXPECT_TRUE(timer.isActive()) << "a monitor is on";
        enabled->click();
        EXPECT_TRUE(timer.isActive()) << "stops at its next tick";
        tick();
        EXPECT_FALSE(timer.isActive());
    }
}

TEST_F(MonitorPanelTest, LabelsKeepTheirTextWhenTheMonitorsAreTurnedOff) {
    context.runtime.PNPStruct.DIOBytes = 1;
    context.runtime.CounterBlockCount = 1;
    context.recorder.dioBytes = {0x5A};
    context.recorder.counterReadings = {1, 2, 3};
    enableDio(false, false);
    panel.ctrCB->click();
    tick();
    const QString dio = panel.dioLabel->text(), counters = panel.ctrLabel->text();
    panel.dioCB->click();
    panel.ctrCB->click();
    context.recorder.dioBytes = {0xA5};
    tick();
    EXPECT_EQ(panel.dioLabel->text(), dio);
    EXPECT_EQ(panel.ctrLabel->text(), counters);
}

namespace {

// The panel on the screen, its monitors ticked every millisecond with new values each time.
class ShownMonitorPanelTest : public MonitorPanelTest {
protected:
    // The window has to be shown because a hidden widget gets no paint events. The counts give
    // each tick a raw line of two bytes and one counter block.
    ShownMonitorPanelTest() {
        context.runtime.PNPStruct.DIOBytes = 2;
        context.runtime.CounterBlockCount = 1;
        client.show();
    }

    // value goes on from one call to the next and wraps at 65536, so each tick differs from the
    // one before. With 0x0102 the raw line reads 01 02 and the counters 0102 0103 0104. The
    // one-millisecond wait runs the event loop, which delivers the paint events.
    void tickWithNewValues(int milliseconds) {
        QElapsedTimer ticking;
        ticking.start();
        while (ticking.elapsed() < milliseconds) {
            ++value;
            context.recorder.dioBytes = {std::uint8_t(value), std::uint8_t(value >> 8)};
            context.recorder.counterReadings = {value, std::uint16_t(value + 1),
                                                std::uint16_t(value + 2)};
            tick();
            QTest::qWait(1);
        }
    }

    // What the screen shows of the label.
    static QImage onScreen(const QLabel* label) {
        // Copies the pixels from the screen, while QWidget::grab() would draw the label anew and
        // hide a stale one. The label's corner is mapped to the window because the area is given
        // in window coordinates.
        const QWidget* window = label->window();
        const QPoint at = label->mapTo(window, QPoint(0, 0));
        return window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), label->width(), label->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // What a label like it draws for its text now.
    static QImage drawnAfresh(const QLabel* label) {
        // Takes over what affects the drawing from the label, including its size. Both images are
        // turned into RGB32 so that comparing them compares pixels and not formats.
        QLabel fresh;
        fresh.setFont(label->font());
        fresh.setPalette(label->palette());
        fresh.setAutoFillBackground(label->autoFillBackground());
        fresh.setAlignment(label->alignment());
        fresh.setTextFormat(label->textFormat());
        fresh.resize(label->size());
        fresh.setText(label->text());
        return fresh.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    static bool showsItsText(const QLabel* label) { return onScreen(label) == drawnAfresh(label); }

    std::uint16_t value = 0;
};

// Counts the paint events sent to one widget. Returning false passes each event on, so the widget
// still paints.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// The texts change on every tick, a thousand times a second: the labels repaint at most once
// a frame, and whatever text a label was last given reaches the screen, whether the other
// label goes on changing or both stop.
TEST_F(ShownMonitorPanelTest, LabelsRepaintAtMostOnceAFrameAndTheScreenKeepsNoOldText) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&client));
    enableDio(false, false);
    panel.ctrCB->click();
    PaintCounter dioPaints(panel.dioLabel), counterPaints(panel.ctrLabel);
    QElapsedTimer running;
    running.start();
    tickWithNewValues(300);
    // The measured time counts, not the 300 ms asked for, since a wait can run longer. For exactly
    // 300 ms the limit is 300 * 60 / 1000 + 2 = 20 paints, against up to 300 texts.
    const qint64 elapsed = running.elapsed();
    for (const PaintCounter* painted : {&dioPaints, &counterPaints}) {
        EXPECT_GE(painted->paints, 3) << "painted while it changes";
        EXPECT_LE(painted->paints, elapsed * 60 / 1000 + 2) << elapsed << " ms";
    }

    panel.dioCB->click();
    const QString lastDio = panel.dioLabel->text();
    tickWithNewValues(100);
    EXPECT_EQ(panel.dioLabel->text(), lastDio);
    EXPECT_NE(lastDio, "") << "the DIO monitor ran";
    ASSERT_EVENTUALLY(showsItsText(panel.dioLabel), 1000);

    panel.ctrCB->click();
    ASSERT_EVENTUALLY(showsItsText(panel.ctrLabel), 1000);
    EXPECT_TRUE(showsItsText(panel.dioLabel));
}

TEST_F(ShownMonitorPanelTest, AChangeAfterAQuietFrameIsOnTheScreenAtOnce) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&client));
    panel.ctrCB->click();
    tickWithNewValues(50);
    // Long enough for several frames at 60 a second, so no text is waiting and the last paint lies
    // well back.
    QTest::qWait(100);
    ASSERT_TRUE(showsItsText(panel.ctrLabel));

    const QString before = panel.ctrLabel->text();
    context.recorder.counterReadings = {0xABCD, 0, 0};
    tick();
    ASSERT_NE(panel.ctrLabel->text(), before);
    // One pass over the pending events and no wait: a text held back for a later frame would still
    // be missing from the screen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsItsText(panel.ctrLabel)) << "painted at the event loop's next pass";
}

// A new text asks the box for no new layout (a second pass of the event loop on every tick),
// and the labels still stretch with their box when the window is made larger.
TEST_F(ShownMonitorPanelTest, LabelsAskForNoLayoutYetStretchWithTheirBox) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&client));
    // Counts layout requests without consuming them. Qt sends a child's request to its parent
    // widget, so the filters sit on the boxes and not on the labels.
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } dioBoxAsked, ctrBoxAsked;
    panel.dioBox->installEventFilter(&dioBoxAsked);
    panel.ctrBox->installEventFilter(&ctrBoxAsked);
    enableDio(false, false);
    panel.ctrCB->click();
    QCoreApplication::processEvents();
    dioBoxAsked.count = ctrBoxAsked.count = 0;
    tickWithNewValues(20);
    EXPECT_EQ(dioBoxAsked.count, 0);
    EXPECT_EQ(ctrBoxAsked.count, 0);

    const QSize dio = panel.dioLabel->size(), counters = panel.ctrLabel->size();
    client.resize(client.width() + 40, client.height() + 30);
    EXPECT_EQ(panel.dioLabel->size(), dio + QSize(40, 0)) << "its box stretches to the right";
    EXPECT_EQ(panel.ctrLabel->size(), counters) << "its box is anchored left and top only";
}

// A repaint of the box while a newer text waits for its frame leaves the label as last
// painted, never blank, until the newer text is painted.
TEST_F(ShownMonitorPanelTest, ABoxRepaintedWhileATextWaitsLeavesTheLabelAsLastPainted) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&client));
    panel.ctrCB->click();
    tickWithNewValues(50);
    QTest::qWait(100);
    context.recorder.counterReadings = {0x1111, 0, 0};
    tick();
    QCoreApplication::processEvents();
    // Taken while the text is still 1111; drawnAfresh() draws the text of the moment, so calling
    // it later would give 2222.
    const QImage painted = drawnAfresh(panel.ctrLabel);
    ASSERT_EQ(onScreen(panel.ctrLabel), painted);

    context.recorder.counterReadings = {0x2222, 0, 0};
    // Comes right after a paint, so this text may have to wait for the next frame while the box's
    // update() is carried out.
    tick();
    panel.ctrBox->update();
    QCoreApplication::processEvents();
    const QImage shown = onScreen(panel.ctrLabel);
    // Both outcomes are allowed because the frame may have come round by now; a blank or
    // half-drawn label matches neither.
    EXPECT_TRUE(shown == painted || shown == drawnAfresh(panel.ctrLabel));
    ASSERT_EVENTUALLY(showsItsText(panel.ctrLabel), 1000);
}
