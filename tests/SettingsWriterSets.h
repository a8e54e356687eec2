#pragma once

// The two sets of settings that settings_writer saves in turn. They differ in every value, and
// the write data is long (the file still under the store's cap of 64 KiB), so that a save
// takes a while and a kill often lands inside one.

#include "config/GenericToolSettings.h"

#include <cstdint>
#include <string>

inline config::SettingValues SettingsWriterSet(int which) {
    const bool first = which == 0;
    std::string writeData;
    for (int n = 0; n < 20000; ++n)
        writeData += first ? "A5 " : "5A ";
    return {{"Request", std::uint32_t{first ? 0x3Cu : 0xA2u}},
            {"Value", std::uint32_t{first ? 0x0000u : 0x1234u}},
            {"Index", std::uint32_t{first ? 0x0023u : 0x0041u}},
            {"WriteData", writeData},
            {"ReadLen", std::uint32_t{first ? 0x10u : 0x40u}},
            {"LastDir", std::string(first ? "I" : "O")},
            {"Autosave", std::uint32_t{first ? 1u : 0u}}};
}
