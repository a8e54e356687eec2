#include "Commands.h"
#include "Errors.h"

#include "board/BoardOperations.h"
#include "config/GenericRequest.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

struct RequestOptions {
    std::vector<std::string> inArgs, outArgs;
    std::string outBytes;
};

config::RequestFields Fields(const std::string& request, const std::string& value,
                             const std::string& index) {
    return {static_cast<std::uint8_t>(Number(request, "REQ", 0, 0xFF)),
            static_cast<std::uint16_t>(Number(value, "VALUE", 0, 0xFFFF)),
            static_cast<std::uint16_t>(Number(index, "INDEX", 0, 0xFFFF))};
}

int run_request_in(Run& run, const std::vector<std::string>& a) {
    const config::RequestFields fields = Fields(a[0], a[1], a[2]);
    const auto length = static_cast<std::uint16_t>(Number(a[3], "LENGTH", 0, 0xFFFF));
    const board::ReceivedBytes reply = board::VendorRead(run.library(), fields, length);
    Check(reply.code);
    const config::ReadReplyTexts texts = config::ReadReplyTextsOf(reply.bytes);
    run.print({{"request", fields.request},
               {"value", fields.value},
               {"index", fields.index},
               {"length", length},
               {"received", reply.bytes.size()},
               {"bytes", texts.data}},
              texts.data + "\n" + texts.length + "\n");
    return ExitSuccess;
}

int run_request_out(Run& run, const std::vector<std::string>& a, const std::string& bytesText) {
    const config::RequestFields fields = Fields(a[0], a[1], a[2]);
    const std::vector<std::uint8_t> data = ByteList(bytesText, "BYTES");
    Check(board::VendorWrite(run.library(), fields, data));
    run.print({{"request", fields.request},
               {"value", fields.value},
               {"index", fields.index},
               {"sent", data.size()}},
              "");
    return ExitSuccess;
}

} // namespace

void setup_request(CLI::App& app, Run& run) {
    auto options = std::make_shared<RequestOptions>();
    auto* request = app.add_subcommand("request", "Any vendor request")->require_subcommand(1);
    request->footer("Example: trevalon-cli --sim request in 0xA2 0x1E00 0x1E00 4");
    auto* in = request->add_subcommand("in", "A vendor read: prints the reply bytes in hex and "
                                             "how many arrived");
    AddPositionals(in, options->inArgs,
                   {{"REQ", "The request, 0 to 0xFF"},
                    {"VALUE", "wValue, 0 to 0xFFFF"},
                    {"INDEX", "wIndex, 0 to 0xFFFF"},
                    {"LENGTH", "How many bytes to ask for"}});
    in->footer("Example: trevalon-cli --sim request in 0x3F 0 0 14");
    run.runs(in, [&run, options] { return run_request_in(run, options->inArgs); });
    auto* out = request->add_subcommand("out", "A vendor write");
    AddPositionals(out, options->outArgs,
                   {{"REQ", "The request, 0 to 0xFF"},
                    {"VALUE", "wValue, 0 to 0xFFFF"},
                    {"INDEX", "wIndex, 0 to 0xFFFF"}});
    out->add_option("BYTES", options->outBytes,
                    "The data: hex bytes, 00 to FF each, apart by blanks or commas")
        ->type_name("HEX...");
    out->footer("Example: trevalon-cli --sim request out 0xA2 0x10 0x10 \"3C\"");
    run.runs(out,
             [&run, options] { return run_request_out(run, options->outArgs, options->outBytes); });
}

} // namespace cli
