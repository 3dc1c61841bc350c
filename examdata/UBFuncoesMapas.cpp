#include "UBFuncoesMapas.h"

#include "ConeLibrary.h"
#include "ExamErrors.h"
#include "Spline.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

constexpr double kCorneaIndex = 1.3375; // keratometric index: the refractive map then agrees with 337.5 / R

const char* const kNomes[] = {"Axial",
                              "Tangencial",
                              "Refrativo",
                              "Elevação",
                              "Ortoceratologia (Axial)",
                              "Ortoceratologia (Tangencial)",
                              "Ortoceratologia (Refrativo)"};

double round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Sample indices round half to even (the default floating-point rounding mode).
long roundHalfEven(double v)
{
    return std::lrint(v);
}

int ringLimit(int32_t n)
{
    return n & 0xFF;
}

// d/dh of g at sample j of (h, g) over 0..last, second order where both neighbours exist.
double derivative(const double* h, const double* g, int j, int last)
{
    const double left = j > 0 ? h[j] - h[j - 1] : 0.0;
    const double right = j < last ? h[j + 1] - h[j] : 0.0;
    if (left > 0 && right > 0) {
        return (-right / (left * (left + right))) * g[j - 1] + ((right - left) / (left * right)) * g[j] +
               (left / (right * (left + right))) * g[j + 1];
    }
    if (left > 0) {
        const double left2 = j > 1 ? h[j - 1] - h[j - 2] : 0.0;
        if (left2 > 0) { // one-sided, second order, at the last ring
            return (left / (left2 * (left + left2))) * g[j - 2] -
                   ((left + left2) / (left * left2)) * g[j - 1] +
                   ((2 * left + left2) / (left * (left + left2))) * g[j];
        }
        return (g[j] - g[j - 1]) / left;
    }
    if (right > 0)
        return (g[j + 1] - g[j]) / right;
    return NAN;
}

// The exam files keep powers and ring positions with two decimals, and differentiating them
// ring to ring turns that rounding into a ripple of up to half a dioptre. On a meridian whose
// values carry just those two decimals, the derivative at each ring is taken instead from a
// least-squares cubic through nine rings around it (kept nine at the ends; the apex, where
// g = 0 exactly, included): g = h P(h) of a conic or a toric meridian is a cubic to third
// order, so smooth surfaces lose nothing. Where the cubic departs from the spline derivative
// by more than the rounding can explain, the surface itself bends within those rings (a
// keratoconus's flank or peak) and the spline's value stays. Data with more decimals than the
// files keep need no smoothing and keep the spline derivative.
bool carriesTwoDecimals(const double* values, int last)
{
    for (int j = 0; j <= last; ++j)
        if (std::abs(values[j] * 100.0 - std::round(values[j] * 100.0)) > 1e-6)
            return false;
    return true;
}

void suavizaDerivada(const double* h, const double* g, int last, std::array<double, kRingColumns>& t)
{
    constexpr int kWindow = 9;
    constexpr double kRoundingRipple_D = 0.3; // what two-decimal data can move the derivative by
    if (last + 1 < kWindow)
        return;
    std::array<double, kRingColumns> out = t;
    for (int j = 1; j <= last; ++j) {
        const int lo = std::clamp(j - kWindow / 2, 0, last + 1 - kWindow), hi = lo + kWindow - 1;
        // Normal equations of g ~ c0 + c1 u + c2 u^2 + c3 u^3, u = h - h[j] (in mm).
        double a[4][5] = {};
        for (int k = lo; k <= hi; ++k) {
            const double u = h[k] - h[j];
            const double p[4] = {1.0, u, u * u, u * u * u};
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c)
                    a[r][c] += p[r] * p[c];
                a[r][4] += p[r] * g[k];
            }
        }
        bool ok = true;
        for (int c = 0; c < 4 && ok; ++c) {
            int pivot = c;
            for (int r = c + 1; r < 4; ++r)
                if (std::abs(a[r][c]) > std::abs(a[pivot][c]))
                    pivot = r;
            if (!(std::abs(a[pivot][c]) > 1e-300)) {
                ok = false;
                break;
            }
            for (int k = 0; k < 5; ++k)
                std::swap(a[c][k], a[pivot][k]);
            for (int r = 0; r < 4; ++r) {
                if (r == c)
                    continue;
                const double f = a[r][c] / a[c][c];
                for (int k = c; k < 5; ++k)
                    a[r][k] -= f * a[c][k];
            }
        }
        const double slope = ok ? a[1][4] / a[1][1] : NAN;
        // The last ring's spline slope is a one-sided difference: the rounding moves it about
        // three times as far.
        const double ripple = j == last ? 3.0 * kRoundingRipple_D : kRoundingRipple_D;
        if (std::isfinite(slope) && std::abs(slope - t[j]) < ripple)
            out[j] = slope;
    }
    t = out;
}

} // namespace

