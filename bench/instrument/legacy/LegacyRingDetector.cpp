// The ring detector as it stood before the tabled polar sampling, kept for the benchmark only:
// bench_detector runs it and the program's detector side by side on the same frames.
#include "LegacyRingDetector.h"

#include "ConeGeometry.h"
#include "Renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumetra::sim::legacy {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep_px = 0.25;         // profile sampling step
constexpr double kHysteresis_grey = 30.0; // a ring must stand this far above its valleys
constexpr int kMinRings = 4;              // fewer rings on a meridian cannot be measured
// Blur of a curved band draws both its edges inwards by s2 kappa / 2 (kappa its curvature, 1 / rho
// on a circle), s2 the variance of the camera's point spread: the nominal optics (0.9 px standard deviation,
// 0.81 px^2) plus about 0.24 px^2 of pixel area and profile interpolation (measured on rendered spheres).
constexpr double kSpreadVariance_px2 = 1.05;

struct Point
{
    double x, y;
};

// ---- coarse centre: the innermost of a nest of closed bright rings ------------------------

struct Blob
{
    int count = 0;
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    double sumX = 0, sumY = 0;
    double cx() const { return sumX / count; }
    double cy() const { return sumY / count; }
    int span() const { return std::max(maxX - minX, maxY - minY) + 1; }
};

bool coarseCentre(const GrayImage& image, Point& centre, double& innerRadius_px)
{
    const int w = image.width, h = image.height;
    GrayImage smooth = image;
    gaussianBlur(smooth, 1.0);
    // Bright against a 25 x 25 local mean (integral image).
    std::vector<double> integral(size_t(w + 1) * size_t(h + 1), 0.0);
    auto I = [&](int x, int y) -> double& { return integral[size_t(y) * size_t(w + 1) + size_t(x)]; };
    for (int y = 0; y < h; ++y) {
        double row = 0.0;
        for (int x = 0; x < w; ++x) {
            row += smooth.at(x, y);
            I(x + 1, y + 1) = I(x + 1, y) + row;
        }
    }
    const int r = 12;
    std::vector<uint8_t> mask(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - r), x1 = std::min(w, x + r + 1);
            const int y0 = std::max(0, y - r), y1 = std::min(h, y + r + 1);
            const double mean = (I(x1, y1) - I(x1, y0) - I(x0, y1) + I(x0, y0)) / ((x1 - x0) * (y1 - y0));
            mask[size_t(y) * size_t(w) + size_t(x)] = smooth.at(x, y) > mean + 15.0 && smooth.at(x, y) > 50.0;
        }
    // Connected bright regions (4-neighbours).
    std::vector<int> label(mask.size(), -1);
    std::vector<Blob> blobs;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (!mask[size_t(start)] || label[size_t(start)] >= 0)
            continue;
        const int id = int(blobs.size());
        blobs.emplace_back();
        Blob& b = blobs.back();
        stack.assign(1, start);
        label[size_t(start)] = id;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int x = p % w, y = p / w;
            ++b.count;
            b.sumX += x;
            b.sumY += y;
            b.minX = std::min(b.minX, x);
            b.maxX = std::max(b.maxX, x);
            b.minY = std::min(b.minY, y);
            b.maxY = std::max(b.maxY, y);
            const int nb[4] = {x > 0 ? p - 1 : -1, x + 1 < w ? p + 1 : -1, y > 0 ? p - w : -1,
                               y + 1 < h ? p + w : -1};
            for (int q : nb)
                if (q >= 0 && mask[size_t(q)] && label[size_t(q)] < 0) {
                    label[size_t(q)] = id;
                    stack.push_back(q);
                }
        }
    }
    // A closed ring: its centroid lies in its own hole and its pixels are a thin band.
    std::vector<const Blob*> rings;
    for (const Blob& b : blobs) {
        if (b.span() < 8 || b.span() > 460 || b.count < 20)
            continue;
        const int cx = int(std::lround(b.cx())), cy = int(std::lround(b.cy()));
        if (cx < b.minX || cx > b.maxX || cy < b.minY || cy > b.maxY)
            continue;
        if (mask[size_t(cy) * size_t(w) + size_t(cx)])
            continue;
        const double boxArea = double(b.maxX - b.minX + 1) * (b.maxY - b.minY + 1);
        if (b.count > 0.6 * boxArea)
            continue;
        rings.push_back(&b);
    }
    // The nest: the ring with the most larger rings around it sharing its centre.
    const Blob* best = nullptr;
    int bestNest = 0;
    for (const Blob* a : rings) {
        int nest = 0;
        for (const Blob* b : rings)
            if (b != a && b->span() > a->span() &&
                std::hypot(b->cx() - a->cx(), b->cy() - a->cy()) < 0.08 * b->span() + 3.0)
                ++nest;
        if (nest > bestNest || (nest == bestNest && best && a->span() < best->span())) {
            bestNest = nest;
            best = a;
        }
    }
    if (!best || bestNest < 3)
        return false;
    centre = {best->cx(), best->cy()};
    innerRadius_px = 0.5 * best->span();
    return true;
}

