// The transfer recorder, its ring and its capture files, without a window.

#include "CaptureReading.h"

#include "device/ResultCodes.h"
#include "device/TransportDeviceLibrary.h"
#include "device/VendorRequests.h"
#include "device/replay/ReplayTransport.h"
#include "device/sim/SimulatedBus.h"
#include "device/trace/RequestNames.h"
#include "device/trace/TransferRecorder.h"

#include <gtest/gtest.h>

#include <pcap/usb.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <numeric>
#include <sstream>
#include <thread>

using namespace device;
using trace::RecordedTransfer;
using trace::TransferRecord;
using trace::TransferRing;

namespace {

// Lines reach the vector through the callback while the file is read, and the problem is known
// only when the reading ends. A damaged capture therefore gives both the lines before the damage
// and a non-empty problem. Callers that expect an intact file must check both.
std::vector<std::string> CaptureLines(const std::filesystem::path& capture, std::string& problem) {
    std::vector<std::string> lines;
    problem = trace::ReadCapture(capture, [&](const std::string& line) { lines.push_back(line); });
    return lines;
}

// A line without its time column, which no test can know beforehand.
std::string Untimed(const std::string& line) {
    // The time column ends at the first pair of spaces, so "0.5  1.2  IN" becomes "1.2  IN". The
    // expected lines in these tests begin with the bus and address for this reason.
    return line.substr(line.find("  ") + 2);
}

// What the library's enumeration of the default simulated board sends and receives: the
// product string's language and the string itself, then the PNP descriptor's length byte and
// the whole descriptor.
const std::vector<std::string> kEnumerationLines = {
    "1.2  IN   request 06  value 0300  index 0000  length 255  status 0  data 04 03 09 04  "
    "[get_descriptor]",
    "1.2  IN   request 06  value 0302  index 0409  length 255  status 0  data 16 03 55 00 53 00 "
    "42 00 2D 00 44 00 49 00 4F 00 2D 00 33 00 32 00  [get_descriptor]",
    "1.2  IN   request 3F  value 0000  index 0000  length 1  status 0  data 0D  "
    "[pnp_descriptor_read]",
    "1.2  IN   request 3F  value 0000  index 0000  length 14  status 0  data 0D 05 02 02 01 04 "
    "01 02 FF FF 08 20 1F 1F  [pnp_descriptor_read]",
};

// Reads the raw bytes, white space and line ends included. A file that cannot be opened gives an
// empty string, so a comparison with known content fails as well when the file is gone.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The number travels in wValue, which lets a test tell afterwards which pushes a ring still holds.
// NumbersIn reads it back out.
TransferRecord Numbered(std::uint16_t number) {
    TransferRecord record;
    record.setup.value = number;
    return record;
}

// Keeps the order of the transfers, so one comparison with a list of numbers checks both which
// transfers are held and that the oldest comes first.
std::vector<std::uint16_t> NumbersIn(const std::vector<RecordedTransfer>& transfers) {
    std::vector<std::uint16_t> numbers;
    for (const RecordedTransfer& transfer : transfers)
        numbers.push_back(transfer.record.setup.value);
    return numbers;
}

// Five pushes into room for three leave 2, 3 and 4. Push n carries n bytes of value n, so the
// lengths differ too, and data attached to the wrong record shows at once.
TEST(TransferRing, KeepsTheNewestTransfersWithTheirDataOldestFirst) {
    TransferRing ring(3);
    for (std::uint16_t n = 0; n < 5; ++n) {
        const std::vector<std::uint8_t> data(n, static_cast<std::uint8_t>(n));
        ring.push(Numbered(n), data);
    }
    const std::vector<RecordedTransfer> held = ring.transfers();
    EXPECT_EQ(NumbersIn(held), (std::vector<std::uint16_t>{2, 3, 4}));
    for (const RecordedTransfer& transfer : held)
        EXPECT_EQ(transfer.data, std::vector<std::uint8_t>(transfer.record.setup.value,
                                                           transfer.record.setup.value));
    // Clearing is tested on a ring that has already wrapped, where leftover positions would be
    // most likely to show.
    ring.clear();
    EXPECT_TRUE(ring.transfers().empty());
}

TEST(TransferRing, LongDataPushesOutAsManyTransfersAsItNeedsAndWrapsWhole) {
    // The record limit of 100 is out of reach for the pushes here, so only the data store, 65536
    // bytes, decides what has to go.
    TransferRing ring(100, TransferRing::MinimumDataBytes);
    ASSERT_EQ(ring.dataCapacity(), 0x10000u);
    // The bytes count up from the transfer's number and start again after 255. Transfers thus
    // begin with different bytes, and a piece copied from the wrong place breaks the sequence.
    const auto pattern = [](std::uint16_t number, std::size_t size) {
        std::vector<std::uint8_t> data(size);
        std::iota(data.begin(), data.end(), static_cast<std::uint8_t>(number));
        return data;
    };
    // Seven transfers of 10000 bytes do not fit 64 KiB: the first gives way, and the seventh's
    // data runs over the end of the store.
    for (std::uint16_t n = 0; n < 7; ++n)
        ring.push(Numbered(n), pattern(n, 10000));
    // Six transfers take 60000 of the 65536 bytes and a seventh would make it 70000. Laid end to
    // end, the seventh has 5536 bytes before the end of the store and 4464 at its start, and it
    // must still come back in one piece.
    std::vector<RecordedTransfer> held = ring.transfers();
    EXPECT_EQ(NumbersIn(held), (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6}));
    for (const RecordedTransfer& transfer : held)
        EXPECT_EQ(transfer.data, pattern(transfer.record.setup.value, 10000));

    // Data longer than the whole store keeps what fits, alone.
    ring.push(Numbered(7), pattern(7, 0x12000));
    // 0x12000 is 73728 bytes, 8192 more than the store has. The six older transfers go, and the
    // record stays with 65536 bytes of data instead of being refused.
    held = ring.transfers();
    ASSERT_EQ(NumbersIn(held), std::vector<std::uint16_t>{7});
    EXPECT_EQ(held[0].data, pattern(7, 0x10000));
}

