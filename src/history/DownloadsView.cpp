/*
 * Shows one logger's downloads as rows and lets the user remove them, move them to another logger
 * or correct the time of one. showLogger() reads the archive into downloads_ and builds the rows
 * from it, so a row's index is also its index in downloads_, which selectedNames() relies on. Each
 * button handler collects names, asks, and then hands a lambda to change(), which runs it on a
 * freshly opened archive, reports the result, lists the logger again and calls changed_. No logger
 * is listed until showLogger() is first called.
 */
#include "history/DownloadsView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>

#include "datafile/ClockTime.h"
#include "platform/Text.h"

namespace tessaran::history {

namespace {

// Built from the code point, so the character does not depend on the encoding of the source.
QString ellipsis() {
    return QString(QChar(0x2026));
}

// The C locale keeps the figures the same whatever the desktop's language; the cast settles which
// toString overload takes a size_t.
QString count(std::size_t n) {
    return QLocale::c().toString(static_cast<qulonglong>(n));
}

QString quotedName(const std::string& name) {
    return QStringLiteral("\u201C") + QString::fromStdString(name) + QStringLiteral("\u201D");
}

// One name a line, with no newline after the last, so callers can put it at the end of a question
// or a report.
QString namesText(const std::vector<std::string>& names) {
    QStringList shown;
    for (const std::string& name : names) {
        shown << QString::fromStdString(name);
    }
    return shown.join(QStringLiteral("\n"));
}

}  // namespace

// The order must match the header labels set in the constructor, and showLogger() aligns cells 2
// to 4 as numbers by position. A download without a moment shows "-".
std::vector<QString> downloadCells(const archive::DownloadInfo& download) {
    const QString moment = download.moment
                               ? QString::fromStdString(datafile::isoLocalText(*download.moment))
                               : QStringLiteral("-");
    QString dating = QString::fromStdString(archive::datingText(download.dating));
    if (!download.kept) {
        dating += QStringLiteral(" (records not kept)");
    }
    return {QString::fromStdString(download.name),
            moment,
            count(download.records),
            count(download.newRecords),
            count(download.datedRecords),
            dating};
}

// Empty when the change touched no logger, since the lines are only joined, not closed with a
// newline.
QString changeText(const archive::ChangeResult& change) {
    QStringList lines;
    for (const archive::LoggerChange& logger : change.loggers) {
        lines << QString::fromStdString(logger.logger) + QStringLiteral(": ") +
                     count(logger.recordsBefore) + QStringLiteral(" records, ") +
                     count(logger.datedBefore) + QStringLiteral(" dated before; ") +
                     count(logger.recordsAfter) + QStringLiteral(" records, ") +
                     count(logger.datedAfter) + QStringLiteral(" dated now");
    }
    return lines.join(QStringLiteral("\n"));
}

// Both tests are needed: the pattern holds the user to full digit counts, and the parse rejects
// dates that do not exist. "2026-10-5 09:00" fails the pattern, while "2026-02-30 10:00" passes it
// but is no valid time. Spaces around the text are dropped first.
std::optional<QDateTime> typedTime(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}$"));
    const QString trimmed = text.trimmed();
    const QDateTime time = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!form.match(trimmed).hasMatch() || !time.isValid()) {
        return std::nullopt;
    }
    return time;
}

