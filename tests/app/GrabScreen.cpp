// grab-screen OUT.png: saves the X screen once a window is on it and it has stopped changing
// (two grabs 300 ms apart alike), or after 30 seconds. The test of the built program's window
// reads the picture.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>

namespace {

bool blank(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            if (image.pixel(x, y) != first) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: grab-screen OUT.png\n", stderr);
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    QElapsedTimer clock;
    clock.start();
    QImage last;
    while (true) {
        const QImage now = screen->grabWindow(0).toImage();
        if ((!blank(now) && now == last) || clock.elapsed() > 30000) {
            return now.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        }
        last = now;
        QThread::msleep(300);
    }
}