// ---- profiles ------------------------------------------------------------------------------

// Grey levels along meridian i from the centre, averaged over a short arc (same radius) so the
// averaging cannot move an edge. Five samples over +-1 px of arc (at most +-1 degree): noise
// and the interpolation's dependence on the sub-pixel phase both average out.
//
// The arc offsets depend on the radius only, so their sines and cosines are tabled once per
// radius step and turned onto each meridian by the angle-sum rule; the meridian's own
// direction comes from Meridians.h. DetectorOptions::referenceSampling takes every sample with its own sin
// and cos, as this was first written, for the benchmark's side-by-side runs.
class ProfileSampler
{
public:
    explicit ProfileSampler(const GrayImage& image, bool reference) : m_image(image), m_reference(reference)
    {
    }

    std::vector<double> profile(Point c, int meridian, double maxRadius_px) const
    {
        double dx, dy;
        meridianDirection(meridian, dx, dy);
        const double cosA = dx, sinA = -dy;
        const double a0 = std::atan2(-dy, dx);
        std::vector<double> p;
        p.reserve(1400);
        for (int k = 0;; ++k) {
            const double rho = k * kStep_px;
            const double x = c.x + rho * dx, y = c.y + rho * dy;
            if (rho > maxRadius_px || x < 1.0 || y < 1.0 || x > m_image.width - 2.0 ||
                y > m_image.height - 2.0)
                break;
            if (rho < 2.0) {
                p.push_back(cubic(x, y));
                continue;
            }
            double acc = 0.0;
            if (m_reference) {
                const double da = std::min(0.5 / rho, 0.5 * kPi / 180.0);
                for (int s = -2; s <= 2; ++s) {
                    const double a = a0 + s * da;
                    acc += m_image.sampleCubic(c.x + rho * std::cos(a), c.y - rho * std::sin(a));
                }
            } else {
                const Offsets& o = offsets(k);
                for (int s = 0; s < 5; ++s) {
                    const double ca = cosA * o.cos[s] - sinA * o.sin[s];
                    const double sa = sinA * o.cos[s] + cosA * o.sin[s];
                    acc += cubic(c.x + rho * ca, c.y - rho * sa);
                }
            }
            p.push_back(acc / 5.0);
        }
        return p;
    }

private:
    struct Offsets
    {
        double cos[5], sin[5];
    };

    // Arc offsets -2 da .. 2 da of radius step k, da = min(0.5 / rho, 0.5 degree).
    static const Offsets& offsets(int k)
    {
        static const std::vector<Offsets> table = [] {
            std::vector<Offsets> t(4096);
            for (size_t i = 0; i < t.size(); ++i) {
                const double rho = double(i) * kStep_px;
                const double da = rho > 0.0 ? std::min(0.5 / rho, 0.5 * kPi / 180.0) : 0.0;
                for (int s = -2; s <= 2; ++s) {
                    t[i].cos[s + 2] = std::cos(s * da);
                    t[i].sin[s + 2] = std::sin(s * da);
                }
            }
            return t;
        }();
        return table[std::min(size_t(k), table.size() - 1)];
    }

    double cubic(double x, double y) const { return m_image.sampleCubic(x, y); }

    const GrayImage& m_image;
    bool m_reference;
};

