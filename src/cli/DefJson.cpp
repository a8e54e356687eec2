#include "DefJson.h"

#include "files/UserFiles.h"

#include "codec/ConversionError.h"
#include "codec/NumberText.h"

#include <algorithm>
#include <set>

namespace cli {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The keys of a record file. Files are written with the board's field names; a file written
// before, under the window's editor names, is read as well.
struct RecordNames {
    std::string adcBytes, dioConBytes, dioBytes, ctrBlocks, dacWords, pwmMaxChannels, mapMaxOps;
    std::string globalTick, wdgSeconds, debTick, debTime, latchTick;
    std::string pwmTick, pwmRows, pwmCount, mapTick, mapRows, mapCount;
    std::string pwmLeft, pwmRight, mapLeft, mapRight, invert;
    std::string adc, dioCon, dio, counters, dac; // after the page's prefix
    std::string defPrefix, wdgPrefix, defDacRange, wdgDacRange;
    std::string mode, load, loadValue;
};

const RecordNames FieldNames{"adc_bytes",
                             "dio_con_bytes",
                             "dio_bytes",
                             "ctr_blocks",
                             "dac_words",
                             "pwm_max_channels",
                             "map_max_ops",
                             "global_tick_divisor",
                             "wdg_seconds",
                             "deb_tick_divisor",
                             "deb_time_constant",
                             "latch_tick_divisor",
                             "pwm_tick_divisor",
                             "pwm_channels",
                             "pwm_count",
                             "map_tick_divisor",
                             "map_operations",
                             "map_count",
                             "bit_index",
                             "duty_cycle",
                             "source_bit",
                             "destination_bit",
                             "inverted",
                             "adc",
                             "dio_con",
                             "dio",
                             "counters",
                             "dac",
                             "def_",
                             "wdg_",
                             "def_dac_range",
                             "wdg_dac_range",
                             "mode",
                             "load",
                             "load_value"};

const RecordNames EditorNames{"ADCBytes",
                              "DIOConBytes",
                              "DIOBytes",
                              "CTRBlocks",
                              "DACWords",
                              "PWMMaxChannels",
                              "MAPMaxOps",
                              "globalTickEdit",
                              "wdgSecondsEdit",
                              "debTickEdit",
                              "debTimeEdit",
                              "latchEdit",
                              "pwmTickEdit",
                              "PwmRows",
                              "pwmCountEdit",
                              "mapTickEdit",
                              "MapRows",
                              "mapCountEdit",
                              "LeftEdit",
                              "RightEdit",
                              "LeftEdit",
                              "RightEdit",
                              "InvertCheck",
                              "AdcEdits",
                              "DioConEdits",
                              "DioEdits",
                              "CtrRows",
                              "DacEdits",
                              "Def",
                              "Wdg",
                              "def_DACSetEdit",
                              "wdg_DACSetEdit",
                              "ModeCombo",
                              "LoadCheck",
                              "LoadEdit"};

const RecordNames& NamesOf(const json& file) {
    return file.is_object() && file.contains(EditorNames.wdgSeconds) ? EditorNames : FieldNames;
}

// The layout counts: a file fits a board when these agree.
ordered_json LayoutJson(const config::PnpDescriptor& d, const RecordNames& n = FieldNames) {
    return {{n.adcBytes, d.ADCBytes},  {n.dioConBytes, d.DIOConBytes},
            {n.dioBytes, d.DIOBytes},  {n.ctrBlocks, d.CTRBlocks},
            {n.dacWords, d.DACWords},  {n.pwmMaxChannels, d.PWMMaxChannels},
            {n.mapMaxOps, d.MAPMaxOps}};
}

ordered_json RowsJson(const std::vector<config::BitRowTexts>& rows, const std::string& left,
                      const std::string& right) {
    const RecordNames& n = FieldNames;
    ordered_json list = ordered_json::array();
    for (const auto& row : rows)
        list.push_back({{left, row.left}, {n.invert, row.invert}, {right, row.right}});
    return list;
}

void AddIo(ordered_json& out, bool wdg, const config::IoStructTexts& io) {
    const RecordNames& n = FieldNames;
    const std::string p = wdg ? n.wdgPrefix : n.defPrefix;
    out[p + n.adc] = io.adc;
    out[p + n.dioCon] = io.dioCon;
    out[p + n.dio] = io.dio;
    ordered_json blocks = ordered_json::array();
    for (const auto& block : io.ctr) {
        ordered_json counters = ordered_json::array();
        for (const auto& c : block)
            counters.push_back({{n.mode, c.mode}, {n.load, c.load}, {n.loadValue, c.loadValue}});
        blocks.push_back(counters);
    }
    out[p + n.counters] = blocks;
    out[p + n.dac] = io.dac;
    if (io.dacRange)
        out[wdg ? n.wdgDacRange : n.defDacRange] = *io.dacRange;
}

// Reads one file against one board, naming the field of the first fault.
class Reader {
public:
    Reader(const json& file, const config::PnpDescriptor& board)
        : file_(file), board_(board), n_(NamesOf(file)) {
        if (!file.is_object())
            throw RefusedFile("the file does not hold a JSON object");
        const json& layout = field(file, "descriptor");
        const ordered_json wanted = LayoutJson(board, n_);
        for (const auto& [name, count] : wanted.items()) {
            const json& given = field(layout, name, "descriptor.");
            if (!given.is_number_integer() ||
                given.get<std::int64_t>() != count.get<std::int64_t>())
                throw RefusedFile("descriptor." + name + " is " + files::BriefJson(given) +
                                  ", the board's is " + files::BriefJson(count) +
                                  ": the file is of another board layout");
        }
        if (layout.size() != wanted.size())
            throw RefusedFile("descriptor holds fields the board's layout has not");
    }

