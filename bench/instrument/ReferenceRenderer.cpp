// The central camera as it was before the tabled, banded renderer: every sample traces its ray
// with four extra sag evaluations for the gradient (each with its own sin, cos and exp) and an
// Illinois search over the whole cone, and the blur and the noise run on one thread after the
// rows. Compiled into bench_renderer only, so that the old
// and the new renderer print side by side on the same eyes.
#include "ReferenceRenderer.h"

#include "Meridians.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace lumetra::sim::reference {

using lumetra::sim::ConeGeometry;
using lumetra::sim::GrayImage;
using lumetra::sim::ModelEye;
using lumetra::sim::RenderOptions;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Grey levels of what the camera sees.
constexpr double kRingPeak = 215.0;   // first ring; outer rings fall off
constexpr double kRingFallOff = 0.35; // fraction lost from the first to the last ring
constexpr double kPupilGrey = 8.0;
constexpr double kIrisGrey = 42.0;
constexpr double kScleraGrey = 120.0;
constexpr double kLidGrey = 135.0;

double softWindow(double d)
{
    const double half = 0.5 * kRingLitFraction;
    const double e = 0.5 * kRingEdgeSoftness;
    d = std::fabs(d);
    if (d <= half - e)
        return 1.0;
    if (d >= half + e)
        return 0.0;
    return 0.5 * (1.0 + std::cos(kPi * (d - (half - e)) / (2.0 * e)));
}

// Lids: margins are gentle parabolas through the given height on the vertical meridian.
bool underLid(const ModelEye& eye, double x, double y)
{
    const double bend = x * x / (2.0 * 14.0);
    if (eye.upperLid_mm > 0.0 && y > eye.dy_mm + eye.upperLid_mm + bend)
        return true;
    if (eye.lowerLid_mm > 0.0 && y < eye.dy_mm - eye.lowerLid_mm - bend)
        return true;
    return false;
}

double diffuse(const ModelEye& eye, double x, double y)
{
    const double px = x - eye.dx_mm;
    const double py = y - eye.dy_mm;
    const double rp = std::sqrt(px * px + py * py);
    if (rp > eye.limbusRadius_mm)
        return kScleraGrey;
    if (rp < eye.pupilRadius_mm || eye.pupilRadius_mm <= 0.0)
        return kPupilGrey; // pupil, or the dark polished steel of a calibration sphere
    // Iris: radial fibres, a little brighter towards the limbus.
    const double angle = std::atan2(py, px);
    return kIrisGrey + 6.0 * std::sin(37.0 * angle) * std::sin(11.0 * rp) + 8.0 * (rp / eye.limbusRadius_mm);
}

double wallBrightnessReference(double u, int ringCount)
{
    const int r = int(std::lround(u));
    if (r < 1 || r > ringCount)
        return 0.0;
    const double level = kRingPeak * (1.0 - kRingFallOff * double(r - 1) / std::max(1, ringCount - 1));
    return level * softWindow(u - r);
}

bool reflectedRingIndexReference(const ModelEye& eye, const ConeGeometry& cone, double x, double y, double& u)
{
    double s, sx, sy;
    if (!eye.sag(x, y, s) || !eye.gradient(x, y, sx, sy))
        return false;
    // Camera ray (0, 0, -1) towards the eye; z grows towards the camera, the surface lies at
    // z = -s. Reflected direction r = d - 2 (d.n) n with n = (sx, sy, 1) / L.
    const double l2 = 1.0 + sx * sx + sy * sy;
    const double rx = 2.0 * sx / l2;
    const double ry = 2.0 * sy / l2;
    const double rz = (2.0 - l2) / l2;
    if (rz <= 1e-6)
        return false;
    // f(t) = radius of the ray where it crosses the wall's plane at ring index t, minus the
    // wall radius: falls strictly with t (the wall comes nearer and widens outwards).
    auto f = [&](double t) {
        double za, ya;
        cone.wallAt(t, za, ya);
        const double k = (za + s) / rz;
        const double px = x + k * rx;
        const double py = y + k * ry;
        return std::sqrt(px * px + py * py) - ya;
    };
    double lo = 0.0, hi = cone.ringCount() + 1.0;
    double flo = f(lo), fhi = f(hi);
    if (flo <= 0.0 || fhi >= 0.0)
        return false;
    // Illinois regula falsi: a handful of steps on this smooth monotone function.
    int side = 0;
    double t = lo;
    for (int it = 0; it < 60; ++it) {
        t = (lo * fhi - hi * flo) / (fhi - flo);
        const double ft = f(t);
        if (std::fabs(ft) < 1e-10 || hi - lo < 1e-10)
            break;
        if (ft > 0.0) {
            lo = t;
            flo = ft;
            if (side == 1)
                fhi *= 0.5;
            side = 1;
        } else {
            hi = t;
            fhi = ft;
            if (side == -1)
                flo *= 0.5;
            side = -1;
        }
    }
    u = t;
    return true;
}

} // namespace

