// Screens taken down while one of their controls has the focus.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <string>

#include "platform/Widgets.h"

namespace tessaran {
namespace {

// A screen whose handler uses a member of its own, as the program's screens do; the member is
// gone before QWidget takes the controls down.
class Screen : public QWidget {
  public:
    explicit Screen(int& runs) : edit(new QLineEdit(this)), other(new QLineEdit(this)) {
        connect(edit, &QLineEdit::editingFinished, this, [this, &runs] {
            ++runs;
            finished_ += '.';
        });
    }
    ~Screen() override { detachHandlers(*this); }

    QLineEdit* edit;
    QLineEdit* other;

  private:
    std::string finished_ = std::string(64, '.');
};

TEST(DetachHandlers, NoHandlerRunsWhileItsScreenIsDestroyed) {
    int runs = 0;
    auto* screen = new Screen(runs);
    screen->show();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == screen; }));
    screen->edit->setFocus();
    QTest::keyClicks(screen->edit, "a");
    screen->other->setFocus();
    ASSERT_EQ(runs, 1);  // losing the focus finishes the editing: the handler is live

    screen->edit->setFocus();
    QTest::keyClicks(screen->edit, "b");
    delete screen;  // takes the focus from the line edit as it goes
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace tessaran
