/*
 * Decodes the logger's replies by fixed position, reading fields only once length and prefix have
 * passed.
 */
#include "acquire/Protocol.h"

#include <algorithm>

#include "platform/Text.h"

namespace tessaran::acquire {

namespace {
// Positions count from 1; the cast keeps bytes above 127 from turning negative where char is
// signed.
int code(std::string_view reply, std::size_t position) {
    return static_cast<unsigned char>(reply[position - 1]);
}
}  // namespace

Identification parseIdentification(std::string_view reply) {
    Identification id;
    if (reply.size() < kIdentificationLength || reply.substr(0, 7) != "Tessara") {
        return id;
    }
    id.chipCount = std::clamp(static_cast<int>(numericValue(reply.substr(7, 1))), 0, 9);
    // High byte first: bytes 1 and 44 give 256 * 1 + 44 = 300.
    id.splitPoint = 256 * code(reply, 11) + code(reply, 12);
    id.priceHigh = code(reply, 13);
    id.priceLow = code(reply, 14);
    id.result = id.chipCount == 0 ? Identified::NoChips : Identified::Ready;
    return id;
}

BlockCheck checkBlock(std::string_view reply) {
    // Tested first, since substr below would throw on a reply shorter than 256.
    if (reply.size() != kBlockReplyLength) {
        return BlockCheck::BadLength;
    }
    return reply.substr(kBlockReplyLength - 2) == "\r\n" ? BlockCheck::Whole : BlockCheck::BadEnd;
}

std::string portLabel(int comPort) {
    return comPort == 1 ? "h3F8 (COM1)" : "h278 (COM2)";
}

}  // namespace tessaran::acquire
