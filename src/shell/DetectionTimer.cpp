#include "DetectionTimer.h"

#include <utility>

namespace shell {

DetectionTimer::DetectionTimer(QObject* parent) : QTimer(parent) {
    // Connected before any handler, so it runs first at each tick; the handler still sees
    // the tick and, with the Tag 0, does nothing.
    connect(this, &QTimer::timeout, this, [this] {
        if (Tag == 0 && !boardSetChanged_)
            stop();
    });
}

void DetectionTimer::requestForBoardSetChange() {
    boardSetChanged_ = true;
    if (!isActive())
        start();
}

bool DetectionTimer::takeBoardSetChange() {
    return std::exchange(boardSetChanged_, false);
}

DetectionTimer::Request& DetectionTimer::Request::operator=(qint64 value) {
    value_ = value;
    if (value != 0 && !timer_.isActive())
        timer_.start();
    return *this;
}

} // namespace shell
