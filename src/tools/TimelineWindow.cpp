/*
 * Draws recorded monitor samples as lanes over a shared time axis, with a cursor, zooming and
 * panning, in a window that can follow the newest samples or stand still. The window's timer
 * notices new samples and has the view refresh; the view moves its time range to the newest sample
 * when following, then asks for a paced repaint. Painting summarises the samples into one entry
 * per pixel column, so a lane draws columns rather than samples. The view holds the following
 * state; user moves reach the window as signals, and the window answers by pausing or resuming,
 * which keeps its button and timer in step. Times are kept as the samples give them and made
 * relative to the first sample for display.
 */
#include "TimelineWindow.h"

#include "Fonts.h"
#include "FrameRate.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tools {

namespace {

// Bounds of the visible span, from 100 microseconds to one hour. The lower bound also keeps the
// span above zero, which xAtTime() divides by.
constexpr std::int64_t kLeastSpanMicros = 100;
constexpr std::int64_t kGreatestSpanMicros = 60LL * 60 * 1'000'000;
// One wheel notch or + press shows 80% of the previous span; the opposite direction divides by it,
// so - shows 125%.
constexpr double kZoomPerNotch = 0.8;
// In pixels: axisStep() picks the first step whose marks stand at least this far apart, so that
// neighbouring labels keep clear of each other.
constexpr int kLeastAxisLabelGap = 90;

const QColor kPlotBackground(24, 28, 32);
const QColor kOtherLaneBackground(32, 37, 42); // every other lane, to tell them apart
const QColor kGridColour(60, 66, 72);
const QColor kCursorColour(255, 255, 255);
const QColor kNotReadColour(88, 92, 96); // a group the sample did not read
constexpr int kScaleWidth = 40;          // the counter lanes' least and greatest reading
constexpr double kPanShare = 0.1;        // of the span, a key press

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
    // Leaves the switch for the colour after it, which also serves a value that matches no case.
    case config::SampleGroup::Counters:
        break;
    }
    return {200, 160, 250};
}