    // Fields not read by the end are not the editors' and are refused.
    void finish() const {
        for (const auto& [name, value] : file_.items())
            if (!read_.count(name))
                throw RefusedFile(name + " is not a field of the record");
    }

    const RecordNames& names() const { return n_; }

    std::string hex(const std::string& name, std::uint32_t max) {
        return checkedHex(text(file_, name, ""), name, max);
    }
    std::string decimal(const std::string& name, std::int64_t min, std::int64_t max,
                        const std::string& limit = "") {
        return decimalIn(file_, name, "", min, max, limit);
    }
    // A limit of the board's own: the value and the descriptor's field that sets it.
    struct Limit {
        std::int64_t max;
        std::string what;
    };
    std::vector<config::BitRowTexts> rows(const std::string& name, std::size_t count,
                                          const std::string& leftName, Limit left,
                                          const std::string& rightName, Limit right) {
        const json& list = array(file_, name, count);
        std::vector<config::BitRowTexts> rows;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string at = name + "[" + std::to_string(i) + "].";
            const json& row = list[i];
            keysOnly(row, at, {leftName, n_.invert, rightName});
            rows.push_back({decimalIn(row, leftName, at, 0, left.max, left.what),
                            boolean(row, n_.invert, at),
                            decimalIn(row, rightName, at, 0, right.max, right.what)});
        }
        return rows;
    }
    config::IoStructTexts io(bool wdg) {
        const std::string page = wdg ? n_.wdgPrefix : n_.defPrefix;
        const std::string dacRangeName = wdg ? n_.wdgDacRange : n_.defDacRange;
        config::IoStructTexts io;
        io.adc = hexList(page + n_.adc, board_.ADCBytes, 0xFF);
        io.dioCon = hexList(page + n_.dioCon, board_.DIOConBytes, 0xFF);
        io.dio = hexList(page + n_.dio, board_.DIOBytes, 0xFF);
        const std::string ctrName = page + n_.counters;
        const json& blocks = array(file_, ctrName, board_.CTRBlocks);
        for (std::size_t b = 0; b < board_.CTRBlocks; ++b) {
            const std::string blockAt = ctrName + "[" + std::to_string(b) + "]";
            if (!blocks[b].is_array() || blocks[b].size() != 3)
                throw RefusedFile(blockAt + " must hold the block's three counters");
            config::CounterBlockTexts& block = io.ctr.emplace_back();
            for (std::size_t j = 0; j < 3; ++j) {
                const std::string at = blockAt + "[" + std::to_string(j) + "].";
                const json& c = blocks[b][j];
                keysOnly(c, at, {n_.mode, n_.load, n_.loadValue});
                const json& mode = field(c, n_.mode, at);
                if (!mode.is_number_integer() || mode.get<std::int64_t>() < 0 ||
                    mode.get<std::int64_t>() > 7)
                    throw RefusedFile(at + n_.mode + " must be a counter mode from 0 to 7");
                block[j] = {mode.get<int>(), boolean(c, n_.load, at),
                            hexIn(c, n_.loadValue, at, 0xFFFF)};
            }
        }
        io.dac = hexList(page + n_.dac, board_.DACWords, 0xFFFF);
        if (board_.DACWords != 0)
            io.dacRange = hexIn(file_, dacRangeName, "", 0xFF);
        return io;
    }

private:
    const json& field(const json& object, const std::string& name, const std::string& at = "") {
        if (!object.is_object() || !object.contains(name))
            throw RefusedFile(at + name + " is missing");
        if (&object == &file_)
            read_.insert(name);
        return object.at(name);
    }
    void keysOnly(const json& object, const std::string& at,
                  std::initializer_list<std::string> names) {
        if (!object.is_object())
            throw RefusedFile(at.substr(0, at.size() - 1) + " must be an object");
        for (const auto& [name, value] : object.items()) {
            bool known = false;
            for (const std::string& n : names)
                known = known || name == n;
            if (!known)
                throw RefusedFile(at + name + " is not a field of the record");
        }
    }
    const std::string& text(const json& object, const std::string& name, const std::string& at) {
        const json& value = field(object, name, at);
        if (!value.is_string())
            throw RefusedFile(at + name + " must be a text, as its editor shows it");
        return value.get_ref<const std::string&>();
    }
    bool boolean(const json& object, const std::string& name, const std::string& at) {
        const json& value = field(object, name, at);
        if (!value.is_boolean())
            throw RefusedFile(at + name + " must be true or false");
        return value.get<bool>();
    }
    std::string hexIn(const json& object, const std::string& name, const std::string& at,
                      std::uint32_t max) {
        return checkedHex(text(object, name, at), at + name, max);
    }
    std::string decimalIn(const json& object, const std::string& name, const std::string& at,
                          std::int64_t min, std::int64_t max, const std::string& limit = "") {
        const std::string& value = text(object, name, at);
        std::int64_t number = 0;
        try {
            number = codec::DecimalFieldValue(value);
        } catch (const codec::ConversionError&) {
            throw RefusedFile(at + name + ": " + value + " is not a decimal number");
        }
        if (number < min || number > max)
            throw RefusedFile(at + name + ": " + value + " is out of range (" +
                              std::to_string(min) + " to " + std::to_string(max) + limit + ")");
        return value;
    }
    static std::string checkedHex(const std::string& value, const std::string& label,
                                  std::uint32_t max) {
        std::uint32_t number = 0;
        try {
            number = codec::HexFieldValue(value);
        } catch (const codec::ConversionError&) {
            throw RefusedFile(label + ": " + value + " is not a hex number");
        }
        if (number > max)
            throw RefusedFile(label + ": " + value + " is out of range (0 to " +
                              codec::ToHex(max, 2) + " hex)");
        return value;
    }
    const json& array(const json& object, const std::string& name, std::size_t count) {
        const json& list = field(object, name);
        if (!list.is_array() || list.size() != count)
            throw RefusedFile(name + " must hold " + std::to_string(count) +
                              " entries, as the board's descriptor has");
        return list;
    }
    std::vector<std::string> hexList(const std::string& name, std::size_t count,
                                     std::uint32_t max) {
        const json& list = array(file_, name, count);
        std::vector<std::string> values;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string at = name + "[" + std::to_string(i) + "]";
            if (!list[i].is_string())
                throw RefusedFile(at + " must be a text, as its editor shows it");
            values.push_back(checkedHex(list[i].get<std::string>(), at, max));
        }
        return values;
    }

    const json& file_;
    const config::PnpDescriptor& board_;
    const RecordNames& n_;
    std::set<std::string> read_;
};

} // namespace

