// Build-time tool: writes the 48 × 24 toolbar pictures of the comparison modules (NAME.bmp
// beside NAME.so): hot picture at x 0..23, normal one at x 24..47, magenta transparent.
//
//   lumetra-compare-buttons DIR   writes DIR/Duplo.bmp, MultiMapas.bmp, Diferencial.bmp, MultiOrto.bmp

#include "ColourScale.h"

#include <QDir>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Disc
{
    double cx, cy, r; ///< in pixels of the 24 × 24 square
    double warmth;    ///< 0 cold .. 1 warm at the centre
};

QColor paletteAt(double t)
{
    const auto& pal = lumetra::mapdraw::ColourScale::palette();
    const int i = std::clamp(int(std::lround(t * double(pal.size() - 1))), 0, int(pal.size()) - 1);
    return pal[std::size_t(i)];
}

void drawSquare(QImage& image, int x0, const std::vector<Disc>& discs, bool hot)
{
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            QColor colour(255, 0, 255);
            for (const Disc& d : discs) {
                const double r = std::hypot(x - d.cx, y - d.cy) / d.r;
                if (r > 1.0)
                    continue;
                colour = r > 0.82 ? QColor(40, 40, 40) : paletteAt(std::clamp(d.warmth - 0.45 * r, 0.0, 1.0));
                if (!hot && r <= 0.82)
                    colour = QColor((colour.red() + 400) / 3, (colour.green() + 400) / 3,
                                    (colour.blue() + 400) / 3);
            }
            image.setPixelColor(x0 + x, y, colour);
        }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: lumetra-compare-buttons DIRETORIO\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    const struct
    {
        const char* name;
        std::vector<Disc> discs;
    } pictures[] = {
        {"Duplo", {{6.5, 12, 6, 0.8}, {17.5, 12, 6, 0.55}}},
        {"MultiMapas", {{6, 6, 5.2, 0.5}, {18, 6, 5.2, 0.65}, {6, 18, 5.2, 0.8}, {18, 18, 5.2, 0.95}}},
        {"Diferencial", {{7, 8, 6.5, 0.8}, {16, 15, 8, 0.5}}},
        {"MultiOrto", {{6, 6, 5.2, 0.3}, {18, 6, 5.2, 0.3}, {6, 18, 5.2, 0.3}, {18, 18, 5.2, 0.3}}},
    };
    for (const auto& p : pictures) {
        QImage image(48, 24, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 255));
        drawSquare(image, 0, p.discs, true);
        drawSquare(image, 24, p.discs, false);
        const QString path = dir + QStringLiteral("/") + QString::fromLatin1(p.name) + QStringLiteral(".bmp");
        if (!image.save(path, "BMP")) {
            std::fprintf(stderr, "não foi possível gravar %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