// 1, 2 or 5 times a power of ten: the step of the axis marks.
std::int64_t axisStep(double microsPerPixel) {
    // For example, a span of 1 s over 1000 pixels is 1000 microseconds a pixel, so marks must be
    // at least 90,000 apart. The step climbs 1, 2, 5, 10 and so on up to 50,000, then stops at
    // 100,000: a mark each 0.1 s.
    const double least = microsPerPixel * kLeastAxisLabelGap;
    double step = 1;
    while (step < least) {
        // The three factors multiply to ten, so each full round ends on the next power of ten.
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
    // Move events are needed with no button pressed too: the cursor follows a hovering pointer.
    setMouseTracking(true);
    // Qt does not clear the background before a paint, so paintEvent() has to fill each pixel of
    // the region itself; an area it skipped would show stale content.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(consoleFont(11));
    setMinimumSize(LabelWidth + 200, AxisHeight + 4 * BitLaneHeight);
    nextFrame_ = new QTimer(this);
    // Single shot: requests that arrive while it runs share the one repaint at its end.
    nextFrame_->setSingleShot(true);
    nextFrame_->setTimerType(Qt::PreciseTimer);
    setFocusPolicy(Qt::StrongFocus);
    connect(nextFrame_, &QTimer::timeout, this, [this] {
        // New samples alone leave the lane names and the values under the cursor as they are,
        // but not the axis, whose labels reach into the names' column, nor the counters' scale.
        if (labelsPending_) {
            update();
        } else {
            QRegion region(LabelWidth, 0, plotWidth(), plotBottom());
            region += QRect(0, plotBottom(), width(), AxisHeight);
            for (int lane = firstLane_; lane < int(lanes_.size()); ++lane) {
                const QRect shown = laneRect(lane);
                // Lanes are stacked downwards, so the first one with no visible rows ends the
                // search.
                if (shown.isEmpty())
                    break;
                if (lanes_[std::size_t(lane)].isCounter())
                    region +=
                        QRect(LabelWidth - kScaleWidth, shown.top(), kScaleWidth, shown.height());
            }
            update(region);
        }
        labelsPending_ = false;
    });
    // Builds the lanes at once. The lanesChanged() this may emit comes before anyone can be
    // connected, so the owner has to read the lanes itself after construction.
    refresh();
}

void TimelineView::setFrameInterval(int milliseconds) {
    frameInterval_ = milliseconds;
}

void TimelineView::requestFrame(bool labelsToo) {
    // Recorded before the early return, so that a request joining a frame already scheduled can
    // still widen it to the labels.
    labelsPending_ |= labelsToo;
    if (nextFrame_->isActive())
        return;
    // Spaces repaints by the frame interval, counted from the last paint. With an interval of 16
    // ms and a paint 5 ms ago the timer waits 11 ms; after 40 ms, or before the first paint, it
    // waits 0.
    const qint64 since = lastFrame_.isValid() ? lastFrame_.elapsed() : frameInterval_;
    nextFrame_->start(int(std::max<qint64>(0, frameInterval_ - since)));
}

void TimelineView::refresh() {
    const std::uint8_t groups = samples_.groupsKept();
    // The lanes are rebuilt only when the layout or the set of kept groups differs from the one
    // they were made for, since this runs for each frame with new samples.
    if (samples_.layout() != lanesLayout_ || groups != lanesGroups_) {
        lanesLayout_ = samples_.layout();
        lanesGroups_ = groups;
        lanes_ = config::LanesFor(lanesLayout_, groups);
        // The new list may be shorter. The index is brought back into range before the signal,
        // whose receivers measure the lanes from it.
        firstLane_ = std::clamp(firstLane_, 0, std::max(0, int(lanes_.size()) - 1));
        labelsPending_ = true;
        emit lanesChanged();
    }
    bool labels = false;
    // The emptiness check guards the subtraction below: without a sample there is no last sequence
    // to ask for.
    if (following_ && !samples_.empty()) {
        viewEnd_ = samples_.micros(samples_.endSequence() - 1);
        // While the recording is shorter than the wanted span, the view shows just the recording:
        // with 10 s wanted and 3 s recorded it spans 3 s, and grows until it reaches 10 s. The
        // wanted span itself is left alone.
        spanMicros_ =
            std::min(wantedSpan_, std::max(kLeastSpanMicros, viewEnd_ - samples_.originMicros()));
        // Under a resting pointer the time moves on with the view, so the cursor is worked out
        // again, and with it the values written beside the lane names.
        if (pointerX_) {
            cursor_ = timeAtX(*pointerX_);
            labels = true;
            emit cursorMoved();
        }
    }
    requestFrame(labels);
}

void TimelineView::setFollowing(bool following) {
    following_ = following;
    // Turning following on takes the view to the newest sample at once, without waiting for
    // another to arrive.
    refresh();
}

void TimelineView::setFirstLaneShown(int lane) {
    lane = std::clamp(lane, 0, std::max(0, int(lanes_.size()) - 1));
    if (lane != firstLane_) {
        firstLane_ = lane;
        requestFrame();
    }
}

// Counts the lanes from the first shown one that fit whole. With 100 pixels and lanes 30 high, the
// fourth would end at 120, so the answer is 3. At least 1, so that the scroll bar's page step
// never becomes zero.
int TimelineView::lanesThatFit() const {
    int fit = 0;
    for (int y = 0, lane = firstLane_; lane < int(lanes_.size()); ++lane, ++fit) {
        y += laneHeight(lanes_[std::size_t(lane)]);
        if (y > plotBottom())
            break;
    }
    return std::max(fit, 1);
}

// The furthest the view need scroll: the first lane from which the rest, down to the last, fit
// whole. It adds heights from the bottom up; ten lanes 30 high in 100 pixels give 7, which shows
// lanes 7, 8 and 9.
int TimelineView::lastFirstLane() const {
    int first = int(lanes_.size());
    for (int used = 0; first > 0; --first) {
        used += laneHeight(lanes_[std::size_t(first - 1)]);
        if (used > plotBottom())
            break;
    }
    // When not even the last lane fits whole, the loop stops at the list's size, which is no lane;
    // the last index is used instead. An empty list gives 0.
    return std::min(first, std::max(0, int(lanes_.size()) - 1));
}

// The rows a lane takes on screen, cut off at the axis. Empty for a lane scrolled off above, one
// that would start at or below the axis, or an index past the end.
QRect TimelineView::laneRect(int lane) const {
    if (lane < firstLane_ || lane >= int(lanes_.size()))
        return {};
    int top = 0;
    for (int index = firstLane_; index < lane; ++index)
        top += laneHeight(lanes_[std::size_t(index)]);
    if (top >= plotBottom())
        return {};
    return QRect(0, top, width(),
                 std::min(laneHeight(lanes_[std::size_t(lane)]), plotBottom() - top));
}

void TimelineView::showTime(std::int64_t end, std::int64_t span) {
    // Both spans are set, so that following resumes at the zoom chosen here; refresh() may then
    // shorten the visible one for a short recording.
    spanMicros_ = wantedSpan_ = std::clamp(span, kLeastSpanMicros, kGreatestSpanMicros);
    viewEnd_ = end;
    requestFrame();
}

void TimelineView::moveTo(std::int64_t end, std::int64_t span) {
    // Cleared before the range is set: while following, the next refresh() would put the end back
    // at the newest sample.
    following_ = false;
    showTime(end, span);
    emit moved();
}

// At least 1 even in a window narrower than the names, because the conversions between time and
// pixels divide by it.
int TimelineView::plotWidth() const {
    return std::max(1, width() - LabelWidth);
}
int TimelineView::plotBottom() const {
    return std::max(0, height() - AxisHeight);
}

int TimelineView::laneHeight(const config::SampleLane& lane) {
    return lane.isCounter() ? CounterLaneHeight : BitLaneHeight;
}

// The inverse of xAtTime(), rounded to a whole microsecond. In a view of 1,000,000 microseconds
// over 1000 pixels, a point 250 pixels into the plot lies 250,000 after the view's start.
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

// Time since the first sample, to the microsecond; empty without a cursor.
QString TimelineView::cursorTimeText() const {
    if (!cursor_)
        return {};
    return "t = " + secondsText(*cursor_ - samples_.originMicros(), 6);
}

// The lane's name, followed by its value at the cursor if there is one: a dash where no value is
// found, four upper-case hex digits for a counter (255 reads 00FF), a plain number for a bit.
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

// The per-column summary of one byte, computed at most once a paint for each group and then shared
// by the lanes of its bits. It relies on frameSpan_ being set for the current paint. Use the
// returned reference before calling again, since another call may add summaries or refill the
// empty one.
const std::vector<config::ByteColumn>& TimelineView::byteColumns(config::SampleGroup group,
                                                                 std::size_t byte) {
    const auto find = [&]() -> const ByteSummary* {
        for (std::size_t n = 0; n < byteSummariesUsed_; ++n)
            if (byteSummaries_[n].group == group && byteSummaries_[n].byte == byte)
                return &byteSummaries_[n];
        return nullptr;
    };
    if (const ByteSummary* found = find())
        return found->columns;
    // Every byte of the group in one pass over the samples: its other lanes come next.
    const std::size_t bytes = std::max<std::size_t>(1, samples_.layout().bytes(group));
    // One block of columns for each byte, in byte order: with 900 columns, byte 1 occupies entries
    // 900 to 1799.
    groupColumns_.resize(bytes * frameSpan_.columns);
    config::SummariseBytes(samples_, group, 0, bytes, frameSpan_, groupColumns_);
    for (std::size_t each = 0; each < bytes; ++each) {
        // Entries left from earlier paints are overwritten before new ones are added, so their
        // column buffers can be reused.
        if (byteSummariesUsed_ == byteSummaries_.size())
            byteSummaries_.push_back({group, each, {}});
        ByteSummary& summary = byteSummaries_[byteSummariesUsed_++];
        summary.group = group;
        summary.byte = each;
        const auto from = groupColumns_.begin() + std::ptrdiff_t(each * frameSpan_.columns);
        summary.columns.assign(from, from + std::ptrdiff_t(frameSpan_.columns));
    }
    if (const ByteSummary* found = find())
        return found->columns;
    // Reached for a byte outside the group's layout: columns with nothing in them, as many as the
    // caller expects, so the lane is drawn blank.
    emptyColumns_.assign(frameSpan_.columns, config::ByteColumn{});
    return emptyColumns_;
}

void TimelineView::paintEvent(QPaintEvent* event) {
    // The moment requestFrame() counts its interval from, so repaints Qt starts by itself are
    // paced against too.
    lastFrame_.start();
    QPainter painter(this);
    const QRegion& region = event->region();

    // One column for each plot pixel, fixed for the whole paint so that all lanes line up.
    frameSpan_ = {viewStart(), double(spanMicros_) / double(plotWidth()), std::size_t(plotWidth())};
    // Forgets the previous paint's summaries, which belong to other samples or another time range,
    // but keeps their storage.
    byteSummariesUsed_ = 0;
    int top = 0;
    for (int index = firstLane_; index < int(lanes_.size()) && top < plotBottom(); ++index) {
        const config::SampleLane& lane = lanes_[std::size_t(index)];
        const int height = laneHeight(lane);
        // Chosen by the lane's index and not its place on screen, so a lane keeps its shade when
        // scrolled.
        const QColor& background = index % 2 ? kOtherLaneBackground : kPlotBackground;
        if (lane.isCounter()) {
            painter.fillRect(LabelWidth, top, plotWidth(), height, background);
            // Lines are filled as rectangles one pixel wide: the raster engine strokes a line
            // with the default pen many times slower.
            painter.fillRect(LabelWidth, top + height - 1, plotWidth(), 1, kGridColour);
        }
        // The label goes first: drawCounterLane() then writes its scale over the right end of the
        // same column, which this fill would otherwise wipe out.
        const QRect label(0, top, LabelWidth, height);
        if (region.intersects(label)) {
            painter.fillRect(label, palette().window());
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(QRect(4, top, LabelWidth - 8 - kScaleWidth, height),
                             Qt::AlignVCenter | Qt::AlignLeft, laneText(index));
        }
        // Each lane draws within its own rows.
        if (lane.isCounter())
            drawCounterLane(painter, lane, top, height);
        else
            drawBitLane(painter, lane, top, height, background);
        top += height;
    }
    if (top < plotBottom())
        painter.fillRect(0, top, LabelWidth, plotBottom() - top, palette().window());
    if (top < plotBottom())
        painter.fillRect(LabelWidth, top, plotWidth(), plotBottom() - top, kPlotBackground);
    // After the lanes, because the last one is drawn at full height and may run below the plot;
    // the axis covers the excess.
    drawAxis(painter);
    if (cursor_) {
        const double x = xAtTime(*cursor_);
        // A cursor outside the visible range is kept but not drawn; without the left bound its
        // line would cross the lane names.
        if (x >= LabelWidth && x < width()) {
            painter.setPen(kCursorColour);
            painter.drawLine(QPointF(x, 0), QPointF(x, plotBottom()));
        }
    }
}

// A run of columns with one level is one line. A column in which the bit changed is a
// vertical line across the lane, and a run of such columns one band: the bit changed faster
// than the pixels can show. Columns whose samples did not read the group are a grey band.
void TimelineView::drawBitLane(QPainter& painter, const config::SampleLane& lane, int top,
                               int height, const QColor& laneBackground) {
    const std::vector<config::ByteColumn>& columns = byteColumns(lane.group, lane.byte);
    const auto mask = static_cast<std::uint8_t>(1u << lane.bit);
    const int width = int(columns.size());
    // The image is reused between lanes and paints. Its old content does not matter, as the rows
    // below are all filled before the trace is set.
    if (laneImage_.width() != width || laneImage_.height() != height)
        laneImage_ = QImage(width, height, QImage::Format_RGB32);
    const QRgb background = laneBackground.rgb();
    const QRgb colour = laneColour(lane.group).rgb(), notRead = kNotReadColour.rgb();
    // Three rows stay free above the trace and three below it, the lowest of them being the grid
    // line.
    const int high = 3, low = height - 4;
    // The rows' addresses once: scanLine() checks the image for sharing at every call.
    uchar* const pixels = laneImage_.bits();
    const qsizetype stride = laneImage_.bytesPerLine();
    const auto row = [&](int y) { return reinterpret_cast<QRgb*>(pixels + y * stride); };
    for (int y = 0; y < height - 1; ++y)
        std::fill_n(row(y), width, background);
    std::fill_n(row(height - 1), width, kGridColour.rgb());
    for (int column = 0; column < width; ++column) {
        const config::ByteColumn& shown = columns[std::size_t(column)];
        if (!shown.present) {
            if (shown.notRead)
                for (int y = high; y <= low; ++y)
                    row(y)[column] = notRead;
            // A column with no sample at all, neither present nor marked as not read, stays
            // background and shows as a gap.
            continue;
        }
        const bool one = shown.ones & mask, zero = shown.zeros & mask;
        if (one && zero) {
            for (int y = high; y <= low; ++y)
                row(y)[column] = colour;
        } else {
            row(one ? high : low)[column] = colour;
        }
    }
    painter.drawImage(LabelWidth, top, laneImage_);
}

// Greys out the columns from from up to, but not including, to; an empty range draws nothing.
void TimelineView::drawNotRead(QPainter& painter, std::size_t from, std::size_t to, int top,
                               int height) {
    if (to > from)
        painter.fillRect(QRect(LabelWidth + int(from), top + 3, int(to - from), height - 6),
                         kNotReadColour);
}

// A stepped line, scaled to the least and greatest reading in view.
void TimelineView::drawCounterLane(QPainter& painter, const config::SampleLane& lane, int top,
                                   int height) {
    valueColumns_.resize(frameSpan_.columns);
    config::SummariseCounter(samples_, lane.byte, frameSpan_, valueColumns_);
    // Start values the wrong way round: any reading puts them in order, so least still above
    // greatest after the loop means that no column held a reading.
    std::uint16_t least = 0xFFFF, greatest = 0;
    std::optional<std::size_t> notReadFrom;
    // Runs one step past the last column, where notRead is false, so that a grey band reaching the
    // right edge is closed and drawn as well.
    for (std::size_t column = 0; column <= valueColumns_.size(); ++column) {
        const bool notRead = column < valueColumns_.size() && !valueColumns_[column].present &&
                             valueColumns_[column].notRead;
        if (notRead && !notReadFrom)
            notReadFrom = column;
        else if (!notRead && notReadFrom) {
            drawNotRead(painter, *notReadFrom, column, top, height);
            notReadFrom.reset();
        }
        if (column < valueColumns_.size() && valueColumns_[column].present) {
            least = std::min(least, valueColumns_[column].least);
            greatest = std::max(greatest, valueColumns_[column].greatest);
        }
    }
    // Without a reading there is neither trace nor scale to draw; any grey bands are already
    // painted.
    if (least > greatest)
        return;
    // The least reading lands on row height - 4 of the lane and the greatest on row 3. In a lane
    // 40 high with readings 100 to 300, a reading of 200 gives 36 - 100 * 33 / 200 = 19.5, row 20.
    // When all readings are equal the line runs through the middle.
    const double bottom = top + height - 4, range = std::max(1, greatest - least);
    const auto yOf = [&](std::uint16_t value) {
        return int(std::lround(greatest == least
                                   ? top + height / 2.0
                                   : bottom - double(value - least) * (height - 7) / range));
    };
    const QColor colour = laneColour(lane.group);
    // Outside the 16-bit range of a reading, so it cannot be mistaken for one.
    constexpr int kNoRun = -1;
    int run = kNoRun; // the reading of the line being drawn
    std::size_t runStart = 0;
    // Draws the level line that ends before column, one pixel longer so that it touches what comes
    // next: a run over columns 10 to 19 is drawn 11 pixels wide.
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
            // Ending the run here leaves a gap in the trace rather than a line across columns with
            // no reading.
            endRun(column);
            continue;
        }
        // The reading changed within this column: a vertical line covers its extremes, and the
        // level line goes on from the last reading in the next column.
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
    // The scale stands beside the trace, at the right of the lane's name.
    const QRect scale(LabelWidth - kScaleWidth, top, kScaleWidth - 4, height);
    painter.fillRect(scale, palette().window());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(scale, Qt::AlignTop | Qt::AlignRight,
                     QString("%1").arg(greatest, 4, 16, QChar('0')).toUpper());
    painter.drawText(scale.adjusted(0, 0, 0, -2), Qt::AlignBottom | Qt::AlignRight,
                     QString("%1").arg(least, 4, 16, QChar('0')).toUpper());
}

