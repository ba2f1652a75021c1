#include "LoggerSim.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

namespace loggersim {

namespace {

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void sleepUntil(std::int64_t ns) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    t.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void makeRaw(int fd, int bitRate) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        fail("tcgetattr");
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    speed_t speed = B9600;
    switch (bitRate) {
        case 1200:
            speed = B1200;
            break;
        case 2400:
            speed = B2400;
            break;
        case 4800:
            speed = B4800;
            break;
        case 19200:
            speed = B19200;
            break;
        case 38400:
            speed = B38400;
            break;
        default:
            speed = B9600;
            break;
    }
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        fail("tcsetattr");
    }
}

void putWord(std::string& memory, std::size_t at, int value) {
    memory[at] = static_cast<char>(value & 0xFF);
    memory[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

void generate(Options& options, int chips, unsigned seed, int price) {
    chips = std::clamp(chips, 1, 9);
    const std::size_t capacity = kChipBytes * static_cast<std::size_t>(chips);
    const std::size_t slots = capacity / 8;  // one sample: flag, volts, amps C1, amps C2
    std::mt19937 random(seed);
    auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };

    // The logger has wrapped: it wrote more samples than it holds, and the write position,
    // where the oldest sample now stands, must be a 16-bit byte count.
    const std::size_t maxExtra = std::min<std::size_t>(slots - 1, 65528 / 8);
    const std::size_t extra = static_cast<std::size_t>(uniform(1, static_cast<int>(maxExtra)));
    const std::size_t total = slots + extra;

    std::string memory(capacity, '\0');
    std::size_t sessionLeft = 0;
    double volts = 240;
    int minuteOfDay = uniform(0, 1439);
    int heater = 0;  // minutes a big load stays on
    for (std::size_t s = 0; s < total; ++s) {
        int flag = 0;
        if (sessionLeft == 0) {
            sessionLeft = static_cast<std::size_t>(uniform(400, 3000));
            flag = 1;
            minuteOfDay = uniform(0, 1439);
        }
        --sessionLeft;
        minuteOfDay = (minuteOfDay + 1) % 1440;
        // Mains voltage wanders slowly between about 225 and 252 volts.
        volts = std::clamp(volts + uniform(-10, 10) / 10.0, 225.0, 252.0);
        // Channel 1: a base load that follows the day, with a kettle or heater now and then.
        const double day = std::sin((minuteOfDay - 360) * 3.14159265 / 720.0);
        int amps1 = 40 + static_cast<int>(60 * std::max(day, 0.0)) + uniform(0, 15);
        if (heater > 0) {
            --heater;
            amps1 += 1250;
        } else if (uniform(0, 300) == 0) {
            heater = uniform(3, 40);
        }
        // Channel 2: a fridge that cycles.
        const int amps2 = (minuteOfDay / 17) % 3 == 0 ? 90 + uniform(0, 10) : uniform(0, 3);
        const std::size_t at = (s % slots) * 8;
        putWord(memory, at, flag);
        putWord(memory, at + 2, static_cast<int>(std::lround(volts)));
        putWord(memory, at + 4, amps1);
        putWord(memory, at + 6, amps2);
    }
    options.memory = std::move(memory);
    options.chipDigit = static_cast<char>('0' + chips);
    options.splitPoint = static_cast<std::uint16_t>((total % slots) * 8);
    if (price >= 0) {
        options.price = static_cast<std::uint16_t>(price);
    }
}

std::string identificationReply(const Options& options) {
    std::string reply = "Tessara";
    reply += options.chipDigit;
    reply += "M2";
    reply += static_cast<char>(options.splitPoint >> 8);
    reply += static_cast<char>(options.splitPoint & 0xFF);
    reply += static_cast<char>(options.price >> 8);
    reply += static_cast<char>(options.price & 0xFF);
    return reply;
}

Simulator::Simulator(Options options) : options_(std::move(options)) {
    if (options_.memory.size() < kBlockBytes) {
        options_.memory.resize(kBlockBytes, '\xFF');
    }
}

Simulator::~Simulator() {
    hangUp();
}

std::string Simulator::openPseudoTerminal() {
    masterFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (masterFd_ < 0) {
        fail("posix_openpt");
    }
    if (grantpt(masterFd_) != 0 || unlockpt(masterFd_) != 0) {
        fail("grantpt");
    }
    const char* name = ptsname(masterFd_);
    if (name == nullptr) {
        fail("ptsname");
    }
    const std::string slave = name;
    // Raw before any byte passes: no echo, no line editing, every byte value as it is.
    makeRaw(masterFd_, options_.bitRate);
    if (options_.babble) {
        // Noise must never block the simulator when the terminal's buffer is full.
        ::fcntl(masterFd_, F_SETFL, ::fcntl(masterFd_, F_GETFL) | O_NONBLOCK);
    }
    slaveKeepFd_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveKeepFd_ < 0) {
        fail("open " + slave);
    }
    makeRaw(slaveKeepFd_, options_.bitRate);
    return slave;
}