QString mapTypeName(int mapType)
{
    return mapType >= 0 && mapType <= 6 ? QString::fromUtf8(kNomes[mapType]) : QString();
}

TBFuncoesMapas::TBFuncoesMapas(TMatrizAngAnel& D, const TMatrizAngAnel& m, TMatrizAng& n, const double& F,
                               const double& Z0, const QString& coneType, const int& N,
                               const ConeLibrary* cone)
    : m_D(D), m_m(m), m_n(n), m_F(F), m_Z0(Z0), m_tipoCone(coneType), m_N(N),
      m_cone(cone ? cone : &coneLibrary()), m_grade(std::make_unique<TGradePotencia>()),
      m_elevacao(std::make_unique<TGradeElevacao>()), m_H(std::make_unique<TMatrizAngAnel>()),
      m_Zc(std::make_unique<TMatrizAngAnel>()), m_Zs(std::make_unique<TMatrizAngAnel>()),
      m_Ze(std::make_unique<TMatrizAngAnel>()), m_d1(std::make_unique<TMatrizAngAnel>()),
      m_d2(std::make_unique<TMatrizAngAnel>()), m_d3(std::make_unique<TMatrizAngAnel>())
{
}

TBFuncoesMapas::~TBFuncoesMapas() = default;

void TBFuncoesMapas::DefineTipoMapa(int type)
{
    m_tipo = type & 127;
    m_definindo = true;
    m_omitidos.clear();
    m_mensagens.clear();
    m_nome = mapTypeName(m_tipo);
    *m_grade = {};
    *m_elevacao = {}; // an elevation map of an earlier call must not outlive its type

    bool transformed = true;
    if (m_tipo >= 4 && m_tipo <= 6) {
        const int limit = std::clamp(m_N, 0, kMaxRingLimit);
        m_n.fill(limit);
    }
    switch (m_tipo) {
    case 1:
    case 5:
        transformadaTangencial();
        break;
    case 2:
    case 6:
        transformed = transformadaRefrativa();
        break;
    case 3:
        elevacao();
        break;
    default:
        break;
    }

    // A refractive map whose ray trace could not run would show axial powers under its name.
    if (transformed)
        interpola(QString());
    m_definindo = false;
    informaOmitidos(); // once for the whole computation, however many grids it filled

    m_maximo = 0;
    for (const auto& row : *m_grade)
        for (double v : row)
            if (v > 0 && v > m_maximo)
                m_maximo = v;
}

void TBFuncoesMapas::Interpola(const QString& selector)
{
    interpola(selector);
    if (!m_definindo)
        informaOmitidos();
}

void TBFuncoesMapas::interpola(const QString& selector)
{
    if (selector.isEmpty()) {
        interpolaFonte(m_D, 0);
    } else if (selector == QLatin1String("elevDiff")) {
        interpolaFonte(*m_Ze, 1);
    } else if (selector == QLatin1String("elevBFS")) {
        interpolaFonte(*m_Zs, 2);
    } else if (selector == QLatin1String("elevCornea")) {
        interpolaFonte(*m_Zc, 3);
    } else {
        m_mensagens << QStringLiteral(
            "Parametro destMatrix incorreto. Seu valor deve ser elevDiff, elevBFS ou elevCornea");
    }
}

