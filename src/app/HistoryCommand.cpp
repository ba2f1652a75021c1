// The main window's "History" button, the history window it opens, and a stretch of the
// archive in the panels in place of a file.

#include <QDir>

#include "app/MainWindow.h"
#include "archive/Archive.h"
#include "display/InputSamples.h"
#include "history/HistoryWindow.h"
#include "platform/DocumentDialogs.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaran {

namespace {
const char* const kLoadedFileTitle = "Loaded Disk File";
constexpr std::size_t kRecordsAChip = 4095;

// The rate line's chips of a logger: those of its largest download.
int chipsOf(archive::Archive& archive, const std::string& logger) {
    // Rounds up, so a part-filled chip counts as one: 4095 records give 1, 4096 give 2. A logger
    // without downloads gives 0.
    std::size_t most = 0;
    for (const archive::DownloadInfo& download : archive.downloads(logger)) {
        most = std::max(most, download.records);
    }
    return static_cast<int>((most + kRecordsAChip - 1) / kRecordsAChip);
}
}  // namespace

history::HistoryWindow* Tessaran::historyWindow() const {
    return history_;
}

// An empty TESSARAN_ARCHIVE counts as unset. A named location is used exactly as given, without
// nativePath.
QString Tessaran::archiveLocation() {
    const QString named = qEnvironmentVariable("TESSARAN_ARCHIVE");
    if (!named.isEmpty()) {
        return named;
    }
    return files::nativePath(archive::kDefaultArchiveName);
}

DocumentDialogs& Tessaran::documents() {
    if (!documents_) {
        documents_ = std::make_unique<QtDocumentDialogs>();
    }
    return *documents_;
}

void Tessaran::History_Click() {
    // The window is made once and kept, so it holds the archive location found at the first click.
    // Its callbacks capture this window, which therefore has to outlive it; the destructor deletes
    // it first.
    if (!history_) {
        history::HistoryWindow::Host host;
        host.currencySymbol = [this] { return display_.currencySymbol(); };
        host.showInGraphs = [this](const history::StretchChoice& choice) {
            guarded([&] { showStretch(choice); });
        };
        host.addFolder = [this] {
            return files::nativePath(checkedAt(state_.SlotFolder, state_.CurrentSlot));
        };
        history_ = new history::HistoryWindow(dialogs(), documents(), std::move(host),
                                              archiveLocation(), this);
    }
    history_->show();
    history_->refresh();
    history_->raise();
    history_->activateWindow();
}

// Until the archive has been read and found to hold records, stretch_ and the graphs stay as they
// were, so an empty or failed read changes nothing on screen. Redraw passes *stretch_ itself as
// the choice, so stretch_ must not be reset here while choice is still needed.
void Tessaran::showStretch(const history::StretchChoice& choice) {
    display::Stretch shown;
    dialogs().setBusyPointer(true);
    try {
        archive::Archive archive(choice.location);
        const archive::Stretch stretch = archive.stretch(choice.logger, choice.from, choice.to);
        if (stretch.records.empty()) {
            dialogs().setBusyPointer(false);
            dialogs().messageBox("The archive holds no dated record of " +
                                     toCp1252(QString::fromStdString(choice.logger)) + " from " +
                                     history::rangeText(choice),
                                 box::Exclamation);
            return;
        }
        shown = history::panelStretch(stretch, choice);
    } catch (const archive::ArchiveError& error) {
        dialogs().setBusyPointer(false);
        dialogs().beep();
        dialogs().messageBox(toCp1252(QString::fromStdString(error.what())), box::Exclamation);
        return;
    }
    // Set before refreshReport, which looks at stretch_ to decide between archive and file. The
    // panels are filled in between, because the report is given pointers to their clock and
    // records.
    stretch_ = choice;
    Label5->setText(QStringLiteral("Archive: ") + QString::fromStdString(choice.logger));
    InputStretch(*this, display_, shown);
    refreshReport();
}

void Tessaran::returnToFiles() {
    if (stretch_) {
        stretch_.reset();
        Label5->setText(toQString(kLoadedFileTitle));
    }
}

// A stretch is read from the archive again, so records imported since it was last drawn can
// appear.
void Tessaran::redraw() {
    if (stretch_) {
        showStretch(*stretch_);
    } else {
        inputSamples();
    }
}

std::optional<std::string> Tessaran::loadedDataPath() {
    if (!stretch_) {
        return selectedPathOrSayNone();
    }
    // The stretch as a data file in the working folder, so that every command that takes a
    // data file takes it.
    const std::string name = history::stretchFileName(*stretch_);
    // Stays 0 if the archive cannot be read.
    int chips = 0;
    try {
        archive::Archive archive(stretch_->location);
        chips = chipsOf(archive, stretch_->logger);
    } catch (const archive::ArchiveError&) {
        // The rate line is for people only: the file is written all the same.
    }
    // If the write throws, the clearing below is skipped and the name is still there for the error
    // screen.
    state_.OperationText = name;
    datafile::write(name, chips, state_.KwhPrice, state_.LoadedData);
    state_.OperationText.clear();
    return name;
}

}  // namespace tessaran
