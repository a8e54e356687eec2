#include "TimelineWindow.h"

#include "Fonts.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tools {

namespace {

constexpr std::int64_t kLeastSpanMicros = 100;
constexpr std::int64_t kGreatestSpanMicros = 60LL * 60 * 1'000'000;
constexpr double kZoomPerNotch = 0.8;
constexpr int kMostFramesPerSecond = 60;
constexpr int kLeastAxisLabelGap = 90;

const QColor kPlotBackground(24, 28, 32);
const QColor kOtherLaneBackground(32, 37, 42); // every other lane, to tell them apart
const QColor kScaleColour(170, 170, 170);
const QColor kGridColour(60, 66, 72);
const QColor kCursorColour(255, 255, 255);

QColor laneColour(config::SampleGroup group) {
    switch (group) {
    case config::SampleGroup::Raw:
        return {80, 220, 100};
    case config::SampleGroup::LatchedRaw:
        return {240, 200, 80};
    case config::SampleGroup::LatchedLow:
        return {240, 130, 70};
    case config::SampleGroup::LatchedHigh:
        return {240, 90, 160};
    case config::SampleGroup::Debounced:
        return {90, 190, 240};
    case config::SampleGroup::Counters:
        break;
    }
    return {200, 160, 250};
}

// 1, 2 or 5 times a power of ten: the step of the axis marks.
std::int64_t axisStep(double microsPerPixel) {
    const double least = microsPerPixel * kLeastAxisLabelGap;
    double step = 1;
    while (step < least) {
        for (double factor : {2.0, 2.5, 2.0}) {
            step *= factor;
            if (step >= least)
                break;
        }
    }
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(step));
}

QString secondsText(std::int64_t micros, int decimals) {
    return QString::number(double(micros) / 1e6, 'f', decimals) + " s";
}

} // namespace

TimelineView::TimelineView(const config::MonitorSamples& samples, QWidget* parent)
    : QWidget(parent), samples_(samples) {
    setObjectName("timelineView");
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(consoleFont(11));
    setMinimumSize(LabelWidth + 200, AxisHeight + 4 * BitLaneHeight);
    nextFrame_ = new QTimer(this);
    nextFrame_->setSingleShot(true);
    nextFrame_->setTimerType(Qt::PreciseTimer);
    connect(nextFrame_, &QTimer::timeout, this, [this] {
        // New samples alone leave the lane names and the values under the cursor as they are.
        if (labelsPending_)
            update();
        else
            update(LabelWidth, 0, plotWidth(), height());
        labelsPending_ = false;
    });
    refresh();
}

void TimelineView::setFrameInterval(int milliseconds) {
    frameInterval_ = milliseconds;
}

void TimelineView::requestFrame(bool labelsToo) {
    labelsPending_ |= labelsToo;
    if (nextFrame_->isActive())
        return;
    const qint64 since = lastFrame_.isValid() ? lastFrame_.elapsed() : frameInterval_;
    nextFrame_->start(int(std::max<qint64>(0, frameInterval_ - since)));
}

void TimelineView::refresh() {
    const std::uint8_t groups = samples_.groupsKept();
    if (samples_.layout() != lanesLayout_ || groups != lanesGroups_) {
        lanesLayout_ = samples_.layout();
        lanesGroups_ = groups;
        lanes_ = config::LanesFor(lanesLayout_, groups);
        firstLane_ = std::clamp(firstLane_, 0, std::max(0, int(lanes_.size()) - 1));
        labelsPending_ = true;
        emit lanesChanged();
    }
    if (following_ && !samples_.empty())
        viewEnd_ = samples_.micros(samples_.endSequence() - 1);
    requestFrame(false);
}

void TimelineView::setFollowing(bool following) {
    following_ = following;
    refresh();
}

void TimelineView::setFirstLaneShown(int lane) {
    lane = std::clamp(lane, 0, std::max(0, int(lanes_.size()) - 1));
    if (lane != firstLane_) {
        firstLane_ = lane;
        requestFrame();
    }
}

int TimelineView::lanesThatFit() const {
    int fit = 0;
    for (int y = 0, lane = firstLane_; lane < int(lanes_.size()); ++lane, ++fit) {
        y += laneHeight(lanes_[std::size_t(lane)]);
        if (y > plotBottom())
            break;
    }
    return std::max(fit, 1);
}

void TimelineView::showTime(std::int64_t end, std::int64_t span) {
    spanMicros_ = std::clamp(span, kLeastSpanMicros, kGreatestSpanMicros);
    viewEnd_ = end;
    requestFrame();
}

