// The board operations for Python: one small function per operation, converting types only.
// Every transfer runs with the GIL released and the session's lock held.

#include "BoardSession.h"

#include "board/BoardOperations.h"
#include "cli/DefJson.h"
#include "codec/ConversionError.h"
#include "codec/NumberText.h"
#include "config/DefImages.h"
#include "config/DefLayout.h"
#include "config/DefRecord.h"
#include "config/DetectionReport.h"
#include "config/FeatureCommands.h"
#include "config/MonitorText.h"
#include "config/ResultLineText.h"
#include "device/ResultCodes.h"

#include <nlohmann/json.hpp>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <string>

namespace py = pybind11;
using namespace py::literals;

namespace python {

namespace {

// A board call that failed, with the result code; detail says more where the code alone
// would not (an empty table, a record cut short).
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

// The DEF record as the command line's `def read` writes it.
std::string DefRecordJson(BoardSession& session) {
    return Call(session, [](device::DeviceLibrary& library) {
        const config::PnpDescriptor descriptor = DescriptorOf(library);
        const board::TableReply record = board::ReadDefRecord(library);
        Check(record.code());
        if (record.empty())
            throw BoardCallFailed{device::result::GeneralFailure, "the board's DEF table is empty"};
        if (record.cutShort())
            throw BoardCallFailed{
                device::result::GeneralFailure,
                "the DEF record arrived cut short: " + std::to_string(record.read.received) +
                    " of " + std::to_string(record.read.tableLength + 1) + " bytes"};
        const config::DefReading reading = config::ReadDefRecord(descriptor, record.bytes, '.');
        return cli::DefRecordJson(descriptor, reading.editors).dump(2);
    });
}

// A record as `def write` takes it; refused before anything is written when it does not fit
// the board's descriptor.
void WriteDefJson(BoardSession& session, const std::string& text) {
    nlohmann::json file;
    try {
        file = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw py::value_error(std::string("the record is not JSON: ") + error.what());
    }
    std::string refused;
    Call(session, [&](device::DeviceLibrary& library) {
        const config::PnpDescriptor descriptor = DescriptorOf(library);
        const std::size_t length = config::DefLayoutOf(descriptor).size();
        std::vector<std::uint8_t> image;
        if (length > config::ImageBufferBytes) {
            refused = config::OverlongImageText("DEF", length);
            return;
        }
        try {
            image = config::BuildDefImage(descriptor, cli::DefTextsFromJson(file, descriptor));
        } catch (const cli::RefusedFile& error) {
            refused = error.what();
            return;
        } catch (const codec::ConversionError& error) {
            refused = error.what();
            return;
        }
        Check(board::WriteDefImage(library, image));
    });
    if (!refused.empty())
        throw py::value_error(refused);
}

constexpr std::int64_t EepromSize = device::vendor::EepromSize;

py::bytes EepromRead(BoardSession& session, std::int64_t address, std::int64_t count) {
    const auto from = static_cast<std::uint16_t>(Field("addr", address, 0, EepromSize - 1));
    const auto n = static_cast<std::uint16_t>(Field("n", count, 1, EepromSize - address));
    const board::ReceivedBytes reply = Call(session, [&](device::DeviceLibrary& library) {
        return board::ReadEeprom(library, from, n);
    });
    Check(reply.code);
    return Bytes(reply.bytes);
}

void EepromWrite(BoardSession& session, std::int64_t address, const py::bytes& data, bool verify) {
    const auto from = static_cast<std::uint16_t>(Field("addr", address, 0, EepromSize - 1));
    const std::span<const std::uint8_t> bytes = BytesOf(data);
    if (bytes.empty())
        throw py::value_error("data: no byte to write");
    if (bytes.size() > static_cast<std::size_t>(EepromSize - address))
        throw py::value_error("data: " + std::to_string(bytes.size()) + " bytes from " +
                              std::to_string(address) + " go past the end of the EEPROM");
    if (!verify) {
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
    const auto n = static_cast<std::uint16_t>(Field("length", length, 0, 0xFFFF));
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
    if (bytes.size() > 0xFFFF)
        throw py::value_error("data: " + std::to_string(bytes.size()) +
                              " bytes are more than one request carries (65535)");
    Check(Call(session, [&](device::DeviceLibrary& library) {
        return board::VendorWrite(library, fields, bytes);
    }));
}

// ---- Feature commands: each field checked, then converted to the text form the command's
// builder reads ----

std::string HexByte(const char* name, std::int64_t value) {
    return codec::ToHex(static_cast<std::uint32_t>(Field(name, value, 0, 0xFF)), 2);
}

std::string DecimalByte(const char* name, std::int64_t value) {
    return std::to_string(Field(name, value, 0, 0xFF));
}

template <typename Block, typename Operation>
void Send(BoardSession& session, const Block& block, Operation operation) {
    Check(Call(session, [&](device::DeviceLibrary& library) { return operation(library, block); }));
}

using Row = std::tuple<std::int64_t, std::int64_t, bool>;

// PWM rows are (bit index 0-127, duty cycle 0-255, inverted); MAP rows (source bit 0-255,
// destination bit 0-127, inverted).
template <typename Table>
std::vector<std::string> SendTable(BoardSession& session, bool pwm, std::int64_t tick,
                                   const std::vector<Row>& rows, std::int64_t count) {
    const std::size_t entries = pwm ? config::PwmTableChannels : config::MapTableOperations;
    const std::string tickText = DecimalByte("tick", tick);
    const std::string countText = std::to_string(Field("count", count, 0, entries));
    if (rows.size() > entries)
        throw py::value_error("rows: the table has room for " + std::to_string(entries));
    std::vector<config::BitRowTexts> texts;
    for (const auto& [left, right, inverted] : rows)
        texts.push_back(
            {std::to_string(Field(pwm ? "rows: bit" : "rows: source", left, 0, pwm ? 127 : 255)),
             inverted,
             std::to_string(
                 Field(pwm ? "rows: duty" : "rows: destination", right, 0, pwm ? 255 : 127))});
    if (pwm) {
        const config::PwmTable table = config::PwmTableFrom(tickText, texts, countText);
        Send(session, table, board::ConfigurePwm);
        return config::PwmTableLines(table, texts.size());
    }
    const config::MapTable table = config::MapTableFrom(tickText, texts, countText);
    Send(session, table, board::ConfigureMap);
    return config::MapTableLines(table, texts.size());
}

void BindFeatures(py::class_<BoardSession>& session) {
    session
        .def("write_setup_into_eeprom",
             [](BoardSession& s) { Check(Call(s, board::WriteSetupIntoEeprom)); })
        .def("restore_factory_defaults",
             [](BoardSession& s) { Check(Call(s, board::RestoreFactoryDefaults)); })
        .def("configure_latch",
             [](BoardSession& s, std::int64_t tick) {
                 Send(s, config::LatchBlock(HexByte("tick", tick)), board::ConfigureLatch);
             })
        .def("configure_deb",
             [](BoardSession& s, std::int64_t tick, std::int64_t time) {
                 Send(s, config::DebBlock(HexByte("tick", tick), HexByte("time", time)),
                      board::ConfigureDeb);
             })
        .def("set_global_tick",
             [](BoardSession& s, std::int64_t divisor) {
                 const std::uint16_t value = config::GlobalTickValue(codec::ToHex(
                     static_cast<std::uint32_t>(Field("divisor", divisor, 0, 0xFFFF)), 4));
                 Check(Call(s, [&](device::DeviceLibrary& library) {
                     return board::SetGlobalTick(library, value);
                 }));
             })
        .def("set_pwm_tick",
             [](BoardSession& s, std::int64_t tick) {
                 Send(s, config::TickBlock(DecimalByte("tick", tick)), board::SetPwmTick);
             })
        .def("set_map_tick",
             [](BoardSession& s, std::int64_t tick) {
                 Send(s, config::TickBlock(DecimalByte("tick", tick)), board::SetMapTick);
             })
        .def("configure_pwm",
             [](BoardSession& s, std::int64_t tick, const std::vector<Row>& rows,
                std::int64_t count) {
                 return SendTable<config::PwmTable>(s, true, tick, rows, count);
             })
        .def("configure_map", [](BoardSession& s, std::int64_t tick, const std::vector<Row>& rows,
                                 std::int64_t count) {
            return SendTable<config::MapTable>(s, false, tick, rows, count);
        });
}

// ---- Live monitor ----

struct MonitorReading {
    device::ResultCode code = 0;
    std::vector<std::uint8_t> dio, latched, debounced;
    std::vector<std::uint16_t> counters;
};

// One sample of the groups asked for, sized as the monitor sizes them; the first read that
// fails ends the sample with its code.
py::tuple MonitorSample(BoardSession& session, bool dio, bool latched, bool debounced,
                        bool counters) {
    const MonitorReading reading = Call(session, [&](device::DeviceLibrary& library) {
        MonitorReading r;
        std::uint32_t dioByteCount = 0, counterBlockCount = 0;
        r.code = library.QueryDeviceInfo(device::diOnly, nullptr, nullptr, {}, &dioByteCount,
                                         &counterBlockCount);
        if (r.code != 0)
            return r;
        const config::MonitorSizes sizes =
            config::MonitorSizesFor(dioByteCount, dioByteCount, counterBlockCount);
        if (dio) {
            r.dio.resize(sizes.dioBufferBytes());
            if ((r.code = board::ReadDioInputs(library, r.dio)))
                return r;
            r.dio.resize(sizes.rawBytes);
        }
        if (latched) {
            r.latched.resize(sizes.latchedReadBytes());
            if ((r.code = board::ReadLatchedInputs(library, r.latched).code))
                return r;
        }
        if (debounced) {
            r.debounced.resize(sizes.groupBytes);
            if ((r.code = board::ReadDebouncedInputs(library, r.debounced).code))
                return r;
        }
        if (counters) {
            r.counters.resize(sizes.counterReadings());
            r.code = board::ReadCounters(library, r.counters);
        }
        return r;
    });
    Check(reading.code);
    const auto optionalBytes = [](bool wanted, const std::vector<std::uint8_t>& bytes) {
        return wanted ? py::object(Bytes(bytes)) : py::object(py::none());
    };
    py::object latchedGroups = py::none();
    if (latched) {
        const std::size_t n = reading.latched.size() / 3;
        const std::span<const std::uint8_t> all(reading.latched);
        latchedGroups = py::make_tuple(Bytes(all.subspan(0, n)), Bytes(all.subspan(n, n)),
                                       Bytes(all.subspan(2 * n, n)));
    }
    return py::make_tuple(
        optionalBytes(dio, reading.dio), latchedGroups, optionalBytes(debounced, reading.debounced),
        counters ? py::object(py::cast(reading.counters)) : py::object(py::none()));
}

// ---- Counter tools ----

std::uint32_t Block(std::int64_t block) {
    return static_cast<std::uint32_t>(Field("block", block, 0, 0x7FFFFFFF));
}

double StartOutputFrequency(BoardSession& session, std::int64_t block, double hz) {
    if (!(hz >= 0))
        throw py::value_error("hz: " + std::to_string(hz) + " is below 0");
    const std::uint32_t b = Block(block);
    const board::OutputFrequency started = Call(session, [&](device::DeviceLibrary& library) {
        return board::StartOutputFrequency(library, b, hz);
    });
    Check(started.code);
    return started.actualHz;
}

void LoadCounter(BoardSession& session, std::int64_t block, std::int64_t counter, std::int64_t mode,
                 std::optional<std::int64_t> value) {
    const std::uint32_t b = Block(block);
    const auto c = static_cast<std::int32_t>(Field("counter", counter, 0, 2));
    const auto m = static_cast<std::int32_t>(Field("mode", mode, 0, 5));
    if (value) {
        const auto v = static_cast<std::uint16_t>(Field("value", *value, 0, 0xFFFF));
        Check(Call(session, [&](device::DeviceLibrary& library) {
            return board::LoadCounter(library, b, c, m, v);
        }));
    } else {
        Check(Call(session, [&](device::DeviceLibrary& library) {
            return board::SetCounterMode(library, b, c, m);
        }));
    }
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
                         std::optional<std::int64_t> vendor, std::optional<std::int64_t> board) {
                 BoardChoice choice;
                 choice.simulated = sim;
                 choice.boardState = boardState;
                 if (vendor)
                     choice.vendor =
                         static_cast<std::uint16_t>(Field("vendor", *vendor, 0, 0xFFFF));
                 if (board)
                     choice.board =
                         static_cast<std::uint32_t>(Field("board", *board, 0, 0x7FFFFFFF));
                 py::gil_scoped_release released;
                 return std::make_unique<BoardSession>(choice);
             }),
             "sim"_a, "board_state"_a, "vendor"_a, "board"_a)
        .def("boards", Boards)
        .def("detect", Detect)
        .def("descriptor", Descriptor)
        .def("def_record_json", DefRecordJson)
        .def("write_def_json", WriteDefJson)
        .def("eeprom_read", EepromRead)
        .def("eeprom_write", EepromWrite)
        .def("eeprom_dump", EepromDump)
        .def("vendor_read", VendorRead)
        .def("vendor_write", VendorWrite)
        .def("monitor_sample", MonitorSample)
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
    BindFeatures(session);
    BindSimulation(session);
}
