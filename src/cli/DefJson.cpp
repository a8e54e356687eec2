#include "DefJson.h"

#include "files/UserFiles.h"

#include "codec/ConversionError.h"
#include "codec/NumberText.h"

#include <set>

namespace cli {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The layout counts: a file fits a board when these agree.
ordered_json LayoutJson(const config::PnpDescriptor& d) {
    return {{"ADCBytes", d.ADCBytes},  {"DIOConBytes", d.DIOConBytes},
            {"DIOBytes", d.DIOBytes},  {"CTRBlocks", d.CTRBlocks},
            {"DACWords", d.DACWords},  {"PWMMaxChannels", d.PWMMaxChannels},
            {"MAPMaxOps", d.MAPMaxOps}};
}

ordered_json RowsJson(const std::vector<config::BitRowTexts>& rows) {
    ordered_json list = ordered_json::array();
    for (const auto& row : rows)
        list.push_back(
            {{"LeftEdit", row.left}, {"InvertCheck", row.invert}, {"RightEdit", row.right}});
    return list;
}

void AddIo(ordered_json& out, const char* page, const char* dacRangeName,
           const config::IoStructTexts& io) {
    const std::string p = page;
    out[p + "AdcEdits"] = io.adc;
    out[p + "DioConEdits"] = io.dioCon;
    out[p + "DioEdits"] = io.dio;
    ordered_json blocks = ordered_json::array();
    for (const auto& block : io.ctr) {
        ordered_json counters = ordered_json::array();
        for (const auto& c : block)
            counters.push_back(
                {{"ModeCombo", c.mode}, {"LoadCheck", c.load}, {"LoadEdit", c.loadValue}});
        blocks.push_back(counters);
    }
    out[p + "CtrRows"] = blocks;
    out[p + "DacEdits"] = io.dac;
    if (io.dacRange)
        out[dacRangeName] = *io.dacRange;
}

// Reads one file against one board, naming the field of the first fault.
class Reader {
public:
    Reader(const json& file, const config::PnpDescriptor& board) : file_(file), board_(board) {
        if (!file.is_object())
            throw RefusedFile("the file does not hold a JSON object");
        const json& layout = field(file, "descriptor");
        const ordered_json wanted = LayoutJson(board);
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

    std::string hex(const std::string& name, std::uint32_t max) {
        return hexIn(file_, name, "", max);
    }
    std::string decimal(const std::string& name, std::int64_t min, std::int64_t max) {
        return decimalIn(file_, name, "", min, max);
    }
    std::vector<config::BitRowTexts> rows(const std::string& name, std::size_t count,
                                          std::int64_t leftMax, std::int64_t rightMax) {
        const json& list = array(file_, name, count);
        std::vector<config::BitRowTexts> rows;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string at = name + "[" + std::to_string(i) + "].";
            const json& row = list[i];
            keysOnly(row, at, {"LeftEdit", "InvertCheck", "RightEdit"});
            rows.push_back({decimalIn(row, "LeftEdit", at, 0, leftMax),
                            boolean(row, "InvertCheck", at),
                            decimalIn(row, "RightEdit", at, 0, rightMax)});
        }
        return rows;
    }
    config::IoStructTexts io(const std::string& page, const std::string& dacRangeName) {
        config::IoStructTexts io;
        io.adc = hexList(page + "AdcEdits", board_.ADCBytes, 0xFF);
        io.dioCon = hexList(page + "DioConEdits", board_.DIOConBytes, 0xFF);
        io.dio = hexList(page + "DioEdits", board_.DIOBytes, 0xFF);
        const std::string ctrName = page + "CtrRows";
        const json& blocks = array(file_, ctrName, board_.CTRBlocks);
        for (std::size_t b = 0; b < board_.CTRBlocks; ++b) {
            const std::string blockAt = ctrName + "[" + std::to_string(b) + "]";
            if (!blocks[b].is_array() || blocks[b].size() != 3)
                throw RefusedFile(blockAt + " must hold the block's three counters");
            config::CounterBlockTexts& block = io.ctr.emplace_back();
            for (std::size_t j = 0; j < 3; ++j) {
                const std::string at = blockAt + "[" + std::to_string(j) + "].";
                const json& c = blocks[b][j];
                keysOnly(c, at, {"ModeCombo", "LoadCheck", "LoadEdit"});
                const json& mode = field(c, "ModeCombo", at);
                if (!mode.is_number_integer() || mode.get<std::int64_t>() < 0 ||
                    mode.get<std::int64_t>() > 7)
                    throw RefusedFile(at + "ModeCombo must be a counter mode from 0 to 7");
                block[j] = {mode.get<int>(), boolean(c, "LoadCheck", at),
                            hexIn(c, "LoadEdit", at, 0xFFFF)};
            }
        }
        io.dac = hexList(page + "DacEdits", board_.DACWords, 0xFFFF);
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
                  std::initializer_list<const char*> names) {
        if (!object.is_object())
            throw RefusedFile(at.substr(0, at.size() - 1) + " must be an object");
        for (const auto& [name, value] : object.items()) {
            bool known = false;
            for (const char* n : names)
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
                          std::int64_t min, std::int64_t max) {
        const std::string& value = text(object, name, at);
        std::int64_t number = 0;
        try {
            number = codec::DecimalFieldValue(value);
        } catch (const codec::ConversionError&) {
            throw RefusedFile(at + name + ": " + value + " is not a decimal number");
        }
        if (number < min || number > max)
            throw RefusedFile(at + name + ": " + value + " is out of range (" +
                              std::to_string(min) + " to " + std::to_string(max) + ")");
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
    std::set<std::string> read_;
};

} // namespace

ordered_json DefRecordJson(const config::PnpDescriptor& d, const config::DefEditorTexts& t) {
    ordered_json out;
    out["descriptor"] = LayoutJson(d);
    out["globalTickEdit"] = t.globalTick;
    out["wdgSecondsEdit"] = t.wdgSeconds;
    out["debTickEdit"] = t.debTick;
    out["debTimeEdit"] = t.debTime;
    out["latchEdit"] = t.latchTick;
    out["pwmTickEdit"] = t.pwmTick;
    out["PwmRows"] = RowsJson(t.pwm);
    out["pwmCountEdit"] = t.pwmCount;
    out["mapTickEdit"] = t.mapTick;
    out["MapRows"] = RowsJson(t.map);
    out["mapCountEdit"] = t.mapCount;
    AddIo(out, "Def", "def_DACSetEdit", t.defIo);
    AddIo(out, "Wdg", "wdg_DACSetEdit", t.wdgIo);
    return out;
}

ordered_json WdgImageJson(const config::PnpDescriptor& d, const config::DefEditorTexts& t) {
    ordered_json out;
    out["descriptor"] = LayoutJson(d);
    out["wdgSecondsEdit"] = t.wdgSeconds;
    AddIo(out, "Wdg", "wdg_DACSetEdit", t.wdgIo);
    return out;
}

config::DefEditorTexts DefTextsFromJson(const json& file, const config::PnpDescriptor& board) {
    Reader read(file, board);
    config::DefEditorTexts t;
    t.globalTick = read.hex("globalTickEdit", 0xFFFF);
    t.wdgSeconds = read.hex("wdgSecondsEdit", 0xFFFF);
    t.debTick = read.hex("debTickEdit", 0xFF);
    t.debTime = read.hex("debTimeEdit", 0xFF);
    t.latchTick = read.hex("latchEdit", 0xFF);
    t.pwmTick = read.decimal("pwmTickEdit", 0, 255);
    // Bit 7 of a PWM bit index and of a MAP destination is the invert flag.
    t.pwm = read.rows("PwmRows", board.PWMMaxChannels, 127, 255);
    t.pwmCount = read.decimal("pwmCountEdit", 0, 255);
    t.mapTick = read.decimal("mapTickEdit", 0, 255);
    t.map = read.rows("MapRows", board.MAPMaxOps, 255, 127);
    t.mapCount = read.decimal("mapCountEdit", 0, 255);
    t.defIo = read.io("Def", "def_DACSetEdit");
    t.wdgIo = read.io("Wdg", "wdg_DACSetEdit");
    read.finish();
    return t;
}

config::DefEditorTexts WdgTextsFromJson(const json& file, const config::PnpDescriptor& board) {
    Reader read(file, board);
    config::DefEditorTexts t;
    t.wdgSeconds = read.hex("wdgSecondsEdit", 0xFFFF);
    t.wdgIo = read.io("Wdg", "wdg_DACSetEdit");
    read.finish();
    return t;
}

} // namespace cli
