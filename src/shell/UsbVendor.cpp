/*
 * Parses the command line of the USB program and settles which vendor id it looks for. CLI11
 * checks and stores the options; the id then comes from the first source that has one. The
 * settings are read only when the command line gave no id, so a bad stored value causes no warning
 * while --vendor overrides it. The result carries either an exit code or the choices made, with a
 * note when no source had an id.
 */
#include "UsbVendor.h"

#include "ProgramOptions.h"

#include "config/UsbVendorId.h"
#include "tools/SettingsStore.h"

#include <CLI/CLI.hpp>

#include <array>

namespace shell {

namespace {

// Unreadable settings, a missing value and a malformed one all give nullopt, so the caller goes on
// to its next source; only the malformed value is reported here.
std::optional<std::uint16_t> StoredVendorId(const SettingsLocation& settings, std::ostream& error) {
    const std::array names{config::VendorIdValueName};
    const auto stored = tools::SettingsStore(settings).read(names);
    if (!stored)
        return std::nullopt;
    const config::SettingValue* value = config::FindSetting(*stored, config::VendorIdValueName);
    if (!value)
        return std::nullopt;
    const std::optional<std::uint16_t> id = config::VendorIdFromSetting(*value);
    if (!id)
        error << "trevalon-etest: the settings' VendorId is not a USB vendor id (hex, 1 to FFFF); "
                 "it is passed over.\n";
    return id;
}

} // namespace

UsbProgramOptions ParseUsbProgramOptions(int argc, const char* const* argv,
                                         std::optional<std::uint16_t> builtIn,
                                         const SettingsLocation& settings, std::ostream& out,
                                         std::ostream& error) {
    UsbProgramOptions choice;
    CLI::App app("The USB Trevalon engineering utility, on the boards attached by USB.",
                 "trevalon-etest");
    // A path that starts with "/" is a path, on Windows too.
    app.allow_windows_style_options(false);
    std::string vendorText;
    app.add_option("--vendor", vendorText,
                   "USB vendor id of the boards, in hex as lsusb shows it (1 to FFFF). Without "
                   "it, the value \"VendorId\" of the settings file " +
                       settings.path.toStdString() + " is used, else the id built in.")
        ->type_name("HEX")
        ->check([](const std::string& text) -> std::string {
            // CLI11 takes an empty string from a check as success and any other string as the
            // error text.
            return config::VendorIdFromText(text) ? ""
                                                  : "'" + text +
                                                        "' is not a USB vendor id: give it in "
                                                        "hex, 1 to FFFF";
        });

    AddTraceBoundOptions(app, AddTraceOption(app, choice.tracePath), choice.traceBounds);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        // CLI11 throws for --help as well. Its exit prints the help or the error and returns 0 for
        // help, so help ends with 0 and a real parse error with 2, whatever code CLI11 has for it.
        const int code = app.exit(failure, out, error);
        choice.exitCode = code == 0 ? 0 : 2;
        return choice;
    }

    if (!vendorText.empty())
        choice.vendorId = config::VendorIdFromText(vendorText);
    if (!choice.vendorId)
        choice.vendorId = StoredVendorId(settings, error);
    if (!choice.vendorId)
        choice.vendorId = builtIn;
    if (!choice.vendorId)
        choice.detectionNote = config::NoVendorIdLine();
    return choice;
}

} // namespace shell
