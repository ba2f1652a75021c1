// The day-by-day report, the history window and the archive as the main window reaches them.

#include "app/LaterWindows.h"

#include <QPointer>
#include <algorithm>

#include "archive/Archive.h"
#include "history/HistoryWindow.h"
#include "history/ImportFiles.h"
#include "platform/DocumentDialogs.h"
#include "platform/Files.h"
#include "platform/InputGate.h"
#include "platform/OffThread.h"
#include "platform/Text.h"
#include "report/DayByDayReport.h"

namespace tessaran {

namespace {

// Builds the report and history windows on first use and carries out the main window's archive
// work: reading stretches, counting chips and importing downloads. The host's callbacks and
// dialogs come in once and are handed on to the windows as they are built. Stretch reads run on
// the calling thread and report their own archive errors in a box, while an import runs on another
// thread and leaves failures to its caller. Both windows share one set of document dialogs, so
// they have to go before it does.
constexpr std::size_t kRecordsAChip = 4095;

// The archive the history window and the stretches read: TESSARAN_ARCHIVE, or its file in the
// working folder.
QString archiveLocation() {
    // Unset and empty are treated alike: both fall through to the default file.
    const QString named = qEnvironmentVariable("TESSARAN_ARCHIVE");
    if (!named.isEmpty()) {
        return named;
    }
    return files::nativePath(archive::kDefaultArchiveName);
}

class Windows final : public LaterWindows {
  public:
    explicit Windows(LaterHost host) : host_(std::move(host)) {}
    // Runs before the members are destroyed, so the windows go while the document dialogs they
    // were given still exist.
    ~Windows() override { closeWindows(); }

    void showReport(const report::ReportInput& input) override {
        if (!report_) {
            report_ = new report::DayByDayReport(*host_.dialogs, documents(), host_.owner);
        }
        report_->show();  // before the refresh, which draws only a report that is shown
        refreshReport(input);
        report_->raise();
        report_->activateWindow();
    }

    void refreshReport(const report::ReportInput& input) override {
        // A hidden report is skipped without harm, since showReport refreshes it at its next
        // showing.
        if (report_ && report_->isVisible()) {
            report_->refresh(input, files::nativePath(input.path));
        }
    }

    QWidget* reportWindow() const override { return report_; }

    void showHistory() override {
        if (!history_) {
            history::HistoryWindow::Host host;
            host.currencySymbol = host_.currencySymbol;
            host.showInGraphs = host_.showInGraphs;
            host.addFolder = host_.addFolder;
            // The location is fixed when the window is built, whereas addToArchive works it out
            // afresh for each import.
            history_ = new history::HistoryWindow(*host_.dialogs, documents(), std::move(host),
                                                  archiveLocation(), host_.owner);
        }
        history_->show();
        history_->refresh();
        history_->raise();
        history_->activateWindow();
    }

    QWidget* historyWindow() const override { return history_; }

    std::optional<display::Stretch> readStretch(const history::StretchChoice& choice) override {
        Dialogs& dialogs = *host_.dialogs;
        dialogs.setBusyPointer(true);
        try {
            archive::Archive archive(choice.location, archive::Access::ReadOnly);
            const archive::Stretch stretch = archive.stretch(choice.logger, choice.from, choice.to);
            if (stretch.records.empty()) {
                // The pointer goes back to normal before the box, which waits for the user.
                dialogs.setBusyPointer(false);
                dialogs.messageBox("The archive holds no dated record of " +
                                       toCp1252(QString::fromStdString(choice.logger)) + " from " +
                                       history::rangeText(choice),
                                   box::Exclamation);
                return std::nullopt;
            }
            return history::panelStretch(stretch, choice);
        } catch (const archive::ArchiveError& error) {
            dialogs.setBusyPointer(false);
            dialogs.beep();
            dialogs.messageBox(toCp1252(QString::fromStdString(error.what())), box::Exclamation);
            return std::nullopt;
        }
    }

    // The chips of the logger's largest download.
    int chipsOf(const history::StretchChoice& choice) override {
        try {
            archive::Archive archive(choice.location);
            std::size_t most = 0;
            for (const archive::DownloadInfo& download : archive.downloads(choice.logger)) {
                most = std::max(most, download.records);
            }
            // Rounds up to whole chips: 4095 records give 1, 4096 give 2, and a logger without
            // downloads gives 0.
            return static_cast<int>((most + kRecordsAChip - 1) / kRecordsAChip);
        } catch (const archive::ArchiveError&) {
            // Zero stands for an unknown count, so loadedDataPath can still write its file when
            // the archive can't be read.
            return 0;
        }
    }

    std::string rangeText(const history::StretchChoice& choice) override {
        return history::rangeText(choice);
    }

    std::string stretchFileName(const history::StretchChoice& choice) override {
        return history::stretchFileName(choice);
    }

    void addToArchive(const std::string& dataName, std::int64_t momentMs,
                      const std::function<void(const std::string&)>& waiting) override {
        // Read before the thread starts, so an unreadable data file fails here with the archive
        // not yet opened.
        archive::DataFileContent content = history::readDataFile(files::nativePath(dataName));
        content.recordedMomentMs = momentMs;
        const QString location = archiveLocation();
        // Keeps the user's input out until the import has ended.
        InputGate gate;
        runOffThread([&](const ToCaller& toCaller) {
            archive::Archive archive(location);
            if (waiting) {
                archive.setLockNotice(
                    [&](const std::string& line) { toCaller([waiting, line] { waiting(line); }); });
            }
            archive.import(archive::kDefaultLoggerName, content);
        });
    }

    void closeWindows() override {
        // Deleting clears each QPointer, so a second call does nothing and the next show builds a
        // new window. The same holds if the owner deletes its child windows first.
        delete history_;
        delete report_;
    }

  private:
    DocumentDialogs& documents() {
        if (!documents_) {
            documents_ = std::make_unique<QtDocumentDialogs>();
        }
        return *documents_;
    }

    LaterHost host_;
    std::unique_ptr<DocumentDialogs> documents_;
    QPointer<report::DayByDayReport> report_;
    QPointer<history::HistoryWindow> history_;
};

}  // namespace

std::unique_ptr<LaterWindows> makeLinkedLaterWindows(LaterHost host) {
    return std::make_unique<Windows>(std::move(host));
}

}  // namespace tessaran