DownloadsView::DownloadsView(Dialogs& dialogs, DocumentDialogs& documents, QString location,
                             std::function<void()> changed, QWidget* parent)
    : QWidget(parent, Qt::Window),
      dialogs_(dialogs),
      documents_(documents),
      location_(std::move(location)),
      changed_(std::move(changed)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    LoggerLine = new QLabel;
    // Plain text, because a logger's name goes into the label and QLabel would otherwise take text
    // that looks like markup as rich text.
    LoggerLine->setTextFormat(Qt::PlainText);
    List = new QTreeWidget;
    List->setRootIsDecorated(false);
    // Several rows can be selected for Remove and Move; Redate_Click() checks for exactly one
    // itself.
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setHeaderLabels({QStringLiteral("Download"), QStringLiteral("Moment"),
                           QStringLiteral("Records"), QStringLiteral("New"),
                           QStringLiteral("Dated"), QStringLiteral("Dated by")});
    List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Remove = new QPushButton(QStringLiteral("Remove"));
    Remove->setToolTip(QStringLiteral("Takes the selected downloads out of the archive"));
    Move = new QPushButton(QStringLiteral("Move to logger") + ellipsis());
    Move->setToolTip(QStringLiteral("Files the selected downloads under another logger"));
    Redate = new QPushButton(QStringLiteral("Correct the time") + ellipsis());
    Redate->setToolTip(
        QStringLiteral("Says when the selected download's last record was really taken"));
    Changed = new QLabel;
    Changed->setTextFormat(Qt::PlainText);
    Changed->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Remove);
    buttons->addWidget(Move);
    buttons->addWidget(Redate);
    buttons->addStretch();
    // The widgets above are made without a parent; adding them to this layout makes the view their
    // parent, and so their owner.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LoggerLine);
    layout->addWidget(List, 1);
    layout->addWidget(Changed);
    layout->addLayout(buttons);
    // The view is the context object of each connection, so the lambdas are disconnected when it
    // is destroyed.
    connect(Remove, &QPushButton::clicked, this, [this] { Remove_Click(); });
    connect(Move, &QPushButton::clicked, this, [this] { Move_Click(); });
    connect(Redate, &QPushButton::clicked, this, [this] { Redate_Click(); });
    resize(720, 360);
}

// Also serves as the refresh after a change, when change() passes logger_ itself; the first line
// is then a self-assignment, which std::string allows. Rows and downloads_ are both cleared before
// the archive is opened, so if reading fails both stay empty and still agree.
void DownloadsView::showLogger(const std::string& logger) {
    logger_ = logger;
    downloads_.clear();
    List->clear();
    LoggerLine->setText(QStringLiteral("Logger ") + quotedName(logger));
    try {
        // Read-only, as listing changes nothing; change() opens the archive with its default
        // access instead.
        archive::Archive archive(location_, archive::Access::ReadOnly);
        downloads_ = archive.downloads(logger);
    } catch (const std::exception&) {
        // A logger the last change emptied is gone with its downloads: nothing to list.
    }
    for (const archive::DownloadInfo& download : downloads_) {
        const std::vector<QString> cells = downloadCells(download);
        auto* item = new QTreeWidgetItem(QStringList(cells.begin(), cells.end()));
        // Columns 2 to 4 are the three counts: Records, New and Dated.
        for (int c = 2; c <= 4; ++c) {
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
        // Appended in the order of downloads_. Sorting the widget would break the match of row and
        // index that selectedNames() needs.
        List->addTopLevelItem(item);
    }
}

std::vector<std::string> DownloadsView::selectedNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < List->topLevelItemCount(); ++i) {
        if (List->topLevelItem(i)->isSelected()) {
            // The name comes from downloads_ rather than from the cell's text, so it is the
            // archive's own string, unconverted. at() throws if the rows and downloads_ ever
            // differ in length.
            names.push_back(downloads_.at(static_cast<std::size_t>(i)).name);
        }
    }
    return names;
}

// Any answer other than Ok, such as closing the box, counts as no. The question is converted
// because the message box takes Windows-1252 text.
bool DownloadsView::confirmed(const QString& question) {
    return dialogs_.messageBox(toCp1252(question), box::OkCancelQuestion) == answer::Ok;
}

// Opening the archive and running the change share one try block, so a failure of either is shown
// to the user and ends here: the list stays as it was and changed_ is not called. The archive
// object is gone by the end of the block, before showLogger() opens the archive again.
void DownloadsView::change(const std::function<archive::ChangeResult(archive::Archive&)>& run,
                           const QString& done) {
    try {
        archive::Archive archive(location_);
        const archive::ChangeResult result = run(archive);
        QString text = done + QStringLiteral("\n") + changeText(result);
        // The extra line appears only when the change shifted records in time.
        if (result.movedRecords > 0) {
            text += QStringLiteral("\n") + count(result.movedRecords) +
                    QStringLiteral(" records moved in time");
        }
        Changed->setText(text);
    } catch (const std::exception& error) {
        dialogs_.beep();
        dialogs_.messageBox(toCp1252(QString::fromUtf8(error.what())), box::Exclamation);
        return;
    }
    // Listed again before changed_ runs, so this view already shows the new state when the owner
    // reads the archive. The callback may be empty.
    showLogger(logger_);
    if (changed_) {
        changed_();
    }
}

