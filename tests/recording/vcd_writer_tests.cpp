/*
 * Checks the VCD dump of monitor samples in two ways: by its text, and by what sigrok-cli and
 * GTKWave read back from it. The text tests fill a small MonitorSamples ring by hand, pass it to a
 * VcdWriter and search the string it produced. The read-back tests fill the ring from
 * ScriptedBoard, whose values depend on the tick alone, write the dump to a scratch folder, run
 * the outside program and work out the expected values from the same tick again. They are skipped
 * where the program is not installed.
 */
#include "config/MonitorSamples.h"
#include "files/UserFiles.h"
#include "recording/VcdWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using config::groupBit;
using config::MonitorSamples;
using config::SampleGroup;
using config::SampleLayout;
using recording::RecordingShape;
using recording::VcdWriter;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

namespace {

// A folder of its own for each test that needs files, removed with all its content when the test
// leaves its scope, also by a failed ASSERT.
struct ScratchFolder {
    ScratchFolder() {
        // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/vcd-tests-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~ScratchFolder() { fs::remove_all(path); }
    fs::path path;
};

// A file that cannot be opened reads as an empty string, so callers see missing output as text
// without the words they look for.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The returned output keeps a reference to the string, which must outlive the writer that uses it.
recording::TextOut into(std::string& text) {
    return [&text](std::string_view piece) {
        text += piece;
        return true;
    };
}

// The simulated board's walking bit: two input bytes at rest 0xA5 0x0F, one bit after
// another inverted, four ticks per step; the tick after a step reads the old value once more
// (the input chatters). Counter 0 counts up, counter 1 down, counter 2 stands. Ticks come
// about 1 ms apart, never exactly.
struct ScriptedBoard {
    static constexpr int Ticks = 64;
    // The odd part runs 0, 2, 4, 1, 3 and repeats, so ticks 0 to 4 fall at 0, 1002, 2004, 3001 and
    // 4003: gaps of 1002 or 997 microseconds, and the times still rise.
    static std::int64_t time(int tick) { return 1000 * tick + (tick * 7) % 5; }
    // Steps 0 to 7 invert a bit of byte 0, steps 8 to 15 one of byte 1, then the walk starts over.
    // Tick 4 is step 1 and gives 0xA7; tick 5 falls back to step 0 and gives 0xA4; tick 6 gives
    // 0xA7 again. Tick 1 has no earlier step to fall back to.
    static Bytes raw(int tick) {
        int step = tick / 4;
        if (tick % 4 == 1 && step > 0)
            --step; // the old value once more
        Bytes bytes{0xA5, 0x0F};
        bytes[(step % 16) / 8] ^= std::uint8_t(1u << (step % 8));
        return bytes;
    }
    static std::vector<std::uint16_t> counters(int tick) {
        // The casts wrap to 16 bits: counter 0 goes from 0xFFFF at tick 15 to 0 at tick 16, so
        // even the short script crosses the overflow. Counter 1 passes below zero from tick 101,
        // which only the long recording reaches.
        return {std::uint16_t(0xFFF0 + tick), std::uint16_t(100 - tick), 0x1234};
    }
    static void fill(MonitorSamples& ring, int ticks = Ticks) {
        // Two raw bytes, no latched or debounced bytes, one block of three counters. The layout is
        // set before the first sample is added.
        ring.useLayout({2, 0, 1});
        for (int tick = 0; tick < ticks; ++tick) {
            auto sample = ring.add(5'000'000 + time(tick));
            sample.raw(raw(tick));
            sample.counters(counters(tick));
            sample.keep();
        }
    }
};

} // namespace

// The names of the variables in the order the header declares them.
std::vector<std::string> declaredNames(const std::string& text) {
    // The matched prefix is 12 characters long, so what is left of a line such as "$var wire 1 !
    // raw0[7] $end" starts with the identifier, and the name is the second word.
    std::vector<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("$var wire 1 ", 0) == 0) {
            std::istringstream words(line.substr(12));
            std::string id, name;
            words >> id >> name;
            names.push_back(name);
        }
    return names;
}

