// The live monitor and the counter tools on the simulated board, through the window, as an
// engineer tries them: turn the monitors on, program a counter, start an output frequency.

#include "EventualChecks.h"
#include "WindowFixture.h"

#include "config/TimelineColumns.h"
#include "device/sim/SimulatedDio.h"
#include "tools/MonitorHistory.h"
#include "tools/TimelineWindow.h"

#include <QAction>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>

using shell::TMainForm;

namespace {

class MonitorWindowTest : public WindowTest {
protected:
    MonitorWindowTest() : board(bus.plug()), form(createdWindow()) {
        form.pnpTimerTimer(form.pnpTimer); // finds the board
        form.deviceConfigPanel->ReadPNP->click();
    }

    static QStringList lines(const QLabel* label) { return label->text().split('\n'); }

    std::shared_ptr<device::sim::FirmwareModel> board;
    TMainForm& form;
};

} // namespace

TEST_F(MonitorWindowTest, TheMonitorsShowChangingDioBytesAndCounters) {
    ASSERT_EQ(form.DIOByteCount, 4u);
    ASSERT_EQ(form.CounterBlockCount, 1u);
    ASSERT_EQ(form.PNPStruct.DIOBytes, 4u);
    tools::MonitorPanel& monitor = *form.monitorPanel;
    monitor.dioCB->click();
    monitor.ltchCB->click();
    monitor.debCB->click();
    monitor.ctrCB->click();
    ASSERT_EVENTUALLY(lines(monitor.dioLabel).size() == 5 && lines(monitor.ctrLabel).size() == 3,
                      5000);

    const QStringList dio = lines(monitor.dioLabel);
    const QStringList labels{" Raw  ", " L Raw", " L Low", " L Hi ", " DEB  "};
    for (int n = 0; n < 5; ++n) {
        EXPECT_TRUE(dio[n].endsWith(labels[n])) << dio[n].toStdString();
        EXPECT_EQ(dio[n].size(), 4 * 3 + 6) << "four bytes on every line";
    }
    const QStringList table = lines(monitor.ctrLabel);
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[0], "        ctr0 ctr1 ctr2");
    EXPECT_TRUE(table[1].startsWith("block 0: "));
    EXPECT_EQ(form.pnpTimer->Tag, 0u) << "the counter reads succeed";

    // The walking input moves on; the counters never rest.
    const auto stepMs = std::chrono::milliseconds(device::sim::SimulatedDio::StepTime).count();
    ASSERT_EVENTUALLY(lines(monitor.dioLabel)[0] != dio[0], 4 * stepMs + 5000);
    ASSERT_EVENTUALLY(lines(monitor.ctrLabel)[1] != table[1], 5000);
}

// What the timeline reads under its cursor at the newest sample is what the labels show.
TEST_F(MonitorWindowTest, TheTimelineShowsTheWalkingBitAndTheCountersTheMonitorRead) {
    tools::MonitorPanel& monitor = *form.monitorPanel;
    const config::MonitorSamples& samples = monitor.history->samples();
    const std::int64_t step =
        std::chrono::microseconds(device::sim::SimulatedDio::StepTime).count();
    monitor.dioCB->click();
    monitor.ctrCB->click();
    ASSERT_EVENTUALLY(!samples.empty() &&
                          samples.micros(samples.endSequence() - 1) - samples.originMicros() >=
                              3 * step,
                      3 * step / 1000 + 5000);
    monitor.dioCB->click();
    monitor.ctrCB->click();
    // The ticks stop with the labels as last read.
    ASSERT_EVENTUALLY(!form.daqTimer->isActive(), 5000);

    monitor.ctrBox->actions().at(0)->trigger(); // "Show timeline"
    tools::TimelineWindow* timeline = monitor.history->timeline();
    ASSERT_NE(timeline, nullptr);
    tools::TimelineView& view = *timeline->view;
    ASSERT_EQ(view.lanes().size(), 32u + 3);
    const std::int64_t newest = samples.micros(samples.endSequence() - 1);
    view.setCursorMicros(newest);

    // "B3 B2 B1 B0  Raw  ", the highest byte first.
    const QStringList bytes = monitor.dioLabel->text().split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(bytes.size(), 5);
    for (int lane = 0; lane < 32; ++lane) {
        const unsigned byte = bytes[3 - lane / 8].toUInt(nullptr, 16);
        EXPECT_EQ(view.laneText(lane),
                  QString("Raw %1.%2  %3").arg(lane / 8).arg(lane % 8).arg((byte >> lane % 8) & 1));
    }
    const QStringList readings = lines(monitor.ctrLabel)[1].split(' ', Qt::SkipEmptyParts);
    for (int counter = 0; counter < 3; ++counter)
        EXPECT_EQ(view.laneText(32 + counter),
                  QString("block 0 ctr%1  %2").arg(counter).arg(readings[2 + counter]));

    // The bit walked while the monitor ran: some lane reads otherwise a step earlier.
    int changed = 0;
    for (const config::SampleLane& lane : view.lanes())
        changed += !lane.isCounter() && config::LaneValueAt(samples, lane, newest) !=
                                            config::LaneValueAt(samples, lane, newest - step);
    EXPECT_GE(changed, 1);
}

