#pragma once

#include "config/DetectionReport.h"
#include "config/FeatureCommands.h"
#include "config/GenericRequest.h"
#include "config/PnpDescriptor.h"
#include "config/RequestPresets.h"
#include "device/DeviceLibrary.h"
#include "device/VendorRequests.h"

#include "device/ResultCodes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// What an engineer does with a board, one function each, on the one attached board (diOnly).
// Each takes the device library and plain values (texts already converted by codec and
// config), makes the requests of the vendor request catalogue, and returns what came back
// with the result code. The window's panels and the command line both stand on these, so
// neither builds a request of its own.
namespace board {

using device::DeviceLibrary;
using device::ResultCode;

// An action an operation will not send: what was asked lies beyond what the transport carries
// or the board takes. Nothing was sent; the text names the limit. Each front end turns it into
// a message of its own.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most data bytes one request carries, as the transport says.
std::size_t TransferLimit(DeviceLibrary& library);

// ---- Detection ----

// Looks for the one board, and when there is one, reads its product word and firmware
// identity. A failed search makes the library look for boards afresh next time.
config::DetectionFacts DetectCard(DeviceLibrary& library);

// 0 when exactly one board is attached; the library's code for none or several otherwise.
ResultCode CheckOneBoard(DeviceLibrary& library);

// ---- PNP descriptor and DEF record ----

// A table read length first: the bytes, zeroed first so that bytes that did not arrive read
// as 0, with how much arrived.
struct TableReply {
    device::vendor::TableRead read;
    device::vendor::TableBuffer bytes{};

    // A table that arrived shorter than its length byte says has failed.
    ResultCode code() const { return cutShort() ? device::result::ShortRead : read.code; }
    // The length byte said the table is empty.
    bool empty() const { return !cutShort() && read.empty(); }
    // Fewer bytes arrived than were asked: not even the length byte, or fewer than it announced.
    bool cutShort() const { return read.code == 0 && (!read.lengthArrived || !read.complete()); }
};

struct DescriptorReply {
    TableReply table;
    config::PnpDescriptor descriptor; // valid when the read succeeded and was not empty

