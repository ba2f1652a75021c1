#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include "app/DesktopIdentity.h"

namespace tessaran {
namespace {

// The windows belong to the installed desktop entry, and their icon is the program's drawing
// (navy panel, yellow trace) at any size a task bar asks for, not an empty icon.
TEST(DesktopIdentity, NamesTheDesktopEntryAndDrawsTheIcon) {
    presentAsDesktopProgram();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.tessaran.Companion"));
    for (const int size : {16, 48, 256}) {
        const QImage image = QGuiApplication::windowIcon().pixmap(size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        EXPECT_EQ(image.pixelColor(size * 9 / 16, size * 12 / 16), QColor(0, 0, 128)) << size;
        bool hasYellow = false;  // somewhere across the middle, where the trace crosses
        for (int x = 0; x < size && !hasYellow; ++x) {
            const QColor colour = image.pixelColor(x, size / 2);
            hasYellow = colour.red() > 200 && colour.green() > 200 && colour.blue() < 80;
        }
        EXPECT_TRUE(hasYellow) << size;
    }
}

}  // namespace
}  // namespace tessaran
