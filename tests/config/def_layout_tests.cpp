/*
 * Checks the offsets that DefLayoutOf derives from a descriptor's counts, both within an I/O
 * record and across the image, where each part starts at the end of the one before.
 */
#include "config/DefLayout.h"

#include <gtest/gtest.h>

TEST(DefLayout, EmptyDescriptorGivesTheElevenScalarBytes) {
    const config::DefLayout layout = config::DefLayoutOf({});
    EXPECT_EQ(layout.pwmCount(), 8u);
    EXPECT_EQ(layout.mapTick(), 9u);
    EXPECT_EQ(layout.mapCount(), 10u);
    EXPECT_EQ(layout.size(), 11u);
    EXPECT_EQ(layout.io.size, 0u);
}

TEST(DefLayout, OffsetsFollowEveryCount) {
    config::PnpDescriptor pnp;
    pnp.ADCBytes = 2;
    pnp.DIOConBytes = 1;
    pnp.DIOBytes = 3;
    pnp.CTRBlocks = 1;
    pnp.DACWords = 2;
    pnp.PWMMaxChannels = 8;
    pnp.MAPMaxOps = 32;
    const config::DefLayout layout = config::DefLayoutOf(pnp);
    EXPECT_EQ(layout.io.dioCon, 2u);
    // A counter block takes twelve bytes and a dac word two: 6 + 12 = 18, then 18 + 4 = 22.
    EXPECT_EQ(layout.io.dio, 3u);
    EXPECT_EQ(layout.io.ctr, 6u);
    EXPECT_EQ(layout.io.dac, 18u);
    EXPECT_EQ(layout.io.dacRange, 22u);
    EXPECT_EQ(layout.io.size, 23u);
    // PWM entries start at 8 and take two bytes each: 8 + 2 * 7 = 22.
    EXPECT_EQ(layout.pwmEntry(7), 22u);
    EXPECT_EQ(layout.pwmCount(), 24u);
    EXPECT_EQ(layout.mapEntry(0), 26u);
    EXPECT_EQ(layout.mapCount(), 90u);
    // The two I/O records come last, 23 bytes each: 91, 114 and the end at 137.
    EXPECT_EQ(layout.defIo(), 91u);
    EXPECT_EQ(layout.wdgIo(), 114u);
    EXPECT_EQ(layout.size(), 137u);
}

TEST(DefLayout, TheRecordLengthOfEightPwmThirtyTwoMapAndSixteenDioBytes) {
    config::PnpDescriptor pnp;
    pnp.PWMMaxChannels = 8;
    pnp.MAPMaxOps = 32;
    pnp.DIOConBytes = 4;
    pnp.DIOBytes = 12;
    // The record's header of two bytes and the image: 0x7D bytes parsed in all.
    EXPECT_EQ(config::DefLayout::RecordHeader + config::DefLayoutOf(pnp).size(), 0x7Du);
}