// The ring takes memory as transfers come, and what it holds across its growth and its wraps is
// the newest transfers whole: as many as its records and its data store can hold.
TEST(TransferRing, GrowsAsItFillsAndHoldsTheNewestTransfersWhole) {
    // A ring made for the recorder's default number of transfers must not reserve that room up
    // front. Twelve pushes of 14 bytes are 168 bytes of data, and the 16 KiB bound leaves space
    // for first allocations but not for a full-sized ring.
    TransferRing idle(trace::TransferRecorder::DefaultRingCapacity);
    EXPECT_EQ(idle.bytesTaken(), 0u) << "nothing before the first transfer";
    for (std::uint16_t n = 0; n < 12; ++n)
        idle.push(Numbered(n), std::vector<std::uint8_t>(14));
    EXPECT_LT(idle.bytesTaken(), 16u * 1024) << "a start's dozen transfers";

    // The length follows from the number alone, so the expected data can be rebuilt for any
    // transfer found in the ring. Lengths run from 0 to 299 and jump about: number 42 gives 294
    // bytes, 43 gives 1, and 300 gives none, which also brings in empty transfers.
    const auto pattern = [](std::uint16_t number) {
        std::vector<std::uint8_t> data(number * 7 % 300);
        std::iota(data.begin(), data.end(), static_cast<std::uint8_t>(number));
        return data;
    };
    // The cases differ in which limit is met first. In the last, 300 pushes go through each length
    // from 0 to 299 once, 44850 bytes in all, and stay well under the 1000 records.
    const struct {
        const char* name;
        std::size_t capacity;
        std::uint16_t pushes;
    } cases[] = {{"bounded by its records", 100, 1000},
                 {"bounded by its data", 1000, 3000},
                 {"not yet full", 1000, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TransferRing ring(c.capacity);
        for (std::uint16_t n = 0; n < c.pushes; ++n)
            ring.push(Numbered(n), pattern(n));
        const std::vector<RecordedTransfer> held = ring.transfers();
        ASSERT_FALSE(held.empty());
        std::size_t dataHeld = 0;
        for (std::size_t k = 0; k < held.size(); ++k) {
            // The held transfers must be the last ones pushed, without a gap. With 1000 pushes and
            // 100 held, position 0 must be number 900 and position 99 number 999.
            const auto number = static_cast<std::uint16_t>(c.pushes - held.size() + k);
            ASSERT_EQ(held[k].record.setup.value, number) << "the newest, oldest first";
            ASSERT_EQ(held[k].data, pattern(number)) << number;
            dataHeld += held[k].data.size();
        }
        // The number of transfers given up, which makes the newest of them number older - 1.
        // Either the ring is at its record limit or holds all pushes, or that one transfer would
        // have overrun the data store. When nothing was given up the first condition is already
        // true, so older - 1 is not evaluated at zero.
        const std::size_t older = c.pushes - held.size();
        EXPECT_TRUE(held.size() == std::min<std::size_t>(c.capacity, c.pushes) ||
                    dataHeld + pattern(static_cast<std::uint16_t>(older - 1)).size() >
                        ring.dataCapacity())
            << "an older transfer would have fitted";
        // Bounds the memory after growth: a ring for 100 records may take 6400 bytes for them
        // besides twice its data store. The factor of two leaves room for a store that is larger
        // than the data it may hold.
        EXPECT_LE(ring.bytesTaken(),
                  c.capacity * 64 /* a record's room */ + 2 * ring.dataCapacity());
    }
}

// The tests ask the library, which sends through the recorder, which passes on to the simulated
// bus, so what the library transfers is there to be recorded. The order of the members matters:
// the recorder is built on the bus and the library on the recorder, and destruction runs the other
// way round.
class RecorderTest : public ::testing::Test {
protected:
    sim::SimulatedBus bus;
    std::shared_ptr<sim::FirmwareModel> board = bus.plug();
    trace::TransferRecorder recorder{bus};
    TransportDeviceLibrary library{recorder};
    ScratchFolder folder;
};

// Nanoseconds since the epoch on the system clock, to be compared with a record's startNs. A
// steady clock would count from another origin and make the comparison meaningless.
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST_F(RecorderTest, KeepsEachTransferWithItsBoardSetupDataOutcomeAndTime) {
    // This first read also makes the library enumerate the board. Doing it before keepRecent
    // leaves those transfers out of the ring, so that exactly the three calls below are counted.
    std::array<std::uint8_t, 8> identity{};
    std::uint32_t length = 3;
    ASSERT_EQ(library.GenericVendorRead(diOnly, vendor::IdentityRequest, vendor::IdentityValue,
                                        vendor::IdentityIndex, length, identity),
              result::Success);
    EXPECT_TRUE(recorder.recent().empty()) << "nothing is kept until asked";

    // Recording into the ring begins here. The two clock readings around the calls give the limits
    // that the recorded times must lie within.
    recorder.keepRecent();
    const std::int64_t before = NowNs();
    // The length goes in as the bytes wanted and comes back as the bytes received, so it is set
    // again before each call.
    length = 3;
    ASSERT_EQ(library.GenericVendorRead(diOnly, vendor::IdentityRequest, vendor::IdentityValue,
                                        vendor::IdentityIndex, length, identity),
              result::Success);
    const std::uint8_t tick[] = {0x07};
    ASSERT_EQ(
        library.GenericVendorWrite(diOnly, vendor::DefRequest, 0, vendor::LatchConfigIndex, tick),
        result::Success);
    // The simulated board does not answer request 0x77. The failed transfer must still take its
    // place in the ring, with its result, no bytes received and no data.
    length = 4;
    EXPECT_EQ(library.GenericVendorRead(diOnly, 0x77, 1, 2, length, identity),
              result::GeneralFailure);
    const std::int64_t after = NowNs();

    const std::vector<RecordedTransfer> kept = recorder.recent();
    ASSERT_EQ(kept.size(), 3u);
    const TransferRecord& read = kept[0].record;
    EXPECT_EQ(read.busNumber, sim::SimulatedBusNumber);
    EXPECT_EQ(read.address, 2);
    EXPECT_TRUE(read.in);
    EXPECT_EQ(read.setup.request, vendor::IdentityRequest);
    EXPECT_EQ(read.setup.value, vendor::IdentityValue);
    EXPECT_EQ(read.setup.index, vendor::IdentityIndex);
    EXPECT_EQ(read.length, 3);
    EXPECT_EQ(read.actual, 3u);
    EXPECT_EQ(kept[0].data, std::vector<std::uint8_t>(identity.begin(), identity.begin() + 3));
    // The start may not lie before the first clock reading, nor the end after the last one.
    // Together with a duration that is not negative this places the whole transfer inside the
    // calls.
    EXPECT_GE(read.startNs, before);
    EXPECT_LE(read.startNs + read.durationNs, after);
    EXPECT_GE(read.durationNs, 0);

    const TransferRecord& write = kept[1].record;
    EXPECT_FALSE(write.in);
    // The number is written out here, while the call used the named constant, so the test also
    // holds the index that goes to the board.
    EXPECT_EQ(write.setup.index, 0x0061);
    EXPECT_EQ(write.length, 1);
    EXPECT_EQ(kept[1].data, std::vector<std::uint8_t>{0x07});
    // Transfers made one after another may touch in time but not overlap.
    EXPECT_GE(write.startNs, read.startNs + read.durationNs);

    EXPECT_EQ(kept[2].record.result, result::GeneralFailure);
    EXPECT_EQ(kept[2].record.actual, 0u);
    EXPECT_TRUE(kept[2].data.empty());
}

TEST_F(RecorderTest, TheLinesOfAStreamedTraceAndOfTheSavedRingAgree) {
    const auto streamed = folder / "streamed.pcap";
    // Started before the library's first call, so the enumeration is recorded too and its four
    // lines lead the expected list. The ring is switched on right after, with no transfer in
    // between, or the two captures would differ.
    ASSERT_EQ(recorder.streamTo(streamed.string()), "");
    recorder.keepRecent();
    std::array<std::uint8_t, 3> identity{};
    std::uint32_t length = 3;
    ASSERT_EQ(library.GenericVendorRead(diOnly, vendor::IdentityRequest, vendor::IdentityValue,
                                        vendor::IdentityIndex, length, identity),
              result::Success);
    const std::uint8_t image[] = {0x01, 0xAB};
    ASSERT_EQ(
        library.GenericVendorWrite(diOnly, vendor::DefRequest, 0, vendor::DebConfigIndex, image),
        result::Success);
    // The time-out comes last because the library leaves a board alone for a while after one, and
    // a later read would not reach the recorder.
    bus.failRequest(vendor::DebouncedInputsRequest, result::Timeout);
    std::array<std::uint8_t, 4> debounced{};
    length = 4;
    EXPECT_EQ(
        library.GenericVendorRead(diOnly, vendor::DebouncedInputsRequest, 0, 0, length, debounced),
        result::Timeout);

    // The identity bytes are taken from the library's own answer, so the expected line follows
    // what the simulated board reports. Three bytes print as eight characters and a terminating
    // null, which fits the 16.
    char identityHex[16];
    std::snprintf(identityHex, sizeof identityHex, "%02X %02X %02X", identity[0], identity[1],
                  identity[2]);
    std::vector<std::string> expected = kEnumerationLines;
    expected.insert(
        expected.end(),
        {
            std::string("1.2  IN   request A3  value 8000  index 0001  length 3  status 0  data ") +
                identityHex + "  [firmware_identity]",
            "1.2  OUT  request 3C  value 0000  index 0051  length 2  status 0  data 01 AB  "
            "[deb_config]",
            "1.2  IN   request 15  value 0000  index 0000  length 4  status -ECONNRESET  data -  "
            "[debounced_read]",
        });
    const auto saved = folder / "saved.pcap";
    ASSERT_EQ(recorder.saveRecent(saved.string()), "");
    // The stream reaches the file unasked, shortly after the last transfer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // While the file is still growing, a read may stop at a half-written record. That is no
    // failure yet, so only the number of lines is looked at and the problem is dropped. The loop
    // ends when all lines are there or after five seconds, and the checks below then decide.
    std::string unused;
    while (CaptureLines(streamed, unused).size() < expected.size() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(trace::TransferRecorder::FlushDelay);
    // The same expected list serves both files: writing while transfers run and writing the ring
    // afterwards have to give the same text apart from the times.
    for (const auto& capture : {streamed, saved}) {
        SCOPED_TRACE(capture.filename().string());
        std::string problem;
        const std::vector<std::string> lines = CaptureLines(capture, problem);
        EXPECT_EQ(problem, "");
        ASSERT_EQ(lines.size(), expected.size());
        double previous = 0;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            EXPECT_EQ(Untimed(lines[n]), expected[n]);
            // std::stod reads the number at the start of the line and stops at the space after it.
            // Equal times are allowed, since two transfers can print the same time.
            const double seconds = std::stod(lines[n]);
            EXPECT_GE(seconds, previous) << "seconds since the first record, in order";
            previous = seconds;
        }
    }
}

namespace {

// Holds the id of the thread the kernel chose to run the handler in, which is what the test wants
// to know. It is atomic because the handler may run in one thread while another reads it.
std::atomic<pid_t> interruptedThread{0};
extern "C" void NoteInterruptedThread(int) {
    interruptedThread = static_cast<pid_t>(::gettid());
}

} // namespace

// Ctrl+C while a trace streams wakes the thread that waits for it (as the monitor's sleep
// between two samples), never the stream's writer thread, and the trace keeps every transfer.
TEST_F(RecorderTest, ACtrlCWhileStreamingReachesTheWaitingThreadAndTheTraceIsWhole) {
    // The earlier action is saved in previous and put back before the first check that could leave
    // the test after the signal was sent, so later tests meet SIGINT as it was.
    struct sigaction noted {};
    noted.sa_handler = NoteInterruptedThread; // no SA_RESTART: the wait ends with EINTR
    sigemptyset(&noted.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGINT, &noted, &previous), 0);

    // Started while this thread takes SIGINT: a writer thread that inherited the mask would too.
    const auto capture = folder / "interrupted.pcap";
    ASSERT_EQ(recorder.streamTo(capture.string()), "");
    // One read per call, each giving one line in the trace. It is used before and after the
    // signal, so that the count shows a loss on either side.
    const auto read = [&] {
        std::array<std::uint8_t, 3> identity{};
        std::uint32_t length = 3;
        return library.GenericVendorRead(diOnly, vendor::IdentityRequest, vendor::IdentityValue,
                                         vendor::IdentityIndex, length, identity);
    };
    for (int n = 0; n < 50; ++n)
        ASSERT_EQ(read(), result::Success);

    // From here on only the waiting thread takes SIGINT.
    sigset_t interrupt;
    // pthread_sigmask changes this thread's mask only, and threads started from here on inherit
    // it. The writer thread was started earlier, so it keeps whatever mask streamTo gave it, and
    // that is the thing tested.
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
    std::promise<pid_t> waiting;
    std::promise<bool> woken;
    std::thread waiter([&] {
        // SIGINT stays blocked here until the wait takes it up, so that a signal sent before
        // the wait begins is not lost: it waits, pending, unless another thread takes it.
        sigset_t waitingMask;
        // With no new set given, the call only reads the current mask. SIGINT is taken out of the
        // copy, not out of the mask in force, so the signal stays blocked until sigsuspend
        // installs the copy.
        pthread_sigmask(SIG_SETMASK, nullptr, &waitingMask);
        sigdelset(&waitingMask, SIGINT);
        waiting.set_value(static_cast<pid_t>(::gettid()));
        // sigsuspend swaps the mask and goes to sleep in one step, so no signal can slip in
        // between. It returns -1 with EINTR once the handler has run, and puts the old mask back.
        woken.set_value(::sigsuspend(&waitingMask) == -1 && errno == EINTR);
    });
    // Waits until the waiter has reported its id. It may not have gone to sleep yet, but a signal
    // sent now stays pending until it does.
    const pid_t waiterId = waiting.get_future().get();
    auto wokenResult = woken.get_future();
    // The writer thread is asleep between flushes, so it could take the signal.
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    const bool intime = wokenResult.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Frees a waiter that slept through, this time with a signal sent to that very thread. Without
    // it the join below would wait for ever and the test would hang instead of failing.
    if (!intime)
        pthread_kill(waiter.native_handle(), SIGINT);
    // Joined before the next ASSERT, which returns from the test on failure: destroying a
    // std::thread that is still joinable ends the whole program.
    waiter.join();
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    ::sigaction(SIGINT, &previous, nullptr);
    ASSERT_TRUE(intime) << "the waiting thread slept on through Ctrl+C";
    EXPECT_TRUE(wokenResult.get());
    // Being woken is not enough. The handler must also have run in the waiting thread itself, not
    // in another one.
    EXPECT_EQ(interruptedThread.load(), waiterId);

    for (int n = 0; n < 50; ++n)
        ASSERT_EQ(read(), result::Success);
    EXPECT_EQ(recorder.streamProblem(), "");
    std::string problem;
    const std::vector<std::string> lines = CaptureLines(capture, problem);
    EXPECT_EQ(problem, "");
    // The enumeration's four lines and 50 reads on each side of the signal make 104.
    ASSERT_EQ(lines.size(), kEnumerationLines.size() + 100);
    for (std::size_t n = kEnumerationLines.size(); n < lines.size(); ++n)
        ASSERT_NE(lines[n].find("IN   request A3  value 8000  index 0001  length 3  status 0"),
                  std::string::npos)
            << lines[n];
}

