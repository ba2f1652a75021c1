// What the screens look like whatever the desktop: their own light colours, captions that fit.

#include <QApplication>
#include <QImage>

#include "app/AppFixture.h"

namespace tessaran::testing {
namespace {

// A dark desktop scheme as a platform theme gives it: for the application and, apart, for
// labels (as qt6ct does).
void forceDarkPalette() {
    QPalette dark(QColor(53, 53, 53));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        dark.setColor(role, QColor(238, 238, 238));
    }
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    QApplication::setPalette(dark);
    QApplication::setPalette(dark, "QLabel");
}

// Pixels of a label drawn on yellow: how many are dark, and how many are light but not yellow
// (light text blended into yellow keeps a blue part; dark text does not).
struct TextOnYellow {
    int dark = 0;
    int light = 0;
};
TextOnYellow textOnYellow(QWidget* label) {
    const QImage image = label->grab().toImage();
    TextOnYellow found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            found.dark += c.red() + c.green() < 200 ? 1 : 0;
            found.light += c.blue() > 64 ? 1 : 0;
        }
    }
    return found;
}

using Looks = AppTest;

TEST_F(Looks, ADarkDesktopPaletteLeavesDarkTextOnTheYellowLabels) {
    forceDarkPalette();
    Tessaran& w = start();
    const TextOnYellow before = textOnYellow(w.Label8[0]);
    EXPECT_GT(before.dark, 20);
    EXPECT_EQ(before.light, 0);
    EXPECT_EQ(w.grab().toImage().pixelColor(3, 3), QColor(240, 240, 240));

    // A theme that changes while the program runs.
    forceDarkPalette();
    const TextOnYellow after = textOnYellow(w.Label8[0]);
    EXPECT_EQ(after.dark, before.dark);
    EXPECT_EQ(after.light, 0);
    EXPECT_EQ(w.Label5->palette().color(QPalette::Window), QColor(240, 240, 240));
}

}  // namespace
}  // namespace tessaran::testing
