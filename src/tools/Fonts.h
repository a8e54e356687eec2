#pragma once

#include <QFont>

namespace tools {

// The window's font: "MS Sans Serif", 11 pixels, or the nearest sans-serif face.
QFont windowFont();

// "Lucida Console" at the given pixel size, or the nearest fixed-pitch face. Asking for
// the typewriter style keeps the fallback fixed-pitch.
QFont consoleFont(int pixels, bool bold = false);

} // namespace tools