TEST_F(RecorderTest, AFileThatTakesNoMoreEndsTheStreamButNotTheTransfers) {
    // Files of this process may grow to 4 KiB for the while: beyond, a write fails.
    rlimit limit{};
    // The whole old limit is kept, and only the soft value is lowered below. The hard value stays
    // as it was, which lets an ordinary user raise the soft one again afterwards.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // The default action of SIGXFSZ ends the process at the first write past the limit. Ignored,
    // it lets the write fail with an error that the recorder can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    const auto capture = folder / "full.pcap";
    // The results from here to the restoring of the limit are collected and checked afterwards. An
    // ASSERT in between could leave the test with the limit still on, and it holds for all files
    // this process writes.
    const std::string opened = recorder.streamTo(capture.string());
    std::vector<std::string> notices;
    recorder.onStreamProblem([&](const std::string& problem) { notices.push_back(problem); });
    std::vector<ResultCode> results;
    // A read of 64 bytes takes 2 * (16 + 64) + 64 = 224 bytes in the capture, so 100 of them ask
    // for 22400, far beyond the 4096 allowed. The stream fails early on, and many reads follow the
    // failure.
    for (int n = 0; n < 100; ++n) {
        std::array<std::uint8_t, 64> data{};
        std::uint32_t length = 64;
        results.push_back(
            library.GenericVendorRead(diOnly, vendor::EepromRequest, 0, 0, length, data));
    }
    const std::string problem = recorder.streamProblem();
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);

    ASSERT_EQ(opened, "");
    // The failed file must not reach the callers: reads made after the stream ended succeed like
    // those before.
    EXPECT_EQ(results, std::vector<ResultCode>(100, result::Success));
    EXPECT_NE(problem.find(capture.string() + ": File too large"), std::string::npos) << problem;
    EXPECT_EQ(notices, std::vector<std::string>{problem}) << "told once, when it happened";
    EXPECT_LE(std::filesystem::file_size(capture), 4096u);
    // The text of this problem is not checked, since the file may end inside a record. What counts
    // is that the records before that point can be read.
    std::string readProblem;
    EXPECT_FALSE(CaptureLines(capture, readProblem).empty()) << "what it took is readable";
}

