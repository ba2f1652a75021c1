#pragma once
// A simulated logger for the download benchmarks: a generated memory of `chips` chips served on
// a pseudo-terminal at the line rate from a thread of its own, and named by TESSARAN_COM1 as the
// program's port 1 while it lives.

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>

#include "LoggerSim.h"

namespace tessaran::bench {

class PacedLogger {
  public:
    explicit PacedLogger(int chips) : simulator_(pacedMemory(chips)) {
        qputenv("TESSARAN_COM1", QByteArray::fromStdString(simulator_.openPseudoTerminal()));
        server_ = std::thread([this] {
            // The simulated line's bytes leave at their microsecond, as a UART's do, not up to
            // the thread's timer slack (50 us) late.
            prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
            simulator_.serve(stop_);
        });
        serverClockKnown_ = pthread_getcpuclockid(server_.native_handle(), &serverClock_) == 0;
    }
    ~PacedLogger() {
        stop_ = true;
        server_.join();
    }
    PacedLogger(const PacedLogger&) = delete;
    PacedLogger& operator=(const PacedLogger&) = delete;

    // The CPU time the simulator's thread has used so far.
    double cpuSeconds() const {
        timespec used{};
        if (!serverClockKnown_ || clock_gettime(serverClock_, &used) != 0) {
            return 0;
        }
        return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
    }

  private:
    static loggersim::Options pacedMemory(int chips) {
        loggersim::Options options;
        loggersim::generate(options, chips, 11, 1500);
        options.pace = true;
        return options;
    }

    loggersim::Simulator simulator_;
    std::atomic<bool> stop_{false};
    std::thread server_;
    clockid_t serverClock_{};
    bool serverClockKnown_ = false;
};

// Runs `download` for each chip count of the command line (else for `defaults`); false when
// any run failed.
inline bool forEachChipCount(int argc, char** argv, std::vector<int> defaults,
                             const std::function<bool(int)>& download) {
    std::vector<int> chips;
    for (int i = 1; i < argc; ++i) {
        chips.push_back(std::atoi(argv[i]));
    }
    bool ok = true;
    for (const int count : chips.empty() ? defaults : chips) {
        ok = download(count) && ok;
    }
    return ok;
}

}  // namespace tessaran::bench
