// The window's download adds its data file to the archive, as tessaran download does.

#include "app/MainWindow.h"
#include "platform/Text.h"

namespace tessaran {

namespace {
constexpr int kExclamation = 48;
}  // namespace

void Tessaran::addToArchive(const std::string& dataName, std::int64_t momentMs) {
    // A shared archive's wait for another machine's import is said under the graphs until the
    // import goes on.
    const auto waiting = [this](const std::string& line) {
        ArchiveNotice->setText(QString::fromStdString(line));
    };
    try {
        later().addToArchive(dataName, momentMs, waiting);
        ArchiveNotice->clear();
    } catch (const std::exception& failure) {
        ArchiveNotice->clear();
        // The data file is written and shown; only the archive lacks it.
        dialogs().messageBox(dataName + " is saved, but the archive did not take it:\r\n" +
                                 toCp1252(QString::fromUtf8(failure.what())),
                             kExclamation);
    }
}

}  // namespace tessaran