int TimelineView::plotWidth() const {
    return std::max(1, width() - LabelWidth);
}
int TimelineView::plotBottom() const {
    return std::max(0, height() - AxisHeight);
}

int TimelineView::laneHeight(const config::SampleLane& lane) {
    return lane.isCounter() ? CounterLaneHeight : BitLaneHeight;
}

std::int64_t TimelineView::timeAtX(double x) const {
    return viewStart() + static_cast<std::int64_t>(std::llround(
                             (x - LabelWidth) * double(spanMicros_) / double(plotWidth())));
}

double TimelineView::xAtTime(std::int64_t micros) const {
    return LabelWidth + double(micros - viewStart()) * double(plotWidth()) / double(spanMicros_);
}

void TimelineView::setCursorMicros(std::optional<std::int64_t> micros) {
    cursor_ = micros;
    requestFrame();
    emit cursorMoved();
}

QString TimelineView::cursorTimeText() const {
    if (!cursor_)
        return {};
    return "t = " + secondsText(*cursor_ - samples_.originMicros(), 6);
}

QString TimelineView::laneText(int index) const {
    const config::SampleLane& lane = lanes_.at(std::size_t(index));
    QString text = QString::fromStdString(lane.name());
    if (!cursor_)
        return text;
    const std::optional<std::uint16_t> value = config::LaneValueAt(samples_, lane, *cursor_);
    text += "  ";
    if (!value)
        return text + '-';
    return text + (lane.isCounter() ? QString("%1").arg(*value, 4, 16, QChar('0')).toUpper()
                                    : QString::number(*value));
}

const std::vector<config::ByteColumn>& TimelineView::byteColumns(config::SampleGroup group,
                                                                 std::size_t byte) {
    for (std::size_t n = 0; n < byteSummariesUsed_; ++n)
        if (byteSummaries_[n].group == group && byteSummaries_[n].byte == byte)
            return byteSummaries_[n].columns;
    if (byteSummariesUsed_ == byteSummaries_.size())
        byteSummaries_.push_back({group, byte, {}});
    ByteSummary& summary = byteSummaries_[byteSummariesUsed_++];
    summary.group = group;
    summary.byte = byte;
    summary.columns.resize(frameSpan_.columns);
    config::SummariseByte(samples_, group, byte, frameSpan_, summary.columns);
    return summary.columns;
}

void TimelineView::paintEvent(QPaintEvent* event) {
    lastFrame_.start();
    QPainter painter(this);
    const bool labels = event->rect().left() < LabelWidth;
    if (labels)
        painter.fillRect(0, 0, LabelWidth, height(), palette().window());

    frameSpan_ = {viewStart(), double(spanMicros_) / double(plotWidth()), std::size_t(plotWidth())};
    byteSummariesUsed_ = 0;
    int top = 0;
    for (int index = firstLane_; index < int(lanes_.size()) && top < plotBottom(); ++index) {
        const config::SampleLane& lane = lanes_[std::size_t(index)];
        const int height = laneHeight(lane);
        painter.fillRect(LabelWidth, top, plotWidth(), height,
                         index % 2 ? kOtherLaneBackground : kPlotBackground);
        // Lines are filled as rectangles one pixel wide: the raster engine strokes a line with
        // the default pen many times slower.
        painter.fillRect(LabelWidth, top + height - 1, plotWidth(), 1, kGridColour);
        if (labels) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(QRect(4, top, LabelWidth - 8, height),
                             Qt::AlignVCenter | Qt::AlignLeft, laneText(index));
        }
        // Each lane draws within its own rows.
        if (lane.isCounter())
            drawCounterLane(painter, lane, top, height);
        else
            drawBitLane(painter, lane, top, height);
        top += height;
    }
    if (top < plotBottom())
        painter.fillRect(LabelWidth, top, plotWidth(), plotBottom() - top, kPlotBackground);
    drawAxis(painter);
    if (cursor_) {
        const double x = xAtTime(*cursor_);
        if (x >= LabelWidth && x < width()) {
            painter.setPen(kCursorColour);
            painter.drawLine(QPointF(x, 0), QPointF(x, plotBottom()));
        }
    }
}