// Each transfer's exact result code is in the trace, also where usbmon's status cannot carry it,
// and the file is still one that tshark reads as usbmon.
TEST_F(RecorderTest, TheExactResultCodeIsKeptWhereTheStatusCannotCarryIt) {
    // The first three codes share the status -EIO, so the line adds the code in brackets to tell
    // them apart. The last two have a status of their own and show no code. The status column
    // holds the same errors as numbers, as tshark prints them.
    const struct {
        ResultCode code;
        std::string shown; // in the line
        std::string status;
    } cases[] = {
        {result::ShortRead, "-EIO (code 38)", "-5"},
        {result::Busy, "-EIO (code 170)", "-5"},
        {result::NotFound, "-EIO (code 1168)", "-5"},
        {result::GeneralFailure, "-EPIPE", "-32"},
        // Last: a board that let a request time out is left alone for a while.
        {result::Timeout, "-ECONNRESET", "-104"},
    };
    // Enumerates the board before the stream is opened, so the capture holds the five failing
    // reads and nothing else, and line n belongs to case n.
    library.GetDevices();
    const auto capture = folder / "codes.pcap";
    ASSERT_EQ(recorder.streamTo(capture.string()), "");
    for (const auto& c : cases) {
        bus.failRequest(vendor::DebouncedInputsRequest, c.code);
        std::array<std::uint8_t, 4> data{};
        std::uint32_t length = 4;
        EXPECT_EQ(
            library.GenericVendorRead(diOnly, vendor::DebouncedInputsRequest, 0, 0, length, data),
            c.code);
        // Taken away before the next case sets its own code, so no case sees the fault of the one
        // before.
        bus.clearFaults();
    }
    // Brings what is still waiting to the file. Without it the reading below could come before the
    // stream's next write.
    recorder.flushStream();
    std::string problem;
    const std::vector<std::string> lines = CaptureLines(capture, problem);
    ASSERT_EQ(lines.size(), std::size(cases));
    const std::vector<TsharkRecord> records = TsharkRecords(capture);
    // tshark counts the submit and the complete of a transfer as separate records, ten for the
    // five reads. The result is in the complete, so case n is found at 2 * n + 1: case 0 at record
    // 1 and case 4 at record 9.
    ASSERT_EQ(records.size(), 2 * std::size(cases)) << "tshark reads it as before";
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].shown);
        EXPECT_EQ(Untimed(lines[n]), "1.2  IN   request 15  value 0000  index 0000  length 4  "
                                     "status " +
                                         cases[n].shown + "  data -  [debounced_read]");
        EXPECT_EQ(records[2 * n + 1].status, cases[n].status);
    }
}

// Number 0 stands for the path as it was given. Only a dot inside the file name starts an
// extension: the one in the folder "/runs.d" does not count, nor does a leading dot, so in those
// cases the number goes at the end.
TEST(NumberedTraceFiles, TheNumberGoesBeforeTheExtension) {
    EXPECT_EQ(trace::NumberedTraceFile("/runs/run.pcap", 0), "/runs/run.pcap");
    EXPECT_EQ(trace::NumberedTraceFile("/runs/run.pcap", 2), "/runs/run.2.pcap");
    EXPECT_EQ(trace::NumberedTraceFile("/runs.d/run", 1), "/runs.d/run.1");
    EXPECT_EQ(trace::NumberedTraceFile(".trace", 3), ".trace.3");
}

