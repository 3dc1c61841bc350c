#pragma once
/// \file
/// Keratoconus screening indices from the polar grids TBFuncoesMapas computes: the published
/// Placido-topography criteria of Rabinowitz and co-workers, as a screening aid for the doctor
/// (never a diagnosis on its own).
///
/// Geometry: grid meridian i points at (179 - i) degrees counter-clockwise from the examiner's
/// right, for both eyes; grid sample k lies k image units from the centre (x mmPerUnit = mm).
/// Superior is up (0..180 degrees), inferior down (180..360 degrees). x grows towards the
/// examiner's right, y upwards. A grid value of 0 means "no value" and is never averaged.

#include "MapParameters.h"
#include "UBFuncoesMapas.h"

#include <QString>

namespace lumetra {

enum class KeratoconusClass { Normal, Suspeito, Ceratocone };

/// "Normal", "Suspeito" or "Ceratocone".
QString keratoconusClassName(KeratoconusClass c);

struct KeratoconusIndices
{
    bool valid = false; ///< false: the maps do not reach the zones the indices need (see message)
    QString message;    ///< why they could not be computed

    double centralK_D = 0;     ///< area-weighted mean axial power of the central 3 mm (diameter)
    double K1_D = 0, K2_D = 0; ///< SimK of the central 3 mm (steep, flat)
    double deltaK_D = 0;       ///< K1 - K2 (the AST of KISA%)
    int steepAxis_deg = 0;     ///< SimK steep axis
    /// SimK asymmetry: the absolute difference between the mean axial powers of the two halves of
    /// the SimK steep meridian over the central 3 mm, in D. A regular (symmetric) bow tie has none.
    double simKAsymmetry_D = 0;
    double IS_D = 0;     ///< I-S: mean inferior minus mean superior axial power at 3 mm from the centre
    double SRAX_deg = 0; ///< skew of the steepest radial axes above and below the horizontal
    double KISA_pct = 0; ///< K x |I-S| x AST x SRAX x 100 / 300
    KeratoconusClass centralKClass = KeratoconusClass::Normal;
    KeratoconusClass ISClass = KeratoconusClass::Normal;
    KeratoconusClass KISAClass = KeratoconusClass::Normal;
    KeratoconusClass overall = KeratoconusClass::Normal; ///< the worst of the three

    double steepestPower_D = 0; ///< the steepest point of the tangential map within 3 mm of the centre
    double steepestX_mm = 0;    ///< towards the examiner's right
    double steepestY_mm = 0;    ///< upwards
    double steepestDistance_mm = 0;
};

/// Published thresholds, in the units of each index.
namespace kc_threshold {
constexpr double kCentralKSuspect_D = 47.2; // Rabinowitz & McDonnell 1989
constexpr double kCentralKKeratoconus_D = 48.7;
constexpr double kISSuspect_D = 1.4; // Rabinowitz & McDonnell 1989
constexpr double kISKeratoconus_D = 1.9;
constexpr double kKISASuspect_pct = 60.0; // Rabinowitz & Rasheed 1999
constexpr double kKISAKeratoconus_pct = 100.0;
} // namespace kc_threshold

/// The steepest point of a tangential power grid within radius_mm of its centre: the highest
/// mean of a complete 3 x 3 neighbourhood (1 degree by 1 sample); among equal means, the first
/// in meridian order.
struct TangentialSteepestPoint
{
    bool found = false;           ///< false: no complete neighbourhood within the radius
    int meridian = 0, sample = 0; ///< the grid cell at the neighbourhood's centre
    double power_D = 0;           ///< the neighbourhood's mean
    double x_mm = 0, y_mm = 0;    ///< towards the examiner's right, upwards
    double distance_mm = 0;
};
TangentialSteepestPoint tangentialSteepestPoint(const TGradePotencia& tangential, double mmPerUnit,
                                                double radius_mm = 3.0);

/// The indices of one exam. axial: the axial power grid (map type 0); tangential: the
/// tangential power grid (map type 1), or nullptr to leave the steepest point out; simK: the
/// axial keratometry of the 1.5 mm semi-diameter zone; mmPerUnit: the correction factor.
/// Never throws; a grid that does not reach the index zones gives valid = false.
KeratoconusIndices computeKeratoconusIndices(const TGradePotencia& axial, const TGradePotencia* tangential,
                                             const TDadosCeratometria& simK, double mmPerUnit);

/// The indices of one exam's arrays (as loaded by TBMapOperation): the axial grid and its
/// keratometry, then the tangential grid, computed on copies so that the exam stays as loaded.
/// cone: the bound cone-data library (nullptr: the run's). Never throws.
KeratoconusIndices examKeratoconusIndices(const TMatrizAngAnel& D, const TMatrizAngAnel& m,
                                          const TMatrizAng& n, const MapParameters& params,
                                          const ConeLibrary* cone = nullptr);

/// One-line interpretation for the map windows and the browser, marked as a screening aid.
QString keratoconusInterpretation(const KeratoconusIndices& k);

} // namespace lumetra