void TBFuncoesMapas::interpolaFonte(const TMatrizAngAnel& source, int slot)
{
    double x[kRingColumns], y[kRingColumns], y2[kRingColumns], u[kRingColumns];
    std::array<double, kGridSamples> samples;
    std::array<bool, kGridSamples> filled;
    for (int i = 0; i < kMeridians; ++i) {
        const int limit = std::min(ringLimit(m_n[i]), kMaxRingLimit);
        if (limit < 2 || (slot > 0 && !m_reconstruido[i]))
            continue; // no spline through fewer than two points: no values on this meridian
        // A ring point without a position (ring not found) or, on the power grid, without a
        // power (0, "no value") is left out: a spline through it would draw a spike to zero.
        int P = 0;
        for (int j = 0; j <= limit; ++j) {
            if (j > 0 && m_m[i][j] == 0)
                continue;
            if (slot == 0 && source[i][j] == 0)
                continue;
            x[P] = m_m[i][j];
            y[P] = source[i][j];
            ++P;
        }
        const int L = P - 1;
        if (L < 2)
            continue;
        // One meridian whose points cannot carry a spline loses its values alone; the others
        // keep theirs.
        bool usable = true;
        for (int j = 0; j <= L && usable; ++j)
            usable = std::isfinite(x[j]) && std::isfinite(y[j]) && (j == 0 || x[j] > x[j - 1]);
        if (!usable) {
            m_omitidos.insert(i);
            continue;
        }
        filled.fill(false);
        try {
            const double dx0 = x[1] - x[0];
            const double s0 = dx0 != 0 ? (y[1] - y[0]) / dx0 : y[1] - y[0];
            const double dxL = x[L - 1] - x[L - 2];
            const double sL = dxL != 0 ? (y[L - 1] - y[L - 2]) / dxL : y[L - 1] - y[L - 2];
            spline(x, y, L, s0, sL, y2, u);

            // Samples below index 0 or above 300 are not stored; skip them on the same lattice
            // (x = -0.5 and 300.5 still round to the even indices 0 and 300).
            double start = x[0];
            if (start < -0.5)
                start += std::ceil(-0.5 - start);
            for (double xs = start; xs < x[L] && xs <= kGridSamples - 0.5; xs += 1.0) {
                const double v = round2(splint(x, y, y2, L, xs));
                const long k = roundHalfEven(xs);
                if (k < 0 || k >= kGridSamples)
                    continue;
                if (!std::isfinite(v))
                    throw SplineError("a sample that is not finite");
                samples[k] = v;
                filled[k] = true;
            }
        } catch (const SplineError&) {
            m_omitidos.insert(i);
            continue;
        }
        for (int k = 0; k < kGridSamples; ++k) {
            if (!filled[k])
                continue;
            switch (slot) {
            case 0:
                (*m_grade)[i][k] = samples[k];
                break;
            case 1:
                (*m_elevacao)[i][k].diff = samples[k];
                break;
            case 2:
                (*m_elevacao)[i][k].bfs = samples[k];
                break;
            default:
                (*m_elevacao)[i][k].cornea = samples[k];
                break;
            }
        }
    }
}

void TBFuncoesMapas::informaOmitidos()
{
    if (m_omitidos.empty())
        return;
    // Meridians are 1..360 for the user, as in the exam files; runs are shown as "5-9".
    QStringList runs;
    auto it = m_omitidos.begin();
    while (it != m_omitidos.end()) {
        const int first = *it;
        int last = first;
        while (++it != m_omitidos.end() && *it == last + 1)
            last = *it;
        runs << (first == last ? QString::number(first + 1)
                               : QStringLiteral("%1-%2").arg(first + 1).arg(last + 1));
    }
    m_omitidos.clear();
    m_mensagens
        << QStringLiteral(
               "Problemas na interpolação dos valores de dioptria e/ou cálculo dos raios de curvatura.\n"
               "Meridianos deixados sem valores no mapa: %1.")
               .arg(runs.join(QStringLiteral(", ")));
}

