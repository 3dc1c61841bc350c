#include "ModelEye.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace lumetra::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

// A tear film is a smooth random ripple: a few plane waves of 1 to 3 mm wavelength.
std::vector<TearWave> tearFilmWaves(uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::vector<TearWave> waves(8);
    double norm = 0.0;
    for (TearWave& w : waves) {
        const double wavelength = 1.0 + 2.0 * uni(rng);
        const double dir = 2.0 * kPi * uni(rng);
        w.kx = 2.0 * kPi / wavelength * std::cos(dir);
        w.ky = 2.0 * kPi / wavelength * std::sin(dir);
        w.phase = 2.0 * kPi * uni(rng);
        w.weight = 0.5 + uni(rng);
        norm += w.weight * w.weight / 2.0;
    }
    for (TearWave& w : waves)
        w.weight /= std::sqrt(norm); // unit RMS amplitude
    return waves;
}

ModelEye ModelEye::toric(double r1_mm, double r2_mm, double axis_deg, double q)
{
    ModelEye eye;
    eye.r1_mm = r1_mm;
    eye.r2_mm = r2_mm;
    eye.axis_deg = axis_deg;
    eye.q = q;
    return eye;
}

ModelEye ModelEye::sphere(double radius_mm)
{
    ModelEye eye;
    eye.r1_mm = eye.r2_mm = radius_mm;
    eye.limbusRadius_mm = 6.0;
    eye.pupilRadius_mm = 0.0; // a steel ball has no pupil
    return eye;
}

bool ModelEye::sag(double x, double y, double& s) const
{
    const double px = x - dx_mm;
    const double py = y - dy_mm;
    if (px * px + py * py > limbusRadius_mm * limbusRadius_mm)
        return false;
    const double a = axis_deg * kPi / 180.0;
    const double u = px * std::cos(a) + py * std::sin(a);
    const double v = -px * std::sin(a) + py * std::cos(a);
    const double c1 = 1.0 / r1_mm;
    const double c2 = 1.0 / r2_mm;
    const double disc = 1.0 - (1.0 + q) * (c1 * c1 * u * u + c2 * c2 * v * v);
    if (disc <= 0.0)
        return false;
    s = (c1 * u * u + c2 * v * v) / (1.0 + std::sqrt(disc));
    if (keratoconus.present) {
        const double kx = x - keratoconus.x_mm;
        const double ky = y - keratoconus.y_mm;
        const double w2 = keratoconus.width_mm * keratoconus.width_mm;
        s -= keratoconus.height_um * 1e-3 * std::exp(-0.5 * (kx * kx + ky * ky) / w2);
    }
    if (tearFilm_um > 0.0) {
        static thread_local uint32_t cachedSeed = 0;
        static thread_local std::vector<TearWave> cached;
        if (cached.empty() || cachedSeed != tearFilmSeed) {
            cached = tearFilmWaves(tearFilmSeed);
            cachedSeed = tearFilmSeed;
        }
        double ripple = 0.0;
        for (const TearWave& w : cached)
            ripple += w.weight * std::sin(w.kx * x + w.ky * y + w.phase);
        s += tearFilm_um * 1e-3 * ripple;
    }
    return true;
}

bool ModelEye::gradient(double x, double y, double& sx, double& sy) const
{
    // Central differences: the step keeps truncation and rounding errors both below 1e-9.
    constexpr double h = 2e-4;
    double a, b, c, d;
    if (!sag(x + h, y, a) || !sag(x - h, y, b) || !sag(x, y + h, c) || !sag(x, y - h, d))
        return false;
    sx = (a - b) / (2.0 * h);
    sy = (c - d) / (2.0 * h);
    return true;
}

void ModelEye::vertex(double& x, double& y) const
{
    // Newton on the gradient from the apex: a cone or a tear film moves the stationary point
    // by hundredths of a millimetre to a few tenths, well inside Newton's reach.
    x = dx_mm;
    y = dy_mm;
    constexpr double h = 1e-3;
    for (int it = 0; it < 20; ++it) {
        double gx, gy, ax, ay, bx, by;
        if (!gradient(x, y, gx, gy) || !gradient(x + h, y, ax, ay) || !gradient(x, y + h, bx, by))
            break;
        const double hxx = (ax - gx) / h, hxy = (ay - gy) / h, hyx = (bx - gx) / h, hyy = (by - gy) / h;
        const double det = hxx * hyy - hxy * hyx;
        if (!(std::fabs(det) > 1e-12))
            break;
        const double nx = x - (hyy * gx - hyx * gy) / det, ny = y - (hxx * gy - hxy * gx) / det;
        if (!std::isfinite(nx) || !std::isfinite(ny) || std::hypot(nx - dx_mm, ny - dy_mm) > limbusRadius_mm)
            break;
        x = nx;
        y = ny;
    }
}

double ModelEye::vertexLift_mm() const
{
    double x, y, s;
    vertex(x, y);
    return sag(x, y, s) ? -s : 0.0;
}

double ModelEye::principalAxialPower_D(bool steep, double h) const
{
    const double r = steep ? r1_mm : r2_mm;
    return 337.5 / std::sqrt(r * r - q * h * h);
}

