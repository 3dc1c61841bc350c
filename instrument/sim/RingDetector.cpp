#include "RingDetector.h"

#include "CameraNoise.h"
#include "ConeGeometry.h"
#include "Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace lumetra::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep_px = 0.25;         // profile sampling step
constexpr double kHysteresis_grey = 30.0; // a ring must stand this far above its valleys
constexpr int kMinRings = 4;              // fewer rings on a meridian cannot be measured
// A meridian whose first two bands stand this much above the cone's ratio of rings 1 and 2
// has lost ring 1 (ring 2's ratio to ring 3 is about 10 % higher); on a sixth of the nest
// every label is in doubt, and the confidence is halved (below the 70 % clinics set for
// INDICECONF from a coverage of 100 %): the operator is told to capture again.
constexpr double kRingOneLostRatio = 1.06;
constexpr long kRingOneLostMeridians = 60;
constexpr double kLabelsInDoubtConfidence = 0.5;
// Spacing roughness (spacingRoughness) beyond which the rings disagree with the nest they
// form: the confidence is halved as well.
constexpr double kSpacingRoughness_px = 0.25;
// A sector cut before this share of the nest's highest ring, between meridians that reach this
// many times as far, hides what lies beyond it (aSectorIsLostInside).
constexpr double kOuterCutShare = 0.7;
constexpr double kOuterCutBeyond = 1.4;
// Blur of a curved band draws both its edges inwards by s2 kappa / 2 (kappa its curvature, 1 / rho
// on a circle), s2 the variance of the camera's point spread: the nominal optics (0.9 px
// standard deviation, 0.81 px^2) plus about 0.14 px^2 of pixel area and profile interpolation
// (measured on rendered spheres of 5.5 to 12 mm with the polar sampling: 1.05 left a 5.5 mm
// sphere 0.030 D flat, whose first ring images at 10.6 px; 0.95 gives 0.023 D there and
// brings the torics' errors down too).
constexpr double kSpreadVariance_px2 = 0.95;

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

using Float4 = float __attribute__((vector_size(16)));
using Float8 = float __attribute__((vector_size(32)));

// The few loops that carry the detector's arithmetic are built twice, for the baseline
// processor and for one with AVX2 and FMA (eight lanes), and the loader picks one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMETRA_VECTOR_CLONES __attribute__((target_clones("avx2,fma", "default")))
#else
#define LUMETRA_VECTOR_CLONES
#endif

// acc += k * the eight floats at p (no function returns an eight-lane vector: that would
// change the baseline clone's calling convention).
#define LUMETRA_ADD8(acc, k, p)                                                                              \
    do {                                                                                                     \
        Float8 v_;                                                                                           \
        std::memcpy(&v_, (p), sizeof v_);                                                                    \
        (acc) += (k)*v_;                                                                                     \
    } while (0)

inline Float4 load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The frame blurred with a Gaussian of 1 px (the kernel of gaussianBlur(), borders clamped),
// in single precision four pixels at a time: the coarse centre needs no more.
LUMETRA_VECTOR_CLONES void blurredForBlobs(const GrayImage& image, std::vector<float>& outPixels)
{
    constexpr double kSigma = 1.0;
    constexpr int r = 4; // ceil(3.5 sigma)
    float k[2 * r + 1];
    double sum = 0.0;
    for (int i = -r; i <= r; ++i)
        sum += std::exp(-0.5 * i * i / (kSigma * kSigma));
    for (int i = -r; i <= r; ++i)
        k[i + r] = float(std::exp(-0.5 * i * i / (kSigma * kSigma)) / sum);
    const int w = image.width, h = image.height;
    if (w > kImageWidth)
        return;
    // Every pixel is written below: a buffer kept from frame to frame, not cleared.
    outPixels.resize(size_t(w) * size_t(h));
    float* const out = outPixels.data();
    // The rows blurred along x as the pass down the frame needs them, the last kRing of them
    // kept (the pass reads 2 r + 1): they stay in the cache, where a whole blurred frame
    // would be written out and read back.
    constexpr int kRing = 16;
    static_assert(kRing >= 2 * r + 1);
    thread_local std::vector<float> ringRows;
    ringRows.resize(size_t(kRing) * size_t(w));
    float row[kImageWidth + 2 * r + 4];
    int rowsDone = 0;
    auto blurRow = [&](int y) {
        const float* src = &image.pixels[size_t(y) * size_t(w)];
        for (int x = 0; x < w + 2 * r + 4; ++x)
            row[size_t(x)] = src[std::clamp(x - r, 0, w - 1)];
        float* dst = &ringRows[size_t(y % kRing) * size_t(w)];
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            Float8 acc = {};
            for (int j = 0; j <= 2 * r; ++j)
                LUMETRA_ADD8(acc, k[j], &row[size_t(x + j)]);
            std::memcpy(dst + x, &acc, sizeof acc);
        }
        for (; x < w; ++x) {
            float acc = 0.0f;
            for (int j = 0; j <= 2 * r; ++j)
                acc += k[j] * row[size_t(x + j)];
            dst[x] = acc;
        }
    };
    for (int y = 0; y < h; ++y) {
        while (rowsDone <= std::min(y + r, h - 1))
            blurRow(rowsDone++);
        const float* rows[2 * r + 1];
        for (int j = 0; j <= 2 * r; ++j)
            rows[j] = &ringRows[size_t(std::clamp(y + j - r, 0, h - 1) % kRing) * size_t(w)];
        float* dst = &out[size_t(y) * size_t(w)];
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            Float8 acc = {};
            for (int j = 0; j <= 2 * r; ++j)
                LUMETRA_ADD8(acc, k[j], rows[j] + x);
            std::memcpy(dst + x, &acc, sizeof acc);
        }
        for (; x < w; ++x) {
            float acc = 0.0f;
            for (int j = 0; j <= 2 * r; ++j)
                acc += k[j] * rows[j][x];
            dst[x] = acc;
        }
    }
}

// Bright regions of the mask (4-neighbours), in the order of their first pixel: runs of each
// row joined to the overlapping runs of the row above (union-find, the earliest run the root).
std::vector<Blob> connectedRegions(const std::vector<uint8_t>& mask, int w, int h)
{
    struct Run
    {
        int y, x0, x1; // x1 exclusive
    };
    std::vector<Run> runs;
    std::vector<int> parent;
    auto find = [&parent](int i) {
        while (parent[size_t(i)] != i) {
            parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
            i = parent[size_t(i)];
        }
        return i;
    };
    size_t above = 0, aboveEnd = 0; // runs of the previous row
    for (int y = 0; y < h; ++y) {
        const uint8_t* m = &mask[size_t(y) * size_t(w)];
        const size_t rowStart = runs.size();
        size_t a = above;
        for (int x = 0; x < w;) {
            if (!m[x]) {
                // Dark stretches eight pixels at a time.
                uint64_t word = 0;
                while (x + 8 <= w && (std::memcpy(&word, m + x, 8), word == 0))
                    x += 8;
                while (x < w && !m[x])
                    ++x;
                continue;
            }
            const int x0 = x;
            while (x < w && m[x])
                ++x;
            const int id = int(runs.size());
            runs.push_back({y, x0, x});
            parent.push_back(id);
            // Runs above that overlap [x0, x): they start before x and end after x0.
            while (a < aboveEnd && runs[a].x1 <= x0)
                ++a;
            for (size_t b = a; b < aboveEnd && runs[b].x0 < x; ++b) {
                const int ra = find(id), rb = find(int(b));
                if (ra != rb)
                    parent[size_t(std::max(ra, rb))] = std::min(ra, rb);
            }
        }
        above = rowStart;
        aboveEnd = runs.size();
    }
    std::vector<int> blobOf(runs.size(), -1);
    std::vector<Blob> blobs;
    for (size_t i = 0; i < runs.size(); ++i) {
        const int root = find(int(i));
        if (blobOf[size_t(root)] < 0) {
            blobOf[size_t(root)] = int(blobs.size());
            blobs.emplace_back();
        }
        Blob& b = blobs[size_t(blobOf[size_t(root)])];
        const Run& r = runs[i];
        const int n = r.x1 - r.x0;
        b.count += n;
        b.sumX += 0.5 * double(r.x0 + r.x1 - 1) * n;
        b.sumY += double(r.y) * n;
        b.minX = std::min(b.minX, r.x0);
        b.maxX = std::max(b.maxX, r.x1 - 1);
        b.minY = std::min(b.minY, r.y);
        b.maxY = std::max(b.maxY, r.y);
    }
    return blobs;
}

using Double4 = double __attribute__((vector_size(32)));
using Long4 = long long __attribute__((vector_size(32)));

// column[x] += sign * row[x]
LUMETRA_VECTOR_CLONES void addRow(double* column, const float* row, double sign, int w)
{
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        Double4 c;
        std::memcpy(&c, column + x, sizeof c);
        c += sign * __builtin_convertvector(load4(row + x), Double4);
        std::memcpy(column + x, &c, sizeof c);
    }
    for (; x < w; ++x)
        column[x] += sign * row[x];
}

// The bright mask of the coarse centre: a pixel of the 1 px-blurred frame lies on a ring when
// it is brighter than kBrightFloor_grey (the dark centre, the valleys over the pupil and the
// camera's noise there stay below it) and stands kBrightAboveMean_grey above the mean of its
// 25 x 25 neighbourhood (a lit band against its own valleys; an evenly lit lid or iris does
// not).
constexpr float kBrightFloor_grey = 50.0f;
constexpr double kBrightAboveMean_grey = 15.0;

// One row of the bright mask: v above the floor and above the mean over the window of 2 r + 1
// columns (clipped at the edges) and rowsIn rows, whose sums prefix[] holds along the row.
LUMETRA_VECTOR_CLONES void brightRow(const float* v, const double* prefix, int rowsIn, int r, int w,
                                     uint8_t* m)
{
    auto one = [&](int x) {
        const int x0 = std::max(0, x - r), x1 = std::min(w, x + r + 1);
        // v > mean + kBrightAboveMean_grey, without a division per pixel
        m[x] = v[x] > kBrightFloor_grey &&
               (double(v[x]) - kBrightAboveMean_grey) * double((x1 - x0) * rowsIn) > prefix[x1] - prefix[x0];
    };
    const int lo = std::min(r, w), hi = std::max(lo, w - r - 1); // whole windows in [lo, hi)
    for (int x = 0; x < lo; ++x)
        one(x);
    const double area = double((2 * r + 1) * rowsIn);
    int x = lo;
    for (; x + 4 <= hi; x += 4) {
        const Double4 value = __builtin_convertvector(load4(v + x), Double4);
        Double4 upper, lower;
        std::memcpy(&upper, prefix + x + r + 1, sizeof upper);
        std::memcpy(&lower, prefix + x - r, sizeof lower);
        const Long4 bright =
            (value > double(kBrightFloor_grey)) & ((value - kBrightAboveMean_grey) * area > upper - lower);
        for (int q = 0; q < 4; ++q)
            m[x + q] = bright[q] != 0;
    }
    for (; x < w; ++x)
        one(x);
}

