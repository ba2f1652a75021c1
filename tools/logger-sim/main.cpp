// logger-sim: a Tessaran Mk2 logger on a pseudo-terminal, for trying downloads without one.
// Prints the path of the terminal's slave side on the first line of its output, then answers
// until it is stopped (Ctrl+C) or, with a dropped line, until the line drops.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "LoggerSim.h"

namespace {

// Simulator::serve tests this between rounds of polling, at most 20 ms apart when idle. Requests
// already read are answered first, so a stop during a paced block waits for its end: 258 bytes at
// 9600 bit/s take about 269 ms.
std::atomic<bool> stopRequested{false};

// Only sets the flag, as little else is allowed in a signal handler. main then leaves serve
// normally and the simulator's destructor closes the line.
void onSignal(int) {
    stopRequested = true;
}

void usage() {
    std::cerr <<
        R"(usage: logger-sim [options]
  --chips N            memory chips, 1 to 9 (default 1)
  --seed N             seed of the generated memory (default 1)
  --price N            price of a kWh in hundredths of the minor unit (default 1234)
  --split N            split point (default: where the generated ring buffer wrapped)
  --image FILE         memory image read from FILE instead of a generated one
                       (padded with FF bytes to whole chips)
  --pace               send at the line rate of 9600 bit/s 8N1
  --bit-rate N         pace at N bit/s instead (300 to 1000000)
  --device PATH        answer on a serial device instead of a new pseudo-terminal
  --answer-s MS        answer "S" with "OK" CR LF after MS milliseconds (as some loggers do)
faults:
  --silent             answer nothing
  --identification T   send T as the identification reply
  --chip-char C        report C as the chip count ("0", a letter, ...)
  --no-chips           report no memory chips (the same as --chip-char 0)
  --short-block N      block N lacks a byte (257 bytes)
  --long-block N       block N has a byte too many (259 bytes)
  --bad-end N          block N does not end in CR LF
  --drop-at N          drop the line when block N is asked for
  --mute-from N        stop answering from block N on, the line staying up
  --babble             send noise all the time and answer nothing
)";
}

// A whole number from 0 to `most`; anything else ends the simulator with a message.
int number(const char* text, long most = 1'000'000) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Refuses text without digits, trailing characters as in "12x", and negatives, which keeps -1
    // free to mean "not given" in main. A number too big for long comes back as LONG_MAX and fails
    // the upper limit.
    if (end == text || *end != '\0' || value < 0 || value > most) {
        std::cerr << "logger-sim: not a number from 0 to " << most << ": " << text << '\n';
        std::exit(2);
    }
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
    loggersim::Options options;
    int chips = 1;
    unsigned seed = 1;
    int price = 1234;
    // -1 marks an option that was not given, because 0 is a valid split point.
    int split = -1;
    int chipChar = -1;
    std::string image;
    std::string device;
    bool haveImage = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i on to it, so the loop does not read it again as an
        // option. Whatever follows is taken, even if it starts with dashes.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "logger-sim: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--chips") {
            chips = number(value());
        } else if (arg == "--seed") {
            seed = static_cast<unsigned>(number(value()));
        } else if (arg == "--price") {
            price = number(value(), 65535);
        } else if (arg == "--split") {
            split = number(value(), 65535);  // the logger holds it in 16 bits
        } else if (arg == "--image") {
            std::ifstream in(value(), std::ios::binary);
            if (!in) {
                // value() has already advanced i, so argv[i] is the file name here.
                std::cerr << "logger-sim: cannot read " << argv[i] << '\n';
                return 1;
            }
            image.assign(std::istreambuf_iterator<char>(in), {});
            haveImage = true;
        } else if (arg == "--pace") {
            options.pace = true;
        } else if (arg == "--bit-rate") {
            // A lower rate is raised to 300 rather than refused.
            options.bitRate = std::max(number(value()), 300);
        } else if (arg == "--answer-s") {
            options.answerStartAfterMs = number(value(), 60'000);
        } else if (arg == "--device") {
            device = value();
        } else if (arg == "--silent") {
            options.silent = true;
        } else if (arg == "--identification") {
            options.identification = value();
        } else if (arg == "--chip-char") {
            chipChar = value()[0];
        } else if (arg == "--no-chips") {
            chipChar = '0';
        } else if (arg == "--short-block") {
            // Blocks count from 1 in each download, so 0 hits none, the same as leaving the option
            // out. One chip holds 32768 / 256 = 128 blocks; a higher number is reached only if the
            // program keeps asking past the end, where the blocks start over.
            options.shortBlock = number(value());
        } else if (arg == "--long-block") {
            options.longBlock = number(value());
        } else if (arg == "--bad-end") {
            options.badEndBlock = number(value());
        } else if (arg == "--babble") {
            options.babble = true;
        } else if (arg == "--drop-at") {
            options.dropAtBlock = number(value());
        } else if (arg == "--mute-from") {
            options.muteFromBlock = number(value());
        } else {
            // An unknown option ends here as well, but with status 2, while asking for help gives
            // 0.
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    if (haveImage) {
        // Rounds up to whole chips: 40000 bytes need two, so the image grows to 65536. An empty
        // file still gives one chip, and --chips can ask for more than the image needs. Nine is
        // the ceiling because the count is reported as a single digit; a longer image is cut
        // there.
        const std::size_t wanted = std::max<std::size_t>(
            1, (image.size() + loggersim::kChipBytes - 1) / loggersim::kChipBytes);
        const std::size_t count = std::min<std::size_t>(
            9, std::max<std::size_t>(static_cast<std::size_t>(chips), wanted));
        image.resize(count * loggersim::kChipBytes, '\xFF');
        options.memory = image;
        options.chipDigit = static_cast<char>('0' + count);
        options.price = static_cast<std::uint16_t>(price);
    } else {
        loggersim::generate(options, chips, seed, price);
    }
    // The overrides must come after the memory is set up, because generate writes both the split
    // point and the chip digit and would undo them. An image without --split keeps split point 0.
    if (split >= 0) {
        options.splitPoint = static_cast<std::uint16_t>(split);
    }
    // Changes only what is reported; the memory keeps its real size, so the two can be made to
    // disagree.
    if (chipChar >= 0) {
        options.chipDigit = static_cast<char>(chipChar);
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // With SIGPIPE ignored, writing to a pipe whose reader has gone fails with an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // The simulator takes its own copy, so options can still be read for the messages below.
        // Its destructor closes the line on leaving this block, also after an exception.
        loggersim::Simulator simulator(options);
        if (device.empty()) {
            // The flush matters: serve blocks from here on, and a script reading the path through
            // a pipe would otherwise wait for a line still in the buffer. Everything else goes to
            // standard error, so the path stays alone on standard output.
            std::cout << simulator.openPseudoTerminal() << std::endl;
        } else {
            simulator.openDevice(device);
            std::cout << device << std::endl;
        }
        std::cerr << "logger-sim: " << options.memory.size() / loggersim::kChipBytes
                  << " chip(s), split point " << options.splitPoint << ", price " << options.price
                  << (options.pace ? ", paced at " + std::to_string(options.bitRate) + " bit/s"
                                   : "")
                  << '\n';
        simulator.serve(stopRequested);
        // serve also returns after a stop signal or a read error, so the flag tells a requested
        // drop apart. A drop is a normal end, with status 0.
        if (simulator.dropped()) {
            std::cerr << "logger-sim: line dropped at block " << options.dropAtBlock << '\n';
        }
    } catch (const std::exception& e) {
        std::cerr << "logger-sim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