std::vector<TimelineView::AxisMark> TimelineView::axisMarks() const {
    std::vector<AxisMark> marks;
    const std::int64_t step = axisStep(double(spanMicros_) / double(plotWidth()));
    // Just enough decimals to tell neighbouring marks apart: a step of 200,000 microseconds gives
    // 6 - 5 = 1, as in 0.2 s, and steps of a second or more give none.
    const int decimals = std::max(0, 6 - int(std::floor(std::log10(double(step)))));
    const std::int64_t origin = samples_.originMicros();
    // Marks at whole steps from the first sample, none before it.
    std::int64_t mark = std::max<std::int64_t>(0, viewStart() - origin);
    // Rounds up to a whole step: a view starting 230,000 after the first sample with a step of
    // 100,000 has its first mark at 300,000.
    mark = (mark + step - 1) / step * step;
    for (; mark + origin <= viewEnd_; mark += step)
        marks.push_back({xAtTime(mark + origin), secondsText(mark, decimals)});
    return marks;
}

void TimelineView::drawAxis(QPainter& painter) {
    const int axisTop = plotBottom();
    painter.fillRect(0, axisTop, width(), AxisHeight, palette().window());
    const QColor ink = palette().color(QPalette::WindowText);
    painter.fillRect(LabelWidth, axisTop, plotWidth(), 1, ink);
    painter.setPen(ink);
    for (const AxisMark& mark : axisMarks()) {
        painter.fillRect(QRect(int(mark.x), axisTop, 1, 6), ink);
        // The label is centred on its mark and may reach 60 pixels to either side, also into the
        // column under the lane names.
        painter.drawText(QRectF(mark.x - 60, axisTop + 6, 120, AxisHeight - 6), Qt::AlignHCenter,
                         mark.text);
    }
}

