// The main window's "History" button, the history window it opens, and a stretch of the
// archive in the panels in place of a file.

#include "app/MainWindow.h"
#include "datafile/DataFile.h"
#include "display/InputSamples.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaran {

namespace {
const char* const kLoadedFileTitle = "Loaded Disk File";
}  // namespace

LaterWindows& Tessaran::later() {
    if (!later_) {
        LaterHost host;
        host.owner = this;
        host.dialogs = &dialogs();
        host.currencySymbol = [this] { return display_.currencySymbol(); };
        host.showInGraphs = [this](const history::StretchChoice& choice) {
            guarded([&] { showStretch(choice); });
        };
        host.addFolder = [this] {
            return files::nativePath(checkedAt(state_.SlotFolder, state_.CurrentSlot));
        };
        later_ = makeLaterWindows(std::move(host));
    }
    return *later_;
}

void Tessaran::History_Click() {
    later().showHistory();
}

void Tessaran::showStretch(const history::StretchChoice& choice) {
    const std::optional<display::Stretch> shown = later().readStretch(choice);
    if (!shown) {
        return;
    }
    stretch_ = choice;
    Label5->setText(QStringLiteral("Archive: ") + QString::fromStdString(choice.logger));
    InputStretch(*this, display_, *shown);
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
    // data file takes it. Its rate line is for people only: without the archive's chips it is
    // written all the same.
    const std::string name = later().stretchFileName(*stretch_);
    const int chips = later().chipsOf(*stretch_);
    state_.OperationText = name;
    datafile::write(name, chips, state_.KwhPrice, state_.LoadedData);
    state_.OperationText.clear();
    return name;
}

}  // namespace tessaran
