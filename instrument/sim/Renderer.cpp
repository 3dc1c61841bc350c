#include "Renderer.h"

#include "Meridians.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

namespace lumetra::sim {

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

/// A smooth function tabulated on [from, to] with its derivative and read by cubic Hermite
/// interpolation: within 1e-9 of the function for the tables below, at a fraction of a sine's cost.
class HermiteTable
{
public:
    template <class F, class D>
    HermiteTable(double from, double to, int intervals, const F& f, const D& df)
        : m_from(from), m_step((to - from) / intervals), m_invStep(intervals / (to - from)),
          m_last(intervals - 1)
    {
        for (int i = 0; i <= intervals; ++i) {
            const double x = from + (to - from) * i / intervals;
            m_value.push_back(f(x));
            m_slope.push_back(df(x) * m_step);
        }
    }

    double operator()(double x) const
    {
        const double t = (x - m_from) * m_invStep;
        const int i = std::clamp(int(t), 0, m_last);
        const double s = t - i, r = 1.0 - s;
        const size_t k = size_t(i);
        return (1.0 + 2.0 * s) * r * r * m_value[k] + s * r * r * m_slope[k] +
               s * s * (3.0 - 2.0 * s) * m_value[k + 1] - s * s * r * m_slope[k + 1];
    }

private:
    double m_from, m_step, m_invStep;
    int m_last;
    std::vector<double> m_value, m_slope; // slopes in units of one interval
};

/// wallBrightness with the soft edges' cosine tabled.
class RingLight
{
public:
    explicit RingLight(int ringCount)
        : m_rings(ringCount), m_edge(
                                  0.0, 1.0, 1024, [](double t) { return 0.5 * (1.0 + std::cos(kPi * t)); },
                                  [](double t) { return -0.5 * kPi * std::sin(kPi * t); })
    {
        for (int r = 1; r <= ringCount; ++r)
            m_level.push_back(kRingPeak * (1.0 - kRingFallOff * double(r - 1) / std::max(1, ringCount - 1)));
    }

    double operator()(double u) const
    {
        // u >= 0 here, so this is lround without the library call; where the two could differ
        // (u + 0.5 rounding up to a whole number) the window is dark either way.
        const int r = int(u + 0.5);
        if (r < 1 || r > m_rings)
            return 0.0;
        const double half = 0.5 * kRingLitFraction;
        const double e = 0.5 * kRingEdgeSoftness;
        const double d = std::fabs(u - r);
        const double level = m_level[size_t(r - 1)];
        if (d <= half - e)
            return level;
        if (d >= half + e)
            return 0.0;
        return level * m_edge((d - (half - e)) / (2.0 * e));
    }

private:
    int m_rings;
    HermiteTable m_edge;
    std::vector<double> m_level;
};

} // namespace

double wallBrightness(double u, int ringCount)
{
    const int r = int(std::lround(u));
    if (r < 1 || r > ringCount)
        return 0.0;
    const double level = kRingPeak * (1.0 - kRingFallOff * double(r - 1) / std::max(1, ringCount - 1));
    return level * softWindow(u - r);
}