void TimelineView::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 units for one notch of a common wheel; finer devices send less, which gives a
    // fractional notch and a smaller zoom.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    // Over the lane names the zoom holds the left edge of the plot.
    const double x = std::max<double>(LabelWidth, event->position().x());
    const std::int64_t pointer = timeAtX(x);
    const double factor = std::pow(kZoomPerNotch, notches);
    // Clamped before the new end is worked out from it; with an unclamped span, zooming on at a
    // limit would shift the view.
    const std::int64_t span = std::clamp<std::int64_t>(std::llround(double(spanMicros_) * factor),
                                                       kLeastSpanMicros, kGreatestSpanMicros);
    // The time under the pointer stays under it.
    const double share = (x - LabelWidth) / double(plotWidth());
    // With 0 to 1,000,000 in view and the pointer at 250,000, a quarter across, one notch in gives
    // a span of 800,000 and an end of 250,000 + 0.75 * 800,000 = 850,000. The view then starts at
    // 50,000, and 250,000 is again a quarter across.
    moveTo(pointer + std::llround((1 - share) * double(span)), span);
    event->accept();
}

void TimelineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragFrom_ = event->position().toPoint();
        // Each move of the drag is measured from this end and not from the previous move, so
        // rounding does not add up.
        dragEnd_ = viewEnd_;
    }
}

