// The board operations for Python: one small function per operation, converting types only.
// Every transfer runs with the GIL released and the session's lock held.

#include "BoardSession.h"

#include "board/BoardOperations.h"
#include "board/MonitorSample.h"
#include "cli/DefJson.h"
#include "config/DefImages.h"
#include "config/DefRecord.h"
#include "config/DetectionReport.h"
#include "config/FeatureCommands.h"
#include "config/MonitorSamples.h"
#include "config/MonitorText.h"
#include "config/ResultLineText.h"
#include "device/ResultCodes.h"

#include <nlohmann/json.hpp>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <optional>
#include <string>
#include <tuple>

namespace py = pybind11;
using namespace py::literals;

namespace python {

namespace {

// A board call that failed, with the result code; detail says more where the code alone
// would not (an empty table).
struct BoardCallFailed {
    device::ResultCode code;
    std::string detail;
};

// Called with the GIL held.
[[noreturn]] void RaiseBoardError(const BoardCallFailed& failed) {
    const py::object errors = py::module_::import("trevalon._errors");
    const py::object error =
        errors.attr("BoardError")(failed.code, config::ResultLineText(failed.code), failed.detail);
    PyErr_SetObject(errors.attr("BoardError").ptr(), error.ptr());
    throw py::error_already_set();
}

void Check(device::ResultCode code) {
    if (code != 0)
        throw BoardCallFailed{code, {}};
}

// A number given for a field, within [min, max]: otherwise ValueError naming the field.
std::int64_t Field(const char* name, std::int64_t value, std::int64_t min, std::int64_t max) {
    if (value < min || value > max)
        throw py::value_error(std::string(name) + ": " + std::to_string(value) +
                              " is out of range (" + std::to_string(min) + " to " +
                              std::to_string(max) + ")");
    return value;
}

// A USB vendor id, as the command line's --vendor takes it: 0 names no vendor.
std::uint16_t VendorId(std::int64_t vendor) {
    if (vendor < 1 || vendor > 0xFFFF)
        throw py::value_error("vendor: " + std::to_string(vendor) +
                              " is not a USB vendor id (1 to 0xFFFF)");
    return static_cast<std::uint16_t>(vendor);
}

std::span<const std::uint8_t> BytesOf(const py::bytes& data) {
    char* buffer = nullptr;
    Py_ssize_t length = 0;
    PyBytes_AsStringAndSize(data.ptr(), &buffer, &length);
    return {reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(length)};
}

py::bytes Bytes(std::span<const std::uint8_t> bytes) {
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Runs one board operation on the session without the GIL.
template <typename Operation> auto Call(BoardSession& session, Operation&& operation) {
    py::gil_scoped_release released;
    return session.call(std::forward<Operation>(operation));
}

py::dict BoardDict(const device::BoardDescription& b) {
    return py::dict("product_id"_a = b.productId, "name"_a = b.name, "place"_a = b.place,
                    "open_result"_a = b.openResult, "dio_byte_count"_a = b.dioByteCount,
                    "counter_block_count"_a = b.counterBlockCount);
}

py::list Boards(BoardSession& session) {
    std::vector<device::BoardDescription> boards;
    {
        py::gil_scoped_release released;
        boards = session.boards();
    }
    py::list list;
    for (const auto& board : boards)
        list.append(BoardDict(board));
    return list;
}

py::dict Detect(BoardSession& session) {
    const config::DetectionFacts facts = Call(session, board::DetectCard);
    if (!facts.found())
        throw BoardCallFailed{facts.result, "no board or several boards answered"};
    return py::dict("mask"_a = facts.mask, "product_id"_a = facts.productId, "name"_a = facts.name,
                    "product_word"_a = facts.productWord, "identity"_a = Bytes(facts.identity),
                    "compatible"_a = facts.compatible(), "dio_byte_count"_a = facts.dioByteCount,
                    "counter_block_count"_a = facts.counterBlockCount,
                    "report"_a = config::DetectionReportLines(facts));
}

config::PnpDescriptor DescriptorOf(device::DeviceLibrary& library) {
    const board::DescriptorReply reply = board::ReadDescriptor(library);
    Check(reply.table.code());
    if (!reply.valid())
        throw BoardCallFailed{device::result::GeneralFailure, "the board's PNP table is empty"};
    return reply.descriptor;
}

py::dict Descriptor(BoardSession& session) {
    const config::PnpDescriptor d = Call(session, DescriptorOf);
    return py::dict("rev_minor"_a = d.RevMinor, "rev_major"_a = d.RevMajor,
                    "adc_bytes"_a = d.ADCBytes, "dio_con_bytes"_a = d.DIOConBytes,
                    "dio_bytes"_a = d.DIOBytes, "ctr_blocks"_a = d.CTRBlocks,
                    "dac_words"_a = d.DACWords, "deb_support"_a = d.DEBSupport,
                    "latch_support"_a = d.LATCHSupport, "pwm_max_channels"_a = d.PWMMaxChannels,
                    "map_max_ops"_a = d.MAPMaxOps, "map_max_src_idx"_a = d.MAPMaxSrcIdx,
                    "map_max_dst_idx"_a = d.MAPMaxDstIdx);
}

// The DEF record, or its WDG image alone, as the command line's `def read` / `wdg read`
// write it.
std::string RecordJson(BoardSession& session, bool wdg) {
    return Call(session, [wdg](device::DeviceLibrary& library) {
        const config::PnpDescriptor descriptor = DescriptorOf(library);
        const board::TableReply record = board::ReadDefRecord(library);
        Check(record.code());
        if (record.empty())
            throw BoardCallFailed{device::result::GeneralFailure, "the board's DEF table is empty"};
        const config::DefReading reading = config::ReadDefRecord(descriptor, record.bytes, '.');
        return (wdg ? cli::WdgImageJson(descriptor, reading.editors)
                    : cli::DefRecordJson(descriptor, reading.editors))
            .dump(2);
    });
}

// A record as `def write` / `wdg write` take it; refused (ValueError) before anything is
// written when it does not fit the board's descriptor.
void WriteRecordJson(BoardSession& session, const std::string& text, bool wdg) {
    nlohmann::json file;
    try {
        file = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw py::value_error(std::string("the record is not JSON: ") + error.what());
    }
    Call(session, [&](device::DeviceLibrary& library) {
        const config::PnpDescriptor descriptor = DescriptorOf(library);
        board::CheckImageSize(wdg ? board::Image::Wdg : board::Image::Def, descriptor);
        const config::DefEditorTexts texts =
            wdg ? cli::WdgTextsFromJson(file, descriptor) : cli::DefTextsFromJson(file, descriptor);
        const std::vector<std::uint8_t> image =
            wdg ? config::BuildWdgImage(descriptor, texts.wdgSeconds, texts.wdgIo)
                : config::BuildDefImage(descriptor, texts);
        Check(wdg ? board::WriteWdgImage(library, image) : board::WriteDefImage(library, image));
    });
}

constexpr std::int64_t EepromSize = device::vendor::EepromSize;

// An address as the requests carry it; whether a range fits the EEPROM is the operations'.
std::uint16_t Address(std::int64_t address) {
    return static_cast<std::uint16_t>(Field("addr", address, 0, 0xFFFF));
}

py::bytes EepromRead(BoardSession& session, std::int64_t address, std::int64_t count) {
    const std::uint16_t from = Address(address);
    const auto n = static_cast<std::size_t>(Field("n", count, 1, EepromSize));
    const board::ReceivedBytes reply = Call(session, [&](device::DeviceLibrary& library) {
        return board::ReadEepromRange(library, from, n);
    });
    Check(reply.code);
    return Bytes(reply.bytes);
}

void EepromWrite(BoardSession& session, std::int64_t address, const py::bytes& data, bool verify) {
    const std::uint16_t from = Address(address);
    const std::span<const std::uint8_t> bytes = BytesOf(data);
    if (bytes.empty())
        throw py::value_error("data: no byte to write");
    if (!verify) {
        // Only the verified write has a range operation; the bound is the same.
        if (from + bytes.size() > static_cast<std::size_t>(EepromSize))
            throw py::value_error("data: " + std::to_string(bytes.size()) + " bytes from " +
                                  std::to_string(from) + " go past the end of the EEPROM");
        Check(Call(session, [&](device::DeviceLibrary& library) {
            for (std::size_t n = 0; n < bytes.size(); ++n)
                if (const device::ResultCode code = board::WriteEepromByte(
                        library, static_cast<std::uint16_t>(from + n), bytes[n]))
                    return code;
            return device::ResultCode{0};
        }));
        return;
    }
    const board::VerifiedWrite outcome = Call(session, [&](device::DeviceLibrary& library) {
        return board::WriteEepromVerified(library, from, bytes);
    });
    Check(outcome.code);
    if (outcome.firstDifference) {
        const py::object errors = py::module_::import("trevalon._errors");
        const py::object error = errors.attr("VerifyError")(*outcome.firstDifference);
        PyErr_SetObject(errors.attr("VerifyError").ptr(), error.ptr());
        throw py::error_already_set();
    }
}

py::bytes EepromDump(BoardSession& session, const std::string& table) {
    if (table != "user" && table != "def")
        throw py::value_error("table: " + table + " is neither \"user\" nor \"def\"");
    const board::TableDump dump = Call(session, [&](device::DeviceLibrary& library) {
        return board::DumpEepromTable(library, table == "user" ? board::EepromTable::User
                                                               : board::EepromTable::Def);
    });
    Check(dump.code);
    return Bytes(dump.received);
}

config::RequestFields RequestFields(std::int64_t request, std::int64_t value, std::int64_t index) {
    return {static_cast<std::uint8_t>(Field("request", request, 0, 0xFF)),
            static_cast<std::uint16_t>(Field("value", value, 0, 0xFFFF)),
            static_cast<std::uint16_t>(Field("index", index, 0, 0xFFFF))};
}

py::bytes VendorRead(BoardSession& session, std::int64_t request, std::int64_t value,
                     std::int64_t index, std::int64_t length) {
    const config::RequestFields fields = RequestFields(request, value, index);
    const auto n = static_cast<std::int32_t>(Field("length", length, 0, 0x7FFFFFFF));
    const board::ReceivedBytes reply = Call(session, [&](device::DeviceLibrary& library) {
        return board::VendorRead(library, fields, n);
    });
    Check(reply.code);
    return Bytes(reply.bytes);
}

void VendorWrite(BoardSession& session, std::int64_t request, std::int64_t value,
                 std::int64_t index, const py::bytes& data) {
    const config::RequestFields fields = RequestFields(request, value, index);
    const std::span<const std::uint8_t> bytes = BytesOf(data);
    Check(Call(session, [&](device::DeviceLibrary& library) {
        return board::VendorWrite(library, fields, bytes);
    }));
}

// ---- Feature commands ----

const config::FeatureCommand& FeatureCommandNamed(const std::string& name) {
    for (const config::FeatureCommand* command : config::FeatureCommandTable())
        if (command->name == name)
            return *command;
    throw py::value_error("feature: " + name + " is not a feature command");
}

// One command of the feature table, its values in the table's order; the operation refuses a
// value beyond its field's range, naming the field.
void SendFeature(BoardSession& session, const std::string& name,
                 const std::vector<std::int64_t>& values) {
    const config::FeatureCommand& command = FeatureCommandNamed(name);
    std::vector<std::uint32_t> sent;
    for (std::size_t n = 0; n < values.size(); ++n) {
        const std::string field =
            n < command.fields.size() ? std::string(command.fields[n].name) : "value";
        sent.push_back(static_cast<std::uint32_t>(Field(field.c_str(), values[n], 0, 0xFFFFFFFF)));
    }
    Check(Call(session, [&](device::DeviceLibrary& library) {
        return board::SendFeatureCommand(library, command, sent);
    }));
}

py::list FeatureCommands() {
    py::list commands;
    for (const config::FeatureCommand* command : config::FeatureCommandTable()) {
        py::list fields;
        for (const config::FeatureField& field : command->fields)
            fields.append(py::make_tuple(std::string(field.name), field.max));
        commands.append(py::make_tuple(std::string(command->name), fields));
    }
    return commands;
}

// The descriptor the session keeps, read now when it keeps none; a failed read raises, so no
// check of its limits is skipped.
const config::PnpDescriptor& KeptDescriptorOf(BoardSession& session,
                                              device::DeviceLibrary& library) {
    if (const config::PnpDescriptor* kept = session.keptDescriptor())
        return *kept;
    return session.keepDescriptor(DescriptorOf(library));
}

// A PWM row is (bit index, duty cycle, inverted), a MAP row (source bit, destination bit,
// inverted); the count sent is the number of rows. Rows beyond the board's own limits are
// refused naming the limit, as the command line refuses them.
using Row = std::tuple<std::int64_t, std::int64_t, bool>;

std::vector<std::string> SendTable(BoardSession& session, bool pwm, std::int64_t tick,
                                   const std::vector<Row>& rows) {
    const auto divisor = static_cast<std::uint8_t>(Field("tick", tick, 0, 0xFF));
    std::vector<config::BitRow> typed;
    for (const auto& [left, right, inverted] : rows)
        typed.push_back(
            {static_cast<std::uint8_t>(Field(pwm ? "bit_index" : "source_bit", left, 0, 0xFF)),
             inverted,
             static_cast<std::uint8_t>(
                 Field(pwm ? "duty_cycle" : "destination_bit", right, 0, 0xFF))});
    const board::RowTable table = pwm ? board::RowTable::Pwm : board::RowTable::Map;
    // Rows no table takes are refused before the descriptor is read.
    board::CheckRowsFitTable(table, typed);
    return Call(session, [&](device::DeviceLibrary& library) {
        const config::PnpDescriptor& descriptor = KeptDescriptorOf(session, library);
        if (pwm) {
            const auto sent = board::ConfigurePwmRows(library, descriptor, divisor, typed);
            Check(sent.code);
            return config::PwmTableLines(sent.table, typed.size());
        }
        const auto sent = board::ConfigureMapRows(library, descriptor, divisor, typed);
        Check(sent.code);
        return config::MapTableLines(sent.table, typed.size());
    });
}

// ---- Live monitor ----

// The monitor's reads on one board, its sizes taken when it starts, as the command line's
// monitor takes them; the buffers are kept from sample to sample.
class MonitorRun {
public:
    MonitorRun(BoardSession& session, bool dio, bool latched, bool debounced, bool counters)
        : session_(session) {
        choice_ = {dio, latched, debounced, counters};
        std::uint32_t dioByteCount = 0, counterBlockCount = 0;
        Check(Call(session, [&](device::DeviceLibrary& library) {
            return library.QueryDeviceInfo(device::diOnly, nullptr, nullptr, {}, &dioByteCount,
                                           &counterBlockCount);
        }));
        sizes_ = config::MonitorSizesFor(dioByteCount, dioByteCount, counterBlockCount);
    }

    // Each group the bytes or readings read, or None, with its result code (0 for a group
    // read or not asked for): (dio, latched, debounced, counters, codes).
    py::tuple sample() {
        Call(session_, [&](device::DeviceLibrary& library) {
            board::ReadMonitorSample(library, sizes_, choice_, reading_);
        });
        using config::SampleGroup;
        const config::MonitorSample kept = reading_.sample(0);
        const auto group = [&](SampleGroup g) {
            return kept.wasRead(g) ? py::object(Bytes(kept.bytes(g))) : py::object(py::none());
        };
        py::object latched = py::none();
        if (kept.wasRead(SampleGroup::LatchedRaw))
            latched = py::make_tuple(group(SampleGroup::LatchedRaw), group(SampleGroup::LatchedLow),
                                     group(SampleGroup::LatchedHigh));
        py::object counters = py::none();
        if (kept.wasRead(SampleGroup::Counters))
            counters =
                py::cast(std::vector<std::uint16_t>(kept.counters.begin(), kept.counters.end()));
        const py::dict codes("dio"_a = reading_.code(SampleGroup::Raw),
                             "latched"_a = reading_.code(SampleGroup::LatchedRaw),
                             "debounced"_a = reading_.code(SampleGroup::Debounced),
                             "counters"_a = reading_.code(SampleGroup::Counters));
        return py::make_tuple(group(SampleGroup::Raw), latched, group(SampleGroup::Debounced),
                              counters, codes);
    }

private:
    BoardSession& session_;
    board::MonitorChoice choice_;
    config::MonitorSizes sizes_;
    board::MonitorReading reading_;
};

std::vector<std::uint16_t> ReadCounters(BoardSession& session) {
    return Call(session, [](device::DeviceLibrary& library) {
        std::uint32_t counterBlockCount = 0;
        Check(library.QueryDeviceInfo(device::diOnly, nullptr, nullptr, {}, nullptr,
                                      &counterBlockCount));
        std::vector<std::uint16_t> readings(
            config::MonitorSizesFor(0, 0, counterBlockCount).counterReadings());
        Check(board::ReadCounters(library, readings));
        return readings;
    });
}

// ---- Counter tools ----

// A block number as the library takes it; whether the board has that block is checked
// against its descriptor, kept as for the PWM and MAP rows, as the command line checks it.
std::uint32_t Block(std::int64_t block) {
    return static_cast<std::uint32_t>(Field("block", block, 0, 0xFFFFFFFF));
}

double StartOutputFrequency(BoardSession& session, std::int64_t block, double hz) {
    const std::uint32_t b = Block(block);
    // A frequency no board takes is refused before the descriptor is read.
    board::CheckOutputFrequency(hz);
    const board::OutputFrequency started = Call(session, [&](device::DeviceLibrary& library) {
        return board::StartOutputFrequency(library, KeptDescriptorOf(session, library), b, hz);
    });
    Check(started.code);
    return started.actualHz;
}

void LoadCounter(BoardSession& session, std::int64_t block, std::int64_t counter, std::int64_t mode,
                 std::optional<std::int64_t> value) {
    const std::uint32_t b = Block(block);
    const auto c = static_cast<std::int32_t>(Field("counter", counter, 0, 2));
    const auto m = static_cast<std::int32_t>(Field("mode", mode, 0, 5));
    const auto v = value ? std::optional<std::uint16_t>(
                               static_cast<std::uint16_t>(Field("value", *value, 0, 0xFFFF)))
                         : std::nullopt;
    Check(Call(session, [&](device::DeviceLibrary& library) {
        const config::PnpDescriptor& descriptor = KeptDescriptorOf(session, library);
        return v ? board::LoadCounter(library, descriptor, b, c, m, *v)
                 : board::SetCounterMode(library, descriptor, b, c, m);
    }));
}

// ---- Replays ----

device::replay::ReplayTransport& Replayed(BoardSession& session) {
    if (!session.replay())
        throw py::value_error("the board is not a replayed capture");
    return *session.replay();
}

// The replay as the capture's run found it; the clock moves on for a recorded time-out's pause.
void BindReplay(py::class_<BoardSession>& session) {
    session
        .def_property_readonly("replaying", [](BoardSession& s) { return s.replay() != nullptr; })
        .def("replay_problem", [](BoardSession& s) { return Replayed(s).problem(); })
        .def("replay_differences", [](BoardSession& s) { return Replayed(s).differences(); })
        .def("replay_unused", [](BoardSession& s) { return Replayed(s).unused(); })
        .def("replay_advance", [](BoardSession& s, double seconds) {
            constexpr int Longest = 24 * 60 * 60;
            if (!(seconds >= 0 && seconds <= Longest))
                throw py::value_error("seconds: " + std::to_string(seconds) +
                                      " is out of range (0 to " + std::to_string(Longest) + ")");
            Replayed(s).clock().advance(
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(seconds)));
        });
}

// What a session replays: the capture alone stands for the board, so nothing that chooses
// another bus goes with it (ValueError naming them, before anything opens).
void ChooseReplay(BoardChoice& choice, const std::string& replay, const std::string& mode,
                  bool vendorGiven) {
    if (mode != "in_order" && mode != "poll")
        throw py::value_error("replay_mode: " + mode + " is neither \"in_order\" nor \"poll\"");
    if (replay.empty())
        return;
    std::vector<std::string> others;
    if (choice.simulated)
        others.push_back("sim");
    if (!choice.boardState.empty())
        others.push_back("board_state");
    if (vendorGiven)
        others.push_back("vendor");
    if (!others.empty()) {
        std::string names;
        for (const std::string& name : others)
            names += (names.empty() ? "" : ", ") + name;
        throw py::value_error("replay: the capture stands for the board, so it does not go with " +
                              names);
    }
    choice.replay = replay;
    choice.replayMode = mode == "poll" ? device::replay::ReplayTransport::Mode::Poll
                                       : device::replay::ReplayTransport::Mode::InOrder;
}

// ---- Fault injection on the simulated bus ----

device::sim::SimulatedBus& Simulated(BoardSession& session) {
    if (!session.simulatedBus())
        throw py::value_error("the board is not a simulated one");
    return *session.simulatedBus();
}

void BindSimulation(py::class_<BoardSession>& session) {
    session
        .def("sim_fail_request",
             [](BoardSession& s, std::int64_t request, std::int64_t code, std::int64_t passing) {
                 Simulated(s).failRequest(
                     static_cast<std::uint8_t>(Field("request", request, 0, 0xFF)),
                     static_cast<device::ResultCode>(Field("code", code, 0, 0xFFFFFFFF)),
                     static_cast<std::uint32_t>(Field("passing", passing, 0, 0xFFFFFFFF)));
             })
        .def(
            "sim_cap_reply",
            [](BoardSession& s, std::int64_t request, std::int64_t maxBytes, std::int64_t passing) {
                Simulated(s).capReply(
                    static_cast<std::uint8_t>(Field("request", request, 0, 0xFF)),
                    static_cast<std::uint32_t>(Field("max_bytes", maxBytes, 0, 0xFFFFFFFF)),
                    static_cast<std::uint32_t>(Field("passing", passing, 0, 0xFFFFFFFF)));
            })
        .def("sim_stop_answering",
             [](BoardSession& s, std::int64_t ms) {
                 Simulated(s).stopAnswering(
                     std::chrono::milliseconds(Field("ms", ms, 0, 60 * 1000)));
             })
        .def("sim_clear_faults", [](BoardSession& s) { Simulated(s).clearFaults(); });
}

} // namespace

} // namespace python