TEST(VcdWriterTest, DeclaresOnlyTheGroupsReadEachByteHighestBitFirst) {
    struct Case {
        const char* name;
        std::uint8_t groups;
        std::vector<std::string> first, last;
        std::size_t count;
    };
    // Two raw bytes, one byte in each latched group and in the debounced one, one counter block.
    // That makes 16 raw variables, 3 x 8 = 24 latched, 8 debounced and 3 x 16 = 48 counter bits.
    const SampleLayout layout{2, 1, 1};
    for (const Case& c : {
             Case{"raw alone",
                  groupBit(SampleGroup::Raw),
                  {"raw0[7]", "raw0[6]"},
                  {"raw1[1]", "raw1[0]"},
                  16},
             Case{"latched and counters",
                  config::LatchedGroups | groupBit(SampleGroup::Counters),
                  {"latched_raw0[7]"},
                  {"block0_ctr2[0]"},
                  24 + 48},
             Case{"debounced",
                  groupBit(SampleGroup::Debounced),
                  {"debounced0[7]"},
                  {"debounced0[0]"},
                  8},
         }) {
        SCOPED_TRACE(c.name);
        std::string text;
        VcdWriter writer(RecordingShape{layout, c.groups}, into(text), "today");
        // No sample is written: finishing alone must still leave the full declarations.
        ASSERT_TRUE(writer.finish(0));
        const auto names = declaredNames(text);
        // Must hold before the comparisons below, which read from both ends of the list and would
        // run past a shorter one.
        ASSERT_EQ(names.size(), c.count);
        EXPECT_EQ(writer.variableCount(), c.count);
        EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), names.begin()));
        // Compared backwards from the end, so the last names match whatever number stands before
        // them.
        EXPECT_TRUE(std::equal(c.last.rbegin(), c.last.rend(), names.rbegin()));
    }
}