void TimelineView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
        const double moved = at.x() - dragFrom_->x();
        // Dragging right brings earlier times into view. While following, even a move with no
        // sideways part ends it, so the view stops running away under the held button.
        if (moved != 0 || following_)
            moveTo(dragEnd_ - std::llround(moved * double(spanMicros_) / double(plotWidth())),
                   spanMicros_);
    }
    // After the drag has moved the view, so that the cursor's time is taken from the new range.
    if (at.x() >= LabelWidth) {
        setCursorMicros(timeAtX(at.x()));
        pointerX_ = at.x();
    } else {
        // The cursor stays at its last time; it merely stops being tied to the pointer.
        pointerX_.reset();
    }
}

void TimelineView::leaveEvent(QEvent* event) {
    pointerX_.reset();
    QWidget::leaveEvent(event);
}

void TimelineView::keyPressEvent(QKeyEvent* event) {
    const std::int64_t pan =
        std::max<std::int64_t>(1, std::llround(kPanShare * double(spanMicros_)));
    // The time one pixel covers, the cursor's step. At least 1: a span of 100 microseconds over
    // 1000 pixels would round to 0 and the cursor would not move.
    const std::int64_t column =
        std::max<std::int64_t>(1, std::llround(double(spanMicros_) / double(plotWidth())));
    // Zoom keeps the cursor where it is when it is in view, else the middle of the view.
    const auto zoom = [&](double factor) {
        const std::int64_t span = std::clamp<std::int64_t>(
            std::llround(double(spanMicros_) * factor), kLeastSpanMicros, kGreatestSpanMicros);
        const std::int64_t centre = cursor_ && *cursor_ >= viewStart() && *cursor_ <= viewEnd_
                                        ? *cursor_
                                        : viewEnd_ - spanMicros_ / 2;
        const double share = double(centre - viewStart()) / double(spanMicros_);
        moveTo(centre + std::llround((1 - share) * double(span)), span);
    };
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Plus:
    // The = key counts as +, so that zooming in needs no Shift on layouts where the two share a
    // key.
    case Qt::Key_Equal:
        zoom(kZoomPerNotch);
        break;
    case Qt::Key_Minus:
        zoom(1 / kZoomPerNotch);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int sign = event->key() == Qt::Key_Left ? -1 : 1;
        if (shift) {
            // Unties the cursor from a resting pointer; otherwise the next refresh() while
            // following would pull it back there.
            pointerX_.reset();
            // Without a cursor yet, the step starts from the middle of the view.
            setCursorMicros((cursor_ ? *cursor_ : viewEnd_ - spanMicros_ / 2) + sign * column);
        } else {
            moveTo(viewEnd_ + sign * pan, spanMicros_);
        }
        break;
    }
    case Qt::Key_Home:
        // An end one span after the first sample puts that sample at the left edge.
        moveTo(samples_.originMicros() + spanMicros_, spanMicros_);
        break;
    case Qt::Key_End:
        // Only asked for: the window resumes, so that its button and timer change together with
        // the view.
        emit followAsked();
        break;
    default:
        QWidget::keyPressEvent(event);
        // Returns before accept(), leaving keys not used here to the base class.
        return;
    }
    event->accept();
}

void TimelineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragFrom_.reset();
}

void TimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The lanes are the same, but how many fit depends on the height, so the scroll bar has to be
    // fitted again.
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
    auto* hint = new QLabel("Wheel, + and -: zoom.  Drag, Left and Right: pan.  "
                            "Shift+Left and Shift+Right: cursor.  Home: start.  End: follow.",
                            this);
    hint->setObjectName("keysLabel");
    hint->setWordWrap(true);
    emptyLabel = new QLabel("No monitor box is enabled: check DIO_ReadAll() or "
                            "CTR_8254ReadAll(I) in the main window to see its lanes here.",
                            this);
    emptyLabel->setObjectName("emptyLabel");
    emptyLabel->setAlignment(Qt::AlignCenter);

    auto* top = new QHBoxLayout;
    top->addWidget(pauseButton);
    top->addWidget(cursorLabel, 1);
    auto* lanes = new QHBoxLayout;
    lanes->setSpacing(0);
    lanes->addWidget(view, 1);
    lanes->addWidget(laneScrollBar);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(top);
    whole->addWidget(emptyLabel);
    whole->addLayout(lanes, 1);
    whole->addWidget(hint);

    connect(pauseButton, &QPushButton::clicked, this, [this] { setPaused(!isPaused()); });
    // Any pan or zoom by the user pauses, so the part looked at is not carried away by new
    // samples.
    connect(view, &TimelineView::moved, this, [this] { setPaused(true); });
    connect(view, &TimelineView::followAsked, this, [this] { setPaused(false); });
    connect(view, &TimelineView::cursorMoved, this,
            [this] { cursorLabel->setText(view->cursorTimeText()); });
    connect(view, &TimelineView::lanesChanged, this, &TimelineWindow::fitScrollBar);
    connect(laneScrollBar, &QScrollBar::valueChanged, view, &TimelineView::setFirstLaneShown);

    // A frame at the screen's rate, at most 60 a second, never one per monitor tick.
    frames_->setTimerType(Qt::PreciseTimer);
    frames_->setInterval(frameInterval());
    view->setFrameInterval(frameInterval());
    connect(frames_, &QTimer::timeout, this, &TimelineWindow::frame);
    // Needed once by hand: the view built its lanes in its constructor, before lanesChanged() was
    // connected.
    fitScrollBar();
}

