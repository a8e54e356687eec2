#pragma once

class QStyle;

namespace tools {

// The program's look: Fusion, with group boxes as the window's design draws them, the title
// set into the frame line at mid-title height. The caller owns the style.
QStyle* MakeProgramStyle();

} // namespace tools
