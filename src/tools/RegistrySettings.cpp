/*
 * Loads and saves settings as values of a registry key under HKEY_LOCAL_MACHINE, in Windows builds
 * alone. The location must pass isRegistryKey first, because SubKey cuts the root off by length
 * without looking at it. read and write each open the key afresh, asking for just the right they
 * need, and OpenKey closes it on return. Strings are UTF-8 on the caller's side and wide at the
 * registry calls.
 */
#ifdef _WIN32

#include "RegistrySettings.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>

namespace tools::registry {

namespace {

const QString machineRoot = QStringLiteral("HKEY_LOCAL_MACHINE\\");

// The key below HKEY_LOCAL_MACHINE, without its closing backslash.
std::wstring SubKey(const QString& location) {
    // "HKEY_LOCAL_MACHINE\A\B\" gives "A\B".
    QString key = location.mid(machineRoot.size());
    while (key.endsWith(u'\\'))
        key.chop(1);
    return key.toStdWString();
}

std::wstring WideName(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toStdWString();
}

// Closes the key however the call ends.
struct OpenKey {
    // Stays null when the open fails, and the destructor then has nothing to close.
    HKEY handle = nullptr;
    ~OpenKey() {
        if (handle)
            RegCloseKey(handle);
    }
};

std::optional<config::SettingValue> ReadValue(HKEY key, const std::wstring& name) {
    DWORD type = 0;
    DWORD size = 0;
    // Asks for type and size alone. A missing value ends here, and read leaves its name out of the
    // result.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    if (type == REG_DWORD) {
        DWORD number = 0;
        DWORD numberSize = sizeof number;
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&number),
                             &numberSize) != ERROR_SUCCESS)
            return std::nullopt;
        return config::SettingValue{std::uint32_t{number}};
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // One zeroed character more than the stored bytes need, so a string without a closing NUL
        // still fits and ends. "AB" stored with its NUL is 6 bytes: the buffer has 4 characters
        // and the resize below cuts it to min(2, 3) = 2.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        DWORD textSize = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(text.data()), &textSize) != ERROR_SUCCESS)
            return std::nullopt;
        // A stored string need not end in a NUL.
        text.resize(std::min<std::size_t>(text.find(L'\0'), textSize / sizeof(wchar_t)));
        return config::SettingValue{QString::fromStdWString(text).toStdString()};
    }
    // The value exists in some other type; this marker keeps it apart from a missing one.
    return config::SettingValue{config::OtherTypeValue{}};
}

} // namespace

bool isRegistryKey(const QString& location) {
    return location.startsWith(machineRoot, Qt::CaseInsensitive);
}

std::optional<config::SettingValues> read(const QString& location,
                                          std::span<const std::string_view> names) {
    OpenKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SubKey(location).c_str(), 0, KEY_QUERY_VALUE,
                      &key.handle) != ERROR_SUCCESS)
        return std::nullopt;
    // Stays empty when the key opens but holds none of the names, which differs from the nullopt
    // of a key that cannot be opened.
    config::SettingValues values;
    for (std::string_view name : names) {
        if (auto value = ReadValue(key.handle, WideName(name)))
            values.push_back({std::string(name), std::move(*value)});
    }
    return values;
}

bool write(const QString& location, const config::SettingValues& values) {
    OpenKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, SubKey(location).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key.handle,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // A value the registry refuses is left as it was; the next one is still written.
    for (const config::NamedSetting& setting : values) {
        const std::wstring name = WideName(setting.name);
        // An OtherTypeValue matches neither branch, so the value stored under that name is left
        // alone.
        if (const auto* number = std::get_if<std::uint32_t>(&setting.value)) {
            const DWORD dword = *number;
            RegSetValueExW(key.handle, name.c_str(), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&dword), sizeof dword);
        } else if (const auto* text = std::get_if<std::string>(&setting.value)) {
            // The size passed below is in bytes and includes the closing NUL: "I" takes (1 + 1) *
            // 2 = 4.
            const std::wstring wide = QString::fromStdString(*text).toStdWString();
            RegSetValueExW(key.handle, name.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(wide.c_str()),
                           static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
        }
    }
    return true;
}

} // namespace tools::registry

#endif