TEST(VcdWriterTest, TheBodyHoldsOnlyChangesAndAGroupNotReadIsUnknown) {
    MonitorSamples ring(16);
    ring.useLayout({1, 1, 1});
    std::string text;
    VcdWriter writer(RecordingShape{ring.layout(), groupBit(SampleGroup::Raw) |
                                                       groupBit(SampleGroup::Debounced) |
                                                       groupBit(SampleGroup::Counters)},
                     into(text), "Thu Dec 24 16:00:00 2026");
    // The ring is still empty; this call marks where the recording begins, so the samples added
    // below all count as new.
    writer.writeNew(ring); // the recording starts here

    // Time zero of the dump is this first sample: 3000 becomes #1000, 5000 becomes #3000, and the
    // end at 5100 becomes #3100.
    auto first = ring.add(2000); // the debounced read failed
    first.raw(Bytes{0x01});
    first.counters(std::vector<std::uint16_t>{1, 2, 3});
    first.keep();
    auto second = ring.add(3000); // bit 1 rises, the debounced byte is read
    second.raw(Bytes{0x03});
    second.debounced(Bytes{0x80});
    second.counters(std::vector<std::uint16_t>{1, 2, 3});
    second.keep();
    auto third = ring.add(4500); // nothing changes
    third.raw(Bytes{0x03});
    third.debounced(Bytes{0x80});
    third.counters(std::vector<std::uint16_t>{1, 2, 3});
    third.keep();
    auto fourth = ring.add(5000); // the raw read failed: its bits go unknown
    fourth.debounced(Bytes{0x80});
    fourth.counters(std::vector<std::uint16_t>{1, 2, 3});
    fourth.keep();
    writer.writeNew(ring);
    ASSERT_TRUE(writer.finish(5100));

    // Declared raw0[7] to raw0[0] as ! to (, debounced0[7] to [0] as ) to 0.
    for (const char* expected :
         {"$date\n   Thu Dec 24 16:00:00 2026\n$end\n", "$timescale 1 us $end\n",
          "$scope module dio $end\n", "$var wire 1 ! raw0[7] $end\n",
          "$var wire 1 ( raw0[0] $end\n", "$var wire 1 ) debounced0[7] $end\n",
          "$scope module counters $end\n", "block0_ctr0[15]", "block0_ctr2[0]"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.find("latched"), std::string::npos) << "not read by this monitor";
    // The starting values: 0x01 sets raw0[0], identifier (, to 1 and leaves raw0[1], identifier ',
    // at 0. The debounced bits, ) to 0, are x because that group was not read.
    const std::string dumpvars = text.substr(text.find("$dumpvars"));
    for (const char* expected : {"\n1(\n", "\n0'\n", "\nx)\n", "\nx0\n"})
        EXPECT_NE(dumpvars.find(expected), std::string::npos) << expected;
    // The last $end closes the starting values, so only the timed changes remain. In a line such
    // as 00 the first character is the value and the second the identifier, here debounced0[0].
    const std::string body = text.substr(text.rfind("$end\n") + 5);
    EXPECT_EQ(body, "#1000\n1'\n1)\n0*\n0+\n0,\n0-\n0.\n0/\n00\n"
                    "#3000\nx!\nx\"\nx#\nx$\nx%\nx&\nx'\nx(\n#3100\n")
        << "the changes at 1 ms, none at 2.5 ms, the raw bits unknown at 3 ms, the end";
}

TEST(VcdWriterTest, ASampleLostBeforeItWasWrittenIsCountedAndAFailingSinkEndsTheDump) {
    MonitorSamples ring(2);
    ring.useLayout({1, 0, 0});
    std::string text;
    const RecordingShape shape{ring.layout(), groupBit(SampleGroup::Raw)};
    VcdWriter writer(shape, into(text), "now");
    EXPECT_EQ(writer.writeNew(ring), 0u) << "starts with what comes next";
    // Five samples go into a ring of two, so 0, 1 and 2 are overwritten before the next call and
    // only 3 and 4 are left to write: three lost.
    for (int n = 0; n < 5; ++n)
        ring.add(n).keep();
    EXPECT_EQ(writer.writeNew(ring), 3u);

    int calls = 0;
    VcdWriter failing(
        shape,
        [&](std::string_view) {
            ++calls;
            return false;
        },
        "now");
    // The number is the sample's sequence number, not a place in the ring, which has only two.
    failing.write(ring.at(4));
    EXPECT_FALSE(failing.finish(10));
    EXPECT_TRUE(failing.failed());
    failing.write(ring.at(4));
    EXPECT_FALSE(failing.finish(11));
    EXPECT_EQ(calls, 1) << "nothing more after the failure";
}

// What sigrok-cli's CSV output gives: the channels' names and one row of 0s and 1s a sample.
struct SigrokReading {
    std::vector<std::string> channels;
    std::vector<std::string> rows;
    std::map<std::string, std::size_t> column;

    char at(std::size_t row, const std::string& channel) const {
        // An undeclared channel name throws here, so a missing variable is not mistaken for a 0.
        return rows[row][column.at(channel)];
    }
    // Puts the value together from the bits' names, bit 0 lowest, so the result does not depend on
    // the order of the columns.
    unsigned value(std::size_t row, const std::string& name, unsigned bits) const {
        unsigned value = 0;
        for (unsigned bit = 0; bit < bits; ++bit)
            if (at(row, name + '[' + std::to_string(bit) + ']') == '1')
                value |= 1u << bit;
        return value;
    }
};

// The ring's samples as a recording of the raw bytes and the counters, read back by sigrok
// with the input options given.
SigrokReading ReadWithSigrok(const MonitorSamples& ring, const fs::path& folder,
                             const std::string& inputOptions) {
    // Writes the dump, has sigrok-cli turn it into CSV and parses that. The writer starts at
    // sequence 0, so the ring must be large enough to still hold every sample.
    const fs::path file = folder / "walk.vcd";
    {
        // The inner block ends the writer and closes the file before sigrok-cli opens it.
        files::OutputStream out(file);
        out.open();
        VcdWriter writer(
            RecordingShape{ring.layout(),
                           groupBit(SampleGroup::Raw) | groupBit(SampleGroup::Counters)},
            [&](std::string_view text) { return out.write(text); }, "today");
        for (std::uint64_t sequence = 0; sequence < ring.endSequence(); ++sequence)
            writer.write(ring.at(sequence));
        // The end lies 1000 microseconds after the last sample, so that this one also stands for a
        // while and gets rows of its own.
        EXPECT_TRUE(writer.finish(ring.micros(ring.endSequence() - 1) + 1000));
        EXPECT_TRUE(out.close());
    }
    const fs::path csv = folder / "walk.csv";
    // The options follow the format's name directly and so bring their own colon. Error output
    // goes into the same file, which lets a failure below print sigrok's message.
    const std::string command = "sigrok-cli -I vcd" + inputOptions + " -i '" + file.string() +
                                "' -O csv > '" + csv.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(csv);

    SigrokReading reading;
    std::istringstream lines(readFile(csv));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("; Channels", 0) == 0) {
            // Skips the colon and the blank after it; the names are then split at commas and lose
            // their leading blanks.
            std::istringstream names(line.substr(line.find(':') + 2));
            for (std::string name; std::getline(names, name, ',');)
                reading.channels.push_back(name.substr(name.find_first_not_of(' ')));
        } else if (!line.empty() && (line[0] == '0' || line[0] == '1')) {
            // Without the commas a row has one character per channel, so a channel's number is
            // also its place in the row.
            line.erase(std::remove(line.begin(), line.end(), ','), line.end());
            reading.rows.push_back(line);
        }
    }
    for (std::size_t n = 0; n < reading.channels.size(); ++n)
        reading.column[reading.channels[n]] = n;
    return reading;
}

