#pragma once
// How the benchmarks time a step: wall and CPU time over repeated runs, each run with the events
// (the repaints) its step posted. CPU time counts every thread of the process: on a machine
// shared with other work, a step's wall time can be many times what it needs.

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

namespace tessaran::bench {

inline double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

inline double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Spread {
    double median, min, max;  // wall time, ms
    double cpuMedian, cpuMax;
};

inline Spread timed(int runs, const std::function<void()>& step) {
    std::vector<double> ms;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuMilliseconds();
        step();
        QCoreApplication::processEvents();  // the repaints the step asked for
        cpu.push_back(cpuMilliseconds() - cpuStart);
        ms.push_back(msSince(start));
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    return {ms[ms.size() / 2], ms.front(), ms.back(), cpu[cpu.size() / 2], cpu.back()};
}

}  // namespace tessaran::bench