bool TBFuncoesMapas::reconstroiCornea()
{
    const ConeData cone = m_cone->load(m_tipoCone, m_Z0);
    if (cone.count() == 0) {
        const QString why = m_cone->loaded()
                                ? QStringLiteral("tipo de cone \"%1\" desconhecido.").arg(m_tipoCone)
                                : m_cone->errorText();
        m_mensagens << QStringLiteral("Não foi possível obter os dados do cone: %1").arg(why);
        return false;
    }
    auto &H = *m_H, &Zc = *m_Zc, &S = *m_d1, &C = *m_d2, &T = *m_d3;
    H = {};
    Zc = {};
    S = {};
    C = {};
    T = {};
    m_reconstruido.fill(false);
    for (int i = 0; i < kMeridians; ++i) {
        const int L = std::min(ringLimit(m_n[i]), kMaxRingLimit);
        if (L > cone.count()) {
            m_mensagens << QStringLiteral(
                               "Os dados do cone tipo %1 têm %2 anéis; o exame tem %3 anéis no meridiano %4.")
                               .arg(m_tipoCone)
                               .arg(cone.count())
                               .arg(L)
                               .arg(i + 1);
            return false;
        }
        for (int j = 1; j <= L; ++j)
            H[i][j] = m_F * m_m[i][j];
        if (L < 1 || H[i][1] <= 0)
            continue;
        // First ring: the sphere through the apex that reflects ring 1 (small-angle form).
        S[i][1] = (cone.y_mm[0] - H[i][1]) / (2.0 * std::abs(cone.z_mm[0]));
        C[i][1] = S[i][1] / H[i][1];
        Zc[i][1] = H[i][1] * H[i][1] * C[i][1] / 2.0;
        T[i][1] = 0;
        bool ok = true;
        for (int j = 2; j <= L; ++j) {
            double delta = H[i][j] - H[i][j - 1];
            if (!(delta > 0))
                delta = 1.0;
            Zc[i][j] = Zc[i][j - 1] + S[i][j - 1] * delta + C[i][j - 1] * delta * delta / 2.0 +
                       T[i][j - 1] * delta * delta * delta / 6.0;
            // Source and corneal point are |Z| + Zc apart along the axis: Zc is the sag behind
            // the apex plane and the source stands |Z| in front of it.
            S[i][j] = std::tan(
                0.5 * std::atan((cone.y_mm[j - 1] - H[i][j]) / (std::abs(cone.z_mm[j - 1]) + Zc[i][j])));
            C[i][j] = (S[i][j] - S[i][j - 1]) / delta;
            T[i][j] = (C[i][j] - C[i][j - 1]) / delta;
            ok = ok && std::isfinite(Zc[i][j]);
        }
        m_reconstruido[i] = ok && std::isfinite(Zc[i][1]);
    }
    return true;
}

void TBFuncoesMapas::transformadaTangencial()
{
    // The tangential (instantaneous) power follows from the axial power of a surface of
    // revolution: h P_a(h) = 337.5 sin(theta), whose derivative is 337.5 times the meridional
    // curvature, so P_t = d(h P_a)/dh. The derivative is the one of the clamped spline through
    // g = h P_a over the rings (start slope g'(0) = P_a(0), end slope one-sided second order),
    // fourth order between the rings; unusable ring heights fall back to finite differences.
    double h[kRingColumns], g[kRingColumns], g2[kRingColumns], u[kRingColumns];
    double d[kRingColumns];
    int ring[kRingColumns];
    for (int i = 0; i < kMeridians; ++i) {
        const int limit = std::min(ringLimit(m_n[i]), kMaxRingLimit);
        std::array<double, kRingColumns> t{};
        t[0] = m_D[i][0];
        // A ring point without a power (0, "no value") or without a position takes no part in
        // the derivative and stays without a value: through it the derivative of h P_a would
        // jump by hundreds of dioptres. The rest of the meridian is differentiated as if the
        // point had never been measured.
        int L = -1;
        for (int j = 0; j <= limit; ++j) {
            if (j > 0 && (m_D[i][j] == 0 || m_m[i][j] == 0))
                continue;
            ring[++L] = j;
            d[L] = m_D[i][j];
        }
        for (int j = 0; j <= L; ++j) {
            h[j] = m_F * m_m[i][ring[j]];
            g[j] = h[j] * d[j];
        }
        bool splineOk = L >= 2;
        if (splineOk) {
            try {
                spline(h, g, L + 1, m_D[i][0], derivative(h, g, L, L), g2, u);
            } catch (const SplineError&) {
                splineOk = false;
            }
        }
        for (int j = 1; j <= L; ++j) {
            double v;
            if (splineOk && j < L) {
                const double w = h[j + 1] - h[j];
                v = (g[j + 1] - g[j]) / w - w / 6.0 * (2.0 * g2[j] + g2[j + 1]);
            } else if (splineOk) {
                const double w = h[j] - h[j - 1];
                v = (g[j] - g[j - 1]) / w + w / 6.0 * (g2[j - 1] + 2.0 * g2[j]);
            } else {
                v = derivative(h, g, j, L);
            }
            t[ring[j]] = std::isfinite(v) ? v : d[j];
        }
        if (carriesTwoDecimals(m_D[i].data(), L) && carriesTwoDecimals(m_m[i].data(), L))
            suavizaDerivada(h, g, L, t);
        m_D[i] = t;
    }
}

