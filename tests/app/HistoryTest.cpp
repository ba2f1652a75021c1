#include <QTest>

#include "app/AppFixture.h"
#include "history/HistoryWindow.h"

namespace tessaran::testing {
namespace {

class History : public AppTest {
  protected:
    void SetUp() override {
        qputenv("TESSARAN_ARCHIVE", work.pathOf("TessaranArchive.sqlite").toLocal8Bit());
        startAgain();
    }
    void TearDown() override { qunsetenv("TESSARAN_ARCHIVE"); }
};

TEST_F(History, WithNoArchiveTheWindowSaysHowOneComesToBeAndMakesNone) {
    Tessaran& w = *window;
    w.show();
    EXPECT_EQ(w.History->geometry(), QRect(578, 540, 97, 21));
    EXPECT_EQ(w.History->text(), "History");
    EXPECT_EQ(w.History->palette().color(QPalette::Button), QColor(0, 255, 255));
    EXPECT_EQ(w.History->toolTip(),
              "The archive of every download: days, months, and any stretch in the graphs");
    QTest::mouseClick(w.History, Qt::LeftButton);
    history::HistoryWindow* h = w.historyWindow();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->isVisible());
    EXPECT_EQ(h->parentWidget(), &w);
    EXPECT_TRUE(h->windowTitle().startsWith("History"));
    EXPECT_TRUE(h->NoArchive->isVisible());
    EXPECT_TRUE(h->NoArchive->text().contains("tessaran archive add"));
    EXPECT_TRUE(h->AddFiles->isVisible());
    EXPECT_FALSE(h->Days->isVisible());
    EXPECT_FALSE(h->ShowInGraphs->isVisible());
    EXPECT_FALSE(QFileInfo::exists(work.pathOf("TessaranArchive.sqlite")));
    // A second click raises the same window.
    QTest::mouseClick(w.History, Qt::LeftButton);
    EXPECT_EQ(w.historyWindow(), h);
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace tessaran::testing
