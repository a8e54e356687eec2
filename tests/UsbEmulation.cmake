# Boards emulated by umockdev for the real libusb stack (UsbEmulation.h), for the tests and the
# USB benchmark. A program linking it gets umockdev's preload library linked in directly
# rather than through LD_PRELOAD, which keeps AddressSanitizer's runtime first.
include_guard(GLOBAL)
pkg_check_modules(UMOCKDEV REQUIRED IMPORTED_TARGET umockdev-1.0)
add_library(trevalon_usb_emulation STATIC ${CMAKE_CURRENT_LIST_DIR}/UsbEmulation.cpp)
target_include_directories(trevalon_usb_emulation PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(trevalon_usb_emulation
  PUBLIC trevalon_sim PkgConfig::UMOCKDEV PkgConfig::LIBUSB
         "-Wl,--no-as-needed,-lumockdev-preload,--as-needed")
