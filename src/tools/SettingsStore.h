#pragma once

#include "SettingsLocation.h"

#include "config/GenericToolSettings.h"

#include <optional>
#include <span>
#include <string_view>

namespace tools {

// The generic tool's key in the machine-wide settings store. Where the location names a
// registry key ("HKEY_LOCAL_MACHINE\..."), on Windows, it is that key; otherwise it is a
// JSON file holding the key path, and under it each value with its type: a JSON integer is
// a 32-bit integer, a JSON string a string. The key is opened and closed in each call.
class SettingsStore {
public:
    explicit SettingsStore(SettingsLocation location);

    // Opens the key for reading only, never creating it, and reads the values of these
    // names that it holds. Nothing when the key cannot be opened: it is missing, it may not
    // be read, or the store file is not valid.
    std::optional<config::SettingValues> read(std::span<const std::string_view> names) const;

    // Sets these values under the key, creating it when missing; other values stay as they
    // were. A file is replaced whole (a new file, then a rename), so an interrupted save
    // leaves the old settings or the new ones. A store file that is not valid is replaced.
    // False when the key could not be opened for writing; nothing is written then.
    bool write(const config::SettingValues& values) const;

private:
    SettingsLocation location_;
};

} // namespace tools
