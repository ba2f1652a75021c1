#pragma once
// A simulated Tessaran Mk2 logger: answers "S", "G" and "B" on a pseudo-terminal (or a given
// serial device) from a memory image, optionally paced at the line rate, with faults on
// request. Plain C++ and POSIX, so that it runs without the program's toolkit.

#include <atomic>
#include <cstdint>
#include <string>

namespace loggersim {

inline constexpr std::size_t kChipBytes = 32768;
inline constexpr std::size_t kBlockBytes = 256;

struct Options {
    // The logger's memory: 32,768 bytes a chip. The identification reports `chipDigit`.
    std::string memory;
    char chipDigit = '1';
    std::uint16_t splitPoint = 0;
    std::uint16_t price = 0;

    // Pacing: each byte takes its 10 bit times at `bitRate` on the wire, in both directions.
    bool pace = false;
    int bitRate = 9600;

    // Answers "S" with "OK" CR LF this many milliseconds after it arrives; negative: no answer.
    int answerStartAfterMs = -1;

    // Faults. Block numbers count from 1 within one download (a "G" starts a download again).
    bool silent = false;         // answers nothing at all
    std::string identification;  // replaces the whole identification reply when not empty
    int shortBlock = 0;          // this block lacks its last data byte (257 bytes)
    int longBlock = 0;           // this block has one byte too many (259 bytes)
    int badEndBlock = 0;         // this block ends in something other than CR LF
    int dropAtBlock = 0;         // the line drops when this block is asked for
    int muteFromBlock = 0;       // from this block on, requests get no answer; the line stays up
    bool babble = false;         // sends noise all the time, and answers nothing
};

// A generated memory: `chips` chips filled as a logger's ring buffer that has wrapped, with
// several recording sessions of plausible volts and currents. Sets memory, chipDigit and
// splitPoint of `options` (the split point is the next write position: there the older half
// starts), and the price when `price` is not negative.
void generate(Options& options, int chips, unsigned seed, int price = 1234);

// The identification reply for `options`: "Tessara", the chip digit, two more characters,
// the split point and the price, each as high byte then low byte.
std::string identificationReply(const Options& options);

class Simulator {
  public:
    explicit Simulator(Options options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens a pseudo-terminal in raw mode and returns the path of its slave side, which the
    // program opens as its serial port. Throws std::runtime_error on failure.
    std::string openPseudoTerminal();
    // Opens a real serial device at the bit rate, 8N1, raw. Throws std::runtime_error.
    void openDevice(const std::string& path);

    // Answers requests until `stop` becomes true or the line has been dropped.
    void serve(const std::atomic<bool>& stop);

    // What the simulator has seen: requests of each kind in the current download.
    int blocksServed() const { return blocksServed_.load(); }
    // "G" requests seen since the simulator started: one per download begun.
    int identificationsServed() const { return identificationsServed_.load(); }
    bool dropped() const { return dropped_.load(); }

  private:
    void answer(char request, std::int64_t arrivalNs);
    void send(const std::string& bytes, std::int64_t startNs);
    void hangUp();

    Options options_;
    int masterFd_ = -1;
    int slaveKeepFd_ = -1;  // keeps the pseudo-terminal up while the program has it closed
    std::atomic<int> blocksServed_{0};
    std::atomic<int> identificationsServed_{0};
    std::atomic<bool> dropped_{false};
    std::size_t nextBlock_ = 0;
};

}  // namespace loggersim
