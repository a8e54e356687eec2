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
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <filesystem>
#include <fstream>

using config::SampleGroup;
using Bytes = std::vector<std::uint8_t>;

namespace {

QStringList actionTexts(const QWidget* owner) {
    QStringList texts;
    for (const QAction* action : owner->actions())
        texts << action->text();
    return texts;
}

std::string readFile(const QString& path) {
    std::ifstream in(path.toStdString());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TimelineMenuTest : public PanelTest {
protected:
    TimelineMenuTest() {
        context.runtime.PNPStruct.DIOBytes = 1;
        context.runtime.DIOByteCount = 1;
        context.runtime.CounterBlockCount = 1;
        history().setFileChooser([this](QWidget*) { return chosenFile; });
    }
    tools::MonitorHistory& history() { return *panel.history; }
    void tick() { panel.daqTimerTimer(&timer); }

    QTimer timer;
    tools::MonitorPanel panel{context, &client, &client};
    QTemporaryDir folder;
    QString chosenFile = folder.filePath("monitor.vcd");
};

} // namespace

TEST_F(TimelineMenuTest, BothMonitorBoxesOfferTheTimelineAndTheRecording) {
    const QStringList entries{"Show timeline", "Record to VCD...", "Stop recording"};
    for (const QGroupBox* box : {panel.dioBox, panel.ctrBox}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(actionTexts(box), entries);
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
    timeline->close();
    history().showTimelineAction->trigger();
    EXPECT_EQ(history().timeline(), timeline) << "the same window, shown again";
    EXPECT_TRUE(timeline->isVisible());
}

TEST_F(TimelineMenuTest, RecordingWritesTheTicksFromItsStartUntilItIsStopped) {
    panel.dioCB->click();
    panel.ctrCB->click();
    context.recorder.dioBytes = {0x01};
    context.recorder.counterReadings = {5, 6, 7};
    tick(); // before the recording: not in the file

    history().recordAction->trigger();
    ASSERT_TRUE(history().isRecording());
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
    EXPECT_NE(vcd.find("$var wire 1 ( raw0[0] $end"), std::string::npos);
    const std::string dump = vcd.substr(vcd.find("$dumpvars"));
    EXPECT_NE(dump.find("\n1'\n0(\n"), std::string::npos) << "0x02 first";
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '#'), 3) << "#0, the change, the end";
    EXPECT_NE(dump.find("\n1(\n"), std::string::npos) << "then 0x03";
    EXPECT_TRUE(context.errors.isEmpty());
}

TEST_F(TimelineMenuTest, ACancelledOrRefusedFileStartsNoRecording) {
    chosenFile.clear();
    history().recordAction->trigger();
    EXPECT_FALSE(history().isRecording());
    EXPECT_TRUE(context.errors.isEmpty()) << "cancelling is not an error";

    const QString target = folder.filePath("precious");
    std::ofstream(target.toStdString()) << "keep me";
    chosenFile = folder.filePath("link.vcd");
    std::filesystem::create_symlink(target.toStdString(), chosenFile.toStdString());
    history().recordAction->trigger();
    EXPECT_FALSE(history().isRecording());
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
        samples.useLayout({1, 1, 1});
        for (std::int64_t n = 0; n < 100; ++n) {
            auto sample = samples.add(kStart + 1000 * n);
            sample.raw(Bytes{std::uint8_t(n >= 40 ? 0x02 : 0x00)});
            sample.debounced(Bytes{std::uint8_t(n >= 50 ? 0x02 : 0x00)});
            sample.counters(std::vector<std::uint16_t>{std::uint16_t(n), 0xFFFE, 0});
            sample.keep();
        }
        window.resize(1000, 700);
        window.show();
        window.setPaused(true);
        view().showTime(kStart + 100'000, 100'000); // the whole sequence
    }
    tools::TimelineView& view() { return *window.view; }
    int laneNamed(const QString& name) {
        for (int lane = 0; lane < int(view().lanes().size()); ++lane)
            if (view().laneText(lane).startsWith(name + "  ") || view().laneText(lane) == name)
                return lane;
        return -1;
    }
    void hover(std::int64_t micros) {
        QTest::mouseMove(&view(), QPoint(int(std::lround(view().xAtTime(micros))), 20));
    }

    static constexpr std::int64_t kStart = 7'000'000;
    config::MonitorSamples samples{1000};
    tools::TimelineWindow window{samples};
};

} // namespace

