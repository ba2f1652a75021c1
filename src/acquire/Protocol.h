#pragma once
// The logger's replies: the identification after "G" and the memory blocks after "B".

#include <string>
#include <string_view>

namespace tessaran::acquire {

inline constexpr std::size_t kIdentificationLength = 14;
inline constexpr std::size_t kBlockReplyLength = 258;  // 256 data bytes, CR, LF
inline constexpr std::size_t kBlockDataLength = 256;
inline constexpr int kBlocksPerChip = 128;

enum class Identified {
    NotReady,  // no reply, a short one, or another device's
    NoChips,   // the logger reports no memory chips (a "0" or no digit at all)
    Ready,
};

struct Identification {
    Identified result = Identified::NotReady;
    int chipCount = 0;   // 0 to 9
    int splitPoint = 0;  // byte count at which the ring buffer wraps
    int priceHigh = 0;
    int priceLow = 0;
    long long price() const { return 256LL * priceHigh + priceLow; }
};

// Reads the identification reply: "Tessara" (exactly, letter case included), the chip count
// as a digit, two characters not used, the split point and the price as high and low bytes.
// A reply too short to hold all of them is not taken as the logger's.
Identification parseIdentification(std::string_view reply);

enum class BlockCheck { Whole, BadLength, BadEnd };

// Only the length of a block reply and its last two characters are examined.
BlockCheck checkBlock(std::string_view reply);

// "h3F8 (COM1)" for port 1, "h278 (COM2)" for anything else.
std::string portLabel(int comPort);

}  // namespace tessaran::acquire
