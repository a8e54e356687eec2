/*
 * Drives the monitor panel's history actions and the timeline window with clicks, mouse moves,
 * wheel notches and keys, and checks lane texts, view times, paints and pixels. One fixture ticks
 * a panel by hand and reads back the VCD file it records. The other fills a sample store with a
 * known sequence for a window built on that store. A sample is added, given the groups that were
 * read and then kept; the view takes it up at its next frame or on refresh(). Tests that need a
 * fixed view pause the window, because a running one moves with the newest sample.
 */
#include "EventualChecks.h"
#include "PanelFixture.h"

#include "tools/MonitorHistory.h"
#include "tools/MonitorPanel.h"
#include "tools/TimelineWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <filesystem>
#include <fstream>
#include <set>

using config::SampleGroup;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Keeps the order in which the actions were added, so comparing the list also checks the order of
// the menu entries.
QStringList actionTexts(const QWidget* owner) {
    QStringList texts;
    for (const QAction* action : owner->actions())
        texts << action->text();
    return texts;
}

// Reads to the end of the stream, line breaks included; a file that cannot be opened gives an
// empty string.
std::string readFile(const QString& path) {
    std::ifstream in(path.toStdString());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Steps a panel tick by tick: tick() calls the timer handler itself, so no test on this fixture
// waits for a timer.
class TimelineMenuTest : public PanelTest {
protected:
    TimelineMenuTest() {
        // One DIO byte and one counter block, to go with the single byte and the three counter
        // readings the recording test supplies.
        context.runtime.PNPStruct.DIOBytes = 1;
        context.runtime.DIOByteCount = 1;
        context.runtime.CounterBlockCount = 1;
        // The chooser reads chosenFile when it is called, so a test may change the path after the
        // fixture is built; an empty path acts as a cancelled dialog.
        history().setFileChooser([this](QWidget*) { return chosenFile; });
    }
    tools::MonitorHistory& history() { return *panel.history; }
    void tick() { panel.daqTimerTimer(&timer); }

    QTimer timer;
    tools::MonitorPanel panel{context, &client, &client};
    // Declared before chosenFile, whose initializer asks it for a path. The folder is removed with
    // the fixture, recordings included.
    QTemporaryDir folder;
    QString chosenFile = folder.filePath("monitor.vcd");
};

} // namespace

TEST_F(TimelineMenuTest, BothMonitorBoxesOfferTheTimelineAndTheRecording) {
    const QStringList entries{"Show timeline", "Record to VCD...", "Stop recording"};
    for (const QGroupBox* box : {panel.dioBox, panel.ctrBox}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(actionTexts(box), entries);
        // With this policy Qt builds the right-click menu from the widget's own actions, which is
        // why the entries are read from actions().
        EXPECT_EQ(box->contextMenuPolicy(), Qt::ActionsContextMenu);
    }
    // The labels over the boxes leave the right click to them.
    for (const QWidget* over :
         {static_cast<QWidget*>(panel.dioLabel), static_cast<QWidget*>(panel.ctrLabel)})
        EXPECT_EQ(over->contextMenuPolicy(), Qt::DefaultContextMenu);
    EXPECT_TRUE(history().recordAction->isEnabled());
    EXPECT_FALSE(history().stopRecordingAction->isEnabled());

    EXPECT_EQ(history().timeline(), nullptr) << "made when first asked for";
    history().showTimelineAction->trigger();
    tools::TimelineWindow* timeline = history().timeline();
    ASSERT_NE(timeline, nullptr);
    EXPECT_TRUE(timeline->isVisible());
    EXPECT_TRUE(timeline->isWindow()) << "a window of its own";
    // Closing must not delete the window: the pointer taken before is compared and used again
    // after the second trigger.
    timeline->close();
    history().showTimelineAction->trigger();
    EXPECT_EQ(history().timeline(), timeline) << "the same window, shown again";
    EXPECT_TRUE(timeline->isVisible());
}