ordered_json DefRecordJson(const config::PnpDescriptor& d, const config::DefEditorTexts& t) {
    const RecordNames& n = FieldNames;
    ordered_json out;
    out["descriptor"] = LayoutJson(d);
    out[n.globalTick] = t.globalTick;
    out[n.wdgSeconds] = t.wdgSeconds;
    out[n.debTick] = t.debTick;
    out[n.debTime] = t.debTime;
    out[n.latchTick] = t.latchTick;
    out[n.pwmTick] = t.pwmTick;
    out[n.pwmRows] = RowsJson(t.pwm, n.pwmLeft, n.pwmRight);
    out[n.pwmCount] = t.pwmCount;
    out[n.mapTick] = t.mapTick;
    out[n.mapRows] = RowsJson(t.map, n.mapLeft, n.mapRight);
    out[n.mapCount] = t.mapCount;
    AddIo(out, false, t.defIo);
    AddIo(out, true, t.wdgIo);
    return out;
}

ordered_json WdgImageJson(const config::PnpDescriptor& d, const config::DefEditorTexts& t) {
    ordered_json out;
    out["descriptor"] = LayoutJson(d);
    out[FieldNames.wdgSeconds] = t.wdgSeconds;
    AddIo(out, true, t.wdgIo);
    return out;
}

