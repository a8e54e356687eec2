/*
 * Plays a capture back as a bus: open() loads the completed transfers, findBoards() lists the
 * boards they came from, and controlIn() and controlOut() answer from the record that next()
 * picks. The first request without a matching record sets problem_, after which next() refuses
 * everything. The transfers and the reporting calls take mutex_, since enumeration may run on
 * another thread; records_ and boards_ are filled in open() and stay as they are afterwards.
 */
#include "ReplayTransport.h"

#include "codec/HexCodec.h"
#include "device/ResultCodes.h"
#include "device/trace/RequestNames.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace device::replay {

namespace {

std::string RequestText(bool in, const ControlSetup& setup, std::size_t length) {
    // The longest text, an OUT request with a 20-digit length, takes 64 characters and so fits.
    char text[96];
    std::snprintf(text, sizeof text, "%s request %02X value %04X index %04X length %zu",
                  in ? "IN" : "OUT", unsigned{setup.request}, unsigned{setup.value},
                  unsigned{setup.index}, length);
    const std::string_view name = trace::RequestNameOf(in, setup);
    return std::string(text) + (name.empty() ? "" : " [" + std::string(name) + "]");
}

// number is the position in records_, from 0; the text counts from 1, so position 0 reads as
// "record 1".
std::string RecordText(std::size_t number, const trace::CapturedTransfer& captured) {
    const trace::TransferRecord& record = captured.transfer.record;
    return "record " + std::to_string(number + 1) + " (" +
           RequestText(record.in, record.setup, record.length) + ")";
}

} // namespace

std::unique_ptr<ReplayTransport> ReplayTransport::open(const std::string& path, std::string& error,
                                                       Mode mode) {
    auto replay = std::unique_ptr<ReplayTransport>(new ReplayTransport());
    replay->path_ = path;
    replay->mode_ = mode;
    error = trace::ReadCaptureTransfers(path, [&](const trace::CapturedTransfer& captured) {
        // A transfer that did not complete is left out, so it is neither matched in order nor
        // listed by unused().
        if (captured.completed) {
            replay->records_.push_back(captured);
        }
    });
    if (!error.empty()) {
        return nullptr;
    }
    replay->used_.assign(replay->records_.size(), false);
    // A board's index is the order in which its bus and address first appear: transfers from 1.5,
    // 1.7, 1.5 give board 0 at 1.5 and board 1 at 1.7. next() relies on this order to turn an
    // index back into a place.
    for (const trace::CapturedTransfer& captured : replay->records_) {
        const std::pair place{captured.transfer.record.busNumber, captured.transfer.record.address};
        if (std::find(replay->boards_.begin(), replay->boards_.end(), place) ==
            replay->boards_.end()) {
            replay->boards_.push_back(place);
        }
    }
    return replay;
}

std::vector<BoardDescription> ReplayTransport::findBoards() {
    std::vector<BoardDescription> boards;
    for (const auto& [bus, address] : boards_) {
        BoardDescription& board = boards.emplace_back();
        board.busNumber = bus;
        board.address = address;
        board.place = "replayed " + std::to_string(bus) + "." + std::to_string(address);
        // The enumeration's own requests are in the capture: they are asked and answered too,
        // the product string by the index the recorded run asked for.
        for (const trace::CapturedTransfer& captured : records_) {
            const trace::TransferRecord& r = captured.transfer.record;
            // Request 6 is GET_DESCRIPTOR, with the descriptor's index in the low byte of wValue:
            // 0x0302 gives string 2, while 0x0300, the list of languages, is passed over.
            if (r.busNumber == bus && r.address == address &&
                r.setup.kind == RequestKind::Standard && r.setup.request == 6 &&
                (r.setup.value & 0xFF) != 0) {
                board.productStringIndex = static_cast<std::uint8_t>(r.setup.value);
                break;
            }
        }
        // Makes Enumerate() ask for the counts, so that the recorded count requests are used up in
        // their turn.
        board.countsKnown = false;
    }
    return boards;
}

