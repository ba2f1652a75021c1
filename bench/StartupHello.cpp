// The Qt Widgets hello-world the program's start is measured against (startup_bench): one
// window of the given size holding one label, as small a Widgets program as shows a window.
// With "text-box" it also holds a one-line text box, which lays out its text, and so loads the
// font configuration and a font, before the window is on the screen, as the program's currency
// box does.
//   startup_hello WIDTH HEIGHT [text-box]

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Hello, world"));
    if (argc > 2) {
        window.resize(QString::fromLocal8Bit(argv[1]).toInt(),
                      QString::fromLocal8Bit(argv[2]).toInt());
    }
    if (argc > 3 && QByteArray(argv[3]) == "text-box") {
        (new QLineEdit(QStringLiteral("\u00a3"), &window))->setGeometry(456, 13, 25, 19);
    }
    window.show();
    return QApplication::exec();
}
