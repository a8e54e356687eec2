#include "FrameRate.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tools {

namespace {
constexpr double kMostFramesPerSecond = 60;
} // namespace

int FrameInterval(const QWidget* widget) {
    const QScreen* shown =
        widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    const double rate = shown && shown->refreshRate() > 1 ? shown->refreshRate() : 60.0;
    return int(std::ceil(1000.0 / std::min(rate, kMostFramesPerSecond)));
}

} // namespace tools
