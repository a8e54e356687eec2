#pragma once

#ifdef _WIN32

#include "config/GenericToolSettings.h"

#include <QString>

#include <optional>
#include <span>
#include <string_view>

// The settings store on Windows: a key of the machine-wide registry, given as
// "HKEY_LOCAL_MACHINE\<key path>". Integers are REG_DWORD values, strings REG_SZ.
namespace tools::registry {

// True for a location that names a key under HKEY_LOCAL_MACHINE.
bool isRegistryKey(const QString& location);
std::optional<config::SettingValues> read(const QString& location,
                                          std::span<const std::string_view> names);
bool write(const QString& location, const config::SettingValues& values);

} // namespace tools::registry

#endif
