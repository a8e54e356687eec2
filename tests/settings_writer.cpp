// Saves the generic tool's settings as the program does, in a process of its own, for the
// tests that kill a save half-way, run saves side by side, or need a bound on how long a load
// and a save may take. Usage:
//   settings_writer SETTINGS-PATH
//       saves over and over, one of two complete sets in turn; "saved" on stdout after the
//       first
//   settings_writer SETTINGS-PATH once
//       loads ("no store" or "store of N values" on stdout), then saves the first set
//       ("saved" or "not saved")
//   settings_writer SETTINGS-PATH values NAME COUNT
//       saves the value NAME (one the program knows) as 0 to COUNT-1, one per save, and reads
//       it back after each; exit code 1 if a save failed, 3 if another save undid one

#include "SettingsWriterSets.h"

#include "tools/SettingsStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SETTINGS-PATH [once | values PREFIX COUNT]\n", argv[0]);
        return 2;
    }
    const tools::SettingsStore store({QString::fromLocal8Bit(argv[1])});
    if (argc == 3 && std::strcmp(argv[2], "once") == 0) {
        const auto loaded = store.read(config::GenericToolValueNames);
        if (loaded)
            std::printf("store of %zu values\n", loaded->size());
        else
            std::puts("no store");
        std::puts(store.write(SettingsWriterSet(0)) ? "saved" : "not saved");
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[2], "values") == 0) {
        const long count = std::atol(argv[4]);
        const std::string_view name = argv[3];
        const std::string_view names[] = {name};
        for (long n = 0; n < count; ++n) {
            const auto number = static_cast<std::uint32_t>(n);
            if (!store.write({{std::string(name), number}}))
                return 1;
            // Only this process writes the value: a save of another that read the store before
            // this one and wrote after it would bring back an older number.
            const auto stored = store.read(names);
            const config::SettingValue* value =
                stored ? config::FindSetting(*stored, name) : nullptr;
            if (!value || *value != config::SettingValue(number))
                return 3;
        }
        return 0;
    }
    for (unsigned long save = 0;; ++save) {
        if (!store.write(SettingsWriterSet(save % 2)))
            return 1;
        if (save == 0) {
            std::puts("saved");
            std::fflush(stdout);
        }
    }
}
