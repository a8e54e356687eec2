#pragma once

// What the window must show for the simulated default board, written out from the board's
// data sheet: a 32-bit DIO board with one counter block, 2 adc bytes, 1 DIO control byte,
// 2 dac words, firmware 02.05, DEB and LATCH, 8 PWM channels and 32 MAP operations. The
// expectations do not come from the program's own reading, so that a fault in it shows.

#include "config/PnpDescriptor.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstddef>

// The descriptor as the window keeps it in PNPStruct.
inline config::PnpDescriptor DefaultBoardPnpStruct() {
    return {0x05, 0x02, 2, 1, 4, 1, 2, 0xFF, 0xFF, 8, 32, 31, 31};
}

// Where the default board's DEF image keeps its fields, from the image's start; in the record
// they stand two bytes further on, behind the length and revision bytes.
namespace default_board {
inline constexpr std::size_t GlobalTick = 0, WatchdogSeconds = 2, DebTick = 4, DebTime = 5,
                             LatchTick = 6, PwmTick = 7;
inline constexpr std::size_t PwmChannel(std::size_t i) {
    return 8 + 2 * i;
}
inline constexpr std::size_t PwmCount = 24, MapTick = 25;
inline constexpr std::size_t MapOperation(std::size_t i) {
    return 26 + 2 * i;
}
inline constexpr std::size_t MapCount = 90, PowerOnIo = 91, WatchdogIo = 115, ImageSize = 139;
// Within an I/O record of 24 bytes: adc[2], DIOCon[1], dio[4], three counters of 4 bytes,
// dac[2] words, dacrange_refenabled.
inline constexpr std::size_t IoAdc = 0, IoDioControl = 2, IoDio = 3, IoDac = 19, IoDacRange = 23,
                             IoSize = 24;
inline constexpr std::size_t IoCounter(std::size_t j) {
    return 7 + 4 * j;
}
inline constexpr std::size_t WdgImageSize = 2 + IoSize;
inline constexpr std::size_t RecordHeader = 2;
} // namespace default_board

// A label padded with blanks to its column, then the value.
inline QString Field(const char* label, int width, const QString& value) {
    return QString(label).leftJustified(width) + value;
}

// "Read PNP+DEF": the description of the descriptor.
inline QStringList DefaultBoardPnpLines() {
    return {"typedef struct /*IO_STRUCT_TYPE*/",
            "{",
            "    BYTE  adc[2];",
            "    BYTE  DIOCon[1];",
            "    BYTE  dio[4];",
            "    _8254 CTR[1];",
            "    // CTR[0-0].ctr[0-2].{BYTE mode, flagload, LSB, MSB}",
            "    WORD  dac[2];",
            "    BYTE  dacrange_refenabled;",
            "}",
            "",
            Field("Revision:", 23, "02.05"),
            "Supports DEBounce   ",
            "Supports LATCH   ",
            Field("PWM MAX Channels", 23, "08"),
            Field("MAP MAX Operations", 23, "20"),
            Field("MAP MAX bit src idx", 23, "1F"),
            Field("MAP MAX bit dst idx", 23, "1F")};
}

// "Read PNP+DEF": the description of the factory DEF record; the PWM and MAP lines as the
// factory sets them (channel i on bit i at duty 50; operation i from bit i to bit i + 8).
inline QStringList FactoryDefLines() {
    QStringList lines{Field("Revision:", 24, "01.8C"),
                      Field("Global Tick Divisor:", 24, "FB4F   (10000 Hz)"),
                      Field("Watchdog Timeout:", 24, "Disabled"),
                      Field("DEB Tick Divisor:", 24, "0A"),
                      Field("DEB Time Constant:", 24, "64"),
                      Field("DEB Time Constant:", 24,
                            "0" + QLocale::system().decimalPoint() + "186523665190021 Seconds"),
                      Field("LATCH Tick Divisor:", 24, "10"),
                      Field("PWM Tick Divisor:", 24, "C8")};
    for (int i = 0; i < 8; ++i)
        lines << QString::asprintf("PWM[%02X] = bit index %02X @ 32 ticks, start = 1", i, i);
    lines << Field("PWM Active Count:", 24, "00") << Field("MAP Tick Divisor:", 24, "C8");
    for (int i = 0; i < 32; ++i)
        lines << QString::asprintf("MAP[%02X] = ( %02X, %02X ) inverted = 0", i, i, (i + 8) % 32);
    lines << Field("MAP Active Count:", 23, "00")
          << "parsed DEFBuf data amounted to 8D Bytes. Confirm first byte of RAW DEF matches...";
    return lines;
}