void Simulator::openDevice(const std::string& path) {
    masterFd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (masterFd_ < 0) {
        fail("open " + path);
    }
    makeRaw(masterFd_, options_.bitRate);
}

void Simulator::hangUp() {
    if (masterFd_ >= 0) {
        ::close(masterFd_);
        masterFd_ = -1;
    }
    if (slaveKeepFd_ >= 0) {
        ::close(slaveKeepFd_);
        slaveKeepFd_ = -1;
    }
}

void Simulator::serve(const std::atomic<bool>& stop) {
    char requests[64];
    while (!stop.load() && masterFd_ >= 0) {
        pollfd p{masterFd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, options_.babble ? 1 : 20);
        if (options_.babble) {
            // Four bytes a millisecond, some four times the line rate: a line full of noise.
            // Dropped when nobody reads them.
            static const char noise[] = "#~!+";
            if (::write(masterFd_, noise, sizeof noise - 1) < 0) {
                // nobody reading: the noise is simply lost, as on a real line
            }
        }
        if (ready <= 0) {
            continue;
        }
        const std::int64_t arrival = nowNs();
        const ssize_t n = ::read(masterFd_, requests, sizeof requests);
        if (n <= 0) {
            // No program on the other side for the moment.
            if (n < 0 && errno != EIO && errno != EAGAIN && errno != EINTR) {
                return;
            }
            sleepUntil(nowNs() + 10'000'000);
            continue;
        }
        for (ssize_t i = 0; i < n && masterFd_ >= 0; ++i) {
            answer(requests[i], arrival);
        }
    }
}

void Simulator::answer(char request, std::int64_t arrivalNs) {
    if (options_.silent || options_.babble) {
        return;
    }
    // The request itself takes one character time on the wire before the logger sees it.
    const std::int64_t byteNs =
        options_.pace ? 10'000'000'000LL / std::max(options_.bitRate, 1) : 0;
    const std::int64_t start = arrivalNs + byteNs;
    switch (request) {
        case 'S':
            if (options_.answerStartAfterMs >= 0) {
                send("OK\r\n", arrivalNs + options_.answerStartAfterMs * 1'000'000LL);
            }
            break;
        case 'G':
            ++identificationsServed_;
            nextBlock_ = 0;
            blocksServed_ = 0;
            send(options_.identification.empty() ? identificationReply(options_)
                                                 : options_.identification,
                 start);
            break;
        case 'B': {
            const int number = blocksServed_.load() + 1;
            if (number == options_.dropAtBlock) {
                // Hang up on the request, never right after a reply: unread bytes would be lost.
                dropped_ = true;
                hangUp();
                return;
            }
            if (options_.muteFromBlock > 0 && number >= options_.muteFromBlock) {
                return;  // a logger that stops answering in the middle of a transfer
            }
            const std::size_t blocks = options_.memory.size() / kBlockBytes;
            std::string reply = options_.memory.substr(nextBlock_ * kBlockBytes, kBlockBytes);
            nextBlock_ = (nextBlock_ + 1) % blocks;
            if (number == options_.shortBlock) {
                reply.pop_back();
            }
            if (number == options_.longBlock) {
                reply += '\0';
            }
            reply += number == options_.badEndBlock ? "\n\r" : "\r\n";
            blocksServed_ = number;
            send(reply, start);
            break;
        }
        default:
            break;  // anything else gets no answer
    }
}

void Simulator::send(const std::string& bytes, std::int64_t startNs) {
    if (!options_.pace) {
        sleepUntil(startNs);  // at once but for a delayed answer
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(masterFd_, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) {
                    continue;
                }
                return;
            }
            done += static_cast<std::size_t>(n);
        }
        return;
    }
    // Each byte leaves when its last bit would have: against absolute deadlines, so that
    // the small lateness of each wake-up does not add up.
    const std::int64_t byteNs = 10'000'000'000LL / std::max(options_.bitRate, 1);
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        sleepUntil(startNs + static_cast<std::int64_t>(k + 1) * byteNs);
        while (::write(masterFd_, &bytes[k], 1) < 0) {
            if (errno != EINTR && errno != EAGAIN) {
                return;
            }
        }
    }
}

}  // namespace loggersim
