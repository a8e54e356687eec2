/*
 * Keeps named settings in a JSON file, or hands them to the registry functions when a Windows
 * build is given a registry location. The store object holds just the location, so each read or
 * write starts again from what is on disk. Both file paths go through ReadStoreFile, whose state
 * decides whether to go on. A write merges the new values into the object it has read and then
 * replaces the file, which keeps members it was not given.
 */
#include "SettingsStore.h"

#include "RegistrySettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace tools {

namespace {

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A read treats the first three alike, as nothing to read. A write stops at Unreadable but starts
// from an empty object for Missing and Invalid.
enum class FileState { Missing, Unreadable, Invalid, Valid };

struct StoreFile {
    FileState state = FileState::Missing;
    QJsonObject root;
};

StoreFile ReadStoreFile(const QString& path) {
    QFile file(path);
    // Checked before opening, since a failed open alone would not tell a missing file from one
    // that may not be read.
    if (!file.exists())
        return {FileState::Missing, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {FileState::Unreadable, {}};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // An empty file is a parse error, and a well-formed array is refused too, because the store
    // needs an object at the top.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {FileState::Invalid, {}};
    return {FileState::Valid, document.object()};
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
    const StoreFile file = ReadStoreFile(path);
    if (file.state != FileState::Valid)
        return std::nullopt;
    // The whole key path is one member name, not a chain of nested objects.
    const QJsonValue key = file.root.value(Text(config::GenericToolKeyPath));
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

bool WriteFile(const QString& path, const config::SettingValues& values) {
    const StoreFile file = ReadStoreFile(path);
    // Stops before anything is replaced: the settings in a file that cannot be read could not be
    // carried over.
    if (file.state == FileState::Unreadable)
        return false;
    // A file that is not a valid store is replaced.
    QJsonObject root = file.root;
    const QString keyPath = Text(config::GenericToolKeyPath);
    // A missing member, or one that is not an object, gives an empty object here. This is a copy,
    // so it has to be inserted into root again after the loop.
    QJsonObject key = root.value(keyPath).toObject();
    for (const config::NamedSetting& setting : values) {
        if (const auto json = ToJson(setting.value))
            key.insert(Text(setting.name), *json);
    }
    root.insert(keyPath, key);

    // QSaveFile does not create folders, so the first save needs this. It also succeeds when the
    // folder is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The result needs no check here: QSaveFile remembers a write error, and commit then fails and
    // leaves the old file in place.
    out.write(QJsonDocument(root).toJson());
    if (!out.commit())
        return false;
    // The engineers of a group share the store through its folder. Each save makes a new
    // file, owned by whoever saved, and a later save replaces it only where the file may
    // be written: give it the group's right when the folder gives it. A save keeps the
    // rights of the file it replaces, so this holds from the first save on.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (folder.permission(QFile::WriteGroup))
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadGroup |
                                        QFile::WriteGroup);
    return true;
}

} // namespace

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
