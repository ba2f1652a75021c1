#pragma once
// The history window's "Downloads…" view: a logger's kept downloads (name, moment, records, new
// when added, dated records, how they were dated) and three changes, each asked before it is
// made and said when it is done: Remove, Move to logger…, Correct the time…. The archive does
// the work (Archive::removeDownloads, moveDownloads, redateDownload); this view only asks.

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "platform/Dialogs.h"
#include "platform/DocumentDialogs.h"

namespace tessaran::history {

// The cells of a download's row: name, moment, records, new, dated, dated by.
std::vector<QString> downloadCells(const archive::DownloadInfo& download);
// What a change did, one line a logger: "Kitchen: 8,190 records, 4,095 dated before; ...".
QString changeText(const archive::ChangeResult& change);
// The time a user types for a last record: "YYYY-MM-DD HH:MM", local time; none otherwise.
std::optional<QDateTime> typedTime(const QString& text);

class DownloadsView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kTitle = "Downloads";

    // `changed` runs after each change, so the history window reads the archive again.
    DownloadsView(Dialogs& dialogs, DocumentDialogs& documents, QString location,
                  std::function<void()> changed, QWidget* parent = nullptr);

    // Lists the logger's downloads.
    void showLogger(const std::string& logger);
    const std::string& logger() const { return logger_; }

    void Remove_Click();
    void Move_Click();
    void Redate_Click();

    QLabel* LoggerLine;
    QTreeWidget* List;
    QPushButton* Remove;
    QPushButton* Move;
    QPushButton* Redate;
    QLabel* Changed;  // what the last change did

  private:
    // The names of the selected downloads, in the list's order.
    std::vector<std::string> selectedNames() const;
    // Asks before a change; true to go on.
    bool confirmed(const QString& question);
    // Runs a change on the archive and says what it did.
    void change(const std::function<archive::ChangeResult(archive::Archive&)>& run,
                const QString& done);

    Dialogs& dialogs_;
    DocumentDialogs& documents_;
    QString location_;
    std::function<void()> changed_;
    std::string logger_;
    std::vector<archive::DownloadInfo> downloads_;
};

}  // namespace tessaran::history
