#include "Commands.h"
#include "Errors.h"

#include "board/BoardOperations.h"
#include "codec/HexCodec.h"
#include "codec/NumberText.h"
#include "config/EepromTools.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

struct EepromOptions {
    std::string address, count = "1", bytes, table;
};

constexpr std::int64_t LastEepromAddress = device::vendor::EepromSize - 1;

int run_eeprom_read(Run& run, const std::string& addressText, const std::string& countText) {
    const auto address =
        static_cast<std::uint16_t>(Number(addressText, "ADDR", 0, LastEepromAddress));
    // A range past the EEPROM's end is refused by the read; a long one goes in transfers the
    // transport carries.
    const auto count =
        static_cast<std::size_t>(Number(countText, "COUNT", 1, device::vendor::EepromSize));
    const board::ReceivedBytes reply = board::ReadEepromRange(run.library(), address, count);
    Check(reply.code);
    const std::string plain =
        count == 1 && reply.bytes.size() == 1
            ? config::ReadByteLine(address, reply.bytes[0]) + "\n"
            : Lines(codec::HexDump(address, static_cast<std::uint32_t>(reply.bytes.size()),
                                   reply.bytes, std::string()));
    run.print({{"address", address},
               {"count", count},
               {"received", reply.bytes.size()},
               {"bytes", HexText(reply.bytes)}},
              plain);
    return ExitSuccess;
}

int run_eeprom_write(Run& run, const std::string& addressText, const std::string& bytesText) {
    const auto address =
        static_cast<std::uint16_t>(Number(addressText, "ADDR", 0, LastEepromAddress));
    const std::vector<std::uint8_t> bytes = ByteList(bytesText, "BYTES");
    if (bytes.empty())
        throw UsageError("BYTES: no byte to write");
    const board::VerifiedWrite outcome = board::WriteEepromVerified(run.library(), address, bytes);
    std::string plain;
    for (std::size_t n = 0; n < outcome.written; ++n)
        plain += config::WriteByteLine(address + static_cast<std::uint32_t>(n), bytes[n]) + "\n";
    Check(outcome.code);
    ordered_json document{
        {"address", address}, {"written", outcome.written}, {"verified", outcome.verified()}};
    if (outcome.firstDifference)
        document["first_difference"] = *outcome.firstDifference;
    run.print(document, plain);
    if (outcome.firstDifference) {
        run.err << "0x" << codec::ToHex(*outcome.firstDifference, 4)
                << " reads back otherwise than written\n";
        return ExitBoardFailure;
    }
    return ExitSuccess;
}

int run_eeprom_dump(Run& run, const std::string& which) {
    const bool user = which == "user";
    const board::TableDump dump = board::DumpEepromTable(
        run.library(), user ? board::EepromTable::User : board::EepromTable::Def);
    Check(dump.code);
    const std::string name = user ? "USER" : "DEF";
    run.print({{"table", name},
               {"address", dump.address},
               {"length", dump.readLength},
               {"received", dump.received.size()},
               {"bytes", HexText(dump.received)}},
              WithLineEnd(Lines(
                  config::TableDumpText(dump.address, name, dump.readLength, dump.received))));
    return ExitSuccess;
}

} // namespace

void setup_eeprom(CLI::App& app, Run& run) {
    auto o = std::make_shared<EepromOptions>();
    auto* eeprom = app.add_subcommand("eeprom", "The board's EEPROM")->require_subcommand(1);
    eeprom->footer("Example: trevalon-cli --sim eeprom dump user");
    auto* read = eeprom->add_subcommand("read", "COUNT bytes (1 by default) from ADDR on");
    AddNumber(read, "ADDR", o->address, "The first address, 0 to 0x1FFF")->required();
    AddNumber(read, "COUNT", o->count, "How many bytes, 1 by default");
    read->footer("Example: trevalon-cli --sim eeprom read 0x1E00 32");
    run.runs(read, [&run, o] { return run_eeprom_read(run, o->address, o->count); });
    auto* write = eeprom->add_subcommand(
        "write", "Writes the bytes from ADDR on, reads them back and says which address differs");
    AddNumber(write, "ADDR", o->address, "The first address, 0 to 0x1FFF")->required();
    write->add_option("BYTES", o->bytes, "Hex bytes, 00 to FF each, apart by blanks or commas")
        ->type_name("HEX...")
        ->required();
    write->footer("Example: trevalon-cli --sim eeprom write 0x10 \"3C 01\"");
    run.runs(write, [&run, o] { return run_eeprom_write(run, o->address, o->bytes); });
    auto* dump = eeprom->add_subcommand("dump", "The USER area or the stored DEF table");
    dump->add_option("TABLE", o->table, "user: the USER area; def: the DEF table stored")
        ->type_name("user|def")
        ->required()
        ->check(CLI::IsMember({"user", "def"}));
    dump->footer("Example: trevalon-cli --sim eeprom dump def");
    run.runs(dump, [&run, o] { return run_eeprom_dump(run, o->table); });
}

} // namespace cli