// A bounded stream goes on in numbered files of at most the size given, and with a count keeps
// the most recent transfers in that many files.
TEST_F(RecorderTest, ABoundedStreamGoesOnInNumberedFilesAndKeepsTheNewest) {
    // Eleven reads of 176 bytes and the 24-byte header make 1960 bytes, and a twelfth would make
    // 2136. The 60 reads therefore need six files, the last one holding five reads.
    constexpr std::uint64_t kFileBytes = 2000;
    constexpr int kReads = 60;
    const struct {
        const char* name;
        std::uint32_t fileCount;
        int firstKept; // the first read the files still hold
    } cases[] = {{"as many files as it takes", 0, 0}, {"three files in turn", 3, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that the search for numbered files below does not come upon
        // those of the case before.
        ScratchFolder caseFolder;
        const std::string path = (caseFolder / "run.pcap").string();
        library.GetDevices(); // enumerated before: the files hold the reads alone
        // A file count of 0 sets no limit on the number of files, while 3 makes the stream go
        // round three names. The second case opens its stream on the same recorder, which then
        // writes to the new path.
        ASSERT_EQ(recorder.streamTo(path, {kFileBytes, c.fileCount}), "");
        // The counter is sent as the value, so each line in the files tells which read it came
        // from.
        for (int n = 0; n < kReads; ++n) {
            std::array<std::uint8_t, 16> data{};
            std::uint32_t length = 16;
            ASSERT_EQ(library.GenericVendorRead(diOnly, vendor::EepromRequest, n, n, length, data),
                      result::Success);
        }
        recorder.flushStream();
        // Each read takes 2 * (16 + 64) + 16 bytes: 11 fit beside the file's 24-byte header.
        std::vector<std::pair<std::string, std::uint16_t>> firstReads; // file, its first read
        std::vector<std::uint16_t> held;
        // Files are numbered from 0 without gaps, so the first name that does not exist ends the
        // search. The file being read must be a complete capture by itself, with its own header
        // and no record split between two files.
        for (std::uint32_t number = 0;; ++number) {
            const std::string file = trace::NumberedTraceFile(path, number);
            if (!std::filesystem::exists(file))
                break;
            EXPECT_LE(std::filesystem::file_size(file), kFileBytes) << file;
            std::string problem;
            const std::vector<std::string> lines = CaptureLines(file, problem);
            EXPECT_EQ(problem, "") << file;
            ASSERT_FALSE(lines.empty()) << file;
            for (const std::string& line : lines)
                held.push_back(static_cast<std::uint16_t>(
                    std::stoul(line.substr(line.find("value ") + 6, 4), nullptr, 16)));
        }
        // Once the names are used again, the file number no longer tells the age of what is
        // inside. Sorting makes the comparison depend on which reads are held, not on which file
        // holds them.
        std::sort(held.begin(), held.end());
        // Rounds up: 60 reads at 11 a file give 70 / 11 = 6. The last of them has number 5, since
        // the first is number 0.
        const int files = (kReads + 10) / 11;
        if (c.fileCount == 0) {
            std::vector<std::uint16_t> all(kReads);
            std::iota(all.begin(), all.end(), std::uint16_t{0});
            EXPECT_EQ(held, all) << "every read, in " << files << " files";
            EXPECT_TRUE(std::filesystem::exists(trace::NumberedTraceFile(path, files - 1)));
        } else {
            // With three files the numbers 0 to 2 are in use, so a file with number 3 would mean
            // that the stream went on instead of round.
            EXPECT_FALSE(std::filesystem::exists(trace::NumberedTraceFile(path, c.fileCount)));
            // Six files' worth went round three: files 3, 4 and 5 hold reads 33 to 59.
            std::vector<std::uint16_t> newest(kReads - 33);
            std::iota(newest.begin(), newest.end(), std::uint16_t{33});
            EXPECT_EQ(held, newest);
        }
    }
}

TEST_F(RecorderTest, ANextFileThatCannotBeMadeEndsTheStreamAndSaysSo) {
    const std::string path = (folder / "run.pcap").string();
    // A folder under the second file's name keeps the stream from creating that file there.
    std::filesystem::create_directory(trace::NumberedTraceFile(path, 1));
    library.GetDevices();
    // Two reads fill 24 + 2 * 176 = 376 bytes. A third would make 552, over the 500 allowed, so it
    // is the third read that needs the second file.
    ASSERT_EQ(recorder.streamTo(path, {500, 0}), "");
    std::vector<std::string> notices;
    recorder.onStreamProblem([&](const std::string& problem) { notices.push_back(problem); });
    for (int n = 0; n < 5; ++n) {
        std::array<std::uint8_t, 16> data{};
        std::uint32_t length = 16;
        EXPECT_EQ(library.GenericVendorRead(diOnly, vendor::EepromRequest, n, n, length, data),
                  result::Success);
    }
    // Three reads come after the first file is full, yet the problem is told once: the stream has
    // ended and is not tried again with the later transfers.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(trace::NumberedTraceFile(path, 1)), std::string::npos) << notices[0];
    EXPECT_EQ(recorder.streamProblem(), notices[0]);
    std::string problem;
    EXPECT_EQ(CaptureLines(path, problem).size(), 2u) << "the first file keeps what it took";
}

// ---- Replay ----

// A run replayed on its own capture gets the same answers; data sent that differs is reported
// with the recorded result still given; a recorded time-out answers with its code; the first
// request the capture does not hold ends the replay, named with the record it came after; what was
// never asked for is reported.
TEST_F(RecorderTest, AReplayAnswersFromTheCaptureAndNamesWhereARunLeavesIt) {
    const auto capture = folder / "run.pcap";
    ASSERT_EQ(recorder.streamTo(capture.string()), "");
    // Makes the same three requests on whichever library it is given and turns the answers into
    // text, so that a recorded and a replayed run compare in one step. Only the byte written can
    // differ between two runs.
    const auto run = [](DeviceLibrary& board, std::uint8_t written) {
        std::vector<std::string> seen;
        std::array<std::uint8_t, 8> bytes{};
        std::uint32_t length = 8;
        const ResultCode read = vendor::EEPROMRead(board, 0x1E00, length, bytes);
        // Result, bytes received and the last byte read: wrong data or a short reply would change
        // the text as much as a wrong result.
        seen.push_back(std::to_string(read) + ":" + std::to_string(length) + ":" +
                       std::to_string(bytes[7]));
        seen.push_back(std::to_string(vendor::EEPROMWrite(board, 0x1E10, written)));
        std::array<std::uint8_t, 4> debounced{};
        length = 4;
        seen.push_back(std::to_string(board.GenericVendorRead(
            diOnly, vendor::DebouncedInputsRequest, 0, 0, length, debounced)));
        return seen;
    };
    bus.failRequest(vendor::DebouncedInputsRequest, result::Timeout);
    const std::vector<std::string> recorded = run(library, 0xAB);
    EXPECT_EQ(recorded.back(), std::to_string(result::Timeout));
    // The replay reads the file, so the recorded transfers must have reached it before it is
    // opened.
    recorder.flushStream();

    std::string error;
    auto replay = replay::ReplayTransport::open(capture.string(), error);
    ASSERT_NE(replay, nullptr) << error;
    TransportDeviceLibrary replayed(*replay);
    // CD is sent where the capture has AB. The replay notes the difference but goes on with the
    // recorded result, so the answers are equal and problem() stays empty.
    EXPECT_EQ(run(replayed, 0xCD), recorded) << "the same answers, the write's and time-out's";
    EXPECT_EQ(replay->problem(), "");
    ASSERT_EQ(replay->differences().size(), 1u);
    EXPECT_NE(replay->differences()[0].find("[eeprom_write]): sent CD, recorded AB"),
              std::string::npos)
        << replay->differences()[0];
    // The replayed library also enumerates, which uses up the first four records, and the three
    // requests use up the rest.
    EXPECT_TRUE(replay->unused().empty());

    // A changed run: the first request the capture does not hold next ends the replay.
    auto changed = replay::ReplayTransport::open(capture.string(), error);
    ASSERT_NE(changed, nullptr) << error;
    TransportDeviceLibrary changedLibrary(*changed);
    std::array<std::uint8_t, 4> bytes{};
    // Four bytes are asked where the recorded read asked eight. Address and request agree, so this
    // shows that the length is part of the match.
    std::uint32_t length = 4;
    EXPECT_EQ(vendor::EEPROMRead(changedLibrary, 0x1E00, length, bytes), result::NotFound);
    EXPECT_NE(changed->problem().find("the run asked IN request A2 value 1E00 index 1E00 length 4 "
                                      "[eeprom_read], which the capture does not hold after "
                                      "record 4 (IN request 3F"),
              std::string::npos)
        << changed->problem();
    const std::vector<std::string> unused = changed->unused();
    // The capture holds seven records, four from the enumeration and three from the run. The
    // replay stopped after record 4, which leaves 5, 6 and 7, counted from 1.
    ASSERT_EQ(unused.size(), 3u);
    EXPECT_EQ(unused[0], "record 5 (IN request A2 value 1E00 index 1E00 length 8 [eeprom_read])");
}

// A recorded time-out answers with its code, and the pause that follows runs on the replay's
// clock: the board stays left alone until the clock is moved on, then it is asked again as the
// recorded run asked it once its pause was over.
TEST_F(RecorderTest, AReplayedTimeOutsPauseEndsWhenTheReplaysClockSays) {
    // A clock moved by hand, which the library reads through the reference in the lambda. The
    // pause can then be ended at once, without waiting for it.
    std::chrono::steady_clock::time_point now{};
    TransportDeviceLibrary timed(recorder, [&] { return now; });
    const auto capture = folder / "timeout.pcap";
    ASSERT_EQ(recorder.streamTo(capture.string()), "");
    // Gives the result and the length as "code:length". A time-out sets the length to 0, so a
    // failed read ends in ":0" and a full one reads "0:4".
    const auto debounced = [](DeviceLibrary& board) {
        std::array<std::uint8_t, 4> bytes{};
        std::uint32_t length = 4;
        const ResultCode code =
            board.GenericVendorRead(diOnly, vendor::DebouncedInputsRequest, 0, 0, length, bytes);
        return std::to_string(code) + ":" + std::to_string(length);
    };
    bus.failRequest(vendor::DebouncedInputsRequest, result::Timeout);
    const std::string timedOut = debounced(timed);
    ASSERT_EQ(timedOut, std::to_string(result::Timeout) + ":0");
    EXPECT_EQ(debounced(timed), timedOut) << "left alone during the pause";
    // The board would answer from now on, but the library asks it again only when the pause is
    // over. Both are needed for the read below to succeed.
    bus.clearFaults();
    now += TransportDeviceLibrary::FirstPause;
    const std::string answered = debounced(timed);
    ASSERT_EQ(answered, "0:4");
    recorder.flushStream();

    std::string error;
    auto replay = replay::ReplayTransport::open(capture.string(), error);
    ASSERT_NE(replay, nullptr) << error;
    // The library takes its time from the replay, so advancing the replay's clock is what ends the
    // pause. The reference points into the replay, which must live as long as this library.
    TransportDeviceLibrary replayed(*replay, [&clock = replay->clock()] { return clock.now(); });
    EXPECT_EQ(debounced(replayed), timedOut);
    // The second read gives the same text whether the library answers it from the pause or asks
    // the replay. Only the count of unused records shows that nothing was asked, and the check
    // that some are left keeps that comparison from being empty.
    const std::size_t unusedInThePause = replay->unused().size();
    EXPECT_EQ(debounced(replayed), timedOut);
    EXPECT_EQ(replay->unused().size(), unusedInThePause) << "nothing asked during the pause";
    EXPECT_GT(unusedInThePause, 0u);
    replay->clock().advance(TransportDeviceLibrary::FirstPause);
    EXPECT_EQ(debounced(replayed), answered);
    EXPECT_EQ(replay->problem(), "");
    // The message is built only when the check fails, that is when there is an unused record, so
    // front() is not called on an empty list.
    EXPECT_TRUE(replay->unused().empty()) << replay->unused().front();
}

// ---- The Wireshark dissector ----

// Each frame's values of the fields, by tshark with the project's dissector: one row per frame,
// the fields apart by '|'.
std::vector<std::vector<std::string>> DissectedFields(const std::filesystem::path& capture,
                                                      const std::vector<std::string>& fields) {
    // The path stands in quotes so that a space in it does not split the argument, and the
    // separator because the shell would take a bare '|' for a pipe. The fields are added in the
    // caller's order, which is also the order of the columns.
    std::string command = std::string("tshark -X lua_script:") + TREVALON_DISSECTOR + " -r '" +
                          capture.string() + "' -T fields -E separator='|'";
    for (const std::string& field : fields)
        command += " -e " + field;
    std::vector<std::vector<std::string>> rows;
    // What tshark writes to its error output is dropped. When it cannot run there are no rows, and
    // the callers notice by the number of frames they expect.
    std::FILE* output = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!output)
        return rows;
    std::string text;
    std::array<char, 4096> chunk;
    // One fread may give only part of the output, so the chunks are gathered until nothing more
    // comes and split into lines afterwards.
    for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), output)) > 0;)
        text.append(chunk.data(), got);
    ::pclose(output);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string>& row = rows.emplace_back();
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, '|');)
            row.push_back(field);
        // std::getline gives no last field when a line ends in a separator: "a|b|" yields two.
        // Filling up with empty strings makes each row as long as the field list, so the callers
        // can index it directly.
        row.resize(fields.size());
    }
    return rows;
}