// A run of columns with one level is one line. A column in which the bit changed is a
// vertical line across the lane, and a run of such columns one band: the bit changed faster
// than the pixels can show.
void TimelineView::drawBitLane(QPainter& painter, const config::SampleLane& lane, int top,
                               int height) {
    const std::vector<config::ByteColumn>& columns = byteColumns(lane.group, lane.byte);
    const auto mask = static_cast<std::uint8_t>(1u << lane.bit);
    const int high = top + 3, low = top + height - 4;
    const QColor colour = laneColour(lane.group);
    enum Level { None, Low, High, Changing };
    Level run = None;
    std::size_t runStart = 0;
    const auto endRun = [&](std::size_t column) {
        const int from = LabelWidth + int(runStart), to = LabelWidth + int(column);
        if (run == Low || run == High)
            painter.fillRect(QRect(from, run == High ? high : low, to - from + 1, 1), colour);
        else if (run == Changing)
            painter.fillRect(QRect(from, high, to - from, low - high + 1), colour);
    };
    for (std::size_t column = 0; column < columns.size(); ++column) {
        const config::ByteColumn& shown = columns[column];
        Level level = None;
        if (shown.present) {
            const bool one = shown.ones & mask, zero = shown.zeros & mask;
            level = one && zero ? Changing : one ? High : Low;
        }
        if (level != run) {
            endRun(column);
            run = level;
            runStart = column;
        }
    }
    endRun(columns.size());
}

// A stepped line, scaled to the least and greatest reading in view.
void TimelineView::drawCounterLane(QPainter& painter, const config::SampleLane& lane, int top,
                                   int height) {
    valueColumns_.resize(frameSpan_.columns);
    config::SummariseCounter(samples_, lane.byte, frameSpan_, valueColumns_);
    std::uint16_t least = 0xFFFF, greatest = 0;
    for (const config::ValueColumn& column : valueColumns_)
        if (column.present) {
            least = std::min(least, column.least);
            greatest = std::max(greatest, column.greatest);
        }
    if (least > greatest)
        return;
    const double bottom = top + height - 4, range = std::max(1, greatest - least);
    const auto yOf = [&](std::uint16_t value) {
        return int(std::lround(greatest == least
                                   ? top + height / 2.0
                                   : bottom - double(value - least) * (height - 7) / range));
    };
    const QColor colour = laneColour(lane.group);
    constexpr int kNoRun = -1;
    int run = kNoRun; // the reading of the line being drawn
    std::size_t runStart = 0;
    const auto endRun = [&](std::size_t column) {
        if (run != kNoRun)
            painter.fillRect(QRect(LabelWidth + int(runStart), yOf(std::uint16_t(run)),
                                   int(column - runStart) + 1, 1),
                             colour);
        run = kNoRun;
    };
    for (std::size_t column = 0; column < valueColumns_.size(); ++column) {
        const config::ValueColumn& shown = valueColumns_[column];
        if (!shown.present) {
            endRun(column);
            continue;
        }
        if (shown.least != shown.greatest) {
            endRun(column);
            const int upper = yOf(shown.greatest), lower = yOf(shown.least);
            painter.fillRect(QRect(LabelWidth + int(column), upper, 1, lower - upper + 1), colour);
            run = shown.last;
            runStart = column + 1;
        } else if (run != int(shown.last)) {
            endRun(column);
            run = shown.last;
            runStart = column;
        }
    }
    endRun(valueColumns_.size());
    painter.setPen(kScaleColour);
    painter.drawText(QRect(LabelWidth + 4, top, 120, height), Qt::AlignTop | Qt::AlignLeft,
                     QString("%1").arg(greatest, 4, 16, QChar('0')).toUpper());
    painter.drawText(QRect(LabelWidth + 4, top, 120, height - 2), Qt::AlignBottom | Qt::AlignLeft,
                     QString("%1").arg(least, 4, 16, QChar('0')).toUpper());
}

void TimelineView::drawAxis(QPainter& painter) {
    const int axisTop = plotBottom();
    painter.fillRect(0, axisTop, width(), AxisHeight, palette().window());
    const QColor ink = palette().color(QPalette::WindowText);
    painter.fillRect(LabelWidth, axisTop, plotWidth(), 1, ink);
    painter.setPen(ink);
    const std::int64_t step = axisStep(double(spanMicros_) / double(plotWidth()));
    const int decimals = std::max(0, 6 - int(std::floor(std::log10(double(step)))));
    const std::int64_t origin = samples_.originMicros();
    // Marks at whole steps from the first sample.
    std::int64_t mark = viewStart() - origin;
    mark = (mark >= 0 ? (mark + step - 1) / step : mark / step) * step;
    for (; mark + origin <= viewEnd_; mark += step) {
        const double x = xAtTime(mark + origin);
        painter.fillRect(QRect(int(x), axisTop, 1, 6), ink);
        painter.drawText(QRectF(x - 60, axisTop + 6, 120, AxisHeight - 6), Qt::AlignHCenter,
                         secondsText(mark, decimals));
    }
}

