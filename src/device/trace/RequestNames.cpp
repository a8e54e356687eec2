/*
 * Gives control transfers their readable names from one fixed table. A lookup takes the direction
 * and the setup packet and returns the name of the first row that fits, so the order of the rows
 * is part of the result. The table is constant and the names are string literals, so the views
 * handed out stay valid and lookups need no lock.
 */
#include "RequestNames.h"

#include "device/VendorRequests.h"

#include <algorithm>

namespace device::trace {

namespace {

using namespace device::vendor;
constexpr RequestKind kVendor = RequestKind::Vendor;
constexpr bool kIn = true, kOut = false;
constexpr std::uint8_t kGetDescriptor = 6;

// Rows with an index must stand before the row of the same request and direction without one,
// since the latter fits every index. An outgoing DefRequest with DefImageIndex is def_image_write,
// and one with an index no row lists falls through to def_write; were def_write first, it would
// hide them all.
constexpr RequestName kNames[] = {
    {RequestKind::Standard, kGetDescriptor, kIn, {}, "get_descriptor"},
    {kVendor, EepromRequest, kIn, {}, "eeprom_read"},
    {kVendor, EepromRequest, kOut, {}, "eeprom_write"},
    {kVendor, IdentityRequest, kIn, {}, "firmware_identity"},
    {kVendor, PnpRequest, kIn, {}, "pnp_descriptor_read"},
    {kVendor, DefRequest, kIn, {}, "def_record_read"},
    {kVendor, DefRequest, kOut, DefImageIndex, "def_image_write"},
    {kVendor, DefRequest, kOut, WdgImageIndex, "wdg_image_write"},
    {kVendor, DefRequest, kOut, CommitSetupIndex, "commit_setup"},
    {kVendor, DefRequest, kOut, RestoreFactoryIndex, "restore_factory_defaults"},
    {kVendor, DefRequest, kOut, DebConfigIndex, "deb_config"},
    {kVendor, DefRequest, kOut, LatchConfigIndex, "latch_config"},
    {kVendor, DefRequest, kOut, PwmConfigIndex, "pwm_config"},
    {kVendor, DefRequest, kOut, PwmTickIndex, "pwm_tick"},
    {kVendor, DefRequest, kOut, MapConfigIndex, "map_config"},
    {kVendor, DefRequest, kOut, MapTickIndex, "map_tick"},
    {kVendor, DefRequest, kOut, GlobalTickIndex, "global_tick"},
    {kVendor, DefRequest, kOut, {}, "def_write"},
    {kVendor, DioRequest, kIn, {}, "dio_read"},
    {kVendor, DioRequest, kOut, {}, "dio_write"},
    {kVendor, DioConfigRequest, kIn, {}, "dio_config_read"},
    {kVendor, DioConfigRequest, kOut, {}, "dio_config_write"},
    {kVendor, LatchedInputsRequest, kIn, {}, "latched_read"},
    {kVendor, DebouncedInputsRequest, kIn, {}, "debounced_read"},
    {kVendor, WatchdogRequest, kIn, {}, "watchdog_read"},
    {kVendor, WatchdogRequest, kOut, {}, "watchdog_write"},
    {kVendor, CounterReadAllRequest, kIn, {}, "counter_read_all"},
    {kVendor, CounterModeLoadRequest, kOut, {}, "counter_mode_load"},
    {kVendor, CounterModeRequest, kOut, {}, "counter_mode"},
    {kVendor, CounterOutputFrequencyRequest, kOut, {}, "counter_output_frequency_set"},
    {kVendor, CounterOutputFrequencyRequest, kIn, {}, "counter_output_frequency_read"},
};

} // namespace

std::span<const RequestName> RequestNames() {
    return kNames;
}

// Kind and direction count as well as the number: a DioRequest is dio_read or dio_write depending
// on in alone.
std::string_view RequestNameOf(bool in, const ControlSetup& setup) {
    const auto row = std::find_if(std::begin(kNames), std::end(kNames), [&](const RequestName& n) {
        return n.kind == setup.kind && n.request == setup.request && n.in == in &&
               (!n.index || *n.index == setup.index);
    });
    return row != std::end(kNames) ? row->name : std::string_view{};
}

} // namespace device::trace