// The caller holds mutex_. The pointer stays valid after the return because records_ no longer
// grows.
const trace::CapturedTransfer*
ReplayTransport::next(std::size_t board, bool in, const ControlSetup& setup, std::size_t length) {
    if (!problem_.empty()) {
        return nullptr;
    }
    const auto matches = [&](const trace::CapturedTransfer& record) {
        const trace::TransferRecord& r = record.transfer.record;
        // An index beyond the boards found matches no record, so it ends the replay like an
        // unknown request.
        const bool sameBoard = board < boards_.size() && boards_[board].first == r.busNumber &&
                               boards_[board].second == r.address;
        return sameBoard && r.in == in && r.setup.kind == setup.kind &&
               r.setup.request == setup.request && r.setup.value == setup.value &&
               r.setup.index == setup.index && r.length == length;
    };
    const auto use = [&](std::size_t n) {
        used_[n] = true;
        last_ = n;
        return &records_[n];
    };
    // With records A, B, A, asking A twice in order fails at B; polling answers A from the first
    // record, then from the third, and from the third again on later requests.
    if (mode_ == Mode::InOrder) {
        if (next_ < records_.size() && matches(records_[next_])) {
            ++next_;
            return use(next_ - 1);
        }
    } else {
        // The next unused one after this request's last answer, else its last answer again.
        std::optional<std::size_t> lastOfThis;
        for (std::size_t n = 0; n < records_.size(); ++n) {
            if (!matches(records_[n])) {
                continue;
            }
            if (!used_[n]) {
                return use(n);
            }
            lastOfThis = n;
        }
        if (lastOfThis) {
            return use(*lastOfThis);
        }
    }
    // last_ is 0 both before any record was used and after the first one was, so used_ has to tell
    // the two apart.
    const bool any = std::find(used_.begin(), used_.end(), true) != used_.end();
    problem_ = path_ + ": the run asked " + RequestText(in, setup, length) +
               ", which the capture does not hold " +
               (!any ? std::string("at its start") : "after " + RecordText(last_, records_[last_]));
    // Runs with mutex_ held: a notice that called problem() or differences() would lock the same
    // mutex again.
    if (notice_) {
        notice_("replay ended: " + problem_);
    }
    return nullptr;
}

ResultCode ReplayTransport::controlIn(std::size_t board, const ControlSetup& setup,
                                      std::span<std::uint8_t> data, std::uint32_t& received) {
    received = 0;
    std::lock_guard lock(mutex_);
    const trace::CapturedTransfer* record = next(board, true, setup, data.size());
    if (!record) {
        return result::NotFound;
    }
    const std::vector<std::uint8_t>& arrived = record->transfer.data;
    // A short reply stays short: 18 recorded bytes for a request of 255 give received 18, and the
    // rest of data is left untouched.
    received = static_cast<std::uint32_t>(std::min(arrived.size(), data.size()));
    std::copy_n(arrived.begin(), received, data.begin());
    return record->transfer.record.result;
}

ResultCode ReplayTransport::controlOut(std::size_t board, const ControlSetup& setup,
                                       std::span<const std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    const trace::CapturedTransfer* record = next(board, false, setup, data.size());
    if (!record) {
        return result::NotFound;
    }
    const std::vector<std::uint8_t>& recorded = record->transfer.data;
    // Compares the sizes too, so recorded data shorter or longer than what was sent counts as a
    // difference. The replay goes on either way, with the recorded result.
    if (!std::equal(data.begin(), data.end(), recorded.begin(), recorded.end())) {
        differences_.push_back(RecordText(last_, *record) + ": sent" + codec::BytesToHex(data) +
                               ", recorded" + codec::BytesToHex(recorded));
        if (notice_) {
            notice_("replay: data differs at " + differences_.back());
        }
    }
    return record->transfer.record.result;
}

void ReplayTransport::onFinding(std::function<void(const std::string&)> notice) {
    std::lock_guard lock(mutex_);
    notice_ = std::move(notice);
}

std::string ReplayTransport::problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

std::vector<std::string> ReplayTransport::differences() const {
    std::lock_guard lock(mutex_);
    return differences_;
}

// In poll mode a record answered many times is marked just once, so repeats do not hide the
// records that were never reached.
std::vector<std::string> ReplayTransport::unused() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    for (std::size_t n = 0; n < records_.size(); ++n) {
        if (!used_[n]) {
            lines.push_back(RecordText(n, records_[n]));
        }
    }
    return lines;
}

} // namespace device::replay
