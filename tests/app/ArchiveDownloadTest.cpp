// The window's download adds its data file to the archive; a failure of the archive says so in
// a box and leaves the data file as it is.

#include <gtest/gtest.h>

#include "AppFixture.h"
#include "archive/Archive.h"
#include "support/RingLogger.h"

namespace tessaran::testing {
namespace {

class ArchiveDownload : public AppTest {
  protected:
    ~ArchiveDownload() override { qunsetenv("TESSARAN_ARCHIVE"); }
    RingLogger ring{1, 6, QDateTime(QDate(2026, 6, 1), QTime(8, 0))};
};

TEST_F(ArchiveDownload, TheDataFileGoesIntoTheArchiveAndAFailureOnlySaysSo) {
    qunsetenv("TESSARAN_ARCHIVE");
    Tessaran& window = startAgain();
    const RingDownload first = ring.download(work.path(), 10);
    window.addToArchive(first.name, *first.momentMs);
    EXPECT_TRUE(dialogs.shown.empty());
    {
        archive::Archive archive(work.pathOf("TessaranArchive.sqlite"));
        ASSERT_EQ(archive.loggers().size(), 1u);
        EXPECT_EQ(archive.loggers()[0].name, archive::kDefaultLoggerName);
        EXPECT_EQ(archive.loggers()[0].records, ring.capacity());
    }

    qputenv("TESSARAN_ARCHIVE", work.pathOf("missing/archive.sqlite").toLocal8Bit());
    ring.run(60);
    const RingDownload second = ring.download(work.path(), 11);
    const std::string written = work.read(QString::fromStdString(second.name));
    window.addToArchive(second.name, *second.momentMs);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].style, 48);
    EXPECT_EQ(dialogs.shown[0].text.rfind(
                  second.name + " is saved, but the archive did not take it:\r\n", 0),
              0u)
        << dialogs.shown[0].text;
    EXPECT_EQ(work.read(QString::fromStdString(second.name)), written);
}

}  // namespace
}  // namespace tessaran::testing
