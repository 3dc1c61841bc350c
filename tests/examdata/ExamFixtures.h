#pragma once
// Model corneas for the exam-data tests: surfaces of revolution with exact derivatives, the
// forward reflection through the cone's ring sources, and exams built from them.

#include "ConeLibrary.h"
#include "ExamTypes.h"

#include <QString>
#include <cmath>
#include <functional>
#include <vector>

namespace lumetra::test {

constexpr double kF = 0.02;  // mm per image unit
constexpr double kZ0 = 60.0; // working distance, mm

/// z(h) is the sag behind the apex plane (mm), with its first and second derivatives.
struct Surface
{
    std::function<double(double)> z, dz, d2z;

    static Surface sphere(double R)
    {
        return {[R](double h) { return R - std::sqrt(R * R - h * h); },
                [R](double h) { return h / std::sqrt(R * R - h * h); },
                [R](double h) { return R * R / std::pow(R * R - h * h, 1.5); }};
    }
    /// A sphere with a central protrusion A (mm) of width w (mm): a keratoconus-like apex.
    static Surface bump(double R, double A, double w)
    {
        Surface s = sphere(R);
        auto z0 = s.z, d0 = s.dz, dd0 = s.d2z;
        return {[=](double h) { return z0(h) + A * (1 - std::exp(-h * h / (w * w))); },
                [=](double h) { return d0(h) + A * 2 * h / (w * w) * std::exp(-h * h / (w * w)); },
                [=](double h) {
                    const double e = std::exp(-h * h / (w * w));
                    return dd0(h) + A * (2 / (w * w) - 4 * h * h / (w * w * w * w)) * e;
                }};
    }
    /// Axial power: 337.5 sin(theta) / h, the normal's angle theta from the slope.
    double axialPower(double h) const
    {
        if (h == 0)
            return kKeratometric * d2z(0);
        const double s = dz(h);
        return kKeratometric * s / std::sqrt(1 + s * s) / h;
    }
    /// Tangential power: 337.5 times the meridional curvature.
    double tangentialPower(double h) const
    {
        const double s = dz(h);
        return kKeratometric * d2z(h) / std::pow(1 + s * s, 1.5);
    }
};

/// The height at which the surface reflects the source (Z in front of the apex, Y radial) into
/// an axis-parallel ray: the slope equals tan(atan((Y - h) / (Z + z)) / 2). Both sides are
/// monotonic in h, so bisection finds the one crossing.
inline double reflectionHeight(const Surface& s, double Z, double Y, double hMax = 6.0)
{
    double lo = 0, hi = hMax;
    for (int it = 0; it < 200; ++it) {
        const double h = 0.5 * (lo + hi);
        const double f = s.dz(h) - std::tan(0.5 * std::atan((Y - h) / (Z + s.z(h))));
        (f > 0 ? hi : lo) = h;
    }
    return 0.5 * (lo + hi);
}

/// An exam of a surface seen through the cone: ring positions from the forward reflection,
/// axial powers of the surface at those heights, every meridian alike.
struct ModelExam
{
    TMatrizAngAnel D{};
    TMatrizAngAnel m{};
    TMatrizAng n{};
    std::vector<double> h; // reflection heights of the rings, mm (index j, h[0] = 0)
};

inline ModelExam modelExam(const Surface& s, const ConeData& cone, int rings)
{
    ModelExam e;
    e.h.assign(rings + 1, 0.0);
    for (int j = 1; j <= rings; ++j)
        e.h[j] = reflectionHeight(s, cone.z_mm[j - 1], cone.y_mm[j - 1]);
    for (int i = 0; i < kMeridians; ++i) {
        e.n[i] = rings;
        for (int j = 0; j <= rings; ++j) {
            e.m[i][j] = e.h[j] / kF;
            e.D[i][j] = s.axialPower(e.h[j]);
        }
    }
    return e;
}

inline QString stagedConeLibrary()
{
    return QStringLiteral(LUMETRA_STAGE_DIR "/ViruZere.so");
}

} // namespace lumetra::test
