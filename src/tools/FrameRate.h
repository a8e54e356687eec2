#pragma once

class QWidget;

namespace tools {

// The time of one frame on the widget's screen, in milliseconds: at most 60 frames a second,
// and 60 where the screen does not say its rate.
int FrameInterval(const QWidget* widget);

} // namespace tools