bool TBFuncoesMapas::transformadaRefrativa()
{
    if (!reconstroiCornea())
        return false;
    const TMatrizAngAnel& H = *m_H;
    const TMatrizAngAnel& Zc = *m_Zc;
    for (int i = 0; i < kMeridians; ++i) {
        const int L = std::min(ringLimit(m_n[i]), kMaxRingLimit);
        for (int j = 1; j <= L; ++j) {
            // The normal's angle follows from the axial power of the same ring point: the
            // axial radius 337.5 / P is the distance along the normal to the axis.
            const double sinTheta = H[i][j] * m_D[i][j] / kKeratometric;
            double power = 0;
            if (m_D[i][j] > 0 && sinTheta > 0 && sinTheta < 1 && std::isfinite(Zc[i][j])) {
                const double alpha = std::asin(sinTheta);
                const double beta = std::asin(sinTheta / kCorneaIndex);
                // The refracted ray meets the axis H / tan(alpha - beta) behind the corneal point.
                const double f = Zc[i][j] + H[i][j] / std::tan(alpha - beta);
                power = 1000.0 * kCorneaIndex / f;
            }
            m_D[i][j] = power;
        }
        // D[i][0] stays: at the apex the refractive power is the paraxial, axial one.
    }
    return true;
}

void TBFuncoesMapas::diferencaElevacao(const std::function<bool(int)>& used)
{
    // Always the cornea against the reference sphere, with the cornea standing out towards the
    // examiner read upwards: sags grow into the eye, so Zc - Zs is how far the cornea lies
    // below the sphere, and M - (Zc - Zs) is its height above the sphere counted from the
    // lowest point. Choosing the order by the larger mean sag would draw a 30 um and a 60 um
    // bump with opposite polarity.
    const auto &Zc = *m_Zc, &Zs = *m_Zs;
    auto& Ze = *m_Ze;
    double maxE = 0;
    for (int i = 0; i < kMeridians; ++i) {
        if (!used(i))
            continue;
        for (int j = 0; j <= ringLimit(m_n[i]); ++j) {
            Ze[i][j] = Zc[i][j] - Zs[i][j];
            maxE = std::max(maxE, Ze[i][j]);
        }
    }
    for (int i = 0; i < kMeridians; ++i) {
        if (!used(i))
            continue;
        for (int j = 0; j <= ringLimit(m_n[i]); ++j)
            Ze[i][j] = (maxE - Ze[i][j]) * 1000.0;
    }
}

void TBFuncoesMapas::elevacao()
{
    if (!reconstroiCornea())
        return;
    auto &H = *m_H, &Zc = *m_Zc, &Zs = *m_Zs, &Ze = *m_Ze;
    Zs = {};
    Ze = {};
    auto used = [&](int i) { return ringLimit(m_n[i]) >= 2 && m_reconstruido[i]; };

    double sum = 0;
    long count = 0;
    for (int i = 0; i < kMeridians; ++i) {
        if (!used(i))
            continue;
        for (int j = 0; j <= ringLimit(m_n[i]); ++j)
            if (m_D[i][j] > 0) {
                sum += m_D[i][j];
                ++count;
            }
    }
    if (count == 0)
        return;
    m_potenciaMedia = sum / count;
    m_raioEsfera = kKeratometric / m_potenciaMedia;
    const double rs = m_raioEsfera;

    for (int i = 0; i < kMeridians; ++i) {
        if (!used(i))
            continue;
        for (int j = 0; j <= ringLimit(m_n[i]); ++j) {
            const double h = std::min(std::abs(H[i][j]), rs);
            Zs[i][j] = rs - std::sqrt(rs * rs - h * h);
        }
    }
    diferencaElevacao(used);
    for (int i = 0; i < kMeridians; ++i) {
        if (!used(i))
            continue;
        for (int j = 0; j <= ringLimit(m_n[i]); ++j) {
            Zs[i][j] *= 1000.0;
            Zc[i][j] *= 1000.0;
        }
    }
    interpola(QStringLiteral("elevDiff"));
    interpola(QStringLiteral("elevBFS"));
    interpola(QStringLiteral("elevCornea"));
}