void TimelineView::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    const double x = std::max<double>(LabelWidth, event->position().x());
    const std::int64_t pointer = timeAtX(x);
    const double factor = std::pow(kZoomPerNotch, notches);
    const std::int64_t span = std::clamp<std::int64_t>(std::llround(double(spanMicros_) * factor),
                                                       kLeastSpanMicros, kGreatestSpanMicros);
    // The time under the pointer stays under it.
    const double share = (x - LabelWidth) / double(plotWidth());
    following_ = false;
    showTime(pointer + std::llround((1 - share) * double(span)), span);
    event->accept();
    emit moved();
}

void TimelineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragFrom_ = event->position().toPoint();
        dragEnd_ = viewEnd_;
    }
}

void TimelineView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
        const double moved = at.x() - dragFrom_->x();
        if (moved != 0 || following_) {
            following_ = false;
            showTime(dragEnd_ - std::llround(moved * double(spanMicros_) / double(plotWidth())),
                     spanMicros_);
            emit this->moved();
        }
    }
    if (at.x() >= LabelWidth)
        setCursorMicros(timeAtX(at.x()));
}

void TimelineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragFrom_.reset();
}

void TimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit lanesChanged();
}

TimelineWindow::TimelineWindow(const config::MonitorSamples& samples, QWidget* parent)
    : QWidget(parent, Qt::Window), samples_(samples), frames_(new QTimer(this)) {
    setObjectName("TimelineWindow");
    setWindowTitle("Timeline: DIO_ReadAll() and CTR_8254ReadAll(I)");
    resize(1100, 640);

    view = new TimelineView(samples, this);
    pauseButton = new QPushButton("Pause", this);
    pauseButton->setObjectName("pauseButton");
    cursorLabel = new QLabel(this);
    cursorLabel->setObjectName("cursorLabel");
    cursorLabel->setFont(consoleFont(11));
    laneScrollBar = new QScrollBar(Qt::Vertical, this);
    laneScrollBar->setObjectName("laneScrollBar");
    auto* hint = new QLabel("Wheel: zoom around the pointer.  Drag: pan.", this);

    auto* top = new QHBoxLayout;
    top->addWidget(pauseButton);
    top->addWidget(cursorLabel, 1);
    top->addWidget(hint);
    auto* lanes = new QHBoxLayout;
    lanes->setSpacing(0);
    lanes->addWidget(view, 1);
    lanes->addWidget(laneScrollBar);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(top);
    whole->addLayout(lanes, 1);

    connect(pauseButton, &QPushButton::clicked, this, [this] { setPaused(!isPaused()); });
    connect(view, &TimelineView::moved, this, [this] { setPaused(true); });
    connect(view, &TimelineView::cursorMoved, this,
            [this] { cursorLabel->setText(view->cursorTimeText()); });
    connect(view, &TimelineView::lanesChanged, this, &TimelineWindow::fitScrollBar);
    connect(laneScrollBar, &QScrollBar::valueChanged, view, &TimelineView::setFirstLaneShown);

    // A frame at the screen's rate, at most 60 a second, never one per monitor tick.
    frames_->setTimerType(Qt::PreciseTimer);
    frames_->setInterval(frameInterval());
    view->setFrameInterval(frameInterval());
    connect(frames_, &QTimer::timeout, this, &TimelineWindow::frame);
    fitScrollBar();
}

int TimelineWindow::frameInterval() const {
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const double rate = shown && shown->refreshRate() > 1 ? shown->refreshRate() : 60.0;
    return int(std::ceil(1000.0 / std::min<double>(rate, kMostFramesPerSecond)));
}

void TimelineWindow::setPaused(bool paused) {
    view->setFollowing(!paused);
    pauseButton->setText(paused ? "Resume" : "Pause");
    if (!paused && isVisible())
        frames_->start();
    else
        frames_->stop();
}

bool TimelineWindow::isPaused() const {
    return !view->isFollowing();
}

void TimelineWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    frames_->setInterval(frameInterval());
    view->setFrameInterval(frameInterval());
    view->refresh();
    if (!isPaused())
        frames_->start();
}

void TimelineWindow::hideEvent(QHideEvent* event) {
    frames_->stop();
    QWidget::hideEvent(event);
}

void TimelineWindow::frame() {
    // Nothing new, nothing to draw.
    if (samples_.endSequence() == framedUpTo_)
        return;
    framedUpTo_ = samples_.endSequence();
    view->refresh();
}

void TimelineWindow::fitScrollBar() {
    const int lanes = int(view->lanes().size());
    laneScrollBar->setRange(0, std::max(0, lanes - view->lanesThatFit()));
    laneScrollBar->setPageStep(view->lanesThatFit());
}

} // namespace tools
