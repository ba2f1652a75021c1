/*
 * Starts a detached viewer or asks the desktop for one; true means the launch was accepted, not
 * that the file was shown.
 */
#include "platform/TextViewer.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace tessaran {

bool DesktopTextViewer::open(const QString& nativePath) {
    const QString program = qEnvironmentVariable("TESSARAN_VIEWER");
    if (!program.isEmpty()) {
        return QProcess::startDetached(program, {nativePath});
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(nativePath));
}

}  // namespace tessaran
