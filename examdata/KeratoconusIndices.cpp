#include "KeratoconusIndices.h"

#include "ExamErrors.h"
#include "ExamKeratometry.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumetra {

namespace {

constexpr double kCentralZoneRadius_mm = 1.5; // the central 3 mm
constexpr double kISRadius_mm = 3.0;          // I-S points lie 3 mm from the centre
constexpr double kSteepestSearchRadius_mm = 3.0;
/// Powers closer than this are a tie, and a tie keeps the first candidate in meridian order: the
/// grids hold two-decimal values, so exact ties are common and rounding must not break them.
constexpr double kTie_D = 1e-9;

/// The last grid sample within radius_mm; a radius that is a whole number of samples counts
/// that sample (1.5 / 0.02 must give 75, not 74.999...).
int lastSampleWithin(double radius_mm, double mmPerUnit, int cap)
{
    return std::min(cap, static_cast<int>(std::floor(radius_mm / mmPerUnit + 1e-9)));
}

/// Grid meridian of a direction given in degrees counter-clockwise from the examiner's right.
int meridianOf(int angle_deg)
{
    return ((179 - angle_deg) % 360 + 360) % 360;
}

/// Linear interpolation along one meridian at radius r (image units); 0 when either
/// neighbour has no value or r lies outside the grid.
double sampleAt(const TGradePotencia& grid, int meridian, double r_units)
{
    if (!(r_units >= 0) || r_units > kGridSamples - 1)
        return 0;
    const int k0 = static_cast<int>(std::floor(r_units));
    const int k1 = std::min(k0 + 1, kGridSamples - 1);
    const double t = r_units - k0;
    const double a = grid[meridian][k0], b = grid[meridian][k1];
    if (t == 0)
        return a > 0 ? a : 0;
    return (a > 0 && b > 0) ? a + t * (b - a) : 0;
}

/// Mean of the positive samples of one semi-meridian from the centre out to radius (units).
double semiMeridianMean(const TGradePotencia& grid, int meridian, int lastSample)
{
    double sum = 0;
    int n = 0;
    for (int k = 1; k <= lastSample; ++k)
        if (grid[meridian][k] > 0) {
            sum += grid[meridian][k];
            ++n;
        }
    return n ? sum / n : 0;
}

KeratoconusClass classify(double value, double suspect, double keratoconus)
{
    if (value >= keratoconus)
        return KeratoconusClass::Ceratocone;
    if (value >= suspect)
        return KeratoconusClass::Suspeito;
    return KeratoconusClass::Normal;
}

/// Angle between two directions, 0..180 degrees.
double angleBetween(double a_deg, double b_deg)
{
    double d = std::fmod(std::fabs(a_deg - b_deg), 360.0);
    return d > 180 ? 360 - d : d;
}

} // namespace

QString keratoconusClassName(KeratoconusClass c)
{
    switch (c) {
    case KeratoconusClass::Normal:
        return QStringLiteral("Normal");
    case KeratoconusClass::Suspeito:
        return QStringLiteral("Suspeito");
    case KeratoconusClass::Ceratocone:
        return QStringLiteral("Ceratocone");
    }
    return {};
}

TangentialSteepestPoint tangentialSteepestPoint(const TGradePotencia& tangential, double mmPerUnit,
                                                double radius_mm)
{
    TangentialSteepestPoint out;
    if (!(mmPerUnit > 0) || !std::isfinite(mmPerUnit))
        return out;
    // The steepest point, from a 3 x 3 neighbourhood mean so that one sample cannot decide it.
    const int last = lastSampleWithin(radius_mm, mmPerUnit, kGridSamples - 2);
    double best = 0;
    int bestI = 0, bestK = 0;
    for (int i = 0; i < kMeridians; ++i)
        for (int k = 1; k <= last; ++k) {
            double s = 0;
            int n = 0;
            for (int di = -1; di <= 1; ++di)
                for (int dk = -1; dk <= 1; ++dk) {
                    const double v = tangential[(i + di + kMeridians) % kMeridians][k + dk];
                    if (v > 0) {
                        s += v;
                        ++n;
                    }
                }
            if (n == 9 && s / n > best + kTie_D) {
                best = s / n;
                bestI = i;
                bestK = k;
            }
        }
    if (best <= 0)
        return out;
    const double angle = (179 - bestI) * M_PI / 180.0;
    const double r = bestK * mmPerUnit;
    out.found = true;
    out.meridian = bestI;
    out.sample = bestK;
    out.power_D = best;
    out.x_mm = r * std::cos(angle);
    out.y_mm = r * std::sin(angle);
    out.distance_mm = r;
    return out;
}

