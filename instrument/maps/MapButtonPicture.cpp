// Build-time tool: writes the 48 × 24 toolbar pictures of the map modules (NAME.bmp beside
// NAME.so). The left square (x 0..23) is the hot picture, the right one (x 24..47) the
// normal picture; magenta (255, 0, 255) is transparent, so the disc has a hard edge.
//
//   lumetra-map-buttons DIR     writes DIR/Axial.bmp, Tangencial.bmp, Refrativo.bmp, Elevacao.bmp

#include "ColourScale.h"

#include <QDir>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using lumetra::mapdraw::ColourScale;

/// A picture value 0..1 (cold to warm) at a point of the unit disc.
using Pattern = std::function<double(double x, double y)>;

QColor paletteAt(double t)
{
    const auto& pal = ColourScale::palette();
    const int i = std::clamp(int(std::lround(t * double(pal.size() - 1))), 0, int(pal.size()) - 1);
    return pal[std::size_t(i)];
}

void drawSquare(QImage& image, int x0, const Pattern& pattern, bool hot)
{
    const double c = 11.5, radius = 10.6;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const double dx = (x - c) / radius, dy = (c - y) / radius;
            const double r = std::hypot(dx, dy);
            QColor colour(255, 0, 255);
            if (r <= 1.0) {
                colour = r > 0.88 ? QColor(40, 40, 40) : paletteAt(std::clamp(pattern(dx, dy), 0.0, 1.0));
                if (!hot && r <= 0.88) // the normal picture is a quieter copy of the hot one
                    colour = QColor((colour.red() + 2 * 200) / 3, (colour.green() + 2 * 200) / 3,
                                    (colour.blue() + 2 * 200) / 3);
            }
            image.setPixelColor(x0 + x, y, colour);
        }
}

double bands(double t, int n)
{
    return std::floor(t * n) / (n - 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: lumetra-map-buttons DIRETORIO\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    struct Picture
    {
        const char* name;
        Pattern pattern;
    } pictures[] = {
        // A bow-tie: steep vertical meridian of a toric cornea.
        {"Axial",
         [](double x, double y) {
             const double a = std::atan2(y, x);
             return bands(0.15 + 0.75 * std::pow(std::sin(a), 2) * (0.4 + 0.6 * std::hypot(x, y)), 6);
         }},
        // A narrower, sharper bow-tie, as tangential maps show it.
        {"Tangencial",
         [](double x, double y) {
             const double a = std::atan2(y, x);
             return bands(0.1 + 0.9 * std::pow(std::sin(a), 6) * std::hypot(x, y) * 1.2, 7);
         }},
        // Concentric zones, power rising towards the periphery.
        {"Refrativo", [](double x, double y) { return bands(0.2 + 0.7 * (x * x + y * y), 6); }},
        // An island above the best-fit sphere, off centre.
        {"Elevacao", [](double x, double y) { return bands(0.85 - 0.9 * std::hypot(x - 0.15, y + 0.2), 7); }},
    };
    for (const Picture& p : pictures) {
        QImage image(48, 24, QImage::Format_RGB32);
        drawSquare(image, 0, p.pattern, true);
        drawSquare(image, 24, p.pattern, false);
        const QString path = dir + QLatin1Char('/') + QLatin1String(p.name) + QStringLiteral(".bmp");
        if (!image.save(path, "BMP")) {
            std::fprintf(stderr, "lumetra-map-buttons: não foi possível gravar %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
