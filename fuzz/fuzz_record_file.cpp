// A file given to `def write` / `wdg write`: any bytes. What the reader takes must build the
// image the board's layout has; what it refuses it refuses with RefusedFile, nothing else.

#include "cli/DefJson.h"
#include "config/DefImages.h"
#include "config/DefLayout.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool holds) {
    if (!holds)
        std::abort();
}

// The simulated board's layout: every kind of field present.
config::PnpDescriptor Board() {
    config::PnpDescriptor d;
    d.ADCBytes = 2;
    d.DIOConBytes = 1;
    d.DIOBytes = 4;
    d.CTRBlocks = 1;
    d.DACWords = 2;
    d.PWMMaxChannels = 8;
    d.MAPMaxOps = 32;
    d.MAPMaxSrcIdx = 0x1F;
    d.MAPMaxDstIdx = 0x1F;
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nlohmann::json file = nlohmann::json::parse(data, data + size, nullptr, false);
    if (file.is_discarded())
        return 0;
    const config::PnpDescriptor board = Board();
    const config::DefLayout layout = config::DefLayoutOf(board);
    try {
        const config::DefEditorTexts texts = cli::DefTextsFromJson(file, board);
        Require(config::BuildDefImage(board, texts).size() == layout.size());
    } catch (const cli::RefusedFile&) {
    }
    try {
        const config::DefEditorTexts texts = cli::WdgTextsFromJson(file, board);
        Require(config::BuildWdgImage(board, texts.wdgSeconds, texts.wdgIo).size() ==
                layout.wdgImageSize());
    } catch (const cli::RefusedFile&) {
    }
    return 0;
}
