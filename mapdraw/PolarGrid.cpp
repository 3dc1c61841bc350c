#include "PolarGrid.h"

#include <algorithm>
#include <cmath>

namespace lumetra::mapdraw {

double meridianAngle_deg(int meridian)
{
    return double(((179 - meridian) % 360 + 360) % 360);
}

double meridianAt(double angle_deg)
{
    double m = std::fmod(179.0 - angle_deg, 360.0);
    if (m < 0.0)
        m += 360.0;
    // fmod can return 360 - epsilon rounded up to exactly 360.
    return m >= 360.0 ? 0.0 : m;
}

int clinicalAxis_deg(int meridian)
{
    return ((179 - meridian) % 180 + 180) % 180;
}

PolarGrid::PolarGrid()
    : m_values(std::size_t(kMeridians) * kSamples, 0.0), m_valid(std::size_t(kMeridians) * kSamples, 0)
{
}

PolarGrid PolarGrid::build(const std::function<double(int, int)>& value,
                           const std::function<bool(int, int)>& valid)
{
    PolarGrid grid;
    for (int i = 0; i < kMeridians; ++i)
        for (int k = 0; k < kSamples; ++k)
            if (valid(i, k))
                grid.set(i, k, value(i, k));
    return grid;
}

PolarGrid PolarGrid::fromPowerGrid(const std::function<double(int, int)>& value)
{
    PolarGrid grid;
    for (int i = 0; i < kMeridians; ++i)
        for (int k = 0; k < kSamples; ++k) {
            const double v = value(i, k);
            if (v != 0.0 && std::isfinite(v))
                grid.set(i, k, v);
        }
    return grid;
}

void PolarGrid::set(int meridian, int sample, double value)
{
    m_values[index(meridian, sample)] = value;
    m_valid[index(meridian, sample)] = 1;
}

void PolarGrid::clear(int meridian, int sample)
{
    m_values[index(meridian, sample)] = 0.0;
    m_valid[index(meridian, sample)] = 0;
}

bool PolarGrid::cellOf(double meridian, double sample_units, Cell& c)
{
    if (!(sample_units >= 0.0) || sample_units > double(kOuterSample) + 0.5)
        return false;
    const double mFloor = std::floor(meridian);
    c.tm = meridian - mFloor;
    c.m0 = int(mFloor) % kMeridians;
    if (c.m0 < 0)
        c.m0 += kMeridians;
    c.m1 = (c.m0 + 1) % kMeridians;
    c.k0 = std::min(int(sample_units), kOuterSample);
    c.k1 = std::min(c.k0 + 1, kOuterSample);
    c.tk = std::min(sample_units - c.k0, 1.0);
    return true;
}

bool PolarGrid::cellAt(double x_units, double y_units, Cell& cell)
{
    const double r = std::hypot(x_units, y_units);
    const double angle = std::atan2(y_units, x_units) * (180.0 / M_PI);
    return cellOf(meridianAt(angle), r, cell);
}

bool PolarGrid::sample(double meridian, double sample_units, double& out) const
{
    Cell c;
    return cellOf(meridian, sample_units, c) && sampleCell(c, out);
}

bool PolarGrid::sampleAt(double x_units, double y_units, double& out) const
{
    Cell c;
    return cellAt(x_units, y_units, c) && sampleCell(c, out);
}

ValueRange PolarGrid::range(int maxSample) const
{
    ValueRange r;
    const int last = std::clamp(maxSample, 0, kOuterSample);
    for (int i = 0; i < kMeridians; ++i)
        for (int k = 0; k <= last; ++k) {
            if (!valid(i, k))
                continue;
            const double v = value(i, k);
            if (r.empty) {
                r.min = r.max = v;
                r.empty = false;
            } else {
                r.min = std::min(r.min, v);
                r.max = std::max(r.max, v);
            }
        }
    return r;
}

ValueRange PolarGrid::trimmedRange(double trim, int maxSample) const
{
    std::vector<double> values;
    const int last = std::clamp(maxSample, 0, kOuterSample);
    for (int i = 0; i < kMeridians; ++i)
        for (int k = 0; k <= last; ++k)
            if (valid(i, k))
                values.push_back(value(i, k));
    ValueRange r;
    if (values.empty())
        return r;
    trim = std::clamp(trim, 0.0, 0.49);
    const auto lo = std::size_t(std::floor(trim * double(values.size() - 1)));
    const auto hi = std::size_t(std::ceil((1.0 - trim) * double(values.size() - 1)));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(lo), values.end());
    r.min = values[lo];
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(hi), values.end());
    r.max = values[hi];
    r.empty = false;
    return r;
}

bool PolarGrid::meridianMean(int meridian, int maxSample, double& mean) const
{
    double sum = 0.0;
    int n = 0;
    const int last = std::clamp(maxSample, 0, kOuterSample);
    for (int k = 0; k <= last; ++k)
        if (valid(meridian, k)) {
            sum += value(meridian, k);
            ++n;
        }
    if (n == 0)
        return false;
    mean = sum / n;
    return true;
}

int PolarGrid::outerSample() const
{
    int outer = -1;
    for (int i = 0; i < kMeridians; ++i)
        for (int k = kOuterSample; k > outer; --k)
            if (valid(i, k)) {
                outer = k;
                break;
            }
    return outer;
}

} // namespace lumetra::mapdraw