config::DefEditorTexts DefTextsFromJson(const json& file, const config::PnpDescriptor& board) {
    Reader read(file, board);
    const RecordNames& n = read.names();
    // Bit 7 of a PWM bit index and of a MAP destination is the invert flag; within that, the
    // board's own limits.
    const std::int64_t lastDioBit = std::int64_t{board.DIOBytes} * 8 - 1;
    const Reader::Limit bitIndex{std::min<std::int64_t>(127, lastDioBit),
                                 ", the last of the board's " +
                                     std::to_string(std::int64_t{board.DIOBytes} * 8) +
                                     " DIO bits"};
    config::DefEditorTexts t;
    // 0 stops the global tick, as the live command sets it: the record reads it as disabled.
    t.globalTick = read.hex(n.globalTick, 0xFFFF);
    t.wdgSeconds = read.hex(n.wdgSeconds, 0xFFFF);
    t.debTick = read.hex(n.debTick, 0xFF);
    t.debTime = read.hex(n.debTime, 0xFF);
    t.latchTick = read.hex(n.latchTick, 0xFF);
    t.pwmTick = read.decimal(n.pwmTick, 0, 255);
    t.pwm = read.rows(n.pwmRows, board.PWMMaxChannels, n.pwmLeft, bitIndex, n.pwmRight, {255, ""});
    t.pwmCount = read.decimal(n.pwmCount, 0, board.PWMMaxChannels, ", the board's PWMMaxChannels");
    t.mapTick = read.decimal(n.mapTick, 0, 255);
    t.map = read.rows(
        n.mapRows, board.MAPMaxOps, n.mapLeft,
        {std::min<std::int64_t>(255, board.MAPMaxSrcIdx), ", the board's MAPMaxSrcIdx"}, n.mapRight,
        {std::min<std::int64_t>(127, board.MAPMaxDstIdx), ", the board's MAPMaxDstIdx"});
    t.mapCount = read.decimal(n.mapCount, 0, board.MAPMaxOps, ", the board's MAPMaxOps");
    t.defIo = read.io(false);
    t.wdgIo = read.io(true);
    read.finish();
    return t;
}

config::DefEditorTexts WdgTextsFromJson(const json& file, const config::PnpDescriptor& board) {
    Reader read(file, board);
    config::DefEditorTexts t;
    t.wdgSeconds = read.hex(read.names().wdgSeconds, 0xFFFF);
    t.wdgIo = read.io(true);
    read.finish();
    return t;
}

} // namespace cli