void smoothProfile(std::vector<double>& p, double sigma_samples)
{
    const int r = int(std::ceil(3.0 * sigma_samples));
    std::vector<double> k(size_t(2 * r + 1));
    double sum = 0.0;
    for (int i = -r; i <= r; ++i)
        sum += k[size_t(i + r)] = std::exp(-0.5 * i * i / (sigma_samples * sigma_samples));
    std::vector<double> out(p.size());
    const int n = int(p.size());
    for (double& w : k)
        w /= sum;
    for (int i = 0; i < n; ++i) {
        double acc = 0.0;
        if (i >= r && i + r < n) {
            const double* q = &p[size_t(i - r)];
            for (int j = 0; j <= 2 * r; ++j)
                acc += k[size_t(j)] * q[j];
        } else {
            for (int j = -r; j <= r; ++j)
                acc += k[size_t(j + r)] * p[size_t(std::clamp(i + j, 0, n - 1))];
        }
        out[size_t(i)] = acc;
    }
    p.swap(out);
}

struct Peak
{
    double centre_px, width_px, height, valley, rise_px, fall_px;
    double after;    // grey level of the valley after the band
    double after_px; // and where it lies
};

// Bright bands of a profile: alternating extrema with hysteresis, edges at half level.
std::vector<Peak> bands(const std::vector<double>& q)
{
    std::vector<int> ext; // min, max, min, max, ... (the profile starts in the dark centre)
    const int n = int(q.size());
    if (n < 8)
        return {};
    bool seekingMax = false;
    int best = 0;
    for (int k = 1; k < n; ++k) {
        if (seekingMax) {
            if (q[size_t(k)] > q[size_t(best)])
                best = k;
            else if (q[size_t(k)] < q[size_t(best)] - kHysteresis_grey) {
                ext.push_back(best);
                best = k;
                seekingMax = false;
            }
        } else {
            if (q[size_t(k)] < q[size_t(best)])
                best = k;
            else if (q[size_t(k)] > q[size_t(best)] + kHysteresis_grey) {
                ext.push_back(best);
                best = k;
                seekingMax = true;
            }
        }
    }
    if (!seekingMax)
        ext.push_back(best);
    std::vector<Peak> out;
    for (size_t e = 1; e + 1 < ext.size(); e += 2) {
        const int lo = ext[e - 1], top = ext[e], hi = ext[e + 1];
        // Each edge at half the step to its own valley: over the pupil margin the valley on one
        // side is darker than on the other, and a common level would pull the ring towards the
        // lighter side. The first and the last band have the dark centre or the dark beyond
        // the pattern on one side instead of a neighbour's blur: both their edges take half
        // the step to the higher valley, as if a neighbour were there too.
        const bool outermost = e == 1 || e + 2 >= ext.size();
        const double floor = std::max(q[size_t(lo)], q[size_t(hi)]);
        const double riseLevel = 0.5 * (q[size_t(top)] + (outermost ? floor : q[size_t(lo)]));
        const double fallLevel = 0.5 * (q[size_t(top)] + (outermost ? floor : q[size_t(hi)]));
        int k = top;
        while (k > lo && q[size_t(k)] >= riseLevel)
            --k;
        const double rise = k + (riseLevel - q[size_t(k)]) / (q[size_t(k + 1)] - q[size_t(k)]);
        k = top;
        while (k < hi && q[size_t(k)] >= fallLevel)
            ++k;
        const double fall = k - 1 + (q[size_t(k - 1)] - fallLevel) / (q[size_t(k - 1)] - q[size_t(k)]);
        const double valley = 0.5 * (q[size_t(lo)] + q[size_t(hi)]);
        out.push_back({0.5 * (rise + fall) * kStep_px, (fall - rise) * kStep_px, q[size_t(top)] - valley,
                       valley, rise * kStep_px, fall * kStep_px, q[size_t(hi)], hi * kStep_px});
    }
    return out;
}