namespace {

/// What a sample's surface value depends on through x alone (a column of samples) or through y
/// alone (a row): the keratoconus Gaussian and the tear film's waves factor into the two, so a
/// frame evaluates their exponentials and sines once per column and row instead of per sample.
struct AxisTerms
{
    double at = 0;                        ///< x (column) or y (row), mm from the instrument axis
    double fromApex = 0;                  ///< x - dx or y - dy
    double fromCone = 0;                  ///< x or y minus the cone's centre
    double coneGauss = 1;                 ///< exp(-0.5 fromCone^2 / width^2)
    double lidBend = 0;                   ///< columns: the lid margin's rise x^2 / 28
    double lidTexture = 0;                ///< sin(3.1 x) for columns, sin(2.3 y) for rows
    std::vector<double> tearSin, tearCos; ///< per wave: of kx x (columns), of ky y + phase (rows)
};

/// The model eye's surface prepared for one frame: the sag and its exact gradient, rather than
/// central differences of four more sags (the two agree within 1e-8 in slope).
class Surface
{
public:
    explicit Surface(const ModelEye& eye)
        : m_eye(eye),
          m_waves(eye.tearFilm_um > 0.0 ? tearFilmWaves(eye.tearFilmSeed) : std::vector<TearWave>{}),
          m_irisRings(
              0.0, std::max(eye.limbusRadius_mm, 0.1), 4096, [](double r) { return std::sin(11.0 * r); },
              [](double r) { return 11.0 * std::cos(11.0 * r); })
    {
        const double a = eye.axis_deg * kPi / 180.0;
        m_cos = std::cos(a);
        m_sin = std::sin(a);
        m_c1 = 1.0 / eye.r1_mm;
        m_c2 = 1.0 / eye.r2_mm;
        m_limbus2 = eye.limbusRadius_mm * eye.limbusRadius_mm;
        m_coneHeight = eye.keratoconus.present ? eye.keratoconus.height_um * 1e-3 : 0.0;
        m_coneWidth2 = eye.keratoconus.width_mm * eye.keratoconus.width_mm;
        m_tear = eye.tearFilm_um * 1e-3;
    }

    AxisTerms column(double x) const { return terms(x, true); }
    AxisTerms row(double y) const { return terms(y, false); }

    /// Sag and gradient at the sample (column, row); false off the surface. The surface ends
    /// 2e-4 mm inside the limbus, where the camera's edge has always been (the reach of the
    /// central differences the gradient was once taken with).
    bool eval(const AxisTerms& cx, const AxisTerms& cy, double& s, double& sx, double& sy) const
    {
        const double px = cx.fromApex, py = cy.fromApex;
        const double p2 = px * px + py * py;
        constexpr double h = 2e-4;
        if (p2 + 2.0 * h * std::max(std::fabs(px), std::fabs(py)) + h * h > m_limbus2)
            return false;
        const double u = px * m_cos + py * m_sin;
        const double v = -px * m_sin + py * m_cos;
        const double onePlusQ = 1.0 + m_eye.q;
        const double disc = 1.0 - onePlusQ * (m_c1 * m_c1 * u * u + m_c2 * m_c2 * v * v);
        if (disc <= 0.0)
            return false;
        const double root = std::sqrt(disc);
        const double den = 1.0 + root;
        const double both = 1.0 / (root * den); // one division for 1 / den and 1 / root
        const double invDen = root * both;
        const double num = m_c1 * u * u + m_c2 * v * v;
        s = num * invDen;
        // d/du of num / (1 + sqrt(disc)), and likewise in v.
        const double t = num * onePlusQ * den * both;
        const double su = (2.0 * den + t * m_c1) * m_c1 * u * invDen * invDen;
        const double sv = (2.0 * den + t * m_c2) * m_c2 * v * invDen * invDen;
        sx = su * m_cos - sv * m_sin;
        sy = su * m_sin + sv * m_cos;
        if (m_coneHeight > 0.0) {
            const double g = m_coneHeight * cx.coneGauss * cy.coneGauss;
            s -= g;
            sx += g * cx.fromCone / m_coneWidth2;
            sy += g * cy.fromCone / m_coneWidth2;
        }
        if (m_tear > 0.0) {
            double ripple = 0.0, gx = 0.0, gy = 0.0;
            for (size_t k = 0; k < m_waves.size(); ++k) {
                const TearWave& w = m_waves[k];
                const double sine = cx.tearSin[k] * cy.tearCos[k] + cx.tearCos[k] * cy.tearSin[k];
                const double cosine = cx.tearCos[k] * cy.tearCos[k] - cx.tearSin[k] * cy.tearSin[k];
                ripple += w.weight * sine;
                gx += w.weight * w.kx * cosine;
                gy += w.weight * w.ky * cosine;
            }
            s += m_tear * ripple;
            sx += m_tear * gx;
            sy += m_tear * gy;
        }
        return true;
    }

