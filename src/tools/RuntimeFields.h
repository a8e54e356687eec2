#pragma once

#include "board/BoardSession.h"

namespace tools {

// What the window knows of the attached board: the board session, under the window's name.
// All zero when the window is created.
struct RuntimeFields : board::BoardSession {};

} // namespace tools
