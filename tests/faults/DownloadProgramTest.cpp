// tessaran download on a full disk and in a read-only folder: the failure's status and line,
// no new data file, the earlier files whole, and the next run once the disk is mended works.

#include <gtest/gtest.h>

#include "FaultDisk.h"
#include "cli/Program.h"
#include "support/SimulatedLogger.h"

namespace tessaran::testing {
namespace {

constexpr const char* kSettings = "TessaranSettings.txt";
const std::string kEarlierSettings =
    "C:\\\r\nC:\\\r\nearlier.txt\r\nearlier.txt\r\nNo File Selected Yet\r\nNo File Selected "
    "Yet\r\n 0 \r\n1 OCX port value\r\nTrue\r\n\xA3\r\n";

QStringList dataFilesIn(const FaultWorkFolder& work) {
    return tessaran::testing::dataFilesIn(work.path());
}

ProgramRun download(const FaultWorkFolder& work, const SimulatedLogger& logger) {
    return runDownload(logger.path(), work.path(), work.path());
}

class FaultedDownloadProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string reason = FaultDisk::unavailable(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
    }
};

TEST_F(FaultedDownloadProgram, ExitsWithAFileFailureAndKeepsTheEarlierFiles) {
    const struct {
        const char* name;
        std::function<void(FaultWorkFolder&)> fault;
        const char* cause;
        bool earlierDownload;  // a data file of an earlier run lies in the folder
    } cases[] = {
        {"full disk", [](FaultWorkFolder& work) { work.fill(); }, "Disk full", false},
        {"read-only folder", [](FaultWorkFolder& work) { work.makeReadOnly(); },
         "Permission denied", false},
        // The working files take the room of the earlier ones; the data file finds none.
        {"full disk after a download", [](FaultWorkFolder& work) { work.fill(); }, "Disk full",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultDisk disk;
        FaultWorkFolder work(disk);
        SimulatedLogger logger(oneChip(), false);
        work.write(kSettings, kEarlierSettings);
        std::string settings = kEarlierSettings;
        if (c.earlierDownload) {
            ASSERT_EQ(download(work, logger).exitStatus, 0);
            settings = work.read(kSettings);
        }
        const QStringList earlier = dataFilesIn(work);
        const std::string earlierData =
            earlier.isEmpty() ? std::string() : work.read(earlier.first());
        c.fault(work);

        const ProgramRun run = download(work, logger);

        EXPECT_EQ(run.exitStatus, 5);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.out, "");
        // "tessaran: PATH: cause", the file in the working folder.
        const std::size_t last = run.err.find("\ntessaran: " + work.path().toStdString() + "/");
        ASSERT_NE(last, std::string::npos) << run.err;
        const std::string line = run.err.substr(last + 1, run.err.find('\n', last + 1) - last - 1);
        EXPECT_TRUE(line.ends_with(std::string(": ") + c.cause)) << line;
        EXPECT_EQ(dataFilesIn(work), earlier);
        if (!earlier.isEmpty()) {
            EXPECT_EQ(work.read(earlier.first()), earlierData);
        }
        EXPECT_EQ(work.read(kSettings), settings);

        work.repair();
        const ProgramRun next = download(work, logger);
        EXPECT_EQ(next.exitStatus, 0) << next.err;
        EXPECT_GE(dataFilesIn(work).size(), 1);
    }
}

}  // namespace
}  // namespace tessaran::testing
