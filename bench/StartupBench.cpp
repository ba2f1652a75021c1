// Times the program's start to its first mapped window against a Qt Widgets hello-world of the
// same size, in turns in one run: the wall time from the start of the process to the X server's
// MapNotify of its window (the bench blocks on the X connection, it never polls), and the CPU
// time the process has used by then (it is killed at once and its usage read as it is reaped).
// Run it under an X server of its own, pinned to one processor, for example:
//
//   xvfb-run -a taskset -c 3 build/bench/startup_bench [pairs]     (default 20 pairs)
//   xvfb-run -a taskset -c 3 build/bench/startup_bench PAIRS text-box
//                 the same against a hello-world that also holds a one-line text box, which
//                 loads the font configuration and a font before its window is on the screen
//
// Each program starts in a working folder of its own that has seen one start already, so both
// start as a user's second start does. The hello-world takes the size of the program's window.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Start {
    double wallMs = 0;
    double cpuMs = 0;
    int width = 0;
    int height = 0;
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "startup_bench: %s\n", what);
    std::exit(1);
}

double milliseconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Starts `argv`, waits for the first top-level window any client maps (the bench's server has
// no other client and no window manager), then kills and reaps the process.
Start timeStart(xcb_connection_t* x, const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        fail("cannot fork");
    }
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execv(args[0], args.data());
        std::perror(args[0]);
        _exit(127);
    }
    Start start;
    for (;;) {
        xcb_generic_event_t* event = xcb_wait_for_event(x);
        if (event == nullptr) {
            fail("the X connection closed");
        }
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                            !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
        xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
        std::free(event);
        if (!mapped) {
            continue;
        }
        start.wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                .count();
        // The size is asked while the window still exists; the process is idle meanwhile.
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
        kill(child, SIGKILL);
        if (geometry != nullptr) {
            start.width = geometry->width;
            start.height = geometry->height;
            std::free(geometry);
        }
        break;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        fail("cannot reap the program");
    }
    if (WIFEXITED(status)) {
        fail("the program ended before it mapped a window");
    }
    start.cpuMs = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    return start;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string freshFolder() {
    char name[] = "/tmp/startup-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        fail("cannot make a working folder");
    }
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 20;
    if (pairs < 1) {
        fail("usage: startup_bench [pairs [text-box]]");
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) != 0) {
        fail("no X display (run it under xvfb-run)");
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    const std::string folder = freshFolder();
    const std::vector<std::string> program = {TESSARAN_PROGRAM, "--working-folder", folder};
    // The first start writes the settings, history and first-run files; it and a second start
    // of each warm the caches and are not counted.
    const Start first = timeStart(x, program);
    std::vector<std::string> hello = {TESSARAN_HELLO, std::to_string(first.width),
                                      std::to_string(first.height)};
    if (argc > 2 && std::string(argv[2]) == "text-box") {
        hello.emplace_back("text-box");
    }
    timeStart(x, program);
    timeStart(x, hello);

    std::vector<double> wall[2], cpu[2], wallRatio, cpuRatio;
    for (int pair = 0; pair < pairs; ++pair) {
        const Start a = timeStart(x, program);
        const Start b = timeStart(x, hello);
        if (b.width != first.width || b.height != first.height) {
            fail("the hello-world's window is not the program's size");
        }
        wall[0].push_back(a.wallMs);
        cpu[0].push_back(a.cpuMs);
        wall[1].push_back(b.wallMs);
        cpu[1].push_back(b.cpuMs);
        wallRatio.push_back(a.wallMs / b.wallMs);
        cpuRatio.push_back(a.cpuMs / b.cpuMs);
    }
    std::printf("start to the first mapped window (%dx%d), %d pairs, medians\n", first.width,
                first.height, pairs);
    std::printf("  %-12s %9s %9s\n", "", "wall ms", "cpu ms");
    std::printf("  %-12s %9.1f %9.1f\n", "tessaran", median(wall[0]), median(cpu[0]));
    std::printf("  %-12s %9.1f %9.1f\n", "hello-world", median(wall[1]), median(cpu[1]));
    std::printf(
        "  %-12s %9.2f %9.2f   (median of the pairs' ratios; min %.2f/%.2f, max "
        "%.2f/%.2f)\n",
        "ratio", median(wallRatio), median(cpuRatio),
        *std::min_element(wallRatio.begin(), wallRatio.end()),
        *std::min_element(cpuRatio.begin(), cpuRatio.end()),
        *std::max_element(wallRatio.begin(), wallRatio.end()),
        *std::max_element(cpuRatio.begin(), cpuRatio.end()));
    xcb_disconnect(x);
    std::filesystem::remove_all(folder);
    return 0;
}