TrueKeratometry trueKeratometry(const ModelEye& eye, double zone_mm, double pixelSize_mm)
{
    const int last = int(std::nearbyint(zone_mm / pixelSize_mm));
    double k1 = 0.0, k2 = 0.0;
    for (int k = 0; k <= last; ++k) {
        k1 += eye.principalAxialPower_D(true, k * pixelSize_mm);
        k2 += eye.principalAxialPower_D(false, k * pixelSize_mm);
    }
    TrueKeratometry t;
    t.k1_D = k1 / (last + 1);
    t.k2_D = k2 / (last + 1);
    t.steepAxis_deg = int(std::lround(eye.axis_deg)) % 180;
    return t;
}

TrueKeratometry surfaceKeratometry(const ModelEye& eye, double cx_mm, double cy_mm, double zone_mm,
                                   double step_mm)
{
    const int last = int(std::nearbyint(zone_mm / step_mm));
    std::array<double, 360> mean{};
    for (int a = 0; a < 360; ++a) {
        const double t = a * 3.14159265358979323846 / 180.0, c = std::cos(t), s = std::sin(t);
        double sum = 0;
        for (int k = 0; k <= last; ++k) {
            const double h = std::max(k, 1) * step_mm;
            double sx = 0, sy = 0;
            eye.gradient(cx_mm + h * c, cy_mm + h * s, sx, sy);
            const double radial = sx * c + sy * s;
            sum += 337.5 * radial / std::sqrt(1 + sx * sx + sy * sy) / h;
        }
        mean[size_t(a)] = sum / (last + 1);
    }
    TrueKeratometry k;
    int best = 0;
    for (int a = 0; a < 180; ++a)
        if (mean[size_t(a)] + mean[size_t(a + 180)] > mean[size_t(best)] + mean[size_t(best + 180)])
            best = a;
    const int flat = (best + 90) % 180;
    k.k1_D = 0.5 * (mean[size_t(best)] + mean[size_t(best + 180)]);
    k.k2_D = 0.5 * (mean[size_t(flat)] + mean[size_t(flat + 180)]);
    k.steepAxis_deg = best;
    return k;
}

namespace {

struct KeyReader
{
    const IniLookup& lookup;
    std::string* error;
    bool ok = true;

    // Reads section/key into value when present; checks the range.
    void read(const std::string& section, const std::string& key, double& value, double lo, double hi)
    {
        if (!ok)
            return;
        const std::optional<std::string> text = lookup(section, key);
        if (!text || text->find_first_not_of(" \t") == std::string::npos)
            return;
        double v = 0.0;
        if (!parseNumber(*text, v) || v < lo || v > hi) {
            ok = false;
            if (error)
                *error = "[" + section + "] " + key + " = \"" + *text + "\" não é um valor válido";
            return;
        }
        value = v;
    }
};

void readInstrument(KeyReader& r, const std::string& section, ModelEye& eye)
{
    r.read(section, "RUIDO", eye.noise_grey, 0.0, 100.0);
    r.read(section, "DESFOCO", eye.defocus_px, 0.0, 10.0);
    r.read(section, "DESVIO_Z0", eye.distanceError_mm, -10.0, 10.0);
}

} // namespace

bool readInstrumentKeys(const IniLookup& lookup, ModelEye& eye, std::string* error)
{
    KeyReader r{lookup, error};
    readInstrument(r, "INSTRUMENTO", eye);
    return r.ok;
}

bool readModelEye(const IniLookup& lookup, const std::string& section, ModelEye& eye, std::string* error)
{
    KeyReader r{lookup, error};
    readInstrument(r, "INSTRUMENTO", eye);
    r.read(section, "R1", eye.r1_mm, 4.0, 15.0);
    eye.r2_mm = eye.r1_mm;
    r.read(section, "R2", eye.r2_mm, 4.0, 15.0);
    r.read(section, "EIXO", eye.axis_deg, 0.0, 180.0);
    r.read(section, "Q", eye.q, -3.0, 3.0);
    r.read(section, "DX", eye.dx_mm, -3.0, 3.0);
    r.read(section, "DY", eye.dy_mm, -3.0, 3.0);
    double kcHeight = 0.0;
    r.read(section, "CERATOCONE_ALTURA", kcHeight, 0.0, 200.0);
    eye.keratoconus.present = kcHeight > 0.0;
    eye.keratoconus.height_um = kcHeight;
    r.read(section, "CERATOCONE_X", eye.keratoconus.x_mm, -4.0, 4.0);
    r.read(section, "CERATOCONE_Y", eye.keratoconus.y_mm, -4.0, 4.0);
    r.read(section, "CERATOCONE_LARGURA", eye.keratoconus.width_mm, 0.2, 5.0);
    r.read(section, "FILME_LACRIMAL", eye.tearFilm_um, 0.0, 20.0);
    double seed = eye.tearFilmSeed;
    r.read(section, "SEMENTE", seed, 1.0, 1e9);
    eye.tearFilmSeed = uint32_t(seed);
    r.read(section, "PUPILA", eye.pupilRadius_mm, 0.0, 4.5);
    r.read(section, "PALPEBRA_SUPERIOR", eye.upperLid_mm, 0.0, 6.0);
    r.read(section, "PALPEBRA_INFERIOR", eye.lowerLid_mm, 0.0, 6.0);
    readInstrument(r, section, eye);
    if (r.ok && eye.r2_mm < eye.r1_mm) {
        r.ok = false;
        if (error)
            *error = "[" + section + "] R1 (raio mais curvo) deve ser menor ou igual a R2";
    }
    return r.ok;
}

} // namespace lumetra::sim
