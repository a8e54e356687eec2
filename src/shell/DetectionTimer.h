#pragma once

#include <QTimer>

namespace shell {

// The card detection's timer. Its Tag is the detection request: not 0, the next tick
// detects; 0, a tick does nothing. So the timer rests while the Tag is 0: a tick that finds
// it 0 stops the timer, and storing a non-zero Tag starts it again unless it runs. The
// detections come at the same ticks as with a timer that never stops (a request is served
// within 500 ms, and new requests never postpone a pending tick), but an idle program is
// not woken twice a second for nothing.
class DetectionTimer : public QTimer {
    Q_OBJECT
public:
    explicit DetectionTimer(QObject* parent = nullptr);

    // An integer as the window's other timers carry, that wakes its timer when set non-zero.
    class Request {
    public:
        explicit Request(DetectionTimer& timer) : timer_(timer) {}
        Request(const Request&) = delete;
        Request& operator=(qint64 value);
        operator qint64() const { return value_; }

    private:
        DetectionTimer& timer_;
        qint64 value_ = 0;
    };

    Request Tag{*this};

    // A detection that no result code cancels: the boards on the bus have changed, so the
    // report and the counts may be those of a board that is no longer there. Wakes the timer;
    // the next detection takes it.
    void requestForBoardSetChange();
    bool takeBoardSetChange();

private:
    bool boardSetChanged_ = false;
};

} // namespace shell
