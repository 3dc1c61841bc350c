#include "Keratometer.h"

#include "ModelEye.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace lumetra::sim {

double RingCalibration::apply(int ring, double radius_mm) const
{
    const size_t k = size_t(ring - 1);
    if (k >= intercept.size() || k >= slope.size() || (intercept[k] == 0.0 && slope[k] == 0.0))
        return radius_mm;
    return intercept[k] + slope[k] * radius_mm;
}

bool readCalibration(const std::string& path, RingCalibration& calibration, std::string* error)
{
    calibration = RingCalibration{};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<double> values;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        double v;
        if (!parseNumber(line, v)) {
            if (error)
                *error = "valor inválido no arquivo de coeficientes: \"" + line + "\"";
            return false;
        }
        values.push_back(v);
    }
    for (size_t k = 0; k + 1 < values.size(); k += 2) {
        calibration.intercept.push_back(values[k]);
        calibration.slope.push_back(values[k + 1]);
    }
    return true;
}

MeridianProfile reconstructMeridian(const double* position_px, int count, const ConeGeometry& cone, double f)
{
    MeridianProfile p;
    const int n = std::max(0, std::min(count, cone.ringCount()));
    p.height_mm.assign(size_t(std::max(0, count)), 0.0);
    p.sag_mm = p.radius_mm = p.height_mm;
    double hPrev = 0.0, sPrev = 0.0, sagPrev = 0.0;
    for (int j = 1; j <= n; ++j) {
        const double h = position_px[j] * f;
        const double y = cone.radial_mm(j);
        const double z = cone.axial_mm(j);
        // The sag at this ring depends on its own slope: a few fixed-point steps converge
        // (the sag changes the source angle by parts in 10^4). The slope is the tangent of half
        // the source's angle, tan(atan2(a, b) / 2), by the half-angle rule (no trigonometry:
        // this runs for every ring of every meridian of every frame).
        double slope = 0.0, sag = sagPrev;
        for (int it = 0; it < 4; ++it) {
            const double a = y - h, b = z + sag, r = std::sqrt(a * a + b * b);
            slope = b >= 0.0 ? (r + b > 0.0 ? a / (r + b) : 0.0) : (r - b) / a;
            sag = sagPrev + 0.5 * (h - hPrev) * (slope + sPrev);
        }
        p.height_mm[size_t(j - 1)] = h;
        p.sag_mm[size_t(j - 1)] = sag;
        // h / sin(atan(slope))
        p.radius_mm[size_t(j - 1)] = slope > 0.0 ? h * std::sqrt(1.0 + slope * slope) / slope : 0.0;
        hPrev = h;
        sPrev = slope;
        sagPrev = sag;
    }
    return p;
}

double MeridianProfile::sagAt(double h) const
{
    double hPrev = 0.0, sPrev = 0.0;
    for (size_t j = 0; j < height_mm.size(); ++j) {
        if (h <= height_mm[j] && height_mm[j] > hPrev)
            return sPrev + (sag_mm[j] - sPrev) * (h - hPrev) / (height_mm[j] - hPrev);
        hPrev = height_mm[j];
        sPrev = sag_mm[j];
    }
    if (height_mm.empty())
        return 0.0;
    const double r = radius_mm.back();
    if (!(r > h))
        return sPrev;
    return sPrev + std::sqrt(r * r - hPrev * hPrev) - std::sqrt(r * r - h * h);
}

std::vector<double> axialRadii(const double* position_px, int count, const ConeGeometry& cone, double f)
{
    return reconstructMeridian(position_px, count, cone, f).radius_mm;
}

void measureRingsFromTheirOwnCentres(RingData& rings, const ConeGeometry& cone, double f)
{
    const int n = std::min(cone.ringCount(), kColumns - 1);
    // The rings' mean positions and, from the mean meridian, each ring's magnification.
    std::array<double, kColumns> mean{};
    int reached = 0;
    for (int j = 1; j <= n; ++j) {
        double sum = 0.0;
        int count = 0;
        for (int i = 0; i < kMeridians; ++i)
            if (rings.ringLimit[size_t(i)] >= j) {
                sum += rings.position_px[size_t(i)][size_t(j)];
                ++count;
            }
        if (count < kMeridians / 2)
            break;
        mean[size_t(j)] = sum / count;
        reached = j;
    }
    if (reached < 2)
        return;
    const MeridianProfile profile = reconstructMeridian(mean.data(), reached, cone, f);
    // Shifting the source sideways by dY moves the reflection by du = m dY. With a the
    // source's height above the ring's point and b its distance ahead (sag included), the
    // source's angle beta = atan2(a, b) is twice the surface's slope angle alpha, and a
    // surface of radius R moves its point by R cos(alpha) d(alpha): du = A (b (dY - du) -
    // a s du), A = R cos(alpha) / (2 (a^2 + b^2)), s = tan(alpha).
    std::array<double, kColumns> m{};
    for (int j = 1; j <= reached; ++j) {
        const double h = profile.height_mm[size_t(j - 1)], sag = profile.sag_mm[size_t(j - 1)];
        const double radius = profile.radius_mm[size_t(j - 1)];
        const double a = cone.radial_mm(j) - h, b = cone.axial_mm(j) + sag;
        const double l2 = a * a + b * b, l = std::sqrt(l2);
        const double s = l + b > 0.0 ? a / (l + b) : 0.0;
        const double A = radius / std::sqrt(1.0 + s * s) / (2.0 * l2);
        m[size_t(j)] = A * b / (1.0 + A * (b + a * s));
    }
    // The eye's decentration from ring 1's centre, and each ring's own centre against it.
    const double dx = (rings.centreX_px - kAxisX_px) / (1.0 - m[1]);
    const double dy = (rings.centreY_px - kAxisY_px) / (1.0 - m[1]);
    for (int i = 0; i < kMeridians; ++i) {
        double ux, uy;
        meridianDirection(i, ux, uy);
        const int limit = std::min(rings.ringLimit[size_t(i)], reached);
        for (int j = 2; j <= limit; ++j)
            rings.position_px[size_t(i)][size_t(j)] -= (m[1] - m[size_t(j)]) * (dx * ux + dy * uy);
    }
}

