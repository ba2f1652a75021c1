// The history window's "Downloads…" view: each change asks first, a Cancel changes nothing, and
// what a change did is shown; the window reads the archive again after it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "history/DownloadsView.h"
#include "history/HistoryWindow.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedDocumentDialogs.h"
#include "support/ArchivedWeeks.h"
#include "support/TimeZone.h"

namespace tessaran::history {
namespace {

using testing::ArchivedWeeks;

// Drives a real history window over an archive in a temporary folder, with scripted dialogs in
// place of a user. Each test fills the archive, refreshes the window, opens the downloads view by
// its button, then selects a row and clicks a change. Results are checked in the view, in the
// boxes shown, in the window and in the archive itself.
class DownloadsViewTest : public ::testing::Test {
  protected:
    DownloadsViewTest() {
        window =
            std::make_unique<HistoryWindow>(dialogs, documents, HistoryWindow::Host{}, location);
        window->show();
    }
    // The view the button opens.
    DownloadsView* openView() {
        QTest::mouseClick(window->Downloads, Qt::LeftButton);
        return window->findChild<DownloadsView*>();
    }
    static void select(DownloadsView* view, int row) {
        // The buttons act on the selection, so an earlier row must not stay in it. The row must
        // exist, as topLevelItem gives null past the end.
        view->List->clearSelection();
        view->List->topLevelItem(row)->setSelected(true);
    }
    std::size_t keptDownloads(const std::string& logger) {
        // Counts through a connection of its own, so the result is what the archive holds and not
        // what the view displays.
        return archive::Archive(location, archive::Access::ReadOnly).downloads(logger).size();
    }

    // Members are destroyed in reverse order: the window goes first, while the dialogs, the folder
    // and the time zone it works with still exist.
    testing::LocalTimeZone zone{testing::kLondon};
    QTemporaryDir folder;
    QString location = folder.filePath("TessaranArchive.sqlite");
    testing::ScriptedDialogs dialogs;
    testing::ScriptedDocumentDialogs documents;
    std::unique_ptr<HistoryWindow> window;
};

TEST_F(DownloadsViewTest, ListsTheLoggersDownloadsAndRemovesOnlyWhenTheUserSaysSo) {
    const ArchivedWeeks weeks(folder.path(), location, 3);
    // The window was made before the archive was filled, so it must read it again.
    window->refresh();
    DownloadsView* view = openView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    ASSERT_EQ(view->List->topLevelItemCount(), 3);
    const QTreeWidgetItem* first = view->List->topLevelItem(0);
    EXPECT_EQ(first->text(0).toStdString(), weeks.downloads[0].name);
    EXPECT_EQ(first->text(2), "4095");
    EXPECT_EQ(first->text(5), "name");

    select(view, 1);
    dialogs.answer({answer::Cancel});
    QTest::mouseClick(view->Remove, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].style, box::OkCancelQuestion);
    EXPECT_NE(dialogs.shown[0].text.find(weeks.downloads[1].name), std::string::npos);
    EXPECT_EQ(keptDownloads("Logger 1"), 3u) << "cancelled";

    // Taken before the removal, since the window's months change with it.
    const int minutesBefore = static_cast<int>(window->months().at(0).minutes);
    select(view, 2);
    // No answer is queued this time, and the scripted question lets the removal through.
    QTest::mouseClick(view->Remove, Qt::LeftButton);
    EXPECT_EQ(keptDownloads("Logger 1"), 2u);
    EXPECT_EQ(view->List->topLevelItemCount(), 2);
    // Each download holds 4095 records and each later one adds a day: 4095 + 2 * 1440 = 6975, and
    // 6975 - 1440 = 5535.
    EXPECT_EQ(view->Changed->text().toStdString(),
              "Removed " + weeks.downloads[2].name +
                  "\nLogger 1: 6975 records, 6975 dated before; 5535 records, 5535 dated now")
        << "the newest day's 1,440 records go with the newest download";
    EXPECT_LT(static_cast<int>(window->months().at(0).minutes), minutesBefore)
        << "the window reads the archive again";
}

TEST_F(DownloadsViewTest, MovesToAnotherLoggerAndCorrectsATime) {
    const ArchivedWeeks weeks(folder.path(), location, 2);
    window->refresh();
    DownloadsView* view = openView();
    ASSERT_EQ(view->List->topLevelItemCount(), 2);

    select(view, 1);
    documents.textAnswer = QStringLiteral("Shed");
    QTest::mouseClick(view->Move, Qt::LeftButton);
    EXPECT_EQ(keptDownloads("Shed"), 1u);
    EXPECT_EQ(view->List->topLevelItemCount(), 1);
    EXPECT_TRUE(view->Changed->text().startsWith("Moved to logger \u201CShed\u201D"))
        << view->Changed->text().toStdString();
    // Shed was no logger before; the move adds it beside Logger 1, which keeps one download.
    EXPECT_EQ(window->Logger->count(), 2);

    // A text that is no time is said so, and changes nothing.
    select(view, 0);
    documents.textAnswer = QStringLiteral("yesterday");
    QTest::mouseClick(view->Redate, Qt::LeftButton);
    EXPECT_EQ(dialogs.shown.back().style, box::Exclamation);
    // Counted after the exclamation, so the one further box is the question for the valid time.
    const std::size_t boxes = dialogs.shown.size();
    documents.textAnswer = QStringLiteral("2026-10-18 10:00");
    QTest::mouseClick(view->Redate, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), boxes + 1);
    EXPECT_EQ(dialogs.shown.back().style, box::OkCancelQuestion);
    EXPECT_NE(view->Changed->text().indexOf("records moved in time"), -1)
        << view->Changed->text().toStdString();
    EXPECT_EQ(view->List->topLevelItem(0)->text(5), "corrected");
    // The typed 10:00 is listed as 10:01, at +01:00 because London keeps summer time until 25
    // October 2026.
    EXPECT_EQ(view->List->topLevelItem(0)->text(1).toStdString(), "2026-10-18T10:01:00+01:00");
}

}  // namespace
}  // namespace tessaran::history