// The names are copied out before the change, so they outlive the clearing of downloads_ that
// follows it.
void DownloadsView::Remove_Click() {
    const std::vector<std::string> names = selectedNames();
    if (names.empty()) {
        dialogs_.beep();
        return;
    }
    if (!confirmed(QStringLiteral("Take these downloads out of logger ") + quotedName(logger_) +
                   QStringLiteral("? Its history is then what its other downloads make.\n\n") +
                   namesText(names))) {
        return;
    }
    // Capturing by reference is sound here because change() runs the lambda before it returns.
    change([&](archive::Archive& archive) { return archive.removeDownloads(names, logger_); },
           QStringLiteral("Removed ") + namesText(names));
}

void DownloadsView::Move_Click() {
    const std::vector<std::string> names = selectedNames();
    if (names.empty()) {
        dialogs_.beep();
        return;
    }
    // Two steps can stop the move: cancelling or leaving the name blank here, and refusing the
    // question below. Neither touches the archive.
    const std::optional<QString> answer =
        documents_.askText(this, QStringLiteral("Move to logger"),
                           QStringLiteral("The logger to file the downloads under"), QString());
    if (!answer || answer->trimmed().isEmpty()) {
        return;
    }
    // Trimmed, so that a stray space does not name a different logger. The question, the move and
    // the report all use this one string.
    const std::string to = answer->trimmed().toStdString();
    if (!confirmed(QStringLiteral("File these downloads under logger ") + quotedName(to) +
                   QStringLiteral("?\n\n") + namesText(names))) {
        return;
    }
    change([&](archive::Archive& archive) { return archive.moveDownloads(names, to, logger_); },
           QStringLiteral("Moved to logger ") + quotedName(to) + QStringLiteral(": ") +
               namesText(names));
}

// Only one download can be corrected at a time, as a single typed time applies to the last record
// of one session.
void DownloadsView::Redate_Click() {
    const std::vector<std::string> names = selectedNames();
    if (names.size() != 1) {
        dialogs_.beep();
        dialogs_.messageBox("Select one download to correct its time", box::Exclamation);
        return;
    }
    // Always finds an entry, since the selected name was itself taken from downloads_.
    const auto found = std::find_if(downloads_.begin(), downloads_.end(),
                                    [&](const auto& d) { return d.name == names.front(); });
    // Its last record lies a minute before the moment that dates it.
    const QString offered =
        found->moment ? found->moment->addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                      : QString();
    // The offered text has the form typedTime() reads, so it can be accepted unchanged: a moment
    // of 14:00 offers 13:59 on the same day. A download without a moment offers an empty field.
    const std::optional<QString> answer = documents_.askText(
        this, QStringLiteral("Correct the time"),
        QStringLiteral("When was the last record of ") + QString::fromStdString(names.front()) +
            QStringLiteral(" really taken? (YYYY-MM-DD HH:MM, local time)"),
        offered);
    if (!answer) {
        return;
    }
    // Text that does not parse ends the action with a message quoting it as typed; the user has to
    // press the button again for another try.
    const std::optional<QDateTime> last = typedTime(*answer);
    if (!last) {
        dialogs_.beep();
        dialogs_.messageBox(toCp1252(QStringLiteral("\u201C") + *answer +
                                     QStringLiteral("\u201D is no time: YYYY-MM-DD HH:MM")),
                            box::Exclamation);
        return;
    }
    // Repeats the time as parsed, not as typed, so the user confirms what will really be used.
    if (!confirmed(QStringLiteral("Date the session of ") + QString::fromStdString(names.front()) +
                   QStringLiteral(" so that its last record was taken at ") +
                   last->toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral("?"))) {
        return;
    }
    change(
        [&](archive::Archive& archive) {
            return archive.redateDownload(names.front(), *last, logger_);
        },
        QStringLiteral("Corrected the time of ") + QString::fromStdString(names.front()));
}

}  // namespace tessaran::history