// A board that answers every transfer in full.
class AnsweringTransport final : public UsbTransport {
public:
    std::vector<BoardDescription> findBoards() override { return {BoardDescription{}}; }
    std::uint64_t busChanges() override { return 0; }
    ResultCode controlIn(std::size_t, const ControlSetup&, std::span<std::uint8_t> data,
                         std::uint32_t& received) override {
        // Fills the whole buffer and reports it as received, so a request the simulated board
        // would refuse succeeds too, and each row of the name table can be sent.
        std::fill(data.begin(), data.end(), std::uint8_t{0x11});
        received = static_cast<std::uint32_t>(data.size());
        return result::Success;
    }
    ResultCode controlOut(std::size_t, const ControlSetup&,
                          std::span<const std::uint8_t>) override {
        return result::Success;
    }
};

// The dissector names every request of the program's table as `trace show` does.
TEST(Dissector, NamesEveryRequestAsTraceShowDoes) {
    ScratchFolder folder;
    const auto capture = folder / "every.pcap";
    AnsweringTransport board;
    trace::TransferRecorder recorder(board);
    // There is no library here to look for boards, so the test asks the recorder itself before it
    // sends to board 0. Doing so before the stream opens keeps the capture to the table's
    // requests.
    recorder.findBoards();
    ASSERT_EQ(recorder.streamTo(capture.string()), "");
    std::vector<std::string> named;
    for (const trace::RequestName& row : trace::RequestNames()) {
        // A row without an index stands for any wIndex its neighbours do not claim.
        const ControlSetup setup{
            row.request,
            static_cast<std::uint16_t>(row.kind == RequestKind::Standard ? 0x0300 : 0x0100),
            row.index.value_or(0x0999), row.kind};
        std::array<std::uint8_t, 4> data{};
        std::uint32_t received = 0;
        if (row.in)
            recorder.controlIn(0, setup, data, received);
        else
            recorder.controlOut(0, setup, data);
        named.emplace_back(trace::RequestNameOf(row.in, setup));
        EXPECT_EQ(named.back(), row.name) << "the table's own rows name themselves";
    }
    recorder.flushStream();
    std::string problem;
    const std::vector<std::string> lines = CaptureLines(capture, problem);
    const auto frames = DissectedFields(capture, {"trevalon.request"});
    // Each request gives two frames, submit and complete, so request n is in frames 2 * n and 2 *
    // n + 1. The dissector has to name both, while the program prints one line for the pair.
    ASSERT_EQ(frames.size(), 2 * named.size()) << "is tshark's Lua support there?";
    ASSERT_EQ(lines.size(), named.size());
    for (std::size_t n = 0; n < named.size(); ++n) {
        SCOPED_TRACE(named[n]);
        EXPECT_EQ(frames[2 * n][0], named[n]) << "the submit";
        EXPECT_EQ(frames[2 * n + 1][0], named[n]) << "the complete";
        EXPECT_NE(lines[n].find("  [" + named[n] + "]"), std::string::npos) << lines[n];
    }
}

// The PNP descriptor's fields as the board sent them, and a note on a reply cut short.
TEST_F(RecorderTest, TheDissectorShowsTheDescriptorsFieldsAndNotesAShortReply) {
    const auto capture = folder / "pnp.pcap";
    ASSERT_EQ(recorder.streamTo(capture.string()), "");
    vendor::TableBuffer table{};
    // Reads the length byte first and then the whole table, which makes two transfers. With a
    // length byte of 0D, 13, the second asks for 14 bytes, because the byte does not count itself.
    const vendor::TableRead whole =
        vendor::ReadLengthPrefixed(library, vendor::PnpDescriptorRead, table);
    ASSERT_TRUE(whole.complete());
    bus.capReply(vendor::PnpRequest, 8, 1); // the length byte whole, the descriptor cut at 8
    EXPECT_FALSE(vendor::ReadLengthPrefixed(library, vendor::PnpDescriptorRead, table).complete());
    recorder.flushStream();

    const auto frames = DissectedFields(
        capture, {"trevalon.request", "trevalon.pnp.dio_bytes", "trevalon.pnp.counter_blocks",
                  "trevalon.pnp.map_max_dst_idx", "_ws.expert.message"});
    std::vector<std::vector<std::string>> replies; // the descriptor reads' completes
    // Frames alternate between submit and complete, beginning with a submit, so the odd positions
    // are the replies. The other requests of the enumeration are passed over by name.
    for (std::size_t n = 1; n < frames.size(); n += 2)
        if (frames[n][0] == "pnp_descriptor_read")
            replies.push_back(frames[n]);
    // Enumeration's two reads, the whole read's two, the cut read's two.
    ASSERT_EQ(replies.size(), 6u);
    const std::string dio = std::to_string(board->description().dioByteCount);
    const std::string blocks = std::to_string(board->description().counterBlockCount);
    // In each pair the first reply is the length byte alone and the second the descriptor. Replies
    // 1 and 3 are thus the two whole descriptors, and 5 is the one cut short.
    for (const std::size_t n : {1u, 3u}) {
        EXPECT_EQ(replies[n][1], dio);
        EXPECT_EQ(replies[n][2], blocks);
        EXPECT_EQ(replies[n][3], std::to_string(table[vendor::pnp::MAPMaxDstIdx]));
        EXPECT_EQ(replies[n][4], "");
    }
    // Eight bytes reach from byte 0 to byte 7. A field inside them is still shown, and one beyond
    // them stays empty instead of being given a value.
    EXPECT_EQ(replies[5][1], dio) << "byte 5 came";
    EXPECT_EQ(replies[5][3], "") << "byte 13 did not";
    EXPECT_EQ(replies[5][4], "The reply is shorter than asked: 8 of 14 bytes");
}

