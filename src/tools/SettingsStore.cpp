#include "SettingsStore.h"

#include "RegistrySettings.h"
#include "SettingsFolder.h"

#include "config/UsbVendorId.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tools {

namespace {

#ifndef _WIN32

// The store's own lock file in its folder, and how long a save waits for another save.
constexpr const char* StoreLockName = "settings.lock";
constexpr std::chrono::milliseconds StoreLockWait{2000};

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Reads and saves go through the folder and the file's name within it.
struct StorePlace {
    std::string folder;
    std::string name;
};

StorePlace PlaceOf(const QString& path) {
    const QFileInfo file(path);
    return {QFile::encodeName(file.absolutePath()).toStdString(),
            QFile::encodeName(file.fileName()).toStdString()};
}

// The store's object, or nothing for bytes that are not a store.
std::optional<QJsonObject> StoreObject(std::string_view bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

config::SettingValue FromJson(const QJsonValue& value) {
    if (value.isString())
        return value.toString().toStdString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // JSON numbers arrive as doubles, so the range and the whole-number test come before the
        // cast. 60 is taken; -1, 1.5 and 4294967296 become OtherTypeValue.
        if (number >= 0 && number <= std::numeric_limits<std::uint32_t>::max() &&
            std::trunc(number) == number)
            return static_cast<std::uint32_t>(number);
    }
    return config::OtherTypeValue{};
}

std::optional<QJsonValue> ToJson(const config::SettingValue& value) {
    // Widened to qint64 because the upper half of the 32-bit unsigned range does not fit an int.
    if (const auto* number = std::get_if<std::uint32_t>(&value))
        return QJsonValue(static_cast<qint64>(*number));
    if (const auto* text = std::get_if<std::string>(&value))
        return QJsonValue(QString::fromStdString(*text));
    // No JSON form for an OtherTypeValue: WriteFile skips it, and the member already in the file
    // survives a read followed by a write.
    return std::nullopt;
}

std::optional<config::SettingValues> ReadFile(const QString& path,
                                              std::span<const std::string_view> names) {
    const StorePlace place = PlaceOf(path);
    const std::optional<SettingsFolder> folder = SettingsFolder::open(place.folder);
    if (!folder)
        return std::nullopt;
    const FileContent content = folder->readFile(place.name.c_str(), SettingsFileCap);
    if (content.state != StoredFile::Read)
        return std::nullopt;
    return StoredValues(content.bytes, names);
}

// The values a save keeps: the generic tool's and the vendor id an administrator may have set.
bool KnownValue(const QString& name) {
    const auto named = [&](std::string_view known) { return name == Text(known); };
    return std::any_of(config::GenericToolValueNames.begin(), config::GenericToolValueNames.end(),
                       named) ||
           named(config::VendorIdValueName);
}

// A save that is lost is said, once, on standard error.
bool Lost(const QString& path, const std::string& why) {
    std::fprintf(stderr, "The settings were not saved to %s: %s.\n",
                 QFile::encodeName(path).constData(), why.c_str());
    return false;
}

bool WriteFile(const QString& path, const config::SettingValues& values) {
    const StorePlace place = PlaceOf(path);
    // The folder is the install's to make (with its group and mode), never a save's.
    int error = 0;
    const std::optional<SettingsFolder> folder = SettingsFolder::open(place.folder, &error);
    if (!folder)
        return Lost(path, "the folder " + place.folder + " cannot be opened (" +
                              std::strerror(error) + ")");
    // Read, change and write under the store's lock, so that two saves at once, of two
    // copies of the program or of one copy and another tool, lose neither's values.
    const FileLock lock = folder->lock(StoreLockName, StoreLockWait);
    if (lock.state() == LockState::HeldElsewhere)
        return Lost(path, std::string("another save held ") + StoreLockName + " for " +
                              std::to_string(StoreLockWait.count()) + " ms");
    if (!lock.held())
        return Lost(path, "the lock file " + place.folder + "/" + StoreLockName +
                              " cannot be used (" + std::strerror(lock.error()) + ")");

    const FileContent content = folder->readFile(place.name.c_str(), SettingsFileCap);
    if (content.state == StoredFile::NotAllowed)
        return Lost(path, "the store may not be read");
    const std::optional<std::string> document = SavedStore(
        content.state == StoredFile::Read ? std::optional<std::string_view>(content.bytes)
                                          : std::nullopt,
        values);
    // A store the next load would refuse is not written: the settings saved before stay.
    if (!document)
        return Lost(path, "the settings would be larger than a store may be");
    if (!folder->replaceFile(place.name.c_str(), *document))
        return Lost(path,
                    std::string("the store cannot be written (") + std::strerror(errno) + ")");
    return true;
}

#else

// On Windows the store is the registry key alone.
std::optional<config::SettingValues> ReadFile(const QString&, std::span<const std::string_view>) {
    return std::nullopt;
}
bool WriteFile(const QString&, const config::SettingValues&) {
    return false;
}

#endif

} // namespace

#ifndef _WIN32

std::optional<config::SettingValues> StoredValues(std::string_view file,
                                                  std::span<const std::string_view> names) {
    const std::optional<QJsonObject> root = StoreObject(file);
    if (!root)
        return std::nullopt;
    const QJsonValue key = root->value(Text(config::GenericToolKeyPath));
    if (!key.isObject())
        return std::nullopt;
    const QJsonObject stored = key.toObject();
    config::SettingValues values;
    for (std::string_view name : names) {
        const auto found = stored.constFind(Text(name));
        if (found != stored.constEnd())
            values.push_back({std::string(name), FromJson(*found)});
    }
    return values;
}

std::optional<std::string> SavedStore(std::optional<std::string_view> file,
                                      const config::SettingValues& values) {
    // Only the values the program knows are kept, written compactly: nothing anyone put into
    // the file can make a later save too large to write. A file that is not a valid store is
    // replaced.
    const QString keyPath = Text(config::GenericToolKeyPath);
    const QJsonObject stored = (file ? StoreObject(*file) : std::nullopt)
                                   .value_or(QJsonObject())
                                   .value(keyPath)
                                   .toObject();
    QJsonObject key;
    for (auto value = stored.constBegin(); value != stored.constEnd(); ++value) {
        if (KnownValue(value.key()) && (value->isDouble() || value->isString()))
            key.insert(value.key(), *value);
    }
    for (const config::NamedSetting& setting : values) {
        if (const auto json = ToJson(setting.value))
            key.insert(Text(setting.name), *json);
    }
    QJsonObject root;
    root.insert(keyPath, key);
    const QByteArray document = QJsonDocument(root).toJson(QJsonDocument::Compact);
    if (static_cast<std::size_t>(document.size()) > SettingsFileCap)
        return std::nullopt;
    return document.toStdString();
}

#endif

SettingsStore::SettingsStore(SettingsLocation location) : location_(std::move(location)) {}

std::optional<config::SettingValues>
SettingsStore::read(std::span<const std::string_view> names) const {
#ifdef _WIN32
    if (registry::isRegistryKey(location_.path))
        return registry::read(location_.path, names);
#endif
    return ReadFile(location_.path, names);
}

bool SettingsStore::write(const config::SettingValues& values) const {
#ifdef _WIN32
    if (registry::isRegistryKey(location_.path))
        return registry::write(location_.path, values);
#endif
    return WriteFile(location_.path, values);
}

} // namespace tools
