// A download killed with SIGKILL while it writes its data file: the writing process is
// stopped before each system call of the write in turn, under ptrace, and killed there. Each
// of those points leaves under the data file's name either what was there before or the
// whole new file, never a part of one.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <optional>
#include <string>
#include <vector>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include "acquire/Conversion.h"
#include "acquire/Reference.h"
#include "support/SimulatedLogger.h"
#include "support/WorkFolder.h"

extern char** environ;

namespace tessaran::testing {
namespace {

constexpr const char* kDataName = "Tessaran 21May04 10-20-30.txt";

// The data-file writer run under ptrace in a folder, killed at its n-th system call after
// the mark that starts its write.
class TracedWriter {
  public:
    explicit TracedWriter(const QString& folder) : folder_(QFile::encodeName(folder)) {
        for (char** variable = environ; *variable != nullptr; ++variable) {
            environment_.emplace_back(*variable);
        }
        environment_.push_back("TESSARAN_DRIVES=C=" + folder_.toStdString());
    }

    struct Run {
        int calls = 0;          // system calls begun before the kill
        bool finished = false;  // the write had ended when it came
    };

    // Kills the writer at the entry of its `killAt`-th system call, or once its write has
    // ended; nothing when the writer cannot be traced here.
    std::optional<Run> run(int killAt) {
        std::vector<char*> arguments = {const_cast<char*>(TESSARAN_WRITE_DATA_FILE),
                                        const_cast<char*>(kDataName), const_cast<char*>("1"),
                                        const_cast<char*>("750"), nullptr};
        std::vector<char*> variables;
        for (std::string& variable : environment_) {
            variables.push_back(variable.data());
        }
        variables.push_back(nullptr);

        const pid_t child = ::fork();
        if (child == 0) {
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 ||
                ::chdir(folder_.constData()) != 0) {
                ::_exit(126);
            }
            ::execve(arguments[0], arguments.data(), variables.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);  // stopped at its exec
        if (!WIFSTOPPED(status)) {
            return std::nullopt;
        }
        ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        Run run;
        if (continueToMark(child, PTRACE_CONT)) {
            run = killAtCall(child, killAt);
        }
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) == child && !WIFEXITED(status) &&
               !WIFSIGNALED(status)) {
        }
        return run;
    }

  private:
    // Resumes the child until it stops itself; false when it ended first.
    static bool continueToMark(pid_t child, __ptrace_request how) {
        int signal = 0;
        for (;;) {
            ::ptrace(how, child, nullptr, signal);
            int status = 0;
            if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
                return false;
            }
            signal = WSTOPSIG(status);
            if (signal == SIGSTOP) {
                return true;
            }
        }
    }

    static Run killAtCall(pid_t child, int killAt) {
        Run run;
        bool inCall = false;
        int signal = 0;
        for (;;) {
            ::ptrace(PTRACE_SYSCALL, child, nullptr, signal);
            int status = 0;
            if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
                return run;
            }
            signal = WSTOPSIG(status);
            if (signal == (SIGTRAP | 0x80)) {
                signal = 0;
                inCall = !inCall;
                if (inCall && ++run.calls == killAt) {
                    return run;
                }
            } else if (signal == SIGSTOP) {
                run.finished = true;  // the mark after the write
                return run;
            }
        }
    }

    QByteArray folder_;
    std::vector<std::string> environment_;
};

std::string dataFileOf(const loggersim::Options& logger) {
    const auto want = expectedFiles(logger.memory, logger.splitPoint, 16380);
    return "Rate = 1m   Chips = 1\r\n 750 \r\n" + want.dataLine + "\r\n";
}

TEST(KilledDownload, LeavesTheEarlierDataFileOrTheWholeNewOneAtEveryPointOfItsWrite) {
    WorkFolder work;
    const loggersim::Options logger = oneChip(7);
    acquire::convertToWorkingFiles(logger.memory + "\r\n", logger.splitPoint, {});
    const std::string fresh = dataFileOf(logger);
    const std::string earlier = dataFileOf(oneChip(8));

    TracedWriter writer(work.path());
    for (const bool hadEarlier : {true, false}) {
        SCOPED_TRACE(hadEarlier ? "over an earlier data file" : "with no data file before");
        auto before = [&] {
            QFile::remove(work.pathOf(kDataName));
            if (hadEarlier) {
                work.write(kDataName, earlier);
            }
        };
        before();
        const std::optional<TracedWriter::Run> whole = writer.run(-1);
        if (!whole) {
            GTEST_SKIP() << "a child process cannot be traced here (ptrace not allowed)";
        }
        ASSERT_TRUE(whole->finished);
        ASSERT_EQ(work.read(kDataName), fresh);
        // The reads of the working files, the temporary file, its write, sync and rename.
        EXPECT_GE(whole->calls, 8);

        int firstNew = 0;
        for (int killAt = 1; killAt <= whole->calls; ++killAt) {
            SCOPED_TRACE("killed at system call " + std::to_string(killAt) + " of " +
                         std::to_string(whole->calls));
            before();
            const std::optional<TracedWriter::Run> run = writer.run(killAt);
            ASSERT_TRUE(run && !run->finished && run->calls == killAt);

            const bool present = work.exists(kDataName);
            const std::string left = present ? work.read(kDataName) : std::string();
            if (present && left == fresh) {
                firstNew = firstNew == 0 ? killAt : firstNew;
            } else {
                EXPECT_EQ(present, hadEarlier);
                EXPECT_TRUE(left == (hadEarlier ? earlier : std::string()))
                    << left.size() << " bytes under the final name";
                // Once the new file is in place, no later kill takes it back.
                EXPECT_EQ(firstNew, 0);
            }
        }
        EXPECT_GT(firstNew, 1);  // the earlier state holds until the rename
    }
}

}  // namespace
}  // namespace tessaran::testing