int TimelineWindow::frameInterval() const {
    return FrameInterval(this);
}

// The single way to pause or resume, for the button and the view's signals alike. The timer runs
// only while the window is visible and following; resumed while hidden, it is started by
// showEvent().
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
    // On the first show only, so that a window the user has moved or resized comes back as it was
    // left.
    if (!placed_) {
        placed_ = true;
        placeOnScreen();
    }
    QWidget::showEvent(event);
    // Asked again at each show, as the window may now be on another screen than when it was built.
    frames_->setInterval(frameInterval());
    view->setFrameInterval(frameInterval());
    // Catches up with samples that arrived while the window was hidden and its timer stopped.
    view->refresh();
    if (!isPaused())
        frames_->start();
    view->setFocus();
}

void TimelineWindow::placeOnScreen() {
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    const QRect room = shown->availableGeometry();
    // Before the window manager framed the window its frame is unknown: allow for a title bar.
    QSize frame = frameGeometry().size() - size();
    if (frame.isEmpty())
        frame = QSize(8, 40);
    // size() leaves out the frame, so the frame's share is taken off the room first.
    resize(std::min(width(), room.width() - frame.width()),
           std::min(height(), room.height() - frame.height()));
    // From here on the rectangle includes the frame, as pos() and move() do. In a room of 1280 by
    // 720 with an 8 by 40 frame, the 1100 by 640 window takes 1108 by 680; placed at y = 100 it is
    // moved up to y = 40.
    QRect placed(pos(), size() + frame);
    if (placed.bottom() > room.bottom())
        placed.moveBottom(room.bottom());
    if (placed.right() > room.right())
        placed.moveRight(room.right());
    // Last, so that it wins over the moves above: if the window is larger than the room, its top
    // left corner with the title bar stays reachable.
    placed.moveTopLeft(
        QPoint(std::max(placed.left(), room.left()), std::max(placed.top(), room.top())));
    move(placed.topLeft());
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
    // When the range shrinks below the current value, Qt lowers the value and emits valueChanged,
    // which scrolls the view back to a lane that exists.
    laneScrollBar->setRange(0, view->lastFirstLane());
    laneScrollBar->setPageStep(view->lanesThatFit());
    // With no lanes the plot is blank, so a text explains how to get some.
    emptyLabel->setVisible(view->lanes().empty());
}

} // namespace tools
