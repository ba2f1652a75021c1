// What the screens look like whatever the desktop: their own light colours, captions that fit.

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QRadioButton>
#include <vector>

#include "acquire/TessaranOCX.h"
#include "app/AppFixture.h"
#include "browse/TessaranDIR.h"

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

// The first and last columns of a widget's picture that hold dark pixels (its caption's ink;
// the indicators are drawn in lighter greys), or -1, -1.
std::pair<int, int> inkColumns(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < 240) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

TEST_F(Looks, CaptionsFitTheirOptionButtonsAndCheckBoxes) {
    Tessaran& w = start();
    // "230Vac" needs more than its 57 pixels in the stand-in font: it is drawn smaller, whole,
    // its last letter clear of the edge, where it was cut to "230Va(".
    ASSERT_EQ(w.Option2[0]->width(), 57);
    EXPECT_LT(inkColumns(w.Option2[0]).second, 56);

    // A caption that fits keeps its pixels.
    QRadioButton plain(w.Option2[1]->text(), w.Frame1);
    plain.setGeometry(w.Option2[1]->geometry());
    EXPECT_EQ(plain.grab().toImage(), w.Option2[1]->grab().toImage());

    // Every option button and check box of the three screens: no caption reaches the edge
    // away from its indicator (the file selection screen's box stands right of its caption).
    std::vector<QAbstractButton*> options{w.Option1[0], w.Option1[1], w.Option2[0], w.Option2[1],
                                          w.browser().FilterBox};
    for (QRadioButton* port : w.downloader().findChildren<QRadioButton*>()) {
        options.push_back(port);
    }
    ASSERT_EQ(options.size(), 7u);
    for (QAbstractButton* option : options) {
        const auto [first, last] = inkColumns(option);
        const bool boxOnTheRight = option->layoutDirection() == Qt::RightToLeft;
        EXPECT_TRUE(boxOnTheRight ? first > 0 : last < option->width() - 1)
            << option->text().toStdString() << ": ink from " << first << " to " << last << " of "
            << option->width();
    }
}

}  // namespace
}  // namespace tessaran::testing
