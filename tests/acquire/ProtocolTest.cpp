// The logger's replies as the download judges them: the identification and a block.

#include <gtest/gtest.h>

#include "acquire/Protocol.h"

namespace tessaran::acquire {
namespace {

TEST(Protocol, IdentificationReply) {
    using std::string_literals::operator""s;
    const struct {
        std::string reply;
        Identified result;
        int chips, split;
        long long price;
    } cases[] = {
        {"Tessara1M2\x12\x34\x01\x02"s, Identified::Ready, 1, 0x1234, 258},
        {"Tessara9xx\x00\x00\xFF\xFF"s, Identified::Ready, 9, 0, 65535},
        // No chips: the rest of the reply is still read.
        {"Tessara0M2\x12\x34\x01\x02"s, Identified::NoChips, 0, 0x1234, 258},
        {"TessaraXM2\x12\x34\x01\x02"s, Identified::NoChips, 0, 0x1234, 258},
        {"tessara1M2\x12\x34\x01\x02"s, Identified::NotReady, 0, 0, 0},
        // Only the seventh letter differs: all seven are compared.
        {"TessarA1M2\x12\x34\x01\x02"s, Identified::NotReady, 0, 0, 0},
        {"Tessare1M2\x12\x34\x01\x02"s, Identified::NotReady, 0, 0, 0},
        {"Acme meter 1.0"s, Identified::NotReady, 0, 0, 0},
        {"Tessara1M2\x12\x34\x01"s, Identified::NotReady, 0, 0, 0},  // 13 characters
        {""s, Identified::NotReady, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const Identification id = parseIdentification(c.reply);
        EXPECT_EQ(id.result, c.result);
        EXPECT_EQ(id.chipCount, c.chips);
        EXPECT_EQ(id.splitPoint, c.split);
        EXPECT_EQ(id.price(), c.price);
    }
}

TEST(Protocol, BlockReplyIsJudgedByLengthThenEnd) {
    std::string data(256, '\0');
    data[0] = '\r';
    data[1] = '\n';
    data[255] = '\r';  // data bytes of any value are fine
    EXPECT_EQ(checkBlock(data + "\r\n"), BlockCheck::Whole);
    EXPECT_EQ(checkBlock(data.substr(1) + "\r\n"), BlockCheck::BadLength);
    EXPECT_EQ(checkBlock(data + "x\r\n"), BlockCheck::BadLength);
    EXPECT_EQ(checkBlock(data + "\n\r"), BlockCheck::BadEnd);
    EXPECT_EQ(checkBlock(""), BlockCheck::BadLength);
    EXPECT_EQ(portLabel(1), "h3F8 (COM1)");
    EXPECT_EQ(portLabel(2), "h278 (COM2)");
    EXPECT_EQ(portLabel(0), "h278 (COM2)");
}

}  // namespace
}  // namespace tessaran::acquire