// prefix[x + 1] = column[0] + ... + column[x], prefix[0] = 0: four stretches of the row summed
// side by side (one running sum is a chain of dependent additions), then joined.
void prefixSums(const double* column, double* prefix, int w)
{
    prefix[0] = 0.0;
    const int q = w / 4;
    if (q < 1) {
        for (int x = 0; x < w; ++x)
            prefix[x + 1] = prefix[x] + column[x];
        return;
    }
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int x = 0; x < q; ++x) {
        prefix[x + 1] = s0 += column[x];
        prefix[q + x + 1] = s1 += column[q + x];
        prefix[2 * q + x + 1] = s2 += column[2 * q + x];
        prefix[3 * q + x + 1] = s3 += column[3 * q + x];
    }
    for (int x = 4 * q; x < w; ++x)
        prefix[x + 1] = s3 += column[x];
    const double o1 = prefix[q], o2 = o1 + prefix[2 * q], o3 = o2 + prefix[3 * q];
    for (int x = 0; x < q; ++x) {
        prefix[q + x + 1] += o1;
        prefix[2 * q + x + 1] += o2;
    }
    for (int x = 3 * q + 1; x <= w; ++x)
        prefix[x] += o3;
}

// Half the side of the bright mask's local window (25 x 25 px): it spans several ring spacings
// (the narrowest of a measured frame is 4 to 10 px on the condition road), so that its mean
// lies between a band and its valleys.
constexpr int kLocalMeanRadius_px = 12;

// The bright mask of the 1 px-blurred frame (brightRow, row by row): the window sums come from
// column sums slid down the frame and their prefix sums along each row, so that each pixel
// costs a few additions whatever the window's size. Hands on one byte a pixel, 1 on a ring.
void brightMask(const float* smooth, int w, int h, std::vector<uint8_t>& mask)
{
    const int r = kLocalMeanRadius_px;
    mask.resize(size_t(w) * size_t(h)); // every pixel written by brightRow
    std::vector<double> column(size_t(w), 0.0), prefix(size_t(w) + 1, 0.0);
    for (int y = 0; y <= std::min(r, h - 1); ++y)
        addRow(column.data(), &smooth[size_t(y) * size_t(w)], 1.0, w);
    for (int y = 0; y < h; ++y) {
        if (y > 0) {
            if (y + r < h)
                addRow(column.data(), &smooth[size_t(y + r) * size_t(w)], 1.0, w);
            if (y - r - 1 >= 0)
                addRow(column.data(), &smooth[size_t(y - r - 1) * size_t(w)], -1.0, w);
        }
        prefixSums(column.data(), prefix.data(), w);
        const int rowsIn = std::min(h, y + r + 1) - std::max(0, y - r);
        brightRow(&smooth[size_t(y) * size_t(w)], prefix.data(), rowsIn, r, w, &mask[size_t(y) * size_t(w)]);
    }
}

// What a closed bright region must be to stand for a ring (measured on the condition road, all
// 1,084 frames): the innermost ring of a found nest spans 18 to 164 px and its largest ring up to
// 459 px (the frame is 480 px high: a wider region is no ring the frame holds whole); the
// smallest ring of a nest has 92 pixels, where specks of noise and salt and pepper have a few.
// A band fills little of its bounding box (at most 0.37 on the road) where a lit disc fills
// pi / 4 of it.
constexpr int kMinRingSpan_px = 8;
constexpr int kMaxRingSpan_px = 460;
constexpr int kMinRingPixels = 20;
constexpr double kMaxRingFill = 0.6;

// The bright regions that can be one of the Placido rings: closed (the centroid lies in the
// region's own hole, off the mask) and thin (a band fills little of its bounding box), of a
// size the frame can hold. Lids, lashes, reflections and specks of noise are bright regions
// too; what is left are candidates for the nest, as pointers into blobs.
std::vector<const Blob*> closedRings(const std::vector<Blob>& blobs, const std::vector<uint8_t>& mask, int w)
{
    std::vector<const Blob*> rings;
    for (const Blob& b : blobs) {
        if (b.span() < kMinRingSpan_px || b.span() > kMaxRingSpan_px || b.count < kMinRingPixels)
            continue;
        const int cx = int(std::lround(b.cx())), cy = int(std::lround(b.cy()));
        if (cx < b.minX || cx > b.maxX || cy < b.minY || cy > b.maxY)
            continue;
        if (mask[size_t(cy) * size_t(w) + size_t(cx)])
            continue;
        const double boxArea = double(b.maxX - b.minX + 1) * (b.maxY - b.minY + 1);
        if (b.count > kMaxRingFill * boxArea)
            continue;
        rings.push_back(&b);
    }
    return rings;
}

// A larger ring shares the innermost one's centre when the two centroids lie within 8 % of the
// larger ring's span plus 3 px: the centroids part as the rings grow (on the road some rings of
// measured nests come within 1 % of that bound, so it is not slack). With fewer than three
// rings around it the candidate is a stray closed region or a pattern too blurred, noisy or
// covered to measure (on the road: defocus of 2 px and more, noise of 60 grey, lids of 0.6 mm,
// the steepest central cones).
constexpr double kNestOffset_share = 0.08;
constexpr double kNestOffset_px = 3.0;
constexpr int kMinRingsAround = 3;

struct Nest
{
    const Blob* innermost = nullptr;
    int around = 0; // larger rings that share its centre
};

// The nest: the ring with the most larger rings around it sharing its centre (the smallest of
// those that tie). A stray closed region (a round reflection, a loop of lashes) has few
// rings around it; the innermost Placido ring has all the others. Its centroid is the coarse
// centre, its half span the first guess of ring 1's radius.
Nest innermostOfTheNest(const std::vector<const Blob*>& rings)
{
    Nest best;
    for (const Blob* a : rings) {
        int nest = 0;
        for (const Blob* b : rings)
            if (b != a && b->span() > a->span() &&
                std::hypot(b->cx() - a->cx(), b->cy() - a->cy()) <
                    kNestOffset_share * b->span() + kNestOffset_px)
                ++nest;
        if (nest > best.around ||
            (nest == best.around && best.innermost && a->span() < best.innermost->span())) {
            best.around = nest;
            best.innermost = a;
        }
    }
    return best;
}

// Stage 1, the coarse centre: blurred frame, bright mask, its regions, the closed rings among
// them and the innermost ring of their nest. False when no nest of rings is found.
bool coarseCentre(const GrayImage& image, Point& centre, double& innerRadius_px)
{
    const int w = image.width, h = image.height;
    thread_local std::vector<float> blurred;
    thread_local std::vector<uint8_t> mask;
    blurredForBlobs(image, blurred);
    brightMask(blurred.data(), w, h, mask);
    const std::vector<Blob> blobs = connectedRegions(mask, w, h);
    const Nest nest = innermostOfTheNest(closedRings(blobs, mask, w));
    if (!nest.innermost || nest.around < kMinRingsAround)
        return false;
    centre = {nest.innermost->cx(), nest.innermost->cy()};
    innerRadius_px = 0.5 * nest.innermost->span();
    return true;
}

// ---- profiles ------------------------------------------------------------------------------