// Ring bands of one meridian, cut at the first band that does not continue the sequence.
std::vector<Peak> meridianRings(const ProfileSampler& sampler, Point c, int meridian, int maxRings,
                                double firstRatio, double profileRadius_px)
{
    std::vector<double> p = sampler.profile(c, meridian, profileRadius_px);
    smoothProfile(p, 3.0);
    const std::vector<Peak> all = bands(p);
    // Camera noise can raise a band in the dark centre, before ring 1. Ring 1 is the first band
    // whose ratio to the next one is the cone's; a meridian where none of the first bands fits
    // keeps its first band (and a lost ring 1 is refused over the whole image below).
    size_t start = 0;
    if (firstRatio > 0.0)
        for (size_t s = 0; s < 3 && s + 1 < all.size(); ++s)
            if (all[s].centre_px > 0.0 &&
                std::fabs(all[s].centre_px / all[s + 1].centre_px / firstRatio - 1.0) < 0.06) {
                start = s;
                break;
            }
    std::vector<Peak> rings;
    for (size_t e = start; e < all.size(); ++e) {
        const Peak& b = all[e];
        if (int(rings.size()) >= maxRings)
            break;
        const size_t j = rings.size();
        if (j >= 1) {
            const double spacing = b.centre_px - rings[j - 1].centre_px;
            if (spacing < 1.2 || b.width_px < 0.25 * spacing || b.width_px > 0.75 * spacing)
                break;
            if (j >= 2) {
                const double previous = rings[j - 1].centre_px - rings[j - 2].centre_px;
                if (spacing < 0.55 * previous || spacing > 1.8 * previous)
                    break;
            }
            if (b.height < 0.25 * rings[0].height)
                break;
        } else if (b.width_px <= 0.0) {
            break;
        }
        rings.push_back(b);
    }
    return rings;
}

bool fitCircle(const std::vector<Point>& pts, Point& centre, double& radius)
{
    // Algebraic (Kasa) fit on centred coordinates.
    if (pts.size() < 8)
        return false;
    double mx = 0, my = 0;
    for (const Point& p : pts) {
        mx += p.x;
        my += p.y;
    }
    mx /= double(pts.size());
    my /= double(pts.size());
    double suu = 0, svv = 0, suv = 0, suuu = 0, svvv = 0, suvv = 0, svuu = 0;
    for (const Point& p : pts) {
        const double u = p.x - mx, v = p.y - my;
        suu += u * u;
        svv += v * v;
        suv += u * v;
        suuu += u * u * u;
        svvv += v * v * v;
        suvv += u * v * v;
        svuu += v * u * u;
    }
    const double det = suu * svv - suv * suv;
    if (std::fabs(det) < 1e-12)
        return false;
    const double b1 = 0.5 * (suuu + suvv), b2 = 0.5 * (svvv + svuu);
    const double uc = (b1 * svv - b2 * suv) / det;
    const double vc = (suu * b2 - suv * b1) / det;
    centre = {mx + uc, my + vc};
    radius = std::sqrt(uc * uc + vc * vc + (suu + svv) / double(pts.size()));
    return true;
}

// Solves the n x n system a x = b in place (partial pivoting); false when singular.
bool solve(std::vector<double>& a, std::vector<double>& b, int n)
{
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[size_t(r * n + c)]) > std::fabs(a[size_t(p * n + c)]))
                p = r;
        if (std::fabs(a[size_t(p * n + c)]) < 1e-12)
            return false;
        for (int k = 0; k < n; ++k)
            std::swap(a[size_t(c * n + k)], a[size_t(p * n + k)]);
        std::swap(b[size_t(c)], b[size_t(p)]);
        for (int r = c + 1; r < n; ++r) {
            const double f = a[size_t(r * n + c)] / a[size_t(c * n + c)];
            for (int k = c; k < n; ++k)
                a[size_t(r * n + k)] -= f * a[size_t(c * n + k)];
            b[size_t(r)] -= f * b[size_t(c)];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        double v = b[size_t(r)];
        for (int k = r + 1; k < n; ++k)
            v -= a[size_t(r * n + k)] * b[size_t(k)];
        b[size_t(r)] = v / a[size_t(r * n + r)];
    }
    return true;
}

