// Saves the generic tool's settings over and over, as the program does, for the tests that
// kill a save half-way. Each save holds one of two complete sets, in turn; "saved" is written
// to stdout after the first. Usage: settings_writer SETTINGS-PATH

#include "SettingsWriterSets.h"

#include "tools/SettingsStore.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SETTINGS-PATH\n", argv[0]);
        return 2;
    }
    const tools::SettingsStore store({QString::fromLocal8Bit(argv[1])});
    for (unsigned long save = 0;; ++save) {
        if (!store.write(SettingsWriterSet(save % 2)))
            return 1;
        if (save == 0) {
            std::puts("saved");
            std::fflush(stdout);
        }
    }
}
