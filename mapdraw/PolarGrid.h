#pragma once
/// \file
/// The polar grid a map is drawn from, and the one meridian convention of all map drawing.
///
/// Grid: 360 meridians (i = 0..359) × 301 radial samples (k = 0..300); sample k lies k image
/// units from the corneal centre (k × CorrectionFactor millimetres). Each sample carries a value
/// and a validity flag; the exam data mark "no value" with 0 in the power grid, but 0 is a real
/// value of an elevation map, so validity is kept apart from the value.
///
/// Meridian convention (examiner's view, angles counter-clockwise from the examiner's right):
/// meridian i is drawn at θ(i) = (179 − i) mod 360 degrees, so i = 179 lies at 0°, i = 89 at
/// 90°, i = 359 at 180° and i = 269 at 270°. This is the direction in which ring detection
/// measures meridian i in the central image (x to the right, y up), so a feature is drawn
/// where it lies on the eye. Its clinical axis is θ(i) mod 180 = (179 − i) mod 180: for the
/// meridian pair c = (c − 1, c + 179) of the simulated keratometry, meridian c − 1 points at
/// exactly the steep axis 180 − c it reports.

#include <functional>
#include <vector>

namespace lumetra::mapdraw {

constexpr int kMeridians = 360;
constexpr int kSamples = 301;
constexpr int kOuterSample = kSamples - 1;

/// Drawing angle of meridian i in degrees, 0..359 (see the convention above).
double meridianAngle_deg(int meridian);
/// Continuous meridian index (0 ≤ result < 360) of a drawing angle in degrees (any value).
double meridianAt(double angle_deg);
/// Clinical axis of meridian i in whole degrees, 0..179.
int clinicalAxis_deg(int meridian);

/// Lowest and highest valid value; empty when the grid has no valid sample.
struct ValueRange
{
    double min = 0.0;
    double max = 0.0;
    bool empty = true;
};

class PolarGrid
{
public:
    /// A grid without any valid sample.
    PolarGrid();

    /// Builds the grid from a value function; valid(i, k) decides which samples count.
    static PolarGrid build(const std::function<double(int, int)>& value,
                           const std::function<bool(int, int)>& valid);
    /// A power grid as the exam computation leaves it: 0 means "no value".
    static PolarGrid fromPowerGrid(const std::function<double(int, int)>& value);

    double value(int meridian, int sample) const { return m_values[index(meridian, sample)]; }
    bool valid(int meridian, int sample) const { return m_valid[index(meridian, sample)] != 0; }
    void set(int meridian, int sample, double value);
    void clear(int meridian, int sample);

    /// Smooth value at a continuous position: bilinear between the two neighbouring meridians
    /// (wrapping 359 → 0) and the two neighbouring samples. A missing meridian takes its
    /// neighbour's value; radially the value reaches half a sample beyond the last valid one.
    /// False (and \p out untouched) where there is no value.
    bool sample(double meridian, double sample_units, double& out) const;
    /// The same at a point given in image units from the centre, x to the examiner's right and
    /// y upwards.
    bool sampleAt(double x_units, double y_units, double& out) const;

    /// Where a continuous position falls in the grid: the two meridians and samples around it
    /// and the weights between them. It depends on the position only, so a drawing of fixed
    /// size finds its cells once and samples any grid through them.
    struct Cell
    {
        int m0 = 0, m1 = 0, k0 = 0, k1 = 0;
        double tm = 0.0, tk = 0.0;
    };
    /// False where no grid reaches (negative or beyond half a sample past the outermost).
    static bool cellOf(double meridian, double sample_units, Cell& cell);
    static bool cellAt(double x_units, double y_units, Cell& cell);
    /// sample() through a cell (inline: a map's drawing asks it once per pixel).
    bool sampleCell(const Cell& cell, double& out) const;

    /// Range of the valid values within \p maxSample (inclusive).
    ValueRange range(int maxSample = kOuterSample) const;
    /// The same without the extremes: the values at the \p trim and 1 − \p trim quantiles, so
    /// that a few stray samples at the data edge do not stretch a normalised scale.
    ValueRange trimmedRange(double trim, int maxSample = kOuterSample) const;
    /// Mean of the valid values of one meridian at samples 0..maxSample; false when none.
    bool meridianMean(int meridian, int maxSample, double& mean) const;
    /// Largest k with a valid sample on any meridian; −1 for an empty grid.
    int outerSample() const;

private:
    static int index(int meridian, int sample) { return meridian * kSamples + sample; }

    std::vector<double> m_values;
    std::vector<unsigned char> m_valid;
};

inline bool PolarGrid::sampleCell(const Cell& c, double& out) const
{
    // Around the circle a missing meridian is bridged by its neighbour (a meridian the ring
    // detection lost must not leave a spoke); along the radius the map ends within half a
    // sample of the last value, so the drawn edge stays where the data end.
    auto across = [&](int k, double& v) {
        const bool a = valid(c.m0, k), b = valid(c.m1, k);
        if (a && b)
            v = (1.0 - c.tm) * value(c.m0, k) + c.tm * value(c.m1, k);
        else if (a)
            v = value(c.m0, k);
        else if (b)
            v = value(c.m1, k);
        return a || b;
    };
    double v0 = 0.0, v1 = 0.0;
    const bool has0 = across(c.k0, v0);
    const bool has1 = c.tk > 0.0 && across(c.k1, v1);
    if (has0 && has1)
        out = (1.0 - c.tk) * v0 + c.tk * v1;
    else if (has0 && c.tk <= 0.5)
        out = v0;
    else if (has1 && c.tk >= 0.5)
        out = v1;
    else
        return false;
    return true;
}

} // namespace lumetra::mapdraw