    bool underLid(const AxisTerms& cx, const AxisTerms& cy) const
    {
        if (m_eye.upperLid_mm > 0.0 && cy.at > m_eye.dy_mm + m_eye.upperLid_mm + cx.lidBend)
            return true;
        if (m_eye.lowerLid_mm > 0.0 && cy.at < m_eye.dy_mm - m_eye.lowerLid_mm - cx.lidBend)
            return true;
        return false;
    }

    /// What the camera sees of the eye itself (diffuse light).
    double diffuse(const AxisTerms& cx, const AxisTerms& cy) const
    {
        const double px = cx.fromApex, py = cy.fromApex;
        const double p2 = px * px + py * py;
        const double limbus = m_eye.limbusRadius_mm, pupil = m_eye.pupilRadius_mm;
        if (p2 > limbus * limbus)
            return kScleraGrey;
        if (pupil <= 0.0 || p2 < pupil * pupil)
            return kPupilGrey; // pupil, or the dark polished steel of a calibration sphere
        // Iris: radial fibres, a little brighter towards the limbus. sin(37 angle) is the
        // imaginary part of the 37th power of the unit vector (c, s): no atan2 needed.
        const double rp = std::sqrt(p2);
        const double inv = 1.0 / rp;
        double zr = px * inv, zi = py * inv;
        double pr = zr, pi = zi; // z^1
        auto mul = [](double& ar, double& ai, double br, double bi) {
            const double r = ar * br - ai * bi;
            ai = ar * bi + ai * br;
            ar = r;
        };
        for (int k = 0; k < 2; ++k)
            mul(zr, zi, zr, zi); // z^4
        mul(pr, pi, zr, zi);     // z^5
        for (int k = 0; k < 3; ++k)
            mul(zr, zi, zr, zi); // z^32
        mul(pr, pi, zr, zi);     // z^37
        return kIrisGrey + 6.0 * pi * m_irisRings(rp) + 8.0 * (rp / limbus);
    }

private:
    AxisTerms terms(double at, bool isColumn) const
    {
        AxisTerms t;
        t.at = at;
        t.fromApex = at - (isColumn ? m_eye.dx_mm : m_eye.dy_mm);
        t.fromCone = at - (isColumn ? m_eye.keratoconus.x_mm : m_eye.keratoconus.y_mm);
        if (m_coneHeight > 0.0)
            t.coneGauss = std::exp(-0.5 * t.fromCone * t.fromCone / m_coneWidth2);
        if (isColumn) {
            t.lidBend = at * at / (2.0 * 14.0);
            t.lidTexture = std::sin(3.1 * at);
        } else {
            t.lidTexture = std::sin(2.3 * at);
        }
        for (const TearWave& w : m_waves) {
            const double phase = isColumn ? w.kx * at : w.ky * at + w.phase;
            t.tearSin.push_back(std::sin(phase));
            t.tearCos.push_back(std::cos(phase));
        }
        return t;
    }

    const ModelEye& m_eye;
    std::vector<TearWave> m_waves;
    HermiteTable m_irisRings; // sin(11 r) over the iris
    double m_cos = 1, m_sin = 0, m_c1 = 0, m_c2 = 0, m_limbus2 = 0;
    double m_coneHeight = 0, m_coneWidth2 = 1, m_tear = 0;
};

/// The cone's wall as cubics per unit interval of the ring index, with its values at the knots.
struct Wall
{
    int rings = 0;
    std::vector<std::array<double, 4>> axial, radial; // interval k = 0..N: [k, k + 1]
    std::vector<double> knotAxial, knotRadial;        // u = 0..N + 1