bool sigrokInstalled() {
    return std::system("command -v sigrok-cli >/dev/null 2>&1") == 0;
}

// The values of the scripted tick in a row of sigrok's reading.
void ExpectTickInRow(const SigrokReading& reading, std::size_t row, int tick) {
    // A failed ASSERT leaves only this function, so callers that loop over rows have to ask for a
    // fatal failure themselves.
    const Bytes raw = ScriptedBoard::raw(tick);
    for (unsigned byte = 0; byte < 2; ++byte)
        ASSERT_EQ(reading.value(row, "raw" + std::to_string(byte), 8), raw[byte])
            << "byte " << byte << " in row " << row << ", tick " << tick;
    const auto readings = ScriptedBoard::counters(tick);
    for (unsigned counter = 0; counter < 3; ++counter)
        ASSERT_EQ(reading.value(row, "block0_ctr" + std::to_string(counter), 16), readings[counter])
            << "counter " << counter << " in row " << row << ", tick " << tick;
}

// Read at the timescale's rate, one CSV line per microsecond: every line must show the values
// of the sample standing at that time.
TEST(VcdWriterTest, SigrokReadsBackTheWalkingBitAndTheCountersAtTheirTimes) {
    if (!sigrokInstalled())
        GTEST_SKIP() << "sigrok-cli is not installed (scripts/setup installs it)";
    ScratchFolder folder;
    MonitorSamples ring(100);
    ScriptedBoard::fill(ring);
    const SigrokReading reading = ReadWithSigrok(ring, folder.path, "");
    ASSERT_EQ(reading.channels.size(), 16u + 48);
    EXPECT_EQ(reading.channels[0], "raw0[7]") << "declared highest bit first";
    EXPECT_EQ(reading.channels[7], "raw0[0]");
    // Tick 63 falls at 63,001 microseconds; with the 1000 added at the end that makes 64,001 rows.
    const std::int64_t last = ScriptedBoard::time(ScriptedBoard::Ticks - 1);
    ASSERT_EQ(reading.rows.size(), std::size_t(last + 1000)) << "one line per microsecond";

    int tick = 0;
    for (std::int64_t micros = 0; micros < std::int64_t(reading.rows.size()); ++micros) {
        // Moves on to the newest sample not later than this row: row 1001 still shows tick 0, row
        // 1002 shows tick 1.
        while (tick + 1 < ScriptedBoard::Ticks && ScriptedBoard::time(tick + 1) <= micros)
            ++tick;
        ExpectTickInRow(reading, std::size_t(micros), tick);
        // Stops at the first wrong row; otherwise one shift in time could report tens of thousands
        // of failures.
        if (testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_EQ(tick, ScriptedBoard::Ticks - 1) << "every sample was seen";
}

// The README's line: downsampled to the monitor's 1 ms, a 10 s recording is one row per
// sample, each with that sample's values.
TEST(VcdWriterTest, SigrokDownsampledToTheMonitorsRateGivesOneRowPerSample) {
    if (!sigrokInstalled())
        GTEST_SKIP() << "sigrok-cli is not installed (scripts/setup installs it)";
    ScratchFolder folder;
    constexpr int ticks = 10'000;
    MonitorSamples ring(ticks);
    ScriptedBoard::fill(ring, ticks);
    // The times are at most 4 microseconds past a whole millisecond, so in whole milliseconds each
    // equals its tick: 3001 gives 3. The end, 10,000,003, gives 10,000, the number of rows.
    const SigrokReading reading = ReadWithSigrok(ring, folder.path, ":downsample=1000");
    ASSERT_EQ(reading.rows.size(), std::size_t(ticks));
    for (int tick = 0; tick < ticks; ++tick) {
        ExpectTickInRow(reading, std::size_t(tick), tick);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// GTKWave joins the bits of each value in the order declared: its own readout of the byte and
// the counter at a sample's time is the value read then (not the byte bit-reversed).
TEST(VcdWriterTest, GtkwaveReadsEachByteAndCounterAsTheValueRead) {
    if (std::system("command -v gtkwave >/dev/null 2>&1 && command -v xvfb-run >/dev/null 2>&1") !=
        0)
        GTEST_SKIP() << "gtkwave or xvfb-run is not installed (scripts/setup installs them)";
    ScratchFolder folder;
    MonitorSamples ring(100);
    ScriptedBoard::fill(ring);
    const fs::path file = folder.path / "walk.vcd";
    {
        files::OutputStream out(file);
        out.open();
        VcdWriter writer(
            RecordingShape{ring.layout(),
                           groupBit(SampleGroup::Raw) | groupBit(SampleGroup::Counters)},
            [&](std::string_view text) { return out.write(text); }, "today");
        for (std::uint64_t sequence = 0; sequence < ring.endSequence(); ++sequence)
            writer.write(ring.at(sequence));
        ASSERT_TRUE(writer.finish(ring.micros(ring.endSequence() - 1) + 1000));
        ASSERT_TRUE(out.close());
    }
    // Ticks where the walking bit sits in byte 0, in byte 1, and the last one.
    const std::vector<int> ticks{9, 30, 45, ScriptedBoard::Ticks - 1};
    // The script prints one line "READ tick index value" for each tick and signal, which can be
    // picked out of whatever else GTKWave prints.
    std::ofstream script(folder.path / "read.tcl");
    // The place in this list is the index in the READ lines, and the checks at the end rely on it.
    const char* names[] = {"monitor.dio.raw0[7:0]", "monitor.dio.raw1[7:0]",
                           "monitor.counters.block0_ctr0[15:0]",
                           "monitor.counters.block0_ctr1[15:0]"};
    // Tcl would run [7:0] as a command; the braces around the names, here and in the lines below,
    // keep it as text.
    script << "gtkwave::addSignalsFromList {";
    for (const char* name : names)
        script << name << ' ';
    script << "}\n";
    for (const int tick : ticks) {
        // The dump counts from its first sample, so the marker does too: tick 9 is at 9003.
        script << "gtkwave::setMarker " << ScriptedBoard::time(tick) - ScriptedBoard::time(0)
               << "\n";
        for (std::size_t n = 0; n < std::size(names); ++n)
            script << "puts \"READ " << tick << ' ' << n
                   << " [gtkwave::getTraceValueAtMarkerFromName {" << names[n] << "}]\"\n";
    }
    script << "gtkwave::/File/Quit\n";
    // Flushes the script to disk before GTKWave reads it.
    script.close();
    const fs::path shown = folder.path / "shown.txt";
    // A script that fails leaves GTKWave open: the time-out ends it. xvfb-run -a may lose a
    // race for a display number to another test's X server: then it is tried again.
    const std::string command = "timeout 30 xvfb-run -a gtkwave -S '" +
                                (folder.path / "read.tcl").string() + "' '" + file.string() +
                                "' < /dev/null > '" + shown.string() + "' 2>&1";
    for (int attempt = 0; attempt < 3; ++attempt)
        if (std::system(command.c_str()) == 0 && readFile(shown).find("READ ") != std::string::npos)
            break;
    ASSERT_NE(readFile(shown).find("READ "), std::string::npos) << readFile(shown);

    // Keyed by tick and index, as in "30 0". A value that was never printed is looked up as an
    // empty string and fails its comparison.
    std::map<std::string, std::string> read;
    std::istringstream lines(readFile(shown));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("READ ", 0) == 0) {
            std::istringstream words(line.substr(5));
            std::string tick, index, value;
            words >> tick >> index >> value;
            read[tick + ' ' + index] = value;
        }
    // Upper-case hex padded with zeros to the given width; the buffer has room for up to seven
    // digits.
    const auto hex = [](unsigned value, int digits) {
        char text[8];
        std::snprintf(text, sizeof text, "%0*X", digits, value);
        return std::string(text);
    };
    for (const int tick : ticks) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        // At tick 30 bit 7 is inverted, so byte 0 is 0x25, which bit-reversed would read A4. The
        // resting 0xA5 is the same both ways and would not show the difference. The counters at
        // that tick are 000E, after the wrap, and 0046.
        const Bytes raw = ScriptedBoard::raw(tick);
        const auto counters = ScriptedBoard::counters(tick);
        const std::string at = std::to_string(tick) + ' ';
        EXPECT_EQ(read[at + "0"], hex(raw[0], 2)) << names[0];
        EXPECT_EQ(read[at + "1"], hex(raw[1], 2)) << names[1];
        EXPECT_EQ(read[at + "2"], hex(counters[0], 4)) << names[2];
        EXPECT_EQ(read[at + "3"], hex(counters[1], 4)) << names[3];
    }
}