// Grey levels along a meridian from the centre, averaged over a short arc (same radius) so the
// averaging cannot move an edge: +-1 px of arc (at most +-1 degree), where noise and the
// interpolation's dependence on the sub-pixel phase both average out.
//
// All profiles of one centre are taken together, as a polar resampling of the frame (the
// detector's first form sampled each meridian on its own, five bicubics per 0.25 px step with
// a sine and cosine each, 3 million samples a frame; this takes some 0.4 million):
// - inside 57.3 px the five arc samples lie half a degree apart, so neighbouring meridians
//   share them: that ring is sampled once every half degree (720 samples where sampling per
//   meridian took 1800);
// - further out each meridian takes its own arc as three samples at 0 and +-1.84 arc steps
//   weighted to have the five equal samples' second and fourth moments, turned onto the
//   meridian from a table of offsets per radius step;
// - every third radius step (0.75 px) is sampled; the steps between are the four-point cubic
//   of the samples around (the profile is smooth at that spacing: the camera's blur leaves
//   nothing near its Nyquist frequency and the profile's own Gaussian smoothing removes what
//   the cubic adds);
// - the samples are Catmull-Rom bicubics in single precision, four at a time: grey levels
//   carry no more precision than that, and positions in single precision are within 3e-5 px.
// Against the first form the ring positions move by 0.0005 px RMS on clean frames and 0.003 px
// under noise of 25 grey levels (bench_detector).
//
// Why not a library's polar resampling (OpenCV's remap and warpPolar): they quantise each
// sample's position to 1/32 px for their interpolation tables (up to 0.016 px, where the ring
// positions are held to thousandths), and they would resample a whole polar image where the
// shared ring and the arcs above need far fewer samples.
// Every sample of a profile is written when it is taken: its storage is not cleared first
// (some megabytes a frame).
template <class T> struct UnclearedAllocator : std::allocator<T>
{
    template <class U> struct rebind
    {
        using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <class U> UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
using Profile = std::vector<float, UnclearedAllocator<float>>;
using Int4 = int32_t __attribute__((vector_size(16)));

class PolarSampler
{
public:
    explicit PolarSampler(const GrayImage& image) : m_image(image) {}

    /// Bicubic samples at (xs[i], ys[i]), i < n, into out.
    LUMETRA_VECTOR_CLONES void sample(const float* xs, const float* ys, float* out, int n) const
    {
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const Float4 v = bicubic4(load4(xs + i), load4(ys + i));
            std::memcpy(out + i, &v, sizeof v);
        }
        for (; i < n; ++i)
            out[i] = m_image.sampleCubic(xs[i], ys[i]);
    }

    /// Bicubic samples at (cx + cosA u - sinA v, cy - sinA u - cosA v) for the offsets (u[i],
    /// v[i]) of a meridian's arcs turned onto direction (cosA, sinA), i < n.
    LUMETRA_VECTOR_CLONES void sampleTurned(float cx, float cy, float cosA, float sinA, const float* u,
                                            const float* v, float* out, int n) const
    {
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const Float4 ui = load4(u + i), vi = load4(v + i);
            const Float4 r = bicubic4(cx + (cosA * ui - sinA * vi), cy - (sinA * ui + cosA * vi));
            std::memcpy(out + i, &r, sizeof r);
        }
        for (; i < n; ++i)
            out[i] = m_image.sampleCubic(cx + (cosA * u[i] - sinA * v[i]), cy - (sinA * u[i] + cosA * v[i]));
    }

    /// The profiles of meridians 0, step, 2 step, ... from centre c, each up to reach_px[i] or
    /// the frame's edge; the meridians not taken, and those of negative reach, stay empty.
    std::vector<Profile> profiles(Point c, int step, const std::vector<double>& reach_px) const
    {
        Pass pass{tables(), c, float(c.x), float(c.y), step};
        std::vector<Profile> out(static_cast<size_t>(kMeridians));
        pass.length.assign(size_t(kMeridians), 0);
        int active = 0;
        for (int i = 0; i < kMeridians; i += step) {
            if (reach_px[size_t(i)] < 0.0)
                continue;
            ++active;
            const int k = profileLength(pass, i, reach_px[size_t(i)]);
            pass.length[size_t(i)] = k;
            pass.longest = std::max(pass.longest, k);
            out[size_t(i)].resize(size_t(k));
        }
        Scratch scratch;
        sampleCentre(pass, scratch, out);
        // The shared ring, unless so few meridians are asked for that their arcs on it would take
        // fewer samples than the whole ring.
        const int sharedEnd = kSharedArcSamples * active < kHalfDegrees ? kArcStart : kSharedEnd;
        sampleSharedRing(pass, sharedEnd, scratch, out);
        // The first sampled step beyond the shared ring.
        const int outerStart = kArcStart + (sharedEnd - kArcStart + kStride - 1) / kStride * kStride;
        sampleOwnArcs(pass, outerStart, out);
        for (int i = 0; i < kMeridians; i += step) {
            sampleUnfillableSteps(pass, i, scratch, out[size_t(i)]);
            fillBetween(pass.t, pass.length[size_t(i)], out[size_t(i)]);
        }
        return out;
    }

private:
    struct Tables;

    // What the stages of one call of profiles() share: the centre, the meridians taken and
    // how far each one's profile runs.
    struct Pass
    {
        const Tables& t;
        Point c;
        float cx, cy;
        int step;
        std::vector<int> length{}; // steps of each meridian's profile (0: not taken)
        int longest = 0;
    };

    // Sample positions and values, kept across the stages and meridians of one call so that
    // the buffers grow once; steps: the steps between that a meridian samples itself.
    struct Scratch
    {
        std::vector<float> xs, ys, values;
        std::vector<int> steps;
    };

    void evaluate(Scratch& s) const
    {
        s.values.resize(s.xs.size());
        sample(s.xs.data(), s.ys.data(), s.values.data(), int(s.xs.size()));
    }

    static constexpr double kFarBeyondTheFrame_px = 1e4;

    // The number of steps of meridian i's profile: the first step outside the reach or the
    // frame's edges (1 .. size - 2), from the distances to them, then checked step by step at
    // the boundary.
    int profileLength(const Pass& pass, int i, double reach_px) const
    {
        const Point c = pass.c;
        const double dx = pass.t.dirX[size_t(i)], dy = pass.t.dirY[size_t(i)];
        auto outside = [&](int k) {
            const double rho = k * kStep_px;
            const double x = c.x + rho * dx, y = c.y + rho * dy;
            return rho > reach_px || x < 1.0 || y < 1.0 || x > m_image.width - 2.0 ||
                   y > m_image.height - 2.0;
        };
        double limit = std::min(reach_px, kFarBeyondTheFrame_px); // the step count stays an int
        if (dx > 1e-12)
            limit = std::min(limit, (m_image.width - 2.0 - c.x) / dx);
        if (dx < -1e-12)
            limit = std::min(limit, (1.0 - c.x) / dx);
        if (dy > 1e-12)
            limit = std::min(limit, (m_image.height - 2.0 - c.y) / dy);
        if (dy < -1e-12)
            limit = std::min(limit, (1.0 - c.y) / dy);
        int k = std::max(0, int(limit / kStep_px) - 1);
        while (k > 0 && outside(k - 1))
            --k;
        while (!outside(k))
            ++k;
        return k;
    }

    // The centre (rho < 2 px): one sample per step, no arc.
    void sampleCentre(const Pass& pass, Scratch& s, std::vector<Profile>& out) const
    {
        const Tables& t = pass.t;
        for (int i = 0; i < kMeridians; i += pass.step) {
            const int n = std::min(pass.length[size_t(i)], kArcStart);
            s.xs.resize(size_t(n));
            s.ys.resize(size_t(n));
            for (int k = 0; k < n; ++k) {
                s.xs[size_t(k)] = pass.cx + float(k * kStep_px) * t.dirXf[size_t(i)];
                s.ys[size_t(k)] = pass.cy + float(k * kStep_px) * t.dirYf[size_t(i)];
            }
            evaluate(s);
            std::copy(s.values.begin(), s.values.end(), out[size_t(i)].begin());
        }
    }

    // Up to sharedEnd, every kStride-th step: the half-degree ring sampled once, each meridian
    // the mean of the five samples of its arc.
    void sampleSharedRing(const Pass& pass, int sharedEnd, Scratch& s, std::vector<Profile>& out) const
    {
        const Tables& t = pass.t;
        for (int k = kArcStart; k < std::min(pass.longest, sharedEnd); k += kStride) {
            const float rho = float(k * kStep_px);
            s.xs.resize(size_t(kHalfDegrees));
            s.ys.resize(size_t(kHalfDegrees));
            for (int a = 0; a < kHalfDegrees; ++a) {
                s.xs[size_t(a)] = pass.cx + rho * t.halfX[size_t(a)];
                s.ys[size_t(a)] = pass.cy + rho * t.halfY[size_t(a)];
            }
            evaluate(s);
            // The arcs of the last meridians run past the ring's end into its first samples.
            for (int a = 0; a < kSharedArcSamples - 1; ++a)
                s.values.push_back(s.values[size_t(a)]);
            static_assert(kSharedArcSamples == 5);
            for (int i = 0; i < kMeridians; i += pass.step) {
                if (k >= pass.length[size_t(i)])
                    continue;
                const float* v = &s.values[size_t(t.firstHalf[size_t(i)])];
                out[size_t(i)][size_t(k)] = (v[0] + v[1] + v[2] + v[3] + v[4]) / 5.0f;
            }
        }
    }

    // From outerStart out, every kStride-th step: each meridian its own arc, from the table of
    // turned arcs. Annulus by annulus over all meridians rather than meridian by meridian out
    // to the edge: neighbouring meridians share most of the pixels their bicubics read, and an
    // annulus of them stays in the cache where a whole frame does not. (The blocks are a
    // multiple of four samples, so each sample is computed exactly as in one pass along the
    // meridian.)
    void sampleOwnArcs(const Pass& pass, int outerStart, std::vector<Profile>& out) const
    {
        const Tables& t = pass.t;
        const int firstOuter = (outerStart - kArcStart) / kStride;
        constexpr int kBlock = 32; // sampled steps per annulus (24 px)
        float block[kArcTaps * kBlock];
        for (int b0 = 0; outerStart + kStride * b0 < pass.longest; b0 += kBlock)
            for (int i = 0; i < kMeridians; i += pass.step) {
                const int n = pass.length[size_t(i)];
                const int outerCount = n > outerStart ? (n - 1 - outerStart) / kStride + 1 : 0;
                const int count = std::min(kBlock, outerCount - b0);
                if (count <= 0)
                    continue;
                const size_t first = size_t(kArcTaps * (firstOuter + b0));
                sampleTurned(pass.cx, pass.cy, t.dirXf[size_t(i)], -t.dirYf[size_t(i)], &t.arcU[first],
                             &t.arcV[first], block, kArcTaps * count);
                Profile& p = out[size_t(i)];
                for (int j = 0; j < count; ++j) {
                    const float* v = &block[kArcTaps * j];
                    p[size_t(outerStart + kStride * (b0 + j))] =
                        kArcOuter * (v[0] + v[2]) + kArcMiddle * v[1];
                }
            }
    }

    // The cubic rule of fillBetween fills step b + r (0 < r < kStride) from b - kStride ..
    // b + 2 kStride: whether those four samples are at hand on a profile of n steps.
    static bool fillable(int b, int n) { return b - kStride >= kArcStart && b + 2 * kStride < n; }

    // The steps between that the cubic rule cannot fill (next to the shared ring's start and
    // the profile's end), sampled on meridian i's own arc like the sampled steps.
    void sampleUnfillableSteps(const Pass& pass, int i, Scratch& s, Profile& p) const
    {
        const Tables& t = pass.t;
        const int n = pass.length[size_t(i)];
        s.steps.clear();
        for (int b = kArcStart; b < n; b += kStride)
            if (!fillable(b, n))
                for (int k = b + 1; k < std::min(n, b + kStride); ++k)
                    s.steps.push_back(k);
        const int m = int(s.steps.size());
        s.xs.resize(size_t(kArcTaps * m));
        s.ys.resize(size_t(kArcTaps * m));
        const float cosA = t.dirXf[size_t(i)], sinA = -t.dirYf[size_t(i)];
        for (int j = 0; j < m; ++j) {
            const int k = s.steps[size_t(j)];
            const float rho = float(k * kStep_px);
            const Arc& o = t.arc[size_t(std::min(k, kArcSteps - 1))];
            for (int q = 0; q < kArcTaps; ++q) {
                const float ca = cosA * o.cos[q] - sinA * o.sin[q];
                const float sa = sinA * o.cos[q] + cosA * o.sin[q];
                s.xs[size_t(kArcTaps * j + q)] = pass.cx + rho * ca;
                s.ys[size_t(kArcTaps * j + q)] = pass.cy - rho * sa;
            }
        }
        evaluate(s);
        for (int j = 0; j < m; ++j) {
            const float* v = &s.values[size_t(kArcTaps * j)];
            p[size_t(s.steps[size_t(j)])] = kArcOuter * (v[0] + v[2]) + kArcMiddle * v[1];
        }
    }

    // The steps between the sampled ones on a profile of n steps: the profile is smooth at
    // this spacing (the camera's blur and the bicubic leave little near its Nyquist frequency,
    // and the profile's own Gaussian smoothing removes what the four-point rule might add), so
    // the cubic through the four samples around stands for a sample there.
    static void fillBetween(const Tables& t, int n, Profile& p)
    {
        static_assert(kStride == 3);
        const float a0 = t.between[1][0], a1 = t.between[1][1], a2 = t.between[1][2], a3 = t.between[1][3];
        const float b0 = t.between[2][0], b1 = t.between[2][1], b2 = t.between[2][2], b3 = t.between[2][3];
        float* const pv = p.data();
        for (int b = kArcStart; b < n; b += kStride) {
            if (!fillable(b, n))
                continue;
            const float p0 = pv[b - kStride], p1 = pv[b], p2 = pv[b + kStride], p3 = pv[b + 2 * kStride];
            pv[b + 1] = a0 * p0 + a1 * p1 + a2 * p2 + a3 * p3;
            pv[b + 2] = b0 * p0 + b1 * p1 + b2 * p2 + b3 * p3;
        }
    }

    // Four Catmull-Rom bicubics (frame-edge samples through GrayImage::sampleCubic).
    __attribute__((always_inline)) inline Float4 bicubic4(Float4 x, Float4 y) const
    {
        const int w = m_image.width, h = m_image.height;
        // Truncation is the floor wherever the fast path applies (x, y >= 1).
        const Int4 x0 = __builtin_convertvector(x, Int4), y0 = __builtin_convertvector(y, Int4);
        const Int4 inside = (x0 >= 1) & (x0 <= w - 3) & (y0 >= 1) & (y0 <= h - 3);
        if (!(inside[0] & inside[1] & inside[2] & inside[3])) {
            Float4 r;
            for (int s = 0; s < 4; ++s)
                r[s] = m_image.sampleCubic(x[s], y[s]);
            return r;
        }
        const Float4 fx = x - __builtin_convertvector(x0, Float4),
                     fy = y - __builtin_convertvector(y0, Float4);
        // Catmull-Rom weights of the four taps, each across the four samples.
        const Float4 wx0 = ((-0.5f * fx + 1.0f) * fx - 0.5f) * fx, wx1 = (1.5f * fx - 2.5f) * fx * fx + 1.0f,
                     wx2 = ((-1.5f * fx + 2.0f) * fx + 0.5f) * fx, wx3 = (0.5f * fx - 0.5f) * fx * fx;
        const Float4 wy0 = ((-0.5f * fy + 1.0f) * fy - 0.5f) * fy, wy1 = (1.5f * fy - 2.5f) * fy * fy + 1.0f,
                     wy2 = ((-1.5f * fy + 2.0f) * fy + 0.5f) * fy, wy3 = (0.5f * fy - 0.5f) * fy * fy;
        const Int4 base = (y0 - 1) * w + (x0 - 1);
        const float* pixels = m_image.pixels.data();
        Float4 column[4]; // column[s]: the four rows of sample s weighted and summed, per tap
                          // Unrolled, each lane's index and weights come straight from the registers (a loop
                          // over s goes through memory for them, and each sample's loads wait on that).
#pragma GCC unroll 4
        for (int s = 0; s < 4; ++s) {
            const float* r = pixels + base[s];
            column[s] = load4(r) * wy0[s] + load4(r + w) * wy1[s] + load4(r + 2 * w) * wy2[s] +
                        load4(r + 3 * w) * wy3[s];
        }
        // Transposed: tap[t] holds tap t of the four samples.
        const Float4 lo01 = __builtin_shufflevector(column[0], column[1], 0, 4, 1, 5);
        const Float4 hi01 = __builtin_shufflevector(column[0], column[1], 2, 6, 3, 7);
        const Float4 lo23 = __builtin_shufflevector(column[2], column[3], 0, 4, 1, 5);
        const Float4 hi23 = __builtin_shufflevector(column[2], column[3], 2, 6, 3, 7);
        const Float4 tap0 = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
        const Float4 tap1 = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
        const Float4 tap2 = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5);
        const Float4 tap3 = __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7);
        return (tap0 * wx0 + tap1 * wx1) + (tap2 * wx2 + tap3 * wx3);
    }

    static constexpr int kArcStart = 8; // rho = 2 px: the arc averaging starts
    static constexpr int kHalfDegrees = 720;
    // A meridian's arc on the shared ring: five samples half a degree apart, +-1 degree.
    static constexpr int kSharedArcSamples = 5;
    static constexpr int kArcSteps = 4096;
    // First step whose arc offsets fall under half a degree (0.5 / rho < pi / 360); even, like
    // kArcStart, so that the sampled steps of both zones are the even ones.
    static constexpr int kSharedEnd = int(0.5 / (kPi / 360.0) / kStep_px) + 1;
    static constexpr int kStride = 3; // sampled radius steps

    // Each meridian's own arc: three samples at 0 and +-1.844 arc steps, weighted 0.412 and
    // 0.294, have the five equal samples' second and fourth moments.
    static constexpr int kArcTaps = 3;
    static constexpr float kArcOffset = 1.8439089f, kArcOuter = 0.29411765f, kArcMiddle = 0.41176471f;
    struct Arc
    {
        float cos[kArcTaps], sin[kArcTaps];
    };

    struct Tables
    {
        std::array<double, kMeridians> dirX{}, dirY{};
        std::array<float, kMeridians> dirXf{}, dirYf{};
        std::array<float, kHalfDegrees> halfX{}, halfY{};
        std::array<int, kMeridians> firstHalf{}; // half-degree index of the meridian's first arc sample
        std::vector<Arc> arc;
        float between[kStride][4]; // four-point (Lagrange) weights at r / kStride past a sample
        // The arcs of the sampled steps kArcStart + kStride j, tap q at [kArcTaps j + q]:
        // rho cos and rho sin of the tap's angle from the meridian.
        std::vector<float> arcU, arcV;
    };

    static const Tables& tables()
    {
        static const Tables table = [] {
            Tables t;
            for (int i = 0; i < kMeridians; ++i) {
                meridianDirection(i, t.dirX[size_t(i)], t.dirY[size_t(i)]);
                t.dirXf[size_t(i)] = float(t.dirX[size_t(i)]);
                t.dirYf[size_t(i)] = float(t.dirY[size_t(i)]);
                // The meridian's angle in half degrees, less the two arc steps before it.
                const int half = int(std::lround(2.0 * meridianAngle_deg(i)));
                t.firstHalf[size_t(i)] = ((half - 2) % kHalfDegrees + kHalfDegrees) % kHalfDegrees;
            }
            for (int a = 0; a < kHalfDegrees; ++a) {
                const double angle = a * kPi / 360.0;
                t.halfX[size_t(a)] = float(std::cos(angle));
                t.halfY[size_t(a)] = float(-std::sin(angle));
            }
            for (int k = kArcStart; k < kArcSteps; k += kStride)
                for (int q = 0; q < kArcTaps; ++q) {
                    const double rho = k * kStep_px;
                    const double da = std::min(0.5 / rho, 0.5 * kPi / 180.0);
                    t.arcU.push_back(float(rho * std::cos((q - 1) * kArcOffset * da)));
                    t.arcV.push_back(float(rho * std::sin((q - 1) * kArcOffset * da)));
                }
            for (int r = 0; r < kStride; ++r) {
                const double u = double(r) / kStride;
                t.between[r][0] = float(-u * (u - 1) * (u - 2) / 6);
                t.between[r][1] = float((u + 1) * (u - 1) * (u - 2) / 2);
                t.between[r][2] = float(-(u + 1) * u * (u - 2) / 2);
                t.between[r][3] = float((u + 1) * u * (u - 1) / 6);
            }
            t.arc.resize(size_t(kArcSteps));
            for (size_t i = 0; i < t.arc.size(); ++i) {
                const double rho = double(i) * kStep_px;
                const double da = rho > 0.0 ? std::min(0.5 / rho, 0.5 * kPi / 180.0) : 0.0;
                for (int s = -1; s <= 1; ++s) {
                    t.arc[i].cos[s + 1] = float(std::cos(s * kArcOffset * da));
                    t.arc[i].sin[s + 1] = float(std::sin(s * kArcOffset * da));
                }
            }
            return t;
        }();
        return table;
    }

    const GrayImage& m_image;
};

