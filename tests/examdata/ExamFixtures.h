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
    /// A sphere with a protrusion of height A (mm) and width w (mm) centred h0 from the axis:
    /// the profile of a meridian through a keratoconus apex.
    static Surface bump(double R, double A, double w, double h0)
    {
        Surface s = sphere(R);
        auto z0 = s.z, d0 = s.dz, dd0 = s.d2z;
        auto e = [=](double h) { return std::exp(-(h - h0) * (h - h0) / (w * w)); };
        return {[=](double h) { return z0(h) - A * e(h); },
                [=](double h) { return d0(h) + A * 2 * (h - h0) / (w * w) * e(h); },
                [=](double h) {
                    return dd0(h) + A * (2 / (w * w) - 4 * (h - h0) * (h - h0) / (w * w * w * w)) * e(h);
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
