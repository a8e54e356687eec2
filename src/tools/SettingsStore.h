#pragma once

#include "SettingsLocation.h"

#include "config/GenericToolSettings.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tools {

// The most a store file may hold (a real one holds about 200 bytes): a larger file is no store.
inline constexpr std::size_t SettingsFileCap = 64 * 1024;

// The generic tool's key in the machine-wide settings store. Where the location names a
// registry key ("HKEY_LOCAL_MACHINE\..."), on Windows, it is that key; otherwise it is a
// JSON file holding the key path, and under it each value with its type: a JSON integer is
// a 32-bit integer, a JSON string a string. The key is opened and closed in each call.
//
// The file's folder may be shared by a group (see SettingsFolder): only a regular file at the
// name is read, and a save never writes through the name.
class SettingsStore {
public:
    explicit SettingsStore(SettingsLocation location);

    // Opens the key for reading only, never creating it, and reads the values of these
    // names that it holds. Nothing when the key cannot be opened: it is missing, it may not
    // be read, or the store file is not valid (not JSON, over the cap, not a regular file).
    std::optional<config::SettingValues> read(std::span<const std::string_view> names) const;

    // Sets these values under the key, creating it when missing; the other values the program
    // knows stay as they were, and whatever else the file held is dropped. A file is replaced
    // whole, compactly (a new file, then a rename), so an interrupted save leaves the old
    // settings or the new ones; saves at once from several processes take turns, so none loses
    // another's values. A store file that is not valid is replaced. The folder is never
    // made: the install makes it. False when the key could not be opened for writing, or
    // another save held the store for seconds; nothing is written then, and a line on standard
    // error says why.
    bool write(const config::SettingValues& values) const;

private:
    SettingsLocation location_;
};

#ifndef _WIN32
// The store file's part, without the file: the values of these names that bytes hold, nothing
// when they are not a store; and the bytes a save of values makes over file (nothing there, or
// not a store: nullopt), nothing when they would be larger than SettingsFileCap.
std::optional<config::SettingValues> StoredValues(std::string_view file,
                                                  std::span<const std::string_view> names);
std::optional<std::string> SavedStore(std::optional<std::string_view> file,
                                      const config::SettingValues& values);
#endif

} // namespace tools
