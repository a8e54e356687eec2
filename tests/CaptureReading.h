#pragma once

// What tshark reads in a capture file, and a scratch folder to write captures into.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// One record of a USB capture as tshark dissects it; fields it does not show stay empty.
struct TsharkRecord {
    std::string urbType, bRequest, wValue, wIndex, wLength, response, status, outData, bus, address,
        bmRequestType;
    // GET_DESCRIPTOR(STRING): the index and language asked, and the languages or text given.
    std::string descriptorIndex, languageId, languages, text;
};

// Every record of the capture, in file order. Empty when tshark could not read it.
inline std::vector<TsharkRecord> TsharkRecords(const std::filesystem::path& capture) {
    const std::string command =
        "tshark -r '" + capture.string() +
        "' -T fields -E separator='|' -e usb.urb_type -e usb.setup.bRequest -e usb.setup.wValue "
        "-e usb.setup.wIndex -e usb.setup.wLength -e usb.control.Response -e usb.urb_status "
        "-e usb.data_fragment -e usb.bus_id -e usb.device_address -e usb.bmRequestType "
        "-e usb.DescriptorIndex -e usb.LanguageId -e usb.wLANGID -e usb.bString 2>/dev/null";
    std::vector<TsharkRecord> records;
    std::FILE* output = ::popen(command.c_str(), "r");
    if (!output)
        return records;
    std::string text;
    std::array<char, 4096> chunk;
    for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), output)) > 0;)
        text.append(chunk.data(), got);
    ::pclose(output);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, '|');)
            fields.push_back(field);
        fields.resize(15);
        records.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5],
                           fields[6], fields[7], fields[8], fields[9], fields[10], fields[11],
                           fields[12], fields[13], fields[14]});
    }
    return records;
}

// A folder of the test's own under the temporary folder, removed with its contents.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "trace-test-XXXXXX").string();
        if (::mkdtemp(name.data()))
            path_ = name;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
