#pragma once
// The simulated logger serving on a thread of its own, its terminal named by TESSARAN_COM1 unless
// the test hands the path to the control itself.

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <string>
#include <thread>

#include "LoggerSim.h"

namespace tessaran::testing {

class SimulatedLogger {
  public:
    explicit SimulatedLogger(loggersim::Options options, bool nameInEnvironment = true)
        : sim_(std::move(options)), named_(nameInEnvironment) {
        path_ = sim_.openPseudoTerminal();
        if (named_) {
            qputenv("TESSARAN_COM1", QByteArray::fromStdString(path_));
        }
        thread_ = std::thread([this] { sim_.serve(stop_); });
    }
    ~SimulatedLogger() {
        stop_ = true;
        thread_.join();
        if (named_) {
            qunsetenv("TESSARAN_COM1");
        }
    }
    SimulatedLogger(const SimulatedLogger&) = delete;
    SimulatedLogger& operator=(const SimulatedLogger&) = delete;

    const std::string& path() const { return path_; }
    int blocksServed() const { return sim_.blocksServed(); }
    int identificationsServed() const { return sim_.identificationsServed(); }

  private:
    loggersim::Simulator sim_;
    bool named_;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A generated one-chip logger whose ring buffer has wrapped.
inline loggersim::Options oneChip(unsigned seed = 7) {
    loggersim::Options options;
    loggersim::generate(options, 1, seed, 750);
    return options;
}

}  // namespace tessaran::testing