// The DEF record's parts: its fixed start always, the PWM and MAP entries and the two I/O records
// only as the board's descriptor, read earlier in the capture, sizes them.
TEST_F(RecorderTest, TheDissectorShowsTheDefRecordsPartsAsFarAsTheDescriptorAllows) {
    const auto withDescriptor = folder / "def.pcap";
    // The same transfers go to the ring and to the file, so that a second capture can be made from
    // some of them without asking the board again.
    recorder.keepRecent();
    ASSERT_EQ(recorder.streamTo(withDescriptor.string()), "");
    vendor::TableBuffer pnp{}, def{};
    ASSERT_TRUE(vendor::ReadLengthPrefixed(library, vendor::PnpDescriptorRead, pnp).complete());
    const vendor::TableRead read = vendor::ReadLengthPrefixed(library, vendor::DefRecordRead, def);
    ASSERT_TRUE(read.complete());
    recorder.flushStream();
    // The DEF record's two reads alone, as a capture cut after the descriptor would hold them.
    std::vector<RecordedTransfer> defReads = recorder.recent();
    // Leaves the last two transfers, the length byte of the DEF record and the whole record. The
    // descriptor was read before them and is dropped here.
    defReads.erase(defReads.begin(), defReads.end() - 2);
    const auto withoutDescriptor = folder / "def-alone.pcap";
    ASSERT_EQ(trace::SaveCapture(withoutDescriptor.string(), defReads), "");

    // The layout worked out here by hand from the descriptor's bytes.
    const auto word = [&](std::size_t at) { return std::to_string(def[at] | def[at + 1] << 8); };
    const std::size_t pwm = pnp[vendor::pnp::PWMMaxChannels], map = pnp[vendor::pnp::MAPMaxOps];
    const std::size_t dac = pnp[vendor::pnp::DACWords];
    // The size of one I/O record: the analog, direction and digital bytes, 12 bytes for each
    // counter block, 2 for each DAC word, and one more byte only when there are DAC words. With 1,
    // 1 and 4 bytes, two counter blocks and no DAC it is 30.
    const std::size_t io = pnp[vendor::pnp::ADCBytes] + pnp[vendor::pnp::DIOConBytes] +
                           pnp[vendor::pnp::DIOBytes] + 12 * pnp[vendor::pnp::CTRBlocks] + 2 * dac +
                           (dac ? 1 : 0);
    // Offsets within the record. The PWM entries start at byte 10 with two bytes each. With 8 of
    // them and 32 MAP entries, pwmCount is 26 and mapCount is 26 + 2 + 64 = 92, so the first I/O
    // record starts at 93.
    const std::size_t pwmCount = 10 + 2 * pwm, mapCount = pwmCount + 2 + 2 * map;
    ASSERT_EQ(mapCount + 1 + 2 * io, std::size_t{def[0]} + 1) << "the record is as long as it says";
    std::string pwmEntries, wdgIo;
    for (std::size_t n = 0; n < pwm; ++n)
        pwmEntries += (n ? "," : "") + word(10 + 2 * n);
    // Goes through the second of the two I/O records, which starts io bytes after the first. Each
    // byte becomes two lower-case hex digits without a gap, 3F as "3f", to match the dissector's
    // text.
    for (std::size_t n = mapCount + 1 + io; n < mapCount + 1 + 2 * io; ++n) {
        static const char digits[] = "0123456789abcdef";
        wdgIo += {digits[def[n] >> 4], digits[def[n] & 15]};
    }
    // Without PWM entries or I/O bytes the expected texts would be empty, the same as when the
    // descriptor is missing, and the two cases below would no longer differ.
    ASSERT_GT(pwm, 0u);
    ASSERT_GT(io, 0u);

    const std::vector<std::string> fields = {"trevalon.request",         "trevalon.def.length",
                                             "trevalon.def.global_tick", "trevalon.def.pwm_tick",
                                             "trevalon.def.pwm_entry",   "trevalon.def.map_count",
                                             "trevalon.def.wdg_io"};
    struct Case {
        std::filesystem::path capture;
        std::vector<std::string> reply;
    };
    // The values stand in the order of the field list above. Without the descriptor the fixed
    // start is still expected, and the last three columns are empty because their places cannot be
    // known.
    const Case cases[] = {
        {withDescriptor,
         {"def_record_read", std::to_string(def[0]), word(2), std::to_string(def[9]), pwmEntries,
          std::to_string(def[mapCount]), wdgIo}},
        {withoutDescriptor,
         {"def_record_read", std::to_string(def[0]), word(2), std::to_string(def[9]), "", "", ""}},
    };
    for (const Case& dissected : cases) {
        SCOPED_TRACE(dissected.capture.filename().string());
        const auto frames = DissectedFields(dissected.capture, fields);
        ASSERT_GE(frames.size(), 2u);
        EXPECT_EQ(frames.back(), dissected.reply) << "the whole record's reply";
        // The last four frames are the submit and complete of the length byte and then those of
        // the whole record. Three from the end is therefore the length byte's reply.
        EXPECT_EQ(frames[frames.size() - 3][1], "") << "the length byte's reply has no parts";
    }
}

// ---- Capture files made by hand, as a hostile or damaged file could be ----

std::string Bytes(const void* data, std::size_t size) {
    return {static_cast<const char*>(data), size};
}

// Puts the fields together one by one, which leaves no room for padding between them, and comes to
// 24 bytes. The link type is the caller's, so that a file of a wrong kind can be made too.
std::string FileHeader(std::uint32_t linkType) {
    const std::uint32_t magic = 0xA1B2C3D4, snapshot = 0x10040, zero = 0;
    const std::uint16_t major = 2, minor = 4;
    return Bytes(&magic, 4) + Bytes(&major, 2) + Bytes(&minor, 2) + Bytes(&zero, 4) +
           Bytes(&zero, 4) + Bytes(&snapshot, 4) + Bytes(&linkType, 4);
}

// A record: a usbmon header and data, its captured length as given or as long as it is.
std::string Record(const pcap_usb_header_mmapped& header, const std::string& data = {},
                   std::optional<std::uint32_t> capturedLength = {}) {
    const std::string body = Bytes(&header, sizeof header) + data;
    const std::uint32_t seconds = 1, micros = 0;
    // A given length replaces the true one in the record header while the body stays as it is, so
    // a record can claim more or less than it carries. Both length fields get the same number.
    const std::uint32_t length = capturedLength.value_or(static_cast<std::uint32_t>(body.size()));
    return Bytes(&seconds, 4) + Bytes(&micros, 4) + Bytes(&length, 4) + Bytes(&length, 4) + body;
}

// The id ties a complete, 'C', to its submit, 'S'. Fields not set here are zero, among them the
// status and the data length.
pcap_usb_header_mmapped Event(std::uint64_t id, char type) {
    pcap_usb_header_mmapped header{};
    header.id = id;
    header.event_type = static_cast<std::uint8_t>(type);
    header.transfer_type = URB_CONTROL;
    header.endpoint_number = URB_TRANSFER_IN;
    header.bus_id = 1;
    header.device_address = 2;
    // In usbmon's header a zero flag means that the setup bytes are present, which holds for a
    // submit. A complete marks them as absent.
    header.setup_flag = type == 'S' ? 0 : '-';
    header.s.setup = {0xC0, 0x3F, 0, 0, 8};
    return header;
}

TEST(CaptureReading, DamagedOrHostileFilesGiveTheLinesTheyHoldAndSayWhatIsWrong) {
    // Says 60000 bytes of data, but the records made with it carry two. A reader that believed the
    // header would run past the end of the record.
    pcap_usb_header_mmapped claimsMore = Event(1, 'C');
    claimsMore.data_len = 60000;
    // Submits with 5000 different ids and no complete for any of them, so the reader has to keep
    // them all open until the end of the file and must still give a line for each.
    std::string manyOpen = FileHeader(220);
    for (std::uint64_t id = 0; id < 5000; ++id)
        manyOpen += Record(Event(id, 'S'));
    struct Case {
        const char* name;
        std::string content;
        std::size_t lines;
        std::string problem; // part of what the reader says; empty: nothing is wrong
    };
    // Some rows are damaged at the level of the file and must name a problem. Others are sound as
    // files but hold odd records: a complete alone gives no line, a submit alone gives one, and
    // neither counts as a problem.
    const Case cases[] = {
        {"empty file", "", 0, "truncated"},
        {"not a capture", std::string(100, 'x'), 0, "unknown file format"},
        {"another link type", FileHeader(1) + Record(Event(1, 'S')), 0, "link type 1"},
        {"record shorter than a usbmon header",
         FileHeader(220) + Record(Event(1, 'S')).substr(0, 16) + "abcd", 0, "truncated"},
        {"record of ten bytes", FileHeader(220) + Record(Event(1, 'S'), {}, 10).substr(0, 26), 0,
         ""},
        {"data shorter than its header says",
         FileHeader(220) + Record(Event(1, 'S')) + Record(claimsMore, "\x01\x02"), 1, ""},
        {"record beyond any snapshot length",
         FileHeader(220) + Record(Event(1, 'S'), {}, 0x7FFFFFFF), 0, "bigger than"},
        {"complete without its submit", FileHeader(220) + Record(Event(9, 'C')), 0, ""},
        {"submit never completed", FileHeader(220) + Record(Event(1, 'S')), 1, ""},
        {"five thousand submits never completed", manyOpen, 5000, ""},
    };
    ScratchFolder folder;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const auto capture = folder / "capture.pcap";
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before it is read. Each case empties the file first.
        std::ofstream(capture, std::ios::binary | std::ios::trunc) << each.content;
        std::string problem;
        const std::vector<std::string> lines = CaptureLines(capture, problem);
        EXPECT_EQ(lines.size(), each.lines);
        // Decided apart, because searching for an empty text succeeds in any string and would
        // accept a problem where none is expected.
        if (each.problem.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(each.problem), std::string::npos) << problem;
        }
    }
    std::ofstream(folder / "one.pcap", std::ios::binary)
        << FileHeader(220) + Record(Event(1, 'S')) + Record(claimsMore, "\x01\x02");
    std::string problem;
    // Shows what the line makes of the false length: the two bytes that are there. at(0) throws
    // when there is no line, which fails the test instead of reading beyond the vector.
    EXPECT_EQ(Untimed(CaptureLines(folder / "one.pcap", problem).at(0)),
              "1.2  IN   request 3F  value 0000  index 0000  length 8  status 0  data 01 02  "
              "[pnp_descriptor_read]");
}