TEST_F(TimelineMenuTest, RecordingWritesTheTicksFromItsStartUntilItIsStopped) {
    // Both boxes are switched on, so a tick reads the DIO byte and the counters.
    panel.dioCB->click();
    panel.ctrCB->click();
    context.recorder.dioBytes = {0x01};
    context.recorder.counterReadings = {5, 6, 7};
    tick(); // before the recording: not in the file

    history().recordAction->trigger();
    ASSERT_TRUE(history().isRecording());
    // The two actions take turns: record is enabled while idle, stop while a recording runs.
    EXPECT_FALSE(history().recordAction->isEnabled());
    EXPECT_TRUE(history().stopRecordingAction->isEnabled());
    context.recorder.dioBytes = {0x02};
    tick();
    context.recorder.dioBytes = {0x03};
    context.recorder.counterReadings = {4, 6, 7};
    tick();
    history().stopRecordingAction->trigger();
    EXPECT_FALSE(history().isRecording());
    EXPECT_TRUE(history().recordAction->isEnabled());
    tick(); // after it: not in the file either

    const std::string vcd = readFile(chosenFile);
    // The declaration ties the identifier ( to raw bit 0; the value lines below are read with it.
    EXPECT_NE(vcd.find("$var wire 1 ( raw0[0] $end"), std::string::npos);
    // Searching from $dumpvars on keeps the declarations before it from matching.
    const std::string dump = vcd.substr(vcd.find("$dumpvars"));
    // 0x02 has bit 1 set and bit 0 clear, so 1' and 0( stand on neighbouring lines.
    EXPECT_NE(dump.find("\n1'\n0(\n"), std::string::npos) << "0x02 first";
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '#'), 3) << "#0, the change, the end";
    // From 0x02 to 0x03 only bit 0 of the byte changes, from 0( to 1(.
    EXPECT_NE(dump.find("\n1(\n"), std::string::npos) << "then 0x03";
    EXPECT_TRUE(context.errors.isEmpty());
}

TEST_F(TimelineMenuTest, ACancelledOrRefusedFileStartsNoRecording) {
    chosenFile.clear();
    history().recordAction->trigger();
    EXPECT_FALSE(history().isRecording());
    EXPECT_TRUE(context.errors.isEmpty()) << "cancelling is not an error";

    const QString target = folder.filePath("precious");
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the link is made.
    std::ofstream(target.toStdString()) << "keep me";
    chosenFile = folder.filePath("link.vcd");
    // The link leads to an existing file: a recording that followed it would overwrite the text
    // checked at the end.
    std::filesystem::create_symlink(target.toStdString(), chosenFile.toStdString());
    history().recordAction->trigger();
    EXPECT_FALSE(history().isRecording());
    // One error in all, so the cancelled dialog before has added none.
    ASSERT_EQ(context.errors.size(), 1);
    EXPECT_TRUE(context.errors[0].contains("link.vcd")) << context.errors[0].toStdString();
    EXPECT_EQ(readFile(target), "keep me");
}

namespace {

// A known sequence, one sample a millisecond for 100 ms: raw bit 1 is high from 40 ms on,
// the debounced byte follows 10 ms later, counter 0 counts the samples; latched not read.
class TimelineWindowTest : public testing::Test {
protected:
    TimelineWindowTest() {
        // One raw byte, one debounced byte and one counter block, which holds three counters.
        samples.useLayout({1, 1, 1});
        for (std::int64_t n = 0; n < 100; ++n) {
            // Sample times are in microseconds, so 1000 * n puts sample n at n milliseconds after
            // kStart.
            auto sample = samples.add(kStart + 1000 * n);
            sample.raw(Bytes{std::uint8_t(n >= 40 ? 0x02 : 0x00)});
            sample.debounced(Bytes{std::uint8_t(n >= 50 ? 0x02 : 0x00)});
            // Counter 1 stays at 0xFFFE and counter 2 at 0, which gives the flat traces that the
            // drawing test counts colours on.
            sample.counters(std::vector<std::uint16_t>{std::uint16_t(n), 0xFFFE, 0});
            sample.keep();
        }
        window.resize(780, 540); // within the offscreen screen, so the window keeps it
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        // Paused before showTime(), since a running view would go back to following the newest
        // sample. showTime() takes the end and the span, so these values put kStart at the left
        // edge.
        window.setPaused(true);
        view().showTime(kStart + 100'000, 100'000); // the whole sequence
    }
    tools::TimelineView& view() { return *window.view; }
    // A lane's text is its name alone without a cursor, and the name, two spaces and the value
    // with one. Matching the spaces too keeps a name from being taken for a longer one that begins
    // alike. Gives -1 when no lane fits.
    int laneNamed(const QString& name) {
        for (int lane = 0; lane < int(view().lanes().size()); ++lane)
            if (view().laneText(lane).startsWith(name + "  ") || view().laneText(lane) == name)
                return lane;
        return -1;
    }
    // Rounds to a whole pixel, so the cursor lands within a pixel of the time asked for and not
    // exactly on it.
    void hover(std::int64_t micros) {
        QTest::mouseMove(&view(), QPoint(int(std::lround(view().xAtTime(micros))), 20));
    }

