#include "ColourScale.h"

#include "DisplayFormat.h"
#include "PolarGrid.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace lumetra::mapdraw {

namespace {

struct AbsoluteRule
{
    double origin;
    double step;
};

AbsoluteRule absoluteRule(Quantity q)
{
    // Power: 28.5 .. 67.5 D puts an average cornea (43 D) in the greens and a keratoconus
    // apex (55-60 D) in the reds. Elevation: the difference map runs from 0 upwards and spans
    // some 150 um on a toric or keratoconic cornea, so 10 um bands reach 260 um.
    return q == Quantity::Power_D ? AbsoluteRule{28.5, 1.5} : AbsoluteRule{0.0, 10.0};
}

} // namespace

const std::vector<QColor>& ColourScale::palette()
{
    static const std::vector<QColor> colours = {
        {20, 0, 90},   {30, 0, 140},   {30, 20, 190}, {20, 50, 230}, {0, 90, 255},  {0, 130, 255},
        {0, 170, 240}, {0, 200, 210},  {0, 190, 150}, {0, 170, 80},  {60, 200, 40}, {130, 220, 0},
        {200, 235, 0}, {255, 240, 0},  {255, 210, 0}, {255, 175, 0}, {255, 140, 0}, {255, 100, 0},
        {250, 60, 0},  {230, 20, 0},   {200, 0, 0},   {170, 0, 30},  {150, 0, 70},  {170, 0, 130},
        {200, 0, 190}, {230, 80, 230},
    };
    return colours;
}

ColourScale ColourScale::absolute(Quantity quantity)
{
    const AbsoluteRule rule = absoluteRule(quantity);
    ColourScale s;
    s.m_quantity = quantity;
    s.m_absolute = true;
    s.m_origin = rule.origin;
    s.m_step = rule.step;
    s.m_colours = palette();
    return s;
}

std::vector<double> ColourScale::normalisedSteps(Quantity quantity)
{
    if (quantity == Quantity::Power_D)
        return {0.5, 1.0, 1.5};
    return {1.0, 2.5, 5.0, 10.0};
}

namespace {
int bandsFor(double min, double max, double step)
{
    const double lo = std::floor(min / step) * step;
    // A value exactly on the top boundary belongs to a band of its own.
    return std::max(1, int(std::floor((max - lo) / step + 1e-9)) + 1);
}
} // namespace

double ColourScale::automaticStep(Quantity quantity, double min, double max)
{
    const std::vector<double> steps = normalisedSteps(quantity);
    for (double step : steps)
        if (bandsFor(min, max, step) <= kNormalisedTarget)
            return step;
    return steps.back();
}

ColourScale ColourScale::normalised(Quantity quantity, double min, double max, double step)
{
    if (!(step > 0.0) || !std::isfinite(step))
        step = automaticStep(quantity, min, max);
    if (max < min)
        std::swap(min, max);
    ColourScale s;
    s.m_quantity = quantity;
    s.m_absolute = false;
    s.m_step = step;
    int bands = bandsFor(min, max, step);
    double origin = std::floor(min / step) * step;
    if (bands > kPaletteSize) {
        // Keep the scale centred on the eye's range; the extremes take the end colours.
        const double centre = 0.5 * (min + max);
        origin = std::floor((centre - 0.5 * kPaletteSize * step) / step) * step;
        bands = kPaletteSize;
    }
    s.m_origin = origin;
    // Spread the bands over the whole palette so that a narrow range still runs cold to warm.
    const auto& pal = palette();
    for (int b = 0; b < bands; ++b) {
        const int idx =
            bands == 1 ? kPaletteSize / 2 : int(std::lround(double(b) * (kPaletteSize - 1) / (bands - 1)));
        s.m_colours.push_back(pal[std::size_t(idx)]);
    }
    return s;
}

const std::vector<QColor>& ColourScale::centredPalette()
{
    static const std::vector<QColor> colours = {
        {20, 20, 120},   {35, 50, 160},  {60, 90, 195},  {90, 130, 220}, {120, 170, 240}, {160, 205, 255},
        {205, 205, 205}, // neutral: no change, on the sphere
        {255, 230, 130}, {250, 195, 90}, {240, 150, 60}, {225, 100, 40}, {200, 50, 30},   {160, 0, 25},
    };
    return colours;
}

QColor ColourScale::neutralColour()
{
    return centredPalette()[kCentredTarget / 2];
}