    explicit Wall(const ConeGeometry& cone) : rings(cone.ringCount())
    {
        axial.resize(size_t(rings + 1));
        radial.resize(size_t(rings + 1));
        for (int k = 0; k <= rings; ++k) {
            cone.wallPolynomial(k, axial[size_t(k)].data(), radial[size_t(k)].data());
            knotAxial.push_back(axial[size_t(k)][0]);
            knotRadial.push_back(radial[size_t(k)][0]);
        }
        const auto& za = axial.back();
        const auto& ya = radial.back();
        knotAxial.push_back(za[0] + za[1]);
        knotRadial.push_back(ya[0] + ya[1]);
    }
};

/// The ray reflected at the corneal point (x, y) with depth s, direction (rx, ry, rz).
struct Ray
{
    double x, y, s, rx, ry, invRz;

    /// Sign of how far outside the wall the ray is where it crosses the wall's plane at the
    /// wall point (axial za, radius ya): the squared radii compared, so no square root. Falls
    /// strictly along the wall outwards.
    double miss(double za, double ya) const
    {
        const double k = (za + s) * invRz;
        const double px = x + k * rx;
        const double py = y + k * ry;
        return px * px + py * py - ya * ya;
    }
};

/// Ring index where the ray lands on the wall. The knot interval holding the crossing comes
/// from the knots' values alone (tried first at the hint, the last sample's interval), then
/// a bracketed Newton search on that interval's cubics: the result does not depend on the hint.
bool landing(const Wall& wall, const Ray& ray, int& hint, double& u)
{
    const int n = wall.rings;
    auto atKnot = [&](int k) { return ray.miss(wall.knotAxial[size_t(k)], wall.knotRadial[size_t(k)]); };
    int lo = -1;
    double flo = 0.0, fhi = 0.0;
    if (hint >= 0 && hint <= n) {
        const double a = atKnot(hint);
        if (a > 0.0) {
            const double b = atKnot(hint + 1);
            if (b <= 0.0) {
                lo = hint;
                flo = a;
                fhi = b;
            }
        }
    }
    if (lo < 0) {
        // The whole wall, u = 0 .. N + 1, as the bracket.
        int a = 0, b = n + 1;
        double fa = atKnot(a), fb = atKnot(b);
        if (fa <= 0.0 || fb >= 0.0)
            return false;
        while (b - a > 1) {
            const int m = (a + b) / 2;
            const double fm = atKnot(m);
            if (fm > 0.0) {
                a = m;
                fa = fm;
            } else {
                b = m;
                fb = fm;
            }
        }
        lo = a;
        flo = fa;
        fhi = fb;
    }
    hint = lo;
    if (fhi == 0.0) {
        u = lo + 1;
        return true;
    }
    // Newton on the squared miss F(b) = px^2 + py^2 - y^2, kept inside the bracket, from the
    // chord. F's scale is 2 x the wall radius (mm) x the miss, so |F| < 1e-11 is within about
    // 1e-13 mm of the wall; a step below 1e-7 leaves an error of the order of its square, so
    // it is taken as the last without another evaluation.
    const auto& za = wall.axial[size_t(lo)];
    const auto& ya = wall.radial[size_t(lo)];
    double left = 0.0, right = 1.0;
    double b = flo / (flo - fhi);
    for (int it = 0; it < 40; ++it) {
        const double z = za[0] + b * (za[1] + b * (za[2] + b * za[3]));
        const double dz = za[1] + b * (2.0 * za[2] + 3.0 * b * za[3]);
        const double y = ya[0] + b * (ya[1] + b * (ya[2] + b * ya[3]));
        const double dy = ya[1] + b * (2.0 * ya[2] + 3.0 * b * ya[3]);
        const double k = (z + ray.s) * ray.invRz;
        const double px = ray.x + k * ray.rx;
        const double py = ray.y + k * ray.ry;
        const double f = px * px + py * py - y * y;
        if (f > 0.0)
            left = b;
        else
            right = b;
        if (std::fabs(f) < 1e-11)
            break;
        const double df = 2.0 * ((px * ray.rx + py * ray.ry) * dz * ray.invRz - y * dy);
        double next = df < 0.0 ? b - f / df : 0.5 * (left + right);
        if (!(next > left && next < right))
            next = 0.5 * (left + right);
        if (std::fabs(next - b) < 1e-7 || right - left < 1e-13) {
            b = next;
            break;
        }
        b = next;
    }
    u = lo + b;
    return true;
}

bool trace(const Surface& surface, const Wall& wall, const AxisTerms& cx, const AxisTerms& cy, int& hint,
           double& u)
{
    double s, sx, sy;
    if (!surface.eval(cx, cy, s, sx, sy))
        return false;
    // Camera ray (0, 0, -1) towards the eye; z grows towards the camera, the surface lies at
    // z = -s. Reflected direction r = d - 2 (d.n) n with n = (sx, sy, 1) / L.
    const double l2 = 1.0 + sx * sx + sy * sy;
    const double w = 2.0 / l2;
    const double rz = w - 1.0;
    if (rz <= 1e-6)
        return false;
    return landing(wall, Ray{cx.at, cy.at, s, w * sx, w * sy, 1.0 / rz}, hint, u);
}

/// Runs task(0 .. count - 1) on up to `threads` threads (the caller's included); each task
/// writes only its own part of the frame, so the result does not depend on the count. Threads
/// are started per call: a module can be unloaded between frames, so none may outlive it.
template <class Task> void runTasks(int threads, int count, const Task& task)
{
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
            task(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(std::max(0, threads - 1)));
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones running share the rest
        }
    }
    work();
    for (std::thread& t : pool)
        t.join();
}