    // Not zero, so that mixing up a sample's own time with the time since the first sample changes
    // the results.
    static constexpr std::int64_t kStart = 7'000'000;
    // Declared before the window that is built on it, so it is destroyed after the window.
    config::MonitorSamples samples{1000};
    tools::TimelineWindow window{samples};
};

// Counts the paints of a widget.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;
    // The comparison adds 1 for a paint and 0 for other events. Returning false passes the event
    // on, so the widget still draws.
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Waits until the widget draws nothing for five frames: what was asked of it is drawn.
bool comesToRest(PaintCounter& counter, int frameInterval) {
    // The count is cleared before each wait, so on success it is left at 0 and the caller can
    // count on from there. With a frame interval of 16 ms, for example, one wait is 80 ms and the
    // 40 tries give up after 3.2 seconds.
    for (int tries = 0; tries < 40; ++tries) {
        counter.paints = 0;
        QTest::qWait(5 * frameInterval);
        if (counter.paints == 0)
            return true;
    }
    return false;
}

} // namespace

TEST_F(TimelineWindowTest, OneLanePerBitOfEachGroupReadThenOnePerCounter) {
    std::vector<std::string> names;
    for (const config::SampleLane& lane : view().lanes())
        names.push_back(lane.name());
    ASSERT_EQ(names.size(), 8u * 2 + 3) << "raw and debounced bits; latched was not read";
    EXPECT_EQ(names[0], "Raw 0.0");
    // The lanes go bit by bit with the groups side by side: Raw 0.0, DEB 0.0, Raw 0.1, DEB 0.1.
    // Index 3 is therefore bit 1 of the debounced byte, and the 16 bit lanes end at index 15.
    EXPECT_EQ(names[3], "DEB 0.1");
    EXPECT_EQ(names[16], "block 0 ctr0");

    // Latched reads from now on add their lanes at the next frame.
    auto sample = samples.add(kStart + 100'000);
    // Three latched bytes add 24 lanes, which makes 43. They go in among the other lanes of the
    // same bit and not at the end, so lane numbers found earlier no longer hold.
    sample.latched(Bytes{0, 0, 0});
    sample.keep();
    view().refresh();
    EXPECT_EQ(view().lanes().size(), 8u * 5 + 3);
    EXPECT_EQ(view().lanes()[2].name(), "L Low 0.0");
}

TEST_F(TimelineWindowTest, TheCursorReadsTheTimeAndTheValuesUnderIt) {
    const int raw1 = laneNamed("Raw 0.1"), debounced1 = laneNamed("DEB 0.1"),
              counter0 = laneNamed("block 0 ctr0"), counter1 = laneNamed("block 0 ctr1");
    ASSERT_GE(raw1, 0);
    EXPECT_EQ(view().laneText(raw1), "Raw 0.1") << "no cursor, no value";
    EXPECT_TRUE(window.cursorLabel->text().isEmpty());

    struct Case {
        std::int64_t micros; // after the first sample
        QString raw, debounced, counter;
    };
    // Each time lies half a millisecond past a sample, which keeps the rounding in hover() from
    // reaching the neighbouring one. The lanes show the last sample before the cursor: at 45.5 ms
    // that is sample 45, with raw 1 (high from 40), debounced 0 (high from 50) and counter 0x2D.
    for (const Case& c : {Case{20'500, "0", "0", "0014"}, Case{45'500, "1", "0", "002D"},
                          Case{75'500, "1", "1", "004B"}}) {
        SCOPED_TRACE(c.micros);
        hover(kStart + c.micros);
        ASSERT_TRUE(view().cursorMicros().has_value());
        // Within a pixel of where the pointer went.
        const double microsPerPixel =
            100'000.0 / (view().width() - tools::TimelineView::LabelWidth);
        EXPECT_NEAR(double(*view().cursorMicros() - kStart), double(c.micros), microsPerPixel);
        EXPECT_EQ(
            window.cursorLabel->text(),
            QString("t = %1 s").arg(double(*view().cursorMicros() - kStart) / 1e6, 0, 'f', 6));
        EXPECT_EQ(view().laneText(raw1), "Raw 0.1  " + c.raw);
        EXPECT_EQ(view().laneText(debounced1), "DEB 0.1  " + c.debounced);
        EXPECT_EQ(view().laneText(counter0), "block 0 ctr0  " + c.counter);
        EXPECT_EQ(view().laneText(counter1), "block 0 ctr1  FFFE");
    }
    // The view now runs from 10 ms before the first sample to 90 ms after it, so a pointer at -5
    // ms is still inside the plot.
    view().showTime(kStart + 90'000, 100'000);
    hover(kStart - 5000);
    EXPECT_EQ(view().laneText(raw1), "Raw 0.1  -") << "before the first sample";
}

TEST_F(TimelineWindowTest, TheWheelZoomsAroundThePointerAndDraggingPansBothPausing) {
    window.setPaused(false);
    EXPECT_EQ(window.pauseButton->text(), "Pause");
    // The last of the 100 samples lies at 99 ms. A view ending there with the old span of 100 ms
    // would begin 1 ms before the first sample, so the span shrinks to 99 ms.
    EXPECT_EQ(view().viewEnd(), kStart + 99'000) << "following the newest sample";
    EXPECT_EQ(view().spanMicros(), 99'000) << "no time before the first sample";
    const QPoint pointer(int(std::lround(view().xAtTime(kStart + 30'000))), 50);
    const std::int64_t under = view().timeAtX(pointer.x());
    // An angle delta of 120 is one wheel notch, as Qt counts in eighths of a degree.
    QWheelEvent notch(QPointF(pointer), view().mapToGlobal(QPointF(pointer)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view(), &notch);
    // One notch inwards takes the span to eight tenths: 99'000 becomes 79'200, the span that must
    // survive the resume at the end.
    EXPECT_EQ(view().spanMicros(), 99'000 * 8 / 10);
    EXPECT_NEAR(double(view().timeAtX(pointer.x())), double(under), 1.0)
        << "the time under the pointer stays there";
    EXPECT_TRUE(window.isPaused());
    EXPECT_EQ(window.pauseButton->text(), "Resume");

    const std::int64_t end = view().viewEnd();
    QTest::mousePress(&view(), Qt::LeftButton, Qt::NoModifier, pointer);
    QTest::mouseMove(&view(), pointer + QPoint(100, 0));
    QTest::mouseRelease(&view(), Qt::LeftButton, Qt::NoModifier, pointer + QPoint(100, 0));
    // Taken after the zoom, because the drag moves at the new scale. The lane labels take
    // LabelWidth pixels of the view, so only the rest is spread over the span.
    const double microsPerPixel =
        double(view().spanMicros()) / (view().width() - tools::TimelineView::LabelWidth);
    EXPECT_NEAR(double(end - view().viewEnd()), 100 * microsPerPixel, 1.0)
        << "dragged right: earlier samples come into view";

    // Resumed, the view follows the newest sample again, keeping its span.
    window.pauseButton->click();
    EXPECT_FALSE(window.isPaused());
    EXPECT_EQ(view().viewEnd(), kStart + 99'000);
    EXPECT_EQ(view().spanMicros(), 79'200);
}

TEST_F(TimelineWindowTest, FramesComeAtTheScreensRateAndOnlyWithSomethingNew) {
    window.setPaused(false);
    PaintCounter counter(view());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(comesToRest(counter, window.frameInterval())) << "whatever the show draws, first";

    // Samples kept draw at the next frame; a frame with nothing new draws nothing.
    for (int n = 0; n < 5; ++n)
        samples.add(kStart + 100'000 + n).keep();
    // comesToRest() left the count at 0, so a paint counted here came after the five samples were
    // kept.
    ASSERT_EVENTUALLY(counter.paints >= 1, 2000);
    counter.paints = 0;
    QTest::qWait(100);
    EXPECT_EQ(counter.paints, 0) << "nothing new since";

    // A sample every millisecond is drawn at most 60 times a second.
    QElapsedTimer feeding;
    feeding.start();
    std::int64_t next = kStart + 200'000;
    // If the loop ends at 300 ms, 300 * 60 / 1000 + 2 = 20 paints are allowed, while up to 300
    // samples may have been kept. The limit uses the measured time, so a slow machine does not
    // fail it.
    while (feeding.elapsed() < 300) {
        samples.add(next += 1000).keep();
        QTest::qWait(1);
    }
    const qint64 elapsed = feeding.elapsed();
    EXPECT_GE(counter.paints, 1);
    EXPECT_LE(counter.paints, elapsed * 60 / 1000 + 2) << elapsed << " ms";

    // A pointer moving faster than the frames draws once a frame, not once a move.
    window.setPaused(true);
    // Lets a paint still due from the feeding or the pausing happen before the count starts again.
    QTest::qWait(2 * window.frameInterval());
    counter.paints = 0;
    QElapsedTimer moving;
    moving.start();
    for (int x = 300; x < 340; ++x) {
        QTest::mouseMove(&view(), QPoint(x, 40));
        // Gives a requested paint its chance after each move; a view that drew for each move would
        // reach 40 paints here.
        QApplication::processEvents();
    }
    EXPECT_LE(counter.paints, moving.elapsed() * 60 / 1000 + 2) << moving.elapsed() << " ms";
    ASSERT_EVENTUALLY(counter.paints >= 1, 2000);
    EXPECT_EQ(view().cursorMicros(), view().timeAtX(339)) << "the cursor's last place is drawn";

    auto* frames = window.findChild<QTimer*>();
    ASSERT_NE(frames, nullptr);
    EXPECT_FALSE(frames->isActive());
    // Hidden first and then resumed, so that resuming by itself is shown not to start the timer.
    window.hide();
    window.setPaused(false);
    EXPECT_FALSE(frames->isActive()) << "no frames while hidden";
}

namespace {

// The colours of the pixels in a rectangle of an image.
std::set<QRgb> coloursIn(const QImage& image, const QRect& rect) {
    std::set<QRgb> colours;
    // The bottom() and right() of a QRect are the last row and column inside it, hence the <= in
    // both loops.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            colours.insert(image.pixel(x, y));
    return colours;
}

// The top of a lane while the first lane is at the top of the view.
int laneTop(const tools::TimelineView& view, int lane) {
    // Adds up the lanes above one by one, because bit lanes and counter lanes each have a height
    // constant of their own.
    int top = 0;
    for (int index = 0; index < lane; ++index)
        top += view.lanes()[std::size_t(index)].isCounter() ? tools::TimelineView::CounterLaneHeight
                                                            : tools::TimelineView::BitLaneHeight;
    return top;
}

} // namespace

TEST(TimelineWindowSize, ScrolledToTheEndEveryLaneToTheLastIsInView) {
    // Every group read: 160 bit lanes over 6 counter lanes, far more than fit.
    config::MonitorSamples samples(100);
    // The 160 bits are 32 raw, 96 latched and 32 debounced; two blocks of three give the 6
    // counters.
    samples.useLayout({4, 4, 2});
    auto sample = samples.add(1000);
    sample.raw(Bytes(4));
    sample.latched(Bytes(12));
    sample.debounced(Bytes(4));
    sample.counters(std::vector<std::uint16_t>(6));
    sample.keep();
    // QSize() is invalid and leaves the window at the size it opens with.
    for (const QSize size : {QSize(), QSize(1100, 640), QSize(900, 420), QSize(1100, 1000)}) {
        SCOPED_TRACE(size.isValid() ? std::to_string(size.height()) : "the default size");
        tools::TimelineWindow window(samples);
        if (size.isValid())
            window.resize(size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QScrollBar& bar = *window.laneScrollBar;
        bar.setValue(bar.maximum());
        const tools::TimelineView& view = *window.view;
        ASSERT_EQ(view.lanes().size(), 166u);
        // The last lane shown must be the last there is: if 20 fit, the first one shown has to be
        // lane 146 of the 166.
        EXPECT_EQ(view.firstLaneShown() + view.lanesThatFit(), int(view.lanes().size()))
            << "from lane " << view.firstLaneShown() << ", " << view.lanesThatFit() << " fit";
        // Keeps the check above meaningful: if all lanes fitted, it would hold without any
        // scrolling.
        EXPECT_LT(view.lanesThatFit(), 166);
    }
}

TEST(TimelineWindowSize, TheWindowOpensWithinTheScreen) {
    config::MonitorSamples samples(100);
    tools::TimelineWindow window(samples);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The available geometry leaves out areas such as a taskbar, and frameGeometry() includes the
    // title bar and borders, so the whole frame has to fit.
    const QRect room = window.screen()->availableGeometry();
    EXPECT_TRUE(room.contains(window.frameGeometry()))
        << window.frameGeometry().bottom() << " below " << room.bottom();
}

TEST(TimelineWindowSize, WithoutAnyMonitorBoxReadItSaysSo) {
    config::MonitorSamples samples(100);
    tools::TimelineWindow window(samples);
    // A child widget counts as visible only while its window is shown, so this comes before the
    // label is checked.
    window.show();
    auto* empty = window.findChild<QLabel*>("emptyLabel");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(empty->text().startsWith("No monitor box is enabled"))
        << empty->text().toStdString();

    samples.useLayout({1, 0, 0});
    auto sample = samples.add(1000);
    sample.raw(Bytes{1});
    sample.keep();
    // Refreshed by hand, as no event loop runs between keep() and the check.
    window.view->refresh();
    EXPECT_FALSE(empty->isVisible()) << "lanes to show";
}

TEST_F(TimelineWindowTest, ResumedAfterZoomingOutItShowsNoTimeBeforeTheFirstSample) {
    const QPoint pointer(600, 50);
    // A delta of -1200 is ten notches outwards in one event. At 1.25 a notch, the factor of the
    // minus key, 100 ms would grow to about 930 ms.
    QWheelEvent out(QPointF(pointer), view().mapToGlobal(QPointF(pointer)), QPoint(),
                    QPoint(0, -1200), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view(), &out);
    ASSERT_GT(view().spanMicros(), 500'000) << "zoomed out past the samples' 99 ms";
    window.pauseButton->click();
    ASSERT_FALSE(window.isPaused());
    // Ending at the newest sample with the wide span kept, the view would begin hundreds of
    // milliseconds before the first sample and its marks would be negative.
    EXPECT_GE(view().viewStart(), kStart) << "before the first sample";
    EXPECT_EQ(view().viewEnd(), kStart + 99'000) << "the newest sample";
    for (const auto& mark : view().axisMarks())
        EXPECT_FALSE(mark.text.startsWith('-')) << mark.text.toStdString();
}

TEST_F(TimelineWindowTest, TheCounterScaleIsNotDrawnOverTheTrace) {
    const QImage shown = view().grab().toImage();
    const int plotRight = view().width() - 1;
    // Counter 1 reads FFFE throughout, counter 2 zero: a flat line in each lane, on its
    // background, above its grid line, and nothing else.
    for (const char* name : {"block 0 ctr1", "block 0 ctr2"}) {
        SCOPED_TRACE(name);
        const int lane = laneNamed(name);
        ASSERT_GE(lane, 0);
        const int top = laneTop(view(), lane);
        // Only the plot is looked at, since the labels to the left of it are text themselves.
        const QRect plot(QPoint(tools::TimelineView::LabelWidth, top),
                         QPoint(plotRight, top + tools::TimelineView::CounterLaneHeight - 1));
        // The three are background, grid line and trace. Text would bring in further colours, so
        // the count finds it without the test knowing any colour value.
        EXPECT_LE(coloursIn(shown, plot).size(), 3u) << "text in the plot";
    }
}

TEST_F(TimelineWindowTest, AFrameOfNewSamplesLeavesTheViewAsAWholeRepaintWould) {
    window.setPaused(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintCounter counter(view());
    ASSERT_TRUE(comesToRest(counter, window.frameInterval()));
    std::int64_t next = kStart + 100'000;
    const QPoint at = view().mapTo(&window, QPoint(0, 0));
    for (int step = 0; step < 12; ++step) {
        SCOPED_TRACE(step);
        // Seven samples move the end of the view on by 7 ms a step, so the twelve steps reach
        // kStart + 184'000.
        for (int n = 0; n < 7; ++n)
            samples.add(next += 1000).keep();
        ASSERT_EVENTUALLY(view().viewEnd() == next && counter.paints >= 1, 2000);
        // The screen is read only once nothing more is being drawn; before that it could still
        // show an earlier frame.
        ASSERT_TRUE(comesToRest(counter, window.frameInterval()));
        // This picture is what the successive frames have left on the screen, whereas grab() below
        // draws the view anew. Both are converted to one format so that their pixels can be
        // compared directly.
        const QImage onScreen =
            window.screen()
                ->grabWindow(window.winId(), at.x(), at.y(), view().width(), view().height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        const QImage whole = view().grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(onScreen.size(), whole.size());
        // Grows to the rectangle around all the pixels that differ and stays empty when the
        // pictures agree.
        QRect differs;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                if (onScreen.pixel(x, y) != whole.pixel(x, y))
                    differs |= QRect(x, y, 1, 1);
        EXPECT_TRUE(differs.isEmpty())
            << "drawn otherwise than a whole repaint at x " << differs.left() << "-"
            << differs.right() << ", y " << differs.top() << "-" << differs.bottom();
    }
}

TEST_F(TimelineWindowTest, WhileFollowingTheCursorStaysUnderARestingPointer) {
    window.setPaused(false);
    const int x = 500;
    QTest::mouseMove(&view(), QPoint(x, 20));
    ASSERT_TRUE(view().cursorMicros().has_value());
    std::int64_t next = kStart + 100'000;
    // The newest sample goes from 99 ms to 130 ms without any mouse event. The pixel under the
    // pointer now stands for a later time, so a cursor that kept its old time would drift away to
    // the left.
    for (int n = 0; n < 30; ++n)
        samples.add(next += 1000).keep();
    view().refresh();
    ASSERT_EQ(view().viewEnd(), next);
    ASSERT_TRUE(view().cursorMicros().has_value());
    EXPECT_NEAR(view().xAtTime(*view().cursorMicros()), x, 1.0);
    EXPECT_EQ(window.cursorLabel->text(), view().cursorTimeText());
}

TEST_F(TimelineWindowTest, KeysZoomPanAndMoveTheCursor) {
    hover(kStart + 50'000);
    // The time one pixel column covers, in whole microseconds: the step of Shift with an arrow
    // key.
    const std::int64_t column =
        std::llround(100'000.0 / (view().width() - tools::TimelineView::LabelWidth));
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::int64_t start, span, cursor; // the view's after the key, from the first sample
    };
    // Read back and not taken as 50'000, since hover() rounds to a pixel.
    const std::int64_t cursor = *view().cursorMicros() - kStart;
    // From the whole 100 ms in view, cursor in the middle.
    const Case cases[] = {
        {"+ zooms in around the cursor", Qt::Key_Plus, Qt::NoModifier,
         cursor - std::llround(0.8 * double(cursor)), 80'000, cursor},
        {"- zooms out", Qt::Key_Minus, Qt::NoModifier, cursor - std::llround(1.25 * double(cursor)),
         125'000, cursor},
        {"Right pans a tenth", Qt::Key_Right, Qt::NoModifier, 10'000, 100'000, cursor},
        {"Left pans back", Qt::Key_Left, Qt::NoModifier, -10'000, 100'000, cursor},
        {"Shift+Right moves the cursor a column", Qt::Key_Right, Qt::ShiftModifier, 0, 100'000,
         cursor + column},
        {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, 0, 100'000, cursor - column},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins from the same view and cursor, as the key before may have changed both.
        view().showTime(kStart + 100'000, 100'000);
        view().setCursorMicros(kStart + cursor);
        QTest::keyClick(&view(), c.key, c.modifiers);
        // The start may be 2 microseconds off through rounding; the span and the cursor must match
        // exactly.
        EXPECT_NEAR(double(view().viewStart() - kStart), double(c.start), 2.0);
        EXPECT_EQ(view().spanMicros(), c.span);
        EXPECT_EQ(*view().cursorMicros() - kStart, c.cursor);
        EXPECT_TRUE(window.isPaused());
    }
    QTest::keyClick(&view(), Qt::Key_Home);
    EXPECT_EQ(view().viewStart(), kStart) << "Home: the first sample";
    QTest::keyClick(&view(), Qt::Key_End);
    EXPECT_FALSE(window.isPaused()) << "End: following again";
    EXPECT_EQ(window.pauseButton->text(), "Pause");
    EXPECT_EQ(view().viewEnd(), kStart + 99'000);
}

TEST(TimelineNotRead, AGroupASampleDidNotReadIsAGreyBandNotALevel) {
    // The debounced byte read for the first 50 ms only, then the raw byte alone.
    config::MonitorSamples samples(1000);
    samples.useLayout({1, 1, 0});
    for (std::int64_t n = 0; n < 100; ++n) {
        auto sample = samples.add(1000 * n);
        sample.raw(Bytes{0});
        // A group left out before keep() counts as not read, which is something other than a byte
        // of zeros.
        if (n < 50)
            sample.debounced(Bytes{0});
        sample.keep();
    }
    tools::TimelineWindow window(samples);
    window.resize(1000, 600);
    window.show();
    window.setPaused(true);
    tools::TimelineView& view = *window.view;
    view.showTime(100'000, 100'000);
    int lane = 0;
    // Stops at the number of lanes when no name fits, and the ASSERT then ends the test before the
    // number is used as an index.
    while (lane < int(view.lanes().size()) && view.lanes()[std::size_t(lane)].name() != "DEB 0.0")
        ++lane;
    ASSERT_LT(lane, int(view.lanes().size()));
    const QImage shown = view.grab().toImage();
    const int middle = laneTop(view, lane) + tools::TimelineView::BitLaneHeight / 2;
    const auto columnAt = [&](std::int64_t micros) {
        return int(std::lround(view.xAtTime(micros)));
    };
    // Taken at 25 ms, in the half that was read. A zero bit draws its line low, so the middle of
    // the lane shows the background there.
    const QRgb readMiddle = shown.pixel(columnAt(25'000), middle);
    // A strip five rows high from 60 to 95 ms, clear of the change at 50 ms and of the right edge,
    // so a plain band gives exactly one colour.
    const std::set<QRgb> notRead = coloursIn(
        shown, QRect(QPoint(columnAt(60'000), middle - 2), QPoint(columnAt(95'000), middle + 2)));
    ASSERT_EQ(notRead.size(), 1u) << "one band";
    EXPECT_NE(*notRead.begin(), readMiddle) << "drawn, not left as the lane's background";
    EXPECT_NE(*notRead.begin(), shown.pixel(columnAt(25'000), laneTop(view, lane) + 14))
        << "not the low line of zeros";
}
