// The saved-settings reader, fed any store file; then a save over that file.
// Input: the whole store file.
//
// A read gives no store or some of the seven values; the generic tool loads what it gives.
// A save of the fields so loaded then succeeds, and a read after it gives each value as saved
// and each value not saved as it was before; only a save that would make a file over the
// store's cap is refused (the file's other keys, written out again with indents, can be many
// times its size), and then the store is as it was.

#include "config/GenericToolSettings.h"
#include "tools/SettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// A folder of this process's own, on a memory file system where there is one.
QString StoreFolder() {
    static const QString folder = [] {
        const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        QByteArray path = QFile::encodeName(base + "/settings-fuzz-XXXXXX");
        Require(::mkdtemp(path.data()) != nullptr);
        const QString made = QFile::decodeName(path);
        std::atexit([] { QDir(folder).removeRecursively(); });
        return made;
    }();
    return folder;
}

std::string Text(const std::optional<std::string>& text, const char* otherwise) {
    return text ? *text : otherwise;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = StoreFolder() + "/settings.json";
    {
        QFile file(path);
        Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Require(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
                static_cast<qint64>(size));
    }
    const tools::SettingsStore store({path});
    const std::optional<config::SettingValues> before = store.read(config::GenericToolValueNames);
    config::LoadedSettings loaded;
    if (before) {
        Require(before->size() <= config::GenericToolValueNames.size());
        loaded = config::LoadGenericToolSettings(*before);
    }

    // The fields as the tool would hold them after the load, its design values for the rest.
    config::GenericToolFields fields;
    fields.request = Text(loaded.request, "00");
    fields.value = Text(loaded.value, "0000");
    fields.index = Text(loaded.index, "0000");
    fields.writeData = Text(loaded.writeData, "");
    fields.readLength = Text(loaded.readLength, "1");
    fields.defaultButton = loaded.defaultButton.value_or(config::DefaultButton::None);
    fields.autosave = loaded.autosave.value_or(true);
    const config::SettingValues saved = config::GenericToolSettingsToSave(fields);
    const bool written = store.write(saved);
    const std::optional<config::SettingValues> after = store.read(config::GenericToolValueNames);
    if (!written) {
        Require(after == before);
        return 0;
    }
    Require(after.has_value());
    for (const std::string_view name : config::GenericToolValueNames) {
        const config::SettingValue* now = config::FindSetting(*after, name);
        const config::SettingValue* written = config::FindSetting(saved, name);
        const config::SettingValue* old = before ? config::FindSetting(*before, name) : nullptr;
        if (written)
            Require(now && *now == *written);
        else if (old)
            Require(now && *now == *old);
        else
            Require(!now);
    }
    return 0;
}