TEST_F(TimelineWindowTest, OneLanePerBitOfEachGroupReadThenOnePerCounter) {
    std::vector<std::string> names;
    for (const config::SampleLane& lane : view().lanes())
        names.push_back(lane.name());
    ASSERT_EQ(names.size(), 8u * 2 + 3) << "raw and debounced bits; latched was not read";
    EXPECT_EQ(names[0], "Raw 0.0");
    EXPECT_EQ(names[3], "DEB 0.1");
    EXPECT_EQ(names[16], "block 0 ctr0");
    EXPECT_EQ(window.laneScrollBar->maximum(),
              std::max(0, int(names.size()) - view().lanesThatFit()));

    // Latched reads from now on add their lanes at the next frame.
    auto sample = samples.add(kStart + 100'000);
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
    view().showTime(kStart + 90'000, 100'000);
    hover(kStart - 5000);
    EXPECT_EQ(view().laneText(raw1), "Raw 0.1  -") << "before the first sample";
}

TEST_F(TimelineWindowTest, TheWheelZoomsAroundThePointerAndDraggingPansBothPausing) {
    window.setPaused(false);
    EXPECT_EQ(window.pauseButton->text(), "Pause");
    EXPECT_EQ(view().viewEnd(), kStart + 99'000) << "following the newest sample";
    const QPoint pointer(int(std::lround(view().xAtTime(kStart + 30'000))), 50);
    const std::int64_t under = view().timeAtX(pointer.x());
    QWheelEvent notch(QPointF(pointer), view().mapToGlobal(QPointF(pointer)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view(), &notch);
    EXPECT_EQ(view().spanMicros(), 100'000 * 8 / 10);
    EXPECT_NEAR(double(view().timeAtX(pointer.x())), double(under), 1.0)
        << "the time under the pointer stays there";
    EXPECT_TRUE(window.isPaused());
    EXPECT_EQ(window.pauseButton->text(), "Resume");

    const std::int64_t end = view().viewEnd();
    QTest::mousePress(&view(), Qt::LeftButton, Qt::NoModifier, pointer);
    QTest::mouseMove(&view(), pointer + QPoint(100, 0));
    QTest::mouseRelease(&view(), Qt::LeftButton, Qt::NoModifier, pointer + QPoint(100, 0));
    const double microsPerPixel =
        double(view().spanMicros()) / (view().width() - tools::TimelineView::LabelWidth);
    EXPECT_NEAR(double(end - view().viewEnd()), 100 * microsPerPixel, 1.0)
        << "dragged right: earlier samples come into view";

    // Resumed, the view follows the newest sample again, keeping its span.
    window.pauseButton->click();
    EXPECT_FALSE(window.isPaused());
    EXPECT_EQ(view().viewEnd(), kStart + 99'000);
    EXPECT_EQ(view().spanMicros(), 80'000);
}

TEST_F(TimelineWindowTest, FramesComeAtTheScreensRateAndOnlyWithSomethingNew) {
    window.setPaused(false);
    EXPECT_GE(window.frameInterval(), 17) << "at most 60 frames a second";
    auto* frames = window.findChild<QTimer*>();
    ASSERT_NE(frames, nullptr);
    EXPECT_TRUE(frames->isActive());
    EXPECT_EQ(frames->interval(), window.frameInterval());

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    view().installEventFilter(&counter);
    QApplication::processEvents();
    counter.paints = 0;
    // Samples kept do not draw by themselves, and a frame with nothing new draws nothing.
    for (int n = 0; n < 5; ++n)
        samples.add(kStart + 100'000 + n).keep();
    QTest::qWait(4 * window.frameInterval());
    EXPECT_EQ(counter.paints, 1) << "one frame for the new samples, none after";

    // A pointer moving faster than the frames draws once a frame, not once a move.
    window.setPaused(true);
    QTest::qWait(2 * window.frameInterval());
    counter.paints = 0;
    QElapsedTimer moving;
    moving.start();
    for (int x = 300; x < 340; ++x) {
        QTest::mouseMove(&view(), QPoint(x, 40));
        QApplication::processEvents();
    }
    const qint64 elapsed = moving.elapsed();
    EXPECT_LE(counter.paints, elapsed / window.frameInterval() + 1) << elapsed << " ms";
    QTest::qWait(2 * window.frameInterval());
    EXPECT_GE(counter.paints, 1) << "the cursor's last place is drawn";
    EXPECT_EQ(view().cursorMicros(), view().timeAtX(339));

    EXPECT_FALSE(frames->isActive());
    window.hide();
    window.setPaused(false);
    EXPECT_FALSE(frames->isActive()) << "no frames while hidden";
}
