/*
 * Builds the report of one card detection in two steps: first the lines, chosen by how far the
 * detection got, then a single text made from them. A failed detection gives two error lines, a
 * board with an incompatible identity gives a warning, and a compatible board gives its counts.
 * Nothing is kept between calls.
 */
#include "DetectionReport.h"

#include "codec/NumberText.h"

namespace config {

using codec::ToHex;

std::vector<std::string> DetectionReportLines(const DetectionFacts& facts) {
    if (!facts.found())
        return {"Error: " + std::to_string(facts.result) + " on trying to use diOnly",
                "GetDevices returned " + ToHex(facts.mask, 8)};

    std::vector<std::string> lines{"[" + ToHex(facts.productId, 4) + "] " + facts.name + " [" +
                                   ToHex(facts.productWord, 4) + "]"};
    const auto& id = facts.identity;
    if (!facts.compatible()) {
        lines.push_back("incompatible firmware detected /@8000 = " + ToHex(id[0], 2) + " " +
                        ToHex(id[1], 2) + " " + ToHex(id[2], 2) + "/");
        lines.push_back(
            "do not use most of this program or you'll experience lockups and other errors.");
        return lines;
    }
    lines.push_back("Trevalon detected");
    std::string counts;
    // A zero count is left out: 2 blocks and 3 bytes give "02 Counter Blocks and 03 DIO Bytes", 3
    // bytes alone give "03 DIO Bytes".
    if (facts.counterBlockCount != 0) {
        counts = ToHex(facts.counterBlockCount, 2) + " Counter Blocks";
        if (facts.dioByteCount != 0)
            counts += " and ";
    }
    if (facts.dioByteCount != 0)
        counts += ToHex(facts.dioByteCount, 2) + " DIO Bytes";
    if (!counts.empty())
        lines.push_back(counts);
    return lines;
}

std::string DetectionReportText(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (n != 0)
            text += '\r';
        text += lines[n];
    }
    return text;
}

} // namespace config
