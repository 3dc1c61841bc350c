// Build-time tool: writes the 48 × 24 toolbar picture of the contact-lens module (LCRigida.bmp
// beside LCRigida.so): a fluorescein pattern under a lens, hot picture at x 0..23, normal at
// 24..47, magenta (255, 0, 255) transparent.
//
//   lumetra-lens-button DIR

#include "TearLayer.h"

#include <QDir>
#include <QImage>
#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: lumetra-lens-button DIRETORIO\n");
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
                    // A steep lens: pooling at the centre, touch in a ring, edge lift outside.
                    const double t = r > 0.86 ? 40.0 : 4.0 + 26.0 * (1.0 - r / 0.75) * (r < 0.75);
                    const auto rgb = lumetra::optics::fluoresceinColour(r > 0.93 ? 0.0 : t);
                    c = r > 0.93 ? QColor(40, 40, 40) : QColor(rgb[0], rgb[1], rgb[2]);
                    if (half == 1 && r <= 0.93)
                        c = QColor((c.red() + 2 * 200) / 3, (c.green() + 2 * 200) / 3,
                                   (c.blue() + 2 * 200) / 3);
                }
                image.setPixelColor(half * 24 + x, y, c);
            }
    const QString path = dir + QStringLiteral("/LCRigida.bmp");
    if (!image.save(path, "BMP")) {
        std::fprintf(stderr, "lumetra-lens-button: não foi possível gravar %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