TEST_F(MonitorWindowTest, ProgrammingACounterChangesWhatTheMonitorShows) {
    tools::MonitorPanel& monitor = *form.monitorPanel;
    tools::CounterPanel& tools = *form.counterPanel;
    ASSERT_TRUE(tools.ctrPanel->isEnabled()) << "a compatible board enables the counter tools";
    monitor.ctrCB->click();

    // Mode 1 waits for a gate trigger that never comes: the counter holds its load.
    tools.ctrEdit->setText("0");
    tools.ctrModeEdit->setText("1");
    tools.ctrLoadEdit->setText("1234");
    tools.ctrModeLost->click();
    tools.ctrEdit->setText("2");
    tools.ctrModeEdit->setText("5");
    tools.ctrLoadEdit->setText("beef");
    tools.ctrModeLost->click();
    const auto line = [&] { return lines(monitor.ctrLabel).value(1); };
    ASSERT_EVENTUALLY(line().startsWith("block 0: 1234 ") && line().endsWith(" BEEF "), 5000)
        << line().toStdString();

    // A mode alone stops counter 1 where it is: the samples after it all read the same.
    tools.ctrEdit->setText("1");
    tools.ctrModeEdit->setText("2");
    tools.ctrModeOnly->click();
    const config::MonitorSamples& samples = monitor.history->samples();
    const std::uint64_t afterMode = samples.endSequence();
    ASSERT_EVENTUALLY(samples.endSequence() >= afterMode + 1, 5000);
    const QString stopped = line();
    const std::uint16_t held = samples.counter(samples.endSequence() - 1, 1);
    ASSERT_EVENTUALLY(samples.endSequence() >= afterMode + 20, 5000);
    for (std::uint64_t sequence = afterMode + 1; sequence < samples.endSequence(); ++sequence)
        ASSERT_EQ(samples.counter(sequence, 1), held) << "sample " << sequence;
    EXPECT_EQ(line(), stopped);
    EXPECT_TRUE(boxes.errors.isEmpty());
}

TEST_F(MonitorWindowTest, StartingAnOutputFrequencyShowsTheFrequencyTheBoardCanMake) {
    tools::CounterPanel& tools = *form.counterPanel;
    tools.StartOutputFrequency->click();
    EXPECT_EQ(tools.freqEdit->text(), "100000.0");
    EXPECT_EQ(tools.actualFreqEdit->text(), "99632.432");
    EXPECT_EQ(form.pnpTimer->Tag, 0u);

    // A block the board does not have: the library refuses it and the field empties.
    tools.ctrBlockEdit->setText("1");
    tools.StartOutputFrequency->click();
    EXPECT_EQ(tools.actualFreqEdit->text(), "");
    EXPECT_NE(form.pnpTimer->Tag, 0u) << "a failure makes the next tick detect again";
}

TEST_F(MonitorWindowTest, TheMonitorTimerRunsOnlyWhileAMonitorIsOn) {
    ASSERT_EVENTUALLY(!form.daqTimer->isActive(), 5000); // nothing to watch

    tools::MonitorPanel& monitor = *form.monitorPanel;
    const config::MonitorSamples& samples = monitor.history->samples();
    monitor.ctrCB->click();
    EXPECT_TRUE(form.daqTimer->isActive());
    monitor.dioCB->click();
    monitor.ctrCB->click();
    const std::uint64_t dioAlone = samples.endSequence();
    ASSERT_EVENTUALLY(samples.endSequence() >= dioAlone + 3, 5000);
    EXPECT_TRUE(form.daqTimer->isActive()) << "the DIO monitor is still on";
    const QString shown = monitor.dioLabel->text();
    EXPECT_FALSE(shown.isEmpty());

    monitor.dioCB->click();
    ASSERT_EVENTUALLY(!form.daqTimer->isActive(), 5000);
    EXPECT_EQ(monitor.dioLabel->text(), shown) << "the label keeps its last text";
}
