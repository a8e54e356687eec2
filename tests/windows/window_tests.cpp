// The window on the simulated board under Windows' own platform: detection, "Read PNP+DEF",
// and the settings kept in the registry from one start to the next.
#include "EventualChecks.h"
#include "WindowFixture.h"

#include "tools/Fonts.h"
#include "tools/Memo.h"
#include "tools/ProgramStyle.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <windows.h>

namespace {

// A key of the test's own under HKEY_LOCAL_MACHINE, removed afterwards.
const std::wstring testKey =
    L"Software\\TrevalonWindowTests\\" + std::to_wstring(::GetCurrentProcessId());

// Runs the main form against a simulated bus, with its settings under a registry key of this
// process. Message boxes are recorded, so a test can assert that no error was shown.
class RegistryWindowTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too. The forms are locals of the test body, so they are gone
    // before the key is deleted.
    ~RegistryWindowTest() override { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, testKey.c_str()); }

    std::unique_ptr<shell::TMainForm> startedWindow() {
        auto form = std::make_unique<shell::TMainForm>(
            library,
            shell::SettingsLocation{QStringLiteral("HKEY_LOCAL_MACHINE\\") +
                                    QString::fromStdWString(testKey) + "\\"},
            boxes);
        form->show();
        form->FormCreate(form.get());
        return form;
    }
    // The registry's value under the test's key, as text; empty when there is none.
    static std::wstring storedText(const wchar_t* name) {
        // Tries the value as a string, then as a DWORD: 0xA2 stored as a number comes back as
        // "162". Text too long for the buffer also ends up empty.
        wchar_t text[256] = L"";
        DWORD size = sizeof text;
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, testKey.c_str(), name, RRF_RT_REG_SZ, nullptr, text,
                           &size) == ERROR_SUCCESS)
            return text;
        DWORD number = 0;
        // Set again because the first call overwrites size with the byte count it found.
        size = sizeof number;
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, testKey.c_str(), name, RRF_RT_REG_DWORD, nullptr,
                           &number, &size) == ERROR_SUCCESS)
            return std::to_wstring(number);
        return {};
    }

    // Declared before the library, which is built on it and must be destroyed first.
    device::sim::SimulatedBus bus;
    device::TransportDeviceLibrary library{bus};
    RecordingMessageBoxes boxes;
};

TEST_F(RegistryWindowTest, DetectsReadsPnpAndKeepsTheRequestFieldInTheRegistry) {
    // Plugged in before the form starts, so that detection finds the board at startup.
    bus.plug();
    {
        auto form = startedWindow();
        ASSERT_EVENTUALLY_EQ(tools::memoLines(form->pnpMemo).size(), 3, 3000);
        EXPECT_EQ(tools::memoLines(form->pnpMemo).at(1), "Trevalon detected");

        form->deviceConfigPanel->ReadPNP->click();
        // Checked without waiting: the read has to be finished when click() returns.
        EXPECT_EQ(form->PNPValid, 1);
        EXPECT_EQ(form->featurePanel->globalTickEdit->text(), "FB4F");
        EXPECT_EQ(form->featurePanel->pwmTickEdit->text(), "200");
        EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join("; ").toStdString();

        form->genericRequestPanel->ReqEdit->setText("A2");
        EXPECT_TRUE(storedText(L"Request").empty()) << "nothing is stored before the close";
        form->close();
    }
    // Read after the first form is destroyed. Either form is accepted, text "A2" or the number
    // 162, as 0xA2 = 162.
    const std::wstring stored = storedText(L"Request");
    EXPECT_TRUE(stored == L"A2" || stored == L"162")
        << QString::fromStdWString(stored).toStdString();

    // A new form on the same key must show the field in hex again, however it was stored.
    auto second = startedWindow();
    EXPECT_EQ(second->genericRequestPanel->ReqEdit->text(), "A2");
    second->close();
}

// The labels' font draws every letter, the one-pixel stem of a capital I too.
TEST(WindowFontTest, ACapitalIIsDrawnInTheWindowsFont) {
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.setFont(tools::windowFont());
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, "I");
    }
    int dark = 0;
    // Counts pixels darker than mid-grey, so a stem that is missing or only faintly smoothed
    // scores near 0 and fails.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GE(dark, 5) << "the stem of an I at 11 px is about eight pixels";
}

} // namespace

int main(int argc, char** argv) {
    // Must exist before the style, widgets and fonts are used, and outlive the tests.
    QApplication application(argc, argv);
    QApplication::setStyle(tools::MakeProgramStyle());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
