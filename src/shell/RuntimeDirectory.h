#pragma once

#include <string>

namespace shell {

// Gives the program a runtime folder where the session gives none (XDG_RUNTIME_DIR unset, as
// for root without a login session): the user's private folder that Qt would fall back to,
// named in XDG_RUNTIME_DIR so that Qt takes it without a warning. Call it before the
// application object exists.
void ProvideRuntimeDirectory();

// <base>/runtime-<user>, made with mode 0700 or brought to it. Empty when that place holds
// anything but the user's own folder (a link, a file, another user's folder) or cannot be made.
std::string PrivateRuntimeDirectory(const std::string& base, const std::string& user);

} // namespace shell
