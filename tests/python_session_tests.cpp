// The Python package's session, below the bindings.

#include "BoardSession.h"

#include <gtest/gtest.h>

// The descriptor a session keeps for the board's limits holds while the bus keeps its boards
// and is dropped when one comes or goes, so that a board put in another's place is checked
// against its own limits.
TEST(PythonSessionTest, AKeptDescriptorIsDroppedWhenABoardComesOrGoes) {
    python::BoardChoice simulated;
    simulated.simulated = true;
    python::BoardSession session(simulated);
    config::PnpDescriptor narrow{};
    narrow.DIOBytes = 1;
    const auto kept = [&] {
        return session.call([&](device::DeviceLibrary&) { return session.keptDescriptor(); });
    };
    const auto keep = [&] {
        session.call([&](device::DeviceLibrary&) { session.keepDescriptor(narrow); });
    };
    EXPECT_EQ(kept(), nullptr);
    keep();
    ASSERT_NE(kept(), nullptr);
    EXPECT_EQ(*kept(), narrow);

    const auto second = session.simulatedBus()->plug();
    EXPECT_EQ(kept(), nullptr) << "a board came";
    keep();
    ASSERT_NE(kept(), nullptr);
    session.simulatedBus()->unplug(second);
    EXPECT_EQ(kept(), nullptr) << "a board went";
}