GrayImage renderCentralReference(const ModelEye& eye, const ConeGeometry& nominalCone,
                                 const RenderOptions& options)
{
    const ConeGeometry cone =
        eye.distanceError_mm != 0.0 ? nominalCone.shifted(eye.distanceError_mm) : nominalCone;
    const double f = options.correctionFactor_mm;
    const int ss = std::max(1, options.supersampling);
    const int rings = cone.ringCount();
    GrayImage image(kImageWidth, kImageHeight);
    auto renderRow = [&](int py) {
        for (int px = 0; px < kImageWidth; ++px) {
            double acc = 0.0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const double X = px - 0.5 + (sx + 0.5) / ss;
                    const double Y = py - 0.5 + (sy + 0.5) / ss;
                    const double x = (X - kAxisX_px) * f;
                    const double y = (kAxisY_px - Y) * f;
                    if (underLid(eye, x, y)) {
                        acc += kLidGrey + 10.0 * std::sin(3.1 * x) * std::sin(2.3 * y);
                        continue;
                    }
                    double value = diffuse(eye, x, y);
                    double u;
                    if (reflectedRingIndexReference(eye, cone, x, y, u))
                        value += wallBrightnessReference(u, rings);
                    acc += std::min(value, 255.0);
                }
            image.at(px, py) = float(acc / (ss * ss));
        }
    };
    // Rows are independent: the capture window's preview and the tests use every core. (Here
    // the count can be set, for the benchmark's one-core column.)
    const int threads =
        options.threads > 0 ? options.threads : int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back([&] {
            for (int row; (row = next.fetch_add(1)) < kImageHeight;)
                renderRow(row);
        });
    for (int row; (row = next.fetch_add(1)) < kImageHeight;)
        renderRow(row);
    for (std::thread& t : pool)
        t.join();
    gaussianBlur(image, eye.defocus_px);
    if (eye.noise_grey > 0.0) {
        std::mt19937 rng(options.noiseSeed);
        std::normal_distribution<float> noise(0.0f, float(eye.noise_grey));
        for (float& v : image.pixels)
            v = std::clamp(v + noise(rng), 0.0f, 255.0f);
    }
    return image;
}

GrayImage renderLateralReference(const ModelEye& eye, bool rightEye, const RenderOptions& options)
{
    // Side view at half the central magnification: the whole cornea and some of the face fit.
    // Columns are depth (the examiner on one side), rows the vertical.
    const double scale = 0.04; // mm per pixel
    GrayImage image(kImageWidth, kImageHeight, 25.0f);
    const double apexColumn = rightEye ? 220.0 : 420.0;
    const double towardsEye = rightEye ? 1.0 : -1.0;
    for (int py = 0; py < kImageHeight; ++py) {
        const double y = (kAxisY_px - py) * scale;
        double s;
        const bool onCornea = eye.sag(eye.dx_mm, y, s);
        if (!onCornea) {
            // Beyond the limbus the sclera continues on a larger sphere.
            const double rs = 11.5, yl = eye.limbusRadius_mm;
            double sl = 0.0;
            eye.sag(eye.dx_mm, eye.dy_mm + (y > eye.dy_mm ? 1 : -1) * (yl - 1e-6), sl);
            const double dy = std::fabs(y - eye.dy_mm);
            s = dy < rs ? sl + (std::sqrt(rs * rs - yl * yl) - std::sqrt(rs * rs - dy * dy)) : 1e9;
        }
        for (int px = 0; px < kImageWidth; ++px) {
            const double depth = (px - apexColumn) * towardsEye * scale;
            if (depth >= s) {
                const double tissue = onCornea ? 95.0 : 150.0;
                image.at(px, py) = float(tissue + 30.0 * std::exp(-(depth - s) / 0.3));
            }
        }
    }
    gaussianBlur(image, 0.8);
    if (eye.noise_grey > 0.0) {
        std::mt19937 rng(options.noiseSeed ^ 0x9e3779b9u);
        std::normal_distribution<float> noise(0.0f, float(eye.noise_grey));
        for (float& v : image.pixels)
            v = std::clamp(v + noise(rng), 0.0f, 255.0f);
    }
    return image;
}

} // namespace lumetra::sim::reference