using namespace python;

PYBIND11_MODULE(_trevalon, module) {
    module.doc() = "The board operations, as the trevalon package wraps them.";
    py::register_exception_translator([](std::exception_ptr raised) {
        try {
            if (raised)
                std::rethrow_exception(raised);
        } catch (const BoardCallFailed& failed) {
            RaiseBoardError(failed);
        } catch (const board::Refused& refused) {
            PyErr_SetString(PyExc_ValueError, refused.what());
        } catch (const cli::RefusedFile& refused) {
            PyErr_SetString(PyExc_ValueError, refused.what());
        } catch (const ReplayEnded& ended) {
            const py::object errors = py::module_::import("trevalon._errors");
            const py::object error =
                errors.attr("ReplayError")(ended.what(), device::result::NotFound,
                                           config::ResultLineText(device::result::NotFound));
            PyErr_SetObject(errors.attr("ReplayError").ptr(), error.ptr());
        } catch (const CaptureError& error) {
            PyErr_SetString(PyExc_OSError, error.what());
        } catch (const StateError& error) {
            const py::object errors = py::module_::import("trevalon._errors");
            PyErr_SetString(errors.attr("BoardStateError").ptr(), error.what());
        } catch (const SessionError& error) {
            PyErr_SetString(PyExc_RuntimeError, error.what());
        }
    });

    py::class_<BoardSession> session(module, "Session",
                                     "A board, its bus and the lock of its calls.");
    session
        .def(py::init([](bool sim, const std::string& boardState,
                         std::optional<std::int64_t> vendor, std::optional<std::int64_t> board,
                         const std::string& replay, const std::string& replayMode) {
                 BoardChoice choice;
                 choice.simulated = sim;
                 choice.boardState = boardState;
                 ChooseReplay(choice, replay, replayMode, vendor.has_value());
                 if (vendor)
                     choice.vendor = VendorId(*vendor);
                 if (board)
                     choice.board =
                         static_cast<std::uint32_t>(Field("board", *board, 0, 0x7FFFFFFF));
                 py::gil_scoped_release released;
                 return std::make_unique<BoardSession>(choice);
             }),
             "sim"_a, "board_state"_a, "vendor"_a, "board"_a, "replay"_a = "",
             "replay_mode"_a = "in_order")
        .def("boards", Boards)
        .def("detect", Detect)
        .def("descriptor", Descriptor)
        .def("record_json", RecordJson, "wdg"_a)
        .def("write_record_json", WriteRecordJson, "text"_a, "wdg"_a)
        .def("eeprom_read", EepromRead)
        .def("eeprom_write", EepromWrite)
        .def("eeprom_dump", EepromDump)
        .def("vendor_read", VendorRead)
        .def("vendor_write", VendorWrite)
        .def("read_counters", ReadCounters)
        .def("send_feature", SendFeature)
        .def("configure_pwm",
             [](BoardSession& s, std::int64_t tick, const std::vector<Row>& rows) {
                 return SendTable(s, true, tick, rows);
             })
        .def("configure_map",
             [](BoardSession& s, std::int64_t tick, const std::vector<Row>& rows) {
                 return SendTable(s, false, tick, rows);
             })
        .def("start_output_frequency", StartOutputFrequency)
        .def("load_counter", LoadCounter)
        .def("start_trace",
             [](BoardSession& s, const std::string& path) {
                 py::gil_scoped_release released;
                 s.startTrace(path);
             })
        .def("stop_trace",
             [](BoardSession& s) {
                 py::gil_scoped_release released;
                 return s.stopTrace();
             })
        .def("close",
             [](BoardSession& s) {
                 py::gil_scoped_release released;
                 s.close();
             })
        .def_property_readonly("closed", &BoardSession::closed)
        .def_property_readonly("simulated", &BoardSession::simulated);
    BindSimulation(session);
    BindReplay(session);
    module.def(
        "result_text", [](std::uint32_t code) { return config::ResultLineText(code); },
        "The result line's text of a result code.");
    module.def(
        "monitor_interval_ms",
        [] { return std::make_tuple(board::MonitorIntervalMinMs, board::MonitorIntervalMaxMs); },
        "The least and the greatest time between two monitor samples, in milliseconds.");
    module.def("feature_commands", FeatureCommands,
               "Every feature command: (name, [(field, largest value), ...]).");
    py::class_<MonitorRun>(module, "MonitorRun", "The monitor's reads on one board.")
        .def(py::init<BoardSession&, bool, bool, bool, bool>(), py::keep_alive<1, 2>())
        .def("sample", &MonitorRun::sample);
}