// Gaussian smoothing along a profile (edges clamped), four samples at a time.
// Gaussian smoothing along a profile (edges clamped), four samples at a time. The profiles
// are smoothed with a standard deviation of three steps (0.75 px), 19 taps.
LUMETRA_VECTOR_CLONES void smoothProfile(Profile& p)
{
    constexpr double kSigma_samples = 3.0;
    constexpr int r = 9; // ceil(3 sigma)
    static const std::array<float, 2 * r + 1> k = [] {
        std::array<float, 2 * r + 1> w{};
        double sum = 0.0;
        for (int i = -r; i <= r; ++i)
            sum += std::exp(-0.5 * i * i / (kSigma_samples * kSigma_samples));
        for (int i = -r; i <= r; ++i)
            w[size_t(i + r)] = float(std::exp(-0.5 * i * i / (kSigma_samples * kSigma_samples)) / sum);
        return w;
    }();
    const int n = int(p.size());
    if (n == 0)
        return;
    // Padded copy: the clamped ends become plain reads.
    thread_local std::vector<float> padded;
    padded.resize(size_t(n + 2 * r + 8));
    for (int i = 0; i < r; ++i)
        padded[size_t(i)] = p[0];
    std::copy(p.begin(), p.end(), padded.begin() + r);
    for (int i = n + r; i < n + 2 * r + 8; ++i)
        padded[size_t(i)] = p[size_t(n - 1)];
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        Float8 acc = {};
        const float* q = &padded[size_t(i)];
        for (int j = 0; j <= 2 * r; ++j)
            LUMETRA_ADD8(acc, k[size_t(j)], q + j);
        std::memcpy(&p[size_t(i)], &acc, sizeof acc);
    }
    for (; i < n; ++i) {
        float acc = 0.0f;
        for (int j = 0; j <= 2 * r; ++j)
            acc += k[size_t(j)] * padded[size_t(i + j)];
        p[size_t(i)] = acc;
    }
}

struct Peak
{
    double centre_px, width_px, height, valley, rise_px, fall_px;
    double after;    // grey level of the valley after the band
    double after_px; // and where it lies
};

// A band whose outer valley is lighter than its inner one by this much stands on the pupil
// margin (the dark pupil inside, the iris outside).
constexpr double kMarginStep_grey = 12.0;

// The centre (in steps) of a band that stands on the pupil margin: the background under it
// steps from the dark valley to the light one somewhere between, and the half-level edges of
// the profile itself lean towards the light side. The step's place is taken where the band,
// less a blurred step there (the camera's blur and the profile's smoothing, 1.2 px), is most
// nearly symmetric about its own half-level midpoint; that midpoint is the ring's.
double centreOverAStep(const Profile& q, int lo, int hi, double fallback)
{
    constexpr double kStepBlur_steps = 1.2 / kStep_px;
    constexpr int kReach = 24; // the blurred step is flat beyond 5 of its standard deviations
    static const std::array<double, 2 * kReach + 1> rise = [] {
        std::array<double, 2 * kReach + 1> r{};
        for (int d = -kReach; d <= kReach; ++d)
            r[size_t(d + kReach)] = 0.5 * std::erfc(-d / (kStepBlur_steps * std::sqrt(2.0)));
        return r;
    }();
    const double vLo = q[size_t(lo)], vHi = q[size_t(hi)];
    const int n = hi - lo + 1;
    thread_local std::vector<double> gBuffer;
    gBuffer.resize(size_t(n));
    double* const g = gBuffer.data();
    const float* const v = q.data() + lo;
    // The blurred step's grey level at each offset from its place (constant beyond kReach).
    std::array<double, 2 * kReach + 1> background;
    for (size_t d = 0; d < background.size(); ++d)
        background[d] = vLo + (vHi - vLo) * rise[d];
    double bestCentre = fallback, bestAsymmetry = 1e300;
    int bestStep = -1;
    // Every third place first, then the places around the best of them.
    auto tryStep = [&](int m) {
        // The band less the step at m: before, across and after the step's reach.
        const int d0 = std::clamp(m - lo - kReach, 0, n), d1 = std::clamp(m - lo + kReach + 1, d0, n);
        for (int k = 0; k < d0; ++k)
            g[k] = v[k] - background[0];
        for (int k = d0; k < d1; ++k)
            g[k] = v[k] - background[size_t(k + lo - m + kReach)];
        for (int k = d1; k < n; ++k)
            g[k] = v[k] - background[2 * kReach];
        int top = 0;
        double gTop = g[0];
        for (int k = 1; k < n; ++k)
            if (g[k] > gTop) {
                gTop = g[k];
                top = k;
            }
        const double level = 0.5 * gTop;
        int k = top;
        while (k > 0 && g[size_t(k)] >= level)
            --k;
        if (k == 0 || k + 1 >= n)
            return;
        const double rise = k + (level - g[size_t(k)]) / (g[size_t(k + 1)] - g[size_t(k)]);
        k = top;
        while (k < n - 1 && g[size_t(k)] >= level)
            ++k;
        if (k == n - 1 || k < 1)
            return;
        const double fall = k - 1 + (g[size_t(k - 1)] - level) / (g[size_t(k - 1)] - g[size_t(k)]);
        const double c = 0.5 * (rise + fall);
        // Symmetry about c over the band's half width and a little more (linear interpolation).
        const double reach = 0.75 * (fall - rise);
        auto at = [&](double x) {
            // Truncation for the floor: they differ below 0 only, where the clamp takes both to 0
            // (and the floor is a library call on the baseline processor).
            const int i = std::clamp(int(x), 0, n - 2);
            const double t = std::clamp(x - i, 0.0, 1.0);
            return (1 - t) * g[size_t(i)] + t * g[size_t(i + 1)];
        };
        double asymmetry = 0.0;
        for (double t = 0.5; t <= reach; t += 1.0) {
            const double d = at(c + t) - at(c - t);
            asymmetry += d * d;
        }
        if (asymmetry < bestAsymmetry) {
            bestAsymmetry = asymmetry;
            bestCentre = lo + c;
            bestStep = m;
        }
    };
    for (int m = lo; m <= hi; m += 3)
        tryStep(m);
    if (bestStep >= 0) {
        const int coarse = bestStep;
        for (int m = std::max(lo, coarse - 2); m <= std::min(hi, coarse + 2); ++m)
            if (m != coarse)
                tryStep(m);
    }
    return bestCentre;
}

