#pragma once

#include "config/MonitorSamples.h"
#include "config/TimelineColumns.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;

namespace tools {

// The lanes of the monitor's samples over time: a line per DIO bit, a stepped line per
// counter, the time axis below and a cursor that reads the values under it. The wheel zooms
// around the pointer and dragging pans; either stops following the newest samples. Keys do
// the same, as in waveform viewers: + and - zoom around the cursor, Left and Right pan,
// Shift+Left and Shift+Right move the cursor, Home shows the first samples, End follows.
class TimelineView : public QWidget {
    Q_OBJECT
public:
    static constexpr int LabelWidth = 210;
    static constexpr int AxisHeight = 26;
    static constexpr int BitLaneHeight = 18;
    static constexpr int CounterLaneHeight = 40;
    static constexpr std::int64_t DefaultSpanMicros = 10'000'000;

    explicit TimelineView(const config::MonitorSamples& samples, QWidget* parent = nullptr);

    // Takes in what the ring holds now: its lanes and, while following, its newest time.
    void refresh();
    // Whatever changes the view (new samples, the cursor, zoom, pan) is drawn at the next
    // frame, never sooner than a frame's time after the last one.
    void setFrameInterval(int milliseconds);
    void setFollowing(bool following);
    bool isFollowing() const { return following_; }

    const std::vector<config::SampleLane>& lanes() const { return lanes_; }
    int firstLaneShown() const { return firstLane_; }
    void setFirstLaneShown(int lane);
    int lanesThatFit() const;
    // The first lane from which every lane to the last fits in the view: the end of the
    // lanes' scroll range.
    int lastFirstLane() const;

    // The time in view, on the samples' clock.
    std::int64_t viewStart() const { return viewEnd_ - spanMicros_; }
    std::int64_t viewEnd() const { return viewEnd_; }
    std::int64_t spanMicros() const { return spanMicros_; }
    void showTime(std::int64_t end, std::int64_t span);
    std::int64_t timeAtX(double x) const;
    double xAtTime(std::int64_t micros) const;

    // Where a lane is drawn on the view; empty while it is scrolled out of it.
    QRect laneRect(int lane) const;
    // The axis marks in view: their place and text.
    struct AxisMark {
        double x;
        QString text;
    };
    std::vector<AxisMark> axisMarks() const;

    std::optional<std::int64_t> cursorMicros() const { return cursor_; }
    void setCursorMicros(std::optional<std::int64_t> micros);
    // "t = 1.250000 s": the cursor's time since the first sample; empty without a cursor.
    QString cursorTimeText() const;
    // A lane's name and its value under the cursor: "Raw 0.3  1", "block 0 ctr1  FFFE";
    // "-" where nothing was read then.
    QString laneText(int lane) const;

signals:
    // The engineer zoomed or panned: the view stops following.
    void moved();
    // The engineer asked to follow the newest samples again (End).
    void followAsked();
    void cursorMoved();
    // Other lanes, or room for another number of them.
    void lanesChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct ByteSummary {
        config::SampleGroup group;
        std::size_t byte;
        std::vector<config::ByteColumn> columns;
    };
    void requestFrame(bool labelsToo = true);
    int plotWidth() const;
    int plotBottom() const;
    static int laneHeight(const config::SampleLane& lane);
    const std::vector<config::ByteColumn>& byteColumns(config::SampleGroup group, std::size_t byte);
    void drawBitLane(QPainter& painter, const config::SampleLane& lane, int top, int height,
                     const QColor& laneBackground);
    void drawCounterLane(QPainter& painter, const config::SampleLane& lane, int top, int height);
    void drawAxis(QPainter& painter);
    void drawNotRead(QPainter& painter, std::size_t from, std::size_t to, int top, int height);
    // The engineer's zoom and pan: the view stops following.
    void moveTo(std::int64_t end, std::int64_t span);

    const config::MonitorSamples& samples_;
    std::vector<config::SampleLane> lanes_;
    config::SampleLayout lanesLayout_;
    std::uint8_t lanesGroups_ = 0;
    int firstLane_ = 0;
    bool following_ = true;
    std::int64_t viewEnd_ = 0;
    std::int64_t spanMicros_ = DefaultSpanMicros;
    // The span the engineer chose; while following, the view shows no more than the samples'
    // own time, so that it shows no time before the first sample.
    std::int64_t wantedSpan_ = DefaultSpanMicros;
    std::optional<std::int64_t> cursor_;
    // The pointer's place while it rests over the plot: the cursor stays under it while the
    // view follows the newest samples.
    std::optional<double> pointerX_;
    std::optional<QPoint> dragFrom_;
    std::int64_t dragEnd_ = 0;
    QTimer* nextFrame_;
    QElapsedTimer lastFrame_;
    int frameInterval_ = 17;
    bool labelsPending_ = false;

    // What one frame summed up, kept to be reused by the next.
    config::TimelineSpan frameSpan_;
    std::vector<ByteSummary> byteSummaries_;
    std::size_t byteSummariesUsed_ = 0;
    std::vector<config::ValueColumn> valueColumns_;
    std::vector<config::ByteColumn> groupColumns_, emptyColumns_;
    // A bit lane's rows, drawn pixel by pixel and copied in whole: a lane whose bit changes
    // at every sample would otherwise cost a rectangle per change.
    QImage laneImage_;
};

// The timeline as a window of its own, drawn at the screen's rate (at most 60 frames a
// second) while it is shown and following, however fast the monitor ticks.
class TimelineWindow : public QWidget {
    Q_OBJECT
public:
    explicit TimelineWindow(const config::MonitorSamples& samples, QWidget* parent = nullptr);

    void setPaused(bool paused);
    bool isPaused() const;
    int frameInterval() const;

    TimelineView* view;
    QPushButton* pauseButton;
    QLabel* cursorLabel;
    QScrollBar* laneScrollBar;
    // Says why the view is empty: no monitor box has been read.
    QLabel* emptyLabel;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void frame();
    void fitScrollBar();
    // Within the screen's room, the bottom too, however small the screen.
    void placeOnScreen();

    const config::MonitorSamples& samples_;
    QTimer* frames_;
    std::uint64_t framedUpTo_ = 0;
    bool placed_ = false;
};

} // namespace tools