// Smooths each ring's positions across meridians and corrects them for the blur.
// The camera's blur draws both edges of a curved band towards the band's centre of curvature
// by s2 kappa / 2, kappa the curvature of the ring's picture where the meridian crosses it. The
// picture of a toric's ring is an ellipse, flatter than a circle across its minor axis; its
// curvature comes from a low-order Fourier fit of the ring's positions over all meridians
// (polar curve curvature). A ring seen on too few meridians is taken as a circle.
void pullOutwards(RingData& data)
{
    constexpr int kHarmonics = 4;
    constexpr int n = 2 * kHarmonics + 1;
    constexpr int kReach = 12;
    constexpr double kSigma_deg = 5.0;
    const double step = kPi / 180.0;
    std::array<double, kReach + 1> weights{};
    for (int d = 0; d <= kReach; ++d)
        weights[size_t(d)] = std::exp(-0.5 * d * d / (kSigma_deg * kSigma_deg));
    for (int j = 1; j < kColumns; ++j) {
        std::vector<double> a(size_t(n * n), 0.0), b(size_t(n), 0.0), basis(static_cast<size_t>(n));
        int used = 0;
        for (int i = 0; i < kMeridians; ++i) {
            if (data.ringLimit[size_t(i)] < j)
                continue;
            const double t = i * step;
            basis[0] = 1.0;
            for (int k = 1; k <= kHarmonics; ++k) {
                basis[size_t(2 * k - 1)] = std::cos(k * t);
                basis[size_t(2 * k)] = std::sin(k * t);
            }
            for (int r = 0; r < n; ++r) {
                b[size_t(r)] += basis[size_t(r)] * data.position_px[size_t(i)][size_t(j)];
                for (int q = 0; q < n; ++q)
                    a[size_t(r * n + q)] += basis[size_t(r)] * basis[size_t(q)];
            }
            ++used;
        }
        if (used == 0)
            continue;
        const bool fitted = used >= kMeridians / 2 && solve(a, b, n);
        auto fitAt = [&](int i) {
            if (!fitted)
                return 0.0;
            const double t = i * step;
            double v = b[0];
            for (int k = 1; k <= kHarmonics; ++k)
                v += b[size_t(2 * k - 1)] * std::cos(k * t) + b[size_t(2 * k)] * std::sin(k * t);
            return v;
        };
        // Across meridians what the fit leaves is mostly what the pixel grid and the camera
        // noise add per meridian: a Gaussian of 5 degrees over the neighbours that reach the
        // ring smooths that residue only, so the fitted shape (a toric's ellipse) keeps its
        // values exactly.
        std::array<double, kMeridians> residue{};
        for (int i = 0; i < kMeridians; ++i)
            if (data.ringLimit[size_t(i)] >= j)
                residue[size_t(i)] = data.position_px[size_t(i)][size_t(j)] - fitAt(i);
        for (int i = 0; i < kMeridians; ++i) {
            if (data.ringLimit[size_t(i)] < j)
                continue;
            double sum = 0.0, weight = 0.0;
            for (int d = -kReach; d <= kReach; ++d) {
                const int k = (i + d + kMeridians) % kMeridians;
                if (data.ringLimit[size_t(k)] < j)
                    continue;
                sum += weights[size_t(std::abs(d))] * residue[size_t(k)];
                weight += weights[size_t(std::abs(d))];
            }
            data.position_px[size_t(i)][size_t(j)] = fitAt(i) + sum / weight;
        }
        for (int i = 0; i < kMeridians; ++i) {
            if (data.ringLimit[size_t(i)] < j)
                continue;
            const double rho = data.position_px[size_t(i)][size_t(j)];
            double kappa = 1.0 / rho;
            if (fitted) {
                const double t = i * step;
                double d1 = 0.0, d2 = 0.0;
                for (int k = 1; k <= kHarmonics; ++k) {
                    const double ck = b[size_t(2 * k - 1)], sk = b[size_t(2 * k)];
                    d1 += k * (-ck * std::sin(k * t) + sk * std::cos(k * t));
                    d2 += -k * k * (ck * std::cos(k * t) + sk * std::sin(k * t));
                }
                const double q = rho * rho + d1 * d1;
                kappa = (q + d1 * d1 - rho * d2) / (q * std::sqrt(q));
            }
            data.position_px[size_t(i)][size_t(j)] = rho + 0.5 * kSpreadVariance_px2 * kappa;
        }
    }
}