// Bright bands of a profile: alternating extrema with hysteresis, edges at half level.
std::vector<Peak> bands(const Profile& q, bool overTheMargin)
{
    std::vector<int> ext; // min, max, min, max, ... (the profile starts in the dark centre)
    const int n = int(q.size());
    if (n < 8)
        return {};
    ext.reserve(2 * kColumns + 8);
    bool seekingMax = false;
    int best = 0;
    const float* const v = q.data();
    double bestValue = v[0]; // v[best], held out of memory
    // One loop per state, each running to the sample that turns it.
    for (int k = 1; k < n;) {
        if (seekingMax) {
            for (; k < n; ++k) {
                const double here = v[k];
                if (here > bestValue) {
                    best = k;
                    bestValue = here;
                } else if (here < bestValue - kHysteresis_grey)
                    break;
            }
        } else {
            for (; k < n; ++k) {
                const double here = v[k];
                if (here < bestValue) {
                    best = k;
                    bestValue = here;
                } else if (here > bestValue + kHysteresis_grey)
                    break;
            }
        }
        if (k < n) {
            ext.push_back(best);
            best = k;
            bestValue = v[k];
            seekingMax = !seekingMax;
            ++k;
        }
    }
    if (!seekingMax)
        ext.push_back(best);
    std::vector<Peak> out;
    bool marginSeen = false;
    for (size_t e = 1; e + 1 < ext.size(); e += 2) {
        const int lo = ext[e - 1], top = ext[e], hi = ext[e + 1];
        // Each edge at half the step to its own valley: over the pupil margin the valley on one
        // side is darker than on the other, and a common level would pull the ring towards the
        // lighter side. The first and the last band have the dark centre or the dark beyond
        // the pattern on one side instead of a neighbour's blur: both their edges take half
        // the step to the higher valley, as if a neighbour were there too.
        const bool outermost = e == 1 || e + 2 >= ext.size();
        const double floor = std::max(q[size_t(lo)], q[size_t(hi)]);
        double riseLevel = 0.5 * (q[size_t(top)] + (outermost ? floor : q[size_t(lo)]));
        double fallLevel = 0.5 * (q[size_t(top)] + (outermost ? floor : q[size_t(hi)]));
        int k = top;
        while (k > lo && q[size_t(k)] >= riseLevel)
            --k;
        const double rise = k + (riseLevel - q[size_t(k)]) / (q[size_t(k + 1)] - q[size_t(k)]);
        k = top;
        while (k < hi && q[size_t(k)] >= fallLevel)
            ++k;
        const double fall = k - 1 + (q[size_t(k - 1)] - fallLevel) / (q[size_t(k - 1)] - q[size_t(k)]);
        const double valley = 0.5 * (q[size_t(lo)] + q[size_t(hi)]);
        double centre = 0.5 * (rise + fall);
        if (overTheMargin && !outermost && !marginSeen && q[size_t(hi)] - q[size_t(lo)] > kMarginStep_grey) {
            centre = centreOverAStep(q, lo, hi, centre);
            marginSeen = true; // the pupil margin is the first such step; the iris's are gentler
        }
        out.push_back({centre * kStep_px, (fall - rise) * kStep_px, q[size_t(top)] - valley, valley,
                       rise * kStep_px, fall * kStep_px, q[size_t(hi)], hi * kStep_px});
    }
    return out;
}

// The first pair of bands whose ratio lies within 6 % of the cone's ratio of rings 1 and 2 is
// rings 1 and 2 (the same 6 % as kRingOneLostRatio: ring 2's ratio to ring 3 is about 10 %
// higher). On the frames of the condition road measured right some meridians' ring 1 fits
// only just within it.
constexpr double kRingOneFit = 0.06;
// Ring 1 is sought among the first three bands: camera noise in the dark centre raises a band
// or two before it.
constexpr size_t kRingOneAmong = 3;

// How each meridian's ring 1 is chosen among its first bands. ByTheConesRatio: the first band
// whose ratio to the next one is the cone's, which passes over the bands camera noise raises in
// the dark centre. Innermost: the first band itself, for the second look at a frame whose
// ratios left ring 1 in doubt (detectRings).
enum class RingOneRule { ByTheConesRatio, Innermost };

// The cone's ratio of rings 1 and 2 that meridianRings checks ring 1 by (0: the first band).
double ringOneRatio(const DetectorOptions& options, RingOneRule rule)
{
    return rule == RingOneRule::Innermost ? 0.0 : options.firstRingRatio;
}

// Which of the first bands is ring 1: the first whose ratio to the next one is the cone's; -1
// when none fits or the ratio is unchecked.
int ringOneBand(const std::vector<Peak>& all, double firstRatio)
{
    if (firstRatio > 0.0)
        for (size_t s = 0; s < kRingOneAmong && s + 1 < all.size(); ++s)
            if (all[s].centre_px > 0.0 &&
                std::fabs(all[s].centre_px / all[s + 1].centre_px / firstRatio - 1.0) < kRingOneFit)
                return int(s);
    return -1;
}

// What the next band of a meridian must be to continue its rings. Two bands closer than 1.2 px
// are no two rings the camera's blur (0.9 px) lets through: the narrowest spacing of a measured
// frame on the condition road is 3.9 px. A ring is lit over kRingLitFraction (half) of its
// period, so its band is about half its spacing wide (0.47 to 0.52 on the road's clean spheres
// of 5.5 and 7.8 mm): one under a quarter or over three quarters of it is a spike of noise or
// bands run together. A band lost doubles the spacing and one raised by noise between two rings
// halves it, where a cornea changes it gently (0.95 to 1.05 from ring to ring on the road's
// regular corneas, 0.84 to 1.2 on its cones; heavy noise takes it to 0.64 and 1.69). On the
// road's regular corneas every ring stands at least 0.32 of ring 1's height above its valleys:
// a band under a quarter of it is the pattern fading under a lid, lashes or the limbus.
constexpr double kMinSpacing_px = 1.2;
constexpr double kMinWidth_spacings = 0.25;
constexpr double kMaxWidth_spacings = 0.75;
constexpr double kMinSpacingChange = 0.55;
constexpr double kMaxSpacingChange = 1.8;
constexpr double kMinHeight_ringOne = 0.25;

// Whether band b continues the rings found so far on its meridian (b the first of them when
// there are none).
bool continuesTheRings(const std::vector<Peak>& rings, const Peak& b)
{
    const size_t j = rings.size();
    if (j == 0) {
        if (b.width_px <= 0.0)
            return false;
        return true;
    }
    const double spacing = b.centre_px - rings[j - 1].centre_px;
    if (spacing < kMinSpacing_px || b.width_px < kMinWidth_spacings * spacing ||
        b.width_px > kMaxWidth_spacings * spacing)
        return false;
    if (j >= 2) {
        const double previous = rings[j - 1].centre_px - rings[j - 2].centre_px;
        if (spacing < kMinSpacingChange * previous || spacing > kMaxSpacingChange * previous)
            return false;
    }
    if (b.height < kMinHeight_ringOne * rings[0].height)
        return false;
    return true;
}