// ---- Names another user could have planted ----

TEST(CaptureFiles, NeitherWriterNorReaderFollowsALinkOrOpensWhatIsNotAPlainFileOfItsOwn) {
    ScratchFolder folder;
    const auto target = folder / "target";
    std::ofstream(target) << "kept";
    std::filesystem::create_symlink(target, folder / "link");
    std::filesystem::create_hard_link(target, folder / "second-name");
    // Opening a FIFO in the plain way waits for someone at the other end, so this case would hang
    // the test if it were opened without care.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder");
    struct Case {
        const char* name;
        bool refusedForReading; // another user's file is read
        std::string problem;
    };
    // For the folder the problem is left empty, which accepts any message: there only the refusal
    // and the name are checked.
    std::vector<Case> cases = {
        {"link", true, "symbolic link"},
        {"second-name", true, "other names"},
        {"fifo", true, "not a plain file"},
        {"folder", true, ""},
        {"missing-folder/trace.pcap", true, "No such file"},
    };
    // Only root can give a file to another user, so this case is left out in an ordinary run.
    if (::geteuid() == 0) {
        std::ofstream(folder / "theirs") << "kept";
        ASSERT_EQ(::chown((folder / "theirs").c_str(), 65534, 65534), 0);
        cases.push_back({"theirs", false, "another user"});
    }
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::string error;
        EXPECT_EQ(trace::CaptureWriter::create((folder / each.name).string(), error), nullptr);
        EXPECT_NE(error.find(each.problem), std::string::npos) << error;
        EXPECT_NE(error.find(each.name), std::string::npos) << "the message names the file";
        std::string problem;
        // The reader is tried on the same names. It must refuse the same ones, except another
        // user's plain file, which may be read but not written.
        CaptureLines(folder / each.name, problem);
        if (each.refusedForReading) {
            EXPECT_NE(problem.find(each.problem), std::string::npos) << problem;
        }
    }
    // The link and the second name both lead to this file. Its text shows that no attempt emptied
    // it before refusing.
    EXPECT_EQ(FileText(target), "kept");
    if (::geteuid() == 0) {
        EXPECT_EQ(FileText(folder / "theirs"), "kept");
    }

    // A folder on the way that is a link in a folder others may write: anyone could have put it.
    ScratchFolder shared;
    std::filesystem::create_directory(shared / "real");
    std::filesystem::create_directory_symlink(shared / "real", shared / "runs");
    // Anyone may create names in this folder, as in /tmp. The file asked for would itself be new
    // and plain, so only a check of the folders on the way can refuse it.
    ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
    std::string planted;
    EXPECT_EQ(trace::CaptureWriter::create((shared / "runs" / "run.pcap").string(), planted),
              nullptr);
    EXPECT_NE(planted.find("runs"), std::string::npos) << planted;
    EXPECT_FALSE(std::filesystem::exists(shared / "real" / "run.pcap"));

    // A plain file of one's own is emptied and written.
    const auto own = folder / "own.pcap";
    // Begins with 1000 bytes, so a size of 24 afterwards shows that the old content went and was
    // not just overwritten at the front.
    std::ofstream(own) << std::string(1000, 'x');
    std::string error;
    EXPECT_NE(trace::CaptureWriter::create(own.string(), error), nullptr) << error;
    EXPECT_EQ(std::filesystem::file_size(own), 24u) << "the capture's file header alone";
}

// ---- A trace cut off by kill -9 ----

TEST(CaptureFiles, ATraceCutOffWhileStreamingReadsUpToItsLastWholeRecord) {
    ScratchFolder folder;
    const auto capture = folder / "cut.pcap";
    const std::string path = capture.string();
    // posix_spawn wants a list of non-const pointers that ends with a null pointer. The second one
    // points into path, which must stay unchanged while the list is in use.
    char* arguments[] = {const_cast<char*>(TRACE_STREAMER), const_cast<char*>(path.c_str()),
                         nullptr};
    pid_t streamer = 0;
    ASSERT_EQ(::posix_spawn(&streamer, TRACE_STREAMER, nullptr, nullptr, arguments, environ), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The streamer may not have created the file yet. The error code form of file_size gives no
    // exception then, and the size counts as 0.
    const auto written = [&] {
        std::error_code missing;
        const std::uintmax_t size = std::filesystem::file_size(capture, missing);
        return missing ? 0 : size;
    };
    // 3 MiB are about 510 transfers of 6160 bytes, while the streamer is ready to make 5000. The
    // kill therefore comes while it is still writing, which can leave the file cut at any byte.
    while (written() < (3u << 20) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(streamer, SIGKILL);
    // Waiting for the process also makes sure that it has stopped writing, so the size taken below
    // does not change any more.
    int status = 0;
    ::waitpid(streamer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "killed while it was still streaming";

    // The file header, then per transfer a submit of a record header and a usbmon header and a
    // complete with the 6000 bytes read as well.
    const std::uintmax_t size = std::filesystem::file_size(capture);
    constexpr std::uintmax_t submit = 16 + 64, complete = 16 + 64 + 6000;
    ASSERT_GT(size, 24 + submit + complete);
    // Splits the file into complete transfers and a remainder. A file of 24 + 510 * 6160 + 80
    // bytes gives 510 whole ones and a rest of 80, exactly one submit.
    const std::uintmax_t whole = (size - 24) / (submit + complete);
    const std::uintmax_t rest = (size - 24) % (submit + complete);

    std::string problem;
    const std::vector<std::string> lines = CaptureLines(capture, problem);
    // A submit that is whole gives a line even if its complete is missing or cut. With less than
    // 80 bytes left over there is nothing to show, and only the whole transfers count.
    ASSERT_EQ(lines.size(), whole + (rest >= submit ? 1 : 0));
    // A file that happens to end between two records looks intact, so no problem is expected
    // there. Any other rest means a cut record, which the reader must report.
    EXPECT_EQ(problem.empty(), rest == 0 || rest == submit) << problem;
    for (std::uintmax_t n = 0; n < whole; ++n) {
        char value[16];
        // The streamer counts its transfers in wValue from 0, so line n must show n in four hex
        // digits. A lost or repeated transfer would shift the lines after it.
        std::snprintf(value, sizeof value, "value %04X", static_cast<unsigned>(n));
        ASSERT_NE(lines[n].find(value), std::string::npos) << lines[n];
        ASSERT_NE(lines[n].find("status 0"), std::string::npos) << lines[n];
    }
    if (rest >= submit) {
        EXPECT_NE(lines.back().find("no complete"), std::string::npos);
    }
    // tshark gives two records for each whole transfer. Only a lower bound is checked, since a
    // submit left at the end may add one more.
    EXPECT_GE(TsharkRecords(capture).size(), 2 * whole) << "tshark reads it as well";
}

} // namespace
