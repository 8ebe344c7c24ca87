#include "x11/support/screen_colour.h"

#include <cmath>
#include <cstdlib>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace tolva::test {

QRgb averageAt(QPoint at) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 0;
    const QImage shot = screen->grabWindow(0, at.x() - 4, at.y() - 4, 9, 9).toImage();
    if (shot.isNull()) return 0;
    qint64 r = 0, g = 0, b = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
        }
    const qint64 n = qint64(shot.width()) * shot.height();
    return qRgb(int(r / n), int(g / n), int(b / n));
}

QRgb over(QRgb top, double alpha, QRgb bottom) {
    auto mix = [alpha](int t, int b) { return int(std::lround(t * alpha + b * (1 - alpha))); };
    return qRgb(mix(qRed(top), qRed(bottom)), mix(qGreen(top), qGreen(bottom)), mix(qBlue(top), qBlue(bottom)));
}

bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::string describe(QRgb colour) { return QColor::fromRgb(colour).name().toStdString(); }

}  // namespace tolva::test