namespace {

// The steep pair is the single highest of 180 pair means. A cylinder of 1.7 D loses only
// 0.03 D over 7 degrees about its peak, so camera noise on the meridian means moves that peak
// by 7 to 20 degrees while the cylinder's own second harmonic over the same means stays within
// 2 degrees. The highest pair is kept wherever noise cannot explain it away: when it lies
// within kNear degrees of the harmonic's peak (every clean toric) or stands clearly above
// every pair there (an irregular cornea's own peak), and always below half a dioptre of
// cylinder, where the axis means little. Otherwise the highest pair within kNear
// degrees of the harmonic's peak is taken. The noise is what the pair means leave about their
// first harmonics, which carry the cornea's smooth shape.
int steepPairUnderNoise(const std::array<double, 181>& avg, int best)
{
    constexpr int kNear = 2;
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    double a = 0, b = 0;
    for (int c = 1; c <= 180; ++c) {
        a += avg[c] * std::cos(2.0 * c * kDegree);
        b += avg[c] * std::sin(2.0 * c * kDegree);
    }
    // Half the cylinder: a sphere's or a low cylinder's axis is left to the pairs themselves.
    constexpr double kLeastAmplitude_D = 0.25;
    if (std::hypot(a, b) / 90.0 < kLeastAmplitude_D)
        return best;
    int peak = int(std::lround(std::atan2(b, a) / kDegree / 2.0));
    peak = ((peak % 180) + 180) % 180;
    if (peak == 0)
        peak = 180;
    auto apart = [](int x, int y) {
        const int d = std::abs(x - y) % 180;
        return std::min(d, 180 - d);
    };
    if (apart(best, peak) <= kNear)
        return best;
    // The noise: what the pair means' first harmonics over the half turn (the cylinder and the
    // smooth shape of an irregular cornea) leave of them.
    constexpr int kOrders = 4;
    std::array<double, 2 * kOrders + 1> coef{};
    for (int c = 1; c <= 180; ++c) {
        coef[0] += avg[c] / 180.0;
        for (int n = 1; n <= kOrders; ++n) {
            coef[size_t(2 * n - 1)] += avg[c] * std::cos(2.0 * n * c * kDegree) / 90.0;
            coef[size_t(2 * n)] += avg[c] * std::sin(2.0 * n * c * kDegree) / 90.0;
        }
    }
    double residual = 0;
    for (int c = 1; c <= 180; ++c) {
        double fit = coef[0];
        for (int n = 1; n <= kOrders; ++n)
            fit += coef[size_t(2 * n - 1)] * std::cos(2.0 * n * c * kDegree) +
                   coef[size_t(2 * n)] * std::sin(2.0 * n * c * kDegree);
        residual += (avg[c] - fit) * (avg[c] - fit);
    }
    const double pairNoise = std::sqrt(residual / 180.0);
    int nearBest = 0;
    for (int c = 1; c <= 180; ++c)
        if (apart(c, peak) <= kNear && (nearBest == 0 || avg[c] >= avg[nearBest]))
            nearBest = c;
    return avg[best] - avg[nearBest] <= 3.0 * pairNoise ? nearBest : best;
}

} // namespace

TDadosCeratometria TBFuncoesMapas::Ceratometria(double zone_mm)
{
    TDadosCeratometria r;
    r.zona = zone_mm;
    const long K = std::clamp<long>(roundHalfEven(zone_mm / m_F), 0, kGridSamples - 1);
    std::array<double, kMeridians> mean{};
    for (int i = 0; i < kMeridians; ++i) {
        double sum = 0;
        int count = 0;
        for (long k = 0; k <= K; ++k) {
            const double v = (*m_grade)[i][k];
            if (v > 0) {
                sum += v;
                ++count;
            }
        }
        if (count == 0)
            throw EMathError(
                QStringLiteral("Não foi possível calcular a ceratometria: o meridiano %1 não tem valores "
                               "de curvatura na zona de %2 mm.")
                    .arg(i + 1)
                    .arg(zone_mm * 2, 0, 'f', 1));
        mean[i] = sum / count;
    }
    std::array<double, 181> avg{};
    int best = 0;
    double bestValue = 0;
    for (int c = 1; c <= 180; ++c) {
        avg[c] = (mean[c - 1] + mean[c + 179]) / 2.0;
        if (avg[c] >= bestValue) { // among equal pairs the highest wins
            bestValue = avg[c];
            best = c;
        }
    }
    best = steepPairUnderNoise(avg, best);
    const int flat = best > 90 ? best - 90 : best + 90;
    r.K1 = avg[best];
    r.K2 = avg[std::clamp(flat, 0, 180)];
    r.R1 = kKeratometric / r.K1;
    r.R2 = kKeratometric / r.K2;
    r.deltaK = r.K1 - r.K2;
    r.deltaR = r.R1 - r.R2;
    const int steepAxis = 180 - best;
    r.eixoCurvo = static_cast<uint16_t>(steepAxis);
    r.eixoPlano = static_cast<uint16_t>(steepAxis > 90 ? steepAxis - 90 : steepAxis + 90);
    m_ceratometria = r;
    return r;
}

} // namespace lumetra