// Ring bands of one meridian, from ring 1 out to the first band that does not continue the
// sequence (at most maxRings).
std::vector<Peak> meridianRings(Profile& p, int maxRings, double firstRatio, bool* settled = nullptr)
{
    smoothProfile(p);
    // The centre's refinement looks at ring 1 alone: the pupil margin's correction is left to
    // the measurement (settled is asked for only there).
    const std::vector<Peak> all = bands(p, settled == nullptr && maxRings > 1);
    // Camera noise can raise a band in the dark centre, before ring 1. A meridian where none of
    // the first bands fits keeps its first band (and a lost ring 1 is refused over the whole
    // image, ringOneIsLost).
    const int ringOne = ringOneBand(all, firstRatio);
    // The bands that decide ring 1 (up to the one after it, or the first four when none fits)
    // are what a longer profile would give when two more bands follow them: their valleys
    // and levels are settled, and the profile's end is far from them.
    if (settled) {
        const size_t decided = ringOne >= 0 ? size_t(ringOne) + 2 : 4;
        *settled = all.size() >= decided + 2;
    }
    std::vector<Peak> rings;
    for (size_t e = ringOne >= 0 ? size_t(ringOne) : 0; e < all.size(); ++e) {
        if (int(rings.size()) >= maxRings || !continuesTheRings(rings, all[e]))
            break;
        rings.push_back(all[e]);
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

// cos(k t) and sin(k t) of every meridian t = i degrees, k = 1..4: the low-order closed curves
// below take them thousands of times a frame.
struct Harmonics
{
    static constexpr int kOrders = 4;
    double c[kOrders + 1][kMeridians], s[kOrders + 1][kMeridians];
};

const Harmonics& harmonics()
{
    static const Harmonics table = [] {
        Harmonics h{};
        for (int k = 0; k <= Harmonics::kOrders; ++k)
            for (int i = 0; i < kMeridians; ++i) {
                const double t = i * kPi / 180.0;
                h.c[k][i] = std::cos(k * t);
                h.s[k][i] = std::sin(k * t);
            }
        return h;
    }();
    return table;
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
    const Harmonics& h = harmonics();
    std::array<double, kReach + 1> weights{};
    for (int d = 0; d <= kReach; ++d)
        weights[size_t(d)] = std::exp(-0.5 * d * d / (kSigma_deg * kSigma_deg));
    auto basisAt = [&h](int i, std::array<double, n>& basis) {
        basis[0] = 1.0;
        for (int k = 1; k <= kHarmonics; ++k) {
            basis[size_t(2 * k - 1)] = h.c[k][i];
            basis[size_t(2 * k)] = h.s[k][i];
        }
    };
    // The normal matrix of the meridians that reach ring j: the whole circle's, less the
    // meridians that stop before ring j (they are fewer, and each ring adds only those that
    // stop at the ring before).
    std::array<double, n * n> normal{};
    std::array<double, n> basis{};
    for (int i = 0; i < kMeridians; ++i) {
        basisAt(i, basis);
        for (int r = 0; r < n; ++r)
            for (int q = 0; q < n; ++q)
                normal[size_t(r * n + q)] += basis[size_t(r)] * basis[size_t(q)];
    }
    for (int j = 1; j < kColumns; ++j) {
        int used = 0;
        for (int i = 0; i < kMeridians; ++i) {
            if (data.ringLimit[size_t(i)] == j - 1) {
                basisAt(i, basis);
                for (int r = 0; r < n; ++r)
                    for (int q = 0; q < n; ++q)
                        normal[size_t(r * n + q)] -= basis[size_t(r)] * basis[size_t(q)];
            }
            used += data.ringLimit[size_t(i)] >= j;
        }
        if (used == 0)
            continue;
        std::vector<double> a(normal.begin(), normal.end()), b(size_t(n), 0.0);
        for (int i = 0; i < kMeridians; ++i) {
            if (data.ringLimit[size_t(i)] < j)
                continue;
            basisAt(i, basis);
            for (int r = 0; r < n; ++r)
                b[size_t(r)] += basis[size_t(r)] * data.position_px[size_t(i)][size_t(j)];
        }
        const bool fitted = used >= kMeridians / 2 && solve(a, b, n);
        auto fitAt = [&](int i) {
            if (!fitted)
                return 0.0;
            double v = b[0];
            for (int k = 1; k <= kHarmonics; ++k)
                v += b[size_t(2 * k - 1)] * h.c[k][i] + b[size_t(2 * k)] * h.s[k][i];
            return v;
        };
        // Across meridians what the fit leaves is mostly what the pixel grid and the camera
        // noise add per meridian: a Gaussian of 5 degrees over the neighbours that reach the
        // ring smooths that residue only, so the fitted shape (a toric's ellipse) keeps its
        // values exactly.
        std::array<double, kMeridians> residue{};
        std::array<double, kMeridians> fit{};
        for (int i = 0; i < kMeridians; ++i)
            if (data.ringLimit[size_t(i)] >= j) {
                fit[size_t(i)] = fitAt(i);
                residue[size_t(i)] = data.position_px[size_t(i)][size_t(j)] - fit[size_t(i)];
            }
        // Around the circle without wrapping indices: the residues and whether the meridian
        // reaches ring j, kReach meridians repeated on either side (an absent one adds 0).
        std::array<double, kMeridians + 2 * kReach> around{}, present{};
        for (int q = 0; q < kMeridians + 2 * kReach; ++q) {
            const int k = (q - kReach + kMeridians) % kMeridians;
            const bool in = data.ringLimit[size_t(k)] >= j;
            around[size_t(q)] = in ? residue[size_t(k)] : 0.0;
            present[size_t(q)] = in ? 1.0 : 0.0;
        }
        // Four meridians side by side, each summed in the same order as alone (one sum is a
        // chain of dependent additions).
        constexpr int kSide = 4;
        static_assert(kMeridians % kSide == 0);
        for (int i0 = 0; i0 < kMeridians; i0 += kSide) {
            double sum[kSide] = {}, weight[kSide] = {};
            for (int d = -kReach; d <= kReach; ++d) {
                const double wd = weights[size_t(std::abs(d))];
                for (int l = 0; l < kSide; ++l) {
                    sum[l] += wd * around[size_t(i0 + l + kReach + d)];
                    weight[l] += wd * present[size_t(i0 + l + kReach + d)];
                }
            }
            for (int l = 0; l < kSide; ++l) {
                const int i = i0 + l;
                if (data.ringLimit[size_t(i)] >= j)
                    data.position_px[size_t(i)][size_t(j)] = fit[size_t(i)] + sum[l] / weight[l];
            }
        }
        for (int i = 0; i < kMeridians; ++i) {
            if (data.ringLimit[size_t(i)] < j)
                continue;
            const double rho = data.position_px[size_t(i)][size_t(j)];
            double kappa = 1.0 / rho;
            if (fitted) {
                double d1 = 0.0, d2 = 0.0;
                for (int k = 1; k <= kHarmonics; ++k) {
                    const double ck = b[size_t(2 * k - 1)], sk = b[size_t(2 * k)];
                    d1 += k * (-ck * h.s[k][i] + sk * h.c[k][i]);
                    d2 += -k * k * (ck * h.c[k][i] + sk * h.s[k][i]);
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
    const Harmonics& h = harmonics();
    auto basis = [&h](int i, std::array<double, kTerms>& b) {
        b = {1.0, h.c[1][i], h.s[1][i], h.c[2][i], h.s[2][i], h.c[3][i], h.s[3][i], h.c[4][i], h.s[4][i]};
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

// Ring labels carried from meridian to meridian. Where a ring is lost on a few meridians (a
// keratoconus packs the rings on its flank closer than the camera resolves), the next band
// there takes its number; a group of such meridians as wide as the neighbour check's reach
// agrees with itself and passes it. Followed round the nest, ring j jumps by about a spacing
// where the labels change: the meridians of ring j fall into chains, each meridian within half
// a spacing of its next one within kReach meridians. A short chain that meets a chain at least
// four times its length at such a jump is cut before ring j (its ring j is the neighbours'
// ring j + 1). Long chains are left to the checks against the whole nest.
// limit[i] is the number of rings kept on meridian i.
void cutWhereTheLabelsJump(const std::vector<std::vector<Peak>>& rings, std::vector<int>& limit, int maxRings)
{
    constexpr int kReach = 3;
    constexpr int kSmallChain = 30;
    std::vector<int> parent(static_cast<size_t>(kMeridians));
    auto find = [&parent](int i) {
        while (parent[size_t(i)] != i) {
            parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
            i = parent[size_t(i)];
        }
        return i;
    };
    for (int j = 2; j < maxRings; ++j) {
        auto has = [&](int i) { return limit[size_t(i)] > j; };
        auto at = [&](int i, int r) { return rings[size_t(i)][size_t(r)].centre_px; };
        for (int i = 0; i < kMeridians; ++i)
            parent[size_t(i)] = i;
        std::vector<std::pair<int, int>> jumps;
        for (int i = 0; i < kMeridians; ++i) {
            if (!has(i))
                continue;
            for (int d = 1; d <= kReach; ++d) {
                const int k = (i + d) % kMeridians;
                if (!has(k))
                    continue;
                const double spacing = std::min(at(i, j) - at(i, j - 1), at(k, j) - at(k, j - 1));
                if (std::fabs(at(i, j) - at(k, j)) < 0.5 * spacing)
                    parent[size_t(std::max(find(i), find(k)))] = std::min(find(i), find(k));
                else
                    jumps.push_back({i, k});
                break;
            }
        }
        if (jumps.empty())
            continue;
        std::vector<int> size(size_t(kMeridians), 0);
        for (int i = 0; i < kMeridians; ++i)
            if (has(i))
                ++size[size_t(find(i))];
        // Chains that meet at a jump, grouped; each group keeps its largest chain.
        std::vector<int> group(static_cast<size_t>(kMeridians));
        for (int i = 0; i < kMeridians; ++i)
            group[size_t(i)] = i;
        auto top = [&group](int i) {
            while (group[size_t(i)] != i)
                i = group[size_t(i)] = group[size_t(group[size_t(i)])];
            return i;
        };
        for (const auto& [a, b] : jumps) {
            const int ga = top(find(a)), gb = top(find(b));
            if (ga != gb)
                group[size_t(std::max(ga, gb))] = std::min(ga, gb);
        }
        std::vector<int> largest(size_t(kMeridians), -1);
        for (int c = 0; c < kMeridians; ++c) {
            if (size[size_t(c)] == 0)
                continue;
            int& best = largest[size_t(top(c))];
            if (best < 0 || size[size_t(c)] > size[size_t(best)])
                best = c;
        }
        std::vector<char> met(size_t(kMeridians), 0); // chains that meet another at a jump
        for (const auto& [a, b] : jumps)
            met[size_t(find(a))] = met[size_t(find(b))] = 1;
        std::vector<int> cut;
        for (int i = 0; i < kMeridians; ++i) {
            if (!has(i))
                continue;
            const int c = find(i);
            const int keeper = largest[size_t(top(c))];
            if (met[size_t(c)] && keeper != c && size[size_t(c)] <= kSmallChain &&
                4 * size[size_t(c)] <= size[size_t(keeper)])
                cut.push_back(i);
        }
        for (int i : cut)
            limit[size_t(i)] = j;
    }
}

// A sector of the nest lost inside the pattern: at least kSector meridians in a row that stop
// before shortShare of the nest's highest ring (half of it unless said), between meridians that
// carry on beyond times as far (twice). Lids
// and lashes cover the rings gradually, so the meridians beside what they hide stop about as
// early; a keratoconus whose flank packs the rings closer than the camera resolves cuts them
// all at once, and the rest of the nest goes on around it. What lies beyond such a cut (the
// cone's apex, the steepest of the cornea) is not measured, and a map drawn from the rest
// puts its steepest point elsewhere.
bool aSectorIsLostInside(const std::vector<int>& limit, double shortShare = 0.5, double beyond = 2.0)
{
    constexpr int kSector = 10;
    const int highest = *std::max_element(limit.begin(), limit.end());
    auto short_ = [&](int i) { return limit[size_t(i % kMeridians)] < shortShare * highest; };
    int start = 0; // a meridian that is not short: runs do not wrap past it
    while (start < kMeridians && short_(start))
        ++start;
    if (start == kMeridians)
        return false;
    for (int q = start + 1; q < start + kMeridians; ++q) {
        if (!short_(q))
            continue;
        int end = q, deepest = 0;
        while (short_(end)) {
            deepest = std::max(deepest, limit[size_t(end % kMeridians)]);
            ++end;
        }
        const int before = limit[size_t((q - 1) % kMeridians)], after = limit[size_t(end % kMeridians)];
        if (end - q >= kSector && std::min(before, after) >= beyond * deepest)
            return true;
        q = end;
    }
    return false;
}

} // namespace

namespace {

// Where ring r images, up to a common scale: half the source's angle seen from the apex (sag
// neglected), since each ring images at about R sin(theta).
double ringHeight(const ConeGeometry& cone, int r)
{
    return std::sin(0.5 * std::atan2(cone.radial_mm(r), cone.axial_mm(r)));
}

} // namespace

double firstRingRatio(const ConeGeometry& cone)
{
    return cone.ringCount() >= 2 ? ringHeight(cone, 1) / ringHeight(cone, 2) : 0.0;
}

double outerRingRatio(const ConeGeometry& cone, int rings)
{
    const int n = std::min(rings, cone.ringCount());
    return n >= 2 ? ringHeight(cone, n) / ringHeight(cone, 1) : 0.0;
}

std::string statusText(DetectStatus status)
{
    switch (status) {
    case DetectStatus::Ok:
        return "anéis detectados";
    case DetectStatus::WrongSize:
        return "a imagem não tem 640 x 480 pixels";
    case DetectStatus::NoRings:
        return "a imagem não contém anéis";
    case DetectStatus::TooFewRings:
        return "anéis insuficientes para a medida";
    case DetectStatus::OutOfFocus:
        return "a imagem está fora de foco";
    }
    return "?";
}

Focus focusOf(const GrayImage& image)
{
    Focus f;
    const int w = image.width, h = image.height;
    if (w != kImageWidth || h != kImageHeight)
        return f;
    std::vector<float> g;
    blurredForBlobs(image, g);
    // Integral image for the 9 x 9 box means.
    std::vector<double> sum(size_t(w + 1) * size_t(h + 1), 0.0);
    for (int y = 0; y < h; ++y) {
        double row = 0.0;
        for (int x = 0; x < w; ++x) {
            row += g[size_t(y) * size_t(w) + size_t(x)];
            sum[size_t(y + 1) * size_t(w + 1) + size_t(x + 1)] =
                sum[size_t(y) * size_t(w + 1) + size_t(x + 1)] + row;
        }
    }
    // Per tile of kTile x kTile pixels: the lit pixels' mean departure. The sharpest tile
    // counts: lids, lashes and the iris are lit too, but smooth, and cover any share of the
    // frame; the rings they leave open keep their edges.
    constexpr int r = 4;
    constexpr int kTile = 40;
    const int tilesX = w / kTile, tilesY = h / kTile;
    std::vector<double> departure(size_t(tilesX * tilesY), 0.0);
    std::vector<int> lit(size_t(tilesX * tilesY), 0);
    for (int y = r; y < h - r; ++y)
        for (int x = r; x < w - r; ++x) {
            const float v = g[size_t(y) * size_t(w) + size_t(x)];
            if (v <= kLitGrey)
                continue;
            auto at = [&](int yy, int xx) { return sum[size_t(yy) * size_t(w + 1) + size_t(xx)]; };
            const double box =
                at(y + r + 1, x + r + 1) - at(y - r, x + r + 1) - at(y + r + 1, x - r) + at(y - r, x - r);
            const size_t t =
                size_t(std::min(y / kTile, tilesY - 1) * tilesX + std::min(x / kTile, tilesX - 1));
            departure[t] += std::fabs(v - box / double((2 * r + 1) * (2 * r + 1)));
            ++lit[t];
            ++f.litPixels;
        }
    for (size_t t = 0; t < lit.size(); ++t)
        if (2 * lit[t] >= kTile * kTile)
            f.contrast_grey = std::max(f.contrast_grey, departure[t] / lit[t]);
    return f;
}

namespace {

// How far the rings' spacing departs from a smooth nest: on the meridians measured to ring 13
// or beyond, the RMS of each of rings 2 to 12's position against the mean of its two
// neighbours on the meridian (px). A regular cornea, even under camera noise of 60 grey, keeps
// it under 0.15 px, a cone measured right under 0.25 px; a tear film of 2 um or more, whose
// ripple the rings sample too sparsely to measure, and a narrow cone on the apex go beyond.
double spacingRoughness(const RingData& data)
{
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < kMeridians; ++i) {
        if (data.ringLimit[size_t(i)] < 13)
            continue;
        const auto& p = data.position_px[size_t(i)];
        for (int r = 2; r <= 12; ++r) {
            const double d = p[size_t(r)] - 0.5 * (p[size_t(r - 1)] + p[size_t(r + 1)]);
            sum += d * d;
            ++n;
        }
    }
    return n > 0 ? std::sqrt(sum / n) : 0.0;
}

// The refinement's profiles: five times the innermost ring's radius (9 to 69 px on the
// condition road's measured frames), at least 60 px so that a small innermost ring still has
// the bands after it for ring 1's ratio, at most 150 px, which holds the first bands of the
// flattest of them. Each pass first reaches five ring spacings past ring 1 and 4 px more, so
// that the fall after the last of those bands lies on the profile.
constexpr double kRefineRadius_inner = 5.0;
constexpr double kMinRefineRadius_px = 60.0;
constexpr double kMaxRefineRadius_px = 150.0;
constexpr double kShortReach_spacings = 5.0;
constexpr double kShortReachSpare_px = 4.0;
// Ring 1 must be found on half the 180 meridians of a pass (on the road it is found on all of
// them wherever a nest was found); a fit that moves the centre further than 50 px has run off
// the pattern (the road's passes move it 29 px at most).
constexpr size_t kMinRingOnePoints = 90;
constexpr double kRunaway_px = 50.0;
constexpr double kSettled_px = 0.01;
constexpr int kRefinePasses = 3;

// Stage 2, the centre refined: the centre of ring 1, fitted on every other meridian of short
// profiles around the coarse centre c, moved until it settles. False when ring 1 cannot be
// fitted or the fit runs away (no ring pattern). ring1Radius: the fitted ring's radius.
bool refineCentre(const PolarSampler& sampler, const DetectorOptions& options, RingOneRule rule,
                  double innerRadius, Point& c, double& ring1Radius)
{
    const double ratio = ringOneRatio(options, rule);
    // The refinement looks at the first bands only (ring 1, and the next ones for its ratio):
    // five times the innermost ring's radius holds them.
    const double refineRadius =
        std::clamp(kRefineRadius_inner * innerRadius, kMinRefineRadius_px, kMaxRefineRadius_px);
    // Refine: the centre of the first ring, fitted on every other meridian, until it moves by
    // less than 0.01 px (each pass moves it some 30 times less than the one before, so what a
    // further pass would add stays under 0.001 px), at most three times.
    // Each profile first reaches five ring spacings past ring 1 (as the cone places ring 2);
    // a meridian where that does not settle ring 1 is taken again out to refineRadius.
    ring1Radius = innerRadius;
    for (int pass = 0; pass < kRefinePasses; ++pass) {
        const double spacing =
            options.firstRingRatio > 0.0 ? ring1Radius * (1.0 / options.firstRingRatio - 1.0) : 1e9;
        const double shortReach =
            std::min(refineRadius, ring1Radius + kShortReach_spacings * spacing + kShortReachSpare_px);
        std::vector<double> reach(size_t(kMeridians), shortReach);
        std::vector<Profile> profiles = sampler.profiles(c, 2, reach);
        std::vector<std::vector<Peak>> first(static_cast<size_t>(kMeridians));
        std::vector<double> again(size_t(kMeridians), -1.0);
        int unsettled = 0;
        for (int i = 0; i < kMeridians; i += 2) {
            bool settled = true;
            first[size_t(i)] = meridianRings(profiles[size_t(i)], 1, ratio, &settled);
            if (!settled && shortReach < refineRadius) {
                again[size_t(i)] = refineRadius;
                ++unsettled;
            }
        }
        if (unsettled > 0) {
            std::vector<Profile> longer = sampler.profiles(c, 2, again);
            for (int i = 0; i < kMeridians; i += 2)
                if (again[size_t(i)] > 0.0)
                    first[size_t(i)] = meridianRings(longer[size_t(i)], 1, ratio);
        }
        std::vector<Point> pts;
        for (int i = 0; i < kMeridians; i += 2) {
            const std::vector<Peak>& r = first[size_t(i)];
            if (r.empty())
                continue;
            double dx, dy;
            meridianDirection(i, dx, dy);
            pts.push_back({c.x + r[0].centre_px * dx, c.y + r[0].centre_px * dy});
        }
        Point fitted;
        if (pts.size() < kMinRingOnePoints || !fitCircle(pts, fitted, ring1Radius))
            return false;
        const double move = std::hypot(fitted.x - c.x, fitted.y - c.y);
        if (move > kRunaway_px)
            return false;
        c = fitted;
        if (move < kSettled_px)
            break;
    }
    return true;
}

// The pupil margin's step between successive valleys: over the margin the median meridian's
// largest step is 21 to 52 grey on the condition road's measured frames (lids that cover the
// margin aside). An edge point lies midway between the two valleys of its step, so within half
// a ring spacing (2 to 5 px) of the margin: the second fit keeps the points within 4 px of the
// first circle. Each fit takes a third of the 180 meridians looked at (of the road's measured
// frames only lids of 0.8 mm leave fewer edge points).
constexpr double kPupilStep_grey = 18.0;
constexpr double kPupilFitBand_px = 4.0;
constexpr size_t kMinPupilPoints = 60;

// Stage 5, the pupil: the valleys between rings are dark over the pupil and lighter over the
// iris; the rings' own blur raises every valley alike, so the edge is the first clear step up.
// Writes the pupil's centre and radius into data.auxiliaries[0..2] when its edge is found.
void findPupil(const std::vector<std::vector<Peak>>& rings, const Point& c, RingData& data)
{
    std::vector<Point> edge;
    for (int i = 0; i < kMeridians; i += 2) {
        const std::vector<Peak>& r = rings[size_t(i)];
        // Only valleys with a ring on both sides: the one after the last ring may be a lid.
        for (size_t j = 1; j + 1 < r.size(); ++j)
            if (r[j].after - r[j - 1].after > kPupilStep_grey) {
                const double rho = 0.5 * (r[j - 1].after_px + r[j].after_px);
                double dx, dy;
                meridianDirection(i, dx, dy);
                edge.push_back({c.x + rho * dx, c.y + rho * dy});
                break;
            }
    }
    Point pupil;
    double pupilRadius;
    bool found = edge.size() >= kMinPupilPoints && fitCircle(edge, pupil, pupilRadius);
    if (found) {
        // Once more without the points far off the first circle (iris fibres, lashes).
        std::vector<Point> kept;
        for (const Point& p : edge)
            if (std::fabs(std::hypot(p.x - pupil.x, p.y - pupil.y) - pupilRadius) < kPupilFitBand_px)
                kept.push_back(p);
        found = kept.size() >= kMinPupilPoints && fitCircle(kept, pupil, pupilRadius);
    }
    if (found) {
        data.auxiliaries[0] = int32_t(std::lround(pupil.x));
        data.auxiliaries[1] = int32_t(std::lround(pupil.y));
        data.auxiliaries[2] = int32_t(std::lround(pupilRadius));
    }
}

using MeridianBands = std::vector<std::vector<Peak>>;

// The profiles reach the last ring the cone can show: its expected place from ring 1's with a
// quarter to spare (a toric's or a keratoconus's rings stray far less), and about one spacing
// of the outer rings more (4.6 to 11 px on the condition road) for the fall after the last
// ring, which closes its band.
constexpr double kProfileSpare = 1.25;
constexpr double kProfileSpare_px = 8.0;
// The reach of a profile that runs to the frame's edge (the outer ring's ratio unknown).
constexpr double kToTheFramesEdge_px = 1e9;

// Stage 3, the ring bands of every meridian from the refined centre, each meridian's run cut
// at its first band that does not continue the sequence (meridianRings). Hands on, per
// meridian, its bands from ring 1 outwards; the stages after it check them against one another.
MeridianBands bandsOfEveryMeridian(const PolarSampler& sampler, const DetectorOptions& options,
                                   RingOneRule rule, Point c, double ring1Radius, int maxRings)
{
    const double ratio = ringOneRatio(options, rule);
    const double profileRadius = options.outerRingRatio > 0.0
                                     ? ring1Radius * options.outerRingRatio * kProfileSpare + kProfileSpare_px
                                     : kToTheFramesEdge_px;
    std::vector<Profile> profiles =
        sampler.profiles(c, 1, std::vector<double>(size_t(kMeridians), profileRadius));
    MeridianBands rings(kMeridians);
    for (int i = 0; i < kMeridians; ++i)
        rings[size_t(i)] = meridianRings(profiles[size_t(i)], maxRings, ratio);
    return rings;
}

// The median meridian's ratio of its first two bands beyond which ring 1 is lost on most of the
// nest: halfway to the 10 % by which ring 2 standing first would raise it. On the condition
// road the frames measured right stay under 1.027 of the cone's ratio and the wrongly measured
// ones under 1.048; above 1.05 stand tear films of 3 um and more and steep central cones.
constexpr double kRingOneMissingRatio = 1.05;

// Stage 3a: the first band must be ring 1. Were it lost in the blur, ring 2 would stand first
// and the ratio of the first two positions would be about 10 % above the cone's (a cornea's
// shape, a keratoconus included, moves it far less over the whole image). True when the
// median meridian has lost it or no meridian has two bands (the frame is refused);
// labelsInDoubt when part of the nest has lost it.
bool ringOneIsLost(const MeridianBands& rings, double firstRingRatio, bool& labelsInDoubt)
{
    std::vector<double> ratios;
    for (const std::vector<Peak>& r : rings)
        if (r.size() >= 2)
            ratios.push_back(r[0].centre_px / r[1].centre_px);
    if (ratios.empty())
        return true;
    // Over a steep cone near the centre ring 1 can be lost on part of the nest only: there
    // the first band is ring 2 (its ratio to ring 3 is about 10 % above the cone's ratio of
    // rings 1 and 2) and every label beyond it one too low, while the median stays on the
    // meridians that kept ring 1. The rings then agree with one another around the nest and
    // the map can read the cone 5 to 13 D flat. On the condition road such frames stand
    // high on 83 to 160 meridians, every frame measured right on 38 at most; frames of
    // milder cones that the maps still locate within 0.15 mm stand high on 91 to 97. So the
    // frame is measured, but its confidence says that its labels are in doubt.
    labelsInDoubt = std::count_if(ratios.begin(), ratios.end(), [&](double q) {
                        return q > kRingOneLostRatio * firstRingRatio;
                    }) >= kRingOneLostMeridians;
    std::nth_element(ratios.begin(), ratios.begin() + long(ratios.size() / 2), ratios.end());
    return ratios[ratios.size() / 2] > kRingOneMissingRatio * firstRingRatio;
}

// How far rings 1 and 2 may lie off the nest's closed curve, in spacings of rings 1 and 2: a
// keratoconus near the centre bends ring 1 by less; a band raised by noise in the dark centre,
// taken for ring 1, lies a whole spacing or more inside.
constexpr double kOffTheNest_spacings = 0.6;

// Stage 3b: rings 1 and 2 against the whole nest (offTheNest). A meridian whose first rings lie
// off it by more than kOffTheNest_spacings of the median spacing of rings 1 and 2 has lost them,
// and everything it found beyond with them: it keeps the rings before. False when no meridian
// has two rings.
bool cutWhereTheFirstRingsLeaveTheNest(MeridianBands& rings)
{
    std::vector<double> spacing;
    for (const std::vector<Peak>& r : rings)
        if (r.size() >= 2)
            spacing.push_back(r[1].centre_px - r[0].centre_px);
    if (spacing.empty())
        return false;
    std::nth_element(spacing.begin(), spacing.begin() + long(spacing.size() / 2), spacing.end());
    const double tolerance = kOffTheNest_spacings * spacing[spacing.size() / 2];
    for (size_t j = 0; j < 2; ++j) {
        const std::vector<bool> off = offTheNest(rings, j, tolerance);
        for (int i = 0; i < kMeridians; ++i)
            if (off[size_t(i)])
                rings[size_t(i)].resize(std::min(rings[size_t(i)].size(), j));
    }
    return true;
}

// A ring against the median of its neighbours' on kNeighbours meridians either side, in
// spacings to the ring before it: a lash or a reflection that takes the count of a meridian or
// two leaves the median with the rest (wider groups agree with themselves and are left to
// cutWhereTheLabelsJump); a ring counted wrong lies about a whole spacing off. On the frames of
// the condition road measured right, all but 6 in 100,000 positions lie within 0.15 of a
// spacing of that median.
constexpr int kNeighbours = 3;
constexpr double kNeighbourOffset_spacings = 0.3;

// Stage 3c, each meridian's ring limit: a meridian whose ring j lies far from its neighbours'
// ring j has lost count (a lash, a reflection, noise) and keeps only the rings before. Hands on
// the number of rings kept per meridian (the bands beyond stay, unused).
std::vector<int> limitWhereTheNeighboursDisagree(const MeridianBands& rings)
{
    std::vector<int> limit(kMeridians);
    for (int i = 0; i < kMeridians; ++i)
        limit[size_t(i)] = int(rings[size_t(i)].size());
    for (int i = 0; i < kMeridians; ++i) {
        for (int j = 0; j < limit[size_t(i)]; ++j) {
            std::array<double, 2 * kNeighbours> near;
            size_t count = 0;
            for (int d = -kNeighbours; d <= kNeighbours; ++d) {
                const int k = (i + d + kMeridians) % kMeridians;
                if (d != 0 && j < int(rings[size_t(k)].size()))
                    near[count++] = rings[size_t(k)][size_t(j)].centre_px;
            }
            if (count < 2)
                continue;
            std::nth_element(near.begin(), near.begin() + long(count / 2), near.begin() + long(count));
            const double median = near[count / 2];
            const double here = rings[size_t(i)][size_t(j)].centre_px;
            const double spacing = j > 0 ? here - rings[size_t(i)][size_t(j - 1)].centre_px : here;
            if (std::fabs(here - median) > kNeighbourOffset_spacings * spacing) {
                limit[size_t(i)] = j;
                break;
            }
        }
    }
    return limit;
}

// Meridians that must carry kMinRings measured rings (nine in ten) before the rest are filled
// in from them: on the condition road the frames measured right have 327 or more.
constexpr int kMeasurableMeridians = kMeridians * 9 / 10;

// Stage 3e: whether the nest can be measured after the cuts: enough meridians with kMinRings,
// and no sector lost inside the pattern. The second sector check looks further out: a steep
// narrow cone 2.5 mm from the centre cuts the rings over its flank at ring 10 to 14 of 32 on 25
// meridians or more, and the map, blind beyond the cut, puts its hot spot 0.3 to 1 mm from the
// cone. Lids cut as early, but over meridians that stop at gradually different rings.
bool theNestIsMeasurable(const std::vector<int>& limit)
{
    int measurable = 0;
    for (int i = 0; i < kMeridians; ++i)
        measurable += limit[size_t(i)] >= kMinRings;
    return measurable >= kMeasurableMeridians && !aSectorIsLostInside(limit) &&
           !aSectorIsLostInside(limit, kOuterCutShare, kOuterCutBeyond);
}

// Stage 3f, gaps filled: a meridian too short to measure takes the rings of its nearest
// measurable neighbours (interpolated by angle), so that every meridian of the exam has values.
// Its limit turns negative: filled in, not measured, it does not count for the confidence.
void fillTheShortMeridians(MeridianBands& rings, std::vector<int>& limit)
{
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
}

// Stage 4, the positions: band midpoints moved to the ring's source, into data.position_px and
// data.ringLimit. The midpoint of two edges at u = j -/+ w/2 lies rho''(j) w^2 / 8 outside
// rho(j). Returns how many meridian x ring points were measured (not filled in).
double positionsOfTheSources(const MeridianBands& rings, const std::vector<int>& limit, RingData& data)
{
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
    return covered;
}

// The confidence: the share of the meridian x ring points up to the highest ring limit that
// were measured, halved when the labels are in doubt, again when the spacing is rough (after
// pullOutwards: the roughness is the final positions') and again when the camera's noise is
// beyond what the instrument was shown to measure under (confidenceUnderNoise).
double confidenceOf(double covered, int highest, bool labelsInDoubt, const RingData& data,
                    const GrayImage& image)
{
    double confidence = std::round(1000.0 * covered / (double(kMeridians) * highest)) / 10.0;
    if (labelsInDoubt)
        confidence = std::round(10.0 * confidence * kLabelsInDoubtConfidence) / 10.0;
    if (spacingRoughness(data) > kSpacingRoughness_px)
        confidence = std::round(10.0 * confidence * kLabelsInDoubtConfidence) / 10.0;
    return confidenceUnderNoise(confidence, cameraNoise_grey(image));
}

// The stages in their order: the centre (coarse, then refined on ring 1), the bands of every
// meridian, the checks that cut each meridian where its count is lost or refuse the frame, the
// gaps filled, the positions, the confidence and the pupil. A frame refused by a stage keeps
// the empty RingData. Ring 1 is chosen by rule; labelsInDoubt: measured, but ring 1 is lost on
// part of the nest (ringOneIsLost).
DetectStatus detectInFrame(const GrayImage& image, const DetectorOptions& options, RingOneRule rule,
                           RingData& data, bool& labelsInDoubt)
{
    labelsInDoubt = false;
    data = RingData{};
    if (image.width != kImageWidth || image.height != kImageHeight)
        return DetectStatus::WrongSize;
    Point c;
    double innerRadius = 0.0;
    if (!coarseCentre(image, c, innerRadius))
        return DetectStatus::NoRings;
    const PolarSampler sampler(image);
    double ring1Radius = innerRadius;
    if (!refineCentre(sampler, options, rule, innerRadius, c, ring1Radius))
        return DetectStatus::NoRings;
    const int maxRings = std::clamp(options.maxRings, 1, kColumns - 1);
    MeridianBands rings = bandsOfEveryMeridian(sampler, options, rule, c, ring1Radius, maxRings);
    if (options.firstRingRatio > 0.0 && ringOneIsLost(rings, options.firstRingRatio, labelsInDoubt))
        return DetectStatus::TooFewRings;
    if (!cutWhereTheFirstRingsLeaveTheNest(rings))
        return DetectStatus::TooFewRings;
    std::vector<int> limit = limitWhereTheNeighboursDisagree(rings);
    cutWhereTheLabelsJump(rings, limit, maxRings); // stage 3d
    const int highest = *std::max_element(limit.begin(), limit.end());
    if (!theNestIsMeasurable(limit))
        return DetectStatus::TooFewRings;
    fillTheShortMeridians(rings, limit);
    const double covered = positionsOfTheSources(rings, limit, data);
    pullOutwards(data);
    data.centreX_px = c.x;
    data.centreY_px = c.y;
    data.confidence_pct = confidenceOf(covered, highest, labelsInDoubt, data, image);
    findPupil(rings, c, data);
    data.auxiliaries[3] = highest;
    return DetectStatus::Ok;
}

// Sharpest tile's ring contrast (focusOf) below which a frame without measurable rings is out
// of focus rather than without rings: 37 grey in focus (0.9 px of blur), 31 at 1.2 px, 22 at
// 1.5 px, 11 at 2 px, 4 at 2.5 px; camera noise of 60 grey leaves it at 36, lids at 35.
constexpr double kSharpRings_grey = 16.0;
// A lit pattern: the cornea's reflection of the rings covers 200,000 pixels and more, blurred
// or not; a frame without it (no eye, a closed one in the dark) has no focus to speak of.
constexpr int kLitPattern_px = 20000;

} // namespace

DetectStatus detectRings(const GrayImage& image, const DetectorOptions& options, RingData& data)
{
    bool inDoubt = false;
    DetectStatus status = detectInFrame(image, options, RingOneRule::ByTheConesRatio, data, inDoubt);
    // A second look with ring 1 the innermost band of every meridian. Over a cone near the
    // centre the ring pattern is no longer concentric with the first centre found: on the side
    // away from the cone the first bands crowd towards it, their ratios miss the cone's, ring 1
    // is taken one or two bands out there, and the centre refined on that mixed ring sits 0.1 to
    // 0.2 mm on the cone's flank. The frame was then measured several dioptres flat with ring 1
    // in doubt, or refused. Taken from the innermost bands, the centre lies within the cone's
    // own ring 1; on the condition road the 24 such frames of cones where clinics are (60 um x
    // 1 mm at 0.8 and 1.6 mm, 90 um x 1.5 mm at 1.6 mm) are then measured right, and 16 refused
    // frames of steeper cones too. The second detection is kept only when its own labels stand
    // (the cone's ratio holds across the nest), so a frame whose first band is noise keeps the
    // first detection's verdict.
    if ((status == DetectStatus::Ok && inDoubt) || status == DetectStatus::TooFewRings) {
        RingData second;
        bool secondInDoubt = false;
        if (detectInFrame(image, options, RingOneRule::Innermost, second, secondInDoubt) ==
                DetectStatus::Ok &&
            !secondInDoubt) {
            data = second;
            return DetectStatus::Ok;
        }
    }
    if (status != DetectStatus::NoRings && status != DetectStatus::TooFewRings)
        return status;
    // Said apart only for a frame that is refused: the technician then looks at the distance
    // to the eye, not at the eye.
    const Focus focus = focusOf(image);
    return focus.litPixels >= kLitPattern_px && focus.contrast_grey < kSharpRings_grey
               ? DetectStatus::OutOfFocus
               : status;
}

} // namespace lumetra::sim
