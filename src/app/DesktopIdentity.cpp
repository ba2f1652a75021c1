/*
 * Passes the desktop entry's name and the program icon to Qt as application-wide settings.
 */
#include "app/DesktopIdentity.h"

#include <QGuiApplication>

#include "platform/Widgets.h"

namespace tessaran {

void presentAsDesktopProgram() {
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSARAN_APP_ID));
    QGuiApplication::setWindowIcon(programIcon());
}

}  // namespace tessaran
