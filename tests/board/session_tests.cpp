/*
 * Pins down when a board session tells its subscribers of a change. Nine calls set, repeat,
 * invalidate and restore the detection and the descriptor; a callback copies the session's fields
 * at the moment it is called, and the copies are then compared, in order, with a table. The three
 * calls that leave the state as it was must add no row.
 */
#include "board/BoardSession.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// What each subscriber saw at each announcement.
struct Seen {
    std::uint32_t dio = 0, blocks = 0;
    std::int32_t valid = 0;
    std::uint8_t pwmChannels = 0;
};

} // namespace

TEST(BoardSessionTest, EveryChangeIsAnnouncedOnceAndARepeatIsNot) {
    board::BoardSession session;
    std::vector<Seen> seen;
    int second = 0;
    session.onChange([&] {
        seen.push_back({session.DIOByteCount, session.CounterBlockCount, session.PNPValid,
                        session.PNPStruct.PWMMaxChannels});
    });
    session.onChange([&] { ++second; });

    session.setDetection(4, 1);
    session.setDetection(4, 1); // the detection runs again and finds the same board
    config::PnpDescriptor descriptor{};
    descriptor.PWMMaxChannels = 8;
    session.setDescriptor(descriptor);
    session.setDescriptor(descriptor);
    session.invalidateDescriptor();
    session.invalidateDescriptor();
    session.setDescriptor(descriptor); // read again: valid again, though unchanged
    descriptor.PWMMaxChannels = 4;
    session.setDescriptor(descriptor);
    session.setDetection(12, 0);

    // Columns are DIO bytes, counter blocks, descriptor validity and PWM channels. The third row,
    // {4, 1, 0, 8}, shows that invalidating clears only the validity and keeps the old 8 channels.
    const std::vector<std::array<std::uint32_t, 4>> expected{
        {4, 1, 0, 0}, {4, 1, 1, 8}, {4, 1, 0, 8}, {4, 1, 1, 8}, {4, 1, 1, 4}, {12, 0, 1, 4}};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t n = 0; n < seen.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ((std::array<std::uint32_t, 4>{seen[n].dio, seen[n].blocks,
                                                static_cast<std::uint32_t>(seen[n].valid),
                                                seen[n].pwmChannels}),
                  expected[n]);
    }
    EXPECT_EQ(second, 6) << "every subscriber hears every change";
}