int threadCount(int requested)
{
    if (requested > 0)
        return std::min(requested, 64);
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
}

/// Fills the frame with fillRow(py, row) row by row, then blurs it exactly as gaussianBlur
/// would (blurSigma <= 0: not at all) and adds the camera noise, clamped to 0..255, on
/// `threads` threads. The noise is the seed's one sequence of draws, pixel k taking draw k, as
/// it always was: one thread draws it while the others fill rows, and it is added row by row.
template <class FillRow>
void renderBands(GrayImage& image, int threads, const FillRow& fillRow, double blurSigma, uint32_t noiseSeed,
                 double noiseSigma)
{
    const int w = image.width, h = image.height;
    const bool blur = blurSigma > 0.0;
    const std::vector<double> kernel = blur ? gaussianKernel(blurSigma) : std::vector<double>{};
    const int radius = int(kernel.size() / 2);
    const bool noisy = noiseSigma > 0.0;
    std::vector<float> across(blur ? image.pixels.size() : 0); // after the horizontal pass
    std::vector<float> noise(noisy ? image.pixels.size() : 0);
    const int first = noisy ? 1 : 0;
    runTasks(threads, first + h, [&](int task) {
        if (task < first) {
            std::mt19937 rng(noiseSeed);
            std::normal_distribution<float> draw(0.0f, float(noiseSigma));
            for (float& v : noise)
                v = draw(rng);
            return;
        }
        const int py = task - first;
        float* row = &image.pixels[size_t(py) * size_t(w)];
        fillRow(py, row);
        if (!blur)
            return;
        float* dst = &across[size_t(py) * size_t(w)];
        for (int x = 0; x < w; ++x) {
            double acc = 0.0;
            for (int k = -radius; k <= radius; ++k)
                acc += kernel[size_t(k + radius)] * row[std::clamp(x + k, 0, w - 1)];
            dst[x] = float(acc);
        }
    });
    if (!blur && !noisy)
        return;
    runTasks(threads, h, [&](int py) {
        float* row = &image.pixels[size_t(py) * size_t(w)];
        if (blur) {
            for (int x = 0; x < w; ++x) {
                double acc = 0.0;
                for (int k = -radius; k <= radius; ++k)
                    acc += kernel[size_t(k + radius)] *
                           across[size_t(std::clamp(py + k, 0, h - 1)) * size_t(w) + size_t(x)];
                row[x] = float(acc);
            }
        }
        if (noisy) {
            const float* n = &noise[size_t(py) * size_t(w)];
            for (int x = 0; x < w; ++x)
                row[x] = std::clamp(row[x] + n[x], 0.0f, 255.0f);
        }
    });
}

} // namespace