// Ring j as the whole nest sees it: the meridians' positions of ring j against a low-order
// closed curve fitted over all of them (decentration and toricity are its first two
// harmonics, a keratoconus bends it over the next two), refitted without the points far off
// it. A sector where noise, a lash or a
// reflection took the place of the ring (whole sectors near the centre, where one blob spans
// many degrees) lies off the curve even when each meridian agrees with its neighbours.
// Returns, per meridian, whether its ring j is off the nest (false where it has no ring j).
std::vector<bool> offTheNest(const std::vector<std::vector<Peak>>& rings, size_t j, double tolerance_px)
{
    constexpr int kTerms = 9;
    std::vector<bool> off(size_t(kMeridians), false);
    std::vector<bool> use(size_t(kMeridians), false);
    for (int i = 0; i < kMeridians; ++i)
        use[size_t(i)] = rings[size_t(i)].size() > j;
    std::array<double, kTerms> coef{};
    auto basis = [](int i, std::array<double, kTerms>& b) {
        const double t = i * kPi / 180.0;
        b = {1.0,
             std::cos(t),
             std::sin(t),
             std::cos(2 * t),
             std::sin(2 * t),
             std::cos(3 * t),
             std::sin(3 * t),
             std::cos(4 * t),
             std::sin(4 * t)};
    };
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<double> a(size_t(kTerms * kTerms), 0.0), rhs(size_t(kTerms), 0.0);
        int used = 0;
        std::array<double, kTerms> b{};
        for (int i = 0; i < kMeridians; ++i) {
            if (!use[size_t(i)])
                continue;
            basis(i, b);
            const double r = rings[size_t(i)][j].centre_px;
            for (int p = 0; p < kTerms; ++p) {
                rhs[size_t(p)] += b[size_t(p)] * r;
                for (int q = 0; q < kTerms; ++q)
                    a[size_t(p * kTerms + q)] += b[size_t(p)] * b[size_t(q)];
            }
            ++used;
        }
        if (used < kMeridians / 2 || !solve(a, rhs, kTerms))
            return off;
        std::copy(rhs.begin(), rhs.end(), coef.begin());
        // Each pass keeps the points within a shrinking band: the first fit is pulled by the
        // wrong sector, the last one is not.
        const double band = tolerance_px * (pass == 0 ? 3.0 : pass == 1 ? 1.5 : 1.0);
        for (int i = 0; i < kMeridians; ++i) {
            if (rings[size_t(i)].size() <= j)
                continue;
            basis(i, b);
            double fit = 0.0;
            for (int p = 0; p < kTerms; ++p)
                fit += coef[size_t(p)] * b[size_t(p)];
            const double residue = std::fabs(rings[size_t(i)][j].centre_px - fit);
            use[size_t(i)] = residue < band;
            off[size_t(i)] = residue >= tolerance_px;
        }
    }
    return off;
}

} // namespace

