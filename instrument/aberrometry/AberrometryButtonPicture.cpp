// Build-time tool: writes the 48 × 24 toolbar picture of the aberrometry module (Aberrometria.bmp
// beside Aberrometria.so): a point-spread pattern, hot picture at x 0..23, normal at
// 24..47, magenta (255, 0, 255) transparent.
//
//   lumetra-aberrometry-button DIR

#include <algorithm>

#include <QDir>
#include <QImage>
#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: lumetra-aberrometry-button DIRETORIO\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    QImage image(48, 24, QImage::Format_RGB32);
    for (int half = 0; half < 2; ++half)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const double dx = (x - 11.5) / 10.6, dy = (11.5 - y) / 10.6;
                const double r = std::hypot(dx, dy);
                QColor c(255, 0, 255);
                if (r <= 1.0) {
                    // A comatic blur: a bright core with a flare towards the inferior side.
                    const double v = std::exp(-(dx * dx + (dy + 0.15) * (dy + 0.15)) / 0.02) +
                                     0.45 * std::exp(-(dx * dx) / 0.03 - (dy + 0.45) * (dy + 0.45) / 0.12);
                    const int g = std::clamp(int(60 + 195 * std::min(1.0, v)), 0, 255);
                    c = r > 0.88 ? QColor(40, 40, 40) : QColor(g / 3, g / 2, g);
                    if (half == 1 && r <= 0.88)
                        c = QColor((c.red() + 2 * 200) / 3, (c.green() + 2 * 200) / 3,
                                   (c.blue() + 2 * 200) / 3);
                }
                image.setPixelColor(half * 24 + x, y, c);
            }
    const QString path = dir + QStringLiteral("/Aberrometria.bmp");
    if (!image.save(path, "BMP")) {
        std::fprintf(stderr, "lumetra-aberrometry-button: não foi possível gravar %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
