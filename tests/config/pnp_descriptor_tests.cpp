/*
 * Checks how a reply becomes a descriptor when it holds more bytes than the descriptor uses, and
 * when it ends early.
 */
#include "config/PnpDescriptor.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PnpDescriptor, TakesBytesOneToThirteenOfTheReplyAndZeroForWhatIsMissing) {
    // Byte n holds 0x10 + n, so RevMinor from byte 1 is 0x11; bytes 14 to 19 are surplus.
    std::vector<std::uint8_t> reply(20);
    for (std::size_t n = 0; n < reply.size(); ++n)
        reply[n] = static_cast<std::uint8_t>(0x10 + n);
    const config::PnpDescriptor whole = config::PnpDescriptorFromReply(reply);
    EXPECT_EQ(whole.RevMinor, 0x11);
    EXPECT_EQ(whole.DIOBytes, 0x15);
    EXPECT_EQ(whole.MAPMaxDstIdx, 0x1D);

    // Six bytes: the length byte and RevMinor to DIOBytes.
    const std::vector<std::uint8_t> shortReply{5, 0x05, 0x02, 1, 2, 3};
    const config::PnpDescriptor part = config::PnpDescriptorFromReply(shortReply);
    EXPECT_EQ(part.RevMajor, 0x02);
    EXPECT_EQ(part.DIOBytes, 3);
    EXPECT_EQ(part.CTRBlocks, 0);
    EXPECT_EQ(part.MAPMaxDstIdx, 0);
}