    bool valid() const { return table.code() == 0 && !table.empty(); }
};
DescriptorReply ReadDescriptor(DeviceLibrary& library);

// The DEF record, from its length byte on.
TableReply ReadDefRecord(DeviceLibrary& library);

// The image's size check: an image of this board's layout that the board cannot take is
// Refused. Front ends ask it before they build the image, so that nothing is read or logged.
enum class Image { Def, Wdg };
void CheckImageSize(Image image, const config::PnpDescriptor& descriptor);

// Loads an image built by config::BuildDefImage / BuildWdgImage into the board's RAM; one
// longer than the board takes is Refused.
ResultCode WriteDefImage(DeviceLibrary& library, std::span<const std::uint8_t> image);
ResultCode WriteWdgImage(DeviceLibrary& library, std::span<const std::uint8_t> image);

// ---- Feature commands ----

// Sends a command of the feature table (config::FeatureCommandTable) with one value per
// field, in the table's order. A value beyond its field's range, or a count of values other
// than the command's fields, is Refused naming the field.
ResultCode SendFeatureCommand(DeviceLibrary& library, const config::FeatureCommand& command,
                              std::span<const std::uint32_t> values);

ResultCode WriteSetupIntoEeprom(DeviceLibrary& library);
ResultCode RestoreFactoryDefaults(DeviceLibrary& library);

// The PWM or MAP table as the window's fields make it, its count the count field's.
ResultCode ConfigurePwm(DeviceLibrary& library, const config::PwmTable& table);
ResultCode ConfigureMap(DeviceLibrary& library, const config::MapTable& table);

// What a board's own descriptor lets a PWM or MAP table of rows hold, within the table's room
// and the invert flag's bit 7: for the count (the number of rows) and each side of a row, the
// largest value, and whose limit it is when the board's is the one that binds ("the board's
// MAPMaxOps"; empty when the table's own room or width binds).
enum class RowTable { Pwm, Map };
struct Limit {
    std::int64_t max = 0; // below 0 when no value fits (a board without DIO bits)
    std::string whose;
};
struct RowLimits {
    Limit count;
    Limit left;  // a PWM bit index, a MAP source bit
    Limit right; // a PWM duty cycle, a MAP destination bit
};
RowLimits RowLimitsOf(RowTable table, const config::PnpDescriptor& board);

// Refused when the rows cannot fit the table on any board: more rows than it has room for, or
// a flagged bit above config::FlaggedBitMax. Needs no descriptor, so nothing is read first.
void CheckRowsFitTable(RowTable table, std::span<const config::BitRow> rows);
// Refused, naming the side and the board's limit, when the rows do not fit this board: the
// table's check first, then the descriptor's limits (RowLimitsOf).
void CheckRowsFitBoard(RowTable table, const config::PnpDescriptor& board,
                       std::span<const config::BitRow> rows);

// The PWM or MAP table of these rows, the count sent being the number of rows, so that no
// entry is switched on that a row does not back. Rows that do not fit the board of this
// descriptor are Refused (CheckRowsFitBoard). Returns the table as it was sent.
template <typename Table> struct SentTable {
    ResultCode code = 0;
    Table table{};
};
SentTable<config::PwmTable> ConfigurePwmRows(DeviceLibrary& library,
                                             const config::PnpDescriptor& board,
                                             std::uint8_t tickDivisor,
                                             std::span<const config::BitRow> rows);
SentTable<config::MapTable> ConfigureMapRows(DeviceLibrary& library,
                                             const config::PnpDescriptor& board,
                                             std::uint8_t tickDivisor,
                                             std::span<const config::BitRow> rows);

// ---- EEPROM ----

struct ReceivedBytes {
    ResultCode code = 0;
    std::vector<std::uint8_t> bytes; // what arrived, never more than asked for
};

// count bytes from address on in one request; more than the transport carries is Refused
// (device::vendor::EepromSize bounds what a board has, but the board decides what it answers
// past its end).
ReceivedBytes ReadEeprom(DeviceLibrary& library, std::uint16_t address, std::uint16_t count);

// count bytes from address on, in as many requests as the transport needs. A range past the
// end of the EEPROM is Refused; a request that brings fewer bytes than asked ends it with 38.
ReceivedBytes ReadEepromRange(DeviceLibrary& library, std::uint16_t address, std::size_t count);

// One byte, as Read Byte reads it: the byte stays 0 when none arrived, which is code 38.
struct EepromByte {
    ResultCode code = 0;
    std::uint8_t value = 0;
};
EepromByte ReadEepromByte(DeviceLibrary& library, std::uint16_t address);
ResultCode WriteEepromByte(DeviceLibrary& library, std::uint16_t address, std::uint8_t value);

// Writes the bytes one by one from address on, then reads them all back, in as many reads as
// the transport needs. A range past the end of the EEPROM is Refused before anything is sent.
struct VerifiedWrite {
    ResultCode code = 0;     // of the first write or of the read back that failed
    std::size_t written = 0; // bytes written before a failure
    std::optional<std::uint32_t> firstDifference; // address whose byte reads back otherwise
    bool verified() const { return code == 0 && !firstDifference; }
};
VerifiedWrite WriteEepromVerified(DeviceLibrary& library, std::uint16_t address,
                                  std::span<const std::uint8_t> bytes);

// The two tables of the EEPROM dump.
enum class EepromTable { User, Def };
struct TableDump {
    ResultCode code = 0;
    std::uint16_t address = 0;
    std::uint32_t readLength = 0; // bytes asked for: 0 for an empty table
    std::vector<std::uint8_t> received;
};
// The USER area's fixed 32 bytes, or the stored DEF table, length byte first.
TableDump DumpEepromTable(DeviceLibrary& library, EepromTable table);

// ---- Live monitor ----

// A read into the caller's buffer, so that a monitor tick allocates nothing.
struct Read {
    ResultCode code = 0;
    std::uint32_t received = 0;
};
ResultCode ReadDioInputs(DeviceLibrary& library, std::span<std::uint8_t> into);
// Raw, latched low and latched high, into.size() / 3 bytes each.
Read ReadLatchedInputs(DeviceLibrary& library, std::span<std::uint8_t> into);
Read ReadDebouncedInputs(DeviceLibrary& library, std::span<std::uint8_t> into);
// Three readings per counter block; readings that do not arrive are 0.
ResultCode ReadCounters(DeviceLibrary& library, std::span<std::uint16_t> readings);

// ---- Counter tools ----
//
// Each comes twice: as the window sends it, any block going to the library (which answers 87
// for a block the board has not), and checked against the board's descriptor for the scripting
// front ends, where a block beyond the board's counter blocks is Refused before anything is
// sent.

// The blocks a board's descriptor gives it, 0 to max (max below 0 for a board without any).
Limit CounterBlockLimit(const config::PnpDescriptor& board);
// Refused, naming the board's count, when the board has no such block.
void CheckCounterBlock(const config::PnpDescriptor& board, std::uint32_t block);

struct OutputFrequency {
    ResultCode code = 0;
    double actualHz = 0; // what the board's clock gives; only when code is 0
};
// 0 Hz stops the output. A frequency below 0, beyond what the request can carry, or above 0
// but too low to reach 1 mHz (which would go out as a stop) is Refused. CheckOutputFrequency
// needs no descriptor, so that such a frequency is refused before anything is read.
void CheckOutputFrequency(double hz);
OutputFrequency StartOutputFrequency(DeviceLibrary& library, std::uint32_t block, double hz);
OutputFrequency StartOutputFrequency(DeviceLibrary& library, const config::PnpDescriptor& board,
                                     std::uint32_t block, double hz);
// The counter's 8254 control word is made of the counter and the mode number.
ResultCode LoadCounter(DeviceLibrary& library, std::uint32_t block, std::int32_t counter,
                       std::int32_t mode, std::uint16_t loadValue);
ResultCode LoadCounter(DeviceLibrary& library, const config::PnpDescriptor& board,
                       std::uint32_t block, std::int32_t counter, std::int32_t mode,
                       std::uint16_t loadValue);
ResultCode SetCounterMode(DeviceLibrary& library, std::uint32_t block, std::int32_t counter,
                          std::int32_t mode);
ResultCode SetCounterMode(DeviceLibrary& library, const config::PnpDescriptor& board,
                          std::uint32_t block, std::int32_t counter, std::int32_t mode);

// ---- Any vendor request ----

// A length below 0 or more than the transport carries is Refused, with the window's texts.
using config::RequestFields;
ReceivedBytes VendorRead(DeviceLibrary& library, const RequestFields& fields, std::int32_t length);
ResultCode VendorWrite(DeviceLibrary& library, const RequestFields& fields,
                       std::span<const std::uint8_t> data);

// The requests the preset buttons stage in the generic tool. The watchdog ones read their
// data length from the EEPROM; a failed read stages no data bytes.
config::StagedRequest WatchdogPreset(DeviceLibrary& library, bool withEeprom);
config::StagedRequest DioPreset(std::uint32_t dioByteCount);
config::StagedRequest DioConfigPreset(std::uint32_t dioByteCount);

} // namespace board