namespace {

// reconstructMeridian's axial radii of four meridians at once, ring by ring, each meridian's
// arithmetic exactly as there: the fixed-point steps of one meridian form a chain of
// dependent square roots and divisions, and four independent chains side by side keep the
// processor busy while each waits.
constexpr int kLanes = 4;
void axialRadii4(const double* const position_px[kLanes], const int count[kLanes], const ConeGeometry& cone,
                 double f, double radius[kLanes][kColumns])
{
    double hPrev[kLanes] = {}, sPrev[kLanes] = {}, sagPrev[kLanes] = {};
    int most = 0;
    for (int l = 0; l < kLanes; ++l)
        most = std::max(most, std::min(count[l], cone.ringCount()));
    for (int j = 1; j <= most; ++j) {
        const double y = cone.radial_mm(j);
        const double z = cone.axial_mm(j);
        double h[kLanes], slope[kLanes], sag[kLanes];
        for (int l = 0; l < kLanes; ++l) {
            // Lanes past their own ring count repeat their last ring (discarded below).
            h[l] = position_px[l][std::min(j, std::max(1, count[l]))] * f;
            slope[l] = 0.0;
            sag[l] = sagPrev[l];
        }
        for (int it = 0; it < 4; ++it)
            for (int l = 0; l < kLanes; ++l) {
                const double a = y - h[l], b = z + sag[l], r = std::sqrt(a * a + b * b);
                slope[l] = b >= 0.0 ? (r + b > 0.0 ? a / (r + b) : 0.0) : (r - b) / a;
                sag[l] = sagPrev[l] + 0.5 * (h[l] - hPrev[l]) * (slope[l] + sPrev[l]);
            }
        for (int l = 0; l < kLanes; ++l) {
            radius[l][j - 1] = slope[l] > 0.0 ? h[l] * std::sqrt(1.0 + slope[l] * slope[l]) / slope[l] : 0.0;
            hPrev[l] = h[l];
            sPrev[l] = slope[l];
            sagPrev[l] = sag[l];
        }
    }
}

} // namespace

void computePowers(const RingData& rings, const ConeGeometry& cone, double f,
                   const RingCalibration& calibration, Matrix& power)
{
    for (auto& row : power)
        row.fill(0.0);
    double radii[kLanes][kColumns];
    static_assert(kMeridians % kLanes == 0);
    for (int i = 0; i < kMeridians; ++i) {
        if (i % kLanes == 0) {
            const double* pos[kLanes];
            int count[kLanes];
            for (int l = 0; l < kLanes; ++l) {
                pos[l] = rings.position_px[size_t(i + l)].data();
                count[l] = std::min(rings.ringLimit[size_t(i + l)], cone.ringCount());
            }
            axialRadii4(pos, count, cone, f, radii);
        }
        const int n = std::min(rings.ringLimit[size_t(i)], cone.ringCount());
        if (n < 2)
            continue;
        const double* pos = rings.position_px[size_t(i)].data();
        double* const r = radii[i % kLanes];
        for (int j = 1; j <= n; ++j) {
            r[size_t(j - 1)] = calibration.apply(j, r[size_t(j - 1)]);
            power[size_t(i)][size_t(j)] = r[size_t(j - 1)] > 0.0 ? 337.5 / r[size_t(j - 1)] : 0.0;
        }
        // Apex: least-squares line of radius against H^2 through the first rings.
        const int m = std::min(n, 6);
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (int j = 1; j <= m; ++j) {
            const double h2 = pos[j] * f * pos[j] * f;
            sx += h2;
            sy += r[size_t(j - 1)];
            sxx += h2 * h2;
            sxy += h2 * r[size_t(j - 1)];
        }
        const double det = m * sxx - sx * sx;
        const double apex = det > 0.0 ? (sxx * sy - sx * sxy) / det : r[0];
        power[size_t(i)][0] = apex > 0.0 ? 337.5 / apex : power[size_t(i)][1];
    }
}

std::vector<double> meanRingRadii(const RingData& rings, const ConeGeometry& cone, double f, int ringCount)
{
    std::vector<double> sum(size_t(std::max(0, ringCount)), 0.0);
    std::vector<int> count(sum.size(), 0);
    for (int i = 0; i < kMeridians; ++i) {
        const int n = std::min({int(rings.ringLimit[size_t(i)]), cone.ringCount(), ringCount});
        const std::vector<double> r = axialRadii(rings.position_px[size_t(i)].data(), n, cone, f);
        for (int j = 0; j < n; ++j) {
            sum[size_t(j)] += r[size_t(j)];
            ++count[size_t(j)];
        }
    }
    for (size_t j = 0; j < sum.size(); ++j)
        sum[j] = count[j] ? sum[j] / count[j] : 0.0;
    return sum;
}

} // namespace lumetra::sim
