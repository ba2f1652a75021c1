// The accessibility bus during a download, on a real X server (xvfb-run) and real D-Bus
// daemons: a screen reader's query is answered while the blocks come in, and the user's input
// is still thrown away. The program's own bridge is the one Qt's X platform makes; the test
// stands in for the desktop's accessibility service (org.a11y.Bus, which names the bus) and
// for the screen reader (a query from another thread).

#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>

#include <csignal>
#include <cstdio>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "acquire/TessaranOCX.h"
#include "support/FakeShell.h"
#include "support/QueuedInput.h"
#include "support/SimulatedLogger.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using testing::queueClick;

// A private bus: a dbus-daemon of its own, ended with the test program.
struct PrivateBus {
    std::string address;
    pid_t pid = 0;

    bool start() {
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (out == nullptr) {
            return false;
        }
        char line[512];
        if (std::fgets(line, sizeof line, out) != nullptr) {
            address = line;
        }
        if (std::fgets(line, sizeof line, out) != nullptr) {
            pid = static_cast<pid_t>(std::atol(line));
        }
        ::pclose(out);
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) {
            address.pop_back();
        }
        return !address.empty() && pid > 0;
    }
    ~PrivateBus() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
        }
    }
};

PrivateBus sessionBus;
PrivateBus accessibilityBus;

// The desktop's accessibility service: tells a program which bus to serve.
class BusService final : public QDBusVirtualObject {
  public:
    QString introspect(const QString& /*path*/) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("GetAddress")) {
            return false;
        }
        connection.send(message.createReply(QString::fromStdString(accessibilityBus.address)));
        return true;
    }
};

// The program's connection on the accessibility bus, once its bridge has made it.
std::optional<QString> programOnTheBus(QDBusConnection& reader) {
    const QStringList names = reader.interface()->registeredServiceNames().value();
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char(':')) && name != reader.baseService()) {
            return name;
        }
    }
    return std::nullopt;
}

using testing::oneChip;
using testing::SimulatedLogger;

TEST(Accessibility, AScreenReadersQueryIsAnsweredWithinASecondDuringATransfer) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X server: run under xvfb-run";
    }
    ASSERT_FALSE(accessibilityBus.address.empty()) << "dbus-daemon could not be started";
    testing::WorkFolder work;
    testing::FakeShell shell;
    TessaranOCX screen(shell);
    auto control = std::make_unique<QtSerialControl>();
    control->setTimeOutUnit(std::chrono::milliseconds(200));
    screen.setSerialControl(std::move(control));
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));

    // The screen reader: its own connection, and the program's bridge found on the bus.
    QDBusConnection reader = QDBusConnection::connectToBus(
        QString::fromStdString(accessibilityBus.address), QStringLiteral("screen reader"));
    ASSERT_TRUE(reader.isConnected());
    std::optional<QString> program;
    QElapsedTimer waited;
    waited.start();
    while (!(program = programOnTheBus(reader)) && waited.elapsed() < 10000) {
        QTest::qWait(50);
    }
    ASSERT_TRUE(program) << "the program's bridge never came onto the accessibility bus";
    const QDBusMessage query = QDBusMessage::createMethodCall(
        *program, QStringLiteral("/org/a11y/atspi/accessible/root"),
        QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildCount"));
    // Answered while the program idles (the call waits in an event loop of its own).
    const QDBusMessage idle = reader.call(query, QDBus::BlockWithGui, 5000);
    ASSERT_EQ(idle.type(), QDBusMessage::ReplyMessage) << idle.errorMessage().toStdString();

    // A paced one-chip download of a few seconds; the query goes out a second into it.
    loggersim::Options options = oneChip();
    options.pace = true;
    options.bitRate = 38400;
    SimulatedLogger logger(options);
    std::atomic<long long> answeredInMs{-1};
    std::atomic<int> blocksWhenAnswered{-1};
    std::atomic<bool> answered{false};
    std::thread screenReader([&] {
        while (logger.blocksServed() < 16) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        QElapsedTimer took;
        took.start();
        const QDBusMessage reply = reader.call(query, QDBus::Block, 30000);
        answeredInMs = took.elapsed();
        blocksWhenAnswered = logger.blocksServed();
        answered = reply.type() == QDBusMessage::ReplyMessage;
    });
    // Clicked as a user clicks: the press and release come from the window system's queue, so
    // the download runs inside the event loop's delivery of them, as it does for a user.
    queueClick(screen.CmdStart);
    QTRY_VERIFY_WITH_TIMEOUT(blocksWhenAnswered.load() >= 0 && !screen.busy(), 60000);
    screenReader.join();

    EXPECT_TRUE(answered);
    EXPECT_LT(answeredInMs.load(), 1000);
    EXPECT_LT(blocksWhenAnswered.load(), 128) << "answered only once the transfer had ended";
    EXPECT_TRUE(shell.dialogs_.shown.empty());
    EXPECT_TRUE(work.exists("Tessaran 21May04 10-20-30.txt"));
    QDBusConnection::disconnectFromBus(QStringLiteral("screen reader"));
}

}  // namespace
}  // namespace tessaran

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
    }
    // On an X server, with the two buses, the bridge serves the accessibility bus; without a
    // server the test is skipped on the offscreen platform.
    const bool haveDisplay = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool haveBuses =
        haveDisplay && tessaran::sessionBus.start() && tessaran::accessibilityBus.start();
    qputenv("QT_QPA_PLATFORM", haveDisplay ? "xcb" : "offscreen");
    if (haveBuses) {
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                QByteArray::fromStdString(tessaran::sessionBus.address));
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    QApplication app(argc, argv);
    tessaran::BusService service;
    if (haveBuses) {
        QDBusConnection desktop = QDBusConnection::sessionBus();
        desktop.registerVirtualObject(QStringLiteral("/org/a11y/bus"), &service);
        desktop.registerService(QStringLiteral("org.a11y.Bus"));
    }
    return RUN_ALL_TESTS();
}
