// The Qt Widgets hello-world the program's start is measured against (startup_bench): one
// window of the given size holding one label, as small a Widgets program as shows a window.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Hello, world"));
    if (argc > 2) {
        window.resize(QString::fromLocal8Bit(argv[1]).toInt(),
                      QString::fromLocal8Bit(argv[2]).toInt());
    }
    window.show();
    return QApplication::exec();
}
