#include "BuildVendorId.h"

namespace device::usb {

// The one file built with the setting, so that every program agrees on it.
#ifdef TREVALON_USB_VENDOR_ID
const std::optional<std::uint16_t> BuildVendorId = TREVALON_USB_VENDOR_ID;
#else
const std::optional<std::uint16_t> BuildVendorId;
#endif

} // namespace device::usb
