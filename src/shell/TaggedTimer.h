#pragma once

#include <QTimer>

namespace shell {

// A timer that carries an integer of the program's own, as the window's timers do.
class TaggedTimer : public QTimer {
    Q_OBJECT
public:
    using QTimer::QTimer;
    qint64 Tag = 0;
};

} // namespace shell