DetectStatus legacyDetectRings(const GrayImage& image, const DetectorOptions& options, RingData& data,
                               bool referenceSampling)
{
    data = RingData{};
    if (image.width != kImageWidth || image.height != kImageHeight)
        return DetectStatus::WrongSize;
    Point c;
    double innerRadius = 0.0;
    if (!coarseCentre(image, c, innerRadius))
        return DetectStatus::NoRings;
    const ProfileSampler sampler(image, referenceSampling);
    // The refinement looks at the first bands only (ring 1, and the next ones for its ratio):
    // five times the innermost ring's radius holds them, where 150 px sampled ten rings more.
    // The reference sampling keeps the 150 px.
    const double refineRadius = referenceSampling ? 150.0 : std::clamp(5.0 * innerRadius, 60.0, 150.0);
    const int maxRings = std::clamp(options.maxRings, 1, kColumns - 1);

    // Refine: the centre of the first ring, fitted on all meridians, three times since the
    // profiles depend on the centre.
    double ring1Radius = 0.0;
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<Point> pts;
        for (int i = 0; i < kMeridians; i += 2) {
            const std::vector<Peak> r = meridianRings(sampler, c, i, 1, options.firstRingRatio, refineRadius);
            if (r.empty())
                continue;
            double dx, dy;
            meridianDirection(i, dx, dy);
            pts.push_back({c.x + r[0].centre_px * dx, c.y + r[0].centre_px * dy});
        }
        Point fitted;
        if (pts.size() < 90 || !fitCircle(pts, fitted, ring1Radius))
            return DetectStatus::NoRings;
        if (std::hypot(fitted.x - c.x, fitted.y - c.y) > 50.0)
            return DetectStatus::NoRings;
        c = fitted;
    }

    // The profiles need to reach just past the last ring the cone can show: its expected place
    // from ring 1's with a quarter to spare (a toric's or a keratoconus's rings stray far less).
    const double profileRadius = options.outerRingRatio > 0.0 && !referenceSampling
                                     ? ring1Radius * options.outerRingRatio * 1.25 + 8.0
                                     : 1e9;
    std::vector<std::vector<Peak>> rings(kMeridians);
    for (int i = 0; i < kMeridians; ++i)
        rings[size_t(i)] = meridianRings(sampler, c, i, maxRings, options.firstRingRatio, profileRadius);

    // The first band must be ring 1: were it lost in the blur, ring 2 would stand first and
    // the ratio of the first two positions would be about 10 % above the cone's (a cornea's
    // shape, a keratoconus included, moves it far less over the whole image).
    if (options.firstRingRatio > 0.0) {
        std::vector<double> ratios;
        for (const std::vector<Peak>& r : rings)
            if (r.size() >= 2)
                ratios.push_back(r[0].centre_px / r[1].centre_px);
        if (ratios.empty())
            return DetectStatus::TooFewRings;
        std::nth_element(ratios.begin(), ratios.begin() + long(ratios.size() / 2), ratios.end());
        if (ratios[ratios.size() / 2] > 1.05 * options.firstRingRatio)
            return DetectStatus::TooFewRings;
    }

    // Rings 1 and 2 against the whole nest: a meridian whose first rings lie off it by more
    // than 0.6 of a ring spacing has lost them, and everything it found beyond with them. (A
    // keratoconus near the centre bends ring 1 by less; a band raised by noise in the dark
    // centre, taken for ring 1, lies a whole spacing or more inside.)
    {
        std::vector<double> spacing;
        for (const std::vector<Peak>& r : rings)
            if (r.size() >= 2)
                spacing.push_back(r[1].centre_px - r[0].centre_px);
        if (spacing.empty())
            return DetectStatus::TooFewRings;
        std::nth_element(spacing.begin(), spacing.begin() + long(spacing.size() / 2), spacing.end());
        const double tolerance = 0.6 * spacing[spacing.size() / 2];
        for (size_t j = 0; j < 2; ++j) {
            const std::vector<bool> off = offTheNest(rings, j, tolerance);
            for (int i = 0; i < kMeridians; ++i)
                if (off[size_t(i)])
                    rings[size_t(i)].resize(std::min(rings[size_t(i)].size(), j));
        }
    }

    // A meridian whose ring j lies far from its neighbours' ring j has lost count (a lash, a
    // reflection, noise): keep it only up to the ring before.
    std::vector<int> limit(kMeridians);
    for (int i = 0; i < kMeridians; ++i)
        limit[size_t(i)] = int(rings[size_t(i)].size());
    for (int i = 0; i < kMeridians; ++i) {
        for (int j = 0; j < limit[size_t(i)]; ++j) {
            std::vector<double> near;
            for (int d = -3; d <= 3; ++d) {
                const int k = (i + d + kMeridians) % kMeridians;
                if (d != 0 && j < int(rings[size_t(k)].size()))
                    near.push_back(rings[size_t(k)][size_t(j)].centre_px);
            }
            if (near.size() < 2)
                continue;
            std::nth_element(near.begin(), near.begin() + long(near.size() / 2), near.end());
            const double median = near[near.size() / 2];
            const double here = rings[size_t(i)][size_t(j)].centre_px;
            const double spacing = j > 0 ? here - rings[size_t(i)][size_t(j - 1)].centre_px : here;
            if (std::fabs(here - median) > 0.3 * spacing) {
                limit[size_t(i)] = j;
                break;
            }
        }
    }
    int measurable = 0, highest = 0;
    for (int i = 0; i < kMeridians; ++i) {
        measurable += limit[size_t(i)] >= kMinRings;
        highest = std::max(highest, limit[size_t(i)]);
    }
    if (measurable < kMeridians * 9 / 10)
        return DetectStatus::TooFewRings;

    // A meridian too short to measure takes the rings of its nearest measurable neighbours,
    // so that every meridian of the exam has values; it does not count for the confidence.
    for (int i = 0; i < kMeridians; ++i) {
        if (limit[size_t(i)] >= kMinRings)
            continue;
        int a = 1, b = 1;
        while (limit[size_t((i - a + kMeridians) % kMeridians)] < kMinRings)
            ++a;
        while (limit[size_t((i + b) % kMeridians)] < kMinRings)
            ++b;
        const int ia = (i - a + kMeridians) % kMeridians, ib = (i + b) % kMeridians;
        const int n = std::min(limit[size_t(ia)], limit[size_t(ib)]);
        std::vector<Peak> filled(static_cast<size_t>(n));
        const double t = double(a) / (a + b);
        for (int j = 0; j < n; ++j) {
            const Peak& pa = rings[size_t(ia)][size_t(j)];
            const Peak& pb = rings[size_t(ib)][size_t(j)];
            filled[size_t(j)] = pa;
            filled[size_t(j)].centre_px = (1 - t) * pa.centre_px + t * pb.centre_px;
            filled[size_t(j)].rise_px = (1 - t) * pa.rise_px + t * pb.rise_px;
            filled[size_t(j)].fall_px = (1 - t) * pa.fall_px + t * pb.fall_px;
        }
        rings[size_t(i)] = filled;
        limit[size_t(i)] = -n; // marked: filled in, not measured
    }

    // Positions: band midpoints moved to the ring's source. The midpoint of two edges at
    // u = j -/+ w/2 lies rho''(j) w^2 / 8 outside rho(j).
    const double bias = kRingLitFraction * kRingLitFraction / 8.0;
    double covered = 0.0;
    for (int i = 0; i < kMeridians; ++i) {
        const bool filled = limit[size_t(i)] < 0;
        const int n = std::abs(limit[size_t(i)]);
        const std::vector<Peak>& r = rings[size_t(i)];
        data.position_px[size_t(i)][0] = 0.0;
        for (int j = 0; j < n; ++j) {
            const int k = std::clamp(j, 1, n - 2);
            const double second =
                r[size_t(k + 1)].centre_px - 2.0 * r[size_t(k)].centre_px + r[size_t(k - 1)].centre_px;
            double rho = r[size_t(j)].centre_px - bias * second;
            if (j == 0) {
                // The first ring's inner edge faces the dark centre instead of a neighbour, so
                // its midpoint lies outside the source (it misses the neighbour's blur tail). A
                // second estimate from the outer side alone (ring 1 lies half a period inside
                // the middle of the gap to ring 2, Taylor to second order) errs inwards by about
                // as much; their mean stays within 0.005 px over the radii and the nominal blur.
                const double gap = 0.5 * (r[0].fall_px + r[1].rise_px);
                const double second2 = r[3].centre_px - 2.0 * r[2].centre_px + r[1].centre_px;
                rho = 0.5 * (rho + 2.0 * gap - r[1].centre_px + (0.25 - bias) * second2);
            }
            data.position_px[size_t(i)][size_t(j + 1)] = rho;
        }
        data.ringLimit[size_t(i)] = n;
        if (!filled)
            covered += n;
    }
    pullOutwards(data);
    data.centreX_px = c.x;
    data.centreY_px = c.y;
    data.confidence_pct = std::round(1000.0 * covered / (double(kMeridians) * highest)) / 10.0;

    // Pupil: the valleys between rings are dark over the pupil and lighter over the iris; the
    // rings' own blur raises every valley alike, so the edge is the first clear step up.
    std::vector<Point> edge;
    for (int i = 0; i < kMeridians; i += 2) {
        const std::vector<Peak>& r = rings[size_t(i)];
        // Only valleys with a ring on both sides: the one after the last ring may be a lid.
        for (size_t j = 1; j + 1 < r.size(); ++j)
            if (r[j].after - r[j - 1].after > 18.0) {
                const double rho = 0.5 * (r[j - 1].after_px + r[j].after_px);
                double dx, dy;
                meridianDirection(i, dx, dy);
                edge.push_back({c.x + rho * dx, c.y + rho * dy});
                break;
            }
    }
    Point pupil;
    double pupilRadius;
    bool found = edge.size() >= 60 && fitCircle(edge, pupil, pupilRadius);
    if (found) {
        // Once more without the points far off the first circle (iris fibres, lashes).
        std::vector<Point> kept;
        for (const Point& p : edge)
            if (std::fabs(std::hypot(p.x - pupil.x, p.y - pupil.y) - pupilRadius) < 4.0)
                kept.push_back(p);
        found = kept.size() >= 60 && fitCircle(kept, pupil, pupilRadius);
    }
    if (found) {
        data.auxiliaries[0] = int32_t(std::lround(pupil.x));
        data.auxiliaries[1] = int32_t(std::lround(pupil.y));
        data.auxiliaries[2] = int32_t(std::lround(pupilRadius));
    }
    data.auxiliaries[3] = highest;
    return DetectStatus::Ok;
}

} // namespace lumetra::sim::legacy
