// The transfer trace reader, fed any file: it gives lines or says what is wrong, and never
// crashes, hangs or reads outside a record.

#include "device/trace/CaptureFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    std::size_t lines = 0;
    device::trace::ReadCapture(file, "input", [&](const std::string& line) {
        // Each line stands for a submit record of its own: a record header and a usbmon header.
        if (line.empty() || 24 + 80 * ++lines > size)
            std::abort();
    });
    return 0;
}