bool reflectedRingIndex(const ModelEye& eye, const ConeGeometry& cone, double x, double y, double& u)
{
    const Surface surface(eye);
    const Wall wall(cone);
    int hint = -1;
    return trace(surface, wall, surface.column(x), surface.row(y), hint, u);
}

GrayImage renderCentral(const ModelEye& eye, const ConeGeometry& nominalCone, const RenderOptions& options)
{
    // The operator brings the corneal reflex into focus, so the vertex, not the apex plane of
    // the eye's base surface, sits at the working distance: a cone at the apex stands up to
    // its height in front of that plane, which would otherwise read as the eye held that much
    // too close (0.2 mm on a 200 um cone, 0.3 D too flat).
    const double distance_mm = eye.distanceError_mm + eye.vertexLift_mm();
    const ConeGeometry cone = distance_mm != 0.0 ? nominalCone.shifted(distance_mm) : nominalCone;
    const double f = options.correctionFactor_mm;
    const int ss = std::max(1, options.supersampling);
    const int rings = cone.ringCount();
    const Surface surface(eye);
    const Wall wall(cone);
    const RingLight light(rings);
    // The samples lie on a regular grid: what depends on one coordinate only is computed once.
    std::vector<AxisTerms> columns(size_t(kImageWidth * ss)), rows(size_t(kImageHeight * ss));
    for (int px = 0; px < kImageWidth; ++px)
        for (int sx = 0; sx < ss; ++sx) {
            const double X = px - 0.5 + (sx + 0.5) / ss;
            columns[size_t(px * ss + sx)] = surface.column((X - kAxisX_px) * f);
        }
    for (int py = 0; py < kImageHeight; ++py)
        for (int sy = 0; sy < ss; ++sy) {
            const double Y = py - 0.5 + (sy + 0.5) / ss;
            rows[size_t(py * ss + sy)] = surface.row((kAxisY_px - Y) * f);
        }

    GrayImage image(kImageWidth, kImageHeight);
    auto traceRow = [&](int py, float* out) {
        int hint = -1;
        for (int px = 0; px < kImageWidth; ++px) {
            double acc = 0.0;
            for (int sy = 0; sy < ss; ++sy) {
                const AxisTerms& cy = rows[size_t(py * ss + sy)];
                for (int sx = 0; sx < ss; ++sx) {
                    const AxisTerms& cx = columns[size_t(px * ss + sx)];
                    if (surface.underLid(cx, cy)) {
                        acc += kLidGrey + 10.0 * cx.lidTexture * cy.lidTexture;
                        continue;
                    }
                    double value = surface.diffuse(cx, cy);
                    double u;
                    if (trace(surface, wall, cx, cy, hint, u))
                        value += light(u);
                    acc += std::min(value, 255.0);
                }
            }
            out[px] = float(acc / (ss * ss));
        }
    };
    renderBands(image, threadCount(options.threads), traceRow, eye.defocus_px, options.noiseSeed,
                eye.noise_grey);
    return image;
}

GrayImage renderLateral(const ModelEye& eye, bool rightEye, const RenderOptions& options)
{
    // Side view at half the central magnification: the whole cornea and some of the face fit.
    // Columns are depth (the examiner on one side), rows the vertical.
    const double scale = 0.04; // mm per pixel
    GrayImage image(kImageWidth, kImageHeight, 25.0f);
    const double apexColumn = rightEye ? 220.0 : 420.0;
    const double towardsEye = rightEye ? 1.0 : -1.0;
    auto fillRow = [&](int py, float* row) {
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
                row[px] = float(tissue + 30.0 * std::exp(-(depth - s) / 0.3));
            }
        }
    };
    renderBands(image, threadCount(options.threads), fillRow, 0.8, options.noiseSeed ^ 0x9e3779b9u,
                eye.noise_grey);
    return image;
}

} // namespace lumetra::sim
