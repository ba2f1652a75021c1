// The main window and the file selection screen from the keyboard and through the
// accessibility layer: names a screen reader says, Enter on a focused button, the cursors
// placed and moved with the keys of a focused panel, Escape on the file selection screen.

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QTest>

#include "app/AppFixture.h"
#include "browse/TessaranDIR.h"
#include "platform/Colours.h"

namespace tessaran::testing {
namespace {

class Keyboard : public AppTest {
  protected:
    void SetUp() override {
        startAgain();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // A day of records that tell themselves apart: record k reads 200 + k mod 50 volts and
    // k hundredths of an ampere on channel 1.
    void loadDay() {
        std::string data;
        for (int k = 0; k < 1440; ++k) {
            char record[21];
            std::snprintf(record, sizeof record, "%4d,%4d,%4d,%4d,", k == 0 ? 1 : 0, 200 + k % 50,
                          k, 0);
            data += record;
        }
        work.write("Day.txt", "Rate = 1m   Chips = 1\r\n 1500 \r\n" + data + "\r\n");
        window->state().SlotPath[0] = window->state().SlotName[0] = "Day.txt";
        QTest::mouseClick(window->Replot, Qt::LeftButton);
    }
    // The pixel columns of panel `i` where the cursor line of `colour` stands.
    std::vector<int> linesOn(int i, const QColor& colour) {
        const QImage area = window->Picture1[i]->renderedArea();
        std::vector<int> columns;
        for (int x = 0; x < area.width(); ++x) {
            if (QColor(area.pixel(x, 0)) == colour && QColor(area.pixel(x, 30)) == colour) {
                columns.push_back(x);
            }
        }
        return columns;
    }
    void press(QWidget* on, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               int times = 1) {
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(on, key, modifiers);
        }
    }
};

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

TEST_F(Keyboard, AScreenReaderNamesThePanelsTheCurrencyBoxAndTheSlider) {
    Tessaran& w = *window;
    const struct {
        QWidget* widget;
        const char* name;
    } cases[] = {
        {w.Picture1[0], "Mains volts, graph 1, the first half of the record"},
        {w.Picture1[1], "Mains volts, graph 2, the second half of the record"},
        {w.Picture1[2], "Channel 1 amps, graph 1, the first half of the record"},
        {w.Picture1[3], "Channel 1 amps, graph 2, the second half of the record"},
        {w.Picture1[4], "Channel 2 amps, graph 1, the first half of the record"},
        {w.Picture1[5], "Channel 2 amps, graph 2, the second half of the record"},
        {w.Text1, "Currency symbol"},
        {w.Slider1, "Amps display multiplier"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(accessibleName(c.widget), c.name);
    }
    // The panels are reached with Tab, and tell how to work them.
    EXPECT_EQ(w.Picture1[3]->focusPolicy(), Qt::StrongFocus);
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(w.Picture1[3]);
    EXPECT_TRUE(panel->text(QAccessible::Description).contains("Shift the blue one"));
}

TEST_F(Keyboard, EnterPressesTheFocusedButton) {
    Tessaran& w = *window;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        dialogs.shown.clear();
        w.Notes->setFocus();
        QTest::keyClick(w.Notes, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        ASSERT_EQ(dialogs.shown.size(), 1u) << key;
        EXPECT_EQ(dialogs.shown[0].text, Tessaran::notesText()) << key;
    }
    QTest::keyClick(w.Directory, Qt::Key_Return);
    ASSERT_TRUE(w.browser().isVisible());
    QTest::keyClick(w.browser().Quit, Qt::Key_Return);  // EXIT
    EXPECT_FALSE(w.browser().isVisible());
    // Ctrl with Enter is not a press.
    dialogs.shown.clear();
    QTest::keyClick(w.Notes, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Keyboard, ThePanelKeysPlaceAndMoveTheCursorsAndZoom) {
    Tessaran& w = *window;
    loadDay();
    GraphPanel* amps = w.Picture1[2];
    amps->setFocus(Qt::TabFocusReason);
    // The focus shows on the panel's border; a click on a panel leaves the border as it was.
    EXPECT_EQ(QColor(amps->grab().toImage().pixel(0, 0)), w.palette().color(QPalette::Highlight));
    QTest::mouseClick(w.Picture1[4], Qt::LeftButton, {}, QPoint(2, 20));
    EXPECT_EQ(QColor(w.Picture1[4]->grab().toImage().pixel(0, 0)), colour::kMid);
    amps->setFocus(Qt::TabFocusReason);
    QTest::keyClick(amps, Qt::Key_Home);  // the click above moved the red cursor

    const struct {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int times;
        const char* red;   // Timing(0), Value(0), Value(2)
        const char* blue;  // Timing(1), Value(1), Value(3)
        const char* period;
    } steps[] = {
        {"Right twice", Qt::Key_Right, {}, 2, "0h 2m 202Vac 0.02A", "0h 0m 200Vac 0A", "0h 2m"},
        {"Left", Qt::Key_Left, {}, 1, "0h 1m 201Vac 0.01A", "0h 0m 200Vac 0A", "0h 1m"},
        // The blue cursor, not placed yet, comes to the first record first.
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, 1, "0h 1m 201Vac 0.01A",
         "0h 0m 200Vac 0A", "0h 1m"},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, 1, "0h 1m 201Vac 0.01A",
         "23h 59m 239Vac 14.39A", "23h 58m"},
        {"Page Down: a tenth of the 1440 records",
         Qt::Key_PageDown,
         {},
         1,
         "2h 25m 245Vac 1.45A",
         "23h 59m 239Vac 14.39A",
         "21h 34m"},
        {"Page Up at the start stops at the first record",
         Qt::Key_PageUp,
         {},
         3,
         "0h 0m 200Vac 0A",
         "23h 59m 239Vac 14.39A",
         "23h 59m"},
        {"Left at the first record",
         Qt::Key_Left,
         {},
         1,
         "0h 0m 200Vac 0A",
         "23h 59m 239Vac 14.39A",
         "23h 59m"},
    };
    for (const auto& s : steps) {
        press(amps, s.key, s.modifiers, s.times);
        const auto readout = [&](int c) {
            return w.Timing[c]->text() + " " + w.Value[c]->text() + " " + w.Value[2 + c]->text();
        };
        EXPECT_EQ(readout(0), s.red) << s.keys;
        EXPECT_EQ(readout(1), s.blue) << s.keys;
        EXPECT_EQ(w.Label6->text(), s.period) << s.keys;
    }
    // The lines stand on the three panels of their half, where their records are drawn.
    for (const int i : {0, 2, 4}) {
        EXPECT_EQ(linesOn(i, colour::kRed), std::vector<int>{0}) << i;
        EXPECT_EQ(linesOn(i + 1, colour::kRed), std::vector<int>{}) << i;
    }
    const std::vector<int> blueWhole = linesOn(2, colour::kBlue);
    ASSERT_EQ(blueWhole.size(), 1u);

    // + zooms about the red cursor: the view halves, the records spread and the blue cursor's
    // record, now outside the view, has no line; - goes back.
    press(amps, Qt::Key_PageDown);  // red at record 144
    const std::vector<int> redWhole = linesOn(2, colour::kRed);
    press(amps, Qt::Key_Plus);
    EXPECT_EQ(w.Timing[0]->text(), "2h 24m");
    ASSERT_EQ(linesOn(2, colour::kRed).size(), 1u);
    EXPECT_GT(linesOn(2, colour::kRed)[0], redWhole.at(0));
    EXPECT_TRUE(linesOn(2, colour::kBlue).empty() && linesOn(3, colour::kBlue).empty());
    // A move past the view's end takes the view with it: the cursor's record becomes its last.
    press(amps, Qt::Key_Home, Qt::ShiftModifier);  // blue to the first record, out of its way
    press(amps, Qt::Key_End);
    EXPECT_EQ(w.Timing[0]->text(), "23h 59m");
    EXPECT_EQ(linesOn(3, colour::kRed), std::vector<int>{GraphPanel::kAreaWidth - 1});
    EXPECT_TRUE(linesOn(2, colour::kBlue).empty());
    press(amps, Qt::Key_Minus);
    press(amps, Qt::Key_Minus);
    EXPECT_EQ(linesOn(2, colour::kBlue), std::vector<int>{0});
    EXPECT_EQ(linesOn(2, colour::kRed), blueWhole);  // where the blue one stood at the end
}

// The accessibility events the program sends, as a screen reader's bridge receives them.
struct AccessibleEvents {
    // Qt hands events on only while the platform's accessibility is active, as it is on a
    // desktop where a screen reader runs.
    AccessibleEvents() : platform(QGuiApplicationPrivate::platformIntegration()->accessibility()) {
        wasActive = platform != nullptr && platform->isActive();
        if (platform != nullptr) {
            platform->setActive(true);
        }
        previous = QAccessible::installUpdateHandler(&AccessibleEvents::note);
    }
    ~AccessibleEvents() {
        QAccessible::installUpdateHandler(previous);
        if (platform != nullptr) {
            platform->setActive(wasActive);
        }
    }
    static void note(QAccessibleEvent* event) {
        if (event->type() == QAccessible::DescriptionChanged) {
            descriptions().push_back(
                {event->object(), event->accessibleInterface()->text(QAccessible::Description)});
        }
    }
    struct Said {
        QObject* object;
        QString description;
    };
    static std::vector<Said>& descriptions() {
        static std::vector<Said> said;
        return said;
    }
    QPlatformAccessibility* platform;
    QAccessible::UpdateHandler previous;
    bool wasActive = false;
};

TEST_F(Keyboard, AKeyThatMovesACursorHasTheFocusedPanelSayTheReading) {
    Tessaran& w = *window;
    loadDay();
    AccessibleEvents events;
    ASSERT_NE(events.platform, nullptr) << "no accessibility in this platform plugin";
    const struct {
        int panel;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* said;  // the description's start; "" when nothing is said
    } steps[] = {
        {2, Qt::Key_Home, {}, "Red cursor: 0A at 0h 0m"},
        {2, Qt::Key_Right, {}, "Red cursor: 0.01A at 0h 1m"},
        {2, Qt::Key_Left, {}, "Red cursor: 0A at 0h 0m"},
        {2, Qt::Key_Left, {}, ""},  // at the first record already: nothing changed
        {0, Qt::Key_End, Qt::ShiftModifier, "Blue cursor: 239Vac at 23h 59m"},
        {5, Qt::Key_PageDown, {}, "Red cursor: 0A at 2h 24m"},
        {2, Qt::Key_Plus, {}, ""},  // a zoom moves no cursor
    };
    for (const auto& s : steps) {
        GraphPanel* panel = w.Picture1[s.panel];
        panel->setFocus(Qt::TabFocusReason);
        AccessibleEvents::descriptions().clear();
        QTest::keyClick(panel, s.key, s.modifiers);
        const auto& said = AccessibleEvents::descriptions();
        if (*s.said == '\0') {
            EXPECT_TRUE(said.empty()) << s.panel << " " << s.key;
            continue;
        }
        ASSERT_EQ(said.size(), 1u) << s.said;
        EXPECT_EQ(said[0].object, panel) << s.said;
        EXPECT_TRUE(said[0].description.startsWith(QString(s.said) + ". "))
            << said[0].description.toStdString();
        // The keys' help stays after the reading.
        EXPECT_TRUE(said[0].description.endsWith("+ and - zoom in and out")) << s.said;
    }
}

TEST_F(Keyboard, BeforeAnyLoadThePanelKeysDoNothing) {
    Tessaran& w = *window;
    w.Picture1[0]->setFocus(Qt::TabFocusReason);
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_End, Qt::Key_Plus}) {
        QTest::keyClick(w.Picture1[0], key);
    }
    EXPECT_EQ(w.Timing[0]->text(), "0h 0m");
    EXPECT_TRUE(linesOn(0, colour::kRed).empty());
    EXPECT_EQ(errorNumberLine(), "");
}

TEST_F(Keyboard, EscapeLeavesTheFileSelectionScreenAsItsExitDoes) {
    // What EXIT leaves behind, then what Escape leaves behind from the same start.
    std::map<std::string, std::string> after;
    QDir().mkpath(work.driveRoot('C') + "/Data");
    for (const char* route : {"EXIT", "Escape"}) {
        startAgain();  // the same start for each
        window->Directory_Click();
        TessaranDIR& dir = window->browser();
        ASSERT_TRUE(dir.isVisible()) << route;
        dir.setFolder("C:\\Data");
        if (std::string(route) == "EXIT") {
            QTest::mouseClick(dir.Quit, Qt::LeftButton);
        } else {
            QTest::keyClick(dir.File1, Qt::Key_Escape);
        }
        EXPECT_FALSE(dir.isVisible()) << route;
        after[route] = work.read("TessaranHistory.txt") + "|" + work.read("TessaranSettings.txt");
    }
    EXPECT_NE(after["EXIT"].find("C:\\DATA"), std::string::npos);
    EXPECT_EQ(after["Escape"], after["EXIT"]);
}

}  // namespace
}  // namespace tessaran::testing
