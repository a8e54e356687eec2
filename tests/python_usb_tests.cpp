// The Python package over the real libusb, in a pytest process of its own, on boards emulated
// by umockdev: the process takes umockdev's preload library, our firmware models here answer.

#include "UsbEmulation.h"

#include "device/sim/FirmwareModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// CliProcess starts TREVALON_CLI; here that program is the Python the package is built for.
#define TREVALON_CLI TREVALON_PYTHON
#include "CliProcess.h"

namespace {

std::shared_ptr<device::sim::FirmwareModel> Board(std::uint16_t productId) {
    auto description = device::sim::FirmwareModel::DefaultDescription();
    description.productId = productId;
    return std::make_shared<device::sim::FirmwareModel>(description);
}

TEST(PythonUsbTest, TheFixturesBoardIsThePickedRealBoard) {
    usbtest::EmulatedUsb usb;
    if (!usb.available())
        GTEST_SKIP() << "umockdev's preload library is not active";
    usb.plug(Board(0x0ABC), 0xFFFF);
    usb.plug(Board(0x0DEF), 0xFFFF);

    const char* asan = std::getenv("ASAN_OPTIONS");
    CliProcess pytest({"-m", "pytest", "-p", "trevalon.pytest_plugin", "-p", "no:cacheprovider",
                       "-q", "-rs", "--trevalon-board", "usb:1", "--trevalon-vendor", "FFFF",
                       TREVALON_USB_TESTS},
                      {{"LD_PRELOAD", std::string("libumockdev-preload.so.0") + PYTHON_PRELOAD},
                       {"PYTHONPATH", TREVALON_PYTHON_PATH},
                       {"PYTHONDONTWRITEBYTECODE", "1"},
                       {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                            "verify_asan_link_order=0:detect_leaks=0"}});
    const int status = pytest.finish();
    EXPECT_EQ(status, 0) << pytest.out << pytest.err;
    EXPECT_NE(pytest.out.find("3 passed"), std::string::npos) << pytest.out;
}

} // namespace