ColourScale ColourScale::centred(Quantity quantity, double maxAbs, const std::vector<double>& steps,
                                 double minSpan)
{
    double span = std::isfinite(maxAbs) ? std::abs(maxAbs) : 0.0;
    span = std::max(span, std::abs(minSpan));
    double step = steps.empty() ? 1.0 : steps.back();
    for (double s : steps)
        if (s > 0 && 2 * int(std::ceil(span / s - 0.5 - 1e-9)) + 1 <= kCentredTarget) {
            step = s;
            break;
        }
    // Bands [(b - half - 0.5) step, (b - half + 0.5) step): zero in the middle of the middle band.
    const int half = std::clamp(int(std::ceil(span / step - 0.5 - 1e-9)), 1, kCentredTarget / 2);
    ColourScale s;
    s.m_quantity = quantity;
    s.m_absolute = false;
    s.m_centred = true;
    s.m_step = step;
    s.m_origin = -(half + 0.5) * step;
    // Blues for below (flatter, lower), warm for above; paler towards the neutral middle. Fewer
    // bands spread over the whole table so that the outermost still reads as much.
    const std::vector<QColor>& table = centredPalette();
    const int side = kCentredTarget / 2;
    for (int b = 0; b < 2 * half + 1; ++b) {
        const int d = b - half;
        const int step = int(std::lround(double(std::abs(d)) * side / half));
        s.m_colours.push_back(table[std::size_t(side + (d < 0 ? -step : step))]);
    }
    return s;
}

QString ColourScale::unit() const
{
    return m_quantity == Quantity::Power_D ? QStringLiteral("D") : QString::fromUtf8("\u00b5m");
}

QString ColourScale::format(double value) const
{
    int decimals = m_quantity == Quantity::Power_D ? 2 : 1;
    // A step finer than the quantity's decimals (an aberrometry scale of 0.05 µm) needs its own.
    auto fits = [this](int d) {
        const double scaled = m_step * std::pow(10.0, d);
        return std::abs(scaled - std::round(scaled)) <= 1e-6;
    };
    while (decimals < 4 && !fits(decimals))
        ++decimals;
    return display::number(value, decimals);
}

QString ColourScale::describe() const
{
    return QStringLiteral("%1 %2 %3")
        .arg(m_absolute  ? QStringLiteral("Absoluta")
             : m_centred ? QStringLiteral("Centrada")
                         : QStringLiteral("Normalizada"))
        .arg(display::number(m_step, 2), unit());
}

QColor colourFromName(const QString& name)
{
    // Accents folded so that "Marrom"/"Cinza"/"Lilás" typed either way still match.
    QString key = name.trimmed().toLower().normalized(QString::NormalizationForm_D);
    key.remove(QRegularExpression(QStringLiteral("[\\x{0300}-\\x{036f}]")));
    struct Entry
    {
        const char* name;
        QColor colour;
    };
    static const Entry table[] = {
        {"preta", Qt::black},
        {"preto", Qt::black},
        {"branca", Qt::white},
        {"branco", Qt::white},
        {"vermelha", QColor(220, 0, 0)},
        {"vermelho", QColor(220, 0, 0)},
        {"azul", QColor(0, 0, 220)},
        {"amarela", QColor(255, 230, 0)},
        {"amarelo", QColor(255, 230, 0)},
        {"verde", QColor(0, 150, 0)},
        {"cinza", QColor(128, 128, 128)},
        {"laranja", QColor(255, 140, 0)},
        {"rosa", QColor(255, 105, 180)},
        {"roxa", QColor(128, 0, 160)},
        {"roxo", QColor(128, 0, 160)},
        {"marrom", QColor(120, 70, 20)},
        {"lilas", QColor(200, 160, 230)},
    };
    for (const Entry& e : table)
        if (key == QLatin1String(e.name))
            return e.colour;
    return Qt::black;
}

ColourScale ColourScale::sharedNormalised(Quantity quantity, const std::vector<const PolarGrid*>& grids,
                                          double step)
{
    double lo = 0, hi = 0;
    bool any = false;
    for (const PolarGrid* grid : grids) {
        if (!grid)
            continue;
        const ValueRange r = grid->trimmedRange(0.005);
        if (r.empty)
            continue;
        lo = any ? std::min(lo, r.min) : r.min;
        hi = any ? std::max(hi, r.max) : r.max;
        any = true;
    }
    if (!any)
        return absolute(quantity);
    return normalised(quantity, lo, hi, step);
}

} // namespace lumetra::mapdraw