KeratoconusIndices computeKeratoconusIndices(const TGradePotencia& axial, const TGradePotencia* tangential,
                                             const TDadosCeratometria& simK, double mmPerUnit)
{
    KeratoconusIndices out;
    if (!(mmPerUnit > 0) || !std::isfinite(mmPerUnit)) {
        out.message = QStringLiteral("Fator de correção inválido para os índices de ceratocone.");
        return out;
    }
    const int centralLast = lastSampleWithin(kCentralZoneRadius_mm, mmPerUnit, kGridSamples - 1);

    // Central K: the mean power of the central 3 mm, each sample weighted by its radius (the
    // area it stands for on the polar grid).
    double sum = 0, weight = 0;
    for (int i = 0; i < kMeridians; ++i)
        for (int k = 1; k <= centralLast; ++k)
            if (axial[i][k] > 0) {
                sum += axial[i][k] * k;
                weight += k;
            }
    if (weight <= 0) {
        out.message = QStringLiteral("O mapa axial não tem valores nos 3 mm centrais.");
        return out;
    }
    out.centralK_D = sum / weight;

    out.K1_D = simK.K1;
    out.K2_D = simK.K2;
    out.deltaK_D = simK.K1 - simK.K2;
    out.steepAxis_deg = simK.eixoCurvo;
    {
        const double a = semiMeridianMean(axial, meridianOf(simK.eixoCurvo), centralLast);
        const double b = semiMeridianMean(axial, meridianOf(simK.eixoCurvo + 180), centralLast);
        out.simKAsymmetry_D = (a > 0 && b > 0) ? std::fabs(a - b) : 0;
    }

    // I-S (Rabinowitz & McDonnell, Refract Corneal Surg 1989;5:400-408): five inferior points
    // (210..330 degrees) and five superior points (30..150 degrees), 30 degrees apart, 3 mm from
    // the centre; mean inferior minus mean superior axial power, in D.
    const double rIS = kISRadius_mm / mmPerUnit;
    double inferior = 0, superior = 0;
    for (int a = 30; a <= 150; a += 30) {
        const double s = sampleAt(axial, meridianOf(a), rIS);
        const double i = sampleAt(axial, meridianOf(a + 180), rIS);
        if (s <= 0 || i <= 0) {
            out.message =
                QStringLiteral("O mapa axial não alcança 3 mm do centro em todos os pontos do índice I-S.");
            return out;
        }
        superior += s / 5;
        inferior += i / 5;
    }
    out.IS_D = inferior - superior;

    // SRAX (Rabinowitz & Rasheed, J Cataract Refract Surg 1999;25:1327-1335): the steepest radial
    // axis above and the one below the horizontal, each the semi-meridian of highest mean power over
    // the central 3 mm; SRAX is 180 degrees minus the angle between them (0 for a regular bow tie).
    double bestUp = -1, bestDown = -1;
    int axisUp = 90, axisDown = 270;
    for (int a = 0; a < 360; ++a) {
        const double p = semiMeridianMean(axial, meridianOf(a), centralLast);
        if (p <= 0 || a == 0 || a == 180)
            continue;
        if (a < 180 && p > bestUp + kTie_D) {
            bestUp = p;
            axisUp = a;
        } else if (a > 180 && p > bestDown + kTie_D) {
            bestDown = p;
            axisDown = a;
        }
    }
    if (bestUp <= 0 || bestDown <= 0) {
        out.message = QStringLiteral("O mapa axial não tem semimeridianos suficientes para o índice SRAX.");
        return out;
    }
    out.SRAX_deg = 180.0 - angleBetween(axisUp, axisDown);

    // KISA% (Rabinowitz & Rasheed 1999): K x (I-S) x AST x SRAX x 100 / 300, with K the central K and
    // AST the SimK astigmatism. The magnitude of I-S is taken, so that a superior cone is not hidden
    // by a negative product.
    out.KISA_pct = out.centralK_D * std::fabs(out.IS_D) * out.deltaK_D * out.SRAX_deg * 100.0 / 300.0;

    using namespace kc_threshold;
    out.centralKClass = classify(out.centralK_D, kCentralKSuspect_D, kCentralKKeratoconus_D);
    out.ISClass = classify(std::fabs(out.IS_D), kISSuspect_D, kISKeratoconus_D);
    out.KISAClass = classify(out.KISA_pct, kKISASuspect_pct, kKISAKeratoconus_pct);
    out.overall = std::max({out.centralKClass, out.ISClass, out.KISAClass});

    if (tangential) {
        const TangentialSteepestPoint p =
            tangentialSteepestPoint(*tangential, mmPerUnit, kSteepestSearchRadius_mm);
        if (p.found) {
            out.steepestPower_D = p.power_D;
            out.steepestX_mm = p.x_mm;
            out.steepestY_mm = p.y_mm;
            out.steepestDistance_mm = p.distance_mm;
        }
    }
    out.valid = true;
    return out;
}

KeratoconusIndices examKeratoconusIndices(const TMatrizAngAnel& D, const TMatrizAngAnel& m,
                                          const TMatrizAng& n, const MapParameters& params,
                                          const ConeLibrary* cone)
{
    MapsOnCopies copies(D, m, n, params, cone);
    TBFuncoesMapas& maps = copies.maps();
    maps.DefineTipoMapa(0);
    TDadosCeratometria simK;
    try {
        simK = maps.Ceratometria(kSimKZone_mm);
    } catch (const EMathError& e) {
        KeratoconusIndices out;
        out.message = e.text();
        return out;
    }
    auto axial = std::make_unique<TGradePotencia>(maps.gradePotencia());
    maps.DefineTipoMapa(1);
    return computeKeratoconusIndices(*axial, &maps.gradePotencia(), simK, params.correctionFactor);
}

QString keratoconusInterpretation(const KeratoconusIndices& k)
{
    if (!k.valid)
        return QStringLiteral("Índices de triagem indisponíveis: %1").arg(k.message);
    switch (k.overall) {
    case KeratoconusClass::Ceratocone:
        return QStringLiteral("Triagem (auxílio, não diagnóstico): Padrão compatível com ceratocone");
    case KeratoconusClass::Suspeito:
        return QStringLiteral("Triagem (auxílio, não diagnóstico): Suspeito");
    case KeratoconusClass::Normal:
        break;
    }
    return QStringLiteral("Triagem (auxílio, não diagnóstico): Normal");
}

} // namespace lumetra
