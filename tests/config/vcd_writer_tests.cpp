/*
 * Checks the path from recorded samples to a VCD file on disk. Samples are added to a ring under a
 * fixed layout, the writer turns them into a header and value changes, and a sink takes the text,
 * either a string or an output file. One test has sigrok-cli read the dump back and compares it
 * with the scripted board microsecond by microsecond. The last tests cover the output file alone:
 * what it overwrites and what it refuses to open.
 */
#include "config/MonitorSamples.h"
#include "config/OutputFile.h"
#include "config/VcdWriter.h"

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

#include <sys/stat.h>
#include <unistd.h>

using config::MonitorSamples;
using config::SampleLayout;
using config::VcdWriter;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

namespace {

// Owns a fresh folder for one test and removes it with its contents on destruction, also when an
// ASSERT leaves the test early.
struct ScratchFolder {
    ScratchFolder() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/vcd-tests-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~ScratchFolder() { fs::remove_all(path); }
    fs::path path;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sink keeps a reference to the string, so the string must outlive the writer. Returning true
// tells the writer that the piece was taken.
VcdWriter::Sink into(std::string& text) {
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
    // The jitter is 0 to 4 us: ticks 0 to 3 fall at 0, 1002, 2004 and 3001. It is too small to
    // change the order of the ticks.
    static std::int64_t time(int tick) { return 1000 * tick + (tick * 7) % 5; }
    static Bytes raw(int tick) {
        // Tick 5 belongs to step 1 but is its second tick, so it shows step 0 again. Tick 1 has no
        // earlier step to fall back to and stays at step 0.
        int step = tick / 4;
        if (tick % 4 == 1 && step > 0)
            --step; // the old value once more
        Bytes bytes{0xA5, 0x0F};
        // Step 9 inverts bit 1 of byte 1, turning 0x0F into 0x0D. The 64 ticks make 16 steps, so
        // each of the 16 bits is inverted once.
        bytes[(step % 16) / 8] ^= std::uint8_t(1u << (step % 8));
        return bytes;
    }
    static std::vector<std::uint16_t> counters(int tick) {
        // Counter 0 passes 0xFFFF and is back at 0 on tick 16, so the dump is also tested across a
        // wrap. Counter 1 ends at 37 and does not wrap.
        return {std::uint16_t(0xFFF0 + tick), std::uint16_t(100 - tick), 0x1234};
    }
    static void fill(MonitorSamples& ring) {
        ring.useLayout({2, 0, 1});
        for (int tick = 0; tick < Ticks; ++tick) {
            // The times start at 5 seconds, while the dump is expected to count from its first
            // sample, so an absolute time slipping through would show.
            auto sample = ring.add(5'000'000 + time(tick));
            sample.raw(raw(tick));
            sample.counters(counters(tick));
            sample.keep();
        }
    }
};

} // namespace

TEST(VcdWriterTest, HeaderDeclaresEveryBitAndTheBodyHoldsOnlyChanges) {
    MonitorSamples ring(16);
    ring.useLayout({1, 1, 1});
    std::string text;
    VcdWriter writer(ring.layout(), into(text), "Thu Dec 24 16:00:00 2026");
    // 8 raw + 4 x 8 latched and debounced + 3 x 16 counter bits.
    EXPECT_EQ(writer.variableCount(), 8u + 32 + 48);
    // A first call on the empty ring fixes the starting point. Samples added after it are picked
    // up by the next call.
    writer.writeNew(ring); // the recording starts here

    auto first = ring.add(2000);
    first.raw(Bytes{0x01});
    first.counters(std::vector<std::uint16_t>{1, 2, 3});
    first.keep();
    auto second = ring.add(3000); // bit 1 rises, counters unchanged
    second.raw(Bytes{0x03});
    second.counters(std::vector<std::uint16_t>{1, 2, 3});
    second.keep();
    auto third = ring.add(4500); // nothing changes
    third.raw(Bytes{0x03});
    third.counters(std::vector<std::uint16_t>{1, 2, 3});
    third.keep();
    writer.writeNew(ring);
    ASSERT_TRUE(writer.finish(4600));

    // Identifiers run through the printable characters from '!', so raw0[7], seven further on, is
    // '('. The first sample, 0x01, gives "1!" for bit 0 and "0" followed by a quotation mark for
    // bit 1.
    for (const char* expected :
         {"$date\n   Thu Dec 24 16:00:00 2026\n$end\n", "$timescale 1 us $end\n",
          "$scope module dio $end\n", "$var wire 1 ! raw0[0] $end\n",
          "$var wire 1 ( raw0[7] $end\n", "latched_raw0[0]", "latched_low0[0]", "latched_high0[7]",
          "debounced0[7]", "$scope module counters $end\n", "block0_ctr0[15]", "block0_ctr2[0]",
          "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n1!\n0\"\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // Groups the sample did not read are unknown.
    const std::string body = text.substr(text.find("$dumpvars"));
    // The ninth variable, the first after the eight raw bits, has the identifier ')'.
    EXPECT_NE(body.find("x)\n"), std::string::npos) << "latched_raw0[0]";
    // Skipping the five characters of the last "$end" line leaves what follows the initial values.
    // Times are relative to the first sample at 2000: the change at 3000 is #1000 and the end at
    // 4600 is #2600. The sample at 4500 changes nothing and leaves no time mark.
    EXPECT_EQ(text.substr(text.rfind("$end\n") + 5), "#1000\n1\"\n#2600\n")
        << "one change at 1 ms, nothing at 2.5 ms, and the end";
}

TEST(VcdWriterTest, ASampleLostBeforeItWasWrittenIsCountedAndAFailingSinkEndsTheDump) {
    MonitorSamples ring(2);
    ring.useLayout({1, 0, 0});
    std::string text;
    VcdWriter writer(ring.layout(), into(text), "now");
    EXPECT_EQ(writer.writeNew(ring), 0u) << "starts with what comes next";
    for (int n = 0; n < 5; ++n)
        ring.add(n).keep();
    // The ring holds two samples, so of the five added the first three were overwritten before
    // this call.
    EXPECT_EQ(writer.writeNew(ring), 3u);

    int calls = 0;
    VcdWriter failing(
        ring.layout(),
        [&](std::string_view) {
            ++calls;
            return false;
        },
        "now");
    // The newest sample, number 4, is still in the ring. The writer has to remember the first
    // refusal, since the sink is counted over two writes and two finishes.
    failing.write(ring.at(4));
    EXPECT_FALSE(failing.finish(10));
    EXPECT_TRUE(failing.failed());
    failing.write(ring.at(4));
    EXPECT_FALSE(failing.finish(11));
    EXPECT_EQ(calls, 1) << "nothing more after the failure";
}

// sigrok reads the dump at the timescale's rate, one CSV line per microsecond: every line
// must show the values of the sample standing at that time.
TEST(VcdWriterTest, SigrokReadsBackTheWalkingBitAndTheCountersAtTheirTimes) {
    if (std::system("command -v sigrok-cli >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sigrok-cli is not installed (scripts/setup installs it)";
    ScratchFolder folder;
    const fs::path file = folder.path / "walk.vcd";
    MonitorSamples ring(100);
    ScriptedBoard::fill(ring);
    {
        config::OutputFile out;
        ASSERT_TRUE(out.open(file.string())) << out.error();
        VcdWriter writer(
            ring.layout(), [&](std::string_view text) { return out.write(text); }, "today");
        // Writing by sequence number includes the samples recorded before the writer existed,
        // which writeNew would pass over. The ring has room for 100, so none of the 64 has been
        // lost.
        for (std::uint64_t sequence = 0; sequence < ring.endSequence(); ++sequence)
            writer.write(ring.at(sequence));
        // The end lies 1000 us after the last sample, which gives that sample lines of its own in
        // the CSV.
        ASSERT_TRUE(writer.finish(ring.micros(ring.endSequence() - 1) + 1000));
        ASSERT_TRUE(out.close());
    }

    const fs::path csv = folder.path / "walk.csv";
    // Error output goes into the same file as the CSV, so a failing command can be explained by
    // printing that file.
    const std::string command =
        "sigrok-cli -I vcd -i '" + file.string() + "' -O csv > '" + csv.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(csv);

    std::istringstream lines(readFile(csv));
    std::string line;
    std::vector<std::string> channels;
    std::vector<std::string> rows;
    while (std::getline(lines, line)) {
        if (line.rfind("; Channels", 0) == 0) {
            std::istringstream names(line.substr(line.find(':') + 2));
            for (std::string name; std::getline(names, name, ',');)
                channels.push_back(name.substr(name.find_first_not_of(' ')));
        } else if (!line.empty() && (line[0] == '0' || line[0] == '1')) {
            // Without the commas a row holds one character per channel, so a channel's index is
            // also its position in the row.
            line.erase(std::remove(line.begin(), line.end(), ','), line.end());
            rows.push_back(line);
        }
    }
    ASSERT_EQ(channels.size(), 16u + 48);
    std::map<std::string, std::size_t> column;
    for (std::size_t n = 0; n < channels.size(); ++n)
        column[channels[n]] = n;
    const std::int64_t last = ScriptedBoard::time(ScriptedBoard::Ticks - 1);
    // The last tick falls at 63 x 1000 + 1 = 63001 us, so 64001 rows are expected.
    ASSERT_EQ(rows.size(), std::size_t(last + 1000)) << "one line per microsecond to the end";

    int tick = 0;
    for (std::int64_t micros = 0; micros < std::int64_t(rows.size()); ++micros) {
        // Moves on to the latest sample whose time has come. Between two samples the earlier one
        // still stands.
        while (tick + 1 < ScriptedBoard::Ticks && ScriptedBoard::time(tick + 1) <= micros)
            ++tick;
        const std::string& row = rows[std::size_t(micros)];
        const Bytes raw = ScriptedBoard::raw(tick);
        for (unsigned byte = 0; byte < 2; ++byte)
            for (unsigned bit = 0; bit < 8; ++bit) {
                const char shown =
                    row[column.at("raw" + std::to_string(byte) + '[' + std::to_string(bit) + ']')];
                ASSERT_EQ(shown, (raw[byte] >> bit) & 1 ? '1' : '0')
                    << "byte " << byte << " bit " << bit << " at " << micros << " us";
            }
        const auto readings = ScriptedBoard::counters(tick);
        for (unsigned counter = 0; counter < 3; ++counter) {
            // Puts the 16 one-bit channels back together, so that a mismatch is reported as a
            // counter value.
            unsigned value = 0;
            for (unsigned bit = 0; bit < 16; ++bit)
                if (row[column.at("block0_ctr" + std::to_string(counter) + '[' +
                                  std::to_string(bit) + ']')] == '1')
                    value |= 1u << bit;
            ASSERT_EQ(value, readings[counter]) << "counter " << counter << " at " << micros;
        }
    }
    EXPECT_EQ(tick, ScriptedBoard::Ticks - 1) << "every sample was seen";
}

TEST(OutputFileTest, WritesANewFileAndEmptiesAPlainFileOfOurs) {
    ScratchFolder folder;
    const fs::path path = folder.path / "out.vcd";
    // The second text is shorter, so anything left of the first would show up at its end.
    for (const char* text : {"a first, longer text", "short"}) {
        config::OutputFile out;
        ASSERT_TRUE(out.open(path.string())) << out.error();
        ASSERT_TRUE(out.write(text));
        ASSERT_TRUE(out.close());
        EXPECT_EQ(readFile(path), text);
    }
}

TEST(OutputFileTest, RefusesANameThatCouldHaveBeenPlantedAndLeavesWhatItPointsAtAlone) {
    ScratchFolder folder;
    const fs::path target = folder.path / "precious";
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the links are made.
    std::ofstream(target) << "keep me";
    fs::create_symlink(target, folder.path / "link.vcd");
    fs::create_hard_link(target, folder.path / "hard.vcd");
    // Opening a FIFO for writing normally blocks until a reader comes. None does here, so a plain
    // blocking open would stop the test for good.
    ASSERT_EQ(::mkfifo((folder.path / "fifo.vcd").c_str(), 0600), 0);
    struct Case {
        const char* name;
        const char* why;
    };
    for (const Case& c :
         {Case{"link.vcd", "symbolic link"}, Case{"hard.vcd", "hard link"},
          Case{"fifo.vcd", "not a plain file"}, Case{"missing/out.vcd", "No such file"}}) {
        SCOPED_TRACE(c.name);
        config::OutputFile out;
        EXPECT_FALSE(out.open((folder.path / c.name).string())) << "and did not hang on the FIFO";
        EXPECT_NE(out.error().find(c.why), std::string::npos) << out.error();
        EXPECT_NE(out.error().find(c.name), std::string::npos) << "names the file";
        EXPECT_FALSE(out.write("x"));
    }
    // Both links lead to this file, so emptying it before the refusal would be noticed here.
    EXPECT_EQ(readFile(target), "keep me");
}
